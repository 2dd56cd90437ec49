// Converters from "A04L"/"A04l", "R12B"/"R12L"/"R12l" and "b64a": case tables built from the bit
// layouts (12-bit samples that straddle words included), exact row lengths and the engine modes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConversionLookup.h"
#include "ConvertFromHighBit.h"
#include "ExitWhileRunning.h"
#include "Fixtures8Bit.h"

using namespace Vyn::PixelConversion;
using test8::GuardedBuffer;
using test8::RandomBytes;

namespace {

// These helpers work byte by byte, so the tests give the same result whatever the byte order of
// the machine.
uint32_t BE16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t LE16(const uint8_t* p) { return uint32_t(p[1]) << 8 | p[0]; }
void PutLE16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void PutBE16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }

struct RGB12 {
    uint32_t r, g, b;
};

// Packs pixels into 12-bit groups as the layout describes: sample k of a group at bits 12k..12k+11
// of the 288-bit number whose word 0 holds bits 0..31; words stored big- or little-endian.
std::vector<uint8_t> PackR12(const std::vector<RGB12>& px, bool bigEndian)
{
    // Rounds up to whole groups: 33 pixels take five groups, 180 bytes.
    const size_t groups = (px.size() + 7) / 8;
    std::vector<uint8_t> out(groups * 36, 0);
    for (size_t g = 0; g < groups; ++g) {
        // Eight pixels of three 12-bit samples are 288 bits, the same as nine 32-bit words. Going
        // through single bits keeps this packer simple and independent of the shifts used in the
        // converters.
        std::vector<bool> bits(288, false);
        for (int p = 0; p < 8; ++p) {
            // Pixels beyond the end of the list fill the last group as zeros.
            const RGB12 v = g * 8 + p < px.size() ? px[g * 8 + p] : RGB12{0, 0, 0};
            const uint32_t s[3] = {v.r, v.g, v.b};
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < 12; ++i) bits[(3 * p + c) * 12 + i] = (s[c] >> i) & 1;
        }
        // Word w collects bits 32w to 32w + 31 with the lowest bit first. Only the order in which
        // its four bytes are stored depends on bigEndian.
        for (int w = 0; w < 9; ++w) {
            uint32_t word = 0;
            for (int i = 0; i < 32; ++i) word |= uint32_t(bits[32 * w + i]) << i;
            uint8_t* o = &out[g * 36 + 4 * w];
            for (int k = 0; k < 4; ++k) o[k] = uint8_t(word >> (bigEndian ? 24 - 8 * k : 8 * k));
        }
    }
    return out;
}

// The inverse of PackR12, also done bit by bit. It reads just the groups that hold the requested
// pixels, so a buffer of whole groups is enough.
std::vector<RGB12> UnpackR12(const uint8_t* d, size_t pixels, bool bigEndian)
{
    std::vector<RGB12> v;
    for (size_t p = 0; p < pixels; ++p) {
        const uint8_t* g = d + (p / 8) * 36;
        uint32_t s[3];
        for (int c = 0; c < 3; ++c) {
            uint32_t val = 0;
            for (int i = 0; i < 12; ++i) {
                // Blue of pixel 1 is sample 5 and starts at bit 60: word 1, offset 28.
                const int bit = (3 * int(p % 8) + c) * 12 + i;
                const uint8_t* w = g + 4 * (bit / 32);
                const int o = bit % 32;
                // Picks the byte holding that bit within the word. Offset 28 lies in byte 3 of a
                // little-endian word and in byte 0 of a big-endian one, at bit 4 in both.
                const uint8_t byte = bigEndian ? w[3 - o / 8] : w[o / 8];
                val |= uint32_t((byte >> (o % 8)) & 1) << i;
            }
            s[c] = val;
        }
        v.push_back({s[0], s[1], s[2]});
    }
    return v;
}

// Converts with tightly packed rows on both sides and returns the output. The input must hold at
// least height rows of RowBytesFor(src, width) bytes; it may be longer, which lets callers try
// several widths on one buffer.
std::vector<uint8_t> Convert1(ConversionFunction f, PixelFormat src, PixelFormat dst, const std::vector<uint8_t>& in,
                         uint32_t width, uint32_t height = 1)
{
    const uint32_t db = uint32_t(RowBytesFor(dst, width)), sb = uint32_t(RowBytesFor(src, width));
    // The 0xEE fill keeps unwritten bytes from passing as zero output.
    std::vector<uint8_t> out(size_t(db) * height, 0xEE);
    f(width, height, out.data(), db, in.data(), sb);
    return out;
}

}  // namespace

