// Range policies and the RGB <-> Y'CbCr components.
//
// A range policy names the colour matrix and the value ranges on both sides. Full-range policies
// carry single-precision matrices that their components turn into Q15 (RGB to YUV, truncating
// m * 32768 + 0.5 toward zero) or Q14/Q13 (YUV to RGB, truncating) coefficients; studio policies
// carry their integer coefficients directly.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Transform.h"

namespace Vyn {
namespace PixelConversion {

struct Matrix3 {
    float m[3][3];
};

// Integer coefficient rows. RGB to YUV: rows Y, Cb, Cr, columns R, G, B (Q15).
struct RGB2YUVRows {
    int32_t q[3][3];
};
// YUV to RGB: luma coefficient of the R/G rows (Q14) and of the B row (Q13), and the chroma
// weights Cr->R, Cb->G, Cr->G (Q14) and Cb->B (Q13).
struct YUV2RGBRows {
    int32_t ky, kyB, rCr, gCb, gCr, bCb;
};

// Matrix data of the full-range policies; specialised per (bits, studio policy) below.
template <int N, class S>
struct FullRangeMatrices;

struct StudioRange601 {
    static constexpr bool kStudio = true;
    static constexpr float Kr = 0.299f, Kb = 0.114f;
    static constexpr RGB2YUVRows RGB2YUV() { return {{{9798, 19235, 3736}, {-5655, -11101, 16758}, {16758, -14030, -2725}}}; }
    static constexpr YUV2RGBRows YUV2RGB() { return {16384, 8192, 22459, -5513, -11439, 14192}; }
};
struct StudioRange709 {
    static constexpr bool kStudio = true;
    static constexpr float Kr = 0.2126f, Kb = 0.0722f;
    static constexpr RGB2YUVRows RGB2YUV() { return {{{6966, 23436, 2366}, {-3839, -12916, 16758}, {16758, -15220, -1536}}}; }
    static constexpr YUV2RGBRows YUV2RGB() { return {16384, 8192, 25226, -3001, -7498, 14861}; }
};
struct StudioRange2020 {
    static constexpr bool kStudio = true;
    static constexpr float Kr = 0.2627f, Kb = 0.0593f;
    // No converter uses a Rec.2020 studio RGB-to-YUV row.
    static constexpr YUV2RGBRows YUV2RGB() { return {16384, 8192, 23620, -2635, -9152, 15068}; }
};

// Full-range RGB of N bits against the studio-range YUV of S's matrix.
template <int N, class S>
struct FullRange {
    static constexpr bool kStudio = false;
    static constexpr int kBits = N;
    using Studio = S;
    static const Matrix3& RGB2YUVMatrix()
    {
        static const Matrix3 m = FullRangeMatrices<N, S>::rgb2yuv();
        return m;
    }
    static const Matrix3& YUV2RGBMatrix()
    {
        static const Matrix3 m = FullRangeMatrices<N, S>::yuv2rgb();
        return m;
    }
    static RGB2YUVRows RGB2YUV()
    {
        const Matrix3& m = RGB2YUVMatrix();
        RGB2YUVRows r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const float scaled = m.m[i][j] * 32768.0f;
                const float biased = scaled + 0.5f;
                r.q[i][j] = int32_t(std::trunc(biased));
            }
        return r;
    }
    static YUV2RGBRows YUV2RGB()
    {
        const Matrix3& m = YUV2RGBMatrix();
        auto q14 = [](float v) { return int32_t(std::trunc(v * 16384.0f)); };
        auto q13 = [](float v) { return int32_t(std::trunc(v * 8192.0f)); };
        return {q14(m.m[0][0]), q13(m.m[2][0]), q14(m.m[0][2]), q14(m.m[1][1]), q14(m.m[1][2]), q13(m.m[2][1])};
    }
};

template <int N> using FullRange601 = FullRange<N, StudioRange601>;
template <int N> using FullRange709 = FullRange<N, StudioRange709>;
template <int N> using FullRange2020 = FullRange<N, StudioRange2020>;
using ComputerRange601 = FullRange<8, StudioRange601>;
using ComputerRange709 = FullRange<8, StudioRange709>;
using ComputerRange2020 = FullRange<8, StudioRange2020>;

#define VYN_PC_RGB2YUV(N, S, a, b, c, d, e, f, g, h, i)                              \
    template <>                                                                      \
    struct FullRangeMatrices<N, S> {                                                 \
        static Matrix3 rgb2yuv() { return {{{a, b, c}, {d, e, f}, {g, h, i}}}; }     \
        static Matrix3 yuv2rgb();                                                    \
    };
VYN_PC_RGB2YUV(8, StudioRange601, 0.256788224f, 0.50412941f, 0.0979058817f, -0.148232937f, -0.290969431f, 0.439202338f, 0.439202338f, -0.367748231f, -0.0714541152f)
VYN_PC_RGB2YUV(8, StudioRange709, 0.18258588f, 0.614230573f, 0.0620070584f, -0.100654118f, -0.338548243f, 0.439202338f, 0.43921569f, -0.398942173f, -0.0402735211f)
VYN_PC_RGB2YUV(8, StudioRange2020, 0.225612938f, 0.582282364f, 0.0509282388f, -0.122655421f, -0.316560268f, 0.43921569f, 0.43921569f, -0.403890193f, -0.0353255011f)
VYN_PC_RGB2YUV(10, StudioRange601, 0.256035179f, 0.502651036f, 0.0976187736f, -0.14779824f, -0.290116161f, 0.437914371f, 0.437914371f, -0.366669804f, -0.0712445751f)
VYN_PC_RGB2YUV(10, StudioRange709, 0.182050437f, 0.612429321f, 0.0618252233f, -0.100358948f, -0.337555438f, 0.437914371f, 0.437927693f, -0.397772253f, -0.0401554182f)
VYN_PC_RGB2YUV(10, StudioRange2020, 0.224951312f, 0.580574751f, 0.0507788882f, -0.12229573f, -0.315631926f, 0.437927693f, 0.437927693f, -0.402705759f, -0.0352219082f)
VYN_PC_RGB2YUV(12, StudioRange601, 0.255847603f, 0.502282798f, 0.0975472555f, -0.147689968f, -0.289903611f, 0.437593549f, 0.437593549f, -0.366401196f, -0.0711923838f)
VYN_PC_RGB2YUV(12, StudioRange709, 0.181917071f, 0.611980677f, 0.0617799275f, -0.100285426f, -0.337308139f, 0.437593549f, 0.437606841f, -0.397480845f, -0.0401259996f)
#undef VYN_PC_RGB2YUV
// YUV-to-RGB matrices exist for the 8-bit policies of Rec.601 and Rec.709 only.
inline Matrix3 FullRangeMatrices<8, StudioRange601>::yuv2rgb()
{
    return {{{1.16438353f, 0.0f, 1.59613693f}, {1.16438353f, -0.391815037f, -0.812972546f}, {1.16438353f, 2.01729441f, 0.0f}}};
}
inline Matrix3 FullRangeMatrices<8, StudioRange709>::yuv2rgb()
{
    return {{{1.16438353f, 0.0f, 1.79280138f}, {1.16438353f, -0.21331507f, -0.532938361f}, {1.16438353f, 2.11242461f, 0.0f}}};
}

inline int32_t Avg(int32_t a, int32_t b) { return (a + b + 1) >> 1; }

// RGB (BGRAv8, InBits) to 4:2:2 YUV (UYVYv8, OutBits). Chroma is co-sited with the even pixel of
// each pair and taken from the filtered pixel avg(p(2k), avg(p(2k-1), p(2k+1))); the left
// neighbour of a row's first pixel is that pixel itself, of a later block's first pixel the last
// pixel of the block before. Outputs are not clamped; the packer clamps each value.
template <class Policy, int InBits, int OutBits, int PrecisionFlag, int PixelCenterFlag>
struct BGRAv8_TO_UYVYv8 : ComponentBase {
    static_assert(PixelCenterFlag == 0, "only co-sited chroma occurs");
    static constexpr int kShift = 15 + InBits - OutBits;
    static constexpr int32_t kRound = PrecisionFlag ? (1 << (kShift - 1)) : 0;
    static constexpr int32_t kBlack = Policy::kStudio ? 64 : 0;
    RGB2YUVRows rows;
    int32_t yOffset = 16 << (OutBits - 8);
    int32_t cOffset = 128 << (OutBits - 8);
    int32_t last[3] = {0, 0, 0};
    bool haveLeft = false;

