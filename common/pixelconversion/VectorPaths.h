// Chains that have a vector form: VectorPath<Chain>::run converts the frame with the vector
// kernels and returns true, or returns false (the scalar level, or a chain without one) so the
// entry point runs the chain itself. Both give the same bytes.
#pragma once

#include <algorithm>
#include <memory>
#include <tuple>
#include <type_traits>

#include "Components.h"
#include "Components10.h"
#include "Components8.h"
#include "VectorRows.h"

namespace Vyn {
namespace PixelConversion {

// Maps a conversion chain, a BIND of stage types, to a frame kernel at compile time. A matching
// specialisation turns the chain's policies and stage arguments into a plain parameter record and
// calls a ConvertFrame function; a chain that matches none lands on this template and returns
// false. Apart from ScalarFrontPath, the kernel's own bool is handed back, so false can also come
// at run time and the caller must then run the scalar chain. Matching is by exact type: changing
// one template argument of a stage silently moves its chain to the scalar code. Several records
// are function-local statics; those that depend on the width are built per call.
template <class Chain>
struct VectorPath {
    static bool run(uint32_t, uint32_t, void*, uint32_t, const void*, uint32_t) { return false; }
};

// 8-bit full-range RGB with alpha to "ay10" (BGRAv8_TO_YUVA, PrecisionFlag 0, PACK_YUVA).
template <class Policy>
YCRowParams YUVAParams(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // The policy's 3x3 matrix is copied into the plain record, row and column order unchanged, so
    // the kernel takes its coefficients at run time and needs no Policy argument.
    const RGB2YUVRows rows = Policy::RGB2YUV();
    YCRowParams p{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) p.q[i][j] = rows.q[i][j];
    p.dotShift = 2;  // the arithmetic's 4 x the 8-bit values
    // There is no rounding term before the shift by 15, so fractions are floored. The UYVY records
    // further down take round and shift from their stage instead, and swapping the two conventions
    // would change some results by one code.
    p.round = 0;
    p.shift = 15;
    // These are the 10-bit studio offsets, four times the 8-bit 16 and 128: black luma lands on 64
    // and neutral chroma on 512.
    p.yOffset = 64;
    p.cOffset = 512;
    // The limits are the whole 10-bit field and not the studio 64..940, so values between 0 and 64
    // or above 940 pass through unclamped.
    p.yMin = p.cMin = 0;
    p.yMax = p.cMax = 1023;
    // The factor 4 takes 8-bit alpha to 10 bits, as dotShift does for the colours. With a scale of
    // 56119 in 65536ths, alpha 255 gives 1020 * 56119 / 65536 = 873.4, floored to 873, which
    // becomes 937 once the 64 is added.
    p.alphaScale = 4 * BGRAv8_TO_YUVA<Policy, 0>::kAlphaScale;
    p.alphaRound = 0;
    // These are byte positions inside a source pixel, which lets one kernel read several memory
    // orders: the BGRA and BGRX paths pass kR, kG, kB, kA and the RGBA path passes 0, 1, 2, 3.
    p.r = r;
    p.g = g;
    p.b = b;
    p.a = a;
    return p;
}

// Chains that end in PACK_YUVA use the kAy10 output, while those ending in PACK_YUVA_BY_PIXEL use
// kAy10Exact. The packer type decides this, not the source layout, so the pairing must be kept
// when a path is added.
template <class Policy>
struct VectorPath<BIND<UNPACK_BGRA_TO_BGRAv8, BGRAv8_TO_YUVA<Policy, 0>, PACK_YUVA>> {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        // Built once per Policy on the first call. The language makes that initialisation
        // thread-safe, and the record is only read afterwards.
        static const YCRowParams p = YUVAParams<Policy>(kR, kG, kB, kA);
        // Row sizes arrive unsigned and are handed on as signed 32-bit values, so a size with the
        // top bit set, such as 0xFFFFF100, reaches the kernel as -3840.
        return ConvertFrameToYC(YCOutput::kAy10, p, width, height, dst, int32_t(dstRowBytes), src,
                                int32_t(srcRowBytes));
    }
};

// "BGRX" (opaque: alpha 255, so A = 64 + floor(4 x 255 x 56119 / 65536)) and "RGBA" to "ay10",
// one word per pixel of the width.
template <class Policy>
struct VectorPath<BIND<UNPACK_BGRX_TO_BGRAv8, BGRAv8_TO_YUVA<Policy, 0>, PACK_YUVA_BY_PIXEL>> {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        // A zero alphaScale takes the source's fourth byte out of the result, and the opaque
        // product goes into alphaRound instead. Each pixel thus gets the alpha of a 255 byte, 937,
        // whatever the unused byte holds.
        static const YCRowParams p = [] {
            YCRowParams q = YUVAParams<Policy>(kR, kG, kB, kA);
            q.alphaScale = 0;
            q.alphaRound = 4 * 255 * BGRAv8_TO_YUVA<Policy, 0>::kAlphaScale;
            return q;
        }();
        return ConvertFrameToYC(YCOutput::kAy10Exact, p, width, height, dst, int32_t(dstRowBytes), src,
                                int32_t(srcRowBytes));
    }
};
template <class Policy>
struct VectorPath<BIND<UNPACK_RGBA_TO_BGRAv8, BGRAv8_TO_YUVA<Policy, 0>, PACK_YUVA_BY_PIXEL>> {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        // The literal positions describe R, G, B, A byte order. Alpha is read from byte 3 and
        // scaled, unlike in the BGRX path.
        static const YCRowParams p = YUVAParams<Policy>(0, 1, 2, 3);
        return ConvertFrameToYC(YCOutput::kAy10Exact, p, width, height, dst, int32_t(dstRowBytes), src,
                                int32_t(srcRowBytes));
    }
};

// "BGRA" through an 8-bit colour-space change (with the KEEPALPHA range steps) to "BGRA", "RGBA"
// or "2vuy".
using CsStudioToFull = BGRAv8_STUDIO_TO_COMPUTER_KEEPALPHA<8, 1>;
using CsFullToStudio = BGRAv8_COMPUTER_TO_STUDIO_KEEPALPHA<8, 1>;
// An alias template is transparent to matching, so M can still be deduced through it. Both
// transfer arguments must be exactly Rec709OETF<8, 1>; a stage with another transfer does not
// match the paths below.
template <class M>
using CsStage = COLOURSPACE_CONV_BGRAv8<Rec709OETF<8, 1>, M, Rec709OETF<8, 1>>;

// BGRAv8_TO_UYVYv8<Policy, InBits, OutBits, 1, 0> with the packer's clamp, on B, G, R, A bytes
// (the word sources set words10 as well).
template <class Policy, int InBits, int OutBits>
YCRowParams UYVYStageParams()
{
    using Stage = BGRAv8_TO_UYVYv8<Policy, InBits, OutBits, 1, 0>;
    // Only the matrix comes from Policy. Round, shift and black come from Stage because they
    // depend on InBits and OutBits too, and taking them from the scalar stage itself keeps the two
    // versions in step.
    const RGB2YUVRows rows = Policy::RGB2YUV();
    YCRowParams p{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) p.q[i][j] = rows.q[i][j];
    p.round = Stage::kRound;
    p.shift = Stage::kShift;
    // The 8-bit studio offsets are scaled to the output depth: OutBits 8 gives 16, 128 and a top
    // limit of 255, and OutBits 10 gives 64, 512 and 1023. InBits plays no part here.
    p.yOffset = 16 << (OutBits - 8);
    p.cOffset = 128 << (OutBits - 8);
    p.yMin = p.cMin = 0;
    p.yMax = p.cMax = (1 << OutBits) - 1;
    p.black = Stage::kBlack;
    // B, G, R, A byte order is the default. A path with another byte layout has to overwrite these
    // positions after the call, as the RGB3 to 2vuy path does.
    p.b = 0;
    p.g = 1;
    p.r = 2;
    p.a = 3;
    return p;
}

