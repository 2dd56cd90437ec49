// Unpackers, converters and packers shared by the converter families.
#pragma once

#include <cmath>
#include <cstdint>

#include "Colorspace.h"
#include "Policies.h"
#include "Transform.h"

namespace Vyn {
namespace PixelConversion {

enum RangeKind { kFull = 0, kStudio = 1 };

// ---- Unpackers -----------------------------------------------------------------------------

// "BGRA" bytes to BGRAv8 lanes (alpha kept).
struct UNPACK_BGRA_TO_BGRAv8 : UnpackerBase<1, 4> {
    template <unsigned P>
    void run(const uint8_t* s, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 4; ++c) b.px[i][c] = s[4 * i + c];
    }
};
// "BGRA" bytes to RGB lanes; the alpha byte is dropped.
struct UNPACK_BGRA_TO_RGBv4 : UnpackerBase<1, 4> {
    template <unsigned P>
    void run(const uint8_t* s, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i) {
            for (int c = 0; c < 3; ++c) b.px[i][c] = s[4 * i + c];
            b.px[i][kA] = 0;
        }
    }
};
using UNPACK_BGRA_TO_RGBv8 = UNPACK_BGRA_TO_RGBv4;

// ---- Range and bit-depth converters ---------------------------------------------------------

// 8-bit full to studio range on the colour lanes: floor((c * 56284 + 32768) / 65536) + 16.
template <int Bits, int PrecisionFlag>
struct BGRAv8_COMPUTER_TO_STUDIO_KEEPALPHA : ComponentBase {
    static_assert(Bits == 8 && PrecisionFlag == 1, "8-bit rounded form");
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 3; ++c) b.px[i][c] = ((b.px[i][c] * 56284 + 32768) >> 16) + 16;
    }
};
// 8-bit studio to full range on the colour lanes: clamp to 16..235, then
// floor(((c - 16) * 76310 + 32768) / 65536).
template <int Bits, int PrecisionFlag>
struct BGRAv8_STUDIO_TO_COMPUTER_KEEPALPHA : ComponentBase {
    static_assert(Bits == 8 && PrecisionFlag == 1, "8-bit rounded form");
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 3; ++c) {
                const int32_t s = std::max(std::min(b.px[i][c], 235) - 16, 0);
                b.px[i][c] = std::min((2 * s * 38155 + 32768) >> 16, 255);
            }
    }
};

template <int InBits, int InRange, int OutBits, int OutRange, int PrecisionFlag = 1>
struct BGRAv8_RESCALE_KEEPALPHA;
template <>
struct BGRAv8_RESCALE_KEEPALPHA<8, kFull, 8, kStudio, 1> : BGRAv8_COMPUTER_TO_STUDIO_KEEPALPHA<8, 1> {};

template <int InBits, int InRange, int OutBits, int OutRange, int PrecisionFlag>
struct BGRAv8_RESCALE;
// 8-bit studio to 10-bit studio on all four lanes: 4 * max(v - 16, 0) + 64.
template <>
struct BGRAv8_RESCALE<8, kStudio, 10, kStudio, 1> : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 4; ++c) b.px[i][c] = 4 * std::max(b.px[i][c] - 16, 0) + 64;
    }
};
// 8-bit full to 12-bit studio on the colour lanes: floor((16c * 56284 + 32768) / 65536) + 256,
// kept to 12 bits.
template <>
struct BGRAv8_RESCALE<8, kFull, 12, kStudio, 1> : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 3; ++c)
                b.px[i][c] = ((int32_t((int64_t(16) * b.px[i][c] * 56284 + 32768) >> 16)) + 256) & 0xfff;
    }
};

// Bit-depth change on every lane. A positive shift widens without replicating high bits; a
// negative one narrows with add-half rounding, min(((1 << LaneBits) - 1) >> -Shift,
// (v + half) >> -Shift) (16 to 8 bits: min(255, (v + 128) >> 8)).
template <int Shift, int LaneBits>
struct BGRAv8_BITDEPTH : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 4; ++c) {
                if constexpr (Shift >= 0) {
                    b.px[i][c] = (b.px[i][c] << Shift) & 0xffff;
                } else {
                    constexpr int s = -Shift;
                    constexpr int32_t top = ((1 << LaneBits) - 1) >> s;
                    b.px[i][c] = std::min(top, (b.px[i][c] + (1 << (s - 1))) >> s);
                }
            }
    }
};
template <int Shift, int LaneBits>
struct RGBv4_BITDEPTH : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 3; ++c) b.px[i][c] = (b.px[i][c] << Shift) & ((1 << LaneBits) - 1);
    }
};
template <int Shift, int LaneBits> using RGBv8_BITDEPTH = RGBv4_BITDEPTH<Shift, LaneBits>;