    BGRAv8_TO_UYVYv8() : rows(Policy::RGB2YUV()) {}
    void resetRow() { haveLeft = false; }

    int32_t dot(const int32_t* q, const int32_t* c) const
    {
        return Shr(int64_t(q[0]) * c[kR] + int64_t(q[1]) * c[kG] + int64_t(q[2]) * c[kB] + kRound, kShift);
    }
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        static_assert(P % 2 == 0, "whole pixel pairs");
        int32_t c[P][3];
        for (unsigned i = 0; i < P; ++i)
            for (int k = 0; k < 3; ++k) c[i][k] = b.px[i][k] - kBlack;
        for (unsigned i = 0; i < P; ++i) b.y[i] = dot(rows.q[0], c[i]) + yOffset;
        for (unsigned k = 0; k < P / 2; ++k) {
            const int32_t* left = k > 0 ? c[2 * k - 1] : (haveLeft ? last : c[0]);
            int32_t f[3];
            for (int ch = 0; ch < 3; ++ch) f[ch] = Avg(c[2 * k][ch], Avg(left[ch], c[2 * k + 1][ch]));
            b.cb[k] = dot(rows.q[1], f) + cOffset;
            b.cr[k] = dot(rows.q[2], f) + cOffset;
        }
        for (int ch = 0; ch < 3; ++ch) last[ch] = c[P - 1][ch];
        haveLeft = true;
    }
};

