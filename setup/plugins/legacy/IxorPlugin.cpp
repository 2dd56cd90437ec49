/*
 * Readies the plug-in for its host by locating the firmware resources and building the device
 * family handed out through families().
 */
#include "IxorPlugin.h"

#include "FirmwarePackage.h"
#include "IxorFamily.h"

IxorPlugin::IxorPlugin() { AppDefaults::loadResources(); }

// The family belongs to the main window.
IxorPlugin::~IxorPlugin() = default;

bool IxorPlugin::initialise(QDir dir, QMainWindow* window)
{
    // cd() leaves the folder unchanged when it fails, so the second path still starts from the
    // plug-in's own folder.
    if (dir.cd(QStringLiteral("Resources")) || dir.cd(QStringLiteral("../../../Resources")))
        VynResourceFinder::ResourceDescription::setResourceLocation(dir.absolutePath().toUtf8().toStdString());
    m_families.append(new IxorFamily(window));
    AppDefaults::loadResources();
    return true;
}

const QVector<Family*>& IxorPlugin::families() const { return m_families; }

QString IxorPlugin::firmwareResourceFolder() const
{
    return QString::fromStdString(VynResourceFinder::ResourceDescription::resourceLocation());
}
