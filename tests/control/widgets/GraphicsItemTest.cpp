/*
 * Drives the graphics buttons, lamp columns, slide labels and sliders with real mouse, key and
 * wheel events, and paints them into images to check single pixels. Tests that send events add the
 * item to the fixture's scene, which then owns it, and call showView before the first press;
 * purely visual tests keep the item on the stack and use render. Coordinates are logical units
 * throughout: solid, render and at apply the device pixel ratio, so the same numbers hold at ratio
 * 1 and 2. Each pixmap has its own flat colour, so one pixel tells which state was drawn.
 */
#include "GraphicsItems.h"
#include "GraphicsSlider.h"
#include "ColourPalette.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"
#include "WidgetTestSupport.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A pixmap of one colour at the test's device pixel ratio.
SwitcherPixmap solid(int w, int h, QColor c)
{
    // The pixmap is made r times larger and then tagged with the ratio, so at ratio 2 a 40 by 20
    // request holds 80 by 40 pixels but still measures 40 by 20 units.
    const int r = testRatio();
    QPixmap p(w * r, h * r);
    p.setDevicePixelRatio(r);
    p.fill(c);
    return SwitcherPixmap(p);
}

// A real scene in a view; events go through the view as the operator's do.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With no frame, no scroll bars, top-left alignment and a view as large as the scene,
        // scene and viewport coordinates coincide.
        view.setFrameStyle(0);
        view.setScene(&scene);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // A fixed rectangle keeps the mapping still; by default the scene rectangle would grow
        // with the items added.
        scene.setSceneRect(0, 0, 300, 300);
        view.resize(300, 300);
    }
    void showView()
    {
        view.show();
        // The window must be on screen before mouse events are sent and mapped through it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // Goes from item to scene to viewport. The result is a whole-pixel QPoint, so fractional
    // positions are rounded.
    QPoint toView(const QGraphicsItem* item, QPointF local) { return view.mapFromScene(item->mapToScene(local)); }
    void press(const QGraphicsItem* item, QPointF local, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::mousePress(view.viewport(), Qt::LeftButton, m, toView(item, local));
    }
    void release(const QGraphicsItem* item, QPointF local)
    {
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, toView(item, local));
    }
    // For a move event the button that caused it is NoButton, and the held buttons travel
    // separately; dropping LeftButton there would turn a drag into a hover.
    void move(const QGraphicsItem* item, QPointF local, Qt::MouseButtons buttons = Qt::LeftButton,
              Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        const QPoint at = toView(item, local);
        QMouseEvent e(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, buttons, m);
        // Marks the event as if it came from the window system. It is passed to notify directly
        // because sendEvent would clear the mark again.
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(view.viewport(), &e);
    }
    // The item drawn on its own at the test ratio.
    QImage render(QGraphicsWidget* item)
    {
        // Casting to int drops a fraction: an item 65.5 units wide gives an image 65 units wide,
        // or 130 pixels at ratio 2.
        const int r = testRatio();
        QImage img(int(item->size().width()) * r, int(item->size().height()) * r, QImage::Format_ARGB32);
        img.setDevicePixelRatio(r);
        // A new QImage is uninitialised, and tests rely on unpainted places reading as 0.
        img.fill(Qt::transparent);
        QPainter p(&img);
        // The style option and widget are null, so the paint methods tested this way have to
        // manage without them.
        item->paint(&p, nullptr, nullptr);
        p.end();
        return img;
    }
    QRgb at(const QImage& img, int x, int y) { return img.pixel(x * testRatio(), y * testRatio()); }

    // Declared before the view so that the view is destroyed first and the scene, with the items
    // it owns, afterwards.
    QGraphicsScene scene;
    QGraphicsView view;
};

// ---- buttons ------------------------------------------------------------------------------------

using ButtonTest = SceneTest;

