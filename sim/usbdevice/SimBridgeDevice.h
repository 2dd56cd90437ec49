// The simulated bridge controller (FX2 kind) of the older legacy devices: a register file behind
// requests 0xD6/0xD7, FPGA state, EEPROM sessions, an SPI configuration flash (sector erase with a
// busy status, page writes, address-prefixed writes, raw streams; programming only clears bits, as
// flash does), the FX2 boot EEPROM and the 8051 memory. Releasing the 8051 from reset after a
// download makes the device leave and come back as a new USB device with another release number.
#pragma once

#include "SimControlDevice.h"
#include "SimSwitcherRegisters.h"

namespace sim {

struct SimBridgeState {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t release = 0x0002;                // 0x0001: the host must download the 8051 firmware
    uint16_t releaseAfterDownload = 0x0002;
    uint8_t registers[256] = {0x21, 0x07};      // board id, FPGA firmware version
    uint8_t fpgaPowered = 1, fpgaRunning = 1;
    uint8_t addressSize = 3;
    uint32_t pageSize = 256, sectorSize = 65536, sectorCount = 64;
    int writeMode = 0;                          // 0 page address + page, 1 prefixed address, 2 raw stream
    Bytes flash;                                // sectorCount * sectorSize, 0xFF when empty
    int eraseBusyPolls = 2;                     // status polls that answer busy after an erase
    int writeBusyPolls = 0;
    bool statusNeverReady = false;
    Bytes fx2Eeprom = Bytes(16384, 0xFF);
    Bytes memory = Bytes(65536, 0);             // 8051 memory
    uint8_t cpuControl = 0;
    bool sessionOpen = false;
    uint8_t sessionTarget = 0;
    uint8_t bulkType[2] = {0, 0};
    // The switchers' register form: the register in the index, the value in the value field, a
    // 4-byte USB mode word at register 0, FPGA running on 0xC0 and 64-byte flash reads on 0xC6.
    bool switcherRegisters = false;
    uint8_t usbMode[4] = {0x01, 0x02, 0x03, 0x04};
    int stagedBegins = 0, stagedEnds = 0;
    // The registers from switcherMapBase on hold the switcher register map.
    bool switcherMap = false;
    uint8_t switcherMapBase = 0;
    SimSwitcherMemory switcherMemory;
};

// A bridge-controller switcher running the firmware the product table expects (the role-B model
// keeps its map at register 128 behind the base register requests).
SimBridgeState CurrentBridgeSwitcher(uint16_t productId, const SimSwitcherFirmware& firmware = {});

class SimBridgeDevice : public SimControlDevice {
public:
    static SimBridgeDevice* Create(SimBridgeState state);
    SimBridgeState state() const;
    void setState(const SimBridgeState& state);
    // Bytes written to the 8051 memory while it was held in reset, in order.
    std::vector<std::pair<uint16_t, Bytes>> downloads() const;

protected:
    explicit SimBridgeDevice(SimBridgeState state);
    Vyn::USB::VynUsbReturn control(Vyn::USB::VynUsb_DevRequest& request) override;
    Vyn::USB::VynUsbReturn bulkOut(uint8_t interface, uint8_t pipe, const uint8_t* data, uint32_t size) override;
    virtual SimBridgeDevice* successor(const SimBridgeState& state) const;
    uint32_t decodeAddress(const uint8_t* p) const;
    void registerWritten(uint32_t reg);
    Vyn::USB::VynUsbReturn program(uint64_t address, const uint8_t* data, uint32_t size);

    SimBridgeState s_;

private:
    bool pagePending_ = false;
    uint64_t pageAddress_ = 0;
    uint64_t streamAddress_ = 0;
    int busy_ = 0;
    std::vector<std::pair<uint16_t, Bytes>> downloads_;
};

} // namespace sim
