// Converters from 16-bit full-range ARGB, "b64a" (big-endian A, R, G, B words): to 8-bit BGRA
// with the source alpha rounded, and to packed 12-bit RGB without alpha.
#include "ConvertFromHighBit.h"

#include "ComponentsHighBit.h"
#include "VectorRows.h"

namespace Vyn {
namespace PixelConversion {

namespace {

// Turns b64a frames into 8-bit BGRA or packed 12-bit RGB without touching range or primaries,
// which is why both colour spaces in the lookup entries are U. Each converter first asks WidePath,
// selected at compile time by the chain's type, and falls back to RunChain when that returns
// false. The functions, entries and variant rows all expand from one X list.
constexpr Colorspace U = kColorspace_Unspecified;
using ReadB64A = InUnpackerPosition<PACK_BGRAv8_TO_B64A>;

// X(name, destination, P, chain)
#define VYN_B64A_CHAINS(X)                                                                                     \
    X(Convert_16ARGB_BE_FULL_To_8BGRA_FULL, kPixelFormat_BGRA, 4,                                             \
      BIND<ReadB64A, BGRAv8_BITDEPTH<-8, 16>, PACK_BGRAv8_TO_BGRA>)                                           \
    X(Convert_16ARGB_BE_FULL_To_12RGB_BE_FULL, kPixelFormat_R12B, 32,                                         \
      BIND<ReadB64A, BGRAv8_BITDEPTH<-4, 16>, PACK_BGRAv8_TO_R12B_SSSE3_T<R12KPackingOrderRGB>>)              \
    X(Convert_16ARGB_BE_FULL_To_12RGB_LE_FULL, kPixelFormat_R12L, 32,                                         \
      BIND<ReadB64A, BGRAv8_BITDEPTH<-4, 16>, PACK_BGRAv8_TO_R12L_SSSE3_T<R12KPackingOrderRGB>>)

// Fallback for a chain with no specialisation: it declines each frame, so RunChain does the work.
// A specialisation is found only if its BIND type matches the X list exactly. Changing a chain in
// the list alone still compiles, but drops that converter onto this template.
template <class Chain>
struct WidePath {
    static bool run(uint32_t, uint32_t, void*, uint32_t, const void*, uint32_t) { return false; }
};
template <>
struct WidePath<BIND<ReadB64A, BGRAv8_BITDEPTH<-8, 16>, PACK_BGRAv8_TO_BGRA>> {
    static bool run(uint32_t w, uint32_t h, void* d, uint32_t db, const void* s, uint32_t sb)
    {
        // The casts bring back the sign of a bottom-up stride that travels as unsigned: 4294966016
        // becomes -1280.
        return ConvertFrameWidePixels(WidePixelOp::kB64AToBGRA, w, h, d, int32_t(db), s, int32_t(sb));
    }
};

template <>
struct WidePath<BIND<ReadB64A, BGRAv8_BITDEPTH<-4, 16>, PACK_BGRAv8_TO_R12B_SSSE3_T<R12KPackingOrderRGB>>> {
    static bool run(uint32_t w, uint32_t h, void* d, uint32_t db, const void* s, uint32_t sb)
    {
        // The flag selects the 12-bit packing: true goes with the R12B chain, false with the R12L
        // chain below. It has to agree with the packer named in the specialisation, since the
        // compiler cannot check the pair.
        return ConvertFrameB64AToR12(true, w, h, d, int32_t(db), s, int32_t(sb));
    }
};
template <>
struct WidePath<BIND<ReadB64A, BGRAv8_BITDEPTH<-4, 16>, PACK_BGRAv8_TO_R12L_SSSE3_T<R12KPackingOrderRGB>>> {
    static bool run(uint32_t w, uint32_t h, void* d, uint32_t db, const void* s, uint32_t sb)
    {
        return ConvertFrameB64AToR12(false, w, h, d, int32_t(db), s, int32_t(sb));
    }
};

}  // namespace

// Stops after WidePath only when it reports the frame as done; otherwise RunChain starts again
// from the first row.
#define VYN_DEFINE_CHAIN(NAME, DF, P, ...)                                                               \
    void NAME(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,         \
              const void* source, uint32_t sourceRowBytes)                                              \
    {                                                                                                   \
        if (WidePath<__VA_ARGS__>::run(width, height, destination, destinationRowBytes, source, sourceRowBytes)) \
            return;                                                                                     \
        RunChain<P, __VA_ARGS__>(width, height, destination, destinationRowBytes, source, sourceRowBytes); \
    }
VYN_B64A_CHAINS(VYN_DEFINE_CHAIN)
#undef VYN_DEFINE_CHAIN

namespace {

#define VYN_ENTRY_CHAIN(NAME, DF, P, ...) {kPixelFormat_b64a, U, DF, U, &NAME, #NAME},
const ConversionEntry kEntries[] = {VYN_B64A_CHAINS(VYN_ENTRY_CHAIN)};
#undef VYN_ENTRY_CHAIN

// The source format is fixed here because the list has no column for it.
#define VYN_VARIANT_CHAIN(NAME, DF, P, ...)                                                    \
    {#NAME, &NAME, kPixelFormat_b64a, DF, P, 0, &Transform<P, __VA_ARGS__, 3>::apply, \
     &Transform<P, __VA_ARGS__, 7>::apply},
const ChainVariant kVariants[] = {VYN_B64A_CHAINS(VYN_VARIANT_CHAIN)};
#undef VYN_VARIANT_CHAIN

}  // namespace

// The count comes from the array itself, so a new list row needs no change here.
ConversionEntrySpan ConversionsFrom16ARGB() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
ChainVariantSpan ChainsFrom16ARGB() { return {kVariants, sizeof kVariants / sizeof kVariants[0]}; }

}  // namespace PixelConversion
}  // namespace Vyn
