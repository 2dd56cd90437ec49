// Helpers of the video palette tests: the simulated switcher reached through the real library
// loaded at run time, switcher layouts, waits with deadlines and the commands the switcher got.
#pragma once

#include "AtomBytes.h"
#include "CatalogueAtoms.h"
#include "COMPtr.h"
#include "QtTextPrinting.h"
#include "SimSession.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherAudioAPI.h"
#include "VynSwitcherMediaAPI.h"
#include "VynSwitcherVideoFeaturesAPI.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vp {

using testsupport::settle;
using testsupport::waitOffTheLoop;
using testsupport::waitUntil;

struct Layout {
    int blocks = 1;
    int colours = 0;
    int dsks = 0;
    int tessaras = 0;
    bool tessaraBorder = true;
    int tessaraBoxes = 4;
    int players = 0;
    int clips = 0;
    int stills = 1;
    bool classicAudio = false;
    bool veltrixAudio = false;
    uint8_t videoMode = 6; // 1080i 50, 16:9; 0 is NTSC, 4:3
};

// Inputs: "CAM1".."CAM4" (ids 1..4, one with a markup-like short name), black (0), colour
// generators (2001..), media player fills (3010, 3020, ..), Tessara outputs (6000, 6010).
inline sim::Topology topology(const Layout& l)
{
    sim::Topology t = sim::Topology::T0(0);
    t.meBlocks = uint8_t(l.blocks);
    t.blockState = true;
    t.downstreamKeyers = uint8_t(l.dsks);
    t.tessaras = uint8_t(l.tessaras);
    t.tessaraBorder = l.tessaraBorder;
    t.tessaraBoxes = uint8_t(l.tessaraBoxes);
    t.mediaPlayers = uint8_t(l.players);
    t.clips = uint8_t(l.clips);
    t.stills = uint8_t(l.stills);
    t.classicAudio = l.classicAudio;
    t.veltrixAudio = l.veltrixAudio;
    t.videoMode = l.videoMode;
    t.videoModes = {{l.videoMode, 0, 0, false}};
    auto add = [&](uint16_t id, const std::string& shortName, uint8_t port) {
        sim::SimInput in;
        in.id = id;
        in.longName = shortName + " long";
        in.shortName = shortName;
        in.portType = port;
        in.availability = 0xFFFF;
        t.inputs.push_back(in);
    };
    add(0, "BLK", 1);
    add(1, "CAM1", sim::kPortExternal);
    add(2, "<b>X</b>", sim::kPortExternal);
    add(3, "CAM3", sim::kPortExternal);
    add(4, "CAM4", sim::kPortExternal);
    for (int i = 0; i < l.colours; ++i)
        add(uint16_t(2001 + i), "COL" + std::to_string(i + 1), sim::kPortColourGenerator);
    for (int i = 0; i < l.players; ++i)
        add(uint16_t(3010 + 10 * i), i == 0 ? "&MP1" : "MP" + std::to_string(i + 1), 4);
    for (int i = 0; i < l.tessaras; ++i)
        add(uint16_t(6000 + 10 * i), "TS" + std::to_string(i + 1), sim::kPortTessara);
    return t;
}

// The simulated switcher with its full answer set, connected through the library.
class Connection : public testsupport::SimSession {
public:
    explicit Connection(const sim::Topology& t) : SimSession(t) {}

    // Every object of an iterator kind, in iterator order.
    template <class Iterator, class Object>
    std::vector<COMPtr<Object>> objects(REFIID iid)
    {
        std::vector<COMPtr<Object>> out;
        COMPtr<Iterator> it;
        if (m_root->CreateIterator(iid, it.outVoid()) != S_OK || !it)
            return out;
        for (;;) {
            COMPtr<Object> o;
            if (it->Next(o.out()) != S_OK || !o)
                break;
            out.push_back(o);
        }
        return out;
    }
    std::vector<COMPtr<IVynSwitcherInput>> inputs()
    {
        return objects<IVynSwitcherInputIterator, IVynSwitcherInput>(IID_IVynSwitcherInputIterator);
    }
    // The inputs that answer for an interface, as that interface.
    template <class I>
    std::vector<COMPtr<I>> inputsAs(REFIID iid)
    {
        std::vector<COMPtr<I>> out;
        for (auto& in : inputs()) {
            COMPtr<I> x;
            if (x.queryFrom(in.get(), iid))
                out.push_back(x);
        }
        return out;
    }

    // Marks the commands received so far; the next queries see only newer ones.
    void mark() { m_mark = m_sim.atoms().size(); }
    // Commands of that code after the mark, decoded.
    std::vector<sim::DecodedAtom> sent(const std::string& code)
    {
        std::vector<sim::DecodedAtom> out;
        const std::vector<sim::RecordedAtom> all = m_sim.atoms();
        for (size_t i = m_mark; i < all.size(); ++i) {
            if (sim::AtomCode(all[i].bytes) != sim::CodeFromText(code))
                continue;
            sim::DecodedAtom d;
            if (sim::DecodeCatalogueAtom(all[i].bytes, d))
                out.push_back(d);
        }
        return out;
    }
    // All command codes after the mark, in order.
    std::vector<std::string> sentCodes()
    {
        std::vector<std::string> out;
        const std::vector<sim::RecordedAtom> all = m_sim.atoms();
        for (size_t i = m_mark; i < all.size(); ++i)
            out.push_back(sim::CodeText(sim::AtomCode(all[i].bytes)));
        return out;
    }
    bool waitSent(const std::string& code, size_t n = 1, int ms = 3000)
    {
        return waitUntil([&] { return sent(code).size() >= n; }, ms);
    }

private:
    size_t m_mark = 0;
};

inline int16_t s16(uint64_t v) { return int16_t(uint16_t(v)); }

} // namespace vp
