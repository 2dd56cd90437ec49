// What comes back of what the program sends, on paths the echo watch does not judge by its
// probe alone: a surface's thru that returns channel messages but filters system exclusive (the
// probe never comes back), a loop another program made beside a surface that echoes, and a
// surface that echoes late, or returns everything twice; and a surface that returns nothing,
// whose hand repeats what the program sent.
#include "MidiTestSupport.h"

#include <QCoreApplication>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using Events = std::vector<std::string>;

void ensureApp()
{
    static int argc = 1;
    static char name[] = "test_control_midi_returns";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

using miditest::movesOf;

// A refresh of lamps, faders and rings as a binding sends it: lamps switched off come back as
// releases; a ring's echo decodes as nothing. The faders stand `moved` from where they start.
void sendLampsAndFaders(MidiControlSurfaceUser& user, int moved = 0)
{
    for (uint8_t c = 0; c < 4; ++c) {
        user.setControlSurfaceFn(MidiFnFader, c, int16_t(100 * c + moved));
        user.setControlSurfaceFn(MidiFnMute, c, 0);
        user.setControlSurfaceFn(MidiFnVPot, c, int16_t(c));
        user.setControlSurfaceFn(MidiFnSelect, c, 0);
    }
    user.setControlSurfaceFn(MidiFnBank, 0, 0); // the assignment display
}

// Scans until `move` reached the user (what is held may still be judged after it).
bool scanUntilMove(vynmidi::FakeBackend& fake, Midi& midi, const boost::shared_ptr<miditest::RecordingUser>& user,
                   const std::string& move)
{
    return fake.waitUntil(
        [&] {
            midi.scanForDevices();
            const Events moves = movesOf(user->events());
            return std::find(moves.begin(), moves.end(), move) != moves.end();
        },
        20000);
}

// A surface bound alone to `user` by one scan on the fake back-end; returning what it is sent
// after `echoMs` (negative: nothing), system exclusive too or not. The loops told are counted.
struct BoundSurface {
    BoundSurface(std::string name, int echoMs, bool systemExclusive = true,
                 boost::shared_ptr<miditest::RecordingUser> bound = boost::make_shared<miditest::RecordingUser>())
        : port(std::move(name)), user(std::move(bound))
    {
        ensureApp();
        fake.plug(port);
        if (echoMs >= 0)
            fake.setEcho(port, true, echoMs, systemExclusive);
        user->setMapping(new MidiMapMackieControl);
        QObject::connect(user.get(), &MidiControlSurfaceUser::midiLoopFound, [this] { ++loops; });
        midi.open(user);
        midi.scanForDevices();
    }
    ~BoundSurface() { midi.closeAll(); }
    // What the user was told as the first scan bound it.
    bool bound() { return user->take() == Events{"port:" + port, "connected"}; }
    // Scans as the timer does until all that was sent came back.
    bool scanUntilAllBack()
    {
        return fake.waitUntil(
            [&] {
                midi.scanForDevices();
                return fake.echoed(port) >= int(fake.sent(port).size());
            },
            20000);
    }
    // Scans until `more` probes were sent after the first `from`: what they judge is judged by then.
    bool scanUntilProbes(int from, int more)
    {
        return fake.waitUntil(
            [&] {
                midi.scanForDevices();
                return fake.probes(port) >= from + more;
            },
            30000);
    }

    const std::string port;
    miditest::FakeMidi backend;
    vynmidi::FakeBackend& fake = backend.fake;
    miditest::LogCapture log;
    boost::shared_ptr<miditest::RecordingUser> user;
    std::atomic<int> loops{0}; // loops told
    Midi midi;
};

// The thru returns the lamps and faders, never the probe: none of it may act, and a hand's move
// after it still does.
TEST(ThruWithoutSystemExclusive, WhatComesBackNeverActs)
{
    for (int delayMs : {0, 5, 200}) {
        SCOPED_TRACE("echo after " + std::to_string(delayMs) + " ms");
        BoundSurface surface("Echo:Echo MIDI 1", delayMs, false);
        const std::string& port = surface.port;
        vynmidi::FakeBackend& fake = surface.fake;
        Midi& midi = surface.midi;
        const auto& user = surface.user;
        ASSERT_TRUE(surface.bound());
        sendLampsAndFaders(*user);
        const int returning = int(fake.sent(port).size());
        ASSERT_TRUE(fake.waitUntil([&] { return fake.echoed(port) >= returning; }, 20000))
            << "came back: " << fake.echoed(port) << " of " << returning;
        EXPECT_TRUE(fake.deliver(port, {0xE3, 0x00, 0x50}));
        ASSERT_TRUE(scanUntilMove(fake, midi, user, "fn:7,3,2048")) << "the hand's move did not arrive";
        // Until probes sent after all that came back have had their time: what is held is judged.
        ASSERT_TRUE(surface.scanUntilProbes(fake.probes(port), 2));
        EXPECT_EQ(movesOf(user->take()), Events{"fn:7,3,2048"}) << "what came back was taken as moves";
    }
}

// A surface that echoes is bound; another program connects the program's output to its input.
// The loop is found and broken, and one move of the hand reaches the user once, the updates the
// program sends for it going round nothing.
TEST(LoopBesideAnEchoingSurface, IsFoundAndBrokenAndAMoveActsOnce)
{
    BoundSurface rig("Echo:Echo MIDI 1", 0);
    const std::string& port = rig.port;
    vynmidi::FakeBackend& fake = rig.fake;
    const auto& user = rig.user;
    std::atomic<int>& loops = rig.loops;
    Midi& midi = rig.midi;
    ASSERT_EQ(user->take(), (Events{"port:" + port, "connected"}));
    sendLampsAndFaders(*user);
    ASSERT_TRUE(rig.scanUntilAllBack());
    ASSERT_TRUE(fake.connectOwnLoop()) << "the program's own ports are not listed";
    EXPECT_TRUE(fake.waitUntil(
        [&] {
            midi.scanForDevices();
            return !fake.ownLoopConnected() && loops > 0;
        },
        10000))
        << "loop connected: " << fake.ownLoopConnected() << ", told: " << loops
        << ", gone round: " << fake.loopedRound();
    // The hand moves fader 3; the program sends the fader back, as a binding does.
    EXPECT_TRUE(fake.deliver(port, {0xE3, 0x00, 0x50}));
    ASSERT_TRUE(scanUntilMove(fake, midi, user, "fn:7,3,2048"));
    user->setControlSurfaceFn(MidiFnFader, 3, 2048);
    user->setControlSurfaceFn(MidiFnMute, 3, 0);
    ASSERT_TRUE(fake.waitUntil([&] { return fake.echoed(port) >= int(fake.sent(port).size()); }, 20000));
    EXPECT_TRUE(fake.deliver(port, {0xE3, 0x00, 0x60}));
    ASSERT_TRUE(scanUntilMove(fake, midi, user, "fn:7,3,4096"));
    EXPECT_EQ(movesOf(user->take()), (Events{"fn:7,3,2048", "fn:7,3,4096"})) << "an update went round as a move";
    midi.closeAll();
}

// A surface that returns each message it is sent twice (a thru doubling them), after 0 and 200
// ms: let go once as a loop beside its echo, then kept bound, its ports opened no more; nothing
// it returns acts, no loop is told, and a hand's move acts once. A loop made beside it later is
// still found and broken.
TEST(DoublingSurface, StaysBoundAndNothingItReturnsActs)
{
    for (int delayMs : {0, 200}) {
        SCOPED_TRACE("echo after " + std::to_string(delayMs) + " ms");
        BoundSurface rig("Echo:Echo MIDI 1", -1);
        const std::string& port = rig.port;
        vynmidi::FakeBackend& fake = rig.fake;
        Midi& midi = rig.midi;
        const auto& user = rig.user;
        ASSERT_TRUE(rig.bound());
        fake.setEcho(port, true, delayMs, true, 2);
        sendLampsAndFaders(*user);
        // Long enough for the loop beside the echo to be let go and the fresh ports judged.
        const auto probesFrom = [&](int from, int more) { return rig.scanUntilProbes(from, more); };
        ASSERT_TRUE(probesFrom(0, 6)) << "probes: " << fake.probes(port);
        user->take();
        const int probes = fake.probes(port);
        sendLampsAndFaders(*user, 50);
        ASSERT_TRUE(probesFrom(probes, 4)) << "probes: " << fake.probes(port);
        EXPECT_TRUE(fake.deliver(port, {0xE3, 0x00, 0x50}));
        ASSERT_TRUE(scanUntilMove(fake, midi, user, "fn:7,3,2048")) << "the hand's move did not arrive";
        ASSERT_TRUE(probesFrom(fake.probes(port), 2));
        const Events events = user->take();
        EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("port:", 0) == 0; }), 0)
            << "the surface's ports were opened again";
        EXPECT_EQ(movesOf(events), Events{"fn:7,3,2048"}) << "what came back acted";
        EXPECT_EQ(rig.loops, 0) << "a loop was told";
        EXPECT_EQ(fake.openInputs(port), 1);
        // A loop another program makes beside it is a copy more: found, broken and told once.
        ASSERT_TRUE(fake.connectOwnLoop()) << "the program's own ports are not listed";
        sendLampsAndFaders(*user, 100);
        EXPECT_TRUE(fake.waitUntil(
            [&] {
                midi.scanForDevices();
                return !fake.ownLoopConnected() && rig.loops > 0;
            },
            20000))
            << "loop connected: " << fake.ownLoopConnected() << ", told: " << rig.loops;
        EXPECT_TRUE(fake.deliver(port, {0xE3, 0x00, 0x60}));
        ASSERT_TRUE(scanUntilMove(fake, midi, user, "fn:7,3,4096"));
        ASSERT_TRUE(probesFrom(fake.probes(port), 2));
        EXPECT_EQ(movesOf(user->take()), Events{"fn:7,3,4096"}) << "what went round acted";
        EXPECT_EQ(rig.loops, 1);
    }
}

