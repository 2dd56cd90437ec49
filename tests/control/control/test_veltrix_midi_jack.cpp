// The Veltrix mixer's surface binding end to end over JACK MIDI (a private jackd; skipped when it
// cannot start): a fader moved on the simulated surface changes the source's gain at the
// simulator, a gain changed at the simulator moves the surface's fader, and the bank buttons page
// the strips.
#include "JackServer.h"
#include "JackSurface.h"

#include "COMPtr.h"
#include "MidiSession.h"
#include "SimSession.h"
#include "VeltrixMidiMixer.h"
#include "VeltrixSim.h"
#include "VynSwitcherInterfaceIds.h"

#include <QApplication>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using testsupport::waitUntil;

std::vector<COMPtr<IVynSwitcherVeltrixAudioSource>> sourcesOf(IVynSwitcherVeltrixAudioMixer* mixer)
{
    std::vector<COMPtr<IVynSwitcherVeltrixAudioSource>> out;
    COMPtr<IVynSwitcherVeltrixAudioInputIterator> inputs;
    if (mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, inputs.outVoid()) != S_OK)
        return out;
    IVynSwitcherVeltrixAudioInput* in = nullptr;
    while (inputs->Next(&in) == S_OK && in) {
        auto input = COMPtr<IVynSwitcherVeltrixAudioInput>::adopt(in);
        COMPtr<IVynSwitcherVeltrixAudioSourceIterator> it;
        if (input->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, it.outVoid()) != S_OK)
            continue;
        IVynSwitcherVeltrixAudioSource* s = nullptr;
        while (it->Next(&s) == S_OK && s)
            out.push_back(COMPtr<IVynSwitcherVeltrixAudioSource>::adopt(s));
    }
    return out;
}

bool gainNear(IVynSwitcherVeltrixAudioSource* s, double want)
{
    double g = 0;
    return s->GetFaderGain(&g) == S_OK && std::fabs(g - want) < 0.01;
}

std::vector<std::string> encoded(MidiControlSurfaceFn fn, uint8_t channel, int16_t value)
{
    MidiMapMackieControl map;
    MidiMessageQueue q;
    map.encode(fn, channel, value, q);
    std::vector<std::string> out;
    for (const auto& m : q)
        out.push_back(miditest::hex(m));
    return out;
}

TEST(VeltrixJack, FadersGainsAndBanksBetweenSurfaceAndSwitcher)
{
    testsupport::sharedApp("test_control_midi_jack");
    // Each move is sent once: the server runs synchronously, so a late reader still gets it.
    miditest::JackServer jack(miditest::JackServer::Cycles::Sync);
    ASSERT_TRUE(jack.running()) << jack.why();
    vynmidi::setApi(vynmidi::Api::Jack);

    std::string error;
    std::unique_ptr<miditest::JackSurface> surface = miditest::openJackSurface(error);
    ASSERT_TRUE(surface) << "the surface's JACK ports: " << error;

    // Twelve embedded inputs and four more sources: two banks of eight.
    testsupport::SimSession session(testsupport::veltrixTopology(12));
    ASSERT_TRUE(session.ok()) << session.error();
    COMPtr<IVynSwitcherVeltrixAudioMixer> mixer;
    ASSERT_EQ(session.root()->QueryInterface(IID_IVynSwitcherVeltrixAudioMixer, mixer.outVoid()), S_OK);
    const auto sources = sourcesOf(mixer.get());
    ASSERT_EQ(sources.size(), 16u);
    auto binding = boost::make_shared<VeltrixMidiMixer>();
    binding->setMapping(new MidiMapMackieControl);
    binding->setInterface(mixer.get());
    Midi midi;
    midi.open(binding);
    ASSERT_TRUE(waitUntil([&] {
        midi.scanForDevices();
        return midi.sessionCount() == 1;
    }, 10000));
    EXPECT_EQ(binding->stripsPerBank(), 8);
    binding->refreshControlSurface();
    for (const std::string& m : encoded(MidiFnBank, 0, 1))
        EXPECT_TRUE(waitUntil([&] { return surface->got(m); }, 10000)) << m;

    // Strip 2's fader to the top: the third source goes to +10 dB at the switcher.
    surface->send({0xE2, 0x7F, 0x7F});
    EXPECT_TRUE(waitUntil([&] { return gainNear(sources[2].get(), 10); }, 10000));

    // The fourth source goes to +10 dB at the switcher: strip 3's motor fader moves to the top.
    int64_t id = -1;
    ASSERT_EQ(sources[3]->GetId(&id), S_OK);
    ASSERT_TRUE(testsupport::veltrixSetFaderGain(session.sim(), session.sim().topology().inputs[3].id, id, 1000));
    EXPECT_TRUE(waitUntil([&] { return surface->got("E3 7F 7F"); }, 10000));

    // Bank right (press, release): the display shows 02 and strip 0 is the ninth source.
    surface->clear();
    surface->send({0x90, 0x2F, 0x7F});
    surface->send({0x90, 0x2F, 0x00});
    ASSERT_TRUE(waitUntil([&] { return binding->bank() == 1; }, 10000));
    for (const std::string& m : encoded(MidiFnBank, 0, 2))
        EXPECT_TRUE(waitUntil([&] { return surface->got(m); }, 10000)) << m;
    surface->send({0xE0, 0x7F, 0x7F});
    EXPECT_TRUE(waitUntil([&] { return gainNear(sources[8].get(), 10); }, 10000));
    EXPECT_FALSE(gainNear(sources[0].get(), 10));

    midi.closeAll();
    binding->disconnect();
    surface.reset();
    vynmidi::setApi(vynmidi::Api::PlatformDefault);
}

} // namespace
