// Stages of the converters from 8-bit sources ("2vuy", "YUY2", "BGRX", "RGBA", "RGB3") that the
// shared components do not provide, and the engine helpers those converters need.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "Colorspace.h"
#include "Components.h"
#include "Policies.h"
#include "Transform.h"

namespace Vyn {
namespace PixelConversion {

// ---- Row width for stages that need it --------------------------------------------------------

namespace engine {
template <class C, class = void>
struct HasRowWidth : std::false_type {};
template <class C>
struct HasRowWidth<C, std::void_t<decltype(std::declval<C&>().setRowWidth(uint32_t(0)))>> : std::true_type {};

template <class C>
void SetRowWidth(C& c, uint32_t width)
{
    if constexpr (HasRowWidth<C>::value) c.setRowWidth(width);
}
template <class... C>
void SetRowWidth(BIND<C...>& chain, uint32_t width)
{
    std::apply([width](auto&... c) { (SetRowWidth(c, width), ...); }, chain.parts);
}
}  // namespace engine

// One engine mode over a chain whose stages may need the row width (the 4:2:2 unpackers, which
// must know where a row's last whole pixel pair is even inside a zero-filled tail block).
template <unsigned P, class Chain, int Mode>
void ApplyWithWidth(const void* src, int32_t srcRowBytes, void* dst, int32_t dstRowBytes, uint32_t width,
                    uint32_t height)
{
    Chain chain{};
    engine::SetRowWidth(chain, width);
    Transform<P, Chain, Mode>::applyWith(chain, src, srcRowBytes, dst, dstRowBytes, width, height);
}

// The entry-point rule with width-aware stages: mode 7 when width is not a multiple of P.
template <unsigned P, class Chain>
inline void RunChain8(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                      uint32_t srcRowBytes)
{
    if (width % P != 0)
        ApplyWithWidth<P, Chain, 7>(src, int32_t(srcRowBytes), dst, int32_t(dstRowBytes), width, height);
    else
        ApplyWithWidth<P, Chain, 3>(src, int32_t(srcRowBytes), dst, int32_t(dstRowBytes), width, height);
}

// ---- 4:2:2 unpackers ------------------------------------------------------------------------
//
// The source layout is declared per pixel (2 bytes), so the engine reads exactly 2 x width bytes
// of a row: a partial last pair is read as its Cb and Y0 with zero bytes after them.

// UYVY (byteOrder 0) or YUY2 (1) bytes to per-pixel luma and chroma (UYVY444v8). The odd pixel of
// pair k takes the rounded-up mean of pairs k and k + 1; the odd pixel of the row's last whole
// pair (and of any pair beyond it) takes its own pair's chroma. The pair after a block is read in
// place only when it is a whole pair of the row.
template <int ByteOrder>
struct Unpack422To444 : UnpackerBase<1, 2> {
    uint32_t rowPairs = 0;  // whole pixel pairs per row
    uint32_t pos = 0;       // first pixel of the current block
    void setRowWidth(uint32_t width) { rowPairs = width / 2; }
    void resetRow() { pos = 0; }

    static void pairAt(const uint8_t* p, int32_t& u, int32_t& y0, int32_t& v, int32_t& y1)
    {
        if (ByteOrder == 0) {
            u = p[0]; y0 = p[1]; v = p[2]; y1 = p[3];
        } else {
            y0 = p[0]; u = p[1]; y1 = p[2]; v = p[3];
        }
    }
    template <unsigned P>
    void run(const uint8_t* s, Block<P>& b, uint8_t*)
    {
        static_assert(P % 2 == 0, "whole pixel pairs");
        constexpr unsigned kPairs = P / 2;
        int32_t U[kPairs + 1] = {}, V[kPairs + 1] = {};
        for (unsigned k = 0; k < kPairs; ++k) pairAt(s + 4 * k, U[k], b.y[2 * k], V[k], b.y[2 * k + 1]);
        const uint32_t firstPair = pos / 2;
        // The pair after this block, when it is a whole pair of the row.
        if (firstPair + kPairs < rowPairs) {
            int32_t y0, y1;
            pairAt(s + 4 * kPairs, U[kPairs], y0, V[kPairs], y1);
        }
        for (unsigned k = 0; k < kPairs; ++k) {
            const bool hasNext = firstPair + k + 1 < rowPairs;
            b.u[2 * k] = U[k];
            b.v[2 * k] = V[k];
            b.u[2 * k + 1] = hasNext ? Avg(U[k], U[k + 1]) : U[k];
            b.v[2 * k + 1] = hasNext ? Avg(V[k], V[k + 1]) : V[k];
        }
        pos += P;
    }
};
using UNPACK_UYVY_TO_UYVY444v8_T = Unpack422To444<0>;
using UNPACK_YUY2_TO_UYVY444v8_T = Unpack422To444<1>;

// UYVY bytes to 16-bit components (UYVYv8): y per pixel, cb / cr per pair.
struct UNPACK_UYVY_TO_UYVYv8 : UnpackerBase<1, 2> {
    template <unsigned P>
    void run(const uint8_t* s, Block<P>& b, uint8_t*)
    {
        for (unsigned k = 0; k < P / 2; ++k) {
            b.cb[k] = s[4 * k];
            b.y[2 * k] = s[4 * k + 1];
            b.cr[k] = s[4 * k + 2];
            b.y[2 * k + 1] = s[4 * k + 3];
        }
    }
};

// 8 to 10 bits on UYVYv8: every component times 4 (no offset), kept to 10 bits.
template <int Shift, int LaneBits>
struct UYVYv8_BITDEPTH : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        const int32_t top = (1 << LaneBits) - 1;
        for (unsigned i = 0; i < P; ++i) b.y[i] = Clamp(b.y[i] << Shift, 0, top);
        for (unsigned k = 0; k < P / 2; ++k) {
            b.cb[k] = Clamp(b.cb[k] << Shift, 0, top);
            b.cr[k] = Clamp(b.cr[k] << Shift, 0, top);
        }
    }
};

