// Updating an older device over USB: USBFirmwareUpdater writes a product's package resources in
// one blocking call (a worker of the global thread pool runs it), the controller image first and
// the rest within one staged programming, reporting progress weighted by timed size.
// VisibleUSBFirmwareUpdater is the card's update task for one device: it runs the worker, passes
// progress on to the main thread and reports one end result.
#pragma once

#include "DeviceFirmwareUpdater.h"
#include "FirmwareUpdateUtil.h"
#include "IxorUSBImplDevices.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>

class USBFirmwareUpdater : public QObject, public LanguageUpdater {
    Q_OBJECT
public:
    enum UpdateResult { Success = 0, Failed = 1, NoFirmware = 2 };

    USBFirmwareUpdater();
    ~USBFirmwareUpdater() override;

    UpdateResult update(Vyn::IxorUSBImpl::IDevice* device, bool force);
    void removeUpToDateParts(Vyn::IxorUSBImpl::IDevice* device, ResourceList& list);
    bool programFirmware(Vyn::IxorUSBImpl::IDevice* device, VynFirmwarePackage::Resource* resource, long long& total,
                         long long& done);
    long long getTimedSize(long long size, Vyn::Vovuvazar::ProgramType type) const;

    static void progressThunk(void* context, float fraction);
    void progress(float fraction);

signals:
    void progressed(float fraction);

private:
    UpdateResult run(Vyn::IxorUSBImpl::IDevice* device, bool force, ResourceList& list);

    float m_start = 0.0f;
    float m_end = 1.0f;
};

Q_DECLARE_METATYPE(USBFirmwareUpdater::UpdateResult)

class VisibleUSBFirmwareUpdater : public DeviceFirmwareUpdater {
    Q_OBJECT
public:
    explicit VisibleUSBFirmwareUpdater(Vyn::IxorUSBImpl::IDevice* device);
    ~VisibleUSBFirmwareUpdater() override;

    bool isFirmwareUpdated() override;
    bool isLanguageUpdated();
    void updateFirmware() override;
    // Blocks until a running update has finished.
    void waitForFirmwareUpdateTermination();
    bool isUpdating() const { return m_watcher.isRunning(); }

    bool force = false;
    LanguageUpdater::Content content = LanguageUpdater::FirmwareOnly;
    QString language;

public slots:
    void onFinished();
    void onFirmwareUpdateProgress(float fraction);

private:
    Vyn::IxorUSBImpl::IDevice* m_device;
    QFutureWatcher<USBFirmwareUpdater::UpdateResult> m_watcher;
    QPointer<USBFirmwareUpdater> m_updater;
};
