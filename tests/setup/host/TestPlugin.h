// A scripted setup plug-in for the host's tests (never installed). Built twice, as plug-ins "A"
// and "B" (TEST_PLUGIN_NAME). Every call the host makes on the plug-in or its families is
// appended to the file named by IXOR_TEST_PLUGIN_LOG as "<name>:<call>". The environment scripts
// the answers, with the prefix IXOR_TEST_PLUGIN_<name>_:
//   INIT=0        initialise() refuses        FAMILIES=n   families made (default 1)
//   DISCOVERABLE=1, SERVICES=a,b              LISTVIEW=1   offers a list view
//   MENU=x,y      cross-menu options          CLOSE=0      okToClose() refuses
//   DEVICES=n     devices announced at init() ACCEPT=1     takes every discovery event
//   QUIT=1        closes the window once started (a refused close quits the application)
#pragma once

#include "AdminUtilityPlugin.h"

#include <QObject>

class TestSetupPlugin : public QObject, public AdminUtilityPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.corvanedesign.AdminUtility.TestSetupPlugin" FILE "TestPlugin.json")
    Q_INTERFACES(AdminUtilityPlugin)
public:
    bool initialise(QDir pluginDir, QMainWindow* mainWindow) override;
    const QVector<Family*>& families() const override;

private:
    QVector<Family*> m_families;
};
