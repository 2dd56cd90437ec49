// The Veltrix mixer's surface binding at its boundary with the surface layer, over the generated
// library fakes: surface functions go in through the base, the updates it hands back for the
// surface are recorded. Channel order, refresh order, conversions, toggles, the bank filter, the
// bank after a rebuild, frozen inactive channels, out-of-range input, and a rebuild while library
// threads notify and surface input arrives.
#include "VeltrixMidiFakes.h"

#include "Waits.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace {

using namespace veltrixmidi;
using testsupport::waitUntil;

const double kMinusInf = -std::numeric_limits<double>::infinity();

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "test_control_veltrix_midi";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return *a;
}

struct VeltrixMidi : ::testing::Test {
    void SetUp() override { app(); }
};

// The value of the last call of `method` on `fake`, or an invalid variant.
template <class Fake>
QVariant lastInput(const Fake& fake, const std::string& method)
{
    const auto calls = fake.calls();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->name == method)
            return it->inputs.value(0);
    return QVariant();
}

std::vector<Update> stripRefresh(int surfaceChannel, int ring, int fader, uint32_t option)
{
    return {Update{8, surfaceChannel, ring}, Update{7, surfaceChannel, fader}, Update{2, surfaceChannel, option == 2},
            Update{3, surfaceChannel, option == 4}};
}

std::vector<Update> blank(int surfaceChannel)
{
    return {Update{2, surfaceChannel, 0}, Update{3, surfaceChannel, 0}, Update{0, surfaceChannel, 0},
            Update{7, surfaceChannel, -8192}, Update{8, surfaceChannel, 255}, Update{1, surfaceChannel, 0}};
}

TEST_F(VeltrixMidi, ChannelsFollowInputAndSourceOrderAndRefreshInOrder)
{
    // A dual-mono input (two sources), an input whose only source is inactive, a stereo input.
    FakeWorld w({2, 1, 1});
    w.sources[0]->stub("GetPan", 0, {-100.0});
    w.sources[1]->stub("GetFaderGain", 0, {10.0});
    w.sources[2]->stub("IsActive", 0, {false});
    w.sources[2]->stub("GetMixOption", 0, {4u});
    w.sources[3]->stub("GetFaderGain", 0, {-120.0});
    w.sources[3]->stub("GetMixOption", 0, {1u});
    RecordingBinding b;
    b.setInterface(&w.mixer);
    ASSERT_TRUE(b.isConnected());
    ASSERT_EQ(b.channelCount(), 4u);
    EXPECT_TRUE(b.hasMaster());
    const auto sources = b.channelSources();
    for (size_t i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(sources[i], w.sources[i].get()) << i;
        EXPECT_EQ(w.sources[i]->subscriberCount(), 1u) << i;
    }
    for (auto& in : w.inputs)
        EXPECT_EQ(in->subscriberCount(), 1u);
    EXPECT_EQ(w.mixer.subscriberCount(), 1u);

    std::vector<Update> want;
    for (const auto& part : {stripRefresh(0, -5, 0, 2), stripRefresh(1, 0, 8191, 2), stripRefresh(2, 0, 0, 4),
                             stripRefresh(3, 0, -8192, 1)})
        want.insert(want.end(), part.begin(), part.end());
    want.push_back(Update{7, 8, VeltrixMidiMixer::faderPosition([] {
                              VULevelConversion c;
                              VeltrixMidiMixer::setUpConversion(c);
                              return c;
                          }(), -6.0)});
    want.push_back(Update{3, 8, 1});
    want.push_back(Update{6, 0, 1});
    for (int s = 4; s < 8; ++s) {
        const auto part = blank(s);
        want.insert(want.end(), part.begin(), part.end());
    }
    EXPECT_EQ(b.take(), want);

    b.disconnect();
    EXPECT_FALSE(b.isConnected());
    EXPECT_EQ(b.channelCount(), 0u);
    for (auto& s : w.sources)
        EXPECT_EQ(s->subscriberCount(), 0u);
    for (auto& in : w.inputs)
        EXPECT_EQ(in->subscriberCount(), 0u);
    EXPECT_EQ(w.mixer.subscriberCount(), 0u);
    EXPECT_EQ(w.mixer.refs(), 1) << "the mixer's reference is given back";
}

