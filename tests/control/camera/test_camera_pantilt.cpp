// The pan/tilt wheel in a real scene: dead zone and scaling, the three response curves, the knob
// drawn on the circle while the value reaches the corners, release and glide back, the fuzzy
// tolerance, and presses that do nothing.
#include "CameraControlPanTiltWheel.h"
#include "CameraWidgetTestSupport.h"

#include <QSignalSpy>
#include <QVariantAnimation>

#include <cmath>

using namespace cameratest;

namespace {

// One row of the curve table: an input for a single axis and the value each curve must give for
// it.
struct CurveCase {
    double in, quadratic, cubic, visca;
};

TEST(PanTiltCurves, FollowTheirTablesIncludingTheOffsetRule)
{
    // The expected VISCA values are multiplied by 0.95 and raised by 0.05, so full travel still
    // ends at 1: (1.78 - 0.78) * 0.95 + 0.05 = 1.
    const double s = 1 / 0.95;
    const CurveCase cases[] = {
        {0, 0, 0, 0},
        {1e-7, 1e-14, 1e-21, 5e-15}, // below 1e-6 after the curve: no offset
        {0.01, 1e-4, 1e-6, (1e-4 + 1e-6) / 2 / s + 0.05},
        {0.3, 0.09, 0.027, (0.09 + 0.027) / 2 / s + 0.05},
        {0.6, 0.36, 0.216, 0.288 / s + 0.05},
        {0.8, 0.64, 0.512, (1.78 * 0.8 - 0.78) / s + 0.05},
        {1, 1, 1, 1},
        {-0.6, -0.36, -0.216, -0.288 / s - 0.05},
        {-1, -1, -1, -1},
    };
    ControlEquationQuadratic q;
    ControlEquationCubic c;
    ControlEquationVisca v;
    for (ControlEquation* e : std::initializer_list<ControlEquation*>{&q, &c, &v})
        e->init(-1, 1, -1, 1);
    for (const CurveCase& k : cases) {
        // Feeding in and -in to the two axes checks in one call that the curve is odd: 0.3 gives
        // 0.09 while -0.3 gives -0.09.
        EXPECT_NEAR(q.evaluate(QPointF(k.in, -k.in)).x(), k.quadratic, 1e-12) << k.in;
        EXPECT_NEAR(q.evaluate(QPointF(k.in, -k.in)).y(), -k.quadratic, 1e-12) << k.in;
        EXPECT_NEAR(c.evaluate(QPointF(k.in, 0)).x(), k.cubic, 1e-12) << k.in;
        EXPECT_NEAR(v.evaluate(QPointF(0, k.in)).y(), k.visca, 1e-9) << k.in;
    }
    EXPECT_NEAR(v.curve(0.6, 1) - 0.05, 0.288 / s, 1e-12) << "0.288 before the offset";
    // The threshold is on the curve's result: 0.002 gives about 2e-6, so just over 0.05.
    EXPECT_GT(v.evaluate(QPointF(0.002, 0)).x(), 0.05);
    EXPECT_LT(v.evaluate(QPointF(0.002, 0)).x(), 0.0501);
    // The raw result is about 5e-7, under the 1e-6 threshold, so it comes back with neither the
    // scaling nor the offset.
    EXPECT_EQ(v.evaluate(QPointF(1e-3, 0)).x(), (1e-6 + 1e-9) / 2);

    // Each curve keeps its own constants: one set up on 0..4 (half-range 2) leaves the others alone.
    ControlEquationQuadratic wide;
    wide.init(0, 4, 0, 4);
    // Only the half-range counts: 1 / 2 squared is 0.25. Subtracting the midpoint 2 first would
    // give -0.25.
    EXPECT_NEAR(wide.evaluate(QPointF(1, 1)).x(), 0.25, 1e-12);
    EXPECT_NEAR(q.evaluate(QPointF(0.5, 0)).x(), 0.25, 1e-12);
    EXPECT_NEAR(q.evaluate(QPointF(1, 0)).x(), 1, 1e-12);
}

// Each test gets a 200 x 200 wheel in a shown scene and drives it with mouse helpers that take
// points in the wheel's own coordinates.
class PanTiltWheelTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        wheel = new CameraControlPanTiltWheel;
        scene.addItem(wheel);
        wheel->setGeometry(QRectF(100, 100, 200, 200));
        showView();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a tiny
        // wheel or with the spy still unset.
        ASSERT_GT(wheel->diameter(), 100);
        spy = std::make_unique<QSignalSpy>(wheel, &CameraControlPanTiltWheel::valueChanged);
    }
    // Needs at least one recorded signal, because last() on an empty list is invalid.
    QPointF last() const { return spy->last().at(0).toPointF(); }
    // Drags the knob from the centre by (dx, dy) pixels.
    void grabAndMove(QPointF delta, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        const QPointF c = wheel->centre();
        press(wheel, c, m);
        move(wheel, c + delta, m);
    }

    CameraControlPanTiltWheel* wheel = nullptr;
    std::unique_ptr<QSignalSpy> spy;
};

