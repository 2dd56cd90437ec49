// The switchers with the newer controller (Xmega): the switcher register map of SwitcherCommon
// read and written through the controller's paged registers (CommonXmega), with its own
// readiness test (the controller's start-up pattern 01 23 45 67 in registers 60-63); and the
// notifier that turns the Qt Xmega notifier's handles into SwitcherXmega objects for the USB
// connection controller. A reboot keeps the object made at arrival: its handle finds the
// rebooted controller again by its UUID.
//
// The notifier's entry point answers one process-wide instance while it exists. Its added,
// rebooted and removed operations run on the notification thread; the delegate has handled a
// removal when its call returns, so the switcher is deleted right after.
#pragma once

#include "CommonXmega.h"
#include "SwitcherCommon.h"
#include "XmegaDeviceWatch.h"

namespace Vyn {
namespace IxorUSBImpl {

class SwitcherXmega : public SwitcherCommon, public CommonXmega {
public:
    explicit SwitcherXmega(const XmegaHandle& handle);
    ~SwitcherXmega() override;

    bool isDeviceReady() override;
    bool getFsblHash(uint32_t& hash) override;
    bool getUixHash(uint32_t& hash) override;
    bool getUixLanguageHash(uint32_t& hash) override;

    // The controller's start-up pattern, little-endian in registers 60-63.
    static constexpr uint16_t kReadyRegister = 60;
    static constexpr uint32_t kReadyPattern = 0x67452301;

private:
    XmegaHandle mOwnHandle;
};

class SwitcherXmegaUSBNotifier : public ISwitcherNotifier {
public:
    // The process-wide notifier, made on the first call.
    static SwitcherXmegaUSBNotifier* getInstance();

    bool release() override;
    bool setNotificationsAndBegin(ISwitcherNotificationDelegate* delegate) override;

    size_t deviceCount() const { return mWatch.deviceCount(); }
    QtXmegaUSBNotifier<XmegaUSBDevice>* qtNotifier() const { return mWatch.qtNotifier(); }

protected:
    SwitcherXmegaUSBNotifier();
    ~SwitcherXmegaUSBNotifier() override;
    friend class NotifierSlot<SwitcherXmegaUSBNotifier>;

private:
    XmegaDeviceWatch<SwitcherXmega, ISwitcher, IxorSwitcherXmegaUSBNotifier, ISwitcherNotificationDelegate> mWatch;
};

ISwitcherNotifier* getSwitcherXmegaUSBNotifier();

} // namespace IxorUSBImpl
} // namespace Vyn
