// The transition control and its rate box against the simulated switcher: what each button sends,
// looks that change only from the switcher's reports, the pending style and the user model, the
// rate box's texts at two frame rates and its countdown during an auto transition.
#include "TransitionControlView.h"
#include "TransitionTestSupport.h"
#include "UserModel.h"

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

using Color = SwitcherControlButton::Color;

struct Panel {
    explicit Panel(IVynSwitcher* root) : view(0, nullptr)
    {
        view.setSwitcher(root);
        view.show();
    }
    TransitionControlView view;
};

// ---- rate box ------------------------------------------------------------------------------------

struct RateCase {
    const char* typed;
    int at25;
    int at30;
};

// The hundreds count seconds, the last two digits frames; digits after the separator are
// hundredths; results are clamped to 0..250.
const RateCase kRateCases[] = {
    {"1:05", 30, 35}, {"1.05", 30, 35},  {"105", 30, 35},    {"12", 12, 12},     {"75", 75, 75},
    {"1:5", 75, 80},  {":10", 10, 10},   {"2:", 50, 60},     {"9:99", 250, 250}, {"0:00", 0, 0},
    {"3", 3, 3},      {"250", 100, 110}, {"1:99", 124, 129},
};

TEST(RateBox, TurnsTypedTextsIntoFramesAtBothRatesAndKeepsTheOldValueShown)
{
    SwitcherFrameRate rate;
    SwitcherControlRateEditLineEdit::setFrameRate(&rate);
    for (int fps : {25, 30}) {
        rate.switcherVideoModeChanged(fps == 25 ? VynFourCC("10i0") : VynFourCC("10i9"));
        ASSERT_EQ(rate.getFrameRate(), fps);
        SwitcherControlRateEdit box(nullptr);
        box.show();
        box.setRate(12);
        const QString shown = box.lineEdit()->text();
        for (const RateCase& c : kRateCases) {
            QSignalSpy spy(&box, &SwitcherControlRateEdit::rateChanged);
            tx::typeRate(&box, QString::fromLatin1(c.typed));
            ASSERT_EQ(spy.count(), 1) << c.typed << " at " << fps;
            EXPECT_EQ(spy.at(0).at(0).toInt(), fps == 25 ? c.at25 : c.at30) << c.typed << " at " << fps;
            EXPECT_EQ(box.lineEdit()->text(), shown) << c.typed;
            EXPECT_EQ(box.rate(), 12);
        }
        // Without a digit the entry is no rate: nothing is sent (never 0 frames).
        for (const char* none : {"", ":", "."}) {
            QSignalSpy spy(&box, &SwitcherControlRateEdit::rateChanged);
            tx::typeRate(&box, QString::fromLatin1(none));
            EXPECT_EQ(spy.count(), 0) << none << " at " << fps;
            EXPECT_EQ(box.lineEdit()->text(), shown) << none;
        }
    }
    SwitcherControlRateEditLineEdit::setFrameRate(nullptr);
}

TEST(RateBox, ShowsReportsWithoutEmittingAndFollowsTheFrameRate)
{
    SwitcherFrameRate rate;
    SwitcherControlRateEditLineEdit::setFrameRate(&rate);
    rate.switcherVideoModeChanged(VynFourCC("10i0"));
    SwitcherControlRateEdit box(nullptr);
    QSignalSpy spy(&box, &SwitcherControlRateEdit::rateChanged);
    box.setRate(35);
    EXPECT_EQ(box.lineEdit()->text(), "1:10");
    box.setRate(30);
    EXPECT_EQ(box.lineEdit()->text(), "1:05");
    rate.switcherVideoModeChanged(VynFourCC("10i9"));
    EXPECT_EQ(box.lineEdit()->text(), "1:00");
    EXPECT_EQ(spy.count(), 0);
    SwitcherControlRateEditLineEdit::setFrameRate(nullptr);
}

TEST(RateBox, IgnoresEntriesWhileTheFrameRateIsUnknown)
{
    SwitcherFrameRate unknown;
    SwitcherControlRateEditLineEdit::setFrameRate(&unknown);
    ASSERT_LE(unknown.getFrameRate(), 0);
    SwitcherControlRateEdit box(nullptr);
    box.show();
    box.setRate(30);
    EXPECT_EQ(box.lineEdit()->text(), "");
    QSignalSpy spy(&box, &SwitcherControlRateEdit::rateChanged);
    tx::typeRate(&box, "1:05");
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(box.rate(), 30);
    SwitcherControlRateEditLineEdit::setFrameRate(nullptr);
}

