// Stated arithmetic of the converters from 8-bit sources, one case table per family, and the
// constants and stages these families share with the pixel core.
#include <gtest/gtest.h>

#include <cmath>

#include "Colorspace.h"
#include "Components8.h"
#include "ConvertFrom8BGRA.h"
#include "Fixtures8Bit.h"

using namespace Vyn::PixelConversion;
using namespace Vyn::PixelConversion::test8;

namespace {

// One "ay10" pixel: alpha, one chroma sample and luma, 10 bits each. Chroma alternates along the
// row, Cb on even pixels and Cr on odd ones.
struct Ay10 { uint32_t a, c, y; };
Ay10 SplitAy10(const uint8_t* p)
{
    // The word is big-endian with its top two bits unused, so every field is masked after the
    // shift.
    const uint32_t w = BE32(p);
    return {(w >> 20) & 0x3ff, (w >> 10) & 0x3ff, w & 0x3ff};
}
// The repeated unit is whatever byte group the caller passes: one pixel for RGB sources, but a
// four-byte group of two pixels for "2vuy" and "YUY2", where the count is then half the number of
// pixels.
std::vector<uint8_t> Repeat(std::vector<uint8_t> pixel, uint32_t count)
{
    std::vector<uint8_t> v;
    for (uint32_t i = 0; i < count; ++i) v.insert(v.end(), pixel.begin(), pixel.end());
    return v;
}
// v210 samples of one row in stream order Cb0 Y0 Cr0 Y1 Cb2 Y2 ...
std::vector<uint32_t> V210Samples(const std::vector<uint8_t>& row)
{
    std::vector<uint32_t> s;
    // Each little-endian word yields three samples from the lowest bits up, so a 128-byte row
    // gives 96. Writing the bound as i + 4 <= size avoids unsigned wrap-around on an empty row.
    for (size_t i = 0; i + 4 <= row.size(); i += 4) {
        const uint32_t w = LE32(&row[i]);
        s.insert(s.end(), {w & 0x3ff, (w >> 10) & 0x3ff, (w >> 20) & 0x3ff});
    }
    return s;
}

}  // namespace

// ---- "BGRX" and "RGBA" to "ay10" ---------------------------------------------------------------

TEST(From8RGBToAy10, Cases)
{
    // cEven is the Cb code and cOdd the Cr code. The expected codes belong to this family alone:
    // SD red is 325, 360, 959 here, while YCbCrCases expects 326, 361, 960 for the same red in
    // "v210".
    struct Case { const char* what; ConversionFunction f; std::vector<uint8_t> pixel; uint32_t y, cEven, cOdd, a; };
    const Case cases[] = {
        {"white SD", Convert_8BGRX_FULL_To_10YUVA422_BE_SMPTE_SD, {255, 255, 255, 0}, 939, 512, 512, 937},
        {"white HD", Convert_8BGRX_FULL_To_10YUVA422_BE_SMPTE_HD, {255, 255, 255, 17}, 940, 512, 512, 937},
        {"black SD", Convert_8BGRX_FULL_To_10YUVA422_BE_SMPTE_SD, {0, 0, 0, 0}, 64, 512, 512, 937},
        {"red SD", Convert_8BGRX_FULL_To_10YUVA422_BE_SMPTE_SD, {0, 0, 255, 0}, 325, 360, 959, 937},
        {"red HD", Convert_8BGRX_FULL_To_10YUVA422_BE_SMPTE_HD, {0, 0, 255, 0}, 250, 409, 959, 937},
        {"RGBA red SD", Convert_8RGBA_FULL_To_10YUVA422_BE_SMPTE_SD, {255, 0, 0, 255}, 325, 360, 959, 937},
        {"RGBA red HD", Convert_8RGBA_FULL_To_10YUVA422_BE_SMPTE_HD, {255, 0, 0, 128}, 250, 409, 959, 502},
    };
    for (const Case& c : cases) {
        // A row of one colour leaves the chroma filter nothing to mix, so the table states the
        // result of the matrix alone. AlphaAndPreFilter covers the filter.
        const uint32_t w = 8;
        // Both source layouts take four bytes a pixel, so one source format serves the whole
        // table; the channel order comes from the converter in c.f.
        auto out = Convert(c.f, kPixelFormat_RGBA, kPixelFormat_ay10, Repeat(c.pixel, w), w, 1);
        for (uint32_t i = 0; i < w; ++i) {
            const Ay10 s = SplitAy10(&out[4 * i]);
            EXPECT_EQ(c.y, s.y) << c.what << " pixel " << i;
            EXPECT_EQ(i % 2 ? c.cOdd : c.cEven, s.c) << c.what << " pixel " << i;
            EXPECT_EQ(c.a, s.a) << c.what << " pixel " << i;
        }
    }
    // The stored bytes of white.
    auto sd = Convert(Convert_8BGRX_FULL_To_10YUVA422_BE_SMPTE_SD, kPixelFormat_BGRX, kPixelFormat_ay10, Repeat({255, 255, 255, 0}, 2), 2, 1);
    // Read as a word, 0x3A9803AB is alpha 0x3A9 = 937, Cb 0x200 = 512 and luma 0x3AB = 939. HD
    // white differs only in the last byte, because its luma is 940.
    EXPECT_EQ((std::vector<uint8_t>{0x3A, 0x98, 0x03, 0xAB}), std::vector<uint8_t>(sd.begin(), sd.begin() + 4));
    auto hd = Convert(Convert_8BGRX_FULL_To_10YUVA422_BE_SMPTE_HD, kPixelFormat_BGRX, kPixelFormat_ay10, Repeat({255, 255, 255, 0}, 2), 2, 1);
    EXPECT_EQ((std::vector<uint8_t>{0x3A, 0x98, 0x03, 0xAC}), std::vector<uint8_t>(hd.begin(), hd.begin() + 4));
}

