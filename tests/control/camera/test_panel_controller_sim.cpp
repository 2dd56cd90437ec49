// The colour-grading panel controller against the simulated panel framework (the module the
// program binds, scripted through its extra entry point): binding failures, the arrival and
// connection rules, silent connect requests and the input tables.
#include "EndedThread.h"
#include "PlatformPaths.h"
#include "QuillonPanelAPIController.h"
#include "SimQuillonPanel.h"
#include "VynSwitcherCodes.h"
#include "Waits.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QThread>

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <vector>

using testsupport::settle;
using testsupport::waitUntil;
using Ms = std::chrono::milliseconds;

namespace {

// The one model code the controllers here are told to accept; arrivals with another code must be
// ignored.
const uint32_t kMxqe = VynFourCC("mxqe");
// All sixteen bytes differ, so the printed form of this id shows the byte order.
const QuillonPanelId kPanelA{0x1122334455667788ull, 0x99aabbccddeeff00ull};
const QuillonPanelId kPanelB{2, 2};
const QuillonPanelId kPanelC{3, 3};

// QCoreApplication keeps references to argc and argv, so both are static. The object is created on
// first use and not deleted, and so outlives the tests.
QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "test_panel_controller_sim";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return *a;
}

// Points the program's environment variable at the simulator module before a controller looks for
// the framework. Loading the same path again yields the same module, so the control object scripts
// the very instance the controller binds. The result is null when the module or its entry point
// cannot be loaded, which SetUp turns into a failure.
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

// What the controller emitted, recorded on the framework's threads.
struct Recorder {
    // Guards events, which are appended on the framework's threads while the test thread takes
    // them.
    std::mutex mutex;
    std::vector<std::string> events;
    void add(std::string s)
    {
        std::lock_guard<std::mutex> l(mutex);
        events.push_back(std::move(s));
    }
    // Swaps the list out under the lock, so each call returns only what came since the one before.
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> l(mutex);
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }
};

