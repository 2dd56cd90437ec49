// The simulators' deterministic content read back: frame numbers from the first row, moving bars,
// one sine per audio channel, and time codes from a set start.
#include "SimMediaGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace simmedia;

namespace {
// The long values are four-character codes, first character in the top byte: 0x32 0x76 0x75 0x79
// spells 2vuy. V210 serves only as a format the generator refuses.
constexpr uint32_t k2vuy = 0x32767579, kARGB = 32, kBGRA = 0x42475241, kV210 = 0x76323130;
}

TEST(SimMediaGenerator, FrameNumberSurvivesEveryDrawnFormatAndSize)
{
    struct Row {
        uint32_t format;
        uint32_t width, height;
        uint64_t frame;
    };
    // The frame numbers reach the ends of the 64-bit range: zero, every bit set, and the top bit
    // alone.
    const Row rows[] = {
        {k2vuy, 1920, 4, 0},          {k2vuy, 1920, 4, 1},      {k2vuy, 720, 3, 0x123456789ABCDEFull},
        {kARGB, 64, 2, ~0ull},        {kBGRA, 1280, 2, 86399}, {k2vuy, 65, 2, 5}, // odd width
        {kBGRA, 100, 2, 1ull << 63},
    };
    for (const Row& r : rows) {
        const size_t rb = rowBytes(r.format, r.width);
        // The buffer holds exactly the rows asked for, with no spare bytes, and the fill keeps
        // untouched memory from passing as a drawn zero.
        std::vector<uint8_t> buffer(rb * r.height, 0x5A);
        ASSERT_TRUE(drawFrame(buffer.data(), buffer.size(), r.format, r.width, r.height, rb, r.frame)) << r.width;
        uint64_t back = 0;
        ASSERT_TRUE(readFrameNumber(buffer.data(), buffer.size(), r.format, r.width, back)) << r.width;
        EXPECT_EQ(back, r.frame) << r.format << " " << r.width;
    }
}

TEST(SimMediaGenerator, RefusesWhatItCannotDrawOrRead)
{
    // Room for exactly two 1920-pixel rows of 4 bytes, 15360 bytes; three rows would need 23040.
    std::vector<uint8_t> buffer(1920 * 4 * 2);
    // A refused read must leave its output alone, so this value has to survive both failed reads
    // below.
    uint64_t n = 7;
    EXPECT_FALSE(drawFrame(buffer.data(), buffer.size(), kV210, 1920, 2, 1920 * 4, 1));
    EXPECT_FALSE(drawFrame(buffer.data(), buffer.size(), kARGB, 1920, 3, 1920 * 4, 1)); // too small
    EXPECT_FALSE(drawFrame(buffer.data(), buffer.size(), kARGB, 1920, 2, 100, 1));      // short rows
    EXPECT_FALSE(drawFrame(nullptr, 0, kARGB, 16, 1, 64, 1));
    EXPECT_FALSE(readFrameNumber(buffer.data(), 10, kARGB, 1920, n));
    std::fill(buffer.begin(), buffer.end(), 128); // mid grey is neither bit
    EXPECT_FALSE(readFrameNumber(buffer.data(), buffer.size(), kBGRA, 1920, n));
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(rowBytes(kV210, 1920), 0u);
}

TEST(SimMediaGenerator, BarsMoveByTheirStepPerFrame)
{
    const uint32_t w = 640;
    for (uint64_t frame : {0ull, 1ull, 17ull, 1000ull})
        for (uint32_t x : {0u, 79u, 80u, 639u})
            EXPECT_EQ(barAt(w, (x + kBarStep) % w, frame + 1), barAt(w, x, frame)) << frame << " " << x;
    EXPECT_EQ(barAt(w, 0, 0), 0);
    EXPECT_EQ(barAt(w, 639, 0), 7);
    // Drawn rows below the first carry the bars: frame 0 and frame 1 differ at a bar edge.
    std::vector<uint8_t> a(w * 4 * 2), b(w * 4 * 2);
    drawFrame(a.data(), a.size(), kARGB, w, 2, w * 4, 0);
    drawFrame(b.data(), b.size(), kARGB, w, 2, w * 4, 1);
    // The comparison starts at the second row, because the first holds the frame number and would
    // differ anyway.
    EXPECT_NE(0, memcmp(a.data() + w * 4, b.data() + w * 4, w * 4));
    // Frame 1 is frame 0 moved right by kBarStep pixels, at 4 bytes each. The last kBarStep pixels
    // of frame 0 are left out, since they wrap round to the start of the row.
    EXPECT_EQ(0, memcmp(a.data() + w * 4, b.data() + w * 4 + kBarStep * 4, (w - kBarStep) * 4));
}

