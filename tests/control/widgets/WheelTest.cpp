/*
 * Drives the wheels, the spin box and the dial with synthetic mouse and wheel events and checks
 * the signals, values and painted pixels that result. The three graphics items sit in a scene, and
 * WheelSceneTest turns item positions into viewport events, so they pass through the view's own
 * grabbing and hover handling. The view must be shown before such events are sent. The dial is a
 * plain widget and gets its events directly. Solid-colour pixmaps stand for the artwork, so one
 * pixel tells which layer was drawn, and positions are logical pixels scaled by testRatio().
 */
#include "Wheels.h"
#include "WidgetTestSupport.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QWheelEvent>

#include <vector>

#include <gtest/gtest.h>

namespace {

// Sizes are in logical pixels. With a ratio of 2, solid(30, 200, c) holds 60 by 400 device pixels
// but still lays out as 30 by 200, so the size checks hold at any ratio.
SwitcherPixmap solid(int w, int h, QColor c)
{
    const int r = testRatio();
    QPixmap p(w * r, h * r);
    p.setDevicePixelRatio(r);
    p.fill(c);
    return SwitcherPixmap(p);
}

// Without frame and scroll bars, and with the scene's top left corner pinned to the view's, a
// scene position equals the viewport position. Tests can therefore give item coordinates and trust
// where the event lands.
class WheelSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.setFrameStyle(0);
        view.setScene(&scene);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // A fixed rectangle keeps the scene from growing with its items, which would shift or
        // scroll the mapping.
        scene.setSceneRect(0, 0, 400, 400);
        view.resize(400, 400);
    }
    // A failing ASSERT leaves only this method; the calling test goes on and will then fail at its
    // first event.
    void showView()
    {
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QPoint toView(const QGraphicsItem* item, QPointF local) { return view.mapFromScene(item->mapToScene(local)); }
    // buttons is what is held after the event: the left button on a press or a drag, none on a
    // release. A move names no button of its own, since none changed.
    void mouse(QEvent::Type type, const QGraphicsItem* item, QPointF local, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        const QPoint at = toView(item, local);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, view.viewport()->mapToGlobal(at), button, buttons, m);
        // Marks the event as coming from the window system. It then goes through notify(), because
        // sendEvent() would clear the mark again.
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(view.viewport(), &e);
    }
    void press(const QGraphicsItem* i, QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, i, p, Qt::LeftButton, m);
    }
    void move(const QGraphicsItem* i, QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        mouse(QEvent::MouseMove, i, p, Qt::LeftButton, m);
    }
    void release(const QGraphicsItem* i, QPointF p) { mouse(QEvent::MouseButtonRelease, i, p, Qt::NoButton); }
    // delta is the vertical angle in eighths of a degree, so 120 is one notch of an ordinary mouse
    // wheel.
    void wheel(const QGraphicsItem* i, QPointF p, int delta, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        const QPoint at = toView(i, p);
        QWheelEvent e(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, m,
                      Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(view.viewport(), &e);
    }
    // Calls paint() directly, without the scene, so the image holds the item's own drawing and
    // nothing behind it. The transparent fill matters: a pixel value of 0 then means that the item
    // drew nothing there.
    QImage render(QGraphicsWidget* item)
    {
        const int r = testRatio();
        QImage img(int(item->size().width()) * r, int(item->size().height()) * r, QImage::Format_ARGB32);
        img.setDevicePixelRatio(r);
        img.fill(Qt::transparent);
        QPainter p(&img);
        item->paint(&p, nullptr, nullptr);
        p.end();
        return img;
    }
    // Takes logical coordinates, like the items do, and finds the device pixel for them.
    QRgb at(const QImage& img, int x, int y) { return img.pixel(x * testRatio(), y * testRatio()); }

    // Declared before the view, so it is destroyed after it. The scene also deletes the items
    // added to it, which is why tests create those with new and never delete them.
    QGraphicsScene scene;
    QGraphicsView view;
};

// ---- spring-loaded wheel ------------------------------------------------------------------------

using SliderWheelTest = WheelSceneTest;

