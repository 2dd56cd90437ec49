// Engine contract of the converters from 8-bit sources, and every converter against a per-pixel
// reference written from the arithmetic on random pictures of every width from 1 to 64.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "Colorspace.h"
#include "Fixtures8Bit.h"

using namespace Vyn::PixelConversion;
using namespace Vyn::PixelConversion::test8;

namespace {

// A 16-byte vector store that begins right at the end of a row still lands in this padding, so an
// overrun shows up as a changed fill byte.
constexpr uint32_t kPad = 16;

// Converts into rows of their exact length plus kPad bytes of `fill`; the source rows are exactly
// as long as the converter may read and the last one ends at a guard page.
std::vector<uint8_t> ConvertGuarded(const Converter& c, const std::vector<uint8_t>& image, uint32_t width,
                                    uint32_t height, uint8_t fill)
{
    const uint32_t srcBytes = SourceRowBytes(c.src, width);
    const uint32_t dstStride = DestinationRowBytes(c.dst, width) + kPad;
    GuardedBuffer src(size_t(srcBytes) * height);
    // The copy is skipped for a zero-byte row, where the empty vector may hand memcpy a null
    // pointer.
    if (srcBytes) std::memcpy(src.data(), image.data(), size_t(srcBytes) * height);
    // The last row gets its own padding plus this extra kPad, so a small overrun there still stays
    // inside the vector.
    std::vector<uint8_t> dst(size_t(dstStride) * height + kPad, fill);
    c.f(width, height, dst.data(), dstStride, src.data(), srcBytes);
    return dst;
}

}  // namespace

// The same image is converted over two different fills. An output byte the converter skips keeps
// 0x00 in one run and 0xFF in the other, so the runs disagree, while a padding byte must still
// hold its fill in both. One fill alone could not tell a skipped byte from an output that happens
// to equal the fill.
TEST(EightBitEngine, EveryConverterWritesExactlyItsRowBytesAndReadsOnlyItsRow)
{
    const auto all = AllConverters();
    // Pins the size of the list, so that adding or losing a converter has to be acknowledged here.
    ASSERT_EQ(76u, all.size());
    for (const Converter& c : all) {
        for (uint32_t width = 0; width <= 64; ++width) {
            const uint32_t height = 3;
            const uint32_t dstBytes = DestinationRowBytes(c.dst, width);
            const uint32_t dstStride = dstBytes + kPad;
            auto image = RandomBytes(size_t(SourceRowBytes(c.src, width)) * height, width);
            auto a = ConvertGuarded(c, image, width, height, 0x00);
            auto b = ConvertGuarded(c, image, width, height, 0xFF);
            for (uint32_t r = 0; r < height; ++r) {
                for (uint32_t i = 0; i < dstBytes; ++i)
                    ASSERT_EQ(a[r * dstStride + i], b[r * dstStride + i]) << c.name << " width " << width << " byte " << i << " not written";
                for (uint32_t i = dstBytes; i < dstStride; ++i) {
                    ASSERT_EQ(0x00, a[r * dstStride + i]) << c.name << " width " << width << " wrote guard byte " << i;
                    ASSERT_EQ(0xFF, b[r * dstStride + i]) << c.name << " width " << width << " wrote guard byte " << i;
                }
            }
        }
    }
}

// Checks that a width or height of zero leaves the destination alone. The buffer holds four rows
// of stride 64, the most that the first call could describe.
TEST(EightBitEngine, ZeroSizesWriteNothing)
{
    uint8_t src[64] = {};
    for (const Converter& c : AllConverters()) {
        uint8_t dst[256];
        std::memset(dst, 0xAB, sizeof dst);
        c.f(0, 4, dst, 64, src, 16);
        c.f(4, 0, dst, 64, src, 16);
        // As a signed 32-bit number this height is the most negative value; the converter must
        // treat it as no rows instead of looping two billion times.
        c.f(4, 0x80000000u, dst, 64, src, 16);
        for (uint8_t b : dst) ASSERT_EQ(0xAB, b) << c.name;
    }
}

