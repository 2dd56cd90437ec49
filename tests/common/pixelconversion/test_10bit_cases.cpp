// Stated values of the converters from "ay10", "v212", "v216", 8-bit ARGB, "v210" and the 10-bit
// RGB words, and every 10-bit RGB word converter against a per-pixel reference over all 1024
// codes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Acceleration.h"
#include "ConvertFrom8BGRA.h"
#include "Fixtures10Bit.h"
#include "IxorConversion.h"
#include "RestoresAcceleration.h"

using namespace Vyn::PixelConversion;
using namespace Vyn::PixelConversion::test10;

namespace {

// Runs one converter over tightly packed rows: both row lengths come from RowBytes, so a picture
// has no gap between its rows. The output starts as 0xEE in every byte, so a byte the converter
// fails to write shows up as a wrong value instead of passing as zero.
std::vector<uint8_t> Convert10(ConversionFunction f, PixelFormat sf, PixelFormat df, const std::vector<uint8_t>& src, uint32_t width,
                         uint32_t height = 1)
{
    const uint32_t s = RowBytes(sf, width), d = RowBytes(df, width);
    // A non-void function cannot use ASSERT_EQ, so a source of the wrong size is reported here and
    // the conversion still runs. Callers must pass exactly the row length times height.
    EXPECT_EQ(size_t(s) * height, src.size());
    std::vector<uint8_t> out(size_t(d) * height, 0xEE);
    f(width, height, out.data(), d, src.data(), s);
    return out;
}

// Channels as read back by GetPixel. a is -1 where the layout has no alpha byte, which tells the
// tests to skip the alpha check; low holds the two bits of a 10-bit word that carry no colour and
// is 0 for the 8-bit layouts.
struct Rgb { int r, g, b, a, low; };

// A 4-byte RGB pixel of any of the layouts; `extra` goes into the bits readers ignore.
void PutPixel(PixelFormat f, uint8_t* p, int r, int g, int b, uint32_t extra = 0)
{
    // The channels are not masked, so a code above 1023 would spill into its neighbour. A word
    // takes just the low two bits of extra, while the 8-bit layouts put its low byte into the
    // alpha position. For "r210", 940, 64, 1023 with extra 3 gives 0x3AC00000, 0x10000, 0x3FF and
    // 0xC0000000, together 0xFAC103FF.
    switch (f) {
    case kPixelFormat_R10B: case kPixelFormat_R10b: case kPixelFormat_R10A:
        PutBE32(p, uint32_t(r) << 22 | uint32_t(g) << 12 | uint32_t(b) << 2 | (extra & 3)); break;
    case kPixelFormat_R10L: case kPixelFormat_R10l:
        PutLE32(p, uint32_t(r) << 22 | uint32_t(g) << 12 | uint32_t(b) << 2 | (extra & 3)); break;
    case kPixelFormat_R210: case kPixelFormat_r210:
        PutBE32(p, (extra & 3) << 30 | uint32_t(r) << 20 | uint32_t(g) << 10 | uint32_t(b)); break;
    case kPixelFormat_ARGB: case kPixelFormat_vRGB:
        p[0] = uint8_t(extra); p[1] = uint8_t(r); p[2] = uint8_t(g); p[3] = uint8_t(b); break;
    default: ADD_FAILURE() << "no writer";
    }
}
Rgb GetPixel(PixelFormat f, const uint8_t* p)
{
    // For the 10-bit words this undoes PutPixel, with the two spare bits returned in low instead
    // of dropped. Shifts bind tighter than the mask, so w >> 12 & 0x3ff shifts first. A format
    // without a reader records a failure and yields zeros, so the caller's comparisons go on.
    switch (f) {
    case kPixelFormat_R10B: case kPixelFormat_R10b: case kPixelFormat_R10A: {
        const uint32_t w = BE32(p);
        return {int(w >> 22), int(w >> 12 & 0x3ff), int(w >> 2 & 0x3ff), -1, int(w & 3)};
    }
    case kPixelFormat_R10L: case kPixelFormat_R10l: {
        const uint32_t w = LE32(p);
        return {int(w >> 22), int(w >> 12 & 0x3ff), int(w >> 2 & 0x3ff), -1, int(w & 3)};
    }
    case kPixelFormat_R210: case kPixelFormat_r210: {
        const uint32_t w = BE32(p);
        return {int(w >> 20 & 0x3ff), int(w >> 10 & 0x3ff), int(w & 0x3ff), -1, int(w >> 30)};
    }
    case kPixelFormat_ARGB: return {p[1], p[2], p[3], p[0], 0};
    case kPixelFormat_BGRA: return {p[2], p[1], p[0], p[3], 0};
    case kPixelFormat_RGBA: return {p[0], p[1], p[2], p[3], 0};
    case kPixelFormat_RGB3: return {p[0], p[1], p[2], -1, 0};
    default: ADD_FAILURE() << "no reader"; return {};
    }
}
// Step between output pixels. "RGB3" is the one packed layout among those GetPixel reads; all the
// others take four bytes.
uint32_t PixelBytes(PixelFormat f) { return f == kPixelFormat_RGB3 ? 3 : 4; }

// One grey pixel of each code through a converter; the channels of every output pixel.
std::vector<Rgb> Grey(ConversionFunction f, PixelFormat sf, PixelFormat df, const std::vector<int>& codes, uint32_t extra = 0)
{
    // The number of codes is the picture's width, so one call covers a whole list in a single row.
    // Source pixels are stepped by four bytes, which limits sf to the formats PutPixel writes; the
    // output step follows the destination.
    const uint32_t w = uint32_t(codes.size());
    std::vector<uint8_t> src(RowBytes(sf, w));
    for (uint32_t i = 0; i < w; ++i) PutPixel(sf, &src[4 * i], codes[i], codes[i], codes[i], extra);
    const auto out = Convert10(f, sf, df, src, w);
    std::vector<Rgb> px;
    for (uint32_t i = 0; i < w; ++i) px.push_back(GetPixel(df, &out[PixelBytes(df) * i]));
    return px;
}

// in and out must have the same length: the test walks the pixels made from in and indexes out
// with the same position.
struct GreyCase {
    const char* name;
    ConversionFunction f;
    PixelFormat src, dst;
    std::vector<int> in, out;
};

}  // namespace

