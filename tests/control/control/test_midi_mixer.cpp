// The classic mixer's surface binding against the simulated switcher through the real library,
// with twelve audio inputs on an eight-strip surface (fake MIDI back-end): surface events become
// library calls, changes at the switcher become surface bytes, and the banks, blanking, refresh,
// solo, mute, audio follow video, peak reset, master and follow fade to black behave as the
// surface protocol and the mixer need.
#include "MidiAnswerPacing.h"
#include "MidiMixerTestSupport.h"

#include "Waits.h"

#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <thread>

namespace {

using miditest::MixerSurface;
using Sent = std::vector<std::string>;
using testsupport::waitUntil;

const double kMinusInf = -std::numeric_limits<double>::infinity();

// A fader message (pitch bend) of a surface channel.
std::vector<uint8_t> bend(uint8_t channel, int position)
{
    const int v = position + 8192;
    return {uint8_t(0xE0 + channel), uint8_t(v & 0x7F), uint8_t(v >> 7)};
}

double decibels(uint16_t gain) { return gain == 0 ? kMinusInf : 20 * std::log10(gain / 32768.0); }

struct Binding : ::testing::Test {
    void SetUp() override { testsupport::sharedApp("test_control_midi_mixer"); }
};

// Waits until `get` reads `want` (within 0.01; minus infinity exactly).
template <class Get>
bool waitValue(Get get, double want)
{
    return waitUntil([&] {
        double v = 0;
        if (get(&v) != S_OK)
            return false;
        return std::isinf(want) ? v == want : std::fabs(v - want) < 0.01;
    });
}

// Surface events on strip 2 (input 3) and the master fader, each read back from the library
// once the switcher has answered.
struct ControlCase {
    const char* name;
    std::vector<std::vector<uint8_t>> messages;
    std::function<bool(MixerSurface&)> check;
};
void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

class Controls : public Binding, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(Controls, SurfaceEventsBecomeLibraryCalls)
{
    MixerSurface s(miditest::mixerTopology());
    ASSERT_TRUE(s.ok());
    for (const auto& m : GetParam().messages)
        s.press(m);
    EXPECT_TRUE(GetParam().check(s));
}

auto gainOf(int index, double want)
{
    return [index, want](MixerSurface& s) {
        auto in = s.input(index);
        return waitValue([&](double* v) { return in->GetGain(v); }, want);
    };
}
auto balanceOf(int index, double want)
{
    return [index, want](MixerSurface& s) {
        auto in = s.input(index);
        return waitValue([&](double* v) { return in->GetBalance(v); }, want);
    };
}
auto mixOptionOf(int index, const char (&option)[5])
{
    const uint32_t want = VynFourCC(option);
    return [index, want](MixerSurface& s) {
        auto in = s.input(index);
        return waitUntil([&] {
            uint32_t o = 0;
            return in->GetMixOption(&o) == S_OK && o == want;
        });
    };
}

INSTANTIATE_TEST_SUITE_P(
    Mixer, Controls,
    ::testing::Values(
        ControlCase{"faderTopIsPlus6", {{0xE2, 0x7F, 0x7F}}, gainOf(2, 6.0)},
        ControlCase{"faderBottomIsMinusInfinity", {{0xE2, 0x00, 0x00}}, gainOf(2, kMinusInf)},
        ControlCase{"faderCentreIs0dB", {{0xE2, 0x7F, 0x7F}, {0xE2, 0x00, 0x40}}, gainOf(2, 0.0)},
        ControlCase{"faderOfStrip0", {{0xE0, 0x7F, 0x7F}}, gainOf(0, 6.0)},
        ControlCase{"vpotThreeTicksRight", {{0xB0, 0x12, 0x03}}, balanceOf(2, 0.3)},
        ControlCase{"vpotTwentyTicksRightEndsAtOne", {{0xB0, 0x12, 0x14}}, balanceOf(2, 1.0)},
        ControlCase{"vpotTicksLeft", {{0xB0, 0x12, 0x45}}, balanceOf(2, -0.5)},
        ControlCase{"muteReleaseMixesOn", {{0x90, 0x12, 0x7F}, {0x90, 0x12, 0x00}}, mixOptionOf(2, "onon")},
        ControlCase{"selectReleaseFollowsVideo", {{0x90, 0x1A, 0x00}}, mixOptionOf(2, "afvv")},
        ControlCase{"selectTwiceIsOff",
                    {},
                    [](MixerSurface& s) {
                        s.press({0x90, 0x1A, 0x00});
                        if (!mixOptionOf(2, "afvv")(s))
                            return false;
                        s.press({0x90, 0x1A, 0x00});
                        return mixOptionOf(2, "offf")(s);
                    }},
        ControlCase{"masterFader",
                    {{0xE8, 0x7F, 0x7F}},
                    [](MixerSurface& s) {
                        return waitValue([&](double* v) { return s.mixer->GetProgramOutGain(v); }, 6.0);
                    }},
        ControlCase{"vpotPushResetsPeaks",
                    {{0x90, 0x22, 0x7F}, {0x90, 0x22, 0x00}},
                    [](MixerSurface& s) {
                        return s.sim().WaitForAtom(sim::FourCC("RAMP"), std::chrono::milliseconds(3000));
                    }}),
    [](const ::testing::TestParamInfo<ControlCase>& i) { return std::string(i.param.name); });

TEST_F(Binding, AHeldMuteChangesNothingUntilReleased)
{
    MixerSurface s(miditest::mixerTopology());
    ASSERT_TRUE(s.ok());
    s.press({0x90, 0x12, 0x7F});
    s.press({0xE2, 0x7F, 0x7F}); // a barrier the switcher answers
    ASSERT_TRUE(gainOf(2, 6.0)(s));
    uint32_t option = 0;
    ASSERT_EQ(s.input(2)->GetMixOption(&option), S_OK);
    EXPECT_EQ(option, VynFourCC("offf"));
    EXPECT_EQ(s.sim().atomCount(sim::FourCC("CAMI")), 1u);
}

// Buttons pressed and released closer together than the gathering period (after a stalled input
// thread, or from a surface that sends each message twice): every release acts on its own. Three
// bank steps right over two banks show bank 2, 1, 2 on the display and end on the second bank.
TEST_F(Binding, ButtonReleasesCloseTogetherEachActOnce)
{
    MixerSurface s(miditest::mixerTopology());
    ASSERT_TRUE(s.ok());
    s.clear();
    for (int i = 0; i < 3; ++i) {
        s.press({0x90, 0x2F, 0x7F});
        s.press({0x90, 0x2F, 0x00});
    }
    const auto banksShown = [&] {
        Sent shown;
        for (const std::string& m : s.sent())
            if (m.rfind("B0 4A ", 0) == 0)
                shown.push_back(m);
        return shown;
    };
    EXPECT_TRUE(waitUntil([&] { return banksShown().size() >= 3; })) << "bank steps merged: " << banksShown().size();
    EXPECT_EQ(banksShown(), (Sent{"B0 4A 32", "B0 4A 31", "B0 4A 32"}));
    EXPECT_EQ(s.binding->bank(), 1);
}

// Releases closer together than the switcher answers (here every message is read 150 ms late):
// each toggles what the one before asked for, not the switcher's answer still on its way. Three
// releases of one button from off ask for on, off, on and leave it on; once another client has
// changed it, the next release toggles what that client left.
TEST_F(Binding, ReleasesBeforeTheSwitcherAnswersEachToggleWhatTheOneBeforeAskedFor)
{
    sim::SimOptions late;
    late.readDelayMs = 150;
    MixerSurface s(miditest::mixerTopology(), "X-Touch:X-Touch MIDI 1 20:0", late);
    ASSERT_TRUE(s.ok());
    const struct {
        uint8_t note;
        int index;  // of the strip and the input
        int option; // on the wire
        const char (&ends)[5];
    } buttons[] = {{0x12, 2, 1, "onon"}, {0x1B, 3, 2, "afvv"}}; // strip 2's mute, strip 3's select
    for (const auto& b : buttons) {
        SCOPED_TRACE(int(b.note));
        const auto changes = [&] {
            std::vector<int> options;
            for (const sim::RecordedAtom& a : s.sim().atoms(sim::FourCC("CAMI")))
                options.push_back(sim::Get8(a.bytes, 12));
            return options;
        };
        const size_t before = changes().size();
        for (int i = 0; i < 3; ++i) {
            s.press({0x90, b.note, 0x7F});
            s.press({0x90, b.note, 0x00});
        }
        EXPECT_TRUE(waitUntil([&] { return changes().size() >= before + 3; }));
        const std::vector<int> all = changes();
        EXPECT_EQ(std::vector<int>(all.begin() + long(std::min(before, all.size())), all.end()),
                  (std::vector<int>{b.option, 0, b.option}));
        // The switcher holds it; so does the library once the answers are in.
        int64_t id = -1;
        ASSERT_EQ(s.input(b.index)->GetAudioInputId(&id), S_OK);
        sim::Bytes probe = sim::MakeAtom("AMIP", 12);
        sim::ByteWriter(probe).u16(8, uint16_t(id));
        // The simulator records a datagram before it handles it: wait for the state it leaves.
        const auto held = [&] { return int(sim::Get8(s.sim().switcherState().Get(probe), 16)); };
        EXPECT_TRUE(waitUntil([&] { return held() == b.option; })) << "the switcher holds " << held();
        EXPECT_TRUE(waitUntil([&] {
            uint32_t o = 0;
            return s.input(b.index)->GetMixOption(&o) == S_OK && o == VynFourCC(b.ends) &&
                   s.sim().atoms(sim::FourCC("CAMI")).size() == all.size();
        }));
        // Switched off on the switcher's panel: the next release toggles that.
        miditest::simChange(s.sim(), "AMIP", int(id), [](sim::Bytes& state) { state[16] = 0; });
        ASSERT_TRUE(mixOptionOf(b.index, "offf")(s));
        s.press({0x90, b.note, 0x00});
        EXPECT_TRUE(waitUntil([&] { return changes().size() == all.size() + 1; }));
        EXPECT_EQ(changes().back(), b.option);
    }
}

TEST_F(Binding, SoloTogglesOnTheMonitorOutputAndLightsItsStrip)
{
    MixerSurface s(miditest::mixerTopology());
    ASSERT_TRUE(s.ok());
    auto monitor = s.monitor();
    ASSERT_TRUE(monitor);
    ASSERT_EQ(monitor->SetMonitorEnable(true), S_OK);
    ASSERT_TRUE(waitUntil([&] {
        bool e = false;
        return monitor->GetMonitorEnable(&e) == S_OK && e;
    }));
    int64_t id3 = 0;
    ASSERT_EQ(s.input(2)->GetAudioInputId(&id3), S_OK);
    auto soloIs = [&](int64_t input, bool on) {
        return waitUntil([&] {
            int64_t i = -1;
            bool solo = !on;
            return monitor->GetSoloInput(&i) == S_OK && monitor->GetSolo(&solo) == S_OK && i == input && solo == on;
        });
    };
    s.clear();
    s.press({0x90, 0x0A, 0x00}); // strip 2's solo: it becomes the solo input, solo on
    ASSERT_TRUE(soloIs(id3, true));
    EXPECT_TRUE(s.waitSent("90 0A 7F"));
    EXPECT_TRUE(s.waitSent("90 08 00"));
    s.clear();
    s.press({0x90, 0x0A, 0x00}); // the same strip again: solo off
    ASSERT_TRUE(soloIs(id3, false));
    EXPECT_TRUE(s.waitSent("90 0A 00"));
    s.press({0x90, 0x0B, 0x00}); // another strip: solo input and solo on
    int64_t id4 = 0;
    ASSERT_EQ(s.input(3)->GetAudioInputId(&id4), S_OK);
    ASSERT_TRUE(soloIs(id4, true));
    EXPECT_TRUE(s.waitSent("90 0B 7F"));
    // A disabled monitor lights no solo LED.
    s.clear();
    ASSERT_EQ(monitor->SetMonitorEnable(false), S_OK);
    EXPECT_TRUE(s.waitSent("90 0B 00"));
    EXPECT_EQ(s.binding->toggleSolo(12), HRESULT(0x80000003));
}

TEST_F(Binding, AMixerWithoutMonitorOutputsWorksWithoutSolo)
{
    MixerSurface s(miditest::mixerTopology(4, false));
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.binding->toggleSolo(0), 0);
    s.press({0x90, 0x08, 0x00});
    s.press({0xE0, 0x7F, 0x7F});
    EXPECT_TRUE(gainOf(0, 6.0)(s));
    for (const std::string& m : s.sent())
        EXPECT_NE(m, "90 08 7F");
}

