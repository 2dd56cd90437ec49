// The legacy plug-in's small overlay dialogs over the main window: the save progress and result,
// the lost and failed connections, the control-program launch states and the notice for a unit
// newer than this software. In their own namespace: the framework has dialogs of the same names.
// Texts that come from a device are escaped before they reach the dialogs' rich text.
#pragma once

#include "CommonDialog.h"

namespace Legacy {

class SaveSettingsDialog : public CommonDialog {
    Q_OBJECT
public:
    enum SaveStatus { SaveFailed = 0, Saved = 1, Saving = 2 };

    explicit SaveSettingsDialog(QMainWindow* window);
    // Shows the dialog in that state.
    void setStatus(int status);
    int status() const { return m_status; }

private:
    int m_status = -1;
};

class ConnectionLostDialog : public CommonDialog {
    Q_OBJECT
public:
    explicit ConnectionLostDialog(QMainWindow* window);
};

// Deletes itself when closed.
class FailedToConnectDialog : public CommonDialog {
    Q_OBJECT
public:
    explicit FailedToConnectDialog(QMainWindow* window);
};

class LaunchControlAppDialog : public CommonDialog {
    Q_OBJECT
public:
    enum UpdateStatus { NetworkFailure = 0, InstallationFailure = 1, UpdateOffered = 2, Connecting = 3 };

    LaunchControlAppDialog(QMainWindow* window, const QString& category);
    // Does not show the dialog.
    void setStatus(int status);
    int status() const { return m_status; }
    const QString& category() const { return m_category; }

private:
    QString m_category;
    int m_status = -1;
};

// A "Software Incompatible!" notice with a link to the support page; deleted when closed.
class IncompatibleVersionWarningDialog : public CommonDialog {
    Q_OBJECT
public:
    IncompatibleVersionWarningDialog(QMainWindow* window, const QString& text);

    static QString supportAddress();
    static QString supportShortAddress();

public slots:
    void onLinkActivated(const QString& link);
};

class IncompatibleDeviceVersionDialog : public IncompatibleVersionWarningDialog {
    Q_OBJECT
public:
    IncompatibleDeviceVersionDialog(QMainWindow* window, const QString& category);
};

} // namespace Legacy
