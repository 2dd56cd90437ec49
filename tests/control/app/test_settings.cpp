// The settings store on an empty store in a temporary config folder: defaults, round trips through
// the INI file, the panel-button mapping rules and values the INI file holds as text.
#include "CameraCapabilities.h"
#include "Settings.h"
#include "StreamingSettings.h"
#include "VynProducts.h"
#include "FifoRelease.h"
#include "OutsideTool.h"
#include "TestFolder.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <memory>

// Fontconfig, loaded by the window tests, keeps its caches until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// FourCC puts the first letter in the highest byte: "IXs1" is 0x49587331, or 1230533425 in
// decimal, the number that KeysNameTheProductAsSignedDecimal finds in the key.
constexpr uint32_t kTenButtons = VynProducts::FourCC("IXs1");
constexpr uint32_t kFortyButtons = VynProducts::FourCC("IXc4");
// The camera name that a button reports while nothing is stored for it, taken from the capability
// table so that the tests follow a change of the wording. at() throws if the generic type is not
// in the table.
QString genericName()
{
    return QString::fromUtf8(CameraControl::kCameraCapabilites.at(CameraControl::kVynCameraTypeGeneric).fullName);
}
// Expands to a call, so the table is read at each use inside a running test and not during static
// initialisation, when a table from another source file might not be constructed yet.
#define kGeneric genericName()

// A private config folder and an offscreen application for the whole run (never destroyed; the
// folders go when the program ends).
struct Environment {
    QDir config;
    QDir data;
    std::unique_ptr<QApplication> app;
    // Everything a store or the application reads from its surroundings has to be set before the
    // first of them is created: QApplication picks its platform in its constructor, and QSettings
    // takes its path when a store is constructed.
    Environment(const QString& configFolder, const QString& dataFolder) : config(configFolder), data(dataFolder)
    {
        // The last argument 0 keeps a platform that was already chosen outside, for instance to
        // watch the tests on a real display. The folders below are forced with 1, since the tests
        // clear and damage the store.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
        setenv("XDG_DATA_HOME", data.path().toUtf8().constData(), 1);
        // Only the name is set; the folder does not exist until FoldersFallBackWhenTheyAreGone
        // creates the example graphics in it. EmptyStoreGivesEveryDefault relies on its absence.
        setenv("IXOR_RESOURCES_DIR", data.filePath("resources").toUtf8().constData(), 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // and not locals of this constructor.
        static int argc = 1;
        static char name[] = "ixor-settings-tests";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
};

Environment& env()
{
    // Built on the first call, in this order: the folders have to exist before the Environment
    // takes their paths.
    static const testsupport::ProgramFolder config("settings"), data("data");
    static Environment* e = new Environment(config.path(), data.path());
    return *e;
}

// The tests share the one store that getInstance() hands out, so each starts by emptying it. Tests
// that need a fresh start of the program construct a Settings of their own on the same file.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the first store(): the singleton would otherwise be created with the
        // user's own config folder and then be cleared.
        env();
        store().clear();
        store().sync();
        ASSERT_EQ(store().status(), QSettings::NoError);
    }
    static Settings& store() { return *Settings::getInstance(); }

    // Writes the store, then opens the file afresh as a second store would.
    std::unique_ptr<Settings> reopened()
    {
        // Writes the pending values to the file first. The caller owns the returned store, while
        // the shared one stays open on the same file.
        store().sync();
        return std::make_unique<Settings>();
    }
    // Writes raw INI text for the store's file, as a user or an older version may have left it.
    void writeIni(const QByteArray& text)
    {
        // `text` is a list of key=value lines. The section header is added here because QSettings
        // keeps keys without a group under [General]. The folder may still be missing if no store
        // has written yet, so it is created first. A failed ASSERT leaves only this helper, not
        // the test that called it.
        const QString file = store().fileName();
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[General]\n" + text);
        f.close();
        store().sync(); // drops the cache: the store reads the file again
    }
};

TEST_F(SettingsStore, LivesInTheNativeStoreOfTheProgram)
{
    EXPECT_EQ(store().organizationName(), "Corvane Design");
    EXPECT_EQ(store().applicationName(), "IXOR Software Control");
    EXPECT_EQ(store().format(), QSettings::NativeFormat);
    // Shows that the redirection in Environment took effect and that the tests work on the
    // temporary file.
    EXPECT_TRUE(store().fileName().startsWith(env().config.path())) << store().fileName().toStdString();
    EXPECT_EQ(Settings::port(), 9910);
}

