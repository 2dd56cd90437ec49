// The "USBDeviceAccess" and "PanelSettings" clients.
#include "IxorSwitcherRpc.h"

#include "RpcHandleCleanup.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace IxorSwitcher {
namespace RPC {

namespace {

// The registry exists before, and outlives, every client of this unit.
VeskoOS::RPC::RpcHandleCleanup& s_cleanup = VeskoOS::RPC::RpcHandleCleanup::getInstance();

void put32(uint8_t* at, uint32_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
    at[2] = uint8_t(v >> 16);
    at[3] = uint8_t(v >> 24);
}

uint32_t get32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

} // namespace

ServiceBinding::~ServiceBinding()
{
    try {
        release();
    } catch (...) {
        std::terminate();
    }
}

void ServiceBinding::release()
{
    if (m_device && m_handle != -1) {
        s_cleanup.removeHandle(m_handle, m_device);
        m_device->closeHandle(m_handle);
    }
    m_handle = -1;
}

void ServiceBinding::init(std::shared_ptr<VeskoOSRPC::RpcDevice> device, unsigned int wait)
{
    if (device && device == m_device && m_handle != -1)
        return;
    release();
    m_device = std::move(device);
    if (!m_device)
        throw std::runtime_error(std::string("Could not open service: ") + m_serviceName);
    m_handle = m_device->openService(m_serviceName, wait);
    if (m_handle == -1)
        throw std::runtime_error(std::string("Could not open service: ") + m_serviceName);
    s_cleanup.addHandle(m_handle, m_device);
}

void ServiceBinding::withTimeout(unsigned int ms)
{
    if (m_device)
        m_device->withTimeout(ms);
}

void ServiceBinding::request(uint32_t code, const void* in, size_t inLength, void* out, size_t outLength,
                             VeskoOSRPC::RpcDevice::MemoryDescriptor* descriptors, uint32_t count)
{
    if (!m_device)
        throw std::runtime_error(std::string("Could not open service: ") + m_serviceName);
    const uint32_t status = m_device->sendServiceRequest(m_handle, code, in, inLength, out, outLength, descriptors, count);
    if (status != 0)
        throw std::system_error(int(status), std::system_category());
}

uint32_t ServiceBinding::readU32(uint32_t code, const void* in, size_t inLength)
{
    uint8_t out[4] = {};
    request(code, in, inLength, out, sizeof out);
    return get32(out);
}

bool ServiceBinding::readBool(uint32_t code, const void* in, size_t inLength)
{
    return readU8(code, in, inLength) != 0;
}

uint8_t ServiceBinding::readU8(uint32_t code, const void* in, size_t inLength)
{
    uint8_t out = 0;
    request(code, in, inLength, &out, 1);
    return out;
}

void ServiceBinding::writeU32(uint32_t code, uint32_t value)
{
    uint8_t in[4];
    put32(in, value);
    request(code, in, sizeof in, nullptr, 0);
}

void ServiceBinding::writeBool(uint32_t code, bool value)
{
    const uint8_t in = value ? 1 : 0;
    request(code, &in, 1, nullptr, 0);
}

std::string ServiceBinding::readText(uint32_t code, size_t capacity, const void* in, size_t inLength)
{
    std::vector<char> buffer(capacity, 0);
    VeskoOSRPC::RpcDevice::MemoryDescriptor d;
    d.fromDevice = true;
    d.data = buffer.data();
    d.length = buffer.size();
    request(code, in, inLength, nullptr, 0, &d, 1);
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

void ServiceBinding::writeText(uint32_t code, const std::string& text)
{
    VeskoOSRPC::RpcDevice::MemoryDescriptor d;
    d.toDevice = true;
    d.data = const_cast<char*>(text.data());
    d.length = text.size();
    request(code, nullptr, 0, nullptr, 0, &d, 1);
}

// ---- USBDeviceAccess ---------------------------------------------------------------------------

bool USBDeviceAccess::isDeviceReady() { return m_binding.readBool(0); }
uint32_t USBDeviceAccess::getFPGAVersion() { return m_binding.readU32(1); }
std::string USBDeviceAccess::getSoftwareVersion() { return m_binding.readText(2, 8); }
uint32_t USBDeviceAccess::getSoftwareChecksum() { return m_binding.readU32(3); }
uint32_t USBDeviceAccess::getLanguageCount() { return m_binding.readU32(4); }

std::string USBDeviceAccess::getQTLanguageCode(uint32_t index)
{
    uint8_t in[4];
    put32(in, index);
    return m_binding.readText(5, 16, in, sizeof in);
}

uint32_t USBDeviceAccess::getCurrentLanguageIndex() { return m_binding.readU32(6); }
void USBDeviceAccess::setCurrentLanguage(uint32_t index) { m_binding.writeU32(7, index); }
void USBDeviceAccess::setFriendlyName(const std::string& name) { m_binding.writeText(8, name); }
void USBDeviceAccess::getFriendlyName(std::string& name) { name = m_binding.readText(9, 63); }
void USBDeviceAccess::setIpAddress(uint32_t address) { m_binding.writeU32(10, address); }
void USBDeviceAccess::getIpAddress(uint32_t& address) { address = m_binding.readU32(11); }
void USBDeviceAccess::setNetmask(uint32_t netmask) { m_binding.writeU32(12, netmask); }
void USBDeviceAccess::getNetmask(uint32_t& netmask) { netmask = m_binding.readU32(13); }
void USBDeviceAccess::setGateway(uint32_t gateway) { m_binding.writeU32(14, gateway); }
void USBDeviceAccess::getGateway(uint32_t& gateway) { gateway = m_binding.readU32(15); }
void USBDeviceAccess::startNetworkSettingsUpdate() { m_binding.request(16, nullptr, 0, nullptr, 0); }
void USBDeviceAccess::endNetworkSettingsUpdate() { m_binding.request(17, nullptr, 0, nullptr, 0); }
uint8_t USBDeviceAccess::getTemperature(uint8_t sensor) { return m_binding.readU8(18, &sensor, 1); }
uint8_t USBDeviceAccess::getFanStatus() { return m_binding.readU8(19); }
uint32_t USBDeviceAccess::getFanSpeed(uint8_t fan) { return m_binding.readU32(20, &fan, 1); }
uint32_t USBDeviceAccess::getPWM(uint8_t fan) { return m_binding.readU32(21, &fan, 1); }
void USBDeviceAccess::setUseDHCP(bool dhcp) { m_binding.writeBool(24, dhcp); }
void USBDeviceAccess::getUseDHCP(bool& dhcp) { dhcp = m_binding.readBool(25); }
void USBDeviceAccess::getCurrentIpAddress(uint32_t& address) { address = m_binding.readU32(26); }
void USBDeviceAccess::getCurrentNetmask(uint32_t& netmask) { netmask = m_binding.readU32(27); }
void USBDeviceAccess::getCurrentGateway(uint32_t& gateway) { gateway = m_binding.readU32(28); }
void USBDeviceAccess::getPrimaryDNS(uint32_t& dns) { dns = m_binding.readU32(29); }
void USBDeviceAccess::setPrimaryDNS(uint32_t dns) { m_binding.writeU32(30, dns); }
void USBDeviceAccess::getSecondaryDNS(uint32_t& dns) { dns = m_binding.readU32(31); }
void USBDeviceAccess::setSecondaryDNS(uint32_t dns) { m_binding.writeU32(32, dns); }
int USBDeviceAccess::getInterfaceCount() { return int(m_binding.readU32(33)); }

uint32_t USBDeviceAccess::getInterfacePriority(int index)
{
    uint8_t in[4];
    put32(in, uint32_t(index));
    return m_binding.readU32(34, in, sizeof in);
}

void USBDeviceAccess::setInterfacePriority(int index, uint32_t priority)
{
    uint8_t in[8];
    put32(in, uint32_t(index));
    put32(in + 4, priority);
    m_binding.request(35, in, sizeof in, nullptr, 0);
}

bool USBDeviceAccess::isStreaming() { return m_binding.readBool(40); }
bool USBDeviceAccess::isRecording() { return m_binding.readBool(41); }

// ---- PanelSettings -----------------------------------------------------------------------------

uint32_t PanelSettings::getSwitchingMode() { return m_binding.readU32(0); }
bool PanelSettings::getDropDveKey() { return m_binding.readBool(1); }
bool PanelSettings::getDropChromaKey() { return m_binding.readBool(2); }
void PanelSettings::setSwitchingMode(uint32_t mode) { m_binding.writeU32(3, mode); }
void PanelSettings::setDropDveKey(bool drop) { m_binding.writeBool(4, drop); }
void PanelSettings::setDropChromaKey(bool drop) { m_binding.writeBool(5, drop); }
void PanelSettings::flush() { m_binding.request(6, nullptr, 0, nullptr, 0); }
void PanelSettings::setButtonLedBacklightLevel(uint32_t level) { m_binding.writeU32(7, level); }
uint32_t PanelSettings::getButtonLedBacklightLevel() { return m_binding.readU32(8); }

} // namespace RPC
} // namespace IxorSwitcher
