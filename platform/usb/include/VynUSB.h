// USB devices, the device watch and the USB tunnel (several byte streams to service ports on a
// device over its bulk-pipe interface).
//
// The watch and the tunnel sit on a replaceable backend: by default no device is ever
// reported, so a program without USB access (or without permission) simply sees none.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace Vyn {

namespace USBTunnel {
class USBTunnel;
using ConnectionClosedFn = std::function<void(uint16_t streamId)>;
using TunnelClosedFn = std::function<void()>;
} // namespace USBTunnel

namespace USB {

// A reported USB device; reference counted, the holder of a pointer keeps one reference.
class IUSBDevice {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    virtual uint16_t productId() const = 0;
    // Whether the device carries the tunnel's bulk-pipe interface.
    virtual bool hasBulkPipeInterface() const = 0;
    // A tunnel over that interface with its work thread running; throws std::runtime_error.
    virtual std::unique_ptr<Vyn::USBTunnel::USBTunnel> openTunnel(Vyn::USBTunnel::ConnectionClosedFn closed,
                                                                 Vyn::USBTunnel::TunnelClosedFn tunnelClosed) = 0;

protected:
    virtual ~IUSBDevice() = default;
};

} // namespace USB

class BasicUSBNotifier;

// Where devices come from. The default reports none; tests install a fake bus.
class USBDeviceSource {
public:
    virtual ~USBDeviceSource() = default;
    // Reports every matching device already present through notifier.deviceAdded (on the
    // calling thread) and keeps the notifier for later arrivals and removals.
    virtual void addNotifier(BasicUSBNotifier* notifier) = 0;
    // After this returns the source makes no further calls on the notifier.
    virtual void removeNotifier(BasicUSBNotifier* notifier) = 0;
};
// Installs a source for watches started afterwards (null restores the default).
void SetUSBDeviceSource(USBDeviceSource* source);
USBDeviceSource* CurrentUSBDeviceSource();

} // namespace Vyn

class BasicUSBDelegate {
public:
    virtual ~BasicUSBDelegate() = default;
    virtual void onDeviceAdded(Vyn::USB::IUSBDevice* device) = 0;
    virtual void onDeviceRemoved(Vyn::USB::IUSBDevice* device) = 0;
};

namespace Vyn {

// The arrival and removal watch. Devices present at startNotifications are reported on the
// calling thread; later events on the chosen run loop's thread.
class BasicUSBNotifier {
public:
    explicit BasicUSBNotifier(BasicUSBDelegate* delegate);
    ~BasicUSBNotifier();
    BasicUSBNotifier(const BasicUSBNotifier&) = delete;
    BasicUSBNotifier& operator=(const BasicUSBNotifier&) = delete;

    void addFilterProductId(uint16_t productId);
    void setCFRunLoopRef(CFRunLoopRef runLoop);
    void startNotifications();

    // For device sources: `initial` reports run on the caller's thread, others are posted to
    // the run loop (and dropped once the notifier is gone).
    bool matches(USB::IUSBDevice* device) const;
    void deviceAdded(USB::IUSBDevice* device, bool initial);
    void deviceRemoved(USB::IUSBDevice* device);

private:
    struct Shared;
    void post(USB::IUSBDevice* device, bool added);

    BasicUSBDelegate* delegate_;
    std::vector<uint16_t> productIds_;
    CFRunLoopRef runLoop_ = nullptr;
    USBDeviceSource* source_ = nullptr;
    std::shared_ptr<Shared> shared_;
};

namespace AbstractUSB {
namespace VynUSB {
// The tunnel's device object for a reported device (adds its own reference).
class VynUSBDevice {
public:
    explicit VynUSBDevice(USB::IUSBDevice* device);
    ~VynUSBDevice();
    VynUSBDevice(const VynUSBDevice&) = delete;
    VynUSBDevice& operator=(const VynUSBDevice&) = delete;
    USB::IUSBDevice* device() const { return device_; }

private:
    USB::IUSBDevice* device_;
};
} // namespace VynUSB
} // namespace AbstractUSB

namespace USBTunnel {

// Thrown by the waiting operations when called on the tunnel's work thread.
constexpr const char* kWorkThreadError = "Synchronous USBTunnel functions cannot be called on the USBTunnel work thread";

class USBTunnel {
public:
    virtual ~USBTunnel() = default;
    // Opens a stream to a port on the device and waits for the answer; throws std::runtime_error.
    virtual void openTCPConnection(uint16_t streamId, uint16_t port) = 0;
    // 0 when the close was accepted; the confirmation comes through the connection-closed callback.
    virtual int closeConnection(uint16_t streamId) = 0;
    struct ReadResult {
        int result;         // 0, or non-zero when the stream failed
        unsigned long count; // 1..length bytes on success
    };
    // Waits until data of the stream arrived or the stream failed.
    virtual ReadResult read(uint16_t streamId, char* data, unsigned long length) = 0;
    // Waits until the bytes are handed to the device; 0 on success.
    virtual int write(uint16_t streamId, const char* data, unsigned long length) = 0;
    // Queues fn for the work thread and returns at once; nothing runs once the tunnel stopped.
    virtual void callOnWorkThread(std::function<void()> fn) = 0;
};

bool hasPipeInterface(AbstractUSB::VynUSB::VynUSBDevice* device);
// Takes ownership of the device object; throws std::runtime_error.
std::unique_ptr<USBTunnel> getTunnel(AbstractUSB::VynUSB::VynUSBDevice* device, ConnectionClosedFn connectionClosed,
                                     TunnelClosedFn tunnelClosed);

} // namespace USBTunnel
} // namespace Vyn
