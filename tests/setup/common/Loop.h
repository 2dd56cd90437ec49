#pragma once

// Event-loop helpers for the connection tests: one QCoreApplication, waits with deadlines.
#include "Waits.h"

#include <QCoreApplication>

#include <functional>

namespace testloop {

inline QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "setup_common_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return instance ? *instance : *QCoreApplication::instance();
}

inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    app();
    return testsupport::waitUntil(done, timeoutMs);
}

// Runs the loop for a while to show that something does not happen.
inline void settle(int ms)
{
    app();
    testsupport::settle(ms);
}

} // namespace testloop
