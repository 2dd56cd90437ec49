// End to end: the built module loaded with dlopen and connected to a simulated switcher that
// turns hostile once the session runs: cut-off messages, short tails after the last message and
// a second connect accepted. Everything is seen through the public interfaces.
#include "InitialState.h"
#include "ModuleTestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using sim::Bytes;
using switchertest::WaitFor;
using namespace std::chrono_literals;

class RootEvents : public switchertest::TestCallback<IVynSwitcherCallback>, public switchertest::EventCodes {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event, uint32_t) override { return Record(event); }
};

// Block events; while held, the first program-input event keeps the thread that delivers it
// (the library's dispatch thread) inside the handler until released, and notes that thread's
// CPU clock.
class BlockEvents : public switchertest::TestCallback<IVynSwitcherMixEffectBlockCallback>,
                    public switchertest::EventCodes {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event) override
    {
        if (event == kVynMixEffectBlockEventProgramInputChanged) {
            std::unique_lock<std::mutex> l(mu);
            if (holding && !held) {
                held = true;
                haveClock = pthread_getcpuclockid(pthread_self(), &clock) == 0;
                cv.notify_all();
                cv.wait(l, [&] { return !holding; });
            }
        }
        return Record(event);
    }
    void Hold()
    {
        std::lock_guard<std::mutex> l(mu);
        holding = true;
        held = false;
    }
    bool WaitHeld()
    {
        std::unique_lock<std::mutex> l(mu);
        return cv.wait_for(l, 10s, [&] { return held; });
    }
    void Let()
    {
        std::lock_guard<std::mutex> l(mu);
        holding = false;
        cv.notify_all();
    }
    // CPU time of the held thread in seconds, -1 when unknown.
    double ThreadSeconds()
    {
        std::lock_guard<std::mutex> l(mu);
        timespec ts{};
        if (!haveClock || clock_gettime(clock, &ts) != 0)
            return -1;
        return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    }

private:
    std::mutex mu;
    std::condition_variable cv;
    bool holding = false;
    bool held = false;
    bool haveClock = false;
    clockid_t clock{};
};

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A control packet of the session (20 bytes) with the given type, session field and value.
Bytes Control(uint8_t type, uint16_t session, uint16_t value)
{
    Bytes p(20, 0);
    p[0] = 0x10;
    p[1] = 20;
    p[2] = uint8_t(session >> 8);
    p[3] = uint8_t(session);
    p[12] = type;
    p[14] = uint8_t(value >> 8);
    p[15] = uint8_t(value);
    return p;
}

// The header of a data message that claims 65535 bytes, with nothing behind it.
const Bytes kCutOffData = {0xFF, 0xFF, 0x00, 0x00, 'F', 'T', 'D', 'a'};

class HostileSwitcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::Topology t = sim::Topology::T0(4);
        t.blockState = true;
        s.reset(new sim::SimSwitcher(t));
        ASSERT_TRUE(s->Start());
        uint32_t reason = 0;
        ASSERT_EQ(switchertest::ConnectToSim(*s, &root, &reason), S_OK) << std::hex << reason;
        ASSERT_EQ(root->AddCallback(&rootEvents), S_OK);
        IVynSwitcherMixEffectBlockIterator* it = nullptr;
        ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
        ASSERT_EQ(it->Next(&block), S_OK);
        it->Release();
        ASSERT_EQ(block->AddCallback(&blockEvents), S_OK);
    }
    void TearDown() override
    {
        blockEvents.Let();
        if (block) {
            EXPECT_EQ(block->RemoveCallback(&blockEvents), S_OK);
            block->Release();
        }
        if (root) {
            EXPECT_EQ(root->RemoveCallback(&rootEvents), S_OK);
            root->Release();
        }
        EXPECT_TRUE(WaitFor([&] { return blockEvents.refs == 1 && rootEvents.refs == 1; }));
        if (s)
            s->Stop();
    }
    VynSwitcherInputId Program()
    {
        VynSwitcherInputId id = -1;
        block->GetProgramInput(&id);
        return id;
    }
    // The switcher changes program to `input` and the library shows it.
    bool Reaches(uint16_t input)
    {
        s->SendAtom(sim::BuildProgramInput(0, input));
        return WaitFor([&] { return Program() == input; }, 10000);
    }
    size_t Disconnects() { return rootEvents.Count(kVynSwitcherEventDisconnected); }

    std::unique_ptr<sim::SimSwitcher> s;
    IVynSwitcher* root = nullptr;
    IVynSwitcherMixEffectBlock* block = nullptr;
    RootEvents rootEvents;
    BlockEvents blockEvents;
};

