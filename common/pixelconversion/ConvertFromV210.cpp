// Converters from "v210" (10YUV422_LE: 10-bit Y'CbCr 4:2:2, six pixels in four little-endian
// words). Rows of exactly 1280, 2048 or 4096 pixels run the width-specialised unpackers, whose
// last pixel pair repeats its own chroma instead of reading the samples beyond the width.
#include "Families10.h"
#include "VectorPaths.h"

namespace Vyn {
namespace PixelConversion {

namespace {

// Stands in both colour-space columns of the "2vuy" row in kEntries. That conversion only changes
// bit depth, so no matrix is involved and the row cannot name a particular space.
constexpr Colorspace U = kColorspace_Unspecified;
constexpr PixelFormat kv210 = kPixelFormat_v210;

// A chain to RGB with its unpacker left open: unpack, decode with the studio policy to 10-bit
// studio R'G'B', then the rest.
template <class Policy, class... Rest>
struct V210Chain {
    // Leaving the unpacker as a parameter lets one generator serve four instantiations: Unpack<0>,
    // Unpack<1280>, Unpack<2048> and Unpack<4096>. The generator type itself carries no width, so
    // a V210VectorPath specialisation can match the list of stages once for all widths.
    template <class Unpack>
    using type = BIND<Unpack, UYVY444v8_TO_RGBv4<Policy, 10, 10, 1>, Rest...>;
};
// W = 0 selects the general unpacker; the other values used here are the three widths in RunV210's
// switch.
template <uint32_t W>
using Unpack = UNPACK_V210_TO_UYVY444v8_T<1, W>;

// Chains with a vector form: studio decode, rescale to 8-bit full range, 8-bit RGB packer.
template <class Gen>
struct V210VectorPath {
    // Fallback for a generator that none of the specialisations below matches. Returning false
    // tells RunV210 that no frame was written and that the chain has to do the work.
    static bool run(uint32_t, uint32_t, void*, uint32_t, const void*, uint32_t) { return false; }
};
// The unpacker's right-neighbour limit: the row's pairs for the widths it is specialised for,
// every pair of the whole groups otherwise.
inline uint32_t V210LimitPairs(uint32_t width)
{
    // None of these widths is a multiple of six: 1280 = 213 * 6 + 2, so the last group holds one
    // visible pair and two beyond the picture. The list must stay the same as the cases in
    // RunV210, or the vector path and the chain would treat the right edge differently.
    const bool exact = width == 1280 || width == 2048 || width == 4096;
    // The division comes first so that a started group counts whole. Width 1920 gives 1925 / 6 =
    // 320 groups and 960 pairs, exactly the picture. Width 1282 gives 1287 / 6 = 214 groups and
    // 642 pairs, one more than the 641 visible. Width 1280 takes the exact branch and gives 640,
    // where the group formula would give 642.
    return exact ? width / 2 : (width + 5) / 6 * 3;
}
// Shared last step of the specialisations that write RGB without a change of primaries. It fixes
// the source kind to "v210" and passes the result straight back, so false still leads RunV210 to
// the chain. The strides become signed here and must fit int32_t to keep their value.
inline bool RunV210Vector(const YUVRowParams& p, uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes,
                          const void* src, uint32_t srcRowBytes)
{
    return ConvertFrameFromYUV(YUVSource::kV210, p, width, height, dst, int32_t(dstRowBytes), src,
                               int32_t(srcRowBytes));
}
// Matches by exact type: studio decode, the 10-bit studio to 8-bit full-range rescale, then one
// packer. A packer joined with BIND, such as RGB3, still arrives as the single type Pack. Changing
// a rescale argument in R8 alone would stop the match and quietly move those converters to another
// path.
template <class S, class Pack>
struct V210VectorPath<V210Chain<S, RGBv4_RESCALE<10, kStudio, 8, kFull, 1>, Pack>> {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        // The branches are tried in order, and the discarded ones are not instantiated, so the
        // parameter builders are only compiled for a Pack whose trait knows it. A packer known to
        // neither trait makes run return false and the chain takes the frame.
        if constexpr (RGBWordLayout<Pack>::kKnown) {
            const YUVRowParams p = StudioYUVParams<S, 10, Pack>(V210LimitPairs(width));
            return RunV210Vector(p, width, height, dst, dstRowBytes, src, srcRowBytes);
        } else if constexpr (YUVWidePack<Pack>::kKnown) {
            // The depth and the flag after it have to mirror the rescale in the matched generator:
            // 8 and true here for R8, 10 and false where there is no rescale, 10 and true for R10.
            // Nothing checks this agreement at compile time.
            const YUVRowParams p = WideYUVParams<S>(V210LimitPairs(width), 8, true, YUVWidePack<Pack>::kPack);
            return RunV210Vector(p, width, height, dst, dstRowBytes, src, srcRowBytes);
        } else {
            return false;
        }
    }
};
// Studio decode and 8-bit full range, then a change of primaries (the table transfer), to BGRA or
// RGBA bytes.
template <class S, class M, class Pack>
struct V210VectorPath<V210Chain<S, RGBv4_RESCALE<10, kStudio, 8, kFull, 1>, ColourSpaceRGB8<M>, Pack>> {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        // Only these two byte orders are handled together with a change of primaries; any other
        // packer returns false and goes through the chain.
        constexpr bool kBGRA = std::is_same<Pack, PACK_RGBv4_TO_BGRA>::value;
        constexpr bool kRGBA = std::is_same<Pack, PACK_RGBv4_TO_RGBA>::value;
        if constexpr (!kBGRA && !kRGBA) {
            return false;
        } else {
            // The parameters are built for the BGRA packer even when the output is RGBA. The byte
            // order is chosen separately, by the kRGBA value in the structure below, so passing
            // Pack here would express the order twice.
            const YUVRowParams p = StudioYUVParams<S, 10, PACK_RGBv4_TO_BGRA>(V210LimitPairs(width));
            // Initialised by position, so the order of the values must follow the structure's
            // declaration. The fourth value is the only one that differs between the two byte
            // orders, and it stays false in the re-encoding specialisation below.
            const ColourSpaceRowParams cs{M::get(), false, false, kRGBA, true, false};
            // The null third argument means there is no encode stage: the output stays RGB. The
            // "v210" to "v210" specialisation passes its YCRowParams in the same place.
            return ConvertFrame2vuyColourSpace(p, cs, nullptr, width, height, dst, int32_t(dstRowBytes), src,
                                               int32_t(srcRowBytes), YUVSource::kV210);
        }
    }
};
// The same encoded again to "v210" (BGRAv8_TO_UYVYv8 with 8-bit input, 10-bit output).
template <class S, class M, class Encode>
struct V210VectorPath<V210Chain<S, RGBv4_RESCALE<10, kStudio, 8, kFull, 1>, ColourSpaceRGB8<M>, RGBv4_TO_BGRAv8,
                                BGRAv8_TO_UYVYv8<Encode, 8, 10, 1, 0>, PACK_UYVYv8_TO_V210>> {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        // Built once per combination of S, M and Encode, on the first call; the language makes
        // that initialisation thread-safe, and later frames reuse it. The depths 8 and 10 repeat
        // those of the BGRAv8_TO_UYVYv8 stage in the pattern above and must change with it.
        static const YCRowParams yc = UYVYStageParams<Encode, 8, 10>();
        const YUVRowParams p = StudioYUVParams<S, 10, PACK_RGBv4_TO_BGRA>(V210LimitPairs(width));
        const ColourSpaceRowParams cs{M::get(), false, false, false, true, false};
        return ConvertFrame2vuyColourSpace(p, cs, &yc, width, height, dst, int32_t(dstRowBytes), src,
                                           int32_t(srcRowBytes), YUVSource::kV210);
    }
};
// 10-bit studio RGB words, and 10-bit full range through the 10-bit rescale.
template <class S, class Pack>
struct V210VectorPath<V210Chain<S, Pack>> {
    // This pattern has a single stage after the decode, so it cannot compete with the rescaling
    // specialisations, which need at least two. The values stay in studio range, hence the false
    // flag passed to WideYUVParams.
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        if constexpr (YUVWidePack<Pack>::kKnown) {
            const YUVRowParams p = WideYUVParams<S>(V210LimitPairs(width), 10, false, YUVWidePack<Pack>::kPack);
            return RunV210Vector(p, width, height, dst, dstRowBytes, src, srcRowBytes);
        } else {
            return false;
        }
    }
};
// Differs from the R8 specialisation only in the rescale's output depth, which is enough to keep
// the two patterns apart. There is no RGBWordLayout branch here: a packer without a YUVWidePack
// entry, goes to the chain.
template <class S, class Pack>
struct V210VectorPath<V210Chain<S, RGBv4_RESCALE<10, kStudio, 10, kFull, 1>, Pack>> {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        if constexpr (YUVWidePack<Pack>::kKnown) {
            const YUVRowParams p = WideYUVParams<S>(V210LimitPairs(width), 10, true, YUVWidePack<Pack>::kPack);
            return RunV210Vector(p, width, height, dst, dstRowBytes, src, srcRowBytes);
        } else {
            return false;
        }
    }
};

