// The File menu's profile entries and flows against a fake switcher: file names, the current
// file, the compatibility popups, the item dialog, broken and unwritable files, disconnects and
// cancels, with the file and item dialogs answered as an operator would.
#include "FileDialog.h"
#include "MenuOperator.h"
#include "PopupAnswers.h"
#include "ProfileClock.h"
#include "ProfileDialogItems.h"
#include "ProfileMenu.h"
#include "ProfileTaskSupport.h"
#include "Settings.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace {

// The fixture's clock starts here, so a case that leaves the time alone gets files stamped
// "2026-05-14 14-03-09" and can compare whole file names.
const QDateTime kNow(QDate(2026, 5, 14), QTime(14, 3, 9));
// An area the fake switcher takes, so that the file has something to restore.
const QByteArray kSettings = "<Settings/>";

// One taskStatusChanged signal as it arrived; the fixture appends them in order, so the first and
// last entries can be checked as well as the sequence.
struct Status {
    ProfileMenu::TaskStatus status;
    float progress;
};

// Puts a real ProfileMenu on a shown window, with the fake switcher behind it and a temporary
// folder as the profile path. Members are destroyed in reverse order of declaration, so the window
// and its children go before the fake switcher, and the folder goes last.
class Menu : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings is one instance shared by the whole process, so a value left by an earlier case
        // is overwritten before the menu is built.
        Settings::getInstance()->setProfileAutosave(false);
        Settings::getInstance()->setProfilePath(dir.path());
        // The source reads the member at each call, so a case moves time forward just by assigning
        // now.
        ProfileClock::setSourceForTesting([this] { return now; });
        fileMenu = window.menuBar()->addMenu(QStringLiteral("&File"));
        menu = new ProfileMenu(&window, fileMenu);
        // The connection has no context object and captures the fixture; it ends when TearDown
        // deletes the menu, while statuses still exists.
        QObject::connect(menu, &ProfileMenu::taskStatusChanged,
                         [this](ProfileMenu::TaskStatus s, float p) { statuses.push_back({s, p}); });
        window.resize(800, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Counted before the menu gets the interface, so the difference seen in TearDown is what
        // the menu, its dialog and its tasks still hold.
        rootRefs = fake.root.refs();
        menu->setInterface(&fake.root);
    }
    void TearDown() override
    {
        // The items dialog (the window's) keeps its last tree, and an ended task is deleted later,
        // holding the switcher until then: the fake lives in the case, so the case ends once
        // every holder has let go of it.
        ProfileDialogItems* items = menu->itemsDialog();
        // The dialog pointer has to be fetched before this, because it is reached through the
        // menu. Deleting the dialog by hand drops its tree now instead of at the window's
        // destruction, which would come too late for the count below; the window forgets a child
        // that is deleted first.
        delete menu;
        delete items;
        EXPECT_TRUE(testsupport::waitUntil(
            [this] {
                // Deferred deletions are sent explicitly, because simply processing events may
                // leave those posted from an outer loop level pending, and the ended task would
                // keep its reference.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return fake.root.refs() == rootRefs;
            },
            30000))
            << fake.root.refs() - rootRefs << " references to the switcher still held";
        // The installed source captures this fixture, so it has to go before the fixture does.
        ProfileClock::setSourceForTesting({});
    }
    // Leaves out the Saving and Restoring reports, whose number depends on progress, so a finished
    // task reads as its outcome followed by Idle.
    QList<ProfileMenu::TaskStatus> statusList() const
    {
        QList<ProfileMenu::TaskStatus> list;
        for (const Status& s : statuses)
            if (s.status != ProfileMenu::TaskSaving && s.status != ProfileMenu::TaskRestoring)
                list << s.status;
        return list;
    }
    // Waits for a task to have reported Idle as its last status. Clear statuses before starting a
    // second task in the same case: the Idle of the previous one would otherwise satisfy the check
    // before the new task has begun.
    bool idleAgain(int ms = 10000)
    {
        return testsupport::waitUntil(
            [this] { return !statuses.empty() && statuses.back().status == ProfileMenu::TaskIdle && !menu->isTaskRunning(); },
            ms);
    }
    // Plain files of any suffix, sorted by name, so a stray file shows up in a comparison.
    // Expected lists must be in the same order: "Show 2026-05-14 14-03-10 2.xml" precedes "Show
    // 2026-05-14 14-03-10.xml" because a space sorts before a dot.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Builds a tree for the fake switcher and fills it from text in memory, so a case can enter
    // the restore flow at loadFromFileEnded without a file or a load task.
    QSharedPointer<ProfileTree> readTree(const QByteArray& xml)
    {
        QSharedPointer<ProfileTree> tree = ProfileTask::createTree(&fake.root);
        QXmlStreamReader reader(xml);
        tree->fromXml(QString(), reader);
        return tree;
    }

    QTemporaryDir dir;
    QDateTime now = kNow;
    FakeSwitcher fake;
    QMainWindow window;
    QMenu* fileMenu = nullptr;
    ProfileMenu* menu = nullptr;
    int rootRefs = 0;
    std::vector<Status> statuses;
};