// Runs the two row paths of a chain, mode3 and mode7, on the same image and requires identical
// bytes, then requires the public entry point to agree with them. Widths are one to three whole
// blocks, because the comparison covers widths made of complete groups.
TEST(EightBitEngine, WholeGroupAndAnyWidthPathsAgree)
{
    for (const ChainVariantSpan& span : AllChainSpans())
        for (const ChainVariant& v : span)
            for (uint32_t blocks = 1; blocks <= 3; ++blocks) {
                const uint32_t width = blocks * v.pixelsPerBlock, height = 2;
                const uint32_t srcStride = SourceRowBytes(v.sourceFormat, width);
                const uint32_t dstStride = DestinationRowBytes(v.destinationFormat, width);
                auto image = RandomBytes(size_t(srcStride) * height, width + 5);
                std::vector<uint8_t> m3(size_t(dstStride) * height), m7(m3.size());
                v.mode3(image.data(), int32_t(srcStride), m3.data(), int32_t(dstStride), width, height);
                v.mode7(image.data(), int32_t(srcStride), m7.data(), int32_t(dstStride), width, height);
                ASSERT_EQ(m3, m7) << v.name << " width " << width;
                // The entry point at a height that selects this chain.
                const uint32_t h = v.height ? v.height : height;
                std::vector<uint8_t> tall(size_t(srcStride) * h), out(size_t(dstStride) * h);
                // The two source rows repeat down the tall picture, so its first two output rows
                // must equal m3 whatever the height; the memcmp below covers just those two.
                for (uint32_t r = 0; r < h; ++r) std::memcpy(&tall[size_t(r) * srcStride], &image[(r % height) * srcStride], srcStride);
                v.converter(width, h, out.data(), dstStride, tall.data(), srcStride);
                ASSERT_EQ(0, std::memcmp(out.data(), m3.data(), m3.size())) << v.name << " height " << h;
            }
}

// Converts a picture bottom-up through a negative source stride and expects the result of a
// top-down run over a copy whose rows were reversed by hand.
TEST(EightBitEngine, BottomUpStrides)
{
    for (const Converter& c : AllConverters())
        for (uint32_t width : {1u, 9u, 24u, 37u}) {
            const uint32_t height = 3;
            const uint32_t s = SourceRowBytes(c.src, width), d = DestinationRowBytes(c.dst, width);
            auto image = RandomBytes(size_t(s) * height, width);
            std::vector<uint8_t> flipped(image.size());
            for (uint32_t r = 0; r < height; ++r) std::memcpy(&flipped[r * s], &image[(height - 1 - r) * s], s);
            std::vector<uint8_t> expect(size_t(d) * height), got(expect.size());
            c.f(width, height, expect.data(), d, flipped.data(), s);
            // The source pointer starts at the last row and the stride is the two's complement of
            // the row size: 48 bytes becomes 0xFFFFFFD0. The converter has to take the stride as
            // signed when it steps to the next row.
            c.f(width, height, got.data(), d, image.data() + size_t(s) * (height - 1), uint32_t(-int32_t(s)));
            ASSERT_EQ(expect, got) << c.name << " width " << width;
        }
}

// ---- Per-pixel reference ----------------------------------------------------------------------

