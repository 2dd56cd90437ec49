// The transfer queue across the restart loop's application objects: each new application has a
// new event dispatcher, and the queue's next binding starts its progress timer there again.
#include "QueueFakes.h"
#include "QueueTestSupport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThreadPool>

using namespace queuefakes;
using testsupport::waitUntil;

// Runs the same still upload twice in one process, each pass under a newly created QGuiApplication
// and a new fake library, and requires a progress report of 0.5 both times. A pass binds the cache
// and the queue, uploads, ends the upload by hand, then unbinds and drains before the application
// is deleted. The queue comes from GetInstance() in both passes, so whatever it keeps from the
// first must still work in the second.
TEST(TransferQueueRestart, ProgressIsReportedAgainUnderANewApplication)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("IXOR_TRANSFER_CACHE_DIR", (dir.path() + "/cache").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to argc and argv for as long as it lives, so they need
    // storage that outlasts both applications.
    static int argc = 1;
    static char name[] = "test_control_media_queue_restart";
    static char* argv[] = {name, nullptr};
    for (int pass = 0; pass < 2; ++pass) {
        auto* app = new QGuiApplication(argc, argv);
        const QString png = queuetest::writePng(dir.path(), QString("p%1.png").arg(pass));
        {
            auto owned = std::make_unique<FakeLibrary>();
            FakeLibrary& lib = *owned;
            // The upload stays in flight until finish() below, which leaves time for a progress
            // report to arrive.
            lib.stills.script.autoComplete = false;
            TransferQueue* q = TransferQueue::GetInstance();
            TransferCache::getInstance()->setSwitcher(&lib.switcher);
            q->setInterface(&lib.switcher);
            auto t = StillTransfer::Upload(1, QUrl::fromLocalFile(png), "P");
            // Both flags are set through direct connections, on whatever thread emits the signal,
            // while this thread polls them.
            std::atomic<bool> progressed{false}, ended{false};
            QObject::connect(t.data(), &Transfer::progress, t.data(), [&](double p) { progressed = progressed || p == 0.5; },
                             Qt::DirectConnection);
            QObject::connect(t.data(), &StillTransfer::complete, t.data(), [&] { ended = true; }, Qt::DirectConnection);
            ASSERT_TRUE(q->queue(t));
            EXPECT_TRUE(waitUntil([&] { return progressed.load(); })) << "pass " << pass;
            EXPECT_TRUE(waitUntil([&] { return lib.stills.runningFrame() != nullptr; })) << "pass " << pass;
            lib.stills.finish("cmpt");
            EXPECT_TRUE(waitUntil([&] { return ended.load(); })) << "pass " << pass;
            q->setInterface(nullptr);
            TransferCache::getInstance()->setSwitcher(nullptr);
            // Jobs still on the global pool are waited for while the application and the fakes
            // exist.
            QThreadPool::globalInstance()->waitForDone();
            lib.thread.drain();
            testsupport::settle(30);
            lib.quiesce();
            keep(std::move(owned));
        }
        delete app;
    }
}
