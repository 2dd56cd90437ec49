// The Veltrix dynamics editor against test doubles of a processor and its stages: the dial grids
// and their range tables, the stage panels (sending, showing reports without echo, the
// expander/gate button rules), the meters and make-up slider, the large graph, the dialog
// (layout, meters, mixed-in state, level-notification registration) and the strip's thumbnail.
#include "AudioTestSupport.h"
#include "ColourPalette.h"
#include "FakeInterfaces.h"
#include "GraphTestSupport.h"
#include "VeltrixAudioDynamicsControl.h"
#include "VeltrixAudioDynamicsDialog.h"
#include "VeltrixAudioPan.h"
#include "VynSwitcherCodes.h"
#include "Waits.h"

#include <QSignalSpy>
#include <QWindowStateChangeEvent>

#include <cmath>
#include <memory>

#include "ScreenFit.h"

#include <QScreen>

#include <gtest/gtest.h>

namespace {

using D = VeltrixAudioDynamicsDial;
using B = VeltrixAudioDynamicsBase;


// Returns the first argument of each recorded call to the given method, in call order. A call
// recorded without arguments is left out, so the size of the result counts calls that carried a
// value. The tests use that size to prove a setter was sent exactly once, and the entry to prove
// what was sent.
template <class F>
std::vector<QVariant> argsOf(const F& fake, const std::string& method)
{
    std::vector<QVariant> out;
    for (const FakeCall& c : fake.calls())
        if (c.name == method && !c.inputs.isEmpty())
            out.push_back(c.inputs.first());
    return out;
}

// ---- dial grids ------------------------------------------------------------------------------------

TEST(VeltrixDynamicsControls, RangesDefaultsAndPositions)
{
    // No stage is attached to the three grids here, so the values checked below are their own
    // starting positions and not reported ones.
    VeltrixAudioDynamicsExpanderControls e;
    VeltrixAudioDynamicsCompressorControls c;
    VeltrixAudioDynamicsLimiterControls l;
    const struct {
        // Each row pairs a dial with the range, default, step count and unit it must have. Ranges
        // differ between stages even for the same kind: the threshold runs from -50 in the
        // expander and compressor but from -30 in the limiter, and attack starts at 0.5 in the
        // expander but at 0.7 in the other two. The expander's ratio opens at its minimum, 1.1.
        VeltrixAudioDynamicsDial* dial;
        D::DynamicsDialType kind;
        double min, max, def;
        int steps;
        const char* unit;
    } rows[] = {
        {e.thresholdDial(), D::Threshold, -50, 0, -35, 1000, "dB"}, {e.rangeDial(), D::Range, 0, 60, 18, 1000, ""},
        {e.ratioDial(), D::ExpanderRatio, 1.1, 3, 1.1, 1000, ""},    {e.attackDial(), D::Attack, 0.5, 100, 1.4, 1000, "ms"},
        {e.holdDial(), D::Hold, 0, 4000, 0, 1600, "ms"},             {e.releaseDial(), D::Release, 50, 4000, 93, 1600, "ms"},
        {c.thresholdDial(), D::Threshold, -50, 0, -15, 1000, "dB"},  {c.ratioDial(), D::CompressorRatio, 1.2, 20, 2, 1000, ""},
        {c.attackDial(), D::Attack, 0.7, 100, 1.4, 1000, "ms"},      {c.holdDial(), D::Hold, 0, 4000, 0, 1600, "ms"},
        {c.releaseDial(), D::Release, 50, 4000, 93, 1600, "ms"},     {l.thresholdDial(), D::Threshold, -30, 0, -15, 1000, "dB"},
        {l.attackDial(), D::Attack, 0.7, 30, 1.4, 1000, "ms"},       {l.holdDial(), D::Hold, 0, 4000, 0, 1600, "ms"},
        {l.releaseDial(), D::Release, 50, 4000, 93, 1600, "ms"},
    };
    for (const auto& r : rows) {
        ASSERT_NE(r.dial, nullptr);
        EXPECT_EQ(r.dial->type(), r.kind);
        EXPECT_NEAR(r.dial->getMinimum(), r.min, 1e-9) << r.kind;
        EXPECT_NEAR(r.dial->getMaximum(), r.max, 1e-9) << r.kind;
        EXPECT_NEAR(r.dial->getValue(), r.def, 1e-6) << r.kind;
        // The knob works in whole steps. Only the distance between its ends is compared, so the
        // number its scale begins at does not matter.
        EXPECT_EQ(r.dial->dial()->knob()->maximum() - r.dial->dial()->knob()->minimum(), r.steps) << r.kind;
        EXPECT_EQ(r.dial->unitText(), QString::fromLatin1(r.unit));
        // This relies on the order of the enum: threshold, range and the two ratios must come no
        // later than CompressorRatio, and attack, hold and release after it. A new kind inserted
        // among them is judged large or small by its place.
        EXPECT_EQ(r.dial->dialSize(), r.kind <= D::CompressorRatio ? D::Regular : D::Small);
    }
    // A grid answers with null for a dial its stage does not have, so code that walks the dials of
    // any stage has to check for it.
    EXPECT_EQ(c.rangeDial(), nullptr);
    EXPECT_EQ(l.rangeDial(), nullptr);
    EXPECT_EQ(l.ratioDial(), nullptr);
    EXPECT_EQ(e.size(), QSize(262, 228));
    // Asking a range table for a kind it does not list gives 0 to 0. The limiter has no range
    // dial, which makes it the natural case.
    const B::DialRange missing = B::rangeOf(B::kLimiterRanges(), D::Range);
    EXPECT_EQ(missing.minimum, 0);
    EXPECT_EQ(missing.maximum, 0);
    // A gate has no use for a ratio, so gate mode disables that dial, and leaving the mode must
    // enable it again.
    e.setGateMode(true);
    EXPECT_FALSE(e.ratioDial()->isEnabled());
    e.setGateMode(false);
    EXPECT_TRUE(e.ratioDial()->isEnabled());
}

// ---- panels against test doubles -------------------------------------------------------------------

void stubCompressor(Fake_IVynSwitcherVeltrixAudioCompressor& c, bool enabled, double thr, double ratio)
{
    // Gives a value to the getter behind each control of the panel. Attack 5, hold 10 and release
    // 200 lie inside the compressor's dial ranges, so they are shown as they are unless a test
    // stubs them again.
    c.stub("GetEnabled", 0, {enabled});
    c.stub("GetThreshold", 0, {thr});
    c.stub("GetRatio", 0, {ratio});
    c.stub("GetAttack", 0, {5.0});
    c.stub("GetHold", 0, {10.0});
    c.stub("GetRelease", 0, {200.0});
}

TEST(VeltrixDynamicsPanels, CompressorSendsMovesAndShowsReportsWithoutEcho)
{
    // Declared before the panel and so destroyed after it, which keeps the stage alive for as long
    // as the panel points to it.
    graphtest::Dynamics p;
    stubCompressor(p.compressor, true, -20, 4);
    VeltrixAudioDynamicsCompressor panel;
    // Binding reads the stubbed values at once, so the stubs must be in place before this call. No
    // event loop runs before the checks that follow.
    panel.setInterface(&p.compressor);
    EXPECT_TRUE(panel.isActive());
    EXPECT_TRUE(panel.enableButton()->isChecked());
    EXPECT_NEAR(panel.controls()->thresholdDial()->getValue(), -20, 1e-6);
    // The ratio box shows one decimal and a ":1" suffix, while a release of 200 is shown as a
    // plain whole number.
    EXPECT_EQ(panel.controls()->ratioDial()->valueBox()->text(), QStringLiteral("4.0:1"));
    EXPECT_EQ(panel.controls()->releaseDial()->valueBox()->text(), QStringLiteral("200"));
    // Showing a value must not count as a move by the operator. If binding sent anything, merely
    // opening the panel would write settings back to the switcher.
    EXPECT_EQ(p.compressor.callCount("SetThreshold") + p.compressor.callCount("SetRatio") +
                  p.compressor.callCount("SetEnabled"),
              0u);

    // A reported change moves the dial and sends nothing.
    p.compressor.stub("GetThreshold", 0, {-33.0});
    // The stub alone changes nothing on screen. The notification carries only a code, and the
    // panel answers it by reading the getter again, so the stub has to come first.
    p.compressor.notify(VynFourCC("thrC"));
    EXPECT_NEAR(panel.controls()->thresholdDial()->getValue(), -33, 1e-6);
    EXPECT_EQ(p.compressor.callCount("SetThreshold"), 0u);

    // The operator's moves are sent, once each.
    const struct {
        // Each value is typed into the dial's box. "6:1" must be read as 6, so text in the form
        // the box itself displays is accepted as input.
        VeltrixAudioDynamicsDial* dial;
        const char* typed;
        const char* method;
        double sent;
    } moves[] = {{panel.controls()->thresholdDial(), "-10", "SetThreshold", -10},
                 {panel.controls()->ratioDial(), "6:1", "SetRatio", 6},
                 {panel.controls()->attackDial(), "20", "SetAttack", 20},
                 {panel.controls()->holdDial(), "300", "SetHold", 300},
                 {panel.controls()->releaseDial(), "1000", "SetRelease", 1000}};
    for (const auto& m : moves) {
        m.dial->valueBox()->setText(QString::fromLatin1(m.typed));
        // The handler is called directly, in place of the operator finishing the edit.
        m.dial->onValueEditChanged();
        const auto sent = argsOf(p.compressor, m.method);
        // The record reaches back to the start of the test, so a size of one also proves that
        // neither binding nor the reported threshold of -33 was sent.
        ASSERT_EQ(sent.size(), 1u) << m.method;
        EXPECT_NEAR(sent[0].toDouble(), m.sent, 1e-9) << m.method;
    }
    // The stage was reported as enabled, so one click on the checked button asks for false.
    QTest::mouseClick(panel.enableButton(), Qt::LeftButton);
    const auto enables = argsOf(p.compressor, "SetEnabled");
    ASSERT_EQ(enables.size(), 1u);
    EXPECT_FALSE(enables[0].toBool());
    // The echo of the switcher settles the button without another message.
    p.compressor.stub("GetEnabled", 0, {false});
    p.compressor.notify(VynFourCC("enbC"));
    EXPECT_FALSE(panel.enableButton()->isChecked());
    // A disabled stage makes its dials inactive. This is a different state from isEnabled, which
    // gate mode uses for the ratio dial.
    EXPECT_FALSE(panel.controls()->thresholdDial()->isActive());
    EXPECT_EQ(argsOf(p.compressor, "SetEnabled").size(), 1u);
}

TEST(VeltrixDynamicsPanels, BadReportsShowClampedValuesAndSendNothing)
{
    graphtest::Dynamics p;
    // NaN needs care because comparisons with it are false, so an ordinary clamp can let it
    // through. The panel must show it as the lowest threshold, -50, while a ratio of 500 stops at
    // the maximum of 20.
    stubCompressor(p.compressor, false, std::nan(""), 500);
    // This replaces the 5.0 that stubCompressor gave, so it must come after that call. An attack
    // of -7 is shown as 0.7 and an infinite release as 4000, the nearest end of each range.
    p.compressor.stub("GetAttack", 0, {-7.0});
    p.compressor.stub("GetRelease", 0, {std::numeric_limits<double>::infinity()});
    VeltrixAudioDynamicsCompressor panel;
    panel.setInterface(&p.compressor);
    auto* c = panel.controls();
    EXPECT_NEAR(c->thresholdDial()->getValue(), -50, 1e-6);
    EXPECT_NEAR(c->ratioDial()->getValue(), 20, 1e-6);
    EXPECT_NEAR(c->attackDial()->getValue(), 0.7, 1e-6);
    EXPECT_NEAR(c->releaseDial()->getValue(), 4000, 1e-6);
    EXPECT_EQ(c->ratioDial()->valueBox()->text(), QStringLiteral("20.0:1"));
    // A clamped value stays on the display. Sending it would overwrite the switcher's setting
    // although nobody touched a dial.
    for (const char* m : {"SetThreshold", "SetRatio", "SetAttack", "SetHold", "SetRelease", "SetEnabled"})
        EXPECT_EQ(p.compressor.callCount(m), 0u) << m;
}

TEST(VeltrixDynamicsPanels, LimiterAndGainReductionLevels)
{
    graphtest::Dynamics p;
    p.limiter.stub("GetEnabled", 0, {true});
    p.limiter.stub("GetThreshold", 0, {-6.0});
    VeltrixAudioDynamicsLimiter panel;
    panel.setInterface(&p.limiter);
    EXPECT_TRUE(panel.enableButton()->isChecked());
    EXPECT_NEAR(panel.controls()->thresholdDial()->getValue(), -6, 1e-6);
    QSignalSpy levels(&panel, &VeltrixAudioDynamicsLimiter::gainReductionLevelChanged);
    // Only a list with exactly one level is passed on, and its sign is turned: 6.0 leaves as -6.0.
    // The lists with two levels and with none emit nothing, hence one signal from three calls.
    panel.setGainReductionLevels({6.0});
    panel.setGainReductionLevels({1.0, 2.0});
    panel.setGainReductionLevels({});
    ASSERT_EQ(levels.size(), 1);
    EXPECT_EQ(levels[0][0].toDouble(), -6.0);
    // Unbinding must also unsubscribe, or the stage would go on notifying a panel that no longer
    // shows it.
    panel.setInterface(nullptr);
    EXPECT_EQ(p.limiter.subscriberCount(), 0u);
}

TEST(VeltrixDynamicsPanels, ExpanderGateButtonsInEveryCombination)
{
    // Reported state -> shown buttons and ratio dial.
    const struct {
        // The gate flag picks the button and the enabled flag drives the dials. The expander
        // button is checked only for enabled without gate, but the gate button follows the gate
        // flag alone. In the third row the stage is off with gate set: the gate button is still
        // checked, the ratio dial is disabled and the dials are inactive.
        bool enabled, gate;
        bool expanderChecked, gateChecked, ratioEnabled, dialsActive;
    } shown[] = {{false, false, false, false, true, false},
                 {true, false, true, false, true, true},
                 {false, true, false, true, false, false},
                 {true, true, false, true, false, true}};
    for (const auto& s : shown) {
        // A new double and a new panel for each row, so call counts start at zero and no button
        // state carries over.
        graphtest::Dynamics p;
        p.expander.stub("GetEnabled", 0, {s.enabled});
        p.expander.stub("GetGateMode", 0, {s.gate});
        VeltrixAudioDynamicsExpanderGate panel;
        panel.setInterface(&p.expander);
        EXPECT_EQ(panel.expanderButton()->isChecked(), s.expanderChecked) << s.enabled << s.gate;
        EXPECT_EQ(panel.gateButton()->isChecked(), s.gateChecked) << s.enabled << s.gate;
        EXPECT_EQ(panel.controls()->ratioDial()->isEnabled(), s.ratioEnabled) << s.enabled << s.gate;
        EXPECT_EQ(panel.controls()->thresholdDial()->isActive(), s.dialsActive) << s.enabled << s.gate;
        EXPECT_EQ(p.expander.callCount("SetEnabled") + p.expander.callCount("SetGateMode"), 0u);
    }
    // Operator presses from each state -> what is sent.
    const struct {
        // A press turns the pressed button over. Its new state is sent as enabled, and gate is
        // sent as true only if the gate button ended up checked. With the stage off but gate set,
        // the gate button is already checked, so pressing it sends false and false; pressing the
        // expander button from there sends true and false.
        bool enabled, gate;
        bool pressGate;
        bool sentEnabled, sentGate;
    } presses[] = {{false, false, false, true, false}, {false, false, true, true, true},
                   {true, false, false, false, false}, {true, false, true, true, true},
                   {true, true, false, true, false},   {true, true, true, false, false},
                   {false, true, false, true, false},  {false, true, true, false, false}};
    for (const auto& s : presses) {
        graphtest::Dynamics p;
        p.expander.stub("GetEnabled", 0, {s.enabled});
        p.expander.stub("GetGateMode", 0, {s.gate});
        VeltrixAudioDynamicsExpanderGate panel;
        panel.show();
        panel.setInterface(&p.expander);
        QTest::mouseClick(s.pressGate ? panel.gateButton() : panel.expanderButton(), Qt::LeftButton);
        const auto enabled = argsOf(p.expander, "SetEnabled");
        const auto gate = argsOf(p.expander, "SetGateMode");
        // Both flags go out once per press, even if one keeps its value: pressing the gate button
        // while the expander is on sends enabled as true again.
        ASSERT_EQ(enabled.size(), 1u);
        ASSERT_EQ(gate.size(), 1u);
        EXPECT_EQ(enabled[0].toBool(), s.sentEnabled) << s.enabled << s.gate << s.pressGate;
        EXPECT_EQ(gate[0].toBool(), s.sentGate) << s.enabled << s.gate << s.pressGate;
    }
    VeltrixAudioDynamicsExpanderGate fresh;
    EXPECT_EQ(fresh.gateButton()->objectName(), QStringLiteral("VeltrixGateToggleButton"));
    EXPECT_FALSE(fresh.expanderButton()->isChecked());
    // The dial grid takes 262 by 228 of this, which leaves 70 pixels of height for the rest of the
    // panel.
    EXPECT_EQ(fresh.size(), QSize(262, 298));
}

// ---- meters and make-up slider ---------------------------------------------------------------------

TEST(VeltrixDynamicsMeters, VUMeterModesAndLevels)
{
    VeltrixAudioDynamicsVUMeter m(nullptr, VeltrixAudioDynamicsVUMeter::Stereo, ColourPalette::kProgramRed,
                                  ColourPalette::kYellow, ColourPalette::kGrassGreen);
    m.show();
    // The meter is as wide as its two channels and a gap of 3 pixels.
    EXPECT_EQ(m.width(), m.left()->width() + m.right()->width() + 3);
    EXPECT_FALSE(m.left()->isVisible()); // channels show once the mode is passed on
    EXPECT_FALSE(m.mono()->isVisible());
    m.setVuMeterMode(VeltrixAudioDynamicsVUMeter::Stereo);
    EXPECT_TRUE(m.left()->isVisible());
    EXPECT_TRUE(m.right()->isVisible());
    EXPECT_FALSE(m.mono()->isVisible());
    // Stereo needs two levels. A single one is not taken for the left channel, which stays at -60.
    m.setLevels({-10});
    EXPECT_EQ(m.left()->level(), -60);
    m.setLevels({-10, -20});
    EXPECT_NEAR(m.left()->level(), -10, 1e-9);
    EXPECT_NEAR(m.right()->level(), -20, 1e-9);
    // Changing the mode swaps which channels are visible and leaves the levels of the hidden ones
    // alone.
    m.setVuMeterMode(VeltrixAudioDynamicsVUMeter::Mono);
    EXPECT_FALSE(m.left()->isVisible());
    EXPECT_TRUE(m.mono()->isVisible());
    EXPECT_NEAR(m.left()->level(), -10, 1e-9); // levels kept
    // In mono the first level is shown and the second is dropped: the mono bar goes to -5, while
    // the hidden right channel keeps its earlier -20.
    m.setLevels({-5, -30});
    EXPECT_NEAR(m.mono()->level(), -5, 1e-9);
    EXPECT_NEAR(m.right()->level(), -20, 1e-9);
    m.setOn(false);
    EXPECT_FALSE(m.mono()->isOn());
}

TEST(VeltrixDynamicsMeters, GainReductionBarImages)
{
    VeltrixAudioDynamicsGainReductionMeter m(nullptr, true, ColourPalette::kTeal, 12, VeltrixAudioMeter::TickMarks,
                                             QStringLiteral("C"));
    m.setFixedHeight(275);
    m.setOn(true);
    m.show();
    // Grabbing paints the meter, and the bar images checked below must exist by then.
    const audiotest::Grab lit(&m);
    ASSERT_FALSE(m.litImage().isNull());
    EXPECT_EQ(m.litImage().logicalSize().width(), 12);
    // One and a half text lines are taken off the height. With a font line of 15 pixels that is
    // 275 - 22.5 = 252.5, cut to 252, so the halving must not be done in integers.
    EXPECT_EQ(m.litImage().logicalSize().height(), int(std::trunc(275 - 1.5 * QFontMetrics(m.meterFont()).height())));
    const QImage on = m.litImage().toImage();
    const QImage off = m.unlitImage().toImage();
    // Pixel rows of the image are device rows. The plain row checked is the last device row of
    // logical row 1: row 1 at a ratio of 1, row 3 at a ratio of 2.
    const int r = testRatio();
    EXPECT_NE(QColor(on.pixel(0, 0)), ColourPalette::kTeal); // striped row
    EXPECT_EQ(QColor(on.pixel(0, r * 1 + (r - 1))), ColourPalette::kTeal);
    EXPECT_EQ(QColor(off.pixel(0, 0)), ColourPalette::kGrey3);
    EXPECT_EQ(m.valueToBarColour(-5), ColourPalette::kTeal);
    m.setOn(false);
    EXPECT_EQ(m.valueToBarColour(-5), ColourPalette::kGrey3);
    // Taken after the meter was switched off, so the repaint that shows the unlit bar must also
    // manage with the images already built.
    const int builds = m.imageBuilds();
    m.repaint();
    EXPECT_EQ(m.imageBuilds(), builds);
    // No reduction is 0, so that is the resting level here, unlike the -60 of a level meter.
    EXPECT_EQ(m.level(), 0);
}

TEST(VeltrixDynamicsMeters, MakeUpSliderLabelTicksAndHeldHandle)
{
    // A range of 0 to 20 with a tick every 5 gives five labels, the ends included.
    VeltrixAudioDynamicsMakeUpSlider s(nullptr, 0, 20, 5);
    s.setFixedHeight(280);
    s.show();
    EXPECT_EQ(s.width(), 50);
    // The label stays empty until a gain is known, so that 0.00 is not shown as if it had been
    // reported.
    EXPECT_TRUE(s.valueLabel()->text().isEmpty());
    s.setMakeUpGain(6);
    EXPECT_EQ(s.valueLabel()->text(), QStringLiteral("6.00"));
    // This comparison settles the order of the ticks, and the sorted one below settles that all
    // five are there.
    EXPECT_EQ(s.tickTexts(), (QStringList{"0", "+5", "+10", "+15", "+20"}).mid(0, s.tickTexts().size()));
    QStringList sorted = s.tickTexts();
    std::sort(sorted.begin(), sorted.end());
    // The order is that of text, not of numbers: "+" sorts before "0", and "+5" comes after "+20".
    QStringList expected{"+10", "+15", "+20", "+5", "0"};
    EXPECT_EQ(sorted, expected);
    s.setActive(true);
    EXPECT_EQ(s.valueLabel()->palette().color(QPalette::WindowText), ColourPalette::kLime);
    s.setActive(false);
    EXPECT_EQ(s.valueLabel()->palette().color(QPalette::WindowText), ColourPalette::kSmokeGrey);

    QSignalSpy sent(&s, &VeltrixAudioDynamicsMakeUpSlider::makeUpGainChanged);
    // Setting the gain from code is a report and must stay silent. Only the track's own signal
    // counts as a move.
    s.setMakeUpGain(10);
    EXPECT_TRUE(sent.isEmpty());
    QSlider* handle = s.track()->fader().slider();
    ASSERT_NE(handle, nullptr);
    const int before = handle->sliderPosition();
    // Stands for the operator holding the handle. A report that arrives meanwhile updates the
    // label to 2.00 but must not pull the handle from under the hand.
    handle->setSliderDown(true);
    s.setMakeUpGain(2);
    EXPECT_EQ(handle->sliderPosition(), before);
    EXPECT_EQ(s.valueLabel()->text(), QStringLiteral("2.00"));
    handle->setSliderDown(false);
    // Emitting the track's signal stands for a drag. The slider passes the value on once and
    // updates its label itself, without waiting for a report.
    emit s.track()->makeUpGainChanged(4.5);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0][0].toDouble(), 4.5);
    EXPECT_EQ(s.valueLabel()->text(), QStringLiteral("4.50"));
}

