// The Multi View tab and its window grid against the simulated switcher: the selector, layout
// buttons by capability, the opacity slider and box, the all-meters button, the placement of
// every layout checked from the cells' geometry, the source menus, toggles and swap that change
// only on reports, and the fixed-window model. Every sending action is one message at the
// simulator; reports send nothing.
#include "AtomBytes.h"
#include "LineWidgets.h"
#include "CatalogueAtoms.h"
#include "SettingsMultiViewWindowLayout.h"
#include "SettingsPageMultiView.h"
#include "SidebarControls.h"
#include "SimSession.h"
#include "StretchPixmapButton.h"
#include "StyledWidgets.h"
#include "SwitcherInputComboBox.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

namespace {

using testsupport::settle;
using testsupport::waitUntil;

// Packs a four-character code into one number with the first character in the top byte, so "CMvP"
// becomes 0x434D7650. The casts to uint8_t come before the shifts so that a negative char cannot
// spread its sign bits over the other bytes. The string must hold at least four characters.
uint32_t code4(const char* c)
{
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
           uint8_t(c[3]);
}

// The codes that sentCount() adds up. A message with a code outside this list goes unnoticed by
// the "sends nothing" checks, so a new sending control needs its code here.
const char* const kSendCodes[] = {"CMvP", "CMvI", "VuMS", "VuMo", "SaMw"};

// Totals what the simulator has received since the session began. It only makes sense as a
// difference, which is why tests compare it with base plus the number of actions they made.
size_t sentCount(sim::SimSwitcher& s)
{
    size_t n = 0;
    for (const char* c : kSendCodes)
        n += s.atoms(code4(c)).size();
    return n;
}

// Returns the received messages of one code in the order the simulator lists them. Entries that
// fail to decode are left out, so a malformed message shows up as a count that is too small.
std::vector<sim::DecodedAtom> decoded(sim::SimSwitcher& s, const char* code)
{
    std::vector<sim::DecodedAtom> out;
    for (const auto& a : s.atoms(code4(code))) {
        sim::DecodedAtom d;
        if (sim::DecodeCatalogueAtom(a.bytes, d))
            out.push_back(d);
    }
    return out;
}

// Starts from the topology's defaults and overrides only the number of multiviews, which is
// narrowed to one byte.
std::unique_ptr<testsupport::SimSession> session(bool quadrants, int multiviews = 2)
{
    sim::Topology t = sim::Topology::MultiViews(quadrants);
    t.multiviews = uint8_t(multiviews);
    return std::make_unique<testsupport::SimSession>(t);
}

QStringList items(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Asks for the widget's own hidden flag instead of isVisible(), which would also be false whenever
// a parent is not on screen. Widgets in a page that was never shown can therefore still be
// checked.
bool shown(QWidget* w) { return !w->isHidden(); }

// Fixture that holds one simulated session and one page attached to it. The page works on the
// session's switcher, so it has to be detached and destroyed before the session goes.
class MultiViewPage : public ::testing::Test {
protected:
    // Can be called more than once in a test; each call drops the previous page and session and
    // starts from a fresh simulator state.
    void open(bool quadrants, int multiviews = 2)
    {
        // The order matters: the page lets go of the switcher, then the page is destroyed, and
        // only then the session that owns the switcher.
        if (page)
            page->setSwitcher(nullptr);
        page.reset();
        s.reset();
        s = session(quadrants, multiviews);
        ASSERT_TRUE(s->ok()) << s->error();
        page = std::make_unique<SettingsPageMultiView>(nullptr);
        page->setSwitcher(s->root());
        page->show();
        grid()->show();
        settle(50);
        // The preview cell's name shows that the initial state has reached the grid. Quadrant
        // grids keep that cell hidden, so for them the condition holds at once and the settle
        // above is the only wait.
        ASSERT_TRUE(waitUntil([&] { return grid()->previewCell()->text() == "ME 1 Preview" || quadrants; }));
        // Taken after loading, so later comparisons count only what happens after open().
        base = sentCount(s->sim());
    }
    // Runs even after a failed assertion, when open() may have returned before creating a page,
    // hence the null check.
    void TearDown() override
    {
        if (page)
            page->setSwitcher(nullptr);
        page.reset();
        s.reset();
    }
    // Looks the grid up on each call, so after another multiview is selected it returns that
    // multiview's grid.
    SettingsMultiViewWindowLayout* grid() const { return page->currentGrid(); }
    LayoutButtons* layoutButtons() const { return qobject_cast<LayoutButtons*>(page->layoutStack()->currentWidget()); }
    // Finds a button by the value it stands for: a whole layout such as 12 for ten-window grids,
    // or one quarter's bit (1, 2, 4 or 8) for quadrant grids. Returns null when there is no such
    // button, and the tests use the result without checking.
    RadioButtonWithId* layoutButton(int id) const
    {
        for (RadioButtonWithId* b : layoutButtons()->buttons())
            if (b->id() == id)
                return b;
        return nullptr;
    }
    // Reads the layout from the simulator's own state, not from the page, so a test can tell that
    // a request was really applied. The probe names the multiview in byte 8 and the layout is read
    // from byte 9 of the atom found. The result -1 cannot be confused with a layout, since a byte
    // is never negative.
    int layoutReported(uint8_t multiview = 0)
    {
        sim::Bytes probe = sim::MakeAtom("MvPr", 12);
        probe[8] = multiview;
        const sim::Bytes kept = s->sim().switcherState().Get(probe);
        return kept.empty() ? -1 : kept[9];
    }

    // Declared before page so that, with members destroyed in reverse order, the page still goes
    // first if TearDown() has not already reset both.
    std::unique_ptr<testsupport::SimSession> s;
    std::unique_ptr<SettingsPageMultiView> page;
    size_t base = 0;
};

TEST_F(MultiViewPage, SelectorShowsForTwoMultiViewsAndSelectingLoadsOpacity)
{
    // With a single multiview there is nothing to choose, so the selector is hidden, yet the page
    // still builds one grid and one set of buttons.
    open(false, 1);
    EXPECT_FALSE(shown(page->selectorContainer()));
    EXPECT_EQ(page->gridStack()->count(), 1);
    EXPECT_EQ(page->layoutStack()->count(), 1);
    EXPECT_EQ(page->opacityBox()->value(), 80);

    open(false, 2);
    EXPECT_TRUE(shown(page->selectorContainer()));
    QList<QAbstractButton*> buttons = page->selector()->buttonGroup()->buttons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(page->selector()->buttonGroup()->button(0)->text(), "Multi View 1");
    EXPECT_EQ(page->selector()->buttonGroup()->button(1)->text(), "Multi View 2");
    EXPECT_EQ(page->gridStack()->currentIndex(), 0);
    EXPECT_TRUE(shown(page->layoutTitle()));
    EXPECT_TRUE(shown(page->metersTitle()));
    EXPECT_TRUE(shown(page->separator()));

    // The second multiview's own opacity; choosing it shows its buttons, grid and opacity.
    s->sim().SendAtom(sim::BuildCatalogueAtom("VuMo", {{"multiview", 1}, {"opacity", 45}}));
    // A fixed wait, because a report for the unselected multiview should change nothing on screen
    // and so offers no condition to wait for.
    settle(100);
    // Multiview 0 is still selected, so the 45 reported for multiview 1 must not appear until its
    // button is clicked.
    EXPECT_EQ(page->opacityBox()->value(), 80);
    page->selector()->buttonGroup()->button(1)->click();
    EXPECT_EQ(page->gridStack()->currentIndex(), 1);
    EXPECT_EQ(page->layoutStack()->currentIndex(), 1);
    EXPECT_EQ(page->opacitySlider()->value(), 45);
    EXPECT_EQ(page->opacityBox()->value(), 45);
    // Cancel makes the first current again.
    page->cancelChanges();
    EXPECT_EQ(page->gridStack()->currentIndex(), 0);
    EXPECT_EQ(page->opacityBox()->value(), 80);
    settle(100);
    EXPECT_EQ(sentCount(s->sim()), base) << "opening and switching send nothing";

    // Detaching must empty both stacks and the selector. TearDown() passes null a second time, so
    // the call also has to tolerate a page that is already detached.
    page->setSwitcher(nullptr);
    EXPECT_EQ(page->gridStack()->count(), 0);
    EXPECT_EQ(page->layoutStack()->count(), 0);
    EXPECT_TRUE(page->selector()->buttonGroup()->buttons().isEmpty());
}

TEST_F(MultiViewPage, TenWindowButtonsFollowReportsAndSendOnClick)
{
    open(false);
    ASSERT_NE(qobject_cast<LayoutButtonsTenWindow*>(layoutButtons()), nullptr);
    // Four buttons 40 wide at a pitch of 57 end at 3 * 57 + 40 = 211.
    EXPECT_EQ(layoutButtons()->size(), QSize(211, 27));
    const int xs[] = {0, 57, 114, 171};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(layoutButtons()->buttons()[i]->geometry(), QRect(xs[i], 0, 40, 27)) << i;
    EXPECT_TRUE(layoutButton(12)->isChecked());

    layoutButton(10)->click();
    ASSERT_TRUE(waitUntil([&] { return decoded(s->sim(), "CMvP").size() == 1; }));
    const sim::DecodedAtom c = decoded(s->sim(), "CMvP").back();
    // Mask 1 marks the layout as the field being changed; the swap button's messages carry mask 2
    // instead.
    EXPECT_EQ(c.get("mask"), 1u);
    EXPECT_EQ(c.get("multiview"), 0u);
    EXPECT_EQ(c.get("layout"), 10u);
    // Layout 10 stacks the large windows at the left: the programme window starts at grid row 2,
    // which is 2 * 103 = 206 pixels down. The move waits for the simulator's report.
    ASSERT_TRUE(waitUntil([&] { return grid()->previewCell()->geometry().topLeft() == QPoint(0, 0) &&
                                       grid()->programCell()->geometry().topLeft() == QPoint(0, 206); }));

    // A report from elsewhere checks its button and sends nothing; an unknown value changes nothing.
    s->sim().SendAtom(sim::BuildCatalogueAtom("MvPr", {{"multiview", 0}, {"layout", 3}}));
    ASSERT_TRUE(waitUntil([&] { return layoutButton(3)->isChecked(); }));
    EXPECT_FALSE(layoutButton(10)->isChecked());
    // Calls the slots directly with 15, which matches none of the four ten-window layouts. The
    // button checked before must stay checked.
    layoutButtons()->onLayoutChanged(15);
    EXPECT_TRUE(layoutButton(3)->isChecked());
    grid()->onLayoutChanged(15);
    settle(100);
    EXPECT_EQ(decoded(s->sim(), "CMvP").size(), 1u);
    // The one click accounts for the whole difference, so neither the report nor the direct calls
    // caused a message of any counted code.
    EXPECT_EQ(sentCount(s->sim()), base + 1);
}

TEST_F(MultiViewPage, QuadrantButtonsSendTheOrOfTheCheckedQuarters)
{
    open(true);
    ASSERT_NE(qobject_cast<LayoutButtonsQuadrant*>(layoutButtons()), nullptr);
    EXPECT_EQ(layoutButtons()->size(), QSize(76, 52));
    // Buttons run row by row, two to a row; the last one, i = 3, sits at (38, 26).
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(layoutButtons()->buttons()[i]->geometry(), QRect((i % 2) * 38, (i / 2) * 26, 38, 26)) << i;
    // The dump's layout 9: top-left and bottom-right divided.
    EXPECT_TRUE(layoutButton(1)->isChecked());
    EXPECT_TRUE(layoutButton(8)->isChecked());
    EXPECT_FALSE(layoutButton(2)->isChecked());
    EXPECT_FALSE(shown(grid()->swapButton()));

    // Starting from 9 (1 + 8), unchecking the top-left quarter has to send 8, the bits that
    // remain.
    layoutButton(1)->click();
    // Waits for both the simulator's state and the button, because the next click builds its mask
    // from what is checked. Clicking too early could send something other than 8 | 1 = 9.
    ASSERT_TRUE(waitUntil([&] { return layoutReported() == 8 && !layoutButton(1)->isChecked(); }));
    layoutButton(1)->click();
    ASSERT_TRUE(waitUntil([&] { return layoutReported() == 9 && layoutButton(1)->isChecked(); }));
    const auto sent = decoded(s->sim(), "CMvP");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].get("layout"), 8u);
    EXPECT_EQ(sent[1].get("layout"), 9u);

