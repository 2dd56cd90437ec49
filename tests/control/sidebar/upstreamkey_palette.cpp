// The upstream key palette bound to the simulated switcher: what each topology enables, every
// page's controls reaching the switcher as their commands (and showing the result only when it is
// reported), the key-type tabs, key frames, the shared size link and re-binding between blocks.
#include "upstreamkey_support.h"

#include "ScrollContainers.h"
#include "Settings.h"
#include "SidebarChromaKeyColourPicker.h"
#include "SidebarFragments.h"
#include "SidebarModelUpstreamKey.h"
#include "SidebarValueControls.h"
#include "SidebarView.h"
#include "SidebarWidgetUpstreamChromaKey.h"
#include "SidebarWidgetUpstreamDVEKey.h"
#include "SidebarWidgetUpstreamKey.h"
#include "StyledWidgets.h"
#include "SidebarUpstreamKeyContents.h"

#include <QComboBox>
#include <QTest>

#include <map>

using namespace ukey;

namespace {

// One simulated switcher and one visible palette for a single keyer, with a model for each block
// and block 0 bound. Tests check conn.ok() and then ready before they use the accessors.
class Palette {
public:
    explicit Palette(const Caps& caps, int keyIndex = 0) : conn(topology(caps))
    {
        // Without a connection the models list stays empty and ready stays false. model() would
        // then index an empty list, which is why each test asserts conn.ok() first.
        if (!conn.ok())
            return;
        models = conn.models(caps.blocks, keyIndex);
        widget.setModels(models);
        widget.setActiveModel(0);
        widget.show();
        // The source combo is filled from the switcher's report, so a non-empty combo shows that
        // the first reports have reached the palette.
        ready = waitUntil([&] { return luma()->keySources()->cutCombo()->count() > 0; });
    }
    SidebarModelUpstreamKey* model(int block = 0) const { return static_cast<SidebarModelUpstreamKey*>(models[block]); }
    // The page order is fixed: 0 luma, 1 chroma, 2 pattern, 3 DVE. The casts are unchecked, so a
    // change of that order in the widget must be repeated in these four accessors.
    SidebarWidgetUpstreamLumaKey* luma() const { return static_cast<SidebarWidgetUpstreamLumaKey*>(widget.pages()[0]); }
    SidebarWidgetUpstreamChromaKey* chroma() const
    {
        return static_cast<SidebarWidgetUpstreamChromaKey*>(widget.pages()[1]);
    }
    SidebarWidgetUpstreamPatternKey* pattern() const
    {
        return static_cast<SidebarWidgetUpstreamPatternKey*>(widget.pages()[2]);
    }
    SidebarWidgetUpstreamDVEKey* dve() const { return static_cast<SidebarWidgetUpstreamDVEKey*>(widget.pages()[3]); }

    // Flies the key and waits until the fly controls follow.
    bool fly()
    {
        // The request goes to the switcher and the controls follow its report, so the result is
        // false if no report enables them in time. Calling it again while the key already flies is
        // fine, as the condition then holds at once.
        model()->flyKey()->userSetFly(true);
        return waitUntil([&] { return luma()->flyKey()->transform()->isEnabled(); });
    }