// Common body of the converters that decode to RGB. It offers the frame to the vector path and, if
// that declines, instantiates the generator with an unpacker suited to the width. P is the number
// of pixels per block and must equal the value in the converter's ChainVariant row.
template <unsigned P, class Gen>
void RunV210(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src, uint32_t srcRowBytes)
{
    // A true result means the whole frame is done, so nothing may run after it. On false the chain
    // below starts again from the first row.
    if (V210VectorPath<Gen>::run(width, height, dst, dstRowBytes, src, srcRowBytes)) return;
    const int32_t s = int32_t(srcRowBytes), d = int32_t(dstRowBytes);
    // Turns the run-time width into a template argument, which is why each case names its own
    // instantiation. These cases call ApplyWithWidth in mode 7 directly, with source before
    // destination and the size last, whereas RunChain8 takes the size first and the destination
    // before the source.
    switch (width) {
    case 1280: ApplyWithWidth<P, typename Gen::template type<Unpack<1280>>, 7>(src, s, dst, d, width, height); return;
    case 2048: ApplyWithWidth<P, typename Gen::template type<Unpack<2048>>, 7>(src, s, dst, d, width, height); return;
    case 4096: ApplyWithWidth<P, typename Gen::template type<Unpack<4096>>, 7>(src, s, dst, d, width, height); return;
    // Every other width, 1920 included, uses the general unpacker, the same one the kVariants rows
    // are built with.
    default: RunChain8<P, typename Gen::template type<Unpack<0>>>(width, height, dst, dstRowBytes, src, srcRowBytes);
    }
}

