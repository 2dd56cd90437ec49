// Opens a simulated driver library for its test-control table. The library is opened before
// the binding loads it, so the binding's own load gets the same copy; it stays loaded for the
// rest of the process, as the binding keeps it. Header-only.
#pragma once

#include "PlexaAPI.h"
#include "SimDriverControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

inline const SimDriverControl* openSimDriver(const char* path, const char* entry)
{
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        ADD_FAILURE() << dlerror();
        return nullptr;
    }
    auto control = reinterpret_cast<SimDriverControlFunc>(dlsym(handle, entry));
    if (!control) {
        ADD_FAILURE() << "no control entry " << entry;
        return nullptr;
    }
    return control();
}

// A simulated library's test-control table and one of its driver entry points, opened once
// per process through sim().
template <typename Entry>
struct SimLibrary {
    const SimDriverControl* control = nullptr;
    Entry entry = nullptr;
};

template <typename Entry>
SimLibrary<Entry> openSimLibrary(const char* path, const char* controlEntry, const char* entryName)
{
    SimLibrary<Entry> r;
    r.control = openSimDriver(path, controlEntry);
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    r.entry = reinterpret_cast<Entry>(dlsym(handle, entryName));
    return r;
}

// The last logged call's name.
inline std::string lastCall(const SimDriverControl* sim)
{
    const size_t n = sim->callCount();
    char name[128] = {};
    int64_t t = 0;
    return n && sim->callAt(n - 1, name, sizeof name, &t) ? std::string(name) : std::string();
}

// Live objects per interface after the test let go of everything, as a readable list.
inline std::string liveReport(const SimDriverControl* sim, const std::vector<const char*>& interfaces)
{
    std::string out;
    for (const char* i : interfaces)
        if (long n = sim->liveObjects(i))
            out += std::string(i) + "=" + std::to_string(n) + " ";
    return out;
}

// A card notification callback that records what arrives and on which thread.
class RecordingCardCallback final : public IPlexaDeviceNotificationCallback {
public:
    HRESULT QueryInterface(REFIID iid, LPVOID* out) override
    {
        *out = nullptr;
        if (PlexaIsIUnknown(iid) || PlexaIIDEquals(iid, IID_IPlexaDeviceNotificationCallback)) {
            AddRef();
            *out = this;
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT PlexaDeviceArrived(IPlexa* card) override { return note(card, true); }
    HRESULT PlexaDeviceRemoved(IPlexa* card) override { return note(card, false); }

    struct Event {
        IPlexa* card;
        bool arrived;
        std::thread::id thread;
    };
    std::vector<Event> events()
    {
        std::lock_guard<std::mutex> g(lock);
        return mEvents;
    }
    std::atomic<ULONG> refs{1};

private:
    HRESULT note(IPlexa* card, bool arrived)
    {
        std::lock_guard<std::mutex> g(lock);
        mEvents.push_back({card, arrived, std::this_thread::get_id()});
        return S_OK;
    }
    std::mutex lock;
    std::vector<Event> mEvents;
};

} // namespace testsupport
