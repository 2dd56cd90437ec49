// The switcher controller's register map as the simulated switchers present it: laid out from the
// legacy product table (a switcher running the firmware the table expects, or one whose FPGA
// version, CPU version or checksum is off), with the friendly-name commands on register 104 (load
// and store of the two 32-byte chunks through the window at 72) and the network-settings commit on
// register 44, which the controller clears once the static settings are stored.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

// What survives behind the register window: the stored name and the command behaviour.
struct SimSwitcherMemory {
    uint8_t name[64] = {};
    bool nameEnabled = true;
    bool nameBusyForever = false; // bit 0 of register 104 never clears
    bool commitNeverClears = false;
    int commits = 0;
};

struct SimSwitcherFirmware {
    int fpgaOffset = 0; // added to the expected FPGA version
    int cpuOffset = 0;
    uint32_t checksumXor = 0;
    bool started = true; // the controller has filled the MAC registers
};

// Lays out `regs` (at least 112 bytes) for `product`; the MAC ends with `serial`.
void FillSwitcherRegisters(uint8_t* regs, size_t size, uint16_t product, const SimSwitcherFirmware& firmware = {},
                           uint32_t serial = 0x0A0B0C);
// Serves a write that has already landed in `regs[reg]`.
void SwitcherRegisterWritten(uint8_t* regs, size_t size, uint32_t reg, SimSwitcherMemory& memory);

} // namespace sim
