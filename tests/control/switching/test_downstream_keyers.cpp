// The downstream keyer strip against the simulated switcher: which strip shows keyers, widths by
// keyer count, paging with Tab and Shift (also after rebinding), the commands of TIE, ON AIR,
// AUTO, the rates and FTB, and lights that follow the switcher's reports.
#include "DownStreamKeyerView.h"
#include "Keyboard.h"
#include "SwitcherControlButton.h"
#include "TimerFlipFlop.h"
#include "TransitionTestSupport.h"

namespace {

// Binds a DownStreamKeyerView to a switcher and shows it at the width it asks for, wide or narrow.
// The view keeps a pointer into the connection, so the tests declare the switcher first.
struct Strip {
    Strip(IVynSwitcher* root, int meIndex, bool narrow = false) : view(meIndex, nullptr)
    {
        view.calculateWidth(narrow);
        view.setSwitcher(root);
        // Asked again after setSwitcher(), as the width depends on the number of keyers and that
        // is known only now. The result of the earlier call isn't used.
        view.setFixedWidth(view.calculateWidth(narrow));
        view.resize(view.width(), 480);
        view.show();
        // Handles the show and resize events, so that the right keyers are hidden before a test
        // calls shown().
        QApplication::processEvents();
    }
    // The keyers shown, as their numbers from 1.
    QList<int> shown() const
    {
        QList<int> out;
        for (DownStreamKey* k : view.keyers())
            if (!k->isHidden())
                out << k->keyIndex() + 1;
        return out;
    }
    DownStreamKeyerView view;
};

TEST(DownstreamKeyers, OnlyBlockZeroShowsTheKeyersAndEveryStripHasFadeToBlack)
{
    tx::Switcher s(tx::topology({2, {2, 2}, 2}));
    ASSERT_TRUE(s.ok());
    Strip first(s.root(), 0), second(s.root(), 1);
    EXPECT_EQ(first.view.keyers().size(), 2);
    EXPECT_EQ(first.view.captions().at(1)->text(), "DSK 2");
    EXPECT_EQ(first.shown(), (QList<int>{1, 2}));
    EXPECT_TRUE(second.view.keyers().isEmpty());
    // The total is that of the switcher, so the second block's strip knows of two keyers even
    // though it creates none.
    EXPECT_EQ(second.view.totalKeyerCount(), 2);
    for (Strip* strip : {&first, &second}) {
        EXPECT_EQ(strip->view.width(), 122);
        ASSERT_NE(strip->view.ftbButton(), nullptr);
        EXPECT_EQ(strip->view.ftbButton()->text(), "FTB");
    }
}

TEST(DownstreamKeyers, WidthFollowsTheKeyerCount)
{
    const struct {
        int keyers;
        bool narrow;
        // Up to two keyers fit in 122. Wide strips then grow by 52 per further column: 122 + 52 =
        // 174 for three and 122 + 104 = 226 for four, where it stops. Narrow strips stay at 122.
        int width;
    } rows[] = {{0, false, 122}, {1, false, 122}, {2, false, 122}, {3, false, 174},
                {4, false, 226}, {5, false, 226}, {4, true, 122}};
    for (const auto& row : rows) {
        tx::Switcher s(tx::topology({1, {0}, row.keyers}));
        ASSERT_TRUE(s.ok());
        Strip strip(s.root(), 0, row.narrow);
        EXPECT_EQ(strip.view.calculateWidth(row.narrow), row.width) << row.keyers << " keyers";
        // The list holds every keyer, also those that don't fit on the page in view: all five at
        // width 226.
        EXPECT_EQ(int(strip.view.keyers().size()), row.keyers);
    }
}

TEST(DownstreamKeyers, TabAndShiftPageANarrowStripAndRebindingPagesOncePerTab)
{
    tx::Switcher s(tx::topology({1, {0}, 4}));
    ASSERT_TRUE(s.ok());
    Strip wide(s.root(), 0);
    EXPECT_EQ(wide.shown(), (QList<int>{1, 2, 3, 4}));
    Strip strip(s.root(), 0, true);
    // Four keyers with two at a time.
    ASSERT_EQ(strip.view.pageCount(), 2);
    EXPECT_EQ(strip.shown(), (QList<int>{1, 2}));
    Keyboard* keys = Keyboard::instance();
    // The keys go straight to the Keyboard singleton, without a window, and the strip has to
    // follow before the call returns, since nothing here waits.
    keys->keyPressed(VynKeyTab);
    keys->keyReleased(VynKeyTab);
    EXPECT_EQ(strip.shown(), (QList<int>{3, 4}));
    // While held, Shift shows the page after the current one. From the last page that wraps to the
    // first, and the release brings back keyers 3 and 4.
    keys->keyPressed(VynKeyShift);
    EXPECT_EQ(strip.shown(), (QList<int>{1, 2}));
    keys->keyReleased(VynKeyShift);
    EXPECT_EQ(strip.shown(), (QList<int>{3, 4}));
    keys->keyPressed(VynKeyTab);
    keys->keyReleased(VynKeyTab);
    EXPECT_EQ(strip.shown(), (QList<int>{1, 2}));

    // Rebound twice: one Tab still moves one page.
    strip.view.setSwitcher(s.root());
    strip.view.setSwitcher(s.root());
    // Binding again starts from the first page with the Tab count at zero.
    EXPECT_EQ(strip.view.tabCount(), 0);
    // One pixel less in height is enough to cause a resize event, which lays the strip out again
    // after the rebinding.
    strip.view.resize(strip.view.width(), 479);
    QApplication::processEvents();
    keys->keyPressed(VynKeyTab);
    keys->keyReleased(VynKeyTab);
    // The count is checked as well as the page. If each of the three bindings still listened, one
    // Tab would count 3, and with two pages that shows the same keyers as a count of 1.
    EXPECT_EQ(strip.view.tabCount(), 1);
    EXPECT_EQ(strip.shown(), (QList<int>{3, 4}));
}

TEST(DownstreamKeyers, WithoutKeyersShiftAndTabDoNothing)
{
    tx::Switcher s(tx::topology({1, {0}, 0}));
    ASSERT_TRUE(s.ok());
    Strip strip(s.root(), 0);
    Keyboard::instance()->keyPressed(VynKeyTab);
    Keyboard::instance()->keyReleased(VynKeyTab);
    // There are no pages to step through, so the press isn't even counted.
    EXPECT_EQ(strip.view.tabCount(), 0);
    EXPECT_TRUE(strip.view.keyers().isEmpty());
    EXPECT_NE(strip.view.ftbButton(), nullptr);
}

// One step of the test below. The steps run in order on one keyer, and each starts from the state
// the one before it left.
struct DskCommand {
    const char* name;
    std::function<void(DownStreamKey*)> act;
    const char* code;
    size_t keyerAt; // where the command carries the keyer's index
    // As 0 stands for none, a value at the very start of a command couldn't be checked this way.
    size_t valueAt; // 0: no value to check
    int value;
    // Polled until it holds, so it must only read the keyer and not change it.
    std::function<bool(DownStreamKey*)> reported; // the look once the switcher has answered
};

TEST(DownstreamKeyers, ControlsReachTheSwitcherAndLightFromItsReports)
{
    tx::Switcher s(tx::topology({1, {0}, 2}));
    ASSERT_TRUE(s.ok());
    Strip strip(s.root(), 0);
    // The second keyer is used so that its index is 1; a command that left the index at 0 would
    // fail.
    DownStreamKey* second = strip.view.keyers().at(1);
    using B = SwitcherControlButton;
    // The order matters: TIE goes on and then off again, and AUTO can take the keyer off air only
    // because ON AIR put it there. The rate "1:05" is 25 + 5 = 30 frames, at 25 frames to the
    // second.
    const DskCommand commands[] = {
        {"TIE on", [](DownStreamKey* k) { QTest::mouseClick(k->tieButton(), Qt::LeftButton); }, "CDsT", 8, 9, 1,
         [](DownStreamKey* k) { return tx::looks(k->tieButton(), B::Yellow, false); }},
        {"TIE off", [](DownStreamKey* k) { QTest::mouseClick(k->tieButton(), Qt::LeftButton); }, "CDsT", 8, 9, 0,
         [](DownStreamKey* k) { return tx::looks(k->tieButton(), B::Clear, false); }},
        {"ON AIR", [](DownStreamKey* k) { QTest::mouseClick(k->onAirButton(), Qt::LeftButton); }, "CDsL", 8, 9, 1,
         [](DownStreamKey* k) { return tx::looks(k->onAirButton(), B::Red, false); }},
        {"rate", [](DownStreamKey* k) { tx::typeRate(k->rateEdit(), "1:05"); }, "CDsR", 8, 9, 30,
         [](DownStreamKey* k) { return k->rateEdit()->rate() == 30; }},
        {"AUTO takes it off air", [](DownStreamKey* k) { QTest::mouseClick(k->autoButton(), Qt::LeftButton); }, "DDsA", 9,
         0, 0, [](DownStreamKey* k) { return tx::looks(k->onAirButton(), B::Clear, false); }},
    };
    for (const DskCommand& c : commands) {
        // Counted before acting, because TIE sends the same code twice and the first command must
        // not be taken for the second.
        const size_t before = s.count(c.code);
        c.act(second);
        ASSERT_TRUE(s.waitForCount(c.code, before + 1)) << c.name;
        const sim::Bytes cmd = s.commands(c.code).back();
        EXPECT_EQ(int(sim::Get8(cmd, c.keyerAt)), 1) << c.name;
        if (c.valueAt) {
            EXPECT_EQ(int(sim::Get8(cmd, c.valueAt)), c.value) << c.name;
        }
        // Ten seconds at most, as AUTO has to run its transition before the keyer is reported off
        // air.
        EXPECT_TRUE(waitUntil([&] { return c.reported(second); }, 10000)) << c.name;
    }
    EXPECT_TRUE(tx::looks(second->autoButton(), SwitcherControlButton::Clear, false));
    // The first keyer was never touched, so its lamp shows whether a report for one keyer lights
    // another.
    EXPECT_TRUE(tx::looks(strip.view.keyers().at(0)->onAirButton(), SwitcherControlButton::Clear, false));
}

TEST(DownstreamKeyers, FadeToBlackIsSteadyRedWhileFadingAndFlashesWhileBlack)
{
    tx::Switcher s(tx::topology({1, {0}, 0}));
    ASSERT_TRUE(s.ok());
    Strip strip(s.root(), 0);
    SwitcherControlButton* ftb = strip.view.ftbButton();
    SwitcherControlRateEdit* rate = strip.view.ftbRateEdit();

    tx::typeRate(rate, "4:00");
    ASSERT_TRUE(s.waitForCount("FtbC", 1));
    // 4 seconds of 25 frames are 100.
    EXPECT_EQ(int(sim::Get8(s.commands("FtbC").back(), 10)), 100);
    EXPECT_TRUE(waitUntil([&] { return rate->rate() == 100; }));

    QTest::mouseClick(ftb, Qt::LeftButton);
    ASSERT_TRUE(s.waitForCount("FtbA", 1));
    QSet<int> countdown;
    bool steadyWhileFading = false;
    // The condition also collects: each poll that finds steady red notes the rate shown, and the
    // wait ends at flashing red, the look of full black.
    EXPECT_TRUE(waitUntil([&] {
        if (tx::looks(ftb, SwitcherControlButton::Red, false)) {
            steadyWhileFading = true;
            countdown.insert(rate->rate());
        }
        return tx::looks(ftb, SwitcherControlButton::Red, true);
    }, 10000));
    EXPECT_TRUE(steadyWhileFading);
    // Two different values prove that the rate field counts down during the fade. More can't be
    // asked for, since polling may miss some frames.
    EXPECT_GE(countdown.size(), 2);

    // Back from black at once.
    tx::typeRate(rate, "0");
    ASSERT_TRUE(s.waitForCount("FtbC", 2));
    // The fade back uses the rate the switcher holds, so the press waits until 0 has been
    // reported.
    ASSERT_TRUE(waitUntil([&] { return rate->rate() == 0; }));
    QTest::mouseClick(ftb, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return tx::looks(ftb, SwitcherControlButton::Clear, false); }));
}