// ---- graph -------------------------------------------------------------------------------------------

TEST(VeltrixDynamicsGraphView, RepaintsOnCurveChangesAndCachesItsBackground)
{
    graphtest::Dynamics p;
    p.compressor.stub("GetEnabled", 0, {true});
    p.compressor.stub("GetThreshold", 0, {-20.0});
    p.compressor.stub("GetRatio", 0, {4.0});
    VeltrixDynamicsGraph source;
    source.setInterface(&p);
    VeltrixAudioDynamicsGraph g(&source, nullptr);
    EXPECT_EQ(g.size(), QSize(326, 344));
    g.show();
    // Wait for the window before counting, since showing it can bring paints of its own. However
    // many there were, the background must have been built once.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    g.repaint();
    EXPECT_EQ(g.backgroundBuilds(), 1);
    g.repaint();
    EXPECT_EQ(g.backgroundBuilds(), 1);
    const audiotest::Grab grab(&g);
    EXPECT_EQ(grab.at(56 + 20, 53 + 20), ColourPalette::kWhaleGrey); // inside the first cell
    // The frame line is at x 55, and the first inner line is 51 pixels to its right, at x 106.
    EXPECT_EQ(grab.at(55 + 51, 100), ColourPalette::kMistGrey);       // the first inner column line
    EXPECT_EQ(grab.at(55, 200), ColourPalette::kMistGrey);            // the frame

    // A curve change schedules a repaint.
    QApplication::processEvents();
    p.compressor.stub("GetThreshold", 0, {-40.0});
    g.setAttribute(Qt::WA_WState_InPaintEvent, false);
    QSignalSpy changed(&source, &VeltrixDynamicsGraph::graphChanged);
    p.compressor.notify(VynFourCC("thrC"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return changed.size() >= 1; }));
    // The grab was made before the threshold moved, so this is still the curve for -20 although it
    // is read after the change.
    const QImage before = grab.image();
    // Each pass paints the widget afresh, so the wait ends as soon as the curve for -40 appears.
    ASSERT_TRUE(testsupport::waitUntil([&] { return audiotest::Grab(&g).image() != before; }))
        << "the new curve was not painted";
    EXPECT_EQ(g.backgroundBuilds(), 1);
    // So does a new ratio; the unity line and its "1:1" stay the background's.
    const QImage atFour = audiotest::Grab(&g).image();
    // The spy already holds the signals of the threshold change, so only a count above this one
    // proves that the ratio was signalled too.
    const int signalled = changed.size();
    p.compressor.stub("GetRatio", 0, {2.0});
    p.compressor.notify(VynFourCC("rtoC"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return changed.size() > signalled; })) << "no repaint for the ratio";
    EXPECT_NE(audiotest::Grab(&g).image(), atFour) << "the curve did not follow the ratio";
    EXPECT_EQ(g.backgroundBuilds(), 1);
    // Only a size change redraws the background.
    g.setFixedSize(330, 350);
    g.repaint();
    EXPECT_EQ(g.backgroundBuilds(), 2);
    // The background is kept in device pixels: 330 by 350 becomes 660 by 700 at a ratio of 2.
    EXPECT_EQ(g.background().size(), QSize(330, 350) * testRatio());
    g.repaint();
    EXPECT_EQ(g.backgroundBuilds(), 2);
    source.setInterface(nullptr);
}

