// Finding and loading the setup plug-ins: the plug-in folders in search order, the interface check
// and initialise() of each library found, and the dialog shown when no plug-in gave a family.
#pragma once

#include "CommonDialog.h"

#include <QStringList>

class AdminUtilityWindow;

// The subfolders of the standard plug-in folder (inside the installation or in application
// support, as the settings say), then the folder named by VYN_ADMIN_PLUGIN_PATH itself.
QStringList getPluginDirectories();

// Loads the plug-in libraries directly inside each folder, in folder order, and adds the families
// of every plug-in accepted to the window. Returns the paths of the libraries accepted. A file or
// folder that other users can write is skipped with a warning.
QStringList loadPlugins(const QStringList& folders, AdminUtilityWindow& window);

class BadInstallDialog : public CommonDialog {
    Q_OBJECT
public:
    explicit BadInstallDialog(QMainWindow* mainWindow);
};
