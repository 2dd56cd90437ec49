/*
 * Carries a network firmware update through its states, driven by callbacks from the device's
 * resolver, the update controller and timers. A run goes from Resolving through Connecting and
 * Uploading to Committed, and ends as Updated or Failed. Handlers check the state first, so late
 * or repeated events are dropped. networkDeviceArrived serves twice: its first call starts the
 * upload, and the one after the commit checks the build the restarted device reports. Failures go
 * through fail, which cuts the controller off before reporting.
 */
#include "EthernetUpgradeTask.h"

#include "BonjourConnectionManager.h"
#include "DeviceModel.h"
#include "FirmwareImage.h"

#include <QRegularExpression>

EthernetUpgradeTask::EthernetUpgradeTask(const std::shared_ptr<BonjourPotentialDevice>& device)
    : m_controller(this), m_device(device)
{
    // The timer's percentages take the same path as the upload's, so they are scaled by the
    // current state.
    connect(&m_updater, &TimedProgressUpdater::updateProgress, this,
            [this](int percent) { reportUpdateProgress(static_cast<float>(percent)); });
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] { fail("no device information in time"); });
    m_waitDeadline.setSingleShot(true);
    connect(&m_waitDeadline, &QTimer::timeout, this, [this] {
        if (m_state == Committed)
            fail("the device did not come back in time");
    });
    if (m_device) {
        connect(m_device.get(), &BonjourPotentialDevice::resolved, this, &EthernetUpgradeTask::onResolved,
                Qt::DirectConnection);
        connect(m_device.get(), &BonjourPotentialDevice::failedToResolve, this,
                [this] {
                    if (m_state == Resolving)
                        fail("the address could not be resolved");
                },
                Qt::DirectConnection);
    }
}

EthernetUpgradeTask::~EthernetUpgradeTask()
{
    // The controller is a member and still exists while this body runs; clearing the delegate
    // first keeps it from calling into a task being destroyed.
    m_controller.setDelegate(nullptr);
}

void EthernetUpgradeTask::updateFirmware()
{
    // A call during a run is ignored; a finished or failed task can start again.
    if (m_state != Idle && m_state != Updated && m_state != Failed)
        return;
    m_image.clear();
    // Needed on each run, because fail clears the delegate.
    m_controller.setDelegate(this);
    m_state = Resolving;
    // One timer covers both resolving and connecting; it is stopped when the device's information
    // arrives.
    m_connectTimer.start(m_connectTimeoutMs);
    emit firmwareUpdateProgress(0);
    // This check has to follow the change of state: fail does nothing in Idle, and no
    // firmwareUpdated would be emitted.
    if (!m_device) {
        fail("no device");
        return;
    }
    // A device added by its address has no DNS-SD record to resolve: its address is the host.
    const QHostAddress literal(QString::fromStdString(m_device->host()));
    // A host name does not parse as an address and leaves this null, so it goes on to resolve().
    if (!literal.isNull()) {
        deviceIpAddressResolved(literal);
        return;
    }
    m_device->resolve();
}

void EthernetUpgradeTask::onResolved(const std::list<std::pair<std::string, unsigned short>>& addresses)
{
    // An empty result does not end the run; the connect timer still limits it. Of several
    // addresses, the first is used.
    if (addresses.empty() || m_state != Resolving)
        return;
    deviceIpAddressResolved(QHostAddress(QString::fromUtf8(addresses.front().first.c_str())));
}

void EthernetUpgradeTask::deviceIpAddressResolved(const QHostAddress& address)
{
    if (m_state != Resolving)
        return;
    m_state = Connecting;
    connectDevice(address);
}

void EthernetUpgradeTask::connectDevice(const QHostAddress& address)
{
    bool ok = false;
    const quint32 ip = address.toIPv4Address(&ok);
    if (!ok) {
        fail("the address is not IPv4");
        return;
    }
    // Most significant byte first: 0x01020304 becomes 1, 2, 3, 4.
    const unsigned char bytes[4] = {static_cast<unsigned char>(ip >> 24), static_cast<unsigned char>(ip >> 16),
                                    static_cast<unsigned char>(ip >> 8), static_cast<unsigned char>(ip)};
    // Set before connecting, so that a failure reported during the call also disconnects.
    m_linkOpened = true;
    m_controller.connectDevice(bytes);
}