TEST_F(ButtonTest, ToggleGroupAndSignals)
{
    // The pixmap order is normal, pressed, checked, and checked while pressed, which the colours
    // below tell apart.
    auto* b = new SwitcherGraphicsButton(solid(40, 20, Qt::red), solid(40, 20, Qt::green), solid(40, 20, Qt::blue),
                                         solid(40, 20, Qt::yellow));
    // The scene takes ownership, so the button needs no delete.
    scene.addItem(b);
    b->setPos(10, 10);
    b->resize(40, 20);
    showView();
    EXPECT_EQ(b->minimumSize(), QSizeF(40, 20));
    EXPECT_EQ(b->preferredSize(), QSizeF(40, 20));
    EXPECT_EQ(b->acceptedMouseButtons(), Qt::LeftButton);

    QSignalSpy clicked(b, &SwitcherGraphicsButton::clicked);
    QSignalSpy pressed(b, &SwitcherGraphicsButton::pressed);
    QSignalSpy released(b, &SwitcherGraphicsButton::released);

    // A push button.
    press(b, QPointF(20, 10));
    EXPECT_TRUE(b->isDown());
    EXPECT_EQ(b->currentPixmap().toImage().pixel(0, 0), QColor(Qt::green).rgb());
    release(b, QPointF(20, 10));
    EXPECT_FALSE(b->isDown());
    ASSERT_EQ(clicked.count(), 1);
    // A button that is not checkable reports false with its click.
    EXPECT_FALSE(clicked[0][0].toBool());
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(released.count(), 1);

    // Checkable: clicks toggle.
    b->setCheckable(true);
    press(b, QPointF(5, 5));
    release(b, QPointF(5, 5));
    EXPECT_TRUE(b->isChecked());
    EXPECT_TRUE(clicked.last()[0].toBool());
    EXPECT_EQ(b->currentPixmap().toImage().pixel(0, 0), QColor(Qt::blue).rgb());
    press(b, QPointF(5, 5));
    // The button is still checked while it is held; the toggle comes with the release.
    EXPECT_EQ(b->currentPixmap().toImage().pixel(0, 0), QColor(Qt::yellow).rgb());
    release(b, QPointF(5, 5));
    EXPECT_FALSE(b->isChecked());
    EXPECT_FALSE(clicked.last()[0].toBool());

    // In a group a checked button stays checked and still reports the click.
    b->setChecked(true);
    // Without the group flag the next click would uncheck the button, as the previous one did.
    b->setIsPartOfButtonGroup(true);
    press(b, QPointF(5, 5));
    release(b, QPointF(5, 5));
    EXPECT_TRUE(b->isChecked());
    EXPECT_TRUE(clicked.last()[0].toBool());

    // A release outside: released only.
    const int clicks = clicked.count();
    press(b, QPointF(5, 5));
    // x = 60 lies beyond the 40-unit width. The scene still delivers the release to the item that
    // took the press, so released fires, but there is no click and no toggle.
    release(b, QPointF(60, 5));
    EXPECT_EQ(clicked.count(), clicks);
    // Over the whole test each press was matched by one release, whether or not it became a click.
    EXPECT_EQ(released.count(), pressed.count());
    EXPECT_FALSE(b->isDown());
    EXPECT_TRUE(b->isChecked());

    // setChecked emits nothing and needs a checkable button.
    b->setChecked(false);
    EXPECT_EQ(clicked.count(), clicks);
    b->setCheckable(false);
    // Has no effect now that the button is no longer checkable.
    b->setChecked(true);
    EXPECT_FALSE(b->isChecked());
}

