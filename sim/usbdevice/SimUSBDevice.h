// The simulated USB device of the switcher family: a fake device on the loopback bus whose tunnel
// connections to port 4242 reach the simulated switcher's USB face and those to port 9977 a TCP
// port on loopback (where the simulated setup device listens). Other ports are refused.
#pragma once

#include "LoopbackUSB.h"

#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace sim {

// Bridges tunnel connections to a TCP port on 127.0.0.1, one socket per connection.
class TcpForwardPeer final : public Vyn::Loopback::TunnelPeer {
public:
    explicit TcpForwardPeer(uint16_t port);
    ~TcpForwardPeer() override;
    bool onOpen(Vyn::Loopback::LoopbackTunnel* tunnel, uint16_t streamId, uint16_t port) override;
    void onData(Vyn::Loopback::LoopbackTunnel* tunnel, uint16_t streamId, const char* data, size_t length) override;
    void onClosed(Vyn::Loopback::LoopbackTunnel* tunnel, uint16_t streamId) override;

private:
    struct Stream {
        int fd = -1;
        std::thread reader;
    };
    uint16_t port_;
    std::mutex mutex_;
    std::map<uint16_t, std::shared_ptr<Stream>> streams_;
    std::vector<std::shared_ptr<Stream>> ended_;
};

class SimUSBDevice {
public:
    static constexpr uint16_t kSwitcherPort = 4242;
    static constexpr uint16_t kSetupPort = 9977;

    // switcherFace may be null (4242 refused); setupTcpPort 0 refuses 9977.
    SimUSBDevice(uint16_t productId, Vyn::Loopback::TunnelPeer* switcherFace, uint16_t setupTcpPort);
    ~SimUSBDevice();
    // The device; the SimUSBDevice keeps one reference.
    Vyn::Loopback::FakeDevice* device() const { return device_; }
    Vyn::Loopback::LoopbackTunnel& tunnel() const { return device_->tunnel(); }

private:
    Vyn::Loopback::TunnelPeer* switcherFace_;
    std::unique_ptr<TcpForwardPeer> setup_;
    Vyn::Loopback::FakeDevice* device_;
};

} // namespace sim
