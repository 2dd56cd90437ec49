/*
 * Watches for USB devices and passes arrivals and removals to callbacks, with a delegate-based
 * class on top. A device source reports to a watch; initial reports are handled at once, later
 * ones are posted to the watch's run loop, and both end in the same two functions under the
 * state's mutex. That shared state holds the filters, the callbacks and a reference on each
 * reported device, and it outlives the watch while posted events remain. Helpers build USB control
 * requests, read the serial number string and translate return codes.
 */
#include "VynUSB.h"

#include "LibusbUSB.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace Vyn {
namespace {
std::atomic<USBDeviceSource*> gSource{nullptr};
} // namespace

void SetUSBDeviceSource(USBDeviceSource* source)
{
    gSource = source;
}

USBDeviceSource* CurrentUSBDeviceSource()
{
    // Read once into a local, so that the test and the returned value agree even if another thread
    // changes the source in between. Setting null brings back the libusb source.
    USBDeviceSource* s = gSource;
    return s ? s : USB::LibusbDeviceSource();
}

namespace USB {

void VynUsbLog(const char* function, int line, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut off; vsnprintf still terminates it.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "*** %s[%d]: %s\n", function, line, text);
}

// Lives as long as any event posted to the run loop: events for a removed watch are dropped.
struct NotifierState {
    std::mutex mutex;
    // Cleared when the watch goes. Events still queued on the run loop find it false and do
    // nothing.
    bool alive = true;
    VynUsbDeviceCallback added = nullptr;
    void* addedContext = nullptr;
    VynUsbDeviceCallback removed = nullptr;
    void* removedContext = nullptr;
    std::vector<uint32_t> vendorIds;
    std::vector<uint32_t> productIds;
    std::map<IUSBDevice*, int> instances; // one reference per reported device
};

struct _VynUsb_Notifier {
    ~_VynUsb_Notifier()
    {
        if (runLoop)
            CFRelease(runLoop);
    }
    std::shared_ptr<NotifierState> state;
    CFRunLoopRef runLoop = nullptr; // retained: reports may be posted to it until the watch goes
    USBDeviceSource* source = nullptr;
};

namespace {

// An empty list lets everything through without asking the device. If the id cannot be read, -1
// becomes 0xFFFFFFFF, which equals no 16-bit id, so a device that will not tell its id fails a
// filter that is set.
bool Passes(const NotifierState& s, IUSBDevice* device)
{
    if (!s.vendorIds.empty()) {
        uint16_t v = 0;
        const int vendor = device->GetDeviceVendor(&v) == kVynUsbSuccess ? v : -1;
        if (std::find(s.vendorIds.begin(), s.vendorIds.end(), uint32_t(vendor)) == s.vendorIds.end())
            return false;
    }
    if (!s.productIds.empty()) {
        uint16_t p = 0;
        const int product = device->GetDeviceProduct(&p) == kVynUsbSuccess ? p : -1;
        if (std::find(s.productIds.begin(), s.productIds.end(), uint32_t(product)) == s.productIds.end())
            return false;
    }
    return true;
}

// Reports a device once, even if the source announces it twice, and takes the reference that
// RemovedLocked or the uninstall gives back. The caller holds the state's mutex, and so does the
// callback while it runs, so a callback must not uninstall its own watch.
void AddedLocked(NotifierState& s, IUSBDevice* device)
{
    if (!s.alive || s.instances.count(device) || !Passes(s, device))
        return;
    device->AddRef();
    s.instances[device] = 1;
    if (s.added)
        s.added(device, s.addedContext);
}

void RemovedLocked(NotifierState& s, IUSBDevice* device)
{
    if (!s.alive)
        return;
    auto it = s.instances.find(device);
    // Devices that were filtered out, or were already removed, are not in the map, so the client
    // hears no removal without a matching arrival.
    if (it == s.instances.end())
        return;
    s.instances.erase(it);
    if (s.removed)
        s.removed(device, s.removedContext);
    // Released after the callback, which can therefore still use the device.
    device->Release();
}

struct PostedEvent {
    std::shared_ptr<NotifierState> state;
    IUSBDevice* device;
    bool added;
};

// The event holds a device reference until it has run, or until it is dropped with a run loop
// whose thread has ended.
void Post(_VynUsb_Notifier* n, IUSBDevice* device, bool added)
{
    device->AddRef();
    // The event shares ownership of the state but keeps no pointer to the notifier, which may be
    // deleted before the event runs.
    auto* e = new PostedEvent{n->state, device, added};
    CFRunLoopPerformFunctionWithRelease(
        n->runLoop,
        [](void* info) {
            auto* ev = static_cast<PostedEvent*>(info);
            std::lock_guard<std::mutex> lock(ev->state->mutex);
            if (ev->added)
                AddedLocked(*ev->state, ev->device);
            else
                RemovedLocked(*ev->state, ev->device);
        },
        e,
        [](void* info) {
            // Freeing is left to the release function so that an event dropped without running
            // gives back its device reference too. It also means the state, and the mutex in it,
            // outlast the lock taken in the handler above.
            std::unique_ptr<PostedEvent> ev(static_cast<PostedEvent*>(info));
            ev->device->Release();
        });
}

} // namespace

