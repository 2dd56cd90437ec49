#pragma once

// The switcher setup plug-in's entry: the host calls initialise() once with the plug-in's folder
// and the main window, then takes the one family from families(). initialise() points the
// firmware lookup at the plug-in's "Resources" folder, makes the "IxorKavo" family for
// "_corvane._tcp" with its build information, and gives it a USB manager and then a network
// manager with the plug-in's factories. The family belongs to the main window.
#include "AdminUtilityPlugin.h"

#include <QObject>

class IxorKavoPlugin : public QObject, public AdminUtilityPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.corvanedesign.AdminUtility.IxorKavoPlugin" FILE "IxorKavoPlugin.json")
    Q_INTERFACES(AdminUtilityPlugin)
    // The firmware resource folder as this module's lookup has it (the module keeps its own).
    Q_PROPERTY(QString firmwareResourceFolder READ firmwareResourceFolder)
public:
    IxorKavoPlugin() = default;
    ~IxorKavoPlugin() override;

    bool initialise(QDir folder, QMainWindow* window) override;
    const QVector<Family*>& families() const override;
    QString firmwareResourceFolder() const;

private:
    QVector<Family*> m_families;
};
