// The Veltrix fader, the stereo meter's channels with their ballistics and shared hold timer, the
// pan dial's layouts and the level-notification switch. Animations and the hold timer are driven
// by hand: the shared timer is stopped and its timeout fired directly.
#include "AudioTestSupport.h"
#include "ColourPalette.h"
#include "FakeInterfaces.h"
#include "VeltrixAudioPan.h"
#include "VeltrixVUFader.h"
#include "VeltrixVUMeter.h"

#include <QAbstractSlider>
#include <QPaintEvent>
#include <QSignalSpy>

#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

namespace {

// The tests negate this for the fader's silence, which is minus infinity and not a finite bottom
// level. The positive value serves as an extreme clip level.
const double kInf = std::numeric_limits<double>::infinity();

// The timer may not exist yet, or may have been deleted with its owner, so null is accepted here.
// Once it is stopped, only tick() advances the holds and the tick counts become exact.
void stopSharedTimer()
{
    if (QTimer* t = VeltrixPeakHoldTimer::sharedTimer())
        t->stop();
}
// Fires the timeout n times in the calling thread, so all connected holds have advanced when this
// returns. The signal is invoked by name because QTimer keeps its emission private. The null
// assertion leaves only this helper; the calling test carries on after it.
void tick(int n)
{
    QTimer* t = VeltrixPeakHoldTimer::sharedTimer();
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < n; ++i)
        QMetaObject::invokeMethod(t, "timeout", Qt::DirectConnection);
}

// ---- Fader ------------------------------------------------------------------------------------

TEST(VeltrixFader, GridRoundingHalfAwayFromZero)
{
    // The grid is 0.2 dB. For example, -5.13 is 25.65 steps below zero, goes to 26 and gives -5.2,
    // while 0.05 is a quarter step and gives 0. The row 0.3 is the delicate one: in binary
    // floating point 0.3 / 0.2 falls just below 1.5, so plain division and rounding would give 0.2
    // instead of 0.4.
    const struct {
        double in, out;
    } rows[] = {{-0.3, -0.4}, {-0.1, -0.2}, {0.1, 0.2}, {0.3, 0.4}, {0.05, 0.0}, {-5.13, -5.2}, {3.27, 3.2},
                {9.99, 10.0}, {-99.95, -100.0}, {0, 0}};
    for (const auto& r : rows)
        EXPECT_NEAR(VeltrixVUFader::roundToGrid(r.in), r.out, 1e-9) << r.in;
    // Compared exactly and outside the table, because the difference of two infinities is NaN and
    // a tolerance check means nothing there.
    EXPECT_EQ(VeltrixVUFader::roundToGrid(-kInf), -kInf);
}

TEST(VeltrixFader, ScaleAndSetValue)
{
    // The parent is declared before the fader on purpose. Locals are destroyed in reverse order,
    // so the fader detaches itself first and the parent never tries to delete a child that lives
    // on the stack.
    QWidget parent;
    VeltrixVUFader f(&parent);
    EXPECT_EQ(f.range(), 110);
    EXPECT_EQ(f.low(), 0);
    EXPECT_EQ(f.high(), 100);
    EXPECT_EQ(f.slider()->objectName(), QStringLiteral("VeltrixVUFader"));
    f.setRange(-5, 5); // ignored
    EXPECT_EQ(f.range(), 110);
    // The slider counts in hundredths of a scale position: position 33 for -20 dB is step 3300,
    // and the top, position 100, is step 10000. Gains above 10 dB stop at the top, and -100 dB
    // shares step 0 with minus infinity. NaN must stay the last row, since the check after the
    // loop reads the value it leaves.
    const struct {
        double dB;
        int step;
    } rows[] = {{-kInf, 0}, {-100, 0}, {-20, 3300}, {10, 10000}, {25, 10000}, {std::nan(""), 0}};
    for (const auto& r : rows) {
        f.setValue(r.dB, true);
        EXPECT_EQ(f.slider()->value(), r.step) << r.dB;
    }
    EXPECT_EQ(f.value(), -kInf) << "an unreadable gain shows as silence";
}