// A data message cut off by the end of its packet, with a further packet queued right behind it:
// the cut-off message is corrupt data, which ends the connection once; the messages before it and
// the packet already queued behind it are still handled, and the thread that handles received
// messages goes idle instead of going round its queue.
TEST_F(HostileSwitcher, CutOffDataMessageEndsTheConnectionOnceWithoutSpinning)
{
    ASSERT_TRUE(Reaches(1));
    const size_t changes = blockEvents.Count(kVynMixEffectBlockEventProgramInputChanged);
    // Hold the handling thread so that both packets below queue up behind each other.
    blockEvents.Hold();
    s->SendAtom(sim::BuildProgramInput(0, 2));
    ASSERT_TRUE(blockEvents.WaitHeld());
    s->SendRawPayload(Concat({sim::BuildProgramInput(0, 3), kCutOffData}));
    s->SendRawPayload(sim::BuildProgramInput(0, 4));
    ASSERT_TRUE(s->WaitForAllAcknowledged(10s)) << "both packets reached the library";
    const double cpu0 = blockEvents.ThreadSeconds();
    const double wall0 = WallSeconds();
    ASSERT_GE(cpu0, 0);
    blockEvents.Let();

    EXPECT_TRUE(WaitFor([&] { return Program() == 4; }, 10000)) << "the packet behind was lost";
    EXPECT_TRUE(rootEvents.WaitCount(kVynSwitcherEventDisconnected, 1, 10000));
    EXPECT_TRUE(s->WaitForState(sim::SessionState::Closed, 10s));
    const double cpu = blockEvents.ThreadSeconds() - cpu0;
    const double wall = WallSeconds() - wall0;
    EXPECT_LT(cpu, 0.25 + 0.2 * wall) << "handling thread busy for " << cpu << " s of " << wall << " s";
    EXPECT_EQ(blockEvents.Count(kVynMixEffectBlockEventProgramInputChanged), changes + 3) << "inputs 2, 3 and 4 once";
    EXPECT_EQ(Program(), 4);
    EXPECT_EQ(Disconnects(), 1u);
}

// Fewer bytes than a message header after the last message of a packet hold no message: every
// length from 1 to 7 is dropped alike and the connection goes on.
TEST_F(HostileSwitcher, ShortTailsAfterTheLastMessageAreDropped)
{
    uint16_t input = 1;
    for (size_t tail = 1; tail < 8; ++tail) {
        for (uint8_t claim : {uint8_t(0), uint8_t(12), uint8_t(0xFF)}) {
            SCOPED_TRACE(std::to_string(tail) + " bytes claiming " + std::to_string(claim));
            input = uint16_t(input % 4 + 1);
            Bytes bytes(tail, claim);
            s->SendRawPayload(Concat({sim::BuildProgramInput(0, input), bytes}));
            ASSERT_TRUE(WaitFor([&] { return Program() == input; }, 10000));
        }
    }
    input = uint16_t(input % 4 + 1);
    EXPECT_TRUE(Reaches(input)) << "the connection went on";
    EXPECT_EQ(Disconnects(), 0u);
    EXPECT_EQ(s->state(), sim::SessionState::Connected);
}

// A second connect accepted in the middle of the session, offering another session id: the
// library keeps the session it has, and what the switcher sends under it still arrives.
TEST_F(HostileSwitcher, SecondConnectAcceptedKeepsTheSession)
{
    ASSERT_TRUE(Reaches(2));
    const uint16_t assigned = s->assignedSessionId();
    ASSERT_TRUE(s->SendRawDatagram(Control(2, s->clientSessionId(), uint16_t((assigned + 0x111) & 0x7FFF))));
    for (uint16_t input : {3, 4})
        EXPECT_TRUE(Reaches(input)) << input;
    // A plain repeat of the first one changes nothing either.
    ASSERT_TRUE(s->SendRawDatagram(Control(2, s->clientSessionId(), assigned)));
    EXPECT_TRUE(Reaches(1));
    EXPECT_TRUE(s->WaitForAllAcknowledged(10s));
    EXPECT_EQ(s->state(), sim::SessionState::Connected);
    EXPECT_EQ(Disconnects(), 0u);
}

} // namespace
