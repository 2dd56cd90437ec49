// The utility settings record from temporary resource folders: each case runs in a process of
// its own, as the record and the accent colour are set once per process at start.
#include "AppSettingsStore.h"
#include "HighDpiPixmap.h"
#include "SetupColourPalette.h"
#include "SettingsProbe.h"

#include "OwnProcess.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPluginLoader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include "SavedPicture.h"

namespace {

using testsupport::inItsOwnProcess;

// A program folder "bin" beside "Resources" holding settings.ini (when text is given).
struct ResourceFolder {
    explicit ResourceFolder(const char* ini)
    {
        QDir(dir.path()).mkpath(QStringLiteral("bin"));
        QDir(dir.path()).mkpath(QStringLiteral("Resources"));
        if (ini) {
            QFile f(resources() + "/settings.ini");
            if (f.open(QIODevice::WriteOnly))
                f.write(ini);
        }
        setenv("IXOR_APPLICATION_DIR", (dir.path() + "/bin").toLocal8Bit().constData(), 1);
    }
    QString resources() const { return dir.path() + "/Resources"; }
    QString settingsDir() const { return dir.path() + "/bin/../Resources"; }
    QTemporaryDir dir;
};

QString year() { return QString::number(QDate::currentDate().year()); }

void expectDefaults()
{
    EXPECT_EQ(AppDefaults::adminUtilityName(), QStringLiteral("Generic Setup"));
    EXPECT_EQ(AppDefaults::windowTitle(), QStringLiteral("Corvane Generic Setup"));
    EXPECT_EQ(AppDefaults::productName(), QStringLiteral("Generic"));
    EXPECT_EQ(AppDefaults::pluginProductName(), QStringLiteral("Generic"));
    EXPECT_EQ(AppDefaults::addByIpAddressMessage(), QStringLiteral("Add a Generic"));
    EXPECT_EQ(AppDefaults::addByIpAddressFailedMessage(), QStringLiteral("No Generic found"));
    EXPECT_EQ(AppSettingsStore::instance().noDevicePath, QStringLiteral(":/NoDevice"));
    EXPECT_EQ(AppSettingsStore::instance().badInstallPath, QStringLiteral(":/BadInstall"));
    EXPECT_TRUE(AppDefaults::noDeviceHeader().isEmpty());
    EXPECT_TRUE(AppDefaults::noDeviceMessage().isEmpty());
    EXPECT_TRUE(AppDefaults::badInstallationHeader().isEmpty());
    EXPECT_TRUE(AppDefaults::badInstallationMessage().isEmpty());
    EXPECT_EQ(AppDefaults::aboutRelease(), QStringLiteral("0.0"));
    EXPECT_EQ(AppDefaults::aboutYear(), year());
    EXPECT_EQ(ColourPalette::kAccentColour, QColor(100, 100, 100));
    EXPECT_FALSE(AppDefaults::pluginIsInsideBundle());
    EXPECT_EQ(AppDefaults::settingsCompanyKey(), QStringLiteral("Corvane Design"));
}

// Loads the file before any application object exists, as the host's main does.
void loadCase(const char* ini, bool expected, const std::function<void(const ResourceFolder&)>& check)
{
    inItsOwnProcess([&] {
        ResourceFolder folder(ini);
        EXPECT_EQ(AppDefaults::loadResources(), expected);
        int argc = 1;
        char name[] = "test";
        char* argv[] = {name, nullptr};
        QGuiApplication app(argc, argv);
        check(folder);
    });
}

TEST(SetupSettingsStore, NoFileEmptyFileAndEmptyProductLeaveTheDefaults)
{
    loadCase(nullptr, false, [](const ResourceFolder&) { expectDefaults(); });
    loadCase("", false, [](const ResourceFolder&) { expectDefaults(); });
    loadCase("[other.group]\nproduct=Widget\n", false, [](const ResourceFolder&) { expectDefaults(); });
    loadCase("[corvanedesign.devicesetup]\nproduct=\naccent=#123456\napp_name=X\n", false,
             [](const ResourceFolder&) { expectDefaults(); });
}

TEST(SetupSettingsStore, AProductAloneDerivesNamesAndTurnsTheAccentWhite)
{
    loadCase("[corvanedesign.devicesetup]\nproduct=Widget\n", true, [](const ResourceFolder& folder) {
        EXPECT_EQ(AppDefaults::adminUtilityName(), QStringLiteral("Widget Setup"));
        EXPECT_EQ(AppDefaults::settingsProductKey(), QStringLiteral("Widget Setup"));
        EXPECT_EQ(AppDefaults::headerTitle(), QStringLiteral("Widget Setup"));
        EXPECT_EQ(AppDefaults::aboutTitle(), QStringLiteral("Widget Setup"));
        EXPECT_EQ(AppDefaults::windowTitle(), QStringLiteral("Corvane Widget Setup"));
        EXPECT_EQ(AppDefaults::aboutMenuText(), QStringLiteral("About Widget Setup"));
        EXPECT_EQ(AppDefaults::addByIpAddressMessage(), QStringLiteral("Add a Widget"));
        EXPECT_EQ(AppDefaults::addByIpAddressFailedMessage(), QStringLiteral("No Widget found"));
        EXPECT_EQ(AppDefaults::pluginProductName(), QStringLiteral("Widget"));
        EXPECT_EQ(ColourPalette::kAccentColour, QColor(Qt::white));
        EXPECT_EQ(AppSettingsStore::instance().aboutIconPath, folder.settingsDir() + "/");
        EXPECT_TRUE(AppDefaults::aboutIcon().isNull());
        EXPECT_EQ(AppSettingsStore::instance().noDevicePath, QStringLiteral(":/NoDevice"));
        EXPECT_FALSE(AppDefaults::noDevicePixmap().isNull());
        EXPECT_FALSE(AppDefaults::badInstallationPixmap().isNull());
        EXPECT_EQ(AppDefaults::noDeviceHeader(), QStringLiteral("No Device found"));
        EXPECT_EQ(AppDefaults::badInstallationHeader(), QStringLiteral("The software is not compatible"));
        EXPECT_EQ(AppDefaults::aboutRelease(), QStringLiteral("0.0"));
        EXPECT_EQ(AppDefaults::aboutYear(), year());
        EXPECT_FALSE(AppDefaults::pluginIsInsideBundle());
        EXPECT_TRUE(AppDefaults::easterEggBuildInfo().isEmpty());
    });
}

TEST(SetupSettingsStore, AConfiguredProductWithItsAccentPicturesAndTexts)
{
    loadCase("[corvanedesign.devicesetup]\n"
             "product=Encoder\nproduct_singular=Encoder\nplugin_product=Streaming\nuse_an_not_a=1\n"
             "app_name=Encoder Utility\nfull_app_name=Corvane Encoder Utility 2\naccent=#3366CC\n"
             "about_icon=about.png\nno_device=empty.png\n"
             "no_device_message=\"Plug in <font color=%accent_colour%>USB</font> or <a href=add>"
             "<font color=%accent_colour%>add</font></a>\"\n"
             "bad_install_message=Reinstall %accent_colour%\n"
             "no_device_header=Nothing here\nbad_install_header=Broken\n"
             "release_version=8.2\nbuild_string=b12\nrelease_year=2031\nplugin_inside_bundle=true\n",
             true, [](const ResourceFolder& folder) {
                 EXPECT_EQ(AppDefaults::adminUtilityName(), QStringLiteral("Encoder Utility"));
                 EXPECT_EQ(AppDefaults::windowTitle(), QStringLiteral("Corvane Encoder Utility 2"));
                 EXPECT_EQ(AppDefaults::pluginProductName(), QStringLiteral("Streaming"));
                 EXPECT_EQ(AppDefaults::addByIpAddressMessage(), QStringLiteral("Add an Encoder"));
                 EXPECT_EQ(ColourPalette::kAccentColour, QColor(0x33, 0x66, 0xcc));
                 EXPECT_EQ(AppDefaults::noDeviceMessage(),
                           QStringLiteral("Plug in <font color=#3366cc>USB</font> or <a href=add><font "
                                          "color=#3366cc>add</font></a>"));
                 EXPECT_EQ(AppDefaults::badInstallationMessage(), QStringLiteral("Reinstall #3366cc"));
                 EXPECT_EQ(AppDefaults::noDeviceHeader(), QStringLiteral("Nothing here"));
                 EXPECT_EQ(AppDefaults::badInstallationHeader(), QStringLiteral("Broken"));
                 EXPECT_EQ(AppSettingsStore::instance().noDevicePath, folder.settingsDir() + "/empty.png");
                 EXPECT_EQ(AppSettingsStore::instance().badInstallPath, QStringLiteral(":/BadInstall"));
                 EXPECT_TRUE(AppDefaults::noDevicePixmap().isNull()); // no such file yet
                 QImage picture(30, 20, QImage::Format_ARGB32);
                 picture.fill(Qt::red);
                 ASSERT_TRUE(testsupport::savedPicture(picture, folder.resources() + "/empty.png"));
                 ASSERT_TRUE(testsupport::savedPicture(picture, folder.resources() + "/about.png"));
                 EXPECT_EQ(AppDefaults::noDevicePixmap().size(), QSize(30, 20));
                 EXPECT_EQ(AppDefaults::aboutIcon().size(), QSize(30, 20));
                 EXPECT_EQ(AppDefaults::aboutRelease(), QStringLiteral("8.2 Beta 12"));
                 EXPECT_EQ(AppDefaults::aboutYear(), QStringLiteral("2031"));
                 EXPECT_TRUE(AppDefaults::pluginIsInsideBundle());
                 // Loading again gives the same record, without a doubled suffix.
                 EXPECT_TRUE(AppDefaults::loadResources());
                 EXPECT_EQ(AppDefaults::aboutRelease(), QStringLiteral("8.2 Beta 12"));
                 EXPECT_EQ(AppDefaults::windowTitle(), QStringLiteral("Corvane Encoder Utility 2"));
             });
}

TEST(SetupSettingsStore, EmptyPrefixAndSuffixFallBackToTheShorterNames)
{
    loadCase("[corvanedesign.devicesetup]\nproduct=Panel\nutility_suffix=\nutility_prefix=\n", true,
             [](const ResourceFolder&) {
                 EXPECT_EQ(AppDefaults::adminUtilityName(), QStringLiteral("Panel"));
                 EXPECT_EQ(AppDefaults::windowTitle(), QStringLiteral("Panel"));
             });
    loadCase("[corvanedesign.devicesetup]\nproduct=Panel\nutility_suffix=Tool\nutility_prefix=Acme\n", true,
             [](const ResourceFolder&) {
                 EXPECT_EQ(AppDefaults::adminUtilityName(), QStringLiteral("Panel Tool"));
                 EXPECT_EQ(AppDefaults::windowTitle(), QStringLiteral("Acme Panel Tool"));
             });
}

TEST(SetupSettingsStore, BuildStringsAddABetaSuffixOnlyInTheirLongForm)
{
    const struct {
        const char* build;
        const char* release;
    } cases[] = {{"b2", "0.0"},        {"b12", "0.0 Beta 12"}, {"b1x", "0.0 Beta"}, {"b1", "0.0"},
                 {"x55", "0.0"},       {"b00", "0.0"},         {"b-3", "0.0"},      {"b 7", "0.0 Beta 7"},
                 {"b001", "0.0 Beta"}, {"", "0.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.build);
        const std::string ini = std::string("[corvanedesign.devicesetup]\nproduct=W\nbuild_string=") + c.build + "\n";
        loadCase(ini.c_str(), true, [&](const ResourceFolder&) {
            EXPECT_EQ(AppDefaults::aboutRelease(), QString::fromLatin1(c.release));
        });
    }
}

TEST(SetupSettingsStore, UnreadableAccentBecomesBlackInMessages)
{
    loadCase("[corvanedesign.devicesetup]\nproduct=W\naccent=not a colour\nno_device_message=%accent_colour%\n", true,
             [](const ResourceFolder&) {
                 EXPECT_FALSE(ColourPalette::kAccentColour.isValid());
                 EXPECT_EQ(AppDefaults::noDeviceMessage(), QStringLiteral("#000000"));
             });
}

TEST(SetupSettingsStore, HostSwitchesSurviveLoadingAndTextsBeyondAsciiComeBackUnchanged)
{
    inItsOwnProcess([] {
        ResourceFolder folder("[corvanedesign.devicesetup]\nproduct=W\n"
                              "no_device_header=Kein Gerät gefunden – 機器なし\n");
        EXPECT_FALSE(AppDefaults::bonjourRequired());
        EXPECT_FALSE(AppDefaults::allowListView());
        AppDefaults::setBonjourRequired();
        AppDefaults::setAllowListView();
        EXPECT_TRUE(AppDefaults::loadResources());
        EXPECT_TRUE(AppDefaults::bonjourRequired());
        EXPECT_TRUE(AppDefaults::allowListView());
        EXPECT_EQ(AppDefaults::noDeviceHeader(), QString::fromUtf8("Kein Gerät gefunden – 機器なし"));
    });
}

TEST(SetupSettingsStore, UnknownExecutablePathReadsNoFile)
{
    inItsOwnProcess([] {
        ResourceFolder folder("[corvanedesign.devicesetup]\nproduct=Widget\naccent=#ff0000\n");
        setenv("IXOR_APPLICATION_DIR", "", 1);
        EXPECT_TRUE(GetApplicationDir().isEmpty());
        EXPECT_EQ(GetSettingsDir(), QStringLiteral("/../Resources"));
        EXPECT_FALSE(AppDefaults::loadResources());
        int argc = 1;
        char name[] = "test";
        char* argv[] = {name, nullptr};
        QGuiApplication app(argc, argv);
        expectDefaults();
    });
}

TEST(SetupSettingsStore, TheApplicationFolderIsTheExecutablesFolder)
{
    inItsOwnProcess([] {
        unsetenv("IXOR_APPLICATION_DIR");
        int argc = 1;
        char name[] = "test";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        EXPECT_EQ(GetApplicationDir(), QCoreApplication::applicationDirPath());
        EXPECT_EQ(GetSettingsDir(), QCoreApplication::applicationDirPath() + "/../Resources");
    });
}

TEST(SetupSettingsStore, HostAndPluginSeeOneRecord)
{
    inItsOwnProcess([] {
        ResourceFolder folder("[corvanedesign.devicesetup]\nproduct=Probe\naccent=#123456\n");
        EXPECT_TRUE(AppDefaults::loadResources());
        int argc = 1;
        char name[] = "test";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        QPluginLoader loader(QStringLiteral(IXOR_SETTINGS_PROBE));
        auto* probe = qobject_cast<SettingsProbe*>(loader.instance());
        ASSERT_NE(probe, nullptr) << loader.errorString().toStdString();
        EXPECT_EQ(probe->record(), &AppSettingsStore::instance());
        EXPECT_EQ(probe->windowTitle(), QStringLiteral("Corvane Probe Setup"));
        EXPECT_EQ(probe->accent(), QColor(0x12, 0x34, 0x56));
        EXPECT_TRUE(probe->load()); // as each plug-in does when it is created
        probe->requireBonjour();
        EXPECT_TRUE(AppDefaults::bonjourRequired());
        ColourPalette::kAccentColour = QColor(1, 2, 3);
        EXPECT_EQ(probe->accent(), QColor(1, 2, 3));
    });
}

} // namespace
