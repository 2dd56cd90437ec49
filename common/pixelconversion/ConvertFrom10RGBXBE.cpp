// Converters from the big-endian 10-bit RGB word: "R10B" (10RGBX_BE_FULL) and "R10b"
// (10RGBX_BE_SMPTE); "R10A" frames are converted by the "R10B" converters, which ignore the two
// low bits.
#include "Families10.h"

namespace Vyn {
namespace PixelConversion {

namespace {

// Marks rows whose chain has no colour matrix, in both colour space columns. Rows that do depend
// on the colour space use bare numbers, and the chains beside them show the pairing: 0 goes with
// the 601 policies, 1 with the 709 policies and 2 with the 2020 matrix.
constexpr Colorspace U = kColorspace_Unspecified;
// Full-range source. It differs from the next constant only in the case of one letter, and the
// list macros below differ the same way. Mixing them up still compiles, but files a converter
// under the wrong range.
constexpr PixelFormat kR10B = kPixelFormat_R10B;
// Studio-range source, where 10-bit black is 64 and white is 940 instead of 0 and 1023. The bit
// layout is that of "R10B", so both lists start with the same unpacker and the range is dealt with
// by the later stages.
constexpr PixelFormat kR10b = kPixelFormat_R10b;
using Un = UNPACK_R10KBE_TO_RGBv4;
// Chain to Y'CbCr. The unpacker delivers raw codes, so Policy alone decides both the matrix and
// how the source range is read. OutBits has to agree with Pack: 8 with the "2vuy" packer and 10
// with the "v210" one. The preparation in a full-range row has to name the same matrix and depth
// as well. P makes whole 16-byte vectors on both sides: 8 pixels are 32 bytes in and 16 out for
// "2vuy", and 12 pixels are 48 bytes in and 32 out for "v210", whose groups hold 6 pixels.
template <class Policy, int OutBits, class Pack>
using ToYUV = BIND<Un, RGBv4_TO_BGRAv8, BGRAv8_TO_UYVYv8<Policy, 10, OutBits, 1, 0>, Pack>;
using To8 = RGBv4_BITDEPTH<-2, 16>;
using Studio8 = RGBv4_RESCALE<10, kStudio, 8, kFull, 1>;
using ToStudio = RGBv4_COMPUTER_TO_STUDIO<10, 0>;
using ToFull = RGBv4_STUDIO_TO_COMPUTER<10, 0>;
using RGB3 = BIND<RGBv4_TO_RGBA_BYTES, PACK_RGBA_TO_RGB>;
using CS2020 = ColourSpaceRGB8<RGB_2020_TO_709>;
using R10A = BIND<PACK_RGBv4_TO_R10KBE, PAD_R10KBE_WITH_1>;

// X(name, source, scs, destination, dcs, P, dispatch, preparation, chain)
#define VYN_R10B_CHAINS(X)                                                                                     \
    X(Convert_10RGBX_BE_FULL_To_8YUV422_SD, kR10B, 0, kPixelFormat_2vuy, 0, 8, kEngine, PrepareUYVY601To8,     \
      ToYUV<FullRange601<10>, 8, PACK_UYVYv8_TO_UYVY>)                                                         \
    X(Convert_10RGBX_BE_FULL_To_8YUV422_HD, kR10B, 1, kPixelFormat_2vuy, 1, 8, kEngine, PrepareUYVY709To8,     \
      ToYUV<FullRange709<10>, 8, PACK_UYVYv8_TO_UYVY>)                                                         \
    X(Convert_10RGBX_BE_FULL_To_10YUV422_LE_SD, kR10B, 0, kPixelFormat_v210, 0, 12, kEngine, PrepareUYVY601To10, \
      ToYUV<FullRange601<10>, 10, PACK_UYVYv8_TO_V210>)                                                        \
    X(Convert_10RGBX_BE_FULL_To_10YUV422_LE_HD, kR10B, 1, kPixelFormat_v210, 1, 12, kEngine, PrepareUYVY709To10, \
      ToYUV<FullRange709<10>, 10, PACK_UYVYv8_TO_V210>)                                                        \
    X(Convert_10RGBX_BE_FULL_To_8ARGB_FULL, kR10B, U, kPixelFormat_ARGB, U, 4, kInline3, NoPreparation,        \
      BIND<Un, To8, PACK_RGBv4_TO_ARGB>)                                                                       \
    X(Convert_10RGBX_BE_FULL_To_8RGB_FULL, kR10B, U, kPixelFormat_RGB3, U, 16, kEngine, NoPreparation,         \
      BIND<Un, To8, RGB3>)                                                                                     \
    X(Convert_10RGBX_BE_FULL_2020_To_8BGRA_FULL_709, kR10B, 2, kPixelFormat_BGRA, 1, 4, kEngine, Prepare2020, \
      BIND<Un, RGBv4_BITDEPTH<-2, 10>, CS2020, PACK_RGBv4_TO_BGRA>)                                           \
    X(Convert_10RGBX_BE_FULL_To_8BGRA_FULL, kR10B, U, kPixelFormat_BGRA, U, 4, kInline3, NoPreparation,        \
      BIND<Un, To8, PACK_RGBv4_TO_BGRA>)                                                                       \
    X(Convert_10RGBX_BE_FULL_To_10XRGB_BE_SMPTE, kR10B, U, kPixelFormat_r210, U, 4, kInline3, NoPreparation,   \
      BIND<Un, ToStudio, PACK_RGBv4_TO_R210>)                                                                  \
    X(Convert_10RGBX_BE_FULL_To_10XRGB_BE_FULL, kR10B, U, kPixelFormat_R210, U, 4, kInline3, NoPreparation,    \
      BIND<Un, PACK_RGBv4_TO_R210>)                                                                            \
    X(Convert_10RGBX_BE_FULL_2020_To_8RGBA_FULL_709, kR10B, 2, kPixelFormat_RGBA, 1, 4, kEngine, Prepare2020, \
      BIND<Un, RGBv4_BITDEPTH<-2, 10>, CS2020, PACK_RGBv4_TO_RGBA>)                                           \
    X(Convert_10RGBX_BE_FULL_To_8RGBA_FULL, kR10B, U, kPixelFormat_RGBA, U, 4, kInline3, NoPreparation,        \
      BIND<Un, To8, PACK_RGBv4_TO_RGBA>)                                                                       \
    X(Convert_10RGBX_BE_FULL_To_10RGBX_LE_SMPTE, kR10B, U, kPixelFormat_R10l, U, 4, kInline3, NoPreparation,   \
      BIND<Un, ToStudio, PACK_RGBv4_TO_R10KLE>)                                                                \
    X(Convert_10RGBX_BE_FULL_To_10RGBX_BE_SMPTE, kR10B, U, kPixelFormat_R10b, U, 4, kInline7, NoPreparation,   \
      BIND<Un, ToStudio, PACK_RGBv4_TO_R10KBE>)                                                                \
    X(Convert_10RGBX_BE_FULL_To_10RGBX_LE_FULL, kR10B, U, kPixelFormat_R10L, U, 4, kInline3, NoPreparation,    \
      BIND<Un, PACK_RGBv4_TO_R10KLE>)                                                                          \
    X(Convert_10RGBX_BE_FULL_To_10RGBA_BE_FULL, kR10B, U, kPixelFormat_R10A, U, 4, kInline7, NoPreparation,    \
      BIND<Un, R10A>)

// Studio-range counterpart of the list above. 8-bit destinations go from 10-bit studio to 8-bit
// full range in one rescale, so 64 becomes 0 and 940 becomes 255 with a single rounding. Studio
// destinations ("r210", "R10l") are only unpacked and repacked, which keeps each code as it is.
// Full-range 10-bit destinations run ToFull before the packer. The 2020 rows rescale first because
// the colour space stage works on 8-bit values; they also need Prepare2020, unlike the other rows
// here, which take NoPreparation.
#define VYN_R10b_CHAINS(X)                                                                                     \
    X(Convert_10RGBX_BE_SMPTE_To_8YUV422_SD, kR10b, 0, kPixelFormat_2vuy, 0, 8, kEngine, NoPreparation,        \
      ToYUV<StudioRange601, 8, PACK_UYVYv8_TO_UYVY>)                                                           \
    X(Convert_10RGBX_BE_SMPTE_To_8YUV422_HD, kR10b, 1, kPixelFormat_2vuy, 1, 8, kEngine, NoPreparation,        \
      ToYUV<StudioRange709, 8, PACK_UYVYv8_TO_UYVY>)                                                           \
    X(Convert_10RGBX_BE_SMPTE_To_10YUV422_LE_SD, kR10b, 0, kPixelFormat_v210, 0, 12, kEngine, NoPreparation,   \
      ToYUV<StudioRange601, 10, PACK_UYVYv8_TO_V210>)                                                          \
    X(Convert_10RGBX_BE_SMPTE_To_10YUV422_LE_HD, kR10b, 1, kPixelFormat_v210, 1, 12, kEngine, NoPreparation,   \
      ToYUV<StudioRange709, 10, PACK_UYVYv8_TO_V210>)                                                          \
    X(Convert_10RGBX_BE_SMPTE_To_8ARGB_FULL, kR10b, U, kPixelFormat_ARGB, U, 4, kInline7, NoPreparation,       \
      BIND<Un, Studio8, PACK_RGBv4_TO_ARGB>)                                                                   \
    X(Convert_10RGBX_BE_SMPTE_To_8RGB_FULL, kR10b, U, kPixelFormat_RGB3, U, 16, kEngine, NoPreparation,        \
      BIND<Un, Studio8, RGB3>)                                                                                 \
    X(Convert_10RGBX_BE_SMPTE_2020_To_8BGRA_FULL_709, kR10b, 2, kPixelFormat_BGRA, 1, 4, kEngine, Prepare2020, \
      BIND<Un, Studio8, CS2020, PACK_RGBv4_TO_BGRA>)                                                           \
    X(Convert_10RGBX_BE_SMPTE_To_8BGRA_FULL, kR10b, U, kPixelFormat_BGRA, U, 4, kInline7, NoPreparation,       \
      BIND<Un, Studio8, PACK_RGBv4_TO_BGRA>)                                                                   \
    X(Convert_10RGBX_BE_SMPTE_To_10XRGB_BE_SMPTE, kR10b, U, kPixelFormat_r210, U, 4, kInline3, NoPreparation,  \
      BIND<Un, PACK_RGBv4_TO_R210>)                                                                            \
    X(Convert_10RGBX_BE_SMPTE_To_10XRGB_BE_FULL, kR10b, U, kPixelFormat_R210, U, 4, kInline7, NoPreparation,   \
      BIND<Un, ToFull, PACK_RGBv4_TO_R210>)                                                                    \
    X(Convert_10RGBX_BE_SMPTE_2020_To_8RGBA_FULL_709, kR10b, 2, kPixelFormat_RGBA, 1, 4, kEngine, Prepare2020, \
      BIND<Un, Studio8, CS2020, PACK_RGBv4_TO_RGBA>)                                                           \
    X(Convert_10RGBX_BE_SMPTE_To_8RGBA_FULL, kR10b, U, kPixelFormat_RGBA, U, 4, kInline7, NoPreparation,       \
      BIND<Un, Studio8, PACK_RGBv4_TO_RGBA>)                                                                   \
    X(Convert_10RGBX_BE_SMPTE_To_10RGBX_LE_SMPTE, kR10b, U, kPixelFormat_R10l, U, 4, kInline3, NoPreparation,  \
      BIND<Un, PACK_RGBv4_TO_R10KLE>)                                                                          \
    X(Convert_10RGBX_BE_SMPTE_To_10RGBX_LE_FULL, kR10b, U, kPixelFormat_R10L, U, 4, kInline7, NoPreparation,   \
      BIND<Un, ToFull, PACK_RGBv4_TO_R10KLE>)                                                                  \
    X(Convert_10RGBX_BE_SMPTE_To_10RGBX_BE_FULL, kR10b, U, kPixelFormat_R10B, U, 4, kInline7, NoPreparation,   \
      BIND<Un, ToFull, PACK_RGBv4_TO_R10KBE>)                                                                  \
    X(Convert_10RGBX_BE_SMPTE_To_10RGBA_BE_FULL, kR10b, U, kPixelFormat_R10A, U, 4, kInline7, NoPreparation,   \
      BIND<Un, ToFull, R10A>)

}  // namespace

// Expanded outside the unnamed namespace, because the header declares these functions in
// PixelConversion. Inside it they would be separate functions with internal linkage, and callers
// in other units would not link. The aliases and constants used by the rows stay private to this
// unit.
VYN_R10B_CHAINS(VYN10_DEFINE)
VYN_R10b_CHAINS(VYN10_DEFINE)

namespace {

// "R10A" rows: the "R10B" converters with "R10A" as the source.
#define VYN_ENTRY_AS_R10A(NAME, SF, SC, DF, DC, ...) {kPixelFormat_R10A, SC, DF, DC, &NAME, #NAME},
// The "R10B" list is expanded twice, the second time with the source column replaced by "R10A". A
// chain added to that list therefore gains an "R10A" row by itself, with the same function and the
// same name string, so an "R10A" row still reads Convert_10RGBX_BE_FULL. The row macro ends in a
// variadic parameter because the chain has commas between its template arguments, which the
// preprocessor takes for argument separators.
const ConversionEntry kEntries[] = {
    VYN_R10B_CHAINS(VYN10_ENTRY)
    VYN_R10b_CHAINS(VYN10_ENTRY)
    VYN_R10B_CHAINS(VYN_ENTRY_AS_R10A)
};
#undef VYN_ENTRY_AS_R10A

// One pass over each list. "R10A" is absent, as its rows point to the "R10B" functions and would
// only repeat their chains.
const ChainVariant kVariants[] = {VYN_R10B_CHAINS(VYN10_VARIANT) VYN_R10b_CHAINS(VYN10_VARIANT)};

}  // namespace

// Has to follow both tables. The argument begins with a digit, so it is no identifier by itself
// and serves as the tail of the names declared in the header, ConversionsFrom10RGBXBE and
// ChainsFrom10RGBXBE.
VYN10_SPANS(10RGBXBE)

}  // namespace PixelConversion
}  // namespace Vyn
