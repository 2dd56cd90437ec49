/*
 * Turns USB bus reports into listed potential devices in three stages. The notification thread
 * takes a reference on the reported device and queues an event; the worker takes events in order,
 * reads an arriving device and records the result; the emitted signal is then queued to the
 * application object's thread, which makes, lists and announces the device or removes it. The
 * reference travels with the event and is given back at the end of the queued handler. The event
 * queue, the arrival records and the device list each have their own mutex.
 */
#include "UsbConnectionManager.h"

#include "KavoFamily.h"
#include "VynProducts.h"

#include <QCoreApplication>

#include <chrono>

namespace {

void registerDeviceMetaType()
{
    static const int id = qRegisterMetaType<Vyn::USB::IUSBDevice*>("Vyn::USB::IUSBDevice*");
    (void)id;
}

} // namespace

// ---- UsbNotifier -------------------------------------------------------------------------

UsbNotifier::UsbNotifier(ProductMap const& products)
    : QObject(nullptr), m_notifier(this), m_runLoop(m_runLoopPromise.get_future().share())
{
    // A queued connection copies its arguments into an event, so Qt must know the pointer type
    // before the first signal is emitted.
    registerDeviceMetaType();
    // Only the maker's devices, and only the products this family carries.
    m_notifier.addFilterVendorId(VynProducts::kUSBVendorId);
    for (const auto& product : products)
        m_notifier.addFilterProductId(product.first);
}

UsbNotifier::~UsbNotifier()
{
    // The watch first, so that nothing more is queued; then the worker.
    if (m_thread.joinable()) {
        m_stopping = true;
        // Waits until the thread has published its run loop, so destruction right after init()
        // still has a loop to stop.
        const CFRunLoopRef runLoop = m_runLoop.get();
        {
            // A stop that reaches the loop before it runs is lost; repeat until the thread has left
            // it. The thread waits for the release before it ends and its run loop goes.
            std::unique_lock<std::mutex> lock(m_endMutex);
            while (!m_finished) {
                CFRunLoopStop(runLoop);
                // The wait gives up m_endMutex, which the thread needs to set m_finished; after 5
                // ms without an answer the stop is sent again.
                m_endChanged.wait_for(lock, std::chrono::milliseconds(5));
            }
            m_released = true;
        }
        m_endChanged.notify_all();
        m_thread.join();
    }
    if (m_worker.joinable()) {
        {
            // The flag changes under the mutex the worker tests it with, so the wakeup cannot fall
            // between its test and its sleep.
            std::lock_guard<std::mutex> lock(m_workMutex);
            m_workStopping = true;
            m_workChanged.notify_all();
        }
        m_worker.join();
    }
    // The worker leaves at the stop flag even with events queued. Each of those still owns the
    // reference taken when it was queued. Both threads have been joined, so no lock is needed.
    for (const Event& e : m_events)
        e.device->Release();
    m_events.clear();
}

bool UsbNotifier::init()
{
    // A second call must not start the threads again: the run loop promise can be fulfilled only
    // once.
    if (m_thread.joinable())
        return true;
    m_worker = std::thread([this] { work(); });
    m_thread = std::thread([this] {
        const CFRunLoopRef runLoop = CFRunLoopGetCurrent();
        m_notifier.setCFRunLoopRef(runLoop);
        m_runLoopPromise.set_value(runLoop);
        m_notifier.startNotifications();
        // CFRunLoopRun can also return for reasons other than the destructor's stop, so the flag
        // decides when the loop ends.
        while (!m_stopping)
            CFRunLoopRun();
        // The watch goes before the thread and its run loop: reports still queued are dropped.
        m_notifier.stopNotifications();
        std::unique_lock<std::mutex> lock(m_endMutex);
        m_finished = true;
        m_endChanged.notify_all();
        m_endChanged.wait(lock, [this] { return m_released; });
    });
    return true;
}

void UsbNotifier::onDeviceAdded(Vyn::USB::IUSBDevice* device)
{
    // Keeps the handle alive while it waits in the queue and in Qt's event queue. The receiver of
    // the signal releases it, or the destructor if the event was never taken.
    device->AddRef();
    std::lock_guard<std::mutex> lock(m_workMutex);
    m_events.push_back({true, device});
    m_workChanged.notify_all();
}

