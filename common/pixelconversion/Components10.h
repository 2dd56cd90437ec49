// Stages of the converters from the 10-bit RGB words ("R10B", "R10b", "R10L", "R10l", "R210",
// "r210"), 8-bit ARGB (32, "vRGB"), "v210", "ay10", "v212" and "v216", and the dispatch forms
// their entry points use.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Colorspace.h"
#include "Components.h"
#include "Components8.h"
#include "Policies.h"
#include "Transform.h"

namespace Vyn {
namespace PixelConversion {

// ---- Dispatch forms ---------------------------------------------------------------------------
//
// kEngine: mode 3 for widths that are a multiple of P, mode 7 otherwise.
// kInline3: the same, with the whole-block loop run here instead of the mode-3 instance.
// kInline7: the whole mode-7 algorithm run here for every width (whole blocks, then the partial
//           block through block-sized temporaries).
// All three give the same bytes.
enum DispatchForm { kEngine, kInline3, kInline7 };

namespace engine {
inline uint32_t LoadBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline uint32_t LoadLE32(const uint8_t* p)
{
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
}
inline uint32_t LoadLE16(const uint8_t* p) { return uint32_t(p[1]) << 8 | uint32_t(p[0]); }
}  // namespace engine

// The block loop of an entry point: whole blocks, and with Partial the last partial block
// through zero-filled temporaries, exactly as the engine's modes 3 and 7 do.
template <unsigned P, class Chain, bool Partial>
void InlineRows(const void* src, int32_t srcRowBytes, void* dst, int32_t dstRowBytes, uint32_t width,
                uint32_t height)
{
    using T = Transform<P, Chain, 7>;
    if (int32_t(height) <= 0 || width == 0) return;
    Chain chain{};
    engine::SetRowWidth(chain, width);
    const uint32_t n = width / P;
    const uint64_t srcBytes = engine::BytesFor(T::kSrc, width);
    const uint64_t dstBytes = engine::BytesFor(T::kDst, width);
    const bool partial = Partial && width % P != 0;
    const uint64_t srcTail = partial && srcBytes < uint64_t(n + 1) * T::Sb ? srcBytes - uint64_t(n) * T::Sb : 0;
    const uint64_t dstTail = partial && dstBytes < uint64_t(n + 1) * T::Db ? dstBytes - uint64_t(n) * T::Db : 0;
    // Bands of rows, each with its own copy of the chain; rows are independent.
    ForEachBand(height, std::max(srcBytes, dstBytes), [&](uint32_t r0, uint32_t r1) {
        Chain bandChain = chain;
        for (uint32_t r = r0; r < r1; ++r) {
            const uint8_t* s = static_cast<const uint8_t*>(src) + int64_t(r) * int64_t(srcRowBytes);
            uint8_t* d = static_cast<uint8_t*>(dst) + int64_t(r) * int64_t(dstRowBytes);
            bandChain.resetRow();
            Block<P> b;
            for (uint32_t k = 0; k < n; ++k) {
                __builtin_prefetch(s + uint64_t(k + 8) * T::Sb, 0, 0);
                b.srcAvailable = srcBytes - uint64_t(k) * T::Sb;
                bandChain.run(s + uint64_t(k) * T::Sb, b, d + uint64_t(k) * T::Db);
            }
            if (!partial) continue;
            alignas(16) uint8_t srcTemp[T::Sb];
            alignas(16) uint8_t dstTemp[T::Db];
            const uint8_t* sb = s + uint64_t(n) * T::Sb;
            b.srcAvailable = srcBytes - uint64_t(n) * T::Sb;
            if (srcTail > 0) {
                std::memset(srcTemp, 0, T::Sb);
                std::memcpy(srcTemp, sb, size_t(srcTail));
                sb = srcTemp;
                b.srcAvailable = T::Sb;
            }
            uint8_t* db = dstTail > 0 ? dstTemp : d + uint64_t(n) * T::Db;
            bandChain.run(sb, b, db);
            if (dstTail > 0) std::memcpy(d + uint64_t(n) * T::Db, dstTemp, size_t(dstTail));
        }
    });
}

template <DispatchForm Form, unsigned P, class Chain>
inline void Dispatch(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                     uint32_t srcRowBytes)
{
    if constexpr (Form == kInline7) {
        InlineRows<P, Chain, true>(src, int32_t(srcRowBytes), dst, int32_t(dstRowBytes), width, height);
    } else if constexpr (Form == kInline3) {
        if (width % P == 0)
            InlineRows<P, Chain, false>(src, int32_t(srcRowBytes), dst, int32_t(dstRowBytes), width, height);
        else
            ApplyWithWidth<P, Chain, 7>(src, int32_t(srcRowBytes), dst, int32_t(dstRowBytes), width, height);
    } else {
        RunChain8<P, Chain>(width, height, dst, dstRowBytes, src, srcRowBytes);
    }
}

// ---- Unpackers of the 10-bit RGB words --------------------------------------------------------

// Layout 0: "R10B"/"R10b" (big-endian, R 31..22, G 21..12, B 11..2); 1: "R10L"/"R10l" (the same
// word little-endian); 2: "R210"/"r210" (big-endian, R 29..20, G 19..10, B 9..0). Padding bits
// and bits 31..30 of "R210" are discarded.
template <int Layout>
struct UnpackRGB10Word : UnpackerBase<1, 4> {
    template <unsigned P>
    void run(const uint8_t* s, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i) {
            const uint8_t* p = s + 4 * i;
            const uint32_t w = Layout == 1 ? engine::LoadLE32(p) : engine::LoadBE32(p);
            if (Layout == 2) {
                b.px[i][kR] = int32_t((w >> 20) & 0x3ff);
                b.px[i][kG] = int32_t((w >> 10) & 0x3ff);
                b.px[i][kB] = int32_t(w & 0x3ff);
            } else {
                b.px[i][kR] = int32_t(w >> 22);
                b.px[i][kG] = int32_t((w >> 12) & 0x3ff);
                b.px[i][kB] = int32_t((w >> 2) & 0x3ff);
            }
            b.px[i][kA] = 0;
        }
    }
};
using UNPACK_R10KBE_TO_RGBv4 = UnpackRGB10Word<0>;
using UNPACK_R10KLE_TO_RGBv4 = UnpackRGB10Word<1>;
using UNPACK_R210_TO_RGBv4 = UnpackRGB10Word<2>;
using UNPACK_R210_TO_RGBv8 = UnpackRGB10Word<2>;

// ---- Unpackers of 8-bit ARGB (bytes A, R, G, B) ----------------------------------------------

struct UNPACK_ARGB_TO_RGBv4 : UnpackerBase<1, 4> {
    template <unsigned P>
    void run(const uint8_t* s, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i) {
            b.px[i][kR] = s[4 * i + 1];
            b.px[i][kG] = s[4 * i + 2];
            b.px[i][kB] = s[4 * i + 3];
            b.px[i][kA] = 0;
        }
    }
};
struct UNPACK_ARGB_TO_BGRAv8 : UnpackerBase<1, 4> {
    template <unsigned P>
    void run(const uint8_t* s, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i) {
            b.px[i][kA] = s[4 * i];
            b.px[i][kR] = s[4 * i + 1];
            b.px[i][kG] = s[4 * i + 2];
            b.px[i][kB] = s[4 * i + 3];
        }
    }
};

