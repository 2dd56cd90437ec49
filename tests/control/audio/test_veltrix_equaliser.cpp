// The Veltrix equaliser's dials (values in tenths, the piecewise frequency scales, the kilohertz
// notation and its validator, the range row), and the dialog and strip summary bound to a fake
// equaliser: band columns and panels, make-up and on/off reports, and the cached curve picture.
#include "AudioTestSupport.h"
#include "ColourPalette.h"
#include "GraphTestSupport.h"
#include "SidebarControls.h"
#include "StretchPixmapButton.h"
#include "StyledWidgets.h"
#include "VeltrixAudioEqualiserBand.h"
#include "VeltrixAudioEqualiserControl.h"
#include "VeltrixAudioEqualiserDial.h"
#include "VeltrixAudioEqualiserDialog.h"
#include "VeltrixAudioMakeUpTrack.h"
#include "VeltrixEqualizerWidget.h"
#include "Waits.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QScrollArea>
#include <QSignalSpy>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using Dial = VeltrixAudioEqualiserDial;
using FrequencyDial = VeltrixAudioEqualiserFrequencyDial;

// The frequency dial's signals carry typedef'd integers, known by name once registered.
void registerFrequencyTypes()
{
    // Has to run before a QSignalSpy is created on such a signal, since the spy looks up the
    // argument types at that point.
    qRegisterMetaType<uint32_t>("uint32_t");
    qRegisterMetaType<VynSwitcherVeltrixAudioEqualizerBandFrequencyRange>(
        "VynSwitcherVeltrixAudioEqualizerBandFrequencyRange");
}

// Types a text into the entry and presses Return (the validator decides whether editing ends).
void type(StyledLineEdit* entry, const QString& text)
{
    // setText also lets in a text that the validator would refuse key by key, which is how "abc"
    // gets into an entry. It clears the modified flag, so the flag is set after it.
    entry->setText(text);
    entry->setModified(true); // as typed
    QTest::keyClick(entry, Qt::Key_Return);
}

TEST(EqualiserDial, GainAndQPositionsAndValuesInTenths)
{
    Dial gain(Dial::DialTypeGain);
    Dial q(Dial::DialTypeQFactor);
    EXPECT_EQ(gain.size(), QSize(160, 71));
    EXPECT_TRUE(gain.knob()->isBipolar());
    EXPECT_FALSE(q.knob()->isBipolar());
    struct Case {
        Dial* dial;
        int position;
        int value;
    };
    // Positions 0 to 1250 cover -200 to 200 tenths for gain, 0.32 a step, and 3 to 103 for Q.
    // Position 4 is -200 + 1.28 = -198.72 and gives -199, so the value is not simply cut towards
    // zero. Positions off the scale, such as -50 and 2000, stop at its ends.
    for (const Case& c : {Case{&gain, 625, 0}, Case{&gain, 0, -200}, Case{&gain, 1250, 200}, Case{&gain, 1, -200},
                          Case{&gain, 4, -199}, Case{&q, 0, 3}, Case{&q, 1250, 103}, Case{&q, 2000, 103},
                          Case{&gain, -50, -200}}) {
        EXPECT_EQ(c.dial->convertFromDial(c.position), c.value) << c.position;
    }
    // (-23 + 200) / 0.32 = 553.1, so 553. In the next two checks 500 lies above the gain scale and
    // 0 below the Q scale's lowest value of 3; each stops at the nearer end.
    EXPECT_EQ(gain.convertToDial(-23), 553);
    EXPECT_EQ(gain.convertToDial(500), 1250);
    EXPECT_EQ(q.convertToDial(0), 0);

    QSignalSpy sent(&gain, qOverload<double>(&Dial::valueSelected));
    audiotest::dragDial(gain.knob()->knob(), 100);
    ASSERT_GE(sent.count(), 1);
    const int moved = gain.knob()->knob()->value();
    EXPECT_GT(moved, 0);
    // The scale works in tenths while the signal carries the value itself, hence the division by
    // ten.
    EXPECT_DOUBLE_EQ(sent.last().at(0).toDouble(), gain.convertFromDial(moved) / 10.0);
}

