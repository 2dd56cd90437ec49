// Waits on the calling thread's Qt event loop with deadlines, for every test area. Header-only;
// Qt Core only.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <functional>

namespace testsupport {

// Deadlines only bound a hang: the sanitizer builds run several times slower, so they get longer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kDeadlineScale = 3;
#else
constexpr int kDeadlineScale = 1;
#endif

// Runs the event loop until `done` holds or `ms` milliseconds pass, unscaled. A short tick wakes
// the loop, so conditions that other threads change without posting an event are seen too.
inline bool runLoopUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the event loop until `done` holds or the deadline (`ms` milliseconds, scaled) passes.
inline bool waitUntil(const std::function<bool()>& done, int ms = 5000)
{
    return runLoopUntil(done, ms * kDeadlineScale);
}

// Waits until `done` holds without running the event loop (for state that other threads change),
// so what they queue for this thread meanwhile stays queued and is handled in one pass of the loop
// at the next wait.
inline bool waitOffTheLoop(const std::function<bool()>& done, int ms = 5000)
{
    ms *= kDeadlineScale;
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for a while, letting queued reports arrive (for "nothing happens" checks:
// no condition can end it early).
inline void settle(int ms = 150)
{
    runLoopUntil([] { return false; }, ms);
}

} // namespace testsupport