// ---- 10-bit range and bit-depth stages (colour lanes; alpha untouched) ------------------------

// 10 to 8 bits: min(top, (v + 2) >> 2). With 16-bit lanes the byte packer saturates to 255.
template <>
struct RGBv4_BITDEPTH<-2, 16> : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 3; ++c) b.px[i][c] = Clamp((b.px[i][c] + 2) >> 2, 0, 0x3fff);
    }
};
template <>
struct RGBv4_BITDEPTH<-2, 10> : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 3; ++c) b.px[i][c] = Clamp((b.px[i][c] + 2) >> 2, 0, 255);
    }
};

// 10-bit full to studio: 64 + floor(v * 56119 / 65536), no rounding term.
template <int Bits, int PrecisionFlag>
struct RGBv4_COMPUTER_TO_STUDIO : ComponentBase {
    static_assert(Bits == 10 && PrecisionFlag == 0, "10-bit truncating form");
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 3; ++c) b.px[i][c] = Clamp(((b.px[i][c] * 56119) >> 16) + 64, 0, 1023);
    }
};
template <int Bits, int PrecisionFlag>
using RGBv8_COMPUTER_TO_STUDIO = RGBv4_COMPUTER_TO_STUDIO<Bits, PrecisionFlag>;

inline int32_t StudioExcess10(int32_t v) { return Clamp(v, 64, 940) - 64; }

