// Vector kernels for SSE4.1 and AVX2 (Highway, one copy per target) and their frame drivers.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again for each enabled target, and every pass
// compiles the kernels into a namespace of their own, such as N_SSE4 or N_AVX2. The name must stay
// equal to this file's name, or the passes would compile something else. The frame drivers near
// the end sit under HWY_ONCE, so they are compiled in a single pass and reach the kernels through
// those namespaces.
#define HWY_TARGET_INCLUDE "VectorRows.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Colorspace.h"
#include "VectorRows.h"

// From here to HWY_AFTER_NAMESPACE functions are compiled with the current target's instruction
// set enabled. Code that has to run on any CPU, such as the choice of a level, therefore belongs
// below the closing macro, and a kernel may be called only after the level check has picked its
// namespace.
HWY_BEFORE_NAMESPACE();
namespace Vyn {
namespace PixelConversion {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
// Only the SSE4.1 and AVX2 copies are used; other targets compile nothing.
#if HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_AVX2

// Per-pixel dot products of 8-bit channels with 16-bit coefficients: the pixels' bytes widen to
// 16-bit lanes, pmaddwd sums them pairwise into 32-bit lanes and the two halves of each pixel are
// added. Integer sums, so the order of the terms does not matter.
template <class D32, class V8, class V16>
HWY_INLINE hn::Vec<D32> Dot(D32 d, V8 pixels, V16 coefficients)
{
    const hn::Repartition<uint8_t, D32> d8;
    const hn::Half<decltype(d8)> d8h;
    const hn::Repartition<uint16_t, D32> du16;
    const hn::Repartition<int16_t, D32> d16;
    // Zero-extended bytes are at most 255, so viewing them as signed 16-bit lanes for pmaddwd
    // leaves their values alone. The lower half of the vector holds the first pixels and the upper
    // half the rest, which lets one coefficient vector serve both halves as long as its pattern
    // repeats every two pixels.
    const auto lo = hn::BitCast(d16, hn::PromoteTo(du16, hn::LowerHalf(d8h, pixels)));
    const auto hi = hn::BitCast(d16, hn::PromoteTo(du16, hn::UpperHalf(d8h, pixels)));
    // On these targets pmaddwd already returns every pair sum in its result, so the second
    // accumulator stays zero and can be dropped. A target that splits the sums between both
    // accumulators would need it added.
    auto unused0 = hn::Zero(d), unused1 = hn::Zero(d);
    const auto a = hn::ReorderWidenMulAccumulate(d, lo, coefficients, hn::Zero(d), unused0);
    const auto b = hn::ReorderWidenMulAccumulate(d, hi, coefficients, hn::Zero(d), unused1);
    // With four lanes, a holds {p0 first pair, p0 second pair, p1 first pair, p1 second pair} and
    // b the same for p2 and p3. ConcatEven collects the first pairs of p0..p3 in pixel order and
    // ConcatOdd the second pairs, so the sum has one whole dot product per pixel.
    return hn::Add(hn::ConcatEven(d, b, a), hn::ConcatOdd(d, b, a));
}

// Clamped Y and C lanes (C: Cb on even lanes, Cr on odd ones) of pixels i.. as "2vuy" bytes or
// the 16-bit "v210" samples.
template <YCOutput Out, class D, class V>
HWY_INLINE void StoreYC(D d, V y, V c, uint8_t* HWY_RESTRICT dst, size_t i)
{
    const hn::RebindToUnsigned<D> du;
    const hn::Repartition<uint8_t, D> d8;
    const int ys = Out == YCOutput::k2vuy ? 8 : 16;
    // C sits in the low half of each unit and Y in the high half. Both must already be clamped to
    // non-negative values that fit their half, because the OR has no mask: a negative C would set
    // all the Y bits. Example for bytes: C = 0x80 and Y = 0x10 give 0x1080, stored as 80 10.
    const auto w = hn::Or(hn::BitCast(du, c), hn::ShiftLeftSame(hn::BitCast(du, y), ys));
    if constexpr (Out == YCOutput::k2vuy) {
        const hn::Rebind<uint16_t, D> dn;
        // The demotion saturates from signed 32 bits to unsigned 16 bits. Since w is at most
        // 0xffff here it passes unchanged, and N pixels leave as 2N bytes.
        const auto narrow = hn::DemoteTo(dn, hn::BitCast(d, w));
        hn::StoreU(hn::BitCast(hn::Repartition<uint8_t, decltype(dn)>(), narrow), hn::Repartition<uint8_t, decltype(dn)>(),
                   dst + 2 * i);
    } else {
        hn::StoreU(hn::BitCast(d8, w), d8, dst + 4 * i);
    }
}

// count pixels from src (pixel i, i even) to dst; pixels i - 2 .. i + count must be readable.
template <YCOutput Out>
void RowToYC(const uint8_t* HWY_RESTRICT src, uint8_t* HWY_RESTRICT dst, size_t count, const YCRowParams& p)
{
    // The loop below steps by whole vectors, so a count that is no multiple of the 32-bit lanes is
    // rounded up, both in what is read and in what is written. Row passes multiples, and
    // RowRangeThroughCopy pads its count.
    const hn::ScalableTag<int32_t> d;
    const hn::RebindToUnsigned<decltype(d)> du;
    const hn::Repartition<uint8_t, decltype(d)> d8;
    const hn::Repartition<int16_t, decltype(d)> d16;
    const size_t N = hn::Lanes(d);
    using V = hn::Vec<decltype(d)>;
    using VU = hn::Vec<decltype(du)>;

    // Coefficients in the source's byte order, 4 lanes per pixel; chroma lanes alternate the Cb
    // row (even pixels) and the Cr row (odd pixels).
    HWY_ALIGN int16_t qy[hn::MaxLanes(d16)];
    // p.q row 0 is Y, row 1 Cb and row 2 Cr, with columns for R, G and B. All values are narrowed
    // to 16 bits here, so the coefficients must fit int16_t; p.dotShift makes up for the reduced
    // scale after the sum.
    HWY_ALIGN int16_t qc[hn::MaxLanes(d16)];
    for (size_t k = 0; k < hn::Lanes(d16); ++k) {
        const int ch = int(k % 4);
        const int row = (k / 4) % 2 ? 2 : 1;
        // Finds which channel lies at byte ch of a pixel and returns its coefficient. The byte
        // that is none of R, G and B gets 0, so alpha or padding adds nothing to the dot product.
        // For a pixel stored B, G, R, A (p.b = 0, p.g = 1, p.r = 2) the Y lanes become q[0][2],
        // q[0][1], q[0][0], 0.
        auto pick = [&](int r) {
            return int16_t(ch == p.r ? p.q[r][0] : ch == p.g ? p.q[r][1] : ch == p.b ? p.q[r][2] : 0);
        };
        qy[k] = pick(0);
        qc[k] = pick(row);
    }
    const auto qY = hn::Load(d16, qy), qC = hn::Load(d16, qc);
    // Lane parity equals pixel parity only because i starts at an even pixel and grows by N, which
    // is even. Calling the kernel on an odd pixel would swap Cb and Cr.
    const auto odd = hn::Eq(hn::And(hn::Iota(d, 0), hn::Set(d, 1)), hn::Set(d, 1));
    const V rnd = hn::Set(d, p.round);
    const V yOff = hn::Set(d, p.yOffset), cOff = hn::Set(d, p.cOffset);
    const V yMin = hn::Set(d, p.yMin), yMax = hn::Set(d, p.yMax), cMin = hn::Set(d, p.cMin), cMax = hn::Set(d, p.cMax);
    const int shift = p.shift, scale = p.dotShift;

    // The index is signed because the first step reads pixels -2 and -1 relative to src. The
    // caller has to provide them, either as real pixels of the row or in a padded copy.
    auto load = [&](ptrdiff_t px) { return hn::BitCast(d, hn::LoadU(d8, src + 4 * px)); };

    for (size_t i = 0; i < count; i += N) {
        const ptrdiff_t x = ptrdiff_t(i);
        // Four overlapping loads give each lane its own pixel and the neighbours at -1, -2 and +1.
        // For lanes holding pixels 4 and 5 this yields even pixel 4, odd pixel 5 and left pixel 3
        // in both lanes, so the Cb lane and the Cr lane are computed from the same filtered
        // colour.
        const V w0 = load(x), wm1 = load(x - 1), wm2 = load(x - 2), wp1 = load(x + 1);
        // The pair's even, odd and left pixels, the same in both lanes of a pair; the filtered
        // pixel avg(e, avg(l, o)) per byte, avg rounding up.
        const V e = hn::IfThenElse(odd, wm1, w0);
        const V o = hn::IfThenElse(odd, w0, wp1);
        const V l = hn::IfThenElse(odd, wm2, wm1);
        // The two averages each round up and can't be merged into one weighted sum. With left 0,
        // even 0 and odd 1 the inner average is 1 and the outer one 1, while (0 + 2 * 0 + 1 + 2)
        // >> 2 would give 0.
        const auto f = hn::AverageRound(hn::BitCast(d8, e), hn::AverageRound(hn::BitCast(d8, l), hn::BitCast(d8, o)));

        // Fixed-point result: (dot << dotShift) + round, then an arithmetic shift right, then the
        // offset. The shift floors negative values, so the rounding term has to be added before
        // it. The clamp comes last and is what guarantees the non-negative range that the packing
        // below relies on.
        V y = hn::Add(hn::ShiftLeftSame(Dot(d, hn::BitCast(d8, w0), qY), scale), rnd);
        y = hn::Min(hn::Max(hn::Add(hn::ShiftRightSame(y, shift), yOff), yMin), yMax);
        V c = hn::Add(hn::ShiftLeftSame(Dot(d, f, qC), scale), rnd);
        c = hn::Min(hn::Max(hn::Add(hn::ShiftRightSame(c, shift), cOff), cMin), cMax);

        if constexpr (Out == YCOutput::k2vuy || Out == YCOutput::kSamples16) {
            StoreYC<Out>(d, y, c, dst, i);
        } else {
            // Alpha is taken unfiltered from the pixel itself. It becomes ((alphaScale * A +
            // alphaRound) >> 16) + 64, held to 0..1023 so that it can't spill out of its ten bits
            // at 20..29.
            const V A = hn::And(hn::BitCast(d, hn::ShiftRightSame(hn::BitCast(du, w0), 8 * p.a)), hn::Set(d, 0xff));
            V a = hn::Add(hn::Mul(hn::Set(d, p.alphaScale), A), hn::Set(d, p.alphaRound));
            a = hn::Min(hn::Max(hn::Add(hn::ShiftRight<16>(a), hn::Set(d, 64)), hn::Zero(d)), hn::Set(d, 1023));
            const VU w = hn::Or(hn::Or(hn::ShiftLeft<20>(hn::BitCast(du, a)), hn::ShiftLeft<10>(hn::BitCast(du, c))),
                                hn::BitCast(du, y));
            // Reverses the bytes of each word, since "ay10" is stored big-endian and the lanes are
            // little-endian.
            const VU be = hn::Or(hn::Or(hn::ShiftLeft<24>(w), hn::ShiftRight<24>(w)),
                                 hn::Or(hn::And(hn::ShiftLeft<8>(w), hn::Set(du, 0xff0000u)),
                                        hn::And(hn::ShiftRight<8>(w), hn::Set(du, 0xff00u))));
            hn::StoreU(hn::BitCast(d8, be), d8, dst + 4 * i);
        }
    }
}

// Reverses the four bytes of each 32-bit lane with shifts and masks. For 0x11223344 the outer
// shifts give 0x44000000 and 0x11, the masked ones 0x330000 and 0x2200, together 0x44332211. It is
// its own inverse, so the same call serves loading and storing.
template <class DU, class VU>
HWY_INLINE VU ByteSwap32(DU du, VU w)
{
    return hn::Or(hn::Or(hn::ShiftLeft<24>(w), hn::ShiftRight<24>(w)),
                  hn::Or(hn::And(hn::ShiftLeft<8>(w), hn::Set(du, 0xff0000u)),
                         hn::And(hn::ShiftRight<8>(w), hn::Set(du, 0xff00u))));
}

#ifndef VYN_PC_INLINE_LAMBDA
// Lambdas that take or return vectors are forced into the loop that uses them, which avoids a call
// for each vector. The guard is needed because the macro survives from one target's pass to the
// next.
#define VYN_PC_INLINE_LAMBDA __attribute__((always_inline))
#endif
// The same from 10-bit RGB words: one word per pixel, channels of 10 bits less black, products
// and filter in 32-bit lanes.
template <YCOutput Out>
void RowToYCWords(const uint8_t* HWY_RESTRICT src, uint8_t* HWY_RESTRICT dst, size_t count, const YCRowParams& p)
{
    // Unlike RowToYC, this kernel multiplies in 32-bit lanes, so the coefficients are used at full
    // scale and p.dotShift plays no part. The sum of the three products and the rounding term must
    // fit a signed 32-bit lane.
    const hn::ScalableTag<int32_t> d;
    const hn::RebindToUnsigned<decltype(d)> du;
    const hn::Repartition<uint8_t, decltype(d)> d8;
    const size_t N = hn::Lanes(d);
    using V = hn::Vec<decltype(d)>;

    // words10 selects the layout: 1 is a little-endian word with R, G, B at bits 22, 12 and 2; 2
    // is big-endian with bits 20, 10 and 0; other ten-bit values are big-endian with 22, 12 and 2.
    // For kYCWords16 these shifts are unused, because load takes its other branch.
    const bool bigEndian = p.words10 != 1;
    const int rs = p.words10 == 2 ? 20 : 22, gs = p.words10 == 2 ? 10 : 12, bs = p.words10 == 2 ? 0 : 2;
    const auto mask = hn::Set(du, 0x3ffu);
    // The black level is taken off before the matrix, so a black pixel contributes 0 to every
    // product and comes out as exactly yOffset and cOffset.
    const V black = hn::Set(d, p.black);
    struct RGB {
        V r, g, b;
    };
    const bool wide = p.words10 == kYCWords16;
    auto load = [&](ptrdiff_t px) VYN_PC_INLINE_LAMBDA {
        if (wide) {  // little-endian 16-bit B, G, R, A
            const hn::Rebind<uint16_t, decltype(d)> d16;
            hn::Vec<decltype(d16)> b, g, r, a;
            // Splits N pixels of 8 bytes into one vector per channel. Alpha is loaded only because
            // the four words are interleaved; it isn't used.
            hn::LoadInterleaved4(d16, reinterpret_cast<const uint16_t*>(src + 8 * px), b, g, r, a);
            auto ch = [&](hn::Vec<decltype(d16)> v) { return hn::Sub(hn::BitCast(d, hn::PromoteTo(du, v)), black); };
            return RGB{ch(r), ch(g), ch(b)};
        }
        auto w = hn::BitCast(du, hn::LoadU(d8, src + 4 * px));
        if (bigEndian) w = ByteSwap32(du, w);
        auto ch = [&](int s) { return hn::Sub(hn::BitCast(d, hn::And(hn::ShiftRightSame(w, s), mask)), black); };
        return RGB{ch(rs), ch(gs), ch(bs)};
    };
    const auto odd = hn::Eq(hn::And(hn::Iota(d, 0), hn::Set(d, 1)), hn::Set(d, 1));
    // Puts the Cb coefficient on even lanes and the Cr coefficient on odd lanes, so a single
    // multiply per channel produces both chroma values. It depends on the same even start pixel as
    // the filter.
    auto alternate = [&](int32_t even, int32_t oddValue) { return hn::IfThenElse(odd, hn::Set(d, oddValue), hn::Set(d, even)); };
    const V qy0 = hn::Set(d, p.q[0][0]), qy1 = hn::Set(d, p.q[0][1]), qy2 = hn::Set(d, p.q[0][2]);
    const V qc0 = alternate(p.q[1][0], p.q[2][0]), qc1 = alternate(p.q[1][1], p.q[2][1]),
            qc2 = alternate(p.q[1][2], p.q[2][2]);
    const V rnd = hn::Set(d, p.round);
    const V yOff = hn::Set(d, p.yOffset), cOff = hn::Set(d, p.cOffset);
    const V yMin = hn::Set(d, p.yMin), yMax = hn::Set(d, p.yMax), cMin = hn::Set(d, p.cMin), cMax = hn::Set(d, p.cMax);
    const int shift = p.shift;
    const V one = hn::Set(d, 1);
    // Inputs may be negative once black is subtracted. The arithmetic shift floors, and (a - k) +
    // (b - k) + 1 differs from a + b + 1 by the even number 2k, so the average is the same as
    // averaging first and subtracting k afterwards.
    auto avg = [&](V a, V b) { return hn::ShiftRight<1>(hn::Add(hn::Add(a, b), one)); };
    auto filter = [&](V wm2, V wm1, V w0, V wp1) VYN_PC_INLINE_LAMBDA {
        const V e = hn::IfThenElse(odd, wm1, w0);
        const V o = hn::IfThenElse(odd, w0, wp1);
        const V l = hn::IfThenElse(odd, wm2, wm1);
        return avg(e, avg(l, o));
    };

    for (size_t i = 0; i < count; i += N) {
        const ptrdiff_t x = ptrdiff_t(i);
        const RGB p0 = load(x), m1 = load(x - 1), m2 = load(x - 2), p1 = load(x + 1);
        V y = hn::Add(hn::Add(hn::Mul(qy0, p0.r), hn::Mul(qy1, p0.g)), hn::Add(hn::Mul(qy2, p0.b), rnd));
        y = hn::Min(hn::Max(hn::Add(hn::ShiftRightSame(y, shift), yOff), yMin), yMax);
        // The filter runs per channel before the matrix, just as the byte kernel filters its
        // bytes, so rounding happens on the RGB values and not on the finished chroma.
        const V fr = filter(m2.r, m1.r, p0.r, p1.r), fg = filter(m2.g, m1.g, p0.g, p1.g),
                fb = filter(m2.b, m1.b, p0.b, p1.b);
        V c = hn::Add(hn::Add(hn::Mul(qc0, fr), hn::Mul(qc1, fg)), hn::Add(hn::Mul(qc2, fb), rnd));
        c = hn::Min(hn::Max(hn::Add(hn::ShiftRightSame(c, shift), cOff), cMin), cMax);
        StoreYC<Out>(d, y, c, dst, i);
    }
}

// codes[i] = clamp(nearbyint(Rec709OETF10Forward(in[i])), -32768, 32767) for whole vectors;
// returns how many it did.
size_t ForwardCodes10(const float* HWY_RESTRICT in, int32_t* HWY_RESTRICT codes, size_t n)
{
    // Works in double precision, which means two lanes for SSE4.1 and four for AVX2. Inputs left
    // over at the end, fewer than one vector, are untouched; RunA04Rows finishes them with the
    // scalar function, starting at the returned index.
    const hn::ScalableTag<double> d;
    const hn::Rebind<float, decltype(d)> df;
    const hn::Rebind<int32_t, decltype(d)> di;
    const size_t N = hn::Lanes(d);
    const Rec709OETF10ForwardTerms& k = Rec709OETF10ForwardConstants();
    using VD = hn::Vec<decltype(d)>;
    VD poly[20];
    for (int j = 0; j < 20; ++j) poly[j] = hn::Set(d, k.poly[j]);
    // These constants come from the table the scalar function is described by, so both forms
    // change together when it does.
    const VD simple = hn::Set(d, k.simple), k45 = hn::Set(d, k.k4_5), alpha = hn::Set(d, k.alpha),
             offset = hn::Set(d, k.minusAlphaMinus1), scale = hn::Set(d, 1023.0), lo = hn::Set(d, -32768.0),
             hi = hn::Set(d, 32767.0);
    size_t i = 0;
    for (; i + N <= n; i += N) {
        const VD x = hn::PromoteTo(d, hn::LoadU(df, in + i));
        VD p = poly[19];
        // Horner's scheme from the highest coefficient down. Multiply and add are written as two
        // steps, each with its own rounding; a fused step rounds once and could move a value
        // across a rounding boundary.
        for (int j = 18; j >= 0; --j) p = hn::Add(hn::Mul(p, x), poly[j]);
        // Both segments are computed for all lanes and the comparison picks one: k4_5 * x below
        // the threshold, polynomial * alpha + offset from the threshold on.
        const VD v = hn::IfThenElse(hn::Lt(x, simple), hn::Mul(k45, x), hn::Add(hn::Mul(p, alpha), offset));
        // Rounding is to nearest with ties to even: v = 0.5 gives 511.5 and hence 512. The clamp
        // must precede the demotion, because codes are later treated as 16-bit values.
        const VD code = hn::Min(hn::Max(hn::Round(hn::Mul(v, scale)), lo), hi);
        hn::StoreU(hn::DemoteTo(di, code), di, codes + i);
    }
    return i;
}

// The templates are wrapped in plain functions with the same names in each target namespace, so
// KernelFor can take their addresses without naming template arguments or vector types.
void RowWordsTo2vuy(const uint8_t* src, uint8_t* dst, size_t count, const YCRowParams& p)
{
    RowToYCWords<YCOutput::k2vuy>(src, dst, count, p);
}
void RowWordsToSamples16(const uint8_t* src, uint8_t* dst, size_t count, const YCRowParams& p)
{
    RowToYCWords<YCOutput::kSamples16>(src, dst, count, p);
}

void RowTo2vuy(const uint8_t* src, uint8_t* dst, size_t count, const YCRowParams& p)
{
    RowToYC<YCOutput::k2vuy>(src, dst, count, p);
}
void RowToSamples16(const uint8_t* src, uint8_t* dst, size_t count, const YCRowParams& p)
{
    RowToYC<YCOutput::kSamples16>(src, dst, count, p);
}
void RowToAy10(const uint8_t* src, uint8_t* dst, size_t count, const YCRowParams& p)
{
    RowToYC<YCOutput::kAy10>(src, dst, count, p);
}
// Drivers need the vector width to split rows into body and tail. It is 4 for SSE4.1 and 8 for
// AVX2 in 32-bit lanes, and the width must always be taken from the same namespace as the kernel
// it is used with.
size_t LanesI32() { return hn::Lanes(hn::ScalableTag<int32_t>()); }
size_t LanesU8() { return hn::Lanes(hn::ScalableTag<uint8_t>()); }


// count pixels (a multiple of the 32-bit lanes; of the byte lanes for kRGB3). Each pixel is read
// before its result is written.
template <PixelOp Op>
void RowPixels(const uint8_t* src, uint8_t* dst, size_t count, const PixelOpParams& p)
{
    if constexpr (Op == PixelOp::kRGB3) {
        const hn::ScalableTag<uint8_t> d8;
        // This op works on byte lanes, so one step covers 16 or 32 pixels, four times as many as
        // the other ops. PixelKernelFor reports that larger step, and the tail buffers in
        // RunPixelRows are sized for it.
        const size_t N = hn::Lanes(d8);
        for (size_t i = 0; i < count; i += N) {
            hn::Vec<decltype(d8)> c0, c1, c2, c3;
            hn::LoadInterleaved4(d8, src + 4 * i, c0, c1, c2, c3);
            const hn::Vec<decltype(d8)> c[4] = {c0, c1, c2, c3};
            // The indices p.r, p.g and p.b choose among the four separated byte planes, which
            // makes one kernel work for any channel order of the source. The fourth byte is
            // dropped, leaving 3 bytes per pixel.
            hn::StoreInterleaved3(c[p.r], c[p.g], c[p.b], d8, dst + 3 * i);
        }
        return;
    } else {
        const hn::ScalableTag<int32_t> d;
        const hn::RebindToUnsigned<decltype(d)> du;
        const hn::Repartition<uint8_t, decltype(d)> d8;
        const size_t N = hn::Lanes(d);
        using V = hn::Vec<decltype(d)>;
        using VU = hn::Vec<decltype(du)>;
        const V mask8 = hn::Set(d, 0xff), zero = hn::Zero(d), byteMax = hn::Set(d, 255), top10 = hn::Set(d, 1023);
        auto channel = [&](V w, int byte) {
            return hn::And(hn::BitCast(d, hn::ShiftRightSame(hn::BitCast(du, w), 8 * byte)), mask8);
        };
        // Full to studio range in 8 bits. 0 gives 16; for 255, (255 * 56284 + 32768) >> 16 is 219,
        // plus 16 makes 235.
        auto toStudio = [&](V c) {
            return hn::Add(hn::ShiftRight<16>(hn::Add(hn::Mul(c, hn::Set(d, 56284)), hn::Set(d, 32768))), hn::Set(d, 16));
        };
        // Studio to full range. Codes outside 16..235 are clamped first, so footroom maps to 0 and
        // headroom to 255. For 235, e is 219 and (438 * 38155 + 32768) >> 16 is 255.
        auto toFull = [&](V c) {
            const V e = hn::Max(hn::Sub(hn::Min(c, hn::Set(d, 235)), hn::Set(d, 16)), zero);
            return hn::Min(hn::ShiftRight<16>(hn::Add(hn::Mul(hn::Add(e, e), hn::Set(d, 38155)), hn::Set(d, 32768))), byteMax);
        };
        // Ten-bit studio codes straight from the 8-bit value, with more precision than shifting an
        // 8-bit studio code. 255 becomes 1020, the scaled part 876, and the result 940; 0 gives
        // 64.
        auto to10Studio = [&](V c) {  // clamp(((4c * 56284 + 32768) >> 16) + 64, 0, 1023)
            const V v = hn::ShiftRight<16>(hn::Add(hn::Mul(hn::ShiftLeft<2>(c), hn::Set(d, 56284)), hn::Set(d, 32768)));
            return hn::Min(hn::Max(hn::Add(v, hn::Set(d, 64)), zero), top10);
        };
        // Both helpers clamp while the lanes are still signed. A negative value cast to unsigned
        // first would look huge and end at the maximum instead of 0.
        auto u8 = [&](V c) { return hn::BitCast(du, hn::Min(hn::Max(c, zero), byteMax)); };
        auto u10 = [&](V c) { return hn::BitCast(du, hn::Min(hn::Max(c, zero), top10)); };
        // The first argument lands in the lowest byte and so comes first in memory. Reading the
        // argument list from left to right gives the byte order of the output format.
        auto bytes4 = [&](V b0, V b1, V b2, V b3) {
            return hn::Or(hn::Or(u8(b0), hn::ShiftLeft<8>(u8(b1))), hn::Or(hn::ShiftLeft<16>(u8(b2)), hn::ShiftLeft<24>(u8(b3))));
        };
        // Ten-bit packing with R at bit 22, G at 12 and B at 2; the two lowest bits stay 0. The
        // word is still little-endian, and big-endian formats pass it through ByteSwap32.
        auto r10k = [&](V r, V g, V b) {
            return hn::Or(hn::Or(hn::ShiftLeft<22>(u10(r)), hn::ShiftLeft<12>(u10(g))), hn::ShiftLeft<2>(u10(b)));
        };
        auto store = [&](VU w, size_t i) { hn::StoreU(hn::BitCast(d8, w), d8, dst + 4 * i); };

        for (size_t i = 0; i < count; i += N) {
            const V w = hn::BitCast(d, hn::LoadU(d8, src + 4 * i));
            // p.r, p.g, p.b and p.a are byte positions within the source pixel. The loads don't
            // depend on alignment, and each vector is fully read before anything is stored.
            V R = channel(w, p.r), G = channel(w, p.g), B = channel(w, p.b);
            const V A = channel(w, p.a);
            if constexpr (Op == PixelOp::kARGB) {
                store(bytes4(A, R, G, B), i);
            } else if constexpr (Op == PixelOp::kARGBStudio) {
                store(bytes4(A, toStudio(R), toStudio(G), toStudio(B)), i);
            } else if constexpr (Op == PixelOp::kBGRAStudio) {
                store(bytes4(toStudio(B), toStudio(G), toStudio(R), A), i);
            } else if constexpr (Op == PixelOp::kBGRAFromStudio) {
                // Only the colours are rescaled. Alpha is copied as it is, here and in the other
                // byte formats that keep it.
                store(bytes4(toFull(B), toFull(G), toFull(R), A), i);
            } else if constexpr (Op == PixelOp::kRGBAFromStudio) {
                store(bytes4(toFull(R), toFull(G), toFull(B), A), i);
            } else if constexpr (Op == PixelOp::kRGBX) {
                store(bytes4(R, G, B, byteMax), i);
            } else if constexpr (Op == PixelOp::kR10BStudio) {
                store(ByteSwap32(du, r10k(to10Studio(R), to10Studio(G), to10Studio(B))), i);
            } else if constexpr (Op == PixelOp::kR10BFull) {
                // Full range is a plain shift by two, so 255 becomes 1020 and not 1023. Bits below
                // the original eight stay 0.
                store(ByteSwap32(du, r10k(hn::ShiftLeft<2>(R), hn::ShiftLeft<2>(G), hn::ShiftLeft<2>(B))), i);
            } else if constexpr (Op == PixelOp::kBGRA) {
                store(bytes4(B, G, R, A), i);
            } else if constexpr (Op == PixelOp::kBGRX) {
                store(bytes4(B, G, R, byteMax), i);
            } else if constexpr (Op == PixelOp::kXRGB) {
                store(bytes4(byteMax, R, G, B), i);
            } else if constexpr (Op == PixelOp::kR210Studio || Op == PixelOp::kR210Full) {
                // R, G and B are overwritten in place, which is why they aren't const. The layout
                // differs from r10k only in its shifts: 20, 10 and 0, with the two top bits left
                // 0.
                if constexpr (Op == PixelOp::kR210Studio) {
                    R = to10Studio(R);
                    G = to10Studio(G);
                    B = to10Studio(B);
                } else {
                    R = hn::ShiftLeft<2>(R);
                    G = hn::ShiftLeft<2>(G);
                    B = hn::ShiftLeft<2>(B);
                }
                store(ByteSwap32(du, hn::Or(hn::Or(hn::ShiftLeft<20>(u10(R)), hn::ShiftLeft<10>(u10(G))), u10(B))), i);
            } else if constexpr (Op == PixelOp::kR10LStudio) {
                store(r10k(to10Studio(R), to10Studio(G), to10Studio(B)), i);
            } else if constexpr (Op == PixelOp::kR10LFull) {
                store(r10k(hn::ShiftLeft<2>(R), hn::ShiftLeft<2>(G), hn::ShiftLeft<2>(B)), i);
            } else if constexpr (Op == PixelOp::kR10AFull) {
                // Same layout as kR10BFull, but the two spare low bits are set to 3.
                store(ByteSwap32(du, hn::Or(r10k(hn::ShiftLeft<2>(R), hn::ShiftLeft<2>(G), hn::ShiftLeft<2>(B)),
                                            hn::Set(du, 3u))), i);
            } else if constexpr (Op == PixelOp::kR10BRange) {
                const V mn = hn::Set(d, p.min), mul = hn::Set(d, p.mul), rnd = hn::Set(d, 32768);
                // The range is chosen at run time: min + ((c * mul + 32768) >> 16). The sum isn't
                // clamped here; r10k limits it to 0..1023.
                auto range = [&](V c) { return hn::Add(mn, hn::ShiftRight<16>(hn::Add(hn::Mul(c, mul), rnd))); };
                store(ByteSwap32(du, r10k(range(R), range(G), range(B))), i);
            } else {
                // Four little-endian 16-bit words per pixel: B | G << 16 and R | A << 16.
                V b4, g4, r4, a4;
                if constexpr (Op == PixelOp::kA04LStudio) {
                    // Rescales an 8-bit studio code to ten bits: 16 gives 64 and 235 gives 940.
                    // Alpha goes through this step without toStudio first, so alpha 255 becomes
                    // 239 * 4 + 64 = 1020 and alpha 0 becomes 64.
                    auto up = [&](V c) { return hn::Add(hn::ShiftLeft<2>(hn::Max(hn::Sub(c, hn::Set(d, 16)), zero)), hn::Set(d, 64)); };
                    b4 = up(toStudio(B));
                    g4 = up(toStudio(G));
                    r4 = up(toStudio(R));
                    a4 = up(A);
                } else {
                    b4 = hn::ShiftLeft<2>(B);
                    g4 = hn::ShiftLeft<2>(G);
                    r4 = hn::ShiftLeft<2>(R);
                    a4 = hn::ShiftLeft<2>(A);
                }
                const VU m16 = hn::Set(du, 0xffffu);
                const VU lo = hn::Or(hn::And(hn::BitCast(du, b4), m16), hn::ShiftLeft<16>(hn::BitCast(du, g4)));
                const VU hi = hn::Or(hn::And(hn::BitCast(du, r4), m16), hn::ShiftLeft<16>(hn::BitCast(du, a4)));
                // The interleaves work within 128-bit blocks. With eight lanes w0 then holds
                // pixels 0, 1, 4, 5 and w1 pixels 2, 3, 6, 7, so the AVX2 step regroups them as
                // 0..3 and 4..7. With four lanes the order is already right.
                auto w0 = hn::InterleaveLower(du, lo, hi);
                auto w1 = hn::InterleaveUpper(du, lo, hi);
#if HWY_TARGET == HWY_AVX2
                const auto x0 = hn::ConcatLowerLower(du, w1, w0);
                w1 = hn::ConcatUpperUpper(du, w1, w0);
                w0 = x0;
#endif
                // Each step stores twice as many bytes as it loads. A destination that starts at
                // the source would therefore overwrite pixels that haven't been read yet, so these
                // two ops need separate rows.
                hn::StoreU(hn::BitCast(d8, w0), d8, dst + 8 * i);
                hn::StoreU(hn::BitCast(d8, w1), d8, dst + 8 * i + 4 * N);
            }
        }
    }
}

// count 10-bit RGB words (a multiple of the 32-bit lanes); each read before its result is written.
void RowRGB10(const uint8_t* src, uint8_t* dst, size_t count, const RGB10Params& p)
{
    const hn::ScalableTag<int32_t> d;
    const hn::RebindToUnsigned<decltype(d)> du;
    const hn::Repartition<uint8_t, decltype(d)> d8;
    const size_t N = hn::Lanes(d);
    using V = hn::Vec<decltype(d)>;
    const V m10 = hn::Set(d, 0x3ff), zero = hn::Zero(d), top10 = hn::Set(d, 1023), byteMax = hn::Set(d, 255);
    // Limits a ten-bit code to the studio range and removes its black level, giving 0..876.
    auto excess = [&](V v) { return hn::Sub(hn::Min(hn::Max(v, hn::Set(d, 64)), hn::Set(d, 940)), hn::Set(d, 64)); };
    // Applies one step of the range pipeline to a channel. The steps are chosen at run time, and
    // the values stay signed 32-bit between them, so the packers' clamps decide the final range.
    auto stage = [&](RGB10Stage s, V v) -> V {
        switch (s) {
        case RGB10Stage::kNone: return v;
        case RGB10Stage::kTo8:
            // Rounds to 8 bits. 1023 gives 1025 >> 2 = 256, one above a byte; the later u8 clamp
            // brings it back to 255.
            return hn::Min(hn::Max(hn::ShiftRight<2>(hn::Add(v, hn::Set(d, 2))), zero), hn::Set(d, 0x3fff));
        case RGB10Stage::kStudio8:
            // Studio ten bits to full 8 bits in one rounding: 940 gives 876 * 19077 + 32768, which
            // shifts down to 255, and 64 gives 0.
            return hn::ShiftRight<16>(hn::Add(hn::Mul(excess(v), hn::Set(d, 19077)), hn::Set(d, 32768)));
        case RGB10Stage::kToStudio:
            // No half is added here, unlike in the 8-bit forms, so the product is truncated. The
            // top still lands exactly: 1023 * 56119 >> 16 is 876, plus 64 makes 940.
            return hn::Min(hn::Max(hn::Add(hn::ShiftRight<16>(hn::Mul(v, hn::Set(d, 56119))), hn::Set(d, 64)), zero), top10);
        case RGB10Stage::kToFull: {
            const V e = excess(v);
            // Also truncating. The doubled excess lets the multiplier stay at 38267: 940 gives
            // 1752 * 38267 >> 16 = 1023.
            return hn::Min(hn::ShiftRight<16>(hn::Mul(hn::Add(e, e), hn::Set(d, 38267))), top10);
        }
        }
        return v;
    };
    auto u8 = [&](V c) { return hn::BitCast(du, hn::Min(hn::Max(c, zero), byteMax)); };
    auto u10 = [&](V c) { return hn::BitCast(du, hn::Min(hn::Max(c, zero), top10)); };
    const auto ff = hn::Set(du, 255u);

    for (size_t i = 0; i < count; i += N) {
        auto w = hn::BitCast(du, hn::LoadU(d8, src + 4 * i));
        // kR10KLE is the one little-endian source; the other layouts are swapped into lane order
        // first, so the shifts below work on the same kind of word.
        if (p.layout != RGB10Layout::kR10KLE) w = ByteSwap32(du, w);
        V R, G, B;
        if (p.layout == RGB10Layout::kR210) {
            R = hn::And(hn::BitCast(d, hn::ShiftRight<20>(w)), m10);
            G = hn::And(hn::BitCast(d, hn::ShiftRight<10>(w)), m10);
            B = hn::And(hn::BitCast(d, w), m10);
        } else {
            // R occupies the ten highest bits and w is unsigned, so the shift alone isolates it. G
            // and B have bits above them and need the mask.
            R = hn::BitCast(d, hn::ShiftRight<22>(w));
            G = hn::And(hn::BitCast(d, hn::ShiftRight<12>(w)), m10);
            B = hn::And(hn::BitCast(d, hn::ShiftRight<2>(w)), m10);
        }
        // Stages run in array order on all three channels, with kNone passing the value through.
        // Order matters, as a stage to 8 bits leaves values that a later ten-bit stage would
        // misread.
        for (RGB10Stage s : p.stage) {
            R = stage(s, R);
            G = stage(s, G);
            B = stage(s, B);
        }
        hn::Vec<decltype(du)> out;
        switch (p.pack) {
        case RGB10Pack::kARGB:
            // These sources carry no usable alpha, so the byte formats get a constant 255 in the
            // alpha position.
            out = hn::Or(hn::Or(ff, hn::ShiftLeft<8>(u8(R))), hn::Or(hn::ShiftLeft<16>(u8(G)), hn::ShiftLeft<24>(u8(B))));
            break;
        case RGB10Pack::kBGRA:
            out = hn::Or(hn::Or(u8(B), hn::ShiftLeft<8>(u8(G))), hn::Or(hn::ShiftLeft<16>(u8(R)), hn::ShiftLeft<24>(ff)));
            break;
        case RGB10Pack::kRGBA:
            out = hn::Or(hn::Or(u8(R), hn::ShiftLeft<8>(u8(G))), hn::Or(hn::ShiftLeft<16>(u8(B)), hn::ShiftLeft<24>(ff)));
            break;
        case RGB10Pack::kR210:
            out = ByteSwap32(du, hn::Or(hn::Or(hn::ShiftLeft<20>(u10(R)), hn::ShiftLeft<10>(u10(G))), u10(B)));
            break;
        // The remaining packings share the 22, 12, 2 layout. kR10A adds the two padding bits and
        // only kR10KLE keeps the little-endian order. kRGB3 must not reach this branch, which is
        // why RunRGB10Rows replaces it with kRGBA beforehand.
        default: {
            auto k = hn::Or(hn::Or(hn::ShiftLeft<22>(u10(R)), hn::ShiftLeft<12>(u10(G))), hn::ShiftLeft<2>(u10(B)));
            if (p.pack == RGB10Pack::kR10A) k = hn::Or(k, hn::Set(du, 3u));
            out = p.pack == RGB10Pack::kR10KLE ? k : ByteSwap32(du, k);
            break;
        }
        }
        hn::StoreU(hn::BitCast(d8, out), d8, dst + 4 * i);
    }
}

// groups of 8 "BGRA" pixels to 36-byte 12-bit groups; plain code the compiler vectorises for
// the target.
// Source 0: BGRA bytes, full range; 1: BGRA bytes, studio; 2: "b64a" words (min(4095, (v + 8) >> 4)).
template <int Source, bool BigEndian>
void RowR12(const uint8_t* HWY_RESTRICT src, uint8_t* HWY_RESTRICT dst, size_t groups)
{
    constexpr size_t kPixelBytes = Source == 2 ? 8 : 4;
    for (size_t g = 0; g < groups; ++g) {
        const uint8_t* s = src + 8 * kPixelBytes * g;
        // Eight pixels times three channels, stored R, G, B per pixel as 12-bit values. The
        // packing below depends on each value staying below 4096, because it ORs neighbours
        // together.
        uint16_t v[24];
        for (int px = 0; px < 8; ++px)
            for (int c = 0; c < 3; ++c) {
                if constexpr (Source == 2) {
                    // Skips the alpha word at the start of the pixel and reads the big-endian
                    // colour words one by one. Adding 8 before the shift can carry past the top,
                    // as 65535 gives 4096, hence the limit of 4095.
                    const uint8_t* w = s + 8 * px + 2 * (c + 1);  // A, R, G, B words
                    const uint32_t x = uint32_t(w[0]) << 8 | w[1];
                    v[3 * px + c] = uint16_t(std::min<uint32_t>(4095u, (x + 8u) >> 4));
                } else {
                    const uint32_t x = s[4 * px + 2 - c];  // R, G, B
                    // Studio scaling goes to 12 bits directly: for 255, (255 * 56284 + 2048) >> 12
                    // is 3504, plus 256 makes 3760. Full range only shifts, so 255 becomes 4080.
                    v[3 * px + c] = Source == 1 ? uint16_t((((x * 56284u + 2048u) >> 12) + 256u) & 0xfffu)
                                                : uint16_t((x << 4) & 0xfffu);
                }
            }
        uint8_t out[36];
        // Packs two 12-bit values into three bytes, low bits first. For 0xABC and 0x123 the bytes
        // are BC, 3A, 12: the middle byte holds the top four bits of the first value and the low
        // four of the second.
        for (int k = 0; k < 12; ++k) {
            const uint32_t s0 = v[2 * k], s1 = v[2 * k + 1];
            out[3 * k] = uint8_t(s0);
            out[3 * k + 1] = uint8_t((s0 >> 8) | (s1 << 4));
            out[3 * k + 2] = uint8_t(s1 >> 4);
        }
        uint8_t* o = dst + 36 * g;
        // The big-endian form is the same group with the bytes reversed inside each of its nine
        // 32-bit words. The group is built in out first, since the reversal can't be done while
        // the 3-byte units are being written across word borders.
        if (BigEndian) {
            for (int w = 0; w < 9; ++w)
                for (int b = 0; b < 4; ++b) o[4 * w + b] = out[4 * w + 3 - b];
        } else {
            std::memcpy(o, out, 36);
        }
    }
}
// Each name fixes the source kind and the byte order, giving the drivers functions of one common
// type.
void RowR12Full(const uint8_t* s, uint8_t* d, size_t g) { RowR12<0, false>(s, d, g); }
void RowR12Studio(const uint8_t* s, uint8_t* d, size_t g) { RowR12<1, false>(s, d, g); }
void RowR12FullBE(const uint8_t* s, uint8_t* d, size_t g) { RowR12<0, true>(s, d, g); }
void RowR12StudioBE(const uint8_t* s, uint8_t* d, size_t g) { RowR12<1, true>(s, d, g); }
void RowR12B64A(const uint8_t* s, uint8_t* d, size_t g) { RowR12<2, false>(s, d, g); }
void RowR12B64ABE(const uint8_t* s, uint8_t* d, size_t g) { RowR12<2, true>(s, d, g); }

// The list of ops that have a kernel. It is expanded twice: here into one wrapper per op, and in
// PixelKernelFor into the cases that select them. An op missing from the list leaves the function
// pointer null, and ConvertFramePixels then returns false.
#define VYN_PC_PIXEL_OPS(X)                                                                        \
    X(kARGB) X(kARGBStudio) X(kBGRAStudio) X(kBGRAFromStudio) X(kRGBAFromStudio) X(kRGBX)           \
    X(kBGRA) X(kBGRX) X(kXRGB) X(kR10BStudio) X(kR10BFull)                                          \
    X(kR210Studio) X(kR210Full) X(kR10LStudio) X(kR10LFull) X(kR10AFull) X(kR10BRange)              \
    X(kA04LStudio) X(kA04LFull) X(kRGB3)
#define VYN_PC_PIXEL_FN(OP)                                                                         \
    void RowPixels_##OP(const uint8_t* src, uint8_t* dst, size_t count, const PixelOpParams& p)     \
    {                                                                                               \
        RowPixels<PixelOp::OP>(src, dst, count, p);                                                 \
    }
VYN_PC_PIXEL_OPS(VYN_PC_PIXEL_FN)
#undef VYN_PC_PIXEL_FN

// table[idx] lane by lane with scalar loads: the same values as a gather, which is slow on some
// CPUs for these small tables.
template <class DF, class DI>
HWY_INLINE hn::Vec<DF> Lookup(DF, DI di, const float* HWY_RESTRICT table, hn::Vec<DI> idx)
{
    alignas(32) int32_t ix[8];
    hn::Store(idx, di, ix);
#if HWY_TARGET == HWY_AVX2
    return hn::Vec<DF>{_mm256_setr_ps(table[ix[0]], table[ix[1]], table[ix[2]], table[ix[3]], table[ix[4]],
                                      table[ix[5]], table[ix[6]], table[ix[7]])};
#else
    return hn::Vec<DF>{_mm_setr_ps(table[ix[0]], table[ix[1]], table[ix[2]], table[ix[3]])};
#endif
}

// kRec709OETFToLinear8 of a byte, and of the byte after the studio-to-full step.
struct ToLinearTables {
    float full[256];
    float studio[256];
    constexpr ToLinearTables() : full(), studio()
    {
        for (int c = 0; c < 256; ++c) {
            // The same arithmetic as toFull in RowPixels, so decoding through studio[] equals
            // expanding the byte and then using full[]. Codes 0..16 share the entry of 0 and codes
            // 235..255 the entry of 255.
            const int e = std::max(std::min(c, 235) - 16, 0);
            full[c] = kRec709OETFToLinear8[c];
            studio[c] = kRec709OETFToLinear8[std::min(((e + e) * 38155 + 32768) >> 16, 255)];
        }
    }
};
// Built at compile time, so no initialisation order or locking is involved when several bands read
// it.
constexpr ToLinearTables kToLinear{};

// table[s[4 k]] in lane k: a byte channel of 4-byte pixels through a 256-entry table.
template <class DF>
HWY_INLINE hn::Vec<DF> LookupBytes(DF, const float* HWY_RESTRICT table, const uint8_t* HWY_RESTRICT s)
{
#if HWY_TARGET == HWY_AVX2
    // s must already point at the wanted channel of the first pixel; the stride of 4 then stays on
    // that channel. The last byte read is s[28], or s[12] for SSE4.1, so nothing past the vector's
    // own pixels is touched.
    return hn::Vec<DF>{_mm256_setr_ps(table[s[0]], table[s[4]], table[s[8]], table[s[12]], table[s[16]],
                                      table[s[20]], table[s[24]], table[s[28]])};
#else
    return hn::Vec<DF>{_mm_setr_ps(table[s[0]], table[s[4]], table[s[8]], table[s[12]])};
#endif
}

// kRec709OETFFromLinear8 as pairs (t[i], t[i + 1]), the last entry repeated: one 8-byte load
// gives both entries the re-encoding may interpolate between.
struct FromLinearPairs {
    // Entry i starts at v[2 * i]. Repeating the last entry gives index 1279 a valid partner, so
    // the load of a pair needs no bounds check.
    alignas(16) float v[2 * 1280];
    constexpr FromLinearPairs() : v()
    {
        for (int i = 0; i < 1280; ++i) {
            v[2 * i] = kRec709OETFFromLinear8[i];
            v[2 * i + 1] = kRec709OETFFromLinear8[i < 1279 ? i + 1 : 1279];
        }
    }
};
constexpr FromLinearPairs kFromLinearPairs{};

#ifndef VYN_PC_INLINE_LAMBDA
#define VYN_PC_INLINE_LAMBDA __attribute__((always_inline))
#endif
// Float to int32 toward zero and to nearest (ties to even, as nearbyint in the default mode), for
// values well inside the int32 range: no fix-up of the out-of-range result needed.
template <class DI, class VF>
HWY_INLINE hn::Vec<DI> TruncToInt(DI, VF x)
{
#if HWY_TARGET == HWY_AVX2
    // Calls the bare conversion instruction. Highway's own ConvertTo also corrects values too
    // large for int32, which the callers rule out by clamping first.
    return hn::Vec<DI>{_mm256_cvttps_epi32(x.raw)};
#else
    return hn::Vec<DI>{_mm_cvttps_epi32(x.raw)};
#endif
}
template <class DI, class VF>
HWY_INLINE hn::Vec<DI> RoundToInt(DI, VF x)
{
#if HWY_TARGET == HWY_AVX2
    // Uses the current rounding mode, which is to nearest even by default. RowColourSpaceT depends
    // on this both for picking the table index and for the final code.
    return hn::Vec<DI>{_mm256_cvtps_epi32(x.raw)};
#else
    return hn::Vec<DI>{_mm_cvtps_epi32(x.raw)};
#endif
}

// lo = t[idx], hi = t[idx + 1] (t[1279] for 1279) lane by lane.
template <class DF, class DI>
HWY_INLINE void LookupPair(DF, DI di, hn::Vec<DI> idx, hn::Vec<DF>& lo, hn::Vec<DF>& hi)
{
    // Through memory as unsigned float offsets: eight scalar loads are cheaper than the element
    // extracts and sign extensions.
    alignas(32) uint32_t ix[8];
    const hn::RebindToUnsigned<DI> du;
    // The indices must lie in 0..1279. They are doubled because each entry is a pair, so they are
    // offsets in floats and not in pairs.
    hn::Store(hn::ShiftLeft<1>(hn::BitCast(du, idx)), du, ix);
    // An empty asm statement that claims to read ix from memory. It keeps the store above as a
    // real store and stops the compiler from turning the loads below back into element extracts.
    __asm__("" : : "r"(ix) : "memory");
    const float* t = kFromLinearPairs.v;
    // Loads two neighbouring pairs into one 128-bit register: {t[a], t[a + 1], t[b], t[b + 1]}.
    // The cast to double only makes a single 8-byte load possible; the bits are not interpreted as
    // a double.
    auto two = [&](int a, int b) {
        const __m128 x = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(t + ix[a])));
        return _mm_loadh_pi(x, reinterpret_cast<const __m64*>(t + ix[b]));
    };
#if HWY_TARGET == HWY_AVX2
    // Lanes 0, 1, 4, 5 go to a and 2, 3, 6, 7 to b. The shuffles work within 128-bit halves, so
    // this split makes them deliver lanes 0..7 in order: the even elements are the lower entries
    // and the odd ones the upper entries.
    const __m256 a = _mm256_insertf128_ps(_mm256_castps128_ps256(two(0, 1)), two(4, 5), 1);
    const __m256 b = _mm256_insertf128_ps(_mm256_castps128_ps256(two(2, 3)), two(6, 7), 1);
    lo = hn::Vec<DF>{_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))};
    hi = hn::Vec<DF>{_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))};