TEST_F(SettingsStore, EmptyStoreGivesEveryDefault)
{
    Settings& s = store();
    EXPECT_EQ(s.address(), "192.168.10.240");
    EXPECT_EQ(s.getTranslationLanguage(), "");
    EXPECT_EQ(s.deviceUniqueId(), "");
    EXPECT_TRUE(s.getMidiEnabled());
    EXPECT_TRUE(s.getProfileAutosave());
    EXPECT_FALSE(s.isABMode());
    EXPECT_FALSE(s.getStreamDisplayStatus());
    EXPECT_FALSE(s.getRecordDisplayStatus());
    EXPECT_FALSE(s.getPaletteVisibility("Transitions"));
    EXPECT_EQ(s.getCurrentSidebarPalletIndex(), 0);
    EXPECT_EQ(s.getCurrentTabIndex(), 0);
    EXPECT_EQ(s.getStreamQualityProfileName(), "");
    // The defaults do not depend on the product table: 7 is not in it, and 0x80000001 has its top
    // bit set and so is negative once it is put into a key. A button without a stored input shows
    // the input with its own number.
    for (uint32_t code : {kTenButtons, kFortyButtons, 7u, 0x80000001u}) {
        EXPECT_TRUE(s.getUpstreamKeySizeLink(code));
        EXPECT_EQ(s.getCameraPreviewOutputAux(code), -1);
        EXPECT_EQ(s.getButtonExternalInput(code, 5), 5);
        EXPECT_EQ(s.getButtonExternalInput(code, 0), 0);
        EXPECT_EQ(s.getButtonCameraMapped(code, 3), kGeneric);
    }
    // Values that are no defaults, so that a getter which returned false and still wrote to its
    // arguments would be noticed.
    QString device = "kept";
    uint32_t mode = 11;
    int quality = 12, format = 13;
    QString folder = "f", project = "p";
    bool video = false, timeLine = true;
    EXPECT_FALSE(s.getCaptureSettings(device, mode, quality, folder, project, format, video, timeLine));
    EXPECT_EQ(device, "kept");
    EXPECT_EQ(mode, 11u);
    EXPECT_EQ(quality, 12);
    EXPECT_EQ(format, 13);
    EXPECT_FALSE(video);
    EXPECT_TRUE(timeLine);

    QMainWindow window;
    // A failed restore must leave the window as it was, so its geometry is compared before and
    // after.
    const QByteArray before = window.saveGeometry();
    EXPECT_FALSE(s.restoreWindowGeometry(&window));
    EXPECT_EQ(window.saveGeometry(), before);

    // No example graphics in the resources folder: media goes to the home folder.
    EXPECT_EQ(s.getMediaPath(), QDir::homePath());
    EXPECT_EQ(s.getProfilePath(), QDir::homePath());
    EXPECT_EQ(s.getFavourites(), QStringList{QStandardPaths::standardLocations(QStandardPaths::HomeLocation).first()});
}

TEST_F(SettingsStore, EverySetterReadsBackAfterSyncAndReopening)
{
    QTemporaryDir media, profiles;
    Settings& s = store();
    s.setTranslationLanguage("de_DE");
    s.setAddress("127.0.0.1:40123");
    s.setDeviceUniqueId("7c2e0d11aa");
    // 39 is the last of forty buttons, counted from 0. The input number is not limited by the
    // button count, and -1 stands for no input at all.
    s.setButtonExternalInput(kFortyButtons, 39, 1000);
    s.setButtonExternalInput(kFortyButtons, 2, -1);
    s.setButtonCameraMapped(kFortyButtons, 39, "Studio Camera 4K", false);
    s.setCameraPreviewOutputAux(0x80000001u, 3);
    s.setUpstreamKeySizeLink(kTenButtons, false);
    // The device name has a character outside ASCII and the mode is larger than a signed 32-bit
    // number can hold; both must survive the way through the text file.
    s.setCaptureSettings(QString::fromUtf8("Capture \xC3\xA9"), 0xFEDCBA98u, 75, "/tmp/recordings", "Show 1", 2, true,
                         true);
    s.setIsABMode(true);
    s.setMidiEnabled(false);
    s.setStreamDisplayStatus(true);
    s.setRecordDisplayStatus(true);
    s.setProfileAutosave(false);
    s.setCurrentSidebarPalletIndex(4);
    s.setPaletteVisibility("Transitions", true);
    s.setCurrentTabIndex(2);
    s.setStreamQualityProfileName("High 1080p");
    s.setMediaPath(media.path());
    s.setProfilePath(profiles.path());
    // INI lists are separated by commas, so a path that contains one comes back whole only if it
    // was quoted on writing.
    s.setFavourites({"/a", "/b, with comma"});
    QMainWindow window;
    window.setGeometry(30, 40, 640, 360);
    s.saveWindowGeometry(&window);

    std::unique_ptr<Settings> r = reopened();
    EXPECT_EQ(r->getTranslationLanguage(), "de_DE");
    EXPECT_EQ(r->address(), "127.0.0.1:40123");
    EXPECT_EQ(r->deviceUniqueId(), "7c2e0d11aa");
    EXPECT_EQ(r->getButtonExternalInput(kFortyButtons, 39), 1000);
    EXPECT_EQ(r->getButtonExternalInput(kFortyButtons, 2), -1);
    EXPECT_EQ(r->getButtonCameraMapped(kFortyButtons, 39), "Studio Camera 4K");
    // This camera was not set by the test: storing -1 as the input of button 2 set it to "None".
    EXPECT_EQ(r->getButtonCameraMapped(kFortyButtons, 2), "None");
    EXPECT_EQ(r->getCameraPreviewOutputAux(0x80000001u), 3);
    EXPECT_FALSE(r->getUpstreamKeySizeLink(kTenButtons));
    // Every argument starts with a value that differs from the stored one, so each check below
    // proves that the getter filled it.
    QString device, folder, project;
    uint32_t mode = 0;
    int quality = 0, format = 0;
    bool video = false, timeLine = false;
    ASSERT_TRUE(r->getCaptureSettings(device, mode, quality, folder, project, format, video, timeLine));
    EXPECT_EQ(device, QString::fromUtf8("Capture \xC3\xA9"));
    EXPECT_EQ(mode, 0xFEDCBA98u);
    EXPECT_EQ(quality, 75);
    EXPECT_EQ(folder, "/tmp/recordings");
    EXPECT_EQ(project, "Show 1");
    EXPECT_EQ(format, 2);
    EXPECT_TRUE(video);
    EXPECT_TRUE(timeLine);
    EXPECT_TRUE(r->isABMode());
    EXPECT_FALSE(r->getMidiEnabled());
    EXPECT_TRUE(r->getStreamDisplayStatus());
    EXPECT_TRUE(r->getRecordDisplayStatus());
    EXPECT_FALSE(r->getProfileAutosave());
    EXPECT_EQ(r->getCurrentSidebarPalletIndex(), 4);
    EXPECT_TRUE(r->getPaletteVisibility("Transitions"));
    EXPECT_TRUE(r->contains("SidebarSettings_PaletteName_Transitions"));
    EXPECT_EQ(r->getCurrentTabIndex(), 2);
    EXPECT_EQ(r->getStreamQualityProfileName(), "High 1080p");
    EXPECT_EQ(r->getMediaPath(), media.path());
    EXPECT_EQ(r->getProfilePath(), profiles.path());
    EXPECT_EQ(r->getFavourites(), (QStringList{"/a", "/b, with comma"}));
    QMainWindow restored;
    EXPECT_TRUE(r->restoreWindowGeometry(&restored));
    EXPECT_EQ(restored.saveGeometry(), window.saveGeometry());

    // The capture-video flag is always read back as set, and the time line follows its flag.
    s.setCaptureSettings("d", 1, 2, "", "", 0, false, false);
    r = reopened();
    ASSERT_TRUE(r->getCaptureSettings(device, mode, quality, folder, project, format, video, timeLine));
    EXPECT_TRUE(video);
    EXPECT_FALSE(timeLine);
}

