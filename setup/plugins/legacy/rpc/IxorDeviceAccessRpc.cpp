#include "IxorDeviceAccessRpc.h"

#include "RpcHandleCleanup.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

using VeskoOS::RPC::RpcHandleCleanup;
using VeskoOSRPC::RpcDevice;

namespace {
// The registry exists before the first handle is registered and outlives the last.
const bool kRegistryReady = (RpcHandleCleanup::getInstance(), true);

constexpr size_t kVersionLength = 8;
constexpr size_t kLanguageLength = 16;
constexpr size_t kMacLength = 12;
constexpr size_t kNameLength = 63;
} // namespace

namespace IxorDeviceAccess {

DeviceAccessBase::~DeviceAccessBase()
{
    close();
    mDevice.reset();
}

void DeviceAccessBase::close()
{
    if (!mDevice || mHandle == -1)
        return;
    try {
        RpcHandleCleanup::getInstance().removeHandle(mHandle, mDevice);
        mDevice->closeHandle(mHandle);
    } catch (...) {
    }
    mHandle = -1;
}

void DeviceAccessBase::init(std::shared_ptr<RpcDevice> device, unsigned int timeout)
{
    (void)kRegistryReady;
    if (mHandle != -1) {
        if (mDevice == device)
            return;
        close();
    }
    mDevice = std::move(device);
    if (!mDevice)
        throw std::runtime_error(std::string("Could not open service: ") + kServiceName);
    mHandle = mDevice->openService(kServiceName, timeout);
    if (mHandle == -1)
        throw std::runtime_error(std::string("Could not open service: ") + kServiceName);
    RpcHandleCleanup::getInstance().addHandle(mHandle, mDevice);
}

void DeviceAccessBase::withTimeout(unsigned int ms)
{
    if (mDevice)
        mDevice->withTimeout(ms);
}

void DeviceAccessBase::request(uint32_t code, const void* in, size_t inLength, void* out, size_t outLength,
                               RpcDevice::MemoryDescriptor* descriptors, uint32_t count)
{
    if (!mDevice || mHandle == -1)
        throw std::runtime_error(std::string("Service not open: ") + kServiceName);
    const uint32_t status = mDevice->sendServiceRequest(mHandle, code, in, inLength, out, outLength, descriptors, count);
    if (status != 0)
        throw std::system_error(int(status), std::system_category());
}

uint8_t DeviceAccessBase::readU8(uint32_t code, const void* in, size_t inLength)
{
    uint8_t v = 0;
    request(code, in, inLength, &v, 1);
    return v;
}

uint32_t DeviceAccessBase::readU32(uint32_t code, const void* in, size_t inLength)
{
    uint8_t b[4] = {};
    request(code, in, inLength, b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

std::string DeviceAccessBase::readText(uint32_t code, size_t length, const void* in, size_t inLength)
{
    std::vector<char> buffer(length, 0);
    RpcDevice::MemoryDescriptor d;
    d.fromDevice = true;
    d.data = buffer.data();
    d.length = length;
    request(code, in, inLength, nullptr, 0, &d, 1);
    const auto end = std::find(buffer.begin(), buffer.end(), '\0');
    return std::string(buffer.begin(), end);
}

void DeviceAccessBase::writeText(uint32_t code, const std::string& text)
{
    RpcDevice::MemoryDescriptor d;
    d.toDevice = true;
    d.data = const_cast<char*>(text.data());
    d.length = text.size();
    request(code, nullptr, 0, nullptr, 0, &d, 1);
}

void DeviceAccessBase::writeU32(uint32_t code, uint32_t value)
{
    const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    request(code, b, 4, nullptr, 0);
}

void DeviceAccessBase::command(uint32_t code) { request(code, nullptr, 0, nullptr, 0); }

} // namespace IxorDeviceAccess

namespace IxorSwitcher {
namespace RPC {

DeviceAccess& DeviceAccess::_withTimeout(unsigned int ms)
{
    withTimeout(ms);
    return *this;
}

bool DeviceAccess::isDeviceReady() { return readU8(kIsDeviceReady) != 0; }
unsigned int DeviceAccess::getFPGAVersion() { return readU32(kGetFPGAVersion); }
std::string DeviceAccess::getSoftwareVersion() { return readText(kGetSoftwareVersion, kVersionLength); }
unsigned int DeviceAccess::getSoftwareChecksum() { return readU32(kGetSoftwareChecksum); }
unsigned int DeviceAccess::getUIXHash() { return readU32(kGetUIXHash); }
unsigned int DeviceAccess::getFSBLHash() { return readU32(kGetFSBLHash); }
unsigned int DeviceAccess::getUIXLanguageHash() { return readU32(kGetUIXLanguageHash); }
std::string DeviceAccess::getUIXLanguageCode() { return readText(kGetUIXLanguageCode, kLanguageLength); }
void DeviceAccess::getMacAddress(std::string& text) { text = readText(kGetMacAddress, kMacLength); }
void DeviceAccess::setFriendlyName(const std::string& name) { writeText(kSetFriendlyName, name); }
void DeviceAccess::getFriendlyName(std::string& name) { name = readText(kGetFriendlyName, kNameLength); }
void DeviceAccess::setIpAddress(unsigned int address) { writeU32(kSetIpAddress, address); }
void DeviceAccess::getIpAddress(unsigned int& address) { address = readU32(kGetIpAddress); }
void DeviceAccess::setNetmask(unsigned int mask) { writeU32(kSetNetmask, mask); }
void DeviceAccess::getNetmask(unsigned int& mask) { mask = readU32(kGetNetmask); }
void DeviceAccess::setGateway(unsigned int gateway) { writeU32(kSetGateway, gateway); }
void DeviceAccess::getGateway(unsigned int& gateway) { gateway = readU32(kGetGateway); }
void DeviceAccess::startNetworkSettingsUpdate() { command(kStartNetworkSettingsUpdate); }
void DeviceAccess::endNetworkSettingsUpdate() { command(kEndNetworkSettingsUpdate); }
unsigned char DeviceAccess::getFileSystemCompatibilityID() { return readU8(kGetFileSystemCompatibilityID); }
unsigned char DeviceAccess::getTemperature(unsigned char sensor) { return readU8(kGetTemperature, &sensor, 1); }
unsigned char DeviceAccess::getFanStatus() { return readU8(kGetFanStatus); }
unsigned int DeviceAccess::getFanSpeed(unsigned char fan) { return readU32(kGetFanSpeed, &fan, 1); }
unsigned int DeviceAccess::getPWM(unsigned char fan) { return readU32(kGetPWM, &fan, 1); }

} // namespace RPC
} // namespace IxorSwitcher

namespace IxorPanel {
namespace RPC {

DeviceAccess& DeviceAccess::_withTimeout(unsigned int ms)
{
    withTimeout(ms);
    return *this;
}

bool DeviceAccess::isDeviceReady() { return readU8(kIsDeviceReady) != 0; }
unsigned int DeviceAccess::getFPGAVersion() { return readU32(kGetFPGAVersion); }
std::string DeviceAccess::getSoftwareVersion() { return readText(kGetSoftwareVersion, kVersionLength); }
unsigned int DeviceAccess::getSoftwareChecksum() { return readU32(kGetSoftwareChecksum); }
unsigned int DeviceAccess::getPowerDeliveryVersion() { return readU32(kGetPowerDeliveryVersion); }
unsigned int DeviceAccess::getUIXHash() { return readU32(kGetUIXHash); }
unsigned int DeviceAccess::getFSBLHash() { return readU32(kGetFSBLHash); }
unsigned int DeviceAccess::getUIXLanguageHash() { return readU32(kGetUIXLanguageHash); }
std::string DeviceAccess::getCurrentUIXLanguageCode() { return readText(kGetCurrentUIXLanguageCode, kLanguageLength); }
void DeviceAccess::getMacAddress(std::string& text) { text = readText(kGetMacAddress, kMacLength); }
void DeviceAccess::setFriendlyName(const std::string& name) { writeText(kSetFriendlyName, name); }
void DeviceAccess::getFriendlyName(std::string& name) { name = readText(kGetFriendlyName, kNameLength); }
std::string DeviceAccess::getUIXLanguageCode(unsigned int index)
{
    const uint8_t b[4] = {uint8_t(index), uint8_t(index >> 8), uint8_t(index >> 16), uint8_t(index >> 24)};
    return readText(kGetUIXLanguageCode, kLanguageLength, b, 4);
}
unsigned int DeviceAccess::getUIXLanguageIndex() { return readU32(kGetUIXLanguageIndex); }
unsigned int DeviceAccess::getUIXLanguageCount() { return readU32(kGetUIXLanguageCount); }
void DeviceAccess::setUIXLanguageIndex(unsigned int index) { writeU32(kSetUIXLanguageIndex, index); }
unsigned int DeviceAccess::getUIXFontsHash() { return readU32(kGetUIXFontsHash); }

} // namespace RPC
} // namespace IxorPanel
