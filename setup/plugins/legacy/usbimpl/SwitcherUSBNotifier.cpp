/*
 * Wraps each arriving bridge-controller instance in a SwitcherUserland, records the pair in
 * mDevices and passes arrivals and departures to the delegate. The driver version is read once,
 * when watching begins, and decides whether the USB notifier leaves out the role-B model.
 */
#include "SwitcherUSBNotifier.h"

#include "SwitcherCommon.h"
#include "VynStreamingAPIDispatch.h"

namespace Vyn {
namespace IxorUSBImpl {

bool streamingDriverTakesRoleB()
{
    IVynStreamingDiscovery* discovery = CreateVynStreamingDiscoveryInstance();
    if (!discovery)
        return false;
    bool newer = false;
    void* out = nullptr;
    if (SUCCEEDED(discovery->QueryInterface(IID_IPlexaDriverInfo, &out)) && out) {
        auto* info = static_cast<IPlexaDriverInfo*>(out);
        int64_t version = 0;
        if (SUCCEEDED(info->GetInt(plexaDriverVersion, &version))) {
            // The version sits in the low 32 bits, major in the top byte and minor in the next:
            // 0x08050000 is 8.5 and gives true, 0x0804FFFF is 8.4 and gives false, 0x0A000000 is
            // 10.0 and gives true.
            const uint32_t v = uint32_t(uint64_t(version));
            const uint32_t major = v >> 24, minor = (v >> 16) & 0xFF;
            newer = major > 8 || (major == 8 && minor >= 5);
        }
        info->Release();
    }
    discovery->Release();
    return newer;
}

SwitcherUSBNotifier* getSwitcherUSBNotifier() { return NotifierSlot<SwitcherUSBNotifier>::createOnce(); }

SwitcherUSBNotifier::~SwitcherUSBNotifier()
{
    // Must come first: mDevices is declared after mUsbNotifier, so default destruction would
    // remove the map while the USB notifier could still refer to this object.
    mUsbNotifier.reset();
    NotifierSlot<SwitcherUSBNotifier>::leave(this);
}

bool SwitcherUSBNotifier::release()
{
    delete this;
    return true;
}

bool SwitcherUSBNotifier::setNotificationsAndBegin(ISwitcherNotificationDelegate* delegate)
{
    if (mBegun)
        return false;
    mDelegate = delegate;
    mWithoutRoleB = streamingDriverTakesRoleB();
    // Delegate and flags are set before the USB notifier exists, since it receives this object for
    // its callbacks.
    mBegun = true;
    mUsbNotifier.reset(new Vovuvazar::IxorSwitcherUSBNotifierInstance(this, mWithoutRoleB));
    return true;
}

void SwitcherUSBNotifier::usbDeviceAdded(Vovuvazar::IxorSwitcherUSBInstance* instance)
{
    if (!instance)
        return;
    ISwitcher* sw = nullptr;
    try {
        sw = new SwitcherUserland(instance);
    } catch (...) {
        sw = nullptr;
    }
    auto it = mDevices.find(instance);
    if (it != mDevices.end()) {
        if (it->second)
            it->second->release();
        it->second = sw;
    } else {
        // The map's own reference to the instance, given back in usbDeviceRemoved().
        instance->AddRef();
        mDevices[instance] = sw;
    }
    if (mDelegate && sw)
        mDelegate->switcherAdded(sw);
}

void SwitcherUSBNotifier::usbDeviceRemoved(Vovuvazar::IxorSwitcherUSBInstance* instance)
{
    auto it = mDevices.find(instance);
    if (it == mDevices.end() || !it->second)
        return;
    ISwitcher* sw = it->second;
    // The delegate is told while the switcher is still alive; it is released last.
    if (mDelegate)
        mDelegate->switcherRemoved(sw);
    mDevices.erase(it);
    instance->Release();
    sw->release();
}

} // namespace IxorUSBImpl
} // namespace Vyn
