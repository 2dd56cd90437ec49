// Helpers shared by the API library, the control program and the export plug-in: interface ids,
// threads, CoreFoundation strings, times and UUIDs.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>
#include <CoreFoundation/CoreFoundation.h>

#include <pthread.h>
#include <string>
#include <sys/time.h>

bool IsIUnknown(CFUUIDBytes id);

bool pthread_current_thread_equals(pthread_t thread, unsigned long unused = 0);
// Joins the thread; called on that very thread it detaches it instead and sets *result to null.
int pthread_join_nodeadlock_implementation(pthread_t thread, void** result);
int vyn_recursive_pthread_mutex_init(pthread_mutex_t* mutex);

uint32_t VynstringBytesRequired(CFStringRef s);
CFStringRef VynstringFromCharArray(CFStringRef* out, const char* utf8);
CFStringRef VynstringFromStdString(CFStringRef* out, const std::string& utf8);
// UTF-8 of s, whole characters only, at most size - 1 bytes, always terminated.
void VynstringToCharArray(CFStringRef s, char* buffer, unsigned size);
void VynstringToStdString(CFStringRef s, std::string& out);

int TimevalDiffMS(const timeval& a, const timeval& b);
int TimevalDiffUS(const timeval& a, const timeval& b);
void TimevalAddMS(timeval& out, const timeval& in, int ms);

CFUUIDBytes Vynuuid_Generate();
std::string VynuuidToStdString(const CFUUIDBytes& id);

// Cuts UTF-8 text to at most maxBytes bytes without splitting a character.
size_t Utf8WholeCharacterPrefix(const char* text, size_t length, size_t maxBytes);