// Table: entry point, input codes (R = G = B), expected output codes. Near-identical entry points
// take different rounding paths: "R10l" to "RGBA" and "r210" to "RGB3" go through 10-bit full range.
TEST(TenBitWords, StatedGreyCodes)
{
    // Chosen around the rounding of (v + 2) >> 2. 1021 is the first code to reach 255 (1023 >> 2),
    // 1022 would give 256 and is limited to 255, 1017 gives 254, and 2 is the first code that
    // gives 1.
    const std::vector<int> fullIn = {1023, 1022, 1021, 1017, 2, 1, 0};
    const std::vector<int> full8 = {255, 255, 255, 254, 1, 0, 0};
    // The product is cut off, not rounded: code 1 gives 56119 >> 16 = 0 and stays at 64, code 2
    // gives 112238 >> 16 = 1 and so 65, and 1023 adds 876 to reach exactly 940.
    const std::vector<int> toStudioIn = {0, 1, 2, 512, 1022, 1023}, toStudio = {64, 64, 65, 502, 939, 940};
    // Codes outside 64..940 are pulled in first, so 20 gives 0 and 1000 gives 1023. 502 is 438
    // above black: 2 * 438 * 38267 >> 16 = 511.
    const std::vector<int> toFullIn = {20, 63, 64, 65, 502, 939, 940, 1000}, toFull = {0, 0, 0, 1, 511, 1021, 1023, 1023};
    // These codes tell the two rounding paths apart. Code 76 is 12 above black: directly, (12 *
    // 19077 + 32768) >> 16 = 3; through 10-bit full range it is first 14, then (14 + 2) >> 2 = 4.
    // The codes at and beyond both ends give the same result on either path.
    const std::vector<int> studio8In = {20, 64, 65, 66, 76, 100, 502, 512, 939, 940, 1000};
    const std::vector<int> oneStep = {0, 0, 0, 1, 3, 10, 127, 130, 255, 255, 255};
    const std::vector<int> twoStep = {0, 0, 0, 1, 4, 11, 128, 131, 255, 255, 255};
    // Repacking between studio words must not clamp: 20 and 1000 lie outside 64..940 and have to
    // arrive unchanged.
    const std::vector<int> copyIn = {20, 1000, 64, 940};
    const GreyCase cases[] = {
        {"R10B to 32", Convert_10RGBX_BE_FULL_To_8ARGB_FULL, kPixelFormat_R10B, kPixelFormat_ARGB, fullIn, full8},
        {"R10B to BGRA", Convert_10RGBX_BE_FULL_To_8BGRA_FULL, kPixelFormat_R10B, kPixelFormat_BGRA, fullIn, full8},
        {"R10B to RGBA", Convert_10RGBX_BE_FULL_To_8RGBA_FULL, kPixelFormat_R10B, kPixelFormat_RGBA, fullIn, full8},
        {"R10B to RGB3", Convert_10RGBX_BE_FULL_To_8RGB_FULL, kPixelFormat_R10B, kPixelFormat_RGB3, fullIn, full8},
        {"R10L to BGRA", Convert_10RGBX_LE_FULL_To_8BGRA_FULL, kPixelFormat_R10L, kPixelFormat_BGRA, fullIn, full8},
        {"R210 to BGRA", Convert_10XRGB_BE_FULL_To_8BGRA_FULL, kPixelFormat_R210, kPixelFormat_BGRA, fullIn, full8},
        {"R210 to RGB3", Convert_10XRGB_BE_FULL_To_8RGB_FULL, kPixelFormat_R210, kPixelFormat_RGB3, fullIn, full8},
        {"R10B to R10b", Convert_10RGBX_BE_FULL_To_10RGBX_BE_SMPTE, kPixelFormat_R10B, kPixelFormat_R10b, toStudioIn, toStudio},
        {"R10B to R10l", Convert_10RGBX_BE_FULL_To_10RGBX_LE_SMPTE, kPixelFormat_R10B, kPixelFormat_R10l, toStudioIn, toStudio},
        {"R10B to r210", Convert_10RGBX_BE_FULL_To_10XRGB_BE_SMPTE, kPixelFormat_R10B, kPixelFormat_r210, toStudioIn, toStudio},
        {"R10L to R10b", Convert_10RGBX_LE_FULL_To_10RGBX_BE_SMPTE, kPixelFormat_R10L, kPixelFormat_R10b, toStudioIn, toStudio},
        {"R210 to r210", Convert_10XRGB_BE_FULL_To_10XRGB_BE_SMPTE, kPixelFormat_R210, kPixelFormat_r210, toStudioIn, toStudio},
        {"R10b to R10B", Convert_10RGBX_BE_SMPTE_To_10RGBX_BE_FULL, kPixelFormat_R10b, kPixelFormat_R10B, toFullIn, toFull},
        {"R10b to R210", Convert_10RGBX_BE_SMPTE_To_10XRGB_BE_FULL, kPixelFormat_R10b, kPixelFormat_R210, toFullIn, toFull},
        {"R10b to R10A", Convert_10RGBX_BE_SMPTE_To_10RGBA_BE_FULL, kPixelFormat_R10b, kPixelFormat_R10A, toFullIn, toFull},
        {"R10l to R10L", Convert_10RGBX_LE_SMPTE_To_10RGBX_LE_FULL, kPixelFormat_R10l, kPixelFormat_R10L, toFullIn, toFull},
        {"r210 to R210", Convert_10XRGB_BE_SMPTE_To_10XRGB_BE_FULL, kPixelFormat_r210, kPixelFormat_R210, toFullIn, toFull},
        {"r210 to R10A", Convert_10XRGB_BE_SMPTE_To_10RGBA_BE_FULL, kPixelFormat_r210, kPixelFormat_R10A, toFullIn, toFull},
        {"R10b to 32", Convert_10RGBX_BE_SMPTE_To_8ARGB_FULL, kPixelFormat_R10b, kPixelFormat_ARGB, studio8In, oneStep},
        {"R10b to RGBA", Convert_10RGBX_BE_SMPTE_To_8RGBA_FULL, kPixelFormat_R10b, kPixelFormat_RGBA, studio8In, oneStep},
        {"R10b to RGB3", Convert_10RGBX_BE_SMPTE_To_8RGB_FULL, kPixelFormat_R10b, kPixelFormat_RGB3, studio8In, oneStep},
        {"R10l to BGRA", Convert_10RGBX_LE_SMPTE_To_8BGRA_FULL, kPixelFormat_R10l, kPixelFormat_BGRA, studio8In, oneStep},
        {"R10l to RGB3", Convert_10RGBX_LE_SMPTE_To_8RGB_FULL, kPixelFormat_R10l, kPixelFormat_RGB3, studio8In, oneStep},
        {"R10l to RGBA", Convert_10RGBX_LE_SMPTE_To_8RGBA_FULL, kPixelFormat_R10l, kPixelFormat_RGBA, studio8In, twoStep},
        {"r210 to BGRA", Convert_10XRGB_BE_SMPTE_To_8BGRA_FULL, kPixelFormat_r210, kPixelFormat_BGRA, studio8In, oneStep},
        {"r210 to RGBA", Convert_10XRGB_BE_SMPTE_To_8RGBA_FULL, kPixelFormat_r210, kPixelFormat_RGBA, studio8In, oneStep},
        {"r210 to RGB3", Convert_10XRGB_BE_SMPTE_To_8RGB_FULL, kPixelFormat_r210, kPixelFormat_RGB3, studio8In, twoStep},
        {"R10b to R10l", Convert_10RGBX_BE_SMPTE_To_10RGBX_LE_SMPTE, kPixelFormat_R10b, kPixelFormat_R10l, copyIn, copyIn},
        {"R10b to r210", Convert_10RGBX_BE_SMPTE_To_10XRGB_BE_SMPTE, kPixelFormat_R10b, kPixelFormat_r210, copyIn, copyIn},
        {"r210 to R10b", Convert_10XRGB_BE_SMPTE_To_10RGBX_BE_SMPTE, kPixelFormat_r210, kPixelFormat_R10b, copyIn, copyIn},
        {"r210 to R10l", Convert_10XRGB_BE_SMPTE_To_10RGBX_LE_SMPTE, kPixelFormat_r210, kPixelFormat_R10l, copyIn, copyIn},
    };
    // Each case runs with the spare source bits clear and then set. The expected values are the
    // same both times, so a converter that lets those bits leak into a channel or into the
    // output's padding fails on the second pass.
    for (const GreyCase& c : cases)
        for (uint32_t extra : {0u, 3u}) {
            const auto px = Grey(c.f, c.src, c.dst, c.in, extra);
            for (size_t i = 0; i < px.size(); ++i) {
                const Rgb& p = px[i];
                ASSERT_EQ(c.out[i], p.r) << c.name << " code " << c.in[i] << " ignored bits " << extra;
                ASSERT_EQ(c.out[i], p.g) << c.name;
                ASSERT_EQ(c.out[i], p.b) << c.name;
                if (p.a >= 0) {
                    ASSERT_EQ(255, p.a) << c.name;
                }
                // "R10A" output must have both low bits set whatever the source held; the other
                // words must have their spare bits clear, even when the source's were 3.
                ASSERT_EQ(c.dst == kPixelFormat_R10A ? 3 : 0, p.low) << c.name << ": padding or top bits";
            }
        }
}

