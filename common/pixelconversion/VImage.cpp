// vImage conversion routines on the block engine (see VImage.h for the arithmetic chosen).
#include "VImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Components.h"
#include "VectorRows.h"

namespace Vyn {
namespace PixelConversion {
namespace {

// Marks opaque bytes that hold a Record; RecordOf refuses any that do not start with it.
constexpr uint32_t kRecordMagic = 0x56594e43;  // 'VYNC'

// What the caller's opaque bytes hold between generating a conversion and using it. Biases and
// limits are in output codes of outBits, while q stays at the 8-bit scale, so a user of the record
// must shift by 15 for 8 bits and by 13 for 10.
struct Record {
    uint32_t magic;
    uint32_t outBits;
    int32_t q[3][3];  // rows Y, Cb, Cr; columns R, G, B (Q15 at the 8-bit scale)
    int32_t yBias, cBias, yMin, yMax, cMin, cMax;
};
static_assert(sizeof(Record) <= sizeof(vImage_ARGBToYpCbCr::opaque), "record fits");

// Adds a half, then truncates toward zero: 0.299 scales to 9797.6 and gives 9798, while a scaled
// -100.7 becomes -100.2 and gives -100.
int32_t Q15(double m)
{
    const float scaled = float(m) * 32768.0f;
    const float biased = scaled + 0.5f;
    return int32_t(std::trunc(biased));
}

// ARGB bytes (through the permute map) to BGRAv8 lanes.
struct UNPACK_PERMUTED_ARGB : UnpackerBase<1, 4> {
    // Byte positions of A, R, G, B within a source pixel, in that order; {3, 2, 1, 0} reads pixels
    // stored B, G, R, A. Entries must be 0 to 3, which FrameArgs checks.
    uint8_t perm[4] = {0, 1, 2, 3};
    template <unsigned P>
    void run(const uint8_t* s, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i) {
            const uint8_t* p = s + 4 * i;
            b.px[i][kA] = p[perm[0]];
            b.px[i][kR] = p[perm[1]];
            b.px[i][kG] = p[perm[2]];
            b.px[i][kB] = p[perm[3]];
        }
    }
};

// BGRAv8_TO_UYVYv8's arithmetic (PrecisionFlag 1, co-sited chroma) with rows from a record.
struct RGB_TO_UYVY_FROM_RECORD : ComponentBase {
    Record rec{};
    int shift = 15;
    // B, G, R of the previous block's final pixel, the left neighbour of the next block's first
    // chroma sample. Valid only while haveLeft is set.
    int32_t last[3] = {0, 0, 0};
    bool haveLeft = false;
    // Without this, the first chroma sample of a row would mix in the end of the row before.
    void resetRow() { haveLeft = false; }
    // Coefficients run R, G, B but pixels run B, G, R, so the lanes are paired by name. The half
    // added before the floor shift rounds to nearest, and the 64-bit sum cannot overflow on the
    // way.
    int32_t dot(const int32_t* q, const int32_t* c) const
    {
        return Shr(int64_t(q[0]) * c[kR] + int64_t(q[1]) * c[kG] + int64_t(q[2]) * c[kB] +
                       (int64_t(1) << (shift - 1)),
                   shift);
    }
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i) b.y[i] = Clamp(dot(rec.q[0], b.px[i]) + rec.yBias, rec.yMin, rec.yMax);
        for (unsigned k = 0; k < P / 2; ++k) {
            // The first pixel of a row has no left neighbour and stands in for it itself.
            const int32_t* left = k > 0 ? b.px[2 * k - 1] : (haveLeft ? last : b.px[0]);
            int32_t f[3];
            // Chroma sits on the pair's even pixel: that pixel enters the outer Avg alone, while
            // its two neighbours share the inner one.
            for (int ch = 0; ch < 3; ++ch) f[ch] = Avg(b.px[2 * k][ch], Avg(left[ch], b.px[2 * k + 1][ch]));
            b.cb[k] = Clamp(dot(rec.q[1], f) + rec.cBias, rec.cMin, rec.cMax);
            b.cr[k] = Clamp(dot(rec.q[2], f) + rec.cBias, rec.cMin, rec.cMax);
        }
        // Saved only after the chroma loop, which still reads the previous block's value through
        // left.
        for (int ch = 0; ch < 3; ++ch) last[ch] = b.px[P - 1][ch];
        haveLeft = true;
    }
};

