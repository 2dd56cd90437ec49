/*
 * Converts between the decibels and flags of the API and the integers of the atoms, where gains
 * and levels are counted in hundredths. Numbers out of range are clamped, while flags that are not
 * exactly one permitted bit are refused.
 */
#include "CVynSwitcherVeltrixAudioUtil.h"

#include <cmath>
#include <limits>

// The two limits come to about -120.41 and 24.08 dB, or -12041 and 2408 in hundredths.
const double VeltrixAudioUtil::kGainDecibelMin = 20.0 * std::log10(std::ldexp(1.0, -20));
const double VeltrixAudioUtil::kGainDecibelMax = 20.0 * std::log10((std::ldexp(1.0, 24) - 1.0) / std::ldexp(1.0, 20));

namespace {
// Half away from zero, on a value already inside the target range.
double RoundHalfAway(double x) { return x > 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5); }

// With allowed 0x07, 4 passes, while 0, 3 (two bits) and 8 (outside the mask) fail.
bool OneOf(uint32_t v, uint32_t allowed) { return v != 0 && (v & (v - 1)) == 0 && (v & allowed) == v; }
} // namespace

double VeltrixAudioUtil::ConvertFromTyvGain(int32_t raw, double floor)
{
    const double v = raw / 100.0;
    return v > floor ? v : -std::numeric_limits<double>::infinity();
}

int32_t VeltrixAudioUtil::ConvertToTyvGain(double decibel)
{
    double d = decibel;
    // Written negated so that NaN also ends at the minimum. Minus infinity is sent as -12041 and
    // reads back as minus infinity under a floor of -100.
    if (!(d >= kGainDecibelMin))
        d = kGainDecibelMin;
    else if (d > kGainDecibelMax)
        d = kGainDecibelMax;
    return static_cast<int32_t>(RoundHalfAway(d * 100.0));
}

double VeltrixAudioUtil::ConvertFromTyvLevel(int16_t raw)
{
    const double v = raw / 100.0;
    return v > -100.0 ? v : -std::numeric_limits<double>::infinity();
}

bool VeltrixAudioUtil::ConvertToTyvEqualiserBandShape(uint32_t shape, uint8_t& out)
{
    if (!OneOf(shape, 0x3F))
        return false;
    out = static_cast<uint8_t>(shape);
    return true;
}

bool VeltrixAudioUtil::ConvertToTyvEqualiserBandRange(uint32_t range, uint8_t& out)
{
    if (!OneOf(range, 0x0F))
        return false;
    out = static_cast<uint8_t>(range);
    return true;
}

bool VeltrixAudioUtil::ConvertToTyvAnalogInputLevel(uint32_t level, uint8_t& out)
{
    if (!OneOf(level, 0x07))
        return false;
    out = static_cast<uint8_t>(level);
    return true;
}

bool VeltrixAudioUtil::ConvertToTyvAnalogInputMicPowerMode(uint32_t mode, uint8_t& out)
{
    if (!OneOf(mode, 0x03))
        return false;
    out = static_cast<uint8_t>(mode);
    return true;
}

bool VeltrixAudioUtil::PortTypeIsAnalogAudio(uint16_t portType)
{
    // Whole values are compared, so a combination such as 32 | 128 does not match.
    return portType == 32 || portType == 128 || portType == 512 || portType == 2048;
}

bool VeltrixAudioUtil::ToHundredths(double value, unsigned width, bool isSigned, int64_t& out)
{
    if (std::isnan(value))
        return false;
    const unsigned bits = 8 * width;
    const double lo = isSigned ? -std::ldexp(1.0, int(bits) - 1) : 0.0;
    const double hi = isSigned ? std::ldexp(1.0, int(bits) - 1) - 1.0 : std::ldexp(1.0, int(bits)) - 1.0;
    // Clamping before rounding keeps the cast in range: with two signed bytes, 400.0 gives 40000
    // and is stored as 32767.
    double v = value * 100.0;
    if (!(v >= lo))
        v = lo;
    else if (v > hi)
        v = hi;
    out = static_cast<int64_t>(RoundHalfAway(v));
    return true;
}