// The rows form one continuous drag: whether a row emits depends on the value left by the row
// before it, so they can't be reordered freely.
TEST(VeltrixFader, DragRoundsAndEmitsOnlyRealChanges)
{
    QWidget parent;
    VeltrixVUFader f(&parent);
    QSignalSpy moved(&f, &FloatSlider::sliderMoved);
    // Takes the step from the fader's own scale, so the rows can name levels in dB and hold
    // whatever the curve between the marks is.
    auto stepOf = [&](double dB) { return int(std::lround(f.positionOf(dB) * 100)); };
    const struct {
        int step;
        double expected; // dB
        bool emits;
    } rows[] = {
        {0, -kInf, false},               // already at minus infinity
        {stepOf(-5.13), -5.2, true},     {stepOf(-5.13), -5.2, false}, // the same position again
        {stepOf(-5.17), -5.2, false},    // another position on the same grid value
        {stepOf(3.27), 3.2, true},       {stepOf(-40.0), -40.0, true},
        {10000, 10.0, true},             {0, -kInf, true},
    };
    for (const auto& r : rows) {
        // Cleared for each row so that the count below belongs to this move alone.
        moved.clear();
        f.onSliderMoved(r.step);
        if (std::isinf(r.expected))
            EXPECT_EQ(f.value(), r.expected) << r.step;
        else
            EXPECT_NEAR(f.value(), r.expected, 1e-9) << r.step;
        ASSERT_EQ(moved.count(), r.emits ? 1 : 0) << r.step;
        // The signal must carry the rounded value the fader now holds, not the raw level under the
        // handle. The comparison is exact because both should be the same double.
        if (r.emits)
            EXPECT_EQ(moved.first().first().toDouble(), f.value());
    }
}

// With the key held, a drag can only land on minus infinity, -20, -10, 0 or 10 dB in these rows.
// The nearest mark is chosen by slider position, not by distance in dB, which would be useless
// next to minus infinity.
TEST(VeltrixFader, OptionSnapsToGridTiesToLower)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    VeltrixVUFader f(&window);
    audiotest::HeldKey alt(&window, Qt::Key_Alt, Qt::AltModifier);
    // 1650 is half of 3300 and goes to the lower mark; one step more reaches -20 dB. Likewise 4416
    // and 4417 lie on either side of the middle between -20 dB at 33 and -10 dB, which puts -10 dB
    // at about position 55.33.
    const struct {
        int step;
        double expected;
    } rows[] = {{1650, -kInf}, // exactly between minus infinity (0) and -20 dB (33)
                {1651, -20},   {4416, -20}, {4417, -10}, {6000, -10}, {7000, 0}, {9000, 10}, {100, -kInf}};
    for (const auto& r : rows) {
        f.onSliderMoved(r.step);
        EXPECT_EQ(f.value(), r.expected) << r.step;
        EXPECT_EQ(f.slider()->value(), int(std::lround(f.positionOf(r.expected) * 100))) << "the handle moves to it";
    }
}