// Follows one whole drag. Values are relative to half the wheel's length, here 100 pixels, with
// down counting as positive. Positions far outside the item still reach it, because the press made
// it the mouse grabber.
TEST_F(SliderWheelTest, DeflectsPausesAtTheCentreAndSpringsBack)
{
    auto* w = new SwitcherGraphicsSliderWheel(Qt::Vertical, solid(30, 200, Qt::darkGray), solid(30, 8, Qt::gray),
                                              solid(30, 200, Qt::white), solid(10, 10, Qt::red));
    scene.addItem(w);
    w->setPos(10, 10);
    EXPECT_EQ(w->minimumSize(), QSizeF(30, 200));
    EXPECT_EQ(w->preferredSize(), QSizeF(30, 200));
    w->resize(30, 200);
    showView();
    QSignalSpy changed(w, &SwitcherGraphicsSliderWheel::valueChanged);

    press(w, QPointF(15, 100));
    move(w, QPointF(15, 150)); // down 50 of a half-length of 100
    ASSERT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(changed[0][0].toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(w->getValueProperty(), 0.5);

    // From 0.5 a move of -150 pixels would give -1.0. Crossing the centre ends at 0 instead and
    // starts the pause, so a fast drag cannot run straight through to the other side.
    move(w, QPointF(15, 0)); // up 150: crosses the centre and stops there
    ASSERT_EQ(changed.count(), 2);
    EXPECT_DOUBLE_EQ(changed[1][0].toDouble(), 0);
    EXPECT_TRUE(w->pauseTimer()->isActive());
    move(w, QPointF(15, -30)); // ignored while paused
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(w->getValueProperty(), 0);

    // The pause ends (fired here instead of waited for): moves count again, from the last position.
    QMetaObject::invokeMethod(w->pauseTimer(), "timeout");
    // Emitting the signal by hand does not stop a QTimer, so the wheel's own handler must have
    // done it.
    EXPECT_FALSE(w->pauseTimer()->isActive());
    move(w, QPointF(15, -50));
    ASSERT_EQ(changed.count(), 3);
    // The move made during the pause had no effect on the value, but its position was remembered:
    // from -30 to -50 is 20 pixels, so -0.2. Measured from 0 it would be -0.5.
    EXPECT_DOUBLE_EQ(changed[2][0].toDouble(), -0.2);
    move(w, QPointF(15, -500)); // clamped to -1
    EXPECT_DOUBLE_EQ(changed.last()[0].toDouble(), -1);
    move(w, QPointF(15, -600));
    EXPECT_EQ(changed.count(), 4); // no change, no report

    release(w, QPointF(15, -600));
    // Listeners get the 0 at once, while the drawn deflection is still on its way back.
    ASSERT_EQ(changed.count(), 5);
    EXPECT_EQ(changed[4][0].toDouble(), 0);
    QPropertyAnimation* a = w->animation();
    EXPECT_EQ(a->state(), QAbstractAnimation::Running);
    EXPECT_EQ(a->duration(), 300);
    EXPECT_EQ(a->easingCurve().type(), QEasingCurve::OutCubic);
    // Setting the time by hand avoids waiting. Halfway through, OutCubic has covered 1 - 0.5³ =
    // 0.875 of the way, which leaves -1 at -0.125; a linear return would still be at -0.5 and fail
    // the check.
    a->setCurrentTime(150);
    const double mid = w->getValueProperty();
    EXPECT_LT(mid, 0);
    EXPECT_GT(mid, -0.2);
    a->setCurrentTime(300);
    EXPECT_EQ(w->getValueProperty(), 0);
    EXPECT_EQ(changed.count(), 5); // the spring-back reports nothing
}

// A click reports nothing, nor does a drag that ends where it began at the centre.
TEST_F(SliderWheelTest, AClickThatDeflectsNothingReportsNothing)
{
    auto* w = new SwitcherGraphicsSliderWheel(Qt::Vertical, solid(30, 200, Qt::darkGray), solid(30, 8, Qt::gray),
                                              solid(30, 200, Qt::white), solid(10, 10, Qt::red));
    scene.addItem(w);
    w->setPos(10, 10);
    w->resize(30, 200);
    showView();
    QSignalSpy changed(w, &SwitcherGraphicsSliderWheel::valueChanged);
    // The press only marks where a drag begins. If the wheel jumped to the pressed place, the
    // click at y = 20 would report -0.8.
    for (QPointF at : {QPointF(15, 100), QPointF(5, 20), QPointF(25, 190)}) {
        press(w, at);
        release(w, at);
    }
    press(w, QPointF(15, 100));
    move(w, QPointF(20, 100)); // across the axis only
    release(w, QPointF(20, 100));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(w->getValueProperty(), 0);
}

TEST_F(SliderWheelTest, ButtonAndTextureOffsets)
{
    SwitcherGraphicsSliderWheel w(Qt::Horizontal, solid(200, 30, Qt::darkGray), solid(8, 30, Qt::gray),
                                  solid(200, 30, Qt::white), solid(10, 10, Qt::red));
    w.resize(200, 30);
    // The button travels 80 pixels to either side of the centre at 100, and fractions are cut:
    // 0.11 gives 108.8 and so 108, 0.12 gives 109.6 and so 109. Between the ends the texture
    // offsets agree with the position modulo the 8-pixel texture, less 8: 109 % 8 - 8 = -3. At
    // both ends the offset is 0.
    const struct {
        double deflection;
        int button;
        double offset;
    } rows[] = {{0, 100, -4}, {-1, 20, 0}, {1, 180, 0}, {0.5, 140, -4}, {0.1, 108, -4}, {0.11, 108, -4}, {0.12, 109, -3}};
    for (const auto& r : rows) {
        w.setValueProperty(r.deflection);
        w.calculateButtonOffset();
        EXPECT_EQ(w.buttonPosition(), r.button) << r.deflection;
        EXPECT_EQ(w.textureOffset(), r.offset) << r.deflection;
    }
    // The button is drawn centred on its position.
    w.setValueProperty(0);
    const QImage img = render(&w);
    // The button is 10 wide around 100 and covers 95 to 104, so column 94 is the first beside it
    // and shows the texture.
    EXPECT_EQ(at(img, 100, 15), QColor(Qt::red).rgba());
    EXPECT_EQ(at(img, 94, 15), QColor(Qt::gray).rgba());
    EXPECT_EQ(at(img, 0, 0), QColor(Qt::darkGray).rgba());
}

TEST_F(SliderWheelTest, ScrollWheelPassesToTheView)
{
    auto* w = new SwitcherGraphicsSliderWheel(Qt::Vertical, solid(30, 100, Qt::darkGray), solid(30, 8, Qt::gray),
                                              SwitcherPixmap(), solid(10, 10, Qt::red));
    scene.addItem(w);
    // Makes the scene ten times as high as the view, so there is something to scroll. The scroll
    // bars are hidden but keep their range and value.
    scene.setSceneRect(0, 0, 400, 4000);
    showView();
    QSignalSpy changed(w, &SwitcherGraphicsSliderWheel::valueChanged);
    wheel(w, QPointF(15, 50), -120);
    EXPECT_EQ(changed.count(), 0);
    // The view moves only if the item leaves the wheel event unaccepted.
    EXPECT_GT(view.verticalScrollBar()->value(), 0);
}

// ---- endless wheel ------------------------------------------------------------------------------

TEST_F(WheelSceneTest, EndlessWheelReportsFractionsWithPressModifiers)
{
    // Created as Qt::Vertical, this wheel is turned along x: the fractions are pixels over its
    // width of 100, and movement in y alone reports nothing.
    auto* w = new SwitcherGraphicsWheel(Qt::Vertical, solid(100, 20, Qt::darkGray), solid(16, 20, Qt::gray),
                                        solid(100, 20, Qt::white));
    scene.addItem(w);
    w->setPos(50, 50);
    w->resize(100, 20);
    w->setClipAdjustment(1, 0, -1, 0);
    showView();
    QSignalSpy moved(w, &SwitcherGraphicsWheel::relativeMovement);
    // Filled once per report, in step with the spy, so mods[i] belongs to moved[i].
    QList<Qt::KeyboardModifiers> mods;
    QObject::connect(w, &SwitcherGraphicsWheel::relativeMovement,
                     [&](double, Qt::KeyboardModifiers m) { mods << m; });

    press(w, QPointF(20, 10), Qt::ShiftModifier);
    EXPECT_TRUE(w->isDragging());
    move(w, QPointF(30, 10), Qt::NoModifier);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_DOUBLE_EQ(moved[0][0].toDouble(), 0.1);
    // The modifiers held at the press count for the whole drag. The move itself came without Shift
    // and still reports it.
    EXPECT_EQ(mods[0], Qt::ShiftModifier);
    EXPECT_EQ(w->textureOffset(), -6); // 10 wrapped by the 16-wide texture
    move(w, QPointF(30, 15)); // no horizontal movement: no report
    EXPECT_EQ(moved.count(), 1);
    // Turning by another control is ignored while dragging; the scroll wheel is swallowed.
    w->relativeMove(0.5);
    EXPECT_EQ(w->textureOffset(), -6);
    wheel(w, QPointF(30, 10), 120);
    EXPECT_EQ(moved.count(), 1);
    move(w, QPointF(22, 10));
    // Measured from the last position, 30, and not from the press: -8 of 100 pixels. The texture
    // goes along, from -6 to -14.
    EXPECT_DOUBLE_EQ(moved.last()[0].toDouble(), -0.08);
    EXPECT_EQ(w->textureOffset(), -14);
    release(w, QPointF(22, 10));
    EXPECT_FALSE(w->isDragging());

    // The scroll wheel: a notch away from the user turns it back by one unit.
    wheel(w, QPointF(30, 10), 120, Qt::ControlModifier);
    ASSERT_EQ(moved.count(), 3);
    EXPECT_DOUBLE_EQ(moved[2][0].toDouble(), -0.01);
    // A turn of the scroll wheel has no press before it, so it reports the modifiers of its own
    // event.
    EXPECT_EQ(mods[2], Qt::ControlModifier);
    // The opposite notch undoes the first, which brings the texture back to -14 for the sum below.
    wheel(w, QPointF(30, 10), -120);
    EXPECT_DOUBLE_EQ(moved[3][0].toDouble(), 0.01);

    // relativeMove turns it without a report.
    w->relativeMove(0.25);
    EXPECT_EQ(moved.count(), 4);
    EXPECT_EQ(w->textureOffset(), -5); // -14 + 25 = 11, wrapped to 11 - 16
    w->init();
    EXPECT_EQ(w->textureOffset(), 0);
}

TEST_F(WheelSceneTest, EndlessWheelTextureWrapsAndTiles)
{
    SwitcherGraphicsWheel w(Qt::Horizontal, solid(64, 10, Qt::darkGray), solid(16, 10, Qt::gray), SwitcherPixmap());
    w.resize(64, 10);
    // Whole texture widths in either direction must end at exactly 0, not at -16, where the
    // picture would be the same but the number would not.
    for (double px : {16.0, 32.0, -16.0})
        w.addToTextureOffset(px);
    EXPECT_EQ(w.textureOffset(), 0);
    w.addToTextureOffset(3.9); // cut to 3, then shifted below zero
    // A positive remainder is moved down by one texture width, 3 - 16 = -13. The offset thus stays
    // between -15 and 0, and tiles laid from there on cover the left edge without a gap.
    EXPECT_EQ(w.textureOffset(), -13);
    w.addToTextureOffset(-20);
    // C++ keeps the sign of the dividend in a remainder, so this one is negative already and needs
    // no further shift.
    EXPECT_EQ(w.textureOffset(), -1); // -33 % 16 = -1
    w.setClipAdjustment(1, 0, -1, 0);
    const QImage img = render(&w);
    // The clip adjustment takes one pixel off the left and the right, so the background shows in
    // columns 0 and 63 while the texture starts at 1.
    EXPECT_EQ(at(img, 0, 5), QColor(Qt::darkGray).rgba());
    EXPECT_EQ(at(img, 1, 5), QColor(Qt::gray).rgba());
    EXPECT_EQ(at(img, 63, 5), QColor(Qt::darkGray).rgba());
}

// ---- spin box -----------------------------------------------------------------------------------

class SpinBoxTest : public WheelSceneTest {
protected:
    // Call this before anything that uses box, which is null until then. The size is larger than
    // the pixmaps need, so that their placing can be checked.
    void make()
    {
        box = new SwitcherGraphicsSpinBox(Qt::Horizontal, solid(16, 20, Qt::darkGray), solid(16, 20, Qt::gray),
                                          solid(16, 20, Qt::red), solid(16, 20, Qt::darkGray), solid(16, 20, Qt::gray),
                                          solid(16, 20, Qt::red));
        scene.addItem(box);
        box->setPos(20, 20);
        box->resize(120, 24);
        showView();
    }
    void click(QPointF p)
    {
        press(box, p);
        release(box, p);
    }
    SwitcherGraphicsSpinBox* box = nullptr;
};

TEST_F(SpinBoxTest, ButtonsRequestWithWrapAround)
{
    make();
    EXPECT_EQ(box->minimumSize(), QSizeF(60, 20));
    // Buttons keep their pixmap size and are centred in height: (24 - 20) / 2 = 2. The text gets
    // the full height and the width between them, 120 - 2 * 16 = 88.
    EXPECT_EQ(box->leftButtonRect(), QRectF(0, 2, 16, 20));
    EXPECT_EQ(box->rightButtonRect(), QRectF(104, 2, 16, 20));
    EXPECT_EQ(box->textRect(), QRectF(16, 0, 88, 24));
    EXPECT_EQ(box->focusPolicy(), Qt::NoFocus);
    QSignalSpy changed(box, &SwitcherGraphicsSpinBox::valueChanged);

    box->setValues({"1/50", "1/60", "1/100"});
    EXPECT_EQ(box->currentIndex(), 0);
    click(QPointF(5, 12));
    ASSERT_EQ(changed.count(), 1);
    // One step left of index 0 wraps to the last of three values.
    EXPECT_EQ(changed[0][0].toInt(), 2);
    EXPECT_EQ(changed[0][1].toString(), "1/100");
    EXPECT_EQ(box->currentIndex(), 0); // the owner decides
    // Requests do not move the index, so the test plays the owner here and confirms the first one.
    // The second is left unconfirmed, which is why the index stays 2 for the calls further down.
    box->setCurrent(2);
    click(QPointF(110, 12));
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[1][0].toInt(), 0);
    EXPECT_EQ(changed[1][1].toString(), "1/50");
    click(QPointF(60, 12)); // the text in between
    EXPECT_EQ(changed.count(), 2);
    // Where the release happens does not matter.
    press(box, QPointF(5, 12));
    release(box, QPointF(200, 200));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(changed[2][0].toInt(), 1);

    // Only the sign of the argument counts: from index 2 a single step forward wraps to 0, whereas
    // five steps would end at 1.
    box->spin(5);
    EXPECT_EQ(changed.last()[0].toInt(), 0);
    box->spin(-1);
    EXPECT_EQ(changed.last()[0].toInt(), 1);
    const int n = changed.count();
    box->spin(0);
    EXPECT_EQ(changed.count(), n);

    // Numbers out of range are clamped to the nearest end, but an unknown text changes nothing, so
    // the index stays at 1 after "1/2000".
    box->setCurrent(7);
    EXPECT_EQ(box->currentIndex(), 2);
    box->setCurrent(-4);
    EXPECT_EQ(box->currentIndex(), 0);
    box->setCurrent(QString("1/60"));
    EXPECT_EQ(box->currentIndex(), 1);
    box->setCurrent(QString("1/2000"));
    EXPECT_EQ(box->currentIndex(), 1);

    box->setValues({});
    // -1 stands for no selection. An empty box has no valid index to clamp to, so setCurrent(3)
    // must leave it so, and the buttons request nothing.
    EXPECT_EQ(box->currentIndex(), -1);
    click(QPointF(5, 12));
    click(QPointF(110, 12));
    box->spin(1);
    EXPECT_EQ(changed.count(), n);
    box->setCurrent(3);
    EXPECT_EQ(box->currentIndex(), -1);

    // One value: nothing to step to.
    box->setValues({"Auto"});
    click(QPointF(5, 12));
    box->spin(1);
    EXPECT_EQ(changed.count(), n);
}

