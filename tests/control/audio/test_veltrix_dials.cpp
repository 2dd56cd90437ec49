// The Veltrix knobs: the ring's lit arc, the dial items' values, positions and typed values, and the
// knob with ticks.
#include "AudioTestSupport.h"
#include "ColourPalette.h"
#include "VeltrixAudioDial.h"
#include "VeltrixAudioDynamicsDial.h"
#include "VeltrixAudioEqualiserDial.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Stands in both signs for gains without a finite level: the linear item takes +inf to its top
// position, and the input gain dial takes -inf to position 0.
const double kInf = std::numeric_limits<double>::infinity();
// The three states a probe can meet on the stroke: lit on a working knob, lit on an inactive or
// disabled one, and not lit at all.
const QColor kGreenRing(0x30, 0xb9, 0x30);
const QColor kGreyRing(0x5e, 0x5e, 0x5e);
const QColor kUnlitRing(0x26, 0x26, 0x26);

// A point on the regular ring's stroke at a clock angle (degrees clockwise from 12 o'clock).
QColor ringAt(const audiotest::Grab& g, double degrees)
{
    // Sine drives x and negated cosine drives y because 0 degrees is at the top and y grows
    // downwards: 0 gives (26, 3) and 90 gives (49, 27). The radii differ, 23 across and 24 down,
    // so the probe follows a slight ellipse. If the ring's drawing moves, these numbers must move
    // with it.
    const double t = degrees * M_PI / 180;
    return g.atF(26 + 23 * std::sin(t), 27 - 24 * std::cos(t));
}

TEST(VeltrixDial, SizesColoursAndGeometry)
{
    VeltrixAudioDial small(VeltrixAudioDial::Small, VeltrixAudioDial::Aquamarine);
    VeltrixAudioDial regular(7, 99); // any size but 0 is regular; colours are clamped
    EXPECT_EQ(small.size(), QSize(43, 43));
    EXPECT_EQ(regular.size(), QSize(51, 51));
    EXPECT_EQ(small.getArcCentre(), QPoint(21, 21));
    EXPECT_EQ(regular.getArcCentre(), QPoint(25, 25));
    EXPECT_EQ(regular.dialSize(), VeltrixAudioDial::Regular);
    // Not each size and colour pair has an image: Aquamarine exists for the small knob and gives a
    // null pixmap for the regular one, so callers must expect null.
    EXPECT_TRUE(VeltrixAudioDial::ReadoutPixmap(VeltrixAudioDial::Regular, VeltrixAudioDial::Aquamarine).isNull());
    EXPECT_FALSE(VeltrixAudioDial::ReadoutPixmap(VeltrixAudioDial::Small, VeltrixAudioDial::Aquamarine).isNull());
    // Equal cache keys mean the very same shared image, so colour -4 is clamped to 0 before the
    // lookup and makes no second copy.
    EXPECT_EQ(VeltrixAudioDial::ReadoutPixmap(1, -4).cacheKey(), VeltrixAudioDial::ReadoutPixmap(1, 0).cacheKey());
    EXPECT_EQ(VeltrixAudioDial::ReadoutPixmap(0, 3).logicalSize(), QSize(44, 47));
    EXPECT_EQ(VeltrixAudioDial::ReadoutPixmap(1, 3).logicalSize(), QSize(52, 54));
    // The knob turns over 270 degrees.
    regular.setRange(0, 400);
    // With 400 positions one step is 270 / 400 = 0.675 degrees, counted from -135, so the last
    // position gives -135 + 270 = 135.
    regular.setPositionSilently(400);
    EXPECT_EQ(regular.knob()->rotation(), 135);
    regular.setPositionSilently(1);
    EXPECT_EQ(regular.knob()->rotation(), -134); // -134.325, truncated towards zero
    regular.setPositionSilently(2);
    // Position 2 is -135 + 1.35 = -133.65. Rounding would give -134, so this line tells truncation
    // from rounding, which position 1 alone cannot do.
    EXPECT_EQ(regular.knob()->rotation(), -133);
}

