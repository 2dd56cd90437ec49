// The legacy setup plug-in's entry: the host calls initialise() once with the plug-in's folder and
// the main window, then takes the one legacy family from families(). initialise() points the
// firmware lookup at the plug-in's "Resources" folder (or "../../../Resources"), creates the
// family over the main window (which owns it) and always answers true.
#pragma once

#include "AdminUtilityPlugin.h"

#include <QObject>

class IxorPlugin : public QObject, public AdminUtilityPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.corvanedesign.AdminUtility.IxorPlugin" FILE "IxorPlugin.json")
    Q_INTERFACES(AdminUtilityPlugin)
    Q_PROPERTY(QString firmwareResourceFolder READ firmwareResourceFolder)
public:
    IxorPlugin();
    ~IxorPlugin() override;

    bool initialise(QDir dir, QMainWindow* window) override;
    virtual void destroy() {}
    const QVector<Family*>& families() const override;
    // The module's own resource location (its libraries are its own copies).
    QString firmwareResourceFolder() const;

private:
    QVector<Family*> m_families;
};