TEST(EqualiserDial, TypedValuesAreTruncatedAndClamped)
{
    Dial gain(Dial::DialTypeGain);
    Dial q(Dial::DialTypeQFactor);
    struct Case {
        Dial* dial;
        QString typed;
        double sent;
        QString shown;
    };
    // The limits are the ends of the scales, ±20.0 for gain and 0.3 to 10.3 for Q, so 25 is sent
    // as 20 and a Q of 0 as 0.3. The entry is then rewritten with the value that was sent, with a
    // sign and one decimal.
    for (const Case& c : {Case{&gain, "25", 20.0, "+20.0"}, Case{&gain, "-2.3", -2.3, "-2.3"},
                          Case{&gain, "-30", -20.0, "-20.0"}, Case{&gain, "0", 0.0, "+0.0"},
                          Case{&q, "0.7", 0.7, "+0.7"}, Case{&q, "0", 0.3, "+0.3"}, Case{&q, "+12", 10.3, "+10.3"}}) {
        QSignalSpy sent(c.dial, qOverload<double>(&Dial::valueSelected));
        type(c.dial->entry(), c.typed);
        ASSERT_EQ(sent.count(), 1) << c.typed.toStdString();
        EXPECT_DOUBLE_EQ(sent.at(0).at(0).toDouble(), c.sent) << c.typed.toStdString();
        EXPECT_EQ(c.dial->entry()->text(), c.shown);
    }
    // A second fraction digit is refused as it is typed: the field shows one.
    gain.entry()->clear();
    // Key by key, unlike type(), so the validator sees each character and can refuse the final 5.
    QTest::keyClicks(gain.entry(), QStringLiteral("-2.35"));
    EXPECT_EQ(gain.entry()->text(), QStringLiteral("-2.3"));
    QSignalSpy sent(&gain, qOverload<double>(&Dial::valueSelected));
    // The last gain row above left the dial at 0, which is the +0.0 that comes back.
    type(gain.entry(), "abc");
    EXPECT_EQ(sent.count(), 0) << "a text without a number sends nothing";
    EXPECT_EQ(gain.entry()->text(), QStringLiteral("+0.0")) << "the value shows again";
    // A number on its way to another ("2." of "2.5") is taken as it stands when the edit ends.
    type(gain.entry(), "2.");
    ASSERT_EQ(sent.count(), 1);
    EXPECT_DOUBLE_EQ(sent.at(0).at(0).toDouble(), 2.0);
    EXPECT_EQ(gain.entry()->text(), QStringLiteral("+2.0"));
}

TEST(EqualiserDial, ReportsUpdateTheEntryButNeverAHeldKnob)
{
    Dial gain(Dial::DialTypeGain);
    QSignalSpy sent(&gain, qOverload<double>(&Dial::valueSelected));
    // -2.35 is -23.5 tenths; the half is dropped, which gives the text -2.3 and the knob position
    // 553.
    gain.onValueChanged(-2.35);
    EXPECT_EQ(gain.entry()->text(), "-2.3");
    EXPECT_EQ(gain.knob()->knob()->value(), 553);
    gain.onValueChanged(3);
    EXPECT_EQ(gain.entry()->text(), "+3.0");

    audiotest::pressDial(gain.knob()->knob());
    // The entry follows the report, but the knob keeps the position of the earlier 3 (30 tenths),
    // so a report cannot pull it out of the operator's hand.
    gain.onValueChanged(-20);
    EXPECT_EQ(gain.entry()->text(), "-20.0");
    EXPECT_EQ(gain.knob()->knob()->value(), gain.convertToDial(30)) << "the held knob stays";
    audiotest::releaseDial(gain.knob()->knob());
    EXPECT_EQ(sent.count(), 0) << "reports are never sent back";

    // Values no switcher should report still show something sane.
    gain.onValueChanged(std::numeric_limits<double>::quiet_NaN());
    // NaN is shown as 0, at the middle of the scale. It compares false with both limits, so
    // clamping by comparison alone would not catch it.
    EXPECT_EQ(gain.entry()->text(), "+0.0");
    EXPECT_EQ(gain.knob()->knob()->value(), 625);
    // Far beyond the range of an int, so it has to be limited before it is converted; it ends at
    // the top of the scale.
    gain.onValueChanged(1e300);
    EXPECT_EQ(gain.knob()->knob()->value(), 1250);

    Dial q(Dial::DialTypeQFactor);
    q.onValueChanged(0.71);
    EXPECT_EQ(q.entry()->text(), "+0.7");
}

