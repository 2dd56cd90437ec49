// The USB DFU update task: loads the image from the model's package, waits for the device,
// detaches it into its bootloader (boot mode 10 or 11) when it is not in DFU idle already,
// downloads the image and waits for the device to come back running its system (boot mode 1)
// with the package's build ("BuildId"). The procedure runs on a worker thread; everything it
// reports reaches the task queued on the GUI thread, and exactly one firmwareUpdated ends a
// run. Destroying the task wakes a wait at once and joins the worker: a wait gives up, while a
// download under way is never interrupted and ends first (its transfers' time-outs bound it), so no
// worker outlives the task.
#pragma once

#include "DeviceFirmwareUpdater.h"
#include "TimedProgressUpdater.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <thread>

class DFUInterface;
class UsbConnectionManager;
class UsbPotentialDevice;

class DfuUpgradeTask : public DeviceFirmwareUpdater {
    Q_OBJECT
public:
    DfuUpgradeTask(const std::shared_ptr<UsbConnectionManager>& manager, const std::shared_ptr<UsbPotentialDevice>& device);
    ~DfuUpgradeTask() override;

    void updateFirmware() override;
    bool isFirmwareUpdated() override { return m_updated; }
    bool isRunning() const { return m_running; }

private:
    struct Run;
    class Stop;
    static bool runDfuUpgrade(const std::shared_ptr<Run>& run);
    static std::shared_ptr<DFUInterface> waitForDfuArrival(const std::shared_ptr<Run>& run, const QString& serialNumber,
                                                           std::chrono::milliseconds timeout,
                                                           const std::set<uint8_t>& bootModes,
                                                           std::shared_ptr<UsbPotentialDevice>* found = nullptr);
    void finished(bool ok);

    std::thread m_worker;
    TimedProgressUpdater m_updater;
    std::weak_ptr<UsbConnectionManager> m_manager;
    std::shared_ptr<UsbPotentialDevice> m_device;
    std::shared_ptr<Stop> m_stop;
    std::atomic<bool> m_updated{false};
    bool m_running = false;
    bool m_restartPending = false;
};
