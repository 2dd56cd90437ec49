/*
 * Fills one settings record from an INI file and hands its values to callers through static
 * accessors. loadResources() finds the folder with GetSettingsDir(), reads the name keys first and
 * overwrites the record only once it has a product name. The accessors read the record on each
 * call, so they return the built-in defaults until a load succeeds. Names are composed and
 * translated during the load, while the device and installation messages are translated each time
 * they are asked for.
 */
#include "AppSettingsStore.h"

#include "HighDpiPixmap.h"
#include "PlatformPaths.h"
#include "SetupColourPalette.h"

#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QSettings>

#include <cstdlib>

namespace {

const char* const kGroup = "corvanedesign.devicesetup";

// Looks the text up at run time in the "QObject" context, the one QObject::tr() uses, so texts
// from settings.ini can share those translations. A text without a translation comes back
// unchanged.
QString translated(const QString& text)
{
    return QCoreApplication::translate("QObject", text.toUtf8().constData());
}

// " Beta" or " Beta n" from a build string "b<n>" of at least three bytes.
QString betaSuffix(const QString& buildString)
{
    const std::string bytes = buildString.toUtf8().toStdString();
    // The length test comes first, so bytes[0] is not read from an empty string. It also means a
    // two-byte "b3" gives no suffix.
    if (bytes.size() < 3 || bytes[0] != 'b')
        return QString();
    // atoi() stops at the first non-digit and gives 0 when there is none to read: "b12" gives "
    // Beta 12", "b01" gives " Beta", and "bxy" gives no suffix.
    const int n = std::atoi(bytes.c_str() + 1);
    if (n == 1)
        return QStringLiteral(" Beta");
    if (n > 1)
        return QStringLiteral(" Beta %1").arg(n);
    return QString();
}

} // namespace

// Takes the year from the clock so that aboutYear() has a value even when no file is loaded.
AppSettingsStore::AppSettingsStore() : releaseYear(QString::number(QDate::currentDate().year())) {}

AppSettingsStore& AppSettingsStore::instance()
{
    static AppSettingsStore store;
    return store;
}

bool AppSettingsStore::loadResources()
{
    // Tested here because GetSettingsDir() does not report an unknown path: with an empty
    // application folder it would still return "/../Resources".
    if (GetApplicationDir().isEmpty())
        return false; // no executable path: the built-in defaults stand
    const QString folder = GetSettingsDir();
    const QString sep = QDir::separator();
    // A missing file is not an error for QSettings. Every key then yields its fallback, product
    // stays empty and the load returns false.
    QSettings file(folder + sep + QStringLiteral("settings.ini"), QSettings::IniFormat);
    file.setIniCodec("UTF-8"); // texts beyond ASCII are written as they are
    file.beginGroup(QString::fromLatin1(kGroup));
    // The fallback stands in only for a missing key; a key present with no value gives an empty
    // string, hence the isEmpty() tests below. QSettings reads a value with unquoted commas as a
    // list, which toString() turns into an empty string, so such texts need quotes in the file.
    auto text = [&](const char* key, const QString& fallback) {
        return file.value(QString::fromLatin1(key), fallback).toString();
    };

    // The names go into locals first, so that the early return below can leave the record
    // untouched.
    const QString product = text("product", QString());
    const QString singular = text("product_singular", product);
    const QString plugin = text("plugin_product", product);
    const QString prefix = text("utility_prefix", QStringLiteral("Corvane"));
    const QString suffix = text("utility_suffix", QStringLiteral("Setup"));
    const QString appName = text("app_name", QString());
    const QString fullAppName = text("full_app_name", QString());
    if (product.isEmpty()) {
        file.endGroup();
        return false;
    }
    productName = product;
    productSingular = singular;
    pluginProduct = plugin;

    // app_name wins over the composed name. With product "Box" and no other key the result is "Box
    // Setup"; an empty utility_suffix leaves just "Box". The tr() pattern is resolved now, so a
    // translator installed later does not change the stored name.
    if (!appName.isEmpty())
        utilityName = appName;
    else if (!suffix.isEmpty())
        utilityName = QObject::tr("%1 %2").arg(product, suffix);
    else
        utilityName = product;

    // Builds on utilityName, so it must follow the block above. "Box Setup" becomes "Corvane Box
    // Setup" unless full_app_name is given or utility_prefix is empty.
    if (!fullAppName.isEmpty())
        windowTitle = fullAppName;
    else if (!prefix.isEmpty())
        windowTitle = QObject::tr("%1 %2").arg(prefix, utilityName);
    else
        windowTitle = utilityName;

    // Changes the shared palette, so it must come before accentText is derived below.
    // pushButtonStyleSheet() reads the same colour when a button is built, so buttons made before
    // the load keep the earlier accent. A missing key sets white; only an empty one keeps the
    // current colour.
    const QString accent = text("accent", QStringLiteral("#ffffff"));
    if (!accent.isEmpty())
        ColourPalette::kAccentColour = QColor(accent);

    aboutIconPath = folder + sep + text("about_icon", QString());
    // Without this key the path keeps its earlier value, at first the built-in ":/NoDevice"
    // picture.
    const QString noDevice = text("no_device", QString());
    if (!noDevice.isEmpty())
        noDevicePath = folder + sep + noDevice;

    // The accent is written into both messages once, so a later change of the palette does not
    // reach the stored texts.
    const QString accentText = ColourPalette::toHtmlQString(ColourPalette::kAccentColour);
    noDeviceMessage = text("no_device_message", QString());
    noDeviceMessage.replace(QStringLiteral("%accent_colour%"), accentText);
    badInstallMessage = text("bad_install_message", QString());
    badInstallMessage.replace(QStringLiteral("%accent_colour%"), accentText);
    // Stored untranslated; the accessors pass the headers through translated().
    noDeviceHeader = text("no_device_header", QStringLiteral("No Device found"));
    badInstallHeader = text("bad_install_header", QStringLiteral("The software is not compatible"));

    releaseVersion = text("release_version", QStringLiteral("0.0"));
    // Appended to a freshly assigned version, so a repeated load does not add the suffix twice.
    // "1.4" with build string "b12" gives "1.4 Beta 12".
    releaseVersion += betaSuffix(text("build_string", QString()));
    releaseYear = text("release_year", QString::number(QDate::currentDate().year()));
    // toBool() takes an empty text, "0" and "false" as false and other text as true.
    pluginInsideBundle = file.value(QStringLiteral("plugin_inside_bundle"), QStringLiteral("0")).toBool();
    useAnNotA = file.value(QStringLiteral("use_an_not_a"), QStringLiteral("0")).toBool();
    file.endGroup();
    return true;
}

