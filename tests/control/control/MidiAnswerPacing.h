// A surface fader's changes as the simulated switcher applied them, for the binding tests whose
// switcher answers late or not at all: a flood of moves that lasts until the switcher has applied
// a number of them, the spacing that shows each change left only once the one before was
// answered, and the cap that lets the next change go when no answer comes.
#pragma once

#include "SimSwitcher.h"
#include "Waits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

namespace miditest {

using AtomTest = std::function<bool(const sim::Bytes&)>;

inline std::vector<sim::RecordedAtom> changesOf(sim::SimSwitcher& s, uint32_t code, const AtomTest& of)
{
    std::vector<sim::RecordedAtom> out;
    for (const sim::RecordedAtom& a : s.atoms(code))
        if (of(a.bytes))
            out.push_back(a);
    return out;
}

// Makes move(0), move(1), ... back to back until the switcher has applied `count` changes that
// `of` picks; false when that took more than 20 s (a hang).
inline bool floodUntilApplied(sim::SimSwitcher& s, uint32_t code, const AtomTest& of, size_t count,
                              const std::function<void(int)>& move)
{
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; std::chrono::steady_clock::now() < bound; ++i) {
        move(i);
        if (i % 20 == 19 && changesOf(s, code, of).size() >= count)
            return true;
    }
    return false;
}

// Each change applied at least `gap` after the one before, never two in one datagram.
inline void expectSpaced(const std::vector<sim::RecordedAtom>& changes, std::chrono::milliseconds gap)
{
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    for (size_t i = 1; i < changes.size(); ++i) {
        EXPECT_NE(changes[i].sequence, changes[i - 1].sequence)
            << "changes " << i - 1 << " and " << i << " in one datagram";
        EXPECT_GE(duration_cast<microseconds>(changes[i].time - changes[i - 1].time).count(),
                  duration_cast<microseconds>(gap).count())
            << "change " << i << " of " << changes.size() << " (µs after the one before)";
    }
}

// A fader of a binding: its changes, the switcher's report of it, and how the test moves it.
struct PacedFader {
    const char* name;
    uint32_t code;                                // of its changes
    AtomTest of;                                  // a change of its gain
    AtomTest answer;                              // what the switcher reports of it
    std::function<void(int16_t position)> move;   // on the surface
    std::function<bool(sim::SimSwitcher&)> atTop; // the switcher holds the top position's gain
};

// A flood of moves against a switcher that reads every message `lateMs` late: the changes are
// applied at least that far apart (none left before the answer to the one before, sent as that
// one was applied) and the last position reaches the switcher.
inline void expectEachChangeAfterTheAnswer(sim::SimSwitcher& s, const PacedFader& f, int lateMs)
{
    SCOPED_TRACE(f.name);
    ASSERT_TRUE(floodUntilApplied(s, f.code, f.of, 5, [&](int i) { f.move(int16_t((i * 37) % 16000 - 8000)); }))
        << "the switcher applied too few changes";
    f.move(8191);
    ASSERT_TRUE(testsupport::waitUntil([&] { return f.atTop(s); })) << "the last position never reached the switcher";
    expectSpaced(changesOf(s, f.code, f.of), std::chrono::milliseconds(lateMs));
}

// The switcher's answers lost: the next change goes once about 100 ms have passed, with the latest
// position, the ones between it and the one before never sent.
inline void expectTheCapLetsTheLastGo(sim::SimSwitcher& s, const PacedFader& f)
{
    SCOPED_TRACE(f.name);
    const auto changes = [&] { return changesOf(s, f.code, f.of); };
    const size_t before = changes().size();
    const AtomTest answer = f.answer;
    s.SetOutgoingAtomHook([answer](sim::Bytes& b) { return !answer(b); });
    f.move(-4000);
    const bool first = testsupport::waitUntil([&] { return changes().size() == before + 1; });
    if (first) {
        f.move(-3000);
        f.move(8191);
    }
    const bool last = first && testsupport::waitUntil([&] { return f.atTop(s); });
    s.SetOutgoingAtomHook(nullptr);
    ASSERT_TRUE(first) << "the first move never reached the switcher";
    ASSERT_TRUE(last) << "the last position never reached the switcher";
    const auto all = changes();
    EXPECT_EQ(all.size(), before + 2) << "a position between the first and the last was sent";
    // The first left at once, the last at least 100 ms after it: 50 ms bounds what the library's
    // gathering may have held the first.
    expectSpaced(std::vector<sim::RecordedAtom>(all.begin() + long(before), all.end()), std::chrono::milliseconds(50));
}

} // namespace miditest
