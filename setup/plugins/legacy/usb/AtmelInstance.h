// The Atmel 32-bit AVR microcontroller behind the bridge controller of the older panels and the
// GPI/tally box: register access through it with a busy handshake, its JTAG port driven by vendor
// requests of the bridge, the manufacturing and user settings in the SPI EEPROM (sector 61 and
// sectors 62-63), and FlashControllerJTAG, which programs its internal flash page by page through
// the flash controller reached with system-bus word requests.
//
// Flash data words are big-endian on the bus and byte-swapped against the buffer. Every failed
// transfer fails the operation that made it. Called from one update thread at a time; the JTAG
// sequence must not interleave with register access from elsewhere.
#pragma once

#include "AbstractUSBDevice.h"

namespace Vyn {
namespace Atmel {

class AtmelInstance : public USB::AbstractUSBDevice, public USB::LoadEthernetMfgSettings {
public:
    static constexpr uint32_t kMfgSettingsSector = 61;
    static constexpr uint32_t kMfgSettingsAddress = 0x3D0000;

    AtmelInstance(USB::IUSBDevice* device, const USB::AbstractDeviceSpec* spec);
    static USB::AbstractUSBDevice* CreateInstance(USB::IUSBDevice* device, const USB::AbstractDeviceSpec* spec);

    bool ReadRegister8(uint32_t reg, uint8_t* value) override;
    bool WriteRegister8(uint32_t reg, uint8_t value) override;
    int GetFPGAEepromEraseType() override { return 0; }
    int GetFPGAEepromWriteType() override { return 0; }

    virtual bool ReadDMA(uint32_t address, uint8_t* data);
    virtual bool WriteDMA(uint32_t address, uint8_t* data);
    virtual bool SupportsDMA() { return false; }
    virtual bool DoJTAGClock(bool tms, bool tdi, bool& tdo);
    virtual bool JTAGBegin(int mode);
    virtual bool JTAGEnd();
    virtual bool JTAGReadIdCode(uint32_t* id);
    virtual bool JTAGAVRHalt(bool halt);
    virtual bool JTAGAVRWriteWordHSB(uint32_t address, uint32_t value);
    virtual bool JTAGAVRReadWordHSB(uint32_t address, uint32_t* value);
    virtual bool JTAGAVRChipErase();
    virtual bool IsAtmelChipIDValid(uint32_t id);
    virtual bool SetEEPROMConfiguration();
    bool DoLoadEthernetMfgSettings(const USB::EthernetMfgSettings& settings) override;
    virtual bool EraseUserSettings();

private:
    // Sends a register request until the busy byte (at `busyAt`) is 0; up to 10 tries.
    bool RegisterRequest(uint8_t request, uint16_t value, uint16_t index, uint8_t* reply, uint16_t length, int busyAt);
    bool DMAWait();
};

class FlashControllerJTAG {
public:
    static constexpr uint32_t kCommandRegister = 0xFFFE1404;
    static constexpr uint32_t kStatusRegister = 0xFFFE1408;
    static constexpr uint32_t kFlashBase = 0x80000000;
    static constexpr uint32_t kUserPage = 0x800000;
    static constexpr uint32_t kPageSize = 512;
    enum Command : uint8_t {
        kWritePage = 1,
        kErasePage = 2,
        kClearPageBuffer = 3,
        kUnlockRegion = 5,
        kEraseAll = 6,
        kEraseUserPage = 0x0E,
    };

    explicit FlashControllerJTAG(AtmelInstance* instance);
    ~FlashControllerJTAG();
    FlashControllerJTAG(const FlashControllerJTAG&) = delete;
    FlashControllerJTAG& operator=(const FlashControllerJTAG&) = delete;

    bool IsValid() const { return mFlashSize != 0; }
    uint32_t GetPageSize() const { return kPageSize; }
    bool GetInternalFlashSize(uint32_t& size);
    bool GetRegister(uint32_t address, uint32_t& value);
    bool SetRegister(uint32_t address, uint32_t value);
    bool WriteCommand(uint32_t word);
    bool WaitFlashReady();
    bool ClearPageBuffer();
    bool ReadMemory(uint32_t address, uint8_t* buffer, uint32_t length);
    bool WriteMemory(uint32_t address, const uint8_t* buffer, uint32_t length);
    bool UnlockRegion(uint32_t address, uint32_t length);
    bool UnlockEntireFlash();
    bool EraseSequence();
    bool EraseUserPage();
    bool EraseRegionSequence(uint32_t address, uint32_t length);
    bool ProgramUserPage(uint32_t address, const uint8_t* data, uint32_t length);
    bool ProgramSequence(uint32_t address, const uint8_t* data, uint32_t length);
    bool ReadFlashData(uint32_t address, uint8_t* buffer, uint32_t length);

    static uint32_t CommandWord(uint8_t command, uint32_t page) { return 0xA5000000u | (page & 0xFFFF) << 8 | command; }

private:
    bool InUserPage(uint32_t address) const { return address >= kUserPage && address < kUserPage + kPageSize; }
    bool InFlash(uint32_t address, uint32_t length) const { return uint64_t(address) + length <= mFlashSize; }
    bool Command(uint8_t command, uint32_t page);

    AtmelInstance* mInstance;
    uint32_t mFlashSize = 0;
};

} // namespace Atmel
} // namespace Vyn
