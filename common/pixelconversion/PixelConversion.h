// Pixel formats, colour spaces and the converter signature of the pixel conversion library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vyn {
namespace PixelConversion {

// A pixel format is a four-character code read big-endian ("2vuy" is 0x32767579), or 32 for
// 8-bit ARGB. Case matters: "R10B" and "R10b" are different formats.
using PixelFormat = uint32_t;
// 0 Rec.601, 1 Rec.709, 2 Rec.2020, "unsp" unspecified.
using Colorspace = uint32_t;

constexpr uint32_t FourCC(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

enum : PixelFormat {
    kPixelFormat_2vuy = FourCC("2vuy"),  // 8YUV422
    kPixelFormat_YUY2 = FourCC("YUY2"),  // 8YUY422
    kPixelFormat_v210 = FourCC("v210"),  // 10YUV422_LE
    kPixelFormat_v212 = FourCC("v212"),  // 12YUV422_LE
    kPixelFormat_v216 = FourCC("v216"),  // 16YUV422_LE
    kPixelFormat_ay10 = FourCC("ay10"),  // 10YUVA422_BE_SMPTE
    kPixelFormat_ARGB = 32,              // 8ARGB_FULL
    kPixelFormat_vRGB = FourCC("vRGB"),  // 8ARGB_SMPTE
    kPixelFormat_BGRA = FourCC("BGRA"),  // 8BGRA_FULL
    kPixelFormat_BGRv = FourCC("BGRv"),  // 8BGRA_SMPTE
    kPixelFormat_BGRX = FourCC("BGRX"),  // 8BGRX_FULL
    kPixelFormat_RGBA = FourCC("RGBA"),  // 8RGBA_FULL
    kPixelFormat_RGB3 = FourCC("RGB3"),  // 8RGB_FULL
    kPixelFormat_R210 = FourCC("R210"),  // 10XRGB_BE_FULL
    kPixelFormat_r210 = FourCC("r210"),  // 10XRGB_BE_SMPTE
    kPixelFormat_R10B = FourCC("R10B"),  // 10RGBX_BE_FULL
    kPixelFormat_R10b = FourCC("R10b"),  // 10RGBX_BE_SMPTE
    kPixelFormat_R10L = FourCC("R10L"),  // 10RGBX_LE_FULL
    kPixelFormat_R10l = FourCC("R10l"),  // 10RGBX_LE_SMPTE
    kPixelFormat_R10A = FourCC("R10A"),  // 10RGBA_BE_FULL
    kPixelFormat_A04L = FourCC("A04L"),  // 10BGRA_LE_FULL
    kPixelFormat_A04l = FourCC("A04l"),  // 10BGRA_LE_SMPTE
    kPixelFormat_R12B = FourCC("R12B"),  // 12RGB_BE_FULL
    kPixelFormat_R12L = FourCC("R12L"),  // 12RGB_LE_FULL
    kPixelFormat_R12l = FourCC("R12l"),  // 12RGB_LE_SMPTE
    kPixelFormat_b64a = FourCC("b64a"),  // 16ARGB_BE_FULL
    kPixelFormat_L64A = FourCC("L64A"),  // 16ARGB_LE_FULL
    kPixelFormat_l64a = FourCC("l64a"),  // 16ARGB_LE_SMPTE
};

enum : Colorspace {
    kColorspace_Rec601 = 0,
    kColorspace_Rec709 = 1,
    kColorspace_Rec2020 = 2,
    kColorspace_Unspecified = FourCC("unsp"),
};

// Memory geometry of a format: a row of w pixels occupies ceil(w / groupPixels) groups of
// groupBytes each. Unknown formats give {0, 0}.
struct FormatLayout {
    uint32_t groupPixels;
    uint32_t groupBytes;
};
FormatLayout LayoutOf(PixelFormat format);
// Bytes that width pixels occupy in a row of the format (whole groups), 0 for unknown formats.
uint64_t RowBytesFor(PixelFormat format, uint32_t width);

// Converter: (width, height, destination, destination row bytes, source, source row bytes).
// Rows go first to last; a converter reads and writes only the whole groups that width pixels
// occupy, keeps no state, validates nothing and cannot fail.
using ConversionFunction = void (*)(uint32_t width, uint32_t height, void* destination,
                                    uint32_t destinationRowBytes, const void* source,
                                    uint32_t sourceRowBytes);

// Copies height rows unchanged, ignoring width. Each row copies the smaller of the two row byte
// counts, so a destination stride larger than the source stride never over-reads the source.
void CopyWithoutConversion(uint32_t width, uint32_t height, void* destination,
                           uint32_t destinationRowBytes, const void* source,
                           uint32_t sourceRowBytes);

// One row of the conversion table. The colour-space pair is either ("unsp", "unsp"), serving any
// one colour space, or two explicit values 0, 1 or 2.
struct ConversionEntry {
    PixelFormat sourceFormat;
    Colorspace sourceColorspace;
    PixelFormat destinationFormat;
    Colorspace destinationColorspace;
    ConversionFunction converter;
    const char* name;
};

// A family's rows: each converter source unit exposes one span; the lookup scans them all.
struct ConversionEntrySpan {
    const ConversionEntry* entries;
    size_t count;
    const ConversionEntry* begin() const { return entries; }
    const ConversionEntry* end() const { return entries + count; }
};

}  // namespace PixelConversion
}  // namespace Vyn
