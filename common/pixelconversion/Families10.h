// Table-generating macros shared by the source units of ConvertFrom10Bit.h. Each unit lists its
// entry points once as X(name, source format, source colour space, destination format,
// destination colour space, P, dispatch form, preparation, chain...) and expands that list into
// the entry points, its conversion table rows and its chain variants.
#pragma once

#include "Components10.h"
#include "ConvertFrom10Bit.h"
#include "VectorPaths.h"

namespace Vyn {
namespace PixelConversion {

// What an entry point builds before dispatch; none of it changes the output.
struct NoPreparation {
    static void run() {}
};
// The RGB-to-4:2:2 stage (its policy's matrix is built once for the process under a one-time
// initialisation); the chain builds its own copy again.
template <class Policy, int OutBits>
struct PrepareUYVY {
    static void run()
    {
        const BGRAv8_TO_UYVYv8<Policy, 10, OutBits, 1, 0> stage;
        (void)stage;
    }
};
using PrepareUYVY601To8 = PrepareUYVY<FullRange601<10>, 8>;
using PrepareUYVY709To8 = PrepareUYVY<FullRange709<10>, 8>;
using PrepareUYVY601To10 = PrepareUYVY<FullRange601<10>, 10>;
using PrepareUYVY709To10 = PrepareUYVY<FullRange709<10>, 10>;
// The computed Rec.2020 to Rec.709 matrix exists before the first row.
struct Prepare2020 {
    static void run() { (void)RGB_2020_TO_709::get(); }
};

}  // namespace PixelConversion
}  // namespace Vyn

#define VYN10_DEFINE(NAME, SF, SC, DF, DC, P, FORM, PREP, ...)                                         \
    void NAME(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,         \
              const void* source, uint32_t sourceRowBytes)                                              \
    {                                                                                                   \
        PREP::run();                                                                                    \
        if (VectorPath<__VA_ARGS__>::run(width, height, destination, destinationRowBytes, source, sourceRowBytes)) \
            return;                                                                                     \
        Dispatch<FORM, P, __VA_ARGS__>(width, height, destination, destinationRowBytes, source, sourceRowBytes); \
    }
#define VYN10_ENTRY(NAME, SF, SC, DF, DC, ...) {SF, SC, DF, DC, &NAME, #NAME},
#define VYN10_VARIANT(NAME, SF, SC, DF, DC, P, FORM, PREP, ...) \
    {#NAME, &NAME, SF, DF, P, 0, &ApplyWithWidth<P, __VA_ARGS__, 3>, &ApplyWithWidth<P, __VA_ARGS__, 7>},

// Rec.601 on one side, the matrix by frame height:
// X(name, source, scs, destination, dcs, P, chain template, 625-line matrix, 525-line matrix).
#define VYN10_DEFINE_601(NAME, SF, SC, DF, DC, P, TEMPLATE, PAL, NTSC)                                   \
    void NAME(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,         \
              const void* source, uint32_t sourceRowBytes)                                              \
    {                                                                                                   \
        if (UsesRec601PAL(height))                                                                      \
            RunChain8<P, TEMPLATE<PAL>>(width, height, destination, destinationRowBytes, source, sourceRowBytes); \
        else                                                                                            \
            RunChain8<P, TEMPLATE<NTSC>>(width, height, destination, destinationRowBytes, source, sourceRowBytes); \
    }
#define VYN10_VARIANT_601(NAME, SF, SC, DF, DC, P, TEMPLATE, PAL, NTSC)                                  \
    {#NAME, &NAME, SF, DF, P, 576, &ApplyWithWidth<P, TEMPLATE<PAL>, 3>, &ApplyWithWidth<P, TEMPLATE<PAL>, 7>}, \
    {#NAME, &NAME, SF, DF, P, 480, &ApplyWithWidth<P, TEMPLATE<NTSC>, 3>, &ApplyWithWidth<P, TEMPLATE<NTSC>, 7>},

#define VYN10_SPANS(SUFFIX)                                                                             \
    ConversionEntrySpan ConversionsFrom##SUFFIX() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; } \
    ChainVariantSpan ChainsFrom##SUFFIX() { return {kVariants, sizeof kVariants / sizeof kVariants[0]}; }
