// A QCoreApplication for GoogleTest cases, and waiting on conditions while events run.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

inline QCoreApplication& testApp()
{
    static int argc = 1;
    static char name[] = "ixor-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Runs events (deferred deletes included) until `cond` holds or `timeoutMs` passes.
template <typename Cond>
bool runUntil(Cond cond, int timeoutMs = 5000)
{
    testApp();
    QElapsedTimer clock;
    clock.start();
    QTimer tick; // wakes the wait below at least every 5 ms
    tick.start(5);
    for (;;) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (cond())
            return true;
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Runs events for `ms`: for checks that something does not happen.
inline void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}