TEST(RateBox, ReturnCommitsButNeverReachesTheDialogsDefaultButton)
{
    SwitcherFrameRate rate;
    SwitcherControlRateEditLineEdit::setFrameRate(&rate);
    rate.switcherVideoModeChanged(VynFourCC("10i0"));
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* box = new SwitcherControlRateEdit(&dialog);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setDefault(true);
    layout->addWidget(box);
    layout->addWidget(ok);
    dialog.show();
    QSignalSpy clicked(ok, &QPushButton::clicked);
    QSignalSpy rateSpy(box, &SwitcherControlRateEdit::rateChanged);
    tx::typeRate(box, "1:10");
    EXPECT_EQ(rateSpy.count(), 1);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    // Leaving the field commits the entry too.
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    box->lineEdit()->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "5");
    ok->setFocus();
    EXPECT_TRUE(waitUntil([&] { return rateSpy.count() == 2; }));
    SwitcherControlRateEditLineEdit::setFrameRate(nullptr);
}

// Only an entry the operator edited is sent: neither a click through the field nor leaving it
// after Return sends the shown value back, and the switcher's report is what the box shows.
TEST(RateBox, FocusLossCommitsOnlyAnEditedEntry)
{
    SwitcherFrameRate rate;
    SwitcherControlRateEditLineEdit::setFrameRate(&rate);
    rate.switcherVideoModeChanged(VynFourCC("10i0"));
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* box = new SwitcherControlRateEdit(&dialog);
    auto* other = new QPushButton("Other", &dialog);
    layout->addWidget(box);
    layout->addWidget(other);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    box->setRate(25);
    QSignalSpy spy(box, &SwitcherControlRateEdit::rateChanged);

    auto leave = [&] {
        box->lineEdit()->setFocus();
        other->setFocus();
        QApplication::processEvents();
    };
    leave();
    EXPECT_EQ(spy.count(), 0) << "a click through the field sent its value";

    tx::typeRate(box, "3:00");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 75);
    EXPECT_EQ(box->lineEdit()->text(), "1:00");
    leave();
    EXPECT_EQ(spy.count(), 1) << "leaving after Return sent the old value " << box->rate();

    box->setRate(75);
    EXPECT_EQ(box->lineEdit()->text(), "3:00");
    leave();
    EXPECT_EQ(spy.count(), 1);

    // An edit left without Return is still an entry.
    box->lineEdit()->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "2:00");
    other->setFocus();
    EXPECT_TRUE(waitUntil([&] { return spy.count() == 2; }));
    EXPECT_EQ(spy.at(1).at(0).toInt(), 50);
    SwitcherControlRateEditLineEdit::setFrameRate(nullptr);
}

// ---- transition control --------------------------------------------------------------------------

TEST(TransitionControl, ButtonsOfMissingKeysAndStylesAreDisabled)
{
    tx::Switcher s(tx::topology({}));
    ASSERT_TRUE(s.ok());
    Panel p(s.root());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.view.onAirButton(i)->isEnabled(), i < 2) << i;
        EXPECT_EQ(p.view.keyButton(i)->isEnabled(), i < 2) << i;
        EXPECT_EQ(p.view.keyButton(i)->text(), QString("KEY %1").arg(i + 1));
    }
    EXPECT_EQ(p.view.keyButton(3)->shownColour(), int(SwitcherControlButton::Off));
    EXPECT_EQ(p.view.onAirButton(2)->shownColour(), int(SwitcherControlButton::Off));
    EXPECT_FALSE(p.view.styleButton(VynFourCC("stng"))->isEnabled());
    EXPECT_TRUE(p.view.styleButton(VynFourCC("dvee"))->isEnabled());

    TransitionControlView unbound(0, nullptr);
    EXPECT_FALSE(unbound.isEnabled());
    EXPECT_EQ(unbound.cutButton(), nullptr);
}

struct SendCase {
    const char* name;
    std::function<SwitcherControlButton*(TransitionControlView&)> button;
    const char* code;
    size_t offset; // the byte checked
    int value;
};

