// What each converter source unit exposes besides its entry points: its rows of the conversion
// table, the chains behind its engine entry points (for tests that compare the two engine modes),
// and the converters that may run in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "PixelConversion.h"

namespace Vyn {
namespace PixelConversion {

using TransformApply = void (*)(const void* src, int32_t srcRowBytes, void* dst, int32_t dstRowBytes,
                                uint32_t width, uint32_t height);

// One chain of an engine entry point. Entry points that pick a chain by frame height list one
// variant per chain; `height` is then the height that selects it (0: any height).
struct ChainVariant {
    const char* name;
    ConversionFunction converter;
    PixelFormat sourceFormat;
    PixelFormat destinationFormat;
    uint32_t pixelsPerBlock;
    uint32_t height;
    TransformApply mode3;
    TransformApply mode7;
};

struct ChainVariantSpan {
    const ChainVariant* variants;
    size_t count;
    const ChainVariant* begin() const { return variants; }
    const ChainVariant* end() const { return variants + count; }
};

}  // namespace PixelConversion
}  // namespace Vyn
