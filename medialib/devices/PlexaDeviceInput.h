// A capture card's input over the driver's IPlexaInput and, when the card has one, its hardware
// H.265 encoder input; it is the driver callback object of both. It lists the capture modes with
// their pixel formats, chooses the pixel format for a clip format, enables the plain or the encoder
// input, installs the frame memory allocator, follows the detected signal and forwards driver
// callbacks to the delegate. Delegates are called without the lock held; the lock is held across
// the driver calls and pauses of enable and disable.
#pragma once

#include "ClipOffset.h"
#include "Device.h"
#include "PlexaAPI.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace MediaLib {

// The pauses between driver retries; tests replace it (null restores the real sleep).
using DeviceSleepFunc = std::function<void(int ms)>;
void setDeviceSleeper(DeviceSleepFunc sleeper);
void deviceSleep(int ms);

// The physical memory size the input's allocator limits come from; tests replace it (null
// restores the platform answer).
using MemorySizeFunc = std::function<uint64_t()>;
void setMemorySizeSource(MemorySizeFunc source);
uint64_t deviceMemorySize();

// Bit rate in kbit/s of an encoding-parameter text "1;<ignored>;<kbit/s>": only digits and ";",
// first field 1, no fourth field. False for anything else.
bool parseEncoderBitrate(const std::string& parameters, uint64_t& kbits);
// The payload of an 'esds' answer of size bytes in a buffer of capacity bytes: the 8-byte header is
// skipped; false unless 8 <= size <= capacity (capacity at most 2048).
bool narrowEsds(uint32_t size, uint32_t capacity, uint32_t& payloadSize);

// Frame memory for the plain input: blocks from the hub's buffer pool, at most frameLimit out at
// once and no new block once byteLimit bytes are out. Called on driver threads.
class PlexaMemoryAllocator final : public IPlexaMemoryAllocator {
public:
    PlexaMemoryAllocator(std::shared_ptr<BufferPool> pool, uint32_t frameLimit, uint64_t byteLimit);
    ~PlexaMemoryAllocator() override;

    HRESULT QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT AllocateBuffer(uint32_t size, void** buffer) override;
    HRESULT ReleaseBuffer(void* buffer) override;
    HRESULT Commit() override { return S_OK; }
    HRESULT Decommit() override { return S_OK; }

    uint32_t frameLimit() const { return mFrameLimit; }
    uint64_t byteLimit() const { return mByteLimit; }
    uint64_t bytesInUse();

private:
    std::shared_ptr<BufferPool> mPool;
    const uint32_t mFrameLimit;
    const uint64_t mByteLimit;
    uint64_t mBytesInUse = 0;
    std::map<void*, uint32_t> mAllocations;
    std::atomic<uint32_t> mRefs{0};
    std::mutex mLock;
};

class PlexaDeviceInput final : public DeviceInput, public IPlexaInputCallback, public IPlexaEncoderInputCallback {
public:
    // Takes over the caller's reference to input; reads features from info, which outlives it.
    PlexaDeviceInput(IPlexaInput* input, const DeviceInfo* info);

    Errors::Error setDelegate(DeviceInputDelegate* delegate) override;
    bool isActive() override;
    void disable() override;
    void setBufferPool(std::shared_ptr<BufferPool> pool) override;
    Errors::Error enable(const ClipFormat& format) override;
    bool checkMode(const ClipFormat& format) override;
    Errors::Error startStreams() override;
    Errors::Error stopStreams() override;
    Errors::Error flushStreams() override;
    Errors::Error prepareForCapture() override { return Errors::NoError; }
    bool isStreaming() override { return mStreaming; }
    void setCaptureConfig(CaptureConfig& config) override;
    Errors::Error getCodecDescriptor(GenericCodecDescriptor& descriptor) override;
    bool supportsFormat(const ClipFormat& format) const override;
    Errors::Error plexaUpdateVideoModes() override;
    Errors::Error plexaGetVideoModes(PlexaVideoMode::List& modes) override;
    HRESULT plexaSetScreenPreviewCallback(IPlexaScreenPreviewCallback* callback) override;
    Errors::Error plexaGetCurrentMode(ClipFormat& format, bool& colourModelDiffers) override;

    HRESULT QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT VideoInputFrameArrived(IPlexaVideoInputFrame* frame, IPlexaAudioInputPacket* audio) override;
    HRESULT VideoInputFormatChanged(uint32_t events, IPlexaDisplayMode* newMode, uint32_t detected) override;
    HRESULT VideoInputSignalChanged(uint32_t events, IPlexaDisplayMode* newMode, uint32_t detected) override;
    HRESULT VideoPacketArrived(IPlexaEncoderVideoPacket* packet) override;
    HRESULT AudioPacketArrived(IPlexaEncoderAudioPacket* packet) override;

    uint32_t features() const { return mFeatures; }
    // The preferred pixel format of an image type for a mode's formats (0 when none).
    static uint32_t getPreferredFormat(const PlexaVideoMode& mode, ImageFormat::Formats type, bool rgb);

private:
    ~PlexaDeviceInput() override;
    Errors::Error buildModes();
    void probe(PlexaVideoMode& mode);
    // Mode index and pixel format for a request; false when either is missing.
    bool choose(const ClipFormat& format, unsigned& index, uint32_t& pixelFormat) const;
    bool encoderPath() const;
    template <typename Interface>
    Errors::Error enableImp(const ClipFormat& format, Interface* interface);
    template <typename Interface>
    void disableImp(Interface* interface);
    HRESULT VideoInputFormatChangedImp(uint32_t events, IPlexaDisplayMode* newMode, uint32_t detected);
    bool hasFeature(uint32_t feature) const { return mDeviceInfo && (mDeviceInfo->features & feature); }

    std::atomic<uint32_t> mRefs{1};
    IPlexaInput* mDriverInput;
    IPlexaEncoderInput* mEncoderInput = nullptr;
    IPlexaEncoderConfiguration* mEncoderConfiguration = nullptr;
    uint32_t mFeatures = 0;
    DeviceInputDelegate* mDelegate = nullptr;
    mutable std::mutex mLock;
    bool mActive = false;
    ClipFormat mEnabledFormat;
    ClipFormat mCurrentFormat;
    PlexaVideoMode::List mModes;
    std::atomic<bool> mStreaming{false};
    std::mutex mPreviewLock;
    // Set by the capture configuration on the program's thread, read by supportsFormat there and
    // by the capture node's thread.
    std::atomic<bool> mRgb444{false};
    const DeviceInfo* mDeviceInfo;
    std::shared_ptr<BufferPool> mBufferPool;
};

} // namespace MediaLib
