// Media buffers: the allocator hooks, MallocBuffer, pooled buffers and the size-keyed pool with
// its rounding, address-ordered free lists, growth steps and idle-size collection.
#include "MediaBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>
#include <vector>

using namespace MediaLib;

namespace {

// Hooks that count calls and can fail every n-th allocation.
struct HookCounters {
    // Counts every call to the alloc hook, including those made to fail, so the number of
    // successful allocations is allocs minus failed.
    std::atomic<int> allocs{0};
    std::atomic<int> frees{0};
    // A subset of frees: a null block raises both counters.
    std::atomic<int> nullFrees{0};
    std::atomic<int> failEvery{0};
    std::atomic<int> failed{0};
    std::mutex lock;
    // Requested sizes in the order they were recorded, failed requests included. A vector cannot
    // be appended to concurrently, so it is guarded by lock while the counters are atomics.
    std::vector<uint64_t> sizes;
};
// The hooks are plain functions without a context argument, so they reach the current test's
// counters through this pointer. It is set only between SetUp and TearDown.
HookCounters* g_hooks = nullptr;

void* countingAlloc(uint64_t size)
{
    int n = ++g_hooks->allocs;
    {
        std::lock_guard<std::mutex> g(g_hooks->lock);
        g_hooks->sizes.push_back(size);
    }
    int every = g_hooks->failEvery.load();
    // n comes from the atomic increment, so concurrent calls get distinct numbers. With failEvery
    // at 3, calls 3, 6 and 9 return null; 0 turns failing off and also keeps the modulo from
    // dividing by zero.
    if (every > 0 && n % every == 0) {
        ++g_hooks->failed;
        return nullptr;
    }
    return default_alloc(size);
}

void countingFree(void* block)
{
    ++g_hooks->frees;
    if (!block)
        ++g_hooks->nullFrees;
    default_free(block);
}

class BufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the hooks are installed, because they dereference the pointer without a
        // check. TearDown undoes the two steps in reverse for the same reason.
        g_hooks = &hooks;
        initializeBlockAllocator(&countingAlloc, &countingFree);
    }
    void TearDown() override
    {
        initializeBlockAllocator(nullptr, nullptr);
        g_hooks = nullptr;
    }
    int liveBlocks() const
    {
        // Successful allocations minus frees of real blocks. With 5 allocs, 1 failed, 3 frees and
        // 1 of those null, 5 - 1 - (3 - 1) leaves 2 blocks live.
        return hooks.allocs.load() - hooks.failed.load() - (hooks.frees.load() - hooks.nullFrees.load());
    }

    HookCounters hooks;
};

std::shared_ptr<BufferPoolImp> newPool()
{
    // The cast is unchecked and relies on createPool making a BufferPoolImp. The tests need that
    // type for block_alloc, entries, nextGrowth and outstanding.
    return std::static_pointer_cast<BufferPoolImp>(Buffer::createPool());
}

} // namespace

TEST_F(BufferTest, MallocBufferTakesItsBlockFromTheHooks)
{
    {
        auto b = MallocBuffer::alloc(1000);
        ASSERT_NE(b->data, nullptr);
        EXPECT_EQ(b->data, b->block);
        EXPECT_EQ(b->size, 1000u);
        EXPECT_EQ(b->capacity, 1000u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b->data) % 4096, 0u); // the default hook is page aligned
        auto c = b->create(10);
        EXPECT_NE(dynamic_cast<MallocBuffer*>(c.get()), nullptr);
        EXPECT_EQ(c->size, 10u);
        // An early release empties the buffer while the object lives on. The block must not be
        // freed again when b goes out of scope, or liveBlocks below would drop under zero.
        b->release();
        EXPECT_EQ(b->data, nullptr);
        EXPECT_EQ(b->block, nullptr);
    }
    EXPECT_EQ(liveBlocks(), 0);

    auto empty = MallocBuffer::alloc(0);
    EXPECT_EQ(empty->data, nullptr);
    EXPECT_EQ(empty->size, 0u);
    EXPECT_EQ(empty->capacity, 0u);
    int nullFrees = hooks.nullFrees.load();
    empty.reset();
    EXPECT_EQ(hooks.nullFrees.load(), nullFrees + 1); // the free hook sees the null block

    // Beyond 32 bits: empty, never truncated to a smaller block.
    int allocs = hooks.allocs.load();
    // The low 32 bits of this size are just 16, so a narrowing conversion would quietly yield a
    // 16-byte block. The unchanged allocs count shows that the hook is not even asked.
    auto huge = MallocBuffer::alloc((1ul << 32) + 16);
    EXPECT_EQ(huge->data, nullptr);
    EXPECT_EQ(huge->size, 0u);
    EXPECT_EQ(hooks.allocs.load(), allocs);
}