// ---- dialog ------------------------------------------------------------------------------------------

struct Notifications {
    // The notification count is shared by the whole process, so it is emptied before a test and
    // again after it. Declare this first in a test: it is then destroyed last, when the dialogs
    // have given up their own registrations.
    Notifications() { reset(); }
    ~Notifications() { reset(); }
    static void reset()
    {
        auto* n = VeltrixAudioVULevelNotifications::GetInstance();
        // Releases only while something is counted, so the count never drops below zero, and the
        // loop ends because each release takes one away.
        while (n->count() > 0)
            n->Release();
    }
    static int count() { return VeltrixAudioVULevelNotifications::GetInstance()->count(); }
};

TEST(VeltrixDynamicsDialogTest, LayoutFollowsTheTable)
{
    VeltrixDynamicsGraph source;
    VeltrixAudioDynamicsDialog d(QStringLiteral("Mic 1"), &source, nullptr);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Mic 1 - Dynamics"));
    // An empty name still gives the separator with its leading space.
    EXPECT_EQ(VeltrixAudioDynamicsDialog::titleFor(QString()), QStringLiteral(" - Dynamics"));
    EXPECT_EQ(d.size(), QSize(825, 690));
    EXPECT_EQ(d.topArea()->size(), QSize(825, 344));
    const auto w = [](QWidget* x) { return x->width(); };
    QWidget* in = d.inputMeter();
    // The input meter is centred on x 67. Everything to its right is placed from the edge of its
    // neighbour, so a wider meter pushes all that follows, and the expected positions are worked
    // out from actual widths.
    EXPECT_EQ(in->pos(), QPoint(67 - w(in) / 2, 47));
    EXPECT_EQ(d.graph()->pos(), QPoint(in->x() + w(in) + 7, 0));
    EXPECT_EQ(d.expanderMeter()->pos(), QPoint(d.graph()->x() + w(d.graph()) + 32, 47));
    EXPECT_EQ(d.compressorMeter()->pos(), QPoint(d.expanderMeter()->x() + w(d.expanderMeter()) + 12, 47));
    EXPECT_EQ(d.limiterMeter()->pos(), QPoint(d.compressorMeter()->x() + w(d.compressorMeter()) + 12, 47));
    // The slider's centre lies 75 pixels beyond the limiter meter's right edge. With the slider 50
    // wide, its left side is 75 - 25 = 50 pixels past that edge.
    EXPECT_EQ(d.makeUpSlider()->pos(),
              QPoint(int(std::trunc(d.limiterMeter()->x() + w(d.limiterMeter()) + 75 - w(d.makeUpSlider()) / 2.0)), 32));
    // The halving is done in floating point and cut only after the sum. A meter 27 wide would sit
    // 95 - 13.5 = 81.5 pixels past the slider, cut to 81 if the rest is whole; integer halving
    // would give 82.
    EXPECT_EQ(d.outputMeter()->pos(),
              QPoint(int(std::trunc(d.makeUpSlider()->x() + w(d.makeUpSlider()) + 95 - w(d.outputMeter()) / 2.0)), 47));
    for (QWidget* m : std::initializer_list<QWidget*>{d.inputMeter(), d.outputMeter(), d.expanderMeter(),
                                                      d.compressorMeter(), d.limiterMeter()})
        EXPECT_EQ(m->height(), 275);
    EXPECT_EQ(d.makeUpSlider()->height(), 280);
    // Unlike a slider on its own, the dialog's slider shows a gain of zero before any processor is
    // bound.
    EXPECT_EQ(d.makeUpSlider()->valueLabel()->text(), QStringLiteral("0.00"));
    ASSERT_EQ(d.captions().size(), 4);
    const QStringList texts{"Input", "Gain Reduction", "Make Up", "Output"};
    // The metrics of the first caption are used for all four, so the captions must share one font.
    const QFontMetrics fm(d.captions()[0]->font());
    // The centres are not all those of the widgets below them: the input and output captions are
    // centred 10 pixels inside their meter's right edge, and the make-up caption 12 pixels right
    // of the slider's middle.
    const double centres[] = {double(in->x() + w(in) - 10), d.compressorMeter()->x() + w(d.compressorMeter()) / 2.0,
                              d.makeUpSlider()->x() + w(d.makeUpSlider()) / 2.0 + 12,
                              double(d.outputMeter()->x() + w(d.outputMeter()) - 10)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.captions()[i]->text(), texts[i]);
        EXPECT_EQ(d.captions()[i]->pos(),
                  QPoint(int(std::trunc(centres[i] - fm.horizontalAdvance(texts[i]) / 2.0)), 20));
        EXPECT_EQ(d.captions()[i]->palette().color(QPalette::WindowText), ColourPalette::kSquidGrey);
    }
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.expanderPanel()->x(), 18);
    // The stage panels run expander, compressor, limiter from left to right without overlapping.
    // Their positions are read after the window is exposed, when pending layout work is done.
    EXPECT_LT(d.expanderPanel()->geometry().right(), d.compressorPanel()->x());
    EXPECT_LT(d.compressorPanel()->geometry().right(), d.limiterPanel()->x());
    EXPECT_EQ(d.bottomArea()->y(), 344);
    d.hide();
}

