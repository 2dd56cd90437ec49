// The threaded file reader of the playback side: read requests are set up on the caller's thread
// and their chunk tasks run on one of two single-worker pools, an ordered one that hands results
// over strictly in queue order and an unordered one that hands each over when done. The task that
// finishes a request passes the packet to the read callback, on the worker. flush drops both pools
// with what they hold queued; it cannot be called from the read callback (it would wait for its own
// thread) and throws std::logic_error there. request, flush, destroy and setAllocator come from one
// thread at a time.
#pragma once

#include "MediaBuffer.h"
#include "MediaPacket.h"
#include "MultiProcess.h"

#include <functional>
#include <memory>
#include <mutex>

namespace MediaLib {

class FileReader {
public:
    using ReadCallback = std::function<void(std::shared_ptr<MediaPacket>)>;
    using Packet = std::shared_ptr<MediaPacket>;
    using UnorderedPool = MultiProcess<FileReader, Packet, false, DefaultThreadName>;
    using OrderedPool = MultiProcess<FileReader, Packet, true, DefaultThreadName>;

    explicit FileReader(ReadCallback readCallback);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // packet must be a ReadRequest; anything else comes back at once failed with error 1.
    void request(Packet packet, bool ordered);
    Errors::Error processRequest(Packet packet);
    void requestCompleted(Packet packet, Errors::Error error);
    void init();
    void setAllocator(std::shared_ptr<BufferPool> pool);
    void setPaused(bool paused);
    void flush();
    void destroy();

    bool hasPools() const { return mUnorderedPool && mOrderedPool; }

private:
    void checkNotOnWorker(const char* what) const;

    ReadCallback mReadCallback;
    std::shared_ptr<UnorderedPool> mUnorderedPool;
    std::shared_ptr<OrderedPool> mOrderedPool;
    std::mutex mAllocatorLock; // the buffer pool is swapped while requests are set up
    std::shared_ptr<BufferPool> mBufferPool;
};

} // namespace MediaLib
