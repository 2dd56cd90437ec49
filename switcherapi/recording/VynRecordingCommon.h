// Shared pieces of the recorder and the streamer: the scoped object lock, status-flag
// conversions, and the text fields of their messages (UTF-8, cut at a character boundary).
#pragma once

#include "CVynSwitcher.h"
#include "TyvAtom.h"
#include "VynCommon.h"
#include "VynObjectHelpers.h"
#include "VynSwitcherRecordingAPI.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <pthread.h>
#include <string>

namespace vyn_recording {


using Lock = vyn_object::ScopedLock;

using Mutex = vyn_object::ObjectMutex;

// Recorder status flags to state ('rass', 'rasr', 'rasi') and error codes.
void ConvertFromTyvRecordToMediaStatus(uint16_t flags, uint32_t& state, uint32_t& error);
// Disk status flags to the disk status code ('rdrc', 'rdav', 'rduf', 'rdid' or 0).
uint32_t ConvertFromTyvRecordToMediaDiskStatus(uint16_t flags);
// Streaming status flags to state ('rtsi', 'rtst', 'rtss', 'rtsc') and error codes.
void ConvertFromTyvStreamRtmpStatus(uint16_t flags, uint32_t& state, uint32_t& error);

// The UTF-8 of a caller's string cut to whole characters within `width` bytes. False for a null string.
inline bool TextForField(CFStringRef text, size_t width, std::string& out)
{
    out = vyn_object::TextField(text, width);
    return text != nullptr;
}
// Copies the text into a field of `width` bytes (zero-filled beforehand): terminated only when shorter.
inline void WriteField(uint8_t* field, size_t width, const std::string& text)
{
    std::memcpy(field, text.data(), text.size() < width ? text.size() : width);
}
// The stored bytes of a text field up to its first NUL or its width.
inline std::string FieldText(const uint8_t* field, size_t width) { return vyn_object::FieldBytes(field, width); }
// Whether two text fields hold the same text (compared up to the first NUL within the width).
inline bool SameText(const uint8_t* a, const uint8_t* b, size_t width) { return FieldText(a, width) == FieldText(b, width); }
// A new string from a text field; null when the bytes are not valid UTF-8.
using vyn_object::StringFromField;

// Builds one outgoing message zero-filled, lets fill set its fields (host order) and queues it.
template <class A, class Fill, class... Mask> HRESULT Send(CVynSwitcher* root, Fill fill, Mask... mask)
{
    return vyn_object::SendOutgoing<A>(root, fill, mask...);
}

// A new recorder or streamer (exceptions from its constructor caught); null when it or its
// mutex could not be made.
template <class T, class Args> T* CreateFeature(const Args& args)
{
    T* feature = nullptr;
    try {
        feature = new (std::nothrow) T(args);
    } catch (...) {
        return nullptr;
    }
    if (feature && !feature->MutexOk()) {
        delete feature;
        return nullptr;
    }
    return feature;
}

// QueryInterface of a recorder or streamer: IUnknown and its own interface I, then the earlier
// interfaces its adapters serve. References go to the object (and so to the root).
template <class I, class Self, class Adapters>
HRESULT QueryFeature(Self* self, const CFUUIDBytes& ownId, Adapters& adapters, REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    if (IsIUnknown(iid) || VynIsEqualIID(iid, ownId)) {
        self->AddRef();
        *out = static_cast<I*>(self);
        return S_OK;
    }
    if (IUnknown* adapter = adapters.Find(iid)) {
        self->AddRef();
        *out = adapter;
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// The five time code bytes (hours, minutes, seconds, frames, drop-frame flag) read under the mutex.
inline HRESULT GetTimecodeFields(pthread_mutex_t* mutex, const uint8_t (&timecode)[5], uint8_t* hours,
                                 uint8_t* minutes, uint8_t* seconds, uint8_t* frames, bool* dropFrame)
{
    if (!hours || !minutes || !seconds || !frames || !dropFrame)
        return E_POINTER;
    Lock lock(mutex);
    *hours = timecode[0];
    *minutes = timecode[1];
    *seconds = timecode[2];
    *frames = timecode[3];
    *dropFrame = timecode[4] != 0;
    return S_OK;
}

} // namespace vyn_recording
