// The equaliser's band columns, dialog and strip summary bound to the simulated switcher's
// Veltrix master output (the real library loaded at run time): the shape menu and dials per
// band, typed frequencies moving the band between ranges by the switcher's range limits, one
// change message per control and no message for a report, and the dialog following reports,
// renames and a new binding.
#include "AudioTestSupport.h"
#include "CatalogueAtoms.h"
#include "ColourPalette.h"
#include "SimSession.h"
#include "SidebarControls.h"
#include "StretchPixmapButton.h"
#include "StyledWidgets.h"
#include "SwitcherPixmap.h"
#include "VeltrixAudioEqualiserBand.h"
#include "VeltrixAudioEqualiserControl.h"
#include "VeltrixAudioEqualiserDial.h"
#include "VeltrixAudioEqualiserDialog.h"
#include "VeltrixAudioMakeUpTrack.h"
#include "VeltrixEqualizerWidget.h"
#include "LineWidgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QButtonGroup>

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

namespace {

using testsupport::settle;
using testsupport::waitUntil;
using Band = sim::Topology::VeltrixBand;

// A text put into an entry as the operator types it (an edit, which Return then sends).
void typed(QLineEdit* entry, const QString& text)
{
    // QLineEdit clears its modified flag whenever setText is called, so the flag has to be set
    // afterwards; in the other order the text would not count as an edit.
    entry->setText(text);
    entry->setModified(true);
}

// Reads four bytes, most significant first: 00 00 13 88 gives 5000. A message too short for the
// offset throws from at() and so fails the test instead of reading past the end.
uint32_t be32(const sim::Bytes& b, size_t at)
{
    return (uint32_t(b.at(at)) << 24) | (uint32_t(b.at(at + 1)) << 16) | (uint32_t(b.at(at + 2)) << 8) | b.at(at + 3);
}

// The change messages for the master output's bands since `from`.
std::vector<sim::RecordedAtom> changes(sim::SimSwitcher& s, size_t from)
{
    // The start is clamped to the number recorded, so a count taken earlier gives just the later
    // messages in their recorded order, and one beyond the end gives an empty list.
    const auto all = s.atoms(VynFourCC("CMBP"));
    return std::vector<sim::RecordedAtom>(all.begin() + long(std::min(from, all.size())), all.end());
}

// Shapes and ranges are bit masks, while shape and range each name one bit of them: shapes 0x25
// offers 1, 4 and 32, and range 4 lies within ranges 0x0F. Gain, Q and the on/off state keep the
// defaults of the Band type.
Band band(uint8_t shapes, uint8_t shape, uint8_t ranges, uint8_t range, uint32_t frequency)
{
    Band b;
    b.shapes = shapes;
    b.shape = shape;
    b.ranges = ranges;
    b.range = range;
    b.frequency = frequency;
    return b;
}

// Runs one simulated switcher with the given bands and holds one reference to its master
// equaliser. Tests compare message counts taken from sent() before and after an action, since the
// recorded messages pile up for the whole session.
class EqualiserSim {
public:
    // Any step that fails returns early and leaves eq null, so a test has to assert ok() before it
    // uses the equaliser.
    explicit EqualiserSim(std::vector<Band> bands, uint8_t missingRange = 0)
    {
        sim::Topology t = sim::Topology::T0(2);
        t.veltrixAudio = true;
        t.audioInputs = 2;
        t.veltrixMasterBands = std::move(bands);
        t.veltrixMissingRange = missingRange;
        session = std::make_unique<testsupport::SimSession>(t);
        if (!session->ok())
            return;
        IVynSwitcherVeltrixAudioMixer* mixer = nullptr;
        if (session->root()->QueryInterface(IID_IVynSwitcherVeltrixAudioMixer, reinterpret_cast<LPVOID*>(&mixer)) != S_OK)
            return;
        mixer->GetMasterOutEffect(IID_IVynSwitcherVeltrixAudioEqualizer, reinterpret_cast<void**>(&eq));
        // Only the equaliser is needed from here on; it is held by its own reference in eq, which
        // the destructor gives back.
        mixer->Release();
    }
    ~EqualiserSim()
    {
        // The equaliser goes before the session, so that no library reference held here outlives
        // the connection it came from.
        if (eq)
            eq->Release();
        session.reset();
    }
    // Covers each early return in the constructor: no session, a session that did not connect, or
    // no equaliser obtained.
    bool ok() const { return session && session->ok() && eq; }
    sim::SimSwitcher& sim() { return session->sim(); }
    size_t sent() { return sim().atoms(VynFourCC("CMBP")).size(); }
    // The library band at an index, with a reference for the caller.
    IVynSwitcherVeltrixAudioEqualizerBand* libraryBand(int index)
    {
        IVynSwitcherVeltrixAudioEqualizerBandIterator* it = nullptr;
        if (eq->CreateIterator(IID_IVynSwitcherVeltrixAudioEqualizerBandIterator, reinterpret_cast<LPVOID*>(&it)) != S_OK)
            return nullptr;
        IVynSwitcherVeltrixAudioEqualizerBand* b = nullptr;
        // The iterator can only step forward, so index 2 means three calls to Next, with the first
        // two bands released on the way. Clearing the pointer after each release means that
        // running out of bands returns null and not a band already released.
        for (int i = 0; i <= index; ++i) {
            if (b)
                b->Release();
            b = nullptr;
            if (it->Next(&b) != S_OK)
                break;
        }
        it->Release();
        return b;
    }

