/*
 * Keeps a running count of the bytes handed out and refuses a request that would pass the budget.
 * The count changes under the mutex in both directions, and by the usable size of the block, so
 * what a free subtracts is what its allocation added. BlockAlloc and BlockFree go through the one
 * process-wide instance.
 */
#include "LimitedAllocator.h"

#include <malloc.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

LimitedAllocator s_mediaLibAllocator(0xFFFFFFFF80000000ull);

LimitedAllocator::LimitedAllocator(uint64_t budget) : m_budget(budget) {}

void* LimitedAllocator::alloc(uint64_t size)
{
    std::lock_guard<std::mutex> g(m_lock);
    // Written so that allocated + size cannot wrap: allocated never exceeds the budget.
    if (m_budget != 0 && (size > m_budget || m_allocated > m_budget - size))
        return nullptr;
    void* block = SystemAlloc(size);
    if (block)
        m_allocated += SystemBlockSize(block);
    return block;
}

void LimitedAllocator::free(void* block)
{
    if (!block)
        return;
    // Read before the block is released, since its size cannot be asked afterwards.
    const uint64_t size = SystemBlockSize(block);
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_allocated -= size;
    }
    SystemFree(block);
}

uint64_t LimitedAllocator::allocatedBytes() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_allocated;
}

void* LimitedAllocator::SystemAlloc(uint64_t size)
{
    // Past PTRDIFF_MAX no allocator can give the block (glibc refuses it; a sanitizer aborts).
    if (size > uint64_t(PTRDIFF_MAX))
        return nullptr;
    static const size_t page = size_t(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096);
    void* block = nullptr;
    // A request for zero bytes takes one byte, so null means failure and not an empty block.
    if (posix_memalign(&block, page, size ? size_t(size) : 1) != 0)
        return nullptr;
    return block;
}

void LimitedAllocator::SystemFree(void* block) { ::free(block); }

uint64_t LimitedAllocator::SystemBlockSize(void* block) { return block ? malloc_usable_size(block) : 0; }

void* BlockAlloc(uint64_t size) { return s_mediaLibAllocator.alloc(size); }

void BlockFree(void* block) { s_mediaLibAllocator.free(block); }