TEST(VeltrixDynamicsDialogTest, BindingMetersMixedInAndReset)
{
    Notifications n;
    graphtest::Dynamics p;
    // The make-up gain is read from the processor itself and not from one of its stages.
    p.stub("GetMakeupGain", 0, {6.0});
    p.compressor.stub("GetEnabled", 0, {true});
    VeltrixDynamicsGraph source;
    VeltrixAudioDynamicsDialog d(QStringLiteral("Mic"), &source, nullptr);
    const int refsBefore = p.compressor.refs();
    d.setInterface(&p);
    EXPECT_EQ(d.makeUpSlider()->valueLabel()->text(), QStringLiteral("6.00"));
    EXPECT_TRUE(d.expanderPanel()->isEnabled());
    EXPECT_TRUE(d.compressorPanel()->enableButton()->isChecked());
    // The panel's wrapper keeps one reference; the one getProcessor handed out is returned.
    EXPECT_EQ(p.compressor.refs(), refsBefore + 1);

    // True selects stereo for the input and output meters alike, and it comes before the levels
    // because the mode decides which channels take them.
    d.setDynamicsVUMeterMode(true);
    // The second list holds the peaks. They are given as -1 here so that a meter showing them
    // would differ from its level of -12.
    d.setInputMeterLevels({-12, -18}, {-1, -1});
    d.setOutputMeterLevels({-6, -9}, {0, 0});
    EXPECT_NEAR(d.inputMeter()->left()->level(), -12, 1e-9);
    EXPECT_NEAR(d.inputMeter()->right()->level(), -18, 1e-9);
    EXPECT_NEAR(d.outputMeter()->right()->level(), -9, 1e-9);
    EXPECT_EQ(d.inputMeter()->left()->peakLevel(), d.inputMeter()->left()->level()); // peaks not shown
    // In mono one level is enough, and an empty list of peaks is accepted.
    d.setDynamicsVUMeterMode(false);
    d.setInputMeterLevels({-3}, {});
    EXPECT_NEAR(d.inputMeter()->mono()->level(), -3, 1e-9);

    // Gain-reduction reports reach their meter, negated.
    d.compressorPanel()->setGainReductionLevels({4.0});
    EXPECT_NEAR(d.compressorMeter()->level(), -4, 1e-9);

    // A source that is not in the mix has all its meters switched off, sampled here across the
    // level meters and the three reduction meters.
    d.onMixedInChanged(false);
    for (VeltrixAudioMeter* m : {static_cast<VeltrixAudioMeter*>(d.inputMeter()->left()),
                                 static_cast<VeltrixAudioMeter*>(d.outputMeter()->mono()),
                                 static_cast<VeltrixAudioMeter*>(d.expanderMeter()),
                                 static_cast<VeltrixAudioMeter*>(d.compressorMeter()),
                                 static_cast<VeltrixAudioMeter*>(d.limiterMeter())})
        EXPECT_FALSE(m->isOn());
    d.onMixedInChanged(true);
    EXPECT_TRUE(d.limiterMeter()->isOn());
    EXPECT_TRUE(d.inputMeter()->right()->isOn());

    emit d.reset();
    EXPECT_EQ(p.callCount("Reset"), 1u);
    emit d.makeUpSlider()->track()->makeUpGainChanged(3);
    const auto gains = argsOf(p, "SetMakeupGain");
    // Only the move to 3 was sent. The 6.0 read on binding must not appear here.
    ASSERT_EQ(gains.size(), 1u);
    EXPECT_EQ(gains[0].toDouble(), 3.0);
    d.setInterface(nullptr);
    EXPECT_FALSE(d.expanderPanel()->isEnabled());
}

