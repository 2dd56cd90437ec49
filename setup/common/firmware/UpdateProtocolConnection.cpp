#include "UpdateProtocolConnection.h"

#include "FirmwareKeys.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <cstring>

namespace {
int s_timeDivisor = 1;
int s_connectTimeoutMs = 2000;

QString asciiText(const char* text, unsigned length)
{
    return QString::fromLatin1(text, static_cast<int>(strnlen(text, length)));
}
} // namespace

// ---- UpdateProtocolNetworkConnection

UpdateProtocolNetworkConnection::UpdateProtocolNetworkConnection(QObject* parent)
    : QObject(parent), m_encoder(this), m_decoder(this), m_responseTimeout(scaled(kResponseTimeoutMs))
{
    qRegisterMetaType<UpdateProtocolDeviceInfo>("UpdateProtocolDeviceInfo");
    qRegisterMetaType<UpdateProtocolErrorCodeId>("UpdateProtocolErrorCodeId");
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &UpdateProtocolNetworkConnection::onTimerExpired);
}

UpdateProtocolNetworkConnection::~UpdateProtocolNetworkConnection()
{
    m_timer.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
}

void UpdateProtocolNetworkConnection::setTimeDivisorForTesting(int divisor) { s_timeDivisor = divisor > 0 ? divisor : 1; }

int UpdateProtocolNetworkConnection::scaled(int ms) { return ms / s_timeDivisor; }

void UpdateProtocolNetworkConnection::setRemoteDeviceAddress(const unsigned char* ipv4) { std::memcpy(m_address, ipv4, 4); }

void UpdateProtocolNetworkConnection::getRemoteDeviceAddress(unsigned char* ipv4) const { std::memcpy(ipv4, m_address, 4); }

void UpdateProtocolNetworkConnection::startTimer(int ms)
{
    m_interval = ms;
    m_timer.stop();
    if (ms > 0)
        m_timer.start(ms);
}

void UpdateProtocolNetworkConnection::restartTimer()
{
    if (m_interval > 0)
        m_timer.start(m_interval);
}

void UpdateProtocolNetworkConnection::waitFor(WaitingFor state)
{
    m_state = state;
    if (state != WaitingForReply)
        m_decoder.setExpected(kReqNone);
    switch (state) {
    case Closing:
    case Connecting:
    case WaitingToReconnect: startTimer(scaled(kReconnectMs)); break;
    case WaitingForReply: startTimer(m_responseTimeout); break;
    case Idle: startTimer(scaled(kIdleMs)); break;
    case Closed:
        m_timer.stop();
        m_interval = 0;
        break;
    }
}

void UpdateProtocolNetworkConnection::waitForResponse(UpdateProtocolReqCmdId id)
{
    m_awaited = id;
    waitFor(WaitingForReply);
    m_decoder.setExpected(id);
}

bool UpdateProtocolNetworkConnection::readyForNextRequest()
{
    if (m_state != Idle)
        return false;
    m_timer.stop();
    return true;
}

bool UpdateProtocolNetworkConnection::requestDelayed(UpdateProtocolReqCmdId id)
{
    if (m_state == WaitingForReply && m_awaited == kReqPing && m_queued == kReqNone) {
        m_queued = id;
        return true;
    }
    return false;
}

bool UpdateProtocolNetworkConnection::sendDelayedRequest()
{
    const UpdateProtocolReqCmdId queued = m_queued;
    m_queued = kReqNone;
    if (queued != kReqPrepare && queued != kReqCommit && queued != kReqFinish && queued != kReqReset)
        return false;
    sendRequest(queued);
    return true;
}