// 8-bit full-range RGB with alpha to 10-bit YUV with alpha ("ay10"): luma and alpha per pixel,
// chroma per pair from the same filtered pixel as above. Alpha: 64 + floor(4A * 56119 / 65536).
template <class Policy, int PrecisionFlag>
struct BGRAv8_TO_YUVA : ComponentBase {
    static_assert(!Policy::kStudio && Policy::kBits == 8, "8-bit full-range policy");
    static constexpr int32_t kRound = PrecisionFlag ? 16384 : 0;
    static constexpr int32_t kAlphaRound = PrecisionFlag ? 32768 : 0;
    static constexpr int32_t kAlphaScale = 56119;
    RGB2YUVRows rows;
    int32_t last[3] = {0, 0, 0};
    bool haveLeft = false;

    BGRAv8_TO_YUVA() : rows(Policy::RGB2YUV()) {}
    void resetRow() { haveLeft = false; }

    int32_t dot4(const int32_t* q, const int32_t* c) const
    {
        return Shr(int64_t(q[0]) * 4 * c[kR] + int64_t(q[1]) * 4 * c[kG] + int64_t(q[2]) * 4 * c[kB] + kRound, 15);
    }
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        static_assert(P % 2 == 0, "whole pixel pairs");
        for (unsigned i = 0; i < P; ++i) {
            b.y[i] = 64 + dot4(rows.q[0], b.px[i]);
            b.a[i] = 64 + Shr(int64_t(4) * b.px[i][kA] * kAlphaScale + kAlphaRound, 16);
        }
        for (unsigned k = 0; k < P / 2; ++k) {
            const int32_t* left = k > 0 ? b.px[2 * k - 1] : (haveLeft ? last : b.px[0]);
            int32_t f[4];
            for (int ch = 0; ch < 3; ++ch) f[ch] = Avg(b.px[2 * k][ch], Avg(left[ch], b.px[2 * k + 1][ch]));
            b.cb[k] = 512 + dot4(rows.q[1], f);
            b.cr[k] = 512 + dot4(rows.q[2], f);
        }
        for (int ch = 0; ch < 3; ++ch) last[ch] = b.px[P - 1][ch];
        haveLeft = true;
    }
};

// 4:4:4 YUV (UYVY444v8: y, u, v per pixel) to RGB (RGBv4).
// Studio policies: studio-range RGB of OutBits, clamped to 16..235 scaled to OutBits.
// Computer policies (10 -> 8 bits): full-range RGB; PrecisionFlag 0 takes each code as the
// middle of the span that the floors of BGRAv8_TO_YUVA map onto it (y, u, v doubled plus one)
// and rounds to nearest, so an 8-bit colour uploaded comes back as it was; PrecisionFlag 1 sums
// all terms before one rounded division.
template <class Policy, int InBits, int OutBits, int PrecisionFlag>
struct UYVY444v8_TO_RGBv4 : ComponentBase {
    YUV2RGBRows rows;
    UYVY444v8_TO_RGBv4() : rows(Policy::YUV2RGB()) {}

    static int32_t sat16add(int32_t a, int32_t b) { return SatS16(a + b); }

