/*
 * Routes packets by their flags into two worker pools and sends the results on through
 * MediaNode::newPacket. The constructor only sets the pools up; workers exist once initThreads has
 * asked the subclass for its counts. At shutdown the terminated flag goes up first, so that
 * packets a worker has just taken fail early, and then the pools are joined. The static functions
 * turn codec properties into worker counts.
 */
#include "ProcessNode.h"

#include <thread>

namespace MediaLib {

const char DefaultThreadName[] = "MultiProcess";
// Only 15 bytes of a worker's name are kept, so these two appear as "ProcessNode Aud" and
// "ProcessNode Vid" and stay distinct.
const char ProcessNodeAudioThreadName[] = "ProcessNode Audio Worker";
const char ProcessNodeVideoThreadName[] = "ProcessNode Video Worker";

ProcessNode::ProcessNode(size_t queueBound) : MediaNode(3)
{
    auto over = [this](PacketPtr& p) { return overflow(p); };
    auto done = [this](PacketPtr p, Errors::Error e, bool) { packetProcessed(std::move(p), e); };
    mAudioPool = AudioPool::create([this](PacketPtr p) { return processFuncAudio(std::move(p)); }, done,
                                   nullptr, nullptr, this, queueBound, over);
    mVideoPool = VideoPool::create([this](PacketPtr p) { return processFuncVideo(std::move(p)); }, done,
                                   [this] { initVideoThread(); }, [this] { exitVideoThread(); }, this,
                                   queueBound, over);
}

// Repeats a subclass's stopThreads without effect on pools already stopped. It cannot replace that
// call: here the subclass's processAudio and processVideo are already gone.
ProcessNode::~ProcessNode() { stopThreads(); }

bool ProcessNode::checkStatus(Status status)
{
    std::lock_guard<std::mutex> g(mStatusLock);
    return mStatus == status;
}

bool ProcessNode::processMessage(std::shared_ptr<Messaging::Message>) { return false; }

void ProcessNode::newPacket(PacketPtr packet)
{
    if (!packet)
        return;
    if (packet->flags & MediaData::audio) {
        if (mAudioPool->isRunning()) {
            mAudioPool->addData(std::move(packet));
            return;
        }
    } else if (packet->flags & MediaData::video) {
        if (mVideoPool->isRunning()) {
            mVideoPool->addData(std::move(packet));
            return;
        }
    }
    MediaNode::newPacket(std::move(packet));
}

void ProcessNode::initThreads()
{
    if (int n = getThreadCountAudio())
        mAudioPool->initThreads(n);
    if (int n = getThreadCountVideo())
        mVideoPool->initThreads(n);
}

void ProcessNode::stopThreads()
{
    {
        // Released before stopAll, which joins the workers: they take this lock in IsTerminated
        // and could not finish while it was held.
        std::lock_guard<std::mutex> g(mStatusLock);
        mStatus = Stopped;
        mTerminated = true;
    }
    mAudioPool->stopAll(true);
    mVideoPool->stopAll(true);
}

bool ProcessNode::IsTerminated()
{
    std::lock_guard<std::mutex> g(mStatusLock);
    return mTerminated;
}

// Leaves mTerminated as it is, so setting Running after stopThreads does not make workers process
// packets again.
void ProcessNode::changeStatus(Status status)
{
    std::lock_guard<std::mutex> g(mStatusLock);
    mStatus = status;
}

Errors::Error ProcessNode::processFuncAudio(PacketPtr packet)
{
    if (IsTerminated())
        return Errors::GeneralFailure;
    return processAudio(std::move(packet));
}

Errors::Error ProcessNode::processFuncVideo(PacketPtr packet)
{
    if (IsTerminated())
        return Errors::GeneralFailure;
    return processVideo(std::move(packet));
}

void ProcessNode::packetProcessed(PacketPtr packet, Errors::Error error)
{
    // The explicit base call matters: this class's own newPacket would queue the packet again.
    // Failed packets are passed on too.
    if (error != Errors::PacketConsumed)
        MediaNode::newPacket(std::move(packet));
}

bool ProcessNode::overflow(PacketPtr& packet)
{
    if (!packet || packet->dataStore().empty())
        return false;
    for (auto& kv : packet->dataStore())
        kv.second.setError(Errors::FrameDropped, false);
    postMessageAsync(Messaging::FrameDroppedMessage::create(-1.0));
    return true;
}

int ProcessNode::hardwareWorkers(unsigned reported) { return reported ? int(reported) : 2; }

int ProcessNode::hardwareWorkers() { return hardwareWorkers(std::thread::hardware_concurrency()); }

int ProcessNode::decoderVideoThreads(bool imageCodec, bool intraFrame, bool multiThreaded, int given,
                                     unsigned reported)
{
    if (!imageCodec)
        return 0;
    // Frames that depend on earlier ones need a single worker, and a codec with its own threads
    // needs no more. Otherwise given 3 yields 3, and given 0 with 8 reported yields 8.
    if (!intraFrame || multiThreaded)
        return 1;
    return given ? given : hardwareWorkers(reported);
}

int ProcessNode::decoderAudioThreads(bool audioCodec, int given)
{
    if (!audioCodec)
        return 0;
    return given ? given : 1;
}

int ProcessNode::encoderVideoThreads(bool multiThreaded, unsigned reported)
{
    return multiThreaded ? 1 : hardwareWorkers(reported);
}

} // namespace MediaLib