namespace {

// The stated arithmetic of one channel: v of the source range to the destination's.
int C2S(int v) { return 64 + ((v * 56119) >> 16); }
// Clamping comes before the subtraction, so codes below 64 cannot go negative. The largest
// product, 2 * 876 * 38267 = 67043784, fits an int and gives 1023 after the shift.
int S2C(int v) { return std::min(1023, (2 * (std::min(std::max(v, 64), 940) - 64) * 38267) >> 16); }
// Adding 2 rounds to the nearest value, but carries 1022 and 1023 to 256, which would wrap to 0 in
// a byte without the limit.
int To8(int v) { return std::min(255, (v + 2) >> 2); }
// Adding 32768, half of 65536, rounds the scaled value. The constant sits just below the exact
// ratio, so 502 ends at 8388494 >> 16 = 127, just short of 128. "ay10" and the two-step path give
// 128 for that code.
int Studio8(int v) { return ((std::min(std::max(v, 64), 940) - 64) * 19077 + 32768) >> 16; }
// The lower-case word formats hold 64..940. Everything else the reference test compares, "R10A"
// included, counts as full range.
bool StudioFormat(PixelFormat f) { return f == kPixelFormat_R10b || f == kPixelFormat_R10l || f == kPixelFormat_r210; }
bool EightBit(PixelFormat f)
{
    return f == kPixelFormat_ARGB || f == kPixelFormat_BGRA || f == kPixelFormat_RGBA || f == kPixelFormat_RGB3;
}

}  // namespace

// Every RGB-destination converter of the three word families (colour space kept), over all
// 1024 codes in each channel, with random bits in the ignored positions.
TEST(TenBitWords, EveryRGBConverterMatchesThePerChannelReference)
{
    // Counts the rows really compared, since the filter below could otherwise drop rows without
    // anyone noticing. The total at the end has to change together with the tables.
    size_t checked = 0;
    for (const ConversionEntrySpan& span : {ConversionsFrom10RGBXBE(), ConversionsFrom10RGBXLE(), ConversionsFrom10XRGB()})
        for (const ConversionEntry& e : span) {
            const PixelFormat sf = e.sourceFormat, df = e.destinationFormat;
            // The reference works on one channel at a time, so it cannot describe YUV output or a
            // change of primaries, where channels mix. "l64a" is left out because GetPixel has no
            // reader for it; its values are stated in a test of their own.
            if (df == kPixelFormat_2vuy || df == kPixelFormat_v210 || df == kPixelFormat_l64a || e.sourceColorspace != e.destinationColorspace)
                continue;
            ++checked;
            const std::string name = e.name;
            // The rounding path is picked by entry point name, because the formats alone do not
            // reveal it. If one of these two were renamed in the table, it would be held to
            // Studio8 and fail at codes such as 76, where the paths give 3 and 4.
            const bool twoStep = name == "Convert_10RGBX_LE_SMPTE_To_8RGBA_FULL" || name == "Convert_10XRGB_BE_SMPTE_To_8RGB_FULL";
            const bool studioIn = StudioFormat(sf);
            // The order of the cases matters: 8-bit output is settled first, then words of equal
            // range are copied without clamping, and only a change of range reaches S2C or C2S.
            auto ref = [&](int v) {
                if (EightBit(df)) return !studioIn ? To8(v) : twoStep ? To8(S2C(v)) : Studio8(v);
                if (studioIn == StudioFormat(df)) return v;
                return studioIn ? S2C(v) : C2S(v);
            };
            const uint32_t w = 1024;
            std::vector<uint8_t> src(4 * w);
            const auto noise = RandomBytes(w, 5);
            // 7 and 13 are odd, so i * 7 + 3 and i * 13 + 500 modulo 1024 each visit every code
            // exactly once as i runs from 0 to 1023. The three channels also follow different
            // orders (pixel 0 holds 0, 3 and 500), so swapped channels are caught, which greys
            // cannot do.
            for (uint32_t i = 0; i < w; ++i) PutPixel(sf, &src[4 * i], int(i), int((i * 7 + 3) % 1024), int((i * 13 + 500) % 1024), noise[i]);
            const auto out = Convert10(e.converter, sf, df, src, w);
            for (uint32_t i = 0; i < w; ++i) {
                const Rgb p = GetPixel(df, &out[PixelBytes(df) * i]);
                ASSERT_EQ(ref(int(i)), p.r) << name << " code " << i;
                ASSERT_EQ(ref(int((i * 7 + 3) % 1024)), p.g) << name << " code " << i;
                ASSERT_EQ(ref(int((i * 13 + 500) % 1024)), p.b) << name << " code " << i;
                if (p.a >= 0) {
                    ASSERT_EQ(255, p.a) << name;
                }
                ASSERT_EQ(df == kPixelFormat_R10A ? 3 : 0, p.low) << name;
            }
        }
    EXPECT_EQ(70u, checked);
}

