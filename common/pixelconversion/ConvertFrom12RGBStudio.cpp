// Converters from packed 12-bit studio-range RGB, "R12l" (little-endian words, black 256,
// white 3760); codes outside that range are clamped before rescaling.
#include "ConvertFromHighBit.h"

#include "ComponentsHighBit.h"
#include "R12Rows.h"
#include "VectorPaths.h"

namespace Vyn {
namespace PixelConversion {

namespace {

// Turns R12l frames into 8-bit or b64a full-range RGB, in two cases also moving Rec.2020 primaries
// to Rec.709. One X list is expanded three times, giving the functions, the lookup entries and the
// variant rows, so the three stay in step when a row is added. A call offers its frame to two
// specialised paths in turn, and RunChain converts whatever both decline. The chains clamp before
// they rescale, so code 256 maps to 0 and 3760 to the top of the output range.
constexpr Colorspace U = kColorspace_Unspecified;
using UnpackR12l = UNPACK_R12L_TO_BGRAv8_SSSE3_T<R12KComponentOrderRGB, 3760>;
using StudioTo8 = BIND<BGRAv8_CLAMP_TO_STUDIO<12>, BGRAv8_RESCALE<12, kStudio, 8, kFull, 1>>;

// X(name, source colour space, destination, destination colour space, P, chain)
#define VYN_R12L_STUDIO_CHAINS(X)                                                                              \
    X(Convert_12RGB_LE_SMPTE_To_8BGRA_FULL, U, kPixelFormat_BGRA, U, 32,                                      \
      BIND<UnpackR12l, StudioTo8, PACK_BGRAv8_TO_BGRA>)                                                        \
    X(Convert_12RGB_LE_SMPTE_To_8RGBA_FULL, U, kPixelFormat_RGBA, U, 32,                                      \
      BIND<UnpackR12l, StudioTo8, PACK_BGRAv8_TO_RGBA>)                                                        \
    X(Convert_12RGB_LE_SMPTE_To_16ARGB_BE_FULL, U, kPixelFormat_b64a, U, 32,                                  \
      BIND<UnpackR12l, BGRAv8_CLAMP_TO_STUDIO<12>, BGRAv8_RESCALE<12, kStudio, 12, kFull, 1>,                 \
           BGRAv8_BITDEPTH<4, 12>, PACK_BGRAv8_TO_B64A>)                                                       \
    X(Convert_12RGB_LE_SMPTE_2020_To_8BGRA_FULL_709, 2, kPixelFormat_BGRA, 1, 32,                             \
      BIND<UnpackR12l, StudioTo8, ColourSpace8<RGB_2020_TO_709>, PACK_BGRAv8_TO_BGRA>)                        \
    X(Convert_12RGB_LE_SMPTE_2020_To_8RGBA_FULL_709, 2, kPixelFormat_RGBA, 1, 32,                             \
      BIND<UnpackR12l, StudioTo8, ColourSpace8<RGB_2020_TO_709>, PACK_BGRAv8_TO_RGBA>)

}  // namespace

// The chain comes last and is taken as __VA_ARGS__ because the preprocessor splits BIND<...> at
// its commas. A true result from run ends the call, so a path may return true only once the whole
// frame is written. SC, DF and DC are not used here; they serve the table macros below.
#define VYN_DEFINE_CHAIN(NAME, SC, DF, DC, P, ...)                                                       \
    void NAME(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,         \
              const void* source, uint32_t sourceRowBytes)                                              \
    {                                                                                                   \
        if (ScalarFrontPath<P, __VA_ARGS__>::run(width, height, destination, destinationRowBytes, source, sourceRowBytes)) \
            return;                                                                                     \
        if (R12WidePath<__VA_ARGS__>::run(width, height, destination, destinationRowBytes, source, sourceRowBytes)) \
            return;                                                                                     \
        RunChain<P, __VA_ARGS__>(width, height, destination, destinationRowBytes, source, sourceRowBytes); \
    }
// Expanded outside the unnamed namespace, which gives the converters external linkage.
VYN_R12L_STUDIO_CHAINS(VYN_DEFINE_CHAIN)
#undef VYN_DEFINE_CHAIN

namespace {

#define VYN_ENTRY_CHAIN(NAME, SC, DF, DC, P, ...) {kPixelFormat_R12l, SC, DF, DC, &NAME, #NAME},
const ConversionEntry kEntries[] = {VYN_R12L_STUDIO_CHAINS(VYN_ENTRY_CHAIN)};
#undef VYN_ENTRY_CHAIN

// Gives the same chain twice, instantiated with 3 and 7 as last argument. The 0 stands where the
// Rec.601 rows of ConvertFrom8BGRA.cpp hold 576 or 480; these chains do not vary with the height.
#define VYN_VARIANT_CHAIN(NAME, SC, DF, DC, P, ...)                                            \
    {#NAME, &NAME, kPixelFormat_R12l, DF, P, 0, &Transform<P, __VA_ARGS__, 3>::apply, \
     &Transform<P, __VA_ARGS__, 7>::apply},
const ChainVariant kVariants[] = {VYN_R12L_STUDIO_CHAINS(VYN_VARIANT_CHAIN)};
#undef VYN_VARIANT_CHAIN

}  // namespace

// The span points into a static table, so it stays valid while the program runs, and its count
// follows the X list.
ConversionEntrySpan ConversionsFrom12RGBStudio() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
ChainVariantSpan ChainsFrom12RGBStudio() { return {kVariants, sizeof kVariants / sizeof kVariants[0]}; }

}  // namespace PixelConversion
}  // namespace Vyn