// 0..255 onto [min, max]: min + floor((c * mul + 32768) / 65536), mul = (max - min) / 255 in
// 16 fractional bits.
struct RGB_TO_RANGE10 : ComponentBase {
    int32_t min = 0;
    // Example for 64..940: mul is 225135, so 128 gives (128 * 225135 + 32768) >> 16 = 440, plus 64
    // makes 504.
    int64_t mul = 0;
    template <unsigned P>
    void run(const uint8_t*, Block<P>& b, uint8_t*)
    {
        for (unsigned i = 0; i < P; ++i)
            for (int c = 0; c < 3; ++c)
                b.px[i][c] = Clamp(min + int32_t((b.px[i][c] * mul + 32768) >> 16), 0, 1023);
    }
};

// Shared argument check of the converters; err is written on success too. Null data is accepted
// when the width or height is zero, as there is then no pixel to touch.
bool FrameArgs(const vImage_Buffer* src, const vImage_Buffer* dest, const uint8_t* perm,
               vImage_Error* err)
{
    if (!src || !dest || !perm || (!src->data && src->height && src->width) ||
        (!dest->data && dest->height && dest->width)) {
        *err = kvImageNullPointerArgument;
        return false;
    }
    if (src->width != dest->width || src->height != dest->height) {
        *err = kvImageBufferSizeMismatch;
        return false;
    }
    // Sizes and row bytes are later cast to 32 bits, and Transform does nothing for a height that
    // turns negative as int32_t; this bound keeps those casts exact.
    constexpr uint64_t kMax = uint64_t(std::numeric_limits<int32_t>::max());
    if (src->width > kMax || src->height > kMax || src->rowBytes > kMax || dest->rowBytes > kMax) {
        *err = kvImageInvalidParameter;
        return false;
    }
    for (int i = 0; i < 4; ++i)
        if (perm[i] > 3) {
            *err = kvImageInvalidParameter;
            return false;
        }
    *err = kvImageNoError;
    return true;
}

// Null means either no info or a record not generated for this bit depth; the caller tells them
// apart by testing info. The result points into info and lives as long as it does.
const Record* RecordOf(const vImage_ARGBToYpCbCr* info, uint32_t bits)
{
    if (!info) return nullptr;
    const Record* r = reinterpret_cast<const Record*>(info->opaque);
    if (r->magic != kRecordMagic || r->outBits != bits) return nullptr;
    return r;
}

