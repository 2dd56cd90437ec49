#pragma once

// Clients of the switcher's two RPC services, "USBDeviceAccess" (versions, languages, name,
// network settings, fans and temperatures, record and stream state) and "PanelSettings" (the
// panel's switching mode, key drops and button backlight). One method is one synchronous
// request on the caller's thread; fixed-size values travel little-endian in the input and
// output blocks, texts in memory descriptors. A non-zero status is raised as std::system_error
// (system category); transport failures pass through. Each client opens its service once per
// bound device, registers the handle with RpcHandleCleanup and closes it when it goes.
#include "StreamingRpcDevice.h"

#include <cstdint>
#include <memory>
#include <string>

namespace IxorSwitcher {
namespace RPC {

// The device and handle of one service; what the clients share.
class ServiceBinding {
public:
    explicit ServiceBinding(const char* serviceName) : m_serviceName(serviceName) {}
    ~ServiceBinding();
    ServiceBinding(const ServiceBinding&) = delete;
    ServiceBinding& operator=(const ServiceBinding&) = delete;

    // Raises std::runtime_error "Could not open service: <name>" when no handle is had.
    void init(std::shared_ptr<VeskoOSRPC::RpcDevice> device, unsigned int wait);
    void withTimeout(unsigned int ms);
    // One request: `in` bytes out, `outLength` bytes into `out`, then the descriptors.
    void request(uint32_t code, const void* in, size_t inLength, void* out, size_t outLength,
                 VeskoOSRPC::RpcDevice::MemoryDescriptor* descriptors = nullptr, uint32_t count = 0);
    uint32_t readU32(uint32_t code, const void* in = nullptr, size_t inLength = 0);
    bool readBool(uint32_t code, const void* in = nullptr, size_t inLength = 0);
    uint8_t readU8(uint32_t code, const void* in = nullptr, size_t inLength = 0);
    void writeU32(uint32_t code, uint32_t value);
    void writeBool(uint32_t code, bool value);
    // A text read into a zero-filled buffer of `capacity` bytes, up to its first zero byte.
    std::string readText(uint32_t code, size_t capacity, const void* in = nullptr, size_t inLength = 0);
    void writeText(uint32_t code, const std::string& text);

    int handle() const { return m_handle; }
    const std::shared_ptr<VeskoOSRPC::RpcDevice>& device() const { return m_device; }

private:
    void release();

    const char* m_serviceName;
    std::shared_ptr<VeskoOSRPC::RpcDevice> m_device;
    int m_handle = -1;
};

class USBDeviceAccess {
public:
    static constexpr const char* kServiceName = "USBDeviceAccess";

    USBDeviceAccess() : m_binding(kServiceName) {}
    void init(std::shared_ptr<VeskoOSRPC::RpcDevice> device, unsigned int wait) { m_binding.init(std::move(device), wait); }
    USBDeviceAccess& _withTimeout(unsigned int ms)
    {
        m_binding.withTimeout(ms);
        return *this;
    }

    bool isDeviceReady();
    uint32_t getFPGAVersion();
    std::string getSoftwareVersion();
    uint32_t getSoftwareChecksum();
    uint32_t getLanguageCount();
    std::string getQTLanguageCode(uint32_t index);
    uint32_t getCurrentLanguageIndex();
    void setCurrentLanguage(uint32_t index);
    void setFriendlyName(const std::string& name);
    void getFriendlyName(std::string& name);
    void setIpAddress(uint32_t address);
    void getIpAddress(uint32_t& address);
    void setNetmask(uint32_t netmask);
    void getNetmask(uint32_t& netmask);
    void setGateway(uint32_t gateway);
    void getGateway(uint32_t& gateway);
    void startNetworkSettingsUpdate();
    void endNetworkSettingsUpdate();
    uint8_t getTemperature(uint8_t sensor);
    uint8_t getFanStatus();
    uint32_t getFanSpeed(uint8_t fan);
    uint32_t getPWM(uint8_t fan);
    void setUseDHCP(bool dhcp);
    void getUseDHCP(bool& dhcp);
    void getCurrentIpAddress(uint32_t& address);
    void getCurrentNetmask(uint32_t& netmask);
    void getCurrentGateway(uint32_t& gateway);
    void getPrimaryDNS(uint32_t& dns);
    void setPrimaryDNS(uint32_t dns);
    void getSecondaryDNS(uint32_t& dns);
    void setSecondaryDNS(uint32_t dns);
    int getInterfaceCount();
    uint32_t getInterfacePriority(int index);
    void setInterfacePriority(int index, uint32_t priority);
    bool isStreaming();
    bool isRecording();

private:
    ServiceBinding m_binding;
};

class PanelSettings {
public:
    static constexpr const char* kServiceName = "PanelSettings";

    PanelSettings() : m_binding(kServiceName) {}
    void init(std::shared_ptr<VeskoOSRPC::RpcDevice> device, unsigned int wait) { m_binding.init(std::move(device), wait); }
    PanelSettings& _withTimeout(unsigned int ms)
    {
        m_binding.withTimeout(ms);
        return *this;
    }

    uint32_t getSwitchingMode();
    bool getDropDveKey();
    bool getDropChromaKey();
    void setSwitchingMode(uint32_t mode);
    void setDropDveKey(bool drop);
    void setDropChromaKey(bool drop);
    void flush();
    void setButtonLedBacklightLevel(uint32_t level);
    uint32_t getButtonLedBacklightLevel();

private:
    ServiceBinding m_binding;
};

} // namespace RPC
} // namespace IxorSwitcher
