// Public interfaces of the media pool: the pool with its clip frame budget, the stills store, the
// clips, the media players, still capture and the callbacks they call. Reach the media pool through
// QueryInterface(IID_IVynSwitcherMediaPool) on the root and the media players through the root's
// IVynSwitcherMediaPlayerIterator. The order of the operations is part of the binary interface:
// never reorder or insert.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>

#include "VynSwitcherAPI.h"
#include "VynSwitcherRootFeaturesAPI.h"
#include "VynSwitcherTransferAPI.h"

typedef uint32_t VynSwitcherMediaPlayerSourceType; // "smps" still, "smpc" clip
typedef uint32_t VynSwitcherMediaPoolEventType;    // the event codes of the stills and clip callbacks

// Media-player source types.
enum : uint32_t {
    kVynMediaPlayerSourceTypeStill = VynFourCC("smps"),
    kVynMediaPlayerSourceTypeClip = VynFourCC("smpc"),
};

// Events of IVynSwitcherStillsCallback::Notify and IVynSwitcherClipCallback::Notify.
enum : uint32_t {
    kVynMediaPoolEventValidChanged = VynFourCC("vlid"),      // a slot's, frame's or clip's validity
    kVynMediaPoolEventNameChanged = VynFourCC("name"),       // a slot's or clip's name
    kVynMediaPoolEventHashChanged = VynFourCC("hash"),       // a slot's or frame's hash
    kVynMediaPoolEventAudioValidChanged = VynFourCC("avld"), // clips: the audio track's validity
    kVynMediaPoolEventAudioNameChanged = VynFourCC("anme"),  // clips: the audio track's name
    kVynMediaPoolEventAudioHashChanged = VynFourCC("ahsh"),  // clips: the audio track's hash
    kVynMediaPoolEventLockBusy = VynFourCC("lbsy"),          // the store's lock is taken
    kVynMediaPoolEventLockIdle = VynFourCC("lidl"),          // the store's lock is free
    kVynMediaPoolEventTransferCompleted = VynFourCC("cmpt"),
    kVynMediaPoolEventTransferFailed = VynFourCC("fail"),
    kVynMediaPoolEventTransferCancelled = VynFourCC("cncl"),
};

// Events of IVynSwitcherStillCaptureCallback::Notify.
enum : uint32_t {
    kVynStillCaptureEventAvailabilityChanged = VynFourCC("scac"),
};

class IVynSwitcherStills;
class IVynSwitcherClip;

// ---------------------------------------------------------------------------------------------
// Media pool

class IVynSwitcherMediaPoolCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE ClipFrameMaxCountsChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE FrameTotalForClipsChanged() = 0;

protected:
    virtual ~IVynSwitcherMediaPoolCallback() {}
};

class IVynSwitcherMediaPool : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetStills(IVynSwitcherStills** stills) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClip(uint32_t clipIndex, IVynSwitcherClip** clip) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClipCount(uint32_t* clipCount) = 0;
    // pixelFormat: "argb", "xrgb", "yuva" or "2vuy"; rows packed without padding.
    virtual HRESULT STDMETHODCALLTYPE CreateFrame(uint32_t pixelFormat, uint32_t width, uint32_t height,
                                                  IVynSwitcherFrame** frame) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateAudio(uint32_t sizeInBytes, IVynSwitcherAudio** audio) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFrameTotalForClips(uint32_t* frameTotal) = 0;
    // Writes the maximum frame counts of clips 0 to count-1.
    virtual HRESULT STDMETHODCALLTYPE GetClipMaxFrameCounts(uint32_t count, uint32_t* clipMaxFrameCounts) = 0;
    // count must equal the clip count; 1 (nothing sent) with fewer than two clips.
    virtual HRESULT STDMETHODCALLTYPE SetClipMaxFrameCounts(uint32_t count, const uint32_t* clipMaxFrameCounts) = 0;
    virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
    virtual HRESULT STDMETHODCALLTYPE DoesVideoModeChangeClearMediaPool(uint32_t videoMode, bool* clear) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherMediaPoolCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherMediaPoolCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherMediaPool() {}
};

// ---------------------------------------------------------------------------------------------
// The lock of one store (the stills or one clip)

// Obtained() is called once the switcher has granted the lock asked for with this callback.
class IVynSwitcherLockCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Obtained() = 0;

protected:
    virtual ~IVynSwitcherLockCallback() {}
};

// ---------------------------------------------------------------------------------------------
// Stills

// Notify(event, the transferred frame for "cmpt"/"fail"/"cncl" or null, still slot or -1).
class IVynSwitcherStillsCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, IVynSwitcherFrame* frame, int index) = 0;

protected:
    virtual ~IVynSwitcherStillsCallback() {}
};

