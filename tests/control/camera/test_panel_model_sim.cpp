// The camera-control model driven by its own panel controller: the simulated panel framework
// (scripted through its extra entry point) and the simulated switcher, panel input becoming
// camera commands, and destruction while connecting or connected.
#include "CameraControlModel.h"
#include "CameraTestSupport.h"
#include "PlatformPaths.h"
#include "QuillonPanelAPIController.h"
#include "Settings.h"
#include "SimQuillonPanel.h"
#include "VynSwitcherCodes.h"

#include <dlfcn.h>

using namespace cameratest;
using testsupport::settle;
using testsupport::waitUntil;
using Ms = std::chrono::milliseconds;

namespace {

// The model builds its own controller and is not told this code here, so it has to be one the
// model accepts by itself.
const uint32_t kMxqe = VynFourCC("mxqe");
const QuillonPanelId kPanelA{0x1122334455667788ull, 0x99aabbccddeeff00ull};

// The variable is set before a model is created, so the controller inside the model loads the same
// module that this control object scripts.
SimQuillonPanelControl* simPanel()
{
    static SimQuillonPanelControl* control = [] {
        setenv(Vyn::Platform::environmentVariable(Vyn::Platform::Location::PanelFramework), IXOR_PANEL_MODULE, 1);
        void* module = dlopen(IXOR_PANEL_MODULE, RTLD_NOW);
        auto f = module ? reinterpret_cast<SimQuillonPanelControlFunc>(dlsym(module, kSimQuillonPanelControlSymbol))
                        : nullptr;
        return f ? f() : nullptr;
    }();
    return control;
}

class PanelModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::sharedApp("test_camera_panel_model_sim");
        sim = simPanel();
        ASSERT_TRUE(sim);
        sim->reset();
        settings = Settings::getInstance();
        // The settings are a shared instance, so they are cleared before and after each test to
        // keep one from affecting the next.
        settings->clear();
        session = std::make_unique<CameraSession>();
        ASSERT_TRUE(session->ok()) << session->error();
    }
    void TearDown() override
    {
        // The model goes first, while the switcher session and the simulator it is attached to
        // still exist.
        model.reset();
        session.reset();
        settings->clear();
        if (sim)
            sim->reset();
    }
    SimQuillonPanelControl* sim = nullptr;
    Settings* settings = nullptr;
    std::unique_ptr<CameraSession> session;
    std::unique_ptr<CameraControlModel> model;
};

TEST_F(PanelModel, PanelInputReachesTheSelectedCameraAsCommands)
{
    model = std::make_unique<CameraControlModel>(nullptr, true, Ms(0));
    model->setSwitcher(session->root());
    // These are device 2's addresses 8.4 and 0.2, the ones the contrast and iris moves are checked
    // on below. Panel moves are increments, so they need a present value to add to.
    ASSERT_TRUE(session->waitForCached(2, 8, 4));
    ASSERT_TRUE(session->waitForCached(2, 0, 2));
    ASSERT_TRUE(waitUntil([&] { return sim->listenerCallbacks() == 1; }));
    sim->arrive(kMxqe, kPanelA);
    ASSERT_TRUE(waitUntil([&] { return model->panelController()->isPanelConnected() && sim->controlsCallbacks() == 1; }));

    // No camera selected: nothing. Then two steps right: camera 1. (The defaults the binding sent
    // are all in before the recording goes.)
    ASSERT_TRUE(session->commandsArrived());
    session->sim().ClearRecording();
    sim->move1D(45, 400);
    sim->drain();
    settle(50);
    EXPECT_TRUE(session->commands().empty());
    // From no selection, two presses end at index 1, whose commands carry device number 2.
    sim->press(40, true);
    sim->press(40, true);
    sim->drain();
    // The selection has to be in effect before the next moves, or they would be dropped like the
    // one above.
    ASSERT_TRUE(waitUntil([&] { return model->selectedCamera() == model->getVynModelAtIndex(1).data(); }));
    // By the controller's scaling these moves are 0.01 of contrast, -0.1 of iris and, through z,
    // 0.1 on lift.
    sim->move1D(45, 400);
    sim->move1D(50, -4000);
    sim->move3D(54, 0, 0, 400);
    sim->drain();
    ASSERT_TRUE(waitUntil([&] {
        // Each poll scans the whole recording afresh, so the three commands may arrive in whatever
        // order.
        bool contrast = false, iris = false, lift = false;
        for (const Command& c : session->commands()) {
            contrast |= c.device == 2 && c.address() == "8.4";
            iris |= c.device == 2 && c.address() == "0.2";
            lift |= c.device == 2 && c.address() == "8.0";
        }
        return contrast && iris && lift;
    }));

    // Disconnecting the switcher: later panel input does nothing.
    model->setSwitcher(nullptr);
    // Waits for commands still under way, which would otherwise land in the cleared recording and
    // look like new ones.
    ASSERT_TRUE(session->commandsArrived());
    session->sim().ClearRecording();
    sim->move1D(45, 400);
    sim->press(40, true);
    sim->drain();
    settle(50);
    EXPECT_TRUE(session->commands().empty());
    EXPECT_EQ(model->selectedCamera(), nullptr);

    // Destroyed while the panel is connected.
    model.reset();
    sim->drain();
    // The model's destruction must have taken both callbacks back.
    EXPECT_EQ(sim->listenerCallbacks(), 0);
    EXPECT_EQ(sim->controlsCallbacks(), 0);
}

TEST_F(PanelModel, DestroyedWhileAConnectionIsPending)
{
    // With no answer coming, the connection is still pending when the model is destroyed.
    sim->setConnectAnswer(SimQuillonConnectAnswer::Silence);
    model = std::make_unique<CameraControlModel>(nullptr, true, Ms(0));
    ASSERT_TRUE(waitUntil([&] { return sim->listenerCallbacks() == 1; }));
    sim->arrive(kMxqe, kPanelA);
    ASSERT_TRUE(waitUntil([&] { return sim->connectRequests() == 1; }));
    model.reset();
    // Checked at once, without waiting: the destructor itself must have removed the listener
    // callback before it returned.
    EXPECT_EQ(sim->listenerCallbacks(), 0);
}

} // namespace
