// The library's entry points: feature bits, the allocator hooks and the XMP toolkit started by
// initialize, the log hook (nothing composed without a sink), and the device manager's once
// region with its hand-over and its retry after a failed creation.
#include "MediaBuffer.h"
#include "MediaLibEntry.h"
#include "MediaLog.h"
#include "MediaTestSupport.h"

#include <exempi/xmp.h>
#include <exempi/xmpconsts.h>
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace MediaLib;
using mediatest::opaqueRef;

namespace {

std::vector<std::string> g_lines;
void collect(const char* text) { g_lines.push_back(text); }

std::atomic<int> g_allocs{0};
void* countingAlloc(uint64_t size)
{
    ++g_allocs;
    return default_alloc(size);
}

// Counts how often it is formatted.
struct Expensive {
    // A pointer, because operator<< receives the object as const and the count has to outlive the
    // temporary.
    int* formatted;
};
std::ostream& operator<<(std::ostream& o, const Expensive& e)
{
    ++*e.formatted;
    return o << "expensive";
}

class EntryPointTest : public testing::Test {
protected:
    // Entry state, factory, codec query, logger and hooks are process-wide. Cleaning on both sides
    // keeps a test from inheriting settings and from leaving its own behind.
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }
    static void clean()
    {
        detail::resetEntryState();
        setDeviceManagerFactory(nullptr);
        setVideoCodecQuery(nullptr);
        setLogger(nullptr);
        initializeBlockAllocator(nullptr, nullptr);
        g_lines.clear();
    }
};

TEST_F(EntryPointTest, FeatureBitsFollowInitializeAndTheEncoderQuery)
{
    EXPECT_FALSE(checkFeature(1)); // nothing before initialize
    struct Case {
        bool encoder;
        uint32_t mask;
        bool expected;
    };
    // One matching bit is enough: mask 3 passes with only feature 1 set. Mask 0 matches nothing,
    // and neither does bit 4 even with the encoder present.
    for (const Case& c : {Case{false, 0, false}, Case{false, 1, true}, Case{false, 2, false}, Case{false, 3, true},
                          Case{true, 0, false}, Case{true, 1, true}, Case{true, 2, true}, Case{true, 3, true},
                          Case{true, 4, false}}) {
        // Without the reset, the state left by the previous case would carry over; each case must
        // see initialize ask the codec query exactly once.
        detail::resetEntryState();
        std::vector<std::pair<uint32_t, bool>> asked;
        setVideoCodecQuery([&](uint32_t codec, bool encoder) {
            asked.emplace_back(codec, encoder);
            return c.encoder;
        });
        initialize(nullptr, nullptr);
        EXPECT_EQ(checkFeature(c.mask), c.expected) << "encoder " << c.encoder << " mask " << c.mask;
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].first, 0x64766870u); // 'dvhp'
        EXPECT_TRUE(asked[0].second);
    }
    // Without a codec query feature 2 stays clear.
    detail::resetEntryState();
    setVideoCodecQuery(nullptr);
    initialize(nullptr, nullptr);
    EXPECT_TRUE(checkFeature(1));
    EXPECT_FALSE(checkFeature(2));
    release();
    // release leaves the feature bits as they were.
    EXPECT_TRUE(checkFeature(1));
}

TEST_F(EntryPointTest, InitializeInstallsTheAllocatorAndStartsXmp)
{
    g_allocs = 0;
    // countingAlloc takes its memory from default_alloc, so default_free is the matching partner.
    initialize(&countingAlloc, &default_free);
    auto buffer = MallocBuffer::alloc(4096);
    ASSERT_TRUE(buffer && buffer->data);
    EXPECT_EQ(g_allocs.load(), 1);
    buffer.reset();

    // Exempi has to be initialised before its other calls are used. The test never does so itself,
    // so the calls below depend on initialize having done it.
    XmpPtr xmp = xmp_new_empty();
    ASSERT_NE(xmp, nullptr);
    EXPECT_TRUE(xmp_set_property(xmp, NS_DC, "title", "clip", 0));
    XmpStringPtr text = xmp_string_new();
    EXPECT_TRUE(xmp_serialize(xmp, text, XMP_SERIAL_OMITPACKETWRAPPER, 0));
    EXPECT_NE(std::string(xmp_string_cstr(text)).find("clip"), std::string::npos);
    // The string and the XMP object are separate allocations owned by the caller, and each has its
    // own free function.
    xmp_string_free(text);
    xmp_free(xmp);
}

