// The camera unit's header, joystick and the page's camera selection bar in a real scene.
#include "CameraControlAUXBar.h"
#include "CameraControlHeader.h"
#include "CameraControlJoystickWidget.h"
#include "CameraControlVynModel.h"
#include "CameraWidgetTestSupport.h"
#include "ColourPalette.h"
#include "GraphicsItems.h"
#include "Keyboard.h"

#include <QSignalSpy>

#include <memory>

using cameratest::Catcher;
using cameratest::SceneTest;

namespace {

// ---- header -------------------------------------------------------------------------------------

class HeaderTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        header = new CameraControlHeader;
        scene.addItem(header);
        header->setGeometry(QRectF(10, 10, 300, 48));
        showView();
    }
    // Pixels near white: the texts' fill.
    int whitePixels(const QImage& img, QRect logical)
    {
        int n = 0;
        for (int y = logical.top(); y <= logical.bottom(); ++y)
            for (int x = logical.left(); x <= logical.right(); ++x) {
                const QColor c = at(img, x, y);
                // The comparison's bool adds 0 or 1. The margin below 255 lets in slightly blended
                // pixels but not the grey of a plain name.
                n += c.red() > 230 && c.green() > 230 && c.blue() > 230;
            }
        return n;
    }
    CameraControlHeader* header = nullptr;
};

TEST_F(HeaderTest, PlainHighlightedAndOnAirLooks)
{
    header->setName(QStringLiteral("Camera 2"));
    QImage img = render(header);
    // (200, 24) is background to the right of the name's box, and (100, 0) is on the top row,
    // which has a colour of its own in both states.
    EXPECT_EQ(at(img, 200, 24), ColourPalette::kBackgroundColour);
    EXPECT_EQ(at(img, 100, 0), ColourPalette::kStormGrey);
    EXPECT_EQ(whitePixels(img, QRect(14, 10, 120, 30)), 0) << "the plain name is grey";

    header->setIsHighlighted(true);
    img = render(header);
    EXPECT_EQ(at(img, 200, 24), ColourPalette::kMistGrey);
    EXPECT_EQ(at(img, 100, 0), ColourPalette::kOwlGrey);

    header->setOnAir(true);
    img = render(header);
    // The gradient is flat red near the centre and darker at the corners.
    EXPECT_TRUE(near(at(img, 150, 1), QColor(255, 0, 19))) << at(img, 150, 1);
    const QColor corner = at(img, 0, 0);
    EXPECT_LT(corner.red(), 200) << corner;
    EXPECT_GT(corner.red(), 170) << corner;
    // White filled texts: "On Air" in the middle and the name at the left.
    EXPECT_GT(whitePixels(img, QRect(120, 8, 60, 32)), 20);
    // The threshold only proves that text is there, so a different font can still pass.
    EXPECT_GT(whitePixels(img, QRect(14, 8, 90, 32)), 20);
}

TEST_F(HeaderTest, LockButtonEmitsItsNewStateAndSetLockIsSilent)
{
    SwitcherGraphicsButton* lock = header->lockButton();
    EXPECT_EQ(lock->pos().x(), 300 - 10 - lock->preferredWidth());
    EXPECT_EQ(lock->pos().y(), (48 - lock->preferredHeight()) * 0.5);
    QSignalSpy spy(header, &CameraControlHeader::lockChanged);
    clickCentre(lock);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy[0][0].toBool());
    clickCentre(lock);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_FALSE(spy[1][0].toBool());

    // Setting the lock from code moves the button but emits nothing, so a receiver that feeds
    // state back through setLock() cannot start a loop.
    header->setLock(true);
    EXPECT_TRUE(lock->isChecked());
    header->setLock(false);
    EXPECT_FALSE(lock->isChecked());
    EXPECT_EQ(spy.count(), 2);
}

// ---- joystick -----------------------------------------------------------------------------------

class JoystickTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        under = new Catcher;
        scene.addItem(under);
        under->setGeometry(QRectF(0, 0, 400, 400));
        // The stick is a child of the catcher, so a press it ignores goes on to the catcher, whose
        // counters then show it.
        stick = new CameraControlJoystickWidget(under);
        stick->setGeometry(QRectF(20, 20, 203, 276));
        showView();
    }
    // Moves with the stick, so a test that needs the starting point must store it before dragging.
    QPointF centre() const { return stick->stickCentre(); }
    Catcher* under = nullptr;
    CameraControlJoystickWidget* stick = nullptr;
};