// Changes at the switcher come out on the surface, only for strips in the bank shown.
TEST_F(Binding, SwitcherChangesMoveFadersRingsAndLeds)
{
    MixerSurface s(miditest::mixerTopology());
    ASSERT_TRUE(s.ok());
    s.clear();
    miditest::simSetInputGain(s.sim(), 3, 6.0);
    EXPECT_TRUE(s.waitSent("E2 7F 7F"));
    miditest::simSetInputGain(s.sim(), 3, -200);
    EXPECT_TRUE(s.waitSent("E2 00 00"));
    ASSERT_EQ(s.input(2)->SetMixOption(VynFourCC("onon")), S_OK);
    EXPECT_TRUE(s.waitSent("90 12 7F"));
    EXPECT_TRUE(s.waitSent("90 1A 00"));
    ASSERT_EQ(s.input(2)->SetMixOption(VynFourCC("afvv")), S_OK);
    EXPECT_TRUE(s.waitSent("90 1A 7F"));
    ASSERT_EQ(s.input(2)->SetBalance(-0.5), S_OK);
    EXPECT_TRUE(s.waitSent("B0 32 04")); // ring -2 (the balance times five, truncated)
    ASSERT_EQ(s.input(2)->SetBalance(1.0), S_OK);
    EXPECT_TRUE(s.waitSent("B0 32 0B"));
    ASSERT_EQ(s.mixer->SetProgramOutGain(6.0), S_OK);
    EXPECT_TRUE(s.waitSent("E8 7F 7F")); // the master fader
    // The master has no select LED on an eight-strip surface.
    s.clear();
    ASSERT_EQ(s.mixer->SetProgramOutFollowFadeToBlack(true), S_OK);
    ASSERT_TRUE(waitUntil([&] {
        bool f = false;
        return s.mixer->GetProgramOutFollowFadeToBlack(&f) == S_OK && f;
    }));
    miditest::simSetInputGain(s.sim(), 1, 6.0); // a barrier on the surface
    ASSERT_TRUE(s.waitSent("E0 7F 7F"));
    for (const std::string& m : s.sent())
        EXPECT_EQ(m.rfind("90 20", 0), std::string::npos) << m;
}