TEST(EqualiserFrequencyDial, ScalesPerRangeBothWays)
{
    FrequencyDial dial;
    // The argument is a mask with one bit for each range: 1, 2, 4 and 8 are all offered.
    dial.addRanges(0x0F);
    struct Case {
        unsigned range;
        int position;
        int frequency;
    };
    // Each range has its own scale over positions 0 to 1250; the rows give its ends and, for
    // ranges 2, 4 and 8, the bend near 1 or 10 kHz. In range 4, positions 0 to 550 cover 450 to
    // 999 Hz at about 1 Hz a step, and the other 700 reach 7910 Hz at about 10 Hz a step.
    const Case cases[] = {{1, 0, 30},       {1, 1250, 395},  {2, 0, 100},     {2, 900, 999},    {2, 1250, 1480},
                          {4, 0, 450},      {4, 550, 999},   {4, 1250, 7910}, {8, 0, 1400},     {8, 860, 9999},
                          {8, 1250, 21700}};
    for (const Case& c : cases) {
        dial.onRangeChanged(c.range);
        ASSERT_EQ(dial.currentRange(), c.range);
        EXPECT_EQ(dial.convertFromDial(c.position), c.frequency) << c.range << " " << c.position;
        EXPECT_EQ(dial.convertToDial(c.frequency), c.position) << c.range << " " << c.frequency;
    }
    dial.onRangeChanged(4);
    // On the upper piece of range 4: 550 + (5000 - 999) * 700 / (7910 - 999) = 955.25, so 955.
    EXPECT_EQ(dial.convertToDial(5000), 955);
    EXPECT_EQ(dial.convertToDial(100), 0) << "outside the scale";
    // A position past 1250 gives 0 here, unlike the gain and Q dials, which stop at the end of
    // their scales.
    EXPECT_EQ(dial.convertFromDial(1300), 0);

    // 3 is two range bits at once and 0 is none, so neither names a single range.
    dial.onRangeChanged(3);
    EXPECT_EQ(dial.currentRange(), 4u) << "a report that is no range keeps the scale";
    dial.onRangeChanged(0);
    EXPECT_EQ(dial.currentRange(), 4u);
}

TEST(EqualiserFrequencyDial, KilohertzNotationBothWaysAndItsValidator)
{
    struct Case {
        uint32_t frequency;
        QString text;
    };
    // The k takes the place of the decimal point: two digits follow it below 10 kHz and one from
    // there on, so 1050 Hz is 1k05 with its zero kept and 21700 Hz is 21k7. The rows hold in both
    // directions because the notation drops none of their digits.
    for (const Case& c : {Case{395, "395"}, Case{1480, "1k48"}, Case{1050, "1k05"}, Case{7910, "7k91"},
                          Case{10000, "10k0"}, Case{21700, "21k7"}, Case{0, "0"}}) {
        EXPECT_EQ(FrequencyDial::frequencyText(c.frequency), c.text);
        EXPECT_EQ(FrequencyDial::extractValueStringFromEdit(c.text), c.frequency) << c.text.toStdString();
    }
    // The last 9 Hz are cut, not rounded up to 2k00. The text would read back as 1990, so this
    // value stands outside the table.
    EXPECT_EQ(FrequencyDial::frequencyText(1999), "1k99");
    EXPECT_EQ(FrequencyDial::extractValueStringFromEdit("440"), 440u);
    EXPECT_EQ(FrequencyDial::extractValueStringFromEdit(""), 0u);
    // Too large for 32 bits: the result stops at the largest value instead of wrapping round.
    EXPECT_EQ(FrequencyDial::extractValueStringFromEdit("99999999999"), UINT32_MAX);
    // An entry ended short of the pattern (Return takes it) reads as written.
    for (const auto& c : {std::make_pair("1k4", 1400u), std::make_pair("2k", 2000u), std::make_pair("2k5", 2500u),
                          std::make_pair("12k", 12000u)})
        EXPECT_EQ(FrequencyDial::extractValueStringFromEdit(c.first), c.second) << c.first;

    FrequencyDial dial;
    // validate() takes the text and the cursor position by non-const reference, so it is given
    // local copies.
    auto state = [&](QString s) {
        int pos = 0;
        return dial.validator().validate(s, pos);
    };
    // A fraction of a hertz is taken and dropped ("99,5" is 99 Hz, never 995).
    for (const char* ok : {"1k48", "21k7", "440", "", "9k99", "10k0", "1.5", "99,5"})
        EXPECT_EQ(state(ok), QValidator::Acceptable) << ok;
    EXPECT_EQ(FrequencyDial::extractValueStringFromEdit("99,5"), 99u);
    // Intermediate and Invalid both pass this check. The validator does not accept "1k4", although
    // extractValueStringFromEdit reads it as 1400 when the edit ends there.
    for (const char* bad : {"1k4", "21k75", "01k0k", "-5", "1,5k", "k", "abc"})
        EXPECT_NE(state(bad), QValidator::Acceptable) << bad;
}

