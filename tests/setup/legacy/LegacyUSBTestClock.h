// A virtual clock for the legacy USB layer: sleeps advance it at once and every reading moves it
// on by 1 ms, so polling loops end without waiting on the wall clock.
#pragma once

#include "LegacyUSBClock.h"

#include <atomic>
#include <cstdint>

class LegacyUSBTestClock {
public:
    LegacyUSBTestClock()
    {
        Vyn::USB::SetLegacyUSBClock([this](uint32_t ms) { slept += ms; now += ms; },
                                    [this] { return now.fetch_add(1); });
    }
    ~LegacyUSBTestClock() { Vyn::USB::SetLegacyUSBClock({}, {}); }
    std::atomic<uint64_t> now{1000};
    std::atomic<uint64_t> slept{0};
};