namespace {

// Rounds toward minus infinity, as an arithmetic right shift does, where C++ division truncates
// toward zero: FloorDiv(-5, 4) is -((5 + 3) / 4) = -2, not -1. The divisor must be positive.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int Clampi(int64_t v, int lo, int hi) { return int(v < lo ? lo : (v > hi ? hi : v)); }
// A half rounds up, so 3 and 4 give 4. Because of this, the order in which averages are nested
// changes the result.
int Avgi(int a, int b) { return (a + b + 1) / 2; }

// Plain ints hold 8-bit and 10-bit samples alike, and also results that are out of range until a
// packer clamps them.
struct Px { int r, g, b, a; };
struct Yuv { int y, u, v; };

// Q15 rows (R, G, B) of Y, Cb, Cr.
struct Rows { int q[3][3]; };
// The luma row sums to 28141, about 219/255 in Q15, so white gives (255 * 28141 + 16384) >> 15 =
// 219, and 235 after the offset of 16. The chroma rows sum to nearly zero, which keeps greys at
// 128.
const Rows kRows8_601 = {{{8414, 16519, 3208}, {-4856, -9533, 14392}, {14392, -12049, -2340}}};
const Rows kRows8_709 = {{{5983, 20127, 2032}, {-3297, -11093, 14392}, {14392, -13072, -1319}}};
// Scaled for 10-bit input and output: the luma row sums to 28060, about 876/1023, so a white of
// 1023 gives 876 and, with the offset of 64, 940.
const Rows kRows10_601 = {{{8390, 16471, 3199}, {-4842, -9506, 14350}, {14350, -12014, -2334}}};
const Rows kRows10_709 = {{{5965, 20068, 2026}, {-3288, -11060, 14350}, {14350, -13033, -1315}}};
// Cr->R, Cb->G, Cr->G, Cb->B
const int kDecode[3][4] = {{22459, -5513, -11439, 14192}, {25226, -3001, -7498, 14861}, {23620, -2635, -9152, 15068}};

int64_t Dot(const int* q, const Px& p) { return int64_t(q[0]) * p.r + int64_t(q[1]) * p.g + int64_t(q[2]) * p.b; }

// 4:2:2 bytes of a row (order 0: UYVY, 1: YUY2) to per-pixel Y'CbCr for the pixels of all pairs
// that the row touches. Bytes past 2 x width read as 0.
std::vector<Yuv> Upsample(const uint8_t* row, uint32_t width, int order)
{
    auto get = [&](uint32_t i) { return i < 2 * width ? int(row[i]) : 0; };
    // An odd width leaves a half pair at the end: width 5 has 2 whole pairs but touches 3. The
    // half pair has its Cb byte in the row, while its Cr and second luma read as 0.
    const uint32_t pairs = width / 2, touched = (width + 1) / 2;
    std::vector<Yuv> out(2 * touched);
    auto U = [&](uint32_t k) { return get(4 * k + (order ? 1 : 0)); };
    auto V = [&](uint32_t k) { return get(4 * k + (order ? 3 : 2)); };
    for (uint32_t i = 0; i < 2 * touched; ++i) {
        const uint32_t k = i / 2;
        out[i].y = get(2 * i + (order ? 0 : 1));
        // Even pixels sit on their pair's chroma sample and take it as is; odd ones average it
        // with the next pair's. The last whole pair keeps its own chroma, even when a half pair
        // follows: at width 5, pixel 3 does not blend with pair 2.
        if (i % 2 == 0 || k + 1 >= pairs) {
            out[i].u = U(k);
            out[i].v = V(k);
        } else {
            out[i].u = Avgi(U(k), U(k + 1));
            out[i].v = Avgi(V(k), V(k + 1));
        }
    }
    return out;
}

// Works in units of 1/64 code and returns studio-range RGB, 16 to 235 or 64 to 940. Neutral luma
// 235 becomes 15040, which rounds to 235 at 8 bits and to 940 at 10 bits. The matrix index must be
// 0, 1 or 2.
Px Decode(const Yuv& p, int matrix, int bits)
{
    const int* k = kDecode[matrix];
    const int cb = p.u - 128, cr = p.v - 128;
    const int64_t r = 64 * p.y + FloorDiv(int64_t(k[0]) * cr + 128, 256);
    // The two chroma terms of green are rounded one by one before they are added. Summing the
    // products first and rounding once can give a different code.
    const int64_t g = 64 * p.y + FloorDiv(int64_t(k[1]) * cb + 128, 256) + FloorDiv(int64_t(k[2]) * cr + 128, 256);
    const int64_t b = 64 * p.y + FloorDiv(int64_t(k[3]) * cb + 64, 128);
    if (bits == 8) return {Clampi(FloorDiv(r + 32, 64), 16, 235), Clampi(FloorDiv(g + 32, 64), 16, 235), Clampi(FloorDiv(b + 32, 64), 16, 235), 255};
    return {Clampi(FloorDiv(r + 8, 16), 64, 940), Clampi(FloorDiv(g + 8, 16), 64, 940), Clampi(FloorDiv(b + 8, 16), 64, 940), 255};
}
// Stretches studio range to full range; the clamp comes first so that the result stays within 0 to
// 255. For 235 it is (38155 * 219 + 16384) >> 15 = 255.
int Expand8(int x) { return (38155 * (Clampi(x, 16, 235) - 16) + 16384) >> 15; }
// The same stretch to 10 bits, from an 8-bit studio value: 16 gives 0 and 235 gives 1023.
int Expand10(int x) { return (38267 * (Clampi(x, 16, 235) - 16) + 4096) >> 13; }
// Full-range 8-bit to studio 10-bit: 0 gives 64, and 255 gives 64 + 876 = 940.
int Studio10(int v) { return 64 + ((v * 225136 + 32768) >> 16); }

// Turns linear light back into an 8-bit code by interpolating between neighbouring table entries.
// An input of 0.5 scales to 639.5, so the result is the mean of entries 639 and 640, rounded.
int Reencode(float linear)
{
    float x = std::min(std::max(linear, 0.0f), 1.0f) * 1279.0f;
    x = std::min(std::max(x, 0.0f), 1279.0f);
    const int lo = int(x);
    // Full scale returns at once, because the interpolation below would read entry 1280.
    if (lo == 1279) return 255;
    const float f = x - float(lo);
    // Both products are formed in float and then added. Rewriting this as a + f * (b - a) rounds
    // differently and could move a result that lies near a half.
    const float a = (1.0f - f) * kRec709OETFFromLinear8[lo];
    const float c = f * kRec709OETFFromLinear8[lo + 1];
    return int(std::nearbyint(a + c));
}
// Linearises through a table, applies the 3x3 matrix m, stored row by row per output channel, and
// re-encodes. The channels serve as table indices, so they must be full-range 8-bit values such as
// Expand8 returns.
Px Primaries(const Px& p, const float* m)
{
    const float R = kRec709OETFToLinear8[p.r], G = kRec709OETFToLinear8[p.g], B = kRec709OETFToLinear8[p.b];
    int out[3];
    for (int c = 0; c < 3; ++c) {
        const float bb = B * m[3 * c + 2];
        const float gg = G * m[3 * c + 1];
        // Blue and green are summed before red is added. Float addition is not associative, so
        // another order could change the last bit and with it the rounded code.
        const float s = bb + gg;
        const float rr = R * m[3 * c];
        out[c] = Reencode(s + rr);
    }
    return {out[0], out[1], out[2], 255};
}

// RGB pixels (per pixel, any depth) to 4:2:2 with the [1 2 1] pre-filter; `shift`, `round` and
// the offsets give the form. Pixels past the vector read as zero RGB.
struct Encoded { std::vector<int> y, cb, cr; };
// Gives one luma per pixel and one Cb and Cr per pair. The shift sets the output depth: with 8-bit
// input, 15 yields 8-bit codes and 13 yields values four times as large. The offsets are added
// after the shift, so negative chroma is floored first.
Encoded Encode(const std::vector<Px>& px, const Rows& q, int shift, int64_t round, int yOff, int cOff, size_t count)
{
    auto at = [&](size_t i) { return i < px.size() ? px[i] : Px{0, 0, 0, 255}; };
    Encoded e;
    for (size_t i = 0; i < count; ++i) e.y.push_back(int(FloorDiv(Dot(q.q[0], at(i)) + round, int64_t(1) << shift)) + yOff);
    for (size_t k = 0; 2 * k < count; ++k) {
        // Chroma is centred on the even pixel of a pair. The first pair has no left neighbour and
        // uses its own pixel in that place.
        const Px p = at(2 * k), left = k ? at(2 * k - 1) : p, right = at(2 * k + 1);
        // Two nested averages weight the pixels 1/4, 1/2, 1/4, and both round up: left 0, centre
        // 0, right 1 gives 1 although the exact value is 0.25.
        const Px f = {Avgi(Avgi(left.r, right.r), p.r), Avgi(Avgi(left.g, right.g), p.g), Avgi(Avgi(left.b, right.b), p.b), 0};
        e.cb.push_back(int(FloorDiv(Dot(q.q[1], f) + round, int64_t(1) << shift)) + cOff);
        e.cr.push_back(int(FloorDiv(Dot(q.q[2], f) + round, int64_t(1) << shift)) + cOff);
    }
    return e;
}

void PutBE(std::vector<uint8_t>& o, uint32_t w) { o.insert(o.end(), {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)}); }
void PutLE(std::vector<uint8_t>& o, uint32_t w) { o.insert(o.end(), {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)}); }
uint8_t Sat8(int v) { return uint8_t(Clampi(v, 0, 255)); }
// Clamping keeps a sample inside its 10 bits; a larger or negative value would spill into the
// neighbouring fields of the word.
uint32_t C10(int v) { return uint32_t(Clampi(v, 0, 1023)); }

