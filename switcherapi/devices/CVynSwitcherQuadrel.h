// External disk recorders: one object per recorder slot mirrors the switcher's reports of the
// deck (setup, clip count, current source, play status, errors) and sends transport and setup
// requests; the clips of the active medium are objects of their own.
#pragma once

#include "CallbackList.h"
#include "VynDevicesCommon.h"
#include "VynFeature.h"

#include <atomic>
#include <vector>

// A time code field of the recorder messages (sign, hours, minutes, seconds, frames).
struct VynQuadrelTimecode {
    uint8_t sign = 0, hours = 0, minutes = 0, seconds = 0, frames = 0;
    bool operator==(const VynQuadrelTimecode& o) const
    {
        return sign == o.sign && hours == o.hours && minutes == o.minutes && seconds == o.seconds &&
               frames == o.frames;
    }
    bool operator!=(const VynQuadrelTimecode& o) const { return !(*this == o); }
    static VynQuadrelTimecode FromBytes(const uint8_t* b) { return {b[0], b[1], b[2], b[3], b[4]}; }
    void ToBytes(uint8_t* b) const
    {
        b[0] = sign;
        b[1] = hours;
        b[2] = minutes;
        b[3] = seconds;
        b[4] = frames;
    }
};

// Time-code arithmetic of the recorder. Frames per second come from the frame rate value
// (thousandths); fractional rates count at their nominal whole rate (29.97 as 30).
namespace vyn_quadrel {
// Frames per time-code second; 0 when the value is below 1000.
uint32_t FramesPerSecond(uint32_t frameRateValue);
// Carries frames into seconds, seconds into minutes, minutes into hours. False (unchanged) when
// fps is 0.
bool NormalizeTimeCode(uint32_t fps, uint32_t& hours, uint32_t& minutes, uint32_t& seconds, uint32_t& frames);
// The jog offset of a signed frame count (magnitude at most 255, else false).
bool JogTimeCode(uint32_t fps, int32_t frames, VynQuadrelTimecode& out);
} // namespace vyn_quadrel

class CVynSwitcherQuadrelClip final : public IVynSwitcherQuadrelClip {
public:
    static CVynSwitcherQuadrelClip* CreateInstance(int64_t id);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE IsValid(bool* valid) override;
    HRESULT STDMETHODCALLTYPE IsInfoAvailable(bool* available) override;
    HRESULT STDMETHODCALLTYPE GetId(int64_t* clipId) override;
    HRESULT STDMETHODCALLTYPE GetName(CFStringRef* name) override;
    HRESULT STDMETHODCALLTYPE GetDuration(uint16_t* h, uint8_t* m, uint8_t* s, uint8_t* f) override;
    HRESULT STDMETHODCALLTYPE GetTimelineStart(uint16_t* h, uint8_t* m, uint8_t* s, uint8_t* f) override;
    HRESULT STDMETHODCALLTYPE GetTimelineEnd(uint16_t* h, uint8_t* m, uint8_t* s, uint8_t* f) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherQuadrelClipCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherQuadrelClipCallback* callback) override;

    // Stores a clip status report; the first one notifies "eciC".
    void HandleAtomQuadrelClipStatus(const TyvAtomQuadrelClipStatus* atom);
    // Once: clears the valid flag and notifies "ecnC" when it was valid.
    void Invalidate();

private:
    explicit CVynSwitcherQuadrelClip(int64_t id) : mId(id) {}
    ~CVynSwitcherQuadrelClip() override = default;
    HRESULT GetTime(int which, uint16_t* h, uint8_t* m, uint8_t* s, uint8_t* f);

    std::atomic<ULONG> mRefs{1};
    const int64_t mId;
    vyn_devices::Mutex mMutex;
    bool mValid = true;
    bool mInfoAvailable = false;
    char mName[65] = {};
    VynQuadrelTimecode mStart, mEnd, mDuration;
    CallbackList<IVynSwitcherQuadrelClipCallback> mSubscribers;
};