void EthernetUpgradeTask::networkDeviceArrived(UpdateProtocolDeviceInfo& info)
{
    if (m_state == Connecting) {
        m_state = Uploading;
        m_connectTimer.stop();
        const auto model = m_device ? m_device->getModelInfo() : nullptr;
        if (!model) {
            fail("the device has no model");
            return;
        }
        QString why;
        if (!FirmwareImage::load(*model, m_device->getProductId(), m_image, &why)) {
            fail("the package has no usable image");
            return;
        }
        // The controller is given a pointer into m_image, which is left unchanged until the device
        // returns or the run fails.
        if (!m_controller.uploadStart(m_image.data(), static_cast<unsigned>(m_image.size()), 0, 0))
            fail("the upload was refused");
        return;
    }
    if (m_state == Committed) {
        m_waitDeadline.stop();
        emit m_updater.stopProgressTimer();
        m_image.clear();
        if (!runsPackageBuild(info)) {
            fail("the device came back with another build");
            return;
        }
        reportUpdateComplete(true);
    }
}

bool EthernetUpgradeTask::runsPackageBuild(const UpdateProtocolDeviceInfo& info) const
{
    const auto model = m_device ? m_device->getModelInfo() : nullptr;
    // Without a known build there is nothing to compare with, so the update counts as failed.
    if (!model || model->buildIdentifier.isEmpty())
        return false;
    const QString versions = QString::fromLatin1(info.internalVersions).toLower();
    const QStringList parts = versions.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
    // Compares whole entries: "AB12, 34" yields "ab12" and "34", so a build of "ab1" does not
    // match.
    return parts.contains(model->buildIdentifier.toLower());
}

void EthernetUpgradeTask::uploadSendStatus(unsigned percent) { reportUpdateProgress(static_cast<float>(percent)); }

void EthernetUpgradeTask::reportUpdateProgress(float percent)
{
    // Each phase gets half of the bar: 80 percent shows as 40 while uploading and as 90 after the
    // commit. Other states emit nothing, so a late tick cannot move a finished bar.
    if (m_state == Uploading)
        emit firmwareUpdateProgress(static_cast<int>(0.5f * percent));
    else if (m_state == Committed)
        emit firmwareUpdateProgress(static_cast<int>(0.5f * percent + 50));
}

void EthernetUpgradeTask::uploadOk()
{
    if (m_state != Uploading)
        return;
    // The state stays Uploading until commitOk, which is why commitFailed tests for Uploading too.
    if (!m_controller.commit())
        fail("the commit was refused");
}

void EthernetUpgradeTask::commitOk()
{
    if (m_state != Uploading)
        return;
    m_state = Committed;
    const auto model = m_device ? m_device->getModelInfo() : nullptr;
    // The wait covers both limits together: 60 s and 90 s give 150000 ms.
    const auto total = model ? std::chrono::milliseconds(model->updateModeLimit + model->operatingSystemLimit)
                             : std::chrono::milliseconds(0);
    // The range is the full 0 to 100 because reportUpdateProgress maps it onto the second half.
    m_updater.setRange(0, 100, total);
    emit m_updater.startProgressTimer(std::chrono::milliseconds(1000));
    m_waitDeadline.start(static_cast<int>(total.count()));
}

void EthernetUpgradeTask::uploadFailed(UploadErrorCodeId code)
{
    if (m_state == Uploading)
        fail(UploadErrorCodeStr(code));
}

void EthernetUpgradeTask::commitFailed(UploadErrorCodeId code)
{
    if (m_state == Uploading)
        fail(UploadErrorCodeStr(code));
}

void EthernetUpgradeTask::reportUpdateComplete(bool ok)
{
    m_connectTimer.stop();
    m_waitDeadline.stop();
    emit m_updater.stopProgressTimer();
    if (ok) {
        // The state is set before the signals, and firmwareUpdated comes last, so a handler may
        // start the next run from it.
        m_state = Updated;
        emit firmwareUpdateProgress(100);
        emit firmwareUpdated(0);
    } else {
        m_state = Failed;
        emit firmwareUpdated(1);
    }
}

void EthernetUpgradeTask::fail(const char* why)
{
    // Keeps a run to one result: once it has ended, further failures are dropped.
    if (m_state == Failed || m_state == Updated || m_state == Idle)
        return;
    qWarning("Network firmware update failed: %s", why);
    // Nothing is uploaded or committed after the failure was shown.
    m_controller.setDelegate(nullptr);
    // Disconnecting comes after the delegate is cleared, so whatever it triggers no longer reaches
    // this task.
    if (m_linkOpened)
        m_controller.disconnectDevice();
    m_image.clear();
    reportUpdateComplete(false);
}
