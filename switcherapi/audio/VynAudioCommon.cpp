/*
 * Turns classic mixer gains, meter levels, balance and dim values into API doubles and back, and
 * checks the declared length of two variable-size messages. The functions hold no state.
 * Conversions towards the protocol refuse NaN, leaving the output untouched, and clamp in floating
 * point before rounding and narrowing, so the 16-bit cast stays in range.
 */
#include "VynAudioCommon.h"

#include "WireAtom.h"

#include <cmath>
#include <limits>

namespace vyn_audio {

double ConvertTyvGainToDecibel(uint16_t gain)
{
    if (gain == 0)
        return -std::numeric_limits<double>::infinity();
    // 32768 gives 0 dB, 16384 about -6.02 dB and the largest gain, 65535, about +6.02 dB.
    return 20.0 * std::log10(gain / 32768.0);
}

bool ConvertDecibelToTyvGain(double decibel, uint16_t& gain)
{
    if (std::isnan(decibel))
        return false;
    double linear = std::pow(10.0, decibel / 20.0) * 32768.0;
    if (!(linear > 0.0))
        linear = 0.0;
    if (linear > 65535.0)
        linear = 65535.0;
    gain = static_cast<uint16_t>(RoundDoubleToInt(linear));
    return true;
}

double ConvertTyvLevelToDecibelFullScale(uint32_t level)
{
    if (level == 0)
        return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(level / 8388607.0);
}

double ConvertTyvBalance(int16_t balance) { return balance / 10000.0; }

bool ConvertToTyvBalance(double balance, int16_t& out)
{
    if (std::isnan(balance))
        return false;
    double b = balance < -1.0 ? -1.0 : (balance > 1.0 ? 1.0 : balance);
    out = static_cast<int16_t>(RoundDoubleToInt(b * 10000.0));
    return true;
}

double ConvertTyvDimLevel(uint16_t level) { return level / 10000.0; }

bool ConvertToTyvDimLevel(double level, uint16_t& out)
{
    if (std::isnan(level))
        return false;
    double d = level < 0.0 ? 0.0 : (level > 1.0 ? 1.0 : level);
    out = static_cast<uint16_t>(RoundDoubleToInt(d * 10000.0));
    return true;
}

bool AudioLevelsSizeIsConsistent(const void* atom)
{
    const uint64_t size = vyn_wire::HostU16(atom, 0);
    if (size < 44)
        return false;
    const uint64_t ids = vyn_wire::HostU16(atom, 8);
    const uint64_t entries = vyn_wire::HostU16(atom, 10);
    // Three ids and two entries need 44 + 6 + 2 + 32 = 84 bytes; the extra 2 pad an odd id count
    // to a multiple of 4.
    return size == 44 + 2 * ids + (ids % 2 ? 2 : 0) + 16 * entries;
}

bool AudioTallySizeIsConsistent(const void* atom)
{
    const uint64_t size = vyn_wire::HostU16(atom, 0);
    if (size < 12)
        return false;
    const uint64_t entries = vyn_wire::HostU16(atom, 8);
    // Adding 3 and clearing the low two bits rounds up: three entries give 19, so 20.
    return size == ((10 + 3 * entries + 3) & ~uint64_t(3));
}

} // namespace vyn_audio