template <int InBits, int InRange, int OutBits, int OutRange, int PrecisionFlag>
struct RGBv4_RESCALE;
// 8-bit full to 10-bit studio: floor((4c * 56284 + 32768) / 65536) + 64, clamped to 0..1023.
template <>
struct RGBv4_RESCALE<8, kFull, 10, kStudio, 1> : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 3; ++c)
                b.px[i][c] = Clamp(((4 * b.px[i][c] * 56284 + 32768) >> 16) + 64, 0, 1023);
    }
};
template <int InBits, int InRange, int OutBits, int OutRange, int PrecisionFlag>
using RGBv8_RESCALE = RGBv4_RESCALE<InBits, InRange, OutBits, OutRange, PrecisionFlag>;

// ---- Colour space ---------------------------------------------------------------------------

// out_c = B * M[c][2] + (G * M[c][1] + R * M[c][0]) in single precision, between the inverse
// and forward transfer; alpha passes through. 8-bit values use the tables, 10-bit values the
// polynomials on doubles.
template <class TransferIn, class Matrix, class TransferOut>
struct COLOURSPACE_CONV_BGRAv8 : ComponentBase {
    static_assert(TransferIn::kBits == TransferOut::kBits, "one transfer on both sides");
    float m[9];
    COLOURSPACE_CONV_BGRAv8()
    {
        const float* v = Matrix::get();
        for (int i = 0; i < 9; ++i) m[i] = v[i];
    }
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i) {
            float lin[3];
            if constexpr (TransferIn::kBits == 8) {
                for (int c = 0; c < 3; ++c) lin[c] = TransferIn::toLinear(b.px[i][c]);
            } else {
                for (int c = 0; c < 3; ++c) lin[c] = float(Rec709OETF10Inverse(double(b.px[i][c] & 0xffff)));
            }
            const float B = lin[kB], G = lin[kG], R = lin[kR];
            float out[3];
            for (int c = 0; c < 3; ++c) {
                const float* row = m + 3 * c;
                const float gr = G * row[1];
                const float rr = R * row[0];
                const float sum = gr + rr;
                const float br = B * row[2];
                out[c] = br + sum;
            }
            // Output rows are R, G, B; lanes are B, G, R.
            const int lane[3] = {kR, kG, kB};
            for (int c = 0; c < 3; ++c) {
                if constexpr (TransferOut::kBits == 8) {
                    b.px[i][lane[c]] = TransferOut::fromLinear(out[c]);
                } else {
                    const double code = std::nearbyint(Rec709OETF10Forward(double(out[c])));
                    b.px[i][lane[c]] = code > 32767.0 ? 32767 : (code < -32768.0 ? -32768 : int32_t(code));
                }
            }
        }
    }
};

// The RGBv4 form (8-bit only): (B * M[c][2] + G * M[c][1]) + R * M[c][0].
template <class TransferIn, class Matrix, class TransferOut>
struct COLOURSPACE_CONV_RGBv4 : ComponentBase {
    static_assert(TransferIn::kBits == 8 && TransferOut::kBits == 8, "8-bit values");
    float m[9];
    COLOURSPACE_CONV_RGBv4()
    {
        const float* v = Matrix::get();
        for (int i = 0; i < 9; ++i) m[i] = v[i];
    }
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i) {
            const float B = TransferIn::toLinear(b.px[i][kB]);
            const float G = TransferIn::toLinear(b.px[i][kG]);
            const float R = TransferIn::toLinear(b.px[i][kR]);
            const int lane[3] = {kR, kG, kB};
            int32_t res[3];
            for (int c = 0; c < 3; ++c) {
                const float* row = m + 3 * c;
                const float br = B * row[2];
                const float gr = G * row[1];
                const float s = br + gr;
                const float rr = R * row[0];
                res[c] = TransferOut::fromLinear(s + rr);
            }
            for (int c = 0; c < 3; ++c) b.px[i][lane[c]] = res[c];
        }
    }
};

