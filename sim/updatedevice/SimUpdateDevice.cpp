#include "SimUpdateDevice.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace UpdateSim {

SimUpdateDevice::SimUpdateDevice(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &SimUpdateDevice::onNewConnection);
}

SimUpdateDevice::~SimUpdateDevice() { stop(); }

bool SimUpdateDevice::start(uint16_t port)
{
    if (!m_server->listen(m_listenAddress ? QHostAddress(m_listenAddress) : QHostAddress(QHostAddress::LocalHost), port))
        return false;
    m_port = m_server->serverPort();
    return true;
}

void SimUpdateDevice::stop()
{
    m_server->close();
    if (m_client) {
        m_client->disconnect(this);
        m_client->abort();
        m_client->deleteLater();
    }
}

bool SimUpdateDevice::listening() const { return m_server->isListening(); }

void SimUpdateDevice::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        if (m_client) {
            // One link at a time, as the device has.
            m_client->disconnect(this);
            m_client->abort();
            m_client->deleteLater();
        }
        ++m_connections;
        m_client = socket;
        m_buffer.clear();
        m_expecting = 0;
        connect(socket, &QTcpSocket::readyRead, this, &SimUpdateDevice::onReadyRead);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        sendLine("Update Protocol Version: 1.0");
    }
}

void SimUpdateDevice::sendLine(const QByteArray& line)
{
    if (m_client)
        m_client->write(line + "\r\n");
}

void SimUpdateDevice::onReadyRead()
{
    if (!m_client)
        return;
    m_buffer += m_client->readAll();
    while (!m_buffer.isEmpty()) {
        if (m_expecting > 0) {
            const qint64 take = qMin<qint64>(m_expecting, m_buffer.size());
            m_incoming += m_buffer.left(static_cast<int>(take));
            m_buffer.remove(0, static_cast<int>(take));
            m_expecting -= take;
            if (m_expecting == 0)
                imageComplete();
            continue;
        }
        const int lf = m_buffer.indexOf('\n');
        if (lf < 0) {
            if (m_buffer.size() > 4096)
                m_client->abort();
            return;
        }
        const QByteArray line = m_buffer.left(lf).trimmed();
        m_buffer.remove(0, lf + 1);
        handleLine(line);
        if (!m_client)
            return;
    }
}

void SimUpdateDevice::handleLine(const QByteArray& line)
{
    const QByteArray lower = line.toLower();
    if (lower == "ping") {
        sendLine("ok");
    } else if (lower == "deviceinfo") {
        if (m_fault == Fault::NoAnswer)
            return;
        if (m_fault == Fault::LineOverBuffer) {
            sendLine("ok: " + QByteArray(600, 'x'));
            return;
        }
        m_challenge.resize(20);
        for (auto& b : m_challenge)
            b = static_cast<char>(QRandomGenerator::global()->bounded(256));
        if (!m_rawInfo.isEmpty()) {
            sendLine(m_rawInfo);
            return;
        }
        QByteArray reply = "ok: protocolVersion=1 productIdType=\"USB\" productId=" +
                           QByteArray::number(m_productId, 16).rightJustified(8, '0').toUpper() +
                           " uniqueId=\"SIM 0001\" internalVersions=\"" + m_build.toLatin1() + "\" releaseVersion=\"" +
                           m_release + "\"";
        if (!m_maxBlobs.isEmpty())
            reply += " maxBlobsAllowed=\"" + m_maxBlobs + "\"";
        if (m_fault != Fault::NoChallenge)
            reply += " challenge=" + m_challenge.toHex().toUpper();
        sendLine(reply);
    } else if (lower.startsWith("prepare:")) {
        ++m_prepares;
        m_prepareLines.append(line);
        if (m_dropAtPrepare > 0 && m_prepares == m_dropAtPrepare) {
            m_client->abort();
            return;
        }
        if (m_fault == Fault::RejectPrepare) {
            sendLine("error: rejected");
            return;
        }
        const QRegularExpression re(QStringLiteral("size=(\\d+)\\s+signature=([0-9A-Fa-f]{40})"));
        const auto match = re.match(QString::fromLatin1(line));
        const qint64 size = match.hasMatch() ? match.captured(1).toLongLong() : -1;
        if (!match.hasMatch() || size <= 0 || size > (qint64(256) << 20)) {
            sendLine("error: invalid size");
            return;
        }
        m_signature = QByteArray::fromHex(match.captured(2).toLatin1());
        m_incoming.clear();
        m_imageReady = false;
        m_expecting = size;
        sendLine("ok");
    } else if (lower == "commit") {
        ++m_commits;
        if (!m_imageReady) {
            sendLine("error: invalid state");
            return;
        }
        if (m_fault == Fault::FailCommit) {
            sendLine("error: commit failed");
            return;
        }
        const int rounds = m_commitPerImage ? qMax(1, m_imagesSinceCommit) : 1;
        for (int i = 0; i < rounds; ++i) {
            sendLine("status: erase=50");
            sendLine("status: erase=100");
        }
        for (int i = 0; i < rounds; ++i) {
            if (m_commitPerImage)
                sendLine("status: write=50");
            sendLine("status: write=100");
        }
        m_imagesSinceCommit = 0;
        sendLine("ok");
        if (m_client)
            m_client->flush();
        QTimer::singleShot(50, this, &SimUpdateDevice::reboot);
    } else if (lower == "finish" || lower == "reset") {
        sendLine("ok");
    } else {
        sendLine("error: unsupported request");
    }
}

void SimUpdateDevice::imageComplete()
{
    QByteArray key = m_challenge;
    key.append(reinterpret_cast<const char*>(m_constant.data()), static_cast<int>(m_constant.size()));
    const QByteArray mac = QMessageAuthenticationCode::hash(m_incoming, key, QCryptographicHash::Sha1);
    m_signatureOk = mac == m_signature;
    sendLine("status: verify=50");
    sendLine("status: verify=100");
    if (!m_signatureOk) {
        sendLine("error: checksum mismatch");
        return;
    }
    m_image = m_incoming;
    m_images.append(m_incoming);
    ++m_imagesSinceCommit;
    m_imageReady = true;
    sendLine("ok");
}

void SimUpdateDevice::reboot()
{
    ++m_reboots;
    const uint16_t port = m_port;
    stop();
    m_imageReady = false;
    QTimer::singleShot(m_rebootMs, this, [this, port] {
        m_build = m_newBuild;
        if (!m_newRelease.isEmpty())
            m_release = m_newRelease;
        start(port);
        emit restarted();
    });
}

} // namespace UpdateSim
