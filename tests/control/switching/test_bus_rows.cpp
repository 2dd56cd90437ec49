// Bus rows and their models against the simulated switcher: the button map of each switcher
// layout in both layers, wide and narrow; selection and lighting through the switcher's reports;
// paging with Tab and Shift; remapped buttons; inputs and blocks that leave buttons blank.
#include "KeyboardShortcuts.h"
#include "Settings.h"
#include "SwitchingTestSupport.h"
#include "VynNativeKeys.h"

#include <QSignalSpy>
#include <QTest>

namespace {

using sw::Layout;

// Puts a BusSelectionView on the simulated switcher with real key events. The Keyboard singleton
// is given a pointer to `keys`, so the destructor takes it back while both members still exist.
// `keys` is declared before `view`, hence the view is destroyed first and its event source
// outlives it.
struct Rows {
    explicit Rows(IVynSwitcher* root, int blocks, int width, int meIndex = 0) : view(meIndex, nullptr)
    {
        // The key source is connected before setSwitcher() builds the rows, so a key pressed right
        // after construction already reaches them.
        keys.setWindow(&view);
        Keyboard::instance()->setup(&keys, &keys);
        view.setSwitcher(root, blocks);
        view.resize(width, 400);
        view.show();
    }
    ~Rows()
    {
        // The singleton outlives this object; left pointing at `keys`, it would hold a dangling
        // pointer in the next test. deactivated() follows for the case of a test that ends with a
        // key still held.
        Keyboard::instance()->setup(nullptr, nullptr);
        Keyboard::instance()->deactivated();
    }
    InputBusWidget* upper() const { return view.upperRow(); }
    InputBusWidget* lower() const { return view.lowerRow(); }
    // Polls, because the captions depend on events that are still to be processed. It looks at the
    // upper row only; a test that cares about the lower row compares it separately.
    bool shows(const QString& text) { return waitUntil([&] { return sw::rowText(upper()) == text; }); }
    VynNativeEventSource keys; // the key events of the view as the window and application give them
    BusSelectionView view;
};

struct MapCase {
    // Printed when a case fails and also turned into the test's name, so it has to stay unique
    // after punctuation becomes underscores.
    const char* name;
    Layout layout;
    int width;
    bool shifted;
    // Compared word for word with sw::rowText(). The slash separates the two lines of a row of
    // buttons, the bar separates the external inputs from the columns to their right.
    const char* buttons;
};

// Up to two blocks give three columns right of the bar, three or four blocks give four. Narrow
// rows have five external columns and wide ones ten, over two lines, so a page holds 10 or 20
// inputs. Eight inputs therefore break as 5 + 3 when narrow and fit on the first line when wide;
// twelve inputs when narrow leave C11 and C12 for the page that Shift shows.
const MapCase kMapCases[] = {
    {"one block, external inputs only", {1, 4, false}, 600, false,
     "CAM1 CAM2 CAM3 CAM4 _ | . _ ~ / _ _ _ _ _ | . ~ ~"},
    {"one block, no external inputs", {1, 0, true}, 600, false, "_ _ _ _ _ | BLK _ ~ / _ _ _ _ _ | . ~ ~"},
    {"colour generators take both places without block outputs", {1, 3, true, false, 2}, 600, false,
     "CAM1 CAM2 CAM3 _ _ | BLK COL1 COL2 / _ _ _ _ _ | . ~ ~"},
    {"two blocks, every source, narrow", {2, 8, true, true, 2, 2, 1, true}, 600, false,
     "CAM1 CAM2 CAM3 CAM4 CAM5 | BLK COL1 M1PG / CAM6 CAM7 CAM8 _ _ | TS1 MP1 MP2"},
    {"two blocks, every source, narrow, Shift", {2, 8, true, true, 2, 2, 1, true}, 600, true,
     "CAM1 CAM2 CAM3 CAM4 CAM5 | BLK COL2 M1PV / CAM6 CAM7 CAM8 _ _ | BARS MP1 MP2"},
    {"two blocks, every source, wide", {2, 8, true, true, 2, 2, 1, true}, 800, false,
     "CAM1 CAM2 CAM3 CAM4 CAM5 CAM6 CAM7 CAM8 _ _ | BLK COL1 M1PG / _ _ _ _ _ _ _ _ _ _ | TS1 MP1 MP2"},
    {"colour bars alone below black", {1, 2, true, true}, 600, false, "CAM1 CAM2 _ _ _ | BLK _ ~ / _ _ _ _ _ | BARS ~ ~"},
    {"four blocks, narrow", {4, 12, true, true, 2, 4, 2, true}, 600, false,
     "CAM1 CAM2 CAM3 CAM4 CAM5 | BLK M1PG M2PG M3PG / CAM6 CAM7 CAM8 CAM9 C10 | TS1 COL1 MP1 MP2"},
    {"four blocks, narrow, Shift shows page 2 and the second layer", {4, 12, true, true, 2, 4, 2, true}, 600, true,
     "C11 C12 _ _ _ | BARS M1PV M2PV M3PV / _ _ _ _ _ | TS2 COL2 MP3 MP4"},
    {"three blocks, wide, no generators or players", {3, 4, true, false, 0, 0, 0, true}, 900, false,
     "CAM1 CAM2 CAM3 CAM4 _ _ _ _ _ _ | BLK M1PG M2PG M3PG / _ _ _ _ _ _ _ _ _ _ | . _ ~ ~"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of MapCase;
// without it a failing case is printed as raw bytes.
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class ButtonMap : public ::testing::TestWithParam<MapCase> {};

TEST_P(ButtonMap, GivesEachSourceItsPlaceInBothRows)
{
    const MapCase& c = GetParam();
    sw::Connection conn(sw::topology(c.layout));
    ASSERT_TRUE(conn.ok()) << conn.error();
    Rows rows(conn.root(), c.layout.blocks, c.width);
    // Pressed before the first look at the row, so the wait below can end only on the shifted map.
    if (c.shifted)
        QTest::keyPress(&rows.view, Qt::Key_Shift);
    EXPECT_TRUE(rows.shows(QString::fromLatin1(c.buttons))) << sw::rowText(rows.upper()).toStdString();
    // No second wait: the lower row has to be up to date by the time the upper one shows the map.
    EXPECT_EQ(sw::rowText(rows.lower()), sw::rowText(rows.upper()));
    // The cases use 600 for narrow and 800 or 900 for wide, all well away from this limit. A new
    // case with a width near 700 would test the limit itself.
    EXPECT_EQ(rows.upper()->isWide(), c.width > 700);
    if (c.shifted) {
        QTest::keyRelease(&rows.view, Qt::Key_Shift);
        // The case doesn't hold its unshifted map, so only a change is asked for. A shifted case
        // must therefore differ between the two layers, or this wait times out.
        EXPECT_TRUE(waitUntil([&] { return sw::rowText(rows.upper()) != QLatin1String(c.buttons); }));
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ButtonMap, ::testing::ValuesIn(kMapCases),
                         [](const ::testing::TestParamInfo<MapCase>& info) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter name. "one block, external inputs only" becomes
                             // "one_block__external_inputs_only", with one underscore for the
                             // comma and one for the space.
                             std::string s;
                             for (const char* p = info.param.name; *p; ++p)
                                 s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return s;
                         });

TEST(BusRows, RemappedButtonsFollowTheSettingsAndBadEntriesLeaveBlanks)
{
    // Six inputs on five columns, so that the sixth starts the second line and one default button
    // lies beyond those remapped below.
    sw::Connection conn(sw::topology({1, 6, true}));
    ASSERT_TRUE(conn.ok()) << conn.error();
    Rows rows(conn.root(), 1, 600);
    ASSERT_TRUE(rows.shows("CAM1 CAM2 CAM3 CAM4 CAM5 | BLK _ ~ / CAM6 _ _ _ _ | . ~ ~"));
    const uint32_t product = conn.productId();
    Settings* s = Settings::getInstance();
    // Buttons and inputs both count from 0 here: button 0 gets input 5, which is CAM6. The
    // settings change while the rows are on screen, and they have to follow without a new
    // setSwitcher().
    s->setButtonExternalInput(product, 0, 5);
    s->setButtonExternalInput(product, 1, -1);
    s->setButtonExternalInput(product, 2, 6);  // past the last input
    s->setButtonExternalInput(product, 3, 0);
    // Button 1 is blank through -1 and button 2 through 6, since six inputs end at index 5. Button
    // 3 shows CAM1, button 4 has no entry and keeps CAM5. CAM6 now appears twice, because a
    // remapped button doesn't take the input away from its default place.
    EXPECT_TRUE(rows.shows("CAM6 _ _ CAM1 CAM5 | BLK _ ~ / CAM6 _ _ _ _ | . ~ ~")) << sw::rowText(rows.upper()).toStdString();
    EXPECT_EQ(sw::rowText(rows.lower()), sw::rowText(rows.upper()));
    // Settings is shared by the whole test program, so the entries are removed again to give later
    // tests the default map. The checks above use EXPECT, which doesn't return, so this loop runs
    // after a mismatch too.
    for (int b = 0; b < 4; ++b)
        s->remove(Settings::makeKey(product, b));
}

TEST(BusRows, PreviewAndProgrammeClicksSelectOnTheSwitcherAndLightFromItsReports)
{
    sw::Connection conn(sw::topology({1, 4, true}));
    ASSERT_TRUE(conn.ok()) << conn.error();
    Rows rows(conn.root(), 1, 600);
    ASSERT_TRUE(rows.shows("CAM1 CAM2 CAM3 CAM4 _ | BLK _ ~ / _ _ _ _ _ | . ~ ~"));
    sim::SimSwitcher& sim = conn.sim();

    // The switcher keeps the request to itself: the button stays unlit until it reports.
    sim.SetHandler(VynFourCC("CPvI"), [](sim::SimSwitcher&, const sim::RecordedAtom&) {});
    QTest::mouseClick(sw::buttonWithCaption(rows.lower(), "CAM3"), Qt::LeftButton);
    ASSERT_TRUE(sim.WaitForAtom(VynFourCC("CPvI"), std::chrono::milliseconds(5000)));
    // Selections carry the source number, where 0 is black and CAM1 is 1, so CAM3 gives 3.
    EXPECT_EQ(conn.lastSelection("CPvI"), 3);
    // A programme report sent after it has arrived once the programme row shows it.
    sim.SendAtom(sim::BuildProgramInput(0, 2));
    ASSERT_TRUE(waitUntil([&] { return sw::colourOf(rows.upper(), "CAM2") == SwitcherControlButton::Red; }));
    // Directly after the click this would pass even if the button were about to light itself. Here
    // the later programme report has already been handled, so an unlit CAM3 means something.
    EXPECT_EQ(sw::colourOf(rows.lower(), "CAM3"), SwitcherControlButton::Clear);

    // The last argument decides the lamp of the preview row: false lights it green, true, a few
    // lines below, turns the same button red.
    sim.SendAtom(sim::BuildPreviewInput(0, 3, false));
    ASSERT_TRUE(waitUntil([&] { return sw::colourOf(rows.lower(), "CAM3") == SwitcherControlButton::Green; }));
    // Each row lights from its own report, so a preview report leaves the programme row alone.
    EXPECT_EQ(sw::colourOf(rows.upper(), "CAM3"), SwitcherControlButton::Clear);
    sim.SendAtom(sim::BuildPreviewInput(0, 3, true));
    ASSERT_TRUE(waitUntil([&] { return sw::colourOf(rows.lower(), "CAM3") == SwitcherControlButton::Red; }));

    // The programme row with the switcher's own answer.
    QTest::mouseClick(sw::buttonWithCaption(rows.upper(), "CAM4"), Qt::LeftButton);
    // Only CPvI has a replaced handler. CPgI is still answered by the simulator, and its report
    // lights the button.
    ASSERT_TRUE(waitUntil([&] { return sw::colourOf(rows.upper(), "CAM4") == SwitcherControlButton::Red; }));
    EXPECT_EQ(conn.lastSelection("CPgI"), 4);
    // The new report also has to put out the previous lamp; the lower row stays unlit as no
    // preview report names CAM4.
    EXPECT_EQ(sw::colourOf(rows.upper(), "CAM2"), SwitcherControlButton::Clear);
    EXPECT_EQ(sw::colourOf(rows.lower(), "CAM4"), SwitcherControlButton::Clear);

    // Black is a source like any other; a blank button sends nothing.
    const size_t before = sim.atomCount(VynFourCC("CPvI"));
    QTest::mouseClick(sw::buttonWithCaption(rows.lower(), "BLK"), Qt::LeftButton);
    // Waits for the command and not for a colour, since the replaced handler still swallows CPvI
    // and no report will come.
    ASSERT_TRUE(sim.WaitForAtomCount(before + 1, std::chrono::milliseconds(5000), VynFourCC("CPvI")));
    EXPECT_EQ(conn.lastSelection("CPvI"), 0);
    // Index 4 is the fifth external column, blank with four inputs.
    QTest::mouseClick(rows.lower()->visibleButtons()[4], Qt::LeftButton);
    // A command that is never sent can't be waited for. This programme press comes after the blank
    // one, so once CAM1 is red a stray command from the blank button would have been counted too.
    QTest::mouseClick(sw::buttonWithCaption(rows.upper(), "CAM1"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sw::colourOf(rows.upper(), "CAM1") == SwitcherControlButton::Red; }));
    EXPECT_EQ(sim.atomCount(VynFourCC("CPvI")), before + 1);
}

TEST(BusRows, TabAndShiftPageBothRowsAndThePageSurvivesAWidthChange)
{
    // 27 inputs make two pages of 20 when wide and three pages of 10 when narrow, so the same
    // number of Tab presses lands on different pages.
    sw::Connection conn(sw::topology({1, 27, true}));
    ASSERT_TRUE(conn.ok()) << conn.error();
    Rows rows(conn.root(), 1, 800);
    ASSERT_TRUE(waitUntil([&] { return rows.upper()->isWide() && sw::rowText(rows.upper()).startsWith("CAM1 "); }));
    // Listens to the second model, while most captions are waited for in the upper row, so both
    // models are covered.
    QSignalSpy offsets(rows.view.models()[1], &InputBusModel::inputOffsetChanged);
    auto first = [&](const InputBusWidget* row) { return row->visibleButtons()[0]->text(); };
    auto tab = [&] { QTest::keyClick(&rows.view, Qt::Key_Tab); };

    // With two pages the offsets go 20, 0, 20: the second press wraps round to CAM1 and the third
    // leaves it again.
    const char* pages[] = {"C21", "CAM1", "C21"};
    for (const char* page : pages) {
        tab();
        EXPECT_TRUE(waitUntil([&] { return first(rows.upper()) == page && first(rows.lower()) == page; }))
            << page << " " << first(rows.upper()).toStdString();
    }
    EXPECT_EQ(offsets.last().at(0).toInt(), 20);
    for (InputBusModel* m : rows.view.models())
        EXPECT_EQ(m->pageOffset(), 20);

    // Narrow after three presses: three pages of ten, 3 mod 3 = page 0.
    rows.view.resize(600, 400);
    ASSERT_TRUE(waitUntil([&] { return !rows.upper()->isWide() && !rows.lower()->isWide(); }));
    // What survives the resize is the number of presses, not the offset. Had the offset of 20 been
    // kept, the rows would begin with C21.
    EXPECT_TRUE(waitUntil([&] { return first(rows.upper()) == "CAM1" && first(rows.lower()) == "CAM1"; }));
    for (InputBusModel* m : rows.view.models())
        EXPECT_EQ(m->pageOffset(), 0);

    // Shift on page 0 of a longer row: page 1 on the second layer; back on release.
    QTest::keyPress(&rows.view, Qt::Key_Shift);
    EXPECT_TRUE(waitUntil([&] { return first(rows.upper()) == "C11" && first(rows.lower()) == "C11"; }));
    EXPECT_TRUE(rows.view.models()[0]->isAlternateLayer());
    // The offset is reported for the page that Shift shows, one narrow page of ten further on,
    // although no Tab was pressed.
    EXPECT_EQ(offsets.last().at(0).toInt(), 10);
    QTest::keyRelease(&rows.view, Qt::Key_Shift);
    EXPECT_TRUE(waitUntil([&] { return first(rows.upper()) == "CAM1"; }));
    EXPECT_FALSE(rows.view.models()[0]->isAlternateLayer());
}

TEST(BusRows, OnePageRowWithShiftKeepsItsInputsReportsTenAndShowsTheSecondLayer)
{
    // Four inputs fit on one page, so Shift has no second page to show. The two blocks give the
    // second layer something visible: M1PG turns into M1PV.
    sw::Connection conn(sw::topology({2, 4, true, false, 0, 0, 0, true}));
    ASSERT_TRUE(conn.ok()) << conn.error();
    Rows rows(conn.root(), 2, 600);
    ASSERT_TRUE(rows.shows("CAM1 CAM2 CAM3 CAM4 _ | BLK _ M1PG / _ _ _ _ _ | . ~ ~"));
    QSignalSpy offsets(rows.view.models()[0], &InputBusModel::inputOffsetChanged);
    QTest::keyPress(&rows.view, Qt::Key_Shift);
    EXPECT_TRUE(rows.shows("CAM1 CAM2 CAM3 CAM4 _ | BLK _ M1PV / _ _ _ _ _ | . ~ ~"));
    // Must be an ASSERT: last() on an empty spy would be undefined behaviour.
    ASSERT_FALSE(offsets.isEmpty());
    EXPECT_EQ(offsets.last().at(0).toInt(), 10);
    // The shared shortcuts object has to agree with the signal. The offset is a full page of ten
    // even though the row goes on showing CAM1 to CAM4.
    EXPECT_EQ(KeyboardShortcuts::getInstance()->inputOffset(), 10);
    QTest::keyRelease(&rows.view, Qt::Key_Shift);
    // Read without waiting, so the offset must be back by the time the key release has been
    // handled. It also leaves the singleton at 0 for the next test.
    EXPECT_EQ(KeyboardShortcuts::getInstance()->inputOffset(), 0);
}

TEST(BusRows, ABlockIndexOfFourOrMoreCollectsNothingAndPressesSendNothing)
{
    sw::Connection conn(sw::topology({1, 4, true}));
    ASSERT_TRUE(conn.ok()) << conn.error();
    // Block indexes run from 0 to 3; 4 is the first one outside, 7 lies further out.
    for (int index : {4, 7}) {
        InputBusModel model(conn.root(), index, false, 3, nullptr);
        EXPECT_FALSE(model.hasBlock());
        EXPECT_EQ(model.collectedInputCount(), 0);
        EXPECT_EQ(InputBusModel::getAvailabilityFromMeIndex(index), 0u);
        model.setButtonLayout(2, 8);
        model.userPressedTab();
        // Two rows of eight buttons have the ids 0 to 15, so each button of the layout is pressed
        // once. The commands would go over the same connection as those of the view below, and the
        // counts at the end cover both.
        for (int id = 0; id < 16; ++id)
            model.userButtonPressed(id);
    }
    // The same index through the whole view: the switcher has four inputs, yet every button stays
    // blank, black included.
    Rows rows(conn.root(), 1, 600, 4);
    EXPECT_TRUE(rows.shows("_ _ _ _ _ | . _ ~ / _ _ _ _ _ | . ~ ~")) << sw::rowText(rows.upper()).toStdString();
    // Index 5 is the first button right of the five external ones, where BLK stands in a row with
    // a valid block.
    QTest::mouseClick(rows.upper()->visibleButtons()[5], Qt::LeftButton);
    QTest::keyClick(&rows.view, Qt::Key_Tab);
    EXPECT_EQ(conn.sim().atomCount(VynFourCC("CPgI")), 0u);
    EXPECT_EQ(conn.sim().atomCount(VynFourCC("CPvI")), 0u);
}

TEST(BusRows, LayoutWithoutExternalColumnsOrInputsPagesToZero)
{
    sw::Connection none(sw::topology({1, 0, true}));
    ASSERT_TRUE(none.ok()) << none.error();
    // With no inputs there are no pages to step through. Tab presses, and then a wider layout that
    // works the page out again, must both leave the offset at 0.
    InputBusModel empty(none.root(), 0, true, 3, nullptr);
    empty.setButtonLayout(2, 8);
    for (int i = 0; i < 3; ++i)
        empty.userPressedTab();
    empty.setButtonLayout(2, 13);
    EXPECT_EQ(empty.pageOffset(), 0);

    // Twelve inputs give two pages of ten, so one Tab moves to offset 10 and the return to 0 below
    // can be seen.
    sw::Connection some(sw::topology({1, 12, true}));
    ASSERT_TRUE(some.ok()) << some.error();
    InputBusModel model(some.root(), 0, true, 3, nullptr);
    QSignalSpy mappings(&model, &InputBusModel::buttonMappingsChanged);
    model.setButtonLayout(2, 8);
    model.userPressedTab();
    ASSERT_EQ(model.pageOffset(), 10);
    // Three columns are taken by the buttons right of the bar: 8 leaves five for external inputs,
    // 13 leaves ten and 3 leaves none. The page size is then 0, and the offset has to fall back to
    // 0.
    model.setButtonLayout(2, 3); // no external columns
    EXPECT_EQ(model.pageOffset(), 0);
    model.userPressedTab();
    model.setButtonLayout(0, 8); // no rows
    EXPECT_EQ(model.pageOffset(), 0);
    // Five calls were made since the spy was attached, three layouts and two Tabs, but just two of
    // them may announce new mappings.
    EXPECT_EQ(mappings.count(), 2);
}

TEST(BusRows, RebindingTheSameSwitcherKeepsOnePairOfRowsAndModels)
{
    sw::Connection conn(sw::topology({1, 4, true}));
    ASSERT_TRUE(conn.ok()) << conn.error();
    Rows rows(conn.root(), 1, 600);
    ASSERT_TRUE(rows.shows("CAM1 CAM2 CAM3 CAM4 _ | BLK _ ~ / _ _ _ _ _ | . ~ ~"));
    rows.view.setSwitcher(conn.root(), 1);
    QApplication::processEvents();
    // findChildren() searches the whole tree, so a model or row left over from the first binding
    // would be counted here.
    EXPECT_EQ(rows.view.findChildren<InputBusModel*>().size(), 2);
    EXPECT_EQ(rows.view.findChildren<InputBusWidget*>().size(), 2);
    EXPECT_TRUE(rows.shows("CAM1 CAM2 CAM3 CAM4 _ | BLK _ ~ / _ _ _ _ _ | . ~ ~"));
    // The rebuilt rows still select.
    QTest::mouseClick(sw::buttonWithCaption(rows.lower(), "CAM2"), Qt::LeftButton);
    // This needs the full round trip: the new row's press reaches the simulator, and its report
    // reaches the new model.
    EXPECT_TRUE(waitUntil([&] { return sw::colourOf(rows.lower(), "CAM2") == SwitcherControlButton::Green; }));
}

TEST(BusRows, ABModeSwapsTheProgrammeRowOnlyWhileOnAndPutsItBackWhenSwitchedOff)
{
    sw::Connection conn(sw::topology({1, 4, true}));
    ASSERT_TRUE(conn.ok()) << conn.error();
    Rows rows(conn.root(), 1, 600);
    ASSERT_TRUE(rows.shows("CAM1 CAM2 CAM3 CAM4 _ | BLK _ ~ / _ _ _ _ _ | . ~ ~"));
    Settings* s = Settings::getInstance();
    // Set explicitly, since the setting is shared between tests. The slot is called directly,
    // which spares the test a real transition.
    s->setIsABMode(false);
    rows.view.onTransitionPositionTopChanged(false, false);
    EXPECT_TRUE(rows.view.models()[0]->isProgram());
    EXPECT_EQ(rows.upper()->caption()->text(), QStringLiteral("Program"));

    s->setIsABMode(true);
    rows.view.onTransitionPositionTopChanged(false, false);
    // The roles move between the models while the widgets stay in place: the upper row now selects
    // preview and the lower one programme. The captions change with them.
    EXPECT_FALSE(rows.view.models()[0]->isProgram());
    EXPECT_TRUE(rows.view.models()[1]->isProgram());
    EXPECT_EQ(rows.upper()->caption()->text(), QStringLiteral("Preview"));
    EXPECT_EQ(rows.lower()->caption()->text(), QStringLiteral("Program"));
    // A press on the lower row now selects the programme input.
    QTest::mouseClick(sw::buttonWithCaption(rows.lower(), "CAM4"), Qt::LeftButton);
    // Red and CPgI, where the same row gave green and CPvI before the swap.
    EXPECT_TRUE(waitUntil([&] { return sw::colourOf(rows.lower(), "CAM4") == SwitcherControlButton::Red; }));
    EXPECT_EQ(conn.lastSelection("CPgI"), 4);

    // Turning the mode off restores the rows by itself, without another position call, and leaves
    // the shared setting off for the tests that follow.
    s->setIsABMode(false);
    EXPECT_TRUE(rows.view.models()[0]->isProgram());
    EXPECT_EQ(rows.upper()->caption()->text(), QStringLiteral("Program"));
}

TEST(BusRows, InputNamesArePlainTextAndFollowRenames)
{
    sim::Topology t = sw::topology({1, 3, true});
    // Changed before the connection is made, so the name arrives with the initial state. Entry 0
    // comes before the cameras, which makes entry 1 the first button.
    t.inputs[1].shortName = "A&B";
    sw::Connection conn(t);
    ASSERT_TRUE(conn.ok()) << conn.error();
    Rows rows(conn.root(), 1, 600);
    ASSERT_TRUE(rows.shows("A&B CAM2 CAM3 _ _ | BLK _ ~ / _ _ _ _ _ | . ~ ~")) << sw::rowText(rows.upper()).toStdString();
    // Qt reads "&B" in a button's text as the shortcut Alt+B. An unescaped name would lose its
    // ampersand and let Alt+B press the button, so the key is sent and no click may follow.
    QSignalSpy clicked(rows.upper()->visibleButtons()[0], &QAbstractButton::clicked);
    QTest::keyClick(&rows.view, Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(clicked.count(), 0);
}

} // namespace