TEST(EqualiserFrequencyDial, TypedFrequencyIsSentAndTheEntryWaitsForTheReport)
{
    registerFrequencyTypes();
    FrequencyDial dial;
    // This report is the text the entry falls back to in the checks below.
    dial.onValueChanged(999);
    EXPECT_EQ(dial.entry()->text(), "999");
    QSignalSpy edited(&dial, &FrequencyDial::valueEdited);
    for (const auto& c : {std::make_pair("1k48", 1480u), std::make_pair("21k7", 21700u), std::make_pair("440", 440u)}) {
        type(dial.entry(), c.first);
        ASSERT_EQ(edited.count(), 1) << c.first;
        // takeFirst also empties the spy, so the next pass can expect a count of 1 again.
        EXPECT_EQ(edited.takeFirst().at(0).value<uint32_t>(), c.second);
        EXPECT_EQ(dial.entry()->text(), "999") << "the last report again";
    }
    // An empty entry or a lone mark sends nothing (never 0 Hz) and shows the last report again.
    for (const char* none : {"", ","}) {
        type(dial.entry(), none);
        EXPECT_EQ(edited.count(), 0) << none;
        EXPECT_EQ(dial.entry()->text(), "999") << none;
    }
}

TEST(EqualiserFrequencyDial, RangeRowOnlyWithTwoOrMoreRanges)
{
    registerFrequencyTypes();
    FrequencyDial one;
    one.addRanges(4);
    EXPECT_EQ(one.rangeRow(), nullptr);
    EXPECT_EQ(one.size(), QSize(160, 71));

    FrequencyDial two;
    // 0x0A is 2 + 8, two ranges, so the row of buttons appears and the dial grows by 34 pixels to
    // a height of 105.
    two.addRanges(0x0A);
    ASSERT_NE(two.rangeRow(), nullptr);
    EXPECT_EQ(two.size(), QSize(160, 105));
    EXPECT_EQ(two.rangeRow()->size(), QSize(137, 22));
    EXPECT_EQ(two.rangeRow()->pos(), QPoint(12, 4));
    const QList<QAbstractButton*> buttons = two.rangeRow()->buttonGroup()->buttons();
    ASSERT_EQ(buttons.size(), 2);
    // The buttons run from the lowest range bit upwards: ML is range 2 and H is range 8.
    EXPECT_EQ(buttons[0]->text(), "ML");
    EXPECT_EQ(buttons[1]->text(), "H");

    QSignalSpy selected(&two, &FrequencyDial::rangeSelected);
    // Button ids are places in the row, 0 and 1, while the signal carries the range bit, so button
    // 1 sends 8.
    two.rangeRow()->buttonGroup()->button(1)->click();
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.takeFirst().at(0).value<uint32_t>(), 8u);

    two.onRangeChanged(2);
    EXPECT_TRUE(two.rangeRow()->buttonGroup()->button(0)->isChecked());
    EXPECT_EQ(selected.count(), 0) << "a range report is not sent back";
}

