#pragma once

// The switcher plug-in's five overlay dialogs over the main window: the control-program launch
// states, the two input errors of the Setup tab, and the confirmations before an update while
// the device records or streams and before a language change that restarts the device. Each
// deletes itself when closed; the owner listens to CommonDialog's yes, no and close signals.
// Category and device texts are escaped before they reach the dialogs' rich text.
#include "CommonDialog.h"

class LaunchControlAppDialog : public CommonDialog {
    Q_OBJECT
public:
    enum UpdateStatus {
        ConnectionFailed = 0,
        ControlAppNotFound = 1,
        UpdateAvailable = 2,
        UpdateAvailableWhileBusy = 3,
        Launching = 4,
    };

    LaunchControlAppDialog(QMainWindow* window, const QString& category);
    // Does not show the dialog.
    void setStatus(int status);
    int status() const { return m_status; }

private:
    QString m_category;
    int m_status = -1;
};

class NetworkSettingsErrorDialog : public CommonDialog {
    Q_OBJECT
public:
    explicit NetworkSettingsErrorDialog(QMainWindow* window);
    void setMessage(const QString& reason);
};

class DeviceNameErrorDialog : public CommonDialog {
    Q_OBJECT
public:
    // With a reason, the reason follows the request to check the name.
    DeviceNameErrorDialog(QMainWindow* window, const QString& category, const QString& reason = QString());
};

class ConfirmRecordAndStreamFirmwareUpdateDialog : public CommonDialog {
    Q_OBJECT
public:
    ConfirmRecordAndStreamFirmwareUpdateDialog(QMainWindow* window, bool fromOpen);
};

class ConfirmLanguageUpdateDialog : public CommonDialog {
    Q_OBJECT
public:
    ConfirmLanguageUpdateDialog(QMainWindow* window, const QString& capitalisedCategory, const QString& category);
};