// The 8-bit in, 8-bit out form. It accepts computer-range policies only, and the check fails the
// build instead of letting a studio policy reach the kernel with rows meant for other input.
template <class Policy>
YCRowParams UYVY8Params()
{
    static_assert(!Policy::kStudio, "computer range");
    return UYVYStageParams<Policy, 8, 8>();
}

// The flags become template arguments so that the path macros can fix them per chain. A null yc
// asks for BGRA or RGBA bytes; a non-null yc has the converted pixels encoded to 2vuy by that
// record.
template <class M, bool StudioIn, bool StudioOut, bool Rgba>
bool RunColourSpace(const YCRowParams* yc, uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes,
                    const void* src, uint32_t srcRowBytes)
{
    // The last two flags are false for the BGRAv8 colour-space stage. Paths built on the RGBv4
    // stage set the first of them, and the 4:2:2 paths set both, so they follow the stage type and
    // not the pixel layout.
    const ColourSpaceRowParams p{M::get(), StudioIn, StudioOut, Rgba, false, false};
    return ConvertFrameColourSpace(p, yc, width, height, dst, int32_t(dstRowBytes), src, int32_t(srcRowBytes));
}

// STAGES is everything after the unpacker and reaches BIND as a list. It may mention M because the
// macro body declares a template parameter of that name, so renaming that parameter breaks the
// uses below.
#define VYN_PC_CS_PATH(STAGES, M_IN, S_IN, S_OUT, RGBA)                                                   \
    template <class M>                                                                                    \
    struct VectorPath<BIND<UNPACK_BGRA_TO_BGRAv8, STAGES>> {                                              \
        static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src, \
                        uint32_t srcRowBytes)                                                             \
        {                                                                                                 \
            return RunColourSpace<M, S_IN, S_OUT, RGBA>(nullptr, width, height, dst, dstRowBytes, src,     \
                                                        srcRowBytes);                                     \
        }                                                                                                 \
    };
// The preprocessor splits macro arguments at commas before it expands them. Writing the separator
// as a macro keeps a stage list in one argument, and it turns into a real comma in time for BIND.
#define VYN_PC_COMMA ,
// The three flags restate the stage list: the first is true when the list starts with
// CsStudioToFull, the second when CsFullToStudio follows the matrix stage, the third for the RGBA
// packer. The compiler does not compare flags with stages, so they must be changed together.
// Studio output to RGBA is not listed and falls to the general template.
VYN_PC_CS_PATH(CsStage<M> VYN_PC_COMMA PACK_BGRAv8_TO_BGRA, M, false, false, false)
VYN_PC_CS_PATH(CsStage<M> VYN_PC_COMMA PACK_BGRAv8_TO_RGBA, M, false, false, true)
VYN_PC_CS_PATH(CsStage<M> VYN_PC_COMMA CsFullToStudio VYN_PC_COMMA PACK_BGRAv8_TO_BGRA, M, false, true, false)
VYN_PC_CS_PATH(CsStudioToFull VYN_PC_COMMA CsStage<M> VYN_PC_COMMA PACK_BGRAv8_TO_BGRA, M, true, false, false)
VYN_PC_CS_PATH(CsStudioToFull VYN_PC_COMMA CsStage<M> VYN_PC_COMMA PACK_BGRAv8_TO_RGBA, M, true, false, true)
VYN_PC_CS_PATH(CsStudioToFull VYN_PC_COMMA CsStage<M> VYN_PC_COMMA CsFullToStudio VYN_PC_COMMA PACK_BGRAv8_TO_BGRA,
               M, true, true, false)
#undef VYN_PC_CS_PATH

// "RGB3" to "2vuy".
template <class Policy>
struct VectorPath<BIND<UNPACK_RGB_TO_RGBA_SSSE3, BGRAv8_TO_UYVYv8<Policy, 8, 8, 1, 0>, PACK_UYVYv8_TO_UYVY>> {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        // Starts from the BGRA record and overwrites the byte positions with R, G, B order.
        // pixelBytes = 3 marks packed three-byte pixels; with the four-byte step the kernel would
        // drift by one byte per pixel.
        static const YCRowParams p = [] {
            YCRowParams q = UYVY8Params<Policy>();
            q.r = 0;
            q.g = 1;
            q.b = 2;
            q.a = 3;
            q.pixelBytes = 3;
            return q;
        }();
        return ConvertFrameToYC(YCOutput::k2vuy, p, width, height, dst, int32_t(dstRowBytes), src, int32_t(srcRowBytes));
    }
};

// The same colour-space stage followed by a 2vuy encode. Studio output and RGBA order are fixed to
// false because the stage's result is consumed by yc and not written as RGB bytes.
#define VYN_PC_CS_UYVY_PATH(STAGES, S_IN)                                                                 \
    template <class M, class Policy>                                                                      \
    struct VectorPath<BIND<UNPACK_BGRA_TO_BGRAv8, STAGES, BGRAv8_TO_UYVYv8<Policy, 8, 8, 1, 0>,           \
                           PACK_UYVYv8_TO_UYVY>> {                                                        \
        static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src, \
                        uint32_t srcRowBytes)                                                             \
        {                                                                                                 \
            static const YCRowParams yc = UYVY8Params<Policy>();                                          \
            return RunColourSpace<M, S_IN, false, false>(&yc, width, height, dst, dstRowBytes, src,        \
                                                         srcRowBytes);                                    \
        }                                                                                                 \
    };
// A single stage needs no hidden comma. The second line adds the studio expansion in front, and
// S_IN has to change with it.
VYN_PC_CS_UYVY_PATH(CsStage<M>, false)
VYN_PC_CS_UYVY_PATH(CsStudioToFull VYN_PC_COMMA CsStage<M>, true)
#undef VYN_PC_CS_UYVY_PATH
#undef VYN_PC_COMMA

// "ARGB" through the same colour-space stage (full or studio range in) to "BGRA" or "RGBA".
template <class M, bool StudioIn, bool Rgba>
struct ARGBColourSpacePath {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        // Only the source byte positions differ from the BGRA paths: ARGB memory holds A, R, G, B
        // at 0, 1, 2, 3, so B is read from 3. StudioOut stays false since none of the chains
        // derived from this type returns to studio range.
        ColourSpaceRowParams p{M::get(), StudioIn, false, Rgba, false, false};
        p.srcB = 3;
        p.srcG = 2;
        p.srcR = 1;
        p.srcA = 0;
        return ConvertFrameColourSpace(p, nullptr, width, height, dst, int32_t(dstRowBytes), src, int32_t(srcRowBytes));
    }
};
// Four chains share the one run through inheritance. StudioIn is true where CsStudioToFull stands
// in the chain, and Rgba is true where the packer is PACK_BGRAv8_TO_RGBA.
template <class M>
struct VectorPath<BIND<UNPACK_ARGB_TO_BGRAv8, CsStage<M>, PACK_BGRAv8_TO_BGRA>> : ARGBColourSpacePath<M, false, false> {};
template <class M>
struct VectorPath<BIND<UNPACK_ARGB_TO_BGRAv8, CsStage<M>, PACK_BGRAv8_TO_RGBA>> : ARGBColourSpacePath<M, false, true> {};
template <class M>
struct VectorPath<BIND<UNPACK_ARGB_TO_BGRAv8, CsStudioToFull, CsStage<M>, PACK_BGRAv8_TO_BGRA>>
    : ARGBColourSpacePath<M, true, false> {};
