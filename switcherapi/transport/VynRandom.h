// Session and transfer ids from the system's random source (getrandom), drawn anew on every call.
// There is no fallback: when the source fails, the caller gets no id and must not go on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// A random 32-bit value straight from the system's random source; false when the source fails.
bool VynRandom(uint32_t& value);

// The source VynRandom reads from, with getrandom's signature; null restores getrandom. Tests
// use it to make the source fail or to watch what is drawn.
using VynRandomSource = ssize_t (*)(void* buffer, size_t length, unsigned flags);
void VynSetRandomSourceForTesting(VynRandomSource source);