void UsbNotifier::onDeviceRemoved(Vyn::USB::IUSBDevice* device)
{
    device->AddRef();
    std::lock_guard<std::mutex> lock(m_workMutex);
    // Removals share the queue with arrivals, so a removal cannot overtake the arrival of the same
    // device while that is still being read.
    m_events.push_back({false, device});
    m_workChanged.notify_all();
}

void UsbNotifier::work()
{
    std::unique_lock<std::mutex> lock(m_workMutex);
    for (;;) {
        m_workChanged.wait(lock, [this] { return m_workStopping || !m_events.empty(); });
        if (m_workStopping)
            return;
        const Event e = m_events.front();
        m_events.pop_front();
        // Reading a device can take seconds if it stops answering; without the lock the
        // notification thread can go on queueing meanwhile.
        lock.unlock();
        if (e.added) {
            // Read once here, off the GUI thread; the potential device takes it from the cache.
            auto info = std::make_shared<UsbDeviceInfo>(UsbDeviceInfo::read(e.device));
            info->readRpc(e.device);
            {
                std::lock_guard<std::mutex> infoLock(m_infoMutex);
                // Stored before the signal, so the receiver finds the record. If the same pointer
                // arrives again, the newer record replaces the older.
                m_infos[e.device] = std::move(info);
            }
            emit deviceAdded(e.device);
        } else {
            emit deviceRemoved(e.device);
        }
        lock.lock();
    }
}

std::shared_ptr<const UsbDeviceInfo> UsbNotifier::arrivalInfo(Vyn::USB::IUSBDevice* device) const
{
    std::lock_guard<std::mutex> lock(m_infoMutex);
    const auto it = m_infos.find(device);
    return it == m_infos.end() ? nullptr : it->second;
}

void UsbNotifier::dropArrivalInfo(Vyn::USB::IUSBDevice* device)
{
    std::lock_guard<std::mutex> lock(m_infoMutex);
    m_infos.erase(device);
}

// ---- UsbConnectionManager ----------------------------------------------------------------

UsbConnectionManager::UsbConnectionManager(KavoFamily* family, ProductMap const& products,
                                           ConnectedDeviceFactory connectedDeviceFactory,
                                           FirmwareUpdaterFactory firmwareUpdaterFactory,
                                           PotentialDeviceFactory potentialDeviceFactory, AppletFactory appletFactory)
    : ConnectionManager(QStringLiteral("USB"), family, products),
      m_connectedDeviceFactory(std::move(connectedDeviceFactory)),
      m_firmwareUpdaterFactory(std::move(firmwareUpdaterFactory)),
      m_potentialDeviceFactory(std::move(potentialDeviceFactory)), m_appletFactory(std::move(appletFactory)),
      m_notifier(std::make_unique<UsbNotifier>(products))
{
}

UsbConnectionManager::~UsbConnectionManager()
{
    *m_alive = false;
    // Joins both notifier threads while the other members still exist. Handlers already queued see
    // the cleared flag or an expired pointer.
    m_notifier.reset();
}

void UsbConnectionManager::init()
{
    // Weak, so that a pending handler does not prolong the flag's life; `this` is used only after
    // the flag has been found true.
    std::weak_ptr<bool> alive = m_alive;
    auto* app = QCoreApplication::instance();
    // Queued events still in flight after the manager has gone only drop their reference.
    QObject::connect(m_notifier.get(), &UsbNotifier::deviceAdded, app, [this, alive](Vyn::USB::IUSBDevice* device) {
        if (auto live = alive.lock(); live && *live) {
            // The worker's lock on its arrival records, taken after it read the device: what the
            // USB threads wrote of the device is ordered before its use here, where Qt's event
            // queue hides the order from the thread checker.
            m_notifier->arrivalInfo(device);
            // The potential device's constructor looks up the arrival record during this call, so
            // the record is dropped only afterwards.
            onDeviceAdded(device);
            m_notifier->dropArrivalInfo(device);
        }
        // Outside the check, so the event's reference is returned even when the manager has gone.
        device->Release();
    }, Qt::QueuedConnection);
    QObject::connect(m_notifier.get(), &UsbNotifier::deviceRemoved, app, [this, alive](Vyn::USB::IUSBDevice* device) {
        if (auto live = alive.lock(); live && *live)
            onDeviceRemoved(device);
        device->Release();
    }, Qt::QueuedConnection);
    // Started only after both connections exist; a signal emitted earlier would reach no one and
    // its reference would never be released.
    m_notifier->init();
}

