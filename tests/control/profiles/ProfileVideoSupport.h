// The video areas of a profile on the simulated switcher: a topology with auxiliary outputs (the
// first carrying the display clock), two colour generators with another input between them, two
// downstream keys and one block with two keys, and the library objects the tests look at.
#pragma once

#include "COMPtr.h"
#include "SimSession.h"
#include "VynProducts.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherInterfaceIds.h"

#include <cmath>
#include <string>

namespace video {

inline void addInput(sim::Topology& t, uint16_t id, const char* name, uint8_t port)
{
    sim::SimInput in;
    in.id = id;
    in.longName = name;
    in.shortName = name;
    in.portType = port;
    in.availability = 0xFFFF;
    t.inputs.push_back(in);
}

// `full`: DVE with fly keys, advanced chroma, the display-clock model, auxiliaries and downstream
// keys; otherwise plain chroma keys without DVE, and none of the rest.
inline sim::Topology topology(bool full = true, uint8_t downstreamKeys = 2)
{
    sim::Topology t = sim::Topology::T0(4);
    for (sim::SimInput& in : t.inputs)
        in.availability = 0xFFFF;
    t.keyersPerBlock = {2};
    t.blockState = true;
    addInput(t, 0, "BLK", sim::kPortBlack);
    if (!full)
        return t;
    t.model = VynProducts::kDisplayClockModels[0];
    t.dve = true;
    t.advancedChroma = true;
    t.downstreamKeyers = downstreamKeys;
    addInput(t, 2001, "COL1", sim::kPortColourGenerator);
    addInput(t, 2002, "CAM5", sim::kPortExternal);
    addInput(t, 2003, "COL2", sim::kPortColourGenerator);
    t.auxOutputs = 3;
    for (uint16_t a = 0; a < t.auxOutputs; ++a)
        addInput(t, uint16_t(8001 + a), ("AUX" + std::to_string(a + 1)).c_str(), sim::kPortAuxOutput);
    return t;
}

inline COMPtr<IVynSwitcherInput> inputById(IVynSwitcher* root, int64_t id)
{
    COMPtr<IVynSwitcherInputIterator> it;
    COMPtr<IVynSwitcherInput> input;
    if (root->CreateIterator(IID_IVynSwitcherInputIterator, it.outVoid()) == S_OK && it)
        it->GetById(id, input.out());
    return input;
}

template <class I>
COMPtr<I> query(IUnknown* from, REFIID iid)
{
    COMPtr<I> out;
    out.queryFrom(from, iid);
    return out;
}

inline COMPtr<IVynSwitcherInputAux> aux(IVynSwitcher* root, int64_t id)
{
    COMPtr<IVynSwitcherInput> in = inputById(root, id);
    return query<IVynSwitcherInputAux>(in.get(), IID_IVynSwitcherInputAux);
}

inline COMPtr<IVynSwitcherInputColor> color(IVynSwitcher* root, int64_t id)
{
    COMPtr<IVynSwitcherInput> in = inputById(root, id);
    return query<IVynSwitcherInputColor>(in.get(), IID_IVynSwitcherInputColor);
}

inline COMPtr<IVynSwitcherDisplayClock> clock(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherInputAux> a = aux(root, 8001);
    return query<IVynSwitcherDisplayClock>(a.get(), IID_IVynSwitcherDisplayClock);
}

inline COMPtr<IVynSwitcherDownstreamKey> dsk(IVynSwitcher* root, unsigned int index)
{
    COMPtr<IVynSwitcherDownstreamKeyIterator> it;
    COMPtr<IVynSwitcherDownstreamKey> d;
    if (root->CreateIterator(IID_IVynSwitcherDownstreamKeyIterator, it.outVoid()) != S_OK || !it)
        return d;
    for (unsigned int i = 0; i <= index; ++i)
        if (it->Next(d.out()) != S_OK)
            return {};
    return d;
}

// The first object of the switcher's iterator `iid` (empty when there is none).
template <class Iterator, class Element>
COMPtr<Element> firstOf(IVynSwitcher* root, REFIID iid)
{
    COMPtr<Iterator> it;
    COMPtr<Element> first;
    if (root->CreateIterator(iid, it.outVoid()) != S_OK || !it || it->Next(first.out()) != S_OK)
        return {};
    return first;
}

inline COMPtr<IVynSwitcherMixEffectBlock> firstBlock(IVynSwitcher* root)
{
    return firstOf<IVynSwitcherMixEffectBlockIterator, IVynSwitcherMixEffectBlock>(
        root, IID_IVynSwitcherMixEffectBlockIterator);
}

inline COMPtr<IVynSwitcherKey> key(IVynSwitcher* root, unsigned int index)
{
    COMPtr<IVynSwitcherMixEffectBlock> meb = firstBlock(root);
    if (!meb)
        return {};
    COMPtr<IVynSwitcherKeyIterator> keys;
    COMPtr<IVynSwitcherKey> k;
    if (meb->CreateIterator(IID_IVynSwitcherKeyIterator, keys.outVoid()) != S_OK || !keys)
        return k;
    for (unsigned int i = 0; i <= index; ++i)
        if (keys->Next(k.out()) != S_OK)
            return {};
    return k;
}

inline COMPtr<IVynSwitcherKeyFlyParameters> fly(IVynSwitcher* root, unsigned int index)
{
    COMPtr<IVynSwitcherKey> k = key(root, index);
    return query<IVynSwitcherKeyFlyParameters>(k.get(), IID_IVynSwitcherKeyFlyParameters);
}

inline bool keyFrameStored(IVynSwitcher* root, unsigned int index, uint32_t frame)
{
    bool stored = false;
    COMPtr<IVynSwitcherKeyFlyParameters> f = fly(root, index);
    return f && f->IsKeyFrameStored(frame, &stored) == S_OK && stored;
}

// Sets the video areas of a full topology apart from the simulator's start state and waits until
// the library reports them back: aux 2 shows input 2, the second colour generator has hue 90, the
// first downstream key is on air and tied with clip 50 % and gain 25 %, the clock counts down from
// 1:02:03:04 at `clockX`, key 1 has luma clip 40 %, a circle pattern and key frame A stored with
// its light source at 25 % altitude.
inline bool changeVideoAreas(IVynSwitcher* root, double clockX = -2.3)
{
    COMPtr<IVynSwitcherInputAux> a = aux(root, 8002);
    COMPtr<IVynSwitcherInputColor> c = color(root, 2003);
    COMPtr<IVynSwitcherDownstreamKey> d = dsk(root, 0);
    COMPtr<IVynSwitcherDisplayClock> clk = clock(root);
    COMPtr<IVynSwitcherKey> k = key(root, 0);
    COMPtr<IVynSwitcherKeyLumaParameters> luma = query<IVynSwitcherKeyLumaParameters>(k.get(), IID_IVynSwitcherKeyLumaParameters);
    COMPtr<IVynSwitcherKeyPatternParameters> pattern =
        query<IVynSwitcherKeyPatternParameters>(k.get(), IID_IVynSwitcherKeyPatternParameters);
    COMPtr<IVynSwitcherKeyFlyParameters> f = fly(root, 0);
    if (!a || !c || !d || !clk || !luma || !pattern || !f)
        return false;
    a->SetInputSource(2);
    c->SetHue(90.0);
    d->SetClip(0.5);
    d->SetGain(0.25);
    d->SetOnAir(true);
    d->SetTie(true);
    clk->SetStartFrom(1, 2, 3, 4);
    clk->SetClockMode(VynFourCC("dtyD"));
    clk->SetPositionX(clockX);
    luma->SetClip(0.4);
    pattern->SetPattern(VynFourCC("ciri"));
    f->StoreAsKeyFrame(2048);
    COMPtr<IVynSwitcherKeyFlyKeyFrameParameters> frame;
    if (!testsupport::waitUntil([&] { return keyFrameStored(root, 0, 2048); }) ||
        f->GetKeyFrameParameters(2048, frame.out()) != S_OK || !frame)
        return false;
    frame->SetBorderLightSourceAltitude(0.25);
    return testsupport::waitUntil([&] {
        double altitude = 0;
        int64_t source = 0;
        double hue = 0, clip = 0, gain = 0, x = 0, lumaClip = 0;
        bool onAir = false, tie = false;
        uint8_t h = 0, m = 0, s = 0, fr = 0;
        uint32_t mode = 0, style = 0;
        return a->GetInputSource(&source) == S_OK && source == 2 && c->GetHue(&hue) == S_OK && hue == 90.0 &&
               d->GetClip(&clip) == S_OK && clip == 0.5 && d->GetGain(&gain) == S_OK && gain == 0.25 &&
               d->GetOnAir(&onAir) == S_OK && onAir && d->GetTie(&tie) == S_OK && tie &&
               clk->GetStartFrom(&h, &m, &s, &fr) == S_OK && h == 1 && m == 2 && s == 3 && fr == 4 &&
               clk->GetClockMode(&mode) == S_OK && mode == VynFourCC("dtyD") && clk->GetPositionX(&x) == S_OK &&
               std::abs(x - clockX) < 0.002 && luma->GetClip(&lumaClip) == S_OK && lumaClip == 0.4 &&
               pattern->GetPattern(&style) == S_OK && style == VynFourCC("ciri") &&
               frame->GetBorderLightSourceAltitude(&altitude) == S_OK && altitude == 0.25;
    });
}

// The messages of these codes that differ between the two simulators, over every index
// combination of their key bytes (`counts` per key byte, from offset 8).
inline std::string stateDifference(sim::SimSwitcher& a, sim::SimSwitcher& b, const char* code,
                                   std::initializer_list<uint8_t> counts)
{
    std::string out;
    const std::vector<uint8_t> n(counts);
    const uint32_t fourCC = uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
                            uint32_t(uint8_t(code[2])) << 8 | uint8_t(code[3]);
    std::vector<uint8_t> at(n.size(), 0);
    for (;;) {
        sim::Bytes probe = sim::MakeAtom(fourCC, 16);
        for (size_t i = 0; i < at.size(); ++i)
            probe[8 + i] = at[i];
        if (a.switcherState().Get(probe) != b.switcherState().Get(probe)) {
            out += std::string(code);
            for (uint8_t v : at)
                out += " " + std::to_string(v);
            out += " differs; ";
        }
        size_t i = 0;
        while (i < at.size() && ++at[i] == n[i])
            at[i++] = 0;
        if (i == at.size())
            return out;
    }
}

// Every video-area message of a full topology.
inline std::string videoStateDifference(sim::SimSwitcher& a, sim::SimSwitcher& b)
{
    std::string out;
    for (const char* code : {"AuxS", "ColV", "DskB", "DskP", "DskS", "DCPV"})
        out += stateDifference(a, b, code, {3});
    for (const char* code : {"KeLm", "KePt", "KACk", "KACC", "KeDV", "KeFS"})
        out += stateDifference(a, b, code, {1, 2});
    // Key frame A only: the profile holds no other.
    out += stateDifference(a, b, "KKFP", {1, 2, 2});
    return out;
}

} // namespace video