TEST_F(SpinBoxTest, ButtonsShowOnlyWhileHovered)
{
    make();
    box->setValues({"ND 0", "ND 2"});
    QImage img = render(box);
    // Both points lie inside the button rectangles, which must stay fully transparent until the
    // pointer is over the item.
    EXPECT_EQ(at(img, 2, 12), 0u);
    EXPECT_EQ(at(img, 117, 12), 0u);
    // Where glyphs fall depends on the font, so any painted pixel within the text rectangle will
    // do.
    bool text = false;
    for (int x = 16; x < 104 && !text; ++x)
        for (int y = 0; y < 24 && !text; ++y)
            text = qAlpha(at(img, x, y)) > 0;
    EXPECT_TRUE(text);

    // The pointer over the item (through the view) shows the hover pixmaps, pressed ones while held.
    view.viewport()->setMouseTracking(true);
    // Qt drops a move without a held button for a widget that does not track the mouse, so
    // tracking has to be on for this to reach the item.
    mouse(QEvent::MouseMove, box, QPointF(60, 12), Qt::NoButton);
    ASSERT_TRUE(box->isHovered());
    img = render(box);
    EXPECT_EQ(at(img, 2, 12), QColor(Qt::gray).rgba());
    EXPECT_EQ(at(img, 117, 12), QColor(Qt::gray).rgba());
    press(box, QPointF(5, 12));
    img = render(box);
    // Only the button under the press changes to the pressed pixmap; the other keeps its hover
    // look.
    EXPECT_EQ(at(img, 2, 12), QColor(Qt::red).rgba());
    EXPECT_EQ(at(img, 117, 12), QColor(Qt::gray).rgba());
    release(box, QPointF(5, 12));
    mouse(QEvent::MouseMove, box, QPointF(300, 300), Qt::NoButton);
    EXPECT_FALSE(box->isHovered());
}