class IVynSwitcherStills : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetCount(uint32_t* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsValid(uint32_t index, bool* valid) = 0;
    // A new string the caller releases.
    virtual HRESULT STDMETHODCALLTYPE GetName(uint32_t index, CFStringRef* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetName(uint32_t index, CFStringRef name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHash(uint32_t index, VynSwitcherHash* hash) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInvalid(uint32_t index) = 0;
    virtual HRESULT STDMETHODCALLTYPE Lock(IVynSwitcherLockCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unlock(IVynSwitcherLockCallback* callback) = 0;
    // Uploads and downloads need the lock (0x80000009 without); one transfer at a time.
    virtual HRESULT STDMETHODCALLTYPE Upload(uint32_t index, CFStringRef name, IVynSwitcherFrame* frame) = 0;
    virtual HRESULT STDMETHODCALLTYPE Download(uint32_t index) = 0;
    virtual HRESULT STDMETHODCALLTYPE CancelTransfer() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProgress(double* progress) = 0;
    // Adding a callback announces the lock state ("lbsy" or "lidl") to every subscriber.
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherStillsCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherStillsCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherStills() {}
};

// The same object through QueryInterface(IID_IVynSwitcherStillsPrivate); its one extra operation
// follows the destructor slots.
class IVynSwitcherStillsPrivate : public IVynSwitcherStills {
public:
    virtual HRESULT STDMETHODCALLTYPE PriorityLock(IVynSwitcherLockCallback* callback, uint32_t stillIndex) = 0;

protected:
    ~IVynSwitcherStillsPrivate() override {}
};

// ---------------------------------------------------------------------------------------------
// Clips

// Notify(event, frame, frame index or -1, audio, clip index). Frame transfers carry the frame and
// its index; audio transfers carry the audio with frame index and clip index -1.
class IVynSwitcherClipCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, IVynSwitcherFrame* frame, int frameIndex,
                                             IVynSwitcherAudio* audio, int clipIndex) = 0;

protected:
    virtual ~IVynSwitcherClipCallback() {}
};

class IVynSwitcherClip : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetIndex(uint32_t* clipIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsValid(bool* valid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetName(CFStringRef* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetName(CFStringRef name) = 0;
    // Needs the clip's lock.
    virtual HRESULT STDMETHODCALLTYPE SetValid(CFStringRef name, uint32_t frameCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInvalid() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFrameCount(uint32_t* frameCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaxFrameCount(uint32_t* maxFrameCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsFrameValid(uint32_t frameIndex, bool* valid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFrameHash(uint32_t frameIndex, VynSwitcherHash* hash) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsAudioValid(bool* valid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAudioName(CFStringRef* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAudioName(CFStringRef name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAudioHash(VynSwitcherHash* hash) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAudioInvalid() = 0;
    virtual HRESULT STDMETHODCALLTYPE Lock(IVynSwitcherLockCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unlock(IVynSwitcherLockCallback* callback) = 0;
    // Uploads and downloads need the lock (0x80000009 without); one transfer at a time.
    virtual HRESULT STDMETHODCALLTYPE UploadFrame(uint32_t frameIndex, IVynSwitcherFrame* frame) = 0;
    virtual HRESULT STDMETHODCALLTYPE DownloadFrame(uint32_t frameIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE UploadAudio(CFStringRef name, IVynSwitcherAudio* audio) = 0;
    virtual HRESULT STDMETHODCALLTYPE DownloadAudio() = 0;
    virtual HRESULT STDMETHODCALLTYPE CancelTransfer() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProgress(double* progress) = 0;
    // Adding a callback announces the lock state ("lbsy" or "lidl") to every subscriber.
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherClipCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherClipCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherClip() {}
};

// The same object through QueryInterface(IID_IVynSwitcherClipPrivate); its one extra operation
// follows the destructor slots.
class IVynSwitcherClipPrivate : public IVynSwitcherClip {
public:
    virtual HRESULT STDMETHODCALLTYPE PriorityLock(IVynSwitcherLockCallback* callback, bool flag) = 0;

protected:
    ~IVynSwitcherClipPrivate() override {}
};

// ---------------------------------------------------------------------------------------------
// Media players

class IVynSwitcherMediaPlayerCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE SourceChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE PlayingChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE LoopChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE AtBeginningChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE ClipFrameChanged() = 0;

protected:
    virtual ~IVynSwitcherMediaPlayerCallback() {}
};

// QueryInterface also answers IVynSwitcherAudioInput, IVynSwitcherAudioInput_v4_0 and
// IVynSwitcherVeltrixAudioInput with the audio input that carries the player's sound, when linked.
class IVynSwitcherMediaPlayer : public IUnknown {
public:
    // type: "smps" with the still index or "smpc" with the clip index; 0x80000008 before any report.
    virtual HRESULT STDMETHODCALLTYPE GetSource(uint32_t* type, uint32_t* index) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSource(uint32_t type, uint32_t index) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPlaying(bool* playing) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPlaying(bool playing) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLoop(bool* loop) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLoop(bool loop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAtBeginning(bool* atBeginning) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAtBeginning() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClipFrame(uint32_t* clipFrame) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetClipFrame(uint32_t clipFrame) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherMediaPlayerCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherMediaPlayerCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherMediaPlayer() {}
};

// ---------------------------------------------------------------------------------------------
// Still capture (QueryInterface(IID_IVynSwitcherStillCapture) on the stills, when the switcher has it)

// Notify("scac") when the availability changed.
class IVynSwitcherStillCaptureCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;

protected:
    virtual ~IVynSwitcherStillCaptureCallback() {}
};

class IVynSwitcherStillCapture : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE IsAvailable(bool* available) = 0;
    // 0x80000008 while capture is not available.
    virtual HRESULT STDMETHODCALLTYPE CaptureStill() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherStillCaptureCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherStillCaptureCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherStillCapture() {}
};
