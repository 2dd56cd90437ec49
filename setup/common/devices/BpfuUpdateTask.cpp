#include "BpfuUpdateTask.h"

#include "BlockProtocolClient.h"
#include "FirmwareImage.h"

#include <QCoreApplication>

#include <stdexcept>

namespace {

// Releases a connection from the event loop: it may be in the middle of emitting a signal.
void releaseLater(std::shared_ptr<BpfuConnectedDevice>&& connection)
{
    if (!connection)
        return;
    auto keep = std::move(connection);
    keep->disconnect();
    QTimer::singleShot(0, QCoreApplication::instance(), [keep] {});
}

} // namespace

using Protocols::FirmwareUpdate::Status;

// ---- BpfuConnectedDevice

BpfuConnectedDevice::BpfuConnectedDevice(const std::shared_ptr<BonjourPotentialDevice>& device)
    : m_device(device), m_client(std::make_shared<BlockProtocolClient>())
{
    m_handler = std::make_unique<FirmwareUpdateClientBlockHandler>(m_client);
    m_handler->registerCallbacks([this](unsigned short port) { onResponsePort(port); },
                                 [this](Status status) { onResponseStatus(status); });
    m_versionNotification = m_version.setNotification([this](ChangeSet<VersionBlockHandler::Change> changes) {
        if (changes.contains(VersionBlockHandler::SoftwareVersionChanged))
            emit softwareVersionReported(QString::fromStdString(m_version.getSoftwareVersion()));
    });
    m_state = ConnectionState::Connecting;
    if (m_device)
        connect(m_device.get(), &BonjourPotentialDevice::resolved, this, &BpfuConnectedDevice::onBonjourDeviceResolved);
    connect(m_client.get(), &BlockProtocolClient::started, this, [this] { updateConnectionState(ConnectionState::Connected); });
    connect(m_client.get(), &BlockProtocolClient::stopped, this, &BpfuConnectedDevice::onClientStopped);
}

BpfuConnectedDevice::~BpfuConnectedDevice()
{
    m_version.removeNotification(m_versionNotification);
    m_client->disconnect(this);
    delete m_socket;
}

void BpfuConnectedDevice::start()
{
    if (!m_device)
        return;
    // A device added by its address has no DNS-SD record to resolve: its address is the host.
    const std::string& host = m_device->host();
    if (!QHostAddress(QString::fromStdString(host)).isNull()) {
        onBonjourDeviceResolved({{host, m_device->port()}});
        return;
    }
    m_device->resolve();
}

std::vector<BlockProtocol::BlockDescription> BpfuConnectedDevice::getBlockDescriptions()
{
    return {m_handler->getBlockDescription(), m_version.getBlockDescription()};
}

void BpfuConnectedDevice::onBonjourDeviceResolved(AddressAndPortPairs addresses)
{
    if (addresses.empty()) {
        qWarning("BpfuConnectedDevice: failed to resolve bonjour device");
        return;
    }
    if (m_client->isRunning() || (m_socket && m_socket->state() != QAbstractSocket::UnconnectedState))
        return;
    m_address = QHostAddress(QString::fromUtf8(addresses.front().first.c_str()));
    delete m_socket;
    m_socket = new QTcpSocket;
    connect(m_socket, &QTcpSocket::connected, this, &BpfuConnectedDevice::connectedDeviceReady);
    m_socket->connectToHost(m_address, addresses.front().second, QIODevice::ReadWrite);
}

void BpfuConnectedDevice::connectedDeviceReady()
{
    m_self = shared_from_this();
    QTcpSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    m_client->start(std::unique_ptr<QIODevice>(socket), getBlockDescriptions());
}

void BpfuConnectedDevice::onResponsePort(unsigned short port)
{
    m_port = port;
    emit updateReady(m_address, port);
}

void BpfuConnectedDevice::onResponseStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit updateStatusChanged(status);
}

void BpfuConnectedDevice::updateConnectionState(ConnectionState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit connectionStateChanged(state);
}

void BpfuConnectedDevice::onClientStopped()
{
    updateConnectionState(ConnectionState::Interrupted);
    // The client is still emitting stopped(): the last reference goes from the event loop.
    if (m_self) {
        auto self = std::move(m_self);
        QTimer::singleShot(0, QCoreApplication::instance(), [self] {});
    }
}

// ---- BpfuUpdateTask

