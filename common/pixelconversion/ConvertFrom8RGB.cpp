// Converters from "RGB3" (8-bit full-range R, G, B; alpha read as 255), 16 pixels per group
// (three 16-byte source vectors), 48 for "v210".
#include "ConvertFrom8Bit.h"

#include "Components8.h"
#include "VectorPaths.h"

namespace Vyn {
namespace PixelConversion {

namespace {

// Converts packed three-byte RGB to Y'CbCr and to other RGB layouts by joining small steps into
// chains: unpack, change depth, range or matrix, then pack. One row list drives the unit and is
// expanded three times, into the converter functions, the conversion table and the chain table, so
// a new row reaches all three at once. The unspecified colour space marks rows that stay in RGB.
constexpr Colorspace U = kColorspace_Unspecified;
constexpr PixelFormat kRGB3 = kPixelFormat_RGB3;

using Unpack = UNPACK_RGB_TO_RGBA_SSSE3;
using Studio10 = RGBv4_RESCALE<8, kFull, 10, kStudio, 1>;
using Full10 = RGBv4_BITDEPTH<2, 16>;
// The components stay at 8 bits through the matrix, hence the 8, 8 arguments; the policy picks the
// 601 or 709 coefficients.
template <class Policy>
using To2vuy = BIND<Unpack, BGRAv8_TO_UYVYv8<Policy, 8, 8, 1, 0>, PACK_UYVYv8_TO_UYVY>;
// Widens RGB to full-range 10 bits before the matrix (255 becomes 1023), so the policy has to be a
// 10-bit one such as FullRange601<10>. These rows use 48 pixels, the smallest count divisible by
// both the 16-pixel source group and the 6-pixel "v210" group.
template <class Policy>
using Tov210 = BIND<Unpack, BGRAv8_RESCALE<8, kFull, 10, kFull, 1>, BGRAv8_TO_UYVYv8<Policy, 10, 10, 1, 0>,
                    PACK_UYVYv8_TO_V210>;

// X(name, source colour space, destination, destination colour space, P, chain)
#define VYN_RGB3_CHAINS(X)                                                                                   \
    X(Convert_8RGB_FULL_To_8YUV422_SD, 0, kPixelFormat_2vuy, 0, 16, To2vuy<ComputerRange601>)                 \
    X(Convert_8RGB_FULL_To_8YUV422_HD, 1, kPixelFormat_2vuy, 1, 16, To2vuy<ComputerRange709>)                 \
    X(Convert_8RGB_FULL_To_10YUV422_LE_SD, 0, kPixelFormat_v210, 0, 48, Tov210<FullRange601<10>>)             \
    X(Convert_8RGB_FULL_To_10YUV422_LE_HD, 1, kPixelFormat_v210, 1, 48, Tov210<FullRange709<10>>)             \
    X(Convert_8RGB_FULL_To_8ARGB_FULL, U, kPixelFormat_ARGB, U, 16, BIND<Unpack, PACK_RGBv4_TO_ARGB>)         \
    X(Convert_8RGB_FULL_To_8RGBA_FULL, U, kPixelFormat_RGBA, U, 16, BIND<Unpack, PACK_RGBv4_TO_RGBA>)         \
    X(Convert_8RGB_FULL_To_8BGRA_FULL, U, kPixelFormat_BGRA, U, 16, BIND<Unpack, PACK_RGBv4_TO_BGRA>)         \
    X(Convert_8RGB_FULL_To_10XRGB_BE_SMPTE, U, kPixelFormat_r210, U, 16, BIND<Unpack, Studio10, PACK_RGBv4_TO_R210>) \
    X(Convert_8RGB_FULL_To_10XRGB_BE_FULL, U, kPixelFormat_R210, U, 16, BIND<Unpack, Full10, PACK_RGBv4_TO_R210>) \
    X(Convert_8RGB_FULL_To_10RGBX_LE_SMPTE, U, kPixelFormat_R10l, U, 16, BIND<Unpack, Studio10, PACK_RGBv4_TO_R10KLE>) \
    X(Convert_8RGB_FULL_To_10RGBX_BE_SMPTE, U, kPixelFormat_R10b, U, 16, BIND<Unpack, Studio10, PACK_RGBv4_TO_R10KBE>) \
    X(Convert_8RGB_FULL_To_10RGBX_LE_FULL, U, kPixelFormat_R10L, U, 16, BIND<Unpack, Full10, PACK_RGBv4_TO_R10KLE>) \
    X(Convert_8RGB_FULL_To_10RGBX_BE_FULL, U, kPixelFormat_R10B, U, 16, BIND<Unpack, Full10, PACK_RGBv4_TO_R10KBE>) \
    X(Convert_8RGB_FULL_To_10RGBA_BE_FULL, U, kPixelFormat_R10A, U, 16,                                       \
      BIND<Unpack, Full10, PACK_RGBv4_TO_R10KBE, PAD_R10KBE_WITH_1>)

}  // namespace

// The chain comes last and is taken as "..." because the preprocessor splits it at the commas
// inside BIND<...>; __VA_ARGS__ joins it again. RunChain8 runs only when the vector path returns
// false.
#define VYN_DEFINE_CHAIN(NAME, SC, DF, DC, P, ...)                                                      \
    void NAME(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,         \
              const void* source, uint32_t sourceRowBytes)                                              \
    {                                                                                                   \
        if (VectorPath<__VA_ARGS__>::run(width, height, destination, destinationRowBytes, source, sourceRowBytes)) \
            return;                                                                                     \
        RunChain8<P, __VA_ARGS__>(width, height, destination, destinationRowBytes, source, sourceRowBytes); \
    }
// Expanded outside the unnamed namespace so that these define the functions declared in the
// header; inside it they would be separate, internal ones.
VYN_RGB3_CHAINS(VYN_DEFINE_CHAIN)
#undef VYN_DEFINE_CHAIN

namespace {

// #NAME stores the function's own name as text, so pointer and label cannot drift apart.
#define VYN_ENTRY_CHAIN(NAME, SC, DF, DC, P, ...) {kRGB3, SC, DF, DC, &NAME, #NAME},
const ConversionEntry kEntries[] = {VYN_RGB3_CHAINS(VYN_ENTRY_CHAIN)};
#undef VYN_ENTRY_CHAIN

// The two last pointers differ only in the final template argument, 3 or 7.
#define VYN_VARIANT_CHAIN(NAME, SC, DF, DC, P, ...) \
    {#NAME, &NAME, kRGB3, DF, P, 0, &ApplyWithWidth<P, __VA_ARGS__, 3>, &ApplyWithWidth<P, __VA_ARGS__, 7>},
const ChainVariant kVariants[] = {VYN_RGB3_CHAINS(VYN_VARIANT_CHAIN)};
#undef VYN_VARIANT_CHAIN

}  // namespace

// The span points into a static array, so it stays valid for the whole run and the caller frees
// nothing.
ConversionEntrySpan ConversionsFrom8RGB() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
ChainVariantSpan ChainsFrom8RGB() { return {kVariants, sizeof kVariants / sizeof kVariants[0]}; }

}  // namespace PixelConversion
}  // namespace Vyn
