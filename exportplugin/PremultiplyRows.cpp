// Premultiplying "ay10" pairs. With a = min(1, (A - 64) / (937 - 64)) from each word's alpha A
// (the pair's chroma takes the even word's), the luma becomes int(((Y - 64) / 876) x a x 876 +
// 64 + 0.5) and the chroma int(((((C - 64) / 896) - 0.5) x a + 0.5) x 896 + 64 + 0.5), clamped to
// 64-940 and 64-960. Exactly, with A' = min(A, 937), these are (Y - 64)(A' - 64) / 873 + 64.5
// and (C - 512)(A' - 64) / 873 + 512.5: an odd number over 1746, never nearer than 1/1746 to a
// whole number, while double arithmetic strays by far less. So the whole-number form
// floor((2 (Y - 64)(A' - 64) + 873 x 129) / 1746) gives the same codes (a negative luma clamps
// to 64 either way), and so does the division done as a single-precision product, whose error
// stays below 1/4000 for numerators under 2^21.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "PremultiplyRows.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

#include "Acceleration.h"
#include "PremultiplyRows.h"

HWY_BEFORE_NAMESPACE();
namespace exportimage {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
#if HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_AVX2

// Whole vectors of pixels from the start; returns how many pixels were done.
size_t PremultiplyVectors(uint8_t* HWY_RESTRICT p, size_t count)
{
    const hn::ScalableTag<int32_t> d;
    const hn::RebindToUnsigned<decltype(d)> du;
    const hn::RebindToFloat<decltype(d)> df;
    const hn::Repartition<uint8_t, decltype(d)> d8;
    const size_t N = hn::Lanes(d);
    HWY_ALIGN uint8_t swap[hn::MaxLanes(d8)];
    for (size_t k = 0; k < hn::Lanes(d8); ++k) swap[k] = uint8_t((k & ~size_t(3)) + 3 - (k & 3));
    const auto order = hn::Load(d8, swap);
    const auto inv = hn::Set(df, 1.0f / 1746.0f);
    const auto mask10 = hn::Set(d, 0x3FF);
    size_t i = 0;
    for (; i + N <= count; i += N) {
        const auto be = hn::LoadU(d8, p + 4 * i);
        const auto w = hn::BitCast(d, hn::TableLookupBytes(be, order));
        const auto a = hn::Sub(hn::Min(hn::BitCast(d, hn::ShiftRight<20>(hn::BitCast(du, w))), hn::Set(d, kOpaqueAlpha)),
                               hn::Set(d, 64));
        const auto ae = hn::DupEven(a);
        const auto y = hn::And(w, mask10);
        const auto c = hn::And(hn::ShiftRight<10>(w), mask10);
        const auto ly = hn::Add(hn::Mul(hn::ShiftLeft<1>(hn::Sub(y, hn::Set(d, 64))), a), hn::Set(d, 873 * 129));
        const auto lc = hn::Add(hn::Mul(hn::ShiftLeft<1>(hn::Sub(c, hn::Set(d, 512))), ae), hn::Set(d, 873 * 1025));
        auto qy = hn::ConvertTo(d, hn::Floor(hn::Mul(hn::ConvertTo(df, hn::Max(ly, hn::Zero(d))), inv)));
        auto qc = hn::ConvertTo(d, hn::Floor(hn::Mul(hn::ConvertTo(df, hn::Max(lc, hn::Zero(d))), inv)));
        qy = hn::Min(hn::Max(qy, hn::Set(d, 64)), hn::Set(d, 940));
        qc = hn::Min(hn::Max(qc, hn::Set(d, 64)), hn::Set(d, 960));
        const auto top = hn::And(hn::BitCast(du, w), hn::Set(du, 0xFFF00000u));
        const auto out = hn::Or(top, hn::BitCast(du, hn::Or(hn::ShiftLeft<10>(qc), qy)));
        hn::StoreU(hn::TableLookupBytes(hn::BitCast(d8, out), order), d8, p + 4 * i);
    }
    return i;
}

#endif
}  // namespace HWY_NAMESPACE
}  // namespace exportimage
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace exportimage {

namespace {

uint32_t LoadBE(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void StoreBE(uint8_t* p, uint32_t w)
{
    p[0] = uint8_t(w >> 24);
    p[1] = uint8_t(w >> 16);
    p[2] = uint8_t(w >> 8);
    p[3] = uint8_t(w);
}

// The scalar form, one pair at a time.
void PremultiplyPair(uint8_t* p)
{
    uint32_t w[2] = {LoadBE(p), LoadBE(p + 4)};
    const int32_t a0 = std::min(int32_t(w[0] >> 20), kOpaqueAlpha) - 64;
    for (int k = 0; k < 2; ++k) {
        const int32_t a = std::min(int32_t(w[k] >> 20), kOpaqueAlpha) - 64;
        const int32_t ly = 2 * (int32_t(w[k] & 0x3FF) - 64) * a + 873 * 129;
        const int32_t lc = 2 * (int32_t((w[k] >> 10) & 0x3FF) - 512) * a0 + 873 * 1025;
        const int32_t y = std::clamp(int32_t(uint32_t(std::max(ly, 0)) / 1746u), 64, 940);
        const int32_t c = std::clamp(int32_t(uint32_t(std::max(lc, 0)) / 1746u), 64, 960);
        w[k] = (w[k] & 0xFFF00000u) | uint32_t(c) << 10 | uint32_t(y);
    }
    StoreBE(p, w[0]);
    StoreBE(p + 4, w[1]);
}

}  // namespace

void PremultiplyPairs(uint8_t* pixels, size_t count)
{
    using Vyn::PixelConversion::SimdLevel;
    size_t done = 0;
    switch (Vyn::PixelConversion::ActiveSimdLevel()) {
    case SimdLevel::kScalar: break;
    case SimdLevel::kSSE4:
#if HWY_TARGETS & HWY_SSE4
        done = N_SSE4::PremultiplyVectors(pixels, count);
#endif
        break;
    case SimdLevel::kAVX2:
#if HWY_TARGETS & HWY_AVX2
        done = N_AVX2::PremultiplyVectors(pixels, count);
#endif
        break;
    }
    for (size_t i = done; i + 2 <= count; i += 2) PremultiplyPair(pixels + 4 * i);
}

}  // namespace exportimage
#endif  // HWY_ONCE
