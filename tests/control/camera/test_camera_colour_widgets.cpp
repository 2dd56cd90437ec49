// The colour wheel and readout, the colour menus' positioners and the widget stack.
#include "CameraControlColourWheel.h"
#include "CameraWidgetTestSupport.h"
#include "ColourMenuPopupPositioner.h"
#include "ColourPalette.h"
#include "GraphicsItems.h"
#include "GraphicsWidgetStack.h"

#include <QPointer>
#include <QSignalSpy>

#include <cmath>

using cameratest::Catcher;
using cameratest::SceneTest;

namespace {

// ---- wheel --------------------------------------------------------------------------------------

class WheelTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        under = new Catcher;
        scene.addItem(under);
        under->setGeometry(QRectF(0, 0, 400, 400));
        wheel = new CameraControlColourWheel(under);
        wheel->setGeometry(QRectF(50, 50, 200, 200));
        wheel->setRange(80, 176);
        showView();
    }
    // R = 99, inner radius r = 86, centre (100, 100).
    QPointF c() const { return wheel->centre(); }
    double r() const { return wheel->innerRadius(); }
    Catcher* under = nullptr;
    CameraControlColourWheel* wheel = nullptr;
};

TEST_F(WheelTest, ValuesMapWithTheVerticalAxisInverted)
{
    EXPECT_EQ(wheel->outerRadius(), 99);
    EXPECT_EQ(r(), 86);
    EXPECT_EQ(wheel->value(), QPointF(128, 128));
    const struct {
        QPointF value, knob;
    } cases[] = {{{128, 176}, {0, -1}}, {{176, 128}, {1, 0}}, {{80, 80}, {-1, 1}}, {{140, 116}, {0.25, 0.25}}};
    QSignalSpy changed(wheel, &CameraControlColourWheel::valueChanged);
    for (const auto& k : cases) {
        wheel->setValue(k.value);
        EXPECT_NEAR(wheel->knobPosition().x(), k.knob.x(), 1e-12);
        EXPECT_NEAR(wheel->knobPosition().y(), k.knob.y(), 1e-12);
        EXPECT_NEAR(wheel->value().x(), k.value.x(), 1e-9);
        EXPECT_NEAR(wheel->value().y(), k.value.y(), 1e-9);
    }
    EXPECT_EQ(changed.count(), 0);

    // Ranges that would divide by zero, and non-finite values, are ignored.
    wheel->setRange(5, 5);
    wheel->setRange(10, 2);
    wheel->setRange(std::nan(""), 100);
    EXPECT_EQ(wheel->minimum(), 80);
    EXPECT_EQ(wheel->maximum(), 176);
    wheel->setValue(QPointF(std::nan(""), 0));
    wheel->setValue(QPointF(0, std::numeric_limits<double>::infinity()));
    EXPECT_NEAR(wheel->value().x(), 140, 1e-9);
}

