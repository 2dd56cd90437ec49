// The USB connection manager ("USB"): a notifier thread watches the bus for the family's
// products; a worker of the notifier reads each arriving device once (UsbDeviceInfo) and hands
// arrivals and removals, in order, to the main thread, where potential devices are made from what
// was read, listed and given to the family.
#pragma once

#include "DeviceModel.h"
#include "UsbPotentialDevice.h"
#include "VynUSB.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

Q_DECLARE_METATYPE(Vyn::USB::IUSBDevice*)

class UsbNotifier : public QObject, public BasicUSBDelegate {
    Q_OBJECT
public:
    explicit UsbNotifier(ProductMap const& products);
    ~UsbNotifier() override;

    bool init();
    // Notifier thread: queued for the worker. Each emitted pointer carries one reference,
    // released by the receiver.
    void onDeviceAdded(Vyn::USB::IUSBDevice* device) override;
    void onDeviceRemoved(Vyn::USB::IUSBDevice* device) override;
    // What the worker read of an arrival, until dropped (any thread).
    std::shared_ptr<const UsbDeviceInfo> arrivalInfo(Vyn::USB::IUSBDevice* device) const;
    void dropArrivalInfo(Vyn::USB::IUSBDevice* device);

signals:
    void deviceAdded(Vyn::USB::IUSBDevice* usbDevice);
    void deviceRemoved(Vyn::USB::IUSBDevice* usbDevice);

private:
    struct Event {
        bool added;
        Vyn::USB::IUSBDevice* device;
    };
    void work();

    Vyn::BasicUSBNotifier m_notifier;
    std::thread m_thread;
    std::thread m_worker;
    std::mutex m_workMutex;
    std::condition_variable m_workChanged;
    std::deque<Event> m_events;
    bool m_workStopping = false;
    mutable std::mutex m_infoMutex;
    std::map<Vyn::USB::IUSBDevice*, std::shared_ptr<const UsbDeviceInfo>> m_infos;
    std::promise<CFRunLoopRef> m_runLoopPromise;
    std::shared_future<CFRunLoopRef> m_runLoop;
    std::atomic<bool> m_stopping{false};
    // The notification thread's end: it keeps its run loop (which ends with the thread) until the
    // destructor has sent its last stop.
    std::mutex m_endMutex;
    std::condition_variable m_endChanged;
    bool m_finished = false;
    bool m_released = false;
};

class UsbConnectionManager : public ConnectionManager {
public:
    using ConnectedDeviceFactory =
        std::function<std::shared_ptr<ConnectedDevice>(KavoVisibleDevice*, std::shared_ptr<UsbPotentialDevice> const&)>;
    using FirmwareUpdaterFactory = std::function<QSharedPointer<DeviceFirmwareUpdater>(
        std::shared_ptr<UsbConnectionManager> const&, std::shared_ptr<UsbPotentialDevice> const&)>;
    using PotentialDeviceFactory = std::function<std::shared_ptr<UsbPotentialDevice>(
        std::shared_ptr<UsbConnectionManager> const&, Vyn::USB::IUSBDevice*)>;
    using AppletFactory = std::function<QWidget*(KavoVisibleDevice*, std::shared_ptr<UsbPotentialDevice> const&)>;

    UsbConnectionManager(KavoFamily* family, ProductMap const& products, ConnectedDeviceFactory connectedDeviceFactory,
                         FirmwareUpdaterFactory firmwareUpdaterFactory, PotentialDeviceFactory potentialDeviceFactory,
                         AppletFactory appletFactory = AppletFactory());
    ~UsbConnectionManager() override;

    void init() override;
    std::shared_ptr<ConnectedDevice> createConnectedDevice(KavoVisibleDevice* visible, PotentialDevice* device) override;
    QSharedPointer<DeviceFirmwareUpdater> createFirmwareUpdater(KavoVisibleDevice* visible, PotentialDevice* device) override;
    QWidget* createApplet(KavoVisibleDevice* visible, PotentialDevice* device) override;

    void onDeviceAdded(Vyn::USB::IUSBDevice* device);
    void onDeviceRemoved(Vyn::USB::IUSBDevice* device);
    std::shared_ptr<UsbPotentialDevice> findExistingDevice(Vyn::USB::IUSBDevice* device) const;
    // Any thread.
    std::shared_ptr<UsbPotentialDevice> findFirstExistingDevice(QString const& serial) const;
    std::list<std::shared_ptr<UsbPotentialDevice>> devices() const;
    // What was read of the device at its arrival (null outside the arrival's handling).
    std::shared_ptr<const UsbDeviceInfo> arrivalInfo(Vyn::USB::IUSBDevice* device) const;

private:
    mutable std::recursive_mutex m_mutex;
    std::list<std::shared_ptr<UsbPotentialDevice>> m_devices;
    ConnectedDeviceFactory m_connectedDeviceFactory;
    FirmwareUpdaterFactory m_firmwareUpdaterFactory;
    PotentialDeviceFactory m_potentialDeviceFactory;
    AppletFactory m_appletFactory;
    std::unique_ptr<UsbNotifier> m_notifier;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
