/*
 * Feeds compressed samples to a decoder back-end and puts the pictures it reports into the waiting
 * requests in display order. PushPacket queues a packet and lets selectMode choose how to go on;
 * Decode takes one packet and runs the handler of the current mode, which feeds samples through
 * ScheduleData or directly. Pictures come back through OnFrameDecoded, wait in mReorderBuffer
 * under their time and reach the oldest waiting request through handOut and giveTo, after which
 * PollPacket returns it. The three queues share mQueueLock, which is released before the back-end
 * is called or an item is changed. init has to succeed before packets are pushed.
 */
#include "GopDecoderBase.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace MediaLib {

namespace {

constexpr Errors::Error kFailed = Errors::CodecFailed;
// What PollPacket returns while mOutput is empty; it is a state to poll again on, not a decoding
// failure.
constexpr Errors::Error kNothingReady = Errors::Error(2);
// Pictures that may wait for a missing one when the stream gives no frame rate.
constexpr unsigned kDefaultWaitLimit = 75;

unsigned defaultConcurrency() { return std::thread::hardware_concurrency(); }

// Equal after bringing the right side into the left side's timescale.
bool sameTime(const MediaTime& a, const MediaTime& b) { return !(a < b) && !(b < a); }

// Gives a default MediaTime when the GOP lists no time for the index, so callers need no range
// check of their own.
MediaTime framePts(MediaData& d, size_t index)
{
    return index < d.gopInfo.times.size() ? d.gopInfo.times[index] : MediaTime();
}

} // namespace

// A replaceable function pointer; init calls it just when no thread count is given.
unsigned (*GopDecoderBase::hardwareConcurrency)() = defaultConcurrency;

// Reads a sample as a four-byte big-endian length followed by one NAL unit and looks at that first
// unit alone. On false, type is left untouched, and flushRequested then feeds the sample as if it
// were needed.
bool H264Decoder::H264SliceType(std::shared_ptr<IBuffer> sample, Vyn::H264::Slice::SliceType* type)
{
    // Four length bytes and at least one byte of NAL unit; this also keeps the subtraction of 4
    // below from wrapping.
    if (!type || !sample || !sample->data || sample->size < 5)
        return false;
    const uint8_t* p = sample->data;
    const uint64_t length = (uint64_t(p[0]) << 24) | (uint64_t(p[1]) << 16) | (uint64_t(p[2]) << 8) | p[3];
    // With the bytes 0, 0, 0, 26 the unit is 26 bytes long, so the sample must hold at least 30.
    if (length == 0 || length > uint64_t(sample->size) - 4)
        return false;
    std::unique_ptr<Vyn::H264::NALUnit> unit(Vyn::H264::NALUnit::Get(sample->data + 4, unsigned(length)));
    if (!unit)
        return false;
    const unsigned unitType = unit->unitType();
    auto* slice = dynamic_cast<Vyn::H264::Slice*>(unit.get());
    // NAL unit types 1 to 5 are the coded slices; parameter sets and other units carry no slice
    // type.
    if (unitType < 1 || unitType > 5 || !slice || !slice->parse())
        return false;
    // 5 to 9 say that every slice of the picture has the type of 0 to 4.
    *type = Vyn::H264::Slice::SliceType(slice->slice_type % 5);
    return true;
}

GopDecoderBase::GopDecoderBase() = default;
GopDecoderBase::~GopDecoderBase() = default;

// Indexed by the numeric value of the mode, so the names must stay in the order of the
// enumerators.
const char* GopDecoderBase::Mode2Str(int mode)
{
    static const char* const names[] = {"Playback",     "SkipBefore",  "ScheduleTo",     "FlushRemaining",
                                        "FlushRequested", "FlushDecoded", "SkipGopOnError", "StreamDecoding"};
    return mode >= 0 && mode < 8 ? names[mode] : "MODE????";
}

bool GopDecoderBase::init(int streamId, ICodecParameters* parameters, unsigned threads)
{
    if (!parameters)
        return false;
    mStreamId = streamId;
    mFormat = parameters->getCodecFormat();
    // hardware_concurrency may return 0 when it cannot tell, hence the floor of two threads.
    mThreadCount = threads ? threads : std::max(2u, hardwareConcurrency());
    if (!parameters->getCodecParameters(ImageFormat::Formats(mFormat.image.type), mCodecDescriptor))
        return false;
    // Once set, StreamDecoding stays: selectMode returns early for it and the other mode changes
    // step around it.
    if (mCodecDescriptor.kind != 0)
        mMode = StreamDecoding;
    // Three seconds of pictures, with the rate rounded down: 30000 / 1001 gives 29, so the limit
    // is 87. Zero switches RateControl off and makes waitLimit use its default.
    mBacklogLimit = mFormat.frameDuration > 0
                        ? uint32_t(int64_t(mFormat.frameDurationScale) / int64_t(mFormat.frameDuration)) * 3
                        : 0;
    return DecoderInit();
}

// A stream id of -1 accepts any packet that has at least one stream.
bool GopDecoderBase::hasData(const Request& p)
{
    return p && p->streamCount(false) != 0 && (mStreamId == -1 || p->isValidStreamId(mStreamId));
}

MediaData& GopDecoderBase::dataOf(const Request& p) { return p->data(mStreamId); }

// Foreign means another image type than the one being decoded, such as a picture that arrives
// already decoded.
bool GopDecoderBase::isForeign(MediaData& d) { return d.format.image.type != mFormat.image.type; }

bool GopDecoderBase::CanProcessData(MediaData& data) { return !data.isFailed() && !isForeign(data); }

