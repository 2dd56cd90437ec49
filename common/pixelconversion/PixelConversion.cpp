// Format geometry, the copying converter and library-wide queries.
#include "PixelConversion.h"

#include <cstring>

#include "ConvertFrom8BGRA.h"

namespace Vyn {
namespace PixelConversion {

// Callers must test for the {0, 0} of the default case before dividing by groupPixels, as
// RowBytesFor does.
FormatLayout LayoutOf(PixelFormat format)
{
    switch (format) {
    case kPixelFormat_2vuy:
    case kPixelFormat_YUY2:
        return {2, 4};
    case kPixelFormat_v210:
        // Six 4:2:2 pixels carry 12 samples, packed three to a 32-bit word, hence four words.
        return {6, 16};
    case kPixelFormat_v212:
    case kPixelFormat_v216:
    case kPixelFormat_ay10:
        return {2, 8};
    case kPixelFormat_RGB3:
        return {1, 3};
    case kPixelFormat_A04L:
    case kPixelFormat_A04l:
    case kPixelFormat_b64a:
    case kPixelFormat_L64A:
    case kPixelFormat_l64a:
        return {1, 8};
    case kPixelFormat_R12B:
    case kPixelFormat_R12L:
    case kPixelFormat_R12l:
        // 8 pixels of 36 bits make 288 bits, which end exactly on the ninth 32-bit word.
        return {8, 36};
    case kPixelFormat_ARGB:
    case kPixelFormat_vRGB:
    case kPixelFormat_BGRA:
    case kPixelFormat_BGRv:
    case kPixelFormat_BGRX:
    case kPixelFormat_RGBA:
    case kPixelFormat_R210:
    case kPixelFormat_r210:
    case kPixelFormat_R10B:
    case kPixelFormat_R10b:
    case kPixelFormat_R10L:
    case kPixelFormat_R10l:
    case kPixelFormat_R10A:
        return {1, 4};
    default:
        return {0, 0};
    }
}

uint64_t RowBytesFor(PixelFormat format, uint32_t width)
{
    const FormatLayout l = LayoutOf(format);
    if (l.groupPixels == 0) return 0;
    // Widening before the addition keeps a width near the 32-bit limit from wrapping. The division
    // must come before the multiplication to round up to whole groups: 1280 pixels of v210 give
    // 1285 / 6 = 214 groups, 3424 bytes.
    return (uint64_t(width) + l.groupPixels - 1) / l.groupPixels * l.groupBytes;
}

void CopyWithoutConversion(uint32_t, uint32_t height, void* destination, uint32_t destinationRowBytes,
                           const void* source, uint32_t sourceRowBytes)
{
    // The smaller stride bounds what each row may hold on both sides.
    const size_t n = destinationRowBytes < sourceRowBytes ? destinationRowBytes : sourceRowBytes;
    uint8_t* d = static_cast<uint8_t*>(destination);
    const uint8_t* s = static_cast<const uint8_t*>(source);
    for (uint32_t r = 0; r < height; ++r) {
        // Rows must not overlap, as memcpy requires. With strides of 16 and 12 bytes, 12 are
        // copied and the destination's last 4 stay untouched.
        if (n) std::memcpy(d, s, n);
        d += destinationRowBytes;
        s += sourceRowBytes;
    }
}

bool ConvertsInPlace(ConversionFunction converter)
{
    // Membership is by function address.
    for (ConversionFunction f : InPlaceConvertersFrom8BGRA())
        if (f == converter) return true;
    return false;
}

}  // namespace PixelConversion
}  // namespace Vyn
