/*
 * Checks a slider with floating-point values on top of an integer QSlider, then scrolling
 * containers, an overlay scroll bar and a stacked widget that sizes itself to its current page.
 * The slider tests compare two states that may differ: the stored value and the handle position
 * from 0 to 10000. Input tests send wheel and key events to a widget and look at which one
 * reacted: the target, its scroll bars or the window around it. Geometry tests show the widgets
 * first and process events after changes, since Qt applies layout work later.
 */
#include "FloatSlider.h"
#include "ScrollContainers.h"
#include "WidgetTestSupport.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Rebuilds the style option by hand because QSlider's own initStyleOption is protected, then asks
// the style for the handle's place in slider coordinates. upsideDown is set for vertical sliders
// because QSlider puts their minimum at the bottom; without it, a value such as 2500 would give a
// point near the wrong end.
QRect handleRect(QSlider* slider)
{
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->sliderPosition();
    opt.sliderValue = slider->value();
    opt.upsideDown = slider->orientation() == Qt::Vertical;
    return slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
}

class FloatSliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(60, 300);
        fs = new FloatSlider(&host);
        fs->setGeometry(10, 10, 30, 280);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    // The float slider is not deleted along with the host widget, so each test must free it.
    // TearDown runs before the host member is destroyed, so the inner slider's parent is still
    // alive here.
    void TearDown() override { delete fs; }
    QWidget host;
    FloatSlider* fs = nullptr;
};

TEST_F(FloatSliderTest, ValueOutsideTheRangeKeepsTheHandleInside)
{
    QSlider* s = fs->slider();
    EXPECT_EQ(s->minimum(), 0);
    EXPECT_EQ(s->maximum(), 10000);
    EXPECT_EQ(s->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(s->orientation(), Qt::Vertical);
    QSignalSpy moved(fs, &FloatSlider::sliderMoved);

    fs->setValue(0.5, false);
    EXPECT_EQ(s->value(), 5000);
    // The value is stored as given while the handle stops at its limit: 2 would be step 20000 and
    // is held at 10000.
    fs->setValue(2, true);
    EXPECT_EQ(s->value(), 10000);
    EXPECT_EQ(fs->value(), 2);
    // -0.00005 * 10000 = -0.5, which rounds to -1 and is then held at 0. The stored value keeps
    // the small negative number.
    fs->setValue(-0.00005, true); // -0.5 of a step rounds away from zero
    EXPECT_EQ(s->value(), 0);
    // Moves the handle alone: 0.25 gives step 2500, while value() still returns the last one set.
    fs->moveSlider(0.25);
    EXPECT_EQ(s->value(), 2500);
    EXPECT_EQ(fs->value(), -0.00005);
    // None of the calls above counts as operator movement, so nothing may be reported.
    EXPECT_EQ(moved.count(), 0);

    // The ends may be given in falling order. range() is the distance between them, 10 - (-60) =
    // 70, while low() and high() come back as passed.
    fs->setRange(10, -60);
    EXPECT_EQ(fs->range(), 70);
    EXPECT_EQ(fs->low(), 10);
    EXPECT_EQ(fs->high(), -60);
    EXPECT_EQ(s->value(), 2500); // a new range does not move the handle
}

TEST_F(FloatSliderTest, HeldHandleIsLeftAloneUnlessForced)
{
    QSlider* s = fs->slider();
    fs->setValue(0.5, false);
    const QPoint grip = handleRect(s).center();
    QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, grip);
    ASSERT_TRUE(fs->isDown());
    const int held = s->value(); // a click puts the handle under the pointer
    // While the handle is held, an unforced update changes only the stored value, so the handle is
    // not pulled from under the pointer. The forced call below moves it to 0.2 * 10000 = 2000.
    fs->setValue(0.2, false);
    EXPECT_EQ(fs->value(), 0.2);
    EXPECT_EQ(s->value(), held);
    fs->setValue(0.2, true);
    EXPECT_EQ(s->value(), 2000);
    QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, grip);
}

