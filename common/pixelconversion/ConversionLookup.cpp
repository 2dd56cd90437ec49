// The conversion table is the union of the families' rows; the lookup scans them in order.
#include "ConversionLookup.h"

#include "ConverterFamilies.h"

namespace Vyn {
namespace PixelConversion {

#define VYN_PC_DECLARE_FAMILY(NAME) ConversionEntrySpan NAME();
VYN_PC_CONVERTER_FAMILIES(VYN_PC_DECLARE_FAMILY)
#undef VYN_PC_DECLARE_FAMILY

namespace {

constexpr Colorspace U = kColorspace_Unspecified;

const ConversionEntry kCopyEntries[] = {
    {kPixelFormat_v212, U, kPixelFormat_v216, U, &CopyWithoutConversion, "CopyWithoutConversion"},
    {kPixelFormat_v216, U, kPixelFormat_v212, U, &CopyWithoutConversion, "CopyWithoutConversion"},
};

// Built on first use, so a lookup made during another unit's static initialisation still sees
// every family, and never destroyed, so a conversion still running on another thread while the
// program exits (a thread pool's worker) never reads a freed table.
const std::vector<ConversionEntrySpan>& Families()
{
    static const std::vector<ConversionEntrySpan>* const families = new std::vector<ConversionEntrySpan>{
#define VYN_PC_FAMILY_SPAN(NAME) NAME(),
        VYN_PC_CONVERTER_FAMILIES(VYN_PC_FAMILY_SPAN)
#undef VYN_PC_FAMILY_SPAN
    };
    return *families;
}

}  // namespace

ConversionEntrySpan ConversionsFromCopy() { return {kCopyEntries, sizeof kCopyEntries / sizeof kCopyEntries[0]}; }

ConversionFunction GetConversionFunction(PixelFormat source, PixelFormat destination, Colorspace sourceColorspace,
                                         Colorspace destinationColorspace)
{
    if (destinationColorspace == U) destinationColorspace = sourceColorspace;
    const bool same = sourceColorspace == destinationColorspace;
    for (const ConversionEntrySpan& family : Families())
        for (const ConversionEntry& e : family) {
            if (e.sourceFormat != source || e.destinationFormat != destination) continue;
            if (same) {
                if ((e.sourceColorspace == U && e.destinationColorspace == U) ||
                    (e.sourceColorspace == sourceColorspace && e.destinationColorspace == sourceColorspace))
                    return e.converter;
            } else if (e.sourceColorspace == sourceColorspace && e.destinationColorspace == destinationColorspace) {
                return e.converter;
            }
        }
    return nullptr;
}

std::vector<ConversionEntrySpan> ConversionTable()
{
    return Families();
}

const char* ConverterName(ConversionFunction converter)
{
    for (const ConversionEntrySpan& family : Families())
        for (const ConversionEntry& e : family)
            if (e.converter == converter) return e.name;
    return nullptr;
}

}  // namespace PixelConversion
}  // namespace Vyn
