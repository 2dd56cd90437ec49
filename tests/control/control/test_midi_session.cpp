// MIDI sessions and the scanner on the fake back-end: a surface is found within one scan; plug,
// unplug, replacement, through and own ports (also as the list changes under a bound session),
// which output goes with which input, input-only devices, a replaced and a closed user,
// receiving, a send that fails (the port gone) closing the session at the next scan, and what the
// user hears of each way its surface is lost. One test runs the controller's real thread and timer.
#include "MidiTestSupport.h"
#include "VynMidiAlsaAnnouncements.h"

#include <alsa/asoundlib.h>

#include <QCoreApplication>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace {

using miditest::RecordingUser;

void ensureApp()
{
    static int argc = 1;
    static char name[] = "test_control_midi";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}
using Events = std::vector<std::string>;

struct Scanner : ::testing::Test {
    Scanner()
    {
        user = boost::make_shared<RecordingUser>();
        user->setMapping(new MidiMapMackieControl);
    }
    ~Scanner() override { midi.closeAll(); }
    miditest::FakeMidi backend;
    vynmidi::FakeBackend& fake = backend.fake;
    Midi midi;
    boost::shared_ptr<RecordingUser> user;
};

TEST_F(Scanner, NoDeviceOpensNothingAndReportsNothing)
{
    midi.open(user);
    midi.scanForDevices();
    midi.scanForDevices();
    EXPECT_EQ(midi.sessionCount(), 0u);
    EXPECT_TRUE(user->events().empty());
    // Only ports nobody may use.
    fake.plug("Midi Through:Midi Through Port-0 14:0");
    fake.plug("RtMidi Output Client:RtMidi Output 130:0");
    midi.scanForDevices();
    EXPECT_EQ(midi.sessionCount(), 0u);
    EXPECT_TRUE(user->events().empty());
    // The MIDI service itself failing is no different.
    fake.failCreate(true);
    fake.plug("X-Touch:X-Touch MIDI 1 20:0");
    midi.scanForDevices();
    EXPECT_EQ(midi.sessionCount(), 0u);
    fake.failCreate(false);
    midi.scanForDevices();
    EXPECT_EQ(midi.sessionCount(), 1u);
}

TEST_F(Scanner, ASurfaceIsFoundWithinOneScanSkippingThroughAndOwnPorts)
{
    fake.plug("Midi Through:Midi Through Port-0 14:0");
    fake.plug("Other:Other out 24:0", false, true); // a destination of another device, listed first
    fake.plug("X-Touch:X-Touch MIDI 1 20:0");
    midi.open(user);
    EXPECT_EQ(fake.openInputs("X-Touch:X-Touch MIDI 1 20:0"), 0);
    midi.scanForDevices();
    EXPECT_EQ(user->take(), (Events{"port:X-Touch:X-Touch MIDI 1 20:0", "connected"}));
    EXPECT_EQ(fake.openInputs("X-Touch:X-Touch MIDI 1 20:0"), 1);
    EXPECT_EQ(fake.openOutputs("X-Touch:X-Touch MIDI 1 20:0"), 1);
    EXPECT_EQ(fake.openOutputs("Other:Other out 24:0"), 0);
    EXPECT_EQ(fake.openInputs("Midi Through:Midi Through Port-0 14:0"), 0);
    // The next scans keep it.
    midi.scanForDevices();
    midi.scanForDevices();
    EXPECT_TRUE(user->events().empty());
    EXPECT_EQ(midi.sessionCount(), 1u);
}

TEST_F(Scanner, UnplugClosesAndPlugReopensWithinOneScanEach)
{
    const std::string port = "Surface:Surface 1";
    fake.plug(port);
    midi.open(user);
    midi.scanForDevices();
    user->take();
    fake.unplug(port);
    midi.scanForDevices();
    EXPECT_EQ(user->take(), (Events{"disconnected", "port:"}));
    EXPECT_EQ(midi.sessionCount(), 0u);
    fake.plug(port);
    midi.scanForDevices();
    EXPECT_EQ(user->take(), (Events{"port:" + port, "connected"}));
    EXPECT_EQ(fake.openInputs(port), 1);
}

TEST_F(Scanner, AnUnpluggedFirstDeviceIsReplacedByTheNextInTheSameScan)
{
    fake.plug("A:A 1");
    fake.plug("B:B 1");
    midi.open(user);
    midi.scanForDevices();
    EXPECT_EQ(user->take(), (Events{"port:A:A 1", "connected"}));
    EXPECT_EQ(fake.openInputs("B:B 1"), 0);
    fake.unplug("A:A 1");
    midi.scanForDevices();
    EXPECT_EQ(user->take(), (Events{"disconnected", "port:", "port:B:B 1", "connected"}));
    EXPECT_EQ(fake.openInputs("B:B 1"), 1);
    EXPECT_EQ(fake.openOutputs("B:B 1"), 1);
}

// The program's own ports are listed while they are open (as JACK and ALSA list them), first, as
// a port slot freed by a closed surface is taken again. Through every change of the list under a
// bound session (a client added, closed, renamed, the surface closed beside another one, the
// service restarted) the session's input and output are the bound surface's, never the program's
// own, and what the user answers reaches the bound surface only.
TEST_F(Scanner, TheProgramsOwnPortsAreNeverOpenedWhateverChangesUnderABoundSession)
{
    const std::string ownInput = "RtMidi Input Client:RtMidi Input";
    const std::string ownOutput = "RtMidi Output Client:RtMidi Output";
    user->echo = true;
    std::string boundTo;
    const auto boundOnlyTo = [&](const std::string& port) {
        EXPECT_EQ(fake.openInputs(port), 1) << port;
        EXPECT_EQ(fake.openOutputs(port), 1) << port;
        EXPECT_EQ(fake.openOutputs(ownInput), 0) << "the program's output opened on its own input";
        EXPECT_EQ(fake.openInputs(ownOutput), 0) << "the program's input opened on its own output";
        fake.clearSent(port);
        fake.clearSent(ownInput);
        EXPECT_TRUE(fake.deliver(port, {0x90, 0x08, 0x7F}));
        // Equal to what was sent a moment ago: held until the probe after it shows no loop.
        EXPECT_TRUE(fake.waitUntil([&] { return !fake.sent(port).empty(); }, 10000));
        EXPECT_EQ(miditest::hex(fake.sent(port)), (Events{"90 08 7F"})) << port;
        EXPECT_TRUE(fake.sent(ownInput).empty());
        user->take();
    };
    fake.plug("A:A 1");
    midi.open(user);
    midi.scanForDevices();
    EXPECT_EQ(user->take(), (Events{"port:A:A 1", "connected"}));
    boundOnlyTo("A:A 1");

    // Another client added, and one closed: the session stays.
    fake.plug("B:B 1");
    fake.plug("C:C 1");
    midi.scanForDevices();
    fake.unplug("C:C 1");
    midi.scanForDevices();
    EXPECT_TRUE(user->events().empty());
    boundOnlyTo("A:A 1");

    // The surface renamed: it is another port now, listed after B.
    fake.unplug("A:A 1");
    fake.plug("A2:A2 1");
    midi.scanForDevices();
    EXPECT_EQ(user->take(), (Events{"disconnected", "port:", "port:B:B 1", "connected"}));
    boundOnlyTo("B:B 1");

    // The surface closed beside another client: the other one is bound, both ways.
    fake.unplug("B:B 1");
    midi.scanForDevices();
    EXPECT_EQ(user->take(), (Events{"disconnected", "port:", "port:A2:A2 1", "connected"}));
    boundOnlyTo("A2:A2 1");

    // The service restarted.
    fake.stopService();
    midi.scanForDevices();
    fake.startService();
    midi.scanForDevices();
    EXPECT_EQ(user->take(), (Events{"disconnected", "port:", "port:A2:A2 1", "connected"}));
    boundOnlyTo("A2:A2 1");
}