    // Members are destroyed in reverse order, so the widget goes before the connection that its
    // models talk to. Keep conn declared first.
    Connection conn;
    QList<QObject*> models;
    SidebarWidgetUpstreamKey widget;
    bool ready = false;
};

// The operator picks an entry of a combo box.
void choose(QComboBox* combo, int index)
{
    // QComboBox sends activated for a user's choice but not for setCurrentIndex, so the test does
    // both steps: the entry changes first, then the signal that reports the choice follows.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Emits the signal directly, so the request is made whether or not the item is enabled. The ids
// are the same reset bits that userReset takes.
void chooseMenu(UpstreamKeyMenuButton* menu, int id) { emit menu->menu()->activated(id); }

// ---- What each topology offers -------------------------------------------------------------

struct EnableCase {
    const char* name;
    Caps caps;
};

class PaletteTopology : public ::testing::TestWithParam<EnableCase> {};

// Compares the palette right after binding with what the row's capabilities promise, then switches
// the border on to see which DVE controls follow it.
TEST_P(PaletteTopology, ControlsFollowTheKeyersCapabilities)
{
    const Caps& caps = GetParam().caps;
    Palette p(caps);
    ASSERT_TRUE(p.conn.ok()) << p.conn.error();
    ASSERT_TRUE(p.ready);
    const bool fly = caps.dve; // the simulator's keyers fly when the switcher has a DVE
    const bool bevels = !VynProducts::IsNoBorderBevelModel(caps.model);

    EXPECT_EQ(p.widget.tabs()->tab(3).enabled, caps.dve) << "DVE tab";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(p.widget.tabs()->tab(i).enabled);
    // isHidden tells whether the group itself was hidden. isVisible would be false for every group
    // here, because the chroma page is not the current one.
    EXPECT_EQ(p.chroma()->advancedGroup()->isHidden(), !caps.advancedChroma);
    EXPECT_EQ(p.chroma()->plainGroup()->isHidden(), caps.advancedChroma);

    for (SidebarWidgetUpstreamFlyKey* section : {p.luma()->flyKey(), p.chroma()->flyKey(), p.pattern()->flyKey()}) {
        EXPECT_EQ(section->isEnabled(), fly);
        if (fly) {
            // The section is enabled by the topology, but the switch inside it depends on a
            // report, hence the wait. Transform and key frames must still be disabled, since the
            // key does not fly yet.
            EXPECT_TRUE(waitUntil([&] { return section->flyingKey()->isEnabled(); })) << "can fly: may switch on";
            EXPECT_FALSE(section->flyingKey()->isChecked());
            EXPECT_FALSE(section->transform()->isEnabled()) << "live only while the key flies";
            EXPECT_FALSE(section->keyFrames()->isEnabled());
        }
    }

    const UpstreamKeyMenuButton* menus[] = {p.luma()->menuButton(), p.chroma()->menuButton(),
                                            p.pattern()->menuButton(), p.dve()->menuButton()};
    for (const UpstreamKeyMenuButton* m : menus) {
        EXPECT_EQ(m->isItemEnabled(4), fly);
        EXPECT_EQ(m->isItemEnabled(8), fly);
        EXPECT_EQ(m->isItemEnabled(16), fly) << "Reset Rotation: the simulator's fly keys rotate";
        EXPECT_TRUE(m->isItemEnabled(247));
    }
    // The three chroma resets, 32, 64 and 128, act on the advanced chroma model and are offered
    // only where that model exists.
    for (int id : {32, 64, 128})
        EXPECT_EQ(p.chroma()->menuButton()->isItemEnabled(id), caps.advancedChroma);

    // Ranges of the 1080i 16:9 mode: keyer mask about 0, DVE widths and mask from 0.
    EXPECT_EQ(p.luma()->mask()->leftSpin()->minimum(), -16);
    EXPECT_EQ(p.luma()->mask()->topSpin()->maximum(), 9);
    if (caps.dve) {
        SidebarWidgetUpstreamDVEKey* d = p.dve();
        EXPECT_EQ(d->slider(SidebarWidgetUpstreamDVEKey::OuterWidth)->spinBox()->maximum(), 16);
        EXPECT_EQ(d->slider(SidebarWidgetUpstreamDVEKey::OuterWidth)->spinBox()->decimals(), 2);
        EXPECT_EQ(d->slider(SidebarWidgetUpstreamDVEKey::OuterSoften)->spinBox()->decimals(), 0);
        EXPECT_EQ(d->mask()->leftSpin()->minimum(), 0);
        EXPECT_EQ(d->mask()->leftSpin()->maximum(), 52);
        EXPECT_EQ(d->mask()->topSpin()->maximum(), 38);
    }
    if (caps.advancedChroma) {
        EXPECT_EQ(p.chroma()->picker()->slider()->maximum(), 9925) << "1920 x 1080";
        EXPECT_EQ(p.chroma()->adjustment(SidebarWidgetUpstreamChromaKey::Saturation)->spinBox()->maximum(), 200);
        EXPECT_EQ(p.chroma()->adjustment(SidebarWidgetUpstreamChromaKey::Brightness)->spinBox()->minimum(), -100);
    }

    if (caps.dve) {
        // The border is off at start: everything of it disabled; on, the bevel parts follow only
        // on products that have bevels.
        SidebarWidgetUpstreamDVEKey* d = p.dve();
        EXPECT_FALSE(d->borderColour()->isEnabled());
        EXPECT_FALSE(d->styleCombo()->isEnabled());
        // The request is made on the model and not by a click, so what is tested here is how the
        // controls react to the report.
        p.model()->dve()->userChangedBorderEnabled(true);
        ASSERT_TRUE(waitUntil([&] { return d->borderColour()->isEnabled(); }));
        EXPECT_TRUE(d->borderCheck()->isChecked());
        // These five follow the border switch on each product with a DVE. The style combo and the
        // two bevel sliders checked below also need a product that has bevels.
        for (auto s : {SidebarWidgetUpstreamDVEKey::OuterWidth, SidebarWidgetUpstreamDVEKey::InnerWidth,
                       SidebarWidgetUpstreamDVEKey::OuterSoften, SidebarWidgetUpstreamDVEKey::InnerSoften,
                       SidebarWidgetUpstreamDVEKey::Opacity})
            EXPECT_TRUE(d->slider(s)->isEnabled());
        EXPECT_EQ(d->styleCombo()->isEnabled(), bevels);
        EXPECT_EQ(d->styleLabel()->isEnabled(), bevels);
        EXPECT_EQ(d->slider(SidebarWidgetUpstreamDVEKey::BevelPosition)->isEnabled(), bevels);
        EXPECT_EQ(d->slider(SidebarWidgetUpstreamDVEKey::BevelSoften)->isEnabled(), bevels);
        // The four entries are the bevel names the model reports. A product without bevels leaves
        // the combo empty instead of merely disabled.
        EXPECT_EQ(d->styleCombo()->count(), bevels ? 4 : 0);
    }
}

// The last row uses a product without border bevels together with a DVE, the one combination here
// in which the border can be on while the bevel controls stay off.
INSTANTIATE_TEST_SUITE_P(Topologies, PaletteTopology,
                         ::testing::Values(EnableCase{"plain", Caps{false, false, 9, 2}},
                                           EnableCase{"dve_advanced", Caps{true, true, 9, 2}},
                                           EnableCase{"dve_no_bevel_product", Caps{true, false, 1, 1}}),
                         [](const ::testing::TestParamInfo<EnableCase>& i) { return std::string(i.param.name); });

// ---- Every control sends its setter --------------------------------------------------------

// A command expectation: the atoms of the code carry every listed field at its value (-1: any
// value but 0).
struct Expect {
    // Must be a literal of exactly four characters, because runRows treats it as an array of five
    // with the terminating zero.
    const char* code;
    // A field has to be present in an atom even when the expected value is 0. An empty map accepts
    // whatever the atoms carry and leaves the count as the only condition.
    std::map<std::string, int64_t> fields;
    // An exact number, not a minimum. Actions that set several values in a row need more than one:
    // a single mask edge makes four CKMs atoms, one for each edge.
    size_t count = 1; // atoms of the code the action makes
};

// One operator action and the command it must cause. page and control serve only to name the row
// in a failure message.
struct Row {
    const char* page;
    const char* control;
    std::function<void(Palette&)> act;
    Expect expect;
    bool flying = false; // the key flies first
};

// Each expected field is found at its value in some atom of the code.
bool matches(const std::vector<sim::DecodedAtom>& atoms, const Expect& e)
{
    // Each field is looked up on its own, so two fields may be met by two different atoms. The
    // linked size row depends on this: size_x 700 and size_y 700 may come in either of its two
    // CKDV atoms.
    for (const auto& f : e.fields) {
        bool found = false;
        for (const sim::DecodedAtom& a : atoms) {
            const auto it = a.values.find(f.first);
            // A negative expectation accepts any value except 0. It is tested before the cast,
            // because -1 as an unsigned number would be a huge value that no field matches.
            if (it != a.values.end() && (f.second < 0 ? it->second != 0 : it->second == uint64_t(f.second)))
                found = true;
        }
        if (!found)
            return false;
    }
    return true;
}

// The rows share one palette and build on each other. The luma Mask row switches the mask on, for
// example, and the later pattern Mask row clicks the same state off and therefore expects 0.
void runRows(Palette& p, const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.page) + " / " + row.control);
        if (row.flying) {
            // ASSERT_TRUE returns from this function on failure, so the rows after it are not run
            // on a key that does not fly.
            ASSERT_TRUE(p.fly());
        }
        // Flying the key sends atoms of its own, and the previous row may still have reports on
        // the way. Both are allowed to arrive before the log is cleared, so that the count below
        // belongs to this row.
        settle(30);
        p.conn.clear();
        row.act(p);
        // Row keeps the code as a pointer, while waitFor and received are called with a
        // five-character array. The cast restores that type and is valid only because the codes
        // are four-letter literals.
        const char(&code)[5] = *reinterpret_cast<const char(*)[5]>(row.expect.code);
        ASSERT_TRUE(p.conn.waitFor(code, row.expect.count)) << "no " << row.expect.code;
        settle(60); // the switcher's report arrives and is shown
        // Read after the settle, not right after the wait. A control that answers the switcher's
        // report with another command would raise the count above the expected number.
        const std::vector<sim::DecodedAtom> got = p.conn.received(code);
        EXPECT_EQ(got.size(), row.expect.count) << "the report sent nothing back";
        EXPECT_TRUE(matches(got, row.expect)) << "no " << row.expect.code << " with the expected fields";
    }
}