TEST(VeltrixDynamicsDialogTest, MasterOutputGreysTheExpander)
{
    // With false the double stands for a master output, where the expander is not offered.
    graphtest::Dynamics p(false);
    p.limiter.stub("GetEnabled", 0, {true});
    VeltrixDynamicsGraph source;
    VeltrixAudioDynamicsDialog d(QStringLiteral("Master"), &source, nullptr);
    d.setInterface(&p);
    EXPECT_FALSE(d.expanderPanel()->isEnabled());
    EXPECT_TRUE(d.compressorPanel()->isEnabled());
    EXPECT_TRUE(d.limiterPanel()->enableButton()->isChecked());
    d.expanderPanel()->setGainReductionLevels({3.0});
    EXPECT_NEAR(d.expanderMeter()->level(), -3, 1e-9); // level still follows; the panel is greyed
}

TEST(VeltrixDynamicsDialogTest, OneRegistrationWhileVisible)
{
    Notifications n;
    VeltrixDynamicsGraph source;
    {
        VeltrixAudioDynamicsDialog a(QStringLiteral("A"), &source, nullptr);
        VeltrixAudioDynamicsDialog b(QStringLiteral("B"), &source, nullptr);
        EXPECT_EQ(Notifications::count(), 0);
        // The second show changes nothing, because one visible dialog holds one registration
        // however often it is shown.
        a.show();
        a.show();
        EXPECT_EQ(Notifications::count(), 1);
        b.show();
        EXPECT_EQ(Notifications::count(), 2);
        a.hide();
        EXPECT_EQ(Notifications::count(), 1);
        // Hiding a hidden dialog must not release again, or it would take away the registration
        // that b still holds.
        a.hide();
        EXPECT_EQ(Notifications::count(), 1);
        b.hide();
        EXPECT_EQ(Notifications::count(), 0);
        // A minimise (a hide event while the dialog stays visible) followed by destruction releases once.
        a.show();
        EXPECT_EQ(Notifications::count(), 1);
        // The event is sent without hiding the dialog, so isVisible stays true while the
        // registration is gone. Visibility therefore cannot tell whether there is something to
        // release; the dialog has to keep track of that itself.
        QHideEvent minimised;
        QApplication::sendEvent(&a, &minimised);
        EXPECT_TRUE(a.isVisible());
        EXPECT_EQ(Notifications::count(), 0);
        // Now both dialogs are destroyed while visible, b with a registration and a without one.
        // Only b may release.
        b.show();
        EXPECT_EQ(Notifications::count(), 1);
    }
    // Destroying the visible dialog released its registration.
    EXPECT_EQ(Notifications::count(), 0);
}

