#include "VynUSB.h"

#include <algorithm>
#include <atomic>

namespace Vyn {
namespace {

// No USB access: nothing is ever reported.
class NoDeviceSource final : public USBDeviceSource {
public:
    void addNotifier(BasicUSBNotifier*) override {}
    void removeNotifier(BasicUSBNotifier*) override {}
};

NoDeviceSource gNoDevices;
std::atomic<USBDeviceSource*> gSource{nullptr};

} // namespace

void SetUSBDeviceSource(USBDeviceSource* source)
{
    gSource = source;
}

USBDeviceSource* CurrentUSBDeviceSource()
{
    USBDeviceSource* s = gSource;
    return s ? s : &gNoDevices;
}

// Lives as long as any event posted to the run loop: events for a destroyed notifier are dropped.
struct BasicUSBNotifier::Shared {
    std::mutex mutex;
    BasicUSBDelegate* delegate = nullptr; // null once the notifier is gone
};

namespace {
struct PostedEvent {
    std::shared_ptr<void> keep;
    BasicUSBNotifier* notifier;
    USB::IUSBDevice* device;
    bool added;
};
} // namespace

BasicUSBNotifier::BasicUSBNotifier(BasicUSBDelegate* delegate)
    : delegate_(delegate)
    , shared_(std::make_shared<Shared>())
{
    shared_->delegate = delegate;
}

BasicUSBNotifier::~BasicUSBNotifier()
{
    if (source_)
        source_->removeNotifier(this);
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->delegate = nullptr;
}

void BasicUSBNotifier::addFilterProductId(uint16_t productId)
{
    productIds_.push_back(productId);
}

void BasicUSBNotifier::setCFRunLoopRef(CFRunLoopRef runLoop)
{
    runLoop_ = runLoop;
}

void BasicUSBNotifier::startNotifications()
{
    if (source_)
        return;
    source_ = CurrentUSBDeviceSource();
    source_->addNotifier(this);
}

bool BasicUSBNotifier::matches(USB::IUSBDevice* device) const
{
    return device &&
        (productIds_.empty() ||
         std::find(productIds_.begin(), productIds_.end(), device->productId()) != productIds_.end());
}

void BasicUSBNotifier::deviceAdded(USB::IUSBDevice* device, bool initial)
{
    if (!matches(device))
        return;
    if (initial || !runLoop_) {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->delegate)
            shared_->delegate->onDeviceAdded(device);
        return;
    }
    post(device, true);
}

void BasicUSBNotifier::deviceRemoved(USB::IUSBDevice* device)
{
    if (!matches(device))
        return;
    if (!runLoop_) {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->delegate)
            shared_->delegate->onDeviceRemoved(device);
        return;
    }
    post(device, false);
}

void BasicUSBNotifier::post(USB::IUSBDevice* device, bool added)
{
    device->AddRef();
    auto* e = new PostedEvent{shared_, this, device, added};
    CFRunLoopPerformFunction(
        runLoop_,
        [](void* info) {
            std::unique_ptr<PostedEvent> ev(static_cast<PostedEvent*>(info));
            auto* shared = static_cast<Shared*>(ev->keep.get());
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                if (shared->delegate) {
                    if (ev->added)
                        shared->delegate->onDeviceAdded(ev->device);
                    else
                        shared->delegate->onDeviceRemoved(ev->device);
                }
            }
            ev->device->Release();
        },
        e);
}

namespace AbstractUSB {
namespace VynUSB {
VynUSBDevice::VynUSBDevice(USB::IUSBDevice* device)
    : device_(device)
{
    if (device_)
        device_->AddRef();
}
VynUSBDevice::~VynUSBDevice()
{
    if (device_)
        device_->Release();
}
} // namespace VynUSB
} // namespace AbstractUSB

namespace USBTunnel {

bool hasPipeInterface(AbstractUSB::VynUSB::VynUSBDevice* device)
{
    return device && device->device() && device->device()->hasBulkPipeInterface();
}

std::unique_ptr<USBTunnel> getTunnel(AbstractUSB::VynUSB::VynUSBDevice* device, ConnectionClosedFn connectionClosed,
                                     TunnelClosedFn tunnelClosed)
{
    std::unique_ptr<AbstractUSB::VynUSB::VynUSBDevice> owned(device);
    if (!hasPipeInterface(owned.get()))
        throw std::runtime_error("USB device has no tunnel interface");
    return owned->device()->openTunnel(std::move(connectionClosed), std::move(tunnelClosed));
}

} // namespace USBTunnel
} // namespace Vyn