// A bipolar knob lights the arc between 12 o'clock and its angle, on either side; a plain one
// lights from the start of travel at -135 degrees up to its angle. Probes on both sides of the
// expected end catch an arc that is too long, too short or mirrored.
TEST(VeltrixDial, LitArcFollowsTheAngle)
{
    struct Case {
        bool bipolar;
        int position; // of 0..400
        std::vector<std::pair<double, bool>> probes; // clock angle, lit
    };
    // The angle is position * 0.675 - 135. Position 300 gives 67.5, so the probe at 30 is lit and
    // the one at 100 is past the end. Position 200 gives 0, which lights nothing on a bipolar knob
    // but half the travel on a plain one.
    const Case cases[] = {
        {true, 200, {{-60, false}, {60, false}, {120, false}}},                // centre: nothing lit
        {true, 400, {{30, true}, {120, true}, {-30, false}, {-120, false}}},  // +135 degrees
        {true, 0, {{-30, true}, {-120, true}, {30, false}, {120, false}}},    // -135 degrees
        {true, 300, {{30, true}, {100, false}, {-30, false}}},                // +67 degrees
        {false, 0, {{-120, false}, {0, false}, {120, false}}},                // start of travel
        {false, 200, {{-120, true}, {-30, true}, {30, false}, {120, false}}}, // 0 degrees
        {false, 400, {{-120, true}, {0, true}, {120, true}}},                 // the whole travel
    };
    for (const Case& c : cases) {
        // The bipolar choice is made in the constructor, so each row needs a knob of its own.
        VeltrixAudioDial d(VeltrixAudioDial::Regular, VeltrixAudioDial::GrassGreen, nullptr, c.bipolar);
        d.setRange(0, 400);
        d.setPositionSilently(c.position);
        d.show();
        const audiotest::Grab g(&d);
        for (const auto& p : c.probes) {
            const QColor seen = ringAt(g, p.first);
            EXPECT_TRUE(audiotest::near(seen, p.second ? kGreenRing : kUnlitRing))
                << (c.bipolar ? "bipolar" : "plain") << " at " << c.position << ", probe " << p.first << ": " << seen;
        }
        // Inactive or disabled: the same arc in grey.
        const double lit = c.probes.front().second ? c.probes.front().first : c.probes.back().first;
        // Looking at the first and last probes is enough for this table, since each row with a lit
        // probe has one first. The centre and start-of-travel rows have none lit and skip the grey
        // checks below.
        const bool anyLit = c.probes.front().second || c.probes.back().second;
        d.setActive(false);
        const audiotest::Grab inactive(&d);
        // Made active again first, so that the next grab shows the effect of disabling alone.
        d.setActive(true);
        d.setEnabled(false);
        const audiotest::Grab disabled(&d);
        if (anyLit) {
            EXPECT_TRUE(audiotest::near(ringAt(inactive, lit), kGreyRing)) << ringAt(inactive, lit);
            EXPECT_TRUE(audiotest::near(ringAt(disabled, lit), kGreyRing)) << ringAt(disabled, lit);
        }
    }
}

// ---- dial items --------------------------------------------------------------------------------------

TEST(VeltrixDialItem, ValuesPositionsAndTexts)
{
    VeltrixAudioLinearDialItem item(VeltrixAudioDial::Regular, VeltrixAudioDial::Orange, nullptr, true);
    // A span of 200 over 400 positions is two positions per unit: -12.25 lies at 87.75 * 2 = 175.5
    // and goes to 176, and 0.25 lies at 200.5 and goes to 201.
    item.setRange(-100, 100, 0);
    QSignalSpy sent(&item, &VeltrixAudioDialItem::valueChanged);
    const struct {
        double value;
        int position;
        const char* text;
    } cases[] = {{0, 200, "+0.00"},     {50, 300, "+50.00"},    {-12.25, 176, "-12.25"}, {3.5, 207, "+3.50"},
                 {0.25, 201, "+0.25"},   {250, 400, "+250.00"},   {-250, 0, "-250.00"},
                 {kInf, 400, "+inf"},   {std::nan(""), 0, "-100.00"}};
    // The knob is clamped but the text is not: 250 stops at position 400 and still reads +250.00.
    // NaN is treated as the range's minimum in both places.
    for (const auto& c : cases) {
        item.setValue(c.value);
        EXPECT_EQ(item.dial()->knob()->value(), c.position) << c.value;
        EXPECT_EQ(item.valueBox()->text(), QString::fromLatin1(c.text)) << c.value;
    }
    EXPECT_EQ(sent.count(), 0); // values set from code emit nothing

    // The exponential item shows the value as its conversion gives it back: the range end.
    VeltrixAudioExponentialDialItem expo(VeltrixAudioDial::Small, VeltrixAudioDial::Teal);
    expo.setRange(0, 100, 10);
    // Unlike the linear item, which shows 250 as given, this one reads +100.00 for 150, because
    // its text comes back through the conversion from the clamped position.
    expo.setValue(150);
    EXPECT_EQ(expo.dial()->knob()->value(), 400);
    EXPECT_EQ(expo.valueBox()->text(), QStringLiteral("+100.00"));
    EXPECT_EQ(expo.getMinimum(), 0);
    EXPECT_EQ(expo.getMaximum(), 100);
}

