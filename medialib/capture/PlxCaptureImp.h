// The capture node: the first node of a capture group. It takes one device handler as its input
// device (message 49), puts the input into the timeline's clip format (messages 7 and 5; a card
// always with 16 channels of 32-bit audio at 48 kHz), and as the input's delegate turns what
// arrives on the driver threads into media packets: card frames and audio become one video and
// one audio packet each over the driver's memory (PlxFrameBuffer, no copy; audio that comes alone
// waits for the next frame), with timecode, right-eye frames and drop detection; H.264 and H.265
// packets go to the two stream handlers, for which it builds the preview chain and recorder.
//
// Recording: a start arms the capture (the handler's captureStarting), then newGeneration and a
// synchronous StartRecord (23) without the capture lock; a stop makes a new generation, posts
// StopRecord (24) under the lock and sends end markers of that generation (video, then audio)
// behind every queued frame and audio packet. Timecode-controlled capture starts at the in point's frame and ends after the out
// point's frame (27 when the in point was missed or a frame has no timecode). Reports of the
// recorder (32, 36, 37, 38, 47) become the handler's signals; 48 answers whether a recording can
// start now.
//
// Locks: captureMutex (recursive) is held by every driver callback and every flag change;
// lastFrameMutex guards only the last captured frame. The handler's signals lock is held while
// the node connects or disconnects.
#pragma once

#include "CaptureDeviceHandlerDelegate.h"
#include "Device.h"
#include "DeviceHandler.h"
#include "MediaClip.h"
#include "MediaTimeLine.h"
#include "PlexaEncoderHandler.h"
#include "ProcessNode.h"
#include "VynCTimeCode.h"
#include "VynStreamingHandler.h"

#include <boost/signals2.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace MediaLib {

namespace Messaging {
// Payload of InputFormatChanged (51), with the device id.
struct PlexaVideoInputFormatChangedInfo {
    ClipFormat format;
    bool metadataChanged = false; // seen in a frame's metadata
    bool rgb444 = false;
};
} // namespace Messaging

class PlxCaptureImp : public ProcessNode, public DeviceInputDelegate, public CaptureDeviceHandlerDelegate {
public:
    PlxCaptureImp();
    ~PlxCaptureImp() override;

    // Hub side. The group's hub is the capture node's: a node linked to the group joins it, so
    // the hub (its queue, generation counter and pool) never changes under a running capture.
    bool isHubMaster() override { return true; }
    bool processMessage(std::shared_ptr<Messaging::Message> message) override;
    void onDestroy() override;
    void onConnected() override;
    Errors::Error processVideo(PacketPtr) override { return Errors::NoError; }
    Errors::Error processAudio(PacketPtr) override { return Errors::NoError; }
    int getThreadCountVideo() override { return 1; }
    int getThreadCountAudio() override { return 1; }

    // DeviceInputDelegate (driver threads).
    HRESULT plexaVideoInputFrameArrived(IPlexaVideoInputFrame* frame, IPlexaAudioInputPacket* audio) override;
    HRESULT plexaVideoInputFormatChanged(ClipFormat format, bool rgb444, bool metadataChanged,
                                         bool modeChanged) override;
    HRESULT plexaVideoPacketArrived(IPlexaEncoderVideoPacket* packet) override;
    HRESULT plexaAudioPacketArrived(IPlexaEncoderAudioPacket* packet) override;
    HRESULT streamingH264NALPacketArrived(IVynStreamingH264NALPacket* packet) override;
    HRESULT streamingH264AudioPacketArrived(IVynStreamingAudioPacket* packet) override;
    HRESULT streamingH264VideoInputModeChanged() override;

    // CaptureDeviceHandlerDelegate.
    const ClipFormat& getActiveFormat() override { return activeFormat; }
    unsigned getGeneration() override { return generation; }
    unsigned getScheduleId() override { return ++scheduleCounter; }
    int getCurrentStreamId() override;
    bool isHardwareReady() override;
    bool isActive() override { return checkStatus(Running); }
    bool isCaptureInProgressWriting() override { return captureInProgressWriting; }
    bool isCaptureInProgress() override { return captureInProgress; }
    Errors::Error handleStartCapture() override { return startCapture(clip); }
    Errors::Error handleStopCapture(Errors::Error error) override
    {
        stopCapture(error);
        return Errors::NoError;
    }
    void handleStreamError(Errors::Error error) override;
    Errors::Error initStreamNodes(PlexaEncoderHandler* handler) override;
    Errors::Error initStreamNodes(VynStreamingHandler* handler) override;