template <class M>
struct VectorPath<BIND<UNPACK_ARGB_TO_BGRAv8, CsStudioToFull, CsStage<M>, PACK_BGRAv8_TO_RGBA>>
    : ARGBColourSpacePath<M, true, true> {};

// "BGRA" pixel by pixel to the 8-bit and 10-bit RGB layouts.
inline constexpr PixelOpParams kBGRABytes{2, 1, 0, 3, 0, 0};
// Op carries the whole conversion, range steps and packer included; the chain type that selected
// it is not passed on.
template <PixelOp Op>
struct PixelPath {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        return ConvertFramePixels(Op, kBGRABytes, width, height, dst, int32_t(dstRowBytes), src,
                                  int32_t(srcRowBytes));
    }
};
// The stages are the variadic tail, so their commas, even those inside template arguments, pass
// straight through to BIND and need no hiding.
#define VYN_PC_PIXEL_PATH(OP, ...) \
    template <>                    \
    struct VectorPath<BIND<__VA_ARGS__>> : PixelPath<PixelOp::OP> {};
// Each row claims that one PixelOp gives the same bytes as the listed stages, and nothing checks
// that at compile time. Stage order and intermediate depth belong to the claim: the kA04LStudio
// chain goes to 8-bit studio first and only then to 10 bits, so its op must reproduce the rounding
// of both steps.
VYN_PC_PIXEL_PATH(kARGB, UNPACK_BGRA_TO_BGRAv8, PACK_BGRAv8_TO_ARGB)
VYN_PC_PIXEL_PATH(kARGBStudio, UNPACK_BGRA_TO_BGRAv8, CsFullToStudio, PACK_BGRAv8_TO_ARGB)
VYN_PC_PIXEL_PATH(kBGRAStudio, UNPACK_BGRA_TO_BGRAv8, CsFullToStudio, PACK_BGRAv8_TO_BGRA)
VYN_PC_PIXEL_PATH(kBGRAFromStudio, UNPACK_BGRA_TO_BGRAv8, CsStudioToFull, PACK_BGRAv8_TO_BGRA)
VYN_PC_PIXEL_PATH(kRGBAFromStudio, UNPACK_BGRA_TO_BGRAv8, CsStudioToFull, PACK_BGRAv8_TO_RGBA)
VYN_PC_PIXEL_PATH(kRGBX, UNPACK_BGRA_TO_RGBv4, PACK_RGBv4_TO_RGBA)
VYN_PC_PIXEL_PATH(kR210Studio, UNPACK_BGRA_TO_RGBv8, RGBv8_RESCALE<8, kFull, 10, kStudio, 1>, PACK_RGBv8_TO_R210)
VYN_PC_PIXEL_PATH(kR210Full, UNPACK_BGRA_TO_RGBv8, RGBv8_BITDEPTH<2, 16>, PACK_RGBv8_TO_R210)
VYN_PC_PIXEL_PATH(kR10LStudio, UNPACK_BGRA_TO_RGBv4, RGBv4_RESCALE<8, kFull, 10, kStudio, 1>, PACK_RGBv4_TO_R10KLE)
VYN_PC_PIXEL_PATH(kR10LFull, UNPACK_BGRA_TO_RGBv4, RGBv4_BITDEPTH<2, 16>, PACK_RGBv4_TO_R10KLE)
VYN_PC_PIXEL_PATH(kR10AFull, UNPACK_BGRA_TO_RGBv4, RGBv4_BITDEPTH<2, 16>, PACK_RGBv4_TO_R10A)
VYN_PC_PIXEL_PATH(kA04LStudio, UNPACK_BGRA_TO_BGRAv8, BGRAv8_RESCALE_KEEPALPHA<8, kFull, 8, kStudio, 1>,
                  BGRAv8_RESCALE<8, kStudio, 10, kStudio, 1>, PACK_BGRAv8_TO_A04L)
VYN_PC_PIXEL_PATH(kA04LFull, UNPACK_BGRA_TO_BGRAv8, BGRAv8_BITDEPTH<2, 16>, PACK_BGRAv8_TO_A04L)
VYN_PC_PIXEL_PATH(kRGB3, UNPACK_BGRA_TO_RGBv4, RGBv4_TO_RGBA_BYTES, PACK_RGBA_TO_RGB)
#undef VYN_PC_PIXEL_PATH

// The same operations on "RGBA" and "ARGB" sources.
inline constexpr PixelOpParams kRGBABytes{0, 1, 2, 3, 0, 0};
// The first four values are the positions of R, G, B and A in a source pixel, here with alpha
// leading at byte 0.
inline constexpr PixelOpParams kARGBBytes{1, 2, 3, 0, 0, 0};
// Bytes is a template argument bound by reference, so it must name an object with static storage.
// Since the tables are inline constexpr, every translation unit names the same object and
// therefore gets the same specialisation.
template <PixelOp Op, const PixelOpParams& Bytes>
struct PixelPathOf {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        return ConvertFramePixels(Op, Bytes, width, height, dst, int32_t(dstRowBytes), src, int32_t(srcRowBytes));
    }
};
// The macro of the same name was undefined above and now takes the byte table as its second
// argument.
#define VYN_PC_PIXEL_PATH(OP, BYTES, ...) \
    template <>                           \
    struct VectorPath<BIND<__VA_ARGS__>> : PixelPathOf<PixelOp::OP, BYTES> {};