// The %g format prints 0.010 as 0.01 and true as 1, and keeps the sign of a negative zero, which
// is why "-0" can appear in an expected string.
std::string num(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// Turns each signal into a text such as "resetLift(0,1)". The connections have no context object,
// so the lambdas run directly on the emitting thread, and the recorder must outlive the
// controller.
void record(QuillonPanelAPIController* c, Recorder& r)
{
    using C = QuillonPanelAPIController;
    auto two = [&r](const char* n) { return [&r, n](bool a, bool b) { r.add(std::string(n) + "(" + num(a) + "," + num(b) + ")"); }; };
    auto none = [&r](const char* n) { return [&r, n] { r.add(std::string(n) + "()"); }; };
    auto one = [&r](const char* n) { return [&r, n](double a) { r.add(std::string(n) + "(" + num(a) + ")"); }; };
    auto three = [&r](const char* n) {
        return [&r, n](double a, double b, double c) { r.add(std::string(n) + "(" + num(a) + "," + num(b) + "," + num(c) + ")"); };
    };
    auto four = [&r](const char* n) {
        return [&r, n](double a, double b, double c, double d) {
            r.add(std::string(n) + "(" + num(a) + "," + num(b) + "," + num(c) + "," + num(d) + ")");
        };
    };
    QObject::connect(c, &C::resetLift, two("resetLift"));
    QObject::connect(c, &C::resetGamma, two("resetGamma"));
    QObject::connect(c, &C::resetGain, two("resetGain"));
    QObject::connect(c, &C::resetContrast, none("resetContrast"));
    QObject::connect(c, &C::resetHue, none("resetHue"));
    QObject::connect(c, &C::resetSaturation, none("resetSaturation"));
    QObject::connect(c, &C::resetLumaMix, none("resetLumaMix"));
    QObject::connect(c, &C::selectNextCameraLeft, none("left"));
    QObject::connect(c, &C::selectNextCameraRight, none("right"));
    QObject::connect(c, &C::contrastChangedIncremental, one("contrast"));
    QObject::connect(c, &C::irisChangedIncremental, one("iris"));
    QObject::connect(c, &C::saturationChangedIncremental, one("saturation"));
    QObject::connect(c, &C::hueChangedIncremental, one("hue"));
    QObject::connect(c, &C::lumaMixChangedIncremental, one("lumaMix"));
    QObject::connect(c, &C::liftAdjustChangedRGBYIncremental, four("liftRGBY"));
    QObject::connect(c, &C::gammaAdjustChangedRGBYIncremental, four("gammaRGBY"));
    QObject::connect(c, &C::gainAdjustChangedRGBYIncremental, four("gainRGBY"));
    QObject::connect(c, &C::liftAdjustChangedIncremental, three("lift"));
    QObject::connect(c, &C::gammaAdjustChangedIncremental, three("gamma"));
    QObject::connect(c, &C::gainAdjustChangedIncremental, three("gain"));
}

// The controller runs on its own thread while the test thread scripts the simulator and polls for
// the outcome. TearDown stops the controller before it resets the simulator, so no callback is
// still installed when the script state goes.
class PanelController : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        sim = simPanel();
        ASSERT_TRUE(sim);
        sim->reset();
    }
    void TearDown() override
    {
        stopController();
        if (sim)
            sim->reset();
    }
    // Note the order of the two times: this helper takes the ignore window first, the controller's
    // constructor the connect timeout first.
    void startController(Ms ignoreInput = Ms(0), Ms connectTimeout = Ms(150))
    {
        controller = new QuillonPanelAPIController({kMxqe}, nullptr, nullptr, nullptr, connectTimeout, ignoreInput);
        // Recording is connected before the thread starts, so the first signal cannot be missed.
        record(controller, recorder);
        // After the move, the thread's started signal runs run() on that thread and not on the
        // test's.
        controller->moveToThread(&thread);
        QObject::connect(&thread, &QThread::started, controller, &QuillonPanelAPIController::run);
        thread.start();
        // Returns once the listener callback is installed, so a test can announce panels straight
        // away.
        ASSERT_TRUE(waitUntil([&] { return sim->listenerCallbacks() == 1; }));
    }
    // Does nothing without a controller, so a test may stop early and TearDown may call it again.
    void stopController()
    {
        if (!controller)
            return;
        // stop() has to come first: quit() only ends the event loop, which cannot return while
        // run() occupies it. The controller is deleted after the thread has ended, which also cuts
        // its connection to started, so the same thread can be started again with a new
        // controller.
        controller->stop();
        thread.quit();
        thread.wait();
        thread.awaitEnd();
        delete controller;
        controller = nullptr;
    }
    // Both sides must agree: the controller reports a connection, the simulator names this very
    // id, and one controls and one panel callback are installed. Only then can scripted input be
    // expected to arrive.
    bool connectedTo(const QuillonPanelId& id)
    {
        return waitUntil([&] {
            QuillonPanelId got;
            return controller->isPanelConnected() && sim->connectedPanel(&got) && got == id &&
                   sim->controlsCallbacks() == 1 && sim->panelCallbacks() == 1;
        });
    }

    SimQuillonPanelControl* sim = nullptr;
    testsupport::EndedThread thread;
    QuillonPanelAPIController* controller = nullptr;
    Recorder recorder;
};

// One way for the binding to fail, with the exact text it must print.
struct BindingCase {
    uint32_t faults;
    int64_t version;
    const char* message;
};

TEST_F(PanelController, BindingFailuresPrintTheirMessageAndEndRun)
{
    const BindingCase cases[] = {
        {kSimQuillonNoInformation, 0x01000000, "Failed to create Quillon panel information object. Exiting.\n"},
        {kSimQuillonInformationQuery, 0x01000000, "Failed to cast to Quillon panel information object. Exiting.\n"},
        {kSimQuillonVersionRead, 0x01000000, "Failed to get Quillon Panel API version number. Exiting.\n"},
        {0, 0x00FFFFFF, "Incompatible Quillon Panel API version. Found 0.255.255.255, Expected 1.0.0.0 or higher\n"},
        {kSimQuillonNoListener, 0x01000000, "Failed to create Quillon panel listener. Exiting.\n"},
        {kSimQuillonListenerQuery, 0x01000000, "Failed to cast to Quillon panel listener. Exiting.\n"},
    };
    for (const BindingCase& c : cases) {
        sim->reset();
        sim->setFaults(c.faults);
        sim->setVersion(c.version);
        // A supported panel is announced in each case, so the zero connect requests below show
        // that the failed binding stopped the controller, not a lack of panels.
        sim->arrive(kMxqe, kPanelA);
        // Run directly on the test's thread, which works only because each of these cases makes
        // run() return by itself.
        QuillonPanelAPIController local({kMxqe});
        testing::internal::CaptureStdout();
        local.run(); // returns at once
        sim->drain();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(sim->listenerCallbacks(), 0);
        EXPECT_EQ(sim->connectRequests(), 0);
    }
    // No framework at all.
    QuillonPanelAPIController none({kMxqe}, nullptr, [] { return static_cast<void*>(nullptr); });
    testing::internal::CaptureStdout();
    none.run();
    // A loader that yields null ends in the same message as the first case, where the framework
    // gives no information object.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to create Quillon panel information object. Exiting.\n");
}

