// The File menu and autosave together against the simulated switcher's media pool, the passes
// begun by the program's own period timer: a pass running when a Restore begins is cancelled
// without a word and has ended before the Restore touches the switcher, and a pass that falls due
// while the Restore runs waits for its end and then saves the restored state once. A switcher
// holding a clip it cannot hand over (valid, its frames gone) is still saved, by hand and by
// autosave: the file holds everything else, the box names the clip once, and a Restore of that
// file restores the rest.
#include "MediaTransferQueue.h"
#include "MenuOperator.h"
#include "PopupAnswers.h"
#include "ProfileAutosave.h"
#include "ProfileClock.h"
#include "ProfileIndicator.h"
#include "ProfileMediaPool.h"
#include "ProfileMenu.h"
#include "ProfileSimSupport.h"
#include "Settings.h"
#include "SimSession.h"
#include "TransferAnswers.h"
#include "TransferCache.h"
#include "VynSwitcherInterfaceIds.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPropertyAnimation>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

using namespace profilesim;

namespace {

const QDateTime kStart(QDate(2026, 5, 14), QTime(15, 41, 55));

// The studio's stills and clips (Opener with three frames and audio, Sting with two) on a small
// switcher in the studio's video mode.
sim::Topology studioPool()
{
    return studioPoolOnSmall(true);
}


class MenuMediaSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = beginAutosaveFolder(&now);
        ASSERT_FALSE(base.isEmpty()) << ProfileAutosaveTask::basePath().toStdString();
        Settings::getInstance()->setProfileAutosave(false);
        Settings::getInstance()->setProfilePath(dir.path());
        fileMenu = window.menuBar()->addMenu(QStringLiteral("&File"));
        menu = new ProfileMenu(&window, fileMenu);
        QObject::connect(menu, &ProfileMenu::taskStatusChanged,
                         [this](ProfileMenu::TaskStatus s, float) { statuses << s; });
        window.resize(800, 600);
        window.show();
    }
    void TearDown() override
    {
        ProfileDialogItems* items = menu->itemsDialog();
        menu->setInterface(nullptr);
        delete menu;
        delete items;
        bindTransfers(nullptr);
        Settings::getInstance()->setProfileAutosave(false);
        endAutosaveFolder(base);
    }
    // The end of the flow the menu runs: its last status idle and no task of it left.
    bool flowEnded(int ms = 120000)
    {
        return testsupport::waitUntil(
            [this] {
                return !statuses.isEmpty() && statuses.last() == ProfileMenu::TaskIdle && !menu->isTaskRunning();
            },
            ms);
    }
    QStringList saves() const
    {
        return QDir(base + QStringLiteral("/2026-05-14")).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir dir;
    QString base;
    QDateTime now = kStart;
    QMainWindow window;
    QMenu* fileMenu = nullptr;
    ProfileMenu* menu = nullptr;
    QList<ProfileMenu::TaskStatus> statuses;
};