TEST(From8RGBToAy10, AlphaAndPreFilter)
{
    const uint8_t alphas[] = {0, 1, 128, 254, 255};
    // The codes agree with 64 + 873a / 255, rounded: alpha 1 gives 67.4 and 67, alpha 128 gives
    // 502.2 and 502, alpha 254 gives 933.6 and 934.
    const uint32_t expect[] = {64, 67, 502, 934, 937};
    std::vector<uint8_t> img;
    for (uint8_t a : alphas) img.insert(img.end(), {10, 20, 30, a});
    // The width of 5 is odd, so the last pixel has no partner to share chroma with, yet its word
    // and its alpha must still be written.
    auto out = Convert(Convert_8RGBA_FULL_To_10YUVA422_BE_SMPTE_SD, kPixelFormat_RGBA, kPixelFormat_ay10, img, 5, 1);
    ASSERT_EQ(20u, out.size());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(expect[i], SplitAy10(&out[4 * i]).a) << int(alphas[i]);
    // "BGRX" carries no alpha: every pixel is written 937 whatever the fourth byte holds.
    auto bgrx = Convert(Convert_8BGRX_FULL_To_10YUVA422_BE_SMPTE_SD, kPixelFormat_BGRX, kPixelFormat_ay10, img, 5, 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(937u, SplitAy10(&bgrx[4 * i]).a);
    // Red, blue, red, blue: the first pair filters with its own pixel on the left.
    auto rb = Convert(Convert_8BGRX_FULL_To_10YUVA422_BE_SMPTE_SD, kPixelFormat_BGRX, kPixelFormat_ay10,
                      {0, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}, 4, 1);
    // Luma is not filtered: it alternates between red's 325 and blue's 163. Pixel 0 has blue only
    // on its right, so its Cb of 510 stays nearer to red's 360 than the 661 of pixel 2, which has
    // blue on both sides. The Cr codes, 831 and 700, move away from red's 959 in the same way.
    const uint32_t yc[4][2] = {{325, 510}, {163, 831}, {325, 661}, {163, 700}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(yc[i][0], SplitAy10(&rb[4 * i]).y) << i;
        EXPECT_EQ(yc[i][1], SplitAy10(&rb[4 * i]).c) << i;
    }
}

// ---- "RGB3" and "RGBA" to 4:2:2 and RGB layouts -------------------------------------------------

TEST(From8RGB, YCbCrCases)
{
    // The members are listed as Y, Cb, Cr, while the bytes and samples compared below run Cb, Y,
    // Cr, Y.
    struct Case { const char* what; ConversionFunction f; std::vector<uint8_t> rgb; int y, cb, cr; };
    const Case to2vuy[] = {
        {"white SD", Convert_8RGB_FULL_To_8YUV422_SD, {255, 255, 255}, 235, 128, 128},
        {"black SD", Convert_8RGB_FULL_To_8YUV422_SD, {0, 0, 0}, 16, 128, 128},
        {"red SD", Convert_8RGB_FULL_To_8YUV422_SD, {255, 0, 0}, 81, 90, 240},
        {"red HD", Convert_8RGB_FULL_To_8YUV422_HD, {255, 0, 0}, 63, 102, 240},
    };
    // SD red agrees with the Q15 rows checked in CoefficientRowsAndMatrices: Y is 16 + 8414 x 255
    // / 32768 = 81.5, cut to 81, and Cb is 128 - 4856 x 255 / 32768 = 90.2, code 90.
    for (const Case& c : to2vuy) {
        auto out = Convert(c.f, kPixelFormat_RGB3, kPixelFormat_2vuy, Repeat(c.rgb, 16), 16, 1);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ((std::vector<uint8_t>{uint8_t(c.cb), uint8_t(c.y), uint8_t(c.cr), uint8_t(c.y)}),
                      std::vector<uint8_t>(out.begin() + 4 * k, out.begin() + 4 * k + 4)) << c.what;
    }
    const Case tov210[] = {
        {"white SD", Convert_8RGB_FULL_To_10YUV422_LE_SD, {255, 255, 255}, 940, 512, 512},
        {"white HD", Convert_8RGB_FULL_To_10YUV422_LE_HD, {255, 255, 255}, 940, 512, 512},
        {"red SD", Convert_8RGB_FULL_To_10YUV422_LE_SD, {255, 0, 0}, 326, 361, 960},
        {"red HD", Convert_8RGB_FULL_To_10YUV422_LE_HD, {255, 0, 0}, 250, 409, 960},
    };
    for (const Case& c : tov210) {
        // 48 pixels fill the 128-byte row exactly, so all 96 samples belong to the picture and
        // none of them is padding.
        auto out = Convert(c.f, kPixelFormat_RGB3, kPixelFormat_v210, Repeat(c.rgb, 48), 48, 1);
        ASSERT_EQ(128u, out.size());
        const auto s = V210Samples(out);
        // The Cb Y Cr Y cycle has four samples but a word holds three, so the steps cross word
        // boundaries: the fourth sample is the first field of the second word.
        for (size_t i = 0; i < s.size(); i += 4) {
            EXPECT_EQ(uint32_t(c.cb), s[i]) << c.what;
            EXPECT_EQ(uint32_t(c.y), s[i + 1]) << c.what;
            EXPECT_EQ(uint32_t(c.cr), s[i + 2]) << c.what;
            EXPECT_EQ(uint32_t(c.y), s[i + 3]) << c.what;
        }
    }
}

TEST(From8RGB, RGBLayoutCases)
{
    // 8-bit to 10-bit: studio 0, 16, 128, 235, 255 -> 64, 119, 504, 871, 940; full v << 2.
    const uint8_t v[] = {0, 16, 128, 235, 255};
    // For 16 the studio formula gives (16 x 225136 + 32768) >> 16 = 55, plus 64 is 119. The
    // full-range form is only a shift, so 255 becomes 1020 and not 1023.
    const uint32_t studio[] = {64, 119, 504, 871, 940};
    std::vector<uint8_t> rgb3, rgba;
    for (uint8_t x : v) {
        rgb3.insert(rgb3.end(), {x, x, x});
        rgba.insert(rgba.end(), {x, x, x, 0});
    }
    // rshift is the position of the red field: 20 when the spare bits are at the top of the word,
    // 22 when they are at the bottom. The pixels are grey, so this loop reads red alone.
    struct Case { ConversionFunction f; PixelFormat src; bool studio, little; int rshift; };
    const Case cases[] = {
        {Convert_8RGB_FULL_To_10XRGB_BE_SMPTE, kPixelFormat_RGB3, true, false, 20},
        {Convert_8RGB_FULL_To_10RGBX_LE_SMPTE, kPixelFormat_RGB3, true, true, 22},
        {Convert_8RGB_FULL_To_10RGBX_BE_SMPTE, kPixelFormat_RGB3, true, false, 22},
        {Convert_8RGB_FULL_To_10RGBX_BE_FULL, kPixelFormat_RGB3, false, false, 22},
        {Convert_8RGBA_FULL_To_10XRGB_BE_SMPTE, kPixelFormat_RGBA, true, false, 20},
        {Convert_8RGBA_FULL_To_10RGBX_LE_SMPTE, kPixelFormat_RGBA, true, true, 22},
        {Convert_8RGBA_FULL_To_10XRGB_BE_FULL, kPixelFormat_RGBA, false, false, 20},
        {Convert_8RGBA_FULL_To_10RGBX_LE_FULL, kPixelFormat_RGBA, false, true, 22},
    };
    for (const Case& c : cases) {
        // Each destination in the table is one 32-bit word per pixel, so "R10B" can stand in for
        // all of them; the real field layout and byte order come from c.f and are undone with
        // c.little and c.rshift.
        auto out = Convert(c.f, c.src, kPixelFormat_R10B, c.src == kPixelFormat_RGB3 ? rgb3 : rgba, 5, 1);
        for (int i = 0; i < 5; ++i) {
            const uint32_t w = c.little ? LE32(&out[4 * i]) : BE32(&out[4 * i]);
            EXPECT_EQ(c.studio ? studio[i] : uint32_t(v[i]) << 2, (w >> c.rshift) & 0x3ff) << i;
        }
    }
    // Source alpha never reaches the 8-bit outputs; "R10A" always sets both low bits.
    const std::vector<uint8_t> clear = {10, 20, 30, 0};
    EXPECT_EQ((std::vector<uint8_t>{255, 10, 20, 30}), Convert(Convert_8RGBA_FULL_To_8ARGB_FULL, kPixelFormat_RGBA, kPixelFormat_ARGB, clear, 1, 1));
    EXPECT_EQ((std::vector<uint8_t>{30, 20, 10, 255}), Convert(Convert_8RGBA_FULL_To_8BGRA_FULL, kPixelFormat_RGBA, kPixelFormat_BGRA, clear, 1, 1));
    EXPECT_EQ((std::vector<uint8_t>{10, 20, 30}), Convert(Convert_8RGBA_FULL_To_8RGB_FULL, kPixelFormat_RGBA, kPixelFormat_RGB3, clear, 1, 1));
    // Each 8-bit component is shifted left by two, so 10, 20, 30 become 40, 80, 120. The 3 is the
    // two-bit alpha at its maximum, although the source alpha is 0.
    EXPECT_EQ(uint32_t(40u << 22 | 80u << 12 | 120u << 2 | 3u),
              BE32(Convert(Convert_8RGBA_FULL_To_10RGBA_BE_FULL, kPixelFormat_RGBA, kPixelFormat_R10A, clear, 1, 1).data()));
    EXPECT_EQ((std::vector<uint8_t>{10, 20, 30, 255}), Convert(Convert_8RGB_FULL_To_8RGBA_FULL, kPixelFormat_RGB3, kPixelFormat_RGBA, {10, 20, 30}, 1, 1));
    EXPECT_EQ((std::vector<uint8_t>{255, 10, 20, 30}), Convert(Convert_8RGB_FULL_To_8ARGB_FULL, kPixelFormat_RGB3, kPixelFormat_ARGB, {10, 20, 30}, 1, 1));
}

// ---- "2vuy" sources -------------------------------------------------------------------------

TEST(From8UYVY, Cases)
{
    // A shift of -1 marks an 8-bit destination, where red is read as a byte; otherwise shift and
    // little locate the 10-bit red field in the word.
    struct Case { ConversionFunction f; PixelFormat dst; int shift; bool little; uint32_t black, white; };
    const Case cases[] = {
        {Convert_8YUV422_SD_To_8BGRA_FULL, kPixelFormat_BGRA, -1, false, 0, 255},
        {Convert_8YUV422_HD_To_8RGBA_FULL, kPixelFormat_RGBA, -1, false, 0, 255},
        {Convert_8YUV422_SD_To_10XRGB_BE_FULL, kPixelFormat_R210, 20, false, 0, 1023},
        {Convert_8YUV422_HD_To_10RGBX_LE_FULL, kPixelFormat_R10L, 22, true, 0, 1023},
        {Convert_8YUV422_2020_To_10RGBX_BE_FULL, kPixelFormat_R10B, 22, false, 0, 1023},
        {Convert_8YUV422_SD_To_10XRGB_BE_SMPTE, kPixelFormat_r210, 20, false, 64, 940},
        {Convert_8YUV422_2020_To_10RGBX_LE_SMPTE, kPixelFormat_R10l, 22, true, 64, 940},
        {Convert_8YUV422_HD_To_10RGBX_BE_SMPTE, kPixelFormat_R10b, 22, false, 64, 940},
    };
    // Luma 16 and 235 with neutral chroma, and luma outside the studio range clamping the same way.
    const struct { uint8_t y; bool white; } lumas[] = {{16, false}, {3, false}, {235, true}, {250, true}};
    for (const Case& c : cases)
        for (auto l : lumas) {
            // Neutral chroma makes red, green and blue equal, so checking red in the first pixel
            // is enough. Luma 3 must give the same code as 16, and 250 the same as 235.
            auto out = Convert(c.f, kPixelFormat_2vuy, c.dst, {128, l.y, 128, l.y}, 2, 1);
            const uint32_t r = c.shift < 0 ? (c.dst == kPixelFormat_BGRA ? out[2] : out[0])
                                           : ((c.little ? LE32(out.data()) : BE32(out.data())) >> c.shift) & 0x3ff;
            EXPECT_EQ(l.white ? c.white : c.black, r) << "luma " << int(l.y);
        }
    // 601: U 128, V 240, Y 128 overflows to 282 before the studio clamp and ends at full red.
    auto red = Convert(Convert_8YUV422_SD_To_8RGBA_FULL, kPixelFormat_2vuy, kPixelFormat_RGBA, {128, 128, 240, 128}, 2, 1);
    // With the 601 weights, red is (128 x 16384 + 112 x 22459 + 8192) >> 14 = 282. The clamp
    // brings it to 235, and the range step turns 235 into 255. Storing it in a byte without the
    // clamp would wrap it to 26.
    EXPECT_EQ(255, red[0]);
    // "ay10" and "v210": components times 4 (255 -> 1020), alpha 1023.
    auto ay = Convert(Convert_8YUV422_TO_10YUVA422_BE, kPixelFormat_2vuy, kPixelFormat_ay10, {255, 16, 0, 255}, 2, 1);
    // The first pixel takes U = 255 and the second V = 0, each with its own luma. Codes outside
    // the studio range pass through, since the step is a plain multiplication with no clamp.
    EXPECT_EQ(uint32_t(1023u << 20 | 1020u << 10 | 64u), BE32(&ay[0]));
    EXPECT_EQ(uint32_t(1023u << 20 | 0u << 10 | 1020u), BE32(&ay[4]));
    std::vector<uint8_t> row(1280 * 2);
    for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i % 2 ? 235 : 255);
    auto v = Convert(Convert_8YUV422_To_10YUV422_LE, kPixelFormat_2vuy, kPixelFormat_v210, row, 1280, 1);
    // 1280 pixels are 213 groups of six and two left over, so the row takes 214 x 16 = 3424 bytes.
    // It is rounded up to whole 16-byte blocks, not to a multiple of 128.
    ASSERT_EQ(3424u, v.size());
    const auto s = V210Samples(v);
    EXPECT_EQ(1020u, s[0]);
    EXPECT_EQ(940u, s[1]);
    // The last block holds pixels 1278 and 1279 and four pixels of zeros.
    for (size_t i = s.size() - 12 + 6; i < s.size(); ++i) EXPECT_EQ(0u, s[i]) << i;
    // "YUY2": bytes swapped in every 16-bit unit; width 6 gives 12 bytes.
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10}),
              Convert(Convert_8YUV422_To_8YUY422, kPixelFormat_2vuy, kPixelFormat_YUY2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 6, 1));
}