    std::unique_ptr<testsupport::SimSession> session;
    IVynSwitcherVeltrixAudioEqualizer* eq = nullptr;
};

// A band column bound to band `index` of the simulator, with its first reports shown.
struct BoundBand {
    // Columns are numbered from 1 and library bands from 0, so index 0 gives the column titled
    // "Band 1". The caller's reference from libraryBand is given back once the column has been
    // bound.
    BoundBand(EqualiserSim& s, int index) : column(index + 1)
    {
        IVynSwitcherVeltrixAudioEqualizerBand* b = s.libraryBand(index);
        column.setInterface(b);
        if (b)
            b->Release();
        // Lets reports already queued for the column be delivered before the test looks at it.
        QCoreApplication::processEvents();
    }
    // Unbinds the column while the simulator still runs: tests declare the EqualiserSim first, so
    // it is destroyed after this object.
    ~BoundBand() { column.wrapper().setInterface(nullptr); }
    VeltrixAudioEqualiserBand column;
};

TEST(EqualiserBandSim, ShapeMenuAndDialsFollowTheBand)
{
    // The three bands differ in their masks: every shape and range; shapes 1, 4 and 32 (0x25) with
    // range 2 alone; and shapes 2 and 16 (0x12) with every range.
    EqualiserSim s({band(0x3F, 4, 0x0F, 4, 1000), band(0x25, 1, 0x02, 2, 500), band(0x12, 2, 0x0F, 1, 100)});
    ASSERT_TRUE(s.ok());
    BoundBand all(s, 0), some(s, 1), passes(s, 2);
    // The menu has its own fixed order, which is not the numeric order of the bits. A band with
    // fewer shapes leaves entries out without moving the rest, so 0x12 gives 2 then 16.
    EXPECT_EQ(all.column.shapeDropDown()->menuShapes(), (QList<int>{2, 1, 4, 8, 32, 16}));
    EXPECT_EQ(some.column.shapeDropDown()->menuShapes(), (QList<int>{1, 4, 32}));
    EXPECT_EQ(passes.column.shapeDropDown()->menuShapes(), (QList<int>{2, 16}));
    EXPECT_EQ(all.column.button()->text(), "Band 1");

    // The first reports arrive asynchronously; the checks below read the dials, so they wait for
    // the 1000 Hz band to show its frequency.
    ASSERT_TRUE(waitUntil([&] { return all.column.frequencyDial()->entry()->text() == "1k00"; }));
    EXPECT_EQ(all.column.shapeDropDown()->currentShape(), 4u);
    EXPECT_FALSE(all.column.gainDial()->isHidden());
    EXPECT_FALSE(all.column.qFactorDial()->isHidden());
    EXPECT_FALSE(some.column.gainDial()->isHidden());
    EXPECT_TRUE(some.column.qFactorDial()->isHidden()) << "low shelf: no Q";
    EXPECT_TRUE(passes.column.gainDial()->isHidden()) << "low pass: frequency only";
    EXPECT_TRUE(passes.column.gainLine()->isHidden());
    EXPECT_EQ(all.column.frequencyDial()->currentRange(), 4u);
    // Range buttons are numbered by bit position: range 1 is button 0, 2 is button 1, 4 is button
    // 2 and 8 is button 3.
    EXPECT_EQ(all.column.frequencyDial()->rangeRow()->buttonGroup()->checkedId(), 2);
    EXPECT_EQ(some.column.frequencyDial()->rangeRow(), nullptr) << "one range: no row";
    EXPECT_EQ(all.column.qFactorDial()->entry()->text(), "+0.7");
    EXPECT_EQ(s.sent(), 0u) << "the first reports are not sent back";

    // Each shape report shows and hides the dials it needs, sent from the menu.
    struct Case {
        int shape;
        bool gain;
        bool q;
    };
    // The band starts at shape 4 and no case repeats the shape before it, so each selection is a
    // real change that must produce a message. The last case returns to 4 and proves that both
    // dials come back after being hidden.
    for (const Case& c : {Case{8, false, false}, Case{32, true, false}, Case{16, false, false}, Case{1, true, false},
                          Case{2, false, false}, Case{4, true, true}}) {
        const size_t before = s.sent();
        all.column.shapeDropDown()->menu()->selectedItem(all.column.shapeDropDown()->menu()->getActionById(c.shape));
        ASSERT_TRUE(waitUntil([&] { return all.column.shapeDropDown()->currentShape() == unsigned(c.shape); }))
            << c.shape;
        ASSERT_TRUE(waitUntil([&] { return s.sent() >= before + 1; })) << c.shape;
        // The wait above ends at the first message, so a second one could still be on its way;
        // this pause gives it time to be recorded before the exact count is checked.
        settle(30); // and nothing more
        const auto sent = changes(s.sim(), before);
        ASSERT_EQ(sent.size(), 1u) << c.shape;
        // Byte 8 is the mask of the properties a message changes, here 2 for the shape, and byte
        // 11 carries the new shape. A mask with more bits would mean that the control also wrote
        // values the operator did not touch.
        EXPECT_EQ(sent[0].bytes.at(8), 2) << "the shape only";
        EXPECT_EQ(sent[0].bytes.at(11), c.shape);
        EXPECT_EQ(!all.column.gainDial()->isHidden(), c.gain) << c.shape;
        EXPECT_EQ(!all.column.qFactorDial()->isHidden(), c.q) << c.shape;
    }
}

TEST(EqualiserBandSim, EveryControlSendsOneMessageAndReportsAreNotSentBack)
{
    EqualiserSim s({band(0x3F, 4, 0x0F, 4, 1000)});
    ASSERT_TRUE(s.ok());
    BoundBand b(s, 0);
    ASSERT_TRUE(waitUntil([&] { return b.column.frequencyDial()->entry()->text() == "1k00"; }));
    auto& col = b.column;
    // One operator action, the mask bit its message must carry, and the condition that shows the
    // result has come back to the column.
    struct Action {
        const char* name;
        std::function<void()> act;
        uint8_t mask;
        std::function<bool()> shown;
    };
    // The row exists here because the band has four ranges; for a band with a single range
    // rangeRow() is null.
    auto* range = col.frequencyDial()->rangeRow()->buttonGroup();
    // The actions run in order on the same band and build on each other: the band is switched off
    // and on again first, so the dials are active when gain, Q and frequency are changed. The
    // masks are 1 on/off, 4 range, 8 frequency, 16 gain and 32 Q.
    const std::vector<Action> actions = {
        {"band off", [&] { col.button()->click(); }, 1, [&] { return !col.button()->isChecked() && !col.gainDial()->knob()->isActive(); }},
        {"band on", [&] { col.button()->click(); }, 1, [&] { return col.button()->isChecked() && col.gainDial()->knob()->isActive(); }},
        {"range H", [&] { range->button(3)->click(); }, 4, [&] { return col.frequencyDial()->currentRange() == 8; }},
        {"range ML", [&] { range->button(1)->click(); }, 4, [&] { return col.frequencyDial()->currentRange() == 2; }},
        {"gain", [&] { typed(col.gainDial()->entry(), "-2.3"); QTest::keyClick(col.gainDial()->entry(), Qt::Key_Return); },
         16, [&] { double g = 0; return col.wrapper().getGain(g) && std::fabs(g + 2.3) < 1e-9; }},
        {"q", [&] { typed(col.qFactorDial()->entry(), "3"); QTest::keyClick(col.qFactorDial()->entry(), Qt::Key_Return); },
         32, [&] { return col.qFactorDial()->entry()->text() == "+3.0"; }},
        {"frequency knob", [&] { audiotest::dragDial(col.frequencyDial()->knob()->knob(), 40); }, 8,
         [&] { return col.frequencyDial()->entry()->text() != "1k00"; }},
    };
    for (const Action& a : actions) {
        // The count is taken afresh for each action, so messages from earlier actions do not enter
        // its total.
        const size_t before = s.sent();
        a.act();
        ASSERT_TRUE(waitUntil(a.shown)) << a.name;
        ASSERT_TRUE(waitUntil([&] { return s.sent() >= before + 1; })) << a.name;
        settle(40); // and nothing more
        const auto sent = changes(s.sim(), before);
        // Exactly one message per action also shows that the report which updated the column did
        // not trigger a second send.
        ASSERT_EQ(sent.size(), 1u) << a.name;
        EXPECT_EQ(sent[0].bytes.at(8), a.mask) << a.name;
        EXPECT_EQ(sent[0].bytes.at(9), 0) << a.name;
    }
}

// A typed frequency: the range and frequency the band is then sent (range 0: no range message).
struct Typed {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<Band> bands;
    // Handed to the simulator as the range it gives no limits for; 0 leaves all limits available.
    uint8_t missingRange;
    const char* text;
    uint8_t range;
    uint32_t frequency; // 0: none sent
};

class EqualiserTypedFrequency : public ::testing::TestWithParam<Typed> {};

TEST_P(EqualiserTypedFrequency, MovesTheBandByTheSwitchersRangeLimits)
{
    const Typed& c = GetParam();
    EqualiserSim s(c.bands, c.missingRange);
    ASSERT_TRUE(s.ok());
    BoundBand b(s, 0);
    // Until the first report arrives the entry is empty, and the text saved next would not be the
    // one that has to be restored after an empty input.
    ASSERT_TRUE(waitUntil([&] { return !b.column.frequencyDial()->entry()->text().isEmpty(); }));
    const QString shown = b.column.frequencyDial()->entry()->text();
    const size_t before = s.sent();
    typed(b.column.frequencyDial()->entry(), c.text);
    QTest::keyClick(b.column.frequencyDial()->entry(), Qt::Key_Return);
    // Between no message and two: "down_one" expects a range and a frequency message, "within"
    // only a frequency, and "empty_sends_nothing" none. With none expected the wait below succeeds
    // at once, and the pause after it is what would let a stray message show up.
    const size_t expected = (c.range ? 1 : 0) + (c.frequency ? 1 : 0);
    ASSERT_TRUE(waitUntil([&] { return s.sent() >= before + expected; }, 3000));
    settle(60);
    const auto sent = changes(s.sim(), before);
    ASSERT_EQ(sent.size(), expected);
    // Fixes the order as well as the content: when both are sent, the range comes first and the
    // frequency second. For "down_to_the_lowest" that is mask 4 with range 1, then mask 8 with 20
    // Hz.
    size_t i = 0;
    if (c.range) {
        EXPECT_EQ(sent[i].bytes.at(8), 4);
        EXPECT_EQ(sent[i].bytes.at(12), c.range);
        ++i;
    }
    if (c.frequency) {
        EXPECT_EQ(sent[i].bytes.at(8), 8);
        EXPECT_EQ(be32(sent[i].bytes, 16), c.frequency);
        // What is expected is the text of the frequency sent, not the text typed: "21k7" on the
        // single range ends up showing 8000 Hz.
        const QString want = VeltrixAudioEqualiserFrequencyDial::frequencyText(c.frequency);
        ASSERT_TRUE(waitUntil([&] { return b.column.frequencyDial()->entry()->text() == want; }))
            << "the entry shows the switcher's report";
    } else {
        // An empty entry is not read as zero; the last reported frequency is put back.
        EXPECT_EQ(b.column.frequencyDial()->entry()->text(), shown);
    }
    if (c.range)
        EXPECT_TRUE(waitUntil([&] { return b.column.frequencyDial()->currentRange() == c.range; }));
}

// The simulator's limits: range 1 20..400, 2 100..2000, 4 500..8000, 8 2000..20000 Hz.
const std::vector<Band> kAllRanges = {band(0x3F, 4, 0x0F, 4, 1000)};
// With range 4 alone there is nowhere to move, so typed values are clamped to 500..8000.
const std::vector<Band> kOneRange = {band(0x3F, 4, 0x04, 4, 1000)};
// Starts in range 2, so that range 1, whose limits are withheld in two cases, is the next one
// down.
const std::vector<Band> kAllRangesInML = {band(0x3F, 4, 0x0F, 2, 1000)};
// 0x0E leaves out range 1, which makes range 2 the lowest this band can use.
const std::vector<Band> kNoLowRange = {band(0x3F, 4, 0x0E, 2, 1000)};
// The band stays in its range if the value fits, otherwise it moves towards the value and stops at
// the first range that holds it. From range 4, 200 stops at range 2 (100..2000) although range 1
// also reaches 400; from range 2, 3000 stops at range 4 although range 8 holds it too. Past the
// outermost usable range the value is clamped: 30000 becomes 20000 in range 8. Where range 1 has
// no limits or is not supported, 10 stays in range 2 as 100.
INSTANTIATE_TEST_SUITE_P(
    Table, EqualiserTypedFrequency,
    ::testing::Values(Typed{"within", kAllRanges, 0, "5000", 0, 5000},
                      Typed{"down_one", kAllRanges, 0, "200", 2, 200},
                      Typed{"down_to_the_lowest", kAllRanges, 0, "10", 1, 20},
                      Typed{"empty_sends_nothing", kAllRanges, 0, "", 0, 0},
                      Typed{"up_past_the_highest", kAllRanges, 0, "30000", 8, 20000},
                      Typed{"kilohertz", kAllRanges, 0, "1k48", 0, 1480},
                      Typed{"one_range_clamps_low", kOneRange, 0, "200", 0, 500},
                      Typed{"one_range_clamps_high", kOneRange, 0, "21k7", 0, 8000},
                      Typed{"missing_limits_keep_the_range", kAllRangesInML, 1, "10", 0, 100},
                      Typed{"missing_limits_other_way", kAllRangesInML, 1, "3000", 4, 3000},
                      Typed{"unsupported_range_is_not_searched", kNoLowRange, 0, "10", 0, 100}),
    [](const ::testing::TestParamInfo<Typed>& i) { return std::string(i.param.name); });

// Sends a report with impossible values straight from the simulator and checks that the column
// copes and that nothing is written back to correct it.
TEST(EqualiserBandSim, BadReportsAreShownSanelyAndSendNothing)
{
    EqualiserSim s({band(0x3F, 4, 0x0F, 4, 1000), band(0x3F, 4, 0x0F, 1, 100)});
    ASSERT_TRUE(s.ok());
    VeltrixAudioEqualiserControl control("Master");
    control.setInterface(s.eq);
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    QTest::mouseClick(&control, Qt::LeftButton);
    VeltrixAudioEqualiserDialog* dialog = control.dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->bandCount(), 2);
    QCoreApplication::processEvents();
    // Taken after the dialog has opened and handled its first reports, so only messages caused by
    // the bad report are counted.
    const size_t before = s.sent();

