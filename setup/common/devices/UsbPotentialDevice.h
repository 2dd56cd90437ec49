// A unit found on USB: holds one reference on its device handle. Serial number, product id,
// device release, name, build identifier, release version and boot mode are read once, at
// arrival, on the USB manager's worker (UsbDeviceInfo) and kept; the GUI thread never waits on a
// control request for them. A device made outside a manager reads them at construction.
//
// UsbRpcPotentialDevice is a unit that also answers the device RPC: it keeps its streaming
// interface and RPC device, and takes name, build and release from the "SystemProperties"
// service.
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

namespace VeskoOSRPC {
class RpcDevice;
}

// What one read of a device gives. Host values come through the product host interface (only
// with capability bit 0), RPC values through the "SystemProperties" service.
struct UsbDeviceInfo {
    QString serialNumber; // lower case, empty when it could not be read
    uint16_t productId = 0;
    uint16_t hardwareVersion = 0;
    bool readable = false; // product id and release were read
    bool hostProperties = false;
    QString hostDeviceName;
    QString hostBuildIdentifier;
    QString hostReleaseVersion;
    uint8_t bootMode = 255;
    bool rpcDeviceNameFound = false;
    QString rpcDeviceName;
    QString rpcBuildIdentifier;
    QString rpcReleaseVersion;

    // Identity and host-interface values.
    static UsbDeviceInfo read(Vyn::USB::IUSBDevice* device);
    // The RPC values through a service opened on `rpc`.
    void readRpc(std::shared_ptr<VeskoOSRPC::RpcDevice> const& rpc);
    // The RPC values through a streaming interface opened for the read (none: nothing read).
    void readRpc(Vyn::USB::IUSBDevice* device);
    static QString defaultName();
};

class UsbPotentialDevice : public PotentialDevice {
public:
    // A device that cannot be read keeps product id and hardware version 0.
    UsbPotentialDevice(std::shared_ptr<ConnectionManager> const& manager, Vyn::USB::IUSBDevice* device);
    ~UsbPotentialDevice() override;

    uint16_t getProductId() const override { return m_info.productId; }
    uint16_t getHardwareVersion() const override { return m_info.hardwareVersion; }
    QString getSerialNumber() const override { return m_info.serialNumber; }
    QString getDeviceName() const override;
    QString getBuildIdentifier() const override;
    QString getReleaseVersion() const override;
    ConnectionType getConnectionType() const override { return ConnectionType::USB; }
    bool updateFirmwareBeforeConnecting() const override { return true; }
    bool firmwareUpdateRequired() const override { return true; }
    uint16_t getPriority() const override { return 10; }
    bool hardwareVersionKnown() const override { return m_info.readable; }
    // 1: the system runs; 10, 11: the bootloader; 255: unknown.
    uint8_t getBootMode() const { return m_info.bootMode; }

    Vyn::USB::IUSBDevice* getUSBDevice() const { return m_device; }

protected:
    static QString defaultDeviceName();
    UsbDeviceInfo m_info;
    // Whether the info came from the manager's arrival read.
    bool m_infoFromArrival = false;

private:
    Vyn::USB::IUSBDevice* m_device;
};

class UsbRpcPotentialDevice : public UsbPotentialDevice {
public:
    // Raises std::runtime_error "Device does not have RPC interface".
    UsbRpcPotentialDevice(std::shared_ptr<ConnectionManager> const& manager, Vyn::USB::IUSBDevice* device);
    ~UsbRpcPotentialDevice() override;

    QString getDeviceName() const override;
    QString getBuildIdentifier() const override { return m_info.rpcBuildIdentifier; }
    QString getReleaseVersion() const override { return m_info.rpcReleaseVersion; }
    std::shared_ptr<VeskoOSRPC::RpcDevice> getRpcDevice() const { return m_rpc; }

private:
    std::shared_ptr<VeskoOSRPC::RpcDevice> m_rpc;
};
