// The still-format table holds the general table's answers for its six keys, taken from it once,
// so the two lookups cannot disagree whichever families are linked.
#include "IxorConversion.h"

#include "ConversionLookup.h"

namespace Vyn {
namespace PixelConversion {
namespace Ixor {

namespace {

struct StillEntry {
    Colorspace colorspace;
    PixelFormat source;
    PixelFormat destination;
    ConversionFunction converter;
};

struct StillTable {
    // Convert_10YUVA422_BE_SMPTE_SD/HD_To_8BGRA_FULL, Convert_8BGRA_FULL_To_10YUVA422_BE_SMPTE_SD/HD,
    // Convert_8BGRX_FULL_To_10YUVA422_BE_SMPTE_SD/HD.
    StillEntry entries[6] = {
        {0, kPixelFormat_ay10, kPixelFormat_BGRA, nullptr}, {1, kPixelFormat_ay10, kPixelFormat_BGRA, nullptr},
        {0, kPixelFormat_BGRA, kPixelFormat_ay10, nullptr}, {1, kPixelFormat_BGRA, kPixelFormat_ay10, nullptr},
        {0, kPixelFormat_BGRX, kPixelFormat_ay10, nullptr}, {1, kPixelFormat_BGRX, kPixelFormat_ay10, nullptr},
    };
    StillTable()
    {
        for (StillEntry& e : entries)
            e.converter = PixelConversion::GetConversionFunction(e.source, e.destination, e.colorspace, e.colorspace);
    }
};

const StillTable& Table()
{
    static const StillTable table;
    return table;
}

}  // namespace

ConversionFunction GetConversionFunction(PixelFormat source, PixelFormat destination, Colorspace colorspace)
{
    if (colorspace == kColorspace_Rec601 || colorspace == kColorspace_Rec709) {
        for (const StillEntry& e : Table().entries)
            if (e.colorspace == colorspace && e.source == source && e.destination == destination) return e.converter;
    }
    return PixelConversion::GetConversionFunction(source, destination, colorspace, kColorspace_Unspecified);
}

}  // namespace Ixor
}  // namespace PixelConversion
}  // namespace Vyn