using Studio10From8 = RGBv4_RESCALE<8, kFull, 10, kStudio, 1>;
using Full10From8 = RGBv4_BITDEPTH<2, 16>;
// Chains on RGBv4 lanes use the ops with an X in the name, such as kXRGB and kBGRX, while those on
// BGRAv8 lanes use kBGRA and its relatives. kR10AFull serves two spellings: PACK_RGBv4_TO_R10KBE
// followed by PAD_R10KBE_WITH_1 here, and PACK_RGBv4_TO_R10A for ARGB sources.
VYN_PC_PIXEL_PATH(kXRGB, kRGBABytes, UNPACK_RGBA_TO_RGBv4, PACK_RGBv4_TO_ARGB)
VYN_PC_PIXEL_PATH(kBGRX, kRGBABytes, UNPACK_RGBA_TO_RGBv4, PACK_RGBv4_TO_BGRA)
VYN_PC_PIXEL_PATH(kRGB3, kRGBABytes, UNPACK_RGBA_TO_RGBv4, RGBv4_TO_RGBA_BYTES, PACK_RGBA_TO_RGB)
VYN_PC_PIXEL_PATH(kR210Studio, kRGBABytes, UNPACK_RGBA_TO_RGBv4, Studio10From8, PACK_RGBv4_TO_R210)
VYN_PC_PIXEL_PATH(kR210Full, kRGBABytes, UNPACK_RGBA_TO_RGBv4, Full10From8, PACK_RGBv4_TO_R210)
VYN_PC_PIXEL_PATH(kR10LStudio, kRGBABytes, UNPACK_RGBA_TO_RGBv4, Studio10From8, PACK_RGBv4_TO_R10KLE)
VYN_PC_PIXEL_PATH(kR10LFull, kRGBABytes, UNPACK_RGBA_TO_RGBv4, Full10From8, PACK_RGBv4_TO_R10KLE)
VYN_PC_PIXEL_PATH(kR10AFull, kRGBABytes, UNPACK_RGBA_TO_RGBv4, Full10From8, PACK_RGBv4_TO_R10KBE, PAD_R10KBE_WITH_1)
VYN_PC_PIXEL_PATH(kBGRA, kARGBBytes, UNPACK_ARGB_TO_BGRAv8, PACK_BGRAv8_TO_BGRA)
VYN_PC_PIXEL_PATH(kBGRAFromStudio, kARGBBytes, UNPACK_ARGB_TO_BGRAv8, CsStudioToFull, PACK_BGRAv8_TO_BGRA)
VYN_PC_PIXEL_PATH(kRGBAFromStudio, kARGBBytes, UNPACK_ARGB_TO_BGRAv8, CsStudioToFull, PACK_BGRAv8_TO_RGBA)
VYN_PC_PIXEL_PATH(kRGBX, kARGBBytes, UNPACK_ARGB_TO_RGBv4, PACK_RGBv4_TO_RGBA)
VYN_PC_PIXEL_PATH(kRGB3, kARGBBytes, UNPACK_ARGB_TO_RGBv4, RGBv4_TO_RGBA_BYTES, PACK_RGBA_TO_RGB)
VYN_PC_PIXEL_PATH(kR210Studio, kARGBBytes, UNPACK_ARGB_TO_RGBv4, Studio10From8, PACK_RGBv4_TO_R210)
VYN_PC_PIXEL_PATH(kR210Full, kARGBBytes, UNPACK_ARGB_TO_RGBv4, Full10From8, PACK_RGBv4_TO_R210)
VYN_PC_PIXEL_PATH(kR10LStudio, kARGBBytes, UNPACK_ARGB_TO_RGBv4, Studio10From8, PACK_RGBv4_TO_R10KLE)
VYN_PC_PIXEL_PATH(kR10LFull, kARGBBytes, UNPACK_ARGB_TO_RGBv4, Full10From8, PACK_RGBv4_TO_R10KLE)
VYN_PC_PIXEL_PATH(kR10AFull, kARGBBytes, UNPACK_ARGB_TO_RGBv4, Full10From8, PACK_RGBv4_TO_R10A)
inline constexpr PixelOpParams kRGB3Bytes{0, 1, 2, 3, 0, 0, 3};
// The seventh value of kRGB3Bytes is the source pixel size of 3, which the four-byte tables leave
// at its default. The ops are otherwise shared with the RGBA and ARGB tables.
VYN_PC_PIXEL_PATH(kXRGB, kRGB3Bytes, UNPACK_RGB_TO_RGBA_SSSE3, PACK_RGBv4_TO_ARGB)
VYN_PC_PIXEL_PATH(kRGBX, kRGB3Bytes, UNPACK_RGB_TO_RGBA_SSSE3, PACK_RGBv4_TO_RGBA)
VYN_PC_PIXEL_PATH(kBGRX, kRGB3Bytes, UNPACK_RGB_TO_RGBA_SSSE3, PACK_RGBv4_TO_BGRA)
VYN_PC_PIXEL_PATH(kR210Studio, kRGB3Bytes, UNPACK_RGB_TO_RGBA_SSSE3, Studio10From8, PACK_RGBv4_TO_R210)
VYN_PC_PIXEL_PATH(kR210Full, kRGB3Bytes, UNPACK_RGB_TO_RGBA_SSSE3, Full10From8, PACK_RGBv4_TO_R210)
VYN_PC_PIXEL_PATH(kR10LStudio, kRGB3Bytes, UNPACK_RGB_TO_RGBA_SSSE3, Studio10From8, PACK_RGBv4_TO_R10KLE)
VYN_PC_PIXEL_PATH(kR10LFull, kRGB3Bytes, UNPACK_RGB_TO_RGBA_SSSE3, Full10From8, PACK_RGBv4_TO_R10KLE)
VYN_PC_PIXEL_PATH(kR10BStudio, kRGB3Bytes, UNPACK_RGB_TO_RGBA_SSSE3, Studio10From8, PACK_RGBv4_TO_R10KBE)
VYN_PC_PIXEL_PATH(kR10BFull, kRGB3Bytes, UNPACK_RGB_TO_RGBA_SSSE3, Full10From8, PACK_RGBv4_TO_R10KBE)
VYN_PC_PIXEL_PATH(kR10AFull, kRGB3Bytes, UNPACK_RGB_TO_RGBA_SSSE3, Full10From8, PACK_RGBv4_TO_R10KBE, PAD_R10KBE_WITH_1)
#undef VYN_PC_PIXEL_PATH

// The 10-bit RGB words through known stages to known packers.
#define VYN_PC_RGB10_COMMA ,
template <class C>
struct RGB10StageOf {
    // An unlisted stage is marked unknown. kStage is then just a filler, so kKnown has to be
    // tested before it is read; otherwise the stage would be skipped as if the chain did not have
    // it.
    static constexpr bool kKnown = false;
    static constexpr RGB10Stage kStage = RGB10Stage::kNone;
};
// kARGB is a filler here too, and it is a valid packer, so reading it without testing kKnown would
// select a wrong layout without any error.
template <class C>
struct RGB10PackOf {
    static constexpr bool kKnown = false;
    static constexpr RGB10Pack kPack = RGB10Pack::kARGB;
};
#define VYN_PC_RGB10_STAGE(TYPE, ID)                                    \
    template <>                                                         \
    struct RGB10StageOf<TYPE> {                                         \
        static constexpr bool kKnown = true;                            \
        static constexpr RGB10Stage kStage = RGB10Stage::ID;            \
    };
// Each type must be spelled with the exact arguments used in the chains. RGBv4_BITDEPTH<-2, 16> is
// listed here, while RGBv4_BITDEPTH<-2, 10> is a different type and is recognised only by
// RGB10To8Stage.
VYN_PC_RGB10_STAGE(RGBv4_BITDEPTH<-2 VYN_PC_RGB10_COMMA 16>, kTo8)
VYN_PC_RGB10_STAGE(RGBv4_RESCALE<10 VYN_PC_RGB10_COMMA kStudio VYN_PC_RGB10_COMMA 8 VYN_PC_RGB10_COMMA kFull VYN_PC_RGB10_COMMA 1>, kStudio8)
VYN_PC_RGB10_STAGE(RGBv4_COMPUTER_TO_STUDIO<10 VYN_PC_RGB10_COMMA 0>, kToStudio)
VYN_PC_RGB10_STAGE(RGBv4_STUDIO_TO_COMPUTER<10 VYN_PC_RGB10_COMMA 0>, kToFull)
#undef VYN_PC_RGB10_STAGE
#define VYN_PC_RGB10_PACK(TYPE, ID)                                     \
    template <>                                                         \
    struct RGB10PackOf<TYPE> {                                          \
        static constexpr bool kKnown = true;                            \
        static constexpr RGB10Pack kPack = RGB10Pack::ID;               \
    };
VYN_PC_RGB10_PACK(PACK_RGBv4_TO_ARGB, kARGB)
VYN_PC_RGB10_PACK(PACK_RGBv4_TO_BGRA, kBGRA)
VYN_PC_RGB10_PACK(PACK_RGBv4_TO_RGBA, kRGBA)
VYN_PC_RGB10_PACK(PACK_RGBv4_TO_R210, kR210)
VYN_PC_RGB10_PACK(PACK_RGBv4_TO_R10KLE, kR10KLE)
VYN_PC_RGB10_PACK(PACK_RGBv4_TO_R10KBE, kR10KBE)
VYN_PC_RGB10_PACK(PACK_RGBv4_TO_R10A, kR10A)
VYN_PC_RGB10_PACK(BIND<PACK_RGBv4_TO_R10KBE VYN_PC_RGB10_COMMA PAD_R10KBE_WITH_1>, kR10A)
VYN_PC_RGB10_PACK(BIND<RGBv4_TO_RGBA_BYTES VYN_PC_RGB10_COMMA PACK_RGBA_TO_RGB>, kRGB3)
#undef VYN_PC_RGB10_PACK
#undef VYN_PC_RGB10_COMMA