// A click holds the knob without turning it: a report meanwhile is kept aside and shown once the
// knob is let go, and nothing is sent for it.
TEST(VeltrixDialItem, HeldKnobKeepsReportsAsideAndShowsThemWhenLetGoUnturned)
{
    // The range 0 to 100 gives four positions per unit, so the starting value 20 is position 80
    // and the later report of 70 is position 280.
    VeltrixAudioLinearDialItem item(VeltrixAudioDial::Regular, VeltrixAudioDial::Orange);
    item.setRange(0, 100, 20);
    item.show();
    QSignalSpy sent(&item, &VeltrixAudioDialItem::valueChanged);
    SwitcherDial* knob = item.dial()->knob();
    audiotest::pressDial(knob);
    // The text colour marks a held knob; it goes back to grey on release.
    EXPECT_EQ(item.valueBox()->palette().color(QPalette::Text), ColourPalette::kDawnOrange);
    item.setValue(70);
    // The report is stored at once, so getValue() already differs from what the knob and the box
    // show until the release.
    EXPECT_EQ(item.getValue(), 70);
    EXPECT_EQ(knob->value(), 80);
    EXPECT_EQ(item.valueBox()->text(), QStringLiteral("+20.00"));
    audiotest::releaseDial(knob);
    EXPECT_EQ(sent.count(), 0) << "a click that turned nothing sends nothing";
    EXPECT_EQ(item.valueBox()->text(), QStringLiteral("+70.00"));
    EXPECT_EQ(knob->value(), 280);
    EXPECT_EQ(item.valueBox()->palette().color(QPalette::Text), ColourPalette::kFoggyGrey);

    // A drag: four positions per unit; past the end the clamped value once.
    sent.clear();
    // 99 is position 396. The first move turns two positions to 398, which is 99.5; the second
    // runs past 400 and sends 100; the third is still clamped to 100, so it sends nothing.
    item.setValue(99);
    audiotest::pressDial(knob);
    audiotest::moveDial(knob, QPoint(12, 10));
    audiotest::moveDial(knob, QPoint(30, 10));
    audiotest::moveDial(knob, QPoint(50, 10));
    ASSERT_EQ(sent.count(), 2);
    EXPECT_EQ(sent[0][0].toDouble(), 99.5);
    EXPECT_EQ(sent[1][0].toDouble(), 100);
    audiotest::releaseDial(knob);
    // Letting go after a real turn sends once more, while the unturned click above sent nothing.
    EXPECT_EQ(sent.count(), 3);
}

TEST(VeltrixDialItem, TypedValuesAreClampedIntoTheRange)
{
    VeltrixAudioLinearDialItem item(VeltrixAudioDial::Regular, VeltrixAudioDial::Orange);
    item.setRange(0, 100, 50);
    QSignalSpy sent(&item, &VeltrixAudioDialItem::valueChanged);
    const struct {
        const char* typed;
        double value;
        const char* shown;
    } cases[] = {{"150", 100, "+100.00"}, {"-5", 0, "+0.00"}, {"12.5", 12.5, "+12.50"}};
    for (const auto& c : cases) {
        sent.clear();
        item.valueBox()->setText(QString::fromLatin1(c.typed));
        // setText() neither runs the validator nor ends an edit, so the handler is called
        // directly, and the clamping seen here is its own work.
        item.onValueEditChanged();
        ASSERT_EQ(sent.count(), 1) << c.typed;
        EXPECT_EQ(sent[0][0].toDouble(), c.value);
        EXPECT_EQ(item.valueBox()->text(), QString::fromLatin1(c.shown));
    }
    // No number: nothing is sent and the value is shown again.
    sent.clear();
    item.valueBox()->setText(QStringLiteral("xyz"));
    item.onValueEditChanged();
    EXPECT_EQ(sent.count(), 0);
    // The box falls back to the last accepted value, 12.5 from the final row above, not to the 50
    // given with the range.
    EXPECT_EQ(item.valueBox()->text(), QStringLiteral("+12.50"));
    QString t = QStringLiteral("150");
    item.validator()->fixup(t);
    EXPECT_EQ(t, QStringLiteral("100.00")) << "with the digits the box shows";
    QString letters = QStringLiteral("-inf");
    int pos = 0;
    // A plain item has no minus infinity; the input gain dial's validator accepts the same text.
    EXPECT_EQ(item.validator()->validate(letters, pos), QValidator::Invalid);
}

