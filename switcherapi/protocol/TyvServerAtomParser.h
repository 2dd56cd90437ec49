// The twin of TyvClientAtomParser for atoms that a client sends to a switcher.
#pragma once

#include "TyvServerDelegate.h"

#include <cstdint>

void TyvServerAtomParser(TyvServerDelegate* delegate, void* context, uint16_t length, void* atom);