template <int Layout, class Pack, class S1 = void, class S2 = void>
struct RGB10Path {
    // An absent stage is passed as void and counts as known, which lets one type serve chains with
    // no, one or two stages.
    template <class S>
    static constexpr bool Known()
    {
        if constexpr (std::is_void<S>::value)
            return true;
        else
            return RGB10StageOf<S>::kKnown;
    }
    // Gives kNone for an absent stage. It is meant to be called after Known has accepted S, since
    // an unknown stage would also give kNone.
    template <class S>
    static constexpr RGB10Stage StageOf()
    {
        if constexpr (std::is_void<S>::value)
            return RGB10Stage::kNone;
        else
            return RGB10StageOf<S>::kStage;
    }
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        // Decided at compile time: one unlisted stage or packer makes the whole chain return
        // false, and the kernel call is not even instantiated. A partly known chain is never run
        // with a stage left out.
        if constexpr (!RGB10PackOf<Pack>::kKnown || !Known<S1>() || !Known<S2>()) {
            return false;
        } else {
            // The stages are stored in chain order, S1 before S2, because range and depth changes
            // do not commute. The layout number of the unpacker is converted directly to
            // RGB10Layout.
            const RGB10Params p{RGB10Layout(Layout), {StageOf<S1>(), StageOf<S2>()}, RGB10PackOf<Pack>::kPack};
            return ConvertFrameRGB10(p, width, height, dst, int32_t(dstRowBytes), src, int32_t(srcRowBytes));
        }
    }
};
// Pack is a single type, so a two-step packer matches only as a nested BIND. Written flat, its
// first half would be taken for a stage, found unknown, and the chain would return false.
template <int L, class Pack>
struct VectorPath<BIND<UnpackRGB10Word<L>, Pack>> : RGB10Path<L, Pack> {};
template <int L, class S1, class Pack>
struct VectorPath<BIND<UnpackRGB10Word<L>, S1, Pack>> : RGB10Path<L, Pack, S1> {};
// Several later specialisations also fit this four-part shape. They are more specialised, so the
// compiler prefers them, and when one of them returns false the chain goes to the scalar code and
// does not come back here.
template <int L, class S1, class S2, class Pack>
struct VectorPath<BIND<UnpackRGB10Word<L>, S1, S2, Pack>> : RGB10Path<L, Pack, S1, S2> {};

// The 10-bit RGB words to "2vuy" or "v210" (BGRAv8_TO_UYVYv8 with 10-bit input).
template <int L, class Policy, int OutBits, class Pack>
struct VectorPath<BIND<UnpackRGB10Word<L>, RGBv4_TO_BGRAv8, BGRAv8_TO_UYVYv8<Policy, 10, OutBits, 1, 0>, Pack>> {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        // The packer and the stage's output depth must agree: 2vuy with 8 bits or v210 with 10. A
        // mismatch such as the v210 packer after 8-bit output is declined.
        constexpr bool kUYVY = std::is_same<Pack, PACK_UYVYv8_TO_UYVY>::value && OutBits == 8;
        constexpr bool kV210 = std::is_same<Pack, PACK_UYVYv8_TO_V210>::value && OutBits == 10;
        if constexpr (!kUYVY && !kV210) {
            return false;
        } else {
            // Each combination of layout, policy, depth and packer has its own static record, so
            // storing L in it is sound. words10 marks the source as 10-bit words of that layout in
            // place of four separate bytes.
            static const YCRowParams p = [] {
                YCRowParams q = UYVYStageParams<Policy, 10, OutBits>();
                q.words10 = int8_t(L);
                return q;
            }();
            return ConvertFrameToYC(kUYVY ? YCOutput::k2vuy : YCOutput::kSamples16, p, width, height, dst,
                                    int32_t(dstRowBytes), src, int32_t(srcRowBytes));
        }
    }
};

// "r210" to "l64a", each lane shifted up by 6 bits.
template <>
struct VectorPath<BIND<UnpackRGB10Word<2>, RGBv4_TO_BGRAv8, BGRAv8_BITDEPTH<6, 16>, PACK_BGRAv8_TO_L64A>> {
    // A complete chain type, so it wins over the general three-stage match above. The shift leaves
    // the low 6 bits zero: 1023 becomes 65472, not 65535.
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        return ConvertFrameWidePixels(WidePixelOp::kR210ToL64AShift6, width, height, dst, int32_t(dstRowBytes), src,
                                      int32_t(srcRowBytes));
    }
};

// "RGB3" taken to 10 bits, then to "v210" the same way.
template <class Policy>
struct VectorPath<BIND<UNPACK_RGB_TO_RGBA_SSSE3, BGRAv8_RESCALE<8, kFull, 10, kFull, 1>,
                       BGRAv8_TO_UYVYv8<Policy, 10, 10, 1, 0>, PACK_UYVYv8_TO_V210>> {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        // Both marks are set: pixelBytes for packed three-byte pixels and words10 because the
        // arithmetic runs on 10-bit lanes. The 8-bit RGB3 path sets pixelBytes alone and the word
        // sources set words10 alone.
        static const YCRowParams p = [] {
            YCRowParams q = UYVYStageParams<Policy, 10, 10>();
            q.words10 = 1;
            q.pixelBytes = 3;
            return q;
        }();
        return ConvertFrameToYC(YCOutput::kSamples16, p, width, height, dst, int32_t(dstRowBytes), src,
                                int32_t(srcRowBytes));
    }
};

// The 10-bit RGB words to 8 bits (full, or studio expanded), then a change of primaries
// (COLOURSPACE_CONV_RGBv4 on the table transfer) to "BGRA" or "RGBA".
template <class S>
constexpr RGB10Stage RGB10To8Stage()
{
    // kNone means "not a stage this path can take" here, and the callers test for it and decline.
    // In RGB10Params the same value stands for an empty stage slot.
    if constexpr (std::is_same<S, RGBv4_BITDEPTH<-2, 10>>::value)
        return RGB10Stage::kTo8;  // (v + 2) >> 2 is at most 256, which both clamps make 255 in the bytes
    else if constexpr (std::is_same<S, RGBv4_RESCALE<10, kStudio, 8, kFull, 1>>::value)
        return RGB10Stage::kStudio8;
    else
        return RGB10Stage::kNone;
}
// Matches only when the colour-space stage comes straight after the reduction to 8 bits on RGBv4
// lanes; the BGRAv8 form has its own specialisation below.
template <int L, class S1, class M, class Pack>
struct VectorPath<BIND<UnpackRGB10Word<L>, S1, ColourSpaceRGB8<M>, Pack>> {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        constexpr bool kBGRA = std::is_same<Pack, PACK_RGBv4_TO_BGRA>::value;
        constexpr bool kRGBA = std::is_same<Pack, PACK_RGBv4_TO_RGBA>::value;
        if constexpr ((!kBGRA && !kRGBA) || RGB10To8Stage<S1>() == RGB10Stage::kNone) {
            return false;
        } else {
            // The output order travels in this record's RGBA flag, which is why the pack below
            // stays kBGRA for both packers. The true flag selects the RGBv4 stage's order of
            // operations.
            const ColourSpaceRowParams cs{M::get(), false, false, kRGBA, true, false};
            RGB10Params p{RGB10Layout(L), {RGB10To8Stage<S1>(), RGB10Stage::kNone}, RGB10Pack::kBGRA};
            // The record holds a pointer to a local, so cs must outlive the conversion. The call
            // on the next line runs within its scope; a copy of p kept any longer would dangle.
            p.cs = &cs;
            return ConvertFrameRGB10(p, width, height, dst, int32_t(dstRowBytes), src, int32_t(srcRowBytes));
        }
    }
};

