// The sink of a capture group that writes a recording: StartRecord (23) takes the clip and the
// record id (the generation of its packets), makes and opens one file writer per clip stream;
// packets of that generation go through the encoder node and come back to be written, audio
// joined into blocks of at least one second. After StopRecord (24) with error 0 the intake ends
// once both workers have routed a packet of the stop generation (the sender ends a take with an
// empty video and an empty audio packet of it), so each has passed every packet of the take; the
// recording finishes when the encoder has delivered everything (RecordFinished, 32). StopRecord
// with an error finishes at once, except for a device removed (9) or stopped for a profile change
// (36): that take ends the same way at the stop packets, so that what the device delivered before
// is written, and its finish carries the error (a later stop without one changes neither).
// TimeLineChanged (22) aborts silently. Reports RecordStarted (47), FrameDropped (36), DiskFull
// (37) and WriteFailed (38) to the group.
//
// A failed writer creation fails the start; a second start while recording is refused with 1.
// The files of a finished recording stay unless no frame reached them.
// Lock order: mStateLock (recursive) -> mWriteLock -> the encoder's lock. Synchronous reports are
// posted with neither lock held (a packet written on a worker is reported once the worker has
// released mStateLock): they may come back as a StopRecord on the same thread.
#pragma once

#include "Encoder.h"
#include "MediaFormats.h"
#include "MediaMessages.h"
#include "MediaPacket.h"
#include "ProcessNode.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace MediaLib {

class Clip;
class FileWriter;

class Recorder : public ProcessNode {
public:
    Recorder();
    ~Recorder() override;

    bool processMessage(std::shared_ptr<Messaging::Message> message) override;
    void onDestroy() override;

    Errors::Error startRecord(uint32_t id, std::shared_ptr<Clip> clip);
    // As the StopRecord handler, without its status test.
    void stopRecord(uint32_t stopId, Errors::Error error);
    void abortRecord();
    void finishRecording(Errors::Error error);

    Errors::Error processVideo(PacketPtr packet) override;
    Errors::Error processAudio(PacketPtr packet) override;
    int getThreadCountVideo() override { return 1; }
    int getThreadCountAudio() override { return 1; }

    void onPacketEncoded(PacketPtr packet);

    std::shared_ptr<Encoder> encoder() const { return mEncoder; }
    // Packets the workers have routed (taken, ignored or handed on) since construction.
    uint64_t routedPackets() const { return mRouted.load(); }

private:
    void activateClip(const std::shared_ptr<Clip>& clip, bool reset);
    Errors::Error createFileWriters(const std::shared_ptr<Clip>& clip);
    Errors::Error openFileWriters(const std::shared_ptr<Clip>& clip);
    Errors::Error closeFileWriters();
    void processPacket(PacketPtr packet);
    void routePacket(PacketPtr packet);
    // Under mWriteLock.
    Errors::Error writeAudioPackets(bool flush);
    std::shared_ptr<FileWriter> mainWriter();

    std::recursive_mutex mStateLock;
    std::map<int, std::shared_ptr<FileWriter>> mFileWriters;
    ClipFormat mTimeLineFormat;
    std::shared_ptr<Clip> mRecordClip;
    uint32_t mStopRecordId = 0;
    uint32_t mRecordId = 0;
    Errors::Error mStopError = Errors::NoError; // the error of a stop that drains the take
    // A packet of the stop generation was routed by the video or the audio worker.
    bool mStopSeenVideo = false;
    bool mStopSeenAudio = false;
    std::shared_ptr<Encoder> mEncoder;
    std::deque<PacketPtr> mAudioPackets;
    std::mutex mWriteLock;
    uint16_t mAudioChannelMask = 0xFFFF;
    uint32_t mSeqNumbering = 0;
    bool mInTimeCodeSet = false;
    bool mWritten = false; // a write of the recording succeeded (under mWriteLock)
    bool mOpened = false; // a writer of the recording opened its file (under mStateLock)
    std::atomic<uint64_t> mRouted{0};
};

// The recorder of a capture group, a node with a hub of its own.
std::shared_ptr<Recorder> createRecorder();

} // namespace MediaLib
