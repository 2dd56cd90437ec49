// The asynchronous half of a hub: a FIFO of messages, one worker thread that hands each one to a
// single handler, periodic timers dispatched by that thread, and a barrier. Posting never blocks
// on dispatch; the thread takes the whole queue as one batch per wake-up. Timers are kept sorted
// by remaining time; a timer fires at most once per pass and its next firing counts from the end
// of the pass (dispatch time is not credited). The timer lock is released while a timer message
// is dispatched, so a handler may add timers. Each barrier caller waits for its own barrier
// message. Time comes from the MediaTimeSource current at construction (monotonic by default).
// Lock order: barrier lock before queue lock before timer lock.
#pragma once

#include "MediaLog.h"
#include "MediaMessages.h"
#include "MediaThreads.h"
#include "MediaTimeSource.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace MediaLib {

// How the queue recognises and makes its barrier messages for an element type.
template <typename T>
struct MessageQueueTraits;

template <>
struct MessageQueueTraits<Messaging::MessagePtr> {
    static bool isBarrier(const Messaging::MessagePtr& m)
    {
        return m && m->type == Messaging::MessageType::QueueSync;
    }
    static Messaging::MessagePtr makeBarrier()
    {
        return Messaging::Message::create(Messaging::MessageType::QueueSync);
    }
    static const void* identity(const Messaging::MessagePtr& m) { return m.get(); }
};

template <typename T>
class MessageQueue {
public:
    using Handler = std::function<void(const T&)>;

    MessageQueue() : mTime(MediaTimeSource::current()) {}
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    virtual ~MessageQueue()
    {
        mqStop();
        mTimers.clear();
        mQueue.clear();
    }

    // Starts the thread. keepAlive is held by the thread until it ends (its owner's reference).
    void mqInit(Handler handler, const std::string& threadName = "MessageQueue",
                std::shared_ptr<void> keepAlive = {})
    {
        {
            std::lock_guard<std::mutex> g(mQueueLock);
            if (mRunning.load() || mThread.joinable())
                return;
        }
        // Announced outside the queue lock: a source moved by hand takes it to wake the thread.
        mTime->attachWaiter(&mQueueLock, &mQueueSignal);
        std::lock_guard<std::mutex> g(mQueueLock);
        mRunning.store(true);
        mHandler = std::move(handler);
        mThread = Vyn::Core::startMediaThread(threadName, [this, keep = std::move(keepAlive)]() mutable {
            runMessageQueueThread();
            keep.reset(); // last action: it may release the owner
        });
        mThreadId.store(mThread.get_id());
    }

    void mqPostMessage(T message)
    {
        std::lock_guard<std::mutex> g(mQueueLock);
        mQueue.push_back(std::move(message));
        mQueueSignal.notify_one();
    }

    // Adds a periodic timer; a period of 0 is refused (false).
    bool mqAddTimer(T message, uint32_t period)
    {
        if (period == 0) {
            logLine("MessageQueue: timer with period 0 refused");
            return false;
        }
        {
            std::lock_guard<std::mutex> g(mTimerLock);
            mTimers.push_back(TimedMessage{period, period, std::move(message)});
            sortTimers();
        }
        std::lock_guard<std::mutex> g(mQueueLock);
        mQueueSignal.notify_all();
        return true;
    }

    // Returns when every message posted before this call has been dispatched, or at once when the
    // queue has stopped. On the queue thread itself it returns at once.
    void mqSyncAsyncCall()
    {
        if (mqIsQueueThread()) {
            logLine("MessageQueue: barrier asked on the queue thread, ignored");
            return;
        }
        T barrier = MessageQueueTraits<T>::makeBarrier();
        const void* id = MessageQueueTraits<T>::identity(barrier);
        std::unique_lock<std::mutex> b(mBarrierLock);
        if (mBarrierClosed || !mRunning.load())
            return;
        mBarrierPending.insert(id);
        mqPostMessage(barrier);
        mBarrierSignal.wait(b, [&] { return mBarrierClosed || mBarrierPending.count(id) == 0; });
        mBarrierPending.erase(id);
    }

    // Stops the thread: the message in hand is finished, the rest is never dispatched, waiting
    // barrier callers are released. Joins, unless called on the queue thread itself (the
    // thread is then retired, to be joined elsewhere).
    void mqStop()
    {
        std::thread t;
        {
            std::lock_guard<std::mutex> g(mQueueLock);
            mRunning.store(false);
            mQueueSignal.notify_all();
            t = std::move(mThread);
        }
        if (t.joinable()) {
            if (t.get_id() == std::this_thread::get_id())
                Vyn::Core::retireMediaThread(std::move(t));
            else
                t.join();
            mTime->detachWaiter(&mQueueLock, &mQueueSignal);
        }
        closeBarrier();
    }