// ---- control -------------------------------------------------------------------------------------------

TEST(VeltrixDynamicsControlTest, FirstClickCreatesTheDialogWithEverythingKnown)
{
    Notifications n;
    // Lives outside the inner block, so that its references and subscribers can be counted after
    // the control is destroyed.
    graphtest::Dynamics p(false);
    const int refs = p.refs();
    {
        VeltrixAudioDynamicsControl c(QStringLiteral("Mic 1"));
        EXPECT_EQ(c.size(), QSize(77, 77));
        c.show();
        c.setInterface(&p);
        // Binding the same processor again must not add references, which the count below
        // confirms.
        c.setInterface(&p);
        EXPECT_EQ(p.refs(), refs + 1 + 1); // ours plus the curve source's wrapper
        // Name, meter mode and mixed-in state arrive before there is a dialog. The control has to
        // remember them and apply them when the first click creates it.
        c.onMixerNameChanged(QStringLiteral("Guitar"));
        c.setDynamicsVUMeterMode(false);
        c.onMixedInChanged(false);
        EXPECT_EQ(c.dialog(), nullptr);

        QTest::mouseClick(&c, Qt::LeftButton);
        VeltrixAudioDynamicsDialog* d = c.dialog();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Guitar - Dynamics"));
        EXPECT_FALSE(d->isMixedIn());
        EXPECT_FALSE(d->inputMeter()->isStereo());
        EXPECT_FALSE(d->expanderPanel()->isEnabled()); // bound to a master-out processor
        EXPECT_EQ(Notifications::count(), 1);

        // Once the dialog exists, changes reach it directly.
        c.onMixedInChanged(true);
        EXPECT_TRUE(d->isMixedIn());
        d->move(40, 50);
        // The position is read back, since the window system may not put the dialog exactly where
        // it was asked to.
        const QPoint pos = d->pos();
        d->hide();
        // The right button opens the dialog as well, and the hidden one is shown again instead of
        // a second being made.
        QTest::mouseClick(&c, Qt::RightButton);
        EXPECT_EQ(c.dialog(), d);
        EXPECT_TRUE(d->isVisible());
        // Where it was put, as far as the screen lets a dialog of its size lie inside it.
        EXPECT_EQ(d->pos(), ScreenFit::placeInside(d->screen()->availableGeometry(), d->size(), pos));
        // Unbinding the control also unbinds its dialog and the curve source, so no reference
        // remains although the dialog still exists.
        c.setInterface(nullptr);
        EXPECT_EQ(p.refs(), refs);
        c.setInterface(&p);
        EXPECT_EQ(p.refs(), refs + 3); // ours, the dialog's and the curve source's wrappers
    }
    // The control is destroyed while bound and with its dialog open, so its destruction has to
    // return the references, the subscriptions and the level registration.
    EXPECT_EQ(p.refs(), refs);
    EXPECT_EQ(p.subscriberCount(), 0u);
    EXPECT_EQ(Notifications::count(), 0);
}

