// The pixel-format table: strides and data widths against FFmpeg's own line sizes where FFmpeg
// knows the layout, against the row formulas elsewhere, legal code ranges, and lookups.
#include "PixelFormat.h"

#include <gtest/gtest.h>

#include <set>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

using namespace Vyn;

namespace {

// Packs four characters with the first in the highest byte, so "2vuy" gives 0x32767579. The array
// length of five admits only literals of four characters and their terminator, and the casts to
// uint8_t keep a negative char from spreading into the higher bytes.
constexpr uint32_t F(const char (&c)[5])
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8)
           | uint32_t(uint8_t(c[3]));
}

struct FfmpegLayout {
    uint32_t fourCC;
    AVPixelFormat format;
};

// The rows FFmpeg has a pixel format for, with the same memory order.
const FfmpegLayout kFfmpeg[] = {
    {F("2vuy"), AV_PIX_FMT_UYVY422}, {F("YUY2"), AV_PIX_FMT_YUYV422}, {F("RGB3"), AV_PIX_FMT_RGB24},
    {32, AV_PIX_FMT_ARGB},           {F("BGRA"), AV_PIX_FMT_BGRA},    {F("vRGB"), AV_PIX_FMT_ARGB},
    {F("BGRv"), AV_PIX_FMT_BGRA},    {F("BGRX"), AV_PIX_FMT_BGR0},    {F("RGBA"), AV_PIX_FMT_RGBA},
    {F("R10l"), AV_PIX_FMT_X2RGB10LE}, {F("R10L"), AV_PIX_FMT_X2RGB10LE}, {F("b64a"), AV_PIX_FMT_RGBA64BE},
    {F("L64A"), AV_PIX_FMT_RGBA64LE}, {F("l64a"), AV_PIX_FMT_RGBA64LE}, {F("A04L"), AV_PIX_FMT_RGBA64LE},
    {F("A04l"), AV_PIX_FMT_RGBA64LE}, {F("v216"), AV_PIX_FMT_YUYV422},
};

// Rounds up to a multiple of 16: 7684, the bytes of 1921 BGRA pixels, becomes 7696.
uint32_t round16(uint64_t v) { return uint32_t((v + 15) / 16 * 16); }

} // namespace

TEST(PixelFormatTable, HasTwentyEightRowsWithoutRepeatedCodes)
{
    ASSERT_EQ(PixelFormat::IndexCount(), 28u);
    std::set<uint32_t> seen;
    for (unsigned i = 0; i < PixelFormat::IndexCount(); ++i) {
        const PixelFormat::Info* info = PixelFormat::IndexInfo(i);
        ASSERT_NE(info, nullptr);
        // The insertion reports false for a code seen before, so a repeated row fails here under
        // its name.
        EXPECT_TRUE(seen.insert(info->fourCC).second) << info->name;
        // Pointers are compared, so both lookups must lead to the same table row and not merely to
        // equal contents.
        EXPECT_EQ(PixelFormat::FourCCInfo(info->fourCC), info);
    }
    // 28 is the first index past the end. Out-of-range indexes and unknown codes give null, and
    // the size functions give 0.
    EXPECT_EQ(PixelFormat::IndexInfo(28), nullptr);
    EXPECT_EQ(PixelFormat::FourCCInfo(F("zzzz")), nullptr);
    EXPECT_EQ(PixelFormat::Stride(F("zzzz"), 1920), 0u);
    EXPECT_EQ(PixelFormat::DataWidth(F("zzzz"), 1920), 0u);
    EXPECT_EQ(PixelFormat::FourCCInfo(F("2vuy"))->fourCC, 0x32767579u);
}

TEST(PixelFormatTable, RowsAgreeWithFfmpegLineSizesAtOddAndEvenWidths)
{
    for (const FfmpegLayout& l : kFfmpeg) {
        const PixelFormat::Info* info = PixelFormat::FourCCInfo(l.fourCC);
        ASSERT_NE(info, nullptr);
        // FFmpeg's pixel step must equal the table's storage per pixel.
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(l.format);
        ASSERT_NE(desc, nullptr);
        // The odd widths test layouts that store pixels in pairs: 1921 pixels of 2vuy occupy 961
        // pairs of four bytes, 3844 in all.
        for (unsigned width : {1u, 2u, 7u, 720u, 1280u, 1919u, 1920u, 1921u, 4095u}) {
            // v216 holds 16 bits per component in 4:2:2: YUYV's line at twice the depth.
            const int ffmpeg = av_image_get_linesize(l.format, int(width), 0) * (l.fourCC == F("v216") ? 2 : 1);
            ASSERT_GT(ffmpeg, 0);
            EXPECT_EQ(PixelFormat::DataWidth(l.fourCC, width), uint32_t(ffmpeg)) << info->name << " " << width;
            // These two 10-bit layouts align rows to 256 bytes, the others in the list to 16. At
            // 1921 pixels, 7684 bytes become 7936 here and 7696 elsewhere.
            if (l.fourCC == F("R10l") || l.fourCC == F("R10L"))
                EXPECT_EQ(PixelFormat::Stride(l.fourCC, width), (uint32_t(ffmpeg) + 255) / 256 * 256) << width;
            else
                EXPECT_EQ(PixelFormat::Stride(l.fourCC, width), round16(uint32_t(ffmpeg))) << info->name << " " << width;
        }
    }
}

