// A capture card's playback output over the driver's IPlexaOutput, and the driver's video-output
// and audio-output callback object. Also the output's clock (the card's scheduled stream time), the
// page-aligned frame memory the output installs, and the black-frame generator.
#pragma once

#include "Device.h"
#include "PlexaAPI.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace MediaLib {

// Reports the card's scheduled stream position rather than the computer's time. It owns its
// reference to the output, so it does not depend on the lifetime of the PlexaDeviceOutput that
// made it.
class PlexaClock final : public IDeviceClock {
public:
    // Adds a reference to output.
    explicit PlexaClock(IPlexaOutput* output);
    ~PlexaClock() override;
    Errors::Error getPlaybackTime(int64_t timeScale, int64_t& time, bool& running) override;

private:
    // May be null; getPlaybackTime() then returns GeneralFailure and the reference counting is
    // skipped.
    IPlexaOutput* mOutput;
};

// Hands out blocks aligned to 4096 bytes. There is no pool: each buffer is allocated and freed on
// its own, which is why Commit() and Decommit() have nothing to do.
class DummyPlexaMemoryAllocator final : public IPlexaMemoryAllocator {
public:
    HRESULT QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override;
    HRESULT AllocateBuffer(uint32_t size, void** buffer) override;
    HRESULT ReleaseBuffer(void* buffer) override;
    HRESULT Commit() override { return S_OK; }
    HRESULT Decommit() override { return S_OK; }

private:
    // Private, so outside code cannot delete the object or put it on the stack; it ends through
    // Release().
    ~DummyPlexaMemoryAllocator() override = default;
    std::atomic<uint32_t> mRefs{1};
};

// A frame (and for stereo its right eye) made by the output and filled by a function.
class PlexaVideoFrameGenerator final : public IPlexaVideoFrame, public IPlexaVideoFrame3DExtensions {
public:
    using Fill = std::function<void(IPlexaVideoFrame*)>;
    // Returns null if a frame cannot be created or the format is not supported. On success the
    // caller owns one reference and must release it.
    static PlexaVideoFrameGenerator* create(IPlexaOutput* output, uint32_t pixelFormat, long width, long height,
                                            bool stereo, const Fill& fill);

    HRESULT QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override;
    // This and the other forwarding getters use mLeft unchecked. That holds because create() is
    // the only way to make an object and never returns one without a left frame.
    long GetWidth() override { return mLeft->GetWidth(); }
    long GetHeight() override { return mLeft->GetHeight(); }
    long GetRowBytes() override { return mLeft->GetRowBytes(); }
    PlexaPixelFormat GetPixelFormat() override { return mLeft->GetPixelFormat(); }
    uint32_t GetFlags() override { return mLeft->GetFlags(); }
    HRESULT GetBytes(void** buffer) override { return mLeft->GetBytes(buffer); }
    HRESULT GetTimecode(uint32_t format, IPlexaTimecode** timecode) override
    {
        return mLeft->GetTimecode(format, timecode);
    }
    HRESULT GetAncillaryData(IPlexaVideoFrameAncillary** ancillary) override { return mLeft->GetAncillaryData(ancillary); }
    // This object stands for the left eye, even when it is mono; the right eye is fetched through
    // GetFrameForRightEye().
    uint32_t Get3DPackingFormat() override { return plexaVideo3DPackingLeftOnly; }
    HRESULT GetFrameForRightEye(IPlexaVideoFrame** rightEye) override;

private:
    PlexaVideoFrameGenerator() = default;
    ~PlexaVideoFrameGenerator() override;
    std::atomic<uint32_t> mRefs{1};
    // Each eye holds the reference received from CreateVideoFrame(), released in the destructor.
    // mRight stays null for mono.
    IPlexaMutableVideoFrame* mLeft = nullptr;
    IPlexaMutableVideoFrame* mRight = nullptr;
};

// Fills a 'v210' frame with studio black (converter by width) or a 'BGRA' frame with zeros.
void BlackFrameGenerator(IPlexaVideoFrame* frame);

// Combines mode listing, enabling and scheduling for one card output. It is itself the callback
// object given to the driver, so it is reference counted and must be released, not deleted.
class PlexaDeviceOutput final : public DeviceOutput, public IPlexaVideoOutputCallback, public IPlexaAudioOutputCallback {
public:
    // Takes over the caller's reference.
    explicit PlexaDeviceOutput(IPlexaOutput* output);

