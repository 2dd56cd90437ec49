// The About tab of a legacy unit over a scripted connection: the name row by connection kind,
// name checks and their error dialog, the software rows and update offer with confirmations,
// the language list from the packages or the unit, and the documents it opens.
#include "IxorAboutTab.h"

#include "AppSettingsStore.h"
#include "CardButtons.h"
#include "FirmwarePackage.h"
#include "LegacyAboutDialogs.h"
#include "ScriptedIxorConnection.h"
#include "SetupValidators.h"
#include "TabTestHelpers.h"
#include "VynLegacyProducts.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tabtest;

namespace {

namespace LP = Vyn::LegacyProducts;
constexpr int U = IxorConnection::AdjustOverUsb;
constexpr int N = IxorConnection::AdjustOverNetwork;

// GoogleTest builds a new fixture for each test, so a test starts with its own window and no tab
// or dialog left from the one before.
class AboutTabTest : public ::testing::Test {
protected:
    // The window has to be shown before a tab goes into it, because the tests set focus and send
    // key and mouse events to the widgets inside.
    void SetUp() override
    {
        window.resize(900, 700);
        window.show();
    }
    // The resource location is set through a static call and so outlasts the test that changed it.
    // The language test points it at a temporary folder that is deleted when the test ends, so it
    // is reset here for the tests that follow.
    void TearDown() override { VynResourceFinder::ResourceDescription::setResourceLocation(std::string()); }

    // The window owns the tab once it is the central widget. A second call replaces the tab, and
    // Qt hides the old one and deletes it later, so a pointer from an earlier call must not be
    // used after the next. The connection stays with the caller.
    IxorAboutTab* build(ScriptedIxorConnection& connection)
    {
        auto* tab = new IxorAboutTab(&connection, &window);
        window.setCentralWidget(tab);
        return tab;
    }

