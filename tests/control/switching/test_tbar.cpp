// The T-bar against the simulated switcher: handle values from position reports at both origins,
// the origin swap after a completed transition but not in preview-transition mode, drags that
// send positions while reports move only the lights, presses that grab the handle where it is and
// send nothing without a movement, the stinger's lights, the A/B mode signal
// and the bus rows it flips, and the small handle of many blocks; a held handle let go when an
// AUTO, a cut or another client takes the transition, when another block is shown and when the
// switcher goes.
#include "BusSelectionView.h"
#include "Settings.h"
#include "SwitcherControlView.h"
#include "TBarView.h"
#include "TransitionTestSupport.h"

#include <QMouseEvent>
#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <utility>

namespace {

struct TBar {
    explicit TBar(IVynSwitcher* root, int width = 134, int height = 430) : view(0, nullptr)
    {
        view.resize(width, height);
        view.show();
        view.setSwitcher(root);
        view.widget()->grab(); // lays out the travel and the handle
    }
    TBarWidget* w() const { return view.widget(); }
    bool shows(int value) { return waitUntil([&] { return w()->value() == value; }); }
    TBarView view;
};

struct PositionStep {
    uint16_t position; // 0..10000 as reported
    int handle;        // fader value shown
    bool startedAtTop; // origin after the report
};

struct PositionCase {
    const char* name;
    bool previewTransition;
    std::vector<PositionStep> steps;
};

const PositionCase kPositionCases[] = {
    {"outside preview transition the origin swaps at the end",
     false,
     {{2500, 7500, false}, {10000, 0, true}, {0, 0, true}, {2500, 2500, true}, {10000, 10000, false}}},
    {"in preview transition the origin stays", true, {{2500, 7500, false}, {10000, 0, false}, {0, 10000, false}}},
};

TEST(TBar, HandleFollowsReportsFromItsOriginAndSwapsOnlyOutsidePreviewTransition)
{
    for (const PositionCase& c : kPositionCases) {
        tx::Switcher s(tx::topology({}));
        ASSERT_TRUE(s.ok());
        TBar t(s.root());
        ASSERT_TRUE(t.shows(10000));
        if (c.previewTransition) {
            s.sim().SendAtom(tx::previewTransition(0, true));
            ASSERT_TRUE(waitUntil([&] { return t.view.model()->inPreviewTransition(); }));
        }
        QSignalSpy ends(&t.view, &TBarView::transitionPositionTopChanged);
        for (const PositionStep& step : c.steps) {
            s.sim().SendAtom(tx::transitionPosition(0, step.position, step.position % 10000 != 0));
            EXPECT_TRUE(t.shows(step.handle)) << c.name << ": " << step.position << " shows " << t.w()->value();
            EXPECT_EQ(t.view.model()->isStartedAtTop(), step.startedAtTop) << c.name << ": " << step.position;
            EXPECT_EQ(t.w()->lightsFromBottom(), !step.startedAtTop) << c.name;
        }
        if (c.previewTransition)
            EXPECT_EQ(ends.count(), 0) << c.name;
        else
            EXPECT_GE(ends.count(), 1) << c.name;
    }
}

TEST(TBar, LightsCountFromTheOriginAndNeverLightAllOrNone)
{
    tx::Switcher s(tx::topology({}));
    ASSERT_TRUE(s.ok());
    TBar t(s.root());
    const struct {
        uint16_t position;
        int lit;
    } rows[] = {{0, 1}, {5000, 17}, {9999, 32}, {3000, 10}};
    for (const auto& row : rows) {
        s.sim().SendAtom(tx::transitionPosition(0, row.position, row.position != 0));
        EXPECT_TRUE(waitUntil([&] { return t.w()->litLights() == row.lit; }))
            << row.position << " lights " << t.w()->litLights();
    }
}

TEST(TBar, DraggingSendsPositionsAndItsOwnReportsMoveOnlyTheLights)
{
    tx::Switcher s(tx::topology({}));
    ASSERT_TRUE(s.ok());
    TBar t(s.root());
    ASSERT_TRUE(t.shows(10000));
    t.w()->grab();
    const QRectF travel = t.w()->travel();
    ASSERT_GT(travel.height(), 0);
    const QPoint bottom(t.w()->handleRect().center().x(), int(travel.bottom()));
    const QPoint middle(bottom.x(), int(travel.top() + travel.height() / 2));

    // A press outside the handle does nothing and its release sends nothing: the first position
    // the switcher gets is the drag's.
    const size_t before = s.count("CTPs");
    QTest::mousePress(t.w(), Qt::LeftButton, Qt::NoModifier, QPoint(t.w()->handleRect().left() - 3, middle.y()));
    EXPECT_FALSE(t.w()->isDragging());
    QTest::mouseRelease(t.w(), Qt::LeftButton, Qt::NoModifier, QPoint(t.w()->handleRect().left() - 3, middle.y()));

    QTest::mousePress(t.w(), Qt::LeftButton, Qt::NoModifier, bottom);
    ASSERT_TRUE(t.w()->isDragging());
    QMouseEvent move(QEvent::MouseMove, middle, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t.w(), &move);
    EXPECT_EQ(t.w()->value(), 5000);
    ASSERT_TRUE(s.waitForCount("CTPs", before + 1));
    EXPECT_EQ(sim::Get16(s.commands("CTPs")[before], 10), 5000);

    // The switcher's reports of the drag: the lights follow, the handle stays held.
    ASSERT_TRUE(waitUntil([&] { return t.w()->externalValue() == 5000; }));
    EXPECT_TRUE(t.w()->isDragging());
    EXPECT_EQ(t.w()->value(), 5000);

    const size_t sent = s.count("CTPs");
    QTest::mouseRelease(t.w(), Qt::LeftButton, Qt::NoModifier, middle);
    EXPECT_FALSE(t.w()->isDragging());
    ASSERT_TRUE(s.waitForCount("CTPs", sent + 1));
    EXPECT_EQ(sim::Get16(s.commands("CTPs").back(), 10), 5000);
}

// The position the switcher holds for block 0 (0..10000) and whether it is in transition.
std::pair<int, bool> heldPosition(tx::Switcher& s)
{
    const sim::Bytes held = s.sim().switcherState().Get(tx::transitionPosition(0, 0));
    if (held.size() < 14)
        return {-1, false};
    return {sim::Get16(held, 12), held[9] != 0};
}

// A press anywhere in the strip that takes presses grabs the handle where it is: a press and
// release that do not move send no position and leave the transition where it was, with the
// handle at rest and mid-transition, on its centre line, off it and at the ends of the strip.
// That nothing was sent is read once a later preview selection has reached the switcher.
TEST(TBar, APressAndReleaseThatMoveNothingSendNoPositionWhereverTheyLand)
{
    tx::Switcher s(tx::topology({}));
    ASSERT_TRUE(s.ok());
    TBar t(s.root());
    ASSERT_TRUE(t.shows(10000));
    COMPtr<IVynSwitcherMixEffectBlock> block = sw::block(s.root(), 0);
    ASSERT_TRUE(block);
    const QRectF travel = t.w()->travel();
    const QRect strip = t.w()->handleRect();
    ASSERT_GT(travel.height(), 0);
    int preview = 1;
    for (int handle : {10000, 7500}) {
        SCOPED_TRACE(handle);
        if (t.w()->value() != handle) {
            t.view.model()->userChangePosition(handle); // as a drag that ended there
            ASSERT_TRUE(t.shows(handle));
        }
        const std::pair<int, bool> held = heldPosition(s);
        ASSERT_EQ(held.first, 10000 - handle);
        const int centre = int(std::round(travel.top() + travel.height() * handle / 10000));
        const struct {
            const char* where;
            int y;
        } presses[] = {{"on the centre line", centre},
                       {"9 px above it", centre - 9},
                       {"9 px below it", centre + 9},
                       {"at the top of the travel", int(travel.top())},
                       {"at the top of the strip", strip.top()},
                       {"at the bottom of the strip", strip.bottom()}};
        const size_t sent = s.count("CTPs");
        for (const auto& p : presses) {
            const QPoint at(strip.center().x(), p.y);
            QTest::mousePress(t.w(), Qt::LeftButton, Qt::NoModifier, at);
            EXPECT_TRUE(t.w()->isDragging()) << p.where;
            EXPECT_EQ(t.w()->value(), handle) << p.where;
            QTest::mouseRelease(t.w(), Qt::LeftButton, Qt::NoModifier, at);
            EXPECT_FALSE(t.w()->isDragging()) << p.where;
            EXPECT_EQ(t.w()->value(), handle) << p.where;
        }
        const size_t marks = s.count("CPvI");
        ASSERT_EQ(block->SetPreviewInput(++preview), S_OK);
        ASSERT_TRUE(s.waitForCount("CPvI", marks + 1));
        EXPECT_EQ(s.count("CTPs"), sent) << "a press that moved nothing sends nothing";
        EXPECT_EQ(heldPosition(s), held);
        EXPECT_EQ(t.w()->value(), handle);
    }
}

// A drag gripped off the handle's centre line moves the handle by the pointer's movement alone;
// the switcher gets the position it was moved to, and once more at the release.
TEST(TBar, ADragGrippedOffTheCentreLineSendsWhereTheMovementTookIt)
{
    tx::Switcher s(tx::topology({}));
    ASSERT_TRUE(s.ok());
    TBar t(s.root());
    ASSERT_TRUE(t.shows(10000));
    const QRectF travel = t.w()->travel();
    ASSERT_GT(travel.height(), 0);
    const QPoint grip(t.w()->handleRect().center().x(), int(std::round(travel.bottom())) - 9);
    const size_t before = s.count("CTPs");
    QTest::mousePress(t.w(), Qt::LeftButton, Qt::NoModifier, grip);
    for (int up : {40, 80}) {
        QMouseEvent move(QEvent::MouseMove, grip - QPoint(0, up), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t.w(), &move);
        EXPECT_EQ(t.w()->value(), 10000 - int(std::floor(10000.0 * up / travel.height() + 0.5))) << up;
    }
    const int moved = 10000 - t.w()->value();
    QTest::mouseRelease(t.w(), Qt::LeftButton, Qt::NoModifier, grip - QPoint(0, 80));
    ASSERT_TRUE(s.waitForCount("CTPs", before + 3));
    const std::vector<sim::Bytes> sent = s.commands("CTPs");
    ASSERT_EQ(sent.size(), before + 3);
    EXPECT_LT(sim::Get16(sent[before], 10), moved);
    EXPECT_EQ(sim::Get16(sent[before + 1], 10), moved);
    EXPECT_EQ(sim::Get16(sent[before + 2], 10), moved) << "the release sends the last position again";
    EXPECT_TRUE(waitUntil([&] { return heldPosition(s) == std::make_pair(moved, true); }));
}

// A handle held while something else takes the transition, or while the T-bar stops standing for
// the block it was pressed on, is let go: the rest of the drag and its release send nothing, and
// the handle shows what the switcher holds.
struct HeldCase {
    const char* what;
    int dragBefore; // pixels dragged up before the change (0: held at rest)
    std::function<void(tx::Switcher&, TBar&)> change;
    std::function<bool(tx::Switcher&, VynSwitcherInputId)> changed; // it has reached the program
};

// An AUTO has ended once the programme has changed and the transition is over.
VynSwitcherInputId programOf(tx::Switcher& s)
{
    VynSwitcherInputId program = 0;
    return sw::block(s.root(), 0)->GetProgramInput(&program) == S_OK ? program : 0;
}

bool autoDone(tx::Switcher& s, VynSwitcherInputId programBefore)
{
    return programOf(s) != programBefore && !heldPosition(s).second;
}

TEST(TBar, AHeldHandleIsLetGoWhenTheTransitionIsTakenOrTheBlockIsNoLongerShown)
{
    const HeldCase cases[] = {
        {"an AUTO from the handle at rest", 0,
         [](tx::Switcher& s, TBar&) { ASSERT_EQ(sw::block(s.root(), 0)->PerformAutoTransition(), S_OK); }, autoDone},
        {"an AUTO mid-drag", 60,
         [](tx::Switcher& s, TBar&) { ASSERT_EQ(sw::block(s.root(), 0)->PerformAutoTransition(), S_OK); }, autoDone},
        {"a cut", 0, [](tx::Switcher& s, TBar&) { ASSERT_EQ(sw::block(s.root(), 0)->PerformCut(), S_OK); },
         [](tx::Switcher& s, VynSwitcherInputId before) { return programOf(s) != before; }},
        {"another client moving the transition", 60,
         [](tx::Switcher& s, TBar&) { s.sim().SendAtom(tx::transitionPosition(0, 1000, true)); },
         [](tx::Switcher&, VynSwitcherInputId) { return true; }},
        {"the T-bar hidden (another block shown)", 60, [](tx::Switcher&, TBar& t) { t.view.hide(); },
         [](tx::Switcher&, VynSwitcherInputId) { return true; }},
        {"the switcher gone and back", 60,
         [](tx::Switcher& s, TBar& t) {
             t.view.setSwitcher(nullptr);
             t.view.setSwitcher(s.root());
         },
         [](tx::Switcher&, VynSwitcherInputId) { return true; }},
    };
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.what);
        tx::Switcher s(tx::topology({}));
        ASSERT_TRUE(s.ok());
        TBar t(s.root());
        ASSERT_TRUE(t.shows(10000));
        const VynSwitcherInputId program = programOf(s);
        const QRectF travel = t.w()->travel();
        const QPoint grip(t.w()->handleRect().center().x(), int(std::round(travel.bottom())));
        auto moveTo = [&](int up) {
            const QPoint at = grip - QPoint(0, up);
            QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(t.w(), &move);
        };
        QTest::mousePress(t.w(), Qt::LeftButton, Qt::NoModifier, grip);
        ASSERT_TRUE(t.w()->isDragging());
        if (c.dragBefore) {
            const size_t before = s.count("CTPs");
            moveTo(c.dragBefore);
            ASSERT_TRUE(s.waitForCount("CTPs", before + 1));
            ASSERT_TRUE(waitUntil([&] { return heldPosition(s).second; }));
            ASSERT_TRUE(waitUntil([&] { return t.w()->externalValue() == t.w()->value(); }));
        }
        c.change(s, t);
        ASSERT_TRUE(waitUntil([&] { return c.changed(s, program); }));
        EXPECT_TRUE(waitUntil([&] { return !t.w()->isDragging(); }));
        const size_t sent = s.count("CTPs");
        const std::pair<int, bool> held = heldPosition(s);
        if (!t.view.isVisible())
            t.view.show();
        for (int up : {c.dragBefore + 1, c.dragBefore + 10, c.dragBefore + 80})
            moveTo(up);
        QTest::mouseRelease(t.w(), Qt::LeftButton, Qt::NoModifier, grip - QPoint(0, c.dragBefore + 80));
        // That nothing was sent is read once a later preview selection has reached the switcher.
        const size_t marks = s.count("CPvI");
        ASSERT_EQ(sw::block(s.root(), 0)->SetPreviewInput(3), S_OK);
        ASSERT_TRUE(s.waitForCount("CPvI", marks + 1));
        EXPECT_EQ(s.count("CTPs"), sent) << "sent after the change";
        EXPECT_EQ(heldPosition(s), held);
        EXPECT_TRUE(waitUntil([&] { return t.w()->value() == t.w()->externalValue(); }))
            << "shows " << t.w()->value() << " where the switcher is at " << t.w()->externalValue();
    }
}

