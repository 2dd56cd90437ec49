// Races on purpose between a thread QThread started and a slot that Qt's event loop calls, in an
// application on the offscreen platform: the thread build's Qt suppressions must not hide it.
#include <QApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

// Outside the anonymous namespace, so the compiler keeps the writes.
int g_ixorTsanCanaryShared = 0;

namespace {
// Relaxed on both sides: the flags order nothing, so the two writes stay unordered. The thread
// waits for the second write, so nothing it does on its way out orders the two either.
std::atomic<bool> g_threadWrote{false};
std::atomic<bool> g_slotWrote{false};
}

__attribute__((noinline)) void ixorTsanCanaryRace(int value)
{
    g_ixorTsanCanaryShared = value;
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::unique_ptr<QThread> worker(QThread::create([] {
        ixorTsanCanaryRace(1);
        g_threadWrote.store(true, std::memory_order_relaxed);
        while (!g_slotWrote.load(std::memory_order_relaxed))
            QThread::yieldCurrentThread();
    }));
    worker->start();
    QTimer::singleShot(0, [] {
        while (!g_threadWrote.load(std::memory_order_relaxed))
            QThread::yieldCurrentThread();
        ixorTsanCanaryRace(2);
        g_slotWrote.store(true, std::memory_order_relaxed);
        QCoreApplication::quit();
    });
    const int rc = app.exec();
    worker->wait();
    return rc;
}