// 10-bit studio to full: min(1023, floor(2c * 38267 / 65536)), c = clamp(v, 64, 940) - 64.
template <int Bits, int PrecisionFlag>
struct RGBv4_STUDIO_TO_COMPUTER : ComponentBase {
    static_assert(Bits == 10 && PrecisionFlag == 0, "10-bit truncating form");
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 3; ++c) b.px[i][c] = std::min((2 * StudioExcess10(b.px[i][c]) * 38267) >> 16, 1023);
    }
};
template <int Bits, int PrecisionFlag>
using RGBv8_STUDIO_TO_COMPUTER = RGBv4_STUDIO_TO_COMPUTER<Bits, PrecisionFlag>;

// 10-bit studio to 8-bit full in one rounded step: floor((c * 19077 + 32768) / 65536).
template <>
struct RGBv4_RESCALE<10, kStudio, 8, kFull, 1> : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 3; ++c) b.px[i][c] = (StudioExcess10(b.px[i][c]) * 19077 + 32768) >> 16;
    }
};
// 10-bit studio to 10-bit full, rounded: floor((c * 38267 + 16384) / 32768).
template <>
struct RGBv4_RESCALE<10, kStudio, 10, kFull, 1> : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 3; ++c) b.px[i][c] = (StudioExcess10(b.px[i][c]) * 38267 + 16384) >> 15;
    }
};

// The colour-space stage on RGBv4 lanes with the 8-bit transfer tables on both sides.
template <class Matrix>
using ColourSpaceRGB8 = COLOURSPACE_CONV_RGBv4<Rec709OETF<8, 0>, Matrix, Rec709OETF<8, 0>>;

// ---- Packers ----------------------------------------------------------------------------------

// "L64A"/"l64a": four little-endian 16-bit words A, R, G, B per pixel.
struct PACK_BGRAv8_TO_L64A : PackerBase<1, 8> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t* d)
    {
        for (unsigned i = 0; i < P; ++i) {
            StoreLE16(d + 8 * i + 0, uint32_t(b.px[i][kA]) & 0xffff);
            StoreLE16(d + 8 * i + 2, uint32_t(b.px[i][kR]) & 0xffff);
            StoreLE16(d + 8 * i + 4, uint32_t(b.px[i][kG]) & 0xffff);
            StoreLE16(d + 8 * i + 6, uint32_t(b.px[i][kB]) & 0xffff);
        }
    }
};

// ---- 4:2:2 sources ----------------------------------------------------------------------------
//
// Chroma interpolation for the odd pixel of pair k: avg(C(k), C(k + 1)). C(k + 1) is used when
// pair k + 1 lies in the row's source groups (also beyond the width inside the last group, and
// also in the next block); at the end of the row's groups the pair repeats its own chroma. The
// width-specialised "v210" unpackers stop at the width instead: the last pair of the row always
// repeats its own chroma.