// Packs per-pixel RGB (8-bit for the 8-bit layouts, 10-bit otherwise) of `width` pixels.
std::vector<uint8_t> PackRGB(PixelFormat f, const std::vector<Px>& px, uint32_t width)
{
    std::vector<uint8_t> o;
    // Stops at width because px may hold one more pixel than that when the width is odd.
    for (uint32_t i = 0; i < width; ++i) {
        const Px& p = px[i];
        switch (f) {
        case kPixelFormat_ARGB: o.insert(o.end(), {255, Sat8(p.r), Sat8(p.g), Sat8(p.b)}); break;
        case kPixelFormat_BGRA: o.insert(o.end(), {Sat8(p.b), Sat8(p.g), Sat8(p.r), 255}); break;
        case kPixelFormat_RGBA: o.insert(o.end(), {Sat8(p.r), Sat8(p.g), Sat8(p.b), 255}); break;
        case kPixelFormat_RGB3: o.insert(o.end(), {Sat8(p.r), Sat8(p.g), Sat8(p.b)}); break;
        case kPixelFormat_r210:
        // Samples fill bits 0 to 29 and the top two bits stay zero; the other 10-bit layouts are
        // shifted up by two and leave the spare bits at the bottom.
        case kPixelFormat_R210: PutBE(o, C10(p.r) << 20 | C10(p.g) << 10 | C10(p.b)); break;
        case kPixelFormat_R10l:
        case kPixelFormat_R10L: PutLE(o, C10(p.r) << 22 | C10(p.g) << 12 | C10(p.b) << 2); break;
        case kPixelFormat_R10b:
        case kPixelFormat_R10B: PutBE(o, C10(p.r) << 22 | C10(p.g) << 12 | C10(p.b) << 2); break;
        // The two low bits are set to 3, full alpha, where the other 10-bit layouts leave them at
        // zero.
        case kPixelFormat_R10A: PutBE(o, C10(p.r) << 22 | C10(p.g) << 12 | C10(p.b) << 2 | 3); break;
        // An unknown layout fails the test and appends no bytes, so the size check in the caller
        // also stops the run.
        default: ADD_FAILURE() << "no RGB packer";
        }
    }
    return o;
}
bool IsStudio10(PixelFormat f) { return f == kPixelFormat_r210 || f == kPixelFormat_R10l || f == kPixelFormat_R10b; }
// Studio layouts satisfy this test too, so callers ask IsStudio10 first and use this for the
// full-range rest.
bool Is10(PixelFormat f)
{
    return IsStudio10(f) || f == kPixelFormat_R210 || f == kPixelFormat_R10L || f == kPixelFormat_R10B || f == kPixelFormat_R10A;
}