TEST_F(JoystickTest, PositionsMapBothWaysThroughTheStickArea)
{
    // A 30 x 30 stick: origin (16, 16), range (203 - 32, 276 - 30).
    EXPECT_EQ(stick->stickOrigin(), QPointF(16, 16));
    EXPECT_EQ(stick->stickRange(), QPointF(171, 246));
    // A pixel is origin + position * range: 0.5 across is 16 + 0.5 * 171 = 101.5, and 0.25 down is
    // 16 + 0.25 * 246 = 77.5.
    const struct {
        QPointF position, pixel;
    } cases[] = {{{0, 0}, {16, 16}}, {{1, 1}, {187, 262}}, {{0.5, 0.25}, {101.5, 77.5}}, {{0.2, 0.9}, {50.2, 237.4}}};
    for (const auto& c : cases) {
        EXPECT_NEAR(stick->mapFromPosition(c.position).x(), c.pixel.x(), 1e-9);
        EXPECT_NEAR(stick->mapFromPosition(c.position).y(), c.pixel.y(), 1e-9);
        EXPECT_NEAR(stick->mapToPosition(c.pixel).x(), c.position.x(), 1e-9);
        EXPECT_NEAR(stick->mapToPosition(c.pixel).y(), c.position.y(), 1e-9);
    }
    // Outside the area the position is clamped.
    EXPECT_EQ(stick->mapToPosition(QPointF(-50, 500)), QPointF(0, 1));
    // Setters clamp and emit nothing.
    QSignalSpy moved(stick, &CameraControlJoystickWidget::positionChanged);
    stick->setPosition(1.5, -2);
    EXPECT_EQ(stick->xPosition(), 1);
    EXPECT_EQ(stick->yPosition(), 0);
    // NaN fails every ordered comparison, so an ordinary clamp can let it through; here it must
    // end as 0.
    stick->setX(std::nan(""));
    EXPECT_EQ(stick->xPosition(), 0);
    EXPECT_EQ(moved.count(), 0);
}

TEST_F(JoystickTest, APressGrabsOnlyOnTheStickWhichDoesNotJump)
{
    QSignalSpy grab(stick, &CameraControlJoystickWidget::grabChanged);
    QSignalSpy moved(stick, &CameraControlJoystickWidget::positionChanged);
    press(stick, centre() + QPointF(40, 0));
    release(stick, centre() + QPointF(40, 0));
    EXPECT_FALSE(stick->isGrabbed());
    EXPECT_EQ(grab.count(), 0);
    EXPECT_EQ(under->presses, 1) << "a press away from the stick goes to the item beneath";

    // The stick starts at (0.5, 0.5), which is (101.5, 139) in pixels, so the press below is 1.5
    // left of and 1 under its centre. A stick that snapped to the pointer would fail the check
    // that centre() is unchanged.
    const QPointF start = centre();
    const QPointF at(100, 140); // whole view pixels, within the stick
    press(stick, at);
    EXPECT_TRUE(stick->isGrabbed());
    EXPECT_EQ(scene.mouseGrabberItem(), stick);
    ASSERT_EQ(grab.count(), 1);
    EXPECT_TRUE(grab[0][0].toBool());
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(centre(), start);

    // The stick keeps its offset from the pointer.
    move(stick, at + QPointF(34, 24));
    ASSERT_EQ(moved.count(), 1);
    // Only the pointer's travel counts: 34 / 171 is about 0.199, giving 0.699. Centring the stick
    // on the pointer would give (134 - 16) / 171, about 0.690.
    EXPECT_NEAR(moved[0][0].toDouble(), 0.5 + 34.0 / 171, 1e-9);
    EXPECT_NEAR(moved[0][1].toDouble(), 0.5 + 24.0 / 246, 1e-9);
    const QPointF there(stick->xPosition(), stick->yPosition());

    release(stick, at + QPointF(34, 24));
    EXPECT_FALSE(stick->isGrabbed());
    ASSERT_EQ(grab.count(), 2);
    EXPECT_FALSE(grab[1][0].toBool());
    EXPECT_EQ(QPointF(stick->xPosition(), stick->yPosition()), there) << "the stick stays where it was released";
    // The scene's grab must go together with the widget's own flag, or later mouse events would
    // keep coming to the stick.
    EXPECT_EQ(scene.mouseGrabberItem(), nullptr);
}

