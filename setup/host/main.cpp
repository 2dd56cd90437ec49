// IXOR Setup: a host for the setup plug-ins, which bring every device family it shows.
#include "AdminUtilityWindow.h"
#include "AppSettingsStore.h"
#include "PluginLoading.h"
#include "SingleApplication.h"
#include "UtilityRun.h"

#include <QCoreApplication>

namespace {
// The program's fixed identifier; the single-instance key is it followed by the utility's name.
const QString kAppUuid = QStringLiteral("2B7E15A9C3D84F60A1E9B5C7D2F30846");
} // namespace

int main(int argc, char** argv)
{
    const DisableAppNapInScope noNap;
    (void)noNap;
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    AppDefaults::loadResources();

    const QString key = kAppUuid + AppDefaults::adminUtilityName();
    auto* app = new SingleApplication(argc, argv, key);
    if (app->isSecondInstance()) {
        delete app;
        return 0;
    }
    const QStringList folders = getPluginDirectories();
    auto* window = new AdminUtilityWindow;
    app->setWindow(window);
    loadPlugins(folders, *window);
    if (window->families().isEmpty())
        new BadInstallDialog(window);
    window->show();
    const int code = runUtility(*app, *window);
    delete window;
    delete app;
    return code;
}
