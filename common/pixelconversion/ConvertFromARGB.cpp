// Converters from 8-bit ARGB: code 32 (8ARGB_FULL) and its studio-range twin "vRGB"
// (8ARGB_SMPTE), bytes A, R, G, B.
#include "Families10.h"
#include "VImage.h"

namespace Vyn {
namespace PixelConversion {

namespace {

// Converts 8-bit ARGB, full or studio range, to other RGB layouts and to Y'CbCr by two routes.
// Most converters are chains of stages listed in macros, which generate their definitions and
// table rows; those starting from 601 choose their primaries matrix by frame height. The Y'CbCr
// and R10b/R10B outputs go to vImage instead, through PlatformFrame, with conversion records that
// are built once and then shared. The conversion entries cover both routes, while the chain
// variants cover just the chains.
constexpr Colorspace U = kColorspace_Unspecified;
constexpr PixelFormat kARGB = kPixelFormat_ARGB;
// Has the same byte layout as kARGB, so both use the same unpack stages. The difference is in the
// values, which is why each chain from this format runs StudioToComputer straight after unpacking.
constexpr PixelFormat kvRGB = kPixelFormat_vRGB;
using UnRGB = UNPACK_ARGB_TO_RGBv4;
using UnBGRA = UNPACK_ARGB_TO_BGRAv8;
using StudioToComputer = BGRAv8_STUDIO_TO_COMPUTER_KEEPALPHA<8, 1>;

// X(name, source, scs, destination, dcs, P, dispatch, preparation, chain)
#define VYN_ARGB_CHAINS(X)                                                                                     \
    X(Convert_8ARGB_FULL_To_8BGRA_FULL, kARGB, U, kPixelFormat_BGRA, U, 4, kInline7, NoPreparation,            \
      BIND<UnBGRA, PACK_BGRAv8_TO_BGRA>)                                                                       \
    X(Convert_8ARGB_FULL_To_10XRGB_BE_SMPTE, kARGB, U, kPixelFormat_r210, U, 4, kInline7, NoPreparation,       \
      BIND<UnRGB, RGBv4_RESCALE<8, kFull, 10, kStudio, 1>, PACK_RGBv4_TO_R210>)                               \
    X(Convert_8ARGB_FULL_To_10XRGB_BE_FULL, kARGB, U, kPixelFormat_R210, U, 4, kInline3, NoPreparation,        \
      BIND<UnRGB, RGBv4_BITDEPTH<2, 16>, PACK_RGBv4_TO_R210>)                                                 \
    X(Convert_8ARGB_FULL_To_8RGBA_FULL, kARGB, U, kPixelFormat_RGBA, U, 4, kInline3, NoPreparation,            \
      BIND<UnRGB, PACK_RGBv4_TO_RGBA>)                                                                         \
    X(Convert_8ARGB_FULL_To_10RGBX_LE_SMPTE, kARGB, U, kPixelFormat_R10l, U, 4, kInline7, NoPreparation,       \
      BIND<UnRGB, RGBv4_RESCALE<8, kFull, 10, kStudio, 1>, PACK_RGBv4_TO_R10KLE>)                             \
    X(Convert_8ARGB_FULL_To_10RGBX_LE_FULL, kARGB, U, kPixelFormat_R10L, U, 4, kInline3, NoPreparation,        \
      BIND<UnRGB, RGBv4_BITDEPTH<2, 16>, PACK_RGBv4_TO_R10KLE>)                                               \
    X(Convert_8ARGB_FULL_To_10RGBA_BE_FULL, kARGB, U, kPixelFormat_R10A, U, 4, kInline7, NoPreparation,        \
      BIND<UnRGB, RGBv4_BITDEPTH<2, 16>, PACK_RGBv4_TO_R10A>)                                                 \
    X(Convert_8ARGB_FULL_2020_To_8BGRA_FULL_709, kARGB, 2, kPixelFormat_BGRA, 1, 4, kEngine, Prepare2020,      \
      BIND<UnBGRA, ColourSpace8<RGB_2020_TO_709>, PACK_BGRAv8_TO_BGRA>)                                        \
    X(Convert_8ARGB_FULL_2020_To_8RGBA_FULL_709, kARGB, 2, kPixelFormat_RGBA, 1, 4, kEngine, Prepare2020,      \
      BIND<UnBGRA, ColourSpace8<RGB_2020_TO_709>, PACK_BGRAv8_TO_RGBA>)                                        \
    X(Convert_8ARGB_SMPTE_To_8BGRA_FULL, kvRGB, U, kPixelFormat_BGRA, U, 4, kInline3, NoPreparation,           \
      BIND<UnBGRA, StudioToComputer, PACK_BGRAv8_TO_BGRA>)                                                     \
    X(Convert_8ARGB_SMPTE_To_8RGBA_FULL, kvRGB, U, kPixelFormat_RGBA, U, 4, kInline7, NoPreparation,           \
      BIND<UnBGRA, StudioToComputer, PACK_BGRAv8_TO_RGBA>)                                                     \
    X(Convert_8ARGB_SMPTE_2020_To_8BGRA_FULL_709, kvRGB, 2, kPixelFormat_BGRA, 1, 4, kEngine, Prepare2020,     \
      BIND<UnBGRA, StudioToComputer, ColourSpace8<RGB_2020_TO_709>, PACK_BGRAv8_TO_BGRA>)                      \
    X(Convert_8ARGB_SMPTE_2020_To_8RGBA_FULL_709, kvRGB, 2, kPixelFormat_RGBA, 1, 4, kEngine, Prepare2020,     \
      BIND<UnBGRA, StudioToComputer, ColourSpace8<RGB_2020_TO_709>, PACK_BGRAv8_TO_RGBA>)
// Callable by name only.
#define VYN_ARGB_UNLISTED_CHAINS(X)                                                                            \
    X(Convert_8ARGB_FULL_To_8RGB_FULL, kARGB, U, kPixelFormat_RGB3, U, 16, kEngine, NoPreparation,             \
      BIND<UnRGB, RGBv4_TO_RGBA_BYTES, PACK_RGBA_TO_RGB>)

// These four aliases leave the matrix open so that one row of the 601 list can supply both the PAL
// and the NTSC version of a chain.
template <class M>
using FullToBGRA = BIND<UnBGRA, ColourSpace8<M>, PACK_BGRAv8_TO_BGRA>;
template <class M>
using FullToRGBA = BIND<UnBGRA, ColourSpace8<M>, PACK_BGRAv8_TO_RGBA>;
// The range expansion has to come before ColourSpace8: the full-range chains feed that stage
// directly from the unpack, so it expects full-range values.
template <class M>
using StudioToBGRA = BIND<UnBGRA, StudioToComputer, ColourSpace8<M>, PACK_BGRAv8_TO_BGRA>;
template <class M>
using StudioToRGBA = BIND<UnBGRA, StudioToComputer, ColourSpace8<M>, PACK_BGRAv8_TO_RGBA>;
// Each row passes an alias name and two matrices rather than a finished chain. The order is PAL
// first, then NTSC, and swapping them would compile without complaint but give wrong colours.
#define VYN_ARGB_601_CHAINS(X)                                                                                 \
    X(Convert_8ARGB_FULL_601_To_8BGRA_FULL_709, kARGB, 0, kPixelFormat_BGRA, 1, 4, FullToBGRA,                 \
      RGB_601PAL_TO_709, RGB_601NTSC_TO_709)                                                                   \
    X(Convert_8ARGB_FULL_601_To_8RGBA_FULL_709, kARGB, 0, kPixelFormat_RGBA, 1, 4, FullToRGBA,                 \
      RGB_601PAL_TO_709, RGB_601NTSC_TO_709)                                                                   \
    X(Convert_8ARGB_SMPTE_601_To_8BGRA_FULL_709, kvRGB, 0, kPixelFormat_BGRA, 1, 4, StudioToBGRA,              \
      RGB_601PAL_TO_709, RGB_601NTSC_TO_709)                                                                   \
    X(Convert_8ARGB_SMPTE_601_To_8RGBA_FULL_709, kvRGB, 0, kPixelFormat_RGBA, 1, 4, StudioToRGBA,              \
      RGB_601PAL_TO_709, RGB_601NTSC_TO_709)

// The platform routines: X(name, destination, colour space, record, routine) for Y'CbCr,
// X(name, destination, range minimum, range maximum) for the 10-bit words.
#define VYN_ARGB_PLATFORM_YUV(X)                                                                               \
    X(Convert_8ARGB_FULL_To_8YUV422_SD, kPixelFormat_2vuy, 0, Accel2vuySD, vImageConvert_ARGB8888To422CbYpCrYp8) \
    X(Convert_8ARGB_FULL_To_8YUV422_HD, kPixelFormat_2vuy, 1, Accel2vuyHD, vImageConvert_ARGB8888To422CbYpCrYp8) \
    X(Convert_8ARGB_FULL_To_10YUV422_LE_SD, kPixelFormat_v210, 0, Accelv210SD,                                 \
      vImageConvert_ARGB8888To422CrYpCbYpCbYpCbYpCrYpCrYp10)                                                    \
    X(Convert_8ARGB_FULL_To_10YUV422_LE_HD, kPixelFormat_v210, 1, Accelv210HD,                                 \
      vImageConvert_ARGB8888To422CrYpCbYpCbYpCbYpCrYpCrYp10)
// The two numbers are the codes that black and full intensity map to in 10 bits. With 64 and 940,
// an input of 0 becomes 64 and 255 becomes 940; with 0 and 1023 the whole code range is used.
#define VYN_ARGB_PLATFORM_RGB(X)                                                                               \
    X(Convert_8ARGB_FULL_To_10RGBX_BE_SMPTE, kPixelFormat_R10b, 64, 940)                                       \
    X(Convert_8ARGB_FULL_To_10RGBX_BE_FULL, kPixelFormat_R10B, 0, 1023)

// The pixel goes to the platform as it lies in memory.
const uint8_t kAccelChannelsForARGB[4] = {0, 1, 2, 3};

struct AccelRecord {
    vImage_ARGBToYpCbCr info;
};
// The fields are luma bias, chroma bias, luma and chroma range maximum, then the clamping limits
// as maximum and minimum for luma and for chroma. White therefore lands on 235, black on 16 and
// neutral chroma on 128.
constexpr vImage_YpCbCrPixelRange kRange2vuy = {16, 128, 235, 240, 255, 0, 255, 0};
// The 8-bit levels times four: 16 becomes 64, 128 becomes 512, 235 becomes 940 and 240 becomes
// 960. The upper clamp is 1023, the largest 10-bit code.
constexpr vImage_YpCbCrPixelRange kRangev210 = {64, 512, 940, 960, 1023, 0, 1023, 0};
// There are eight coefficients instead of nine because blue to Cb and red to Cr share the single
// 0.5. The luma weights sum to 1 and each chroma row sums to 0 (-0.168736 - 0.331264 + 0.5), so a
// grey pixel gets exactly the chroma bias. Keep both sums when editing.
constexpr vImage_ARGBToYpCbCrMatrix kMatrixSD = {0.299f, 0.587f, 0.114f, -0.168736f, -0.331264f, 0.5f, -0.418688f, -0.081312f};
// The Rec.709 weights, in the same order and with the same sums as the SD matrix.
constexpr vImage_ARGBToYpCbCrMatrix kMatrixHD = {0.2126f, 0.7152f, 0.0722f, -0.114572f, -0.385428f, 0.5f, -0.454153f, -0.045847f};

// Combines a range and a matrix into the opaque record that vImage reads during conversion. The
// range must have the bit depth of the output type: kRange2vuy for the 8-bit layout, kRangev210
// for the 10-bit one.
AccelRecord Generate(const vImage_YpCbCrPixelRange& range, const vImage_ARGBToYpCbCrMatrix& matrix,
                     vImageYpCbCrType type)
{
    AccelRecord r{};
    // The source type is fixed to four 8-bit channels, matching the ARGB8888 routines that later
    // receive the record.
    vImageConvert_ARGBToYpCbCr_GenerateConversion(&matrix, &range, &r.info, kvImageARGB8888, type, 0);
    return r;
}

// Built on first use (thread-safe), so no converter depends on the order of static initialisation.
#define VYN_ACCEL(NAME, RANGE, MATRIX, TYPE)                         \
    const vImage_ARGBToYpCbCr& NAME()                               \
    {                                                               \
        static const AccelRecord r = Generate(RANGE, MATRIX, TYPE); \
        return r.info;                                              \
    }
// The type given here has to match the routine paired with the record in the list above: the 2vuy
// records go with the Yp8 routine and the v210 records with the Yp10 one. Nothing in the C++ types
// enforces this, since all four records have the same type.
VYN_ACCEL(Accel2vuySD, kRange2vuy, kMatrixSD, kvImage422CbYpCrYp8)
VYN_ACCEL(Accel2vuyHD, kRange2vuy, kMatrixHD, kvImage422CbYpCrYp8)
VYN_ACCEL(Accelv210SD, kRangev210, kMatrixSD, kvImage422CrYpCbYpCbYpCbYpCrYpCrYp10)
VYN_ACCEL(Accelv210HD, kRangev210, kMatrixHD, kvImage422CrYpCbYpCbYpCbYpCrYpCrYp10)
#undef VYN_ACCEL

// Hands the frame to a platform routine as one buffer pair; a bottom-up frame (negative stride)
// goes over row by row, as the platform takes unsigned row bytes.
template <class Call>
void PlatformFrame(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                   uint32_t srcRowBytes, Call call)
{
    // A height that is negative when read as signed, or an empty frame, returns before a buffer is
    // described to the platform.
    if (int32_t(height) <= 0 || width == 0) return;
    // One negative stride is enough to force the row loop, because both buffers of a call must
    // cover the same rows.
    if (int32_t(dstRowBytes) >= 0 && int32_t(srcRowBytes) >= 0) {
        // vImage_Buffer lists height before width. The cast is needed because the struct has one
        // non-const data pointer for input and output alike; the source is passed as the input
        // buffer.
        vImage_Buffer s{const_cast<void*>(src), height, width, srcRowBytes};
        vImage_Buffer d{dst, height, width, dstRowBytes};
        call(&s, &d);
        return;
    }
    // The signed stride is applied to the row address here, so each call sees a buffer one row
    // high. With a stride of -400, row 2 starts 800 bytes before the given pointer.
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* sr = static_cast<const uint8_t*>(src) + int64_t(r) * int32_t(srcRowBytes);
        uint8_t* dr = static_cast<uint8_t*>(dst) + int64_t(r) * int32_t(dstRowBytes);
        vImage_Buffer s{const_cast<uint8_t*>(sr), 1, width, size_t(width) * 4};
        vImage_Buffer d{dr, 1, width, 0};
        call(&s, &d);
    }
}

}  // namespace

// The function bodies come from the same lists that fill the tables below, so a new row is defined
// and registered together. The exception is the unlisted list, which is expanded here and into the
// variants but not into the conversion entries.
VYN_ARGB_CHAINS(VYN10_DEFINE)
VYN_ARGB_UNLISTED_CHAINS(VYN10_DEFINE)
VYN_ARGB_601_CHAINS(VYN10_DEFINE_601)

#define VYN_DEFINE_PLATFORM_YUV(NAME, DF, CS, RECORD, ROUTINE)                                           \
    void NAME(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,         \
              const void* source, uint32_t sourceRowBytes)                                              \
    {                                                                                                   \
        PlatformFrame(width, height, destination, destinationRowBytes, source, sourceRowBytes,          \
                      [](const vImage_Buffer* s, const vImage_Buffer* d) {                              \
                          ROUTINE(s, d, &RECORD(), kAccelChannelsForARGB, 0);                           \
                      });                                                                               \
    }
VYN_ARGB_PLATFORM_YUV(VYN_DEFINE_PLATFORM_YUV)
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
VYN_ARGB_PLATFORM_RGB(VYN_DEFINE_PLATFORM_RGB)
#undef VYN_DEFINE_PLATFORM_RGB

// One pixel at a time: each 32-bit pixel byte-reversed.
void Convert_8ARGB_FULL_To_8BGRA_FULL_Scalar(uint32_t width, uint32_t height, void* destination,
                                             uint32_t destinationRowBytes, const void* source,
                                             uint32_t sourceRowBytes)
{
    // Width needs no test of its own: at 0 the pixel loop simply does not run.
    if (int32_t(height) <= 0) return;
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* s = static_cast<const uint8_t*>(source) + int64_t(r) * int32_t(sourceRowBytes);
        uint8_t* d = static_cast<uint8_t*>(destination) + int64_t(r) * int32_t(destinationRowBytes);
        // Byte i is taken from position 3 - i, so A, R, G, B values 10, 20, 30, 40 come out as 40,
        // 30, 20, 10. The buffers must not be the same: writing byte 0 would destroy the alpha
        // value before it is read for byte 3.
        for (uint32_t x = 0; x < width; ++x)
            for (int i = 0; i < 4; ++i) d[4 * x + i] = s[4 * x + 3 - i];
    }
}

