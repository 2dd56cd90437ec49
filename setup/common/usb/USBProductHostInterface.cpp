#include "USBProductHostInterface.h"

#include <cstring>
#include <stdexcept>

namespace Vyn {
namespace USBProductInterface {

using namespace USB;

namespace {
constexpr size_t kPropertyValueLength = 255;
}

HostInterface::HostInterface(IUSBDevice* device)
{
    if (!device)
        throw std::runtime_error("Unable to create iterator");
    VynUsb_FindInterfaceRequest find{0xFF, 0x03, 0, kVynUsbDontCare};
    IUSBInterfaceIterator* iterator = nullptr;
    if (device->CreateInterfaceIterator(&find, &iterator) != kVynUsbSuccess || !iterator)
        throw std::runtime_error("Unable to create iterator");
    IUSBInterface* interface = nullptr;
    const bool found = iterator->Next(&interface) && interface;
    iterator->Release();
    if (!found)
        throw std::runtime_error("Unable to find interface");
    interface->GetInterfaceNumber(&m_interfaceNumber);
    const auto* d = static_cast<const uint8_t*>(interface->FindNextAssociatedDescriptor(nullptr, 0x21));
    if (!d || d[0] < 10) {
        interface->Release();
        throw std::runtime_error("Unable to find associated functional descriptor");
    }
    m_capabilities = uint32_t(d[2]) | (uint32_t(d[3]) << 8) | (uint32_t(d[4]) << 16) | (uint32_t(d[5]) << 24);
    m_interface = interface;
    m_device = device;
    m_device->AddRef();
}

HostInterface::~HostInterface()
{
    if (m_interface)
        m_interface->Release();
    if (m_device)
        m_device->Release();
}

void HostInterface::sendGetRequest(Request request, uint16_t value, void* data, size_t length)
{
    VynUsb_DevRequest r{};
    r.bmRequestType = 0xA1;
    r.bRequest = request;
    r.wValue = value;
    r.wIndex = m_interfaceNumber;
    r.wLength = uint16_t(length);
    r.pData = data;
    r.noDataTimeout = 10000;
    r.completionTimeout = 10000;
    if (length > 0xFFFF || m_device->DeviceRequest(&r) != kVynUsbSuccess)
        throw std::runtime_error("Failed to send get request " + std::to_string(unsigned(request)));
}

void HostInterface::sendSetRequest(Request request, uint16_t value, const void* data, size_t length)
{
    VynUsb_DevRequest r{};
    r.bmRequestType = 0x21;
    r.bRequest = request;
    r.wValue = value;
    r.wIndex = m_interfaceNumber;
    r.wLength = uint16_t(length);
    r.pData = const_cast<void*>(data);
    r.noDataTimeout = 10000;
    r.completionTimeout = 10000;
    if (length > 0xFFFF || m_device->DeviceRequest(&r) != kVynUsbSuccess)
        throw std::runtime_error("Failed to send set request " + std::to_string(unsigned(request)));
}

BootMode HostInterface::getBootMode()
{
    uint8_t mode = 0;
    sendGetRequest(GetBootMode, 0, &mode, 1);
    return mode;
}

uint16_t HostInterface::selectProperty(const std::string& name)
{
    uint8_t handle[2] = {0, 0};
    sendGetRequest(AllocatePropertyHandle, 0, handle, sizeof handle);
    const uint16_t h = uint16_t(handle[0] | (handle[1] << 8));
    sendSetRequest(SelectProperty, h, name.data(), name.size());
    return h;
}

std::string HostInterface::getSystemProperty(const std::string& name)
{
    const uint16_t handle = selectProperty(name);
    char value[kPropertyValueLength + 1];
    std::memset(value, 0, sizeof value);
    sendGetRequest(GetPropertyValue, handle, value, kPropertyValueLength);
    return std::string(value, strnlen(value, kPropertyValueLength));
}

void HostInterface::setSystemProperty(const std::string& name, const std::string& value)
{
    const uint16_t handle = selectProperty(name);
    sendSetRequest(SetPropertyValue, handle, value.data(), value.size());
}

} // namespace USBProductInterface
} // namespace Vyn
