// The palette column scene: stacking, fades, headers with M/E buttons, bodies, the proxy and the
// palette rate edit.
#include "GraphicsItems.h"
#include "SwitcherFont.h"
#include "SidebarTestSupport.h"
#include "SidebarView.h"
#include "SidebarValueControls.h"
#include "SidebarWidgetBase.h"
#include "SwitcherFrameRate.h"
#include "VynSwitcherCodes.h"

#include <QGraphicsScene>
#include <QLineEdit>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A palette body with a preferred width of 304 and a height the tests choose and change later, so
// the expected stacking positions can be worked out by hand.
class Contents : public SidebarWidgetBase {
public:
    explicit Contents(int height) : m_height(height) {}
    QSize sizeHint() const override { return QSize(304, m_height); }
    // The new height has to be stored before updateGeometry(), because that call is what makes the
    // enclosing layout ask sizeHint() again. Without it a shown palette would keep its old height.
    void setHeight(int h)
    {
        m_height = h;
        updateGeometry();
        update();
    }

private:
    int m_height;
};

// One palette as the palette item builds it: the header follows the body's visibility.
struct Palette {
    // The struct owns nothing. The pointers are copies of what was added to the view, so they
    // dangle once a test deletes the item.
    SidebarHeader* header;
    SidebarPalette* body;
    Contents* contents;
};

// The header is added before the body, and the column stacks items in the order they are added, so
// each call puts one header and body pair below the earlier ones.
Palette makePalette(SidebarView& view, const QString& title, int height)
{
    Palette p{new SidebarHeader(title), new SidebarPalette, new Contents(height)};
    p.body->setWidget(p.contents);
    p.body->hide();
    // The body was hidden before the visibility connection exists, so the border that goes with a
    // collapsed palette has to be set by hand here.
    p.header->setBottomBorder(true);
    // The lambdas below outlive this function, so they capture copies of the two pointers instead
    // of a reference to the local p.
    SidebarHeader* header = p.header;
    SidebarPalette* body = p.body;
    // With the header as context object, the connection goes when either the header or the body is
    // destroyed, so the lambda can't run on a deleted header.
    QObject::connect(body, &QGraphicsObject::visibleChanged, header, [header, body] {
        header->setBottomBorder(!body->isVisible());
    });
    QObject::connect(header, &SidebarHeader::pressed, &view, [&view, body] { view.toggleVisibility(body); });
    view.addItem(p.header);
    view.addItem(p.body);
    return p;
}

// Finds fades as QPropertyAnimation children of the view. It does not check their state, so an
// ended fade is still counted until it has been deleted.
QList<QPropertyAnimation*> runningFades(SidebarView& view)
{
    return view.findChildren<QPropertyAnimation*>();
}

// Ends the fades without waiting for real time: moving an animation to its full duration stops it
// and emits finished(), which runs whatever the view does at the end of a fade.
void finishFades(SidebarView& view)
{
    for (QPropertyAnimation* a : runningFades(view))
        a->setCurrentTime(a->duration());
    // No event loop runs between the steps of a test, so objects passed to deleteLater() would
    // linger. Dispatching the deferred deletes here lets runningFades() come back empty.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(SidebarView, EmptyColumnAndStackingOfCollapsedAndExpandedPalettes)
{
    SidebarView view;
    // With no items the scene is still 12 high. The same 12 is added below the last item in the
    // later checks.
    EXPECT_EQ(view.sidebarScene()->sceneRect(), QRectF(0, 0, 300, 12));

    Palette one = makePalette(view, "One", 100);
    Palette two = makePalette(view, "Two", 60);
    EXPECT_EQ(one.header->pos(), QPointF(12, 0));
    EXPECT_EQ(one.header->size(), QSizeF(304, 42));
    EXPECT_EQ(two.header->pos(), QPointF(12, 42));
    // Two collapsed headers of 42 make 84, plus the 12 at the bottom. The width stays 300 although
    // the items are 304 wide and start at x 12.
    EXPECT_EQ(view.sidebarScene()->sceneRect(), QRectF(0, 0, 300, 84 + 12));

    // Expanding palette one: the header shrinks to 38, the space opens at once.
    view.toggleVisibility(one.body);
    EXPECT_TRUE(view.isFading(one.body));
    EXPECT_FALSE(one.header->bottomBorder());
    EXPECT_EQ(one.header->size().height(), 38);
    EXPECT_EQ(one.body->pos(), QPointF(12, 38));
    EXPECT_EQ(one.body->size().height(), 100);
    // The second header sits below the shrunken header and the full body: 38 + 100 = 138, even
    // though the body is still transparent.
    EXPECT_EQ(two.header->pos(), QPointF(12, 138));
    EXPECT_DOUBLE_EQ(one.body->opacity(), 0.0);
    finishFades(view);
    EXPECT_FALSE(view.isFading(one.body));
    EXPECT_DOUBLE_EQ(one.body->opacity(), 1.0);
    EXPECT_TRUE(runningFades(view).isEmpty());

    // A shown body that grows pushes the palettes below; a hidden body's changes do not.
    one.contents->setHeight(150);
    // The header keeps its 38 and the body is now 150, so the next header starts at 188.
    EXPECT_EQ(two.header->pos(), QPointF(12, 188));
    two.contents->setHeight(500);
    // The hidden body's 500 is left out: 188 for the first palette, 42 for the second header and
    // 12 at the bottom.
    EXPECT_EQ(view.sidebarScene()->sceneRect(), QRectF(0, 0, 300, 188 + 42 + 12));

    // Fading out keeps the space until the fade ends; then the header below moves up at once.
    view.toggleVisibility(one.body);
    EXPECT_EQ(two.header->pos(), QPointF(12, 188));
    // The border follows visibility, not opacity, and the body stays visible until its fade ends.
    EXPECT_FALSE(one.header->bottomBorder());
    finishFades(view);
    EXPECT_FALSE(one.body->isVisible());
    EXPECT_TRUE(one.header->bottomBorder());
    EXPECT_EQ(two.header->pos(), QPointF(12, 42));
}

TEST(SidebarView, HeaderPressesWithinOneFadeToggleOnce)
{
    SidebarView view;
    Palette one = makePalette(view, "One", 80);
    QGraphicsSceneMouseEvent pressEvent(QEvent::GraphicsSceneMousePress);
    pressEvent.setButton(Qt::LeftButton);
    pressEvent.setButtons(Qt::LeftButton);
    pressEvent.setPos(QPointF(20, 20));
    QSignalSpy pressed(one.header, &SidebarHeader::pressed);
    view.sidebarScene()->sendEvent(one.header, &pressEvent);
    // The second press arrives while the first fade is still running. The header signals it again,
    // but the view starts no second fade, and the body ends up shown instead of toggled back to
    // hidden.
    view.sidebarScene()->sendEvent(one.header, &pressEvent);
    EXPECT_EQ(pressed.size(), 2);
    EXPECT_EQ(runningFades(view).size(), 1);
    finishFades(view);
    EXPECT_TRUE(one.body->isVisible());
    EXPECT_TRUE(view.isInVisibleSet(one.body));

    QGraphicsSceneMouseEvent right(QEvent::GraphicsSceneMousePress);
    right.setButton(Qt::RightButton);
    right.setButtons(Qt::RightButton);
    view.sidebarScene()->sendEvent(one.header, &right);
    // The count is still 2 from the left presses, so the right button emitted nothing.
    EXPECT_EQ(pressed.size(), 2);
}

TEST(SidebarView, AFadeWhoseItemIsGoneOnlyEndsAndRemovalsRelayout)
{
    SidebarView view;
    Palette one = makePalette(view, "One", 80);
    Palette two = makePalette(view, "Two", 80);
    view.toggleVisibility(one.body);
    finishFades(view);
    view.toggleVisibility(one.body); // fading out
    ASSERT_EQ(runningFades(view).size(), 1);
    // The body goes while its fade is under way. The fade belongs to the view, so it outlives its
    // target and must still be able to finish and be deleted.
    delete one.body;
    finishFades(view);
    EXPECT_TRUE(runningFades(view).isEmpty());
    // The first header is still 38 high, not 42: the body was destroyed without becoming hidden
    // first, so the border was never put back.
    EXPECT_EQ(two.header->pos(), QPointF(12, 38));
    // Two palettes make four items, and the deleted body has left the column by itself.
    EXPECT_EQ(view.itemCount(), 3);

    view.removeItem(one.header);
    EXPECT_EQ(two.header->pos(), QPointF(12, 0));
    EXPECT_EQ(one.header->scene(), nullptr);
    // removeItem() takes the item out of the scene without deleting it, so from then on the caller
    // has to.
    delete one.header;

    // The QPointer would turn null if removeAllItems() deleted the header, which makes the
    // ownership check below possible without touching freed memory.
    QPointer<SidebarHeader> header = two.header;
    view.removeAllItems();
    EXPECT_EQ(view.itemCount(), 0);
    ASSERT_TRUE(header); // the items belong to their palette items
    EXPECT_EQ(header->scene(), nullptr);
    delete two.header;
    delete two.body;
}

TEST(SidebarHeader, MEButtonsCountEndsVisibilityAndLight)
{
    SidebarHeader header("Transitions");
    header.resize(304, 42);
    const SwitcherPixmap left(":/Sidebar_Switcher_Button_Left.png");
    const SwitcherPixmap right(":/Sidebar_Switcher_Button_Right.png");
    header.setMeBlockCount(1);
    // A single block gives no buttons at all; they appear from a count of two.
    EXPECT_EQ(header.meBlockCount(), 0);
    header.setMeBlockCount(4);
    ASSERT_EQ(header.meBlockCount(), 4);
    EXPECT_EQ(header.meButton(0)->text(), "M/E 1");
    EXPECT_EQ(header.meButton(3)->text(), "M/E 4");
    // Block 0 is lit: its button shows the checked left end.
    EXPECT_EQ(header.meButton(0)->currentPixmap().toImage(),
              SwitcherPixmap(":/Sidebar_Switcher_Button_Left_Active.png").toImage());
    // Only the two end buttons carry an image here; those in between have a null pixmap.
    EXPECT_TRUE(header.meButton(1)->currentPixmap().isNull());
    EXPECT_TRUE(header.meButton(2)->currentPixmap().isNull());
    EXPECT_EQ(header.meButton(3)->currentPixmap().toImage(), right.toImage());
    EXPECT_TRUE(header.meButton(0)->isChecked());
    // Creating the buttons does not show them. That takes a call to setMeBlockVisible().
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(header.meButton(i)->isVisible());

    // The order of the list does not matter: button 0 is still placed left of button 2. The end
    // images go by the visible buttons, so button 2 now has the right end that button 3 had
    // before.
    header.setMeBlockVisible({2, 0});
    EXPECT_TRUE(header.meButton(0)->isVisible());
    EXPECT_FALSE(header.meButton(1)->isVisible());
    EXPECT_TRUE(header.meButton(2)->isVisible());
    EXPECT_FALSE(header.meButton(3)->isVisible());
    EXPECT_EQ(header.meButton(2)->currentPixmap().toImage(), right.toImage());
    const qreal w2 = header.meButton(2)->size().width();
    // Buttons are packed against the header's right edge at 304, with the last visible one placed
    // first and the others to its left, leaving no gap for hidden ones.
    EXPECT_EQ(header.meButton(2)->pos(), QPointF(304 - w2, 6));
    EXPECT_EQ(header.meButton(0)->pos(), QPointF(304 - w2 - header.meButton(0)->size().width(), 6));

    // One visible block is treated like a count of one: no button is shown, not even the one
    // named.
    header.setMeBlockVisible({1});
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(header.meButton(i)->isVisible()) << i;
    // Numbers outside 0 to 3 are ignored, so -1 and 9 drop out and blocks 1 and 3 remain, with
    // button 1 as the new left end.
    header.setMeBlockVisible({-1, 3, 9, 1});
    EXPECT_TRUE(header.meButton(1)->isVisible());
    EXPECT_TRUE(header.meButton(3)->isVisible());
    EXPECT_EQ(header.meButton(1)->currentPixmap().toImage(), left.toImage());

    header.setMeBlockLit(3);
    EXPECT_FALSE(header.meButton(0)->isChecked());
    EXPECT_TRUE(header.meButton(3)->isChecked());
    // No button matches 9, so the previous light goes out and none replaces it.
    header.setMeBlockLit(9);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(header.meButton(i)->isChecked()) << i;

    QSignalSpy blocks(&header, &SidebarHeader::meBlockPressed);
    QSignalSpy pressed(&header, &SidebarHeader::pressed);
    // The click signal is emitted directly, without a mouse event. The header passes it on with
    // the block's index and does not emit pressed(), which would toggle the palette.
    emit header.meButton(3)->clicked(true);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks.last().at(0).toInt(), 3);
    EXPECT_EQ(pressed.size(), 0);

    header.setMeBlockCount(1);
    EXPECT_EQ(header.meBlockCount(), 0);
}

// The lit M/E button reads as lit: its label stands out from the image behind it, as the unlit
// button's label does from its own, and its image is lighter than the unlit one's.
TEST(SidebarHeader, TheLitMEButtonsLabelStandsOutFromItsImage)
{
    SidebarHeader header("Upstream Key 1");
    header.resize(304, 42);
    header.setMeBlockCount(2);
    // With just two visible blocks both buttons are ends, so both have an image to sample.
    header.setMeBlockVisible({0, 1});
    const auto lightness = [](QColor c) { return c.toHsl().lightness(); };
    const auto behindLabel = [](SwitcherGraphicsButton* b) {
        const QImage image = b->currentPixmap().toImage();
        // The centre is taken in image pixels, so the sample is in the middle at any pixel
        // density. The pixmap must not be null, which the assertions in the loop check first.
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    for (int lit = 0; lit < 2; ++lit) {
        header.setMeBlockLit(lit);
        SwitcherGraphicsButton* on = header.meButton(lit);
        SwitcherGraphicsButton* off = header.meButton(1 - lit);
        ASSERT_TRUE(on->isChecked());
        ASSERT_FALSE(on->currentPixmap().isNull());
        ASSERT_FALSE(off->currentPixmap().isNull());
        // Lightness runs from 0 to 255. The absolute difference accepts a light label on a dark
        // image as well as the reverse.
        EXPECT_GE(std::abs(lightness(on->currentTextColour()) - lightness(behindLabel(on))), 60)
            << on->text().toStdString() << " lit";
        EXPECT_GE(std::abs(lightness(off->currentTextColour()) - lightness(behindLabel(off))), 60)
            << off->text().toStdString() << " unlit";
        EXPECT_GT(lightness(behindLabel(on)), lightness(behindLabel(off)) + 40) << "M/E " << lit + 1 << " lit";
    }
}

// Each M/E button is wide enough for its label with a margin on both sides, and the end images
// cover the whole button, so no label is cut or drawn past its button.
TEST(SidebarHeader, MEButtonsAreWideEnoughForTheirLabels)
{
    QGraphicsScene scene;
    auto* header = new SidebarHeader("Upstream Key 1");
    scene.addItem(header);
    header->resize(304, 42);
    header->setMeBlockCount(4);
    header->setMeBlockVisible({0, 1, 2, 3});
    const SwitcherPixmap end(":/Sidebar_Switcher_Button_Left.png");
    qreal right = 304;
    // Goes from right to left, with right holding the left edge of the button just checked, so
    // each button must end where its neighbour begins or earlier. The first limit is the header's
    // width of 304.
    for (int i = 3; i >= 0; --i) {
        SwitcherGraphicsButton* b = header->meButton(i);
        const qreal need = QFontMetricsF(b->font()).horizontalAdvance(b->text()) + 8;
        EXPECT_GE(b->size().width(), need) << b->text().toStdString();
        EXPECT_LE(b->pos().x() + b->size().width(), right) << b->text().toStdString() << " overlaps its neighbour";
        right = b->pos().x();
    }
    EXPECT_EQ(end.logicalWidth(), int(header->meButton(0)->size().width()));
    EXPECT_EQ(SwitcherPixmap(":/Sidebar_Switcher_Button_Right_Active.png").logicalWidth(),
              int(header->meButton(3)->size().width()));
    // The title still has room to the left of the buttons.
    EXPECT_GT(header->meButton(0)->pos().x(), 18 + QFontMetricsF(SwitcherFont(8, 2, false)).horizontalAdvance("Transitions"));
}

TEST(SidebarPalette, TakesContentsDeletesThePreviousAndFollowsSizeHints)
{
    SidebarPalette palette;
    EXPECT_EQ(palette.widget(), nullptr);
    auto* first = new Contents(50);
    palette.setWidget(first);
    EXPECT_EQ(first->indirectParent(), &palette);
    EXPECT_EQ(palette.preferredSize().height(), 50);
    QPointer<Contents> guard(first);
    auto* second = new Contents(70);
    palette.setWidget(second);
    // The previous contents are deleted inside setWidget() itself, as no events are processed
    // between that call and this check.
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(palette.widget(), second);
    QSignalSpy height(&palette, &QGraphicsWidget::heightChanged);
    second->setHeight(90);
    // The new height reaches the palette through updateGeometry() alone; nothing here resizes the
    // palette.
    EXPECT_EQ(palette.size().height(), 90);
    EXPECT_GE(height.size(), 1);
}

namespace {
// Four flat colour quarters: renders compare without text.
class Quarters : public QWidget {
public:
    Quarters() { setFixedSize(80, 40); }
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(0, 0, 40, 20, Qt::red);
        p.fillRect(40, 0, 40, 20, Qt::green);
        p.fillRect(0, 20, 40, 20, Qt::blue);
        p.fillRect(40, 20, 40, 20, Qt::yellow);
    }
};
} // namespace

TEST(CustomGraphicsProxyWidget, PaintsTheSameWidgetAtEitherDensity)
{
    SidebarView view;
    view.resize(330, 200);
    auto* palette = new SidebarPalette;
    palette->setWidget(new Quarters);
    view.addItem(palette);
    // Direct rendering is expected just when the test's pixel ratio differs from 1, so one run
    // covers one of the two paint paths.
    EXPECT_EQ(palette->proxy()->rendersDirectly(), testRatio() != 1);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    const int r = testRatio();
    QImage scene(QSize(300, 60) * r, QImage::Format_ARGB32_Premultiplied);
    scene.setDevicePixelRatio(r);
    // Starting fully transparent means a pixel nobody painted keeps alpha 0, which the last check
    // relies on.
    scene.fill(Qt::transparent);
    {
        QPainter p(&scene);
        view.sidebarScene()->render(&p, QRectF(0, 0, 300, 60), QRectF(0, 0, 300, 60));
    }
    const QPoint at(12, 0); // the palette's place in the scene
    // Four samples lie near the outer corners. The last two, (39,19) and (40,20), touch diagonally
    // where the quarters meet, so a shift by one pixel or blurring from scaling would change their
    // colour.
    const struct {
        QPoint p;
        QColor c;
    } samples[] = {{{5, 5}, Qt::red}, {{75, 5}, Qt::green}, {{5, 35}, Qt::blue}, {{75, 35}, Qt::yellow},
                   {{39, 19}, Qt::red}, {{40, 20}, Qt::yellow}};
    for (const auto& s : samples) {
        // Checks every device pixel of the sampled point. At ratio 2, the point (5,5) is at (17,5)
        // in the scene and covers x 34 to 35 and y 10 to 11 in the image.
        for (int dy = 0; dy < r; ++dy)
            for (int dx = 0; dx < r; ++dx)
                EXPECT_EQ(QColor(scene.pixel((at + s.p) * r + QPoint(dx, dy))), s.c) << s.p.x() << "," << s.p.y();
    }
    // Nothing is drawn outside the widget.
    EXPECT_EQ(qAlpha(scene.pixel((at + QPoint(85, 5)) * r)), 0);
}

TEST(SidebarRateEdit, ShowsSecondsAndFramesAndReportsEntriesWithoutShowingThem)
{
    SwitcherFrameRate rate;
    rate.switcherVideoModeChanged(0); // the default mode counts 25 frames
    ASSERT_EQ(rate.getFrameRate(), 25);
    SidebarRateEdit::setFrameRateSource(&rate);
    {
        // The inner scope destroys the edit before the shared frame rate source is cleared and
        // before rate itself goes away.
        SidebarRateEdit edit;
        EXPECT_EQ(edit.size(), QSize(54, 25));
        EXPECT_EQ(edit.frames(), 1);
        QSignalSpy frames(&edit, &SidebarRateEdit::framesChanged);
        QSignalSpy text(&edit, &QLineEdit::textChanged);
        edit.setFrames(30);
        // At 25 frames a second, 30 frames are one second and 5 frames, with the frames padded to
        // two digits.
        EXPECT_EQ(edit.text(), "1:05");
        // Setting the value from code emits neither signal, so a value reported by the switcher is
        // not sent back as if the user had entered it.
        EXPECT_EQ(frames.size(), 0);
        EXPECT_EQ(text.size(), 0);

        edit.show();
        edit.setFocus();
        edit.selectAll();
        QTest::keyClicks(&edit, "1:10");
        QTest::keyClick(&edit, Qt::Key_Return);
        ASSERT_EQ(frames.size(), 1);
        // 1:10 is 25 + 10 = 35 frames.
        EXPECT_EQ(frames.last().at(0).toInt(), 35);
        EXPECT_EQ(edit.text(), "1:05"); // until the switcher reports it
        edit.setFrames(35);
        EXPECT_EQ(edit.text(), "1:10");

        // The video mode changes to a 30-frame rate: 30 frames now read 1:00.
        edit.setFrames(30);
        rate.switcherVideoModeChanged(VynFourCC("ntsc"));
        ASSERT_EQ(rate.getFrameRate(), 30);
        EXPECT_EQ(edit.text(), "1:00");

        // Only texts of the pattern can be typed.
        edit.selectAll();
        QTest::keyClicks(&edit, "a1x:2.3");
        // The letters and the full stop are refused one by one while the other keys still go in,
        // leaving 1:23.
        EXPECT_EQ(edit.text(), "1:23");
    }
    SidebarRateEdit::setFrameRateSource(nullptr);
}

TEST(SidebarRateEdit, FocusLossSendsOnlyAnEditedEntry)
{
    SwitcherFrameRate rate;
    rate.switcherVideoModeChanged(0);
    SidebarRateEdit::setFrameRateSource(&rate);
    {
        QWidget window;
        auto* edit = new SidebarRateEdit(&window);
        auto* other = new QLineEdit(&window);
        other->move(0, 40);
        window.show();
        // Keyboard focus only moves between widgets of an active window, so without this the focus
        // changes below would have no effect to check.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFrames(30);
        QSignalSpy frames(edit, &SidebarRateEdit::framesChanged);
        edit->setFocus();
        other->setFocus();
        // Focus came and went with nothing typed, so no value is sent.
        EXPECT_EQ(frames.size(), 0);

        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "2:00");
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_EQ(frames.size(), 1);
        other->setFocus();
        // Return has already sent the entry, so losing focus afterwards must not send it a second
        // time.
        EXPECT_EQ(frames.size(), 1) << "leaving after Return sent " << frames.last().at(0).toInt();

        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "12");
        other->setFocus();
        ASSERT_EQ(frames.size(), 2);
        // An entry without a colon is read as plain frames, so 12 means 12 frames and not 12
        // seconds.
        EXPECT_EQ(frames.last().at(0).toInt(), 12);
    }
    SidebarRateEdit::setFrameRateSource(nullptr);
}

namespace {
// Contents 600 high, far taller than the 200 high view, so the column has something to scroll. The
// spin box starts mid-range, where a wheel step in either direction would show.
class TallContents : public SidebarWidgetBase {
public:
    TallContents()
    {
        setFixedSize(304, 600);
        spin = new SidebarWidgetSpinBox(this);
        spin->setRange(0, 100);
        spin->setValue(50);
        spin->setGeometry(20, 20, 70, 25);
        sprung = new SidebarWidgetSprungSlider(this);
        sprung->setRange(-100, 100);
        sprung->setGeometry(20, 80, 200, 25);
    }
    SidebarWidgetSpinBox* spin;
    SidebarWidgetSprungSlider* sprung;
};

// Sends one wheel notch downwards, 120 units, to the viewport at a point in its own coordinates.
// Delivery is synchronous, so the scroll bar can be read straight afterwards.
void wheelOnView(SidebarView& view, QPoint at)
{
    QWheelEvent e(QPointF(at), QPointF(view.viewport()->mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &e);
}
} // namespace

TEST(SidebarView, TheColumnScrollsUnderFieldsButNotUnderTheSprungSlider)
{
    SidebarView view;
    view.resize(330, 200);
    auto* palette = new SidebarPalette;
    auto* contents = new TallContents;
    palette->setWidget(contents);
    view.addItem(palette);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    // The slider covers x 20 to 220 and y 80 to 105 in the contents, and the palette starts at x
    // 12. This has to come before the spin box check: the column doesn't move here, so the next
    // point still hits its field.
    wheelOnView(view, QPoint(12 + 100, 85)); // the sprung slider
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(contents->sprung->value(), 0);

    wheelOnView(view, QPoint(12 + 40, 30)); // the spin box
    // Over the spin box the wheel moves the column and leaves the field's value alone, so
    // scrolling past a field can't change a setting.
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(contents->spin->value(), 50);
}
