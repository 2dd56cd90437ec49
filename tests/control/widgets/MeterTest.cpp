/*
 * Tests the audio controls from the inside out: the decaying peak hold, the stereo meter that
 * draws two of them, the fader with its dB taper, the draggable label and the slider with an entry
 * field. Peak holds tick on one timer shared by the whole application, so the meter fixture stops
 * it and drives the holds by hand, then starts it again for later tests. The meter is checked by
 * counting paint events and by reading pixels from a grabbed image. The fader, label and entry
 * field are driven with synthetic input events or direct slot calls, and their signals are
 * recorded with spies.
 */
#include "ColourPalette.h"
#include "Meters.h"
#include "WidgetTestSupport.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QtTest/qtestspontaneevent.h>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Levels are in dB, where silence is minus infinity rather than a large negative number.
const double kInf = std::numeric_limits<double>::infinity();

// ---- peak holds ---------------------------------------------------------------------------------

TEST(LevelDecayTest, HoldsForHalfASecondThenFalls)
{
    // No event loop runs in this test, so the shared timer cannot slip in ticks between the direct
    // calls.
    LevelDecay hold;
    EXPECT_EQ(hold.level(), -kInf);
    hold.updateLevel(-10);
    for (int i = 0; i < 19; ++i) {
        hold.onTimeout();
        ASSERT_EQ(hold.level(), -10) << "tick " << i + 1;
    }
    hold.onTimeout(); // 20th tick: 500 ms
    // Each falling tick takes off about 0.88235 dB, and the 20th tick is already the first of
    // them.
    EXPECT_NEAR(hold.level(), -10.88235, 1e-4);
    for (int i = 20; i < 60; ++i)
        hold.onTimeout();
    // After 60 ticks, 41 of them have fallen: 41 x 0.88235 is about 36.18 dB below -10.
    EXPECT_NEAR(hold.level(), -46.18, 0.01);
    EXPECT_EQ(hold.peakLevel(), -10);

    // It falls until below -60 and then stays.
    for (int i = 0; i < 100; ++i)
        hold.onTimeout();
    // The fall stops at the first step under -60. From -10 that is step 57, at about -60.29, so
    // the end value is less than one step below -60.
    const double floor = hold.level();
    EXPECT_LT(floor, -60);
    EXPECT_GT(floor, -61);
    hold.onTimeout();
    EXPECT_EQ(hold.level(), floor);
}

TEST(LevelDecayTest, SmallRisesDoNotRestartTheHold)
{
    LevelDecay hold;
    hold.updateLevel(-10);
    for (int i = 0; i < 15; ++i)
        hold.onTimeout();
    // A rise this small moves the level and the peak, but a signal that creeps upward must not
    // keep the hold alive for ever.
    hold.updateLevel(-9.995); // +0.005 dB: raised, but the hold time runs on
    EXPECT_EQ(hold.level(), -9.995);
    EXPECT_EQ(hold.peakLevel(), -9.995);
    for (int i = 0; i < 5; ++i)
        hold.onTimeout();
    // 15 + 5 ticks make 20 since the first update, so the fall has begun; a restarted hold would
    // still be at -9.995.
    EXPECT_LT(hold.level(), -9.995);

    hold.updateLevel(-3); // a real rise restarts it
    for (int i = 0; i < 19; ++i)
        hold.onTimeout();
    // 19 ticks after the rise to -3 it is still held, which proves that the count began again.
    EXPECT_EQ(hold.level(), -3);
    hold.updateLevel(-20); // lower levels are ignored
    EXPECT_EQ(hold.level(), -3);

    // reset() drops the level to silence but keeps the peak, and a tick on a silent hold changes
    // nothing.
    hold.reset();
    EXPECT_EQ(hold.level(), -kInf);
    EXPECT_EQ(hold.peakLevel(), -3);
    hold.onTimeout();
    EXPECT_EQ(hold.level(), -kInf);
}

TEST(LevelDecayTest, SharedTimerIsTheApplicationsChild)
{
    LevelDecay a;
    LevelDecay b;
    QTimer* t = LevelDecay::sharedTimer();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->parent(), QCoreApplication::instance());
    // 25 ms a tick is what makes the 20 ticks above half a second.
    EXPECT_EQ(t->interval(), 25);
    EXPECT_TRUE(t->isActive());
    // Once the timer is gone (the restart loop's application went with it) the next hold makes one.
    delete t;
    // Asking for the timer does not create it; constructing a LevelDecay does, as the next lines
    // show.
    EXPECT_EQ(LevelDecay::sharedTimer(), nullptr);
    LevelDecay c;
    ASSERT_NE(LevelDecay::sharedTimer(), nullptr);
    EXPECT_TRUE(LevelDecay::sharedTimer()->isActive());
}