    // A report changing several quarters sends no intermediate mask.
    s->sim().SendAtom(sim::BuildCatalogueAtom("MvPr", {{"multiview", 0}, {"layout", 6}}));
    // Going from 9 to 6 flips all four buttons. If each flip were treated as a click, partial
    // masks would be sent, and the final count of base + 2 would catch them.
    ASSERT_TRUE(waitUntil([&] { return layoutButton(2)->isChecked() && layoutButton(4)->isChecked(); }));
    EXPECT_FALSE(layoutButton(1)->isChecked());
    EXPECT_FALSE(layoutButton(8)->isChecked());
    settle(100);
    EXPECT_EQ(sentCount(s->sim()), base + 2);
}

TEST_F(MultiViewPage, OpacitySliderBoxAndReports)
{
    open(false);
    EXPECT_EQ(page->opacitySlider()->minimum(), 10);
    EXPECT_EQ(page->opacitySlider()->maximum(), 100);
    EXPECT_TRUE(shown(page->opacitySlider()));
    EXPECT_TRUE(shown(page->opacityBox()));

    // A drag from 40 to 60: one message per step and one more at release.
    page->opacitySlider()->setSliderDown(true);
    // Each of the five values differs from the one before, starting from the opening 80, so each
    // step produces a change and a message.
    for (int v = 40; v <= 60; v += 5)
        page->opacitySlider()->setValue(v);
    // Releasing repeats the last value, which is why 60 appears twice in the expected list.
    page->opacitySlider()->setSliderDown(false);
    ASSERT_TRUE(waitUntil([&] { return decoded(s->sim(), "VuMo").size() == 6; }));
    std::vector<uint64_t> values;
    for (const auto& d : decoded(s->sim(), "VuMo"))
        values.push_back(d.get("opacity"));
    EXPECT_EQ(values, (std::vector<uint64_t>{40, 45, 50, 55, 60, 60}));
    ASSERT_TRUE(waitUntil([&] { return page->opacityBox()->value() == 60; }));

    // Typed values are clamped, shown and sent.
    struct Typed {
        const char* text;
        int shown;
    };
    // One value below the range, one above it and one inside. Each result also differs from the
    // value before it (60, 10, 100, 29), so a message is due every time.
    for (const Typed& t : {Typed{"5", 10}, Typed{"250", 100}, Typed{"29", 29}}) {
        const size_t before = decoded(s->sim(), "VuMo").size();
        QLineEdit* edit = page->opacityBox()->findChild<QLineEdit*>();
        // Selecting the old text makes the typed digits replace it instead of being added to it.
        edit->selectAll();
        QTest::keyClicks(edit, t.text);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(page->opacityBox()->value(), t.shown) << t.text;
        ASSERT_TRUE(waitUntil([&] { return decoded(s->sim(), "VuMo").size() == before + 1; })) << t.text;
        EXPECT_EQ(decoded(s->sim(), "VuMo").back().get("opacity"), uint64_t(t.shown)) << t.text;
        // The echo settles both controls on the value without sending it again.
        ASSERT_TRUE(waitUntil([&] { return page->opacitySlider()->value() == t.shown; })) << t.text;
    }
    settle(100);
    // Six messages from the drag and three from typing make nine. Counting after the settle
    // reveals an echo that was wrongly sent back.
    const size_t sent = decoded(s->sim(), "VuMo").size();
    EXPECT_EQ(sent, 9u);

    // A report while the slider is held moves only the box; out-of-range reports are clamped.
    page->opacitySlider()->setSliderDown(true);
    s->sim().SendAtom(sim::BuildCatalogueAtom("VuMo", {{"multiview", 0}, {"opacity", 33}}));
    ASSERT_TRUE(waitUntil([&] { return page->opacityBox()->value() == 33; }));
    // The held slider keeps 29, the last typed value, although the box already shows the reported
    // 33.
    EXPECT_EQ(page->opacitySlider()->value(), 29);
    page->opacitySlider()->setSliderDown(false); // the release sends the slider's value
    ASSERT_TRUE(waitUntil([&] { return decoded(s->sim(), "VuMo").size() == sent + 1; }));
    ASSERT_TRUE(waitUntil([&] { return page->opacityBox()->value() == 29; }));
    s->sim().SendAtom(sim::BuildCatalogueAtom("VuMo", {{"multiview", 0}, {"opacity", 200}}));
    ASSERT_TRUE(waitUntil([&] { return page->opacityBox()->value() == 100; }));
    // With the slider released, the clamped report moves both controls, and the count below shows
    // that following it sent nothing.
    EXPECT_EQ(page->opacitySlider()->value(), 100);
    settle(100);
    EXPECT_EQ(decoded(s->sim(), "VuMo").size(), sent + 1);
}