// Failed data counts as ready because there is nothing left to decode in it.
bool GopDecoderBase::IsReadyData(MediaData& data)
{
    return data.isFailed() || data.format.image.type == ImageFormat::BGRA8Bit
           || data.format.image.type == DecoderGetOutputFormat();
}

bool GopDecoderBase::ProcessQueueEmpty()
{
    std::lock_guard<std::mutex> g(mQueueLock);
    return mProcessing.empty();
}

size_t GopDecoderBase::processingSize()
{
    std::lock_guard<std::mutex> g(mQueueLock);
    return mProcessing.size();
}

size_t GopDecoderBase::outputSize()
{
    std::lock_guard<std::mutex> g(mQueueLock);
    return mOutput.size();
}

void GopDecoderBase::appendProcessing(const Request& p)
{
    std::lock_guard<std::mutex> g(mQueueLock);
    mProcessing.push_back(p);
}

void GopDecoderBase::appendOutput(const Request& p)
{
    std::lock_guard<std::mutex> g(mQueueLock);
    mOutput.push_back(p);
}

// Compares packet pointers, so a copy of a waiting packet does not count. False after the packet
// was answered or failed.
bool GopDecoderBase::waiting(const Request& p)
{
    std::lock_guard<std::mutex> g(mQueueLock);
    return std::find(mProcessing.begin(), mProcessing.end(), p) != mProcessing.end();
}

// Tells whether a request can still take a picture. Failed and foreign items keep their content
// and just wait for their turn to leave.
bool GopDecoderBase::answerable(const Request& p)
{
    return hasData(p) && !dataOf(p).isFailed() && !isForeign(dataOf(p));
}

GopDecoderBase::Request GopDecoderBase::processingFront()
{
    std::lock_guard<std::mutex> g(mQueueLock);
    return mProcessing.empty() ? nullptr : mProcessing.front();
}

// Removes and appends under one lock, so another thread cannot see the request in neither queue. A
// request that was not waiting is appended all the same.
void GopDecoderBase::moveToOutput(const Request& r)
{
    std::lock_guard<std::mutex> g(mQueueLock);
    const auto it = std::find(mProcessing.begin(), mProcessing.end(), r);
    if (it != mProcessing.end())
        mProcessing.erase(it);
    mOutput.push_back(r);
}

void GopDecoderBase::failToOutput(std::deque<Request> requests)
{
    // Item locks are never taken under the queue lock.
    for (auto& r : requests)
        if (hasData(r))
            dataOf(r).setError(kFailed, true);
    std::lock_guard<std::mutex> g(mQueueLock);
    for (auto& r : requests)
        mOutput.push_back(r);
}

// Empties the queue in one step so that failToOutput can mark the items afterwards without holding
// the queue lock.
std::deque<GopDecoderBase::Request> GopDecoderBase::takeProcessing()
{
    std::lock_guard<std::mutex> g(mQueueLock);
    std::deque<Request> out;
    out.swap(mProcessing);
    return out;
}

void GopDecoderBase::passUnanswerable()
{
    // Requests that get no picture leave in their place once they are the oldest.
    for (Request front = processingFront(); front && !answerable(front); front = processingFront())
        moveToOutput(front);
}

// True when the sample is the next one in decode order, also across a GOP border: after start 0
// with 12 samples fed, start 12 index 0 matches as 12 + 0 == 0 + 12. After ResetDecoder just the
// very first sample of the stream matches, so other positions count as a jump.
bool GopDecoderBase::continuesDecode(const MediaData& d) const
{
    const int64_t s = d.gopInfo.start;
    const int64_t g = d.GopIndex();
    return (s == mGopStart && g == mNextDecodePos) || (s + g == mGopStart + mNextDecodePos)
           || (mGopStart == -1 && mNextDecodePos == 0 && s == 0 && g == 0);
}

void GopDecoderBase::PushPacket(std::shared_ptr<MediaPacket> packet)
{
    if (!packet)
        return;
    // The first live packet fixes format, metadata and start time for the packets that
    // OnPacketProcessed creates later; the generation value of all ones means that none has come
    // yet.
    if (mMode == StreamDecoding && mLiveGeneration == 0xFFFFFFFFu && hasData(packet)) {
        MediaData& d = dataOf(packet);
        mLiveMeta = packet->metaData;
        mLiveGeneration = packet->generation;
        mFormat = d.format;
        const auto first = d.getData(0);
        mLiveBuffer = first ? first->create(0) : nullptr;
        mLiveNextTime = d.time.in(mFormat.frameDurationScale);
    }
    {
        std::lock_guard<std::mutex> g(mQueueLock);
        mIncoming.push_back(packet);
    }
    // The mode is settled at push time, before Decode takes the packet from mIncoming.
    selectMode(packet);
}