TEST_F(ButtonTest, RoundHitZone)
{
    // The circle has its centre at (20, 20) and radius 20. The corner point (2, 2) is about 25.5
    // units away and so misses it.
    auto* b = new SwitcherGraphicsButton(solid(40, 40, Qt::red), SwitcherPixmap(), SwitcherPixmap(), SwitcherPixmap());
    scene.addItem(b);
    b->setPos(20, 20);
    b->resize(40, 40);
    b->setRoundHitZone(true);
    showView();
    QSignalSpy clicked(b, &SwitcherGraphicsButton::clicked);
    QSignalSpy pressed(b, &SwitcherGraphicsButton::pressed);
    QSignalSpy released(b, &SwitcherGraphicsButton::released);

    // A corner press is outside the circle: nothing, but the release is still the button's.
    press(b, QPointF(2, 2));
    EXPECT_FALSE(b->isDown());
    EXPECT_EQ(pressed.count(), 0);
    release(b, QPointF(20, 20));
    EXPECT_EQ(released.count(), 1);
    // The click is decided by the release position alone: the centre is inside the circle, so
    // clicked fires even though pressed never did.
    EXPECT_EQ(clicked.count(), 1);

    press(b, QPointF(2, 2));
    // (3, 3) is about 24 units from the centre, so this release is reported but makes no click.
    release(b, QPointF(3, 3));
    EXPECT_EQ(released.count(), 2);
    EXPECT_EQ(clicked.count(), 1);

    press(b, QPointF(20, 2)); // on the circle's edge
    EXPECT_TRUE(b->isDown());
    release(b, QPointF(20, 21));
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(ButtonTest, StretchSlicesSizesAndPainting)
{
    SwitcherGraphicsButton b;
    EXPECT_EQ(b.preferredSize(), QSizeF(0, 0));
    b.setStretchPixmaps(solid(10, 30, Qt::red), solid(4, 30, Qt::green), solid(10, 30, Qt::blue));
    EXPECT_TRUE(b.isStretchMode());
    // The minimum is both end slices plus one unit of middle, 10 + 1 + 10 = 21; the preferred
    // width takes the full middle slice, 10 + 4 + 10 = 24.
    EXPECT_EQ(b.minimumSize(), QSizeF(21, 30));
    EXPECT_EQ(b.preferredSize(), QSizeF(24, 30));
    // The half unit is deliberate: it shows how the start of the right slice is rounded.
    b.resize(65.5, 30);
    QImage img = render(&b);
    EXPECT_EQ(at(img, 0, 5), QColor(Qt::red).rgba());
    EXPECT_EQ(at(img, 9, 5), QColor(Qt::red).rgba());
    EXPECT_EQ(at(img, 10, 5), QColor(Qt::green).rgba());
    // The 4-unit middle slice is stretched over units 10 to 54, right up to the start of the right
    // slice.
    EXPECT_EQ(at(img, 54, 5), QColor(Qt::green).rgba());
    EXPECT_EQ(at(img, 55, 5), QColor(Qt::blue).rgba()); // right slice at 65.5 - 10 cut to 55
    EXPECT_EQ(at(img, 64, 5), QColor(Qt::blue).rgba());

    // Without a pressed triple the held button keeps its normal (or checked) slices.
    b.setCheckable(true);
    b.setStretchCheckedPixmaps(solid(10, 30, Qt::cyan), solid(4, 30, Qt::cyan), solid(10, 30, Qt::cyan));
    b.setChecked(true);
    EXPECT_EQ(b.currentStretchState(), SwitcherGraphicsButton::Checked);
    b.setStretchPressedPixmaps(solid(10, 30, Qt::gray), solid(4, 30, Qt::gray), solid(10, 30, Qt::gray));
    EXPECT_EQ(b.currentStretchState(), SwitcherGraphicsButton::Checked); // not down

    // A single pixmap for a state clears that state's triple and the other way round.
    b.setCheckedPixmap(solid(8, 8, Qt::black));
    // The button is still checked, but with the checked triple gone the state falls back to the
    // normal slices.
    EXPECT_EQ(b.currentStretchState(), SwitcherGraphicsButton::Normal);
    // Replacing the normal triple with one pixmap ends stretch mode, and the preferred size drops
    // from 24 by 30 to the pixmap's 12 by 12.
    b.setPixmap(solid(12, 12, Qt::white));
    EXPECT_FALSE(b.isStretchMode());
    EXPECT_EQ(b.preferredSize(), QSizeF(12, 12));
    b.setStretchPixmaps(solid(10, 30, Qt::red), solid(4, 30, Qt::green), solid(10, 30, Qt::blue));
    EXPECT_TRUE(b.currentPixmap().isNull() || b.isStretchMode());
}

TEST_F(ButtonTest, TextColours)
{
    SwitcherGraphicsButton b;
    EXPECT_EQ(b.textAlignment(), int(Qt::AlignCenter));
    EXPECT_EQ(b.font().family(), SwitcherFont(9, 1, false).family());
    EXPECT_EQ(b.currentTextColour(), QColor(255, 255, 255));
    b.setCheckable(true);
    b.setChecked(true);
    EXPECT_EQ(b.currentTextColour(), QColor(255, 255, 255));
    b.setEnabled(false);
    // Until setTextColour is called, the disabled state has no colour of its own and yields an
    // invalid QColor.
    EXPECT_FALSE(b.currentTextColour().isValid());
    b.setEnabled(true);

    // Three colours: pressed follows normal. The order is normal, checked, disabled[, pressed].
    b.setTextColour(Qt::red, Qt::green, Qt::blue);
    // The button is still checked from above, so the second colour applies.
    EXPECT_EQ(b.currentTextColour(), QColor(Qt::green));
    b.setChecked(false);
    EXPECT_EQ(b.currentTextColour(), QColor(Qt::red));
    // With three arguments the pressed colour is copied from the normal one; the fourth argument
    // separates them.
    EXPECT_EQ(b.textColour(SwitcherGraphicsButton::Pressed), QColor(Qt::red));
    b.setTextColour(Qt::red, Qt::green, Qt::blue, Qt::yellow);
    EXPECT_EQ(b.textColour(SwitcherGraphicsButton::Pressed), QColor(Qt::yellow));
    b.setEnabled(false);
    EXPECT_EQ(b.currentTextColour(), QColor(Qt::blue));

    // The text is drawn in the state's colour.
    b.setEnabled(true);
    b.resize(80, 30);
    b.setText("CAM");
    const QImage img = render(&b);
    // Glyph edges are blended, so the search accepts one nearly opaque, nearly pure red pixel
    // anywhere. Red is the normal colour, which applies because the button is enabled and
    // unchecked again.
    bool red = false;
    for (int y = 0; y < img.height() && !red; ++y)
        for (int x = 0; x < img.width() && !red; ++x)
            red = QColor(img.pixel(x, y)).red() > 200 && QColor(img.pixel(x, y)).green() < 60 &&
                  qAlpha(img.pixel(x, y)) > 200;
    EXPECT_TRUE(red);
}

// ---- lights -------------------------------------------------------------------------------------

TEST_F(SceneTest, LightsFromTheBottomOrTop)
{
    // The pixmaps are lit, unlit and disabled, followed by the lamp count.
    SwitcherGraphicsLights lights(solid(6, 4, Qt::green), solid(6, 4, Qt::darkGray), solid(6, 4, Qt::gray), 24);
    // 24 lamps of height 4 with 23 steps of 6 between them make 142 units. The extra width centres
    // the 6-unit lamps at x = (10 - 6) / 2 = 2.
    lights.resize(10, 4 + 23 * 6);
    lights.setLitCount(10);
    const QImage img = render(&lights);
    // Lamps are 6 units apart; the first lamp is at the bottom.
    EXPECT_EQ(lights.lampPosition(0), QPointF(2, 138));
    EXPECT_EQ(lights.lampPosition(23), QPointF(2, 0));
    EXPECT_EQ(at(img, 3, 139), QColor(Qt::green).rgba());
    // Lamp 9 starts at 138 - 54 = 84, so y = 85 falls inside the tenth and last lit lamp; one step
    // higher is the first dark one.
    EXPECT_EQ(at(img, 3, 139 - 9 * 6), QColor(Qt::green).rgba());
    EXPECT_EQ(at(img, 3, 139 - 10 * 6), QColor(Qt::darkGray).rgba());
    EXPECT_EQ(at(img, 3, 1), QColor(Qt::darkGray).rgba());
    EXPECT_EQ(at(img, 3, 137), 0u); // the gap between lamps

    // Reverses which end lights first: the top lamp is now lit and the bottom one dark.
    lights.setTopDown(true);
    const QImage down = render(&lights);
    EXPECT_EQ(at(down, 3, 1), QColor(Qt::green).rgba());
    EXPECT_EQ(at(down, 3, 139), QColor(Qt::darkGray).rgba());

    // Counts out of range are clamped: -3 lights no lamp and 99 lights all 24.
    lights.setLitCount(-3);
    EXPECT_EQ(lights.lampPixmap(0).toImage().pixel(0, 0), QColor(Qt::darkGray).rgb());
    lights.setLitCount(99);
    EXPECT_EQ(lights.lampPixmap(23).toImage().pixel(0, 0), QColor(Qt::green).rgb());
    // The disabled pixmap wins over the lit one, although the count still covers this lamp.
    lights.setEnabled(false);
    EXPECT_EQ(lights.lampPixmap(23).toImage().pixel(0, 0), QColor(Qt::gray).rgb());

    // Fractional spacing: positions round halves up.
    SwitcherGraphicsLights three(solid(6, 4, Qt::green), solid(6, 4, Qt::darkGray), solid(6, 4, Qt::gray), 3);
    three.resize(6, 9); // spacing 2.5
    EXPECT_EQ(three.lampPosition(1).y(), 5 - 2);  // 5 + round(-2.5) = 5 - 2
    EXPECT_EQ(three.lampPosition(2).y(), 5 - 5);

    // One lamp sits at the top.
    SwitcherGraphicsLights one(solid(6, 4, Qt::green), solid(6, 4, Qt::darkGray), solid(6, 4, Qt::gray), 1);
    // One lamp has no spacing to work out, as count - 1 is zero. It goes to y = 0 and not to the
    // 36 that placing it at the bottom would give.
    one.resize(6, 40);
    one.setLitCount(1);
    EXPECT_EQ(one.lampPosition(0), QPointF(0, 0));
    EXPECT_EQ(at(render(&one), 1, 1), QColor(Qt::green).rgba());

    // No lamps, nothing drawn.
    SwitcherGraphicsLights none(solid(6, 4, Qt::green), solid(6, 4, Qt::darkGray), solid(6, 4, Qt::gray), 0);
    // With a count of zero painting has to leave the image untouched, so the pixel keeps its
    // transparent 0.
    none.resize(6, 40);
    EXPECT_EQ(at(render(&none), 1, 1), 0u);
}

// ---- slide label --------------------------------------------------------------------------------

TEST_F(SceneTest, SlideLabelReportsDistances)
{
    auto* label = new SwitcherGraphicsSlideLabel;
    scene.addItem(label);
    label->setPos(50, 50);
    label->resize(80, 24);
    label->setText("Iris");
    showView();
    // 0x81 is AlignLeft (0x01) together with AlignVCenter (0x80).
    EXPECT_EQ(int(label->alignment()), 0x81);
    // The cursor appears only once an orientation has been set.
    EXPECT_FALSE(label->hasCursor());
    label->setOrientation(Qt::Vertical);
    EXPECT_EQ(label->cursor().shape(), Qt::SizeVerCursor);
    QSignalSpy changed(label, &SwitcherGraphicsSlideLabel::slideChanged);
    QSignalSpy changing(label, &SwitcherGraphicsSlideLabel::slideIsChanging);

    press(label, QPointF(10, 10));
    ASSERT_EQ(changing.count(), 1);
    EXPECT_TRUE(changing[0][0].toBool());
    // Each report is the distance since the previous event, not since the press: y goes 10 to 15
    // for 5, stays for 0, then 15 to 12 for -3, where the total from the press would be 2.
    move(label, QPointF(10, 15));
    move(label, QPointF(30, 15)); // across the axis: a zero report
    move(label, QPointF(30, 12));
    release(label, QPointF(30, 12));
    // The release happens at the last move's position and adds no report of its own.
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed[0][0].toDouble(), 5);
    EXPECT_EQ(changed[1][0].toDouble(), 0);
    EXPECT_EQ(changed[2][0].toDouble(), -3);
    ASSERT_EQ(changing.count(), 2);
    EXPECT_FALSE(changing[1][0].toBool());

    label->setOrientation(Qt::Horizontal);
    press(label, QPointF(10, 10));
    // Only x counts now: 17 - 10 = 7, and the 8 units moved in y are ignored.
    move(label, QPointF(17, 2));
    release(label, QPointF(17, 2));
    EXPECT_EQ(changed.last()[0].toDouble(), 7);

    // The text is drawn in the palette's window-text colour.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(pal);
    const QImage img = render(label);
    bool red = false;
    for (int y = 0; y < img.height() && !red; ++y)
        for (int x = 0; x < img.width() && !red; ++x)
            red = QColor(img.pixel(x, y)).red() > 200 && qAlpha(img.pixel(x, y)) > 200;
    EXPECT_TRUE(red);
}

