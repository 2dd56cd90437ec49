// The palette column against the simulated switcher: which palettes each tab gets, the remembered
// tab and open palettes, the edge shadows, and rebuilding on a new connection.
#include "column_support.h"
#include "OwnProcess.h"

#include "SidebarCarousel.h"
#include "SidebarWidgetTransitions.h"
#include "StretchPixmapButton.h"
#include "VynProducts.h"

#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>

namespace {

// One row of the table: the switcher to simulate, whether a stream menu is passed, and the
// palettes expected on each of the three tabs. The name becomes the suffix of the generated test,
// so it must be unique and hold only characters gtest accepts in a test name.
struct TopologyCase {
    const char* name;
    // Held as a callable and run inside the test body, so building the table builds no topology
    // and each run gets its own.
    std::function<sim::Topology()> topology;
    bool streamMenu;
    QStringList tabs[3];
    const char* mediaTab;
};

sim::Topology bare() { return sw::topology(sw::Layout{}); }

// One of each kind gives the unnumbered and singular titles: "Tessara" rather than "Tessara 1",
// "Downstream Key" rather than "Downstream Keys". Upstream keys are numbered even when there is
// just one.
sim::Topology small()
{
    sw::Layout l;
    l.players = 1;
    l.tessaras = 1;
    sim::Topology t = sw::topology(l);
    t.downstreamKeyers = 1;
    // One entry per M/E block: the single block here has one key, hence one "Upstream Key 1"
    // palette.
    t.keyersPerBlock = {1};
    return t;
}

// Shared by the three large rows, because neither the argument of Large nor the stream menu
// changes the first tab. It has to stay above kCases: both are initialised at run time in order of
// definition, and the table copies this list.
const QStringList kLargeTab0{"Color Generators", "Tessara 1",   "Tessara 2",       "Upstream Key 1",
                             "Upstream Key 2",   "Upstream Key 3", "Upstream Key 4", "Transitions",
                             "Downstream Keys",  "Fade to Black"};

// Read the large rows as a set. "Live Stream" needs both Large(true) and a stream menu: the menu
// alone (LargeWithClock) or the topology alone (RecordingWithoutStreamMenu) does not bring it.
// "Record Stream" needs just Large(true), and "Counter" appears with Large(false) alone.
const TopologyCase kCases[] = {
    {"Bare", bare, false,
     {{"Color Generators", "Transitions", "Fade to Black"}, {"Quadrels"}, {"Capture Video", "Timecode Generator"}},
     "Media Player"},
    {"OneOfEach", small, false,
     {{"Color Generators", "Tessara", "Upstream Key 1", "Transitions", "Downstream Key", "Fade to Black"},
      {"Media Player", "Quadrels"},
      {"Capture Video", "Timecode Generator"}},
     "Media Player"},
    {"LargeWithClock", [] { return sim::Topology::Large(false); }, true,
     {kLargeTab0, {"Media Players", "Quadrels"}, {"Capture Video", "Capture Still", "Timecode Generator", "Counter"}},
     "Media Players"},
    {"RecordingWithStreamMenu", [] { return sim::Topology::Large(true); }, true,
     {kLargeTab0,
      {"Media Players", "Quadrels"},
      {"Live Stream", "Record Stream", "Capture Video", "Capture Still", "Timecode Generator"}},
     "Media Players"},
    {"RecordingWithoutStreamMenu", [] { return sim::Topology::Large(true); }, false,
     {kLargeTab0, {"Media Players", "Quadrels"}, {"Record Stream", "Capture Video", "Capture Still", "Timecode Generator"}},
     "Media Players"},
};

class ColumnTopology : public ::testing::TestWithParam<TopologyCase> {
protected:
    // Settings is a single instance for the process, so a palette or tab stored by an earlier test
    // would otherwise carry over into this one.
    void SetUp() override { column::clearSettings(); }
};

TEST_P(ColumnTopology, EachTabGetsItsPalettesInOrder)
{
    const TopologyCase& c = GetParam();
    sw::Connection conn(c.topology());
    ASSERT_TRUE(conn.ok()) << conn.error();
    QMenu menuStandIn;
    // The stream menu is only handed through; the stand-in is never used as one.
    StreamMenu* menu = c.streamMenu ? reinterpret_cast<StreamMenu*>(&menuStandIn) : nullptr;

    SidebarContainer container(nullptr);
    container.setSwitcher(conn.root(), nullptr, menu);
    ASSERT_EQ(container.models().size(), 3);
    for (int tab = 0; tab < 3; ++tab) {
        EXPECT_EQ(column::titles(container, tab), c.tabs[tab]) << "tab " << tab;
        // Header and body of each palette reach the tab's view.
        EXPECT_EQ(container.view(tab)->itemCount(), 2 * c.tabs[tab].size()) << "tab " << tab;
    }
    // The text of the middle tab is set independently of its palettes: the bare switcher has no
    // media player palette there, yet the tab still reads "Media Player".
    EXPECT_EQ(container.tabButton(1)->text(), QString::fromLatin1(c.mediaTab));

    // Unbinding keeps the last media tab text and leaves the views empty.
    container.setSwitcher(nullptr, nullptr, nullptr);
    // The list of models itself is emptied, rather than three empty models being kept, so code
    // indexing models() by tab must check the size first, as column::titles does.
    EXPECT_TRUE(container.models().isEmpty());
    for (int tab = 0; tab < 3; ++tab)
        EXPECT_EQ(container.view(tab)->itemCount(), 0);
    EXPECT_EQ(container.tabButton(1)->text(), QString::fromLatin1(c.mediaTab));
}

INSTANTIATE_TEST_SUITE_P(Switchers, ColumnTopology, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TopologyCase>& i) { return std::string(i.param.name); });

