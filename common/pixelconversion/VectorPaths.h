// Chains that have a vector form: VectorPath<Chain>::run converts the frame with the vector
// kernels and returns true, or returns false (the scalar level, or a chain without one) so the
// entry point runs the chain itself. Both give the same bytes.
#pragma once

#include "Components.h"
#include "VectorRows.h"

namespace Vyn {
namespace PixelConversion {

template <class Chain>
struct VectorPath {
    static bool run(uint32_t, uint32_t, void*, uint32_t, const void*, uint32_t) { return false; }
};

// 8-bit full-range RGB with alpha to "ay10" (BGRAv8_TO_YUVA, PrecisionFlag 0, PACK_YUVA).
template <class Policy>
YCRowParams YUVAParams(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const RGB2YUVRows rows = Policy::RGB2YUV();
    YCRowParams p{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) p.q[i][j] = rows.q[i][j];
    p.dotShift = 2;  // the arithmetic's 4 x the 8-bit values
    p.round = 0;
    p.shift = 15;
    p.yOffset = 64;
    p.cOffset = 512;
    p.yMin = p.cMin = 0;
    p.yMax = p.cMax = 1023;
    p.alphaScale = 4 * BGRAv8_TO_YUVA<Policy, 0>::kAlphaScale;
    p.alphaRound = 0;
    p.r = r;
    p.g = g;
    p.b = b;
    p.a = a;
    return p;
}

template <class Policy>
struct VectorPath<BIND<UNPACK_BGRA_TO_BGRAv8, BGRAv8_TO_YUVA<Policy, 0>, PACK_YUVA>> {
    static bool run(uint32_t width, uint32_t height, void* dst, uint32_t dstRowBytes, const void* src,
                    uint32_t srcRowBytes)
    {
        static const YCRowParams p = YUVAParams<Policy>(kR, kG, kB, kA);
        return ConvertFrameToYC(YCOutput::kAy10, p, width, height, dst, int32_t(dstRowBytes), src,
                                int32_t(srcRowBytes));
    }
};

}  // namespace PixelConversion
}  // namespace Vyn
