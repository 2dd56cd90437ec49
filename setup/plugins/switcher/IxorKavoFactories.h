#pragma once

// What the switcher plug-in builds for the device framework: the two potential-device classes,
// the network manager that resolves every device on the block-protocol port, and the six
// factories handed to the managers. On USB a unit answering its RPC channel becomes an RPC
// potential device, a unit in its bootloader (boot mode 10 to 12) a plain one that can only be
// updated; network units get the Ethernet update, USB units the DFU update. Each factory returns
// an empty pointer when it builds nothing; its failures are debug messages only.
#include "BonjourConnectionManager.h"
#include "DeviceFirmwareUpdater.h"
#include "UsbConnectionManager.h"
#include "UsbPotentialDevice.h"

#include <QSharedPointer>

#include <memory>

class IxorKavoUsbRpcPotentialDevice : public UsbRpcPotentialDevice {
public:
    using UsbRpcPotentialDevice::UsbRpcPotentialDevice;
    // A running unit is offered an update, never forced into one.
    bool firmwareUpdateRequired() const override { return false; }
};

class IxorKavoBonjourPotentialDevice : public BonjourPotentialDevice {
    Q_OBJECT
public:
    using BonjourPotentialDevice::BonjourPotentialDevice;
    bool firmwareUpdateRequired() const override { return false; }
};

class IxorKavoLegacyBonjourConnectionManager : public BonjourConnectionManager {
    Q_OBJECT
public:
    using BonjourConnectionManager::BonjourConnectionManager;
    // Whatever port the record names, the block protocol's 9977 is resolved.
    void resolveBonjourDevice(BonjourInfo const& record) override;
};

namespace IxorKavo {

std::shared_ptr<UsbPotentialDevice> UsbPotentialDeviceBuilder(std::shared_ptr<UsbConnectionManager> const& manager,
                                                              Vyn::USB::IUSBDevice* usbDevice);
QSharedPointer<DeviceFirmwareUpdater> UsbFirmwareUpdaterBuilder(std::shared_ptr<UsbConnectionManager> const& manager,
                                                                std::shared_ptr<UsbPotentialDevice> const& device);
std::shared_ptr<ConnectedDevice> UsbConnectedDeviceFactory(KavoVisibleDevice* visible,
                                                           std::shared_ptr<UsbPotentialDevice> const& device);
std::shared_ptr<BonjourPotentialDevice> BonjourPotentialDeviceBuilder(std::shared_ptr<BonjourConnectionManager> const& manager,
                                                                      BonjourInfo const& record);
QSharedPointer<DeviceFirmwareUpdater> BonjourFirmwareUpdaterBuilder(std::shared_ptr<BonjourConnectionManager> const& manager,
                                                                    std::shared_ptr<BonjourPotentialDevice> const& device);
std::shared_ptr<ConnectedDevice> BonjourConnectedDeviceFactory(KavoVisibleDevice* visible,
                                                               std::shared_ptr<BonjourPotentialDevice> const& device);

} // namespace IxorKavo