// UYVYv8 (10-bit) to YUVA with opaque alpha 1023.
struct UYVYv8_TO_YUVA : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i) b.a[i] = 1023;
    }
};

// ---- RGB unpackers ----------------------------------------------------------------------------

// "BGRX" bytes to BGRAv8 lanes; the fourth byte is read as 255.
struct UNPACK_BGRX_TO_BGRAv8 : UnpackerBase<1, 4> {
    template <unsigned P>
    void run(const uint8_t* s, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i) {
            for (int c = 0; c < 3; ++c) b.px[i][c] = s[4 * i + c];
            b.px[i][kA] = 255;
        }
    }
};
// "RGBA" bytes to BGRAv8 lanes (alpha kept).
struct UNPACK_RGBA_TO_BGRAv8 : UnpackerBase<1, 4> {
    template <unsigned P>
    void run(const uint8_t* s, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i) {
            b.px[i][kR] = s[4 * i];
            b.px[i][kG] = s[4 * i + 1];
            b.px[i][kB] = s[4 * i + 2];
            b.px[i][kA] = s[4 * i + 3];
        }
    }
};
// "RGBA" bytes to RGB lanes; alpha is dropped.
struct UNPACK_RGBA_TO_RGBv4 : UnpackerBase<1, 4> {
    template <unsigned P>
    void run(const uint8_t* s, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i) {
            b.px[i][kR] = s[4 * i];
            b.px[i][kG] = s[4 * i + 1];
            b.px[i][kB] = s[4 * i + 2];
            b.px[i][kA] = 0;
        }
    }
};
// "RGB3" bytes widened to R, G, B, 255; the lanes then serve as BGRAv8 or RGBv4 alike, so the
// RGBA unpacking stage that follows in the vector form has no work of its own here.
struct UNPACK_RGB_TO_RGBA_SSSE3 : UnpackerBase<1, 3> {
    template <unsigned P>
    void run(const uint8_t* s, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i) {
            b.px[i][kR] = s[3 * i];
            b.px[i][kG] = s[3 * i + 1];
            b.px[i][kB] = s[3 * i + 2];
            b.px[i][kA] = 255;
        }
    }
};

// ---- Range stages -------------------------------------------------------------------------

// 8-bit studio RGB to full range: x' = clamp(x, 16, 235) - 16, then
// floor((38155 x' + 16384) / 32768) for 8 bits, floor((38267 x' + 4096) / 8192) for 10 bits.
template <>
struct RGBv4_RESCALE<8, kStudio, 8, kFull, 1> : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 3; ++c) b.px[i][c] = (38155 * (Clamp(b.px[i][c], 16, 235) - 16) + 16384) >> 15;
    }
};
template <>
struct RGBv4_RESCALE<8, kStudio, 10, kFull, 1> : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 3; ++c) b.px[i][c] = (38267 * (Clamp(b.px[i][c], 16, 235) - 16) + 4096) >> 13;
    }
};
// 8-bit full to 10-bit full on the colour lanes: floor((v * 262912 + 32768) / 65536).
template <>
struct BGRAv8_RESCALE<8, kFull, 10, kFull, 1> : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 3; ++c) b.px[i][c] = int32_t((int64_t(b.px[i][c]) * 262912 + 32768) >> 16);
    }
};