TEST(EqualiserFrequencyDial, RangeReportMovesTheKnobOnlyWhenNotHeld)
{
    FrequencyDial dial;
    dial.addRanges(0x0F);
    dial.onRangeChanged(2);
    dial.onValueChanged(999);
    EXPECT_EQ(dial.knob()->knob()->value(), 900);
    dial.onRangeChanged(8);
    EXPECT_EQ(dial.knob()->knob()->value(), 0) << "999 Hz lies outside range 8's scale";
    dial.onValueChanged(9999);
    EXPECT_EQ(dial.knob()->knob()->value(), 860);
    audiotest::pressDial(dial.knob()->knob());
    // 1400 Hz is position 0 in range 8, so a knob that followed this report would leave 860.
    dial.onValueChanged(1400);
    EXPECT_EQ(dial.knob()->knob()->value(), 860);
    EXPECT_EQ(dial.entry()->text(), "1k40");
    audiotest::releaseDial(dial.knob()->knob());
}

TEST(EqualiserFrequencyDial, ReadoutLitOnlyWhileBandAndEqualiserAreOn)
{
    FrequencyDial dial;
    dial.addRanges(0x03);
    EXPECT_TRUE(dial.knob()->isActive());
    // The readout needs both flags. They are switched off one at a time, with the other on, to
    // show that either one alone dims it.
    dial.setEqualiserActive(false);
    EXPECT_FALSE(dial.knob()->isActive());
    dial.setEqualiserActive(true);
    dial.setActive(false);
    EXPECT_FALSE(dial.knob()->isActive());
    dial.setActive(true);
    EXPECT_TRUE(dial.knob()->isActive());
}

// ---- Dialog and control with a fake equaliser ----------------------------------------------

TEST(EqualiserDialog, ColumnsPanelsAndUpperLayout)
{
    graphtest::Equaliser eq(6);
    APIVeltrixAudioEqualiser wrapper;
    wrapper.setInterface(&eq);
    // Declared before the dialog that is given its address, so it is destroyed after the dialog.
    VeltrixEqualizerGraph graph;
    VeltrixAudioEqualiserDialog dialog("Mic 1", &graph);
    EXPECT_EQ(dialog.windowTitle(), "Mic 1 - Equalizer");
    EXPECT_EQ(dialog.size(), QSize(1020, 712));
    dialog.setInterface(&wrapper);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_EQ(dialog.bandCount(), 6);
    for (int i = 0; i < 6; ++i) {
        // Columns are 165 pixels apart, a panel of 160 and a gap of 5. The sixth starts at 17 +
        // 825 = 842 and ends at 1002, within the dialog's width of 1020.
        EXPECT_EQ(dialog.bands()[i]->pos(), QPoint(17 + 165 * i, 0)) << i;
        EXPECT_EQ(dialog.bands()[i]->button()->text(), QString("Band %1").arg(i + 1));
        EXPECT_EQ(VeltrixAudioEqualiserDialog::bandPanelRect(i).size(), QSize(160, 300));
        // Column positions are relative to the lower area and bandPanelRect to the dialog, so the
        // first is mapped before the two are compared.
        EXPECT_EQ(dialog.lowerArea()->mapTo(&dialog, dialog.bands()[i]->pos()),
                  VeltrixAudioEqualiserDialog::bandPanelRect(i).topLeft());
    }
    EXPECT_EQ(dialog.toggle()->pos(), QPoint(44, 16));
    EXPECT_EQ(dialog.graphWidget()->pos(), QPoint(0, 16 + dialog.toggle()->height()));
    EXPECT_EQ(dialog.graphWidget()->size(), QSize(964, 334));
    EXPECT_EQ(dialog.makeUpTrack()->pos(), QPoint(964, dialog.graphWidget()->y() - 4));
    EXPECT_EQ(dialog.title()->x(), 44 + dialog.toggle()->width() + 12);
    EXPECT_EQ(dialog.title()->text(), "Equalizer");
    EXPECT_EQ(dialog.lowerArea()->mapTo(&dialog, QPoint()).y(), 394);

    // A panel's fill shows between the columns' controls (on the face, which scrolls where the
    // screen is smaller than the dialog).
    const audiotest::Grab g(dialog.faceScroll() ? dialog.faceScroll()->widget() : static_cast<QWidget*>(&dialog));
    // Three pixels inside the left edge of the last panel and halfway down its height of 300.
    EXPECT_EQ(g.at(17 + 165 * 5 + 3, 394 + 150), ColourPalette::kThunderstormGrey);
    // Unbinding goes from the outside in: the dialog lets go of the wrapper before the wrapper
    // lets go of the fake.
    dialog.setInterface(nullptr);
    EXPECT_EQ(dialog.bandCount(), 0);
    wrapper.setInterface(nullptr);
}