TEST(MenuNames, StampsAndTheCurrentFile)
{
    const QDateTime t(QDate(2024, 5, 1), QTime(14, 3, 9));
    // The suffix comes off, then one trailing stamp with its optional counter, then the new stamp
    // and the suffix as typed go on. So "Show 2023-01-02 03-04-05 2.xml" is cut to "Show" before
    // it is stamped. A 1999 date is not taken for a stamp and stays part of the name, and an empty
    // name gets no leading space.
    struct Case {
        QString chosen, written;
    } stamps[] = {
        {"/p/Show.xml", "/p/Show 2024-05-01 14-03-09.xml"},
        {"/p/.xml", "/p/2024-05-01 14-03-09.xml"},
        // Every character of the name is kept; only the suffix follows the stamp.
        {"/p/Show.v2.xml", "/p/Show.v2 2024-05-01 14-03-09.xml"},
        {"/p/show v1.2", "/p/show v1.2 2024-05-01 14-03-09.xml"},
        {"/p/show v1.2.XML", "/p/show v1.2 2024-05-01 14-03-09.XML"},
        {"/p/a.b.c 2023-01-02 03-04-05.xml", "/p/a.b.c 2024-05-01 14-03-09.xml"},
        // Without the suffix Restore would not list the file; an old stamp is replaced.
        {"/p/Show", "/p/Show 2024-05-01 14-03-09.xml"},
        {"/p/show1.XML", "/p/show1 2024-05-01 14-03-09.XML"},
        {"/p/Show 2023-01-02 03-04-05.xml", "/p/Show 2024-05-01 14-03-09.xml"},
        {"/p/Show 2023-01-02 03-04-05 2.xml", "/p/Show 2024-05-01 14-03-09.xml"},
        {"/p/Show 2023-01-02 03-04-05", "/p/Show 2024-05-01 14-03-09.xml"},
        {"/p/Show 1999-01-02 03-04-05.xml", "/p/Show 1999-01-02 03-04-05 2024-05-01 14-03-09.xml"},
    };
    for (const Case& c : stamps)
        EXPECT_EQ(ProfileMenu::stampedPath(c.chosen, t), c.written);
    // The way back removes a single stamp, the last one, so a file with two keeps the first. It is
    // stricter about the suffix than stamping is: with ".XML" the stamp stays on.
    struct Restored {
        QString path, current;
    } restored[] = {
        {"/p/Show 2024-05-01 14-03-09.xml", "/p/Show.xml"},
        {"/p/Show.xml", "/p/Show.xml"},
        {"/p/Show 1999-01-01 00-00-00.xml", "/p/Show 1999-01-01 00-00-00.xml"},
        {"/p/Show 2024-05-01 14-03-09.XML", "/p/Show 2024-05-01 14-03-09.XML"},
        {"/p/A 2024-05-01 14-03-09 2024-06-01 10-00-00.xml", "/p/A 2024-05-01 14-03-09.xml"},
    };
    for (const Restored& r : restored)
        EXPECT_EQ(ProfileMenu::unstampedPath(r.path), r.current);
}

