// In-process USB devices driven by control requests and bulk pipes, for the legacy controller
// models (bridge controller, panel microcontroller, the newer controller and its streaming form).
// A SimControlDevice is a fake IUSBDevice whose requests go to a state machine in a subclass;
// it records every request and bulk transfer and plays scripted faults. SimControlBus is a device
// source that reports these devices to watches like real ones, including a device that leaves
// and comes back as a new USB device (firmware download, reboot).
//
// Threads: requests come on the caller's thread and are served under the device's lock; the bus
// reports arrivals through the watch's run loop.
#pragma once

#include "VynUSB.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

using Bytes = std::vector<uint8_t>;

// One control request or bulk transfer as the device saw it.
struct SimRequest {
    bool bulk = false;
    uint8_t type = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;
    uint8_t pipe = 0; // bulk only
    Bytes data;       // OUT: the bytes the host sent; IN: the bytes answered
    uint32_t result = 0;
};

enum class SimFault {
    Stall,   // kVynUsbPipeStalled
    Timeout, // kVynUsbTimeout
    Short,   // success, half the bytes asked (IN)
    Fail,    // kVynUsbError
    NoDevice,
};

class SimControlBus;

class SimControlDevice : public Vyn::USB::IUSBDevice {
public:
    struct Pipe {
        uint8_t direction = 0; // 0 OUT, 1 IN
        uint8_t transferType = 2;
        uint16_t maxPacketSize = 512;
    };
    struct Interface {
        uint8_t number = 0;
        uint8_t cls = 255, subClass = 255, protocol = 255;
        std::vector<Pipe> pipes;
    };

    int32_t AddRef() override;
    int32_t Release() override;
    Vyn::USB::VynUsbReturn DeviceRequest(Vyn::USB::VynUsb_DevRequest* request) override;
    Vyn::USB::VynUsbReturn GetConfigurationIndex(uint8_t* index) override;
    Vyn::USB::VynUsbReturn GetDeviceClass(uint8_t* v) override;
    Vyn::USB::VynUsbReturn GetDeviceProduct(uint16_t* v) override;
    Vyn::USB::VynUsbReturn GetDeviceProtocol(uint8_t* v) override;
    Vyn::USB::VynUsbReturn GetDeviceReleaseNumber(uint16_t* v) override;
    Vyn::USB::VynUsbReturn GetDeviceSpeed(uint8_t* v) override;
    Vyn::USB::VynUsbReturn GetDeviceSubClass(uint8_t* v) override;
    Vyn::USB::VynUsbReturn GetDeviceVendor(uint16_t* v) override;
    Vyn::USB::VynUsbReturn GetLocationID(uint32_t* v) override;
    Vyn::USB::VynUsbReturn GetNumberOfConfigurations(uint8_t* v) override;
    Vyn::USB::VynUsbReturn SetConfigurationByIndex(uint8_t index) override;
    Vyn::USB::VynUsbReturn USBDeviceOpen() override;
    Vyn::USB::VynUsbReturn USBDeviceClose() override;
    Vyn::USB::VynUsbReturn USBDeviceReset() override;
    Vyn::USB::VynUsbReturn USBGetSerialNumberStringIndex(uint8_t* index) override;
    Vyn::USB::VynUsbReturn CreateInterfaceIterator(Vyn::USB::VynUsb_FindInterfaceRequest* request,
                                                   Vyn::USB::IUSBInterfaceIterator** iterator) override;

    // ---- records ----
    std::vector<SimRequest> requests() const;
    std::vector<SimRequest> controlRequests() const;
    std::vector<SimRequest> bulkTransfers() const;
    void clearRecords();
    int openCount() const { return opens_; }
    int resetCount() const { return resets_; }
    bool isOpen() const { return open_; }

