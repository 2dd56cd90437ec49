// The switcher's side of the macro commands, over its macro slots and its run and record status:
//   "MAct" run (0) -> "MRPr" running; stop (1) -> "MRPr" idle; stop recording (2) -> "MRcS" idle
//   and "MPrp" of the recorded slot, now used; user wait (3) counted; continue (4) -> "MRPr"
//   running when waiting; delete (5) -> "MPrp" of the emptied slot;
//   "MSRc" -> "MRcS" recording; "MSlp" counted; "MRCP" (mask 1) -> "MRPr" with the loop flag;
//   "CMPr" -> "MPrp" with the new name and/or description.
// While recording, every step of the operator's that a macro operation stands for becomes the
// macro's operations, in order (MacroSteps.h); a step none stands for is named on standard error
// and left out. The recorded macro is kept for downloads with the transfer answers (store
// 0xFFFF). A run replays the slot's operations it understands as their commands, then reports
// idle (again from the start while looping); a stop ends it at once.
// Slot indexes at or above the topology's macro count and malformed commands get no answer.
// The slots start as the topology's macroSlots give them; the dump reports the used ones
// ("MPrp"), and ReportSlots() reports them again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AtomBytes.h"
#include "MacroSteps.h"
#include "Topology.h"

namespace sim {

class SimSwitcher;

// "MPrp": 16 + name + description bytes rounded up to a multiple of 4.
Bytes BuildMacroProperties(uint16_t index, bool used, bool hasUnsupportedOps, const std::string& name,
                           const std::string& description);

struct SimMacroState {
    uint8_t runStatus = 0;
    bool loop = false;
    uint16_t runIndex = 0;
    uint8_t recordStatus = 0;
    uint16_t recordIndex = 0;
    int userWaits = 0; // "MAct" 3 received while recording
    int pauses = 0;    // "MSlp" received while recording
    uint32_t pausedFrames = 0;
    // The steps of the recording going on (or of the last one) that no operation stands for, by
    // code, in order; each is also named on standard error.
    std::vector<std::string> leftOut;
};

class SimMacroAnswers {
public:
    SimMacroAnswers(SimSwitcher& s, const Topology& t);
    ~SimMacroAnswers();
    SimMacroAnswers(const SimMacroAnswers&) = delete;
    SimMacroAnswers& operator=(const SimMacroAnswers&) = delete;

    // A slot as the switcher keeps it; false for an index out of range.
    bool GetSlot(uint16_t index, SimMacroSlot& out, bool& used) const;
    SimMacroState state() const;
    // Queues "MPrp" of every used slot.
    void ReportSlots();

    struct State;

private:
    static void Run(State& st, SimSwitcher& sw);

    SimSwitcher& mSim;
    std::shared_ptr<State> mState;
};

// Enters a macro uploaded into `index` into the slot table of the macro answers installed on
// `s` (used, with its name and description); false when none are installed or out of range.
bool EnterSimUploadedMacro(const SimSwitcher& s, uint16_t index, const std::string& name,
                           const std::string& description);
// The slot of the macro answers installed on `s`; false when none are installed.
bool FindSimMacroSlot(const SimSwitcher& s, uint16_t index, SimMacroSlot& out, bool& used);

// The run and record state of the macro answers installed on `s`; false when none are installed.
bool FindSimMacroState(const SimSwitcher& s, SimMacroState& out);

// Part of the simulator's full set of answers (AllAnswers.h).
std::shared_ptr<void> MakeSimMacroAnswers(SimSwitcher& s, const Topology& t);

} // namespace sim
