#include "ConnectedDevice.h"

#include "BlockProtocolClient.h"
#include "KavoProductCard.h"
#include "KavoVisibleDevice.h"

FirmwareUpdateInfo::~FirmwareUpdateInfo() = default;

ConnectedDevice::ConnectedDevice(KavoVisibleDevice* visible, std::shared_ptr<PotentialDevice> const& device)
    : QObject(nullptr), m_visible(visible), m_device(device)
{
    registerConnectionStateMetaType();
    if (m_visible)
        connect(m_visible, &QObject::destroyed, this, [this] { m_visible = nullptr; });
}

ConnectedDevice::~ConnectedDevice() = default;

void ConnectedDevice::close() { emit disconnected(); }

bool ConnectedDevice::identityConfirmed() const
{
    const QString reported = getReportedUniqueId();
    return m_visible && !reported.isEmpty() && reported.toLower() == m_visible->uniqueId();
}

ConnectionType ConnectedDevice::getConnectionType() const
{
    return m_device ? m_device->getConnectionType() : ConnectionType::None;
}

void ConnectedDevice::updateConnectionState(ConnectionState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit connectionStateChanged(state);
}

QString ConnectedDevice::getCurrentBuildIdentifierString() const
{
    return m_device ? m_device->getBuildIdentifier() : QString();
}

QString ConnectedDevice::getAvailableBuildIdentifierString() const
{
    return m_visible ? m_visible->availableBuildIdentifier() : QString();
}

QString ConnectedDevice::getCurrentReleaseVersionString() const
{
    return m_device ? m_device->getReleaseVersion() : QString();
}

QString ConnectedDevice::getAvailableReleaseVersionString() const
{
    return m_visible ? m_visible->availableFirmwareString() : QString();
}

bool ConnectedDevice::isCompatibleHardware() const { return m_visible && m_visible->isCompatibleHardware(); }

bool ConnectedDevice::getFirmwareUpdateAvailable() const { return m_visible && m_visible->firmwareUpdateAvailable(); }

// ---- ConnectionLostDialog ------------------------------------------------------------------

ConnectionLostDialog::ConnectionLostDialog(QMainWindow* mainWindow, QString const& deviceWord)
    : CommonDialog(tr("Connection Lost"), mainWindow), m_deviceWord(deviceWord)
{
}

void ConnectionLostDialog::setConnectionState(ConnectionState state)
{
    m_state = state;
    updateDialog();
}

void ConnectionLostDialog::setConnectionType(ConnectionType type)
{
    m_type = type;
    updateDialog();
}

void ConnectionLostDialog::setAnswersSlowly(bool slow)
{
    m_slow = slow;
    updateDialog();
}

void ConnectionLostDialog::updateDialog()
{
    QString heading;
    QString body;
    if (m_slow && m_state == ConnectionState::Interrupted) {
        heading = tr("The Device Answers Too Slowly");
        //: %1 is the device's short model name, %2 a number of seconds.
        body = tr("Your %1 did not answer within %2 seconds, so the connection was closed. Close this message to "
                  "connect again.").arg(m_deviceWord, QString::number(BlockProtocolClient::kResponseTimeoutMs / 1000));
    } else if (m_type == ConnectionType::Ethernet && m_state == ConnectionState::Interrupted) {
        heading = tr("Network Disconnected!");
        //: %1 is the device's short model name.
        body = tr("Please check that your %1 and computer are connected to the network and powered on.").arg(m_deviceWord);
    } else if (m_type == ConnectionType::USB && m_state == ConnectionState::Interrupted) {
        heading = tr("USB Disconnected!");
        //: %1 is the device's short model name.
        body = tr("Please check that your %1 is connected via USB and powered on.").arg(m_deviceWord);
    } else {
        //: %1 is the device's short model name.
        heading = tr("%1 Disconnected!").arg(m_deviceWord);
        //: %1 is the device's short model name.
        body = tr("Please check that your %1 is connected and powered on.").arg(m_deviceWord);
    }
    showTwoTexts(heading, body);
    showOneButton(tr("Close"));
}

// ---- KavoLegacySettingsPage ----------------------------------------------------------------

KavoLegacySettingsPage::KavoLegacySettingsPage(KavoProductCard* card, std::shared_ptr<ConnectedDevice> device)
    : SettingsPage(card), m_device(std::move(device))
{
    setSettingsButtonVisible(false);
}

void KavoLegacySettingsPage::closeDevice()
{
    if (!m_device)
        return;
    connect(m_device.get(), &ConnectedDevice::disconnected, this, &SettingsPage::closePage, Qt::UniqueConnection);
    m_device->close();
}

void KavoLegacySettingsPage::onCancelPressed()
{
    for (int i = 0; i < numTabs(); ++i) {
        if (auto* tab = qobject_cast<KavoLegacySettingsTab*>(getTab(i)))
            tab->revertChanges();
    }
    closeDevice();
}

void KavoLegacySettingsPage::onSavePressed()
{
    for (int i = 0; i < numTabs(); ++i) {
        if (auto* tab = qobject_cast<KavoLegacySettingsTab*>(getTab(i)))
            tab->applyChanges();
    }
    closeDevice();
}