TEST(VeltrixDynamicsControlTest, ThumbnailAtDevicePixelsRebuiltOnlyOnCurveChanges)
{
    graphtest::Dynamics p;
    p.compressor.stub("GetEnabled", 0, {true});
    p.compressor.stub("GetThreshold", 0, {-20.0});
    p.compressor.stub("GetRatio", 0, {4.0});
    VeltrixAudioDynamicsControl c(QStringLiteral("Mic"));
    c.setInterface(&p);
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    c.repaint();
    // Kept in device pixels to stay sharp: 77 by 77 becomes 154 by 154 at a ratio of 2.
    EXPECT_EQ(c.thumbnail().size(), QSize(77, 77) * testRatio());
    const int builds = c.thumbnailBuilds();
    c.repaint();
    EXPECT_EQ(c.thumbnailBuilds(), builds);
    const QImage before = c.thumbnail().toImage();
    p.compressor.stub("GetThreshold", 0, {-45.0});
    p.compressor.notify(VynFourCC("thrC"));
    // A curve change only drops the thumbnail. It is built again by the next paint, so several
    // changes between two paints cost one build.
    EXPECT_TRUE(c.thumbnail().isNull());
    c.repaint();
    EXPECT_EQ(c.thumbnailBuilds(), builds + 1);
    EXPECT_NE(c.thumbnail().toImage(), before);
    // Attack changes do not shape the curve.
    p.compressor.notify(VynFourCC("atkC"));
    // The attack notification leaves the thumbnail in place, so this repaint reuses it and the
    // count does not move.
    c.repaint();
    EXPECT_EQ(c.thumbnailBuilds(), builds + 1);
    const QImage img = c.thumbnail().toImage();
    EXPECT_EQ(QColor(img.pixel(img.width() / 2, img.height() / 4)).rgb() != 0, true);
}

} // namespace
