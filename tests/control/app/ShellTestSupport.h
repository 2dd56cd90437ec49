// Helpers of the shell's widget tests.
#pragma once

#include "QtTextPrinting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QString>
#include <QTimer>

#include <ostream>

// Runs events (deferred deletes included) until `cond` holds or `timeoutMs` passes.
template <typename Cond>
bool runEventsUntil(Cond cond, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick; // wakes the wait below at least every 5 ms
    tick.start(5);
    for (;;) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (cond())
            return true;
        if (clock.elapsed() > timeoutMs)
            return false;
    }
}

// Runs events for `ms`: for checks that something does not happen.
inline void runEventsFor(int ms)
{
    runEventsUntil([] { return false; }, ms);
}