// Twelve strips on eight: the second bank shows inputs 9-12 on strips 0-3 and blanks 4-7; both
// directions wrap; the display shows the bank number.
TEST_F(Binding, BanksPageTheStripsAndBlankTheRest)
{
    MixerSurface s(miditest::mixerTopology());
    ASSERT_TRUE(s.ok());
    const Sent blankStrip4 = {"90 14 00", "90 1C 00", "90 04 00", "E4 00 00", "B0 34 00", "90 0C 00"};
    // Input 11 is strip 10: not shown in bank 0.
    s.clear();
    miditest::simSetInputGain(s.sim(), 11, 6.0);
    miditest::simSetInputGain(s.sim(), 1, 6.0);
    ASSERT_TRUE(s.waitSent("E0 7F 7F"));
    for (const std::string& m : s.sent())
        EXPECT_NE(m, "E2 7F 7F");

    s.clear();
    s.press({0x90, 0x2F, 0x7F}); // bank right, pressed: nothing yet
    EXPECT_TRUE(s.sent().empty());
    s.press({0x90, 0x2F, 0x00});
    EXPECT_EQ(s.binding->bank(), 1);
    Sent sent = s.sent();
    EXPECT_NE(std::search(sent.begin(), sent.end(), blankStrip4.begin(), blankStrip4.end()), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "E2 7F 7F"), sent.end()); // input 11 on strip 2
    const Sent display2 = {"B0 4B 30", "B0 4A 32"};
    EXPECT_NE(std::search(sent.begin(), sent.end(), display2.begin(), display2.end()), sent.end());
    // Now input 11's changes reach the surface, input 3's do not.
    s.clear();
    miditest::simSetInputGain(s.sim(), 3, 6.0);
    miditest::simSetInputGain(s.sim(), 11, 0.0);
    ASSERT_TRUE(s.waitSent("E2 00 40"));
    // A fader on strip 1 of the second bank moves input 10.
    s.press({0xE1, 0x7F, 0x7F});
    EXPECT_TRUE(gainOf(9, 6.0)(s));
    // Strips 4-7 have nothing behind them in this bank.
    s.press({0xE5, 0x7F, 0x7F});
    // Wrapping: right from the last bank is the first; left from the first is the last.
    // A bank button pressed again within the gathering period acts at its end.
    s.clear();
    s.press({0x90, 0x2F, 0x00});
    ASSERT_TRUE(waitUntil([&] { return s.binding->bank() == 0; }));
    sent = s.sent();
    const Sent display1 = {"B0 4B 30", "B0 4A 31"};
    EXPECT_NE(std::search(sent.begin(), sent.end(), display1.begin(), display1.end()), sent.end());
    EXPECT_EQ(std::search(sent.begin(), sent.end(), blankStrip4.begin(), blankStrip4.end()), sent.end());
    s.press({0x90, 0x2E, 0x00});
    EXPECT_TRUE(waitUntil([&] { return s.binding->bank() == 1; }));
}