// The last odd pixel has no following pair whose chroma it could be blended with, so its result
// may depend only on its own pair. Reading on past the row would make it depend on unrelated
// memory.
TEST(From8UYVY, RowEndTakesTheLastPairsOwnChroma)
{
    // Width 10: pixel 9 is converted with pair 4's own chroma, the same as a row of that pair alone.
    auto img = RandomBytes(20, 7);
    for (ConversionFunction f : {Convert_8YUV422_SD_To_8BGRA_FULL, Convert_8YUV422_HD_To_10RGBX_LE_SMPTE}) {
        // "BGRA" is passed for the 10-bit converter too, since both destinations take four bytes a
        // pixel and the outputs are compared only as raw bytes.
        auto wide = Convert(f, kPixelFormat_2vuy, kPixelFormat_BGRA, img, 10, 1);
        auto alone = Convert(f, kPixelFormat_2vuy, kPixelFormat_BGRA, std::vector<uint8_t>(img.begin() + 16, img.end()), 2, 1);
        // Pair 4 is source bytes 16 to 19, and pixel 9 starts at output byte 36. In the row of one
        // pair the same pixel is number 1, at byte 4.
        EXPECT_EQ(std::vector<uint8_t>(alone.begin() + 4, alone.end()), std::vector<uint8_t>(wide.begin() + 36, wide.end()));
        // Width 8 on the whole-group path: its only group is the last one.
        auto eight = Convert(f, kPixelFormat_2vuy, kPixelFormat_BGRA, std::vector<uint8_t>(img.begin(), img.begin() + 16), 8, 1);
        // Pair 3 is source bytes 12 to 15 and its odd pixel is number 7, at output byte 28.
        auto last = Convert(f, kPixelFormat_2vuy, kPixelFormat_BGRA, std::vector<uint8_t>(img.begin() + 12, img.begin() + 16), 2, 1);
        EXPECT_EQ(std::vector<uint8_t>(last.begin() + 4, last.end()), std::vector<uint8_t>(eight.begin() + 28, eight.end()));
    }
}