TEST(TenBitWords, R10AFramesUseTheR10BConverters)
{
    size_t rows = 0;
    for (const ConversionEntry& e : ConversionsFrom10RGBXBE()) {
        // The "R10B" table also lists "R10A" sources. Their rows must use entry points whose names
        // start with the "R10B" full-range prefix, which rfind at position 0 tests, and none may
        // lead to "R10B" itself.
        if (e.sourceFormat != kPixelFormat_R10A) continue;
        ++rows;
        EXPECT_NE(kPixelFormat_R10B, e.destinationFormat);
        EXPECT_EQ(0, std::string(e.name).rfind("Convert_10RGBX_BE_FULL_", 0)) << e.name;
    }
    EXPECT_EQ(16u, rows);
    // "R10A" to "R10A" keeps R, G, B and sets both low bits; "R10L" to "R10B" is the byte-reversed
    // word with the low bits cleared.
    std::vector<uint8_t> src(8);
    // The low bits start as 01 and 10, so neither word already has the 11 that "R10A" output
    // needs: 0x79 must become 0x7B and 0xFE must become 0xFF, with the colour bits unchanged.
    PutBE32(&src[0], 0x12345679u);
    PutBE32(&src[4], 0xFFFFFFFEu);
    const auto a = Convert10(Convert_10RGBX_BE_FULL_To_10RGBA_BE_FULL, kPixelFormat_R10A, kPixelFormat_R10A, src, 2);
    EXPECT_EQ(0x1234567Bu, BE32(&a[0]));
    EXPECT_EQ(0xFFFFFFFFu, BE32(&a[4]));
    // The same bytes 12 34 56 79 read as a little-endian word are 0x79563412. Clearing the low two
    // bits for "R10B" gives 0x79563410, and setting them for "R10A" gives 0x79563413.
    const auto b = Convert10(Convert_10RGBX_LE_FULL_To_10RGBX_BE_FULL, kPixelFormat_R10L, kPixelFormat_R10B, src, 2);
    EXPECT_EQ(0x79563410u, BE32(&b[0]));
    const auto c = Convert10(Convert_10RGBX_LE_FULL_To_10RGBA_BE_FULL, kPixelFormat_R10L, kPixelFormat_R10A, src, 2);
    EXPECT_EQ(0x79563413u, BE32(&c[0]));
}

TEST(TenBitWords, SixteenBitAndColourSpaceDestinations)
{
    // "r210" to "l64a": values times 64, alpha 0xFFC0.
    std::vector<uint8_t> src(8);
    // The top bits are 3 here and 0 in the second pixel, yet both must come out with the same
    // alpha. 0 and 1023 show that codes outside the studio range are scaled without clamping: 1023
    // * 64 = 0xFFC0.
    PutPixel(kPixelFormat_r210, &src[0], 940, 64, 1023, 3);
    PutPixel(kPixelFormat_r210, &src[4], 0, 502, 1, 0);
    const auto o = Convert10(Convert_10XRGB_BE_SMPTE_To_16ARGB_LE_SMPTE, kPixelFormat_r210, kPixelFormat_l64a, src, 2);
    // Output samples are little-endian 16-bit values in the order A, R, G, B, so the second pixel
    // starts at byte 8.
    auto le16 = [&](size_t i) { return int(o[i] | o[i + 1] << 8); };
    EXPECT_EQ(0xFFC0, le16(0));
    EXPECT_EQ(0xEB00, le16(2));
    EXPECT_EQ(0x1000, le16(4));
    EXPECT_EQ(0xFFC0, le16(6));
    EXPECT_EQ(0xFFC0, le16(8));
    EXPECT_EQ(0, le16(10));
    EXPECT_EQ(502 * 64, le16(12));
    EXPECT_EQ(64, le16(14));

    // "r210" Rec.601 red to Rec.709 "BGRA": the 625-line matrix for 576 rows, the 525-line one
    // otherwise; grey 502 is 127 for both.
    for (uint32_t h : {576u, 480u}) {
        // Each row holds one red and one grey pixel, eight bytes in all. The picture is built at
        // its full height because the height passed to the converter decides which matrix it
        // applies.
        std::vector<uint8_t> img(8 * h);
        for (uint32_t r = 0; r < h; ++r) {
            PutPixel(kPixelFormat_r210, &img[8 * r], 940, 64, 64);
            PutPixel(kPixelFormat_r210, &img[8 * r + 4], 502, 502, 502);
        }
        const auto out = Convert10(Convert_10XRGB_BE_SMPTE_601_To_8BGRA_FULL_709, kPixelFormat_r210, kPixelFormat_BGRA, img, 2, h);
        // Red is taken from the last row, so the matrix must hold down to the bottom of the
        // picture; grey is the second pixel of the first row.
        const Rgb red = GetPixel(kPixelFormat_BGRA, &out[8 * (h - 1)]), grey = GetPixel(kPixelFormat_BGRA, &out[4]);
        if (h == 576) {
            EXPECT_EQ(255, red.r); EXPECT_EQ(0, red.g); EXPECT_EQ(0, red.b);
        } else {
            EXPECT_EQ(247, red.r); EXPECT_EQ(20, red.g); EXPECT_EQ(0, red.b);
        }
        EXPECT_EQ(255, red.a);
        EXPECT_EQ(127, grey.r); EXPECT_EQ(127, grey.g); EXPECT_EQ(127, grey.b);
    }

    // Greys keep their bytes through every change of primaries to Rec.709, for all 1024 codes.
    struct Pair { const char* name; ConversionFunction cs, same; PixelFormat src; uint32_t height; };
    // cs changes the primaries and same does not, with source and destination formats equal. The
    // 601 converter appears twice, at 576 rows and at one row, so both of its matrices are
    // covered.
    const Pair pairs[] = {
        {"R10B 2020", Convert_10RGBX_BE_FULL_2020_To_8BGRA_FULL_709, Convert_10RGBX_BE_FULL_To_8BGRA_FULL, kPixelFormat_R10B, 1},
        {"R10b 2020", Convert_10RGBX_BE_SMPTE_2020_To_8BGRA_FULL_709, Convert_10RGBX_BE_SMPTE_To_8BGRA_FULL, kPixelFormat_R10b, 1},
        {"R10L 2020", Convert_10RGBX_LE_FULL_2020_To_8BGRA_FULL_709, Convert_10RGBX_LE_FULL_To_8BGRA_FULL, kPixelFormat_R10L, 1},
        {"R10l 2020", Convert_10RGBX_LE_SMPTE_2020_To_8BGRA_FULL_709, Convert_10RGBX_LE_SMPTE_To_8BGRA_FULL, kPixelFormat_R10l, 1},
        {"R210 2020", Convert_10XRGB_BE_FULL_2020_To_8BGRA_FULL_709, Convert_10XRGB_BE_FULL_To_8BGRA_FULL, kPixelFormat_R210, 1},
        {"r210 2020", Convert_10XRGB_BE_SMPTE_2020_To_8BGRA_FULL_709, Convert_10XRGB_BE_SMPTE_To_8BGRA_FULL, kPixelFormat_r210, 1},
        {"r210 601 PAL", Convert_10XRGB_BE_SMPTE_601_To_8BGRA_FULL_709, Convert_10XRGB_BE_SMPTE_To_8BGRA_FULL, kPixelFormat_r210, 576},
        {"r210 601 NTSC", Convert_10XRGB_BE_SMPTE_601_To_8BGRA_FULL_709, Convert_10XRGB_BE_SMPTE_To_8BGRA_FULL, kPixelFormat_r210, 1},
    };
    for (const Pair& p : pairs) {
        const uint32_t w = 1024;
        std::vector<uint8_t> img(size_t(4) * w * p.height);
        for (uint32_t r = 0; r < p.height; ++r)
            for (uint32_t i = 0; i < w; ++i) PutPixel(p.src, &img[4 * (size_t(r) * w + i)], int(i), int(i), int(i));
        // Since R = G = B in every source pixel, the two pictures must agree byte for byte, alpha
        // included. Comparing against the plain converter avoids a second list of expected values
        // and catches a matrix whose rounding tints or shifts a grey.
        EXPECT_EQ(Convert10(p.same, p.src, kPixelFormat_BGRA, img, w, p.height), Convert10(p.cs, p.src, kPixelFormat_BGRA, img, w, p.height)) << p.name;
    }
}

