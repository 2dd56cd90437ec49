// Conversions between the Veltrix mixer's wire encodings and the API's values: gains and meter
// levels in hundredths of a dB, single-bit enumerations, and the analog port test. Values from
// callers are saturated in floating point to the wire field before they are rounded.
#pragma once

#include <cstdint>

class VeltrixAudioUtil {
public:
    // One row of the root's equaliser frequency-range table: the band frequencies that a range allows.
    struct EqualiserBandFreqRangeCap {
        uint32_t minFrequency;
        uint32_t maxFrequency;
    };

    static const double kGainDecibelMin; // 20 log10(2^-20)
    static const double kGainDecibelMax; // 20 log10((2^24 - 1) / 2^20)

    // raw / 100 dB; at or below the floor minus infinity.
    static double ConvertFromTyvGain(int32_t raw, double floor);
    // Clamped to kGainDecibelMin..kGainDecibelMax (infinities included), then rounded. NaN gives
    // the minimum: callers refuse NaN before converting.
    static int32_t ConvertToTyvGain(double decibel);
    // raw / 100 dB; -100 dB and below minus infinity.
    static double ConvertFromTyvLevel(int16_t raw);

    static uint32_t ConvertFromTyvEqualiserBandShape(uint8_t v) { return v & 0x3Fu; }
    static bool ConvertToTyvEqualiserBandShape(uint32_t shape, uint8_t& out);
    static uint32_t ConvertFromTyvEqualiserBandRange(uint8_t v) { return v & 0x0Fu; }
    static bool ConvertToTyvEqualiserBandRange(uint32_t range, uint8_t& out);
    static uint32_t ConvertFromTyvAnalogInputLevel(uint8_t v) { return v & 0x07u; }
    static bool ConvertToTyvAnalogInputLevel(uint32_t level, uint8_t& out);
    static uint32_t ConvertFromTyvAnalogInputMicPowerMode(uint8_t v) { return v & 0x03u; }
    static bool ConvertToTyvAnalogInputMicPowerMode(uint32_t mode, uint8_t& out);

    // Port types 32, 128, 512 and 2048 of the input properties message.
    static bool PortTypeIsAnalogAudio(uint16_t portType);

    // value x 100, saturated to the signed or unsigned field of `width` bytes (1, 2 or 4) and
    // rounded half away from zero. False for NaN.
    static bool ToHundredths(double value, unsigned width, bool isSigned, int64_t& out);
};
