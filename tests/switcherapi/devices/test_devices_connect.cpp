// End to end: the built module loaded with dlopen, connected to the simulated switcher that
// answers the device commands; everything goes through the public interfaces.
#include "CatalogueAtoms.h"
#include "DeviceAnswers.h"
#include "ModuleTestSupport.h"
#include "VynSwitcherDevicesAPI.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const auto kWait = std::chrono::milliseconds(3000);

using switchertest::LoadDiscovery;

class Subscriber : public switchertest::TestCallback<IVynSwitcherCameraControlCallback, IVynSwitcherQuadrelCallback,
                                                     IVynSwitcherSerialPortCallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t e, uint32_t, uint32_t, uint32_t p) override { return Add(e, p); }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t e) override { return Add(e, 0); }
    HRESULT STDMETHODCALLTYPE NotifyError(uint32_t e) override { return Add(e, 0); }
    HRESULT Add(uint32_t e, uint32_t p)
    {
        std::lock_guard<std::mutex> l(mu);
        events.push_back({e, p});
        cv.notify_all();
        return S_OK;
    }
    // Waits for the n-th event with this code (and parameter).
    bool Wait(uint32_t e, uint32_t p = 0, size_t n = 1, std::chrono::milliseconds wait = kWait)
    {
        std::unique_lock<std::mutex> l(mu);
        return cv.wait_for(l, wait, [&] {
            size_t seen = 0;
            for (auto& x : events)
                seen += x.first == e && x.second == p;
            return seen >= n;
        });
    }
    ~Subscriber()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (refs.load() > 1 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }

private:
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::pair<uint32_t, uint32_t>> events;
};

std::string Hex(const sim::Bytes& b)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t v : b) {
        s += d[v >> 4];
        s += d[v & 15];
    }
    return s;
}

sim::Topology DeviceTopology()
{
    sim::Topology t = sim::Topology::T0(4);
    t.cameraControl = true;
    t.serialPort = 1;
    t.serialGvg = true;
    t.quadrelRecorders = 2;
    return t;
}

class DevicesConnect : public ::testing::Test {
protected:
    void SetUp() override
    {
        discovery = LoadDiscovery();
        ASSERT_NE(discovery, nullptr);
        sim = std::make_unique<sim::SimSwitcher>(DeviceTopology());
        answers = std::make_unique<sim::SimDeviceAnswers>(*sim, DeviceTopology());
        ASSERT_TRUE(sim->Start());
        uint32_t reason = 0;
        ASSERT_EQ(switchertest::ConnectToSim(discovery, *sim, &switcher, &reason), S_OK) << std::hex << reason;
        ASSERT_EQ(switcher->QueryInterface(IID_IVynSwitcherCameraControl, reinterpret_cast<LPVOID*>(&camera)), S_OK);
    }
    void TearDown() override
    {
        if (camera)
            camera->Release();
        if (switcher)
            switcher->Release();
        if (discovery)
            discovery->Release();
        answers.reset();
        if (sim)
            sim->Stop();
    }
    // The one command of this code that reached the switcher since the last call.
    sim::Bytes Received(uint32_t code)
    {
        sim::RecordedAtom a;
        EXPECT_TRUE(sim->WaitForAtom(code, kWait, &a));
        sim->ClearRecording();
        return a.bytes;
    }

    IVynSwitcherDiscovery* discovery = nullptr;
    std::unique_ptr<sim::SimSwitcher> sim;
    std::unique_ptr<sim::SimDeviceAnswers> answers;
    IVynSwitcher* switcher = nullptr;
    IVynSwitcherCameraControl* camera = nullptr;
};

