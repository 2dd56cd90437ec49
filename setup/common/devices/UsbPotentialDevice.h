// A unit found on USB: holds one reference on its device handle and the serial number, product
// id and device release read at arrival.
#pragma once

#include "DeviceModel.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace Vyn {
namespace USB {
class IUSBDevice;
}
} // namespace Vyn

class UsbPotentialDevice : public PotentialDevice {
public:
    // A device that cannot be read keeps product id and hardware version 0.
    UsbPotentialDevice(std::shared_ptr<ConnectionManager> const& manager, Vyn::USB::IUSBDevice* device);
    ~UsbPotentialDevice() override;

    uint16_t getProductId() const override { return m_productId; }
    uint16_t getHardwareVersion() const override { return m_hardwareVersion; }
    QString getSerialNumber() const override { return m_serialNumber; }
    QString getDeviceName() const override;
    QString getBuildIdentifier() const override { return m_buildIdentifier; }
    QString getReleaseVersion() const override { return m_releaseVersion; }
    ConnectionType getConnectionType() const override { return ConnectionType::USB; }
    bool updateFirmwareBeforeConnecting() const override { return true; }
    bool firmwareUpdateRequired() const override { return true; }
    uint16_t getPriority() const override { return 10; }
    bool hardwareVersionKnown() const override { return m_readable; }

    Vyn::USB::IUSBDevice* getUSBDevice() const { return m_device; }

protected:
    QString m_deviceName;
    QString m_buildIdentifier;
    QString m_releaseVersion;

private:
    Vyn::USB::IUSBDevice* m_device;
    QString m_serialNumber;
    uint16_t m_productId = 0;
    uint16_t m_hardwareVersion = 0;
    bool m_readable = false;
};
