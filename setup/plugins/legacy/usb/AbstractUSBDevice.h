// The bridge controller (FX2 kind) of the older switchers, panels and GPI/tally boxes: one
// reference-counted object per attached device that speaks the controller's vendor requests
// (registers, FPGA state, EEPROM sessions, SPI sector erase and page writes, the FX2 boot EEPROM,
// the 8051 firmware download), and AbstractUSBDeviceNotifier, which turns arrivals and removals
// of listed ids into such objects. Product kinds override parts of it.
//
// Requests are vendor requests to the device (0x40 out, 0xC0 in) with 1000 ms time-outs; bulk data
// goes out on the first bulk-out pipe with 5000 ms. Multi-byte register values and SPI addresses
// are big-endian. Every operation answers false on failure and never throws; every poll has a
// bound. The reference count is atomic; one thread drives a device at a time.
#pragma once

#include "VynUSB.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

namespace Vyn {
namespace USB {

class AbstractUSBDevice;
struct AbstractDeviceSpec;

using AbstractDeviceCreate = AbstractUSBDevice* (*)(IUSBDevice*, const AbstractDeviceSpec*);

// One row of a product table.
struct AbstractDeviceSpec {
    uint16_t productId;
    AbstractDeviceCreate create;
    const uint8_t* firmware; // 8051 image records; may be null
    uint64_t firmwareLength;
    uintptr_t reserved;
};

// The 86-byte manufacturing record kept in the settings sector of the SPI EEPROM.
struct EthernetMfgSettings {
    uint8_t bytes[86];
};

class LoadEthernetMfgSettings {
public:
    virtual ~LoadEthernetMfgSettings() = default;
    virtual bool DoLoadEthernetMfgSettings(const EthernetMfgSettings& settings) = 0;
};

class AbstractUSBDevice {
public:
    AbstractUSBDevice(IUSBDevice* device, const AbstractDeviceSpec* spec);

    virtual bool DoDeviceSetup();
    virtual ~AbstractUSBDevice();
    AbstractUSBDevice(const AbstractUSBDevice&) = delete;
    AbstractUSBDevice& operator=(const AbstractUSBDevice&) = delete;

    virtual int32_t AddRef();
    virtual int32_t Release();
    virtual bool IsFPGAPowered(uint8_t* answer);
    virtual bool IsFPGARunning(uint8_t* answer);
    virtual bool GetDeviceSpeed(uint8_t* speed);
    virtual bool GetLocationId(uint32_t* location);
    virtual bool GetBoardId(uint8_t* id);
    virtual bool GetProductId(uint16_t* id);
    virtual bool GetVendorId(uint16_t* id);
    virtual bool GetReleaseNumber(uint16_t* release);
    virtual bool ReadRegister8(uint32_t reg, uint8_t* value);
    virtual bool WriteRegister8(uint32_t reg, uint8_t value);
    virtual bool ReadRegister32(uint32_t reg, uint32_t* value);
    virtual bool WriteRegister32(uint32_t reg, uint32_t value);
    virtual bool GetFPGAFirmwareVersion(uint8_t* version);
    virtual bool BeginFPGAFirmwareUpdate(uint32_t address, uint32_t length);
    virtual bool WriteFPGAFirmwareSegment(const void* data, uint32_t length);
    virtual bool EndFPGAFirmwareUpdate(bool waitForFPGA);
    virtual bool BeginEepromSession(uint32_t address);
    virtual bool EndEepromSession();
    virtual bool SetEepromTarget(uint8_t target);
    virtual bool GetEepromTarget(uint8_t* target) const;
    virtual bool ProgramFX2Eeprom();
    virtual bool EraseFX2Eeprom();
    virtual bool SetBulkWriteEP2Type(uint8_t a, uint8_t b);
    virtual bool BulkWriteEP2(const uint8_t* data, uint32_t length);
    virtual void* GetAtmelAT90() { return nullptr; }
    virtual void* GetAtmelAT25() { return nullptr; }
    virtual void* GetSwdDevice() { return nullptr; }
    virtual void* GetWBW25X() { return nullptr; }
    virtual bool ResetDevice();
    virtual bool ConfigureDevice();
    virtual bool OpenUsbInterface();
    virtual bool Needs8051FirmwareDownload(bool* needs);
    virtual bool Download8051Firmware();
    virtual bool FX2Write(uint16_t address, uint16_t length, const uint8_t* data, int tries);
    virtual bool FX2EepromReadByte(uint16_t address, uint8_t* value);
    virtual bool FX2EepromWriteByte(uint16_t address, uint8_t value);
    virtual int GetFPGAEepromEraseType() = 0;
    virtual int GetFPGAEepromWriteType() = 0;
    virtual int GetFX2EepromLoadType() { return 0; }
    virtual bool DoesFX2LoadWithUSBDisconnected() { return false; }
    virtual uint32_t GetSPIEepromPageSize() { return 256; }
    virtual uint32_t GetSPIEepromSectorCount() { return 64; }
    virtual uint32_t GetSPIEepromSectorSize() { return 65536; }
    virtual uint8_t GetSPIEepromAddressSize() { return 3; }
    virtual bool EraseFPGAEepromBySPISectorErase(uint32_t address, uint32_t length);
    virtual bool EraseFPGAEepromBySPIBulkErase();
    virtual bool WriteFPGAEepromSectorByWritePage(const uint8_t* data, uint32_t length);
    virtual bool WriteFPGAEepromSectorByPrefixedAddress(const uint8_t* data, uint32_t length);
    virtual bool WriteFPGAEepromSectorDirectly(const uint8_t* data, uint32_t length);
    virtual bool ProgramFX2EepromFirmware();
    virtual bool ProgramFX2EepromIDsWithHeader(uint8_t* header, unsigned long length);
    virtual bool GetFx2EepromTarget(uint8_t* target) const;
    virtual bool BeginEepromSessionRequest(uint8_t target);
    virtual bool EndEepromSessionRequest();