BpfuUpdateTask::BpfuUpdateTask(const std::shared_ptr<BonjourConnectionManager>& manager,
                               const std::shared_ptr<BonjourPotentialDevice>& device)
    : m_manager(manager)
{
    if (!device)
        throw std::runtime_error("GetFirmware: No resources found.");
    m_serial = device->getSerialNumber();
    const auto model = device->getModelInfo();
    if (!model)
        throw std::runtime_error("GetFirmware: No resources found.");
    QString why;
    if (!FirmwareImage::load(*model, device->getProductId(), m_image, &why))
        throw std::runtime_error(why.toStdString());
    m_build = model->buildIdentifier.toLower();
    m_totalWaitSeconds = (model->updateModeLimit + model->operatingSystemLimit).count();

    connect(&m_updater, &TimedProgressUpdater::updateProgress, this,
            [this](int percent) { reportUpdateProgress(static_cast<float>(percent)); });
    connect(&m_connectDeadline, &QTimer::timeout, this, [this] {
        if (m_state == WaitingForConnection || m_state == Requested || m_state == UploadConnecting)
            fail("the device did not take the upload in time");
    });
    m_waitDeadline.setSingleShot(true);
    connect(&m_waitDeadline, &QTimer::timeout, this, [this] {
        if (m_state == Uploading || m_state == Installing || m_state == Reconnecting)
            fail("the device did not finish or come back in time");
    });
    connect(&m_reconnectTimer, &QTimer::timeout, this, &BpfuUpdateTask::createDeviceConnection);
    connect(&m_upload, &QTcpSocket::connected, this, &BpfuUpdateTask::onUpdateSocketConnected);
    connect(&m_upload, &QTcpSocket::bytesWritten, this, &BpfuUpdateTask::onUpdateSocketBytesAcked);
    connect(&m_upload, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if ((m_state == UploadConnecting || m_state == Uploading) && e != QAbstractSocket::RemoteHostClosedError)
            fail("the upload connection failed");
    });
}

BpfuUpdateTask::~BpfuUpdateTask()
{
    releaseLater(std::move(m_connection));
}

void BpfuUpdateTask::updateFirmwareUpdateState(FirmwareUpdateState state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (state == Updated)
        emit firmwareUpdated(0);
    else if (state == Failed)
        emit firmwareUpdated(1);
}

void BpfuUpdateTask::updateFirmware()
{
    if (m_state != NotStarted && m_state != Updated && m_state != Failed)
        return;
    emit firmwareUpdateProgress(-1);
    updateFirmwareUpdateState(WaitingForConnection);
    m_connectDeadline.start(m_connectDeadlineMs);
    m_upload.abort();
    m_written = m_acked = 0;
    createDeviceConnection();
}

void BpfuUpdateTask::createDeviceConnection()
{
    const auto device = m_manager ? m_manager->findFirstExistingDevice(m_serial) : nullptr;
    if (!device)
        return;
    releaseLater(std::move(m_connection));
    m_connection = std::make_shared<BpfuConnectedDevice>(device);
    connect(m_connection.get(), &BpfuConnectedDevice::connectionStateChanged, this, &BpfuUpdateTask::onConnectionStateChange);
    connect(m_connection.get(), &BpfuConnectedDevice::updateStatusChanged, this, &BpfuUpdateTask::onResponseStatus);
    connect(m_connection.get(), &BpfuConnectedDevice::updateReady, this, &BpfuUpdateTask::onUpdateReady);
    connect(m_connection.get(), &BpfuConnectedDevice::softwareVersionReported, this, &BpfuUpdateTask::onSoftwareVersion);
    m_connection->start();
}

void BpfuUpdateTask::onConnectionStateChange(ConnectionState state)
{
    if (state == ConnectionState::Connected && m_state == WaitingForConnection) {
        if (!m_connection) {
            fail("no connection");
            return;
        }
        updateFirmwareUpdateState(Requested);
        m_connection->firmwareHandler().requestFirmwareUpdate(static_cast<unsigned>(m_image.size()));
        return;
    }
    if (state == ConnectionState::Connected && m_state == Reconnecting) {
        m_reconnectTimer.stop();
        // Success only once the device reports the package's build.
        const std::string version = m_connection ? m_connection->versionHandler().getSoftwareVersion() : std::string();
        if (m_connection && version != "0000")
            onSoftwareVersion(QString::fromStdString(version));
        return;
    }
    if (state != ConnectionState::Connected && m_state == Installing) {
        updateFirmwareUpdateState(Reconnecting);
        releaseLater(std::move(m_connection));
        m_reconnectTimer.start(m_reconnectMs);
        return;
    }
    if (state != ConnectionState::Connected && m_state == Reconnecting) {
        releaseLater(std::move(m_connection));
        if (!m_reconnectTimer.isActive())
            m_reconnectTimer.start(m_reconnectMs);
        return;
    }
    if (state == ConnectionState::Interrupted && (m_state == Requested || m_state == UploadConnecting || m_state == Uploading))
        fail("the block connection dropped during the upload");
}