// Fader 3 at `value` as the surface sends it.
std::vector<uint8_t> fader3(int value)
{
    const int v = value + 8192;
    return {0xE3, uint8_t(v & 0x7F), uint8_t((v >> 7) & 0x7F)};
}

std::string fader3Move(int value) { return "fn:7,3," + std::to_string(value); }

// A surface that returns all it is sent 200 ms later; a button pressed twice 300 ms apart, the
// program switching its lamp on and off after each release as a binding does, three times: the
// second press comes soon after the first lamp came back, equal to it, and acts all the same.
// Each press and release reaches the user once, in order, and no lamp that came back does.
TEST(LateEchoingSurface, APressSoonAfterItsLampCameBackActs)
{
    BoundSurface rig("Echo:Echo MIDI 1", 200);
    const std::string& port = rig.port;
    vynmidi::FakeBackend& fake = rig.fake;
    Midi& midi = rig.midi;
    const auto& user = rig.user;
    ASSERT_TRUE(rig.bound());
    sendLampsAndFaders(*user);
    ASSERT_TRUE(rig.scanUntilAllBack());
    user->take();
    Events expected;
    const auto pressAndLamp = [&](bool lampOn) {
        const size_t before = movesOf(user->events()).size();
        EXPECT_TRUE(fake.deliver(port, {0x90, 0x10, 0x7F}));
        EXPECT_TRUE(fake.deliver(port, {0x90, 0x10, 0x00}));
        expected.insert(expected.end(), {"fn:2,0,1", "fn:2,0,0"});
        const bool arrived = fake.waitUntil(
            [&] {
                midi.scanForDevices();
                return movesOf(user->events()).size() >= before + 2;
            },
            10000);
        user->setControlSurfaceFn(MidiFnMute, 0, lampOn ? 1 : 0);
        return arrived;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(pressAndLamp(true)) << ::testing::PrintToString(movesOf(user->events()));
        // The lamp comes back 200 ms after it left; the hand presses again 100 ms later.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(pressAndLamp(false)) << ::testing::PrintToString(movesOf(user->events()));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // Until probes sent after the last lamp have had their time: what is held is judged.
    ASSERT_TRUE(rig.scanUntilProbes(fake.probes(port), 2));
    EXPECT_EQ(movesOf(user->take()), expected);
}

// A surface that returns nothing, bound, its probes judged not back.
struct SilentSurface : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(surface.bound());
        // The scanner probes again once the probe sent at binding is judged.
        ASSERT_TRUE(fake.waitUntil(
            [&] {
                midi.scanForDevices();
                return fake.probes(port) >= 2;
            },
            20000))
            << "probes: " << fake.probes(port);
    }

    BoundSurface surface{"Surf:Surf MIDI 1", -1};
    const std::string& port = surface.port;
    vynmidi::FakeBackend& fake = surface.fake;
    Midi& midi = surface.midi;
    const boost::shared_ptr<miditest::RecordingUser>& user = surface.user;
};

