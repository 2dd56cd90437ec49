#include "BlockProtocolConnection.h"

#include "IxorConnection.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QtGlobal>

#include <cstring>

using namespace IxorSwitcherProtocol;

BlockProtocolClientReceiver::BlockProtocolClientReceiver(IBlockProtocolDelegate* delegate) : m_delegate(delegate)
{
    m_decoder.setMessageSink(this);
}

unsigned BlockProtocolClientReceiver::accept(const char* data, unsigned length)
{
    return m_decoder.accept(data, length);
}

void BlockProtocolClientReceiver::startBlock(CommandBlock block) { m_block = block; }

void BlockProtocolClientReceiver::endBlock(bool)
{
    const unsigned block = m_block;
    m_block = kBlockNone;
    if (!m_delegate)
        return;
    if (block == kBlockPreamble && (m_version >> 16) != 1)
        m_delegate->incompatibleProtocol((m_version >> 16) == 0);
    else if (block == kBlockAck || block == kBlockNak)
        m_delegate->ackReceived();
    else if (block == kBlockEndPrelude)
        m_delegate->preludeEnded();
}

void BlockProtocolClientReceiver::protocolVersion(unsigned major, unsigned minor)
{
    m_version = (major << 16) | (minor & 0xFFFF);
}

void BlockProtocolClientReceiver::deviceFriendlyName(const std::string& name)
{
    if (m_delegate)
        m_delegate->loadDeviceName(name);
}

void BlockProtocolClientReceiver::deviceUniqueID(const std::string& id)
{
    if (m_delegate)
        m_delegate->loadUniqueId(id);
}

void BlockProtocolClientReceiver::supportedLanguages(const std::string& languages)
{
    if (m_delegate)
        m_delegate->loadSupportedLanguages(languages);
}

void BlockProtocolClientReceiver::currentLanguageIndex(unsigned index)
{
    if (m_delegate)
        m_delegate->loadCurrentLanguageIndex(index);
}

BlockProtocolClientSender::BlockProtocolClientSender(BlockProtocol::TextSink* sink)
{
    m_encoder.setTextSink(sink);
    m_encoder.setBuffer(m_buffer, kBufferSize);
}

void BlockProtocolClientSender::sendPing() { m_encoder.ping(); }

void BlockProtocolClientSender::sendDeviceName(const std::string& name)
{
    m_encoder.startBlock(kBlockSwitcherDevice);
    m_encoder.deviceFriendlyName(name);
    m_encoder.endBlock(false);
}

void BlockProtocolClientSender::sendCurrentLanguage(unsigned index)
{
    m_encoder.startBlock(kBlockLanguage);
    m_encoder.currentLanguageIndex(index);
    m_encoder.endBlock(false);
}

BlockProtocolConnection::BlockProtocolConnection(unsigned port, IxorConnection* owner)
    : m_port(port), m_receiver(this), m_sender(this), m_owner(owner)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &BlockProtocolConnection::onTimeout);
    connect(this, &BlockProtocolConnection::blockProtocolConnect, this,
            &BlockProtocolConnection::onBlockProtocolConnect);
    if (owner) {
        connect(this, &BlockProtocolConnection::languageUpdateStarted, owner, &IxorConnection::languageUpdateStarted);
        connect(this, &BlockProtocolConnection::languageUpdated, owner, &IxorConnection::languageUpdated);
    }
}

BlockProtocolConnection::~BlockProtocolConnection()
{
    m_reconnect = 0;
    m_timer.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        delete m_socket;
        m_socket = nullptr;
    }
}

void BlockProtocolConnection::openConnection(QString address)
{
    if (address.isEmpty())
        return;
    m_deviceAddress = address;
    emit blockProtocolConnect(address);
}

void BlockProtocolConnection::closeConnection()
{
    disconnect();
    deleteLater();
}

void BlockProtocolConnection::waitFor(WaitingFor state)
{
    m_waitingFor = state;
    int ms = -1;
    switch (state) {
    case WaitingForDisconnect:
    case WaitingForConnect:
    case WaitingForPingReply:
    case WaitingForAck:
        ms = m_timeouts.reply;
        break;
    case WaitingForReconnect:
        ms = m_timeouts.reconnect;
        break;
    case WaitingToPing:
        ms = m_timeouts.quiet;
        break;
    case WaitingForNothing:
        break;
    }
    if (ms < 0)
        m_timer.stop();
    else
        m_timer.start(ms);
}

void BlockProtocolConnection::sendNextMessage()
{
    if (m_socket)
        waitFor(WaitingToPing);
}

void BlockProtocolConnection::releaseSocket()
{
    if (!m_socket)
        return;
    QTcpSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    m_held = 0;
}

void BlockProtocolConnection::onBlockProtocolConnect(const QString& address)
{
    m_reconnect = 1;
    waitFor(WaitingForConnect);
    releaseSocket();
    m_held = 0;
    m_socket = new QTcpSocket();
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &BlockProtocolConnection::onNetworkError);
    connect(m_socket, &QAbstractSocket::connected, this, &BlockProtocolConnection::onNetworkConnected);
    connect(m_socket, &QAbstractSocket::disconnected, this, &BlockProtocolConnection::onNetworkDisconnected);
    connect(m_socket, &QIODevice::readyRead, this, &BlockProtocolConnection::onNetworkRead);
    m_socket->connectToHost(QHostAddress(address), static_cast<quint16>(m_port), QIODevice::ReadWrite);
}

