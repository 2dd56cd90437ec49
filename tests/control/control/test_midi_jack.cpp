// End to end over JACK MIDI: a simulated surface (RtMidi's virtual ports on a private jackd)
// moves a fader and the simulator's input gain changes; a gain changed at the simulator moves
// the surface's fader, as the surface and jack_midi_dump, listening on its own, both see. A
// session outlives its JACK server stopping and starting again. A client closed beside another
// leaves the other bound both ways, never the program's output on its own input. A bridge's
// through pair is never bound, and a loop another program makes is let go.
#include "JackServer.h"
#include "JackSurface.h"
#include "MidiMixerTestSupport.h"
#include "MidiTestSupport.h"

#include "Waits.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <jack/jack.h>
#include <jack/midiport.h>
#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

using testsupport::waitUntil;

TEST(JackEndToEnd, SurfaceFadersAndSwitcherGainsMoveEachOther)
{
    testsupport::sharedApp("test_control_midi_jack");
    miditest::JackServer jack;
    ASSERT_TRUE(jack.running()) << jack.why();
    vynmidi::setApi(vynmidi::Api::Jack);

    // jack_midi_dump records what the program sends, independently. It is started again when the
    // server refused its client (a busy server does now and then) and it ended.
    QProcess dump;
    dump.setProcessEnvironment(jack.toolEnvironment());
    dump.setProcessChannelMode(QProcess::MergedChannels);
    bool dumping = false;
    std::string refusals;
    for (int attempt = 0; attempt < 5 && !dumping; ++attempt) {
        dump.start("jack_midi_dump", {"ixor-dump"});
        ASSERT_TRUE(dump.waitForStarted(5000)) << outsidetool::describe(dump, "jack_midi_dump", {"ixor-dump"});
        dumping = waitUntil([&] {
            return dump.state() != QProcess::Running || jack.ports().contains("ixor-dump:input");
        }, 10000) && dump.state() == QProcess::Running;
        if (!dumping) {
            const bool ended = dump.state() == QProcess::NotRunning;
            dump.kill();
            dump.waitForFinished(5000);
            refusals += (ended ? outsidetool::describe(dump, "jack_midi_dump", {"ixor-dump"})
                               : "jack_midi_dump ixor-dump had no port on the server within 10 s: " + dump.readAll().toStdString()) +
                        "\n";
        }
    }
    ASSERT_TRUE(dumping) << refusals;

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

// The connections jack_lsp -c lists between a port of the client `a` and one of the client `b`
// (a client's name may have JACK's "-NN" suffix), as "port -> connected port".
std::string connectionsBetween(const QStringList& connections, const std::string& a, const std::string& b)
{
    QStringList out;
    for (const QString& c : connections) {
        const QStringList ends = c.split(" -> ");
        if (ends.size() == 2 && vynmidi::clientOf(ends[0].toStdString()) == a && vynmidi::clientOf(ends[1].toStdString()) == b)
            out << c;
    }
    return out.join(", ").toStdString();
}

// The classic mixer's binding served by the scanner on a private synchronous JACK server (nothing
// sent is lost, so what is counted is what was sent), against the simulated switcher. The scans
// run on the test's thread.
struct JackMixer {
    JackMixer() : session(miditest::mixerTopology())
    {
        vynmidi::setApi(vynmidi::Api::Jack);
        if (session.ok())
            session.root()->QueryInterface(IID_IVynSwitcherAudioMixer, reinterpret_cast<LPVOID*>(mixer.out()));
        binding = boost::make_shared<MidiMixer>();
        binding->setMapping(new MidiMapMackieControl);
        binding->setInterface(mixer.get());
        QObject::connect(binding.get(), &MidiControlSurfaceUser::controlSurfaceBound, [this] { ++bound; });
        midi.open(binding);
    }
    ~JackMixer()
    {
        midi.closeAll();
        binding->disconnect();
        vynmidi::setApi(vynmidi::Api::PlatformDefault);
    }
    // Empty when the server and the switcher run, else why not.
    std::string why()
    {
        if (!jack.running())
            return jack.why();
        if (!session.ok())
            return session.error();
        return mixer ? std::string() : "the switcher has no classic mixer";
    }
    bool scanUntil(const std::function<bool()>& done)
    {
        return waitUntil([&] {
            midi.scanForDevices();
            return done();
        }, 15000);
    }

    struct App {
        App() { testsupport::sharedApp("test_control_midi_jack"); }
    } app; // before the server's process
    miditest::JackServer jack{miditest::JackServer::Cycles::Sync};
    testsupport::SimSession session;
    COMPtr<IVynSwitcherAudioMixer> mixer;
    boost::shared_ptr<MidiMixer> binding;
    std::atomic<int> bound{0};
    Midi midi;
};

// The two orders in which the program's output was once connected to its own input: JACK lists
// the program's own ports, and a port slot freed by the closed client's session is listed first
// once the new session's input takes it, where the remaining client's input stood.
struct OwnPortsCase {
    const char* what;
    bool otherFirst; // the other client comes before the surface, and leaves
};

class JackOwnPorts : public ::testing::TestWithParam<OwnPortsCase> {};

// A surface bound beside another JACK MIDI client, then one of them closed: the next scan binds
// the one left, both ways, and never the program's output to its own input. One fader move from
// it reaches the switcher once and its motor fader follows. The server runs synchronously:
// nothing sent is lost, so what is counted is what was sent.
TEST_P(JackOwnPorts, TheClientLeftIsBoundBothWaysAndOneMoveReachesTheSwitcherOnce)
{
    JackMixer m;
    ASSERT_EQ(m.why(), "");
    miditest::JackServer& jack = m.jack;
    testsupport::SimSession& session = m.session;
    const auto& bound = m.bound;
    const auto scanUntil = [&](const std::function<bool()>& done) { return m.scanUntil(done); };

    // The client that leaves is bound first, the one left listed after it.
    std::string error;
    std::unique_ptr<miditest::JackSurface> leaving = miditest::openJackSurface(error, GetParam().otherFirst ? "IXOR Sequencer" : "IXOR Surface");
    ASSERT_TRUE(leaving) << "the first client's JACK ports: " << error;
    ASSERT_TRUE(scanUntil([&] { return bound == 1; }));
    const std::string left = GetParam().otherFirst ? "IXOR Surface" : "IXOR Other";
    std::unique_ptr<miditest::JackSurface> surface = miditest::openJackSurface(error, left);
    ASSERT_TRUE(surface) << "the second client's JACK ports: " << error;
    leaving.reset();
    ASSERT_TRUE(scanUntil([&] { return bound == 2; }));

    QStringList connections;
    ASSERT_TRUE(jack.connections(connections));
    const std::string all = connections.join(", ").toStdString();
    EXPECT_EQ(connectionsBetween(connections, "RtMidi Output Client", "RtMidi Input Client"), "") << all;
    EXPECT_NE(connectionsBetween(connections, left, "RtMidi Input Client"), "") << all;
    EXPECT_NE(connectionsBetween(connections, "RtMidi Output Client", left), "") << all;

    // Strip 2's fader to the top: input 3 goes to +6 dB, once, and the motor fader follows. A
    // move that came back as input would have reached the switcher again before the motor fader's
    // message reached the client, or instead of it.
    const size_t before = session.sim().atomCount(sim::FourCC("CAMI"));
    surface->send({0xE2, 0x7F, 0x7F});
    EXPECT_TRUE(waitUntil([&] { return std::fabs(miditest::simInputGain(session.sim(), 3) - 6.0) < 0.01; }, 10000))
        << miditest::simInputGain(session.sim(), 3);
    EXPECT_TRUE(waitUntil([&] { return surface->got("E2 7F 7F"); }, 10000)) << "the motor fader did not follow";
    // One more move, on strip 4, and its answer: what the first move set off has come back by then.
    surface->send({0xE4, 0x00, 0x40});
    EXPECT_TRUE(waitUntil([&] { return surface->got("E4 00 40"); }, 10000)) << "the second move's fader did not follow";
    // The fader's answer may reach the surface before the move's atom reaches the switcher: the
    // count is judged once both moves are in and all the program sent has arrived.
    EXPECT_TRUE(waitUntil([&] { return session.sim().atomCount(sim::FourCC("CAMI")) - before >= 2; }, 10000));
    EXPECT_TRUE(session.commandsArrived());
    EXPECT_EQ(session.sim().atomCount(sim::FourCC("CAMI")) - before, 2u);

    m.midi.closeAll();
    surface.reset();
}

INSTANTIATE_TEST_SUITE_P(Orders, JackOwnPorts,
                         ::testing::Values(OwnPortsCase{"SurfaceClosedBesideAnotherClient", false},
                                           OwnPortsCase{"ClientBeforeTheSurfaceClosed", true}),
                         [](const ::testing::TestParamInfo<OwnPortsCase>& info) { return std::string(info.param.what); });

// The surface's client closed and opened again under its name with no scan between (a bridge or
// a session manager restarting it, a quick replug), three times: JACK dropped the connections
// with its old ports, and each time the next scans bind the new ones, both ways, and one fader
// move reaches the switcher once.
TEST(JackSurfaceBack, ASurfaceClosedAndOpenedWithinAScanIsBoundAgain)
{
    JackMixer m;
    ASSERT_EQ(m.why(), "");
    std::string error;
    std::unique_ptr<miditest::JackSurface> surface = miditest::openJackSurface(error);
    ASSERT_TRUE(surface) << "the surface's JACK ports: " << error;
    ASSERT_TRUE(m.scanUntil([&] { return m.bound == 1; }));
    const auto connectedBothWays = [&] {
        QStringList connections;
        return m.jack.connections(connections) &&
               !connectionsBetween(connections, "IXOR Surface", "RtMidi Input Client").empty() &&
               !connectionsBetween(connections, "RtMidi Output Client", "IXOR Surface").empty();
    };
    ASSERT_TRUE(connectedBothWays());
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        surface.reset();
        surface = miditest::openJackSurface(error);
        ASSERT_TRUE(surface) << "the surface's JACK ports: " << error;
        ASSERT_TRUE(m.scanUntil(connectedBothWays)) << "the surface was not bound again";
        const size_t before = m.session.sim().atomCount(sim::FourCC("CAMI"));
        surface->clear();
        surface->send({0xE2, 0x7F, uint8_t(0x7F - round)}); // another position each round
        ASSERT_TRUE(waitUntil([&] { return m.session.sim().atomCount(sim::FourCC("CAMI")) > before; }, 10000))
            << "the move did not reach the switcher";
        // Its answer moves the motor fader; all the program sent has arrived by then.
        EXPECT_TRUE(waitUntil(
            [&] {
                std::lock_guard<std::mutex> l(surface->mutex);
                return std::any_of(surface->received.begin(), surface->received.end(),
                                   [](const std::string& r) { return r.rfind("E2 ", 0) == 0; });
            },
            10000))
            << "the motor fader did not follow";
        EXPECT_TRUE(m.session.commandsArrived());
        EXPECT_EQ(m.session.sim().atomCount(sim::FourCC("CAMI")) - before, 1u);
    }
    m.midi.closeAll();
    surface.reset();
}

