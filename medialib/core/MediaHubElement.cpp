/*
 * Ties a node to the hub of its group and turns calls on the node into messages for that group. A
 * node gets its own hub from initHub, and attachToHub then fuses two groups so that both nodes
 * share one hub. The posting and service methods copy the hub pointer through getHub and work on
 * the copy without mHubLock, so a merge may swap the hub meanwhile. The control operations queue
 * their messages, while canRecord posts synchronously because it needs the answer.
 */
#include "MediaHubElement.h"

#include "MediaHub.h"

#include <thread>

namespace MediaLib {

using namespace Messaging;

MediaHubElement::~MediaHubElement() = default;

bool MediaHubElement::processMessage(std::shared_ptr<Message>) { return false; }

std::shared_ptr<MediaHub> MediaHubElement::getHub() const
{
    std::lock_guard<std::mutex> g(mHubLock);
    return mHub;
}

void MediaHubElement::setHub(std::shared_ptr<MediaHub> hub)
{
    // Dropping the last reference runs ~MediaHub, which stops the hub's threads; one of them
    // calling getHub on this node would hang if mHubLock were held.
    std::shared_ptr<MediaHub> old;
    {
        std::lock_guard<std::mutex> g(mHubLock);
        old = std::move(mHub);
        mHub = std::move(hub);
    }
    // old may be the last reference: released outside the lock.
}

void MediaHubElement::initHub(const std::shared_ptr<MediaHubElement>& self)
{
    // self must already own this node, so this cannot be done in the constructor. A node that has
    // a hub keeps it.
    if (!self || self.get() != this || getHub())
        return;
    // create lists the node before the node knows its hub; onConnected comes last so that getHub
    // works in it.
    setHub(MediaHub::create(self, isHubMaster()));
    onConnected();
}

void MediaHubElement::attachToHub(const std::shared_ptr<MediaHubElement>& other)
{
    if (!other)
        return;
    // Another thread may link either node meanwhile: a merge that finds one of the two hubs
    // absorbed is tried again with the hubs the nodes have then, so that no group splits off.
    for (;;) {
        std::shared_ptr<MediaHub> h = getHub();
        std::shared_ptr<MediaHub> g = other->getHub();
        if (!h || !g || h == g)
            return;
        // With two masters, or only the other node's hub a master, g survives; with no master, or
        // only this node's, h does.
        std::shared_ptr<MediaHub> survivor = g->isMaster() ? g : h;
        std::shared_ptr<MediaHub> absorbed = g->isMaster() ? h : g;
        if (survivor->mergeOtherHub(absorbed)) {
            // The listed members have moved already, so this mainly ends the absorbed hub's
            // threads; members still pending in its Deleter are torn down.
            absorbed->destroy(true);
            return;
        }
        // Say B goes into A on one thread while this one tries to merge B into C: the merge is
        // refused, B is marked absorbed, and the next round reads A from the node and joins A with
        // C. With neither marked, the refusal came from a destroyed hub.
        if (!survivor->isAbsorbed() && !absorbed->isAbsorbed())
            return; // a group destroyed meanwhile: nothing left to join
        std::this_thread::yield();
    }
}

void MediaHubElement::destroyHub()
{
    if (std::shared_ptr<MediaHub> hub = getHub())
        hub->destroy(true);
}

void MediaHubElement::postMessage(MessageType type) { postMessage(Message::create(type)); }

void MediaHubElement::postMessage(MessageType type, const MediaTime& time)
{
    postMessage(MessageWithTime::create(type, time));
}

void MediaHubElement::postMessage(const MessagePtr& message)
{
    if (std::shared_ptr<MediaHub> hub = getHub())
        hub->postMessage(message);
}

void MediaHubElement::postMessageAsync(MessageType type) { postMessageAsync(Message::create(type)); }

void MediaHubElement::postMessageAsync(MessageType type, const MediaTime& time)
{
    postMessageAsync(MessageWithTime::create(type, time));
}

void MediaHubElement::postMessageAsync(const MessagePtr& message)
{
    if (std::shared_ptr<MediaHub> hub = getHub())
        hub->postMessageAsync(message);
}

bool MediaHubElement::addTimer(MessageType type, uint32_t period)
{
    std::shared_ptr<MediaHub> hub = getHub();
    return hub && hub->addTimer(type, period);
}

void MediaHubElement::flushMessageQueue()
{
    if (std::shared_ptr<MediaHub> hub = getHub())
        hub->flushMessageQueue();
}

std::shared_ptr<BufferPool> MediaHubElement::getHubBufferPool() const
{
    std::shared_ptr<MediaHub> hub = getHub();
    return hub ? hub->getBufferPool() : nullptr;
}

Errors::Error MediaHubElement::getHubTime(int64_t timescale, int64_t& time, bool& valid) const
{
    std::shared_ptr<MediaHub> hub = getHub();
    if (!hub)
        return Errors::GeneralFailure;
    return hub->getPlaybackTime(timescale, time, valid);
}

Errors::Error MediaHubElement::getHubTime(MediaTime& time, bool& valid) const
{
    int64_t value = 0;
    // time.timescale selects the scale and is not changed; time.value is written on NoError only,
    // so a failed call leaves it as it was.
    Errors::Error e = getHubTime(time.timescale, value, valid);
    if (e == Errors::NoError)
        time.value = value;
    return e;
}

void MediaHubElement::setHubStatusUpdateFunc(std::function<void(const std::wstring&)> func)
{
    if (std::shared_ptr<MediaHub> hub = getHub())
        hub->setHubStatusUpdateFunc(std::move(func));
}

void MediaHubElement::updateHubStatus(const std::wstring& key, const std::wstring& value, bool notify)
{
    if (std::shared_ptr<MediaHub> hub = getHub())
        hub->updateStatus(key, value, notify);
}

// Returns once the message is queued; members act on it later on the queue thread.
// flushMessageQueue waits for that.
void MediaHubElement::play() { postMessageAsync(MessageType::Play); }
void MediaHubElement::record(const ClipPtr& clip) { postMessageAsync(RecordMessage::create(clip)); }
void MediaHubElement::stop() { postMessageAsync(MessageType::Stop); }
void MediaHubElement::seek(double position) { postMessageAsync(SeekMessage::create(position)); }

void MediaHubElement::setTimeLine(const TimeLinePtr& timeline)
{
    // Stop is queued first so that members get it before the new timeline. Another thread's
    // message may still land between the two.
    postMessageAsync(MessageType::Stop);
    postMessageAsync(SetTimeLineMessage::create(timeline));
}

void MediaHubElement::setLoopMode(LoopMode mode) { postMessageAsync(SetLoopModeMessage::create(mode)); }
void MediaHubElement::frameNext(const MediaTime& time) { postMessageAsync(MessageType::FrameNext, time); }
void MediaHubElement::framePrev(const MediaTime& time) { postMessageAsync(MessageType::FramePrev, time); }
void MediaHubElement::activate() { postMessageAsync(MessageType::Activate); }
void MediaHubElement::disable() { postMessageAsync(MessageType::Disable); }

void MediaHubElement::setAudioChannelMask(uint16_t mask)
{
    postMessageAsync(SetAudioChannelMaskMessage::create(mask));
}

void MediaHubElement::grabFrame(const std::wstring& name, const std::wstring& folder)
{
    postMessageAsync(GrabFrameMessage::create(name, folder));
}

void MediaHubElement::activateClip(const ClipPtr& clip, bool flag)
{
    postMessageAsync(ActivateClipMessage::create(clip, flag));
}

void MediaHubElement::activateNext(const ClipPtr& clip, bool flag)
{
    postMessageAsync(ActivateNextMessage::create(clip, flag));
}

void MediaHubElement::activatePrev(const ClipPtr& clip, bool flag)
{
    postMessageAsync(ActivatePrevMessage::create(clip, flag));
}

void MediaHubElement::updateTimeLine(const std::vector<ClipPtr>& clips)
{
    postMessageAsync(UpdateTimeLineMessage::create(clips));
}

void MediaHubElement::playClip(const ClipPtr& clip) { postMessageAsync(PlayClipMessage::create(clip)); }

void MediaHubElement::setDropFramePolicy(bool enabled)
{
    postMessageAsync(SetDropFramePolicyMessage::create(enabled));
}

void MediaHubElement::setCaptureConfig(const CaptureConfig& config)
{
    postMessageAsync(SetCaptureConfigMessage::create(config));
}

void MediaHubElement::setPlaceholderImageGenerator(const PlaceholderGenerator& generator)
{
    postMessageAsync(SetPlaceholderGeneratorMessage::create(generator));
}

void MediaHubElement::frameRedisplay() { postMessageAsync(MessageType::FrameRedisplay); }
// The pointer carries no ownership and reaches the members on the queue thread, possibly after
// this call has returned.
void MediaHubElement::setPreview(void* view) { postMessageAsync(SetPreviewMessage::create(view)); }

void MediaHubElement::setDevices(const DeviceHandlerPtr& input, const DeviceHandlerPtr& output)
{
    postMessageAsync(SetDevicesMessage::create(input, output));
}

bool MediaHubElement::canRecord()
{
    std::shared_ptr<MediaHub> hub = getHub();
    if (!hub)
        return false;
    MessagePtr m = CanRecordMessage::create(false);
    // Synchronous dispatch runs the members' handlers on this thread, so the answer is in m when
    // the call returns. The static_cast holds because m was created as this type just above.
    hub->postMessage(m);
    return static_cast<CanRecordMessage*>(m.get())->param;
}

} // namespace MediaLib
