// The About tab's three small dialogs over the main window: the software update confirmation,
// the language update confirmation and the device-name error. Each deletes itself when closed;
// a confirmation emits yesClicked() and closes on either button. In their own namespace: the
// switcher plug-in has dialogs of the same names.
#pragma once

#include "CommonDialog.h"

namespace Legacy {

class ConfirmFirmwareUpdateDialog : public CommonDialog {
    Q_OBJECT
public:
    // A file system that is not compatible adds the advice to keep a copy of the files.
    ConfirmFirmwareUpdateDialog(QMainWindow* mainWindow, bool fileSystemCompatible);
};

class ConfirmLanguageUpdateDialog : public CommonDialog {
    Q_OBJECT
public:
    // The category ("switcher", "panel" ...) is shown as plain text.
    ConfirmLanguageUpdateDialog(QMainWindow* mainWindow, QString category);
};

class DeviceNameErrorDialog : public CommonDialog {
    Q_OBJECT
public:
    // With a reason, the reason follows the request to check the name.
    explicit DeviceNameErrorDialog(QMainWindow* mainWindow, const QString& reason = QString());
};

} // namespace Legacy