bool AppDefaults::loadResources() { return AppSettingsStore::instance().loadResources(); }
QString AppDefaults::adminUtilityName() { return AppSettingsStore::instance().utilityName; }
// The key follows the utility name, so it differs before and after a successful load, and editing
// app_name changes it too.
QString AppDefaults::settingsProductKey() { return AppSettingsStore::instance().utilityName; }
QString AppDefaults::headerTitle() { return AppSettingsStore::instance().utilityName; }
QString AppDefaults::aboutTitle() { return AppSettingsStore::instance().utilityName; }
QString AppDefaults::windowTitle() { return AppSettingsStore::instance().windowTitle; }
QString AppDefaults::productName() { return AppSettingsStore::instance().productName; }
QString AppDefaults::pluginProductName() { return AppSettingsStore::instance().pluginProduct; }
QString AppDefaults::settingsCompanyKey() { return QStringLiteral("Corvane Design"); }
QString AppDefaults::aboutMenuText() { return QObject::tr("About %1").arg(AppSettingsStore::instance().utilityName); }
QPixmap AppDefaults::aboutIcon() { return GetHighDpiPixmapIfRequired(AppSettingsStore::instance().aboutIconPath); }
QString AppDefaults::aboutYear() { return AppSettingsStore::instance().releaseYear; }
QString AppDefaults::aboutRelease() { return AppSettingsStore::instance().releaseVersion; }
QPixmap AppDefaults::noDevicePixmap() { return GetHighDpiPixmapIfRequired(AppSettingsStore::instance().noDevicePath); }
QPixmap AppDefaults::badInstallationPixmap()
{
    // loadResources() reads no key for this path, so the file cannot replace the picture.
    return GetHighDpiPixmapIfRequired(AppSettingsStore::instance().badInstallPath);
}
QString AppDefaults::noDeviceHeader() { return translated(AppSettingsStore::instance().noDeviceHeader); }
QString AppDefaults::noDeviceMessage() { return translated(AppSettingsStore::instance().noDeviceMessage); }
QString AppDefaults::badInstallationHeader() { return translated(AppSettingsStore::instance().badInstallHeader); }
QString AppDefaults::badInstallationMessage() { return translated(AppSettingsStore::instance().badInstallMessage); }

QString AppDefaults::addByIpAddressMessage()
{
    const AppSettingsStore& s = AppSettingsStore::instance();
    // The article belongs to the translated phrase, so each form needs its own translation.
    // Singular name "Amplifier" with use_an_not_a set to 1 gives "Add an Amplifier".
    return (s.useAnNotA ? QObject::tr("Add an %1") : QObject::tr("Add a %1")).arg(s.productSingular);
}

QString AppDefaults::addByIpAddressFailedMessage()
{
    return QObject::tr("No %1 found").arg(AppSettingsStore::instance().productSingular);
}

bool AppDefaults::bonjourRequired() { return AppSettingsStore::instance().bonjourRequired; }
// Can only switch the flag on. loadResources() does not touch it, so the order of the two calls
// does not matter.
void AppDefaults::setBonjourRequired() { AppSettingsStore::instance().bonjourRequired = true; }
bool AppDefaults::allowListView() { return AppSettingsStore::instance().allowListView; }
void AppDefaults::setAllowListView() { AppSettingsStore::instance().allowListView = true; }
bool AppDefaults::pluginIsInsideBundle() { return AppSettingsStore::instance().pluginInsideBundle; }
QString AppDefaults::easterEggBuildInfo() { return QString(); }

QString GetApplicationDir()
{
    const std::string dir = Vyn::Platform::applicationDir();
    if (dir.empty()) {
        qDebug() << "could not find executable's path";
        return QString();
    }
    // Makes a relative folder absolute against the current directory at the time of the call;
    // symbolic links are not resolved.
    return QFileInfo(QString::fromStdString(dir)).absoluteFilePath();
}

QString GetSettingsDir()
{
    const QString sep = QDir::separator();
    const QString app = GetApplicationDir();
    const QString bundle = app + sep + QStringLiteral("..") + sep + QStringLiteral("Resources");
    // An install keeps the record under <prefix>/share/ixor/setup, beside <prefix>/bin.
    const QString installed = app + sep + QStringLiteral("../share/ixor/setup");
    // The shared folder is chosen only when it exists and the bundle folder does not. For
    // "/opt/x/bin" the candidates are "/opt/x/bin/../Resources" and
    // "/opt/x/bin/../share/ixor/setup". If neither exists the bundle path is returned, so a caller
    // cannot take the result as proof of a folder.
    if (!app.isEmpty() && !QFileInfo(bundle).isDir() && QFileInfo(installed).isDir())
        return installed;
    return bundle;
}
