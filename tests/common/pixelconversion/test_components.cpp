// Component arithmetic against scalar references written from the formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Colorspace.h"
#include "Components.h"
#include "Constants.h"
#include "ConvertFrom8BGRA.h"
#include "Policies.h"

using namespace Vyn::PixelConversion;

namespace {

// Every output byte starts as 0xEE, so a byte the converter leaves alone is not mistaken for a
// written zero. The source is taken as tightly packed at four bytes a pixel, while the caller
// picks the destination stride, which has to hold a full row in the target format.
std::vector<uint8_t> Convert(ConversionFunction f, const std::vector<uint8_t>& bgra, uint32_t width,
                             uint32_t height, uint32_t dstRowBytes)
{
    std::vector<uint8_t> out(size_t(dstRowBytes) * height, 0xEE);
    f(width, height, out.data(), dstRowBytes, bgra.data(), width * 4);
    return out;
}

// The top byte is widened before the shift because a byte promotes to signed int, and 0x80 or more
// shifted left by 24 would not fit there. The other three shifts stay below 2^24.
uint32_t BE32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
uint32_t LE32(const uint8_t* p) { return (uint32_t(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0]; }

// One pixel through a converter.
std::vector<uint8_t> OnePixel(ConversionFunction f, uint8_t b, uint8_t g, uint8_t r, uint8_t a, uint32_t height = 1)
{
    std::vector<uint8_t> src;
    // The pixel is repeated for each row, so a converter that picks its matrix from the frame
    // height can be driven with one colour.
    for (uint32_t y = 0; y < height; ++y) src.insert(src.end(), {b, g, r, a});
    // The fixed 64-byte stride leaves room for formats that pack several pixels into one group, 36
    // bytes for eight 12-bit pixels for instance. Callers find row n at offset 64 * n.
    return Convert(f, src, 1, height, 64);
}

}  // namespace

TEST(PixelFormats, CodesAndGeometry)
{
    // The codes hold four ASCII characters with the first in the top byte, so "2vuy" is
    // 0x32767579. ARGB is the exception, a plain 32.
    EXPECT_EQ(0x32767579u, kPixelFormat_2vuy);
    EXPECT_EQ(0x61793130u, kPixelFormat_ay10);
    EXPECT_EQ(0x5231306Cu, kPixelFormat_R10l);
    EXPECT_EQ(32u, kPixelFormat_ARGB);
    EXPECT_EQ(0x756E7370u, kColorspace_Unspecified);
    // Row sizes round up to whole groups: 13 pixels need three 16-byte groups of six (48), 9
    // pixels need two 36-byte groups of eight (72), and 5 pixels need three 4-byte pairs (12). A
    // code without a known layout gives 0, which callers have to tell from a real size.
    EXPECT_EQ(48u, RowBytesFor(kPixelFormat_v210, 13));
    EXPECT_EQ(72u, RowBytesFor(kPixelFormat_R12L, 9));
    EXPECT_EQ(12u, RowBytesFor(kPixelFormat_2vuy, 5));
    EXPECT_EQ(0u, RowBytesFor(FourCC("yuva"), 5));
}

TEST(PixelFormats, CopyWithoutConversionCopiesTheSmallerStride)
{
    std::vector<uint8_t> src(36);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i);
    // The last 8 bytes are a guard behind the three 8-byte rows. Byte 24 must keep its 0xAA, or
    // the copy ran past the end.
    std::vector<uint8_t> dst(24 + 8, 0xAA);
    // The width of 999 would overrun both buffers if it played a part. Only the strides count:
    // min(8, 12) = 8 bytes are copied per row, and each row starts at its own buffer's stride.
    CopyWithoutConversion(999, 3, dst.data(), 8, src.data(), 12);
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 8; ++i) EXPECT_EQ(src[12 * r + i], dst[8 * r + i]);
    EXPECT_EQ(0xAA, dst[24]);
    // Destination stride larger than the source's: only the source stride is read per row.
    std::vector<uint8_t> wide(3 * 20, 0xAA);
    // A width of 0 still copies 12 bytes per row, again because only the strides decide.
    CopyWithoutConversion(0, 3, wide.data(), 20, src.data(), 12);
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; i < 12; ++i) EXPECT_EQ(src[12 * r + i], wide[20 * r + i]);
        EXPECT_EQ(0xAA, wide[20 * r + 12]);
    }
}

TEST(SharedConstants, LaneValues)
{
    // The mask names list lanes from the highest down, so 3xxx has lane 3 set and lane 0 clear,
    // and x654x210 has 16-bit lanes 7 and 3 clear.
    EXPECT_EQ(0xffffffffu, v4i_mask_3xxx.lane[3]);
    EXPECT_EQ(0u, v4i_mask_3xxx.lane[0]);
    EXPECT_EQ(0xffffu, v8i_mask_7xxx3xxx.lane16(7));
    EXPECT_EQ(0u, v8i_mask_7xxx3xxx.lane16(6));
    EXPECT_EQ(0xffffu, v8i_mask_7xxx3xxx.lane16(3));
    EXPECT_EQ(0u, v8i_mask_x654x210.lane16(3));
    // A 32-bit lane spans two 16-bit lanes, hence 0x3ff appears twice in the value.
    EXPECT_EQ(0x03ff03ffu, v8i_0x3ff.lane[2]);
    EXPECT_EQ(0xffffffffu, v4i_lo64.lane[1]);
    EXPECT_EQ(0u, v4i_lo64.lane[2]);
    EXPECT_EQ(0x80, details::v4i_shuffle.byte(3));
    EXPECT_EQ(3, details::v4i_shuffle.byte(4));
    EXPECT_EQ(12, details::mask.byte(9));
    EXPECT_EQ(0xff, details::v4i_mask_p3.byte(14));
    EXPECT_EQ(0, details::v4i_mask_p3.byte(15));
    EXPECT_FLOAT_EQ(65504.0f, v4f_half_max.lane[2]);
    // This is an exact float comparison, so z has to be derived as (1 - x) - y in this order.
    // Another grouping may round differently in the last bit.
    EXPECT_EQ((1.0f - 0.3127f) - 0.329f, kWhiteD65.z);
    EXPECT_EQ((1.0f - 0.131f) - 0.046f, kPriB2020.z);
}

// ---- Range policies --------------------------------------------------------------------------

template <class Policy>
void ExpectRows(const int32_t (&expected)[3][3])
{
    // Rows are Y, Cb, Cr and columns are R, G, B, the order in which the reference formulas
    // further down index q.
    const RGB2YUVRows r = Policy::RGB2YUV();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(expected[i][j], r.q[i][j]) << i << "," << j;
}

