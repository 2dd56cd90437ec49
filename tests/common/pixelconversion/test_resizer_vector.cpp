// The resizer's vector passes and bands against its scalar passes: for the size classes the
// still roads meet (documents and image files into every video mode's frame: 2:1 and odd
// downscales, upscales, letterbox and pillarbox bars, unscaled pictures with bars, tiny and
// extreme shapes), with and without alpha, every dispatch level the CPU has (scalar, SSE4.1,
// AVX2), with one thread and with all the band pool has, gives the bytes of the scalar level on
// one thread; every destination byte is written, none beyond it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Acceleration.h"
#include "ImageResizer.h"
#include "RestoresAcceleration.h"

using namespace Vyn::PixelConversion;

namespace {

struct Size {
    int sw, sh, dw, dh;
};

// Documents and files into the video modes' frames, and shapes that test the edges of the taps.
const Size kSizes[] = {
    {3840, 2160, 1920, 1080}, {1280, 1024, 1920, 1080}, {720, 576, 1920, 1080},  {1920, 1080, 1280, 720},
    {1920, 1080, 720, 486},   {1920, 1080, 720, 576},   {1920, 1080, 3840, 2160}, {1920, 800, 1920, 1080},
    {1000, 1000, 1920, 1080}, {4096, 3000, 1920, 1080}, {333, 177, 1920, 1080},  {1921, 1079, 1920, 1080},
    {3, 2, 16, 9},            {1, 1, 7, 5},             {50, 3000, 1920, 1080},  {5000, 20, 1280, 720},
    {1919, 1081, 1280, 720},  {7, 3, 5, 2},
};

constexpr size_t kGuard = 64;
constexpr uint8_t kFill = 0xA5;

std::vector<unsigned> Source(const Size& s, unsigned seed)
{
    // Smooth areas, hard edges and noise, so the filter both overshoots and clamps.
    std::mt19937 rng(seed);
    std::vector<unsigned> v(size_t(s.sw) * size_t(s.sh));
    for (int y = 0; y < s.sh; ++y)
        for (int x = 0; x < s.sw; ++x) {
            const unsigned noise = unsigned(rng());
            const bool edge = ((x / 7) + (y / 5)) % 3 == 0;
            const unsigned smooth = unsigned((x * 255) / std::max(1, s.sw - 1)) * 0x010101u;
            v[size_t(y) * size_t(s.sw) + size_t(x)] = (y % 11 == 0) ? noise : edge ? (noise | 0x00FFFFFFu) : smooth | (noise & 0xFF000000u);
        }
    return v;
}

// The destination with guard bytes after it, prefilled so an unwritten byte shows.
std::vector<uint8_t> Resize(const std::vector<unsigned>& src, const Size& s, bool alpha)
{
    const size_t bytes = size_t(s.dw) * size_t(s.dh) * 4;
    std::vector<uint8_t> dst(bytes + kGuard, kFill);
    EXPECT_TRUE(ImageResizer::resizeImage(src.data(), s.sw, s.sh, alpha, reinterpret_cast<unsigned*>(dst.data()), s.dw,
                                          s.dh));
    return dst;
}

std::string Describe(const Size& s, bool alpha)
{
    return std::to_string(s.sw) + "x" + std::to_string(s.sh) + " into " + std::to_string(s.dw) + "x" +
           std::to_string(s.dh) + (alpha ? " with alpha" : " without alpha");
}

class ResizerLevels : public RestoresAcceleration<::testing::TestWithParam<Size>> {};

TEST_P(ResizerLevels, EveryLevelAndThreadCountGivesTheScalarBytes)
{
    const Size s = GetParam();
    // The scalar level too: it must not depend on the thread count either.
    std::vector<SimdLevel> levels{SimdLevel::kScalar};
    for (SimdLevel l : {SimdLevel::kSSE4, SimdLevel::kAVX2})
        if (SimdLevelSupported(l)) levels.push_back(l);
    // All: the band pool's default, every thread it has (two where it has one, so bands still split).
    SetConversionThreads(0);
    const unsigned all = std::max(2u, ConversionThreads());
    const std::vector<unsigned> src = Source(s, unsigned(s.sw * 31 + s.sh));
    const size_t bytes = size_t(s.dw) * size_t(s.dh) * 4;
    for (bool alpha : {true, false}) {
        ASSERT_TRUE(SetSimdLevel(SimdLevel::kScalar));
        SetConversionThreads(1);
        const std::vector<uint8_t> ref = Resize(src, s, alpha);
        for (size_t i = bytes; i < ref.size(); ++i) ASSERT_EQ(kFill, ref[i]) << "scalar wrote past the end";
        for (SimdLevel l : levels) {
            ASSERT_TRUE(SetSimdLevel(l));
            for (unsigned threads : {1u, all}) {
                if (l == SimdLevel::kScalar && threads == 1) continue;  // the reference itself
                SetConversionThreads(threads);
                const std::vector<uint8_t> got = Resize(src, s, alpha);
                const auto diff = std::mismatch(ref.begin(), ref.end(), got.begin());
                if (diff.first != ref.end()) {
                    const size_t at = size_t(diff.first - ref.begin());
                    ADD_FAILURE() << Describe(s, alpha) << ", " << SimdLevelName(l) << " x" << threads << ": byte " << at
                                  << " (pixel " << (at / 4) % size_t(s.dw) << "," << (at / 4) / size_t(s.dw)
                                  << ", channel " << at % 4 << ") is " << int(got[at]) << ", scalar "
                                  << int(ref[at]);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SizeClasses, ResizerLevels, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<Size>& i) {
                             return std::to_string(i.param.sw) + "x" + std::to_string(i.param.sh) + "_to_" +
                                    std::to_string(i.param.dw) + "x" + std::to_string(i.param.dh);
                         });

}  // namespace
