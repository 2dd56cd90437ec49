#include "FerryLinkFactories.h"

#include "BpfuUpdateTask.h"
#include "DfuUpgradeTask.h"
#include "FerryLinkConnectedDevice.h"
#include "FerryLinkProducts.h"
#include "StatsApplet.h"

#include <QDebug>

#include <exception>

namespace {
void debugFailure(const char* what, const std::exception& e)
{
    qDebug().noquote() << QString::fromLatin1(what) + QString::fromUtf8(e.what());
}
} // namespace

bool FerryLink::FerryLinkUsbPotentialDevice::firmwareUpdateRequired() const
{
    const uint8_t mode = getBootMode();
    return mode == 10 || mode == 11;
}

std::shared_ptr<ConnectedDevice> FerryLink::BlockProtocolDeviceFactory(KavoVisibleDevice* visible,
                                                                       std::shared_ptr<PotentialDevice> const& device)
{
    if (!device || device->getProductId() != kProductId)
        return nullptr;
    try {
        return std::make_shared<FerryLinkConnectedDevice>(visible, device);
    } catch (const std::exception& e) {
        debugFailure("Unable to create connected device: ", e);
    }
    return nullptr;
}

QSharedPointer<DeviceFirmwareUpdater> FerryLink::USBFirmwareUpdaterBuilder(std::shared_ptr<UsbConnectionManager> const& manager,
                                                                           std::shared_ptr<UsbPotentialDevice> const& device)
{
    if (!device)
        return nullptr;
    try {
        return QSharedPointer<DeviceFirmwareUpdater>(new DfuUpgradeTask(manager, device), &QObject::deleteLater);
    } catch (const std::exception& e) {
        debugFailure("Unable to create firmware updater: ", e);
    }
    return nullptr;
}

QSharedPointer<DeviceFirmwareUpdater>
FerryLink::EthernetFirmwareUpdateBuilder(std::shared_ptr<BonjourConnectionManager> const& manager,
                                         std::shared_ptr<BonjourPotentialDevice> const& device)
{
    if (!device)
        return nullptr;
    try {
        return QSharedPointer<DeviceFirmwareUpdater>(new BpfuUpdateTask(manager, device), &QObject::deleteLater);
    } catch (const std::exception& e) {
        debugFailure("Unable to create firmware updater: ", e);
    }
    return nullptr;
}

std::shared_ptr<UsbPotentialDevice> FerryLink::PotentialUsbDeviceBuilder(std::shared_ptr<UsbConnectionManager> const& manager,
                                                                         Vyn::USB::IUSBDevice* usbDevice)
{
    try {
        return std::make_shared<FerryLinkUsbPotentialDevice>(manager, usbDevice);
    } catch (const std::exception& e) {
        debugFailure("Unable to create USB tunnel device: ", e);
    }
    return nullptr;
}

std::shared_ptr<BonjourPotentialDevice>
FerryLink::PotentialBonjourDeviceBuilder(std::shared_ptr<BonjourConnectionManager> const& manager, BonjourInfo const& record)
{
    try {
        return std::make_shared<BonjourPotentialDevice>(manager, record);
    } catch (const std::exception& e) {
        debugFailure("Unable to connect to bonjour device: ", e);
    }
    return nullptr;
}

QWidget* FerryLink::USBAppletBuilder(KavoVisibleDevice* visible, std::shared_ptr<UsbPotentialDevice> const& device)
{
    if (!device)
        return nullptr;
    const uint8_t mode = device->getBootMode();
    if (mode == 2 || (mode >= 10 && mode <= 12))
        return nullptr;
    return AppletBuilder(visible, device);
}

QWidget* FerryLink::EthernetAppletBuilder(KavoVisibleDevice* visible, std::shared_ptr<BonjourPotentialDevice> const& device)
{
    return AppletBuilder(visible, device);
}

QWidget* FerryLink::AppletBuilder(KavoVisibleDevice* visible, std::shared_ptr<PotentialDevice> const& device)
{
    if (!device || device->getProductId() != kProductId)
        return nullptr;
    try {
        // The applet runs a connection of its own beside the card's.
        return new StatsApplet(std::make_unique<FerryLinkConnectedDevice>(visible, device), nullptr);
    } catch (const std::exception& e) {
        debugFailure("Unable to create connected device: ", e);
    }
    return nullptr;
}