const SendCase kSendCases[] = {
    {"CUT", [](TransitionControlView& v) { return v.cutButton(); }, "DCut", 8, 0},
    {"AUTO", [](TransitionControlView& v) { return v.autoButton(); }, "DAut", 8, 0},
    {"PREV TRANS", [](TransitionControlView& v) { return v.prevTransButton(); }, "CTPr", 9, 1},
    {"KEY 1 adds key 1's bit", [](TransitionControlView& v) { return v.keyButton(0); }, "CTTp", 11, 3},
    {"KEY 2 adds key 2's bit", [](TransitionControlView& v) { return v.keyButton(1); }, "CTTp", 11, 5},
    {"WIPE", [](TransitionControlView& v) { return v.styleButton(VynFourCC("wipe")); }, "CTTp", 10, 2},
    {"DVE", [](TransitionControlView& v) { return v.styleButton(VynFourCC("dvee")); }, "CTTp", 10, 3},
    {"ON AIR 2", [](TransitionControlView& v) { return v.onAirButton(1); }, "CKOn", 10, 1},
};

TEST(TransitionControl, EachButtonPutsItsCommandOnTheSwitcher)
{
    for (const SendCase& c : kSendCases) {
        tx::Switcher s(tx::topology({}));
        ASSERT_TRUE(s.ok());
        Panel p(s.root());
        QTest::mouseClick(c.button(p.view), Qt::LeftButton);
        ASSERT_TRUE(s.waitForCount(c.code, 1)) << c.name;
        const sim::Bytes cmd = s.commands(c.code).back();
        EXPECT_EQ(int(sim::Get8(cmd, c.offset)), c.value) << c.name;
    }
}

TEST(TransitionControl, NextTransitionLooksFollowTheSwitchersReportsOnly)
{
    tx::Switcher s(tx::topology({}));
    ASSERT_TRUE(s.ok());
    Panel p(s.root());
    ASSERT_TRUE(waitUntil([&] { return tx::looks(p.view.bkgdButton(), SwitcherControlButton::Yellow, false); }));

    // A switcher that keeps the request to itself: nothing changes on the panel.
    s.sim().SetHandler(VynFourCC("CTTp"), [](sim::SimSwitcher&, const sim::RecordedAtom&) {});
    QTest::mouseClick(p.view.keyButton(0), Qt::LeftButton);
    ASSERT_TRUE(s.waitForCount("CTTp", 1));
    QApplication::processEvents();
    EXPECT_TRUE(tx::looks(p.view.keyButton(0), SwitcherControlButton::Clear, false));

    // Next selection 3 reported: KEY 1 and BKGD yellow, both flashing while current is 1.
    s.sim().SendAtom(tx::transitionSelection(0, 0, 1, 0, 3));
    EXPECT_TRUE(waitUntil([&] { return tx::looks(p.view.keyButton(0), SwitcherControlButton::Yellow, true); }));
    EXPECT_TRUE(tx::looks(p.view.bkgdButton(), SwitcherControlButton::Yellow, true));
    EXPECT_TRUE(tx::looks(p.view.keyButton(1), SwitcherControlButton::Clear, true));
    // After the transition the current selection is 3 as well: steady.
    s.sim().SendAtom(tx::transitionSelection(0, 0, 3, 0, 3));
    EXPECT_TRUE(waitUntil([&] { return tx::looks(p.view.keyButton(0), SwitcherControlButton::Yellow, false); }));
    EXPECT_TRUE(tx::looks(p.view.bkgdButton(), SwitcherControlButton::Yellow, false));
    // BKGD takes the background bit away again.
    QTest::mouseClick(p.view.bkgdButton(), Qt::LeftButton);
    ASSERT_TRUE(s.waitForCount("CTTp", 2));
    EXPECT_EQ(int(sim::Get8(s.commands("CTTp").back(), 11)), 2);

    // ON AIR lights for a key in the current selection while a transition runs.
    EXPECT_TRUE(tx::looks(p.view.onAirButton(0), SwitcherControlButton::Clear, false));
    s.sim().SendAtom(tx::transitionPosition(0, 4000, true, 10));
    EXPECT_TRUE(waitUntil([&] { return tx::looks(p.view.onAirButton(0), SwitcherControlButton::Red, false); }));
    EXPECT_TRUE(tx::looks(p.view.onAirButton(1), SwitcherControlButton::Red, false) == false);
    EXPECT_TRUE(tx::looks(p.view.autoButton(), SwitcherControlButton::Red, false));
    s.sim().SendAtom(tx::transitionPosition(0, 0, false, 0));
    EXPECT_TRUE(waitUntil([&] { return tx::looks(p.view.onAirButton(0), SwitcherControlButton::Clear, false); }));
    EXPECT_TRUE(tx::looks(p.view.autoButton(), SwitcherControlButton::Clear, false));
}

