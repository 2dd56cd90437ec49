// A classic-mixer surface for the binding tests: the simulated switcher with the classic mixer
// (twelve audio inputs, a monitor output) through the real library, the binding bound to its
// mixer, and a surface on the fake MIDI back-end opened by the scanner.
#pragma once

#include "COMPtr.h"
#include "MidiMixer.h"
#include "MidiTestSupport.h"
#include "SimSession.h"
#include "VynSwitcherInterfaceIds.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace miditest {

inline sim::Topology mixerTopology(int inputs = 12, bool monitor = true)
{
    sim::Topology t = sim::Topology::T0(inputs);
    t.classicAudio = true;
    t.audioInputs = uint8_t(inputs);
    t.audioMonitorOut = monitor;
    return t;
}

// Changes a classic-mixer state message at the simulator and reports it, as a change made on the
// switcher's own panel would be.
inline void simChange(sim::SimSwitcher& s, const char (&code)[5], int key, const std::function<void(sim::Bytes&)>& edit)
{
    sim::Bytes probe = sim::MakeAtom(code, 12);
    if (key >= 0)
        sim::ByteWriter(probe).u16(8, uint16_t(key));
    sim::Bytes message;
    {
        std::lock_guard<std::mutex> l(s.switcherState().mutex());
        sim::Bytes* state = s.switcherState().Find(probe);
        if (!state)
            return;
        edit(*state);
        message = *state;
    }
    s.SendAtom(message);
}

// The gain of input `id` at the simulator, in decibels.
inline double simInputGain(sim::SimSwitcher& s, uint16_t id)
{
    sim::Bytes probe = sim::MakeAtom("AMIP", 12);
    sim::ByteWriter(probe).u16(8, id);
    const uint16_t g = sim::Get16(s.switcherState().Get(probe), 18);
    return g == 0 ? -std::numeric_limits<double>::infinity() : 20 * std::log10(g / 32768.0);
}

inline void simSetInputGain(sim::SimSwitcher& s, uint16_t id, double db)
{
    simChange(s, "AMIP", id, [db](sim::Bytes& b) {
        sim::ByteWriter(b).u16(18, uint16_t(std::lround(32768 * std::pow(10.0, db / 20))));
    });
}

class MixerSurface {
public:
    explicit MixerSurface(const sim::Topology& t, const std::string& portName = "X-Touch:X-Touch MIDI 1 20:0",
                          const sim::SimOptions& options = sim::SimOptions())
        : port(portName), session(t, options)
    {
        if (!session.ok())
            return;
        session.root()->QueryInterface(IID_IVynSwitcherAudioMixer, reinterpret_cast<LPVOID*>(mixer.out()));
        binding = boost::make_shared<MidiMixer>();
        binding->setMapping(new MidiMapMackieControl);
        binding->setInterface(mixer.get());
        backend.fake.plug(port);
        midi.open(binding);
        midi.scanForDevices();
        binding->refreshControlSurface();
    }
    ~MixerSurface()
    {
        midi.closeAll();
        if (binding)
            binding->disconnect();
    }

    bool ok() const { return session.ok() && mixer && binding && binding->isConnected(); }
    vynmidi::FakeBackend& fake() { return backend.fake; }
    void press(const std::vector<uint8_t>& m) { backend.fake.deliver(port, m); }
    std::vector<std::string> sent() { return hex(backend.fake.sent(port)); }
    void clear() { backend.fake.clearSent(port); }
    // Waits until the surface has been sent `message`.
    bool waitSent(const std::string& message, int ms = 3000)
    {
        return backend.fake.waitUntil(
            [&] {
                const auto s = sent();
                return std::find(s.begin(), s.end(), message) != s.end();
            },
            ms);
    }
    COMPtr<IVynSwitcherAudioInput> input(int index)
    {
        COMPtr<IVynSwitcherAudioInputIterator> it;
        mixer->CreateIterator(IID_IVynSwitcherAudioInputIterator, reinterpret_cast<LPVOID*>(it.out()));
        IVynSwitcherAudioInput* in = nullptr;
        for (int i = 0; it && it->Next(&in) == S_OK && in; ++i) {
            if (i == index)
                return COMPtr<IVynSwitcherAudioInput>::adopt(in);
            in->Release();
        }
        return {};
    }
    COMPtr<IVynSwitcherAudioMonitorOutput> monitor()
    {
        COMPtr<IVynSwitcherAudioMonitorOutputIterator> it;
        mixer->CreateIterator(IID_IVynSwitcherAudioMonitorOutputIterator, reinterpret_cast<LPVOID*>(it.out()));
        IVynSwitcherAudioMonitorOutput* m = nullptr;
        if (it && it->Next(&m) == S_OK && m)
            return COMPtr<IVynSwitcherAudioMonitorOutput>::adopt(m);
        return {};
    }
    sim::SimSwitcher& sim() { return session.sim(); }

    std::string port;
    FakeMidi backend;
    testsupport::SimSession session;
    COMPtr<IVynSwitcherAudioMixer> mixer;
    Midi midi;
    boost::shared_ptr<MidiMixer> binding;
};

} // namespace miditest
