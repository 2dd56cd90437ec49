// The base of every pipeline node: its hub (one per group), posting to the group, the group
// services (buffer pool, clock, timers, status) and the node-control operations, each of which
// posts one message to the whole group, so that a caller may use any node of the group. Without a
// hub every posting operation does nothing and canRecord answers false. Teardown order of a node:
// onDestroy (hub still set), hub reference dropped, destroy.
#pragma once

#include "MediaErrors.h"
#include "MediaMessages.h"
#include "MediaPayloads.h"
#include "MediaTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace MediaLib {

class BufferPool;
class MediaHub;

class MediaHubElement {
public:
    enum Status : int32_t { Stopped = 0, Running = 1 };

    MediaHubElement() = default;
    MediaHubElement(const MediaHubElement&) = delete;
    MediaHubElement& operator=(const MediaHubElement&) = delete;
    virtual ~MediaHubElement();

    // Asked once, when the node's own hub is made; a master's hub survives merges.
    virtual bool isHubMaster() { return false; }
    virtual bool checkStatus(Status status) = 0;
    // A hub message; true means consumed (the hub ignores the answer).
    virtual bool processMessage(std::shared_ptr<Messaging::Message> message);
    virtual void onDestroy() {}
    virtual void onConnected() {}
    virtual void destroy() {}

    // Membership. initHub makes the node's own hub (self is this very node) and calls onConnected.
    void initHub(const std::shared_ptr<MediaHubElement>& self);
    // Joins this node's group and other's: the other's hub survives when it is a master hub,
    // otherwise this node's; the absorbed hub is destroyed. Nothing when both share a hub, or when
    // either group is destroyed meanwhile. Links made at once on several threads end in one group.
    void attachToHub(const std::shared_ptr<MediaHubElement>& other);
    // Destroys the group: both hub threads end and every member is torn down.
    void destroyHub();
    std::shared_ptr<MediaHub> getHub() const;

    // Posting.
    void postMessage(Messaging::MessageType type);
    void postMessage(Messaging::MessageType type, const MediaTime& time);
    void postMessage(const Messaging::MessagePtr& message);
    void postMessageAsync(Messaging::MessageType type);
    void postMessageAsync(Messaging::MessageType type, const MediaTime& time);
    void postMessageAsync(const Messaging::MessagePtr& message);
    bool addTimer(Messaging::MessageType type, uint32_t period);
    void flushMessageQueue();

    // Group services (null pool and error 1 without a hub).
    std::shared_ptr<BufferPool> getHubBufferPool() const;
    Errors::Error getHubTime(int64_t timescale, int64_t& time, bool& valid) const;
    Errors::Error getHubTime(MediaTime& time, bool& valid) const;
    void setHubStatusUpdateFunc(std::function<void(const std::wstring&)> func);
    void updateHubStatus(const std::wstring& key, const std::wstring& value, bool notify);

    // Node control: one asynchronous message each, except canRecord (synchronous).
    void play();
    void record(const std::shared_ptr<Clip>& clip);
    void stop();
    void seek(double position);
    void setTimeLine(const std::shared_ptr<TimeLine>& timeline); // 4, then 7
    void setLoopMode(LoopMode mode);
    void frameNext(const MediaTime& time);
    void framePrev(const MediaTime& time);
    void activate();
    void disable();
    void setAudioChannelMask(uint16_t mask);
    void grabFrame(const std::wstring& name, const std::wstring& folder);
    void activateClip(const std::shared_ptr<Clip>& clip, bool flag);
    void activateNext(const std::shared_ptr<Clip>& clip, bool flag);
    void activatePrev(const std::shared_ptr<Clip>& clip, bool flag);
    void updateTimeLine(const std::vector<std::shared_ptr<Clip>>& clips);
    void playClip(const std::shared_ptr<Clip>& clip);
    void setDropFramePolicy(bool enabled);
    void setCaptureConfig(const CaptureConfig& config);
    void setPlaceholderImageGenerator(const PlaceholderGenerator& generator);
    void frameRedisplay();
    void setPreview(void* view);
    void setDevices(const std::shared_ptr<DeviceHandler>& input,
                    const std::shared_ptr<DeviceHandler>& output);
    // What a member wrote into message 48; false without an answer or a hub.
    bool canRecord();

private:
    friend class MediaHub;
    void setHub(std::shared_ptr<MediaHub> hub);

    mutable std::mutex mHubLock; // leaf: guards mHub only
    std::shared_ptr<MediaHub> mHub;
};

} // namespace MediaLib
