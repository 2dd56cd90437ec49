// The window of one legacy firmware or language update: the question before it, progress during
// it and the outcome. In its own namespace: the framework has a dialog of the same name.
#pragma once

#include "CommonDialog.h"

namespace Legacy {

class FirmwareUpdateDialog : public CommonDialog {
    Q_OBJECT
public:
    enum UpdateStatus {
        UpdateAvailable = 0,
        UpdateAvailableFileSystemChange = 1,
        UpdateRequired = 2,
        ConfigureForSwitchers = 3,
        ConfigureAndUpdateForSwitchers = 4,
        Updating = 5,
        UpdateComplete = 6,
        PowerCycleRequired = 7,
        UseMainUsbPort = 8,
        Restarting = 9,
        UpdateFailed = 10,
    };

    explicit FirmwareUpdateDialog(QMainWindow* window);

    // Replaces every "%1" of the body texts.
    void setCategory(const QString& category) { m_category = category; }
    const QString& category() const { return m_category; }

    // A value outside the states changes nothing.
    void setStatus(int status);
    int status() const { return m_status; }

private:
    QString m_category;
    int m_status = -1;
};

} // namespace Legacy