// ---- stereo meter -------------------------------------------------------------------------------

// Counts the meter's paint events.
class CountingMeter : public StereoVUMeter {
public:
    CountingMeter() : StereoVUMeter(nullptr, ColourPalette::kRed, ColourPalette::kYellow, ColourPalette::kGreen) {}
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        // Counted before the base class draws, so each paint event adds one whatever it paints.
        ++paints;
        StereoVUMeter::paintEvent(e);
    }
};

// Shows a real 15x200 meter and lets each test count its repaints. The meter is a member, so it
// and its holds exist before SetUp runs and the shared timer is there to be stopped.
class MeterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Holds tick only when a test says so.
        LevelDecay::sharedTimer()->stop();
        meter.resize(15, 200);
        meter.show();
        // A window that is not exposed gets no paint events, and the counts would then say
        // nothing.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&meter));
        // Uses up the paints caused by showing the window, so that a test starts from a quiet
        // meter.
        settle();
    }
    // The timer belongs to the application and not to this fixture; left stopped, it would stay so
    // for tests that expect it to be active.
    void TearDown() override { LevelDecay::sharedTimer()->start(); }
    // Lets pending repaints happen and returns how many there were.
    int settle()
    {
        // The second pass over the event queue handles paint requests that were posted during the
        // first.
        const int before = meter.paints;
        QApplication::processEvents();
        QApplication::processEvents();
        return meter.paints - before;
    }
    // Grabbing runs paintEvent as well and raises the count, so repaint checks rely on settle(),
    // which takes its own starting count.
    QImage shot() { return meter.grab().toImage().convertToFormat(QImage::Format_ARGB32); }
    // Takes logical coordinates: at ratio 2 the point (2, 5) is read from image pixel (4, 10).
    QRgb at(const QImage& img, int x, int y) { return img.pixel(x * testRatio(), y * testRatio()); }

    CountingMeter meter;
};

TEST_F(MeterTest, GeometryGradientAndColours)
{
    EXPECT_EQ(meter.width(), 15);
    EXPECT_EQ(meter.clipArea()->geometry(), QRect(0, 0, 15, 10));
    const QGradientStops stops = meter.gradient().stops();
    ASSERT_EQ(stops.size(), 4);
    // Position 0 is the top of the scale and 1 the bottom. Two stops per colour change give short
    // blends, from 0.195 to 0.255 and from 0.47 to 0.53, with plain colour between them.
    const double pos[] = {0.195, 0.255, 0.47, 0.53};
    const QColor colours[] = {ColourPalette::kRed, ColourPalette::kYellow, ColourPalette::kYellow, ColourPalette::kGreen};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(stops[i].first, pos[i], 1e-9);
        EXPECT_EQ(stops[i].second, colours[i]);
    }
    EXPECT_DOUBLE_EQ(meter.getGradientPos(0), 0);
    EXPECT_DOUBLE_EQ(meter.getGradientPos(-60), 1);
    // The scale is not linear in dB: -20 is a third of the way down from 0 to -60, yet fills half
    // the bar. Values above the top fill it completely and silence gives zero height.
    EXPECT_DOUBLE_EQ(meter.valueToBarHeight(-20, 100), 50);
    EXPECT_DOUBLE_EQ(meter.valueToBarHeight(6, 100), 100);
    EXPECT_DOUBLE_EQ(meter.valueToBarHeight(-kInf, 100), 0);

    EXPECT_EQ(meter.valueToBarColour(-5), ColourPalette::kGrey3); // not on yet
    meter.setOn(true);
    EXPECT_EQ(meter.valueToBarColour(-5), ColourPalette::kRed);
    // Limits belong to the lower colour: -9 is already yellow and -20 already green, while -19.9
    // is still yellow.
    EXPECT_EQ(meter.valueToBarColour(-9), ColourPalette::kYellow);
    EXPECT_EQ(meter.valueToBarColour(-19.9), ColourPalette::kYellow);
    EXPECT_EQ(meter.valueToBarColour(-20), ColourPalette::kGreen);

    // Holds start at the bottom of the scale.
    EXPECT_EQ(meter.leftHold().level(), -60);
    EXPECT_EQ(meter.rightHold().level(), -60);
    // The bars end one text line above the widget's lower edge, so this row moves with the font's
    // height.
    EXPECT_EQ(meter.bottomRow(), 200 - 1 - QFontMetrics(StereoVUMeter::meterFont()).height());
}

