// One QCoreApplication for the legacy tests and a wait that serves both the thread's USB run loop
// (arrivals and removals) and its Qt events (the reboot timers), with a deadline.
#pragma once

#include "LegacyRunLoop.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

inline QCoreApplication& LegacyApp()
{
    static int argc = 1;
    static char name[] = "legacy_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

// Serves until `done` holds (true) or `ms` pass (false).
inline bool PumpUntil(const std::function<bool()>& done, int ms = 5000)
{
    LegacyApp();
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        ServeRunLoop(1);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done())
            return true;
        if (clock.elapsed() > ms)
            return false;
    }
}