    bool mqIsRunning() const { return mRunning.load(); }
    size_t mqQueuedCount()
    {
        std::lock_guard<std::mutex> g(mQueueLock);
        return mQueue.size();
    }
    bool mqIsQueueThread() const { return mThreadId.load() == std::this_thread::get_id(); }

    // Timer periods and remaining times, front first (for diagnostics and tests).
    std::vector<std::pair<uint32_t, uint32_t>> mqTimers()
    {
        std::lock_guard<std::mutex> g(mTimerLock);
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const TimedMessage& t : mTimers)
            out.emplace_back(t.period, t.remaining);
        return out;
    }

protected:
    // Credits elapsed milliseconds to the timers and dispatches the due ones; queue lock held.
    void execTimer(uint32_t elapsed, std::unique_lock<std::mutex>& queueLock)
    {
        std::vector<T> due;
        {
            std::lock_guard<std::mutex> g(mTimerLock);
            for (TimedMessage& t : mTimers) {
                if (t.remaining > elapsed) {
                    t.remaining -= elapsed;
                } else {
                    t.remaining = t.period;
                    due.push_back(t.message);
                }
            }
            sortTimers();
        }
        for (T& m : due) {
            if (!mRunning.load())
                break;
            queueLock.unlock();
            mHandler(m);
            queueLock.lock();
        }
    }

    void runMessageQueueThread()
    {
        std::unique_lock<std::mutex> lk(mQueueLock);
        while (mRunning.load()) {
            if (mQueue.empty()) {
                uint32_t r = 0;
                {
                    std::lock_guard<std::mutex> g(mTimerLock);
                    if (!mTimers.empty())
                        r = mTimers.front().remaining;
                }
                if (r > 0) {
                    int64_t t0 = mTime->nowMicroseconds();
                    bool timedOut = mTime->waitFor(mQueueSignal, lk, r);
                    if (!mRunning.load())
                        break;
                    if (timedOut) {
                        execTimer(r, lk);
                    } else {
                        int64_t elapsed = (mTime->nowMicroseconds() - t0) / 1000;
                        if (elapsed > 0)
                            execTimer(static_cast<uint32_t>(std::min<int64_t>(elapsed, UINT32_MAX)), lk);
                    }
                } else {
                    mQueueSignal.wait(lk);
                }
            }
            while (mRunning.load() && !mQueue.empty()) {
                std::deque<T> batch;
                batch.swap(mQueue);
                lk.unlock();
                while (!batch.empty() && mRunning.load()) {
                    T m = std::move(batch.front());
                    batch.pop_front();
                    if (MessageQueueTraits<T>::isBarrier(m))
                        releaseBarrier(MessageQueueTraits<T>::identity(m));
                    else
                        mHandler(m);
                }
                batch.clear();
                lk.lock();
            }
        }
        lk.unlock();
        closeBarrier();
    }

private:
    struct TimedMessage {
        uint32_t remaining;
        uint32_t period;
        T message;
    };

    // Stable, ascending by remaining time.
    void sortTimers()
    {
        mTimers.sort([](const TimedMessage& a, const TimedMessage& b) { return a.remaining < b.remaining; });
    }

    void releaseBarrier(const void* id)
    {
        std::lock_guard<std::mutex> b(mBarrierLock);
        mBarrierPending.erase(id);
        mBarrierSignal.notify_all();
    }

    void closeBarrier()
    {
        std::lock_guard<std::mutex> b(mBarrierLock);
        mBarrierClosed = true;
        mBarrierPending.clear();
        mBarrierSignal.notify_all();
    }

    std::deque<T> mQueue;
    Handler mHandler;
    std::mutex mQueueLock;
    std::condition_variable mQueueSignal;
    std::thread mThread;
    std::atomic<std::thread::id> mThreadId{};
    std::atomic<bool> mRunning{false};
    std::mutex mBarrierLock;
    std::condition_variable mBarrierSignal;
    // Barrier messages posted and not yet reached; closed once the thread has stopped.
    std::set<const void*> mBarrierPending;
    bool mBarrierClosed = false;
    std::list<TimedMessage> mTimers;
    std::mutex mTimerLock;
    std::shared_ptr<MediaTimeSource> mTime;
};

} // namespace MediaLib
