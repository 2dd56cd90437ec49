// The switcher's still-format lookup: the switcher keeps stills as "ay10" (its "yuva") and the
// control program draws them as "BGRA" or "BGRX".
#pragma once

#include "PixelConversion.h"

namespace Vyn {
namespace PixelConversion {
namespace Ixor {

// The converter for a conversion that stays in `colorspace`: the still conversions ("ay10" to
// "BGRA", "BGRA" and "BGRX" to "ay10" in Rec.601 or Rec.709) from a small table, everything
// else from the general lookup. Answers exactly what the general lookup answers.
ConversionFunction GetConversionFunction(PixelFormat source, PixelFormat destination, Colorspace colorspace);

}  // namespace Ixor
}  // namespace PixelConversion
}  // namespace Vyn
