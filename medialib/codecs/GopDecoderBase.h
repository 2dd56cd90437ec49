// The GOP-ordered decoder of long-GOP video (H.264, HEVC): requests arrive one per compressed
// sample in decode order and each is answered once, with a picture or failed (error 13), the
// pictures in presentation order. Three queues (incoming, processing, output) under one lock; a
// decoding mode per request (sequential playback, jumps that decode a GOP from its start,
// restart requests for exactly one picture, end-of-stream flushing, skipping a broken GOP, live
// streams where every picture becomes a new packet); a reorder buffer keyed by presentation time;
// back-pressure against a backlog of three seconds of frames. A back-end does the decompression
// through the Decoder... operations and may give any number of pictures per fed sample, reporting
// each through OnFrameDecoded; pictures it still holds come out through a drain. Everything but
// the queues belongs to the one worker thread that drives the decoder.
#pragma once

#include "CodecBase.h"
#include "H264Parser.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace MediaLib {

// The slice-type query of back-ends that decode H.264.
class H264Decoder {
public:
    virtual ~H264Decoder() = default;
    // True with *type set from the first slice of a length-prefixed sample (types 5 to 9 folded
    // onto 0 to 4).
    virtual bool H264SliceType(std::shared_ptr<IBuffer> sample, Vyn::H264::Slice::SliceType* type);
};

class GopDecoderBase {
public:
    enum DecodingMode : int32_t {
        Playback = 0,
        SkipBefore = 1,
        ScheduleTo = 2,
        FlushRemaining = 3,
        FlushRequested = 4,
        FlushDecoded = 5,
        SkipGopOnError = 6,
        StreamDecoding = 7,
    };

    GopDecoderBase();
    virtual ~GopDecoderBase();
    GopDecoderBase(const GopDecoderBase&) = delete;
    GopDecoderBase& operator=(const GopDecoderBase&) = delete;

    // Back-end operations.
    virtual uint32_t DecoderGetOutputFormat() = 0;
    virtual void Finish();
    virtual void DecoderFinish() = 0;
    virtual void DecoderClearData() = 0;
    virtual void DecoderCleanupData() {}
    virtual bool DecoderReadyForMoreData() = 0;
    virtual void DecoderSetInputData(std::shared_ptr<IBuffer> buffer, const MediaTime& pts, const MediaTime& dts,
                                     const MediaTime& duration) = 0;
    virtual bool DecoderInit() = 0;
    virtual bool DecoderSetCodecDescriptor() { return false; }
    virtual bool DecoderInitOutputBuffer() { return true; }
    virtual void DecoderReset() = 0;
    // 0: a sample was taken or a picture produced; 2: nothing staged, or a drain that gave nothing
    // more; other values: failure.
    virtual int DecoderDecode(const CodecAllocator& allocator) = 0;
    virtual bool DecoderStartDraining() { return true; }
    virtual void DecoderGetFrame(const CodecAllocator& allocator, MediaData& data) = 0;

    bool init(int streamId, ICodecParameters* parameters, unsigned threads);
    void PushPacket(std::shared_ptr<MediaPacket> packet);
    void Decode(const CodecAllocator& allocator);
    // 0 with the oldest answer, 2 when there is none.
    Errors::Error PollPacket(std::shared_ptr<MediaPacket>& out);
    void RateControl(unsigned long backlog);
    void CancelRequests();
    void CancelNonIFrameRequests();
    void ResetDecoder();
    void AbortDecoding();
    bool BeginAnyReqdDecoderDrain();
    bool ScheduleData(MediaData& data, int decodePos, int bufferIndex, const CodecAllocator& allocator);
    void DrainDecoder(const CodecAllocator& allocator);
    bool CanProcessData(MediaData& data);
    bool IsReadyData(MediaData& data);
    bool ProcessQueueEmpty();
    static const char* Mode2Str(int mode);

    // Reports of the back-end, once per picture or failure (error 0 or 13).
    void OnFrameDecoded(const CodecAllocator& allocator, Errors::Error error);
    void OnPacketProcessed(const CodecAllocator& allocator, Errors::Error error);