TEST_F(MultiViewPage, AllMetersButtonFollowsTheGrid)
{
    open(false);
    EXPECT_EQ(page->allMetersButton()->text(), "All On");
    page->allMetersButton()->click();
    // Every shown window whose source can carry a meter: the programme window and windows 2-7
    // (window 8 shows black, window 9 a status source).
    ASSERT_TRUE(waitUntil([&] { return decoded(s->sim(), "VuMS").size() == 7; }));
    std::vector<uint64_t> windows;
    for (const auto& d : decoded(s->sim(), "VuMS")) {
        windows.push_back(d.get("window"));
        EXPECT_EQ(d.get("enabled"), 1u);
    }
    EXPECT_EQ(windows, (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7}));
    ASSERT_TRUE(waitUntil([&] { return page->allMetersButton()->text() == "All Off"; }));
    EXPECT_TRUE(grid()->getVuMeterAllEnabledStatus());
    // Window 8 cannot carry a meter, so it stays off, and the all-enabled status above is true
    // without it.
    EXPECT_FALSE(grid()->inputCell(8)->vuMeterToggle()->isChecked());

    // Turning one meter off elsewhere announces the change once.
    QSignalSpy spy(grid(), &SettingsMultiViewWindowLayout::vuMeterAllEnabledChanged);
    s->sim().SendAtom(sim::BuildCatalogueAtom("VuMC", {{"multiview", 0}, {"window", 3}, {"enabled", 0}}));
    ASSERT_TRUE(waitUntil([&] { return page->allMetersButton()->text() == "All On"; }));
    settle(50);
    EXPECT_EQ(spy.count(), 1);
    // With only window 3 off the button reads "All On", and a click sends enabled for all seven
    // windows again, including the six already on. That brings the total from 7 to 14.
    page->allMetersButton()->click();
    ASSERT_TRUE(waitUntil([&] { return decoded(s->sim(), "VuMS").size() == 14; }));
    EXPECT_EQ(decoded(s->sim(), "VuMS").back().get("enabled"), 1u);
}

