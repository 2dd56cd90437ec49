// The exposure and iris panel: the iris, coarse and joystick algebra, lights, zoom law, focus,
// the four value boxes and their texts in two locales, and the temporary shutter entry.
#include "CameraControlExposureIrisWidget.h"
#include "CameraControlJoystickWidget.h"
#include "CameraWidgetTestSupport.h"
#include "ColourPalette.h"
#include "GraphicsItems.h"
#include "GraphicsSlider.h"
#include "Wheels.h"

#include <QSignalSpy>
#include <QSlider>

#include <cmath>
#include <string>
#include <vector>

using cameratest::SceneTest;

namespace {

// Fixture that puts a panel of fixed size into the scene and shows it. The shared starting point
// that tests count on is iris 0.5, coarse 1 and an empty list in the value boxes.
class ExposureTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // The scene owns the panel once it is added, so w stays a raw pointer and must not be
        // deleted here.
        w = new CameraControlExposureIrisWidget;
        scene.addItem(w);
        // LayoutOnAirAndLock computes its expected rectangles from this 300 by 350 size, so a
        // change here has to be carried over there.
        w->setGeometry(QRectF(10, 10, 300, 350));
        showView();
    }
    // Every signal of the panel, for "nothing is sent" checks.
    int emitted() const
    {
        // Sums the counts of the spies set up by spyAll(); without that call the list is empty and
        // the result is 0 whatever the panel sends.
        int n = 0;
        for (const auto& s : spies)
            n += s->count();
        return n;
    }
    void spyAll()
    {
        // Dropping the old spies first restarts the count at zero and avoids counting one signal
        // twice.
        spies.clear();
        const QMetaObject* mo = w->metaObject();
        // Starting at methodOffset() leaves out the signals inherited from base classes. The "2"
        // put before the signature is the prefix that Qt's SIGNAL() macro adds, which the string
        // form of QSignalSpy expects.
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
            if (mo->method(i).methodType() == QMetaMethod::Signal)
                spies.emplace_back(new QSignalSpy(w, ("2" + mo->method(i).methodSignature()).constData()));
    }
    QStringList texts(SwitcherGraphicsSpinBox* box) const { return box->values(); }

    CameraControlExposureIrisWidget* w = nullptr;
    // Held by pointer because a QSignalSpy is a QObject and can be neither copied nor moved inside
    // a vector.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
};

// ---- iris, coarse and joystick, as a table of steps ----------------------------------------------

struct Step {
    // ModelIris and ModelCoarse stand for reports and go through the panel's setters; Stick and
    // Slider stand for the user and raise the child control's signal.
    enum Op { ModelIris, ModelCoarse, Stick, Slider } op;
    double value;
    // Expected afterwards (NaN: not checked), and what was emitted by this step.
    double iris, coarse, stickY;
    // The number of signals is compared as well as their values, so an empty list demands silence:
    // reports must not be echoed as edits.
    std::vector<double> irisSignals;
    std::vector<double> coarseSignals;
};

// The steps of a case run on one panel, so each starts from the state its predecessor left;
// reordering them changes the expected numbers.
struct AlgebraCase {
    const char* name;
    std::vector<Step> steps;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const AlgebraCase& c, std::ostream* os) { *os << c.name; }

class IrisAlgebra : public ExposureTest, public ::testing::WithParamInterface<AlgebraCase> {};