// Offers the frame to ConvertFrameToYC first and runs the block chain only if that returns false.
// Both routes get the same record, shift and permute map, so a change to one set of parameters
// must be made to the other. bits has to match the depth Packer writes.
template <unsigned P, class Packer>
vImage_Error ConvertToYUV(const vImage_Buffer* src, const vImage_Buffer* dest,
                          const vImage_ARGBToYpCbCr* info, const uint8_t permuteMap[4], uint32_t bits)
{
    vImage_Error err;
    if (!FrameArgs(src, dest, permuteMap, &err)) return err;
    const Record* rec = RecordOf(info, bits);
    if (!rec) return info ? kvImageInvalidParameter : kvImageNullPointerArgument;
    const int32_t top = bits == 8 ? 255 : 1023;
    YCRowParams p{};
    std::memcpy(p.q, rec->q, sizeof p.q);
    // Ten-bit output shifts by 13 instead of 15, which multiplies the 8-bit-scale coefficients by
    // 4.
    p.shift = 15 - int(bits - 8);
    p.round = 1 << (p.shift - 1);
    p.yOffset = rec->yBias;
    p.cOffset = rec->cBias;
    // The record's limits, then the packer's.
    p.yMin = std::max(rec->yMin, 0);
    p.yMax = std::min(rec->yMax, top);
    p.cMin = std::max(rec->cMin, 0);
    p.cMax = std::min(rec->cMax, top);
    p.a = permuteMap[0];
    p.r = permuteMap[1];
    p.g = permuteMap[2];
    p.b = permuteMap[3];
    if (ConvertFrameToYC(bits == 8 ? YCOutput::k2vuy : YCOutput::kSamples16, p, uint32_t(src->width),
                         uint32_t(src->height), dest->data, int32_t(dest->rowBytes), src->data,
                         int32_t(src->rowBytes)))
        return kvImageNoError;
    using Chain = BIND<UNPACK_PERMUTED_ARGB, RGB_TO_UYVY_FROM_RECORD, Packer>;
    Chain chain{};
    // The tuple indices follow the order of components in Chain: 0 is the unpacker, 1 the colour
    // conversion.
    std::memcpy(std::get<0>(chain.parts).perm, permuteMap, 4);
    std::get<1>(chain.parts).rec = *rec;
    std::get<1>(chain.parts).shift = 15 - int(bits - 8);
    // Each band works on its own copy of this chain, so the left-neighbour state is not shared
    // between bands. Mode 7 also covers widths that are not a multiple of P.
    Transform<P, Chain, 7>::applyWith(chain, src->data, int32_t(src->rowBytes), dest->data,
                                      int32_t(dest->rowBytes), uint32_t(src->width),
                                      uint32_t(src->height));
    return kvImageNoError;
}

}  // namespace
}  // namespace PixelConversion
}  // namespace Vyn

using namespace Vyn::PixelConversion;

// Turns a matrix and a pixel range into a Record for one output depth. outInfo is written only
// after every check has passed, so a refusal leaves it as it was.
vImage_Error vImageConvert_ARGBToYpCbCr_GenerateConversion(const vImage_ARGBToYpCbCrMatrix* matrix,
                                                           const vImage_YpCbCrPixelRange* range,
                                                           vImage_ARGBToYpCbCr* outInfo,
                                                           vImageARGBType inARGBType,
                                                           vImageYpCbCrType outYpCbCrType,
                                                           vImage_Flags)
{
    if (!matrix || !range || !outInfo) return kvImageNullPointerArgument;
    if (inARGBType != kvImageARGB8888) return kvImageInvalidParameter;
    uint32_t bits;
    if (outYpCbCrType == kvImage422CbYpCrYp8)
        bits = 8;
    else if (outYpCbCrType == kvImage422CrYpCbYpCbYpCbYpCrYpCrYp10)
        bits = 10;
    else
        return kvImageInvalidParameter;
    const int32_t top = (1 << bits) - 1;
    if (range->YpMin < 0 || range->YpMax > top || range->YpMin > range->YpMax || range->CbCrMin < 0 ||
        range->CbCrMax > top || range->CbCrMin > range->CbCrMax)
        return kvImageInvalidParameter;
    Record r{};
    r.magic = kRecordMagic;
    r.outBits = bits;
    // Coefficients at the 8-bit output scale; the shift of 15 - (bits - 8) supplies the rest.
    const double unit = 255.0 * double(1 << (bits - 8));
    // Video range gives the same scale at both depths: (235 - 16) / 255 and (940 - 64) / 1020 are
    // both 0.8588. This is why unit uses 255 * 4 and not 1023.
    const double sy = double(range->YpRangeMax - range->Yp_bias) / unit;
    // Doubled because the range maximum lies only half the chroma span above the bias: 240 - 128 =
    // 112 gives 224 / 255. With a blue coefficient of 0.5, full blue then adds 112 and reaches
    // 240.
    const double sc = 2.0 * double(range->CbCrRangeMax - range->CbCr_bias) / unit;
    // Blue's weight in Cb and red's weight in Cr are one shared matrix field, hence its two places
    // here.
    const double rows[3][3] = {{matrix->R_Yp, matrix->G_Yp, matrix->B_Yp},
                               {matrix->R_Cb, matrix->G_Cb, matrix->B_Cb_R_Cr},
                               {matrix->B_Cb_R_Cr, matrix->G_Cr, matrix->B_Cr}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double m = rows[i][j] * (i == 0 ? sy : sc);
            // Written as a negated comparison so that NaN is refused as well. The bound keeps each
            // Q15 value within about 32440, inside a signed 16-bit range.
            if (!(std::fabs(m) < 0.99)) return kvImageInvalidParameter;
            r.q[i][j] = Q15(m);
        }
    r.yBias = range->Yp_bias;
    r.cBias = range->CbCr_bias;
    r.yMin = range->YpMin;
    r.yMax = range->YpMax;
    r.cMin = range->CbCrMin;
    r.cMax = range->CbCrMax;
    // Clears the bytes past the record too, so equal inputs leave equal contents there.
    std::memset(outInfo->opaque, 0, sizeof outInfo->opaque);
    std::memcpy(outInfo->opaque, &r, sizeof r);
    return kvImageNoError;
}

