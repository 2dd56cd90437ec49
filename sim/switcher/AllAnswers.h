// The simulator's full set of answers: every *Answers.h of this folder that declares a maker
//   std::shared_ptr<void> MakeSim<Name>Answers(SimSwitcher& s, const Topology& t);
// joins the set (the build collects them; no list to edit). The stand-alone simulator and the
// tests that want a complete switcher install the whole set; focused tests install single ones.
#pragma once

#include <memory>
#include <vector>

#include "Topology.h"

namespace sim {

class SimSwitcher;

// Holds the installed answer objects; destroy it before the simulator (their threads stop first).
class SimAllAnswers {
public:
    SimAllAnswers(SimSwitcher& s, const Topology& t);
    ~SimAllAnswers();
    SimAllAnswers(const SimAllAnswers&) = delete;
    SimAllAnswers& operator=(const SimAllAnswers&) = delete;

private:
    std::vector<std::shared_ptr<void>> mHeld;
};

} // namespace sim
