// Pieces every library test uses: event codes as text, waits with deadlines, and the IUnknown
// and event lists of a test's callback object.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace switchertest {

// A four-character code as its text, "pgnC".
inline std::string Code(uint32_t c)
{
    return {char(c >> 24), char(c >> 16), char(c >> 8), char(c)};
}

// Polls until the condition holds or the deadline passes; false on the deadline.
inline bool WaitFor(const std::function<bool()>& pred, int ms = 5000)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// The IUnknown of a callback object the test owns: it hands out no interfaces and keeps a count
// for checks that the library let go of it.
template <class... Callbacks> class TestCallback : public Callbacks... {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }

    std::atomic<int> refs{1};
};

// Events as text, in the order they came, safe to add to from the library's threads.
class EventTexts {
public:
    HRESULT Add(std::string e)
    {
        std::lock_guard<std::mutex> lock(mu);
        events.push_back(std::move(e));
        return S_OK;
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(mu);
        std::vector<std::string> e;
        e.swap(events);
        return e;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mu);
        return events.size();
    }
    bool Has(const std::string& e)
    {
        std::lock_guard<std::mutex> lock(mu);
        for (const auto& x : events)
            if (x == e)
                return true;
        return false;
    }

protected:
    std::mutex mu;

private:
    std::vector<std::string> events;
};

// Event codes in the order they came; `onNotify` runs inside Record, outside the lock.
class EventCodes {
public:
    HRESULT Record(uint32_t event)
    {
        {
            std::lock_guard<std::mutex> l(mu);
            events.push_back(event);
        }
        if (onNotify)
            onNotify(event);
        return S_OK;
    }
    std::vector<uint32_t> Take()
    {
        std::lock_guard<std::mutex> l(mu);
        std::vector<uint32_t> e;
        e.swap(events);
        return e;
    }
    size_t Count(uint32_t e)
    {
        std::lock_guard<std::mutex> l(mu);
        size_t n = 0;
        for (uint32_t x : events)
            n += x == e;
        return n;
    }
    bool WaitCount(uint32_t e, size_t n, int ms = 5000)
    {
        return WaitFor([&] { return Count(e) >= n; }, ms);
    }

    std::function<void(uint32_t)> onNotify;

private:
    std::mutex mu;
    std::vector<uint32_t> events;
};

} // namespace switchertest