namespace engine {
// Cb, Cr of the first pair of a "v210" group (word 0: Cb0 bits 0..9, Cr0 bits 20..29).
inline void V210FirstPair(const uint8_t* g, int32_t& cb, int32_t& cr)
{
    const uint32_t w = LoadLE32(g);
    cb = int32_t(w & 0x3ff);
    cr = int32_t((w >> 20) & 0x3ff);
}
// One "v210" group: six luma samples and three chroma pairs.
inline void V210Group(const uint8_t* g, int32_t* y, int32_t* cb, int32_t* cr)
{
    const uint32_t w0 = LoadLE32(g), w1 = LoadLE32(g + 4), w2 = LoadLE32(g + 8), w3 = LoadLE32(g + 12);
    auto f = [](uint32_t w, int k) { return int32_t((w >> (10 * k)) & 0x3ff); };
    cb[0] = f(w0, 0); y[0] = f(w0, 1); cr[0] = f(w0, 2);
    y[1] = f(w1, 0); cb[1] = f(w1, 1); y[2] = f(w1, 2);
    cr[1] = f(w2, 0); y[3] = f(w2, 1); cb[2] = f(w2, 2);
    y[4] = f(w3, 0); cr[2] = f(w3, 1); y[5] = f(w3, 2);
}
}  // namespace engine

// "v210" to UYVY444v8 (y, u, v per pixel), for rows of any width (W = 0) or of exactly W pixels.
template <int SseFlag, uint32_t W>
struct UNPACK_V210_TO_UYVY444v8_T : UnpackerBase<6, 16> {
    static_assert(SseFlag == 1, "vector form");
    static_assert(W == 0 || W == 1280 || W == 2048 || W == 4096, "general or width-specialised");
    uint32_t limitPairs = 0;  // pairs that may serve as a right neighbour
    uint32_t firstPair = 0;   // first pair of the current block
    void setRowWidth(uint32_t width) { limitPairs = W ? W / 2 : (width + 5) / 6 * 3; }
    void resetRow() { firstPair = 0; }
    template <unsigned P>
    void run(const uint8_t* s, Block<P>& b, uint8_t*)
    {
        static_assert(P % 6 == 0, "whole groups");
        constexpr unsigned kPairs = P / 2;
        int32_t cb[kPairs + 1], cr[kPairs + 1];
        for (unsigned g = 0; g < P / 6; ++g) engine::V210Group(s + 16 * g, b.y + 6 * g, cb + 3 * g, cr + 3 * g);
        if (firstPair + kPairs < limitPairs) engine::V210FirstPair(s + 16 * (P / 6), cb[kPairs], cr[kPairs]);
        for (unsigned k = 0; k < kPairs; ++k) {
            const bool next = firstPair + k + 1 < limitPairs;
            b.u[2 * k] = cb[k];
            b.v[2 * k] = cr[k];
            b.u[2 * k + 1] = next ? Avg(cb[k], cb[k + 1]) : cb[k];
            b.v[2 * k + 1] = next ? Avg(cr[k], cr[k + 1]) : cr[k];
        }
        firstPair += kPairs;
    }
};

// "v210" samples unchanged into UYVYv8 (y per pixel, cb / cr per pair).
struct UNPACK_V210_TO_UYVYv8 : UnpackerBase<6, 16> {
    template <unsigned P>
    void run(const uint8_t* s, Block<P>& b, uint8_t*)
    {
        for (unsigned g = 0; g < P / 6; ++g) engine::V210Group(s + 16 * g, b.y + 6 * g, b.cb + 3 * g, b.cr + 3 * g);
    }
};

