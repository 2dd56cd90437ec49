/*
 * Brings up the byte stream to a unit, hands it to the protocol client and turns the client's
 * signals into connection states. The constructor picks the USB or the Bonjour path; both park the
 * opening socket in m_pending, which owns it until onIODeviceConnected moves it into the client or
 * onIODeviceFailed drops it. After that the state follows the client: Connecting on start,
 * Connected on the preamble, Interrupted on stop. The firmware questions compare the unit's
 * VERSION block with the build and hardware revision copied from the model info.
 */
#include "BlockProtocolDevice.h"

#include "USBTunnelTCPSocket.h"
#include "UsbPotentialDevice.h"

#include <QDebug>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>
#include <stdexcept>

namespace {

std::atomic<int> s_retryMs{BlockProtocolDevice::kResolveRetryMs};

QString utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

} // namespace

void BlockProtocolDevice::setResolveRetryMsForTesting(int ms) { s_retryMs = ms; }

BlockProtocolDevice::BlockProtocolDevice(KavoVisibleDevice* visibleDevice,
                                         std::shared_ptr<PotentialDevice> const& potentialDevice)
    : ConnectedDevice(visibleDevice, potentialDevice), m_client(std::make_shared<BlockProtocolClient>(nullptr))
{
    // The strong reference keeps the manager alive: a BonjourPotentialDevice holds it only weakly,
    // and its resolve() does nothing once the manager is gone.
    if (potentialDevice)
        m_manager = potentialDevice->getConnectionManager();
    const auto model = potentialDevice ? potentialDevice->getModelInfo() : nullptr;
    if (!model)
        throw std::runtime_error("PotentialDevice has no ModelInfo");
    m_availableBuild = model->buildIdentifier;
    m_maxHardwareRevision = model->hardwareRevision;

    connect(m_client.get(), &BlockProtocolClient::started, this, &BlockProtocolDevice::onClientStarted);
    connect(m_client.get(), &BlockProtocolClient::receivedPreamble, this, &BlockProtocolDevice::onClientReceivedPreamble);
    connect(m_client.get(), &BlockProtocolClient::stopped, this, &BlockProtocolDevice::onClientStopped);

    connectToPotentialDevice(potentialDevice.get());
}

BlockProtocolDevice::~BlockProtocolDevice()
{
    // The client goes first; its stop must not reach this half-destroyed object.
    if (m_client)
        m_client->disconnect(this);
    m_client.reset();
}

void BlockProtocolDevice::connectToPotentialDevice(PotentialDevice* device)
{
    if (auto* usb = dynamic_cast<UsbPotentialDevice*>(device)) {
        handleUSBDevice(usb);
        return;
    }
    if (auto* bonjour = dynamic_cast<BonjourPotentialDevice*>(device)) {
        handleBonjourDevice(bonjour);
        return;
    }
    throw std::runtime_error("Device not supported");
}

void BlockProtocolDevice::handleUSBDevice(UsbPotentialDevice* device)
{
    if (m_connectStarted)
        return;
    m_connectStarted = true;
    auto socket = std::make_unique<USBTunnelTCPSocket>();
    // Queued, so the slot runs from the event loop: m_pending is set by then even if the tunnel
    // connects inside connectToHost, and the pure virtual getBlockDescriptions is not called while
    // the base constructor is still running.
    connect(socket.get(), &USBTunnelTCPSocket::connected, this, &BlockProtocolDevice::onIODeviceConnected,
            Qt::QueuedConnection);
    // A tunnel that opens and then fails before the stream is handed over ends the attempt.
    connect(socket.get(), &USBTunnelTCPSocket::disconnected, this, &BlockProtocolDevice::onIODeviceFailed,
            Qt::QueuedConnection);
    updateConnectionState(ConnectionState::Connecting);
    // If making the tunnel or connecting throws, the local socket is destroyed with its
    // connections, m_pending stays empty and the reason is kept for connectFailure().
    try {
        auto tunnel = USBTunnel::Create(device->getUSBDevice());
        m_port = kDevicePort;
        socket->connectToHost(tunnel, kDevicePort, QIODevice::ReadWrite);
        m_pending = std::move(socket);
    } catch (const std::exception& e) {
        qDebug() << "Failed to create tunnel:" << e.what();
        m_connectFailure = QString::fromUtf8(e.what());
        updateConnectionState(ConnectionState::Idle);
    }
}