// The relation behind the table is iris = (1 - stickY) * coarse, with stick position 0 at the top.
// With coarse 0.4 and the stick at 0.5 the iris is 0.5 * 0.4 = 0.2.
TEST_P(IrisAlgebra, FollowsTheEdgeCases)
{
    QSignalSpy iris(w, &CameraControlExposureIrisWidget::irisChanged);
    QSignalSpy coarse(w, &CameraControlExposureIrisWidget::irisCoarseChanged);
    int step = 0;
    for (const Step& s : GetParam().steps) {
        // Cleared before the step so that the counts below belong to this step alone.
        iris.clear();
        coarse.clear();
        switch (s.op) {
        case Step::ModelIris:
            w->setIris(s.value);
            break;
        case Step::ModelCoarse:
            w->setIrisCoarse(s.value);
            break;
        case Step::Stick:
            // The position is set and then announced by hand, with x left as it is, which replaces
            // a mouse drag. The panel has to answer with a single irisChanged.
            w->joystick()->setY(s.value);
            emit w->joystick()->positionChanged(w->joystick()->xPosition(), s.value);
            break;
        case Step::Slider:
            // Emitting the signal does not move the slider itself, so the check of its value below
            // also proves that the panel writes the accepted coarse value back to it.
            emit w->coarseSlider()->valueChange(s.value);
            break;
        }
        // The step number is advanced here, once per pass; the text names the case and the step in
        // a failure.
        const std::string at = std::string(GetParam().name) + " step " + std::to_string(step++);
        if (!std::isnan(s.iris))
            EXPECT_NEAR(w->iris(), s.iris, 1e-9) << at;
        // The panel's own coarse value must be exact, while the slider's position is allowed to
        // differ by 1/400.
        if (!std::isnan(s.coarse)) {
            EXPECT_NEAR(w->coarse(), s.coarse, 1e-9) << at;
            EXPECT_NEAR(w->coarseSlider()->value(), s.coarse, 1.0 / 400) << at;
        }
        if (!std::isnan(s.stickY))
            EXPECT_NEAR(w->joystick()->yPosition(), s.stickY, 1e-9) << at;
        // An assertion rather than an expectation: the loop after it indexes the spy and would run
        // past its end if signals were absent.
        ASSERT_EQ(size_t(iris.count()), s.irisSignals.size()) << at;
        for (size_t i = 0; i < s.irisSignals.size(); ++i)
            EXPECT_NEAR(iris[int(i)][0].toDouble(), s.irisSignals[i], 1e-9) << at;
        ASSERT_EQ(size_t(coarse.count()), s.coarseSignals.size()) << at;
        for (size_t i = 0; i < s.coarseSignals.size(); ++i)
            EXPECT_NEAR(coarse[int(i)][0].toDouble(), s.coarseSignals[i], 1e-9) << at;
        // Holds after every step, whichever control caused it: 0.5 * 24 + 0.5 = 12.5 is cut to 12
        // lights.
        EXPECT_EQ(w->lights()->litCount(), int(w->iris() * 24 + 0.5)) << at;
    }
}