// ---- "ay10" -----------------------------------------------------------------------------------

namespace {

// Alpha is in bits 29..20, chroma in 19..10 and luma in 9..0. A word carries one chroma sample: Cb
// in the even words of a row, Cr in the odd ones. Opaque white, Ay10(940, 512, 940), is
// 0x3AC803AC.
uint32_t Ay10(int a, int c, int y, uint32_t top = 0) { return top << 30 | uint32_t(a) << 20 | uint32_t(c) << 10 | uint32_t(y); }
std::vector<uint8_t> Ay10Row(const std::vector<uint32_t>& words)
{
    // The row is rounded up to whole pairs of words: five words would take 24 bytes, the last four
    // of them zero.
    std::vector<uint8_t> o((words.size() + 1) / 2 * 8, 0);
    for (size_t i = 0; i < words.size(); ++i) PutBE32(&o[4 * i], words[i]);
    return o;
}

}  // namespace

TEST(Ay10, StatedValues)
{
    const ConversionFunction sd = Convert_10YUVA422_BE_SMPTE_SD_To_8BGRA_FULL, hd = Convert_10YUVA422_BE_SMPTE_HD_To_8BGRA_FULL;
    // Opaque white gives 255 (rounded from the middle of each code's span), alpha 255; Y 64 gives 0.
    for (ConversionFunction f : {sd, hd}) {
        const auto o = Convert10(f, kPixelFormat_ay10, kPixelFormat_BGRA, Ay10Row({Ay10(940, 512, 940), Ay10(940, 512, 940), Ay10(940, 512, 64), Ay10(940, 512, 64)}), 4);
        EXPECT_EQ((std::vector<uint8_t>{255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255}), o);
    }
    // Alpha: above 940 reads as 940; min(255, ((2 (A - 64) + 1) x 38267 + 2^17) >> 18).
    const std::vector<std::pair<int, int>> alpha = {{0, 0}, {64, 0}, {67, 1}, {100, 11}, {500, 127}, {936, 255}, {937, 255}, {939, 255}, {940, 255}, {1023, 255}};
    std::vector<uint32_t> words;
    // Neutral chroma and a constant Y leave alpha as the only thing that varies. For A = 100 the
    // formula gives (73 * 38267 + 131072) >> 18 = 11. The grey must stay 128 at every alpha, so
    // colour is not multiplied by it.
    for (const auto& a : alpha) words.push_back(Ay10(a.first, 512, 502));
    const auto o = Convert10(sd, kPixelFormat_ay10, kPixelFormat_BGRA, Ay10Row(words), uint32_t(words.size()));
    for (size_t i = 0; i < alpha.size(); ++i) {
        EXPECT_EQ(alpha[i].second, o[4 * i + 3]) << "alpha " << alpha[i].first;
        EXPECT_EQ(128, o[4 * i]) << "grey 502";
    }
    // Bits 31..30 are ignored.
    std::vector<uint32_t> top = words;
    // Setting both top bits must leave the whole picture identical, alpha included, although alpha
    // sits directly below them.
    for (uint32_t& w : top) w |= 3u << 30;
    EXPECT_EQ(o, Convert10(sd, kPixelFormat_ay10, kPixelFormat_BGRA, Ay10Row(top), uint32_t(top.size())));
}

TEST(Ay10, ChromaInterpolation)
{
    const ConversionFunction sd = Convert_10YUVA422_BE_SMPTE_SD_To_8BGRA_FULL;
    // Only the blue byte of each "BGRA" pixel is kept. The rows below vary only in Cb, so blue
    // shows which chroma each pixel received: 128 for 512, 175 for 606 and 223 for 700.
    auto blue = [&](const std::vector<uint32_t>& words) {
        const auto o = Convert10(sd, kPixelFormat_ay10, kPixelFormat_BGRA, Ay10Row(words), uint32_t(words.size()));
        std::vector<int> b;
        for (size_t i = 0; i < words.size(); ++i) b.push_back(o[4 * i]);
        return b;
    };
    // Every pixel is an opaque grey except for one Cb of 700, placed in the even word of the
    // chosen pair. Cr stays at 512 everywhere.
    auto row = [](size_t n, size_t cbPair) {
        std::vector<uint32_t> w(n, Ay10(940, 512, 502));
        w[2 * cbPair] = Ay10(940, 700, 502);
        return w;
    };
    // Cb 700 in pair 0: pixel 0 gives 223, pixel 1 (chroma 606) 175.
    auto b = blue(row(8, 0));
    EXPECT_EQ(223, b[0]);
    EXPECT_EQ(175, b[1]);
    EXPECT_EQ(128, b[2]);
    // Across a block boundary: pixel 3 takes pair 2 (the next block's first pair) into account.
    b = blue(row(8, 2));
    // Pixel 3 is the odd pixel of pair 1, so it takes (512 + 700) / 2 = 606. Pixel 4 has pair 2's
    // own 700, and pixel 5 lies between pairs 2 and 3, which gives 606 again.
    EXPECT_EQ(175, b[3]);
    EXPECT_EQ(223, b[4]);
    EXPECT_EQ(175, b[5]);
    // The row's last pair repeats its own chroma: its odd pixel gives what the even one gives.
    b = blue(row(8, 3));
    EXPECT_EQ(175, b[5]);
    EXPECT_EQ(223, b[6]);
    EXPECT_EQ(223, b[7]);
    // Width 16, mode 3: the last odd pixel uses its own pair's chroma.
    b = blue(row(16, 7));
    EXPECT_EQ(175, b[13]);
    EXPECT_EQ(223, b[14]);
    EXPECT_EQ(223, b[15]);
    // Width 6 ends in a partial block: the last pair repeats its own chroma as at any row end,
    // not half of it against the temporary block's zero fill.
    b = blue(row(6, 2));
    // Pixel 5 has no pair after it. Averaging with zero fill would give it a Cb of 350, below
    // neutral, and turn its blue darker than the grey instead of matching pixel 4.
    EXPECT_EQ(175, b[3]);
    EXPECT_EQ(223, b[4]);
    EXPECT_EQ(223, b[5]);
    // Width 2: both pixels through the partial block.
    b = blue(row(2, 0));
    EXPECT_EQ(223, b[0]);
    EXPECT_EQ(223, b[1]);
}