TEST_F(DevicesConnect, CameraCommandsArriveByteExactAndTheReportsReadBack)
{
    Subscriber s;
    ASSERT_EQ(camera->AddCallback(&s), S_OK);
    sim->ClearRecording();

    const int16_t wb[] = {5600, -10};
    ASSERT_EQ(camera->SetInt16s(1, 1, 2, 2, wb), S_OK);
    EXPECT_EQ(Hex(Received(VynFourCC("CCmd"))),
              "0020" "0000" "43436d64" "010102" "00" "02" "00" "0000000200000000" "0000" "15e0fff600000000");
    ASSERT_TRUE(s.Wait(VynFourCC("pmvc"), 2));
    int16_t back[2] = {};
    uint32_t n = 2;
    ASSERT_EQ(camera->GetInt16s(1, 1, 2, &n, back), S_OK);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(back[0], 5600);
    EXPECT_EQ(back[1], -10);

    // An offset lands on the switcher's value; the report is the new sum.
    const int16_t step[] = {100, 10};
    ASSERT_EQ(camera->OffsetInt16s(1, 1, 2, 2, step), S_OK);
    Received(VynFourCC("CCmd"));
    ASSERT_TRUE(s.Wait(VynFourCC("pmvc"), 2, 2));
    n = 2;
    ASSERT_EQ(camera->GetInt16s(1, 1, 2, &n, back), S_OK);
    EXPECT_EQ(back[0], 5700);
    EXPECT_EQ(back[1], 0);

    const int64_t tc[] = {0x0102030405060708LL};
    ASSERT_EQ(camera->SetInt64s(1, 7, 3, 1, tc), S_OK);
    EXPECT_EQ(Hex(Received(VynFourCC("CCmd"))),
              "0020" "0000" "43436d64" "010703" "00" "04" "00" "0000000000000001" "0000" "0102030405060708");
    ASSERT_TRUE(s.Wait(VynFourCC("pmvc"), 3));

    const double focus[] = {1.5, -20.0};
    ASSERT_EQ(camera->SetFloats(1, 0, 4, 2, focus), S_OK);
    EXPECT_EQ(Hex(Received(VynFourCC("CCmd"))),
              "0020" "0000" "43436d64" "010004" "00" "80" "00" "0000000200000000" "0000" "0c00800000000000");
    ASSERT_TRUE(s.Wait(VynFourCC("pmvc"), 4));
    double f[2] = {};
    n = 2;
    ASSERT_EQ(camera->GetFloats(1, 0, 4, &n, f), S_OK);
    EXPECT_EQ(f[0], 1.5);
    EXPECT_EQ(f[1], -16.0);

    const bool flags[] = {true, false, true};
    ASSERT_EQ(camera->SetFlags(1, 4, 5, 3, flags), S_OK);
    Received(VynFourCC("CCmd"));
    ASSERT_TRUE(s.Wait(VynFourCC("pmvc"), 5));
    const bool toggle[] = {true, true, false};
    ASSERT_EQ(camera->ToggleFlags(1, 4, 5, 3, toggle), S_OK);
    EXPECT_EQ(Hex(Received(VynFourCC("CCmd"))),
              "0020" "0000" "43436d64" "010405" "01" "00" "00" "0003000000000000" "0000" "0101000000000000");
    ASSERT_TRUE(s.Wait(VynFourCC("pmvc"), 5, 2));
    bool b[3];
    n = 3;
    ASSERT_EQ(camera->GetFlags(1, 4, 5, &n, b), S_OK);
    EXPECT_EQ((std::vector<bool>{b[0], b[1], b[2]}), (std::vector<bool>{false, true, true}));

    // The periodic-flush flag of a parameter, and the relay's interval.
    ASSERT_EQ(camera->SetParameterPeriodicFlushEnabled(1, 4, 5, true), S_OK);
    ASSERT_TRUE(s.Wait(VynFourCC("pmpc"), 5, 2));
    bool flush = false;
    ASSERT_EQ(camera->GetParameterPeriodicFlushEnabled(1, 4, 5, &flush), S_OK);
    EXPECT_TRUE(flush);
    ASSERT_EQ(camera->SetPeriodicFlushInterval(250), S_OK);
    ASSERT_TRUE(s.Wait(VynFourCC("pfic")));
    uint32_t interval = 0;
    ASSERT_EQ(camera->GetPeriodicFlushInterval(&interval), S_OK);
    EXPECT_EQ(interval, 250u);
    EXPECT_EQ(camera->RemoveCallback(&s), S_OK);
}