// The audio page's typed fields, each way an edit ends: what is sent is what the field shows
// afterwards. A comma is a decimal point ("12,34" in the equaliser could begin "12,345" and was kept
// unsent), a power of ten is read, a number past the range is clamped, and a value the field shows
// whole is sent whole ("92,5" ms of release is 93, never 92.5 shown as 92).
TEST(AudioValueFields, SendWhatTheyShowWhenTheEditEnds)
{
    // The default locale is shared by the whole process, so it is kept here and put back at the
    // end. US English uses the comma for grouping, which makes the comma rows a real test. It is
    // set before the dials are made because setDefault() does not change existing QLocale objects.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    enum Kind { EqGain, EqQ, Freq, Release, Threshold, Gain };
    enum End { Return, FocusOut };
    // One edit: the field, the keys typed, how the edit ends, then the value sent and the text
    // left behind. The equaliser gain drops a second decimal without rounding (7,77 gives 7.7, not
    // 7.8), while the release time rounds to whole numbers (92,5 gives 93). The gain dial sends
    // -100 but shows it as -inf.
    struct Row {
        Kind kind;
        const char* keys;
        End end;
        double sent;
        const char* shown;
    } const rows[] = {
        {EqGain, "12,34", Return, 12.3, "+12.3"},    {EqGain, "5,25", FocusOut, 5.2, "+5.2"},
        {EqGain, "7,77", Return, 7.7, "+7.7"},       {EqGain, "1e3", Return, 20.0, "+20.0"},
        {EqQ, "150", FocusOut, 10.3, "+10.3"},       {Release, "92,5", Return, 93, "93"},
        {Release, "92.5", FocusOut, 93, "93"},       {Release, "1e3", Return, 1000, "1000"},
        {Threshold, "1e3", Return, 0, "0.0"},        {Threshold, "-5,5", FocusOut, -5.5, "-5.5"},
        {Gain, "150", Return, 6, "+6.00"},           {Gain, "-1e3", Return, -100, "-inf"},
        // Kilohertz ended short of the entry's pattern; the entry waits for the switcher's report.
        {Freq, "1k4", Return, 1400, "999"},          {Freq, "2k5", FocusOut, 2500, "999"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.keys);
        // Owns the dial and the second field made below, so each row starts with fresh widgets and
        // they go with the window.
        QWidget window;
        QLineEdit* entry = nullptr;
        QList<double> sent;
        if (r.kind == EqGain || r.kind == EqQ) {
            auto* dial = new VeltrixAudioEqualiserDial(
                r.kind == EqGain ? VeltrixAudioEqualiserDial::DialTypeGain : VeltrixAudioEqualiserDial::DialTypeQFactor,
                &window);
            // Gives the field a starting value before the signal is connected, so only the typed
            // edit can reach the list.
            dial->onValueChanged(1.0);
            QObject::connect(dial, qOverload<double>(&VeltrixAudioEqualiserDial::valueSelected),
                             [&](double v) { sent << v; });
            entry = dial->entry();
        } else if (r.kind == Freq) {
            auto* dial = new VeltrixAudioEqualiserFrequencyDial(&window);
            // This 999 is what the frequency rows expect to read afterwards: the edit sends its
            // value, but no report arrives here to change the entry.
            dial->onValueChanged(999);
            QObject::connect(dial, &VeltrixAudioEqualiserFrequencyDial::valueEdited,
                             [&](uint32_t v) { sent << double(v); });
            entry = dial->entry();
        } else if (r.kind == Gain) {
            auto* dial = new VeltrixAudioInputGainDial(VeltrixAudioDial::Regular, VeltrixAudioDial::Orange, &window);
            QObject::connect(dial, &VeltrixAudioDialItem::valueChanged, [&](double v) { sent << v; });
            entry = dial->valueBox();
        } else {
            using D = VeltrixAudioDynamicsDial;
            auto* dial = new D(&window, D::Small, r.kind == Release ? D::Release : D::Threshold,
                               VeltrixAudioDial::Orange, "ms");
            // The same keys, 1e3, end differently because of these ranges: 1000 fits into 50 to
            // 4000 and is sent as it is, while the threshold's range ends at 0 and clamps it.
            if (r.kind == Release)
                dial->setRange(50, 4000, 0, 1600, 200);
            else
                dial->setRange(-50, 0, 0, 1000, -45);
            QObject::connect(dial, &VeltrixAudioDialItem::valueChanged, [&](double v) { sent << v; });
            entry = dial->valueBox();
        }
        // Gives the focus somewhere to go, which is how the FocusOut rows end their edit.
        auto* other = new QLineEdit(&window);
        other->move(0, 120);
        window.show();
        QApplication::setActiveWindow(&window);
        // Keyboard focus only takes effect in the active window; without this wait the focus
        // changes below might do nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        entry->setFocus(Qt::MouseFocusReason);
        entry->selectAll();
        // The old text is removed and the new typed by key events, so each character passes the
        // field's validator as a user's would; setText() would bypass it.
        QTest::keyClick(entry, Qt::Key_Backspace);
        QTest::keyClicks(entry, QString::fromLatin1(r.keys));
        if (r.end == Return)
            QTest::keyClick(entry, Qt::Key_Return);
        else
            other->setFocus(Qt::MouseFocusReason);
        // Must hold before sent[0] is read, and also shows that ending the edit sends exactly
        // once.
        ASSERT_EQ(sent.size(), 1);
        // Values such as 12.3 have no exact binary form, hence a tolerance.
        EXPECT_NEAR(sent[0], r.sent, 1e-9);
        EXPECT_EQ(entry->text(), QString::fromLatin1(r.shown));
        // Nothing more once the edit is over: a later click elsewhere, or the dialog closing.
        entry->setFocus(Qt::MouseFocusReason);
        // QLineEdit can report the end of editing on Return and again on losing focus, so focus is
        // given and taken away once more without typing; the count must stay at one.
        other->setFocus(Qt::MouseFocusReason);
        window.close();
        EXPECT_EQ(sent.size(), 1);
    }
    QLocale::setDefault(saved);
}