TEST(RangePolicies, Q15RowsFromTheMatrices)
{
    // The rows are scaled by 32768 and already contain the range reduction. The luma row sums to
    // 8414 + 16519 + 3208 = 28141, about 219/255 of 32768. The chroma rows sum to 3 instead of 0,
    // too little to move a grey pixel off neutral.
    ExpectRows<FullRange<8, StudioRange601>>({{8414, 16519, 3208}, {-4856, -9533, 14392}, {14392, -12049, -2340}});
    ExpectRows<FullRange<8, StudioRange709>>({{5983, 20127, 2032}, {-3297, -11093, 14392}, {14392, -13072, -1319}});
    ExpectRows<FullRange<8, StudioRange2020>>({{7393, 19080, 1669}, {-4018, -10372, 14392}, {14392, -13234, -1157}});
    // At 10 bits the luma ratio is 876/1023 instead of 219/255, so the coefficients are slightly
    // smaller and the luma row sums to 28060. Rows of one depth are therefore not interchangeable
    // with those of another.
    ExpectRows<FullRange<10, StudioRange601>>({{8390, 16471, 3199}, {-4842, -9506, 14350}, {14350, -12014, -2334}});
    ExpectRows<FullRange<10, StudioRange709>>({{5965, 20068, 2026}, {-3288, -11060, 14350}, {14350, -13033, -1315}});
    ExpectRows<FullRange<10, StudioRange2020>>({{7371, 19024, 1664}, {-4006, -10342, 14350}, {14350, -13195, -1153}});
    ExpectRows<FullRange<12, StudioRange601>>({{8384, 16459, 3196}, {-4839, -9499, 14339}, {14339, -12005, -2332}});
    // The largest coefficient is 14339 in the Cb row but 14340 in the Cr row, so the two cannot be
    // replaced by one shared constant.
    ExpectRows<FullRange<12, StudioRange709>>({{5961, 20053, 2024}, {-3285, -11052, 14339}, {14340, -13024, -1314}});
    // One matrix instance per (bits, matrix).
    EXPECT_EQ(&ComputerRange601::RGB2YUVMatrix(), &FullRange601<8>::RGB2YUVMatrix());
}

TEST(RangePolicies, YUVToRGBRows)
{
    const YUV2RGBRows a = ComputerRange601::YUV2RGB();
    // ky is 255/219 with 14 fraction bits, while kyB and bCb carry only 13. With 14 bits bCb would
    // be about 33050, beyond the signed 16-bit maximum of 32767. Code using the blue pair must
    // therefore shift by one bit less than for red and green.
    EXPECT_EQ(19077, a.ky);
    EXPECT_EQ(9538, a.kyB);
    EXPECT_EQ(26151, a.rCr);
    EXPECT_EQ(-6419, a.gCb);
    EXPECT_EQ(-13319, a.gCr);
    EXPECT_EQ(16525, a.bCb);
    const YUV2RGBRows b = ComputerRange709::YUV2RGB();
    EXPECT_EQ(29373, b.rCr);
    EXPECT_EQ(-3494, b.gCb);
    EXPECT_EQ(-8731, b.gCr);
    EXPECT_EQ(17304, b.bCb);
}

// ---- Range and depth scaling of the "BGRA" family, every code --------------------------------

TEST(RangeScaling, EveryCodeMatchesTheFormulas)
{
    // Each channel is a different permutation of 0 to 255, so one row of 256 pixels takes every
    // channel through every code. The three colours differ from each other in every pixel, which
    // makes a swapped channel show up.
    std::vector<uint8_t> src(256 * 4);
    for (int c = 0; c < 256; ++c) {
        src[4 * c] = uint8_t(c);
        src[4 * c + 1] = uint8_t(255 - c);
        src[4 * c + 2] = uint8_t(c ^ 0x5a);
        src[4 * c + 3] = uint8_t(c);
    }
    // 56284 / 65536 is about 219/255, and 32768 rounds to nearest. For 128: 7204352 + 32768 =
    // 7237120, shifted down gives 110, plus 16 is 126.
    auto toStudio = [](int c) { return int((int64_t(c) * 56284 + 32768) >> 16) + 16; };
    // Codes outside 16 to 235 are clamped before scaling by about 255/219, so 0 to 16 all become 0
    // and 235 upwards becomes 255.
    auto toFull = [](int c) { int s = std::max(std::min(c, 235) - 16, 0); return std::min(int((int64_t(s) * 76310 + 32768) >> 16), 255); };
    // The 8-bit code is multiplied by 4 before scaling, so the result keeps 10-bit precision. 255
    // enters as 1020 and leaves as 876 + 64 = 940, which means the limit of 1023 is not reached
    // for 8-bit input.
    auto studio10 = [](int c) { return std::min(int((int64_t(4 * c) * 56284 + 32768) >> 16) + 64, 1023); };
    // The same with a factor of 16 and an offset of 256: 255 enters as 4080 and gives 3504 + 256 =
    // 3760, so the 12-bit mask removes nothing for these inputs.
    auto studio12 = [](int c) { return (int((int64_t(16 * c) * 56284 + 32768) >> 16) + 256) & 0xfff; };

    auto bgrv = Convert(Convert_8BGRA_FULL_To_8BGRA_SMPTE, src, 256, 1, 1024);
    auto back = Convert(Convert_8BGRA_SMPTE_To_8BGRA_FULL, src, 256, 1, 1024);
    auto r10l = Convert(Convert_8BGRA_FULL_To_10RGBX_LE_SMPTE, src, 256, 1, 1024);
    auto r210 = Convert(Convert_8BGRA_FULL_To_10XRGB_BE_FULL, src, 256, 1, 1024);
    // This format stores four 16-bit components per pixel, hence 2048 bytes for 256 pixels. The
    // 12-bit row below needs 32 groups of 36 bytes.
    auto a04l = Convert(Convert_8BGRA_FULL_To_10BGRA_LE_SMPTE, src, 256, 1, 2048);
    auto r12l = Convert(Convert_8BGRA_FULL_To_12RGBX_LE_SMPTE, src, 256, 1, 32 * 36);
    for (int p = 0; p < 256; ++p) {
        for (int ch = 0; ch < 3; ++ch) {
            const int c = src[4 * p + ch];
            ASSERT_EQ(toStudio(c), bgrv[4 * p + ch]) << c;
            ASSERT_EQ(toFull(c), back[4 * p + ch]) << c;
            const int a04 = a04l[8 * p + 2 * ch] | (a04l[8 * p + 2 * ch + 1] << 8);
            // Here the value is rounded to 8-bit studio range first and widened afterwards, so the
            // results are multiples of 4. Code 1 becomes 17 and then 4 * 1 + 64 = 68, where
            // studio10 gives 67. The two formulas must not be exchanged.
            ASSERT_EQ(4 * std::max(toStudio(c) - 16, 0) + 64, a04) << c;
        }
        ASSERT_EQ(src[4 * p + 3], bgrv[4 * p + 3]);
        const int alpha = src[4 * p + 3];
        // Alpha skips the full-to-studio step and is only widened: 255 gives 4 * 239 + 64 = 1020,
        // and anything up to 16 ends at 64.
        ASSERT_EQ(4 * std::max(alpha - 16, 0) + 64, a04l[8 * p + 6] | (a04l[8 * p + 7] << 8));
        const uint32_t w = LE32(&r10l[4 * p]);
        // Red sits in the top ten bits, then green, then blue, and the two lowest bits are padding
        // that must be zero.
        ASSERT_EQ(uint32_t(studio10(src[4 * p + 2])), w >> 22);
        ASSERT_EQ(uint32_t(studio10(src[4 * p + 1])), (w >> 12) & 0x3ff);
        ASSERT_EQ(uint32_t(studio10(src[4 * p + 0])), (w >> 2) & 0x3ff);
        ASSERT_EQ(0u, w & 3);
        const uint32_t x = BE32(&r210[4 * p]);
        // Full range only multiplies by 4, so white ends at 1020 and not at 1023. In this layout
        // the two padding bits are at the top of the word.
        ASSERT_EQ(uint32_t(src[4 * p + 2] * 4), (x >> 20) & 0x3ff);
        ASSERT_EQ(0u, x >> 30);
        // R12l: 12-bit samples R, G, B of pixel p start at bit 36p of the group stream.
        auto sample = [&](int index) {
            // Eight pixels of 36 bits fill one 36-byte group. Pixel 3, sample 1 starts at bit 108
            // + 12 = 120, which is bit 0 of byte 15.
            const int bit = 36 * (p % 8) + 12 * index;
            const uint8_t* g = &r12l[36 * (p / 8)];
            uint32_t v = 0;
            // The sample is gathered bit by bit, lowest first, so samples that straddle a byte
            // boundary need no special case.
            for (int k = 0; k < 12; ++k) v |= uint32_t((g[(bit + k) / 8] >> ((bit + k) % 8)) & 1) << k;
            return int(v);
        };
        ASSERT_EQ(studio12(src[4 * p + 2]), sample(0));
        ASSERT_EQ(studio12(src[4 * p + 1]), sample(1));
        ASSERT_EQ(studio12(src[4 * p + 0]), sample(2));
    }
}

