// A plug-in that answers from the settings record and palette it links to.
#include "AppSettingsStore.h"
#include "SetupColourPalette.h"
#include "SettingsProbe.h"

#include <QObject>

// Forwards the probe's calls to the settings code the plug-in is linked with; record() gives the
// address of the store it reaches, so a caller can compare addresses to see whether two modules
// share one record.
class SettingsProbePlugin : public QObject, public SettingsProbe {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SettingsProbe_iid)
    Q_INTERFACES(SettingsProbe)
public:
    const void* record() const override { return &AppSettingsStore::instance(); }
    QString windowTitle() const override { return AppDefaults::windowTitle(); }
    QColor accent() const override { return ColourPalette::kAccentColour; }
    bool load() override { return AppDefaults::loadResources(); }
    void requireBonjour() override { AppDefaults::setBonjourRequired(); }
};

#include "SettingsProbePlugin.moc"