TEST_F(JoystickTest, ModifiersAtThePressLockAnAxis)
{
    // Shift leaves only y free and Control only x. With both held Shift wins, so one axis can
    // still move.
    const struct {
        Qt::KeyboardModifiers modifiers;
        bool xMoves, yMoves;
    } cases[] = {{Qt::ShiftModifier, false, true},
                 {Qt::ControlModifier, true, false},
                 {Qt::ShiftModifier | Qt::ControlModifier, false, true},
                 {Qt::NoModifier, true, true}};
    for (const auto& c : cases) {
        // Each case starts from the middle, so neither the previous case's travel nor a clamp at
        // the edge can hide a movement.
        stick->setPosition(0.5, 0.5);
        const QPointF p = centre();
        press(stick, p, c.modifiers);
        move(stick, p + QPointF(20, 30), c.modifiers);
        release(stick, p + QPointF(20, 30));
        EXPECT_EQ(stick->xPosition() != 0.5, c.xMoves) << int(c.modifiers);
        EXPECT_EQ(stick->yPosition() != 0.5, c.yMoves) << int(c.modifiers);
    }
}

TEST_F(JoystickTest, AModifierPressedMidDragLocksAnAxisWithoutAJump)
{
    for (int k : {Qt::Key_Shift, Qt::Key_Control}) {
        stick->setPosition(0.5, 0.5);
        // Pressing off centre makes a lost grab offset show up as a jump of 3 pixels.
        QPointF p = centre() + QPointF(3, 3);
        press(stick, p);
        p += QPointF(17, 11);
        move(stick, p);
        // Both axes have already left 0.5 here. A lock that went back to the position at the press
        // would pull one of them back.
        const QPointF before(stick->xPosition(), stick->yPosition());
        key(QEvent::KeyPress, k);
        EXPECT_EQ(k == Qt::Key_Shift ? stick->isShiftHeld() : stick->isControlHeld(), true);
        // The pointer has not moved, so neither may the stick, although the axis lock has just
        // changed.
        move(stick, p);
        EXPECT_NEAR(stick->xPosition(), before.x(), 1e-9) << "jumped";
        EXPECT_NEAR(stick->yPosition(), before.y(), 1e-9) << "jumped";
        move(stick, p + QPointF(25, -40));
        if (k == Qt::Key_Shift) {
            EXPECT_NEAR(stick->xPosition(), before.x(), 1e-9);
            EXPECT_NEAR(stick->yPosition(), before.y() - 40.0 / 246, 1e-9);
        } else {
            EXPECT_NEAR(stick->xPosition(), before.x() + 25.0 / 171, 1e-9);
            EXPECT_NEAR(stick->yPosition(), before.y(), 1e-9);
        }
        key(QEvent::KeyRelease, k);
        EXPECT_FALSE(stick->isShiftHeld() || stick->isControlHeld());
        release(stick, p);
    }
}

TEST_F(JoystickTest, TheStickCrossTurnsOrangeForTheFreeAxesWhileGrabbed)
{
    // Off the middle, at (58.75, 77.5) in pixels, so the samples prove that the cross follows the
    // stick.
    stick->setPosition(0.25, 0.25);
    const QPointF c = centre();
    // The samples at (5, sy) and (sx, 270) lie on the horizontal and vertical arms of the cross,
    // both clear of the 30 pixel stick.
    const int sx = int(c.x()), sy = int(c.y());
    QImage img = render(stick);
    EXPECT_EQ(at(img, 5, sy), ColourPalette::kGrey3);
    EXPECT_EQ(at(img, sx, 270), ColourPalette::kGrey3);
    press(stick, QPointF(sx, sy), Qt::ShiftModifier);
    img = render(stick);
    EXPECT_EQ(at(img, 5, sy), ColourPalette::kGrey3) << "Shift: no horizontal travel";
    EXPECT_EQ(at(img, sx, 270), ColourPalette::kDawnOrange);
    // Shift is let go before Control goes down, so only one lock is active when the cross is drawn
    // again within the same grab.
    key(QEvent::KeyRelease, Qt::Key_Shift);
    key(QEvent::KeyPress, Qt::Key_Control);
    img = render(stick);
    EXPECT_EQ(at(img, 5, sy), ColourPalette::kDawnOrange);
    EXPECT_EQ(at(img, sx, 270), ColourPalette::kGrey3) << "Control: no vertical travel";
    release(stick, QPointF(sx, sy));
    stick->setAlternateStick(true);
    EXPECT_TRUE(stick->isAlternateStick());
}