// On the page, the M/E shown stepped on while M/E 1's handle is held: the rest of the drag moves
// no transition of either block.
TEST(TBar, AHandleHeldWhileTheShownBlockChangesSendsNothingMore)
{
    tx::Switcher s(tx::topology({2}));
    ASSERT_TRUE(s.ok());
    SwitcherControlView page(nullptr);
    page.resize(1360, 600);
    page.show();
    page.setSwitcher(s.root(), nullptr, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page.blocks().size() == 2 && page.numberShown() == 1; }));
    TBarWidget* bar = page.blocks()[0]->tBarView()->widget();
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->value() == 10000; }));
    bar->grab();
    const QRectF travel = bar->travel();
    const QPoint grip(bar->handleRect().center().x(), int(std::round(travel.bottom())));
    auto moveTo = [&](int up) {
        const QPoint at = grip - QPoint(0, up);
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
    };
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, grip);
    const size_t before = s.count("CTPs");
    moveTo(11);
    ASSERT_TRUE(s.waitForCount("CTPs", before + 1));
    page.spinBlock(1);
    ASSERT_FALSE(bar->isVisible());
    EXPECT_FALSE(bar->isDragging());
    const size_t sent = s.count("CTPs");
    for (int up : {30, 61})
        moveTo(up);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, grip - QPoint(0, 61));
    const size_t marks = s.count("CPvI");
    ASSERT_EQ(sw::block(s.root(), 1)->SetPreviewInput(3), S_OK);
    ASSERT_TRUE(s.waitForCount("CPvI", marks + 1));
    EXPECT_EQ(s.count("CTPs"), sent) << "sent after M/E 2 was shown";
    page.setSwitcher(nullptr, nullptr, nullptr);
}