TEST(PaletteCommands, EveryPageOnADVEAndAdvancedChromaSwitcher)
{
    Palette p(Caps{true, true, 9, 1});
    ASSERT_TRUE(p.conn.ok()) << p.conn.error();
    ASSERT_TRUE(p.ready);
    // Expected values are in the protocol's units: clip 40 becomes 400, rotation 45 becomes 450,
    // size 0.7 becomes 700 and mask edge 2 becomes 2000. Order matters where a row changes what is
    // enabled: pre-multiplied follows clip, gain and invert, and the border goes on before the
    // border and bevel rows.
    std::vector<Row> rows = {
        // Luma page
        {"luma", "Clip", [](Palette& p) { p.luma()->keying()->clip()->spinBox()->userSetValue(40); },
         {"CKLm", {{"clip", 400}}}},
        {"luma", "Gain", [](Palette& p) { p.luma()->keying()->gain()->spinBox()->userSetValue(25); },
         {"CKLm", {{"gain", 250}}}},
        {"luma", "Invert", [](Palette& p) { p.luma()->keying()->invert()->click(); }, {"CKLm", {{"invert", 1}}}},
        // Pre-multiplied last: it disables clip, gain and invert.
        {"luma", "Pre Multiplied Key", [](Palette& p) { p.luma()->preMultipliedCheck()->click(); },
         {"CKLm", {{"premultiplied", 1}}}},
        {"luma", "Key source", [](Palette& p) { choose(p.luma()->keySources()->cutCombo(), 2); },
         {"CKeC", {{"input", 3}}}},
        {"luma", "Fill source", [](Palette& p) { choose(p.luma()->keySources()->fillCombo(), 1); },
         {"CKeF", {{"input", 2}}}},
        {"luma", "Mask", [](Palette& p) { p.luma()->maskCheck()->click(); }, {"CKMs", {{"masked", 1}}}},
        {"luma", "Mask top", [](Palette& p) { p.luma()->mask()->topSpin()->userSetValue(2); },
         {"CKMs", {{"top", 2000}}, 4}},
        {"luma", "Flying Key", [](Palette& p) { p.luma()->flyKey()->flyingKey()->click(); },
         {"CKTp", {{"fly", 1}}}},
        {"luma", "Position X", [](Palette& p) { p.luma()->flyKey()->transform()->position()->xSpin()->userSetValue(3); },
         {"CKDV", {{"x", -1}}, 2}, true},
        {"luma", "Size X (linked)",
         [](Palette& p) { p.luma()->flyKey()->transform()->size()->xSpin()->userSetValue(0.7); },
         {"CKDV", {{"size_x", 700}, {"size_y", 700}}, 2}, true},
        {"luma", "Rotation (drag)",
         [](Palette& p) { p.luma()->flyKey()->transform()->rotation()->userSetValue(45); },
         {"CKDV", {{"rotation", 450}}}, true},
        {"luma", "Set A", [](Palette& p) { p.luma()->flyKey()->keyFrames()->setAButton()->click(); },
         {"SFKF", {{"frames", 1}}}, true},
        {"luma", "Set B", [](Palette& p) { p.luma()->flyKey()->keyFrames()->setBButton()->click(); },
         {"SFKF", {{"frames", 2}}}, true},
        {"luma", "Rate", [](Palette& p) { p.luma()->flyKey()->keyFrames()->rateEdit()->userSetFrames(30); },
         {"CKDV", {{"rate", 30}}}, true},
        {"luma", "Full", [](Palette& p) { p.luma()->flyKey()->keyFrames()->runFullButton()->click(); },
         {"RFlK", {{"target", 3}}}, true},
        {"luma", "Reset Mask", [](Palette& p) { chooseMenu(p.luma()->menuButton(), 1); }, {"CKMs", {}}},
        // Chroma page, advanced set
        {"chroma", "Foreground",
         [](Palette& p) {
             // Adjustments are sent in tenths, so 60 arrives as 600.
             p.chroma()->adjustment(SidebarWidgetUpstreamChromaKey::Foreground)->spinBox()->userSetValue(60);
         },
         {"CACK", {{"foreground", 600}}}},
        {"chroma", "Saturation",
         [](Palette& p) {
             // The value lies above 100 on purpose of range: saturation goes up to 200, so 150
             // must arrive unclamped as 1500.
             p.chroma()->adjustment(SidebarWidgetUpstreamChromaKey::Saturation)->spinBox()->userSetValue(150);
         },
         {"CACK", {{"saturation", 1500}}}},
        {"chroma", "Chroma Sample", [](Palette& p) { p.chroma()->sampleCheck()->click(); },
         {"CACC", {{"sampling", 1}}}},
        {"chroma", "Preview", [](Palette& p) { p.chroma()->previewButton()->click(); }, {"CACC", {{"preview", 1}}}},
        {"chroma", "Cursor size", [](Palette& p) { p.chroma()->picker()->slider()->setValue(5000); },
         {"CACC", {{"size", -1}}}},
        {"chroma", "Reset Key Adjustments", [](Palette& p) { chooseMenu(p.chroma()->menuButton(), 32); },
         {"RACK", {{"reset", 1}}}},
        {"chroma", "Fill source", [](Palette& p) { choose(p.chroma()->fillCombo(), 3); }, {"CKeF", {{"input", 4}}}},
        // Pattern page
        {"pattern", "Pattern 'hbnd'", [](Palette& p) { p.pattern()->patterns()->button(2)->click(); },
         {"CKPt", {{"pattern", 2}}}},
        {"pattern", "Invert Pattern", [](Palette& p) { p.pattern()->invertCheck()->click(); },
         {"CKPt", {{"invert", 1}}}},
        {"pattern", "Size", [](Palette& p) { p.pattern()->size()->spinBox()->userSetValue(30); },
         {"CKPt", {{"size", -1}}}},
        {"pattern", "Softness", [](Palette& p) { p.pattern()->softness()->spinBox()->userSetValue(70); },
         {"CKPt", {{"softness", -1}}}},
        {"pattern", "Position X", [](Palette& p) { p.pattern()->position()->xSpin()->userSetValue(0.25); },
         {"CKPt", {{"x", -1}}, 2}},
        {"pattern", "Mask", [](Palette& p) { p.pattern()->maskCheck()->click(); }, {"CKMs", {{"masked", 0}}}},
        // DVE page
        {"dve", "Shadow", [](Palette& p) { p.dve()->shadowCheck()->click(); }, {"CKDV", {{"shadow", 1}}}},
        {"dve", "Light source angle", [](Palette& p) { p.dve()->lightSource()->angleSpin()->userSetValue(90); },
         {"CKDV", {{"light_dir", -1}}, 2}},
        {"dve", "Border", [](Palette& p) { p.dve()->borderCheck()->click(); }, {"CKDV", {{"border", 1}}}},
        {"dve", "Outer Width",
         [](Palette& p) { p.dve()->slider(SidebarWidgetUpstreamDVEKey::OuterWidth)->spinBox()->userSetValue(2.5); },
         {"CKDV", {{"outer", -1}}}},
        {"dve", "Border Opacity",
         [](Palette& p) { p.dve()->slider(SidebarWidgetUpstreamDVEKey::Opacity)->spinBox()->userSetValue(40); },
         {"CKDV", {{"opacity", 40}}}},
        {"dve", "Bevel style 'Bevel In'", [](Palette& p) { choose(p.dve()->styleCombo(), 2); },
         {"CKDV", {{"bevel", 2}}}},
        {"dve", "Bevel Position",
         [](Palette& p) {
             // The bevel position is sent in hundredths, so 0.5 arrives as 50. The earlier Border
             // row has switched the border on, which is what enables this slider.
             p.dve()->slider(SidebarWidgetUpstreamDVEKey::BevelPosition)->spinBox()->userSetValue(0.5);
         },
         {"CKDV", {{"bevel_pos", 50}}}},
        {"dve", "Border hue", [](Palette& p) { p.dve()->borderColour()->hueSpin()->userSetValue(120); },
         {"CKDV", {{"hue", 1200}}, 1}}, // only the part that changed
        {"dve", "Mask", [](Palette& p) { p.dve()->maskCheck()->click(); }, {"CKDV", {{"masked", 1}}}},
        {"dve", "Reset Mask", [](Palette& p) { chooseMenu(p.dve()->menuButton(), 2); },
         {"CKDV", {{"mask", 0x1E00000}}}},
        {"dve", "Fill source", [](Palette& p) { choose(p.dve()->fillCombo(), 0); }, {"CKeF", {{"input", 1}}}},
    };
    runRows(p, rows);
}

