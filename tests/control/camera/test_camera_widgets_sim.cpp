// The compact colour panel bound to a camera's colour model over the real library and the
// simulated switcher: a drag of its wheel goes out as paced lift commands, and the paste items
// follow the camera-control model's copy buffer.
#include "CameraControlColourAdjust.h"
#include "CameraControlColourModel.h"
#include "CameraControlColourWheel.h"
#include "CameraControlModel.h"
#include "CameraTestSupport.h"
#include "PopupMenus.h"

#include <QAction>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <cmath>

using namespace cameratest;
using testsupport::settle;
using testsupport::waitUntil;

namespace {

// Mouse events enter at the view's viewport, the panel turns them into signals, the colour model
// turns those into camera commands, and the session records what arrives. The model's change
// signals run back to the panel, so both directions are under test.
class ColourPanelSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::sharedApp("test_camera_widgets_sim");
        registerColourMetaTypes();
        session = std::make_unique<CameraSession>();
        ASSERT_TRUE(session->ok()) << session->error();
        // The API object wraps the session's camera and the colour model works through the API
        // object, so they are built in this order and dropped in reverse.
        api = QSharedPointer<APICameraControl>::create(session->camera());
        colour = std::make_unique<CameraControlColourModel>(0, api, nullptr, 100);

        // Widgets only once the application exists.
        scene = std::make_unique<QGraphicsScene>();
        view = std::make_unique<QGraphicsView>();
        // No frame, top-left alignment and a scene exactly as large as the view keep scene and
        // viewport coordinates the same, with no scrolling.
        view->setFrameStyle(0);
        view->setScene(scene.get());
        view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        scene->setSceneRect(0, 0, 400, 200);
        view->resize(400, 200);
        // addItem hands the panel to the scene, which deletes it; the fixture's raw pointer must
        // not be deleted and is dead after the scene is reset.
        panel = new CameraControlColourAdjust;
        scene->addItem(panel);
        panel->setGeometry(QRectF(10, 10, 300, 101));
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        bind();
    }
    void TearDown() override
    {
        // The view goes before the scene it shows, and the scene takes the panel with it while the
        // model it is connected to still lives.
        view.reset();
        scene.reset();
        colour.reset();
        api.reset();
        session.reset();
    }
    // The camera unit's connections between the panel and the colour model.
    void bind()
    {
        CameraControlColourAdjust* c = panel;
        CameraControlColourModel* k = colour.get();
        QObject::connect(c, &CameraControlColourAdjust::flushRequest, k, &CameraControlColourModel::flush);
        // The model is the context object, so the connection ends with it and the lambda cannot
        // run on a deleted model.
        QObject::connect(c, &CameraControlColourAdjust::liftReset, k, [k] { k->userResetLift(); });
        QObject::connect(c, &CameraControlColourAdjust::liftYCbCrChanged, k, &CameraControlColourModel::userSetLiftYCbCr);
        QObject::connect(c, &CameraControlColourAdjust::liftChanged, k, &CameraControlColourModel::userSetLift);
        QObject::connect(k, &CameraControlColourModel::colourRangesChanged, c,
                         &CameraControlColourAdjust::setColourWheelRanges);
        QObject::connect(k, &CameraControlColourModel::liftChanged, c, &CameraControlColourAdjust::setLift);
        QObject::connect(k, &CameraControlColourModel::gammaChanged, c, &CameraControlColourAdjust::setGamma);
        QObject::connect(k, &CameraControlColourModel::gainChanged, c, &CameraControlColourAdjust::setGain);
        // Called after the connects, since a signal emitted before its connection exists would not
        // reach the panel.
        k->flushUISetup();
    }
    // Takes a point in the wheel's own coordinates and delivers it to the viewport. As Qt expects,
    // a move names no button but reports the left one as held, and a release names the left button
    // and reports none as held.
    void mouse(QEvent::Type type, QPointF local, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        CameraControlColourWheel* wheel = panel->colourWheel();
        const QPoint at = view->mapFromScene(wheel->mapToScene(local));
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, view->viewport()->mapToGlobal(at), button, buttons, m);
        // Marks the event as if it came from the window system; notify then delivers it
        // synchronously, so its handlers have run when mouse() returns.
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(view->viewport(), &e);
    }
    // Keeps the recorded order, so back() is the newest lift command.
    std::vector<Command> liftCommands()
    {
        std::vector<Command> out;
        for (const Command& c : session->commands())
            if (c.address() == "8.0")
                out.push_back(c);
        return out;
    }

    std::unique_ptr<CameraSession> session;
    QSharedPointer<APICameraControl> api;
    std::unique_ptr<CameraControlColourModel> colour;
    std::unique_ptr<QGraphicsScene> scene;
    std::unique_ptr<QGraphicsView> view;
    CameraControlColourAdjust* panel = nullptr;
};

