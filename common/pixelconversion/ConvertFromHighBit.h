// Converters from the wide RGB sources: "A04L"/"A04l" (10BGRA_LE_FULL / _SMPTE, Rec.709 to
// Rec.2020 only), packed 12-bit "R12B", "R12L" (12RGB_BE_FULL, 12RGB_LE_FULL) and "R12l"
// (12RGB_LE_SMPTE), and 16-bit "b64a" (16ARGB_BE_FULL).
//
// Row lengths: a 12-bit row is read and written in whole 36-byte groups of 8 pixels; "A04L",
// "A04l" and "b64a" rows are 8 bytes per pixel.
#pragma once

#include "ConverterFamily.h"
#include "PixelConversion.h"

namespace Vyn {
namespace PixelConversion {

#define VYN_PC_DECLARE_CONVERTER_HB(name)                                                     \
    void name(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes, \
              const void* source, uint32_t sourceRowBytes);

#define VYN_PC_12RGB_FULL_CONVERTERS(X, E)                                                    \
    X(Convert_12RGB_##E##_FULL_To_8YUV422_SD) X(Convert_12RGB_##E##_FULL_To_8YUV422_HD)        \
    X(Convert_12RGB_##E##_FULL_To_10YUV422_LE_SD) X(Convert_12RGB_##E##_FULL_To_10YUV422_LE_HD) \
    X(Convert_12RGB_##E##_FULL_To_8ARGB_FULL) X(Convert_12RGB_##E##_FULL_To_8BGRA_FULL)        \
    X(Convert_12RGB_##E##_FULL_To_8RGBA_FULL) X(Convert_12RGB_##E##_FULL_To_16ARGB_LE_FULL)    \
    X(Convert_12RGB_##E##_FULL_2020_To_8BGRA_FULL_709) X(Convert_12RGB_##E##_FULL_2020_To_8RGBA_FULL_709)
#define VYN_PC_12RGB_STUDIO_CONVERTERS(X)                                                     \
    X(Convert_12RGB_LE_SMPTE_To_8BGRA_FULL) X(Convert_12RGB_LE_SMPTE_To_8RGBA_FULL)            \
    X(Convert_12RGB_LE_SMPTE_To_16ARGB_BE_FULL) X(Convert_12RGB_LE_SMPTE_2020_To_8BGRA_FULL_709) \
    X(Convert_12RGB_LE_SMPTE_2020_To_8RGBA_FULL_709)
#define VYN_PC_16ARGB_CONVERTERS(X)                                                           \
    X(Convert_16ARGB_BE_FULL_To_8BGRA_FULL) X(Convert_16ARGB_BE_FULL_To_12RGB_BE_FULL)         \
    X(Convert_16ARGB_BE_FULL_To_12RGB_LE_FULL)
#define VYN_PC_10BGRA_CONVERTERS(X)                                                           \
    X(Convert_10BGRA_LE_FULL_709_To_10RGBX_LE_FULL_2020)                                       \
    X(Convert_10BGRA_LE_FULL_709_To_10RGBX_BE_FULL_2020)                                       \
    X(Convert_10BGRA_LE_SMPTE_709_To_10RGBX_LE_SMPTE_2020)                                     \
    X(Convert_10BGRA_LE_SMPTE_709_To_10RGBX_BE_SMPTE_2020)                                     \
    X(Convert_10BGRA_LE_SMPTE_709_To_10XRGB_BE_SMPTE_2020)                                     \
    X(Convert_10BGRA_LE_SMPTE_709_To_10YUV422_LE_2020)

VYN_PC_12RGB_FULL_CONVERTERS(VYN_PC_DECLARE_CONVERTER_HB, BE)
VYN_PC_12RGB_FULL_CONVERTERS(VYN_PC_DECLARE_CONVERTER_HB, LE)
VYN_PC_12RGB_STUDIO_CONVERTERS(VYN_PC_DECLARE_CONVERTER_HB)
VYN_PC_16ARGB_CONVERTERS(VYN_PC_DECLARE_CONVERTER_HB)
VYN_PC_10BGRA_CONVERTERS(VYN_PC_DECLARE_CONVERTER_HB)

// Conversion table rows of each family, and the chains behind its entry points.
ConversionEntrySpan ConversionsFrom12RGB();  // "R12B" and "R12L"
ChainVariantSpan ChainsFrom12RGB();
ConversionEntrySpan ConversionsFrom12RGBStudio();  // "R12l"
ChainVariantSpan ChainsFrom12RGBStudio();
ConversionEntrySpan ConversionsFrom16ARGB();  // "b64a"
ChainVariantSpan ChainsFrom16ARGB();
ConversionEntrySpan ConversionsFrom10BGRA();  // "A04L" and "A04l"
ChainVariantSpan ChainsFrom10BGRA();

}  // namespace PixelConversion
}  // namespace Vyn