// A still goes to the switcher through the still lookup ("BGRA" with alpha, "BGRX" opaque) and
// comes back through it: every uniform 8-bit colour and every alpha returns as it went, at each
// dispatch level, in Rec.601 and Rec.709 (one colour per row of 8 pixels: rows convert alone).
class Ay10RoundTrip : public RestoresAcceleration<> {};

TEST_F(Ay10RoundTrip, EveryEightBitValueComesBackAsItWasUploaded)
{
    // Red, green, blue, alpha order for readability; the picture itself is written in "BGRA" byte
    // order further down.
    struct Colour { uint8_t r, g, b, a; };
    std::vector<Colour> colours;
    for (int v = 0; v < 256; ++v) {
        const uint8_t c = uint8_t(v);
        colours.push_back({c, c, c, 255});                      // greys, white 255 among them
        colours.push_back({0, 0, 0, c});                        // every alpha
        for (uint8_t o : {uint8_t(0), uint8_t(128), uint8_t(255)}) {  // each channel alone
            colours.push_back({c, o, o, c});
            colours.push_back({o, c, o, uint8_t(255 - v)});
            colours.push_back({o, o, c, 255});
        }
    }
    // 15 divides 255 exactly, so each channel takes 18 values including both ends, adding 5832
    // colours to the 2816 from the loop above. The xor gives these colours varied alphas.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) colours.push_back({uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(r ^ g ^ b)});
    constexpr uint32_t kWidth = 8;
    const uint32_t height = uint32_t(colours.size());
    std::vector<uint8_t> bgra(size_t(kWidth) * 4 * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            // A whole row has one colour, so averaging chroma with the next pair changes nothing.
            // What is tested is the rounding there and back, not the loss from halved chroma
            // resolution.
            uint8_t* p = &bgra[(size_t(y) * kWidth + x) * 4];
            const Colour& c = colours[y];
            p[0] = c.b; p[1] = c.g; p[2] = c.r; p[3] = c.a;
        }
    // Levels the processor lacks are left out, so the test still passes on such a machine, with
    // less covered.
    std::vector<SimdLevel> levels;
    for (SimdLevel l : {SimdLevel::kScalar, SimdLevel::kSSE4, SimdLevel::kAVX2})
        if (SimdLevelSupported(l)) levels.push_back(l);
    for (SimdLevel level : levels) {
        // The level outlives this test, so the fixture's base saves it in SetUp and puts it back
        // in TearDown, which also runs when an ASSERT leaves the body early.
        ASSERT_TRUE(SetSimdLevel(level));
        for (Colorspace cs : {Colorspace(0), Colorspace(1)}) {
            for (PixelFormat from : {kPixelFormat_BGRA, kPixelFormat_BGRX}) {
                const ConversionFunction up = Ixor::GetConversionFunction(from, kPixelFormat_ay10, cs);
                const ConversionFunction down = Ixor::GetConversionFunction(kPixelFormat_ay10, kPixelFormat_BGRA, cs);
                ASSERT_TRUE(up && down);
                // back starts as 0xEE so that unwritten pixels are noticed. "ay10" uses four bytes
                // per pixel like "BGRA", and width 8 is a whole number of pairs, so all three
                // pictures share one row length.
                std::vector<uint8_t> words(bgra.size()), back(bgra.size(), 0xEE);
                up(kWidth, height, words.data(), kWidth * 4, bgra.data(), kWidth * 4);
                down(kWidth, height, back.data(), kWidth * 4, words.data(), kWidth * 4);
                size_t wrong = 0;
                for (size_t i = 0; i < bgra.size(); ++i) {
                    // From "BGRX" the fourth byte is not alpha: whatever the source held there, an
                    // opaque 255 is expected back.
                    const uint8_t want = (from == kPixelFormat_BGRX && i % 4 == 3) ? 255 : bgra[i];
                    // wrong++ is reached only on a mismatch, so wrong counts every bad byte while
                    // only the first five are printed.
                    if (back[i] != want && wrong++ < 5)
                        ADD_FAILURE() << SimdLevelName(level) << " Rec." << (cs ? 709 : 601) << " from "
                                      << (from == kPixelFormat_BGRX ? "BGRX" : "BGRA") << ": pixel " << i / 4
                                      << " channel " << i % 4 << " went " << int(want) << ", came back "
                                      << int(back[i]);
                }
                EXPECT_EQ(0u, wrong);
            }
        }
    }
}

// ---- "v212", "v216" ----------------------------------------------------------------------------

TEST(V21x, SamplesRoundToTenBits)
{
    // The expected values follow min(1023, (s + 32) >> 6). 31 gives 0 and 32 gives 1, 40000 gives
    // 40032 >> 6 = 625, and 65504 would give 1024, which no longer fits ten bits and is limited to
    // 1023.
    const std::vector<int> in = {0, 31, 32, 63, 64, 65503, 65504, 65535, 32768, 100, 1000, 40000};
    const std::vector<int> out = {0, 0, 1, 1, 1, 1023, 1023, 1023, 512, 2, 16, 625};
    // Six pixels (three pairs, 12 samples) in "v216" order Cb, Y0, Cr, Y1.
    std::vector<uint8_t> src;
    // Each sample is stored low byte first. Twelve samples make 24 bytes, which is six pixels and
    // so exactly one "v210" group on the output side.
    for (int s : in) src.insert(src.end(), {uint8_t(s), uint8_t(s >> 8)});
    for (ConversionFunction f : {Convert_12YUV422_LE_To_10YUV422_LE, Convert_16YUV422_LE_To_10YUV422_LE}) {
        const auto o = Convert10(f, kPixelFormat_v216, kPixelFormat_v210, src, 6);
        const V210Samples s = UnpackV210(o.data(), 6);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(out[4 * k], s.cb[k]);
            EXPECT_EQ(out[4 * k + 1], s.y[2 * k]);
            EXPECT_EQ(out[4 * k + 2], s.cr[k]);
            EXPECT_EQ(out[4 * k + 3], s.y[2 * k + 1]);
        }
        // Byte 3 of each little-endian word holds its top eight bits, so shifting by 6 leaves the
        // two unused ones. An overflowing sample in the highest field would show up here.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(0, o[4 * i + 3] >> 6) << "bits 31..30";
    }
}

// ---- 8-bit ARGB ---------------------------------------------------------------------------------

