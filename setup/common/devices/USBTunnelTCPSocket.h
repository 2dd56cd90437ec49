// Qt's face of the USB tunnel: USBTunnel is one tunnel connection to a TCP port of a USB device
// with its reader and writer threads; USBTunnelTCPSocket is a QIODevice over one of them that
// behaves like a connected TCP socket. All connections to one device share one tunnel.
#pragma once

#include <QIODevice>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Vyn {
namespace USB {
class IUSBDevice;
}
namespace USBTunnel {
class USBTunnel;
enum class OperationResult : uint32_t;
} // namespace USBTunnel
} // namespace Vyn

class USBTunnel : public QObject, public std::enable_shared_from_this<USBTunnel> {
    Q_OBJECT
public:
    // Above this many unread bytes the reader pauses until the owner reads.
    static constexpr uint64_t kMaxUnreadBytes = 4u * 1024u * 1024u;
    static constexpr size_t kReadSize = 512;

    // Touches no USB.
    static std::shared_ptr<USBTunnel> Create(Vyn::USB::IUSBDevice* device);
    ~USBTunnel() override;
    USBTunnel(const USBTunnel&) = delete;
    USBTunnel& operator=(const USBTunnel&) = delete;

    // Raises std::runtime_error when the device has no tunnel to give.
    void openConnection(uint16_t connectionId, uint16_t port);
    void write(std::vector<std::byte> buffer);
    void write(const std::byte* data, size_t length);
    size_t read(std::byte* destination, size_t length);
    size_t bytesAvailable() const;
    uint16_t connectionID() const { return m_connectionId; }
    uint16_t port() const { return m_port; }
    Vyn::USB::IUSBDevice* device() const { return m_device; }
    bool isRunning() const { return m_running; }

signals:
    void connected();
    void disconnected();
    void readyRead();

public slots:
    void onTunnelClosed();
    void onConnectionClosed();
    void closeConnection();

private:
    explicit USBTunnel(Vyn::USB::IUSBDevice* device);
    friend struct USBTunnelFactory;

    void readThread();
    void writeThread();
    bool handleOperationResult(Vyn::USBTunnel::OperationResult result);
    void endConnection(bool askDevice);
    void post(void (USBTunnel::*what)());
    void startThreads();

    std::shared_ptr<Vyn::USBTunnel::USBTunnel> m_tunnel;
    std::atomic<uint16_t> m_connectionId{0};
    uint16_t m_port = 0;
    Vyn::USB::IUSBDevice* m_device;
    std::deque<std::vector<std::byte>> m_receivedChunks;
    uint64_t m_frontOffset = 0;
    uint64_t m_unreadBytes = 0;
    std::vector<std::vector<std::byte>> m_writeQueue;
    std::mutex m_writeMutex;
    mutable std::mutex m_readMutex;
    std::condition_variable m_writeWakeup;
    std::condition_variable m_readSpace;
    std::thread m_readerThread;
    std::thread m_writerThread;
    std::atomic<bool> m_running{false};
};

class USBTunnelTCPSocket : public QIODevice {
    Q_OBJECT
public:
    enum SocketState : int32_t { Unconnected = 0, Connected = 2 };
    Q_ENUM(SocketState)

    USBTunnelTCPSocket();
    ~USBTunnelTCPSocket() override;

    void setTunnel(std::shared_ptr<USBTunnel> tunnel);
    void setPort(uint16_t port);
    bool connectToHost(std::shared_ptr<USBTunnel> tunnel, uint16_t port, QIODevice::OpenMode mode);
    bool open(QIODevice::OpenMode mode) override;
    void close() override;
    SocketState socketState() const { return m_state; }
    void setSocketState(SocketState state);
    uint16_t connectionId() const { return m_connectionId; }
    std::shared_ptr<USBTunnel> tunnel() const { return m_tunnel; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

    // Test seam: the next connection id drawn is one more than this.
    static void setLastConnectionIdForTesting(uint16_t id);

signals:
    void socketStateChanged(USBTunnelTCPSocket::SocketState state);
    void connected();
    void disconnected();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 length) override;

private:
    void onTunnelConnected();
    void onTunnelDisconnected();

    std::shared_ptr<USBTunnel> m_tunnel;
    uint16_t m_port = 0;
    SocketState m_state = Unconnected;
    uint16_t m_connectionId = 0;
    QMetaObject::Connection m_links[3];
};