vImage_Error vImageConvert_ARGB8888To422CbYpCrYp8(const vImage_Buffer* src, const vImage_Buffer* dest,
                                                  const vImage_ARGBToYpCbCr* info,
                                                  const uint8_t permuteMap[4], vImage_Flags)
{
    return ConvertToYUV<8, PACK_UYVYv8_TO_UYVY>(src, dest, info, permuteMap, 8);
}

vImage_Error vImageConvert_ARGB8888To422CrYpCbYpCbYpCbYpCrYpCrYp10(const vImage_Buffer* src,
                                                                   const vImage_Buffer* dest,
                                                                   const vImage_ARGBToYpCbCr* info,
                                                                   const uint8_t permuteMap[4],
                                                                   vImage_Flags)
{
    // Twelve pixels per block are two v210 groups of six; Transform insists on whole packing
    // groups.
    return ConvertToYUV<12, PACK_UYVYv8_TO_V210>(src, dest, info, permuteMap, 10);
}

vImage_Error vImageConvert_ARGB8888ToRGBA1010102(const vImage_Buffer* src, const vImage_Buffer* dest,
                                                 int32_t rangeMin, int32_t rangeMax,
                                                 const uint8_t permuteMap[4], vImage_Flags)
{
    vImage_Error err;
    if (!FrameArgs(src, dest, permuteMap, &err)) return err;
    // An empty range is refused along with a reversed one, so mul below is positive.
    if (rangeMin < 0 || rangeMax > 1023 || rangeMin >= rangeMax) return kvImageInvalidParameter;
    // At most 1023 * 65536 / 255, about 262915, so the narrowing to int32_t for the vector path
    // loses nothing.
    const int64_t mul = std::llround(double(rangeMax - rangeMin) * 65536.0 / 255.0);
    // The map is in A, R, G, B order, while the parameters take R, G, B and then A.
    const PixelOpParams p{permuteMap[1], permuteMap[2], permuteMap[3], permuteMap[0], rangeMin, int32_t(mul)};
    if (ConvertFramePixels(PixelOp::kR10BRange, p, uint32_t(src->width), uint32_t(src->height), dest->data,
                           int32_t(dest->rowBytes), src->data, int32_t(src->rowBytes)))
        return kvImageNoError;
    using Chain = BIND<UNPACK_PERMUTED_ARGB, RGB_TO_RANGE10, PACK_RGBv4_TO_R10KBE>;
    Chain chain{};
    std::memcpy(std::get<0>(chain.parts).perm, permuteMap, 4);
    // Same minimum and multiplier as offered to ConvertFramePixels, so the fallback works from the
    // same scale.
    std::get<1>(chain.parts).min = rangeMin;
    std::get<1>(chain.parts).mul = mul;
    Transform<4, Chain, 7>::applyWith(chain, src->data, int32_t(src->rowBytes), dest->data,
                                      int32_t(dest->rowBytes), uint32_t(src->width),
                                      uint32_t(src->height));
    return kvImageNoError;
}
