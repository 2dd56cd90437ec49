// The programme-like signal both simulated audio mixers meter, in hundredths of a dBFS: each
// source wanders on its own course; meters hold their peaks and let them fall; a mix adds the
// powers of its sources (uncorrelated signals), so many sources at normal levels do not clip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

class SimState;

// Silence: the lowest level a meter shows.
constexpr double kSimSilence = -10000;

// Source `index`'s level at `seconds`, the right channel a little apart from the left. Sources
// seven apart carry the same signal.
double SimProgrammeLevel(size_t index, double seconds, bool right);

// The inputs the first block puts on air, whose audio follows video: its programme, and its
// preview while it is live (a transition runs). Takes the state's lock.
std::vector<uint16_t> SimInputsOnAir(SimState& state);

// The level of a mix of sources.
class SimMixLevel {
public:
    void Add(double level);
    double Level() const;

private:
    double mPower = 0;
};

// A peak that holds the highest level and falls by 0.3 dB a report.
class SimPeakHold {
public:
    double Hold(double level);
    void Reset() { mLevel = kSimSilence; }

private:
    double mLevel = kSimSilence;
};

} // namespace sim