// A seven-strip surface: the eighth fader is the master and the eighth select button toggles
// follow fade-to-black, whose state lights it.
TEST_F(Binding, ASevenStripSurfaceHasTheMasterOnItsEighthStrip)
{
    MixerSurface s(miditest::mixerTopology(), "BCF2000:BCF2000 Port 1 24:0");
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.binding->stripsPerBank(), 7);
    s.clear();
    s.press({0x90, 0x1F, 0x00});
    ASSERT_TRUE(waitUntil([&] {
        bool f = false;
        return s.mixer->GetProgramOutFollowFadeToBlack(&f) == S_OK && f;
    }));
    EXPECT_TRUE(s.waitSent("90 1F 7F"));
    s.press({0xE7, 0x7F, 0x7F});
    EXPECT_TRUE(waitValue([&](double* v) { return s.mixer->GetProgramOutGain(v); }, 6.0));
    EXPECT_TRUE(s.waitSent("E7 7F 7F"));
    // Twelve strips on seven: the second bank holds five and blanks two.
    s.clear();
    s.press({0x90, 0x2F, 0x00});
    const Sent blank5 = {"90 15 00", "90 1D 00", "90 05 00", "E5 00 00", "B0 35 00", "90 0D 00"};
    const Sent blank6 = {"90 16 00", "90 1E 00", "90 06 00", "E6 00 00", "B0 36 00", "90 0E 00"};
    const Sent sent = s.sent();
    EXPECT_NE(std::search(sent.begin(), sent.end(), blank5.begin(), blank5.end()), sent.end());
    EXPECT_NE(std::search(sent.begin(), sent.end(), blank6.begin(), blank6.end()), sent.end());
}