TEST(RangeScaling, StatedValues)
{
    // These pairs are literal numbers, so they stay independent of the formulas used as reference
    // in the sweep above.
    const int toStudio[][2] = {{0, 16}, {1, 17}, {128, 126}, {254, 234}, {255, 235}};
    for (const auto& c : toStudio) {
        auto out = OnePixel(Convert_8BGRA_FULL_To_8BGRA_SMPTE, uint8_t(c[0]), 0, 0, 7);
        EXPECT_EQ(c[1], out[0]) << c[0];
        EXPECT_EQ(7, out[3]);
    }
    const int toFull[][2] = {{0, 0}, {15, 0}, {16, 0}, {17, 1}, {126, 128}, {235, 255}, {236, 255}, {255, 255}};
    for (const auto& c : toFull) {
        auto out = OnePixel(Convert_8BGRA_SMPTE_To_8BGRA_FULL, uint8_t(c[0]), 0, 0, 0);
        EXPECT_EQ(c[1], out[0]) << c[0];
    }
    // Alpha has to pass at both ends of its range. If it were scaled like a colour, 0 would come
    // out as 16.
    EXPECT_EQ(0, OnePixel(Convert_8BGRA_FULL_To_8BGRA_SMPTE, 0, 0, 0, 0)[3]);
    EXPECT_EQ(255, OnePixel(Convert_8BGRA_SMPTE_To_8BGRA_FULL, 0, 0, 0, 255)[3]);
    // Round trips that lose a code.
    EXPECT_EQ(19, OnePixel(Convert_8BGRA_FULL_To_8BGRA_SMPTE, 4, 0, 0, 0)[0]);
    // 19 - 16 = 3, and 3 * 76310 + 32768 = 261698 falls just short of 4 * 65536 = 262144, so the
    // original code 4 comes back as 3.
    EXPECT_EQ(3, OnePixel(Convert_8BGRA_SMPTE_To_8BGRA_FULL, 19, 0, 0, 0)[0]);
    EXPECT_EQ(25, OnePixel(Convert_8BGRA_FULL_To_8BGRA_SMPTE, 11, 0, 0, 0)[0]);
    // Likewise 9 * 76310 + 32768 = 719558 stays below 11 * 65536 = 720896, so 11 comes back as 10.
    EXPECT_EQ(10, OnePixel(Convert_8BGRA_SMPTE_To_8BGRA_FULL, 25, 0, 0, 0)[0]);
    // Depth changes.
    EXPECT_EQ(504u, BE32(OnePixel(Convert_8BGRA_FULL_To_10XRGB_BE_SMPTE, 128, 128, 128, 0).data()) & 0x3ff);
    EXPECT_EQ(940u, BE32(OnePixel(Convert_8BGRA_FULL_To_10XRGB_BE_SMPTE, 255, 255, 255, 0).data()) & 0x3ff);
    EXPECT_EQ(64u, BE32(OnePixel(Convert_8BGRA_FULL_To_10XRGB_BE_SMPTE, 0, 0, 0, 0).data()) & 0x3ff);
    // The low two bits are set although the source alpha is 0, so this format's alpha does not
    // follow the input.
    EXPECT_EQ((1020u << 22) | (1020u << 12) | (1020u << 2) | 3u,
              BE32(OnePixel(Convert_8BGRA_FULL_To_10RGBA_BE_FULL, 255, 255, 255, 0).data()));
    auto a04L = OnePixel(Convert_8BGRA_FULL_To_10BGRA_LE_FULL, 255, 1, 2, 3);
    // Each component is multiplied by 4 and stored low byte first: 255 becomes 1020 = 0x03fc, and
    // G, R, A of 1, 2, 3 become 4, 8, 12.
    EXPECT_EQ((std::vector<uint8_t>{0xfc, 0x03, 4, 0, 8, 0, 12, 0}), std::vector<uint8_t>(a04L.begin(), a04L.begin() + 8));
    auto a04l = OnePixel(Convert_8BGRA_FULL_To_10BGRA_LE_SMPTE, 255, 0, 0, 255);
    EXPECT_EQ(940, a04l[0] | (a04l[1] << 8));
    EXPECT_EQ(1020, a04l[6] | (a04l[7] << 8));
    EXPECT_EQ(64, OnePixel(Convert_8BGRA_FULL_To_10BGRA_LE_SMPTE, 0, 0, 0, 16)[6]);
    // RGBA from BGRA drops alpha to 255; from BGRv it is copied.
    auto rgba = OnePixel(Convert_8BGRA_FULL_To_8RGBA_FULL, 1, 2, 3, 0);
    EXPECT_EQ((std::vector<uint8_t>{3, 2, 1, 255}), std::vector<uint8_t>(rgba.begin(), rgba.begin() + 4));
    EXPECT_EQ(9, OnePixel(Convert_8BGRA_SMPTE_To_8RGBA_FULL, 16, 16, 16, 9)[3]);
    // 12-bit full range white is 4080.
    auto r12 = OnePixel(Convert_8BGRA_FULL_To_12RGBX_BE_FULL, 255, 255, 255, 255);
    // 4080 is 0xFF0. Three such samples fill the 32-bit word from the bottom, so its top byte 0xF0
    // is the low eight bits of the third sample, with four bits still to come.
    EXPECT_EQ(0xF0FF0FF0u, BE32(r12.data()));
    EXPECT_EQ(0xF0u, r12[0]);
}

