/*
 * Joins tunnel streams to local TCP sockets and wires that bridge into a fake USB device. In
 * TcpForwardPeer, onOpen() connects a socket and starts a reader thread for the socket-to-tunnel
 * direction, while onData() writes the other direction on the caller's thread. Streams move from
 * streams_ to ended_ when closed, and their threads and descriptors are released only in the
 * destructor.
 */
#include "SimUSBDevice.h"

#include "VynProducts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace sim {

TcpForwardPeer::TcpForwardPeer(uint16_t port)
    : port_(port)
{
}

TcpForwardPeer::~TcpForwardPeer()
{
    std::vector<std::shared_ptr<Stream>> all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& s : streams_)
            all.push_back(s.second);
        streams_.clear();
        all.insert(all.end(), ended_.begin(), ended_.end());
        ended_.clear();
    }
    // The streams were taken out under the lock but are joined without it, so a reader that ends
    // up in onClosed() can still get the mutex. Shutdown wakes a blocked recv, and close waits for
    // the join so the descriptor number cannot be reused under a running reader.
    for (auto& s : all) {
        ::shutdown(s->fd, SHUT_RDWR);
        if (s->reader.joinable())
            s->reader.join();
        ::close(s->fd);
    }
}

bool TcpForwardPeer::onOpen(Vyn::Loopback::LoopbackTunnel* tunnel, uint16_t streamId, uint16_t)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port_);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return false;
    }
    auto s = std::make_shared<Stream>();
    s->fd = fd;
    // The lock is held until the thread is stored, so onClosed() cannot find a stream whose reader
    // is still being assigned. The reader keeps a plain tunnel pointer, so the tunnel must outlive
    // it.
    std::lock_guard<std::mutex> lock(mutex_);
    streams_[streamId] = s;
    s->reader = std::thread([tunnel, streamId, fd] {
        char buffer[8192];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            tunnel->deliver(streamId, std::string(buffer, size_t(n)));
        }
        tunnel->closeFromDevice(streamId);
    });
    return true;
}

void TcpForwardPeer::onData(Vyn::Loopback::LoopbackTunnel*, uint16_t streamId, const char* data, size_t length)
{
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = streams_.find(streamId);
        if (it == streams_.end())
            return;
        // Sending happens outside the lock, so a full socket does not hold up other streams. The
        // descriptor stays open even if onClosed() runs meanwhile.
        fd = it->second->fd;
    }
    while (length > 0) {
        // A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished
        // receiver into an error instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        length -= size_t(n);
    }
}

void TcpForwardPeer::onClosed(Vyn::Loopback::LoopbackTunnel*, uint16_t streamId)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = streams_.find(streamId);
    if (it == streams_.end())
        return;
    ::shutdown(it->second->fd, SHUT_RDWR); // the reader ends; joined when the peer goes
    ended_.push_back(it->second);
    streams_.erase(it);
}

SimUSBDevice::SimUSBDevice(uint16_t productId, Vyn::Loopback::TunnelPeer* switcherFace, uint16_t setupTcpPort)
    : switcherFace_(switcherFace)
    , setup_(setupTcpPort ? new TcpForwardPeer(setupTcpPort) : nullptr)
{
    TcpForwardPeer* setup = setup_.get();
    Vyn::Loopback::TunnelPeer* face = switcherFace_;
    // The lambda holds plain pointers, so switcherFace must outlive the device.
    device_ = Vyn::Loopback::FakeDevice::Create(VynProducts::kUSBVendorId, productId, true,
                                                [face, setup](uint16_t port) -> Vyn::Loopback::TunnelPeer* {
                                                    if (port == kSwitcherPort)
                                                        return face;
                                                    if (port == kSetupPort)
                                                        return setup;
                                                    return nullptr;
                                                });
}

SimUSBDevice::~SimUSBDevice()
{
    device_->pullCable();
    // The setup port's readers end their streams on the device's tunnel: they are joined while
    // the device is still there.
    setup_.reset();
    device_->Release();
}

} // namespace sim
