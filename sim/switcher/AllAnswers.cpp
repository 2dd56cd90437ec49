#include "AllAnswers.h"

#include "InitialState.h"
#include "SimSwitcher.h"

// Generated: the includes of every answer header with a maker, then SIM_ANSWERS(Name) per maker.
#include "AllAnswersList.inc"

namespace sim {

SimAllAnswers::SimAllAnswers(SimSwitcher& s, const Topology& t)
{
    InstallRootAnswers(s);
#define SIM_ANSWERS(Name) mHeld.push_back(MakeSim##Name##Answers(s, t));
    SIM_ANSWERS_EACH
#undef SIM_ANSWERS
}

SimAllAnswers::~SimAllAnswers()
{
    // Last installed first: later sets may watch what earlier ones send.
    while (!mHeld.empty())
        mHeld.pop_back();
}

} // namespace sim