// Needs its own switcher, because a keyer has either the plain or the advanced chroma controls and
// the long table above runs on the advanced ones.
TEST(PaletteCommands, ThePlainChromaPage)
{
    Palette p(Caps{false, false, 9, 1});
    ASSERT_TRUE(p.conn.ok()) << p.conn.error();
    ASSERT_TRUE(p.ready);
    // All four numbers are sent in tenths, 37 as 370 for example. They differ from one another, so
    // a slider wired to the wrong setter cannot pass by chance.
    runRows(p, {
                   {"chroma", "Hue", [](Palette& p) { p.chroma()->hue()->spinBox()->userSetValue(90); },
                    {"CKCk", {{"hue", 900}}}},
                   {"chroma", "Gain", [](Palette& p) { p.chroma()->gain()->spinBox()->userSetValue(37); },
                    {"CKCk", {{"gain", 370}}}},
                   {"chroma", "Y Suppress", [](Palette& p) { p.chroma()->ySuppress()->spinBox()->userSetValue(23); },
                    {"CKCk", {{"y_suppress", 230}}}},
                   {"chroma", "Lift", [](Palette& p) { p.chroma()->lift()->spinBox()->userSetValue(13); },
                    {"CKCk", {{"lift", 130}}}},
                   {"chroma", "Narrow Chroma Key Range", [](Palette& p) { p.chroma()->narrow()->click(); },
                    {"CKCk", {{"narrow", 1}}}},
               });
}

