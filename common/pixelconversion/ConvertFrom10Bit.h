// Converters from "ay10" (10YUVA422_BE_SMPTE), "v212" / "v216" (12YUV422_LE, 16YUV422_LE),
// 8-bit ARGB (32: 8ARGB_FULL, "vRGB": 8ARGB_SMPTE), "v210" (10YUV422_LE) and the 10-bit RGB words
// "R10B" / "R10b" (10RGBX_BE_FULL / _SMPTE, "R10A" frames use the "R10B" converters),
// "R10L" / "R10l" (10RGBX_LE_FULL / _SMPTE) and "R210" / "r210" (10XRGB_BE_FULL / _SMPTE), one
// source unit per source layout.
//
// Row lengths: "v210" rows are read and written as ceil(width / 6) x 16 bytes; "ay10", "v212" and
// "v216" rows as ceil(width / 2) x 8 bytes; 2vuy rows are written as ceil(width / 2) x 4 bytes;
// the 4-byte RGB layouts as 4 x width, "RGB3" as 3 x width and "l64a" as 8 x width bytes.
#pragma once

#include "ConverterFamily.h"
#include "PixelConversion.h"

namespace Vyn {
namespace PixelConversion {

// Turns one name into a prototype. The macro is handed to the lists below as X, so a list holds
// names alone and the signature is written once. Parameter types changed here must also change in
// the macros that define the converters; otherwise prototype and definition become two overloads,
// and calls through this header fail to link. The semicolon belongs to the macro, which is why
// list entries need no separators.
#define VYN_PC_DECLARE_CONVERTER10(name)                                                      \
    void name(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes, \
              const void* source, uint32_t sourceRowBytes);

// Each list applies the macro it is given to one converter name after another. The signature has
// no colour space argument, so SD and HD are separate functions and the choice is made by picking
// the name.
#define VYN_PC_YUVA_CONVERTERS(X) \
    X(Convert_10YUVA422_BE_SMPTE_SD_To_8BGRA_FULL) X(Convert_10YUVA422_BE_SMPTE_HD_To_8BGRA_FULL)

// Source and destination rows differ in length, so the two strides cannot be shared. At width 1280
// a source row is 640 x 8 = 5120 bytes, while the "v210" row takes 214 groups of 16 bytes, 3424 in
// all, because 1280 / 6 is rounded up from 213.3.
#define VYN_PC_V21X_CONVERTERS(X) X(Convert_12YUV422_LE_To_10YUV422_LE) X(Convert_16YUV422_LE_To_10YUV422_LE)

// The 8ARGB_SMPTE source is listed with 8BGRA_FULL and 8RGBA_FULL destinations only, while
// 8ARGB_FULL also reaches Y'CbCr, 10-bit RGB and "RGB3". Where a name ends in 709, the colour
// space in front of _To_ is that of the source. The name ending in Scalar is a function of its own
// beside the plain 8BGRA_FULL converter, so both need a definition.
#define VYN_PC_ARGB_CONVERTERS(X)                                                                    \
    X(Convert_8ARGB_FULL_To_8YUV422_SD) X(Convert_8ARGB_FULL_To_8YUV422_HD)                           \
    X(Convert_8ARGB_FULL_To_10YUV422_LE_SD) X(Convert_8ARGB_FULL_To_10YUV422_LE_HD)                   \
    X(Convert_8ARGB_FULL_To_8BGRA_FULL) X(Convert_8ARGB_FULL_To_10XRGB_BE_SMPTE)                      \
    X(Convert_8ARGB_FULL_To_10XRGB_BE_FULL) X(Convert_8ARGB_FULL_To_8RGBA_FULL)                       \
    X(Convert_8ARGB_FULL_To_10RGBX_LE_SMPTE) X(Convert_8ARGB_FULL_To_10RGBX_BE_SMPTE)                 \
    X(Convert_8ARGB_FULL_To_10RGBX_LE_FULL) X(Convert_8ARGB_FULL_To_10RGBX_BE_FULL)                   \
    X(Convert_8ARGB_FULL_To_10RGBA_BE_FULL) X(Convert_8ARGB_FULL_601_To_8BGRA_FULL_709)               \
    X(Convert_8ARGB_FULL_601_To_8RGBA_FULL_709) X(Convert_8ARGB_FULL_2020_To_8BGRA_FULL_709)          \
    X(Convert_8ARGB_FULL_2020_To_8RGBA_FULL_709) X(Convert_8ARGB_SMPTE_To_8BGRA_FULL)                 \
    X(Convert_8ARGB_SMPTE_To_8RGBA_FULL) X(Convert_8ARGB_SMPTE_601_To_8BGRA_FULL_709)                 \
    X(Convert_8ARGB_SMPTE_601_To_8RGBA_FULL_709) X(Convert_8ARGB_SMPTE_2020_To_8BGRA_FULL_709)        \
    X(Convert_8ARGB_SMPTE_2020_To_8RGBA_FULL_709) X(Convert_8ARGB_FULL_To_8BGRA_FULL_Scalar)          \
    X(Convert_8ARGB_FULL_To_8RGB_FULL)

// Names cannot be built by pattern here, because the 2020 variants do not cover each destination:
// 10XRGB_BE_SMPTE has SD, HD and 2020 forms, but 10XRGB_BE_FULL, 10RGBA_BE_FULL and 8ARGB_FULL
// have SD and HD only. For 8RGBA_FULL a 2020 source exists only in the form that converts to 709.
// The last entries keep the "v210" layout and change the colour space alone.
#define VYN_PC_V210_CONVERTERS(X)                                                                    \
    X(Convert_10YUV422_LE_To_8YUV422)                                                                 \
    X(Convert_10YUV422_LE_SD_To_10XRGB_BE_SMPTE) X(Convert_10YUV422_LE_HD_To_10XRGB_BE_SMPTE)         \
    X(Convert_10YUV422_LE_2020_To_10XRGB_BE_SMPTE)                                                    \
    X(Convert_10YUV422_LE_SD_To_10RGBX_LE_SMPTE) X(Convert_10YUV422_LE_HD_To_10RGBX_LE_SMPTE)         \
    X(Convert_10YUV422_LE_2020_To_10RGBX_LE_SMPTE)                                                    \
    X(Convert_10YUV422_LE_SD_To_10RGBX_BE_SMPTE) X(Convert_10YUV422_LE_HD_To_10RGBX_BE_SMPTE)         \
    X(Convert_10YUV422_LE_2020_To_10RGBX_BE_SMPTE)                                                    \
    X(Convert_10YUV422_LE_SD_To_10XRGB_BE_FULL) X(Convert_10YUV422_LE_HD_To_10XRGB_BE_FULL)           \
    X(Convert_10YUV422_LE_SD_To_10RGBX_LE_FULL) X(Convert_10YUV422_LE_HD_To_10RGBX_LE_FULL)           \
    X(Convert_10YUV422_LE_2020_To_10RGBX_LE_FULL)                                                     \
    X(Convert_10YUV422_LE_SD_To_10RGBX_BE_FULL) X(Convert_10YUV422_LE_HD_To_10RGBX_BE_FULL)           \
    X(Convert_10YUV422_LE_2020_To_10RGBX_BE_FULL)                                                     \
    X(Convert_10YUV422_LE_SD_To_10RGBA_BE_FULL) X(Convert_10YUV422_LE_HD_To_10RGBA_BE_FULL)           \
    X(Convert_10YUV422_LE_SD_To_8ARGB_FULL) X(Convert_10YUV422_LE_HD_To_8ARGB_FULL)                   \
    X(Convert_10YUV422_LE_SD_To_8BGRA_FULL) X(Convert_10YUV422_LE_HD_To_8BGRA_FULL)                   \
    X(Convert_10YUV422_LE_2020_To_8BGRA_FULL)                                                         \
    X(Convert_10YUV422_LE_SD_To_8RGBA_FULL) X(Convert_10YUV422_LE_HD_To_8RGBA_FULL)                   \
    X(Convert_10YUV422_LE_SD_To_8RGB_FULL) X(Convert_10YUV422_LE_HD_To_8RGB_FULL)                     \
    X(Convert_10YUV422_LE_601_To_8BGRA_FULL_709) X(Convert_10YUV422_LE_601_To_8RGBA_FULL_709)         \
    X(Convert_10YUV422_LE_2020_To_8BGRA_FULL_709) X(Convert_10YUV422_LE_2020_To_8RGBA_FULL_709)       \
    X(Convert_10YUV422_LE_601_To_10YUV422_LE_709) X(Convert_10YUV422_LE_709_To_10YUV422_LE_601)       \
    X(Convert_10YUV422_LE_PAL601_To_10YUV422_LE_709) X(Convert_10YUV422_LE_NTSC601_To_10YUV422_LE_709) \
    X(Convert_10YUV422_LE_709_To_10YUV422_LE_PAL601) X(Convert_10YUV422_LE_709_To_10YUV422_LE_NTSC601)

// The sixteen destinations of each 10-bit RGB word source, in one order: X(token prefix).
#define VYN_PC_RGB10_DESTINATIONS(X, S)                                                              \
    X(S##_To_8YUV422_SD) X(S##_To_8YUV422_HD) X(S##_To_10YUV422_LE_SD) X(S##_To_10YUV422_LE_HD)       \
    X(S##_To_8ARGB_FULL) X(S##_To_8RGB_FULL) X(S##_2020_To_8BGRA_FULL_709) X(S##_To_8BGRA_FULL)       \
    X(S##_2020_To_8RGBA_FULL_709) X(S##_To_8RGBA_FULL)

// The shared list gives ten destinations for each range, and the six names written out below it
// bring that to sixteen. The written-out part differs between the ranges because a source has no
// converter to its own format: FULL omits 10RGBX_BE_FULL and SMPTE omits 10RGBX_BE_SMPTE. The
// prefix is pasted onto _To_, so it must be one plain token.
#define VYN_PC_R10KBE_CONVERTERS(X)                                                                  \
    VYN_PC_RGB10_DESTINATIONS(X, Convert_10RGBX_BE_FULL)                                              \
    X(Convert_10RGBX_BE_FULL_To_10XRGB_BE_SMPTE) X(Convert_10RGBX_BE_FULL_To_10XRGB_BE_FULL)          \
    X(Convert_10RGBX_BE_FULL_To_10RGBX_LE_SMPTE) X(Convert_10RGBX_BE_FULL_To_10RGBX_BE_SMPTE)         \
    X(Convert_10RGBX_BE_FULL_To_10RGBX_LE_FULL) X(Convert_10RGBX_BE_FULL_To_10RGBA_BE_FULL)           \
    VYN_PC_RGB10_DESTINATIONS(X, Convert_10RGBX_BE_SMPTE)                                             \
    X(Convert_10RGBX_BE_SMPTE_To_10XRGB_BE_SMPTE) X(Convert_10RGBX_BE_SMPTE_To_10XRGB_BE_FULL)        \
    X(Convert_10RGBX_BE_SMPTE_To_10RGBX_LE_SMPTE) X(Convert_10RGBX_BE_SMPTE_To_10RGBX_LE_FULL)        \
    X(Convert_10RGBX_BE_SMPTE_To_10RGBX_BE_FULL) X(Convert_10RGBX_BE_SMPTE_To_10RGBA_BE_FULL)

// Built like the big-endian list: ten shared names and six written out for each range, 32 in all.
// Here the little-endian format of the same range is the one left out.
#define VYN_PC_R10KLE_CONVERTERS(X)                                                                  \
    VYN_PC_RGB10_DESTINATIONS(X, Convert_10RGBX_LE_FULL)                                              \
    X(Convert_10RGBX_LE_FULL_To_10XRGB_BE_SMPTE) X(Convert_10RGBX_LE_FULL_To_10XRGB_BE_FULL)          \
    X(Convert_10RGBX_LE_FULL_To_10RGBX_LE_SMPTE) X(Convert_10RGBX_LE_FULL_To_10RGBX_BE_SMPTE)         \
    X(Convert_10RGBX_LE_FULL_To_10RGBX_BE_FULL) X(Convert_10RGBX_LE_FULL_To_10RGBA_BE_FULL)           \
    VYN_PC_RGB10_DESTINATIONS(X, Convert_10RGBX_LE_SMPTE)                                             \
    X(Convert_10RGBX_LE_SMPTE_To_10XRGB_BE_SMPTE) X(Convert_10RGBX_LE_SMPTE_To_10XRGB_BE_FULL)        \
    X(Convert_10RGBX_LE_SMPTE_To_10RGBX_BE_SMPTE) X(Convert_10RGBX_LE_SMPTE_To_10RGBX_LE_FULL)        \
    X(Convert_10RGBX_LE_SMPTE_To_10RGBX_BE_FULL) X(Convert_10RGBX_LE_SMPTE_To_10RGBA_BE_FULL)

// The FULL half has the usual sixteen names. The SMPTE half has eighteen, as it adds a 16-bit ARGB
// destination and a converter from Rec.601 to Rec.709.
#define VYN_PC_R210_CONVERTERS(X)                                                                    \
    VYN_PC_RGB10_DESTINATIONS(X, Convert_10XRGB_BE_FULL)                                              \
    X(Convert_10XRGB_BE_FULL_To_10RGBX_LE_SMPTE) X(Convert_10XRGB_BE_FULL_To_10RGBX_BE_SMPTE)         \
    X(Convert_10XRGB_BE_FULL_To_10RGBX_LE_FULL) X(Convert_10XRGB_BE_FULL_To_10RGBX_BE_FULL)           \
    X(Convert_10XRGB_BE_FULL_To_10RGBA_BE_FULL) X(Convert_10XRGB_BE_FULL_To_10XRGB_BE_SMPTE)          \
    VYN_PC_RGB10_DESTINATIONS(X, Convert_10XRGB_BE_SMPTE)                                             \
    X(Convert_10XRGB_BE_SMPTE_To_10RGBX_LE_SMPTE) X(Convert_10XRGB_BE_SMPTE_To_10RGBX_BE_SMPTE)       \
    X(Convert_10XRGB_BE_SMPTE_To_10RGBX_LE_FULL) X(Convert_10XRGB_BE_SMPTE_To_10RGBX_BE_FULL)         \
    X(Convert_10XRGB_BE_SMPTE_To_10RGBA_BE_FULL) X(Convert_10XRGB_BE_SMPTE_To_10XRGB_BE_FULL)         \
    X(Convert_10XRGB_BE_SMPTE_To_16ARGB_LE_SMPTE) X(Convert_10XRGB_BE_SMPTE_601_To_8BGRA_FULL_709)

// These lines emit the prototypes. The lists carry no formats or chains; those stand in the source
// units, which repeat the names. A name present only here compiles and fails at link once it is
// called, and a name present only in a source unit cannot be called through this header.
VYN_PC_YUVA_CONVERTERS(VYN_PC_DECLARE_CONVERTER10)
VYN_PC_V21X_CONVERTERS(VYN_PC_DECLARE_CONVERTER10)
VYN_PC_ARGB_CONVERTERS(VYN_PC_DECLARE_CONVERTER10)
VYN_PC_V210_CONVERTERS(VYN_PC_DECLARE_CONVERTER10)
VYN_PC_R10KBE_CONVERTERS(VYN_PC_DECLARE_CONVERTER10)
VYN_PC_R10KLE_CONVERTERS(VYN_PC_DECLARE_CONVERTER10)
VYN_PC_R210_CONVERTERS(VYN_PC_DECLARE_CONVERTER10)

// Conversion table rows of each family, and the chains behind its entry points (every entry
// point that runs a chain, whatever its dispatch form; entry points that pick a chain by frame
// height list one variant per chain).
ConversionEntrySpan ConversionsFromYUVA();
// Chains and conversion rows are separate spans because their numbers need not agree: one function
// can serve rows of two source formats, and one function can choose between several chains.
ChainVariantSpan ChainsFromYUVA();
ConversionEntrySpan ConversionsFromV21x();
ChainVariantSpan ChainsFromV21x();
ConversionEntrySpan ConversionsFromARGB();
ChainVariantSpan ChainsFromARGB();
ConversionEntrySpan ConversionsFromV210();
ChainVariantSpan ChainsFromV210();
// Holds rows for three source formats, "R10B", "R10b" and "R10A", though the family has functions
// for the first two only.
ConversionEntrySpan ConversionsFrom10RGBXBE();
// Has no variants under "R10A", since those rows run chains already listed for "R10B".
ChainVariantSpan ChainsFrom10RGBXBE();
ConversionEntrySpan ConversionsFrom10RGBXLE();
ChainVariantSpan ChainsFrom10RGBXLE();
// Leaves out the two converters from full-range "R210" in Rec.2020; they are reached by calling
// them by name.
ConversionEntrySpan ConversionsFrom10XRGB();
// Covers more than the conversion rows do: the two converters without a row are included, and the
// Rec.601 converter appears once for each of its two matrices.
ChainVariantSpan ChainsFrom10XRGB();

}  // namespace PixelConversion
}  // namespace Vyn