// Two cases traced: with coarse 0.5, a reported iris of 0.9 lifts coarse to 1 and puts the stick
// at 1 - 0.9 = 0.1. A coarse report of 0 becomes 0.1, so the centred stick gives 0.05, and moving
// it to 0.25 gives 0.75 * 0.1 = 0.075.
INSTANTIATE_TEST_SUITE_P(
    Exposure, IrisAlgebra,
    ::testing::Values(
        AlgebraCase{"start", {{Step::ModelCoarse, 1, 0.5, 1, 0.5, {}, {}}}},
        // The stick at the very top with coarse 0.4 gives 0.4; the slider at 0.8 then gives 0.8
        // with the stick in place.
        AlgebraCase{"coarse",
                    {{Step::ModelCoarse, 0.4, 0.2, 0.4, 0.5, {}, {}},
                     {Step::Stick, 0, 0.4, 0.4, 0, {0.4}, {}},
                     {Step::Slider, 0.8, 0.8, 0.8, 0, {0.8}, {0.8}}}},
        // A model iris above the ceiling lifts the ceiling to 1 without a coarse signal.
        AlgebraCase{"above the ceiling",
                    {{Step::ModelCoarse, 0.5, 0.25, 0.5, 0.5, {}, {}},
                     {Step::ModelIris, 0.9, 0.9, 1, 0.1, {}, {}}}},
        // Within 1/2048 of the shown iris nothing moves.
        AlgebraCase{"resolution",
                    {{Step::ModelIris, 0.5 + 0.4 / 2048, 0.5, 1, 0.5, {}, {}},
                     {Step::ModelIris, 0.75, 0.75, 1, 0.25, {}, {}}}},
        AlgebraCase{"clamped reports",
                    {{Step::ModelIris, 3, 1, 1, 0, {}, {}},
                     {Step::ModelIris, -1, 0, 1, 1, {}, {}},
                     {Step::ModelIris, std::nan(""), 0, 1, 1, {}, {}},
                     {Step::ModelIris, std::numeric_limits<double>::infinity(), 1, 1, 0, {}, {}}}},
        // Coarse 0, negative and NaN are raised to the slider's minimum: no division by zero.
        AlgebraCase{"coarse at zero",
                    {{Step::ModelCoarse, 0, 0.05, 0.1, 0.5, {}, {}},
                     {Step::Stick, 0.25, 0.075, 0.1, 0.25, {0.075}, {}},
                     {Step::ModelCoarse, std::nan(""), 0.075, 0.1, 0.25, {}, {}},
                     {Step::ModelCoarse, -3, 0.075, 0.1, 0.25, {}, {}},
                     {Step::ModelIris, 0.05, 0.05, 0.1, 0.5, {}, {}},
                     {Step::Slider, 0, 0.05, 0.1, 0.5, {0.05}, {0.1}}}},
        // A coarse report lowers the iris with the stick where it is; raising it back clamps.
        AlgebraCase{"coarse reports",
                    {{Step::Stick, 0, 1, 1, 0, {1}, {}},
                     {Step::ModelCoarse, 0.6, 0.6, 0.6, 0, {}, {}},
                     {Step::ModelCoarse, 2, 1, 1, 0, {}, {}}}}),
    [](const ::testing::TestParamInfo<AlgebraCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "above the
        // ceiling" becomes "above_the_ceiling". Names must stay distinct after the replacement.
        std::string n = info.param.name;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST_F(ExposureTest, LightsFollowTheIris)
{
    // The pair around the first threshold shows the rounding: 0.02 * 24 + 0.5 = 0.98 gives no
    // light, 0.021 * 24 + 0.5 = 1.004 gives one. They lie 0.001 apart, more than the 1/2048 below
    // which a report is ignored.
    const struct {
        double iris;
        int lit;
    } cases[] = {{0, 0}, {0.02, 0}, {0.021, 1}, {0.5, 12}, {0.98, 24}, {1, 24}};
    for (const auto& c : cases) {
        w->setIris(c.iris);
        EXPECT_EQ(w->lights()->litCount(), c.lit) << c.iris;
    }
    EXPECT_EQ(w->lights()->count(), 24);
}

// Reports wait while the stick is held; a click that moved nothing shows the last of them when it
// lets go (it sends nothing that would overrule them).
TEST_F(ExposureTest, IrisReportsWaitWhileTheStickOrSliderIsHeld)
{
    press(w->joystick(), w->joystick()->stickCentre());
    // The rest of the test depends on the grab; without it the reports would be applied at once.
    ASSERT_TRUE(w->joystick()->isGrabbed());
    // Held back: the shown iris stays at 0.5 until the stick is let go.
    w->setIris(0.2);
    EXPECT_EQ(w->iris(), 0.5);
    w->setIrisCoarse(0.5); // coarse reports still apply
    EXPECT_EQ(w->coarse(), 0.5);
    // The coarse report acts on the unmoved stick: (1 - 0.5) * 0.5 = 0.25, not the waiting 0.2.
    EXPECT_NEAR(w->iris(), 0.25, 1e-9);
    w->setPedistal(0.7, ColourRGBY(0, 0, 0, 0));
    EXPECT_EQ(w->blackLevel(), 0.5);
    release(w->joystick(), w->joystick()->stickCentre());
    // The waiting iris and black level both take effect at the release, and the stick's x follows
    // the black level.
    EXPECT_NEAR(w->iris(), 0.2, 1e-9);
    EXPECT_NEAR(w->blackLevel(), 0.7, 1e-9);
    EXPECT_NEAR(w->joystick()->xPosition(), 0.7, 1e-9);

    // The slider held without a move shows the last report at its release.
    w->coarseSlider()->hiddenSlider()->setSliderDown(true);
    w->setIris(0.1);
    EXPECT_NEAR(w->iris(), 0.2, 1e-9);
    w->coarseSlider()->hiddenSlider()->setSliderDown(false);
    EXPECT_NEAR(w->iris(), 0.1, 1e-9);
    // With the slider released, reports are shown at once again.
    w->setIris(0.15);
    EXPECT_NEAR(w->iris(), 0.15, 1e-9);
    // Moved, it keeps the iris it sent last: a report during the hold may be an echo of an
    // earlier move, and the camera's answer to the last one follows.
    w->coarseSlider()->hiddenSlider()->setSliderDown(true);
    // The iris of 0.15 under coarse 0.5 left the stick at 0.7, so raising coarse to 1 sends 0.3 *
    // 1 = 0.3. That is the value the release must keep in place of the reported 0.05.
    emit w->coarseSlider()->valueChange(1.0);
    const double sent = w->iris();
    w->setIris(0.05);
    w->coarseSlider()->hiddenSlider()->setSliderDown(false);
    EXPECT_NEAR(w->iris(), sent, 1e-9);
}

TEST_F(ExposureTest, StickDragsSendIrisAndBlackLevelAndTheReleaseAfterAMoveResendsBoth)
{
    const ColourRGBY context(0.1, 0.2, 0.3, 0.4);
    // A black level report moves the stick sideways, so it has to come before the stick's centre
    // is read for the mouse positions below.
    w->setPedistal(0.3, context);
    EXPECT_NEAR(w->joystick()->xPosition(), 0.3, 1e-9);
    QSignalSpy iris(w, &CameraControlExposureIrisWidget::irisChanged);
    QSignalSpy level(w, &CameraControlExposureIrisWidget::pedistalChanged);

    // Clicks on the stick, at its centre and off it, that move nothing send nothing.
    const QPointF c = w->joystick()->stickCentre();
    // The second point is off the centre but still on the stick: taking hold of it there must not
    // make it jump to the pointer, as that would count as a move.
    for (const QPointF& at : {c, c + QPointF(3, -3)}) {
        press(w->joystick(), at);
        release(w->joystick(), at);
    }
    EXPECT_EQ(iris.count(), 0) << "released without moving: nothing sent";
    EXPECT_EQ(level.count(), 0);

    // Horizontal only (Control): the black level changes, the iris is not sent.
    press(w->joystick(), c, Qt::ControlModifier);
    move(w->joystick(), c + QPointF(20, 0), Qt::ControlModifier);
    EXPECT_EQ(iris.count(), 0);
    ASSERT_EQ(level.count(), 1);
    // A drag to the right raises the black level from its reported 0.3.
    EXPECT_GT(level[0][0].toDouble(), 0.3);
    // Black-level reports wait while the stick is held, but their context is kept.
    const ColourRGBY other(1, 1, 1, 1);
    w->setPedistal(0.9, other);
    // The level still shows the user's drag, while the colour context has already been replaced;
    // the two halves of one report are treated differently during a hold.
    EXPECT_LT(w->blackLevel(), 0.9);
    EXPECT_EQ(w->blackLevelContext(), other);
    release(w->joystick(), c + QPointF(20, 0));
    // The release after a move sends the black level a second time, and this time with the context
    // that arrived during the hold.
    ASSERT_EQ(level.count(), 2);
    EXPECT_EQ(level[1][1].value<ColourRGBY>(), other);

    // NaN black levels are ignored; out-of-range ones clamped.
    w->setPedistal(std::nan(""), context);
    EXPECT_GT(w->blackLevel(), 0.3);
    w->setPedistal(7, context);
    // 7 is limited to 1, and the stick's x goes to the same end.
    EXPECT_EQ(w->blackLevel(), 1);
    EXPECT_EQ(w->joystick()->xPosition(), 1);
}

// The speed is -v * |v|: the rocker's -0.5 becomes 0.25 and its 0.5 becomes -0.25. The sign turns
// because upward movement is negative on the rocker but positive as a speed.
TEST_F(ExposureTest, ZoomFollowsASignedSquareLaw)
{
    QSignalSpy speed(w, &CameraControlExposureIrisWidget::zoomSpeedChanged);
    const double in[] = {-0.5, 1, 0, 0.5, -1};
    const double out[] = {0.25, -1, 0, -0.25, 1};
    for (double v : in)
        emit w->zoomRocker()->valueChanged(v);
    ASSERT_EQ(speed.count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(speed[i][0].toDouble(), out[i]);

    // A real push up of the rocker gives a positive speed; the release gives 0.
    speed.clear();
    SwitcherGraphicsSliderWheel* z = w->zoomRocker();
    // Half the height is the full travel from the middle, so a move of 24 pixels is a deflection
    // of 24 / half, squared by the law.
    const double half = z->size().height() / 2;
    const QPointF mid(int(z->size().width() / 2), int(half));
    press(z, mid);
    move(z, mid - QPointF(0, 24));
    release(z, mid - QPointF(0, 24));
    // One signal for the move and one for the release; the press in the middle sends nothing.
    ASSERT_EQ(speed.count(), 2);
    EXPECT_DOUBLE_EQ(speed[0][0].toDouble(), (24 / half) * (24 / half));
    EXPECT_DOUBLE_EQ(speed[1][0].toDouble(), 0);
}

TEST_F(ExposureTest, FocusIsRelayedAndReportsTurnTheWheel)
{
    QSignalSpy focus(w, &CameraControlExposureIrisWidget::focusChanged);
    SwitcherGraphicsWheel* f = w->focusWheel();
    const double width = f->size().width();
    // The width is a divisor in the expected values below.
    ASSERT_GT(width, 0);
    press(f, QPointF(20, 5));
    move(f, QPointF(36, 5));
    release(f, QPointF(36, 5));
    ASSERT_EQ(focus.count(), 1);
    // The amount sent is the distance dragged as a share of the wheel's width: from 20 to 36 is 16
    // pixels.
    EXPECT_DOUBLE_EQ(focus[0][0].toDouble(), 16 / width);

    const double before = f->textureOffset();
    // A report turns the picture of the wheel without sending focusChanged, which is why the count
    // is still 1 further down.
    w->setFocus(2 / width);
    EXPECT_NE(f->textureOffset(), before);
    const double turned = f->textureOffset();
    w->setFocus(2 / width); // the same report: no turn
    EXPECT_EQ(f->textureOffset(), turned);
    // NaN must leave the wheel as it was.
    w->setFocus(std::nan(""));
    EXPECT_EQ(f->textureOffset(), turned);
    EXPECT_EQ(focus.count(), 1) << "reports are never sent back";

    QSignalSpy af(w, &CameraControlExposureIrisWidget::autoFocusPressed);
    clickCentre(w->autoFocusButton());
    EXPECT_EQ(af.count(), 1);
}

// ---- value boxes --------------------------------------------------------------------------------

TEST_F(ExposureTest, BoxTextsInTwoLocales)
{
    const struct {
        QLocale locale;
        QStringList gain, balance, shutter;
    } cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates),
                  {"-6db", "+0db", "+6db", "+12db"},
                  {"2,500K", "10,000K"},
                  {"1/24", "1/50", "1/56", "1/2,000"}},
                 {QLocale(QLocale::German, QLocale::Germany),
                  {"-6db", "+0db", "+6db", "+12db"},
                  {"2.500K", "10.000K"},
                  {"1/24", "1/50", "1/56", "1/2.000"}}};
    // The lists are set anew on every pass so that their texts are made under the locale chosen
    // just before.
    for (const auto& c : cases) {
        // This changes the default for the whole process, not just for this panel.
        QLocale::setDefault(c.locale);
        w->setDecibelValues({-6, 0, 6, 12});
        w->setWhiteBalanceValues({2500, 10000});
        // The shutter text is one million over the duration in microseconds, rounded: 18000 gives
        // 55.56, shown as 1/56, and 500 gives 2000 with the locale's group separator.
        w->setShutterValues({41666.67, 20000, 18000, 500});
        w->setNDFilterValues({0, 2, 4, 6});
        EXPECT_EQ(texts(w->gainBox()), c.gain) << c.locale.name().toStdString();
        EXPECT_EQ(texts(w->whiteBalanceBox()), c.balance);
        EXPECT_EQ(texts(w->shutterBox()), c.shutter);
        EXPECT_EQ(texts(w->ndFilterBox()), QStringList({"0", "2", "4", "6"}));
    }
}

