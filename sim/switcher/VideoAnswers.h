// The switcher's side of the video commands: bus selections, cut, auto and T-bar transitions,
// fade to black, the transition settings, input names, auxiliary outputs and colour generators.
// Each command gets the switcher's state message back (a change of the next transition or of a
// rate also the transition report); auto transitions and fades run as a stream of position
// reports on a fast tick. A transition makes the next style and selection the current ones and
// swaps what the selection names: the buses, the keys on air and the tied downstream keys; while a
// transition of the background runs its preview source is live. Between transitions a new next
// style or selection is the current one at once.
#pragma once

#include <chrono>
#include <memory>

#include "Topology.h"

namespace sim {

class SimSwitcher;

struct VideoAnswerOptions {
    // Time between two frames of a running auto transition or fade.
    std::chrono::microseconds frameTick{std::chrono::milliseconds(2)};
};

// Installs the handlers on `s`; the video state is the simulator's state object (SimState.h).
// Destroy it before the simulator (its tick thread is stopped first).
class SimVideoAnswers {
public:
    SimVideoAnswers(SimSwitcher& s, const Topology& t, VideoAnswerOptions options = VideoAnswerOptions());
    ~SimVideoAnswers();
    SimVideoAnswers(const SimVideoAnswers&) = delete;
    SimVideoAnswers& operator=(const SimVideoAnswers&) = delete;

    struct State;

private:
    SimSwitcher& mSim;
    std::shared_ptr<State> mState;
};

// Part of the simulator's full set of answers (AllAnswers.h).
std::shared_ptr<void> MakeSimVideoAnswers(SimSwitcher& s, const Topology& t);

} // namespace sim