TEST(ARGB, StatedValues)
{
    // 32 to "BGRA" and back returns the bytes, for any width; the scalar form gives the same.
    for (uint32_t w : {1u, 3u, 5u, 17u}) {
        // Odd widths leave pixels over after any even-sized step, and the width also seeds the
        // data, so each width gets its own bytes, random alphas included.
        const auto src = RandomBytes(4 * w, w);
        const auto bgra = Convert10(Convert_8ARGB_FULL_To_8BGRA_FULL, kPixelFormat_ARGB, kPixelFormat_BGRA, src, w);
        EXPECT_EQ(bgra, Convert10(Convert_8ARGB_FULL_To_8BGRA_FULL_Scalar, kPixelFormat_ARGB, kPixelFormat_BGRA, src, w));
        EXPECT_EQ(src, Convert10(Convert_8BGRA_FULL_To_8ARGB_FULL, kPixelFormat_BGRA, kPixelFormat_ARGB, bgra, w));
    }
    // "vRGB": 16 gives 0, 235 gives 255, 126 gives 128; alpha copied, also 0.
    std::vector<uint8_t> v = {0, 16, 235, 126, 77, 0, 255, 10};
    // The second pixel lies outside 16..235: red 0 and blue 10 are held at 0 and green 255 at 255,
    // while its alpha of 77 passes through unscaled. The first pixel's alpha of 0 must not be
    // replaced by 255.
    EXPECT_EQ((std::vector<uint8_t>{128, 255, 0, 0, 0, 255, 0, 77}), Convert10(Convert_8ARGB_SMPTE_To_8BGRA_FULL, kPixelFormat_vRGB, kPixelFormat_BGRA, v, 2));
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 128, 0, 0, 255, 0, 77}), Convert10(Convert_8ARGB_SMPTE_To_8RGBA_FULL, kPixelFormat_vRGB, kPixelFormat_RGBA, v, 2));
    // 32 to "RGBA": alpha always 255.
    std::vector<uint8_t> a = {0, 1, 2, 3};
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 255}), Convert10(Convert_8ARGB_FULL_To_8RGBA_FULL, kPixelFormat_ARGB, kPixelFormat_RGBA, a, 1));
    // 10-bit: studio 0, 128, 255 give 64, 504, 940; full 255 gives 1020; "R10A" sets its two low bits.
    std::vector<uint8_t> c = {9, 0, 128, 255};
    // The source alpha of 9 has no place in these words: the spare bits must come out as 0, or as
    // 3 for "R10A", never as bits of the 9. Full-range output is four times the byte, so 128 gives
    // 512 and 255 gives 1020.
    const Rgb r210s = GetPixel(kPixelFormat_r210, Convert10(Convert_8ARGB_FULL_To_10XRGB_BE_SMPTE, kPixelFormat_ARGB, kPixelFormat_r210, c, 1).data());
    EXPECT_EQ(64, r210s.r); EXPECT_EQ(504, r210s.g); EXPECT_EQ(940, r210s.b); EXPECT_EQ(0, r210s.low);
    const Rgb r10l = GetPixel(kPixelFormat_R10l, Convert10(Convert_8ARGB_FULL_To_10RGBX_LE_SMPTE, kPixelFormat_ARGB, kPixelFormat_R10l, c, 1).data());
    EXPECT_EQ(64, r10l.r); EXPECT_EQ(504, r10l.g); EXPECT_EQ(940, r10l.b); EXPECT_EQ(0, r10l.low);
    const Rgb r10a = GetPixel(kPixelFormat_R10A, Convert10(Convert_8ARGB_FULL_To_10RGBA_BE_FULL, kPixelFormat_ARGB, kPixelFormat_R10A, c, 1).data());
    EXPECT_EQ(0, r10a.r); EXPECT_EQ(512, r10a.g); EXPECT_EQ(1020, r10a.b); EXPECT_EQ(3, r10a.low);
    const Rgb r210 = GetPixel(kPixelFormat_R210, Convert10(Convert_8ARGB_FULL_To_10XRGB_BE_FULL, kPixelFormat_ARGB, kPixelFormat_R210, c, 1).data());
    EXPECT_EQ(1020, r210.b); EXPECT_EQ(0, r210.low);
    // The ARGB family is the BGRA family with its bytes reversed.
    const auto pic = RandomBytes(4 * 40 * 576, 8);
    // The "BGRA" twin is made with the converter checked at the top of this test, so a fault there
    // would also surface in the comparisons below. A row is 40 * 4 = 160 bytes.
    std::vector<uint8_t> bgra(pic.size());
    Convert_8ARGB_FULL_To_8BGRA_FULL(40, 576, bgra.data(), 160, pic.data(), 160);
    // Each pair must give identical output from the two byte orders. The shorter height uses the
    // first 160 * 480 bytes of both pictures, so converters that choose a matrix by height are
    // compared with either one.
    struct Twin { ConversionFunction argb, bgra; PixelFormat dst; };
    for (const Twin& t : {Twin{Convert_8ARGB_FULL_601_To_8BGRA_FULL_709, Convert_8BGRA_FULL_601_To_8BGRA_FULL_709, kPixelFormat_BGRA},
                          Twin{Convert_8ARGB_FULL_2020_To_8RGBA_FULL_709, Convert_8BGRA_FULL_2020_To_8RGBA_FULL_709, kPixelFormat_RGBA},
                          Twin{Convert_8ARGB_FULL_To_10XRGB_BE_SMPTE, Convert_8BGRA_FULL_To_10XRGB_BE_SMPTE, kPixelFormat_r210},
                          Twin{Convert_8ARGB_FULL_To_8YUV422_HD, Convert_8BGRA_FULL_To_8YUV422_HD, kPixelFormat_2vuy},
                          Twin{Convert_8ARGB_FULL_To_10YUV422_LE_SD, Convert_8BGRA_FULL_To_10YUV422_LE_SD, kPixelFormat_v210},
                          Twin{Convert_8ARGB_FULL_To_10RGBX_BE_SMPTE, Convert_8BGRA_FULL_To_10RGBX_BE_SMPTE, kPixelFormat_R10b}})
        for (uint32_t h : {576u, 480u})
            EXPECT_EQ(Convert10(t.bgra, kPixelFormat_BGRA, t.dst, std::vector<uint8_t>(bgra.begin(), bgra.begin() + 160 * h), 40, h),
                      Convert10(t.argb, kPixelFormat_ARGB, t.dst, std::vector<uint8_t>(pic.begin(), pic.begin() + 160 * h), 40, h));
}

// ---- "v210" ---------------------------------------------------------------------------------------

namespace {

// One Cb and one Cr per pair of pixels, rounded up. PackV210 fills whatever is missing from the
// last group with 0, so y should come in multiples of six where samples past the end could affect
// the result.
std::vector<uint8_t> FlatV210(const std::vector<int>& y, int cb, int cr)
{
    return PackV210(y, std::vector<int>((y.size() + 1) / 2, cb), std::vector<int>((y.size() + 1) / 2, cr));
}

}  // namespace