class CVynSwitcherQuadrel final : public IVynSwitcherQuadrel, public VynFeature {
public:
    // args.index is the recorder id (its low 16 bits are its index in every message).
    static CVynSwitcherQuadrel* CreateInstance(const VynFeatureArgs& args);
    ~CVynSwitcherQuadrel() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetId(int64_t* id) override;
    HRESULT STDMETHODCALLTYPE GetConnectionStatus(uint32_t* status) override;
    HRESULT STDMETHODCALLTYPE IsRemoteAccessEnabled(bool* enabled) override;
    HRESULT STDMETHODCALLTYPE GetStorageMediaCount(uint32_t* count) override;
    HRESULT STDMETHODCALLTYPE GetStorageMediaState(uint32_t index, uint32_t* state) override;
    HRESULT STDMETHODCALLTYPE GetActiveStorageMedia(int32_t* index) override;
    HRESULT STDMETHODCALLTYPE SetActiveStorageMedia(int32_t index) override;
    HRESULT STDMETHODCALLTYPE GetClipCount(uint32_t* count) override;
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) override;
    HRESULT STDMETHODCALLTYPE GetSwitcherInput(int64_t* inputId) override;
    HRESULT STDMETHODCALLTYPE SetSwitcherInput(int64_t inputId) override;
    HRESULT STDMETHODCALLTYPE GetFrameRate(uint32_t* value, uint32_t* scale) override;
    HRESULT STDMETHODCALLTYPE IsInterlacedVideo(bool* interlaced) override;
    HRESULT STDMETHODCALLTYPE IsDropFrameTimeCode(bool* dropFrame) override;
    HRESULT STDMETHODCALLTYPE GetPlayerState(uint32_t* state) override;
    HRESULT STDMETHODCALLTYPE GetCurrentClip(int64_t* clipId) override;
    HRESULT STDMETHODCALLTYPE SetCurrentClip(int64_t clipId) override;
    HRESULT STDMETHODCALLTYPE GetCurrentClipTime(uint16_t* h, uint8_t* m, uint8_t* s, uint8_t* f) override;
    HRESULT STDMETHODCALLTYPE SetCurrentClipTime(uint16_t h, uint8_t m, uint8_t s, uint8_t f) override;
    HRESULT STDMETHODCALLTYPE GetCurrentTimelineTime(uint16_t* h, uint8_t* m, uint8_t* s, uint8_t* f) override;
    HRESULT STDMETHODCALLTYPE SetCurrentTimelineTime(uint16_t h, uint8_t m, uint8_t s, uint8_t f) override;
    HRESULT STDMETHODCALLTYPE GetEstimatedRecordTimeRemaining(uint16_t* h, uint8_t* m, uint8_t* s,
                                                              uint8_t* f) override;
    HRESULT STDMETHODCALLTYPE Play() override;
    HRESULT STDMETHODCALLTYPE Record() override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Shuttle(int32_t speed) override;
    HRESULT STDMETHODCALLTYPE GetShuttleSpeed(int32_t* speed) override;
    HRESULT STDMETHODCALLTYPE Jog(int32_t frames) override;
    HRESULT STDMETHODCALLTYPE GetLoopedPlayback(bool* looped) override;
    HRESULT STDMETHODCALLTYPE SetLoopedPlayback(bool looped) override;
    HRESULT STDMETHODCALLTYPE GetSingleClipPlayback(bool* singleClip) override;
    HRESULT STDMETHODCALLTYPE SetSingleClipPlayback(bool singleClip) override;
    HRESULT STDMETHODCALLTYPE GetAutoRollOnTake(bool* autoRoll) override;
    HRESULT STDMETHODCALLTYPE SetAutoRollOnTake(bool autoRoll) override;
    HRESULT STDMETHODCALLTYPE GetAutoRollOnTakeFrameDelay(uint16_t* frameDelay) override;
    HRESULT STDMETHODCALLTYPE SetAutoRollOnTakeFrameDelay(uint16_t frameDelay) override;
    HRESULT STDMETHODCALLTYPE GetNetworkAddress(uint32_t* address) override;
    HRESULT STDMETHODCALLTYPE SetNetworkAddress(uint32_t address) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherQuadrelCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherQuadrelCallback* callback) override;

    // VynFeature
    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherQuadrel*>(this); }
    bool IsValid() override { return mValidBits.load() == kAllValid; }
    void HandleRoutedAtom(uint32_t code, void* atom) override;

    void HandleAtomQuadrelSetup(const TyvAtomQuadrelSetup* atom);
    void HandleAtomQuadrelCurrentSource(const TyvAtomQuadrelCurrentSource* atom);
    void HandleAtomQuadrelClipPlayStatus(const TyvAtomQuadrelClipPlayStatus* atom);
    void HandleAtomQuadrelClipCount(const TyvAtomQuadrelClipCount* atom);
    void HandleAtomQuadrelClipStatus(const TyvAtomQuadrelClipStatus* atom);
    void HandleAtomQuadrelError(const TyvAtomQuadrelError* atom);
    // Invalidates and releases every clip and empties the list.
    void InvalidateClipCache();

    static uint32_t ConvertErrorCode(uint8_t error);

