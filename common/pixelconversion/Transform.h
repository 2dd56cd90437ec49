// Block transform engine.
//
// A chain is an unpacker (reads one source block into a Block), zero or more converters (work on
// the Block) and a packer (writes one destination block). Transform<P, Chain, Mode>::apply walks
// the frame row by row and each row P pixels at a time. Mode 3 converts whole blocks only; mode 7
// then converts a partial last block through zero-filled block-sized temporaries, so no byte
// beyond a row's whole groups is read or written.
//
// The lanes are computed one by one in plain C++; the arithmetic of every component is the
// lane arithmetic of the 128-bit forms (16- and 32-bit integer lanes, single-precision floats).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "Acceleration.h"
#include "PixelConversion.h"

namespace Vyn {
namespace PixelConversion {

// The values that pass between the components of one block of P pixels. Which fields are live
// depends on the representation the chain is in:
//   BGRAv8 / RGBv4 / RGBv8: px[i] = B, G, R, A (RGB forms carry no alpha; px[i][3] is unused)
//   UYVYv8: y[i] per pixel, cb[k], cr[k] per pixel pair
//   UYVY444v8: y[i], u[i], v[i] per pixel (chroma for every pixel)
//   YUVA: y[i], a[i] per pixel, cb[k], cr[k] per pixel pair
template <unsigned P>
struct Block {
    static constexpr unsigned kPixels = P;
    static constexpr unsigned kPairs = (P + 1) / 2;
    int32_t px[P][4];
    int32_t y[P];
    int32_t a[P];
    int32_t u[P];
    int32_t v[P];
    int32_t cb[kPairs];
    int32_t cr[kPairs];
    // Readable source bytes from the start of this block's source (at least Sb, more when the
    // row continues in place); unpackers that look ahead into the next block check it.
    uint64_t srcAvailable;
};

enum { kB = 0, kG = 1, kR = 2, kA = 3 };

// Component kinds. Unpackers and packers state their memory layout's packing group.
struct ComponentBase {
    static constexpr bool kIsUnpacker = false;
    static constexpr bool kIsPacker = false;
    void resetRow() {}
};
template <uint32_t GroupPixels, uint32_t GroupBytes>
struct UnpackerBase : ComponentBase {
    static constexpr bool kIsUnpacker = true;
    static constexpr FormatLayout kSrcLayout{GroupPixels, GroupBytes};
};
template <uint32_t GroupPixels, uint32_t GroupBytes>
struct PackerBase : ComponentBase {
    static constexpr bool kIsPacker = true;
    static constexpr FormatLayout kDstLayout{GroupPixels, GroupBytes};
};

// BIND: applies its components in the order written; nestable, and itself a component.
template <class... C>
struct BIND {
    std::tuple<C...> parts;

    using First = std::tuple_element_t<0, std::tuple<C...>>;
    using Last = std::tuple_element_t<sizeof...(C) - 1, std::tuple<C...>>;
    static constexpr bool kIsUnpacker = First::kIsUnpacker;
    static constexpr bool kIsPacker = Last::kIsPacker;

    void resetRow()
    {
        std::apply([](auto&... c) { (c.resetRow(), ...); }, parts);
    }
    template <unsigned P>
    void run(const uint8_t* src, Block<P>& b, uint8_t* dst)
    {
        std::apply([&](auto&... c) { (c.run(src, b, dst), ...); }, parts);
    }
};
template <class... C> using BIND3 = BIND<C...>;
template <class... C> using BIND4 = BIND<C...>;
template <class... C> using BIND5 = BIND<C...>;
template <class... C> using BIND6 = BIND<C...>;
template <class... C> using BIND7 = BIND<C...>;

namespace engine {
template <class C, class = void>
struct SrcLayoutOf {
    static constexpr FormatLayout value = C::kSrcLayout;
};
template <class... C>
struct SrcLayoutOf<BIND<C...>> {
    static constexpr FormatLayout value =
        SrcLayoutOf<typename BIND<C...>::First>::value;
};
template <class C, class = void>
struct DstLayoutOf {
    static constexpr FormatLayout value = C::kDstLayout;
};
template <class... C>
struct DstLayoutOf<BIND<C...>> {
    static constexpr FormatLayout value =
        DstLayoutOf<typename BIND<C...>::Last>::value;
};
constexpr uint64_t BytesFor(FormatLayout l, uint64_t pixels)
{
    return (pixels + l.groupPixels - 1) / l.groupPixels * l.groupBytes;
}
}  // namespace engine

template <unsigned P, class Chain, int Mode, int Prefetch = 8>
struct Transform {
    static_assert(Mode == 3 || Mode == 7, "mode 3 or 7");
    static_assert(Chain::kIsUnpacker && Chain::kIsPacker, "a chain starts with an unpacker and ends with a packer");
    static constexpr FormatLayout kSrc = engine::SrcLayoutOf<Chain>::value;
    static constexpr FormatLayout kDst = engine::DstLayoutOf<Chain>::value;
    static_assert(P % kSrc.groupPixels == 0 && P % kDst.groupPixels == 0,
                  "a block holds whole packing groups");
    static constexpr uint32_t kP = P;
    static constexpr uint32_t Sb = uint32_t(engine::BytesFor(kSrc, P));
    static constexpr uint32_t Db = uint32_t(engine::BytesFor(kDst, P));

