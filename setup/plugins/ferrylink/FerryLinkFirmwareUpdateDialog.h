#pragma once

// The Ferry Link's software update dialog: the framework's dialog, except that an offered or
// required update of a unit that was streaming when the dialog was made warns that updating
// stops the stream. GUI thread only.
#include "FirmwareUpdateController.h"

class FerryLinkFirmwareUpdateDialog : public FirmwareUpdateDialog {
    Q_OBJECT
public:
    FerryLinkFirmwareUpdateDialog(QMainWindow* mainWindow, bool streaming);
    void setStatus(FirmwareUpdateDialog::UpdateStatus status) override;
    bool streaming() const { return m_streaming; }

private:
    bool m_streaming;
};
