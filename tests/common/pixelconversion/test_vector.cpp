// The vector converters and the band pool against the scalar reference: every converter of the
// table, at each dispatch level the CPU has, with one thread and with all, gives the scalar
// reference's bytes for random frames at widths 0-64, 1920 and 3840 (and the "v210" widths with
// their own row-end rule); rows only 2-byte aligned,
// source rows ending at a protected page, destination guard bytes untouched.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "GuardedBuffer.h"
#include "RestoresAcceleration.h"
#include "Acceleration.h"
#include "ConversionLookup.h"
#include "ConvertFrom10Bit.h"
#include "ConvertFrom8BGRA.h"

using namespace Vyn::PixelConversion;

namespace {

class AccelerationTest : public RestoresAcceleration<> {};


constexpr uint32_t kGuard = 16;
constexpr uint8_t kFill = 0x5A;

struct Frame {
    uint32_t width, height;
    uint32_t srcStride, srcBytes;  // srcStride = srcBytes rounded up to even, plus 2
    uint32_t dstStride, dstBytes;
    std::vector<uint8_t> image;
};

Frame MakeFrame(const ConversionEntry& e, uint32_t width, uint32_t height, uint32_t seed)
{
    Frame f{width, height, 0, 0, 0, 0, {}};
    f.srcBytes = uint32_t(RowBytesFor(e.sourceFormat, width));
    f.srcStride = ((f.srcBytes + 1) & ~1u) + 2;
    f.dstBytes = uint32_t(RowBytesFor(e.destinationFormat, width));
    f.dstStride = f.dstBytes + kGuard;
    std::mt19937 rng(seed);
    f.image.resize(size_t(f.srcStride) * height);
    for (auto& b : f.image) b = uint8_t(rng());
    return f;
}

// Runs the converter on a source that starts 2 bytes past an aligned address (every row
// 2-byte aligned only) and ends at a protected page; destination rows start 2 bytes off too.
std::vector<uint8_t> Convert(const ConversionEntry& e, const Frame& f)
{
    const size_t srcLen = f.height ? size_t(f.srcStride) * (f.height - 1) + f.srcBytes : 0;
    GuardedBuffer src(srcLen + 2);
    std::memcpy(src.data() + 2, f.image.data(), srcLen);
    std::vector<uint8_t> dst(size_t(f.dstStride) * f.height + 2, kFill);
    e.converter(f.width, f.height, dst.data() + 2, f.dstStride, src.data() + 2, f.srcStride);
    return dst;
}

std::vector<const ConversionEntry*> Converters()
{
    std::vector<const ConversionEntry*> v;
    for (const ConversionEntrySpan& s : ConversionTable())
        for (const ConversionEntry& e : s)
            if (e.converter != &CopyWithoutConversion) v.push_back(&e);  // copies ignore the width
    // Converters callable by name only.
    static const ConversionEntry kUnlisted[] = {
        {kPixelFormat_ARGB, kColorspace_Unspecified, kPixelFormat_RGB3, kColorspace_Unspecified,
         &Convert_8ARGB_FULL_To_8RGB_FULL, "Convert_8ARGB_FULL_To_8RGB_FULL"},
        {kPixelFormat_R210, 2, kPixelFormat_BGRA, 1, &Convert_10XRGB_BE_FULL_2020_To_8BGRA_FULL_709,
         "Convert_10XRGB_BE_FULL_2020_To_8BGRA_FULL_709"},
        {kPixelFormat_R210, 2, kPixelFormat_RGBA, 1, &Convert_10XRGB_BE_FULL_2020_To_8RGBA_FULL_709,
         "Convert_10XRGB_BE_FULL_2020_To_8RGBA_FULL_709"},
    };
    for (const ConversionEntry& e : kUnlisted) v.push_back(&e);
    return v;
}

void ExpectSame(const ConversionEntry& e, const Frame& f, const std::vector<uint8_t>& ref,
                const std::vector<uint8_t>& got, const std::string& what)
{
    for (uint32_t r = 0; r < f.height; ++r) {
        const uint8_t* a = ref.data() + 2 + size_t(r) * f.dstStride;
        const uint8_t* b = got.data() + 2 + size_t(r) * f.dstStride;
        for (uint32_t i = 0; i < f.dstStride; ++i) {
            if (i >= f.dstBytes) {
                ASSERT_EQ(kFill, b[i]) << e.name << " " << what << " width " << f.width << " row " << r
                                       << " wrote guard byte " << i - f.dstBytes;
            } else if (a[i] != b[i]) {
                FAIL() << e.name << " " << what << " width " << f.width << " row " << r << " byte " << i << ": "
                       << int(b[i]) << ", reference " << int(a[i]);
            }
        }
    }
    ASSERT_EQ(kFill, got[0]) << e.name << " " << what;
    ASSERT_EQ(kFill, got[1]) << e.name << " " << what;
}

std::vector<SimdLevel> VectorLevels()
{
    std::vector<SimdLevel> v;
    for (SimdLevel l : {SimdLevel::kSSE4, SimdLevel::kAVX2})
        if (SimdLevelSupported(l)) v.push_back(l);
    return v;
}

}  // namespace

