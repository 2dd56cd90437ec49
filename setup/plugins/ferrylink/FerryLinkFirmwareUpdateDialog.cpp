/*
 * Replaces the base dialog's texts and buttons with a streaming warning when an update is
 * available or required.
 */
#include "FerryLinkFirmwareUpdateDialog.h"

FerryLinkFirmwareUpdateDialog::FerryLinkFirmwareUpdateDialog(QMainWindow* mainWindow, bool streaming)
    : FirmwareUpdateDialog(mainWindow)
    , m_streaming(streaming)
{
}

void FerryLinkFirmwareUpdateDialog::setStatus(FirmwareUpdateDialog::UpdateStatus status)
{
    // Runs first, so that the warning below overwrites the base class's texts.
    FirmwareUpdateDialog::setStatus(status);
    if (!m_streaming || (status != Available && status != Required))
        return;
    showTwoTexts(tr("Your IXOR Ferry Link is streaming"), tr("Updating will stop your stream and update the software."));
    showTwoButtons(status == Available ? tr("Continue") : tr("Cancel"), tr("Update"));
}
