// The process-wide registry of capture devices: the capture cards of the card driver and the
// switcher's USB streaming encoder, one handler per physical device for the manager's whole life
// (kept by id while the device is away, reattached when it returns). Made once through the
// library's getDeviceManager; the constructor runs the start-up discovery before it returns.
// Signals carry the device's record and are emitted without the manager's lock held, on the
// driver's thread, so slots may call back into the manager.
#pragma once

#include "DeviceHandler.h"
#include "DeviceInfo.h"
#include "MediaErrors.h"

#include <boost/signals2.hpp>

#include <memory>
#include <vector>

namespace MediaLib {

class DeviceManager {
public:
    virtual ~DeviceManager();
    // 0, 32 (no card driver) or 10 (card driver older than 11.5.1 or its version unreadable);
    // any other than 0 makes every device unusable.
    virtual Errors::Error getStatus() = 0;
    // Every device's record, sorted by name (bytes); true when the list is not empty.
    virtual bool getDeviceInfoList(std::vector<DeviceInfo>& list) = 0;
    // 0 and the handler; 1 for an unknown id; the status when it is not 0.
    virtual Errors::Error getDeviceHandler(long id, std::shared_ptr<DeviceHandler>& handler) = 0;
    // 0 and a handler over the software card; 8 when there is none (always here).
    virtual Errors::Error createSWDeviceHandler(std::shared_ptr<DeviceHandler>& handler) = 0;
    virtual void disableDevices() = 0;
    // Drops the handlers whose device has left, except keepId's.
    virtual void cleanupDeviceHandlers(long keepId) = 0;

    boost::signals2::signal<void(DeviceInfo)> deviceAdded;
    boost::signals2::signal<void(DeviceInfo)> deviceRemoved;
    boost::signals2::signal<void(DeviceInfo, bool last)> deviceProfileChanged;

    static std::shared_ptr<DeviceManager> create();
};

} // namespace MediaLib