// A single step is 0.2 dB and a page step 1 dB. Minus infinity lies one step below -100 dB: going
// up from it lands on -100 whatever the step size, and going below -100 lands on it, as -99.5 less
// a page does.
TEST(VeltrixFader, KeyPageAndWheelSteps)
{
    QWidget parent;
    VeltrixVUFader f(&parent);
    QSignalSpy moved(&f, &FloatSlider::sliderMoved);
    // Lies outside the values of QAbstractSlider::SliderAction, so a wheel row can't be mistaken
    // for a slider action.
    enum { Wheel = 100 };
    const struct {
        double start;
        int action; // a slider action, or Wheel with the delta below
        int delta;
        // Only the sign of a wheel delta counts, not its size: 15 moves a whole step just as 120
        // does. A delta of 0 counts as downwards and gives -0.2 from 0 dB.
        double expected;
    } rows[] = {
        {-kInf, QAbstractSlider::SliderSingleStepAdd, 0, -100},
        {-kInf, QAbstractSlider::SliderSingleStepSub, 0, -kInf},
        {-kInf, QAbstractSlider::SliderPageStepAdd, 0, -100},
        {-100, QAbstractSlider::SliderSingleStepSub, 0, -kInf},
        {-99.5, QAbstractSlider::SliderPageStepSub, 0, -kInf},
        {-99.8, QAbstractSlider::SliderSingleStepAdd, 0, -99.6},
        {-3.4, QAbstractSlider::SliderSingleStepAdd, 0, -3.2},
        {0, QAbstractSlider::SliderPageStepSub, 0, -1},
        {9.5, QAbstractSlider::SliderPageStepAdd, 0, 10},
        {10, QAbstractSlider::SliderSingleStepAdd, 0, 10},
        {5, QAbstractSlider::SliderToMinimum, 0, 5},
        {5, QAbstractSlider::SliderToMaximum, 0, 5},
        {10, Wheel, 120, 10},
        {-kInf, Wheel, -120, -kInf},
        {-kInf, Wheel, 15, -100},
        {0, Wheel, 0, -0.2},
        {0, Wheel, -120, -0.2},
    };
    for (const auto& r : rows) {
        f.setValue(r.start, true);
        moved.clear();
        if (r.action == Wheel)
            f.onSliderWheelMoved(r.delta);
        else
            f.onActionTriggered(r.action);
        if (std::isinf(r.expected))
            EXPECT_EQ(f.value(), r.expected) << r.start << " " << r.action;
        else
            EXPECT_NEAR(f.value(), r.expected, 1e-9) << r.start << " " << r.action;
        // Unlike a drag, a step emits once even when the value stays put, as at 10 dB going up or
        // at minus infinity going down. The minimum and maximum actions also emit, with the value
        // unchanged.
        ASSERT_EQ(moved.count(), 1);
        EXPECT_EQ(moved.first().first().toDouble(), f.value());
    }
    // The spy still holds the one signal from the last row, so a count of 1 here means that
    // nothing was added.
    f.onActionTriggered(QAbstractSlider::SliderMove);
    EXPECT_EQ(moved.count(), 1) << "other actions are ignored";

    // Through the slider itself: one step, one signal, and the handle where the value is.
    f.setValue(-6, true);
    moved.clear();
    // QAbstractSlider works out its own new position around the actionTriggered signal. The fader
    // has to override that, or the handle would end up off the position of -5.8 dB or a second
    // change would be reported.
    f.slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_NEAR(f.value(), -5.8, 1e-9);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(f.slider()->value(), int(std::lround(f.positionOf(f.value()) * 100)));
}

// ---- Meter channel ----------------------------------------------------------------------------

class SpyChannel : public VeltrixVUMeterChannel {
public:
    // The second argument gives the channel its clip lamp; the channel built with false in the
    // ClipLamp test never lights one. The fixed height of 240 makes the pixel checks repeatable.
    SpyChannel(QWidget* parent = nullptr)
        : VeltrixVUMeterChannel(parent, true, ColourPalette::kProgramRed, ColourPalette::kYellow,
                                ColourPalette::kGrassGreen, 5, VeltrixAudioMeter::NoTicks, QStringLiteral("L"))
    {
        resize(width(), 240);
    }
    // Collects the regions of all paint events since it was last reset, because one change may be
    // delivered in several events. Tests empty it just before the change they measure.
    QRegion painted;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        painted += e->region();
        VeltrixVUMeterChannel::paintEvent(e);
    }
};

// The fall runs at 85 ms per dB down to -60 dB, and fractions of a millisecond are cut off. From
// -10.5 dB it is 49.5 * 85 = 4207.5, hence 4207; from -59.99 dB it is 0.85 ms, hence 0.
TEST(VeltrixMeterChannel, FallDurations)
{
    const struct {
        double level;
        int ms;
    } rows[] = {{0, 5100}, {-30, 2550}, {-59.99, 0}, {-10.5, 4207}, {-60, 0}};
    for (const auto& r : rows)
        EXPECT_EQ(VeltrixVUMeterChannel::fallDuration(r.level), r.ms) << r.level;
}