TEST_F(ExposureTest, ReportedValuesSelectTheirEntryOrChangeNothing)
{
    w->setDecibelValues({-6, 0, 6});
    w->setNDFilterValues({0, 2, 4, 6});
    w->setWhiteBalanceValues({3200, 5600});
    EXPECT_EQ(w->gainBox()->currentIndex(), 0) << "a new list shows its first entry";
    // The spies start after the lists are filled, so the later check for silence covers the
    // reports alone.
    spyAll();
    w->setSensorGain(6);
    EXPECT_EQ(w->gainBox()->currentIndex(), 2);
    // 3 is not in the list. The box stays on 6 rather than moving to a nearest entry.
    w->setSensorGain(3);
    EXPECT_EQ(w->gainBox()->currentIndex(), 2);
    w->setSensorNDFilter(4);
    EXPECT_EQ(w->ndFilterBox()->currentIndex(), 2);
    w->setSensorNDFilter(5);
    EXPECT_EQ(w->ndFilterBox()->currentIndex(), 2);
    w->setWhiteBalance(5600);
    EXPECT_EQ(w->whiteBalanceBox()->currentIndex(), 1);
    w->setWhiteBalance(4000);
    EXPECT_EQ(w->whiteBalanceBox()->currentIndex(), 1);
    EXPECT_EQ(emitted(), 0);

    // Stepping past the last entry wraps to the first and sends it.
    QSignalSpy gain(w, &CameraControlExposureIrisWidget::gainChanged);
    w->gainBox()->spin(1);
    ASSERT_EQ(gain.count(), 1);
    EXPECT_EQ(gain[0][0].toInt(), -6);
    EXPECT_EQ(w->gainBox()->currentIndex(), 0);
    // Wraps the other way too, from index 0 back to the last entry, 6.
    w->gainBox()->spin(-1);
    EXPECT_EQ(gain[1][0].toInt(), 6);

    // The arrows through the view.
    QSignalSpy wb(w, &CameraControlExposureIrisWidget::whiteBalanceChanged);
    SwitcherGraphicsSpinBox* box = w->whiteBalanceBox();
    // The box stands on 5600, its last entry, so the right arrow wraps to 3200.
    click(box, box->rightButtonRect().center());
    ASSERT_EQ(wb.count(), 1);
    EXPECT_EQ(wb[0][0].toInt(), 3200);
    QSignalSpy nd(w, &CameraControlExposureIrisWidget::ndFilterChanged);
    // The left arrow steps from 4, at index 2, down to 2.
    click(w->ndFilterBox(), w->ndFilterBox()->leftButtonRect().center());
    ASSERT_EQ(nd.count(), 1);
    EXPECT_EQ(nd[0][0].toInt(), 2);
}