TEST_F(WheelTest, RelativeDragsMoveATwelfthAndShiftJumps)
{
    QSignalSpy changed(wheel, &CameraControlColourWheel::valueChanged);
    const QPointF p = c() + QPointF(-40, 10);
    press(wheel, p);
    EXPECT_TRUE(wheel->isDragging());
    EXPECT_EQ(wheel->knobPosition(), QPointF(0, 0)) << "a plain press does not move the knob";
    EXPECT_EQ(changed.count(), 0);
    // 12 x r pixels in all move the knob by one unit; the pointer may leave the wheel.
    for (int k = 1; k <= 12; ++k)
        move(wheel, p + QPointF(86 * k, 0));
    EXPECT_NEAR(wheel->knobPosition().x(), 1, 1e-9);
    EXPECT_NEAR(wheel->knobPosition().y(), 0, 1e-9);
    EXPECT_EQ(changed.count(), 12);
    // Past the edge the value keeps growing; the knob is drawn on the rim.
    for (int k = 13; k <= 18; ++k)
        move(wheel, p + QPointF(86 * k, 0));
    EXPECT_NEAR(wheel->value().x(), 80 + 96 * 2.5 / 2, 1e-9);
    EXPECT_NEAR(std::hypot(wheel->knobDrawPoint().x(), wheel->knobDrawPoint().y()), 1, 1e-12);
    // Reports are ignored while dragging.
    wheel->setValue(QPointF(128, 128));
    EXPECT_NEAR(wheel->knobPosition().x(), 1.5, 1e-9);
    release(wheel, p + QPointF(86 * 18, 0));
    EXPECT_EQ(changed.count(), 19) << "the release sends the value once more";
    EXPECT_FALSE(wheel->isDragging());
    EXPECT_EQ(scene.mouseGrabberItem(), nullptr);
    wheel->setValue(QPointF(128, 128));
    EXPECT_EQ(wheel->knobPosition(), QPointF(0, 0));

    // A Shift press puts the knob under the pointer at once.
    changed.clear();
    press(wheel, c() + QPointF(43, -43), Qt::ShiftModifier);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_NEAR(changed[0][0].toPointF().x(), 80 + 96 * 1.5 / 2, 1e-9);
    EXPECT_NEAR(changed[0][0].toPointF().y(), 176 - 96 * 0.5 / 2, 1e-9);
    // Shift held later: the knob follows the pointer inside the disc, stays outside it.
    move(wheel, c() + QPointF(0, 43), Qt::ShiftModifier);
    EXPECT_NEAR(wheel->knobPosition().y(), 0.5, 1e-9);
    move(wheel, c() + QPointF(0, 95), Qt::ShiftModifier);
    EXPECT_NEAR(wheel->knobPosition().y(), 0.5, 1e-9);
    release(wheel, c() + QPointF(0, 95));
}

// A click that moves nothing reports nothing, on the knob or beside it, at its centre or off it;
// a Shift click that leaves the knob where it was neither.
TEST_F(WheelTest, AClickThatMovesNothingReportsNothing)
{
    QSignalSpy changed(wheel, &CameraControlColourWheel::valueChanged);
    const struct {
        QPointF at;
        Qt::KeyboardModifiers modifiers;
    } clicks[] = {{c(), Qt::NoModifier}, {c() + QPointF(-40, 10), Qt::NoModifier}, {c(), Qt::ShiftModifier}};
    for (const auto& k : clicks) {
        press(wheel, k.at, k.modifiers);
        release(wheel, k.at, k.modifiers);
        EXPECT_FALSE(wheel->isDragging());
    }
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(wheel->knobPosition(), QPointF(0, 0));
}

TEST_F(WheelTest, ControlOrAltDragsOnlyReportTheirMovement)
{
    qRegisterMetaType<Qt::KeyboardModifiers>();
    for (Qt::KeyboardModifier m : {Qt::ControlModifier, Qt::AltModifier}) {
        QSignalSpy changed(wheel, &CameraControlColourWheel::valueChanged);
        QSignalSpy alt(wheel, &CameraControlColourWheel::alternateMouseMove);
        const QPointF p = c() - QPointF(40, 0);
        press(wheel, p, m);
        move(wheel, p + QPointF(60, 0));
        move(wheel, p + QPointF(60, 30));
        move(wheel, p + QPointF(100, 30));
        release(wheel, p + QPointF(100, 30));
        double total = 0;
        for (const QList<QVariant>& a : alt) {
            total += a[0].toDouble();
            EXPECT_EQ(a[1].value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(m));
        }
        EXPECT_NEAR(total, 0.5, 1e-12) << "100 pixels on a 200-pixel wheel";
        EXPECT_EQ(changed.count(), 0) << "not even at the release";
        EXPECT_EQ(wheel->knobPosition(), QPointF(0, 0));
    }
}

TEST_F(WheelTest, DoubleClickResetsAndOutsideTheDiscEventsPassBeneath)
{
    wheel->setValue(QPointF(150, 100));
    QSignalSpy reset(wheel, &CameraControlColourWheel::resetRgb);
    doubleClick(wheel, c() + QPointF(10, 10));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(wheel->knobPosition(), QPointF(0, 0));
    EXPECT_EQ(under->presses, 0);

    // In the ring (outside the inner disc) and in the corners the item beneath gets them.
    doubleClick(wheel, c() + QPointF(92, 0));
    doubleClick(wheel, QPointF(3, 3));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(under->presses, 2);
    EXPECT_EQ(under->doubleClicks, 2);
}