// One channel goes through all rows, so each row starts from the bar and animation the previous
// one left. No events are processed in between, so the bar moves only where a row sets the
// animation time.
TEST(VeltrixMeterChannel, RisesDropsAndFalls)
{
    SpyChannel c;
    // Called after the channel is built, since building one creates and starts the shared timer if
    // there is none. Stopping it earlier would not cover that.
    stopSharedTimer();
    // A fall heads for -60 dB, not for the new level. From -20 dB it lasts 40 * 85 = 3400 ms, so
    // at 1700 ms the bar is at -40 although the level is -50. The duration column keeps its last
    // value after a stop, and 0 means that no fall has started yet, so it isn't checked.
    const struct {
        double level;
        int animationTime; // -1: leave the bar animation alone
        double bar;
        bool falling;
        int duration;
    } rows[] = {
        {-20, -1, -20, false, 0},
        {-20.5, -1, -20, false, 0},   // a drop of 0.5 dB is ignored
        {-30, -1, -20, true, 3400},   // a larger one starts the fall from the old level
        {-50, 1700, -40, true, 3400}, // half way down; a lower level leaves the fall alone
        {-45, -1, -40, true, 3400},
        {-35, -1, -35, false, 3400},  // a rise stops it and is shown at once
        {0, -1, 0, false, 3400},
        {-60, 5100, -60, false, 5100}, // silence from 0 dB: 5.1 s to the bottom
        {std::nan(""), -1, -60, false, 5100},
        {12, -1, 0, false, 5100},      // clamped to the top of the scale
    };
    for (const auto& r : rows) {
        c.setLevel(r.level);
        // Setting the time to the full duration ends the animation, which is why the 5100 ms row
        // expects the bar at the bottom and no longer falling.
        if (r.animationTime >= 0)
            c.barAnimation().setCurrentTime(r.animationTime);
        EXPECT_NEAR(c.barLevel(), r.bar, 1e-9) << r.level;
        EXPECT_EQ(c.barAnimation().state() == QAbstractAnimation::Running, r.falling) << r.level;
        if (r.duration)
            EXPECT_EQ(c.barAnimation().duration(), r.duration) << r.level;
    }
}

