#include "AtmelInstance.h"

#include "LegacyUSBClock.h"

#include <cstring>
#include <vector>

namespace Vyn {
namespace Atmel {

namespace {

enum : uint8_t {
    kReqReadRegister = 0xD6,
    kReqWriteRegister = 0xD7,
    kReqJTAGClock = 0xE3,
    kReqJTAGBegin = 0xE4,
    kReqJTAGEnd = 0xE5,
    kReqJTAGIdCode = 0xE6,
    kReqAVRHalt = 0xE7,
    kReqAVRWriteWord = 0xE8,
    kReqAVRReadWord = 0xE9,
    kReqAVRChipErase = 0xEA,
    kReqDMAWrite = 0xED,
    kReqDMARead = 0xEE,
    kReqDMAStatus = 0xEF,
    kReqEepromConfiguration = 0xF0,
};

constexpr uint32_t kSlowMs = 5000;
const uint32_t kFlashSizes[8] = {32, 64, 128, 256, 384, 512, 768, 1024};

uint32_t swap32(uint32_t v) { return v >> 24 | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24; }

} // namespace

AtmelInstance::AtmelInstance(USB::IUSBDevice* device, const USB::AbstractDeviceSpec* spec)
    : AbstractUSBDevice(device, spec)
{
}

USB::AbstractUSBDevice* AtmelInstance::CreateInstance(USB::IUSBDevice* device, const USB::AbstractDeviceSpec* spec)
{
    return new AtmelInstance(device, spec);
}

bool AtmelInstance::RegisterRequest(uint8_t request, uint16_t value, uint16_t index, uint8_t* reply, uint16_t length,
                                    int busyAt)
{
    for (int i = 0; i < 10; ++i) {
        if (i)
            USB::SleepMSec(50);
        if (!VendorRequest(true, request, value, index, length, reply, request == kReqReadRegister ? kSlowMs : 1000))
            return false;
        if (reply[busyAt] == 0)
            return true;
    }
    return false;
}

bool AtmelInstance::ReadRegister8(uint32_t reg, uint8_t* value)
{
    uint8_t reply[2] = {};
    if (reg > 0xFFFF || !RegisterRequest(kReqReadRegister, 0, uint16_t(reg), reply, 2, 1))
        return false;
    *value = reply[0];
    return true;
}

bool AtmelInstance::WriteRegister8(uint32_t reg, uint8_t value)
{
    uint8_t busy = 0;
    if (reg > 0xFFFF || !RegisterRequest(kReqWriteRegister, value, uint16_t(reg), &busy, 1, 0))
        return false;
    USB::SleepMSec(5);
    return true;
}

bool AtmelInstance::DMAWait()
{
    for (int i = 0; i < 10; ++i) {
        if (i)
            USB::SleepMSec(100);
        uint8_t done = 0;
        if (!VendorRequest(true, kReqDMAStatus, 0, 0, 1, &done, kSlowMs))
            return false;
        if (done == 1)
            return true;
    }
    return false;
}

bool AtmelInstance::ReadDMA(uint32_t address, uint8_t* data)
{
    if (!SupportsDMA() || !data)
        return false;
    return VendorRequest(true, kReqDMARead, uint16_t(address & 0x7FFF), 0, 64, data, kSlowMs) && DMAWait();
}

bool AtmelInstance::WriteDMA(uint32_t address, uint8_t* data)
{
    if (!SupportsDMA() || !data)
        return false;
    return VendorRequest(false, kReqDMAWrite, uint16_t(address & 0x7FFF), 0, 64, data, kSlowMs) && DMAWait();
}

bool AtmelInstance::DoJTAGClock(bool tms, bool tdi, bool& tdo)
{
    uint8_t bit = 0;
    if (!VendorRequest(true, kReqJTAGClock, 0, uint16_t((tms ? 2 : 0) | (tdi ? 1 : 0)), 1, &bit))
        return false;
    tdo = bit != 0;
    return true;
}

bool AtmelInstance::JTAGBegin(int mode) { return VendorRequest(false, kReqJTAGBegin, mode ? 1 : 0, 0, 0, nullptr); }
bool AtmelInstance::JTAGEnd() { return VendorRequest(false, kReqJTAGEnd, 0, 0, 0, nullptr); }

bool AtmelInstance::JTAGReadIdCode(uint32_t* id)
{
    uint8_t b[4];
    if (!VendorRequest(true, kReqJTAGIdCode, 0, 0, 4, b))
        return false;
    *id = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    return true;
}

bool AtmelInstance::JTAGAVRHalt(bool halt) { return VendorRequest(false, kReqAVRHalt, 0, halt ? 1 : 0, 0, nullptr); }

bool AtmelInstance::JTAGAVRWriteWordHSB(uint32_t address, uint32_t value)
{
    uint8_t b[8];
    for (int i = 0; i < 4; ++i) {
        b[i] = uint8_t(address >> (8 * i));
        b[4 + i] = uint8_t(value >> (8 * i));
    }
    return VendorRequest(false, kReqAVRWriteWord, 0, 0, 8, b);
}

bool AtmelInstance::JTAGAVRReadWordHSB(uint32_t address, uint32_t* value)
{
    uint8_t b[4];
    if (!VendorRequest(true, kReqAVRReadWord, uint16_t(address), uint16_t(address >> 16), 4, b))
        return false;
    *value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool AtmelInstance::JTAGAVRChipErase()
{
    uint8_t b[2];
    if (!VendorRequest(true, kReqAVRChipErase, 0, 0, 2, b) || (b[0] && b[1]))
        return false;
    for (int i = 0; i < 2000; ++i) {
        if (!VendorRequest(true, kReqAVRChipErase, 0, 0, 2, b))
            return false;
        if (b[1] == 0)
            return true;
    }
    return false;
}

bool AtmelInstance::IsAtmelChipIDValid(uint32_t id)
{
    const uint32_t part = id & 0x0FFFFFFF;
    return (part == 0x01EE203F || part == 0x01EDC03F) && (id >> 28) >= 0xA;
}

bool AtmelInstance::SetEEPROMConfiguration()
{
    if (!BeginEepromSession(0))
        return false;
    const bool sent = VendorRequest(false, kReqEepromConfiguration, 0, 0, 0, nullptr);
    const bool ended = EndEepromSession();
    return sent && ended;
}

bool AtmelInstance::DoLoadEthernetMfgSettings(const USB::EthernetMfgSettings& settings)
{
    if (!BeginEepromSession(0))
        return false;
    bool ok = SetBulkWriteEP2Type(1, 0) && EraseEepromSector(kMfgSettingsSector);
    if (ok) {
        SetNextEepromWriteAddress(kMfgSettingsAddress);
        ok = WriteFPGAEepromSectorByWritePage(settings.bytes, sizeof settings.bytes);
    }
    const bool ended = EndEepromSession();
    return ok && ended;
}

bool AtmelInstance::EraseUserSettings()
{
    if (!BeginEepromSession(0))
        return false;
    const bool ok = EraseEepromSector(62) && EraseEepromSector(63);
    const bool ended = EndEepromSession();
    return ok && ended;
}

// ---- flash controller ----

FlashControllerJTAG::FlashControllerJTAG(AtmelInstance* instance)
    : mInstance(instance)
{
    mInstance->AddRef();
    uint32_t status = 0;
    if (mInstance->JTAGAVRReadWordHSB(kStatusRegister, &status))
        mFlashSize = kFlashSizes[status >> 13 & 7] * 1024;
}

FlashControllerJTAG::~FlashControllerJTAG() { mInstance->Release(); }

bool FlashControllerJTAG::GetInternalFlashSize(uint32_t& size)
{
    size = mFlashSize;
    return mFlashSize != 0;
}

bool FlashControllerJTAG::GetRegister(uint32_t address, uint32_t& value) { return mInstance->JTAGAVRReadWordHSB(address, &value); }
bool FlashControllerJTAG::SetRegister(uint32_t address, uint32_t value) { return mInstance->JTAGAVRWriteWordHSB(address, value); }
bool FlashControllerJTAG::WriteCommand(uint32_t word) { return SetRegister(kCommandRegister, word); }

bool FlashControllerJTAG::WaitFlashReady()
{
    for (int i = 0; i < 10; ++i) {
        uint32_t status = 0;
        if (!GetRegister(kStatusRegister, status) || (status & 0x0C))
            return false;
        if (status & 1)
            return true;
        USB::SleepMSec(100);
    }
    return false;
}

bool FlashControllerJTAG::Command(uint8_t command, uint32_t page)
{
    return WaitFlashReady() && WriteCommand(CommandWord(command, page)) && WaitFlashReady();
}

bool FlashControllerJTAG::ClearPageBuffer() { return Command(kClearPageBuffer, 0); }
bool FlashControllerJTAG::EraseSequence() { return Command(kEraseAll, 0); }
bool FlashControllerJTAG::EraseUserPage() { return Command(kEraseUserPage, 0); }

bool FlashControllerJTAG::ReadMemory(uint32_t address, uint8_t* buffer, uint32_t length)
{
    if (address % 4 || length % 4 || (length && !buffer))
        return false;
    for (uint32_t i = 0; i < length; i += 4) {
        uint32_t word = 0;
        if (!GetRegister(address + i, word))
            return false;
        word = swap32(word);
        std::memcpy(buffer + i, &word, 4);
    }
    return true;
}

bool FlashControllerJTAG::WriteMemory(uint32_t address, const uint8_t* buffer, uint32_t length)
{
    if (address % 4 || length % 4 || (length && !buffer))
        return false;
    for (uint32_t i = 0; i < length; i += 4) {
        uint32_t word = 0;
        std::memcpy(&word, buffer + i, 4);
        if (!SetRegister(address + i, swap32(word)))
            return false;
    }
    return true;
}

bool FlashControllerJTAG::ReadFlashData(uint32_t address, uint8_t* buffer, uint32_t length)
{
    if (uint64_t(address) + length > 0x80000000u)
        return false;
    return ReadMemory(kFlashBase + address, buffer, length);
}

bool FlashControllerJTAG::UnlockRegion(uint32_t address, uint32_t length)
{
    if (InUserPage(address))
        return true;
    if (length == 0 || !InFlash(address, length))
        return false;
    for (uint32_t page = address / kPageSize; page <= (address + length - 1) / kPageSize; ++page) {
        if (!Command(kUnlockRegion, page))
            return false;
    }
    return true;
}

bool FlashControllerJTAG::UnlockEntireFlash()
{
    if (!mFlashSize)
        return false;
    return UnlockRegion(0, mFlashSize);
}

bool FlashControllerJTAG::EraseRegionSequence(uint32_t address, uint32_t length)
{
    if (InUserPage(address)) {
        if (!EraseUserPage())
            return false;
    }
    if (length == 0)
        return true;
    for (uint32_t page = address / kPageSize; page <= uint32_t((uint64_t(address) + length - 1) / kPageSize); ++page) {
        if (!Command(kErasePage, page))
            return false;
    }
    return true;
}

bool FlashControllerJTAG::ProgramUserPage(uint32_t, const uint8_t*, uint32_t) { return false; }

bool FlashControllerJTAG::ProgramSequence(uint32_t address, const uint8_t* data, uint32_t length)
{
    if (InUserPage(address) || !InFlash(address, length))
        return false;
    if (length == 0)
        return true;
    if (!data)
        return false;
    std::vector<uint8_t> page(kPageSize);
    for (uint32_t start = address / kPageSize * kPageSize; start < address + length; start += kPageSize) {
        WaitFlashReady();
        ClearPageBuffer();
        const uint32_t from = std::max(start, address);
        const uint32_t to = std::min(start + kPageSize, address + length);
        if (from != start || to != start + kPageSize) {
            // Keep the bytes of the page that are not rewritten.
            if (!ReadFlashData(start, page.data(), kPageSize))
                return false;
        }
        std::memcpy(page.data() + (from - start), data + (from - address), to - from);
        if (!WriteMemory(kFlashBase + start, page.data(), kPageSize) || !WaitFlashReady()
            || !WriteCommand(CommandWord(kWritePage, start / kPageSize)) || !WaitFlashReady())
            return false;
    }
    return true;
}

} // namespace Atmel
} // namespace Vyn
