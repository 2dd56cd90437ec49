// Engine contract of the converters from "ay10", "v212", "v216", 8-bit ARGB, "v210" and the
// 10-bit RGB words: exact row bytes, no reads past a row, the dispatch forms, strides, the
// width-specialised "v210" unpackers and the Rec.601 choice by height.
#include <gtest/gtest.h>

#include <cstring>

#include "Fixtures10Bit.h"

using namespace Vyn::PixelConversion;
using namespace Vyn::PixelConversion::test10;

namespace {

constexpr uint32_t kPad = 16;

const ChainVariant* FindVariant(const std::string& name, uint32_t height = 0)
{
    for (const ChainVariantSpan& s : AllChainSpans())
        for (const ChainVariant& v : s)
            if (name == v.name && (height == 0 || v.height == height)) return &v;
    return nullptr;
}

}  // namespace

TEST(TenBitEngine, EveryConverterWritesExactlyItsRowBytesAndReadsOnlyItsRow)
{
    const auto all = AllConverters();
    ASSERT_EQ(166u, all.size());
    for (const Converter& c : all) {
        for (uint32_t width = 0; width <= 64; ++width) {
            const uint32_t height = 3;
            const uint32_t srcBytes = RowBytes(c.src, width), srcStride = srcBytes + kPad;
            const uint32_t dstBytes = RowBytes(c.dst, width), dstStride = dstBytes + kPad;
            // The last source row ends at an inaccessible page; the bytes between rows differ
            // between the two runs and must not matter.
            const size_t srcSize = size_t(srcStride) * (height - 1) + srcBytes;
            const auto image = RandomBytes(srcSize, width + 7);
            GuardedBuffer s1(srcSize), s2(srcSize);
            std::memcpy(s1.data(), image.data(), srcSize);
            std::memcpy(s2.data(), image.data(), srcSize);
            for (uint32_t r = 0; r + 1 < height; ++r)
                for (uint32_t i = srcBytes; i < srcStride; ++i) {
                    s1.data()[r * srcStride + i] = 0x00;
                    s2.data()[r * srcStride + i] = 0xFF;
                }
            std::vector<uint8_t> a(size_t(dstStride) * height, 0x00), b(a.size(), 0xFF);
            c.f(width, height, a.data(), dstStride, s1.data(), srcStride);
            c.f(width, height, b.data(), dstStride, s2.data(), srcStride);
            for (uint32_t r = 0; r < height; ++r) {
                for (uint32_t i = 0; i < dstBytes; ++i)
                    ASSERT_EQ(a[r * dstStride + i], b[r * dstStride + i])
                        << c.name << " width " << width << " row " << r << " byte " << i << " not written, or depends on bytes past the row";
                for (uint32_t i = dstBytes; i < dstStride; ++i) {
                    ASSERT_EQ(0x00, a[r * dstStride + i]) << c.name << " width " << width << " wrote guard byte " << i;
                    ASSERT_EQ(0xFF, b[r * dstStride + i]) << c.name << " width " << width << " wrote guard byte " << i;
                }
            }
        }
    }
}

TEST(TenBitEngine, ZeroSizesWriteNothing)
{
    uint8_t src[256] = {};
    for (const Converter& c : AllConverters()) {
        uint8_t dst[512];
        std::memset(dst, 0xAB, sizeof dst);
        c.f(0, 4, dst, 64, src, 64);
        c.f(4, 0, dst, 64, src, 64);
        c.f(4, 0x80000000u, dst, 64, src, 64);
        for (uint8_t b : dst) ASSERT_EQ(0xAB, b) << c.name;
    }
}

// Mode 3 and mode 7 of every chain agree on whole blocks; the entry point (whatever its dispatch
// form: engine, its own whole-block loop, or its own mode-7 loop, and with whatever it builds
// before dispatch) gives the bytes of the mode-7 chain for every width. The chains here are run
// without any preparation.
TEST(TenBitEngine, DispatchFormsAndPreparationGiveTheChainsBytes)
{
    for (const ChainVariantSpan& span : AllChainSpans())
        for (const ChainVariant& v : span) {
            const uint32_t h = v.height ? v.height : 2;
            for (uint32_t width = 1; width <= 3 * v.pixelsPerBlock; ++width) {
                const bool whole = width % v.pixelsPerBlock == 0;
                if (!whole && width > 40) continue;
                const uint32_t srcStride = RowBytes(v.sourceFormat, width);
                const uint32_t dstStride = RowBytes(v.destinationFormat, width);
                const auto image = RandomBytes(size_t(srcStride) * h, width + 5);
                std::vector<uint8_t> m7(size_t(dstStride) * h), entry(m7.size());
                v.mode7(image.data(), int32_t(srcStride), m7.data(), int32_t(dstStride), width, h);
                v.converter(width, h, entry.data(), dstStride, image.data(), srcStride);
                ASSERT_EQ(m7, entry) << v.name << " width " << width << " height " << h;
                if (whole) {
                    std::vector<uint8_t> m3(m7.size());
                    v.mode3(image.data(), int32_t(srcStride), m3.data(), int32_t(dstStride), width, h);
                    ASSERT_EQ(m7, m3) << v.name << " width " << width;
                }
            }
        }
}

