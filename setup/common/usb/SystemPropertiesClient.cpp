#include "SystemPropertiesClient.h"

#include "RpcHandleCleanup.h"

#include <cstring>
#include <system_error>

namespace VeskoOS {
namespace SystemProperties {
namespace RPC {

namespace {
const char kServiceName[] = "SystemProperties";
constexpr size_t kValueLength = 255;
} // namespace

SystemProperties::~SystemProperties()
{
    release();
}

void SystemProperties::release()
{
    if (m_device && m_handle != -1) {
        VeskoOS::RPC::RpcHandleCleanup::getInstance().removeHandle(m_handle, m_device);
        m_device->closeHandle(m_handle);
    }
    m_handle = -1;
}

void SystemProperties::init(std::shared_ptr<VeskoOSRPC::RpcDevice> device, uint32_t timeoutMs)
{
    if (device && device == m_device && m_handle != -1)
        return;
    release();
    m_device = std::move(device);
    if (!m_device)
        throw std::runtime_error(std::string("Could not open service: ") + kServiceName);
    m_handle = m_device->openService(kServiceName, timeoutMs);
    if (m_handle == -1)
        throw std::runtime_error(std::string("Could not open service: ") + kServiceName);
    VeskoOS::RPC::RpcHandleCleanup::getInstance().addHandle(m_handle, m_device);
}

bool SystemProperties::getSystemProperty(const std::string& name, std::string& value)
{
    if (!m_device || m_handle == -1)
        throw std::runtime_error(std::string("Could not open service: ") + kServiceName);
    uint8_t found = 0;
    char buffer[kValueLength];
    std::memset(buffer, 0, sizeof buffer);
    VeskoOSRPC::RpcDevice::MemoryDescriptor descriptors[2];
    descriptors[0].toDevice = true;
    descriptors[0].data = const_cast<char*>(name.data());
    descriptors[0].length = name.size();
    descriptors[1].fromDevice = true;
    descriptors[1].data = buffer;
    descriptors[1].length = sizeof buffer;
    const uint32_t result = m_device->sendServiceRequest(m_handle, 0, nullptr, 0, &found, 1, descriptors, 2);
    if (result != 0)
        throw std::system_error(int(result), std::system_category());
    value.assign(buffer, strnlen(buffer, sizeof buffer));
    return found != 0;
}

bool SystemProperties::setSystemProperty(const std::string& name, const std::string& value)
{
    if (!m_device || m_handle == -1)
        throw std::runtime_error(std::string("Could not open service: ") + kServiceName);
    uint8_t status = 0;
    VeskoOSRPC::RpcDevice::MemoryDescriptor descriptors[2];
    descriptors[0].toDevice = true;
    descriptors[0].data = const_cast<char*>(name.data());
    descriptors[0].length = name.size();
    descriptors[1].toDevice = true;
    descriptors[1].data = const_cast<char*>(value.data());
    descriptors[1].length = value.size();
    const uint32_t result = m_device->sendServiceRequest(m_handle, 1, nullptr, 0, &status, 1, descriptors, 2);
    if (result != 0)
        throw std::system_error(int(result), std::system_category());
    return status != 0;
}

SystemProperties& SystemProperties::_withTimeout(uint32_t ms)
{
    if (m_device)
        m_device->withTimeout(ms);
    return *this;
}

} // namespace RPC
} // namespace SystemProperties
} // namespace VeskoOS