    // Two shapes at once (no shape the band knows), a frequency far outside every range, a gain and Q out of range.
    sim::Bytes bad = sim::BuildCatalogueAtom("AMBP", {{"band", 0}, {"enabled", 1}, {"shapes", 0x3F}, {"shape", 0x03},
                                                      {"ranges", 0x0F}, {"range", 4}, {"frequency", 4000000000u},
                                                      {"gain", uint64_t(int64_t(-900000))}, {"q", 65535}}, {}, {});
    // An empty result would mean the message could not be built, and the waits below would then
    // only time out.
    ASSERT_FALSE(bad.empty());
    s.sim().SendAtom(bad);
    VeltrixAudioEqualiserBand* col = dialog->bands()[0];
    // Shape 0x03 has the bits of shapes 1 and 2 together. It is kept as reported, but it equals no
    // single shape, so the menu button has no icon for it.
    ASSERT_TRUE(waitUntil([&] { return col->shapeDropDown()->currentShape() == 0x03; }));
    // The text follows the usual pattern without a limit: 4000000000 Hz is 4000000 kHz, then the k
    // and one digit, just as 12000 Hz reads "12k0".
    ASSERT_TRUE(waitUntil([&] { return col->frequencyDial()->entry()->text() == "4000000k0"; }));
    EXPECT_FALSE(col->gainDial()->isHidden()) << "an unknown shape shows the gain dial";
    EXPECT_TRUE(col->qFactorDial()->isHidden());
    EXPECT_FALSE(col->shapeDropDown()->hasIcon());
    // The report's values reach the band one property at a time.
    EXPECT_TRUE(waitUntil([&] { return col->gainDial()->knob()->knob()->value() == 0; }))
        << col->gainDial()->knob()->knob()->value();
    // A Q of 65535 leaves the knob at 1250, as the gain far below the range leaves its knob at 0.
    EXPECT_TRUE(waitUntil([&] { return col->qFactorDial()->knob()->knob()->value() == 1250; }))
        << col->qFactorDial()->knob()->knob()->value();
    const int builds = control.pictureBuilds();
    control.repaint();
    dialog->repaint();
    ASSERT_TRUE(waitUntil([&] { return control.pictureBuilds() > builds - 1 && !control.cachedPicture().isNull(); }));
    const QImage picture = control.cachedPicture().toImage();
    // The cached picture is measured in device pixels, so the control's logical size is multiplied
    // by the pixel ratio.
    EXPECT_EQ(picture.size(), control.size() * testRatio());
    settle(80);
    EXPECT_EQ(s.sent(), before) << "reports are never sent back";
    control.setInterface(nullptr);
}