TEST(R12Unpack, SamplesThatStraddleWordsReadWhole)
{
    // Only bit 31 of word 1: bits 0..3 of B1 (sample 5 starts at bit 60), so B1 = 8.
    std::vector<uint8_t> g(36, 0);
    // Bit 31 of word 1 is bit 63 of the group, which is 63 - 60 = 3 within sample 5, hence the
    // value 8.
    g[4 + 3] = 0x80;  // little-endian word 1, bit 31
    std::vector<uint8_t> out = Convert1(Convert_12RGB_LE_FULL_To_16ARGB_LE_FULL, kPixelFormat_R12L, kPixelFormat_L64A, g, 8);
    // Output pixels are four 16-bit words in the order alpha, R, G, B. Samples sit in the top 12
    // bits, so 8 appears as 0x80, and checking the whole group shows that the single bit reached
    // no other sample.
    for (int p = 0; p < 8; ++p) {
        EXPECT_EQ(0xFFF0u, LE16(&out[8 * p])) << p;
        EXPECT_EQ(0u, LE16(&out[8 * p + 2])) << p;
        EXPECT_EQ(0u, LE16(&out[8 * p + 4])) << p;
        EXPECT_EQ(p == 1 ? 8u << 4 : 0u, LE16(&out[8 * p + 6])) << p;
    }
    // Only bit 0 of word 1: bit 8 of B0 (bits 24..35), so B0 = 256.
    std::fill(g.begin(), g.end(), 0);
    // Bit 32 of the group. Blue of pixel 0 starts at bit 24, in word 0, so this is its bit 8 and
    // tests the part that is carried over into the next word.
    g[4] = 0x01;
    out = Convert1(Convert_12RGB_LE_FULL_To_16ARGB_LE_FULL, kPixelFormat_R12L, kPixelFormat_L64A, g, 8);
    EXPECT_EQ(256u << 4, LE16(&out[6]));
    for (int p = 1; p < 8; ++p) EXPECT_EQ(0u, LE16(&out[8 * p + 6])) << p;
}

TEST(R12Unpack, EverySamplePositionOfAGroup)
{
    // Distinct values in all 24 positions, both word orders.
    std::vector<RGB12> px;
    // Multiplication binds tighter than the mask, so the products are cut to 12 bits. Pixel 0 is
    // (0x123, 0xABC, 0xF0F), and red of pixel 7 is 0x123 * 8 = 0x918.
    for (uint32_t p = 0; p < 8; ++p) px.push_back({0x123 * (p + 1) & 0xfff, (0xABC + 77 * p) & 0xfff, (0xF0F ^ (p * 0x111)) & 0xfff});
    for (bool be : {true, false}) {
        const auto f = be ? Convert_12RGB_BE_FULL_To_16ARGB_LE_FULL : Convert_12RGB_LE_FULL_To_16ARGB_LE_FULL;
        const std::vector<uint8_t> out = Convert1(f, be ? kPixelFormat_R12B : kPixelFormat_R12L, kPixelFormat_L64A, PackR12(px, be), 8);
        for (int p = 0; p < 8; ++p) {
            // A 12-bit sample moves up by four bits with zeros below: 0x123 must come out as
            // 0x1230.
            EXPECT_EQ(px[p].r << 4, LE16(&out[8 * p + 2])) << be << p;
            EXPECT_EQ(px[p].g << 4, LE16(&out[8 * p + 4])) << be << p;
            EXPECT_EQ(px[p].b << 4, LE16(&out[8 * p + 6])) << be << p;
        }
    }
}

// One grey input and what it must become. expected and alpha are in the units of the destination:
// bytes for the 8-bit formats, words for the 16-bit ones.
struct Case12 {
    ConversionFunction f;
    PixelFormat src, dst;
    uint32_t in;        // all three samples
    uint32_t expected;  // every colour component of the output
    uint32_t alpha;     // expected alpha (byte or word)
};

