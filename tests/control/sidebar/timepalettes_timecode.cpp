// The Timecode value type, the time displays and the time entry, without a switcher.
#include "SidebarTimecodeWidgets.h"
#include "Timecode.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Values are compared as text because Timecode equality looks at the position only; the text also
// carries the frame separator, and a failure prints a readable time.
std::string text(const Timecode& t) { return t.asTimecodeString().toStdString(); }

// The rate and scale stand apart from the operands, which are built from four position fields; the
// loop gives both operands the row's rate before it calculates.
struct ArithmeticCase {
    const char* name;
    uint32_t rate, scale;
    Timecode a;
    char op;
    Timecode b;
    // Only its text is compared, so it needs no rate of its own.
    Timecode expected;
};

// A carry happens when a field reaches its limit: at 25, frames 24 + 1 reach 25, become 0 and add
// a second, which turns 59 into 60 and so adds a minute. Borrowing runs the same chain backwards.
TEST(Timecode, ArithmeticCarriesAndBorrowsAtTheWholeRate)
{
    // In "fields add up", frames 20 + 10 = 30 leave 5 and carry 1, seconds 59 + 30 + 1 = 90 leave
    // 30 and carry 1, minutes 59 + 0 + 1 = 60 leave 0 and carry 1, and hours come to 2.
    const ArithmeticCase cases[] = {
        {"25 carry", 25, 1, {0, 0, 59, 24}, '+', {0, 0, 0, 1}, {0, 1, 0, 0}},
        {"25 borrow", 25, 1, {0, 1, 0, 0}, '-', {0, 0, 0, 1}, {0, 0, 59, 24}},
        {"24 carry", 24, 1, {0, 59, 59, 23}, '+', {0, 0, 0, 1}, {1, 0, 0, 0}},
        {"24 borrow", 24, 1, {1, 0, 0, 0}, '-', {0, 0, 0, 1}, {0, 59, 59, 23}},
        {"30 carry", 30, 1, {0, 0, 0, 29}, '+', {0, 0, 0, 1}, {0, 0, 1, 0}},
        {"50 carry", 50, 1, {0, 0, 0, 49}, '+', {0, 0, 0, 2}, {0, 0, 1, 1}},
        {"60 borrow", 60, 1, {0, 0, 1, 0}, '-', {0, 0, 0, 1}, {0, 0, 0, 59}},
        // Fractional rates count at the nominal whole rate, so frame 29 exists at 29.97.
        {"29.97 last frame", 30000, 1001, {0, 0, 59, 28}, '+', {0, 0, 0, 1}, {0, 0, 59, 29}},
        {"29.97 carry", 30000, 1001, {0, 0, 59, 29}, '+', {0, 0, 0, 1}, {0, 1, 0, 0}},
        {"23.976 carry", 24000, 1001, {0, 0, 0, 23}, '+', {0, 0, 0, 1}, {0, 0, 1, 0}},
        {"59.94 borrow", 60000, 1001, {0, 0, 1, 0}, '-', {0, 0, 0, 1}, {0, 0, 0, 59}},
        {"fields add up", 25, 1, {0, 59, 59, 20}, '+', {1, 0, 30, 10}, {2, 0, 30, 5}},
        {"hours grow past a day", 25, 1, {23, 59, 59, 24}, '+', {0, 0, 0, 1}, {24, 0, 0, 0}},
        {"earlier minus later is zero", 25, 1, {0, 0, 1, 0}, '-', {0, 0, 1, 1}, {0, 0, 0, 0}},
        {"seconds borrow minutes and hours", 25, 1, {2, 0, 0, 0}, '-', {0, 0, 0, 1}, {1, 59, 59, 24}},
        // Rate zero: frames neither carry nor borrow, and stay within 0..255.
        {"rate zero no carry", 0, 0, {0, 0, 0, 200}, '+', {0, 0, 0, 40}, {0, 0, 0, 240}},
        {"rate zero clamps high", 0, 0, {0, 0, 0, 200}, '+', {0, 0, 0, 100}, {0, 0, 0, 255}},
        {"rate zero no borrow", 0, 0, {0, 1, 0, 0}, '-', {0, 0, 0, 1}, {0, 1, 0, 0}},
        {"rate zero seconds still carry", 0, 0, {0, 0, 59, 0}, '+', {0, 0, 1, 0}, {0, 1, 0, 0}},
        {"scale zero carries nothing", 25, 0, {0, 0, 0, 24}, '+', {0, 0, 0, 1}, {0, 0, 0, 25}},
        // Below one frame per second there is no whole rate: no carrying, no endless loop.
        {"rate below one", 1, 3, {0, 0, 0, 2}, '+', {0, 0, 0, 1}, {0, 0, 0, 3}},
    };
    for (const ArithmeticCase& c : cases) {
        // Both operands must have the same rate, flags included, since the operators return the
        // left side unchanged otherwise. Taking b's rate from a guarantees that.
        const Timecode a = c.a.withRateOf(Timecode(0, 0, 0, 0, c.rate, c.scale));
        const Timecode b = c.b.withRateOf(a);
        const Timecode r = c.op == '+' ? a + b : a - b;
        EXPECT_EQ(text(r), text(c.expected)) << c.name;
        // The position check cannot see a lost rate, so the result is also asked whether it still
        // has the rate of its left operand.
        EXPECT_TRUE(r.sameRate(a)) << c.name;
    }
}