void GopDecoderBase::selectMode(const Request& p)
{
    if (mMode == StreamDecoding || !hasData(p))
        return;
    MediaData& d = dataOf(p);
    const bool endOfStream = p->metaData.endOfClip;
    const bool restart = p->metaData.seekFrame;
    DecodingMode next = mMode;
    bool newJump = false;
    // Without a GOP start the sample cannot be placed in the stream: the end of the stream flushes
    // what is decoded, anything else is skipped.
    if (d.gopInfo.start == -1) {
        next = endOfStream ? FlushDecoded : SkipGopOnError;
    } else if (d.hasFullGopInfo()) {
        if (d.isFailed() || isForeign(d)) {
            mModeArgument = d.gopInfo.start;
            next = SkipGopOnError;
        } else if (endOfStream) {
            next = FlushRemaining;
        } else if (restart) {
            next = FlushRequested;
        } else if (!continuesDecode(d)) {
            next = SkipBefore;
            newJump = true;
        }
    } else if (mMode == SkipGopOnError) {
        // Skipping ends at a sample that can be decoded without the lost ones, the first of a GOP
        // or an I-frame. Clearing the last output time lets handOut accept a new first picture.
        if (!d.isFailed() && !isForeign(d) && (d.GopIndex() == 0 || d.isIFrame())) {
            mLastOutputTime.value = -1;
            mModeArgument = -1;
            next = Playback;
        }
    } else if (mMode == Playback || mMode == SkipBefore) {
        // Settled means the picture has been dealt with already, so the packet is no gap. With
        // mNextDecodePos at 8, index 5 of the same GOP was fed earlier.
        bool settled = false;
        if (mMode == Playback) {
            if (d.gopInfo.start == mGopStart && d.GopIndex() < mNextDecodePos)
                settled = true;
            else if (!d.gopInfo.times.empty() && mReorderBuffer.count(d.gopInfo.times[0]))
                settled = true;
        }
        if (!settled && (d.isFailed() || isForeign(d) || !continuesDecode(d))) {
            // Remembers which GOP is broken; skipGopOnError compares against this start.
            mModeArgument = d.gopInfo.start;
            next = SkipGopOnError;
        }
    }
    // Every jump starts afresh, also one that meets a jump still being decoded or a skipped GOP.
    if (newJump)
        mModeArgument = -1;
    if (next != mMode || newJump) {
        mMode = next;
        // Pictures decoded for the old position must not answer requests at the new one.
        if (next == SkipBefore || next == FlushRequested)
            mReorderBuffer.clear();
    }
}

Errors::Error GopDecoderBase::PollPacket(std::shared_ptr<MediaPacket>& out)
{
    // Called before the lock is taken, since it locks the same non-recursive mutex. It lets failed
    // requests at the front leave without another Decode.
    passUnanswerable();
    std::lock_guard<std::mutex> g(mQueueLock);
    if (mOutput.empty())
        return kNothingReady;
    out = mOutput.front();
    mOutput.pop_front();
    return Errors::NoError;
}

void GopDecoderBase::CancelRequests()
{
    std::deque<Request> cancelled;
    {
        // Waiting requests are older than incoming ones, so this order keeps the answers in order
        // of arrival.
        std::lock_guard<std::mutex> g(mQueueLock);
        cancelled.swap(mProcessing);
        for (auto& p : mIncoming)
            cancelled.push_back(p);
        mIncoming.clear();
    }
    failToOutput(std::move(cancelled));
}

// Marks the items but leaves the packets queued; they leave in their place later. The pointers are
// copied first because item errors are not set under the queue lock.
void GopDecoderBase::CancelNonIFrameRequests()
{
    std::vector<Request> waitingRequests;
    {
        std::lock_guard<std::mutex> g(mQueueLock);
        waitingRequests.assign(mIncoming.begin(), mIncoming.end());
        waitingRequests.insert(waitingRequests.end(), mProcessing.begin(), mProcessing.end());
    }
    for (auto& p : waitingRequests)
        if (hasData(p) && !dataOf(p).isIFrame())
            dataOf(p).setError(kFailed, true);
}

// Forgets the position in the stream but leaves the queues, the reorder buffer and the mode to the
// caller. The picture count must return to 0 here because jumps and restarts compare it with
// mModeArgument. Code that sets mTargetTime has to do so after this call.
void GopDecoderBase::ResetDecoder()
{
    DecoderClearData();
    DecoderReset();
    mGopStart = -1;
    mGopSize = 0;
    mNextDecodePos = 0;
    mFramesDecoded = 0;
    mLastOutputTime.value = -1;
    // A target of an earlier jump or restart would throw later pictures away.
    mTargetTime.value = -1;
    mIFramesOnly = false;
}

void GopDecoderBase::AbortDecoding()
{
    CancelRequests();
    ResetDecoder();
}

void GopDecoderBase::Finish()
{
    AbortDecoding();
    DecoderClearData();
    DecoderFinish();
}

// Returns whether a drain is running. With nothing waiting no drain is started; if the back-end
// refuses one, the queued requests fail, as no picture would come for them.
bool GopDecoderBase::BeginAnyReqdDecoderDrain()
{
    if (processingSize() == 0)
        return mDraining;
    if (!mDraining) {
        mDraining = DecoderStartDraining();
        if (!mDraining) {
            AbortDecoding();
            return false;
        }
    }
    if (mMode != StreamDecoding)
        mMode = FlushRemaining;
    mDraining = true;
    return true;
}

// decodePos is the place in the GOP, bufferIndex the sample within the packet; they differ when a
// packet carries one sample. False means nothing was fed and the position is unchanged; true says
// nothing about the outcome of the decode.
bool GopDecoderBase::ScheduleData(MediaData& data, int decodePos, int bufferIndex, const CodecAllocator& allocator)
{
    const auto buffer = data.getData(bufferIndex);
    if (!buffer || data.isFailed() || isForeign(data))
        return false;
    const int64_t duration = data.format.frameDuration;
    const int64_t scale = data.format.frameDurationScale;
    // Decode times count frames from the start of the stream: start 24, position 3 and duration
    // 1001 give 27 * 1001 = 27027.
    DecoderSetInputData(buffer, framePts(data, size_t(std::max(bufferIndex, 0))),
                        MediaTime((decodePos + data.gopInfo.start) * duration, scale), MediaTime(duration, scale));
    // Stored before DecoderDecode, which may report pictures and, through OnFrameDecoded, reset
    // the decoder; storing afterwards would undo that reset.
    mGopSize = data.gopInfo.size;
    mGopStart = data.gopInfo.start;
    mNextDecodePos = decodePos + 1;
    DecoderDecode(allocator);
    return true;
}