// "v212" / "v216": little-endian 16-bit samples Cb, Y0, Cr, Y1 per pair. "v212" samples are on
// the 16-bit scale and are taken to 12 bits here; "v216" samples are loaded as they are.
template <int DropBits>
struct UnpackV21x : UnpackerBase<2, 8> {
    template <unsigned P>
    void run(const uint8_t* s, Block<P>& b, uint8_t*)
    {
        for (unsigned k = 0; k < P / 2; ++k) {
            const uint8_t* p = s + 8 * k;
            b.cb[k] = int32_t(engine::LoadLE16(p) >> DropBits);
            b.y[2 * k] = int32_t(engine::LoadLE16(p + 2) >> DropBits);
            b.cr[k] = int32_t(engine::LoadLE16(p + 4) >> DropBits);
            b.y[2 * k + 1] = int32_t(engine::LoadLE16(p + 6) >> DropBits);
        }
    }
};
using UNPACK_V212_TO_UYVYv8 = UnpackV21x<4>;
using UNPACK_V216_TO_UYVYv8 = UnpackV21x<0>;

// Bit-depth decrease on UYVYv8 with an add-half rounding: (v + 2^(k-1)) >> k; the packer clamps.
template <int Drop>
struct UYVYv8Reduce : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        constexpr int32_t kHalf = 1 << (Drop - 1);
        for (unsigned i = 0; i < P; ++i) b.y[i] = (b.y[i] + kHalf) >> Drop;
        for (unsigned k = 0; k < P / 2; ++k) {
            b.cb[k] = (b.cb[k] + kHalf) >> Drop;
            b.cr[k] = (b.cr[k] + kHalf) >> Drop;
        }
    }
};
template <>
struct UYVYv8_BITDEPTH<-2, 16> : UYVYv8Reduce<2> {};
template <>
struct UYVYv8_BITDEPTH<-6, 16> : UYVYv8Reduce<6> {};

// "ay10" (one big-endian word per pixel: alpha 29..20, chroma 19..10, luma 9..0; Cb on the even
// pixel, Cr on the odd one) to YUVA with per-pixel chroma (PixelCenterFlag 0: the odd pixel's
// chroma interpolated) or the pair's own chroma (1). Alpha is passed on as read; YUVA_TO_BGRAv8
// limits it to 64..940. Bits 31..30 are ignored.
template <int PixelCenterFlag>
struct UNPACK_YUVA : UnpackerBase<2, 8> {
    uint32_t limitPairs = 0;
    uint32_t firstPair = 0;
    void setRowWidth(uint32_t width) { limitPairs = (width + 1) / 2; }
    void resetRow() { firstPair = 0; }
    template <unsigned P>
    void run(const uint8_t* s, Block<P>& b, uint8_t*)
    {
        static_assert(P % 2 == 0, "whole pairs");
        constexpr unsigned kPairs = P / 2;
        int32_t cb[kPairs + 1], cr[kPairs + 1];
        for (unsigned i = 0; i < P; ++i) {
            const uint32_t w = engine::LoadBE32(s + 4 * i);
            b.y[i] = int32_t(w & 0x3ff);
            b.a[i] = int32_t((w >> 20) & 0x3ff);
            const int32_t c = int32_t((w >> 10) & 0x3ff);
            if (i & 1) cr[i / 2] = c; else cb[i / 2] = c;
        }
        if (firstPair + kPairs < limitPairs) {
            cb[kPairs] = int32_t((engine::LoadBE32(s + 4 * P) >> 10) & 0x3ff);
            cr[kPairs] = int32_t((engine::LoadBE32(s + 4 * P + 4) >> 10) & 0x3ff);
        }
        for (unsigned k = 0; k < kPairs; ++k) {
            b.cb[k] = cb[k];
            b.cr[k] = cr[k];
            const bool next = PixelCenterFlag == 0 && firstPair + k + 1 < limitPairs;
            b.u[2 * k] = cb[k];
            b.v[2 * k] = cr[k];
            b.u[2 * k + 1] = next ? Avg(cb[k], cb[k + 1]) : cb[k];
            b.v[2 * k + 1] = next ? Avg(cr[k], cr[k + 1]) : cr[k];
        }
        firstPair += kPairs;
    }
};

}  // namespace PixelConversion
}  // namespace Vyn
