// Media buffers: every media byte in the pipeline lives in an IBuffer held through a shared
// pointer. MallocBuffer takes its block straight from the block allocator hooks; Buffer takes a
// chunk from a BufferPool, one per hub, keyed by exact chunk size (requests are rounded up to
// 8 KiB steps up to 64 KiB, 32 KiB steps above). A failed allocation gives a buffer with null data;
// nothing is thrown. The hooks are set once at start-up (initializeBlockAllocator) and are called
// from any thread; the default allocates page-aligned memory with posix_memalign.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace MediaLib {

using BlockAllocFunc = void* (*)(uint64_t size);
using BlockFreeFunc = void (*)(void* block);

// Null selects the default of that hook.
void initializeBlockAllocator(BlockAllocFunc alloc, BlockFreeFunc free);
void* default_alloc(uint64_t size);
void default_free(void* block);
// The hooks as installed (the defaults until set).
void* blockAlloc(uint64_t size);
void blockFree(void* block);

class IBuffer {
public:
    virtual ~IBuffer() = default;
    // A new buffer of the same kind and source.
    virtual std::shared_ptr<IBuffer> create(unsigned int size) = 0;
    // Gives the block back now; the buffer is then only destroyed.
    virtual void release() = 0;

    uint8_t* data = nullptr;
    uint32_t size = 0;
    void* block = nullptr;
    uint32_t capacity = 0;
};

using IBufferPtr = std::shared_ptr<IBuffer>;

class MallocBuffer final : public IBuffer {
public:
    MallocBuffer() = default;
    explicit MallocBuffer(unsigned int size);
    ~MallocBuffer() override;

    // A size of 0, above 32 bits, or a failing hook gives an empty buffer.
    static std::shared_ptr<IBuffer> alloc(unsigned long size);
    std::shared_ptr<IBuffer> create(unsigned int size) override;
    void release() override;
};

class BufferPool {
public:
    virtual ~BufferPool() = default;
    virtual std::shared_ptr<IBuffer> alloc(unsigned int size) = 0;
    // One garbage collection pass (the hub runs it once a second).
    virtual void runGC() = 0;
    // One raw chunk of exactly size bytes (16-byte aligned), or null.
    virtual void* block_alloc(unsigned int size) = 0;
    // Takes a chunk back; a size without entry is ignored.
    virtual void block_dealloc(unsigned int size, void* block) = 0;
};

using BufferPoolPtr = std::shared_ptr<BufferPool>;

class Buffer final : public IBuffer {
public:
    Buffer(unsigned int size, std::shared_ptr<BufferPool> pool);
    ~Buffer() override;

    static std::shared_ptr<IBuffer> create(unsigned int size, std::shared_ptr<BufferPool> pool);
    static std::shared_ptr<BufferPool> createPool();
    // The chunk size a request takes; 0 for 0 and for requests beyond the rounding range.
    static uint32_t roundedSize(uint32_t size);

    std::shared_ptr<IBuffer> create(unsigned int size) override;
    void release() override;

    std::shared_ptr<BufferPool> pool;
};

class BufferPoolImp final : public BufferPool,
                            public std::enable_shared_from_this<BufferPoolImp> {
public:
    struct EntryStats {
        uint32_t size;
        int allocated;
        int idle;
    };

    static std::shared_ptr<BufferPoolImp> create();
    ~BufferPoolImp() override;

    std::shared_ptr<IBuffer> alloc(unsigned int size) override;
    void runGC() override;
    void* block_alloc(unsigned int size) override;
    void block_dealloc(unsigned int size, void* block) override;

    // Chunks handed out over all sizes, and the entries in ascending size order.
    int outstanding() const { return mOutstanding.load(); }
    std::vector<EntryStats> entries();
    // The growth step (chunks per new memory block) of a size; 0 without entry.
    size_t nextGrowth(unsigned int size);

private:
    struct PoolEntry;
    BufferPoolImp() = default;

    std::atomic<int> mOutstanding{0};
    std::map<uint32_t, std::unique_ptr<PoolEntry>> mEntries;
    std::mutex mLock;
};

} // namespace MediaLib