// ---- graphics slider ----------------------------------------------------------------------------

class SliderSceneTest : public SceneTest {
protected:
    // Both orientations leave 200 units of travel: 220 along the axis less a handle of 20. The
    // vertical slider gets no groove pixmap, so its built-in groove line is drawn.
    void make(Qt::Orientation o)
    {
        slider = new SwitcherGraphicsSlider(o);
        scene.addItem(slider);
        slider->setPos(20, 20);
        if (o == Qt::Vertical) {
            slider->setHandlePixmap(solid(30, 20, Qt::red), solid(30, 20, Qt::green));
            slider->resize(30, 220);
        } else {
            slider->setGroovePixmap(solid(200, 4, Qt::darkGray));
            slider->setHandlePixmap(solid(20, 30, Qt::red), solid(20, 30, Qt::green));
            slider->resize(220, 30);
        }
        showView();
    }
    // The centre of the horizontal slider's handle, in item coordinates.
    QPointF grip() const { return QPointF(slider->handlePosition()) + QPointF(10, 15); }
    // Set by make and owned by the scene; null until then.
    SwitcherGraphicsSlider* slider = nullptr;
};

TEST_F(SliderSceneTest, ValueRangeAndHiddenSlider)
{
    make(Qt::Horizontal);
    QSlider* s = slider->hiddenSlider();
    EXPECT_EQ(s->minimum(), 0);
    // The hidden QSlider counts in 400 whole steps across the range, whatever its ends are; with a
    // range of 0 to 1 a step is 0.0025.
    EXPECT_EQ(s->maximum(), 400);
    EXPECT_EQ(s->singleStep(), 40);
    // The proxy paints nothing, so only the item's own pixmaps show, while the QSlider inside
    // still handles the mouse.
    EXPECT_TRUE(slider->proxy()->flags() & QGraphicsItem::ItemHasNoContents);
    EXPECT_EQ(slider->proxy()->parentItem(), slider);
    EXPECT_EQ(slider->sliderStyle()->handleLength(), 20);
    // QSlider uses this metric to turn mouse positions into values, so it has to match the drawn
    // handle's length along the axis.
    EXPECT_EQ(slider->sliderStyle()->pixelMetric(QStyle::PM_SliderLength), 20);
    // Width comes from the 200-unit groove and height from the 30-unit handle; the hidden slider
    // instead follows the actual size of 220 by 30.
    EXPECT_EQ(slider->preferredWidth(), 200);
    EXPECT_EQ(slider->preferredHeight(), 30);
    EXPECT_EQ(s->size(), QSize(220, 30));

    QSignalSpy change(slider, &SwitcherGraphicsSlider::valueChange);
    EXPECT_EQ(slider->value(), 0);
    slider->setRange(0.1, 1);
    // Raising the minimum pulls the value 0 up to 0.1, which is step 0 of the new range.
    EXPECT_DOUBLE_EQ(slider->value(), 0.1);
    EXPECT_EQ(s->value(), 0);
    slider->setRange(0, 1);
    slider->setValue(0.5);
    EXPECT_EQ(s->value(), 200);
    // Values outside the range are clamped to its ends, in the value itself and in the hidden
    // slider alike.
    slider->setValue(2);
    EXPECT_EQ(slider->value(), 1);
    EXPECT_EQ(s->value(), 400);
    slider->setValue(-1);
    EXPECT_EQ(slider->value(), 0);
    slider->setValue(0.50125); // 200.5 steps: halves go up
    EXPECT_EQ(s->value(), 201);
    // A new range keeps the handle on the value.
    slider->setValue(0.5);
    slider->setRange(0, 2);
    EXPECT_EQ(slider->value(), 0.5);
    // The value stays at 0.5 while its step is worked out anew: 0.5 / 2 * 400 = 100.
    EXPECT_EQ(s->value(), 100);
    EXPECT_DOUBLE_EQ(slider->getValue(), 0.5);
    // Changes made from code, clamping and range changes included, must stay silent; valueChange
    // is for the operator's input.
    EXPECT_EQ(change.count(), 0);
}