// Frames of different rates cannot be added field by field, so a mismatch in any part of the rate
// turns both operators into a plain copy of the left operand.
TEST(Timecode, DifferentRatesLeaveTheLeftSideUnchanged)
{
    const Timecode a(0, 0, 10, 0, 25, 1);
    // Each right operand differs from a in one property: the rate, one of the two flags, or the
    // scale. A calculation that ignored the mismatch would give 11 or 9 seconds instead of 10.
    for (const Timecode& b : {Timecode(0, 0, 1, 0, 30, 1), Timecode(0, 0, 1, 0, 25, 1, true),
                              Timecode(0, 0, 1, 0, 25, 1, false, true), Timecode(0, 0, 1, 0, 25, 2)}) {
        EXPECT_EQ(text(a + b), "00:00:10:00");
        EXPECT_EQ(text(a - b), "00:00:10:00");
    }
}

// The quotient is rounded to the nearest whole number: 30000/1001 is about 29.97 and gives 30,
// while 1/3 gives 0. A scale of zero also gives 0 instead of dividing, and the largest 32-bit rate
// must come through unchanged.
TEST(Timecode, WholeRateRoundsFractionalRates)
{
    const struct {
        uint32_t rate, scale, whole;
    } cases[] = {{24, 1, 24},        {25, 1, 25},        {30, 1, 30},       {50, 1, 50},   {60, 1, 60},
                 {24000, 1001, 24},  {30000, 1001, 30},  {60000, 1001, 60}, {25000, 1000, 25},
                 {0, 1, 0},          {25, 0, 0},         {1, 3, 0},         {0xFFFFFFFFu, 1, 0xFFFFFFFFu}};
    for (const auto& c : cases)
        EXPECT_EQ(Timecode(0, 0, 0, 0, c.rate, c.scale).wholeRate(), c.whole) << c.rate << "/" << c.scale;
}