TEST_F(MenuMediaSim, APassDueDuringARestoreWaitsForItsEndAndThenSavesOnce)
{
    testsupport::SimSession s(studioPool());
    ASSERT_TRUE(s.ok()) << s.error();
    bindTransfers(s.root());
    const QString show = dir.filePath(QStringLiteral("Show.xml"));
    ASSERT_TRUE(saveFrom(s.root(), show, 60000));
    const QString shownInput =
        xsel(show, QStringLiteral("string(/Profile/MixEffectBlocks/MixEffectBlock[1]/Program/@input)"));
    ASSERT_FALSE(shownInput.isEmpty());
    ASSERT_TRUE(changeProgram(s.root()));

    // A fresh cache, so the first pass has to fetch the media; the switcher holds back every
    // transfer until the first upload or the pool's clear, so that pass is still fetching when the
    // Restore begins.
    bindTransfers(nullptr);
    bindTransfers(s.root());
    sim::TransferAnswerOptions held;
    held.silent = true;
    ASSERT_TRUE(sim::SetSimTransferOptions(s.sim(), held));
    std::atomic<bool> released{false};
    sim::SimSwitcher& sw = s.sim();
    sw.SetIncomingObserver([&released](sim::SimSwitcher& from, const sim::RecordedAtom& a) {
        if (!released && (a.code == sim::FourCC("FTSD") || a.code == sim::FourCC("CLMP"))) {
            released = true;
            sim::SetSimTransferOptions(from, sim::TransferAnswerOptions());
        }
    });

    ProfileAutosave& autosave = menu->autosave();
    autosave.setPeriodForTesting(100);
    QStringList said;
    QObject::connect(&autosave, &ProfileAutosave::saveFailed, [&](const QString& e) { said << e; });
    bool restoring = false;
    int passesAliveAtRestoreStart = -1, duePasses = 0, passesBegunDuringRestore = 0;
    QObject::connect(menu, &ProfileMenu::taskStatusChanged, [&](ProfileMenu::TaskStatus st, float) {
        if (st == ProfileMenu::TaskRestoring && !restoring) {
            restoring = true;
            passesAliveAtRestoreStart = autosave.livePasses();
        } else if (st != ProfileMenu::TaskRestoring) {
            restoring = false;
        }
    });
    // After the service's own handler: what the period's end did while the Restore ran.
    QObject::connect(autosave.timer(), &QTimer::timeout, [&] {
        if (!restoring)
            return;
        ++duePasses;
        if (autosave.isPassRunning())
            ++passesBegunDuringRestore;
    });
    menu->setInterface(s.root());
    menu->autosaveAction()->setChecked(true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sw.atomCount(sim::FourCC("FTSU")) > 0; }, 60000))
        << "the first pass fetches media";
    ASSERT_TRUE(autosave.isPassRunning());

    PopupAnswers popups;
    Operator op;
    op.chooseFile(show).answerItems(menu->itemsDialog(), 1);
    menu->restoreAction()->trigger();
    ASSERT_TRUE(flowEnded());
    EXPECT_TRUE(statuses.contains(ProfileMenu::TaskSucceeded));
    EXPECT_EQ(passesAliveAtRestoreStart, 0) << "the running pass ended before the Restore began";
    EXPECT_GT(duePasses, 0) << "a pass fell due while the Restore ran";
    EXPECT_EQ(passesBegunDuringRestore, 0);

    // The pass that fell due runs after the Restore and saves the restored state, once.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !saves().isEmpty() && !autosave.isPassRunning(); }, 60000));
    int periods = 0;
    QObject::connect(autosave.timer(), &QTimer::timeout, [&] { ++periods; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return periods >= 2 && !autosave.isPassRunning(); }, 60000));
    ASSERT_EQ(saves().size(), 1) << saves().join(' ').toStdString();
    const QString saved = base + QStringLiteral("/2026-05-14/") + saves().first();
    EXPECT_EQ(xsel(saved, QStringLiteral("string(/Profile/MixEffectBlocks/MixEffectBlock[1]/Program/@input)")),
              shownInput);
    EXPECT_EQ(xsel(saved, QStringLiteral("count(/Profile/MediaPool/Clips/Clip/Frame[@path])")), QStringLiteral("5"));
    EXPECT_TRUE(said.isEmpty()) << said.join('\n').toStdString();
    EXPECT_TRUE(popups.titles.isEmpty()) << popups.titles.join('\n').toStdString();
    menu->autosaveAction()->setChecked(false);
    sw.SetIncomingObserver({});
}

// Save As keeps every character of the typed name: "show v1.2" is written as "show v1.2 <stamp>.xml",
// and the file holds what the switcher holds.
TEST_F(MenuMediaSim, SaveAsKeepsEveryCharacterOfTheTypedName)
{
    testsupport::SimSession s(studioPool());
    ASSERT_TRUE(s.ok()) << s.error();
    bindTransfers(s.root());
    menu->setInterface(s.root());
    Operator op;
    op.chooseFile(dir.filePath(QStringLiteral("show v1.2"))).answerItems(menu->itemsDialog(), 1);
    menu->saveAsAction()->trigger();
    ASSERT_TRUE(flowEnded());
    EXPECT_TRUE(op.done());
    const QStringList written = QDir(dir.path()).entryList({QStringLiteral("*.xml")}, QDir::Files);
    EXPECT_EQ(written, QStringList({"show v1.2 2026-05-14 15-41-55.xml"}));
    EXPECT_EQ(menu->currentPath(), dir.filePath(QStringLiteral("show v1.2.xml")));
    ASSERT_EQ(written.size(), 1);
    EXPECT_FALSE(xsel(dir.filePath(written.first()),
                      QStringLiteral("string(/Profile/MixEffectBlocks/MixEffectBlock[1]/Program/@input)"))
                     .isEmpty());
}

