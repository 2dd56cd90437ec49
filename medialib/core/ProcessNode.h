// The node that does real work on packets: an audio and a video pool of ordered workers. A
// packet with the audio flag goes to the audio pool, one with only the video flag to the video
// pool, anything else (or a packet whose pool does not run) straight on to the output node. A
// worker runs processAudio or processVideo and passes the packet on unless the answer is 33
// (consumed). Results of one pool leave in arrival order; the two pools are not ordered against
// each other. Subclasses choose the worker counts (0: that kind passes through untouched) and
// call initThreads as the last step of their own constructor, and stopThreads from their
// destructor or onDestroy.
//
// Each pool holds at most queueBound waiting packets (0: no bound). A packet with data streams
// that arrives over the bound is not processed: its streams fail with 24, it keeps its place in
// the order, and the node posts FrameDropped (-1.0) asynchronously. A packet without data streams
// (an end marker) is always processed.
#pragma once

#include "MediaNode.h"
#include "MultiProcess.h"

#include <cstddef>
#include <memory>
#include <mutex>

namespace MediaLib {

extern const char ProcessNodeAudioThreadName[];
extern const char ProcessNodeVideoThreadName[];

class ProcessNode : public MediaNode {
public:
    using PacketPtr = std::shared_ptr<MediaPacket>;
    using AudioPool = MultiProcess<ProcessNode, PacketPtr, true, ProcessNodeAudioThreadName>;
    using VideoPool = MultiProcess<ProcessNode, PacketPtr, true, ProcessNodeVideoThreadName>;

    static constexpr size_t kDefaultQueueBound = 300;

    explicit ProcessNode(size_t queueBound = kDefaultQueueBound);
    ~ProcessNode() override;

    bool checkStatus(Status status) override;
    bool processMessage(std::shared_ptr<Messaging::Message> message) override;
    void newPacket(PacketPtr packet) override;

    virtual Errors::Error processVideo(PacketPtr packet) = 0;
    virtual Errors::Error processAudio(PacketPtr packet) = 0;
    virtual int getThreadCountVideo() = 0;
    virtual int getThreadCountAudio() = 0;
    // Run by every video worker when it starts and when it ends.
    virtual void initVideoThread() {}
    virtual void exitVideoThread() {}

    // Starts the pools whose count is not 0.
    void initThreads();
    // Status Stopped, terminated; both pools stop, dropping what is queued. Packets given
    // afterwards pass straight on.
    void stopThreads();
    bool IsTerminated();
    void changeStatus(Status status);

    // Packets waiting in each pool, read under the pool's lock.
    size_t audioQueueLength() const { return mAudioPool->queueLength(); }
    size_t videoQueueLength() const { return mVideoPool->queueLength(); }

    // Worker counts of the codec nodes. reported is the machine's hardware concurrency (0 when
    // the system does not tell, which counts as 2).
    static int hardwareWorkers(unsigned reported);
    static int hardwareWorkers();
    static int decoderVideoThreads(bool imageCodec, bool intraFrame, bool multiThreaded, int given,
                                   unsigned reported);
    static int decoderAudioThreads(bool audioCodec, int given);
    static int encoderVideoThreads(bool multiThreaded, unsigned reported);
    static int encoderAudioThreads() { return 1; }

protected:
    std::shared_ptr<AudioPool> audioPool() const { return mAudioPool; }
    std::shared_ptr<VideoPool> videoPool() const { return mVideoPool; }

private:
    Errors::Error processFuncAudio(PacketPtr packet);
    Errors::Error processFuncVideo(PacketPtr packet);
    void packetProcessed(PacketPtr packet, Errors::Error error);
    bool overflow(PacketPtr& packet);

    Status mStatus = Running;
    std::mutex mStatusLock; // guards mStatus and mTerminated
    bool mTerminated = false;
    std::shared_ptr<AudioPool> mAudioPool;
    std::shared_ptr<VideoPool> mVideoPool;
};

} // namespace MediaLib
