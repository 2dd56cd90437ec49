// The one contract between the setup utility and a setup plug-in. The host finds the plug-in's
// library in a plug-in folder, asks its root component for this interface, calls initialise()
// once with the plug-in's own folder and the (not yet shown) main window, then adds every family
// of families() to the window, in order. The families stay valid until the window is destroyed.
#pragma once

#include "AppSettingsStore.h"

#include <QDir>
#include <QtPlugin>
#include <QVector>

class Family;
class QMainWindow;

#define AdminUtilityPlugin_iid "com.corvanedesign.AdminUtility.AdminUtilityPlugin/1.0"

class AdminUtilityPlugin {
public:
    // Each plug-in fills the settings record as soon as its plug-in object exists.
    AdminUtilityPlugin() { AppDefaults::loadResources(); }
    virtual ~AdminUtilityPlugin() = default;

    virtual bool initialise(QDir pluginDir, QMainWindow* mainWindow) = 0;
    virtual const QVector<Family*>& families() const = 0;
};

Q_DECLARE_INTERFACE(AdminUtilityPlugin, AdminUtilityPlugin_iid)
