// Converters from the 10-bit XRGB word: "R210" (10XRGB_BE_FULL) and "r210" (10XRGB_BE_SMPTE).
#include "Families10.h"

namespace Vyn {
namespace PixelConversion {

namespace {

constexpr Colorspace U = kColorspace_Unspecified;
// Full-range source. Its chains to full-range 10-bit layouts have no range stage, while those to
// "r210", "R10l" and "R10b" compress the range before packing.
constexpr PixelFormat kR210 = kPixelFormat_R210;
// Studio-range source with the same bit layout: two unused bits on top, then red, green and blue
// of 10 bits each. The big-endian word 0x3AC10040, for example, holds red 940, green 64 and blue
// 64, which is full red in studio range. Repacking to "R10b" leaves these codes unchanged and
// moves them up by two bits, since that layout has its unused bits at the bottom.
constexpr PixelFormat kr210 = kPixelFormat_r210;
using Un = UNPACK_R210_TO_RGBv4;
using Un8 = UNPACK_R210_TO_RGBv8;
// Chain to Y'CbCr for both ranges; the range is known only to Policy, FullRange for "R210" and
// StudioRange for "r210". It starts from the four-pixel unpacker Un. Un8 is used by the chains to
// "BGRA" and by those between "R210" and "r210", whose P is 8 to match. A chain moved from one
// unpacker to the other needs its following stages and its P changed with it.
template <class Policy, int OutBits, class Pack>
using ToYUV = BIND<Un, RGBv4_TO_BGRAv8, BGRAv8_TO_UYVYv8<Policy, 10, OutBits, 1, 0>, Pack>;
using To8 = RGBv4_BITDEPTH<-2, 16>;
using Studio8 = RGBv4_RESCALE<10, kStudio, 8, kFull, 1>;
using ToStudio = RGBv4_COMPUTER_TO_STUDIO<10, 0>;
using ToFull = RGBv4_STUDIO_TO_COMPUTER<10, 0>;
using RGB3 = BIND<RGBv4_TO_RGBA_BYTES, PACK_RGBA_TO_RGB>;
using CS2020 = ColourSpaceRGB8<RGB_2020_TO_709>;
using R10A = BIND<PACK_RGBv4_TO_R10KBE, PAD_R10KBE_WITH_1>;

// X(name, source, scs, destination, dcs, P, dispatch, preparation, chain). The eight-pixel
// chains are the 16-bit lane (RGBv8) forms; their lane arithmetic is that of the RGBv4 stages.
#define VYN_R210_CHAINS(X)                                                                                     \
    X(Convert_10XRGB_BE_FULL_To_8YUV422_SD, kR210, 0, kPixelFormat_2vuy, 0, 8, kEngine, PrepareUYVY601To8,     \
      ToYUV<FullRange601<10>, 8, PACK_UYVYv8_TO_UYVY>)                                                         \
    X(Convert_10XRGB_BE_FULL_To_8YUV422_HD, kR210, 1, kPixelFormat_2vuy, 1, 8, kEngine, PrepareUYVY709To8,     \
      ToYUV<FullRange709<10>, 8, PACK_UYVYv8_TO_UYVY>)                                                         \
    X(Convert_10XRGB_BE_FULL_To_10YUV422_LE_SD, kR210, 0, kPixelFormat_v210, 0, 12, kEngine, PrepareUYVY601To10, \
      ToYUV<FullRange601<10>, 10, PACK_UYVYv8_TO_V210>)                                                        \
    X(Convert_10XRGB_BE_FULL_To_10YUV422_LE_HD, kR210, 1, kPixelFormat_v210, 1, 12, kEngine, PrepareUYVY709To10, \
      ToYUV<FullRange709<10>, 10, PACK_UYVYv8_TO_V210>)                                                        \
    X(Convert_10XRGB_BE_FULL_To_8ARGB_FULL, kR210, U, kPixelFormat_ARGB, U, 4, kEngine, NoPreparation,         \
      BIND<Un, To8, PACK_RGBv4_TO_ARGB>)                                                                       \
    X(Convert_10XRGB_BE_FULL_To_8BGRA_FULL, kR210, U, kPixelFormat_BGRA, U, 8, kEngine, NoPreparation,         \
      BIND<Un8, RGBv8_BITDEPTH<-2, 16>, PACK_RGBv4_TO_BGRA>)                                                   \
    X(Convert_10XRGB_BE_FULL_To_8RGBA_FULL, kR210, U, kPixelFormat_RGBA, U, 4, kEngine, NoPreparation,         \
      BIND<Un, To8, PACK_RGBv4_TO_RGBA>)                                                                       \
    X(Convert_10XRGB_BE_FULL_To_8RGB_FULL, kR210, U, kPixelFormat_RGB3, U, 16, kEngine, NoPreparation,         \
      BIND<Un, To8, RGB3>)                                                                                     \
    X(Convert_10XRGB_BE_FULL_To_10RGBX_LE_SMPTE, kR210, U, kPixelFormat_R10l, U, 4, kEngine, NoPreparation,    \
      BIND<Un, ToStudio, PACK_RGBv4_TO_R10KLE>)                                                                \
    X(Convert_10XRGB_BE_FULL_To_10RGBX_BE_SMPTE, kR210, U, kPixelFormat_R10b, U, 4, kEngine, NoPreparation,    \
      BIND<Un, ToStudio, PACK_RGBv4_TO_R10KBE>)                                                                \
    X(Convert_10XRGB_BE_FULL_To_10RGBX_LE_FULL, kR210, U, kPixelFormat_R10L, U, 4, kEngine, NoPreparation,     \
      BIND<Un, PACK_RGBv4_TO_R10KLE>)                                                                          \
    X(Convert_10XRGB_BE_FULL_To_10RGBX_BE_FULL, kR210, U, kPixelFormat_R10B, U, 4, kEngine, NoPreparation,     \
      BIND<Un, PACK_RGBv4_TO_R10KBE>)                                                                          \
    X(Convert_10XRGB_BE_FULL_To_10RGBA_BE_FULL, kR210, U, kPixelFormat_R10A, U, 4, kEngine, NoPreparation,     \
      BIND<Un, R10A>)                                                                                          \
    X(Convert_10XRGB_BE_FULL_To_10XRGB_BE_SMPTE, kR210, U, kPixelFormat_r210, U, 8, kEngine, NoPreparation,    \
      BIND<Un8, RGBv8_COMPUTER_TO_STUDIO<10, 0>, PACK_RGBv8_TO_R210>)
// Callable by name only: no conversion table row.
#define VYN_R210_UNLISTED_CHAINS(X)                                                                            \
    X(Convert_10XRGB_BE_FULL_2020_To_8BGRA_FULL_709, kR210, 2, kPixelFormat_BGRA, 1, 4, kEngine, Prepare2020,  \
      BIND<Un, RGBv4_BITDEPTH<-2, 10>, CS2020, PACK_RGBv4_TO_BGRA>)                                           \
    X(Convert_10XRGB_BE_FULL_2020_To_8RGBA_FULL_709, kR210, 2, kPixelFormat_RGBA, 1, 4, kEngine, Prepare2020,  \
      BIND<Un, RGBv4_BITDEPTH<-2, 10>, CS2020, PACK_RGBv4_TO_RGBA>)

// "RGB3" from "r210" goes through 10-bit full range first (two roundings); the other 8-bit
// destinations take the one-step rescale.
#define VYN_r210_CHAINS(X)                                                                                     \
    X(Convert_10XRGB_BE_SMPTE_To_8YUV422_SD, kr210, 0, kPixelFormat_2vuy, 0, 8, kEngine, NoPreparation,        \
      ToYUV<StudioRange601, 8, PACK_UYVYv8_TO_UYVY>)                                                           \
    X(Convert_10XRGB_BE_SMPTE_To_8YUV422_HD, kr210, 1, kPixelFormat_2vuy, 1, 8, kEngine, NoPreparation,        \
      ToYUV<StudioRange709, 8, PACK_UYVYv8_TO_UYVY>)                                                           \
    X(Convert_10XRGB_BE_SMPTE_To_10YUV422_LE_SD, kr210, 0, kPixelFormat_v210, 0, 12, kEngine, NoPreparation,   \
      ToYUV<StudioRange601, 10, PACK_UYVYv8_TO_V210>)                                                          \
    X(Convert_10XRGB_BE_SMPTE_To_10YUV422_LE_HD, kr210, 1, kPixelFormat_v210, 1, 12, kEngine, NoPreparation,   \
      ToYUV<StudioRange709, 10, PACK_UYVYv8_TO_V210>)                                                          \
    X(Convert_10XRGB_BE_SMPTE_To_8ARGB_FULL, kr210, U, kPixelFormat_ARGB, U, 4, kEngine, NoPreparation,        \
      BIND<Un, Studio8, PACK_RGBv4_TO_ARGB>)                                                                   \
    X(Convert_10XRGB_BE_SMPTE_To_8BGRA_FULL, kr210, U, kPixelFormat_BGRA, U, 8, kEngine, NoPreparation,        \
      BIND<Un8, RGBv8_RESCALE<10, kStudio, 8, kFull, 1>, PACK_RGBv4_TO_BGRA>)                                  \
    X(Convert_10XRGB_BE_SMPTE_To_8RGBA_FULL, kr210, U, kPixelFormat_RGBA, U, 4, kEngine, NoPreparation,        \
      BIND<Un, Studio8, PACK_RGBv4_TO_RGBA>)                                                                   \
    X(Convert_10XRGB_BE_SMPTE_To_8RGB_FULL, kr210, U, kPixelFormat_RGB3, U, 16, kEngine, NoPreparation,        \
      BIND<Un, ToFull, To8, RGB3>)                                                                             \
    X(Convert_10XRGB_BE_SMPTE_To_10RGBX_LE_SMPTE, kr210, U, kPixelFormat_R10l, U, 4, kEngine, NoPreparation,   \
      BIND<Un, PACK_RGBv4_TO_R10KLE>)                                                                          \
    X(Convert_10XRGB_BE_SMPTE_To_10RGBX_BE_SMPTE, kr210, U, kPixelFormat_R10b, U, 4, kEngine, NoPreparation,   \
      BIND<Un, PACK_RGBv4_TO_R10KBE>)                                                                          \
    X(Convert_10XRGB_BE_SMPTE_To_10RGBX_LE_FULL, kr210, U, kPixelFormat_R10L, U, 4, kEngine, NoPreparation,    \
      BIND<Un, ToFull, PACK_RGBv4_TO_R10KLE>)                                                                  \
    X(Convert_10XRGB_BE_SMPTE_To_10RGBX_BE_FULL, kr210, U, kPixelFormat_R10B, U, 4, kEngine, NoPreparation,    \
      BIND<Un, ToFull, PACK_RGBv4_TO_R10KBE>)                                                                  \
    X(Convert_10XRGB_BE_SMPTE_To_10RGBA_BE_FULL, kr210, U, kPixelFormat_R10A, U, 4, kEngine, NoPreparation,    \
      BIND<Un, ToFull, R10A>)                                                                                  \
    X(Convert_10XRGB_BE_SMPTE_To_10XRGB_BE_FULL, kr210, U, kPixelFormat_R210, U, 8, kEngine, NoPreparation,    \
      BIND<Un8, RGBv8_STUDIO_TO_COMPUTER<10, 0>, PACK_RGBv8_TO_R210>)                                          \
    X(Convert_10XRGB_BE_SMPTE_To_16ARGB_LE_SMPTE, kr210, U, kPixelFormat_l64a, U, 4, kEngine, NoPreparation,   \
      BIND<Un, RGBv4_TO_BGRAv8, BGRAv8_BITDEPTH<6, 16>, PACK_BGRAv8_TO_L64A>)                                  \
    X(Convert_10XRGB_BE_SMPTE_2020_To_8BGRA_FULL_709, kr210, 2, kPixelFormat_BGRA, 1, 4, kEngine, Prepare2020, \
      BIND<Un, Studio8, CS2020, PACK_RGBv4_TO_BGRA>)                                                           \
    X(Convert_10XRGB_BE_SMPTE_2020_To_8RGBA_FULL_709, kr210, 2, kPixelFormat_RGBA, 1, 4, kEngine, Prepare2020, \
      BIND<Un, Studio8, CS2020, PACK_RGBv4_TO_RGBA>)

// Rec.601 to Rec.709 on BGRAv8 lanes (the 10-bit studio to 8-bit full rescale of the colour lanes,
// alpha kept at 0xFFFF and saturated to 255 by the packer).
template <class M>
using R601ToBGRA = BIND<Un, RGBv4_TO_BGRAv8, Studio8, ColourSpace8<M>, PACK_BGRAv8_TO_BGRA>;
// This row has a shape of its own. Instead of dispatch, preparation and a finished chain it
// carries the template R601ToBGRA and two matrices, each of which yields one chain. It therefore
// needs the _601 forms of the define and variant macros. The matrices are told apart by position
// alone, PAL first and NTSC second, so swapping them would compile and exchange the two
// conversions.
#define VYN_r210_601_CHAINS(X)                                                                                 \
    X(Convert_10XRGB_BE_SMPTE_601_To_8BGRA_FULL_709, kr210, 0, kPixelFormat_BGRA, 1, 4, R601ToBGRA,            \
      RGB_601PAL_TO_709, RGB_601NTSC_TO_709)

}  // namespace

// Defines every converter of the family, including the two without a conversion row. In the studio
// list the "l64a" chain widens 10 bits to 16 by a shift of 6 with no range stage, so 64 becomes
// 4096 and 940 becomes 60160, and the result is still studio range. The 2020 chains bring the
// values down to 8 bits before the matrix: by a plain shift of 2 from "R210", and by the rescale
// from "r210".
VYN_R210_CHAINS(VYN10_DEFINE)
VYN_R210_UNLISTED_CHAINS(VYN10_DEFINE)
VYN_r210_CHAINS(VYN10_DEFINE)
VYN_r210_601_CHAINS(VYN10_DEFINE_601)

namespace {

const ConversionEntry kEntries[] = {
    VYN_R210_CHAINS(VYN10_ENTRY)
    VYN_r210_CHAINS(VYN10_ENTRY)
    VYN_r210_601_CHAINS(VYN10_ENTRY)
};
// Takes in all four lists, the unlisted one too, so that every chain of the unit appears here. The
// Rec.601 converter needs its own macro to list the PAL and the NTSC chain separately. A new list
// has to be added here as well as to the definitions above.
const ChainVariant kVariants[] = {
    VYN_R210_CHAINS(VYN10_VARIANT)
    VYN_R210_UNLISTED_CHAINS(VYN10_VARIANT)
    VYN_r210_CHAINS(VYN10_VARIANT)
    VYN_r210_601_CHAINS(VYN10_VARIANT_601)
};

}  // namespace

// Supplies ConversionsFrom10XRGB and ChainsFrom10XRGB, the two accessors the header declares for
// this family. Both tables have to be complete before this line.
VYN10_SPANS(10XRGB)

}  // namespace PixelConversion
}  // namespace Vyn