TEST_F(Scanner, AnInputOnlyDeviceDrivesTheUserAndUpdatesAreDropped)
{
    const std::string port = "Pads:Pads 1";
    fake.plug(port, true, false);
    fake.plug("Speaker:Speaker 1", false, true); // another device's destination
    midi.open(user);
    midi.scanForDevices();
    EXPECT_EQ(user->take(), (Events{"port:" + port, "connected"}));
    EXPECT_EQ(fake.openOutputs("Speaker:Speaker 1"), 0);
    EXPECT_TRUE(fake.deliver(port, {0x90, 0x10, 0x00}));
    EXPECT_EQ(user->take(), (Events{"fn:2,0,0"}));
    user->setControlSurfaceFn(MidiFnFader, 0, 0);
    EXPECT_TRUE(fake.sent("Speaker:Speaker 1").empty());
    midi.scanForDevices();
    EXPECT_EQ(midi.sessionCount(), 1u);
}

TEST_F(Scanner, ReceivedMessagesAreDecodedAndUpdatesEncoded)
{
    const std::string port = "Surface:Surface 1";
    fake.plug(port);
    midi.open(user);
    midi.scanForDevices();
    user->take();
    fake.deliver(port, {0xE2, 0x00, 0x40});
    fake.deliver(port, {0x80, 0x08, 0x00}); // note off: dropped
    fake.deliver(port, {0xB0, 0x11, 0x41});
    fake.deliver(port, {0xFE});             // active sensing: delivered, not decoded
    EXPECT_EQ(user->take(), (Events{"fn:7,2,0", "fn:8,1,-1"}));
    user->setControlSurfaceFn(MidiFnBank, 0, 7);
    user->setControlSurfaceFn(MidiFnSolo, 8, 1); // no such LED
    EXPECT_EQ(miditest::hex(fake.sent(port)), (Events{"B0 4B 30", "B0 4A 37"}));
    // A user that answers on the input thread (its own lock, then the user's) does not block.
    fake.clearSent(port);
    user->echo = true;
    fake.deliver(port, {0x90, 0x08, 0x7F});
    EXPECT_EQ(miditest::hex(fake.sent(port)), (Events{"90 08 7F"}));
    // Without a map nothing is decoded or sent.
    user->setMapping(nullptr);
    fake.clearSent(port);
    fake.deliver(port, {0x90, 0x08, 0x7F});
    user->setControlSurfaceFn(MidiFnFader, 0, 0);
    EXPECT_EQ(user->take(), (Events{"fn:1,0,1"}));
    EXPECT_TRUE(fake.sent(port).empty());
}

// A surface that sends the moment its input port opens, before the user has been told of it (on
// the opening thread) or while it is being told (from a thread of its own): the user gets every
// message, after the port name and the connection, in the order sent.
TEST_F(Scanner, WhatASurfaceSendsTheMomentItsPortOpensReachesTheUserInOrderOnceItIsTold)
{
    const std::string port = "Surface:Surface 1";
    fake.plug(port);
    fake.setOpenHook(port, [&] {
        fake.deliver(port, {0xE1, 0x7F, 0x7F});
        fake.deliver(port, {0x90, 0x2F, 0x00});
    });
    midi.open(user);
    midi.scanForDevices();
    EXPECT_EQ(user->take(), (Events{"port:" + port, "connected", "fn:7,1,8191", "fn:6,1,0"}));
    // Later messages go straight through.
    EXPECT_TRUE(fake.deliver(port, {0x90, 0x2E, 0x00}));
    EXPECT_EQ(user->take(), (Events{"fn:6,0,0"}));

    midi.close(user);
    midi.scanForDevices();
    user->take();
    const int count = 100; // as many as the library's input queue holds
    std::thread surface;
    fake.setOpenHook(port, [&] {
        surface = std::thread([&] {
            for (int i = 0; i < count; ++i)
                fake.deliver(port, {0xE0, uint8_t(i & 0x7F), uint8_t(i >> 7)});
        });
    });
    midi.open(user);
    midi.scanForDevices();
    ASSERT_TRUE(surface.joinable());
    surface.join();
    Events expected{"port:" + port, "connected"};
    for (int i = 0; i < count; ++i)
        expected.push_back("fn:7,0," + std::to_string(i - 8192));
    EXPECT_EQ(user->take(), expected);
}

// The service refuses new objects right after the surface's input has opened (a busy JACK server
// refuses a client now and then): the session has its output already, and what the surface sent
// as its port opened reaches the user. Had the session failed there, it would have been lost.
TEST_F(Scanner, WhatASurfaceSendsAsItsPortOpensOutlivesTheServiceFailingRightAfter)
{
    const std::string port = "Surface:Surface 1";
    fake.plug(port);
    bool sent = false;
    fake.setOpenHook(port, [&] {
        if (sent)
            return;
        sent = true;
        fake.deliver(port, {0xE1, 0x7F, 0x7F});
        fake.failCreate(true);
    });
    midi.open(user);
    midi.scanForDevices();
    fake.failCreate(false);
    midi.scanForDevices();
    EXPECT_EQ(midi.sessionCount(), 1u);
    EXPECT_EQ(user->take(), (Events{"port:" + port, "connected", "fn:7,1,8191"}));
}

TEST_F(Scanner, AReplacedUserIsClosedAndTheNewOneOpenedInTheSameScan)
{
    fake.plug("Surface:Surface 1");
    midi.open(user);
    midi.scanForDevices();
    user->take();
    auto second = boost::make_shared<RecordingUser>();
    midi.open(second);
    midi.scanForDevices();
    EXPECT_EQ(user->take(), (Events{"disconnected", "port:"}));
    EXPECT_EQ(second->take(), (Events{"port:Surface:Surface 1", "connected"}));
    EXPECT_EQ(fake.openInputs("Surface:Surface 1"), 1);

    midi.close(second);
    midi.scanForDevices();
    EXPECT_EQ(second->take(), (Events{"disconnected", "port:"}));
    EXPECT_EQ(midi.sessionCount(), 0u);
    midi.scanForDevices();
    EXPECT_TRUE(second->events().empty());
    EXPECT_EQ(fake.openInputs("Surface:Surface 1"), 0);
}