void BpfuUpdateTask::onSoftwareVersion(const QString& version)
{
    if (m_state != Reconnecting || !m_connection || m_connection->connectionState() != ConnectionState::Connected)
        return;
    if (version.toLower() == m_build)
        succeed();
    else
        fail("the device came back with another build");
}

void BpfuUpdateTask::succeed()
{
    m_waitDeadline.stop();
    m_reconnectTimer.stop();
    emit m_updater.stopProgressTimer();
    updateFirmwareUpdateState(Updated);
    emit firmwareUpdateProgress(100);
}

void BpfuUpdateTask::onResponseStatus(Status status)
{
    if (m_state == Failed || m_state == Updated || m_state == NotStarted)
        return;
    if (status == Status::Failed) {
        fail("the device reported Failed");
        return;
    }
    if (status != Status::Complete)
        return;
    // Complete counts only after the whole image went out and was taken.
    if (m_state != Uploading || m_image.empty() || m_acked < m_image.size()) {
        fail("the device reported Complete before the image was uploaded");
        return;
    }
    updateFirmwareUpdateState(Installing);
    m_upload.close();
    m_updater.setRange(0, 100, std::chrono::seconds(m_totalWaitSeconds));
    emit m_updater.startProgressTimer(std::chrono::milliseconds(1000));
    m_waitDeadline.start(static_cast<int>(m_totalWaitSeconds * 1000));
}

void BpfuUpdateTask::onUpdateReady(QHostAddress address, unsigned short port)
{
    if (m_state != Requested)
        return;
    updateFirmwareUpdateState(UploadConnecting);
    m_upload.connectToHost(address, port, QIODevice::ReadWrite);
}

void BpfuUpdateTask::onUpdateSocketConnected()
{
    if (m_state != UploadConnecting)
        return;
    updateFirmwareUpdateState(Uploading);
    m_connectDeadline.stop();
    onUpdateSocketBytesAcked(0);
}

void BpfuUpdateTask::onUpdateSocketBytesAcked(qint64 bytes)
{
    if (m_state != Uploading || m_image.empty())
        return;
    m_acked += static_cast<uint64_t>(bytes);
    if (m_written < m_image.size()) {
        const size_t piece = std::min<size_t>(kPieceSize, m_image.size() - m_written);
        const qint64 n = m_upload.write(reinterpret_cast<const char*>(m_image.data()) + m_written, static_cast<qint64>(piece));
        if (n < 0) {
            fail("the image could not be written");
            return;
        }
        m_written += static_cast<uint64_t>(n);
    } else if (m_acked >= m_image.size()) {
        m_upload.disconnectFromHost();
        // The device's final status is awaited as long as its restart would be.
        if (!m_waitDeadline.isActive())
            m_waitDeadline.start(static_cast<int>(m_totalWaitSeconds * 1000));
    }
    const float x = static_cast<float>(m_written + m_acked) * 100.0f / (2.0f * static_cast<float>(m_image.size()));
    emit firmwareUpdateProgress(static_cast<int>(0.5f * x));
}

void BpfuUpdateTask::reportUpdateProgress(float percent)
{
    if (m_state == Uploading)
        emit firmwareUpdateProgress(static_cast<int>(0.5f * percent));
    else if (m_state == Reconnecting || m_state == Installing)
        emit firmwareUpdateProgress(static_cast<int>(0.5f * percent + 50));
}

void BpfuUpdateTask::fail(const char* why)
{
    if (m_state == Failed || m_state == Updated || m_state == NotStarted)
        return;
    qWarning("Block-protocol firmware update failed: %s", why);
    m_connectDeadline.stop();
    m_waitDeadline.stop();
    m_reconnectTimer.stop();
    emit m_updater.stopProgressTimer();
    m_upload.abort();
    releaseLater(std::move(m_connection));
    updateFirmwareUpdateState(Failed);
}