// ---- "YUY2" sources and the colour-space chains ---------------------------------------------

TEST(From8YUY2, Cases)
{
    EXPECT_EQ((std::vector<uint8_t>{0x20, 0x10, 0x40, 0x30}),
              Convert(Convert_8YUY422_To_8YUV422, kPixelFormat_YUY2, kPixelFormat_2vuy, {0x10, 0x20, 0x30, 0x40}, 2, 1));
    // SD to HD is the UYVY chain with the YUY2 byte order: PAL primaries at 576 rows, NTSC otherwise.
    const uint32_t w = 24;
    // 576 is the only height of the three that selects PAL primaries; 480 and 486 must both take
    // the NTSC ones.
    for (uint32_t h : {576u, 480u, 486u}) {
        auto yuy2 = RandomBytes(size_t(w) * 2 * h, h);
        std::vector<uint8_t> uyvy(yuy2.size());
        // i ^ 1 exchanges the two bytes of each 16-bit unit, 0 with 1, 2 with 3 and so on. It
        // stays within the buffer because the size is even.
        for (size_t i = 0; i < yuy2.size(); ++i) uyvy[i ^ 1] = yuy2[i];
        auto got = Convert(Convert_8YUY422_SD_To_8YUV422_HD, kPixelFormat_YUY2, kPixelFormat_2vuy, yuy2, w, h);
        // The converter under test picks its primaries from the height, while these two have them
        // fixed. Equal output therefore shows which primaries were picked.
        ConversionFunction fixed = h == 576 ? Convert_8YUV422_PAL601_To_8YUV422_709 : Convert_8YUV422_NTSC601_To_8YUV422_709;
        EXPECT_EQ(Convert(fixed, kPixelFormat_2vuy, kPixelFormat_2vuy, uyvy, w, h), got) << h;
    }
}