TEST_F(MeterTest, RepaintsOnlyWhenABarOrHoldMovesAPixel)
{
    meter.setLevels(-20, -30);
    EXPECT_GE(settle(), 1);
    // Without this second call the hold's late comparison could cause a paint that the next check
    // would blame on unchanged levels.
    meter.setLevels(-20, -30); // the holds' rise is compared one call later
    settle();
    // The same levels, and changes too small to move a pixel, paint nothing.
    meter.setLevels(-20, -30);
    EXPECT_EQ(settle(), 0);
    meter.setLevels(-20.0001, -30.0001);
    EXPECT_EQ(settle(), 0);
    // Levels below the bottom all draw an empty bar.
    meter.setLevels(-kInf, -kInf);
    EXPECT_GE(settle(), 1);
    // -90 and -75 lie below the -60 bottom of the scale, so both give a bar of zero height like
    // silence does.
    meter.setLevels(-90, -75);
    EXPECT_EQ(settle(), 0);
    // A change of a whole pixel on one side repaints.
    const int span = meter.barSpan();
    // The steps below are only sure to move whole pixels when the bars are long enough.
    ASSERT_GT(span, 50);
    meter.setLevels(-10, -kInf);
    EXPECT_GE(settle(), 1);
    meter.setLevels(-50, -kInf);
    EXPECT_GE(settle(), 1);
    meter.setLevels(-50, -kInf);
    EXPECT_EQ(settle(), 0);

    // A decaying hold repaints although the levels stay; a hold that stays costs nothing.
    for (int i = 0; i < 30; ++i)
        meter.leftHold().onTimeout();
    // 30 manual ticks pass the 20-tick hold time, so the left hold has fallen; setLevels is what
    // notices this and asks for the repaint.
    meter.setLevels(-50, -kInf);
    EXPECT_GE(settle(), 1);
    meter.setLevels(-50, -kInf);
    EXPECT_EQ(settle(), 0);

    EXPECT_TRUE(meter.isBarHeightDifferent(-20, -10, span));
    EXPECT_FALSE(meter.isBarHeightDifferent(-20, -20.00001, span));
    // 0 and 6 both fill the bar, and -60 and silence both leave it empty, so neither pair differs
    // in pixels.
    EXPECT_FALSE(meter.isBarHeightDifferent(0, 6, span));
    EXPECT_FALSE(meter.isBarHeightDifferent(-60, -kInf, span));
}

