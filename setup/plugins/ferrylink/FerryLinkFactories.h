#pragma once

// What the Ferry Link plug-in builds for the device framework: its USB potential device and the
// seven factories of the two managers. Every factory returns an empty pointer when it builds
// nothing; failures are debug messages only. The applet factories build one statistics applet per device
// (none for a unit in boot mode 2 or 10 to 12), each with a connection of its own.
#include "BonjourConnectionManager.h"
#include "DeviceFirmwareUpdater.h"
#include "UsbConnectionManager.h"
#include "UsbPotentialDevice.h"

#include <QSharedPointer>

#include <memory>

class QWidget;

namespace FerryLink {

class FerryLinkUsbPotentialDevice : public UsbPotentialDevice {
public:
    using UsbPotentialDevice::UsbPotentialDevice;
    // Only a unit in its bootloader (boot mode 10 or 11) must be updated.
    bool firmwareUpdateRequired() const override;
};

std::shared_ptr<ConnectedDevice> BlockProtocolDeviceFactory(KavoVisibleDevice* visible,
                                                            std::shared_ptr<PotentialDevice> const& device);
QSharedPointer<DeviceFirmwareUpdater> USBFirmwareUpdaterBuilder(std::shared_ptr<UsbConnectionManager> const& manager,
                                                                std::shared_ptr<UsbPotentialDevice> const& device);
QSharedPointer<DeviceFirmwareUpdater> EthernetFirmwareUpdateBuilder(std::shared_ptr<BonjourConnectionManager> const& manager,
                                                                    std::shared_ptr<BonjourPotentialDevice> const& device);
std::shared_ptr<UsbPotentialDevice> PotentialUsbDeviceBuilder(std::shared_ptr<UsbConnectionManager> const& manager,
                                                              Vyn::USB::IUSBDevice* usbDevice);
std::shared_ptr<BonjourPotentialDevice> PotentialBonjourDeviceBuilder(std::shared_ptr<BonjourConnectionManager> const& manager,
                                                                      BonjourInfo const& record);
QWidget* USBAppletBuilder(KavoVisibleDevice* visible, std::shared_ptr<UsbPotentialDevice> const& device);
QWidget* EthernetAppletBuilder(KavoVisibleDevice* visible, std::shared_ptr<BonjourPotentialDevice> const& device);
QWidget* AppletBuilder(KavoVisibleDevice* visible, std::shared_ptr<PotentialDevice> const& device);

} // namespace FerryLink