TEST(R12Converters, ValueTables)
{
    // The full-range 8-bit rows follow (v + 8) >> 4, limited to 255: 7 gives 0, 8 gives 1, 2000
    // gives 125 and 4088 would give 256 without the limit. Studio rows first stretch 256..3760 to
    // 0..4095, clamping outside it: 2008 becomes 1752 * 4095 / 3504 = 2047.5, rounded to 2048,
    // stored as 0x8000.
    const Case12 cases[] = {
        {Convert_12RGB_LE_FULL_To_8BGRA_FULL, kPixelFormat_R12L, kPixelFormat_BGRA, 7, 0, 255},
        {Convert_12RGB_LE_FULL_To_8BGRA_FULL, kPixelFormat_R12L, kPixelFormat_BGRA, 8, 1, 255},
        {Convert_12RGB_LE_FULL_To_8BGRA_FULL, kPixelFormat_R12L, kPixelFormat_BGRA, 24, 2, 255},
        {Convert_12RGB_LE_FULL_To_8BGRA_FULL, kPixelFormat_R12L, kPixelFormat_BGRA, 2000, 125, 255},
        {Convert_12RGB_LE_FULL_To_8BGRA_FULL, kPixelFormat_R12L, kPixelFormat_BGRA, 4087, 255, 255},
        {Convert_12RGB_BE_FULL_To_8RGBA_FULL, kPixelFormat_R12B, kPixelFormat_RGBA, 4088, 255, 255},
        {Convert_12RGB_BE_FULL_To_16ARGB_LE_FULL, kPixelFormat_R12B, kPixelFormat_L64A, 4095, 0xFFF0, 0xFFF0},
        {Convert_12RGB_BE_FULL_To_16ARGB_LE_FULL, kPixelFormat_R12B, kPixelFormat_L64A, 1, 0x0010, 0xFFF0},
        {Convert_12RGB_LE_SMPTE_To_8BGRA_FULL, kPixelFormat_R12l, kPixelFormat_BGRA, 0, 0, 255},
        {Convert_12RGB_LE_SMPTE_To_8BGRA_FULL, kPixelFormat_R12l, kPixelFormat_BGRA, 255, 0, 255},
        {Convert_12RGB_LE_SMPTE_To_8BGRA_FULL, kPixelFormat_R12l, kPixelFormat_BGRA, 257, 0, 255},
        {Convert_12RGB_LE_SMPTE_To_8BGRA_FULL, kPixelFormat_R12l, kPixelFormat_BGRA, 264, 1, 255},
        {Convert_12RGB_LE_SMPTE_To_8RGBA_FULL, kPixelFormat_R12l, kPixelFormat_RGBA, 2000, 127, 255},
        {Convert_12RGB_LE_SMPTE_To_8RGBA_FULL, kPixelFormat_R12l, kPixelFormat_RGBA, 3759, 255, 255},
        {Convert_12RGB_LE_SMPTE_To_8BGRA_FULL, kPixelFormat_R12l, kPixelFormat_BGRA, 4095, 255, 255},
        {Convert_12RGB_LE_SMPTE_To_16ARGB_BE_FULL, kPixelFormat_R12l, kPixelFormat_b64a, 257, 0x0010, 0xFFF0},
        {Convert_12RGB_LE_SMPTE_To_16ARGB_BE_FULL, kPixelFormat_R12l, kPixelFormat_b64a, 265, 0x00B0, 0xFFF0},
        {Convert_12RGB_LE_SMPTE_To_16ARGB_BE_FULL, kPixelFormat_R12l, kPixelFormat_b64a, 2008, 0x8000, 0xFFF0},
        {Convert_12RGB_LE_SMPTE_To_16ARGB_BE_FULL, kPixelFormat_R12l, kPixelFormat_b64a, 3759, 0xFFE0, 0xFFF0},
        {Convert_12RGB_LE_SMPTE_To_16ARGB_BE_FULL, kPixelFormat_R12l, kPixelFormat_b64a, 3760, 0xFFF0, 0xFFF0},
        {Convert_12RGB_LE_SMPTE_To_16ARGB_BE_FULL, kPixelFormat_R12l, kPixelFormat_b64a, 4000, 0xFFF0, 0xFFF0},
        {Convert_12RGB_LE_SMPTE_To_16ARGB_BE_FULL, kPixelFormat_R12l, kPixelFormat_b64a, 100, 0, 0xFFF0},
        // Grey through the Rec.2020 -> Rec.709 step comes out as the plain 12 -> 8 reduction.
        {Convert_12RGB_BE_FULL_2020_To_8BGRA_FULL_709, kPixelFormat_R12B, kPixelFormat_BGRA, 2000, 125, 255},
        {Convert_12RGB_LE_FULL_2020_To_8RGBA_FULL_709, kPixelFormat_R12L, kPixelFormat_RGBA, 4095, 255, 255},
        {Convert_12RGB_LE_FULL_2020_To_8RGBA_FULL_709, kPixelFormat_R12L, kPixelFormat_RGBA, 0, 0, 255},
    };
    for (const Case12& c : cases) {
        // Only R12B stores its words big-endian; the other two sources in this table are packed
        // little-endian.
        const bool be = c.src == kPixelFormat_R12B;
        // Eight equal pixels fill exactly one group, so the expected value has to appear at all 24
        // sample positions.
        const std::vector<RGB12> px(8, RGB12{c.in, c.in, c.in});
        const std::vector<uint8_t> out = Convert1(c.f, c.src, c.dst, PackR12(px, be), 8);
        for (int p = 0; p < 8; ++p) {
            // The place of alpha depends on the destination: byte 3 for BGRA and RGBA, word 0 for
            // the 16-bit formats. The latter differ from one another only in byte order.
            if (c.dst == kPixelFormat_BGRA || c.dst == kPixelFormat_RGBA) {
                for (int k = 0; k < 3; ++k) EXPECT_EQ(c.expected, out[4 * p + k]) << c.in << " " << ConverterName(c.f);
                EXPECT_EQ(c.alpha, out[4 * p + 3]);
            } else if (c.dst == kPixelFormat_b64a) {
                EXPECT_EQ(c.alpha, BE16(&out[8 * p]));
                for (int k = 1; k < 4; ++k) EXPECT_EQ(c.expected, BE16(&out[8 * p + 2 * k])) << c.in;
            } else {
                EXPECT_EQ(c.alpha, LE16(&out[8 * p]));
                for (int k = 1; k < 4; ++k) EXPECT_EQ(c.expected, LE16(&out[8 * p + 2 * k])) << c.in;
            }
        }
    }
}