TEST_F(SettingsStore, KeysNameTheProductAsSignedDecimal)
{
    EXPECT_EQ(Settings::makeKey(7, 3), "switcher7button3");
    EXPECT_EQ(Settings::makeCameraMappingKey(7, 3), "switcher7button3cameraMapped");
    EXPECT_EQ(Settings::makeMappedCameraModelName(7, 3), "switcher7button3mappedCameraModelName");
    EXPECT_EQ(Settings::makeCameraPreviewOutputAuxKey(7), "switcher7cameraPreviewOutputAux");
    EXPECT_EQ(Settings::makeUpstreamKeySizeLinkKey(7), "switcher7upstreamKeySizeLink");
    // The unsigned code is put into the key as a signed 32-bit number: 0xFFFFFFFE becomes -2.
    // Codes below 0x80000000 read the same either way.
    EXPECT_EQ(Settings::makeKey(0xFFFFFFFEu, 0), "switcher-2button0");
    EXPECT_EQ(Settings::makeKey(VynProducts::FourCC("IXs1"), 12), "switcher1230533425button12");
    EXPECT_EQ(SidebarSettings::getPaletteVisibilityName("Transitions"), "SidebarSettings_PaletteName_Transitions");
    // These strings stand in the settings files of users. A key that is renamed, even to correct
    // its spelling, would no longer find the value stored under it.
    EXPECT_EQ(kCurrentTabIndexName, "CurrentTabIndex");
    EXPECT_EQ(SidebarSettings::kCurrentSidebarPalleteIndexName, "SidebarSettings_SidebarPalleteIndex");
}

TEST_F(SettingsStore, ProductListFollowsTheProductTable)
{
    int tens = 0, twenties = 0, forties = 0;
    // The two tables must agree entry by entry, not just in their contents, and the button count
    // must be the one that the lookup by code returns.
    for (size_t i = 0; i < 23; ++i) {
        EXPECT_EQ(kProductList[i].productCode, VynProducts::kProducts[i].code) << i;
        EXPECT_EQ(Settings::getNumberOfButtonMappings(kProductList[i].productCode), kProductList[i].buttonCount);
        // A comparison counts as 1 or 0, so each line adds up the products of one size; 17, 4 and
        // 2 together make the 23 entries.
        tens += kProductList[i].buttonCount == 10;
        twenties += kProductList[i].buttonCount == 20;
        forties += kProductList[i].buttonCount == 40;
    }
    EXPECT_EQ(tens, 17);
    EXPECT_EQ(twenties, 4);
    EXPECT_EQ(forties, 2);
    // An unknown code gives 0 and no error. CameraMappingsPropagateOneLevel shows what follows
    // from that: such a product has no buttons to propagate to.
    EXPECT_EQ(Settings::getNumberOfButtonMappings(0), 0);
    EXPECT_EQ(Settings::getNumberOfButtonMappings(VynProducts::FourCC("IXzz")), 0);
}

TEST_F(SettingsStore, ButtonInputChangesSignalOnlyWhenTheyChange)
{
    Settings& s = store();
    QSignalSpy inputs(&s, &Settings::buttonExternalInputChanged);
    QSignalSpy cameras(&s, &Settings::buttonCameraMappedChanged);
    // A value equal to what the getter already reports is neither signalled nor written, so the
    // default does not enter the file.
    s.setButtonExternalInput(kTenButtons, 4, 4); // already the default
    EXPECT_EQ(inputs.count(), 0);
    EXPECT_FALSE(s.contains(Settings::makeKey(kTenButtons, 4)));

    s.setButtonExternalInput(kTenButtons, 4, 7);
    ASSERT_EQ(inputs.count(), 1);
    EXPECT_EQ(inputs.at(0).at(0).toInt(), 4);
    s.setButtonExternalInput(kTenButtons, 4, 7);
    EXPECT_EQ(inputs.count(), 1);

    // No input: the camera goes too, and stays gone whatever is asked for.
    s.setButtonExternalInput(kTenButtons, 4, -1);
    EXPECT_EQ(s.getButtonCameraMapped(kTenButtons, 4), "None");
    EXPECT_EQ(s.value(Settings::makeMappedCameraModelName(kTenButtons, 4)).toString(), "None");
    // Two keys describe a camera: its name and a flag that says whether there is one. Both are
    // written, so that a reader which knows the flag alone comes to the same answer.
    EXPECT_FALSE(s.value(Settings::makeCameraMappingKey(kTenButtons, 4)).toBool());
    // One signal in all: the move from input 4 to input 7 changed no camera, only the removal of
    // the input did.
    EXPECT_EQ(cameras.count(), 1);
    s.setButtonCameraMapped(kTenButtons, 4, "Studio Camera", true);
    EXPECT_EQ(s.getButtonCameraMapped(kTenButtons, 4), "None");
    EXPECT_EQ(s.value(Settings::makeMappedCameraModelName(kTenButtons, 4)).toString(), "None");
    EXPECT_FALSE(s.value(Settings::makeCameraMappingKey(kTenButtons, 4)).toBool());
}