// The geometry a cell at (column, row) spanning `span` columns and rows must have in the
// 659 by 407 grid of four 161 by 98 columns and rows with 5 between them.
QRect expectedRect(int column, int row, int span)
{
    // The pitch is cell size plus gap: 161 + 5 = 166 and 98 + 5 = 103. A span of 2 also covers the
    // gap between its cells, so (2, 2, 2) gives x 332, y 206, width 327 and height 201, ending
    // exactly at 659 by 407.
    return QRect(column * 166, row * 103, span * 161 + (span - 1) * 5, span * 98 + (span - 1) * 5);
}

TEST_F(MultiViewPage, TenWindowPlacementMatchesEveryLayout)
{
    open(false);
    // One layout with its places in grid columns and rows, not pixels. The entries in small are in
    // window order, so window w is found at small[w - 2].
    struct Layout {
        int layout;
        QPoint preview, program;
        QList<QPoint> small; // windows 2-9
    };
    const QList<QPoint> bottomHalf{{0, 2}, {1, 2}, {2, 2}, {3, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}};
    const QList<QPoint> topHalf{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}};
    const QList<QPoint> rightHalf{{2, 0}, {3, 0}, {2, 1}, {3, 1}, {2, 2}, {3, 2}, {2, 3}, {3, 3}};
    const QList<QPoint> leftHalf{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}};
    // The values add up the bits of the quarters that hold small windows, numbered as in the
    // quadrant grid: 12 is 4 + 8, the two bottom quarters, which leaves the top half for the large
    // windows.
    const Layout layouts[] = {{12, {0, 0}, {2, 0}, bottomHalf},
                              {3, {0, 2}, {2, 2}, topHalf},
                              {10, {0, 0}, {0, 2}, rightHalf},
                              {5, {2, 0}, {2, 2}, leftHalf}};
    for (const Layout& l : layouts) {
        // Calling the slot directly places the cells at once, so the geometry can be checked
        // without waiting for a report.
        grid()->onLayoutChanged(VynSwitcherMultiViewLayout(l.layout));
        EXPECT_EQ(grid()->previewCell()->geometry(), expectedRect(l.preview.x(), l.preview.y(), 2)) << l.layout;
        EXPECT_EQ(grid()->programCell()->geometry(), expectedRect(l.program.x(), l.program.y(), 2)) << l.layout;
        // The grid has sixteen input cells in this mode too. Those outside 2 to 9 have no place
        // here and must be hidden, or they would lie over the others.
        for (int w = 0; w < 16; ++w) {
            InputLayoutCell* cell = grid()->inputCell(w);
            const bool placed = w >= 2 && w <= 9;
            EXPECT_EQ(shown(cell), placed) << l.layout << " window " << w;
            EXPECT_EQ(cell->isShownInLayout(), placed) << l.layout << " window " << w;
            if (placed)
                EXPECT_EQ(cell->geometry(), expectedRect(l.small[w - 2].x(), l.small[w - 2].y(), 1))
                    << l.layout << " window " << w;
        }
        // The swap button sits in the middle of the two large windows.
        const QRect both = grid()->previewCell()->geometry().united(grid()->programCell()->geometry());
        const QPoint offset = grid()->swapButton()->geometry().center() - both.center();
        // The tolerance allows for whole-pixel rounding, since QRect::center() cannot return half
        // pixels.
        EXPECT_LE(offset.manhattanLength(), 2) << l.layout;
        // Layouts 3 and 12 put the large windows side by side; in 5 and 10 they are stacked.
        EXPECT_EQ(grid()->swapButton()->orientation(),
                  l.layout == 3 || l.layout == 12 ? Qt::Horizontal : Qt::Vertical);
    }
    settle(50);
    EXPECT_EQ(sentCount(s->sim()), base) << "placing sends nothing";
}

