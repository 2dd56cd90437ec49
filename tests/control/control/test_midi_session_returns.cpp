// What comes back of what the program sends, on paths the echo watch does not judge by its
// probe alone: a surface's thru that returns channel messages but filters system exclusive (the
// probe never comes back), and a loop another program made beside a surface that echoes.
#include "MidiTestSupport.h"

#include <QCoreApplication>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <algorithm>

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

Events movesOf(const Events& events)
{
    Events moves;
    for (const std::string& e : events)
        if (e.rfind("fn:", 0) == 0)
            moves.push_back(e);
    return moves;
}

// A refresh of lamps and faders as a binding sends it: lamps switched off come back as releases.
void sendLampsAndFaders(MidiControlSurfaceUser& user)
{
    for (uint8_t c = 0; c < 4; ++c) {
        user.setControlSurfaceFn(MidiFnFader, c, int16_t(100 * c));
        user.setControlSurfaceFn(MidiFnMute, c, 0);
        user.setControlSurfaceFn(MidiFnSelect, c, 0);
    }
    user.setControlSurfaceFn(MidiFnBank, 0, 0); // the display: system exclusive
}

// Scans until `move` reached the user; what the surface returned before it has been judged then.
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

// The thru returns the lamps and faders, never the probe: none of it may act, and a hand's move
// after it still does.
TEST(ThruWithoutSystemExclusive, WhatComesBackNeverActs)
{
    ensureApp();
    const std::string port = "Echo:Echo MIDI 1";
    for (int delayMs : {0, 5, 200}) {
        SCOPED_TRACE("echo after " + std::to_string(delayMs) + " ms");
        miditest::FakeMidi backend;
        vynmidi::FakeBackend& fake = backend.fake;
        miditest::LogCapture log;
        fake.plug(port);
        fake.setEcho(port, true, delayMs, false);
        auto user = boost::make_shared<miditest::RecordingUser>();
        user->setMapping(new MidiMapMackieControl);
        Midi midi;
        midi.open(user);
        midi.scanForDevices();
        ASSERT_EQ(user->take(), (Events{"port:" + port, "connected"}));
        sendLampsAndFaders(*user);
        const int returning = int(fake.sent(port).size()) - 1; // the display does not come back
        ASSERT_TRUE(fake.waitUntil([&] { return fake.echoed(port) >= returning; }, 20000))
            << "came back: " << fake.echoed(port) << " of " << returning;
        EXPECT_TRUE(fake.deliver(port, {0xE3, 0x00, 0x50}));
        ASSERT_TRUE(scanUntilMove(fake, midi, user, "fn:7,3,2048")) << "the hand's move did not arrive";
        EXPECT_EQ(movesOf(user->take()), Events{"fn:7,3,2048"}) << "what came back was taken as moves";
        midi.closeAll();
    }
}

// A surface that echoes what it receives after `delayMs`, bound alone by one scan; the loops
// told are counted.
struct EchoingSurfaceBound {
    static constexpr const char* port = "Echo:Echo MIDI 1";
    explicit EchoingSurfaceBound(int delayMs)
    {
        ensureApp();
        backend.fake.plug(port);
        backend.fake.setEcho(port, true, delayMs);
        user->setMapping(new MidiMapMackieControl);
        QObject::connect(user.get(), &MidiControlSurfaceUser::midiLoopFound, [this] { ++loops; });
        midi.open(user);
        midi.scanForDevices();
    }
    ~EchoingSurfaceBound() { midi.closeAll(); }

    miditest::FakeMidi backend;
    miditest::LogCapture log;
    boost::shared_ptr<miditest::RecordingUser> user = boost::make_shared<miditest::RecordingUser>();
    std::atomic<int> loops{0};
    Midi midi;
};

// A surface that echoes is bound; another program connects the program's output to its input.
// The loop is found and broken, and one move of the hand reaches the user once, the updates the
// program sends for it going round nothing.
TEST(LoopBesideAnEchoingSurface, IsFoundAndBrokenAndAMoveActsOnce)
{
    EchoingSurfaceBound rig(0);
    const std::string port = EchoingSurfaceBound::port;
    vynmidi::FakeBackend& fake = rig.backend.fake;
    const auto& user = rig.user;
    std::atomic<int>& loops = rig.loops;
    Midi& midi = rig.midi;
    ASSERT_EQ(user->take(), (Events{"port:" + port, "connected"}));
    sendLampsAndFaders(*user);
    ASSERT_TRUE(fake.waitUntil(
        [&] {
            midi.scanForDevices();
            return fake.echoed(port) >= int(fake.sent(port).size());
        },
        20000));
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

// What returns beside a surface that echoes, known to echo by then: the program's output wired to
// its input (quiet meanwhile), or another program's output reaching the input right after a
// refresh whose echoes are still on their way. Each is told once as a loop, the surface is bound
// again with its echoes set aside (and not logged as echoing again), nothing that came back acts,
// and a hand's move acts once.
TEST(ReturnsBesideAnEchoingSurface, AreToldOnceAsALoopAndNothingSentActs)
{
    ensureApp();
    const std::string port = EchoingSurfaceBound::port;
    const std::string echoing = "warning:MIDI port \"" + port + "\" returns what is sent to it; what comes back is set aside";
    struct Case {
        const char* name;
        bool anotherProgram; // else the program's own output wired to its input
        int delayMs;
    };
    for (const Case& c : {Case{"own output wired to the input", false, 0}, Case{"own output wired to the input", false, 200},
                          Case{"another program's output", true, 0}, Case{"another program's output", true, 200}}) {
        SCOPED_TRACE(std::string(c.name) + ", echo after " + std::to_string(c.delayMs) + " ms");
        EchoingSurfaceBound rig(c.delayMs);
        vynmidi::FakeBackend& fake = rig.backend.fake;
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
        const int probes = fake.probes(port);
        ASSERT_TRUE(fake.waitUntil(
            [&] {
                midi.scanForDevices();
                return fake.probes(port) >= probes + 2;
            },
            20000));
        EXPECT_EQ(movesOf(user->take()), Events{"fn:7,3,2048"}) << "what came back acted";
        EXPECT_EQ(loops, 1);
        EXPECT_EQ(fake.openInputs(port), 1);
        const auto logged = log.take();
        EXPECT_EQ(std::count(logged.begin(), logged.end(), echoing), 0) << "the port was taken for a new one";
        midi.closeAll();
    }
}

} // namespace