TEST_F(ExposureTest, EmptyListsLeaveTheBoxBlankAndIgnoreTheArrows)
{
    spyAll();
    for (SwitcherGraphicsSpinBox* box : {w->ndFilterBox(), w->gainBox(), w->shutterBox(), w->whiteBalanceBox()}) {
        EXPECT_TRUE(box->currentText().isEmpty());
        // Without entries the index is -1, and stepping must not turn it into a valid one.
        EXPECT_EQ(box->currentIndex(), -1);
        box->spin(1);
        click(box, box->rightButtonRect().center());
        click(box, box->leftButtonRect().center());
    }
    w->setSensorGain(0);
    w->setShutter(20000);
    // None of these is a usable duration, so the list stays empty; the 20000 reported just before
    // does not bring in a temporary entry either.
    w->setShutterValues({std::nan(""), 0, -5, std::numeric_limits<double>::infinity()});
    EXPECT_TRUE(w->offeredShutterValues().isEmpty());
    w->setShutterValues({});
    EXPECT_EQ(emitted(), 0);
}

TEST_F(ExposureTest, TheTemporaryShutterEntryIsInsertedInOrderAndRemovedByTheNextReport)
{
    // Ordered from longest to shortest, the order in which a temporary entry has to be fitted in.
    const QVector<qreal> durations{41666.67, 20000, 10000, 1000};
    w->setShutterValues(durations);
    w->setShutter(20000);
    EXPECT_EQ(w->shutterBox()->currentText(), QStringLiteral("1/50"));
    // A reported duration that is already in the list is just selected; -1 means that there is no
    // temporary entry.
    EXPECT_EQ(w->temporaryShutterIndex(), -1);

    // 18000 is not offered, so it goes between 20000 and 10000, at index 2.
    w->setShutter(18000);
    EXPECT_EQ(w->offeredShutterValues(), QVector<qreal>({41666.67, 20000, 18000, 10000, 1000}));
    EXPECT_EQ(w->temporaryShutterIndex(), 2);
    EXPECT_EQ(w->shutterBox()->currentIndex(), 2);
    EXPECT_EQ(w->shutterBox()->currentText(), QStringLiteral("1/56"));
    // Longer than all: at the front; shorter than all: at the end.
    w->setShutter(50000);
    EXPECT_EQ(w->offeredShutterValues().front(), 50000);
    // Four regular durations and one temporary: 50000 has replaced 18000 instead of joining it.
    EXPECT_EQ(w->offeredShutterValues().size(), 5);
    w->setShutter(500);
    EXPECT_EQ(w->offeredShutterValues().back(), 500);
    EXPECT_EQ(w->shutterBox()->currentIndex(), 4);

    // Stepping reports the durations of the offered list, the temporary one included.
    QSignalSpy shutter(w, &CameraControlExposureIrisWidget::shutterChanged);
    // From the temporary 500 at index 4 one step back to 1000.
    w->shutterBox()->spin(-1);
    ASSERT_EQ(shutter.count(), 1);
    EXPECT_EQ(shutter[0][0].toInt(), 1000);
    // A listed value takes the temporary entry away and the regular list is back unchanged.
    w->setShutter(20000);
    EXPECT_EQ(w->offeredShutterValues(), durations);
    EXPECT_EQ(w->temporaryShutterIndex(), -1);
    EXPECT_EQ(w->shutterBox()->currentIndex(), 1);
    w->shutterBox()->spin(-1);
    EXPECT_EQ(shutter[1][0].toInt(), 41667) << "whole microseconds";
    // Zero and negative durations are ignored and add no entry.
    w->setShutter(0);
    w->setShutter(-20);
    EXPECT_EQ(w->offeredShutterValues(), durations);
}

