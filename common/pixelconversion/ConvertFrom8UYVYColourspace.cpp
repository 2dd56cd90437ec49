// "2vuy" converters that change primaries: decode to studio RGB, expand to full range, take the
// Rec.709 transfer to linear light, apply the primaries matrix, re-encode, and for Y'CbCr outputs
// encode with the destination matrix and subsample to 4:2:2.
#include "ConvertFrom8Bit.h"

#include "Components8.h"
#include "VectorPaths.h"

namespace Vyn {
namespace PixelConversion {

namespace {

// Builds the colour-changing converters out of 2vuy as compile-time chains of stages and publishes
// them in two tables. Two macro lists hold one row per converter, and both are expanded into the
// function bodies and the chain variants; the height list also fills the conversion entries, while
// the fixed ones are entered by hand. A by-height converter first picks the PAL or NTSC matrix
// from the frame height. Every converter then tries the vector path and runs the scalar chain of
// the same type when that path returns false.
constexpr PixelFormat k2vuy = kPixelFormat_2vuy;

// The unpack stage is fixed here, so a chain chooses just its decode matrix, primaries, encode
// matrix and byte order. Pack is the one stage that separates a 2vuy result from a YUY2 one.
template <class Decode, class Primaries, class Encode, class Pack>
using To422 = ColourspaceTo422<UNPACK_UYVY_TO_UYVY444v8_T, Decode, Primaries, Encode, Pack>;
// RGB outputs need no encode matrix or subsampling, so the pack stage is bound straight after the
// full-range RGB result.
template <class Decode, class Primaries, class Pack>
using ToRGB = BIND<ColourspaceToFullRGB<UNPACK_UYVY_TO_UYVY444v8_T, Decode, Primaries>, Pack>;

// The number in the alias is the destination: To601 decodes with the 709 matrix and encodes with
// the 601 one, and To709 does the reverse. M must convert primaries in that same direction, or the
// matrices and primaries disagree.
template <class M> using To601UYVY = To422<StudioRange709, M, FullRange601<8>, PACK_UYVYv8_TO_UYVY>;
template <class M> using To601YUY2 = To422<StudioRange709, M, FullRange601<8>, PACK_UYVYv8_TO_YUY2>;
template <class M> using To709UYVY = To422<StudioRange601, M, FullRange709<8>, PACK_UYVYv8_TO_UYVY>;
template <class M> using To709BGRA = ToRGB<StudioRange601, M, PACK_RGBv4_TO_BGRA>;
template <class M> using To709RGBA = ToRGB<StudioRange601, M, PACK_RGBv4_TO_RGBA>;

// Primaries chosen by height: X(name, sc, destination, dc, template, PAL matrix, NTSC matrix)
#define VYN_CS_BY_HEIGHT(X)                                                                                   \
    X(Convert_8YUV422_HD_To_8YUY422_SD, 1, kPixelFormat_YUY2, 0, To601YUY2, RGB_709_TO_601PAL, RGB_709_TO_601NTSC) \
    X(Convert_8YUV422_709_To_8YUV422_601, 1, kPixelFormat_2vuy, 0, To601UYVY, RGB_709_TO_601PAL,               \
      RGB_709_TO_601NTSC)                                                                                      \
    X(Convert_8YUV422_601_To_8YUV422_709, 0, kPixelFormat_2vuy, 1, To709UYVY, RGB_601PAL_TO_709,               \
      RGB_601NTSC_TO_709)                                                                                      \
    X(Convert_8YUV422_601_To_8BGRA_FULL_709, 0, kPixelFormat_BGRA, 1, To709BGRA, RGB_601PAL_TO_709,            \
      RGB_601NTSC_TO_709)                                                                                      \
    X(Convert_8YUV422_601_To_8RGBA_FULL_709, 0, kPixelFormat_RGBA, 1, To709RGBA, RGB_601PAL_TO_709,            \
      RGB_601NTSC_TO_709)
// Fixed primaries: X(name, sc, destination, dc, in table, chain)
#define VYN_CS_FIXED(X)                                                                                       \
    X(Convert_8YUV422_2020_To_8BGRA_FULL_709, 2, kPixelFormat_BGRA, 1, true,                                   \
      ToRGB<StudioRange2020, RGB_2020_TO_709, PACK_RGBv4_TO_BGRA>)                                             \
    X(Convert_8YUV422_2020_To_8RGBA_FULL_709, 2, kPixelFormat_RGBA, 1, true,                                   \
      ToRGB<StudioRange2020, RGB_2020_TO_709, PACK_RGBv4_TO_RGBA>)                                             \
    X(Convert_8YUV422_709_To_8YUV422_PAL601, 1, kPixelFormat_2vuy, 0, false, To601UYVY<RGB_709_TO_601PAL>)     \
    X(Convert_8YUV422_709_To_8YUV422_NTSC601, 1, kPixelFormat_2vuy, 0, false, To601UYVY<RGB_709_TO_601NTSC>)   \
    X(Convert_8YUV422_PAL601_To_8YUV422_709, 0, kPixelFormat_2vuy, 1, false, To709UYVY<RGB_601PAL_TO_709>)     \
    X(Convert_8YUV422_NTSC601_To_8YUV422_709, 0, kPixelFormat_2vuy, 1, false, To709UYVY<RGB_601NTSC_TO_709>)

}  // namespace

// The matrix is a template argument but the height is known only at run time, so both chains are
// instantiated and the branch selects one. Within a branch the vector path and the fallback must
// name the same chain; otherwise the colours would depend on which of them handled the frame.
#define VYN_DEFINE_BY_HEIGHT(NAME, SC, DF, DC, TEMPLATE, PAL, NTSC)                                      \
    void NAME(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,         \
              const void* source, uint32_t sourceRowBytes)                                              \
    {                                                                                                   \
        if (UsesRec601PAL(height)) {                                                                    \
            if (!VectorPath<TEMPLATE<PAL>>::run(width, height, destination, destinationRowBytes, source, sourceRowBytes)) \
                RunChain8<8, TEMPLATE<PAL>>(width, height, destination, destinationRowBytes, source, sourceRowBytes); \
        } else {                                                                                        \
            if (!VectorPath<TEMPLATE<NTSC>>::run(width, height, destination, destinationRowBytes, source, sourceRowBytes)) \
                RunChain8<8, TEMPLATE<NTSC>>(width, height, destination, destinationRowBytes, source, sourceRowBytes); \
        }                                                                                               \
    }
VYN_CS_BY_HEIGHT(VYN_DEFINE_BY_HEIGHT)
#undef VYN_DEFINE_BY_HEIGHT

#define VYN_DEFINE_FIXED(NAME, SC, DF, DC, TABLE, ...)                                                   \
    void NAME(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,         \
              const void* source, uint32_t sourceRowBytes)                                              \
    {                                                                                                   \
        if (VectorPath<__VA_ARGS__>::run(width, height, destination, destinationRowBytes, source, sourceRowBytes)) \
            return;                                                                                     \
        RunChain8<8, __VA_ARGS__>(width, height, destination, destinationRowBytes, source, sourceRowBytes); \
    }
VYN_CS_FIXED(VYN_DEFINE_FIXED)
#undef VYN_DEFINE_FIXED

namespace {

// The trailing arguments swallow the template and both matrices: a table row holds one function
// pointer, and the choice by height is made inside that function.
#define VYN_ENTRY_BY_HEIGHT(NAME, SC, DF, DC, ...) {k2vuy, SC, DF, DC, &NAME, #NAME},
#define VYN_ENTRY_FIXED(NAME, SC, DF, DC, TABLE, ...) {k2vuy, SC, DF, DC, &NAME, #NAME},
// The four fixed PAL601 and NTSC601 converters are left out on purpose: they have the same formats
// and colour spaces as the by-height pair (2vuy 1 to 2vuy 0, and 0 to 1), so listing them would
// give two rows with one key. They remain callable by name.
const ConversionEntry kEntries[] = {
    VYN_CS_BY_HEIGHT(VYN_ENTRY_BY_HEIGHT)
    VYN_ENTRY_FIXED(Convert_8YUV422_2020_To_8BGRA_FULL_709, 2, kPixelFormat_BGRA, 1, true)
    VYN_ENTRY_FIXED(Convert_8YUV422_2020_To_8RGBA_FULL_709, 2, kPixelFormat_RGBA, 1, true)
};
#undef VYN_ENTRY_BY_HEIGHT
#undef VYN_ENTRY_FIXED

// One converter yields two rows with the same name and function, told apart by height: 576 goes
// with the PAL chain and 480 with the NTSC chain. These pairings must agree with what
// UsesRec601PAL answers for those heights.
#define VYN_VARIANT_BY_HEIGHT(NAME, SC, DF, DC, TEMPLATE, PAL, NTSC)                                            \
    {#NAME, &NAME, k2vuy, DF, 8, 576, &ApplyWithWidth<8, TEMPLATE<PAL>, 3>, &ApplyWithWidth<8, TEMPLATE<PAL>, 7>}, \
    {#NAME, &NAME, k2vuy, DF, 8, 480, &ApplyWithWidth<8, TEMPLATE<NTSC>, 3>, &ApplyWithWidth<8, TEMPLATE<NTSC>, 7>},
// The chain comes last and is variadic because its template commas split it into several macro
// arguments: ToRGB<StudioRange2020, RGB_2020_TO_709, PACK_RGBv4_TO_BGRA> arrives as three and is
// rejoined here. Height is 0 since it plays no part in the choice.
#define VYN_VARIANT_FIXED(NAME, SC, DF, DC, TABLE, ...) \
    {#NAME, &NAME, k2vuy, DF, 8, 0, &ApplyWithWidth<8, __VA_ARGS__, 3>, &ApplyWithWidth<8, __VA_ARGS__, 7>},
// Holds 16 rows: five by-height converters with two chains each, plus six fixed ones, including
// those absent from the conversion entries.
const ChainVariant kVariants[] = {
    VYN_CS_BY_HEIGHT(VYN_VARIANT_BY_HEIGHT)
    VYN_CS_FIXED(VYN_VARIANT_FIXED)
};
#undef VYN_VARIANT_BY_HEIGHT
#undef VYN_VARIANT_FIXED

}  // namespace

// The count is derived from the array, so adding a row needs no change here. The array has static
// storage and outlives its callers.
ConversionEntrySpan ConversionsFrom8UYVYColourspace() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
ChainVariantSpan ChainsFrom8UYVYColourspace() { return {kVariants, sizeof kVariants / sizeof kVariants[0]}; }

}  // namespace PixelConversion
}  // namespace Vyn