using S601 = StudioRange601;
using S709 = StudioRange709;
using S2020 = StudioRange2020;
using R8 = RGBv4_RESCALE<10, kStudio, 8, kFull, 1>;
using R10 = RGBv4_RESCALE<10, kStudio, 10, kFull, 1>;
using RGB3 = BIND<RGBv4_TO_RGBA_BYTES, PACK_RGBA_TO_RGB>;
using R10A = BIND<PACK_RGBv4_TO_R10KBE, PAD_R10KBE_WITH_1>;

// X(name, source colour space, destination, destination colour space, P, chain generator)
#define VYN_V210_CHAINS(X)                                                                                     \
    X(Convert_10YUV422_LE_SD_To_10XRGB_BE_SMPTE, 0, kPixelFormat_r210, 0, 12, V210Chain<S601, PACK_RGBv4_TO_R210>) \
    X(Convert_10YUV422_LE_HD_To_10XRGB_BE_SMPTE, 1, kPixelFormat_r210, 1, 12, V210Chain<S709, PACK_RGBv4_TO_R210>) \
    X(Convert_10YUV422_LE_2020_To_10XRGB_BE_SMPTE, 2, kPixelFormat_r210, 2, 12, V210Chain<S2020, PACK_RGBv4_TO_R210>) \
    X(Convert_10YUV422_LE_SD_To_10RGBX_LE_SMPTE, 0, kPixelFormat_R10l, 0, 12, V210Chain<S601, PACK_RGBv4_TO_R10KLE>) \
    X(Convert_10YUV422_LE_HD_To_10RGBX_LE_SMPTE, 1, kPixelFormat_R10l, 1, 12, V210Chain<S709, PACK_RGBv4_TO_R10KLE>) \
    X(Convert_10YUV422_LE_2020_To_10RGBX_LE_SMPTE, 2, kPixelFormat_R10l, 2, 12,                                \
      V210Chain<S2020, PACK_RGBv4_TO_R10KLE>)                                                                  \
    X(Convert_10YUV422_LE_SD_To_10RGBX_BE_SMPTE, 0, kPixelFormat_R10b, 0, 12, V210Chain<S601, PACK_RGBv4_TO_R10KBE>) \
    X(Convert_10YUV422_LE_HD_To_10RGBX_BE_SMPTE, 1, kPixelFormat_R10b, 1, 12, V210Chain<S709, PACK_RGBv4_TO_R10KBE>) \
    X(Convert_10YUV422_LE_2020_To_10RGBX_BE_SMPTE, 2, kPixelFormat_R10b, 2, 12,                                \
      V210Chain<S2020, PACK_RGBv4_TO_R10KBE>)                                                                  \
    X(Convert_10YUV422_LE_SD_To_10XRGB_BE_FULL, 0, kPixelFormat_R210, 0, 12, V210Chain<S601, R10, PACK_RGBv4_TO_R210>) \
    X(Convert_10YUV422_LE_HD_To_10XRGB_BE_FULL, 1, kPixelFormat_R210, 1, 12, V210Chain<S709, R10, PACK_RGBv4_TO_R210>) \
    X(Convert_10YUV422_LE_SD_To_10RGBX_LE_FULL, 0, kPixelFormat_R10L, 0, 12,                                   \
      V210Chain<S601, R10, PACK_RGBv4_TO_R10KLE>)                                                              \
    X(Convert_10YUV422_LE_HD_To_10RGBX_LE_FULL, 1, kPixelFormat_R10L, 1, 12,                                   \
      V210Chain<S709, R10, PACK_RGBv4_TO_R10KLE>)                                                              \
    X(Convert_10YUV422_LE_2020_To_10RGBX_LE_FULL, 2, kPixelFormat_R10L, 2, 12,                                 \
      V210Chain<S2020, R10, PACK_RGBv4_TO_R10KLE>)                                                             \
    X(Convert_10YUV422_LE_SD_To_10RGBX_BE_FULL, 0, kPixelFormat_R10B, 0, 12,                                   \
      V210Chain<S601, R10, PACK_RGBv4_TO_R10KBE>)                                                              \
    X(Convert_10YUV422_LE_HD_To_10RGBX_BE_FULL, 1, kPixelFormat_R10B, 1, 12,                                   \
      V210Chain<S709, R10, PACK_RGBv4_TO_R10KBE>)                                                              \
    X(Convert_10YUV422_LE_2020_To_10RGBX_BE_FULL, 2, kPixelFormat_R10B, 2, 12,                                 \
      V210Chain<S2020, R10, PACK_RGBv4_TO_R10KBE>)                                                             \
    X(Convert_10YUV422_LE_SD_To_10RGBA_BE_FULL, 0, kPixelFormat_R10A, 0, 12, V210Chain<S601, R10, R10A>)      \
    X(Convert_10YUV422_LE_HD_To_10RGBA_BE_FULL, 1, kPixelFormat_R10A, 1, 12, V210Chain<S709, R10, R10A>)      \
    X(Convert_10YUV422_LE_SD_To_8ARGB_FULL, 0, kPixelFormat_ARGB, 0, 12, V210Chain<S601, R8, PACK_RGBv4_TO_ARGB>) \
    X(Convert_10YUV422_LE_HD_To_8ARGB_FULL, 1, kPixelFormat_ARGB, 1, 12, V210Chain<S709, R8, PACK_RGBv4_TO_ARGB>) \
    X(Convert_10YUV422_LE_SD_To_8BGRA_FULL, 0, kPixelFormat_BGRA, 0, 12, V210Chain<S601, R8, PACK_RGBv4_TO_BGRA>) \
    X(Convert_10YUV422_LE_HD_To_8BGRA_FULL, 1, kPixelFormat_BGRA, 1, 12, V210Chain<S709, R8, PACK_RGBv4_TO_BGRA>) \
    X(Convert_10YUV422_LE_2020_To_8BGRA_FULL, 2, kPixelFormat_BGRA, 2, 12,                                     \
      V210Chain<S2020, R8, PACK_RGBv4_TO_BGRA>)                                                                \
    X(Convert_10YUV422_LE_SD_To_8RGBA_FULL, 0, kPixelFormat_RGBA, 0, 12, V210Chain<S601, R8, PACK_RGBv4_TO_RGBA>) \
    X(Convert_10YUV422_LE_HD_To_8RGBA_FULL, 1, kPixelFormat_RGBA, 1, 12, V210Chain<S709, R8, PACK_RGBv4_TO_RGBA>) \
    X(Convert_10YUV422_LE_SD_To_8RGB_FULL, 0, kPixelFormat_RGB3, 0, 48, V210Chain<S601, R8, RGB3>)            \
    X(Convert_10YUV422_LE_HD_To_8RGB_FULL, 1, kPixelFormat_RGB3, 1, 48, V210Chain<S709, R8, RGB3>)            \
    X(Convert_10YUV422_LE_2020_To_8BGRA_FULL_709, 2, kPixelFormat_BGRA, 1, 12,                                 \
      V210Chain<S2020, R8, ColourSpaceRGB8<RGB_2020_TO_709>, PACK_RGBv4_TO_BGRA>)                              \
    X(Convert_10YUV422_LE_2020_To_8RGBA_FULL_709, 2, kPixelFormat_RGBA, 1, 12,                                 \
      V210Chain<S2020, R8, ColourSpaceRGB8<RGB_2020_TO_709>, PACK_RGBv4_TO_RGBA>)