bool UpdateProtocolNetworkConnection::sendRequest(UpdateProtocolReqCmdId id)
{
    resetResponseTimeout();
    if (id == kReqCommit)
        setResponseTimeout(scaled(kCommitTimeoutMs));
    m_decoder.setExpected(kReqNone);
    bool sent = false;
    switch (id) {
    case kReqPing: sent = m_encoder.sendPingReq(); break;
    case kReqDeviceInfo: sent = m_encoder.sendDeviceInfoReq(); break;
    case kReqPrepare: sent = m_encoder.sendDownloadPrepareReq(m_downloadInfo); break;
    case kReqCommit: sent = m_encoder.sendCommitToFlashReq(); break;
    case kReqFinish: sent = m_encoder.sendDownloadFinishReq(); break;
    case kReqReset: sent = m_encoder.sendResetReq(); break;
    default: break;
    }
    if (sent) {
        waitForResponse(id);
        return true;
    }
    m_decoder.setExpected(kReqNone);
    emit sendFailed();
    closeConnection();
    return false;
}

bool UpdateProtocolNetworkConnection::processRequest(UpdateProtocolReqCmdId id)
{
    if (readyForNextRequest())
        return sendRequest(id);
    return requestDelayed(id);
}

bool UpdateProtocolNetworkConnection::prepareDownload(const UpdateProtocolDownloadInfo& info)
{
    if (m_state != Idle && !(m_state == WaitingForReply && m_awaited == kReqPing && m_queued == kReqNone))
        return false;
    m_downloadInfo = info;
    return processRequest(kReqPrepare);
}

bool UpdateProtocolNetworkConnection::commitDownload() { return processRequest(kReqCommit); }
bool UpdateProtocolNetworkConnection::terminateDownload() { return processRequest(kReqFinish); }

bool UpdateProtocolNetworkConnection::resetDevice()
{
    const bool ok = processRequest(kReqReset);
    if (ok && m_state == WaitingForReply && m_awaited == kReqReset)
        return ok;
    if (readyForNextRequest())
        sendRequest(kReqPing);
    return ok;
}

bool UpdateProtocolNetworkConnection::resetConnection()
{
    m_mode = 1;
    closeConnection();
    return true;
}

bool UpdateProtocolNetworkConnection::disconnect()
{
    m_mode = 0;
    closeConnection();
    return true;
}

void UpdateProtocolNetworkConnection::openConnection()
{
    m_mode = 2;
    m_awaited = kReqNone;
    m_queued = kReqNone;
    m_fill = 0;
    waitFor(Connecting);
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &UpdateProtocolNetworkConnection::onNetworkError);
    connect(m_socket, &QAbstractSocket::hostFound, this, &UpdateProtocolNetworkConnection::onNetworkFoundHost);
    connect(m_socket, &QAbstractSocket::connected, this, &UpdateProtocolNetworkConnection::onNetworkConnected);
    connect(m_socket, &QAbstractSocket::disconnected, this, &UpdateProtocolNetworkConnection::onNetworkDisconnected);
    connect(m_socket, &QIODevice::readyRead, this, &UpdateProtocolNetworkConnection::onNetworkRead);
    connect(m_socket, &QIODevice::bytesWritten, this, &UpdateProtocolNetworkConnection::onBytesWritten);
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const quint32 ip = quint32(m_address[0]) << 24 | quint32(m_address[1]) << 16 | quint32(m_address[2]) << 8 | m_address[3];
    m_socket->connectToHost(QHostAddress(ip), m_port, QIODevice::ReadWrite);
}

void UpdateProtocolNetworkConnection::closeConnection()
{
    m_timer.stop();
    m_awaited = kReqNone;
    m_queued = kReqNone;
    if (m_socket) {
        waitFor(Closing);
        m_socket->disconnectFromHost();
        // An unconnected socket reports nothing more.
        if (m_socket && m_socket->state() == QAbstractSocket::UnconnectedState)
            QTimer::singleShot(0, this, &UpdateProtocolNetworkConnection::doDisconnectNetwork);
        return;
    }
    afterSocketGone();
}

void UpdateProtocolNetworkConnection::afterSocketGone()
{
    switch (m_mode) {
    case 2: waitFor(WaitingToReconnect); break;
    case 1: openConnection(); break;
    default: waitFor(Closed); break;
    }
}

void UpdateProtocolNetworkConnection::doDisconnectNetwork()
{
    if (!m_socket && m_state != Closing)
        return; // already handled
    m_timer.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    afterSocketGone();
}