TEST(R12Converters, ChannelOrderAndArgb)
{
    // Three different channel values expose a swapped order, which the grey inputs of the value
    // tables cannot show.
    const std::vector<RGB12> px(8, RGB12{4000, 2000, 16});  // 250, 125, 1 in 8 bits
    const std::vector<uint8_t> in = PackR12(px, false);
    const auto bgra = Convert1(Convert_12RGB_LE_FULL_To_8BGRA_FULL, kPixelFormat_R12L, kPixelFormat_BGRA, in, 8);
    const auto rgba = Convert1(Convert_12RGB_LE_FULL_To_8RGBA_FULL, kPixelFormat_R12L, kPixelFormat_RGBA, in, 8);
    const auto argb = Convert1(Convert_12RGB_LE_FULL_To_8ARGB_FULL, kPixelFormat_R12L, kPixelFormat_ARGB, in, 8);
    const uint8_t eb[4] = {1, 125, 250, 255}, er[4] = {250, 125, 1, 255}, ea[4] = {255, 250, 125, 1};
    for (int p = 0; p < 8; ++p) {
        EXPECT_EQ(0, std::memcmp(&bgra[4 * p], eb, 4));
        EXPECT_EQ(0, std::memcmp(&rgba[4 * p], er, 4));
        EXPECT_EQ(0, std::memcmp(&argb[4 * p], ea, 4));
    }
}

TEST(R12Converters, YuvOfBlackAndWhite)
{
    for (uint32_t v : {0u, 4095u}) {
        // 96 pixels are 12 source groups, 48 pairs in 2vuy and 16 groups in v210, so neither
        // output ends in a partial group.
        const std::vector<RGB12> px(96, RGB12{v, v, v});
        for (bool be : {true, false}) {
            const PixelFormat src = be ? kPixelFormat_R12B : kPixelFormat_R12L;
            const auto in = PackR12(px, be);
            for (auto f : {be ? Convert_12RGB_BE_FULL_To_8YUV422_SD : Convert_12RGB_LE_FULL_To_8YUV422_SD,
                           be ? Convert_12RGB_BE_FULL_To_8YUV422_HD : Convert_12RGB_LE_FULL_To_8YUV422_HD}) {
                const auto out = Convert1(f, src, kPixelFormat_2vuy, in, 96);
                // A pair is stored as Cb, Y, Cr, Y. Black and white both have neutral chroma, 128,
                // and studio luma of 16 or 235.
                for (int k = 0; k < 48; ++k) {
                    EXPECT_EQ(128, out[4 * k]);
                    EXPECT_EQ(v ? 235 : 16, out[4 * k + 1]);
                    EXPECT_EQ(128, out[4 * k + 2]);
                }
            }
            for (auto f : {be ? Convert_12RGB_BE_FULL_To_10YUV422_LE_SD : Convert_12RGB_LE_FULL_To_10YUV422_LE_SD,
                           be ? Convert_12RGB_BE_FULL_To_10YUV422_LE_HD : Convert_12RGB_LE_FULL_To_10YUV422_LE_HD}) {
                const auto out = Convert1(f, src, kPixelFormat_v210, in, 96);
                // The first v210 word holds Cb, Y and Cr in ten bits each from the bottom up.
                // Neutral chroma is 512 here, and luma is four times the 8-bit level.
                const uint32_t w0 = test8::LE32(&out[0]);
                EXPECT_EQ(512u, w0 & 0x3ff);
                EXPECT_EQ(v ? 940u : 64u, (w0 >> 10) & 0x3ff);
                EXPECT_EQ(512u, (w0 >> 20) & 0x3ff);
            }
        }
    }
}

TEST(R12Converters, BigAndLittleEndianWordsGiveTheSameOutput)
{
    std::vector<RGB12> px;
    // Six random bytes per pixel, two for a sample; the mask then cuts the 16-bit value down to 12
    // bits.
    const auto bytes = RandomBytes(3 * 2 * 100, 7);
    for (size_t i = 0; i < 100; ++i)
        px.push_back({(bytes[6 * i] | bytes[6 * i + 1] << 8) & 0xfffu, (bytes[6 * i + 2] | bytes[6 * i + 3] << 8) & 0xfffu,
                      (bytes[6 * i + 4] | bytes[6 * i + 5] << 8) & 0xfffu});
    // The same samples in both word orders. 100 pixels do not fill the thirteenth group, so zero
    // padding and the converters' tail path are covered as well.
    const auto be = PackR12(px, true), le = PackR12(px, false);
    const ChainVariantSpan chains = ChainsFrom12RGB();
    int compared = 0;
    for (const ChainVariant& a : chains) {
        const std::string name(a.name);
        // The name test alone would also catch chains whose destination is big-endian, so the
        // source format is checked too.
        if (name.find("_BE_FULL") == std::string::npos || a.sourceFormat != kPixelFormat_R12B) continue;
        std::string twin = name;
        // Only the source part of the name changes. The 8 is the length of the replaced text,
        // which must be present: replace throws if find returned npos.
        twin.replace(twin.find("12RGB_BE"), 8, "12RGB_LE");
        for (const ChainVariant& b : chains) {
            if (twin != b.name) continue;
            EXPECT_EQ(Convert1(a.converter, kPixelFormat_R12B, a.destinationFormat, be, 100),
                      Convert1(b.converter, kPixelFormat_R12L, b.destinationFormat, le, 100)) << name;
            ++compared;
        }
    }
    // The partner is found by comparing names, so a renamed chain would silently drop out. The
    // fixed count turns that into a failure.
    EXPECT_EQ(10, compared);
}