#else
    const __m128 a = two(0, 1), b = two(2, 3);
    lo = hn::Vec<DF>{_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))};
    hi = hn::Vec<DF>{_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))};
#endif
}

// count "BGRA" pixels through the colour-space stage to B, G, R, A (or R, G, B, A) bytes. Each
// pixel is read before its result is written, so source and destination may be the same.
template <bool Lerp, bool Rgbv4Order>
void RowColourSpaceT(const uint8_t* src, uint8_t* dst, size_t count, const ColourSpaceRowParams& p)
{
    const hn::ScalableTag<int32_t> d;
    const hn::RebindToUnsigned<decltype(d)> du;
    const hn::Rebind<float, decltype(d)> df;
    const hn::Repartition<uint8_t, decltype(d)> d8;
    const size_t N = hn::Lanes(d);
    using V = hn::Vec<decltype(d)>;
    using VF = hn::Vec<decltype(df)>;
    const V mask8 = hn::Set(d, 0xff), zeroI = hn::Zero(d), byteMax = hn::Set(d, 255);
    // The largest table index as a float; a linear value of 1.0 maps onto the last entry.
    const VF zero = hn::Zero(df), oneF = hn::Set(df, 1.0f), idxMax = hn::Set(df, float(kRec709OETFFromLinear8IdxMax));
    VF m[9];
    for (int k = 0; k < 9; ++k) m[k] = hn::Set(df, p.matrix[k]);

    auto channel = [&](V w, int s) { return hn::And(hn::BitCast(d, hn::ShiftRightSame(hn::BitCast(du, w), s)), mask8); };
    auto toStudio = [&](V c) { return hn::Add(hn::ShiftRight<16>(hn::Add(hn::Mul(c, hn::Set(d, 56284)), hn::Set(d, 32768))), hn::Set(d, 16)); };
    // Re-encodes linear light. x is scaled to a table position with whole part i. If rounding x
    // also gives i, the entry is used as it is; otherwise the two neighbours are blended. At 10.25
    // the result is t[10]; at 10.75 it is 0.75 * t[11] + 0.25 * t[10]. A tie such as 10.5 rounds
    // to the even 10 and takes t[10].
    auto fromLinear = [&](VF lin) VYN_PC_INLINE_LAMBDA {
        VF x = hn::Min(hn::Max(lin, zero), oneF);  // NaN ends at 0, as in the scalar form
        x = hn::Mul(x, idxMax);  // 0..1279 already: the scalar form's second clamp changes nothing
        const V i = TruncToInt(d, x);
        const V j = RoundToInt(d, x);
        VF ti, tj;  // t[j] is t[i + 1] wherever j differs from i
        LookupPair(df, d, i, ti, tj);
        const VF f = hn::Sub(x, hn::ConvertTo(df, i));
        const VF value = hn::IfThenElse(hn::RebindMask(df, hn::Eq(i, j)), ti,
                                        hn::Add(hn::Mul(f, tj), hn::Mul(hn::Sub(oneF, f), ti)));
        return RoundToInt(d, value);  // the table's codes lie far inside -32768..32767
    };
    // The variant that blends at every position: 10.25 gives 0.75 * t[10] + 0.25 * t[11], where
    // fromLinear would return t[10]. The two can differ by a code, so they aren't interchangeable.
    auto fromLinearLerp = [&](VF lin) VYN_PC_INLINE_LAMBDA {
        VF x = hn::Min(hn::Max(lin, zero), oneF);
        x = hn::Mul(x, idxMax);
        // At 1279 f is 0 and both entries are t[1279]: (1 - 0) t + 0 t is t, the scalar form's end.
        const V lo = TruncToInt(d, x);
        const VF f = hn::Sub(x, hn::ConvertTo(df, lo));
        VF t0, t1;
        LookupPair(df, d, lo, t0, t1);
        const VF a = hn::Mul(hn::Sub(oneF, f), t0);
        const VF c = hn::Mul(f, t1);
        return RoundToInt(d, hn::Add(a, c));
    };

    for (size_t i = 0; i < count; i += N) {
        const V w = hn::BitCast(d, hn::LoadU(d8, src + 4 * i));
        // Alpha bypasses the linear stage and the range steps, and is put back in the top byte at
        // the end.
        const V A = channel(w, 8 * p.srcA);
        // The studio-to-full expansion is folded into the table, so studio input costs nothing
        // extra per pixel.
        const float* toLinear = p.studioIn ? kToLinear.studio : kToLinear.full;
        const VF lb = LookupBytes(df, toLinear, src + 4 * i + p.srcB);
        const VF lg = LookupBytes(df, toLinear, src + 4 * i + p.srcG);
        const VF lr = LookupBytes(df, toLinear, src + 4 * i + p.srcR);
        // out = B * row[2] + (G * row[1] + R * row[0]), rows R, G, B.
        auto row = [&](int c) VYN_PC_INLINE_LAMBDA {
            VF out;
            if constexpr (Rgbv4Order) {
                const VF sum = hn::Add(hn::Mul(lb, m[3 * c + 2]), hn::Mul(lg, m[3 * c + 1]));
                out = hn::Add(sum, hn::Mul(lr, m[3 * c]));
            } else {
                const VF sum = hn::Add(hn::Mul(lg, m[3 * c + 1]), hn::Mul(lr, m[3 * c]));
                out = hn::Add(hn::Mul(lb, m[3 * c + 2]), sum);
            }
            if constexpr (Lerp)
                return fromLinearLerp(out);
            else
                return fromLinear(out);
        };
        V r = row(0), g = row(1), b = row(2);
        // Applied to the finished 8-bit codes, before saturation. Codes may lie outside 0..255 at
        // this point; sat then limits them so that no channel spills into its neighbour.
        if (p.studioOut) {
            r = toStudio(r);
            g = toStudio(g);
            b = toStudio(b);
        }
        auto sat = [&](V c) { return hn::BitCast(du, hn::Min(hn::Max(c, zeroI), byteMax)); };
        const auto lo = p.rgbaOut ? sat(r) : sat(b), hi = p.rgbaOut ? sat(b) : sat(r);
        const auto out = hn::Or(hn::Or(lo, hn::ShiftLeft<8>(sat(g))),
                                hn::Or(hn::ShiftLeft<16>(hi), hn::ShiftLeft<24>(hn::BitCast(du, A))));
        hn::StoreU(hn::BitCast(d8, out), d8, dst + 4 * i);
    }
}