// Exactly 576 rows select the 625-line Rec.601 primaries; 480, 486 and 1080 rows the 525-line ones.
TEST(TenBitEngine, Rec601PrimariesFollowTheHeight)
{
    size_t pairs = 0;
    for (const ChainVariantSpan& span : AllChainSpans())
        for (const ChainVariant& pal : span) {
            if (pal.height != 576) continue;
            const ChainVariant* ntsc = FindVariant(pal.name, 480);
            ASSERT_NE(nullptr, ntsc) << pal.name;
            ++pairs;
            const uint32_t width = 2 * pal.pixelsPerBlock;
            const uint32_t s = RowBytes(pal.sourceFormat, width), d = RowBytes(pal.destinationFormat, width);
            const auto row = RandomBytes(s, 99);
            for (uint32_t h : {575u, 576u, 577u, 480u, 486u, 1080u}) {
                std::vector<uint8_t> image(size_t(s) * h);
                for (uint32_t r = 0; r < h; ++r) std::memcpy(&image[size_t(r) * s], row.data(), s);
                std::vector<uint8_t> entry(size_t(d) * h), expect(entry.size());
                pal.converter(width, h, entry.data(), d, image.data(), s);
                (h == 576 ? pal : *ntsc).mode3(image.data(), int32_t(s), expect.data(), int32_t(d), width, h);
                ASSERT_EQ(expect, entry) << pal.name << " height " << h;
                if (h == 576) {
                    std::vector<uint8_t> other(entry.size());
                    ntsc->mode3(image.data(), int32_t(s), other.data(), int32_t(d), width, h);
                    EXPECT_NE(other, entry) << pal.name << ": both primaries give the same bytes";
                }
            }
        }
    EXPECT_EQ(9u, pairs);
}

TEST(TenBitEngine, BottomUpStrides)
{
    for (const Converter& c : AllConverters())
        for (uint32_t width : {1u, 9u, 24u, 37u}) {
            const uint32_t height = 3;
            const uint32_t s = RowBytes(c.src, width), d = RowBytes(c.dst, width);
            const auto image = RandomBytes(size_t(s) * height, width);
            std::vector<uint8_t> flipped(image.size());
            for (uint32_t r = 0; r < height; ++r) std::memcpy(&flipped[r * s], &image[(height - 1 - r) * s], s);
            std::vector<uint8_t> expect(size_t(d) * height), got(expect.size());
            c.f(width, height, expect.data(), d, flipped.data(), s);
            c.f(width, height, got.data(), d, image.data() + size_t(s) * (height - 1), uint32_t(-int32_t(s)));
            ASSERT_EQ(expect, got) << c.name << " width " << width;
        }
}

// Rows of exactly 1280, 2048 and 4096 pixels: the last pair repeats its own chroma where the
// general path reads the pair beyond the width (inside the row's last group). Everything else is
// the general path's: with that pair's chroma made equal to the last pair's, the two agree.
TEST(TenBitEngine, WidthSpecialisedV210UnpackersRepeatTheLastPairsChroma)
{
    const char* names[] = {"Convert_10YUV422_LE_SD_To_8BGRA_FULL", "Convert_10YUV422_LE_HD_To_10RGBX_LE_SMPTE",
                           "Convert_10YUV422_LE_SD_To_8RGB_FULL", "Convert_10YUV422_LE_2020_To_8RGBA_FULL_709",
                           "Convert_10YUV422_LE_PAL601_To_10YUV422_LE_709"};
    for (const char* name : names) {
        const ChainVariant* v = FindVariant(name);
        ASSERT_NE(nullptr, v) << name;
        for (uint32_t width : {1280u, 2048u, 4096u, 1282u}) {
            const uint32_t s = RowBytes(kPixelFormat_v210, width), d = RowBytes(v->destinationFormat, width);
            const uint32_t h = 2;
            auto image = RandomBytes(size_t(s) * h, width);
            // Grey-ish luma so that chroma decides the colour.
            std::vector<uint8_t> special(size_t(d) * h), general(special.size());
            v->converter(width, h, special.data(), d, image.data(), s);
            v->mode7(image.data(), int32_t(s), general.data(), int32_t(d), width, h);
            if (width == 1282) {
                EXPECT_EQ(general, special) << name << ": width 1282 is not special";
                continue;
            }
            EXPECT_NE(general, special) << name << " width " << width << ": the last pair read beyond the width";
            if (v->destinationFormat != kPixelFormat_v210) {
                // Only the last pixel differs.
                const uint32_t px = d / width;
                for (uint32_t r = 0; r < h; ++r)
                    ASSERT_EQ(0, std::memcmp(&special[r * d], &general[r * d], size_t(px) * (width - 1))) << name << " width " << width;
            }
            for (uint32_t r = 0; r < h; ++r) {
                V210Samples smp = UnpackV210(&image[r * s], width);
                const uint32_t last = width / 2 - 1;
                smp.cb[last + 1] = smp.cb[last];
                smp.cr[last + 1] = smp.cr[last];
                const auto fixed = PackV210(smp.y, smp.cb, smp.cr);
                std::memcpy(&image[r * s], fixed.data(), s);
            }
            v->mode7(image.data(), int32_t(s), general.data(), int32_t(d), width, h);
            if (v->destinationFormat != kPixelFormat_v210) {
                EXPECT_EQ(general, special) << name << " width " << width;
                continue;
            }
            // A "v210" destination also stores the samples of its last group beyond the width,
            // computed from pixels the two paths treat differently; compare those inside it.
            for (uint32_t r = 0; r < h; ++r) {
                const V210Samples a = UnpackV210(&general[r * d], width), b = UnpackV210(&special[r * d], width);
                for (uint32_t i = 0; i < width; ++i) ASSERT_EQ(a.y[i], b.y[i]) << name << " width " << width << " pixel " << i;
                for (uint32_t k = 0; k < width / 2; ++k) {
                    ASSERT_EQ(a.cb[k], b.cb[k]) << name << " width " << width << " pair " << k;
                    ASSERT_EQ(a.cr[k], b.cr[k]) << name << " width " << width << " pair " << k;
                }
            }
        }
    }
}
