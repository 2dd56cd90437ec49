// Test support for the media library: a time source that tests move by hand (queues and system
// clocks made while it is installed wait on it), a device clock with set answers, a hub member
// that records every message with the thread it arrived on, and waits with deadlines. No test
// sleeps: every wait is on a condition, bounded by a deadline.
#pragma once

#include "DeviceClock.h"
#include "MediaHub.h"
#include "MediaHubElement.h"
#include "MediaThreads.h"
#include "MediaTimeSource.h"
#include "Transcoding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mediatest {

using namespace std::chrono_literals;
using MediaLib::Messaging::MessagePtr;
using MediaLib::Messaging::MessageType;

constexpr std::chrono::milliseconds kDeadline = 10s;

class FakeTimeSource final : public MediaLib::MediaTimeSource {
public:
    int64_t nowMicroseconds() override { return mNow.load(); }

    bool waitFor(std::condition_variable& signal, std::unique_lock<std::mutex>& lock,
                 uint32_t ms) override
    {
        int64_t start = mNow.load();
        int64_t deadline = start + int64_t(ms) * 1000;
        {
            std::lock_guard<std::mutex> g(mMonitorLock);
            mWaitStarts.insert(start);
            mMonitorSignal.notify_all();
        }
        signal.wait(lock);
        {
            std::lock_guard<std::mutex> g(mMonitorLock);
            mWaitStarts.erase(mWaitStarts.find(start));
        }
        return mNow.load() >= deadline;
    }

    void attachWaiter(std::mutex* m, std::condition_variable* cv) override
    {
        std::lock_guard<std::mutex> g(mRegistryLock);
        mWaiters.emplace_back(m, cv);
    }
    void detachWaiter(std::mutex* m, std::condition_variable* cv) override
    {
        std::lock_guard<std::mutex> g(mRegistryLock);
        for (auto it = mWaiters.begin(); it != mWaiters.end(); ++it)
            if (it->first == m && it->second == cv) {
                mWaiters.erase(it);
                break;
            }
    }

    // Moves the time on and wakes every waiting queue.
    void advance(int64_t ms)
    {
        std::lock_guard<std::mutex> g(mRegistryLock);
        mNow.fetch_add(ms * 1000);
        for (auto& w : mWaiters) {
            std::lock_guard<std::mutex> q(*w.first);
            w.second->notify_all();
        }
    }
    void advanceMicroseconds(int64_t us)
    {
        std::lock_guard<std::mutex> g(mRegistryLock);
        mNow.fetch_add(us);
    }

    // Waits until count timed waits have begun at the current time (the queues are idle).
    bool waitForWaiters(size_t count, std::chrono::milliseconds deadline = kDeadline)
    {
        std::unique_lock<std::mutex> g(mMonitorLock);
        return mMonitorSignal.wait_for(g, deadline, [&] { return mWaitStarts.count(mNow.load()) >= count; });
    }

private:
    std::atomic<int64_t> mNow{1000000000};
    std::mutex mRegistryLock;
    std::vector<std::pair<std::mutex*, std::condition_variable*>> mWaiters;
    std::mutex mMonitorLock;
    std::condition_variable mMonitorSignal;
    std::multiset<int64_t> mWaitStarts;
};

// A device clock with answers the test sets.
class FakeDeviceClock final : public MediaLib::IDeviceClock {
public:
    MediaLib::Errors::Error getPlaybackTime(int64_t timescale, int64_t& time, bool& valid) override
    {
        ++calls;
        time = ticks.load() * timescale / 1000;
        valid = isValid.load();
        return result.load();
    }
    std::atomic<int64_t> ticks{0}; // milliseconds
    std::atomic<bool> isValid{true};
    std::atomic<MediaLib::Errors::Error> result{0};
    std::atomic<int> calls{0};
};

// What happened to a member's hooks; outlives the member, so that a test can look after it died.
struct HookLog {
    mutable std::mutex lock;
    mutable std::condition_variable signal;
    int connected = 0;
    int destroyed = 0;   // onDestroy
    int destroyCalls = 0; // destroy
    bool deleted = false; // destructor ran
    std::thread::id onDestroyThread;
    std::thread::id destroyThread;
    std::thread::id deleteThread;
    bool hubInOnDestroy = false;
    bool hubInDestroy = true;

    template <typename F>
    void note(F f)
    {
        std::lock_guard<std::mutex> g(lock);
        f();
        signal.notify_all();
    }
    // Waits until the member's destructor has run.
    bool waitDeleted(std::chrono::milliseconds deadline = kDeadline) const
    {
        std::unique_lock<std::mutex> g(lock);
        return signal.wait_for(g, deadline, [&] { return deleted; });
    }
    template <typename F>
    auto read(F f) const
    {
        std::lock_guard<std::mutex> g(lock);
        return f();
    }
};

// Records every message with the thread it arrived on.
class RecordingMember : public MediaLib::MediaHubElement {
public:
    struct Entry {
        MessageType type;
        std::thread::id thread;
        MessagePtr message;
    };

    explicit RecordingMember(std::string name = "member", bool master = false)
        : hooks(std::make_shared<HookLog>()), mName(std::move(name)), mMaster(master)
    {
    }
    ~RecordingMember() override
    {
        hooks->note([&] {
            hooks->deleted = true;
            hooks->deleteThread = std::this_thread::get_id();
        });
    }