TEST(EqualiserDialog, MakeUpAndOnOffReports)
{
    graphtest::Equaliser eq(2);
    APIVeltrixAudioEqualiser wrapper;
    wrapper.setInterface(&eq);
    VeltrixEqualizerGraph graph;
    VeltrixAudioEqualiserDialog dialog("Master", &graph);
    dialog.setInterface(&wrapper);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.makeUpLabel()->text(), "0.00");
    EXPECT_TRUE(dialog.toggle()->isChecked());
    EXPECT_TRUE(dialog.makeUpTrack()->isActive());

    // The stub has to come first: the notification carries only an event code, so the new gain has
    // to be read back through GetGain.
    eq.stub("GetGain", 0, {-20.0});
    eq.notify(VynFourCC("ganC"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return dialog.makeUpLabel()->text() == "-20.00"; }));
    EXPECT_DOUBLE_EQ(dialog.makeUpTrack()->fader().value(), -20.0);
    const QRect label = dialog.makeUpLabel()->geometry();
    EXPECT_EQ(label.top(), dialog.makeUpTrack()->y() + 301);

    // While the operator holds the fader the label follows, the handle does not.
    QWidget* handle = dialog.makeUpTrack()->fader().slider();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, QPoint(handle->width() / 2, handle->height() / 2));
    ASSERT_TRUE(dialog.makeUpTrack()->fader().isDown());
    // Taken after the press, so a shift caused by grabbing the handle is not mistaken for a move
    // made by the report.
    const double held = dialog.makeUpTrack()->fader().value();
    eq.stub("GetGain", 0, {-3.5});
    eq.notify(VynFourCC("ganC"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return dialog.makeUpLabel()->text() == "-3.50"; }));
    EXPECT_DOUBLE_EQ(dialog.makeUpTrack()->fader().value(), held);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, QPoint(handle->width() / 2, handle->height() / 2));

    // Baseline for two checks below: the report must leave the count alone, and the operator's
    // click must raise it by one.
    const size_t sets = eq.callCount("SetEnabled");
    eq.stub("GetEnabled", 0, {false});
    eq.notify(VynFourCC("enbC"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !dialog.toggle()->isChecked(); }));
    EXPECT_FALSE(dialog.makeUpTrack()->isActive());
    EXPECT_EQ(dialog.makeUpLabel()->palette().color(QPalette::WindowText), ColourPalette::kSmokeGrey);
    // The bands' dials dim as well, although only the equaliser as a whole was reported off.
    for (VeltrixAudioEqualiserBand* band : dialog.bands())
        EXPECT_FALSE(band->gainDial()->knob()->isActive());
    EXPECT_EQ(eq.callCount("SetEnabled"), sets) << "the report is not sent back";

    dialog.toggle()->click();
    EXPECT_EQ(eq.callCount("SetEnabled"), sets + 1);
    dialog.setInterface(nullptr);
    wrapper.setInterface(nullptr);
}

