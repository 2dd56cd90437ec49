// Follows each newer controller by its UUID across reboots. A controller leaves USB whenever it
// reboots (into its boot loader, back to its application, after an update) and comes back as a
// new USB device with the same UUID. QtXmegaUSBNotifier keeps one record per UUID holding the
// current USB device, tells a reboot apart from a removal, offers reboots with a time-out (queued
// or blocking) and hands out QtXmegaUSBDevice handles that find the current device again before
// each use.
//
// Threads: arrivals, removals, the records' timers and the delegate run on the thread whose run
// loops (CF for USB, Qt for the timers) serve the USB notifier. rebootAsync may be called from any
// thread; rebootBlocking never on that thread, which has to deliver the re-arrival it waits for.
// The map mutex guards the map, each record's mutex its members, each handle's mutex the handle;
// no lock is held while a delegate runs or a USB request is made.
//
// Lifetime: reference counted; the device-kind notifier holds the first reference and every
// handle one more; the notifier (and the low-level USB notifier it owns) goes at the last release.
#pragma once

#include "XmegaUSBNotifiers.h"

#include <QMap>
#include <QDeadlineTimer>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <atomic>
#include <memory>

// Gives the template's record a slot.
class QtXmegaUSBNotifierProxy : public QObject {
    Q_OBJECT
public slots:
    virtual void onRebootTimeout() = 0;
};

template <typename Device>
class QtXmegaUSBNotifier;

// A handle of one controller: its notifier (one reference held), its UUID and the USB device last
// found for it.
template <typename Device>
class QtXmegaUSBDevice {
public:
    using UUID = XmegaUSBDevice::UUID;

    QtXmegaUSBDevice(QtXmegaUSBNotifier<Device>* notifier, const UUID& uuid)
        : mNotifier(notifier)
        , mUUID(uuid)
    {
        if (mNotifier)
            mNotifier->addRef();
    }
    QtXmegaUSBDevice(const QtXmegaUSBDevice& other)
    {
        QMutexLocker lock(&other.mMutex);
        mNotifier = other.mNotifier;
        mUUID = other.mUUID;
        mDevice = other.mDevice;
        if (mNotifier)
            mNotifier->addRef();
    }
    QtXmegaUSBDevice& operator=(const QtXmegaUSBDevice& other)
    {
        if (this == &other)
            return *this;
        QtXmegaUSBDevice copy(other);
        QMutexLocker lock(&mMutex);
        std::swap(mNotifier, copy.mNotifier);
        std::swap(mUUID, copy.mUUID);
        std::swap(mDevice, copy.mDevice);
        return *this;
    }
    ~QtXmegaUSBDevice()
    {
        QMutexLocker lock(&mMutex);
        mDevice.reset();
        if (mNotifier)
            mNotifier->release();
        mNotifier = nullptr;
    }

    // Takes the record's current device, when the UUID has a record. Callers hold mutex().
    void updateDevicePtr()
    {
        if (!mNotifier)
            return;
        if (auto info = mNotifier->deviceInfoByUUID(mUUID)) {
            QMutexLocker lock(&info->mutex);
            mDevice = info->device;
        }
    }
    // Refreshes and copies the device under the handle's mutex; null when none is known.
    std::shared_ptr<Device> currentDevice()
    {
        QMutexLocker lock(&mMutex);
        updateDevicePtr();
        return mDevice;
    }

    QMutex& mutex() const { return mMutex; }
    std::shared_ptr<Device> device() const { return mDevice; }
    QtXmegaUSBNotifier<Device>* notifier() const { return mNotifier; }
    const UUID& uuid() const { return mUUID; }

    // Ordered by notifier, then UUID.
    bool operator<(const QtXmegaUSBDevice& o) const
    {
        return mNotifier != o.mNotifier ? std::less<const void*>()(mNotifier, o.mNotifier) : mUUID < o.mUUID;
    }

private:
    mutable QMutex mMutex;
    QtXmegaUSBNotifier<Device>* mNotifier = nullptr;
    UUID mUUID;
    std::shared_ptr<Device> mDevice;
};