// Rec.601 sources to Rec.709 RGB, the matrix by height: X(name, destination, P, 625-line
// chain, 525-line chain).
using Pal601BGRA = V210Chain<S601, R8, ColourSpaceRGB8<RGB_601PAL_TO_709>, PACK_RGBv4_TO_BGRA>;
using Ntsc601BGRA = V210Chain<S601, R8, ColourSpaceRGB8<RGB_601NTSC_TO_709>, PACK_RGBv4_TO_BGRA>;
using Pal601RGBA = V210Chain<S601, R8, ColourSpaceRGB8<RGB_601PAL_TO_709>, PACK_RGBv4_TO_RGBA>;
using Ntsc601RGBA = V210Chain<S601, R8, ColourSpaceRGB8<RGB_601NTSC_TO_709>, PACK_RGBv4_TO_RGBA>;
// The 625-line chain must come before the 525-line one. Both are plain types, so swapping them
// would still compile and would apply the wrong matrix at each height. The colour spaces are not
// columns here; VYN_ENTRY_601 supplies them.
#define VYN_V210_601_CHAINS(X)                                                                                 \
    X(Convert_10YUV422_LE_601_To_8BGRA_FULL_709, kPixelFormat_BGRA, 12, Pal601BGRA, Ntsc601BGRA)               \
    X(Convert_10YUV422_LE_601_To_8RGBA_FULL_709, kPixelFormat_RGBA, 12, Pal601RGBA, Ntsc601RGBA)