TEST_F(SettingsStore, CameraMappingsPropagateOneLevel)
{
    Settings& s = store();
    // Buttons 1, 5 and 8 show input 6; button 6 shows input 6 by default too.
    s.setButtonExternalInput(kTenButtons, 6, 0);
    // Button 6 was moved to input 0 just before, which leaves 1, 5 and 8 as the only buttons on
    // input 6.
    for (int b : {1, 5, 8})
        s.setButtonExternalInput(kTenButtons, b, 6);
    QSignalSpy cameras(&s, &Settings::buttonCameraMappedChanged);
    s.setButtonCameraMapped(kTenButtons, 5, "Studio Camera", true);
    // The button that was asked for signals first, then the others on its input in rising order.
    ASSERT_EQ(cameras.count(), 3);
    EXPECT_EQ(cameras.at(0).at(0).toInt(), 5);
    EXPECT_EQ(cameras.at(1).at(0).toInt(), 1);
    EXPECT_EQ(cameras.at(2).at(0).toInt(), 8);
    for (int b : {1, 5, 8})
        EXPECT_EQ(s.getButtonCameraMapped(kTenButtons, b), "Studio Camera") << b;
    // Buttons 0 and 6 share input 0, so a change among the buttons of input 6 must not reach them.
    // In particular button 6 is not affected because its number equals that input.
    EXPECT_EQ(s.getButtonCameraMapped(kTenButtons, 0), kGeneric);
    EXPECT_EQ(s.getButtonCameraMapped(kTenButtons, 6), kGeneric);

    // Without propagation only the one button changes.
    cameras.clear();
    s.setButtonCameraMapped(kTenButtons, 8, "None", false);
    EXPECT_EQ(cameras.count(), 1);
    EXPECT_EQ(s.getButtonCameraMapped(kTenButtons, 1), "Studio Camera");
    EXPECT_EQ(s.getButtonCameraMapped(kTenButtons, 8), "None");

    // A button moved onto an input another button shows takes that button's camera.
    s.setButtonExternalInput(kTenButtons, 2, 6);
    EXPECT_EQ(s.getButtonCameraMapped(kTenButtons, 2), "Studio Camera");

    // Products outside the table keep their keys but propagate nothing.
    s.setButtonExternalInput(7, 0, 3);
    s.setButtonExternalInput(7, 1, 3);
    s.setButtonCameraMapped(7, 0, "Studio Camera", true);
    // The lookup gives 0 buttons for product 7, so although button 1 shows the same input 3, it
    // keeps the generic camera.
    EXPECT_EQ(s.getButtonCameraMapped(7, 0), "Studio Camera");
    EXPECT_EQ(s.getButtonCameraMapped(7, 1), kGeneric);
}

TEST_F(SettingsStore, FlagSettersSignalOnEveryCall)
{
    Settings& s = store();
    QSignalSpy ab(&s, &Settings::isABModeChanged);
    QSignalSpy aux(&s, &Settings::cameraPreviewOutputAuxChanged);
    QSignalSpy link(&s, &Settings::upstreamKeySizeLinkChanged);
    QSignalSpy midi(&s, &Settings::midiEnabledChanged);
    QSignalSpy stream(&s, &Settings::streamDisplayStatusChanged);
    QSignalSpy record(&s, &Settings::recordDisplayStatusChanged);
    // The store already reports false, and yet both calls signal. These setters differ from the
    // one for button inputs, which compares first, so a receiver has to cope with signals that
    // bring no change.
    s.setIsABMode(false);
    s.setIsABMode(false);
    s.setCameraPreviewOutputAux(kTenButtons, -1);
    s.setUpstreamKeySizeLink(kTenButtons, true);
    s.setMidiEnabled(true);
    s.setStreamDisplayStatus(false);
    s.setRecordDisplayStatus(false);
    ASSERT_EQ(ab.count(), 2);
    EXPECT_FALSE(ab.at(1).at(0).toBool());
    EXPECT_EQ(aux.count(), 1);
    EXPECT_EQ(aux.at(0).at(0).toInt(), -1);
    EXPECT_EQ(link.count(), 1);
    EXPECT_EQ(midi.count(), 1);
    EXPECT_EQ(stream.count(), 1);
    EXPECT_EQ(record.count(), 1);
}