TEST_F(Binding, UnboundTheSurfaceIsIgnoredAndARefreshOnlyBlanks)
{
    MixerSurface s(miditest::mixerTopology());
    ASSERT_TRUE(s.ok());
    s.binding->disconnect();
    EXPECT_FALSE(s.binding->isConnected());
    EXPECT_EQ(s.binding->channelCount(), 0u);
    s.clear();
    s.press({0x90, 0x2F, 0x00});
    s.press({0xE0, 0x7F, 0x7F});
    EXPECT_TRUE(s.sent().empty());
    s.binding->refreshControlSurface();
    const Sent sent = s.sent();
    ASSERT_EQ(sent.size(), 8u * 6u);
    EXPECT_EQ(sent[3], "E0 00 00");
    EXPECT_EQ(sent[47], "90 0F 00");
    // Rebinding rebuilds the strips and shows bank 0.
    s.binding->setInterface(s.mixer.get());
    EXPECT_EQ(s.binding->channelCount(), 12u);
    EXPECT_EQ(s.binding->bank(), 0);
    // The switcher going away: callbacks keep arriving at a binding that is let go.
    miditest::simSetInputGain(s.sim(), 1, 6.0);
    s.binding->disconnect();
    miditest::simSetInputGain(s.sim(), 2, 6.0);
    EXPECT_TRUE(waitUntil([&] {
        double g = 0;
        return s.input(1)->GetGain(&g) == S_OK && g > 5.9;
    }));
}

