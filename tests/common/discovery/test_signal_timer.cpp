#include "SafeSignal.h"
#include "Timer.h"
#include "BonjourDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Waits for `cond` with a deadline.
template <typename Cond>
bool eventually(Cond cond, std::chrono::milliseconds limit = 3000ms)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

TEST(Signal, IdsCountFromZeroAndRemovedHandlerIsNotCalled)
{
    Signal<void(int)> s;
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(s.add([&](int v) { a += v; }), 0);
    EXPECT_EQ(s.add([&](int v) { b += v; }), 1);
    EXPECT_EQ(s.add([&](int v) { c += v; }), 2);
    s.remove(1);
    s.fire(5);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 5);

    // Unknown and repeated removals change nothing.
    s.remove(42);
    s.remove(1);
    s.fire(1);
    EXPECT_EQ(a, 6);
    EXPECT_EQ(c, 6);

    Signal<void()> empty;
    empty.fire();
}

TEST(Signal, EachHandlerGetsItsOwnCopyOfAByValueString)
{
    Signal<void(BonjourDevice const&, std::string, unsigned short)> s;
    std::string first, second;
    s.add([&](BonjourDevice const&, std::string host, unsigned short) {
        host += "-changed";
        first = host;
    });
    s.add([&](BonjourDevice const&, std::string host, unsigned short) { second = host; });
    s.fire(BonjourDevice{}, "host.local.", 9910);
    // Whichever ran first, the other saw the original text.
    EXPECT_TRUE(first == "host.local.-changed");
    EXPECT_EQ(second, "host.local.");
}

TEST(Signal, RemoveDuringFireWaitsForTheFireAndTheHandlerNeverRunsAgain)
{
    Signal<void()> s;
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> releaseFuture = release.get_future().share();
    std::atomic<int> calls{0};
    std::atomic<bool> handlerReturned{false};
    const int id = s.add([&] {
        ++calls;
        if (calls == 1) {
            entered.set_value();
            releaseFuture.wait();
        }
        handlerReturned = true;
    });

    std::thread firer([&] { s.fire(); });
    entered.get_future().wait();

    std::atomic<bool> removed{false};
    bool returnedBeforeHandler = false;
    std::thread remover([&] {
        s.remove(id);
        returnedBeforeHandler = !handlerReturned;
        removed = true;
    });
    // The remover is blocked while the handler runs.
    EXPECT_FALSE(eventually([&] { return removed.load(); }, 30ms));
    release.set_value();
    remover.join();
    firer.join();
    EXPECT_FALSE(returnedBeforeHandler);
    s.fire();
    EXPECT_EQ(calls, 1);
}

TEST(Signal, ConcurrentAddFireRemoveIsSafe)
{
    Signal<void(int)> s;
    std::atomic<long> sum{0};
    std::atomic<bool> stop{false};
    std::thread firer([&] {
        while (!stop)
            s.fire(1);
    });
    for (int i = 0; i < 2000; ++i) {
        const int id = s.add([&](int v) { sum += v; });
        s.remove(id);
    }
    stop = true;
    firer.join();
    SUCCEED();
}

TEST(Timer, FiresRepeatedlyAndStopEndsIt)
{
    Timer t;
    std::atomic<int> n{0};
    t.timeout.add([&] { ++n; });
    const auto started = std::chrono::steady_clock::now();
    t.start(20);
    ASSERT_TRUE(eventually([&] { return n.load() >= 3; }));
    // Three periods cannot pass in less than three intervals.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 60ms);
    t.stop();
    const int after = n;
    t.start(5);
    ASSERT_TRUE(eventually([&] { return n.load() > after; }));
    t.stop();
    const int stopped = n;
    Timer idle; // never started: destroyed at once
    EXPECT_EQ(n.load(), stopped);
}

TEST(Timer, SecondStartKeepsTheInterval)
{
    Timer t;
    std::atomic<int> n{0};
    t.timeout.add([&] { ++n; });
    t.start(100000);
    t.start(1);
    // With the 1 ms interval this would have fired long before.
    EXPECT_FALSE(eventually([&] { return n.load() > 0; }, 50ms));
    const auto before = std::chrono::steady_clock::now();
    t.stop(); // interrupts the long wait
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1000ms);
    EXPECT_EQ(n.load(), 0);
}

TEST(Timer, StopDuringAHandlerReturnsAfterIt)
{
    Timer t;
    std::promise<void> entered;
    std::atomic<bool> stopperStarted{false};
    std::atomic<bool> stopReturned{false};
    std::atomic<bool> returnedWhileHandlerRan{false};
    std::atomic<int> calls{0};
    t.timeout.add([&] {
        if (++calls == 1) {
            entered.set_value();
            eventually([&] { return stopperStarted.load(); });
            returnedWhileHandlerRan = eventually([&] { return stopReturned.load(); }, 30ms);
        }
    });
    t.start(1);
    entered.get_future().wait();
    std::thread stopper([&] {
        stopperStarted = true;
        t.stop();
        stopReturned = true;
    });
    stopper.join();
    EXPECT_FALSE(returnedWhileHandlerRan.load());
    const int after = calls;
    EXPECT_FALSE(eventually([&] { return calls.load() > after; }, 20ms));
}

TEST(Timer, NonPositiveIntervalFiresBackToBack)
{
    for (int interval : {0, -5}) {
        Timer t;
        std::atomic<int> n{0};
        t.timeout.add([&] { ++n; });
        t.start(interval);
        EXPECT_TRUE(eventually([&] { return n.load() >= 20; }));
        t.stop();
    }
}
