// The classic audio mixer on the simulated switcher: topologies with and without it, its library
// objects, and a change of its state that a profile then carries.
#pragma once

#include "COMPtr.h"
#include "SimSession.h"
#include "VynSwitcherAudioAPI.h"
#include "VynSwitcherInterfaceIds.h"

#include <cmath>

namespace classicmixer {

// Starts from the same T0(4) as withoutMixer, so a test can set the two side by side. `outputs`
// switches the monitor and headphone outputs together; changeMixer returns false when it finds no
// monitor output.
inline sim::Topology classic(uint8_t inputs = 4, bool outputs = true)
{
    sim::Topology t = sim::Topology::T0(4);
    t.classicAudio = true;
    t.audioInputs = inputs;
    t.audioMonitorOut = outputs;
    t.audioHeadphoneOut = outputs;
    return t;
}

inline sim::Topology withoutMixer()
{
    return sim::Topology::T0(4);
}

// Empty when the query gives no mixer, so callers test the pointer before using it.
inline COMPtr<IVynSwitcherAudioMixer> mixerOf(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherAudioMixer> m;
    m.queryFrom(root, IID_IVynSwitcherAudioMixer);
    return m;
}

inline COMPtr<IVynSwitcherAudioInput> audioInput(IVynSwitcher* root, int64_t id)
{
    COMPtr<IVynSwitcherAudioMixer> m = mixerOf(root);
    COMPtr<IVynSwitcherAudioInputIterator> it;
    COMPtr<IVynSwitcherAudioInput> in;
    if (m && m->CreateIterator(IID_IVynSwitcherAudioInputIterator, it.outVoid()) == S_OK && it)
        it->GetById(id, in.out());
    return in;
}

// `iid` has to name the interface given as Iterator: outVoid passes an untyped pointer, so the
// compiler cannot catch a mismatch. Empty when there is no mixer, iterator or output.
template <class Iterator, class Output>
COMPtr<Output> firstOutput(IVynSwitcher* root, const CFUUIDBytes& iid)
{
    COMPtr<IVynSwitcherAudioMixer> m = mixerOf(root);
    COMPtr<Iterator> it;
    COMPtr<Output> out;
    if (m && m->CreateIterator(iid, it.outVoid()) == S_OK && it)
        it->Next(out.out());
    return out;
}

// Input 2 follows video at -6.5 dB, the programme output sits at -6.5 dB, the monitor output is
// dimmed to 50 % and solos input 3.
inline bool changeMixer(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherAudioMixer> m = mixerOf(root);
    COMPtr<IVynSwitcherAudioInput> in = audioInput(root, 2);
    auto monitor = firstOutput<IVynSwitcherAudioMonitorOutputIterator, IVynSwitcherAudioMonitorOutput>(
        root, IID_IVynSwitcherAudioMonitorOutputIterator);
    // Checked before the first setter, so a missing object leaves the mixer as it was.
    if (!m || !in || !monitor)
        return false;
    m->SetProgramOutGain(-6.5);
    in->SetMixOption(VynFourCC("afvv"));
    in->SetGain(-6.5);
    monitor->SetDimLevel(0.5);
    monitor->SetSoloInput(3);
    // The setters' results are not looked at; reading all five values back decides the outcome.
    // Gains and dim level are compared within a tolerance, so a gain read as -6.495 still passes
    // (0.005 off, under 0.01). A false from here can leave some of the changes in place.
    return testsupport::waitUntil([&] {
        double gain = 0, inGain = 0, dim = 0;
        uint32_t mix = 0;
        int64_t solo = 0;
        return m->GetProgramOutGain(&gain) == S_OK && std::abs(gain + 6.5) < 0.01 && in->GetMixOption(&mix) == S_OK &&
               mix == VynFourCC("afvv") && in->GetGain(&inGain) == S_OK && std::abs(inGain + 6.5) < 0.01 &&
               monitor->GetDimLevel(&dim) == S_OK && std::abs(dim - 0.5) < 0.001 &&
               monitor->GetSoloInput(&solo) == S_OK && solo == 3;
    });
}

// The mixer's messages that differ between two simulators (inputs by id, up to 5).
inline std::string stateDifference(sim::SimSwitcher& a, sim::SimSwitcher& b)
{
    // Stays empty when every compared message matches.
    std::string out;
    for (const char* code : {"AMMO", "AMmO", "AMHP"}) {
        // Packs the four letters with the first one highest: "AMMO" becomes 0x414D4D4F. The
        // uint8_t casts keep a signed char from spreading its sign into the upper bits.
        const uint32_t c = uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
                           uint32_t(uint8_t(code[2])) << 8 | uint8_t(code[3]);
        if (a.switcherState().Get(sim::MakeAtom(c, 16)) != b.switcherState().Get(sim::MakeAtom(c, 16)))
            out += std::string(code) + " differs; ";
    }
    for (uint8_t id = 0; id < 5; ++id) {
        sim::Bytes probe = sim::MakeAtom(sim::FourCC("AMIP"), 16);
        // The probes differ in this byte alone, which selects the input whose message is fetched.
        probe[9] = id;
        if (a.switcherState().Get(probe) != b.switcherState().Get(probe))
            out += "AMIP " + std::to_string(id) + " differs; ";
    }
    return out;
}

} // namespace classicmixer