// Ten thousand fader messages within about a second on two strips (a loop through a through
// port sends far more): each strip's gain reaches the switcher at most once per the library's
// gathering period (15 ms), ending on the fader's last position; a single move after it reaches
// the switcher once.
TEST_F(Binding, AFloodOfFaderMovesReachesTheSwitcherOncePerPeriodEndingOnTheLast)
{
    MixerSurface s(miditest::mixerTopology());
    ASSERT_TRUE(s.ok());
    const auto gains = [&](uint16_t id) {
        std::vector<uint16_t> out;
        for (const sim::RecordedAtom& a : s.sim().atoms(VynFourCC("CAMI")))
            if (sim::Get16(a.bytes, 10) == id)
                out.push_back(sim::Get16(a.bytes, 14));
        return out;
    };
    const auto gainNear = [&](uint16_t id, double db) {
        return waitUntil([&] { return std::fabs(miditest::simInputGain(s.sim(), id) - db) < 0.05; });
    };
    ASSERT_TRUE(gains(3).empty() && gains(4).empty());
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 10000; ++i) {
        const uint8_t channel = uint8_t(2 + i % 2);
        const int position = i >= 9998 ? (channel == 2 ? 0 : 8191) : (i * 7) % 16000 - 8000;
        s.press(bend(channel, position));
        if (i % 100 == 99)
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // spread over about a second
    }
    ASSERT_TRUE(gainNear(3, 0.0)) << "the last position of strip 2 did not win";
    ASSERT_TRUE(gainNear(4, 6.0)) << "the last position of strip 3 did not win";
    const qint64 elapsed = clock.elapsed();
    RecordProperty("elapsedMs", int(elapsed));
    const size_t bound = size_t(elapsed / 15) + 1;
    for (uint16_t id : {uint16_t(3), uint16_t(4)}) {
        SCOPED_TRACE(id);
        const auto seen = gains(id);
        RecordProperty("atomsOfInput" + std::to_string(id), int(seen.size()));
        EXPECT_LE(seen.size(), bound) << "in " << elapsed << " ms";
        EXPECT_GE(seen.size(), 2u);
    }
    EXPECT_EQ(gains(3).back(), 32768);
    // A single move of another strip reaches the switcher once.
    s.press(bend(5, 8191));
    ASSERT_TRUE(gainNear(6, 6.0));
    miditest::simSetInputGain(s.sim(), 2, 6.0); // a barrier: what the library sent before has arrived
    ASSERT_TRUE(waitUntil([&] {
        double g = 0;
        return s.input(1)->GetGain(&g) == S_OK && g > 5.9;
    }));
    EXPECT_EQ(gains(6).size(), 1u);
}

