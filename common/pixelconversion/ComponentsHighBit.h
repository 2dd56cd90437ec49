// Stages of the converters from the 10-bit BGRA, packed 12-bit RGB and 16-bit ARGB sources:
// 12-bit stream unpackers, studio clamps and rescales at 10 and 12 bits, 16-bit word packers and
// the byte reversal of packed pixels. Other families that read or write "L64A"/"b64a" words use
// the shuffles here too.
#pragma once

#include <algorithm>
#include <cstdint>

#include "Components.h"
#include "Transform.h"

namespace Vyn {
namespace PixelConversion {

// ---- Position adapters -----------------------------------------------------------------------

// A byte shuffle that works both ways (the 16-bit word orders) serves as unpacker or packer; its
// name says its usual direction, these adapters put it in the other position.
template <class C>
struct InUnpackerPosition : UnpackerBase<C::kDstLayout.groupPixels, C::kDstLayout.groupBytes> {
    template <unsigned P>
    void run(const uint8_t* s, Block<P>& b, uint8_t*)
    {
        C::template read<P>(s, b);
    }
};
template <class C>
struct InPackerPosition : PackerBase<C::kSrcLayout.groupPixels, C::kSrcLayout.groupBytes> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t* d)
    {
        C::template write<P>(b, d);
    }
};

inline uint32_t LoadBE16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
inline uint32_t LoadLE16(const uint8_t* p) { return uint32_t(p[1]) << 8 | p[0]; }
inline void StoreBE16(uint8_t* p, uint32_t w)
{
    p[0] = uint8_t(w >> 8); p[1] = uint8_t(w);
}

// ---- 16-bit ARGB words -----------------------------------------------------------------------

// "b64a": big-endian 16-bit A, R, G, B per pixel <-> BGRAv8 lanes B, G, R, A.
struct PACK_BGRAv8_TO_B64A : PackerBase<1, 8> {
    template <unsigned P>
    static void write(Block<P>& b, uint8_t* d)
    {
        for (unsigned i = 0; i < P; ++i) {
            StoreBE16(d + 8 * i + 0, uint32_t(b.px[i][kA]) & 0xffff);
            StoreBE16(d + 8 * i + 2, uint32_t(b.px[i][kR]) & 0xffff);
            StoreBE16(d + 8 * i + 4, uint32_t(b.px[i][kG]) & 0xffff);
            StoreBE16(d + 8 * i + 6, uint32_t(b.px[i][kB]) & 0xffff);
        }
    }
    template <unsigned P>
    static void read(const uint8_t* s, Block<P>& b)
    {
        for (unsigned i = 0; i < P; ++i) {
            b.px[i][kA] = int32_t(LoadBE16(s + 8 * i + 0));
            b.px[i][kR] = int32_t(LoadBE16(s + 8 * i + 2));
            b.px[i][kG] = int32_t(LoadBE16(s + 8 * i + 4));
            b.px[i][kB] = int32_t(LoadBE16(s + 8 * i + 6));
        }
    }
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t* d)
    {
        write<P>(b, d);
    }
};

// "L64A"/"l64a": little-endian 16-bit A, R, G, B per pixel <-> BGRAv8 lanes.
struct UNPACK_L64A_TO_BGRAv8 : UnpackerBase<1, 8> {
    template <unsigned P>
    static void read(const uint8_t* s, Block<P>& b)
    {
        for (unsigned i = 0; i < P; ++i) {
            b.px[i][kA] = int32_t(LoadLE16(s + 8 * i + 0));
            b.px[i][kR] = int32_t(LoadLE16(s + 8 * i + 2));
            b.px[i][kG] = int32_t(LoadLE16(s + 8 * i + 4));
            b.px[i][kB] = int32_t(LoadLE16(s + 8 * i + 6));
        }
    }
    template <unsigned P>
    static void write(Block<P>& b, uint8_t* d)
    {
        for (unsigned i = 0; i < P; ++i) {
            StoreLE16(d + 8 * i + 0, uint32_t(b.px[i][kA]) & 0xffff);
            StoreLE16(d + 8 * i + 2, uint32_t(b.px[i][kR]) & 0xffff);
            StoreLE16(d + 8 * i + 4, uint32_t(b.px[i][kG]) & 0xffff);
            StoreLE16(d + 8 * i + 6, uint32_t(b.px[i][kB]) & 0xffff);
        }
    }
    template <unsigned P>
    void run(const uint8_t* s, Block<P>& b, uint8_t*)
    {
        read<P>(s, b);
    }
};

// "A04L"/"A04l": four little-endian 16-bit words B, G, R, A, the BGRAv8 lanes themselves; the
// words are taken whole (values beyond 10 bits are not masked).
struct LOAD_A04L_AS_BGRAv8 : UnpackerBase<1, 8> {
    template <unsigned P>
    void run(const uint8_t* s, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 4; ++c) b.px[i][c] = int32_t(LoadLE16(s + 8 * i + 2 * c));
    }
};