TEST(SimMediaGenerator, EachChannelIsASineOfItsOwnAcrossPackets)
{
    const uint32_t rate = 48000, channels = 4;
    std::vector<int16_t> whole(1000 * channels), split(1000 * channels);
    fillAudio16(whole.data(), 1000, channels, rate, 480);
    fillAudio16(split.data(), 300, channels, rate, 480);
    // The second packet starts at sample 480 + 300 = 780. A phase that restarted with each call
    // would break the equality with the unsplit run.
    fillAudio16(split.data() + 300 * channels, 700, channels, rate, 780);
    EXPECT_EQ(whole, split);
    for (uint32_t c = 0; c < channels; ++c) {
        for (size_t i : {size_t(0), size_t(13), size_t(999)}) {
            // Each tone peaks at half of full scale, and its phase comes from the absolute sample
            // position; the tolerance of 1 leaves room for rounding to an integer.
            const double expected = 0.5 * 32767 * std::sin(2 * M_PI * toneHz(c) * double(480 + i) / rate);
            EXPECT_NEAR(whole[i * channels + c], expected, 1.0) << c << " " << i;
        }
    }
    std::vector<int32_t> wide(10 * 2);
    fillAudio32(wide.data(), 10, 2, rate, 3);
    // Index 2 * 5 + 1 is the second channel of the sixth sample, which lies at position 3 + 5 = 8.
    EXPECT_NEAR(double(wide[2 * 5 + 1]), 0.5 * 2147483647.0 * std::sin(2 * M_PI * toneHz(1) * 8 / rate), 2.0);
    EXPECT_NE(toneHz(0), toneHz(1));
}

TEST(SimMediaGenerator, TimecodesCountFromTheStart)
{
    struct Row {
        int h, m, s, f;
        uint64_t n;
        int fps;
        bool drop;
        uint32_t bcd;
    };
    // Each byte of the result holds two decimal digits, so frame 59 reads 0x59. Drop-frame at 30
    // skips two labels a minute except each tenth: ten minutes are 18000 - 9 * 2 = 17982 frames.
    // At 60 it skips four, so frame 3600 is 00:01:00:04. At 24 nothing is skipped, and 1800 frames
    // are 75 seconds.
    const Row rows[] = {
        {1, 0, 0, 0, 0, 25, false, 0x01000000},
        {1, 0, 0, 0, 25, 25, false, 0x01000100},
        {0, 59, 59, 24, 1, 25, false, 0x01000000},
        {23, 59, 59, 29, 1, 30, false, 0x00000000}, // wraps at midnight
        {0, 0, 0, 0, 1800, 30, true, 0x00010002},   // the first dropped labels
        {0, 0, 0, 0, 17982, 30, true, 0x00100000},  // no drop at the tenth minute
        {0, 0, 59, 29, 1, 30, true, 0x00010002},
        {0, 0, 0, 0, 3600, 60, true, 0x00010004},
        {10, 0, 0, 0, 59, 60, false, 0x10000059},
        {0, 0, 0, 0, 1800, 24, true, 0x00011500},   // drop ignored at 24
    };
    for (const Row& r : rows)
        EXPECT_EQ(timecodeBCD(r.h, r.m, r.s, r.f, r.n, r.fps, r.drop), r.bcd)
            << r.h << ":" << r.m << ":" << r.s << ":" << r.f << " + " << r.n;
    // A rate of zero gives zero instead of a division by it.
    EXPECT_EQ(timecodeBCD(0, 0, 0, 0, 5, 0, false), 0u);
}
