// The camera page over the real library and the simulated switcher with camera control and eight
// cameras: the units and their connections, the full colour panel, the page's layout, its panel
// and focus animations (driven by setting their current time) and the edge shadows.
#include "OutsideTool.h"
#include "SavedPicture.h"
#include "TestFolder.h"
#include "CameraControlAUXBar.h"
#include "CameraControlColourAdjust.h"
#include "CameraControlColourAdjustFull.h"
#include "CameraControlColourWheel.h"
#include "CameraControlContainer.h"
#include "CameraControlExposureIrisWidget.h"
#include "CameraControlHeader.h"
#include "CameraControlJoystickWidget.h"
#include "CameraControlModel.h"
#include "CameraControlUnit.h"
#include "CameraControlVynModel.h"
#include "CameraTestSupport.h"
#include "CameraCapabilities.h"
#include "GraphicsItems.h"
#include "GraphicsSlider.h"
#include "PopupDialog.h"
#include "PopupMenus.h"
#include "Settings.h"
#include "StyledWidgets.h"
#include "SidebarCarousel.h"
#include "VynSwitcherPrivate.h"
#include "Wheels.h"

#include <QAbstractButton>
#include <QAction>
#include <QGraphicsLinearLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QScrollBar>
#include <QStyle>
#include <QPointer>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

using namespace cameratest;
using testsupport::settle;
using testsupport::waitUntil;

namespace {

using CameraList = QList<QSharedPointer<CameraControlCameraModel>>;
// Cameras are indexed from 0 in the tests but addressed from 1 on the wire: index 0 is device 1
// and index 7 is device 8. The count therefore doubles as the device number of the last camera,
// which sweepEnded() relies on.
constexpr int kCameras = 8;

// The same id is given to the simulated auxiliary input and stored in the settings as the camera
// preview output. Both uses must agree, or the route checked in the selection bar test would have
// no output to go to.
constexpr uint16_t kPreviewAux = 8001;

// Eight cameras and one auxiliary output, the camera preview output.
sim::Topology pageTopology()
{
    // The auxiliary output is appended after what T0 creates, so inputs[k] is still camera k.
    // Tests build this topology again to look up the short name or source id of a camera by its
    // index.
    sim::Topology t = sim::Topology::T0(kCameras);
    t.cameraControl = true;
    sim::SimInput aux;
    aux.id = kPreviewAux;
    aux.longName = "Aux out 1";
    aux.shortName = "AX1";
    aux.portType = sim::kPortAuxOutput;
    aux.availability = 0;
    t.inputs.push_back(aux);
    // Kept equal to the number of auxiliary inputs pushed above.
    t.auxOutputs = 1;
    return t;
}

// Each test gets its own simulated switcher, model and page, with the settings emptied before and
// after. Tests reach the widgets through the short accessors below and drive them with mouse
// events sent to the view's viewport, so the view's own item lookup and event filters take part.
// Commands are then read back from the simulator's recording.
class CameraPageSim : public ::testing::Test {
protected:
    // The order matters: the product id comes from the switcher and is part of each settings key,
    // the button mappings are written before the model and page exist, and the switcher is handed
    // to the page last, once its window is exposed. The final wait makes sure that a test starts
    // with all eight units bound.
    void SetUp() override
    {
        testsupport::sharedApp("test_camera_page_sim");
        registerColourMetaTypes();
        qRegisterMetaType<CameraList>("QList<QSharedPointer<CameraControlCameraModel> >");
        // Captions are formatted by the default locale, so it is pinned here. TearDown pins it
        // again because the caption test switches it for the whole process.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        settings = Settings::getInstance();
        settings->clear();
        session = std::make_unique<CameraSession>(pageTopology());
        ASSERT_TRUE(session->ok()) << session->error();
        COMPtr<IVynSwitcherPrivate> priv;
        ASSERT_TRUE(priv.queryFrom(session->root(), IID_IVynSwitcherPrivate));
        ASSERT_EQ(priv->GetProductId(&productId), S_OK);
        const int buttons = Settings::getNumberOfButtonMappings(productId);
        const QString generic =
            QString::fromUtf8(CameraControl::kCameraCapabilites.at(CameraControl::kVynCameraTypeGeneric).fullName);
        // Buttons 0 to 7 are mapped to the input of the same index with the generic camera's name.
        // Further buttons get input -1, no mapping and the "none" name, so button 8, if the
        // product has one, adds no ninth camera.
        for (int b = 0; b < buttons; ++b) {
            const int input = b < kCameras ? b : -1;
            settings->setValue(Settings::makeKey(productId, b), input);
            settings->setValue(Settings::makeCameraMappingKey(productId, b), input != -1);
            settings->setValue(Settings::makeMappedCameraModelName(productId, b),
                               input != -1 ? generic : Settings::kCameraModelNameNone);
        }
        settings->setCameraPreviewOutputAux(productId, kPreviewAux);
        model = std::make_unique<CameraControlModel>(nullptr, false);
        page = std::make_unique<CameraControlContainer>(nullptr, model.get());
        // The width is what makes the row overflow: eight units need 1 + 301 * 8 = 2409 pixels, so
        // about 1109 of them lie outside a 1300 pixel view. The scroll, focus and shadow tests
        // depend on that, and several expectations repeat 1300 and 700 as literals.
        page->resize(1300, 700);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->setSwitcher(session->root());
        ASSERT_TRUE(waitUntil([&] { return view()->shownUnits().size() == kCameras; }));
    }
    // Runs even when an ASSERT in SetUp gave up half way, so pointers may still be null, which
    // reset() accepts. The page goes first because it was given a raw pointer to the model, and
    // the session last because the model and page were working with its switcher. The settings
    // object is shared by the process, so it is emptied for the next test.
    void TearDown() override
    {
        page.reset();
        model.reset();
        session.reset();
        settings->clear();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    CameraControlView* view() const { return page->view(); }
    // Indexes the pool, not the cameras. Unit k shows camera k only while the view holds the
    // model's own list; after setCameras() with another order the two differ.
    CameraControlUnitVyn* unit(int k) const { return view()->unitPool().at(k); }
    // Goes by the model's list, which a direct call of the view's setCameras() leaves alone, so
    // camera(k) keeps its meaning when the units are rebound.
    QSharedPointer<CameraControlCameraModel> camera(int k) const { return model->cameraList().at(k); }
    // Null while no panel is open. The panel is removed when a contraction ends, so tests ask for
    // it again instead of keeping the pointer across one.
    CameraControlColourAdjustFull* panel() const { return view()->colourPanel(); }

    // Takes a point in the item's own coordinates and converts it at the moment of the call, so a
    // drag keeps following its item if the view scrolls in between. The event goes straight to the
    // viewport and is handled before this returns. A point beyond the viewport's edge still works,
    // as for unit 5, which starts at x 1506 in a 1300 pixel view.
    void mouse(QEvent::Type type, const QGraphicsItem* item, QPointF local, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        const QPoint at = view()->mapFromScene(item->mapToScene(local));
        // Qt's convention for mouse events: a move has no causing button but lists the left one as
        // held, a press has both, and a release names the left button while none is held any more.
        // A move without the held button would count as hovering and not as a drag.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, view()->viewport()->mapToGlobal(at), button, buttons, m);
        // Marks the event as coming from the window system, which an event built by hand otherwise
        // does not claim to be.
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(view()->viewport(), &e);
    }
    // Press and release at the same central point, with no move between, so nothing along the way
    // can take it for a drag.
    void click(const QGraphicsWidget* w)
    {
        const QPointF c(w->size().width() / 2, w->size().height() / 2);
        mouse(QEvent::MouseButtonPress, w, c);
        mouse(QEvent::MouseButtonRelease, w, c);
    }
    // Ends the running panel animation by setting its time.
    void endPanelAnimation()
    {
        // The pointer is not used after the time is set: reaching the duration finishes the group,
        // the view's finishing steps run inside that call, and the view then reports no animation.
        // Doing it this way keeps the tests independent of real time.
        QParallelAnimationGroup* g = view()->panelAnimation();
        ASSERT_NE(g, nullptr);
        g->setCurrentTime(g->duration());
        ASSERT_EQ(view()->panelAnimation(), nullptr);
    }
    // The button toggles, so this expects the unit's panel to be closed; on an open one the same
    // click would start a contraction. The panel exists as soon as the click returns, and only its
    // width is animated.
    void expand(int k)
    {
        click(unit(k)->compactColourControl()->expandButton());
        ASSERT_NE(panel(), nullptr);
        endPanelAnimation();
    }
    // Keeps the order of the recording, so back() is the newest command to that address. It covers
    // all devices; callers that care about the camera check the device themselves.
    std::vector<Command> commandsAt(const std::string& address)
    {
        std::vector<Command> out;
        for (const Command& c : session->commands())
            if (c.address() == address)
                out.push_back(c);
        return out;
    }
    // The page's first sweep over the cameras ends with the last camera's 11.0: once it is in, no
    // command of the sweep can arrive after the recording is cleared.
    bool sweepEnded()
    {
        return waitUntil([&] {
            const std::vector<Command> last = commandsAt("11.0");
            return std::any_of(last.begin(), last.end(), [](const Command& x) { return x.device == kCameras; });
        });
    }

    // Declared so that destruction in reverse order would also take the page before the model and
    // the model before the session, the same order as in TearDown.
    Settings* settings = nullptr;
    uint32_t productId = 0;
    std::unique_ptr<CameraSession> session;
    std::unique_ptr<CameraControlModel> model;
    std::unique_ptr<CameraControlContainer> page;
};

// ---- page ---------------------------------------------------------------------------------------

TEST_F(CameraPageSim, OneUnitPerLensCameraSideBySideAndThePoolIsReused)
{
    EXPECT_EQ(view()->auxBar()->buttons().size(), kCameras);
    for (int k = 0; k < kCameras; ++k) {
        // One pixel of margin, then 300 pixels of unit and one of gap each: unit 0 starts at 1,
        // unit 1 at 302, unit 7 at 2108. The last one ends at 2408, and one more pixel gives the
        // full scene width of 2409.
        EXPECT_EQ(unit(k)->geometry().x(), 1 + 301 * k) << k;
        EXPECT_EQ(unit(k)->size().width(), 300);
        EXPECT_EQ(unit(k)->cameraIndex(), k);
        EXPECT_EQ(unit(k)->header()->name(), QString::fromStdString(pageTopology().inputs[size_t(k)].shortName))
            << "bound units are replayed the camera's values";
    }
    // The row of units starts 34 pixels down, below the selection bar. The edge shadows start at
    // the same height.
    EXPECT_EQ(view()->canvas()->pos(), QPointF(0, 34));

    // A shorter list in another order reuses the first pool units; the rest leave the scene.
    CameraList list{camera(5), camera(2)};
    // Given to the view directly, so the model still holds all eight cameras and flushCameraList()
    // can bring them back below. The pool keeps its size: units 0 and 1 are bound to cameras 5 and
    // 2, and units 2 to 7 lose their connections and their place in the scene.
    view()->setCameras(list);
    EXPECT_EQ(view()->unitPool().size(), kCameras);
    ASSERT_EQ(view()->shownUnits().size(), 2);
    EXPECT_EQ(view()->shownUnits()[0], unit(0));
    EXPECT_EQ(unit(0)->cameraIndex(), 5);
    EXPECT_EQ(unit(1)->cameraIndex(), 2);
    EXPECT_EQ(unit(2)->scene(), nullptr) << "unbound units are outside the scene";
    EXPECT_EQ(unit(2)->connectionCount(), 0);

    // Cameras without a lens model: selection-bar buttons but no units.
    auto plainA = QSharedPointer<CameraControlCameraModel>::create();
    // Plain base models, not lens models. They are announced by emitting the model's signal by
    // hand, which leaves its real list unchanged.
    auto plainB = QSharedPointer<CameraControlCameraModel>::create();
    emit model->cameraListChanged({plainA, plainB});
    EXPECT_EQ(view()->auxBar()->buttons().size(), 2);
    EXPECT_TRUE(view()->shownUnits().isEmpty());
    EXPECT_EQ(view()->unitPool().size(), kCameras);

    // The units return in pool order and to the same scene, so unit 7 shows again without the pool
    // having grown.
    model->flushCameraList();
    EXPECT_EQ(view()->shownUnits().size(), kCameras);
    EXPECT_EQ(view()->shownUnits()[7], unit(7));
    EXPECT_EQ(unit(7)->scene(), view()->scene());
}

// Checks both ends of the panel's life in scene coordinates. For unit 2, which starts at 603, the
// scene rectangle starts at 602, the unit ends at 903 and the panel starts at 904.
TEST_F(CameraPageSim, ExpandOpensThePanelBesideItsUnitAndContractRemovesIt)
{
    CameraControlUnitVyn* u = unit(2);
    click(u->compactColourControl()->expandButton());
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->parentCCU(), u);
    ASSERT_NE(view()->panelAnimation(), nullptr);
    // Half way: both animations move.
    view()->panelAnimation()->setCurrentTime(125);
    EXPECT_GT(panel()->preferredWidth(), 0);
    EXPECT_LT(panel()->preferredWidth(), 1300 - 303);
    endPanelAnimation();
    const QRectF sr = view()->scene()->sceneRect();
    EXPECT_EQ(sr.x(), u->geometry().x() - 1);
    EXPECT_EQ(sr.width(), 1300);
    // The 303 pixels that the panel does not get are the unit's 300 plus three single pixels: the
    // margin before the unit, the gap between unit and panel, and the margin after the panel. With
    // a 1300 pixel view that leaves 997.
    EXPECT_EQ(panel()->size().width(), 1300 - 303);
    EXPECT_EQ(panel()->geometry().x(), u->geometry().right() + 1);
    EXPECT_EQ(view()->mapToScene(0, 0).x(), u->geometry().x() - 1);
    EXPECT_EQ(view()->auxBar()->pos().x(), u->geometry().x() - 1) << "the bar stays pinned";
    EXPECT_TRUE(u->compactColourControl()->isExpandButtonChecked());