TEST_F(WheelTest, TheRingIsColouredAndGreyWhileDisabled)
{
    // On the right of the centre the conical gradient is at its first stop.
    const QPoint ring(int(c().x() + 99 - 8), int(c().y()));
    QImage img = render(wheel);
    EXPECT_TRUE(near(at(img, ring.x(), ring.y()), QColor(87, 87, 171), 6)) << at(img, ring.x(), ring.y());
    const QColor top = at(img, int(c().x()), int(c().y() - 99 + 8));
    EXPECT_FALSE(near(top, QColor(87, 87, 171), 6)) << top;
    wheel->setEnabled(false);
    img = render(wheel);
    EXPECT_EQ(at(img, ring.x(), ring.y()), ColourPalette::kGrey3);
    EXPECT_EQ(at(img, int(c().x()), int(c().y() - 99 + 8)), ColourPalette::kGrey3);
}

// ---- readout ------------------------------------------------------------------------------------

class ReadoutTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        readout = new CameraControlColourReadout;
        scene.addItem(readout);
        readout->setGeometry(QRectF(20, 20, 197, readout->preferredHeight()));
        showView();
    }
    QString text(int channel) const { return readout->label(channel)->text(); }
    CameraControlColourReadout* readout = nullptr;
};

TEST_F(ReadoutTest, TwoDecimalsInTheUsersLocale)
{
    readout->setColours(0.125, -0.5, 1, 2.004);
    EXPECT_EQ(text(0), QStringLiteral("0.13"));
    EXPECT_EQ(text(1), QStringLiteral("-0.50"));
    EXPECT_EQ(text(2), QStringLiteral("1.00"));
    EXPECT_EQ(text(3), QStringLiteral("2.00"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    readout->setColours(0.125, -0.125, 1234.5, 0);
    EXPECT_EQ(text(0), QStringLiteral("0,13"));
    EXPECT_EQ(text(1), QStringLiteral("-0,13")) << "half away from zero";
    EXPECT_EQ(text(2), QStringLiteral("1.234,50"));
    readout->setColours(std::nan(""), 0, 0, 0);
    EXPECT_TRUE(text(0).isEmpty());
}

TEST_F(ReadoutTest, DragsAddOnePer500PixelsAndTurnTheTextOrange)
{
    QSignalSpy adjusted(readout, &CameraControlColourReadout::colourAdjusted);
    SwitcherGraphicsSlideLabel* red = readout->label(0);
    const QPointF p(19, red->size().height() / 2);
    press(red, p);
    EXPECT_EQ(red->palette().color(QPalette::WindowText), ColourPalette::kDawnOrange);
    EXPECT_EQ(readout->label(1)->palette().color(QPalette::WindowText), ColourPalette::kBonesGrey);
    for (int k = 1; k <= 5; ++k)
        move(red, p - QPointF(10 * k, 0));
    release(red, p - QPointF(50, 0));
    EXPECT_EQ(red->palette().color(QPalette::WindowText), ColourPalette::kBonesGrey);
    double sum[4] = {};
    for (const QList<QVariant>& a : adjusted)
        for (int i = 0; i < 4; ++i)
            sum[i] += a[i].toDouble();
    EXPECT_NEAR(sum[0], -0.1, 1e-12);
    EXPECT_EQ(sum[1], 0);
    EXPECT_EQ(sum[2], 0);
    EXPECT_EQ(sum[3], 0);

    // The luma label drives the fourth increment.
    adjusted.clear();
    SwitcherGraphicsSlideLabel* luma = readout->label(3);
    press(luma, p);
    move(luma, p + QPointF(25, 0));
    release(luma, p + QPointF(25, 0));
    ASSERT_EQ(adjusted.count(), 1);
    EXPECT_DOUBLE_EQ(adjusted[0][3].toDouble(), 0.05);
    EXPECT_EQ(adjusted[0][0].toDouble(), 0);
}

TEST_F(ReadoutTest, LayoutOffsetsAboveAndBelowTheMinimumWidth)
{
    EXPECT_EQ(readout->minimumWidth(), 197);
    const struct {
        double width, offset;
    } cases[] = {{197, 0}, {150, 0}, {297, 50}, {298.7, 50.5}};
    for (const auto& c : cases) {
        readout->doLayout(QSizeF(c.width, 20));
        EXPECT_EQ(readout->label(3)->pos().x(), c.offset) << c.width;
        EXPECT_EQ(readout->label(0)->pos().x(), c.offset + 53);
        EXPECT_EQ(readout->label(1)->pos().x(), c.offset + 106);
        EXPECT_EQ(readout->label(2)->pos().x(), c.offset + 159);
    }
    readout->doLayout(readout->size());
    EXPECT_EQ(readout->label(0)->size().width(), 38);
}

TEST_F(ReadoutTest, ChannelLinesAndTheirDisabledColour)
{
    const QRectF red = readout->label(0)->geometry();
    const QRectF luma = readout->label(3)->geometry();
    const int y = int(red.bottom()) + 3;
    QImage img = render(readout);
    EXPECT_EQ(at(img, int(red.center().x()), y), ColourPalette::kCoralRed);
    EXPECT_EQ(at(img, int(luma.center().x()), y + 1), ColourPalette::kSteelGrey);
    EXPECT_EQ(at(img, int(readout->label(2)->geometry().center().x()), y), ColourPalette::kOceanBlue);
    readout->setEnabled(false);
    img = render(readout);
    EXPECT_EQ(at(img, int(red.center().x()), y), ColourPalette::kWinterSkyGrey);
}

// ---- positioners and stack ----------------------------------------------------------------------

class PositionerTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        view.setWindowFlag(Qt::FramelessWindowHint);
        view.setGeometry(400, 250, 600, 400);
        anchor = new QGraphicsWidget;
        scene.addItem(anchor);
        anchor->setGeometry(QRectF(100, 50, 30, 30));
        showView();
    }
    QGraphicsWidget* anchor = nullptr;
};