template <typename Device>
class QtXmegaUSBNotifier : public XmegaUSBNotifierTemplate<Device>::Delegate {
public:
    using UUID = XmegaUSBDevice::UUID;
    using Handle = QtXmegaUSBDevice<Device>;

    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void onDeviceAdded(const Handle& device) = 0;
        virtual void onDeviceRebooted(const Handle& device) = 0;
        virtual void onDeviceRemoved(const Handle& device) = 0;
    };

    // One record per UUID ever seen.
    class DeviceInfo : public QtXmegaUSBNotifierProxy {
    public:
        DeviceInfo(const UUID& id, QtXmegaUSBNotifier* owner, std::shared_ptr<Device> current)
            : uuid(id)
            , notifier(owner)
            , device(std::move(current))
        {
            timer.setSingleShot(true);
            timer.setTimerType(Qt::PreciseTimer);
            QObject::connect(&timer, &QTimer::timeout, this, &QtXmegaUSBNotifierProxy::onRebootTimeout);
        }

        // The device did not come back in time: report it removed (the record stays).
        void onRebootTimeout() override
        {
            {
                QMutexLocker lock(&mutex);
                if (!rebooting || timerGeneration != generation)
                    return;
                rebooting = false;
                condition.wakeAll();
            }
            if (Delegate* d = notifier->delegate()) {
                const Handle handle(notifier, uuid);
                d->onDeviceRemoved(handle);
            }
        }

        QMutex mutex;
        QWaitCondition condition;
        QTimer timer;
        bool rebooting = false;
        // Each reboot request gets a generation; a time-out only ends the reboot it was started for.
        uint64_t generation = 0;
        uint64_t timerGeneration = 0;
        UUID uuid;
        QtXmegaUSBNotifier* notifier;
        std::shared_ptr<Device> device;
    };

    QtXmegaUSBNotifier() = default;
    QtXmegaUSBNotifier(const QtXmegaUSBNotifier&) = delete;
    QtXmegaUSBNotifier& operator=(const QtXmegaUSBNotifier&) = delete;

    void addRef() { mRefs.fetch_add(1); }
    void release()
    {
        if (mRefs.fetch_sub(1) == 1)
            delete this;
    }
    int refCount() const { return mRefs.load(); }

    void setDelegate(Delegate* delegate) { mDelegate = delegate; }
    Delegate* delegate() const { return mDelegate; }

    // Takes the low-level notifier over and starts it with this object as its delegate; devices
    // found in their boot loader are reported too. False when the USB watch cannot start.
    bool startWatching(XmegaUSBNotifierBase* usbNotifier)
    {
        if (mUsbNotifier || !usbNotifier)
            return false;
        mUsbNotifier.reset(usbNotifier);
        return mUsbNotifier->startWithDelegate(this, false);
    }
    XmegaUSBNotifierBase* usbNotifier() const { return mUsbNotifier.get(); }

    QSharedPointer<DeviceInfo> deviceInfoByUUID(const UUID& uuid)
    {
        QMutexLocker lock(&mMapMutex);
        return mDevices.value(uuid);
    }

    QSharedPointer<DeviceInfo> deviceInfoByDevice(const std::shared_ptr<Device>& device)
    {
        QMutexLocker lock(&mMapMutex);
        for (const auto& info : mDevices) {
            QMutexLocker infoLock(&info->mutex);
            if (info->device == device)
                return info;
        }
        return {};
    }

    // Sends the reboot and arms the time-out; false when no record exists, a reboot is already
    // awaited or the request fails.
    bool rebootAsync(const UUID& uuid, bool toBootloader, uint32_t timeoutMs)
    {
        const QSharedPointer<DeviceInfo> info = deviceInfoByUUID(uuid);
        if (!info)
            return false;
        std::shared_ptr<Device> device;
        uint64_t generation = 0;
        {
            QMutexLocker lock(&info->mutex);
            if (info->rebooting)
                return false;
            info->rebooting = true;
            generation = ++info->generation;
            device = info->device;
            DeviceInfo* raw = info.data();
            const int ms = int(std::min<uint32_t>(timeoutMs, 0x7FFFFFFF));
            QMetaObject::invokeMethod(
                raw,
                [raw, generation, ms] {
                    QMutexLocker l(&raw->mutex);
                    if (raw->rebooting && raw->generation == generation) {
                        raw->timerGeneration = generation;
                        raw->timer.start(ms);
                    }
                },
                Qt::QueuedConnection);
        }
        const bool sent = device && (toBootloader ? device->rebootToBootloader() : device->reboot());
        if (sent)
            return true;
        QMutexLocker lock(&info->mutex);
        if (info->generation == generation) {
            info->rebooting = false;
            ++info->generation; // a time-out still on its way ends nothing now
            info->condition.wakeAll();
        }
        return false;
    }

    // Reboots and waits until the device is back or the time-out has passed; true when the device
    // then answers that it runs what was asked for (boot loader or application).
    bool rebootBlocking(const UUID& uuid, bool toBootloader, uint32_t timeoutMs)
    {
        const QSharedPointer<DeviceInfo> info = deviceInfoByUUID(uuid);
        if (!info)
            return false;
        // On the notification thread the re-arrival could never be delivered.
        if (info->thread() == QThread::currentThread()) {
            qWarning("QtXmegaUSBNotifier: a blocking reboot was asked for on the notification thread; refused");
            return false;
        }
        if (rebootAsync(uuid, toBootloader, timeoutMs)) {
            // The timer ends the wait; the bound only guards against a notification thread that
            // stopped serving its timers.
            QDeadlineTimer deadline(qint64(timeoutMs) + kBlockingMarginMs);
            QMutexLocker lock(&info->mutex);
            while (info->rebooting && !deadline.hasExpired())
                info->condition.wait(&info->mutex, deadline);
        }
        std::shared_ptr<Device> device;
        {
            QMutexLocker lock(&info->mutex);
            device = info->device;
        }
        bool inBootloader = false;
        return device && device->isInBootloader(inBootloader) && inBootloader == toBootloader;
    }

    static constexpr uint32_t kBlockingMarginMs = 2000;

    // ---- from the USB notifier ----

    void onDeviceAdded(const std::shared_ptr<Device>& device) override
    {
        UUID uuid;
        if (!device || !device->getDeviceUUID(uuid))
            return;
        QSharedPointer<DeviceInfo> info = deviceInfoByUUID(uuid);
        if (info) {
            QMutexLocker lock(&info->mutex);
            info->device = device;
        } else {
            info = QSharedPointer<DeviceInfo>(new DeviceInfo(uuid, this, device), &deleteInfo);
            QMutexLocker lock(&mMapMutex);
            mDevices.insert(uuid, info);
        }
        bool wasRebooting = false;
        {
            QMutexLocker lock(&info->mutex);
            wasRebooting = info->rebooting;
            if (wasRebooting) {
                info->rebooting = false;
                ++info->generation;
                info->timer.stop();
                info->condition.wakeAll();
            }
        }
        if (mDelegate) {
            const Handle handle(this, uuid);
            if (wasRebooting)
                mDelegate->onDeviceRebooted(handle);
            else
                mDelegate->onDeviceAdded(handle);
        }
    }

    void onDeviceRemoved(const std::shared_ptr<Device>& device) override
    {
        const QSharedPointer<DeviceInfo> info = deviceInfoByDevice(device);
        if (!info || !mDelegate)
            return;
        {
            QMutexLocker lock(&info->mutex);
            if (info->rebooting)
                return;
        }
        const UUID uuid = info->uuid;
        {
            const Handle handle(this, uuid);
            mDelegate->onDeviceRemoved(handle);
        }
        QMutexLocker lock(&mMapMutex);
        mDevices.remove(uuid);
    }

private:
    ~QtXmegaUSBNotifier() override
    {
        mUsbNotifier.reset();
        QMutexLocker lock(&mMapMutex);
        mDevices.clear();
    }

    // A record's timer belongs to the notification thread; elsewhere it is deleted there.
    static void deleteInfo(DeviceInfo* info)
    {
        if (info->thread() == QThread::currentThread() || !info->thread() || !info->thread()->isRunning())
            delete info;
        else
            info->deleteLater();
    }

    std::atomic<int> mRefs{1};
    QMutex mMapMutex;
    std::unique_ptr<XmegaUSBNotifierBase> mUsbNotifier;
    Delegate* mDelegate = nullptr;
    QMap<UUID, QSharedPointer<DeviceInfo>> mDevices;
};
