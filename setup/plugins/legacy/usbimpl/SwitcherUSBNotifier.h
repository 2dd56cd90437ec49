// The notifier of the older switchers the plug-in drives through its own USB layer (bridge-
// controller instances), wrapped as SwitcherUserland for the delegate. The role-B model is left to
// the streaming-encoder driver when the installed driver is newer than 8.4 (a missing driver counts
// as older). The entry point creates the notifier while its slot is empty and answers null while
// one exists. Arrivals and removals run on the run loop of the thread that began it.
#pragma once

#include "IxorUSBImplDevices.h"
#include "IxorUSBInstances.h"

#include <map>
#include <memory>

namespace Vyn {
namespace IxorUSBImpl {

// True when the streaming-encoder driver reports a version of 8.5 or later.
bool streamingDriverTakesRoleB();

class SwitcherUSBNotifier : public ISwitcherNotifier,
                            private USB::GenericUSBNotificationDelegate<Vovuvazar::IxorSwitcherUSBInstance> {
public:
    bool release() override;
    bool setNotificationsAndBegin(ISwitcherNotificationDelegate* delegate) override;

    size_t deviceCount() const { return mDevices.size(); }
    // Whether the role-B model was left to the driver when the notifier began.
    bool leftRoleBToDriver() const { return mWithoutRoleB; }

protected:
    SwitcherUSBNotifier() = default;
    ~SwitcherUSBNotifier() override;
    friend class NotifierSlot<SwitcherUSBNotifier>;

private:
    void usbDeviceAdded(Vovuvazar::IxorSwitcherUSBInstance* instance) override;
    void usbDeviceRemoved(Vovuvazar::IxorSwitcherUSBInstance* instance) override;

    ISwitcherNotificationDelegate* mDelegate = nullptr;
    std::unique_ptr<Vovuvazar::IxorSwitcherUSBNotifierInstance> mUsbNotifier;
    std::map<Vovuvazar::IxorSwitcherUSBInstance*, ISwitcher*> mDevices;
    bool mBegun = false;
    bool mWithoutRoleB = false;
};

SwitcherUSBNotifier* getSwitcherUSBNotifier();

} // namespace IxorUSBImpl
} // namespace Vyn