TEST(From8UYVYColourspace, Cases)
{
    // Black and white come through every 4:2:2 chain unchanged, with either primaries.
    for (ConversionFunction f : {Convert_8YUV422_HD_To_8YUY422_SD, Convert_8YUV422_709_To_8YUV422_601, Convert_8YUV422_601_To_8YUV422_709,
                                 Convert_8YUV422_709_To_8YUV422_PAL601, Convert_8YUV422_NTSC601_To_8YUV422_709})
        for (uint32_t h : {576u, 480u})
            for (uint8_t y : {16, 235}) {
                // A row of 16 pixels is 8 groups of two, hence 8 * h repeats. The height matters
                // because it can change the primaries that a chain uses.
                auto out = Convert(f, kPixelFormat_2vuy, kPixelFormat_2vuy, Repeat({128, y, 128, y}, 8 * h), 16, h);
                const bool yuy2 = f == Convert_8YUV422_HD_To_8YUY422_SD;
                // Luma sits at the odd bytes in "2vuy" and at the even bytes in "YUY2". Comparing
                // the parity with yuy2 selects the right expectation for both layouts in one
                // expression.
                for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ((i % 2 != 0) != yuy2 ? y : 128, out[i]) << h;
            }
    // Luma 235 comes first in "YUY2" and second in "2vuy", so a neutral row changes only its byte
    // order.
    auto yuyBlack = Convert(Convert_8YUY422_SD_To_8YUV422_HD, kPixelFormat_YUY2, kPixelFormat_2vuy, Repeat({235, 128, 235, 128}, 4), 8, 1);
    EXPECT_EQ(Repeat({128, 235, 128, 235}, 4), yuyBlack);
    // White has the value 255 in all four bytes, so "BGRA" can be named for the "RGBA" converter
    // as well.
    for (ConversionFunction f : {Convert_8YUV422_601_To_8BGRA_FULL_709, Convert_8YUV422_2020_To_8RGBA_FULL_709})
        EXPECT_EQ(Repeat({255, 255, 255, 255}, 2), Convert(f, kPixelFormat_2vuy, kPixelFormat_BGRA, {128, 235, 128, 235}, 2, 1));
    // Mid grey, 709 to PAL 601.
    EXPECT_EQ(Repeat({128, 128, 128, 128}, 4),
              Convert(Convert_8YUV422_709_To_8YUV422_PAL601, kPixelFormat_2vuy, kPixelFormat_2vuy, Repeat({128, 128, 128, 128}, 4), 8, 1));
    // Rec.601 red through PAL 601 to 709: RGB 255, 0, 0, then Y 63, Cb 102, Cr 240.
    EXPECT_EQ(Repeat({102, 63, 240, 63}, 4),
              Convert(Convert_8YUV422_PAL601_To_8YUV422_709, kPixelFormat_2vuy, kPixelFormat_2vuy, Repeat({90, 81, 240, 81}, 4), 8, 1));
    // PAL green: decoded 0, 255, 1, after the primaries 0, 255, 15 (blue x = 16.1846, interpolated).
    auto green = Convert(Convert_8YUV422_601_To_8BGRA_FULL_709, kPixelFormat_2vuy, kPixelFormat_BGRA, Repeat({54, 145, 34, 145}, 576), 2, 576);
    EXPECT_EQ((std::vector<uint8_t>{15, 255, 0, 255}), std::vector<uint8_t>(green.begin(), green.begin() + 4));
    // One row fewer than 576 must leave the PAL branch, so the same source pixel has to give a
    // different colour.
    auto ntsc = Convert(Convert_8YUV422_601_To_8BGRA_FULL_709, kPixelFormat_2vuy, kPixelFormat_BGRA, Repeat({54, 145, 34, 145}, 575), 2, 575);
    EXPECT_NE(std::vector<uint8_t>(green.begin(), green.begin() + 4), std::vector<uint8_t>(ntsc.begin(), ntsc.begin() + 4));
    // Rec.2020 green decodes to 0, 255, 0 and keeps it: the out-of-gamut linear values are clipped.
    std::vector<uint8_t> g2020 = {0, 0, 0, 0};
    for (int y = 0; y < 256 && g2020[1] != 255; ++y)  // find a code that decodes to pure green
        for (int u = 0; u < 256; u += 1) {
            // V is held at 0, which lowers red by 128 x 23620 / 16384, about 184 codes, so only U
            // and Y need searching.
            auto px = Convert(Convert_8YUV422_2020_To_8BGRA_FULL, kPixelFormat_2vuy, kPixelFormat_BGRA, {uint8_t(u), uint8_t(y), 0, uint8_t(y)}, 2, 1);
            if (px[0] == 0 && px[1] == 255 && px[2] == 0) { g2020 = {uint8_t(u), uint8_t(y), 0, uint8_t(y)}; break; }
        }
    // Guards the next check against a search that found nothing: the starting pixel of zeros
    // decodes to a green of about 92 before the range step, well below 255.
    ASSERT_EQ(255, Convert(Convert_8YUV422_2020_To_8BGRA_FULL, kPixelFormat_2vuy, kPixelFormat_BGRA, g2020, 2, 1)[1]);
    auto g709 = Convert(Convert_8YUV422_2020_To_8RGBA_FULL_709, kPixelFormat_2vuy, kPixelFormat_RGBA, g2020, 2, 1);
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 255}), std::vector<uint8_t>(g709.begin(), g709.begin() + 4));
}