// ---- The dialog on the master output ---------------------------------------------------------

// The graph has a handle for each band the equaliser has, and none for the others: with three
// bands nothing is drawn or grabbed at the top left, where an unset handle would sit.
TEST(EqualiserDialogSim, TheGraphHasHandlesOnlyForTheBandsThereAre)
{
    EqualiserSim s({band(0x3F, 4, 0x0F, 1, 100), band(0x3F, 4, 0x0F, 2, 500), band(0x3F, 1, 0x0F, 4, 1000)});
    ASSERT_TRUE(s.ok());
    VeltrixAudioEqualiserControl control("Master");
    control.setInterface(s.eq);
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    QTest::mouseClick(&control, Qt::LeftButton);
    VeltrixAudioEqualiserDialog* dialog = control.dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->bandCount(), 3);
    VeltrixEqualizerWidget* graph = dialog->graphWidget();
    ASSERT_NE(graph, nullptr);
    // Bands 2 and 3 are at 500 and 1000 Hz, so their handles separate once the first reports have
    // placed them; before that their positions say nothing.
    ASSERT_TRUE(waitUntil([&] { return graph->handlePosition(2).x() > graph->handlePosition(1).x(); }));
    for (int b = 3; b < 6; ++b)
        EXPECT_EQ(graph->handlePosition(b), QPoint(0, 0)) << b;

    // The picture is taken before any press, so a highlighted or dragged handle cannot affect the
    // pixels examined at the end.
    const QImage before = graph->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The point (1, 1) is next to where an unset handle would sit, so a graph that searched all
    // six slots would start a drag here.
    QTest::mousePress(graph, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_EQ(graph->draggedBand(), -1) << "no band 4 to 6 to grab";
    QTest::mouseRelease(graph, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    // The same press on a real handle does start a drag, which shows that the -1 above was not
    // caused by presses being ignored altogether.
    QTest::mousePress(graph, Qt::LeftButton, Qt::NoModifier, graph->handlePosition(2));
    EXPECT_EQ(graph->draggedBand(), 2);
    QTest::mouseRelease(graph, Qt::LeftButton, Qt::NoModifier, graph->handlePosition(2));
    // The corner shows the widget's own background only: no ring in the handles' colours.
    int ringPixels = 0;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            const QColor c(before.pixel(x, y));
            ringPixels += c == QColor(ColourPalette::kSmokeGrey) || c == QColor(ColourPalette::kAquamarine) ||
                          c == QColor(ColourPalette::kWhaleGrey);
        }
    EXPECT_EQ(ringPixels, 0);
}