    void pixel(int32_t Y, int32_t Cb, int32_t Cr, int32_t out[3]) const
    {
        if constexpr (Policy::kStudio) {
            static_assert(PrecisionFlag == 1, "studio instances round");
            const int i = InBits, f = 14 - OutBits;
            const int32_t u = Cb - (1 << (i - 1)), v = Cr - (1 << (i - 1));
            auto t = [](int32_t k, int32_t d, int s) { return SatS16(Shr(int64_t(k) * d + (int64_t(1) << (s - 1)), s)); };
            const int32_t L = SatS16(Y * (1 << (14 - i)));
            const int32_t rnd = 1 << (f - 1);
            const int32_t lo = 16 << (OutBits - 8), hi = 235 << (OutBits - 8);
            const int32_t r = sat16add(L, t(rows.rCr, v, i));
            const int32_t g = sat16add(sat16add(L, t(rows.gCb, u, i)), t(rows.gCr, v, i));
            const int32_t bl = sat16add(L, t(rows.bCb, u, i - 1));
            out[kR] = Clamp(Shr(int64_t(r) + rnd, f), lo, hi);
            out[kG] = Clamp(Shr(int64_t(g) + rnd, f), lo, hi);
            out[kB] = Clamp(Shr(int64_t(bl) + rnd, f), lo, hi);
        } else {
            static_assert(InBits == 10 && OutBits == 8, "computer instances are 10 -> 8 bits");
            const int64_t y = Y - 64, u = Cb - 512, v = Cr - 512;
            int32_t r, g, bl;
            if (PrecisionFlag == 0) {
                const int64_t y2 = 2 * y + 1, u2 = 2 * u + 1, v2 = 2 * v + 1;
                r = Shr(rows.ky * y2 + rows.rCr * v2 + 65536, 17);
                g = Shr(rows.ky * y2 + rows.gCb * u2 + rows.gCr * v2 + 65536, 17);
                bl = Shr(rows.kyB * y2 + rows.bCb * u2 + 32768, 16);
            } else {
                r = Shr(rows.ky * y + rows.rCr * v + 32768, 16);
                g = Shr(rows.ky * y + rows.gCb * u + rows.gCr * v + 32768, 16);
                bl = Shr(rows.kyB * y + rows.bCb * u + 16384, 15);
            }
            out[kR] = Clamp(r, 0, 255);
            out[kG] = Clamp(g, 0, 255);
            out[kB] = Clamp(bl, 0, 255);
        }
    }
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i) pixel(b.y[i], b.u[i], b.v[i], b.px[i]);
    }
};

// 4:2:2 YUV (UYVYv8) to RGB without chroma interpolation: both pixels of a pair use the pair's
// chroma. Only the computer policies, 10 -> 8 bits, PrecisionFlag 1 occur.
template <class Policy, int InBits, int OutBits, int PrecisionFlag>
struct UYVYv8_TO_RGBv4 : ComponentBase {
    UYVY444v8_TO_RGBv4<Policy, InBits, OutBits, PrecisionFlag> inner;
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i) inner.pixel(b.y[i], b.cb[i / 2], b.cr[i / 2], b.px[i]);
    }
};

// 10-bit YUV with alpha (YUVA; u/v per pixel after interpolation when PixelCenterFlag is 0,
// the pair's own cb/cr when it is 1) to 8-bit full-range BGRA.
template <class Policy, int PrecisionFlag, int PixelCenterFlag>
struct YUVA_TO_BGRAv8 : ComponentBase {
    UYVY444v8_TO_RGBv4<Policy, 10, 8, PrecisionFlag> rgb;
    // 64..940 onto 0..255. PrecisionFlag 0: the middle of the span that 64 + floor(4A x 56119 /
    // 65536) maps onto the code, rounded to nearest, so every 8-bit alpha comes back (937 is 255).
    static int32_t alpha8(int32_t A)
    {
        const int64_t a = 2 * std::max<int32_t>(0, std::min<int32_t>(A, 940) - 64);
        if (PrecisionFlag == 0)
            return int32_t(std::min<int64_t>(255, Shr((a + 1) * 38267 + 131072, 18)));
        return int32_t(Shr(a * 38267 + 32768, 16) / 4);
    }
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i) {
            if (PixelCenterFlag)
                rgb.pixel(b.y[i], b.cb[i / 2], b.cr[i / 2], b.px[i]);
            else
                rgb.pixel(b.y[i], b.u[i], b.v[i], b.px[i]);
            b.px[i][kA] = alpha8(b.a[i]);
        }
    }
};

}  // namespace PixelConversion
}  // namespace Vyn