// A send that fails (the port vanished under it) drops output at once; the next scan closes
// the session on the scanning thread and, with the device still there, opens a new one.
TEST_F(Scanner, ASendErrorDropsOutputUntilTheNextScanClosesTheSession)
{
    const std::string port = "Surface:Surface 1";
    fake.plug(port);
    midi.open(user);
    midi.scanForDevices();
    user->take();
    fake.failSends(port, true);
    user->setControlSurfaceFn(MidiFnBank, 0, 1); // two messages: the first fails
    fake.failSends(port, false);
    user->setControlSurfaceFn(MidiFnFader, 0, 0);
    EXPECT_TRUE(fake.sent(port).empty());
    EXPECT_TRUE(user->events().empty()); // nothing closed on the sending thread
    midi.scanForDevices();
    EXPECT_EQ(user->take(), (Events{"disconnected", "port:", "port:" + port, "connected"}));
    user->setControlSurfaceFn(MidiFnFader, 0, 0);
    EXPECT_EQ(miditest::hex(fake.sent(port)), (Events{"E0 00 40"}));

    // The port vanishing while sending.
    fake.unplug(port);
    user->setControlSurfaceFn(MidiFnFader, 0, 0);
    midi.scanForDevices();
    EXPECT_EQ(user->take(), (Events{"disconnected", "port:"}));
    EXPECT_EQ(midi.sessionCount(), 0u);
}

// The MIDI service goes away under a bound surface (a JACK server stopped): its stale objects go on
// listing the surface, yet the next scan closes the session, tells the user once and makes nothing
// while they live; once the service is back a scan binds the surface again. An unplugged surface
// is no lost service.
TEST_F(Scanner, ALostServiceIsReportedOnceAndTheSurfaceBoundAgainWhenItIsBack)
{
    const std::string port = "Surface:Surface 1";
    int bound = 0;
    int lost = 0;
    QObject::connect(user.get(), &MidiControlSurfaceUser::controlSurfaceBound, [&] { ++bound; });
    QObject::connect(user.get(), &MidiControlSurfaceUser::midiServiceLost, [&] { ++lost; });
    fake.plug(port);
    midi.open(user);
    midi.scanForDevices();
    fake.unplug(port);
    midi.scanForDevices();
    fake.plug(port);
    midi.scanForDevices();
    EXPECT_EQ(bound, 2);
    EXPECT_EQ(lost, 0);
    user->take();

    fake.stopService();
    midi.scanForDevices();
    EXPECT_EQ(user->take(), (Events{"disconnected", "port:"}));
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(midi.sessionCount(), 0u);
    midi.scanForDevices();
    EXPECT_EQ(lost, 1);
    EXPECT_TRUE(user->take().empty());

    fake.startService();
    midi.scanForDevices();
    EXPECT_EQ(user->take(), (Events{"port:" + port, "connected"}));
    EXPECT_EQ(bound, 3);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(fake.createdBesideLost(), 0);
    fake.deliver(port, {0x90, 0x2F, 0x00});
    EXPECT_EQ(user->take(), (Events{"fn:6,1,0"}));
    user->setControlSurfaceFn(MidiFnFader, 0, 0);
    EXPECT_EQ(miditest::hex(fake.sent(port)), (Events{"E0 00 40"}));
}

// Each way a bound surface is lost tells its user why once the scan that closes its session
// cannot bind it again: its service gone (a JACK server stopped, the ALSA sequencer gone with its
// ports) or only the surface (unplugged, or a send failed on a port since gone). A session that
// the same scan binds again (a failed send, the port still there) tells nothing but the binding.
TEST_F(Scanner, ASurfaceLostTellsItsUserWhatStoppedUnlessTheSameScanBindsItAgain)
{
    const std::string port = "Surface:Surface 1";
    struct Row {
        const char* name;
        std::function<void()> lose, back;
        int serviceLost, surfaceLost;
    };
    const Row rows[] = {
        {"service stopped", [&] { fake.stopService(); }, [&] { fake.startService(); }, 1, 0},
        {"sequencer gone",
         [&] {
             fake.unplug(port);
             fake.failCreate(true, "the ALSA sequencer cannot be opened");
         },
         [&] {
             fake.failCreate(false);
             fake.plug(port);
         },
         1, 0},
        {"surface unplugged", [&] { fake.unplug(port); }, [&] { fake.plug(port); }, 0, 1},
        {"send failed, port gone",
         [&] {
             fake.failSends(port, true);
             user->setControlSurfaceFn(MidiFnFader, 0, 0);
             fake.unplug(port);
         },
         [&] { fake.plug(port); }, 0, 1},
        {"send failed, port there",
         [&] {
             fake.failSends(port, true);
             user->setControlSurfaceFn(MidiFnFader, 0, 0);
         },
         [&] { fake.failSends(port, false); }, 0, 0},
    };
    int bound = 0, serviceLost = 0, surfaceLost = 0;
    QObject::connect(user.get(), &MidiControlSurfaceUser::controlSurfaceBound, [&] { ++bound; });
    QObject::connect(user.get(), &MidiControlSurfaceUser::midiServiceLost, [&] { ++serviceLost; });
    QObject::connect(user.get(), &MidiControlSurfaceUser::controlSurfaceLost, [&] { ++surfaceLost; });
    fake.plug(port);
    midi.open(user);
    midi.scanForDevices();
    ASSERT_EQ(bound, 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bound = serviceLost = surfaceLost = 0;
        row.lose();
        midi.scanForDevices();
        midi.scanForDevices();
        EXPECT_EQ(serviceLost, row.serviceLost);
        EXPECT_EQ(surfaceLost, row.surfaceLost);
        row.back();
        midi.scanForDevices();
        EXPECT_EQ(midi.sessionCount(), 1u);
        EXPECT_EQ(bound, 1);
        EXPECT_EQ(serviceLost + surfaceLost, row.serviceLost + row.surfaceLost) << "told again once bound";
    }
    // A user let go is told nothing of the session it leaves.
    bound = 0;
    midi.close(user);
    fake.unplug(port);
    midi.scanForDevices();
    EXPECT_EQ(serviceLost + surfaceLost, 0);
}

using miditest::LogCapture;

const char kUnavailable[] = "warning:MIDI control surfaces are not available: ";

