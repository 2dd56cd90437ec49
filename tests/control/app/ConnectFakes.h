// A scripted discovery object and a minimal switcher for the connect thread tests.
#pragma once

#include "VynCommon.h"
#include "VynSwitcherAPI.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Stands in for the switcher library, so that connection code can be driven through scripted
// success, refusal and loss. ConnectTo on the discovery object logs the address, can be parked
// there by the test, then asks the script for an answer and returns either a new switcher or a
// failure reason. The discovery object keeps a reference of its own to each switcher it makes, so
// a test can fetch one through made() and call dropConnection() to send its callback a loss event
// from another thread. Both classes count references from 1 and delete themselves at 0, so they
// belong on the heap.
constexpr uint32_t FourCC(const char (&s)[5])
{
    // The first character lands in the highest byte: "sedi" gives 0x73656469. Going through
    // uint8_t first keeps a character above 0x7F from sign-extending over the other bytes.
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

class FakeSwitcher final : public IVynSwitcher {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because the object may be gone by the return, deleted
        // here or by another thread's Release.
        const ULONG left = --refs;
        if (left == 0)
            delete this;
        return left;
    }
// Gives each listed method a body, so that the class is not abstract. The out parameters stay
// unwritten, so a caller must look at the result before reading them.
#define NOT_HERE(...) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetProductName(CFStringRef*) NOT_HERE()
    HRESULT STDMETHODCALLTYPE GetVideoMode(uint32_t*) NOT_HERE()
    HRESULT STDMETHODCALLTYPE SetVideoMode(uint32_t) NOT_HERE()
    HRESULT STDMETHODCALLTYPE DoesSupportVideoMode(uint32_t, bool*) NOT_HERE()
    HRESULT STDMETHODCALLTYPE DoesVideoModeChangeRequireReconfiguration(uint32_t, bool*) NOT_HERE()
    HRESULT STDMETHODCALLTYPE GetMethodForDownConvertedSD(uint32_t*) NOT_HERE()
    HRESULT STDMETHODCALLTYPE SetMethodForDownConvertedSD(uint32_t) NOT_HERE()
    HRESULT STDMETHODCALLTYPE GetDownConvertedHDVideoMode(uint32_t, uint32_t*) NOT_HERE()
    HRESULT STDMETHODCALLTYPE SetDownConvertedHDVideoMode(uint32_t, uint32_t) NOT_HERE()
    HRESULT STDMETHODCALLTYPE DoesSupportDownConvertedHDVideoMode(uint32_t, uint32_t, bool*) NOT_HERE()
    HRESULT STDMETHODCALLTYPE GetMultiViewVideoMode(uint32_t, uint32_t*) NOT_HERE()
    HRESULT STDMETHODCALLTYPE SetMultiViewVideoMode(uint32_t, uint32_t) NOT_HERE()
    HRESULT STDMETHODCALLTYPE DoesSupportMultiViewVideoMode(uint32_t, uint32_t, bool*) NOT_HERE()
    HRESULT STDMETHODCALLTYPE Get3GSDIOutputLevel(uint32_t*) NOT_HERE()
    HRESULT STDMETHODCALLTYPE Set3GSDIOutputLevel(uint32_t) NOT_HERE()
    HRESULT STDMETHODCALLTYPE GetPowerStatus(uint32_t*) NOT_HERE()
    HRESULT STDMETHODCALLTYPE GetTimeCode(uint8_t*, uint8_t*, uint8_t*, uint8_t*, bool*) NOT_HERE()
    HRESULT STDMETHODCALLTYPE SetTimeCode(uint8_t, uint8_t, uint8_t, uint8_t) NOT_HERE()
    HRESULT STDMETHODCALLTYPE RequestTimeCode() NOT_HERE()
    HRESULT STDMETHODCALLTYPE GetTimeCodeLocked(bool*) NOT_HERE()
    HRESULT STDMETHODCALLTYPE GetTimeCodeMode(uint32_t*) NOT_HERE()
    HRESULT STDMETHODCALLTYPE SetTimeCodeMode(uint32_t) NOT_HERE()
    HRESULT STDMETHODCALLTYPE GetAreOutputsConfigurable(bool*) NOT_HERE()
    HRESULT STDMETHODCALLTYPE GetTessaraCascade(bool*) NOT_HERE()
    HRESULT STDMETHODCALLTYPE SetTessaraCascade(bool) NOT_HERE()
    HRESULT STDMETHODCALLTYPE SuspendStreaming(uint32_t) NOT_HERE()
    HRESULT STDMETHODCALLTYPE AllowStreamingToResume() NOT_HERE()
    HRESULT STDMETHODCALLTYPE DoesSupportAutoVideoMode(bool*) NOT_HERE()
    HRESULT STDMETHODCALLTYPE GetAutoVideoMode(bool*) NOT_HERE()
    HRESULT STDMETHODCALLTYPE GetAutoVideoModeDetected(bool*) NOT_HERE()
    HRESULT STDMETHODCALLTYPE SetAutoVideoMode(bool) NOT_HERE()
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID, LPVOID*) NOT_HERE()
#undef NOT_HERE
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherCallback* cb) override
    {
        std::lock_guard<std::mutex> l(mutex);
        // There is a single callback slot: a second AddCallback fails, even with the same pointer,
        // until RemoveCallback has emptied it.
        if (callback)
            return E_FAIL;
        callback = cb;
        callback->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherCallback* cb) override
    {
        std::lock_guard<std::mutex> l(mutex);
        if (!callback || cb != callback)
            return E_INVALIDARG;
        callback->Release();
        callback = nullptr;
        return S_OK;
    }

    // Reports the loss of the connection on a thread of its own, as the library does. The thread
    // holds a reference until it ends: dropEnded() waits for it.
    void dropConnection()
    {
        // Assigning to a std::thread that is still joinable ends the process, so an earlier drop
        // is joined first.
        dropEnded();
        // Taken before the thread starts: if the thread took it itself, the caller could release
        // the last reference before the thread got to run.
        AddRef();
        dropper = std::thread([this] {
            IVynSwitcherCallback* cb;
            {
                // The callback is copied and referenced under the lock but notified outside it. A
                // handler can therefore call RemoveCallback without deadlocking, and the callback
                // object outlives Notify even if it is removed meanwhile. Notify may thus still
                // arrive just after RemoveCallback has returned.
                std::lock_guard<std::mutex> l(mutex);
                cb = callback;
                if (cb)
                    cb->AddRef();
            }
            if (cb) {
                cb->Notify(FourCC("sedi"), 0);
                cb->Release();
            }
            // This can delete the switcher, so it has to be the thread's last use of it.
            Release();
        });
    }
    void dropEnded()
    {
        // A finished thread stays joinable until joined, so this also collects a drop that ended
        // long ago. The id check keeps the drop thread from joining itself.
        if (dropper.joinable() && dropper.get_id() != std::this_thread::get_id())
            dropper.join();
    }
    bool hasCallback()
    {
        std::lock_guard<std::mutex> l(mutex);
        return callback != nullptr;
    }

    std::atomic<ULONG> refs{1};

