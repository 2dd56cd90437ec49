// The device manager's implementation, which is also the callback object of both drivers'
// discovery (a COM object whose count starts at 1; the shared pointer, not Release, ends it).
//
// Start-up waits for each driver's reports until it has been quiet for a while (cards 500 ms,
// the streaming encoder 100 ms), all of it capped (10 s). A profile change of a card waits for
// one still in progress on that card for a limit (5 s), then logs and goes on. The streaming
// devices it makes wait for the encoder's 'idle' at most the stop wait (5 s). Tests shorten these.
//
// The map of handlers is guarded by one lock, never held while a signal is emitted or while a
// device is disabled (a stop may wait for a report that comes through the same callbacks).
#pragma once

#include "DeviceManager.h"
#include "PlexaAPI.h"
#include "VynStreamingAPI.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace MediaLib {

class PlexaDevice;

struct DeviceManagerTiming {
    std::chrono::milliseconds cardQuiet{500};
    std::chrono::milliseconds streamingQuiet{100};
    std::chrono::milliseconds discoveryCap{10000};
    std::chrono::milliseconds profileChangeLimit{5000};
    std::chrono::milliseconds streamingStopWait{5000};
};

class DeviceManagerImp final : public DeviceManager,
                               public IVynStreamingDeviceNotificationCallback,
                               public IPlexaDeviceNotificationCallback {
public:
    explicit DeviceManagerImp(const DeviceManagerTiming& timing = DeviceManagerTiming());
    ~DeviceManagerImp() override;

    Errors::Error getStatus() override { return mStatus.load(); }
    bool getDeviceInfoList(std::vector<DeviceInfo>& list) override;
    Errors::Error getDeviceHandler(long id, std::shared_ptr<DeviceHandler>& handler) override;
    Errors::Error createSWDeviceHandler(std::shared_ptr<DeviceHandler>& handler) override;
    void disableDevices() override;
    void cleanupDeviceHandlers(long keepId) override;

    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override;
    HRESULT QueryInterface(REFIID iid, LPVOID* out) override;
    HRESULT StreamingDeviceArrived(IPlexa* device) override;
    HRESULT StreamingDeviceRemoved(IPlexa* device) override;
    HRESULT StreamingDeviceModeChanged(IPlexa* device, VynStreamingDeviceMode mode) override;
    HRESULT PlexaDeviceArrived(IPlexa* card) override;
    HRESULT PlexaDeviceRemoved(IPlexa* card) override;

    class ProfileChangeHandler;
    // Shared by the manager and its profile callbacks, which outlive it inside the driver.
    struct Link {
        std::recursive_mutex lock;
        DeviceManagerImp* manager = nullptr;
    };

private:
    using HandlerMap = std::map<int64_t, std::shared_ptr<DeviceHandler>>;

    Errors::Error addPlexaDevices();
    void addStreamingDevices();
    // Waits (lock held) until no arrival came for quiet, or the start-up deadline passed.
    void waitQuiet(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds quiet);
    Errors::Error createPlexaDevice(IPlexa* card, std::shared_ptr<DeviceHandler>& handler);
    Errors::Error createPlexaDeviceSW(IPlexa* card, std::shared_ptr<DeviceHandler>& handler);
    void createStreamingDevice(IPlexa* device, std::shared_ptr<DeviceHandler>& handler);
    // The caller holds mLock.
    std::shared_ptr<DeviceHandler> getPlexaDeviceHandler(IPlexa* card);
    std::shared_ptr<DeviceHandler> findStreamingHandler(IPlexa* device);
    Errors::Error lookUpHandler(long id, std::shared_ptr<DeviceHandler>& handler);

    void DisablePlexaDevice(IPlexa* card);
    void PlexaProfileChanged(IPlexaProfile* profile);
    bool UpdateProfileChangeCountAndCheckLast(IPlexaProfile* profile);
    bool IncrementProfileChangeCount(IPlexa* card, int& count);
    bool GetProfileChangeCount(IPlexa* card, int& count);

    DeviceManagerTiming mTiming;
    std::atomic<ULONG> mRefs{1};
    IVynStreamingDiscovery* mStreamingDiscovery = nullptr;
    IPlexaDiscovery* mCardDiscovery = nullptr;
    HandlerMap mHandlers;
    std::atomic<Errors::Error> mStatus{Errors::NoError};
    std::mutex mLock;
    std::condition_variable mArrivalCondition;
    uint64_t mArrivals = 0; // counts notifications of mArrivalCondition
    std::chrono::steady_clock::time_point mDiscoveryDeadline;
    std::mutex mProfileLock;
    std::shared_ptr<Link> mLink;
};

} // namespace MediaLib
