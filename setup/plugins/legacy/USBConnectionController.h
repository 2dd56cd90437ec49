// The legacy family's one watcher of older devices on USB. It starts every notifier of the device
// access layer, is the delegate of all three device kinds, wraps each new device in its USBIxor
// kind and a UsbDevice, and the UsbDevice decides when the family hears of it: after a short wait,
// while it polls for readiness and power, or declared bricked when it never becomes ready.
//
// Everything lives on the main thread. Switcher events may come from the capture-driver
// notifier's thread: they cross by a signal (queued from there, direct on the main thread) and
// the calling thread waits on a semaphore until the main thread has handled them. Null devices
// from a notifier are ignored.
#pragma once

#include "IxorUSBImplDevices.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSemaphore>
#include <QTimer>

#include <functional>

class IxorFamily;
class USBIxor;
class VisibleIxor;

// The waits of a UsbDevice in milliseconds; tests shorten them.
struct UsbDeviceTimings {
    int waitBeforeAnnouncing = 500;
    int checkReady = 25000;
    int readyPoll = 1000;
    int powerPoll = 1000;
};

// Where the controller takes its notifiers from; each may answer null. The default is the device
// access layer's entry points.
struct UsbNotifierSources {
    std::function<Vyn::IxorUSBImpl::IPanelNotifier*()> panel;
    std::function<Vyn::IxorUSBImpl::IPanelNotifier*()> panelXmega;
    std::function<Vyn::IxorUSBImpl::ISwitcherNotifier*()> switcherUsb;
    std::function<Vyn::IxorUSBImpl::ISwitcherNotifier*()> switcherXmega;
    std::function<Vyn::IxorUSBImpl::ISwitcherNotifier*()> switcherStreamingXmega;
    std::function<Vyn::IxorUSBImpl::ISwitcherNotifier*()> switcherPlexa;
    std::function<Vyn::IxorUSBImpl::IGPITallyNotifier*()> gpiTally;

    static UsbNotifierSources deviceAccessLayer();
};

class UsbDevice : public QObject {
    Q_OBJECT
public:
    // Takes the unit; may announce it to the family at once.
    UsbDevice(USBIxor* unit, IxorFamily* family, const UsbDeviceTimings& timings = UsbDeviceTimings());
    ~UsbDevice() override;

    bool matches(Vyn::IxorUSBImpl::IDevice* device) const;
    bool matches(USBIxor* unit) const { return unit && unit == m_unit; }
    void startReadyTimer();
    USBIxor* unit() const { return m_unit; }
    // Connects the power poll; for units whose power can change.
    void watchPower();

    const QTimer& readyPollTimer() const { return m_readyPoll; }
    const QTimer& checkReadyTimer() const { return m_checkReady; }

signals:
    void deviceUnpowered(USBIxor* unit);

public slots:
    void onWaitBeforeAnnouncingTimeout();
    void onUsbDevicePollingForReady();
    void onCheckReadyTimeout();
    void onUsbDevicePollingForPower();

private:
    QTimer m_waitBeforeAnnouncing;
    QTimer m_checkReady;
    QTimer m_readyPoll;
    QTimer m_powerPoll;
    USBIxor* m_unit;
    bool m_handledAsPowered = true;
    IxorFamily* m_family;
};

class USBConnectionController : public QObject,
                                public Vyn::IxorUSBImpl::IPanelNotificationDelegate,
                                public Vyn::IxorUSBImpl::ISwitcherNotificationDelegate,
                                public Vyn::IxorUSBImpl::IGPITallyNotificationDelegate {
    Q_OBJECT
public:
    explicit USBConnectionController(IxorFamily* family);
    ~USBConnectionController() override;

    // Tests replace the notifiers and the waits before init().
    void setNotifierSources(UsbNotifierSources sources) { m_sources = std::move(sources); }
    void setTimings(const UsbDeviceTimings& timings) { m_timings = timings; }

    virtual void init(unsigned long long windowId);
    void panelAdded(Vyn::IxorUSBImpl::IPanel* device) override;
    void panelRemoved(Vyn::IxorUSBImpl::IPanel* device) override;
    void switcherAdded(Vyn::IxorUSBImpl::ISwitcher* device) override;
    void switcherRemoved(Vyn::IxorUSBImpl::ISwitcher* device) override;
    void switcherRequiresUpdate(Vyn::IxorUSBImpl::ISwitcher* device) override;
    void gpiTallyAdded(Vyn::IxorUSBImpl::IGPITally* device) override;
    void gpiTallyRemoved(Vyn::IxorUSBImpl::IGPITally* device) override;

    void buildNotifier(unsigned long long windowId);
    void startFirmwareUpdate();
    void endFirmwareUpdate();
    void startReadyTimer(VisibleIxor* device);

    const QList<UsbDevice*>& devices() const { return m_devices; }
    bool notifiersBuilt() const { return m_panel != nullptr || m_built; }

signals:
    void deviceUnpowered(USBIxor* unit);
    void switcherAddedFromCallbackThread(Vyn::IxorUSBImpl::ISwitcher* device);
    void switcherRemovedFromCallbackThread(Vyn::IxorUSBImpl::ISwitcher* device);

public slots:
    void pollExternalUsbDriverNotifier();
    void onSwitcherAddedFromCallbackThread(Vyn::IxorUSBImpl::ISwitcher* device);
    void onSwitcherRemovedFromCallbackThread(Vyn::IxorUSBImpl::ISwitcher* device);

private:
    UsbDevice* find(Vyn::IxorUSBImpl::IDevice* device) const;
    void add(USBIxor* unit, bool gpiTally);
    void removeMatching(Vyn::IxorUSBImpl::IDevice* device);

    Vyn::IxorUSBImpl::IPanelNotifier* m_panel = nullptr;
    Vyn::IxorUSBImpl::IPanelNotifier* m_panelXmega = nullptr;
    Vyn::IxorUSBImpl::ISwitcherNotifier* m_switcherUsb = nullptr;
    Vyn::IxorUSBImpl::ISwitcherNotifier* m_switcherXmega = nullptr;
    Vyn::IxorUSBImpl::ISwitcherNotifier* m_switcherStreamingXmega = nullptr;
    Vyn::IxorUSBImpl::ISwitcherNotifier* m_switcherPlexa = nullptr;
    Vyn::IxorUSBImpl::IGPITallyNotifier* m_gpiTally = nullptr;
    IxorFamily* m_family;
    QTimer m_driverPoll;
    QList<UsbDevice*> m_devices;
    QSemaphore m_arrival{0};
    QSemaphore m_removal{0};
    UsbNotifierSources m_sources;
    UsbDeviceTimings m_timings;
    // Set once init ran, so a run without a panel notifier builds nothing twice either.
    bool m_built = false;
};

Q_DECLARE_METATYPE(Vyn::IxorUSBImpl::ISwitcher*)