TEST_F(BufferTest, PooledRequestsRoundToTheirChunkSizes)
{
    struct Case {
        uint32_t request, chunk;
    };
    // Above 65536 these chunks are multiples of 32768: 1920 * 1080 * 2 is 4147200, a little over
    // 126 steps, so it becomes 127 * 32768 = 4161536. The last row is the largest such multiple
    // that fits in 32 bits, hence it maps to itself.
    const Case cases[] = {
        {1, 8192},          {8000, 8192},       {8192, 8192},          {8193, 16384},
        {65535, 65536},     {65536, 65536},     {65537, 98304},        {100000, 131072},
        {1920 * 1080 * 2, 4161536}, {4294934528u, 4294934528u},
    };
    auto pool = newPool();
    for (const Case& c : cases) {
        EXPECT_EQ(Buffer::roundedSize(c.request), c.chunk) << c.request;
        if (c.request > 64 * 1024 * 1024)
            continue; // rounding only; not allocated
        auto b = pool->alloc(c.request);
        ASSERT_NE(b->data, nullptr) << c.request;
        EXPECT_EQ(b->size, c.request);
        EXPECT_EQ(b->capacity, c.chunk);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b->data) % 16, 0u);
        auto again = b->create(c.request);
        EXPECT_EQ(again->capacity, c.chunk);
    }
    // 8000 and 8192 share one entry; a raw chunk of exactly 8000 bytes gets its own.
    auto a = pool->alloc(8000);
    auto b = pool->alloc(8192);
    // block_alloc uses the size as given, without rounding, so this creates an entry keyed 8000
    // beside the 8192 one that a and b share.
    void* raw = pool->block_alloc(8000);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(raw) % 16, 0u);
    std::vector<uint32_t> sizes;
    for (const auto& e : pool->entries())
        sizes.push_back(e.size);
    EXPECT_TRUE(std::count(sizes.begin(), sizes.end(), 8000u) == 1);
    EXPECT_TRUE(std::count(sizes.begin(), sizes.end(), 8192u) == 1);
    pool->block_dealloc(8000, raw);
    // Only a and b are still out: raw was just returned, and the buffers made in the loop were
    // dropped at the end of each iteration.
    EXPECT_EQ(pool->outstanding(), 2);
}

TEST_F(BufferTest, RequestsOutsideTheRoundingRangeGiveEmptyBuffers)
{
    auto pool = newPool();
    int allocs = hooks.allocs.load();
    // 4294934529 is one past the largest size that can be rounded; the next multiple of 32768
    // would be 2^32, which a uint32_t cannot hold.
    for (uint32_t request : {0u, 4294934529u, 0xFFFFFFFFu}) {
        auto b = pool->alloc(request);
        EXPECT_EQ(b->data, nullptr) << request;
        EXPECT_EQ(b->size, 0u);
        EXPECT_EQ(b->capacity, 0u);
    }
    EXPECT_EQ(hooks.allocs.load(), allocs);
    EXPECT_TRUE(pool->entries().empty());
    // A chunk returned under a size without entry is ignored.
    int fake = 0;
    // The address is that of a local variable, so putting it on a free list would later hand out
    // stack memory. The outstanding count must not go negative either.
    pool->block_dealloc(12345, &fake);
    pool->block_dealloc(8192, nullptr);
    EXPECT_EQ(pool->outstanding(), 0);
}

TEST_F(BufferTest, FreeListStaysAddressOrderedWhateverTheReturnOrder)
{
    auto pool = newPool();
    std::vector<void*> chunks;
    for (int i = 0; i < 10; ++i)
        chunks.push_back(pool->block_alloc(8192));
    EXPECT_EQ(hooks.allocs.load(), 1); // the first memory block holds 10 chunks
    EXPECT_TRUE(std::is_sorted(chunks.begin(), chunks.end()));
    std::vector<void*> shuffled = chunks;
    // A fixed seed makes the shuffles repeat from run to run, so a failing round can be
    // reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 3; ++round) {
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        for (void* c : shuffled)
            pool->block_dealloc(8192, c);
        std::vector<void*> again;
        for (int i = 0; i < 10; ++i)
            again.push_back(pool->block_alloc(8192));
        // The lowest free address is handed out first, so after all ten chunks are back the
        // original ascending sequence returns, however they were shuffled.
        EXPECT_EQ(again, chunks) << "round " << round;
    }
    EXPECT_EQ(hooks.allocs.load(), 1);
    for (void* c : chunks)
        pool->block_dealloc(8192, c);
}

