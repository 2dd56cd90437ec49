// The playback node: the last node of a playback group, which plays the group's decoded frames
// and audio out through a capture card's output by schedule. Video packets wait in videoQueue
// until scheduled and in videoScheduledQueue until the output reports them completed; audio
// likewise (audioQueue, audioScheduledQueue), always handed over as 16 channels of 32-bit 48 kHz
// host-order PCM under the channel mask. Playout starts once enough is scheduled (half a second
// of video and audio, or the clip's own threshold); a stop now is confirmed by the output on its
// own thread (message 30 follows), a stop at a time ends the clip. Late or dropped frames with the
// drop-frame policy stop, re-seek and resynchronise the group. Deck-controlled export to tape:
// the handler's deck signals start and end playout.
//
// Locks, in order: mainMutex, then audioMutex, then videoMutex; statusMutex and lastImageMutex
// innermost. The frame-completed callback takes lastImageMutex alone (message 33 is posted
// under it, asynchronously) before mainMutex. Waits for a stop confirmation are capped at 5 s,
// after which the stop counts as done (logged). When the node goes it stops a running output and
// withdraws itself as the output's delegate. Made by MediaLib::createPlxPlayback only.
#pragma once

#include "Device.h"
#include "DeviceHandler.h"
#include "MediaNode.h"

#include <boost/signals2.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>

namespace MediaLib {

class PlxPlaybackImp final : public MediaNode, public DeviceOutputDelegate {
public:
    using PacketQueue = std::deque<std::shared_ptr<MediaPacket>>;

    PlxPlaybackImp();
    ~PlxPlaybackImp() override;

    bool checkStatus(Status status) override;
    bool processMessage(std::shared_ptr<Messaging::Message> message) override;
    void onDestroy() override;
    void newPacket(std::shared_ptr<MediaPacket> packet) override;

    HRESULT plexaScheduledFrameCompleted(IPlexaVideoFrame* frame, unsigned result) override;
    HRESULT plexaRenderAudioSamples(bool preroll) override;
    HRESULT plexaScheduledPlaybackHasStopped() override;

    // Deck-control slots.
    void onDCPrepareExportToTape();
    void onDCInPointReached();
    void onDCAbort(Errors::Error error);

    // Converts frames of 24-bit samples into 32-bit ones (top three bytes) under the mask.
    static void process_chunk_24(unsigned frames, const uint8_t* source, unsigned sourceChannels, int32_t* destination,
                                 unsigned destinationChannels, uint16_t mask);
    static void process_chunk_24_swap_bytes(unsigned frames, const uint8_t* source, unsigned sourceChannels,
                                            int32_t* destination, unsigned destinationChannels, uint16_t mask);

    // For tests: the state the messages leave behind.
    const ClipFormat& getOutputFormat() const { return outputFormat; }
    bool isOutputAttached() const { return outputAttached; }
    bool isVideoEnabled() const { return videoEnabled; }
    bool isAudioEnabled() const { return audioEnabled; }
    uint16_t getAudioChannelMask() const { return audioChannelMask; }
    uint32_t getGeneration() const { return generation; }
    size_t queuedVideo();          // both video queues
    size_t queuedAudio();          // both audio queues
    size_t scheduledVideo();
    static constexpr int kStopWaitLimitMs = 5000;

private:
    void setDevice(const std::shared_ptr<DeviceHandler>& handler);
    void disconnectHandler();
    void updateDeviceNotifications(bool attach);
    bool setOutputModes();
    void setUpNodeInFormats();
    void clearLastDisplayedImage(bool showBlack);
    void changeStatus(Status status);
    bool isHWReady() const { return deviceHandler != nullptr; }
    void disableOutput(bool disableDevice);
    DeviceOutput* output() const { return deviceHandler ? deviceHandler->getOutput() : nullptr; }

    // Audio (callers of the first four hold audioMutex).
    // Pre-rolls at half a second of queued audio, or whatever is queued.
    void processAudioPacketQueue(bool whatIsQueued = false);
    void scheduleAudioPackets();
    uint32_t getAudioQueuesSampleCount();
    int mixAudioData(const AudioFormat& format, void* data, unsigned frames);
    void rescheduleAudio();
    void cleanUpAudioQueue(MediaTime time, uint32_t generation);
    bool activateAudioCallback(bool on);

    // Intake and playout (callers hold mainMutex).
    void processSeekFrame(const std::shared_ptr<MediaPacket>& packet);
    void processVideoPacketQueue();
    bool processVideoPacket(const std::shared_ptr<MediaPacket>& packet);
    bool swapFields(const std::shared_ptr<MediaPacket>& packet) const;
    bool canStartPlayout();
    HRESULT doStartPlayout();
    void continuePlayback();
    bool isPlaying();

    // Stopping.
    void stopPlayback();
    void waitForStop();
    void waitForStopLocked(std::unique_lock<std::mutex>& lock);
    bool isStopping(bool scheduledOnly) const;
    void setStopInProgressLocked(bool on);
    bool stopNowLocked();
    void stopSchedPlaybackNowLocked() { stopNowLocked(); }
    void scheduleStopLocked(MediaTime time);
    // What the output's stopped callback does; also ends a stop the output never confirmed.
    void completeStopLocked();
    void newGeneration(uint32_t sequence);
    void resetPlayer(bool clearScheduledStop, bool clearQueues);
    void cleanUpVideoQueue(MediaTime time, uint32_t generation);
    void handleFrameDropped(double position);

    void onTimeLineChanged(const std::shared_ptr<TimeLine>& timeline);
    void onDeviceModeChanged(int64_t deviceId, uint32_t kind);

    std::mutex mainMutex;
    PacketQueue videoQueue;
    PacketQueue videoScheduledQueue;
    std::mutex videoMutex;
    PacketQueue audioScheduledQueue;
    PacketQueue audioQueue;
    std::mutex audioMutex;
    std::shared_ptr<DeviceHandler> deviceHandler;
    std::atomic<bool> outputAttached{false};
    ClipFormat outputFormat;
    AudioFormat playbackAudioFormat;
    std::atomic<bool> videoEnabled{false};
    std::atomic<bool> audioEnabled{false};
    void* previewView = nullptr;
    uint32_t status = 0;
    mutable std::mutex statusMutex;
    MediaTime stopTime{0, kDefaultTimescale};
    uint32_t generation = 1;
    std::atomic<bool> stopInProgress{false};
    bool stopScheduled = false;
    MediaTime scheduledStopTime{0, kDefaultTimescale};
    std::atomic<bool> exportToTape{false};
    std::shared_ptr<MediaPacket> lastDisplayedPacket;
    double lastDisplayedPosition = 0.0;
    const Clip* lastDisplayedClip = nullptr; // identity only
    std::mutex lastImageMutex;
    std::shared_ptr<IBuffer> mixBuffer;
    uint16_t audioChannelMask = 0;
    std::condition_variable stopCondition;
    std::atomic<bool> dropFramePolicy{false};
    std::list<std::shared_ptr<boost::signals2::shared_connection_block>> connectionBlocks;
    boost::signals2::connection prepareExportConnection;
    boost::signals2::connection inPointConnection;
    boost::signals2::connection deckAbortConnection;
    boost::signals2::connection operationCompleteConnection;
};

// A playback node on a hub of its own; nothing in the program calls it.
std::shared_ptr<MediaNode> createPlxPlayback();

} // namespace MediaLib
