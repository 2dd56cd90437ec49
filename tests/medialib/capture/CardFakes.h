// A stand-in capture card for the capture node: a Device whose input records what the node asks
// (modes, delegate, stream starts and flushes) and gives its delegate to the test, and captured
// frames and audio packets as a card driver hands them over (2vuy frames drawn by the media
// generator, 16 channels of 32-bit audio at 48 kHz, stream times at 30000/1001, a serial
// timecode from a start, an optional right-eye frame).
#pragma once

#include "CaptureFakes.h"
#include "Device.h"
#include "SimMediaGenerator.h"
#include "VynCTimeCode.h"

#include <mutex>

namespace capturetest {

constexpr uint32_t k2vuy = 0x32767579;

// Carries one packed BCD value. GetComponents refuses, so a caller has to read the timecode
// through GetBCD.
class FakeTimecode final : public Fake<IPlexaTimecode> {
public:
    explicit FakeTimecode(uint32_t bcd) : mBcd(bcd) {}
    uint32_t GetBCD() override { return mBcd; }
    HRESULT GetComponents(uint8_t*, uint8_t*, uint8_t*, uint8_t*) override { return E_NOTIMPL; }
    uint32_t GetFlags() override { return 0; }

private:
    uint32_t mBcd;
};

class FakeFrame;

// Keeps its own reference to the right-eye frame from construction to destruction, so that frame
// outlives the left frame's borrowed pointer for as long as a caller holds this extension. A null
// right frame is accepted.
class FakeStereo final : public Fake<IPlexaVideoFrame3DExtensions> {
public:
    FakeStereo(uint32_t packing, IPlexaVideoFrame* right) : mPacking(packing), mRight(right)
    {
        if (mRight)
            mRight->AddRef();
    }
    uint32_t Get3DPackingFormat() override { return mPacking; }
    // The out pointer is written before the null test, so a caller sees null together with E_FAIL.
    // On success the added reference belongs to the caller, who must release it.
    HRESULT GetFrameForRightEye(IPlexaVideoFrame** out) override
    {
        *out = mRight;
        if (!mRight)
            return E_FAIL;
        mRight->AddRef();
        return S_OK;
    }

protected:
    ~FakeStereo() override
    {
        if (mRight)
            mRight->Release();
    }

private:
    uint32_t mPacking;
    IPlexaVideoFrame* mRight;
};

class FakeFrame final : public Fake<IPlexaVideoInputFrame> {
public:
    // Frame number n of a 30000/1001 stream, its timecode start + n (no timecode when tcStart has
    // no format).
    FakeFrame(uint32_t width, uint32_t height, int64_t n, Vyn::Util::CTimeCode tcStart, uint32_t pixelFormat = k2vuy,
              int64_t streamTime = -1)
        : mWidth(width), mHeight(height), mPixelFormat(pixelFormat), mN(n), mTime(streamTime < 0 ? n * 1001 : streamTime)
    {
        // 2vuy takes two bytes a pixel and rows have no padding: a 64 by 16 frame has 128-byte
        // rows and 2048 bytes. The picture is drawn as 2vuy whatever pixelFormat says; that
        // argument only changes what GetPixelFormat reports.
        mRowBytes = width * 2;
        mBytes.resize(size_t(mRowBytes) * height);
        simmedia::drawFrame(mBytes.data(), mBytes.size(), k2vuy, width, height, mRowBytes, uint64_t(n));
        if (tcStart.format != Vyn::Util::tcfNone) {
            Vyn::Util::CTimeCode t = tcStart;
            t.Add(Vyn::Util::CTimeCode::FromFrame(tcStart.format, n), false);
            mTimecode = t.ToBCD();
            mHasTimecode = true;
        }
    }
    // Takes no reference, so the right frame must stay alive until the last query for the stereo
    // extension. A null right frame still marks this one as stereo; the extension is then given,
    // but its GetFrameForRightEye fails.
    void setRightEye(IPlexaVideoFrame* right, uint32_t packing)
    {
        mStereo = true;
        mPacking = packing;
        mRight = right;
    }
    long GetWidth() override { return long(mWidth); }
    long GetHeight() override { return long(mHeight); }
    long GetRowBytes() override { return long(mRowBytes); }
    PlexaPixelFormat GetPixelFormat() override { return PlexaPixelFormat(mPixelFormat); }
    uint32_t GetFlags() override { return 0; }
    HRESULT GetBytes(void** b) override
    {
        *b = mBytes.data();
        return S_OK;
    }
    // Only the RP188 source is answered, and only when the constructor was given a start with a
    // format. Each successful call makes a new object that the caller must release.
    HRESULT GetTimecode(uint32_t source, IPlexaTimecode** out) override
    {
        *out = nullptr;
        if (!mHasTimecode || source != plexaTimecodeRP188)
            return E_FAIL;
        *out = new FakeTimecode(mTimecode);
        return S_OK;
    }
    HRESULT GetAncillaryData(IPlexaVideoFrameAncillary**) override { return E_NOTIMPL; }
    // Multiplies before dividing, so precision is lost only in the final truncation. Frame 3 is
    // 3003 long 1001 at scale 30000, but 4804 long 1601 at scale 48000, where three durations add
    // up to 4803: take times from the frame, not from summed durations.
    HRESULT GetStreamTime(PlexaTimeValue* t, PlexaTimeValue* d, PlexaTimeScale s) override
    {
        *t = mTime * s / 30000;
        *d = 1001 * s / 30000;
        return S_OK;
    }
    const std::vector<uint8_t>& bytes() const { return mBytes; }

protected:
    void* answer(REFIID iid) override
    {
        if (PlexaIsIUnknown(iid) || PlexaIIDEquals(iid, IID_IPlexaVideoFrame)
            || PlexaIIDEquals(iid, IID_IPlexaVideoInputFrame))
            return static_cast<IPlexaVideoInputFrame*>(this);
        return nullptr; // the stereo extension is made per query in QueryInterface
    }

public:
    // The stereo query is caught before the base class sees it, because the extension is a
    // separate object with its own reference count. A frame without setRightEye falls through to
    // answer, which returns null for that interface.
    HRESULT QueryInterface(REFIID iid, LPVOID* out) override
    {
        if (out && mStereo && PlexaIIDEquals(iid, IID_IPlexaVideoFrame3DExtensions)) {
            *out = static_cast<IPlexaVideoFrame3DExtensions*>(new FakeStereo(mPacking, mRight));
            return S_OK;
        }
        return Fake<IPlexaVideoInputFrame>::QueryInterface(iid, out);
    }

private:
    uint32_t mWidth, mHeight, mRowBytes, mPixelFormat;
    // mTime is in units of 1/30000 second. A negative streamTime selects n * 1001, so a test
    // passes its own value to imitate a gap or a repeated time.
    int64_t mN, mTime;
    std::vector<uint8_t> mBytes;
    uint32_t mTimecode = 0;
    bool mHasTimecode = false;
    bool mStereo = false;
    uint32_t mPacking = 0;
    IPlexaVideoFrame* mRight = nullptr; // not owned: the test keeps it alive
};

// Sample frames of 16 channels of 32-bit audio; sample s of channel c is s * 16 + c.
class FakeAudioIn final : public Fake<IPlexaAudioInputPacket> {
public:
    FakeAudioIn(uint64_t start, uint32_t frames) : mStart(start), mFrames(frames)
    {
        mBytes.resize(size_t(frames) * 16 * 4);
        for (uint32_t f = 0; f < frames; ++f)
            for (uint32_t c = 0; c < 16; ++c) {
                // The running index is multiplied modulo 2^32. The factor is odd, so different
                // 32-bit indexes give different samples and a shifted or swapped channel shows up.
                // With start 0, frame 1 of channel 2 has index 18 and lands at byte 72. A packet
                // starting where the last one ended continues the sequence.
                const uint32_t v = uint32_t((start + f) * 16 + c) * 2654435761u;
                std::memcpy(&mBytes[(size_t(f) * 16 + c) * 4], &v, 4);
            }
    }
    long GetSampleFrameCount() override { return long(mFrames); }
    HRESULT GetBytes(void** b) override
    {
        *b = mBytes.data();
        return S_OK;
    }
    // The start counts sample frames at 48 kHz: 1601 stays 1601 at scale 48000 and truncates to
    // 1000 at scale 30000.
    HRESULT GetPacketTime(PlexaTimeValue* t, PlexaTimeScale s) override
    {
        *t = PlexaTimeValue(mStart) * s / 48000;
        return S_OK;
    }
    const std::vector<uint8_t>& bytes() const { return mBytes; }

private:
    uint64_t mStart;
    uint32_t mFrames;
    std::vector<uint8_t> mBytes;
};

// The mutex guards only the delegate pointer; the flags and counters are atomic so a test can read
// them while other threads call in.
class FakeCardInput final : public DeviceInput {
public:
    Errors::Error setDelegate(DeviceInputDelegate* d) override
    {
        std::lock_guard<std::mutex> g(lock);
        delegate = d;
        return 0;
    }
    bool isActive() override { return enabled; }
    void disable() override
    {
        enabled = false;
        ++disables;
    }
    Errors::Error enable(const ClipFormat& f) override
    {
        // Counts attempts, including those failEnable turns down. A refused call leaves the
        // previous format and enabled state untouched.
        ++enables;
        if (failEnable)
            return Errors::DeviceCallFailed;
        // The format is stored before enabled is raised, since checkMode tests enabled first and
        // must not compare against a format not yet written.
        format = f;
        enabled = true;
        return 0;
    }
    bool checkMode(const ClipFormat& f) override { return enabled && f == format; }
    Errors::Error startStreams() override
    {
        ++starts;
        return 0;
    }
    Errors::Error stopStreams() override { return 0; }
    Errors::Error flushStreams() override
    {
        ++flushes;
        return 0;
    }
    Errors::Error prepareForCapture() override { return prepareResult; }
    bool isStreaming() override { return enabled; }
    void setCaptureConfig(CaptureConfig&) override {}
    Errors::Error plexaGetCurrentMode(ClipFormat& f, bool& differs) override
    {
        f.image.colourspace = ImageFormat::Rec709;
        f.image.matrix = 1;
        differs = false;
        return 0;
    }
    // The lock is released before the caller uses the pointer, so a callback that leads back to
    // setDelegate does not deadlock.
    DeviceInputDelegate* currentDelegate()
    {
        std::lock_guard<std::mutex> g(lock);
        return delegate;
    }

