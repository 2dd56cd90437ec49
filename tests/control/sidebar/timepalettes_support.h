// Helpers of the time palette tests: waits with deadlines, the simulated switcher reached through
// the real library loaded at run time, the messages it received, and a hand-moved clock.
#pragma once

#include "AtomBytes.h"
#include "CatalogueAtoms.h"
#include "DeviceAnswers.h"
#include "SidebarTimeSource.h"
#include "timepalettes_clock.h"
#include "SimSession.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherDevicesAPI.h"
#include "VynSwitcherRecordingAPI.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tp {

using testsupport::waitUntil;

inline uint16_t be16(const std::vector<uint8_t>& b, size_t at) { return uint16_t((b[at] << 8) | b[at + 1]); }

// The simulated switcher with its full answer set, connected through the library. The large
// switcher has two disk recorders (on inputs 1 and 2), time code and a display clock on aux 8001.
class Connection : public testsupport::SimSession {
public:
    explicit Connection(const sim::Topology& t = sim::Topology::Large()) : SimSession(t), m_topology(t) {}
    ~Connection()
    {
        for (IUnknown* o : m_held)
            o->Release();
    }

    const sim::Topology& topology() const { return m_topology; }

    // The recorder at `index`, its decks' state (connected, two media, three clips) sent and
    // arrived; the connection keeps the reference.
    IVynSwitcherQuadrel* recorder(int index)
    {
        IVynSwitcherQuadrelIterator* it = nullptr;
        if (m_root->CreateIterator(IID_IVynSwitcherQuadrelIterator, reinterpret_cast<LPVOID*>(&it)) != S_OK)
            return nullptr;
        IVynSwitcherQuadrel* q = nullptr;
        for (int i = 0; i <= index; ++i) {
            if (q)
                q->Release();
            q = nullptr;
            if (it->Next(&q) != S_OK) {
                q = nullptr;
                break;
            }
        }
        it->Release();
        if (!q)
            return nullptr;
        m_held.push_back(q);
        return q;
    }
    void sendDeckState() { m_sim.SendAtoms(sim::BuildDeviceState(m_topology)); }
    bool deckReady(IVynSwitcherQuadrel* q, uint32_t clips = 3)
    {
        return waitUntil([&] {
            uint32_t n = 0, status = 0;
            return q->GetClipCount(&n) == S_OK && n == clips && q->GetConnectionStatus(&status) == S_OK &&
                   status == VynFourCC("escd");
        });
    }
    IVynSwitcherDisplayClock* displayClock(uint16_t auxId = 8001)
    {
        IVynSwitcherInputIterator* it = nullptr;
        if (m_root->CreateIterator(IID_IVynSwitcherInputIterator, reinterpret_cast<LPVOID*>(&it)) != S_OK)
            return nullptr;
        IVynSwitcherInput* input = nullptr;
        IVynSwitcherDisplayClock* clock = nullptr;
        if (it->GetById(auxId, &input) == S_OK && input) {
            if (input->QueryInterface(IID_IVynSwitcherDisplayClock, reinterpret_cast<LPVOID*>(&clock)) != S_OK)
                clock = nullptr;
            input->Release();
        }
        it->Release();
        if (clock)
            m_held.push_back(clock);
        return clock;
    }

    // The messages of one code the switcher received so far.
    std::vector<std::vector<uint8_t>> received(const char (&code)[5])
    {
        std::vector<std::vector<uint8_t>> out;
        for (const sim::RecordedAtom& a : m_sim.atoms(VynFourCC(code)))
            out.push_back(a.bytes);
        return out;
    }
    size_t count(const char (&code)[5]) { return m_sim.atoms(VynFourCC(code)).size(); }

private:
    sim::Topology m_topology;
    std::vector<IUnknown*> m_held;
};

} // namespace tp