TEST_F(ExposureTest, AReportedFrameRateOffersDurationsUpToOneFrame)
{
    w->setShutterValues({41666.67, 33333.33, 20000, 10000, 1000});
    w->setShutter(10000);
    // At 50 frames per second a frame lasts 20000 microseconds. Longer durations drop out, while
    // 20000 itself, exactly one frame, stays.
    w->setCameraFramesPerSecond(50);
    EXPECT_EQ(w->offeredShutterValues(), QVector<qreal>({20000, 10000, 1000}));
    EXPECT_EQ(w->shutterBox()->currentText(), QStringLiteral("1/100")) << "the shown duration stays selected";
    w->setShutter(15000);
    EXPECT_EQ(w->offeredShutterValues(), QVector<qreal>({20000, 15000, 10000, 1000}));
    // A new rate keeps the temporary entry.
    w->setCameraFramesPerSecond(30);
    EXPECT_EQ(w->offeredShutterValues(), QVector<qreal>({33333.33, 20000, 15000, 10000, 1000}));
    EXPECT_EQ(w->temporaryShutterIndex(), 2);
    // 1000000 / 15000 is 66.67, rounded to 67.
    EXPECT_EQ(w->shutterBox()->currentText(), QStringLiteral("1/67"));
    // A rate of 0 lifts the limit: the five given durations return and the temporary 15000 makes
    // six.
    w->setCameraFramesPerSecond(0);
    EXPECT_EQ(w->offeredShutterValues().size(), 6);
    // A negative rate is stored as 0, which means no limit.
    w->setCameraFramesPerSecond(-4);
    EXPECT_EQ(w->framesPerSecond(), 0);
}