// Starts a drain when a round brings no picture, then keeps decoding until the back-end answers 2,
// which ends it. Results other than 0 and 2 stop at once, with mDraining as it was.
void GopDecoderBase::DrainDecoder(const CodecAllocator& allocator)
{
    if (processingSize() == 0) {
        mDraining = false;
        return;
    }
    // Each round either reports, ends or starts the drain; the bound only guards a back-end that
    // keeps answering 0 without a report.
    for (int round = 0; round < 100000; ++round) {
        const int64_t n = mFramesDecoded;
        const int r = DecoderDecode(allocator);
        if (r != 0 && r != 2)
            return;
        if (r == 2 && mDraining) {
            mDraining = false;
            return;
        }
        if (mFramesDecoded == n) {
            // Before the first picture a drain may take rounds without a report, so it goes on.
            // Once pictures have come, a silent round during a drain means that no more will.
            if (r == 0 && n == 0) {
                if (mDraining)
                    continue;
            } else if (mDraining) {
                return;
            }
            if (!DecoderStartDraining())
                return;
            mDraining = true;
        }
    }
}

// Sheds load when too much is queued. At 25 frames a second the limit is 75, so 70 in the backlog
// and 6 waiting cancel everything outside live H.264.
void GopDecoderBase::RateControl(unsigned long backlog)
{
    if (!mBacklogLimit || mIFramesOnly)
        return;
    if (mMode == StreamDecoding && mFormat.image.type == ImageFormat::H264) {
        // Live H.264 keeps running on I-frames alone; mIFramesOnly holds until ResetDecoder clears
        // it.
        if (backlog > mBacklogLimit) {
            CancelNonIFrameRequests();
            mIFramesOnly = true;
        }
        return;
    }
    if (backlog + processingSize() > mBacklogLimit) {
        ResetDecoder();
        CancelRequests();
    }
}

// Handles at most one incoming packet per call. With none, it gives the back-end another turn for
// the requests still waiting.
void GopDecoderBase::Decode(const CodecAllocator& allocator)
{
    Request p;
    {
        std::unique_lock<std::mutex> g(mQueueLock);
        if (mIncoming.empty()) {
            const bool waitingRequests = !mProcessing.empty();
            g.unlock();
            if (waitingRequests) {
                const int64_t n = mFramesDecoded;
                DecoderDecode(allocator);
                // A drain that brings no further picture is over, so the remaining requests are
                // failed rather than left waiting.
                if (mDraining && mFramesDecoded == n)
                    AbortDecoding();
            }
            return;
        }
        p = mIncoming.front();
        mIncoming.pop_front();
    }
    const bool endOfStream = p->metaData.endOfClip;

    if (!hasData(p)) {
        std::unique_lock<std::mutex> g(mQueueLock);
        if (mProcessing.empty()) {
            // Pushed directly because the lock is already held; appendOutput would lock the same
            // mutex again.
            mOutput.push_back(p);
            return;
        }
        g.unlock();
        if (endOfStream) {
            BeginAnyReqdDecoderDrain();
            if (mDraining && mMode != StreamDecoding) {
                // The whole drain: what it does not bring never comes, and the end of the stream
                // may not wait behind it.
                DrainDecoder(allocator);
                finishStream();
            } else if (mDraining) {
                DecoderDecode(allocator);
            }
        }
        // Queued behind the waiting requests, it leaves in its place.
        appendProcessing(p);
        return;
    }

    // A drain in progress must end before new samples are fed. FlushRemaining is left out since
    // its handler continues the drain itself.
    if (mDraining && mMode != FlushRemaining)
        DrainDecoder(allocator);

    MediaData& d = dataOf(p);
    // Held until Decode returns, so the handlers run under it. The queue lock is not held at this
    // point, in line with the lock order used in this class.
    const auto stateLock = d.lockState();
    bool dropped = false;
    // A live stream can start or resume at an I-frame alone. Dropped samples still go to
    // streamDecoding, which puts out a failed item and moves past their time slot.
    if (mMode == StreamDecoding && (mWaitForIFrame || mIFramesOnly)) {
        if (d.isIFrame()) {
            mWaitForIFrame = false;
        } else {
            d.setError(kFailed, true);
            dropped = true;
        }
    }
    // This sample was fed before. Its picture is either in the reorder buffer or gone, and feeding
    // it again would break the decode order.
    if (mMode == Playback && d.gopInfo.start != -1 && d.gopInfo.start == mGopStart && d.GopIndex() < mNextDecodePos) {
        if (answerFromReorderBuffer(p, d))
            return;
        d.setError(kFailed, true);
        appendOutput(p);
        return;
    }
    if (!dropped && (d.isFailed() || isForeign(d))) {
        if (mMode == FlushDecoded || mMode == SkipGopOnError || mMode == StreamDecoding) {
            // handled by the mode
        } else if (!endOfStream) {
            mModeArgument = d.gopInfo.start;
            mMode = SkipGopOnError;
        } else {
            // A bad packet at the end of the stream must not strand older requests, so they are
            // drained and the packet goes through flushRemaining.
            if (processingSize() != 0) {
                BeginAnyReqdDecoderDrain();
                if (mDraining) {
                    flushRemaining(p, d, allocator);
                    return;
                }
            }
            if (!mDraining) {
                // Answered as it is rather than lost.
                appendOutput(p);
                return;
            }
        }
    }

    switch (mMode) {
    case Playback: playback(p, d, allocator); break;
    case SkipBefore: skipBefore(p, d, allocator); break;
    // Nothing is decoded in this mode; the packet leaves as it came.
    case ScheduleTo: appendOutput(p); break;
    case FlushRemaining: flushRemaining(p, d, allocator); break;
    case FlushRequested: flushRequested(p, d, allocator); break;
    case FlushDecoded: flushDecoded(p, allocator); break;
    case SkipGopOnError: skipGopOnError(p, d, allocator); break;
    case StreamDecoding: streamDecoding(p, d, allocator); break;
    }
}