TEST(TransitionControl, PendingStyleFlashesUntilCurrentAndTheUserModelFollowsTheSwitcher)
{
    tx::Switcher s(tx::topology({}));
    ASSERT_TRUE(s.ok());
    QSignalSpy model(UserModel::getInstance(), &UserModel::activeTransitionStyleChanged);
    Panel p(s.root());
    SwitcherControlButton* mix = p.view.styleButton(VynFourCC("mixx"));
    SwitcherControlButton* wipe = p.view.styleButton(VynFourCC("wipe"));
    ASSERT_TRUE(waitUntil([&] { return tx::looks(mix, SwitcherControlButton::Yellow, false); }));
    EXPECT_EQ(UserModel::getInstance()->activeTransitionStyle(0), VynFourCC("mixx"));
    EXPECT_EQ(p.view.pendingStyle(), -1);

    // While a transition runs the switcher keeps its current style.
    s.sim().SendAtom(tx::transitionPosition(0, 4000, true, 10));
    ASSERT_TRUE(waitUntil([&] { return tx::looks(p.view.autoButton(), SwitcherControlButton::Red, false); }));
    QTest::mouseClick(wipe, Qt::LeftButton);
    EXPECT_EQ(p.view.pendingStyle(), int(VynFourCC("wipe")));
    EXPECT_TRUE(waitUntil([&] { return tx::looks(wipe, SwitcherControlButton::Yellow, false); }));
    EXPECT_TRUE(tx::looks(mix, SwitcherControlButton::Yellow, true));
    EXPECT_TRUE(tx::looks(p.view.styleButton(VynFourCC("dipp")), SwitcherControlButton::Clear, false));
    EXPECT_EQ(UserModel::getInstance()->activeTransitionStyle(0), VynFourCC("mixx"));

    model.clear();
    s.sim().SendAtoms({tx::transitionPosition(0, 0, false, 0), tx::transitionSelection(0, 2, 1, 2, 1)});
    EXPECT_TRUE(waitUntil([&] { return tx::looks(mix, SwitcherControlButton::Clear, false); }));
    EXPECT_TRUE(tx::looks(wipe, SwitcherControlButton::Yellow, false));
    EXPECT_EQ(UserModel::getInstance()->activeTransitionStyle(0), VynFourCC("wipe"));
    EXPECT_EQ(p.view.pendingStyle(), -1);
    ASSERT_GE(model.count(), 1);
    EXPECT_EQ(model.last().at(1).toUInt(), VynFourCC("wipe"));
}

TEST(TransitionControl, BkgdDoubleClickSelectsTheKeysOnAirOrBackgroundAlone)
{
    tx::Switcher s(tx::topology({1, {4}}));
    ASSERT_TRUE(s.ok());
    Panel p(s.root());
    ASSERT_TRUE(waitUntil([&] { return tx::looks(p.view.bkgdButton(), SwitcherControlButton::Yellow, false); }));
    auto lastSelection = [&] { return int(sim::Get8(s.commands("CTTp").back(), 11)); };
    QTest::mouseClick(p.view.keyButton(1), Qt::LeftButton);
    // Between transitions the switcher makes the next selection the current one: steady.
    ASSERT_TRUE(waitUntil([&] { return tx::looks(p.view.keyButton(1), SwitcherControlButton::Yellow, false); }));

    // With selection 5 next, a double click sets the background alone.
    QTest::mouseDClick(p.view.bkgdButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return s.count("CTTp") >= 2; }));
    EXPECT_EQ(lastSelection(), 1);

    for (int key : {0, 2}) {
        QTest::mouseClick(p.view.onAirButton(key), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return tx::looks(p.view.onAirButton(key), SwitcherControlButton::Red, false); }));
    }
    ASSERT_TRUE(waitUntil([&] { return tx::looks(p.view.bkgdButton(), SwitcherControlButton::Yellow, false); }));
    QTest::mouseDClick(p.view.bkgdButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return lastSelection() == (2 | 8); }));
}