std::vector<uint8_t> Pack422(const Encoded& e, uint32_t width, bool yuy2)
{
    std::vector<uint8_t> o;
    // An odd width still emits a whole last pair, 12 bytes for width 5, so e.y must hold an even
    // number of samples.
    for (uint32_t k = 0; k < (width + 1) / 2; ++k) {
        if (yuy2) o.insert(o.end(), {Sat8(e.y[2 * k]), Sat8(e.cb[k]), Sat8(e.y[2 * k + 1]), Sat8(e.cr[k])});
        else o.insert(o.end(), {Sat8(e.cb[k]), Sat8(e.y[2 * k]), Sat8(e.cr[k]), Sat8(e.y[2 * k + 1])});
    }
    return o;
}
// "v210" from per-pixel luma and per-pair chroma, ceil(width / 6) blocks.
std::vector<uint8_t> PackV210(const std::vector<int>& y, const std::vector<int>& cb, const std::vector<int>& cr, uint32_t width)
{
    std::vector<uint8_t> o;
    // Samples past the end of a vector become 0, which fills the rest of a partial block.
    auto Y = [&](size_t i) { return C10(i < y.size() ? y[i] : 0); };
    auto B = [&](size_t k) { return C10(k < cb.size() ? cb[k] : 0); };
    auto R = [&](size_t k) { return C10(k < cr.size() ? cr[k] : 0); };
    // A block is four words for six pixels and three chroma pairs, so width 7 takes two blocks, 32
    // bytes.
    for (uint32_t g = 0; g < (width + 5) / 6; ++g) {
        const size_t p = 6 * g, k = 3 * g;
        // Three samples per word from the low bits up, running Cb Y Cr Y across the word
        // boundaries; the top two bits stay zero.
        PutLE(o, B(k) | Y(p) << 10 | R(k) << 20);
        PutLE(o, Y(p + 1) | B(k + 1) << 10 | Y(p + 2) << 20);
        PutLE(o, R(k + 1) | Y(p + 3) << 10 | B(k + 2) << 20);
        PutLE(o, Y(p + 4) | R(k + 2) << 10 | Y(p + 5) << 20);
    }
    return o;
}