// Keys are grouped by their position within each block: with 4, 4, 2 and 1 keys per block the
// four palettes hold 4, 3, 2 and 2 keys, and a single-key group shows no M/E buttons.
TEST(ColumnUpstreamKeys, GroupsCountKeysByPositionWithinBlocks)
{
    column::clearSettings();
    sim::Topology t = sim::Topology::Large(false);
    // Block 0 has four keys and block 1 has two. Positions 1 and 2 exist in both blocks and
    // positions 3 and 4 in block 0 alone, which gives the counts 2, 2, 1, 1 expected below. The
    // vector needs one entry for each of the meBlocks set next.
    t.keyersPerBlock = {4, 2};
    t.meBlocks = 2;
    sw::Connection conn(t);
    ASSERT_TRUE(conn.ok()) << conn.error();
    SidebarContainer container(nullptr);
    container.setSwitcher(conn.root(), nullptr, nullptr);
    QList<int> counts;
    // The cast drops the other palettes of the tab; what remains keeps column order, so the counts
    // line up with Upstream Key 1 to 4.
    for (SidebarModelItem* i : container.models()[0]->items())
        if (auto* key = qobject_cast<SidebarModelItemUpstreamKey*>(i))
            counts << key->keyCount();
    EXPECT_EQ(counts, (QList<int>{2, 2, 1, 1}));
}

// ---- remembered state ---------------------------------------------------------------------------

