// The 12-bit RGB rows ("R12B", "R12L", "R12l") as little-endian 16-bit B, G, R, A rows, for the
// vector paths that start from the unpacked values.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "Acceleration.h"
#include "Components.h"
#include "ComponentsHighBit.h"
#include "VectorRows.h"

namespace Vyn {
namespace PixelConversion {

// Rows of whole 8-pixel groups to little-endian 16-bit B, G, R, A (alpha the unpacker's
// constant): the unpacker's values, read straight from the words.
template <bool BigEndian>
inline void UnpackR12Rows(uint32_t width, uint32_t rows, uint8_t* dst, uint32_t dstRowBytes, const uint8_t* src,
                   uint32_t srcRowBytes, uint16_t alpha)
{
    const uint32_t groups = (width + 7) / 8;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* s = src + int64_t(r) * srcRowBytes;
        uint16_t* d = reinterpret_cast<uint16_t*>(dst + int64_t(r) * dstRowBytes);
        for (uint32_t g = 0; g < groups; ++g, s += 36, d += 32) {
            // The words' bits from bit 0 upward are the bytes in little-endian order: two
            // samples per three bytes.
            uint8_t b[36];
            for (int i = 0; i < 36; ++i) b[i] = BigEndian ? s[(i & ~3) + 3 - (i & 3)] : s[i];
            uint16_t v[24];
            for (int m = 0; m < 12; ++m) {
                v[2 * m] = uint16_t(b[3 * m] | (b[3 * m + 1] & 0xf) << 8);
                v[2 * m + 1] = uint16_t(b[3 * m + 1] >> 4 | b[3 * m + 2] << 4);
            }
            for (int p = 0; p < 8; ++p) {  // R, G, B to lanes 2, 1, 0
                d[4 * p] = v[3 * p + 2];
                d[4 * p + 1] = v[3 * p + 1];
                d[4 * p + 2] = v[3 * p];
                d[4 * p + 3] = alpha;
            }
        }
    }
}

// Unpacks the frame band by band into a buffer of its own and hands each band on:
// next(rows, destination of the band's first row, unpacked rows, their row bytes).
template <bool BigEndian, class Next>
void R12Bands(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src, uint32_t srcRowBytes,
              uint16_t alpha, Next&& next)
{
    const uint32_t tempRowBytes = (width + 7) / 8 * 64;
    constexpr uint32_t kRows = 8;  // a few rows at a time keep the unpacked values in the cache
    ForEachBand(height, uint64_t(width) * 8, [&](uint32_t r0, uint32_t r1) {
        std::unique_ptr<uint8_t[]> temp(new uint8_t[size_t(tempRowBytes) * kRows]);
        for (uint32_t r = r0; r < r1; r += kRows) {
            const uint32_t rows = std::min(kRows, r1 - r);
            UnpackR12Rows<BigEndian>(width, rows, temp.get(), tempRowBytes,
                                     static_cast<const uint8_t*>(src) + int64_t(r) * srcRowBytes, srcRowBytes, alpha);
            next(rows, static_cast<uint8_t*>(dst) + int64_t(r) * dstRowBytes, temp.get(), tempRowBytes);
        }
    });
}

// The chains from the unpacked values to bytes or 16-bit words, one Wide16Op each.
template <class Chain>
struct R12WidePath {
    static bool run(uint32_t, uint32_t, void*, uint32_t, const void*, uint32_t) { return false; }
};
template <class Unpack, Wide16Op Op>
struct R12WideRun;
template <class Order, int Alpha, bool BigEndian, Wide16Op Op>
struct R12WideRun<UnpackR12<Order, Alpha, BigEndian>, Op> {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        if (ActiveSimdLevel() == SimdLevel::kScalar) return false;
        R12Bands<BigEndian>(width, height, dst, dstRowBytes, src, srcRowBytes, uint16_t(Alpha),
                            [&](uint32_t rows, uint8_t* d, const uint8_t* temp, uint32_t tempRowBytes) {
                                ConvertFrameFrom16BGRA(Op, width, rows, d, int32_t(dstRowBytes), temp,
                                                       int32_t(tempRowBytes));
                            });
        return true;
    }
};
using R12To8 = BGRAv8_BITDEPTH<-4, 16>;
using R12StudioTo8 = BIND<BGRAv8_CLAMP_TO_STUDIO<12>, BGRAv8_RESCALE<12, kStudio, 8, kFull, 1>>;
template <class U>
struct R12WidePath<BIND<U, R12To8, PACK_BGRAv8_TO_BGRA, ENDIAN_SWAP_PACKED_RGB>> : R12WideRun<U, Wide16Op::kFull8ARGB> {};
template <class U>
struct R12WidePath<BIND<U, R12To8, PACK_BGRAv8_TO_BGRA>> : R12WideRun<U, Wide16Op::kFull8BGRA> {};
template <class U>
struct R12WidePath<BIND<U, R12To8, PACK_BGRAv8_TO_RGBA>> : R12WideRun<U, Wide16Op::kFull8RGBA> {};
template <class U>
struct R12WidePath<BIND<U, BGRAv8_BITDEPTH<4, 16>, InPackerPosition<UNPACK_L64A_TO_BGRAv8>>>
    : R12WideRun<U, Wide16Op::kFull16L64A> {};
template <class U>
struct R12WidePath<BIND<U, R12StudioTo8, PACK_BGRAv8_TO_BGRA>> : R12WideRun<U, Wide16Op::kStudio8BGRA> {};
template <class U>
struct R12WidePath<BIND<U, R12StudioTo8, PACK_BGRAv8_TO_RGBA>> : R12WideRun<U, Wide16Op::kStudio8RGBA> {};
template <class U>
struct R12WidePath<BIND<U, BGRAv8_CLAMP_TO_STUDIO<12>, BGRAv8_RESCALE<12, kStudio, 12, kFull, 1>, BGRAv8_BITDEPTH<4, 12>,
                        PACK_BGRAv8_TO_B64A>> : R12WideRun<U, Wide16Op::kStudio16B64A> {};

}  // namespace PixelConversion
}  // namespace Vyn
