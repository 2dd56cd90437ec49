// Engine contract for every converter from "BGRA" and "BGRv": bytes written per row, no reads past
// the row, mode 3 and mode 7 agreement, negative strides, in-place chains and concurrent use.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "GuardedBuffer.h"
#include "ConvertFrom8BGRA.h"
#include "Transform.h"

using namespace Vyn::PixelConversion;

namespace {

// Joins a converter to its two formats. The tests pass src and dst to RowBytesFor to size rows, so
// a wrong format here gives wrong buffer sizes, not just a wrong label.
struct Converter {
    std::string name;
    ConversionFunction f;
    PixelFormat src, dst;
};

std::vector<Converter> AllConverters()
{
    std::vector<Converter> v;
    for (const ConversionEntry& e : ConversionsFrom8BGRA())
        v.push_back({e.name, e.converter, e.sourceFormat, e.destinationFormat});
    // These two are appended by name after the table's rows, so they run under the same contract
    // as the table entries.
    v.push_back({"Convert_8BGRA_FULL_To_8ARGB_FULL_Scalar", Convert_8BGRA_FULL_To_8ARGB_FULL_Scalar,
                 kPixelFormat_BGRA, kPixelFormat_ARGB});
    v.push_back({"Convert_8BGRA_FULL_To_8RGB_FULL", Convert_8BGRA_FULL_To_8RGB_FULL, kPixelFormat_BGRA,
                 kPixelFormat_RGB3});
    return v;
}


std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    // A fixed seed makes mt19937 give the same bytes on every run, so a failure at some width can
    // be repeated.
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

// Guard bytes after each destination row. ConvertGuarded adds the same amount once more after the
// last row.
constexpr uint32_t kPad = 16;

// Converts into rows of dstBytes + kPad filled with `fill`; the source rows end at a guard page.
std::vector<uint8_t> ConvertGuarded(const Converter& c, const std::vector<uint8_t>& image, uint32_t width, uint32_t height,
                         uint8_t fill)
{
    // The source rows are packed with no gap, so the stride equals the row length and the last row
    // ends where the buffer ends.
    const uint32_t srcBytes = uint32_t(RowBytesFor(c.src, width));
    const uint32_t dstStride = uint32_t(RowBytesFor(c.dst, width)) + kPad;
    GuardedBuffer src(size_t(srcBytes) * height);
    // At zero bytes per row there is nothing to copy, and the data pointer of an empty vector may
    // be null, which memcpy must not be given.
    if (srcBytes) std::memcpy(src.data(), image.data(), size_t(srcBytes) * height);
    std::vector<uint8_t> dst(size_t(dstStride) * height + kPad, fill);
    // A ConversionFunction takes the destination before the source. The mode3 and mode7 functions
    // used further down take the source first, so the two argument orders must not be mixed up.
    c.f(width, height, dst.data(), dstStride, src.data(), srcBytes);
    return dst;
}

}  // namespace

// Converts the same image over two different fills. A byte the converter skipped keeps its fill
// and so differs between a and b; a guard byte must still hold its own fill in both. One fill
// would not do, since a converter may rightly output 0x00 or 0xFF.
TEST(EngineContract, EveryConverterWritesExactlyItsRowBytes)
{
    for (const Converter& c : AllConverters()) {
        for (uint32_t width = 0; width <= 64; ++width) {
            const uint32_t height = 3;
            const uint32_t dstBytes = uint32_t(RowBytesFor(c.dst, width));
            const uint32_t dstStride = dstBytes + kPad;
            auto image = RandomBytes(size_t(RowBytesFor(c.src, width)) * height, width);
            auto a = ConvertGuarded(c, image, width, height, 0x00);
            auto b = ConvertGuarded(c, image, width, height, 0xFF);
            for (uint32_t r = 0; r < height; ++r) {
                for (uint32_t i = 0; i < dstBytes; ++i)
                    ASSERT_EQ(a[r * dstStride + i], b[r * dstStride + i]) << c.name << " width " << width << " byte " << i << " not written";
                // Both results are checked because a stray write of 0x00 is invisible in a and
                // shows only in b, and the reverse holds for 0xFF.
                for (uint32_t i = dstBytes; i < dstStride; ++i) {
                    ASSERT_EQ(0x00, a[r * dstStride + i]) << c.name << " width " << width << " wrote guard byte " << i;
                    ASSERT_EQ(0xFF, b[r * dstStride + i]) << c.name << " width " << width << " wrote guard byte " << i;
                }
            }
            // The very last byte of the extra padding, 15 bytes beyond the start of the area
            // behind the final row.
            ASSERT_EQ(0x00, a.back()) << c.name;
        }
    }
}

