// Process-wide pseudo-random numbers for session and transfer ids.
#pragma once

#include <cstdint>

// A pseudo-random 32-bit value. The generator is seeded once from the system's entropy source on
// the first call; calls from several threads are serialised.
uint32_t VynRandom();