// The faders of the classic mixer (strip 2's, input 3, and the master) against a switcher that
// answers late or not at all. A fader's next change leaves only once the switcher has answered
// the one before, which proves that one left in an earlier datagram, or once about 100 ms have
// passed without an answer; the fader's last position always reaches the switcher.
std::vector<miditest::PacedFader> pacedFaders(MixerSurface& s)
{
    const auto atTop = [](sim::Bytes state, size_t at) {
        return std::fabs(decibels(sim::Get16(state, at)) - 6.0) < 0.05;
    };
    const auto mover = [&s](uint8_t channel) { return [&s, channel](int16_t p) { s.press(bend(channel, p)); }; };
    return {
        {"strip 2", sim::FourCC("CAMI"),
         [](const sim::Bytes& b) { return sim::Get16(b, 10) == 3 && (sim::Get8(b, 8) & 2); },
         [](const sim::Bytes& b) { return sim::AtomCode(b) == sim::FourCC("AMIP") && sim::Get16(b, 8) == 3; }, mover(2),
         [atTop](sim::SimSwitcher& sw) {
             sim::Bytes probe = sim::MakeAtom("AMIP", 12);
             sim::ByteWriter(probe).u16(8, 3);
             return atTop(sw.switcherState().Get(probe), 18);
         }},
        {"master", sim::FourCC("CAMM"), [](const sim::Bytes& b) { return (sim::Get8(b, 8) & 1) != 0; },
         [](const sim::Bytes& b) { return sim::AtomCode(b) == sim::FourCC("AMMO"); }, mover(8),
         [atTop](sim::SimSwitcher& sw) { return atTop(sw.switcherState().Get(sim::MakeAtom("AMMO", 16)), 8); }},
    };
}

// Every message read 40 ms late.
TEST_F(Binding, AFadersNextChangeWaitsForTheSwitchersAnswerToTheOneBefore)
{
    sim::SimOptions late;
    late.readDelayMs = 40;
    MixerSurface s(miditest::mixerTopology(), "X-Touch:X-Touch MIDI 1 20:0", late);
    ASSERT_TRUE(s.ok());
    for (const miditest::PacedFader& f : pacedFaders(s))
        miditest::expectEachChangeAfterTheAnswer(s.sim(), f, late.readDelayMs);
}

TEST_F(Binding, AFadersNextChangeGoesWithoutAnAnswerOnceTheCapHasPassed)
{
    MixerSurface s(miditest::mixerTopology());
    ASSERT_TRUE(s.ok());
    for (const miditest::PacedFader& f : pacedFaders(s))
        miditest::expectTheCapLetsTheLastGo(s.sim(), f);
}

// V-Pot ticks closer together than the switcher answers (every message read 150 ms late) add up:
// each change starts from the balance the one before asked for, not from the switcher's answer
// still on its way, so strip 2's balance ends at its start plus every tick (nine, 0.9).
TEST_F(Binding, VPotTicksBeforeTheSwitcherAnswersAddUp)
{
    sim::SimOptions late;
    late.readDelayMs = 150;
    MixerSurface s(miditest::mixerTopology(), "X-Touch:X-Touch MIDI 1 20:0", late);
    ASSERT_TRUE(s.ok());
    auto in = s.input(2);
    double start = 0;
    ASSERT_EQ(in->GetBalance(&start), S_OK);
    ASSERT_LE(std::fabs(start), 0.05);
    const auto balances = [&] {
        return miditest::changesOf(s.sim(), sim::FourCC("CAMI"),
                                   [](const sim::Bytes& b) { return sim::Get16(b, 10) == 3 && (sim::Get8(b, 8) & 4); });
    };
    for (uint8_t ticks : {1, 2, 1, 3})
        s.press({0xB0, 0x12, ticks});
    // Two more once the first change has been answered, the others still on their way.
    ASSERT_TRUE(waitUntil([&] { return !balances().empty(); }));
    s.press({0xB0, 0x12, 0x02});
    EXPECT_TRUE(waitValue([&](double* v) { return in->GetBalance(v); }, start + 0.9));
    const auto all = balances();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(int16_t(sim::Get16(all.back().bytes, 16)), std::lround((start + 0.9) * 10000));
}

} // namespace
