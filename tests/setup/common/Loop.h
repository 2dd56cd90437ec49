#pragma once

// Event-loop helpers for the connection tests: one QCoreApplication, waits with deadlines.
#include "Waits.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>

#include <cstdint>
#include <functional>
#include <memory>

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

// A socket connected to a simulated device on 127.0.0.1, or null.
inline std::unique_ptr<QIODevice> connectToDevice(uint16_t port)
{
    app();
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(5000))
        return nullptr;
    return socket;
}

} // namespace testloop
