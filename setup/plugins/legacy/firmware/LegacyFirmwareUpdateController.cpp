/*
 * Runs the update as a chain of Qt callbacks: a check or a click leads to startAccepted, which
 * chooses a path; the updater's termination signal then either closes the run or starts the wait
 * for a reboot, and complete ends it. Single-shot timers bound the waits for the connection, for
 * the unit to leave and for its return. Between callbacks the state lives in m_networkAttempt,
 * rebootExpected, m_waitingForReboot and m_usbUpdateAfterReboot, so the order in which they are
 * set and cleared matters. The outcome is kept in m_result and reported when the dialog is closed
 * or the reboot time runs out, not when the transfer ends.
 */
#include "LegacyFirmwareUpdateController.h"

#include "FirmwareUpdateUtil.h"
#include "IxorConnection.h"
#include "LegacyFirmwareUpdateDialog.h"
#include "NetworkFirmwareUpdater.h"
#include "USBFirmwareUpdater.h"
#include "USBIxor.h"
#include "VisibleIxor.h"

namespace Legacy {

// The network updater and connection exist only if the unit has a network now. For a unit seen
// over USB alone both stay null, which sends startAccepted to the USB path.
FirmwareUpdateController::FirmwareUpdateController(QMainWindow* window, VisibleIxor* d, const Timings& timings)
    : device(d), mainWindow(window), m_timings(timings)
{
    QString category;
    if (device && device->hasNetwork()) {
        m_connectionTimer.setSingleShot(true);
        m_connectionTimer.setInterval(m_timings.connection >= 0
                                          ? m_timings.connection
                                          : FirmwareUpdateUtil::getEthernetConnectionTimeoutMs(device->productId()));
        connect(&m_connectionTimer, &QTimer::timeout, this, &FirmwareUpdateController::onDeviceConnectionTimeout);
        category = device->categoryName();
        m_networkUpdater = new VisibleNetworkFirmwareUpdater(device->productId(), device->deviceVersion(), this);
        m_networkConnection = device->createNetworkConnection(false, m_networkUpdater);
    }
    if (device && device->hasUsb())
        category = device->categoryName();
    m_rebootTimer.setSingleShot(true);
    m_rebootTimer.setInterval(m_timings.reboot);
    connect(&m_rebootTimer, &QTimer::timeout, this, &FirmwareUpdateController::onRebootTimeout);
    // No interval is set here: onFirmwareUpdateTermination passes one on each start, as it differs
    // between network and USB.
    m_deviceRemovedTimer.setSingleShot(true);
    connect(&m_deviceRemovedTimer, &QTimer::timeout, this, &FirmwareUpdateController::onDeviceRemovedTimeout);
    m_dialog = new FirmwareUpdateDialog(mainWindow);
    m_dialog->hide();
    m_dialog->setCategory(category);
    connect(m_dialog, &CommonDialog::yesClicked, this, &FirmwareUpdateController::onAcceptClicked);
    connect(m_dialog, &CommonDialog::noClicked, this, &FirmwareUpdateController::onDeclineClicked);
    connect(m_dialog, &CommonDialog::closeClicked, this, &FirmwareUpdateController::onCloseClicked);
}

FirmwareUpdateController::~FirmwareUpdateController()
{
    m_rebootTimer.stop();
    m_deviceRemovedTimer.stop();
    m_connectionTimer.stop();
    if (m_usbUpdater)
        disconnect(m_usbUpdater, nullptr, this, nullptr);
    // The QPointer reads null once the connection is gone, and dropConnection clears it before its
    // deferred delete, so the connection is not deleted twice.
    delete m_networkConnection.data();
    m_dialog->close();
    delete m_dialog;
}

void FirmwareUpdateController::report(int result)
{
    // One report per update, whatever arrives later.
    if (m_reported)
        return;
    // Set before the signal, so a slot that closes the dialog or calls back into the controller
    // cannot cause a second report.
    m_reported = true;
    emit firmwareUpdated(result);
}

// Ends the run without reporting: Failed waits in m_result until the dialog is closed. Clearing
// the reboot state keeps a unit that turns up later from being taken as a finished reboot.
void FirmwareUpdateController::fail()
{
    m_waitingForReboot = false;
    rebootExpected = false;
    m_rebootTimer.stop();
    m_deviceRemovedTimer.stop();
    m_result = Failed;
    m_dialog->setStatus(FirmwareUpdateDialog::UpdateFailed);
}

void FirmwareUpdateController::checkIfUpdateNeeded(int flags)
{
    if (!device) {
        report(NothingToDo);
        return;
    }
    m_flags = flags;
    // A USB unit that gives no updater counts as current in both. For a unit without USB neither
    // value is used, since the tests below depend on usb.
    bool firmwareCurrent = true;
    bool languageCurrent = true;
    const bool usb = device->hasUsb();
    if (usb) {
        if (VisibleUSBFirmwareUpdater* u = device->getUsbFirmwareUpdater()) {
            firmwareCurrent = u->isFirmwareUpdated();
            languageCurrent = u->isLanguageUpdated();
        }
    }
    if ((flags & AskUser) && usb && firmwareCurrent && languageCurrent && device->isConfiguredForSwitchers()) {
        report(NothingToDo);
        return;
    }
    if (!(flags & AskUser)) {
        onAcceptClicked();
        return;
    }
    if (usb) {
        const bool configured = device->isConfiguredForSwitchers();
        int question;
        if (!configured)
            question = firmwareCurrent ? FirmwareUpdateDialog::ConfigureForSwitchers
                                       : FirmwareUpdateDialog::ConfigureAndUpdateForSwitchers;
        else if (device->isBricked())
            question = FirmwareUpdateDialog::UpdateRequired;
        else if (device->isFileSystemCompatible())
            question = FirmwareUpdateDialog::UpdateAvailable;
        else
            question = FirmwareUpdateDialog::UpdateAvailableFileSystemChange;
        // Only the language is old, so the transfer is narrowed to it: flags of 1 (AskUser) become
        // 5, and the start methods then choose LanguageOnly.
        if (firmwareCurrent && !languageCurrent)
            m_flags |= LanguageUpdate;
        m_dialog->setStatus(question);
    }
    m_dialog->show();
    m_dialog->raise();
}

void FirmwareUpdateController::onAcceptClicked()
{
    // Reset here and not in startAccepted, which runs again after each configure request and would
    // otherwise never reach the limit.
    m_configureAttempts = 0;
    startAccepted();
}

void FirmwareUpdateController::startAccepted()
{
    if (!device) {
        fail();
        return;
    }
    m_dialog->setStatus(FirmwareUpdateDialog::Updating);
    m_dialog->show();
    m_dialog->raise();
    // A unit that keeps reading "not configured" is not asked for ever.
    if (!device->isConfiguredForSwitchers() && m_configureAttempts >= m_timings.configureAttempts) {
        qWarning("Legacy update: the unit still reads as not configured for switchers after %d requests",
                 m_configureAttempts);
        fail();
        return;
    }
    // Each accepted request is followed by a pause and another pass. With the defaults, 20
    // requests 300 ms apart give the unit about 6 seconds before the next pass fails. If the
    // request itself is refused, the run goes on to the path choice below.
    if (!device->isConfiguredForSwitchers() && device->configureForSwitchers()) {
        ++m_configureAttempts;
        QPointer<FirmwareUpdateController> self(this);
        QTimer::singleShot(m_timings.configureSettle, this, [self] {
            if (!self || !self->device)
                return;
            // When the firmware is already current, configuring was the whole job: status 0 ends
            // the run without a transfer. The device is fetched through self because it may have
            // been cleared or replaced during the pause.
            VisibleUSBFirmwareUpdater* u = self->device->getUsbFirmwareUpdater();
            if (u && u->isFirmwareUpdated())
                self->onFirmwareUpdateTermination(0);
            else
                self->startAccepted();
        });
        return;
    }
    const bool usb = device->hasUsb();
    // A unit that also has USB goes over the network only if it is not an Xmega device and is
    // configured for switchers. The connection serves one attempt: dropConnection clears it, so a
    // later pass goes to startUsbUpdate.
    if (m_networkConnection && device->hasNetwork() &&
        (!usb || (!device->isXmegaDevice() && device->isConfiguredForSwitchers()))) {
        m_networkAttempt = true;
        m_powerCycleRequired = device->mustBeRebootedAfterNetworkUpdate();
        // A unit that must be power cycled by hand is not expected to restart by itself, so no
        // reboot is waited for.
        rebootExpected = !m_powerCycleRequired;
        m_engineeringPort = false;
        // The timer and both connects come before launchConnection, so an answer given during that
        // call is heard and finds a running timer to stop.
        m_connectionTimer.start();
        connect(m_networkConnection, &IxorConnection::failedToConnect, this,
                &FirmwareUpdateController::onDeviceConnectionTimeout);
        connect(m_networkConnection, &IxorConnection::connectionOpened, this,
                &FirmwareUpdateController::onConnectionOpened);
        m_networkConnection->launchConnection();
        return;
    }
    startUsbUpdate();
}

// Disconnects first, so a late signal from the same attempt cannot start the fallback a second
// time. The delete is deferred because this runs inside slots called by the connection's own
// signals.
void FirmwareUpdateController::dropConnection()
{
    if (m_networkConnection) {
        disconnect(m_networkConnection, nullptr, this, nullptr);
        m_networkConnection->deleteLater();
    }
    m_networkConnection = nullptr;
    m_connectionTimer.stop();
}

void FirmwareUpdateController::onConnectionOpened()
{
    dropConnection();
    startNetworkUpdate();
}

// Shared end of a failed attempt, reached from the timer, from failedToConnect and from a unit
// removed while connecting. Without USB to fall back on, the update fails.
void FirmwareUpdateController::onDeviceConnectionTimeout()
{
    dropConnection();
    if (m_networkAttempt && device && device->hasUsb())
        startUsbUpdate();
    else
        fail();
}

// The cast is unchecked, so pass only a DeviceFirmwareUpdater. An updater can be wired again on a
// later start; the unique connections keep its termination from being handled twice.
void FirmwareUpdateController::wireUpdater(QObject* updater)
{
    auto* u = static_cast<DeviceFirmwareUpdater*>(updater);
    connect(u, &DeviceFirmwareUpdater::firmwareUpdated, this, &FirmwareUpdateController::onFirmwareUpdateTermination,
            Qt::UniqueConnection);
    connect(u, &DeviceFirmwareUpdater::firmwareUpdateProgress, m_dialog, &CommonDialog::setProgress,
            Qt::UniqueConnection);
}

void FirmwareUpdateController::unwireNetworkUpdater()
{
    if (!m_networkUpdater)
        return;
    disconnect(m_networkUpdater, &DeviceFirmwareUpdater::firmwareUpdated, this,
               &FirmwareUpdateController::onFirmwareUpdateTermination);
    disconnect(m_networkUpdater, &DeviceFirmwareUpdater::firmwareUpdateProgress, m_dialog, &CommonDialog::setProgress);
    // Only the pointer is dropped here, the object is not deleted. With it gone, complete has no
    // address to ask and ends without a confirmation.
    m_networkUpdater = nullptr;
}

void FirmwareUpdateController::startNetworkUpdate()
{
    if (device && device->hasNetwork() && m_networkUpdater) {
        wireUpdater(m_networkUpdater);
        if (device->hasLanguageBlob()) {
            LanguageUpdater& l = m_networkUpdater->updater().languageUpdater();
            l.content = (m_flags & LanguageUpdate) ? LanguageUpdater::LanguageOnly : LanguageUpdater::FirmwareAndLanguage;
            // An empty choice leaves the updater's own language in place.
            if (!language.isEmpty())
                l.language = language;
        }
        m_networkUpdater->updateFirmware();
        return;
    }
    if (m_networkAttempt && device && device->hasUsb())
        startUsbUpdate();
    else
        fail();
}

void FirmwareUpdateController::startUsbUpdate()
{
    // Cleared first, because this is also the fallback from the network: a failure reported from
    // now on must end in fail and not start USB again.
    m_networkAttempt = false;
    m_dialog->setStatus(FirmwareUpdateDialog::Updating);
    unwireNetworkUpdater();
    if (!device) {
        fail();
        return;
    }
    // These answers are stored before the transfer, since the termination handler relies on them
    // at a time when the unit may already have left.
    wasBricked = device->isBricked();
    rebootExpected = device->canRebootDuringUsbUpdate();
    m_powerCycleRequired = device->mustBeRebootedAfterUsbUpdate();
    m_engineeringPort = device->zynqUsbConnectedToXmega();
    bool rebootFirst = false;
    if (device->hasUsb() && device->prepareForUpdate(rebootFirst)) {
        if (rebootFirst) {
            // The unit reboots before it takes the update; a unit that never leaves or never
            // returns ends the update as failed when the reboot time is up.
            m_usbUpdateAfterReboot = true;
            m_rebootTimer.start();
            return;
        }
        startUsb2Update();
        return;
    }
    fail();
}

void FirmwareUpdateController::startUsb2Update()
{
    // Asked from the device again on each start: after a reboot, device may point to another
    // object than the one that was prepared.
    m_usbUpdater = device ? device->getUsbFirmwareUpdater() : nullptr;
    if (!m_usbUpdater) {
        fail();
        return;
    }
    wireUpdater(m_usbUpdater);
    m_usbUpdater->force = (m_flags & ForceAll) != 0;
    if (device->hasLanguageBlob()) {
        m_usbUpdater->content =
            (m_flags & LanguageUpdate) ? LanguageUpdater::LanguageOnly : LanguageUpdater::FirmwareAndLanguage;
        if (!language.isEmpty())
            m_usbUpdater->language = language;
    }
    m_usbUpdater->updateFirmware();
}

// Status 0 is success and 1 is failure; other values are ignored. A failed network transfer is
// repeated over USB when the unit has it.
void FirmwareUpdateController::onFirmwareUpdateTermination(int status)
{
    if (status == 1) {
        if (m_networkAttempt && device && device->hasUsb())
            startUsbUpdate();
        else
            fail();
        return;
    }
    if (status != 0)
        return;
    // Must be set before the unit leaves: onNetworkDeviceRemoved takes a removal as the reboot
    // only when the result is already NetworkDone.
    m_result = m_networkAttempt ? NetworkDone : UsbDone;
    if (rebootExpected && !wasBricked && !m_engineeringPort) {
        // A USB unit can leave before this status arrives. The reboot wait is then already
        // running, and starting the removal timer would end it early, after 5 seconds instead of
        // 25 by default.
        if (!m_waitingForReboot) {
            m_dialog->setStatus(FirmwareUpdateDialog::Restarting);
            m_deviceRemovedTimer.start(m_networkAttempt ? m_timings.removedAfterNetwork : m_timings.removedAfterUsb);
        }
    } else if (m_powerCycleRequired) {
        // Tested before the engineering port, so when both hold the power cycle text is shown and
        // the result stays UsbDone.
        m_dialog->setStatus(FirmwareUpdateDialog::PowerCycleRequired);
    } else if (m_engineeringPort) {
        m_result = EngineeringPortDone;
        m_dialog->setStatus(FirmwareUpdateDialog::UseMainUsbPort);
    } else {
        m_dialog->setStatus(FirmwareUpdateDialog::UpdateComplete);
    }
}

void FirmwareUpdateController::startWaitingForReboot(VisibleIxor* d)
{
    // The id is kept instead of the pointer, because the unit may come back as a different object.
    m_rebootingDeviceId = d->getUniqueId();
    m_waitingForReboot = true;
    m_deviceRemovedTimer.stop();
    m_rebootTimer.start();
    // Before a USB transfer the dialog keeps its text, as the update itself is still to come.
    if (!m_usbUpdateAfterReboot)
        m_dialog->setStatus(FirmwareUpdateDialog::Restarting);
}

void FirmwareUpdateController::onNetworkDeviceRemoved(VisibleIxor* d)
{
    if (!d || d != device || !m_networkAttempt)
        return;
    // The order of these cases matters: after a finished transfer the removal is the expected
    // reboot, while with the connection still pending it counts as a failed attempt. At other
    // times the pointer is just dropped.
    if (rebootExpected && !m_waitingForReboot && m_result == NetworkDone) {
        startWaitingForReboot(d);
        return;
    }
    if (m_networkConnection) {
        onDeviceConnectionTimeout();
        return;
    }
    device = nullptr;
    rebootExpected = false;
}

// Does not look at m_result, unlike the network handler, because the USB unit may leave before its
// updater has reported success.
void FirmwareUpdateController::onUsbDeviceRemoved(VisibleIxor* d)
{
    if (rebootExpected && !wasBricked && d && d == device && !m_waitingForReboot)
        startWaitingForReboot(d);
}

// Accepts only the unit whose id was stored when it left; another unit plugged in meanwhile is
// ignored, and so is an empty stored id.
void FirmwareUpdateController::deviceReturned(VisibleIxor* d)
{
    if (!d || !m_waitingForReboot || m_rebootingDeviceId.isEmpty() || d->getUniqueId() != m_rebootingDeviceId)
        return;
    device = d;
    // Cleared before going on, so a further announcement of the same unit, such as an info change
    // after it was added, does not complete the run twice.
    m_waitingForReboot = false;
    m_rebootTimer.stop();
    if (m_usbUpdateAfterReboot) {
        // Cleared before the transfer, so the reboot that follows it leads to complete and not to
        // another transfer.
        m_usbUpdateAfterReboot = false;
        startUsb2Update();
    } else {
        complete();
    }
}

void FirmwareUpdateController::onNetworkDeviceAdded(VisibleIxor* d) { deviceReturned(d); }
void FirmwareUpdateController::onUsbDeviceAdded(VisibleIxor* d) { deviceReturned(d); }

void FirmwareUpdateController::onDeviceInfoChanged(VisibleDevice* v)
{
    // The cast yields null for other kinds of device and for null. A change counts as a return
    // only if the unit has USB now.
    auto* d = dynamic_cast<VisibleIxor*>(v);
    if (d && d->hasUsb())
        deviceReturned(d);
}

// Compares pointers without using the object. A reboot wait goes on regardless, since it matches
// by the stored id.
void FirmwareUpdateController::onDeviceRemoved(VisibleDevice* v)
{
    if (device && v == static_cast<VisibleDevice*>(device))
        device = nullptr;
}

// The unit did not leave in time, so the run goes on as if no reboot were needed. Clearing
// rebootExpected keeps a later removal from starting a wait.
void FirmwareUpdateController::onDeviceRemovedTimeout()
{
    m_waitingForReboot = false;
    rebootExpected = false;
    complete();
}

void FirmwareUpdateController::complete()
{
    const QString address = m_networkUpdater ? m_networkUpdater->address() : QString();
    if (m_result != NetworkDone || address.isEmpty()) {
        m_dialog->setStatus(FirmwareUpdateDialog::UpdateComplete);
        return;
    }
    // complete can be reached again while the unit's answer is pending; a second connect would
    // handle that answer twice.
    if (m_confirming)
        return;
    // The unit is asked for its versions again; its connection attempts are bounded.
    m_confirming = true;
    m_confirmConnection = connect(m_networkUpdater, &VisibleNetworkFirmwareUpdater::connectStatus, this,
                                  &FirmwareUpdateController::onConfirmStatus);
    m_networkUpdater->connectToServer(address);
}

void FirmwareUpdateController::onConfirmStatus(bool ok)
{
    // Disconnected first, so a further connectStatus, even one raised by disconnectFromServer
    // below, is not taken as another answer.
    disconnect(m_confirmConnection);
    m_confirming = false;
    if (!m_networkUpdater) {
        fail();
        return;
    }
    m_networkUpdater->disconnectFromServer();
    // A language-only run loaded no firmware, so only the language is compared.
    const bool languageOnly = (m_flags & LanguageUpdate) != 0;
    const bool taken = ok && (languageOnly ? m_networkUpdater->isLanguageUpdated() : m_networkUpdater->isFirmwareUpdated());
    // A language loaded onto the unit must be the one it reports running.
    const QString loaded = m_networkUpdater->updater().languageUpdater().content != LanguageUpdater::FirmwareOnly
        ? m_networkUpdater->updater().languageUpdater().language
        : QString();
    // Case is ignored, so "DE" and "de" match. When no language was loaded, the check passes.
    const bool languageTaken = loaded.isEmpty()
        || m_networkUpdater->updater().version().languageCode.compare(loaded, Qt::CaseInsensitive) == 0;
    if (!taken || !languageTaken) {
        qWarning(!ok      ? "Legacy update: the unit did not answer after the update"
                 : !taken ? "Legacy update: the unit still reports firmware other than the package's after the update"
                          : "Legacy update: the unit still reports another language than the one loaded");
        // Replaces the NetworkDone set at termination, so closing the dialog reports Failed.
        fail();
        return;
    }
    // The record found before the update still names the old release: the unit's own report
    // replaces it (a unit added by its address announces nothing new).
    if (device)
        device->takeReportedRelease(m_networkUpdater->updater().releaseText());
    m_dialog->setStatus(FirmwareUpdateDialog::UpdateComplete);
}

// If the unit was to reboot before a USB transfer, nothing was installed and the result becomes
// Failed. Otherwise the stored result stands, for example NetworkDone, and rebootTimeout tells
// listeners that the unit has not returned.
void FirmwareUpdateController::onRebootTimeout()
{
    m_waitingForReboot = false;
    if (m_usbUpdateAfterReboot) {
        fail();
        m_usbUpdateAfterReboot = false;
    } else {
        emit rebootTimeout();
    }
    report(m_result);
    m_dialog->close();
}

// Starts the wait without storing an id, for a caller that follows the reboot itself and ends it
// with deviceRebooted.
void FirmwareUpdateController::deviceRebooting()
{
    m_waitingForReboot = true;
    m_deviceRemovedTimer.stop();
    m_rebootTimer.start();
    if (!m_usbUpdateAfterReboot)
        m_dialog->setStatus(FirmwareUpdateDialog::Restarting);
}

void FirmwareUpdateController::deviceRebooted(VisibleIxor* d)
{
    m_waitingForReboot = false;
    m_rebootTimer.stop();
    // Taken without comparing ids, so the caller must pass the unit that was rebooting.
    device = d;
    if (m_usbUpdateAfterReboot) {
        m_usbUpdateAfterReboot = false;
        startUsb2Update();
    } else {
        complete();
    }
}

void FirmwareUpdateController::onDeclineClicked()
{
    // Reported before closing, so a close signal that might follow finds the report already made
    // and cannot replace Declined.
    report(Declined);
    m_dialog->close();
}

void FirmwareUpdateController::onCloseClicked()
{
    // Until an updater has succeeded m_result is 0, so closing the dialog early reports Failed.
    report(m_result);
    m_dialog->close();
}

} // namespace Legacy