// The program moved fader 3 through positions; the hand moves it through the same ones and
// between them. No message waits behind one equal to a position sent: each between reaches the
// user as it arrives, one equal to what was sent is superseded by the next, and another
// control's press passes while one is held.
TEST_F(SilentSurface, AFaderBurstThroughPositionsSentNeverStalls)
{
    for (int i = 0; i < 20; ++i)
        user->setControlSurfaceFn(MidiFnFader, 3, int16_t(64 * i));
    ASSERT_EQ(miditest::hex(fake.sent(port).back()), miditest::hex(fader3(64 * 19)));
    Events expected;
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE("position " + std::to_string(i));
        ASSERT_TRUE(fake.deliver(port, fader3(64 * i)));
        if (i == 19) {
            // Mute of strip 2 pressed while fader 3's last position sent is held.
            ASSERT_TRUE(fake.deliver(port, {0x90, 0x12, 0x7F}));
            expected.push_back("fn:2,2,1");
            EXPECT_EQ(movesOf(user->events()), expected) << "another control waited behind a held fader";
        }
        ASSERT_TRUE(fake.deliver(port, fader3(64 * i + 1)));
        expected.push_back(fader3Move(64 * i + 1));
        // Handed over on the input thread as it arrived: no wait at all.
        EXPECT_EQ(movesOf(user->events()), expected) << "the burst stalled";
    }
    for (int i = 0; i < 3; ++i)
        midi.scanForDevices();
    EXPECT_EQ(movesOf(user->take()), expected);
}