TEST(V210, StatedValues)
{
    // 1000 and 4 lie outside the studio range and must be clamped even when the destination is a
    // studio word, unlike the plain repacking of RGB words.
    const std::vector<int> y = {64, 100, 502, 940, 1000, 4};
    const auto src = FlatV210(y, 512, 512);
    struct Case { ConversionFunction f; PixelFormat dst; std::vector<int> out; };
    // 502 gives 512 in full range here, whereas S2C gives 511: the YUV converters round
    // differently from the RGB word converters, so the two sets of expected values cannot be
    // shared.
    const std::vector<int> studio = {64, 100, 502, 940, 940, 64}, full = {0, 42, 512, 1023, 1023, 0}, eight = {0, 10, 127, 255, 255, 0};
    const Case cases[] = {
        {Convert_10YUV422_LE_SD_To_10XRGB_BE_SMPTE, kPixelFormat_r210, studio},
        {Convert_10YUV422_LE_2020_To_10RGBX_BE_SMPTE, kPixelFormat_R10b, studio},
        {Convert_10YUV422_LE_HD_To_10XRGB_BE_FULL, kPixelFormat_R210, full},
        {Convert_10YUV422_LE_2020_To_10RGBX_LE_FULL, kPixelFormat_R10L, full},
        {Convert_10YUV422_LE_SD_To_10RGBX_BE_FULL, kPixelFormat_R10B, full},
        {Convert_10YUV422_LE_HD_To_10RGBA_BE_FULL, kPixelFormat_R10A, full},
        {Convert_10YUV422_LE_SD_To_8BGRA_FULL, kPixelFormat_BGRA, eight},
        {Convert_10YUV422_LE_2020_To_8BGRA_FULL, kPixelFormat_BGRA, eight},
        {Convert_10YUV422_LE_HD_To_8ARGB_FULL, kPixelFormat_ARGB, eight},
        {Convert_10YUV422_LE_SD_To_8RGB_FULL, kPixelFormat_RGB3, eight},
        {Convert_10YUV422_LE_2020_To_8BGRA_FULL_709, kPixelFormat_BGRA, eight},
        {Convert_10YUV422_LE_601_To_8RGBA_FULL_709, kPixelFormat_RGBA, eight},
    };
    for (const Case& c : cases) {
        const auto o = Convert10(c.f, kPixelFormat_v210, c.dst, src, 6);
        for (size_t i = 0; i < y.size(); ++i) {
            const Rgb p = GetPixel(c.dst, &o[PixelBytes(c.dst) * i]);
            EXPECT_EQ(c.out[i], p.r) << "Y " << y[i];
            EXPECT_EQ(c.out[i], p.g);
            EXPECT_EQ(c.out[i], p.b);
            if (p.a >= 0) {
                EXPECT_EQ(255, p.a);
            }
            EXPECT_EQ(c.dst == kPixelFormat_R10A ? 3 : 0, p.low);
        }
    }
    // To "2vuy": each sample min(255, (v + 2) >> 2).
    const auto u = Convert10(Convert_10YUV422_LE_To_8YUV422, kPixelFormat_v210, kPixelFormat_2vuy, PackV210({1023, 1021, 2, 1, 5, 6}, {1, 2, 1022}, {3, 4, 7}), 6);
    // Output order is Cb, Y, Cr, Y. The first pair, 1, 1023, 3, 1021, gives 0, 255, 1, 255: 1023
    // would round to 256 and is limited, while 1 rounds down and 3 rounds up to 1.
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 1, 255, 1, 1, 1, 0, 255, 1, 2, 2}), u);
    // 601 to 709 "v210": greys through 8-bit full range and back: 940 -> 937, 502 -> 499,
    // 100 -> 98, 64 -> 64, chroma 512.
    for (uint32_t h : {480u, 576u}) {
        // The loss comes from the 8-bit step. 502 becomes 127, which is 508 as a 10-bit code, and
        // 64 + (508 * 56119 >> 16) = 499. Greys must give the same result at both heights,
        // whichever matrix is applied.
        const std::vector<int> g = {940, 502, 100, 64, 940, 502};
        std::vector<uint8_t> img;
        for (uint32_t r = 0; r < h; ++r) {
            const auto row = FlatV210(g, 512, 512);
            img.insert(img.end(), row.begin(), row.end());
        }
        const auto o = Convert10(Convert_10YUV422_LE_601_To_10YUV422_LE_709, kPixelFormat_v210, kPixelFormat_v210, img, 6, h);
        // Six pixels are one 16-byte group, so this unpacks the last row of the picture.
        const V210Samples s = UnpackV210(&o[16 * (h - 1)], 6);
        EXPECT_EQ((std::vector<int>{937, 499, 98, 64, 937, 499}), s.y) << h;
        EXPECT_EQ((std::vector<int>{512, 512, 512}), s.cb);
        EXPECT_EQ((std::vector<int>{512, 512, 512}), s.cr);
    }
}

// Chroma of the odd pixels: the mean with the next pair, across blocks; at the end of the row's
// groups the pair repeats its own (also when the row ends inside a temporary partial block).
TEST(V210, ChromaAtBlockAndRowEnds)
{
    auto blue = [](uint32_t width, size_t cbPair) {
        // Luma and chroma are filled out to whole groups of six pixels, so samples beyond the
        // width are neutral instead of PackV210's zeros and cannot darken the pixels under test.
        std::vector<int> y(width, 502), cb((width + 5) / 6 * 3, 512), cr(cb.size(), 512);
        y.resize((width + 5) / 6 * 6, 502);
        cb[cbPair] = 700;
        const auto o = Convert10(Convert_10YUV422_LE_SD_To_8BGRA_FULL, kPixelFormat_v210, kPixelFormat_BGRA, PackV210(y, cb, cr), width);
        std::vector<int> b;
        for (uint32_t i = 0; i < width; ++i) b.push_back(o[4 * i]);
        return b;
    };
    // Blue of a flat row with the given Cb.
    auto flat = [&](int c) {
        // The reference blues come from the same converter on a row of constant chroma. The checks
        // therefore depend on which chroma a pixel receives, not on the matrix's exact output.
        std::vector<int> y(6, 502);
        const auto o = Convert10(Convert_10YUV422_LE_SD_To_8BGRA_FULL, kPixelFormat_v210, kPixelFormat_BGRA,
                                 PackV210(y, std::vector<int>(3, c), std::vector<int>(3, 512)), 6);
        return int(o[0]);
    };
    // half uses 606, the mean of 700 and 512, so it stands for an odd pixel lying between the
    // marked pair and a neutral one.
    const int own = flat(700), half = flat(606);
    // Pair 6 covers pixels 12 and 13. Pixel 11 is the odd pixel of pair 5, so its mean needs a
    // sample from the next block.
    auto b = blue(24, 6);  // pair 6 opens the second block
    EXPECT_EQ(half, b[11]);
    EXPECT_EQ(own, b[12]);
    b = blue(12, 5);  // a row of one whole block
    EXPECT_EQ(own, b[11]);
    b = blue(18, 8);  // partial block of one group: its last pair repeats its own chroma
    EXPECT_EQ(own, b[16]);
    EXPECT_EQ(own, b[17]);
    // The pair beyond the width inside the last group is read.
    std::vector<int> y(18, 502), cb(9, 512), cr(9, 512);
    // At width 14 the last pixel, 13, belongs to pair 6. Pair 7 is outside the picture but inside
    // the third group, which holds pairs 6 to 8, so pixel 13 takes the mean 606. The pair repeats
    // its own chroma only at the end of the groups, not at the width.
    cb[7] = 700;
    const auto o = Convert10(Convert_10YUV422_LE_SD_To_8BGRA_FULL, kPixelFormat_v210, kPixelFormat_BGRA, PackV210(y, cb, cr), 14);
    EXPECT_EQ(half, o[4 * 13]);
}