    QMainWindow window;
};

// Creates an empty file together with its missing parent folders. The ASSERT ends this helper
// alone and not the test that called it; the failure is still recorded against that test.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST_F(AboutTabTest, NameOverTheNetworkIsReadOnlyUnderAUsbMessage)
{
    ScriptedIxorConnection connection(LP::kSwitcherA1, N);
    IxorAboutTab* tab = build(connection);
    // The scripted connection starts out with the name "Studio A"; the other name tests rely on
    // the same starting value.
    EXPECT_EQ(tab->nameEdit()->text(), QStringLiteral("Studio A"));
    EXPECT_FALSE(tab->nameEdit()->isEnabled());
    // Over the network the refresh button is not built at all, so the lookup by object name gives
    // null and not a disabled button.
    EXPECT_EQ(tab->findChild<QObject*>(QStringLiteral("nameRefreshButton")), nullptr);
    QLabel* message = labelWithText(tab, QStringLiteral("Connect using USB to adjust the device name"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(messageIconCount(message), 1);
}

TEST_F(AboutTabTest, NameOverUsbIsEditableTrackedAndRefreshed)
{
    ScriptedIxorConnection connection(LP::kSwitcherA1, U);
    IxorAboutTab* tab = build(connection);
    EXPECT_EQ(labelWithText(tab, QStringLiteral("Connect using USB to adjust the device name")), nullptr);
    EXPECT_TRUE(tab->nameEdit()->isEnabled());
    // This compares pointers: the field must use the very validator object that nameVerifier()
    // hands out, not an equal copy.
    EXPECT_EQ(tab->nameEdit()->validator(), IxorAboutTab::nameVerifier());
    EXPECT_EQ(tab->settingsStatus(), SettingsPage::SettingsUnchanged);

    // Key events go through the validator and the edit signals as a user's typing does. The cursor
    // is first moved to the end, so that " 2" is appended to "Studio A".
    tab->nameEdit()->setFocus();
    tab->nameEdit()->end(false);
    QTest::keyClicks(tab->nameEdit(), QStringLiteral(" 2"));
    EXPECT_EQ(tab->nameEdit()->text(), QStringLiteral("Studio A 2"));
    EXPECT_EQ(tab->changeFlags(), IxorAboutTab::DeviceNameChanged);
    EXPECT_EQ(tab->settingsStatus(), SettingsPage::SettingsChanged);
    // Two backspaces take away the two typed characters, and the text equals the name read again.
    // The change flag must then fall back to 0, so it reflects a comparison with the name read and
    // not merely that something was typed.
    QTest::keyClick(tab->nameEdit(), Qt::Key_Backspace);
    QTest::keyClick(tab->nameEdit(), Qt::Key_Backspace);
    EXPECT_EQ(tab->changeFlags(), 0);
    EXPECT_EQ(tab->settingsStatus(), SettingsPage::SettingsUnchanged);
    // With no change pending, applyChanges() returns false and sends nothing. False therefore also
    // means that there was nothing to write, not just that a write failed.
    EXPECT_FALSE(tab->applyChanges());
    EXPECT_TRUE(connection.writes.isEmpty());

    // The name changes on the connection behind the tab's back. The refresh must read it again,
    // drop the unsaved "typed" and leave no change flagged, since field and unit agree once more.
    connection.name = QStringLiteral("Studio B");
    auto* refresh = tab->findChild<FlatImageButton*>(QStringLiteral("nameRefreshButton"));
    ASSERT_NE(refresh, nullptr);
    tab->nameEdit()->setText(QStringLiteral("typed"));
    refresh->click();
    EXPECT_EQ(tab->nameEdit()->text(), QStringLiteral("Studio B"));
    EXPECT_EQ(tab->changeFlags(), 0);
}

TEST_F(AboutTabTest, ChangedNamesAreCheckedOnSaveAndWrittenLiterally)
{
    struct Case {
        QString name;
        bool accepted;
        QString reason; // said below the request to check the name
    };
    const QString longest = QString(31, QChar(0x00E9)) + QLatin1Char('a'); // 63 bytes of UTF-8
    // A pasted line break shows as a space: it is named, never written.
    const QString breakReason = QStringLiteral(
        "The Label holds a control character or a line break, which a label cannot hold; remove it to save the label.");
    // The accepted names mark the limits: one of exactly 63 bytes, and one with markup, an
    // ampersand and quotes. An empty name and a space at either end get the general request alone,
    // while a control character also gets the reason below it.
    const Case cases[] = {
        {longest, true, {}},
        {QStringLiteral("<b>Studio</b> & \"C\""), true, {}},
        {QString(), false, {}},
        {QStringLiteral(" Studio"), false, {}},
        {QStringLiteral("Studio "), false, {}},
        {QStringLiteral("Studio\nB"), false, breakReason},
        {QStringLiteral("Studio\r\nB"), false, breakReason},
        {QStringLiteral("Studio\tB"), false, breakReason},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ScriptedIxorConnection connection(LP::kSwitcherA1, U);
        IxorAboutTab* tab = build(connection);
        // setText() does not turn text away for failing the validator, so names that typing could
        // not produce still reach the check made on save.
        tab->nameEdit()->setText(c.name);
        ASSERT_EQ(tab->changeFlags(), IxorAboutTab::DeviceNameChanged);
        // Save stays usable so that the check below can explain a refused name.
        EXPECT_EQ(tab->settingsStatus(), SettingsPage::SettingsChanged);
        // Checking and writing are separate steps: validateDeviceNameChanges() decides and opens
        // the error dialog, and applyChanges() writes. The test goes on to the write just for
        // accepted names, as a caller has to.
        EXPECT_EQ(tab->validateDeviceNameChanges(), c.accepted);
        const auto dialogs = openDialogs<Legacy::DeviceNameErrorDialog>(window);
        if (c.accepted) {
            EXPECT_TRUE(dialogs.isEmpty());
            EXPECT_TRUE(tab->applyChanges());
            // The connection logs a write as "name:" followed by the text. The log must show the
            // name with its markup and quotes unescaped, and exactly one write.
            EXPECT_EQ(connection.writes, QStringList{QStringLiteral("name:") + c.name});
        } else {
            ASSERT_EQ(dialogs.size(), 1);
            EXPECT_EQ(dialogs.front()->titleLabel()->text(), QStringLiteral("Error"));
            // The dialog has two layouts. Without a reason the request is its single text; with a
            // reason the request moves up to the heading and the reason becomes the body.
            if (c.reason.isEmpty()) {
                EXPECT_EQ(dialogs.front()->textLabel()->text(), QStringLiteral("Please check the device name."));
            } else {
                EXPECT_EQ(dialogs.front()->headingLabel()->text(), QStringLiteral("Please check the device name."));
                // Non-breaking spaces in the body are turned into plain ones before comparing, so
                // the wording is checked and not where the lines may break.
                EXPECT_EQ(dialogs.front()->bodyLabel()->text().replace(QChar(0xA0), QLatin1Char(' ')), c.reason);
            }
            EXPECT_TRUE(connection.writes.isEmpty());
            EXPECT_EQ(dialogs.front()->closeButton()->text(), QStringLiteral("Close"));
            // The QPointer turns null when the dialog is destroyed, which lets the wait below see
            // the deletion without touching a dead object. A dialog left over would also upset the
            // count of open dialogs in the next case.
            QPointer<QWidget> dialog = dialogs.front();
            dialogs.front()->closeButton()->click();
            EXPECT_TRUE(waitDeleted(dialog));
        }
    }
}

TEST_F(AboutTabTest, NameEditRefusesInputPastSixtyThreeBytesAndFailedWritesFailTheSave)
{
    ScriptedIxorConnection connection(LP::kSwitcherA1, U);
    IxorAboutTab* tab = build(connection);
    // These are 32 characters but 63 bytes, as é takes two bytes in UTF-8: 31 × 2 + 1 = 63. One
    // more ASCII letter makes 64 and must be refused, which shows that the limit counts bytes and
    // not characters.
    const QString longest = QString(31, QChar(0x00E9)) + QLatin1Char('a');
    tab->nameEdit()->setText(longest);
    tab->nameEdit()->setFocus();
    tab->nameEdit()->end(false);
    QTest::keyClicks(tab->nameEdit(), QStringLiteral("x"));
    EXPECT_EQ(tab->nameEdit()->text(), longest);

    // The text differs from the name read, so a write is tried. Its failure must come back as
    // false from applyChanges(), with the name on the connection left as it was.
    connection.writesSucceed = false;
    EXPECT_FALSE(tab->applyChanges());
    EXPECT_EQ(connection.name, QStringLiteral("Studio A"));
}

TEST_F(AboutTabTest, SoftwareRowsFollowCurrencyVersionAndConnection)
{
    // The expected release comes from the same function the application uses, so the table holds
    // for whatever release is being built.
    const QString release = AppDefaults::aboutRelease();
    // An empty rowLabel means that the value row is not checked for that case, and an empty
    // alertLabel that there must be no update offer. Both kind and firmwareOptions take connection
    // kinds, with -1 as the setting under which these cases offer updates over USB and network
    // alike.
    struct Case {
        const char* what;
        bool firmware;
        bool language;
        QString version;
        QString shownLanguage;
        int kind;
        int firmwareOptions;
        QString rowLabel;
        QString rowValue;
        QString alertLabel;
        QString alertText;
        QString button;
        QString message;
    };
    // Outdated firmware offers the release, and an outdated language offers that language by name.
    // If the language shown is unknown, the offer falls back to a software update. The last case
    // has outdated firmware too, but the unit is on the network and updates need USB, so a message
    // takes the place of the offer.
    const Case cases[] = {
        {"current with a version", true, true, QStringLiteral("2.1"), QString(), U, -1,
         QStringLiteral("Software version:"), QStringLiteral("2.1"), QString(), QString(), QString(), QString()},
        {"current without a version", true, true, QString(), QString(), U, -1, QStringLiteral("Software version:"),
         release, QString(), QString(), QString(), QString()},
        {"firmware out of date", false, true, QStringLiteral("2.0"), QStringLiteral("de"), U, -1,
         QStringLiteral("Current version:"), QStringLiteral("2.0"), QStringLiteral("Available update:"), release,
         QStringLiteral("Update Software"), QString()},
        {"firmware out of date, no version", false, true, QString(), QString(), N, -1, QString(), QString(),
         QStringLiteral("Available update:"), QStringLiteral("Version ") + release, QStringLiteral("Update Software"),
         QString()},
        {"language out of date", true, false, QStringLiteral("2.1"), QStringLiteral("de"), U, -1,
         QStringLiteral("Current version:"), QStringLiteral("2.1"), QStringLiteral("Available update for:"),
         QStringLiteral("Deutsch"), QStringLiteral("Update Language"), QString()},
        {"language out of date, language unknown", true, false, QStringLiteral("2.1"), QString(), U, -1,
         QStringLiteral("Current version:"), QStringLiteral("2.1"), QStringLiteral("Available update:"), release,
         QStringLiteral("Update Software"), QString()},
        {"packed release of a network unit, current", true, true, QStringLiteral("0000050100300a"), QString(), N, -1,
         QStringLiteral("Software version:"), QStringLiteral("5.0.1 (build 48)"), QString(), QString(), QString(),
         QString()},
        {"packed release of a network unit, out of date", false, true, QStringLiteral("00000400000901"), QString(), N,
         -1, QStringLiteral("Current version:"), QStringLiteral("4.0.0 (build 9)"), QStringLiteral("Available update:"),
         release, QStringLiteral("Update Software"), QString()},
        {"update only over USB", false, true, QStringLiteral("2.0"), QString(), N, U, QStringLiteral("Software:"),
         release, QString(), QString(), QString(), QStringLiteral("Connect using USB to update software")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedIxorConnection connection(0x6311, c.kind);
        connection.firmwareCurrent = c.firmware;
        connection.languageCurrent = c.language;
        connection.version = c.version;
        connection.firmwareOptions = c.firmwareOptions;
        // The unit lists no languages of its own here, so the name "Deutsch" in the offer has to
        // come from the code of the language shown.
        connection.setLanguages({}, c.shownLanguage);
        IxorAboutTab* tab = build(connection);
        if (!c.rowLabel.isEmpty())
            EXPECT_EQ(rowValue(tab, c.rowLabel), c.rowValue);
        // A unit that reports no version must not get a "Current version:" row with nothing in it;
        // the row is left out.
        if (c.version.isEmpty())
            EXPECT_EQ(labelWithText(tab, QStringLiteral("Current version:")), nullptr);
        if (c.alertLabel.isEmpty()) {
            EXPECT_EQ(tab->updateAlert().alert, nullptr);
        } else {
            // This is an ASSERT because the lines below use the pointer; going on with a null
            // alert would crash the run in place of failing one test.
            ASSERT_NE(tab->updateAlert().alert, nullptr);
            EXPECT_NE(labelWithText(tab, c.alertLabel), nullptr);
            EXPECT_EQ(tab->updateAlert().alert->text(), c.alertText);
            EXPECT_EQ(qobject_cast<QPushButton*>(tab->updateAlert().response)->text(), c.button);
        }
        if (!c.message.isEmpty())
            EXPECT_NE(labelWithText(tab, c.message), nullptr);
    }
}

TEST_F(AboutTabTest, SoftwareUpdateIsAskedBeforeItIsRequested)
{
    // Both rounds follow the same path: refuse the offer first, then accept it. The file system
    // flag changes just the wording of the question.
    for (bool compatible : {true, false}) {
        SCOPED_TRACE(compatible);
        ScriptedIxorConnection connection(LP::kSwitcherA1, U);
        connection.firmwareCurrent = false;
        connection.fileSystemCompatible = compatible;
        IxorAboutTab* tab = build(connection);
        // The spy belongs to the tab of this round, so its count starts from zero again for the
        // second value of the flag.
        QSignalSpy requested(tab, &IxorAboutTab::firmwareUpdateRequested);
        auto* offer = qobject_cast<QPushButton*>(tab->updateAlert().response);
        ASSERT_NE(offer, nullptr);

        offer->click();
        auto dialogs = openDialogs<Legacy::ConfirmFirmwareUpdateDialog>(window);
        ASSERT_EQ(dialogs.size(), 1);
        Legacy::ConfirmFirmwareUpdateDialog* dialog = dialogs.front();
        EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Software Update"));
        // If the file systems are compatible, the question is the dialog's single text. Otherwise
        // it becomes the heading, with the advice to save a copy of the files as the body.
        if (compatible) {
            EXPECT_EQ(dialog->textLabel()->text(), QStringLiteral("Would you like to update the software?"));
        } else {
            EXPECT_EQ(dialog->headingLabel()->text(), QStringLiteral("Would you like to update the software?"));
            EXPECT_EQ(bodyText(dialog),
                      QStringLiteral("Make sure you have saved a copy of your files before updating."));
        }
        EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("No"));
        EXPECT_EQ(dialog->saveButton()->text(), QStringLiteral("Yes"));
        QPointer<QWidget> guard = dialog;
        dialog->cancelButton()->click();
        EXPECT_TRUE(waitDeleted(guard));
        // Clicking the offer or answering No must not send the signal. The request goes out after
        // Yes and just once, as the count of 1 further down shows.
        EXPECT_EQ(requested.count(), 0);

        // The offer must still work after a refusal. A count of one dialog also shows that the
        // refused one is gone and was not kept for reuse.
        offer->click();
        dialogs = openDialogs<Legacy::ConfirmFirmwareUpdateDialog>(window);
        ASSERT_EQ(dialogs.size(), 1);
        guard = dialogs.front();
        dialogs.front()->saveButton()->click();
        EXPECT_TRUE(waitDeleted(guard));
        EXPECT_EQ(requested.count(), 1);
        // The offer is no change of settings.
        EXPECT_EQ(tab->settingsStatus(), SettingsPage::SettingsUnchanged);
    }
}

TEST_F(AboutTabTest, LanguagesComeFromThePackagesAndLoadAfterConfirmation)
{
    QTemporaryDir resources;
    ASSERT_TRUE(resources.isValid());
    // The file names carry a product number and a language code. The Spanish package has the
    // number 6312, so a unit 0x6311 must not offer it.
    for (const char* file : {"data-6311-en-us.bin", "data-6311-de.bin", "data-6311-fr.bin", "data-6312-es.bin"})
        touch(resources.filePath(QString::fromLatin1(file)));
    // The location is set before the tab is built, so that the list of languages can be filled
    // from these files.
    VynResourceFinder::ResourceDescription::setResourceLocation(resources.path().toStdString());

    ScriptedIxorConnection connection(0x6311, U);
    // The unit names "xx" and "yy" itself. Neither may turn up in the offer, which shows that for
    // this product the packages decide; the language now shown, "de", still comes from the unit.
    connection.setLanguages({QStringLiteral("xx"), QStringLiteral("yy")}, QStringLiteral("de"));
    IxorAboutTab* tab = build(connection);
    // The offered list is ordered by code and includes the current language. The combo box below
    // leaves the current one out, as loading it again would change nothing.
    EXPECT_EQ(tab->offeredLanguages(),
              (QStringList{QStringLiteral("de"), QStringLiteral("en-us"), QStringLiteral("fr")}));
    EXPECT_EQ(rowValue(tab, QStringLiteral("Current:")), QStringLiteral("Deutsch"));
    SettingsComboBox* combo = tab->languageComboBox();
    ASSERT_NE(combo, nullptr);
    // The lambda reads the combo box afresh at each call, which matters because its entries change
    // after a choice and again after a load.
    auto items = [combo] {
        QStringList all;
        for (int i = 0; i < combo->count(); ++i)
            all << combo->itemText(i);
        return all;
    };
    const QString placeholder = QStringLiteral("Please select a language");
    EXPECT_EQ(items(), (QStringList{placeholder, QStringLiteral("English"), QStringLiteral("Français")}));
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_FALSE(tab->loadButton()->isEnabled());

    QSignalSpy requested(tab, &IxorAboutTab::languageUpdateRequested);
    // Index 2 is "Français" while the placeholder is at 0. Choosing it removes the placeholder and
    // moves the entry to index 1, so the check that follows goes by text and not by index.
    combo->setCurrentIndex(2);
    EXPECT_EQ(items(), (QStringList{QStringLiteral("English"), QStringLiteral("Français")}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Français"));
    EXPECT_TRUE(tab->loadButton()->isEnabled());

    tab->loadButton()->click();
    auto dialogs = openDialogs<Legacy::ConfirmLanguageUpdateDialog>(window);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs.front()->titleLabel()->text(), QStringLiteral("Language Update"));
    EXPECT_EQ(dialogs.front()->headingLabel()->text(), QStringLiteral("Update Switcher Language?"));
    EXPECT_EQ(bodyText(dialogs.front()), QStringLiteral("Updating the language will reboot your switcher."));
    EXPECT_EQ(dialogs.front()->cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialogs.front()->saveButton()->text(), QStringLiteral("Update"));
    QPointer<QWidget> guard = dialogs.front();
    dialogs.front()->cancelButton()->click();
    EXPECT_TRUE(waitDeleted(guard));
    EXPECT_EQ(requested.count(), 0);

    // Cancelling keeps the choice, so Load can be clicked again without selecting the language a
    // second time.
    tab->loadButton()->click();
    dialogs = openDialogs<Legacy::ConfirmLanguageUpdateDialog>(window);
    ASSERT_EQ(dialogs.size(), 1);
    guard = dialogs.front();
    dialogs.front()->saveButton()->click();
    EXPECT_TRUE(waitDeleted(guard));
    ASSERT_EQ(requested.count(), 1);
    // The signal carries the language code, not the name displayed in the combo box.
    EXPECT_EQ(requested.front().front().toString(), QStringLiteral("fr"));
    // Once requested, French counts as the current language although the test changed nothing on
    // the connection. German returns to the list, French leaves it, and the placeholder is back,
    // so Load is disabled until a new choice.
    EXPECT_EQ(rowValue(tab, QStringLiteral("Current:")), QStringLiteral("Français"));
    EXPECT_EQ(items(), (QStringList{placeholder, QStringLiteral("Deutsch"), QStringLiteral("English")}));
    EXPECT_FALSE(tab->loadButton()->isEnabled());
}

TEST_F(AboutTabTest, FontRenderingUnitsOfferTheirOwnLanguagesWithoutConfirmation)
{
    ScriptedIxorConnection connection(0x6313, N);
    // The unit itself supplies the languages here, and the empty second value stands for a
    // language that could not be read.
    connection.setLanguages({QStringLiteral("en-us"), QStringLiteral("de"), QStringLiteral("ja")}, QString());
    IxorAboutTab* tab = build(connection);
    // No language read: the default language counts as shown.
    EXPECT_EQ(rowValue(tab, QStringLiteral("Current:")), QStringLiteral("English"));
    SettingsComboBox* combo = tab->languageComboBox();
    ASSERT_NE(combo, nullptr);
    // Three languages less the current one, plus the placeholder, make three entries. English must
    // be missing although the unit never reported it as shown.
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->findText(QStringLiteral("English")), -1);

    QSignalSpy requested(tab, &IxorAboutTab::languageUpdateRequested);
    combo->setCurrentIndex(combo->findText(QStringLiteral("Deutsch")));
    tab->loadButton()->click();
    // For this unit the request leaves directly on the click. The signal must already be there,
    // and no dialog may be waiting for an answer.
    EXPECT_TRUE(openDialogs<Legacy::ConfirmLanguageUpdateDialog>(window).isEmpty());
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.front().front().toString(), QStringLiteral("de"));
}

TEST_F(AboutTabTest, LanguageSectionNeedsTwoLanguagesAndCurrentFirmware)
{
    // With one language there is nothing to switch to, so the section is left out altogether,
    // title included.
    ScriptedIxorConnection single(0x6313, U);
    single.setLanguages({QStringLiteral("en-us")}, QStringLiteral("en-us"));
    IxorAboutTab* tab = build(single);
    EXPECT_EQ(labelWithText(tab, QStringLiteral("Language Settings")), nullptr);
    EXPECT_EQ(tab->languageComboBox(), nullptr);

    // This unit reports two languages and still gets no combo box: for this product the unit's own
    // list does not count, in contrast to 0x6313.
    ScriptedIxorConnection none(LP::kSwitcherA1, U);
    none.setLanguages({QStringLiteral("en-us"), QStringLiteral("de")}, QStringLiteral("de"));
    tab = build(none);
    EXPECT_EQ(tab->languageComboBox(), nullptr);

    // Outdated firmware does not remove the section. The combo box is built but disabled along
    // with the label of the current language, so the pointer must be non-null here, unlike in the
    // two cases above.
    ScriptedIxorConnection outdated(0x6313, U);
    outdated.firmwareCurrent = false;
    outdated.setLanguages({QStringLiteral("en-us"), QStringLiteral("de")}, QStringLiteral("de"));
    tab = build(outdated);
    ASSERT_NE(tab->languageComboBox(), nullptr);
    EXPECT_FALSE(tab->languageComboBox()->isEnabled());
    EXPECT_FALSE(tab->currentLanguageLabel()->isEnabled());
}

TEST_F(AboutTabTest, DocumentsOpenFromBesideTheApplicationElseFromTheInstallation)
{
    QTemporaryDir beside;
    QTemporaryDir installation;
    ASSERT_TRUE(beside.isValid() && installation.isValid());
    // The licence lies in both folders, the readme beside the application and the manual in the
    // installation. That covers the preference for the first folder and the fallback to the
    // second.
    touch(beside.filePath(QStringLiteral("Documents/ReadMe.rtf")));
    touch(beside.filePath(QStringLiteral("Documents/License.rtf")));
    touch(installation.filePath(QStringLiteral("Documents/License.rtf")));
    touch(installation.filePath(QStringLiteral("Manuals/IXOR Live Manual.pdf")));

    ScriptedIxorConnection connection(0x6311, U);
    IxorAboutTab* tab = build(connection);
    QList<QUrl> opened;
    // The opener is replaced so that the clicks record their URLs and start no outside program. It
    // returns true to report the document as opened.
    tab->setDocumentOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    tab->setDocumentFolders(beside.path() + QLatin1Char('/'), installation.path() + QLatin1Char('/'));
    QButtonGroup* group = tab->documentButtons();
    ASSERT_NE(group, nullptr);

    // Captions centred line by line against the longest line.
    auto caption = [group](int id) {
        return qobject_cast<ImageGroupButton*>(group->button(id)->parentWidget())->caption()->text();
    };
    // The padding agrees with half the difference in length, rounded down, to the 11 characters of
    // "User Manual": 1 space for "IXOR Live" (9), 2 for "Readme" (6) and 2 for "License" (7).
    EXPECT_EQ(caption(IxorAboutTab::Manual), QStringLiteral(" IXOR Live\nUser Manual"));
    EXPECT_EQ(caption(IxorAboutTab::Readme), QStringLiteral("  Readme"));
    EXPECT_EQ(caption(IxorAboutTab::License), QStringLiteral("  License"));

    for (int id : {IxorAboutTab::Manual, IxorAboutTab::Readme, IxorAboutTab::License})
        QTest::mouseClick(group->button(id), Qt::LeftButton);
    const QList<QUrl> expected = {
        QUrl::fromLocalFile(installation.filePath(QStringLiteral("Manuals/IXOR Live Manual.pdf"))),
        QUrl::fromLocalFile(beside.filePath(QStringLiteral("Documents/ReadMe.rtf"))),
        QUrl::fromLocalFile(beside.filePath(QStringLiteral("Documents/License.rtf"))),
    };
    EXPECT_EQ(opened, expected);

    opened.clear();
    // The installation holds no readme, so after this removal neither folder has one. A missing
    // document must be passed over without calling the opener, and so must an id such as 7 that
    // belongs to no document.
    QFile::remove(beside.filePath(QStringLiteral("Documents/ReadMe.rtf")));
    tab->onDocumentClicked(IxorAboutTab::Readme);
    tab->onDocumentClicked(7);
    EXPECT_TRUE(opened.isEmpty());
}