TEST(VeltrixMeterChannel, PeakHoldsForItsTicks)
{
    SpyChannel c;
    stopSharedTimer();
    c.setLevel(-10);
    EXPECT_EQ(c.peakLevel(), -10);
    EXPECT_EQ(c.holdTimer().level, -10);
    tick(30);
    c.setLevel(-9.995); // not enough to restart the hold
    EXPECT_EQ(c.holdTimer().ticks, 30);
    EXPECT_EQ(c.holdTimer().level, -10);
    c.setLevel(-9.98); // enough
    EXPECT_EQ(c.holdTimer().ticks, 0);
    EXPECT_EQ(c.holdTimer().level, -9.98);
    tick(61);
    EXPECT_FALSE(c.holdTimer().expired);
    c.setLevel(-40);
    EXPECT_EQ(c.peakAnimation().state(), QAbstractAnimation::Stopped) << "the marker waits for the hold";
    EXPECT_EQ(c.peakLevel(), -9.98);
    tick(1);
    EXPECT_TRUE(c.holdTimer().expired);
    tick(5);
    // The count stops at 62 once the hold has expired, so the further ticks leave it alone.
    EXPECT_EQ(c.holdTimer().ticks, 62);
    // Expiry alone doesn't move the marker. The fall starts with the next level that arrives below
    // it, so the same level is set again.
    c.setLevel(-40);
    ASSERT_EQ(c.peakAnimation().state(), QAbstractAnimation::Running);
    EXPECT_EQ(c.peakAnimation().duration(), VeltrixVUMeterChannel::fallDuration(-9.98));
    c.peakAnimation().setCurrentTime(c.peakAnimation().duration());
    EXPECT_NEAR(c.peakLevel(), -60, 1e-9);
    // The held level follows the marker down. If it stayed at -9.98, a later and quieter peak
    // would not count as a rise and would get no hold.
    EXPECT_NEAR(c.holdTimer().level, -60, 1e-9);

    // A rise above the marker stops its fall.
    SpyChannel d;
    stopSharedTimer();
    d.setLevel(-10);
    tick(62);
    d.setLevel(-30);
    ASSERT_EQ(d.peakAnimation().state(), QAbstractAnimation::Running);
    d.peakAnimation().setCurrentTime(d.peakAnimation().duration() / 2);
    // -5 dB is above the level the fall began from, so this is a rise wherever the marker is at
    // half time. It also begins a new hold, which clears the expired flag.
    d.setLevel(-5);
    EXPECT_EQ(d.peakAnimation().state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(d.peakLevel(), -5);
    EXPECT_FALSE(d.holdTimer().expired);
}

// The lamp lights from exactly 0 upwards. It doesn't latch here: the next lower level puts it out
// again, as the row -0.001 after 5 shows. NaN counts as no clip.
TEST(VeltrixMeterChannel, ClipLamp)
{
    SpyChannel c;
    const struct {
        double clip;
        bool on;
    } rows[] = {{-0.01, false}, {0, true}, {5, true}, {-0.001, false}, {kInf, true}, {std::nan(""), false},
                {-kInf, false}};
    for (const auto& r : rows) {
        c.setClipLevel(r.clip);
        EXPECT_EQ(c.clipOn(), r.on) << r.clip;
    }
    VeltrixVUMeterChannel noLamp(nullptr, false, Qt::red, Qt::yellow, Qt::green, 5, VeltrixAudioMeter::NoTicks, "R");
    noLamp.setClipLevel(3);
    EXPECT_FALSE(noLamp.clipOn());
}

TEST(VeltrixMeterChannel, RepaintsOnlyTheChangedStrip)
{
    SpyChannel c;
    stopSharedTimer();
    c.setOn(true);
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    // Delivers the paint events left over from showing the window, so that they don't count
    // towards the first strip.
    QCoreApplication::processEvents();
    // The rows only rise, because a rise is shown at once. A drop would start an animation and
    // repaint a series of strips.
    const struct {
        double from, to;
    } rows[] = {{-60, -30}, {-30, -25}, {-25, -10}};
    for (const auto& r : rows) {
        // Worked out before the level changes and cut to the widget, since a paint event never
        // reaches beyond it.
        const QRect expected = c.stripBetween(r.from, r.to, r.from, r.to) & c.rect();
        c.painted = QRegion();
        c.setLevel(r.to);
        QCoreApplication::processEvents();
        EXPECT_EQ(c.painted.boundingRect(), expected) << r.to;
        // Guards the check above: if the expected strip were nearly the whole bar, a full repaint
        // would pass as well.
        EXPECT_LT(expected.height(), c.barHeight() / 2);
    }
    c.painted = QRegion();
    c.setLevel(-10.001); // less than a pixel: nothing to repaint
    QCoreApplication::processEvents();
    EXPECT_TRUE(c.painted.isEmpty());

    c.painted = QRegion();
    c.setClipLevel(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(c.painted.boundingRect(), c.clipLampRect());
}

TEST(VeltrixMeterChannel, BackgroundOncePerSizeAndGreyWhenOff)
{
    SpyChannel c;
    stopSharedTimer();
    c.setOn(true);
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    // Lifts the bar above all three levels sampled below, so the colours read are those of the lit
    // bar. The later level of -2 keeps that true.
    c.setLevel(-5);
    QCoreApplication::processEvents();
    const int builds = c.backgroundBuilds();
    EXPECT_EQ(builds, 1);
    c.repaint();
    c.setLevel(-2);
    QCoreApplication::processEvents();
    EXPECT_EQ(c.backgroundBuilds(), builds);

    const int x = c.barLeft() + 2;
    const int bottom = c.barTop() + c.barHeight();
    // The lit bar: green low, yellow above -20 dB, red above -9 dB (rows with the segment shade aside).
    auto litAt = [&](double level) {
        const int h = int(c.valueToBarHeight(level, c.barHeight()));
        const audiotest::Grab g(&c);
        QColor a = g.at(x, bottom - h), b = g.at(x, bottom - h - 1);
        return a.lightness() > b.lightness() ? a : b; // the unshaded row of the pair
    };
    EXPECT_TRUE(audiotest::near(litAt(-40), ColourPalette::kGrassGreen, 20)) << litAt(-40);
    EXPECT_TRUE(audiotest::near(litAt(-15), ColourPalette::kYellow, 20)) << litAt(-15);
    EXPECT_TRUE(audiotest::near(litAt(-4), ColourPalette::kProgramRed, 20)) << litAt(-4);

    c.setOn(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(audiotest::near(litAt(-40), ColourPalette::kGrey3, 4)) << litAt(-40);
    EXPECT_TRUE(audiotest::near(litAt(-4), ColourPalette::kGrey3, 4));
    EXPECT_EQ(c.barLevel(), -2) << "an off meter keeps its levels";

    c.resize(c.width(), 300);
    c.repaint();
    // The exact count also means that switching the meter off and grabbing it must not have built
    // a background of their own; only the new height may.
    EXPECT_EQ(c.backgroundBuilds(), builds + 1);
}

TEST(VeltrixMeterChannel, SharedTimerBelongsToTheApplication)
{
    SpyChannel a, b;
    QTimer* t = VeltrixPeakHoldTimer::sharedTimer();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->parent(), QCoreApplication::instance());
    EXPECT_EQ(t->interval(), 16);
    stopSharedTimer();
    // Both counts are set by hand, so ticks that came before the timer was stopped don't matter.
    // The different starts show that one timeout advances each hold by one and keeps their counts
    // apart.
    a.holdTimer().ticks = 0;
    b.holdTimer().ticks = 10;
    tick(3);
    EXPECT_EQ(a.holdTimer().ticks, 3);
    EXPECT_EQ(b.holdTimer().ticks, 13);
    delete t; // as when the application ends: the next hold makes a new timer
    // Null after the deletion, not a dangling pointer. The code that starts a hold depends on this
    // to know that a new timer is needed.
    EXPECT_EQ(VeltrixPeakHoldTimer::sharedTimer(), nullptr);
    SpyChannel c;
    QTimer* renewed = VeltrixPeakHoldTimer::sharedTimer();
    ASSERT_NE(renewed, nullptr);
    EXPECT_TRUE(renewed->isActive());
    EXPECT_EQ(renewed->parent(), QCoreApplication::instance());
    // The new timer is already running, so it has to be stopped again before ticks are counted by
    // hand.
    renewed->stop();
    c.holdTimer().ticks = 0;
    tick(2);
    EXPECT_EQ(c.holdTimer().ticks, 2);
}

// ---- Stereo meter -----------------------------------------------------------------------------

TEST(VeltrixStereoMeter, ClipAreaAndMinValues)
{
    VeltrixStereoVUMeter m(nullptr, ColourPalette::kProgramRed, ColourPalette::kYellow, ColourPalette::kGrassGreen);
    m.resize(m.width(), 200);
    stopSharedTimer();
    m.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
    EXPECT_EQ(m.width(), m.left()->width() + m.right()->width() + 3);
    const QRect clip = m.clipLabel()->geometry();
    // The area is measured from the right edge. As the meter is left + right + 3 wide, its x
    // equals the left width less the right width, so any extra width of the left channel stays
    // outside it.
    EXPECT_EQ(clip, QRect(m.width() - (2 * m.right()->width() + 3), 0, 2 * m.right()->width() + 3, 5));
    // The area covers both lamps.
    for (VeltrixVUMeterChannel* c : {m.left(), m.right()}) {
        // The lamp's rectangle is in the channel's own coordinates and has to be mapped to the
        // meter before it can be compared with the label.
        const QRect lamp(c->mapTo(&m, c->clipLampRect().topLeft()), c->clipLampRect().size());
        EXPECT_TRUE(clip.contains(lamp.center())) << lamp.x();
    }

    QSignalSpy clicked(&m, &VeltrixStereoVUMeter::clipClicked);
    QTest::mouseClick(m.clipLabel(), Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseClick(m.clipLabel(), Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 2);

    m.setClipLevels(0, 1);
    m.setLevels(-5, -8);
    EXPECT_TRUE(m.left()->clipOn());
    EXPECT_TRUE(m.right()->clipOn());
    EXPECT_EQ(m.right()->barLevel(), -8);
    // The lamps go out at once, but the bars don't jump. The right one falls from -8 dB, which
    // takes 52 * 85 = 4420 ms.
    m.setMinValues();
    EXPECT_FALSE(m.left()->clipOn());
    EXPECT_FALSE(m.right()->clipOn());
    EXPECT_EQ(m.left()->barAnimation().state(), QAbstractAnimation::Running) << "the bars fall as after any drop";
    EXPECT_EQ(m.right()->barAnimation().duration(), VeltrixVUMeterChannel::fallDuration(-8));

    m.increaseMeterSize(false);
    EXPECT_FALSE(m.left()->displaysAllTicks());
    m.setOn(true);
    EXPECT_TRUE(m.left()->isOn() && m.right()->isOn());
}

// ---- Level switch -----------------------------------------------------------------------------

// A view that shows levels: registered at most once, as the pages and dialogs do.
class LevelView {
public:
    void show()
    {
        // The flag pairs each AddRef with one Release, so repeated show() or hide() calls can't
        // shift the shared count. The destructor relies on it too: destroying a view that is
        // already hidden releases nothing.
        if (!m_registered)
            VeltrixAudioVULevelNotifications::GetInstance()->AddRef();
        m_registered = true;
    }
    void hide()
    {
        if (m_registered)
            VeltrixAudioVULevelNotifications::GetInstance()->Release();
        m_registered = false;
    }
    ~LevelView() { hide(); }

private:
    bool m_registered = false;
};

TEST(VeltrixLevelSwitch, CountsViews)
{
    auto* s = VeltrixAudioVULevelNotifications::GetInstance();
    // The switch is a single instance shared by all tests. A reference left behind by an earlier
    // one would shift every count below, so the test gives up here.
    ASSERT_EQ(s->count(), 0);
    Fake_IVynSwitcherVeltrixAudioMixer mixer;
    mixer.stub("SetAllLevelNotificationsEnabled", 0);
    s->setInterface(&mixer);
    // Only the changes from 0 to 1 and from 1 to 0 emit and call the mixer. Three AddRef calls
    // therefore make one signal, and the releases to 2 and 1 make none.
    QSignalSpy spy(s, &VeltrixAudioVULevelNotifications::enableNotifications);
    s->AddRef();
    s->AddRef();
    s->AddRef();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.first().first().toBool());
    EXPECT_EQ(s->Release(), 2);
    EXPECT_EQ(s->Release(), 1);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(s->Release(), 0);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_FALSE(spy.last().first().toBool());
    EXPECT_EQ(s->Release(), 0) << "releases beyond zero do nothing";
    EXPECT_EQ(spy.count(), 2);
    const auto calls = mixer.calls();
    ASSERT_EQ(mixer.callCount("SetAllLevelNotificationsEnabled"), 2u);
    // The switch outlives the local mixer, so it must let go of it before the test returns.
    s->setInterface(nullptr);
}

TEST(VeltrixLevelSwitch, RebindingKeepsTheCountAndARebuiltPageRegistersOnce)
{
    auto* s = VeltrixAudioVULevelNotifications::GetInstance();
    ASSERT_EQ(s->count(), 0);
    Fake_IVynSwitcherVeltrixAudioMixer first, second;
    s->setInterface(&first);
    QSignalSpy spy(s, &VeltrixAudioVULevelNotifications::enableNotifications);
    auto page = std::make_unique<LevelView>();
    page->show();
    page->show(); // shown twice, counted once
    EXPECT_EQ(s->count(), 1);
    // A new switcher: the old page goes, the switch is rebound, the new page comes.
    page.reset();
    EXPECT_EQ(s->count(), 0);
    s->setInterface(&second);
    EXPECT_EQ(spy.count(), 2);
    auto rebuilt = std::make_unique<LevelView>();
    rebuilt->show();
    EXPECT_EQ(s->count(), 1);
    EXPECT_EQ(spy.count(), 3);
    s->setInterface(&first); // rebinding emits nothing and keeps the count
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(s->count(), 1);
    rebuilt.reset();
    EXPECT_EQ(s->count(), 0);
    // Each call goes to the mixer bound at that moment. The first gets on and off from the old
    // page, the second gets on from the rebuilt one, and the last off goes to the first again
    // after rebinding: 3 and 1.
    EXPECT_EQ(second.callCount("SetAllLevelNotificationsEnabled"), 1u);
    EXPECT_EQ(first.callCount("SetAllLevelNotificationsEnabled"), 3u);
    s->setInterface(nullptr);
}

// ---- Pan dial ---------------------------------------------------------------------------------

TEST(VeltrixPan, LayoutsAndActive)
{
    for (int size : {0, 1}) {
        SCOPED_TRACE(size);
        VeltrixAudioPan pan(size);
        const bool small = size == 0;
        EXPECT_EQ(pan.size(), small ? QSize(77, 80) : QSize(77, 105));
        const QPoint d = pan.dial()->pos();
        EXPECT_EQ(d, small ? QPoint(17, 7) : QPoint(13, 10));
        const int dialW = pan.dial()->width(), dialH = pan.dial()->height();
        // The box is 65 wide in a panel of 77, which leaves 6 on either side. Its top depends on
        // the dial's height alone, not on the dial's position.
        EXPECT_EQ(pan.valueBox()->geometry(), QRect(6, dialH + (small ? 10 : 25), 65, 22));
        // Measured with the pan's own font, so the expected label positions hold whatever font the
        // platform provides.
        const QFontMetrics fm(VeltrixAudioPan::kLeftRightFont());
        const int lw = fm.horizontalAdvance("L"), rw = fm.horizontalAdvance("R"), fh = fm.height();
        EXPECT_EQ(pan.leftLabel()->size(), QSize(lw, fh));
        EXPECT_EQ(pan.rightLabel()->size(), QSize(rw, fh));
        // The small layout puts the letters beside the dial, level with its bottom edge. The large
        // one centres them on that edge, with the R also centred on the dial's right side; the
        // halves are integer divisions, so odd sizes round down.
        if (small) {
            EXPECT_EQ(pan.leftLabel()->pos(), QPoint(d.x() - lw, d.y() + dialH - fh));
            EXPECT_EQ(pan.rightLabel()->pos(), QPoint(d.x() + dialW, d.y() + dialH - fh));
        } else {
            EXPECT_EQ(pan.leftLabel()->pos(), QPoint(d.x(), d.y() + dialH - fh / 2));
            EXPECT_EQ(pan.rightLabel()->pos(), QPoint(d.x() + dialW - rw / 2, d.y() + dialH - fh / 2));
        }
        EXPECT_EQ(pan.getMinimum(), -100);
        EXPECT_EQ(pan.getMaximum(), 100);
        EXPECT_EQ(pan.dial()->knob()->orientation(), Qt::Horizontal);

        pan.setActive(false);
        EXPECT_FALSE(pan.isEnabled());
        // The casts give the list one element type, without which the braces would not deduce.
        for (QWidget* w : {static_cast<QWidget*>(pan.dial()), static_cast<QWidget*>(pan.valueBox()),
                           static_cast<QWidget*>(pan.leftLabel())})
            EXPECT_FALSE(w->isEnabled());
        pan.setActive(true);
        EXPECT_TRUE(pan.dial()->isEnabled());
        EXPECT_TRUE(pan.valueBox()->isEnabled());
    }
}

TEST(VeltrixPan, PaintsItsRoundedPanel)
{
    VeltrixAudioPan pan(1);
    const audiotest::OwnPaint own(&pan);
    // Samples the middle column of the 77 x 105 panel, five rows above its lower end. The corner
    // checked next lies inside the widget's rectangle but outside the rounded shape.
    EXPECT_TRUE(audiotest::near(own.at(38, 100), ColourPalette::kThunderstormGrey, 6)) << own.at(38, 100);
    EXPECT_FALSE(audiotest::near(own.at(0, 0), ColourPalette::kThunderstormGrey, 6)) << "the corner is rounded off";
}

} // namespace
