#include "FerryLinkFamily.h"

#include "ConnectedDevice.h"
#include "FerryLinkConnectedDevice.h"
#include "FerryLinkFirmwareUpdateDialog.h"
#include "FirmwareUpdateController.h"
#include "KavoProductCard.h"
#include "KavoVisibleDevice.h"

#include <QMetaType>

FerryLinkFamily::FerryLinkFamily(QMainWindow* mainWindow)
    : KavoFamily(QStringLiteral("FerryLink"), {QStringLiteral("_vyn_blockcfg._tcp")}, mainWindow)
{
}

FerryLinkFamily::~FerryLinkFamily()
{
    release();
}

void FerryLinkFamily::release()
{
    QObject::disconnect(m_stateConnection);
    m_stateConnection = {};
    m_device.reset();
}

void FerryLinkFamily::showDevice(VisibleDevice* device, bool checkFirmware)
{
    const auto visible = lookupDevice(device);
    if (!visible)
        return;
    qRegisterMetaType<ConnectionState>("ConnectionState");
    if (m_device && m_device->getVisibleDevice() == visible.get()) {
        onConnectionChanged(m_device->getConnectionState(), checkFirmware);
        return;
    }
    release();
    m_device = visible->createConnectedDevice();
    if (!m_device)
        return;
    m_stateConnection = connect(
        m_device.get(), &ConnectedDevice::connectionStateChanged, this,
        [this, checkFirmware](ConnectionState state) { onConnectionChanged(state, checkFirmware); }, Qt::QueuedConnection);
    onConnectionChanged(m_device->getConnectionState(), checkFirmware);
}

void FerryLinkFamily::onConnectionChanged(ConnectionState state, bool checkFirmware)
{
    if (!m_device)
        return;
    if (state == ConnectionState::Connecting)
        return;
    if (state != ConnectionState::Connected && state != ConnectionState::Idle) {
        release();
        return;
    }
    KavoVisibleDevice* visible = m_device->getVisibleDevice();
    const auto potential = m_device->getPotentialDevice();
    const bool required = potential && potential->firmwareUpdateRequired();
    const bool wanted = checkFirmware && (m_device->getFirmwareUpdateAvailable() || required);
    if (state == ConnectionState::Idle) {
        // No tunnel (a unit in its bootloader has none): the device is kept for the update it
        // needs; otherwise the attempt has failed.
        if (visible && wanted && dynamic_cast<FerryLinkConnectedDevice*>(m_device.get())) {
            updateDevice(visible, true, required);
            return;
        }
        release();
        return;
    }
    if (!visible)
        return;
    if (wanted) {
        updateDevice(visible, true, required);
        return;
    }
    auto* card = new KavoProductCard(m_device, mainWindow());
    card->setForceUpdateAlwaysEnabled(true);
    connect(card, &KavoProductCard::firmwareUpdateRequested, this,
            [this, visible](bool) { updateDevice(visible, true, true); });
    card->show();
    card->raise();
}

void FerryLinkFamily::updateDevice(VisibleDevice* device, bool askFirst, bool required)
{
    const auto visible = lookupDevice(device);
    if (!visible || !m_device || m_device->getVisibleDevice() != visible.get())
        return;
    if (!dynamic_cast<FerryLinkConnectedDevice*>(m_device.get()))
        return;
    KavoFamily::updateDevice(device, askFirst, required);
}

FirmwareUpdateDialog* FerryLinkFamily::createFirmwareUpdateDialog(KavoVisibleDevice* visible)
{
    const auto* device = dynamic_cast<FerryLinkConnectedDevice*>(m_device.get());
    const bool streaming = device && device->getVisibleDevice() == visible && device->isStreaming();
    auto* dialog = new FerryLinkFirmwareUpdateDialog(mainWindow(), streaming);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}
