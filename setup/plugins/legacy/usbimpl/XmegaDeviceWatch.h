// The watch the newer-controller notifiers share: it starts the Qt Xmega notifier on a low-level
// notifier of one device list, makes a device object for each controller that arrives, records
// it (null when it cannot be made, then never announced) and announces it, and announces and
// deletes it when the controller leaves. A reboot keeps the object made at arrival.
//
// The low-level notifier is the watch's own until it begins, the Qt notifier's after.
#pragma once

#include "CommonXmega.h"

#include <QDebug>

#include <map>
#include <new>

namespace Vyn {
namespace IxorUSBImpl {

template <typename Made, typename Object, typename UsbNotifier, typename Listener>
class XmegaDeviceWatch : private QtXmegaUSBNotifier<XmegaUSBDevice>::Delegate {
public:
    using Announce = void (Listener::*)(Object*);

    XmegaDeviceWatch(Announce added, Announce removed)
        : mQtNotifier(new (std::nothrow) QtXmegaUSBNotifier<XmegaUSBDevice>)
        , mAdded(added)
        , mRemoved(removed)
    {
    }
    XmegaDeviceWatch(const XmegaDeviceWatch&) = delete;
    XmegaDeviceWatch& operator=(const XmegaDeviceWatch&) = delete;

    ~XmegaDeviceWatch() override
    {
        if (mQtNotifier && !mQtNotifier->usbNotifier())
            delete mUsbNotifier;
        if (mQtNotifier) {
            mQtNotifier->setDelegate(nullptr);
            mQtNotifier->release();
        }
    }

    // False once begun, without a Qt notifier (warns with `unwatched`) or out of memory.
    bool begin(Listener* delegate, const char* unwatched)
    {
        if (mUsbNotifier)
            return false;
        if (!mQtNotifier) {
            qWarning("%s", unwatched);
            return false;
        }
        mDelegate = delegate;
        mUsbNotifier = new (std::nothrow) UsbNotifier;
        if (!mUsbNotifier)
            return false;
        mQtNotifier->setDelegate(this);
        mQtNotifier->startWatching(mUsbNotifier);
        return true;
    }

    size_t deviceCount() const { return mDevices.size(); }
    QtXmegaUSBNotifier<XmegaUSBDevice>* qtNotifier() const { return mQtNotifier; }

private:
    void onDeviceAdded(const XmegaHandle& handle) override
    {
        Object* device = nullptr;
        try {
            device = new Made(handle);
        } catch (...) {
            device = nullptr;
        }
        mDevices[handle] = device;
        if (mDelegate && device)
            (mDelegate->*mAdded)(device);
    }

    void onDeviceRebooted(const XmegaHandle&) override {}

    void onDeviceRemoved(const XmegaHandle& handle) override
    {
        auto it = mDevices.find(handle);
        if (it == mDevices.end() || !it->second)
            return;
        Object* device = it->second;
        if (mDelegate)
            (mDelegate->*mRemoved)(device);
        mDevices.erase(it);
        delete device;
    }

    Listener* mDelegate = nullptr;
    QtXmegaUSBNotifier<XmegaUSBDevice>* mQtNotifier = nullptr;
    UsbNotifier* mUsbNotifier = nullptr;
    const Announce mAdded;
    const Announce mRemoved;
    std::map<XmegaHandle, Object*> mDevices;
};

} // namespace IxorUSBImpl
} // namespace Vyn
