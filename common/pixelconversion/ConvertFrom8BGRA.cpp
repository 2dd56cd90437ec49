// Converters from "BGRA" and "BGRv".
#include "ConvertFrom8BGRA.h"

#include "Components.h"
#include "Constants.h"
#include "VImage.h"
#include "VectorPaths.h"

namespace Vyn {
namespace PixelConversion {

namespace {

// Converts 8-bit BGRA, full or studio range, to other RGB layouts, to YUV and to other primaries.
// Most converters are chains that try VectorPath and then RunChain; those with Rec.601 on one side
// first pick a matrix from the frame height. A smaller group hands the frame to vImage through
// PlatformFrame, using descriptors built once and then shared. Two more are written by hand: a
// scalar ARGB swizzle and a packer to 3-byte RGB. The tables at the end expose the converters for
// lookup by format and colour space, chain by chain, and as a list for in-place use.
constexpr Colorspace U = kColorspace_Unspecified;

// Colour-space chains, by matrix.
template <class M, class Range>
using ToUYVY = BIND<UNPACK_BGRA_TO_BGRAv8, ColourSpace8<M>, BGRAv8_TO_UYVYv8<Range, 8, 8, 1, 0>, PACK_UYVYv8_TO_UYVY>;
// There is no range step, so source and destination both hold full-range codes. Studio-range input
// needs StudioToBGRA instead.
template <class M>
using ToBGRA = BIND<UNPACK_BGRA_TO_BGRAv8, ColourSpace8<M>, PACK_BGRAv8_TO_BGRA>;
template <class M>
using ToRGBA = BIND<UNPACK_BGRA_TO_BGRAv8, ColourSpace8<M>, PACK_BGRAv8_TO_RGBA>;
using ComputerToStudio = BGRAv8_COMPUTER_TO_STUDIO_KEEPALPHA<8, 1>;
using StudioToComputer = BGRAv8_STUDIO_TO_COMPUTER_KEEPALPHA<8, 1>;
// The range step comes before the matrix, so ColourSpace8<M> sees full-range values just as it
// does in ToBGRA. Chains that must end in studio range add ComputerToStudio after the matrix, for
// the same reason.
template <class M>
using StudioToBGRA = BIND<UNPACK_BGRA_TO_BGRAv8, StudioToComputer, ColourSpace8<M>, PACK_BGRAv8_TO_BGRA>;
template <class M>
using StudioToRGBA = BIND<UNPACK_BGRA_TO_BGRAv8, StudioToComputer, ColourSpace8<M>, PACK_BGRAv8_TO_RGBA>;

// X(name, source, source colour space, destination, destination colour space, P, chain)
#define VYN_BGRA_CHAINS(X)                                                                                     \
    X(Convert_8BGRA_FULL_To_10YUVA422_BE_SMPTE_SD, kPixelFormat_BGRA, 0, kPixelFormat_ay10, 0, 4,              \
      BIND<UNPACK_BGRA_TO_BGRAv8, BGRAv8_TO_YUVA<ComputerRange601, 0>, PACK_YUVA>)                             \
    X(Convert_8BGRA_FULL_To_10YUVA422_BE_SMPTE_HD, kPixelFormat_BGRA, 1, kPixelFormat_ay10, 1, 4,              \
      BIND<UNPACK_BGRA_TO_BGRAv8, BGRAv8_TO_YUVA<ComputerRange709, 0>, PACK_YUVA>)                             \
    X(Convert_8BGRA_FULL_To_8ARGB_FULL, kPixelFormat_BGRA, U, kPixelFormat_ARGB, U, 4,                         \
      BIND<UNPACK_BGRA_TO_BGRAv8, PACK_BGRAv8_TO_ARGB>)                                                         \
    X(Convert_8BGRA_FULL_To_8ARGB_SMPTE, kPixelFormat_BGRA, U, kPixelFormat_vRGB, U, 4,                        \
      BIND<UNPACK_BGRA_TO_BGRAv8, ComputerToStudio, PACK_BGRAv8_TO_ARGB>)                                      \
    X(Convert_8BGRA_FULL_To_8BGRA_SMPTE, kPixelFormat_BGRA, U, kPixelFormat_BGRv, U, 4,                        \
      BIND<UNPACK_BGRA_TO_BGRAv8, ComputerToStudio, PACK_BGRAv8_TO_BGRA>)                                      \
    X(Convert_8BGRA_FULL_To_10XRGB_BE_SMPTE, kPixelFormat_BGRA, U, kPixelFormat_r210, U, 8,                    \
      BIND<UNPACK_BGRA_TO_RGBv8, RGBv8_RESCALE<8, kFull, 10, kStudio, 1>, PACK_RGBv8_TO_R210>)                 \
    X(Convert_8BGRA_FULL_To_10XRGB_BE_FULL, kPixelFormat_BGRA, U, kPixelFormat_R210, U, 8,                     \
      BIND<UNPACK_BGRA_TO_RGBv8, RGBv8_BITDEPTH<2, 16>, PACK_RGBv8_TO_R210>)                                   \
    X(Convert_8BGRA_FULL_To_8RGBA_FULL, kPixelFormat_BGRA, U, kPixelFormat_RGBA, U, 4,                         \
      BIND<UNPACK_BGRA_TO_RGBv4, PACK_RGBv4_TO_RGBA>)                                                           \
    X(Convert_8BGRA_FULL_To_10RGBX_LE_SMPTE, kPixelFormat_BGRA, U, kPixelFormat_R10l, U, 4,                    \
      BIND<UNPACK_BGRA_TO_RGBv4, RGBv4_RESCALE<8, kFull, 10, kStudio, 1>, PACK_RGBv4_TO_R10KLE>)               \
    X(Convert_8BGRA_FULL_To_10RGBX_LE_FULL, kPixelFormat_BGRA, U, kPixelFormat_R10L, U, 4,                     \
      BIND<UNPACK_BGRA_TO_RGBv4, RGBv4_BITDEPTH<2, 16>, PACK_RGBv4_TO_R10KLE>)                                 \
    X(Convert_8BGRA_FULL_To_10RGBA_BE_FULL, kPixelFormat_BGRA, U, kPixelFormat_R10A, U, 4,                     \
      BIND<UNPACK_BGRA_TO_RGBv4, RGBv4_BITDEPTH<2, 16>, PACK_RGBv4_TO_R10A>)                                   \
    X(Convert_8BGRA_FULL_To_10BGRA_LE_SMPTE, kPixelFormat_BGRA, U, kPixelFormat_A04l, U, 4,                    \
      BIND<UNPACK_BGRA_TO_BGRAv8, BGRAv8_RESCALE_KEEPALPHA<8, kFull, 8, kStudio, 1>,                          \
           BGRAv8_RESCALE<8, kStudio, 10, kStudio, 1>, PACK_BGRAv8_TO_A04L>)                                   \
    X(Convert_8BGRA_FULL_To_10BGRA_LE_FULL, kPixelFormat_BGRA, U, kPixelFormat_A04L, U, 4,                     \
      BIND<UNPACK_BGRA_TO_BGRAv8, BGRAv8_BITDEPTH<2, 16>, PACK_BGRAv8_TO_A04L>)                                \
    X(Convert_8BGRA_FULL_To_12RGBX_LE_FULL, kPixelFormat_BGRA, U, kPixelFormat_R12L, U, 32,                    \
      BIND<UNPACK_BGRA_TO_BGRAv8, BGRAv8_BITDEPTH<4, 16>, PACK_BGRAv8_TO_R12L_SSSE3_T<R12KPackingOrderRGB>>)   \
    X(Convert_8BGRA_FULL_To_12RGBX_LE_SMPTE, kPixelFormat_BGRA, U, kPixelFormat_R12l, U, 32,                   \
      BIND<UNPACK_BGRA_TO_BGRAv8, BGRAv8_RESCALE<8, kFull, 12, kStudio, 1>,                                   \
           PACK_BGRAv8_TO_R12L_SSSE3_T<R12KPackingOrderRGB>>)                                                   \
    X(Convert_8BGRA_FULL_To_12RGBX_BE_FULL, kPixelFormat_BGRA, U, kPixelFormat_R12B, U, 32,                    \
      BIND<UNPACK_BGRA_TO_BGRAv8, BGRAv8_BITDEPTH<4, 16>, PACK_BGRAv8_TO_R12B_SSSE3_T<R12KPackingOrderRGB>>)   \
    X(Convert_8BGRA_FULL_709_To_8YUV422_2020, kPixelFormat_BGRA, 1, kPixelFormat_2vuy, 2, 8,                   \
      ToUYVY<RGB_709_TO_2020, ComputerRange2020>)                                                              \
    X(Convert_8BGRA_FULL_2020_To_8YUV422_HD, kPixelFormat_BGRA, 2, kPixelFormat_2vuy, 1, 8,                    \
      ToUYVY<RGB_2020_TO_709, ComputerRange709>)                                                               \
    X(Convert_8BGRA_FULL_709_To_8BGRA_FULL_2020, kPixelFormat_BGRA, 1, kPixelFormat_BGRA, 2, 4,                \
      ToBGRA<RGB_709_TO_2020>)                                                                                 \
    X(Convert_8BGRA_FULL_709_To_8BGRA_SMPTE_2020, kPixelFormat_BGRA, 1, kPixelFormat_BGRv, 2, 4,               \
      BIND<UNPACK_BGRA_TO_BGRAv8, ColourSpace8<RGB_709_TO_2020>, ComputerToStudio, PACK_BGRAv8_TO_BGRA>)      \
    X(Convert_8BGRA_FULL_2020_To_8BGRA_FULL_709, kPixelFormat_BGRA, 2, kPixelFormat_BGRA, 1, 4,                \
      ToBGRA<RGB_2020_TO_709>)                                                                                 \
    X(Convert_8BGRA_FULL_2020_To_8RGBA_FULL_709, kPixelFormat_BGRA, 2, kPixelFormat_RGBA, 1, 4,                \
      ToRGBA<RGB_2020_TO_709>)                                                                                 \
    X(Convert_8BGRA_SMPTE_To_8BGRA_FULL, kPixelFormat_BGRv, U, kPixelFormat_BGRA, U, 4,                        \
      BIND<UNPACK_BGRA_TO_BGRAv8, StudioToComputer, PACK_BGRAv8_TO_BGRA>)                                      \
    X(Convert_8BGRA_SMPTE_To_8RGBA_FULL, kPixelFormat_BGRv, U, kPixelFormat_RGBA, U, 4,                        \
      BIND<UNPACK_BGRA_TO_BGRAv8, StudioToComputer, PACK_BGRAv8_TO_RGBA>)                                      \
    X(Convert_8BGRA_SMPTE_2020_To_8BGRA_FULL_709, kPixelFormat_BGRv, 2, kPixelFormat_BGRA, 1, 4,               \
      StudioToBGRA<RGB_2020_TO_709>)                                                                           \
    X(Convert_8BGRA_SMPTE_2020_To_8RGBA_FULL_709, kPixelFormat_BGRv, 2, kPixelFormat_RGBA, 1, 4,               \
      StudioToRGBA<RGB_2020_TO_709>)                                                                           \
    X(Convert_8BGRA_SMPTE_709_To_8BGRA_SMPTE_2020, kPixelFormat_BGRv, 1, kPixelFormat_BGRv, 2, 4,              \
      BIND<UNPACK_BGRA_TO_BGRAv8, StudioToComputer, ColourSpace8<RGB_709_TO_2020>, ComputerToStudio,          \
           PACK_BGRAv8_TO_BGRA>)                                                                               \
    X(Convert_8BGRA_SMPTE_709_To_8YUV422_2020, kPixelFormat_BGRv, 1, kPixelFormat_2vuy, 2, 8,                  \
      BIND<UNPACK_BGRA_TO_BGRAv8, StudioToComputer, ColourSpace8<RGB_709_TO_2020>,                            \
           BGRAv8_TO_UYVYv8<ComputerRange2020, 8, 8, 1, 0>, PACK_UYVYv8_TO_UYVY>)

// Rec.601 on one side: the chain template takes the 625-line matrix for 576 rows, the 525-line
// matrix otherwise. X(name, source, scs, destination, dcs, P, template, PAL matrix, NTSC matrix)
template <class M> using ToUYVY709 = ToUYVY<M, ComputerRange709>;
// Fixes the range argument, leaving a template with the matrix as its single parameter. The 601
// macros write TEMPLATE<PAL> and TEMPLATE<NTSC>, which would not compile with the two-parameter
// ToUYVY.
template <class M> using ToUYVY2020 = ToUYVY<M, ComputerRange2020>;
// One YUV range type serves both line counts: only the primaries matrix M differs between the
// 576-row case and the others.
template <class M> using ToUYVY601 = ToUYVY<M, ComputerRange601>;
// The PAL matrix must come before the NTSC one. Both are plain type names, so swapping them would
// still compile and give slightly wrong colours. Both chains are instantiated for each row, and
// the function chooses between them on each call, so one function pointer serves all heights.
#define VYN_BGRA_601_CHAINS(X)                                                                                 \
    X(Convert_8BGRA_FULL_601_To_8YUV422_HD, kPixelFormat_BGRA, 0, kPixelFormat_2vuy, 1, 8, ToUYVY709,          \
      RGB_601PAL_TO_709, RGB_601NTSC_TO_709)                                                                   \
    X(Convert_8BGRA_FULL_601_To_8YUV422_2020, kPixelFormat_BGRA, 0, kPixelFormat_2vuy, 2, 8, ToUYVY2020,       \
      RGB_601PAL_TO_2020, RGB_601NTSC_TO_2020)                                                                 \
    X(Convert_8BGRA_FULL_709_To_8YUV422_SD, kPixelFormat_BGRA, 1, kPixelFormat_2vuy, 0, 8, ToUYVY601,          \
      RGB_709_TO_601PAL, RGB_709_TO_601NTSC)                                                                   \
    X(Convert_8BGRA_FULL_2020_To_8YUV422_SD, kPixelFormat_BGRA, 2, kPixelFormat_2vuy, 0, 8, ToUYVY601,         \
      RGB_2020_TO_601PAL, RGB_2020_TO_601NTSC)                                                                 \
    X(Convert_8BGRA_FULL_601_To_8BGRA_FULL_709, kPixelFormat_BGRA, 0, kPixelFormat_BGRA, 1, 4, ToBGRA,         \
      RGB_601PAL_TO_709, RGB_601NTSC_TO_709)                                                                   \
    X(Convert_8BGRA_FULL_601_To_8RGBA_FULL_709, kPixelFormat_BGRA, 0, kPixelFormat_RGBA, 1, 4, ToRGBA,         \
      RGB_601PAL_TO_709, RGB_601NTSC_TO_709)                                                                   \
    X(Convert_8BGRA_FULL_601_To_8BGRA_FULL_2020, kPixelFormat_BGRA, 0, kPixelFormat_BGRA, 2, 4, ToBGRA,        \
      RGB_601PAL_TO_2020, RGB_601NTSC_TO_2020)                                                                 \
    X(Convert_8BGRA_FULL_709_To_8BGRA_FULL_601, kPixelFormat_BGRA, 1, kPixelFormat_BGRA, 0, 4, ToBGRA,         \
      RGB_709_TO_601PAL, RGB_709_TO_601NTSC)                                                                   \
    X(Convert_8BGRA_FULL_2020_To_8BGRA_FULL_601, kPixelFormat_BGRA, 2, kPixelFormat_BGRA, 0, 4, ToBGRA,        \
      RGB_2020_TO_601PAL, RGB_2020_TO_601NTSC)                                                                 \
    X(Convert_8BGRA_SMPTE_601_To_8BGRA_FULL_709, kPixelFormat_BGRv, 0, kPixelFormat_BGRA, 1, 4, StudioToBGRA,  \
      RGB_601PAL_TO_709, RGB_601NTSC_TO_709)                                                                   \
    X(Convert_8BGRA_SMPTE_601_To_8RGBA_FULL_709, kPixelFormat_BGRv, 0, kPixelFormat_RGBA, 1, 4, StudioToRGBA,  \
      RGB_601PAL_TO_709, RGB_601NTSC_TO_709)

// The platform entry points: X(name, destination, colour space, descriptor) for YUV,
// X(name, destination, range minimum, range maximum) for the 10-bit words.
#define VYN_BGRA_PLATFORM_YUV(X)                                                                               \
    X(Convert_8BGRA_FULL_To_8YUV422_SD, kPixelFormat_2vuy, 0, Accel2vuySD, vImageConvert_ARGB8888To422CbYpCrYp8) \
    X(Convert_8BGRA_FULL_To_8YUV422_HD, kPixelFormat_2vuy, 1, Accel2vuyHD, vImageConvert_ARGB8888To422CbYpCrYp8) \
    X(Convert_8BGRA_FULL_To_8YUV422_2020, kPixelFormat_2vuy, 2, Accel2vuy2020, vImageConvert_ARGB8888To422CbYpCrYp8) \
    X(Convert_8BGRA_FULL_To_10YUV422_LE_SD, kPixelFormat_v210, 0, Accelv210SD,                                 \
      vImageConvert_ARGB8888To422CrYpCbYpCbYpCbYpCrYpCrYp10)                                                    \
    X(Convert_8BGRA_FULL_To_10YUV422_LE_HD, kPixelFormat_v210, 1, Accelv210HD,                                 \
      vImageConvert_ARGB8888To422CrYpCbYpCbYpCbYpCrYpCrYp10)                                                    \
    X(Convert_8BGRA_FULL_To_10YUV422_LE_2020, kPixelFormat_v210, 2, Accelv2102020,                             \
      vImageConvert_ARGB8888To422CrYpCbYpCbYpCbYpCrYpCrYp10)
// The two numbers are the 10-bit codes for 8-bit 0 and 255. With 64 and 940, black becomes 64,
// white 940, and a mid grey of 128 lands near 504 (64 + 128 * 876 / 255). With 0 and 1023 the
// whole 10-bit scale is used.
#define VYN_BGRA_PLATFORM_RGB(X)                                                                               \
    X(Convert_8BGRA_FULL_To_10RGBX_BE_SMPTE, kPixelFormat_R10b, 64, 940)                                       \
    X(Convert_8BGRA_FULL_To_10RGBX_BE_FULL, kPixelFormat_R10B, 0, 1023)

// vImage conversion descriptors: pixel range, matrix and the generated conversion record.
struct AccelDescriptor {
    // Code values for black, white, neutral chroma and the clamping limits; an input to the
    // generation step.
    vImage_YpCbCrPixelRange range;
    // Weights from RGB to luma and the two colour differences; also an input only.
    vImage_ARGBToYpCbCrMatrix matrix;
    // The one member the converters pass on to vImage. It is opaque and holds nothing usable until
    // MakeDescriptor has run the generation call.
    vImage_ARGBToYpCbCr info;
};
// Presents a BGRA pixel to the platform as A, R, G, B.
const uint8_t kAccelChannelsForARGB[4] = {3, 2, 1, 0};

// In order: luma bias, chroma bias, luma and chroma range maxima, then the upper and lower clamp
// limits for luma and for chroma. Black gives 16 and white 235; a colour difference of 0.5 gives
// 128 + 112 = 240. The limits of 255 and 0 leave codes outside the nominal range uncut.
constexpr vImage_YpCbCrPixelRange kRange2vuy = {16, 128, 235, 240, 255, 0, 255, 0};
// The 10-bit counterpart of kRange2vuy, with bias and range values four times as large: 16 becomes
// 64, 128 becomes 512, 235 becomes 940 and 240 becomes 960. The clamp limits open up to the full 0
// to 1023.
constexpr vImage_YpCbCrPixelRange kRangev210 = {64, 512, 940, 960, 1023, 0, 1023, 0};
// Eight values cover nine weights because 0.5 is shared: it is both blue's weight in Cb and red's
// weight in Cr. The first three are the luma weights and sum to 1, so white reaches full luma.
// Each colour difference sums to 0, as in -0.168736 - 0.331264 + 0.5, so greys stay at the chroma
// bias. Any edit has to keep these sums.
constexpr vImage_ARGBToYpCbCrMatrix kMatrixSD = {0.299f, 0.587f, 0.114f, -0.168736f, -0.331264f, 0.5f, -0.418688f, -0.081312f};
// Rec.709 weights in the same order. The chroma values follow from the luma ones: red in Cb is
// -0.2126 / (2 * (1 - 0.0722)) = -0.114572.
constexpr vImage_ARGBToYpCbCrMatrix kMatrixHD = {0.2126f, 0.7152f, 0.0722f, -0.114572f, -0.385428f, 0.5f, -0.454153f, -0.045847f};
// Rec.2020 weights, derived the same way: red in Cb is -0.2627 / (2 * (1 - 0.0593)) = -0.13963.
// Changing a luma weight therefore means recomputing the chroma values too.
constexpr vImage_ARGBToYpCbCrMatrix kMatrix2020 = {0.2627f, 0.678f, 0.0593f, -0.13963f, -0.36037f, 0.5f, -0.459786f, -0.040214f};

// The type has to describe the same YUV layout as the vImage routine that later receives the
// record. That pairing is made in two places, the VYN_ACCEL lines and the platform YUV list, and
// must agree in both.
AccelDescriptor MakeDescriptor(const vImage_YpCbCrPixelRange& range, const vImage_ARGBToYpCbCrMatrix& matrix,
                               vImageYpCbCrType type)
{
    // Copies range and matrix first, because the generation call reads them from the descriptor
    // and writes its result beside them.
    AccelDescriptor d{range, matrix, {}};
    // The record is generated for ARGB order although the frames are BGRA. The channel map
    // kAccelChannelsForARGB, given with each conversion call, bridges the difference, so the two
    // have to change together.
    vImageConvert_ARGBToYpCbCr_GenerateConversion(&d.matrix, &d.range, &d.info, kvImageARGB8888, type, 0);
    return d;
}

// Built on first use (thread-safe), so no converter depends on static initialisation order.
#define VYN_ACCEL(NAME, RANGE, MATRIX, TYPE)                                     \
    const AccelDescriptor& NAME()                                               \
    {                                                                           \
        static const AccelDescriptor d = MakeDescriptor(RANGE, MATRIX, TYPE);   \
        return d;                                                               \
    }
VYN_ACCEL(Accel2vuySD, kRange2vuy, kMatrixSD, kvImage422CbYpCrYp8)
VYN_ACCEL(Accel2vuyHD, kRange2vuy, kMatrixHD, kvImage422CbYpCrYp8)
VYN_ACCEL(Accel2vuy2020, kRange2vuy, kMatrix2020, kvImage422CbYpCrYp8)
VYN_ACCEL(Accelv210SD, kRangev210, kMatrixSD, kvImage422CrYpCbYpCbYpCbYpCrYpCrYp10)
VYN_ACCEL(Accelv210HD, kRangev210, kMatrixHD, kvImage422CrYpCbYpCbYpCbYpCrYpCrYp10)
VYN_ACCEL(Accelv2102020, kRangev210, kMatrix2020, kvImage422CrYpCbYpCbYpCbYpCrYpCrYp10)
#undef VYN_ACCEL

// Hands the frame to a platform routine as one buffer pair. The platform takes unsigned row
// bytes, so a frame with a negative stride (bottom-up) goes over row by row instead.
template <class Call>
void PlatformFrame(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                   uint32_t srcRowBytes, Call call)
{
    // The signed test rejects zero as well as a negative height that was passed as unsigned: -1
    // arrives as 4294967295 and would otherwise describe a frame of four billion rows. Nothing is
    // written in these cases.
    if (int32_t(height) <= 0 || width == 0) return;
    // Both strides have to be non-negative for the single call; if just one frame is bottom-up,
    // both are walked by rows.
    if (int32_t(dstRowBytes) >= 0 && int32_t(srcRowBytes) >= 0) {
        // vImage_Buffer takes height before width, and its data pointer is not const, hence the
        // const_cast. The source buffer is passed to the routines as their input argument.
        vImage_Buffer s{const_cast<void*>(src), height, width, srcRowBytes};
        vImage_Buffer d{dst, height, width, dstRowBytes};
        call(&s, &d);
        return;
    }
    // For bottom-up frames the pointer passed in addresses the row converted first, and later rows
    // lie at lower addresses. Each pass describes a single row to the platform.
    for (uint32_t r = 0; r < height; ++r) {
        // The stride is made signed before it is widened, and the product is formed in 64 bits.
        // With a stride of -1280, row 2 starts at -2560 bytes; multiplying as unsigned 32-bit
        // values would instead give a huge positive offset.
        const uint8_t* sr = static_cast<const uint8_t*>(src) + int64_t(r) * int32_t(srcRowBytes);
        uint8_t* dr = static_cast<uint8_t*>(dst) + int64_t(r) * int32_t(dstRowBytes);
        // A one-row buffer has no next row to step to, so the real negative stride is not needed
        // and a positive size for the row is given instead. BGRA is fixed here because the
        // converters that use PlatformFrame all read that format.
        vImage_Buffer s{const_cast<uint8_t*>(sr), 1, width, RowBytesFor(kPixelFormat_BGRA, width)};
        vImage_Buffer d{dr, 1, width, 0};
        call(&s, &d);
    }
}

}  // namespace

// VectorPath is chosen by the chain type alone, while P reaches only RunChain and the variant
// table. Returning true means the frame is finished; on false, RunChain converts it from the
// start. The format and colour-space arguments are ignored here and matter to the table macros.
#define VYN_DEFINE_CHAIN(NAME, SF, SC, DF, DC, P, ...)                                                   \
    void NAME(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,         \
              const void* source, uint32_t sourceRowBytes)                                              \
    {                                                                                                   \
        if (VectorPath<__VA_ARGS__>::run(width, height, destination, destinationRowBytes, source, sourceRowBytes)) \
            return;                                                                                     \
        RunChain<P, __VA_ARGS__>(width, height, destination, destinationRowBytes, source, sourceRowBytes); \
    }
// Expanded between two unnamed namespaces so the converters get external linkage, while the
// helpers and descriptors above stay private to this translation unit.
VYN_BGRA_CHAINS(VYN_DEFINE_CHAIN)
#undef VYN_DEFINE_CHAIN

#define VYN_DEFINE_601(NAME, SF, SC, DF, DC, P, TEMPLATE, PAL, NTSC)                                     \
    void NAME(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,         \
              const void* source, uint32_t sourceRowBytes)                                              \
    {                                                                                                   \
        if (UsesRec601PAL(height)) {                                                                    \
            if (!VectorPath<TEMPLATE<PAL>>::run(width, height, destination, destinationRowBytes, source, sourceRowBytes)) \
                RunChain<P, TEMPLATE<PAL>>(width, height, destination, destinationRowBytes, source, sourceRowBytes); \
        } else {                                                                                        \
            if (!VectorPath<TEMPLATE<NTSC>>::run(width, height, destination, destinationRowBytes, source, sourceRowBytes)) \
                RunChain<P, TEMPLATE<NTSC>>(width, height, destination, destinationRowBytes, source, sourceRowBytes); \
        }                                                                                               \
    }
VYN_BGRA_601_CHAINS(VYN_DEFINE_601)
#undef VYN_DEFINE_601

#define VYN_DEFINE_PLATFORM_YUV(NAME, DF, CS, DESCRIPTOR, ROUTINE)                                       \
    void NAME(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,         \
              const void* source, uint32_t sourceRowBytes)                                              \
    {                                                                                                   \
        PlatformFrame(width, height, destination, destinationRowBytes, source, sourceRowBytes,          \
                      [](const vImage_Buffer* s, const vImage_Buffer* d) {                              \
                          ROUTINE(s, d, &DESCRIPTOR().info, kAccelChannelsForARGB, 0);                  \
                      });                                                                               \
    }
VYN_BGRA_PLATFORM_YUV(VYN_DEFINE_PLATFORM_YUV)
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
VYN_BGRA_PLATFORM_RGB(VYN_DEFINE_PLATFORM_RGB)
#undef VYN_DEFINE_PLATFORM_RGB

void Convert_8BGRA_FULL_To_8ARGB_FULL_Scalar(uint32_t width, uint32_t height, void* destination,
                                             uint32_t destinationRowBytes, const void* source,
                                             uint32_t sourceRowBytes)
{
    // Width needs no test of its own, since a width of 0 leaves the inner loop idle. A height of
    // 0, or a negative one passed as unsigned, ends the call before any row is touched.
    if (int32_t(height) <= 0) return;
    for (uint32_t r = 0; r < height; ++r) {
        // The same signed, 64-bit row offset as in PlatformFrame, so bottom-up frames work here as
        // well.
        const uint8_t* s = static_cast<const uint8_t*>(source) + int64_t(r) * int32_t(sourceRowBytes);
        uint8_t* d = static_cast<uint8_t*>(destination) + int64_t(r) * int32_t(destinationRowBytes);
        for (uint32_t x = 0; x < width; ++x) {
            // The four bytes are read before any is written, which allows destination and source
            // to be the same buffer; the function is listed in kInPlace. Pixel 10, 20, 30, 255
            // becomes 255, 30, 20, 10. Copying byte by byte in place would overwrite blue with
            // alpha before blue had been moved to the last position.
            const uint8_t b = s[4 * x], g = s[4 * x + 1], rr = s[4 * x + 2], a = s[4 * x + 3];
            d[4 * x] = a;
            d[4 * x + 1] = rr;
            d[4 * x + 2] = g;
            d[4 * x + 3] = b;
        }
    }
}

namespace {
using ToRGB3 = BIND<UNPACK_BGRA_TO_RGBv4, RGBv4_TO_RGBA_BYTES, PACK_RGBA_TO_RGB>;
}
// Drops alpha and packs three bytes per pixel, so a row shrinks from 4 * width to 3 * width bytes
// of pixel data. It is absent from kEntries and kInPlace; of the tables here, kVariants alone
// refers to it.
void Convert_8BGRA_FULL_To_8RGB_FULL(uint32_t width, uint32_t height, void* destination,
                                     uint32_t destinationRowBytes, const void* source,
                                     uint32_t sourceRowBytes)
{
    if (VectorPath<ToRGB3>::run(width, height, destination, destinationRowBytes, source, sourceRowBytes)) return;
    // The 16 is repeated in the hand-written kVariants row for ToRGB3. Change both together, or
    // the table will describe a different instantiation from the one that runs here.
    RunChain<16, ToRGB3>(width, height, destination, destinationRowBytes, source, sourceRowBytes);
}

namespace {

// The function's address and its spelled name come from the same macro argument, so they cannot
// disagree.
#define VYN_ENTRY_CHAIN(NAME, SF, SC, DF, DC, P, ...) {SF, SC, DF, DC, &NAME, #NAME},
// One entry covers both line counts, because the function picks its matrix from the height when it
// is called. The matrices and the template therefore fall into the ignored arguments.
#define VYN_ENTRY_601(NAME, SF, SC, DF, DC, ...) {SF, SC, DF, DC, &NAME, #NAME},
// CS fills both colour-space fields: the YUV weights belong to the same standard as the source
// RGB, and no change of primaries takes place.
#define VYN_ENTRY_PLATFORM_YUV(NAME, DF, CS, ...) {kPixelFormat_BGRA, CS, DF, CS, &NAME, #NAME},
// Only depth, range and layout change in these two, so both colour spaces are left unspecified.
#define VYN_ENTRY_PLATFORM_RGB(NAME, DF, ...) {kPixelFormat_BGRA, U, DF, U, &NAME, #NAME},
// A pair of formats does not identify an entry by itself. BGRA to BGRA, for example, appears with
// colour spaces 1 to 2, 2 to 1, 0 to 1 and others, so a search has to compare the colour spaces
// too. The scalar ARGB converter and the RGB3 converter have no entry.
const ConversionEntry kEntries[] = {
    VYN_BGRA_PLATFORM_YUV(VYN_ENTRY_PLATFORM_YUV)
    VYN_BGRA_PLATFORM_RGB(VYN_ENTRY_PLATFORM_RGB)
    VYN_BGRA_CHAINS(VYN_ENTRY_CHAIN)
    VYN_BGRA_601_CHAINS(VYN_ENTRY_601)
};
#undef VYN_ENTRY_CHAIN
#undef VYN_ENTRY_601
#undef VYN_ENTRY_PLATFORM_YUV
#undef VYN_ENTRY_PLATFORM_RGB

// Instantiates the chain directly through Transform, with 3 and 7 as last argument, beside the
// public function built from the same chain. The 0 marks a chain that is the same at any height.
#define VYN_VARIANT_CHAIN(NAME, SF, SC, DF, DC, P, ...) \
    {#NAME, &NAME, SF, DF, P, 0, &Transform<P, __VA_ARGS__, 3>::apply, &Transform<P, __VA_ARGS__, 7>::apply},
// Yields two rows with the same name and function, one for each matrix. The height in a row
// selects the matching branch inside the function: 576 goes with the PAL chain, 480 with the
// other. Exchanging the two numbers would pair each Transform with a function call that uses the
// other matrix.
#define VYN_VARIANT_601(NAME, SF, SC, DF, DC, P, TEMPLATE, PAL, NTSC)                                           \
    {#NAME, &NAME, SF, DF, P, 576, &Transform<P, TEMPLATE<PAL>, 3>::apply, &Transform<P, TEMPLATE<PAL>, 7>::apply}, \
    {#NAME, &NAME, SF, DF, P, 480, &Transform<P, TEMPLATE<NTSC>, 3>::apply, &Transform<P, TEMPLATE<NTSC>, 7>::apply},
// The vImage converters are left out because they have no chain to instantiate. The RGB3 row is
// written by hand, as that converter belongs to no X list; its name, pointer, formats and 16 have
// to be kept in step manually.
const ChainVariant kVariants[] = {
    VYN_BGRA_CHAINS(VYN_VARIANT_CHAIN)
    VYN_BGRA_601_CHAINS(VYN_VARIANT_601)
    {"Convert_8BGRA_FULL_To_8RGB_FULL", &Convert_8BGRA_FULL_To_8RGB_FULL, kPixelFormat_BGRA, kPixelFormat_RGB3, 16, 0,
     &Transform<16, ToRGB3, 3>::apply, &Transform<16, ToRGB3, 7>::apply},
};
#undef VYN_VARIANT_CHAIN
#undef VYN_VARIANT_601

// Kept by hand, so a converter added to an X list does not appear here by itself. Of the chain
// converters, those writing 2vuy, the 12-bit packings, A04l and A04L are not listed, nor are the
// vImage ones. Before adding one, check that both its vector path and its RunChain fallback read
// each group of pixels before writing over it. The scalar ARGB function is listed although the
// other two tables omit it.
const ConversionFunction kInPlace[] = {
    &Convert_8BGRA_FULL_To_10YUVA422_BE_SMPTE_SD, &Convert_8BGRA_FULL_To_10YUVA422_BE_SMPTE_HD,
    &Convert_8BGRA_FULL_To_8ARGB_FULL, &Convert_8BGRA_FULL_To_8ARGB_FULL_Scalar,
    &Convert_8BGRA_FULL_To_8ARGB_SMPTE, &Convert_8BGRA_FULL_To_8BGRA_SMPTE,
    &Convert_8BGRA_FULL_To_10XRGB_BE_SMPTE, &Convert_8BGRA_FULL_To_10XRGB_BE_FULL,
    &Convert_8BGRA_FULL_To_8RGBA_FULL, &Convert_8BGRA_FULL_To_10RGBX_LE_SMPTE,
    &Convert_8BGRA_FULL_To_10RGBX_LE_FULL, &Convert_8BGRA_FULL_To_10RGBA_BE_FULL,
    &Convert_8BGRA_FULL_601_To_8BGRA_FULL_709, &Convert_8BGRA_FULL_601_To_8RGBA_FULL_709,
    &Convert_8BGRA_FULL_601_To_8BGRA_FULL_2020, &Convert_8BGRA_FULL_709_To_8BGRA_FULL_601,
    &Convert_8BGRA_FULL_709_To_8BGRA_FULL_2020, &Convert_8BGRA_FULL_709_To_8BGRA_SMPTE_2020,
    &Convert_8BGRA_FULL_2020_To_8BGRA_FULL_601, &Convert_8BGRA_FULL_2020_To_8BGRA_FULL_709,
    &Convert_8BGRA_FULL_2020_To_8RGBA_FULL_709, &Convert_8BGRA_SMPTE_To_8BGRA_FULL,
    &Convert_8BGRA_SMPTE_To_8RGBA_FULL, &Convert_8BGRA_SMPTE_601_To_8BGRA_FULL_709,
    &Convert_8BGRA_SMPTE_601_To_8RGBA_FULL_709, &Convert_8BGRA_SMPTE_2020_To_8BGRA_FULL_709,
    &Convert_8BGRA_SMPTE_2020_To_8RGBA_FULL_709, &Convert_8BGRA_SMPTE_709_To_8BGRA_SMPTE_2020,
};

}  // namespace

// The span refers to the static array without copying it, so callers may keep it for as long as
// the program runs.
ConversionEntrySpan ConversionsFrom8BGRA() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
// Has more rows than there are distinct functions, since the Rec.601 converters appear twice. Code
// that looks up a name here has to allow for the second match.
ChainVariantSpan ChainsFrom8BGRA() { return {kVariants, sizeof kVariants / sizeof kVariants[0]}; }

// Returns bare function pointers without formats or names; a caller checks membership by comparing
// addresses with those in the entry table.
ConverterSpan InPlaceConvertersFrom8BGRA() { return {kInPlace, sizeof kInPlace / sizeof kInPlace[0]}; }

}  // namespace PixelConversion
}  // namespace Vyn