TEST_F(Menu, EntriesKeysAndEnabling)
{
    QStringList texts;
    // A separator has no text of its own, so it is written as "-" to make the grouping part of the
    // comparison.
    for (QAction* a : fileMenu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, QStringList({"Restore", "-", "Save", "Save As", "-", "Autosave"}));
    EXPECT_EQ(menu->restoreAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    EXPECT_EQ(menu->saveAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(menu->saveAsAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    EXPECT_TRUE(menu->autosaveAction()->isCheckable());
    EXPECT_FALSE(menu->autosaveAction()->isChecked());
    // Toggling the entry has to reach both the stored setting and the autosave object, which are
    // checked separately.
    menu->autosaveAction()->setChecked(true);
    EXPECT_TRUE(Settings::getInstance()->getProfileAutosave());
    EXPECT_TRUE(menu->autosave().isEnabled());
    menu->autosaveAction()->setChecked(false);

    // Each key opens its flow's file dialog (a fresh window each: a closed panel leaves the
    // offscreen window without keyboard focus).
    for (const QKeySequence& keys : {QKeySequence(QStringLiteral("Ctrl+R")), QKeySequence(QStringLiteral("Ctrl+S")),
                                     QKeySequence(QStringLiteral("Ctrl+Shift+S"))}) {
        QMainWindow keyWindow;
        // Declared after its window, so it is destroyed before the window whose menu bar it fills.
        ProfileMenu keyMenu(&keyWindow, keyWindow.menuBar()->addMenu(QStringLiteral("&File")));
        keyMenu.setInterface(&fake.root);
        keyWindow.resize(400, 300);
        keyWindow.show();
        keyWindow.activateWindow();
        // Shortcuts are delivered to the active window, so a key sent before activation would be
        // lost and look like a missing shortcut.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&keyWindow));
        bool opened = false;
        // Queued before the key is sent, so it runs from whichever event loop turns next, the
        // dialog's own included. The result is recorded before the dialogs are closed, since the
        // list of running ones is what it is read from.
        QTimer::singleShot(0, [&] {
            testsupport::waitUntil([] { return !FileDialog::running().isEmpty(); }, 5000);
            opened = !FileDialog::running().isEmpty();
            FileDialog::closeAllRunning();
        });
        QTest::keySequence(&keyWindow, keys);
        // Waits longer than the 5000 ms inside the callback, so the callback can give its own
        // verdict first.
        testsupport::waitUntil([&] { return opened; }, 6000);
        EXPECT_TRUE(opened) << keys.toString().toStdString();
    }

    // Without a switcher the three flows are unavailable; setting the interface again has to bring
    // them back on the same menu.
    menu->setInterface(nullptr);
    EXPECT_FALSE(menu->restoreAction()->isEnabled());
    EXPECT_FALSE(menu->saveAction()->isEnabled());
    EXPECT_FALSE(menu->saveAsAction()->isEnabled());
    menu->setInterface(&fake.root);
    EXPECT_TRUE(menu->saveAsAction()->isEnabled());
}

TEST_F(Menu, SaveAsThenSaveWriteStampedFilesBesideTheChosenOne)
{
    Operator op;
    // The answers are queued before the entry is triggered, because the dialogs open during the
    // flow. The 1 accepts the item dialog and a 0 would reject it, as with QDialog's result codes.
    op.chooseFile(path(QStringLiteral("Show.xml"))).answerItems(menu->itemsDialog(), 1);
    menu->saveAsAction()->trigger();
    ASSERT_TRUE(idleAgain());
    EXPECT_TRUE(op.done());
    EXPECT_EQ(files(), QStringList({"Show 2026-05-14 14-03-09.xml"}));
    // The current file is the chosen name without a stamp, which is what lets the next Save put a
    // fresh stamp on the same base name.
    EXPECT_EQ(menu->currentPath(), path(QStringLiteral("Show.xml")));
    EXPECT_EQ(statusList(), QList<ProfileMenu::TaskStatus>({ProfileMenu::TaskSucceeded, ProfileMenu::TaskIdle}));
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front().status, ProfileMenu::TaskSaving);
    EXPECT_EQ(Settings::getInstance()->getProfilePath(), dir.path());

    // "Save" now writes directly, without any dialog, a second later and again in the same second.
    statuses.clear();
    // Both saves below happen at 14:03:10. The first takes the plain stamped name, and the second
    // finds it taken and gets " 2" before the suffix.
    now = kNow.addSecs(1);
    menu->saveAction()->trigger();
    ASSERT_TRUE(idleAgain());
    // Without this the Idle of the save just finished would end the next wait early.
    statuses.clear();
    menu->saveAction()->trigger();
    ASSERT_TRUE(idleAgain());
    EXPECT_EQ(files(), QStringList({"Show 2026-05-14 14-03-09.xml", "Show 2026-05-14 14-03-10 2.xml",
                                    "Show 2026-05-14 14-03-10.xml"}));
    EXPECT_EQ(menu->currentPath(), path(QStringLiteral("Show.xml")));
}

TEST_F(Menu, ANameChosenWithoutTheSuffixIsSavedAsAProfileThatRestoreLists)
{
    Operator op;
    op.chooseFile(path(QStringLiteral("show1"))).answerItems(menu->itemsDialog(), 1);
    menu->saveAsAction()->trigger();
    ASSERT_TRUE(idleAgain());
    EXPECT_TRUE(op.done());
    const QStringList listed = QDir(dir.path()).entryList({QStringLiteral("*.xml")}, QDir::Files);
    EXPECT_EQ(listed, QStringList({"show1 2026-05-14 14-03-09.xml"}));
    // The unfiltered list equals the filtered one, so nothing was left under the bare name
    // "show1".
    EXPECT_EQ(files(), listed);
    EXPECT_EQ(menu->currentPath(), path(QStringLiteral("show1.xml")));

    // Saved as a name that carries a stamp already: one stamp, the new one.
    statuses.clear();
    // Sixty seconds move the stamp from 14-03-09 to 14-04-09, so the two saves cannot collide and
    // no counter appears.
    now = kNow.addSecs(60);
    op.chooseFile(path(QStringLiteral("show1 2025-01-02 03-04-05"))).answerItems(menu->itemsDialog(), 1);
    menu->saveAsAction()->trigger();
    ASSERT_TRUE(idleAgain());
    EXPECT_TRUE(op.done());
    EXPECT_EQ(files(), QStringList({"show1 2026-05-14 14-03-09.xml", "show1 2026-05-14 14-04-09.xml"}));
}

// Answers Yes to every question a message box asks while it lives, and keeps the texts.
class ReplaceQuestions {
public:
    // Polls from a timer because a message box blocks its caller in a nested event loop, where
    // timers still fire. The timer is a member, so the connection and the polling end with this
    // object.
    ReplaceQuestions()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                // A box that is still visible at the next 5 ms tick has been dealt with already,
                // and the mark keeps its text from being recorded twice.
                if (!box || !box->isVisible() || box->property("answered").toBool())
                    continue;
                // Marked before the click, which may run further code while the box still exists.
                box->setProperty("answered", true);
                asked << box->text();
                // A box without a Yes button is accepted instead, so that an unexpected one shows
                // up in asked rather than hanging the case.
                if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                    yes->click();
                else
                    box->accept();
            }
        });
        m_timer.start();
    }
    QStringList asked;