// ---- RGB to YUV ------------------------------------------------------------------------------

namespace {

// The member order is the byte order in memory, so {255, 0, 0, 0} is pure blue. The brace
// initialisers below depend on it.
struct Px { int b, g, r, a; };

// 4:2:2 chroma from the filtered pixel avg(p, avg(left, right)); left of the first pixel of a
// row is that pixel.
Px Filtered(const std::vector<Px>& row, size_t even)
{
    // Both averages round up, so the nested form is not the same as (l + 2p + r + 2) >> 2. With l
    // = 1 and p = r = 0 it gives 1, where the single step gives 0.
    auto avg = [](int a, int b) { return (a + b + 1) >> 1; };
    const Px& p = row[even];
    const Px& l = even == 0 ? row[0] : row[even - 1];
    // The right neighbour is read without a check, so the index must be even and the row must have
    // an even number of pixels.
    const Px& r = row[even + 1];
    return {avg(p.b, avg(l.b, r.b)), avg(p.g, avg(l.g, r.g)), avg(p.r, avg(l.r, r.r)), 0};
}

std::vector<Px> RandomRow(std::mt19937& rng, size_t n)
{
    // The generator comes in by reference, so successive calls continue one sequence and yield
    // different rows, while the fixed seeds in the tests keep a run repeatable.
    std::uniform_int_distribution<int> d(0, 255);
    std::vector<Px> row(n);
    for (Px& p : row) p = {d(rng), d(rng), d(rng), d(rng)};
    // Corners of the cube too.
    if (n > 4) { row[1] = {255, 255, 255, 255}; row[2] = {0, 0, 0, 0}; row[3] = {255, 0, 255, 128}; }
    return row;
}

std::vector<uint8_t> Bytes(const std::vector<Px>& row)
{
    std::vector<uint8_t> v;
    for (const Px& p : row) v.insert(v.end(), {uint8_t(p.b), uint8_t(p.g), uint8_t(p.r), uint8_t(p.a)});
    return v;
}

}  // namespace

TEST(RGBToYUV, AY10MatchesTheReferenceOnRandomRows)
{
    struct { ConversionFunction f; RGB2YUVRows q; } cases[] = {
        {Convert_8BGRA_FULL_To_10YUVA422_BE_SMPTE_SD, ComputerRange601::RGB2YUV()},
        {Convert_8BGRA_FULL_To_10YUVA422_BE_SMPTE_HD, ComputerRange709::RGB2YUV()}};
    std::mt19937 rng(7);
    for (auto& c : cases) {
        // 2, 6 and 130 are not multiples of four, so the rows also end in the middle of a 4-pixel
        // block.
        for (size_t n : {2u, 4u, 6u, 64u, 130u}) {
            auto row = RandomRow(rng, n);
            auto out = Convert(c.f, Bytes(row), uint32_t(n), 1, uint32_t(4 * n));
            for (size_t i = 0; i < n; ++i) {
                const Px& p = row[i];
                // The 8-bit input is widened by 4 and the sum is floored, not rounded. White with
                // the Rec.601 rows gives 28141 * 1020 >> 15 = 875, so luma 939, while the Rec.709
                // sum of 28142 just reaches 876 and gives 940.
                const int y = 64 + int((int64_t(c.q.q[0][0]) * 4 * p.r + int64_t(c.q.q[0][1]) * 4 * p.g + int64_t(c.q.q[0][2]) * 4 * p.b) >> 15);
                // Both pixels of a pair take their chroma from the filtered even pixel. The even
                // one carries Cb (row 1) and the odd one Cr (row 2).
                const Px f = Filtered(row, i & ~size_t(1));
                const int* q = c.q.q[(i & 1) ? 2 : 1];
                const int ch = 512 + int((int64_t(q[0]) * 4 * f.r + int64_t(q[1]) * 4 * f.g + int64_t(q[2]) * 4 * f.b) >> 15);
                // Alpha is scaled by about 876/1023 and floored: 1020 * 56119 >> 16 = 873, so
                // opaque becomes 937. The result stays within 64 to 937 and needs no clamp.
                const int a = 64 + int((int64_t(4) * p.a * 56119) >> 16);
                const uint32_t w = BE32(&out[4 * i]);
                ASSERT_EQ(uint32_t(std::clamp(y, 0, 1023)), w & 0x3ff) << n << " " << i;
                ASSERT_EQ(uint32_t(std::clamp(ch, 0, 1023)), (w >> 10) & 0x3ff) << n << " " << i;
                ASSERT_EQ(uint32_t(a), (w >> 20) & 0x3ff);
                ASSERT_EQ(0u, w >> 30);
            }
        }
    }
}

TEST(RGBToYUV, AY10StatedValues)
{
    // Opaque white: luma 939 (Rec.601) or 940 (Rec.709), alpha 937 (deliberate, stills rely on it).
    uint32_t sd = BE32(OnePixel(Convert_8BGRA_FULL_To_10YUVA422_BE_SMPTE_SD, 255, 255, 255, 255).data());
    EXPECT_EQ(939u, sd & 0x3ff);
    EXPECT_EQ(512u, (sd >> 10) & 0x3ff);
    // There is no mask here, so the check also covers the two top bits, which have to be zero.
    EXPECT_EQ(937u, sd >> 20);
    uint32_t hd = BE32(OnePixel(Convert_8BGRA_FULL_To_10YUVA422_BE_SMPTE_HD, 255, 255, 255, 255).data());
    EXPECT_EQ(940u, hd & 0x3ff);
    uint32_t black = BE32(OnePixel(Convert_8BGRA_FULL_To_10YUVA422_BE_SMPTE_SD, 0, 0, 0, 0).data());
    EXPECT_EQ(64u, black & 0x3ff);
    EXPECT_EQ(64u, black >> 20);
    EXPECT_EQ(502u, BE32(OnePixel(Convert_8BGRA_FULL_To_10YUVA422_BE_SMPTE_SD, 0, 0, 0, 128).data()) >> 20);
    // PrecisionFlag 1 adds the rounding terms: white luma 940, alpha unchanged.
    BGRAv8_TO_YUVA<ComputerRange601, 1> rounded;
    Block<2> b{};
    for (auto& p : b.px) { p[0] = p[1] = p[2] = p[3] = 255; }
    rounded.run(nullptr, b, nullptr);
    // The added half moves the sum 28141 * 1020 = 28703820 past 876 * 32768 = 28704768, so luma
    // goes from 939 to 940.
    EXPECT_EQ(940, b.y[0]);
    EXPECT_EQ(937, b.a[0]);
}

