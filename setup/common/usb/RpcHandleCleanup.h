// The process-wide registry of open RPC handles: users add a (handle, device) pair after opening
// a service and remove it before closing the handle themselves. At process exit (an atexit
// handler set up with the instance) every handle still registered is closed once on its device,
// unless the registry's lock is held then. The instance is never destroyed, so nothing is
// released during static destruction.
#pragma once

#include "StreamingRpcDevice.h"

#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace VeskoOS {
namespace RPC {

class RpcHandleCleanup {
public:
    static RpcHandleCleanup& getInstance();

    void addHandle(int handle, std::shared_ptr<VeskoOSRPC::RpcDevice> device);
    void removeHandle(int handle, std::shared_ptr<VeskoOSRPC::RpcDevice> device);
    // Closes every registered handle on its device and forgets them all.
    void closeAll();
    size_t size() const;

private:
    static void closeAtExit();
    RpcHandleCleanup() = default;
    ~RpcHandleCleanup() = default;

    mutable std::recursive_mutex m_mutex;
    std::set<std::pair<int, std::shared_ptr<VeskoOSRPC::RpcDevice>>> m_handles;
};

} // namespace RPC
} // namespace VeskoOS
