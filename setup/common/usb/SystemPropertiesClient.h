// Client of a device's "SystemProperties" RPC service: opens the service once per bound device,
// registers the handle with RpcHandleCleanup, and reads named properties (request 0: the name
// sent in one descriptor, up to 255 bytes of value received in another, a one-byte found flag)
// and writes them (request 1: name and value sent, a one-byte status).
#pragma once

#include "StreamingRpcDevice.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VeskoOS {
namespace SystemProperties {
namespace RPC {

class SystemProperties {
public:
    SystemProperties() = default;
    ~SystemProperties();
    SystemProperties(const SystemProperties&) = delete;
    SystemProperties& operator=(const SystemProperties&) = delete;

    // Raises std::runtime_error "Could not open service: SystemProperties" when the device
    // refuses; RPC exceptions pass through.
    void init(std::shared_ptr<VeskoOSRPC::RpcDevice> device, uint32_t timeoutMs);
    // Whether the device has the property; raises std::system_error for a non-zero RPC result.
    bool getSystemProperty(const std::string& name, std::string& value);
    // Request 1: name and value in two descriptors; whether the device took it.
    bool setSystemProperty(const std::string& name, const std::string& value);
    // Sets the request time-out of the bound device; the client, for chaining.
    SystemProperties& _withTimeout(uint32_t ms);

private:
    void release();

    std::shared_ptr<VeskoOSRPC::RpcDevice> m_device;
    int m_handle = -1;
};

} // namespace RPC
} // namespace SystemProperties
} // namespace VeskoOS