TEST(EngineContract, ZeroAndNegativeSizesWriteNothing)
{
    uint8_t src[64] = {};
    for (const Converter& c : AllConverters()) {
        uint8_t dst[256];
        std::memset(dst, 0xAB, sizeof dst);
        c.f(0, 4, dst, 64, src, 16);
        c.f(4, 0, dst, 64, src, 16);
        // 0x80000000 is the most negative value when read as a signed 32-bit height. It has to
        // count as empty; taken as unsigned it would mean 2147483648 rows and run far off these
        // small arrays.
        c.f(4, 0x80000000u, dst, 64, src, 16);
        for (uint8_t b : dst) ASSERT_EQ(0xAB, b) << c.name;
    }
}

// Runs a chain through mode3, mode7 and the public entry point on the same pixels and requires
// equal bytes. Widths are whole multiples of the block size, so no partial block is involved.
TEST(EngineContract, ModeThreeAndModeSevenAgree)
{
    for (const ChainVariant& v : ChainsFrom8BGRA()) {
        const uint32_t srcPx = uint32_t(RowBytesFor(v.sourceFormat, 1));
        for (uint32_t blocks = 1; blocks <= 3; ++blocks) {
            const uint32_t width = blocks * v.pixelsPerBlock;
            const uint32_t height = 2;
            const uint32_t srcStride = width * srcPx;
            const uint32_t dstStride = uint32_t(RowBytesFor(v.destinationFormat, width));
            auto image = RandomBytes(size_t(srcStride) * height, width + 11);
            std::vector<uint8_t> m3(size_t(dstStride) * height), m7(m3.size()), entry(m3.size());
            v.mode3(image.data(), int32_t(srcStride), m3.data(), int32_t(dstStride), width, height);
            v.mode7(image.data(), int32_t(srcStride), m7.data(), int32_t(dstStride), width, height);
            // The entry point at a height that selects this variant.
            std::vector<uint8_t> tall(size_t(srcStride) * (v.height ? v.height : height));
            for (size_t r = 0; r < tall.size() / srcStride; ++r)
                std::memcpy(&tall[r * srcStride], &image[(r % height) * srcStride], srcStride);
            std::vector<uint8_t> tallOut(size_t(dstStride) * (v.height ? v.height : height));
            v.converter(width, v.height ? v.height : height, tallOut.data(), dstStride, tall.data(), srcStride);
            // Only the first two output rows are kept, because they come from the same two source
            // rows that mode3 and mode7 were given.
            std::memcpy(entry.data(), tallOut.data(), entry.size());
            ASSERT_EQ(m3, m7) << v.name << " width " << width;
            ASSERT_EQ(m3, entry) << v.name << " width " << width << " height " << v.height;
        }
        // A partial block converts its pixels as a whole block would: pixel 5 at width 5 (P = 4)
        // equals pixel 1 of the same pixels at width 2 once a block's left context matches.
        if (v.pixelsPerBlock == 4 && RowBytesFor(v.destinationFormat, 1) == 4) {
            auto image = RandomBytes(5 * 4, 99);
            std::vector<uint8_t> wide(20), one(4);
            // Five pixels are one whole block of four and one left over. The fifth, at bytes 16 to
            // 19, is then converted alone as a row of width 1, and both results must match.
            v.mode7(image.data(), 20, wide.data(), 20, 5, 1);
            v.mode7(image.data() + 16, 4, one.data(), 4, 1, 1);
            if (v.destinationFormat != kPixelFormat_ay10) {  // chroma of pixel 4 sees pixel 3
                EXPECT_EQ(std::vector<uint8_t>(wide.begin() + 16, wide.end()), one) << v.name;
            }
        }
    }
}