TEST_F(BufferTest, FirstBlockHoldsTenChunksLaterGrowthFive)
{
    auto pool = newPool();
    std::vector<void*> chunks;
    chunks.push_back(pool->block_alloc(16384));
    EXPECT_EQ(pool->nextGrowth(16384), 20u); // the pool doubles after its first block
    // This chunk still comes from the first block, yet the call brings the next growth from 20
    // down to 5. That is why the eleventh chunk adds a block of five, not twenty.
    chunks.push_back(pool->block_alloc(16384));
    EXPECT_EQ(pool->nextGrowth(16384), 5u);
    while (chunks.size() < 10)
        chunks.push_back(pool->block_alloc(16384));
    EXPECT_EQ(hooks.allocs.load(), 1);
    chunks.push_back(pool->block_alloc(16384));
    ASSERT_EQ(hooks.allocs.load(), 2);
    std::vector<uint64_t> sizes;
    {
        std::lock_guard<std::mutex> g(hooks.lock);
        sizes = hooks.sizes;
    }
    // The bounds allow less than one chunk of extra space per block: 163840 up to 180224 bytes for
    // ten chunks, then 81920 up to 98304 for five.
    EXPECT_GE(sizes[0], 10u * 16384);
    EXPECT_LT(sizes[0], 11u * 16384);
    EXPECT_GE(sizes[1], 5u * 16384);
    EXPECT_LT(sizes[1], 6u * 16384);
    for (void* c : chunks)
        pool->block_dealloc(16384, c);
}

TEST_F(BufferTest, IdleSizeIsErasedOnTheThirdPassAndSurvivesUse)
{
    auto pool = newPool();
    auto idleOf = [&](uint32_t size) {
        for (const auto& e : pool->entries())
            if (e.size == size)
                return e.idle;
        // Tells an erased entry apart from one that exists with an idle count of 0.
        return -1;
    };
    // The temporary buffer dies at the end of the statement, so its chunk is already back while
    // the entry for 8192 remains.
    pool->alloc(100); // dropped at once
    EXPECT_EQ(idleOf(8192), 0);
    pool->runGC();
    EXPECT_EQ(idleOf(8192), 1);
    pool->runGC();
    EXPECT_EQ(idleOf(8192), 2);
    // Used before the third pass: the entry stays and its count restarts.
    auto held = pool->alloc(100);
    pool->runGC();
    EXPECT_EQ(idleOf(8192), 0);
    held.reset();
    pool->runGC();
    pool->runGC();
    EXPECT_EQ(idleOf(8192), 2);
    pool->runGC();
    EXPECT_EQ(idleOf(8192), -1);
    EXPECT_EQ(liveBlocks(), 0); // every memory block went back through the hooks
}

TEST_F(BufferTest, GarbageCollectionReleasesWhollyFreeBlocksOfSizesInUse)
{
    auto pool = newPool();
    std::vector<void*> chunks;
    for (int i = 0; i < 15; ++i) // 10 in the first block, 5 in the second
        chunks.push_back(pool->block_alloc(8192));
    ASSERT_EQ(hooks.allocs.load(), 2);
    for (int i = 10; i < 15; ++i)
        pool->block_dealloc(8192, chunks[i]);
    // Chunks 10 to 14 make up the whole second block, so one pass can give it back. The first
    // block has all its chunks in use and must stay.
    pool->runGC();
    EXPECT_EQ(liveBlocks(), 1);
    for (int i = 0; i < 10; ++i)
        pool->block_dealloc(8192, chunks[i]);
}

TEST_F(BufferTest, FailingHookGivesEmptyBuffersAndThrowsNothing)
{
    hooks.failEvery = 3;
    auto pool = newPool();
    int empty = 0;
    int full = 0;
    std::vector<IBufferPtr> kept;
    for (int i = 0; i < 60; ++i) {
        // Sizes run from 131072 to 524288 bytes. Each is requested 15 times, more than the ten
        // chunks of a first block, so the pool has to grow while every third hook call fails.
        uint32_t size = 8192u * (1 + i % 4) * 16; // four sizes, several memory blocks each
        IBufferPtr b;
        EXPECT_NO_THROW(b = pool->alloc(size));
        ASSERT_TRUE(b);
        if (b->data) {
            ++full;
            EXPECT_EQ(b->size, size);
        } else {
            ++empty;
            EXPECT_EQ(b->size, 0u);
            EXPECT_EQ(b->capacity, 0u);
        }
        IBufferPtr m;
        EXPECT_NO_THROW(m = MallocBuffer::alloc(size));
        empty += m->data == nullptr;
        // Holding on to every buffer keeps chunks from being reused, which would spare the pool
        // the hook calls that are meant to fail.
        kept.push_back(b);
        kept.push_back(m);
    }
    EXPECT_GT(empty, 0);
    EXPECT_GT(full, 0);
    kept.clear();
    EXPECT_EQ(pool->outstanding(), 0);
    // The pooled buffers keep the pool alive, so kept has to be cleared first; only then does this
    // reset destroy the pool and return its blocks.
    pool.reset();
    EXPECT_EQ(liveBlocks(), 0);
}

TEST_F(BufferTest, PooledBufferKeepsItsPoolAlive)
{
    auto pool = newPool();
    auto b = pool->alloc(5000);
    // Watches the pool without owning it, so after pool.reset() only the buffer's own reference
    // can keep it from expiring.
    std::weak_ptr<BufferPool> weak = pool;
    pool.reset();
    EXPECT_FALSE(weak.expired());
    b.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(liveBlocks(), 0);
}
