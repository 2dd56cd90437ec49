// The Veltrix mixer's surface binding on the real library against the simulated switcher: one
// channel per source in the library's order with the master after them, a surface fader sends
// one change message, a gain changed at the switcher comes back for the surface, and an input's
// configuration change rebuilds the channels.
#include "VeltrixMidiRecording.h"

#include "MidiAnswerPacing.h"

#include "COMPtr.h"
#include "SimSession.h"
#include "VeltrixSim.h"
#include "VynSwitcherInterfaceIds.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace veltrixmidi;
using testsupport::waitUntil;

struct Source {
    COMPtr<IVynSwitcherVeltrixAudioInput> input;
    COMPtr<IVynSwitcherVeltrixAudioSource> source;
    int64_t inputId = -1;
    int64_t sourceId = -1;
};

// Every source of the mixer, in the library's input and source order.
std::vector<Source> librarySources(IVynSwitcherVeltrixAudioMixer* mixer)
{
    std::vector<Source> out;
    COMPtr<IVynSwitcherVeltrixAudioInputIterator> inputs;
    if (mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, inputs.outVoid()) != S_OK)
        return out;
    IVynSwitcherVeltrixAudioInput* in = nullptr;
    while (inputs->Next(&in) == S_OK && in) {
        auto input = COMPtr<IVynSwitcherVeltrixAudioInput>::adopt(in);
        int64_t id = -1;
        input->GetId(&id);
        COMPtr<IVynSwitcherVeltrixAudioSourceIterator> sources;
        if (input->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, sources.outVoid()) != S_OK)
            continue;
        IVynSwitcherVeltrixAudioSource* s = nullptr;
        while (sources->Next(&s) == S_OK && s) {
            Source e{input, COMPtr<IVynSwitcherVeltrixAudioSource>::adopt(s), id, -1};
            e.source->GetId(&e.sourceId);
            out.push_back(e);
        }
    }
    return out;
}

class VeltrixMidiSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::sharedApp("test_control_veltrix_midi_sim");
        session = std::make_unique<testsupport::SimSession>(testsupport::veltrixTopology(), options);
        ASSERT_TRUE(session->ok()) << session->error();
        ASSERT_EQ(session->root()->QueryInterface(IID_IVynSwitcherVeltrixAudioMixer, mixer.outVoid()), S_OK);
        sources = librarySources(mixer.get());
        binding = std::make_unique<RecordingBinding>();
        binding->setInterface(mixer.get());
    }
    void TearDown() override
    {
        binding.reset();
        sources.clear();
        mixer = COMPtr<IVynSwitcherVeltrixAudioMixer>();
        session.reset();
    }
    sim::SimSwitcher& sim() { return session->sim(); }
    bool sent(const Update& u)
    {
        const auto all = binding->updates();
        return std::find(all.begin(), all.end(), u) != all.end();
    }

    sim::SimOptions options;
    std::unique_ptr<testsupport::SimSession> session;
    COMPtr<IVynSwitcherVeltrixAudioMixer> mixer;
    std::vector<Source> sources;
    std::unique_ptr<RecordingBinding> binding;
};

TEST_F(VeltrixMidiSim, ChannelsAreTheLibrarysSourcesWithTheMasterAfterThem)
{
    // Four embedded, the analog input's two, MADI and the media player.
    ASSERT_EQ(sources.size(), 8u);
    const auto channels = binding->channelSources();
    ASSERT_EQ(channels.size(), sources.size());
    for (size_t i = 0; i < channels.size(); ++i)
        EXPECT_EQ(channels[i], sources[i].source.get()) << i;
    EXPECT_TRUE(binding->hasMaster());
    EXPECT_TRUE(sent(Update{MidiFnBank, 0, 1}));
}

TEST_F(VeltrixMidiSim, ASurfaceFaderSendsOneChangeAndTheSwitchersGainComesBack)
{
    const Source& analog = sources[5];
    ASSERT_EQ(analog.inputId, sim::kSimVeltrixAnalogInput);
    const size_t before = sim().atoms(VynFourCC("CFSP")).size();
    binding->onControlSurfaceFn(MidiFnFader, 5, 8191);
    ASSERT_TRUE(waitUntil([&] {
        double g = 0;
        return analog.source->GetFaderGain(&g) == S_OK && std::fabs(g - 10) < 0.01;
    }));
    const auto changes = sim().atoms(VynFourCC("CFSP"));
    ASSERT_EQ(changes.size(), before + 1);
    EXPECT_EQ(sim::Get16(changes.back().bytes, 10), sim::kSimVeltrixAnalogInput);
    EXPECT_EQ(int64_t(sim::Get64(changes.back().bytes, 16)), analog.sourceId);
    EXPECT_EQ(int32_t(sim::Get32(changes.back().bytes, 48)), 1000);
    // The echo moves the surface's fader to the top.
    EXPECT_TRUE(waitUntil([&] { return sent(Update{MidiFnFader, 5, 8191}); }));

    // A gain changed on the switcher's panel: the fader of strip 1 goes to -10 dB's position.
    binding->take();
    ASSERT_TRUE(testsupport::veltrixSetFaderGain(sim(), uint16_t(sources[1].inputId), sources[1].sourceId, -1000));
    VULevelConversion c;
    VeltrixMidiMixer::setUpConversion(c);
    const int position = VeltrixMidiMixer::faderPosition(c, -10);
    EXPECT_LT(position, 0);
    EXPECT_TRUE(waitUntil([&] { return sent(Update{MidiFnFader, 1, position}); }));
    EXPECT_EQ(sim().atoms(VynFourCC("CFSP")).size(), before + 1) << "a report sends nothing back";
}

