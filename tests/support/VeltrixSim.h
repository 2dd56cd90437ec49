// The simulated switcher with the Veltrix mixer for tests of the program's Veltrix side: the
// topology (four embedded inputs, the analog input with two mono sources (the second with stereo
// simulation), a MADI input, a media player, headphones and solo), and changes made at the
// switcher as its own panel would make them. Header-only.
#pragma once

#include "AtomBytes.h"
#include "SimSwitcher.h"
#include "Topology.h"
#include "VeltrixAnswers.h"

#include <cstdint>
#include <functional>

namespace testsupport {

inline sim::Topology veltrixTopology(int embedded = 4)
{
    sim::Topology t = sim::Topology::T0(embedded);
    t.veltrixAudio = true;
    t.audioInputs = uint8_t(embedded);
    t.audioHeadphoneOut = true;
    t.veltrixMoreInputs = true;
    return t;
}

// Edits the source's properties message of the dump and reports it. False when there is none.
inline bool veltrixSourceChange(sim::SimSwitcher& s, uint16_t input, int64_t source,
                                const std::function<void(sim::Bytes&)>& edit)
{
    for (sim::Bytes b : s.switcherState().Dump()) {
        if (sim::AtomCode(b) != sim::FourCC("FASP") || sim::Get16(b, 8) != input ||
            int64_t(sim::Get64(b, 16)) != source)
            continue;
        edit(b);
        s.SendAtom(b);
        return true;
    }
    return false;
}

// Fader gain in hundredths of a dB.
inline bool veltrixSetFaderGain(sim::SimSwitcher& s, uint16_t input, int64_t source, int32_t hundredths)
{
    return veltrixSourceChange(s, input, source,
                               [&](sim::Bytes& b) { sim::ByteWriter(b).u32(52, uint32_t(hundredths)); });
}

// "FASD": the switcher retires the source.
inline void veltrixRetireSource(sim::SimSwitcher& s, uint16_t input, int64_t source)
{
    sim::Bytes b = sim::MakeAtom("FASD", 24);
    sim::ByteWriter(b).u16(8, input).u64(16, uint64_t(source));
    s.SendAtom(b);
}

} // namespace testsupport