// Source row of an RGB layout to pixels; pixels past the width read as zero bytes.
std::vector<Px> ReadRGB(PixelFormat f, const uint8_t* s, uint32_t count, uint32_t width)
{
    std::vector<Px> px;
    for (uint32_t i = 0; i < count; ++i) {
        // Tested before any byte is fetched, so the row is not read past its width. The missing
        // alpha is 0 just where the layout stores alpha.
        if (i >= width) { px.push_back({0, 0, 0, f == kPixelFormat_RGBA ? 0 : 255}); continue; }
        if (f == kPixelFormat_RGB3) px.push_back({s[3 * i], s[3 * i + 1], s[3 * i + 2], 255});
        else if (f == kPixelFormat_RGBA) px.push_back({s[4 * i], s[4 * i + 1], s[4 * i + 2], s[4 * i + 3]});
        else px.push_back({s[4 * i + 2], s[4 * i + 1], s[4 * i], 255});  // BGRX
    }
    return px;
}

using RowReference = std::function<std::vector<uint8_t>(const uint8_t* row, uint32_t width, uint32_t height)>;

// The reference of a converter, or an empty function for the platform routines (checked by ffmpeg).
RowReference ReferenceFor(const ConversionEntry& e, const std::string& name)
{
    // Picks the arithmetic from the formats and colour spaces of an entry. The order of the cases
    // matters: plain repacking comes first, then decoding to RGB, then changes of primaries, and
    // RGB sources last.
    const PixelFormat sf = e.sourceFormat, df = e.destinationFormat;
    const int scs = e.sourceColorspace == kColorspace_Unspecified ? -1 : int(e.sourceColorspace);
    const bool colourChange = e.sourceColorspace != e.destinationColorspace;
    if (sf == kPixelFormat_2vuy || sf == kPixelFormat_YUY2) {
        const int order = sf == kPixelFormat_YUY2;
        if (df == kPixelFormat_YUY2 && !colourChange)
            return [](const uint8_t* s, uint32_t w, uint32_t) {
                std::vector<uint8_t> o((w + 1) / 2 * 4, 0);
                // XOR with 1 swaps the two bytes of each luma and chroma couple. At an odd width
                // the last two output bytes have no source and remain 0.
                for (uint32_t i = 0; i < 2 * w; ++i) o[i ^ 1] = s[i];
                return o;
            };
        // The byte swap is its own inverse, so the opposite direction reuses the case above; the
        // recursion ends there because both colour spaces are passed as 0.
        if (df == kPixelFormat_2vuy && !colourChange) return ReferenceFor({sf, 0, kPixelFormat_YUY2, 0, nullptr, ""}, "");
        if (df == kPixelFormat_v210 || df == kPixelFormat_ay10)
            return [df](const uint8_t* s, uint32_t w, uint32_t) {
                auto get = [&](uint32_t i) { return i < 2 * w ? int(s[i]) : 0; };
                std::vector<int> y, cb, cr;
                // Widening to 10 bits multiplies by 4 without filling the low bits, so 255 becomes
                // 1020.
                for (uint32_t i = 0; i < w; ++i) y.push_back(4 * get(2 * i + 1));
                for (uint32_t k = 0; k < (w + 1) / 2; ++k) {
                    cb.push_back(4 * get(4 * k));
                    cr.push_back(4 * get(4 * k + 2));
                }
                if (df == kPixelFormat_v210) return PackV210(y, cb, cr, w);
                std::vector<uint8_t> o;
                // Alpha is full scale at 1023; even pixels carry the pair's Cb and odd pixels its
                // Cr.
                for (uint32_t i = 0; i < w; ++i) PutBE(o, 1023u << 20 | C10(i % 2 ? cr[i / 2] : cb[i / 2]) << 10 | C10(y[i]));
                return o;
            };
        if (!colourChange)
            return [scs, df, order](const uint8_t* s, uint32_t w, uint32_t) {
                const auto yuv = Upsample(s, w, order);
                std::vector<Px> px;
                for (const Yuv& p : yuv) {
                    // Studio outputs decode straight to 10 bits. The full-range ones are first
                    // rounded to 8-bit studio codes and then stretched, even for 10-bit output,
                    // and that intermediate rounding is part of the expected result.
                    if (IsStudio10(df)) { px.push_back(Decode(p, scs, 10)); continue; }
                    const Px q = Decode(p, scs, 8);
                    px.push_back(Is10(df) ? Px{Expand10(q.r), Expand10(q.g), Expand10(q.b), 255}
                                          : Px{Expand8(q.r), Expand8(q.g), Expand8(q.b), 255});
                }
                return PackRGB(df, px, w);
            };
        // A change of primaries.
        const bool fixedPAL = name.find("PAL601") != std::string::npos;
        const bool fixedNTSC = name.find("NTSC601") != std::string::npos;
        const int dcs = int(e.destinationColorspace);
        return [=](const uint8_t* s, uint32_t w, uint32_t h) {
            // A flavour in the name wins over the height: an NTSC601 converter keeps its matrix at
            // 576 rows. Without one, 576 rows select PAL and any other height NTSC.
            const bool pal = fixedPAL || (!fixedNTSC && h == 576);
            const float* m = scs == 2 ? RGB_2020_TO_709::get()
                             : scs == 0 ? (pal ? RGB_601PAL_TO_709::get() : RGB_601NTSC_TO_709::get())
                                        : (pal ? RGB_709_TO_601PAL::get() : RGB_709_TO_601NTSC::get());
            const auto yuv = Upsample(s, w, order);
            std::vector<Px> px;
            for (const Yuv& p : yuv) {
                // Samples pass through 8-bit studio RGB and then full range before the primaries
                // change, so both roundings show in the result.
                const Px q = Decode(p, scs, 8);
                px.push_back(Primaries({Expand8(q.r), Expand8(q.g), Expand8(q.b), 255}, m));
            }
            if (df == kPixelFormat_BGRA || df == kPixelFormat_RGBA) return PackRGB(df, px, w);
            const Encoded enc = Encode(px, dcs == 0 ? kRows8_601 : kRows8_709, 15, 16384, 16, 128, px.size());
            return Pack422(enc, w, df == kPixelFormat_YUY2);
        };
    }
    // RGB sources.
    if (df == kPixelFormat_ay10)
        return [sf, scs](const uint8_t* s, uint32_t w, uint32_t) {
            // Rounded up to an even count, so the last pair of an odd width has a right neighbour
            // of zero RGB.
            const auto px = ReadRGB(sf, s, (w + 1) / 2 * 2, w);
            // A shift of 13 with no rounding term floors the result: Rec.601 white gives 7175955
            // >> 13 = 875, so luma is 939, one below nominal 940.
            const Encoded e = Encode(px, scs == 0 ? kRows8_601 : kRows8_709, 13, 0, 64, 512, px.size());
            std::vector<uint8_t> o;
            for (uint32_t i = 0; i < w; ++i) {
                // Alpha is scaled to a studio-like range as well: 0 gives 64, and 255 gives 64 +
                // 873 = 937.
                const uint32_t a = C10(64 + ((4 * px[i].a * 56119) >> 16));
                PutBE(o, a << 20 | C10(i % 2 ? e.cr[i / 2] : e.cb[i / 2]) << 10 | C10(e.y[i]));
            }
            return o;
        };
    if (sf == kPixelFormat_RGB3 && df == kPixelFormat_2vuy)
        return [scs](const uint8_t* s, uint32_t w, uint32_t) {
            const auto px = ReadRGB(kPixelFormat_RGB3, s, (w + 1) / 2 * 2, w);
            return Pack422(Encode(px, scs == 0 ? kRows8_601 : kRows8_709, 15, 16384, 16, 128, px.size()), w, false);
        };
    if (sf == kPixelFormat_RGB3 && df == kPixelFormat_v210)
        return [scs](const uint8_t* s, uint32_t w, uint32_t) {
            // Padded with zero RGB to whole blocks of six before encoding, so the unused luma
            // slots hold 64, not 0.
            auto px = ReadRGB(kPixelFormat_RGB3, s, (w + 5) / 6 * 6, w);
            for (Px& p : px) {
                // Maps full range to full range, 255 to 1023, ahead of the 10-bit rows.
                auto wide = [](int v) { return int((int64_t(v) * 262912 + 32768) >> 16); };
                p = {wide(p.r), wide(p.g), wide(p.b), 255};
            }
            const Encoded e = Encode(px, scs == 0 ? kRows10_601 : kRows10_709, 15, 16384, 64, 512, px.size());
            return PackV210(e.y, e.cb, e.cr, w);
        };
    // RGB3 to these two 4:2:2 layouts was handled above, so here they come from other sources. The
    // empty function tells the test to skip the entry.
    if (df == kPixelFormat_2vuy || df == kPixelFormat_v210 || (sf == kPixelFormat_RGBA && (df == kPixelFormat_R10b || df == kPixelFormat_R10B)))
        return {};
    return [sf, df](const uint8_t* s, uint32_t w, uint32_t) {
        auto px = ReadRGB(sf, s, w, w);
        for (Px& p : px) {
            if (IsStudio10(df)) p = {Studio10(p.r), Studio10(p.g), Studio10(p.b), 255};
            else if (Is10(df)) p = {p.r << 2, p.g << 2, p.b << 2, 255};
        }
        return PackRGB(df, px, w);
    };
}

}  // namespace