// A range set without a value keeps the knob's position and works the value out anew; a range set
// with a value moves the knob to it. The new value is not sent in either case.
TEST(VeltrixDialItem, RangeChangesKeepTheKnob)
{
    VeltrixAudioLinearDialItem item(VeltrixAudioDial::Regular, VeltrixAudioDial::Orange);
    item.setRange(0, 100, 25);
    QSignalSpy sent(&item, &VeltrixAudioDialItem::valueChanged);
    item.setRange(0, 200);
    // 25 of 0 to 100 was position 100 of 400. The knob stays there, and a quarter of the new range
    // 0 to 200 is 50.
    EXPECT_EQ(item.dial()->knob()->value(), 100);
    EXPECT_EQ(item.getValue(), 50);
    EXPECT_EQ(item.valueBox()->text(), QStringLiteral("+50.00"));
    EXPECT_EQ(sent.count(), 0);
    // The fourth argument also changes the knob's resolution: 50 gives 200 positions, so 5 lies at
    // 15 / 20 * 200 = 150.
    item.setRange(-10, 10, 0, 50, 5);
    EXPECT_EQ(item.dial()->knob()->maximum(), 200);
    EXPECT_EQ(item.dial()->knob()->value(), 150);
    EXPECT_EQ(item.validator()->maximum(), 10);
}

