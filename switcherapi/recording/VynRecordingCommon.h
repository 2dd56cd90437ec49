// Shared pieces of the recorder and the streamer: the scoped object lock, status-flag
// conversions, and the text fields of their messages (UTF-8, cut at a character boundary).
#pragma once

#include "CVynSwitcher.h"
#include "TyvAtom.h"
#include "VynCommon.h"
#include "VynSwitcherRecordingAPI.h"

#include <cstdint>
#include <cstring>
#include <pthread.h>
#include <string>

namespace vyn_recording {

constexpr uint32_t C(const char (&s)[5]) { return VynFourCC(s); }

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

// An object mutex that knows whether it was created.
class Mutex {
public:
    Mutex() { mOk = pthread_mutex_init(&mMutex, nullptr) == 0; }
    ~Mutex()
    {
        if (mOk)
            pthread_mutex_destroy(&mMutex);
    }
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    bool Ok() const { return mOk; }
    pthread_mutex_t* Get() { return &mMutex; }

private:
    pthread_mutex_t mMutex;
    bool mOk = false;
};

// Recorder status flags to state ('rass', 'rasr', 'rasi') and error codes.
void ConvertFromTyvRecordToMediaStatus(uint16_t flags, uint32_t& state, uint32_t& error);
// Disk status flags to the disk status code ('rdrc', 'rdav', 'rduf', 'rdid' or 0).
uint32_t ConvertFromTyvRecordToMediaDiskStatus(uint16_t flags);
// Streaming status flags to state ('rtsi', 'rtst', 'rtss', 'rtsc') and error codes.
void ConvertFromTyvStreamRtmpStatus(uint16_t flags, uint32_t& state, uint32_t& error);

// The UTF-8 of a caller's string cut to whole characters within `width` bytes. False for a null string.
bool TextForField(CFStringRef text, size_t width, std::string& out);
// Copies the text into a field of `width` bytes (zero-filled beforehand): terminated only when shorter.
inline void WriteField(uint8_t* field, size_t width, const std::string& text)
{
    std::memcpy(field, text.data(), text.size() < width ? text.size() : width);
}
// The stored bytes of a text field up to its first NUL or its width.
inline std::string FieldText(const uint8_t* field, size_t width)
{
    size_t n = 0;
    while (n < width && field[n])
        ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}
// Whether two text fields hold the same text (compared up to the first NUL within the width).
inline bool SameText(const uint8_t* a, const uint8_t* b, size_t width) { return FieldText(a, width) == FieldText(b, width); }
// A new string from a text field; null when the bytes are not valid UTF-8.
CFStringRef StringFromField(const uint8_t* field, size_t width);

// Builds one outgoing message zero-filled, lets fill set its fields (host order) and queues it.
template <class A, class Fill, class... Mask> HRESULT Send(CVynSwitcher* root, Fill fill, Mask... mask)
{
    if (!root)
        return E_FAIL;
    TyvOutgoingAtom<A> out(mask...);
    if (!out.IsValid())
        return E_OUTOFMEMORY;
    fill(out.Get());
    return root->DoQuickSendAtom(out.PrepareForNetwork());
}

} // namespace vyn_recording