// A MIDI service that cannot be opened is logged at the first scan that meets it, not at every
// scan; again when the reason changes, and after the service could be opened once more.
TEST_F(Scanner, AServiceThatCannotBeOpenedIsLoggedOnceAndAgainOnlyWhenThatChanges)
{
    LogCapture log;
    midi.open(user);
    midi.scanForDevices();
    midi.scanForDevices();
    EXPECT_TRUE(log.take().empty()) << "a service without devices is nothing to report";

    fake.failCreate(true, "no sequencer");
    for (int i = 0; i < 5; ++i)
        midi.scanForDevices();
    EXPECT_EQ(log.take(), (Events{std::string(kUnavailable) + "no sequencer"}));
    fake.failCreate(true, "no sequencer either");
    for (int i = 0; i < 3; ++i)
        midi.scanForDevices();
    EXPECT_EQ(log.take(), (Events{std::string(kUnavailable) + "no sequencer either"}));

    fake.failCreate(false);
    for (int i = 0; i < 3; ++i)
        midi.scanForDevices();
    EXPECT_EQ(log.take(), (Events{"info:The MIDI service is back, but no control surface is connected"}))
        << "no surface is there to be available";
    fake.failCreate(true, "no sequencer");
    for (int i = 0; i < 3; ++i)
        midi.scanForDevices();
    EXPECT_EQ(log.take(), (Events{std::string(kUnavailable) + "no sequencer"}));

    // A surface bound once the service opens: nothing more is logged while it stays.
    fake.failCreate(false);
    fake.plug("X-Touch:X-Touch MIDI 1 20:0");
    midi.scanForDevices();
    midi.scanForDevices();
    EXPECT_EQ(midi.sessionCount(), 1u);
    EXPECT_EQ(log.take(), (Events{"info:MIDI control surfaces are available again"}));
    EXPECT_EQ(user->take(), (Events{"port:X-Touch:X-Touch MIDI 1 20:0", "connected"}));
}

