#pragma once

// The Ferry Link setup plug-in's entry: the host calls initialise() once with the plug-in's
// folder and the main window, then takes the one "FerryLink" family from families().
// initialise() points the firmware lookup at the plug-in's "Resources" folder, makes the family
// with its build information and gives it a USB manager and then a network manager with the
// plug-in's factories. The family belongs to the main window.
#include "AdminUtilityPlugin.h"

#include <QObject>

class FerryLinkPlugin : public QObject, public AdminUtilityPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.corvanedesign.AdminUtility.FerryLinkPlugin" FILE "FerryLinkPlugin.json")
    Q_INTERFACES(AdminUtilityPlugin)
    Q_PROPERTY(QString firmwareResourceFolder READ firmwareResourceFolder)
public:
    FerryLinkPlugin() = default;
    ~FerryLinkPlugin() override;

    bool initialise(QDir folder, QMainWindow* window) override;
    const QVector<Family*>& families() const override;
    QString firmwareResourceFolder() const;

private:
    QVector<Family*> m_families;
};