void RowColourSpace(const uint8_t* src, uint8_t* dst, size_t count, const ColourSpaceRowParams& p)
{
    // The two flags are resolved once per call into one of four instantiations, which leaves the
    // pixel loop free of these branches.
    if (p.lerp)
        p.rgbv4Order ? RowColourSpaceT<true, true>(src, dst, count, p) : RowColourSpaceT<true, false>(src, dst, count, p);
    else
        p.rgbv4Order ? RowColourSpaceT<false, true>(src, dst, count, p) : RowColourSpaceT<false, false>(src, dst, count, p);
}

// count pixels of a C/Y stream to 8-bit RGB words, in 16-bit lanes. Units are 2 bytes (8-bit C,
// Y: "2vuy") or 4 bytes (16-bit C, Y, the decoded "v210"); src is the unit of pixel x0 (even);
// units -1 .. count + 1 must be readable. The scalar form's 32-bit steps map onto 16-bit ones
// exactly: (k d + 2^(s-1)) >> s is pmulhrsw(k, d << (15 - s)) (|d << (15 - s)| <= 2^15, k is no
// -2^15), the saturating sums are saturating 16-bit adds, (x + 2^(f-1)) >> f is
// ((x >> (f - 1)) + 1) >> 1, and the rescales split their multipliers: 38155 c = 32768 c + 5387 c,
// and (19077 c + 32768) >> 16 is the high half plus the top bit of the low half.
enum class RGBOrder { kBGRA, kRGBA, kARGB };
template <int InBits, RGBOrder Order>
void RowFromYUV(const uint8_t* HWY_RESTRICT src, uint8_t* HWY_RESTRICT dst, size_t count, uint32_t x0,
                const YUVRowParams& p)
{
    const hn::ScalableTag<int16_t> d;
    const hn::RebindToUnsigned<decltype(d)> du;
    const hn::Repartition<uint8_t, decltype(d)> d8;
    const size_t N = hn::Lanes(d);
    using V = hn::Vec<decltype(d)>;
    using VU = hn::Vec<decltype(du)>;

    // Splits a run of units into chroma and luma lanes. For 8 bits the chroma byte comes first in
    // memory and is the low byte of the little-endian lane. Cb and Cr are still alternating in c:
    // even units carry Cb, odd units Cr.
    auto load = [&](ptrdiff_t px, VU& c, VU& y) {
        if constexpr (InBits == 8) {
            const VU w = hn::BitCast(du, hn::LoadU(d8, src + 2 * px));
            c = hn::And(w, hn::Set(du, 0xff));
            y = hn::ShiftRight<8>(w);
        } else {
            hn::LoadInterleaved2(du, reinterpret_cast<const uint16_t*>(src + 4 * px), c, y);
        }
    };
    const V one = hn::Set(d, 1);
    const auto odd = hn::Eq(hn::And(hn::Iota(d, 0), one), one);
    const V laneNext = hn::Iota(d, 1);
    // The chroma centre, 128 or 512, which is subtracted below to make Cb and Cr signed.
    const V half = hn::Set(d, int16_t(1 << (InBits - 1)));
    const V rCr = hn::Set(d, int16_t(p.rCr)), gCb = hn::Set(d, int16_t(p.gCb)), gCr = hn::Set(d, int16_t(p.gCr)),
            bCb = hn::Set(d, int16_t(p.bCb));
    // Luma is shifted to 14 bits whatever the input depth, so 6 fraction bits remain for 8-bit
    // input and 4 for ten-bit input.
    constexpr int kF = 14 - InBits;  // fraction bits of the studio RGB
    const V lo = hn::Set(d, int16_t(16 << (InBits - 8))), hi = hn::Set(d, int16_t(235 << (InBits - 8)));
    const V alpha = hn::Set(d, 255);

    // Rounds in two steps because adding the half directly could overflow a lane near 32767. With
    // 6 fraction bits, 32767 >> 5 is 1023, plus 1 and halved gives 512, which the clamp turns into
    // 235.
    auto studio = [&](V x) { return hn::Min(hn::Max(hn::ShiftRight<1>(hn::Add(hn::ShiftRight<kF - 1>(x), one)), lo), hi); };
    // Studio to full range in 16-bit lanes. For 8 bits, 235 gives e = 219 and 219 + ((219 * 5387 +
    // 16384) >> 15) = 219 + 36 = 255. For ten bits, 940 gives e = 876 and (876 * 19077 + 32768) >>
    // 16 = 255.
    auto full = [&](V c) -> V {
        if constexpr (InBits == 8) {
            const V e = hn::Sub(c, hn::Set(d, 16));
            return hn::Add(e, hn::MulFixedPoint15(e, hn::Set(d, 5387)));
        } else {
            const V e = hn::Sub(c, hn::Set(d, 64));
            const V k = hn::Set(d, 19077);
            return hn::Add(hn::MulHigh(e, k), hn::BitCast(d, hn::ShiftRight<15>(hn::BitCast(du, hn::Mul(e, k)))));
        }
    };

    for (size_t i = 0; i < count; i += N) {
        const ptrdiff_t x = ptrdiff_t(i);
        VU c0u, y0u, cm1u, cp1u, cp2u, unused;
        load(x, c0u, y0u);
        // Lane p needs the chroma of units p - 1, p, p + 1 and p + 2, so three shifted loads are
        // added to the pixel's own. The luma they return isn't used.
        load(x - 1, cm1u, unused);
        load(x + 1, cp1u, unused);
        load(x + 2, cp2u, unused);
        // Odd pixels below the limit average their pair with the next one.
        const int64_t rel = int64_t(2) * p.limitPairs - int64_t(x0) - int64_t(i);
        const V limit = hn::Set(d, int16_t(rel < 0 ? 0 : rel > 32767 ? 32767 : rel));
        const auto next = hn::Lt(laneNext, limit);
        // An odd pixel p finds its own pair's Cb at p - 1 and Cr at p, and the next pair's at p +
        // 1 and p + 2. With limitPairs = 3, pixel 3 is averaged because 4 < 6, while pixel 5 keeps
        // its own values because 6 isn't below 6.
        const VU uOdd = hn::IfThenElse(hn::RebindMask(du, next), hn::AverageRound(cm1u, cp1u), cm1u);
        const VU vOdd = hn::IfThenElse(hn::RebindMask(du, next), hn::AverageRound(c0u, cp2u), c0u);
        const auto oddU = hn::RebindMask(du, odd);
        // An even pixel takes Cb from its own unit and Cr from the unit to its right, without
        // averaging. It never uses unit p - 1.
        const V u = hn::Sub(hn::BitCast(d, hn::IfThenElse(oddU, uOdd, c0u)), half);
        const V v = hn::Sub(hn::BitCast(d, hn::IfThenElse(oddU, vOdd, cp1u)), half);

        const V L = hn::BitCast(d, hn::ShiftLeft<14 - InBits>(y0u));
        // Chroma is shifted so that pmulhrsw, which drops 15 bits with rounding, has the same
        // effect as a rounded shift of the full product. For 8 bits, (k * (v << 7) + 2^14) >> 15
        // equals (k * v + 128) >> 8.
        const V vs = hn::ShiftLeft<15 - InBits>(v), us = hn::ShiftLeft<15 - InBits>(u);
        const V r = hn::SaturatedAdd(L, hn::MulFixedPoint15(rCr, vs));
        const V g = hn::SaturatedAdd(hn::SaturatedAdd(L, hn::MulFixedPoint15(gCb, us)), hn::MulFixedPoint15(gCr, vs));
        // Blue's coefficient has one fraction bit less than the others, so its chroma is shifted
        // one place further. The lowest chroma, -128, becomes exactly -32768 and still fits the
        // lane.
        const V b = hn::SaturatedAdd(L, hn::MulFixedPoint15(bCb, hn::ShiftLeft<16 - InBits>(u)));
        const V R = full(studio(r)), G = full(studio(g)), B = full(studio(b));

        V lo16, hi16;
        // Each 16-bit lane holds two output bytes, the first one in the low half. lo16 is bytes 0
        // and 1 of the pixel and hi16 bytes 2 and 3. All channels are within 0..255 after the
        // rescale, so the ORs don't collide.
        if constexpr (Order == RGBOrder::kBGRA) {
            lo16 = hn::Or(B, hn::ShiftLeft<8>(G));
            hi16 = hn::Or(R, hn::ShiftLeft<8>(alpha));
        } else if constexpr (Order == RGBOrder::kRGBA) {
            lo16 = hn::Or(R, hn::ShiftLeft<8>(G));
            hi16 = hn::Or(B, hn::ShiftLeft<8>(alpha));
        } else {
            lo16 = hn::Or(alpha, hn::ShiftLeft<8>(R));
            hi16 = hn::Or(G, hn::ShiftLeft<8>(B));
        }
        auto w0 = hn::InterleaveLower(d, lo16, hi16);
        auto w1 = hn::InterleaveUpper(d, lo16, hi16);
#if HWY_TARGET == HWY_AVX2
        // Undoes the per-block interleave of AVX2, which leaves pixels 0..3 and 8..11 in w0. After
        // this step w0 holds pixels 0..7 and w1 pixels 8..15.
        const auto a0 = hn::ConcatLowerLower(d, w1, w0);
        w1 = hn::ConcatUpperUpper(d, w1, w0);
        w0 = a0;
#endif
        hn::StoreU(hn::BitCast(d8, w0), d8, dst + 4 * i);
        hn::StoreU(hn::BitCast(d8, w1), d8, dst + 4 * i + 2 * N);
    }
}