// ---- dial ---------------------------------------------------------------------------------------

TEST(DialTest, AngleSizesAndMouse)
{
    SwitcherDial dial(nullptr, false);
    EXPECT_EQ(dial.size(), QSize(50, 50));
    dial.setRange(-200, 200);
    dial.setRotationMinimum(-90);
    dial.setRotationMaximum(90);
    // The value is scaled to the rotation range and the finished angle is cut towards zero: -199
    // gives -90 + 0.45 = -89.55 and so -89. Cutting the 0.45 first would give -90.
    const struct {
        int value, angle;
    } rows[] = {{0, 0}, {200, 90}, {-200, -90}, {-199, -89}, {199, 89}, {100, 45}};
    for (const auto& r : rows) {
        dial.setValue(r.value);
        EXPECT_EQ(dial.rotation(), r.angle) << r.value;
    }
    SwitcherDial centred(nullptr, true);
    EXPECT_EQ(centred.value(), 99); // 180 clamped to a new slider's 0..99
    EXPECT_EQ(centred.rotation(), 360);
    centred.setRange(0, 360);
    centred.setValue(180);
    EXPECT_EQ(centred.rotation(), 180);
    // With minimum and maximum equal there is no span to divide by, so this case needs its own
    // answer.
    centred.setRange(5, 5);
    EXPECT_EQ(centred.rotation(), 0); // an empty range: the minimum angle

    dial.setBackgroundPixmap(solid(64, 48, Qt::darkGray));
    EXPECT_EQ(dial.size(), QSize(64, 48));
    // Taking the background away brings back the default size, so an earlier pixmap leaves nothing
    // behind.
    dial.setBackgroundPixmap(SwitcherPixmap());
    EXPECT_EQ(dial.size(), QSize(50, 50));

    dial.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dial));
    // Set before the spy exists, so that the spy counts only changes made by dragging.
    dial.setValue(0);
    QSignalSpy changed(&dial, &QAbstractSlider::valueChanged);
    QTest::mousePress(&dial, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_TRUE(dial.isSliderDown());
    // The held buttons are passed explicitly, so the same helper can also send a move with nothing
    // pressed, which must not turn the dial.
    auto moveTo = [&](QPoint p, Qt::MouseButtons b) {
        QMouseEvent e(QEvent::MouseMove, p, dial.mapToGlobal(p), Qt::NoButton, b, Qt::NoModifier);
        QApplication::sendEvent(&dial, &e);
    };
    moveTo(QPoint(27, 40), Qt::LeftButton);
    EXPECT_EQ(dial.value(), 7); // horizontal: one unit per pixel of x
    moveTo(QPoint(24, 10), Qt::LeftButton);
    // Movement counts from the previous position: 27 to 24 takes 3 from 7. The large changes in y
    // are ignored.
    EXPECT_EQ(dial.value(), 4);
    moveTo(QPoint(24, 30), Qt::LeftButton); // no x movement, no change
    EXPECT_EQ(changed.count(), 2);
    QTest::mouseRelease(&dial, Qt::LeftButton, Qt::NoModifier, QPoint(24, 30));
    EXPECT_FALSE(dial.isSliderDown());
    moveTo(QPoint(40, 30), Qt::NoButton);
    EXPECT_EQ(dial.value(), 4);

    dial.setOrientation(Qt::Vertical);
    QTest::mousePress(&dial, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    moveTo(QPoint(0, 25), Qt::LeftButton);
    // In vertical orientation y counts and x does not: 5 pixels down add 5 to the 4 left from
    // before, while the 20 pixels to the left have no effect.
    EXPECT_EQ(dial.value(), 9); // downward increases
    QTest::mouseRelease(&dial, Qt::LeftButton, Qt::NoModifier, QPoint(0, 25));
    // Right button and wheel do nothing.
    QTest::mousePress(&dial, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_FALSE(dial.isSliderDown());
    QTest::mouseRelease(&dial, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    QWheelEvent w(QPointF(10, 10), dial.mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&dial, &w);
    // Accepted although nothing changed: the event ends at the dial and is not passed on to a
    // parent that might scroll.
    EXPECT_TRUE(w.isAccepted());
    EXPECT_EQ(dial.value(), 9);
}

// Whether a hold turned the dial, as its owners read it at the release: a click and a drag past
// the end of the range did not; a drag that changed the value and a hold by the owner did.
TEST(DialTest, TellsATurnFromAClickAtTheRelease)
{
    SwitcherDial dial(nullptr, false);
    dial.setRange(0, 100);
    dial.setOrientation(Qt::Horizontal);
    dial.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dial));
    std::vector<bool> atRelease;
    // Read inside the signal handler, since the answer has to be valid at the very moment the
    // owners are told of the release.
    QObject::connect(&dial, &QAbstractSlider::sliderReleased, [&] { atRelease.push_back(dial.movedSincePress()); });
    auto drag = [&](int value, int dx) {
        // Changes made before the press must not count as a turn. The third drag relies on this:
        // the value goes from 56 to 100 here, and the drag then finds no room to move.
        dial.setValue(value);
        QTest::mousePress(&dial, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        if (dx) {
            QMouseEvent e(QEvent::MouseMove, QPoint(20 + dx, 20), dial.mapToGlobal(QPoint(20 + dx, 20)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&dial, &e);
        }
        QTest::mouseRelease(&dial, Qt::LeftButton, Qt::NoModifier, QPoint(20 + dx, 20));
    };
    drag(50, 0);
    drag(50, 6);
    EXPECT_EQ(dial.value(), 56);
    drag(100, 6);
    EXPECT_EQ(dial.value(), 100);
    // No mouse and no change of value are involved, and the release still has to read as a turn.
    dial.setSliderDown(true);
    dial.setSliderDown(false);
    EXPECT_EQ(atRelease, std::vector<bool>({false, true, false, true}));
}

TEST(DialTest, PaintsRotatedKnobAndDisabledPixmaps)
{
    SwitcherDial dial(nullptr, false);
    dial.setRange(0, 100);
    dial.setRotationMinimum(0);
    dial.setRotationMaximum(180);
    dial.setBackgroundPixmaps(solid(40, 40, Qt::darkGray), solid(40, 40, Qt::black));
    // A knob whose top half is red and bottom half transparent: turned by 180 degrees it is red below.
    const int r = testRatio();
    QPixmap knob(40 * r, 40 * r);
    knob.setDevicePixelRatio(r);
    // A new pixmap has undefined content, so the half that is not painted must be cleared
    // explicitly.
    knob.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is handed on; a pixmap must not be copied
        // or drawn while a painter is still active on it.
        QPainter p(&knob);
        p.fillRect(QRectF(0, 0, 40, 20), Qt::red);
    }
    dial.setDialPixmaps(SwitcherPixmap(knob), SwitcherPixmap());
    dial.setValue(0);
    QImage img = dial.grab().toImage();
    // The points lie 5 pixels from the top and from the bottom, each in the middle of one half of
    // the knob. Red tells where the painted half is, and the background shows through the other.
    EXPECT_EQ(img.pixel(20 * r, 5 * r), QColor(Qt::red).rgb());
    EXPECT_EQ(img.pixel(20 * r, 35 * r), QColor(Qt::darkGray).rgb());
    dial.setValue(100);
    img = dial.grab().toImage();
    EXPECT_EQ(img.pixel(20 * r, 35 * r), QColor(Qt::red).rgb());
    EXPECT_EQ(img.pixel(20 * r, 5 * r), QColor(Qt::darkGray).rgb());
    dial.setEnabled(false);
    img = dial.grab().toImage();
    // The value is still 100, so the knob stays turned and leaves the upper half to the disabled
    // background.
    EXPECT_EQ(img.pixel(20 * r, 5 * r), QColor(Qt::black).rgb());
    EXPECT_EQ(img.pixel(20 * r, 35 * r), QColor(Qt::red).rgb()); // no disabled knob: the normal one
}

} // namespace
