// A read request: a media packet that knows where its data lies in the clip's files. The creator
// fills clipOffsets (one ClipOffset per data stream) and queues it on the file reader; setUpReads
// (on the queuing thread) turns each entry into a readlet of reads aligned to the file's
// granule, each into its own pool buffer whose view is narrowed to the wanted bytes, or takes a
// cached GOP; workers then read one chunk (at most 100 MiB) per task and the last task turns the
// buffers into the packet's data streams. Failures travel as data-stream errors, never thrown.
// Lock order: the request lock, then a readlet's lock; reads run with no lock held.
#pragma once

#include "ClipOffset.h"
#include "MediaBuffer.h"
#include "MediaFile.h"
#include "MediaPacket.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace MediaLib {

class ReadRequest : public MediaPacket {
public:
    enum RequestStatus : int32_t { Pending = 0, Reading = 1, Read = 2, Decoding = 3, Ready = 4, Discarded = 5 };
    // Why the request was made; interpreted by the playback side.
    using RequestType = int32_t;

    static constexpr uint32_t kReadChunkSize = 104857600;
    static constexpr uint32_t kReadSizeGranule = 8192;

    // One data stream's reads.
    struct readlet_t {
        std::atomic<int32_t> remainingTasks{0};
        std::vector<uint64_t> fileOffsets;
        std::vector<uint32_t> readSizes;
        uint32_t totalSize = 0;
        uint64_t startOffset = 0;
        std::shared_ptr<File> file;
        std::vector<std::shared_ptr<IBuffer>> buffers;
        std::vector<uint8_t*> bases; // where each read lands: the buffer's memory from its start
        int32_t streamId = -1;
        std::mutex lock; // guards error
        Errors::Error error = Errors::NoError;
    };
    using Readlet = std::shared_ptr<readlet_t>;

    ReadRequest(unsigned generation, unsigned scheduleId, unsigned flags, const MediaTime& startTime,
                const MetaData& meta);
    ~ReadRequest() override;

    static std::shared_ptr<ReadRequest> create(unsigned generation, unsigned scheduleId, unsigned flags,
                                               const MediaTime& startTime, const MetaData& meta);

    // The number of chunk tasks to queue (0: nothing to read).
    uint32_t setUpReads(const std::shared_ptr<BufferPool>& pool);
    uint32_t addRequests(const std::list<Readlet>& readlets);
    // The next chunk to read; null when nothing is pending.
    Readlet getNext(uint64_t& offset, uint32_t& size);
    // One chunk task.
    void doRead();
    void taskCompleted(const Readlet& readlet);
    // True exactly once, when every readlet has finished; the data streams are then complete.
    bool finalizeRequest();
    void setError(Errors::Error error) override;
    // Cancels a request that no worker has started; false when it cannot.
    bool tryCancelRequest(Errors::Error error);

    bool checkStatus(RequestStatus status);
    void setStatus(RequestStatus status);
    bool checkType(RequestType type);
    void setType(RequestType type);
    RequestStatus getStatus();
    uint32_t getReadletCount();
    // The time the request was made for (its data streams start there).
    const MediaTime& getRequestTime() const { return mStartTime; }

    ClipOffsetMap clipOffsets;
    uint32_t decoderId = 0;

private:
    std::mutex mLock;
    uint32_t mReadletCount = 0;
    std::list<Readlet> mPending;
    std::list<Readlet> mCompleted;
    MediaTime mStartTime;
    RequestStatus mStatus = Pending;
    RequestType mType = 0;
    bool mFinalized = false;
};

} // namespace MediaLib
