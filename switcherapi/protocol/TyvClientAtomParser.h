// Parses one atom received from a switcher: checks its size, converts it in place to host order
// and calls the delegate's handler for its code (or HandleUnknownAtom / HandleCorruptAtom).
#pragma once

#include "TyvClientDelegate.h"

#include <cstdint>

// `atom` holds `length` writable bytes; `context` is passed through to the handler untouched.
void TyvClientAtomParser(TyvClientDelegate* delegate, void* context, uint16_t length, void* atom);