// RGBv4 to BGRAv8 lanes: alpha 65535, which the RGB-to-YUV rows weight by 0.
struct RGBv4_TO_BGRAv8 : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i) b.px[i][kA] = 65535;
    }
};

// The 8-bit transfer of the 4:2:2 colour-space chains. Re-encoding interpolates linearly between
// the two table entries around x = L x 1279 (clamped to 0..1279) and rounds ties to even.
struct Rec709OETF8Lerp {
    static constexpr int kBits = 8;
    static float toLinear(int32_t code) { return Rec709OETF8ToLinear(code); }
    static int32_t fromLinear(float linear)
    {
        float x = linear > 0.0f ? linear : 0.0f;  // NaN ends at 0
        x = x < 1.0f ? x : 1.0f;
        x = x * float(kRec709OETFFromLinear8IdxMax);
        x = x > 0.0f ? x : 0.0f;
        x = x < 1279.0f ? x : 1279.0f;
        const int lo = int(x);
        if (lo >= kRec709OETFFromLinear8IdxMax) return int32_t(std::nearbyint(kRec709OETFFromLinear8[1279]));
        const float f = x - float(lo);
        const float a = (1.0f - f) * kRec709OETFFromLinear8[lo];
        const float c = f * kRec709OETFFromLinear8[lo + 1];
        return int32_t(std::nearbyint(a + c));
    }
};

// ---- Packers ----------------------------------------------------------------------------------

// 255, R, G, B.
struct PACK_RGBv4_TO_ARGB : PackerBase<1, 4> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t* d)
    {
        for (unsigned i = 0; i < P; ++i) {
            d[4 * i + 0] = 255;
            d[4 * i + 1] = SatU8(b.px[i][kR]);
            d[4 * i + 2] = SatU8(b.px[i][kG]);
            d[4 * i + 3] = SatU8(b.px[i][kB]);
        }
    }
};
// B, G, R, 255.
struct PACK_RGBv4_TO_BGRA : PackerBase<1, 4> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t* d)
    {
        for (unsigned i = 0; i < P; ++i) {
            d[4 * i + 0] = SatU8(b.px[i][kB]);
            d[4 * i + 1] = SatU8(b.px[i][kG]);
            d[4 * i + 2] = SatU8(b.px[i][kR]);
            d[4 * i + 3] = 255;
        }
    }
};
// After a big-endian 10-bit RGB packer: sets bits 1..0 (the 2-bit alpha) of every word.
struct PAD_R10KBE_WITH_1 : PackerBase<1, 4> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>&, uint8_t* d)
    {
        for (unsigned i = 0; i < P; ++i) d[4 * i + 3] |= 3;
    }
};
// "YUY2": bytes Y0, Cb, Y1, Cr per pair, each clamped to 0..255.
struct PACK_UYVYv8_TO_YUY2 : PackerBase<2, 4> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t* d)
    {
        for (unsigned k = 0; k < P / 2; ++k) {
            d[4 * k + 0] = SatU8(b.y[2 * k]);
            d[4 * k + 1] = SatU8(b.cb[k]);
            d[4 * k + 2] = SatU8(b.y[2 * k + 1]);
            d[4 * k + 3] = SatU8(b.cr[k]);
        }
    }
};
// "ay10" written pixel by pixel: a row of w pixels receives exactly 4 x w bytes, also for odd w.
struct PACK_YUVA_BY_PIXEL : PACK_YUVA {
    static constexpr FormatLayout kDstLayout{1, 4};
};

// ---- The 4:2:2 colour-space chains ----------------------------------------------------------

// 4:2:2 source to 8-bit full-range RGB in the destination primaries: decode with the studio
// matrix, expand, linearise, apply the primaries matrix and re-encode.
template <class Unpack, class Decode, class Primaries>
using ColourspaceToFullRGB =
    BIND<Unpack, UYVY444v8_TO_RGBv4<Decode, 8, 8, 1>, RGBv4_RESCALE<8, kStudio, 8, kFull, 1>,
         COLOURSPACE_CONV_RGBv4<Rec709OETF8Lerp, Primaries, Rec709OETF8Lerp>>;
// The same, then encoded with the destination matrix and packed as 4:2:2.
template <class Unpack, class Decode, class Primaries, class Encode, class Pack>
using ColourspaceTo422 = BIND<ColourspaceToFullRGB<Unpack, Decode, Primaries>, RGBv4_TO_BGRAv8,
                              BGRAv8_TO_UYVYv8<Encode, 8, 8, 1, 0>, Pack>;

}  // namespace PixelConversion
}  // namespace Vyn