private:
    enum : uint32_t { kSetup = 0x01, kClipCount = 0x02, kCurrentSource = 0x04, kPlayStatus = 0x08, kAllValid = 0x0F };
    explicit CVynSwitcherQuadrel(const VynFeatureArgs& args) : VynFeature(args) {}

    uint16_t Index() const { return uint16_t(mIndex & 0xFFFF); }
    bool Valid() const { return mValidBits.load() == kAllValid; }
    void Notify(uint32_t event);
    HRESULT SendPlayStatus(uint8_t mask, uint8_t state, uint8_t single, uint8_t loop, int16_t speed,
                           const VynQuadrelTimecode* position, const VynQuadrelTimecode* jog);
    HRESULT SendSetup(uint8_t mask, uint32_t address, uint16_t input, uint8_t autoRoll, uint16_t delay);
    HRESULT SendSource(uint8_t mask, int16_t media, int16_t clip);
    HRESULT SendPosition(uint32_t fps, uint32_t h, uint32_t m, uint32_t s, uint32_t f);
    static HRESULT UnpackTime(const VynQuadrelTimecode& tc, uint16_t* h, uint8_t* m, uint8_t* s, uint8_t* f);

    vyn_devices::Mutex mMutex;
    std::atomic<uint32_t> mValidBits{0};
    // "RXMS"
    uint32_t mNetworkAddress = 0;
    uint16_t mSwitcherInput = 0;
    uint8_t mAutoRoll = 0;
    uint16_t mAutoRollDelay = 0;
    uint8_t mConnectionStatus = 0;
    uint16_t mStorageMediaCount = 0;
    uint8_t mRemoteAccess = 0;
    // "RXCC"
    uint8_t mClipCount = 0;
    std::vector<CVynSwitcherQuadrelClip*> mClips; // one reference each
    // "RXSS"
    uint32_t mStorageMediaStates = 0;
    int16_t mActiveStorageMedia = 0;
    int64_t mCurrentClip = 0;
    VynQuadrelTimecode mRecordTimeRemaining;
    uint32_t mFrameRate = 0;
    uint32_t mFrameRateScale = 0;
    uint8_t mInterlaced = 0;
    uint8_t mDropFrame = 0;
    // "RXCP"
    uint8_t mPlayState = 0;
    uint8_t mSingleClip = 0;
    uint8_t mLooped = 0;
    int16_t mShuttleSpeed = 0;
    VynQuadrelTimecode mTimelineTime;
    VynQuadrelTimecode mClipTime;
    CallbackList<IVynSwitcherQuadrelCallback> mSubscribers;
};