TEST(TransitionControl, AutoIsRedAndTheRateBoxCountsDownDisabledUntilTheEnd)
{
    tx::Switcher s(tx::topology({}));
    ASSERT_TRUE(s.ok());
    Panel p(s.root());
    SwitcherControlRateEdit* rate = p.view.rateEdit();
    ASSERT_TRUE(waitUntil([&] { return rate->isEnabled(); }));

    // The mix rate goes to the switcher; the box keeps its value until the switcher reports.
    tx::typeRate(rate, "9:99");
    ASSERT_TRUE(s.waitForCount("CTMx", 1));
    EXPECT_EQ(int(sim::Get8(s.commands("CTMx").back(), 9)), 250);
    ASSERT_TRUE(waitUntil([&] { return rate->rate() == 250; })) << "the switcher reports the new rate";

    QTest::mouseClick(p.view.autoButton(), Qt::LeftButton);
    QSet<int> seen;
    bool disabledWhileRed = true;
    const int fullRate = rate->rate();
    const bool ended = waitUntil([&] {
        if (tx::looks(p.view.autoButton(), SwitcherControlButton::Red, false)) {
            seen.insert(rate->rate());
            // The button and the box follow separate reports: at either end of the transition one
            // may already have changed; in between, while frames remain, the box stays disabled.
            if (rate->rate() != fullRate)
                disabledWhileRed = disabledWhileRed && !rate->isEnabled();
        }
        return seen.size() >= 3 && !tx::looks(p.view.autoButton(), SwitcherControlButton::Red, false);
    }, 10000);
    EXPECT_TRUE(ended);
    EXPECT_GE(seen.size(), 3);
    EXPECT_TRUE(disabledWhileRed);
    EXPECT_TRUE(waitUntil([&] { return rate->isEnabled(); }));
}

TEST(TransitionControl, RateEntriesGoToTheNextStylesSettingsAndNotForStingers)
{
    tx::Switcher s(tx::topology({1, {2}, 0, true, true}));
    ASSERT_TRUE(s.ok());
    Panel p(s.root());
    SwitcherControlRateEdit* rate = p.view.rateEdit();
    struct {
        uint8_t style;
        VynSwitcherTransitionStyle code4;
        const char* code;
    } rows[] = {{1, VynFourCC("dipp"), "CTDp"}, {2, VynFourCC("wipe"), "CTWp"}, {3, VynFourCC("dvee"), "CTDv"}};
    for (const auto& row : rows) {
        s.sim().SendAtom(tx::transitionSelection(0, 0, 1, row.style, 1));
        SwitcherControlButton* next = p.view.styleButton(row.code4);
        ASSERT_TRUE(waitUntil([&] { return tx::looks(next, SwitcherControlButton::Yellow, false) && rate->isEnabled(); }));
        const size_t before = s.count(row.code);
        tx::typeRate(rate, "20");
        EXPECT_TRUE(s.waitForCount(row.code, before + 1)) << row.code;
    }
    // Stinger next: the box is disabled, and an entry would set nothing.
    s.sim().SendAtom(tx::transitionSelection(0, 0, 1, 4, 1));
    EXPECT_TRUE(waitUntil([&] { return !rate->isEnabled(); }));
    const size_t total = s.count("CTMx") + s.count("CTDp") + s.count("CTWp") + s.count("CTDv") + s.count("CTSt");
    p.view.onTransitionRateChange(40);
    QApplication::processEvents();
    EXPECT_EQ(s.count("CTMx") + s.count("CTDp") + s.count("CTWp") + s.count("CTDv") + s.count("CTSt"), total);
}

TEST(TransitionControl, CutLightsOnlyForTheControlLock)
{
    tx::Switcher s(tx::topology({}));
    ASSERT_TRUE(s.ok());
    Panel p(s.root());
    p.view.setCutLit(true);
    EXPECT_TRUE(tx::looks(p.view.cutButton(), SwitcherControlButton::Red, false));
    p.view.setSwitcher(s.root());
    EXPECT_TRUE(tx::looks(p.view.cutButton(), SwitcherControlButton::Red, false));
    p.view.setCutLit(false);
    EXPECT_TRUE(tx::looks(p.view.cutButton(), SwitcherControlButton::Clear, false));
}