// The bottom of this dial's range, -100, stands for silence: it is shown as -inf, and -inf and NaN
// land on the same position 0.
TEST(VeltrixDialItem, InputGainDialRangeAndMinusInfinity)
{
    VeltrixAudioInputGainDial gain(VeltrixAudioDial::Regular, VeltrixAudioDial::GrassGreen);
    EXPECT_EQ(gain.valueBox()->text(), QStringLiteral("+0.00"));
    gain.setRange(0, 10, 5); // fixed range: ignored
    gain.setRange(0, 10);
    EXPECT_EQ(gain.getMinimum(), -100);
    EXPECT_EQ(gain.getMaximum(), 6);
    const struct {
        double value;
        int position;
        const char* text;
    } cases[] = {{6, 400, "+6.00"},  {-20, 132, "-20.00"}, {-100, 0, "-inf"}, {-kInf, 0, "-inf"},
                 {std::nan(""), 0, "-inf"}, {10, 400, "+10.00"}};
    // The scale is not linear: -20 is at position 132, where an even spread of -100 to 6 would put
    // it near 302. A value above the range, such as 10, stops the knob at 400 but keeps its own
    // text.
    for (const auto& c : cases) {
        gain.setValue(c.value);
        EXPECT_EQ(gain.dial()->knob()->value(), c.position) << c.value;
        EXPECT_EQ(gain.valueBox()->text(), QString::fromLatin1(c.text)) << c.value;
    }
    QSignalSpy sent(&gain, &VeltrixAudioDialItem::valueChanged);
    gain.valueBox()->setText(QStringLiteral("-inf"));
    gain.onValueEditChanged();
    ASSERT_EQ(sent.count(), 1);
    // Typed minus infinity is sent as the finite -100, so receivers of valueChanged get an
    // ordinary number.
    EXPECT_EQ(sent[0][0].toDouble(), -100);
    EXPECT_EQ(gain.dial()->knob()->value(), 0);
    QString inf = QStringLiteral("-inf");
    int pos = 0;
    EXPECT_EQ(gain.validator()->validate(inf, pos), QValidator::Acceptable);
}

// ---- knob with ticks ---------------------------------------------------------------------------------

TEST(VeltrixDialWithTicks, TickLinesAndLabels)
{
    VeltrixAudioDialWithTicks t(VeltrixAudioDial::Regular, VeltrixAudioDial::GrassGreen);
    // The regular knob is 51 wide with a margin of 15 on each side for the ticks: 15 + 51 + 15 =
    // 81.
    EXPECT_EQ(t.size(), QSize(81, 81));
    EXPECT_EQ(t.knob().pos(), QPoint(15, 15));
    t.tickCount = 2;
    // Two ticks: -135 and +135 degrees, around the centre (40, 40), radius 28 and 36.
    EXPECT_EQ(t.tickLine(0), QLine(QPoint(40, 40), QPoint(20, 60)));
    EXPECT_EQ(t.tickLine(1), QLine(QPoint(40, 40), QPoint(60, 60)));
    // A label is 20 by 10 around its point at radius 36. At 45 degrees the offset is 25.46, so the
    // point is (14.54, 65.46), rounded to (15, 65); taking off 10 and 5 gives the corner (5, 60).
    // QRect built from two points includes both, hence 24 and 69.
    EXPECT_EQ(t.labelRect(0), QRect(QPoint(5, 60), QPoint(24, 69)));
    EXPECT_EQ(t.labelRect(1), QRect(QPoint(55, 60), QPoint(74, 69)));
    t.tickCount = 5;
    // Five ticks are 270 / 4 = 67.5 degrees apart, so the third is at 0 degrees and its point is
    // (40, 4). The label's top is then 4 - 5 = -1, one pixel above the widget.
    EXPECT_EQ(t.labelRect(2), QRect(QPoint(30, -1), QPoint(49, 8))); // straight up
    // Ticks are drawn only for two or more.
    t.show();
    t.firstLabel = 0;
    t.labelStep = 25;
    QImage images[3];
    // None and one must look alike, since the spacing divides the travel by one less than the
    // count, which a lone tick cannot give. Five is the control that shows ticks do reach the
    // image.
    const int counts[3] = {0, 1, 5};
    for (int i = 0; i < 3; ++i) {
        t.tickCount = counts[i];
        images[i] = audiotest::Grab(&t).image();
    }
    EXPECT_EQ(images[0], images[1]);
    EXPECT_NE(images[0], images[2]);
}

} // namespace