TEST_F(MenuMediaSim, AClipThatCannotBeReadIsNamedOnceAndEverythingElseIsSavedAndRestored)
{
    testsupport::SimSession s(studioPool());
    ASSERT_TRUE(s.ok()) << s.error();
    bindTransfers(s.root());
    ASSERT_TRUE(breakSting(s.sim(), s.root()));
    COMPtr<IVynSwitcherMediaPool> pool;
    ASSERT_TRUE(pool.queryFrom(s.root(), IID_IVynSwitcherMediaPool));
    COMPtr<IVynSwitcherClip> sting;
    ASSERT_EQ(pool->GetClip(1, sting.out()), S_OK);
    menu->setInterface(s.root());

    // By hand: Save As writes the profile and says what it left out, once; so does the footer.
    ProfileIndicator footer;
    QList<ProfileMenu::TaskStatus> statuses;
    QObject::connect(menu, &ProfileMenu::taskStatusChanged, &footer, &ProfileIndicator::update);
    const QMetaObject::Connection seen = QObject::connect(
        menu, &ProfileMenu::taskStatusChanged, [&](ProfileMenu::TaskStatus t, float) { statuses << t; });
    PopupAnswers popups;
    Operator op;
    op.chooseFile(dir.filePath(QStringLiteral("Show.xml"))).answerItems(menu->itemsDialog(), 1);
    menu->saveAsAction()->trigger();
    ASSERT_TRUE(flowEnded());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !popups.titles.isEmpty(); }));
    EXPECT_EQ(popups.titles, QStringList({"Not everything could be saved"}));
    EXPECT_FALSE(statuses.contains(ProfileMenu::TaskSucceeded));
    EXPECT_EQ(footer.state(), ProfileIndicator::StateSaveIncomplete);
    EXPECT_EQ(footer.resultLabel()->text(), QStringLiteral("Not Everything Saved"));
    footer.holdTimer()->stop();
    footer.fadeAnimation()->stop();
    QObject::disconnect(seen);
    const QString written = dir.filePath(QStringLiteral("Show 2026-05-14 15-41-55.xml"));
    ASSERT_TRUE(QFile::exists(written));
    const QString box = popups.descriptions.value(0);
    EXPECT_TRUE(box.contains(QDir::toNativeSeparators(written))) << box.toStdString();
    EXPECT_EQ(box.count(QStringLiteral("Clip 2 \"Sting\"")), 1) << box.toStdString();
    EXPECT_EQ(box.count(QStringLiteral("could not")), 1) << box.toStdString();
    EXPECT_EQ(xsel(written, QStringLiteral("count(/Profile/MediaPool/Stills/Still[@path])")), QStringLiteral("3"));
    EXPECT_EQ(xsel(written, QStringLiteral("count(/Profile/MediaPool/Clips/Clip[@index='0']/Frame[@path])")),
              QStringLiteral("3"));
    EXPECT_EQ(xsel(written, QStringLiteral("count(/Profile/MediaPool/Clips/Clip[@index='0']/Audio[@path])")),
              QStringLiteral("1"));
    EXPECT_EQ(xsel(written, QStringLiteral("count(/Profile/MediaPool/Clips/Clip[@index='1']/Frame)")),
              QStringLiteral("0"));
    EXPECT_EQ(xsel(written, QStringLiteral("count(/Profile/MixEffectBlocks)")), QStringLiteral("1"));

    // By autosave: the same, said once.
    QStringList incomplete, failed;
    {
        TestAutosave autosave;
        QObject::connect(&autosave, &ProfileAutosave::saveIncomplete, [&](const QString& t) { incomplete << t; });
        QObject::connect(&autosave, &ProfileAutosave::saveFailed, [&](const QString& t) { failed << t; });
        autosave.setEnabled(true);
        autosave.setSwitcher(s.root());
        ASSERT_TRUE(autosavePassEnded(autosave));
        autosave.setSwitcher(nullptr);
    }
    EXPECT_TRUE(failed.isEmpty()) << failed.join('\n').toStdString();
    ASSERT_EQ(incomplete.size(), 1);
    EXPECT_EQ(incomplete.first().count(QStringLiteral("Clip 2 \"Sting\"")), 1) << incomplete.first().toStdString();
    ASSERT_EQ(saves().size(), 1);
    EXPECT_EQ(xsel(base + QStringLiteral("/2026-05-14/") + saves().first(),
                   QStringLiteral("count(/Profile/MediaPool/Stills/Still[@path])")),
              QStringLiteral("3"));

    // A Restore of the file restores the rest: the stills and Opener whole, Sting left empty.
    QStringList failures;
    bool success = false;
    QString error;
    ASSERT_TRUE(restoreTo(s.root(), written, failures, success, nullptr, 120000, nullptr, &error));
    EXPECT_TRUE(success) << error.toStdString() << '\n' << failures.join('\n').toStdString();
    COMPtr<IVynSwitcherClip> opener;
    ASSERT_EQ(pool->GetClip(0, opener.out()), S_OK);
    bool valid = false, stingValid = true;
    uint32_t frames = 0;
    EXPECT_TRUE(opener->IsValid(&valid) == S_OK && valid);
    EXPECT_TRUE(opener->GetFrameCount(&frames) == S_OK && frames == 3) << frames;
    for (uint32_t f = 0; f < 3; ++f) {
        sim::StoredItem item;
        EXPECT_TRUE(sim::FindSimStoredItem(s.sim(), sim::ItemKey(0, 1, f), item)) << f;
    }
    EXPECT_TRUE(sting->IsValid(&stingValid) == S_OK && !stingValid);
    for (uint32_t still = 0; still < 3; ++still) {
        sim::StoredItem item;
        EXPECT_TRUE(sim::FindSimStoredItem(s.sim(), sim::ItemKey(0, 0, still), item)) << still;
    }
}

} // namespace
