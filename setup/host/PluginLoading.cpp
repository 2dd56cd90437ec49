#include "PluginLoading.h"

#include "AdminUtilityPlugin.h"
#include "AdminUtilityWindow.h"
#include "AppSettingsStore.h"
#include "PlatformPaths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QPluginLoader>

namespace {
bool writableByOthers(const QFileInfo& info) { return info.permission(QFileDevice::WriteOther); }

QString standardPluginFolder()
{
    using namespace Vyn::Platform;
    if (AppDefaults::pluginIsInsideBundle())
        return QString::fromStdString(path(Location::SetupPlugins));
    const QString mac = QStringLiteral("/Library/Application Support/Corvane Design/%1/AdminUtility/PlugIns")
                            .arg(AppDefaults::pluginProductName());
    return QString::fromStdString(mapMacPath(mac.toStdString()));
}
} // namespace

QStringList getPluginDirectories()
{
    QStringList folders;
    const QDir top(standardPluginFolder());
    if (top.exists()) {
        for (const QFileInfo& sub : top.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort))
            folders.append(sub.absoluteFilePath());
    }
    const QString extra = qEnvironmentVariable("VYN_ADMIN_PLUGIN_PATH");
    if (!extra.isEmpty())
        folders.append(extra);
    return folders;
}

QStringList loadPlugins(const QStringList& folders, AdminUtilityWindow& window)
{
    QStringList accepted;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        const QFileInfo folderInfo(dir.absolutePath());
        if (!folderInfo.isDir())
            continue;
        if (writableByOthers(folderInfo)) {
            qWarning().noquote() << "Skipping plug-in folder writable by other users:" << folderInfo.absoluteFilePath();
            continue;
        }
        for (const QFileInfo& file : dir.entryInfoList(QDir::Files, QDir::NoSort)) {
            const QString path = file.absoluteFilePath();
            if (!QLibrary::isLibrary(path))
                continue;
            if (writableByOthers(file)) {
                qWarning().noquote() << "Skipping plug-in writable by other users:" << path;
                continue;
            }
            QPluginLoader loader(path);
            QObject* root = loader.instance();
            if (!root) {
                qInfo().noquote() << "Not a setup plug-in:" << path << "-" << loader.errorString();
                loader.unload();
                continue;
            }
            auto* plugin = qobject_cast<AdminUtilityPlugin*>(root);
            if (!plugin || !plugin->initialise(dir, &window)) {
                qInfo().noquote() << "Plug-in refused:" << path;
                loader.unload();
                continue;
            }
            qInfo().noquote() << "Loaded plug-in" << path;
            const QVector<Family*> families = plugin->families();
            for (Family* family : families)
                window.addFamily(family);
            accepted.append(path);
            // The loader goes; the library stays loaded for the rest of the run.
        }
    }
    return accepted;
}

BadInstallDialog::BadInstallDialog(QMainWindow* mainWindow) : CommonDialog(tr("Bad Install"), mainWindow)
{
    showOneText(tr("Your software installation has become corrupted and is missing some components."));
    showOneButton(tr("Close"));
    connect(this, &CommonDialog::closeClicked, qApp, &QCoreApplication::quit);
    show();
}