void GopDecoderBase::finishStream()
{
    if (!mReorderBuffer.empty()) {
        const DecodingMode mode = mMode;
        // In FlushDecoded handOut treats gaps as filled, so the remaining pictures go out even if
        // one before them is missing.
        mMode = FlushDecoded;
        // handOut reads its argument before giveTo erases entries, so a reference to the first
        // entry is good enough.
        handOut(mReorderBuffer.begin()->second);
        mMode = mode;
    }
    failToOutput(takeProcessing());
    mReorderBuffer.clear();
    mMode = Playback;
    mLastOutputTime.value = -1;
    mModeArgument = -1;
    ResetDecoder();
}

bool GopDecoderBase::answerFromReorderBuffer(const Request& p, MediaData& d)
{
    // With full GOP info the times cover the whole GOP and the sample's own index applies;
    // otherwise the packet lists its own time first.
    const size_t index = d.hasFullGopInfo() ? size_t(std::max(d.GopIndex(), 0)) : 0;
    if (index >= d.gopInfo.times.size())
        return false;
    const auto it = mReorderBuffer.find(d.gopInfo.times[index]);
    if (it == mReorderBuffer.end() || !sameTime(it->first, d.gopInfo.times[index]))
        return false;
    // The picture replaces the whole item except its time, which belongs to the request and not to
    // the decoder.
    const MediaTime start = d.time;
    d = it->second;
    d.time = start;
    // Recorded as output so that handOut goes on with the picture after this one.
    mLastOutputTime = it->first;
    mReorderBuffer.erase(it);
    appendOutput(p);
    return true;
}

void GopDecoderBase::playback(const Request& p, MediaData& d, const CodecAllocator& allocator)
{
    if (answerFromReorderBuffer(p, d))
        return;
    // Queued before feeding, because a picture may be reported from within ScheduleData and needs
    // a request to go to.
    appendProcessing(p);
    // A copy, since an answer may overwrite d with the decoded picture while the compressed
    // samples are still needed.
    MediaData source = d;
    const int g = source.GopIndex();
    ScheduleData(source, g, source.hasFullGopInfo() ? g : 0, allocator);
}

void GopDecoderBase::skipBefore(const Request& p, MediaData& d, const CodecAllocator& allocator)
{
    MediaData source = d;
    const int g = source.GopIndex();
    // A jump is already under way and this packet follows it, so just its own sample is fed.
    // selectMode sets the argument back to -1 for a new jump.
    if (mModeArgument != -1) {
        appendProcessing(p);
        ScheduleData(source, g, source.hasFullGopInfo() ? g : 0, allocator);
        return;
    }
    AbortDecoding();
    // The first sample of a GOP needs nothing before it, so the jump turns into normal playback at
    // once.
    if (g == 0) {
        mMode = Playback;
        mLastOutputTime.value = -1;
        appendProcessing(p);
        ScheduleData(source, 0, 0, allocator);
        feedUntilAnswered(p, source, 1, allocator);
        return;
    }
    const MediaTime target = framePts(source, size_t(g));
    const MediaTime next(target.value + MediaTime(mFormat.frameDuration, mFormat.frameDurationScale).in(target.timescale),
                         target.timescale);
    // Looks for the sample shown right after the target, which can come later in decode order. For
    // times 0, 3, 1, 2 and a request for index 2 (time 1), time 2 is at index 3, so count is 3 and
    // mModeArgument 2.
    int after = 0;
    for (int j = 0; j < source.gopInfo.size && size_t(j) < source.gopInfo.times.size(); ++j)
        if (sameTime(source.gopInfo.times[size_t(j)], next)) {
            after = j;
            break;
        }
    const int count = std::max(g, after);
    mModeArgument = count - 1;
    // Set after AbortDecoding, which clears it. OnPacketProcessed discards pictures earlier than
    // this time.
    mTargetTime = target;
    appendProcessing(p);
    for (int k = 0; k < count; ++k)
        if (!ScheduleData(source, k, k, allocator)) {
            AbortDecoding();
            return;
        }
    ScheduleData(source, count, count, allocator);
    feedUntilAnswered(p, source, count + 1, allocator);
    // While the mode is SkipBefore pictures are stored but not handed out, so the target may have
    // arrived without reaching its request.
    if (waiting(p) && mReorderBuffer.count(mTargetTime)) {
        if (mMode == SkipBefore) {
            mMode = Playback;
            mLastOutputTime.value = -1;
            mModeArgument = -1;
        }
        handOut(source);
    }
}

// next must be the sample after the last one fed; the loop stops as soon as p has left
// mProcessing.
void GopDecoderBase::feedUntilAnswered(const Request& p, MediaData& source, int next, const CodecAllocator& allocator)
{
    // The decoder holds pictures back for reordering: later samples of the GOP, and at its end a
    // drain, bring the requested one out.
    if (!source.hasFullGopInfo())
        return;
    while (waiting(p)) {
        if (next < source.gopInfo.size) {
            if (!ScheduleData(source, next, next, allocator))
                return;
            ++next;
            continue;
        }
        DrainDecoder(allocator);
        return;
    }
}

