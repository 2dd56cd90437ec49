// The switcher's USB streaming encoder as a device of type 2. StreamingDevice binds to the
// driver's device object (an IPlexa with a streaming input) and owns the input and a deck control
// that forwards to the device's deck control when it has one; it is unbound and rebound, never
// replaced, when the encoder leaves and returns.
//
// StreamingDeviceInput drives the encoder: enabling selects an encoding preset from the format's
// encoding-parameter text and checks that the preset matches the format; starting and stopping
// follow the device modes the driver reports ('idle', 'enco', 'stop'), and a stop waits for
// 'idle' (at most the stop wait, 5 s unless set). Packets and input mode changes go to the
// delegate, called without the input's lock. Its state is guarded by one lock; it calls the
// driver under that lock (the driver reports on its own thread).
#pragma once

#include "Device.h"
#include "StreamingVideoMode.h"
#include "VynStreamingAPI.h"

#include "CaptureConfig.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace MediaLib {

// Reads an encoding-parameter text "version;preset;bitrate": digits of the first three fields, a
// digit in the fourth makes it invalid, later fields are ignored, missing fields are 0. False for
// any other character and for a field beyond 32 bits.
bool readStreamingEncodingParameters(const std::string& text, uint32_t fields[3]);

// 'hp50' (the detected mode when none is known, and the mode the preset list is read for).
constexpr uint32_t kStreamingDefaultDisplayMode = 0x68703530;

class StreamingDeviceInput final : public DeviceInput, public IVynStreamingH264InputCallback {
public:
    StreamingDeviceInput();

    Errors::Error setDelegate(DeviceInputDelegate* delegate) override;
    bool isActive() override;
    void disable() override;
    Errors::Error enable(const ClipFormat& format) override;
    bool checkMode(const ClipFormat& format) override;
    Errors::Error startStreams() override;
    Errors::Error stopStreams() override;
    Errors::Error flushStreams() override { return Errors::NoError; }
    Errors::Error prepareForCapture() override;
    bool isStreaming() override;
    void setCaptureConfig(CaptureConfig& config) override;
    Errors::Error streamingGetVideoModes(std::vector<StreamingVideoMode>& modes) override;
    Errors::Error streamingGetDefaultEncodingParameters(std::string& parameters) override;
    Errors::Error streamingGetCurrentMode(ClipFormat& format) override;
    Errors::Error streamingGetCurrentModeForParameters(const std::string& parameters, ClipFormat& format) override;
    Errors::Error streamingGetCurrentBitrateInfoForParameters(const std::string& parameters, unsigned& current,
                                                              unsigned& minimum, unsigned& maximum) override;

    HRESULT QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override;
    HRESULT H264NALPacketArrived(IVynStreamingH264NALPacket* packet) override;
    HRESULT H264AudioPacketArrived(IVynStreamingAudioPacket* packet) override;
    HRESULT H264VideoInputModeChanged() override;
    HRESULT MPEG2TSPacketArrived(IVynStreamingMPEG2TSPacket*) override { return S_OK; }
    HRESULT H264VideoInputConnectorScanningChanged() override { return S_OK; }
    HRESULT H264VideoInputConnectorChanged() override { return S_OK; }

    // Takes over the caller's reference; null unbinds.
    void setDevice(IVynStreamingDeviceInput* driver);
    void deviceModeChanged(unsigned mode);
    // The detected display mode, 'iunk' when it cannot be read.
    unsigned getCurrentDetectedVideoInputMode();
    // The state Device::getState answers once the device is connected: 3 unbound, 1 active,
    // 0 idle, else 2.
    uint32_t bindingState();
    // How long a stop waits for 'idle'.
    void setStopWait(std::chrono::milliseconds wait);

    // Encoding modes; the caller holds the lock. A returned mode carries one reference.
    IVynStreamingVideoEncodingMode* getEncodingModeForParameters(const std::string& text, bool applyToEncoder);
    static bool convertEncodingModeToClipFormat(IVynStreamingVideoEncodingMode* mode, ClipFormat& format);
    Errors::Error getVideoModesImp(StreamingVideoMode::List& list);

private:
    ~StreamingDeviceInput() override;
    Errors::Error stopStreamsImp(std::unique_lock<std::mutex>& lock, bool force);
    Errors::Error enableLocked(std::unique_lock<std::mutex>& lock, const ClipFormat& format);
    unsigned detectedModeLocked();

