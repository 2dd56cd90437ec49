/*
 * Splits the reads of a request into chunks, hands them out and assembles the result. Set-up puts
 * readlets into mPending; each task takes a chunk from the front one, reads it and counts the
 * readlet down, and a readlet whose count reaches zero goes to mCompleted. When mPending is empty
 * and mCompleted holds as many readlets as set-up counted, finalizeRequest gives their buffers to
 * the data streams. Until then a read error waits in its readlet.
 */
#include "ReadRequest.h"

#include "MediaClip.h"
#include "MediaStream.h"
#include "MediaTimeLine.h"

#include <algorithm>

namespace MediaLib {

namespace {

// Rounds up to a multiple of step: with 8192, 1 gives 8192 and 8193 gives 16384. A result that
// does not fit in 32 bits becomes 0, which setUpReads takes as a reason not to allocate.
uint32_t roundUp(uint64_t v, uint32_t step)
{
    const uint64_t r = (v + step - 1) / step * step;
    return r > 0xFFFFFFFFull ? 0 : uint32_t(r);
}

GopInfo gopOf(const ClipOffset& e)
{
    GopInfo g;
    g.start = e.firstSample;
    g.size = int32_t(e.sampleCount);
    g.times = e.times;
    return g;
}

std::shared_ptr<MediaStream> streamOf(const MediaPacket::MetaData& meta, int id)
{
    return meta.clip ? meta.clip->getStream(id) : nullptr;
}

} // namespace

ReadRequest::ReadRequest(unsigned generation, unsigned scheduleId, unsigned flags, const MediaTime& startTime,
                         const MetaData& meta)
    : MediaPacket(generation, scheduleId, flags, meta), mStartTime(startTime)
{
}

ReadRequest::~ReadRequest()
{
    mPending.clear();
    mCompleted.clear();
    clipOffsets.clear();
}

std::shared_ptr<ReadRequest> ReadRequest::create(unsigned generation, unsigned scheduleId, unsigned flags,
                                                 const MediaTime& startTime, const MetaData& meta)
{
    return std::make_shared<ReadRequest>(generation, scheduleId, flags, startTime, meta);
}

uint32_t ReadRequest::setUpReads(const std::shared_ptr<BufferPool>& pool)
{
    std::lock_guard<std::mutex> g(mLock);
    mReadletCount = 0;
    std::list<Readlet> made;
    // Once a buffer could not be had, the streams after it fail with the same error without asking
    // the pool again.
    Errors::Error carried = Errors::NoError;
    for (auto& kv : clipOffsets) {
        const int id = kv.first;
        ClipOffset& e = kv.second;
        MediaData& data = insertDataStream(id, mStartTime);
        data.time = mStartTime;
        data.sampleCount = e.count;
        data.sampleLength = e.duration;
        data.properties = flags;
        data.frameNumber = e.requestedSample;
        data.gopInfo = gopOf(e);
        data.setError(e.error, true);
        if (!data.isFailed())
            data.setError(carried, true);
        if (data.isFailed())
            continue;
        std::shared_ptr<MediaStream> stream = streamOf(metaData, id);
        if (!e.separateFile && e.firstSample != -1 && stream) {
            std::vector<std::shared_ptr<IBuffer>> cached;
            if (stream->cacheGet(data.gopInfo, cached)) {
                // An entry that lists an offset for each sample wants the whole GOP, so all cached
                // buffers are handed over; otherwise only the requested frame is picked out below.
                if (e.offsets.size() == size_t(e.sampleCount) && !cached.empty()) {
                    data.setData(cached);
                    continue;
                }
                // A frame outside its cached GOP is read from the file instead.
                const int32_t index = int32_t(uint32_t(e.requestedSample) - uint32_t(e.firstSample));
                // In a GOP that starts at sample 48, requested sample 50 gives index 2. A sample
                // before the start comes out negative, one past the end fails the size test, and
                // both fall through to the read.
                if (index >= 0 && size_t(index) < cached.size() && cached[size_t(index)]) {
                    data.setData(cached[size_t(index)]);
                    continue;
                }
            }
        }
        auto r = std::make_shared<readlet_t>();
        if (!e.separateFile) {
            r->file = stream ? stream->getFile() : nullptr;
            if (!r->file) {
                data.setError(Errors::FileAccess, true);
                continue;
            }
        } else {
            r->file = File::open(e.path, false);
            if (r->file->getStatus() != Errors::NoError) {
                data.setError(r->file->getStatus(), true);
                continue;
            }
            // Without known sizes the file is read whole, as one read from offset 0. Sizes are
            // kept in 32 bits, so a file of 4 GiB or more is refused, as is an empty one.
            if (e.sizes.empty()) {
                const uint64_t size = r->file->getSize();
                if (size == 0 || size >= 0x100000000ull) {
                    data.setError(Errors::FileAccess, true);
                    continue;
                }
                e.offsets.push_back(0);
                e.sizes.push_back(uint32_t(size));
            }
        }
        const size_t reads = std::min(e.offsets.size(), e.sizes.size());
        for (size_t i = 0; i < reads; ++i) {
            // If offset 10000 is aligned to 8192, delta is 1808; 5000 wanted bytes then need 6808
            // from the aligned start, which rounds to a read of 8192. The buffer may be larger
            // than the read when dataInfo asks for more.
            const uint64_t wanted = uint64_t(e.offsets[i]);
            const uint64_t aligned = r->file->getAlignedOffset(wanted);
            const uint64_t delta = wanted - aligned;
            const uint32_t readSize = roundUp(delta + e.sizes[i], kReadSizeGranule);
            const uint32_t bufferSize = roundUp(std::max<uint64_t>(readSize, e.dataInfo), kReadSizeGranule);
            std::shared_ptr<IBuffer> buffer =
                (pool && bufferSize != 0 && readSize != 0) ? pool->alloc(bufferSize) : nullptr;
            if (!buffer || !buffer->data) {
                carried = Errors::OutOfMemory;
                data.setError(Errors::OutOfMemory, true);
                break;
            }
            uint8_t* base = buffer->data;
            // Overwritten on each pass, so it has a meaning only for a readlet with a single read,
            // which is where getNext and doRead use it.
            r->startOffset = aligned;
            r->fileOffsets.push_back(aligned);
            r->readSizes.push_back(readSize);
            r->totalSize += readSize;
            r->streamId = id;
            // Compared by subtraction so that the sum cannot wrap. The view moves to the wanted
            // bytes while base keeps the start of the memory, where the aligned read must still
            // land.
            if (delta <= buffer->size && e.sizes[i] <= buffer->size - delta) {
                buffer->data = base + delta;
                buffer->size = e.sizes[i];
            }
            r->buffers.push_back(buffer);
            r->bases.push_back(base);
        }
        // Set again for an entry without offsets, for which the loop never ran. A failed stream's
        // readlet is not queued, and the buffers it already took go with it.
        r->streamId = id;
        if (!data.isFailed())
            made.push_back(r);
    }
    const uint32_t n = addRequests(made);
    // Readlets without a chunk finished at once; every readlet counts.
    mReadletCount = uint32_t(mPending.size() + mCompleted.size());
    return n;
}

// Takes no lock, because setUpReads calls it with mLock held. Several reads make one task
// together; a single read is split by size, so 250 MiB gives three tasks. Without any bytes there
// is no task that could complete the readlet, so it goes to mCompleted here.
uint32_t ReadRequest::addRequests(const std::list<Readlet>& readlets)
{
    uint32_t total = 0;
    for (const Readlet& r : readlets) {
        const uint32_t chunks = r->fileOffsets.size() >= 2
                                    ? 1
                                    : uint32_t((uint64_t(r->totalSize) + kReadChunkSize - 1) / kReadChunkSize);
        r->remainingTasks += int32_t(chunks);
        if (chunks == 0)
            mCompleted.push_back(r);
        else
            mPending.push_back(r);
        total += chunks;
    }
    return total;
}

ReadRequest::Readlet ReadRequest::getNext(uint64_t& offset, uint32_t& size)
{
    std::lock_guard<std::mutex> g(mLock);
    if (mPending.empty())
        return nullptr;
    Readlet r = mPending.front();
    // A single read is handed out piece by piece, with fileOffsets[0] as the cursor and
    // readSizes[0] as the size of the next piece. For 250 MiB the calls return 100, 100 and 50
    // MiB, and the readlet leaves mPending with the last of them.
    if (r->fileOffsets.size() == 1) {
        uint32_t chunk = r->readSizes[0];
        // On the first call readSizes[0] still holds the full size and has to be cut to one chunk.
        if (r->fileOffsets[0] == r->startOffset) {
            chunk = std::min(r->totalSize, kReadChunkSize);
            r->readSizes[0] = chunk;
        }
        offset = r->fileOffsets[0];
        size = chunk;
        r->fileOffsets[0] += chunk;
        r->readSizes[0] = uint32_t(std::min<uint64_t>(r->startOffset + r->totalSize - r->fileOffsets[0], kReadChunkSize));
        if (r->readSizes[0] == 0)
            mPending.pop_front();
        return r;
    }
    // Several reads go out as one task; offset and size stay untouched, since doRead then works
    // from the readlet's own vectors.
    mPending.pop_front();
    return r;
}

void ReadRequest::doRead()
{
    {
        std::lock_guard<std::mutex> g(mLock);
        // Only a pending request moves on, so the second and later tasks do not overwrite a status
        // set in the meantime.
        if (mStatus == Pending)
            mStatus = Reading;
    }
    uint64_t offset = 0;
    uint32_t size = 0;
    Readlet r = getNext(offset, size);
    // This is the task queued for a request with nothing to read.
    if (!r)
        return;
    Errors::Error failed;
    {
        std::lock_guard<std::mutex> g(r->lock);
        failed = r->error;
    }
    // The readlet lock is let go first: the request lock is never taken under it.
    if (failed != Errors::NoError) {
        // The task is counted although it reads nothing; otherwise remainingTasks would not reach
        // zero and the request would never be finalised.
        taskCompleted(r);
        return;
    }
    // A failed read is tried once more after the file is reopened. If reopening fails, that error
    // is the one returned.
    auto readOnce = [&](void* to, uint32_t n, uint64_t at) {
        Errors::Error e = r->file->read(to, n, at);
        if (e != Errors::NoError) {
            e = r->file->reOpen();
            if (e == Errors::NoError)
                e = r->file->read(to, n, at);
        }
        return e;
    };
    Errors::Error error = Errors::NoError;
    // A chunk lands as far into the buffer as it lies from the aligned start, so the second chunk
    // of a large read goes to 100 MiB after the base.
    if (r->fileOffsets.size() == 1)
        error = readOnce(r->bases[0] + (offset - r->startOffset), size, offset);
    else
        for (size_t i = 0; i < r->fileOffsets.size() && error == Errors::NoError; ++i)
            error = readOnce(r->bases[i], r->readSizes[i], r->fileOffsets[i]);
    if (error != Errors::NoError) {
        std::lock_guard<std::mutex> g(r->lock);
        r->error = error;
    }
    taskCompleted(r);
}

void ReadRequest::taskCompleted(const Readlet& r)
{
    std::lock_guard<std::mutex> g(mLock);
    // The readlet left mPending when its last chunk was handed out, but reads of it may still have
    // been running; it counts as completed only when the last of them is back.
    if (--r->remainingTasks == 0)
        mCompleted.push_back(r);
}

bool ReadRequest::finalizeRequest()
{
    // Both tests are needed: mPending empties as soon as the last chunk is handed out, while the
    // count shows whether the reads have returned.
    std::lock_guard<std::mutex> g(mLock);
    if (!mPending.empty() || mCompleted.size() != mReadletCount)
        return false;
    // Only the task that completes the last chunk finalises.
    if (mFinalized)
        return false;
    mFinalized = true;
    // Hands a readlet's buffers to its stream and returns true only if that happened. An error the
    // stream already has is kept in preference to the readlet's, and a failed stream gets no data.
    auto give = [&](const Readlet& r, bool all) {
        MediaData& data = this->data(r->streamId);
        Errors::Error e;
        {
            std::lock_guard<std::mutex> rl(r->lock);
            e = r->error;
        }
        if (!data.isFailed())
            data.setError(e, true);
        if (data.isFailed() || r->buffers.empty())
            return false;
        if (all)
            data.setData(r->buffers);
        else
            data.setData(r->buffers[0]);
        return true;
    };
    const bool video = (flags & MediaData::video) != 0;
    const bool audio = (flags & MediaData::audio) != 0;
    if (!video && audio && mReadletCount != 0 && !mCompleted.empty()) {
        if (mCompleted.front()->buffers.size() < 2) {
            for (const Readlet& r : mCompleted)
                give(r, false);
        } else {
            give(mCompleted.front(), true);
        }
    } else if (video) {
        for (const Readlet& r : mCompleted) {
            // Several reads make up a GOP, which is cached under the same key that setUpReads
            // looks up. It is added only when give succeeded, so buffers of a failed read stay out
            // of the cache.
            if (r->fileOffsets.size() >= 2) {
                if (give(r, true)) {
                    std::shared_ptr<MediaStream> stream = streamOf(metaData, r->streamId);
                    auto it = clipOffsets.find(r->streamId);
                    if (stream && it != clipOffsets.end())
                        stream->cacheAdd(gopOf(it->second), r->buffers);
                }
            } else {
                give(r, false);
            }
        }
    }
    mPending.clear();
    mCompleted.clear();
    for (auto& kv : dataStore()) {
        MediaData& data = kv.second;
        std::shared_ptr<MediaStream> stream = streamOf(metaData, kv.first);
        if (!stream)
            continue;
        const ClipFormat& sf = stream->getFormat();
        data.format.container = sf.container;
        data.format.frameDuration = sf.frameDuration;
        data.format.frameDurationScale = sf.frameDurationScale;
        data.format.videoFlags = sf.videoFlags;
        data.format.stereoMode = sf.stereoMode;
        // The time line's frame duration takes precedence over that of the clip.
        if (metaData.timeLine) {
            const ClipFormat& tf = metaData.timeLine->getFormat();
            data.format.frameDuration = tf.frameDuration;
            data.format.frameDurationScale = tf.frameDurationScale;
        }
        if (data.getError() != Errors::GeneralFailure) {
            if (data.isVideo())
                data.format.image = sf.image;
            else
                data.format.audio = sf.audio;
        }
        auto it = clipOffsets.find(kv.first);
        // A file of its own was read with whatever precedes its payload, so the stream is asked
        // where the payload lies and the view is narrowed to it. In a buffer of 1000 bytes, offset
        // 200 with size 800 is accepted and size 801 fails as not recognised.
        if (!data.isFailed() && it != clipOffsets.end() && it->second.separateFile) {
            std::shared_ptr<IBuffer> first = data.getData(0);
            unsigned offset = 0, size = 0;
            if (!first) {
                data.setError(Errors::NotRecognised, true);
                continue;
            }
            data.setError(stream->getDataOffset(first->data, offset, size), true);
            if (!data.isFailed()) {
                if (offset <= first->size && size <= first->size - offset) {
                    first->data += offset;
                    first->size = size;
                } else {
                    data.setError(Errors::NotRecognised, true);
                }
            }
        }
    }
    if (mStatus == Reading)
        mStatus = Read;
    return true;
}

void ReadRequest::setError(Errors::Error error)
{
    // An error can be replaced here but not cleared. Marking the readlets makes the tasks that
    // have not yet taken a chunk of them skip their reads.
    if (error == Errors::NoError)
        return;
    std::lock_guard<std::mutex> g(mLock);
    MediaPacket::setError(error);
    for (auto* l : {&mPending, &mCompleted})
        for (const Readlet& r : *l) {
            std::lock_guard<std::mutex> rl(r->lock);
            r->error = error;
        }
}

bool ReadRequest::tryCancelRequest(Errors::Error error)
{
    RequestStatus status;
    {
        // The lock is let go again before setError, which takes it itself; the mutex is not
        // recursive.
        std::lock_guard<std::mutex> g(mLock);
        status = mStatus;
    }
    if (status != Pending || metaData.seekFrame || streamFailedAll())
        return false;
    // A request for the first sample of its GOP is not cancelled: first sample 48 with requested
    // sample 48 refuses, requested sample 50 may be cancelled. Tasks already queued still run and
    // finish the request.
    for (auto& kv : clipOffsets)
        if (kv.second.firstSample != -1 && int32_t(kv.second.firstSample) == int32_t(kv.second.requestedSample))
            return false;
    setError(error);
    return true;
}

bool ReadRequest::checkStatus(RequestStatus status)
{
    std::lock_guard<std::mutex> g(mLock);
    return mStatus == status;
}

void ReadRequest::setStatus(RequestStatus status)
{
    std::lock_guard<std::mutex> g(mLock);
    mStatus = status;
}

bool ReadRequest::checkType(RequestType type)
{
    std::lock_guard<std::mutex> g(mLock);
    return mType == type;
}

void ReadRequest::setType(RequestType type)
{
    std::lock_guard<std::mutex> g(mLock);
    mType = type;
}

ReadRequest::RequestStatus ReadRequest::getStatus()
{
    std::lock_guard<std::mutex> g(mLock);
    return mStatus;
}

uint32_t ReadRequest::getReadletCount()
{
    std::lock_guard<std::mutex> g(mLock);
    return mReadletCount;
}

} // namespace MediaLib
