// The switcher plug-in's family.
#include "IxorKavoFamily.h"

#include "ExternalApp.h"
#include "HighDpiPixmap.h"
#include "IxorKavoConnectedDevice.h"
#include "IxorKavoDeviceHelper.h"
#include "IxorKavoDialogs.h"
#include "KavoProductCard.h"
#include "KavoVisibleDevice.h"

#include <QDebug>
#include <QHostAddress>
#include <QMetaObject>
#include <QTimer>

namespace {

std::shared_ptr<IxorKavoConnectedDevice> asIxor(std::shared_ptr<ConnectedDevice> const& device)
{
    return std::dynamic_pointer_cast<IxorKavoConnectedDevice>(device);
}

void closeDialog(QWidget* dialog)
{
    if (!dialog)
        return;
    dialog->hide();
    dialog->deleteLater();
}

} // namespace

IxorKavoFamily::IxorKavoFamily(QString name, QSet<QString> const& serviceTypes, QMainWindow* mainWindow)
    : KavoFamily(std::move(name), serviceTypes, mainWindow)
{
    connect(this, &Family::deviceArrived, this, &IxorKavoFamily::onDeviceArrived);
}

IxorKavoFamily::~IxorKavoFamily()
{
    closeDialog(m_launchDialog);
    closeDialog(m_updateDialog);
    if (m_controlAppConnection)
        m_controlAppConnection->close();
    if (m_updateCheckConnection)
        m_updateCheckConnection->close();
}

void IxorKavoFamily::onDeviceArrived(VisibleDevice* device)
{
    const std::shared_ptr<KavoVisibleDevice> visible = lookupDevice(device);
    if (!visible || !visible->currentPotentialDevice())
        return;
    const uint16_t productId = visible->currentPotentialDevice()->getProductId();
    if (!IxorKavoDeviceHelper::IsModelSupported(productId))
        return;
    const int mask = IxorKavoDeviceHelper::ControlAppFlags(productId);
    if (mask == 0)
        return;
    visible->setControlAppIcons(GetHighDpiPixmapIfRequired(QStringLiteral(":/IxorControl")),
                                GetHighDpiPixmapIfRequired(QStringLiteral(":/IxorControlHover")));
    std::set<ConnectionType> allowed;
    if (mask & 1)
        allowed.insert(ConnectionType::USB);
    if (mask & 2)
        allowed.insert(ConnectionType::Ethernet);
    std::weak_ptr<KavoVisibleDevice> weak = visible;
    visible->setControlAppSettings(
        [weak, allowed] {
            const auto v = weak.lock();
            if (!v)
                return false;
            const auto devices = v->potentialDevices();
            for (const auto& d : devices)
                if (d && allowed.count(d->getConnectionType()))
                    return true;
            return false;
        },
        [this, allowed](std::shared_ptr<KavoVisibleDevice> v) { showControlAppAction(allowed, v); });
}

void IxorKavoFamily::showDevice(VisibleDevice* device, bool checkForUpdate)
{
    const std::shared_ptr<KavoVisibleDevice> visible = lookupDevice(device);
    if (!visible)
        return;
    const std::shared_ptr<PotentialDevice> current = visible->currentPotentialDevice();
    if (!current) {
        qDebug() << "IxorKavoFamily: no potential device to open for" << visible->deviceName();
        return;
    }
    for (const auto& d : visible->potentialDevices()) {
        if (d && !d->updateFirmwareBeforeConnecting()) {
            if (showDeviceWithUpdateConnectionCondition(visible, checkForUpdate))
                return;
            break;
        }
    }
    if (checkForUpdate && current->updateFirmwareBeforeConnecting() && visible->firmwareUpdateAvailable()) {
        updateDevice(device, true, visible->firmwareUpdateRequired());
        return;
    }
    auto* card = new KavoProductCard(visible.get(), mainWindow());
    connect(card, &KavoProductCard::firmwareUpdateRequested, this,
            [this, device](bool b) { updateDevice(device, b, true); });
    card->show();
    card->raise();
}