// What a hand-edited or older INI file holds: every value as text.
TEST_F(SettingsStore, TextValuesInTheIniFile)
{
    writeIni("captureDeviceName=Capture 1\n"
             "captureIxorVideoMode=1752184370\n"
             "captureQuality=42\n"
             "captureFormatIndex=x\n"
             "captureVideo=false\n"
             "captureTimeLine=true\n"
             "isABMode=true\n"
             "midiEnabled=false\n"
             "profileAutosave=0\n"
             "streamDisplayStatus=1\n"
             "recordDisplayStatus=yes\n"
             "switcher7button3=abc\n"
             "switcher7button4=12\n"
             "switcher7button5cameraMapped=false\n"
             "switcher7button6mappedCameraModelName=Studio Camera\n"
             "switcher7cameraPreviewOutputAux=2\n"
             "switcher7upstreamKeySizeLink=false\n"
             "SidebarSettings_SidebarPalleteIndex=3\n"
             "SidebarSettings_PaletteName_Audio=true\n"
             "CurrentTabIndex=1\n"
             "ipAddress=10.0.0.9\n");
    Settings& s = store();
    // Starts with a text that the file does not contain: a missing folder key has to replace it
    // with an empty string once the settings as a whole count as stored.
    QString device, folder = "unchanged?", project;
    uint32_t mode = 0;
    int quality = 0, format = 5;
    bool video = false, timeLine = false;
    ASSERT_TRUE(s.getCaptureSettings(device, mode, quality, folder, project, format, video, timeLine));
    EXPECT_EQ(device, "Capture 1");
    EXPECT_EQ(mode, 1752184370u);
    EXPECT_EQ(quality, 42);
    // The "x" of the file is no number, which gives 0 and not the 5 the variable held before.
    EXPECT_EQ(format, 0);
    EXPECT_EQ(folder, "");
    // The file says false, but the getter reports this flag as set whatever is stored.
    EXPECT_TRUE(video);
    EXPECT_TRUE(timeLine);
    EXPECT_TRUE(s.isABMode());
    EXPECT_FALSE(s.getMidiEnabled());
    EXPECT_FALSE(s.getProfileAutosave());
    EXPECT_TRUE(s.getStreamDisplayStatus());
    // A text counts as false when it is empty, "0" or "false", by the rules of QVariant. That is
    // why "yes" turns the flag on, as "1" does.
    EXPECT_TRUE(s.getRecordDisplayStatus());
    EXPECT_EQ(s.getButtonExternalInput(7, 3), 3); // not a number: the button's own index
    EXPECT_EQ(s.getButtonExternalInput(7, 4), 12);
    // For button 5 the file has the flag but no name, and a false flag alone means no camera.
    // Button 6 has a name without a flag, and there the name decides.
    EXPECT_EQ(s.getButtonCameraMapped(7, 5), "None");
    EXPECT_EQ(s.getButtonCameraMapped(7, 6), "Studio Camera");
    EXPECT_EQ(s.getCameraPreviewOutputAux(7), 2);
    EXPECT_FALSE(s.getUpstreamKeySizeLink(7));
    EXPECT_EQ(s.getCurrentSidebarPalletIndex(), 3);
    EXPECT_TRUE(s.getPaletteVisibility("Audio"));
    EXPECT_EQ(s.getCurrentTabIndex(), 1);
    EXPECT_EQ(s.address(), "10.0.0.9");

    // An empty device name still counts as stored settings, so the getter returns true here,
    // unlike on an empty store.
    writeIni("captureDeviceName=\ncaptureTimeLine=false\n");
    ASSERT_TRUE(s.getCaptureSettings(device, mode, quality, folder, project, format, video, timeLine));
    EXPECT_EQ(device, "");
    EXPECT_FALSE(timeLine);
}

// Warnings of the store, gathered while a test runs.
QStringList* g_warnings = nullptr;
// Qt takes a plain function as message handler, which cannot capture anything, so the list is
// reached through the global pointer. A test sets the pointer before it installs the handler and
// clears it after restoring the previous one. Messages of other types are dropped meanwhile.
void gatherWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (g_warnings && type == QtWarningMsg)
        g_warnings->append(text);
}

TEST_F(SettingsStore, ADamagedFileIsKeptAsideSaidOnceAndTheStoreStartsAfresh)
{
    QByteArray binary;
    // Gives the same bytes in every run. The factor is odd, so the low byte goes through all 256
    // values before it repeats, starting with 13, 252 and 235; zero bytes and line breaks are
    // among them.
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 7919 + 13) & 0xff));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"stray bracket line", "[General]\nipAddress=10.0.0.9\n[[[[\nmidiEnabled=false\n"},
        {"binary", binary},
        {"no section end", "[General\nipAddress=10.0.0.9\n"},
    };
    const QString file = store().fileName();
    const QString kept = file + QStringLiteral(".damaged");
    QDir().mkpath(QFileInfo(file).path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the copy from the previous case would still hold the name, and the next
        // damaged file would be kept under a numbered one.
        QFile::remove(kept);
        {
            // The inner scope closes the file, so that all its bytes are on disk before the store
            // is constructed.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        }
        QStringList warnings;
        g_warnings = &warnings;
        const QtMessageHandler previous = qInstallMessageHandler(gatherWarnings);
        // The constructor does the whole work: it finds the damage, moves the file aside and
        // warns. The handler is therefore installed around this one line.
        auto fresh = std::make_unique<Settings>();
        qInstallMessageHandler(previous);
        g_warnings = nullptr;

        ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
        EXPECT_TRUE(warnings.first().contains(kept)) << warnings.first().toStdString();
        QFile copy(kept);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), c.bytes) << "the damaged file is kept as it was";
        // Two of the files contain a readable address, 10.0.0.9. It is not salvaged: a damaged
        // file gives defaults throughout.
        EXPECT_EQ(fresh->address(), kDefaultAddress);
        EXPECT_TRUE(fresh->getMidiEnabled());

        // New values go to a sound file; the kept copy stays as it is, and the next start is quiet.
        fresh->setAddress(QStringLiteral("10.1.1.1"));
        fresh->sync();
        fresh.reset();
        QFile again(kept);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_EQ(again.readAll(), c.bytes);
        warnings.clear();
        g_warnings = &warnings;
        // The return value is ignored on purpose, since `previous` still holds the handler that
        // has to be put back.
        qInstallMessageHandler(gatherWarnings);
        auto next = std::make_unique<Settings>();
        qInstallMessageHandler(previous);
        g_warnings = nullptr;
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
        EXPECT_EQ(next->status(), QSettings::NoError);
        EXPECT_EQ(next->address(), QStringLiteral("10.1.1.1"));
    }
    QFile::remove(kept);
}