// Follows the list of known panels through arrivals and removals. A panel is requested only while
// none is connected, and a removal of the connected one moves on to a panel still listed.
TEST_F(PanelController, ArrivalRulesConnectTheLatestSupportedPanel)
{
    startController();
    sim->arrive(VynFourCC("oth1"), kPanelC); // another model: ignored
    sim->arrive(kMxqe, kPanelA);
    sim->arrive(kMxqe, kPanelA); // listed once
    ASSERT_TRUE(connectedTo(kPanelA));
    const int requests = sim->connectRequests();
    // A panel that arrives while one is connected is only listed.
    sim->arrive(kMxqe, kPanelB);
    sim->drain();
    // A request that must not come cannot be waited for, so it gets 50 ms to show up before the
    // counts are compared.
    settle(50);
    EXPECT_EQ(sim->connectRequests(), requests);
    ASSERT_TRUE(connectedTo(kPanelA));
    // The connected panel goes: the later one is connected.
    sim->remove(kPanelA);
    ASSERT_TRUE(connectedTo(kPanelB));
    // A comes back, B goes: A again.
    sim->arrive(kMxqe, kPanelA);
    sim->remove(kPanelB);
    ASSERT_TRUE(connectedTo(kPanelA));
    // A goes (it was listed once): nothing left to connect.
    sim->remove(kPanelA);
    sim->drain();
    ASSERT_TRUE(waitUntil([&] { return !controller->isPanelConnected(); }));
    // Had the double arrival of A listed it twice, one entry would remain after the removal and a
    // new request would raise this count.
    const int after = sim->connectRequests();
    settle(50);
    EXPECT_EQ(sim->connectRequests(), after);
    EXPECT_FALSE(sim->connectedPanel(nullptr));
}

// With a timeout of 40 ms the unanswered request is given up, reported and sent again. The second
// request proves that the first one ran out; the answer then changes to success and a later retry
// connects.
TEST_F(PanelController, ASilentConnectionIsReportedWithThePanelIdAndRetried)
{
    // Set before the controller starts, so its first request already meets the silence.
    sim->setConnectAnswer(SimQuillonConnectAnswer::Silence);
    testing::internal::CaptureStdout();
    startController(Ms(0), Ms(40));
    sim->arrive(kMxqe, kPanelA);
    ASSERT_TRUE(waitUntil([&] { return sim->connectRequests() >= 2; }));
    sim->setConnectAnswer(SimQuillonConnectAnswer::Success);
    ASSERT_TRUE(connectedTo(kPanelA));
    const std::string out = testing::internal::GetCapturedStdout();
    // Each 64-bit half of the id is printed lowest byte first: 0x1122334455667788 gives
    // 8877665544332211 and 0x99aabbccddeeff00 gives 00ffeeddccbbaa99. The text is searched for,
    // not compared whole, because each further timeout may add another line.
    EXPECT_NE(out.find("Failed to connect to the panel: 887766554433221100ffeeddccbbaa99\n"), std::string::npos) << out;
    EXPECT_TRUE(sim->lastConnectRequest() == kPanelA);
}