    click(u->compactColourControl()->expandButton());
    ASSERT_NE(view()->panelAnimation(), nullptr);
    // The panel is still needed while its width shrinks; it is removed from the row only when the
    // animation ends, after which the layout is back to its eight units.
    EXPECT_NE(panel(), nullptr) << "kept while it contracts";
    endPanelAnimation();
    EXPECT_EQ(panel(), nullptr);
    EXPECT_EQ(view()->canvas()->rowLayout()->count(), kCameras);
    EXPECT_EQ(view()->scene()->sceneRect().width(), 1 + 301 * kCameras);
}

TEST_F(CameraPageSim, InputIsIgnoredWhileAPanelAnimationRuns)
{
    click(unit(0)->compactColourControl()->expandButton());
    ASSERT_NE(view()->panelAnimation(), nullptr);
    // A click on a unit's header normally selects its camera, so a camera that is unselected
    // before and after the click shows that the event was swallowed. The last lines make the same
    // click on unit 0 and expect it to work again.
    ASSERT_FALSE(camera(1)->selected());
    click(unit(1)->header());
    EXPECT_FALSE(camera(1)->selected()) << "a click during the animation";
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    qApp->notify(view(), &key);
    endPanelAnimation();
    click(unit(0)->header());
    EXPECT_TRUE(camera(0)->selected()) << "input is back";
}

// A new list may bind the units to other cameras, so the panel cannot wait for an animation: it is
// gone when flushCameraList() returns, and the unit's expand button is unchecked along with it.
TEST_F(CameraPageSim, ANewCameraListClosesAnOpenPanelAtOnce)
{
    expand(1);
    model->flushCameraList();
    EXPECT_EQ(panel(), nullptr);
    EXPECT_EQ(view()->panelAnimation(), nullptr);
    EXPECT_FALSE(unit(1)->compactColourControl()->isExpandButtonChecked());
}

TEST_F(CameraPageSim, SelectingAnotherCameraMovesThePanelUnlessThatCameraIsLocked)
{
    expand(0);
    // Taken before the move, because the panel has to arrive at its new unit at full size rather
    // than open again from nothing.
    const QSizeF size = panel()->size();
    camera(1)->setSelected(true);
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->parentCCU(), unit(1));
    EXPECT_EQ(view()->panelAnimation(), nullptr) << "moved without animation";
    EXPECT_FALSE(unit(0)->compactColourControl()->isExpandButtonChecked());
    EXPECT_TRUE(unit(1)->compactColourControl()->isExpandButtonChecked());
    EXPECT_EQ(view()->scene()->sceneRect().x(), unit(1)->geometry().x() - 1);
    EXPECT_EQ(panel()->preferredSize(), size);

    // Locked before it is selected: with the order swapped, the selection would already have moved
    // the panel to unit 2. The panel instead closes where it is, on unit 1, and does so with an
    // animation.
    camera(2)->setLocked(true);
    camera(2)->setSelected(true);
    ASSERT_NE(view()->panelAnimation(), nullptr) << "a locked camera: the panel contracts";
    EXPECT_FALSE(unit(1)->compactColourControl()->isExpandButtonChecked());
    endPanelAnimation();
    EXPECT_EQ(panel(), nullptr);
}

