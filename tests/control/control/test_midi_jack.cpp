// End to end over JACK MIDI: a simulated surface (RtMidi's virtual ports on a private jackd)
// moves a fader and the simulator's input gain changes; a gain changed at the simulator moves
// the surface's fader, as the surface and jack_midi_dump, listening on its own, both see. A
// session outlives its JACK server stopping and starting again.
#include "JackServer.h"
#include "JackSurface.h"
#include "MidiMixerTestSupport.h"

#include "Waits.h"

#include <QApplication>
#include <QElapsedTimer>

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <unistd.h>

namespace {

using testsupport::waitUntil;

TEST(JackEndToEnd, SurfaceFadersAndSwitcherGainsMoveEachOther)
{
    testsupport::sharedApp("test_control_midi_jack");
    miditest::JackServer jack;
    if (!jack.running())
        GTEST_SKIP() << jack.skipReason();
    vynmidi::setApi(vynmidi::Api::Jack);

    // jack_midi_dump records what the program sends, independently.
    QProcess dump;
    dump.setProcessEnvironment(jack.toolEnvironment());
    dump.setProcessChannelMode(QProcess::MergedChannels);
    dump.start("jack_midi_dump", {"ixor-dump"});
    ASSERT_TRUE(dump.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return jack.ports().contains("ixor-dump:input"); }, 10000));

    std::string error;
    std::unique_ptr<miditest::JackSurface> surface = miditest::openJackSurface(error);
    ASSERT_TRUE(surface) << "the surface's JACK ports: " << error;

    testsupport::SimSession session(miditest::mixerTopology());
    ASSERT_TRUE(session.ok()) << session.error();
    COMPtr<IVynSwitcherAudioMixer> mixer;
    ASSERT_EQ(session.root()->QueryInterface(IID_IVynSwitcherAudioMixer, reinterpret_cast<LPVOID*>(mixer.out())), S_OK);
    auto binding = boost::make_shared<MidiMixer>();
    binding->setMapping(new MidiMapMackieControl);
    binding->setInterface(mixer.get());
    Midi midi;
    midi.open(binding);
    ASSERT_TRUE(waitUntil([&] {
        midi.scanForDevices();
        return midi.sessionCount() == 1;
    }, 10000));
    ASSERT_TRUE(jack.connect("RtMidi Output Client:RtMidi Output", "ixor-dump:input")) << jack.ports().join(", ").toStdString();
    EXPECT_EQ(binding->stripsPerBank(), 8);

    // The surface moves strip 2's fader to the top: input 3 goes to +6 dB at the switcher.
    const std::vector<unsigned char> fader = {0xE2, 0x7F, 0x7F};
    surface->out.sendMessage(&fader);
    EXPECT_TRUE(waitUntil([&] { return std::fabs(miditest::simInputGain(session.sim(), 3) - 6.0) < 0.01; }, 10000))
        << miditest::simInputGain(session.sim(), 3);

    // The switcher's input 4 goes to +6 dB: strip 3's motor fader moves to the top.
    miditest::simSetInputGain(session.sim(), 4, 6.0);
    EXPECT_TRUE(waitUntil([&] { return surface->got("E3 7F 7F"); }, 10000));
    QByteArray dumped;
    EXPECT_TRUE(waitUntil([&] {
        dumped += dump.readAll();
        return dumped.toLower().contains(": e3 7f 7f");
    }, 10000)) << dumped.toStdString();

    midi.closeAll();
    binding->disconnect();
    surface.reset();
    dump.terminate();
    dump.waitForFinished(5000);
    vynmidi::setApi(vynmidi::Api::PlatformDefault);
}

