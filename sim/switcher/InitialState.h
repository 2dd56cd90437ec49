// The switcher's messages: builders with explicit offsets, and the initial state dump.
#pragma once

#include <vector>

#include "AtomBytes.h"
#include "Topology.h"

namespace sim {

class SimSwitcher;

// Capabilities and switcher state.
Bytes BuildVersion(uint32_t version);                                    // "_ver"
Bytes BuildProductInfo(const std::string& name, uint8_t model);          // "_pin"
Bytes BuildTopLevel(const Topology& t);                                  // "_top"
Bytes BuildMEBlockCaps(uint8_t block, uint8_t keyers);                   // "_MeC"
Bytes BuildMediaPlayerCaps(uint8_t stills, uint8_t clips, bool capture); // "_mpl"
Bytes BuildMacroCaps(uint8_t macros);                                    // "_MAC"
Bytes BuildVideoModeCaps(const std::vector<SimVideoMode>& modes);        // "_VMC"
Bytes BuildMultiViewCaps(uint8_t windows);                               // "_MvC", other flags 0
Bytes BuildCoreVideoMode(uint8_t mode);                                  // "VidM"
Bytes BuildPowerStatus(uint8_t bits);                                    // "Powr"
Bytes BuildInitialStateComplete();                                       // "InCm"

// Media pool and macros.
Bytes BuildFrameEntry(uint8_t store, uint16_t index, bool valid, const uint8_t* hash16,
                      const std::string& name);                           // "MPfe"
Bytes BuildLockStatus(uint16_t store, bool locked);                       // "LKST"
Bytes BuildMacroRunProperties(uint8_t status, bool loop, uint16_t index); // "MRPr"
Bytes BuildMacroRecordStatus(uint8_t status, uint16_t index);             // "MRcS"

// Inputs and mix-effect blocks.
Bytes BuildInputProperties(const SimInput& in);                    // "InPr"
Bytes BuildProgramInput(uint8_t block, uint16_t input);            // "PrgI"
Bytes BuildPreviewInput(uint8_t block, uint16_t input, bool live); // "PrvI" (16 bytes)

// The whole initial state for a topology, ending with "InCm" (unless the topology's fault
// says otherwise), in an order the client can build its objects from:
// "_ver"/"_pin", "_top", per-block "_MeC", "_mpl" and the media pool, macros, video modes,
// "VidM", "Powr", the inputs, then "InCm".
std::vector<Bytes> BuildInitialState(const Topology& t);

// The switcher's side of the root's change messages: "CVdM" -> "VidM" (with what the change does
// to the media pool, ChangeSimVideoMode in MediaAnswers.h), "CDcO" -> "DcOt",
// "CDHV" -> "DHVm", "CMVM" -> "MvVM", "C3sl" -> "V3sl", "CTCC" -> "TCCc", "Time" and "TiRq" ->
// "Time"; "AiVM" and "SSCs" are echoed; "SToD" sets the time of day. The time code is in free run
// the value "Time" set, in time-of-day mode ("TCCc" 1) the local time of day that "SToD" gave (the
// system's clock until then), running at 25 frames a second. Replaces any handler already set for
// these codes.
void InstallRootAnswers(SimSwitcher& s);

} // namespace sim