// A handle held while the graph is hidden (its dialog goes) or disabled is let go: the rest of the
// drag and its release send nothing. That nothing was sent is read once a later equaliser switch
// has reached the switcher.
TEST(EqualiserDialogSim, AHandleHeldWhileTheGraphIsHiddenOrDisabledSendsNothingMore)
{
    // Each way of ending the hold gets its own simulator and control, so the second pass starts
    // with no messages and no leftover drag.
    for (bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "hidden" : "disabled");
        EqualiserSim s({band(0x3F, 4, 0x0F, 1, 100), band(0x3F, 4, 0x0F, 2, 500), band(0x3F, 1, 0x0F, 4, 1000)});
        ASSERT_TRUE(s.ok());
        VeltrixAudioEqualiserControl control("Master");
        control.setInterface(s.eq);
        control.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
        QTest::mouseClick(&control, Qt::LeftButton);
        VeltrixAudioEqualiserDialog* dialog = control.dialog();
        ASSERT_NE(dialog, nullptr);
        VeltrixEqualizerWidget* graph = dialog->graphWidget();
        ASSERT_TRUE(waitUntil([&] { return graph->handlePosition(2).x() > graph->handlePosition(1).x(); }));
        const QPoint h = graph->handlePosition(1);
        // Builds the move by hand because QTest::mouseMove takes no button argument, and a drag
        // needs the left button reported as held. Offsets are relative to where the handle was
        // when pressed, not to the previous move.
        auto moveTo = [&](QPoint by) {
            const QPoint at = h + by;
            QMouseEvent move(QEvent::MouseMove, at, graph->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(graph, &move);
        };
        const size_t before = s.sent();
        QTest::mousePress(graph, Qt::LeftButton, Qt::NoModifier, h);
        ASSERT_EQ(graph->draggedBand(), 1);
        moveTo(QPoint(0, -20));
        // The first move has to send something; otherwise the silence checked later could just
        // mean that the drag never worked.
        ASSERT_TRUE(waitUntil([&] { return s.sent() > before; }));
        if (hidden)
            dialog->hide();
        else
            graph->setEnabled(false);
        // Read without waiting: the hold must end within the hide or disable call itself.
        EXPECT_EQ(graph->draggedBand(), -1);
        // The graph is made usable again before the drag goes on, because a disabled widget
        // ignores mouse events and the moves below would then prove nothing.
        if (hidden)
            dialog->show();
        else
            graph->setEnabled(true);
        const size_t sent = s.sent();
        moveTo(QPoint(0, -40));
        moveTo(QPoint(30, -60));
        QTest::mouseRelease(graph, Qt::LeftButton, Qt::NoModifier, h + QPoint(30, -60));
        // The equaliser switch is recorded as CFMP and band changes as CMBP, so this marker can be
        // waited for without altering the count being checked.
        const size_t marks = s.sim().atoms(VynFourCC("CFMP")).size();
        ASSERT_EQ(s.eq->SetEnabled(false), S_OK);
        ASSERT_TRUE(waitUntil([&] { return s.sim().atoms(VynFourCC("CFMP")).size() > marks; }));
        EXPECT_EQ(s.sent(), sent) << "sent after the hold ended";
        dialog->close();
    }
}