// A button pressed and released twice within a second, its lamp sent on and off each time as a
// binding does: each press and release acts once, in order, well before a probe's full wait.
TEST_F(SilentSurface, APressEqualToALampSentActsWithoutAProbesFullWait)
{
    Events expected;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        user->setControlSurfaceFn(MidiFnSelect, 2, 1);
        user->setControlSurfaceFn(MidiFnSelect, 2, 0);
        const auto pressed = std::chrono::steady_clock::now();
        ASSERT_TRUE(fake.deliver(port, {0x90, 0x1A, 0x7F}));
        ASSERT_TRUE(fake.deliver(port, {0x90, 0x1A, 0x00}));
        expected.push_back("fn:3,2,1");
        expected.push_back("fn:3,2,0");
        ASSERT_TRUE(fake.waitUntil([&] { return movesOf(user->events()).size() >= expected.size(); }, 10000))
            << "the press did not act";
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
        // A probe's full wait is 500 ms; on a port judged clean a held message waits 100 ms.
        EXPECT_LT(took.count(), 450) << "the press waited a probe's full wait";
        EXPECT_EQ(movesOf(user->events()), expected);
    }
    for (int i = 0; i < 3; ++i)
        midi.scanForDevices();
    EXPECT_EQ(movesOf(user->take()), expected);
}

