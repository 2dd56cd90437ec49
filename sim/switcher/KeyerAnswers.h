// The switcher's side of the upstream and downstream keyer commands. Each command applies only
// its masked fields and is answered with the whole state message; a fly run and a downstream
// auto transition answer with a stream of state messages on a fast tick.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "AtomBytes.h"
#include "Topology.h"

namespace sim {

class SimSwitcher;

// The keyer state of the initial dump: per keyer "KeOn", "KeBP", "KeLm", "KeCk", "KePt" (with
// advanced chroma "KACk" and "KACC", with DVE "KeDV", "KeFS" and "KKFP" for A and B), then per
// downstream keyer "DskB", "DskP" and "DskS".
std::vector<Bytes> BuildKeyerState(const Topology& t);

struct KeyerAnswerOptions {
    // Time between two frames of a fly run or a downstream auto transition.
    std::chrono::microseconds frameTick{std::chrono::milliseconds(2)};
};

// Installs the handlers on `s`; the keyer state is the simulator's state object (SimState.h),
// which starts as BuildKeyerState reports it. A downstream keyer reports its whole rate as the
// frames remaining between transitions. Destroy it before the simulator (its tick thread is
// stopped first).
class SimKeyerAnswers {
public:
    SimKeyerAnswers(SimSwitcher& s, const Topology& t, KeyerAnswerOptions options = KeyerAnswerOptions());
    ~SimKeyerAnswers();
    SimKeyerAnswers(const SimKeyerAnswers&) = delete;
    SimKeyerAnswers& operator=(const SimKeyerAnswers&) = delete;

    struct State;

private:
    SimSwitcher& mSim;
    std::shared_ptr<State> mState;
};

// Part of the simulator's full set of answers (AllAnswers.h).
std::shared_ptr<void> MakeSimKeyerAnswers(SimSwitcher& s, const Topology& t);

} // namespace sim