// An entry in place of the store's file that is no regular file (a FIFO, which blocked the start
// for good; a folder; a link to a device; a file far too large to be one) is kept aside, said
// once on stderr and once to the window (takeKeptFile), and the store starts afresh at once.
TEST_F(SettingsStore, AnEntryThatIsNoRegularFileIsKeptAsideAndNeverBlocks)
{
    const QString file = store().fileName();
    const QString kept = file + QStringLiteral(".damaged");
    QDir().mkpath(QFileInfo(file).path());
    const QByteArray name = QFile::encodeName(file);
    // `make` puts the odd entry in the place of the store's file and `isKept` recognises the same
    // kind of entry under the new name. The lambdas capture by reference and are called within
    // this test only.
    const struct {
        const char* name;
        std::function<bool()> make;
        std::function<bool(const QFileInfo&)> isKept;
    } cases[] = {
        {"fifo", [&] { return ::mkfifo(name.constData(), 0600) == 0; },
         [](const QFileInfo& i) {
             struct stat st {};
             // lstat looks at the entry itself, without following a link and without opening it;
             // opening a FIFO for reading would wait for a writer.
             return ::lstat(QFile::encodeName(i.filePath()).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
         }},
        {"folder", [&] { return QDir().mkdir(file); }, [](const QFileInfo& i) { return i.isDir(); }},
        {"device link", [&] { return QFile::link(QStringLiteral("/dev/zero"), file); },
         [](const QFileInfo& i) { return i.isSymLink() && i.symLinkTarget() == QLatin1String("/dev/zero"); }},
        {"huge", [&] {
             // Valid settings at the front, then stretched to 64 MiB. The content is sound, so the
             // size alone has to be the reason for setting the file aside.
             QFile f(file);
             return f.open(QIODevice::WriteOnly) && f.write("[General]\nipAddress=10.0.0.9\n") > 0 &&
                    f.resize(qint64(64) << 20);
         },
         [](const QFileInfo& i) { return i.isFile() && i.size() == (qint64(64) << 20); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left a regular file here, written by its sync(). mkfifo, mkdir and
        // link all fail if the name is taken.
        QFile::remove(file);
        ASSERT_TRUE(c.make());
        testsupport::FifoRelease guard(name.toStdString());
        QStringList warnings;
        g_warnings = &warnings;
        const QtMessageHandler previous = qInstallMessageHandler(gatherWarnings);
        QElapsedTimer clock;
        clock.start();
        auto fresh = std::make_unique<Settings>();
        const qint64 took = clock.elapsed();
        qInstallMessageHandler(previous);
        g_warnings = nullptr;
        // A true result would mean that something was waiting on the FIFO and had to be let go. It
        // is asked after the clock was read, so the time taken belongs to the constructor alone.
        EXPECT_FALSE(guard.release()) << "the store waited for a writer";
        EXPECT_LT(took, 5000);

        ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
        EXPECT_TRUE(warnings.first().contains(kept)) << warnings.first().toStdString();
        EXPECT_TRUE(c.isKept(QFileInfo(kept))) << "the entry is kept as it was";
        // Hands over the path and forgets it, so the window can ask at any time and tells the user
        // once.
        EXPECT_EQ(fresh->takeKeptFile(), kept);
        EXPECT_TRUE(fresh->takeKeptFile().isEmpty()) << "said once";
        EXPECT_EQ(fresh->address(), kDefaultAddress);
        fresh->setAddress(QStringLiteral("10.1.1.2"));
        fresh->sync();
        EXPECT_EQ(fresh->status(), QSettings::NoError);
        // The first save creates an ordinary file in the place that was cleared.
        EXPECT_TRUE(QFileInfo(file).isFile());
        fresh.reset();
        // QFile::remove does not delete a folder. The link to the device is no folder, so it goes
        // the other way and only the link itself is removed.
        if (QFileInfo(kept).isDir())
            QDir().rmdir(kept);
        else
            QFile::remove(kept);
    }
}

// A file set aside never replaces one kept before: the user's earlier settings in ".damaged" stay
// byte for byte, each later start that sets one aside (damaged content or past the size bound)
// keeps it under the next free name, and the note and takeKeptFile name that one.
TEST_F(SettingsStore, ASecondSetAsideKeepsTheFirstKeptCopy)
{
    const QString file = store().fileName();
    QDir().mkpath(QFileInfo(file).path());
    const QByteArray earlier = "[General]\nipAddress=10.9.9.9\nthe user's earlier settings\n";
    const QString first = file + QStringLiteral(".damaged");
    const QString second = file + QStringLiteral(".damaged-2");
    const QString third = file + QStringLiteral(".damaged-3");
    for (const QString& f : {file, first, second, third})
        QFile::remove(f);
    {
        QFile f(first);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(earlier);
    }
    // The cases build on one another: the first one's copy stays in place, so the second finds
    // both ".damaged" and ".damaged-2" taken and has to go on to ".damaged-3". A size of 0 means
    // that the file keeps the length of its bytes.
    const struct {
        const char* name;
        QByteArray bytes;
        qint64 size;
        QString kept;
    } cases[] = {
        {"damaged", "[General]\nipAddress=10.0.0.9\n[[[[\n", 0, second},
        {"huge", "[General]\nipAddress=10.0.0.8\n", qint64(20) << 20, third},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
            if (c.size) {
                ASSERT_TRUE(f.resize(c.size));
            }
        }
        QStringList warnings;
        g_warnings = &warnings;
        const QtMessageHandler previous = qInstallMessageHandler(gatherWarnings);
        auto fresh = std::make_unique<Settings>();
        qInstallMessageHandler(previous);
        g_warnings = nullptr;
        ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
        // The blank after the name is part of the search, so that a longer name such as
        // ".damaged-20" would not pass for ".damaged-2".
        EXPECT_TRUE(warnings.first().contains(QStringLiteral("kept as %1 ").arg(c.kept)))
            << warnings.first().toStdString();
        EXPECT_EQ(fresh->takeKeptFile(), c.kept);
        QFile kept(c.kept);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // Compares the front of the file only, because the copy of the second case goes on with
        // filler up to 20 MiB.
        EXPECT_TRUE(kept.read(c.bytes.size()) == c.bytes);
        QFile firstCopy(first);
        ASSERT_TRUE(firstCopy.open(QIODevice::ReadOnly));
        EXPECT_EQ(firstCopy.readAll(), earlier) << "the earlier kept copy is untouched";
        fresh.reset();
    }
    // Frees the names again, so that other tests which expect the plain ".damaged" get it whatever
    // the order of the run.
    for (const QString& f : {file, first, second, third})
        QFile::remove(f);
}

// A store whose file cannot be written (its folder's parent is a file, which stops root too) says
// so once a run, on the first write that fails, whether the program or the store's own update
// writes; what was set stays readable in this run.
TEST_F(SettingsStore, AStoreThatCannotBeWrittenSaysSoOnce)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a file, not a folder\n");
    }
    const QString config = blocker + QStringLiteral("/cfg");
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    setenv("XDG_CONFIG_HOME", config.toUtf8().constData(), 1);
    // Affects stores that are constructed from here on. The shared one keeps the file it was
    // opened with.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    // Puts the folder back when the test ends, also when an ASSERT leaves it early; the tests
    // after it would otherwise construct their stores on a path that cannot be written.
    struct Restore {
        QByteArray env;
        ~Restore()
        {
            setenv("XDG_CONFIG_HOME", env.constData(), 1);
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromUtf8(env));
        }
    } restore{before};

    for (const bool explicitSync : {true, false}) {
        SCOPED_TRACE(explicitSync ? "sync" : "update request");
        // A new store for each pass, since the one notice belongs to the object: the second pass
        // expects it again.
        Settings unwritable;
        ASSERT_TRUE(unwritable.fileName().startsWith(config)) << unwritable.fileName().toStdString();
        QSignalSpy said(&unwritable, &Settings::cannotSave);
        unwritable.setAddress(QStringLiteral("10.3.3.3"));
        if (explicitSync)
            unwritable.sync();
        else
            ASSERT_TRUE(said.wait(10000)) << "the store's own write";
        // In the first pass sync() fails and signals directly. In the second nothing is called:
        // QSettings schedules its own write through the event loop, and the spy waits up to 10
        // seconds for it.
        ASSERT_EQ(said.count(), 1);
        EXPECT_EQ(said.first().first().toString(), QDir::toNativeSeparators(unwritable.fileName()));
        EXPECT_TRUE(unwritable.saveFailed());
        EXPECT_EQ(unwritable.address(), QStringLiteral("10.3.3.3"));
        // Causes a second failing write, first by the explicit sync() and then by whatever the
        // event loop still has queued. Neither may signal again.
        unwritable.setMidiEnabled(false);
        unwritable.sync();
        QCoreApplication::processEvents();
        EXPECT_EQ(said.count(), 1) << "said once";
    }
    EXPECT_TRUE(QFileInfo(blocker).isFile());
}