// Reverses the four bytes of every packed pixel already written (B, G, R, A becomes A, R, G, B).
struct ENDIAN_SWAP_PACKED_RGB : PackerBase<1, 4> {
    template <unsigned P>
    void run(const uint8_t*, Block<P>&, uint8_t* d)
    {
        for (unsigned i = 0; i < P; ++i) {
            std::swap(d[4 * i + 0], d[4 * i + 3]);
            std::swap(d[4 * i + 1], d[4 * i + 2]);
        }
    }
};

// BGRAv8 to RGBv4: B, G, R as zero-extended 16-bit values; alpha dropped.
struct BGRAv8_TO_RGBv4 : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i) {
            for (int c = 0; c < 3; ++c) b.px[i][c] &= 0xffff;
            b.px[i][kA] = 0;
        }
    }
};

// ---- Packed 12-bit RGB -----------------------------------------------------------------------

// Sample order of the 12-bit stream when reading: R, G, B per pixel.
struct R12KComponentOrderRGB {};

// Reads "R12B" (big-endian words) or "R12L"/"R12l" (little-endian words) groups: 24 samples of
// 12 bits from bit 0 of word 0 upward, a sample that reaches bit 31 continuing at bit 0 of the
// next word. The alpha lane is the constant Alpha.
template <class Order, int Alpha, bool BigEndian>
struct UnpackR12 : UnpackerBase<8, 36> {
    template <unsigned P>
    void run(const uint8_t* s, Block<P>& b, uint8_t*)
    {
        for (unsigned g = 0; g < P / 8; ++g) {
            const uint8_t* gs = s + 36 * g;
            uint32_t words[10];
            for (int w = 0; w < 9; ++w) {
                const uint8_t* p = gs + 4 * w;
                words[w] = BigEndian ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                                     : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
            }
            words[9] = 0;
            const int lane[3] = {kR, kG, kB};
            for (int k = 0; k < 24; ++k) {
                const int bit = 12 * k, w = bit / 32, o = bit % 32;
                uint32_t v = words[w] >> o;
                if (o > 20) v |= words[w + 1] << (32 - o);
                b.px[8 * g + k / 3][lane[k % 3]] = int32_t(v & 0xfff);
            }
            for (int p = 0; p < 8; ++p) b.px[8 * g + p][kA] = Alpha;
        }
    }
};
template <class Order, int Alpha>
using UNPACK_R12B_TO_BGRAv8_SSSE3_T = UnpackR12<Order, Alpha, true>;
template <class Order, int Alpha>
using UNPACK_R12L_TO_BGRAv8_SSSE3_T = UnpackR12<Order, Alpha, false>;

// Every lane limited to the studio range of Bits: 256..3760 at 12 bits.
template <int Bits>
struct BGRAv8_CLAMP_TO_STUDIO : ComponentBase {
    static constexpr int32_t kLo = 16 << (Bits - 8), kHi = 235 << (Bits - 8);
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 4; ++c) b.px[i][c] = Clamp(b.px[i][c], kLo, kHi);
    }
};

// Studio 12-bit (already clamped) to full 8-bit, all lanes: floor(((v - 256) * 4769 + 32768) / 65536).
template <>
struct BGRAv8_RESCALE<12, kStudio, 8, kFull, 1> : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 4; ++c) b.px[i][c] = ((b.px[i][c] - 256) * 4769 + 32768) >> 16;
    }
};
// Studio 12-bit to full 12-bit, all lanes: floor(((v - 256) * 76590 + 32768) / 65536), which is
// what the two-product 16-bit lane form (2c * 38295 high half plus bit 15 of c * 11054) gives.
template <>
struct BGRAv8_RESCALE<12, kStudio, 12, kFull, 1> : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 4; ++c) b.px[i][c] = int32_t((int64_t(b.px[i][c] - 256) * 76590 + 32768) >> 16);
    }
};

// 10-bit studio to 10-bit full, all lanes: l = max(min(v, 940) - 64, 0) on signed 16-bit values,
// then floor((l * 76534 + 32768) / 65536).
template <>
struct BGRAv8_RESCALE<10, kStudio, 10, kFull, 1> : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 4; ++c) {
                const int32_t v = int32_t(int16_t(uint16_t(b.px[i][c])));
                const int32_t l = std::max(std::min(v, 940) - 64, 0);
                b.px[i][c] = int32_t((int64_t(l) * 76534 + 32768) >> 16);
            }
    }
};
// 10-bit full to 10-bit studio, all lanes: x read as unsigned 16-bit,
// min(65535, floor((x * 56119 + 32768) / 65536) + 64).
template <>
struct BGRAv8_RESCALE<10, kFull, 10, kStudio, 1> : ComponentBase {
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 4; ++c) {
                const int64_t x = uint16_t(b.px[i][c]);
                b.px[i][c] = std::min<int32_t>(65535, int32_t((x * 56119 + 32768) >> 16) + 64);
            }
    }
};

}  // namespace PixelConversion
}  // namespace Vyn