TEST_F(MultiViewPage, QuadrantPlacementMatchesAllSixteenMasks)
{
    open(true);
    for (int mask = 0; mask < 16; ++mask) {
        grid()->onLayoutChanged(VynSwitcherMultiViewLayout(mask));
        EXPECT_FALSE(shown(grid()->previewCell())) << mask;
        EXPECT_FALSE(shown(grid()->programCell())) << mask;
        for (int w = 0; w < 16; ++w) {
            const int column = w % 4, row = w / 4;
            // Quarters count 0 and 1 along the top, 2 and 3 along the bottom. Window 13 is at
            // column 1, row 3, which gives 2 + 0 = 2, so bit 4 of the mask decides whether it is
            // shown.
            const int quarter = (row / 2) * 2 + column / 2;
            const bool divided = mask & (1 << quarter);
            const bool first = column % 2 == 0 && row % 2 == 0;
            InputLayoutCell* cell = grid()->inputCell(w);
            // A divided quarter shows its four windows at single size. An undivided one shows only
            // its top-left window (0, 2, 8 or 10), which then spans two columns and two rows.
            const bool placed = divided || first;
            EXPECT_EQ(shown(cell), placed) << mask << " window " << w;
            if (placed)
                EXPECT_EQ(cell->geometry(), expectedRect(column, row, divided ? 1 : 2)) << mask << " window " << w;
        }
    }
    // Layouts beyond 15 move nothing.
    const QRect before = grid()->inputCell(0)->geometry();
    // The loop ended with mask 15, so window 0 is small. Using only the low four bits of 16 would
    // read it as mask 0 and enlarge the window, which the next check would show.
    grid()->onLayoutChanged(16);
    EXPECT_EQ(grid()->inputCell(0)->geometry(), before);
    settle(50);
    EXPECT_EQ(sentCount(s->sim()), base);
}