TEST_F(MeterTest, ClipLights)
{
    QSignalSpy clicked(&meter, &StereoVUMeter::clipClicked);
    // The light comes on at exactly 0 dB; -0.1 is still below it.
    meter.setClipLevels(-0.1, 0);
    EXPECT_FALSE(meter.leftClip());
    EXPECT_TRUE(meter.rightClip());
    EXPECT_GE(settle(), 1);
    // The lights are unchanged, so the same levels must not cause another paint.
    meter.setClipLevels(-0.1, 0);
    EXPECT_EQ(settle(), 0);

    meter.setOn(true);
    meter.update();
    settle();
    QImage img = shot();
    // x = 10 lies in the right channel and x = 2 in the left; row 2 is inside the ten-row clip
    // area at the top.
    EXPECT_TRUE(sameRgba(at(img, 10, 2), ColourPalette::kRed));
    EXPECT_TRUE(sameRgba(at(img, 2, 2), ColourPalette::kBlack3));

    // The click lands on the child widget, but the signal comes from the meter.
    QTest::mouseClick(meter.clipArea(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 1);

    // Puts out the clip lights and returns the holds to the bottom of the scale in one call.
    meter.setMinValues();
    EXPECT_FALSE(meter.rightClip());
    EXPECT_EQ(meter.leftHold().level(), -60);
}

TEST_F(MeterTest, PaintsBarsHoldsAndGreyWhenOff)
{
    // The bar's lowest row is C, so a bar of h rows covers C + 1 - h up to C, and C - h is the
    // first row above it. The pixel checks below all follow from this.
    const int C = meter.bottomRow();
    const int N = meter.barSpan();
    meter.setOn(true);
    meter.setLevels(-5, -30);
    settle();
    QImage img = shot();
    // Heights are cut to whole pixels, as the sample rows need; rounding up could put a sample one
    // row outside the bar.
    const int hL = int(meter.valueToBarHeight(-5, N));
    const int hR = int(meter.valueToBarHeight(-30, N));
    // Frames in black on columns 0 and 4; bars inside.
    EXPECT_TRUE(sameRgba(at(img, 0, C - 5), ColourPalette::kBlack));
    EXPECT_TRUE(sameRgba(at(img, 4, C - 5), ColourPalette::kBlack));
    // The bottom of a lit bar is green, the top of a high one red; above the bar is unlit.
    EXPECT_TRUE(sameRgba(at(img, 2, C), ColourPalette::kGreen));
    // One row below the top edge of the left bar, still well inside the red part for -5 dB.
    EXPECT_TRUE(sameRgba(at(img, 2, C + 1 - hL + 1), ColourPalette::kRed));
    EXPECT_TRUE(sameRgba(at(img, 2, C - hL), ColourPalette::kBlack3));
    EXPECT_TRUE(sameRgba(at(img, 10, C - hR), ColourPalette::kBlack3));
    EXPECT_TRUE(sameRgba(at(img, 10, C + 1 - hR), ColourPalette::kGreen));

    // The right channel drops: its hold stays above the bar as a two-row marker in the colour of
    // its peak.
    meter.setLevels(-5, -50);
    settle();
    img = shot();
    // The timer is stopped, so the right hold is still at -30 while the bar has dropped to -50.
    // The marker takes rows C + 1 - hh and C + 2 - hh, and the row above it is unlit.
    const int hh = int(meter.valueToBarHeight(-30, N));
    EXPECT_TRUE(sameRgba(at(img, 10, C + 1 - hh), ColourPalette::kGreen));
    EXPECT_TRUE(sameRgba(at(img, 10, C + 2 - hh), ColourPalette::kGreen));
    EXPECT_TRUE(sameRgba(at(img, 10, C - hh), ColourPalette::kBlack3));

    meter.setOn(false);
    meter.update();
    settle();
    img = shot();
    // Switched off, the meter keeps its levels and draws bars and hold markers in grey.
    EXPECT_TRUE(sameRgba(at(img, 2, C), ColourPalette::kGrey3));
    EXPECT_TRUE(sameRgba(at(img, 2, C + 1 - hL + 1), ColourPalette::kGrey3));
    EXPECT_TRUE(sameRgba(at(img, 10, C + 1 - hh), ColourPalette::kGrey3));
}

// ---- VU fader -----------------------------------------------------------------------------------

class FaderTest : public ::testing::Test {
protected:
    // Puts the fader in a visible host window, since mouse and key events need real geometry and a
    // shown widget.
    void SetUp() override
    {
        host.resize(60, 260);
        fader = new VUFader(&host);
        fader->setGeometry(10, 10, 40, 240);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    // Deleting a child removes it from its parent, so the host does not delete it a second time.
    void TearDown() override { delete fader; }
    QSlider* slider() { return fader->slider(); }

    QWidget host;
    VUFader* fader = nullptr;
};

TEST_F(FaderTest, ConstructionAndProgrammaticMovesAreSilent)
{
    EXPECT_EQ(slider()->objectName(), "VUFader");
    EXPECT_DOUBLE_EQ(fader->value(), 0);
    // The taper puts 0 dB at position 86.96 of 100. The slider counts hundredths of a position,
    // which gives 8696.
    EXPECT_NEAR(fader->position(), 86.96, 0.005);
    EXPECT_EQ(slider()->value(), 8696);
    // 66 dB is the distance from -60 to +6; silence sits below that, at position 0.
    EXPECT_EQ(fader->range(), 66);
    EXPECT_EQ(fader->low(), 0);
    EXPECT_EQ(fader->high(), 100);
    fader->setRange(-10, 10); // the taper decides the range
    EXPECT_EQ(fader->range(), 66);

    // Set up before the setValue calls, so the zero at the end covers both of them.
    QSignalSpy moved(fader, &FloatSlider::sliderMoved);
    fader->setValue(-20);
    EXPECT_EQ(slider()->value(), 4350);
    fader->setValue(-kInf);
    EXPECT_EQ(slider()->value(), 0);
    EXPECT_EQ(fader->value(), -kInf);
    EXPECT_EQ(moved.count(), 0);
}

TEST_F(FaderTest, StepsPagesAndWheel)
{
    QSignalSpy moved(fader, &FloatSlider::sliderMoved);
    // One slider action: the value before it, the action, and the value expected after it.
    struct Case {
        double from;
        int action;
        double to;
    };
    // A single step is 0.2 dB and a page step 1 dB, with the result rounded to 0.2. Going up from
    // silence lands on -60, and a result below -60 becomes silence: -59.5 less 1 is -60.5. The top
    // is +6. The jumps to minimum and maximum leave the value alone.
    const Case cases[] = {
        {-kInf, QAbstractSlider::SliderSingleStepAdd, -60},
        {-60, QAbstractSlider::SliderSingleStepSub, -kInf},
        {-kInf, QAbstractSlider::SliderSingleStepSub, -kInf},
        {0, QAbstractSlider::SliderSingleStepAdd, 0.2},
        {0, QAbstractSlider::SliderSingleStepSub, -0.2},
        {-10.2, QAbstractSlider::SliderPageStepAdd, -9.2},
        {-3, QAbstractSlider::SliderPageStepSub, -4},
        {-60.4, QAbstractSlider::SliderPageStepAdd, -59.4},
        {-60.5, QAbstractSlider::SliderPageStepAdd, -59.6}, // -59.5 rounds away from zero
        {-59.5, QAbstractSlider::SliderPageStepSub, -kInf},
        {5.5, QAbstractSlider::SliderPageStepAdd, 6},
        {6, QAbstractSlider::SliderSingleStepAdd, 6},
        {-12.4, QAbstractSlider::SliderToMinimum, -12.4},
        {-12.4, QAbstractSlider::SliderToMaximum, -12.4},
    };
    for (const Case& c : cases) {
        fader->setValue(c.from);
        // Setting the start value should be silent, but clearing here keeps the count to the
        // action alone.
        moved.clear();
        fader->onActionTriggered(c.action);
        const double expected = c.to;
        // Infinity needs an exact comparison: the difference of two infinities is not a number and
        // would fail EXPECT_NEAR.
        if (std::isinf(expected)) {
            EXPECT_EQ(fader->value(), expected) << c.from << " action " << c.action;
        } else {
            EXPECT_NEAR(fader->value(), expected, 1e-9) << c.from << " action " << c.action;
        }
        // One signal is sent even when the value cannot change, as for 6 stepping up to 6.
        ASSERT_EQ(moved.count(), 1) << c.from << " action " << c.action;
        EXPECT_EQ(moved[0][0].toDouble(), fader->value());
    }
    moved.clear();
    // These two actions carry no step, so they must not emit; drags are reported through
    // onSliderMoved instead.
    fader->onActionTriggered(QAbstractSlider::SliderMove);
    fader->onActionTriggered(QAbstractSlider::SliderNoAction);
    EXPECT_EQ(moved.count(), 0);

    // The wheel over the fader: 0.2 dB a notch, up to +6.
    fader->setValue(5.9);
    // An angle delta of 120 is one notch of a common wheel. 5.9 + 0.2 would be 6.1, so the first
    // notch already meets the +6 limit.
    QWheelEvent up(QPointF(5, 100), slider()->mapToGlobal(QPoint(5, 100)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider(), &up);
    EXPECT_DOUBLE_EQ(fader->value(), 6);
    QApplication::sendEvent(slider(), &up);
    EXPECT_DOUBLE_EQ(fader->value(), 6);
    QWheelEvent down(QPointF(5, 100), slider()->mapToGlobal(QPoint(5, 100)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider(), &down);
    EXPECT_DOUBLE_EQ(fader->value(), 5.8);
}

TEST_F(FaderTest, SliderRound)
{
    // Rounds to the nearest 0.2 with halves away from zero: -0.1 is half a step and becomes -0.2,
    // while 0.09 falls short of half and becomes 0.
    EXPECT_DOUBLE_EQ(fader->sliderRound(-0.1), -0.2);
    EXPECT_DOUBLE_EQ(fader->sliderRound(0.09), 0.0);
    EXPECT_DOUBLE_EQ(fader->sliderRound(0.1), 0.2);
    EXPECT_DOUBLE_EQ(fader->sliderRound(-12.33), -12.4);
    EXPECT_EQ(fader->sliderRound(-kInf), -kInf);
    // With a rounding of 1 the grid is whole dB, and -2.5 again goes away from zero to -3.
    fader->setSliderRounding(1);
    EXPECT_DOUBLE_EQ(fader->sliderRound(-2.5), -3);
    EXPECT_DOUBLE_EQ(fader->sliderRound(2.49), 2);
}

// Drags the fader's handle from its current place to a slider step, as the operator does.
void dragTo(QSlider* slider, int step, Qt::KeyboardModifiers mods)
{
    // Filled in by hand because QSlider's own initStyleOption is protected. The style needs these
    // values to say where the handle is.
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->sliderPosition();
    opt.sliderValue = slider->value();
    // A vertical slider has its maximum at the top, which the style treats as upside down; without
    // this the handle would be looked for at the mirrored place.
    opt.upsideDown = slider->orientation() == Qt::Vertical;
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
    const QPoint start = handle.center();
    QTest::mousePress(slider, Qt::LeftButton, mods, start);
    // Fails if the press missed the handle, since the moves below would then drag nothing.
    ASSERT_TRUE(slider->isSliderDown());
    // One pixel at a time until the handle reaches the wanted step.
    const int dy = slider->sliderPosition() < step ? -1 : 1; // up is higher on a vertical slider
    // The limit ends the loop if the step cannot be reached; 399 pixels are more than the height
    // of the 240-pixel fader.
    for (int i = 1; i < 400; ++i) {
        const QPoint at(start.x(), start.y() + dy * i);
        QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, mods);
        // Marks the event as coming from the window system, so that the application updates its
        // mouse and modifier state. It goes through notify() because sendEvent() would clear the
        // mark.
        QSpontaneKeyEvent::setSpontaneous(&move);
        qApp->notify(slider, &move);
        if (dy < 0 ? slider->sliderPosition() >= step : slider->sliderPosition() <= step)
            break;
    }
}

TEST_F(FaderTest, DragRoundsAndEmitsOnlyForRealMoves)
{
    QSignalSpy moved(fader, &FloatSlider::sliderMoved);
    fader->setValue(-20);
    // Step 6000 is position 60; the drag may stop slightly past it, so the checks below use the
    // handle's actual position.
    dragTo(slider(), 6000, Qt::NoModifier);
    ASSERT_GE(moved.count(), 1);
    const double last = moved.last()[0].toDouble();
    EXPECT_DOUBLE_EQ(last, fader->value());
    // Kept to 0.2 dB.
    EXPECT_NEAR(last * 5, std::round(last * 5), 1e-9);
    // The value follows the handle's position.
    EXPECT_NEAR(fader->value(), fader->sliderRound(fader->conversion().toX(slider()->sliderPosition() / 100.0)), 1e-9);
    QTest::mouseRelease(slider(), Qt::LeftButton);

    // A handle movement within the same 0.2 dB emits nothing.
    moved.clear();
    fader->setValue(0);
    const int pos = slider()->value();
    // Step 8697 still rounds to 0 dB, so the value has not changed and nothing may be reported.
    fader->onSliderMoved(pos + 1);
    EXPECT_EQ(moved.count(), 0);
}

TEST_F(FaderTest, OptionSnapsToTheNearestGridPoint)
{
    VUFaderConversion c;
    QSignalSpy moved(fader, &FloatSlider::sliderMoved);
    // The expected points are +6, 0, -6, -9, -20 and silence. Nearness is measured in fader
    // position and not in dB, so -40 goes to silence rather than to -20. The positions come from
    // the conversion itself and follow the taper.
    const struct {
        double position; // fader position 0..100
        double snapped;
    } cases[] = {
        {c.toY(-8), -9},
        {c.toY(-6.5), -6},
        {(c.toY(-9) + c.toY(-6)) / 2, -9}, // halfway goes to the lower point
        {c.toY(2), 0},
        {c.toY(5), 6},
        {c.toY(-40), -kInf},
        {c.toY(-30), -20},
    };
    for (const auto& k : cases) {
        // -12.4 is not on the grid, so each case really changes the value and must emit exactly
        // once.
        fader->setValue(-12.4);
        moved.clear();
        // The Option key held while the handle moves.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QSpontaneKeyEvent::setSpontaneous(&press);
        qApp->notify(&host, &press);
        // The fader can see the key only through the application's modifier state, so the test
        // first makes sure that the synthetic press reached it.
        ASSERT_TRUE(QGuiApplication::keyboardModifiers() & Qt::AltModifier);
        // Steps are 1/100 of a position unit.
        fader->onSliderMoved(int(std::floor(k.position * 100 + 0.5)));
        // Clears the modifier again; a key left down would affect the next case and the tests
        // after it.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QSpontaneKeyEvent::setSpontaneous(&release);
        qApp->notify(&host, &release);
        EXPECT_EQ(fader->value(), k.snapped) << k.position;
        ASSERT_EQ(moved.count(), 1) << k.position;
        EXPECT_EQ(moved[0][0].toDouble(), k.snapped);
        // Forced: the handle jumps to the point.
        EXPECT_EQ(slider()->value(), int(std::round(c.toY(k.snapped) * 100)));
    }
}

// ---- slide label --------------------------------------------------------------------------------

TEST(SlideLabelTest, ReportsDragsAlongItsOrientation)
{
    SlideLabel label("Gain");
    label.resize(80, 40);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    EXPECT_EQ(label.cursor().shape(), Qt::SizeHorCursor);
    EXPECT_TRUE(label.testAttribute(Qt::WA_MouseTracking));
    QSignalSpy changed(&label, &SlideLabel::slideChanged);
    QSignalSpy changing(&label, &SlideLabel::slideIsChanging);

    // Sends one mouse event with explicit coordinates. The button argument is the one that changed
    // and the buttons argument those still held, which the label needs to tell a slide from plain
    // hovering.
    auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, pos, label.mapToGlobal(pos.toPoint()), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&label, &e);
    };
    send(QEvent::MouseButtonPress, QPointF(10.4, 10), Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(changing.count(), 1);
    EXPECT_TRUE(changing[0][0].toBool());
    send(QEvent::MouseMove, QPointF(17.6, 30), Qt::NoButton, Qt::LeftButton);
    // Movement is measured from the previous position, not from the press: 15 - 18 is -3. The
    // large vertical jumps count for nothing while the label is horizontal.
    send(QEvent::MouseMove, QPointF(15, 2), Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].toDouble(), 8); // 18 - 10, rounded positions
    EXPECT_EQ(changed[1][0].toDouble(), -3);
    // A second button pressed and released keeps the slide going.
    send(QEvent::MouseButtonPress, QPointF(15, 2), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    send(QEvent::MouseButtonRelease, QPointF(15, 2), Qt::RightButton, Qt::LeftButton);
    EXPECT_EQ(changing.count(), 1);
    send(QEvent::MouseButtonRelease, QPointF(15, 2), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(changing.count(), 2);
    EXPECT_FALSE(changing[1][0].toBool());
    // Mouse tracking delivers moves without a button too; once the slide has ended they must not
    // report changes.
    send(QEvent::MouseMove, QPointF(40, 2), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(changed.count(), 2);

    label.setOrientation(Qt::Vertical);
    EXPECT_EQ(label.cursor().shape(), Qt::SizeVerCursor);
    label.setTriggerButtons(Qt::RightButton);
    // With the right button as trigger, a left press no longer starts a slide and its release does
    // not end one.
    send(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(label.isSliding());
    send(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(changing.count(), 2);
    send(QEvent::MouseButtonPress, QPointF(5, 5), Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseMove, QPointF(5, 10), Qt::NoButton, Qt::RightButton);
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed[2][0].toDouble(), 5); // downward is positive

    // Called with the right button still held, so init() must end a running slide as well as
    // restore the orientation.
    label.init();
    EXPECT_EQ(label.orientation(), Qt::Horizontal);
    EXPECT_FALSE(label.isSliding());
}

// ---- slider with entry field --------------------------------------------------------------------

TEST(SliderLineEditTest, ValueLimitsAndSignals)
{
    SliderLineEdit edit;
    EXPECT_EQ(edit.height(), 25);
    EXPECT_EQ(edit.slider()->width(), 175);
    EXPECT_EQ(edit.lineEdit()->width(), 62);
    // -1 stands for "no value set yet", below anything the validator accepts.
    EXPECT_EQ(edit.value(), -1);
    // The slider's scale and the highest allowed value are separate: the slider runs to 100, but
    // values stop at 50.
    edit.setMaximumRange(100);
    edit.setMaximumValue(50);
    EXPECT_EQ(edit.slider()->maximum(), 100);
    EXPECT_EQ(edit.validator()->top(), 50);
    QSignalSpy changed(&edit, &SliderLineEdit::valueChanged);

    // Clamped to 50 before it is stored, so field, slider and signal all show 50, and setting 50
    // again is no change.
    edit.setValue(75);
    EXPECT_EQ(edit.value(), 50);
    EXPECT_EQ(edit.lineEdit()->text(), "50");
    EXPECT_EQ(edit.slider()->value(), 50);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toInt(), 50);
    edit.setValue(50);
    EXPECT_EQ(changed.count(), 1);

    // Typing in the field and moving the slider set the value.
    edit.lineEdit()->setText("12");
    EXPECT_EQ(edit.value(), 12);
    EXPECT_EQ(edit.slider()->value(), 12);
    // A text that is not a number leaves the last good value in place.
    edit.lineEdit()->setText("abc");
    EXPECT_EQ(edit.value(), 12);
    edit.slider()->setValue(33);
    EXPECT_EQ(edit.value(), 33);
    EXPECT_EQ(edit.lineEdit()->text(), "33");
    EXPECT_EQ(changed.last()[0].toInt(), 33);

    // Disabling clears the field but keeps the value.
    const int before = changed.count();
    edit.setEnabled(false);
    EXPECT_TRUE(edit.lineEdit()->text().isEmpty());
    EXPECT_EQ(edit.value(), 33);
    // Enabling fills the field from the kept value, and neither switch may look like a change to
    // listeners.
    edit.setEnabled(true);
    EXPECT_EQ(edit.lineEdit()->text(), "33");
    EXPECT_EQ(changed.count(), before);
}

TEST(SliderLineEditTest, FixupClampsToTheValidatorRange)
{
    SliderLineEditPrivate::IntValidator v;
    v.setRange(0, 50);
    // "1e3" is read as 1000 and clamped to 50, and "20," loses its open decimal mark. "junk" and
    // the empty text stay as they are, because no shown value has been given to the validator yet.
    const struct {
        const char* in;
        const char* out;
    } rows[] = {{"75", "50"}, {"-3", "0"}, {"20", "20"}, {"20,", "20"}, {"junk", "junk"}, {"", ""}, {"1e3", "50"}};
    for (const auto& r : rows) {
        QString t = r.in;
        v.fixup(t);
        EXPECT_EQ(t, QString::fromLatin1(r.out)) << r.in;
    }
    // Typed past the range, every key is kept for the clamp: never 7 for "75" or 3 for "-3".
    for (const char* typed : {"75", "-3", "1e3", "150"}) {
        QString t = QString::fromLatin1(typed);
        int pos = t.size();
        // Intermediate lets the keys stay in the field while keeping the text uncommitted until
        // fixup has clamped it.
        EXPECT_EQ(v.validate(t, pos), QValidator::Intermediate) << typed;
    }
    // A text without a whole number becomes the shown value.
    v.setShownText(QStringLiteral("12"));
    for (const char* in : {"", "+", ",", "junk"}) {
        QString t = QString::fromLatin1(in);
        v.fixup(t);
        EXPECT_EQ(t, QStringLiteral("12")) << in;
    }
}

// The field emptied with the keyboard, keys typed and committed with Return or by the focus moving
// on: a text without a number changes nothing and shows the value again; a decimal mark takes no
// digit after it, so a leading mark (",5" is "0,5") keeps the value too.
TEST(SliderLineEditTest, ATextWithoutANumberChangesNothingAndShowsTheValueAgain)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new SliderLineEdit(&window);
    // A second field gives the focus somewhere to go in the cases that commit by leaving.
    auto* next = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(next);
    edit->setMaximumRange(480);
    edit->setMaximumValue(480);
    window.show();
    QApplication::setActiveWindow(&window);
    // Keyboard focus exists only in an active window, and without it the commit by focus change
    // could not happen.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QLineEdit* field = edit->lineEdit();
    // Keys typed, value afterwards and text shown. In "3,5" the 5 is refused and the open mark
    // then dropped, leaving 3; ",5" comes down to a lone mark, which holds no number.
    const struct {
        const char* keys;
        int value;
        const char* shown;
    } cases[] = {{"", 120, "120"},  {"+", 120, "120"},   {",", 120, "120"}, {".", 120, "120"},
                 {"+,", 120, "120"}, {",5", 120, "120"}, {"3,5", 3, "3"},   {"45", 45, "45"}};
    for (const auto& c : cases) {
        for (const bool byReturn : {true, false}) {
            SCOPED_TRACE(std::string("\"") + c.keys + (byReturn ? "\" and Return" : "\" and the focus moving on"));
            // Set before the spy exists, so returning to 120 from the previous case is not
            // counted.
            edit->setValue(120);
            QSignalSpy changed(edit, &SliderLineEdit::valueChanged);
            field->setFocus();
            ASSERT_TRUE(field->hasFocus());
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            // Emptying the field is a step on the way to new input and must not change the value
            // by itself.
            EXPECT_EQ(edit->value(), 120) << "emptied";
            QTest::keyClicks(field, QString::fromLatin1(c.keys));
            if (byReturn)
                QTest::keyClick(field, Qt::Key_Return);
            else
                next->setFocus();
            EXPECT_EQ(edit->value(), c.value);
            EXPECT_EQ(edit->slider()->value(), c.value);
            EXPECT_EQ(field->text(), QString::fromLatin1(c.shown));
            if (c.value == 120) {
                // Not even a passing change is allowed: a value that went away from 120 and came
                // back would show up here.
                EXPECT_EQ(changed.count(), 0);
            } else {
                ASSERT_FALSE(changed.isEmpty());
                // Typing "45" may report 4 on the way, so only the last signal is compared.
                EXPECT_EQ(changed.last()[0].toInt(), c.value);
            }
        }
    }
}

} // namespace