TEST(ColumnSettings, OpenPaletteIsStoredUnderItsTitleAndReopensWithContents)
{
    column::clearSettings();
    sw::Connection conn(bare());
    ASSERT_TRUE(conn.ok()) << conn.error();
    {
        // The inner scope destroys this container before the second one is built, so the state can
        // reach the second only through Settings.
        SidebarContainer container(nullptr);
        container.setSwitcher(conn.root(), nullptr, nullptr);
        SidebarModelItem* transitions = column::item(container, 0, "Transitions");
        ASSERT_NE(transitions, nullptr);
        EXPECT_EQ(transitions->contents(), nullptr) << "contents are built on first showing";
        EXPECT_TRUE(transitions->header()->bottomBorder());
        // A press on a closed palette's header opens it: the contents get built and the header
        // loses its bottom border, since the body now continues below it.
        transitions->onHeaderPressed();
        EXPECT_NE(transitions->contents(), nullptr);
        EXPECT_FALSE(transitions->header()->bottomBorder());
    }
    // The key keeps its historical spelling.
    EXPECT_TRUE(Settings::getInstance()->value("SidebarSettings_PaletteName_Transitions").toBool());
    // Tests for the key rather than its value: a missing key would also read as false, and a
    // palette nobody touched must not write one.
    EXPECT_FALSE(Settings::getInstance()->contains("SidebarSettings_PaletteName_Fade to Black"));

    SidebarContainer again(nullptr);
    again.setSwitcher(conn.root(), nullptr, nullptr);
    SidebarModelItem* transitions = column::item(again, 0, "Transitions");
    ASSERT_NE(transitions, nullptr);
    EXPECT_TRUE(transitions->palette()->isVisible());
    // qobject_cast returns null for a null pointer too, so this covers both contents that were not
    // built and contents of the wrong type.
    EXPECT_NE(qobject_cast<SidebarWidgetTransitions*>(transitions->contents()), nullptr);
    EXPECT_FALSE(transitions->header()->bottomBorder());
    EXPECT_FALSE(column::item(again, 0, "Fade to Black")->palette()->isVisible());

    // Closing is stored too.
    transitions->palette()->hide();
    EXPECT_FALSE(Settings::getInstance()->value("SidebarSettings_PaletteName_Transitions").toBool());
}

// The stored name is the shown title: palettes of one title share their state, and the singular
// and plural titles are different palettes.
TEST(ColumnSettings, PalettesOfOneTitleShareTheirStoredState)
{
    column::clearSettings();
    sw::Connection conn(bare());
    ASSERT_TRUE(conn.ok()) << conn.error();
    SidebarModelItemDisplayClock first(conn.root(), nullptr);
    first.onHeaderPressed();
    first.palette()->show();
    EXPECT_TRUE(Settings::getInstance()->value("SidebarSettings_PaletteName_Counter").toBool());
    // Built while the first is still alive and never pressed: it picks up the open state from the
    // stored "Counter" key during construction.
    SidebarModelItemDisplayClock second(conn.root(), nullptr);
    EXPECT_TRUE(second.palette()->isVisible());

    // The count decides only between singular and plural. 2 and 3 both give "Media Players" and
    // share one key, while 1 gives "Media Player", whose key was never stored, so that palette
    // stays closed.
    SidebarModelItemMediaPlayers many(conn.root(), 2);
    many.palette()->show();
    SidebarModelItemMediaPlayers one(conn.root(), 1);
    EXPECT_EQ(one.name(), QStringLiteral("Media Player"));
    EXPECT_FALSE(one.palette()->isVisible());
    SidebarModelItemMediaPlayers alsoMany(conn.root(), 3);
    EXPECT_TRUE(alsoMany.palette()->isVisible());
}

TEST(ColumnSettings, TabChoiceIsStored)
{
    column::clearSettings();
    // No switcher is bound: changing tabs and storing the choice work without any models.
    SidebarContainer container(nullptr);
    container.tabButton(2)->click();
    EXPECT_EQ(container.tabStack()->currentIndex(), 2);
    EXPECT_EQ(Settings::getInstance()->value("SidebarSettings_SidebarPalleteIndex").toInt(), 2);
    container.tabButton(1)->click();
    EXPECT_EQ(Settings::getInstance()->getCurrentSidebarPalletIndex(), 1);
}

// The starting tab is read once per process, on the first construction: each case builds its
// containers in a process of its own.
class ColumnStartingTab : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(ColumnStartingTab, FirstContainerStartsOnTheStoredTab)
{
    const auto [stored, expected] = GetParam();
    // The init captures copy the values under the same names, because C++17 does not let a lambda
    // capture structured bindings directly.
    testsupport::inItsOwnProcess([stored = stored, expected = expected] {
        // -1 means no container has been built in this process yet. This must come before the
        // first construction, which fixes the starting tab for good.
        ASSERT_EQ(SidebarContainer::startingTab(), -1) << "a container was built before the case";
        column::clearSettings();
        Settings::getInstance()->setValue("SidebarSettings_SidebarPalleteIndex", stored);
        SidebarContainer first(nullptr);
        EXPECT_EQ(first.tabStack()->currentIndex(), expected);
        EXPECT_TRUE(first.tabButton(expected)->isChecked());
        // Later containers start on the same tab whatever was stored since.
        first.tabButton((expected + 1) % 3)->click();
        // For a stored 2, the click above has just stored tab 0, yet this container must still
        // open on tab 2.
        SidebarContainer second(nullptr);
        EXPECT_EQ(second.tabStack()->currentIndex(), expected);
    });
}