TEST_F(VeltrixMidi, CallbacksAnswerNotImplementedAndCountReferences)
{
    FakeWorld w({1});
    RecordingBinding b;
    b.setInterface(&w.mixer);
    auto subscribers = w.sources[0]->referencedSubscribers();
    ASSERT_EQ(subscribers.size(), 1u);
    void* out = &out;
    EXPECT_EQ(subscribers[0]->QueryInterface(IID_IVynSwitcherVeltrixAudioSourceCallback, &out), HRESULT(0x80000001));
    EXPECT_EQ(out, nullptr);
    b.take();
    b.disconnect();
    // The library may still hold a callback after RemoveCallback: it stays valid and does nothing.
    EXPECT_EQ(subscribers[0]->Notify(VynFourCC("fdgC")), 0);
    EXPECT_TRUE(b.take().empty());
    subscribers[0]->Release();
}

// ---- Conversions ------------------------------------------------------------------------------

TEST(VeltrixMidiConversion, FaderPositionsAndGains)
{
    VULevelConversion c;
    VeltrixMidiMixer::setUpConversion(c);
    struct { int16_t position; double gain; } toGain[] = {
        {0, 0.0}, {8191, 10.0}, {-8192, kMinusInf}, {-32768, kMinusInf}, {32767, 10.0},
    };
    for (const auto& t : toGain) {
        const double g = VeltrixMidiMixer::faderGain(c, t.position);
        if (std::isinf(t.gain))
            EXPECT_EQ(g, t.gain) << t.position;
        else
            EXPECT_NEAR(g, t.gain, 1e-9) << t.position;
    }
    struct { double gain; int16_t position; } toPosition[] = {
        {0.0, 0}, {10.0, 8191}, {-100.0, -8192}, {-120.0, -8192}, {kMinusInf, -8192},
        {std::nan(""), -8192}, {1e300, 8191}, {5.0, 4095},
    };
    for (const auto& t : toPosition)
        EXPECT_EQ(VeltrixMidiMixer::faderPosition(c, t.gain), t.position) << t.gain;
    // Every position gives minus infinity or a gain on the fader's scale, rising with the position.
    double last = kMinusInf;
    for (int p = -32768; p <= 32767; ++p) {
        const double g = VeltrixMidiMixer::faderGain(c, int16_t(p));
        ASSERT_TRUE((std::isinf(g) && g < 0) || (g >= -100 && g <= 10)) << p << " " << g;
        ASSERT_GE(g, last) << p;
        last = g;
    }
    // Below 0 dB the positions fall with the gain.
    EXPECT_LT(VeltrixMidiMixer::faderPosition(c, -20), VeltrixMidiMixer::faderPosition(c, -10));
    EXPECT_LT(VeltrixMidiMixer::faderPosition(c, -10), 0);
}

TEST(VeltrixMidiConversion, PanTicksAndRing)
{
    struct { double pan; int16_t ticks; double next; } steps[] = {
        {37, 1, 42}, {80, 10, 100}, {-100, -1, -100}, {0, -3, -15}, {2.5, 0, 3}, {-2.5, 0, -3}, {0, 32767, 100},
        {0, -32768, -100},
    };
    for (const auto& s : steps)
        EXPECT_EQ(VeltrixMidiMixer::nextPan(s.pan, s.ticks), s.next) << s.pan << " " << s.ticks;
    struct { double pan; int16_t ring; } rings[] = {
        {-100, -5}, {50, 2}, {100, 5}, {0, 0}, {-50, -2}, {19.9, 0}, {1000, 5}, {-1e9, -5},
    };
    for (const auto& r : rings)
        EXPECT_EQ(VeltrixMidiMixer::ringPosition(r.pan), r.ring) << r.pan;
    EXPECT_EQ(VeltrixMidiMixer::ringPosition(std::nan("")), 0);
}

// ---- Surface to switcher ----------------------------------------------------------------------