TEST_F(AccelerationTest, LevelsCanBeForcedInTurn)
{
    ASSERT_TRUE(SetSimdLevel(SimdLevel::kScalar));
    EXPECT_EQ(SimdLevel::kScalar, ActiveSimdLevel());
    for (SimdLevel l : {SimdLevel::kSSE4, SimdLevel::kAVX2}) {
        if (!SimdLevelSupported(l)) {
            const SimdLevel before = ActiveSimdLevel();
            EXPECT_FALSE(SetSimdLevel(l)) << SimdLevelName(l);
            EXPECT_EQ(before, ActiveSimdLevel());
            continue;
        }
        ASSERT_TRUE(SetSimdLevel(l));
        EXPECT_EQ(l, ActiveSimdLevel()) << SimdLevelName(l);
    }
    if (VectorLevels().empty()) GTEST_SKIP() << "this CPU has no SSE4.1";
}

TEST_F(AccelerationTest, NarrowFramesMatchTheScalarReferenceAtEveryLevel)
{
    const auto levels = VectorLevels();
    if (levels.empty()) GTEST_SKIP() << "this CPU has no SSE4.1";
    SetConversionThreads(1);
    for (const ConversionEntry* e : Converters()) {
        for (uint32_t width = 0; width <= 64; ++width) {
            const Frame f = MakeFrame(*e, width, 3, width * 7919 + 1);
            SetSimdLevel(SimdLevel::kScalar);
            const auto ref = Convert(*e, f);
            for (SimdLevel l : levels) {
                SetSimdLevel(l);
                ExpectSame(*e, f, ref, Convert(*e, f), SimdLevelName(l));
                if (HasFatalFailure()) return;
            }
        }
    }
}

// The converters are split into shards, each a test of its own, so CTest runs them side by side.
constexpr int kWideShards = 8;
class WideFrames : public AccelerationTest, public ::testing::WithParamInterface<int> {};

TEST_P(WideFrames, MatchTheScalarReferenceAtEveryLevelAndThreadCount)
{
    const unsigned all = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    const auto converters = Converters();
    for (size_t i = size_t(GetParam()); i < converters.size(); i += kWideShards) {
        const ConversionEntry* e = converters[i];
        for (uint32_t width : {1920u, 3840u}) {
            // Enough rows for bands; an odd count, so bands differ in height.
            const Frame f = MakeFrame(*e, width, 37, width + 5);
            SetSimdLevel(SimdLevel::kScalar);
            SetConversionThreads(1);
            const auto ref = Convert(*e, f);
            std::vector<SimdLevel> levels = VectorLevels();
            levels.insert(levels.begin(), SimdLevel::kScalar);
            for (SimdLevel l : levels) {
                SetSimdLevel(l);
                for (unsigned threads : {1u, all}) {
                    if (l == SimdLevel::kScalar && threads == 1) continue;
                    SetConversionThreads(threads);
                    ExpectSame(*e, f, ref, Convert(*e, f),
                               std::string(SimdLevelName(l)) + " x" + std::to_string(threads));
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Shards, WideFrames, ::testing::Range(0, kWideShards));

// The "v210" unpacker takes the row's own pairs as right neighbours at the widths it is
// specialised for (1280, 2048, 4096) and every pair of the whole groups at others.
TEST_F(AccelerationTest, V210RowEndsAtTheSpecialisedWidths)
{
    const auto levels = VectorLevels();
    if (levels.empty()) GTEST_SKIP() << "this CPU has no SSE4.1";
    SetConversionThreads(1);
    for (const ConversionEntry* e : Converters()) {
        if (e->sourceFormat != kPixelFormat_v210) continue;
        for (uint32_t width : {1278u, 1280u, 1282u, 2048u, 4096u}) {
            const Frame f = MakeFrame(*e, width, 2, width);
            SetSimdLevel(SimdLevel::kScalar);
            const auto ref = Convert(*e, f);
            for (SimdLevel l : levels) {
                SetSimdLevel(l);
                ExpectSame(*e, f, ref, Convert(*e, f), SimdLevelName(l));
                if (HasFatalFailure()) return;
            }
        }
    }
}

// Rec.601 converters take the 625-line matrix for frames of exactly 576 rows.
TEST_F(AccelerationTest, Rec601FramesOf576RowsMatchTheScalarReference)
{
    const auto levels = VectorLevels();
    if (levels.empty()) GTEST_SKIP() << "this CPU has no SSE4.1";
    SetConversionThreads(0);
    for (const ConversionEntry* e : Converters()) {
        if (!std::strstr(e->name, "601")) continue;
        const Frame f = MakeFrame(*e, 67, 576, 576);
        SetSimdLevel(SimdLevel::kScalar);
        const auto ref = Convert(*e, f);
        for (SimdLevel l : levels) {
            SetSimdLevel(l);
            ExpectSame(*e, f, ref, Convert(*e, f), SimdLevelName(l));
            if (HasFatalFailure()) return;
        }
    }
}

// Several callers at once share the pool; each gets its own frame's bytes.
TEST_F(AccelerationTest, ConcurrentCallersShareThePool)
{
    ConversionEntry e{kPixelFormat_BGRA, 1, kPixelFormat_2vuy, 1, &Convert_8BGRA_FULL_To_8YUV422_HD, "2vuy"};
    const Frame f = MakeFrame(e, 1920, 64, 3);
    SetConversionThreads(1);
    const auto ref = Convert(e, f);
    SetConversionThreads(0);
    std::vector<std::thread> callers;
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&, t] {
            bool same = true;
            for (int i = 0; i < 5; ++i) same = same && Convert(e, f) == ref;
            ok[t] = same;
        });
    for (auto& c : callers) c.join();
    for (int t = 0; t < 4; ++t) EXPECT_TRUE(ok[t]) << "caller " << t;
}