TEST_F(MultiViewPage, MenusOfferStatusSourcesOnlyInSmallWindowsAndRefillWithoutSending)
{
    open(true);
    const QStringList status{"Record Status", "Stream Status", "Audio Status"};
    // True if even one status source is listed, so a false result means that the menu holds none
    // of the three.
    auto hasStatus = [&](int w) {
        const QStringList list = items(grid()->inputCell(w)->menu());
        for (const QString& st : status)
            if (list.contains(st))
                return true;
        return false;
    };
    grid()->onLayoutChanged(15);
    for (int w = 0; w < 16; ++w)
        EXPECT_TRUE(hasStatus(w)) << w;
    EXPECT_EQ(grid()->inputCell(9)->menu()->currentText(), "Record Status");

    // Window 8 now shows a status source; making its quarter undivided refills its menu
    // without them, so it shows its first entry.
    s->sim().SendAtom(sim::BuildCatalogueAtom("MvIn", {{"multiview", 0}, {"window", 8}, {"input", 9101}}));
    ASSERT_TRUE(waitUntil([&] { return grid()->inputCell(8)->menu()->currentText() == "Record Status"; }));
    // Gives 11, clearing the bottom-left quarter's bit. Window 8 becomes that quarter's single
    // large window, while windows 0, 2 and 10 remain small and keep their status entries.
    grid()->onLayoutChanged(15 & ~4);
    EXPECT_FALSE(hasStatus(8));
    EXPECT_EQ(grid()->inputCell(8)->menu()->currentIndex(), 0);
    EXPECT_EQ(grid()->inputCell(8)->menu()->currentText(), "Black");
    for (int w : {0, 2, 10})
        EXPECT_TRUE(hasStatus(w)) << w;
    grid()->onLayoutChanged(0);
    for (int w : {0, 2, 8, 10})
        EXPECT_FALSE(hasStatus(w)) << w;
    // A kept source survives a refill.
    grid()->onLayoutChanged(15);
    // Camera 1 is on offer in large and small windows alike, so window 2 keeps it through both
    // refills.
    EXPECT_EQ(grid()->inputCell(2)->menu()->currentText(), "Camera 1");
    settle(100);
    EXPECT_EQ(sentCount(s->sim()), base) << "refilling sends nothing";

    // Picking an entry sends once.
    SwitcherInputComboBox* menu = grid()->inputCell(5)->menu();
    const int index = menu->findText("Camera 7");
    ASSERT_GE(index, 0);
    menu->setCurrentIndex(index);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex(), so
    // the signal is emitted by hand to stand for the pick.
    emit menu->activated(index);
    ASSERT_TRUE(waitUntil([&] { return decoded(s->sim(), "CMvI").size() == 1; }));
    EXPECT_EQ(decoded(s->sim(), "CMvI").back().get("window"), 5u);
    EXPECT_EQ(decoded(s->sim(), "CMvI").back().get("input"), 7u);
}