// The JACK server stopped under a bound surface and started again: the session says MIDI control
// stopped, and binds the surface again by itself once server and surface are back, in both
// directions. The scans run here: the surface's own clients, dead with the server, must go before
// this process makes another client, or libjack frees them under it.
TEST(JackServerRestart, TheSessionSaysItStoppedAndBindsTheSurfaceAgainOnceBothAreBack)
{
    testsupport::sharedApp("test_control_midi_jack");
    miditest::JackServer jack;
    if (!jack.running())
        GTEST_SKIP() << jack.skipReason();
    vynmidi::setApi(vynmidi::Api::Jack);
    std::string error;
    std::unique_ptr<miditest::JackSurface> surface = miditest::openJackSurface(error);
    ASSERT_TRUE(surface) << "the surface's JACK ports: " << error;
    auto user = boost::make_shared<miditest::RecordingUser>();
    user->setMapping(new MidiMapMackieControl);
    int bound = 0;
    int lost = 0;
    QObject::connect(user.get(), &MidiControlSurfaceUser::controlSurfaceBound, [&] { ++bound; });
    QObject::connect(user.get(), &MidiControlSurfaceUser::midiServiceLost, [&] { ++lost; });
    Midi midi;
    midi.open(user);
    const auto scanUntil = [&](const std::function<bool()>& done) {
        return waitUntil([&] {
            midi.scanForDevices();
            return done();
        }, 15000);
    };
    // Sent again now and then: what leaves before JACK has joined a new connection is lost.
    const auto drives = [&](miditest::JackSurface& s) {
        user->take();
        QElapsedTimer sent;
        return waitUntil([&] {
            if (!sent.isValid() || sent.elapsed() > 250) {
                s.send({0x90, 0x2F, 0x00}); // bank right, released
                user->setControlSurfaceFn(MidiFnFader, 0, 0);
                sent.start();
            }
            const auto seen = user->events();
            return std::find(seen.begin(), seen.end(), "fn:6,1,0") != seen.end() && s.got("E0 00 40");
        }, 10000);
    };
    ASSERT_TRUE(scanUntil([&] { return bound == 1; }));
    EXPECT_TRUE(drives(*surface));
    user->take();

    ASSERT_TRUE(jack.kill());
    surface.reset();
    ASSERT_TRUE(scanUntil([&] { return lost == 1; }));
    EXPECT_EQ(user->take(), (std::vector<std::string>{"disconnected", "port:"}));
    EXPECT_EQ(midi.sessionCount(), 0u);

    ASSERT_TRUE(jack.start()) << jack.skipReason();
    surface = miditest::openJackSurface(error);
    ASSERT_TRUE(surface) << "the surface's JACK ports again: " << error;
    ASSERT_TRUE(scanUntil([&] { return bound == 2; }));
    EXPECT_TRUE(drives(*surface));
    EXPECT_EQ(lost, 1);

    midi.closeAll();
    surface.reset();
    vynmidi::setApi(vynmidi::Api::PlatformDefault);
}

} // namespace

namespace {

struct NullUser : MidiControlSurfaceUser {
    void setPortName(std::string) override {}
    void onControlSurfaceConnection(bool c) override { connected = c; }
    void onControlSurfaceFn(MidiControlSurfaceFn, uint8_t, int16_t) override {}
    bool connected = false;
};

// The platform's own MIDI service: without a sequencer and without a JACK server, opening finds
// nothing and fails cleanly.
TEST(RtMidiBackEnd, WithoutAnyMidiServiceASessionDoesNotOpen)
{
    if (::access("/dev/snd/seq", F_OK) == 0)
        GTEST_SKIP() << "this machine has an ALSA sequencer; the case needs none";
    unsetenv("JACK_DEFAULT_SERVER");
    setenv("JACK_NO_START_SERVER", "1", 1);
    vynmidi::setApi(vynmidi::Api::PlatformDefault);
    auto user = boost::make_shared<NullUser>();
    MidiSession session(user);
    EXPECT_FALSE(session.open());
    EXPECT_FALSE(session.hasInput());
    EXPECT_FALSE(user->connected);
}

// An ALSA sequencer port: its identity is its "client:port" address, and a session opens it.
TEST(RtMidiBackEnd, AlsaPortsAreFoundByTheirAddress)
{
    if (::access("/dev/snd/seq", F_OK) != 0)
        GTEST_SKIP() << "no ALSA sequencer: /dev/snd/seq is missing (the kernel has no snd-seq here)";
    vynmidi::setApi(vynmidi::Api::Alsa);
    RtMidiOut surface(RtMidi::LINUX_ALSA, "IXOR Surface");
    surface.openVirtualPort("faders");
    auto user = boost::make_shared<NullUser>();
    {
        MidiSession session(user);
        ASSERT_TRUE(session.open());
        EXPECT_TRUE(user->connected);
        EXPECT_TRUE(session.isOpen());
    }
    EXPECT_FALSE(user->connected);
    vynmidi::setApi(vynmidi::Api::PlatformDefault);
}

} // namespace
