// The transfer-queue waiter against a queue of the test's own whose signals come from other
// threads, and a switcher double whose Notify comes from another thread: a report before the wait
// ends it at once, none lets it run to its bound, "sedi" ends both waits, and a waiter destroyed
// while reports keep arriving is left cleanly (run this binary in the thread-sanitizer build).
#include "FakeInterfaces.h"
#include "TransferQueueWaiter.h"
#include "VynSwitcherCodes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The bare object that stands in for the queue: it carries the two signals the tests emit and
// nothing else. Having Q_OBJECT in a source file is why the last line includes the moc output;
// without it the signals have no definitions and the link fails.
class FakeQueue : public QObject {
    Q_OBJECT
signals:
    void allTransfersCancelled();
    void clipTransfersCancelled();
};

// Declared ahead of the waiter in each test, so the waiter is destroyed first, while the switcher
// and the queue it was given still exist.
struct Waits {
    Fake_IVynSwitcher root;
    FakeQueue queue;
};

qint64 timed(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.elapsed();
}

TEST(TransferQueueWaiter, AReportBeforeTheWaitEndsItAtOnce)
{
    Waits w;
    TransferQueueWaiter waiter(&w.root, &w.queue);
    // Joining before the wait makes the report certainly earlier than the wait. The wait's bound
    // is 5000 ms and the test accepts under 1000, so a forgotten report would show as a wait that
    // ran out.
    std::thread([&] { emit w.queue.allTransfersCancelled(); }).join();
    EXPECT_LT(timed([&] { waiter.waitForCancelAllTransfers(5000); }), 1000);
    EXPECT_TRUE(waiter.allCancelled());
    EXPECT_FALSE(waiter.clipCancelled()) << "one kind of report leaves the other wait alone";
    std::thread([&] { emit w.queue.clipTransfersCancelled(); }).join();
    EXPECT_LT(timed([&] { waiter.waitForCancelAllClipTransfers(5000); }), 1000);
}

TEST(TransferQueueWaiter, WithoutAReportTheWaitRunsToItsBound)
{
    Waits w;
    TransferQueueWaiter waiter(&w.root, &w.queue);
    const qint64 ms = timed([&] { waiter.waitForCancelAllClipTransfers(150); });
    EXPECT_GE(ms, 150);
    EXPECT_LT(ms, 3000);
    EXPECT_FALSE(waiter.clipCancelled());
}

TEST(TransferQueueWaiter, AReportWhileWaitingWakesTheWait)
{
    Waits w;
    TransferQueueWaiter waiter(&w.root, &w.queue);
    std::thread reporter([&] {
        QElapsedTimer t;
        t.start();
        // The 50 ms let the main thread enter its wait first. Should it be late, the report is
        // simply there before the wait and the checks still hold.
        while (t.elapsed() < 50)
            std::this_thread::yield();
        emit w.queue.clipTransfersCancelled();
    });
    EXPECT_LT(timed([&] { waiter.waitForCancelAllClipTransfers(10000); }), 5000);
    reporter.join();
    EXPECT_TRUE(waiter.clipCancelled());
}

TEST(TransferQueueWaiter, ADisconnectionEndsBothWaitsAndOtherEventsChangeNothing)
{
    Waits w;
    TransferQueueWaiter waiter(&w.root, &w.queue);
    EXPECT_EQ(w.root.subscriberCount(), 1u);
    // An event other than "sedi"; the join makes sure that it has been handed over before the two
    // flags are checked.
    std::thread([&] { w.root.notify(VynFourCC("vidm"), 0u); }).join();
    EXPECT_FALSE(waiter.allCancelled());
    EXPECT_FALSE(waiter.clipCancelled());
    std::thread reporter([&] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30)
            std::this_thread::yield();
        w.root.notify(VynFourCC("sedi"), 0u);
    });
    EXPECT_LT(timed([&] { waiter.waitForCancelAllClipTransfers(10000); }), 5000);
    reporter.join();
    // No second "sedi" is sent: this wait starts after the event and must still find it.
    EXPECT_LT(timed([&] { waiter.waitForCancelAllTransfers(10000); }), 1000);
}

TEST(TransferQueueWaiter, LeavesTheSwitcherAndTheQueueAsItFoundThem)
{
    Waits w;
    // Compared with the count at the start, so the test doesn't depend on how many references the
    // double begins with.
    const int refs = w.root.refs();
    {
        TransferQueueWaiter waiter(&w.root, &w.queue);
        EXPECT_EQ(w.root.refs(), refs + 1) << "one reference for the waiter's life";
    }
    EXPECT_EQ(w.root.subscriberCount(), 0u);
    EXPECT_EQ(w.root.refs(), refs);
    // Reports after the waiter went reach nothing.
    emit w.queue.allTransfersCancelled();
    w.root.notify(VynFourCC("sedi"), 0u);
}

TEST(TransferQueueWaiter, DestroyingWhileReportsArriveIsClean)
{
    Waits w;
    std::atomic<bool> stop{false};
    std::thread emitter([&] {
        while (!stop) {
            emit w.queue.allTransfersCancelled();
            emit w.queue.clipTransfersCancelled();
        }
    });
    std::thread notifies([&] {
        while (!stop)
            w.root.notify(VynFourCC("sedi"), 0u);
    });
    // The waiter dies at the end of each round while both threads keep emitting, so its leaving
    // meets reports at many different moments. Odd and even rounds take different waits.
    for (int i = 0; i < 2000; ++i) {
        TransferQueueWaiter waiter(&w.root, &w.queue);
        if (i % 2)
            waiter.waitForCancelAllTransfers(1000);
        else
            waiter.waitForCancelAllClipTransfers(1000);
    }
    // Both loops run until this is set, so it has to come before the joins, and the joins before
    // the queue and switcher go out of scope.
    stop = true;
    emitter.join();
    notifies.join();
    EXPECT_EQ(w.root.subscriberCount(), 0u);
}

} // namespace

#include "test_waiter.moc"