// The same on BGRAv8 lanes (COLOURSPACE_CONV_BGRAv8's operation order), alpha 255.
template <int L, class S1, class M, class Pack>
struct VectorPath<BIND<UnpackRGB10Word<L>, RGBv4_TO_BGRAv8, S1, CsStage<M>, Pack>> {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        constexpr bool kBGRA = std::is_same<Pack, PACK_BGRAv8_TO_BGRA>::value;
        constexpr bool kRGBA = std::is_same<Pack, PACK_BGRAv8_TO_RGBA>::value;
        // Narrower than the RGBv4 path: only the studio expansion is accepted, and a plain
        // reduction from 10 to 8 bits is declined.
        if constexpr ((!kBGRA && !kRGBA) || RGB10To8Stage<S1>() != RGB10Stage::kStudio8) {
            return false;
        } else {
            // The fifth value is false here and true in the RGBv4 path. It is the only difference
            // between the two colour-space records, and it matters because the two stages
            // calculate in a different order.
            const ColourSpaceRowParams cs{M::get(), false, false, kRGBA, false, false};
            RGB10Params p{RGB10Layout(L), {RGB10Stage::kStudio8, RGB10Stage::kNone}, RGB10Pack::kBGRA};
            p.cs = &cs;
            return ConvertFrameRGB10(p, width, height, dst, int32_t(dstRowBytes), src, int32_t(srcRowBytes));
        }
    }
};

// "BGRA" to the 12-bit RGB layouts.
template <bool Studio, bool BigEndian>
struct R12Path {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        return ConvertFrameToR12(Studio, BigEndian, width, height, dst, int32_t(dstRowBytes), src,
                                 int32_t(srcRowBytes));
    }
};
// BITDEPTH<4, 16> is the plain shift to 12 bits, so full white is 255 * 16 = 4080, while the
// RESCALE chain maps onto studio range and sets Studio. Studio output in the big-endian layout has
// no entry and takes the general template.
template <>
struct VectorPath<BIND<UNPACK_BGRA_TO_BGRAv8, BGRAv8_BITDEPTH<4, 16>, PACK_BGRAv8_TO_R12L_SSSE3_T<R12KPackingOrderRGB>>>
    : R12Path<false, false> {};
template <>
struct VectorPath<BIND<UNPACK_BGRA_TO_BGRAv8, BGRAv8_RESCALE<8, kFull, 12, kStudio, 1>,
                       PACK_BGRAv8_TO_R12L_SSSE3_T<R12KPackingOrderRGB>>> : R12Path<true, false> {};
template <>
struct VectorPath<BIND<UNPACK_BGRA_TO_BGRAv8, BGRAv8_BITDEPTH<4, 16>, PACK_BGRAv8_TO_R12B_SSSE3_T<R12KPackingOrderRGB>>>
    : R12Path<false, true> {};

// Where the 8-bit RGB packers put each byte in a pixel's little-endian word.
template <class Pack>
struct RGBWordLayout {
    // Unlike the other lookup types this one has no filler positions, so using an unlisted
    // packer's layout fails to compile.
    static constexpr bool kKnown = false;
};
#define VYN_PC_RGB_WORD(PACK, R, G, B, A)                                               \
    template <>                                                                         \
    struct RGBWordLayout<PACK> {                                                        \
        static constexpr bool kKnown = true;                                            \
        static constexpr uint8_t r = R, g = G, b = B, a = A;                            \
    };
// Values are bit shifts, eight times the byte's address within the pixel. For BGRA, B is byte 0
// and R is byte 2, hence shift 16; for ARGB, alpha is byte 0 and B is byte 3, hence shift 24.
VYN_PC_RGB_WORD(PACK_RGBv4_TO_BGRA, 16, 8, 0, 24)
VYN_PC_RGB_WORD(PACK_RGBv4_TO_RGBA, 0, 8, 16, 24)
VYN_PC_RGB_WORD(PACK_RGBv4_TO_ARGB, 8, 16, 24, 0)
#undef VYN_PC_RGB_WORD

// Studio Y'CbCr of InBits to 8-bit full-range RGB through the studio policy S.
template <class S, int InBits, class Pack>
YUVRowParams StudioYUVParams(uint32_t limitPairs)
{
    // Only the four chroma coefficients are taken. The decode stays in studio range, and the
    // rescale values below supply the expansion, so luma gain is not applied twice.
    constexpr YUV2RGBRows rows = S::YUV2RGB();
    YUVRowParams p{};
    p.rCr = rows.rCr;
    p.gCb = rows.gCb;
    p.gCr = rows.gCr;
    p.bCb = rows.bCb;
    p.limitPairs = limitPairs;
    // Read as ((v - sub) * mul + round) >> shift. In 8 bits, 235 gives 219 * 38155 + 16384 =
    // 8372329, and shifting by 15 leaves 255; 16 gives 0. In 10 bits, 940 gives 876 * 19077 +
    // 32768 = 16744220, and shifting by 16 leaves 255 again. The four constants belong together as
    // a set.
    if (InBits == 8) {  // RGBv4_RESCALE<8, kStudio, 8, kFull, 1>
        p.rescaleMul = 38155;
        p.rescaleSub = 16;
        p.rescaleRound = 16384;
        p.rescaleShift = 15;
    } else {  // RGBv4_RESCALE<10, kStudio, 8, kFull, 1>
        p.rescaleMul = 19077;
        p.rescaleSub = 64;
        p.rescaleRound = 32768;
        p.rescaleShift = 16;
    }
    // Pack must be one of the listed byte packers. Callers that feed a colour-space stage pass the
    // BGRA packer whatever their final output is.
    p.rShift = RGBWordLayout<Pack>::r;
    p.gShift = RGBWordLayout<Pack>::g;
    p.bShift = RGBWordLayout<Pack>::b;
    p.aShift = RGBWordLayout<Pack>::a;
    return p;
}

// The 10-bit word packers and "RGB3" bytes after a 4:2:2 decode.
template <class Pack>
struct YUVWidePack {
    // kBytes is a filler to be read only after kKnown. The byte packers are looked up through
    // RGBWordLayout instead.
    static constexpr bool kKnown = false;
    static constexpr YUVRowParams::Pack kPack = YUVRowParams::kBytes;
};
#define VYN_PC_WIDE_PACK(TYPE, ID)                                   \
    template <>                                                      \
    struct YUVWidePack<TYPE> {                                       \
        static constexpr bool kKnown = true;                         \
        static constexpr YUVRowParams::Pack kPack = YUVRowParams::ID; \
    };
#define VYN_PC_WIDE_COMMA ,
// kR10A is recognised only in its two-step form; a chain ending in PACK_RGBv4_TO_R10A has no entry
// and is declined.
VYN_PC_WIDE_PACK(PACK_RGBv4_TO_R210, kR210)
VYN_PC_WIDE_PACK(PACK_RGBv4_TO_R10KLE, kR10KLE)
VYN_PC_WIDE_PACK(PACK_RGBv4_TO_R10KBE, kR10KBE)
VYN_PC_WIDE_PACK(BIND<PACK_RGBv4_TO_R10KBE VYN_PC_WIDE_COMMA PAD_R10KBE_WITH_1>, kR10A)
VYN_PC_WIDE_PACK(BIND<RGBv4_TO_RGBA_BYTES VYN_PC_WIDE_COMMA PACK_RGBA_TO_RGB>, kRGB3)
#undef VYN_PC_WIDE_COMMA
#undef VYN_PC_WIDE_PACK