TEST(B64AConverters, ValueTables)
{
    struct Case { uint32_t in; uint32_t to8; uint32_t to12; };
    // Both reductions round to nearest and then clamp. For 8 bits that is (v + 128) >> 8: 0x007F
    // gives 0, 0x0080 gives 1. For 12 bits it is (v + 8) >> 4: 0x1234 becomes 0x123C >> 4 = 0x123,
    // which is 291. 0xFFFF would overflow in both without the clamp.
    const Case cases[] = {{0x0007, 0, 0},      {0x0008, 0, 1},       {0x007F, 0, 8},     {0x0080, 1, 8},
                          {0x8000, 128, 2048}, {0xFE7F, 254, 4072},  {0xFE80, 255, 4072}, {0xFFF0, 255, 4095},
                          {0xFFFF, 255, 4095}, {0x1234, 18, 291}};
    std::vector<uint8_t> in(8 * 32);
    for (const Case& c : cases) {
        for (int p = 0; p < 32; ++p) {
            // Pixels 0 and 1 get alphas of their own and the rest reuse the colour value, so the
            // checks below can tell alpha rounding from colour rounding.
            PutBE16(&in[8 * p], p == 0 ? 0x017F : (p == 1 ? 0 : c.in));  // alpha
            PutBE16(&in[8 * p + 2], c.in);
            PutBE16(&in[8 * p + 4], c.in);
            PutBE16(&in[8 * p + 6], c.in);
        }
        const auto bgra = Convert1(Convert_16ARGB_BE_FULL_To_8BGRA_FULL, kPixelFormat_b64a, kPixelFormat_BGRA, in, 32);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(c.to8, bgra[k]) << std::hex << c.in;
        // Alpha is rounded like a colour: 0x017F + 0x80 = 0x01FF, whose high byte is 1.
        EXPECT_EQ(1, bgra[3]);   // 0x017F
        EXPECT_EQ(0, bgra[7]);   // 0 stays 0
        // Byte 11 is the alpha of pixel 2, the first one whose alpha equals the colour under test.
        EXPECT_EQ(c.to8, bgra[11]);
        const auto r12b = Convert1(Convert_16ARGB_BE_FULL_To_12RGB_BE_FULL, kPixelFormat_b64a, kPixelFormat_R12B, in, 32);
        const auto r12l = Convert1(Convert_16ARGB_BE_FULL_To_12RGB_LE_FULL, kPixelFormat_b64a, kPixelFormat_R12L, in, 32);
        for (const RGB12& v : UnpackR12(r12b.data(), 32, true)) {
            EXPECT_EQ(c.to12, v.r) << std::hex << c.in;
            EXPECT_EQ(c.to12, v.g);
            EXPECT_EQ(c.to12, v.b);
        }
        // The two word orders are byte-swapped images of each other; alpha never shows.
        ASSERT_EQ(r12b.size(), r12l.size());
        for (size_t w = 0; w < r12b.size(); w += 4)
            for (int k = 0; k < 4; ++k) EXPECT_EQ(r12b[w + k], r12l[w + 3 - k]);
    }
}

TEST(B64AConverters, TwelveBitRoundTripAndAlphaIndependence)
{
    std::vector<RGB12> px;
    // The three channels follow different steps, and the mask wraps the large ones: at i = 5 blue
    // is 5000 - 4096 = 904.
    for (uint32_t i = 0; i < 33; ++i) px.push_back({(i * 123) & 0xfff, (4095 - i * 7) & 0xfff, (i * 1000) & 0xfff});
    std::vector<uint8_t> in(8 * 33), in2;
    for (size_t p = 0; p < px.size(); ++p) {
        PutBE16(&in[8 * p], 0xFFFF);
        // Shifting up by four leaves the low bits zero, so the rounding on the way back adds
        // nothing and the round trip must be exact.
        PutBE16(&in[8 * p + 2], px[p].r << 4);
        PutBE16(&in[8 * p + 4], px[p].g << 4);
        PutBE16(&in[8 * p + 6], px[p].b << 4);
    }
    in2 = in;
    // Changes alpha alone. The destination has no place for it, so the two outputs must be
    // identical.
    for (size_t p = 0; p < px.size(); ++p) PutBE16(&in2[8 * p], uint32_t(p * 999));
    // One pixel, one group plus a pixel, and four groups plus a pixel: in each case the last group
    // is partial.
    for (uint32_t width : {1u, 9u, 33u}) {
        const auto a = Convert1(Convert_16ARGB_BE_FULL_To_12RGB_LE_FULL, kPixelFormat_b64a, kPixelFormat_R12L, in, width);
        const auto b = Convert1(Convert_16ARGB_BE_FULL_To_12RGB_LE_FULL, kPixelFormat_b64a, kPixelFormat_R12L, in2, width);
        EXPECT_EQ(a, b);
        const auto back = UnpackR12(a.data(), width, false);
        for (uint32_t p = 0; p < width; ++p) {
            EXPECT_EQ(px[p].r, back[p].r) << width << " " << p;
            EXPECT_EQ(px[p].g, back[p].g);
            EXPECT_EQ(px[p].b, back[p].b);
        }
    }
}