    std::mutex lock;
    DeviceInputDelegate* delegate = nullptr;
    std::atomic<bool> enabled{false};
    std::atomic<bool> failEnable{false};
    std::atomic<Errors::Error> prepareResult{0};
    std::atomic<int> enables{0}, disables{0}, starts{0}, flushes{0};
    ClipFormat format;
};

class FakeCardDevice final : public Device {
public:
    explicit FakeCardDevice(uint32_t features = DeviceInfo::Capture, uint32_t type = DeviceInfo::PlexaCard)
    {
        mDeviceInfo.id = 42;
        mDeviceInfo.type = type;
        mDeviceInfo.features = features;
        mDeviceInfo.name = "Fake card";
    }
    DeviceInput* getInput() override { return &input; }
    DeviceOutput* getOutput() override { return nullptr; }
    DeckControl* getDeckControl() override { return nullptr; }
    uint32_t getState(DeviceInfo::DeviceFeatures) override { return 0; }
    bool checkMode(const ClipFormat& f, bool output) override { return !output && input.checkMode(f); }
    // Output requests fail without reaching the input, so they do not change its enable count.
    Errors::Error enable(const ClipFormat& f, bool output) override
    {
        return output ? Errors::GeneralFailure : input.enable(f);
    }
    bool isActive() override { return input.isActive(); }
    bool disable() override
    {
        input.disable();
        return true;
    }
    bool isSameDevice(void*) override { return false; }

    FakeCardInput input;
};

} // namespace capturetest