TEST_F(PositionerTest, MenusOpenUnderTheirButton)
{
    ASSERT_EQ(view.viewport()->mapToGlobal(view.mapFromScene(anchor->scenePos())), QPoint(500, 300));
    ColourMenuPopupPositioner right(anchor, ColourMenuPopupPositioner::RightAligned);
    ColourMenuPopupPositioner left(anchor, ColourMenuPopupPositioner::LeftAligned);
    ColourAdjustFullColourMenuPositioner full(anchor);
    EXPECT_EQ(right.popupGlobalPosition(120), QPoint(410, 330));
    EXPECT_EQ(left.popupGlobalPosition(120), QPoint(500, 330));
    EXPECT_EQ(full.popupGlobalPosition(120), QPoint(410, 339));
}

TEST(ColourPositioners, WithoutAViewTheMenuOpensAtTheOrigin)
{
    QGraphicsScene scene;
    auto* anchor = new QGraphicsWidget;
    scene.addItem(anchor);
    anchor->setGeometry(QRectF(100, 50, 30, 30));
    auto* right = new ColourMenuPopupPositioner(anchor, ColourMenuPopupPositioner::RightAligned);
    auto* full = new ColourAdjustFullColourMenuPositioner(anchor);
    EXPECT_EQ(right->popupGlobalPosition(120), QPoint(0, 0));
    EXPECT_EQ(full->popupGlobalPosition(120), QPoint(0, 0));
    QGraphicsWidget loose;
    EXPECT_EQ(ColourMenuPopupPositioner(&loose, ColourMenuPopupPositioner::LeftAligned).popupGlobalPosition(50),
              QPoint(0, 0));
    // The positioners die with their anchor.
    QPointer<QObject> a(right), b(full);
    delete anchor;
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
}

TEST(GraphicsWidgetStack, ShowsOnePageAtATime)
{
    QGraphicsScene scene;
    auto* stack = new GraphicsWidgetStack;
    scene.addItem(stack);
    auto* first = new QGraphicsWidget;
    auto* second = new QGraphicsWidget;
    stack->addWidget(first);
    stack->addWidget(second);
    EXPECT_EQ(first->parent(), stack);
    EXPECT_EQ(second->parentItem(), stack);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    stack->setCurrentIndex(1);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    stack->setCurrentIndex(5);
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    stack->setCurrentIndex(-1);
    EXPECT_FALSE(first->isVisible());
    stack->resize(120, 80);
    EXPECT_EQ(first->size(), QSizeF(120, 80));
    EXPECT_EQ(second->size(), QSizeF(120, 80));
    QPointer<QGraphicsWidget> page(first);
    delete stack;
    EXPECT_TRUE(page.isNull());
}

} // namespace
