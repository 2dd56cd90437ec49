// The clock of the legacy USB layer: every pause and every elapsed-time check of the device layer
// goes through these two calls, so tests can replace them with a virtual clock that never waits.
#pragma once

#include <cstdint>
#include <functional>

namespace Vyn {
namespace USB {

// Pauses the calling thread (or advances the installed virtual clock).
void SleepMSec(uint32_t ms);
// Milliseconds of a monotonic clock.
uint64_t NowMSec();

// Installs a sleep and a clock (empty functions restore the real ones).
void SetLegacyUSBClock(std::function<void(uint32_t)> sleep, std::function<uint64_t()> now);

} // namespace USB
} // namespace Vyn