// "v210" to "v210" with a change of primaries: decode, 8-bit full range, primaries, re-encode
// with the 10-bit full-range policy applied to the 8-bit values.
template <class Decode, class Primaries, class Encode>
using V210ToV210 = V210Chain<Decode, R8, ColourSpaceRGB8<Primaries>, RGBv4_TO_BGRAv8,
                             BGRAv8_TO_UYVYv8<Encode, 8, 10, 1, 0>, PACK_UYVYv8_TO_V210>;
using Pal601To709 = V210ToV210<S601, RGB_601PAL_TO_709, FullRange709<10>>;
using Ntsc601To709 = V210ToV210<S601, RGB_601NTSC_TO_709, FullRange709<10>>;
using To601Pal = V210ToV210<S709, RGB_709_TO_601PAL, FullRange601<10>>;
using To601Ntsc = V210ToV210<S709, RGB_709_TO_601NTSC, FullRange601<10>>;
// X(name, source colour space, destination colour space, chain generator)
#define VYN_V210_FIXED_CHAINS(X)                                                                               \
    X(Convert_10YUV422_LE_PAL601_To_10YUV422_LE_709, 0, 1, Pal601To709)                                        \
    X(Convert_10YUV422_LE_NTSC601_To_10YUV422_LE_709, 0, 1, Ntsc601To709)                                      \
    X(Convert_10YUV422_LE_709_To_10YUV422_LE_PAL601, 1, 0, To601Pal)                                           \
    X(Convert_10YUV422_LE_709_To_10YUV422_LE_NTSC601, 1, 0, To601Ntsc)