TEST(UserModel, AnnouncesEveryStoreAndFlushesInBlockOrder)
{
    UserModel* m = UserModel::getInstance();
    m->setActiveTransitionStyle(7, VynFourCC("dipp"));
    m->setActiveTransitionStyle(5, VynFourCC("mixx"));
    QSignalSpy spy(m, &UserModel::activeTransitionStyleChanged);
    m->setActiveTransitionStyle(7, VynFourCC("dipp"));
    ASSERT_EQ(spy.count(), 1);
    spy.clear();
    m->flushActiveTransitionStyle();
    QList<int> blocks;
    for (const QList<QVariant>& args : spy)
        blocks << args.at(0).toInt();
    ASSERT_GE(blocks.size(), 2);
    EXPECT_LT(blocks.indexOf(5), blocks.indexOf(7));
    EXPECT_TRUE(std::is_sorted(blocks.begin(), blocks.end()));
}

// Against the switcher: a typed rate reaches it once, the box shows the rate it then reports,
// and a later click elsewhere sends nothing (with the small topology, the old value 0:00 used to
// go back and turn AUTO into a cut).
TEST(TransitionControl, TypedRateStaysAfterTheSwitchersReportAndFocusLoss)
{
    tx::Switcher s(tx::topology({}));
    ASSERT_TRUE(s.ok());
    Panel p(s.root());
    SwitcherControlRateEdit* rate = p.view.rateEdit();
    ASSERT_TRUE(waitUntil([&] { return rate->isEnabled(); }));
    QApplication::setActiveWindow(&p.view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p.view));

    tx::typeRate(rate, "3:00");
    ASSERT_TRUE(s.waitForCount("CTMx", 1));
    EXPECT_EQ(int(sim::Get8(s.commands("CTMx").back(), 9)), 75);
    // The switcher's answer: the idle transition with the full rate remaining.
    s.sim().SendAtom(tx::transitionPosition(0, 0, false, 75));
    ASSERT_TRUE(waitUntil([&] { return rate->rate() == 75; }));
    EXPECT_EQ(rate->lineEdit()->text(), "3:00");

    ASSERT_TRUE(rate->lineEdit()->hasFocus());
    rate->lineEdit()->clearFocus();
    ASSERT_FALSE(rate->lineEdit()->hasFocus());
    // A cut after the focus loss: once it arrives, anything sent before it has arrived too.
    QTest::mouseClick(p.view.cutButton(), Qt::LeftButton);
    ASSERT_TRUE(s.waitForCount("DCut", 1));
    EXPECT_EQ(s.count("CTMx"), 1u) << "focus loss sent " << int(sim::Get8(s.commands("CTMx").back(), 9));
    EXPECT_EQ(rate->lineEdit()->text(), "3:00");
}

// "0:16" typed and not yet committed when the switcher reports another rate for the block (as
// after a second client set it): the box keeps the typing, and Return or the loss of focus sends
// 16 frames once; the other gesture afterwards sends nothing more.
TEST(TransitionControl, ATypedRateOutlivesTheBlocksReportAndIsCommittedOnce)
{
    for (bool byReturn : {true, false}) {
        SCOPED_TRACE(byReturn ? "Return" : "loss of focus");
        tx::Switcher s(tx::topology({}));
        ASSERT_TRUE(s.ok());
        Panel p(s.root());
        SwitcherControlRateEdit* rate = p.view.rateEdit();
        QLineEdit* edit = rate->lineEdit();
        ASSERT_TRUE(waitUntil([&] { return rate->isEnabled(); }));
        QApplication::setActiveWindow(&p.view);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&p.view));

        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "0:16");
        s.sim().SendAtom(tx::transitionPosition(0, 0, false, 60));
        ASSERT_TRUE(waitUntil([&] { return rate->rate() == 60; }));
        EXPECT_EQ(edit->text(), "0:16") << "the report took the typing";

        if (byReturn) {
            QTest::keyClick(edit, Qt::Key_Return);
            edit->clearFocus();
        } else {
            edit->clearFocus();
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Return);
        }
        QTest::mouseClick(p.view.cutButton(), Qt::LeftButton);
        ASSERT_TRUE(s.waitForCount("DCut", 1));
        ASSERT_EQ(s.count("CTMx"), 1u);
        EXPECT_EQ(int(sim::Get8(s.commands("CTMx").back(), 9)), 16);
        // Committed, the box shows what the switcher reports again.
        EXPECT_TRUE(waitUntil([&] { return rate->rate() == 16 && edit->text() == "0:16"; })) << rate->rate();
    }
}

} // namespace