struct DeadZoneCase {
    double knob, value;
};

TEST_F(PanTiltWheelTest, DeadZoneAndScalingFollowTheTable)
{
    // Values up to 0.07 give 0 and the rest is stretched to reach 1 by (|v| - 0.07) / 0.93. So 0.1
    // gives about 0.032, and the value does not step at the zone's edge.
    const DeadZoneCase cases[] = {{0, 0},     {0.05, 0},   {0.07, 0}, {-0.07, 0},
                                  {0.1, 0.03 / 0.93}, {-0.5, -0.43 / 0.93}, {1, 1}, {-1, -1}};
    for (const DeadZoneCase& k : cases) {
        wheel->setValue(QPointF(k.knob, -k.knob));
        EXPECT_NEAR(wheel->getValue().x(), k.value, 1e-12) << k.knob;
        EXPECT_NEAR(wheel->getValue().y(), -k.value, 1e-12) << k.knob;
    }
    // Scaling the pair back to the circle would give about (0.39, -0.92); clamping each axis keeps
    // the corners reachable.
    wheel->setValue(QPointF(3, -7));
    EXPECT_EQ(wheel->knobPosition(), QPointF(1, -1)) << "clamped per axis";
}

TEST_F(PanTiltWheelTest, CornerDragReportsFullTravelWhileTheKnobStaysOnTheCircle)
{
    const double R = wheel->travelRadius();
    grabAndMove(QPointF(R * 3, R * 3));
    ASSERT_TRUE(wheel->isGrabbed());
    EXPECT_EQ(last(), QPointF(1, 1));
    // Drawing is separate from the value: at (1, 1) the knob is pulled in to about 0.707 R on each
    // axis, still along the diagonal.
    const QPointF k = wheel->getKnobFieldPosition() - wheel->centre();
    EXPECT_NEAR(std::hypot(k.x(), k.y()), R, 1e-9) << "drawn on the circle";
    EXPECT_NEAR(k.x(), k.y(), 1e-9);

    // Shift: tilt only; Control: pan only.
    release(wheel, wheel->centre());
    // Jumps to the end of the glide, so the next press at the centre meets a resting knob without
    // waiting in real time.
    wheel->centringAnimation()->setCurrentTime(CameraControlPanTiltWheel::kCentreMs);
    grabAndMove(QPointF(R / 2, R), Qt::ShiftModifier);
    EXPECT_EQ(wheel->knobPosition().x(), 0);
    EXPECT_NEAR(wheel->knobPosition().y(), 1, 1e-9);
    release(wheel, wheel->centre());
    wheel->centringAnimation()->setCurrentTime(CameraControlPanTiltWheel::kCentreMs);
    grabAndMove(QPointF(R, R / 2), Qt::ControlModifier);
    EXPECT_NEAR(wheel->knobPosition().x(), 1, 1e-9);
    EXPECT_EQ(wheel->knobPosition().y(), 0);
}

TEST_F(PanTiltWheelTest, ReleaseReportsZeroOnceAndTheGlideBackReportsNothing)
{
    const double R = wheel->travelRadius();
    grabAndMove(QPointF(R * 0.5, 0));
    const int before = spy->count();
    ASSERT_GT(before, 0);
    release(wheel, wheel->centre() + QPointF(R * 0.5, 0));
    ASSERT_EQ(spy->count(), before + 1);
    EXPECT_EQ(last(), QPointF(0, 0));
    EXPECT_FALSE(wheel->isGrabbed());
    QVariantAnimation* a = wheel->centringAnimation();
    ASSERT_EQ(a->state(), QAbstractAnimation::Running);
    a->setCurrentTime(100);
    EXPECT_GT(wheel->knobPosition().x(), 0);
    EXPECT_LT(wheel->knobPosition().x(), 0.5);
    a->setCurrentTime(CameraControlPanTiltWheel::kCentreMs);
    EXPECT_EQ(wheel->knobPosition(), QPointF(0, 0));
    EXPECT_EQ(spy->count(), before + 1) << "the glide back reports nothing";
}