TEST_F(JoystickTest, HidingMidDragLetsTheGrabsGoAndDoubleClicksPass)
{
    QSignalSpy grab(stick, &CameraControlJoystickWidget::grabChanged);
    press(stick, centre());
    ASSERT_TRUE(stick->isGrabbed());
    // Hiding ends the drag without a release, so it has to do the release's work: clear the flag,
    // give back the scene's grab and emit grabChanged(false).
    stick->hide();
    EXPECT_FALSE(stick->isGrabbed());
    EXPECT_EQ(scene.mouseGrabberItem(), nullptr);
    ASSERT_EQ(grab.count(), 2);
    EXPECT_FALSE(grab[1][0].toBool());
    // Another item gets the mouse again.
    release(under, QPointF(390, 390));
    // (390, 390) is outside the stick's rectangle, so this press goes straight to the catcher. It
    // is the only one counted, which also shows that the first press did not fall through the
    // stick.
    press(under, QPointF(390, 390));
    release(under, QPointF(390, 390));
    EXPECT_EQ(under->presses, 1);
    stick->show();
    const int before = under->doubleClicks;
    // 50 pixels from the centre is on the widget but off the stick, so the double click must pass
    // down.
    doubleClick(stick, centre() + QPointF(50, 0));
    EXPECT_EQ(under->doubleClicks, before + 1);
}

// ---- selection bar ------------------------------------------------------------------------------

class AuxBarTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        bar = new CameraControlAUXBar;
        scene.addItem(bar);
        bar->setGeometry(QRectF(0, 0, 1500, 34));
        showView();
    }
    void TearDown() override
    {
        // The keyboard is a singleton that outlives the test. A test may end with Shift held,
        // which would make the next one start on the second bank.
        Keyboard::instance()->keyReleased(VynKeyShift);
        SceneTest::TearDown();
    }
    void makeCameras(int n)
    {
        cameras.clear();
        for (int i = 0; i < n; ++i) {
            auto c = QSharedPointer<CameraControlCameraModel>::create();
            // Input index and list position match, so button i belongs to camera i in these tests.
            c->setInputIndex(i);
            cameras.append(c);
        }
        bar->setCameras(cameras);
    }
    QVector<int> visible() const
    {
        QVector<int> out;
        for (int i = 0; i < bar->buttons().size(); ++i)
            if (bar->buttons()[i]->isVisible())
                out.append(i);
        return out;
    }
    static QVector<int> range(int first, int last)
    {
        QVector<int> v;
        for (int i = first; i <= last; ++i)
            v.append(i);
        return v;
    }
    CameraControlAUXBar* bar = nullptr;
    QList<QSharedPointer<CameraControlCameraModel>> cameras;
};

TEST_F(AuxBarTest, BanksAreCentredAndShiftShowsTheSecond)
{
    makeCameras(25);
    ASSERT_EQ(bar->buttons().size(), 25);
    // Bank 1: 20 buttons of 65 and 19 gaps; bank 2: 5 buttons and 4 gaps, each centred alone.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(bar->buttons()[i]->pos(), QPointF(int((1500 - 1319) / 2.0 + 66 * i), 7)) << i;
    // Bank 2 takes 5 * 65 + 4 = 329 pixels, so it starts at 1171 / 2 = 585.5, cut to 585, and each
    // next button is 66 pixels on. Counting from 20 restarts the layout, so both banks share the
    // same bar.
    for (int i = 20; i < 25; ++i)
        EXPECT_EQ(bar->buttons()[i]->pos(), QPointF(int((1500 - 329) / 2.0 + 66 * (i - 20)), 7)) << i;
    EXPECT_EQ(bar->buttons()[0]->size(), QSizeF(65, 20));
    EXPECT_EQ(visible(), range(0, 19));

    Keyboard::instance()->keyPressed(VynKeyControl);
    EXPECT_EQ(visible(), range(0, 19)) << "only Shift counts";
    Keyboard::instance()->keyReleased(VynKeyControl);
    Keyboard::instance()->keyPressed(VynKeyShift);
    EXPECT_EQ(visible(), range(20, 24));
    Keyboard::instance()->keyReleased(VynKeyShift);
    EXPECT_EQ(visible(), range(0, 19));
}