void UpdateProtocolNetworkConnection::networkDisconnected() { doDisconnectNetwork(); }

void UpdateProtocolNetworkConnection::abortConnection()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_timer.stop();
    afterSocketGone();
}

bool UpdateProtocolNetworkConnection::abort()
{
    if (m_socket) {
        m_timer.stop();
        m_bytesWritten = m_bytesToSend = 0;
        m_decoder.setExpected(kReqNone);
        m_awaited = kReqNone;
        m_mode = 2;
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
        emit connection(false);
        waitFor(WaitingToReconnect);
    }
    return true;
}

void UpdateProtocolNetworkConnection::onNetworkError(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        return; // disconnected() follows
    QTimer::singleShot(0, this, &UpdateProtocolNetworkConnection::doDisconnectNetwork);
    m_state = Closing;
}

void UpdateProtocolNetworkConnection::onNetworkFoundHost() {}

void UpdateProtocolNetworkConnection::onNetworkConnected()
{
    m_timer.stop();
    m_fill = 0;
    resetResponseTimeout();
    waitForResponse(kReqConnectionOpened);
    emit connection(true);
}

void UpdateProtocolNetworkConnection::onNetworkDisconnected()
{
    m_state = Closing;
    emit connection(false);
    QTimer::singleShot(0, this, &UpdateProtocolNetworkConnection::doDisconnectNetwork);
}

void UpdateProtocolNetworkConnection::onNetworkRead()
{
    while (m_socket && m_socket->bytesAvailable() > 0) {
        if (m_fill >= kReceiveBufferSize) {
            // A line longer than the buffer: drop the link rather than read it for ever.
            qWarning("Update protocol: reply line longer than %u bytes, reconnecting", kReceiveBufferSize);
            m_fill = 0;
            m_mode = 1;
            closeConnection();
            return;
        }
        const qint64 n = m_socket->read(m_receive + m_fill, kReceiveBufferSize - m_fill);
        if (n <= 0)
            break;
        m_fill += static_cast<unsigned>(n);
        QPointer<UpdateProtocolNetworkConnection> alive(this);
        QPointer<QTcpSocket> socket(m_socket);
        const unsigned consumed = m_decoder.acceptText(m_receive, m_fill);
        if (!alive)
            return;
        if (consumed >= m_fill) {
            m_fill = 0;
        } else {
            std::memmove(m_receive, m_receive + consumed, m_fill - consumed);
            m_fill -= consumed;
        }
        if (!socket || socket != m_socket)
            return;
    }
    if (m_fill >= kReceiveBufferSize) {
        qWarning("Update protocol: reply line longer than %u bytes, reconnecting", kReceiveBufferSize);
        m_fill = 0;
        m_mode = 1;
        closeConnection();
    }
}

void UpdateProtocolNetworkConnection::onTimerExpired()
{
    switch (m_state) {
    case Closing:
        abortConnection();
        break;
    case Connecting:
        closeConnection();
        break;
    case WaitingToReconnect:
        openConnection();
        break;
    case WaitingForReply:
        m_mode = 1;
        closeConnection();
        emit missedAck();
        break;
    case Idle:
        sendRequest(kReqPing);
        break;
    default:
        break;
    }
}

void UpdateProtocolNetworkConnection::onBytesWritten(qint64 bytes)
{
    if (m_awaited != kReqImageSent || m_bytesToSend == 0)
        return;
    restartTimer();
    m_bytesWritten += static_cast<uint64_t>(bytes);
    if (m_bytesWritten > m_bytesToSend)
        m_bytesWritten = m_bytesToSend;
    const uint32_t percent = static_cast<uint32_t>(m_bytesWritten * 100 / m_bytesToSend);
    if (percent != m_lastPercent) {
        m_lastPercent = percent;
        emit percentageSent(percent);
    }
}