TEST_F(SliderSceneTest, DragEmitsDistinctValuesAndOneRelease)
{
    make(Qt::Horizontal);
    QSignalSpy change(slider, &SwitcherGraphicsSlider::valueChange);
    QSignalSpy released(slider, &SwitcherGraphicsSlider::sliderReleased);
    // Taken once before the drag, because grip() follows the handle as it moves.
    const QPointF start = grip();
    press(slider, start);
    EXPECT_TRUE(slider->isGrabbed());
    EXPECT_EQ(change.count(), 0); // pressing alone changes nothing
    EXPECT_EQ(released.count(), 0);
    // Moves one unit at a time, about two of the 400 steps each, so a repeated value would show in
    // the comparison below.
    for (int dx = 1; dx <= 100; ++dx)
        move(slider, start + QPointF(dx, 0));
    release(slider, start + QPointF(100, 0));
    EXPECT_FALSE(slider->isGrabbed());
    EXPECT_EQ(released.count(), 1);
    ASSERT_GT(change.count(), 10);
    for (int i = 1; i < change.count(); ++i)
        EXPECT_NE(change[i][0].toDouble(), change[i - 1][0].toDouble());
    EXPECT_DOUBLE_EQ(slider->getValue(), change.last()[0].toDouble());
    EXPECT_DOUBLE_EQ(slider->value(), slider->getValue());
    // 100 of the 200 units of travel.
    EXPECT_NEAR(slider->value(), 0.5, 0.01);
}