// The on/off toggle reads as a switch: its knob sits at the right end when on and at the left
// end when off; the reset button's icon is an open ring with an arrow head, not a closed circle.
TEST(EqualiserDialogImages, TheToggleShowsItsKnobAndTheResetIconItsArrow)
{
    const QImage on = SwitcherPixmap(QStringLiteral(":/AudioMixer_Veltrix_Toggle_Eq_On")).toImage();
    const QImage off = SwitcherPixmap(QStringLiteral(":/AudioMixer_Veltrix_Toggle_Eq_Off")).toImage();
    ASSERT_FALSE(on.isNull());
    ASSERT_FALSE(off.isNull());
    const int w = on.width(), h = on.height();
    // Samples one fifth in from each end at mid height, where the knob or the bare track should
    // be: for a width of 40 these are columns 8 and 31.
    const int left = w / 5, right = w - 1 - w / 5;
    EXPECT_EQ(QColor(on.pixel(right, h / 2)), QColor(Qt::white));
    EXPECT_EQ(QColor(on.pixel(left, h / 2)), QColor(0x1e, 0xe0, 0xf5));
    EXPECT_EQ(QColor(off.pixel(left, h / 2)), QColor(0x5e, 0x5e, 0x5e));
    EXPECT_EQ(QColor(off.pixel(right, h / 2)), QColor(0x26, 0x26, 0x26));

    const QImage reset = SwitcherPixmap(QStringLiteral(":/Common_Reset_Default")).toImage();
    ASSERT_FALSE(reset.isNull());
    // Walk the ring: opaque on the left, open where the arrow starts (just right of the top).
    const double c = (reset.width() - 1) / 2.0;
    // Places the sampling circle inside the ring's stroke, in proportion to the icon's width: a
    // width of 22 gives a centre of 10.5 and a radius of 11 - 4 - 1 = 6.
    const double radius = reset.width() / 2.0 - reset.width() * 4.0 / 22 - 1;
    auto alphaAt = [&](double degrees) {
        const double a = degrees * M_PI / 180;
        // Image rows grow downwards, so the sine is subtracted to make angles run anticlockwise
        // from the right: 180 is the left side and 270 the bottom.
        return qAlpha(reset.pixel(int(std::lround(c + radius * std::cos(a))), int(std::lround(c - radius * std::sin(a)))));
    };
    EXPECT_GT(alphaAt(180), 200);
    EXPECT_GT(alphaAt(270), 200);
    EXPECT_LT(alphaAt(15), 60) << "the ring is open there";
}