TEST(PaletteReports, ACheckBoxShowsTheNewStateOnlyWhenTheSwitcherReportsIt)
{
    Palette p(Caps{true, true, 9, 1});
    ASSERT_TRUE(p.conn.ok()) << p.conn.error();
    ASSERT_TRUE(p.ready);
    // The boxes come from three pages, and not all of these pages are current. A report has to
    // update a page even while another one is shown.
    for (QAbstractButton* box : std::initializer_list<QAbstractButton*>{
             p.luma()->preMultipliedCheck(), p.luma()->maskCheck(), p.pattern()->invertCheck(),
             p.dve()->shadowCheck(), p.dve()->borderCheck()}) {
        SCOPED_TRACE(box->text().toStdString());
        // The box must start unchecked. Otherwise the click would ask for the off state, and the
        // two checks below would mean the opposite.
        ASSERT_FALSE(box->isChecked());
        box->click();
        // No events are processed between the click and this line, so a checked box here could
        // only have been set by the click itself and not by a report.
        EXPECT_FALSE(box->isChecked()) << "not before the report";
        EXPECT_TRUE(waitUntil([&] { return box->isChecked(); })) << "after the report";
    }
    // A refused request leaves the combo on the reported entry.
    QComboBox* style = p.dve()->styleCombo();
    // choose moves the combo to the new entry first, so the palette has to put the old index back
    // while it handles the request. The new entry may appear only with the report.
    const int before = style->currentIndex();
    choose(style, 3);
    EXPECT_EQ(style->currentIndex(), before);
    EXPECT_TRUE(waitUntil([&] { return style->currentIndex() == 3; }));
}

TEST(PaletteReports, PatternReportsSelectTheButtonAndEnableItsControls)
{
    Palette p(Caps{false, false, 9, 1});
    ASSERT_TRUE(p.conn.ok()) << p.conn.error();
    ASSERT_TRUE(p.ready);
    struct Case {
        // Button is an index into the 18 pattern buttons, and the flags say which controls that
        // pattern leaves enabled. Button 2 allows X only, button 3 Y only, button 4 everything,
        // button 9 symmetry only and button 0 nothing.
        int button;
        bool symmetry, x, y;
    } cases[] = {{0, false, false, false}, {2, false, true, false}, {3, false, false, true}, {4, true, true, true},
                 {9, true, false, false}};
    SidebarWidgetUpstreamPatternKey* page = p.pattern();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        page->patterns()->button(c.button)->click();
        // Button 0 is exempt because its pattern is the one selected at the start, so it may be
        // checked before a report arrives.
        EXPECT_FALSE(page->patterns()->button(c.button)->isChecked() && c.button != 0) << "not before the report";
        ASSERT_TRUE(waitUntil([&] { return page->patterns()->button(c.button)->isChecked(); }));
        // Goes through the whole grid, so a button left checked from the previous case is found as
        // well.
        for (int i = 0; i < 18; ++i)
            EXPECT_EQ(page->patterns()->button(i)->isChecked(), i == c.button) << i;
        EXPECT_EQ(page->symmetry()->isEnabled(), c.symmetry);
        EXPECT_EQ(page->position()->xSpin()->isEnabled(), c.x);
        EXPECT_EQ(page->position()->ySpin()->isEnabled(), c.y);
    }
}

TEST(PaletteReports, PreMultipliedDisablesClipGainAndInvert)
{
    Palette p(Caps{false, false, 9, 1});
    ASSERT_TRUE(p.conn.ok()) << p.conn.error();
    ASSERT_TRUE(p.ready);
    EXPECT_TRUE(p.luma()->keying()->isEnabled());
    EXPECT_FALSE(p.luma()->mask()->isEnabled()) << "mask off";
    // Set on the model, so the disabling has to come from the report. Switching it off again below
    // shows that the same route also enables the group.
    p.model()->luma()->userChangedPremultiplied(true);
    ASSERT_TRUE(waitUntil([&] { return !p.luma()->keying()->isEnabled(); }));
    p.model()->luma()->userChangedPremultiplied(false);
    EXPECT_TRUE(waitUntil([&] { return p.luma()->keying()->isEnabled(); }));
}

// ---- Key-type tabs -------------------------------------------------------------------------

TEST(PaletteTabs, ATabAsksForTheTypeAndChangesOnlyWhenTheSwitcherReportsIt)
{
    Palette p(Caps{false, false, 9, 1});
    ASSERT_TRUE(p.conn.ok()) << p.conn.error();
    ASSERT_TRUE(p.ready);
    SidebarWidgetTabButtons* tabs = p.widget.tabs();
    // The clicks aim at the centre of each tab's hit rectangle, so the tabs are laid out before
    // those rectangles are read.
    tabs->layoutTabs();
    ASSERT_EQ(tabs->currentTab(), 0);
    auto clickTab = [&](int i) { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tab(i).hitRect.center()); };

    p.conn.clear();
    clickTab(2);
    // Both the tab bar and the page stack are checked, since either could move on its own before
    // the switcher agrees.
    EXPECT_EQ(tabs->currentTab(), 0) << "the luma tab stays until the report";
    EXPECT_EQ(p.widget.stack()->currentIndex(), 0);
    ASSERT_TRUE(p.conn.waitFor("CKTp"));
    EXPECT_EQ(p.conn.received("CKTp")[0].get("type"), 2u) << "'ptrn'";
    ASSERT_TRUE(waitUntil([&] { return tabs->currentTab() == 2; }));
    EXPECT_EQ(p.widget.stack()->currentIndex(), 2);

    // The current tab and the disabled DVE tab ask for nothing.
    p.conn.clear();
    clickTab(2);
    clickTab(3);
    // Silence cannot be waited for, so the test gives a possible command a fixed time to arrive
    // and then expects a count of zero.
    settle(150);
    EXPECT_EQ(p.conn.sim().atomCount(VynFourCC("CKTp")), 0u);
    EXPECT_EQ(tabs->currentTab(), 2);
}

