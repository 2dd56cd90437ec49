// The disk recorder, clip and serial port wrappers bound to a real root, loaded at run time and
// connected to the simulated switcher that answers the device commands.
#include "APIDiskRecorder.h"
#include "APISerialPort.h"
#include "APIStillCapture.h"
#include "CatalogueAtoms.h"
#include "DeviceAnswers.h"
#include "InitialState.h"
#include "SimSession.h"
#include "SimSwitcher.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QThread>

#include <string>
#include <thread>

namespace {



class Receiver : public QObject {
    Q_OBJECT
public slots:
    void onSpeed(int32_t speed) { record("speed " + std::to_string(speed)); }
    void onMedium(uint32_t medium, VynSwitcherQuadrelStorageMediaState state)
    {
        // Only the code "esrd" counts as ready and any other state reads "not ready", so medium 1
        // in state "esrd" is recorded as "medium 1 ready".
        record("medium " + std::to_string(medium) + (state == VynFourCC("esrd") ? " ready" : " not ready"));
    }
    void onClipValid(VynSwitcherQuadrelClipId id, bool valid)
    {
        record("clip " + std::to_string(id) + (valid ? " valid" : " gone"));
    }
    void onFunction(VynSwitcherSerialPortFunction f) { record(f == VynFourCC("spfg") ? "gvg" : "other"); }
    void onAvailable(bool available) { record(available ? "available" : "unavailable"); }

public:
    void record(std::string e)
    {
        events.push_back(std::move(e));
        // Latches: one slot call on another thread leaves it false for good, so a single check at
        // the end of a test covers every event, including those already cleared from the list.
        onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    // Searches everything since the last clear, not just the newest event, so clear the list
    // before waiting for a string that may already be there.
    bool has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
    std::vector<std::string> events;
    bool onMain = true;
};

// Waits for state that changes without a Qt event. The loop only yields and dispatches no events
// itself, so queued slots need waitUntil instead. The condition is tested before the deadline, and
// false means it still failed after three seconds.
bool pollUntil(const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

sim::Topology Devices()
{
    sim::Topology t = sim::Topology::T0(4);
    t.serialPort = 1;
    t.serialGvg = true;
    t.quadrelRecorders = 1;
    return t;
}

TEST(DevicesOnSimulator, WrappersFollowTheirObjectsOnTheMainThreadAndReplay)
{
    ensureApplication();
    const sim::Topology topology = Devices();
    sim::SimSwitcher s(topology);
    sim::InstallRootAnswers(s);
    // The answers are set up before Start, so they are in place by the time a client connects.
    // Being declared after the switcher and topology they are given, they are also destroyed
    // first.
    sim::SimDeviceAnswers answers(s, topology);
    ASSERT_TRUE(s.Start()) << s.error();
    std::string error;
    IVynSwitcher* root = testsupport::connectToSimulator(s, error);
    ASSERT_NE(root, nullptr) << error;

    IVynSwitcherQuadrelIterator* qi = nullptr;
    ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherQuadrelIterator, reinterpret_cast<LPVOID*>(&qi)), S_OK);
    IVynSwitcherQuadrel* deck = nullptr;
    ASSERT_EQ(qi->Next(&deck), S_OK);
    qi->Release();
    // The decks' own state (connected, two media, three clips), whether or not the dump had it.
    s.SendAtoms(sim::BuildDeviceState(topology));
    // Library state only (no event reaches this thread): polled with a deadline.
    ASSERT_TRUE(pollUntil([&] {
        // Both counts must match in the same pass, since the clip lookup by id below relies on the
        // list being filled.
        uint32_t media = 0, clips = 0;
        return deck->GetStorageMediaCount(&media) == S_OK && media == 2 && deck->GetClipCount(&clips) == S_OK &&
               clips == 3;
    }));
    IVynSwitcherQuadrelClipIterator* ci = nullptr;
    ASSERT_EQ(deck->CreateIterator(IID_IVynSwitcherQuadrelClipIterator, reinterpret_cast<LPVOID*>(&ci)), S_OK);
    IVynSwitcherQuadrelClip* clip = nullptr;
    ASSERT_EQ(ci->GetById(1, &clip), S_OK);
    ci->Release();