using ToUYVY = BIND<UNPACK_V210_TO_UYVYv8, UYVYv8_BITDEPTH<-2, 16>, PACK_UYVYv8_TO_UYVY>;

}  // namespace

// The generator contains commas, so the preprocessor splits it: V210Chain<S601, R8,
// PACK_RGBv4_TO_ARGB> arrives as three arguments, and __VA_ARGS__ joins them again. SC, DF and DC
// are unused here; they sit in the list for the table macros further down.
#define VYN_DEFINE(NAME, SC, DF, DC, P, ...)                                                            \
    void NAME(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,         \
              const void* source, uint32_t sourceRowBytes)                                              \
    {                                                                                                   \
        RunV210<P, __VA_ARGS__>(width, height, destination, destinationRowBytes, source, sourceRowBytes); \
    }
// Expanded outside the unnamed namespace so that the converters have external linkage, and before
// kEntries and kVariants, which take their addresses.
VYN_V210_CHAINS(VYN_DEFINE)
#undef VYN_DEFINE

#define VYN_DEFINE_601(NAME, DF, P, PAL, NTSC)                                                           \
    void NAME(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,         \
              const void* source, uint32_t sourceRowBytes)                                              \
    {                                                                                                   \
        if (UsesRec601PAL(height))                                                                      \
            RunV210<P, PAL>(width, height, destination, destinationRowBytes, source, sourceRowBytes);   \
        else                                                                                            \
            RunV210<P, NTSC>(width, height, destination, destinationRowBytes, source, sourceRowBytes);  \
    }
VYN_V210_601_CHAINS(VYN_DEFINE_601)
#undef VYN_DEFINE_601

#define VYN_DEFINE_FIXED(NAME, SC, DC, GEN)                                                              \
    void NAME(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,         \
              const void* source, uint32_t sourceRowBytes)                                              \
    {                                                                                                   \
        RunV210<12, GEN>(width, height, destination, destinationRowBytes, source, sourceRowBytes);      \
    }
VYN_V210_FIXED_CHAINS(VYN_DEFINE_FIXED)
#undef VYN_DEFINE_FIXED

void Convert_10YUV422_LE_601_To_10YUV422_LE_709(uint32_t width, uint32_t height, void* destination,
                                                uint32_t destinationRowBytes, const void* source,
                                                uint32_t sourceRowBytes)
{
    // The frame height stands in for the source's line standard: 576 rows select the PAL601
    // converter, 480 the NTSC601 one, as the paired rows in kVariants record.
    if (UsesRec601PAL(height))
        Convert_10YUV422_LE_PAL601_To_10YUV422_LE_709(width, height, destination, destinationRowBytes, source, sourceRowBytes);
    else
        Convert_10YUV422_LE_NTSC601_To_10YUV422_LE_709(width, height, destination, destinationRowBytes, source, sourceRowBytes);
}