void GopDecoderBase::flushRemaining(const Request& p, MediaData& d, const CodecAllocator& allocator)
{
    // Taken before decoding, since p itself may be turned into an answer and flushDecoded needs
    // the packet as it came for further copies.
    const Request pristine = MediaPacket::createCopy(p);
    appendProcessing(p);
    MediaData source = d;
    const int last = source.hasFullGopInfo() ? source.gopInfo.size - 1 : 0;
    ScheduleData(source, last, last, allocator);
    if (processingSize() != 0) {
        if (!mDraining)
            mDraining = DecoderStartDraining();
        if (!mDraining) {
            AbortDecoding();
        } else {
            mMode = FlushRemaining;
            mDraining = true;
        }
    }
    // Runs the drain until the back-end answers something other than 0; the bound ends the loop if
    // that never happens.
    for (int round = 0; round < 100000 && DecoderDecode(allocator) == 0; ++round) {
    }
    // Pictures are left over with no request to take them, so flushDecoded sends them out in
    // copies.
    if (!mReorderBuffer.empty()) {
        mMode = FlushDecoded;
        flushDecoded(p, allocator, pristine);
        return;
    }
    mMode = Playback;
    mLastOutputTime.value = -1;
    mModeArgument = -1;
    ResetDecoder();
}

void GopDecoderBase::flushRequested(const Request& p, MediaData& d, const CodecAllocator& allocator)
{
    AbortDecoding();
    appendProcessing(p);
    MediaData source = d;
    const int g = source.GopIndex();
    auto* slices = dynamic_cast<H264Decoder*>(this);
    std::vector<int> positions;
    bool leading = true;
    // Walks back from the requested sample. Samples are kept up to the first one that is not B,
    // and before that B samples are left out. For I P B B P B B and index 6 this keeps 6, 5, 4, 1,
    // 0. A sample whose type cannot be read is fed in any case.
    for (int i = g; i >= 0; --i) {
        Vyn::H264::Slice::SliceType type = Vyn::H264::Slice::P;
        if (!slices || !slices->H264SliceType(source.getData(i), &type)) {
            positions.push_back(i);
        } else if (leading) {
            positions.push_back(i);
            if (type != Vyn::H264::Slice::B)
                leading = false;
        } else if (type != Vyn::H264::Slice::B) {
            positions.push_back(i);
        }
    }
    // Collected from the target backwards, but the decoder needs them in decode order.
    std::reverse(positions.begin(), positions.end());
    mTargetTime = framePts(source, size_t(std::max(g, 0)));
    // The number of pictures to expect; at that count OnFrameDecoded returns to Playback and
    // resets the decoder.
    mModeArgument = int64_t(positions.size());
    bool last = false;
    for (int k : positions)
        last = ScheduleData(source, k, k, allocator);
    if (last) {
        DrainDecoder(allocator);
        // The mode has changed, so the expected pictures all came and the restart is complete.
        // Otherwise the code below fails what still waits.
        if (mMode != FlushRequested)
            return;
    }
    AbortDecoding();
    mMode = Playback;
    mLastOutputTime.value = -1;
    mModeArgument = -1;
}

void GopDecoderBase::flushDecoded(const Request& p, const CodecAllocator& allocator, Request pristine)
{
    // Extra pictures leave in copies of the packet as it came, not as an answer made it.
    if (!pristine)
        pristine = MediaPacket::createCopy(p);
    // Pictures the decoder still holds come out first.
    if (processingSize() != 0) {
        // The mode is switched for the drain because OnPacketProcessed fetches and stores no
        // pictures while it is FlushDecoded.
        mMode = FlushRemaining;
        if (!mDraining)
            mDraining = DecoderStartDraining();
        if (mDraining)
            DrainDecoder(allocator);
        mMode = FlushDecoded;
    }
    // Whether the packet already sits in a queue. It may not be queued twice, so in that case even
    // the first picture gets a copy.
    bool used;
    {
        std::lock_guard<std::mutex> g(mQueueLock);
        used = std::find(mProcessing.begin(), mProcessing.end(), p) != mProcessing.end()
               || std::find(mOutput.begin(), mOutput.end(), p) != mOutput.end();
    }
    // One request is added per round and handOut stops when none is waiting. With three pictures
    // and an unused packet, the packet takes the first and two copies take the others.
    while (!mReorderBuffer.empty()) {
        const MediaTime before = mLastOutputTime;
        // Each picture after the first leaves in a copy of the end-of-stream packet.
        appendProcessing(used ? MediaPacket::createCopy(pristine) : p);
        used = true;
        OnFrameDecoded(allocator, Errors::NoError);
        // No picture was handed out in this round, so further rounds would just add requests.
        if (mLastOutputTime == before)
            break;
    }
    // Requests still waiting get no picture any more.
    failToOutput(takeProcessing());
    // There was no picture at all; the end-of-stream packet still has to leave, as a failed one.
    if (!used) {
        if (hasData(p))
            dataOf(p).setError(kFailed, true);
        appendOutput(p);
    }
    mMode = Playback;
    mModeArgument = -1;
    ResetDecoder();
    mReorderBuffer.clear();
}

