// Shared read-only constants of the conversion library: 128-bit lane constants and the colour
// constants (chromaticities, luma weights). All are constexpr, so they are ready before any code
// runs on any thread and there is exactly one definition for the library.
#pragma once

#include <cstdint>

namespace Vyn {
namespace PixelConversion {

// A 128-bit constant as four 32-bit lanes, lane 0 first (lane 0 holds bytes 0..3).
struct V128i {
    uint32_t lane[4];
    constexpr uint16_t lane16(int i) const
    {
        // Even indexes give the low half of a 32-bit lane and odd ones the high half, so lane16(5)
        // is bits 16..31 of lane[2]. The index must lie in 0..7.
        return uint16_t(lane[i / 2] >> (16 * (i % 2)));
    }
    constexpr uint8_t byte(int i) const { return uint8_t(lane[i / 4] >> (8 * (i % 4))); }
};
struct V128f {
    float lane[4];
};

namespace detail {
constexpr V128i I32(uint32_t v) { return {{v, v, v, v}}; }
constexpr V128i I16(uint16_t v)
{
    // v is widened before the shift because a uint16_t promotes to signed int, which a value with
    // bit 15 set would overflow. I16(0x3ff) yields 0x03ff03ff in each lane.
    return I32(uint32_t(v) | (uint32_t(v) << 16));
}
constexpr V128f F32(float v) { return {{v, v, v, v}}; }
// Lane mask from the 32-bit lanes that are set (bit k = lane k).
constexpr V128i Mask32(unsigned lanes)
{
    return {{(lanes & 1) ? 0xffffffffu : 0u, (lanes & 2) ? 0xffffffffu : 0u,
             (lanes & 4) ? 0xffffffffu : 0u, (lanes & 8) ? 0xffffffffu : 0u}};
}
// Bit k stands for 16-bit lane k. Mask16(0x88) has bits 3 and 7 set, the high halves of lane[1]
// and lane[3], so both become 0xffff0000.
constexpr V128i Mask16(unsigned lanes)
{
    V128i r{{0, 0, 0, 0}};
    for (int i = 0; i < 8; ++i)
        if (lanes & (1u << i)) r.lane[i / 2] |= 0xffffu << (16 * (i % 2));
    return r;
}
// Byte pattern, byte 0 first; values 0x80 and above select a zero byte in a byte shuffle.
constexpr V128i Bytes(const uint8_t (&b)[16])
{
    V128i r{{0, 0, 0, 0}};
    // b[5] goes to bits 8..15 of lane[1]. The cast to uint32_t keeps a value of 0x80 or more,
    // shifted by 24, out of the sign bit of an int.
    for (int i = 0; i < 16; ++i) r.lane[i / 4] |= uint32_t(b[i]) << (8 * (i % 4));
    return r;
}
constexpr uint8_t Z = 0x80;
}  // namespace detail

inline constexpr V128i v0 = detail::I32(0);
inline constexpr V128i vAllSet = detail::I32(0xffffffffu);
inline constexpr V128i v4i_lo64 = detail::Mask32(0x3);
inline constexpr V128i v4i_hi64 = detail::Mask32(0xc);

inline constexpr V128i v4i_1 = detail::I32(1);
inline constexpr V128i v4i_0x3fff0000 = detail::I32(0x3fff0000);
inline constexpr V128i v4i_0xffff = detail::I32(0xffff);
inline constexpr V128i v4i_0xffff0000 = detail::I32(0xffff0000);
inline constexpr V128i v4i_0xff = detail::I32(0xff);
inline constexpr V128i v4i_0xff00 = detail::I32(0xff00);
inline constexpr V128i v4i_0xff0000 = detail::I32(0xff0000);
inline constexpr V128i v4i_0xff000000 = detail::I32(0xff000000);
inline constexpr V128i v4i_0x030000 = detail::I32(0x030000);
inline constexpr V128i v4i_0xfc0000 = detail::I32(0xfc0000);
inline constexpr V128i v4i_0x000f00 = detail::I32(0x000f00);
inline constexpr V128i v4i_0x00f000 = detail::I32(0x00f000);
inline constexpr V128i v4i_0xf00000 = detail::I32(0xf00000);
inline constexpr V128i v4i_0x003f00 = detail::I32(0x003f00);
inline constexpr V128i v4i_0x0f0000 = detail::I32(0x0f0000);
inline constexpr V128i v4i_0x00c000 = detail::I32(0x00c000);
// Several of these split a 10-bit value: 0x3f0 with 0x00f, 0x3c0 with 0x03f and 0x3fc with 0x003
// each make up 0x3ff without overlap.
inline constexpr V128i v4i_0x3f0 = detail::I32(0x3f0);
inline constexpr V128i v4i_0x3ff = detail::I32(0x3ff);
inline constexpr V128i v4i_0x00f = detail::I32(0x00f);
inline constexpr V128i v4i_0x3c0 = detail::I32(0x3c0);
inline constexpr V128i v4i_0x03f = detail::I32(0x03f);
inline constexpr V128i v4i_0x300 = detail::I32(0x300);
inline constexpr V128i v4i_0x3fff = detail::I32(0x3fff);
inline constexpr V128i v4i_0x3fc = detail::I32(0x3fc);
inline constexpr V128i v4i_0x003 = detail::I32(0x003);

inline constexpr V128i v8i_1 = detail::I16(1);
inline constexpr V128i v8i_0xff = detail::I16(0xff);
inline constexpr V128i v8i_0x3ff = detail::I16(0x3ff);
inline constexpr V128i v8i_0xfff = detail::I16(0xfff);

// The suffix of these three is a numeric value in hex, not a bit pattern: v4f_0x1 holds 1.0f,
// whose bits are 0x3f800000, and v4f_0x4000 holds 16384.0f.
inline constexpr V128f v4f_0x0 = detail::F32(0.0f);
inline constexpr V128f v4f_0x1 = detail::F32(1.0f);
inline constexpr V128f v4f_0x4000 = detail::F32(16384.0f);

// Lane masks: the name lists lanes 3..0 (7..0), a digit is a set lane, x a clear one.
inline constexpr V128i v4i_mask_3xxx = detail::Mask32(0x8);
inline constexpr V128i v4i_mask_x2xx = detail::Mask32(0x4);
inline constexpr V128i v4i_mask_xx1x = detail::Mask32(0x2);
inline constexpr V128i v4i_mask_xxx0 = detail::Mask32(0x1);
inline constexpr V128i v4i_mask_x21x = detail::Mask32(0x6);
inline constexpr V128i v4i_mask_321x = detail::Mask32(0xe);
inline constexpr V128i v4i_mask_x210 = detail::Mask32(0x7);
inline constexpr V128i v8i_mask_7xxx3xxx = detail::Mask16(0x88);
inline constexpr V128i v8i_mask_x654x210 = detail::Mask16(0x77);

// Half-precision conversion constants.
inline constexpr V128i v4i_half_sign = detail::I32(0x8000);
inline constexpr V128i v4i_half_exponent = detail::I32(0x7c00);
inline constexpr V128i v4i_half_mantissa = detail::I32(0x3ff);
// This is 112 << 10, the float bias 127 less the half bias 15, placed at the half's exponent
// field. For 1.0, 0x3c00 + 0x1c000 = 0x1fc00, and shifting that left by 13 gives 0x3f800000, which
// is 1.0f.
inline constexpr V128i v4i_half_bias_offset = detail::I32(0x1c000);
inline constexpr V128i v4i_half_exp_fix = detail::I32(0x48000000);
inline constexpr V128i v4i_half_adjust = detail::I32(13);
inline constexpr V128f v4f_half_max = detail::F32(65504.0f);
// 2^-14, the smallest normal half (0x0400). Below it a half has no implicit leading one, so plain
// rebiasing of the exponent gives a wrong value.
inline constexpr V128f v4f_half_min = detail::F32(6.103515625e-05f);

namespace details {
inline constexpr V128i v4i_r10kpaddingle = detail::I32(3);
// The same two low bits as in the constant above, seen in a word stored big-endian: swapping the
// bytes of 0x00000003 moves them to bits 24 and 25.
inline constexpr V128i v4i_r10kpaddingbe = detail::I32(0x03000000);
// Pixel n of packed 24-bit data occupies bytes 3n to 3n + 2; bytes 12..15 belong to none of the
// four rgb masks. The p masks further down use 4n to 4n + 2 instead.
inline constexpr V128i v4i_mask_rgb0 = detail::Bytes({0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
inline constexpr V128i v4i_mask_rgb1 = detail::Bytes({0, 0, 0, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
inline constexpr V128i v4i_mask_rgb2 = detail::Bytes({0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0});
inline constexpr V128i v4i_mask_rgb3 = detail::Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0, 0, 0, 0});
inline constexpr V128i v4i_mask_p0 = detail::Bytes({0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
inline constexpr V128i v4i_mask_p1 = detail::Bytes({0, 0, 0, 0, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0});
inline constexpr V128i v4i_mask_p2 = detail::Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0});
inline constexpr V128i v4i_mask_p3 = detail::Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0});
// Four 3-byte pixels to four 4-byte pixels, and back.
inline constexpr V128i v4i_shuffle = detail::Bytes(
    {0, 1, 2, detail::Z, 3, 4, 5, detail::Z, 6, 7, 8, detail::Z, 9, 10, 11, detail::Z});
// A shuffle pattern, not something to AND with. It skips bytes 3, 7, 11 and 15 and zeroes the top
// four, so applying v4i_shuffle and then this returns the first 12 bytes unchanged.
inline constexpr V128i mask = detail::Bytes(
    {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, detail::Z, detail::Z, detail::Z, detail::Z});
}  // namespace details

// CIE 1931 chromaticities x, y, z with z = (1 - x) - y in single precision, and luma weights.
struct Chromaticity {
    float x, y, z;
};
// The order of the subtractions matters because single precision rounds after each step; (1 - y) -
// x could differ in the last bit. For D65, z comes to about 0.3583.
constexpr Chromaticity MakeChromaticity(float x, float y) { return {x, y, (1.0f - x) - y}; }

inline constexpr Chromaticity kWhiteD65 = MakeChromaticity(0.3127f, 0.329f);
inline constexpr Chromaticity kPriR601PAL = MakeChromaticity(0.64f, 0.33f);
inline constexpr Chromaticity kPriG601PAL = MakeChromaticity(0.29f, 0.60f);
inline constexpr Chromaticity kPriB601PAL = MakeChromaticity(0.15f, 0.06f);
inline constexpr Chromaticity kPriR601NTSC = MakeChromaticity(0.63f, 0.34f);
inline constexpr Chromaticity kPriG601NTSC = MakeChromaticity(0.31f, 0.595f);
inline constexpr Chromaticity kPriB601NTSC = MakeChromaticity(0.155f, 0.07f);
inline constexpr Chromaticity kPriR709 = MakeChromaticity(0.64f, 0.33f);
inline constexpr Chromaticity kPriG709 = MakeChromaticity(0.30f, 0.60f);
inline constexpr Chromaticity kPriB709 = MakeChromaticity(0.15f, 0.06f);
inline constexpr Chromaticity kPriR2020 = MakeChromaticity(0.708f, 0.292f);
inline constexpr Chromaticity kPriG2020 = MakeChromaticity(0.170f, 0.797f);
inline constexpr Chromaticity kPriB2020 = MakeChromaticity(0.131f, 0.046f);
// Filled in directly, since x, y and z here are the weights of red, green and blue, not a
// chromaticity. They add up to 1 (0.2126 + 0.7152 + 0.0722), so white keeps a luma of 1.
inline constexpr Chromaticity kRelLum709 = {0.2126f, 0.7152f, 0.0722f};
inline constexpr Chromaticity kRelLum2020 = {0.2627f, 0.678f, 0.0593f};

}  // namespace PixelConversion
}  // namespace Vyn