TEST_F(FloatSliderTest, OperatorMovesEmitValuesAndSignalsAreForwarded)
{
    fs->setRange(-60, 10);
    QSignalSpy moved(fs, &FloatSlider::sliderMoved);
    QSignalSpy pressed(fs, &FloatSlider::sliderPressed);
    QSignalSpy released(fs, &FloatSlider::sliderReleased);
    QSignalSpy action(fs, &FloatSlider::actionTriggered);
    // Changing the inner slider directly counts as an operator move, unlike the float slider's own
    // setValue. Step 2500 is a quarter of the range: -60 + 0.25 * 70 = -42.5.
    fs->slider()->setValue(2500); // as the slider does for a drag
    ASSERT_EQ(moved.count(), 1);
    EXPECT_DOUBLE_EQ(moved[0][0].toDouble(), -42.5);
    EXPECT_DOUBLE_EQ(fs->value(), -42.5);

    const QPoint grip = handleRect(fs->slider()).center();
    QTest::mousePress(fs->slider(), Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseRelease(fs->slider(), Qt::LeftButton, Qt::NoModifier, grip);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(released.count(), 1);
    fs->slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Only the last action is checked, so actions triggered by the mouse press before it do no
    // harm.
    ASSERT_GE(action.count(), 1);
    EXPECT_EQ(action.last()[0].toInt(), int(QAbstractSlider::SliderSingleStepAdd));

    fs->setObjectName("Gain");
    EXPECT_EQ(fs->slider()->objectName(), "Gain");
    fs->setEnabled(false);
    EXPECT_FALSE(fs->isEnabled());
    fs->setOrientation(Qt::Horizontal);
    EXPECT_EQ(fs->slider()->orientation(), Qt::Horizontal);
}

TEST_F(FloatSliderTest, SurvivesItsParentGoingFirst)
{
    auto* parent = new QWidget;
    auto* f = new FloatSlider(parent);
    // The inner slider is a child of the given parent and is deleted with it, while the float
    // slider lives on. QPointer turns null at that moment, which makes the deletion visible.
    QPointer<QSlider> inner = f->slider();
    delete parent;
    EXPECT_TRUE(inner.isNull());
    f->setValue(0.3, true); // no slider left: only the value changes
    // With the inner slider gone, geometry calls must be harmless and isEnabled() must answer
    // false.
    f->setGeometry(0, 0, 10, 10);
    EXPECT_FALSE(f->isEnabled());
    EXPECT_EQ(f->value(), 0.3);
    delete f;

    QWidget p2;
    auto* g = new FloatSlider(&p2);
    QPointer<QSlider> inner2 = g->slider();
    delete g;
    EXPECT_TRUE(inner2.isNull()); // the slider goes with the float slider
}

// A vertical wheel notch reports and moves nothing; a horizontal swipe scrolls the area around.
TEST(SliderMouseWheelTest, VerticalReportsHorizontalPassesOn)
{
    QScrollArea area;
    area.resize(200, 150);
    auto* content = new QWidget;
    // Much larger than the 200 by 150 area in both directions, so either scroll bar could move. A
    // vertical bar left at 0 then means that the wheel event was not passed on.
    content->setMinimumSize(2000, 2000);
    auto* f = new FloatSlider(content);
    f->setGeometry(10, 10, 30, 120);
    area.setWidget(content);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // The handle starts in the middle, so a move in either direction would show.
    f->setValue(0.5, true);
    QSignalSpy wheel(f, &FloatSlider::sliderWheelMoved);
    QSignalSpy moved(f, &FloatSlider::sliderMoved);

    auto send = [&](QPoint delta) {
        const QPoint local(10, 50);
        QWheelEvent e(local, f->slider()->mapToGlobal(local), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        // Marks the event as coming from the window system. It is then given to notify() directly,
        // because sendEvent() would clear that mark; notify() offers a wheel event that a widget
        // ignores to its parents, which is how a swipe can reach the scroll area.
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(f->slider(), &e);
    };
    send(QPoint(0, 120));
    send(QPoint(0, -120));
    // The larger component decides: -240 outweighs 10, so the event is reported as vertical and
    // the horizontal part is dropped.
    send(QPoint(10, -240)); // mostly vertical
    ASSERT_EQ(wheel.count(), 3);
    EXPECT_EQ(wheel[0][0].toInt(), 120);
    EXPECT_EQ(wheel[1][0].toInt(), -120);
    EXPECT_EQ(wheel[2][0].toInt(), -240);
    EXPECT_EQ(f->slider()->value(), 5000);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
    // An event without any movement must not be reported as a wheel step.
    send(QPoint(0, 0));
    EXPECT_EQ(wheel.count(), 3);

    // A negative horizontal delta scrolls to the right. The bar starts at 0, so a positive one
    // would have no room to show an effect.
    send(QPoint(-120, 0));
    EXPECT_EQ(wheel.count(), 3);
    EXPECT_GT(area.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(moved.count(), 0);
    delete f;
}

// ---- key handling -------------------------------------------------------------------------------

// A window that records the keys that reach it.
class KeyWindow : public QWidget {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // keyClick with a modifier also sends a press of the modifier key itself. Leaving out
        // Shift and Alt keeps one entry for each click.
        if (e->key() != Qt::Key_Shift && e->key() != Qt::Key_Alt)
            keys << e->key();
    }
};

// An item that takes one key.
class KeyItem : public QGraphicsRectItem {
public:
    // Without the focusable flag the item could not become the scene's focus item and would get no
    // keys.
    explicit KeyItem(int key) : QGraphicsRectItem(0, 0, 50, 50), m_key(key) { setFlag(ItemIsFocusable); }
    int taken = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Accepting or ignoring is the answer the view acts on: a taken key must not scroll, while
        // an ignored one is free to.
        if (e->key() == m_key) {
            ++taken;
            e->accept();
        } else {
            e->ignore();
        }
    }

private:
    int m_key;
};

TEST(CustomGraphicsViewTest, SceneFirstThenScrollUnlessModified)
{
    KeyWindow window;
    window.resize(220, 220);
    auto* view = new CustomGraphicsView(&window);
    view->setGeometry(0, 0, 200, 200);
    // The scene is 3000 high in a view of 200, so the vertical bar has room to move.
    QGraphicsScene scene(0, 0, 200, 3000);
    auto* item = new KeyItem(Qt::Key_Space);
    scene.addItem(item);
    view->setScene(&scene);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Keys reach the item through a chain of focus: active window, then view, then the scene's
    // focus item.
    QApplication::setActiveWindow(&window);
    view->setFocus();
    scene.setFocusItem(item);
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(0);

    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(item->taken, 1);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(window.keys.isEmpty());

    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_GT(bar->value(), 0);
    const int scrolled = bar->value();
    EXPECT_TRUE(window.keys.isEmpty());

    // With Shift or Alt held, the key that just scrolled the view must leave the bar where it is
    // and arrive at the window, once for each click.
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(window.keys, QList<int>({Qt::Key_Down, Qt::Key_Down}));

    // Without a scene the key is dropped.
    view->setScene(nullptr);
    QTest::keyClick(view, Qt::Key_Down);
    // The count stays at the two earlier keys, so the last one did not reach the window either.
    EXPECT_EQ(window.keys.size(), 2);
}

TEST(CustomScrollAreaTest, ModifiedKeysGoToTheWindow)
{
    KeyWindow window;
    window.resize(220, 220);
    auto* area = new CustomScrollArea(&window);
    area->setGeometry(0, 0, 200, 200);
    auto* content = new QWidget;
    content->setMinimumSize(180, 3000);
    area->setWidget(content);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    area->setFocus();
    QTest::keyClick(area, Qt::Key_Down);
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
    // Taken after the plain Down key has scrolled, so the modified keys are checked against a
    // position from which both could still move the bar.
    const int v = area->verticalScrollBar()->value();
    QTest::keyClick(area, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(area, Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(area->verticalScrollBar()->value(), v);
    EXPECT_EQ(window.keys, QList<int>({Qt::Key_Down, Qt::Key_PageDown}));
}

// ---- overlay scroll bar -------------------------------------------------------------------------

TEST(CustomScrollBarTest, MirrorsTheAreaAndHidesWhenContentFits)
{
    QScrollArea area;
    // The area's own bar is switched off and hidden but still holds the scroll position, which the
    // overlay bar copies and controls. With resizing of the content off, the heights set below
    // stay as given.
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setWidgetResizable(false);
    area.resize(200, 150);
    auto* content = new QWidget;
    content->resize(180, 100);
    area.setWidget(content);
    auto* bar = new CustomScrollBar(Qt::Vertical, &area);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    EXPECT_EQ(bar->parentWidget(), &area);
    // The content is 100 high in an area of 150, so there is nothing to scroll.
    EXPECT_FALSE(bar->isVisible());

    content->resize(180, 1000);
    QApplication::processEvents();
    ASSERT_TRUE(bar->isVisible());
    const int extent = CustomScrollBar::barExtent();
    ASSERT_GT(extent, 0);
    // The bar lies over the right edge at full height, so its left edge is the area's width less
    // its own extent.
    EXPECT_EQ(bar->geometry(), QRect(200 - extent, 0, extent, 150));
    EXPECT_EQ(bar->pageStep(), 150);
    EXPECT_EQ(bar->maximum(), area.verticalScrollBar()->maximum());

    // Values must travel both ways: a change in the area shows on the overlay bar, and a change on
    // the overlay bar scrolls the area.
    area.verticalScrollBar()->setValue(300);
    EXPECT_EQ(bar->value(), 300);
    bar->setValue(120);
    EXPECT_EQ(area.verticalScrollBar()->value(), 120);

    area.resize(240, 180);
    QApplication::processEvents();
    EXPECT_EQ(bar->geometry(), QRect(240 - extent, 0, extent, 180));
    EXPECT_EQ(bar->pageStep(), 180);

    content->resize(180, 50);
    QApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());

    // A horizontal bar lies along the bottom edge.
    QScrollArea wide;
    wide.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    wide.resize(200, 150);
    auto* long_ = new QWidget;
    long_->resize(2000, 100);
    wide.setWidget(long_);
    auto* hbar = new CustomScrollBar(Qt::Horizontal, &wide);
    wide.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wide));
    // Called directly with the area's size, so page step and geometry are set without waiting for
    // a resize. The page step is the width here, 200, and the bar starts at 150 - extent.
    hbar->updatePageAndGeometry(wide.size());
    EXPECT_EQ(hbar->geometry(), QRect(0, 150 - extent, 200, extent));
    EXPECT_EQ(hbar->pageStep(), 200);
    EXPECT_TRUE(hbar->isVisible());
}

