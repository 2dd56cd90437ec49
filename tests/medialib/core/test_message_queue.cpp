// The message queue thread on a time source moved by hand: posting order, batches, timers,
// the barrier and stopping.
#include "MediaTestSupport.h"
#include "MessageQueue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

using namespace mediatest;
using MediaLib::MessageQueue;
using MediaLib::Messaging::Message;

namespace {

// Marker messages: Seek carries the number of each posted message.
MessagePtr numbered(double n) { return MediaLib::Messaging::SeekMessage::create(n); }
// The cast is unchecked, so callers must first make sure that the message is of type Seek.
double numberOf(const MessagePtr& m)
{
    return static_cast<MediaLib::Messaging::SeekMessage*>(m.get())->param;
}

// A one-shot gate a handler can wait on.
class Gate {
public:
    // The flag is set under the lock and never cleared, so a waiter that arrives after the opening
    // passes straight through.
    void open()
    {
        std::lock_guard<std::mutex> g(mLock);
        mOpen = true;
        mSignal.notify_all();
    }
    // The wait is bounded by kDeadline and its result is dropped: a gate that is never opened
    // delays the handler but cannot hang the test run.
    void waitOpen()
    {
        std::unique_lock<std::mutex> g(mLock);
        mSignal.wait_for(g, kDeadline, [&] { return mOpen; });
    }
    void enter()
    {
        std::lock_guard<std::mutex> g(mLock);
        mEntered = true;
        mSignal.notify_all();
    }
    // Returns false when the handler has not arrived by the deadline. Once it returns true, the
    // queue thread is inside the handler, and whatever is posted next stays queued until open().
    bool waitEntered()
    {
        std::unique_lock<std::mutex> g(mLock);
        return mSignal.wait_for(g, kDeadline, [&] { return mEntered; });
    }

private:
    std::mutex mLock;
    // Both sides wait on this one condition with different predicates, which is why the signals
    // use notify_all.
    std::condition_variable mSignal;
    bool mOpen = false;
    bool mEntered = false;
};

// A queue whose handler records what it dispatched.
class QueueProbe {
public:
    QueueProbe() : queue(std::make_unique<MessageQueue<MessagePtr>>()) {}
    // The thread is stopped before any member goes away, because its callback uses the lock, the
    // lists and the handler, all of which are destroyed before the queue. A test may have stopped
    // the queue already, so a second stop has to be harmless.
    ~QueueProbe() { queue->mqStop(); }

    // Set the handler before calling this, since the queue thread reads it without a lock. Timers
    // may be added earlier because the queue exists from construction on.
    void start()
    {
        queue->mqInit([this](const MessagePtr& m) {
            if (handler)
                handler(m);
            // The message is recorded after its handler returns and the lock is taken only now. A
            // handler can therefore call count() without deadlock, and the message it is handling
            // is not yet included.
            std::lock_guard<std::mutex> g(mLock);
            mSeen.push_back(m);
            mThreads.push_back(std::this_thread::get_id());
            mSignal.notify_all();
        }, "Queue Probe Thread Long Name");
    }
    size_t count(MessageType type)
    {
        std::lock_guard<std::mutex> g(mLock);
        size_t n = 0;
        for (auto& m : mSeen)
            n += m->type == type;
        return n;
    }
    // Succeeds at n or more, so tests that need an exact total check count() afterwards. The
    // predicate counts for itself because count() would lock the mutex already held here.
    bool waitCount(MessageType type, size_t n)
    {
        std::unique_lock<std::mutex> g(mLock);
        return mSignal.wait_for(g, kDeadline, [&] {
            size_t c = 0;
            for (auto& m : mSeen)
                c += m->type == type;
            return c >= n;
        });
    }
    std::vector<double> numbers()
    {
        std::lock_guard<std::mutex> g(mLock);
        std::vector<double> out;
        for (auto& m : mSeen)
            if (m->type == MessageType::Seek)
                out.push_back(numberOf(m));
        return out;
    }
    std::vector<std::thread::id> threads()
    {
        std::lock_guard<std::mutex> g(mLock);
        return mThreads;
    }

    std::unique_ptr<MessageQueue<MessagePtr>> queue;
    std::function<void(const MessagePtr&)> handler;

private:
    std::mutex mLock;
    std::condition_variable mSignal;
    std::vector<MessagePtr> mSeen;
    // Runs parallel to mSeen: the same index gives the thread that dispatched that message.
    std::vector<std::thread::id> mThreads;
};

std::vector<std::string> g_logLines;
// Log lines can come from the queue thread as well as from the test thread.
std::mutex g_logLock;
void captureLog(const char* text)
{
    std::lock_guard<std::mutex> g(g_logLock);
    g_logLines.push_back(text);
}

class MessageQueueTest : public MediaFixture {};

} // namespace

