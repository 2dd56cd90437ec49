// Pieces shared by the macro objects: a scoped mutex lock and UTF-8 text cut to a field.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <pthread.h>
#include <string>

namespace vyn_macros {

class Lock {
public:
    explicit Lock(pthread_mutex_t* m) : mMutex(m) { pthread_mutex_lock(mMutex); }
    ~Lock() { Unlock(); }
    void Unlock()
    {
        if (mMutex) {
            pthread_mutex_unlock(mMutex);
            mMutex = nullptr;
        }
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    pthread_mutex_t* mMutex;
};

// The UTF-8 bytes of `text`, cut to at most maxBytes without splitting a character.
std::string Utf8Cut(CFStringRef text, size_t maxBytes);

} // namespace vyn_macros