using Rec709OETF8 = Rec709OETF<8, 1>;
template <class Matrix>
using ColourSpace8 = COLOURSPACE_CONV_BGRAv8<Rec709OETF8, Matrix, Rec709OETF8>;

// ---- Packers --------------------------------------------------------------------------------

inline uint8_t SatU8(int32_t v) { return uint8_t(Clamp(v, 0, 255)); }

struct PACK_BGRAv8_TO_BGRA : PackerBase<1, 4> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t* d)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 4; ++c) d[4 * i + c] = SatU8(b.px[i][c]);
    }
};
struct PACK_BGRAv8_TO_RGBA : PackerBase<1, 4> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t* d)
    {
        for (unsigned i = 0; i < P; ++i) {
            d[4 * i + 0] = SatU8(b.px[i][kR]);
            d[4 * i + 1] = SatU8(b.px[i][kG]);
            d[4 * i + 2] = SatU8(b.px[i][kB]);
            d[4 * i + 3] = SatU8(b.px[i][kA]);
        }
    }
};
struct PACK_BGRAv8_TO_ARGB : PackerBase<1, 4> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t* d)
    {
        for (unsigned i = 0; i < P; ++i) {
            d[4 * i + 0] = SatU8(b.px[i][kA]);
            d[4 * i + 1] = SatU8(b.px[i][kR]);
            d[4 * i + 2] = SatU8(b.px[i][kG]);
            d[4 * i + 3] = SatU8(b.px[i][kB]);
        }
    }
};
// RGB lanes to R, G, B, 255 (alpha is saturated from a large constant).
struct PACK_RGBv4_TO_RGBA : PackerBase<1, 4> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t* d)
    {
        for (unsigned i = 0; i < P; ++i) {
            d[4 * i + 0] = SatU8(b.px[i][kR]);
            d[4 * i + 1] = SatU8(b.px[i][kG]);
            d[4 * i + 2] = SatU8(b.px[i][kB]);
            d[4 * i + 3] = SatU8(16383);
        }
    }
};
// The RGBA byte stage before PACK_RGBA_TO_RGB: saturates the lanes to bytes in place.
struct RGBv4_TO_RGBA_BYTES : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 3; ++c) b.px[i][c] = SatU8(b.px[i][c]);
    }
};
struct PACK_RGBA_TO_RGB : PackerBase<1, 3> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t* d)
    {
        for (unsigned i = 0; i < P; ++i) {
            d[3 * i + 0] = uint8_t(b.px[i][kR]);
            d[3 * i + 1] = uint8_t(b.px[i][kG]);
            d[3 * i + 2] = uint8_t(b.px[i][kB]);
        }
    }
};
// "R210"/"r210": R bits 29..20, G 19..10, B 9..0, big-endian.
struct PACK_RGBv8_TO_R210 : PackerBase<1, 4> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t* d)
    {
        for (unsigned i = 0; i < P; ++i) {
            const uint32_t r = Clamp(b.px[i][kR], 0, 1023), g = Clamp(b.px[i][kG], 0, 1023),
                           bl = Clamp(b.px[i][kB], 0, 1023);
            StoreBE32(d + 4 * i, (r << 20) | (g << 10) | bl);
        }
    }
};
using PACK_RGBv4_TO_R210 = PACK_RGBv8_TO_R210;
inline uint32_t R10KWord(const int32_t* px, uint32_t padding)
{
    const uint32_t r = Clamp(px[kR], 0, 1023), g = Clamp(px[kG], 0, 1023), b = Clamp(px[kB], 0, 1023);
    return (r << 22) | (g << 12) | (b << 2) | padding;
}
// "R10L"/"R10l": R bits 31..22, G 21..12, B 11..2, bits 1..0 zero, little-endian.
struct PACK_RGBv4_TO_R10KLE : PackerBase<1, 4> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t* d)
    {
        for (unsigned i = 0; i < P; ++i) StoreLE32(d + 4 * i, R10KWord(b.px[i], 0));
    }
};
// "R10B"/"R10b": the same word big-endian.
struct PACK_RGBv4_TO_R10KBE : PackerBase<1, 4> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t* d)
    {
        for (unsigned i = 0; i < P; ++i) StoreBE32(d + 4 * i, R10KWord(b.px[i], 0));
    }
};
// "R10A": the big-endian word with the 2-bit alpha set to 3.
struct PACK_RGBv4_TO_R10A : PackerBase<1, 4> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t* d)
    {
        for (unsigned i = 0; i < P; ++i) StoreBE32(d + 4 * i, R10KWord(b.px[i], 3));
    }
};
// "A04L"/"A04l": four little-endian 16-bit words B, G, R, A.
struct PACK_BGRAv8_TO_A04L : PackerBase<1, 8> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t* d)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 4; ++c) StoreLE16(d + 8 * i + 2 * c, uint32_t(b.px[i][c]) & 0xffff);
    }
};

