// Thread-safe signal: handlers run synchronously on the firing thread with the signal's lock held.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace detail {

// Runs a handler at once, on the firing thread.
template <typename R, typename... Args>
struct ImmediateExecutor {
};

template <typename Executor, typename Function>
class SafeSignalRoot {
public:
    SafeSignalRoot() { m_handlers.max_load_factor(1.0f); }

    virtual ~SafeSignalRoot()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handlers.clear();
    }

    SafeSignalRoot(const SafeSignalRoot&) = delete;
    SafeSignalRoot& operator=(const SafeSignalRoot&) = delete;

    // Returns the handler's id. Ids count up from 0 per signal; after the counter wraps, a handler
    // whose id is still taken is dropped.
    int add(Function handler)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int32_t id = static_cast<int32_t>(m_nextId.fetch_add(1u));
        m_handlers.emplace(id, std::move(handler));
        return id;
    }

    // Once this returns, the handler is not running and is never called again.
    void remove(int const& id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handlers.erase(static_cast<int32_t>(id));
    }

protected:
    std::unordered_map<int32_t, Function> m_handlers;
    std::atomic<uint32_t> m_nextId{0};
    std::mutex m_mutex;
};

template <typename Executor, typename... Args>
class SafeSignalBase : public SafeSignalRoot<Executor, std::function<void(Args...)>> {
public:
    void fire(Args... args)
    {
        std::lock_guard<std::mutex> lock(this->m_mutex);
        for (auto& entry : this->m_handlers) {
            std::function<void(Args...)> handler = entry.second;
            handler(args...);
        }
    }
};

} // namespace detail

template <typename Signature>
class Signal;

// A handler must not add, remove or fire on the signal that is calling it, nor destroy it.
template <typename... Args>
class Signal<void(Args...)> : public detail::SafeSignalBase<detail::ImmediateExecutor<void, Args...>, Args...> {
};