// A JACK client named and laid out as an ALSA-to-JACK bridge names its ports: ALSA's through
// port first ("a2j:Midi Through [14] (capture): Midi Through Port-0", and its playback twin),
// which returns on its capture port what reaches its playback port, then a surface's pair,
// whose playback port records what reaches it and whose capture port sends a move when asked.
class BridgeClient {
public:
    explicit BridgeClient(int attempts = 5)
    {
        for (int attempt = 0; attempt < attempts && !m_client; ++attempt)
            m_client = jack_client_open("a2j", JackNoStartServer, nullptr);
        if (!m_client)
            return;
        const auto port = [&](const char* name, unsigned long flags) {
            return jack_port_register(m_client, name, JACK_DEFAULT_MIDI_TYPE, flags, 0);
        };
        m_throughOut = port("Midi Through [14] (capture): Midi Through Port-0", JackPortIsOutput);
        m_throughIn = port("Midi Through [14] (playback): Midi Through Port-0", JackPortIsInput);
        m_surfaceOut = port("Surf [20] (capture): Surf MIDI 1", JackPortIsOutput);
        m_surfaceIn = port("Surf [20] (playback): Surf MIDI 1", JackPortIsInput);
        if (!m_throughOut || !m_throughIn || !m_surfaceOut || !m_surfaceIn ||
            jack_set_process_callback(m_client, &BridgeClient::process, this) != 0 || jack_activate(m_client) != 0) {
            jack_client_close(m_client);
            m_client = nullptr;
        }
    }
    ~BridgeClient()
    {
        if (m_client)
            jack_client_close(m_client);
    }
    bool ok() const { return m_client != nullptr; }
    jack_client_t* client() { return m_client; }
    void send(std::vector<unsigned char> move)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_moves.push_back(std::move(move));
    }
    int throughEvents() const { return m_through.load(); }
    void clear()
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_received.clear();
    }
    bool got(const std::string& message)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        return std::find(m_received.begin(), m_received.end(), message) != m_received.end();
    }

    static constexpr const char* kSurfaceCapture = "a2j:Surf [20] (capture): Surf MIDI 1";
    static constexpr const char* kSurfacePlayback = "a2j:Surf [20] (playback): Surf MIDI 1";

