// Helpers of the upstream key palette tests: the simulated switcher with its full answer set
// reached through the real library, topologies with and without advanced chroma, DVE and fly,
// one model per block for a keyer, and the commands the switcher received, decoded by field.
#pragma once

#include "CatalogueAtoms.h"
#include "SidebarModelUpstreamKey.h"
#include "SimSession.h"
#include "VynProducts.h"
#include "VynSwitcherAPI.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ukey {

using testsupport::settle;
using testsupport::waitUntil;

struct Caps {
    bool dve = false;
    bool advancedChroma = false;
    uint8_t model = 9; // a product with border bevels
    int blocks = 2;
};

// Blocks with two keyers each, four inputs offered to every block.
inline sim::Topology topology(const Caps& caps)
{
    sim::Topology t = sim::Topology::T0(4);
    for (sim::SimInput& in : t.inputs)
        in.availability = 0xFFFF;
    t.meBlocks = uint8_t(caps.blocks);
    t.keyersPerBlock.assign(size_t(caps.blocks), 2);
    t.dve = caps.dve;
    t.advancedChroma = caps.advancedChroma;
    t.model = caps.model;
    t.blockState = true;
    return t;
}

// The session keeps the models it made; they go before the library's root.
class Connection : public testsupport::SimSession {
public:
    explicit Connection(const sim::Topology& t) : SimSession(t) {}
    ~Connection() { m_models.clear(); }

    // The keyer `keyIndex` of block `block` (a reference for the caller), null when missing.
    IVynSwitcherKey* key(int block, int keyIndex)
    {
        IVynSwitcherMixEffectBlockIterator* blocks = nullptr;
        if (m_root->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, reinterpret_cast<LPVOID*>(&blocks)) != S_OK)
            return nullptr;
        IVynSwitcherMixEffectBlock* me = nullptr;
        for (int i = 0; i <= block; ++i) {
            if (me)
                me->Release();
            me = nullptr;
            if (blocks->Next(&me) != S_OK)
                break;
        }
        blocks->Release();
        if (!me)
            return nullptr;
        IVynSwitcherKeyIterator* keys = nullptr;
        IVynSwitcherKey* found = nullptr;
        if (me->CreateIterator(IID_IVynSwitcherKeyIterator, reinterpret_cast<LPVOID*>(&keys)) == S_OK) {
            for (int i = 0; i <= keyIndex; ++i) {
                if (found)
                    found->Release();
                found = nullptr;
                if (keys->Next(&found) != S_OK)
                    break;
            }
            keys->Release();
        }
        me->Release();
        return found;
    }

    // One model per block for keyer `keyIndex`, as the palette item builds them.
    template <class Model = SidebarModelUpstreamKey>
    QList<QObject*> models(int blocks, int keyIndex = 0)
    {
        QList<QObject*> list;
        for (int b = 0; b < blocks; ++b) {
            IVynSwitcherKey* k = key(b, keyIndex);
            auto model = std::make_unique<Model>(keyIndex, k, b, m_root);
            if (k)
                k->Release();
            list << model.get();
            m_models.push_back(std::move(model));
        }
        return list;
    }

    // The commands of this code the switcher received since the last clear, decoded.
    std::vector<sim::DecodedAtom> received(const char (&code)[5])
    {
        std::vector<sim::DecodedAtom> out;
        for (const sim::RecordedAtom& a : m_sim.atoms(VynFourCC(code))) {
            sim::DecodedAtom d;
            if (sim::DecodeCatalogueAtom(a.bytes, d))
                out.push_back(d);
        }
        return out;
    }
    bool waitFor(const char (&code)[5], size_t n = 1)
    {
        return waitUntil([&] { return m_sim.atomCount(VynFourCC(code)) >= n; });
    }
    void clear() { m_sim.ClearRecording(); }

private:
    std::vector<std::unique_ptr<QObject>> m_models;
};

} // namespace ukey
