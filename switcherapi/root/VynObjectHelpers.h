// Small pieces that the library's object parts share: an object mutex and a scoped lock on it, sending
// one outgoing message built zero-filled on the stack, and the fixed-width text fields of messages.
#pragma once

#include "CVynSwitcher.h"
#include "TyvAtom.h"
#include "VynCommon.h"

#include <cstdint>
#include <cstring>
#include <pthread.h>
#include <string>
#include <vector>

namespace vyn_object {

// Holds the mutex from construction until Unlock or destruction.
class ScopedLock {
public:
    explicit ScopedLock(pthread_mutex_t* m) : mMutex(m) { pthread_mutex_lock(mMutex); }
    ~ScopedLock() { Unlock(); }
    void Unlock()
    {
        if (mMutex) {
            pthread_mutex_unlock(mMutex);
            mMutex = nullptr;
        }
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    pthread_mutex_t* mMutex;
};

// An object's own mutex that knows whether it could be created.
class ObjectMutex {
public:
    ObjectMutex() { mOk = pthread_mutex_init(&mMutex, nullptr) == 0; }
    ~ObjectMutex()
    {
        if (mOk)
            pthread_mutex_destroy(&mMutex);
    }
    ObjectMutex(const ObjectMutex&) = delete;
    ObjectMutex& operator=(const ObjectMutex&) = delete;
    bool Ok() const { return mOk; }
    pthread_mutex_t* Get() { return &mMutex; }

private:
    pthread_mutex_t mMutex;
    bool mOk = false;
};

// Builds one message of class A zero-filled (with its change mask, when given), lets fill set its
// fields (host order), converts it to network order once and queues it through the root.
template <class A, class Fill, class... Mask> HRESULT SendOutgoing(CVynSwitcher* root, Fill&& fill, Mask... mask)
{
    if (!root)
        return E_FAIL;
    TyvOutgoingAtom<A> out(mask...);
    if (!out.IsValid())
        return E_OUTOFMEMORY;
    fill(out.Get());
    return root->DoQuickSendAtom(out.PrepareForNetwork());
}

// The UTF-8 of text cut at a character boundary to at most width bytes, for a text field of a
// zero-filled message (terminated there only when shorter). Empty for a null string.
inline std::string TextField(CFStringRef text, size_t width)
{
    if (!text)
        return std::string();
    // The converter terminates within its buffer.
    std::vector<char> buffer(width + 1, 0);
    VynstringToCharArray(text, buffer.data(), unsigned(width + 1));
    return std::string(buffer.data(), strnlen(buffer.data(), width));
}

// The stored bytes of a fixed text field up to its first NUL or its width.
inline std::string FieldBytes(const uint8_t* field, size_t width)
{
    const char* p = reinterpret_cast<const char*>(field);
    return std::string(p, strnlen(p, width));
}

// A new string from a fixed text field; null when the bytes are not valid UTF-8.
inline CFStringRef StringFromField(const uint8_t* field, size_t width)
{
    CFStringRef out = nullptr;
    VynstringFromStdString(&out, FieldBytes(field, width));
    return out;
}

} // namespace vyn_object