// Studio decode through S, then (rescale) full range of outBits, then the packer.
template <class S>
YUVRowParams WideYUVParams(uint32_t limitPairs, uint8_t outBits, bool rescale, YUVRowParams::Pack pack)
{
    // The byte shifts and the explicit rescale constants stay at their initial values, because
    // these outputs are described by outBits, rescale and pack.
    constexpr YUV2RGBRows rows = S::YUV2RGB();
    YUVRowParams p{};
    p.rCr = rows.rCr;
    p.gCb = rows.gCb;
    p.gCr = rows.gCr;
    p.bCb = rows.bCb;
    p.limitPairs = limitPairs;
    p.outBits = outBits;
    p.rescale = rescale ? YUVRowParams::kRescaleFull : YUVRowParams::kRescaleNone;
    p.pack = pack;
    return p;
}

// Fixes the source to 2vuy for the word and RGB3 outputs. The layout to write is taken from
// p.pack.
template <class Pack>
bool RunWide2vuy(const YUVRowParams& p, uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes,
                 const void* src, uint32_t srcRowBytes)
{
    return ConvertFrameFromYUV(YUVSource::k2vuy, p, width, height, dst, int32_t(dstRowBytes), src,
                               int32_t(srcRowBytes));
}

// "2vuy" to 8-bit full-range RGB with alpha, or to "RGB3".
template <class S, class Pack>
struct VectorPath<BIND<UNPACK_UYVY_TO_UYVY444v8_T, UYVY444v8_TO_RGBv4<S, 8, 8, 1>,
                       RGBv4_RESCALE<8, kStudio, 8, kFull, 1>, Pack>> {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        // Byte packers are tried first and get explicit shifts and rescale constants; word and
        // RGB3 packers get the wide record. A packer in neither table leaves the chain to the
        // scalar code.
        if constexpr (RGBWordLayout<Pack>::kKnown) {
            // limitPairs rounds down, so a width of 5 gives 2 pairs. The record depends on the
            // width and therefore cannot be a static.
            const YUVRowParams p = StudioYUVParams<S, 8, Pack>(width / 2);
            return ConvertFrameFromYUV(YUVSource::k2vuy, p, width, height, dst, int32_t(dstRowBytes), src,
                                       int32_t(srcRowBytes));
        } else if constexpr (YUVWidePack<Pack>::kKnown) {
            // rescale is true because this chain contains the studio to full step, and outBits is
            // 8 because that step ends in 8 bits.
            const YUVRowParams p = WideYUVParams<S>(width / 2, 8, true, YUVWidePack<Pack>::kPack);
            return RunWide2vuy<Pack>(p, width, height, dst, dstRowBytes, src, srcRowBytes);
        } else {
            return false;
        }
    }
};
// "2vuy" to 10-bit studio RGB words.
template <class S, class Pack>
struct VectorPath<BIND<UNPACK_UYVY_TO_UYVY444v8_T, UYVY444v8_TO_RGBv4<S, 8, 10, 1>, Pack>> {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        if constexpr (YUVWidePack<Pack>::kKnown) {
            // The stage decodes straight to 10 bits and no rescale follows, so the words keep
            // studio range. Passing true here would expand values that the scalar chain leaves
            // alone.
            const YUVRowParams p = WideYUVParams<S>(width / 2, 10, false, YUVWidePack<Pack>::kPack);
            return RunWide2vuy<Pack>(p, width, height, dst, dstRowBytes, src, srcRowBytes);
        } else {
            return false;
        }
    }
};
// "2vuy" to 10-bit full-range RGB words (8-bit studio, then the 8 to 10-bit rescale).
template <class S, class... Pack>
struct VectorPath<BIND<UNPACK_UYVY_TO_UYVY444v8_T, UYVY444v8_TO_RGBv4<S, 8, 8, 1>,
                       RGBv4_RESCALE<8, kStudio, 10, kFull, 1>, Pack...>> {
    using P = std::conditional_t<sizeof...(Pack) == 1, std::tuple_element_t<0, std::tuple<Pack..., void>>, BIND<Pack...>>;
    // The packer may be written flat or nested: P is the single type if there is one, and
    // otherwise the flat parts wrapped in a BIND, so both spellings find the same table entry. The
    // extra void keeps element 0 of the tuple valid when Pack is empty.
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        if constexpr (YUVWidePack<P>::kKnown) {
            // Depth 10 with rescale stands for an 8-bit studio decode followed by the widening
            // expansion, which is a different result from expanding a 10-bit decode.
            const YUVRowParams p = WideYUVParams<S>(width / 2, 10, true, YUVWidePack<P>::kPack);
            return RunWide2vuy<P>(p, width, height, dst, dstRowBytes, src, srcRowBytes);
        } else {
            return false;
        }
    }
};

// "ay10" to "BGRA" with interpolated chroma.
template <class Policy>
struct VectorPath<BIND<UNPACK_YUVA<0>, YUVA_TO_BGRAv8<Policy, 0, 0>, PACK_BGRAv8_TO_BGRA>> {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        // Luma coefficients ky and kyB are copied as well, unlike in the studio records, because
        // this policy's decode yields the final RGB and no rescale stage follows.
        const YUV2RGBRows rows = Policy::YUV2RGB();
        YUVRowParams p{};
        p.ky = rows.ky;
        p.kyB = rows.kyB;
        p.rCr = rows.rCr;
        p.gCb = rows.gCb;
        p.gCr = rows.gCr;
        p.bCb = rows.bCb;
        // Rounds up where the 2vuy paths round down: a width of 5 gives 3 pairs, so the last odd
        // pixel is counted.
        p.limitPairs = (width + 1) / 2;
        // Written out by hand because RGBWordLayout lists the RGBv4 packers and not
        // PACK_BGRAv8_TO_BGRA. The values equal its BGRA entry.
        p.bShift = 0;
        p.gShift = 8;
        p.rShift = 16;
        p.aShift = 24;
        return ConvertFrameFromYUV(YUVSource::kAy10, p, width, height, dst, int32_t(dstRowBytes), src,
                                   int32_t(srcRowBytes));
    }
};

// 4:2:2 re-packing.
template <YUVRepack Kind>
struct RepackPath {
    // There is no parameter record; depth change, rounding and layout are all implied by Kind.
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        return ConvertFrameYUVRepack(Kind, width, height, dst, int32_t(dstRowBytes), src, int32_t(srcRowBytes));
    }
};
template <>
struct VectorPath<BIND<UNPACK_UYVY_TO_UYVYv8, UYVYv8_BITDEPTH<2, 10>, PACK_UYVYv8_TO_V210>>
    : RepackPath<YUVRepack::k2vuyToV210> {};
template <>
struct VectorPath<BIND<UNPACK_UYVY_TO_UYVYv8, UYVYv8_BITDEPTH<2, 10>, UYVYv8_TO_YUVA, PACK_YUVA_BY_PIXEL>>
    : RepackPath<YUVRepack::k2vuyToAy10> {};
template <>
struct VectorPath<BIND<UNPACK_V210_TO_UYVYv8, UYVYv8_BITDEPTH<-2, 16>, PACK_UYVYv8_TO_UYVY>>
    : RepackPath<YUVRepack::kV210To2vuy> {};