TEST_F(VeltrixMidi, SurfaceFunctionsBecomeSourceCalls)
{
    FakeWorld w({3});
    RecordingBinding b;
    b.setInterface(&w.mixer);
    FakeSource& s1 = *w.sources[1];

    b.onControlSurfaceFn(MidiFnFader, 1, 8191);
    EXPECT_NEAR(lastInput(s1, "SetFaderGain").toDouble(), 10.0, 1e-9);
    // A second move of the same fader within the gathering period follows at its end.
    b.onControlSurfaceFn(MidiFnFader, 1, -8192);
    EXPECT_TRUE(waitUntil([&] { return lastInput(s1, "SetFaderGain").toDouble() == kMinusInf; }));
    s1.stub("GetPan", 0, {37.0});
    b.onControlSurfaceFn(MidiFnVPot, 1, 1);
    EXPECT_EQ(lastInput(s1, "SetPan").toDouble(), 42.0);
    b.onControlSurfaceFn(MidiFnVPotPush, 1, 0);
    EXPECT_EQ(s1.callCount("ResetOutputPeakLevels"), 1u);
    // A pan that cannot be read changes nothing (once the switcher's report has let go of the
    // pan asked for).
    s1.stub("GetPan", E_FAIL);
    for (auto* subscriber : s1.referencedSubscribers()) {
        subscriber->Notify(VynFourCC("panC"));
        subscriber->Release();
    }
    const size_t pans = s1.callCount("SetPan");
    const size_t reads = s1.callCount("GetPan");
    b.onControlSurfaceFn(MidiFnVPot, 1, 3);
    ASSERT_TRUE(waitUntil([&] { return s1.callCount("GetPan") > reads; })) << "the V-Pot never acted";
    EXPECT_EQ(s1.callCount("SetPan"), pans);
    // The others are untouched.
    EXPECT_EQ(w.sources[0]->callCount("SetFaderGain") + w.sources[2]->callCount("SetFaderGain"), 0u);

    // The master fader and follow fade to black, at the master position.
    b.onControlSurfaceFn(MidiFnFader, 8, 0);
    EXPECT_NEAR(lastInput(w.mixer, "SetMasterOutFaderGain").toDouble(), 0.0, 1e-9);
    b.onControlSurfaceFn(MidiFnSelect, 8, 0);
    EXPECT_EQ(lastInput(w.mixer, "SetMasterOutFollowFadeToBlack").toBool(), false);
    // Solo does nothing on this mixer.
    EXPECT_EQ(b.toggleSolo(0), 0);
    b.onControlSurfaceFn(MidiFnSolo, 0, 0);
    for (auto& s : w.sources)
        EXPECT_EQ(s->callCount("SetMixOption"), 0u);
}

TEST_F(VeltrixMidi, OnAndAfvToggleTheMixOption)
{
    struct Case {
        MidiControlSurfaceFn button;
        uint32_t before, after;
    } cases[] = {
        {MidiFnMute, 4, 2}, {MidiFnMute, 2, 1}, {MidiFnMute, 1, 2},
        {MidiFnSelect, 4, 1}, {MidiFnSelect, 2, 4}, {MidiFnSelect, 1, 4},
    };
    FakeWorld w({1});
    RecordingBinding b;
    b.setInterface(&w.mixer);
    for (const Case& c : cases) {
        // Changed at the switcher, and reported as the library does.
        w.sources[0]->stub("GetMixOption", 0, {c.before});
        for (auto* subscriber : w.sources[0]->referencedSubscribers()) {
            subscriber->Notify(VynFourCC("mxoC"));
            subscriber->Release();
        }
        const size_t sets = w.sources[0]->callCount("SetMixOption");
        b.onControlSurfaceFn(c.button, 0, 0);
        // A press of the same button within the gathering period acts at its end.
        ASSERT_TRUE(waitUntil([&] { return w.sources[0]->callCount("SetMixOption") > sets; }));
        EXPECT_EQ(lastInput(*w.sources[0], "SetMixOption").toUInt(), c.after) << c.button << " from " << c.before;
    }
}

// ---- Switcher to surface ----------------------------------------------------------------------

