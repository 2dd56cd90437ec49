/*
 * Takes memory blocks from two replaceable hooks and hands them out either directly or as chunks
 * recycled per rounded size. A Buffer asks its pool for a chunk and returns it on release; the
 * pool draws its own memory from the same hooks. Each Buffer shares ownership of its pool, so the
 * pool lives until the last of them is gone. One mutex guards the size table, and runGC returns
 * unused memory. Hooks must be set before the first allocation, because a block has to be freed by
 * the partner of the hook that made it.
 */
#include "MediaBuffer.h"

#include <boost/pool/pool.hpp>

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace MediaLib {

namespace {

std::atomic<BlockAllocFunc> s_BlockAlloc{nullptr};
std::atomic<BlockFreeFunc> s_BlockFree{nullptr};

constexpr uint32_t kSmallStep = 8192;
constexpr uint32_t kSmallLimit = 65536;
constexpr uint32_t kLargeStep = 32768;
// Largest request that can be rounded in 32 bits: adding 32767 to 0xFFFF8000 gives exactly
// 0xFFFFFFFF, one more would wrap to 0.
constexpr uint32_t kLargestRequest = 0xFFFFFFFFu - kLargeStep + 1; // 2^32 - 32768

// All pool memory comes from the hooks.
struct user_allocator_valloc {
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    static char* malloc(const size_type bytes) { return static_cast<char*>(blockAlloc(bytes)); }
    static void free(char* const block) { blockFree(block); }
};

using ChunkPool = boost::pool<user_allocator_valloc>;

// Chunk strides are kept 16-byte aligned; the entry's key stays the requested size.
size_t chunkStride(uint32_t size) { return (static_cast<size_t>(size) + 15) & ~static_cast<size_t>(15); }

} // namespace

void* default_alloc(uint64_t size)
{
    if (size == 0)
        return nullptr;
    static const long page = sysconf(_SC_PAGESIZE);
    void* p = nullptr;
    if (posix_memalign(&p, page > 0 ? static_cast<size_t>(page) : 4096, size) != 0)
        return nullptr;
    return p;
}

void default_free(void* block) { std::free(block); }

void initializeBlockAllocator(BlockAllocFunc alloc, BlockFreeFunc free)
{
    s_BlockAlloc.store(alloc ? alloc : &default_alloc);
    s_BlockFree.store(free ? free : &default_free);
}

void* blockAlloc(uint64_t size)
{
    BlockAllocFunc f = s_BlockAlloc.load();
    return (f ? f : &default_alloc)(size);
}

void blockFree(void* block)
{
    BlockFreeFunc f = s_BlockFree.load();
    (f ? f : &default_free)(block);
}

// --- MallocBuffer

MallocBuffer::MallocBuffer(unsigned int n)
{
    if (n == 0)
        return;
    block = blockAlloc(n);
    data = static_cast<uint8_t*>(block);
    size = capacity = block ? n : 0;
}

MallocBuffer::~MallocBuffer() { MallocBuffer::release(); }

std::shared_ptr<IBuffer> MallocBuffer::alloc(unsigned long n)
{
    if (n > 0xFFFFFFFFul)
        return std::make_shared<MallocBuffer>();
    return std::make_shared<MallocBuffer>(static_cast<unsigned int>(n));
}

std::shared_ptr<IBuffer> MallocBuffer::create(unsigned int n) { return alloc(n); }

void MallocBuffer::release()
{
    // An empty buffer, or a destructor running after an explicit release, passes null here, so an
    // installed free hook has to accept null as std::free does.
    blockFree(block);
    block = nullptr;
    data = nullptr;
    size = capacity = 0;
}

// --- Buffer

uint32_t Buffer::roundedSize(uint32_t n)
{
    if (n == 0 || n > kLargestRequest)
        return 0;
    // 65536 still uses the small step and stays 65536, 65537 goes to 98304 (three large steps),
    // and 1 goes to 8192.
    uint32_t step = n <= kSmallLimit ? kSmallStep : kLargeStep;
    return (n + step - 1) / step * step;
}

Buffer::Buffer(unsigned int n, std::shared_ptr<BufferPool> p) : pool(std::move(p))
{
    uint32_t rounded = roundedSize(n);
    if (rounded == 0 || !pool)
        return;
    block = pool->block_alloc(rounded);
    if (!block)
        return;
    // capacity holds the rounded size because release must name the pool entry by it; size keeps
    // the request, so 10000 bytes give size 10000 and capacity 16384.
    capacity = rounded;
    data = static_cast<uint8_t*>(block);
    size = n;
}

Buffer::~Buffer()
{
    // The chunk must go back while the pool reference is still held; without a pool, release has
    // nowhere to return it.
    Buffer::release();
    pool.reset();
}

std::shared_ptr<IBuffer> Buffer::create(unsigned int n, std::shared_ptr<BufferPool> p)
{
    return std::make_shared<Buffer>(n, std::move(p));
}

std::shared_ptr<BufferPool> Buffer::createPool() { return BufferPoolImp::create(); }

std::shared_ptr<IBuffer> Buffer::create(unsigned int n)
{
    if (!pool)
        return std::make_shared<Buffer>(0, nullptr);
    return pool->alloc(n);
}

void Buffer::release()
{
    if (block && pool)
        pool->block_dealloc(capacity, block);
    data = nullptr;
    size = 0;
    block = nullptr;
    capacity = 0;
}

// --- BufferPoolImp

struct BufferPoolImp::PoolEntry {
    std::unique_ptr<ChunkPool> pool;
    int allocated = 0;
    int idle = 0;
};

std::shared_ptr<BufferPoolImp> BufferPoolImp::create()
{
    return std::shared_ptr<BufferPoolImp>(new BufferPoolImp);
}

BufferPoolImp::~BufferPoolImp()
{
    // Each chunk pool frees its memory blocks through the hooks.
    mEntries.clear();
}

std::shared_ptr<IBuffer> BufferPoolImp::alloc(unsigned int n)
{
    return Buffer::create(n, shared_from_this());
}

void* BufferPoolImp::block_alloc(unsigned int n)
{
    if (n == 0)
        return nullptr;
    std::lock_guard<std::mutex> g(mLock);
    auto it = mEntries.find(n);
    if (it == mEntries.end()) {
        auto entry = std::make_unique<PoolEntry>();
        // The first memory block holds 10 chunks, and 0 sets no upper limit on growth. The entry
        // joins the table only once a chunk was obtained, so a failed first request leaves none
        // behind.
        entry->pool = std::make_unique<ChunkPool>(chunkStride(n), 10, 0);
        void* chunk = entry->pool->ordered_malloc();
        if (!chunk)
            return nullptr;
        entry->allocated = 1;
        mEntries.emplace(n, std::move(entry));
        mOutstanding.fetch_add(1);
        return chunk;
    }
    PoolEntry& e = *it->second;
    void* chunk = e.pool->ordered_malloc();
    if (!chunk)
        return nullptr;
    // Boost doubles the step after a growth; setting it again on each later request undoes that.
    e.pool->set_next_size(5); // next and start size: later growth is 5 chunks at a time
    ++e.allocated;
    mOutstanding.fetch_add(1);
    return chunk;
}

void BufferPoolImp::block_dealloc(unsigned int n, void* chunk)
{
    if (!chunk)
        return;
    std::lock_guard<std::mutex> g(mLock);
    auto it = mEntries.find(n);
    if (it == mEntries.end())
        return;
    PoolEntry& e = *it->second;
    // The ordered calls keep the free list sorted, which release_memory in runGC depends on.
    e.pool->ordered_free(chunk);
    --e.allocated;
    mOutstanding.fetch_sub(1);
}

void BufferPoolImp::runGC()
{
    std::lock_guard<std::mutex> g(mLock);
    for (auto it = mEntries.begin(); it != mEntries.end();) {
        PoolEntry& e = *it->second;
        e.pool->release_memory();
        if (e.allocated == 0) {
            // Counts consecutive passes with nothing handed out: idle goes 0 to 1, 1 to 2, and the
            // third such pass finds 2 and erases the entry. A chunk out at pass time resets the
            // count; one borrowed and returned between passes does not.
            if (e.idle++ >= 2) {
                e.pool->purge_memory();
                it = mEntries.erase(it);
                continue;
            }
        } else {
            e.idle = 0;
        }
        ++it;
    }
}

std::vector<BufferPoolImp::EntryStats> BufferPoolImp::entries()
{
    std::lock_guard<std::mutex> g(mLock);
    std::vector<EntryStats> out;
    for (const auto& kv : mEntries)
        out.push_back(EntryStats{kv.first, kv.second->allocated, kv.second->idle});
    return out;
}

size_t BufferPoolImp::nextGrowth(unsigned int n)
{
    std::lock_guard<std::mutex> g(mLock);
    auto it = mEntries.find(n);
    return it == mEntries.end() ? 0 : it->second->pool->get_next_size();
}

} // namespace MediaLib