// The time form leaves out hours when they are zero and does not pad its first field, so 0 h 12
// min 34 s 5 frames reads 12:34:05. The timecode form pads each field to two digits and lets hours
// grow to three.
TEST(Timecode, TextForms)
{
    const struct {
        Timecode t;
        const char* withFrames;
        const char* withoutFrames;
        const char* timecode;
    } cases[] = {
        {{0, 0, 0, 0}, "0:00:00", "0:00", "00:00:00:00"},
        {{0, 0, 5, 3}, "0:05:03", "0:05", "00:00:05:03"},
        {{1, 2, 3, 4}, "1:02:03:04", "1:02:03", "01:02:03:04"},
        {{0, 12, 34, 5}, "12:34:05", "12:34", "00:12:34:05"},
        {{0, 0, 5, 3, 30000, 1001, false, true}, "0:05;03", "0:05", "00:00:05;03"},
        {{123, 0, 0, 0}, "123:00:00:00", "123:00:00", "123:00:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.t.asTimeString(true).toStdString(), c.withFrames);
        // The drop-frame semicolon stands only before frames, so this form is the same with and
        // without the flag.
        EXPECT_EQ(c.t.asTimeString(false).toStdString(), c.withoutFrames);
        EXPECT_EQ(c.t.asTimecodeString().toStdString(), c.timecode);
    }
}

TEST(Timecode, OrderComparesPositionOnly)
{
    // The larger field decides first: 59 seconds and 24 frames come before one minute, although
    // both of its lower fields are larger.
    EXPECT_LT(Timecode(0, 0, 59, 24), Timecode(0, 1, 0, 0));
    EXPECT_LT(Timecode(0, 59, 0, 0), Timecode(1, 0, 0, 0));
    // Equal positions at 25 and 30 compare equal, so code that cares about the rate has to call
    // sameRate as well.
    EXPECT_EQ(Timecode(0, 0, 1, 2, 25, 1), Timecode(0, 0, 1, 2, 30, 1));
    // nextFrame carries like adding one frame, here through one field and on the next line through
    // all of them.
    EXPECT_EQ(text(Timecode(0, 0, 0, 24, 25, 1).nextFrame()), "00:00:01:00");
    EXPECT_EQ(text(Timecode(0, 59, 59, 24, 25, 1).nextFrame()), "01:00:00:00");
}

// ---- displays -----------------------------------------------------------------------------------

TEST(TimecodeDisplay, RepaintsFramesOnlyWhenFramesShow)
{
    // The two displays differ only in the last argument, which decides whether frames are shown.
    SidebarWidgetTimecode withFrames(QSize(151, 38), SwitcherFont(1, 1, false), true);
    SidebarWidgetTimecode without(QSize(151, 38), SwitcherFont(1, 1, false), false);
    for (SidebarWidgetTimecode* w : {&withFrames, &without}) {
        w->show();
        // A window that is not exposed receives no paint events, so the paint counts would mean
        // nothing before this.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        w->set(1, 2, 3, 4);
        // Paints are delivered by the event loop; running it here keeps late ones out of the
        // counts taken below.
        QApplication::processEvents();
    }
    const int before = without.paintCount();
    const int beforeFrames = withFrames.paintCount();
    // Only the frame number changes, from 4 to 5, so the display without frames has nothing new to
    // draw.
    without.set(1, 2, 3, 5);
    withFrames.set(1, 2, 3, 5);
    // The flag changes only the separator in front of the frames, which this display does not
    // show.
    without.setDropFrame(true);
    QApplication::processEvents();
    EXPECT_EQ(without.paintCount(), before);
    EXPECT_GT(withFrames.paintCount(), beforeFrames);
    EXPECT_EQ(without.displayText(), QStringLiteral("01:02:03"));
    withFrames.setDropFrame(true);
    EXPECT_EQ(withFrames.displayText(), QStringLiteral("01:02:03;05"));
}

// The default loop is met one second early: 99:59:58 is 359998 seconds, and one more already shows
// zero. Stepping back from zero stays at zero instead of wrapping to the top.
TEST(DurationDisplay, IncrementWrapsBeforeTheLoopAndStopsAtZero)
{
    SidebarWidgetDuration d;
    const struct {
        int h, m, s, step;
        const char* expected;
    } cases[] = {{99, 59, 58, 1, "00:00:00"}, {0, 0, 0, -1, "00:00:00"}, {0, 0, 59, 1, "00:01:00"},
                 {1, 0, 0, -1, "00:59:59"},   {0, 0, 10, 3600, "01:00:10"}};
    for (const auto& c : cases) {
        d.set(c.h, c.m, c.s, 0);
        d.increment(c.step);
        EXPECT_EQ(d.displayText().toStdString(), c.expected) << c.h << ":" << c.m << ":" << c.s << " + " << c.step;
    }
    // A day-long loop, as the display clock uses.
    d.setLoopAt(24, 0, 0);
    // 23:59:59 is 86399 seconds; one more makes 86400, which equals the loop of 24 hours and
    // starts again at zero.
    d.set(23, 59, 59, 0);
    d.increment(1);
    EXPECT_EQ(d.displayText(), QStringLiteral("00:00:00"));
    // A loop of zero seconds would divide by zero: it becomes one second.
    d.setLoopAt(0, 0, 0);
    // The loop is reported in seconds. With a loop of one second each whole number of seconds
    // wraps to zero, so adding 5 still shows zero.
    EXPECT_EQ(d.loopAt(), 1);
    d.increment(5);
    EXPECT_EQ(d.displayText(), QStringLiteral("00:00:00"));
}

// ---- entry --------------------------------------------------------------------------------------

void typeKeys(QWidget* w, const QList<int>& keys)
{
    // The clicks go straight to the given widget, so callers need neither a shown window nor
    // keyboard focus.
    for (int k : keys)
        QTest::keyClick(w, Qt::Key(k));
}

// Digits shift in from the right and pairs are read as hours, minutes and seconds: 1, 2, 3, 0
// becomes 00:12:30. Out-of-range fields are shown as typed and reported as invalid, not corrected,
// as 7500 shows with 75 minutes.
TEST(TimecodeEdit, DigitsFillFromTheRightLikeACalculator)
{
    const struct {
        QList<int> keys;
        const char* shown;
        bool valid;
        int h, m, s;
    } cases[] = {
        {{Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_0}, "00:12:30", true, 0, 12, 30},
        {{Qt::Key_7, Qt::Key_5, Qt::Key_0, Qt::Key_0}, "00:75:00", false, 0, 75, 0},
        {{Qt::Key_2, Qt::Key_4, Qt::Key_0, Qt::Key_0, Qt::Key_0, Qt::Key_0}, "24:00:00", false, 24, 0, 0},
        {{Qt::Key_2, Qt::Key_3, Qt::Key_5, Qt::Key_9, Qt::Key_5, Qt::Key_9}, "23:59:59", true, 23, 59, 59},
        // A seventh digit is ignored.
        {{Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6, Qt::Key_7}, "12:34:56", true, 12, 34, 56},
        // Backspace removes the last digit; with no digits it does nothing.
        {{Qt::Key_Backspace, Qt::Key_4, Qt::Key_5, Qt::Key_Backspace}, "00:00:04", true, 0, 0, 4},
        {{Qt::Key_6, Qt::Key_1, Qt::Key_Delete, Qt::Key_0}, "00:00:60", false, 0, 0, 60},
        {{}, "00:00:00", true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Each case needs a new field, because digits left by the previous one would shift into
        // the result.
        SidebarWidgetTimecodeEdit edit(nullptr, false);
        typeKeys(&edit, c.keys);
        EXPECT_EQ(edit.displayText().toStdString(), c.shown);
        // No case expects 99, so a field that get leaves unwritten is noticed, also where it
        // returns false for an invalid time.
        unsigned char h = 99, m = 99, s = 99, f = 99;
        EXPECT_EQ(edit.get(h, m, s, f), c.valid) << c.shown;
        EXPECT_EQ(edit.isValid(), c.valid) << c.shown;
        EXPECT_EQ(int(h), c.h);
        EXPECT_EQ(int(m), c.m);
        EXPECT_EQ(int(s), c.s);
        // The digits cover hours, minutes and seconds only, so frames come back as zero.
        EXPECT_EQ(int(f), 0);
    }
}

TEST(TimecodeEdit, SetFromEntersTheTimeAsTyped)
{
    SidebarWidgetTimecodeEdit edit(nullptr, true);
    edit.setFrom(9, 5, 0);
    // Leading zeros do not count as typed: 9:05:00 is entered as 9, 0, 5, 0, 0, which makes five
    // digits, and a time of zero leaves none.
    EXPECT_EQ(edit.digitCount(), 5);
    EXPECT_EQ(edit.displayText(), QStringLiteral("09:05:00:00"));
    edit.setFrom(0, 0, 7);
    EXPECT_EQ(edit.digitCount(), 1);
    edit.setFrom(0, 0, 0);
    EXPECT_EQ(edit.digitCount(), 0);
    edit.setDropFrame(true);
    EXPECT_EQ(edit.displayText(), QStringLiteral("00:00:00;00"));
}

TEST(TimecodeEdit, CommitsOnReturnAndOnLostFocusOnlyWhenAsked)
{
    QWidget window;
    auto* edit = new SidebarWidgetTimecodeEdit(&window, false);
    // Both children belong to the window, which deletes them at the end of the test.
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->move(0, 40);
    window.show();
    // Focus moves between the children only take effect in the active window, so the test cannot
    // go on without it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int commits = 0;
    QObject::connect(edit, &SidebarWidgetTimecodeEdit::set, [&] { ++commits; });
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    // Both keys commit, even though no digit has been typed.
    EXPECT_EQ(commits, 2);
    edit->setFocus();
    other->setFocus();
    EXPECT_EQ(commits, 2);
    // From here, losing the focus counts as a commit too; the same move of focus above left the
    // count at 2.
    edit->setOnLostFocus(true);
    edit->setFocus();
    other->setFocus();
    EXPECT_EQ(commits, 3);
    // A disabled field takes no digits.
    edit->setEnabled(false);
    QTest::keyClick(edit, Qt::Key_5);
    EXPECT_EQ(edit->digitCount(), 0);
}

} // namespace
