/*
 * Wraps pthread, CoreFoundation and timeval calls in small functions that keep no state beyond one
 * constant interface id. Strings are read as UTF-8 through VynstringToCharArray, which cuts at a
 * character boundary; VynstringToStdString first sizes its buffer with VynstringBytesRequired, so
 * that nothing is cut.
 */
#include "VynCommon.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
const CFUUIDBytes kIUnknownId = CFUUIDGetUUIDBytes(IUnknownUUID);
}

bool IsIUnknown(CFUUIDBytes id) { return std::memcmp(&id, &kIUnknownId, sizeof id) == 0; }

bool pthread_current_thread_equals(pthread_t thread, unsigned long) { return pthread_equal(thread, pthread_self()); }

int pthread_join_nodeadlock_implementation(pthread_t thread, void** result)
{
    // A thread cannot wait for its own end; detached, it gives back its resources when it
    // finishes, and nobody may join it afterwards.
    if (pthread_current_thread_equals(thread)) {
        if (result)
            *result = nullptr;
        return pthread_detach(thread);
    }
    return pthread_join(thread, result);
}

int vyn_recursive_pthread_mutex_init(pthread_mutex_t* mutex)
{
    pthread_mutexattr_t attr;
    int err = pthread_mutexattr_init(&attr);
    if (err)
        return err;
    err = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    if (!err)
        err = pthread_mutex_init(mutex, &attr);
    // The mutex does not depend on the attributes once made, so they are destroyed whether or not
    // its creation worked.
    pthread_mutexattr_destroy(&attr);
    return err;
}

uint32_t VynstringBytesRequired(CFStringRef s)
{
    return static_cast<uint32_t>(CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8)) + 1;
}

CFStringRef VynstringFromCharArray(CFStringRef* out, const char* utf8)
{
    CFStringRef s = utf8 ? CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8) : nullptr;
    // The result and *out are the same single reference, which the caller releases once.
    if (out)
        *out = s;
    return s;
}

CFStringRef VynstringFromStdString(CFStringRef* out, const std::string& utf8)
{
    return VynstringFromCharArray(out, utf8.c_str());
}

size_t Utf8WholeCharacterPrefix(const char* text, size_t length, size_t maxBytes)
{
    if (length <= maxBytes)
        return length;
    // text[n] is the first byte left out. For 61 C3 A9 cut to 2 bytes, text[2] is a continuation
    // byte, so n falls to 1 and the two-byte character is left out whole.
    size_t n = maxBytes;
    // Step back over continuation bytes to the start of the character that would be cut.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

void VynstringToCharArray(CFStringRef s, char* buffer, unsigned size)
{
    if (!buffer || size == 0)
        return;
    buffer[0] = 0;
    // Our strings are always valid UTF-8, so no character needs the "?" replacement here.
    const char* u8 = s ? CFStringGetCStringPtr(s, kCFStringEncodingUTF8) : nullptr;
    if (!u8)
        return;
    size_t len = std::strlen(u8);
    size_t n = Utf8WholeCharacterPrefix(u8, len, size - 1);
    std::memcpy(buffer, u8, n);
    buffer[n] = 0;
}

void VynstringToStdString(CFStringRef s, std::string& out)
{
    out.clear();
    if (!s)
        return;
    std::vector<char> buf(VynstringBytesRequired(s));
    VynstringToCharArray(s, buf.data(), static_cast<unsigned>(buf.size()));
    out.assign(buf.data());
}

int TimevalDiffMS(const timeval& a, const timeval& b)
{
    // The microsecond part may be negative: 5.1 s minus 4.9 s is 1000 - 800 = 200.
    return static_cast<int>(a.tv_sec - b.tv_sec) * 1000 + static_cast<int>(a.tv_usec - b.tv_usec) / 1000;
}

int TimevalDiffUS(const timeval& a, const timeval& b)
{
    return static_cast<int>(a.tv_sec - b.tv_sec) * 1000000 + static_cast<int>(a.tv_usec - b.tv_usec);
}

void TimevalAddMS(timeval& out, const timeval& in, int ms)
{
    // Both parts are worked out before out is written, so out and in may be the same object. From
    // 900000 us, 250 ms give 1150000: one second is carried and 150000 is left.
    int u = static_cast<int>(in.tv_usec) + ms * 1000;
    time_t sec = in.tv_sec + u / 1000000;
    out.tv_sec = sec;
    out.tv_usec = u % 1000000;
}

CFUUIDBytes Vynuuid_Generate()
{
    CFUUIDRef u = CFUUIDCreate(nullptr);
    CFUUIDBytes b = CFUUIDGetUUIDBytes(u);
    CFRelease(u);
    return b;
}

std::string VynuuidToStdString(const CFUUIDBytes& id)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&id);
    std::string out;
    char hex[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", p[i]);
        out += hex;
    }
    return out;
}