// The reverse direction: Rec.709 decode, primaries to one of the two Rec.601 sets, then the
// Rec.601 encode policy. Here the height tells which set the destination uses; it holds for both
// sides because no step scales the picture.
void Convert_10YUV422_LE_709_To_10YUV422_LE_601(uint32_t width, uint32_t height, void* destination,
                                                uint32_t destinationRowBytes, const void* source,
                                                uint32_t sourceRowBytes)
{
    if (UsesRec601PAL(height))
        Convert_10YUV422_LE_709_To_10YUV422_LE_PAL601(width, height, destination, destinationRowBytes, source, sourceRowBytes);
    else
        Convert_10YUV422_LE_709_To_10YUV422_LE_NTSC601(width, height, destination, destinationRowBytes, source, sourceRowBytes);
}

// Each sample on its own: min(255, floor((v + 2) / 4)); no chroma filtering.
void Convert_10YUV422_LE_To_8YUV422(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,
                                    const void* source, uint32_t sourceRowBytes)
{
    // Uses the generic VectorPath rather than RunV210 because ToUYVY already has a fixed unpacker.
    // It stays in 4:2:2 and needs no neighbouring chroma, so no width has to be specialised.
    if (VectorPath<ToUYVY>::run(width, height, destination, destinationRowBytes, source, sourceRowBytes)) return;
    // Worked values: 941 gives 943 / 4 = 235 and 942 gives 944 / 4 = 236. The cap first matters at
    // 1022, where 1024 / 4 = 256 becomes 255. A block of 24 pixels is four "v210" groups, 64 bytes
    // in and 48 bytes out.
    RunChain8<24, ToUYVY>(width, height, destination, destinationRowBytes, source, sourceRowBytes);
}