TEST_F(CameraPageSim, LockingClosesThePanelAndDisablesTheControlsAndUnlockingReopensNothing)
{
    expand(3);
    camera(3)->setLocked(true);
    EXPECT_FALSE(unit(3)->compactColourControl()->isExpandButtonChecked());
    EXPECT_FALSE(unit(3)->compactColourControl()->isEnabled());
    EXPECT_FALSE(unit(3)->exposureIrisWidget()->isEnabled());
    ASSERT_NE(view()->panelAnimation(), nullptr);
    endPanelAnimation();
    EXPECT_EQ(panel(), nullptr);
    // Unlocking only enables the controls again. The panel that locking closed stays closed, with
    // no animation started and the expand button unchecked.
    camera(3)->setLocked(false);
    EXPECT_TRUE(unit(3)->compactColourControl()->isEnabled());
    EXPECT_TRUE(unit(3)->exposureIrisWidget()->isEnabled());
    EXPECT_EQ(panel(), nullptr);
    EXPECT_EQ(view()->panelAnimation(), nullptr);
    EXPECT_FALSE(unit(3)->compactColourControl()->isExpandButtonChecked());
}

// With the bar at 0 the view shows the scene from 0 to 1300. Unit 1 spans 302 to 602 and needs no
// scroll, while unit 6 spans 1807 to 2107 and does.
TEST_F(CameraPageSim, AUnitNotFullyVisibleScrollsIntoViewAndAVisibleOneDoesNot)
{
    QScrollBar* bar = view()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    camera(1)->setSelected(true);
    EXPECT_EQ(view()->focusAnimation(), nullptr) << "fully visible";
    camera(6)->setSelected(true);
    QVariantAnimation* a = view()->focusAnimation();
    ASSERT_NE(a, nullptr);
    a->setCurrentTime(a->duration());
    const QRectF g = unit(6)->geometry();
    // The scroll goes no further than needed: the view's right edge comes to rest between unit 6's
    // right edge and three pixels beyond it, so the unit ends up at the right side and not in the
    // middle.
    EXPECT_LE(view()->mapToScene(view()->viewport()->width(), 0).x(), g.right() + 3);
    EXPECT_GE(view()->mapToScene(view()->viewport()->width(), 0).x(), g.right());
    EXPECT_EQ(view()->auxBar()->pos().x(), view()->mapToScene(0, 0).x()) << "pinned while the row scrolls";
    click(unit(6)->header()); // input stays enabled during a focus animation
    camera(0)->setSelected(true);
    // Fetched again, since the earlier pointer belongs to the scroll that has already ended.
    // Camera 0 lies to the left of the view, so this scroll runs the other way, down to the start
    // of the bar.
    a = view()->focusAnimation();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(view()->panelAnimation(), nullptr);
    a->setCurrentTime(a->duration());
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(CameraPageSim, ShadowDepthsFollowTheScrollPosition)
{
    QScrollBar* bar = view()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    EXPECT_EQ(page->leftShadow()->depth(), 0);
    EXPECT_EQ(page->rightShadow()->depth(), 1);
    bar->setValue(bar->maximum());
    EXPECT_EQ(page->leftShadow()->depth(), 1);
    EXPECT_EQ(page->rightShadow()->depth(), 0);
    // A shadow deepens linearly over the first 5% of the scroll range, but over no less than 45
    // pixels, so a short range does not switch it on abruptly. With a maximum of 1109 the distance
    // is 55.45, and a bar at 20 gives a depth of about 0.36.
    const double d = std::max(45.0, 0.05 * bar->maximum());
    bar->setValue(20);
    EXPECT_NEAR(page->leftShadow()->depth(), 20 / d, 1e-9);
    EXPECT_EQ(page->leftShadow()->geometry(), QRect(0, 34, 45, 700 - 34));
    EXPECT_EQ(page->rightShadow()->geometry(), QRect(1300 - 45, 34, 45, 700 - 34));
    for (int s = 0; s < 2; ++s)
        EXPECT_EQ(view()->auxBar()->pos().x(), view()->mapToScene(0, 0).x());

    // No overflow: both shadows flat.
    page->resize(1 + 301 * kCameras + 50, 700);
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(page->leftShadow()->depth(), 0);
    EXPECT_EQ(page->rightShadow()->depth(), 0);
}

// Runs the animations into each event that can remove or resize what they work on. The parts share
// one page, so the bar is put back to 0 before those that need a known starting position.
TEST_F(CameraPageSim, ReplacingTheListOrResizingDuringAnimationsLeavesNothingDangling)
{
    // During an expand.
    click(unit(2)->compactColourControl()->expandButton());
    view()->panelAnimation()->setCurrentTime(100);
    model->flushCameraList();
    EXPECT_EQ(panel(), nullptr);
    EXPECT_EQ(view()->panelAnimation(), nullptr);
    EXPECT_FALSE(unit(2)->compactColourControl()->isExpandButtonChecked());
    // During a contract.
    expand(2);
    click(unit(2)->compactColourControl()->expandButton());
    view()->panelAnimation()->setCurrentTime(100);
    model->flushCameraList();
    EXPECT_EQ(panel(), nullptr);
    // During a focus animation.
    view()->horizontalScrollBar()->setValue(0);
    camera(7)->setSelected(true);
    // A QPointer turns null when its object is destroyed. It is checked before the deferred
    // deletions are carried out, so the animation must be deleted during flushCameraList() and not
    // merely scheduled for it.
    QPointer<QVariantAnimation> focus = view()->focusAnimation();
    ASSERT_NE(focus, nullptr);
    focus->setCurrentTime(100);
    model->flushCameraList();
    EXPECT_EQ(focus, nullptr) << "the running focus animation is gone";
    // Carries out pending deleteLater() calls now, while the page is alive and still in use, so
    // that a late use of a removed object shows up in this test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A resize during the expand: the panel still ends beside its unit, filling the new width.
    view()->horizontalScrollBar()->setValue(0);
    click(unit(1)->compactColourControl()->expandButton());
    view()->panelAnimation()->setCurrentTime(100);
    // The animation was started for a 1300 pixel view. Its end has to use the new width, which
    // gives a panel of 1100 - 303 = 797 pixels instead of 997.
    page->resize(1100, 650);
    endPanelAnimation();
    EXPECT_EQ(panel()->size().width(), 1100 - 303);
    // The scene rectangle is as high as the viewport, which is the window less the horizontal
    // scroll bar. The bar's thickness depends on the style, so it is asked for rather than written
    // as a number.
    const int bar = view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view());
    EXPECT_EQ(view()->scene()->sceneRect(), QRectF(unit(1)->geometry().x() - 1, 0, 1100, 650 - bar));
    // A resize with the panel open: the panel absorbs it.
    page->resize(1200, 650);
    EXPECT_EQ(panel()->preferredWidth(), 1200 - 303);
    EXPECT_EQ(unit(1)->size().width(), 300);
    // And during a contract.
    click(unit(1)->compactColourControl()->expandButton());
    view()->panelAnimation()->setCurrentTime(50);
    page->resize(1000, 600);
    endPanelAnimation();
    EXPECT_EQ(panel(), nullptr);
    EXPECT_EQ(view()->scene()->sceneRect().width(), 1 + 301 * kCameras);
    // After a contraction that was resized half way, each unit must be back in its place with no
    // gap left where the panel was.
    for (int k = 0; k < kCameras; ++k)
        EXPECT_EQ(unit(k)->geometry().x(), 1 + 301 * k);
}

TEST_F(CameraPageSim, ChoosingACameraInTheSelectionBarRoutesThePreviewOutput)
{
    // Routes sent while the page was being set up would also match, so the recording is emptied
    // before the click.
    session->sim().ClearRecording();
    click(view()->auxBar()->buttons().at(5));
    EXPECT_TRUE(camera(5)->selected());
    const uint16_t source = pageTopology().inputs[5].id;
    ASSERT_TRUE(waitUntil([&] {
        // The source id is the 16 bit value at byte 10 of the recorded atom. It is compared with
        // the input's id and not with the camera's index, as the two need not be the same number.
        for (const sim::RecordedAtom& a : session->sim().atoms(sim::FourCC("CAuS")))
            if (sim::Get16(a.bytes, 10) == source)
                return true;
        return false;
    })) << "no route of camera 6 to the preview output";
    EXPECT_TRUE(view()->auxBar()->buttons().at(5)->isChecked());
    EXPECT_TRUE(unit(5)->isHighlighted());
}

