// The hub of one pipeline group: its members in joining order, synchronous dispatch on the
// poster's thread and asynchronous dispatch on its queue thread, the group clock (message 26),
// the generation counter stamped into message 28 (never 0), the buffer pool collected on the
// 1000 ms housekeeping timer (message 39), a status text, and the Deleter thread that tears
// down members only the hub still holds. Every hub runs two threads from creation until destroy.
// Members hold the hub and the hub holds its members; the hub refers to itself only weakly.
// Lock order: member lock before the Deleter's lock; a merge takes both hubs' member locks at
// once; the member lock is never held while waiting for the queue thread; status and deleter
// locks are leaves. onDestroy, destroy and onConnected run under the member lock and must not
// post synchronously.
#pragma once

#include "DeviceClock.h"
#include "MediaBuffer.h"
#include "MediaMessages.h"
#include "MessageQueue.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace MediaLib {

class MediaHubElement;

class MediaHub : public MessageQueue<Messaging::MessagePtr> {
public:
    using ElementPtr = std::shared_ptr<MediaHubElement>;
    using StatusFunc = std::function<void(const std::wstring&)>;

    // Tears down handed-over members on its own thread; ends after tearing down a handed-over hub.
    class Deleter : public std::enable_shared_from_this<Deleter> {
    public:
        static std::shared_ptr<Deleter> create();
        ~Deleter();
        void addMember(ElementPtr element);
        void addHub(std::shared_ptr<MediaHub> hub);
        // Ends the thread; joins it unless called on it.
        void stop();
        bool isRunning();
        // Members handed over and not torn down (after a stop).
        std::vector<ElementPtr> takePending();

    private:
        Deleter() = default;
        std::shared_ptr<MediaHub> run();

        std::mutex mLock;
        std::condition_variable mSignal;
        std::shared_ptr<MediaHub> mHub;
        std::vector<ElementPtr> mElements;
        std::thread mThread;
        bool mRunning = false;
    };

    static std::shared_ptr<MediaHub> create(const ElementPtr& first, bool master);
    ~MediaHub() override;

    // Stops the queue thread (and the Deleter's when stopDeleter), then tears every member down
    // under the member lock. Safe to call more than once and from several threads.
    void destroy(bool stopDeleter);
    bool isDestroyed() const { return mDestroyed.load(); }

    void postMessage(const Messaging::MessagePtr& message);
    // Dropped when the hub is destroyed.
    void postMessageAsync(const Messaging::MessagePtr& message);
    void postMessageAsync(Messaging::MessageType type);
    void postMessageAsync(Messaging::MessageType type, const MediaTime& time);
    // A timer of a plain message of that type; a period of 0 is refused (false).
    bool addTimer(Messaging::MessageType type, uint32_t period);
    // The barrier: returns once every message posted before has been dispatched.
    void flushMessageQueue();
    // Dispatch of both post kinds.
    void processMessage(const Messaging::MessagePtr& message);

    Errors::Error getPlaybackTime(int64_t timescale, int64_t& time, bool& valid);
    std::shared_ptr<BufferPool> getBufferPool() const { return mBufferPool; }
    void setHubStatusUpdateFunc(StatusFunc func);
    // A non-empty value sets the key's entry, an empty one removes it; with notify the status
    // function receives "key: value" entries in ascending key order, separated by one space.
    void updateStatus(const std::wstring& key, const std::wstring& value, bool notify);

    // onDestroy, hub reference dropped, destroy; the element stays in the list.
    void destroyMember(const ElementPtr& element);
    // Moves the other hub's members to the end of this one and calls their onConnected; the other
    // hub is absorbed. False, with nothing moved, when either hub has been absorbed or destroyed
    // meanwhile (a link on another thread got there first).
    bool mergeOtherHub(const std::shared_ptr<MediaHub>& other);
    bool isAbsorbed();

    bool isMaster() const { return mMaster; }
    std::shared_ptr<Deleter> getDeleter();
    // The members in order (a copy).
    std::vector<ElementPtr> members();
    // Test hook: the next generation number handed out (0 becomes 1).
    void setNextGeneration(uint32_t next);

private:
    MediaHub(const ElementPtr& first, bool master);
    void stampGeneration(Messaging::Message& message);

    bool mMaster;
    std::list<ElementPtr> mMembers;
    std::mutex mMemberLock;
    std::shared_ptr<IDeviceClock> mClock;
    std::weak_ptr<MediaHub> mSelf;
    std::atomic<uint32_t> mGeneration{1};
    std::shared_ptr<BufferPool> mBufferPool;
    StatusFunc mStatusFunc;
    std::map<std::wstring, std::wstring> mStatusEntries;
    std::mutex mStatusLock;
    std::mutex mDeleterLock;
    std::shared_ptr<Deleter> mDeleter;
    std::atomic<bool> mDestroyed{false};
    bool mAbsorbed = false; // under the member lock: its members went to another hub
};

} // namespace MediaLib