bool IxorKavoFamily::showDeviceWithUpdateConnectionCondition(std::shared_ptr<KavoVisibleDevice> const& visible,
                                                             bool checkForUpdate)
{
    const std::shared_ptr<PotentialDevice> current = visible->currentPotentialDevice();
    if (!current || !IxorKavoDeviceHelper::IsModelSupported(current->getProductId()) ||
        !IxorKavoDeviceHelper::CanRecordOrStream(current->getProductId()))
        return false;
    {
        // Made only to learn its type; closed at once so it keeps no connection.
        const std::shared_ptr<ConnectedDevice> probe = visible->createConnectedDevice();
        const bool ixor = asIxor(probe) != nullptr;
        if (probe)
            probe->close();
        if (!ixor)
            return false;
    }
    VisibleDevice* device = visible.get();
    if (checkForUpdate && current->updateFirmwareBeforeConnecting() && visible->firmwareUpdateAvailable()) {
        const bool required = visible->firmwareUpdateRequired();
        checkConnectionAndUpdate(visible, true, [this, device, required] { updateDevice(device, false, required); });
        return true;
    }
    auto* card = new KavoProductCard(visible.get(), mainWindow());
    std::weak_ptr<KavoVisibleDevice> weak = visible;
    connect(card, &KavoProductCard::firmwareUpdateRequested, this, [this, device, weak](bool b) {
        if (!b) {
            KavoFamily::updateDevice(device);
            return;
        }
        if (const auto v = weak.lock())
            checkConnectionAndUpdate(v, false, [this, device] { KavoFamily::updateDevice(device); });
    });
    card->show();
    card->raise();
    return true;
}

void IxorKavoFamily::checkConnectionAndUpdate(std::shared_ptr<KavoVisibleDevice> const& visible, bool fromOpen,
                                              std::function<void()> update)
{
    if (m_updateCheckConnection) {
        m_updateCheckConnection->close();
        m_updateCheckConnection.reset();
    }
    const std::shared_ptr<IxorKavoConnectedDevice> connection = asIxor(visible->createConnectedDevice());
    if (!connection)
        return;
    m_updateCheckConnection = connection;
    VisibleDevice* device = visible.get();
    std::weak_ptr<KavoVisibleDevice> weak = visible;
    IxorKavoConnectedDevice* raw = connection.get();
    connect(raw, &ConnectedDevice::connectionStateChanged, this,
            [this, raw, device, weak, fromOpen, update](ConnectionState state) {
                if (state != ConnectionState::Connected) {
                    QMetaObject::invokeMethod(this, "updateDialogClose", Qt::QueuedConnection);
                    return;
                }
                if (raw->getIsRecording() || raw->getIsStreaming()) {
                    closeDialog(m_updateDialog);
                    auto* dialog = new ConfirmRecordAndStreamFirmwareUpdateDialog(mainWindow(), fromOpen);
                    m_updateDialog = dialog;
                    connect(dialog, &CommonDialog::yesClicked, this, [this, update] {
                        update();
                        QMetaObject::invokeMethod(this, "updateDialogClose", Qt::QueuedConnection);
                    });
                    connect(dialog, &CommonDialog::noClicked, this, [this, device, fromOpen] {
                        if (fromOpen)
                            showDevice(device, false);
                        QMetaObject::invokeMethod(this, "updateDialogClose", Qt::QueuedConnection);
                    });
                    dialog->show();
                    dialog->raise();
                    return;
                }
                const auto v = weak.lock();
                const bool required = fromOpen ? (v && v->firmwareUpdateRequired()) : true;
                updateDevice(device, true, required);
                QMetaObject::invokeMethod(this, "updateDialogClose", Qt::QueuedConnection);
            },
            Qt::DirectConnection);
}