// Whatever came first, what the user hears and what is logged after each change is what holds
// then, told once: a service lost after it was reached is stopped, never missing from the start;
// a service back without a surface says no surface is there (a surface once bound is lost, one
// never bound is nothing to tell), and only a bound surface is logged available.
TEST(ScannerTells, WhatHoldsAfterEachChangeInEveryOrder)
{
    const std::string port = "Surface:Surface 1";
    const std::string unavailable = std::string(kUnavailable) + "MIDI service unavailable";
    const std::string back = "info:The MIDI service is back, but no control surface is connected";
    const std::string available = "info:MIDI control surfaces are available again";
    struct Step {
        std::function<void(vynmidi::FakeBackend&)> change;
        Events told, logged;
    };
    const auto open = [](vynmidi::FakeBackend&) {};
    const auto stop = [](vynmidi::FakeBackend& f) { f.stopService(); };
    const auto start = [](vynmidi::FakeBackend& f) { f.startService(); };
    const auto plug = [&](vynmidi::FakeBackend& f) { f.plug(port); };
    const auto unplug = [&](vynmidi::FakeBackend& f) { f.unplug(port); };
    const auto both = [](std::function<void(vynmidi::FakeBackend&)> a, std::function<void(vynmidi::FakeBackend&)> b) {
        return [a, b](vynmidi::FakeBackend& f) {
            a(f);
            b(f);
        };
    };
    struct Row {
        const char* name;
        bool surface, service; // at the start
        std::vector<Step> steps;
    };
    const Row rows[] = {
        {"bound, the server lost and back",
         true,
         true,
         {{open, {"bound"}, {}}, {stop, {"service lost"}, {unavailable}}, {start, {"bound"}, {available}}}},
        {"bound, the server lost with the surface and back without it",
         true,
         true,
         {{open, {"bound"}, {}},
          {both(unplug, stop), {"service lost"}, {unavailable}},
          {start, {"surface lost"}, {back}},
          {plug, {"bound"}, {available}}}},
        {"the surface unplugged, then the server lost and back",
         true,
         true,
         {{open, {"bound"}, {}},
          {unplug, {"surface lost"}, {}},
          {stop, {"service lost"}, {unavailable}},
          {start, {"surface lost"}, {back}},
          {plug, {"bound"}, {available}}}},
        {"no server from the start, then one without a surface",
         false,
         false,
         {{open, {"service missing"}, {unavailable}},
          {start, {"surface missing"}, {back}},
          {stop, {"service lost"}, {unavailable}},
          {both(plug, start), {"bound"}, {available}}}},
        {"a server without a surface, lost and back",
         false,
         true,
         {{open, {}, {}},
          {stop, {"service lost"}, {unavailable}},
          {start, {"surface missing"}, {back}},
          {plug, {"bound"}, {available}}}},
        {"no server from the start, then one with the surface",
         true,
         false,
         {{open, {"service missing"}, {unavailable}}, {start, {"bound"}, {available}}, {unplug, {"surface lost"}, {}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        miditest::FakeMidi backend;
        vynmidi::FakeBackend& fake = backend.fake;
        if (row.surface)
            fake.plug(port);
        if (!row.service)
            fake.stopService();
        auto user = boost::make_shared<RecordingUser>();
        user->setMapping(new MidiMapMackieControl);
        Events told;
        recordStates(user.get(), told);
        LogCapture log;
        Midi midi;
        midi.open(user);
        int n = 0;
        for (const Step& step : row.steps) {
            SCOPED_TRACE("step " + std::to_string(++n));
            step.change(fake);
            for (int scan = 0; scan < 3; ++scan)
                midi.scanForDevices();
            EXPECT_EQ(told, step.told) << "what the user heard";
            EXPECT_EQ(log.take(), step.logged) << "what was logged";
            told.clear();
        }
        midi.closeAll();
    }
}

// The real RtMidi back-end on ALSA (asked for, or the platform default) where the machine has no
// sequencer: a scan after scan reports it once, and neither RtMidi nor libasound print anything.
TEST(MidiWithoutSequencer, ScansReportTheMissingSequencerOnceAndPrintNothing)
{
    if (access("/dev/snd/seq", F_OK) == 0)
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    const vynmidi::Api previous = vynmidi::api();
    for (const vynmidi::Api api : {vynmidi::Api::Alsa, vynmidi::Api::PlatformDefault}) {
        SCOPED_TRACE(api == vynmidi::Api::Alsa ? "alsa" : "platform default");
        vynmidi::setApi(api);
        LogCapture log;
        auto user = boost::make_shared<RecordingUser>();
        user->setMapping(new MidiMapMackieControl);
        miditest::StderrCapture printed;
        ASSERT_TRUE(printed.ok());
        {
            Midi midi;
            midi.open(user);
            for (int i = 0; i < 4; ++i)
                midi.scanForDevices();
            EXPECT_EQ(midi.sessionCount(), 0u);
        }
        EXPECT_EQ(printed.take(), "") << "nothing printed beside the log";
        const std::vector<std::string> lines = log.take();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind(kUnavailable, 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("the ALSA sequencer cannot be opened"), std::string::npos) << lines[0];
        EXPECT_TRUE(user->events().empty());
    }
    vynmidi::setApi(previous);
}

// A through port returns what it receives: it is never bound, in any naming it reaches the
// program by (ALSA's, an ALSA-to-JACK bridge's, JACK's own ports whose aliases name it), and the
// surface listed after it is bound both ways, its output the one of its own ALSA client.
TEST(ThroughPorts, AreNeverBoundAndTheSurfaceAfterThemIsBoundBothWays)
{
    struct Port {
        std::string name;
        bool source;
        std::vector<std::string> aliases;
    };
    struct Case {
        const char* what;
        std::vector<Port> ports;
        std::string input, output;
    };
    const std::vector<Case> cases = {
        {"a bridge's through pair first",
         {{"a2j:Midi Through [14] (capture): Midi Through Port-0", true, {}},
          {"a2j:Midi Through [14] (playback): Midi Through Port-0", false, {}},
          {"a2j:Surf [20] (capture): Surf MIDI 1", true, {}},
          {"a2j:Surf [20] (playback): Surf MIDI 1", false, {}}},
         "a2j:Surf [20] (capture): Surf MIDI 1",
         "a2j:Surf [20] (playback): Surf MIDI 1"},
        {"a bridge without client numbers, another device's output before the surface's",
         {{"a2j:Midi Through (capture): Midi Through Port-0", true, {}},
          {"a2j:Midi Through (playback): Midi Through Port-0", false, {}},
          {"a2j:Synth (playback): Synth MIDI 1", false, {}},
          {"a2j:Surf (capture): Surf MIDI 1", true, {}},
          {"a2j:Surf (playback): Surf MIDI 1", false, {}}},
         "a2j:Surf (capture): Surf MIDI 1",
         "a2j:Surf (playback): Surf MIDI 1"},
        {"a bridge's client named again by JACK",
         {{"a2j-01:Midi Through [14] (capture): Midi Through Port-0", true, {}},
          {"a2j-01:Midi Through [14] (playback): Midi Through Port-0", false, {}},
          {"a2j-01:Surf [20] (capture): Surf MIDI 1", true, {}},
          {"a2j-01:Surf [20] (playback): Surf MIDI 1", false, {}}},
         "a2j-01:Surf [20] (capture): Surf MIDI 1",
         "a2j-01:Surf [20] (playback): Surf MIDI 1"},
        {"JACK's own ports for ALSA ports, the through pair first by its aliases",
         {{"system:midi_capture_1", true, {"alsa_midi:Midi Through Port-0 (out)"}},
          {"system:midi_playback_1", false, {"alsa_midi:Midi Through Port-0 (in)"}},
          {"system:midi_capture_2", true, {"alsa_midi:Surf MIDI 1 (out)"}},
          {"system:midi_playback_2", false, {"alsa_midi:Surf MIDI 1 (in)"}}},
         "system:midi_capture_2",
         "system:midi_playback_2"},
        {"JACK's raw MIDI ports, named after the card",
         {{"system:midi_capture_1", true, {"alsa_pcm:Midi-Through/midi_capture_1"}},
          {"system:midi_playback_1", false, {"alsa_pcm:Midi-Through/midi_playback_1"}},
          {"system:midi_capture_2", true, {"alsa_pcm:Surf/midi_capture_1"}},
          {"system:midi_playback_2", false, {"alsa_pcm:Surf/midi_playback_1"}}},
         "system:midi_capture_2",
         "system:midi_playback_2"},
        {"ALSA's through client",
         {{"Midi Through:Midi Through Port-0 14:0", true, {}},
          {"Midi Through:Midi Through Port-0 14:0", false, {}},
          {"Surf:Surf MIDI 1 20:0", true, {}},
          {"Surf:Surf MIDI 1 20:0", false, {}}},
         "Surf:Surf MIDI 1 20:0",
         "Surf:Surf MIDI 1 20:0"},
        {"in capitals",
         {{"MIDI Through:MIDI Through Port-0 14:0", true, {}},
          {"MIDI Through:MIDI Through Port-0 14:0", false, {}},
          {"Surf:Surf MIDI 1 20:0", true, {}},
          {"Surf:Surf MIDI 1 20:0", false, {}}},
         "Surf:Surf MIDI 1 20:0",
         "Surf:Surf MIDI 1 20:0"},
        {"in small letters with a hyphen, as an alias",
         {{"system:midi_capture_1", true, {"alsa_pcm:midi-through/midi_capture_1"}},
          {"system:midi_playback_1", false, {"alsa_pcm:midi-through/midi_playback_1"}},
          {"system:midi_capture_2", true, {"alsa_pcm:Surf/midi_capture_1"}},
          {"system:midi_playback_2", false, {"alsa_pcm:Surf/midi_playback_1"}}},
         "system:midi_capture_2",
         "system:midi_playback_2"},
        {"in German, through a bridge",
         {{"a2j:Midi Durchgang [14] (capture): Midi Durchgang Port-0", true, {}},
          {"a2j:Midi Durchgang [14] (playback): Midi Durchgang Port-0", false, {}},
          {"a2j:Surf [20] (capture): Surf MIDI 1", true, {}},
          {"a2j:Surf [20] (playback): Surf MIDI 1", false, {}}},
         "a2j:Surf [20] (capture): Surf MIDI 1",
         "a2j:Surf [20] (playback): Surf MIDI 1"},
        {"spelt thru, with an underscore",
         {{"Midi_Thru:Midi_Thru Port-0 14:0", true, {}},
          {"Midi_Thru:Midi_Thru Port-0 14:0", false, {}},
          {"Surf:Surf MIDI 1 20:0", true, {}},
          {"Surf:Surf MIDI 1 20:0", false, {}}},
         "Surf:Surf MIDI 1 20:0",
         "Surf:Surf MIDI 1 20:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        miditest::FakeMidi backend;
        vynmidi::FakeBackend& fake = backend.fake;
        std::vector<std::string> names;
        for (const Port& p : c.ports) {
            // One device per name, its source and destination as listed (ALSA lists both).
            if (std::find(names.begin(), names.end(), p.name) != names.end())
                continue;
            names.push_back(p.name);
            const bool both = std::count_if(c.ports.begin(), c.ports.end(), [&](const Port& q) { return q.name == p.name; }) > 1;
            fake.plug(p.name, both || p.source, both || !p.source);
            fake.setAliases(p.name, p.aliases);
        }
        auto user = boost::make_shared<RecordingUser>();
        user->setMapping(new MidiMapMackieControl);
        Midi midi;
        midi.open(user);
        // While the aliases cannot be read (the JACK server refusing the client that reads
        // them), no port is taken for a surface.
        fake.setAliasesUnreadable(true);
        midi.scanForDevices();
        for (const std::string& n : names)
            EXPECT_EQ(fake.openInputs(n) + fake.openOutputs(n), 0) << n << " opened with its aliases unknown";
        EXPECT_EQ(user->take(), Events{}) << "told something of ports it could not judge";
        fake.setAliasesUnreadable(false);
        midi.scanForDevices();
        midi.scanForDevices();
        EXPECT_EQ(user->take(), (Events{"port:" + c.input, "connected"}));
        for (const std::string& n : names) {
            EXPECT_EQ(fake.openInputs(n), n == c.input ? 1 : 0) << n;
            EXPECT_EQ(fake.openOutputs(n), n == c.output ? 1 : 0) << n;
        }
        // What the user sends reaches the surface, nothing else.
        user->setControlSurfaceFn(MidiFnFader, 0, 0);
        for (const std::string& n : names)
            EXPECT_EQ(fake.sent(n).size(), n == c.output ? 1u : 0u) << n;
        midi.closeAll();
    }
}

using miditest::movesOf;

// What a binding sends as it refreshes the surface: faders, LEDs on and off (an LED switched off
// comes back as a button's release), a ring and the display.
void sendRefresh(MidiControlSurfaceUser& user)
{
    const struct {
        MidiControlSurfaceFn fn;
        uint8_t channel;
        int16_t value;
    } refresh[] = {
        {MidiFnFader, 0, -8192}, {MidiFnFader, 1, 100}, {MidiFnMute, 0, 1},   {MidiFnMute, 0, 0},
        {MidiFnSelect, 0, 0},    {MidiFnSolo, 1, 1},    {MidiFnSolo, 1, 0},   {MidiFnVPot, 2, 3},
        {MidiFnBank, 0, 1},      {MidiFnMute, 1, 0},    {MidiFnSelect, 1, 1}, {MidiFnSelect, 1, 0},
    };
    for (const auto& r : refresh)
        user.setControlSurfaceFn(r.fn, r.channel, r.value);
}

// A surface that returns what it receives (its MIDI thru on), bound alone, after 0, 5 and 200 ms:
// nothing that comes back reaches the user, before or after the port is known to echo, while
// the scans run as the timer does. The surface stays bound, and what a hand does on it reaches
// the user once each, a press and release included.
TEST(EchoingSurfaces, WhatComesBackNeverActsAndAHandsMovesDo)
{
    ensureApp();
    const std::string port = "Echo:Echo MIDI 1";
    for (int delayMs : {0, 5, 200}) {
        SCOPED_TRACE("echo after " + std::to_string(delayMs) + " ms");
        miditest::FakeMidi backend;
        vynmidi::FakeBackend& fake = backend.fake;
        miditest::LogCapture log;
        fake.plug(port);
        fake.setEcho(port, true, delayMs);
        auto user = boost::make_shared<RecordingUser>();
        user->setMapping(new MidiMapMackieControl);
        int loops = 0;
        QObject::connect(user.get(), &MidiControlSurfaceUser::midiLoopFound, [&] { ++loops; });
        Midi midi;
        midi.open(user);
        midi.scanForDevices();
        ASSERT_EQ(user->take(), (Events{"port:" + port, "connected"}));
        sendRefresh(*user);
        // Scans as the timer runs them until all that was sent came back: none of it is a move.
        ASSERT_TRUE(fake.waitUntil(
            [&] {
                midi.scanForDevices();
                return fake.echoed(port) >= int(fake.sent(port).size());
            },
            20000))
            << "came back: " << fake.echoed(port) << " of " << fake.sent(port).size();
        EXPECT_EQ(movesOf(user->events()), Events{}) << "what came back was taken as moves";
        sendRefresh(*user); // once more
        // A hand, while that comes back: Select of strip 2 pressed and released.
        EXPECT_TRUE(fake.deliver(port, {0x90, 0x1A, 0x7F}));
        EXPECT_TRUE(fake.deliver(port, {0x90, 0x1A, 0x00}));
        ASSERT_TRUE(fake.waitUntil(
            [&] {
                midi.scanForDevices();
                return fake.echoed(port) >= int(fake.sent(port).size());
            },
            20000))
            << "came back: " << fake.echoed(port) << " of " << fake.sent(port).size();
        // Then fader 3 moved: it reaches the user after all that came before it was judged.
        EXPECT_TRUE(fake.deliver(port, {0xE3, 0x00, 0x50}));
        ASSERT_TRUE(fake.waitUntil(
            [&] {
                midi.scanForDevices();
                const Events moves = movesOf(user->events());
                return std::find(moves.begin(), moves.end(), "fn:7,3,2048") != moves.end();
            },
            20000))
            << "the hand's move did not arrive";
        for (int i = 0; i < 3; ++i)
            midi.scanForDevices();
        EXPECT_EQ(movesOf(user->take()), (Events{"fn:3,2,1", "fn:3,2,0", "fn:7,3,2048"}));
        EXPECT_EQ(fake.openInputs(port), 1) << "the surface was let go";
        EXPECT_EQ(loops, 0) << "the surface's own echo is no loop to tell of";
        // Told once the fresh ports' probe came back too, which a slow machine may bring after the moves.
        const std::string echoing = "warning:MIDI port \"" + port + "\" returns what is sent to it; what comes back is set aside";
        std::vector<std::string> logged;
        fake.waitUntil(
            [&] {
                midi.scanForDevices();
                const auto more = log.take();
                logged.insert(logged.end(), more.begin(), more.end());
                return std::count(logged.begin(), logged.end(), echoing) > 0;
            },
            20000);
        EXPECT_EQ(std::count(logged.begin(), logged.end(), echoing), 1)
            << "the port is not known to echo: " << ::testing::PrintToString(logged);
        midi.closeAll();
    }
}

// Another program connects the program's output to its own input while a surface is bound, and
// nothing is sent meanwhile: the scans find it, break it (the ports opened again have no such
// connection), tell it as a loop naming the surface, and the surface is bound again by itself.
// What went round was never taken as a move.
TEST(LoopsMadeByAnotherProgram, AreFoundWithoutAMoveBrokenToldAndTheSurfaceBoundAgain)
{
    ensureApp();
    const std::string port = "Surf:Surf MIDI 1";
    miditest::FakeMidi backend;
    vynmidi::FakeBackend& fake = backend.fake;
    fake.plug(port);
    auto user = boost::make_shared<RecordingUser>();
    user->setMapping(new MidiMapMackieControl);
    std::mutex toldMutex;
    std::vector<std::string> told;
    QObject::connect(user.get(), &MidiControlSurfaceUser::midiLoopFound, [&](const QString& name) {
        std::lock_guard<std::mutex> l(toldMutex);
        told.push_back("loop:" + name.toStdString());
    });
    QObject::connect(user.get(), &MidiControlSurfaceUser::controlSurfaceBound, [&] {
        std::lock_guard<std::mutex> l(toldMutex);
        told.push_back("bound");
    });
    QObject::connect(user.get(), &MidiControlSurfaceUser::controlSurfaceLost, [&] {
        std::lock_guard<std::mutex> l(toldMutex);
        told.push_back("surface lost");
    });
    const auto toldSoFar = [&] {
        std::lock_guard<std::mutex> l(toldMutex);
        return told;
    };
    Midi midi;
    midi.open(user);
    midi.scanForDevices();
    ASSERT_EQ(user->take(), (Events{"port:" + port, "connected"}));
    sendRefresh(*user);
    ASSERT_TRUE(fake.connectOwnLoop()) << "the program's own ports are not listed";
    ASSERT_TRUE(fake.waitUntil(
        [&] {
            midi.scanForDevices();
            const auto t = toldSoFar();
            return std::find(t.begin(), t.end(), "loop:" + port) != t.end();
        },
        10000))
        << "the loop was never told; gone round: " << fake.loopedRound();
    EXPECT_GE(fake.loopedRound(), 1) << "nothing went round";
    EXPECT_FALSE(fake.ownLoopConnected()) << "the loop was not broken";
    EXPECT_EQ(toldSoFar(), (std::vector<std::string>{"bound", "bound", "loop:" + port}));
    // Bound again: one move reaches the user, and what it sends reaches the surface.
    EXPECT_EQ(fake.openInputs(port), 1);
    EXPECT_EQ(fake.openOutputs(port), 1);
    EXPECT_TRUE(fake.deliver(port, {0xE3, 0x00, 0x50}));
    EXPECT_TRUE(fake.waitUntil([&] { return !movesOf(user->events()).empty(); }, 10000));
    EXPECT_EQ(movesOf(user->take()), (Events{"fn:7,3,2048"}));
    fake.clearSent(port);
    user->setControlSurfaceFn(MidiFnFader, 3, 2048);
    EXPECT_EQ(miditest::hex(fake.sent(port)), (Events{"E3 00 50"}));
    for (int i = 0; i < 3; ++i)
        midi.scanForDevices();
    EXPECT_EQ(toldSoFar().size(), 3u) << "told more once bound again";
    midi.closeAll();
}

// The controller's own thread and one-second timer find a surface, and its destruction closes
// the session on the destroying thread.
TEST(MidiControllerThread, FindsASurfaceWithinTheScanPeriodAndClosesOnDestruction)
{
    ensureApp();
    miditest::FakeMidi backend;
    backend.fake.plug("Surface:Surface 1");
    auto user = boost::make_shared<RecordingUser>();
    user->setMapping(new MidiMapMackieControl);
    {
        MidiController controller;
        controller.open(user);
        ASSERT_TRUE(backend.fake.waitUntil([&] { return user->events().size() >= 2; }, 5000));
        EXPECT_EQ(user->take(), (Events{"port:Surface:Surface 1", "connected"}));
        backend.fake.deliver("Surface:Surface 1", {0x90, 0x2F, 0x00});
        EXPECT_EQ(user->take(), (Events{"fn:6,1,0"}));
        controller.close(user);
        ASSERT_TRUE(backend.fake.waitUntil([&] { return user->events().size() >= 2; }, 5000));
        EXPECT_EQ(user->take(), (Events{"disconnected", "port:"}));
        controller.open(user);
        ASSERT_TRUE(backend.fake.waitUntil([&] { return user->events().size() >= 2; }, 5000));
        user->take();
    }
    EXPECT_EQ(user->take(), (Events{"disconnected", "port:"}));
    EXPECT_EQ(backend.fake.openInputs("Surface:Surface 1"), 0);
}

} // namespace

namespace {

// Which ports a session opens: the port index counts only other clients' ports, and the output
// is the input's own client's where the platform tells clients apart (an ALSA client address, a
// JACK client), or a JACK client of the same name with a suffix (RtMidi makes a client each for
// a program's input and output).
TEST(SessionPorts, TheIndexCountsOtherClientsAndTheOutputIsTheInputsClients)
{
    struct Device {
        std::string name;
        bool source;
        bool destination;
    };
    struct Case {
        const char* what;
        std::vector<Device> devices;
        int portIndex;
        std::string input;
        std::string output; // empty: input only
    };
    const std::vector<Case> cases = {
        {"two surfaces of one model on ALSA, the first without an output",
         {{"X-Touch:X-Touch MIDI 1 20:0", true, false}, {"X-Touch:X-Touch MIDI 1 24:0", true, true}},
         -1, "X-Touch:X-Touch MIDI 1 20:0", ""},
        {"an ALSA client's output on another port",
         {{"Other:Other 1 28:0", false, true}, {"BCF2000:BCF2000 Port 1 24:0", true, false},
          {"BCF2000:BCF2000 Port 2 24:1", false, true}},
         -1, "BCF2000:BCF2000 Port 1 24:0", "BCF2000:BCF2000 Port 2 24:1"},
        {"a JACK client's own output before one of its name with a suffix",
         {{"S:faders", true, false}, {"S-01:motors", false, true}, {"S:motors", false, true}},
         -1, "S:faders", "S:motors"},
        {"an RtMidi surface's two JACK clients",
         {{"S:faders", true, false}, {"T:motors", false, true}, {"S-01:motors", false, true}},
         -1, "S:faders", "S-01:motors"},
        {"the second surface port, past a through port and the program's own",
         {{"Midi Through:Midi Through Port-0 14:0", true, true}, {"RtMidi Output Client:RtMidi Output 130:0", true, false},
          {"A:A 1", true, true}, {"RtMidi Output Client-01:RtMidi Output", true, false}, {"B:B 1", true, true}},
         1, "B:B 1", "B:B 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        miditest::FakeMidi backend;
        for (const Device& d : c.devices)
            backend.fake.plug(d.name, d.source, d.destination);
        auto user = boost::make_shared<RecordingUser>();
        MidiSession session(user);
        ASSERT_TRUE(session.open(c.portIndex));
        EXPECT_EQ(user->take(), (Events{"port:" + c.input, "connected"}));
        EXPECT_EQ(session.hasOutput(), !c.output.empty());
        for (const Device& d : c.devices) {
            EXPECT_EQ(backend.fake.openInputs(d.name), d.name == c.input ? 1 : 0) << d.name;
            EXPECT_EQ(backend.fake.openOutputs(d.name), d.name == c.output ? 1 : 0) << d.name;
        }
    }
}

TEST(PortIdentity, AlsaAddressesJackNamesAndClients)
{
    EXPECT_EQ(vynmidi::alsaPortId("X-Touch:X-Touch MIDI 1 20:0"), (20 << 8) | 0);
    EXPECT_EQ(vynmidi::alsaPortId("Midi Through:Midi Through Port-0 14:0"), 14 << 8);
    EXPECT_EQ(vynmidi::alsaPortId("BCF2000:BCF2000 Port 1 24:1"), (24 << 8) | 1);
    EXPECT_EQ(vynmidi::alsaPortId("No address"), -1);
    EXPECT_EQ(vynmidi::alsaPortId("Odd 20:"), -1);
    EXPECT_EQ(vynmidi::alsaPortId("Odd :1"), -1);
    EXPECT_EQ(vynmidi::alsaPortId("Big 999:1"), -1);
    EXPECT_EQ(vynmidi::alsaPortId(""), -1);
    EXPECT_EQ(vynmidi::jackPortId(""), -1);
    EXPECT_GE(vynmidi::jackPortId("IXOR Surface:faders"), 0);
    EXPECT_EQ(vynmidi::jackPortId("IXOR Surface:faders"), vynmidi::jackPortId("IXOR Surface:faders"));
    EXPECT_NE(vynmidi::jackPortId("IXOR Surface:faders"), vynmidi::jackPortId("IXOR Surface:motors"));
    EXPECT_EQ(vynmidi::clientOf("IXOR Surface-01:motors"), "IXOR Surface");
    EXPECT_EQ(vynmidi::clientOf("IXOR Surface:faders"), "IXOR Surface");
    EXPECT_EQ(vynmidi::clientOf("A-1:x"), "A-1");
    EXPECT_EQ(vynmidi::clientOf("NoColon"), "NoColon");
}

// An event of the ALSA sequencer's announce port about `client`:`port` (or from another sender).
snd_seq_event_t announced(snd_seq_event_type_t type, int client, int port, int fromClient = SND_SEQ_CLIENT_SYSTEM,
                          int fromPort = SND_SEQ_PORT_SYSTEM_ANNOUNCE)
{
    snd_seq_event_t e{};
    e.type = type;
    e.source.client = static_cast<unsigned char>(fromClient);
    e.source.port = static_cast<unsigned char>(fromPort);
    e.dest.client = 129;
    e.data.addr.client = static_cast<unsigned char>(client);
    e.data.addr.port = static_cast<unsigned char>(port);
    return e;
}

// A surface client at 20 (its ports 20:0 and 20:1) and another client's port 24:0, each announced
// as started; then what the announce port says next, and which of their identities change: a port
// made again at its address is another port, whatever else is announced.
TEST(PortIdentity, AnAlsaPortMadeAgainAtItsAddressIsAnotherPort)
{
    const int64_t first = 20 << 8, second = 20 << 8 | 1, other = 24 << 8;
    struct Case {
        const char* what;
        std::vector<snd_seq_event_t> events;
        bool lost;
        std::set<int64_t> changed;
    };
    const std::vector<Case> cases = {
        {"the surface's client closed and opened again",
         {announced(SND_SEQ_EVENT_PORT_EXIT, 20, 0), announced(SND_SEQ_EVENT_PORT_EXIT, 20, 1),
          announced(SND_SEQ_EVENT_CLIENT_EXIT, 20, 0), announced(SND_SEQ_EVENT_CLIENT_START, 20, 0),
          announced(SND_SEQ_EVENT_PORT_START, 20, 0), announced(SND_SEQ_EVENT_PORT_START, 20, 1)},
         false,
         {first, second}},
        {"one port closed and made again",
         {announced(SND_SEQ_EVENT_PORT_EXIT, 20, 0), announced(SND_SEQ_EVENT_PORT_START, 20, 0)},
         false,
         {first}},
        {"only the port's new start announced", {announced(SND_SEQ_EVENT_PORT_START, 20, 1)}, false, {second}},
        {"only its client's restart announced",
         {announced(SND_SEQ_EVENT_CLIENT_EXIT, 20, 0), announced(SND_SEQ_EVENT_CLIENT_START, 20, 0)},
         false,
         {first, second}},
        {"another port of the client started and closed",
         {announced(SND_SEQ_EVENT_PORT_START, 20, 2), announced(SND_SEQ_EVENT_PORT_EXIT, 20, 2)},
         false,
         {}},
        {"unrelated clients coming and going",
         {announced(SND_SEQ_EVENT_CLIENT_START, 21, 0), announced(SND_SEQ_EVENT_PORT_START, 21, 0),
          announced(SND_SEQ_EVENT_PORT_START, 0, 20), announced(SND_SEQ_EVENT_PORT_EXIT, 21, 0),
          announced(SND_SEQ_EVENT_CLIENT_EXIT, 21, 0), announced(SND_SEQ_EVENT_CLIENT_EXIT, 128, 0)},
         false,
         {}},
        {"starts sent by others than the announce port",
         {announced(SND_SEQ_EVENT_PORT_START, 20, 0, 130, 0), announced(SND_SEQ_EVENT_CLIENT_START, 20, 0, 130, 0),
          announced(SND_SEQ_EVENT_PORT_START, 20, 0, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_TIMER)},
         false,
         {}},
        {"the ports changed or connected, not made again",
         {announced(SND_SEQ_EVENT_PORT_CHANGE, 20, 0), announced(SND_SEQ_EVENT_CLIENT_CHANGE, 20, 0),
          announced(SND_SEQ_EVENT_PORT_SUBSCRIBED, 20, 0), announced(SND_SEQ_EVENT_PORT_UNSUBSCRIBED, 20, 0)},
         false,
         {}},
        {"announcements lost", {}, true, {first, second, other}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vynmidi::AlsaAnnouncements a;
        for (const snd_seq_event_t& e : {announced(SND_SEQ_EVENT_CLIENT_START, 20, 0), announced(SND_SEQ_EVENT_PORT_START, 20, 0),
                                         announced(SND_SEQ_EVENT_PORT_START, 20, 1), announced(SND_SEQ_EVENT_PORT_START, 24, 0)})
            a.note(e);
        std::map<int64_t, int64_t> before;
        for (const int64_t address : {first, second, other})
            before[address] = a.portId(address);
        for (const snd_seq_event_t& e : c.events)
            a.note(e);
        if (c.lost)
            a.lost();
        std::set<int64_t> ids;
        for (const int64_t address : {first, second, other}) {
            const int64_t id = a.portId(address);
            EXPECT_GE(id, 0) << address;
            EXPECT_EQ(id != before[address], c.changed.count(address) == 1) << "port " << (address >> 8) << ":"
                                                                            << (address & 0xFF);
            ids.insert(id);
        }
        EXPECT_EQ(ids.size(), 3u) << "two ports share an identity";
    }

    // Made again and again at one address: never an identity it had before; a port not announced
    // since counting began keeps its bare address.
    vynmidi::AlsaAnnouncements a;
    EXPECT_EQ(a.portId(first), first);
    EXPECT_EQ(a.portId(-1), -1);
    std::set<int64_t> seen{a.portId(first)};
    for (int round = 0; round < 300; ++round) {
        a.note(announced(SND_SEQ_EVENT_PORT_EXIT, 20, 0));
        a.note(announced(SND_SEQ_EVENT_CLIENT_EXIT, 20, 0));
        a.note(announced(SND_SEQ_EVENT_CLIENT_START, 20, 0));
        a.note(announced(SND_SEQ_EVENT_PORT_START, 20, 0));
        ASSERT_TRUE(seen.insert(a.portId(first)).second) << "round " << round;
        ASSERT_NE(a.portId(first), a.portId(second)) << "round " << round;
    }
}

} // namespace