TEST_F(MessageQueueTest, KeepsPostingOrderAndRunsHandlerPostsAfterTheBatch)
{
    QueueProbe probe;
    Gate gate;
    // Play parks the queue thread so that the numbers pile up behind it. Message 2 then posts 100
    // in the middle of the batch, and 100 must come out after 5, not straight after 2.
    probe.handler = [&](const MessagePtr& m) {
        if (m->type == MessageType::Play) {
            gate.enter();
            gate.waitOpen();
        }
        if (m->type == MessageType::Seek && numberOf(m) == 2)
            probe.queue->mqPostMessage(numbered(100));
    };
    probe.start();
    probe.queue->mqPostMessage(Message::create(MessageType::Play));
    ASSERT_TRUE(gate.waitEntered());
    // Queued behind the busy handler, so they form one batch.
    for (int i = 1; i <= 5; ++i)
        probe.queue->mqPostMessage(numbered(i));
    gate.open();
    ASSERT_TRUE(probe.waitCount(MessageType::Seek, 6));
    EXPECT_EQ(probe.numbers(), (std::vector<double>{1, 2, 3, 4, 5, 100}));
    for (auto id : probe.threads())
        EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(MessageQueueTest, TimerFiresAtItsPeriodOnTheTimeSource)
{
    QueueProbe probe;
    probe.queue->mqAddTimer(Message::create(MessageType::HousekeepingTimer), 1000);
    probe.start();
    // Time may move only once the queue thread is waiting on the time source; otherwise the thread
    // could start its wait after the step and miss it.
    ASSERT_TRUE(time->waitForWaiters(1));
    time->advance(999);
    ASSERT_TRUE(time->waitForWaiters(1));
    EXPECT_EQ(probe.count(MessageType::HousekeepingTimer), 0u);
    // The 999 ms already waited are kept, so this single millisecond completes the period.
    time->advance(1);
    ASSERT_TRUE(probe.waitCount(MessageType::HousekeepingTimer, 1));
    ASSERT_TRUE(time->waitForWaiters(1));
    time->advance(1000);
    ASSERT_TRUE(probe.waitCount(MessageType::HousekeepingTimer, 2));
    // A wake-up below one millisecond credits nothing.
    ASSERT_TRUE(time->waitForWaiters(1));
    // The barrier wakes the thread after 999 us. No whole millisecond has passed, so the time left
    // must still be the full 1000.
    time->advanceMicroseconds(999);
    probe.queue->mqSyncAsyncCall();
    EXPECT_EQ(probe.queue->mqTimers().front().second, 1000u);
}

TEST_F(MessageQueueTest, TwoTimersFireAtTheirPeriodsAndStaySorted)
{
    QueueProbe probe;
    probe.queue->mqAddTimer(Message::create(MessageType::HousekeepingTimer), 1000);
    probe.queue->mqAddTimer(Message::create(MessageType::ReadTimer), 200);
    probe.start();
    // Five steps of 200 ms make 1000 ms: the short timer fires at each step, the long one only at
    // the last, where both are due together. The list must stay ordered by time left after every
    // step.
    for (int step = 0; step < 5; ++step) {
        ASSERT_TRUE(time->waitForWaiters(1));
        time->advance(200);
        ASSERT_TRUE(probe.waitCount(MessageType::ReadTimer, step + 1u));
        auto timers = probe.queue->mqTimers();
        ASSERT_EQ(timers.size(), 2u);
        EXPECT_LE(timers[0].second, timers[1].second);
    }
    ASSERT_TRUE(probe.waitCount(MessageType::HousekeepingTimer, 1));
    probe.queue->mqSyncAsyncCall();
    EXPECT_EQ(probe.count(MessageType::ReadTimer), 5u);
    EXPECT_EQ(probe.count(MessageType::HousekeepingTimer), 1u);
}

TEST_F(MessageQueueTest, PostsDoNotResetTheTimersAccumulatedWait)
{
    QueueProbe probe;
    probe.queue->mqAddTimer(Message::create(MessageType::HousekeepingTimer), 1000);
    probe.start();
    // Each post wakes the thread early with 300 ms elapsed. After three rounds 900 ms must be
    // credited, so 100 more fire the timer; a wait restarted by posts would still lack 900.
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(time->waitForWaiters(1));
        time->advance(300);
        probe.queue->mqPostMessage(numbered(i));
        probe.queue->mqSyncAsyncCall();
    }
    EXPECT_EQ(probe.count(MessageType::HousekeepingTimer), 0u);
    ASSERT_TRUE(time->waitForWaiters(1));
    time->advance(100);
    EXPECT_TRUE(probe.waitCount(MessageType::HousekeepingTimer, 1));
}

