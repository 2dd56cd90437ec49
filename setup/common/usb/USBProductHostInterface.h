// The product's own host interface (class 0xFF, subclass 3, protocol 0): the boot mode and named
// system properties ("DeviceName", "BuildId", "ReleaseVersion") by class requests, with the
// capability bits from the interface's functional descriptor. Callers read the boot mode and
// properties only when capability bit 0 is set.
//
// Holds one reference on the device and one on the interface; every call blocks (up to 10 s per
// request) and every failure raises std::runtime_error with a fixed text.
#pragma once

#include "VynUSB.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Vyn {
namespace USBProductInterface {

// 1: the operating system runs; 10 and 11: the bootloader runs; 255: unknown.
using BootMode = uint8_t;

enum Request : uint8_t {
    GetBootMode = 0,
    AllocatePropertyHandle = 1,
    SelectProperty = 2,
    GetPropertyValue = 3,
    SetPropertyValue = 4,
};

constexpr uint32_t kCapabilityProperties = 0x1;

class HostInterface {
public:
    explicit HostInterface(USB::IUSBDevice* device);
    ~HostInterface();
    HostInterface(const HostInterface&) = delete;
    HostInterface& operator=(const HostInterface&) = delete;

    uint32_t capabilities() const { return m_capabilities; }
    BootMode getBootMode();
    std::string getSystemProperty(const std::string& name);
    void setSystemProperty(const std::string& name, const std::string& value);

    void sendGetRequest(Request request, uint16_t value, void* data, size_t length);
    void sendSetRequest(Request request, uint16_t value, const void* data, size_t length);

private:
    uint16_t selectProperty(const std::string& name);

    USB::IUSBDevice* m_device = nullptr;
    USB::IUSBInterface* m_interface = nullptr;
    uint8_t m_interfaceNumber = 0;
    uint32_t m_capabilities = 0;
};

} // namespace USBProductInterface
} // namespace Vyn