TEST(EightBitEngine, EveryConverterMatchesThePerPixelReference)
{
    std::vector<std::pair<ConversionEntry, std::string>> list;
    for (const ConversionEntrySpan& s : AllRowSpans())
        for (const ConversionEntry& e : s) list.push_back({e, e.name});
    // The fixed-flavour colour-space converters (no table row).
    for (const ChainVariant& c : ChainsFrom8UYVYColourspace()) {
        const std::string n = c.name;
        if (n.find("PAL601") != std::string::npos || n.find("NTSC601") != std::string::npos) {
            // The direction comes from the name, with 1 for Rec.709 and 0 for Rec.601, since a
            // chain carries no colour space in the fields used here.
            const bool to601 = n.find("709_To") != std::string::npos;
            list.push_back({{c.sourceFormat, to601 ? 1u : 0u, c.destinationFormat, to601 ? 0u : 1u, c.converter, c.name}, n});
        }
    }
    size_t checked = 0;
    for (const auto& [e, name] : list) {
        const RowReference ref = ReferenceFor(e, name);
        if (!ref) continue;
        ++checked;
        // 576 rows is the height at which the reference switches to the PAL matrices; 2 rows
        // covers the other choice.
        for (uint32_t height : {2u, 576u}) {
            for (uint32_t width = 1; width <= 64; ++width) {
                // The tall picture is tried at ten widths, 1, 8, 15 and so on up to 64, to limit
                // the run time.
                if (height == 576 && width % 7 != 1) continue;
                const uint32_t s = SourceRowBytes(e.sourceFormat, width), d = DestinationRowBytes(e.destinationFormat, width);
                auto image = RandomBytes(size_t(s) * height, width * 31 + height);
                // Some rows of flat colour, so the pre-filter and clamps see equal neighbours too.
                std::memset(image.data(), image[0], s);
                std::vector<uint8_t> out(size_t(d) * height);
                e.converter(width, height, out.data(), d, image.data(), s);
                // At 576 rows this samples rows 0, 97, 194, 291, 388 and 485.
                for (uint32_t r = 0; r < height; r += (height > 4 ? 97 : 1)) {
                    const auto expect = ref(&image[size_t(r) * s], width, height);
                    // Comes before the byte loop, which would index past a shorter expectation.
                    ASSERT_EQ(d, expect.size()) << name;
                    for (uint32_t i = 0; i < d; ++i)
                        ASSERT_EQ(int(expect[i]), int(out[size_t(r) * d + i]))
                            << name << " width " << width << " height " << height << " row " << r << " byte " << i;
                }
            }
        }
    }
    // Without this count, a reference that came back empty by mistake would drop its converter
    // from the test unnoticed.
    EXPECT_EQ(70u, checked);  // all but the six platform routines
}