// ---- What these families share with the pixel core --------------------------------------------

TEST(SharedWithCore, CoefficientRowsAndMatrices)
{
    // Q15 rows as both the RGB-source and the colour-space encoder statements give them.
    const int32_t q8_601[3][3] = {{8414, 16519, 3208}, {-4856, -9533, 14392}, {14392, -12049, -2340}};
    const int32_t q8_709[3][3] = {{5983, 20127, 2032}, {-3297, -11093, 14392}, {14392, -13072, -1319}};
    // Each luma row sums to the studio span: 28142 / 32768 is 219/255 for the 8-bit rows and 28059
    // / 32768 is 876/1023 for the 10-bit ones. Each chroma row sums to almost zero, which keeps
    // greys at neutral chroma.
    const int32_t q10_601[3][3] = {{8390, 16471, 3199}, {-4842, -9506, 14350}, {14350, -12014, -2334}};
    const int32_t q10_709[3][3] = {{5965, 20068, 2026}, {-3288, -11060, 14350}, {14350, -13033, -1315}};
    const RGB2YUVRows got[4] = {ComputerRange601::RGB2YUV(), ComputerRange709::RGB2YUV(), FullRange601<10>::RGB2YUV(),
                                FullRange709<10>::RGB2YUV()};
    // The order must match got, because the loop pairs the two arrays by index. The m printed on
    // failure is 0 and 1 for 8-bit 601 and 709, then 2 and 3 for the 10-bit pair.
    const int32_t(*want[4])[3] = {q8_601, q8_709, q10_601, q10_709};
    for (int m = 0; m < 4; ++m)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_EQ(want[m][i][j], got[m].q[i][j]) << m << " " << i << " " << j;
    // The float matrices: BT.601 / BT.709 weights scaled by 219/255 (luma) and 224/255 (chroma).
    EXPECT_FLOAT_EQ(0.25678822f, ComputerRange601::RGB2YUVMatrix().m[0][0]);
    EXPECT_FLOAT_EQ(0.43921569f, ComputerRange709::RGB2YUVMatrix().m[2][0]);
    EXPECT_FLOAT_EQ(0.43791437f, FullRange601<10>::RGB2YUVMatrix().m[1][2]);
    EXPECT_FLOAT_EQ(-0.04015542f, FullRange709<10>::RGB2YUVMatrix().m[2][2]);
    // YCbCr-to-RGB weights of the studio policies.
    const YUV2RGBRows d[3] = {StudioRange601::YUV2RGB(), StudioRange709::YUV2RGB(), StudioRange2020::YUV2RGB()};
    // The weights are in units of 1/16384, so the luma weight 16384 is exactly 1 and 22459 is
    // 1.371. Luma thus passes unscaled, and the decoded RGB is still in studio range.
    const int32_t dw[3][4] = {{22459, -5513, -11439, 14192}, {25226, -3001, -7498, 14861}, {23620, -2635, -9152, 15068}};
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(16384, d[m].ky);
        EXPECT_EQ(8192, d[m].kyB);
        EXPECT_EQ(dw[m][0], d[m].rCr);
        EXPECT_EQ(dw[m][1], d[m].gCb);
        EXPECT_EQ(dw[m][2], d[m].gCr);
        EXPECT_EQ(dw[m][3], d[m].bCb);
    }
    const float* m = RGB_2020_TO_709::get();
    // Every row sums to 1 within rounding, which keeps white white. Pure green maps to -0.5876,
    // 1.1329, -0.1006; clipped, that is 0, 1, 0, the result the Rec.2020 green case expects.
    const float rows[9] = {1.6605f, -0.5876f, -0.0728f, -0.1246f, 1.1329f, -0.0083f, -0.0182f, -0.1006f, 1.1187f};
    // The rows above have four decimals, so the tolerance is half a unit of the last one.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(rows[i], m[i], 5e-5) << i;
}