    Errors::Error setDelegate(DeviceOutputDelegate* delegate) override;
    std::shared_ptr<IDeviceClock> getClock() override;
    bool isActive() override;
    void disable() override;
    Errors::Error enable(const ClipFormat& format) override;
    bool checkMode(const ClipFormat& format) override;
    Errors::Error outputBlackFrame() override;
    Errors::Error plexaUpdateVideoModes() override;
    Errors::Error plexaGetVideoModes(PlexaVideoMode::List& modes) override;
    HRESULT plexaSetScreenPreviewCallback(IPlexaScreenPreviewCallback* callback) override;
    // The inline plexa methods hand their arguments straight to the driver and return its result.
    // They neither take mLock nor check mActive, so calling them in a sensible order is up to the
    // caller.
    HRESULT plexaGetScheduledStreamTime(int64_t timeScale, int64_t* streamTime, double* speed) override
    {
        return mOutput->GetScheduledStreamTime(timeScale, streamTime, speed);
    }
    HRESULT plexaGetBufferedVideoFrameCount(unsigned* count) override { return mOutput->GetBufferedVideoFrameCount(count); }
    HRESULT plexaScheduleVideoFrame(IPlexaVideoFrame* frame, int64_t displayTime, int64_t duration,
                                    int64_t timeScale) override
    {
        return mOutput->ScheduleVideoFrame(frame, displayTime, duration, timeScale);
    }
    HRESULT plexaBeginAudioPreroll() override { return mOutput->BeginAudioPreroll(); }
    HRESULT plexaEndAudioPreroll() override { return mOutput->EndAudioPreroll(); }
    HRESULT plexaScheduleAudioSamples(void* samples, unsigned frames, int64_t streamTime, int64_t timeScale,
                                      unsigned* written) override
    {
        return mOutput->ScheduleAudioSamples(samples, frames, streamTime, timeScale, written);
    }
    HRESULT plexaGetBufferedAudioSampleFrameCount(unsigned* count) override
    {
        return mOutput->GetBufferedAudioSampleFrameCount(count);
    }
    HRESULT plexaDisplayVideoFrameSync(IPlexaVideoFrame* frame) override;
    HRESULT plexaStartScheduledPlayback(int64_t startTime, int64_t timeScale, double speed) override
    {
        return mOutput->StartScheduledPlayback(startTime, timeScale, speed);
    }
    // Stops only the playback: the audio and video outputs stay enabled and isActive() remains
    // true until disable() is called.
    HRESULT plexaStopScheduledPlayback(int64_t stopTime, int64_t* actualStopTime, int64_t timeScale) override
    {
        return mOutput->StopScheduledPlayback(stopTime, actualStopTime, timeScale);
    }
    HRESULT plexaIsScheduledPlaybackRunning(bool* running) override { return mOutput->IsScheduledPlaybackRunning(running); }
    // Registers or removes this object as the driver's audio callback; while registered, the
    // driver's requests for samples arrive in RenderAudioSamples().
    Errors::Error plexaSetAudioCallbackEnabled(bool enabled) override;
    bool isDuplexInactive() override;

    HRESULT QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override;
    HRESULT ScheduledFrameCompleted(IPlexaVideoFrame* frame, uint32_t result) override;
    HRESULT ScheduledPlaybackHasStopped() override;
    HRESULT RenderAudioSamples(bool preroll) override;

private:
    ~PlexaDeviceOutput() override;
    // Runs in the constructor and again for plexaUpdateVideoModes(), each time replacing the whole
    // list.
    Errors::Error buildModes();
    void probe(PlexaVideoMode& mode);

    // Starts at 1 for the creator.
    std::atomic<uint32_t> mRefs{1};
    // Taken over from the caller without an extra AddRef() and released in the destructor. The
    // constructor uses it unchecked, so it must not be null.
    IPlexaOutput* mOutput;
    std::atomic<DeviceOutputDelegate*> mDelegate{nullptr}; // read on the driver's threads
    // Guards mActive and mEnabledFormat. It is held through the pauses in enable() and disable(),
    // so isActive() and checkMode() can block for that long.
    std::mutex mLock;
    // True only between a successful enable() with audio or video and the next disable().
    bool mActive = false;
    ClipFormat mEnabledFormat;
    // Holds only modes with at least one accepted pixel format, plus their 3D variants, in display
    // order.
    PlexaVideoMode::List mModes;
    // Serialises changes of the preview and audio callbacks. Being separate from mLock, it lets
    // them proceed while enable() or disable() is waiting.
    std::mutex mPreviewLock;
};

} // namespace MediaLib