    IVynSwitcherSerialPortIterator* pi = nullptr;
    ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherSerialPortIterator, reinterpret_cast<LPVOID*>(&pi)), S_OK);
    IVynSwitcherSerialPort* port = nullptr;
    ASSERT_EQ(pi->Next(&port), S_OK);
    pi->Release();
    {
        // The inner scope destroys the receiver first, then the wrappers, and only afterwards are
        // the clip, port and deck released.
        APIQuadrelCallback wd(deck);
        APIQuadrelClipCallback wc(clip);
        APISerialPortCallback wp(port);
        EXPECT_EQ(wd.storageMediaListSize(), 2);
        Receiver r;
        // String-based connections are matched by signature text at run time, and a mismatch only
        // makes connect return false, hence the assertion on each one.
        ASSERT_TRUE(QObject::connect(&wd, SIGNAL(shuttleSpeedChanged(int32_t)), &r, SLOT(onSpeed(int32_t))));
        ASSERT_TRUE(QObject::connect(&wd, SIGNAL(storageMediaStateChanged(uint32_t, VynSwitcherQuadrelStorageMediaState)),
                                     &r, SLOT(onMedium(uint32_t, VynSwitcherQuadrelStorageMediaState))));
        ASSERT_TRUE(QObject::connect(&wc, SIGNAL(isValidChanged(VynSwitcherQuadrelClipId, bool)), &r,
                                     SLOT(onClipValid(VynSwitcherQuadrelClipId, bool))));
        ASSERT_TRUE(QObject::connect(&wp, SIGNAL(functionChanged(VynSwitcherSerialPortFunction)), &r,
                                     SLOT(onFunction(VynSwitcherSerialPortFunction))));

        // Replay, directly on this thread.
        wd.flush();
        wc.flush();
        // Flush calls the slots before returning, so no wait is needed. The order is exact: both
        // media, then the speed, then the clip. The port is not flushed and adds nothing.
        EXPECT_EQ(r.events, (std::vector<std::string>{"medium 0 ready", "medium 1 not ready", "speed 100", "clip 1 valid"}));
        r.events.clear();
        wd.flush(); // the media are reported once
        EXPECT_EQ(r.events, std::vector<std::string>{"speed 100"});
        r.events.clear();

        // Changes through the library come back from the switcher, queued to this thread.
        ASSERT_EQ(deck->Shuttle(-50), S_OK);
        // The replay reported 100 and the list was cleared, so "speed -50" can only come from the
        // Shuttle call.
        ASSERT_TRUE(waitUntil([&] { return r.has("speed -50"); }));
        ASSERT_EQ(port->SetFunction(VynFourCC("spfg")), S_OK);
        ASSERT_TRUE(waitUntil([&] { return r.has("gvg"); }));
        // Only medium 1 changes state here; medium 0 was already reported ready and must stay
        // silent, which is checked below.
        s.SendAtom(sim::BuildCatalogueAtom("RXSS", {{"index", 0}, {"media_state", 3}, {"rate", 25000}, {"rate2", 1000}}));
        ASSERT_TRUE(waitUntil([&] { return r.has("medium 1 ready"); }));
        // The clip count falls from three to one, and the wrapper still holding clip 1 must report
        // it gone.
        s.SendAtom(sim::BuildCatalogueAtom("RXCC", {{"index", 0}, {"clips", 1}}));
        ASSERT_TRUE(waitUntil([&] { return r.has("clip 1 gone"); }));
        // The list has not been cleared since the second flush, so this covers all the changes
        // above.
        EXPECT_FALSE(r.has("medium 0 ready"));
        EXPECT_TRUE(r.onMain);
    }
    clip->Release();
    port->Release();
    deck->Release();
    root->Release();
    s.Stop();
}

TEST(DevicesOnSimulator, StillCaptureFollowsAvailabilityAndCaptures)
{
    ensureApplication();
    sim::Topology topology = sim::Topology::T0(4);
    // Must be set before the simulator is built from this topology.
    topology.stillCapture = true;
    sim::SimSwitcher s(topology);
    sim::InstallRootAnswers(s);
    ASSERT_TRUE(s.Start()) << s.error();
    std::string error;
    IVynSwitcher* root = testsupport::connectToSimulator(s, error);
    ASSERT_NE(root, nullptr) << error;
    IVynSwitcherMediaPool* pool = nullptr;
    ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherMediaPool, reinterpret_cast<LPVOID*>(&pool)), S_OK);
    IVynSwitcherStills* stills = nullptr;
    ASSERT_EQ(pool->GetStills(&stills), S_OK);
    IVynSwitcherStillCapture* capture = nullptr;
    // The capture interface is reached step by step from root through pool and stills, and each
    // pointer obtained is released at the end.
    ASSERT_EQ(stills->QueryInterface(IID_IVynSwitcherStillCapture, reinterpret_cast<LPVOID*>(&capture)), S_OK);
    {
        APIStillCapture w(capture);
        Receiver r;
        ASSERT_TRUE(QObject::connect(&w, SIGNAL(isAvailableChanged(bool)), &r, SLOT(onAvailable(bool))));
        // The getter already answers before any flush; flush then delivers the same state as a
        // signal.
        EXPECT_TRUE(w.isAvailable());
        w.flush();
        EXPECT_EQ(r.events, std::vector<std::string>{"available"});
        w.captureStill();
        // The capture is confirmed at the switcher's end, by the "Capt" command arriving within
        // three seconds, not by a result from the wrapper.
        EXPECT_TRUE(s.WaitForAtom(VynFourCC("Capt"), std::chrono::milliseconds(3000)));
        s.SendAtom(sim::BuildCatalogueAtom("CapA", {{"available", 0}}));
        ASSERT_TRUE(waitUntil([&] { return r.has("unavailable"); }));
        // Once the signal has arrived, the getter must agree with it.
        EXPECT_FALSE(w.isAvailable());
        EXPECT_TRUE(r.onMain);
    }
    capture->Release();
    stills->Release();
    pool->Release();
    root->Release();
    s.Stop();
}

} // namespace

#include "test_device_sim.moc"