// Pairs of stored index and expected tab. The valid tabs are 0 to 2, so 3 and -1 lie just outside
// either end and fall back to tab 0.
INSTANTIATE_TEST_SUITE_P(Stored, ColumnStartingTab,
                         ::testing::Values(std::make_pair(2, 2), std::make_pair(1, 1), std::make_pair(3, 0),
                                           std::make_pair(-1, 0)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& i) {
                             // Named by position, because a stored value of -1 would put a hyphen
                             // into the test name, which gtest does not allow.
                             return "Stored" + std::to_string(i.index);
                         });

// ---- shadows ------------------------------------------------------------------------------------

TEST(ColumnShadows, DepthsFollowTheScrollPositionOnEveryTab)
{
    column::clearSettings();
    sw::Connection conn(sim::Topology::Large(false));
    ASSERT_TRUE(conn.ok()) << conn.error();
    SidebarContainer container(nullptr);
    // Low enough that palette headers alone overflow a tab, which gives the scroll bars a range
    // without opening any palette.
    container.resize(330, 140);
    container.show();
    container.setSwitcher(conn.root(), nullptr, nullptr);
    // The scroll range is worked out once events have run, so reading the maximum straight after
    // binding could still give 0.
    ASSERT_TRUE(waitUntil([&] { return container.view(2)->verticalScrollBar()->maximum() > 0; }));

    for (int tab : {2, 0, 1}) {
        container.tabButton(tab)->click();
        QScrollBar* bar = container.view(tab)->verticalScrollBar();
        SCOPED_TRACE("tab " + std::to_string(tab));
        // The shadows lie over the stack's top and bottom edges.
        const QRect stack = container.tabStack()->geometry();
        EXPECT_EQ(container.topShadow()->geometry(), QRect(stack.x(), stack.y(), stack.width(), 35));
        // QRect::bottom() is the last row inside the rectangle, not the one after it. For a stack
        // 100 high at y 0 it is 99, so the shadow starts at 65 and its 35 rows end exactly on row
        // 99.
        EXPECT_EQ(container.bottomShadow()->geometry(), QRect(stack.x(), stack.bottom() - 34, stack.width(), 35));
        const int max = bar->maximum();
        // With nothing to scroll, neither edge hides content and both shadows must be off; the
        // position checks below would have no range to move through.
        if (max == 0) {
            EXPECT_EQ(container.topShadow()->depth(), 0);
            EXPECT_EQ(container.bottomShadow()->depth(), 0);
            continue;
        }
        bar->setValue(0);
        EXPECT_DOUBLE_EQ(container.topShadow()->depth(), 0);
        // Depth is the number of pixels hidden beyond the edge, capped at 70, divided by 70. With
        // a maximum of 42 the bottom shows 42 / 70 = 0.6 at the top position; from 70 upwards it
        // stays at 1.
        EXPECT_DOUBLE_EQ(container.bottomShadow()->depth(), std::min(max, 70) / 70.0);
        // setValue clamps to the maximum, so on a shorter range the bar would stop before 35 and
        // the depth would not reach 35 / 70 = 0.5.
        if (max >= 35) {
            bar->setValue(35);
            EXPECT_DOUBLE_EQ(container.topShadow()->depth(), 0.5);
        }
        bar->setValue(max);
        EXPECT_DOUBLE_EQ(container.topShadow()->depth(), std::min(max, 70) / 70.0);
        EXPECT_DOUBLE_EQ(container.bottomShadow()->depth(), 0);
    }
    // Tab 1 holds two headers; tab 2 four: at 140 pixels both scroll.
    EXPECT_GT(container.view(2)->verticalScrollBar()->maximum(), 35);
}

// ---- rebinding ----------------------------------------------------------------------------------

