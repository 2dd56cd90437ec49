/*
 * Turns a request into as many pool tasks as it has chunks and leaves the state of the work in the
 * request itself. The same packet is queued once per task; a task carries no chunk but asks the
 * request for the next one when it runs, and after it the request is asked whether it is now
 * complete. The pools are made on first use, so a request after flush builds them anew.
 */
#include "FileReader.h"

#include "ReadRequest.h"

#include <stdexcept>

namespace MediaLib {

FileReader::FileReader(ReadCallback readCallback) : mReadCallback(std::move(readCallback)) {}

FileReader::~FileReader()
{
    {
        std::lock_guard<std::mutex> g(mAllocatorLock);
        mBufferPool.reset();
    }
    mOrderedPool.reset();
    mUnorderedPool.reset();
    mReadCallback = nullptr;
}

void FileReader::init()
{
    mUnorderedPool = UnorderedPool::create([this](Packet p) { return processRequest(std::move(p)); },
                                           [this](Packet p, Errors::Error e, bool) { requestCompleted(std::move(p), e); },
                                           nullptr, nullptr, this);
    mOrderedPool = OrderedPool::create([this](Packet p) { return processRequest(std::move(p)); },
                                       [this](Packet p, Errors::Error e, bool) { requestCompleted(std::move(p), e); },
                                       nullptr, nullptr, this);
    mUnorderedPool->initThreads(1);
    mOrderedPool->initThreads(1);
}

void FileReader::request(Packet packet, bool ordered)
{
    std::shared_ptr<ReadRequest> r = std::dynamic_pointer_cast<ReadRequest>(packet);
    if (!r) {
        if (packet) {
            packet->setError(Errors::GeneralFailure);
            if (mReadCallback)
                mReadCallback(packet);
        }
        return;
    }
    if (!mUnorderedPool || !mOrderedPool)
        init();
    uint32_t n = 0;
    {
        // Held for the whole set-up, so setAllocator cannot swap the pool between two buffers of
        // one request.
        std::lock_guard<std::mutex> g(mAllocatorLock);
        n = r->setUpReads(mBufferPool);
    }
    // One task is queued even when there is nothing to read, for example when all streams failed
    // or came from the cache: the completion of that task is what delivers the packet.
    for (uint32_t i = 0; i < std::max<uint32_t>(n, 1); ++i) {
        if (ordered)
            mOrderedPool->addData(packet);
        else
            mUnorderedPool->addData(packet);
    }
}

Errors::Error FileReader::processRequest(Packet packet)
{
    // The cast holds because request only queues packets that passed its dynamic cast. Read errors
    // stay inside the request, so the pool is told of success either way.
    static_cast<ReadRequest*>(packet.get())->doRead();
    return Errors::NoError;
}

void FileReader::requestCompleted(Packet packet, Errors::Error)
{
    if (static_cast<ReadRequest*>(packet.get())->finalizeRequest() && mReadCallback)
        mReadCallback(packet);
}

void FileReader::setAllocator(std::shared_ptr<BufferPool> pool)
{
    std::lock_guard<std::mutex> g(mAllocatorLock);
    mBufferPool = std::move(pool);
}

void FileReader::setPaused(bool paused)
{
    if (mUnorderedPool)
        mUnorderedPool->setPaused(paused);
    if (mOrderedPool)
        mOrderedPool->setPaused(paused);
}

void FileReader::checkNotOnWorker(const char* what) const
{
    if ((mUnorderedPool && mUnorderedPool->isWorkerThread()) || (mOrderedPool && mOrderedPool->isWorkerThread()))
        throw std::logic_error(std::string("FileReader::") + what + " called from the reader's own worker");
}

void FileReader::flush()
{
    checkNotOnWorker("flush");
    mUnorderedPool.reset();
    mOrderedPool.reset();
}

void FileReader::destroy()
{
    checkNotOnWorker("destroy");
    flush();
    std::lock_guard<std::mutex> g(mAllocatorLock);
    mBufferPool.reset();
}

} // namespace MediaLib
