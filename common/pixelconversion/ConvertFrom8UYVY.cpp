// Converters from "2vuy" (8-bit Y'CbCr 4:2:2, bytes Cb, Y0, Cr, Y1).
#include "ConvertFrom8Bit.h"

#include <cstring>

#include "Components8.h"
#include "VectorPaths.h"

namespace Vyn {
namespace PixelConversion {

namespace {

// Converts "2vuy" frames to other Y'CbCr packings and to RGB. Most conversions are rows of one
// list, expanded into functions, a conversion table and a chain table; RGB rows first spread
// chroma to 4:4:4 and apply the matrix to reach studio RGB, and full-range ones then rescale in a
// second step. The swap to "YUY2" only reorders bytes, so it is a plain loop with its own
// hand-written table row. In the list, colour spaces 0, 1 and 2 go with the 601, 709 and 2020
// policies.
constexpr Colorspace U = kColorspace_Unspecified;
constexpr PixelFormat k2vuy = kPixelFormat_2vuy;

using Unpack = UNPACK_UYVY_TO_UYVY444v8_T;
// Studio RGB at OutBits, for the SMPTE destinations.
template <class S, int OutBits, class... Pack>
using ToStudio = BIND<Unpack, UYVY444v8_TO_RGBv4<S, 8, OutBits, 1>, Pack...>;
// Full-range RGB, expanded to OutBits from 8-bit studio RGB.
template <class S, int OutBits, class... Pack>
using ToFull = BIND<Unpack, UYVY444v8_TO_RGBv4<S, 8, 8, 1>, RGBv4_RESCALE<8, kStudio, OutBits, kFull, 1>, Pack...>;
using ToRGB3Bytes = BIND<RGBv4_TO_RGBA_BYTES, PACK_RGBA_TO_RGB>;

// X(name, source colour space, destination, destination colour space, P, chain)
#define VYN_UYVY_CHAINS(X)                                                                                 \
    X(Convert_8YUV422_To_10YUV422_LE, U, kPixelFormat_v210, U, 24,                                          \
      BIND<UNPACK_UYVY_TO_UYVYv8, UYVYv8_BITDEPTH<2, 10>, PACK_UYVYv8_TO_V210>)                             \
    X(Convert_8YUV422_TO_10YUVA422_BE, U, kPixelFormat_ay10, U, 8,                                          \
      BIND<UNPACK_UYVY_TO_UYVYv8, UYVYv8_BITDEPTH<2, 10>, UYVYv8_TO_YUVA, PACK_YUVA_BY_PIXEL>)              \
    X(Convert_8YUV422_SD_To_8ARGB_FULL, 0, kPixelFormat_ARGB, 0, 8, ToFull<StudioRange601, 8, PACK_RGBv4_TO_ARGB>) \
    X(Convert_8YUV422_HD_To_8ARGB_FULL, 1, kPixelFormat_ARGB, 1, 8, ToFull<StudioRange709, 8, PACK_RGBv4_TO_ARGB>) \
    X(Convert_8YUV422_SD_To_8BGRA_FULL, 0, kPixelFormat_BGRA, 0, 8, ToFull<StudioRange601, 8, PACK_RGBv4_TO_BGRA>) \
    X(Convert_8YUV422_HD_To_8BGRA_FULL, 1, kPixelFormat_BGRA, 1, 8, ToFull<StudioRange709, 8, PACK_RGBv4_TO_BGRA>) \
    X(Convert_8YUV422_2020_To_8BGRA_FULL, 2, kPixelFormat_BGRA, 2, 8,                                       \
      ToFull<StudioRange2020, 8, PACK_RGBv4_TO_BGRA>)                                                       \
    X(Convert_8YUV422_SD_To_8RGBA_FULL, 0, kPixelFormat_RGBA, 0, 8, ToFull<StudioRange601, 8, PACK_RGBv4_TO_RGBA>) \
    X(Convert_8YUV422_HD_To_8RGBA_FULL, 1, kPixelFormat_RGBA, 1, 8, ToFull<StudioRange709, 8, PACK_RGBv4_TO_RGBA>) \
    X(Convert_8YUV422_SD_To_8RGB_FULL, 0, kPixelFormat_RGB3, 0, 16, ToFull<StudioRange601, 8, ToRGB3Bytes>)  \
    X(Convert_8YUV422_HD_To_8RGB_FULL, 1, kPixelFormat_RGB3, 1, 16, ToFull<StudioRange709, 8, ToRGB3Bytes>)  \
    X(Convert_8YUV422_SD_To_10XRGB_BE_SMPTE, 0, kPixelFormat_r210, 0, 8,                                    \
      ToStudio<StudioRange601, 10, PACK_RGBv4_TO_R210>)                                                     \
    X(Convert_8YUV422_HD_To_10XRGB_BE_SMPTE, 1, kPixelFormat_r210, 1, 8,                                    \
      ToStudio<StudioRange709, 10, PACK_RGBv4_TO_R210>)                                                     \
    X(Convert_8YUV422_2020_To_10XRGB_BE_SMPTE, 2, kPixelFormat_r210, 2, 8,                                  \
      ToStudio<StudioRange2020, 10, PACK_RGBv4_TO_R210>)                                                    \
    X(Convert_8YUV422_SD_To_10XRGB_BE_FULL, 0, kPixelFormat_R210, 0, 8, ToFull<StudioRange601, 10, PACK_RGBv4_TO_R210>) \
    X(Convert_8YUV422_HD_To_10XRGB_BE_FULL, 1, kPixelFormat_R210, 1, 8, ToFull<StudioRange709, 10, PACK_RGBv4_TO_R210>) \
    X(Convert_8YUV422_SD_To_10RGBX_LE_SMPTE, 0, kPixelFormat_R10l, 0, 8,                                    \
      ToStudio<StudioRange601, 10, PACK_RGBv4_TO_R10KLE>)                                                   \
    X(Convert_8YUV422_HD_To_10RGBX_LE_SMPTE, 1, kPixelFormat_R10l, 1, 8,                                    \
      ToStudio<StudioRange709, 10, PACK_RGBv4_TO_R10KLE>)                                                   \
    X(Convert_8YUV422_2020_To_10RGBX_LE_SMPTE, 2, kPixelFormat_R10l, 2, 8,                                  \
      ToStudio<StudioRange2020, 10, PACK_RGBv4_TO_R10KLE>)                                                  \
    X(Convert_8YUV422_SD_To_10RGBX_BE_SMPTE, 0, kPixelFormat_R10b, 0, 8,                                    \
      ToStudio<StudioRange601, 10, PACK_RGBv4_TO_R10KBE>)                                                   \
    X(Convert_8YUV422_HD_To_10RGBX_BE_SMPTE, 1, kPixelFormat_R10b, 1, 8,                                    \
      ToStudio<StudioRange709, 10, PACK_RGBv4_TO_R10KBE>)                                                   \
    X(Convert_8YUV422_2020_To_10RGBX_BE_SMPTE, 2, kPixelFormat_R10b, 2, 8,                                  \
      ToStudio<StudioRange2020, 10, PACK_RGBv4_TO_R10KBE>)                                                  \
    X(Convert_8YUV422_SD_To_10RGBX_LE_FULL, 0, kPixelFormat_R10L, 0, 8,                                     \
      ToFull<StudioRange601, 10, PACK_RGBv4_TO_R10KLE>)                                                     \
    X(Convert_8YUV422_HD_To_10RGBX_LE_FULL, 1, kPixelFormat_R10L, 1, 8,                                     \
      ToFull<StudioRange709, 10, PACK_RGBv4_TO_R10KLE>)                                                     \
    X(Convert_8YUV422_2020_To_10RGBX_LE_FULL, 2, kPixelFormat_R10L, 2, 8,                                   \
      ToFull<StudioRange2020, 10, PACK_RGBv4_TO_R10KLE>)                                                    \
    X(Convert_8YUV422_SD_To_10RGBX_BE_FULL, 0, kPixelFormat_R10B, 0, 8,                                     \
      ToFull<StudioRange601, 10, PACK_RGBv4_TO_R10KBE>)                                                     \
    X(Convert_8YUV422_HD_To_10RGBX_BE_FULL, 1, kPixelFormat_R10B, 1, 8,                                     \
      ToFull<StudioRange709, 10, PACK_RGBv4_TO_R10KBE>)                                                     \
    X(Convert_8YUV422_2020_To_10RGBX_BE_FULL, 2, kPixelFormat_R10B, 2, 8,                                   \
      ToFull<StudioRange2020, 10, PACK_RGBv4_TO_R10KBE>)                                                    \
    X(Convert_8YUV422_SD_To_10RGBA_BE_FULL, 0, kPixelFormat_R10A, 0, 8,                                     \
      ToFull<StudioRange601, 10, PACK_RGBv4_TO_R10KBE, PAD_R10KBE_WITH_1>)                                  \
    X(Convert_8YUV422_HD_To_10RGBA_BE_FULL, 1, kPixelFormat_R10A, 1, 8,                                     \
      ToFull<StudioRange709, 10, PACK_RGBv4_TO_R10KBE, PAD_R10KBE_WITH_1>)

}  // namespace

// Angle brackets do not shield commas from the preprocessor, so a chain such as
// ToFull<StudioRange601, 8, PACK_RGBv4_TO_ARGB> arrives as several arguments; "..." collects them
// and __VA_ARGS__ puts the commas back. This works only while the chain is the last item of a row.
// RunChain8 does the whole frame when the vector path returns false, so a path that returns true
// must have finished it.
#define VYN_DEFINE_CHAIN(NAME, SC, DF, DC, P, ...)                                                      \
    void NAME(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,         \
              const void* source, uint32_t sourceRowBytes)                                              \
    {                                                                                                   \
        if (VectorPath<__VA_ARGS__>::run(width, height, destination, destinationRowBytes, source, sourceRowBytes)) \
            return;                                                                                     \
        RunChain8<P, __VA_ARGS__>(width, height, destination, destinationRowBytes, source, sourceRowBytes); \
    }
// Defines 30 of the names in VYN_PC_UYVY_CONVERTERS; the remaining one is the function below. The
// expansion stays outside the unnamed namespace so that the definitions have external linkage and
// match the header.
VYN_UYVY_CHAINS(VYN_DEFINE_CHAIN)
#undef VYN_DEFINE_CHAIN

// Swaps the two bytes of every 16-bit unit, 16 bytes (8 pixels) at a time; a row's tail of
// 2 x (width mod 8) bytes goes through a zeroed temporary and whole pairs are written back.
void Convert_8YUV422_To_8YUY422(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,
                                const void* source, uint32_t sourceRowBytes)
{
    // Height is tested as signed, so a value above 0x7FFFFFFF counts as empty instead of starting
    // a loop of billions of rows.
    if (int32_t(height) <= 0 || width == 0) return;
    // Whole 16-byte blocks in a row; a width of 11 gives 1 block and leaves 3 pixels for the tail.
    const uint32_t groups = width / 8;
    // Source bytes left after the blocks: 6 for a width of 11, and 0 when the width is a multiple
    // of 8.
    const uint32_t tailIn = 2 * (width % 8);
    // Destination bytes left after the blocks, with the row rounded up to whole 4-byte pairs. For
    // a width of 11, 2 x 11 + 2 = 24 is already a multiple of 4, and 24 - 16 leaves 8, two more
    // than are read. For a width of 10, 22 rounds down to 20 and leaves 4, equal to what is read.
    const uint32_t tailOut = ((2 * width + 2) & ~3u) - 16 * groups;
    for (uint32_t r = 0; r < height; ++r) {
        // Row bytes are taken as signed, so 0xFFFFF000 steps back 4096 bytes per row and a
        // bottom-up frame works when the pointer is at its first row. The 64-bit product keeps
        // large offsets from overflowing.
        const uint8_t* s = static_cast<const uint8_t*>(source) + int64_t(r) * int32_t(sourceRowBytes);
        uint8_t* d = static_cast<uint8_t*>(destination) + int64_t(r) * int32_t(destinationRowBytes);
        for (uint32_t g = 0; g < groups; ++g)
            for (int i = 0; i < 16; i += 2) {
                // Both bytes are read before either is written, so converting a frame onto itself
                // with equal strides gives the right result.
                const uint8_t a = s[16 * g + i], b = s[16 * g + i + 1];
                d[16 * g + i] = b;
                d[16 * g + i + 1] = a;
            }
        // Skipped for widths that are a multiple of 8, where tailOut is 0 as well.
        if (tailIn) {
            // Zeroing matters for odd widths: the last pixel brings only Cb and Y0, so the Cr and
            // Y1 that complete its pair come out as 0 and not as stack contents.
            uint8_t in[16] = {}, out[16];
            // Copies only the bytes that belong to the row; loading a full 16 could run past the
            // end of the source on its last row.
            std::memcpy(in, s + 16 * groups, tailIn);
            // Swaps all 16 bytes whatever the tail length, which also fills the whole of out,
            // declared without an initial value.
            for (int i = 0; i < 16; i += 2) {
                out[i] = in[i + 1];
                out[i + 1] = in[i];
            }
            // Writes whole pairs and no more, so row padding beyond ceil(width / 2) x 4 bytes
            // keeps its contents.
            std::memcpy(d + 16 * groups, out, tailOut);
        }
    }
}

namespace {

// A row's colour spaces are written out separately for source and destination, though in this list
// they are equal in each row; the chains change encoding, range and packing only.
#define VYN_ENTRY_CHAIN(NAME, SC, DF, DC, P, ...) {k2vuy, SC, DF, DC, &NAME, #NAME},
// The first row is written by hand because the byte swap is not in the list. Renaming that
// function means changing its text here too, whereas list rows derive theirs from the name.
const ConversionEntry kEntries[] = {
    {k2vuy, U, kPixelFormat_YUY2, U, &Convert_8YUV422_To_8YUY422, "Convert_8YUV422_To_8YUY422"},
    VYN_UYVY_CHAINS(VYN_ENTRY_CHAIN)
};
#undef VYN_ENTRY_CHAIN

// Each row instantiates ApplyWithWidth twice with the same P and chain, changing only the last
// argument, so a row added to the list also adds two template instances. Colour spaces are not
// carried over.
#define VYN_VARIANT_CHAIN(NAME, SC, DF, DC, P, ...) \
    {#NAME, &NAME, k2vuy, DF, P, 0, &ApplyWithWidth<P, __VA_ARGS__, 3>, &ApplyWithWidth<P, __VA_ARGS__, 7>},
// Has no entry for Convert_8YUV422_To_8YUY422, so a lookup by name has to cope with finding
// nothing.
const ChainVariant kVariants[] = {VYN_UYVY_CHAINS(VYN_VARIANT_CHAIN)};
#undef VYN_VARIANT_CHAIN

}  // namespace

// Hands out a pointer and a row count for an array with static storage; the caller may keep the
// span but does not own it.
ConversionEntrySpan ConversionsFrom8UYVY() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
// The row count excludes the hand-written swap, making it one less than the conversion span's.
ChainVariantSpan ChainsFrom8UYVY() { return {kVariants, sizeof kVariants / sizeof kVariants[0]}; }

}  // namespace PixelConversion
}  // namespace Vyn