// Differs from the silent case in that an answer does come, but a negative one; the controller
// must try again all the same.
TEST_F(PanelController, AFailedConnectionIsReportedAndRetried)
{
    sim->setConnectAnswer(SimQuillonConnectAnswer::Failure);
    testing::internal::CaptureStdout();
    startController(Ms(0), Ms(40));
    sim->arrive(kMxqe, kPanelA);
    ASSERT_TRUE(waitUntil([&] { return sim->connectRequests() >= 2; }));
    sim->setConnectAnswer(SimQuillonConnectAnswer::Success);
    ASSERT_TRUE(connectedTo(kPanelA));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("PanelListenerCallback:: Connection Failed! busy\n"), std::string::npos) << out;
}

TEST_F(PanelController, ButtonsAndControlsBecomeTheirSignals)
{
    startController();
    sim->arrive(kMxqe, kPanelA);
    ASSERT_TRUE(connectedTo(kPanelA));
    struct Press {
        uint32_t id;
        const char* signal; // null: nothing
    };
    // Lift, gamma and gain each have four buttons, two of which give the same pair: 0 and 17 both
    // give (0,1), 15 gives (1,0) and 16 gives (1,1). Ids 4, 41 and 0xFFFFFFFF must be ignored
    // without a signal.
    const Press presses[] = {
        {0, "resetLift(0,1)"},  {17, "resetLift(0,1)"},  {15, "resetLift(1,0)"},  {16, "resetLift(1,1)"},
        {1, "resetGamma(0,1)"}, {20, "resetGamma(0,1)"}, {18, "resetGamma(1,0)"}, {19, "resetGamma(1,1)"},
        {2, "resetGain(0,1)"},  {23, "resetGain(0,1)"},  {21, "resetGain(1,0)"},  {22, "resetGain(1,1)"},
        {3, "resetContrast()"}, {9, "resetSaturation()"}, {10, "resetHue()"},     {11, "resetLumaMix()"},
        {39, "left()"},         {40, "right()"},         {4, nullptr},            {41, nullptr},
        {0xFFFFFFFF, nullptr},
    };
    for (const Press& p : presses) {
        sim->press(p.id, true);
        sim->press(p.id, false); // release: nothing
        sim->drain();
        // Taken after both press and release, so the single expected entry also shows that the
        // release added nothing.
        const std::vector<std::string> got = recorder.take();
        if (p.signal)
            EXPECT_EQ(got, std::vector<std::string>{p.signal}) << p.id;
        else
            EXPECT_TRUE(got.empty()) << p.id;
    }
    struct Move {
        uint32_t id;
        int32_t x, y, z; // one-axis controls use x
        bool threeAxis;
        // Signals in the order they must be emitted; empty when the move must be ignored.
        std::vector<std::string> expected;
    };
    // One-axis moves are divided by 40000: 400 gives 0.01. On the three-axis controls x and y are
    // divided by 400, with y negated, so (10, 20) gives 0.025 and -0.05. Their z is divided by
    // 4000 and goes to all four channels, so 100 gives 0.025. Control 56 with x 4 and z -40 emits
    // both kinds, x and y first; a move of all zeros emits nothing. Control 53 answers only to
    // one-axis moves.
    const std::vector<Move> moves = {
        {42, 400, 0, 0, false, {"liftRGBY(0,0,0,0.01)"}},
        {43, -400, 0, 0, false, {"gammaRGBY(0,0,0,-0.01)"}},
        {44, 400, 0, 0, false, {"gainRGBY(0,0,0,0.01)"}},
        {45, 400, 0, 0, false, {"contrast(0.01)"}},
        {50, 400, 0, 0, false, {"iris(0.01)"}},
        {51, 400, 0, 0, false, {"saturation(0.01)"}},
        {52, 400, 0, 0, false, {"hue(0.01)"}},
        {53, 400, 0, 0, false, {"lumaMix(0.01)"}},
        {46, 400, 0, 0, false, {}},
        {54, 10, 20, 0, true, {"lift(0,0.025,-0.05)"}},
        {55, 0, 0, 100, true, {"gammaRGBY(0.025,0.025,0.025,0.025)"}},
        {56, 4, 0, -40, true, {"gain(0,0.01,-0)", "gainRGBY(-0.01,-0.01,-0.01,-0.01)"}},
        {56, 0, 0, 0, true, {}},
        {57, 10, 10, 10, true, {}},
        {53, 10, 10, 10, true, {}},
    };
    for (const Move& m : moves) {
        if (m.threeAxis)
            sim->move3D(m.id, m.x, m.y, m.z);
        else
            sim->move1D(m.id, m.x);
        sim->drain();
        EXPECT_EQ(recorder.take(), m.expected) << m.id;
    }
}

