// Converters from packed 12-bit full-range RGB, "R12B" (big-endian words) and "R12L"
// (little-endian words): the two share every chain but the unpacker.
#include "ConvertFromHighBit.h"

#include "ComponentsHighBit.h"
#include "R12Rows.h"
#include "VectorPaths.h"

namespace Vyn {
namespace PixelConversion {

namespace {

// For rows without a colour matrix. The unpackers below fill alpha with 4095, the largest 12-bit
// value, which the shift by 4 in To8 turns into 255, opaque in 8 bits. The 2020 chains use a
// separate depth stage whose result feeds the colour space stage, not the packer.
constexpr Colorspace U = kColorspace_Unspecified;
using UnpackR12B = UNPACK_R12B_TO_BGRAv8_SSSE3_T<R12KComponentOrderRGB, 4095>;
using UnpackR12L = UNPACK_R12L_TO_BGRAv8_SSSE3_T<R12KComponentOrderRGB, 4095>;
using To8 = BGRAv8_BITDEPTH<-4, 16>;
using To8ForColourSpace = BGRAv8_BITDEPTH<-4, 12>;

// X(name, source, source colour space, destination, destination colour space, P, chain)
#define VYN_R12_FULL_CHAINS(X, E, SF, UNPACK)                                                                  \
    X(Convert_12RGB_##E##_FULL_To_8YUV422_SD, SF, 0, kPixelFormat_2vuy, 0, 32,                                \
      BIND<UNPACK, BGRAv8_TO_UYVYv8<FullRange601<12>, 12, 8, 1, 0>, PACK_UYVYv8_TO_UYVY>)                     \
    X(Convert_12RGB_##E##_FULL_To_8YUV422_HD, SF, 1, kPixelFormat_2vuy, 1, 32,                                \
      BIND<UNPACK, BGRAv8_TO_UYVYv8<FullRange709<12>, 12, 8, 1, 0>, PACK_UYVYv8_TO_UYVY>)                     \
    X(Convert_12RGB_##E##_FULL_To_10YUV422_LE_SD, SF, 0, kPixelFormat_v210, 0, 96,                            \
      BIND<UNPACK, BGRAv8_TO_UYVYv8<FullRange601<12>, 12, 10, 1, 0>, PACK_UYVYv8_TO_V210>)                    \
    X(Convert_12RGB_##E##_FULL_To_10YUV422_LE_HD, SF, 1, kPixelFormat_v210, 1, 96,                            \
      BIND<UNPACK, BGRAv8_TO_UYVYv8<FullRange709<12>, 12, 10, 1, 0>, PACK_UYVYv8_TO_V210>)                    \
    X(Convert_12RGB_##E##_FULL_To_8ARGB_FULL, SF, U, kPixelFormat_ARGB, U, 32,                                \
      BIND<UNPACK, To8, PACK_BGRAv8_TO_BGRA, ENDIAN_SWAP_PACKED_RGB>)                                         \
    X(Convert_12RGB_##E##_FULL_To_8BGRA_FULL, SF, U, kPixelFormat_BGRA, U, 32,                                \
      BIND<UNPACK, To8, PACK_BGRAv8_TO_BGRA>)                                                                  \
    X(Convert_12RGB_##E##_FULL_To_8RGBA_FULL, SF, U, kPixelFormat_RGBA, U, 32,                                \
      BIND<UNPACK, To8, PACK_BGRAv8_TO_RGBA>)                                                                  \
    X(Convert_12RGB_##E##_FULL_To_16ARGB_LE_FULL, SF, U, kPixelFormat_L64A, U, 32,                            \
      BIND<UNPACK, BGRAv8_BITDEPTH<4, 16>, InPackerPosition<UNPACK_L64A_TO_BGRAv8>>)                          \
    X(Convert_12RGB_##E##_FULL_2020_To_8BGRA_FULL_709, SF, 2, kPixelFormat_BGRA, 1, 32,                       \
      BIND<UNPACK, To8ForColourSpace, ColourSpace8<RGB_2020_TO_709>, PACK_BGRAv8_TO_BGRA>)                    \
    X(Convert_12RGB_##E##_FULL_2020_To_8RGBA_FULL_709, SF, 2, kPixelFormat_RGBA, 1, 32,                       \
      BIND<UNPACK, To8ForColourSpace, ColourSpace8<RGB_2020_TO_709>, PACK_BGRAv8_TO_RGBA>)

// Both word orders get the same ten rows, so an edit to a row changes two converters. BE or LE is
// pasted into the name, as in Convert_12RGB_BE_FULL_To_8YUV422_SD. A pixel takes 36 bits, so P =
// 32 reads 144 bytes, nine whole vectors. For "v210" P is 96, the smallest multiple of 32 that
// also fills whole groups of 6 pixels.
#define VYN_R12_CHAINS(X)                                    \
    VYN_R12_FULL_CHAINS(X, BE, kPixelFormat_R12B, UnpackR12B) \
    VYN_R12_FULL_CHAINS(X, LE, kPixelFormat_R12L, UnpackR12L)

// The chains to "2vuy" and "v210": the words unpacked band by band, then the RGB-to-Y'CbCr
// kernel on 16-bit lanes.
template <class Chain>
struct R12YCPath {
    // Default for chains that the specialization does not match: declines without touching the
    // destination, so the caller goes on to the next path.
    static bool run(uint32_t, uint32_t, void*, uint32_t, const void*, uint32_t) { return false; }
};
// Matches exactly three stages: 12-bit unpacker, Y'CbCr matrix with these trailing arguments,
// packer. A row that changes this shape still compiles, but silently falls back to the default
// above.
template <class Order, int Alpha, bool BigEndian, class Policy, int OutBits, class Pack>
struct R12YCPath<BIND<UnpackR12<Order, Alpha, BigEndian>, BGRAv8_TO_UYVYv8<Policy, 12, OutBits, 1, 0>, Pack>> {
    // Returns true only after the whole frame has been converted.
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        // Tested before anything is written, so the general chain can still do the whole frame.
        if (ActiveSimdLevel() == SimdLevel::kScalar) return false;
        // Built on the first call and then shared by later calls; each combination of template
        // arguments has its own copy. The initialization is thread-safe under the language rules.
        static const YCRowParams p = [] {
            YCRowParams q = UYVYStageParams<Policy, 12, OutBits>();
            q.words10 = kYCWords16;
            return q;
        }();
        // Any packer other than the "v210" one selects k2vuy, so Pack must be one of these two.
        const YCOutput out = std::is_same<Pack, PACK_UYVYv8_TO_V210>::value ? YCOutput::kSamples16 : YCOutput::k2vuy;
        R12Bands<BigEndian>(width, height, dst, dstRowBytes, src, srcRowBytes, uint16_t(Alpha),
                            [&](uint32_t rows, uint8_t* d, const uint8_t* temp, uint32_t tempRowBytes) {
                                // Runs once per band on the unpacked rows. The last argument is
                                // the width rounded up to a multiple of 8, for example 1921 to
                                // 1928. Row lengths are passed as signed values and must fit in 31
                                // bits.
                                ConvertFrameToYC(out, p, width, rows, d, int32_t(dstRowBytes), temp,
                                                 int32_t(tempRowBytes), (width + 7) / 8 * 8);
                            });
        return true;
    }
};

}  // namespace

// Tries the special paths in order and stops at the first that returns true. RunChain reports
// nothing back and so has to come last. The format columns are not used in the body; only P and
// the chain decide what is converted.
#define VYN_DEFINE_CHAIN(NAME, SF, SC, DF, DC, P, ...)                                                   \
    void NAME(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,         \
              const void* source, uint32_t sourceRowBytes)                                              \
    {                                                                                                   \
        if (ScalarFrontPath<P, __VA_ARGS__>::run(width, height, destination, destinationRowBytes, source, sourceRowBytes)) \
            return;                                                                                     \
        if (R12WidePath<__VA_ARGS__>::run(width, height, destination, destinationRowBytes, source, sourceRowBytes)) \
            return;                                                                                     \
        if (R12YCPath<__VA_ARGS__>::run(width, height, destination, destinationRowBytes, source, sourceRowBytes)) \
            return;                                                                                     \
        RunChain<P, __VA_ARGS__>(width, height, destination, destinationRowBytes, source, sourceRowBytes); \
    }
VYN_R12_CHAINS(VYN_DEFINE_CHAIN)
#undef VYN_DEFINE_CHAIN

namespace {

#define VYN_ENTRY_CHAIN(NAME, SF, SC, DF, DC, P, ...) {SF, SC, DF, DC, &NAME, #NAME},
// Twenty rows, the big-endian source first.
const ConversionEntry kEntries[] = {VYN_R12_CHAINS(VYN_ENTRY_CHAIN)};
#undef VYN_ENTRY_CHAIN

// Stores two instantiations of the same chain that differ in the last template argument, 3 or 7.
// They point to the chain itself and not to the paths the named function tries first.
#define VYN_VARIANT_CHAIN(NAME, SF, SC, DF, DC, P, ...) \
    {#NAME, &NAME, SF, DF, P, 0, &Transform<P, __VA_ARGS__, 3>::apply, &Transform<P, __VA_ARGS__, 7>::apply},
const ChainVariant kVariants[] = {VYN_R12_CHAINS(VYN_VARIANT_CHAIN)};
#undef VYN_VARIANT_CHAIN

}  // namespace

// The span refers to a static table, so it stays valid for the whole run and the caller frees
// nothing. sizeof needs the complete array, hence the position after it.
ConversionEntrySpan ConversionsFrom12RGB() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
ChainVariantSpan ChainsFrom12RGB() { return {kVariants, sizeof kVariants / sizeof kVariants[0]}; }

}  // namespace PixelConversion
}  // namespace Vyn
