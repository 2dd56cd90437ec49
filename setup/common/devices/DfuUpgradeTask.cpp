/*
 * Runs a USB firmware update on a worker thread and reports it through calls queued to the GUI
 * thread. updateFirmware fills a Run with what the worker needs and starts runDfuUpgrade, which
 * loads, detaches, downloads and checks the result, calling waitForDfuArrival whenever the device
 * has to be found again. The result comes back to finished, which emits the closing signals and
 * starts a further run if one was asked for meanwhile. The worker reaches the task only through
 * posted calls.
 */
#include "DfuUpgradeTask.h"

#include "DFUInterface.h"
#include "DeviceModel.h"
#include "FirmwareImage.h"
#include "UsbConnectionManager.h"
#include "UsbPotentialDevice.h"

#include "QueuedCall.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>

// The task's request to stop, which wakes a worker's wait at once.
class DfuUpgradeTask::Stop {
public:
    void request()
    {
        {
            // Setting the flag under the lock keeps a request from slipping in between a waiter's
            // check of the flag and its sleep, where the wake-up would be lost.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requested = true;
        }
        m_wake.notify_all();
    }
    // Waits up to `interval`; true once a stop was requested.
    bool waitFor(std::chrono::milliseconds interval)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate is tested before sleeping, so an earlier request returns true at once, and
        // a spurious wake-up does not cut the interval short.
        return m_wake.wait_for(lock, interval, [this] { return m_requested; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_requested = false;
};

// What one run needs, shared with the worker.
struct DfuUpgradeTask::Run {
    // Weak, so a run does not keep the manager alive; once it is gone, the next wait for the
    // device fails and so does the run.
    std::weak_ptr<UsbConnectionManager> manager;
    std::shared_ptr<UsbPotentialDevice> device;
    std::shared_ptr<Stop> stop;
    QPointer<DfuUpgradeTask> task;

    // Runs f on the GUI thread, only while the task lives.
    void post(std::function<void(DfuUpgradeTask*)> f) const
    {
        QPointer<DfuUpgradeTask> target = task;
        // The pointer is tested when the call is delivered, not when it is posted, so calls still
        // queued after the task is destroyed do nothing.
        ixor::invokeQueued(QCoreApplication::instance(), [target, f] {
            if (target)
                f(target.data());
        });
    }
    void progress(int percent) const
    {
        post([percent](DfuUpgradeTask* t) { emit t->firmwareUpdateProgress(percent); });
    }
};

DfuUpgradeTask::DfuUpgradeTask(const std::shared_ptr<UsbConnectionManager>& manager,
                               const std::shared_ptr<UsbPotentialDevice>& device)
    : m_manager(manager), m_device(device), m_stop(std::make_shared<Stop>())
{
    connect(&m_updater, &TimedProgressUpdater::updateProgress, this, &DfuUpgradeTask::firmwareUpdateProgress);
}

DfuUpgradeTask::~DfuUpgradeTask()
{
    // The request must come before the join; otherwise the destructor could block until a wait's
    // whole time limit has passed.
    m_stop->request();
    if (m_worker.joinable())
        m_worker.join();
}

void DfuUpgradeTask::updateFirmware()
{
    if (m_running) {
        // The next run starts when this one has ended.
        m_restartPending = true;
        return;
    }
    // A thread that has ended stays joinable until joined, and assigning over a joinable
    // std::thread terminates the program. The join is short, since posting the result is the
    // worker's last step.
    if (m_worker.joinable())
        m_worker.join(); // already finished: its result was posted
    m_updated = false;
    m_running = true;
    auto run = std::make_shared<Run>();
    run->manager = m_manager;
    run->device = m_device;
    run->stop = m_stop;
    run->task = this;
    m_worker = std::thread([run] {
        const bool ok = runDfuUpgrade(run);
        run->post([ok](DfuUpgradeTask* t) { t->finished(ok); });
    });
}

void DfuUpgradeTask::finished(bool ok)
{
    // Cleared before the signals, so a handler that calls updateFirmware directly starts a new run
    // instead of marking one as pending.
    m_running = false;
    emit m_updater.stopProgressTimer();
    if (ok) {
        m_updated = true;
        emit firmwareUpdateProgress(100);
        emit firmwareUpdated(0);
    } else {
        emit firmwareUpdated(1);
    }
    if (m_restartPending) {
        // Several requests made during one run end up as a single further run, because they all
        // set the same flag.
        m_restartPending = false;
        updateFirmware();
    }
}

// Runs on the worker. Failures inside the try block are thrown, so they meet in one catch that
// logs the reason and returns false; the caller then posts a single result.
bool DfuUpgradeTask::runDfuUpgrade(const std::shared_ptr<Run>& run)
{
    if (!run->device)
        return false;
    try {
        qDebug() << "DFU Upgrade: Getting device info.";
        const QString serial = run->device->getSerialNumber();
        const auto model = run->device->getModelInfo();
        if (!model)
            throw std::runtime_error("GetFirmware: No resources found.");
        // The image is loaded before the device is detached, so a missing or unusable package ends
        // the run with the unit left as it was.
        std::vector<unsigned char> image;
        QString why;
        if (!FirmwareImage::load(*model, run->device->getProductId(), image, &why))
            throw std::runtime_error(why.toStdString());
        const std::chrono::milliseconds updateLimit = model->updateModeLimit;
        const std::chrono::milliseconds systemLimit = model->operatingSystemLimit;
        const QString build = model->buildIdentifier.toLower();

        qDebug() << "DFU Upgrade: Waiting for initial arrival.";
        // The empty set accepts any boot mode: the device may be running its system or already be
        // in its bootloader.
        auto dfu = waitForDfuArrival(run, serial, updateLimit, {});
        if (!dfu)
            throw std::runtime_error("Failed to get DFU interface before detach");
        qDebug() << "DFU Upgrade: Detaching....";
        // True means the device is ready for the download as it is. False means it has to come
        // back in boot mode 10 or 11 and be opened anew.
        if (!dfu->performDetach()) {
            qDebug() << "DFU Upgrade: Waiting for bootloader to run....";
            run->progress(-1);
            dfu.reset();
            dfu = waitForDfuArrival(run, serial, updateLimit, {10, 11});
            if (!dfu)
                throw std::runtime_error("Failed to get DFU interface after detach");
            qDebug() << "DFU Upgrade: Detaching (bootloader)....";
            dfu->performDetach();
        }

        qDebug() << "DFU Upgrade: Update started.";
        run->progress(0);
        const std::vector<uint8_t> payload(image.begin(), image.end());
        auto progress = [run, systemLimit](size_t done, size_t total) {
            if (total == 0)
                return;
            // The transfer fills the first half of the bar: 300 of 400 bytes give 0.75 * 50 =
            // 37.5, sent as 37. Dividing as double matters, since integer division would give 0
            // until the end.
            run->progress(static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 50));
            if (done == total)
                run->post([systemLimit](DfuUpgradeTask* t) {
                    // The restart reports no progress of its own, so a timer carries the bar from
                    // 50 to 100 over the system's time limit. It is started through post because
                    // the updater belongs to the task.
                    t->m_updater.setRange(50, 100, systemLimit);
                    emit t->m_updater.startProgressTimer(std::chrono::milliseconds(1000));
                });
        };
        try {
            dfu->performDownload(payload, progress);
        } catch (const std::system_error& e) {
            // A time-out here does not fail the run. Whether the image was taken is decided below,
            // by the build the device reports when it returns.
            if (e.code() != std::errc::timed_out)
                throw;
        }
        dfu.reset();

        qDebug() << "DFU Upgrade: Payload download complete, waiting for OS arrival.";
        std::shared_ptr<UsbPotentialDevice> back;
        // Only boot mode 1 counts, so a device still in its bootloader is passed over. The device
        // object found is also handed back, for its build identifier.
        dfu = waitForDfuArrival(run, serial, systemLimit, {1}, &back);
        if (!dfu)
            throw std::runtime_error("Failed to get DFU interface after download");
        // Done only when the device runs the package's build.
        if (!back || back->getBuildIdentifier().toLower() != build)
            throw std::runtime_error("The device came back with another build");
        qDebug() << "DFU Upgrade: Update finished.";
        run->progress(100);
        return true;
    } catch (const std::exception& e) {
        qDebug() << "DFU Upgrade failure: " << e.what();
        return false;
    }
}

std::shared_ptr<DFUInterface> DfuUpgradeTask::waitForDfuArrival(const std::shared_ptr<Run>& run, const QString& serialNumber,
                                                                std::chrono::milliseconds timeout,
                                                                const std::set<uint8_t>& bootModes,
                                                                std::shared_ptr<UsbPotentialDevice>* found)
{
    const auto start = std::chrono::steady_clock::now();
    // Holding the locked pointer keeps the manager alive for the whole wait.
    const auto manager = run->manager.lock();
    if (!manager)
        return nullptr;
    const auto deadline = start + timeout;
    if (std::chrono::steady_clock::now() > deadline)
        return nullptr;
    std::optional<uint8_t> lastMode;
    for (;;) {
        // Serves as both the pause between two looks and the check for a stop, so destroying the
        // task ends the wait without sitting out the 100 ms.
        if (run->stop->waitFor(std::chrono::milliseconds(100)))
            return nullptr;
        if (const auto device = manager->findFirstExistingDevice(serialNumber)) {
            const uint8_t mode = device->getBootMode();
            if (!lastMode || *lastMode != mode) {
                qDebug() << "DFU Upgrade: Current boot mode " << int(mode);
                lastMode = mode;
            }
            if (bootModes.empty() || bootModes.count(mode)) {
                try {
                    // The constructor throws while the device cannot be opened yet; the loop then
                    // tries again until the deadline. `found` is set only once the interface is
                    // open.
                    auto dfu = std::make_shared<DFUInterface>(device->getUSBDevice());
                    if (found)
                        *found = device;
                    return dfu;
                } catch (const std::runtime_error&) {
                    // not there yet
                }
            }
        }
        // Tested after the look, so a device that turned up during the last pause is still
        // accepted.
        if (std::chrono::steady_clock::now() > deadline)
            return nullptr;
    }
}