// count "ay10" pixels (big-endian words A << 20 | C << 10 | Y) to 8-bit RGB words with alpha;
// src is pixel x0 (even); pixels -1 .. count + 1 must be readable.
void RowFromAy10(const uint8_t* HWY_RESTRICT src, uint8_t* HWY_RESTRICT dst, size_t count, uint32_t x0,
                 const YUVRowParams& p)
{
    const hn::ScalableTag<int32_t> d;
    const hn::RebindToUnsigned<decltype(d)> du;
    const hn::Repartition<uint8_t, decltype(d)> d8;
    const size_t N = hn::Lanes(d);
    using V = hn::Vec<decltype(d)>;

    // Swaps the big-endian word and returns it as a signed lane. Right shifts then copy the top
    // bit, so each field is masked to ten bits after its shift.
    auto load = [&](ptrdiff_t px) -> V {
        const auto w = hn::BitCast(du, hn::LoadU(d8, src + 4 * px));
        const auto le = hn::Or(hn::Or(hn::ShiftLeft<24>(w), hn::ShiftRight<24>(w)),
                               hn::Or(hn::And(hn::ShiftLeft<8>(w), hn::Set(du, 0xff0000u)),
                                      hn::And(hn::ShiftRight<8>(w), hn::Set(du, 0xff00u))));
        return hn::BitCast(d, le);
    };
    const V m10 = hn::Set(d, 0x3ff), one = hn::Set(d, 1);
    auto chroma = [&](V w) { return hn::And(hn::ShiftRight<10>(w), m10); };
    auto avg = [&](V a, V b) { return hn::ShiftRight<1>(hn::Add(hn::Add(a, b), one)); };
    const auto odd = hn::Eq(hn::And(hn::Iota(d, 0), one), one);
    const V limit = hn::Set(d, int32_t(2 * p.limitPairs));
    // These factors stay in 32-bit lanes, so unlike in RowFromYUV they aren't narrowed to 16 bits.
    const V ky = hn::Set(d, p.ky), kyB = hn::Set(d, p.kyB), rCr = hn::Set(d, p.rCr), gCb = hn::Set(d, p.gCb),
            gCr = hn::Set(d, p.gCr), bCb = hn::Set(d, p.bCb);
    const V byteMax = hn::Set(d, 255);
    auto byte = [&](V c) { return hn::BitCast(du, hn::Min(hn::Max(c, hn::Zero(d)), byteMax)); };
    // A code as the middle of the span the upload floors onto it: 2 (c - zero) + 1.
    auto mid = [&](V c, int32_t zero) { return hn::Add(hn::ShiftLeft<1>(hn::Sub(c, hn::Set(d, zero))), one); };

    for (size_t i = 0; i < count; i += N) {
        const ptrdiff_t x = ptrdiff_t(i);
        const V w0 = load(x);
        const V cm1 = chroma(load(x - 1)), c0 = chroma(w0), cp1 = chroma(load(x + 1)), cp2 = chroma(load(x + 2));
        // Tests with absolute pixel numbers, so x0 must be the real position of src in the row.
        // The result matters only on odd lanes.
        const auto next = hn::Lt(hn::Add(hn::Iota(d, int32_t(x0 + i)), one), limit);
        const V uOdd = hn::IfThenElse(next, avg(cm1, cp1), cm1);
        const V vOdd = hn::IfThenElse(next, avg(c0, cp2), c0);
        const V u = mid(hn::IfThenElse(odd, uOdd, c0), 512);
        const V v = mid(hn::IfThenElse(odd, vOdd, cp1), 512);
        const V y = mid(hn::And(w0, m10), 64);
        const V A = hn::And(hn::ShiftRight<20>(w0), m10);

        const V yK = hn::Mul(ky, y);
        // Red and green round off 17 fraction bits. Blue uses 16 and therefore has its own luma
        // factor, kyB, beside bCb. The arithmetic shift floors negative sums, and byte() lifts
        // them to 0.
        const V r = hn::ShiftRight<17>(hn::Add(hn::Add(yK, hn::Mul(rCr, v)), hn::Set(d, 65536)));
        const V g = hn::ShiftRight<17>(
            hn::Add(hn::Add(yK, hn::Mul(gCb, u)), hn::Add(hn::Mul(gCr, v), hn::Set(d, 65536))));
        const V b = hn::ShiftRight<16>(hn::Add(hn::Add(hn::Mul(kyB, y), hn::Mul(bCb, u)), hn::Set(d, 32768)));
        // Alpha is clamped to the studio range and expanded to full: 64 gives 1 * 38267 + 131072,
        // which shifts to 0. 940 gives 1753 * 38267 + 131072, which shifts to 256 and is limited
        // to 255 by byte().
        const V aS = mid(hn::Min(hn::Max(A, hn::Set(d, 64)), hn::Set(d, 940)), 64);
        const V a8 = hn::ShiftRight<18>(hn::Add(hn::Mul(aS, hn::Set(d, 38267)), hn::Set(d, 131072)));

        // The byte order is set by four run-time shifts, so this one kernel covers all byte
        // packings. The shifts have to be four different multiples of 8, since the channels are
        // simply ORed.
        const auto word = hn::Or(hn::Or(hn::ShiftLeftSame(byte(r), p.rShift), hn::ShiftLeftSame(byte(g), p.gShift)),
                                 hn::Or(hn::ShiftLeftSame(byte(b), p.bShift), hn::ShiftLeftSame(byte(a8), p.aShift)));
        hn::StoreU(hn::BitCast(d8, word), d8, dst + 4 * i);
    }
}

// The same front end to studio RGB of StudioBits, then optionally the rescale to full range of
// FullBits, then a 10-bit word packer or "RGB3" bytes. Full range: 8 -> 8 bits 38155 c = 32768 c +
// 5387 c as above; 8 -> 10 bits (38267 c + 4096) >> 13 = 4c + pmulhrsw(c, 4 x 5499); 10 -> 10 bits
// (38267 c + 16384) >> 15 = c + pmulhrsw(c, 5499); 10 -> 8 bits as above.
template <int InBits, int StudioBits, int FullBits>
void RowFromYUVWide(const uint8_t* HWY_RESTRICT src, uint8_t* HWY_RESTRICT dst, size_t count, uint32_t x0,
                    const YUVRowParams& p)
{
    const hn::ScalableTag<int16_t> d;
    const hn::RebindToUnsigned<decltype(d)> du;
    const hn::Repartition<uint8_t, decltype(d)> d8;
    const hn::Half<decltype(d8)> d8h;
    const size_t N = hn::Lanes(d);
    using V = hn::Vec<decltype(d)>;
    using VU = hn::Vec<decltype(du)>;

    auto load = [&](ptrdiff_t px, VU& c, VU& y) {
        if constexpr (InBits == 8) {
            const VU w = hn::BitCast(du, hn::LoadU(d8, src + 2 * px));
            c = hn::And(w, hn::Set(du, 0xff));
            y = hn::ShiftRight<8>(w);
        } else {
            hn::LoadInterleaved2(du, reinterpret_cast<const uint16_t*>(src + 4 * px), c, y);
        }
    };
    const V one = hn::Set(d, 1);
    const auto odd = hn::Eq(hn::And(hn::Iota(d, 0), one), one);
    const V laneNext = hn::Iota(d, 1);
    const V half = hn::Set(d, int16_t(1 << (InBits - 1)));
    const V rCr = hn::Set(d, int16_t(p.rCr)), gCb = hn::Set(d, int16_t(p.gCb)), gCr = hn::Set(d, int16_t(p.gCr)),
            bCb = hn::Set(d, int16_t(p.bCb));
    constexpr int kF = 14 - StudioBits;
    const V lo = hn::Set(d, int16_t(16 << (StudioBits - 8))), hi = hn::Set(d, int16_t(235 << (StudioBits - 8)));
    // The ceiling for the chosen output depth, 255 or 1023, which clampTop applies even when no
    // rescale takes place.
    const V zero = hn::Zero(d), top = hn::Set(d, int16_t((1 << FullBits) - 1));

    auto studio = [&](V x) { return hn::Min(hn::Max(hn::ShiftRight<1>(hn::Add(hn::ShiftRight<kF - 1>(x), one)), lo), hi); };
    // Expands the studio code by the factor for the pair of depths. At the top, 8 to 10 bits gives
    // 4 * 219 + 147 = 1023 and 10 to 10 bits gives 876 + 147 = 1023. With kRescaleNone the studio
    // code passes through unchanged.
    auto full = [&](V c) -> V {
        if (p.rescale == YUVRowParams::kRescaleNone) return c;
        if constexpr (StudioBits == 8 && FullBits == 8) {
            const V e = hn::Sub(c, hn::Set(d, 16));
            return hn::Add(e, hn::MulFixedPoint15(e, hn::Set(d, 5387)));
        } else if constexpr (StudioBits == 8) {
            const V e = hn::Sub(c, hn::Set(d, 16));
            return hn::Add(hn::ShiftLeft<2>(e), hn::MulFixedPoint15(e, hn::Set(d, 4 * 5499)));
        } else if constexpr (FullBits == 10) {
            const V e = hn::Sub(c, hn::Set(d, 64));
            return hn::Add(e, hn::MulFixedPoint15(e, hn::Set(d, 5499)));
        } else {
            const V e = hn::Sub(c, hn::Set(d, 64));
            const V k = hn::Set(d, 19077);
            return hn::Add(hn::MulHigh(e, k), hn::BitCast(d, hn::ShiftRight<15>(hn::BitCast(du, hn::Mul(e, k)))));
        }
    };
    // Two 16-bit halves to little-endian 32-bit words in pixel order.
    auto words = [&](V lo16, V hi16, size_t i, bool bigEndian) {
        auto w0 = hn::InterleaveLower(d, lo16, hi16);
        auto w1 = hn::InterleaveUpper(d, lo16, hi16);
#if HWY_TARGET == HWY_AVX2
        const auto a0 = hn::ConcatLowerLower(d, w1, w0);
        w1 = hn::ConcatUpperUpper(d, w1, w0);
        w0 = a0;
#endif
        const hn::Repartition<uint32_t, decltype(d)> d32;
        auto u0 = hn::BitCast(d32, w0), u1 = hn::BitCast(d32, w1);
        if (bigEndian) {
            u0 = ByteSwap32(d32, u0);
            u1 = ByteSwap32(d32, u1);
        }
        hn::StoreU(hn::BitCast(d8, u0), d8, dst + 4 * i);
        hn::StoreU(hn::BitCast(d8, u1), d8, dst + 4 * i + 2 * N);
    };

    for (size_t i = 0; i < count; i += N) {
        const ptrdiff_t x = ptrdiff_t(i);
        VU c0u, y0u, cm1u, cp1u, cp2u, unused;
        load(x, c0u, y0u);
        load(x - 1, cm1u, unused);
        load(x + 1, cp1u, unused);
        load(x + 2, cp2u, unused);
        const int64_t rel = int64_t(2) * p.limitPairs - int64_t(x0) - int64_t(i);
        const V limit = hn::Set(d, int16_t(rel < 0 ? 0 : rel > 32767 ? 32767 : rel));
        const auto next = hn::RebindMask(du, hn::Lt(laneNext, limit));
        const VU uOdd = hn::IfThenElse(next, hn::AverageRound(cm1u, cp1u), cm1u);
        const VU vOdd = hn::IfThenElse(next, hn::AverageRound(c0u, cp2u), c0u);
        const auto oddU = hn::RebindMask(du, odd);
        const V u = hn::Sub(hn::BitCast(d, hn::IfThenElse(oddU, uOdd, c0u)), half);
        const V v = hn::Sub(hn::BitCast(d, hn::IfThenElse(oddU, vOdd, cp1u)), half);

        const V L = hn::BitCast(d, hn::ShiftLeft<14 - InBits>(y0u));
        const V vs = hn::ShiftLeft<15 - InBits>(v), us = hn::ShiftLeft<15 - InBits>(u);
        const V r = hn::SaturatedAdd(L, hn::MulFixedPoint15(rCr, vs));
        const V g = hn::SaturatedAdd(hn::SaturatedAdd(L, hn::MulFixedPoint15(gCb, us)), hn::MulFixedPoint15(gCr, vs));
        const V b = hn::SaturatedAdd(L, hn::MulFixedPoint15(bCb, hn::ShiftLeft<16 - InBits>(u)));
        auto clampTop = [&](V c) { return hn::Min(hn::Max(c, zero), top); };
        const V R = clampTop(full(studio(r))), G = clampTop(full(studio(g))), B = clampTop(full(studio(b)));

        switch (p.pack) {
        case YUVRowParams::kR210:  // R << 20 | G << 10 | B, big-endian
            // G straddles the middle of the 32-bit word. Its shift by 10 keeps only the low six
            // bits in the lower half, as the rest falls out of the lane, and G >> 6 supplies the
            // top four to the upper half. For G = 1023 the halves are 0xFC00 and 0x000F.
            words(hn::Or(B, hn::ShiftLeft<10>(G)), hn::Or(hn::ShiftRight<6>(G), hn::ShiftLeft<4>(R)), i, true);
            break;
        case YUVRowParams::kR10KLE:
        case YUVRowParams::kR10KBE:
        case YUVRowParams::kR10A: {  // R << 22 | G << 12 | B << 2 | padding
            // Here G starts at bit 12, so the lower half gets its low four bits and the upper half
            // the remaining six through G >> 4. R then starts at bit 6 of the upper half, which is
            // bit 22 of the word.
            V low = hn::Or(hn::ShiftLeft<2>(B), hn::ShiftLeft<12>(G));
            if (p.pack == YUVRowParams::kR10A) low = hn::Or(low, hn::Set(d, 3));
            words(low, hn::Or(hn::ShiftRight<4>(G), hn::ShiftLeft<6>(R)), i, p.pack != YUVRowParams::kR10KLE);
            break;
        }
        default: {  // "RGB3"
            // Eight-bit output takes one byte per channel; the channels are at most 255 when the
            // kernel was built with FullBits = 8, so the demotion changes nothing. N pixels leave
            // as 3N bytes.
            const auto r8 = hn::DemoteTo(d8h, R), g8 = hn::DemoteTo(d8h, G), b8 = hn::DemoteTo(d8h, B);
            hn::StoreInterleaved3(r8, g8, b8, d8h, dst + 3 * i);
            break;
        }
        }
    }
}
#define VYN_PC_ROW_WIDE(NAME, IN, STUDIO, FULL)                                                     \
    void NAME(const uint8_t* src, uint8_t* dst, size_t count, uint32_t x0, const YUVRowParams& p) \
    {                                                                                           \
        RowFromYUVWide<IN, STUDIO, FULL>(src, dst, count, x0, p);                                \
    }
// Arguments are input, studio and full bits. The first kernel computes ten-bit studio codes from
// 8-bit input and is chosen when no rescale is wanted. RowFromV210To10 serves both cases, since
// full() tests p.rescale itself.
VYN_PC_ROW_WIDE(RowFrom2vuyStudio10, 8, 10, 10)
VYN_PC_ROW_WIDE(RowFrom2vuyFull10, 8, 8, 10)
VYN_PC_ROW_WIDE(RowFrom2vuyFull8, 8, 8, 8)
VYN_PC_ROW_WIDE(RowFromV210To10, 10, 10, 10)
VYN_PC_ROW_WIDE(RowFromV210Full8, 10, 10, 8)
#undef VYN_PC_ROW_WIDE

#define VYN_PC_ROW_FROM(NAME, BITS, ORDER)                                                        \
    void NAME(const uint8_t* src, uint8_t* dst, size_t count, uint32_t x0, const YUVRowParams& p) \
    {                                                                                           \
        RowFromYUV<BITS, RGBOrder::ORDER>(src, dst, count, x0, p);                               \
    }
VYN_PC_ROW_FROM(RowFrom2vuyToBGRA, 8, kBGRA)
VYN_PC_ROW_FROM(RowFrom2vuyToRGBA, 8, kRGBA)
VYN_PC_ROW_FROM(RowFrom2vuyToARGB, 8, kARGB)
VYN_PC_ROW_FROM(RowFromV210ToBGRA, 10, kBGRA)
VYN_PC_ROW_FROM(RowFromV210ToRGBA, 10, kRGBA)
VYN_PC_ROW_FROM(RowFromV210ToARGB, 10, kARGB)
#undef VYN_PC_ROW_FROM
size_t LanesI16() { return hn::Lanes(hn::ScalableTag<int16_t>()); }

// "v210" groups to the stream of 16-bit samples (C, Y per pixel). Returns the groups done.
size_t UnpackV210(const uint8_t* HWY_RESTRICT src, uint16_t* HWY_RESTRICT samples, size_t groups)
{
    const hn::ScalableTag<uint32_t> d32;
    const hn::Rebind<uint16_t, decltype(d32)> d16;
    const hn::Repartition<uint8_t, decltype(d32)> d8;
    // One group for SSE4.1 and two for AVX2. UnpackV210Row decodes the groups that don't fill a
    // step.
    const size_t step = hn::Lanes(d32) / 4;  // groups per step
    const auto m = hn::Set(d32, 0x3ffu);
    size_t g = 0;
    for (; g + step <= groups; g += step) {
        const auto w = hn::BitCast(d32, hn::LoadU(d8, src + 16 * g));
        // Each 32-bit word holds three consecutive samples. a, b and c collect the first, second
        // and third sample of every word, and interleaving them restores stream order. The masked
        // values are at most 1023, so the signed view and the saturation of the demotion don't
        // alter them.
        const auto a = hn::DemoteTo(d16, hn::BitCast(hn::RebindToSigned<decltype(d32)>(), hn::And(w, m)));
        const auto b = hn::DemoteTo(d16, hn::BitCast(hn::RebindToSigned<decltype(d32)>(), hn::And(hn::ShiftRight<10>(w), m)));
        const auto c = hn::DemoteTo(d16, hn::BitCast(hn::RebindToSigned<decltype(d32)>(), hn::And(hn::ShiftRight<20>(w), m)));
        hn::StoreInterleaved3(a, b, c, d16, samples + 12 * g);
    }
    return g;
}

// "v210": consecutive 16-bit samples (at most 1023), three to a little-endian word, bits 0, 10
// and 20; groups of six pixels are four words. Returns the groups done (whole vectors only).
size_t PackV210(const uint16_t* HWY_RESTRICT samples, uint8_t* HWY_RESTRICT dst, size_t groups)
{
    const hn::ScalableTag<uint16_t> d16;
    const hn::Half<decltype(d16)> d16h;
    const hn::Rebind<uint32_t, decltype(d16h)> d32;
    const hn::Repartition<uint8_t, decltype(d32)> d8;
    // Sixteen-bit lanes give one output word each, so a step produces 8 or 16 words, which is 2 or
    // 4 groups and twice the step of UnpackV210.
    const size_t words = hn::Lanes(d16);  // per step
    const size_t step = words / 4;        // groups per step
    size_t g = 0;
    for (; g + step <= groups; g += step) {
        hn::Vec<decltype(d16)> a, b, c;
        hn::LoadInterleaved3(d16, samples + 12 * g, a, b, c);
        // Builds words from half vectors after widening. There is no mask, so a sample above 1023
        // would run into the next field; the callers limit or shift their samples accordingly.
        auto word = [&](auto ha, auto hb, auto hc) {
            return hn::Or(hn::Or(hn::PromoteTo(d32, ha), hn::ShiftLeft<10>(hn::PromoteTo(d32, hb))),
                          hn::ShiftLeft<20>(hn::PromoteTo(d32, hc)));
        };
        const auto lo = word(hn::LowerHalf(d16h, a), hn::LowerHalf(d16h, b), hn::LowerHalf(d16h, c));
        const auto hi = word(hn::UpperHalf(d16h, a), hn::UpperHalf(d16h, b), hn::UpperHalf(d16h, c));
        hn::StoreU(hn::BitCast(d8, lo), d8, dst + 16 * g);
        hn::StoreU(hn::BitCast(d8, hi), d8, dst + 16 * g + hn::Lanes(d8));
    }
    return g;
}