    std::atomic<ULONG> mRefs{1};
    DeviceInputDelegate* mDelegate = nullptr;
    std::mutex mLock;
    std::condition_variable mModeCondition;
    IVynStreamingDeviceInput* mDriverInput = nullptr;
    StreamingVideoMode::List mPresets;
    bool mStreaming = false;
    bool mStopRequested = false;
    bool mActive = false;
    unsigned mDeviceMode = vynStreamingDeviceModeUnknown;
    ClipFormat mEnabledFormat;
    IPlexaConfiguration* mConfiguration = nullptr;
    CaptureConfig mCaptureConfig;
    std::chrono::milliseconds mStopWait{5000};
};

class StreamingDeviceDeckControl final : public DeckControl, public IPlexaDeckControlStatusCallback {
public:
    StreamingDeviceDeckControl() = default;

    HRESULT Play(unsigned* error) override;
    HRESULT Stop(unsigned* error) override;
    HRESULT TogglePlayStop(unsigned* error) override;
    HRESULT Eject(unsigned* error) override;
    HRESULT GoToTimecode(unsigned timecode, unsigned* error) override;
    HRESULT FastForward(bool viewTape, unsigned* error) override;
    HRESULT Rewind(bool viewTape, unsigned* error) override;
    HRESULT StepForward(unsigned* error) override;
    HRESULT StepBack(unsigned* error) override;
    HRESULT Jog(double rate, unsigned* error) override;
    HRESULT Shuttle(double rate, unsigned* error) override;
    HRESULT SetPreroll(unsigned seconds) override;
    HRESULT SetExportOffset(int fields) override;
    HRESULT StartExport(unsigned in, unsigned out, unsigned mode, unsigned* error) override;
    HRESULT SetCaptureOffset(int fields) override;
    HRESULT StartCapture(bool useVITC, unsigned in, unsigned out, unsigned* error) override;
    HRESULT Open(int64_t timeScale, int64_t frameDuration, bool dropFrame, unsigned* error) override;
    HRESULT Close(bool standbyOn) override;
    HRESULT Abort() override;
    HRESULT SetStandby(bool standbyOn) override;
    HRESULT GetCurrentState(unsigned* mode, unsigned* vtrState, unsigned* flags) override;
    HRESULT GetTimecode(IPlexaTimecode** timecode, unsigned* error) override;
    void setDelegate(DeckControlDelegate* delegate) override { mDelegate = delegate; }

    HRESULT QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override;
    HRESULT TimecodeUpdate(uint32_t timecode) override;
    HRESULT VTRControlStateChanged(uint32_t state, uint32_t error) override;
    HRESULT DeckControlEventReceived(uint32_t event, uint32_t error) override;
    HRESULT DeckControlStatusChanged(uint32_t flags, uint32_t mask) override;

    // The driver deck control to forward to (one reference taken), null to forget it. Installs
    // this object as its status callback, and removes it from the one before.
    void setDriverDeck(IPlexaDeckControl* deck);

private:
    ~StreamingDeviceDeckControl() override;
    // The driver deck control with a reference for the caller, or null.
    IPlexaDeckControl* deck();
    bool hasDeck();

    std::atomic<ULONG> mRefs{1};
    std::atomic<DeckControlDelegate*> mDelegate{nullptr};
    std::mutex mLock;
    IPlexaDeckControl* mDeck = nullptr;
};

class StreamingDevice final : public Device {
public:
    StreamingDevice();
    ~StreamingDevice() override;

    DeviceInput* getInput() override { return mInput; }
    DeviceOutput* getOutput() override { return nullptr; }
    DeckControl* getDeckControl() override { return mDeckControl; }
    uint32_t getState(DeviceInfo::DeviceFeatures wanted) override;
    bool checkMode(const ClipFormat& format, bool output) override;
    Errors::Error enable(const ClipFormat& format, bool output) override;
    bool isActive() override;
    bool disable() override;
    bool isSameDevice(void* driverObject) override;

    // Binds to the driver's device object (adding a reference); a device without the streaming
    // input changes nothing and answers false.
    bool setDevice(IPlexa* device);
    void clear();
    void deviceModeChanged(unsigned mode) { mInput->deviceModeChanged(mode); }
    void setDisconnected() { mConnected = false; }
    StreamingDeviceInput* streamingInput() { return mInput; }

private:
    void unbind();

    std::mutex mLock; // the binding
    IPlexa* mDevice = nullptr;
    IPlexaDeckControl* mDriverDeck = nullptr;
    StreamingDeviceInput* mInput;
    StreamingDeviceDeckControl* mDeckControl;
    std::atomic<bool> mConnected{false};
};

} // namespace MediaLib
