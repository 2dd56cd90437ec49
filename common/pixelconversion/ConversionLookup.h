// The converter lookup over the constant conversion table.
#pragma once

#include <vector>

#include "PixelConversion.h"

namespace Vyn {
namespace PixelConversion {

// The converter that takes `source` in `sourceColorspace` to `destination` in
// `destinationColorspace`, or null when the table has none. A destination colour space of "unsp"
// means the source's. A request within one colour space c matches the rows for ("unsp", "unsp")
// and for (c, c); a request across colour spaces only the row naming exactly that pair.
ConversionFunction GetConversionFunction(PixelFormat source, PixelFormat destination, Colorspace sourceColorspace,
                                         Colorspace destinationColorspace);

// Every row of the table, family by family (for tests and diagnostics).
std::vector<ConversionEntrySpan> ConversionTable();
// The table name of a converter, or null when no row names it.
const char* ConverterName(ConversionFunction converter);

}  // namespace PixelConversion
}  // namespace Vyn