// The window of 60 seconds cannot run out during the test. The three inputs are ones that do give
// signals in the tables above, so an empty record can only come from the window.
TEST_F(PanelController, InputIsDroppedDuringTheIgnoreWindow)
{
    startController(Ms(60000));
    sim->arrive(kMxqe, kPanelA);
    ASSERT_TRUE(connectedTo(kPanelA));
    sim->press(16, true);
    sim->move1D(45, 400);
    sim->move3D(55, 0, 0, 100);
    sim->drain();
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(PanelController, FailingPanelObjectsAreAnswered)
{
    startController();
    // A panel without a description, model or id: not listed, no request.
    for (uint32_t fault : {kSimQuillonDescriptionQuery, kSimQuillonModelRead, kSimQuillonIdRead}) {
        sim->setFaults(fault);
        // The fault is still set when the panel is removed again, so the removal of a panel that
        // was not listed is exercised as well.
        sim->arrive(kMxqe, kPanelA);
        sim->drain();
        sim->remove(kPanelA);
        sim->drain();
    }
    // Gives a wrong request time to appear before the count is checked to be zero.
    settle(30);
    EXPECT_EQ(sim->connectRequests(), 0);
    // A connection whose panel answers no panel interface never completes: retried.
    sim->setFaults(kSimQuillonPanelQuery);
    sim->arrive(kMxqe, kPanelC);
    ASSERT_TRUE(waitUntil([&] { return sim->connectRequests() >= 2; }));
    EXPECT_FALSE(controller->isPanelConnected());
    // Nothing is announced again: the controller's own next retry has to succeed once the fault is
    // gone.
    sim->setFaults(0);
    ASSERT_TRUE(connectedTo(kPanelC));
    sim->remove(kPanelC);
    ASSERT_TRUE(waitUntil([&] { return !controller->isPanelConnected(); }));
    // A panel without controls: connected, its panel callback taken back, no input.
    sim->setFaults(kSimQuillonControlsQuery);
    sim->arrive(kMxqe, kPanelB);
    // connectedTo() would not do here, since it demands one callback of each kind and this panel
    // must end with none.
    ASSERT_TRUE(waitUntil([&] { return controller->isPanelConnected(); }));
    sim->press(16, true);
    sim->drain();
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(sim->panelCallbacks(), 0);
    EXPECT_EQ(sim->controlsCallbacks(), 0);
}

TEST_F(PanelController, StoppingWhileConnectingOrConnectedIsClean)
{
    sim->setConnectAnswer(SimQuillonConnectAnswer::Silence);
    // The long timeout keeps the request pending while the controller is stopped; a stop that
    // waited it out would hold the test for a minute.
    startController(Ms(0), Ms(60000));
    sim->arrive(kMxqe, kPanelA);
    ASSERT_TRUE(waitUntil([&] { return sim->connectRequests() == 1; }));
    stopController();
    EXPECT_EQ(sim->listenerCallbacks(), 0);

    sim->setConnectAnswer(SimQuillonConnectAnswer::Success);
    // Uses the same thread object again, with a new controller and the default times.
    startController();
    ASSERT_TRUE(connectedTo(kPanelA));
    sim->move1D(45, 400);
    // Capturing starts only now, so the exact comparison covers nothing but what the stop prints.
    testing::internal::CaptureStdout();
    stopController();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Panel listener reference count zero - cleanup successful\n");
    sim->drain();
    EXPECT_EQ(sim->listenerCallbacks(), 0);
    EXPECT_EQ(sim->panelCallbacks(), 0);
    EXPECT_EQ(sim->controlsCallbacks(), 0);
}

// A stop must be remembered even when it comes before run(). Since run() is called on the test's
// own thread, a forgotten stop would leave nobody to end it.
TEST_F(PanelController, AStopBeforeRunStartsEndsRunAtOnce)
{
    QuillonPanelAPIController early({kMxqe});
    early.stop();
    early.run(); // returns without binding the framework
    EXPECT_EQ(sim->listenerCallbacks(), 0);
}

} // namespace
