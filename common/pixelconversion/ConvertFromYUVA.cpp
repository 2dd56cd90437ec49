// Converters from "ay10" (10YUVA422_BE_SMPTE), the switcher's still format, back to "BGRA".
#include "Families10.h"

namespace Vyn {
namespace PixelConversion {

namespace {

constexpr PixelFormat kay10 = kPixelFormat_ay10;

// X(name, source, scs, destination, dcs, P, dispatch, preparation, chain). Alpha above 940
// reads as 940; colours and alpha round to nearest from the middle of each code's span, so a
// still uploaded from "BGRA" or "BGRX" comes back with its 8-bit values (opaque stays 255).
#define VYN_YUVA_CHAINS(X)                                                                                     \
    X(Convert_10YUVA422_BE_SMPTE_SD_To_8BGRA_FULL, kay10, 0, kPixelFormat_BGRA, 0, 4, kEngine, NoPreparation, \
      BIND<UNPACK_YUVA<0>, YUVA_TO_BGRAv8<ComputerRange601, 0, 0>, PACK_BGRAv8_TO_BGRA>)                      \
    X(Convert_10YUVA422_BE_SMPTE_HD_To_8BGRA_FULL, kay10, 1, kPixelFormat_BGRA, 1, 4, kEngine, NoPreparation, \
      BIND<UNPACK_YUVA<0>, YUVA_TO_BGRAv8<ComputerRange709, 0, 0>, PACK_BGRAv8_TO_BGRA>)

}  // namespace

VYN_YUVA_CHAINS(VYN10_DEFINE)

namespace {
const ConversionEntry kEntries[] = {VYN_YUVA_CHAINS(VYN10_ENTRY)};
const ChainVariant kVariants[] = {VYN_YUVA_CHAINS(VYN10_VARIANT)};
}  // namespace

VYN10_SPANS(YUVA)

}  // namespace PixelConversion
}  // namespace Vyn