// ---- stacked widget -----------------------------------------------------------------------------

class HintWidget : public QWidget {
public:
    explicit HintWidget(QSize hint) : m_hint(hint) {}
    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

TEST(ResizableStackedWidgetTest, SizeFollowsThePageOnShow)
{
    ResizableStackedWidget stack;
    // An empty stack has no page to ask and must fall back to the plain frame's hint. The
    // qualified call gets past the override to reach it.
    EXPECT_EQ(stack.sizeHint(), static_cast<QStackedWidget&>(stack).QFrame::sizeHint());
    auto* tall = new QWidget;
    tall->setMinimumSize(100, 400);
    auto* tallLayout = new QVBoxLayout(tall);
    tallLayout->addSpacing(380);
    auto* shortPage = new QWidget;
    shortPage->setMinimumSize(80, 40);
    stack.addWidget(tall);
    stack.addWidget(shortPage);
    // The first page added becomes current, so the hint is the tall page's. After the switch it
    // must be the short page's, where a plain QStackedWidget would go by the largest page.
    EXPECT_EQ(stack.sizeHint(), tall->sizeHint());
    stack.setCurrentIndex(1);
    EXPECT_EQ(stack.sizeHint(), shortPage->sizeHint());
    EXPECT_EQ(stack.minimumSizeHint(), shortPage->minimumSizeHint());

    // In a layout the window shrinks to the short page.
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    // Makes the window always take the layout's size hint, so a smaller hint shrinks it without a
    // resize call.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* s2 = new ResizableStackedWidget;
    s2->addWidget(new HintWidget(QSize(120, 300)));
    s2->addWidget(new HintWidget(QSize(120, 50)));
    layout->addWidget(s2);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const int tallHeight = host.height();
    EXPECT_GE(tallHeight, 300);
    s2->setCurrentIndex(1);
    // Layout updates are posted rather than done at once, and handling one can post another, so
    // events are processed twice before the height is read.
    QApplication::processEvents();
    QApplication::processEvents();
    // The pages differ by 300 - 50 = 250 pixels; asking for more than 200 leaves some room for
    // margins and style.
    EXPECT_LT(host.height(), tallHeight - 200);
}

} // namespace
