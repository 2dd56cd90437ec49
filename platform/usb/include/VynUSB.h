// The lowest USB layer: reference-counted device, interface and interface-iterator handles, the
// layer's result codes, and the arrival and removal watch that reports devices on a run loop
// chosen by the caller.
//
// Devices come from a replaceable source. The default is the libusb source (one libusb context
// per watch, an event thread per watch); when libusb cannot start it reports nothing and fails
// nothing. Tests install a fake bus instead. Asynchronous completions and later arrivals and
// removals run on the watch's run loop thread; devices present at the start are reported on the
// thread that starts the watch, before it returns.
//
// Every asynchronous transfer a pipe call accepts completes exactly once: with its result, with
// kVynUsbNoDevice when the device goes, or kVynUsbAborted when the interface closes or the pipe's
// stall is cleared (which ends the pipe's transfers in flight). Those two return once the
// transfers they end are given back and their completions queued on the run loop; a completion
// whose run loop's thread has ended runs without it (on the thread that drops it, or the layer's
// own thread), and a close or a clear then returns once it has run.
//
// Operations return VynUsbReturn and never raise; only GetSerialNumber raises.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <string>

namespace Vyn {
namespace USB {

using VynUsbReturn = uint32_t;

enum : VynUsbReturn {
    kVynUsbSuccess = 0,
    kVynUsbError = 1,
    kVynUsbNoResources = 2,
    kVynUsbNoDevice = 3,
    kVynUsbBadArgument = 4,
    kVynUsbExclusiveAccess = 5,
    kVynUsbNotOpen = 6,
    kVynUsbNotAttached = 7,
    kVynUsbAborted = 8,
    kVynUsbNotResponding = 9,
    kVynUsbUnknownPipe = 11,
    kVynUsbNotEnoughPower = 12,
    kVynUsbEndpointNotFound = 13,
    kVynUsbConfigNotFound = 14,
    kVynUsbTimeout = 15,
    kVynUsbPipeStalled = 16,
    kVynUsbInterfaceNotFound = 17,
};

// One control transfer: the setup packet, then the bookkeeping (wLenDone is written by the call).
struct VynUsb_DevRequest {
    uint8_t bmRequestType;
    uint8_t bRequest;
    uint16_t wValue;
    uint16_t wIndex;
    uint16_t wLength;
    void* pData;
    uint32_t wLenDone;
    uint32_t noDataTimeout;     // ms
    uint32_t completionTimeout; // ms
};

constexpr uint16_t kVynUsbDontCare = 0xFFFF;

struct VynUsb_FindInterfaceRequest {
    uint16_t bInterfaceClass;
    uint16_t bInterfaceSubClass;
    uint16_t bInterfaceProtocol;
    uint16_t bAlternateSetting;
};

struct VynUsb_DeviceMatch {
    uint32_t* vendorIds;
    int32_t numVendorIds;
    uint32_t* productIds;
    int32_t numProductIds;
};

// (result, bytes transferred, context)
using VynUsbAsyncCallback = void (*)(VynUsbReturn result, uint32_t bytes, void* context);

class IUSBInterface;
class IUSBInterfaceIterator;

class IUSBDevice {
public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual VynUsbReturn DeviceRequest(VynUsb_DevRequest* request) = 0;
    virtual VynUsbReturn GetConfigurationIndex(uint8_t* index) = 0;
    virtual VynUsbReturn GetDeviceClass(uint8_t* value) = 0;
    virtual VynUsbReturn GetDeviceProduct(uint16_t* value) = 0;
    virtual VynUsbReturn GetDeviceProtocol(uint8_t* value) = 0;
    virtual VynUsbReturn GetDeviceReleaseNumber(uint16_t* value) = 0;
    virtual VynUsbReturn GetDeviceSpeed(uint8_t* value) = 0;
    virtual VynUsbReturn GetDeviceSubClass(uint8_t* value) = 0;
    virtual VynUsbReturn GetDeviceVendor(uint16_t* value) = 0;
    virtual VynUsbReturn GetLocationID(uint32_t* value) = 0;
    virtual VynUsbReturn GetNumberOfConfigurations(uint8_t* value) = 0;
    virtual VynUsbReturn SetConfigurationByIndex(uint8_t index) = 0;
    virtual VynUsbReturn USBDeviceOpen() = 0;
    virtual VynUsbReturn USBDeviceClose() = 0;
    virtual VynUsbReturn USBDeviceReset() = 0;
    virtual VynUsbReturn USBGetSerialNumberStringIndex(uint8_t* index) = 0;
    virtual VynUsbReturn CreateInterfaceIterator(VynUsb_FindInterfaceRequest* request,
                                                 IUSBInterfaceIterator** iterator) = 0;

protected:
    virtual ~IUSBDevice() = default;
};

class IUSBInterface {
public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual VynUsbReturn GetInterfaceClass(uint8_t* value) = 0;
    virtual VynUsbReturn GetInterfaceNumber(uint8_t* value) = 0;
    virtual VynUsbReturn GetInterfaceProtocol(uint8_t* value) = 0;
    virtual VynUsbReturn GetInterfaceSubClass(uint8_t* value) = 0;
    virtual VynUsbReturn GetNumEndpoints(uint8_t* value) = 0;
    // Pipe i (from 1) is the i-th endpoint of the current alternate setting.
    virtual VynUsbReturn GetPipeProperties(uint8_t pipe, uint8_t* direction, uint8_t* transferType,
                                           uint16_t* maxPacketSize, uint8_t* interval) = 0;
    virtual VynUsbReturn ClearPipeStallBothEnds(uint8_t pipe) = 0;
    virtual VynUsbReturn ReadPipe(uint8_t pipe, void* buffer, uint32_t* size, uint32_t noDataTimeout,
                                  uint32_t completionTimeout) = 0;
    virtual VynUsbReturn WritePipe(uint8_t pipe, const void* buffer, uint32_t size, uint32_t noDataTimeout,
                                   uint32_t completionTimeout) = 0;
    virtual VynUsbReturn ReadPipeAsync(uint8_t pipe, void* buffer, uint32_t size, VynUsbAsyncCallback callback,
                                       void* context) = 0;
    virtual VynUsbReturn WritePipeAsync(uint8_t pipe, const void* buffer, uint32_t size,
                                        VynUsbAsyncCallback callback, void* context) = 0;
    virtual VynUsbReturn GetAlternateSetting(uint8_t* value) = 0;
    virtual VynUsbReturn SetAlternateInterface(uint8_t setting) = 0;
    // The next class-specific descriptor of the interface after `current` (null: the first)
    // whose type is descriptorType (0: any); null when there is none.
    virtual const void* FindNextAssociatedDescriptor(const void* current, uint8_t descriptorType) = 0;
    virtual VynUsbReturn USBInterfaceOpen() = 0;
    virtual VynUsbReturn USBInterfaceClose() = 0;

protected:
    virtual ~IUSBInterface() = default;
};

class IUSBInterfaceIterator {
public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual bool Next(IUSBInterface** out) = 0;

protected:
    virtual ~IUSBInterfaceIterator() = default;
};

struct _VynUsb_Notifier;
using VynUsbDeviceCallback = void (*)(IUSBDevice* device, void* context);

// Installs a watch; null on failure. match may be null (every device); runLoop may be null (the
// calling thread's run loop).
_VynUsb_Notifier* VynUsb_InstallDeviceNotification(VynUsbDeviceCallback added, void* addedContext,
                                                   VynUsbDeviceCallback removed, void* removedContext,
                                                   VynUsb_DeviceMatch* match, CFRunLoopRef runLoop);
// Removes a watch (null is ignored). No removed callback runs for devices still present, nor for
// reports still queued on the run loop (they are dropped). Call it before the run loop's thread
// ends; a report posted to a run loop whose thread has ended is dropped.
void VynUsb_UninstallDeviceNotification(_VynUsb_Notifier* notifier);

// The IOKit result table, for code that still carries those numbers.
VynUsbReturn IOReturnToVynUsbReturn(uint32_t ioReturn);
// libusb error codes (libusb_error) and transfer statuses (libusb_transfer_status).
VynUsbReturn LibusbErrorToVynUsbReturn(int error);
VynUsbReturn LibusbTransferStatusToVynUsbReturn(int status);

void InitRequest(VynUsb_DevRequest& request, int type, uint32_t direction, uint32_t recipient, uint32_t bRequest);
void InitUsbDeviceVendorRequest(VynUsb_DevRequest& request, uint32_t direction, uint32_t bRequest);
// Raises std::runtime_error "Unable to get Serial Number".
std::u16string GetSerialNumber(IUSBDevice& device);

// A diagnostic line on the standard error stream: "*** <function>[<line>]: <text>".
void VynUsbLog(const char* function, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

} // namespace USB

// Where devices come from. A source reports devices through the VynUsb_Report* calls below.
class USBDeviceSource {
public:
    virtual ~USBDeviceSource() = default;
    // Starts watching for the notifier: reports every device present through
    // VynUsb_ReportAdded(initial = true) on the calling thread before returning. False when it
    // cannot watch (the install then fails).
    virtual bool addNotifier(USB::_VynUsb_Notifier* notifier) = 0;
    // After this returns the source makes no further calls for the notifier.
    virtual void removeNotifier(USB::_VynUsb_Notifier* notifier) = 0;
};
// Installs a source for watches started afterwards (null restores the libusb source).
void SetUSBDeviceSource(USBDeviceSource* source);
USBDeviceSource* CurrentUSBDeviceSource();

namespace USB {
// For sources. The device keeps the caller's reference; the notifier adds its own for a device
// that passes the filters. Initial reports run at once; others are posted to the run loop.
void VynUsb_ReportAdded(_VynUsb_Notifier* notifier, IUSBDevice* device, bool initial);
void VynUsb_ReportRemoved(_VynUsb_Notifier* notifier, IUSBDevice* device);
CFRunLoopRef VynUsb_NotifierRunLoop(_VynUsb_Notifier* notifier);
// Whether a device with these ids passes the notifier's filters (checked before it is opened).
bool VynUsb_NotifierWants(_VynUsb_Notifier* notifier, uint16_t vendorId, uint16_t productId);
} // namespace USB

} // namespace Vyn

class BasicUSBDelegate {
public:
    virtual ~BasicUSBDelegate() = default;
    virtual void onDeviceAdded(Vyn::USB::IUSBDevice* device) = 0;
    virtual void onDeviceRemoved(Vyn::USB::IUSBDevice* device) = 0;
};

#include <vector>

namespace Vyn {

// A watch with a delegate. Devices present at startNotifications are reported on the calling
// thread; later events on the run loop's thread. The list holds one reference per device.
class BasicUSBNotifier {
public:
    BasicUSBNotifier();
    explicit BasicUSBNotifier(BasicUSBDelegate* delegate);
    virtual ~BasicUSBNotifier();
    BasicUSBNotifier(const BasicUSBNotifier&) = delete;
    BasicUSBNotifier& operator=(const BasicUSBNotifier&) = delete;

    void setDelegate(BasicUSBDelegate* delegate) { delegate_ = delegate; }
    void setCFRunLoopRef(CFRunLoopRef runLoop) { runLoop_ = runLoop; }
    void addFilterProductId(uint16_t productId);
    void addFilterVendorId(uint16_t vendorId);
    USB::_VynUsb_Notifier* startNotifications();
    // Removes the watch and lets go of the devices it reported (the destructor does it too); a
    // later startNotifications watches again.
    void stopNotifications();

    void deviceAddedNotification(USB::IUSBDevice* device);
    void deviceRemovedNotification(USB::IUSBDevice* device);

private:
    static void deviceAddedNotificationCb(USB::IUSBDevice* device, void* context);
    static void deviceRemovedNotificationCb(USB::IUSBDevice* device, void* context);

    USB::_VynUsb_Notifier* notifier_ = nullptr;
    BasicUSBDelegate* delegate_ = nullptr;
    std::vector<uint32_t> productIds_;
    std::vector<uint32_t> vendorIds_;
    CFRunLoopRef runLoop_ = nullptr;
    std::vector<USB::IUSBDevice*> devices_;
};

} // namespace Vyn
