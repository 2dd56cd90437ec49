// A surface control's changes as the simulated switcher applied them, for the binding tests whose
// switcher answers late or not at all: a flood of moves that lasts until the switcher has applied
// a number of them, and the spacing that shows each change left only once the one before was
// answered.
#pragma once

#include "SimSwitcher.h"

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
        EXPECT_NE(changes[i].sequence, changes[i - 1].sequence) << "changes " << i - 1 << " and " << i << " in one datagram";
        EXPECT_GE(duration_cast<microseconds>(changes[i].time - changes[i - 1].time).count(),
                  duration_cast<microseconds>(gap).count())
            << "change " << i << " of " << changes.size() << " (µs after the one before)";
    }
}

} // namespace miditest
