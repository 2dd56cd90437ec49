// Converters from the 8-bit sources "2vuy" (8YUV422), "YUY2" (8YUY422), "BGRX" (8BGRX_FULL),
// "RGBA" (8RGBA_FULL) and "RGB3" (8RGB_FULL), one source unit per source layout, and the 8-bit
// 4:2:2 colour-space conversions.
//
// Row lengths: a "2vuy" or "YUY2" source row is read for exactly 2 x width bytes (a partial last
// pair with zero bytes after it); "ay10" rows receive exactly 4 x width bytes; "2vuy" and "YUY2"
// rows ceil(width / 2) x 4; "v210" rows ceil(width / 6) x 16.
#pragma once

#include "ConverterFamily.h"
#include "PixelConversion.h"

namespace Vyn {
namespace PixelConversion {

// Declares the 8-bit-source converters from per-family name lists, so they share one signature and
// a table row can hold a pointer to whichever it needs. A caller reaches a converter by name or
// through the spans a family hands out: conversion rows pair formats and colour spaces with a
// function, and chain rows describe the conversions built from a BIND chain. Nothing is returned,
// so a converter has no way to report failure. Row bytes travel as uint32_t, yet the row loops
// that step through frames here read them as int32_t, which is how a bottom-up frame passes its
// negative stride.
#define VYN_PC_DECLARE_CONVERTER8(name)                                                       \
    void name(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes, \
              const void* source, uint32_t sourceRowBytes);

// "2vuy" sources.
#define VYN_PC_UYVY_CONVERTERS(X)                                                             \
    X(Convert_8YUV422_To_8YUY422) X(Convert_8YUV422_To_10YUV422_LE) X(Convert_8YUV422_TO_10YUVA422_BE) \
    X(Convert_8YUV422_SD_To_8ARGB_FULL) X(Convert_8YUV422_HD_To_8ARGB_FULL)                    \
    X(Convert_8YUV422_SD_To_8BGRA_FULL) X(Convert_8YUV422_HD_To_8BGRA_FULL) X(Convert_8YUV422_2020_To_8BGRA_FULL) \
    X(Convert_8YUV422_SD_To_8RGBA_FULL) X(Convert_8YUV422_HD_To_8RGBA_FULL)                    \
    X(Convert_8YUV422_SD_To_8RGB_FULL) X(Convert_8YUV422_HD_To_8RGB_FULL)                      \
    X(Convert_8YUV422_SD_To_10XRGB_BE_SMPTE) X(Convert_8YUV422_HD_To_10XRGB_BE_SMPTE)          \
    X(Convert_8YUV422_2020_To_10XRGB_BE_SMPTE)                                                 \
    X(Convert_8YUV422_SD_To_10XRGB_BE_FULL) X(Convert_8YUV422_HD_To_10XRGB_BE_FULL)            \
    X(Convert_8YUV422_SD_To_10RGBX_LE_SMPTE) X(Convert_8YUV422_HD_To_10RGBX_LE_SMPTE)          \
    X(Convert_8YUV422_2020_To_10RGBX_LE_SMPTE)                                                 \
    X(Convert_8YUV422_SD_To_10RGBX_BE_SMPTE) X(Convert_8YUV422_HD_To_10RGBX_BE_SMPTE)          \
    X(Convert_8YUV422_2020_To_10RGBX_BE_SMPTE)                                                 \
    X(Convert_8YUV422_SD_To_10RGBX_LE_FULL) X(Convert_8YUV422_HD_To_10RGBX_LE_FULL)            \
    X(Convert_8YUV422_2020_To_10RGBX_LE_FULL)                                                  \
    X(Convert_8YUV422_SD_To_10RGBX_BE_FULL) X(Convert_8YUV422_HD_To_10RGBX_BE_FULL)            \
    X(Convert_8YUV422_2020_To_10RGBX_BE_FULL)                                                  \
    X(Convert_8YUV422_SD_To_10RGBA_BE_FULL) X(Convert_8YUV422_HD_To_10RGBA_BE_FULL)
// "2vuy" sources with a change of primaries.
#define VYN_PC_UYVY_COLOURSPACE_CONVERTERS(X)                                                 \
    X(Convert_8YUV422_HD_To_8YUY422_SD) X(Convert_8YUV422_709_To_8YUV422_601)                  \
    X(Convert_8YUV422_601_To_8YUV422_709) X(Convert_8YUV422_709_To_8YUV422_PAL601)             \
    X(Convert_8YUV422_709_To_8YUV422_NTSC601) X(Convert_8YUV422_PAL601_To_8YUV422_709)         \
    X(Convert_8YUV422_NTSC601_To_8YUV422_709) X(Convert_8YUV422_601_To_8BGRA_FULL_709)         \
    X(Convert_8YUV422_601_To_8RGBA_FULL_709) X(Convert_8YUV422_2020_To_8BGRA_FULL_709)         \
    X(Convert_8YUV422_2020_To_8RGBA_FULL_709)
// "YUY2" sources.
#define VYN_PC_YUY2_CONVERTERS(X) X(Convert_8YUY422_To_8YUV422) X(Convert_8YUY422_SD_To_8YUV422_HD)
// "BGRX" sources.
#define VYN_PC_BGRX_CONVERTERS(X) \
    X(Convert_8BGRX_FULL_To_10YUVA422_BE_SMPTE_SD) X(Convert_8BGRX_FULL_To_10YUVA422_BE_SMPTE_HD)
// "RGBA" sources.
#define VYN_PC_RGBA_CONVERTERS(X)                                                             \
    X(Convert_8RGBA_FULL_To_10YUVA422_BE_SMPTE_SD) X(Convert_8RGBA_FULL_To_10YUVA422_BE_SMPTE_HD) \
    X(Convert_8RGBA_FULL_To_8YUV422_SD) X(Convert_8RGBA_FULL_To_8YUV422_HD)                    \
    X(Convert_8RGBA_FULL_To_10YUV422_LE_SD) X(Convert_8RGBA_FULL_To_10YUV422_LE_HD)            \
    X(Convert_8RGBA_FULL_To_8ARGB_FULL) X(Convert_8RGBA_FULL_To_8RGB_FULL) X(Convert_8RGBA_FULL_To_8BGRA_FULL) \
    X(Convert_8RGBA_FULL_To_10XRGB_BE_SMPTE) X(Convert_8RGBA_FULL_To_10XRGB_BE_FULL)           \
    X(Convert_8RGBA_FULL_To_10RGBX_LE_SMPTE) X(Convert_8RGBA_FULL_To_10RGBX_BE_SMPTE)          \
    X(Convert_8RGBA_FULL_To_10RGBX_LE_FULL) X(Convert_8RGBA_FULL_To_10RGBX_BE_FULL)            \
    X(Convert_8RGBA_FULL_To_10RGBA_BE_FULL)
// "RGB3" sources.
#define VYN_PC_RGB3_CONVERTERS(X)                                                             \
    X(Convert_8RGB_FULL_To_8YUV422_SD) X(Convert_8RGB_FULL_To_8YUV422_HD)                      \
    X(Convert_8RGB_FULL_To_10YUV422_LE_SD) X(Convert_8RGB_FULL_To_10YUV422_LE_HD)              \
    X(Convert_8RGB_FULL_To_8ARGB_FULL) X(Convert_8RGB_FULL_To_8RGBA_FULL) X(Convert_8RGB_FULL_To_8BGRA_FULL) \
    X(Convert_8RGB_FULL_To_10XRGB_BE_SMPTE) X(Convert_8RGB_FULL_To_10XRGB_BE_FULL)             \
    X(Convert_8RGB_FULL_To_10RGBX_LE_SMPTE) X(Convert_8RGB_FULL_To_10RGBX_BE_SMPTE)            \
    X(Convert_8RGB_FULL_To_10RGBX_LE_FULL) X(Convert_8RGB_FULL_To_10RGBX_BE_FULL)              \
    X(Convert_8RGB_FULL_To_10RGBA_BE_FULL)

// Running a list through the declaring macro gives one prototype per name. The lists have to stay
// in step with the X lists in the source units: a name found only here compiles and then fails to
// link once it is used, while a converter defined without a name here cannot be called by other
// units. Changing the parameter types in only one of the two places creates an overload instead of
// an error at the definition.
VYN_PC_UYVY_CONVERTERS(VYN_PC_DECLARE_CONVERTER8)
VYN_PC_UYVY_COLOURSPACE_CONVERTERS(VYN_PC_DECLARE_CONVERTER8)
VYN_PC_YUY2_CONVERTERS(VYN_PC_DECLARE_CONVERTER8)
VYN_PC_BGRX_CONVERTERS(VYN_PC_DECLARE_CONVERTER8)
VYN_PC_RGBA_CONVERTERS(VYN_PC_DECLARE_CONVERTER8)
VYN_PC_RGB3_CONVERTERS(VYN_PC_DECLARE_CONVERTER8)

// Conversion table rows of each family, and the chains behind its engine entry points.
ConversionEntrySpan ConversionsFrom8UYVY();
// Holds 30 rows against 31 in the conversion span, because the byte swap
// Convert_8YUV422_To_8YUY422 is a hand-written loop and has no chain to describe. The two spans of
// a family therefore cannot be walked by a common index.
ChainVariantSpan ChainsFrom8UYVY();
ConversionEntrySpan ConversionsFrom8UYVYColourspace();
ChainVariantSpan ChainsFrom8UYVYColourspace();
ConversionEntrySpan ConversionsFrom8YUY2();
ChainVariantSpan ChainsFrom8YUY2();
// Two rows, both ending in "ay10": colour space 0 with the 601 policy and colour space 1 with the
// 709 policy.
ConversionEntrySpan ConversionsFrom8BGRX();
ChainVariantSpan ChainsFrom8BGRX();
// Sixteen rows: ten chain conversions first, then four platform Y'CbCr conversions and two
// platform 10-bit RGB ones.
ConversionEntrySpan ConversionsFrom8RGBA();
// Covers just the ten chain conversions; the six that call a platform routine appear only in the
// conversion span.
ChainVariantSpan ChainsFrom8RGBA();
// Fourteen rows. The Y'CbCr ones carry colour space 0 or 1, and the RGB ones are marked
// unspecified on both sides because no matrix is applied.
ConversionEntrySpan ConversionsFrom8RGB();
// Fourteen rows in the same order as the conversion span, since both come from one list.
ChainVariantSpan ChainsFrom8RGB();

}  // namespace PixelConversion
}  // namespace Vyn
