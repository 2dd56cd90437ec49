// The switcher plug-in's factories.
#include "IxorKavoFactories.h"

#include "DfuUpgradeTask.h"
#include "EthernetUpgradeTask.h"
#include "IxorKavoConnectedDevice.h"
#include "IxorKavoDeviceHelper.h"
#include "IxorKavoUsbRpcConnectedDevice.h"
#include "KavoFamily.h"
#include "VynUSB.h"

#include <QDebug>

#include <exception>
#include <stdexcept>

namespace {
constexpr int kBlockProtocolPort = 9977;

uint16_t usbProductId(Vyn::USB::IUSBDevice* device)
{
    uint16_t id = 0;
    if (device)
        device->GetDeviceProduct(&id);
    return id;
}
} // namespace

void IxorKavoLegacyBonjourConnectionManager::resolveBonjourDevice(BonjourInfo const& record)
{
    if (KavoFamily* family = getFamily())
        emit family->bonjourResolveRequestedWithPort(record, kBlockProtocolPort);
}

std::shared_ptr<UsbPotentialDevice> IxorKavo::UsbPotentialDeviceBuilder(std::shared_ptr<UsbConnectionManager> const& manager,
                                                                        Vyn::USB::IUSBDevice* usbDevice)
{
    if (!IxorKavoDeviceHelper::IsModelSupported(usbProductId(usbDevice)))
        return nullptr;
    try {
        return std::make_shared<IxorKavoUsbRpcPotentialDevice>(manager, usbDevice);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Unable to connect to RPC device: " + QString::fromUtf8(e.what());
    }
    try {
        auto device = std::make_shared<UsbPotentialDevice>(manager, usbDevice);
        const uint8_t mode = device->getBootMode();
        if (mode >= 10 && mode <= 12)
            return device;
        if (mode < 3)
            throw std::runtime_error("Device is not in the bootloader");
        return nullptr;
    } catch (const std::exception& e) {
        qDebug().noquote() << "Unable to create USB device: " + QString::fromUtf8(e.what());
    }
    return nullptr;
}

QSharedPointer<DeviceFirmwareUpdater> IxorKavo::UsbFirmwareUpdaterBuilder(std::shared_ptr<UsbConnectionManager> const& manager,
                                                                          std::shared_ptr<UsbPotentialDevice> const& device)
{
    if (!device || !IxorKavoDeviceHelper::IsModelSupported(device->getProductId()))
        return nullptr;
    return QSharedPointer<DeviceFirmwareUpdater>(new DfuUpgradeTask(manager, device), &QObject::deleteLater);
}

std::shared_ptr<ConnectedDevice> IxorKavo::UsbConnectedDeviceFactory(KavoVisibleDevice* visible,
                                                                     std::shared_ptr<UsbPotentialDevice> const& device)
{
    if (!device || !IxorKavoDeviceHelper::IsModelSupported(device->getProductId()))
        return nullptr;
    return std::make_shared<IxorKavoUsbRpcConnectedDevice>(visible, device);
}

std::shared_ptr<BonjourPotentialDevice>
IxorKavo::BonjourPotentialDeviceBuilder(std::shared_ptr<BonjourConnectionManager> const& manager, BonjourInfo const& record)
{
    try {
        return std::make_shared<IxorKavoBonjourPotentialDevice>(manager, record);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Unable to connect to bonjour device: " + QString::fromUtf8(e.what());
    }
    return nullptr;
}

QSharedPointer<DeviceFirmwareUpdater>
IxorKavo::BonjourFirmwareUpdaterBuilder(std::shared_ptr<BonjourConnectionManager> const&,
                                        std::shared_ptr<BonjourPotentialDevice> const& device)
{
    if (!device || !IxorKavoDeviceHelper::IsModelSupported(device->getProductId()))
        return nullptr;
    return QSharedPointer<DeviceFirmwareUpdater>(new EthernetUpgradeTask(device), &QObject::deleteLater);
}

std::shared_ptr<ConnectedDevice> IxorKavo::BonjourConnectedDeviceFactory(KavoVisibleDevice* visible,
                                                                         std::shared_ptr<BonjourPotentialDevice> const& device)
{
    if (!device || !IxorKavoDeviceHelper::IsModelSupported(device->getProductId()))
        return nullptr;
    return std::make_shared<IxorKavoBonjourConnectedDevice>(visible, device);
}