// Runs ImageMagick's compare on a region of two screenshots; the number of differing pixels, or
// -1, and a failure of the test saying why, when the tool is missing or fails.
long differingPixels(const QString& a, const QString& b, const QRect& region, QPoint bOffset = QPoint())
{
    // Builds ImageMagick's suffix for reading only part of an image: a region 300 wide and 150
    // high at (10, 20) becomes "[300x150+10+20]".
    auto crop = [](const QRect& r) {
        return QStringLiteral("[%1x%2+%3+%4]").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    };
    // compare exits 1 when some pixels differ.
    const outsidetool::Result r = outsidetool::run(
        QStringLiteral("compare"),
        {QStringLiteral("-metric"), QStringLiteral("AE"), QStringLiteral("-fuzz"), QStringLiteral("12%"),
         a + crop(region), b + crop(region.translated(bOffset)), QStringLiteral("null:")},
        outsidetool::within(20000));
    // An exit status of 0 means that the regions are alike and 1 that they differ; both print a
    // count. Anything higher, or a process that did not exit by itself, is a failure of the tool
    // and must not pass for a result.
    if (r.end != outsidetool::Result::End::Exited || r.exitCode > 1) {
        ADD_FAILURE() << r.why;
        return -1;
    }
    bool ok = false;
    // The count is printed on the error stream and may be followed by more text, so only the first
    // word is read. If it is not a whole number, the test fails and -1 is returned.
    const long n = QString::fromLatin1(r.err).trimmed().section(' ', 0, 0).toLong(&ok);
    if (!ok)
        ADD_FAILURE() << r.command << " exited with status " << r.exitCode << " but printed no pixel count: \""
                      << outsidetool::tail(r.err, 200) << '"';
    return ok ? n : -1;
}

TEST_F(CameraPageSim, ScreenshotsAtAnimationMomentsMatchTheMovedPanel)
{
    // A missing tool fails the test instead of skipping it, so that a machine without it cannot
    // report success.
    if (QStandardPaths::findExecutable(QStringLiteral("compare")).isEmpty())
        FAIL() << "ImageMagick's compare is not on PATH (scripts/install-deps installs it)";
    const testsupport::TestFolder dir;
    ASSERT_FALSE(dir.path().isEmpty());
    // Pending layout and paint events are handled before the grab, so the picture shows the state
    // just set up. A picture that cannot be saved is reported here, and the path is returned all
    // the same for the comparison to fail on.
    auto shot = [&](const QString& name) {
        QCoreApplication::processEvents();
        const QString path = dir.filePath(name + ".png");
        EXPECT_TRUE(testsupport::savedPicture(view()->viewport()->grab().toImage(), path));
        return path;
    };
    click(unit(0)->compactColourControl()->expandButton());
    QParallelAnimationGroup* g = view()->panelAnimation();
    ASSERT_NE(g, nullptr);
    g->setCurrentTime(125);
    const QString middle = shot(QStringLiteral("expand_125ms"));
    // Kept now, because unit 1 moves on as the panel opens further and its place in the half way
    // picture could not be found later.
    const int middleUnitX = int(std::ceil(view()->mapFromScene(unit(1)->geometry().topLeft()).x()));
    endPanelAnimation();
    const QString end = shot(QStringLiteral("expand_250ms"));
    // The wheels of the panel, below the titles and above the readouts: no text.
    const QRectF groupRect = panel()->group(0)->geometry();
    const QPoint topLeft = view()->mapFromScene(panel()->mapToScene(QPointF(0, groupRect.top() + 24)));
    // Measured once, beside unit 0, and used for the moved panel too. In both cases the view
    // starts one pixel left of the host unit, so the panel sits at the same place in the viewport.
    const QRect wheels(topLeft, QSize(int(panel()->size().width()), 150));
    camera(1)->setSelected(true);
    ASSERT_EQ(view()->panelAnimation(), nullptr);
    ASSERT_EQ(panel()->parentCCU(), unit(1));
    const QString moved = shot(QStringLiteral("moved_to_camera_2"));
    EXPECT_EQ(differingPixels(end, moved, wheels), 0) << "the end of the expand is where a moved panel sits";
    EXPECT_GT(differingPixels(middle, end, wheels), 1000) << "half way the panel is still opening";
    // Half way nothing of the panel shows over the unit beside it: that unit's wheel area looks as
    // it does once the panel is closed again.
    const QRect besidePanel(QPoint(middleUnitX + 4, wheels.top()), QSize(290, 150));
    // The panel has moved to unit 1 by now, so it is this unit's button that closes it.
    click(unit(1)->compactColourControl()->expandButton());
    endPanelAnimation();
    view()->horizontalScrollBar()->setValue(0);
    const QString closed = shot(QStringLiteral("closed"));
    const int closedUnitX = view()->mapFromScene(unit(1)->geometry().topLeft()).x();
    // Unit 1 is at different places in the two pictures, so the second region is shifted by the
    // difference. If it stood at 800 half way and at 302 when closed, the shift is -498 and the
    // same part of the unit is compared.
    const long beside = differingPixels(middle, closed, besidePanel, QPoint(closedUnitX - middleUnitX, 0));
    // The failure value -1 would pass the upper limit below, so it is ruled out first.
    EXPECT_GE(beside, 0);
    EXPECT_LT(beside, 2000) << "the opening panel draws over the next unit";
}

// ---- unit ---------------------------------------------------------------------------------------

TEST_F(CameraPageSim, ALeftClickAnywhereInAUnitSelectsItsCameraAndStillReachesTheChild)
{
    CameraControlUnitVyn* u = unit(4);
    // The header.
    click(u->header());
    EXPECT_TRUE(camera(4)->selected());
    // The lock button: selects and toggles.
    camera(0)->setSelected(true);
    // Camera 0 is selected before each kind of control, so that every check sees a selection made
    // by that click and not one left from before.
    click(u->header()->lockButton());
    EXPECT_TRUE(camera(4)->selected());
    EXPECT_TRUE(camera(4)->locked()) << "the click reached the lock button";
    click(u->header()->lockButton());
    EXPECT_FALSE(camera(4)->locked());
    // A slider of the exposure panel: the press reaches the slider beneath the proxy.
    camera(0)->setSelected(true);
    SwitcherGraphicsSlider* coarse = u->exposureIrisWidget()->coarseSlider();
    // A few pixels in from the handle's corner, so that the press lands on the handle itself and
    // grabs it.
    const QPointF handle = coarse->handlePosition() + QPointF(3, 3);
    mouse(QEvent::MouseButtonPress, coarse, handle);
    EXPECT_TRUE(camera(4)->selected());
    EXPECT_TRUE(coarse->isGrabbed()) << "the slider took the press";
    mouse(QEvent::MouseButtonRelease, coarse, handle);
    EXPECT_FALSE(coarse->isGrabbed());
    // A tab button of the compact panel.
    camera(0)->setSelected(true);
    click(u->compactColourControl()->tabButton(2));
    EXPECT_TRUE(camera(4)->selected());
    EXPECT_EQ(u->compactColourControl()->getCurrentColourCategory(), 2);
    EXPECT_TRUE(u->isHighlighted());
    EXPECT_FALSE(unit(0)->isHighlighted());
}

TEST_F(CameraPageSim, CopyAndPasteCarryTheUnitsCameraIndex)
{
    CameraControlUnitVyn* u = unit(3);
    QSignalSpy copy(u, &CameraControlUnitVyn::copySettings);
    QSignalSpy paste(u, &CameraControlUnitVyn::pasteSettings);
    QSignalSpy buffer(model.get(), &CameraControlModel::copyBufferHasContentChanged);
    // The menu's signal is emitted directly, as if the item had been chosen. The unit adds its
    // camera index, counted from 0, so camera 4 on the wire is 3 here.
    emit u->compactColourControl()->resetMenu()->activated(CameraControlColourAdjust::Copy);
    emit u->compactColourControl()->resetMenu()->activated(CameraControlColourAdjust::Paste);
    ASSERT_EQ(copy.count(), 1);
    EXPECT_EQ(copy[0][0].toInt(), 3);
    ASSERT_EQ(paste.count(), 1);
    EXPECT_EQ(paste[0][0].toInt(), 3);
    EXPECT_GE(buffer.count(), 1) << "the copy reached the model";
    // The state of the copy buffer belongs to the model, so it has to reach the paste item of
    // every bound unit; unit 6 stands in for those that took no part in the copy.
    model->setCopyBufferHasContent(true);
    EXPECT_TRUE(unit(6)->compactColourControl()->resetMenu()->getActionById(CameraControlColourAdjust::Paste)->isEnabled());
}

// One row of a unit's connection tables: disconnecting exactly that sender, signal, receiver and
// slot succeeds only when the unit made that connection.
struct Row {
    const char* name;
    // Returns what QObject::disconnect returns: true only if a connection with exactly these four
    // parts existed. Calling it removes the connection, so a test can use its rows only after it
    // is done with firing signals through them.
    std::function<bool()> disconnectExact;
};