// A press on the knob while it glides back grabs it where it is: a click reports nothing, and the
// first move reports from there.
TEST_F(PanTiltWheelTest, AClickOnTheGlidingKnobReportsNothing)
{
    const double R = wheel->travelRadius();
    grabAndMove(QPointF(R * 0.5, 0));
    release(wheel, wheel->centre() + QPointF(R * 0.5, 0));
    wheel->centringAnimation()->setCurrentTime(100);
    const QPointF gliding = wheel->knobPosition();
    ASSERT_GT(gliding.x(), 0.1);
    spy->clear();
    const QPointF at = wheel->getKnobFieldPosition();
    press(wheel, at);
    ASSERT_TRUE(wheel->isGrabbed());
    EXPECT_EQ(wheel->knobPosition(), gliding) << "stopped where it was";
    // Zero was already reported before the glide, so ending the click has nothing new to report.
    // It does start the glide again, which the next step relies on.
    release(wheel, at);
    EXPECT_EQ(spy->count(), 0) << "a click on the gliding knob reports nothing";

    wheel->centringAnimation()->setCurrentTime(100);
    const QPointF again = wheel->getKnobFieldPosition();
    press(wheel, again);
    // The extra 0.1 alone clears the dead zone, so the value is above zero however far the knob
    // has glided.
    move(wheel, again + QPointF(R * 0.1, 0));
    ASSERT_EQ(spy->count(), 1);
    EXPECT_GT(last().x(), 0) << "the move reports from where the knob was grabbed";
    release(wheel, again + QPointF(R * 0.1, 0));
    EXPECT_EQ(last(), QPointF(0, 0));
}

TEST_F(PanTiltWheelTest, MovesWithinTheToleranceAndStrayPressesReportNothing)
{
    const double R = wheel->travelRadius();
    grabAndMove(QPointF(R * 0.5, 0));
    const int n = spy->count();
    move(wheel, wheel->centre() + QPointF(R * 0.5, 0)); // same point again
    EXPECT_EQ(spy->count(), n);
    // Inside the dead zone on both axes from rest: the first report would be zero = unchanged.
    release(wheel, wheel->centre());
    wheel->centringAnimation()->setCurrentTime(CameraControlPanTiltWheel::kCentreMs);
    spy->clear();
    grabAndMove(QPointF(R * 0.03, -R * 0.03));
    EXPECT_EQ(spy->count(), 0);
    release(wheel, wheel->centre());
    wheel->centringAnimation()->setCurrentTime(CameraControlPanTiltWheel::kCentreMs);

    // Off the knob but on the wheel: accepted, nothing reported, nothing grabbed.
    spy->clear();
    // 0.4 of the diameter is 0.8 of the wheel's radius: inside the circle but clear of the resting
    // knob.
    const QPointF off = wheel->centre() + QPointF(wheel->diameter() * 0.4, 0);
    press(wheel, off);
    move(wheel, off + QPointF(5, 5));
    release(wheel, off + QPointF(5, 5));
    EXPECT_FALSE(wheel->isGrabbed());
    // Outside the wheel: ignored, so the item beneath gets it.
    auto* catcher = new Catcher;
    scene.addItem(catcher);
    catcher->setGeometry(QRectF(100, 100, 200, 200));
    catcher->setZValue(-1);
    // The item's corner lies inside its rectangle but outside the circle, so a plain bounds check
    // would wrongly take this press.
    press(wheel, QPointF(2, 2));
    release(wheel, QPointF(2, 2));
    EXPECT_EQ(catcher->presses, 1);
    EXPECT_EQ(spy->count(), 0);
    EXPECT_EQ(wheel->knobPosition(), QPointF(0, 0));
}

TEST_F(PanTiltWheelTest, TheBlockUsesTheViscaCurveAndReportsVelocities)
{
    auto* block = new CameraControlPanTiltAdjust;
    scene.addItem(block);
    block->setGeometry(QRectF(400, 50, 300, 404));
    QSignalSpy velocity(block, &CameraControlPanTiltAdjust::panTiltVelocityChanged);
    CameraControlPanTiltWheel* w = block->wheel();
    const QRectF r = block->getWheelRect();
    EXPECT_NEAR(r.width(), 0.79 * 300, 1e-9);
    EXPECT_EQ(r.x(), std::trunc((300 - 0.79 * 300) / 2));
    const QPointF c = w->centre();
    press(w, c);
    // Puts the knob at 0.67, which the dead zone turns into 0.6 / 0.93, about 0.645, before the
    // curve is applied.
    move(w, c + QPointF(w->travelRadius() * 0.6 + 0.07 * w->travelRadius(), 0));
    ASSERT_FALSE(velocity.isEmpty());
    EXPECT_GT(velocity.last().at(0).toDouble(), 0.05) << "the offset rule";
    EXPECT_EQ(velocity.last().at(1).toDouble(), 0);
    release(w, c);
    // Zero must stay exactly zero through the curve: with the 0.05 offset added here the camera
    // would creep on after release.
    EXPECT_EQ(velocity.last().at(0).toDouble(), 0);
}

} // namespace