namespace {

// The variable arguments swallow P and the generator, which the lookup does not need. The closing
// comma belongs to the macro because the list has no separators between its X lines.
#define VYN_ENTRY(NAME, SC, DF, DC, ...) {kv210, SC, DF, DC, &NAME, #NAME},
// Writes source space 0 and destination space 1 for each row, matching the S601 decode and the
// Rec.709 primaries of these chains.
#define VYN_ENTRY_601(NAME, DF, ...) {kv210, 0, DF, 1, &NAME, #NAME},
// The four converters of VYN_V210_FIXED_CHAINS are left out on purpose of uniqueness: the PAL and
// NTSC forms would both answer the same request, such as "v210" space 0 to "v210" space 1. Only
// the two functions that choose by height are listed for it.
const ConversionEntry kEntries[] = {
    {kv210, U, kPixelFormat_2vuy, U, &Convert_10YUV422_LE_To_8YUV422, "Convert_10YUV422_LE_To_8YUV422"},
    VYN_V210_CHAINS(VYN_ENTRY)
    VYN_V210_601_CHAINS(VYN_ENTRY_601)
    {kv210, 0, kv210, 1, &Convert_10YUV422_LE_601_To_10YUV422_LE_709, "Convert_10YUV422_LE_601_To_10YUV422_LE_709"},
    {kv210, 1, kv210, 0, &Convert_10YUV422_LE_709_To_10YUV422_LE_601, "Convert_10YUV422_LE_709_To_10YUV422_LE_601"},
};
#undef VYN_ENTRY
#undef VYN_ENTRY_601

// Variants run the general unpacker.
#define VYN_GENERAL(...) typename __VA_ARGS__::template type<Unpack<0>>
// Both function pointers hold the same chain, in mode 3 and mode 7, and the height 0 means any
// height. Since the unpacker is the general one, the last pixel pair at width 1280, 2048 or 4096
// can differ from what the converter itself writes.
#define VYN_VARIANT(NAME, SC, DF, DC, P, ...)                                                           \
    {#NAME, &NAME, kv210, DF, P, 0, &ApplyWithWidth<P, VYN_GENERAL(__VA_ARGS__), 3>,                    \
     &ApplyWithWidth<P, VYN_GENERAL(__VA_ARGS__), 7>},
// One converter yields two rows with the same name and address, so a name alone does not identify
// a variant; the height does. Each height must be one for which UsesRec601PAL picks the chain in
// that row.
#define VYN_VARIANT_601(NAME, DF, P, PAL, NTSC)                                                         \
    {#NAME, &NAME, kv210, DF, P, 576, &ApplyWithWidth<P, VYN_GENERAL(PAL), 3>, &ApplyWithWidth<P, VYN_GENERAL(PAL), 7>}, \
    {#NAME, &NAME, kv210, DF, P, 480, &ApplyWithWidth<P, VYN_GENERAL(NTSC), 3>, &ApplyWithWidth<P, VYN_GENERAL(NTSC), 7>},
// The block size 12 is written out because this list has no P column; it has to match the
// RunV210<12, GEN> call in VYN_DEFINE_FIXED.
#define VYN_VARIANT_FIXED(NAME, SC, DC, GEN)                                                            \
    {#NAME, &NAME, kv210, kv210, 12, 0, &ApplyWithWidth<12, VYN_GENERAL(GEN), 3>, &ApplyWithWidth<12, VYN_GENERAL(GEN), 7>},
// The "2vuy" row names ToUYVY directly, as that chain has no open unpacker to fill in. The last
// four rows are written by hand because the height-choosing "v210" converters appear in no X list;
// they reuse the generators of the fixed converters they call.
const ChainVariant kVariants[] = {
    {"Convert_10YUV422_LE_To_8YUV422", &Convert_10YUV422_LE_To_8YUV422, kv210, kPixelFormat_2vuy, 24, 0,
     &ApplyWithWidth<24, ToUYVY, 3>, &ApplyWithWidth<24, ToUYVY, 7>},
    VYN_V210_CHAINS(VYN_VARIANT)
    VYN_V210_601_CHAINS(VYN_VARIANT_601)
    VYN_V210_FIXED_CHAINS(VYN_VARIANT_FIXED)
    {"Convert_10YUV422_LE_601_To_10YUV422_LE_709", &Convert_10YUV422_LE_601_To_10YUV422_LE_709, kv210, kv210, 12, 576,
     &ApplyWithWidth<12, VYN_GENERAL(Pal601To709), 3>, &ApplyWithWidth<12, VYN_GENERAL(Pal601To709), 7>},
    {"Convert_10YUV422_LE_601_To_10YUV422_LE_709", &Convert_10YUV422_LE_601_To_10YUV422_LE_709, kv210, kv210, 12, 480,
     &ApplyWithWidth<12, VYN_GENERAL(Ntsc601To709), 3>, &ApplyWithWidth<12, VYN_GENERAL(Ntsc601To709), 7>},
    {"Convert_10YUV422_LE_709_To_10YUV422_LE_601", &Convert_10YUV422_LE_709_To_10YUV422_LE_601, kv210, kv210, 12, 576,
     &ApplyWithWidth<12, VYN_GENERAL(To601Pal), 3>, &ApplyWithWidth<12, VYN_GENERAL(To601Pal), 7>},
    {"Convert_10YUV422_LE_709_To_10YUV422_LE_601", &Convert_10YUV422_LE_709_To_10YUV422_LE_601, kv210, kv210, 12, 480,
     &ApplyWithWidth<12, VYN_GENERAL(To601Ntsc), 3>, &ApplyWithWidth<12, VYN_GENERAL(To601Ntsc), 7>},
};
#undef VYN_GENERAL
#undef VYN_VARIANT
#undef VYN_VARIANT_601
#undef VYN_VARIANT_FIXED

}  // namespace

// Defines ConversionsFromV210 and ChainsFromV210, the first of which the family list names. The
// macro refers to kEntries and kVariants by those exact names and takes their counts with sizeof,
// so it must follow both arrays. They have static storage, so the returned spans stay valid.
VYN10_SPANS(V210)

}  // namespace PixelConversion
}  // namespace Vyn