TEST_F(MultiViewPage, TogglesAskAndChangeOnlyOnReports)
{
    open(false);
    LayoutCell* cell = grid()->inputCell(2);
    ASSERT_TRUE(shown(cell->vuMeterToggle()));
    ASSERT_TRUE(shown(cell->safeAreaToggle()));
    EXPECT_FALSE(shown(grid()->inputCell(8)->vuMeterToggle())) << "black carries no meter";
    EXPECT_FALSE(cell->vuMeterToggle()->isChecked());

    QTest::mouseClick(cell->vuMeterToggle(), Qt::LeftButton);
    // Directly after the click the toggle must still show its old state; it turns only when the
    // simulator's report arrives.
    EXPECT_FALSE(cell->vuMeterToggle()->isChecked());
    ASSERT_TRUE(waitUntil([&] { return cell->vuMeterToggle()->isChecked(); }));
    auto vu = decoded(s->sim(), "VuMS");
    ASSERT_EQ(vu.size(), 1u);
    EXPECT_EQ(vu[0].get("window"), 2u);
    EXPECT_EQ(vu[0].get("enabled"), 1u);

    QTest::mouseClick(cell->safeAreaToggle(), Qt::LeftButton);
    EXPECT_FALSE(cell->safeAreaToggle()->isChecked());
    ASSERT_TRUE(waitUntil([&] { return cell->safeAreaToggle()->isChecked(); }));
    // The second click asks for the opposite of the last reported state, so it sends 0, and the
    // toggle stays checked until that is reported.
    QTest::mouseClick(cell->safeAreaToggle(), Qt::LeftButton);
    EXPECT_TRUE(cell->safeAreaToggle()->isChecked());
    ASSERT_TRUE(waitUntil([&] { return !cell->safeAreaToggle()->isChecked(); }));
    auto sa = decoded(s->sim(), "SaMw");
    ASSERT_EQ(sa.size(), 2u);
    EXPECT_EQ(sa[0].get("enabled"), 1u);
    EXPECT_EQ(sa[1].get("enabled"), 0u);

    // Reports for windows the grid does not have change nothing.
    grid()->onVuMeterEnabledChanged(40, true);
    grid()->onWindowChanged(40, 1);
    // Window 3 exists but 4242 is not a source its menu offers, so the menu stays on Camera 2.
    grid()->onWindowChanged(3, 4242);
    EXPECT_EQ(grid()->inputCell(3)->menu()->currentText(), "Camera 2");
    settle(100);
    // One meter click and two safe-area clicks; the ignored reports add nothing.
    EXPECT_EQ(sentCount(s->sim()), base + 3);
}

