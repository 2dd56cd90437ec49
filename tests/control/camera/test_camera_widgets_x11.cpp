// The joystick's grabs of mouse and keyboard in a real window under an Xvfb server of the test's
// own, driven by xdotool: the grabbed stick follows the pointer outside the window and takes Shift
// from the keyboard; after a release, or a hide mid-drag, other items get mouse and keys again.
// Skips with the reason when Xvfb or xdotool is missing or the server cannot start.
#include "CameraControlColourWheel.h"
#include "CameraControlJoystickWidget.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include "XvfbTestMain.h"

#include <memory>
#include <string>

namespace {

std::string g_noScreen;
testsupport::XvfbServer g_xvfb;

::testing::AssertionResult xdotool(const QStringList& args)
{
    return outsidetool::ran(outsidetool::run(QStringLiteral("xdotool"), args, outsidetool::within(10000)));
}

// --sync waits for the pointer to move, so a move to where it already is is skipped.
::testing::AssertionResult moveTo(QPoint global)
{
    if (QCursor::pos() == global)
        return ::testing::AssertionSuccess();
    return xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

// A focusable item that records the keys it gets.
class KeyCatcher : public QGraphicsWidget {
public:
    KeyCatcher()
    {
        setFlag(ItemIsFocusable);
        setFocusPolicy(Qt::StrongFocus);
    }
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        ++keys;
        e->accept();
    }
};

class X11JoystickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_noScreen.empty()) << "no private X screen: " << g_noScreen;
        view = std::make_unique<QGraphicsView>(&scene);
        view->setWindowFlag(Qt::FramelessWindowHint);
        view->setFrameStyle(0);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        scene.setSceneRect(0, 0, 600, 320);
        stick = new CameraControlJoystickWidget;
        scene.addItem(stick);
        stick->setGeometry(QRectF(10, 10, 203, 276));
        wheel = new CameraControlColourWheel;
        scene.addItem(wheel);
        wheel->setGeometry(QRectF(300, 40, 200, 200));
        keys = new KeyCatcher;
        scene.addItem(keys);
        keys->setGeometry(QRectF(520, 10, 40, 40));
        view->setGeometry(100, 100, 600, 320);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), 5000));
        scene.setFocusItem(keys);
    }
    void TearDown() override { view.reset(); }
    QPoint global(const QGraphicsItem* item, QPointF local) const
    {
        return view->viewport()->mapToGlobal(view->mapFromScene(item->mapToScene(local)));
    }

    QGraphicsScene scene;
    std::unique_ptr<QGraphicsView> view;
    CameraControlJoystickWidget* stick = nullptr;
    CameraControlColourWheel* wheel = nullptr;
    KeyCatcher* keys = nullptr;
};

TEST_F(X11JoystickTest, TheGrabbedStickFollowsThePointerAndTakesShiftUntilReleased)
{
    const QPointF centre = stick->stickCentre();
    ASSERT_TRUE(moveTo(global(stick, centre)));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stick->isGrabbed(); }, 5000));

    // Outside the window the grabbed stick still follows (clamped at its end of travel).
    ASSERT_TRUE(moveTo(QPoint(20, global(stick, centre).y())));
    ASSERT_LT(20, view->geometry().left());
    EXPECT_TRUE(QTest::qWaitFor([&] { return stick->xPosition() == 0; }, 5000));

    // Shift goes to the grabbing stick, not to the focus item: vertical travel only from here.
    ASSERT_TRUE(moveTo(global(stick, centre)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(stick->xPosition() - 0.5) < 1e-9; }, 5000));
    ASSERT_TRUE(xdotool({"keydown", "shift"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stick->isShiftHeld(); }, 5000));
    ASSERT_TRUE(moveTo(global(stick, centre + QPointF(40, 50))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stick->yPosition() > 0.6; }, 5000));
    EXPECT_NEAR(stick->xPosition(), 0.5, 1e-9);
    ASSERT_TRUE(xdotool({"keyup", "shift"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stick->isShiftHeld(); }, 5000));
    EXPECT_EQ(keys->keys, 0);

    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stick->isGrabbed(); }, 5000));

    // Mouse and keys reach other items again.
    QSignalSpy wheelMoved(wheel, &CameraControlColourWheel::valueChanged);
    ASSERT_TRUE(moveTo(global(wheel, wheel->centre() + QPointF(20, 0))));
    ASSERT_TRUE(xdotool({"keydown", "shift", "mousedown", "1", "mouseup", "1", "keyup", "shift"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return wheelMoved.count() >= 1; }, 5000));
    // The press gave the stick the focus; a held keyboard grab would still take the key.
    scene.setFocusItem(keys);
    ASSERT_TRUE(xdotool({"key", "a"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return keys->keys == 1; }, 5000));
}

TEST_F(X11JoystickTest, HidingTheStickMidDragGivesInputBack)
{
    ASSERT_TRUE(moveTo(global(stick, stick->stickCentre())));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stick->isGrabbed(); }, 5000));
    stick->hide();
    EXPECT_FALSE(stick->isGrabbed());
    ASSERT_TRUE(xdotool({"mouseup", "1"}));

    ASSERT_TRUE(xdotool({"key", "a"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return keys->keys == 1; }, 5000));
    QSignalSpy wheelMoved(wheel, &CameraControlColourWheel::valueChanged);
    ASSERT_TRUE(moveTo(global(wheel, wheel->centre() + QPointF(0, 20))));
    ASSERT_TRUE(xdotool({"keydown", "shift", "mousedown", "1", "mouseup", "1", "keyup", "shift"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return wheelMoved.count() >= 1; }, 5000));
}

} // namespace

int main(int argc, char** argv) { return testsupport::runUnderXvfb(argc, argv, g_noScreen, g_xvfb); }
