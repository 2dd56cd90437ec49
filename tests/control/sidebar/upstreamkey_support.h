// Helpers of the upstream key palette tests: the simulated switcher with its full answer set
// reached through the real library, topologies with and without advanced chroma, DVE and fly,
// one model per block for a keyer, and the commands the switcher received, decoded by field.
#pragma once

#include "AllAnswers.h"
#include "CatalogueAtoms.h"
#include "InitialState.h"
#include "PlatformPaths.h"
#include "SimSwitcher.h"
#include "SidebarModelUpstreamKey.h"
#include "VynProducts.h"
#include "VynSwitcherAPI.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ukey {

inline bool waitUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Lets pending queued reports arrive (no condition to wait for: used after "nothing happens").
inline void settle(int ms = 150)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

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

class Connection {
public:
    explicit Connection(const sim::Topology& t) : m_sim(t)
    {
        sim::InstallRootAnswers(m_sim);
        m_answers = std::make_unique<sim::SimAllAnswers>(m_sim, t);
        if (!m_sim.Start()) {
            m_error = "simulator: " + m_sim.error();
            return;
        }
        setenv(Vyn::Platform::environmentVariable(Vyn::Platform::Location::ApiBundle), IXOR_API_MODULE, 0);
        const std::string where = Vyn::Platform::path(Vyn::Platform::Location::ApiBundle);
        void* handle = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto entry = handle ? reinterpret_cast<VynSwitcherDiscoveryInstanceFunc>(
                                  dlsym(handle, kVynSwitcherDiscoveryEntryPoint))
                            : nullptr;
        IVynSwitcherDiscovery* discovery = entry ? entry() : nullptr;
        if (!discovery) {
            m_error = "cannot load " + where;
            return;
        }
        const std::string address = "127.0.0.1:" + std::to_string(m_sim.port());
        CFStringRef text = CFStringCreateWithCString(nullptr, address.c_str(), kCFStringEncodingUTF8);
        uint32_t reason = 0;
        if (discovery->ConnectTo(text, &m_root, &reason) != S_OK)
            m_error = "connect failed, reason " + std::to_string(reason);
        CFRelease(text);
        discovery->Release();
    }
    ~Connection()
    {
        m_models.clear();
        if (m_root)
            m_root->Release();
        m_answers.reset();
        m_sim.Stop();
    }

    bool ok() const { return m_root != nullptr; }
    const std::string& error() const { return m_error; }
    IVynSwitcher* root() const { return m_root; }
    sim::SimSwitcher& sim() { return m_sim; }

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
    sim::SimSwitcher m_sim;
    std::unique_ptr<sim::SimAllAnswers> m_answers;
    IVynSwitcher* m_root = nullptr;
    std::string m_error;
    std::vector<std::unique_ptr<QObject>> m_models;
};

} // namespace ukey