// 12-bit RGB: eight pixels' 24 samples R0, G0, B0, R1, ... as one bit stream over nine 32-bit
// words, least significant bit first. R12KPackingOrderRGB names that sample order.
struct R12KPackingOrderRGB {};
inline void PackR12Group(const int32_t (*px)[4], uint32_t words[9])
{
    for (int w = 0; w < 9; ++w) words[w] = 0;
    int bit = 0;
    for (int p = 0; p < 8; ++p) {
        const int order[3] = {kR, kG, kB};
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = uint32_t(px[p][order[c]]) & 0xfff;
            const int w = bit / 32, o = bit % 32;
            words[w] |= v << o;
            if (o > 20) words[w + 1] |= v >> (32 - o);
            bit += 12;
        }
    }
}
template <class Order>
struct PACK_BGRAv8_TO_R12L_SSSE3_T : PackerBase<8, 36> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t* d)
    {
        for (unsigned g = 0; g < P / 8; ++g) {
            uint32_t words[9];
            PackR12Group(b.px + 8 * g, words);
            for (int w = 0; w < 9; ++w) StoreLE32(d + 36 * g + 4 * w, words[w]);
        }
    }
};
template <class Order>
struct PACK_BGRAv8_TO_R12B_SSSE3_T : PackerBase<8, 36> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t* d)
    {
        for (unsigned g = 0; g < P / 8; ++g) {
            uint32_t words[9];
            PackR12Group(b.px + 8 * g, words);
            for (int w = 0; w < 9; ++w) StoreBE32(d + 36 * g + 4 * w, words[w]);
        }
    }
};

// "2vuy": bytes Cb, Y0, Cr, Y1 per pair, each clamped to 0..255.
struct PACK_UYVYv8_TO_UYVY : PackerBase<2, 4> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t* d)
    {
        for (unsigned k = 0; k < P / 2; ++k) {
            d[4 * k + 0] = SatU8(b.cb[k]);
            d[4 * k + 1] = SatU8(b.y[2 * k]);
            d[4 * k + 2] = SatU8(b.cr[k]);
            d[4 * k + 3] = SatU8(b.y[2 * k + 1]);
        }
    }
};
// "v210": six pixels in four little-endian words, samples clamped to 0..1023.
struct PACK_UYVYv8_TO_V210 : PackerBase<6, 16> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t* d)
    {
        for (unsigned g = 0; g < P / 6; ++g) {
            auto s = [](int32_t v) { return uint32_t(Clamp(v, 0, 1023)); };
            const int32_t* y = b.y + 6 * g;
            const int32_t* cb = b.cb + 3 * g;
            const int32_t* cr = b.cr + 3 * g;
            uint8_t* o = d + 16 * g;
            StoreLE32(o + 0, s(cb[0]) | (s(y[0]) << 10) | (s(cr[0]) << 20));
            StoreLE32(o + 4, s(y[1]) | (s(cb[1]) << 10) | (s(y[2]) << 20));
            StoreLE32(o + 8, s(cr[1]) | (s(y[3]) << 10) | (s(cb[2]) << 20));
            StoreLE32(o + 12, s(y[4]) | (s(cr[2]) << 10) | (s(y[5]) << 20));
        }
    }
};
// "ay10": per pixel a big-endian word, alpha bits 29..20, chroma 19..10 (Cb on the even pixel,
// Cr on the odd one), luma 9..0; every value clamped to 0..1023.
struct PACK_YUVA : PackerBase<2, 8> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t* d)
    {
        for (unsigned i = 0; i < P; ++i) {
            const int32_t c = (i & 1) ? b.cr[i / 2] : b.cb[i / 2];
            const uint32_t w = (uint32_t(Clamp(b.a[i], 0, 1023)) << 20) |
                               (uint32_t(Clamp(c, 0, 1023)) << 10) | uint32_t(Clamp(b.y[i], 0, 1023));
            StoreBE32(d + 4 * i, w);
        }
    }
};

}  // namespace PixelConversion
}  // namespace Vyn
