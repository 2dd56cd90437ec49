// Calls queued from other threads with ixor::invokeQueued: each runs once, on the receiver's
// thread, with the captures the sender built; a call whose receiver goes first never runs and
// lets go of its captures. ixor::runOnThreadOf runs at once on the context's own thread and
// queued from any other, in order with the calls queued before it. The thread sanitizer's build checks the hand-offs themselves: many
// calls, so that the sender as well as the receiver is the one that frees a call.
#include "QueuedCall.h"

#include "Waits.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <memory>
#include <thread>
#include <vector>

namespace {

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "test_common_queued_call";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return *a;
}

TEST(QueuedCall, CallsFromAnotherThreadRunOnceOnTheReceiversThreadWithTheirCaptures)
{
    app();
    QObject receiver;
    constexpr int kCalls = 300;
    std::vector<int> seen;
    std::vector<QThread*> threads;
    std::thread sender([&] {
        for (int i = 0; i < kCalls; ++i) {
            // Built here, read and freed wherever Qt lets go of the call.
            auto payload = std::make_unique<std::vector<int>>(16, i);
            const bool queued = ixor::invokeQueued(&receiver, [&, payload = std::move(payload)] {
                seen.push_back(payload->back());
                threads.push_back(QThread::currentThread());
            });
            EXPECT_TRUE(queued);
        }
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == size_t(kCalls); }, 60000));
    sender.join();
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), size_t(kCalls));
    for (int i = 0; i < kCalls; ++i) {
        EXPECT_EQ(seen[size_t(i)], i);
        EXPECT_EQ(threads[size_t(i)], receiver.thread());
    }
}

TEST(QueuedCall, ACallWhoseReceiverWentFirstNeverRunsAndLetsGoOfItsCaptures)
{
    app();
    auto receiver = std::make_unique<QObject>();
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    bool ran = false;
    std::thread sender([&, held = std::move(held)]() mutable {
        EXPECT_TRUE(ixor::invokeQueued(receiver.get(), [&ran, held] { ran = *held == 7; }));
        held.reset();
    });
    sender.join();
    EXPECT_FALSE(watch.expired()); // the queued call holds it
    receiver.reset();
    EXPECT_TRUE(watch.expired());
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(QueuedCall, RunOnThreadOfRunsAtOnceOnTheContextsThreadAndQueuedFromAnother)
{
    app();
    QObject receiver;
    bool ranAtOnce = false;
    EXPECT_TRUE(ixor::runOnThreadOf(&receiver, [&] { ranAtOnce = true; }));
    EXPECT_TRUE(ranAtOnce) << "no event loop turn needed on the context's own thread";

    // From another thread: after whatever that thread queued before, on the receiver's thread,
    // with a counted object built there reaching the receiver intact.
    std::vector<int> order;
    std::vector<QThread*> threads;
    std::thread sender([&] {
        EXPECT_TRUE(ixor::invokeQueued(&receiver, [&] { order.push_back(1); }));
        auto payload = std::make_shared<std::vector<int>>(64, 2);
        EXPECT_TRUE(ixor::runOnThreadOf(&receiver, [&, payload] {
            order.push_back(payload->back());
            threads.push_back(QThread::currentThread());
        }));
        EXPECT_TRUE(order.empty()) << "a call from another thread waits for the receiver's event loop";
    });
    sender.join();
    ASSERT_TRUE(testsupport::waitUntil([&] { return order.size() == 2; }, 60000));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads[0], receiver.thread());
}

} // namespace