template <typename S, typename SigT, typename R, typename SlotT>
Row row(const char* name, S* sender, SigT signal, R* receiver, SlotT slot)
{
    // Captures pointers and member pointers by value, since the row outlives this call. The types
    // are deduced for each row, and std::function hides them so that rows of different senders fit
    // in one vector.
    return {name, [=] { return QObject::disconnect(sender, signal, receiver, slot); }};
}

TEST_F(CameraPageSim, EveryRowOfBothConnectionTablesReachesItsReceiver)
{
    CameraControlUnitVyn* u = unit(2);
    // Four connections to the page's model, 29 to the lens model and 20 to the colour model, 53 in
    // all. The list below holds 48 of them; the other five (lens 29 and colour 2, 3, 4 and 19) go
    // through adapters.
    EXPECT_EQ(u->connectionCount(), 4 + 29 + 20);
    auto* m = qobject_cast<CameraControlVynModel*>(camera(2).data());
    ASSERT_NE(m, nullptr);
    CameraControlColourModel* k = model->getColourModelAtIndex(2).data();
    CameraControlExposureIrisWidget* e = u->exposureIrisWidget();
    CameraControlColourAdjust* c = u->compactColourControl();
    CameraControlHeader* h = u->header();
    using E = CameraControlExposureIrisWidget;
    using M = CameraControlVynModel;
    using C = CameraControlColourAdjust;
    using H = CameraControlHeader;
    using K = CameraControlColourModel;
    using U = CameraControlUnitVyn;
    // The numbers skip the adapter rows. A connection to a function object cannot be named again
    // in a disconnect call, so those five are checked by their effect. A connection added to or
    // dropped from a unit needs a change here as well as in the count above.
    const std::vector<Row> rows{
        row("lens 1", e, &E::autoFocusPressed, m, &M::userTriggerAutoFocus),
        row("lens 2", e, &E::gainChanged, m, &M::userChangeSensorGain),
        row("lens 3", m, &M::sensorGainChanged, e, &E::setSensorGain),
        row("lens 4", e, &E::ndFilterChanged, m, &M::userChangeSensorNDFilter),
        row("lens 5", m, &M::sensorNDFilterChanged, e, &E::setSensorNDFilter),
        row("lens 6", e, &E::shutterChanged, m, &M::userChangeExposure),
        row("lens 7", m, &M::sensorExposureChanged, e, &E::setShutter),
        row("lens 8", m, &M::framesPerSecondChanged, e, &E::setCameraFramesPerSecond),
        row("lens 9", m, &M::sensorExposureValuesChanged, e, &E::setShutterValues),
        row("lens 10", m, &M::sensorGainValuesChanged, e, &E::setDecibelValues),
        row("lens 11", m, &M::sensorNDFilterValuesChanged, e, &E::setNDFilterValues),
        row("lens 12", e, &E::whiteBalanceChanged, m, &M::userChangeManualWhiteBalance),
        row("lens 13", m, &M::manualWhiteBalanceChanged, e, &E::setWhiteBalance),
        row("lens 14", m, &M::manualWhiteBalanceValuesChanged, e, &E::setWhiteBalanceValues),
        row("lens 15", e, &E::irisChanged, m, &M::userChangeAperture),
        row("lens 16", e, &E::irisCoarseChanged, m, &M::userChangeApertureCoarse),
        row("lens 17", m, &M::apertureChanged, e, &E::setIris),
        row("lens 18", m, &M::apertureCoarseChanged, e, &E::setIrisCoarse),
        row("lens 19", e, &E::zoomSpeedChanged, m, &M::userChangeContinuousZoomSpeed),
        row("lens 20", e, &E::focusChanged, m, &M::userChangeFocus),
        row("lens 21", m, &M::focusChanged, e, &E::setFocus),
        row("lens 22", h, &H::lockChanged, m, &M::setLocked),
        row("lens 23", m, &M::lockedChanged, u, &U::onLockChanged),
        row("lens 24", m, &M::onAirChanged, h, &H::setOnAir),
        row("lens 25", m, &M::onAirChanged, e, &E::setOnAir),
        row("lens 26", m, &M::onAirChanged, c, &C::setOnAir),
        row("lens 27", m, &M::nameChanged, h, &H::setName),
        row("lens 28", m, &M::selectedChanged, static_cast<CameraControlUnit*>(u), &CameraControlUnit::setIsHighlighted),
        row("colour 1", c, &C::flushRequest, k, &K::flush),
        row("colour 5", c, &C::liftYCbCrChanged, k, &K::userSetLiftYCbCr),
        row("colour 6", c, &C::liftChanged, k, &K::userSetLift),
        row("colour 7", c, &C::gammaYCbCrChanged, k, &K::userSetGammaYCbCr),
        row("colour 8", c, &C::gammaChanged, k, &K::userSetGamma),
        row("colour 9", c, &C::gainYCbCrChanged, k, &K::userSetGainYCbCr),
        row("colour 10", c, &C::gainChanged, k, &K::userSetGain),
        row("colour 11", c, &C::detailLevelChanged, k, &K::userSetDetailLevel),
        row("colour 12", c, &C::colourBarsChanged, k, &K::userSetColourBars),
        row("colour 13", e, &E::pedistalChanged, k, &K::userChangeBlackLevel),
        row("colour 14", k, &K::blackLevelChanged, e, &E::setPedistal),
        row("colour 15", k, &K::colourRangesChanged, c, &C::setColourWheelRanges),
        row("colour 16", k, &K::liftChanged, c, &C::setLift),
        row("colour 17", k, &K::gammaChanged, c, &C::setGamma),
        row("colour 18", k, &K::gainChanged, c, &C::setGain),
        row("colour 20", k, &K::colourBarsChanged, c, &C::setColourBarsEnabled),
        row("model 1", u, &U::copySettings, model.get(), &CameraControlModel::copySettings),
        row("model 2", u, &U::pasteSettings, model.get(), &CameraControlModel::pasteSettings),
        row("model 3", u, &U::pasteSettingsToAll, model.get(), &CameraControlModel::pasteSettingsToAll),
        row("model 4", model.get(), &CameraControlModel::copyBufferHasContentChanged, c, &C::setPasteMenuItemEnabled),
    };

    // Rows bound through a small adapter are fired and their receivers observed.
    // Lens 29: a click selects the camera.
    camera(0)->setSelected(true);
    emit u->clicked();
    EXPECT_TRUE(camera(2)->selected()) << "lens 29";
    // Colour 2-4: the compact panel's resets reach the colour model, which sends the default (not
    // a lift of the page's first sweep).
    ASSERT_TRUE(sweepEnded()) << "the page's sweep over the cameras did not end";
    // The sweep reads or sets the same addresses as the resets below, so its commands have to be
    // in before the recording is emptied; a late one would pass for a reset.
    ASSERT_TRUE(session->commandsArrived());
    session->sim().ClearRecording();
    // Moves lift off its default and waits for that command, so that it cannot arrive after the
    // recording is emptied in the loop and be mistaken for the reset.
    k->userSetLift(ColourRGBY(0.1, 0.1, 0.1, 0.1));
    ASSERT_TRUE(waitUntil([&] { return !commandsAt("8.0").empty(); }));
    for (const char* address : {"8.0", "8.1", "8.2"}) {
        // Emptied for each address in turn: 8.0 is lift, 8.1 gamma and 8.2 gain. Each reset has to
        // produce a command of its own.
        session->sim().ClearRecording();
        if (std::string(address) == "8.0")
            emit c->liftReset();
        else if (std::string(address) == "8.1")
            emit c->gammaReset();
        else
            emit c->gainReset();
        EXPECT_TRUE(waitUntil([&] { return !commandsAt(address).empty(); }, 2000)) << "reset to " << address;
    }
    // Colour 19: a detail report reaches the settings menu.
    emit k->detailLevelChanged(uint8_t(3));
    EXPECT_TRUE(c->settingsMenu()->getActionById(CameraControlColourAdjust::DetailHigh)->isChecked()) << "colour 19";
    // A sample of the direct rows fired end to end: a wheel drag (colour 5) goes out as lift.
    session->sim().ClearRecording();
    emit c->liftYCbCrChanged(ColourYCbCr(0, 20, -20), 0, true);
    EXPECT_TRUE(waitUntil([&] { return !commandsAt("8.0").empty(); })) << "colour 5";
    emit m->nameChanged(QStringLiteral("Renamed"));
    EXPECT_EQ(h->name(), QStringLiteral("Renamed")) << "lens 27";
    // Only the signal is sent; the camera's own locked state does not change. The second emit
    // enables the controls again for the rest of the test.
    emit m->lockedChanged(true);
    EXPECT_FALSE(e->isEnabled()) << "lens 23";
    emit m->lockedChanged(false);

    // Every direct row exists exactly as the tables give it.
    for (const Row& r : rows)
        EXPECT_TRUE(r.disconnectExact()) << r.name;
    for (const Row& r : rows)
        EXPECT_FALSE(r.disconnectExact()) << r.name << " was made twice";

    // Binding no cameras releases the unit, and its count must fall to 0 even though the rows were
    // already disconnected by hand.
    view()->setCameras({});
    EXPECT_EQ(u->connectionCount(), 0);
}