// 8-bit samples to 16-bit ones times 4 ("2vuy" to the "v210" sample stream). Returns the
// samples done (whole vectors only).
size_t WidenTimes4(const uint8_t* HWY_RESTRICT src, uint16_t* HWY_RESTRICT dst, size_t n)
{
    const hn::ScalableTag<uint16_t> d16;
    const hn::Rebind<uint8_t, decltype(d16)> d8;
    const size_t N = hn::Lanes(d16);
    size_t i = 0;
    // The shift multiplies without filling the low bits, so 255 becomes 1020. RunRepackRows
    // finishes the samples after the returned index.
    for (; i + N <= n; i += N) hn::StoreU(hn::ShiftLeft<2>(hn::PromoteTo(d16, hn::LoadU(d8, src + i))), d16, dst + i);
    return i;
}

// "b64a" pixels (big-endian A, R, G, B words) to B, G, R, A bytes min(255, (v + 128) >> 8).
// Returns the pixels done.
size_t B64AToBGRA(const uint8_t* HWY_RESTRICT src, uint8_t* HWY_RESTRICT dst, size_t pixels)
{
    const hn::ScalableTag<uint16_t> d16;
    const hn::Repartition<uint8_t, decltype(d16)> d8;
    const hn::Rebind<uint8_t, decltype(d16)> d8h;
    const hn::Repartition<uint32_t, decltype(d8h)> d32h;
    // Four 16-bit lanes make a pixel, so a step is 2 or 4 pixels.
    const size_t P = hn::Lanes(d16) / 4;
    const auto half = hn::Set(d16, 128);
    size_t i = 0;
    for (; i + P <= pixels; i += P) {
        auto v = hn::BitCast(d16, hn::LoadU(d8, src + 8 * i));
        v = hn::Or(hn::ShiftLeft<8>(v), hn::ShiftRight<8>(v));  // big-endian words
        const hn::RebindToSigned<decltype(d16)> di16;
        // The addition saturates, so 65535 stays 65535 and gives 255 rather than wrapping to 0.
        // That replaces the min(255, ...) of the formula. An example in the low range: 128 gives
        // 256 >> 8 = 1.
        const auto bytes = hn::DemoteTo(d8h, hn::BitCast(di16, hn::ShiftRight<8>(hn::SaturatedAdd(v, half))));  // A, R, G, B
        // Reversing the four bytes of a pixel turns A, R, G, B into B, G, R, A.
        hn::StoreU(hn::BitCast(d8h, ByteSwap32(d32h, hn::BitCast(d32h, bytes))), d8h, dst + 4 * i);
    }
    return i;
}

// "r210" words (big-endian, R 29..20, G 19..10, B 9..0) to "l64a" (little-endian A, R, G, B
// words) with every lane shifted up by 6 (alpha 65535 << 6, kept to 16 bits). Returns the
// pixels done.
size_t R210ToL64A6(const uint8_t* HWY_RESTRICT src, uint8_t* HWY_RESTRICT dst, size_t pixels)
{
    const hn::ScalableTag<uint32_t> d32;
    const hn::Repartition<uint8_t, decltype(d32)> d8;
    const size_t N = hn::Lanes(d32);
    const auto mask = hn::Set(d32, 0x3ffu);
    size_t i = 0;
    for (; i + N <= pixels; i += N) {
        auto w = hn::BitCast(d32, hn::LoadU(d8, src + 4 * i));
        w = ByteSwap32(d32, w);
        const auto r = hn::ShiftLeft<6>(hn::And(hn::ShiftRight<20>(w), mask));
        const auto g = hn::ShiftLeft<6>(hn::And(hn::ShiftRight<10>(w), mask));
        const auto b = hn::ShiftLeft<6>(hn::And(w, mask));
        // Per pixel the words A, R (low 32 bits) and G, B (high 32 bits).
        const auto ar = hn::Or(hn::Set(d32, 0xffc0u), hn::ShiftLeft<16>(r));
        const auto gb = hn::Or(g, hn::ShiftLeft<16>(b));
        hn::StoreInterleaved2(ar, gb, d32, reinterpret_cast<uint32_t*>(dst + 8 * i));
    }
    return i;
}

// One lane of 16-bit BGRA values through Wide16Op's arithmetic.
template <Wide16Op Op, class D, class V>
HWY_INLINE V Wide16Value(D d, V v)
{
    // All four lanes of a pixel take the same path, alpha included. In the 8-bit full form 4080
    // gives 255, and 4095 gives 256, which the minimum brings down to 255.
    if constexpr (Op == Wide16Op::kFull8BGRA || Op == Wide16Op::kFull8RGBA || Op == Wide16Op::kFull8ARGB) {
        return hn::Min(hn::ShiftRight<4>(hn::Add(v, hn::Set(d, 8))), hn::Set(d, 255));
    } else if constexpr (Op == Wide16Op::kFull16L64A) {
        return hn::ShiftLeft<4>(v);
    } else {
        // Limits to the 12-bit studio range and removes black, leaving 0..3504.
        const V x = hn::Sub(hn::Min(hn::Max(v, hn::Set(d, 256)), hn::Set(d, 3760)), hn::Set(d, 256));
        // (x * k + 32768) >> 16 as the high half plus the low half's top bit.
        auto scaled = [&](uint16_t k) {
            const V m = hn::Set(d, k);
            return hn::Add(hn::MulHigh(x, m), hn::ShiftRight<15>(hn::Mul(x, m)));
        };
        // The multiplier 76590 doesn't fit 16 bits, so x itself stands for the 65536 part. At the
        // top, 3504 + 591 = 4095, and the shift gives 65520.
        if constexpr (Op == Wide16Op::kStudio16B64A)
            return hn::ShiftLeft<4>(hn::Add(x, scaled(11054)));  // 76590 = 65536 + 11054
        else
            return scaled(4769);
    }
}

// Pixels of 16-bit B, G, R, A through Op. Returns the pixels done.
template <Wide16Op Op>
size_t From16BGRA(const uint8_t* HWY_RESTRICT src, uint8_t* HWY_RESTRICT dst, size_t pixels)
{
    const hn::ScalableTag<uint16_t> d16;
    const hn::Repartition<uint8_t, decltype(d16)> d8;
    const size_t P = hn::Lanes(d16) / 4;
    size_t i = 0;
    for (; i + P <= pixels; i += P) {
        const auto v = Wide16Value<Op>(d16, hn::BitCast(d16, hn::LoadU(d8, src + 8 * i)));
        if constexpr (Op == Wide16Op::kFull16L64A || Op == Wide16Op::kStudio16B64A) {
            // B, G, R, A words to A, R, G, B.
            const hn::Repartition<uint64_t, decltype(d16)> d64;
            const auto w = hn::BitCast(d64, v);
            // Reverses the four words of a pixel. In the 64-bit lane B is lowest: A moves down by
            // 48 bits, R by 16, while G moves up by 16 and B by 48. The masks remove the
            // neighbours that move along with R and G.
            auto out = hn::Or(hn::Or(hn::ShiftRight<48>(w), hn::And(hn::ShiftRight<16>(w), hn::Set(d64, 0xffff0000ull))),
                              hn::Or(hn::And(hn::ShiftLeft<16>(w), hn::Set(d64, 0xffff00000000ull)), hn::ShiftLeft<48>(w)));
            auto words = hn::BitCast(d16, out);
            // Only "b64a" is big-endian; "l64a" is stored as it stands in the lane.
            if constexpr (Op == Wide16Op::kStudio16B64A) words = hn::Or(hn::ShiftLeft<8>(words), hn::ShiftRight<8>(words));
            hn::StoreU(hn::BitCast(d8, words), d8, dst + 8 * i);
        } else {
            const hn::Rebind<uint8_t, decltype(d16)> d8h;
            const hn::Repartition<uint32_t, decltype(d8h)> d32h;
            const hn::RebindToSigned<decltype(d16)> di16;
            // The values are at most 255 for the 8-bit ops, so the signed saturating demotion
            // passes them through.
            auto w = hn::BitCast(d32h, hn::DemoteTo(d8h, hn::BitCast(di16, v)));  // B, G, R, A bytes
            if constexpr (Op == Wide16Op::kFull8ARGB) {
                // A full byte reversal makes A, R, G, B. For RGBA only bytes 0 and 2 trade places,
                // while G and A stay where they are under the mask 0xff00ff00.
                w = ByteSwap32(d32h, w);
            } else if constexpr (Op == Wide16Op::kFull8RGBA || Op == Wide16Op::kStudio8RGBA) {
                w = hn::Or(hn::And(w, hn::Set(d32h, 0xff00ff00u)),
                           hn::Or(hn::And(hn::ShiftRight<16>(w), hn::Set(d32h, 0xffu)),
                                  hn::ShiftLeft<16>(hn::And(w, hn::Set(d32h, 0xffu)))));
            }
            hn::StoreU(hn::BitCast(d8h, w), d8h, dst + 4 * i);
        }
    }
    return i;
}
// One plain function per op, all of the same type, for ConvertFrameFrom16BGRA to choose from.
size_t From16Full8BGRA(const uint8_t* s, uint8_t* d, size_t n) { return From16BGRA<Wide16Op::kFull8BGRA>(s, d, n); }
size_t From16Full8RGBA(const uint8_t* s, uint8_t* d, size_t n) { return From16BGRA<Wide16Op::kFull8RGBA>(s, d, n); }
size_t From16Full8ARGB(const uint8_t* s, uint8_t* d, size_t n) { return From16BGRA<Wide16Op::kFull8ARGB>(s, d, n); }
size_t From16Studio8BGRA(const uint8_t* s, uint8_t* d, size_t n) { return From16BGRA<Wide16Op::kStudio8BGRA>(s, d, n); }
size_t From16Studio8RGBA(const uint8_t* s, uint8_t* d, size_t n) { return From16BGRA<Wide16Op::kStudio8RGBA>(s, d, n); }
size_t From16Full16L64A(const uint8_t* s, uint8_t* d, size_t n) { return From16BGRA<Wide16Op::kFull16L64A>(s, d, n); }
size_t From16Studio16B64A(const uint8_t* s, uint8_t* d, size_t n) { return From16BGRA<Wide16Op::kStudio16B64A>(s, d, n); }

// Little-endian 16-bit samples to min(1023, (s + 32) >> 6). Returns the samples done.
size_t Round16To10(const uint8_t* HWY_RESTRICT src, uint16_t* HWY_RESTRICT dst, size_t n)
{
    const hn::ScalableTag<uint16_t> d16;
    const hn::Repartition<uint8_t, decltype(d16)> d8;
    const size_t N = hn::Lanes(d16);
    const auto half = hn::Set(d16, 32);
    size_t i = 0;
    for (; i + N <= n; i += N) {
        const auto v = hn::BitCast(d16, hn::LoadU(d8, src + 2 * i));
        // Saturation does the clamping: 65535 + 32 stays 65535 and shifts to 1023, where a
        // wrapping sum would give 0.
        hn::StoreU(hn::ShiftRight<6>(hn::SaturatedAdd(v, half)), d16, dst + i);
    }
    return i;
}

// "RGB3" pixels to R, G, B, 255. Returns the pixels done.
size_t ExpandRGB3(const uint8_t* HWY_RESTRICT src, uint8_t* HWY_RESTRICT dst, size_t pixels)
{
    const hn::ScalableTag<uint8_t> d8;
    // A step takes 16 or 32 pixels. The callers finish a row from the returned index with scalar
    // code, which writes the same 255 into the fourth byte.
    const size_t N = hn::Lanes(d8);
    const auto ff = hn::Set(d8, 255);
    size_t i = 0;
    for (; i + N <= pixels; i += N) {
        hn::Vec<decltype(d8)> r, g, b;
        hn::LoadInterleaved3(d8, src + 3 * i, r, g, b);
        hn::StoreInterleaved4(r, g, b, ff, d8, dst + 4 * i);
    }
    return i;
}

// Swaps the bytes of every 16-bit unit ("YUY2" and "2vuy"). Returns the bytes done.
size_t Swap16(const uint8_t* src, uint8_t* dst, size_t bytes)
{
    const hn::ScalableTag<uint16_t> d16;
    const hn::Repartition<uint8_t, decltype(d16)> d8;
    const size_t N = hn::Lanes(d8);
    size_t i = 0;
    // A vector is loaded whole before it is stored to the same offset, so src and dst may be
    // equal; RunCs2vuyRows uses it that way. The returned count is a multiple of the vector size
    // and therefore even, so the scalar remainder starts on a unit border.
    for (; i + N <= bytes; i += N) {
        const auto v = hn::BitCast(d16, hn::LoadU(d8, src + i));
        hn::StoreU(hn::BitCast(d8, hn::Or(hn::ShiftLeft<8>(v), hn::ShiftRight<8>(v))), d8, dst + i);
    }
    return i;
}

// 10-bit samples to 8 bits, min(255, (v + 2) >> 2). Returns the samples done.
size_t NarrowDiv4(const uint16_t* HWY_RESTRICT src, uint8_t* HWY_RESTRICT dst, size_t n)
{
    const hn::ScalableTag<uint16_t> d16;
    const hn::Rebind<uint8_t, decltype(d16)> d8;
    const size_t N = hn::Lanes(d16);
    const auto two = hn::Set(d16, 2), top = hn::Set(d16, 255);
    size_t i = 0;
    for (; i + N <= n; i += N) {
        // 1023 gives 1025 >> 2 = 256 and needs the limit. The limit also keeps the value in the
        // range where the signed demotion changes nothing.
        const auto v = hn::Min(hn::ShiftRight<2>(hn::Add(hn::LoadU(d16, src + i), two)), top);
        hn::StoreU(hn::DemoteTo(d8, hn::BitCast(hn::RebindToSigned<decltype(d16)>(), v)), d8, dst + i);
    }
    return i;
}