TEST(EqualiserDialogSim, FollowsReportsRenamesAndANewBinding)
{
    EqualiserSim s({band(0x3F, 4, 0x0F, 1, 100), band(0x3F, 4, 0x0F, 2, 500), band(0x3F, 1, 0x0F, 4, 1000),
                    band(0x3F, 32, 0x0F, 8, 5000), band(0x3F, 2, 0x0F, 8, 9000), band(0x3F, 16, 0x0F, 8, 12000)});
    ASSERT_TRUE(s.ok());
    VeltrixAudioEqualiserControl control("Master");
    control.setInterface(s.eq);
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    QTest::mouseClick(&control, Qt::LeftButton);
    VeltrixAudioEqualiserDialog* dialog = control.dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->bandCount(), 6);
    // Columns sit side by side at a pitch of 165 from an offset of 17, so the sixth begins at 842.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dialog->bands()[i]->x(), 17 + 165 * i);
    // Waits on the last band, after which the first band is checked to hold the first frequency,
    // so the columns follow the order of the library's iterator.
    ASSERT_TRUE(waitUntil([&] { return dialog->bands()[5]->frequencyDial()->entry()->text() == "12k0"; }));
    EXPECT_EQ(dialog->bands()[0]->frequencyDial()->entry()->text(), "100") << "iterator order";
    EXPECT_TRUE(dialog->toggle()->isChecked());
    EXPECT_EQ(dialog->makeUpLabel()->text(), "0.00");

    // The toggle sends once; the switcher's report is not sent back.
    const size_t before = s.sim().atoms(VynFourCC("CFMP")).size();
    dialog->toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isEqualiserEnabled(); }));
    ASSERT_TRUE(waitUntil([&] { return s.sim().atoms(VynFourCC("CFMP")).size() >= before + 1; }));
    settle(50); // and nothing more
    const auto cfmp = s.sim().atoms(VynFourCC("CFMP"));
    ASSERT_EQ(cfmp.size(), before + 1);
    // In this message byte 8 is again the mask, 1 for the on/off switch, and byte 9 holds the new
    // state, 0 for off.
    EXPECT_EQ(cfmp.back().bytes.at(8), 1);
    EXPECT_EQ(cfmp.back().bytes.at(9), 0);
    EXPECT_FALSE(dialog->toggle()->isChecked());
    EXPECT_FALSE(dialog->makeUpTrack()->isActive());
    EXPECT_EQ(dialog->bands()[0]->button()->titleColour(), QColor(Qt::white));
    // Switching the whole equaliser off greys out the columns but must not write to the separate
    // bands.
    EXPECT_EQ(s.sent(), 0u);

    // The make-up track sends the gain; the label shows the report.
    dialog->makeUpTrack()->onSliderMoved(-3.5);
    ASSERT_TRUE(waitUntil([&] { return dialog->makeUpLabel()->text() == "-3.50"; }));
    // Two since the start: the toggle and this one gain change.
    EXPECT_EQ(s.sim().atoms(VynFourCC("CFMP")).size(), before + 2);

    control.onMixerNameChanged("Programme");
    EXPECT_EQ(dialog->windowTitle(), "Programme - Equalizer");
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    QTest::mouseClick(&control, Qt::LeftButton);
    // Closing only hides the dialog. The next click shows the same object again, still with six
    // columns and not a second set added to them.
    EXPECT_EQ(control.dialog(), dialog);
    EXPECT_EQ(dialog->bandCount(), 6);

    // A new connection with fewer bands: only the new equaliser's columns remain.
    EqualiserSim other({band(0x3F, 4, 0x0F, 4, 1000), band(0x3F, 4, 0x0F, 4, 2000)});
    ASSERT_TRUE(other.ok());
    // Binds straight from one live equaliser to another, with no unbinding in between, so the
    // dialog has to drop the old columns itself.
    control.setInterface(other.eq);
    EXPECT_EQ(dialog->bandCount(), 2);
    // Counts the child widgets as well as the dialog's own list, so old columns that were merely
    // forgotten or hidden would be found.
    EXPECT_EQ(dialog->lowerArea()->findChildren<VeltrixAudioEqualiserBand*>().size(), 2);
    // The old equaliser was left switched off and the new one is on, so the toggle can only read
    // as checked by taking its state from the new binding.
    ASSERT_TRUE(waitUntil([&] { return dialog->isEqualiserEnabled() && dialog->toggle()->isChecked(); }));
    const size_t oldSent = s.sim().atoms(VynFourCC("CFMP")).size();
    dialog->toggle()->click();
    // A total of exactly one also shows that binding the dialog sent the new switcher nothing of
    // its own.
    ASSERT_TRUE(waitUntil([&] { return other.sim().atoms(VynFourCC("CFMP")).size() == 1; }));
    settle(50);
    EXPECT_EQ(s.sim().atoms(VynFourCC("CFMP")).size(), oldSent) << "the old equaliser hears nothing";
    // Needed before the scope ends: the second simulator is declared after the control and so
    // destroyed first, and the control would otherwise still be bound to it.
    control.setInterface(nullptr);
    EXPECT_EQ(dialog->bandCount(), 0);
}

} // namespace
