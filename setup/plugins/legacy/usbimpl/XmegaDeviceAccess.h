// The request pattern of the devices that answer over device RPC behind a streaming controller
// (the streaming switcher and the Xmega panel): one DeviceAccess object per operation, the
// "DeviceAccess" service opened on a new streaming RPC device over the controller's current USB
// device, one request, the service closed again. Every std::runtime_error of the open or the
// request (the RPC channel's exceptions and request statuses alike) ends in failure here.
#pragma once

#include "StreamingRpcDevice.h"
#include "StreamingXmegaUSBDevice.h"
#include "VynLegacyProducts.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace Vyn {
namespace IxorUSBImpl {

enum class RpcOutcome { NoStreamingDevice, Failed, Done };

// Open time-outs: one attempt, or retries for 500 ms for the readiness query.
constexpr unsigned kRpcOpenOnce = 0;
constexpr unsigned kRpcReadyOpenMs = 500;

template <typename Access, typename Work>
RpcOutcome runDeviceAccess(const std::shared_ptr<XmegaUSBDevice>& device, unsigned openTimeout, Work&& work)
{
    Access access;
    const std::shared_ptr<StreamingXmegaUSBDevice> streaming = std::dynamic_pointer_cast<StreamingXmegaUSBDevice>(device);
    if (!streaming)
        return RpcOutcome::NoStreamingDevice;
    try {
        const std::shared_ptr<VeskoOSRPC::StreamingInterface> transport(
            streaming, static_cast<VeskoOSRPC::StreamingInterface*>(streaming.get()));
        access.init(std::make_shared<VeskoOSRPC::StreamingRpcDevice>(transport), openTimeout);
        work(access);
        return RpcOutcome::Done;
    } catch (const std::runtime_error&) {
        return RpcOutcome::Failed;
    }
}

// The MAC text given out when the device reports none: the maker's prefix' first two bytes, zeros.
inline std::string defaultMacText()
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 2; ++i) {
        s += digits[LegacyProducts::kMacPrefix[i] >> 4];
        s += digits[LegacyProducts::kMacPrefix[i] & 0xF];
    }
    return s + "00000000";
}
constexpr const char* kZeroMacText = "000000000000";

// Copies at most 63 characters and a terminating zero into a friendly-name buffer.
inline void copyFriendlyName(char* buffer, const std::string& name)
{
    const size_t n = std::min<size_t>(name.size(), kFriendlyNameBufferSize - 1);
    name.copy(buffer, n);
    buffer[n] = '\0';
}

} // namespace IxorUSBImpl
} // namespace Vyn