namespace {

// Members are in the order b, g, r, the order of the words in an A04 pixel, so the case tables
// below also list blue first: {0, 0, 1023} is pure red.
struct BGR10 {
    uint32_t b, g, r;
};
// Builds 8-byte pixels of little-endian words with the 10-bit value in the low bits. Alpha rises
// by one per pixel, so if it leaked into a colour, pixels of equal colour would come out
// different.
std::vector<uint8_t> A04(const std::vector<BGR10>& px, uint32_t alpha)
{
    std::vector<uint8_t> v(8 * px.size());
    for (size_t p = 0; p < px.size(); ++p) {
        PutLE16(&v[8 * p], px[p].b);
        PutLE16(&v[8 * p + 2], px[p].g);
        PutLE16(&v[8 * p + 4], px[p].r);
        PutLE16(&v[8 * p + 6], alpha + uint32_t(p));
    }
    return v;
}
// R, G, B of a 10-bit RGB word in one of the three layouts.
BGR10 Decode10(PixelFormat f, const uint8_t* d)
{
    uint32_t w;
    // The R10 layouts have two padding bits at the bottom and differ in byte order; the default
    // branch has the padding at the top and a big-endian word. The expectations inside check that
    // the padding is zero, so callers get that check with the decoding.
    switch (f) {
    case kPixelFormat_R10L:
    case kPixelFormat_R10l:
        w = test8::LE32(d);
        EXPECT_EQ(0u, w & 3);
        // The lowest field is blue, which matches the member order of BGR10, so the fields can be
        // returned from the bottom up.
        return {(w >> 2) & 0x3ff, (w >> 12) & 0x3ff, (w >> 22) & 0x3ff};
    case kPixelFormat_R10B:
    case kPixelFormat_R10b:
        w = test8::BE32(d);
        EXPECT_EQ(0u, w & 3);
        return {(w >> 2) & 0x3ff, (w >> 12) & 0x3ff, (w >> 22) & 0x3ff};
    default:
        w = test8::BE32(d);
        EXPECT_EQ(0u, w >> 30);
        return {w & 0x3ff, (w >> 10) & 0x3ff, (w >> 20) & 0x3ff};
    }
}

}  // namespace

// A conversion still running while the process exits reads its tables to the end.
TEST(A04Converters, AConversionWhileTheProcessExitsFindsItsTables)
{
    // The threadsafe style starts the test program anew for the child process, rather than only
    // forking one that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(testsupport::exitWhileRunning([] {
        static uint8_t in[8 * 8] = {0x40, 0x01}; // plain arrays: nothing of the test goes at exit
        static uint8_t out[4 * 8];
        // Eight pixels in one row: 64 source bytes and 32 destination bytes, exactly the sizes of
        // the two arrays. The child must end with exit code 0, so a crash during the exit fails
        // the test.
        Convert_10BGRA_LE_FULL_709_To_10RGBX_LE_FULL_2020(8, 1, out, 32, in, 64);
    }),
                ::testing::ExitedWithCode(0), "");
}

TEST(A04Converters, FullRangeTo2020)
{
    struct Case { BGR10 in, out; };
    // Greys must come back unchanged, since a change of primaries with the same white keeps equal
    // channels equal. A pure primary gains a part in the other two channels: full red turns into
    // red 810, green 236 and blue 75.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},         {{512, 512, 512}, {512, 512, 512}}, {{1023, 1023, 1023}, {1023, 1023, 1023}},
        {{83, 83, 83}, {83, 83, 83}},   {{84, 84, 84}, {84, 84, 84}},       {{1, 1, 1}, {1, 1, 1}},
        {{0, 0, 1023}, {75, 236, 810}}, {{0, 1023, 0}, {275, 981, 581}},    {{1023, 0, 0}, {969, 52, 172}},
    };
    // Both word orders are checked against the same table, so Decode10 has to undo the layout
    // before the comparison.
    for (const Case& c : cases)
        for (auto [f, dst] : {std::pair{Convert_10BGRA_LE_FULL_709_To_10RGBX_LE_FULL_2020, kPixelFormat_R10L},
                              std::pair{Convert_10BGRA_LE_FULL_709_To_10RGBX_BE_FULL_2020, kPixelFormat_R10B}}) {
            // Five pixels of one colour must give the same result, whatever their position in the
            // row and whatever alpha they carry.
            const auto out = Convert1(f, kPixelFormat_A04L, dst, A04(std::vector<BGR10>(5, c.in), 1000), 5);
            for (int p = 0; p < 5; ++p) {
                const BGR10 v = Decode10(dst, &out[4 * p]);
                EXPECT_EQ(c.out.r, v.r) << c.in.r << "," << c.in.g << "," << c.in.b;
                EXPECT_EQ(c.out.g, v.g);
                EXPECT_EQ(c.out.b, v.b);
            }
        }
}

