// Helpers of the switching page tests: waits with deadlines, the simulated switcher reached
// through the real library loaded at run time, switcher layouts by name, a switcher's blocks, and
// bus rows as text.
#pragma once

#include "BusSelectionView.h"
#include "COMPtr.h"
#include "QtTextPrinting.h"
#include "SimSession.h"
#include "SwitcherControlButton.h"
#include "TimerFlipFlop.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherPrivate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

using testsupport::waitUntil;

// The flasher stands still; tests drive its phases by hand.
inline TimerFlipFlop* handFlasher()
{
    SwitcherControlButton::s_flasher->stop();
    return SwitcherControlButton::s_flasher;
}

namespace sw {

// Input numbers the layouts use, by port type.
constexpr uint8_t kBlack = 1, kBars = 2, kColour = 3, kPlayer = 4, kTessara = 6, kBlockOut = 128;

struct Layout {
    int blocks = 1;
    int external = 8;
    bool black = true, bars = false;
    int colours = 0, players = 0, tessaras = 0;
    bool blockOutputs = false;
};

// A switcher of the given layout: external inputs "CAM1".."CAM9", "C10".. (short names have four
// characters at most) with ids 1.., then black ("BLK", id 0),
// colour bars ("BARS", 1000), colour generators ("COL1", 2001..), media player fills ("MP1",
// 3010, 3020..), Tessara outputs ("TS1", 6000, 6010), and the blocks' programme and preview
// outputs ("M1PG"/"M1PV", 10010/10011, ...). Every input is offered to every block.
inline sim::Topology topology(const Layout& l)
{
    sim::Topology t = sim::Topology::T0(0);
    t.meBlocks = uint8_t(l.blocks);
    t.blockState = true;
    t.mediaPlayers = uint8_t(l.players);
    t.tessaras = uint8_t(l.tessaras);
    auto add = [&](uint16_t id, const std::string& name, uint8_t port) {
        sim::SimInput in;
        in.id = id;
        in.longName = name + " long";
        in.shortName = name;
        in.portType = port;
        in.availability = 0xF;
        t.inputs.push_back(in);
    };
    if (l.black)
        add(0, "BLK", kBlack);
    for (int i = 0; i < l.external; ++i)
        add(uint16_t(i + 1), (i < 9 ? "CAM" : "C") + std::to_string(i + 1), sim::kPortExternal);
    if (l.bars)
        add(1000, "BARS", kBars);
    for (int i = 0; i < l.colours; ++i)
        add(uint16_t(2001 + i), "COL" + std::to_string(i + 1), kColour);
    for (int i = 0; i < l.players; ++i)
        add(uint16_t(3010 + 10 * i), "MP" + std::to_string(i + 1), kPlayer);
    for (int i = 0; i < l.tessaras; ++i)
        add(uint16_t(6000 + 10 * i), "TS" + std::to_string(i + 1), kTessara);
    if (l.blockOutputs)
        for (int b = 0; b < l.blocks; ++b) {
            add(uint16_t(10010 + 10 * b), "M" + std::to_string(b + 1) + "PG", kBlockOut);
            add(uint16_t(10011 + 10 * b), "M" + std::to_string(b + 1) + "PV", kBlockOut);
        }
    return t;
}

// The n-th mix-effect block of the switcher (a new reference), or null.
inline COMPtr<IVynSwitcherMixEffectBlock> block(IVynSwitcher* s, int n)
{
    COMPtr<IVynSwitcherMixEffectBlockIterator> it;
    if (!s || s->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, it.outVoid()) != S_OK || !it)
        return {};
    IVynSwitcherMixEffectBlock* b = nullptr;
    for (int i = 0; it->Next(&b) == S_OK && b; ++i) {
        auto held = COMPtr<IVynSwitcherMixEffectBlock>::adopt(b);
        b = nullptr;
        if (i == n)
            return held;
    }
    return {};
}

// The simulated switcher with its full answer set, connected through the library.
class Connection : public testsupport::SimSession {
public:
    explicit Connection(const sim::Topology& t) : SimSession(t) {}
    uint32_t productId() const
    {
        IVynSwitcherPrivate* priv = nullptr;
        uint32_t id = 0;
        if (m_root->QueryInterface(IID_IVynSwitcherPrivate, reinterpret_cast<LPVOID*>(&priv)) == S_OK && priv) {
            priv->GetProductId(&id);
            priv->Release();
        }
        return id;
    }
    // The input id of the last "CPvI" / "CPgI" the switcher received for a block, -1 without one.
    int lastSelection(const char (&code)[5], uint8_t block = 0)
    {
        int last = -1;
        for (const sim::RecordedAtom& a : m_sim.atoms(VynFourCC(code)))
            if (a.bytes.size() >= 12 && a.bytes[8] == block)
                last = (a.bytes[10] << 8) | a.bytes[11];
        return last;
    }
};

// A row as text: each visible button by its caption, "." for an enabled blank, "_" for a
// disabled one, "~" for a phantom; "|" before the fixed columns.
inline QString rowText(const InputBusWidget* row)
{
    QStringList parts;
    const QList<SwitcherControlButton*>& buttons = row->visibleButtons();
    const int perRow = buttons.size() / 2;
    const int external = perRow - row->fixedColumns();
    for (int i = 0; i < buttons.size(); ++i) {
        if (i == perRow)
            parts << QStringLiteral("/");
        if (i % perRow == external)
            parts << QStringLiteral("|");
        const SwitcherControlButton* b = buttons[i];
        if (b->isPhantom())
            parts << QStringLiteral("~");
        else if (!b->isEnabled())
            parts << QStringLiteral("_");
        else if (b->text().isEmpty())
            parts << QStringLiteral(".");
        else
            parts << b->text();
    }
    return parts.join(' ');
}

// The requested colour of the visible button that carries `caption` (-1 when none does).
inline int colourOf(const InputBusWidget* row, const QString& caption)
{
    for (const SwitcherControlButton* b : row->visibleButtons())
        if (b->text() == caption)
            return b->requestedColour();
    return -1;
}

inline SwitcherControlButton* buttonWithCaption(const InputBusWidget* row, const QString& caption)
{
    for (SwitcherControlButton* b : row->visibleButtons())
        if (b->text() == caption)
            return b;
    return nullptr;
}

} // namespace sw