// The surface returns nothing; a refresh went out, then a fader's update, and a while later
// another program wires the program's output to its input as the same refresh goes out again,
// the fader now where the update put it. What comes back matches the first refresh as well as
// the second, and the update as well as the second refresh's copy of it: none of it acts, the
// loop is found and broken, and a hand's move acts once.
TEST_F(SilentSurface, ALoopReturningARefreshSentBeforeToo)
{
    sendLampsAndFaders(*user);
    // No scan meanwhile: no probe judges what was sent, which stays awaited.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    user->setControlSurfaceFn(MidiFnFader, 3, 2048);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(fake.connectOwnLoop()) << "the program's own ports are not listed";
    sendLampsAndFaders(*user);
    user->setControlSurfaceFn(MidiFnFader, 3, 2048);
    ASSERT_TRUE(fake.waitUntil(
        [&] {
            midi.scanForDevices();
            return !fake.ownLoopConnected() && surface.loops > 0;
        },
        10000))
        << "loop connected: " << fake.ownLoopConnected() << ", told: " << surface.loops
        << ", gone round: " << fake.loopedRound();
    EXPECT_TRUE(fake.deliver(port, fader3(-4096)));
    ASSERT_TRUE(scanUntilMove(fake, midi, user, fader3Move(-4096)));
    EXPECT_EQ(movesOf(user->take()), Events{fader3Move(-4096)}) << "what went round acted";
}

// The user answers each fader move with the switcher's own position, a little off the hand's
// (as a switcher's gain steps round it), as a binding does.
class SteppingUser : public miditest::RecordingUser {
public:
    void onControlSurfaceFn(MidiControlSurfaceFn fn, uint8_t channel, int16_t value) override
    {
        miditest::RecordingUser::onControlSurfaceFn(fn, channel, value);
        if (fn == MidiFnFader)
            setControlSurfaceFn(fn, channel, int16_t(value / 40 * 40 + 39));
    }
};

// A surface that returns all it is sent 200 ms later: a burst of fader moves, the program
// answering each, then the hand stops. What reached the user are the hand's moves in order (one
// equal to an answer on its way back may be superseded), the last one included, and nothing
// that came back after it ever does: the fader settles.
TEST(LateEchoingSurface, AfterABurstNothingComesBackAsAMove)
{
    BoundSurface surface("Echo:Echo MIDI 1", 200, true, boost::make_shared<SteppingUser>());
    const std::string& port = surface.port;
    vynmidi::FakeBackend& fake = surface.fake;
    Midi& midi = surface.midi;
    const auto& user = surface.user;
    miditest::LogCapture& log = surface.log;
    ASSERT_TRUE(surface.bound());
    // Known to return what it is sent: the probe came back on the port opened again.
    ASSERT_TRUE(fake.waitUntil(
        [&] {
            midi.scanForDevices();
            const auto logged = log.take();
            return std::any_of(logged.begin(), logged.end(), [](const std::string& l) {
                return l.find("returns what is sent to it") != std::string::npos;
            });
        },
        20000))
        << "the port was not known to echo";
    user->take();
    Events hand;
    int value = -4000;
    for (int batch = 0; batch < 12; ++batch) {
        const int before = int(fake.sent(port).size());
        for (int i = 0; i < 25; ++i, value += 7) {
            ASSERT_TRUE(fake.deliver(port, fader3(value)));
            hand.push_back(fader3Move(value));
        }
        midi.scanForDevices();
        // The next batch goes on while this one's answers come back.
        ASSERT_TRUE(fake.waitUntil([&] { return fake.echoed(port) >= before; }, 20000));
    }
    // Silence: everything sent came back, and the scans' probes since then were judged.
    const int probes = fake.probes(port);
    ASSERT_TRUE(fake.waitUntil(
        [&] {
            midi.scanForDevices();
            return fake.echoed(port) >= int(fake.sent(port).size()) && fake.probes(port) >= probes + 2;
        },
        20000))
        << "came back: " << fake.echoed(port) << " of " << fake.sent(port).size();
    const Events moves = movesOf(user->take());
    auto next = hand.begin();
    for (const std::string& m : moves) {
        next = std::find(next, hand.end(), m);
        ASSERT_NE(next, hand.end()) << m << " is no move of the hand, or came again; moves: "
                                    << ::testing::PrintToString(moves);
        ++next;
    }
    EXPECT_EQ(next, hand.end()) << "the hand's last move did not reach the user";
    EXPECT_GE(moves.size(), hand.size() * 3 / 4) << "most of the hand's moves were lost";
}