// This chain and the V216 one below select the same Kind, so a change to that kernel's behaviour
// affects both sources.
template <>
struct VectorPath<BIND<UNPACK_V212_TO_UYVYv8, UYVYv8_BITDEPTH<-2, 16>, PACK_UYVYv8_TO_V210>>
    : RepackPath<YUVRepack::kV216ToV210> {};
template <>
struct VectorPath<BIND<UNPACK_V216_TO_UYVYv8, UYVYv8_BITDEPTH<-6, 16>, PACK_UYVYv8_TO_V210>>
    : RepackPath<YUVRepack::kV216ToV210> {};

// "2vuy" (or "YUY2") with a change of primaries: decode, expand, the RGBv4 colour-space stage
// with the lerp re-encoding, then BGRA or RGBA bytes, or "2vuy" (or "YUY2") again.
template <int Order, class Decode, class M>
using Cs422 = ColourspaceToFullRGB<Unpack422To444<Order>, Decode, M>;
// Covers chains that end in RGB bytes. Cs422 stands for unpack, decode, expansion and colour-space
// stage together, which is why the pattern has just two parts.
template <int Order, class Decode, class M, class Pack>
struct VectorPath<BIND<Cs422<Order, Decode, M>, Pack>> {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        constexpr bool kBGRA = std::is_same<Pack, PACK_RGBv4_TO_BGRA>::value;
        constexpr bool kRGBA = std::is_same<Pack, PACK_RGBv4_TO_RGBA>::value;
        if constexpr (!kBGRA && !kRGBA) {
            return false;
        } else {
            // The decode writes BGRA whatever the final packer is, because its result is the
            // colour-space stage's input; the final order is set by kRGBA in cs.
            const YUVRowParams decode = StudioYUVParams<Decode, 8, PACK_RGBv4_TO_BGRA>(width / 2);
            ColourSpaceRowParams cs{M::get(), false, false, kRGBA, true, true};
            // Order 1 is the YUY2 byte order. The source kind passed below stays k2vuy either way,
            // and this flag alone tells the kernel that the bytes are swapped.
            cs.yuy2In = Order == 1;
            return ConvertFrame2vuyColourSpace(decode, cs, nullptr, width, height, dst, int32_t(dstRowBytes), src,
                                               int32_t(srcRowBytes), YUVSource::k2vuy);
        }
    }
};
// Decode and Encode are deduced separately, so the matrix may change along with the primaries.
// Source and destination byte order are independent as well: Order decides the input and Pack the
// output.
template <int Order, class Decode, class M, class Encode, class Pack>
struct VectorPath<BIND<Cs422<Order, Decode, M>, RGBv4_TO_BGRAv8, BGRAv8_TO_UYVYv8<Encode, 8, 8, 1, 0>, Pack>> {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        constexpr bool kUYVY = std::is_same<Pack, PACK_UYVYv8_TO_UYVY>::value;
        constexpr bool kYUY2 = std::is_same<Pack, PACK_UYVYv8_TO_YUY2>::value;
        if constexpr (!kUYVY && !kYUY2) {
            return false;
        } else {
            // The encode record depends only on Encode and can be a static, whereas the decode
            // record needs the width and is rebuilt on each call.
            static const YCRowParams yc = UYVY8Params<Encode>();
            const YUVRowParams decode = StudioYUVParams<Decode, 8, PACK_RGBv4_TO_BGRA>(width / 2);
            // The RGBA flag is false because the pixels go on to the encoder, which expects the B,
            // G, R, A positions set by UYVY8Params.
            ColourSpaceRowParams cs{M::get(), false, false, false, true, true};
            cs.yuy2In = Order == 1;
            cs.yuy2Out = kYUY2;
            return ConvertFrame2vuyColourSpace(decode, cs, &yc, width, height, dst, int32_t(dstRowBytes), src,
                                               int32_t(srcRowBytes), YUVSource::k2vuy);
        }
    }
};

// A chain that ends in the 8-bit colour-space stage and a BGRA or RGBA packer: its front runs as
// the scalar chain to BGRA bytes, band by band, and the rest as the colour-space kernel. The
// front's bytes are exactly the lanes the stage would have read (every lane 0..255).
template <unsigned P, class Chain>
struct ScalarFrontPath {
    // Chains of any other shape are declined, so a caller may try this for any chain.
    static bool run(uint32_t, uint32_t, void*, uint32_t, const void*, uint32_t) { return false; }
};
// Front is exactly one stage. The transfers are spelled out in full but are the same ones that
// CsStage names.
template <unsigned P, class Unpack, class Front, class M, class Pack>
struct ScalarFrontPath<P, BIND<Unpack, Front, COLOURSPACE_CONV_BGRAv8<Rec709OETF<8, 1>, M, Rec709OETF<8, 1>>, Pack>> {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        constexpr bool kBGRA = std::is_same<Pack, PACK_BGRAv8_TO_BGRA>::value;
        constexpr bool kRGBA = std::is_same<Pack, PACK_BGRAv8_TO_RGBA>::value;
        if constexpr (!kBGRA && !kRGBA) {
            return false;
        } else {
            // Must come before any work: the kernel's result is not looked at inside the bands,
            // and run returns true after them, so the scalar level has to be declined here.
            if (ActiveSimdLevel() == SimdLevel::kScalar) return false;
            // Both studio flags are false, since any range change has already been made by Front
            // when the bytes reach the kernel.
            const ColourSpaceRowParams cs{M::get(), false, false, kRGBA, false, false};
            // Each temporary row has room for P pixels beyond the width. Width 1920 with P = 16
            // gives 7744 bytes per row. The sum is made in 32 bits and later passed as signed, so
            // width + P has to stay below 2^29.
            const uint32_t tempRowBytes = (width + P) * 4;
            constexpr uint32_t kRows = 8;  // a few rows at a time keep the bytes in the cache
            // The second argument is the row's size in 4-byte pixels. The callback handles rows r0
            // up to but not including r1.
            ForEachBand(height, uint64_t(width) * 4, [&](uint32_t r0, uint32_t r1) {
                // Allocated inside the callback so that each band has its own buffer, reused for
                // all its blocks. The bytes start uninitialised, which is fine because the chain
                // writes a block before the kernel reads it.
                std::unique_ptr<uint8_t[]> temp(new uint8_t[size_t(tempRowBytes) * kRows]);
                for (uint32_t r = r0; r < r1; r += kRows) {
                    // The last block of a band may be shorter: rows 0 to 20 run as 8, 8 and 4.
                    // Without the limit the block would run into the next band or past the frame.
                    const uint32_t rows = std::min(kRows, r1 - r);
                    // The row offset is multiplied in 64 bits, so a large frame does not wrap at 4
                    // GiB.
                    const uint8_t* s = static_cast<const uint8_t*>(src) + int64_t(r) * srcRowBytes;
                    uint8_t* d = static_cast<uint8_t*>(dst) + int64_t(r) * dstRowBytes;
                    // The original packer is replaced by the BGRA one, because the kernel reads
                    // BGRA and applies the final order itself. Each block is run as a small frame
                    // of its own, which requires that Front does not depend on neighbouring rows.
                    RunChain<P, BIND<Unpack, Front, PACK_BGRAv8_TO_BGRA>>(width, rows, temp.get(), tempRowBytes, s,
                                                                          srcRowBytes);
                    // The null record asks for RGB bytes and not 2vuy. The source is now the
                    // temporary buffer with its own row size, while the destination keeps the
                    // frame's.
                    ConvertFrameColourSpace(cs, nullptr, width, rows, d, int32_t(dstRowBytes), temp.get(),
                                            int32_t(tempRowBytes));
                }
            });
            return true;
        }
    }
};

}  // namespace PixelConversion
}  // namespace Vyn