private:
    // On libjack's process thread.
    static int process(jack_nframes_t frames, void* self)
    {
        auto* s = static_cast<BridgeClient*>(self);
        void* throughOut = jack_port_get_buffer(s->m_throughOut, frames);
        void* throughIn = jack_port_get_buffer(s->m_throughIn, frames);
        jack_midi_clear_buffer(throughOut);
        jack_midi_event_t e;
        for (uint32_t i = 0, n = jack_midi_get_event_count(throughIn); i < n; ++i)
            if (jack_midi_event_get(&e, throughIn, i) == 0) {
                jack_midi_event_write(throughOut, e.time, e.buffer, e.size);
                ++s->m_through;
            }
        void* surfaceOut = jack_port_get_buffer(s->m_surfaceOut, frames);
        void* surfaceIn = jack_port_get_buffer(s->m_surfaceIn, frames);
        jack_midi_clear_buffer(surfaceOut);
        std::unique_lock<std::mutex> l(s->m_mutex, std::try_to_lock);
        if (!l.owns_lock())
            return 0; // the next cycle takes what waits
        for (uint32_t i = 0, n = jack_midi_get_event_count(surfaceIn); i < n; ++i)
            if (jack_midi_event_get(&e, surfaceIn, i) == 0)
                s->m_received.push_back(miditest::hex(std::vector<uint8_t>(e.buffer, e.buffer + e.size)));
        if (jack_port_connected(s->m_surfaceOut) > 0) {
            for (const auto& m : s->m_moves)
                jack_midi_event_write(surfaceOut, 0, m.data(), m.size());
            s->m_moves.clear();
        }
        return 0;
    }

    jack_client_t* m_client = nullptr;
    jack_port_t* m_throughOut = nullptr;
    jack_port_t* m_throughIn = nullptr;
    jack_port_t* m_surfaceOut = nullptr;
    jack_port_t* m_surfaceIn = nullptr;
    std::mutex m_mutex; // the two below
    std::vector<std::vector<unsigned char>> m_moves;
    std::vector<std::string> m_received;
    std::atomic<int> m_through{0};
};