TEST_F(SettingsStore, FoldersFallBackWhenTheyAreGone)
{
    Settings& s = store();
    QString gone;
    {
        // The folder is deleted at the end of this block, which leaves the store with a path that
        // existed when it was set.
        QTemporaryDir d;
        gone = d.path();
        s.setMediaPath(gone);
        s.setProfilePath(gone);
    }
    EXPECT_EQ(s.getMediaPath(), QDir::homePath());
    EXPECT_EQ(s.getProfilePath(), QDir::homePath());
    EXPECT_EQ(s.value("mediaPath").toString(), gone); // not rewritten

    // With example graphics installed they become the media fallback and a favourite.
    const QString examples = env().data.filePath("resources/Example Graphics");
    ASSERT_TRUE(testsupport::madeFolder(examples));
    QString found;
    ASSERT_TRUE(s.exampleGraphicsPath(found));
    EXPECT_EQ(found, QDir(examples).absolutePath());
    EXPECT_EQ(s.getMediaPath(), found);
    // The home folder and the examples; while the examples were missing, the list had the home
    // folder alone.
    EXPECT_EQ(s.getFavourites().size(), 2);
    EXPECT_EQ(s.getFavourites().last(), found);
    // Removed again because EmptyStoreGivesEveryDefault expects the home folder as media path and
    // fails if the examples are still there.
    QDir(examples).removeRecursively();

    // An invalid value has to stay invalid, so that a caller can tell it from a usable path, and a
    // folder that exists comes through unchanged.
    QVariant invalid;
    Settings::validatePath(invalid);
    EXPECT_FALSE(invalid.isValid());
    QVariant here(QDir::tempPath());
    Settings::validatePath(here);
    EXPECT_EQ(here.toString(), QDir::tempPath());
    EXPECT_EQ(Settings::pathForFileBrowser("/home/x/y"), "/home/x/y");
}

// One service "Order" in every file: each import merges into it and appends its own server, so
// the server list gives the import order and the key the last file imported.
QByteArray orderList(const char* server)
{
    // Uses `server` as key, server name and part of the URL: orderList("b") gives key "b" and
    // server "b". The text goes into the XML without escaping, so it has to be a plain word.
    return QByteArray("<streaming><service><name>Order</name><key>") + server +
           "</key><servers><server><name>" + server + "</name><url>rtmp://" + server +
           ".example/live</url></server></servers><profiles><profile><name>P</name><config><bitrate>1000"
           "</bitrate></config></profile></profiles></service></streaming>";
}

