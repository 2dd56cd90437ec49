/*
 * Keeps a plain byte array behaving like a controller's register block. FillSwitcherRegisters()
 * lays out the starting values, and SwitcherRegisterWritten() runs after a write has landed and
 * carries out the side effects of registers 44 and 104. Both leave blocks shorter than 112 bytes
 * untouched.
 */
#include "SimSwitcherRegisters.h"

#include "VynLegacyProducts.h"

#include <cstring>

namespace sim {

using namespace Vyn::LegacyProducts;

namespace {

void putBE(uint8_t* p, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        p[i] = uint8_t(v >> (8 * (n - 1 - i)));
}

} // namespace

void FillSwitcherRegisters(uint8_t* regs, size_t size, uint16_t product, const SimSwitcherFirmware& firmware, uint32_t serial)
{
    if (size < 112)
        return;
    std::memset(regs, 0, 112);
    const RegisterFirmware* row = Find(kRegisterFirmware, NewestProductId(product));
    // A product without a table row starts from zero, so the offsets alone decide the versions.
    // The sum is cut to the register's width.
    const uint16_t fpga = uint16_t((row ? row->fpgaVersion : 0) + firmware.fpgaOffset);
    const uint8_t cpu = uint8_t((row ? row->cpuVersion : 0) + firmware.cpuOffset);
    const uint32_t checksum = (row ? row->cpuChecksum : 0) ^ firmware.checksumXor;
    putBE(regs + 0, fpga, 2);
    regs[2] = cpu;
    putBE(regs + 4, checksum, 4);
    if (firmware.started) {
        std::memcpy(regs + 8, kMacPrefix, 3);
        putBE(regs + 11, serial, 3);
    }
    regs[16] = 1;                    // DHCP
    putBE(regs + 20, 0xC0A8010A, 4); // 192.168.1.10
    putBE(regs + 24, 0xFFFFFF00, 4);
    putBE(regs + 28, 0xC0A80101, 4);
    putBE(regs + 32, 0xC0A8010A, 4);
    putBE(regs + 36, 0xFFFFFF00, 4);
    putBE(regs + 40, 0xC0A80101, 4);
    regs[50] = 3;
    regs[104] = 0x80;
}

void SwitcherRegisterWritten(uint8_t* regs, size_t size, uint32_t reg, SimSwitcherMemory& memory)
{
    if (size < 112)
        return;
    if (reg == 44 && regs[44] == 1) {
        ++memory.commits;
        if (memory.commitNeverClears)
            return;
        // Only with DHCP off do the 12 bytes of static address, mask and gateway at 32 replace the
        // active ones at 20. The commit is counted in either case.
        if (regs[16] == 0)
            std::memcpy(regs + 20, regs + 32, 12);
        regs[44] = 0;
        return;
    }
    if (reg != 104)
        return;
    const uint8_t command = regs[104];
    switch (command) {
    case 0x81:
    case 0x83:
        std::memcpy(memory.name + (command == 0x83 ? 32 : 0), regs + 72, 32);
        break;
    case 0xA1:
    case 0xA3:
        std::memcpy(regs + 72, memory.name + (command == 0xA3 ? 32 : 0), 32);
        break;
    default:
        break;
    }
    // Overwriting the register drops the command bits, which tells the host that the command is
    // done.
    regs[104] = uint8_t((memory.nameEnabled ? 0x80 : 0) | (memory.nameBusyForever ? 1 : 0));
}

} // namespace sim