TEST_F(SliderSceneTest, KeysAndWheelChangeNothing)
{
    make(Qt::Horizontal);
    slider->setValue(0.5);
    QSignalSpy change(slider, &SwitcherGraphicsSlider::valueChange);
    // A press on the handle gives the hidden slider focus.
    press(slider, grip());
    release(slider, grip());
    for (int key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_End})
        QTest::keyClick(view.viewport(), Qt::Key(key));
    const QPoint at = toView(slider, grip());
    // An angle delta of 120 is one notch of a usual wheel. The pointer is over the handle, so the
    // event reaches the slider and has to be ignored there.
    QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(view.viewport(), &wheel);
    EXPECT_EQ(change.count(), 0);
    // Checks the hidden slider too, since it could have moved without a signal and left the two
    // out of step.
    EXPECT_EQ(slider->hiddenSlider()->value(), 200);
    EXPECT_EQ(slider->value(), 0.5);
}

TEST_F(SliderSceneTest, GrooveClickPagesTenSteps)
{
    make(Qt::Horizontal);
    QSignalSpy change(slider, &SwitcherGraphicsSlider::valueChange);
    // The handle covers x from 0 to 20, so x = 200 hits the groove and pages towards the pointer
    // instead of grabbing.
    press(slider, QPointF(200, 15));
    release(slider, QPointF(200, 15));
    // A groove press that is held can repeat in QSlider, so the count has only a lower bound and
    // just the first page, 10 / 400 = 0.025, is checked.
    ASSERT_GE(change.count(), 1);
    EXPECT_DOUBLE_EQ(change[0][0].toDouble(), 10.0 / 400);
}