    bool EraseEepromSector(uint32_t sector);
    bool ProgramFX2EepromWithFirmware(const uint8_t* image, uint32_t length);
    bool ProgramFX2EepromIDs();
    bool WriteFX2EepromHeader(const uint8_t* header, unsigned long length);
    bool FX2EepromWriteByteVerified(uint16_t address, uint8_t value);
    bool WaitForReadyToDownloadFirmware(int count, uint32_t intervalMs);
    static void EncodeAddress(uint8_t* buffer, uint8_t size, uint32_t address);
    static void setAddress(uint8_t* buffer, uint8_t size, uint32_t address) { EncodeAddress(buffer, size, address); }

    bool IsEepromSessionOpen() const { return mSessionOpen; }
    uint32_t NextEepromWriteAddress() const { return mNextWriteAddress; }
    void SetNextEepromWriteAddress(uint32_t address) { mNextWriteAddress = address; }
    const AbstractDeviceSpec* Spec() const { return mSpec; }
    IUSBDevice* UsbDevice() const { return mDevice; }

    // The 8051 control register (1 holds the core in reset).
    static constexpr uint16_t kCPUControlRegister = 0xE600;

protected:
    // One vendor request; an IN request must fill its whole length.
    bool VendorRequest(bool in, uint8_t request, uint16_t value, uint16_t index, uint16_t length, void* data,
                       uint32_t timeoutMs = 1000);
    // Polls the EEPROM/SPI status: true at the first ready answer.
    bool PollStatus(int count, uint32_t intervalMs);
    void CloseAndForget();

private:
    bool ReadyOnce(bool& ready);
    bool WriteImageRecords(const uint8_t* image, uint64_t length, uint32_t& offset);

    bool mSessionOpen = false;
    uint32_t mNextWriteAddress = 0;
    const AbstractDeviceSpec* mSpec;
    IUSBDevice* mDevice;
    IUSBInterface* mInterface = nullptr;
    bool mDeviceOpen = false;
    uint8_t mBulkOutPipe = 0;
    uint8_t mLastBulkType[2] = {255, 255};
    uint8_t mEepromTarget = 0;
    std::atomic<int32_t> mRefs{1};
};

// Watches the known ids and makes an AbstractUSBDevice for each arriving device; the map holds one
// reference per device. Arrivals and removals come on the run loop of the starting thread.
class AbstractUSBDeviceNotifier {
public:
    AbstractUSBDeviceNotifier();
    virtual std::vector<uint32_t> GetKnownVendorIds() const = 0;
    virtual std::vector<uint32_t> GetKnownProductIds() const = 0;
    virtual const AbstractDeviceSpec* GetDeviceSpec(uint16_t productId) = 0;
    virtual void OnDeviceAdded(AbstractUSBDevice* device) = 0;
    virtual void OnDeviceRemoved(AbstractUSBDevice* device) = 0;
    virtual bool WillAddDevice(uint16_t vendor, uint16_t product, void* device);
    virtual void WillRemoveDevice(void* device);
    virtual ~AbstractUSBDeviceNotifier();
    AbstractUSBDeviceNotifier(const AbstractUSBDeviceNotifier&) = delete;
    AbstractUSBDeviceNotifier& operator=(const AbstractUSBDeviceNotifier&) = delete;

    bool StartNotification();
    // The object of a device (a reference for the caller), made now when `create` is set.
    AbstractUSBDevice* GetDeviceFromHandle(bool create, void* device);
    static void DeviceAddedNotificationCb(IUSBDevice* device, void* notifier);
    static void DeviceRemovedNotificationCb(IUSBDevice* device, void* notifier);
    size_t DeviceCount() const { return mDevices.size(); }

private:
    AbstractUSBDevice* MakeDevice(IUSBDevice* device, uint16_t product);

    _VynUsb_Notifier* mNotification = nullptr;
    std::map<IUSBDevice*, AbstractUSBDevice*> mDevices;
};

template <typename Device>
class GenericUSBNotificationDelegate {
public:
    virtual ~GenericUSBNotificationDelegate() = default;
    virtual void usbDeviceAdded(Device* device) = 0;
    virtual void usbDeviceRemoved(Device* device) = 0;
};

} // namespace USB
} // namespace Vyn
