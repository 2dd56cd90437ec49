// Helpers of the transition, T-bar, keyer strip and aux menu tests: a simulated switcher with
// keys, downstream keyers, transitions and aux outputs; the switcher's own reports sent by hand;
// the commands it received.
#pragma once

#include "AtomBytes.h"
#include "SwitcherControlRateEdit.h"
#include "SwitcherFrameRate.h"
#include "SwitchingTestSupport.h"

#include <QLineEdit>
#include <QTest>

#include <memory>
#include <vector>

namespace tx {

struct Options {
    int blocks = 1;
    std::vector<uint8_t> keys{2};
    int downstreamKeyers = 0;
    bool dve = true;
    bool stinger = false;
    int auxOutputs = 0;
    uint8_t model = 0;
    bool outputsConfigurable = false;
};

inline sim::Topology topology(const Options& o)
{
    sim::Topology t = sw::topology({o.blocks, 4, true});
    t.keyersPerBlock = o.keys;
    t.downstreamKeyers = uint8_t(o.downstreamKeyers);
    t.dve = o.dve;
    t.stinger = o.stinger;
    t.outputsConfigurable = o.outputsConfigurable;
    if (o.model)
        t.model = o.model;
    for (int a = 0; a < o.auxOutputs; ++a) {
        sim::SimInput in;
        in.id = uint16_t(8001 + a);
        in.longName = "Aux out " + std::to_string(a + 1);
        in.shortName = "AX" + std::to_string(a + 1);
        in.portType = sim::kPortAuxOutput;
        in.availability = 0;
        t.inputs.push_back(in);
    }
    t.auxOutputs = uint8_t(o.auxOutputs);
    return t;
}

// The connection with the program's frame rate bound to it (25 frames a second).
struct Switcher {
    explicit Switcher(const sim::Topology& t) : conn(t)
    {
        if (!conn.ok())
            return;
        rate.setSwitcher(conn.root());
        SwitcherControlRateEditLineEdit::setFrameRate(&rate);
    }
    ~Switcher() { SwitcherControlRateEditLineEdit::setFrameRate(nullptr); }
    bool ok() const { return conn.ok(); }
    IVynSwitcher* root() const { return conn.root(); }
    sim::SimSwitcher& sim() { return conn.sim(); }
    // The commands of one code the switcher has received, in order.
    std::vector<sim::Bytes> commands(const char* code) const
    {
        std::vector<sim::Bytes> out;
        for (const sim::RecordedAtom& a : const_cast<sw::Connection&>(conn).sim().atoms(sim::CodeFromText(code)))
            out.push_back(a.bytes);
        return out;
    }
    size_t count(const char* code) const { return commands(code).size(); }
    bool waitForCount(const char* code, size_t n)
    {
        return waitUntil([&] { return count(code) >= n; });
    }
    sw::Connection conn;
    SwitcherFrameRate rate;
};

// "TrSS": the block's current and next styles (wire codes 0 mix .. 4 stinger) and selections.
inline sim::Bytes transitionSelection(uint8_t block, uint8_t style, uint8_t selection, uint8_t nextStyle,
                                      uint8_t nextSelection)
{
    sim::Bytes a = sim::MakeAtom("TrSS", 16);
    sim::ByteWriter(a).u8(8, block).u8(9, style).u8(10, selection).u8(11, nextStyle).u8(12, nextSelection);
    return a;
}

// "TrPs": the block's transition position, 0..10000.
inline sim::Bytes transitionPosition(uint8_t block, uint16_t position, bool inTransition = false, uint8_t frames = 0)
{
    sim::Bytes a = sim::MakeAtom("TrPs", 16);
    sim::ByteWriter(a).u8(8, block).u8(9, inTransition ? 1 : 0).u8(10, frames).u16(12, position);
    return a;
}

inline sim::Bytes previewTransition(uint8_t block, bool on)
{
    sim::Bytes a = sim::MakeAtom("TrPr", 12);
    sim::ByteWriter(a).u8(8, block).u8(9, on ? 1 : 0);
    return a;
}

// Types `text` into a rate box and commits it with Return.
inline void typeRate(SwitcherControlRateEdit* box, const QString& text)
{
    QLineEdit* edit = box->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

inline bool looks(const SwitcherControlButton* b, SwitcherControlButton::Color colour, bool flashing)
{
    return b && b->requestedColour() == colour && b->isFlashing() == flashing;
}

} // namespace tx
