/*
 * Supplies what differs for switchers on the newer controller: a readiness test on live registers
 * and hash queries that are refused. Everything else comes from the two base classes, and the
 * notifier passes its work to mWatch.
 */
#include "SwitcherXmega.h"

#include <QDebug>

#include <new>

namespace Vyn {
namespace IxorUSBImpl {

SwitcherXmega::SwitcherXmega(const XmegaHandle& handle)
    : CommonXmega(handle)
    , mOwnHandle(handle)
{
}

SwitcherXmega::~SwitcherXmega() = default;

bool SwitcherXmega::isDeviceReady()
{
    const std::shared_ptr<XmegaUSBDevice> d = mOwnHandle.currentDevice();
    uint8_t b[4] = {};
    // A controller that is absent, as during a reboot, or cannot be read counts as not ready.
    if (!d || !d->readRegisters(kReadyRegister, 4, b))
        return false;
    const uint32_t v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return v == kReadyPattern;
}

// The three hash queries fail without touching the argument, so callers must check the result.
bool SwitcherXmega::getFsblHash(uint32_t&) { return false; }
bool SwitcherXmega::getUixHash(uint32_t&) { return false; }
bool SwitcherXmega::getUixLanguageHash(uint32_t&) { return false; }

// ---- notifier ----

SwitcherXmegaUSBNotifier* SwitcherXmegaUSBNotifier::getInstance()
{
    return NotifierSlot<SwitcherXmegaUSBNotifier>::sharedInstance();
}

ISwitcherNotifier* getSwitcherXmegaUSBNotifier() { return SwitcherXmegaUSBNotifier::getInstance(); }

SwitcherXmegaUSBNotifier::SwitcherXmegaUSBNotifier()
    : mWatch(&ISwitcherNotificationDelegate::switcherAdded, &ISwitcherNotificationDelegate::switcherRemoved)
{
}

SwitcherXmegaUSBNotifier::~SwitcherXmegaUSBNotifier()
{
    // Runs before mWatch is destroyed, so the slot is left before the Qt notifier is released.
    NotifierSlot<SwitcherXmegaUSBNotifier>::leave(this);
}

bool SwitcherXmegaUSBNotifier::release()
{
    // Nothing may use the notifier after this call.
    delete this;
    return true;
}

bool SwitcherXmegaUSBNotifier::setNotificationsAndBegin(ISwitcherNotificationDelegate* delegate)
{
    return mWatch.begin(delegate, "SwitcherXmegaUSBNotifier: no Qt notifier, switchers with the newer controller are not watched");
}

} // namespace IxorUSBImpl
} // namespace Vyn