TEST(SharedWithCore, TransferTables)
{
    const double alpha = 1.09929682680944, beta = 0.018053968510807;
    for (int i = 0; i < 256; ++i) {
        const double v = i / 255.0;
        // Inverse of the Rec.709 curve. The linear part ends at 4.5 x beta = 0.0812, so code 20
        // (0.0784) is still divided by 4.5, while code 21 (0.0824) takes the power branch.
        const double l = v < 4.5 * beta ? v / 4.5 : std::pow((v + alpha - 1) / alpha, 1 / 0.45);
        // The formula is evaluated in double and rounded to float once, and the match must be
        // exact. A table built with float arithmetic could differ in the last bit.
        ASSERT_EQ(float(l), kRec709OETFToLinear8[i]) << i;
    }
    for (int j = 0; j < 1280; ++j) {
        const double l = j / 1279.0;
        // The entries are already scaled to 0..255, so a lookup needs only interpolation and
        // rounding to give a code. The index runs over linear light in steps of 1/1279.
        const double c = l < beta ? 255 * 4.5 * l : 255 * (alpha * std::pow(l, 0.45) - (alpha - 1));
        ASSERT_EQ(float(c), kRec709OETFFromLinear8[j]) << j;
    }
    // The largest index is also the scale from linear light to table position, so it must stay one
    // less than the table's 1280 entries.
    EXPECT_EQ(1279, kRec709OETFFromLinear8IdxMax);
    EXPECT_EQ(0.0f, kRec709OETFToLinear8[0]);
    EXPECT_EQ(1.0f, kRec709OETFToLinear8[255]);
    EXPECT_EQ(255.0f, kRec709OETFFromLinear8[1279]);
}