// Initial reports run on the calling thread, so devices present at the start can reach the
// callback before the install returns. Later ones go through the run loop.
void VynUsb_ReportAdded(_VynUsb_Notifier* notifier, IUSBDevice* device, bool initial)
{
    if (!notifier || !device)
        return;
    if (initial || !notifier->runLoop) {
        std::lock_guard<std::mutex> lock(notifier->state->mutex);
        AddedLocked(*notifier->state, device);
        return;
    }
    Post(notifier, device, true);
}

void VynUsb_ReportRemoved(_VynUsb_Notifier* notifier, IUSBDevice* device)
{
    if (!notifier || !device)
        return;
    if (!notifier->runLoop) {
        std::lock_guard<std::mutex> lock(notifier->state->mutex);
        RemovedLocked(*notifier->state, device);
        return;
    }
    Post(notifier, device, false);
}

// Applies the same filters as Passes, but to bare ids, so no device object is needed. It takes no
// lock because the lists do not change once the watch is installed.
bool VynUsb_NotifierWants(_VynUsb_Notifier* notifier, uint16_t vendorId, uint16_t productId)
{
    if (!notifier)
        return false;
    const NotifierState& s = *notifier->state;
    auto listed = [](const std::vector<uint32_t>& ids, uint32_t id) {
        return ids.empty() || std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    return listed(s.vendorIds, vendorId) && listed(s.productIds, productId);
}

CFRunLoopRef VynUsb_NotifierRunLoop(_VynUsb_Notifier* notifier)
{
    return notifier ? notifier->runLoop : nullptr;
}

// Fills in the state completely before handing the watch to the source, which may report devices
// from inside addNotifier. The match lists are copied, so the caller can free them afterwards. A
// null run loop means that of the calling thread.
_VynUsb_Notifier* VynUsb_InstallDeviceNotification(VynUsbDeviceCallback added, void* addedContext,
                                                   VynUsbDeviceCallback removed, void* removedContext,
                                                   VynUsb_DeviceMatch* match, CFRunLoopRef runLoop)
{
    std::unique_ptr<_VynUsb_Notifier> n(new (std::nothrow) _VynUsb_Notifier);
    if (!n) {
        VynUsbLog("VynUsb_InstallDeviceNotification", 158, "NULL newNotifier");
        return nullptr;
    }
    n->state = std::make_shared<NotifierState>();
    n->state->added = added;
    n->state->addedContext = addedContext;
    n->state->removed = removed;
    n->state->removedContext = removedContext;
    if (match) {
        if (match->vendorIds && match->numVendorIds > 0)
            n->state->vendorIds.assign(match->vendorIds, match->vendorIds + match->numVendorIds);
        if (match->productIds && match->numProductIds > 0)
            n->state->productIds.assign(match->productIds, match->productIds + match->numProductIds);
    }
    n->runLoop = runLoop ? runLoop : CFRunLoopGetCurrent();
    if (!n->runLoop) {
        VynUsbLog("VynUsb_InstallDeviceNotification", 226, "NULL runLoop");
        return nullptr;
    }
    CFRetain(n->runLoop);
    n->source = CurrentUSBDeviceSource();
    if (!n->source->addNotifier(n.get())) {
        VynUsbLog("VynUsb_InstallDeviceNotification", 239, "Add AddedNotification failed %d", -1);
        // Devices may have been reported before the source failed. The watch is taken off the
        // source, marked dead and its references are returned, just as an uninstall does.
        n->source->removeNotifier(n.get());
        std::lock_guard<std::mutex> lock(n->state->mutex);
        n->state->alive = false;
        for (auto& i : n->state->instances)
            i.first->Release();
        n->state->instances.clear();
        return nullptr;
    }
    return n.release();
}

// Detaches from the source first so that no new reports start, then marks the state dead for those
// already queued. Devices still present are released without a removal callback.
void VynUsb_UninstallDeviceNotification(_VynUsb_Notifier* notifier)
{
    if (!notifier)
        return;
    notifier->source->removeNotifier(notifier);
    {
        std::lock_guard<std::mutex> lock(notifier->state->mutex);
        notifier->state->alive = false;
        for (auto& i : notifier->state->instances)
            i.first->Release();
        notifier->state->instances.clear();
    }
    delete notifier;
}

// Looks the code up in a fixed table, for example 0xE00002ED gives 9 and 0 stays 0. A code that is
// not listed is logged and becomes kVynUsbError.
VynUsbReturn IOReturnToVynUsbReturn(uint32_t ioReturn)
{
    static const struct {
        uint32_t io;
        VynUsbReturn vyn;
    } table[] = {
        {0, 0},          {0xE00002BC, 1},  {0xE00002BE, 2},  {0xE00002C0, 3},  {0xE00002C2, 4},
        {0xE00002C5, 5}, {0xE00002CD, 6},  {0xE00002D9, 7},  {0xE00002EB, 8},  {0xE00002ED, 9},
        {0xE0004061, 11}, {0xE000405D, 12}, {0xE0004057, 13}, {0xE0004056, 14}, {0xE0004051, 15},
        {0xE000404F, 16}, {0xE000404E, 17},
    };
    for (const auto& row : table)
        if (row.io == ioReturn)
            return row.vyn;
    VynUsbLog("IOReturnToVynUsbReturn", 446, "Unknown IOReturn value %08x", ioReturn);
    return kVynUsbError;
}

void InitRequest(VynUsb_DevRequest& request, int type, uint32_t direction, uint32_t recipient, uint32_t bRequest)
{
    // Direction goes in bit 7, type in bits 5 and 6, recipient in the low five bits. Direction 1
    // with type 2 and recipient 0 gives 0x80 | 0x40 = 0xC0. The masks keep an oversized type or
    // recipient out of the neighbouring bits.
    request.bmRequestType = uint8_t((direction << 7) | ((uint32_t(type) << 5) & 0x60) | (recipient & 0x1F));
    request.bRequest = uint8_t(bRequest);
    request.wValue = 0;
    request.wIndex = 0;
    request.wLength = 0;
    request.pData = nullptr;
    request.noDataTimeout = 1000;
    request.completionTimeout = 1000;
}

void InitUsbDeviceVendorRequest(VynUsb_DevRequest& request, uint32_t direction, uint32_t bRequest)
{
    InitRequest(request, 2, direction, 0, bRequest);
    request.bmRequestType = uint8_t((direction << 7) | 0x40);
}

// Asks for the string descriptor at the device's serial number index, in US English (0x0409), and
// throws if either step fails. The high byte 3 of wValue selects string descriptors and the low
// byte is the index.
std::u16string GetSerialNumber(IUSBDevice& device)
{
    uint8_t index = 0;
    if (device.USBGetSerialNumberStringIndex(&index) != kVynUsbSuccess)
        throw std::runtime_error("Unable to get Serial Number");
    uint8_t buffer[256];
    std::memset(buffer, 0, sizeof buffer);
    VynUsb_DevRequest request;
    // InitRequest leaves this field alone, so it is set here.
    request.wLenDone = 0;
    InitRequest(request, 0, 1, 0, 6);
    request.wValue = uint16_t(0x0300 | index);
    request.wIndex = 0x0409;
    request.wLength = sizeof buffer;
    request.pData = buffer;
    if (device.DeviceRequest(&request) != kVynUsbSuccess)
        throw std::runtime_error("Unable to get Serial Number");
    const unsigned length = buffer[0];
    std::u16string serial;
    if (length < 2)
        return serial;
    // The length byte counts its own two-byte header: 26 means 12 UTF-16 units. The largest value,
    // 255, gives 126 units and a last read at offset 253, inside the buffer. Units are
    // little-endian.
    const unsigned units = (length - 2) / 2;
    for (unsigned i = 0; i < units; ++i)
        serial.push_back(char16_t(buffer[2 + 2 * i] | (buffer[3 + 2 * i] << 8)));
    return serial;
}

} // namespace USB

