/*
 * Keeps the process-wide state of a simulated driver in singletons made on first use: a record of
 * calls, injected failures and live objects, a task queue served by one thread, and a frame clock.
 * In step mode the clock hands each frame to the task queue, so waitIdle also covers frame
 * callbacks and holdNotifications delays them. In real time a ticker thread calls the listener
 * itself, outside that queue.
 */
#include "SimDriverState.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace simdriver {

namespace {

struct Call {
    std::string name;
    int64_t timeNs;
};

struct Book {
    std::mutex lock;
    std::vector<Call> calls;
    std::map<std::string, int> failures;
    std::map<std::string, long> live;
};

Book& book()
{
    static Book* b = new Book; // lives as long as the process; the library is never unloaded
    return *b;
}

int64_t now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class Notifier {
public:
    // The thread starts with the first task. It blocks on mLock until that task is queued, and run
    // tests its predicate before sleeping, so no wake-up is lost.
    void post(std::function<void()> task)
    {
        std::lock_guard<std::mutex> g(mLock);
        if (!mStarted) {
            mStarted = true;
            std::thread([this] { run(); }).detach();
        }
        mTasks.push_back(std::move(task));
        mWake.notify_all();
    }
    bool waitIdle(int timeoutMs)
    {
        // A task waiting here would wait for itself, since mBusy stays true until it returns.
        // onThread takes the non-recursive mLock, so this test must come before the lock below.
        if (onThread())
            return true;
        std::unique_lock<std::mutex> g(mLock);
        return mIdle.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return mTasks.empty() && !mBusy; });
    }
    // A running task is not interrupted; only the next one is kept from starting.
    void hold(bool held)
    {
        std::lock_guard<std::mutex> g(mLock);
        mHeld = held;
        mWake.notify_all();
    }
    bool onThread()
    {
        std::lock_guard<std::mutex> g(mLock);
        return mStarted && std::this_thread::get_id() == mThread;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> g(mLock);
        mThread = std::this_thread::get_id();
        for (;;) {
            mWake.wait(g, [this] { return !mTasks.empty() && !mHeld; });
            std::function<void()> task = std::move(mTasks.front());
            mTasks.pop_front();
            mBusy = true;
            g.unlock();
            task();
            // Destroys the captured objects while unlocked and still busy: their destructors may
            // post, and a waiter on another thread is released only after they are gone.
            task = nullptr;
            g.lock();
            mBusy = false;
            if (mTasks.empty())
                mIdle.notify_all();
        }
    }

    std::mutex mLock;
    std::condition_variable mWake;
    std::condition_variable mIdle;
    std::deque<std::function<void()>> mTasks;
    bool mStarted = false;
    bool mBusy = false;
    bool mHeld = false;
    std::thread::id mThread;
};

Notifier& notifier()
{
    static Notifier* n = new Notifier; // its thread runs until the process ends
    return *n;
}

class Clock {
public:
    // Each ticker keeps the generation it was started with, so raising the number retires the old
    // one at its next wake, without a join. A duration or scale of zero or less selects step mode.
    void setMode(bool realTime, int64_t duration, int64_t scale)
    {
        std::lock_guard<std::mutex> g(mLock);
        ++mGeneration; // ends a running real-time ticker
        mRealTime = realTime && duration > 0 && scale > 0;
        if (!mRealTime)
            return;
        // Duration 1001 at scale 30000 gives 33366666 ns, the fraction being cut off.
        const auto period = std::chrono::nanoseconds(duration * 1000000000 / scale);
        const uint64_t generation = mGeneration;
        std::thread([this, period, generation] { tick(period, generation); }).detach();
    }
    void advance(int64_t frames)
    {
        // Each frame is posted by itself: advancing by 3 from frame 5 gives the listener 6, 7 and
        // 8. Threads in wait can wake before the listener has seen the frame.
        for (int64_t i = 0; i < frames; ++i) {
            int64_t n;
            {
                std::lock_guard<std::mutex> g(mLock);
                n = ++mFrame;
                mReached.notify_all();
            }
            post([this, n] { deliver(n); });
        }
    }
    int64_t current()
    {
        std::lock_guard<std::mutex> g(mLock);
        return mFrame;
    }
    bool wait(int64_t frame, int timeoutMs)
    {
        std::unique_lock<std::mutex> g(mLock);
        return mReached.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return mFrame >= frame; });
    }
    void setListener(std::function<void(int64_t)> l)
    {
        std::lock_guard<std::mutex> g(mListenerLock);
        mListener = std::move(l);
    }
    void reset()
    {
        // Comes first because setMode takes mLock itself, and because a retired ticker can no
        // longer raise mFrame once it is zeroed. The listener stays installed.
        setMode(false, 0, 0);
        std::lock_guard<std::mutex> g(mLock);
        mFrame = 0;
    }