TEST(TBar, AVeryShortTBarIgnoresDragsAndDrawsNoLights)
{
    tx::Switcher s(tx::topology({}));
    ASSERT_TRUE(s.ok());
    TBar t(s.root(), 134, 40);
    t.w()->grab();
    EXPECT_EQ(t.w()->travel().height(), 0);
    const size_t before = s.count("CTPs");
    const QPoint p = t.w()->handleRect().center();
    QTest::mousePress(t.w(), Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_FALSE(t.w()->isDragging());
    QMouseEvent move(QEvent::MouseMove, p + QPoint(0, 10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t.w(), &move);
    QApplication::processEvents();
    EXPECT_EQ(s.count("CTPs"), before);
}

TEST(TBar, StingerLightsShowOnlyBetweenTheEnds)
{
    tx::Switcher s(tx::topology({1, {2}, 0, true, true}));
    ASSERT_TRUE(s.ok());
    TBar t(s.root());
    ASSERT_TRUE(waitUntil([&] { return t.w()->lightsVisible(); }));
    s.sim().SendAtom(tx::transitionSelection(0, 4, 1, 4, 1));
    EXPECT_TRUE(waitUntil([&] { return !t.w()->lightsVisible(); }));
    EXPECT_EQ(t.w()->litLights(), 0);
    s.sim().SendAtom(tx::transitionPosition(0, 5000, true));
    EXPECT_TRUE(waitUntil([&] { return t.w()->lightsVisible(); }));
    s.sim().SendAtom(tx::transitionPosition(0, 10000, true));
    EXPECT_TRUE(waitUntil([&] { return !t.w()->lightsVisible(); }));
    // Any other style keeps them at the ends.
    s.sim().SendAtom(tx::transitionSelection(0, 2, 1, 2, 1));
    EXPECT_TRUE(waitUntil([&] { return t.w()->lightsVisible(); }));
}

TEST(TBar, ManyBlocksAndANarrowBarUseTheSmallHandle)
{
    tx::Switcher s(tx::topology({}));
    ASSERT_TRUE(s.ok());
    const struct {
        int blocks;
        int width;
        bool small;
    } rows[] = {{2, 120, false}, {3, 120, true}, {3, 200, false}, {4, 100, true}};
    for (const auto& row : rows) {
        TBar t(s.root(), row.width);
        t.view.meBlockCountChange(row.blocks);
        t.w()->grab();
        EXPECT_EQ(t.w()->drawsSmall(), row.small) << row.blocks << " blocks, " << row.width << " wide";
    }
}

TEST(TBar, ABModeOnAnnouncesTheOriginAndTheBusRowsSwapAfterATransition)
{
    tx::Switcher s(tx::topology({}));
    ASSERT_TRUE(s.ok());
    Settings::getInstance()->setIsABMode(false);
    SwitcherControlBlock block(0, 1, nullptr);
    block.resize(1360, 480);
    block.show();
    block.setSwitcher(s.root());
    TBarView* tbar = block.tBarView();
    BusSelectionView* bus = block.busSelectionView();
    ASSERT_EQ(bus->models().size(), 2);
    ASSERT_TRUE(waitUntil([&] { return tbar->widget()->value() == 10000; }));

    QSignalSpy spy(tbar, &TBarView::transitionPositionTopChanged);
    Settings::getInstance()->setIsABMode(true);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toBool(), false);
    EXPECT_EQ(spy.at(0).at(1).toBool(), true);
    // The handle rests at the bottom: the programme is the row at that end.
    EXPECT_FALSE(bus->models()[0]->isProgram());
    EXPECT_TRUE(bus->models()[1]->isProgram());

    // A completed transition leaves the handle at the top, and the upper row on air.
    s.sim().SendAtom(tx::transitionPosition(0, 10000, true));
    EXPECT_TRUE(waitUntil([&] { return bus->models()[0]->isProgram(); }));
    EXPECT_FALSE(bus->models()[1]->isProgram());
    s.sim().SendAtom(tx::transitionPosition(0, 0, false));
    ASSERT_TRUE(waitUntil([&] { return tbar->widget()->externalValue() == 0; }));
    EXPECT_TRUE(bus->models()[0]->isProgram());
    s.sim().SendAtom(tx::transitionPosition(0, 10000, true));
    EXPECT_TRUE(waitUntil([&] { return bus->models()[1]->isProgram(); }));

    spy.clear();
    Settings::getInstance()->setIsABMode(false);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(bus->models()[0]->isProgram());
    block.setSwitcher(nullptr);
}

} // namespace