private:
    QTimer m_timer;
};

// Save As writes a new stamped file beside the chosen name: a file of the chosen name, the
// name the stamp gives included, is kept as it was, so the dialog asks nothing about replacing.
TEST_F(Menu, SaveAsToAnExistingNameKeepsThatFileWritesANewOneAndAsksNothing)
{
    // The last case is the collision: the stamp in the chosen name is replaced by the clock's,
    // which is the same one, so the result is the existing name and the new file gets " 2".
    struct Case {
        const char* name;
        QStringList existing; // each holding its own name
        QString chosen;
        QString written;
    } cases[] = {
        {"a new name", {}, "Show.xml", "Show 2026-05-14 14-03-09.xml"},
        {"an earlier save", {"a.b.c 2026-12-31 14-26-01.xml"}, "a.b.c 2026-12-31 14-26-01.xml",
         "a.b.c 2026-05-14 14-03-09.xml"},
        {"a name without its stamp", {"Show.xml"}, "Show.xml", "Show 2026-05-14 14-03-09.xml"},
        {"the name the stamp gives", {"Show 2026-05-14 14-03-09.xml"}, "Show 2026-05-14 14-03-09.xml",
         "Show 2026-05-14 14-03-09 2.xml"},
    };
    for (const Case& c : cases) {
        // The rounds share one folder, so the files of the previous round are removed before the
        // next set is laid out.
        for (const QString& name : files())
            ASSERT_TRUE(QFile::remove(path(name)));
        for (const QString& name : c.existing) {
            QFile f(path(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Each file holds its own name as content, so overwriting or swapping one is visible
            // when it is read back below.
            f.write(name.toUtf8());
        }
        statuses.clear();
        ReplaceQuestions questions;
        Operator op;
        op.chooseFile(path(c.chosen)).answerItems(menu->itemsDialog(), 1);
        menu->saveAsAction()->trigger();
        ASSERT_TRUE(idleAgain()) << c.name;
        EXPECT_TRUE(op.done()) << c.name;
        EXPECT_TRUE(questions.asked.isEmpty()) << c.name << ": " << questions.asked.join('|').toStdString();
        EXPECT_EQ(statusList(), QList<ProfileMenu::TaskStatus>({ProfileMenu::TaskSucceeded, ProfileMenu::TaskIdle}))
            << c.name;
        QStringList expected = c.existing;
        expected << c.written;
        // Brought into the order files() returns, since the new file may sort before the existing
        // one, as "… 14-03-09 2.xml" does.
        expected.sort();
        EXPECT_EQ(files(), expected) << c.name;
        for (const QString& name : c.existing) {
            QFile f(path(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), name.toUtf8()) << c.name;
        }
        QFile written(path(c.written));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_TRUE(written.readAll().contains("<Profile")) << c.name;
    }
}

TEST_F(Menu, ARestoreAppliesTheChosenTreeAndTheCurrentFileLosesItsStamp)
{
    const QString stamped = path(QStringLiteral("Show 2024-05-01 14-03-09.xml"));
    QFile f(stamped);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Version 2.0 and this product name match the fake switcher as it stands, so no compatibility
    // popup is expected on the way to the item dialog.
    f.write("<?xml version=\"1.0\"?>\n<Profile majorVersion=\"2\" minorVersion=\"0\" product=\"IXOR Television 1\">" +
            kSettings + "</Profile>\n");
    f.close();
    Operator op;
    op.chooseFile(stamped).answerItems(menu->itemsDialog(), 1);
    // Has to exist before the trigger, so that it can catch and answer a popup raised during the
    // flow.
    PopupAnswers popups;
    menu->restoreAction()->trigger();
    ASSERT_TRUE(idleAgain());
    EXPECT_EQ(popups.titles, QStringList());
    EXPECT_EQ(statusList(), QList<ProfileMenu::TaskStatus>({ProfileMenu::TaskSucceeded, ProfileMenu::TaskIdle}));
    EXPECT_EQ(menu->currentPath(), path(QStringLiteral("Show.xml")));
    // Save and restore share one item dialog, so the mode has to be switched for each flow.
    EXPECT_FALSE(menu->itemsDialog()->isSaveMode());
}

TEST_F(Menu, ProductAndVersionChecks)
{
    const QString wrongProduct = QStringLiteral("The file you are trying to restore is from an\n%1");
    const QString wrongFile = QStringLiteral("Restore failed");
    const QString wrongVersion = QStringLiteral("The file you are trying to restore is from\na different IXOR software version");
    // Each row gives the switcher's product, the root attributes, the popup titles expected,
    // whether the item dialog follows, and the reboot flag it is given. A missing or unknown
    // product stops the flow, while a different known product or version just warns and goes on.
    // The two Extreme products accept each other's files without a popup, and those are the rows
    // with the reboot flag set.
    struct Case {
        const char* name;
        uint32_t switcher;
        QByteArray root;
        QStringList titles;
        bool dialog;
        bool reboot;
    } cases[] = {
        {"same", VynFourCC("IXt1"), R"(majorVersion="2" minorVersion="0" product="IXOR Television 1")", {}, true, false},
        {"no product", VynFourCC("IXt1"), R"(majorVersion="2" minorVersion="0")", {wrongFile}, false, false},
        {"unknown product name", VynFourCC("IXt1"), R"(majorVersion="2" minorVersion="0" product="Other")", {wrongFile}, false, false},
        {"other product", VynFourCC("IXt1"), R"(majorVersion="2" minorVersion="0" product="IXOR Studio 1")",
         {wrongProduct.arg("IXOR Studio 1")}, true, false},
        {"pair, one way", VynFourCC("IXe1"), R"(majorVersion="2" minorVersion="0" product="IXOR Extreme ISO")", {}, true, true},
        {"pair, other way", VynFourCC("IXe2"), R"(majorVersion="2" minorVersion="0" product="IXOR Extreme")", {}, true, true},
        {"pair name shown elsewhere", VynFourCC("IXt1"), R"(majorVersion="2" minorVersion="0" product="IXOR Extreme ISO")",
         {wrongProduct.arg("IXOR Extreme ISO (Extreme family)")}, true, false},
        {"newer minor", VynFourCC("IXt1"), R"(majorVersion="2" minorVersion="1" product="IXOR Television 1")", {wrongVersion}, true, false},
        {"older major", VynFourCC("IXt1"), R"(majorVersion="1" minorVersion="0" product="IXOR Television 1")", {wrongVersion}, true, false},
        {"no version", VynFourCC("IXt1"), R"(product="IXOR Television 1")", {wrongVersion}, true, false},
        {"minor beyond 32 bits signed", VynFourCC("IXt1"), R"(majorVersion="2" minorVersion="4294967295" product="IXOR Television 1")",
         {wrongVersion}, true, false},
        {"major wrapping to 2", VynFourCC("IXt1"), R"(majorVersion="4294967298" minorVersion="0" product="IXOR Television 1")",
         {wrongVersion}, true, false},
    };
    // The two large numbers guard the parsing. 4294967298 is 2^32 + 2, which cut to 32 bits would
    // be 2 and pass as the right major version; 4294967295 read as a signed 32-bit value would be
    // -1 and look older than minor version 0.
    for (const Case& c : cases) {
        // Set before the tree is built and checked, since both work against the fake switcher.
        fake.setProduct(c.switcher);
        QSharedPointer<ProfileTree> tree = readTree("<Profile " + c.root + ">" + kSettings + "</Profile>");
        bool shown = false;
        Operator op;
        // Rejecting the dialog means that no restore starts, so the rounds do not affect each
        // other. The callback runs while the dialog is open and records that it appeared.
        op.answerItems(menu->itemsDialog(), 0, [&] { shown = true; });
        PopupAnswers popups;
        // The popups and the item dialog are over by the time this returns, so the checks below
        // need no wait.
        menu->loadFromFileEnded(true, tree);
        EXPECT_EQ(popups.titles, c.titles) << c.name;
        EXPECT_EQ(shown, c.dialog) << c.name;
        // The dialog object is reused, so when it was not shown the flag may still be that of an
        // earlier round.
        if (c.dialog) {
            EXPECT_EQ(menu->itemsDialog()->canRebootRestoringVideoMode, c.reboot) << c.name;
        }
    }
}

TEST_F(Menu, ARecordingOrStreamingSwitcherIsToldToTheDialog)
{
    // The two states differ on purpose of the check: equal values would not reveal flags that had
    // been swapped.
    fake.offerRecording(true);
    fake.offerStreaming(false);
    Operator op;
    op.answerItems(menu->itemsDialog(), 0);
    menu->loadFromFileEnded(true, readTree(R"(<Profile majorVersion="2" minorVersion="0" product="IXOR Television 1">)" + kSettings + "</Profile>"));
    EXPECT_TRUE(menu->itemsDialog()->switcherRecording);
    EXPECT_FALSE(menu->itemsDialog()->switcherStreaming);
}

TEST_F(Menu, ABrokenProfileSaysWhereItBreaksAndChangesNothing)
{
    const QString current = path(QStringLiteral("Current.xml"));
    // A finished save makes Current.xml the current file.
    Operator first;
    first.chooseFile(current).answerItems(menu->itemsDialog(), 1);
    menu->saveAsAction()->trigger();
    ASSERT_TRUE(idleAgain());
    const QStringList before = files();

    const QString broken = path(QStringLiteral("Broken.xml"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?>\n<Profile majorVersion=\"2\">\n<Settings>\n</Profile>\n");
    f.close();
    statuses.clear();
    bool dialogShown = false;
    Operator op;
    op.chooseFile(broken).answerItems(menu->itemsDialog(), 0, [&] { dialogShown = true; });
    PopupAnswers popups;
    menu->restoreAction()->trigger();
    // Waits for the popup rather than with idleAgain, because a restore that stops at loading
    // reports no status at all.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !popups.titles.isEmpty() && !menu->isTaskRunning(); }));
    EXPECT_EQ(popups.titles, QStringList({"Restore failed"}));
    ASSERT_EQ(popups.descriptions.size(), 1);
    EXPECT_TRUE(popups.descriptions.first().contains(broken)) << popups.descriptions.first().toStdString();
    EXPECT_TRUE(popups.descriptions.first().contains(QStringLiteral("line 4"))) << popups.descriptions.first().toStdString();
    // Gives a dialog that might still open late the time to do so before its absence is checked.
    testsupport::settle(50);
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(statuses.empty()) << "nothing was restored";
    EXPECT_EQ(fake.root.callCount("SetVideoMode"), 0u);
    EXPECT_EQ(menu->currentPath(), current);
    // The one extra file is Broken.xml, written by the case itself.
    EXPECT_EQ(files().size(), before.size() + 1);
}

// A profile that holds nothing this switcher takes (no area at all, only elements no node reads)
// says so, naming the file, instead of opening an empty item dialog; nothing is restored.
TEST_F(Menu, AProfileWithNothingToRestoreSaysSo)
{
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"no area", ""},
        {"only unknown elements", "<Unknown a='1'><Deeper/></Unknown><Other/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("Nothing.xml"));
        QFile f(file);
        // Both rounds write to the same path, so the content of the first has to be cut off.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Product and version match, so the empty content is the one thing that can stop the flow,
        // and no compatibility popup mixes into the titles.
        f.write("<?xml version=\"1.0\"?>\n<Profile majorVersion=\"2\" minorVersion=\"0\" product=\"IXOR Television 1\">" +
                c.body + "</Profile>\n");
        f.close();
        statuses.clear();
        bool dialogShown = false;
        Operator op;
        op.chooseFile(file).answerItems(menu->itemsDialog(), 1, [&] { dialogShown = true; });
        PopupAnswers popups;
        menu->restoreAction()->trigger();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !popups.titles.isEmpty() && !menu->isTaskRunning(); }));
        EXPECT_EQ(popups.titles, QStringList({"Nothing to restore"}));
        ASSERT_EQ(popups.descriptions.size(), 1);
        EXPECT_TRUE(popups.descriptions.first().contains(file + " holds nothing that this switcher can restore"))
            << popups.descriptions.first().toStdString();
        testsupport::settle(50);
        EXPECT_FALSE(dialogShown);
        EXPECT_TRUE(statuses.empty()) << "nothing was restored";
    }
}