TEST(SharedWithCore, StagesGiveBothStatedForms)
{
    // 8-bit full to 10-bit studio: 64 + ((v x 225136 + 32768) >> 16) is the core's
    // floor((4v x 56284 + 32768) / 65536) + 64.
    for (int v = 0; v < 256; ++v) {
        Block<2> b{};
        b.px[0][kR] = v;
        RGBv4_RESCALE<8, kFull, 10, kStudio, 1>{}.run(nullptr, b, nullptr);
        // At 255 the sum is (57409680 + 32768) >> 16 = 876, so white lands exactly on 940.
        ASSERT_EQ(64 + ((v * 225136 + 32768) >> 16), b.px[0][kR]) << v;
    }
    // Studio to full: x' = clamp(x, 16, 235) - 16, floor((38155 x' + 16384) / 32768), the core's
    // floor((2 x' x 38155 + 32768) / 65536).
    for (int x = 0; x < 256; ++x) {
        // Each stage overwrites its block, so both forms need their own copy of the input.
        Block<2> a{}, c{};
        a.px[0][kG] = c.px[0][kG] = x;
        RGBv4_RESCALE<8, kStudio, 8, kFull, 1>{}.run(nullptr, a, nullptr);
        BGRAv8_STUDIO_TO_COMPUTER_KEEPALPHA<8, 1>{}.run(nullptr, c, nullptr);
        // All 256 codes are compared, including those outside 16..235 that the clamp folds in. For
        // 128, x' is 112 and both forms should give 130, since the exact 130.9 is floored.
        ASSERT_EQ(c.px[0][kG], a.px[0][kG]) << x;
    }
    // The alpha of the RGB-to-"ay10" stage is the same for "BGRA" (core) and "RGBA" sources.
    std::vector<uint8_t> bgra, rgba;
    // Both images hold the same colour with red and blue in swapped positions, so equal output
    // also confirms that each converter reads its own channel order.
    for (int a = 0; a < 256; ++a) {
        bgra.insert(bgra.end(), {30, 20, 10, uint8_t(a)});
        rgba.insert(rgba.end(), {10, 20, 30, uint8_t(a)});
    }
    std::vector<uint8_t> o1(256 * 4), o2(256 * 4);
    Convert_8BGRA_FULL_To_10YUVA422_BE_SMPTE_SD(256, 1, o1.data(), 1024, bgra.data(), 1024);
    Convert_8RGBA_FULL_To_10YUVA422_BE_SMPTE_SD(256, 1, o2.data(), 1024, rgba.data(), 1024);
    // Whole words are compared, so colour, chroma filtering and alpha must all agree.
    EXPECT_EQ(o1, o2);
    EXPECT_EQ(937u, SplitAy10(&o2[4 * 255]).a);
}

TEST(SharedWithCore, ReencodingRules)
{
    // The core's 8-bit re-encoding interpolates only when x rounds up (ties to even): x = 10.4
    // gives T[10]; x = 10.6 blends T[10] and T[11].
    EXPECT_EQ(int(std::nearbyint(kRec709OETFFromLinear8[10])), Rec709OETF8FromLinear(10.4f / 1279.0f));
    // T[10] is 8.97 and T[11] is 9.87. At 10.4 the lower entry alone gives code 9, while at 10.6
    // the blend is 9.51 and rounds to 10.
    EXPECT_EQ(10, Rec709OETF8FromLinear(10.6f / 1279.0f));
    // The 4:2:2 colour-space chains interpolate between T[lo] and T[lo + 1] for every fraction:
    // blue 0.0126541 (x = 16.1846) gives 0.8154 x 14.3550 + 0.1846 x 15.2522 = 14.52, code 15
    // (the core's form would give T[16], 14).
    EXPECT_EQ(15, Rec709OETF8Lerp::fromLinear(0.0126541f));
    // The same input differs by one code between the two encoders, so neither can replace the
    // other without changing the output.
    EXPECT_EQ(14, Rec709OETF8FromLinear(0.0126541f));
    // Inputs are limited to 0..1 before the lookup; an index below 0 or past 1279 would read
    // outside the table.
    EXPECT_EQ(0, Rec709OETF8Lerp::fromLinear(-0.5f));
    EXPECT_EQ(255, Rec709OETF8Lerp::fromLinear(1.2f));
    // NaN compares false with every number, so a clamp must be written to send it to 0. Converting
    // it to an integer index would be undefined behaviour.
    EXPECT_EQ(0, Rec709OETF8Lerp::fromLinear(std::nanf("")));
}