// Many fades down and back up, each press landing in a chosen flash phase: the button ends in
// the look of the switcher's last report every time, drawn as well as requested. (A press in the
// clear phase of a flashing FTB used to leave the red pixmap up after a short fade back.)
TEST(DownstreamKeyers, EveryFadeEndsInTheLookOfTheLastReport)
{
    tx::Switcher s(tx::topology({1, {0}, 0}));
    ASSERT_TRUE(s.ok());
    Strip strip(s.root(), 0);
    SwitcherControlButton* ftb = strip.view.ftbButton();
    SwitcherControlRateEdit* rate = strip.view.ftbRateEdit();
    // Five frames keep the 24 fades of this test short.
    tx::typeRate(rate, "0:05");
    ASSERT_TRUE(s.waitForCount("FtbC", 1));
    ASSERT_TRUE(waitUntil([&] { return rate->rate() == 5; }));

    // The flasher stands still while the fades run; the test sets each press's phase.
    TimerFlipFlop* flasher = SwitcherControlButton::s_flasher;
    flasher->stop();
    // Reaches the wanted phase in one or two ticks. The ASSERT leaves only this lambda; the test
    // itself goes on.
    auto toPhase = [&](bool lit) {
        flasher->onTimeout();
        if (flasher->state() != lit)
            flasher->onTimeout();
        ASSERT_EQ(flasher->state(), lit);
    };
    // shownColour() alone isn't enough, because a pixmap left over from a press can differ from
    // it. Both have to match.
    auto drawn = [&](SwitcherControlButton::Color colour) {
        return ftb->shownColour() == colour && ftb->currentPixmap().cacheKey() == PixmapForColour(colour, false).cacheKey();
    };

    // Even rounds press in the clear phase and odd ones in the lit phase, six of each.
    for (int i = 0; i < 12; ++i) {
        const bool litPhase = i % 2;
        SCOPED_TRACE(testing::Message() << "fade " << i << (litPhase ? " (lit phase)" : " (clear phase)"));
        toPhase(litPhase);
        QTest::mouseClick(ftb, Qt::LeftButton);
        // Flashing red is the requested style, whatever the phase. What is drawn in the chosen
        // phase is checked on its own right after.
        ASSERT_TRUE(waitUntil([&] { return tx::looks(ftb, SwitcherControlButton::Red, true); }));
        EXPECT_TRUE(drawn(litPhase ? SwitcherControlButton::Red : SwitcherControlButton::Clear));

        // Sets the phase again for the press that fades back up, the one made on a flashing
        // button.
        toPhase(litPhase);
        QTest::mouseClick(ftb, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return tx::looks(ftb, SwitcherControlButton::Clear, false); }));
        EXPECT_TRUE(drawn(SwitcherControlButton::Clear)) << "shown " << ftb->shownColour();
        // The look holds through the next phases.
        flasher->onTimeout();
        flasher->onTimeout();
        EXPECT_TRUE(drawn(SwitcherControlButton::Clear));
    }
    // The flasher is shared with the rest of the program, so it is started again for the tests
    // that follow.
    flasher->activate(333);
}

} // namespace
