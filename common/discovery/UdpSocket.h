// A datagram socket with its own receive thread: after each datagram it sends, it takes exactly
// one datagram from the peer it sent to and announces it through `readyRead`.
#pragma once

#include "SafeSignal.h"
#include "VynSocket.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class UdpSocket {
public:
    // Receives at most bufferSize - 1 bytes of a datagram.
    explicit UdpSocket(unsigned short bufferSize);
    // Closes the socket (ending a pending receive) and joins the receive thread.
    ~UdpSocket();
    // Ends a pending receive and joins the receive thread; nothing fires afterwards. Idempotent.
    void shutdown();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // 0 when sent, -1 when not (an earlier datagram's answer not taken yet, or the connect or send
    // failed). `address` is a dotted IPv4 address.
    long writeDatagram(const char* data, unsigned short length, const std::string& address, unsigned short port);

    // Takes the datagram held in the buffer (empty when none), with the peer it came from, and
    // ends the exchange so that the next writeDatagram is sent.
    std::vector<unsigned char> takeDatagram(unsigned short* peerPort = nullptr, std::string* peerAddress = nullptr);
    // Waits for one more datagram from the same peer, without sending (after a datagram that was
    // not the expected answer).
    void rearm();

    bool hasPendingDatagram();
    // A datagram was sent and its answer not taken yet.
    bool inFlight() const { return m_inFlight.load(); }

    // Fires on the receive thread, without the socket's lock; handlers may take the datagram but
    // must not destroy the socket.
    Signal<void()> readyRead;

private:
    void run();

    const unsigned short m_bufferSize;
    Vyn::Socket m_socket;
    unsigned short m_receivedLength = 0;
    std::vector<unsigned char> m_buffer;
    unsigned short m_peerPort = 0;
    std::string m_peerAddress = "0.0.0.0";
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_inFlight{false};
    bool m_receiveArmed = false;
    std::thread m_thread; // last: starts after every field above exists
};