// The switcher reads every message 150 ms late: three ON releases of one strip, closer together
// than that, each toggle what the one before asked for and leave the source toggled once.
class VeltrixMidiSimLate : public VeltrixMidiSim {
protected:
    VeltrixMidiSimLate() { options.readDelayMs = 150; }
};

TEST_F(VeltrixMidiSimLate, OnReleasesBeforeTheSwitcherAnswersEachToggleWhatTheOneBeforeAskedFor)
{
    const Source& analog = sources[5];
    const auto changes = [&] {
        std::vector<int> options;
        for (const sim::RecordedAtom& a : sim().atoms(VynFourCC("CFSP")))
            options.push_back(sim::Get8(a.bytes, 52));
        return options;
    };
    uint32_t was = 0;
    ASSERT_EQ(analog.source->GetMixOption(&was), S_OK);
    const int toggled = was == 2 ? 1 : 2; // on, else off
    const size_t before = changes().size();
    for (int i = 0; i < 3; ++i)
        binding->onControlSurfaceFn(MidiFnMute, 5, 0);
    EXPECT_TRUE(waitUntil([&] { return changes().size() >= before + 3; }));
    const std::vector<int> all = changes();
    EXPECT_EQ(std::vector<int>(all.begin() + long(std::min(before, all.size())), all.end()),
              (std::vector<int>{toggled, int(was), toggled}));
    EXPECT_TRUE(waitUntil([&] {
        uint32_t o = 0;
        return analog.source->GetMixOption(&o) == S_OK && o == uint32_t(toggled) &&
               sim().atoms(VynFourCC("CFSP")).size() == all.size() && sent(Update{MidiFnMute, 5, toggled == 2});
    }));
}

// A source that takes no On (only Off and AFV), on AFV: each ON release asks for On, which the
// switcher refuses without an answer, and a release soon after never turns the source off; an AFV
// release sent after them (the switcher handles it after them) then turns it off.
TEST_F(VeltrixMidiSimLate, OnReleasesOnASourceThatTakesNoOnLeaveItAsItWas)
{
    int strip = -1;
    for (size_t i = 0; i < sources.size() && strip < 0; ++i) {
        uint32_t supported = 0, option = 0;
        if (sources[i].source->GetSupportedMixOptions(&supported) == S_OK && (supported & 2) == 0 &&
            sources[i].source->GetMixOption(&option) == S_OK && option == 4)
            strip = int(i);
    }
    ASSERT_GE(strip, 0) << "the simulated mixer has no source on AFV that takes no On";
    const Source& s = sources[size_t(strip)];
    const uint16_t input = uint16_t(s.inputId);
    const auto asked = [&] {
        std::vector<int> options;
        for (const sim::RecordedAtom& a : sim().atoms(VynFourCC("CFSP")))
            if (sim::Get16(a.bytes, 10) == input && int64_t(sim::Get64(a.bytes, 16)) == s.sourceId)
                options.push_back(sim::Get8(a.bytes, 52));
        return options;
    };
    binding->onControlSurfaceFn(MidiFnMute, uint8_t(strip), 0);
    binding->onControlSurfaceFn(MidiFnMute, uint8_t(strip), 0);
    EXPECT_TRUE(waitUntil([&] { return asked().size() >= 2; })) << ::testing::PrintToString(asked());
    binding->onControlSurfaceFn(MidiFnSelect, uint8_t(strip), 0);
    EXPECT_TRUE(waitUntil([&] {
        uint32_t o = 0;
        return asked().size() >= 3 && s.source->GetMixOption(&o) == S_OK && o == 1;
    })) << ::testing::PrintToString(asked());
    EXPECT_EQ(asked(), (std::vector<int>{2, 2, 1}));
}