TEST(RGBToYUV, ChromaFilterAcrossBlocksAndRowStarts)
{
    // Row of 8 pixels through the 4-pixel ay10 chain: pixel 4's chroma (first pixel of block 2)
    // uses pixel 3 as its left neighbour, exactly as one long row would.
    std::vector<Px> row = {{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 255},
                           {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}};
    auto out = Convert(Convert_8BGRA_FULL_To_10YUVA422_BE_SMPTE_SD, Bytes(row), 8, 1, 32);
    const Px f = Filtered(row, 4);
    // The left neighbour is 255 and the right one 0, so the inner average is 128, and averaging
    // that with the pixel's own 0 gives 64.
    EXPECT_EQ(64, f.b);
    const RGB2YUVRows q = ComputerRange601::RGB2YUV();
    const int cb = 512 + int((int64_t(q.q[1][0]) * 4 * f.r + int64_t(q.q[1][1]) * 4 * f.g + int64_t(q.q[1][2]) * 4 * f.b) >> 15);
    EXPECT_EQ(uint32_t(cb), (BE32(&out[16]) >> 10) & 0x3ff);
    // Two rows: the second row's first pair does not see the first row's last pixel.
    std::vector<Px> two = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {255, 0, 0, 0},
                           {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    auto o2 = Convert(Convert_8BGRA_FULL_To_10YUVA422_BE_SMPTE_SD, Bytes(two), 4, 2, 16);
    // If the blue pixel ending row one leaked in, the filtered blue would be 64 and Cb would be
    // 512 + (14392 * 256 >> 15) = 624.
    EXPECT_EQ(512u, (BE32(&o2[16]) >> 10) & 0x3ff);
}

TEST(RGBToYUV, UYVYComponentMatchesTheReference)
{
    // 8 -> 8 with the ComputerRange policies (PrecisionFlag 1): every luma code on a grey ramp
    // and random rows, through the component directly.
    std::mt19937 rng(3);
    auto check = [&](auto component, const RGB2YUVRows& q) {
        for (int trial = 0; trial < 20; ++trial) {
            auto row = RandomRow(rng, 16);
            // The component carries the last pixel of one block over as left neighbour for the
            // next. It is therefore reset once per row and not between the two blocks, matching
            // Filtered, which looks back across the block border.
            component.resetRow();
            for (int blk = 0; blk < 2; ++blk) {
                Block<8> b{};
                for (int i = 0; i < 8; ++i) {
                    const Px& p = row[8 * blk + i];
                    b.px[i][kB] = p.b; b.px[i][kG] = p.g; b.px[i][kR] = p.r; b.px[i][kA] = p.a;
                }
                component.run(nullptr, b, nullptr);
                for (int i = 0; i < 8; ++i) {
                    const Px& p = row[8 * blk + i];
                    // With rounding, white gives (28141 * 255 + 16384) >> 15 = 219, plus 16 is
                    // 235.
                    const int y = int((int64_t(q.q[0][0]) * p.r + int64_t(q.q[0][1]) * p.g + int64_t(q.q[0][2]) * p.b + 16384) >> 15) + 16;
                    ASSERT_EQ(y, b.y[i]);
                }
                for (int k = 0; k < 4; ++k) {
                    // One Cb and one Cr belong to two pixels, so eight pixels yield four of each,
                    // taken at the even positions.
                    const Px f = Filtered(row, size_t(8 * blk + 2 * k));
                    const int cb = int((int64_t(q.q[1][0]) * f.r + int64_t(q.q[1][1]) * f.g + int64_t(q.q[1][2]) * f.b + 16384) >> 15) + 128;
                    const int cr = int((int64_t(q.q[2][0]) * f.r + int64_t(q.q[2][1]) * f.g + int64_t(q.q[2][2]) * f.b + 16384) >> 15) + 128;
                    ASSERT_EQ(cb, b.cb[k]);
                    ASSERT_EQ(cr, b.cr[k]);
                }
            }
        }
    };
    check(BGRAv8_TO_UYVYv8<ComputerRange601, 8, 8, 1, 0>{}, ComputerRange601::RGB2YUV());
    check(BGRAv8_TO_UYVYv8<ComputerRange709, 8, 8, 1, 0>{}, ComputerRange709::RGB2YUV());
    check(BGRAv8_TO_UYVYv8<ComputerRange2020, 8, 8, 1, 0>{}, ComputerRange2020::RGB2YUV());
    // White through ComputerRange601 gives Y 235 and neutral chroma.
    BGRAv8_TO_UYVYv8<ComputerRange601, 8, 8, 1, 0> c;
    Block<2> w{};
    for (auto& p : w.px) p[0] = p[1] = p[2] = 255;
    c.run(nullptr, w, nullptr);
    EXPECT_EQ(235, w.y[0]);
    // The Rec.601 chroma rows sum to 3, so white contributes only 765, which rounds to 0 and
    // leaves exactly 128.
    EXPECT_EQ(128, w.cb[0]);
    EXPECT_EQ(128, w.cr[0]);
}

TEST(RGBToYUV, StudioPoliciesAndBitDepths)
{
    // 10-bit studio (940, 940, 940) with StudioRange601, 10 -> 8: Y 235, chroma 128; black Y 16.
    BGRAv8_TO_UYVYv8<StudioRange601, 10, 8, 1, 0> s;
    Block<2> b{};
    for (auto& p : b.px) p[0] = p[1] = p[2] = 940;
    s.run(nullptr, b, nullptr);
    EXPECT_EQ(235, b.y[0]);
    EXPECT_EQ(128, b.cb[0]);
    for (auto& p : b.px) p[0] = p[1] = p[2] = 64;
    s.resetRow();
    s.run(nullptr, b, nullptr);
    EXPECT_EQ(16, b.y[1]);
    // (1023, 1023, 0) as R, G, B: Cb = -3 before the packer clamps it.
    for (auto& p : b.px) { p[kR] = 1023; p[kG] = 1023; p[kB] = 0; }
    // Without the reset the 64s of the previous run would be filtered in as the left neighbour of
    // pixel 0 and change its Cb.
    s.resetRow();
    s.run(nullptr, b, nullptr);
    EXPECT_EQ(-3, b.cb[0]);
    // The 8 -> 10 instance applies the 10-bit rows to 8-bit values: white gives 937.
    BGRAv8_TO_UYVYv8<FullRange601<10>, 8, 10, 1, 0> up;
    for (auto& p : b.px) p[0] = p[1] = p[2] = 255;
    up.run(nullptr, b, nullptr);
    // The 10-bit luma row sums to 28060, and 28060 * 255 / 8192 is about 873.4, giving 873 + 64 =
    // 937. White stops short of 940 because 255 widened by 4 is 1020, while those rows are scaled
    // for 1023.
    EXPECT_EQ(937, b.y[0]);
}

// ---- YUV to RGB ------------------------------------------------------------------------------

TEST(YUVToRGB, StudioGreyFollowsLumaAndClamps)
{
    UYVY444v8_TO_RGBv4<StudioRange709, 10, 10, 1> c;
    for (int y = 0; y < 1024; ++y) {
        int32_t out[4] = {};
        c.pixel(y, 512, 512, out);
        // Neutral chroma adds nothing, so all three channels have to return the luma code itself,
        // held to 64 to 940.
        const int expect = std::clamp(y, 64, 940);
        ASSERT_EQ(expect, out[kR]) << y;
        ASSERT_EQ(expect, out[kG]) << y;
        ASSERT_EQ(expect, out[kB]) << y;
    }
    // 8 -> 8 studio: a reference from the formula over every Cb, Cr at one luma.
    UYVY444v8_TO_RGBv4<StudioRange601, 8, 8, 1> e;
    const YUV2RGBRows k = StudioRange601::YUV2RGB();
    // This is a right shift that rounds to nearest by adding half of the divisor first.
    auto t = [](int64_t q, int d, int s) { return int((q * d + (int64_t(1) << (s - 1))) >> s); };
    for (int cb = 0; cb < 256; ++cb)
        for (int cr = 0; cr < 256; cr += 5) {
            // All terms are brought to six fraction bits before they are added. Red and green
            // coefficients have 14 bits and shift by 8, the blue one has 13 and shifts by 7.
            const int Y = 120, u = cb - 128, v = cr - 128, L = Y << 6;
            int32_t out[4] = {};
            e.pixel(Y, cb, cr, out);
            ASSERT_EQ(std::clamp((L + t(k.rCr, v, 8) + 32) >> 6, 16, 235), out[kR]);
            // The two green products are rounded separately before the sum. Two products of 128
            // give 1 + 1 = 2 this way, but only 1 if they were added first, so the order matters
            // for an exact match.
            ASSERT_EQ(std::clamp((L + t(k.gCb, u, 8) + t(k.gCr, v, 8) + 32) >> 6, 16, 235), out[kG]);
            ASSERT_EQ(std::clamp((L + t(k.bCb, u, 7) + 32) >> 6, 16, 235), out[kB]);
        }
}

TEST(YUVToRGB, ComputerRangeWithAlpha)
{
    YUVA_TO_BGRAv8<ComputerRange601, 0, 0> c;
    Block<2> b{};
    b.y[0] = b.y[1] = 940;
    b.u[0] = b.u[1] = b.v[0] = b.v[1] = 512;
    b.a[0] = 940;
    // 937 is what the forward conversion produces for opaque alpha, so it has to return to 255
    // just like the nominal 940.
    b.a[1] = 937;
    c.run(nullptr, b, nullptr);
    EXPECT_EQ(255, b.px[0][kR]);
    EXPECT_EQ(255, b.px[1][kB]);
    EXPECT_EQ(255, b.px[0][kA]);
    EXPECT_EQ(255, b.px[1][kA]);
    b.y[0] = 502;
    b.a[0] = 100;
    b.a[1] = 67;
    c.run(nullptr, b, nullptr);
    // Green and blue differ for a nominally neutral pixel because code 512 counts as half a step
    // above centre. The green sum is 16776327, just under 128 * 131072 = 16777216, so it floors to
    // 127, while the blue sum reaches 128.
    EXPECT_EQ(127, b.px[0][kG]);
    EXPECT_EQ(128, b.px[0][kB]);
    EXPECT_EQ(11, b.px[0][kA]);
    EXPECT_EQ(1, b.px[1][kA]);
    using Alpha = YUVA_TO_BGRAv8<ComputerRange601, 0, 0>;
    EXPECT_EQ(127, Alpha::alpha8(500));
    EXPECT_EQ(0, Alpha::alpha8(64));
    EXPECT_EQ(255, Alpha::alpha8(1023));
    // Each code is read as the middle of its span and every colour rounds to nearest from one
    // sum, alike for even and odd pixels: a reference from the formulas.
    const YUV2RGBRows k = ComputerRange601::YUV2RGB();
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> d(0, 1023);
    for (int n = 0; n < 20000; ++n) {
        const int Y = d(rng), Cb = d(rng), Cr = d(rng);
        // Everything is doubled so that the half-code offset stays an integer. The shift of 17
        // below is 14 coefficient bits, one for the doubling and two for going from 10 to 8 bits.
        // Blue has one coefficient bit fewer and shifts by 16.
        const int64_t y = 2 * (Y - 64) + 1, u = 2 * (Cb - 512) + 1, v = 2 * (Cr - 512) + 1;
        auto fl = [](int64_t a, int s) { return int(a >> s); };
        Block<2> pair{};
        // Both pixels get the same codes, so a difference between the even and the odd path fails
        // against the one reference.
        for (unsigned i : {0u, 1u}) {
            pair.y[i] = Y;
            pair.u[i] = Cb;
            pair.v[i] = Cr;
        }
        c.run(nullptr, pair, nullptr);
        for (const int32_t* out : pair.px) {
            ASSERT_EQ(std::clamp(fl(k.ky * y + k.rCr * v + 65536, 17), 0, 255), out[kR]);
            ASSERT_EQ(std::clamp(fl(k.ky * y + k.gCb * u + k.gCr * v + 65536, 17), 0, 255), out[kG]);
            ASSERT_EQ(std::clamp(fl(k.kyB * y + k.bCb * u + 32768, 16), 0, 255), out[kB]);
        }
    }
}

// ---- Transfer characteristic and matrices ----------------------------------------------------

namespace {
// These are the constants at full precision: kAlpha is 1 + 5.5 * kBeta, and the linear and power
// segments meet at kBeta without a step. Shortened values would break the exact table comparison
// below.
const double kAlpha = 1.09929682680944;
const double kBeta = 0.018053968510807;
}

TEST(Rec709Transfer, TablesEqualTheFormulaInDouble)
{
    for (int v = 0; v < 256; ++v) {
        const double V = v / 255.0;
        // The switch lies at 4.5 * kBeta = 0.0812, or 20.7 on the 8-bit scale, so codes 0 to 20
        // are linear and 21 upwards use the power curve.
        const double L = V < 4.5 * kBeta ? V / 4.5 : std::pow((V + (kAlpha - 1)) / kAlpha, 1 / 0.45);
        // Equality is exact: an entry has to be computed in double and rounded to float once at
        // the end.
        ASSERT_EQ(float(L), kRec709OETFToLinear8[v]) << v;
    }
    // Index 1279 stands for linear 1.0, so the divisor is one less than the number of entries.
    for (int i = 0; i < 1280; ++i) {
        const double L = i / 1279.0;
        const double x = L < kBeta ? 255 * (4.5 * L) : 255 * (kAlpha * std::pow(L, 0.45) - (kAlpha - 1));
        ASSERT_EQ(float(x), kRec709OETFFromLinear8[i]) << i;
    }
    EXPECT_FLOAT_EQ(0.00087145972f, kRec709OETFToLinear8[1]);
    EXPECT_FLOAT_EQ(0.89718533f, kRec709OETFFromLinear8[1]);
    EXPECT_FLOAT_EQ(8.97185326f, kRec709OETFFromLinear8[10]);
    EXPECT_EQ(255.0f, kRec709OETFFromLinear8[1279]);
    EXPECT_EQ(1279, kRec709OETFFromLinear8IdxMax);
}

TEST(Rec709Transfer, EightBitInterpolationReference)
{
    // Reference from the stated steps over a dense sweep of linear values, ties included.
    auto reference = [](float l) {
        float x = std::min(std::max(l, 0.0f), 1.0f) * 1279.0f;
        x = std::min(std::max(x, 0.0f), 1279.0f);
        // nearbyint sends ties to the even integer in the default rounding mode, so x = 10.5 gives
        // j = 10 while 11.5 gives 12.
        const int i = int(x), j = int(std::nearbyint(x));
        const float f = x - float(i);
        // Blending happens only when x rounds up. Below the midpoint the lower entry is used
        // unchanged, so the curve has a jump at the midpoint and is not a plain linear
        // interpolation.
        const float value = j == i ? kRec709OETFFromLinear8[i]
                                   : f * kRec709OETFFromLinear8[j] + (1.0f - f) * kRec709OETFFromLinear8[i];
        return int(std::nearbyint(value));
    };
    // Sixteen steps per table interval hit each midpoint exactly in principle, and the 100 extra
    // steps at either end exercise the clamps.
    for (int n = -100; n <= 1279 * 16 + 100; ++n) {
        const float l = float(n) / (1279.0f * 16.0f);
        ASSERT_EQ(reference(l), Rec709OETF8FromLinear(l)) << n;
    }
    // x = 10.4 gives round(T[10]) = 9, 10.6 blends to 9.51 -> 10, 10.5 stays on T[10].
    EXPECT_EQ(9, Rec709OETF8FromLinear(10.4f / 1279.0f));
    EXPECT_EQ(10, Rec709OETF8FromLinear(10.6f / 1279.0f));
    EXPECT_EQ(9, Rec709OETF8FromLinear(10.5f / 1279.0f));
    EXPECT_EQ(0, Rec709OETF8FromLinear(-1.0f));
    EXPECT_EQ(255, Rec709OETF8FromLinear(1.5f));
    // NaN is tested apart from the sweep because std::max(l, 0.0f) in the reference would return
    // the NaN, and converting that to int is undefined.
    EXPECT_EQ(0, Rec709OETF8FromLinear(std::nanf("")));
}

TEST(Rec709Transfer, TenBitPolynomials)
{
    EXPECT_EQ(0.0, Rec709OETF10Inverse(0.0));
    EXPECT_NEAR(83.0 / 1023.0 / 4.5, Rec709OETF10Inverse(83.0), 1e-15);  // linear segment
    // The segment switch falls at 0.0812 * 1023 = 83.1, so 83 is the last linear code and 84 the
    // first on the curve.
    for (int c = 84; c < 1024; c += 7) {
        const double V = c / 1023.0;
        const double L = std::pow((V + (kAlpha - 1)) / kAlpha, 1 / 0.45);
        ASSERT_NEAR(L, Rec709OETF10Inverse(c), 5e-5) << c;
        // An error below a quarter code means that rounding to nearest brings each tested code
        // back to itself.
        ASSERT_NEAR(double(c), Rec709OETF10Forward(Rec709OETF10Inverse(c)), 0.25) << c;
    }
    EXPECT_EQ(1023.0, std::nearbyint(Rec709OETF10Forward(1.0)));
    // Negative input stays negative, so this function does not clamp and its callers must reckon
    // with results outside the code range.
    EXPECT_LT(Rec709OETF10Forward(-0.01), 0.0);
}

namespace {
// RGB-to-XYZ from chromaticities as stated: double precision, solve, round to float.
void RgbToXyz(const Chromaticity& r, const Chromaticity& g, const Chromaticity& b, double out[3][3])
{
    const Chromaticity* p[3] = {&r, &g, &b};
    double P[3][3];
    for (int k = 0; k < 3; ++k) {
        // Each column is one primary scaled to Y = 1, so a chromaticity with y = 0 cannot be used
        // here.
        P[0][k] = double(p[k]->x) / p[k]->y;
        P[1][k] = 1.0;
        P[2][k] = double(p[k]->z) / p[k]->y;
    }
    const double W[3] = {double(kWhiteD65.x) / kWhiteD65.y, 1.0, double(kWhiteD65.z) / kWhiteD65.y};
    auto det3 = [](double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det3(P);
    double S[3];
    for (int k = 0; k < 3; ++k) {
        double M[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) M[i][j] = j == k ? W[i] : P[i][j];
        // Cramer's rule: replacing column k by the white point and dividing by the determinant of
        // P gives the gain of primary k. With these gains RGB (1, 1, 1) maps exactly onto the
        // white point.
        S[k] = det3(M) / d;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = float(P[i][j] * S[j]);
}
}  // namespace

TEST(ColourSpaceMatrices, ComputedMatricesFollowFromTheChromaticities)
{
    double xyz709[3][3], xyz2020[3][3];
    RgbToXyz(kPriR709, kPriG709, kPriB709, xyz709);
    RgbToXyz(kPriR2020, kPriG2020, kPriB2020, xyz2020);
    for (int i = 0; i < 9; ++i) {
        // The matrices are flat and row-major, so element 5 is row 1, column 2.
        EXPECT_NEAR(RGB_709_TO_XYZ::get()[i], xyz709[i / 3][i % 3], 2e-7) << i;
        EXPECT_NEAR(RGB_2020_TO_XYZ::get()[i], xyz2020[i / 3][i % 3], 2e-7) << i;
    }
    // RGB_709_TO_2020 = XYZ_TO_RGB_2020 * RGB_709_TO_XYZ in single precision, stated association.
    const float* X = XYZ_TO_RGB_2020::get();
    const float* R = RGB_709_TO_XYZ::get();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Float addition is not associative, so the products are kept as single-precision
            // values and added as (a + b) + c.
            const float a = X[3 * i] * R[j];
            const float b = X[3 * i + 1] * R[3 + j];
            const float c = X[3 * i + 2] * R[6 + j];
            EXPECT_NEAR((a + b) + c, RGB_709_TO_2020::get()[3 * i + j], 3e-7);
        }
}

TEST(ColourSpaceConversion, EightBitStatedResults)
{
    struct Case { ConversionFunction f; int r, g, b; int er, eg, eb; uint32_t height; };
    // White and grey stay put because the spaces share a white point. A Rec.709 primary lies
    // inside Rec.2020 and gets a share of the other channels, while a Rec.2020 primary lies
    // outside Rec.709 and is clipped back to 255 and 0.
    const Case cases[] = {
        {Convert_8BGRA_FULL_709_To_8BGRA_FULL_2020, 0, 0, 0, 0, 0, 0, 1},
        {Convert_8BGRA_FULL_709_To_8BGRA_FULL_2020, 255, 255, 255, 255, 255, 255, 1},
        {Convert_8BGRA_FULL_709_To_8BGRA_FULL_2020, 255, 0, 0, 202, 59, 19, 1},
        {Convert_8BGRA_FULL_709_To_8BGRA_FULL_2020, 0, 255, 0, 145, 245, 69, 1},
        {Convert_8BGRA_FULL_709_To_8BGRA_FULL_2020, 0, 0, 255, 43, 13, 241, 1},
        {Convert_8BGRA_FULL_709_To_8BGRA_FULL_2020, 128, 128, 128, 128, 128, 128, 1},
        {Convert_8BGRA_FULL_709_To_8BGRA_FULL_2020, 1, 1, 1, 1, 1, 1, 1},
        {Convert_8BGRA_FULL_601_To_8BGRA_FULL_709, 0, 255, 0, 0, 255, 13, 576},
        {Convert_8BGRA_FULL_601_To_8BGRA_FULL_709, 0, 0, 255, 0, 0, 253, 576},
        {Convert_8BGRA_FULL_601_To_8BGRA_FULL_709, 255, 0, 0, 247, 20, 0, 480},
        {Convert_8BGRA_FULL_709_To_8BGRA_FULL_601, 255, 0, 0, 255, 0, 2, 486},
        {Convert_8BGRA_FULL_2020_To_8BGRA_FULL_709, 255, 0, 0, 255, 0, 0, 1},
        {Convert_8BGRA_FULL_2020_To_8BGRA_FULL_709, 0, 255, 0, 0, 255, 0, 1},
        {Convert_8BGRA_FULL_2020_To_8BGRA_FULL_709, 0, 0, 255, 0, 0, 255, 1},
    };
    for (const Case& c : cases) {
        // The cases list R, G, B, but OnePixel takes B, G, R, and the results are read back in the
        // same order, with red at p[2].
        auto out = OnePixel(c.f, uint8_t(c.b), uint8_t(c.g), uint8_t(c.r), 77, c.height);
        // Only the first and the last row are checked: for height 576 the loop visits 0 and 575. A
        // height of 1 needs the step of 1, since a step of 0 would never end.
        for (uint32_t row = 0; row < c.height; row += c.height > 1 ? c.height - 1 : 1) {
            const uint8_t* p = &out[64 * row];
            EXPECT_EQ(c.er, p[2]) << c.r << "," << c.g << "," << c.b;
            EXPECT_EQ(c.eg, p[1]) << c.r << "," << c.g << "," << c.b;
            EXPECT_EQ(c.eb, p[0]) << c.r << "," << c.g << "," << c.b;
            EXPECT_EQ(77, p[3]);
        }
    }
}

TEST(ColourSpaceConversion, Rec601MatrixFollowsTheFrameHeight)
{
    for (ConversionFunction f : {Convert_8BGRA_FULL_601_To_8BGRA_FULL_709, Convert_8BGRA_FULL_709_To_8BGRA_FULL_601}) {
        auto pal = OnePixel(f, 0, 0, 255, 255, 576);
        // The neighbours 575 and 577 show that the special matrix belongs to exactly 576 rows and
        // not to a range around it.
        for (uint32_t h : {480u, 486u, 1080u, 575u, 577u}) {
            auto ntsc = OnePixel(f, 0, 0, 255, 255, h);
            EXPECT_NE(std::vector<uint8_t>(pal.begin(), pal.begin() + 3), std::vector<uint8_t>(ntsc.begin(), ntsc.begin() + 3)) << h;
        }
    }
}

TEST(ColourSpaceConversion, EveryCodeThroughTheComponentMatchesAReference)
{
    // Every 8-bit code on each channel through COLOURSPACE_CONV_BGRAv8 with RGB_709_TO_2020,
    // against the stated association written out in the test.
    ColourSpace8<RGB_709_TO_2020> cs;
    const float* m = RGB_709_TO_2020::get();
    for (int v = 0; v < 256; ++v) {
        Block<4> b{};
        // The first three pixels vary one channel at a time, in B, G, R order. The fourth mixes
        // all three, so the order of the additions has an effect as well.
        const int pix[4][3] = {{v, 0, 0}, {0, v, 0}, {0, 0, v}, {v, 255 - v, v / 2}};
        for (int i = 0; i < 4; ++i) {
            b.px[i][kB] = pix[i][0]; b.px[i][kG] = pix[i][1]; b.px[i][kR] = pix[i][2]; b.px[i][kA] = v;
        }
        cs.run(nullptr, b, nullptr);
        for (int i = 0; i < 4; ++i) {
            const float B = kRec709OETFToLinear8[pix[i][0]], G = kRec709OETFToLinear8[pix[i][1]], R = kRec709OETFToLinear8[pix[i][2]];
            // Matrix rows are in R, G, B order, so row c has to be matched with its lane in the
            // pixel.
            const int lanes[3] = {kR, kG, kB};
            for (int c = 0; c < 3; ++c) {
                const float gr = G * m[3 * c + 1];
                const float rr = R * m[3 * c];
                // Green and red are added first and blue last. The comparison is exact, so another
                // order could differ by one code near a rounding edge.
                const float s = gr + rr;
                const float br = B * m[3 * c + 2];
                ASSERT_EQ(Rec709OETF8FromLinear(br + s), b.px[i][lanes[c]]) << v;
            }
            ASSERT_EQ(v, b.px[i][kA]);
        }
    }
}

TEST(ColourSpaceConversion, TenBitComponentKeepsGreyEndsAndAlpha)
{
    COLOURSPACE_CONV_BGRAv8<Rec709OETF<10, 1>, RGB_709_TO_2020, Rec709OETF<10, 1>> cs;
    Block<2> b{};
    b.px[0][kB] = b.px[0][kG] = b.px[0][kR] = 0;
    b.px[1][kB] = b.px[1][kG] = b.px[1][kR] = 1023;
    // 1500 lies beyond the 10-bit maximum, so getting it back shows that alpha is neither clamped
    // nor sent through the transfer curve.
    b.px[0][kA] = 1500;
    b.px[1][kA] = 3;
    cs.run(nullptr, b, nullptr);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(0, b.px[0][c]);
        EXPECT_EQ(1023, b.px[1][c]);
    }
    EXPECT_EQ(1500, b.px[0][kA]);
    EXPECT_EQ(3, b.px[1][kA]);
}
