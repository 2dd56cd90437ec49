// Explains why typed network settings were refused. In its own namespace: the switcher plug-in
// has a dialog of the same name.
#pragma once

#include "CommonDialog.h"

namespace Legacy {

class NetworkSettingsErrorDialog : public CommonDialog {
    Q_OBJECT
public:
    // Deletes itself when closed.
    explicit NetworkSettingsErrorDialog(QMainWindow* mainWindow);

    // The reason is shown as plain text.
    void setMessage(const QString& reason);
};

} // namespace Legacy