    // Recording.
    Errors::Error startCapture(std::shared_ptr<Clip> clip);
    void stopCapture(Errors::Error error);
    void doStartStopCapture(const Vyn::Util::CTimeCode& timecode);

    // Queries.
    unsigned generateScheduleId() { return ++scheduleCounter; }
    bool isHWReady() { return isHardwareReady(); }
    bool isCapturing();
    bool isBatchCapturing();
    bool isActiveDeviceVynStreaming();
    bool isActiveDevicePlexaEncoder();
    bool doesActiveDeviceRequiresDecoder();
    bool isSerialTimecodeValid();

    // Helpers without a caller in the system.
    void setUpPlxCallback(bool on);
    void disableInput();
    HRESULT restartStream();

    // Saves a grabbed frame (message 12) as a still: TGA stills by default (MediaPacket::
    // saveImageAsTGA); empty: grabbed frames are only copied.
    using FrameSaver = std::function<void(std::shared_ptr<MediaPacket>, const std::wstring& name,
                                          const std::wstring& folder)>;
    static FrameSaver setFrameSaver(FrameSaver saver);

    VynStreamingHandler& streaming() { return streamingHandler; }
    PlexaEncoderHandler& encoder() { return encoderHandler; }
    std::shared_ptr<DeviceHandler> handler() const { return deviceHandler; }

private:
    void setDevice(const std::shared_ptr<DeviceHandler>& handler);
    void disconnectHandler();
    void refreshInput(bool activate, const std::shared_ptr<TimeLine>& timeline);
    int setInputModes();
    void stopPipeline();
    void closeStream();
    void newGeneration(bool writing);
    void clearStreams();
    bool hasCapture();
    DeviceInput* input();
    void releaseSavedAudio();
    void videoInputFrameArrived(IPlexaVideoInputFrame* frame, IPlexaAudioInputPacket* audio);
    void deviceModeChanged(int64_t deviceId, uint32_t kind);
    void onFormatChanged(long deviceId, unsigned kind);
    void onDCCaptureStarting(std::shared_ptr<Clip> clip, CaptureParameters parameters, bool fromRecord);
    void onDCInPointReached();
    void onDCCaptureSerialTimecodeValid();
    void onDCAbort(Errors::Error error);
    void onBatchCaptureFinished(Errors::Error error);
    void recordFinished(Errors::Error error);
    bool canRecord();
    std::shared_ptr<MediaPacket> endMarker(uint32_t kind);
    void sendEndMarkers(MediaNode& to);
    Errors::Error initStreamNodesImp(std::shared_ptr<MediaNode>& decoder, std::shared_ptr<MediaNode>& recorder,
                                     ClipFormat& streamFormat, const std::shared_ptr<Clip>& streamClip);

    Vyn::Util::CTimeCode inPoint;
    Vyn::Util::CTimeCode outPoint;
    uint32_t preroll = 0;
    int32_t captureOffset = 0;
    std::shared_ptr<DeviceHandler> deviceHandler;
    bool videoEnabled = false;
    bool audioEnabled = false;
    void* previewView = nullptr;
    // The capture configuration of the last SetCaptureConfig message, passed to each handler
    // taken afterwards; none before one came, so a handler keeps what its input was given directly.
    CaptureConfig captureConfig{};
    bool captureConfigGiven = false;
    boost::signals2::connection formatChangedConnection, captureStartingConnection, inPointConnection,
        serialTimecodeConnection, deckAbortConnection, operationCompleteConnection, batchFinishedConnection;
    ClipFormat activeFormat;
    std::shared_ptr<TimeLine> timeline;
    std::atomic<unsigned> generation{1};
    std::recursive_mutex captureMutex;
    std::atomic<unsigned> scheduleCounter{0};
    std::atomic<bool> captureInProgress{false};
    std::atomic<bool> captureInProgressWriting{false};
    std::atomic<bool> serialTimecodeValid{false};
    std::shared_ptr<Clip> clip;
    std::mutex lastFrameMutex;
    std::shared_ptr<MediaPacket> lastCapturedFrame;
    bool lastFrameTimeValid = false;
    int64_t lastFrameTime = 0;
    IPlexaAudioInputPacket* savedAudioPacket = nullptr; // one reference
    bool streamStartedForCapture = false;
    VynStreamingHandler streamingHandler;
    PlexaEncoderHandler encoderHandler;
    PlaceholderGenerator placeholderGenerator;
};

std::shared_ptr<MediaNode> createPlxCapture();

} // namespace MediaLib
