#include "UdpSocket.h"

UdpSocket::UdpSocket(unsigned short bufferSize)
    : m_bufferSize(bufferSize < 2 ? 2 : bufferSize),
      m_socket(Vyn::eSocketNetwork, Vyn::eSocketDatagram),
      m_buffer(m_bufferSize),
      m_thread(&UdpSocket::run, this)
{
}

UdpSocket::~UdpSocket()
{
    shutdown();
    m_socket.Close();
}

void UdpSocket::shutdown()
{
    m_running = false;
    m_socket.Shutdown(); // makes a blocking receive return; the descriptor stays until joined
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }
    m_cond.notify_one();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

long UdpSocket::writeDatagram(const char* data, unsigned short length, const std::string& address,
                              unsigned short port)
{
    if (m_inFlight.exchange(true))
        return -1;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_peerPort = port;
    m_peerAddress = address;
    const std::string target = address + ":" + std::to_string(port);
    unsigned int sent = 0;
    if (m_socket.Connect(target.c_str(), 0) != Vyn::eSocketSuccess ||
        m_socket.Send(data, length, sent) != Vyn::eSocketSuccess) {
        m_inFlight = false;
        return -1;
    }
    m_receiveArmed = true;
    lock.unlock();
    m_cond.notify_one();
    return 0;
}

std::vector<unsigned char> UdpSocket::takeDatagram(unsigned short* peerPort, std::string* peerAddress)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<unsigned char> out(m_buffer.begin(), m_buffer.begin() + m_receivedLength);
    m_receivedLength = 0;
    if (peerPort)
        *peerPort = m_peerPort;
    if (peerAddress)
        *peerAddress = m_peerAddress;
    m_inFlight = false;
    return out;
}

void UdpSocket::rearm()
{
    if (m_inFlight.exchange(true))
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_receiveArmed = true;
    }
    m_cond.notify_one();
}

bool UdpSocket::hasPendingDatagram()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_receivedLength != 0;
}

void UdpSocket::run()
{
    for (;;) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait(lock, [this] { return m_receiveArmed || !m_running; });
        if (!m_running)
            return;
        m_receiveArmed = false;
        unsigned int received = 0;
        // The lock is held while the receive blocks; shutdown() wakes it before taking the lock.
        const Vyn::SocketError rc = m_socket.Receive(m_buffer.data(), m_bufferSize - 1u, received);
        if (rc != Vyn::eSocketSuccess)
            received = 0;
        m_receivedLength = static_cast<unsigned short>(received);
        if (received == 0)
            m_inFlight = false; // a refusal or a closed socket ends the exchange
        lock.unlock();
        if (received != 0)
            readyRead.fire();
    }
}
