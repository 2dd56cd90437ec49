// Shared helpers of the tests of the converters from "ay10", "v212", "v216", 8-bit ARGB, "v210"
// and the 10-bit RGB words: the converter lists and word access. Guarded buffers and random
// pictures come from the 8-bit fixtures.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "ConvertFrom10Bit.h"
#include "Fixtures8Bit.h"

namespace Vyn {
namespace PixelConversion {
namespace test10 {

using test8::Converter;
using test8::GuardedBuffer;
using test8::RandomBytes;

inline std::vector<ConversionEntrySpan> AllRowSpans()
{
    return {ConversionsFromYUVA(), ConversionsFromV21x(), ConversionsFromARGB(), ConversionsFromV210(),
            ConversionsFrom10RGBXBE(), ConversionsFrom10RGBXLE(), ConversionsFrom10XRGB()};
}
inline std::vector<ChainVariantSpan> AllChainSpans()
{
    return {ChainsFromYUVA(), ChainsFromV21x(), ChainsFromARGB(), ChainsFromV210(),
            ChainsFrom10RGBXBE(), ChainsFrom10RGBXLE(), ChainsFrom10XRGB()};
}

// Every entry point of these families: the table rows, then those that only appear as chains,
// then the two with neither.
inline std::vector<Converter> AllConverters()
{
    std::vector<Converter> v;
    std::set<ConversionFunction> seen;
    for (const ConversionEntrySpan& s : AllRowSpans())
        for (const ConversionEntry& e : s)
            if (seen.insert(e.converter).second) v.push_back({e.name, e.converter, e.sourceFormat, e.destinationFormat});
    for (const ChainVariantSpan& s : AllChainSpans())
        for (const ChainVariant& c : s)
            if (seen.insert(c.converter).second) v.push_back({c.name, c.converter, c.sourceFormat, c.destinationFormat});
    if (seen.insert(&Convert_8ARGB_FULL_To_8BGRA_FULL_Scalar).second)
        v.push_back({"Convert_8ARGB_FULL_To_8BGRA_FULL_Scalar", &Convert_8ARGB_FULL_To_8BGRA_FULL_Scalar,
                     kPixelFormat_ARGB, kPixelFormat_BGRA});
    return v;
}

inline uint32_t RowBytes(PixelFormat f, uint32_t width) { return uint32_t(RowBytesFor(f, width)); }

using test8::BE32;
using test8::LE32;
inline void PutBE32(uint8_t* p, uint32_t w)
{
    p[0] = uint8_t(w >> 24); p[1] = uint8_t(w >> 16); p[2] = uint8_t(w >> 8); p[3] = uint8_t(w);
}
inline void PutLE32(uint8_t* p, uint32_t w)
{
    p[0] = uint8_t(w); p[1] = uint8_t(w >> 8); p[2] = uint8_t(w >> 16); p[3] = uint8_t(w >> 24);
}

// One row of "v210" from per-pixel luma and per-pair chroma (missing samples are 0).
inline std::vector<uint8_t> PackV210(const std::vector<int>& y, const std::vector<int>& cb, const std::vector<int>& cr)
{
    const size_t groups = (y.size() + 5) / 6;
    std::vector<uint8_t> o(groups * 16);
    auto Y = [&](size_t i) { return uint32_t(i < y.size() ? y[i] : 0); };
    auto B = [&](size_t k) { return uint32_t(k < cb.size() ? cb[k] : 0); };
    auto R = [&](size_t k) { return uint32_t(k < cr.size() ? cr[k] : 0); };
    for (size_t g = 0; g < groups; ++g) {
        const size_t p = 6 * g, k = 3 * g;
        PutLE32(&o[16 * g], B(k) | Y(p) << 10 | R(k) << 20);
        PutLE32(&o[16 * g + 4], Y(p + 1) | B(k + 1) << 10 | Y(p + 2) << 20);
        PutLE32(&o[16 * g + 8], R(k + 1) | Y(p + 3) << 10 | B(k + 2) << 20);
        PutLE32(&o[16 * g + 12], Y(p + 4) | R(k + 2) << 10 | Y(p + 5) << 20);
    }
    return o;
}
// The samples of a "v210" row: y per pixel, cb / cr per pair.
struct V210Samples {
    std::vector<int> y, cb, cr;
};
inline V210Samples UnpackV210(const uint8_t* row, uint32_t width)
{
    V210Samples s;
    for (uint32_t g = 0; g < (width + 5) / 6; ++g) {
        uint32_t w[4];
        for (int i = 0; i < 4; ++i) w[i] = LE32(row + 16 * g + 4 * i);
        auto f = [](uint32_t v, int k) { return int((v >> (10 * k)) & 0x3ff); };
        s.cb.insert(s.cb.end(), {f(w[0], 0), f(w[1], 1), f(w[2], 2)});
        s.cr.insert(s.cr.end(), {f(w[0], 2), f(w[2], 0), f(w[3], 1)});
        s.y.insert(s.y.end(), {f(w[0], 1), f(w[1], 0), f(w[1], 2), f(w[2], 1), f(w[3], 0), f(w[3], 2)});
    }
    return s;
}

}  // namespace test10
}  // namespace PixelConversion
}  // namespace Vyn
