#include "SwitcherCommon.h"

#include "IxorUSBInstances.h"
#include "LegacyUSBClock.h"
#include "Userland.h"
#include "VynLegacyProducts.h"

#include <cstring>

namespace Vyn {
namespace IxorUSBImpl {

using namespace SwitcherRegisters;
using namespace LegacyProducts;

// ---- SwitcherCommon ----

int32_t SwitcherCommon::addRef() { return mRefs.fetch_add(1) + 1; }

int32_t SwitcherCommon::release()
{
    const int32_t left = mRefs.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return left;
}

bool SwitcherCommon::getDeviceName(std::string& name)
{
    uint16_t id = 0;
    if (!getProductId(id))
        return false;
    const SwitcherName* row = Find(kSwitcherNames, id);
    if (!row)
        return false;
    name = row->name;
    return true;
}

bool SwitcherCommon::getFPGAFirmwareVersion(uint16_t& version) { return readRegister16(kFpgaVersion, version, 0); }
bool SwitcherCommon::getCPUFirmwareVersion(uint8_t& version) { return readRegister8(kCpuVersion, version, 0); }
bool SwitcherCommon::getCPUFirmwareChecksum(uint32_t& checksum) { return readRegister32(kCpuChecksum, checksum, 0); }
bool SwitcherCommon::getCPUFirmwareFileSystemCompatibilityID(uint8_t& id) { return readRegister8(kFileSystemId, id, 0); }

bool SwitcherCommon::getMACAddress(std::string& text)
{
    uint64_t mac = 0;
    for (uint16_t i = 0; i < 6; ++i) {
        uint8_t b = 0;
        if (!readRegister8(uint16_t(kMac + i), b, 0))
            return false;
        mac |= uint64_t(b) << (8 * i);
    }
    stdStringFromMACAddress(text, mac);
    return true;
}

bool SwitcherCommon::getNetworkMode(NetworkMode& mode)
{
    uint8_t v = 0;
    if (!readRegister8(kNetworkMode, v, 0) || v > 1)
        return false;
    mode = NetworkMode(v);
    return true;
}

bool SwitcherCommon::setNetworkMode(NetworkMode mode) { return writeRegister8(kNetworkMode, uint8_t(mode), nullptr); }

bool SwitcherCommon::readAddress(uint16_t reg, std::string& text)
{
    uint32_t v = 0;
    if (!readRegister32(reg, v, 0))
        return false;
    stdStringFromIPAddress(text, v);
    return true;
}

bool SwitcherCommon::getCurrentIpAddress(std::string& text) { return readAddress(kCurrentAddress, text); }
bool SwitcherCommon::getCurrentSubnetMask(std::string& text) { return readAddress(kCurrentMask, text); }
bool SwitcherCommon::getCurrentGateway(std::string& text) { return readAddress(kCurrentGateway, text); }

bool SwitcherCommon::readStatic(uint16_t reg, uint32_t& cache, std::string& text)
{
    if (!readRegister32(reg, cache, 0))
        return false;
    stdStringFromIPAddress(text, cache);
    return true;
}

bool SwitcherCommon::getStaticIpAddress(std::string& text)
{
    mHaveAddress = true;
    return readStatic(kStaticAddress, mStaticAddress, text);
}

bool SwitcherCommon::getStaticSubnetMask(std::string& text)
{
    mHaveMask = true;
    return readStatic(kStaticMask, mStaticMask, text);
}

bool SwitcherCommon::getStaticGateway(std::string& text) { return readStatic(kStaticGateway, mStaticGateway, text); }

bool SwitcherCommon::setStaticIpAddress(std::string text)
{
    uint32_t v = 0;
    if (!addressIPFromStdString(v, text))
        return false;
    if (!writeRegister32(kStaticAddress, v, mHaveAddress ? &mStaticAddress : nullptr))
        return false;
    mStaticAddress = v;
    mHaveAddress = true;
    return true;
}

bool SwitcherCommon::setStaticSubnetMask(std::string text)
{
    uint32_t v = 0;
    if (!addressIPFromStdString(v, text))
        return false;
    if (!writeRegister32(kStaticMask, v, mHaveMask ? &mStaticMask : nullptr))
        return false;
    mStaticMask = v;
    mHaveMask = true;
    return true;
}

bool SwitcherCommon::setStaticGateway(std::string text)
{
    uint32_t v = 0;
    if (!addressIPFromStdString(v, text) || !writeRegister32(kStaticGateway, v, nullptr))
        return false;
    mStaticGateway = v;
    return true;
}

bool SwitcherCommon::endNetworkSettingsUpdate() { return writeRegister8(kNetworkCommit, 1, nullptr); }

bool SwitcherCommon::networkSettingsSaved()
{
    uint8_t v = 0;
    return readRegister8(kNetworkCommit, v, 0) && v == 0;
}

bool SwitcherCommon::isFriendlyNameEnabled()
{
    uint8_t v = 0;
    return readRegister8(kNameCommand, v, 0) && (v & kNameEnabled);
}

bool SwitcherCommon::friendlyNamePollForResponse()
{
    for (int i = 0; i < kNamePolls; ++i) {
        USB::SleepMSec(kNamePollMs);
        uint8_t v = 0;
        if (readRegister8(kNameCommand, v, 0) && !(v & kNameBusy))
            return true;
    }
    return false;
}

// Reads the window into out[0..31], stopping after a zero byte (ended).
bool SwitcherCommon::readNameChunk(char* out, bool& ended)
{
    ended = false;
    for (uint16_t i = 0; i < kNameChunk; ++i) {
        uint8_t b = 0;
        if (!readRegister8(uint16_t(kNameWindow + i), b, 0))
            return false;
        out[i] = char(b);
        if (b == 0) {
            ended = true;
            return true;
        }
    }
    return true;
}

bool SwitcherCommon::getFriendlyName(char* buffer)
{
    if (!buffer)
        return false;
    std::memset(buffer, 0, kFriendlyNameBufferSize);
    bool ended = false;
    if (!writeRegister8(kNameCommand, kLoadChunk0, nullptr) || !friendlyNamePollForResponse()
        || !readNameChunk(buffer, ended))
        return false;
    if (!ended) {
        if (!writeRegister8(kNameCommand, kLoadChunk1, nullptr) || !friendlyNamePollForResponse()
            || !readNameChunk(buffer + kNameChunk, ended))
            return false;
    }
    buffer[kFriendlyNameBufferSize - 1] = 0;
    return true;
}

bool SwitcherCommon::setFriendlyName(const char* name)
{
    if (!name)
        return false;
    const size_t n = std::strlen(name);
    if (n == 0 || n > kFriendlyNameBufferSize - 1)
        return false;
    const size_t total = n + 1; // with the terminating zero
    for (size_t chunk = 0; chunk * kNameChunk < total; ++chunk) {
        const size_t from = chunk * kNameChunk;
        const size_t count = std::min<size_t>(kNameChunk, total - from);
        for (size_t i = 0; i < count; ++i)
            if (!writeRegister8(uint16_t(kNameWindow + i), uint8_t(name[from + i]), nullptr))
                return false;
        if (!writeRegister8(kNameCommand, chunk == 0 ? kStoreChunk0 : kStoreChunk1, nullptr) || !friendlyNamePollForResponse())
            return false;
    }
    return true;
}

// ---- IxorCommonNonXmega ----

bool IxorCommonNonXmega::isDeviceReady()
{
    uint32_t v = 0;
    if (!readRegister32(kMac, v, 0))
        return false;
    const uint32_t prefix = uint32_t(kMacPrefix[0]) << 16 | uint32_t(kMacPrefix[1]) << 8 | kMacPrefix[2];
    return (v >> 8) == prefix;
}

bool IxorCommonNonXmega::firmwareIsCurrent()
{
    uint16_t id = 0, fpga = 0;
    uint8_t cpu = 0;
    uint32_t checksum = 0;
    if (!getProductId(id) || !getFPGAFirmwareVersion(fpga) || !getCPUFirmwareVersion(cpu) || !getCPUFirmwareChecksum(checksum))
        return false;
    const RegisterFirmware* row = Find(kRegisterFirmware, id);
    if (!row)
        return false;
    return row->fpgaVersion == fpga && (!row->compareCpuVersion || row->cpuVersion == cpu) && row->cpuChecksum == checksum;
}

// ---- SwitcherUserland ----

SwitcherUserland::SwitcherUserland(Vovuvazar::IxorSwitcherUSBInstance* instance)
    : mUserland(new Userland(instance))
    , mInstance(instance)
{
    if (mInstance)
        mInstance->AddRef();
}

SwitcherUserland::~SwitcherUserland()
{
    if (mInstance)
        mInstance->Release();
    delete mUserland;
}

bool SwitcherUserland::getProductId(uint16_t& id) { return mUserland->getProductId(id); }
bool SwitcherUserland::prepareForProgram(bool& mustReconnect) { return mUserland->prepareForProgram(mustReconnect); }

bool SwitcherUserland::program(Vovuvazar::ProgramType type, uint8_t target, uint32_t address, const uint8_t* data,
                               uint32_t length, ProgressFunction progress, void* user)
{
    return mUserland->program(type, target, address, data, length, progress, user);
}

bool SwitcherUserland::readRegister8(uint16_t reg, uint8_t& value, uint8_t fallback)
{
    const uint16_t base = mInstance ? uint16_t(mInstance->GetSwitcherRegisterBase()) : 0;
    return mUserland->readRegister8(uint16_t(reg + base), value, fallback);
}

bool SwitcherUserland::writeRegister8(uint16_t reg, uint8_t value, uint8_t* cache)
{
    const uint16_t base = mInstance ? uint16_t(mInstance->GetSwitcherRegisterBase()) : 0;
    return mUserland->writeRegister8(uint16_t(reg + base), value, cache);
}

bool SwitcherUserland::beginStagedProgramming() { return mInstance && mInstance->BeginStagedProgramming(); }
bool SwitcherUserland::endStagedProgramming() { return mInstance && mInstance->EndStagedProgramming(); }

} // namespace IxorUSBImpl
} // namespace Vyn
