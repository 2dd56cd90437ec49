#pragma once

// The simulated device's firmware upload port: one connection on the device's own address that
// must carry exactly the announced number of bytes.
#include "SimSetupDevice.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <functional>

namespace SetupSim {

class SimSetupDevice::FirmwareReceiver {
public:
    using Finished = std::function<void(bool complete, uint64_t bytes)>;

    FirmwareReceiver(uint32_t size, Finished&& finished);
    ~FirmwareReceiver();

    // On the device's address (host order).
    bool listen(uint32_t address);
    uint16_t port() const { return m_server.serverPort(); }
    const QByteArray& data() const { return m_data; }

private:
    void onConnection();
    void onData();
    void finish(bool complete);

    QTcpServer m_server;
    QTcpSocket* m_socket = nullptr;
    uint32_t m_size;
    uint64_t m_received = 0;
    QByteArray m_data;
    bool m_done = false;
    Finished m_finished;
};

} // namespace SetupSim