TEST_F(VeltrixMidiSim, AConfigurationChangeRebuilds)
{
    const size_t before = binding->rebuildCount();
    ASSERT_EQ(sources[4].input->SetConfiguration(2), S_OK); // the analog input to stereo
    ASSERT_TRUE(waitUntil([&] { return binding->rebuildCount() > before; }));
    EXPECT_TRUE(binding->hasMaster());
    EXPECT_EQ(binding->channelCount(), librarySources(mixer.get()).size());
}

// The faders of the Veltrix mixer (the analog input's first source, strip 5, and the master)
// against a switcher that answers late or not at all: a fader's next change leaves only once the
// switcher has answered the one before (which proves that one left in an earlier datagram) or
// once about 100 ms have passed without an answer; its last position always reaches the switcher.
std::vector<miditest::PacedFader> pacedFaders(const Source& analog, RecordingBinding& binding)
{
    const uint16_t input = uint16_t(analog.inputId);
    const int64_t source = analog.sourceId;
    const auto ofSource = [=](const sim::Bytes& b, size_t at) {
        return sim::Get16(b, at) == input && int64_t(sim::Get64(b, 16)) == source;
    };
    const auto mover = [&binding](uint8_t channel) {
        return [&binding, channel](int16_t p) { binding.onControlSurfaceFn(MidiFnFader, channel, p); };
    };
    // The top of the fader is +10 dB, 1000 hundredths in the report.
    const auto atTop = [](const miditest::AtomTest& report, size_t at) {
        return [report, at](sim::SimSwitcher& s) {
            for (const sim::Bytes& b : s.switcherState().Dump())
                if (report(b))
                    return int32_t(sim::Get32(b, at)) == 1000;
            return false;
        };
    };
    const miditest::AtomTest sourceReport = [=](const sim::Bytes& b) {
        return sim::AtomCode(b) == VynFourCC("FASP") && ofSource(b, 8);
    };
    const miditest::AtomTest masterReport = [](const sim::Bytes& b) { return sim::AtomCode(b) == VynFourCC("FAMP"); };
    return {
        {"strip 5", VynFourCC("CFSP"),
         [=](const sim::Bytes& b) { return ofSource(b, 10) && (sim::Get16(b, 8) & 0x80); }, sourceReport, mover(5),
         atTop(sourceReport, 52)},
        {"master", VynFourCC("CFMP"), [](const sim::Bytes& b) { return (sim::Get8(b, 8) & 0x08) != 0; }, masterReport,
         mover(8), atTop(masterReport, 20)},
    };
}

// Every message read 40 ms late.
class VeltrixMidiSimAnswering40 : public VeltrixMidiSim {
protected:
    VeltrixMidiSimAnswering40() { options.readDelayMs = 40; }
};

TEST_F(VeltrixMidiSimAnswering40, AFadersNextChangeWaitsForTheSwitchersAnswerToTheOneBefore)
{
    for (const miditest::PacedFader& f : pacedFaders(sources[5], *binding))
        miditest::expectEachChangeAfterTheAnswer(sim(), f, options.readDelayMs);
}

TEST_F(VeltrixMidiSim, AFadersNextChangeGoesWithoutAnAnswerOnceTheCapHasPassed)
{
    for (const miditest::PacedFader& f : pacedFaders(sources[5], *binding))
        miditest::expectTheCapLetsTheLastGo(sim(), f);
}

// V-Pot ticks closer together than the switcher answers (every message read 150 ms late) add up:
// each change starts from the pan the one before asked for, not from the switcher's answer still
// on its way, so strip 5's pan ends at its start plus five per tick (nine ticks, 45).
TEST_F(VeltrixMidiSimLate, VPotTicksBeforeTheSwitcherAnswersAddUp)
{
    const Source& analog = sources[5];
    double start = 0;
    ASSERT_EQ(analog.source->GetPan(&start), S_OK);
    ASSERT_LE(std::fabs(start), 50.0);
    const auto pans = [&] {
        return miditest::changesOf(sim(), VynFourCC("CFSP"), [&](const sim::Bytes& b) {
            return sim::Get16(b, 10) == analog.inputId && int64_t(sim::Get64(b, 16)) == analog.sourceId &&
                   (sim::Get16(b, 8) & 0x40);
        });
    };
    for (int16_t ticks : {1, 2, 1, 3})
        binding->onControlSurfaceFn(MidiFnVPot, 5, ticks);
    // Two more once the first change has been answered, the others still on their way.
    ASSERT_TRUE(waitUntil([&] { return !pans().empty(); }));
    binding->onControlSurfaceFn(MidiFnVPot, 5, 2);
    const double end = VeltrixMidiMixer::nextPan(start, 9);
    EXPECT_TRUE(waitUntil([&] {
        double pan = 0;
        return analog.source->GetPan(&pan) == S_OK && std::fabs(pan - end) < 0.01;
    })) << "the pan does not end at "
        << end;
    const auto all = pans();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(int16_t(sim::Get16(all.back().bytes, 44)), std::lround(end * 100));
}

} // namespace