TEST_F(Menu, ASaveIntoAnUnwritableFolderSaysSaveFailedWithThePath)
{
    // The chosen folder is replaced by a plain file while the item dialog is open.
    QDir().mkpath(path(QStringLiteral("sub")));
    Operator op;
    // The folder still exists when the file is chosen and is gone when the task writes, so the
    // failure comes from the save task and not from the file dialog.
    op.chooseFile(path(QStringLiteral("sub/Show.xml"))).answerItems(menu->itemsDialog(), 1, [this] {
        QDir(path(QStringLiteral("sub"))).removeRecursively();
        QFile plain(path(QStringLiteral("sub")));
        plain.open(QIODevice::WriteOnly);
    });
    PopupAnswers popups;
    menu->saveAsAction()->trigger();
    ASSERT_TRUE(idleAgain());
    // The popup is waited for on its own, as it need not be up yet when Idle is reported.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !popups.titles.isEmpty(); }));
    EXPECT_EQ(popups.titles, QStringList({"Save failed"}));
    // The message has to name the stamped file that could not be written, not the name that was
    // chosen.
    const QString written = path(QStringLiteral("sub/Show 2026-05-14 14-03-09.xml"));
    EXPECT_TRUE(popups.descriptions.first().contains(written)) << popups.descriptions.first().toStdString();
    EXPECT_EQ(statusList(), QList<ProfileMenu::TaskStatus>({ProfileMenu::TaskFailed, ProfileMenu::TaskIdle}));
    // "sub" is now the plain file put in place of the folder, and no partly written profile lies
    // beside it.
    EXPECT_EQ(files(), QStringList({"sub"}));
}

