// A raw UDP peer on 127.0.0.1 for session tests: the test writes and reads every byte.
#pragma once

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace transport_test {

using Bytes = std::vector<uint8_t>;

// Reads a big-endian value. An offset whose second byte would fall past the end yields 0, so a
// test can inspect a short or empty packet without checking its size first, but it cannot tell
// that 0 from a real one.
inline uint16_t Get16(const Bytes& b, size_t off)
{
    return off + 1 < b.size() ? static_cast<uint16_t>((b[off] << 8) | b[off + 1]) : 0;
}

// Writes big-endian, high byte first: 0x1234 becomes 0x12, 0x34. There is no bounds check, so the
// caller must already have sized b to at least off + 2.
inline void Put16(Bytes& b, size_t off, uint16_t v)
{
    b[off] = static_cast<uint8_t>(v >> 8);
    b[off + 1] = static_cast<uint8_t>(v);
}

// A session packet: flags, length (computed), session id, ack, nack first/count, sequence, payload.
inline Bytes Packet(uint16_t flags, uint16_t sessionId, uint16_t seq, const Bytes& payload = {},
                    uint16_t ack = 0, uint16_t nackFirst = 0, uint8_t nackCount = 0)
{
    Bytes p(12 + payload.size(), 0);
    // Flags and total length share one word, so the two must not overlap in bits. Flags 0x1000
    // with a 12-byte payload give 0x1000 | 24 = 0x1018.
    Put16(p, 0, static_cast<uint16_t>(flags | p.size()));
    Put16(p, 2, sessionId);
    Put16(p, 4, ack);
    Put16(p, 6, nackFirst);
    p[8] = nackCount;
    Put16(p, 10, seq);
    // An empty vector may return a null data(), which memcpy does not accept even for zero bytes.
    if (!payload.empty())
        std::memcpy(p.data() + 12, payload.data(), payload.size());
    return p;
}

// A control packet has a fixed size: the 12-byte header plus 8 bytes, with the type at 12 and the
// value at 14. Ack and nack fields stay zero.
inline Bytes Control(uint8_t type, uint16_t sessionId, uint16_t value = 0, uint16_t seq = 0)
{
    Bytes p(20, 0);
    Put16(p, 0, 0x1000 | 20);
    Put16(p, 2, sessionId);
    Put16(p, 10, seq);
    p[12] = type;
    Put16(p, 14, value);
    return p;
}

// Owns its socket: the destructor closes it, so copying is deleted to keep two objects from
// closing the same descriptor.
class UdpPeer {
public:
    UdpPeer()
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        // The port is left at zero, so the kernel picks a free one at bind; getsockname then reads
        // it back for port().
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~UdpPeer() { ::close(fd_); }
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    uint16_t port() const { return port_; }
    int fd() const { return fd_; }

    // The next datagram, waiting at most timeoutMs; remembers its sender as the client.
    std::optional<Bytes> Receive(int timeoutMs = 2000)
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return std::nullopt;
        // A longer datagram would be cut to this size by recvfrom, so packets under test must stay
        // within 2048 bytes.
        Bytes b(2048);
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = ::recvfrom(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0)
            return std::nullopt;
        b.resize(static_cast<size_t>(n));
        client_ = from;
        haveClient_ = true;
        return b;
    }

    // True when nothing arrives within timeoutMs.
    bool Quiet(int timeoutMs = 30)
    {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, timeoutMs) == 0;
    }

    // Goes through Receive, so the sender of the last datagram thrown away becomes the client.
    void Drain()
    {
        while (!Quiet(0))
            Receive(0);
    }

    void SendTo(const Bytes& b, const sockaddr_in& to)
    {
        ::sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    // Answers whoever sent the last received datagram, so a Receive must have succeeded first;
    // haveClient() tells whether one has.
    void Send(const Bytes& b) { SendTo(b, client_); }
    bool haveClient() const { return haveClient_; }
    const sockaddr_in& client() const { return client_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    sockaddr_in client_{};
    bool haveClient_ = false;
};

// Waits until fd is readable (deadline in ms).
inline bool Readable(int fd, int timeoutMs = 2000)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

} // namespace transport_test