TEST_F(SliderSceneTest, VerticalHandleAndGroove)
{
    make(Qt::Vertical);
    EXPECT_EQ(slider->preferredWidth(), 30);
    EXPECT_EQ(slider->sliderStyle()->handleLength(), 20);
    slider->setValue(1);
    // The vertical axis runs upwards: the maximum puts the handle at the top and the minimum at y
    // = 220 - 20 = 200.
    EXPECT_EQ(slider->handlePosition(), QPoint(0, 0));
    QImage img = render(slider);
    EXPECT_EQ(at(img, 15, 5), QColor(Qt::red).rgba());
    slider->setValue(0);
    EXPECT_EQ(slider->handlePosition(), QPoint(0, 200));
    img = render(slider);
    EXPECT_EQ(at(img, 15, 210), QColor(Qt::red).rgba());
    // The groove: a one-unit line in the middle from hh/2 down.
    EXPECT_EQ(at(img, 15, 100), ColourPalette::kThunderstormGrey.rgba());

    // Dragging up raises the value; the pressed handle is drawn while held.
    QSignalSpy change(slider, &SwitcherGraphicsSlider::valueChange);
    // The centre of the handle at value 0, which spans y from 200 to 220.
    const QPointF start(15, 210);
    press(slider, start);
    // Rendered between press and release, as the green pixmap is used only while the handle is
    // held.
    EXPECT_EQ(at(render(slider), 15, 210), QColor(Qt::green).rgba());
    for (int dy = 1; dy <= 50; ++dy)
        move(slider, start - QPointF(0, dy));
    release(slider, start - QPointF(0, 50));
    ASSERT_GT(change.count(), 0);
    // 50 of the 200 units of travel give 0.25.
    EXPECT_NEAR(slider->value(), 0.25, 0.01);
}

} // namespace