TEST(EngineContract, NegativeSourceStrideReadsBottomUp)
{
    for (const Converter& c : AllConverters()) {
        for (uint32_t width : {1u, 7u, 13u, 32u, 37u}) {
            const uint32_t height = 4;
            const uint32_t srcBytes = uint32_t(RowBytesFor(c.src, width));
            const uint32_t dstStride = uint32_t(RowBytesFor(c.dst, width));
            auto image = RandomBytes(size_t(srcBytes) * height, width * 3);
            // The reference is an ordinary top-down conversion of an image whose rows were
            // reversed beforehand, so it does not depend on negative strides.
            std::vector<uint8_t> flipped(image.size());
            for (uint32_t r = 0; r < height; ++r)
                std::memcpy(&flipped[r * srcBytes], &image[(height - 1 - r) * srcBytes], srcBytes);
            std::vector<uint8_t> expect(size_t(dstStride) * height), got(expect.size());
            c.f(width, height, expect.data(), dstStride, flipped.data(), srcBytes);
            // The pointer starts at the last row and the stride is negated within uint32_t: 28
            // bytes per row is passed as 0xFFFFFFE4, which the converter has to read as -28.
            c.f(width, height, got.data(), dstStride, image.data() + size_t(srcBytes) * (height - 1),
                uint32_t(-int32_t(srcBytes)));
            ASSERT_EQ(expect, got) << c.name << " width " << width;
            // And a bottom-up destination.
            std::vector<uint8_t> up(expect.size());
            c.f(width, height, up.data() + size_t(dstStride) * (height - 1), uint32_t(-int32_t(dstStride)),
                flipped.data(), srcBytes);
            // Writing upwards from the last row puts output row 0 at the bottom, so row r of this
            // buffer is row 3 - r of the reference.
            for (uint32_t r = 0; r < height; ++r)
                ASSERT_EQ(0, std::memcmp(&up[r * dstStride], &expect[(height - 1 - r) * dstStride], dstStride)) << c.name;
        }
    }
}

TEST(EngineContract, InPlaceConvertersGiveTheSameBytesInPlace)
{
    // Without this an empty list would let the loop below pass without testing anything.
    ASSERT_GT(InPlaceConvertersFrom8BGRA().count, 0u);
    for (ConversionFunction f : InPlaceConvertersFrom8BGRA()) {
        EXPECT_TRUE(ConvertsInPlace(f));
        for (uint32_t width : {1u, 3u, 4u, 5u, 8u, 9u, 17u, 64u}) {
            const uint32_t height = 576;  // Rec.601 chains take their 625-line variant
            // Eight spare bytes follow the pixels of a row. They are left out of the comparison
            // because the separate output holds zeros there, while the in-place buffer still holds
            // the random image.
            const uint32_t stride = width * 4 + 8;
            auto image = RandomBytes(size_t(stride) * height, width);
            std::vector<uint8_t> expect(image.size(), 0);
            f(width, height, expect.data(), stride, image.data(), stride);
            std::vector<uint8_t> inPlace = image;
            // Source and destination are the same pointer with the same stride, so a converter
            // must have read a pixel before it overwrites it.
            f(width, height, inPlace.data(), stride, inPlace.data(), stride);
            for (uint32_t r = 0; r < height; ++r)
                ASSERT_EQ(0, std::memcmp(&expect[r * stride], &inPlace[r * stride], width * 4)) << width;
        }
    }
    // The query must also say no: these two outputs do not use four bytes per pixel as the source
    // does.
    EXPECT_FALSE(ConvertsInPlace(Convert_8BGRA_FULL_To_12RGBX_LE_FULL));
    EXPECT_FALSE(ConvertsInPlace(Convert_8BGRA_FULL_To_8YUV422_SD));
}