TEST(A04Converters, StudioRangeTo2020)
{
    struct Case { BGR10 in, out; };
    // Codes outside 64..940 are clamped: {0, 30, 63} behaves as black and {941, 1000, 1023} as
    // white. Inside the range greys are kept, as in the full-range test.
    const Case cases[] = {
        {{64, 64, 64}, {64, 64, 64}},     {{940, 940, 940}, {940, 940, 940}},  {{502, 502, 502}, {502, 502, 502}},
        {{0, 30, 63}, {64, 64, 64}},      {{941, 1000, 1023}, {940, 940, 940}}, {{64, 64, 940}, {128, 266, 758}},
        {{64, 940, 64}, {299, 904, 562}}, {{940, 64, 64}, {894, 109, 211}},
    };
    // Three destinations share the table: the two R10 byte orders and r210, which Decode10 handles
    // in its default branch.
    for (const Case& c : cases)
        for (auto [f, dst] : {std::pair{Convert_10BGRA_LE_SMPTE_709_To_10RGBX_LE_SMPTE_2020, kPixelFormat_R10l},
                              std::pair{Convert_10BGRA_LE_SMPTE_709_To_10RGBX_BE_SMPTE_2020, kPixelFormat_R10b},
                              std::pair{Convert_10BGRA_LE_SMPTE_709_To_10XRGB_BE_SMPTE_2020, kPixelFormat_r210}}) {
            const auto out = Convert1(f, kPixelFormat_A04l, dst, A04(std::vector<BGR10>(7, c.in), 0), 7);
            for (int p = 0; p < 7; ++p) {
                const BGR10 v = Decode10(dst, &out[4 * p]);
                EXPECT_EQ(c.out.r, v.r) << c.in.r << "," << c.in.g << "," << c.in.b;
                EXPECT_EQ(c.out.g, v.g);
                EXPECT_EQ(c.out.b, v.b);
            }
        }
}

TEST(A04Converters, StudioRangeToV210)
{
    struct Case { BGR10 in; uint32_t y, cb, cr; };
    // The values follow from the studio-range results in Rec.2020. Red there becomes (758, 266,
    // 128), so luma is 64 + 0.2627 * 694 + 0.6780 * 202 + 0.0593 * 64, about 387. Greys have
    // chroma 512.
    const Case cases[] = {
        {{64, 64, 64}, 64, 512, 512},   {{940, 940, 940}, 940, 512, 512}, {{502, 502, 502}, 502, 512, 512},
        {{64, 64, 940}, 387, 371, 769}, {{64, 940, 64}, 778, 252, 362},   {{940, 64, 64}, 182, 899, 532},
    };
    for (const Case& c : cases) {
        const auto out = Convert1(Convert_10BGRA_LE_SMPTE_709_To_10YUV422_LE_2020, kPixelFormat_A04l, kPixelFormat_v210,
                             A04(std::vector<BGR10>(24, c.in), 77), 24);
        // 24 pixels make four groups of 16 bytes. The first word holds Cb, Y0 and Cr, and the
        // second starts with Y1, which equals Y0 because the colour is flat.
        for (int g = 0; g < 4; ++g) {
            const uint32_t w0 = test8::LE32(&out[16 * g]), w1 = test8::LE32(&out[16 * g + 4]);
            EXPECT_EQ(c.cb, w0 & 0x3ff) << c.in.r << "," << c.in.g << "," << c.in.b;
            EXPECT_EQ(c.y, (w0 >> 10) & 0x3ff);
            EXPECT_EQ(c.cr, (w0 >> 20) & 0x3ff);
            EXPECT_EQ(c.y, w1 & 0x3ff);
        }
    }
}

TEST(A04Converters, PartialV210BlockEqualsZeroPadding)
{
    const auto raw = RandomBytes(8 * 24, 3);
    std::vector<BGR10> px;
    // Samples run from 64 to 64 + 255 * 3 = 829, inside studio range, so clamping does not hide
    // differences between pixels.
    for (int p = 0; p < 24; ++p) px.push_back({64 + raw[8 * p] * 3u, 64 + raw[8 * p + 1] * 3u, 64 + raw[8 * p + 2] * 3u});
    std::vector<uint8_t> in = A04(px, 0);
    std::vector<uint8_t> padded = in;
    // Clears pixels 13 to 23. The call with width 24 then sees explicit zero pixels where the call
    // with width 13 has none.
    std::fill(padded.begin() + 8 * 13, padded.end(), 0);
    const auto w13 = Convert1(Convert_10BGRA_LE_SMPTE_709_To_10YUV422_LE_2020, kPixelFormat_A04l, kPixelFormat_v210, in, 13);
    const auto w24 = Convert1(Convert_10BGRA_LE_SMPTE_709_To_10YUV422_LE_2020, kPixelFormat_A04l, kPixelFormat_v210, padded, 24);
    // 13 pixels need three groups of six, 48 bytes. The whole output is compared, including the
    // third group, where pixel 12 is the only one from the source.
    ASSERT_EQ(48u, w13.size());
    EXPECT_TRUE(std::equal(w13.begin(), w13.end(), w24.begin()));
}

