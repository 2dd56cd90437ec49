// The media library's buffer allocator: a byte budget over page-aligned system blocks, behind the
// plain BlockAlloc/BlockFree pair the capture controller hands to MediaLib::initialize. The count
// is of real block sizes (malloc_usable_size), the budget test of requested sizes; a plain mutex
// guards the count and the system call. Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

class LimitedAllocator {
public:
    // 0: no budget.
    explicit LimitedAllocator(uint64_t budget);

    // A page-aligned block of at least size bytes, or null (over budget, or the system refused).
    void* alloc(uint64_t size);
    void free(void* block);

    uint64_t allocatedBytes() const;
    uint64_t budget() const { return m_budget; }

    static void* SystemAlloc(uint64_t size);
    static void SystemFree(void* block);
    static uint64_t SystemBlockSize(void* block);

private:
    mutable std::mutex m_lock;
    uint64_t m_allocated = 0;
    const uint64_t m_budget;
};

// The process-wide allocator, budget 2^64 - 2^31 bytes.
extern LimitedAllocator s_mediaLibAllocator;

void* BlockAlloc(uint64_t size);
void BlockFree(void* block);