namespace {

// The colour space is used for source and destination because these routines change the encoding,
// not the primaries: the SD rows read 0 to 0 and the HD rows 1 to 1.
#define VYN_ENTRY_PLATFORM_YUV(NAME, DF, CS, ...) {kARGB, CS, DF, CS, &NAME, #NAME},
// The trailing arguments drop the range limits, which matter to the function body alone. Both
// colour spaces are unspecified, as the pixels are merely rescaled and repacked.
#define VYN_ENTRY_PLATFORM_RGB(NAME, DF, ...) {kARGB, U, DF, U, &NAME, #NAME},
// Convert_8ARGB_FULL_To_8RGB_FULL and the scalar BGRA converter have no row here, so a search of
// this table does not find them; callers use their names.
const ConversionEntry kEntries[] = {
    VYN_ARGB_PLATFORM_YUV(VYN_ENTRY_PLATFORM_YUV)
    VYN_ARGB_PLATFORM_RGB(VYN_ENTRY_PLATFORM_RGB)
    VYN_ARGB_CHAINS(VYN10_ENTRY)
    VYN_ARGB_601_CHAINS(VYN10_ENTRY)
};
#undef VYN_ENTRY_PLATFORM_YUV
#undef VYN_ENTRY_PLATFORM_RGB

// The platform lists are absent because those converters have no chain to describe. The 601 list
// needs its own row macro, since its rows carry an alias and two matrices in place of a complete
// chain.
const ChainVariant kVariants[] = {
    VYN_ARGB_CHAINS(VYN10_VARIANT)
    VYN_ARGB_UNLISTED_CHAINS(VYN10_VARIANT)
    VYN_ARGB_601_CHAINS(VYN10_VARIANT_601)
};

}  // namespace

VYN10_SPANS(ARGB)

}  // namespace PixelConversion
}  // namespace Vyn