TEST_F(SettingsStore, StreamingListsAreImportedAtConstructionAndChangesSignal)
{
    QTemporaryDir appSupport;
    setenv("IXOR_APP_SUPPORT_DIR", appSupport.path().toUtf8().constData(), 1);
    const QString appDir = QString::fromStdString(Streaming::getAppStreamingDir());
    // Both folders are checked to lie in temporary ones before anything is written to them.
    ASSERT_TRUE(appDir.startsWith(appSupport.path())) << appDir.toStdString();
    ASSERT_TRUE(testsupport::madeFolder(appDir));
    const QString userDir = QString::fromStdString(Streaming::getUserStreamingDir());
    ASSERT_TRUE(userDir.startsWith(env().data.path())) << userDir.toStdString();
    ASSERT_TRUE(testsupport::madeFolder(userDir));
    // A short write counts as failure too, so a half-written list cannot be taken for a fault of
    // the import.
    auto write = [](const QString& path, const QByteArray& text) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    };
    ASSERT_TRUE(write(appDir + "/Streaming.xml", orderList("app")));
    // Written newest first; imported oldest first. Other files are not lists.
    for (auto [name, stamp] : {std::pair<const char*, const char*>{"b.xml", "2024-03-01 10:00:30"},
                               {"a.xml", "2024-03-01 10:00:10"},
                               {"c.xml", "2024-03-01 10:00:20"},
                               {"d.txt", "2024-03-01 10:00:00"}}) {
        // The base name of the file becomes its server, so "b.xml" adds "b". The text file holds a
        // valid list as well, and only its extension can keep "d" out.
        ASSERT_TRUE(write(userDir + "/" + name, orderList(QFileInfo(name).baseName().toUtf8().constData())));
        // Sets the modification time, on which the order depends: a at second 10, c at 20, b at
        // 30. The order a, c, b matches neither the names nor the order of writing, so it can only
        // come from the times. d.txt is older than all three and would come first if it were read.
        ASSERT_TRUE(outsidetool::ran(outsidetool::run("touch", {"-d", stamp, userDir + "/" + name}, outsidetool::within(10000))));
    }
    // A list that cannot be read is named on stderr with its reason; the others still import.
    ASSERT_TRUE(write(userDir + "/e.xml", "<streaming><service><name>Cut</name>"));
    // So is one past a bound, and none of it is taken.
    ASSERT_TRUE(write(userDir + "/f.xml", orderList("f").replace("<key>f</key>", "<key>" + QByteArray(5000, 'k') + "</key>")));
    // The oldest time puts f.xml first, while e.xml keeps the time of its writing and comes last.
    // The warnings below are expected in that order. The 5000 characters of its key are past the
    // bound of 4096 that the message names.
    ASSERT_TRUE(outsidetool::ran(outsidetool::run("touch", {"-d", "2024-03-01 09:00:00", userDir + "/f.xml"}, outsidetool::within(10000))));
    // The catalogue is shared by the whole program, and stores that earlier tests constructed may
    // have filled it, so it is emptied before the import is watched.
    Streaming::Settings& catalogue = Streaming::Settings::getInstance();
    catalogue.clearServices();

    QStringList warnings;
    g_warnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(gatherWarnings);
    auto fresh = std::make_unique<Settings>();
    qInstallMessageHandler(previous);
    g_warnings = nullptr;
    EXPECT_EQ(warnings,
              (QStringList{QStringLiteral("ixor-control: the streaming list %1/f.xml is not read: Service 1 of the list "
                                          "has a stream key longer than 4096 bytes (line 1).")
                               .arg(userDir),
                           QStringLiteral("ixor-control: the streaming list %1/e.xml is not read: The file is no "
                                          "well-formed XML: it breaks at line 1.")
                               .arg(userDir)}));
    // Connected after the construction, so the spy counts only what happens from now on.
    QSignalSpy changed(fresh.get(), &Settings::streamingSettingsChanged);
    // Refers to an entry inside the catalogue, so it is read before the imports further down
    // change the list.
    const Streaming::Settings::Service& order = catalogue.findServiceByName("Order");
    std::vector<std::string> servers;
    for (const auto& server : order.servers)
        servers.push_back(server.name);
    // The list that comes with the program goes first, then those of the user by age. Every import
    // appends its server, and the key is overwritten each time, which leaves "b" from the newest
    // file.
    EXPECT_EQ(servers, (std::vector<std::string>{"app", "a", "c", "b"}));
    EXPECT_EQ(order.key, "b");
    EXPECT_EQ(order.importDestination, Streaming::Settings::kImportUserFile);
    EXPECT_EQ(changed.count(), 0);

    // Later imports and removals signal once each.
    EXPECT_TRUE(catalogue.importFromString(orderList("later").toStdString(), Streaming::Settings::kImportUserFile));
    EXPECT_EQ(changed.count(), 1);
    std::vector<std::string> added;
    // A list from a device is not merged into the service of the same name but added as one of its
    // own, "Order 1". The names come back in `added`, and with them removeDynamicServices takes
    // exactly these entries away again.
    EXPECT_TRUE(catalogue.importFromString(orderList("device").toStdString(),
                                           Streaming::Settings::kImportFerryLinkDevice, &added));
    EXPECT_EQ(added, std::vector<std::string>{"Order 1"});
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(catalogue.removeDynamicServices(added));
    EXPECT_EQ(changed.count(), 3);
    // A list without a service is refused and changes nothing, so it gives no signal.
    EXPECT_FALSE(catalogue.importFromString("<streaming/>", Streaming::Settings::kImportUserFile));
    EXPECT_EQ(changed.count(), 3);
    catalogue.clearServices();
    // Emptying the catalogue does not signal either, although its content changes; a receiver
    // learns of it only by asking.
    EXPECT_EQ(changed.count(), 3);
    // Every Settings constructed later would import these lists again, so they are removed before
    // the next test.
    QDir(userDir).removeRecursively();

    // A store that is gone is never signalled.
    fresh.reset();
    // Passes if the import runs through: a destroyed store that was still registered with the
    // catalogue would be called here.
    EXPECT_TRUE(catalogue.importFromString(orderList("gone").toStdString(), Streaming::Settings::kImportUserFile));
    catalogue.clearServices();
    unsetenv("IXOR_APP_SUPPORT_DIR");
}

} // namespace
