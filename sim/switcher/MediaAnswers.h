// The switcher's side of the media-pool change messages, answered by reporting the new state:
//   "CMPS" -> "MPSp" (refused counts report the setup unchanged), "CLMP" -> "MPfe" for every
//   still and every clip frame it cleared and "MPCS" and "MPAS" for every clip, "SMPS"/"CSTL" -> "MPfe", "SMPC"/"CMPC" -> "MPCS",
//   "SMPA"/"CMPA" -> "MPAS". A still or audio track that an upload stored keeps its valid flag and
//   hash from the transfer answers (clearing forgets the stored item). "Capt" stores a frame of the
//   current video mode in the first empty still slot, named "Capture n", and reports it with
//   "MPfe" (no answer when every slot is taken). The state starts as the topology's dump reports
//   it; out-of-range indexes get no answer. Player commands ("MPSS", "SCPS") are the feature
//   answers'. A video mode change clears the pool's frames as a switcher does (below).
#pragma once

#include <memory>

#include "AtomBytes.h"
#include "Topology.h"

namespace sim {

class SimSwitcher;

class SimMediaAnswers {
public:
    SimMediaAnswers(SimSwitcher& s, const Topology& t);
    ~SimMediaAnswers();
    SimMediaAnswers(const SimMediaAnswers&) = delete;
    SimMediaAnswers& operator=(const SimMediaAnswers&) = delete;

    // Number of "Capt" requests received.
    int captures() const;

    struct State;

private:
    SimSwitcher& mSim;
    std::shared_ptr<State> mState;
};

// Part of the simulator's full set of answers (AllAnswers.h).
std::shared_ptr<void> MakeSimMediaAnswers(SimSwitcher& s, const Topology& t);

// Reports the core video mode `mode` ("VidM") and what the change does to the media pool: a pool
// with clips, or one whose frames change size, aspect or scanning, loses every still and clip
// frame (the clips' audio stays), reported with "MPfe" and "MPCS" after the "VidM"; otherwise
// its stills keep their frames, which fit the new mode. Without media answers only the mode.
void ChangeSimVideoMode(SimSwitcher& s, const Bytes& mode);

} // namespace sim
