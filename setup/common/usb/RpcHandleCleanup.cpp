#include "RpcHandleCleanup.h"

#include <vector>

namespace VeskoOS {
namespace RPC {

RpcHandleCleanup& RpcHandleCleanup::getInstance()
{
    static RpcHandleCleanup* instance = new RpcHandleCleanup;
    return *instance;
}

void RpcHandleCleanup::addHandle(int handle, std::shared_ptr<VeskoOSRPC::RpcDevice> device)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_handles.emplace(handle, std::move(device));
}

void RpcHandleCleanup::removeHandle(int handle, std::shared_ptr<VeskoOSRPC::RpcDevice> device)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_handles.erase(std::make_pair(handle, std::move(device)));
}

void RpcHandleCleanup::closeAll()
{
    decltype(m_handles) handles;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        handles.swap(m_handles);
    }
    // Closed outside the lock: a close is an exchange under the RPC mutex.
    for (const auto& h : handles)
        if (h.second)
            h.second->closeHandle(h.first);
}

size_t RpcHandleCleanup::size() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_handles.size();
}

} // namespace RPC
} // namespace VeskoOS