    static void apply(const void* src, int32_t srcRowBytes, void* dst, int32_t dstRowBytes,
                      uint32_t width, uint32_t height)
    {
        Chain chain{};
        applyWith(chain, src, srcRowBytes, dst, dstRowBytes, width, height);
    }

    // As apply, with a chain the caller has built (components with run-time parameters).
    static void applyWith(Chain& chain, const void* src, int32_t srcRowBytes, void* dst,
                          int32_t dstRowBytes, uint32_t width, uint32_t height)
    {
        if (int32_t(height) <= 0 || width == 0) return;
        const uint32_t n = width / P;
        uint64_t srcTail = 0, dstTail = 0, srcBytes = 0;
        const bool partial = Mode == 7 && (width % P) != 0;
        srcBytes = engine::BytesFor(kSrc, width);
        if (partial) {
            const uint64_t dstBytes = engine::BytesFor(kDst, width);
            srcTail = srcBytes < uint64_t(n + 1) * Sb ? srcBytes - uint64_t(n) * Sb : 0;
            dstTail = dstBytes < uint64_t(n + 1) * Db ? dstBytes - uint64_t(n) * Db : 0;
        }
        const uint8_t* s0 = static_cast<const uint8_t*>(src);
        uint8_t* d0 = static_cast<uint8_t*>(dst);
        // Each band runs its own copy of the chain; rows are independent.
        ForEachBand(height, std::max(srcBytes, engine::BytesFor(kDst, width)), [&](uint32_t r0, uint32_t r1) {
            Chain bandChain = chain;
            rows(bandChain, s0, srcRowBytes, d0, dstRowBytes, r0, r1, n, partial, srcBytes, srcTail, dstTail);
        });
    }

private:
    static void rows(Chain& chain, const uint8_t* s0, int32_t srcRowBytes, uint8_t* d0, int32_t dstRowBytes,
                     uint32_t r0, uint32_t r1, uint32_t n, bool partial, uint64_t srcBytes, uint64_t srcTail,
                     uint64_t dstTail)
    {
        for (uint32_t r = r0; r < r1; ++r) {
            const uint8_t* s = s0 + int64_t(r) * int64_t(srcRowBytes);
            uint8_t* d = d0 + int64_t(r) * int64_t(dstRowBytes);
            chain.resetRow();
            Block<P> b;
            for (uint32_t k = 0; k < n; ++k) {
                const uint8_t* sb = s + uint64_t(k) * Sb;
                for (uint32_t off = 0; off < Sb; off += 64)
                    __builtin_prefetch(sb + uint64_t(Prefetch) * Sb + off, 0, 0);
                b.srcAvailable = srcBytes - uint64_t(k) * Sb;
                chain.run(sb, b, d + uint64_t(k) * Db);
            }
            if (partial) {
                alignas(16) uint8_t srcTemp[Sb];
                alignas(16) uint8_t dstTemp[Db];
                const uint8_t* sb = s + uint64_t(n) * Sb;
                if (srcTail > 0) {
                    std::memset(srcTemp, 0, Sb);
                    std::memcpy(srcTemp, sb, size_t(srcTail));
                    sb = srcTemp;
                    b.srcAvailable = Sb;
                } else {
                    b.srcAvailable = srcBytes - uint64_t(n) * Sb;
                }
                uint8_t* db = dstTail > 0 ? dstTemp : d + uint64_t(n) * Db;
                chain.run(sb, b, db);
                if (dstTail > 0) std::memcpy(d + uint64_t(n) * Db, dstTemp, size_t(dstTail));
            }
        }
    }
};

// The entry-point rule: mode 7 when width is not a multiple of P, mode 3 otherwise.
template <unsigned P, class Chain>
inline void RunChain(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes,
                     const void* src, uint32_t srcRowBytes)
{
    if (width % P != 0)
        Transform<P, Chain, 7>::apply(src, int32_t(srcRowBytes), dst, int32_t(dstRowBytes), width, height);
    else
        Transform<P, Chain, 3>::apply(src, int32_t(srcRowBytes), dst, int32_t(dstRowBytes), width, height);
}

// Little helpers for packers and unpackers.
inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int32_t SatS16(int32_t v) { return Clamp(v, -32768, 32767); }
inline void StoreBE32(uint8_t* p, uint32_t w)
{
    p[0] = uint8_t(w >> 24); p[1] = uint8_t(w >> 16); p[2] = uint8_t(w >> 8); p[3] = uint8_t(w);
}
inline void StoreLE32(uint8_t* p, uint32_t w)
{
    p[0] = uint8_t(w); p[1] = uint8_t(w >> 8); p[2] = uint8_t(w >> 16); p[3] = uint8_t(w >> 24);
}
inline void StoreLE16(uint8_t* p, uint32_t w)
{
    p[0] = uint8_t(w); p[1] = uint8_t(w >> 8);
}
// Floor division by 2^s for signed values (arithmetic shift).
inline int32_t Shr(int64_t v, int s) { return int32_t(v >> s); }

}  // namespace PixelConversion
}  // namespace Vyn