private:
    // The last reference may go on the drop thread itself: it is let go there.
    ~FakeSwitcher()
    {
        if (dropper.joinable())
            dropper.get_id() == std::this_thread::get_id() ? dropper.detach() : dropper.join();
    }
    // Guards only the callback pointer. The dropper thread object is not covered, so
    // dropConnection() and dropEnded() should be called from one thread at a time.
    std::mutex mutex;
    IVynSwitcherCallback* callback = nullptr;
    std::thread dropper;
};

// A default Answer is a refusal. The reason is passed on only when connect is false.
struct Answer {
    uint32_t reason = FourCC("cfnr");
    bool connect = false;
};

class FakeDiscovery final : public IVynSwitcherDiscovery {
public:
    using Script = std::function<Answer(const std::string& address, size_t call)>;

    explicit FakeDiscovery(Script s = {}) : script(std::move(s)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --refs;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE ConnectTo(CFStringRef address, IVynSwitcher** switcher, uint32_t* reason) override
    {
        if (!switcher || !reason)
            return E_POINTER;
        std::string text;
        VynstringToStdString(address, text);
        size_t index;
        {
            std::unique_lock<std::mutex> l(mutex);
            // A second attempt that enters before the first has left sets overlapping, which is
            // not cleared again, so a test can check it at the end.
            if (inside)
                overlapping = true;
            inside = true;
            // Read before the push, so the script sees a zero-based call number: 0 for the first
            // attempt, 3 when three are already logged.
            index = addresses.size();
            addresses.push_back(text);
            // Signalled before the wait below, so waitForCalls() sees an attempt that is still
            // being held.
            changed.notify_all();
            changed.wait(l, [&] { return !holding; });
        }
        // Runs without the mutex, so a script may block or call hold(), calls() and the like on
        // this object.
        const Answer a = script ? script(text, index) : Answer();
        {
            std::lock_guard<std::mutex> l(mutex);
            inside = false;
        }
        if (a.connect) {
            FakeSwitcher* s = new FakeSwitcher;
            // The count is now 2: one reference goes to the caller through the out parameter, the
            // other is released by ~FakeDiscovery.
            s->AddRef(); // the test's own reference
            {
                std::lock_guard<std::mutex> l(mutex);
                switchers.push_back(s);
            }
            *switcher = s;
            return S_OK;
        }
        *switcher = nullptr;
        *reason = a.reason;
        return E_FAIL;
    }

    // Holds the next attempts inside ConnectTo until release().
    void hold()
    {
        std::lock_guard<std::mutex> l(mutex);
        holding = true;
    }
    void release()
    {
        std::lock_guard<std::mutex> l(mutex);
        holding = false;
        changed.notify_all();
    }
    bool waitForCalls(size_t n, int timeoutMs = 5000)
    {
        std::unique_lock<std::mutex> l(mutex);
        // Counts attempts that have entered ConnectTo, not finished ones, and returns false if the
        // time runs out first.
        return changed.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return addresses.size() >= n; });
    }
    std::vector<std::string> calls()
    {
        std::lock_guard<std::mutex> l(mutex);
        return addresses;
    }
    size_t callCount()
    {
        std::lock_guard<std::mutex> l(mutex);
        return addresses.size();
    }
    std::vector<FakeSwitcher*> made()
    {
        std::lock_guard<std::mutex> l(mutex);
        // The pointers carry no extra reference, so they are sure to stay valid only as long as
        // this discovery object.
        return switchers;
    }
    ~FakeDiscovery()
    {
        for (FakeSwitcher* s : switchers)
            s->Release();
    }

    std::atomic<ULONG> refs{1};
    std::atomic<bool> overlapping{false};

private:
    Script script;
    std::mutex mutex;
    // Serves both waitForCalls() and held attempts, hence notify_all: notify_one could wake the
    // wrong kind of waiter.
    std::condition_variable changed;
    bool holding = false;
    bool inside = false;
    std::vector<std::string> addresses;
    std::vector<FakeSwitcher*> switchers;
};
