// The capture buffer allocator (real block sizes, the budget, concurrent use) and the preview
// hook's reference counting.
#include "LimitedAllocator.h"
#include "PlexaCallback.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <malloc.h>
#include <thread>
#include <unistd.h>
#include <vector>

TEST(LimitedAllocatorTest, BudgetCountsRealBlockSizes)
{
    // The count follows the size malloc really gave, at least the 600 asked for, so a second 600
    // needs 1200 or more against a budget of 1000 and is refused.
    LimitedAllocator a(1000);
    void* first = a.alloc(600);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % uintptr_t(sysconf(_SC_PAGESIZE)), 0u) << "page aligned";
    EXPECT_EQ(a.allocatedBytes(), malloc_usable_size(first));
    EXPECT_GE(a.allocatedBytes(), 600u);
    EXPECT_EQ(a.alloc(600), nullptr) << "over budget while the first is held";
    a.free(nullptr);
    EXPECT_EQ(a.allocatedBytes(), malloc_usable_size(first));
    a.free(first);
    EXPECT_EQ(a.allocatedBytes(), 0u);
    // Succeeds only if the free above gave the block's whole size back to the budget.
    void* again = a.alloc(600);
    EXPECT_NE(again, nullptr);
    a.free(again);
}

TEST(LimitedAllocatorTest, TheBudgetTestCannotOverflow)
{
    LimitedAllocator a(1u << 20);
    void* held = a.alloc(4096);
    // The count must be above zero here, or the sums below would not wrap.
    ASSERT_NE(held, nullptr);
    // allocated + size would wrap to a small number in 64 bits.
    EXPECT_EQ(a.alloc(~uint64_t(0) - 100), nullptr);
    // Count + (2^64 - 1) wraps to count - 1, well under the 1 MiB budget, so a check that simply
    // added the two would let this through.
    EXPECT_EQ(a.alloc(~uint64_t(0)), nullptr);
    a.free(held);
    // No budget never refuses on the budget; the system refuses the impossible.
    LimitedAllocator none(0);
    EXPECT_EQ(none.alloc(~uint64_t(0) - 4096), nullptr);
    void* p = none.alloc(1 << 16);
    ASSERT_NE(p, nullptr);
    none.free(p);
    EXPECT_EQ(none.allocatedBytes(), 0u);
    EXPECT_EQ(s_mediaLibAllocator.budget(), 0xFFFFFFFF80000000ull);
    void* q = BlockAlloc(100);
    ASSERT_NE(q, nullptr);
    BlockFree(q);
}

TEST(LimitedAllocatorTest, ConcurrentAllocationAndFreeingBalance)
{
    // A zero budget means no request is refused on the budget, however the threads interleave.
    LimitedAllocator a(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&a, t] {
            std::vector<void*> held;
            for (int i = 0; i < 400; ++i) {
                held.push_back(a.alloc(uint64_t(1000 + 37 * ((i + t) % 50))));
                // Each thread holds at most eight blocks between rounds: the ninth pushes out the
                // oldest, so frees mix with the other threads' allocations.
                if (held.size() > 8) {
                    a.free(held.front());
                    held.erase(held.begin());
                }
            }
            for (void* p : held)
                a.free(p);
        });
    for (std::thread& t : threads)
        t.join();
    // Read only after the joins; an update lost between threads would leave a remainder.
    EXPECT_EQ(a.allocatedBytes(), 0u);
}

TEST(PlexaCallbackTest, CountsReferencesAndTicksPerFrame)
{
    auto* cb = new PlexaCallback;
    // Starts non-null so that the reset to null shows.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(cb->QueryInterface(CFUUIDGetUUIDBytes(IUnknownUUID), &out), HRESULT(0x80000004));
    EXPECT_EQ(out, nullptr);
    QSignalSpy frames(cb, &PlexaCallback::frameFromPlexa);
    EXPECT_EQ(cb->DrawFrame(nullptr), 0);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_TRUE(frames.at(0).at(0).toString().isEmpty());
    EXPECT_EQ(cb->AddRef(), 2u);
    EXPECT_EQ(cb->Release(), 1u);
    bool destroyed = false;
    QObject::connect(cb, &QObject::destroyed, [&] { destroyed = true; });
    // The count began at 1, so this release deletes the object, at once, as no event loop runs
    // here; cb must not be used afterwards.
    EXPECT_EQ(cb->Release(), 0u);
    EXPECT_TRUE(destroyed);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
