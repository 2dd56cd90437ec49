/*
 * Makes up repeatable meter levels from sums of sines and does the arithmetic that mixes them and
 * lets peaks fall.
 */
#include "GeneratedAudio.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "InitialState.h"
#include "SimState.h"

namespace sim {

double SimProgrammeLevel(size_t index, double seconds, bool right)
{
    // The base runs from -20 to -29 dB and the swings add up to 10.5, or 11.7 on the right, so
    // levels stay between -40.7 and -8.3 dBFS.
    const double k = double(index % 7);
    double db = -20.0 - 1.5 * k + 6.0 * std::sin(0.9 * seconds + 1.3 * k) + 3.0 * std::sin(5.3 * seconds + 0.7 * k) +
                1.5 * std::sin(17.0 * seconds + 2.1 * k);
    if (right)
        db += 1.2 * std::sin(2.3 * seconds + k);
    return db * 100.0;
}

std::vector<uint16_t> SimInputsOnAir(SimState& state)
{
    std::vector<uint16_t> out;
    std::lock_guard<std::mutex> l(state.mutex());
    if (const Bytes* pgm = state.Find(BuildProgramInput(0, 0)))
        out.push_back(Get16(*pgm, 10));
    const Bytes* pvw = state.Find(BuildPreviewInput(0, 0, false));
    if (pvw && pvw->size() >= 16 && Get8(*pvw, 12))
        out.push_back(Get16(*pvw, 10));
    return out;
}

void SimMixLevel::Add(double level)
{
    // Hundredths of a decibel divided by 1000 give the power's exponent: two sources at -2000 mix
    // to about -1699.
    if (level > kSimSilence)
        mPower += std::pow(10.0, level / 1000.0);
}

double SimMixLevel::Level() const
{
    return mPower > 0 ? std::max(kSimSilence, 1000.0 * std::log10(mPower)) : kSimSilence;
}

double SimPeakHold::Hold(double level)
{
    mLevel = std::max(level, mLevel - 30);
    return mLevel;
}

} // namespace sim