void BlockProtocolDevice::handleBonjourDevice(BonjourPotentialDevice* device)
{
    if (m_connectStarted)
        return;
    m_connectStarted = true;
    updateConnectionState(ConnectionState::Connecting);
    connect(device, &BonjourPotentialDevice::resolved, this, &BlockProtocolDevice::onBonjourDeviceResolved);
    connect(device, &BonjourPotentialDevice::failedToResolve, this, &BlockProtocolDevice::onBonjourDeviceFailedToResolve);

    // A record whose host is already an address needs no resolution; a host name does.
    const QString host = utf8(device->host());
    if (!host.isEmpty() && !QHostAddress(host).isNull())
        onBonjourDeviceResolved({{device->host(), device->port()}});
    else
        device->resolve();
}

void BlockProtocolDevice::onBonjourDeviceResolved(AddressAndPortPairs addresses)
{
    // A device known on several interfaces is asked once per interface, so several answers can
    // come; the first one opens the socket and later ones are dropped while the flag is set.
    if (m_addressTaken)
        return;
    m_addressTaken = true;
    if (addresses.empty()) {
        qWarning("Empty bonjour resolution!");
        if (retryResolution(qobject_cast<BonjourPotentialDevice*>(sender())))
            m_addressTaken = false;
        return;
    }
    const auto& first = addresses.front();
    m_resolvedAddress = QHostAddress(utf8(first.first));
    m_port = first.second;
    auto socket = std::make_unique<QTcpSocket>();
    connect(socket.get(), &QTcpSocket::connected, this, &BlockProtocolDevice::onIODeviceConnected);
    // A unit that refuses or cannot be reached ends the attempt instead of leaving it pending.
    connect(socket.get(), &QTcpSocket::errorOccurred, this, &BlockProtocolDevice::onIODeviceFailed);
    socket->connectToHost(m_resolvedAddress, m_port, QIODevice::ReadWrite);
    m_pending = std::move(socket);
}

void BlockProtocolDevice::onBonjourDeviceFailedToResolve()
{
    m_addressTaken = false;
    retryResolution(qobject_cast<BonjourPotentialDevice*>(sender()));
}

bool BlockProtocolDevice::retryResolution(BonjourPotentialDevice* device)
{
    // Every failed or empty answer uses one attempt, whichever interface it came from. Starting at
    // 15, the first 14 failures schedule a retry; the 15th sees before == 1 and ends as
    // Interrupted.
    const int before = m_resolveAttempts--;
    if (before > 1 && device) {
        QPointer<BonjourPotentialDevice> target(device);
        // `this` as context drops the timer with this object, while the QPointer covers the
        // potential device vanishing during the wait.
        QTimer::singleShot(s_retryMs.load(), this, [target] {
            if (target)
                target->resolve();
        });
        return true;
    }
    updateConnectionState(ConnectionState::Interrupted);
    return false;
}

void BlockProtocolDevice::onIODeviceConnected()
{
    QObject* socket = sender();
    if (socket)
        socket->disconnect(this);
    // Only the socket still parked counts; a late queued signal from another one finds m_pending
    // empty or different.
    if (!m_pending || m_pending.get() != socket)
        return;
    auto descriptions = getBlockDescriptions();
    m_client->start(std::move(m_pending), std::move(descriptions));
}

