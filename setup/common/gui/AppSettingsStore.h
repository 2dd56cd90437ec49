// The utility-wide settings record of the setup utility and its plug-ins, read from
// "settings.ini" in the running program's resource folder (the executable's folder, then
// "/../Resources"), group "corvanedesign.devicesetup".
//
// One record per process: it lives in the shared settings library that the host and every
// plug-in link, so all of them reach the same record. Created on first use with built-in
// defaults; loadResources() overwrites it when the file configures a product and leaves it alone
// otherwise. When the executable's path is unknown no file is read at all. GUI thread only; only
// the one-time creation is guarded.
#pragma once

#include <QPixmap>
#include <QString>

class AppSettingsStore {
public:
    // The process-wide record.
    static AppSettingsStore& instance();

    // Reads settings.ini; true when it names a product.
    bool loadResources();

    QString utilityName = QStringLiteral("Generic Setup");
    QString windowTitle = QStringLiteral("Corvane Generic Setup");
    QString productName = QStringLiteral("Generic");
    QString productSingular = QStringLiteral("Generic");
    QString pluginProduct = QStringLiteral("Generic");
    QString aboutIconPath;
    QString noDevicePath = QStringLiteral(":/NoDevice");
    QString noDeviceMessage;
    QString noDeviceHeader;
    QString badInstallPath = QStringLiteral(":/BadInstall");
    QString badInstallMessage;
    QString badInstallHeader;
    QString releaseVersion = QStringLiteral("0.0");
    QString releaseYear;
    bool bonjourRequired = false;  // set by the host only
    bool allowListView = false;    // set by the host only
    bool pluginInsideBundle = false;
    bool useAnNotA = false;

private:
    AppSettingsStore();
};

// Static accessors of the record; each creates it on first use.
class AppDefaults {
public:
    static bool loadResources();
    static QString adminUtilityName();
    static QString settingsProductKey();
    static QString headerTitle();
    static QString aboutTitle();
    static QString windowTitle();
    static QString productName();
    static QString pluginProductName();
    static QString settingsCompanyKey();
    static QString aboutMenuText();
    static QPixmap aboutIcon();
    static QString aboutYear();
    static QString aboutRelease();
    static QPixmap noDevicePixmap();
    static QPixmap badInstallationPixmap();
    static QString noDeviceHeader();
    static QString noDeviceMessage();
    static QString badInstallationHeader();
    static QString badInstallationMessage();
    static QString addByIpAddressMessage();
    static QString addByIpAddressFailedMessage();
    static bool bonjourRequired();
    static void setBonjourRequired();
    static bool allowListView();
    static void setAllowListView();
    static bool pluginIsInsideBundle();
    static QString easterEggBuildInfo();
};

// The folder of the running program's executable; empty (with a debug message) when unknown.
// IXOR_APPLICATION_DIR overrides it (set but empty: unknown).
QString GetApplicationDir();
// GetApplicationDir() + "/../Resources"; in an install, where that folder is missing,
// GetApplicationDir() + "/../share/ixor/setup".
QString GetSettingsDir();
