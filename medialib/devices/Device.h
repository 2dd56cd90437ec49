// The media library's view of a capture or playback device: a Device with an optional input,
// output and deck control, and the three delegates through which driver events reach the nodes
// and the device handler (called on driver threads; the device side never owns a delegate; each
// result goes back to the driver). The device handler is a device's only owner.
//
// DeviceInput gives default answers to what only one kind of input supports: setBufferPool does
// nothing, supportsFormat is false, getCodecDescriptor and the plexa... and streaming... operations
// answer 1 (not possible). Slot order is the declaration order.
#pragma once

#include "DeviceClock.h"
#include "DeviceInfo.h"
#include "MediaBuffer.h"
#include "MediaErrors.h"
#include "MediaFormats.h"
#include "PlexaVideoMode.h"
#include "VynStreamingAPI.h"

#include <memory>
#include <string>
#include <vector>

namespace MediaLib {

// These types appear below just in references, so their declarations are enough here; code that
// builds or reads such an object needs the full type.
class CaptureConfig;
class GenericCodecDescriptor;
struct StreamingVideoMode;

// One delegate type serves raw frames and both families of encoded packets. All callbacks are
// pure, so an implementer has to answer even those that its kind of input does not send.
class DeviceInputDelegate {
public:
    virtual ~DeviceInputDelegate();
    virtual HRESULT plexaVideoInputFrameArrived(IPlexaVideoInputFrame* frame, IPlexaAudioInputPacket* audio) = 0;
    // The format comes by value and in the library's own terms, so the receiver may keep it after
    // the call.
    virtual HRESULT plexaVideoInputFormatChanged(ClipFormat format, bool rgb444, bool metadataChanged, bool modeChanged) = 0;
    virtual HRESULT streamingH264NALPacketArrived(IVynStreamingH264NALPacket* packet) = 0;
    virtual HRESULT streamingH264AudioPacketArrived(IVynStreamingAudioPacket* packet) = 0;
    virtual HRESULT streamingH264VideoInputModeChanged() = 0;
    virtual HRESULT plexaVideoPacketArrived(IPlexaEncoderVideoPacket* packet) = 0;
    virtual HRESULT plexaAudioPacketArrived(IPlexaEncoderAudioPacket* packet) = 0;
};

class DeviceOutputDelegate {
public:
    virtual ~DeviceOutputDelegate();
    virtual HRESULT plexaScheduledFrameCompleted(IPlexaVideoFrame* frame, unsigned result) = 0;
    virtual HRESULT plexaScheduledPlaybackHasStopped() = 0;
    virtual HRESULT plexaRenderAudioSamples(bool preroll) = 0;
};

// DeviceHandler registers itself as this delegate. The driver's words arrive unconverted: the
// timecode as packed BCD, events and errors as four-character codes, the status as bits.
class DeckControlDelegate {
public:
    virtual ~DeckControlDelegate();
    // The BCD digits carry no frame rate, so the receiver has to remember the format the deck was
    // opened with.
    virtual HRESULT callbackTimecodeUpdate(unsigned timecode) = 0;
    virtual HRESULT callbackVTRControlStateChanged(unsigned state, unsigned error) = 0;
    virtual HRESULT callbackDeckControlEventReceived(unsigned event, unsigned error) = 0;
    // The mask selects the bits of flags that matter in this call; DeviceHandler reacts when it
    // holds bit 0 or bit 1.
    virtual HRESULT callbackDeckControlStatusChanged(unsigned flags, unsigned mask) = 0;
};

// The capture side of a device. It is handed out as a plain pointer by Device::getInput and stays
// with the device, so it must not be deleted or kept longer than the device.
class DeviceInput {
public:
    virtual ~DeviceInput();
    // 0, or 1 when refused.
    virtual Errors::Error setDelegate(DeviceInputDelegate* delegate) = 0;
    virtual bool isActive() = 0;
    virtual void disable() = 0;
    virtual void setBufferPool(std::shared_ptr<BufferPool> pool);
    virtual Errors::Error enable(const ClipFormat& format) = 0;
    virtual bool checkMode(const ClipFormat& format) = 0;
    virtual Errors::Error startStreams() = 0;
    virtual Errors::Error stopStreams() = 0;
    virtual Errors::Error flushStreams() = 0;
    virtual Errors::Error prepareForCapture() = 0;
    virtual bool isStreaming() = 0;
    virtual void setCaptureConfig(CaptureConfig& config) = 0;
    virtual Errors::Error getCodecDescriptor(GenericCodecDescriptor& descriptor);
    virtual bool supportsFormat(const ClipFormat& format) const;
    virtual Errors::Error plexaUpdateVideoModes();
    virtual Errors::Error plexaGetVideoModes(PlexaVideoMode::List& modes);
    // Answers with a driver result where its neighbours give a library error. The default's 1
    // differs from S_OK, so comparing with S_OK tells a refusal.
    virtual HRESULT plexaSetScreenPreviewCallback(IPlexaScreenPreviewCallback* callback);
    // The default sets neither argument, so their earlier values remain when the result is not 0.
    virtual Errors::Error plexaGetCurrentMode(ClipFormat& format, bool& colourModelDiffers);
    virtual Errors::Error streamingGetVideoModes(std::vector<StreamingVideoMode>& modes);
    virtual Errors::Error streamingSetEncodingParameters(const std::string& parameters, std::string& result);
    virtual Errors::Error streamingGetEncodingParameters(std::string& parameters);
    virtual Errors::Error streamingGetDefaultEncodingParameters(std::string& parameters);
    virtual Errors::Error streamingGetCurrentMode(ClipFormat& format);
    virtual Errors::Error streamingGetCurrentModeForParameters(const std::string& parameters, ClipFormat& format);
    virtual Errors::Error streamingGetCurrentBitrateInfoForParameters(const std::string& parameters, unsigned& video,
                                                                      unsigned& audio, unsigned& total);
};

// The playback side of a device. Unlike DeviceInput it has no default answers: an output class
// must implement the whole list.
class DeviceOutput {
public:
    virtual ~DeviceOutput();
    virtual Errors::Error setDelegate(DeviceOutputDelegate* delegate) = 0;
    // Shared ownership lets a caller hold the clock beyond this call. DeviceHandler::getClock
    // passes it on and answers null for a device without an output.
    virtual std::shared_ptr<IDeviceClock> getClock() = 0;
    virtual bool isActive() = 0;
    virtual void disable() = 0;
    virtual Errors::Error enable(const ClipFormat& format) = 0;
    virtual bool checkMode(const ClipFormat& format) = 0;
    virtual Errors::Error outputBlackFrame() = 0;
    virtual Errors::Error plexaUpdateVideoModes() = 0;
    virtual Errors::Error plexaGetVideoModes(PlexaVideoMode::List& modes) = 0;
    virtual HRESULT plexaSetScreenPreviewCallback(IPlexaScreenPreviewCallback* callback) = 0;
    virtual HRESULT plexaGetScheduledStreamTime(int64_t timeScale, int64_t* streamTime, double* speed) = 0;
    virtual HRESULT plexaGetBufferedVideoFrameCount(unsigned* count) = 0;
    virtual HRESULT plexaScheduleVideoFrame(IPlexaVideoFrame* frame, int64_t displayTime, int64_t duration,
                                            int64_t timeScale) = 0;
    virtual HRESULT plexaBeginAudioPreroll() = 0;
    virtual HRESULT plexaEndAudioPreroll() = 0;
    // A sample frame is one sample for each channel, so 1024 sample frames of stereo are 2048
    // samples.
    virtual HRESULT plexaScheduleAudioSamples(void* samples, unsigned sampleFrames, int64_t streamTime, int64_t timeScale,
                                              unsigned* written) = 0;
    virtual HRESULT plexaGetBufferedAudioSampleFrameCount(unsigned* count) = 0;
    virtual HRESULT plexaDisplayVideoFrameSync(IPlexaVideoFrame* frame) = 0;
    virtual HRESULT plexaStartScheduledPlayback(int64_t startTime, int64_t timeScale, double speed) = 0;
    virtual HRESULT plexaStopScheduledPlayback(int64_t stopTime, int64_t* actualStopTime, int64_t timeScale) = 0;
    virtual HRESULT plexaIsScheduledPlaybackRunning(bool* running) = 0;
    virtual Errors::Error plexaSetAudioCallbackEnabled(bool enabled) = 0;
    virtual bool isDuplexInactive() = 0;
};

// Each command returns the driver's result; a trailing pointer receives the deck's error code.
class DeckControl {
public:
    // There are two results to read, since the driver can accept a command while the deck reports
    // an error. DeviceHandler therefore sets the error word to "noer" before a call and, in
    // openDeck, looks at both.
    virtual HRESULT Play(unsigned* error) = 0;
    virtual HRESULT Stop(unsigned* error) = 0;
    virtual HRESULT TogglePlayStop(unsigned* error) = 0;
    virtual HRESULT Eject(unsigned* error) = 0;
    virtual HRESULT GoToTimecode(unsigned timecode, unsigned* error) = 0;
    virtual HRESULT FastForward(bool viewTape, unsigned* error) = 0;
    virtual HRESULT Rewind(bool viewTape, unsigned* error) = 0;
    virtual HRESULT StepForward(unsigned* error) = 0;
    virtual HRESULT StepBack(unsigned* error) = 0;
    virtual HRESULT Jog(double rate, unsigned* error) = 0;
    virtual HRESULT Shuttle(double rate, unsigned* error) = 0;
    virtual HRESULT SetPreroll(unsigned seconds) = 0;
    // Counted in fields, like the capture offset below; DeviceHandler doubles its own value, so 3
    // goes out as 6.
    virtual HRESULT SetExportOffset(int fields) = 0;
    virtual HRESULT StartExport(unsigned inTimecode, unsigned outTimecode, unsigned exportMode, unsigned* error) = 0;
    virtual HRESULT SetCaptureOffset(int fields) = 0;
    // DeviceHandler passes both points as the packed BCD of CTimeCode::ToSerialBCD, with useVITC
    // false.
    virtual HRESULT StartCapture(bool useVITC, unsigned inTimecode, unsigned outTimecode, unsigned* error) = 0;
    // The frame rate is timeScale divided by frameDuration: 30000 and 1001 give 29.97 frames a
    // second.
    virtual HRESULT Open(int64_t timeScale, int64_t frameDuration, bool dropFrame, unsigned* error) = 0;
    virtual HRESULT Close(bool standbyOn) = 0;
    virtual HRESULT Abort() = 0;
    virtual HRESULT SetStandby(bool standbyOn) = 0;
    // DeviceHandler calls the deck connected on bit 0 of flags and controllable on bits 0 and 1
    // together. It compares mode with four-character codes.
    virtual HRESULT GetCurrentState(unsigned* mode, unsigned* vtrState, unsigned* flags) = 0;
    // The returned timecode object carries a reference that the caller has to release, as
    // DeviceHandler::getDeckTimeCode does.
    virtual HRESULT GetTimecode(IPlexaTimecode** timecode, unsigned* error) = 0;
    // Stands after the commands on purpose of slot order: moving it to the top would shift the
    // slot of each command.
    virtual ~DeckControl();
    // Null detaches the delegate. DeviceHandler does this when it is destroyed, since the pointer
    // carries no ownership.
    virtual void setDelegate(DeckControlDelegate* delegate) = 0;
};

// A capture or playback device; its record is filled when it is bound to its driver object.
class Device {
public:
    virtual ~Device();
    // This and the next two calls give null for a part the device lacks, so the result needs a
    // test before use.
    virtual DeviceInput* getInput() = 0;
    virtual DeviceOutput* getOutput() = 0;
    virtual DeckControl* getDeckControl() = 0;
    // DeviceInfo::State: 0 available, 1 in use here, 2 in use elsewhere, 3 not attached.
    virtual uint32_t getState(DeviceInfo::DeviceFeatures wanted) = 0;
    // The flag picks the side: false asks about the input, true about the output. enable reads it
    // the same way.
    virtual bool checkMode(const ClipFormat& format, bool output) = 0;
    virtual Errors::Error enable(const ClipFormat& format, bool output) = 0;
    virtual bool isActive() = 0;
    virtual bool disable() = 0;
    virtual bool isSameDevice(void* driverObject) = 0;

    const DeviceInfo& getDeviceInfo() const { return mDeviceInfo; }

protected:
    // Protected so that the derived class can fill it. DeviceHandler reads its features word
    // before it uses the deck control or passes a capture configuration.
    DeviceInfo mDeviceInfo;
};

} // namespace MediaLib