TEST_F(DevicesConnect, RecorderAndSerialPortFollowTheSwitcher)
{
    IVynSwitcherQuadrelIterator* qi = nullptr;
    ASSERT_EQ(switcher->CreateIterator(IID_IVynSwitcherQuadrelIterator, reinterpret_cast<LPVOID*>(&qi)), S_OK);
    IVynSwitcherQuadrel* q = nullptr;
    ASSERT_EQ(qi->GetById(1, &q), S_OK);
    qi->Release();
    Subscriber s;
    ASSERT_EQ(q->AddCallback(&s), S_OK);
    ASSERT_EQ(q->Shuttle(-50), S_OK);
    sim::DecodedAtom d;
    ASSERT_TRUE(sim::DecodeCatalogueAtom(Received(VynFourCC("CXCP")), d));
    EXPECT_EQ(d.get("index"), 1u);
    EXPECT_EQ(d.get("mask"), 9u);
    EXPECT_EQ(d.get("speed"), 0xFFCEu);
    ASSERT_TRUE(s.Wait(VynFourCC("emhC")));
    int32_t speed = 0;
    ASSERT_EQ(q->GetShuttleSpeed(&speed), S_OK);
    EXPECT_EQ(speed, -50);
    ASSERT_EQ(q->SetSwitcherInput(3), S_OK);
    ASSERT_TRUE(s.Wait(VynFourCC("emiC")));
    int64_t input = 0;
    ASSERT_EQ(q->GetSwitcherInput(&input), S_OK);
    EXPECT_EQ(input, 3);
    EXPECT_EQ(q->RemoveCallback(&s), S_OK);
    q->Release();

    IVynSwitcherSerialPortIterator* pi = nullptr;
    ASSERT_EQ(switcher->CreateIterator(IID_IVynSwitcherSerialPortIterator, reinterpret_cast<LPVOID*>(&pi)), S_OK);
    IVynSwitcherSerialPort* port = nullptr;
    ASSERT_EQ(pi->Next(&port), S_OK);
    pi->Release();
    Subscriber ps;
    ASSERT_EQ(port->AddCallback(&ps), S_OK);
    bool supported = false;
    ASSERT_EQ(port->DoesSupportFunction(VynFourCC("spfg"), &supported), S_OK);
    EXPECT_TRUE(supported);
    ASSERT_EQ(port->DoesSupportFunction(VynFourCC("spfp"), &supported), S_OK);
    EXPECT_FALSE(supported);
    ASSERT_EQ(port->SetFunction(VynFourCC("spfg")), S_OK);
    ASSERT_TRUE(ps.Wait(VynFourCC("spfc")));
    uint32_t function = 0;
    ASSERT_EQ(port->GetFunction(&function), S_OK);
    EXPECT_EQ(function, VynFourCC("spfg"));
    EXPECT_EQ(port->RemoveCallback(&ps), S_OK);
    port->Release();
}

// A jog moves the deck: its timeline and clip time go by the jogged frames at the deck's 25 fps,
// and not before the start.
TEST_F(DevicesConnect, JogMovesTheDecksTimelineAndClipTime)
{
    IVynSwitcherQuadrelIterator* qi = nullptr;
    ASSERT_EQ(switcher->CreateIterator(IID_IVynSwitcherQuadrelIterator, reinterpret_cast<LPVOID*>(&qi)), S_OK);
    IVynSwitcherQuadrel* q = nullptr;
    ASSERT_EQ(qi->GetById(0, &q), S_OK);
    qi->Release();
    Subscriber s;
    ASSERT_EQ(q->AddCallback(&s), S_OK);
    struct Step {
        int32_t frames;
        uint8_t seconds, framesAfter; // the position after the jog
    } const steps[] = {{30, 1, 5}, {-5, 1, 0}, {255, 11, 5}, {-255, 1, 0}, {-100, 0, 0}};
    size_t moves = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.frames);
        ASSERT_EQ(q->Jog(step.frames), S_OK);
        ++moves;
        ASSERT_TRUE(s.Wait(VynFourCC("emMC"), 0, moves)) << "the timeline moves";
        ASSERT_TRUE(s.Wait(VynFourCC("emmC"), 0, moves)) << "the clip time moves";
        uint16_t h = 99;
        uint8_t m = 99, sec = 99, f = 99;
        ASSERT_EQ(q->GetCurrentTimelineTime(&h, &m, &sec, &f), S_OK);
        EXPECT_EQ(std::vector<int>({h, m, sec, f}), std::vector<int>({0, 0, step.seconds, step.framesAfter}));
        ASSERT_EQ(q->GetCurrentClipTime(&h, &m, &sec, &f), S_OK);
        EXPECT_EQ(std::vector<int>({h, m, sec, f}), std::vector<int>({0, 0, step.seconds, step.framesAfter}));
    }
    // At the start, a jog backwards leaves the deck where it is.
    sim->ClearRecording();
    ASSERT_EQ(q->Jog(-1), S_OK);
    ASSERT_TRUE(sim->WaitForAtom(VynFourCC("CXCP"), kWait));
    ASSERT_EQ(q->Shuttle(-20), S_OK);
    ASSERT_TRUE(s.Wait(VynFourCC("emhC")));
    EXPECT_FALSE(s.Wait(VynFourCC("emMC"), 0, moves + 1, std::chrono::milliseconds(0)));
    EXPECT_EQ(q->RemoveCallback(&s), S_OK);
    q->Release();
}

} // namespace