namespace {

// Gathers the four chain families in one list so that the engine tests below run over the same
// set; a new family has to be added here to be covered.
std::vector<ChainVariant> AllHighBitChains()
{
    std::vector<ChainVariant> v;
    for (ChainVariantSpan s : {ChainsFrom12RGB(), ChainsFrom12RGBStudio(), ChainsFrom16ARGB(), ChainsFrom10BGRA()})
        for (const ChainVariant& c : s) v.push_back(c);
    return v;
}

}  // namespace

// Widths 0 to 64, three rows: each row writes exactly its whole destination groups, reads nothing
// past its whole source groups (the source ends at an inaccessible page), and every whole group
// inside the width equals the same group of a wider call on the same pixels.
TEST(HighBitEngine, RowLengthsAndPrefixes)
{
    constexpr uint32_t kRows = 3, kPad = 16, kWide = 64;
    for (const ChainVariant& c : AllHighBitChains()) {
        const uint32_t wideSrc = uint32_t(RowBytesFor(c.sourceFormat, kWide));
        const auto image = RandomBytes(size_t(wideSrc) * kRows, 11);
        const uint32_t wideDst = uint32_t(RowBytesFor(c.destinationFormat, kWide));
        std::vector<uint8_t> wide(size_t(wideDst) * kRows);
        // The reference: the full 64-pixel rows are converted once per chain and then compared
        // with the narrower calls.
        c.converter(kWide, kRows, wide.data(), wideDst, image.data(), wideSrc);
        const FormatLayout dl = LayoutOf(c.destinationFormat);
        for (uint32_t w = 0; w <= kWide; ++w) {
            const uint32_t sb = uint32_t(RowBytesFor(c.sourceFormat, w));
            const uint32_t db = uint32_t(RowBytesFor(c.destinationFormat, w));
            GuardedBuffer src(size_t(sb) * kRows);
            // Rows are copied one at a time because the wide image has a longer stride than the
            // packed narrow source.
            for (uint32_t r = 0; r < kRows; ++r)
                if (sb) std::memcpy(src.data() + size_t(r) * sb, image.data() + size_t(r) * wideSrc, sb);
            const uint32_t stride = db + kPad;
            std::vector<uint8_t> dst(size_t(stride) * kRows, 0xA5);
            c.converter(w, kRows, dst.data(), stride, src.data(), sb);
            // Dividing first drops the partial group: with 8 pixels in 36 bytes, width 13 gives
            // 36. The partial group is left out since the wide call has real pixels where the
            // narrow one has run out.
            const uint32_t whole = w / dl.groupPixels * dl.groupBytes;
            for (uint32_t r = 0; r < kRows; ++r) {
                const uint8_t* row = dst.data() + size_t(r) * stride;
                // The bytes between the row's end and the next row must keep the fill, so writing
                // part of a further group would be noticed.
                for (uint32_t k = db; k < stride; ++k) ASSERT_EQ(0xA5, row[k]) << c.name << " width " << w;
                // Equality here means that a finished group does not depend on where the row ends.
                EXPECT_EQ(0, std::memcmp(row, wide.data() + size_t(r) * wideDst, whole)) << c.name << " width " << w;
            }
        }
    }
}

TEST(HighBitEngine, BothModesAgreeOnWholeBlocks)
{
    for (const ChainVariant& c : AllHighBitChains()) {
        // Two whole blocks, so the modes are compared without a tail, and a second block follows a
        // first in case a chain carries something across.
        const uint32_t width = 2 * c.pixelsPerBlock;
        const uint32_t sb = uint32_t(RowBytesFor(c.sourceFormat, width)), db = uint32_t(RowBytesFor(c.destinationFormat, width));
        const auto image = RandomBytes(size_t(sb) * 2, 5);
        std::vector<uint8_t> a(size_t(db) * 2), b(size_t(db) * 2), e(size_t(db) * 2);
        // The modes take the source first and signed strides; the entry point two lines down takes
        // the destination first and unsigned ones.
        c.mode3(image.data(), int32_t(sb), a.data(), int32_t(db), width, 2);
        c.mode7(image.data(), int32_t(sb), b.data(), int32_t(db), width, 2);
        c.converter(width, 2, e.data(), db, image.data(), sb);
        EXPECT_EQ(a, b) << c.name;
        EXPECT_EQ(a, e) << c.name;
    }
}

TEST(HighBitEngine, EmptyFramesTouchNothing)
{
    for (const ChainVariant& c : AllHighBitChains()) {
        uint8_t dst[64];
        std::memset(dst, 0x5A, sizeof dst);
        const uint8_t src[8] = {};
        // Width 0 comes with a valid source and a stride of 0, height 0 with a null source. The
        // converter has to return before it reads through either pointer.
        c.converter(0, 4, dst, 16, src, 0);
        c.converter(8, 0, dst, 16, nullptr, 0);
        for (uint8_t v : dst) ASSERT_EQ(0x5A, v) << c.name;
    }
}