TEST(EqualiserControl, CachedPictureAtDevicePixelsAndCurveColour)
{
    graphtest::Equaliser eq(6);
    VeltrixAudioEqualiserControl control("Mic 1");
    control.setInterface(&eq);
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    QCoreApplication::processEvents();
    // Makes sure a paint has run before the picture and the build count are read.
    control.repaint();
    const int r = testRatio();
    ASSERT_EQ(control.cachedPicture().size(), QSize(77 * r, 37 * r));
    const int builds = control.pictureBuilds();
    control.repaint();
    control.repaint();
    EXPECT_EQ(control.pictureBuilds(), builds) << "plain repaints reuse the picture";

    // Finds the curve by brightness: the pixel with the largest sum of red, green and blue in one
    // column, a quarter of the way across. A cyan of 0, 200, 200 scores 400 and beats a background
    // of 40, 40, 40 with 120. Two logical pixels at the top and bottom are left out.
    auto curveColour = [&] {
        const QImage img = control.cachedPicture().toImage();
        const int x = img.width() / 4;
        QColor best;
        int bestScore = -1;
        for (int y = 2 * r; y < img.height() - 2 * r; ++y) {
            const QColor c = img.pixelColor(x, y);
            const int score = c.red() + c.green() + c.blue();
            if (score > bestScore)
                bestScore = score, best = c;
        }
        return best;
    };
    const QColor on = curveColour();
    EXPECT_GT(on.green() - on.red(), 60) << "cyan while on";

    eq.stub("GetEnabled", 0, {false});
    eq.notify(VynFourCC("enbC"));
    // Waits for exactly one more build; if the report caused two in one go, the count would pass
    // the target and the wait would fail.
    ASSERT_TRUE(testsupport::waitUntil([&] { return control.pictureBuilds() == builds + 1; }));
    const QColor off = curveColour();
    EXPECT_LT(std::abs(off.green() - off.red()), 8) << "grey while off";
    // Equal parts of red and green would also fit black, so this shows that a visible curve is
    // still drawn.
    EXPECT_GT(off.red(), 60);

    eq.setBand(0, true, 4, 12.0, 1.0, 1000);
    // Sent by the band, not by the equaliser: a change inside a band has to redraw the summary
    // too.
    eq.band(0).notify(VynFourCC("ganC"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return control.pictureBuilds() == builds + 2; })) << "a model change";
    testsupport::settle(50);
    EXPECT_EQ(control.pictureBuilds(), builds + 2);

    // First click creates and binds the dialog, the next shows the same one.
    QTest::mouseClick(&control, Qt::LeftButton);
    VeltrixAudioEqualiserDialog* dialog = control.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->bandCount(), 6);
    // Being a child of the control, the dialog is deleted with it.
    EXPECT_EQ(dialog->parent(), &control);
    // Closing only hides the dialog: the next click shows the same object, still with its six
    // bands.
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    QTest::mouseClick(&control, Qt::LeftButton);
    EXPECT_EQ(control.dialog(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->bandCount(), 6);
    control.onMixerNameChanged("Guest");
    EXPECT_EQ(dialog->windowTitle(), "Guest - Equalizer");

    // Unbound: the click's dialog is empty and the curve grey.
    control.setInterface(nullptr);
    EXPECT_EQ(dialog->bandCount(), 0);
}