// ---- full panel ---------------------------------------------------------------------------------

TEST_F(CameraPageSim, AWheelDragOnTheFullPanelSendsLiftCommandsAndTheCompactPanelFollows)
{
    expand(0);
    CameraControlColourAdjust* compact = unit(0)->compactColourControl();
    // The compact panel starts on gain, so that its change to lift, category 0, can only come from
    // the drag on the full panel.
    compact->setColourCategory(2);
    CameraControlColourWheel* wheel = panel()->colourWheel(0);
    // Makes sure that the layout has given the wheel a real size; on a wheel without one the drag
    // below would mean nothing.
    ASSERT_GT(wheel->innerRadius(), 10);
    QSignalSpy chroma(panel(), &CameraControlColourAdjustFull::liftYCbCrChanged);
    QSignalSpy category(panel(), &CameraControlColourAdjustFull::colourCategoryChanged);
    // Signal spies count each signal separately and cannot tell which came first, so both signals
    // also write to one list.
    std::vector<std::string> order;
    QObject ctx;
    QObject::connect(panel(), &CameraControlColourAdjustFull::liftYCbCrChanged, &ctx, [&] { order.push_back("chroma"); });
    QObject::connect(panel(), &CameraControlColourAdjustFull::colourCategoryChanged, &ctx,
                     [&] { order.push_back("category"); });
    ASSERT_TRUE(sweepEnded()) << "the page's sweep over the cameras did not end";
    session->sim().ClearRecording();
    const QPointF c = wheel->centre();
    // Shift is held for the whole gesture, and the third argument of the signal is expected to be
    // true for it.
    mouse(QEvent::MouseButtonPress, wheel, c, Qt::ShiftModifier);
    mouse(QEvent::MouseMove, wheel, c + QPointF(30, -20), Qt::ShiftModifier);
    mouse(QEvent::MouseButtonRelease, wheel, c + QPointF(30, -20), Qt::ShiftModifier);
    ASSERT_GE(chroma.count(), 1);
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "chroma");
    EXPECT_EQ(order[1], "category");
    EXPECT_EQ(category.last()[0].toInt(), 0);
    EXPECT_EQ(compact->getCurrentColourCategory(), 0) << "the compact panel follows";
    EXPECT_TRUE(chroma.last()[2].toBool());
    ASSERT_TRUE(waitUntil([&] { return !commandsAt("8.0").empty(); })) << "no lift command";
    // Unit 0 shows camera index 0, which is device 1 on the wire.
    EXPECT_EQ(commandsAt("8.0").back().device, 1);
}

TEST_F(CameraPageSim, PanelSlidersEmitOnChangeAndReleaseAndReportsSkipOnlyTheHeldSlider)
{
    expand(0);
    CameraControlColourAdjustFull* p = panel();
    QSignalSpy contrast(p, &CameraControlColourAdjustFull::contrastChanged);
    SwitcherGraphicsSlider* s = p->slider(CameraControlColourAdjustFull::Contrast);
    QSlider* hidden = s->hiddenSlider();
    // The visible slider is driven by a hidden QSlider. Pressing that one down is what makes the
    // visible slider count as held, so no mouse position has to be worked out.
    hidden->setSliderDown(true);
    ASSERT_TRUE(s->isGrabbed());
    hidden->setSliderPosition(100);
    // Position 200 is expected to read as 0.5. Both steps change the position, so both must emit
    // while the slider is still held.
    hidden->setSliderPosition(200);
    ASSERT_EQ(contrast.count(), 2);
    EXPECT_NEAR(contrast.last()[1].toDouble(), 0.5, 1e-9);
    // A report while contrast is held: pivot moves, contrast does not.
    p->setContrast(qMakePair(0.3, 0.7));
    EXPECT_NEAR(p->sliderValue(CameraControlColourAdjustFull::Pivot), 0.3, 1e-9);
    EXPECT_NEAR(p->sliderValue(CameraControlColourAdjustFull::Contrast), 0.5, 1e-9);
    hidden->setSliderDown(false);
    // Letting go emits once more without a new position. The signal carries both values, so the
    // pivot that was reported during the hold goes out with it instead of the older one.
    ASSERT_EQ(contrast.count(), 3) << "once more at release";
    EXPECT_NEAR(contrast.last()[0].toDouble(), 0.3, 1e-9);
    EXPECT_NEAR(contrast.last()[1].toDouble(), 0.5, 1e-9);
    // The model received it: a contrast command goes out.
    ASSERT_TRUE(waitUntil([&] { return !commandsAt("8.4").empty(); })) << "no contrast command";
}

TEST_F(CameraPageSim, MasterWheelReadoutAndResetButtonsAddClampAndReset)
{
    expand(1);
    CameraControlColourAdjustFull* p = panel();
    p->setGain(ColourRGBY(1, 1, 1, 1));
    QSignalSpy gain(p, &CameraControlColourAdjustFull::gainChanged);
    // Without a modifier the movement is added to all four channels: 1 + 0.25 = 1.25.
    emit p->masterWheel(2)->relativeMovement(0.25, Qt::NoModifier);
    ASSERT_EQ(gain.count(), 1);
    EXPECT_EQ(gain.last()[0].value<ColourRGBY>(), ColourRGBY(1.25, 1.25, 1.25, 1.25));
    // With Alt only luma moves, from 1.25 to 1.75, and red, green and blue stay where they were.
    emit p->masterWheel(2)->relativeMovement(0.5, Qt::AltModifier);
    EXPECT_EQ(gain.last()[0].value<ColourRGBY>(), ColourRGBY(1.25, 1.25, 1.25, 1.75));
    // Far beyond the range, so each channel must stop at the upper end for gain, which is asked
    // for and not repeated as a number.
    emit p->masterWheel(2)->relativeMovement(1000, Qt::NoModifier);
    double lo = 0, hi = 0;
    ColourRGBY::categoryRange(2, lo, hi);
    EXPECT_EQ(gain.last()[0].value<ColourRGBY>(), ColourRGBY(hi, hi, hi, hi)) << "clamped";
    p->setGain(ColourRGBY(1, 1, 1, 1));
    // The readout reports one difference per channel: 1 + 0.5, 1 + 0, 1 - 0.25 and 1 + 0. Channels
    // with a difference of 0 keep their value.
    emit p->readout(2)->colourAdjusted(0.5, 0, -0.25, 0);
    EXPECT_EQ(gain.last()[0].value<ColourRGBY>(), ColourRGBY(1.5, 1, 0.75, 1));

    // A double-click on a wheel: red, green and blue to the category's default, luma kept.
    p->setGain(ColourRGBY(1.5, 0.5, 1.25, 0.75));
    emit p->colourWheel(2)->resetRgb();
    EXPECT_EQ(gain.last()[0].value<ColourRGBY>(), ColourRGBY(1, 1, 1, 0.75));
    p->setLift(ColourRGBY(0.5, 0.5, 0.5, 0.25));
    QSignalSpy lift(p, &CameraControlColourAdjustFull::liftChanged);
    // The default depends on the category: gain goes back to 1, lift to 0. In both cases luma,
    // here 0.25, is left alone.
    emit p->colourWheel(0)->resetRgb();
    ASSERT_EQ(lift.count(), 1);
    EXPECT_EQ(lift.last()[0].value<ColourRGBY>(), ColourRGBY(0, 0, 0, 0.25));

    // An unbound panel copies and pastes for camera -1.
    CameraControlColourAdjustFull unbound(nullptr);
    QSignalSpy copy(&unbound, &CameraControlColourAdjustFull::copySettings);
    emit unbound.menu()->activated(CameraControlColourAdjustFull::Copy);
    ASSERT_EQ(copy.count(), 1);
    EXPECT_EQ(copy[0][0].toInt(), -1);

    std::vector<std::string> resets;
    QObject ctx;
    QObject::connect(p, &CameraControlColourAdjustFull::liftReset, &ctx, [&] { resets.push_back("lift"); });
    QObject::connect(p, &CameraControlColourAdjustFull::gammaReset, &ctx, [&] { resets.push_back("gamma"); });
    QObject::connect(p, &CameraControlColourAdjustFull::gainReset, &ctx, [&] { resets.push_back("gain"); });
    // Pressed out of order, so that buttons wired to the wrong category cannot give the expected
    // list by chance.
    for (int c : {2, 0, 1})
        click(p->resetButton(c));
    EXPECT_EQ(resets, std::vector<std::string>({"gain", "lift", "gamma"}));
}