void BlockProtocolDevice::onIODeviceFailed()
{
    QObject* socket = sender();
    if (!m_pending || m_pending.get() != socket)
        return;
    qWarning() << "Block protocol connection failed:" << (m_pending->errorString().isEmpty() ? QStringLiteral("closed") : m_pending->errorString());
    socket->disconnect(this);
    // The socket may be emitting this very signal, so it is deleted from the event loop rather
    // than here.
    m_pending.release()->deleteLater();
    updateConnectionState(ConnectionState::Interrupted);
}

void BlockProtocolDevice::onClientStarted() { updateConnectionState(ConnectionState::Connecting); }

void BlockProtocolDevice::onClientReceivedPreamble() { updateConnectionState(ConnectionState::Connected); }

void BlockProtocolDevice::onClientStopped()
{
    updateConnectionState(ConnectionState::Interrupted);
    emit disconnected();
}

bool BlockProtocolDevice::reconnect()
{
    // The saved address is used without a new resolution, so a device that never got one cannot
    // reconnect; a client still running or finishing its last block must end first.
    if (getConnectionType() != ConnectionType::Ethernet || m_resolvedAddress.isNull() || !m_client
        || m_client->isRunning() || m_client->isStopping())
        return false;
    if (m_pending)
        return true; // an attempt is under way
    auto socket = std::make_unique<QTcpSocket>();
    connect(socket.get(), &QTcpSocket::connected, this, &BlockProtocolDevice::onIODeviceConnected);
    connect(socket.get(), &QTcpSocket::errorOccurred, this, &BlockProtocolDevice::onIODeviceFailed);
    updateConnectionState(ConnectionState::Connecting);
    socket->connectToHost(m_resolvedAddress, m_port, QIODevice::ReadWrite);
    m_pending = std::move(socket);
    return true;
}

void BlockProtocolDevice::close()
{
    if (m_client)
        m_client->stop();
}

QString BlockProtocolDevice::getConnectionInfo() const
{
    const QString where = getConnectionType() == ConnectionType::USB ? QStringLiteral("USB") : m_resolvedAddress.toString();
    return QStringLiteral("Block Protocol, %1:%2").arg(where).arg(m_port);
}

QString BlockProtocolDevice::getCurrentBuildIdentifierString() const { return utf8(m_version.getSoftwareVersion()); }

QString BlockProtocolDevice::getCurrentReleaseVersionString() const { return utf8(m_version.getReleaseVersion()); }

uint16_t BlockProtocolDevice::getCurrentHardwareRevision() const
{
    bool ok = false;
    // Surrounding blanks and a 0x prefix are accepted: "0201" and "0x201" both give 0x0201.
    // "12345" exceeds 16 bits and falls back to 0x100.
    const qulonglong value = utf8(m_version.getHardwareRevision()).trimmed().toULongLong(&ok, 16);
    if (!ok || value > 0xffffu)
        return 0x100;
    return static_cast<uint16_t>(value);
}

bool BlockProtocolDevice::isCompatibleHardware() const
{
    // Nothing the unit has not reported, and nothing unreadable, counts as compatible.
    if (!m_version.hasHardwareRevision())
        return false;
    // Parsed again here because getCurrentHardwareRevision() turns unreadable text into 0x100,
    // which could pass as a real revision.
    bool ok = false;
    const qulonglong value = utf8(m_version.getHardwareRevision()).trimmed().toULongLong(&ok, 16);
    if (!ok || value > 0xffffu)
        return false;
    // Only the high byte of the unit's revision counts against the limit: with a maximum of
    // 0x0200, 0x0203 becomes 0x0200 and passes, 0x0300 does not.
    return (getCurrentHardwareRevision() & 0xff00u) <= m_maxHardwareRevision;
}

bool BlockProtocolDevice::getFirmwareUpdateAvailable() const
{
    // Any differing build counts, older or newer, as no order is worked out here; a unit that has
    // not reported its hardware revision is ruled out by the check below.
    if (getCurrentBuildIdentifierString().compare(m_availableBuild, Qt::CaseInsensitive) == 0)
        return false;
    return isCompatibleHardware();
}