// "2vuy" (C, Y bytes per pixel) to "ay10" words, 1023 << 20 | 4C << 10 | 4Y, big-endian. Returns
// the pixels done.
size_t Ay10From2vuy(const uint8_t* HWY_RESTRICT src, uint8_t* HWY_RESTRICT dst, size_t pixels)
{
    const hn::ScalableTag<uint32_t> d32;
    const hn::Rebind<uint16_t, decltype(d32)> d16;
    const hn::Repartition<uint8_t, decltype(d16)> d8h;
    const hn::Repartition<uint8_t, decltype(d32)> d8;
    const size_t N = hn::Lanes(d32);
    const auto alpha = hn::Set(d32, 1023u << 20), lowByte = hn::Set(d32, 0xffu);
    size_t i = 0;
    for (; i + N <= pixels; i += N) {
        // Loads 2N bytes and widens each C, Y pair to one 32-bit lane, with C in the low byte and
        // Y above it. Shifting C by 12 is the factor 4 plus its place at bit 10; Y needs only the
        // factor 4.
        const auto v = hn::PromoteTo(d32, hn::BitCast(d16, hn::LoadU(d8h, src + 2 * i)));
        const auto c = hn::ShiftLeft<12>(hn::And(v, lowByte));
        const auto y = hn::ShiftLeft<2>(hn::ShiftRight<8>(v));
        hn::StoreU(hn::BitCast(d8, ByteSwap32(d32, hn::Or(alpha, hn::Or(c, y)))), d8, dst + 4 * i);
    }
    return i;
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace PixelConversion
}  // namespace Vyn
// Ends the region compiled for the target. What follows uses the build's base instruction set.
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Vyn {
namespace PixelConversion {

namespace {

using RowFunction = void (*)(const uint8_t*, uint8_t*, size_t, const YCRowParams&);
using PackFunction = size_t (*)(const uint16_t*, uint8_t*, size_t);
// STMT(NS) for the namespace NS of the active level's kernels; nothing at the scalar level or
// for a level this build lacks.
#if HWY_TARGETS & HWY_SSE4
#define VYN_PC_IF_SSE4(X) X
#else
#define VYN_PC_IF_SSE4(X)
#endif
#if HWY_TARGETS & HWY_AVX2
#define VYN_PC_IF_AVX2(X) X
#else
#define VYN_PC_IF_AVX2(X)
#endif
// For a level without compiled kernels STMT isn't run, so the caller's function pointer stays
// null. Every user initialises the pointer to nullptr and returns false in that case.
#define VYN_PC_FOR_LEVEL(STMT)                          \
    switch (ActiveSimdLevel()) {                        \
    case SimdLevel::kScalar: break;                     \
    case SimdLevel::kSSE4: VYN_PC_IF_SSE4(STMT(N_SSE4)) break; \
    case SimdLevel::kAVX2: VYN_PC_IF_AVX2(STMT(N_AVX2)) break; \
    }

// What a driver needs from one level: the row kernel, the "v210" packer, the vector width and the
// 3-to-4-byte expander. They must all come from the same namespace. A null fn means that no vector
// form exists, and drivers test it before they use lanes as a divisor.
struct Kernel {
    RowFunction fn = nullptr;
    PackFunction pack = nullptr;
    unsigned lanes = 0;
    size_t (*expand)(const uint8_t*, uint8_t*, size_t) = nullptr;
};

Kernel KernelFor(SimdLevel level, YCOutput out, bool words)
{
    Kernel k;
    auto pick = [&](RowFunction a, RowFunction b, RowFunction c, RowFunction wa, RowFunction wb) -> RowFunction {
        // The word sources have kernels for "2vuy" and for the 16-bit samples only. Any other
        // output yields null, and ConvertFrameToYC reports false for it.
        if (words) return out == YCOutput::k2vuy ? wa : out == YCOutput::kSamples16 ? wb : nullptr;
        return out == YCOutput::k2vuy ? a : out == YCOutput::kSamples16 ? b : c;
    };
    switch (level) {
    case SimdLevel::kScalar: break;
    case SimdLevel::kSSE4:
#if HWY_TARGETS & HWY_SSE4
        k.fn = pick(&N_SSE4::RowTo2vuy, &N_SSE4::RowToSamples16, &N_SSE4::RowToAy10, &N_SSE4::RowWordsTo2vuy,
                    &N_SSE4::RowWordsToSamples16);
        k.pack = &N_SSE4::PackV210;
        k.lanes = unsigned(N_SSE4::LanesI32());
        k.expand = &N_SSE4::ExpandRGB3;
#endif
        break;
    case SimdLevel::kAVX2:
#if HWY_TARGETS & HWY_AVX2
        k.fn = pick(&N_AVX2::RowTo2vuy, &N_AVX2::RowToSamples16, &N_AVX2::RowToAy10, &N_AVX2::RowWordsTo2vuy,
                    &N_AVX2::RowWordsToSamples16);
        k.pack = &N_AVX2::PackV210;
        k.lanes = unsigned(N_AVX2::LanesI32());
        k.expand = &N_AVX2::ExpandRGB3;
#endif
        break;
    }
    return k;
}

// Bytes of one source pixel of the RGB-to-Y'CbCr kernels.
unsigned SourcePixelBytes(const YCRowParams& p)
{
    // Three-byte sources also count as 4 here, because RunRows expands them before a kernel sees
    // them.
    return p.words10 == kYCWords16 ? 8 : 4;
}

// Pixels [a, b) of a row (a even) through a padded copy: the first pixel stands in for its left
// neighbours, zeros follow the width.
void RowRangeThroughCopy(const Kernel& k, const YCRowParams& p, const uint8_t* s, uint8_t* d, uint32_t width,
                         uint32_t a, uint32_t b, unsigned unit)
{
    constexpr uint32_t kChunk = 32;
    const unsigned ps = SourcePixelBytes(p);
    // Room for a chunk rounded up to whole vectors plus the three context pixels, at 8 bytes for
    // the widest source pixel. out is sized for 4 bytes per pixel, the widest output.
    alignas(32) uint8_t ext[8 * (kChunk + 16 + 3)];
    alignas(32) uint8_t out[4 * (kChunk + 16)];
    for (uint32_t x = a; x < b; x += kChunk) {
        const uint32_t n = std::min(kChunk, b - x);
        // Kernels write whole vectors, so the count is rounded up: 5 pixels with 8 lanes become 8.
        // The surplus lands in out and is not copied, so nothing is written beyond pixel b of the
        // row.
        const uint32_t padded = (n + k.lanes - 1) / k.lanes * k.lanes;
        for (uint32_t j = 0; j < padded + 3; ++j) {
            // Slot j holds pixel x + j - 2: two of left context, the padded pixels and one to the
            // right. In later chunks the left context comes from the row itself, so chunk borders
            // don't show in the chroma filter.
            const int64_t px = int64_t(x) + int64_t(j) - 2;
            uint8_t* e = ext + ps * j;
            if (px < 0)
                std::memcpy(e, s, ps);
            else if (px < int64_t(width))
                std::memcpy(e, s + ps * px, ps);
            else
                std::memset(e, 0, ps);
        }
        k.fn(ext + 2 * ps, out, padded, p);
        std::memcpy(d + size_t(x) * unit, out, size_t(n) * unit);
    }
}

// One row: outPixels (the width rounded up to the output group) units of `unit` bytes. The body
// reads the row in place; its first chunk and the tail go through the padded copy.
void Row(const Kernel& k, const YCRowParams& p, const uint8_t* s, uint8_t* d, uint32_t width, uint32_t outPixels,
         unsigned unit)
{
    // Starting the body one vector in guarantees the two left neighbours. Both widths in use, 4
    // and 8, are even, which preserves the Cb and Cr order.
    const uint32_t start = k.lanes;  // even, and at least 2 pixels of left context
    uint32_t bodyEnd = start;
    if (width > start + k.lanes && outPixels > start + k.lanes) {
        // The last vector also reads one pixel to its right, hence width - 1. With width 20 and 8
        // lanes, min(11, 12) / 8 is 1: the body covers pixels 8..15, and the copies cover 0..7 and
        // 16..19.
        const uint32_t chunks = std::min(width - 1 - start, outPixels - start) / k.lanes;
        k.fn(s + SourcePixelBytes(p) * size_t(start), d + size_t(start) * unit, size_t(chunks) * k.lanes, p);
        bodyEnd = start + chunks * k.lanes;
    }
    // If the row is too short for a body, bodyEnd is still start, and these two calls cover the
    // whole row between them without overlap.
    RowRangeThroughCopy(k, p, s, d, width, 0, std::min(start, outPixels), unit);
    if (outPixels > bodyEnd) RowRangeThroughCopy(k, p, s, d, width, bodyEnd, outPixels, unit);
}

// Twelve 16-bit samples (six pixels) to the four little-endian "v210" words; the kernels have
// already limited every sample to 0..1023. The vector packer takes whole steps, this the rest.
void PackV210Tail(const uint16_t* smp, uint8_t* d, uint32_t g, uint32_t groups)
{
    // g is the first group not yet packed, that is, the count the vector packer returned; with 0
    // the whole row is packed here. Samples 1, 2, 3 give the word 1 | 2 << 10 | 3 << 20 =
    // 0x300801.
    for (; g < groups; ++g) {
        const uint16_t* v = smp + 12 * g;
        uint32_t w[4];
        for (int k = 0; k < 4; ++k)
            w[k] = uint32_t(v[3 * k]) | (uint32_t(v[3 * k + 1]) << 10) | (uint32_t(v[3 * k + 2]) << 20);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(d + 16 * g, w, 16);
#else
        for (int k = 0; k < 4; ++k)
            for (int b = 0; b < 4; ++b) d[16 * g + 4 * k + b] = uint8_t(w[k] >> (8 * b));
#endif
    }
}

// Shared read-only by all bands. params points to the caller's object and the job itself lives on
// the driver's stack, so every band has to be finished before RunInBands returns. The same holds
// for the other job structs below.
struct FrameJob {
    Kernel k;
    YCOutput output;
    const YCRowParams* params;
    uint32_t width;
    uint32_t readable;  // source pixels per row (the width, or more)
    const uint8_t* src;
    // Signed, and multiplied in 64 bits below, so rows may run upwards in memory and large frames
    // don't overflow the offset.
    int32_t srcRowBytes;
    uint8_t* dst;
    int32_t dstRowBytes;
};

void RunRows(void* context, uint32_t r0, uint32_t r1)
{
    const FrameJob& j = *static_cast<const FrameJob*>(context);
    // Output rows are made of whole groups: six pixels for "v210", two where Cb and Cr share a
    // pair, one for kAy10Exact. A width of 7 becomes 12, 8 or 7 pixels, and the destination row
    // must have room for them.
    const uint32_t group = j.output == YCOutput::kSamples16 ? 6 : j.output == YCOutput::kAy10Exact ? 1 : 2;
    const uint32_t outPixels = (j.width + group - 1) / group * group;
    // The buffers are allocated once per band and reused for each of its rows, so bands share no
    // scratch memory.
    std::vector<uint16_t> samples;
    if (j.output == YCOutput::kSamples16) samples.resize(size_t(outPixels) * 2);
    const size_t srcBytes = size_t(j.readable) * SourcePixelBytes(*j.params);
    const size_t dstBytes = j.output == YCOutput::k2vuy        ? size_t(outPixels) * 2
                            : j.output == YCOutput::kSamples16 ? size_t(outPixels) / 6 * 16
                                                               : size_t(outPixels) * 4;
    std::vector<uint8_t> rowCopy;
    const bool rgb3 = j.params->pixelBytes == 3;
    if (rgb3) rowCopy.resize(srcBytes);
    for (uint32_t r = r0; r < r1; ++r) {
        const uint8_t* s = j.src + int64_t(r) * j.srcRowBytes;
        uint8_t* d = j.dst + int64_t(r) * j.dstRowBytes;
        if (rgb3 && j.params->words10 == 1) {  // as little-endian 10-bit words
            for (size_t i = 0; i < j.width; ++i) {
                // Expands 8 bits to ten with rounding: 255 gives (255 * 262912 + 32768) >> 16 =
                // 1023 and 0 gives 0. The product fits in 32 unsigned bits.
                auto ten = [](uint32_t v) { return (v * 262912u + 32768u) >> 16; };
                const uint32_t w = ten(s[3 * i]) << 22 | ten(s[3 * i + 1]) << 12 | ten(s[3 * i + 2]) << 2;
                // The bytes are written out one by one, so the word is little-endian on any host,
                // matching words10 == 1 in RowToYCWords.
                const uint8_t px[4] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
                std::memcpy(rowCopy.data() + 4 * i, px, 4);
            }
            s = rowCopy.data();
        } else if (rgb3) {  // as R, G, B, 255
            // The vector expander does the bulk and returns where it stopped; the loop adds the
            // last pixels.
            for (size_t i = j.k.expand(s, rowCopy.data(), j.width); i < j.width; ++i) {
                const uint8_t px[4] = {s[3 * i], s[3 * i + 1], s[3 * i + 2], 255};
                std::memcpy(rowCopy.data() + 4 * i, px, 4);
            }
            s = rowCopy.data();
        } else if (s < d + dstBytes && d < s + srcBytes) {
            // In place: the kernels read neighbours already written, so they read a copy.
            rowCopy.assign(s, s + srcBytes);
            s = rowCopy.data();
        }
        switch (j.output) {
        // Row is given the readable width, not the output width. Pixels beyond the output width
        // that really exist in the source then take part in the chroma filter in place of zeros.
        case YCOutput::k2vuy: Row(j.k, *j.params, s, d, j.readable, outPixels, 2); break;
        case YCOutput::kAy10:
        case YCOutput::kAy10Exact: Row(j.k, *j.params, s, d, j.readable, outPixels, 4); break;
        case YCOutput::kSamples16:
            // The samples are C, Y in 16 bits, 4 bytes per pixel. pack handles whole vectors and
            // its return value tells PackV210Tail where to go on.
            Row(j.k, *j.params, s, reinterpret_cast<uint8_t*>(samples.data()), j.readable, outPixels, 4);
            PackV210Tail(samples.data(), d, uint32_t(j.k.pack(samples.data(), d, outPixels / 6)), outPixels / 6);
            break;
        }
    }
}

using YUVRowFunction = void (*)(const uint8_t*, uint8_t*, size_t, uint32_t, const YUVRowParams&);
using UnpackFunction = size_t (*)(const uint8_t*, uint16_t*, size_t);
// The decoding counterpart of Kernel. unpack is used for "v210" sources only, while outBytes and
// lanes describe fn and must match it, since the row functions derive buffer offsets from them.
struct YUVKernel {
    YUVRowFunction fn = nullptr;
    UnpackFunction unpack = nullptr;
    unsigned outBytes = 4;  // per output pixel
    unsigned lanes = 0;
};

// Chooses by source, then by packing. A blue shift of 16 identifies RGBA, an alpha shift of 0
// ARGB, and anything else is treated as BGRA. "ay10" has one kernel in 32-bit lanes; the others
// use 16-bit lanes, so their step is twice as long.
#define VYN_PC_YUV_KERNELS(NS)                                                                   \
    {                                                                                            \
        const bool rgba = params.bShift == 16, argb = params.aShift == 0;                         \
        if (source == YUVSource::kAy10) {                                                        \
            k.fn = &NS::RowFromAy10;                                                             \
            k.lanes = unsigned(NS::LanesI32());                                                  \
        } else if (params.pack != YUVRowParams::kBytes) {                                        \
            const bool ten = params.outBits == 10, rescale = params.rescale == YUVRowParams::kRescaleFull; \
            if (source == YUVSource::k2vuy)                                                      \
                k.fn = !rescale ? &NS::RowFrom2vuyStudio10 : ten ? &NS::RowFrom2vuyFull10 : &NS::RowFrom2vuyFull8; \
            else                                                                                 \
                k.fn = ten ? &NS::RowFromV210To10 : &NS::RowFromV210Full8;                        \
            k.lanes = unsigned(NS::LanesI16());                                                  \
            k.outBytes = params.pack == YUVRowParams::kRGB3 ? 3 : 4;                             \
        } else {                                                                                 \
            if (source == YUVSource::k2vuy)                                                      \
                k.fn = rgba ? &NS::RowFrom2vuyToRGBA : argb ? &NS::RowFrom2vuyToARGB : &NS::RowFrom2vuyToBGRA; \
            else                                                                                 \
                k.fn = rgba ? &NS::RowFromV210ToRGBA : argb ? &NS::RowFromV210ToARGB : &NS::RowFromV210ToBGRA; \
            k.lanes = unsigned(NS::LanesI16());                                                  \
        }                                                                                        \
        k.unpack = &NS::UnpackV210;                                                              \
    }
// The kernel for the source and the packer's byte order (BGRA, RGBA or ARGB; "ay10" any).
YUVKernel YUVKernelFor(SimdLevel level, YUVSource source, const YUVRowParams& params)
{
    YUVKernel k;
    switch (level) {
    case SimdLevel::kScalar: break;
    case SimdLevel::kSSE4:
#if HWY_TARGETS & HWY_SSE4
        VYN_PC_YUV_KERNELS(N_SSE4)
#endif
        break;
    case SimdLevel::kAVX2:
#if HWY_TARGETS & HWY_AVX2
        VYN_PC_YUV_KERNELS(N_AVX2)
#endif
        break;
    }
    return k;
}
#undef VYN_PC_YUV_KERNELS

// Output pixels [a, b) (a even) from a padded copy of the units around them: zeros before the
// row and after the `avail` units it has.
void YUVRangeThroughCopy(const YUVKernel& k, const YUVRowParams& p, const uint8_t* units, unsigned unit,
                         uint32_t avail, uint8_t* d, uint32_t a, uint32_t b)
{
    constexpr uint32_t kChunk = 32;
    // Each slot is at most 4 bytes wide, and a chunk of 32 needs one unit to the left and two to
    // the right. 32 is a multiple of both lane counts, so padding never goes beyond the chunk
    // size.
    alignas(32) uint8_t ext[4 * (kChunk + 16 + 4)];
    alignas(32) uint8_t out[4 * (kChunk + 16)];
    for (uint32_t x = a; x < b; x += kChunk) {
        const uint32_t n = std::min(kChunk, b - x);
        const uint32_t padded = (n + k.lanes - 1) / k.lanes * k.lanes;
        for (uint32_t j = 0; j < padded + 4; ++j) {
            // Slot j holds unit x + j - 1. The zero before the row doesn't reach the output: only
            // lane 0 could read it, and lane 0 is an even pixel, which doesn't use the unit to its
            // left.
            const int64_t px = int64_t(x) + int64_t(j) - 1;
            uint8_t* e = ext + unit * j;
            if (px >= 0 && px < int64_t(avail))
                std::memcpy(e, units + unit * px, unit);
            else
                std::memset(e, 0, unit);
        }
        // x is passed on as x0, so the limit test for the last pairs works on the position in the
        // row and not on the position in the copy.
        k.fn(ext + unit, out, padded, x, p);
        std::memcpy(d + k.outBytes * size_t(x), out, k.outBytes * size_t(n));
    }
}

// One row of `width` output pixels from `avail` units; the body reads the units in place.
void YUVRow(const YUVKernel& k, const YUVRowParams& p, const uint8_t* units, unsigned unit, uint32_t avail,
            uint8_t* d, uint32_t width)
{
    const uint32_t start = k.lanes;
    uint32_t bodyEnd = start;
    // The body needs context on both sides, and the guard also keeps the unsigned subtraction
    // below from wrapping. With 40 units, 40 pixels and 16 lanes, start is 16 and chunks min(21 /
    // 16, 24 / 16) = 1, so the body covers 16..31 and the copies 0..15 and 32..39.
    if (avail >= start + k.lanes + 3 && width > start) {
        uint32_t chunks = (avail - 3 - start) / k.lanes;
        // width and avail are limited separately, because "v210" rows have more units than pixels,
        // and a caller may ask for one pixel more than there are units.
        chunks = std::min(chunks, (width - start) / k.lanes);
        k.fn(units + unit * size_t(start), d + k.outBytes * size_t(start), size_t(chunks) * k.lanes, start, p);
        bodyEnd = start + chunks * k.lanes;
    }
    YUVRangeThroughCopy(k, p, units, unit, avail, d, 0, std::min(start, width));
    if (width > bodyEnd) YUVRangeThroughCopy(k, p, units, unit, avail, d, bodyEnd, width);
}

// A "v210" row's groups to the 16-bit sample stream.
void UnpackV210Row(const YUVKernel& k, const uint8_t* s, uint16_t* samples, uint32_t groups)
{
    // The scalar loop resumes after the groups the kernel did. It assembles each word from bytes,
    // so it needs neither alignment nor a little-endian host.
    uint32_t g = uint32_t(k.unpack(s, samples, groups));
    for (; g < groups; ++g) {
        const uint8_t* w = s + 16 * g;
        uint16_t* o = samples + 12 * g;
        for (int i = 0; i < 4; ++i) {
            const uint32_t v = uint32_t(w[4 * i]) | (uint32_t(w[4 * i + 1]) << 8) | (uint32_t(w[4 * i + 2]) << 16) |
                               (uint32_t(w[4 * i + 3]) << 24);
            o[3 * i] = uint16_t(v & 0x3ff);
            o[3 * i + 1] = uint16_t((v >> 10) & 0x3ff);
            o[3 * i + 2] = uint16_t((v >> 20) & 0x3ff);
        }
    }
}

struct YUVFrameJob {
    YUVKernel k;
    YUVSource source;
    const YUVRowParams* params;
    uint32_t width;
    const uint8_t* src;
    int32_t srcRowBytes;
    uint8_t* dst;
    int32_t dstRowBytes;
};

void RunYUVRows(void* context, uint32_t r0, uint32_t r1)
{
    const YUVFrameJob& j = *static_cast<const YUVFrameJob*>(context);
    const uint32_t groups = (j.width + 5) / 6;
    std::vector<uint16_t> samples;
    // Twelve samples per group: six pixels with a C and a Y each.
    if (j.source == YUVSource::kV210) samples.resize(size_t(groups) * 12);
    for (uint32_t r = r0; r < r1; ++r) {
        const uint8_t* s = j.src + int64_t(r) * j.srcRowBytes;
        uint8_t* d = j.dst + int64_t(r) * j.dstRowBytes;
        if (j.source == YUVSource::k2vuy) {
            YUVRow(j.k, *j.params, s, 2, j.width, d, j.width);
        } else if (j.source == YUVSource::kAy10) {
            // An odd width is rounded up to a whole pair, because the last even pixel finds its Cr
            // in the unit to its right. The row must therefore hold that extra word.
            YUVRow(j.k, *j.params, s, 4, (j.width + 1) & ~1u, d, j.width);
        } else {
            UnpackV210Row(j.k, s, samples.data(), groups);
            // All pixels of the last group are offered as context, though only width pixels are
            // written.
            YUVRow(j.k, *j.params, reinterpret_cast<const uint8_t*>(samples.data()), 4, groups * 6, d, j.width);
        }
    }
}

}  // namespace

bool ConvertFrameFromYUV(YUVSource source, const YUVRowParams& params, uint32_t width, uint32_t height,
                         void* destination, int32_t destinationRowBytes, const void* source_, int32_t sourceRowBytes)
{
    const YUVKernel k = YUVKernelFor(ActiveSimdLevel(), source, params);
    // False means that nothing has been written and the caller must convert in another way. This
    // test precedes the one for an empty frame, so without a kernel an empty frame reports false
    // too.
    if (!k.fn) return false;
    // The cast treats heights of 2^31 and above as empty, like 0. The frame counts as converted
    // and no buffer is touched.
    if (int32_t(height) <= 0 || width == 0) return true;
    YUVFrameJob job{k, source, &params, width, static_cast<const uint8_t*>(source_), sourceRowBytes,
                    static_cast<uint8_t*>(destination), destinationRowBytes};
    RunInBands(height, uint64_t(width) * 4, &RunYUVRows, &job);
    return true;
}

namespace {

using ColourSpaceFunction = void (*)(const uint8_t*, uint8_t*, size_t, const ColourSpaceRowParams&);

ColourSpaceFunction ColourSpaceKernelFor(SimdLevel level)
{
    // The level comes from the CPU check, while the preprocessor tests depend on the build. A
    // level this build wasn't compiled for returns null, and the callers give up with false.
    switch (level) {
    case SimdLevel::kScalar: return nullptr;
    case SimdLevel::kSSE4:
#if HWY_TARGETS & HWY_SSE4
        return &N_SSE4::RowColourSpace;
#else
        return nullptr;
#endif
    case SimdLevel::kAVX2:
#if HWY_TARGETS & HWY_AVX2
        return &N_AVX2::RowColourSpace;
#else
        return nullptr;
#endif
    }
    return nullptr;
}

// Used in two ways: as the job of RunColourSpaceRows, and as a bundle for ColourSpaceRow by other
// drivers, which leave the row fields null and call with their own pointers. ColourSpaceRow reads
// only cs, lanes, params and width.
struct ColourSpaceJob {
    ColourSpaceFunction cs;
    unsigned lanes;
    Kernel yc;
    const ColourSpaceRowParams* params;
    // Null means that the output is the RGB row itself; otherwise the row is re-encoded to "2vuy"
    // with these parameters.
    const YCRowParams* ycParams;
    uint32_t width;
    const uint8_t* src;
    int32_t srcRowBytes;
    uint8_t* dst;
    int32_t dstRowBytes;
};

// One row of pixels through the colour-space kernel; the tail goes through a zeroed copy.
void ColourSpaceRow(const ColourSpaceJob& j, const uint8_t* s, uint8_t* d)
{
    // For 13 pixels and 8 lanes the body is 8 and the tail 5. The tail is read from s after the
    // body has been written, which still works when s and d are equal, because the body doesn't
    // write past its own pixels.
    const uint32_t body = j.width / j.lanes * j.lanes;
    if (body) j.cs(s, d, body, *j.params);
    if (body < j.width) {
        alignas(32) uint8_t in[4 * 16] = {};
        alignas(32) uint8_t out[4 * 16];
        const size_t n = j.width - body;
        std::memcpy(in, s + 4 * size_t(body), 4 * n);
        // Runs one full vector. The zeroed slots after the tail are converted too, but only the n
        // real pixels are copied out.
        j.cs(in, out, j.lanes, *j.params);
        std::memcpy(d + 4 * size_t(body), out, 4 * n);
    }
}

void RunColourSpaceRows(void* context, uint32_t r0, uint32_t r1)
{
    const ColourSpaceJob& j = *static_cast<const ColourSpaceJob*>(context);
    std::vector<uint8_t> rgb;
    if (j.ycParams) rgb.resize(size_t(j.width) * 4);
    // "2vuy" stores whole pairs, so an odd width writes one more pixel. Row supplies zeros for the
    // missing partner.
    const uint32_t outPixels = (j.width + 1) & ~1u;
    for (uint32_t r = r0; r < r1; ++r) {
        const uint8_t* s = j.src + int64_t(r) * j.srcRowBytes;
        uint8_t* d = j.dst + int64_t(r) * j.dstRowBytes;
        if (!j.ycParams) {
            ColourSpaceRow(j, s, d);
        } else {
            ColourSpaceRow(j, s, rgb.data());
            // rgb is a buffer of its own, so the chroma filter always reads finished colour-space
            // output, even when the frame is converted in place.
            Row(j.yc, *j.ycParams, rgb.data(), d, j.width, outPixels, 2);
        }
    }
}

}  // namespace

namespace {

// RepackKernelsFor fills these members by position. ay10 and swap16 have the same type, as have
// widen and unpack, so a changed order would still compile and call the wrong kernel.
struct RepackKernels {
    size_t (*widen)(const uint8_t*, uint16_t*, size_t) = nullptr;
    size_t (*narrow)(const uint16_t*, uint8_t*, size_t) = nullptr;
    size_t (*ay10)(const uint8_t*, uint8_t*, size_t) = nullptr;
    size_t (*swap16)(const uint8_t*, uint8_t*, size_t) = nullptr;
    UnpackFunction unpack = nullptr;
    PackFunction pack = nullptr;
    size_t (*round16)(const uint8_t*, uint16_t*, size_t) = nullptr;
};

RepackKernels RepackKernelsFor(SimdLevel level)
{
    RepackKernels k;
    switch (level) {
    case SimdLevel::kScalar: break;
    case SimdLevel::kSSE4:
#if HWY_TARGETS & HWY_SSE4
        k = {&N_SSE4::WidenTimes4, &N_SSE4::NarrowDiv4, &N_SSE4::Ay10From2vuy, &N_SSE4::Swap16, &N_SSE4::UnpackV210, &N_SSE4::PackV210,
             &N_SSE4::Round16To10};
#endif
        break;
    case SimdLevel::kAVX2:
#if HWY_TARGETS & HWY_AVX2
        k = {&N_AVX2::WidenTimes4, &N_AVX2::NarrowDiv4, &N_AVX2::Ay10From2vuy, &N_AVX2::Swap16, &N_AVX2::UnpackV210, &N_AVX2::PackV210,
             &N_AVX2::Round16To10};
#endif
        break;
    }
    return k;
}

// Parameters of a chain that runs row by row: optional byte swap, "v210" unpacking, decoding to
// RGB, the colour-space stage, and optionally re-encoding to the source's kind of format. decode,
// cs and yc have to come from the same SIMD level.
struct Cs2vuyJob {
    YUVKernel decode;
    const YUVRowParams* decodeParams;
    ColourSpaceFunction cs;
    unsigned csLanes;
    const ColourSpaceRowParams* params;
    Kernel yc;
    const YCRowParams* ycParams;
    uint32_t width;
    const uint8_t* src;
    int32_t srcRowBytes;
    uint8_t* dst;
    int32_t dstRowBytes;
    size_t (*swap16)(const uint8_t*, uint8_t*, size_t);
    bool v210;
};

void RunCs2vuyRows(void* context, uint32_t r0, uint32_t r1)
{
    const Cs2vuyJob& j = *static_cast<const Cs2vuyJob*>(context);
    // Re-encoding needs the pair partner of an odd width's last pixel, and to "v210" the whole
    // last group.
    const uint32_t groups = (j.width + 5) / 6;
    // For width 7 this is 7 pixels for RGB output, 8 for "2vuy" and 12 for "v210". The whole chain
    // runs on that many pixels, so the encoder finds real decoded values instead of padding.
    const uint32_t pixels = !j.ycParams ? j.width : j.v210 ? groups * 6 : (j.width + 1) & ~1u;
    std::vector<uint8_t> rgb(size_t(pixels) * 4);
    std::vector<uint8_t> swapped(j.params->yuy2In ? size_t(j.width) * 2 : 0);
    std::vector<uint16_t> samples(j.v210 ? size_t(groups) * 12 : 0);
    std::vector<uint16_t> encoded(j.v210 && j.ycParams ? size_t(groups) * 12 : 0);
    // The job describes the padded pixel count, not the frame width. Its last members are
    // placeholders, as the rows are passed directly.
    ColourSpaceJob cs{j.cs, j.csLanes, j.yc, j.params, nullptr, pixels, nullptr, 0, nullptr, 0};
    for (uint32_t r = r0; r < r1; ++r) {
        const uint8_t* s = j.src + int64_t(r) * j.srcRowBytes;
        uint8_t* d = j.dst + int64_t(r) * j.dstRowBytes;
        if (j.params->yuy2In) {  // the row's 2 x width bytes as "2vuy"
            const size_t n = swapped.size();
            // n is even and the kernel stops at an even offset, so the loop ends exactly at n. The
            // source row is left as it is; the swapped copy replaces it for the decoder.
            size_t i = j.swap16(s, swapped.data(), n);
            for (; i + 1 < n; i += 2) {
                swapped[i] = s[i + 1];
                swapped[i + 1] = s[i];
            }
            s = swapped.data();
        }
        if (j.v210) {
            UnpackV210Row(j.decode, s, samples.data(), groups);
            YUVRow(j.decode, *j.decodeParams, reinterpret_cast<const uint8_t*>(samples.data()), 4, groups * 6,
                   rgb.data(), pixels);
        } else {
            // The decoder is told that width units exist, although it may be asked for one pixel
            // more. It fills the units that don't exist with zeros.
            YUVRow(j.decode, *j.decodeParams, s, 2, j.width, rgb.data(), pixels);
        }
        if (j.ycParams && j.v210) {
            // Converted in place within rgb, which the kernel allows because it reads each vector
            // before writing it.
            ColourSpaceRow(cs, rgb.data(), rgb.data());
            Row(j.yc, *j.ycParams, rgb.data(), reinterpret_cast<uint8_t*>(encoded.data()), pixels, pixels, 4);
            PackV210Tail(encoded.data(), d, uint32_t(j.yc.pack(encoded.data(), d, groups)), groups);
        } else if (j.ycParams) {
            ColourSpaceRow(cs, rgb.data(), rgb.data());
            Row(j.yc, *j.ycParams, rgb.data(), d, pixels, pixels, 2);
            if (j.params->yuy2Out)
                for (size_t i = j.swap16(d, d, size_t(pixels) * 2); i < size_t(pixels) * 2; i += 2)
                    std::swap(d[i], d[i + 1]);
        } else {
            ColourSpaceRow(cs, rgb.data(), d);
        }
    }
}

}  // namespace

bool ConvertFrame2vuyColourSpace(const YUVRowParams& decode, const ColourSpaceRowParams& params,
                                 const YCRowParams* yc, uint32_t width, uint32_t height, void* destination,
                                 int32_t destinationRowBytes, const void* source, int32_t sourceRowBytes,
                                 YUVSource from)
{
    // "ay10" sources and byte swapping on "v210" have no path through RunCs2vuyRows, so they are
    // refused before any work.
    if (from == YUVSource::kAy10 || (from == YUVSource::kV210 && (params.yuy2In || params.yuy2Out))) return false;
    const SimdLevel level = ActiveSimdLevel();
    const YUVKernel dk = YUVKernelFor(level, from, decode);
    const ColourSpaceFunction cs = ColourSpaceKernelFor(level);
    // The encoder is looked up even when yc is null, since its lane count is also used for the
    // colour-space kernel; both work on 32-bit lanes. For "v210" re-encoding it must deliver
    // 16-bit samples for the packer.
    const Kernel k = KernelFor(level, from == YUVSource::kV210 && yc ? YCOutput::kSamples16 : YCOutput::k2vuy, false);
    if (!dk.fn || !cs || !k.fn) return false;
    if (int32_t(height) <= 0 || width == 0) return true;
    Cs2vuyJob job{dk, &decode, cs, k.lanes, &params, k, yc, width, static_cast<const uint8_t*>(source), sourceRowBytes,
                  static_cast<uint8_t*>(destination), destinationRowBytes, RepackKernelsFor(level).swap16,
                  from == YUVSource::kV210};
    RunInBands(height, uint64_t(width) * 4, &RunCs2vuyRows, &job);
    return true;
}

bool ConvertFrameColourSpace(const ColourSpaceRowParams& params, const YCRowParams* yc, uint32_t width,
                             uint32_t height, void* destination, int32_t destinationRowBytes, const void* source,
                             int32_t sourceRowBytes)
{
    const SimdLevel level = ActiveSimdLevel();
    const ColourSpaceFunction cs = ColourSpaceKernelFor(level);
    // Looked up whether or not yc is set: k.lanes gives the step of the colour-space kernel as
    // well.
    const Kernel k = KernelFor(level, YCOutput::k2vuy, false);
    if (!cs || !k.fn) return false;
    if (int32_t(height) <= 0 || width == 0) return true;
    ColourSpaceJob job{cs, k.lanes, k, &params, yc, width, static_cast<const uint8_t*>(source), sourceRowBytes,
                       static_cast<uint8_t*>(destination), destinationRowBytes};
    RunInBands(height, uint64_t(width) * 4, &RunColourSpaceRows, &job);
    return true;
}

namespace {

using PixelFunction = void (*)(const uint8_t*, uint8_t*, size_t, const PixelOpParams&);
// lanes is the number of pixels per step and outBytes the size of an output pixel. Both depend on
// the op, so they are set together with fn.
struct PixelKernel {
    PixelFunction fn = nullptr;
    unsigned lanes = 0;
    unsigned outBytes = 0;
    size_t (*expand)(const uint8_t*, uint8_t*, size_t) = nullptr;
};

#define VYN_PC_PIXEL_CASE(OP) \
    case PixelOp::OP: k.fn = &NS::RowPixels_##OP; break;
PixelKernel PixelKernelFor(SimdLevel level, PixelOp op)
{
    PixelKernel k;
    switch (level) {
    case SimdLevel::kScalar: return k;
    case SimdLevel::kSSE4:
#if HWY_TARGETS & HWY_SSE4
// VYN_PC_PIXEL_CASE refers to NS, which is resolved only when the switch is expanded. Defining it
// here points the shared op list at this level's namespace, and it must be undefined again before
// the other level sets it.
#define NS N_SSE4
        switch (op) { VYN_PC_PIXEL_OPS(VYN_PC_PIXEL_CASE) }
        // kRGB3 steps by byte lanes, 16 or 32 pixels, and the other ops by 4 or 8. A wrong step
        // would make the body count no multiple of the vector.
        k.lanes = unsigned(op == PixelOp::kRGB3 ? NS::LanesU8() : NS::LanesI32());
        k.expand = &NS::ExpandRGB3;
#undef NS
#endif
        break;
    case SimdLevel::kAVX2:
#if HWY_TARGETS & HWY_AVX2
#define NS N_AVX2
        switch (op) { VYN_PC_PIXEL_OPS(VYN_PC_PIXEL_CASE) }
        k.lanes = unsigned(op == PixelOp::kRGB3 ? NS::LanesU8() : NS::LanesI32());
        k.expand = &NS::ExpandRGB3;
#undef NS
#endif
        break;
    }
    k.outBytes = op == PixelOp::kRGB3 ? 3 : (op == PixelOp::kA04LStudio || op == PixelOp::kA04LFull) ? 8 : 4;
    return k;
}
#undef VYN_PC_PIXEL_CASE

struct PixelJob {
    PixelKernel k;
    const PixelOpParams* params;
    uint32_t width;
    const uint8_t* src;
    int32_t srcRowBytes;
    uint8_t* dst;
    int32_t dstRowBytes;
};

void RunPixelRows(void* context, uint32_t r0, uint32_t r1)
{
    const PixelJob& j = *static_cast<const PixelJob*>(context);
    const uint32_t body = j.width / j.k.lanes * j.k.lanes;
    const size_t tail = j.width - body;
    const bool rgb3 = j.params->pixelBytes == 3;
    // Three-byte sources are widened first, as the kernels read 4-byte pixels only. The positions
    // in params then refer to the expanded order R, G, B, 255.
    std::vector<uint8_t> expanded(rgb3 ? size_t(j.width) * 4 : 0);
    for (uint32_t r = r0; r < r1; ++r) {
        const uint8_t* s = j.src + int64_t(r) * j.srcRowBytes;
        uint8_t* d = j.dst + int64_t(r) * j.dstRowBytes;
        if (rgb3) {  // as R, G, B, 255
            for (size_t i = j.k.expand(s, expanded.data(), j.width); i < j.width; ++i) {
                const uint8_t px[4] = {s[3 * i], s[3 * i + 1], s[3 * i + 2], 255};
                std::memcpy(expanded.data() + 4 * i, px, 4);
            }
            s = expanded.data();
        }
        if (body) j.k.fn(s, d, body, *j.params);
        if (tail) {
            // Sized for the longest step, 32 pixels, and the widest output, 8 bytes. The unused
            // input slots are zero and their results are dropped by the copy below.
            alignas(32) uint8_t in[4 * 32] = {};
            alignas(32) uint8_t out[8 * 32];
            std::memcpy(in, s + 4 * size_t(body), 4 * tail);
            j.k.fn(in, out, j.k.lanes, *j.params);
            std::memcpy(d + size_t(j.k.outBytes) * body, out, size_t(j.k.outBytes) * tail);
        }
    }
}

}  // namespace

bool ConvertFramePixels(PixelOp op, const PixelOpParams& params, uint32_t width, uint32_t height,
                        void* destination, int32_t destinationRowBytes, const void* source, int32_t sourceRowBytes)
{
    const PixelKernel k = PixelKernelFor(ActiveSimdLevel(), op);
    if (!k.fn) return false;
    if (int32_t(height) <= 0 || width == 0) return true;
    PixelJob job{k, &params, width, static_cast<const uint8_t*>(source), sourceRowBytes,
                 static_cast<uint8_t*>(destination), destinationRowBytes};
    RunInBands(height, uint64_t(width) * std::max(4u, k.outBytes), &RunPixelRows, &job);
    return true;
}

namespace {

using RGB10Function = void (*)(const uint8_t*, uint8_t*, size_t, const RGB10Params&);
struct RGB10Job {
    RGB10Function fn;
    ColourSpaceFunction cs;
    // Serves both fn and cs, which work on 32-bit lanes of the same level; compact has its own
    // larger step.
    unsigned lanes;
    const RGB10Params* params;  // for kRGB3 the kernel packs kRGBA and compact takes the bytes on
    PixelKernel compact;
    uint32_t width;
    const uint8_t* src;
    int32_t srcRowBytes;
    uint8_t* dst;
    int32_t dstRowBytes;
};

void RunRGB10Rows(void* context, uint32_t r0, uint32_t r1)
{
    const RGB10Job& j = *static_cast<const RGB10Job*>(context);
    const uint32_t body = j.width / j.lanes * j.lanes;
    const size_t tail = j.width - body;
    const bool rgb3 = j.params->pack == RGB10Pack::kRGB3;
    // A private copy, because the packing may have to be replaced and the caller's object is
    // shared by all bands.
    RGB10Params params = *j.params;
    if (rgb3) params.pack = RGB10Pack::kRGBA;
    std::vector<uint8_t> rgb(j.params->cs || rgb3 ? size_t(j.width) * 4 : 0);
    for (uint32_t r = r0; r < r1; ++r) {
        const uint8_t* s = j.src + int64_t(r) * j.srcRowBytes;
        uint8_t* d = j.dst + int64_t(r) * j.dstRowBytes;
        uint8_t* const dstRow = d;
        // When a second stage follows, the ten-bit kernel writes 4-byte pixels into the scratch
        // row, and dstRow keeps the real destination for that stage.
        if (j.params->cs || rgb3) d = rgb.data();
        if (body) j.fn(s, d, body, params);
        if (tail) {
            alignas(32) uint8_t in[4 * 16] = {};
            alignas(32) uint8_t out[4 * 16];
            std::memcpy(in, s + 4 * size_t(body), 4 * tail);
            j.fn(in, out, j.lanes, params);
            std::memcpy(d + 4 * size_t(body), out, 4 * tail);
        }
        if (rgb3) {
            static constexpr PixelOpParams kRGBABytes{0, 1, 2, 3, 0, 0};
            // compact works in steps of 16 or 32 pixels, not in j.lanes. The pixels after its last
            // whole step are copied three bytes at a time, dropping the alpha byte.
            const uint32_t whole = j.width / j.compact.lanes * j.compact.lanes;
            if (whole) j.compact.fn(rgb.data(), dstRow, whole, kRGBABytes);
            for (uint32_t i = whole; i < j.width; ++i) std::memcpy(dstRow + 3 * size_t(i), rgb.data() + 4 * size_t(i), 3);
        }
        if (j.params->cs) {
            // Wraps the colour-space parameters in a job just so that ColourSpaceRow can handle
            // body and tail; the output goes straight to the destination row.
            const ColourSpaceJob cs{j.cs, j.lanes, Kernel{}, j.params->cs, nullptr, j.width, nullptr, 0, nullptr, 0};
            ColourSpaceRow(cs, rgb.data(), dstRow);
        }
    }
}

}  // namespace

namespace {

using WideFunction = size_t (*)(const uint8_t*, uint8_t*, size_t);
struct WideJob {
    WideFunction fn;
    WidePixelOp op;
    uint32_t width;
    const uint8_t* src;
    int32_t srcRowBytes;
    uint8_t* dst;
    int32_t dstRowBytes;
};

void RunWideRows(void* context, uint32_t r0, uint32_t r1)
{
    const WideJob& j = *static_cast<const WideJob*>(context);
    for (uint32_t r = r0; r < r1; ++r) {
        const uint8_t* s = j.src + int64_t(r) * j.srcRowBytes;
        uint8_t* d = j.dst + int64_t(r) * j.dstRowBytes;
        // The kernel returns the pixels it has done, and the scalar code repeats its arithmetic
        // for the rest, so a pixel's value doesn't depend on which of the two handled it. A change
        // to one formula has to be made in both.
        for (size_t i = j.fn(s, d, j.width); i < j.width; ++i) {
            if (j.op == WidePixelOp::kB64AToBGRA) {
                auto narrow = [&](int word) {
                    const uint32_t v = uint32_t(s[8 * i + 2 * word]) << 8 | s[8 * i + 2 * word + 1];
                    return uint8_t(std::min<uint32_t>(255, (v + 128) >> 8));
                };
                // The source words are A, R, G, B, so word 3 is blue and goes first to produce B,
                // G, R, A.
                d[4 * i + 0] = narrow(3);
                d[4 * i + 1] = narrow(2);
                d[4 * i + 2] = narrow(1);
                d[4 * i + 3] = narrow(0);
            } else {
                const uint32_t w = uint32_t(s[4 * i]) << 24 | uint32_t(s[4 * i + 1]) << 16 | uint32_t(s[4 * i + 2]) << 8 |
                                   s[4 * i + 3];
                // The words in A, R, G, B order. The two bytes of each are then written low byte
                // first, on any host.
                const uint32_t words[4] = {0xffc0u, ((w >> 20) & 0x3ff) << 6, ((w >> 10) & 0x3ff) << 6, (w & 0x3ff) << 6};
                for (int k = 0; k < 4; ++k) {
                    d[8 * i + 2 * size_t(k)] = uint8_t(words[k]);
                    d[8 * i + 2 * size_t(k) + 1] = uint8_t(words[k] >> 8);
                }
            }
        }
    }
}

}  // namespace

bool ConvertFrameWidePixels(WidePixelOp op, uint32_t width, uint32_t height, void* destination,
                            int32_t destinationRowBytes, const void* source, int32_t sourceRowBytes)
{
    WideFunction fn = nullptr;
// Picks between two kernels of the same type; the macro is needed because the level's namespace
// has to be part of the name.
#define VYN_PC_PICK(NS) fn = op == WidePixelOp::kB64AToBGRA ? &NS::B64AToBGRA : &NS::R210ToL64A6;
    VYN_PC_FOR_LEVEL(VYN_PC_PICK)
#undef VYN_PC_PICK
    if (!fn) return false;
    if (int32_t(height) <= 0 || width == 0) return true;
    WideJob job{fn, op, width, static_cast<const uint8_t*>(source), sourceRowBytes, static_cast<uint8_t*>(destination),
                destinationRowBytes};
    RunInBands(height, uint64_t(width) * 8, &RunWideRows, &job);
    return true;
}

namespace {

struct Wide16Job {
    WideFunction fn;
    Wide16Op op;
    uint32_t width;
    const uint8_t* src;
    int32_t srcRowBytes;
    uint8_t* dst;
    int32_t dstRowBytes;
};

void RunWide16Rows(void* context, uint32_t r0, uint32_t r1)
{
    const Wide16Job& j = *static_cast<const Wide16Job*>(context);
    // Tells the two 8-byte outputs from the 4-byte ones, which differ in both stride and word
    // order below.
    const bool words = j.op == Wide16Op::kFull16L64A || j.op == Wide16Op::kStudio16B64A;
    for (uint32_t r = r0; r < r1; ++r) {
        const uint8_t* s = j.src + int64_t(r) * j.srcRowBytes;
        uint8_t* d = j.dst + int64_t(r) * j.dstRowBytes;
        for (size_t i = j.fn(s, d, j.width); i < j.width; ++i) {
            uint32_t out[4];  // B, G, R, A
            for (int c = 0; c < 4; ++c) {
                const int32_t v = int32_t(s[8 * i + 2 * size_t(c)] | s[8 * i + 2 * size_t(c) + 1] << 8);
                // Computed for every op but used by the studio ones only. With x at most 3504, the
                // product with 76590 stays below 2^31.
                const int32_t x = std::min(std::max(v, 256), 3760) - 256;
                switch (j.op) {
                case Wide16Op::kFull8BGRA:
                case Wide16Op::kFull8RGBA:
                case Wide16Op::kFull8ARGB: out[c] = uint32_t(std::min(255, (v + 8) >> 4)); break;
                case Wide16Op::kStudio8BGRA:
                case Wide16Op::kStudio8RGBA: out[c] = uint32_t((x * 4769 + 32768) >> 16); break;
                case Wide16Op::kFull16L64A: out[c] = uint32_t(v << 4) & 0xffff; break;
                case Wide16Op::kStudio16B64A: out[c] = uint32_t(((x * 76590 + 32768) >> 16) << 4) & 0xffff; break;
                }
            }
            if (words) {
                // out is in source order B, G, R, A; the 16-bit formats want the reverse.
                const uint32_t argb[4] = {out[3], out[2], out[1], out[0]};
                for (int c = 0; c < 4; ++c) {
                    const bool be = j.op == Wide16Op::kStudio16B64A;
                    d[8 * i + 2 * size_t(c)] = uint8_t(be ? argb[c] >> 8 : argb[c]);
                    d[8 * i + 2 * size_t(c) + 1] = uint8_t(be ? argb[c] : argb[c] >> 8);
                }
            } else {
                // Row o lists, for each output byte, the source channel it takes. For ARGB it is
                // 3, 2, 1, 0, so alpha comes first.
                static const int kOrder[3][4] = {{0, 1, 2, 3}, {2, 1, 0, 3}, {3, 2, 1, 0}};  // BGRA, RGBA, ARGB
                const int o = j.op == Wide16Op::kFull8ARGB ? 2
                              : (j.op == Wide16Op::kFull8RGBA || j.op == Wide16Op::kStudio8RGBA) ? 1 : 0;
                for (int c = 0; c < 4; ++c) d[4 * i + size_t(c)] = uint8_t(out[kOrder[o][c]]);
            }
        }
    }
}

}  // namespace

bool ConvertFrameFrom16BGRA(Wide16Op op, uint32_t width, uint32_t height, void* destination,
                            int32_t destinationRowBytes, const void* source, int32_t sourceRowBytes)
{
    WideFunction fn = nullptr;
#define VYN_PC_WIDE16(NS)                                                           \
    switch (op) {                                                                   \
    case Wide16Op::kFull8BGRA: fn = &NS::From16Full8BGRA; break;                    \
    case Wide16Op::kFull8RGBA: fn = &NS::From16Full8RGBA; break;                    \
    case Wide16Op::kFull8ARGB: fn = &NS::From16Full8ARGB; break;                    \
    case Wide16Op::kStudio8BGRA: fn = &NS::From16Studio8BGRA; break;                \
    case Wide16Op::kStudio8RGBA: fn = &NS::From16Studio8RGBA; break;                \
    case Wide16Op::kFull16L64A: fn = &NS::From16Full16L64A; break;                  \
    case Wide16Op::kStudio16B64A: fn = &NS::From16Studio16B64A; break;              \
    }
    VYN_PC_FOR_LEVEL(VYN_PC_WIDE16)
#undef VYN_PC_WIDE16
    if (!fn) return false;
    if (int32_t(height) <= 0 || width == 0) return true;
    Wide16Job job{fn, op, width, static_cast<const uint8_t*>(source), sourceRowBytes,
                  static_cast<uint8_t*>(destination), destinationRowBytes};
    RunInBands(height, uint64_t(width) * 8, &RunWide16Rows, &job);
    return true;
}

namespace {

using ForwardCodesFunction = size_t (*)(const float*, int32_t*, size_t);

// Rec709OETF10Inverse of every 16-bit code, as the scalar stage computes it. Never freed: a
// conversion that still runs while the process exits reads it.
const float* InverseTable10()
{
    // Initialising a local static runs once even if several threads arrive together.
    // ConvertFrameA04ColourSpace calls this before it starts the bands, so they only read the
    // finished table of 65536 floats.
    static const float* const table = [] {
        float* t = new float[65536];
        for (uint32_t c = 0; c < 65536; ++c) t[c] = float(Rec709OETF10Inverse(double(c)));
        return t;
    }();
    return table;
}

// R, G, B codes of a row through BGRAv8_TO_UYVYv8 (its arithmetic, the row's first pixel its own
// left neighbour, zeros after the width) into "v210".
void EncodeV210(const YCRowParams& p, const int32_t* rgb, uint32_t width, uint16_t* samples, uint8_t* d)
{
    const uint32_t groups = (width + 5) / 6, pixels = groups * 6;
    // Pixels left of the row repeat pixel 0. Pixels after the width count as code 0, which is
    // -black after the subtraction, so the padding of the last group behaves like a zero pixel and
    // not like black.
    auto px = [&](int64_t i, int c) -> int32_t {
        if (i < 0) i = 0;
        return i < int64_t(width) ? rgb[3 * size_t(i) + size_t(c)] - p.black : -p.black;
    };
    auto dot = [&](int row, const int32_t* c) {
        // Sums in 64 bits, so wide codes can't overflow before the shift. Row 0 is Y, 1 Cb and 2
        // Cr, as in the kernels.
        const int64_t v = int64_t(p.q[row][0]) * c[0] + int64_t(p.q[row][1]) * c[1] + int64_t(p.q[row][2]) * c[2];
        return int32_t((v + p.round) >> p.shift);
    };
    auto clamp = [](int32_t v, int32_t lo, int32_t hi) { return uint16_t(std::min(std::max(v, lo), hi)); };
    auto avg = [](int32_t a, int32_t b) { return (a + b + 1) >> 1; };
    for (uint32_t i = 0; i < pixels; i += 2) {
        int32_t e[3], o[3], l[3], f[3];
        for (int c = 0; c < 3; ++c) {
            e[c] = px(i, c);
            o[c] = px(i + 1, c);
            l[c] = px(int64_t(i) - 1, c);
            // The same nested rounding as in the row kernels: the left and odd pixels first, then
            // the even one.
            f[c] = avg(e[c], avg(l[c], o[c]));
        }
        // One pair gives four samples in the order Cb, Y, Cr, Y. The clamps bring them into the
        // ten bits that PackV210Tail expects, provided that the limits in p lie within 0..1023.
        samples[2 * i] = clamp(dot(1, f) + p.cOffset, p.cMin, p.cMax);
        samples[2 * i + 1] = clamp(dot(0, e) + p.yOffset, p.yMin, p.yMax);
        samples[2 * i + 2] = clamp(dot(2, f) + p.cOffset, p.cMin, p.cMax);
        samples[2 * i + 3] = clamp(dot(0, o) + p.yOffset, p.yMin, p.yMax);
    }
    PackV210Tail(samples, d, 0, groups);
}

struct A04Job {
    ForwardCodesFunction forward;
    const A04ColourSpaceParams* params;
    const float* inverse;
    uint32_t width;
    const uint8_t* src;
    int32_t srcRowBytes;
    uint8_t* dst;
    int32_t dstRowBytes;
};

void RunA04Rows(void* context, uint32_t r0, uint32_t r1)
{
    const A04Job& j = *static_cast<const A04Job*>(context);
    const A04ColourSpaceParams& p = *j.params;
    const float* m = p.matrix;
    const size_t n = size_t(j.width) * 3;
    std::vector<float> linear(n);
    std::vector<int32_t> codes(n);
    std::vector<uint16_t> samples(p.v210 ? size_t((j.width + 5) / 6) * 12 : 0);
    auto studioToFull = [](int32_t c) {
        // The 16-bit code is read as signed, so values from 0x8000 up count as negative and end at
        // 0. At the top, 940 gives (876 * 76534 + 32768) >> 16 = 1023.
        const int32_t v = int32_t(int16_t(uint16_t(c)));
        const int32_t l = std::max(std::min(v, 940) - 64, 0);
        return (l * 76534 + 32768) >> 16;
    };
    for (uint32_t r = r0; r < r1; ++r) {
        const uint8_t* s = j.src + int64_t(r) * j.srcRowBytes;
        uint8_t* d = j.dst + int64_t(r) * j.dstRowBytes;
        for (uint32_t i = 0; i < j.width; ++i) {
            const uint8_t* px = s + 8 * size_t(i);
            // Little-endian words in the order B, G, R. The fourth word of the pixel isn't read,
            // as neither output carries alpha.
            int32_t c[3] = {int32_t(px[0] | px[1] << 8), int32_t(px[2] | px[3] << 8), int32_t(px[4] | px[5] << 8)};
            if (p.studioIn)
                for (int32_t& v : c) v = studioToFull(v);
            const float B = j.inverse[c[0] & 0xffff], G = j.inverse[c[1] & 0xffff], R = j.inverse[c[2] & 0xffff];
            for (int row = 0; row < 3; ++row) {  // rows R, G, B
                const float* q = m + 3 * row;
                // The sum is formed as B + (G + R), the same order as the default one in
                // RowColourSpaceT. Float results depend on it, so the terms shouldn't be
                // regrouped.
                const float gr = G * q[1];
                const float rr = R * q[0];
                const float sum = gr + rr;
                const float br = B * q[2];
                linear[3 * size_t(i) + size_t(row)] = br + sum;
            }
        }
        // linear and codes hold three values per pixel, and the kernel treats them as one run of 3
        // x width numbers. The remainder uses the scalar function with the same rounding and
        // limits.
        for (size_t i = j.forward(linear.data(), codes.data(), n); i < n; ++i) {
            const double code = std::nearbyint(Rec709OETF10Forward(double(linear[i])));
            codes[i] = code > 32767.0 ? 32767 : (code < -32768.0 ? -32768 : int32_t(code));
        }
        if (p.v210) {
            // The encoder takes the codes directly and handles black, range and limits through its
            // own parameters, so studioOut and pack have no effect on this path.
            EncodeV210(*p.v210, codes.data(), j.width, samples.data(), d);
            continue;
        }
        for (uint32_t i = 0; i < j.width; ++i) {
            uint32_t c[3];  // R, G, B
            for (int k = 0; k < 3; ++k) {
                uint32_t v = uint32_t(codes[3 * size_t(i) + size_t(k)]) & 0xffff;
                // Scales to the studio range with rounding: 1023 gives 876 + 64 = 940. Even for v
                // = 65535 the product stays below 2^32, so unsigned 32-bit arithmetic is enough.
                if (p.studioOut) v = std::min<uint32_t>(65535, ((v * 56119u + 32768u) >> 16) + 64);
                c[k] = std::min<uint32_t>(v, 1023);
            }
            uint8_t* o = d + 4 * size_t(i);
            uint32_t w;
            if (p.pack == RGB10Pack::kR210)
                w = (c[0] << 20) | (c[1] << 10) | c[2];
            else
                w = (c[0] << 22) | (c[1] << 12) | (c[2] << 2);
            if (p.pack == RGB10Pack::kR10KLE) {
                o[0] = uint8_t(w);
                o[1] = uint8_t(w >> 8);
                o[2] = uint8_t(w >> 16);
                o[3] = uint8_t(w >> 24);
            } else {
                o[0] = uint8_t(w >> 24);
                o[1] = uint8_t(w >> 16);
                o[2] = uint8_t(w >> 8);
                o[3] = uint8_t(w);
            }
        }
    }
}

}  // namespace

bool ConvertFrameA04ColourSpace(const A04ColourSpaceParams& params, uint32_t width, uint32_t height,
                                void* destination, int32_t destinationRowBytes, const void* source,
                                int32_t sourceRowBytes)
{
    ForwardCodesFunction forward = nullptr;
#define VYN_PC_PICK(NS) forward = &NS::ForwardCodes10;
    VYN_PC_FOR_LEVEL(VYN_PC_PICK)
#undef VYN_PC_PICK
    if (!forward) return false;
    // RunA04Rows can write just these three packings besides "v210". Any other one would fall into
    // its big-endian branch and produce wrong words, so it is refused here.
    if (!params.v210 && params.pack != RGB10Pack::kR10KLE && params.pack != RGB10Pack::kR10KBE &&
        params.pack != RGB10Pack::kR210)
        return false;
    if (int32_t(height) <= 0 || width == 0) return true;
    A04Job job{forward, &params, InverseTable10(), width, static_cast<const uint8_t*>(source), sourceRowBytes,
               static_cast<uint8_t*>(destination), destinationRowBytes};
    RunInBands(height, uint64_t(width) * 8, &RunA04Rows, &job);
    return true;
}

bool ConvertFrameRGB10(const RGB10Params& params, uint32_t width, uint32_t height, void* destination,
                       int32_t destinationRowBytes, const void* source, int32_t sourceRowBytes)
{
    RGB10Function fn = nullptr;
    unsigned lanes = 0;
#define VYN_PC_PICK(NS)                 \
    fn = &NS::RowRGB10;                 \
    lanes = unsigned(NS::LanesI32());
    VYN_PC_FOR_LEVEL(VYN_PC_PICK)
#undef VYN_PC_PICK
    const ColourSpaceFunction cs = ColourSpaceKernelFor(ActiveSimdLevel());
    const PixelKernel compact = PixelKernelFor(ActiveSimdLevel(), PixelOp::kRGB3);
    // All three kernels are required even if the conversion uses only one. They come from the same
    // level, so they are present or missing together.
    if (!fn || !cs || !compact.fn) return false;
    if (int32_t(height) <= 0 || width == 0) return true;
    RGB10Job job{fn, cs, lanes, &params, compact, width, static_cast<const uint8_t*>(source), sourceRowBytes,
                 static_cast<uint8_t*>(destination), destinationRowBytes};
    RunInBands(height, uint64_t(width) * 4, &RunRGB10Rows, &job);
    return true;
}

namespace {

using R12Function = void (*)(const uint8_t*, uint8_t*, size_t);
struct R12Job {
    R12Function fn;
    // Must match the source kind that fn was built for, 4 or 8 bytes per pixel, because the tail
    // offset below is computed from it.
    unsigned pixelBytes;
    uint32_t width;
    const uint8_t* src;
    int32_t srcRowBytes;
    uint8_t* dst;
    int32_t dstRowBytes;
};

void RunR12Rows(void* context, uint32_t r0, uint32_t r1)
{
    const R12Job& j = *static_cast<const R12Job*>(context);
    const uint32_t whole = j.width / 8, rest = j.width % 8;
    for (uint32_t r = r0; r < r1; ++r) {
        const uint8_t* s = j.src + int64_t(r) * j.srcRowBytes;
        uint8_t* d = j.dst + int64_t(r) * j.dstRowBytes;
        if (whole) j.fn(s, d, whole);
        if (rest) {
            // Space for eight pixels of 8 bytes. The kernel handles whole groups only, so missing
            // pixels are zero and a complete 36-byte group is written straight to the row. For
            // width 20 that makes 3 groups, 108 bytes, which the destination row must be able to
            // hold.
            uint8_t in[64] = {};
            std::memcpy(in, s + 8 * j.pixelBytes * size_t(whole), j.pixelBytes * size_t(rest));
            j.fn(in, d + 36 * size_t(whole), 1);
        }
    }
}

}  // namespace

bool ConvertFrameToR12(bool studio, bool bigEndian, uint32_t width, uint32_t height, void* destination,
                       int32_t destinationRowBytes, const void* source, int32_t sourceRowBytes)
{
    R12Function fn = nullptr;
#define VYN_PC_PICK(NS)                                                                      \
    fn = bigEndian ? (studio ? &NS::RowR12StudioBE : &NS::RowR12FullBE) : (studio ? &NS::RowR12Studio : &NS::RowR12Full);
    VYN_PC_FOR_LEVEL(VYN_PC_PICK)
#undef VYN_PC_PICK
    if (!fn) return false;
    if (int32_t(height) <= 0 || width == 0) return true;
    R12Job job{fn, 4, width, static_cast<const uint8_t*>(source), sourceRowBytes, static_cast<uint8_t*>(destination),
               destinationRowBytes};
    RunInBands(height, uint64_t(width) * 5, &RunR12Rows, &job);
    return true;
}

bool ConvertFrameB64AToR12(bool bigEndian, uint32_t width, uint32_t height, void* destination,
                           int32_t destinationRowBytes, const void* source, int32_t sourceRowBytes)
{
    R12Function fn = nullptr;
// The sources are 8-byte "b64a" pixels, so the job below passes 8, where ConvertFrameToR12 passes
// 4.
#define VYN_PC_PICK(NS) fn = bigEndian ? &NS::RowR12B64ABE : &NS::RowR12B64A;
    VYN_PC_FOR_LEVEL(VYN_PC_PICK)
#undef VYN_PC_PICK
    if (!fn) return false;
    if (int32_t(height) <= 0 || width == 0) return true;
    R12Job job{fn, 8, width, static_cast<const uint8_t*>(source), sourceRowBytes, static_cast<uint8_t*>(destination),
               destinationRowBytes};
    RunInBands(height, uint64_t(width) * 8, &RunR12Rows, &job);
    return true;
}

namespace {

struct RepackJob {
    RepackKernels k;
    YUVRepack kind;
    uint32_t width;
    const uint8_t* src;
    int32_t srcRowBytes;
    uint8_t* dst;
    int32_t dstRowBytes;
};

void RunRepackRows(void* context, uint32_t r0, uint32_t r1)
{
    const RepackJob& j = *static_cast<const RepackJob*>(context);
    // Widths rounded up to whole "v210" groups and to whole chroma pairs. Width 7 gives 2 groups
    // of 24 samples in all, and 4 pairs.
    const uint32_t w = j.width, groups = (w + 5) / 6, pairs = (w + 1) / 2;
    std::vector<uint16_t> samples(size_t(groups) * 12);
    for (uint32_t r = r0; r < r1; ++r) {
        const uint8_t* s = j.src + int64_t(r) * j.srcRowBytes;
        uint8_t* d = j.dst + int64_t(r) * j.dstRowBytes;
        switch (j.kind) {
        case YUVRepack::k2vuyToV210: {
            // The row's 2 x width samples, zeros up to the last group.
            const size_t n = size_t(w) * 2;
            // Every byte is one sample, C and Y alike, so the row is handled as one run of 2 x
            // width values.
            for (size_t i = j.k.widen(s, samples.data(), n); i < n; ++i) samples[i] = uint16_t(s[i] << 2);
            std::fill(samples.begin() + ptrdiff_t(n), samples.end(), uint16_t(0));
            PackV210Tail(samples.data(), d, uint32_t(j.k.pack(samples.data(), d, groups)), groups);
            break;
        }
        case YUVRepack::kV216ToV210: {
            // The row's whole pairs rounded to 10 bits, zeros up to the last group.
            const size_t n = size_t(pairs) * 4;
            for (size_t i = j.k.round16(s, samples.data(), n); i < n; ++i)
                samples[i] = uint16_t(std::min(1023, ((s[2 * i] | s[2 * i + 1] << 8) + 32) >> 6));
            std::fill(samples.begin() + ptrdiff_t(n), samples.end(), uint16_t(0));
            PackV210Tail(samples.data(), d, uint32_t(j.k.pack(samples.data(), d, groups)), groups);
            break;
        }
        case YUVRepack::kV210To2vuy: {
            // Whole groups in; whole pairs out.
            for (uint32_t g = uint32_t(j.k.unpack(s, samples.data(), groups)); g < groups; ++g)
                for (int k = 0; k < 4; ++k) {
                    uint32_t word;
                    // Copying the word avoids any demand on alignment; big-endian hosts swap it
                    // afterwards, since "v210" words are little-endian.
                    std::memcpy(&word, s + 16 * g + 4 * k, 4);
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
                    word = __builtin_bswap32(word);
#endif
                    for (int b = 0; b < 3; ++b) samples[12 * g + 3 * k + b] = uint16_t((word >> (10 * b)) & 0x3ff);
                }
            // One output byte per sample and four per pair, so an odd width writes the partner of
            // the last pixel as well.
            const size_t n = size_t(pairs) * 4;
            for (size_t i = j.k.narrow(samples.data(), d, n); i < n; ++i)
                d[i] = uint8_t(std::min(255, (samples[i] + 2) >> 2));
            break;
        }
        case YUVRepack::kSwap16: {
            // 2 x width bytes in, whole pairs out (zeros where a partial pair has no bytes).
            const size_t n = size_t(w) * 2;
            size_t i = j.k.swap16(s, d, n);
            for (; i + 1 < n; i += 2) {
                // Both bytes are read before either is written, which keeps the loop correct when
                // s and d are the same row.
                const uint8_t a = s[i], b = s[i + 1];
                d[i] = b;
                d[i + 1] = a;
            }
            if (w & 1) {
                d[n] = 0;
                d[n + 1] = 0;
            }
            break;
        }
        case YUVRepack::k2vuyToAy10:
            for (size_t i = j.k.ay10(s, d, w); i < w; ++i) {
                // Shifting C by 12 multiplies it by 4 and moves it to bit 10; Y is multiplied by 4
                // at bit 0. C = 128 gives 512 in its field, and alpha is a constant 1023.
                const uint32_t word = (1023u << 20) | (uint32_t(s[2 * i]) << 12) | (uint32_t(s[2 * i + 1]) << 2);
                const uint8_t be[4] = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
                std::memcpy(d + 4 * i, be, 4);
            }
            break;
        }
    }
}

}  // namespace

bool ConvertFrameYUVRepack(YUVRepack kind, uint32_t width, uint32_t height, void* destination,
                           int32_t destinationRowBytes, const void* source, int32_t sourceRowBytes)
{
    const RepackKernels k = RepackKernelsFor(ActiveSimdLevel());
    // Testing one member is enough, because RepackKernelsFor sets all of them or none.
    if (!k.widen) return false;
    if (int32_t(height) <= 0 || width == 0) return true;
    RepackJob job{k, kind, width, static_cast<const uint8_t*>(source), sourceRowBytes,
                  static_cast<uint8_t*>(destination), destinationRowBytes};
    RunInBands(height, uint64_t(width) * 4, &RunRepackRows, &job);
    return true;
}

bool ConvertFrameToYC(YCOutput output, const YCRowParams& params, uint32_t width, uint32_t height,
                      void* destination, int32_t destinationRowBytes, const void* source, int32_t sourceRowBytes,
                      uint32_t readablePixels)
{
    // A non-negative words10 selects the kernels for word sources; a negative one means pixels of
    // separate bytes.
    const Kernel k = KernelFor(ActiveSimdLevel(), output, params.words10 >= 0);
    if (!k.fn) return false;
    if (int32_t(height) <= 0 || width == 0) return true;
    // A readable count below the width, such as 0, is raised to the width. A larger one promises
    // that each source row really has that many pixels, as they are read for the chroma filter.
    FrameJob job{k, output, &params, width, std::max(width, readablePixels), static_cast<const uint8_t*>(source),
                 sourceRowBytes,
                 static_cast<uint8_t*>(destination), destinationRowBytes};
    RunInBands(height, uint64_t(width) * 4, &RunRows, &job);
    return true;
}

}  // namespace PixelConversion
}  // namespace Vyn
#endif  // HWY_ONCE