// A new connection rebuilds every tab; the old palettes leave the views before they are deleted,
// and nothing of the old connection is used afterwards (run under AddressSanitizer too).
TEST(ColumnRebind, ReconnectingRebuildsTheColumn)
{
    column::clearSettings();
    // Stored before binding so that the palette opens by itself: its contents exist further down
    // without a header press.
    Settings::getInstance()->setPaletteVisibility("Transitions", true);
    SidebarContainer container(nullptr);
    container.show();
    // Each QPointer turns null when its item is destroyed, which makes deletion observable without
    // touching freed memory.
    QList<QPointer<SidebarItem>> oldItems;
    {
        sim::Topology t = sim::Topology::Large(false);
        // Owned in the inner scope while the container lives outside it, so the connection ends
        // first and the container is left holding palettes of a switcher that is gone.
        auto conn = std::make_unique<sw::Connection>(t);
        ASSERT_TRUE(conn->ok()) << conn->error();
        container.setSwitcher(conn->root(), nullptr, nullptr);
        container.setActiveMEBlocks({0, 1});
        SidebarModelItem* transitions = column::item(container, 0, "Transitions");
        ASSERT_NE(transitions, nullptr);
        ASSERT_NE(transitions->contents(), nullptr);
        // When a model clears its view, its own items still exist.
        bool allAliveAtClear = true;
        int clears = 0;
        for (SidebarModel* m : container.models()) {
            QList<QPointer<SidebarItem>> mine;
            for (SidebarModelItem* i : m->items())
                mine << QPointer<SidebarItem>(i->header()) << QPointer<SidebarItem>(i->palette());
            oldItems << mine;
            // The item list is captured by value because each model needs its own. The counters
            // are captured by reference, which holds because the unbinding below deletes these
            // models, and their connections with them, before the scope ends.
            QObject::connect(m, &SidebarModel::itemsCleared, [&clears, &allAliveAtClear, mine] {
                ++clears;
                for (const auto& p : mine)
                    allAliveAtClear = allAliveAtClear && !p.isNull();
            });
        }
        container.setSwitcher(nullptr, nullptr, nullptr);
        EXPECT_EQ(clears, 3);
        EXPECT_TRUE(allAliveAtClear);
        // Checked with no event processing in between, so the items must be gone when setSwitcher
        // returns; deletion deferred to the event loop would fail here.
        for (const auto& p : oldItems)
            EXPECT_TRUE(p.isNull());
        for (int tab = 0; tab < 3; ++tab)
            EXPECT_EQ(container.view(tab)->itemCount(), 0);
        // Rebinding while bound also discards the old models first.
        container.setSwitcher(conn->root(), nullptr, nullptr);
        QApplication::processEvents();
    }
    // The first switcher has gone; the column still holds its palettes until rebound.
    sw::Connection second(bare());
    ASSERT_TRUE(second.ok()) << second.error();
    // Replaces the palettes of the vanished switcher directly, with no unbinding first, so
    // discarding them must not call into the old connection.
    container.setSwitcher(second.root(), nullptr, nullptr);
    container.setActiveMEBlocks({0});
    EXPECT_EQ(column::titles(container, 0), (QStringList{"Color Generators", "Transitions", "Fade to Black"}));
    // The contents exist without a press because the visibility stored at the start of the test
    // still applies to the new palette of the same title.
    auto* widget = qobject_cast<SidebarWidgetTransitions*>(column::item(container, 0, "Transitions")->contents());
    ASSERT_NE(widget, nullptr);
    // The first connection had two blocks listed as active; a count of 1 shows that none of its
    // models were carried over.
    EXPECT_EQ(widget->modelCount(), 1);

    auto mix = column::params<IVynSwitcherTransitionMixParameters>(second.root(), 0, IID_IVynSwitcherTransitionMixParameters);
    ASSERT_TRUE(mix);
    ASSERT_EQ(mix->SetRate(17), S_OK);
    // A rate set on the new switcher has to arrive in the new widget, which proves the rebuilt
    // palette listens to the second connection.
    EXPECT_TRUE(waitUntil([&] { return widget->mixFragment()->rateEdit()->frames() == 17; }));
    // A few more rounds let any event still queued for the old objects run while the test can
    // catch it.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace
