// Segmented rows of stretch buttons, the direction control, the endless scroll wheel, the master
// check box and pager, the hyperlink label, the eliding scene text and the rectangle values.
#include "ColourPalette.h"
#include "DirectionalWidget.h"
#include "HyperlinkLabel.h"
#include "SidebarControls.h"
#include "StretchPixmapButton.h"
#include "SwitcherPager.h"
#include "WidgetTestSupport.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QGraphicsScene>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QtMath>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The pixmap is the built-in image of that name (compared by content).
bool isImage(const SwitcherPixmap& p, const char* name)
{
    // Two null images compare equal, so without the null check a misspelt or absent resource name
    // could match an empty pixmap.
    const SwitcherPixmap want(QString::fromLatin1(":/%1.png").arg(QLatin1String(name)));
    return !want.isNull() && p.toImage() == want.toImage();
}

// --- stretch buttons ------------------------------------------------------------------------------

TEST(StretchPixmapButtonGroup, EndSlicesFollowTheRowAsButtonsAreAdded)
{
    // The last argument is the row height: 0 takes the height of the slice images, a positive
    // number fixes it.
    StretchPixmapButtonGroup row(nullptr, ColourPalette::kAppColour, 0);
    row.addButton("One");
    // The cast is unchecked, so it relies on the row holding nothing but StretchPixmapButton. An
    // unknown id gives null.
    auto button = [&](int id) { return static_cast<StretchPixmapButton*>(row.buttonGroup()->button(id)); };
    EXPECT_TRUE(isImage(button(0)->currentLeft(), "Common_Ixor_Button_Mix_Left_Outer"));
    // A lone button ends in the middle slice; the outer right slice is used only from the second
    // button on.
    EXPECT_TRUE(isImage(button(0)->currentRight(), "Common_Ixor_Button_Mix_Middle"));

    row.addButton("Two");
    EXPECT_TRUE(isImage(button(0)->currentLeft(), "Common_Ixor_Button_Mix_Left_Outer"));
    EXPECT_TRUE(isImage(button(0)->currentRight(), "Common_Ixor_Button_Mix_Middle"));
    EXPECT_TRUE(isImage(button(1)->currentLeft(), "Common_Ixor_Button_Mix_Right_Inner"));
    EXPECT_TRUE(isImage(button(1)->currentRight(), "Common_Ixor_Button_Mix_Right_Outer"));

    row.addButton("Three");
    // Adding a third button turns the second from the end of the row into an inner one: its left
    // slice stays, and its right slice changes from outer to middle.
    EXPECT_TRUE(isImage(button(1)->currentLeft(), "Common_Ixor_Button_Mix_Right_Inner"));
    EXPECT_TRUE(isImage(button(1)->currentRight(), "Common_Ixor_Button_Mix_Middle"));
    EXPECT_TRUE(isImage(button(2)->currentRight(), "Common_Ixor_Button_Mix_Right_Outer"));

    // The pressed and checked looks come from the "_Push" and "_Active" forms.
    button(2)->setChecked(true);
    EXPECT_TRUE(isImage(button(2)->currentRight(), "Common_Ixor_Button_Mix_Right_Outer_Active"));
    // The button is still checked here, so this also shows that the pressed look wins over the
    // checked one.
    button(2)->setDown(true);
    EXPECT_TRUE(isImage(button(2)->currentLeft(), "Common_Ixor_Button_Mix_Right_Inner_Push"));
    button(2)->setDown(false);

    // Ids in the order added, and the row is exclusive.
    QSignalSpy clicked(&row, &StretchPixmapButtonGroup::buttonClicked);
    row.show();
    // This button was already checked by the code above, yet its click must still be reported,
    // hence two signals below.
    QTest::mouseClick(button(2), Qt::LeftButton);
    QTest::mouseClick(button(0), Qt::LeftButton);
    ASSERT_EQ(clicked.size(), 2);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 2);
    EXPECT_EQ(clicked.at(1).at(0).toInt(), 0);
    EXPECT_TRUE(button(0)->isChecked());
    EXPECT_FALSE(button(2)->isChecked());
    EXPECT_GE(button(0)->minimumWidth(), 98);
    EXPECT_EQ(button(0)->height(), SwitcherPixmap(":/Common_Ixor_Button_Mix_Left_Outer.png").logicalHeight());
}

TEST(StretchPixmapButton, FixedHeightSizesAndTextColours)
{
    StretchPixmapButtonGroup fixed(nullptr, ColourPalette::kAppColour, 22);
    fixed.addButton("Lo");
    auto* b = static_cast<StretchPixmapButton*>(fixed.buttonGroup()->button(0));
    EXPECT_EQ(b->height(), 22);
    EXPECT_GE(b->minimumWidth(), 34);
    // With a fixed height the preferred size is the minimum; with natural height, as below, it is
    // 10 wider and 4 higher.
    EXPECT_EQ(b->sizeHint(), b->minimumSizeHint());

    StretchPixmapButton natural(nullptr, ColourPalette::kAppColour, 0);
    natural.setText("Hello");
    EXPECT_EQ(natural.sizeHint(), natural.minimumSizeHint() + QSize(10, 4));

    EXPECT_EQ(b->textColour(), ColourPalette::kSmokeGrey);
    b->setChecked(true);
    EXPECT_EQ(b->textColour(), ColourPalette::kAppColour);
    // The button stays checked from here on, so the inactive row and then the disabled state must
    // each override the checked colour. The row is made active again first, to test the disabled
    // colour by itself.
    fixed.setActive(false);
    EXPECT_EQ(b->textColour(), QColor(Qt::white));
    fixed.setActive(true);
    b->setEnabled(false);
    EXPECT_EQ(b->textColour(), ColourPalette::kWinterSkyGrey);

    // The list constructor leaves the colour invalid and uses the slices' height.
    StretchPixmapButtonGroup listed(nullptr, QList<QString>{"A", "B", "C"});
    ASSERT_EQ(listed.buttonGroup()->buttons().size(), 3);
    // Ids count from 0 in list order, so id 1 is the second text.
    EXPECT_EQ(listed.buttonGroup()->button(1)->text(), "B");
}

TEST(StretchPixmapButton, FixedHeightDrawsOnlyTheEndSlices)
{
    // Makes a one-colour slice of w x h logical pixels, so a sample anywhere inside it has an
    // exact expected colour.
    auto solid = [](int w, int h, QColor c) {
        const int r = testRatio();
        QPixmap p(w * r, h * r);
        p.setDevicePixelRatio(r);
        p.fill(c);
        return SwitcherPixmap(p);
    };
    StretchPixmapButton b(nullptr, Qt::white, 22);
    b.setNormalPixmaps(solid(6, 10, Qt::red), solid(4, 10, Qt::green), solid(6, 10, Qt::blue));
    b.resize(60, 22);
    const QImage img = b.grab().toImage();
    const int r = testRatio();
    // The slices are 10 high and the button 22. Row 20 is red only if the slice was stretched, not
    // drawn at its own height.
    EXPECT_EQ(img.pixelColor(2 * r, 20 * r), QColor(Qt::red)) << "left slice scaled to the full height";
    EXPECT_EQ(img.pixelColor(57 * r, 20 * r), QColor(Qt::blue));
    // Row 5 lies within the slice's own height too, so green would show here if the middle were
    // drawn at all, scaled or not.
    EXPECT_NE(img.pixelColor(30 * r, 5 * r), QColor(Qt::green)) << "no middle in fixed-height mode";

    StretchPixmapButton tiled(nullptr, Qt::white, 0);
    tiled.setNormalPixmaps(solid(6, 10, Qt::red), solid(4, 10, Qt::green), solid(6, 10, Qt::blue));
    // At 60 x 10 the end slices take 6 columns each, so column 30 below falls in the tiled middle.
    tiled.resize(60, 10);
    EXPECT_EQ(tiled.height(), 10);
    const QImage t = tiled.grab().toImage();
    EXPECT_EQ(t.pixelColor(30 * r, 1 * r), QColor(Qt::green));
}

TEST(StretchPixmapButton, WheelPassesToTheParent)
{
    StretchPixmapButton b(nullptr, Qt::white, 0);
    QWheelEvent e(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // Calling event() directly shows the button's own answer. Returning false with the event
    // ignored is what makes QApplication offer a wheel event to the parent widget.
    EXPECT_FALSE(b.event(&e));
    EXPECT_FALSE(e.isAccepted());
}

// --- direction control ----------------------------------------------------------------------------

class DirectionTest : public ::testing::Test {
protected:
    void press(QPointF p) { send(QEvent::MouseButtonPress, p, Qt::LeftButton); }
    void move(QPointF p) { send(QEvent::MouseMove, p, Qt::LeftButton); }
    // The button is already up when a release is delivered, so the set of held buttons is empty.
    void release(QPointF p) { send(QEvent::MouseButtonRelease, p, Qt::NoButton); }
    // Delivers one mouse event at widget position p and returns whether it was accepted. A move is
    // caused by no button, so only the held buttons show that a drag is going on.
    bool send(QEvent::Type t, QPointF p, Qt::MouseButtons buttons)
    {
        QMouseEvent e(t, p, w.mapToGlobal(p.toPoint()), t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
        return e.isAccepted();
    }
    QPointF centre() const { return QPointF(w.width() * 0.5, w.height() * 0.5); }
    // Works out the handle's place from angle (radians) and distance (pixels), so tests can check
    // where it appears on screen and not just the number of degrees. Screen y grows downwards.
    QPointF handle() const
    {
        return centre() + QPointF(std::cos(w.angle()) * w.distance(), std::sin(w.angle()) * w.distance());
    }
    DirectionalWidget w;
};

TEST_F(DirectionTest, DegreesGrowCounterClockwiseFromStraightUp)
{
    EXPECT_EQ(w.size(), SwitcherPixmap(":/Sidebar_Light_Source.png").logicalSize() + QSize(8, 8));
    w.setValue(90, 0);
    // 90 degrees points left, as the count runs counter-clockwise from the top.
    EXPECT_LT(handle().x(), centre().x() - 1);
    EXPECT_NEAR(handle().y(), centre().y(), 1e-6);
    EXPECT_NEAR(w.getDegrees(), 90, 1e-9);
    w.setDegrees(0);
    EXPECT_NEAR(w.getDegrees(), 0, 1e-9);
    EXPECT_LT(handle().y(), centre().y());
    // Altitude 1 means distance 0: the handle sits on the centre.
    w.setAlt(1);
    EXPECT_NEAR(handle().x(), centre().x(), 1e-9);
    EXPECT_NEAR(handle().y(), centre().y(), 1e-9);

    QSignalSpy changed(&w, &DirectionalWidget::valueChanged);
    press(centre() - QPointF(0, 10)); // straight above the centre
    // Straight up reads as 360 when it comes from the mouse, while setDegrees(0) above reads back
    // as 0. Code that compares degrees has to accept both.
    EXPECT_NEAR(w.getDegrees(), 360, 1e-9);
    EXPECT_TRUE(w.isMouseDown() || QApplication::mouseButtons() == Qt::NoButton);
    // Dragged far away: the distance stops at the edge of the handle area.
    move(centre() + QPointF(500, 0));
    // The altitude falls as the handle moves out and stops at 0.1 on the rim; the angle still
    // follows the pointer, and pointing right gives 270.
    EXPECT_NEAR(w.getAlt(), 0.1, 1e-9);
    EXPECT_NEAR(w.getDegrees(), 270, 1e-9);
    release(centre());
    // One signal for the press and one for the move; the release adds none.
    EXPECT_EQ(changed.size(), 2);
    EXPECT_FALSE(w.isMouseDown());
}

TEST_F(DirectionTest, PressOutsideTheHandleAreaReachesTheParentAndTheCentreKeepsTheAngle)
{
    QSignalSpy changed(&w, &DirectionalWidget::valueChanged);
    // The corner lies outside the handle area, so the press is left unaccepted and starts no drag.
    EXPECT_FALSE(send(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton));
    EXPECT_FALSE(send(QEvent::MouseMove, centre(), Qt::LeftButton)) << "no drag was started";
    EXPECT_TRUE(changed.isEmpty());

    w.setDegrees(135);
    const double before = w.angle();
    press(centre());
    // The centre has no direction to compute an angle from, so the earlier one is kept and only
    // the altitude changes, to 1.
    EXPECT_DOUBLE_EQ(w.angle(), before);
    EXPECT_NEAR(w.getAlt(), 1, 1e-9);
    release(centre());
}

// --- scroll wheel ---------------------------------------------------------------------------------

SwitcherPixmap solidPixmap(int w, int h, QColor c)
{
    const int r = testRatio();
    QPixmap p(w * r, h * r);
    p.setDevicePixelRatio(r);
    p.fill(c);
    return SwitcherPixmap(p);
}

class ScrollWheelTest : public ::testing::Test {
protected:
    // The second pixmap is the texture. Its width of 40 is the period at which the offset wraps in
    // the tests below.
    ScrollWheelTest()
        : wheel(solidPixmap(100, 20, Qt::darkGray), solidPixmap(40, 20, Qt::gray), solidPixmap(100, 20, Qt::white))
    {
        wheel.resize(100, 20);
    }
    void mouse(QEvent::Type t, int x, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QMouseEvent e(t, QPointF(x, 10), wheel.mapToGlobal(QPoint(x, 10)),
                      t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, m);
        QApplication::sendEvent(&wheel, &e);
    }
    // Only the angle delta is filled in, as for a plain mouse wheel; the pixel delta stays empty.
    void turn(int delta, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QWheelEvent e(QPointF(5, 5), wheel.mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton, m,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(&wheel, &e);
    }
    SwitcherScrollWheel wheel;
};

TEST_F(ScrollWheelTest, DragWrapsTheTextureOffsetAndReportsMovements)
{
    QSignalSpy absolute(&wheel, &SwitcherScrollWheel::absoluteMovement);
    QSignalSpy relative(&wheel, &SwitcherScrollWheel::relativeMovement);
    std::vector<Qt::KeyboardModifiers> modifiers;
    // Runs beside the spy on the same signal, so modifiers[i] belongs to absolute.at(i). The
    // vector is captured by reference, so the wheel must not emit after the test body ends.
    QObject::connect(&wheel, &SwitcherScrollWheel::absoluteMovement,
                     [&](int, Qt::KeyboardModifiers m) { modifiers.push_back(m); });
    // Shift is sent with the press only. The moves carry no modifier, yet each report must have
    // Shift, so the wheel has to remember the state at the press.
    mouse(QEvent::MouseButtonPress, 60, Qt::ShiftModifier);
    mouse(QEvent::MouseMove, 30);
    EXPECT_EQ(wheel.textureOffset(), -30);
    mouse(QEvent::MouseMove, 15);
    // -30 - 15 = -45, and adding the period of 40 gives -5.
    EXPECT_EQ(wheel.textureOffset(), -5);
    mouse(QEvent::MouseMove, 30);
    // -5 + 15 = 10 is above 0, so 40 is taken off. The offset stays above -40 and at most 0.
    EXPECT_EQ(wheel.textureOffset(), -30);
    mouse(QEvent::MouseMove, 30); // no movement: nothing reported
    mouse(QEvent::MouseMove, 55); // 25 to the right in one step: skipped
    EXPECT_EQ(wheel.textureOffset(), -30);
    mouse(QEvent::MouseMove, 60); // measured from the skipped position
    // The skipped move still updated the last position: 60 - 55 = 5, and -30 + 5 = -25. Measured
    // from 30 it would have been another step of 30.
    EXPECT_EQ(wheel.textureOffset(), -25);
    mouse(QEvent::MouseButtonRelease, 60);

    const std::vector<int> want{-30, -15, 15, 5};
    ASSERT_EQ(absolute.size(), int(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(absolute.at(int(i)).at(0).toInt(), want[i]);
        EXPECT_EQ(modifiers[i], Qt::ShiftModifier);
        // The relative movement is the pixel step divided by the wheel's width of 100, so -30
        // becomes -0.3.
        EXPECT_DOUBLE_EQ(relative.at(int(i)).at(0).toDouble(), want[i] / 100.0);
    }
    EXPECT_FALSE(wheel.isDragging());
    // An override cursor applies to the whole application, so one left behind by the drag would
    // outlive it.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ScrollWheelTest, MouseWheelStepsByOnePixelAgainstTheDelta)
{
    QSignalSpy absolute(&wheel, &SwitcherScrollWheel::absoluteMovement);
    std::vector<Qt::KeyboardModifiers> modifiers;
    QObject::connect(&wheel, &SwitcherScrollWheel::absoluteMovement,
                     [&](int, Qt::KeyboardModifiers m) { modifiers.push_back(m); });
    // Only the sign of the delta counts: 120 gives one step of -1, and -15 gives +1. A delta of 0
    // falls on the +1 side.
    turn(120, Qt::ControlModifier);
    turn(-15);
    turn(0);
    ASSERT_EQ(absolute.size(), 3);
    EXPECT_EQ(absolute.at(0).at(0).toInt(), -1);
    EXPECT_EQ(modifiers[0], Qt::ControlModifier);
    EXPECT_EQ(absolute.at(1).at(0).toInt(), 1);
    EXPECT_EQ(absolute.at(2).at(0).toInt(), 1);
    EXPECT_EQ(wheel.textureOffset(), -39); // -1, then 0 (-40 + 40 wraps to 0), then 1 - 40

    wheel.addToTextureOffset(45);
    // -39 + 45 = 6, which wraps to 6 - 40 = -34.
    EXPECT_EQ(wheel.textureOffset(), -34);
}

TEST_F(ScrollWheelTest, DisabledWheelWithoutDisabledPixmapsDrawsTheNormalOnes)
{
    wheel.setEnabled(false);
    const QImage img = wheel.grab().toImage();
    // An opaque or partly opaque centre shows that something was painted although no disabled
    // pixmaps were given.
    EXPECT_NE(img.pixelColor(50 * testRatio(), 10 * testRatio()).alpha(), 0);
    SwitcherScrollWheel empty;
    empty.resize(10, 10);
    empty.addToTextureOffset(5); // no texture: nothing to wrap
    EXPECT_EQ(empty.textureOffset(), 0);
    empty.grab();
}

// --- master check box and pager -------------------------------------------------------------------

class MasterTest : public ::testing::Test {
protected:
    MasterTest()
    {
        // A button group is exclusive by default, which would allow only one member to be checked
        // at a time.
        group.setExclusive(false);
        for (int i = 0; i < 5; ++i) {
            boxes.push_back(std::make_unique<QCheckBox>());
            group.addButton(boxes.back().get());
        }
        // The fifth is disabled and checked.
        boxes[4]->setChecked(true);
        boxes[4]->setEnabled(false);
    }
    // The group does not own its buttons; the vector does. Members are destroyed in reverse order,
    // so the boxes go first and leave the group while it still exists.
    QButtonGroup group;
    std::vector<std::unique_ptr<QCheckBox>> boxes;
};

TEST_F(MasterTest, ShowsTheEnabledMembersCombinedStateAndCount)
{
    SwitcherMasterCheckbox master(&group);
    EXPECT_EQ(master.layoutDirection(), Qt::RightToLeft);
    boxes[0]->setChecked(true);
    boxes[2]->setChecked(true);
    // The test refreshes the master by hand after changing members, before reading its state and
    // text.
    master.updateMasterState();
    EXPECT_EQ(master.checkState(), Qt::PartiallyChecked);
    // Boxes 0 and 2 count. Box 4 is checked as well but disabled, so it is left out.
    EXPECT_EQ(master.text(), "2 Selected");

    master.show();
    // A click on the partly checked master checks all enabled members; the next click, from fully
    // checked, clears them.
    QTest::mouseClick(&master, Qt::LeftButton, Qt::NoModifier, master.rect().center());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(boxes[i]->isChecked()) << i;
    master.updateMasterState();
    EXPECT_EQ(master.checkState(), Qt::Checked);
    EXPECT_EQ(master.text(), "4 Selected");

    QTest::mouseClick(&master, Qt::LeftButton, Qt::NoModifier, master.rect().center());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(boxes[i]->isChecked()) << i;
    EXPECT_TRUE(boxes[4]->isChecked()) << "a disabled member keeps its state";
    master.updateMasterState();
    EXPECT_EQ(master.checkState(), Qt::Unchecked);

    for (int i = 0; i < 4; ++i)
        boxes[i]->setEnabled(false);
    master.updateMasterState();
    // With no enabled member left the master is unchecked, even though box 4 is still checked.
    EXPECT_EQ(master.checkState(), Qt::Unchecked);
    EXPECT_EQ(master.text(), "0 Selected");

    const int spacing = master.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &master);
    StyledCheckBox plain;
    // The master's label stands 3 pixels further from its box than that of a plain StyledCheckBox.
    EXPECT_EQ(spacing, plain.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &plain) + 3);
}

TEST(SwitcherPager, CountAndCurrentRules)
{
    SwitcherPager pager;
    QSignalSpy changed(&pager, &SwitcherPager::currentChanged);
    pager.setCount(3);
    pager.setCurrent(2);
    ASSERT_EQ(changed.size(), 1);
    pager.setCurrent(2);
    pager.setCurrent(5);
    pager.setCurrent(-1);
    // Setting the same page, a page past the end or a negative one changes nothing and sends no
    // signal.
    EXPECT_EQ(changed.size(), 1);

    pager.incrementCurrent(); // on the last page
    EXPECT_EQ(pager.current(), 2);
    pager.setCount(2);
    ASSERT_EQ(changed.size(), 2);
    // Page 2 no longer exists with two pages, so the current page drops to the last one, 1, and
    // the change is reported.
    EXPECT_EQ(changed.last().at(0).toInt(), 1);
    EXPECT_EQ(pager.indicator()->currentPage(), 1);
    pager.setCount(0);
    // A count of 0 leaves the current page at 1 without a signal. That is why the right button
    // leads to page 2 once there are four pages again.
    EXPECT_EQ(pager.current(), 1);
    EXPECT_EQ(changed.size(), 2);

    pager.setCount(4);
    pager.show();
    QTest::mouseClick(pager.rightButton(), Qt::LeftButton);
    EXPECT_EQ(pager.current(), 2);
    QTest::mouseClick(pager.leftButton(), Qt::LeftButton);
    QTest::mouseClick(pager.leftButton(), Qt::LeftButton);
    QTest::mouseClick(pager.leftButton(), Qt::LeftButton); // on the first page: nothing
    // Three clicks from page 2 go to 1, then 0, and the last has no effect.
    EXPECT_EQ(pager.current(), 0);
    EXPECT_EQ(changed.last().at(0).toInt(), 0);
    EXPECT_EQ(pager.indicator()->pageCount(), 4);
    EXPECT_EQ(pager.leftButton()->size(), SwitcherPixmap(":/Sidebar_Pager_Left_Default.png").logicalSize());

    // A press on a page dot goes to that page.
    QTest::mouseClick(pager.indicator(), Qt::LeftButton, Qt::NoModifier, pager.indicator()->dotCentre(3));
    // Dots are numbered from 0, so dot 3 is the last of the four.
    EXPECT_EQ(pager.current(), 3);
}

// --- hyperlink label, text item, rectangles -------------------------------------------------------

class UrlCatcher : public QObject {
    Q_OBJECT
signals:
    void opened(const QUrl& url);
public slots:
    // QDesktopServices calls the handler by its method name with a QUrl, so this must stay an
    // invokable slot named open. It passes the URL on as a signal for QSignalSpy to record.
    void open(const QUrl& url) { emit opened(url); }
};

TEST(HyperlinkLabel, HoverShowsTheHandAndOnlyAClickInsideWithAUrlOpens)
{
    QWidget window;
    // A cursor unlike the default on the parent lets the end of the test tell that the label falls
    // back to the inherited one.
    window.setCursor(Qt::CrossCursor);
    auto* link = new HyperlinkLabel("Manual", &window);
    window.show();
    // The qualified call gets the base class's size, to show that the label asks for two pixels
    // more height.
    EXPECT_EQ(link->sizeHint(), link->QLabel::sizeHint() + QSize(0, 2));
    EXPECT_EQ(link->minimumSizeHint(), link->sizeHint());
    UrlCatcher catcher;
    // Sends URLs of this scheme to the catcher instead of the desktop, so the test starts no
    // outside program.
    QDesktopServices::setUrlHandler("ixortest", &catcher, "open");
    QSignalSpy opened(&catcher, &UrlCatcher::opened);

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->isHovered());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, link->rect().center());
    EXPECT_TRUE(opened.isEmpty()) << "no URL: nothing opens";

    // Switching to another application restores the cursor.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(link, &deactivate);
    EXPECT_FALSE(link->isHovered());
    EXPECT_NE(link->cursor().shape(), Qt::PointingHandCursor);

    // Press inside, release outside: nothing opens.
    link->setUrl(QUrl("ixortest:manual"));
    QTest::mousePress(link, Qt::LeftButton, Qt::NoModifier, link->rect().center());
    // The release goes to the label itself although its position is 5 pixels beyond the corner, as
    // happens when a held mouse is dragged off a widget.
    QTest::mouseRelease(link, Qt::LeftButton, Qt::NoModifier, link->rect().bottomRight() + QPoint(5, 5));
    EXPECT_TRUE(opened.isEmpty());
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, link->rect().center());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0).at(0).toUrl(), QUrl("ixortest:manual"));
    // Handlers are registered for the whole process, and this one points to a local object.
    QDesktopServices::unsetUrlHandler("ixortest");

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &enter);
    QApplication::sendEvent(link, &leave);
    EXPECT_FALSE(link->isHovered());
    EXPECT_EQ(link->cursor().shape(), Qt::CrossCursor);
}

// Groups of neighbouring rows in which the two images differ, each with its rightmost difference.
std::vector<std::pair<int, int>> differingRowGroups(const QImage& a, const QImage& b)
{
    // Differences in rows 14, 15 and 30 give two groups, the first with the larger right end of
    // rows 14 and 15. Columns run over a's width, so b must be at least as wide.
    std::vector<std::pair<int, int>> groups; // first row, rightmost x
    // Starting at -2 makes row 0 open a new group; with -1 it would look like a continuation and
    // call back() on an empty vector.
    int lastRow = -2;
    for (int y = 0; y < a.height() && y < b.height(); ++y) {
        int right = -1;
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                right = x;
        if (right < 0)
            continue;
        if (y != lastRow + 1)
            groups.push_back({y, right});
        else
            groups.back().second = qMax(groups.back().second, right);
        lastRow = y;
    }
    return groups;
}

TEST(HyperlinkLabel, UnderlinesEachLineWithDotsAsLongAsTheLine)
{
    HyperlinkLabel link("A long first line\nshort", nullptr);
    // Left alignment starts both lines at the same x, so the rightmost difference stands for the
    // length of the underline.
    link.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    link.resize(link.sizeHint());
    // Taken before the enter event: the two grabs differ only by what hovering adds.
    const QImage plain = link.grab().toImage();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&link, &enter);
    const QImage hovered = link.grab().toImage();
    const auto groups = differingRowGroups(plain, hovered);
    ASSERT_EQ(groups.size(), 2u) << "one dotted line under each text line";
    EXPECT_GT(groups[0].second, groups[1].second) << "each line's dashes are as long as that line";
    // Dotted: in the first underline row, drawn and empty pixels alternate.
    int changes = 0;
    const int y = groups[0].first;
    for (int x = 1; x < plain.width(); ++x)
        if ((plain.pixel(x, y) != hovered.pixel(x, y)) != (plain.pixel(x - 1, y) != hovered.pixel(x - 1, y)))
            ++changes;
    // A solid line would switch between equal and different at most twice, so more than 6 switches
    // means a broken line.
    EXPECT_GT(changes, 6);
}

TEST(GraphicsTextItem, ElidesToTheMaximumWidthAndKeepsThePreferredWidth)
{
    GraphicsTextItem item;
    QFont font;
    font.setPixelSize(14);
    item.setFont(font);
    const QString text = QStringLiteral("A text that is long enough to be cut somewhere");
    item.setText(text);
    const double full = item.preferredWidth();
    // Makes sure that the limit of 50 set next really forces a cut, whatever font is in use.
    ASSERT_GT(full, 60);
    item.setMaxWidth(50);
    // U+2026 is the single ellipsis character, not three full stops.
    EXPECT_TRUE(item.elidedText().endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(item.elidedText()), 50);
    // The bounding rectangle may be up to 2 wider than the limit, while the text itself must fit
    // within 50.
    EXPECT_LE(item.boundingRect().width(), 52);
    EXPECT_LT(item.boundingRect().top(), 0) << "the origin is on the baseline";
    EXPECT_DOUBLE_EQ(item.preferredWidth(), full);
    item.setMaxWidth(-1);
    // A negative maximum means no limit, and a limit wider than the text, as below, leaves it
    // whole as well.
    EXPECT_EQ(item.elidedText(), text);
    item.setMaxWidth(10000);
    EXPECT_EQ(item.elidedText(), text);
    QGraphicsScene scene;
    scene.addItem(&item);
    item.setColour(Qt::red);
    QImage img(200, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    scene.render(&p);
    // addItem gave the scene ownership. The item is a local variable, so it must be taken back
    // before the scene is destroyed and deletes what it still holds.
    scene.removeItem(&item);
}

// Holds two rectangles and the expected result of IntersectRect on them, each as left, top, right,
// bottom.
struct RectCase {
    DRect a, b, want;
};

TEST(DRect, IntersectInflateDeflateOffset)
{
    const RectCase cases[] = {
        {{0, 0, 10, 10}, {10, 10, 20, 20}, {10, 10, 10, 10}}, // touching corners overlap
        {{0, 0, 10, 10}, {11, 0, 20, 10}, {0, 0, 0, 0}},      // apart: empty at a's corner
        {{5, 6, 10, 10}, {0, 20, 4, 30}, {5, 6, 5, 6}},
        {{0, 0, 10, 10}, {2, 3, 8, 20}, {2, 3, 8, 10}},
    };
    for (const RectCase& c : cases) {
        DRect r;
        r.IntersectRect(&c.a, &c.b);
        EXPECT_TRUE(r == c.want) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    DRect self(0, 0, 10, 10);
    const DRect other(5, 5, 20, 20);
    // The result is written into one of the inputs, so the edges still to be compared must not be
    // overwritten first.
    self.IntersectRect(&self, &other);
    EXPECT_TRUE(self == DRect(5, 5, 10, 10));

    DRect r(10, 10, 20, 20);
    r.InflateRect(2, 3);
    // Each side moves outwards, left and right by 2 and top and bottom by 3, so the width grows by
    // 4 and the height by 6.
    EXPECT_TRUE(r == DRect(8, 7, 22, 23));
    r.DeflateRect(2, 3);
    EXPECT_TRUE(r == DRect(10, 10, 20, 20));
    r.InflateRect(DRect(1, 2, 3, 4));
    // The rectangle form gives one amount per edge: 10 - 1, 10 - 2, 20 + 3 and 20 + 4. The
    // four-number DeflateRect below undoes exactly that.
    EXPECT_TRUE(r == DRect(9, 8, 23, 24));
    r.DeflateRect(1, 2, 3, 4);
    EXPECT_TRUE(r == DRect(10, 10, 20, 20));
    r.OffsetRect(DPoint{-5, 7});
    // Both corners move by (-5, 7), so the size stays 10 x 10.
    EXPECT_TRUE(r == DRect(5, 17, 15, 27));
}

} // namespace

#include "SmallWidgetsTest.moc"