void GopDecoderBase::skipGopOnError(const Request& p, MediaData& d, const CodecAllocator& allocator)
{
    // With nothing older waiting the packet can leave at once. It is failed if it belongs to the
    // GOP being skipped.
    if (processingSize() == 0) {
        if (!d.isFailed() && !isForeign(d) && d.gopInfo.start == mModeArgument)
            d.setError(kFailed, true);
        appendOutput(p);
        return;
    }
    // Its sample is never fed in this mode, so no picture would come for it.
    if (!d.isFailed())
        d.setError(kFailed, true);
    appendProcessing(p);
    std::vector<Request> waitingRequests;
    {
        std::lock_guard<std::mutex> g(mQueueLock);
        waitingRequests.assign(mProcessing.begin(), mProcessing.end());
    }
    for (auto& r : waitingRequests) {
        if (!hasData(r))
            continue;
        MediaData& x = dataOf(r);
        // Index 0 is spared because the first sample of a GOP does not depend on the lost ones.
        if (x.gopInfo.start != -1 && x.gopInfo.start == mModeArgument && x.GopIndex() != 0)
            x.setError(kFailed, true);
    }
    const Request front = processingFront();
    // The oldest request may still get its picture from what the decoder holds; after the reset
    // below that chance is gone.
    if (front && answerable(front))
        DrainDecoder(allocator);
    ResetDecoder();
}

// The packet supplies its sample but does not go to mOutput; OnPacketProcessed creates a new
// packet for each report. When the sample cannot be fed, the decoder's data is cleared and a
// failed item goes out instead.
void GopDecoderBase::streamDecoding(const Request& p, MediaData& d, const CodecAllocator& allocator)
{
    const auto buffer = d.getData(0);
    const MediaTime pts = d.gopInfo.times.empty() ? d.time : d.gopInfo.times[0];
    const MediaTime duration(d.format.frameDuration, d.format.frameDurationScale);
    const MediaTime decodeTime(0, d.format.frameDurationScale);
    const bool usable = buffer && !d.isFailed() && !isForeign(d);
    // Kept so that a failure can advance the last output time past this input.
    mLiveSlot = pts;
    if (!mWaitForIFrame && !mIFramesOnly) {
        if (usable && DecoderReadyForMoreData()) {
            mLiveGeneration = p->generation;
            DecoderSetInputData(buffer, pts, decodeTime, duration);
            DecoderDecode(allocator);
            return;
        }
        if (usable)
            mLiveGeneration = p->generation;
    } else if (mIFramesOnly && usable) {
        mLiveGeneration = p->generation;
        DecoderSetInputData(buffer, pts, decodeTime, duration);
        DecoderDecode(allocator);
        return;
    }
    DecoderClearData();
    OnPacketProcessed(allocator, kFailed);
}

// Counts the report first, then stores or hands out the picture under the old mode, and changes
// the mode last. The picture that completes a jump is therefore still handled as part of it.
void GopDecoderBase::OnFrameDecoded(const CodecAllocator& allocator, Errors::Error error)
{
    ++mFramesDecoded;
    OnPacketProcessed(allocator, error);
    if (mMode == SkipBefore && mModeArgument >= 0 && mFramesDecoded >= mModeArgument) {
        mMode = Playback;
        mLastOutputTime.value = -1;
        mModeArgument = -1;
    } else if (mMode == FlushRequested && mFramesDecoded == mModeArgument) {
        mMode = Playback;
        mLastOutputTime.value = -1;
        mModeArgument = -1;
        ResetDecoder();
    }
}

void GopDecoderBase::OnPacketProcessed(const CodecAllocator& allocator, Errors::Error error)
{
    Request r;
    const int64_t duration = mFormat.frameDuration;
    if (mMode == StreamDecoding) {
        // Live items are stamped from a steady counter, not from the picture's time: starting at
        // 50 with duration 1 they get 50, 51, 52.
        r = MediaPacket::create(mLiveGeneration, 1, MediaData::video, mLiveMeta);
        MediaData& item = r->insertDataStream(mStreamId, MediaTime(mLiveNextTime, mFormat.frameDurationScale));
        item.streamId = mStreamId;
        item.sampleCount = 1;
        item.sampleLength = duration;
        item.frameNumber = duration > 0 ? mLiveNextTime / duration : 0;
        item.format = mFormat;
        item.setProperty(MediaData::video);
        if (mLiveBuffer)
            item.setData(mLiveBuffer);
        mLiveNextTime += duration;
        appendProcessing(r);
    } else {
        std::lock_guard<std::mutex> g(mQueueLock);
        if (mProcessing.empty())
            return;
        r = mProcessing.front();
    }
    // Works on a copy because this picture need not belong to the oldest request: pictures come in
    // decode order and are matched in display order later.
    MediaData c = dataOf(r);
    if (mMode != FlushDecoded) {
        if (!c.isFailed()) {
            if (error != Errors::NoError) {
                c.setError(error, true);
                dataOf(r).setError(error, true);
            } else {
                DecoderGetFrame(allocator, c);
            }
        }
        if (c.isFailed()) {
            // A live input that gives no picture leaves no gap for the pictures after it.
            if (mMode == StreamDecoding && mLiveSlot.value >= 0) {
                const MediaTime slot = liveKey(mLiveSlot);
                if (mLastOutputTime.value < 0 || mLastOutputTime.in(slot.timescale) < slot.value)
                    mLastOutputTime = slot;
                mLiveSlot.value = -1;
            }
            dataOf(r).setError(c.getError() != Errors::NoError ? c.getError() : kFailed, true);
            std::lock_guard<std::mutex> g(mQueueLock);
            const auto it = std::find(mProcessing.begin(), mProcessing.end(), r);
            if (it != mProcessing.end())
                mProcessing.erase(it);
            mOutput.push_back(r);
            return;
        }
        const MediaTime t = c.decodedTime;
        switch (mMode) {
        case Playback:
        case FlushRemaining:
        case SkipGopOnError:
        case SkipBefore:
            // Pictures before the target of a jump were decoded just as references and are thrown
            // away. With the target at -1 nothing is held back.
            if (t.in(mTargetTime.timescale) >= mTargetTime.value)
                mReorderBuffer[t] = c;
            if (mMode == SkipBefore)
                return;
            break;
        case FlushRequested:
            // A restart keeps the requested picture alone; the others served to decode it.
            if (!sameTime(t, mTargetTime))
                return;
            mReorderBuffer[t] = c;
            break;
        case StreamDecoding: {
            const MediaTime key = liveKey(t);
            const int64_t scale = mFormat.frameDurationScale;
            // A picture older than the last output comes too late to be shown in order and is
            // dropped.
            if (mLastOutputTime.in(scale) <= key.value && mTargetTime.in(scale) <= key.value)
                mReorderBuffer[key] = c;
            break;
        }
        default: break;
        }
    }
    handOut(c);
    boundWaiting(c);
}

