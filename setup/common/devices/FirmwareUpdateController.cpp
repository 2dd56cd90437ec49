/*
 * Runs one firmware update from the question to the result. updateFirmware either shows the
 * question and waits for the dialog's yes, or goes straight to onAcceptClicked, which obtains the
 * updater, connects it and starts it. Progress flows from the updater directly to the dialog,
 * while completion comes back to the controller and selects the closing text. The controller's own
 * signal goes out when the user declines or closes, or at once when there is no updater, so the
 * end of a run alone does not emit it.
 */
#include "FirmwareUpdateController.h"

#include "KavoVisibleDevice.h"

#include <QCoreApplication>

namespace {

// The placeholder %1 is part of the lookup key, so callers fill it in only after the translation
// has been fetched.
QString text(const char* source)
{
    return QCoreApplication::translate("CommonDialog", source);
}

} // namespace

FirmwareUpdateDialog::FirmwareUpdateDialog(QMainWindow* window) : CommonDialog(text("Software Update"), window) {}

void FirmwareUpdateDialog::setStatus(UpdateStatus status)
{
    m_status = status;
    switch (status) {
    case Available:
        //: %1 is the device's short model name.
        showTwoTexts(text("Update Available!"),
                     text("You can still use the %1 if you don't update, but it may be missing the latest features.")
                         .arg(m_deviceName));
        showTwoButtons(text("Continue"), text("Update"));
        break;
    case Required:
        //: %1 is the device's short model name.
        showTwoTexts(text("Update Required!"), text("Would you like to update your %1 software now?").arg(m_deviceName));
        showTwoButtons(text("Cancel"), text("Update"));
        break;
    case Updating:
        //: %1 is the device's short model name.
        showTwoTexts(text("Updating Software..."), text("Please don't unplug the %1 while updating!").arg(m_deviceName));
        showProgressBar();
        break;
    case Complete:
        //: %1 is the device's short model name.
        showTwoTexts(text("Update Complete!"), text("Your %1 has been updated and is ready to use.").arg(m_deviceName));
        showOneButton(text("Done"));
        break;
    case Failed:
        showTwoTexts(text("Update Failed!"), text("Please check your connections and try again."));
        showOneButton(text("Close"));
        break;
    case Incompatible:
        //: %1 is the device's short model name.
        showTwoTexts(text("Software Incompatible!"),
                     text("Please download the latest version of your %1 software.").arg(m_deviceName));
        showOneButton(text("Close"));
        showTitleText(text("Incompatible Software"));
        break;
    }
}

FirmwareUpdateController::FirmwareUpdateController(QMainWindow* window, const std::shared_ptr<KavoVisibleDevice>& device)
    : FirmwareUpdateController(new FirmwareUpdateDialog(window), device)
{
    // A dialog made here goes when it closes, not with the main window.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
}

FirmwareUpdateController::FirmwareUpdateController(FirmwareUpdateDialog* dialog,
                                                   const std::shared_ptr<KavoVisibleDevice>& device)
    : m_dialog(dialog), m_device(device)
{
    // Accepting has no connection to close, because the same dialog goes on to show the progress
    // and the outcome.
    connect(dialog, &CommonDialog::yesClicked, this, &FirmwareUpdateController::onAcceptClicked);
    connect(dialog, &CommonDialog::noClicked, this, &FirmwareUpdateController::onCloseOrDeclineClicked);
    // Slots run in the order they were connected, so the controller answers first and the dialog
    // closes afterwards.
    connect(dialog, &CommonDialog::noClicked, dialog, &QWidget::close);
    connect(dialog, &CommonDialog::closeClicked, this, &FirmwareUpdateController::onCloseOrDeclineClicked);
    connect(dialog, &CommonDialog::closeClicked, dialog, &QWidget::close);
}

FirmwareUpdateController::~FirmwareUpdateController()
{
    // Cuts only what reaches this controller; the progress connection from the updater to the
    // dialog is left alone.
    if (m_updater)
        disconnect(m_updater.data(), nullptr, this, nullptr);
}

void FirmwareUpdateController::updateFirmware(bool askFirst, bool required)
{
    // Kept for onCloseOrDeclineClicked, which may run long after this call has returned.
    m_required = required;
    if (!m_dialog)
        return;
    m_dialog->setDeviceName(m_device ? m_device->shortModelName() : QString());
    m_dialog->setProgress(0);
    if (askFirst) {
        m_dialog->setStatus(required ? FirmwareUpdateDialog::Required : FirmwareUpdateDialog::Available);
        m_dialog->show();
        m_dialog->raise();
        return;
    }
    m_dialog->show();
    m_dialog->raise();
    onAcceptClicked();
}

void FirmwareUpdateController::onAcceptClicked()
{
    // The pointer is not cleared after a run, so one controller performs one update; only a failed
    // attempt to get an updater can be repeated.
    if (m_updater)
        return; // already running
    m_updater = m_device ? m_device->getFirmwareUpdater() : QSharedPointer<DeviceFirmwareUpdater>();
    if (!m_updater) {
        if (m_dialog)
            m_dialog->setStatus(FirmwareUpdateDialog::Failed);
        emit firmwareUpdated(false);
        return;
    }
    if (m_dialog)
        connect(m_updater.data(), &DeviceFirmwareUpdater::firmwareUpdateProgress, m_dialog.data(),
                &CommonDialog::setProgress);
    // Connected, and the Updating text shown, before the updater starts: an updater that finishes
    // inside the call is still heard, and its outcome is not overwritten by the progress view.
    connect(m_updater.data(), &DeviceFirmwareUpdater::firmwareUpdated, this,
            &FirmwareUpdateController::onFirmwareUpdateCompleted);
    if (m_dialog)
        m_dialog->setStatus(FirmwareUpdateDialog::Updating);
    m_updater->updateFirmware();
}

void FirmwareUpdateController::onFirmwareUpdateCompleted(int status)
{
    // Status 0 means success and any other value means failure.
    if (m_dialog)
        m_dialog->setStatus(status == 0 ? FirmwareUpdateDialog::Complete : FirmwareUpdateDialog::Failed);
}

void FirmwareUpdateController::onCloseOrDeclineClicked()
{
    // The outcome plays no part here: an optional update gives true whether it was declined,
    // failed or completed, and a required one gives false in the same cases.
    emit firmwareUpdated(!m_required);
}