// ---- Key frames ----------------------------------------------------------------------------

TEST(PaletteKeyFrames, StoredFramesEnableTheirRunsAndRunsCheckTheirDestination)
{
    Palette p(Caps{true, false, 9, 1});
    ASSERT_TRUE(p.conn.ok()) << p.conn.error();
    ASSERT_TRUE(p.ready);
    ASSERT_TRUE(p.fly());
    SidebarWidgetUpstreamFlyKeyFrame* frames = p.luma()->flyKey()->keyFrames();
    // Run A and Run B need a stored frame and begin disabled. Run Full needs none, so it is
    // available as soon as the key flies.
    EXPECT_FALSE(frames->runAButton()->isEnabled());
    EXPECT_FALSE(frames->runBButton()->isEnabled());
    EXPECT_TRUE(frames->runFullButton()->isEnabled());

    frames->setAButton()->click();
    // Setting a frame takes effect through the switcher's report. B has to stay disabled
    // meanwhile, which shows that the two stored flags are read separately.
    ASSERT_TRUE(waitUntil([&] { return frames->runAButton()->isEnabled(); }));
    EXPECT_FALSE(frames->runBButton()->isEnabled());
    frames->setBButton()->click();
    ASSERT_TRUE(waitUntil([&] { return frames->runBButton()->isEnabled(); }));

    // A slow run so it can be seen in progress: rate 60 frames.
    frames->rateEdit()->userSetFrames(60);
    ASSERT_TRUE(p.conn.waitFor("CKDV"));
    p.conn.clear();
    frames->runBButton()->click();
    // The checked button marks the destination of a run in progress, and the other run buttons and
    // the ten infinity buttons must stay unchecked.
    ASSERT_TRUE(waitUntil([&] { return frames->runBButton()->isChecked(); }));
    EXPECT_FALSE(frames->runAButton()->isChecked());
    EXPECT_FALSE(frames->runFullButton()->isChecked());
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(frames->infiniteButtons()->button(i)->isChecked());
    // This wait gets a longer limit than the default because it lasts until the run is over. After
    // that no destination is marked, not even the one reached.
    ASSERT_TRUE(waitUntil([&] { return !frames->runBButton()->isChecked(); }, 10000)) << "the run ends";
    EXPECT_FALSE(frames->runAButton()->isChecked());
    EXPECT_FALSE(frames->runFullButton()->isChecked());
}

TEST(PaletteKeyFrames, EachInfinityButtonSendsItsPosition)
{
    Palette p(Caps{true, false, 9, 1});
    ASSERT_TRUE(p.conn.ok()) << p.conn.error();
    ASSERT_TRUE(p.ready);
    ASSERT_TRUE(p.fly());
    SidebarWidgetInfiniteButtons* grid = p.luma()->flyKey()->keyFrames()->infiniteButtons();
    // Button order: top left, top centre, top right, middle left, centre of key, middle centre,
    // middle right, bottom left, bottom centre, bottom right; key frame 2 << position.
    const int positions[10] = {1, 2, 3, 4, 0, 5, 6, 7, 8, 9};
    int row = 0, column = 0;
    // The row and column come back through the pointers. Button 1 lies at row 0, column 1, and
    // button 4 directly below it at row 1, column 1.
    grid->getPosition(1, &row, &column);
    EXPECT_EQ(std::make_pair(row, column), std::make_pair(0, 1));
    grid->getPosition(4, &row, &column);
    EXPECT_EQ(std::make_pair(row, column), std::make_pair(1, 1)) << "centre of key is the left centre button";
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        // A run to infinity keeps its button checked while it lasts. Waiting until none is checked
        // lets each click start from rest and keeps the runs from overlapping.
        ASSERT_TRUE(waitUntil([&] {
            for (int b = 0; b < 10; ++b)
                if (grid->button(b)->isChecked())
                    return false;
            return true;
        }, 10000));
        p.conn.clear();
        grid->button(i)->click();
        ASSERT_TRUE(p.conn.waitFor("RFlK"));
        const sim::DecodedAtom run = p.conn.received("RFlK")[0];
        // Target 4 stands for a run to infinity, and the position field then picks the direction.
        // The full-size run in the command table uses target 3.
        EXPECT_EQ(run.get("target"), 4u);
        EXPECT_EQ(run.get("position"), uint64_t(positions[i]));
    }
}

// ---- The size link -------------------------------------------------------------------------