TEST_F(MessageQueueTest, SlowTimerHandlerCausesNoBurst)
{
    QueueProbe probe;
    Gate gate;
    probe.handler = [&](const MessagePtr& m) {
        // The count is still 0 during the first firing, so only that one blocks.
        if (m->type == MessageType::HousekeepingTimer && probe.count(MessageType::HousekeepingTimer) == 0) {
            gate.enter();
            gate.waitOpen();
        }
    };
    probe.queue->mqAddTimer(Message::create(MessageType::HousekeepingTimer), 1000);
    probe.start();
    ASSERT_TRUE(time->waitForWaiters(1));
    time->advance(1000);
    ASSERT_TRUE(gate.waitEntered());
    time->advance(5000); // the handler takes five periods
    gate.open();
    ASSERT_TRUE(probe.waitCount(MessageType::HousekeepingTimer, 1));
    ASSERT_TRUE(time->waitForWaiters(1));
    probe.queue->mqSyncAsyncCall();
    EXPECT_EQ(probe.count(MessageType::HousekeepingTimer), 1u);
    ASSERT_TRUE(time->waitForWaiters(1));
    // The 5000 ms spent in the handler are neither made up by extra firings nor credited to the
    // next one: a whole new period has to pass, 999 + 1.
    time->advance(999);
    ASSERT_TRUE(time->waitForWaiters(1));
    EXPECT_EQ(probe.count(MessageType::HousekeepingTimer), 1u);
    time->advance(1);
    EXPECT_TRUE(probe.waitCount(MessageType::HousekeepingTimer, 2));
}

TEST_F(MessageQueueTest, TimerHandlerMayAddATimer)
{
    QueueProbe probe;
    probe.handler = [&](const MessagePtr& m) {
        // The size check adds the second timer once only. Both calls run on the queue thread
        // during dispatch, so the queue must not hold a lock there that they need.
        if (m->type == MessageType::HousekeepingTimer && probe.queue->mqTimers().size() == 1)
            probe.queue->mqAddTimer(Message::create(MessageType::ReadTimer), 200);
    };
    probe.queue->mqAddTimer(Message::create(MessageType::HousekeepingTimer), 1000);
    probe.start();
    ASSERT_TRUE(time->waitForWaiters(1));
    time->advance(1000);
    ASSERT_TRUE(probe.waitCount(MessageType::HousekeepingTimer, 1));
    ASSERT_TRUE(time->waitForWaiters(1));
    auto timers = probe.queue->mqTimers();
    ASSERT_EQ(timers.size(), 2u);
    // The later but shorter timer sorts first, and both have their full period left.
    EXPECT_EQ(timers[0], std::make_pair(200u, 200u));
    EXPECT_EQ(timers[1], std::make_pair(1000u, 1000u));
    time->advance(200);
    EXPECT_TRUE(probe.waitCount(MessageType::ReadTimer, 1));
}

TEST_F(MessageQueueTest, BarrierWaitsForEveryMessageQueuedBeforeIt)
{
    QueueProbe probe;
    Gate gate;
    probe.handler = [&](const MessagePtr& m) {
        if (m->type == MessageType::Play) {
            gate.enter();
            gate.waitOpen();
        }
    };
    probe.start();
    probe.queue->mqPostMessage(Message::create(MessageType::Play));
    ASSERT_TRUE(gate.waitEntered());
    for (int i = 0; i < 10; ++i)
        probe.queue->mqPostMessage(numbered(i));
    size_t seenAtReturn = 0;
    // The barrier blocks its caller, so it runs on a thread of its own while the test opens the
    // gate. It does not matter which happens first: the ten messages are already queued.
    std::thread caller([&] {
        probe.queue->mqSyncAsyncCall();
        seenAtReturn = probe.numbers().size();
    });
    gate.open();
    caller.join();
    EXPECT_EQ(seenAtReturn, 10u);
}

TEST_F(MessageQueueTest, EachBarrierCallerWaitsForItsOwnMessage)
{
    QueueProbe probe;
    Gate gate;
    probe.handler = [&](const MessagePtr& m) {
        if (m->type == MessageType::Play) {
            gate.enter();
            gate.waitOpen();
        }
    };
    probe.start();
    probe.queue->mqPostMessage(Message::create(MessageType::Play));
    ASSERT_TRUE(gate.waitEntered());
    std::thread first([&] { probe.queue->mqSyncAsyncCall(); });
    // Waiting for the queue length fixes the order between the threads. Play is in hand and not
    // counted, so the first barrier makes 1, and three numbers plus the second barrier make 5.
    ASSERT_TRUE(waitUntil([&] { return probe.queue->mqQueuedCount() == 1; }));
    for (int i = 0; i < 3; ++i)
        probe.queue->mqPostMessage(numbered(i));
    size_t seenBySecond = 0;
    std::thread second([&] {
        probe.queue->mqSyncAsyncCall();
        seenBySecond = probe.numbers().size();
    });
    ASSERT_TRUE(waitUntil([&] { return probe.queue->mqQueuedCount() == 5; }));
    gate.open();
    first.join();
    second.join();
    // A signal shared by all callers would release the second one at the first barrier, before any
    // number was dispatched.
    EXPECT_EQ(seenBySecond, 3u);
}

