// Converters from 10-bit BGRA, "A04L" (full range) and "A04l" (studio range): Rec.709 to
// Rec.2020 at 10 bits per component from end to end, through the polynomial transfer.
#include "ConvertFromHighBit.h"

#include "ComponentsHighBit.h"
#include "VectorPaths.h"
#include "VectorRows.h"

#include <type_traits>

namespace Vyn {
namespace PixelConversion {

namespace {

using Rec709OETF10 = Rec709OETF<10, 1>;
using To2020 = COLOURSPACE_CONV_BGRAv8<Rec709OETF10, RGB_709_TO_2020, Rec709OETF10>;
using StudioToFull = BGRAv8_RESCALE<10, kStudio, 10, kFull, 1>;
using FullToStudio = BGRAv8_RESCALE<10, kFull, 10, kStudio, 1>;
// Studio input is stretched to full range before the colour conversion and squeezed again after
// it. White 940 becomes (876 * 76534 + 32768) >> 16 = 1023, and full-range 1023 returns as 876 +
// 64 = 940. Codes outside 64..940 are clamped on the way in, so their excess is lost.
template <class Pack>
using StudioChain = BIND<LOAD_A04L_AS_BGRAv8, StudioToFull, To2020, FullToStudio, BGRAv8_TO_RGBv4, Pack>;

// X(name, source, destination, P, chain); every entry is Rec.709 to Rec.2020.
#define VYN_A04_CHAINS(X)                                                                                      \
    X(Convert_10BGRA_LE_FULL_709_To_10RGBX_LE_FULL_2020, kPixelFormat_A04L, kPixelFormat_R10L, 4,             \
      BIND<LOAD_A04L_AS_BGRAv8, To2020, BGRAv8_TO_RGBv4, PACK_RGBv4_TO_R10KLE>)                               \
    X(Convert_10BGRA_LE_FULL_709_To_10RGBX_BE_FULL_2020, kPixelFormat_A04L, kPixelFormat_R10B, 4,             \
      BIND<LOAD_A04L_AS_BGRAv8, To2020, BGRAv8_TO_RGBv4, PACK_RGBv4_TO_R10KBE>)                               \
    X(Convert_10BGRA_LE_SMPTE_709_To_10RGBX_LE_SMPTE_2020, kPixelFormat_A04l, kPixelFormat_R10l, 4,           \
      StudioChain<PACK_RGBv4_TO_R10KLE>)                                                                       \
    X(Convert_10BGRA_LE_SMPTE_709_To_10RGBX_BE_SMPTE_2020, kPixelFormat_A04l, kPixelFormat_R10b, 4,           \
      StudioChain<PACK_RGBv4_TO_R10KBE>)                                                                       \
    X(Convert_10BGRA_LE_SMPTE_709_To_10XRGB_BE_SMPTE_2020, kPixelFormat_A04l, kPixelFormat_r210, 4,           \
      StudioChain<PACK_RGBv4_TO_R210>)                                                                         \
    X(Convert_10BGRA_LE_SMPTE_709_To_10YUV422_LE_2020, kPixelFormat_A04l, kPixelFormat_v210, 12,              \
      BIND<LOAD_A04L_AS_BGRAv8, StudioToFull, To2020, BGRAv8_TO_UYVYv8<FullRange2020<10>, 10, 10, 1, 0>,      \
           PACK_UYVYv8_TO_V210>)

// The chains to the 10-bit RGB words have a vector form.
template <class Chain>
struct A04Path {
    // False tells the caller that no vector form ran; a chain without a specialisation below ends
    // here and takes the RunChain route.
    static bool run(uint32_t, uint32_t, void*, uint32_t, const void*, uint32_t) { return false; }
};
// Any type other than the two tested ones counts as kR210, so a further packer needs its own
// branch here, or its chain would be asked to write r210 words.
template <class Pack>
constexpr RGB10Pack A04PackOf()
{
    if constexpr (std::is_same<Pack, PACK_RGBv4_TO_R10KLE>::value)
        return RGB10Pack::kR10KLE;
    else if constexpr (std::is_same<Pack, PACK_RGBv4_TO_R10KBE>::value)
        return RGB10Pack::kR10KBE;
    else
        return RGB10Pack::kR210;
}
// StudioIn and StudioOut restate whether the chain holds StudioToFull and FullToStudio. They must
// agree with it, or the vector form and RunChain would be converting between different ranges. Row
// sizes become signed here, so 0xfffff000 is passed on as -4096.
template <bool StudioIn, bool StudioOut, class Pack>
bool RunA04(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src, uint32_t srcRowBytes)
{
    const A04ColourSpaceParams p{RGB_709_TO_2020::get(), StudioIn, StudioOut, A04PackOf<Pack>()};
    return ConvertFrameA04ColourSpace(p, width, height, dst, int32_t(dstRowBytes), src, int32_t(srcRowBytes));
}
template <class Pack>
struct A04Path<BIND<LOAD_A04L_AS_BGRAv8, To2020, BGRAv8_TO_RGBv4, Pack>> {
    static bool run(uint32_t w, uint32_t h, void* d, uint32_t db, const void* s, uint32_t sb)
    {
        return RunA04<false, false, Pack>(w, h, d, db, s, sb);
    }
};
template <>
struct A04Path<BIND<LOAD_A04L_AS_BGRAv8, StudioToFull, To2020, BGRAv8_TO_UYVYv8<FullRange2020<10>, 10, 10, 1, 0>,
                    PACK_UYVYv8_TO_V210>> {
    static bool run(uint32_t w, uint32_t h, void* d, uint32_t db, const void* s, uint32_t sb)
    {
        // Computed on the first call, under C++'s thread-safe static initialisation, and read-only
        // after that. The template arguments must match those of the BGRAv8_TO_UYVYv8 stage in the
        // chain above.
        static const YCRowParams yc = UYVYStageParams<FullRange2020<10>, 10, 10>();
        // StudioOut is false because this chain has no FullToStudio stage. The output is v210,
        // conveyed by the pointer set next; kR10KLE merely fills the pack member.
        A04ColourSpaceParams p{RGB_709_TO_2020::get(), true, false, RGB10Pack::kR10KLE};
        p.v210 = &yc;
        return ConvertFrameA04ColourSpace(p, w, h, d, int32_t(db), s, int32_t(sb));
    }
};
template <class Pack>
struct A04Path<StudioChain<Pack>> {
    static bool run(uint32_t w, uint32_t h, void* d, uint32_t db, const void* s, uint32_t sb)
    {
        return RunA04<true, true, Pack>(w, h, d, db, s, sb);
    }
};

}  // namespace

// The chain arrives as __VA_ARGS__ because the preprocessor splits at the commas inside its angle
// brackets. The vector path goes first; on false, RunChain converts the whole frame, so a
// specialisation may return true only when the frame is finished.
#define VYN_DEFINE_CHAIN(NAME, SF, DF, P, ...)                                                           \
    void NAME(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,         \
              const void* source, uint32_t sourceRowBytes)                                              \
    {                                                                                                   \
        if (A04Path<__VA_ARGS__>::run(width, height, destination, destinationRowBytes, source, sourceRowBytes)) \
            return;                                                                                     \
        RunChain<P, __VA_ARGS__>(width, height, destination, destinationRowBytes, source, sourceRowBytes); \
    }
VYN_A04_CHAINS(VYN_DEFINE_CHAIN)
#undef VYN_DEFINE_CHAIN

namespace {

// Both colour spaces are named, so GetConversionFunction matches such a row only for a request
// from Rec.709 to Rec.2020; an unspecified destination is read as the source's and matches none of
// them.
#define VYN_ENTRY_CHAIN(NAME, SF, DF, P, ...) {SF, kColorspace_Rec709, DF, kColorspace_Rec2020, &NAME, #NAME},
const ConversionEntry kEntries[] = {VYN_A04_CHAINS(VYN_ENTRY_CHAIN)};
#undef VYN_ENTRY_CHAIN

// The two apply pointers instantiate the chain through Transform directly and so bypass A04Path,
// whereas NAME tries the vector form first.
#define VYN_VARIANT_CHAIN(NAME, SF, DF, P, ...) \
    {#NAME, &NAME, SF, DF, P, 0, &Transform<P, __VA_ARGS__, 3>::apply, &Transform<P, __VA_ARGS__, 7>::apply},
const ChainVariant kVariants[] = {VYN_A04_CHAINS(VYN_VARIANT_CHAIN)};
#undef VYN_VARIANT_CHAIN

}  // namespace

// The span points at a static array, so it stays valid after the return, and its length follows
// the chain list without an edit here.
ConversionEntrySpan ConversionsFrom10BGRA() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
ChainVariantSpan ChainsFrom10BGRA() { return {kVariants, sizeof kVariants / sizeof kVariants[0]}; }

}  // namespace PixelConversion
}  // namespace Vyn