TEST(PixelFormatTable, RowsWithoutFfmpegLayoutFollowTheirFormulas)
{
    struct Case {
        uint32_t fourCC;
        uint32_t width;
        uint32_t stride;
        uint32_t dataWidth;
    };
    // The stride includes row padding and the data width does not. v210 at 1921 needs 41 blocks, a
    // stride of 5248, but its data ends 4 bytes into the last block, at 5124. The R12 layouts take
    // 4.5 bytes a pixel and drop the half byte: 3 pixels give 13 and 1921 give 8644. Pair layouts
    // round the width up, so ay10 at 1921 holds 1922 * 4 = 7688.
    const Case cases[] = {
        {F("BGRA"), 1920, 7680, 7680}, {F("BGRA"), 1921, 7696, 7684},
        {F("v210"), 1920, 5120, 5120}, {F("v210"), 1921, 5248, 5124}, {F("v210"), 1, 128, 4},
        {F("v210"), 2, 128, 6},        {F("v210"), 3, 128, 10},       {F("v210"), 4, 128, 11},
        {F("v210"), 5, 128, 15},       {F("v210"), 6, 128, 16},       {F("v210"), 48, 128, 128},
        {F("R210"), 1920, 7680, 7680}, {F("R210"), 1, 256, 4},        {F("r210"), 65, 512, 260},
        {F("R10b"), 3, 256, 12},       {F("R10B"), 1921, 7936, 7684},
        {F("2vuy"), 1921, 3856, 3844}, {F("2vuy"), 1920, 3840, 3840},
        {F("R12B"), 1920, 8640, 8640}, {F("R12l"), 3, 16, 13},        {F("R12L"), 1921, 8656, 8644},
        {F("ay10"), 1921, 7696, 7688}, {F("v212"), 1, 16, 8},         {F("v216"), 1920, 7680, 7680},
        {F("RGB3"), 3, 16, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PixelFormat::Stride(c.fourCC, c.width), c.stride) << PixelFormat::FourCCInfo(c.fourCC)->name << " " << c.width;
        EXPECT_EQ(PixelFormat::DataWidth(c.fourCC, c.width), c.dataWidth)
            << PixelFormat::FourCCInfo(c.fourCC)->name << " " << c.width;
    }
}

TEST(PixelFormatTable, LegalRangesFollowDepthRangeAndModel)
{
    struct Case {
        uint32_t fourCC;
        unsigned channel;
        uint32_t min, max;
    };
    // Limits scale with depth: 16..235 becomes 64..940 at 10 bits, 256..3760 at 12 and 4096..60160
    // at 16, while chroma reaches 240 or 960. Alpha keeps the full range in BGRv, as does channel
    // 0 of l64a, whose next channel is limited. ay10's channel 3 ends at 960. A channel the format
    // does not have, such as 4 in BGRA, gives 0 for both limits.
    const Case cases[] = {
        {F("v210"), 0, 64, 940},  {F("v210"), 1, 64, 960},  {F("v210"), 2, 64, 960},
        {F("BGRv"), 2, 16, 235},  {F("BGRv"), 3, 0, 255},   {F("R10L"), 0, 0, 1023},
        {F("R10L"), 2, 0, 1023},  {F("ay10"), 3, 64, 960},  {F("ay10"), 0, 64, 940},
        {F("2vuy"), 0, 16, 235},  {F("2vuy"), 1, 16, 240},  {F("l64a"), 0, 0, 65535},
        {F("l64a"), 1, 4096, 60160}, {F("R12l"), 0, 256, 3760}, {F("v216"), 0, 4096, 60160},
        {F("BGRA"), 3, 0, 255},   {F("BGRA"), 4, 0, 0},
    };
    for (const Case& c : cases) {
        const PixelFormat::Info* info = PixelFormat::FourCCInfo(c.fourCC);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->rangeMin(c.channel), c.min) << info->name << " channel " << c.channel;
        EXPECT_EQ(info->rangeMax(c.channel), c.max) << info->name << " channel " << c.channel;
    }
}
