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
    if (!d || !d->readRegisters(kReadyRegister, 4, b))
        return false;
    const uint32_t v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return v == kReadyPattern;
}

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
    : mQtNotifier(new (std::nothrow) QtXmegaUSBNotifier<XmegaUSBDevice>)
{
}

SwitcherXmegaUSBNotifier::~SwitcherXmegaUSBNotifier()
{
    NotifierSlot<SwitcherXmegaUSBNotifier>::leave(this);
    if (mQtNotifier && !mQtNotifier->usbNotifier())
        delete mUsbNotifier;
    if (mQtNotifier) {
        mQtNotifier->setDelegate(nullptr);
        mQtNotifier->release();
    }
}

bool SwitcherXmegaUSBNotifier::release()
{
    delete this;
    return true;
}

bool SwitcherXmegaUSBNotifier::setNotificationsAndBegin(ISwitcherNotificationDelegate* delegate)
{
    if (mUsbNotifier)
        return false;
    if (!mQtNotifier) {
        qWarning("SwitcherXmegaUSBNotifier: no Qt notifier, switchers with the newer controller are not watched");
        return false;
    }
    mDelegate = delegate;
    mUsbNotifier = new (std::nothrow) IxorSwitcherXmegaUSBNotifier;
    if (!mUsbNotifier)
        return false;
    mQtNotifier->setDelegate(this);
    mQtNotifier->startWatching(mUsbNotifier);
    return true;
}

void SwitcherXmegaUSBNotifier::onDeviceAdded(const XmegaHandle& handle)
{
    ISwitcher* device = nullptr;
    try {
        device = new SwitcherXmega(handle);
    } catch (...) {
        device = nullptr;
    }
    mDevices[handle] = device;
    if (mDelegate && device)
        mDelegate->switcherAdded(device);
}

void SwitcherXmegaUSBNotifier::onDeviceRebooted(const XmegaHandle&) {}

void SwitcherXmegaUSBNotifier::onDeviceRemoved(const XmegaHandle& handle)
{
    auto it = mDevices.find(handle);
    if (it == mDevices.end() || !it->second)
        return;
    ISwitcher* device = it->second;
    if (mDelegate)
        mDelegate->switcherRemoved(device);
    mDevices.erase(it);
    delete device;
}

} // namespace IxorUSBImpl
} // namespace Vyn
