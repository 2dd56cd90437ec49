// The DVE as one shared resource: while a block's next transition style is DVE (or a DVE
// transition runs), or a key of type DVE or a flying key is on air, the other keys report that
// they cannot be DVE keys; they report the change in their "KeBP" when it is freed.
#pragma once

#include <vector>

#include "AtomBytes.h"

namespace sim {

class SimState;

// With the state's mutex held: brings every key's can-be-DVE flag in line with the DVE's use and
// appends the "KeBP" of each key whose flag changed to `out`.
void ReportDveUse(SimState& state, std::vector<Bytes>& out);

} // namespace sim