TEST_F(CameraPageSim, MenuItemsActByIdAndResetAllKeepsItsOrder)
{
    expand(5);
    CameraControlColourAdjustFull* p = panel();
    std::vector<std::string> order;
    QObject ctx;
    using F = CameraControlColourAdjustFull;
    QObject::connect(p, &F::liftReset, &ctx, [&] { order.push_back("lift"); });
    QObject::connect(p, &F::gammaReset, &ctx, [&] { order.push_back("gamma"); });
    QObject::connect(p, &F::gainReset, &ctx, [&] { order.push_back("gain"); });
    // One signal covers pivot and contrast, with a flag for each. The flags are written as
    // letters, so "contrastC" is contrast alone and "contrastPC" is both at once; hue and
    // saturation use the same scheme below.
    QObject::connect(p, &F::contrastReset, &ctx, [&](bool pivot, bool contrast) {
        order.push_back(std::string("contrast") + (pivot ? "P" : "") + (contrast ? "C" : ""));
    });
    QObject::connect(p, &F::colourAdjustReset, &ctx, [&](bool hue, bool sat) {
        order.push_back(std::string("adjust") + (hue ? "H" : "") + (sat ? "S" : ""));
    });
    QObject::connect(p, &F::luminanceReset, &ctx, [&] { order.push_back("luma"); });
    QObject::connect(p, &F::tintReset, &ctx, [&] { order.push_back("tint"); });
    QObject::connect(p, &F::copySettings, &ctx, [&](int i) { order.push_back("copy" + std::to_string(i)); });
    QObject::connect(p, &F::pasteSettings, &ctx, [&](int i) { order.push_back("paste" + std::to_string(i)); });

    // Display order with ids.
    const std::vector<std::pair<QString, int>> expected{
        {"Reset Lift", 0},     {"Reset Gamma", 1},      {"Reset Gain", 2},    {"Reset Contrast", 3},
        {"Reset Pivot", 4},    {"Reset Saturation", 6}, {"Reset Lum Mix", 7}, {"Reset Hue", 5},
        {"Reset Tint", 8},     {"Reset All", 9},        {"Copy", 10},         {"Paste", 11},
        {"Paste to all...", 12}};
    std::vector<std::pair<QString, int>> shown;
    // Walks the items in the order shown and finds the id of each by comparing pointers. The ids
    // do not follow that order (saturation 6, lum mix 7, then hue 5), so code has to go by id and
    // not by position. An item without an id from 0 to 12 would be left out and make the lists
    // differ.
    for (QAction* a : p->menu()->fakeMenu()->actions())
        if (!a->isSeparator())
            for (int id = 0; id <= 12; ++id)
                if (p->menu()->getActionById(id) == a)
                    shown.emplace_back(a->text(), id);
    EXPECT_EQ(shown, expected);

    // The last two ids belong to no item and must emit nothing: eight ids go in and six resets
    // come out.
    for (int id : {6, 5, 3, 4, 7, 8, 99, -1})
        emit p->menu()->activated(id);
    EXPECT_EQ(order, std::vector<std::string>({"adjustS", "adjustH", "contrastC", "contrastP", "luma", "tint"}));
    order.clear();
    // Resetting all sends pivot with contrast, and hue with saturation, as one signal each with
    // both flags set, so the list has seven entries and not nine.
    emit p->menu()->activated(9);
    EXPECT_EQ(order, std::vector<std::string>(
                         {"lift", "gamma", "gain", "contrastPC", "adjustHS", "luma", "tint"}));
    order.clear();
    emit p->menu()->activated(10);
    emit p->menu()->activated(11);
    EXPECT_EQ(order, std::vector<std::string>({"copy5", "paste5"}));
    model->setCopyBufferHasContent(false);
    EXPECT_FALSE(p->menu()->getActionById(11)->isEnabled());
    EXPECT_FALSE(p->menu()->getActionById(12)->isEnabled());
    model->setCopyBufferHasContent(true);
    EXPECT_TRUE(p->menu()->getActionById(11)->isEnabled());
    EXPECT_TRUE(p->menu()->getActionById(12)->isEnabled());

    // Paste to all: only after the popup is accepted.
    QSignalSpy all(model.get(), &CameraControlModel::copyBufferHasContentChanged);
    QSignalSpy toAll(p, &F::pasteSettingsToAll);
    for (bool accept : {false, true}) {
        // Choosing the item runs the popup before the emit below returns, so the answer has to
        // come from a timer started beforehand. It looks every millisecond until a visible dialog
        // with buttons turns up, then stops and deletes itself. It is on the heap so that it can
        // go on until that moment.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, accept] {
            for (PopupDialog* d : PopupDialog::dialogs()) {
                if (!d->isVisible() || d->buttons().isEmpty())
                    continue;
                timer->stop();
                timer->deleteLater();
                // The last button accepts and the first one refuses.
                QAbstractButton* b = accept ? d->buttons().last() : d->buttons().first();
                // Queued, so that the click, which closes the dialog, runs after the timer's
                // handler has returned and not in the middle of the loop over the open dialogs.
                QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
                return;
            }
        });
        timer->start(1);
        emit p->menu()->activated(12);
        // The spy counts over both rounds: still 0 after the refusal, 1 after the acceptance.
        EXPECT_EQ(toAll.count(), accept ? 1 : 0);
    }
    EXPECT_TRUE(PopupDialog::dialogs().isEmpty());
}

// The captions expected for one locale. Between the two rows only the decimal separator of the
// pivot differs.
struct CaptionCase {
    QLocale::Language language;
    QLocale::Country country;
    QString hue, pivot, contrast, tint;
};

TEST_F(CameraPageSim, ValueCaptionsFollowTheLocale)
{
    expand(0);
    CameraControlColourAdjustFull* p = panel();
    const CaptionCase cases[] = {
        {QLocale::English, QLocale::UnitedStates, QString::fromUtf8("180°"), "0.33", "25%", "0"},
        {QLocale::German, QLocale::Germany, QString::fromUtf8("180°"), "0,33", "25%", "0"},
    };
    for (const CaptionCase& k : cases) {
        // The second round sets the same numbers as the first, so the captions have to follow the
        // locale even though no value changed.
        QLocale::setDefault(QLocale(k.language, k.country));
        p->setColourAdjust(qMakePair(0.5, 0.125));
        p->setContrast(qMakePair(0.333, 0.25));
        p->setWhiteBalance(qMakePair(5600.0, 0.5));
        EXPECT_EQ(p->valueText(CameraControlColourAdjustFull::Hue), k.hue);
        EXPECT_EQ(p->valueText(CameraControlColourAdjustFull::Pivot), k.pivot);
        EXPECT_EQ(p->valueText(CameraControlColourAdjustFull::Contrast), k.contrast);
        EXPECT_EQ(p->valueText(CameraControlColourAdjustFull::Tint), k.tint);
        // 0.125 is 12.5%, which rounds to 13; rounding half to even would give 12.
        EXPECT_EQ(p->valueText(CameraControlColourAdjustFull::Saturation), QStringLiteral("13%")) << "half away from zero";
    }
    p->setWhiteBalance(qMakePair(5600.0, 0.125));
    // Tint runs from -50 to 50 around a middle of 0.5: 0.125 gives (0.125 - 0.5) * 100 = -37.5,
    // and rounding half away from zero makes that -38.
    EXPECT_EQ(p->valueText(CameraControlColourAdjustFull::Tint), QStringLiteral("-38"));
}

// ---- holds --------------------------------------------------------------------------------------

// A held control of unit 0 (camera 1): where it is pressed, the step each move takes and whether
// it drives a speed (whose stop goes out once when the hold ends).
struct HeldControl {
    const char* name;
    std::function<QGraphicsWidget*(CameraControlUnitVyn*)> item;
    std::function<QPointF(QGraphicsWidget*)> press;
    // In the item's own coordinates. It is applied once before the hold ends and four more times
    // after, and must be large enough for a single step to send a command.
    QPointF step;
    bool speed;
    // After the hold ended: the control is let go and shows a report made now.
    std::function<bool(CameraControlUnitVyn*)> showsReports;
};

QPointF middle(QGraphicsWidget* w) { return QPointF(w->size().width() / 2, w->size().height() / 2); }