TEST(PaletteSizeLink, TogglingOnOnePaletteStoresItForTheProductAndEveryPaletteFollows)
{
    Palette p(Caps{true, false, 9, 2}, 0);
    ASSERT_TRUE(p.conn.ok()) << p.conn.error();
    ASSERT_TRUE(p.ready);
    // A second palette, for keyer 2 of the same switcher.
    QList<QObject*> second = p.conn.models(2, 1);
    SidebarWidgetUpstreamKey other;
    other.setModels(second);
    other.setActiveModel(1);
    other.show();
    // Returns the link button on the luma page. The DVE page has a transform of its own and is
    // checked separately below.
    auto linkOf = [](SidebarWidgetUpstreamKey& w) {
        return static_cast<SidebarWidgetUpstreamLumaKey*>(w.pages()[0])->flyKey()->transform()->size()->linkButton();
    };
    const uint32_t product = p.model()->productId();
    // The setting is kept for the whole test program, so the starting state is set here and not
    // assumed.
    Settings::getInstance()->setUpstreamKeySizeLink(product, true);
    ASSERT_TRUE(linkOf(p.widget)->isChecked());
    ASSERT_TRUE(p.fly());

    // The checks after the click use no wait. The link is a setting of this program and not of the
    // switcher, so each palette must have followed by the time click returns.
    linkOf(p.widget)->click();
    EXPECT_FALSE(Settings::getInstance()->getUpstreamKeySizeLink(product));
    EXPECT_FALSE(linkOf(p.widget)->isChecked());
    EXPECT_FALSE(linkOf(other)->isChecked());
    EXPECT_FALSE(static_cast<SidebarWidgetUpstreamDVEKey*>(other.pages()[3])->transform()->size()->linkButton()->isChecked());

    // Unlinked, the X size goes alone.
    p.conn.clear();
    p.luma()->flyKey()->transform()->size()->xSpin()->userSetValue(0.25);
    ASSERT_TRUE(p.conn.waitFor("CKDV", 2));
    // X at 0.25 is sent as 250. One atom with that size_x and a different size_y is enough to show
    // that the height did not follow.
    bool yKept = false;
    for (const sim::DecodedAtom& a : p.conn.received("CKDV"))
        yKept = yKept || (a.get("size_x") == 250 && a.get("size_y") != 250);
    EXPECT_TRUE(yKept);
    // Restores the linked state for later tests. The command table, for one, expects an X change
    // to move Y as well.
    Settings::getInstance()->setUpstreamKeySizeLink(product, true);
}

// ---- Re-binding ----------------------------------------------------------------------------

// The model with its receiver counts readable.
class CountedModel : public SidebarModelUpstreamKey {
public:
    using SidebarModelUpstreamKey::SidebarModelUpstreamKey;
    // QObject::receivers is protected, so a subclass is needed to read it. It takes a signature
    // made with SIGNAL and counts the connections to that signal.
    int connectionsTo(const char* signal) const { return receivers(signal); }
};

TEST(PaletteBinding, SwitchingBlocksBackAndForthLeavesOneConnectionPerSignal)
{
    Connection conn(topology(Caps{true, true, 9, 2}));
    ASSERT_TRUE(conn.ok()) << conn.error();
    // The models are created as CountedModel, which makes the casts below valid.
    QList<QObject*> models = conn.models<CountedModel>(2, 0);
    auto* first = static_cast<CountedModel*>(models[0]);
    auto* second = static_cast<CountedModel*>(models[1]);
    SidebarWidgetUpstreamKey widget;
    widget.setModels(models);

    const char* signalNames[] = {SIGNAL(keyTypeChanged(VynSwitcherKeyType)), SIGNAL(fillSourcesChanged(QStringList)),
                                 SIGNAL(maskEnabledChanged(bool)), SIGNAL(maskRangeChanged(double,double,double,double)),
                                 SIGNAL(sizeLinkChanged(bool)), SIGNAL(videoDimensionsChanged(double,double))};
    // The number of connections before the palette is bound. The same number is expected at the
    // end for the block that is no longer bound.
    const int idle = first->connectionsTo(signalNames[0]);
    widget.setActiveModel(0);
    // The counts after one binding are the reference, so the test need not know how many
    // connections each signal has.
    std::vector<int> once;
    for (const char* s : signalNames)
        once.push_back(first->connectionsTo(s));
    // Three round trips make a leak easy to see: a signal with one connection that is not released
    // on unbinding would end with four.
    for (int i = 0; i < 3; ++i) {
        widget.setActiveModel(1);
        widget.setActiveModel(0);
    }
    for (size_t i = 0; i < once.size(); ++i)
        EXPECT_EQ(first->connectionsTo(signalNames[i]), once[i]) << signalNames[i];
    // The first model's idle count serves for the second as well, because both are of the same
    // class and were created the same way.
    EXPECT_EQ(second->connectionsTo(signalNames[0]), idle) << "the other block's model is unbound";
    widget.show();
    ASSERT_TRUE(waitUntil([&] {
        return static_cast<SidebarWidgetUpstreamLumaKey*>(widget.pages()[0])->keySources()->cutCombo()->count() > 0;
    }));

    // One operator action is one command, on the bound block only, from every kind of binding
    // (page, sub-model, fly key frames, menu).
    auto* luma = static_cast<SidebarWidgetUpstreamLumaKey*>(widget.pages()[0]);
    auto* chromaPage = static_cast<SidebarWidgetUpstreamChromaKey*>(widget.pages()[1]);
    // The key frame buttons used below work only while the key flies, and a click on a disabled
    // button does nothing.
    first->flyKey()->userSetFly(true);
    ASSERT_TRUE(waitUntil([&] { return luma->flyKey()->keyFrames()->isEnabled(); }));
    conn.clear();
    luma->maskCheck()->click();
    luma->preMultipliedCheck()->click();
    chromaPage->previewButton()->click();
    chooseMenu(luma->menuButton(), 1);
    // This click asks the switcher to stop flying. No events are processed before the next two
    // clicks, so the key frame buttons are still enabled then. A wait placed between them would
    // let the report disable the buttons.
    luma->flyKey()->flyingKey()->click();
    luma->flyKey()->keyFrames()->setAButton()->click();
    luma->flyKey()->keyFrames()->infiniteButtons()->button(0)->click();
    // Seven clicks or menu choices must give seven atoms. The settle after the wait lets
    // duplicates from a second connection arrive before the counts are compared.
    ASSERT_TRUE(waitUntil([&] { return conn.sim().atomCount() >= 7; }));
    settle(150);
    // Two, because the mask check box and the menu's Reset Mask both use this command. The other
    // codes belong to one action each.
    EXPECT_EQ(conn.received("CKMs").size(), 2u);
    EXPECT_EQ(conn.received("CKLm").size(), 1u);
    EXPECT_EQ(conn.received("CACC").size(), 1u);
    EXPECT_EQ(conn.received("CKTp").size(), 1u);
    EXPECT_EQ(conn.received("SFKF").size(), 1u);
    EXPECT_EQ(conn.received("RFlK").size(), 1u);
    // The counts alone would not show a command that went to the wrong block, so each atom is also
    // checked for its block.
    for (const char* code : {"CKMs", "CKLm", "CACC", "CKTp", "SFKF", "RFlK"})
        for (const sim::DecodedAtom& a : conn.received(*reinterpret_cast<const char(*)[5]>(code)))
            EXPECT_EQ(a.get("block"), 0u) << code;

    // A report of the unbound block changes nothing on the palette.
    second->userChangedMaskEnabled(true);
    settle(200);
    EXPECT_TRUE(luma->maskCheck()->isChecked()) << "block 0 masked above";
    // The two blocks are given opposite values, and the box has to end on that of block 0, the
    // bound one.
    second->luma()->userChangedPremultiplied(false);
    first->luma()->userChangedPremultiplied(true);
    settle(200);
    EXPECT_TRUE(luma->preMultipliedCheck()->isChecked());
}

} // namespace

