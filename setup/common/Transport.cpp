/*
 * Implements timers and TCP connections on Qt's event loop, so opening and sending return without
 * waiting and results come through callbacks. QtTCPSocket opens outgoing sockets or accepts
 * incoming ones and wraps them in QtTCPConnection, which forwards received bytes and reports the
 * close once. A data or close callback may destroy the connection that calls it, so those
 * callables are copied to locals before they run.
 */
#include "Transport.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace BlockProtocol {

std::string ipv4ToString(uint32_t address)
{
    return std::to_string((address >> 24) & 0xFF) + "." + std::to_string((address >> 16) & 0xFF) + "."
        + std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// ---- TimedCallback -----------------------------------------------------------------------

TimedCallback::TimedCallback(uint32_t milliseconds, std::function<void()> function)
    : m_function(std::move(function))
{
    connect(&m_timer, &QTimer::timeout, this, &TimedCallback::onTimerExpired);
    // The timer is not single-shot, so the function runs at each interval until cancel() or
    // destruction.
    m_timer.start(static_cast<int>(milliseconds));
}

TimedCallback::~TimedCallback()
{
    m_timer.stop();
    disconnect(&m_timer, nullptr, this, nullptr);
}

void TimedCallback::cancel()
{
    m_timer.stop();
}

int TimedCallback::timeToFire() const
{
    return m_timer.remainingTime();
}

// Runs a copy because m_function would otherwise be destroyed, while executing, along with this
// object.
void TimedCallback::onTimerExpired()
{
    // The function may destroy this object; nothing of it is touched afterwards.
    std::function<void()> function = m_function;
    function();
}

// The caller owns the timer: dropping the returned pointer cancels it.
std::unique_ptr<TimedCallback> Platform::scheduleCallback(uint32_t milliseconds, std::function<void()> function) const
{
    return std::make_unique<TimedCallback>(milliseconds, std::move(function));
}

// ---- QtTCPConnection ---------------------------------------------------------------------

QtTCPConnection::QtTCPConnection(QTcpSocket* socket)
    : m_socket(socket)
{
    m_readyReadConnection = connect(m_socket, &QTcpSocket::readyRead, this, &QtTCPConnection::onDataReceived);
    // Queued, so the close callback runs from the event loop and not in the middle of a socket
    // call such as close().
    m_disconnectedConnection =
        connect(m_socket, &QTcpSocket::disconnected, this, &QtTCPConnection::onConnectionClosed, Qt::QueuedConnection);
    m_errorConnection = connect(m_socket, &QTcpSocket::errorOccurred, this, &QtTCPConnection::onError);
}

QtTCPConnection::~QtTCPConnection()
{
    // The signals are cut first, so that disconnecting reports nothing to an object being
    // destroyed. The socket is deleted later because this destructor may run inside one of its
    // signals.
    disconnect(m_readyReadConnection);
    disconnect(m_disconnectedConnection);
    disconnect(m_errorConnection);
    m_socket->disconnectFromHost();
    m_socket->deleteLater();
}

void QtTCPConnection::onDataReceived()
{
    // Without a callback the bytes stay in the socket. They cause no new readyRead, so
    // setDataReceivedCallback() fetches them and may run the callback before it returns.
    if (!m_dataReceived)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty())
        return;
    ByteVector data(bytes.constData(), bytes.constData() + bytes.size());
    DataReceivedCallback callback = m_dataReceived;
    callback(std::move(data));
}

void QtTCPConnection::onConnectionClosed()
{
    // disconnected() and onError() can both lead here for one close; the flag lets only the first
    // through.
    if (m_closeReported)
        return;
    m_closeReported = true;
    if (m_connectionClosed) {
        // The callback may destroy this connection.
        ConnectionClosedCallback callback = m_connectionClosed;
        callback();
    }
}

void QtTCPConnection::onError()
{
    if (m_socket->state() == QAbstractSocket::UnconnectedState) {
        // A connection that never came up reports no disconnected(); report the close ourselves.
        QMetaObject::invokeMethod(this, &QtTCPConnection::onConnectionClosed, Qt::QueuedConnection);
        return;
    }
    m_socket->disconnectFromHost();
}

void QtTCPConnection::close()
{
    m_socket->disconnectFromHost();
}

bool QtTCPConnection::isClosed() const
{
    return m_socket->state() == QAbstractSocket::UnconnectedState;
}

void QtTCPConnection::setDataReceivedCallback(const DataReceivedCallback& callback)
{
    m_dataReceived = callback;
    if (m_socket->bytesAvailable() > 0)
        onDataReceived();
}

// Has to be set before the close is reported; a callback installed afterwards is not called.
void QtTCPConnection::setConnectionClosedCallback(const ConnectionClosedCallback& callback)
{
    m_connectionClosed = callback;
}

bool QtTCPConnection::sendData(const ByteVector& data)
{
    return sendData(data.data(), data.size());
}

// True means that the socket accepted the bytes for writing, not that the peer has received them.
bool QtTCPConnection::sendData(const char* data, size_t length)
{
    return m_socket->write(data, static_cast<qint64>(length)) != -1;
}

bool QtTCPConnection::sendData(const std::string& data)
{
    return sendData(data.data(), data.size());
}

// Gives a host-order number, or 0 when there is no IPv4 address. A peer name that is a host name
// and not an address fails to parse and falls through to the peer address.
uint32_t QtTCPConnection::getIpV4SourceAddress() const
{
    bool ok = false;
    const QString name = m_socket->peerName();
    if (!name.isEmpty()) {
        const quint32 v = QHostAddress(name).toIPv4Address(&ok);
        if (ok)
            return v;
    }
    // Accepted sockets carry no peer name; their peer address is the real one.
    const quint32 v = m_socket->peerAddress().toIPv4Address(&ok);
    return ok ? v : 0;
}

// ---- QtTCPSocket -------------------------------------------------------------------------

QtTCPSocket::QtTCPSocket(uint32_t address, Port port)
    : TCPSocket(address, port)
{
}

// Accepted connections keep raw pointers to those sockets and use them in their destructor, so
// they have to be destroyed before this object.
QtTCPSocket::~QtTCPSocket()
{
    // Deleting the server stops listening and deletes every socket it accepted.
    m_server.reset();
}

std::unique_ptr<TCPConnection> QtTCPSocket::openConnection(uint32_t address, Port port)
{
    auto* socket = new QTcpSocket();
    socket->connectToHost(QHostAddress(address), port, QIODevice::ReadWrite);
    return std::make_unique<QtTCPConnection>(socket);
}

bool QtTCPSocket::listen()
{
    if (m_server)
        return false;
    m_server = std::make_unique<QTcpServer>();
    QTcpServer* server = m_server.get();
    // QtTCPSocket is no QObject, so the server serves as the context and the signal connection
    // ends with it.
    QObject::connect(server, &QTcpServer::newConnection, server, [this] { onNewConnection(); }, Qt::DirectConnection);
    if (!server->listen(QHostAddress(m_address), m_port))
        return false;
    m_port = server->serverPort();
    return true;
}

void QtTCPSocket::onNewConnection()
{
    // One signal can stand for several waiting connections. m_server is read again after each
    // callback, so the callback has to leave this object alive.
    while (m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        if (!socket || !m_connectionOpened)
            continue;
        std::unique_ptr<TCPConnection> connection = std::make_unique<QtTCPConnection>(socket);
        m_connectionOpened(std::move(connection));
    }
}

} // namespace BlockProtocol