private:
    void tick(std::chrono::nanoseconds period, uint64_t generation)
    {
        // Deadlines are spaced from each other, not from the end of the listener's call, so slow
        // calls do not add up to drift.
        auto next = std::chrono::steady_clock::now() + period;
        for (;;) {
            std::this_thread::sleep_until(next);
            next += period;
            int64_t n;
            {
                std::lock_guard<std::mutex> g(mLock);
                if (generation != mGeneration)
                    return;
                n = ++mFrame;
                mReached.notify_all();
            }
            deliver(n);
        }
    }
    void deliver(int64_t n)
    {
        // Held through the call, so once setListener returns the old listener is no longer
        // running. The listener must therefore not call setListener itself, but it may read the
        // current frame, as mLock is free.
        std::lock_guard<std::mutex> g(mListenerLock);
        if (mListener)
            mListener(n);
    }

    std::mutex mLock;
    std::condition_variable mReached;
    std::mutex mListenerLock;
    std::function<void(int64_t)> mListener;
    int64_t mFrame = 0;
    bool mRealTime = false;
    uint64_t mGeneration = 0;
};

Clock& clock()
{
    static Clock* c = new Clock; // a real-time ticker may run until the process ends
    return *c;
}

} // namespace

void setClockMode(bool realTime, int64_t frameDuration, int64_t timeScale)
{
    clock().setMode(realTime, frameDuration, timeScale);
}

void advanceFrames(int64_t frames) { clock().advance(frames); }

int64_t currentFrame() { return clock().current(); }

bool waitFrame(int64_t frame, int timeoutMs) { return clock().wait(frame, timeoutMs); }

void setFrameListener(std::function<void(int64_t)> listener) { clock().setListener(std::move(listener)); }

void resetClock() { clock().reset(); }

void logCall(const char* name)
{
    Book& b = book();
    std::lock_guard<std::mutex> g(b.lock);
    b.calls.push_back({name, now()});
}

bool failCall(const char* name)
{
    Book& b = book();
    std::lock_guard<std::mutex> g(b.lock);
    b.calls.push_back({name, now()});
    auto it = b.failures.find(name);
    // The call is already logged, whether or not it fails. After failNext with a count of 2, the
    // next two calls of that name return true and the third false.
    if (it == b.failures.end() || it->second <= 0)
        return false;
    --it->second;
    return true;
}

void failNext(const char* name, int count)
{
    if (!name)
        return;
    Book& b = book();
    std::lock_guard<std::mutex> g(b.lock);
    // Replaces what was left of an earlier count; zero cancels it.
    b.failures[name] = count;
}

size_t callCount()
{
    Book& b = book();
    std::lock_guard<std::mutex> g(b.lock);
    return b.calls.size();
}

bool callAt(size_t index, std::string& name, int64_t& timeNs)
{
    Book& b = book();
    std::lock_guard<std::mutex> g(b.lock);
    if (index >= b.calls.size())
        return false;
    name = b.calls[index].name;
    timeNs = b.calls[index].timeNs;
    return true;
}

size_t callsNamed(const char* name)
{
    Book& b = book();
    std::lock_guard<std::mutex> g(b.lock);
    size_t n = 0;
    for (const Call& c : b.calls)
        n += name && c.name == name;
    return n;
}

void clearCalls()
{
    Book& b = book();
    std::lock_guard<std::mutex> g(b.lock);
    // Live counts stay, because objects can outlast the log.
    b.calls.clear();
    b.failures.clear();
}

void countObject(const char* interfaceName, int delta)
{
    Book& b = book();
    std::lock_guard<std::mutex> g(b.lock);
    b.live[interfaceName] += delta;
}

long liveObjects(const char* interfaceName)
{
    Book& b = book();
    std::lock_guard<std::mutex> g(b.lock);
    if (interfaceName) {
        auto it = b.live.find(interfaceName);
        return it == b.live.end() ? 0 : it->second;
    }
    long total = 0;
    for (const auto& e : b.live)
        total += e.second;
    return total;
}

void post(std::function<void()> task) { notifier().post(std::move(task)); }

bool waitIdle(int timeoutMs) { return notifier().waitIdle(timeoutMs); }

bool onNotificationThread() { return notifier().onThread(); }

void holdNotifications(bool hold) { notifier().hold(hold); }

CFStringRef copyText(const std::string& text)
{
    // Gives null if the text is not valid UTF-8, and stops at the first zero byte.
    return CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
}

} // namespace simdriver