TEST_F(ColourPanelSim, DraggingTheWheelSendsPacedLiftCommands)
{
    // Drops what the set-up sent, so that the counts below come from the drag alone.
    session->sim().ClearRecording();
    CameraControlColourWheel* wheel = panel->colourWheel();
    ASSERT_GT(wheel->innerRadius(), 5);
    const QPointF c = wheel->centre();
    mouse(QEvent::MouseButtonPress, c, Qt::ShiftModifier);
    // Bursts of moves with no event handled inside a burst, so the camera's echo cannot come
    // between them however fast or slow the moves run: a paced wheel sends a burst's first value
    // and, once the echo or the hold-off has come, its newest; one command per move would be ten.
    int moves = 0;
    for (int burst = 0; burst < 12; ++burst) {
        for (int i = 0; i < 10; ++i, ++moves) {
            // Steps of 0.1 radian on a circle of radius 40: 120 moves end at 11.9 radians, nearly
            // two turns, and no move repeats the point before it.
            const double a = moves / 10.0;
            mouse(QEvent::MouseMove, c + QPointF(std::cos(a) * 40, std::sin(a) * 40));
        }
        settle(50);
    }
    mouse(QEvent::MouseButtonRelease, c + QPointF(std::cos(moves / 10.0) * 40, 0));

    ColourRGBY last;
    ASSERT_TRUE(waitUntil([&] {
        {
            // The lock covers only the copy of the value and is released before the recording is
            // searched.
            QMutexLocker lock(&colour->lift().mutex());
            last = colour->lift().valueLockHeld();
        }
        const auto cmds = liftCommands();
        return !cmds.empty() &&
               cmds.back().values == std::vector<int64_t>({fixed(last.r), fixed(last.g), fixed(last.b), fixed(last.y)});
    })) << "the last value never went out";
    // Leaves time for a straggling command, so the count is final when it is checked.
    settle(250);
    const auto cmds = liftCommands();
    EXPECT_GE(cmds.size(), 3u);
    // With 120 moves the limit is 60; a first and a newest value for each of 12 bursts make about
    // 24.
    EXPECT_LT(int(cmds.size()), moves / 2) << "one command per move: not paced";
    EXPECT_EQ(cmds.back().device, 1);
    EXPECT_EQ(cmds.back().operation, 0);
    EXPECT_NE(last.r, 0) << "the drag moved the lift";
}

TEST_F(ColourPanelSim, PasteItemsFollowTheCopyBuffer)
{
    CameraControlModel model(nullptr, false);
    QObject::connect(&model, &CameraControlModel::copyBufferHasContentChanged, panel,
                     &CameraControlColourAdjust::setPasteMenuItemEnabled);
    // The connection carries only later changes, so the present state is handed over once by hand.
    panel->setPasteMenuItemEnabled(model.copyBufferHasContent());
    ComboBoxPopupMenu* menu = panel->resetMenu();
    EXPECT_FALSE(menu->getActionById(5)->isEnabled());
    EXPECT_FALSE(menu->getActionById(6)->isEnabled());
    model.setCopyBufferHasContent(true);
    EXPECT_TRUE(menu->getActionById(5)->isEnabled());
    EXPECT_TRUE(menu->getActionById(6)->isEnabled());
}

} // namespace
