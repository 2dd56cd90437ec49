// The switcher's side of the multiview, display clock, Tessara, media player and manufacturing
// test commands, and the tally report after every bus change:
//   "CMvP" -> "MvPr", "CMvI" -> "MvIn", "VuMS" -> "VuMC", "VuMo" and "SaMw" echoed,
//   "DCPC" -> "DCPV", "DCSC" -> "DCPV" and "DSTV", "DSTR" -> "DSTV" (a started clock runs at 25
//   frames a second: down to zero, up, or the time of day, by its mode),
//   "CSSc"/"CSBd"/"CSBP" -> "SSrc"/"SSBd"/"SSBP",
//   "MPSS" -> "MPCE", "SCPS" -> "RCPS" (a player that plays a clip goes on by one frame per frame of
//   the frame clock, reported in "RCPS", and at the clip's last frame starts again when it loops
//   and otherwise stops there), "MfgT" -> "MfgR" (result = low byte of the argument),
//   and "TlSr" (block 0's programme and preview) after every "PrgI" or "PrvI" the switcher sends,
//   with the classic mixer's "AMTl" when the inputs it mixes in change by it;
//   a live preview (a transition runs) is on air too.
// The messages are the simulator's state object (SimState.h). Index values out of range get no
// answer.
#pragma once

#include <cstdint>
#include <memory>

#include "Topology.h"

namespace sim {

class SimSwitcher;

struct FeatureAnswerOptions {
    // A record for this id (naming no input) is added to every "TlSr"; 0 for none.
    uint16_t strayTallyId = 0;
};

// Installs the handlers (and the outgoing-atom hook that watches the buses) on `s`. Destroy it
// before the simulator: its reporting and playback threads are stopped first.
class SimFeatureAnswers {
public:
    SimFeatureAnswers(SimSwitcher& s, const Topology& t,
                      FeatureAnswerOptions options = FeatureAnswerOptions());
    ~SimFeatureAnswers();
    SimFeatureAnswers(const SimFeatureAnswers&) = delete;
    SimFeatureAnswers& operator=(const SimFeatureAnswers&) = delete;

    struct State;

private:
    SimSwitcher& mSim;
    std::shared_ptr<State> mState;
};

// Part of the simulator's full set of answers (AllAnswers.h).
std::shared_ptr<void> MakeSimFeatureAnswers(SimSwitcher& s, const Topology& t);

} // namespace sim