void BlockProtocolConnection::onNetworkConnected() { waitFor(WaitingToPing); }

void BlockProtocolConnection::socketGone()
{
    if (!m_socket)
        return;
    releaseSocket();
    m_preludeEnded = false;
    m_waitingForAck = false;
    if (m_reconnect == 1)
        waitFor(WaitingForReconnect);
    else
        waitFor(WaitingForNothing);
}

void BlockProtocolConnection::onNetworkError(QAbstractSocket::SocketError) { socketGone(); }

void BlockProtocolConnection::onNetworkDisconnected() { socketGone(); }

void BlockProtocolConnection::onNetworkRead()
{
    if (!m_socket || !m_socket->isValid())
        return;
    for (;;) {
        if (m_held >= kReceiveBufferSize) {
            // A line longer than the buffer could never complete.
            qWarning("legacy block protocol: line longer than %u bytes, dropping the connection",
                     kReceiveBufferSize);
            abortConnection();
            return;
        }
        const qint64 got = m_socket->read(m_receiveBuffer + m_held, kReceiveBufferSize - m_held);
        if (got <= 0)
            break;
        m_held += static_cast<unsigned>(got);
        const unsigned used = m_receiver.accept(m_receiveBuffer, m_held);
        if (!m_socket)
            return; // a handler ended the connection
        if (used > 0) {
            std::memmove(m_receiveBuffer, m_receiveBuffer + used, m_held - used);
            m_held -= used;
        }
    }
    waitFor(m_waitingForAck ? WaitingForAck : WaitingToPing);
}

void BlockProtocolConnection::onTimeout()
{
    switch (m_waitingFor) {
    case WaitingForNothing:
        break;
    case WaitingForDisconnect:
        releaseSocket();
        m_preludeEnded = false;
        m_waitingForAck = false;
        waitFor(m_reconnect == 1 ? WaitingForReconnect : WaitingForNothing);
        break;
    case WaitingForConnect:
    case WaitingForPingReply:
    case WaitingForAck:
        terminateConnection();
        break;
    case WaitingForReconnect:
        m_waitingFor = WaitingForNothing;
        if (!m_deviceAddress.isEmpty())
            emit blockProtocolConnect(m_deviceAddress);
        break;
    case WaitingToPing:
        m_sender.sendPing();
        waitFor(WaitingForPingReply);
        break;
    }
}

void BlockProtocolConnection::terminateConnection()
{
    m_reconnect = 0;
    m_preludeEnded = false;
    if (m_socket) {
        waitFor(WaitingForDisconnect);
        m_socket->disconnectFromHost();
    } else {
        m_waitingForAck = false;
        waitFor(WaitingForNothing);
    }
}

void BlockProtocolConnection::abortConnection()
{
    m_reconnect = 0;
    m_preludeEnded = false;
    m_waitingForAck = false;
    releaseSocket();
    waitFor(WaitingForNothing);
}

bool BlockProtocolConnection::setCurrentLanguage(QString code)
{
    if (!m_preludeEnded || !m_socket)
        return false;
    const int index = m_languages.indexOf(code);
    if (index < 0)
        return false;
    m_sender.sendCurrentLanguage(static_cast<unsigned>(index));
    m_waitingForAck = true;
    waitFor(WaitingForAck);
    m_languageChangePending = true;
    m_requestedIndex = static_cast<unsigned>(index);
    emit languageUpdateStarted();
    return true;
}

void BlockProtocolConnection::ackReceived()
{
    m_waitingForAck = false;
    if (m_socket)
        waitFor(WaitingToPing);
}

void BlockProtocolConnection::incompatibleProtocol(bool) {}

void BlockProtocolConnection::preludeEnded()
{
    m_preludeEnded = true;
    emit connectionOpened();
}

void BlockProtocolConnection::loadDeviceName(const std::string& name)
{
    m_deviceName = QString::fromStdString(name);
}

void BlockProtocolConnection::loadUniqueId(const std::string& id) { m_uniqueId = QString::fromStdString(id); }

void BlockProtocolConnection::loadCurrentLanguageIndex(unsigned index)
{
    if (m_languageChangePending) {
        m_languageChangePending = false;
        emit languageUpdated(index == m_requestedIndex);
    }
    m_currentIndex = index;
}

void BlockProtocolConnection::loadSupportedLanguages(const std::string& languages)
{
    m_languages.clear();
    const std::string text = languages + ";";
    size_t start = 0;
    for (size_t cut = text.find(';'); cut != std::string::npos; cut = text.find(';', start)) {
        m_languages.append(QString::fromStdString(text.substr(start, cut - start)));
        start = cut + 1;
    }
}

unsigned BlockProtocolConnection::accept(const char* data, unsigned length)
{
    if (!m_socket)
        return 0;
    const qint64 written = m_socket->write(data, length);
    return written < 0 ? 0 : static_cast<unsigned>(written);
}
