// The steps a switcher keeps in a macro it records: the operation records (little-endian, as
// macros hold them) of the commands a client sends, and back, the commands a macro's records
// stand for when it runs. One table maps the fields of each command (or of each masked field of
// it) to the fields of an operation, so both directions read the same row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "AtomBytes.h"

namespace sim {

// The operation records of a command the switcher keeps in a macro, laid end to end (one per
// masked field it changes, in the order of the mask bits); empty for any other command.
Bytes SimMacroRecordOf(const Bytes& command);

// The commands an operation record stands for (several for an operation that sets a setting
// two messages carry); empty for an operation the switcher does not run as a command (pauses
// and waits for the operator included, which the runner keeps itself).
std::vector<Bytes> SimMacroCommandsOf(const uint8_t* record, size_t size);

// The operations (by id) the switcher records and runs, each once.
std::vector<uint16_t> SimMacroOperations();

// Whether a command is a step of the operator's (one that changes the switcher), as opposed to
// requests, transfers, locks and macro control, which no macro keeps.
bool SimMacroIsStep(const Bytes& command);

} // namespace sim