TEST(EngineContract, TailArithmetic)
{
    // Width 5 to "2vuy" (P = 8): 12 bytes per row, the last pair's Y1 computed from a zero pixel.
    std::vector<uint8_t> src(5 * 4, 200);
    // Five pixels round up to three pairs of 4 bytes. Byte 11 is the second luma of the third
    // pair, which has no source pixel, and byte 12 is the first that must stay untouched.
    std::vector<uint8_t> dst(16, 0x5A);
    Convert_8BGRA_FULL_709_To_8YUV422_2020(5, 1, dst.data(), 16, src.data(), 20);
    EXPECT_EQ(0x5A, dst[12]);
    EXPECT_EQ(16, dst[11]);  // zero pixel's luma
    // Width 24 to "R12L" (P = 32): three groups, 108 bytes.
    std::vector<uint8_t> s2(24 * 4, 255), d2(120, 0x5A);
    Convert_8BGRA_FULL_To_12RGBX_LE_FULL(24, 1, d2.data(), 120, s2.data(), 96);
    // 255 widens to 0xFF0. Byte 72 opens the third 36-byte group with the low eight bits of a
    // sample, 0xF0; byte 107 closes it with the top eight bits, 0xFF.
    EXPECT_EQ(0xF0, d2[72]);
    EXPECT_EQ(0xFF, d2[107]);
    EXPECT_EQ(0x5A, d2[108]);
}

TEST(EngineContract, ConvertersRunConcurrently)
{
    const uint32_t width = 200, height = 40;
    auto image = RandomBytes(size_t(width) * 4 * height, 1);
    struct Job { Converter c; std::vector<uint8_t> expect; };
    std::vector<Job> jobs;
    for (const Converter& c : AllConverters()) {
        const uint32_t stride = uint32_t(RowBytesFor(c.dst, width));
        std::vector<uint8_t> out(size_t(stride) * height);
        // The expected output is made on one thread before any other starts.
        c.f(width, height, out.data(), stride, image.data(), width * 4);
        jobs.push_back({c, out});
    }
    // Workers only count mismatches; the single assertion runs on the main thread after the joins.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (size_t j = 0; j < jobs.size(); ++j) {
                    // Starting each thread seven jobs further on makes different converters
                    // overlap in time, rather than four copies of the same one moving in step.
                    const Job& job = jobs[(j + size_t(t) * 7) % jobs.size()];
                    const uint32_t stride = uint32_t(RowBytesFor(job.c.dst, width));
                    // The output is local to the round, while the image and the job list are
                    // shared and only read.
                    std::vector<uint8_t> out(size_t(stride) * height);
                    job.c.f(width, height, out.data(), stride, image.data(), width * 4);
                    if (out != job.expect) failures++;
                }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(0, failures.load());
}

TEST(ConversionTable, FamilyRows)
{
    size_t fromBGRA = 0, fromBGRv = 0;
    for (const ConversionEntry& e : ConversionsFrom8BGRA()) {
        ASSERT_NE(nullptr, e.converter);
        const bool unsp = e.sourceColorspace == kColorspace_Unspecified;
        // Colour spaces come in pairs: a row names both or leaves both unspecified.
        EXPECT_EQ(unsp, e.destinationColorspace == kColorspace_Unspecified) << e.name;
        fromBGRA += e.sourceFormat == kPixelFormat_BGRA;
        fromBGRv += e.sourceFormat == kPixelFormat_BGRv;
        for (const ConversionEntry& o : ConversionsFrom8BGRA())
            if (&o != &e) {
                // No two rows may share both formats and both colour spaces, or a search by these
                // four keys would have two answers.
                EXPECT_FALSE(o.sourceFormat == e.sourceFormat && o.destinationFormat == e.destinationFormat &&
                             o.sourceColorspace == e.sourceColorspace && o.destinationColorspace == e.destinationColorspace)
                    << e.name << " and " << o.name;
            }
    }
    // Exact totals, so adding or removing a table row for either source means changing these
    // numbers.
    EXPECT_EQ(39u, fromBGRA);
    EXPECT_EQ(8u, fromBGRv);
}