TEST_F(VeltrixMidi, UpdatesGoOutOnlyForTheBankShown)
{
    FakeWorld w({12});
    RecordingBinding b;
    b.setInterface(&w.mixer);
    b.onControlSurfaceFn(MidiFnBank, 1, 0);
    ASSERT_EQ(b.bank(), 1);
    b.take();
    w.sources[2]->stub("GetFaderGain", 0, {10.0});
    w.sources[9]->stub("GetFaderGain", 0, {10.0});
    w.sources[2]->notify(VynFourCC("fdgC")); // bank 0: not shown
    w.sources[9]->notify(VynFourCC("fdgC")); // bank 1, strip 1
    w.sources[9]->notify(VynFourCC("xxxx")); // unknown: ignored
    w.mixer.notify(VynFourCC("ffbC"));
    EXPECT_EQ(b.take(), (std::vector<Update>{Update{7, 1, 8191}, Update{3, 8, 1}}));
    // A getter that fails sends nothing.
    w.sources[9]->stub("GetMixOption", E_FAIL);
    w.sources[9]->notify(VynFourCC("mxoC"));
    EXPECT_TRUE(b.take().empty());
}

TEST_F(VeltrixMidi, AConfigurationChangeRebuildsAndLowersTheBank)
{
    FakeWorld w({12});
    RecordingBinding b;
    b.setInterface(&w.mixer);
    b.onControlSurfaceFn(MidiFnBank, 1, 0);
    ASSERT_EQ(b.bank(), 1);
    const size_t before = b.rebuildCount();
    std::vector<FakeSource*> eight;
    for (int i = 0; i < 8; ++i)
        eight.push_back(w.sources[size_t(i)].get());
    w.inputs[0]->setSources(eight);
    // From a thread of its own, as the library notifies; twice, which rebuilds once.
    std::thread([&] {
        w.inputs[0]->notify(VynFourCC("cfgC"));
        w.inputs[0]->notify(VynFourCC("cfgC"));
    }).join();
    EXPECT_EQ(b.rebuildCount(), before) << "the rebuild runs on the binding's thread";
    ASSERT_TRUE(waitUntil([&] { return b.rebuildCount() > before; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(b.rebuildCount(), before + 1);
    EXPECT_EQ(b.channelCount(), 8u);
    EXPECT_EQ(b.bank(), 0);
    for (size_t i = 8; i < 12; ++i)
        EXPECT_EQ(w.sources[i]->subscriberCount(), 0u);
    // Other input events do nothing.
    w.inputs[0]->notify(VynFourCC("eptC"));
    QCoreApplication::processEvents();
    EXPECT_EQ(b.rebuildCount(), before + 1);
}

TEST_F(VeltrixMidi, AnInactiveChannelStaysFrozenUntilTheNextRebuild)
{
    FakeWorld w({2});
    RecordingBinding b;
    b.setInterface(&w.mixer);
    FakeSource& s = *w.sources[0];
    s.stub("IsActive", 0, {false});
    s.notify(VynFourCC("isaC"));
    b.take();
    s.clearCalls();
    s.notify(VynFourCC("fdgC"));
    s.notify(VynFourCC("mxoC"));
    b.onControlSurfaceFn(MidiFnFader, 0, 100);
    b.onControlSurfaceFn(MidiFnMute, 0, 0);
    b.onControlSurfaceFn(MidiFnVPot, 0, 1);
    b.onControlSurfaceFn(MidiFnVPotPush, 0, 0);
    EXPECT_TRUE(b.take().empty());
    EXPECT_TRUE(s.calls().empty());
    // Its strip stays (the second source keeps its place) until the next rebuild.
    EXPECT_EQ(b.channelCount(), 2u);
    b.refreshControlSurface();
    const auto refreshed = b.take();
    EXPECT_EQ(std::count_if(refreshed.begin(), refreshed.end(), [](const Update& u) { return std::get<0>(u) != 6 && std::get<1>(u) == 0; }), 0)
        << "the bank display only";
    s.stub("IsActive", 0, {true});
    b.setInterface(&w.mixer);
    b.onControlSurfaceFn(MidiFnFader, 0, 0);
    EXPECT_EQ(s.callCount("SetFaderGain"), 1u);
}

// ---- Bad input ----------------------------------------------------------------------------------

TEST_F(VeltrixMidi, OutOfRangeSurfaceInputChangesNothing)
{
    FakeWorld w({3});
    RecordingBinding b;
    b.setInterface(&w.mixer);
    for (auto& s : w.sources)
        s->clearCalls();
    w.mixer.clearCalls();
    const int16_t values[] = {-32768, -1, 0, 1, 32767};
    for (uint8_t strip : {uint8_t(3), uint8_t(7), uint8_t(9), uint8_t(200), uint8_t(255)})
        for (uint32_t fn : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 1000u})
            for (int16_t v : values)
                b.onControlSurfaceFn(MidiControlSurfaceFn(fn), strip, v);
    for (auto& s : w.sources)
        EXPECT_TRUE(s->calls().empty());
    EXPECT_TRUE(w.mixer.calls().empty());
    // Bank buttons other than left and right do nothing.
    b.onControlSurfaceFn(MidiFnBank, 5, 0);
    EXPECT_EQ(b.bank(), 0);
}

TEST_F(VeltrixMidi, AFailedRebuildKeepsWhatItBuiltAndHasNoMaster)
{
    FakeWorld w({1, 1, 1});
    w.inputs[1]->failSourceIterator(true);
    RecordingBinding b;
    b.setInterface(&w.mixer);
    EXPECT_EQ(b.channelCount(), 1u);
    EXPECT_FALSE(b.hasMaster());
    EXPECT_TRUE(b.take().empty()) << "no refresh";
    b.onControlSurfaceFn(MidiFnFader, 8, 0);
    b.onControlSurfaceFn(MidiFnSelect, 8, 0);
    EXPECT_EQ(b.masterFaderChanged(0), 1);
    EXPECT_EQ(w.mixer.callCount("SetMasterOutFaderGain") + w.mixer.callCount("SetMasterOutFollowFadeToBlack"), 0u);
    // The next configuration change tries again.
    w.inputs[1]->failSourceIterator(false);
    w.inputs[0]->notify(VynFourCC("cfgC"));
    ASSERT_TRUE(waitUntil([&] { return b.hasMaster(); }));
    EXPECT_EQ(b.channelCount(), 3u);

    w.mixer.failInputIterator(true);
    b.setInterface(&w.mixer);
    EXPECT_EQ(b.channelCount(), 0u);
    EXPECT_FALSE(b.hasMaster());
}

// ---- Threads ------------------------------------------------------------------------------------

// Library threads notify every source and the mixer, the MIDI thread sends surface input, and the
// main thread rebuilds on configuration changes; run under the sanitizer builds as well.
TEST_F(VeltrixMidi, RebuildsWhileLibraryThreadsNotifyAndSurfaceInputArrives)
{
    FakeWorld w({4, 4, 4});
    RecordingBinding b;
    b.setInterface(&w.mixer);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            const uint32_t codes[] = {VynFourCC("fdgC"), VynFourCC("panC"), VynFourCC("mxoC"), VynFourCC("isaC")};
            for (unsigned i = 0; !stop; ++i) {
                w.sources[(i + unsigned(t)) % w.sources.size()]->notify(codes[i % 3]);
                w.mixer.notify(VynFourCC("fdgC"));
                if (i % 16 == 0)
                    w.inputs[i % 3]->notify(VynFourCC("cfgC"));
            }
        });
    threads.emplace_back([&] {
        for (int16_t i = 0; !stop; ++i) {
            b.onControlSurfaceFn(MidiFnFader, uint8_t(i % 9), int16_t(i * 37));
            b.onControlSurfaceFn(MidiFnVPot, uint8_t(i % 8), 1);
            if (i % 50 == 0)
                b.onControlSurfaceFn(MidiFnBank, 1, 0);
        }
    });
    const size_t start = b.rebuildCount();
    const bool rebuilt = waitUntil([&] { return b.rebuildCount() >= start + 20; }, 20000);
    stop = true;
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(rebuilt);
    QCoreApplication::processEvents();
    b.disconnect();
    for (auto& s : w.sources)
        EXPECT_EQ(s->subscriberCount(), 0u);
    for (auto& in : w.inputs)
        EXPECT_EQ(in->subscriberCount(), 0u);
}

} // namespace