    // ---- faults ----
    // The next `count` requests with this request number (-1: any) fail this way; count -1 = always.
    void scriptFault(int request, SimFault fault, int count = 1);
    // Bulk transfers on this pipe (0: any) fail this way.
    void scriptBulkFault(uint8_t pipe, SimFault fault, int count = 1);
    void clearFaults();
    // USBDeviceOpen answers "exclusive access" this many times.
    void setOpenRefusals(int count) { openRefusals_ = count; }
    void setConfigurationCount(uint8_t n) { configurations_ = n; }
    void setReleaseNumber(uint16_t r) { release_ = r; }
    void setGone(bool gone) { gone_ = gone; }
    bool gone() const { return gone_; }

    uint16_t vendorId() const { return vendor_; }
    uint16_t productId() const { return product_; }
    uint16_t releaseNumber() const { return release_; }

    // Pipe operations of the interfaces.
    Vyn::USB::VynUsbReturn writePipe(uint8_t interface, uint8_t pipe, const void* data, uint32_t size);
    Vyn::USB::VynUsbReturn readPipe(uint8_t interface, uint8_t pipe, void* data, uint32_t* size);
    const std::vector<Interface>& interfaces() const { return interfaces_; }

    // The bus this device is on (set by attach).
    void setBus(SimControlBus* bus) { bus_ = bus; }
    SimControlBus* bus() const { return bus_; }

protected:
    SimControlDevice(uint16_t vendor, uint16_t product, uint16_t release);
    ~SimControlDevice() override;

    // The device's state machine; called with the device's lock held. Fills request.wLenDone.
    virtual Vyn::USB::VynUsbReturn control(Vyn::USB::VynUsb_DevRequest& request) = 0;
    virtual Vyn::USB::VynUsbReturn bulkOut(uint8_t interface, uint8_t pipe, const uint8_t* data, uint32_t size);
    virtual Vyn::USB::VynUsbReturn bulkIn(uint8_t interface, uint8_t pipe, uint8_t* data, uint32_t* size);
    // Runs after the lock is released (re-enumeration and other bus work).
    void afterRequest(std::function<void()> task) { after_.push_back(std::move(task)); }

    std::vector<Interface> interfaces_;
    mutable std::recursive_mutex mutex_;

private:
    struct Fault {
        int request;
        SimFault fault;
        int count;
        bool bulk;
    };
    bool takeFault(bool bulk, int request, SimFault& fault);
    void runAfter();

    std::atomic<int32_t> refs_{1};
    uint16_t vendor_;
    uint16_t product_;
    uint16_t release_;
    uint8_t configurations_ = 1;
    int configIndex_ = -1;
    bool open_ = false;
    int opens_ = 0, resets_ = 0;
    int openRefusals_ = 0;
    std::atomic<bool> gone_{false};
    std::vector<SimRequest> records_;
    std::vector<Fault> faults_;
    std::vector<std::function<void()>> after_;
    SimControlBus* bus_ = nullptr;
};

// A device source of simulated control devices.
class SimControlBus final : public Vyn::USBDeviceSource {
public:
    ~SimControlBus() override;
    bool addNotifier(Vyn::USB::_VynUsb_Notifier* notifier) override;
    void removeNotifier(Vyn::USB::_VynUsb_Notifier* notifier) override;

    // Plugs a device in (the bus takes a reference) and reports it to every watch.
    void attach(SimControlDevice* device);
    // Unplugs it: the device fails every later request and the watches hear of its removal.
    void detach(SimControlDevice* device);
    // The device leaves and `successor` arrives in its place (the bus takes over one reference of it).
    void replace(SimControlDevice* device, SimControlDevice* successor);
    std::vector<SimControlDevice*> devices() const;
    // Successive devices that arrived through replace, oldest first (one reference each, held by the bus).
    SimControlDevice* latestSuccessor() const;

private:
    mutable std::mutex mutex_;
    std::vector<Vyn::USB::_VynUsb_Notifier*> notifiers_;
    std::vector<SimControlDevice*> devices_;
    std::vector<SimControlDevice*> retired_;
    std::vector<SimControlDevice*> successors_;
};

// Writes bytes to a file (for comparing the device's memories with `cmp`).
bool WriteDump(const std::string& path, const Bytes& bytes);

} // namespace sim