TEST_F(Menu, DisconnectingDuringTheItemDialogRejectsItAndDisablesTheEntries)
{
    QSignalSpy finished(menu->itemsDialog(), &QDialog::finished);
    // Fires inside the item dialog's event loop, while the call below is still waiting for an
    // answer. No operator is set up here, so the disconnect is what has to close the dialog.
    QTimer::singleShot(20, menu, [this] { menu->onDisconnect(); });
    menu->loadFromFileEnded(true, readTree(R"(<Profile majorVersion="2" minorVersion="0" product="IXOR Television 1">)" + kSettings + "</Profile>"));
    EXPECT_FALSE(menu->itemsDialog()->isVisible());
    ASSERT_EQ(finished.count(), 1);
    // Zero is QDialog's Rejected, so the flow ends as if the operator had cancelled.
    EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
    EXPECT_FALSE(menu->restoreAction()->isEnabled());
    EXPECT_FALSE(menu->saveAction()->isEnabled());
    EXPECT_FALSE(menu->saveAsAction()->isEnabled());
    // The dialog was rejected before a restore task began, so there is no status, not even a
    // failure.
    EXPECT_TRUE(statuses.empty());
}

TEST_F(Menu, CancellingARestoreEndsWithFailedThenIdleAndSetsTheCurrentFile)
{
    // The hook holds the restore in the middle of its walk: entered tells the case that the walk
    // has arrived, and released lets it go on.
    std::atomic<bool> entered{false}, released{false};
    auto* slow = new HookNode(QStringLiteral("Slow"));
    slow->appendProperty(new ProfilePropertyU32(QStringLiteral("v"), 1));
    slow->onToApi = [&](HookNode* n) {
        holdWalk(n, entered, released);
        return 0;
    };
    QSharedPointer<ProfileTree> tree = hookTree(&fake.root, {slow});
    tree->fromApi(QString());
    markRead(tree->rootNode());
    // The product has to match the fake switcher's, or a compatibility popup would come first with
    // nothing here to answer it.
    tree->rootNode()->getProperty(QStringLiteral("product"))->setValue(VynFourCC("IXt1"));
    Operator op;
    op.answerItems(menu->itemsDialog(), 1);
    menu->loadFromFileEnded(true, tree);
    // Cancelling before the walk has been entered would test a task that had not started its work.
    ASSERT_TRUE(testsupport::waitUntil([&] { return entered.load(); }));
    menu->cleanUp();
    // The tree was handed straight to loadFromFileEnded and no file was chosen, so the current
    // path stays empty.
    EXPECT_TRUE(menu->currentPath().isEmpty());
    ASSERT_TRUE(idleAgain());
    // Set after Idle has been seen, which shows that the cancel does not depend on the hook being
    // released.
    released = true;
    EXPECT_EQ(statusList(), QList<ProfileMenu::TaskStatus>({ProfileMenu::TaskFailed, ProfileMenu::TaskIdle}));
}

} // namespace