void UsbConnectionManager::onDeviceAdded(Vyn::USB::IUSBDevice* device)
{
    if (!m_potentialDeviceFactory)
        return;
    auto self = std::static_pointer_cast<UsbConnectionManager>(shared_from_this());
    std::shared_ptr<UsbPotentialDevice> made;
    try {
        // Called before the list is locked, since making a device may mean talking to it. A
        // factory that throws or returns null leaves the device unlisted, and its later removal
        // finds nothing.
        made = m_potentialDeviceFactory(self, device);
    } catch (const std::exception& e) {
        qWarning("USB device not used: %s", e.what());
    }
    if (!made)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Listed before the family hears of it, so a createConnectedDevice() call made from within
    // addPotentialDevice() finds it. The mutex is recursive, so such a call on this thread does
    // not deadlock.
    m_devices.push_back(made);
    if (KavoFamily* family = getFamily())
        family->addPotentialDevice(made);
}

void UsbConnectionManager::onDeviceRemoved(Vyn::USB::IUSBDevice* device)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto found = findExistingDevice(device);
    if (!found)
        return;
    // `found` still shares ownership, so the object outlives its list entry until the family has
    // been told.
    m_devices.remove(found);
    if (KavoFamily* family = getFamily())
        family->removePotentialDevice(found);
}

std::shared_ptr<UsbPotentialDevice> UsbConnectionManager::findExistingDevice(Vyn::USB::IUSBDevice* device) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Comparing addresses is enough: a listed device holds a reference on its handle, so the
    // address is not reused while it is listed.
    for (const auto& d : m_devices)
        if (d->getUSBDevice() == device)
            return d;
    return nullptr;
}

// The comparison is case-sensitive and UsbPotentialDevice keeps serials in lower case: "ab12"
// finds a unit that reports "AB12", while "AB12" does not. With equal serials the earliest listed
// wins.
std::shared_ptr<UsbPotentialDevice> UsbConnectionManager::findFirstExistingDevice(QString const& serial) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const auto& d : m_devices)
        if (d->getSerialNumber() == serial)
            return d;
    return nullptr;
}

std::shared_ptr<const UsbDeviceInfo> UsbConnectionManager::arrivalInfo(Vyn::USB::IUSBDevice* device) const
{
    return m_notifier ? m_notifier->arrivalInfo(device) : nullptr;
}

// Returns a copy, so the caller can walk it without the lock while devices come and go.
std::list<std::shared_ptr<UsbPotentialDevice>> UsbConnectionManager::devices() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_devices;
}

std::shared_ptr<ConnectedDevice> UsbConnectionManager::createConnectedDevice(KavoVisibleDevice* visible, PotentialDevice* device)
{
    if (!visible || !device || !m_connectedDeviceFactory)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Matches the object itself to recover its shared ownership for the factory; a device this
    // manager does not list gives null. The factory runs with the list locked.
    for (const auto& d : m_devices)
        if (d.get() == device)
            return m_connectedDeviceFactory(visible, d);
    return nullptr;
}

QSharedPointer<DeviceFirmwareUpdater> UsbConnectionManager::createFirmwareUpdater(KavoVisibleDevice* visible,
                                                                                  PotentialDevice* device)
{
    if (!visible || !device || !m_firmwareUpdaterFactory)
        return QSharedPointer<DeviceFirmwareUpdater>();
    // Matches by serial number, not by object, so a potential device of another manager with the
    // same serial also leads to the USB unit. The lock is free again when the factory runs.
    const auto found = findFirstExistingDevice(device->getSerialNumber());
    if (!found)
        return QSharedPointer<DeviceFirmwareUpdater>();
    return m_firmwareUpdaterFactory(std::static_pointer_cast<UsbConnectionManager>(shared_from_this()), found);
}

QWidget* UsbConnectionManager::createApplet(KavoVisibleDevice* visible, PotentialDevice* device)
{
    if (!visible || !device || !m_appletFactory)
        return nullptr;
    const auto found = findFirstExistingDevice(device->getSerialNumber());
    return found ? m_appletFactory(visible, found) : nullptr;
}