namespace {

// ---- Palette item contents -----------------------------------------------------------------

TEST(PaletteContents, OneModelPerBlockOwnedByTheItemAndTheSelectedBlockBound)
{
    Connection conn(topology(Caps{false, false, 9, 2}));
    ASSERT_TRUE(conn.ok()) << conn.error();
    // The first number is the block and the second the keyer, so these are keyer index 1 on both
    // blocks. Each call hands over a reference that the test releases after the build.
    IVynSwitcherKey* k0 = conn.key(0, 1);
    IVynSwitcherKey* k1 = conn.key(1, 1);
    QObject owner;
    // The models get owner as their parent and the widget goes to the unique_ptr. owner is
    // declared first and so is destroyed last, which keeps the models alive as long as the widget
    // uses them.
    std::unique_ptr<QWidget> contents(UpstreamKeyPaletteContents::build(conn.root(), {{0, k0}, {1, k1}}, 1, &owner));
    k0->Release();
    k1->Release();
    // build returns a plain QWidget, so the type is checked here before the widget's own methods
    // are used.
    auto* widget = qobject_cast<SidebarWidgetUpstreamKey*>(contents.get());
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(widget->modelCount(), 2);
    for (int b = 0; b < 2; ++b) {
        auto* m = qobject_cast<SidebarModelUpstreamKey*>(widget->models()[b]);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->parent(), &owner);
        EXPECT_EQ(m->keyIndex(), 1);
    }
    // Moves from the first block to the second. The command below must name block 1 and keyer 1,
    // which shows that each key was matched with its own block.
    widget->setActiveModel(1);
    conn.clear();
    static_cast<SidebarWidgetUpstreamLumaKey*>(widget->pages()[0])->maskCheck()->click();
    ASSERT_TRUE(conn.waitFor("CKMs"));
    const sim::DecodedAtom sent = conn.received("CKMs")[0];
    EXPECT_EQ(sent.get("block"), 1u);
    EXPECT_EQ(sent.get("keyer"), 1u);
    contents.reset();
    // Without keys there is nothing to bind, and the result is null instead of an empty palette.
    // Callers have to be ready for that.
    EXPECT_EQ(UpstreamKeyPaletteContents::build(conn.root(), {}, 0, &owner), nullptr);
}

} // namespace

namespace {

// The button grids are built without a switcher or a model, so a null pixmap here means that the
// image itself could not be loaded.
TEST(PaletteImages, EveryPatternAndInfinityButtonHasItsImages)
{
    SidebarWidgetPatternButtons patterns;
    ASSERT_EQ(patterns.count(), 18);
    for (int i = 0; i < 18; ++i) {
        SidebarWidgetPixmapButton* b = patterns.button(i);
        EXPECT_FALSE(b->normalPixmap().isNull()) << i;
        EXPECT_FALSE(b->hoverPixmap().isNull()) << i;
        EXPECT_FALSE(b->pressedPixmap().isNull()) << i;
    }
    SidebarWidgetInfiniteButtons infinity;
    ASSERT_EQ(infinity.count(), 10);
    for (int i = 0; i < 10; ++i) {
        // These buttons are checked for the normal and hover images, while the pattern buttons
        // above are checked for the pressed image too.
        EXPECT_FALSE(infinity.button(i)->normalPixmap().isNull()) << i;
        EXPECT_FALSE(infinity.button(i)->hoverPixmap().isNull()) << i;
    }
    // The top and bottom centre buttons span two columns and are as wide as two buttons.
    EXPECT_GT(infinity.button(1)->width(), infinity.button(0)->width());
    EXPECT_GT(infinity.button(8)->width(), infinity.button(9)->width());
}

} // namespace

namespace {

TEST(PaletteChromaCursor, TheSizeHandleStaysWhereTheOperatorPutItAfterTheSwitchersAnswer)
{
    Palette p(Caps{false, true, 9, 1});
    ASSERT_TRUE(p.conn.ok()) << p.conn.error();
    ASSERT_TRUE(p.ready);
    StyledSlider* slider = p.chroma()->picker()->slider();
    const int before = slider->value();
    // The target must differ from the current value, since a slider set to the value it already
    // has reports no change and nothing would be sent. A start at 4000 moves to 6000, and other
    // starts move to 4000.
    const int wanted = before == 4000 ? 6000 : 4000;
    p.conn.clear();
    slider->setValue(wanted);
    // The palette puts the handle back while it handles the change, so the slider shows the
    // reported size and not the requested one until the answer arrives.
    EXPECT_EQ(slider->value(), before) << "not before the answer";
    ASSERT_TRUE(p.conn.waitFor("CACC"));
    EXPECT_TRUE(waitUntil([&] { return slider->value() == wanted; })) << "the answer puts it there";
    // The answer moves the slider too, and that move must not count as an operator's change. The
    // pause gives such an echo time to appear before the commands are counted.
    settle(60);
    EXPECT_EQ(p.conn.received("CACC").size(), 1u) << "the answer asks for nothing";
}

} // namespace
