// Shared helpers of the tests of the converters from 8-bit sources: the converter list, the
// exact row lengths they read and write, and buffers that end at an inaccessible page.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "GuardedBuffer.h"
#include "ConvertFrom8Bit.h"

namespace Vyn {
namespace PixelConversion {
namespace test8 {

using ::GuardedBuffer;

struct Converter {
    std::string name;
    ConversionFunction f;
    PixelFormat src, dst;
};

inline std::vector<ConversionEntrySpan> AllRowSpans()
{
    return {ConversionsFrom8UYVY(), ConversionsFrom8UYVYColourspace(), ConversionsFrom8YUY2(),
            ConversionsFrom8BGRX(), ConversionsFrom8RGBA(), ConversionsFrom8RGB()};
}
inline std::vector<ChainVariantSpan> AllChainSpans()
{
    return {ChainsFrom8UYVY(), ChainsFrom8UYVYColourspace(), ChainsFrom8YUY2(),
            ChainsFrom8BGRX(), ChainsFrom8RGBA(), ChainsFrom8RGB()};
}

// Every converter of the 8-bit families: the table rows plus the exported converters that only
// appear as chains (the fixed-flavour 601 <-> 709 forms).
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
    return v;
}

// Bytes a row of `width` pixels is read from.
inline uint32_t SourceRowBytes(PixelFormat f, uint32_t width)
{
    switch (f) {
    case kPixelFormat_2vuy:
    case kPixelFormat_YUY2: return 2 * width;
    case kPixelFormat_RGB3: return 3 * width;
    default: return 4 * width;
    }
}
// Bytes a destination row of `width` pixels receives.
inline uint32_t DestinationRowBytes(PixelFormat f, uint32_t width)
{
    switch (f) {
    case kPixelFormat_2vuy:
    case kPixelFormat_YUY2: return (width + 1) / 2 * 4;
    case kPixelFormat_v210: return (width + 5) / 6 * 16;
    case kPixelFormat_RGB3: return 3 * width;
    default: return 4 * width;
    }
}


inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

inline uint32_t BE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
inline uint32_t LE32(const uint8_t* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

// Converts one picture with tight source rows.
inline std::vector<uint8_t> Convert(ConversionFunction f, PixelFormat src, PixelFormat dst, const std::vector<uint8_t>& image,
                                    uint32_t width, uint32_t height)
{
    const uint32_t dstBytes = DestinationRowBytes(dst, width);
    std::vector<uint8_t> out(size_t(dstBytes) * height);
    f(width, height, out.data(), dstBytes, image.data(), SourceRowBytes(src, width));
    return out;
}

}  // namespace test8
}  // namespace PixelConversion
}  // namespace Vyn