TEST_F(EntryPointTest, ClearedLoggerBuildsNoText)
{
    int formatted = 0;
    { LogStream() << "device " << Expensive{&formatted} << 3; }
    logLine("line %d", 1);
    // Empty g_lines alone would not be enough: a zero count shows that the operand was never
    // formatted, not merely that the finished text was dropped.
    EXPECT_EQ(formatted, 0);
    EXPECT_TRUE(g_lines.empty());

    setLogger(&collect);
    { LogStream() << "device " << Expensive{&formatted} << 3; }
    logLine("line %d", 1);
    EXPECT_EQ(formatted, 1);
    // The three streamed pieces arrive as a single line, delivered by the time the LogStream
    // temporary is destroyed.
    EXPECT_EQ(g_lines, (std::vector<std::string>{"device expensive3", "line 1"}));

    setLogger(nullptr);
    { LogStream() << Expensive{&formatted}; }
    EXPECT_EQ(formatted, 1);
    EXPECT_EQ(g_lines.size(), 2u);
}

TEST_F(EntryPointTest, DeviceManagerIsMadeOnceAndHandedOverWithTake)
{
    EXPECT_EQ(getDeviceManager(false), nullptr); // no device layer: nothing to make
    // The call above ran without a factory. Resetting gives the factory below a fresh first call,
    // whatever the null result left behind.
    detail::resetEntryState();

    int made = 0;
    setDeviceManagerFactory([&] {
        ++made;
        return opaqueRef<DeviceManager>();
    });
    auto a = getDeviceManager(false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(getDeviceManager(false), a);
    EXPECT_EQ(made, 1);

    // Taking hands out the existing manager and makes nothing, but the library lets go of it, so
    // the next call has to create a second one.
    auto taken = getDeviceManager(true);
    EXPECT_EQ(taken, a);
    EXPECT_EQ(made, 1);
    auto b = getDeviceManager(false);
    EXPECT_EQ(made, 2);
    // a still holds the first manager, so the second cannot have been placed at the same address
    // and the comparison is meaningful.
    EXPECT_NE(b, a);
    EXPECT_EQ(getDeviceManager(false), b);
}

TEST_F(EntryPointTest, FailedCreationReachesTheCallerAndIsRetried)
{
    int attempts = 0;
    setDeviceManagerFactory([&]() -> std::shared_ptr<DeviceManager> {
        // The counter rises before the throw, so the failed attempt is included: one failure and
        // one success give 2.
        if (++attempts == 1)
            throw std::runtime_error("no devices");
        return opaqueRef<DeviceManager>();
    });
    EXPECT_THROW(getDeviceManager(false), std::runtime_error);
    // An exception must leave the once region open, otherwise this call would find creation marked
    // as done with no manager to return.
    auto m = getDeviceManager(false);
    EXPECT_NE(m, nullptr);
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(getDeviceManager(false), m);
    EXPECT_EQ(attempts, 2);
}

TEST_F(EntryPointTest, ConcurrentFirstCallsMakeOneManager)
{
    std::atomic<int> made{0};
    setDeviceManagerFactory([&] {
        ++made;
        return opaqueRef<DeviceManager>();
    });
    // Sized before the threads start, so the vector never reallocates. Each thread writes only its
    // own slot and the results are read after the joins, so no lock is needed.
    std::vector<std::shared_ptr<DeviceManager>> got(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&got, i] { got[i] = getDeviceManager(false); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(made.load(), 1);
    for (const auto& m : got)
        EXPECT_EQ(m, got[0]);
}

} // namespace
