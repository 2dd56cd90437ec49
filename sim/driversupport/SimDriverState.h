// State shared by the objects of one simulated driver library: live-object counts per interface,
// the call log, injected failures and the notification thread on which callbacks are delivered
// (never inside the call that caused them).
#pragma once

#include "PlexaAPI.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace simdriver {

// Records a driver call; failCall also consumes one injected failure and answers whether the
// call is to fail.
void logCall(const char* name);
bool failCall(const char* name);
void failNext(const char* name, int count);
size_t callCount();
bool callAt(size_t index, std::string& name, int64_t& timeNs);
size_t callsNamed(const char* name);
void clearCalls();

void countObject(const char* interfaceName, int delta);
long liveObjects(const char* interfaceName);

// Runs task on the library's notification thread, after the tasks before it.
void post(std::function<void()> task);
bool waitIdle(int timeoutMs);
bool onNotificationThread();
// Queued tasks wait while held.
void holdNotifications(bool hold);

// The media clock. Each new frame goes to the listener on the notification thread (step mode) or
// the clock's own thread (real time), never inside the call that advanced it.
void setClockMode(bool realTime, int64_t frameDuration, int64_t timeScale);
void advanceFrames(int64_t frames);
int64_t currentFrame();
bool waitFrame(int64_t frame, int timeoutMs);
void setFrameListener(std::function<void(int64_t frame)> listener);
void resetClock();

// A getter of a value kept in a map under lock: E_FAIL for a null value or an injected failure
// of call, E_INVALIDARG for an id the map lacks.
template <typename Map, typename Key, typename Value>
HRESULT getStored(const char* call, std::mutex& lock, const Map& map, const Key& id, Value* value)
{
    if (!value || failCall(call))
        return E_FAIL;
    std::lock_guard<std::mutex> g(lock);
    auto it = map.find(id);
    if (it == map.end())
        return E_INVALIDARG;
    *value = it->second;
    return S_OK;
}

// The older switcher's controller registers of a device (registers[256], removed) under lock:
// PLEXA_E_NOT_PRESENT on a removed device or past the last register.
template <typename Device>
HRESULT readRegister(std::mutex& lock, const Device& device, uint16_t reg, uint8_t* value)
{
    if (!value || failCall("IPlexaRegisterPort::ReadRegister"))
        return E_FAIL;
    std::lock_guard<std::mutex> g(lock);
    if (device.removed || reg > 255)
        return PLEXA_E_NOT_PRESENT;
    *value = device.registers[reg];
    return S_OK;
}

template <typename Device>
HRESULT writeRegister(std::mutex& lock, Device& device, uint16_t reg, uint8_t value)
{
    std::lock_guard<std::mutex> g(lock);
    if (device.removed || reg > 255)
        return PLEXA_E_NOT_PRESENT;
    device.registers[reg] = value;
    return S_OK;
}

// A COM object of one interface: reference count from 1, deletion at 0, QueryInterface answering
// IUnknown and its own id; further ids through queryOther. Counted as live under its name.
template <typename Interface>
class Object : public Interface {
public:
    Object(const char* name, const CFUUIDBytes& iid) : mName(name), mIID(iid) { countObject(mName, 1); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    HRESULT QueryInterface(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (PlexaIsIUnknown(iid) || PlexaIIDEquals(iid, mIID)) {
            AddRef();
            *out = static_cast<Interface*>(this);
            return S_OK;
        }
        return queryOther(iid, out);
    }
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override
    {
        const ULONG n = --mRefs;
        if (n == 0)
            delete this;
        return n;
    }

protected:
    ~Object() override { countObject(mName, -1); }
    virtual HRESULT queryOther(REFIID, LPVOID*) { return E_NOINTERFACE; }

private:
    const char* mName;
    CFUUIDBytes mIID;
    std::atomic<ULONG> mRefs{1};
};

// The devices and installed discovery objects of one simulated library.
template <typename Device, typename Discovery>
struct DeviceStore {
    std::mutex lock;
    std::map<int, Device*> devices; // one reference each
    int nextId = 1;
    std::vector<Discovery*> installed;
};

// A discovery object holding at most one notification callback. Installing announces every
// present device on the notification thread; a delivery holds a lock uninstalling waits for.
// Derived gives store() and arrived(Callback*, Device*).
template <typename Derived, typename Interface, typename Callback>
class Discovery : public Object<Interface> {
public:
    Discovery(const char* name, const CFUUIDBytes& iid)
        : Object<Interface>(name, iid), mInstallCall(std::string(name) + "::InstallDeviceNotifications"),
          mUninstallCall(std::string(name) + "::UninstallDeviceNotifications")
    {
    }

    HRESULT InstallDeviceNotifications(Callback* callback) override
    {
        if (failCall(mInstallCall.c_str()))
            return E_FAIL;
        if (!callback)
            return E_INVALIDARG;
        auto& s = Derived::store();
        std::vector<typename decltype(s.devices)::mapped_type> present;
        {
            std::lock_guard<std::recursive_mutex> d(mDeliver);
            if (mCallback)
                return PLEXA_E_BUSY;
            callback->AddRef();
            mCallback = callback;
            std::lock_guard<std::mutex> g(s.lock);
            s.installed.push_back(static_cast<Derived*>(this));
            for (auto& e : s.devices) {
                e.second->AddRef();
                present.push_back(e.second);
            }
        }
        this->AddRef();
        post([this, present] {
            for (auto* device : present) {
                withCallback([&](Callback* c) { Derived::arrived(c, device); });
                device->Release();
            }
            this->Release();
        });
        return S_OK;
    }

    HRESULT UninstallDeviceNotifications() override
    {
        logCall(mUninstallCall.c_str());
        return uninstall();
    }

    // Runs f with the installed callback, if there is one, under the delivery lock.
    template <typename F>
    void withCallback(F f)
    {
        std::lock_guard<std::recursive_mutex> d(mDeliver);
        if (mCallback)
            f(mCallback);
    }

protected:
    ~Discovery() override { uninstall(); }

private:
    HRESULT uninstall()
    {
        Callback* old = nullptr;
        {
            std::lock_guard<std::recursive_mutex> d(mDeliver);
            old = mCallback;
            mCallback = nullptr;
            auto& s = Derived::store();
            std::lock_guard<std::mutex> g(s.lock);
            auto& list = s.installed;
            // Compared as this base: uninstall also runs from the destructor, when the object is
            // no longer a Derived.
            for (auto it = list.begin(); it != list.end();)
                it = static_cast<Discovery*>(*it) == this ? list.erase(it) : it + 1;
        }
        if (old)
            old->Release();
        return S_OK;
    }

    std::string mInstallCall;
    std::string mUninstallCall;
    std::recursive_mutex mDeliver;
    Callback* mCallback = nullptr;
};

// Posts one notification of device to every discovery object installed in store: on the
// notification thread, f(callback, device) for each installed callback.
template <typename Store, typename Device, typename F>
void notifyAll(Store& store, Device* device, F f)
{
    std::vector<typename decltype(store.installed)::value_type> targets;
    {
        std::lock_guard<std::mutex> g(store.lock);
        targets = store.installed;
        for (auto* d : targets)
            d->AddRef();
    }
    device->AddRef();
    post([targets, device, f] {
        for (auto* d : targets) {
            d->withCallback([&](auto* callback) { f(callback, device); });
            d->Release();
        }
        device->Release();
    });
}

// A text with one reference for the caller.
CFStringRef copyText(const std::string& text);

} // namespace simdriver

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))