TEST_F(MessageQueueTest, StopMidBatchFinishesTheMessageInHandAndReleasesBarrierCallers)
{
    QueueProbe probe;
    Gate gate;
    Gate hold;
    probe.handler = [&](const MessagePtr& m) {
        if (m->type == MessageType::Play) {
            gate.enter();
            gate.waitOpen();
        }
        if (m->type == MessageType::Seek && numberOf(m) == 1) {
            hold.enter();
            hold.waitOpen();
        }
    };
    probe.start();
    probe.queue->mqPostMessage(Message::create(MessageType::Play));
    ASSERT_TRUE(gate.waitEntered());
    for (int i = 1; i <= 5; ++i)
        probe.queue->mqPostMessage(numbered(i));
    bool barrierReturned = false;
    std::thread caller([&] {
        probe.queue->mqSyncAsyncCall();
        barrierReturned = true;
    });
    ASSERT_TRUE(waitUntil([&] { return probe.queue->mqQueuedCount() == 6; }));
    gate.open();
    ASSERT_TRUE(hold.waitEntered());
    // Stopping runs on its own thread because message 1 is still held. The running flag must drop
    // while that handler is busy, so that 2 to 5 are discarded once it returns.
    std::thread stopper([&] { probe.queue->mqStop(); });
    ASSERT_TRUE(waitUntil([&] { return !probe.queue->mqIsRunning(); }));
    hold.open();
    stopper.join();
    caller.join();
    EXPECT_TRUE(barrierReturned);
    EXPECT_EQ(probe.numbers(), (std::vector<double>{1}));
    // Stopped: a barrier returns at once, posts are never dispatched.
    probe.queue->mqSyncAsyncCall();
    probe.queue->mqPostMessage(numbered(9));
    EXPECT_EQ(probe.numbers(), (std::vector<double>{1}));
}

TEST_F(MessageQueueTest, MisuseIsRefusedWithoutHanging)
{
    {
        std::lock_guard<std::mutex> g(g_logLock);
        g_logLines.clear();
    }
    MediaLib::setLogger(&captureLog);
    QueueProbe probe;
    EXPECT_FALSE(probe.queue->mqAddTimer(Message::create(MessageType::ReadTimer), 0));
    EXPECT_TRUE(probe.queue->mqTimers().empty());
    // A barrier before the thread runs returns at once.
    probe.queue->mqSyncAsyncCall();
    // A barrier called here would wait for a message that only this same thread can dispatch, so
    // it must return at once and log the refusal.
    probe.handler = [&](const MessagePtr& m) {
        if (m->type == MessageType::Play)
            probe.queue->mqSyncAsyncCall(); // on the queue thread itself
    };
    probe.start();
    probe.queue->mqPostMessage(Message::create(MessageType::Play));
    probe.queue->mqSyncAsyncCall();
    EXPECT_EQ(probe.count(MessageType::Play), 1u);
    MediaLib::setLogger(nullptr);
    std::lock_guard<std::mutex> g(g_logLock);
    // One line for the zero period and one for the barrier on the queue thread; the barrier before
    // the start logs nothing.
    ASSERT_EQ(g_logLines.size(), 2u);
    EXPECT_NE(g_logLines[0].find("period 0"), std::string::npos);
    EXPECT_NE(g_logLines[1].find("queue thread"), std::string::npos);
}

TEST_F(MessageQueueTest, QueueThreadCarriesItsNameCutTo15Bytes)
{
    QueueProbe probe;
    std::string name;
    // The name is read on the queue thread itself. The barrier below makes sure it is stored
    // before the test compares it.
    probe.handler = [&](const MessagePtr&) {
        char buf[32] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        name = buf;
    };
    probe.start();
    probe.queue->mqPostMessage(Message::create(MessageType::Play));
    probe.queue->mqSyncAsyncCall();
    EXPECT_EQ(name, "Queue Probe Thr");
    // Linux allows 16 bytes for a thread name including the terminator, which leaves 15 for the
    // text.
    EXPECT_EQ(Vyn::Core::threadNameFor("MediaHub Deleter"), "MediaHub Delete");
    // A character is never split: "é" is two bytes at offsets 14 and 15.
    EXPECT_EQ(Vyn::Core::threadNameFor("abcdefghijklmn\xC3\xA9z"), "abcdefghijklmn");
}