bool UpdateProtocolNetworkConnection::writeAll(const unsigned char* data, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        const qint64 n = m_socket->write(reinterpret_cast<const char*>(data) + done, length - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool UpdateProtocolNetworkConnection::doDownload(const unsigned char* data, unsigned size)
{
    if (m_state != Idle || !m_socket)
        return false;
    m_timer.stop();
    m_bytesWritten = 0;
    m_lastPercent = 0;
    m_bytesToSend = size;
    m_interval = 0;
    if (!writeAll(data, size)) {
        m_bytesWritten = m_bytesToSend = 0;
        m_decoder.setExpected(kReqNone);
        closeConnection();
        emit sendFailed();
        return false;
    }
    // The write and the verification are bounded: 60 s and a second per MiB.
    m_awaited = kReqImageSent;
    m_state = WaitingForReply;
    m_decoder.setExpected(kReqImageSent);
    startTimer(scaled(60000 + static_cast<int>(size / 1024u)));
    return true;
}

bool UpdateProtocolNetworkConnection::send(const unsigned char* data, unsigned length)
{
    if (!m_socket)
        return false;
    if (!writeAll(data, length)) {
        emit sendFailed();
        return false;
    }
    emit sendingText(asciiText(reinterpret_cast<const char*>(data), length));
    return true;
}

void UpdateProtocolNetworkConnection::endExchange()
{
    m_awaited = kReqNone;
    if (m_queued != kReqNone) {
        if (sendDelayedRequest())
            return;
    }
    waitFor(Idle);
}

void UpdateProtocolNetworkConnection::responseReceived(bool ok, UpdateProtocolErrorCodeId code)
{
    const UpdateProtocolReqCmdId awaited = m_awaited;
    if (awaited == kReqPing) {
        endExchange();
        return;
    }
    if (awaited == kReqPrepare || awaited == kReqCommit || awaited == kReqFinish || awaited == kReqReset ||
        awaited == kReqImageSent) {
        m_timer.stop();
        endExchange();
        if (ok)
            emit receivedAck();
        else
            emit receivedNak(code);
        return;
    }
    if (!ok)
        restartTimer();
}

void UpdateProtocolNetworkConnection::rxText(const char* text, unsigned length) { emit receivedText(asciiText(text, length)); }

void UpdateProtocolNetworkConnection::welcomeText(unsigned, unsigned)
{
    if (m_awaited != kReqConnectionOpened)
        return;
    m_awaited = kReqNone;
    sendRequest(kReqDeviceInfo);
}

void UpdateProtocolNetworkConnection::ack() { responseReceived(true, kErrOk); }

void UpdateProtocolNetworkConnection::error(UpdateProtocolErrorCodeId code) { responseReceived(false, code); }

void UpdateProtocolNetworkConnection::deviceInfo(const UpdateProtocolDeviceInfo& info)
{
    if (m_awaited != kReqDeviceInfo) {
        restartTimer();
        return;
    }
    endExchange();
    deviceInfoReceived(info);
}

void UpdateProtocolNetworkConnection::invalidResponse() { restartTimer(); }

void UpdateProtocolNetworkConnection::unexpectedResponse(UpdateProtocolRespCmdId) { restartTimer(); }

void UpdateProtocolNetworkConnection::invalidParameter()
{
    endExchange();
    emit receivedImcompatibleAck();
}

void UpdateProtocolNetworkConnection::verifyReport(unsigned percent)
{
    restartTimer();
    if (m_awaited == kReqImageSent)
        emit percentageVerify(percent);
}

void UpdateProtocolNetworkConnection::eraseReport(unsigned percent)
{
    restartTimer();
    if (m_awaited == kReqCommit)
        emit percentageErased(percent);
}

void UpdateProtocolNetworkConnection::writeReport(unsigned percent)
{
    restartTimer();
    if (m_awaited == kReqCommit)
        emit percentageWritten(percent);
}

// ---- UpdateProtocolController

UpdateProtocolController::UpdateProtocolController(IUpdateProtocolControllerDelegate* delegate, QObject* parent)
    : QObject(parent), m_delegate(delegate)
{
    auto* c = &m_connection;
    connect(c, &UpdateProtocolNetworkConnection::connection, this, &UpdateProtocolController::connectionStatus);
    connect(c, &UpdateProtocolNetworkConnection::sendFailed, this, &UpdateProtocolController::sendFailed);
    connect(c, &UpdateProtocolNetworkConnection::missedAck, this, &UpdateProtocolController::missedAck);
    connect(c, &UpdateProtocolNetworkConnection::receivedAck, this, &UpdateProtocolController::receivedAck);
    connect(c, &UpdateProtocolNetworkConnection::receivedImcompatibleAck, this,
            &UpdateProtocolController::receivedImcompatibleAck);
    connect(c, &UpdateProtocolNetworkConnection::receivedNak, this, &UpdateProtocolController::receivedNak);
    connect(c, &UpdateProtocolNetworkConnection::receivedDeviceInfo, this, &UpdateProtocolController::receivedDeviceInfo);
    connect(c, &UpdateProtocolNetworkConnection::percentageSent, this, &UpdateProtocolController::percentageSent);
    connect(c, &UpdateProtocolNetworkConnection::percentageVerify, this, &UpdateProtocolController::percentageVerify);
    connect(c, &UpdateProtocolNetworkConnection::percentageErased, this, &UpdateProtocolController::percentageErased);
    connect(c, &UpdateProtocolNetworkConnection::percentageWritten, this, &UpdateProtocolController::percentageWritten);
    connect(c, &UpdateProtocolNetworkConnection::sendingText, this, &UpdateProtocolController::sendText);
    connect(c, &UpdateProtocolNetworkConnection::receivedText, this, &UpdateProtocolController::receivedText);
}

UpdateProtocolController::~UpdateProtocolController()
{
    m_connection.QObject::disconnect(this);
    std::memset(m_key, 0, sizeof m_key);
}

void UpdateProtocolController::setState(int state)
{
    m_state = state;
    if (state == Disconnected || state == Connected || state == Ready)
        m_uploaded = false;
    if (state == WaitingToCommit)
        m_uploaded = true;
    if (state != Preparing && state != Transferring)
        m_image = nullptr;
}

bool UpdateProtocolController::connectDevice(const unsigned char* ipv4)
{
    if (m_state == Preparing || m_state == Transferring || m_state == Committing)
        return false;
    m_connection.setRemoteDeviceAddress(ipv4);
    return m_connection.resetConnection();
}

bool UpdateProtocolController::disconnectDevice()
{
    if (m_state == Preparing || m_state == Transferring || m_state == Committing)
        return false;
    return m_connection.disconnect();
}

bool UpdateProtocolController::uploadStart(const unsigned char* data, unsigned size, unsigned chipId, unsigned address)
{
    if (m_state != Ready && m_state != WaitingToCommit)
        return false;
    m_image = data;
    m_imageSize = size;
    const FirmwareKeys::Value constant = FirmwareKeys::uploadKeyConstant();
    std::memcpy(m_key + 20, constant.data(), 20);
    UpdateProtocolDownloadInfo info;
    info.chipId = chipId;
    info.address = address;
    info.size = size;
    m_sha1.getSha1(m_key, sizeof m_key, data, size, info.signature);
    std::memset(m_key + 20, 0, 20);
    if (!m_connection.prepareDownload(info)) {
        m_image = nullptr;
        return false;
    }
    setState(Preparing);
    return true;
}

bool UpdateProtocolController::uploadCancel()
{
    if (m_state != Preparing && m_state != Transferring)
        return false;
    m_connection.abort();
    setState(Connected);
    return true;
}

bool UpdateProtocolController::commit()
{
    if (m_state != WaitingToCommit)
        return false;
    if (m_connection.commitDownload()) {
        setState(Committing);
        return true;
    }
    setState(Ready);
    return false;
}

bool UpdateProtocolController::terminate()
{
    if (m_state < Ready)
        return true;
    if (m_state == Preparing || m_state == Transferring || m_state == Committing)
        return false;
    if (m_connection.terminateDownload()) {
        setState(Finishing);
        return true;
    }
    setState(Ready);
    return false;
}

bool UpdateProtocolController::resetDevice()
{
    if (m_state < Connected)
        return true;
    if (m_state == Ready || m_state == WaitingToCommit) {
        m_connection.resetDevice();
        return true;
    }
    return false;
}

bool UpdateProtocolController::releaseUploadBuffer()
{
    m_image = nullptr;
    return true;
}

bool UpdateProtocolController::validateChallenge(const unsigned char* challenge)
{
    std::memcpy(m_key, challenge, 20);
    return true;
}

void UpdateProtocolController::linkLost()
{
    const int previous = m_state;
    setState(Disconnected);
    if (previous >= Ready && m_delegate)
        m_delegate->networkDeviceRemoved();
}

void UpdateProtocolController::connectionStatus(bool up)
{
    if (up)
        setState(Connected);
    else
        linkLost();
}

void UpdateProtocolController::sendFailed() { linkLost(); }
void UpdateProtocolController::missedAck() { linkLost(); }

void UpdateProtocolController::receivedDeviceInfo(UpdateProtocolDeviceInfo info)
{
    validateChallenge(info.challenge);
    setState(Ready);
    if (m_delegate)
        m_delegate->networkDeviceArrived(info);
}

void UpdateProtocolController::receivedAck()
{
    switch (m_state) {
    case Preparing:
        if (m_connection.doDownload(m_image, m_imageSize)) {
            setState(Transferring);
        } else {
            setState(m_uploaded ? WaitingToCommit : Ready);
            if (m_delegate)
                m_delegate->uploadFailed(kUploadFailedToSend);
        }
        break;
    case Transferring:
        setState(WaitingToCommit);
        if (m_delegate)
            m_delegate->uploadOk();
        break;
    case Committing:
        setState(Ready);
        if (m_delegate)
            m_delegate->commitOk();
        break;
    case Finishing:
        setState(Ready);
        if (m_delegate)
            m_delegate->terminated();
        break;
    default:
        break;
    }
}

void UpdateProtocolController::receivedImcompatibleAck() { receivedAck(); }

UploadErrorCodeId UpdateProtocolController::mapError(UpdateProtocolErrorCodeId code)
{
    switch (code) {
    case kErrSyntax:
    case kErrInvalidValue:
    case kErrUnsupportedRequest:
    case kErrUnsupportedParameter:
    case kErrInvalidSize: return kUploadProtocolMismatch;
    case kErrNoResource: return kUploadNoResource;
    case kErrInvalidState: return kUploadWrongState;
    case kErrChecksumMismatch: return kUploadFailedVerify;
    case kErrCommitFailed: return kUploadFailedToCommit;
    case kErrRejected: return kUploadRejected;
    default: return kUploadDeviceError;
    }
}

void UpdateProtocolController::receivedNak(UpdateProtocolErrorCodeId code)
{
    const UploadErrorCodeId mapped = mapError(code);
    if (m_state == Preparing || m_state == Transferring) {
        setState(m_uploaded ? WaitingToCommit : Ready);
        if (m_delegate)
            m_delegate->uploadFailed(mapped);
    } else if (m_state == Committing) {
        setState(Ready);
        if (m_delegate)
            m_delegate->commitFailed(mapped);
    }
}

void UpdateProtocolController::percentageSent(uint32_t p)
{
    if (m_state == Transferring && m_delegate)
        m_delegate->uploadSendStatus(p);
}

void UpdateProtocolController::percentageVerify(uint32_t p)
{
    if (m_state == Transferring && m_delegate)
        m_delegate->uploadVerifyStatus(p);
}

void UpdateProtocolController::percentageErased(uint32_t p)
{
    if (m_state == Committing && m_delegate)
        m_delegate->commitEraseStatus(p);
}

void UpdateProtocolController::percentageWritten(uint32_t p)
{
    if (m_state == Committing && m_delegate)
        m_delegate->commitWriteStatus(p);
}

void UpdateProtocolController::sendText(QString text)
{
    if (m_delegate)
        m_delegate->sentText(text);
}

void UpdateProtocolController::receivedText(QString text)
{
    if (m_delegate)
        m_delegate->receiveText(text);
}

// ---- UpdateProtocolSessionController

UpdateProtocolSessionController::UpdateProtocolSessionController(QObject* parent)
    : QObject(parent), m_connectTimer(new QTimer(this))
{
    m_connectTimer->setSingleShot(true);
    connect(m_connectTimer, &QTimer::timeout, this, &UpdateProtocolSessionController::deviceConnectTimeout);
}

UpdateProtocolSessionController::~UpdateProtocolSessionController() = default;

void UpdateProtocolSessionController::setConnectTimeoutMsForTesting(int ms) { s_connectTimeoutMs = ms; }

bool UpdateProtocolSessionController::startUpdate(const unsigned char* ipv4)
{
    m_runState = 1;
    m_result = 0;
    m_connectTimer->start(s_connectTimeoutMs);
    delete m_controller;
    m_controller = new UpdateProtocolController(this, this);
    return m_controller->connectDevice(ipv4);
}

void UpdateProtocolSessionController::deviceConnectTimeout()
{
    m_connectTimer->stop();
    m_result = 1;
    if (m_controller) {
        m_controller->setDelegate(nullptr);
        m_controller->deleteLater();
        m_controller = nullptr;
    }
    m_runState = 0;
    emit firmwareUpdated(false);
}

void UpdateProtocolSessionController::endRun()
{
    if (m_runState == 0)
        return;
    if (m_result != 0 && m_controller)
        m_controller->terminate();
    if (m_runState == 1) {
        m_runState = 2;
        if (m_controller)
            m_controller->disconnectDevice();
    }
    m_runState = 0;
    emit firmwareUpdated(m_result == 0);
}

void UpdateProtocolSessionController::finishUpdate() { endRun(); }

void UpdateProtocolSessionController::initProgressReporting()
{
    m_phases = 0;
    m_divisor = 4 * (m_items ? m_items : 1);
    emit firmwareProgress(0);
}

void UpdateProtocolSessionController::updateProgressReporting(unsigned percent)
{
    if (percent > 100)
        percent = 100;
    emit firmwareProgress(static_cast<int>((m_phases * 100 + percent) / m_divisor));
    if (percent == 100 && m_phases < m_divisor)
        ++m_phases;
}

void UpdateProtocolSessionController::networkDeviceArrived(UpdateProtocolDeviceInfo& info)
{
    if (m_runState != 1)
        return;
    m_connectTimer->stop();
    m_info = info;
    m_result = prepareFirmwareItems(m_info, m_items);
    if (m_result != 0)
        return endRun();
    if (m_items == 0)
        return endRun();
    m_current = 0;
    initProgressReporting();
    uploadNextFirmwareItem();
}

void UpdateProtocolSessionController::uploadNextFirmwareItem()
{
    uint8_t chip = 0;
    uint32_t address = 0, size = 0;
    const unsigned char* image = nullptr;
    if (!getFirmwareItem(m_current, chip, address, image, size)) {
        m_result = 3;
        return endRun();
    }
    if (!m_controller || !m_controller->uploadStart(image, size, chip, address)) {
        m_result = 4;
        return endRun();
    }
}

void UpdateProtocolSessionController::uploadOk()
{
    if (++m_current < m_items)
        return uploadNextFirmwareItem();
    if (!m_controller || !m_controller->commit()) {
        m_result = 5;
        endRun();
    }
}

void UpdateProtocolSessionController::uploadFailed(UploadErrorCodeId)
{
    m_result = 4;
    endRun();
}

void UpdateProtocolSessionController::commitFailed(UploadErrorCodeId)
{
    m_result = 5;
    endRun();
}

void UpdateProtocolSessionController::commitOk()
{
    emit firmwareProgress(100);
    m_result = 0;
    endRun();
}

void UpdateProtocolSessionController::terminated() { endRun(); }

void UpdateProtocolSessionController::networkDeviceRemoved()
{
    if (m_runState != 1)
        return;
    m_result = 1;
    endRun();
}