TEST(EqualiserBand, BadReportsShowSaneValuesAndSendNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    graphtest::Equaliser eq(2);
    for (int i = 0; i < 2; ++i) {
        eq.band(i).stub("GetSupportedShapes", 0, {0x3Fu});
        eq.band(i).stub("GetSupportedFrequencyRanges", 0, {0x0Fu});
        eq.band(i).stub("GetFrequencyRange", 0, {4u});
    }
    // Shape 3 is not a single shape bit. 4000000000 fits an unsigned 32-bit number but not a
    // signed one, so it would show up a conversion to int on the way.
    eq.setBand(0, true, 3, nan, nan, 4000000000u);
    eq.setBand(1, true, 4, 1e300, -1e300, 1000);
    VeltrixAudioEqualiserBand odd(1), huge(2);
    odd.setInterface(&eq.band(0));
    huge.setInterface(&eq.band(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(odd.gainDial()->entry()->text(), "+0.0");
    EXPECT_EQ(odd.gainDial()->knob()->knob()->value(), 625);
    // 4000000000 / 1000 = 4000000, and from 10 kHz upwards one digit follows the k.
    EXPECT_EQ(odd.frequencyDial()->entry()->text(), "4000000k0");
    // Range 4 ends at 7910 Hz, and a frequency off the scale puts the knob at 0.
    EXPECT_EQ(odd.frequencyDial()->knob()->knob()->value(), 0);
    EXPECT_FALSE(odd.gainDial()->isHidden()) << "an unknown shape shows the gain dial";
    EXPECT_TRUE(odd.qFactorDial()->isHidden());
    EXPECT_FALSE(odd.shapeDropDown()->hasIcon());
    // 1e300 stops at the top of the gain scale, and -1e300 in the next check at the bottom of the
    // Q scale.
    EXPECT_EQ(huge.gainDial()->knob()->knob()->value(), 1250);
    EXPECT_EQ(huge.qFactorDial()->knob()->knob()->value(), 0);
    // The calls on both bands are added up, so one unwanted setter call on either fails the check.
    for (const char* set : {"SetEnabled", "SetShape", "SetFrequencyRange", "SetFrequency", "SetGain", "SetQFactor"})
        EXPECT_EQ(eq.band(0).callCount(set) + eq.band(1).callCount(set), 0u) << set;

    // The summary's curve stays inside its picture.
    VeltrixEqualizerGraph graph;
    graph.setInterface(&eq);
    QCoreApplication::processEvents();
    QVector<QPointF> points;
    // 154 by 74 is twice the summary picture's logical 77 by 37.
    graph.generatePath(points, QRect(0, 0, 154, 74), 1, 8);
    // Keeps the loop below from passing on an empty path.
    ASSERT_GT(points.size(), 2);
    for (const QPointF& p : points) {
        ASSERT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
        EXPECT_TRUE(p.y() >= 0 && p.y() <= 74) << p.y();
    }
    graph.setInterface(nullptr);
    odd.wrapper().setInterface(nullptr);
    huge.wrapper().setInterface(nullptr);
}

TEST(EqualiserBand, ShapeDropDownMenuOpensBelowThePill)
{
    BandShapeDropDown drop;
    EXPECT_EQ(drop.size(), QSize(64, 22));
    drop.addBandShapes(0x0C);
    // 0x0C is 4 + 8, so the menu lists those two shapes.
    EXPECT_EQ(drop.menuShapes(), (QList<int>{4, 8}));
    auto* positioner = drop.findChild<BandDropMenuPositioner*>();
    ASSERT_NE(positioner, nullptr);
    // Moved away from the origin, so a popup position computed without the pill's own position
    // would not match.
    drop.move(30, 40);
    drop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&drop));
    // The pill is 22 high and the menu opens 2 pixels below it, at its left edge. The 500 passed
    // in plays no part in the expected point.
    EXPECT_EQ(positioner->popupGlobalPosition(500), drop.mapToGlobal(QPoint(0, 24)));
    qRegisterMetaType<VynSwitcherVeltrixAudioEqualizerBandShape>("VynSwitcherVeltrixAudioEqualizerBandShape");
    QSignalSpy chosen(&drop, &BandShapeDropDown::shapeSelected);
    // The item is chosen without opening the menu; its action is looked up by the shape number.
    drop.menu()->selectedItem(drop.menu()->getActionById(8));
    ASSERT_EQ(chosen.count(), 1);
    drop.onShapeChanged(8);
    EXPECT_TRUE(drop.hasIcon());
    drop.onShapeChanged(64);
    EXPECT_FALSE(drop.hasIcon()) << "a shape without an icon shows none";
}

TEST(EqualiserControl, UnboundClickOpensAnEmptyDialog)
{
    VeltrixAudioEqualiserControl control("Mic 2");
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    QTest::mouseClick(&control, Qt::LeftButton);
    ASSERT_NE(control.dialog(), nullptr);
    // No interface was set, so the dialog takes its title from the control's name but has no
    // bands.
    EXPECT_EQ(control.dialog()->bandCount(), 0);
    EXPECT_EQ(control.dialog()->windowTitle(), "Mic 2 - Equalizer");
}

} // namespace
