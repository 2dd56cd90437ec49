// The clients of the "DeviceAccess" RPC service that the older switchers and control panels run
// on the processor behind their USB controller. Each operation is one service request with a fixed
// code, a small fixed argument block and a fixed result block (little-endian); texts come back in
// zero-filled read buffers and end at the first zero byte or the buffer's end.
//
// init() opens the service on an RPC device (and registers the handle with the process-wide
// registry); the destructor unregisters and closes it and never throws. A request answers its
// result or throws: std::system_error for a non-zero status (12 for a reply shorter than the
// result block), the RPC channel's own exceptions unchanged. Every exception derives from
// std::runtime_error. No lock: one thread at a time per object; the RPC device serialises.
#pragma once

#include "StreamingRpcDevice.h"

#include <cstdint>
#include <memory>
#include <string>

namespace IxorDeviceAccess {

class DeviceAccessBase {
public:
    static constexpr const char* kServiceName = "DeviceAccess";

    DeviceAccessBase() = default;
    ~DeviceAccessBase();
    DeviceAccessBase(const DeviceAccessBase&) = delete;
    DeviceAccessBase& operator=(const DeviceAccessBase&) = delete;

    // Opens the service with openService's time-out rule; a service already open on the same
    // device is kept, one on another device is closed first. Throws when the device refuses.
    void init(std::shared_ptr<VeskoOSRPC::RpcDevice> device, unsigned int timeout);

    int handle() const { return mHandle; }
    const std::shared_ptr<VeskoOSRPC::RpcDevice>& device() const { return mDevice; }

protected:
    void withTimeout(unsigned int ms);
    void request(uint32_t code, const void* in, size_t inLength, void* out, size_t outLength,
                 VeskoOSRPC::RpcDevice::MemoryDescriptor* descriptors = nullptr, uint32_t count = 0);
    uint8_t readU8(uint32_t code, const void* in = nullptr, size_t inLength = 0);
    uint32_t readU32(uint32_t code, const void* in = nullptr, size_t inLength = 0);
    // The text of a read buffer of `length` bytes.
    std::string readText(uint32_t code, size_t length, const void* in = nullptr, size_t inLength = 0);
    // The text's bytes as a write buffer, no terminator.
    void writeText(uint32_t code, const std::string& text);
    void writeU32(uint32_t code, uint32_t value);
    void command(uint32_t code);

private:
    void close();

    std::shared_ptr<VeskoOSRPC::RpcDevice> mDevice;
    int mHandle = -1;
};

} // namespace IxorDeviceAccess

namespace IxorSwitcher {
namespace RPC {

class DeviceAccess : public IxorDeviceAccess::DeviceAccessBase {
public:
    enum Request : uint32_t {
        kIsDeviceReady = 0,
        kGetFPGAVersion = 1,
        kGetSoftwareVersion = 2,
        kGetSoftwareChecksum = 3,
        kGetUIXHash = 4,
        kGetFSBLHash = 5,
        kGetUIXLanguageHash = 6,
        kGetUIXLanguageCode = 7,
        kGetMacAddress = 8,
        kSetFriendlyName = 9,
        kGetFriendlyName = 10,
        kSetIpAddress = 11,
        kGetIpAddress = 12,
        kSetNetmask = 13,
        kGetNetmask = 14,
        kSetGateway = 15,
        kGetGateway = 16,
        kStartNetworkSettingsUpdate = 17,
        kEndNetworkSettingsUpdate = 18,
        kGetFileSystemCompatibilityID = 19,
        kGetTemperature = 20,
        kGetFanStatus = 21,
        kGetFanSpeed = 22,
        kGetPWM = 23,
    };

    DeviceAccess& _withTimeout(unsigned int ms);

    bool isDeviceReady();
    unsigned int getFPGAVersion();
    std::string getSoftwareVersion();
    unsigned int getSoftwareChecksum();
    unsigned int getUIXHash();
    unsigned int getFSBLHash();
    unsigned int getUIXLanguageHash();
    // The current language.
    std::string getUIXLanguageCode();
    void getMacAddress(std::string& text);
    void setFriendlyName(const std::string& name);
    void getFriendlyName(std::string& name);
    void setIpAddress(unsigned int address);
    void getIpAddress(unsigned int& address);
    void setNetmask(unsigned int mask);
    void getNetmask(unsigned int& mask);
    void setGateway(unsigned int gateway);
    void getGateway(unsigned int& gateway);
    void startNetworkSettingsUpdate();
    void endNetworkSettingsUpdate();
    unsigned char getFileSystemCompatibilityID();
    unsigned char getTemperature(unsigned char sensor);
    unsigned char getFanStatus();
    unsigned int getFanSpeed(unsigned char fan);
    unsigned int getPWM(unsigned char fan);
};

} // namespace RPC
} // namespace IxorSwitcher

namespace IxorPanel {
namespace RPC {

class DeviceAccess : public IxorDeviceAccess::DeviceAccessBase {
public:
    enum Request : uint32_t {
        kIsDeviceReady = 0,
        kGetFPGAVersion = 1,
        kGetSoftwareVersion = 2,
        kGetSoftwareChecksum = 3,
        kGetPowerDeliveryVersion = 4,
        kGetUIXHash = 5,
        kGetFSBLHash = 6,
        kGetUIXLanguageHash = 7,
        kGetCurrentUIXLanguageCode = 8,
        kGetMacAddress = 9,
        kSetFriendlyName = 10,
        kGetFriendlyName = 11,
        kGetUIXLanguageCode = 12,
        kGetUIXLanguageIndex = 13,
        kGetUIXLanguageCount = 14,
        kSetUIXLanguageIndex = 15,
        kGetUIXFontsHash = 16,
    };

    DeviceAccess& _withTimeout(unsigned int ms);

    bool isDeviceReady();
    unsigned int getFPGAVersion();
    std::string getSoftwareVersion();
    unsigned int getSoftwareChecksum();
    unsigned int getPowerDeliveryVersion();
    unsigned int getUIXHash();
    unsigned int getFSBLHash();
    unsigned int getUIXLanguageHash();
    std::string getCurrentUIXLanguageCode();
    void getMacAddress(std::string& text);
    void setFriendlyName(const std::string& name);
    void getFriendlyName(std::string& name);
    std::string getUIXLanguageCode(unsigned int index);
    unsigned int getUIXLanguageIndex();
    unsigned int getUIXLanguageCount();
    void setUIXLanguageIndex(unsigned int index);
    unsigned int getUIXFontsHash();
};

} // namespace RPC
} // namespace IxorPanel
