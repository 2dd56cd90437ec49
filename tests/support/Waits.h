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

// Runs the event loop until `done` holds or `ms` milliseconds pass. A short tick wakes the loop,
// so conditions that other threads change without posting an event are seen too.
inline bool waitUntil(const std::function<bool()>& done, int ms = 5000)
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

// Waits until `done` holds without running the event loop (for state that other threads change),
// so what they queue for this thread meanwhile stays queued and is handled in one pass of the loop
// at the next wait.
inline bool waitOffTheLoop(const std::function<bool()>& done, int ms = 5000)
{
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
    waitUntil([] { return false; }, ms);
}

} // namespace testsupport