// What returns beside a surface that echoes, known to echo by then: the program's output wired to
// its input (quiet meanwhile), or another program's output reaching the input right after a
// refresh whose echoes are still on their way, or the output wired to the input as a refresh goes
// out (the loop returning it well before the surface does). Each is told once as a loop, the surface is bound
// again with its echoes set aside (and not logged as echoing again), nothing that came back acts,
// and a hand's move acts once.
TEST(ReturnsBesideAnEchoingSurface, AreToldOnceAsALoopAndNothingSentActs)
{
    ensureApp();
    const std::string port = "Echo:Echo MIDI 1";
    const std::string echoing = "warning:MIDI port \"" + port + "\" returns what is sent to it; what comes back is set aside";
    struct Case {
        const char* name;
        bool anotherProgram; // else the program's own output wired to its input
        int delayMs;
        bool refreshAsItForms = false; // a refresh goes out as the loop forms: it returns by both paths
    };
    for (const Case& c : {Case{"own output wired to the input", false, 0}, Case{"own output wired to the input", false, 200},
                          Case{"own output wired to the input as a refresh goes out", false, 0, true},
                          Case{"own output wired to the input as a refresh goes out", false, 200, true},
                          Case{"another program's output", true, 0}, Case{"another program's output", true, 200}}) {
        SCOPED_TRACE(std::string(c.name) + ", echo after " + std::to_string(c.delayMs) + " ms");
        BoundSurface rig(port, c.delayMs);
        vynmidi::FakeBackend& fake = rig.fake;
        miditest::LogCapture& log = rig.log;
        const auto& user = rig.user;
        std::atomic<int>& loops = rig.loops;
        Midi& midi = rig.midi;
        ASSERT_EQ(user->take(), (Events{"port:" + port, "connected"}));
        sendLampsAndFaders(*user);
        ASSERT_TRUE(fake.waitUntil(
            [&] {
                midi.scanForDevices();
                const auto logged = log.take();
                return std::count(logged.begin(), logged.end(), echoing) > 0;
            },
            20000))
            << "the surface is not known to echo";
        if (c.anotherProgram) {
            sendLampsAndFaders(*user);
            EXPECT_TRUE(fake.deliver(port, vynmidi::loopProbe(0x0ABCDEF, 3)));
        } else {
            ASSERT_TRUE(fake.connectOwnLoop()) << "the program's own ports are not listed";
            if (c.refreshAsItForms)
                sendLampsAndFaders(*user, 50); // faders moved since: nothing equal came back before
        }
        ASSERT_TRUE(fake.waitUntil(
            [&] {
                midi.scanForDevices();
                return !fake.ownLoopConnected() && loops > 0 && fake.echoed(port) >= int(fake.sent(port).size());
            },
            10000))
            << "loop connected: " << fake.ownLoopConnected() << ", told: " << loops
            << ", gone round: " << fake.loopedRound();
        EXPECT_TRUE(fake.deliver(port, {0xE3, 0x00, 0x50}));
        ASSERT_TRUE(scanUntilMove(fake, midi, user, "fn:7,3,2048"));
        // Until a probe of the bound session has had its time: what it tells by then is told.
        ASSERT_TRUE(rig.scanUntilProbes(fake.probes(port), 2));
        EXPECT_EQ(movesOf(user->take()), Events{"fn:7,3,2048"}) << "what came back acted";
        EXPECT_EQ(loops, 1);
        EXPECT_EQ(fake.openInputs(port), 1);
        const auto logged = log.take();
        EXPECT_EQ(std::count(logged.begin(), logged.end(), echoing), 0) << "the port was taken for a new one";
        midi.closeAll();
    }
}

} // namespace