    bool isHubMaster() override { return mMaster; }
    bool checkStatus(Status s) override { return s == status.load(); }
    bool processMessage(MessagePtr message) override
    {
        if (onMessage)
            onMessage(message);
        std::lock_guard<std::mutex> g(mLock);
        mLog.push_back(Entry{message->type, std::this_thread::get_id(), message});
        mSignal.notify_all();
        return false;
    }
    void onDestroy() override
    {
        if (onDestroyHook)
            onDestroyHook();
        bool hasHub = getHub() != nullptr;
        hooks->note([&] {
            ++hooks->destroyed;
            hooks->onDestroyThread = std::this_thread::get_id();
            hooks->hubInOnDestroy = hasHub;
        });
    }
    void onConnected() override
    {
        hooks->note([&] { ++hooks->connected; });
        if (onConnectedHook)
            onConnectedHook(*this);
    }
    void destroy() override
    {
        bool hasHub = getHub() != nullptr;
        hooks->note([&] {
            ++hooks->destroyCalls;
            hooks->destroyThread = std::this_thread::get_id();
            hooks->hubInDestroy = hasHub;
        });
    }

    std::vector<Entry> log() const
    {
        std::lock_guard<std::mutex> g(mLock);
        return mLog;
    }
    std::vector<MessageType> types() const
    {
        std::vector<MessageType> out;
        for (const Entry& e : log())
            out.push_back(e.type);
        return out;
    }
    // Without the housekeeping ticks.
    std::vector<MessageType> typesExceptHousekeeping() const
    {
        std::vector<MessageType> out;
        for (MessageType t : types())
            if (t != MessageType::HousekeepingTimer)
                out.push_back(t);
        return out;
    }
    size_t count(MessageType type) const
    {
        size_t n = 0;
        for (const Entry& e : log())
            n += e.type == type;
        return n;
    }
    // Waits until at least n messages of type have arrived.
    bool waitForCount(MessageType type, size_t n, std::chrono::milliseconds deadline = kDeadline) const
    {
        std::unique_lock<std::mutex> g(mLock);
        return mSignal.wait_for(g, deadline, [&] {
            size_t c = 0;
            for (const Entry& e : mLog)
                c += e.type == type;
            return c >= n;
        });
    }
    int connected() const { return hooks->read([&] { return hooks->connected; }); }
    int destroyed() const { return hooks->read([&] { return hooks->destroyed; }); }
    int destroyCalls() const { return hooks->read([&] { return hooks->destroyCalls; }); }

    const std::string& name() const { return mName; }

    std::function<void(const MessagePtr&)> onMessage;
    std::function<void(RecordingMember&)> onConnectedHook;
    std::function<void()> onDestroyHook;
    std::atomic<Status> status{Stopped};
    std::shared_ptr<HookLog> hooks;

private:
    std::string mName;
    bool mMaster;
    mutable std::mutex mLock;
    mutable std::condition_variable mSignal;
    std::vector<Entry> mLog;
};

// A node as the node factory makes it: constructed, then given its own hub.
template <typename T, typename... Args>
std::shared_ptr<T> makeMember(Args&&... args)
{
    auto node = std::make_shared<T>(std::forward<Args>(args)...);
    node->initHub(node);
    return node;
}

// A distinct non-null reference to a class the media core only declares (clips, timelines,
// device handlers), for checking that messages carry references unchanged.
template <typename T>
std::shared_ptr<T> opaqueRef()
{
    auto holder = std::make_shared<int>(0);
    return std::shared_ptr<T>(holder, reinterpret_cast<T*>(holder.get()));
}

// Names of a hub's members in order.
inline std::vector<std::string> memberNames(const std::shared_ptr<MediaLib::MediaHub>& hub)
{
    std::vector<std::string> out;
    for (const auto& e : hub->members())
        if (auto* r = dynamic_cast<RecordingMember*>(e.get()))
            out.push_back(r->name());
    return out;
}

// Waits for a condition that has no signal of its own (polled with a short real wait).
// Chain builders that convert nothing, for tests whose media already is in the writer's format
// (without builders the library builds no chain and refuses).
inline void installUnconvertedChains()
{
    MediaLib::Transcoding::setEncoderBuilder([](const std::shared_ptr<MediaLib::FileWriter>&, const MediaLib::ClipFormat&,
                                                const MediaLib::ClipFormat&, MediaLib::MediaNodePtr&,
                                                MediaLib::MediaNodePtr&) { return MediaLib::Errors::Error(0); });
    MediaLib::Transcoding::setDecoderBuilder(
        [](const std::shared_ptr<MediaLib::Clip>&, const MediaLib::TFormatList<MediaLib::ImageFormat>&,
           const MediaLib::TFormatList<MediaLib::AudioFormat>&, MediaLib::MediaNodePtr&,
           MediaLib::MediaNodePtr&) { return MediaLib::Errors::Error(0); });
}

inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = kDeadline)
{
    auto end = std::chrono::steady_clock::now() + deadline;
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> g(m);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        cv.wait_for(g, 1ms);
    }
    return true;
}

// A fixture that installs a fake time source and checks that every media thread has ended.
class MediaFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        mThreadsBefore = Vyn::Core::liveMediaThreads();
        time = std::make_shared<FakeTimeSource>();
        MediaLib::MediaTimeSource::setCurrent(time);
    }
    void TearDown() override
    {
        MediaLib::MediaTimeSource::setCurrent(nullptr);
        EXPECT_TRUE(Vyn::Core::waitForMediaThreads(mThreadsBefore, kDeadline))
            << Vyn::Core::liveMediaThreads() << " media threads left";
    }

    std::shared_ptr<FakeTimeSource> time;
    int mThreadsBefore = 0;
};

} // namespace mediatest
