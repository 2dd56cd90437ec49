// Converters from "v212" (12YUV422_LE) and "v216" (16YUV422_LE) to "v210": every sample
// rounded to 10 bits, min(1023, floor((s + 32) / 64)) on the 16-bit scale; 4:2:2 structure and
// colour space kept. (The two sources share one layout; the table's copying rows between them
// belong to the lookup.)
#include "Families10.h"

namespace Vyn {
namespace PixelConversion {

namespace {

constexpr Colorspace U = kColorspace_Unspecified;

// X(name, source, scs, destination, dcs, P, dispatch, preparation, chain). Whole-block rows run
// the entry point's own loop.
#define VYN_V21X_CHAINS(X)                                                                                     \
    X(Convert_12YUV422_LE_To_10YUV422_LE, kPixelFormat_v212, U, kPixelFormat_v210, U, 24, kInline3,            \
      NoPreparation, BIND<UNPACK_V212_TO_UYVYv8, UYVYv8_BITDEPTH<-2, 16>, PACK_UYVYv8_TO_V210>)                \
    X(Convert_16YUV422_LE_To_10YUV422_LE, kPixelFormat_v216, U, kPixelFormat_v210, U, 24, kInline3,            \
      NoPreparation, BIND<UNPACK_V216_TO_UYVYv8, UYVYv8_BITDEPTH<-6, 16>, PACK_UYVYv8_TO_V210>)

}  // namespace

VYN_V21X_CHAINS(VYN10_DEFINE)

namespace {
const ConversionEntry kEntries[] = {VYN_V21X_CHAINS(VYN10_ENTRY)};
const ChainVariant kVariants[] = {VYN_V21X_CHAINS(VYN10_VARIANT)};
}  // namespace

VYN10_SPANS(V21x)

}  // namespace PixelConversion
}  // namespace Vyn