void IxorKavoFamily::showControlAppAction(std::set<ConnectionType> const& allowed,
                                          std::shared_ptr<KavoVisibleDevice> const& visible)
{
    if (!visible)
        return;
    std::shared_ptr<PotentialDevice> chosen = visible->currentPotentialDevice();
    if (!chosen || !allowed.count(chosen->getConnectionType())) {
        for (const auto& d : visible->potentialDevices()) {
            if (d && allowed.count(d->getConnectionType())) {
                chosen = d;
                break;
            }
        }
    }
    if (!chosen) {
        qDebug() << "IxorKavoFamily: no potential device for the control program";
        return;
    }
    controlAppDialogClose();
    auto* dialog = new LaunchControlAppDialog(mainWindow(), IxorKavoDeviceHelper::CategoryName(chosen->getProductId(), false));
    m_launchDialog = dialog;
    connect(dialog, &CommonDialog::closeClicked, this, &IxorKavoFamily::controlAppDialogClose);
    if (chosen->getConnectionType() == ConnectionType::Ethernet) {
        dialog->setStatus(LaunchControlAppDialog::Launching);
        dialog->show();
        dialog->raise();
    }
    const std::shared_ptr<IxorKavoConnectedDevice> connection = asIxor(visible->createConnectedDevice(chosen));
    if (!connection)
        return;
    m_controlAppConnection = connection;
    VisibleDevice* device = visible.get();
    IxorKavoConnectedDevice* raw = connection.get();
    connect(raw, &ConnectedDevice::connectionStateChanged, this,
            [this, raw, device](ConnectionState state) {
                if (!m_launchDialog || m_controlAppConnection.get() != raw)
                    return;
                if (state == ConnectionState::Connected) {
                    if (!raw->getFirmwareUpdateAvailable()) {
                        launchControlApp();
                        return;
                    }
                    connect(m_launchDialog, &CommonDialog::yesClicked, this,
                            [this, device] { KavoFamily::updateDevice(device); });
                    connect(m_launchDialog, &CommonDialog::noClicked, this, &IxorKavoFamily::launchControlApp,
                            Qt::UniqueConnection);
                    m_launchDialog->setStatus(raw->getIsRecording() || raw->getIsStreaming()
                                                  ? LaunchControlAppDialog::UpdateAvailableWhileBusy
                                                  : LaunchControlAppDialog::UpdateAvailable);
                    m_launchDialog->show();
                    m_launchDialog->raise();
                } else if (state == ConnectionState::Interrupted) {
                    // Shown for USB devices too: the user learns that nothing started.
                    m_launchDialog->setStatus(LaunchControlAppDialog::ConnectionFailed);
                    m_launchDialog->show();
                    m_launchDialog->raise();
                }
            },
            Qt::DirectConnection);
    // Socket errors before the block protocol starts are not reported by the connection.
    QTimer::singleShot(m_launchTimeoutMs, this, [this, raw] {
        if (!m_launchDialog || m_controlAppConnection.get() != raw ||
            raw->getConnectionState() == ConnectionState::Connected)
            return;
        m_launchDialog->setStatus(LaunchControlAppDialog::ConnectionFailed);
        m_launchDialog->show();
        m_launchDialog->raise();
    });
}

void IxorKavoFamily::launchControlApp()
{
    if (m_launchDialog) {
        if (m_controlAppConnection) {
            const ConnectionType type = m_controlAppConnection->getConnectionType();
            if (type == ConnectionType::Ethernet)
                SharedIpAddress::getInstance()->writeIpAddress(
                    QHostAddress(m_controlAppConnection->getCurrentIpAddress().address).toString());
            else if (type == ConnectionType::USB)
                SharedIpAddress::getInstance()->writeIpAddress(QStringLiteral("0.0.0.0"));
        }
        if (!ExternalApp::launchControlApp()) {
            // No stale address for a later start of the control program.
            SharedIpAddress::getInstance()->writeIpAddress(QString());
            m_launchDialog->setStatus(LaunchControlAppDialog::ControlAppNotFound);
            m_launchDialog->show();
            m_launchDialog->raise();
            return;
        }
    }
    QMetaObject::invokeMethod(this, "controlAppDialogClose", Qt::QueuedConnection);
}

void IxorKavoFamily::controlAppDialogClose()
{
    closeDialog(m_launchDialog);
    m_launchDialog.clear();
    if (m_controlAppConnection) {
        const auto connection = std::move(m_controlAppConnection);
        m_controlAppConnection.reset();
        connection->close();
    }
}

void IxorKavoFamily::updateDialogClose()
{
    closeDialog(m_updateDialog);
    m_updateDialog.clear();
    if (m_updateCheckConnection) {
        const auto connection = std::move(m_updateCheckConnection);
        m_updateCheckConnection.reset();
        connection->close();
    }
}
