/*
 * Defines callback-based transport interfaces, TCPConnection and TCPSocket, with their Qt
 * implementations and a timer. A TCPSocket yields connections in two ways: openConnection()
 * returns one, and after listen() the opened callback receives the accepted ones. Both hand over
 * ownership by unique_ptr. The Qt classes work through signals and timers, so they need a running
 * event loop in their thread. Addresses are host-order IPv4 numbers.
 */
#pragma once

#include "Block.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QTcpServer;
class QTcpSocket;

namespace BlockProtocol {

using Port = uint16_t;

// Formats a host-order IPv4 number as dotted decimal text.
std::string ipv4ToString(uint32_t address);

// One established byte-stream connection.
class TCPConnection {
public:
    using DataReceivedCallback = std::function<void(ByteVector&&)>;
    using ConnectionClosedCallback = std::function<void()>;

    virtual ~TCPConnection() = default;
    virtual void close() = 0;
    virtual bool isClosed() const = 0;
    virtual void setDataReceivedCallback(const DataReceivedCallback& callback) = 0;
    virtual void setConnectionClosedCallback(const ConnectionClosedCallback& callback) = 0;
    virtual bool sendData(const ByteVector& data) = 0;
    virtual bool sendData(const char* data, size_t length) = 0;
    virtual bool sendData(const std::string& data) = 0;
    virtual uint32_t getIpV4SourceAddress() const = 0;
};

} // namespace BlockProtocol

// Stands outside the namespace, as Qt asks for this macro, and makes the interface known to
// Q_INTERFACES and qobject_cast.
Q_DECLARE_INTERFACE(BlockProtocol::TCPConnection, "TCPConnection")

namespace BlockProtocol {

// A local IPv4 address and port that opens outgoing connections and hands out incoming ones.
class TCPSocket {
public:
    using ConnectionOpenedCallback = std::function<void(std::unique_ptr<TCPConnection>&&)>;

    // Only stores the values; nothing is bound until listen().
    TCPSocket(uint32_t address, Port port)
        : m_address(address)
        , m_port(port)
    {
    }
    virtual ~TCPSocket() = default;

    virtual std::unique_ptr<TCPConnection> openConnection(uint32_t address, Port port) = 0;
    // Starts accepting connections; the port becomes the bound one (useful with port 0).
    virtual bool listen() = 0;

    uint32_t ipAddress() const { return m_address; }
    Port port() const { return m_port; }
    // Set it before listen(), because a connection that arrives without a callback is not handed
    // out.
    void setConnectionOpenedCallback(const ConnectionOpenedCallback& callback) { m_connectionOpened = callback; }

protected:
    uint32_t m_address;
    Port m_port;
    ConnectionOpenedCallback m_connectionOpened;
};

// A repeating timer on the creating thread's event loop.
class TimedCallback : public QObject {
    Q_OBJECT
public:
    TimedCallback(uint32_t milliseconds, std::function<void()> function);
    ~TimedCallback() override;

    // Stops the repetition for good, as the class offers no restart.
    void cancel();
    int timeToFire() const;

private slots:
    void onTimerExpired();

private:
    QTimer m_timer;
    std::function<void()> m_function;
};

class Platform {
public:
    std::unique_ptr<TimedCallback> scheduleCallback(uint32_t milliseconds, std::function<void()> function) const;
};

// QObject has to stay the first base class, because moc requires it.
class QtTCPConnection : public QObject, public TCPConnection {
    Q_OBJECT
    Q_INTERFACES(BlockProtocol::TCPConnection)
public:
    // Takes over the socket: the destructor disconnects it and schedules its deletion.
    explicit QtTCPConnection(QTcpSocket* socket);
    ~QtTCPConnection() override;

    void close() override;
    bool isClosed() const override;
    void setDataReceivedCallback(const DataReceivedCallback& callback) override;
    void setConnectionClosedCallback(const ConnectionClosedCallback& callback) override;
    bool sendData(const ByteVector& data) override;
    bool sendData(const char* data, size_t length) override;
    bool sendData(const std::string& data) override;
    uint32_t getIpV4SourceAddress() const override;

    QTcpSocket* socket() const { return m_socket; }

private slots:
    void onDataReceived();
    void onConnectionClosed();
    void onError();

private:
    QTcpSocket* m_socket;
    // These handles let the destructor cut exactly its own connections and leave other listeners
    // on the socket alone.
    QMetaObject::Connection m_readyReadConnection;
    QMetaObject::Connection m_disconnectedConnection;
    QMetaObject::Connection m_errorConnection;
    DataReceivedCallback m_dataReceived;
    ConnectionClosedCallback m_connectionClosed;
    // Set by the first close report and not cleared again.
    bool m_closeReported = false;
};

class QtTCPSocket : public TCPSocket {
public:
    QtTCPSocket(uint32_t address, Port port);
    ~QtTCPSocket() override;

    std::unique_ptr<TCPConnection> openConnection(uint32_t address, Port port) override;
    bool listen() override;

private:
    void onNewConnection();

    // Null until listen() is called; a server already present makes a second listen() return
    // false.
    std::unique_ptr<QTcpServer> m_server;
};

} // namespace BlockProtocol