BasicUSBNotifier::BasicUSBNotifier() = default;

BasicUSBNotifier::BasicUSBNotifier(BasicUSBDelegate* delegate)
    : delegate_(delegate)
{
}

BasicUSBNotifier::~BasicUSBNotifier()
{
    stopNotifications();
}

// Can be called repeatedly, since uninstalling null does nothing; the destructor relies on that.
// The delegate is not told about devices dropped here.
void BasicUSBNotifier::stopNotifications()
{
    // Removed first, so no report runs while the list goes.
    USB::VynUsb_UninstallDeviceNotification(notifier_);
    notifier_ = nullptr;
    for (USB::IUSBDevice* d : devices_)
        d->Release();
    devices_.clear();
}

void BasicUSBNotifier::addFilterProductId(uint16_t productId)
{
    productIds_.push_back(productId);
}

void BasicUSBNotifier::addFilterVendorId(uint16_t vendorId)
{
    vendorIds_.push_back(vendorId);
}

// Returns the running watch if there is one. Filters are copied at this point, so one added later
// takes effect after a stop and a new start. The object's address is the callback context, so it
// must stay in place until the notifications stop.
USB::_VynUsb_Notifier* BasicUSBNotifier::startNotifications()
{
    if (notifier_)
        return notifier_;
    USB::VynUsb_DeviceMatch match{vendorIds_.data(), int32_t(vendorIds_.size()), productIds_.data(),
                                  int32_t(productIds_.size())};
    notifier_ = USB::VynUsb_InstallDeviceNotification(&deviceAddedNotificationCb, this, &deviceRemovedNotificationCb,
                                                      this, &match, runLoop_);
    return notifier_;
}

void BasicUSBNotifier::deviceAddedNotification(USB::IUSBDevice* device)
{
    // This list has its own reference, separate from the one the watch holds.
    device->AddRef();
    devices_.push_back(device);
    if (delegate_)
        delegate_->onDeviceAdded(device);
}

void BasicUSBNotifier::deviceRemovedNotification(USB::IUSBDevice* device)
{
    auto it = std::find(devices_.begin(), devices_.end(), device);
    if (it == devices_.end())
        return;
    // Taken off the list before the delegate hears of it, and released after, so the device stays
    // valid during the call.
    devices_.erase(it);
    if (delegate_)
        delegate_->onDeviceRemoved(device);
    device->Release();
}

void BasicUSBNotifier::deviceAddedNotificationCb(USB::IUSBDevice* device, void* context)
{
    static_cast<BasicUSBNotifier*>(context)->deviceAddedNotification(device);
}

void BasicUSBNotifier::deviceRemovedNotificationCb(USB::IUSBDevice* device, void* context)
{
    static_cast<BasicUSBNotifier*>(context)->deviceRemovedNotification(device);
}

} // namespace Vyn