TEST_F(ExposureTest, TheTopBarEdgesFollowTheHighlight)
{
    QImage img = render(w);
    // Three probes: inside the bar, on its top edge and on its bottom edge. The highlight may
    // change the two edges but not the inside.
    EXPECT_EQ(at(img, 5, 20), ColourPalette::kGrey6);
    EXPECT_EQ(at(img, 5, 0), ColourPalette::kStormGrey);
    EXPECT_EQ(at(img, 290, 38), ColourPalette::kStormGrey);
    w->setIsHighlighted(true);
    img = render(w);
    EXPECT_EQ(at(img, 5, 0), ColourPalette::kOwlGrey);
    EXPECT_EQ(at(img, 290, 38), ColourPalette::kOwlGrey);
    EXPECT_EQ(at(img, 5, 20), ColourPalette::kGrey6);
}

TEST_F(ExposureTest, LayoutOnAirAndLock)
{
    // The expected numbers combine fixed margins with the panel's 300 by 350, so the joystick gets
    // 300 - 97 = 203 in width and 350 - 74 = 276 in height.
    EXPECT_EQ(w->preferredSize(), QSizeF(w->joystick()->preferredWidth() + 97, 350));
    EXPECT_EQ(w->joystick()->geometry(), QRectF(48, 41, 300 - 97, 350 - 74));
    EXPECT_EQ(w->lights()->geometry(), QRectF(10, 68, 28, 350 - 101));
    EXPECT_EQ(w->ndFilterBox()->pos(), QPointF(14, 16));
    EXPECT_EQ(w->gainBox()->pos().x(), 14 + w->ndFilterBox()->preferredWidth() + 2);
    // Integer arithmetic: (350 - 54) / 2 = 148 is the offset of the coarse slider below the zoom
    // rocker, which puts the slider at 212.
    const int g = (350 - 54) / 2;
    EXPECT_EQ(w->zoomRocker()->pos().y(), 64);
    EXPECT_EQ(w->coarseSlider()->pos().y(), g + 64);
    EXPECT_EQ(w->focusWheel()->pos().y(), 350 - 27);
    EXPECT_EQ(w->autoFocusButton()->geometry().bottom(), 350 - 4);

    w->setOnAir(true);
    EXPECT_TRUE(w->joystick()->isAlternateStick());
    w->setOnAir(false);
    EXPECT_FALSE(w->joystick()->isAlternateStick());

    // Locked: no control takes input.
    w->setEnabled(false);
    // Watches for a grab, since a locked joystick must not even take hold of the mouse.
    QSignalSpy grab(w->joystick(), &CameraControlJoystickWidget::grabChanged);
    press(w->joystick(), w->joystick()->stickCentre());
    release(w->joystick(), w->joystick()->stickCentre());
    EXPECT_EQ(grab.count(), 0);
    EXPECT_FALSE(w->lights()->isEnabled());
}

} // namespace
