// Converters from "BGRX" (8-bit full-range B, G, R and an ignored fourth byte read as 255): the
// form in which opaque stills go to the switcher's "ay10" frames.
#include "ConvertFrom8Bit.h"

#include "Components8.h"
#include "VectorPaths.h"

namespace Vyn {
namespace PixelConversion {

namespace {

// X(name, colour space, P, chain); the low-precision luma and chroma (no rounding term).
#define VYN_BGRX_CHAINS(X)                                                                            \
    X(Convert_8BGRX_FULL_To_10YUVA422_BE_SMPTE_SD, 0, 4,                                               \
      BIND<UNPACK_BGRX_TO_BGRAv8, BGRAv8_TO_YUVA<ComputerRange601, 0>, PACK_YUVA_BY_PIXEL>)           \
    X(Convert_8BGRX_FULL_To_10YUVA422_BE_SMPTE_HD, 1, 4,                                               \
      BIND<UNPACK_BGRX_TO_BGRAv8, BGRAv8_TO_YUVA<ComputerRange709, 0>, PACK_YUVA_BY_PIXEL>)

}  // namespace

#define VYN_DEFINE_CHAIN(NAME, CS, P, ...)                                                              \
    void NAME(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,         \
              const void* source, uint32_t sourceRowBytes)                                              \
    {                                                                                                   \
        if (VectorPath<__VA_ARGS__>::run(width, height, destination, destinationRowBytes, source, sourceRowBytes)) \
            return;                                                                                     \
        RunChain8<P, __VA_ARGS__>(width, height, destination, destinationRowBytes, source, sourceRowBytes); \
    }
VYN_BGRX_CHAINS(VYN_DEFINE_CHAIN)
#undef VYN_DEFINE_CHAIN

namespace {

#define VYN_ENTRY_CHAIN(NAME, CS, P, ...) {kPixelFormat_BGRX, CS, kPixelFormat_ay10, CS, &NAME, #NAME},
const ConversionEntry kEntries[] = {VYN_BGRX_CHAINS(VYN_ENTRY_CHAIN)};
#undef VYN_ENTRY_CHAIN

#define VYN_VARIANT_CHAIN(NAME, CS, P, ...)                                                           \
    {#NAME, &NAME, kPixelFormat_BGRX, kPixelFormat_ay10, P, 0, &ApplyWithWidth<P, __VA_ARGS__, 3>, \
     &ApplyWithWidth<P, __VA_ARGS__, 7>},
const ChainVariant kVariants[] = {VYN_BGRX_CHAINS(VYN_VARIANT_CHAIN)};
#undef VYN_VARIANT_CHAIN

}  // namespace

ConversionEntrySpan ConversionsFrom8BGRX() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
ChainVariantSpan ChainsFrom8BGRX() { return {kVariants, sizeof kVariants / sizeof kVariants[0]}; }

}  // namespace PixelConversion
}  // namespace Vyn