// Turns a time into a whole-frame key, so live keys lie exactly one duration apart as handOut
// expects. With duration 1 and scale 25, a time of 7200 in timescale 90000 is frame 2 and gets key
// 3.
MediaTime GopDecoderBase::liveKey(const MediaTime& t) const
{
    const int64_t duration = mFormat.frameDuration;
    const int64_t scale = mFormat.frameDurationScale;
    int32_t frames = 0;
    if (duration > 0) {
        const float rate = mFormat.frameRateF();
        if (t.timescale == scale)
            frames = int32_t(t.value / duration);
        else if (t.timescale > 0 && std::abs(float(t.timescale) / 1001.0f - rate) < 0.01f)
            frames = int32_t(t.value / 1001);
        else if (t.timescale > 0)
            frames = int32_t(t.value * scale / (t.timescale * duration));
    }
    return MediaTime((int64_t(frames) + 1) * duration, scale);
}

void GopDecoderBase::handOut(const MediaData& c)
{
    if (mReorderBuffer.empty())
        return;
    std::vector<std::map<MediaTime, MediaData>::iterator> range;
    // After a jump or restart the requested picture goes out first and alone. giveTo makes it the
    // last output, so later calls continue from it.
    const auto target = mReorderBuffer.find(mTargetTime);
    if (mTargetTime.value >= 0 && target != mReorderBuffer.end() && sameTime(target->first, mTargetTime)) {
        range.push_back(target);
    } else {
        const int64_t duration = c.format.frameDuration;
        MediaTime prev = mLastOutputTime;
        bool first = true;
        for (auto it = mReorderBuffer.begin(); it != mReorderBuffer.end(); ++it) {
            const MediaTime& k = it->first;
            // A picture is ready when it lies one frame after the previous one. With duration
            // 1001, last output 2002 and 3003, 4004 and 6006 stored, the first two go out and 6006
            // waits for 5005.
            const MediaTime step(prev.value + MediaTime(duration, c.format.frameDurationScale).in(prev.timescale),
                                 prev.timescale);
            bool ready = step.in(k.timescale) == k.value;
            // With no previous output, Playback waits for the picture at the GOP start, start 12
            // and duration 1 meaning value 12; other modes take the earliest one.
            if (first && prev.value < 0)
                ready = mMode != Playback || k.value == c.gopInfo.start * duration;
            // The last pictures of a stream go out whatever is missing before them.
            if (mMode == FlushDecoded)
                ready = true;
            if (!ready)
                break;
            range.push_back(it);
            prev = k;
            first = false;
        }
    }
    // The iterators stay valid because erasing from a map affects just the erased entry. Without a
    // waiting request the rest stays stored for later packets.
    for (auto it : range)
        if (!giveTo(it))
            break;
}

// Puts one picture into the oldest request that can take it, keeping that request's own time. On
// false the entry is still in the buffer; on true it is erased and the iterator must not be used
// again.
bool GopDecoderBase::giveTo(std::map<MediaTime, MediaData>::iterator entry)
{
    passUnanswerable();
    const Request x = processingFront();
    if (!x)
        return false;
    MediaData& item = dataOf(x);
    const MediaTime start = item.time;
    item = entry->second;
    item.time = start;
    moveToOutput(x);
    mLastOutputTime = entry->first;
    mReorderBuffer.erase(entry);
    return true;
}

unsigned GopDecoderBase::waitLimit() const { return mBacklogLimit ? mBacklogLimit : kDefaultWaitLimit; }

// Keeps a missing picture from blocking output for good. Each round drops a picture, fails a
// request or moves on past the gap, until the buffer, and for live streams the queue too, is
// within the limit.
void GopDecoderBase::boundWaiting(const MediaData& c)
{
    const size_t limit = waitLimit();
    for (int round = 0; round < 100000; ++round) {
        const size_t waitingRequests = processingSize();
        if (mReorderBuffer.size() <= limit && (mMode != StreamDecoding || waitingRequests <= limit))
            return;
        if (mReorderBuffer.empty()) {
            // Live packets without pictures behind them: the oldest goes out failed.
            const Request r = processingFront();
            if (!r)
                return;
            dataOf(r).setError(kFailed, true);
            moveToOutput(r);
            continue;
        }
        // Either nobody waits for a picture or the mode holds pictures back, so the earliest one
        // is dropped to make room.
        if (waitingRequests == 0 || mMode == SkipBefore || mMode == FlushRequested) {
            mReorderBuffer.erase(mReorderBuffer.begin());
            continue;
        }
        // A picture that never came: its request fails (a live stream has none), the earliest
        // picture goes to the next request and the ones after it flow again.
        if (mMode != StreamDecoding) {
            if (const Request r = processingFront()) {
                dataOf(r).setError(kFailed, true);
                moveToOutput(r);
            }
        }
        // Skips the readiness test and so sets the last output time beyond the gap. If 5 is
        // missing after 4, then 6 goes out here and handOut continues with 7.
        giveTo(mReorderBuffer.begin());
        handOut(c);
    }
}

} // namespace MediaLib