// A through pair that only its JACK aliases name, as jackd names its own ports for ALSA's: it
// returns on "capture" what reaches "playback".
class AliasedThrough {
public:
    explicit AliasedThrough(int attempts = 5)
    {
        for (int attempt = 0; attempt < attempts && !m_client; ++attempt)
            m_client = jack_client_open("IXOR Thru", JackNoStartServer, nullptr);
        if (!m_client)
            return;
        m_out = jack_port_register(m_client, "capture", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        m_in = jack_port_register(m_client, "playback", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (!m_out || !m_in || jack_port_set_alias(m_out, "alsa_midi:Midi Through Port-0 (out)") != 0 ||
            jack_port_set_alias(m_in, "alsa_midi:Midi Through Port-0 (in)") != 0 ||
            jack_set_process_callback(m_client, &AliasedThrough::process, this) != 0 || jack_activate(m_client) != 0) {
            jack_client_close(m_client);
            m_client = nullptr;
        }
    }
    ~AliasedThrough()
    {
        if (m_client)
            jack_client_close(m_client);
    }
    bool ok() const { return m_client != nullptr; }
    int events() const { return m_events.load(); }

private:
    static int process(jack_nframes_t frames, void* self)
    {
        auto* s = static_cast<AliasedThrough*>(self);
        void* out = jack_port_get_buffer(s->m_out, frames);
        void* in = jack_port_get_buffer(s->m_in, frames);
        jack_midi_clear_buffer(out);
        jack_midi_event_t e;
        for (uint32_t i = 0, n = jack_midi_get_event_count(in); i < n; ++i)
            if (jack_midi_event_get(&e, in, i) == 0) {
                jack_midi_event_write(out, e.time, e.buffer, e.size);
                ++s->m_events;
            }
        return 0;
    }

    jack_client_t* m_client = nullptr;
    jack_port_t* m_out = nullptr;
    jack_port_t* m_in = nullptr;
    std::atomic<int> m_events{0};
};

// A bridge lists ALSA's through port first (after a pair that only its aliases name so): the
// program binds the surface after them, both ways, and nothing goes round either through pair;
// one fader move reaches the switcher once and the motor fader follows. Then another program
// connects the program's output to its own input: the loop that forms is found, told naming the
// surface, and broken (the program's ports opened again are bound to the surface pair alone),
// and nothing that went round reaches the switcher.
TEST(JackBridge, TheThroughPairIsPassedOverAndALoopMadeByAnotherProgramIsBroken)
{
    JackMixer m;
    ASSERT_EQ(m.why(), "");
    // A busy server may refuse an open in a way libjack takes for the server gone: the next client
    // this process opens then frees those it holds. After a refusal both are opened again, the one
    // held closed first.
    std::unique_ptr<AliasedThrough> aliasedClient; // listed before the bridge
    std::unique_ptr<BridgeClient> bridgeClient;
    miditest::openRefusedAgain([&] {
        bridgeClient.reset();
        aliasedClient.reset();
        aliasedClient = std::make_unique<AliasedThrough>(1);
        if (aliasedClient->ok())
            bridgeClient = std::make_unique<BridgeClient>(1);
        return bridgeClient && bridgeClient->ok();
    });
    ASSERT_TRUE(aliasedClient->ok()) << "the aliased through pair's JACK client";
    ASSERT_TRUE(bridgeClient && bridgeClient->ok()) << "the bridge's JACK client";
    AliasedThrough& aliased = *aliasedClient;
    BridgeClient& bridge = *bridgeClient;
    std::mutex loopsMutex;
    QStringList loops;
    QObject::connect(m.binding.get(), &MidiControlSurfaceUser::midiLoopFound, [&](const QString& port) {
        std::lock_guard<std::mutex> l(loopsMutex);
        loops << port;
    });
    miditest::JackServer& jack = m.jack;
    testsupport::SimSession& session = m.session;
    const auto& bound = m.bound;
    const auto scanUntil = [&](const std::function<bool()>& done) { return m.scanUntil(done); };
    ASSERT_TRUE(scanUntil([&] { return bound == 1; }));
    QStringList connections;
    ASSERT_TRUE(jack.connections(connections));
    const std::string all = connections.join(", ").toStdString();
    EXPECT_EQ(connectionsBetween(connections, "IXOR Thru", "RtMidi Input Client"), "") << all;
    EXPECT_EQ(connectionsBetween(connections, "RtMidi Output Client", "IXOR Thru"), "") << all;
    EXPECT_EQ(connectionsBetween(connections, "a2j", "RtMidi Input Client"),
              std::string(BridgeClient::kSurfaceCapture) + " -> RtMidi Input Client:RtMidi Input")
        << all;
    EXPECT_EQ(connectionsBetween(connections, "RtMidi Output Client", "a2j"),
              std::string("RtMidi Output Client:RtMidi Output -> ") + BridgeClient::kSurfacePlayback)
        << all;

    // The surface refreshed, one move and its answer: nothing through the through pair.
    m.binding->refreshControlSurface();
    ASSERT_TRUE(waitUntil([&] { return bridge.got("B0 4A 31"); }, 10000)) << "the refresh did not reach the surface";
    const size_t before = session.sim().atomCount(sim::FourCC("CAMI"));
    bridge.send({0xE2, 0x7F, 0x7F});
    EXPECT_TRUE(waitUntil([&] { return std::fabs(miditest::simInputGain(session.sim(), 3) - 6.0) < 0.01; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return bridge.got("E2 7F 7F"); }, 10000)) << "the motor fader did not follow";
    // One more move, to the bottom of strip 4, and its answer: what the first set off is back by then.
    bridge.clear();
    bridge.send({0xE4, 0x00, 0x00});
    EXPECT_TRUE(waitUntil([&] { return bridge.got("E4 00 00"); }, 10000));
    // The fader's answer may reach the surface before the move's atom reaches the switcher: the
    // count is judged once both moves are in and all the program sent has arrived.
    EXPECT_TRUE(waitUntil([&] { return session.sim().atomCount(sim::FourCC("CAMI")) - before >= 2; }, 10000));
    EXPECT_TRUE(session.commandsArrived());
    EXPECT_EQ(session.sim().atomCount(sim::FourCC("CAMI")) - before, 2u);
    EXPECT_EQ(bridge.throughEvents(), 0);

    // Another program connects the program's output to its input; the next refresh goes round.
    const size_t atomsBefore = session.sim().atoms().size();
    ASSERT_EQ(jack_connect(bridge.client(), "RtMidi Output Client:RtMidi Output", "RtMidi Input Client:RtMidi Input"), 0);
    m.binding->refreshControlSurface();
    ASSERT_TRUE(scanUntil([&] {
        std::lock_guard<std::mutex> l(loopsMutex);
        return !loops.isEmpty();
    })) << "the loop was never found";
    {
        std::lock_guard<std::mutex> l(loopsMutex);
        EXPECT_EQ(loops, QStringList{BridgeClient::kSurfaceCapture});
    }
    const size_t atoms = session.sim().atoms().size() - atomsBefore;
    ::testing::Test::RecordProperty("atomsBeforeLetGo", int(atoms));
    std::string arrived;
    const auto recorded = session.sim().atoms();
    for (size_t i = atomsBefore; i < recorded.size(); ++i)
        arrived += recorded[i].codeText() + " " + miditest::hex(recorded[i].bytes) + "; ";
    EXPECT_EQ(atoms, 0u) << "what went round reached the switcher: " << arrived;
    // Broken: the program's ports were opened again, bound to the surface pair alone.
    m.midi.scanForDevices();
    QStringList afterList;
    ASSERT_TRUE(jack.connections(afterList));
    const std::string after = afterList.join(", ").toStdString();
    EXPECT_EQ(connectionsBetween(afterList, "RtMidi Output Client", "RtMidi Input Client"), "") << after;
    EXPECT_EQ(connectionsBetween(afterList, "a2j", "RtMidi Input Client"),
              std::string(BridgeClient::kSurfaceCapture) + " -> RtMidi Input Client:RtMidi Input")
        << after;
    EXPECT_EQ(connectionsBetween(afterList, "RtMidi Output Client", "a2j"),
              std::string("RtMidi Output Client:RtMidi Output -> ") + BridgeClient::kSurfacePlayback)
        << after;
    EXPECT_EQ(bridge.throughEvents(), 0);
    EXPECT_EQ(aliased.events(), 0);
    m.midi.closeAll();
}

// A server that ends under a client leaves that client's semaphore in /dev/shm under the server's
// name, whatever TMPDIR says: the test's server takes what is left under its name with it.
TEST(JackServerFiles, WhatAServerEndedUnderAClientLeftGoesWithIt)
{
    testsupport::sharedApp("test_control_midi_jack");
    QString name;
    const auto left = [&] {
        return QDir(QStringLiteral("/dev/shm"))
            .entryList({QStringLiteral("jack_sem.%1_%2_*").arg(QString::number(::getuid()), name),
                        QStringLiteral("jack_%1_*").arg(name)},
                       QDir::AllEntries | QDir::System | QDir::Hidden);
    };
    const QString client = QStringLiteral("IXOR Left Client");
    jack_client_t* open = nullptr;
    {
        miditest::JackServer jack;
        ASSERT_TRUE(jack.running()) << jack.why();
        name = jack.name();
        jack_set_error_function([](const char*) {}); // libjack's own account of the server going
        jack_set_info_function([](const char*) {});
        jack_status_t status{};
        open = jack_client_open(client.toLatin1().constData(), JackNoStartServer, &status);
        ASSERT_NE(open, nullptr) << "no JACK client on " << name.toStdString() << ": status " << int(status);
        ASSERT_TRUE(jack.kill());
        ASSERT_TRUE(left().join(',').contains(client))
            << "the server ended under its client left nothing of it: " << left().join(", ").toStdString();
    }
    EXPECT_EQ(left(), QStringList());
    jack_client_close(open);
}

// The JACK server stopped under a bound surface and started again: the session says MIDI control
// stopped, and binds the surface again by itself once server and surface are back, in both
// directions. The scans run here: the surface's own clients, dead with the server, must go before
// this process makes another client, or libjack frees them under it.
TEST(JackServerRestart, TheSessionSaysItStoppedAndBindsTheSurfaceAgainOnceBothAreBack)
{
    testsupport::sharedApp("test_control_midi_jack");
    miditest::JackServer jack;
    ASSERT_TRUE(jack.running()) << jack.why();
    vynmidi::setApi(vynmidi::Api::Jack);
    std::string error;
    std::unique_ptr<miditest::JackSurface> surface = miditest::openJackSurface(error);
    ASSERT_TRUE(surface) << "the surface's JACK ports: " << error;
    auto user = boost::make_shared<miditest::RecordingUser>();
    user->setMapping(new MidiMapMackieControl);
    int bound = 0;
    int lost = 0;
    int missing = 0;
    QObject::connect(user.get(), &MidiControlSurfaceUser::controlSurfaceBound, [&] { ++bound; });
    QObject::connect(user.get(), &MidiControlSurfaceUser::midiServiceLost, [&] { ++lost; });
    QObject::connect(user.get(), &MidiControlSurfaceUser::midiServiceMissing, [&] { ++missing; });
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
    // The scans while the server is gone find none, yet MIDI control did run: it stopped.
    for (int scan = 0; scan < 3; ++scan)
        midi.scanForDevices();
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(missing, 0) << "a server that ran was said to have been missing from the start";

    ASSERT_TRUE(jack.start()) << jack.why();
    surface = miditest::openJackSurface(error);
    ASSERT_TRUE(surface) << "the surface's JACK ports again: " << error;
    ASSERT_TRUE(scanUntil([&] { return bound == 2; }));
    EXPECT_TRUE(drives(*surface));
    EXPECT_EQ(lost, 1);

    midi.closeAll();
    surface.reset();
    vynmidi::setApi(vynmidi::Api::PlatformDefault);
}

// A surface as a JACK client of the test, its fader output "faders" and its motor input "motors":
// once armed, it sends its one move in the first process cycle in which the fader port is
// connected, the first in which JACK carries anything it sends, as a fader touched while the
// program comes up does.
class FirstMoveSurface {
public:
    explicit FirstMoveSurface(std::vector<unsigned char> move) : m_move(std::move(move))
    {
        // A busy server refuses a new client now and then: a few attempts are made.
        m_client = miditest::openRefusedAgain([] { return jack_client_open("IXOR Surface", JackNoStartServer, nullptr); });
        if (!m_client)
            return;
        m_faders = jack_port_register(m_client, "faders", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_port_register(m_client, "motors", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (!m_faders || jack_set_process_callback(m_client, &FirstMoveSurface::process, this) != 0 ||
            jack_activate(m_client) != 0) {
            jack_client_close(m_client);
            m_client = nullptr;
        }
    }
    ~FirstMoveSurface()
    {
        if (m_client)
            jack_client_close(m_client); // no cycle runs after it
    }
    bool ok() const { return m_client != nullptr; }
    void arm() { m_armed = true; }
    int sent() const { return m_sent.load(); }
    bool connected() const { return m_connected.load(); }

private:
    // On libjack's process thread.
    static int process(jack_nframes_t frames, void* self)
    {
        auto* s = static_cast<FirstMoveSurface*>(self);
        void* buffer = jack_port_get_buffer(s->m_faders, frames);
        jack_midi_clear_buffer(buffer);
        const bool connected = jack_port_connected(s->m_faders) > 0;
        s->m_connected = connected;
        if (connected && s->m_armed.exchange(false)) {
            jack_midi_event_write(buffer, 0, s->m_move.data(), s->m_move.size());
            ++s->m_sent;
        }
        return 0;
    }

    const std::vector<unsigned char> m_move;
    jack_client_t* m_client = nullptr;
    jack_port_t* m_faders = nullptr;
    std::atomic<bool> m_armed{false};
    std::atomic<bool> m_connected{false};
    std::atomic<int> m_sent{0};
};

// Bound again and again, as the window binds a new binding for every switcher and every turn of
// MIDI on: each time the surface's fader moves as its port opens, and each time the gain follows.
// The server runs synchronously: the one move is read in the cycle it is written in, however late
// the program's JACK thread runs that cycle.
TEST(MidiSurface, ItsFirstFaderMoveSentAsItsPortOpensMovesTheGainEveryTime)
{
    testsupport::sharedApp("test_control_midi_jack");
    miditest::JackServer jack(miditest::JackServer::Cycles::Sync);
    ASSERT_TRUE(jack.running()) << jack.why();
    vynmidi::setApi(vynmidi::Api::Jack);
    auto surface = std::make_unique<FirstMoveSurface>(std::vector<unsigned char>{0xE2, 0x7F, 0x7F}); // input 3: +6 dB
    ASSERT_TRUE(surface->ok());

    testsupport::SimSession session(miditest::mixerTopology());
    ASSERT_TRUE(session.ok()) << session.error();
    COMPtr<IVynSwitcherAudioMixer> mixer;
    ASSERT_EQ(session.root()->QueryInterface(IID_IVynSwitcherAudioMixer, reinterpret_cast<LPVOID*>(mixer.out())), S_OK);
    const auto atTop = [&] { return std::fabs(miditest::simInputGain(session.sim(), 3) - 6.0) < 0.01; };

    Midi midi;
    boost::shared_ptr<MidiMixer> binding;
    int moved = 0;
    const int rounds = 10;
    for (int round = 0; round < rounds; ++round) {
        // The last round's binding let go (MIDI turned off): its session closes.
        if (binding) {
            binding->disconnect();
            midi.close(binding);
            midi.scanForDevices();
            ASSERT_EQ(midi.sessionCount(), 0u);
        }
        ASSERT_TRUE(waitUntil([&] { return !surface->connected(); }, 10000)) << "round " << round;
        miditest::simSetInputGain(session.sim(), 3, 0.0);
        ASSERT_FALSE(atTop());
        surface->arm();

        binding = boost::make_shared<MidiMixer>();
        binding->setMapping(new MidiMapMackieControl);
        binding->setInterface(mixer.get());
        ASSERT_TRUE(binding->isConnected());
        midi.open(binding);
        ASSERT_TRUE(waitUntil([&] {
            midi.scanForDevices();
            return midi.sessionCount() == 1;
        }, 15000)) << "round " << round << ": the surface's port was not opened";
        ASSERT_TRUE(waitUntil([&] { return surface->sent() == round + 1; }, 10000)) << "round " << round;
        if (waitUntil(atTop, 10000))
            ++moved;
        else
            ADD_FAILURE() << "round " << round << ": the first fader move was lost";
    }
    EXPECT_EQ(moved, rounds);

    midi.closeAll();
    binding->disconnect();
    surface.reset();
    vynmidi::setApi(vynmidi::Api::PlatformDefault);
}

// JACK for the MIDI API, its server named after no running one, and none started on demand.
void useJackWithoutAServer()
{
    const std::string none = "ixor-test-none-" + std::to_string(::getpid());
    setenv("JACK_DEFAULT_SERVER", none.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    vynmidi::setApi(vynmidi::Api::Jack);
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

// A JACK client that cannot be opened (here no server answers to its name; a busy server also
// refuses new clients now and then) fails the object or its port list, for inputs and outputs
// alike, never as an empty list. An empty list let a session open on the surface's input alone
// and never look for its output again.
TEST(RtMidiBackEnd, AJackClientThatCannotOpenFailsItsPortList)
{
    useJackWithoutAServer();
    const auto listingFails = [](const std::function<std::unique_ptr<vynmidi::PortList>()>& make) {
        try {
            std::unique_ptr<vynmidi::PortList> ports = make();
            if (ports->portName(0) != "")
                return false;
            ports->portCount();
        } catch (const vynmidi::VynMidiError&) {
            return true;
        }
        return false;
    };
    EXPECT_TRUE(listingFails([] { return vynmidi::backend().createInput("IXOR Test Input", 100); }));
    EXPECT_TRUE(listingFails([] { return vynmidi::backend().createOutput("IXOR Test Output"); }));
    vynmidi::setApi(vynmidi::Api::PlatformDefault);
    unsetenv("JACK_DEFAULT_SERVER");
}

// No JACK server for the program's user: a minute's worth of scans (one a second in the program)
// names the server's unavailability once, and nothing is printed, neither by RtMidi nor by
// libjack. Once a server runs it is named available, and its stopping under a bound surface is
// named once more, however many scans follow.
TEST(RtMidiBackEnd, WithoutAJackServerScansNameItOnceAndPrintNothing)
{
    testsupport::sharedApp("test_control_midi_jack");
    useJackWithoutAServer();
    const std::vector<std::string> unavailable = {
        "warning:MIDI control surfaces are not available: the JACK server cannot be reached"};
    miditest::LogCapture log;
    auto user = boost::make_shared<miditest::RecordingUser>();
    user->setMapping(new MidiMapMackieControl);
    Midi midi;
    midi.open(user);
    {
        miditest::StderrCapture printed;
        ASSERT_TRUE(printed.ok());
        for (int scan = 0; scan < 60; ++scan)
            midi.scanForDevices();
        EXPECT_EQ(printed.take(), "");
    }
    EXPECT_EQ(log.take(), unavailable);
    EXPECT_EQ(midi.sessionCount(), 0u);

    miditest::JackServer jack;
    if (!jack.running()) {
        vynmidi::setApi(vynmidi::Api::PlatformDefault);
        FAIL() << jack.why();
    }
    std::string error;
    std::unique_ptr<miditest::JackSurface> surface = miditest::openJackSurface(error);
    ASSERT_TRUE(surface) << "the surface's JACK ports: " << error;
    {
        miditest::StderrCapture printed;
        ASSERT_TRUE(printed.ok());
        EXPECT_TRUE(waitUntil([&] {
            midi.scanForDevices();
            return midi.sessionCount() == 1;
        }, 15000));
        EXPECT_EQ(log.take(), (std::vector<std::string>{"info:MIDI control surfaces are available again"}));
        ASSERT_TRUE(jack.kill());
        surface.reset(); // its clients, dead with the server, go before the scans make others
        for (int scan = 0; scan < 60; ++scan)
            midi.scanForDevices();
        EXPECT_EQ(printed.take(), "");
    }
    EXPECT_EQ(log.take(), unavailable);
    EXPECT_EQ(midi.sessionCount(), 0u);
    midi.closeAll();
    vynmidi::setApi(vynmidi::Api::PlatformDefault);
    unsetenv("JACK_DEFAULT_SERVER");
}

// No JACK server at first, then one without a surface: the user hears that nothing stands in the
// way any more but a surface, and the log says the server is back without one, not that surfaces
// are available; they are once the surface comes and is bound.
TEST(RtMidiBackEnd, AJackServerStartedWithoutASurfaceIsNamedWithoutOne)
{
    testsupport::sharedApp("test_control_midi_jack");
    useJackWithoutAServer();
    miditest::LogCapture log;
    auto user = boost::make_shared<miditest::RecordingUser>();
    user->setMapping(new MidiMapMackieControl);
    std::vector<std::string> told; // on this thread, which scans
    miditest::recordStates(user.get(), told);
    const auto heard = [&] { return told; };
    Midi midi;
    midi.open(user);
    const auto scanUntil = [&](const std::function<bool()>& done) {
        return waitUntil([&] {
            midi.scanForDevices();
            return done();
        }, 15000);
    };
    midi.scanForDevices();
    EXPECT_EQ(heard(), (std::vector<std::string>{"service missing"}));
    EXPECT_EQ(log.take(), (std::vector<std::string>{
                              "warning:MIDI control surfaces are not available: the JACK server cannot be reached"}));

    miditest::JackServer jack;
    if (!jack.running()) {
        vynmidi::setApi(vynmidi::Api::PlatformDefault);
        FAIL() << jack.why();
    }
    EXPECT_TRUE(scanUntil([&] { return heard().size() > 1; })) << "nothing said once the server runs";
    for (int scan = 0; scan < 3; ++scan)
        midi.scanForDevices();
    EXPECT_EQ(heard(), (std::vector<std::string>{"service missing", "surface missing"}));
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{"info:The MIDI service is back, but no control surface is connected"}));
    EXPECT_EQ(midi.sessionCount(), 0u);

    std::string error;
    std::unique_ptr<miditest::JackSurface> surface = miditest::openJackSurface(error);
    ASSERT_TRUE(surface) << "the surface's JACK ports: " << error;
    EXPECT_TRUE(scanUntil([&] { return midi.sessionCount() == 1; }));
    EXPECT_EQ(heard(), (std::vector<std::string>{"service missing", "surface missing", "bound"}));
    EXPECT_EQ(log.take(), (std::vector<std::string>{"info:MIDI control surfaces are available again"}));
    midi.closeAll();
    surface.reset();
    vynmidi::setApi(vynmidi::Api::PlatformDefault);
}

// A port on JACK opens only with a client of the program watching the server: unwatched, it
// would never hear of the server stopping. Here the watch's client asks for a server of another
// name; a busy server also refuses a new client now and then. Asked again, the port opens
// watched and sees the server go.
TEST(RtMidiBackEnd, AJackPortWhoseWatchIsRefusedDoesNotOpen)
{
    testsupport::sharedApp("test_control_midi_jack");
    miditest::JackServer jack;
    ASSERT_TRUE(jack.running()) << jack.why();
    vynmidi::setApi(vynmidi::Api::Jack);
    std::string error;
    std::unique_ptr<miditest::JackSurface> surface = miditest::openJackSurface(error);
    ASSERT_TRUE(surface) << "the surface's JACK ports: " << error;
    // What the server itself refuses now and then is asked for again, as the session's scans do.
    const auto fewAttempts = [](const std::function<void()>& step) {
        for (int attempt = 1;; ++attempt) {
            try {
                step();
                return true;
            } catch (const vynmidi::VynMidiError&) {
                if (attempt == 5)
                    return false;
            }
        }
    };
    std::unique_ptr<vynmidi::Input> in;
    int faders = -1;
    ASSERT_TRUE(fewAttempts([&] {
        in = vynmidi::backend().createInput("IXOR Test Input", 100);
        for (unsigned i = 0, n = in->portCount(); i < n; ++i)
            if (QString::fromStdString(in->portName(i)).endsWith(":faders")) // a client's name may get a suffix
                faders = int(i);
    }));
    ASSERT_GE(faders, 0);
    const std::string server = jack.name().toStdString();
    setenv("JACK_DEFAULT_SERVER", (server + "-elsewhere").c_str(), 1);
    EXPECT_THROW(in->openPort(unsigned(faders), "RtMidi Input"), vynmidi::VynMidiError);
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    EXPECT_TRUE(fewAttempts([&] { in->openPort(unsigned(faders), "RtMidi Input"); }));
    EXPECT_FALSE(in->serviceLost());
    ASSERT_TRUE(jack.kill());
    EXPECT_TRUE(waitUntil([&] { return in->serviceLost(); }, 10000));
    in.reset();
    surface.reset();
    vynmidi::setApi(vynmidi::Api::PlatformDefault);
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