TEST_F(AuxBarTest, ButtonsPastTheSecondBankAreNeverShown)
{
    makeCameras(50);
    EXPECT_EQ(visible(), range(0, 19));
    Keyboard::instance()->keyPressed(VynKeyShift);
    // Buttons 40 to 49 belong to no bank, so Shift stops at 39.
    EXPECT_EQ(visible(), range(20, 39));
    bar->setGeometry(QRectF(0, 0, 1400, 34)); // a new layout keeps the bank
    EXPECT_EQ(visible(), range(20, 39));
    Keyboard::instance()->keyReleased(VynKeyShift);
    EXPECT_EQ(visible(), range(0, 19));

    makeCameras(7);
    Keyboard::instance()->keyPressed(VynKeyShift);
    // With 7 cameras there is no second bank, and following Shift would leave the bar empty.
    EXPECT_EQ(visible(), range(0, 6)) << "one bank stays shown";
}

TEST_F(AuxBarTest, NamesAndTheCheckedButtonFollowTheModelsAndAClickSelects)
{
    makeCameras(3);
    cameras[1]->setName(1, QStringLiteral("Cam Two"));
    // A camera takes a name only for its own input number. Camera 1 must ignore this one for input
    // 0, and button 0 follows another model, so it stays empty as well.
    cameras[1]->setName(0, QStringLiteral("not mine"));
    EXPECT_EQ(bar->buttons()[1]->text(), QStringLiteral("Cam Two"));
    EXPECT_TRUE(bar->buttons()[0]->text().isEmpty());
    cameras[2]->setSelected(true);
    EXPECT_TRUE(bar->buttons()[2]->isChecked());

    // The click must reach the model and select it exactly once; the button's checked state then
    // agrees with it.
    QSignalSpy selected(cameras[0].data(), &CameraControlCameraModel::selectedChanged);
    clickCentre(bar->buttons()[0]);
    EXPECT_TRUE(cameras[0]->selected());
    ASSERT_EQ(selected.count(), 1);
    EXPECT_TRUE(bar->buttons()[0]->isChecked());
    // A checked button stays checked when clicked again.
    clickCentre(bar->buttons()[0]);
    EXPECT_TRUE(bar->buttons()[0]->isChecked());
    cameras[0]->setSelected(false);
    EXPECT_FALSE(bar->buttons()[0]->isChecked());

    // The bar's separators sit left of every visible button after the first.
    const QImage img = render(bar);
    // The separator fills the one pixel gap: three buttons take 197 pixels and start at 651, so
    // button 1 is at 717 and the gap at 716.
    const int sx = int(bar->buttons()[1]->pos().x()) - 1;
    EXPECT_EQ(at(img, sx, 15), ColourPalette::kOwlGrey);
    EXPECT_EQ(at(img, 5, 15), ColourPalette::kWhaleGrey);
    EXPECT_EQ(at(img, 5, 33), ColourPalette::kBlack);

    // A new list deletes the old buttons; the models keep no connection to them.
    QPointer<SwitcherGraphicsButton> old(bar->buttons()[0]);
    bar->setCameras({});
    // QPointer turns null when its object is destroyed. No event loop runs in between, so the
    // buttons must be deleted at once, not with deleteLater().
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(bar->buttons().isEmpty());
    // No check follows: the call itself is the test, since a leftover connection would reach a
    // deleted button here.
    cameras[1]->setName(1, QStringLiteral("still fine"));
}

} // namespace
