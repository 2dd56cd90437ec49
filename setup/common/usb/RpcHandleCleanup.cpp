#include "RpcHandleCleanup.h"

#include <cstdlib>
#include <vector>

namespace VeskoOS {
namespace RPC {

namespace {
RpcHandleCleanup* s_instance = nullptr;
}

RpcHandleCleanup& RpcHandleCleanup::getInstance()
{
    static RpcHandleCleanup* instance = [] {
        s_instance = new RpcHandleCleanup;
        // Registered from this module, so it also runs when the module is unloaded first.
        std::atexit(closeAtExit);
        return s_instance;
    }();
    return *instance;
}

void RpcHandleCleanup::closeAtExit()
{
    if (!s_instance)
        return;
    // A thread stopped inside an exchange still holds the lock: leave its handles alone.
    std::unique_lock<std::recursive_mutex> lock(s_instance->m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    lock.unlock();
    s_instance->closeAll();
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
