// Converters from "RGBA" (8-bit full-range R, G, B, A).
#include "ConvertFrom8Bit.h"

#include "Components8.h"
#include "VImage.h"
#include "VectorPaths.h"

namespace Vyn {
namespace PixelConversion {

namespace {

// Converts four-byte RGBA by two routes. Most destinations use a BIND chain, tried on the vector
// path first and then through RunChain8, while "2vuy", "v210" and the big-endian 10-bit RGBX words
// go to vImage through PlatformFrame. The vImage routines expect ARGB order, so each call passes
// kAccelChannelsForARGB to reorder the bytes, and the Y'CbCr ones also take a conversion record
// generated on first use. Three row lists feed the functions and the conversion table; only the
// chain list feeds the chain table.
constexpr Colorspace U = kColorspace_Unspecified;
constexpr PixelFormat kRGBA = kPixelFormat_RGBA;

// X(name, source colour space, destination, destination colour space, P, chain)
#define VYN_RGBA_CHAINS(X)                                                                                   \
    X(Convert_8RGBA_FULL_To_10YUVA422_BE_SMPTE_SD, 0, kPixelFormat_ay10, 0, 4,                                \
      BIND<UNPACK_RGBA_TO_BGRAv8, BGRAv8_TO_YUVA<ComputerRange601, 0>, PACK_YUVA_BY_PIXEL>)                  \
    X(Convert_8RGBA_FULL_To_10YUVA422_BE_SMPTE_HD, 1, kPixelFormat_ay10, 1, 4,                                \
      BIND<UNPACK_RGBA_TO_BGRAv8, BGRAv8_TO_YUVA<ComputerRange709, 0>, PACK_YUVA_BY_PIXEL>)                  \
    X(Convert_8RGBA_FULL_To_8ARGB_FULL, U, kPixelFormat_ARGB, U, 4, BIND<UNPACK_RGBA_TO_RGBv4, PACK_RGBv4_TO_ARGB>) \
    X(Convert_8RGBA_FULL_To_8RGB_FULL, U, kPixelFormat_RGB3, U, 16,                                           \
      BIND<UNPACK_RGBA_TO_RGBv4, RGBv4_TO_RGBA_BYTES, PACK_RGBA_TO_RGB>)                                      \
    X(Convert_8RGBA_FULL_To_8BGRA_FULL, U, kPixelFormat_BGRA, U, 4, BIND<UNPACK_RGBA_TO_RGBv4, PACK_RGBv4_TO_BGRA>) \
    X(Convert_8RGBA_FULL_To_10XRGB_BE_SMPTE, U, kPixelFormat_r210, U, 4,                                      \
      BIND<UNPACK_RGBA_TO_RGBv4, RGBv4_RESCALE<8, kFull, 10, kStudio, 1>, PACK_RGBv4_TO_R210>)               \
    X(Convert_8RGBA_FULL_To_10XRGB_BE_FULL, U, kPixelFormat_R210, U, 4,                                       \
      BIND<UNPACK_RGBA_TO_RGBv4, RGBv4_BITDEPTH<2, 16>, PACK_RGBv4_TO_R210>)                                 \
    X(Convert_8RGBA_FULL_To_10RGBX_LE_SMPTE, U, kPixelFormat_R10l, U, 4,                                      \
      BIND<UNPACK_RGBA_TO_RGBv4, RGBv4_RESCALE<8, kFull, 10, kStudio, 1>, PACK_RGBv4_TO_R10KLE>)             \
    X(Convert_8RGBA_FULL_To_10RGBX_LE_FULL, U, kPixelFormat_R10L, U, 4,                                       \
      BIND<UNPACK_RGBA_TO_RGBv4, RGBv4_BITDEPTH<2, 16>, PACK_RGBv4_TO_R10KLE>)                               \
    X(Convert_8RGBA_FULL_To_10RGBA_BE_FULL, U, kPixelFormat_R10A, U, 4,                                       \
      BIND<UNPACK_RGBA_TO_RGBv4, RGBv4_BITDEPTH<2, 16>, PACK_RGBv4_TO_R10KBE, PAD_R10KBE_WITH_1>)            \

// The platform routines: X(name, destination, colour space, record, routine) for Y'CbCr,
// X(name, destination, range minimum, range maximum) for the 10-bit words.
#define VYN_RGBA_PLATFORM_YUV(X)                                                                             \
    X(Convert_8RGBA_FULL_To_8YUV422_SD, kPixelFormat_2vuy, 0, kAccel_2vuy_SD, vImageConvert_ARGB8888To422CbYpCrYp8) \
    X(Convert_8RGBA_FULL_To_8YUV422_HD, kPixelFormat_2vuy, 1, kAccel_2vuy_HD, vImageConvert_ARGB8888To422CbYpCrYp8) \
    X(Convert_8RGBA_FULL_To_10YUV422_LE_SD, kPixelFormat_v210, 0, kAccel_v210_SD,                            \
      vImageConvert_ARGB8888To422CrYpCbYpCbYpCbYpCrYpCrYp10)                                                  \
    X(Convert_8RGBA_FULL_To_10YUV422_LE_HD, kPixelFormat_v210, 1, kAccel_v210_HD,                            \
      vImageConvert_ARGB8888To422CrYpCbYpCbYpCbYpCrYpCrYp10)
// The range pair gives the 10-bit codes for 8-bit 0 and 255: with 64 and 940 black lands on 64 and
// white on 940, with 0 and 1023 the whole scale is used.
#define VYN_RGBA_PLATFORM_RGB(X)                                                                             \
    X(Convert_8RGBA_FULL_To_10RGBX_BE_SMPTE, kPixelFormat_R10b, 64, 940)                                     \
    X(Convert_8RGBA_FULL_To_10RGBX_BE_FULL, kPixelFormat_R10B, 0, 1023)

// Alpha from byte 3, red from byte 0, green from byte 1, blue from byte 2.
const uint8_t kAccelChannelsForARGB[4] = {3, 0, 1, 2};

// Wraps the vImage record so that Generate can return it by value straight into a function-local
// static.
struct AccelRecord {
    vImage_ARGBToYpCbCr info;
};
// Field order is luma bias, chroma bias, luma top, chroma top, then the maximum and minimum clamps
// for luma and for chroma. White comes out as 16 + 219 = 235 and neutral chroma as 128. The clamps
// are the full 0 to 255, so they do not cut at the nominal levels.
constexpr vImage_YpCbCrPixelRange kRange2vuy = {16, 128, 235, 240, 255, 0, 255, 0};
// The 10-bit counterpart: each nominal level is four times the 8-bit one (16 to 64, 128 to 512,
// 235 to 940, 240 to 960), with clamps at 0 and 1023.
constexpr vImage_YpCbCrPixelRange kRangev210 = {64, 512, 940, 960, 1023, 0, 1023, 0};
constexpr vImage_ARGBToYpCbCrMatrix kMatrixSD = {0.299f, 0.587f, 0.114f, -0.168736f, -0.331264f, 0.5f, -0.418688f, -0.081312f};
// The 709 weights, in the same order; pairing them with an SD table row would shift hues without
// any error.
constexpr vImage_ARGBToYpCbCrMatrix kMatrixHD = {0.2126f, 0.7152f, 0.0722f, -0.114572f, -0.385428f, 0.5f, -0.454153f, -0.045847f};
constexpr vImage_ARGBToYpCbCrMatrix kMatrix2020 = {0.2627f, 0.678f, 0.0593f, -0.13963f, -0.36037f, 0.5f, -0.459786f, -0.040214f};

// Combines a matrix and a range into the form the vImage routines read. The source layout is
// stated as ARGB8888 although the frames are RGBA; the channel map passed with each conversion
// call makes up the difference.
AccelRecord Generate(const vImage_YpCbCrPixelRange& range, const vImage_ARGBToYpCbCrMatrix& matrix,
                     vImageYpCbCrType type)
{
    AccelRecord r{};
    // The matrix goes before the range here, the reverse of this function's own parameters.
    vImageConvert_ARGBToYpCbCr_GenerateConversion(&matrix, &range, &r.info, kvImageARGB8888, type, 0);
    return r;
}

// The six conversion records, built on first use (thread-safe) so that no converter depends on
// the order of static initialisation. Only SD and HD are used here.
#define VYN_ACCEL(NAME, RANGE, MATRIX, TYPE)                                    \
    [[maybe_unused]] const vImage_ARGBToYpCbCr& NAME()                         \
    {                                                                          \
        static const AccelRecord r = Generate(RANGE, MATRIX, TYPE);            \
        return r.info;                                                         \
    }
// The type in a record has to match the routine paired with it in VYN_RGBA_PLATFORM_YUV: the
// 422CbYpCrYp8 records go with the 8-bit routine and the Yp10 ones with the "v210" routine. Each
// accessor returns a reference to a static, so its address can be handed to vImage on every call.
VYN_ACCEL(kAccel_2vuy_SD, kRange2vuy, kMatrixSD, kvImage422CbYpCrYp8)
VYN_ACCEL(kAccel_2vuy_HD, kRange2vuy, kMatrixHD, kvImage422CbYpCrYp8)
VYN_ACCEL(kAccel_2vuy_2020, kRange2vuy, kMatrix2020, kvImage422CbYpCrYp8)
VYN_ACCEL(kAccel_v210_SD, kRangev210, kMatrixSD, kvImage422CrYpCbYpCbYpCbYpCrYpCrYp10)
VYN_ACCEL(kAccel_v210_HD, kRangev210, kMatrixHD, kvImage422CrYpCbYpCbYpCbYpCrYpCrYp10)
VYN_ACCEL(kAccel_v210_2020, kRangev210, kMatrix2020, kvImage422CrYpCbYpCbYpCbYpCrYpCrYp10)
#undef VYN_ACCEL

// Hands the frame to a platform routine as one buffer pair; a bottom-up frame (negative stride)
// goes over row by row, as the platform takes unsigned row bytes.
template <class Call>
void PlatformFrame(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                   uint32_t srcRowBytes, Call call)
{
    // A height with its top bit set reads as negative and is treated as an empty frame, like zero
    // height or width; the destination is left untouched.
    if (int32_t(height) <= 0 || width == 0) return;
    // Both strides have to be non-negative for the single call; if either one is negative, both
    // frames are walked row by row.
    if (int32_t(dstRowBytes) >= 0 && int32_t(srcRowBytes) >= 0) {
        // vImage_Buffer takes height before width, and its data pointer is not const, which is why
        // the source needs the cast although it is only read.
        vImage_Buffer s{const_cast<void*>(src), height, width, srcRowBytes};
        vImage_Buffer d{dst, height, width, dstRowBytes};
        call(&s, &d);
        return;
    }
    for (uint32_t r = 0; r < height; ++r) {
        // The stride is reinterpreted as signed and multiplied in 64 bits. With 0xFFFFFF00, row 2
        // lies 2 x -256 = -512 bytes from the start; without the int32_t cast it would lie almost
        // 8 GB ahead.
        const uint8_t* sr = static_cast<const uint8_t*>(src) + int64_t(r) * int32_t(srcRowBytes);
        uint8_t* dr = static_cast<uint8_t*>(dst) + int64_t(r) * int32_t(dstRowBytes);
        // A one-row buffer never steps to a second row, so the packed length of 4 bytes per pixel
        // stands in for the signed stride.
        vImage_Buffer s{const_cast<uint8_t*>(sr), 1, width, size_t(width) * 4};
        vImage_Buffer d{dr, 1, width, 0};
        call(&s, &d);
    }
}

}  // namespace

// Only SC, DF and DC go unused here; they are in the row for the tables below. The same type list
// goes to both paths, so they describe the same sequence of steps.
#define VYN_DEFINE_CHAIN(NAME, SC, DF, DC, P, ...)                                                      \
    void NAME(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,         \
              const void* source, uint32_t sourceRowBytes)                                              \
    {                                                                                                   \
        if (VectorPath<__VA_ARGS__>::run(width, height, destination, destinationRowBytes, source, sourceRowBytes)) \
            return;                                                                                     \
        RunChain8<P, __VA_ARGS__>(width, height, destination, destinationRowBytes, source, sourceRowBytes); \
    }
VYN_RGBA_CHAINS(VYN_DEFINE_CHAIN)
#undef VYN_DEFINE_CHAIN

#define VYN_DEFINE_PLATFORM_YUV(NAME, DF, CS, RECORD, ROUTINE)                                           \
    void NAME(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,         \
              const void* source, uint32_t sourceRowBytes)                                              \
    {                                                                                                   \
        PlatformFrame(width, height, destination, destinationRowBytes, source, sourceRowBytes,          \
                      [](const vImage_Buffer* s, const vImage_Buffer* d) {                              \
                          ROUTINE(s, d, &RECORD(), kAccelChannelsForARGB, 0);                           \
                      });                                                                               \
    }
VYN_RGBA_PLATFORM_YUV(VYN_DEFINE_PLATFORM_YUV)
#undef VYN_DEFINE_PLATFORM_YUV

#define VYN_DEFINE_PLATFORM_RGB(NAME, DF, MIN, MAX)                                                      \
    void NAME(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,         \
              const void* source, uint32_t sourceRowBytes)                                              \
    {                                                                                                   \
        PlatformFrame(width, height, destination, destinationRowBytes, source, sourceRowBytes,          \
                      [](const vImage_Buffer* s, const vImage_Buffer* d) {                              \
                          vImageConvert_ARGB8888ToRGBA1010102(s, d, MIN, MAX, kAccelChannelsForARGB, 0); \
                      });                                                                               \
    }
VYN_RGBA_PLATFORM_RGB(VYN_DEFINE_PLATFORM_RGB)
#undef VYN_DEFINE_PLATFORM_RGB

namespace {

// Drops P and the chain, as a table row needs only formats, colour spaces, function and name.
#define VYN_ENTRY_CHAIN(NAME, SC, DF, DC, P, ...) {kRGBA, SC, DF, DC, &NAME, #NAME},
// CS fills both colour space fields, since the matrix changes the encoding and not the colour
// space; the record and routine fall into "...".
#define VYN_ENTRY_PLATFORM_YUV(NAME, DF, CS, ...) {kRGBA, CS, DF, CS, &NAME, #NAME},
// Both colour spaces are unspecified: only range and packing change. The range limits are
// discarded.
#define VYN_ENTRY_PLATFORM_RGB(NAME, DF, ...) {kRGBA, U, DF, U, &NAME, #NAME},
// The three lists must not repeat a format and colour space combination, or two rows would claim
// the same conversion.
const ConversionEntry kEntries[] = {
    VYN_RGBA_CHAINS(VYN_ENTRY_CHAIN)
    VYN_RGBA_PLATFORM_YUV(VYN_ENTRY_PLATFORM_YUV)
    VYN_RGBA_PLATFORM_RGB(VYN_ENTRY_PLATFORM_RGB)
};
#undef VYN_ENTRY_CHAIN
#undef VYN_ENTRY_PLATFORM_YUV
#undef VYN_ENTRY_PLATFORM_RGB

#define VYN_VARIANT_CHAIN(NAME, SC, DF, DC, P, ...) \
    {#NAME, &NAME, kRGBA, DF, P, 0, &ApplyWithWidth<P, __VA_ARGS__, 3>, &ApplyWithWidth<P, __VA_ARGS__, 7>},
// Built from the chain list alone, since the platform converters have no BIND chain to instantiate
// ApplyWithWidth with.
const ChainVariant kVariants[] = {VYN_RGBA_CHAINS(VYN_VARIANT_CHAIN)};
#undef VYN_VARIANT_CHAIN

}  // namespace

// The count is worked out from the array, so it follows the lists when rows are added.
ConversionEntrySpan ConversionsFrom8RGBA() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
ChainVariantSpan ChainsFrom8RGBA() { return {kVariants, sizeof kVariants / sizeof kVariants[0]}; }

}  // namespace PixelConversion
}  // namespace Vyn
