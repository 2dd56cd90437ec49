/*
 * Delivers each message to the members of a group one after another and, on the way, finds members
 * that only the hub still refers to. Synchronous and queued posts meet in processMessage, which
 * hands such members to the Deleter thread; when the last one goes, the hub follows and that
 * thread runs destroy on it. The member list, the clock and the absorbed mark are shared under the
 * member lock, which dispatch lets go around each member call. Hubs come from create, which sets
 * the weak self reference before the queue starts.
 */
#include "MediaHub.h"

#include "MediaHubElement.h"
#include "MediaLog.h"
#include "MediaThreads.h"

#include <algorithm>

namespace MediaLib {

using namespace Messaging;

// --- Deleter

std::shared_ptr<MediaHub::Deleter> MediaHub::Deleter::create()
{
    std::shared_ptr<Deleter> d(new Deleter);
    std::lock_guard<std::mutex> g(d->mLock);
    d->mRunning = true;
    // The thread holds the Deleter until it ends; its last action may release the hub.
    d->mThread = Vyn::Core::startMediaThread("MediaHub Deleter", [self = d]() mutable {
        std::shared_ptr<MediaHub> hub = self->run();
        if (hub)
            hub->destroy(false);
        // This may run ~MediaHub on the Deleter thread. Its stop call then skips the join, and
        // self keeps the Deleter alive until the next line, where ~Deleter may retire the thread.
        hub.reset();
        self.reset();
    });
    return d;
}

MediaHub::Deleter::~Deleter()
{
    // Only reached once the thread has let go of the Deleter: it has ended or is ending here.
    if (mThread.joinable()) {
        if (mThread.get_id() == std::this_thread::get_id())
            Vyn::Core::retireMediaThread(std::move(mThread));
        else
            mThread.join();
    }
}

void MediaHub::Deleter::addMember(ElementPtr element)
{
    std::lock_guard<std::mutex> g(mLock);
    mElements.push_back(std::move(element));
    mSignal.notify_all();
}

void MediaHub::Deleter::addHub(std::shared_ptr<MediaHub> hub)
{
    // Declared before the guard so that it is released after the unlock: ~MediaHub calls stop,
    // which takes mLock again.
    std::shared_ptr<MediaHub> old;
    std::lock_guard<std::mutex> g(mLock);
    old = std::move(mHub);
    // A stopped Deleter keeps no hub: it would hold the hub that holds it.
    if (mRunning)
        mHub = std::move(hub);
    mSignal.notify_all();
}

bool MediaHub::Deleter::isRunning()
{
    std::lock_guard<std::mutex> g(mLock);
    return mRunning;
}

std::vector<MediaHub::ElementPtr> MediaHub::Deleter::takePending()
{
    std::lock_guard<std::mutex> g(mLock);
    std::vector<ElementPtr> out;
    out.swap(mElements);
    return out;
}

void MediaHub::Deleter::stop()
{
    // The handle is moved out under the lock, so at most one caller joins it. The join waits until
    // the lock is free, since run needs it to finish.
    std::thread t;
    {
        std::lock_guard<std::mutex> g(mLock);
        mRunning = false;
        mSignal.notify_all();
        if (mThread.joinable() && mThread.get_id() != std::this_thread::get_id())
            t = std::move(mThread);
    }
    if (t.joinable())
        t.join();
}

std::shared_ptr<MediaHub> MediaHub::Deleter::run()
{
    std::unique_lock<std::mutex> lk(mLock);
    for (;;) {
        mSignal.wait(lk, [&] { return !mRunning || !mElements.empty() || mHub; });
        std::vector<ElementPtr> elements;
        elements.swap(mElements);
        // Member callbacks run unlocked: dispatch calls addMember with the member lock held, so a
        // callback wanting that lock while mLock was taken could deadlock.
        lk.unlock();
        for (ElementPtr& e : elements) {
            e->onDestroy();
            e->setHub(nullptr);
            e->destroy();
            e.reset(); // destroyed here once nobody else holds it
        }
        elements.clear();
        lk.lock();
        if (!mElements.empty())
            continue; // handed over during the teardown: before the hub
        if (mHub) {
            // Cleared before destroy(false) runs, so that destroy sees a stopped Deleter and tears
            // down late arrivals itself.
            mRunning = false;
            return std::move(mHub);
        }
        // A stop still drains the list: with two members queued when mRunning turns false, the
        // wait passes at once, both are torn down, and the loop ends here.
        if (!mRunning && mElements.empty())
            return nullptr;
    }
}

// --- MediaHub

MediaHub::MediaHub(const ElementPtr& first, bool master) : mMaster(master)
{
    getDeleter();
    mBufferPool = Buffer::createPool();
    mClock = IDeviceClock::createSystemClock();
    if (first)
        mMembers.push_back(first);
}

std::shared_ptr<MediaHub> MediaHub::create(const ElementPtr& first, bool master)
{
    std::shared_ptr<MediaHub> hub(new MediaHub(first, master));
    hub->mSelf = hub;
    MediaHub* raw = hub.get();
    // The handler holds a raw pointer, as a shared one would make the hub own itself. ~MediaHub
    // stops the queue first for that reason.
    hub->mqInit([raw](const MessagePtr& m) { raw->processMessage(m); }, "MediaHub Queue", hub);
    // This message walks the member list too, so a quiet group notices abandoned members after
    // about one period.
    hub->addTimer(MessageType::HousekeepingTimer, 1000);
    return hub;
}

MediaHub::~MediaHub()
{
    mqStop();
    std::shared_ptr<Deleter> d;
    {
        std::lock_guard<std::mutex> g(mDeleterLock);
        d = std::move(mDeleter);
    }
    if (d)
        d->stop();
}

std::shared_ptr<MediaHub::Deleter> MediaHub::getDeleter()
{
    std::lock_guard<std::mutex> g(mDeleterLock);
    if (!mDeleter && !mDestroyed.load())
        mDeleter = Deleter::create();
    return mDeleter;
}

void MediaHub::destroy(bool stopDeleter)
{
    setHubStatusUpdateFunc(nullptr);
    // Set before the member lock is taken below. A merge already holding that lock completes and
    // its members are torn down here; a later one sees the flag and is refused.
    mDestroyed.store(true);
    mqStop();
    if (stopDeleter) {
        std::shared_ptr<Deleter> d;
        {
            std::lock_guard<std::mutex> g(mDeleterLock);
            d = mDeleter;
        }
        if (d)
            d->stop();
    }
    // Members drop their hub references below; without this one the last of them could destroy the
    // hub while its member lock is held.
    std::shared_ptr<MediaHub> keep = mSelf.lock();
    std::list<ElementPtr> gone;
    {
        std::lock_guard<std::mutex> g(mMemberLock);
        for (const ElementPtr& e : mMembers) {
            ElementPtr hold = e;
            hold->onDestroy();
            hold->setHub(nullptr);
            hold->destroy();
        }
        gone.swap(mMembers);
    }
    gone.clear();
    // Members handed to a Deleter that no longer runs are torn down here.
    std::shared_ptr<Deleter> d;
    {
        std::lock_guard<std::mutex> g(mDeleterLock);
        d = mDeleter;
    }
    if (d && !d->isRunning())
        for (ElementPtr& e : d->takePending())
            destroyMember(e);
    keep.reset();
}

void MediaHub::postMessage(const MessagePtr& message)
{
    if (message)
        processMessage(message);
}

void MediaHub::postMessageAsync(const MessagePtr& message)
{
    if (message && !mDestroyed.load())
        mqPostMessage(message);
}

void MediaHub::postMessageAsync(MessageType type) { postMessageAsync(Message::create(type)); }

void MediaHub::postMessageAsync(MessageType type, const MediaTime& time)
{
    postMessageAsync(MessageWithTime::create(type, time));
}

bool MediaHub::addTimer(MessageType type, uint32_t period)
{
    return mqAddTimer(Message::create(type), period);
}

void MediaHub::flushMessageQueue() { mqSyncAsyncCall(); }

void MediaHub::stampGeneration(Message& message)
{
    auto* m = dynamic_cast<NewGenerationMessage*>(&message);
    if (!m) {
        logLine("MediaHub: message 28 without its number field, not stamped");
        return;
    }
    uint32_t g = mGeneration.load();
    m->param1 = g;
    // The number after 4294967295 would be 0, so it becomes 1. A separate load and store suffice
    // because processMessage holds the member lock here.
    uint32_t next = g + 1;
    if (next == 0)
        next = 1;
    mGeneration.store(next);
}

void MediaHub::setNextGeneration(uint32_t next)
{
    std::lock_guard<std::mutex> g(mMemberLock);
    mGeneration.store(next == 0 ? 1 : next);
}

void MediaHub::processMessage(const MessagePtr& message)
{
    if (!message)
        return;
    std::unique_lock<std::mutex> lk(mMemberLock);
    switch (message->type) {
    case MessageType::SetDeviceClock:
        if (auto* m = dynamic_cast<SetDeviceClockMessage*>(message.get())) {
            if (m->param)
                mClock = m->param;
            else
                logLine("MediaHub: empty group clock refused");
        }
        return;
    case MessageType::NewGeneration:
        stampGeneration(*message);
        break;
    case MessageType::HousekeepingTimer:
        mBufferPool->runGC();
        break;
    default:
        break;
    }

    // Walk a snapshot: members may leave or join meanwhile; one that left is skipped. Raw
    // pointers, so that the snapshot adds no reference to the count that marks dead members.
    std::vector<MediaHubElement*> snapshot;
    snapshot.reserve(mMembers.size());
    for (const ElementPtr& e : mMembers)
        snapshot.push_back(e.get());

    std::shared_ptr<MediaHub> handOver;
    std::shared_ptr<Deleter> deleter;
    for (MediaHubElement* raw : snapshot) {
        // The lock was free during the previous member's call, so raw may dangle and is only
        // compared. If a merge emptied the list meanwhile, the remaining entries are skipped.
        auto it = std::find_if(mMembers.begin(), mMembers.end(),
                               [raw](const ElementPtr& e) { return e.get() == raw; });
        if (it == mMembers.end())
            continue;
        // A count of 1 means only the list holds the member. With A and B both abandoned, A goes
        // while the size is 2 and B at size 1, which also hands over the hub.
        if (it->use_count() == 1) {
            if (mMembers.size() == 1)
                handOver = mSelf.lock();
            if (!deleter)
                deleter = getDeleter();
            if (deleter)
                deleter->addMember(std::move(*it));
            mMembers.erase(it);
            continue;
        }
        // This copy keeps the member alive while the lock is off, which lets its handler post
        // synchronously. It is dropped before relocking, so a destructor runs unlocked and the
        // count is right for later walks.
        ElementPtr member = *it;
        lk.unlock();
        member->processMessage(message);
        member.reset();
        lk.lock();
    }
    if (handOver && deleter)
        deleter->addHub(handOver);
    // lk is destroyed after handOver, so without this unlock, dropping the last hub reference
    // would destroy a locked mutex.
    lk.unlock();
}

Errors::Error MediaHub::getPlaybackTime(int64_t timescale, int64_t& time, bool& valid)
{
    std::shared_ptr<IDeviceClock> clock;
    {
        std::lock_guard<std::mutex> g(mMemberLock);
        clock = mClock;
    }
    if (!clock)
        return Errors::GeneralFailure;
    return clock->getPlaybackTime(timescale, time, valid);
}

void MediaHub::setHubStatusUpdateFunc(StatusFunc func)
{
    StatusFunc old;
    std::lock_guard<std::mutex> g(mStatusLock);
    old.swap(mStatusFunc);
    mStatusFunc = std::move(func);
}

void MediaHub::updateStatus(const std::wstring& key, const std::wstring& value, bool notify)
{
    std::lock_guard<std::mutex> g(mStatusLock);
    if (!key.empty()) {
        if (value.empty())
            mStatusEntries.erase(key);
        else
            mStatusEntries[key] = value;
    }
    // The function runs with the status lock held, so it must not call back into updateStatus or
    // setHubStatusUpdateFunc. In return, once setHubStatusUpdateFunc has returned, the old
    // function is no longer running.
    if (notify && mStatusFunc) {
        std::wstring text;
        for (const auto& kv : mStatusEntries) {
            if (!text.empty())
                text += L' ';
            text += kv.first;
            text += L": ";
            text += kv.second;
        }
        mStatusFunc(text);
    }
}

void MediaHub::destroyMember(const ElementPtr& element)
{
    if (!element)
        return;
    element->onDestroy();
    element->setHub(nullptr);
    element->destroy();
}

bool MediaHub::mergeOtherHub(const std::shared_ptr<MediaHub>& other)
{
    if (!other || other.get() == this)
        return false;
    std::shared_ptr<MediaHub> self = mSelf.lock();
    std::vector<ElementPtr> appended;
    // Both lists at once: a link on another thread that read either hub before this merge then
    // finds it absorbed and tries again with the hubs its nodes have now.
    std::unique_lock<std::mutex> mine(mMemberLock, std::defer_lock);
    std::unique_lock<std::mutex> theirs(other->mMemberLock, std::defer_lock);
    // std::lock takes both without deadlock even when another thread merges the same two hubs the
    // other way round.
    std::lock(mine, theirs);
    if (mAbsorbed || other->mAbsorbed || mDestroyed.load() || other->mDestroyed.load())
        return false;
    other->mAbsorbed = true;
    std::list<ElementPtr> moved;
    moved.swap(other->mMembers);
    for (ElementPtr& e : moved) {
        if (std::find(mMembers.begin(), mMembers.end(), e) != mMembers.end())
            continue;
        mMembers.push_back(e);
        e->setHub(self);
        appended.push_back(e);
    }
    theirs.unlock();
    // This hub's own lock stays held, so it cannot dispatch to a moved member before that member's
    // onConnected.
    for (const ElementPtr& e : appended)
        e->onConnected();
    return true;
}

bool MediaHub::isAbsorbed()
{
    std::lock_guard<std::mutex> g(mMemberLock);
    return mAbsorbed;
}

std::vector<MediaHub::ElementPtr> MediaHub::members()
{
    std::lock_guard<std::mutex> g(mMemberLock);
    // As long as a caller keeps this copy, its members have a count above 1 and do not pass for
    // abandoned.
    return std::vector<ElementPtr>(mMembers.begin(), mMembers.end());
}

} // namespace MediaLib