    // Diagnostics.
    DecodingMode mode() const { return mMode; }
    int64_t modeArgument() const { return mModeArgument; }
    unsigned threadCount() const { return mThreadCount; }
    unsigned backlogLimit() const { return mBacklogLimit; }
    bool iFramesOnly() const { return mIFramesOnly; }
    bool waitingForIFrame() const { return mWaitForIFrame; }
    bool isDraining() const { return mDraining; }
    size_t reorderSize() const { return mReorderBuffer.size(); }
    size_t processingSize();
    size_t outputSize();
    int64_t framesDecoded() const { return mFramesDecoded; }
    const MediaTime& targetTime() const { return mTargetTime; }
    const ClipFormat& format() const { return mFormat; }
    // The machine's concurrency as init sees it (tests replace it).
    static unsigned (*hardwareConcurrency)();

protected:
    GenericCodecDescriptor mCodecDescriptor;
    ClipFormat mFormat;
    unsigned mThreadCount = 0;
    bool mWaitForIFrame = false;
    bool mDraining = false;

private:
    using Request = std::shared_ptr<MediaPacket>;

    void selectMode(const Request& p);
    bool continuesDecode(const MediaData& d) const;
    bool hasData(const Request& p);
    MediaData& dataOf(const Request& p);
    bool isForeign(MediaData& d);
    void appendProcessing(const Request& p);
    void appendOutput(const Request& p);
    bool answerFromReorderBuffer(const Request& p, MediaData& d);
    // Queue helpers; none of them holds the queue lock while it touches a data item.
    bool answerable(const Request& p);
    Request processingFront();
    void moveToOutput(const Request& r);
    void failToOutput(std::deque<Request> requests);
    std::deque<Request> takeProcessing();
    void passUnanswerable();
    // The picture of the entry to the oldest waiting request; false when none waits.
    bool giveTo(std::map<MediaTime, MediaData>::iterator entry);

    void playback(const Request& p, MediaData& d, const CodecAllocator& allocator);
    void skipBefore(const Request& p, MediaData& d, const CodecAllocator& allocator);
    void flushRemaining(const Request& p, MediaData& d, const CodecAllocator& allocator);
    void flushRequested(const Request& p, MediaData& d, const CodecAllocator& allocator);
    void flushDecoded(const Request& p, const CodecAllocator& allocator, Request pristine = nullptr);
    void skipGopOnError(const Request& p, MediaData& d, const CodecAllocator& allocator);
    void streamDecoding(const Request& p, MediaData& d, const CodecAllocator& allocator);
    bool waiting(const Request& p);
    void feedUntilAnswered(const Request& p, MediaData& source, int next, const CodecAllocator& allocator);
    // After a full drain: what is left goes out, waiting requests fail, decoding starts afresh.
    void finishStream();
    void handOut(const MediaData& c);
    void boundWaiting(const MediaData& c);
    unsigned waitLimit() const;
    // Reorder-buffer key of a live picture presented at t.
    MediaTime liveKey(const MediaTime& t) const;

    std::map<MediaTime, MediaData> mReorderBuffer;
    MediaTime mLastOutputTime{-1, kDefaultTimescale};
    int mStreamId = -1;
    std::mutex mQueueLock;
    std::deque<Request> mIncoming;
    std::deque<Request> mProcessing;
    std::deque<Request> mOutput;
    int64_t mGopStart = -1;
    int32_t mGopSize = 0;
    int64_t mNextDecodePos = 0;
    int64_t mFramesDecoded = 0;
    int64_t mModeArgument = -1;
    MediaTime mTargetTime{-1, kDefaultTimescale};
    DecodingMode mMode = Playback;
    uint32_t mLiveGeneration = 0xFFFFFFFFu;
    MediaPacket::MetaData mLiveMeta;
    std::shared_ptr<IBuffer> mLiveBuffer;
    int64_t mLiveNextTime = -1;
    MediaTime mLiveSlot{-1, kDefaultTimescale}; // presentation time of the live input being handled
    unsigned mBacklogLimit = 0;
    bool mIFramesOnly = false;
};

} // namespace MediaLib