const std::vector<HeldControl>& heldControls()
{
    using U = CameraControlUnitVyn;
    // Built on first use and kept for the whole run, so references into it stay valid. It is also
    // read while the test cases are being listed, before any page exists; the rows therefore hold
    // functions that take a unit, not pointers to widgets.
    static const std::vector<HeldControl> rows = {
        {"joystick", [](U* u) -> QGraphicsWidget* { return u->exposureIrisWidget()->joystick(); },
         [](QGraphicsWidget* w) { return static_cast<CameraControlJoystickWidget*>(w)->stickCentre(); },
         QPointF(0, -15), false,
         [](U* u) {
             // A held control ignores reports, so showing the new value proves that it was let go.
             // 0.125 has an exact binary form, which is why it can be compared with ==.
             u->exposureIrisWidget()->setIris(0.125);
             return !u->exposureIrisWidget()->joystick()->isGrabbed() && u->exposureIrisWidget()->iris() == 0.125;
         }},
        {"coarse iris slider", [](U* u) -> QGraphicsWidget* { return u->exposureIrisWidget()->coarseSlider(); },
         [](QGraphicsWidget* w) {
             auto* s = static_cast<SwitcherGraphicsSlider*>(w);
             // The handle's x cancels out, leaving the slider's centre line, and half the handle's
             // length is added to its y. For a slider 20 wide with a handle of length 12 at (4,
             // 60) the press lands at (10, 66).
             return QPointF(s->handlePosition()) + QPointF(s->size().width() / 2 - s->handlePosition().x(),
                                                          s->sliderStyle()->handleLength() / 2.0);
         },
         QPointF(0, 15), false,
         [](U* u) {
             u->exposureIrisWidget()->setIris(0.125);
             return !u->exposureIrisWidget()->coarseSlider()->isGrabbed() && u->exposureIrisWidget()->iris() == 0.125;
         }},
        {"zoom rocker", [](U* u) -> QGraphicsWidget* { return u->exposureIrisWidget()->zoomRocker(); }, middle,
         QPointF(0, -12), true, [](U*) { return true; }},
        {"focus wheel", [](U* u) -> QGraphicsWidget* { return u->exposureIrisWidget()->focusWheel(); }, middle,
         QPointF(12, 0), false, [](U* u) { return !u->exposureIrisWidget()->focusWheel()->isDragging(); }},
        {"colour wheel", [](U* u) -> QGraphicsWidget* { return u->compactColourControl()->colourWheel(); },
         [](QGraphicsWidget* w) { return static_cast<CameraControlColourWheel*>(w)->centre(); }, QPointF(24, -12),
         false,
         [](U* u) {
             CameraControlColourWheel* w = u->compactColourControl()->colourWheel();
             // A value in the middle of the range must put the knob at the centre, wherever the
             // drag had left it.
             const double mid = (w->minimum() + w->maximum()) / 2;
             w->setValue(QPointF(mid, mid));
             return !w->isDragging() && w->knobPosition() == QPointF(0, 0);
         }},
        {"master wheel", [](U* u) -> QGraphicsWidget* { return u->compactColourControl()->masterWheel(); }, middle,
         QPointF(12, 0), false, [](U* u) { return !u->compactColourControl()->masterWheel()->isDragging(); }},
        {"luma slide label",
         [](U* u) -> QGraphicsWidget* { return u->compactColourControl()->readout()->label(3); }, middle,
         QPointF(25, 0), false, [](U* u) { return !u->compactColourControl()->readout()->label(3)->isSliding(); }},
    };
    return rows;
}

// The ways a held control's camera goes from under it: the unit is bound to another camera, the
// page is hidden, the camera is locked (its controls disabled), the switcher goes, another camera
// is selected (from the camera control panel) and the page moves to it.
const char* const kHoldEnds[] = {"camera changed", "page hidden", "camera locked", "switcher lost",
                                 "other camera selected"};

class CameraPageHold : public CameraPageSim, public ::testing::WithParamInterface<std::pair<size_t, int>> {
protected:
    // The number picks the event, in the order of kHoldEnds. After each of them the test goes on
    // moving the same widget of unit 0.
    void endHold(int change)
    {
        switch (change) {
        case 0: {
            CameraList cameras = model->cameraList();
            // Moves each camera one place forward, so unit 0 now shows the camera of device 2
            // while the mouse is still held on it. Commands to either camera would then show up in
            // the test.
            std::rotate(cameras.begin(), cameras.begin() + 1, cameras.end());
            view()->setCameras(cameras);
            break;
        }
        case 1:
            page->hide();
            break;
        case 2:
            camera(0)->setLocked(true);
            break;
        case 3:
            // Only the page loses the switcher. The session keeps its connection, so barrier()
            // still works afterwards.
            page->setSwitcher(nullptr);
            break;
        default:
            camera(5)->setSelected(true);
        }
    }
    // Every command sent before it has reached the switcher once the barrier has.
    bool barrier()
    {
        const bool on = true;
        // The counter goes into the command as its parameter, so each barrier is told apart from
        // the ones before it, even if those are still in the recording. It relies on commands
        // reaching the switcher in the order they were sent.
        if (session->camera()->SetFlags(kBarrierDevice, 0, ++m_barriers, 1, &on) != S_OK)
            return false;
        return waitUntil([&] {
            for (const Command& c : session->commands())
                if (c.device == kBarrierDevice && c.parameter == int(m_barriers))
                    return true;
            return false;
        });
    }
    // Far from the devices 1 to 8 of the cameras, so the test can leave its own barriers out when
    // it collects what was sent.
    static constexpr int kBarrierDevice = 200;
    uint32_t m_barriers = 0;
};

// Seven controls and five ways to end the hold give 35 cases. A case holds the row's index and not
// the row, which keeps the parameter a plain pair of numbers.
std::vector<std::pair<size_t, int>> holdCases()
{
    std::vector<std::pair<size_t, int>> out;
    for (size_t row = 0; row < heldControls().size(); ++row)
        for (int change = 0; change < 5; ++change)
            out.emplace_back(row, change);
    return out;
}

// A held control of unit 0, held and moved once (camera 1 receives that), then its camera goes
// from under it: the rest of the gesture and its release send nothing (a speed control its stop,
// once, to the camera it drove), and the control is let go and shows what the camera reports.
TEST_P(CameraPageHold, TheRestOfTheGestureSendsNothingAndTheControlShowsTheCamera)
{
    const HeldControl& row = heldControls()[GetParam().first];
    ASSERT_TRUE(sweepEnded()) << "the page's sweep over the cameras did not end";
    // The sweep ending says nothing about commands that the test's own thread sent later; the
    // barrier covers those before the recording is emptied.
    ASSERT_TRUE(barrier());
    session->sim().ClearRecording();

    CameraControlUnitVyn* u = unit(0);
    QGraphicsWidget* w = row.item(u);
    QPointF at = row.press(w);
    mouse(QEvent::MouseButtonPress, w, at);
    at += row.step;
    mouse(QEvent::MouseMove, w, at);
    // Without a command from the first move, the silence expected later would prove nothing, since
    // the press might have missed the control.
    ASSERT_TRUE(waitUntil([&] {
        for (const Command& c : session->commands())
            if (c.device == 1)
                return true;
        return false;
    })) << "the held control drove nothing";
    // Waits for the rest of what that first move sent, so that none of it lands in the emptied
    // recording and counts against the second half of the gesture.
    ASSERT_TRUE(barrier());
    session->sim().ClearRecording();

    endHold(GetParam().second);
    for (int i = 0; i < 4; ++i) {
        at += row.step;
        // The position is relative to the widget and converted anew by mouse(), so the moves still
        // aim at it after the page has scrolled to another camera.
        mouse(QEvent::MouseMove, w, at);
    }
    mouse(QEvent::MouseButtonRelease, w, at);
    ASSERT_TRUE(barrier());
    std::vector<Command> sent;
    for (const Command& c : session->commands())
        if (c.device != kBarrierDevice)
            sent.push_back(c);
    // A speed goes on acting until it is stopped, so here silence would be wrong: exactly one
    // command is due, with value 0 and for device 1, even when the unit has since been bound to
    // another camera.
    if (row.speed) {
        ASSERT_EQ(sent.size(), 1u) << "only the stop";
        EXPECT_EQ(sent[0].device, 1);
        ASSERT_FALSE(sent[0].values.empty());
        EXPECT_EQ(sent[0].values[0], 0);
    } else {
        for (const Command& c : sent)
            ADD_FAILURE() << "sent " << c.address() << " to camera " << c.device;
    }
    // Checked after the release, since it also writes a value into the control as a camera's
    // report would.
    EXPECT_TRUE(row.showsReports(u)) << "still held, or not showing a report";
}

INSTANTIATE_TEST_SUITE_P(HeldControls, CameraPageHold, ::testing::ValuesIn(holdCases()),
                         [](const ::testing::TestParamInfo<std::pair<size_t, int>>& info) {
                             std::string name = std::string(heldControls()[info.param.first].name) + "_" +
                                                kHoldEnds[info.param.second];
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so spaces are replaced: "zoom rocker" with "page hidden"
                             // becomes "zoom_rocker_page_hidden".
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