TEST_F(MultiViewPage, SwapMovesTogglesAndNames)
{
    open(false);
    PrevProgLayoutCell* preview = grid()->previewCell();
    PrevProgLayoutCell* program = grid()->programCell();
    ASSERT_TRUE(shown(grid()->swapButton()));
    EXPECT_EQ(preview->text(), "ME 1 Preview");
    EXPECT_EQ(program->text(), "ME 1 Programme");
    EXPECT_TRUE(shown(preview->safeAreaToggle()));
    EXPECT_FALSE(shown(preview->vuMeterToggle()));
    EXPECT_TRUE(shown(program->vuMeterToggle()));
    EXPECT_FALSE(shown(program->safeAreaToggle()));

    // The cells keep their places and exchange contents, so the cell returned by previewCell()
    // ends up titled as the programme.
    grid()->swapButton()->button()->click();
    ASSERT_TRUE(waitUntil([&] { return preview->text() == "ME 1 Programme"; }));
    EXPECT_EQ(program->text(), "ME 1 Preview");
    // The toggles follow the windows' support reports that come after the swap's.
    EXPECT_TRUE(waitUntil([&] {
        return !shown(preview->safeAreaToggle()) && shown(preview->vuMeterToggle()) &&
               !shown(program->vuMeterToggle()) && shown(program->safeAreaToggle());
    }));

    grid()->swapButton()->button()->click();
    ASSERT_TRUE(waitUntil([&] { return preview->text() == "ME 1 Preview"; }));
    const auto sent = decoded(s->sim(), "CMvP");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].get("mask"), 2u);
    EXPECT_EQ(sent[0].get("swapped"), 1u);
    // The second click sends the opposite of the reported state, asking for the normal order
    // again.
    EXPECT_EQ(sent[1].get("swapped"), 0u);

    // A renamed input renames its large window (as plain text).
    sim::SimInput renamed;
    // The input behind the preview window. The second swap must have been reported first, or this
    // name would appear in the other large cell.
    renamed.id = 10011;
    renamed.longName = "<b>Preview</b>";
    renamed.shortName = "M1PV";
    renamed.portType = sim::kPortBlockOutput;
    renamed.availability = sim::SimAvailability(sim::kPortBlockOutput, 1);
    s->sim().SendAtom(sim::BuildInputProperties(renamed));
    ASSERT_TRUE(waitUntil([&] { return preview->text() == "<b>Preview</b>"; }));
    settle(100);
    EXPECT_EQ(sentCount(s->sim()), base + 2);
}

TEST(MultiViewFixedWindows, StatusWindowsAreTitledAndOthersFollowNames)
{
    testsupport::SimSession s(sim::Topology::FixedWindows());
    ASSERT_TRUE(s.ok()) << s.error();
    SettingsPageMultiView page(nullptr);
    // The page is attached but never shown, which is enough here because shown() reads only the
    // widgets' own hidden flags.
    page.setSwitcher(s.root());
    EXPECT_FALSE(shown(page.layoutTitle()));
    SettingsMultiViewWindowLayout* grid = page.currentGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(shown(grid->swapButton()));
    // Indexed by window number; the first two entries are placeholders because the loop starts at
    // window 2.
    const char* const titles[] = {nullptr, nullptr, "Camera 1", "Camera 2", "Camera 3", "Camera 4", "Camera 5",
                                  "Stream Status", "Record Status", "Audio Status"};
    for (int w = 2; w < 10; ++w) {
        InputLayoutCell* cell = grid->inputCell(w);
        EXPECT_TRUE(shown(cell->titleLabel())) << w;
        EXPECT_FALSE(shown(cell->menu())) << w;
        EXPECT_EQ(cell->titleLabel()->text(), titles[w]) << w;
        EXPECT_FALSE(cell->menu()->isEnabled()) << w;
    }
    // Plain text keeps tags in an input's name as literal characters instead of formatting the
    // title.
    EXPECT_EQ(grid->inputCell(4)->titleLabel()->textFormat(), Qt::PlainText);
    sim::SimInput renamed;
    // Input 3 is Camera 3, shown in window 4, so that window's title is the one that has to
    // change.
    renamed.id = 3;
    renamed.longName = "<i>Wide</i> Shot";
    renamed.shortName = "WIDE";
    renamed.availability = sim::SimAvailability(sim::kPortExternal, 1);
    s.sim().SendAtom(sim::BuildInputProperties(renamed));
    ASSERT_TRUE(waitUntil([&] { return grid->inputCell(4)->titleLabel()->text() == "<i>Wide</i> Shot"; }));
    // Detaches the page while the session is still alive; both are destroyed at the end of the
    // scope, the page first.
    page.setSwitcher(nullptr);
}

} // namespace
