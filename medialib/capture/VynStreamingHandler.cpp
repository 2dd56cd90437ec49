/*
 * Turns the H.264 units and AAC audio packets of a streaming device into media packets for a
 * decoder node and a recorder node. Arriving packets wait in two queues until a picture is
 * complete and its audio has arrived; then streamingH264NALPacketArrived passes that picture's
 * units to h264NALPacketArrived and the matching audio to the decoder. Units are gathered into a
 * block, and each accepted block becomes one length-prefixed buffer with flags and times that stay
 * valid until the next unit comes. The first key block also yields the codec record, after which
 * the nodes are built. Queues and block hold their own references to driver packets, so whatever
 * removes a packet must release it or hand the reference on.
 */
#include "VynStreamingHandler.h"

#include "CaptureDeviceHandlerDelegate.h"
#include "CaptureVideoPackets.h"
#include "DevLogger.h"

#include <cstring>

namespace MediaLib {

namespace {

constexpr const char kProcessNalBlockSignature[] = "void MediaLib::VynStreamingHandler::processNalBlock()";

// Rescales through double and truncates: 1001 at scale 30000 becomes 3003 at 90000. A source scale
// of zero returns the value unchanged instead of dividing by it.
int64_t convert(int64_t value, int64_t from, int64_t to)
{
    if (from == to || from == 0)
        return value;
    return int64_t(double(value) * double(to) / double(from));
}

} // namespace

// Returns the first byte after the prefix, 0 to 255, or -1 when there is no readable payload.
// Callers must test for a negative value before masking, because the bits of -1 would match any
// type.
int nalHeaderByte(IVynStreamingH264NALPacket* packet)
{
    if (!packet || packet->GetPayloadSize() <= 0)
        return -1;
    void* bytes = nullptr;
    if (packet->GetBytesNoPrefix(&bytes) != S_OK || !bytes)
        return -1;
    return *static_cast<const uint8_t*>(bytes);
}

// A failed query gives 0, which callers can't tell from a real time of zero.
uint64_t nalDisplayTime(IVynStreamingH264NALPacket* packet, uint64_t timescale)
{
    uint64_t t = 0;
    if (!packet || packet->GetDisplayTime(timescale, &t) != S_OK)
        return 0;
    return t;
}

uint64_t audioPlayTime(IVynStreamingAudioPacket* packet, uint64_t timescale)
{
    uint64_t t = 0;
    if (!packet || packet->GetPlayTime(timescale, &t) != S_OK)
        return 0;
    return t;
}

VynStreamingHandler::VynStreamingHandler() { clear(ClipFormat()); }

// Releases what is still queued without delivering it, so neither the delegate nor the nodes are
// called during destruction.
VynStreamingHandler::~VynStreamingHandler()
{
    clearPackets();
    for (auto* p : mVideoQueue)
        p->Release();
    for (auto* p : mAudioQueue)
        p->Release();
    for (auto* p : mDecodedAudio)
        p->Release();
}

// Resets the block, codec and timing state but leaves the three packet queues alone; clearStream
// empties those first. A videoTime of -1 means that no key block has set the time yet.
void VynStreamingHandler::clear(const ClipFormat& format)
{
    codecReady = false;
    queueTimesReady = false;
    captureStartTime = 0;
    clearPackets();
    codecDescriptor = GenericCodecDescriptor();
    decoderNode.reset();
    recorderNode.reset();
    blockData.reset();
    blockFlags = 0;
    videoTimeBase = 0;
    videoTime = -1;
    blockDisplayTime = -1;
    streamFormat = format;
}

void VynStreamingHandler::clearStream()
{
    // Must come before clear: even without delivery, the flush still offers already decoded audio
    // to the recorder, and clear drops the recorder node.
    flushStreamingQueues(false);
    queueTimesReady = false;
    clear(delegate ? delegate->getActiveFormat() : ClipFormat());
}

// The type counts describe exactly the units in mBlock, so both are emptied together.
void VynStreamingHandler::clearPackets()
{
    mNalTypeCounts.fill(0);
    for (Unit& u : mBlock)
        u.packet->Release();
    mBlock.clear();
}

void VynStreamingHandler::initStreamNodes()
{
    if (delegate)
        delegate->initStreamNodes(this);
}

// Block collection.

void VynStreamingHandler::nalPacketArrived(IVynStreamingH264NALPacket* packet)
{
    // Nonzero flags mean the previous call finished a block and its caller has already used it.
    // Dropping it here keeps one block from being sent twice.
    if (blockFlags != 0) {
        blockData.reset();
        blockFlags = 0;
        blockDisplayTime = -1;
    }
    const int header = nalHeaderByte(packet);
    // The top bit of a NAL header must be zero, so a unit that has it set is ignored as damaged.
    if (header < 0 || (header & 0x80))
        return;
    const uint8_t t = uint8_t(header & 0x1F);
    const bool interlaced = streamFormat.image.fieldOrder == 2 || streamFormat.image.fieldOrder == 3;
    bool boundary = t == 10 || t == 11;
    // A delimiter (type 9) ends a progressive picture. An interlaced block holds two fields, so
    // the delimiter between them is stored and only the next one ends the block. Sequence:
    // delimiter on an empty block, first field, delimiter (stored, count 1), second field,
    // delimiter (boundary).
    if (t == 9)
        boundary = !interlaced || mBlock.empty() || mNalTypeCounts[9] == 1;
    // The boundary unit itself is not kept; it only closes the units gathered before it.
    if (boundary) {
        processNalBlock();
        clearPackets();
        return;
    }
    if (mBlock.size() >= kMaxBlockUnits) {
        // A stream without boundaries: keep the newest units only.
        Unit oldest = mBlock.front();
        mBlock.erase(mBlock.begin());
        --mNalTypeCounts[oldest.type];
        oldest.packet->Release();
        if (delegate)
            delegate->handleStreamError(Errors::FrameDropped);
    }
    packet->AddRef();
    mBlock.push_back({t, packet});
    ++mNalTypeCounts[t];
}

// Builds blockData from the gathered units. Each early return leaves blockFlags at 0, which tells
// h264NALPacketArrived that there is nothing to send.
void VynStreamingHandler::processNalBlock()
{
    if (mBlock.empty())
        return;
    // Time advances for each non-empty block, even one rejected below, so a skipped picture leaves
    // a gap instead of shifting later ones. With base 0 and duration 1001, the third block from
    // the first key block on has time 2002.
    if (videoTime != -1)
        videoTime += streamFormat.frameDuration;
    const bool interlaced = streamFormat.image.fieldOrder == 2 || streamFormat.image.fieldOrder == 3;
    // Exactly one slice is accepted per progressive picture and one per field for interlaced. A
    // progressive picture split into two slices is skipped.
    const unsigned slices = mNalTypeCounts[1] + mNalTypeCounts[5];
    if (slices != (interlaced ? 2u : 1u))
        return;
    bool key = false;
    if (mNalTypeCounts[7] > 0) {
        // A key block needs SPS, PPS and an IDR slice together. An IDR slice without parameter
        // sets is flagged as not a key frame, so a recording doesn't begin on it.
        key = mNalTypeCounts[5] > 0 && mNalTypeCounts[8] > 0;
        if (!codecReady) {
            if (!key)
                return;
            if (videoTime == -1)
                videoTime = videoTimeBase;
            if (!init()) {
                // Back to unset, so the next key block starts again at videoTimeBase and tries
                // init once more.
                videoTime = -1;
                return;
            }
        }
    } else if (!codecReady) {
        return;
    }
    logBlock(interlaced, key);

    const int64_t timescale = streamFormat.frameDurationScale;
    uint64_t total = 0;
    for (const Unit& u : mBlock) {
        const long payload = u.packet->GetPayloadSize();
        if (payload <= 0 || uint64_t(payload) + 4 > kMaxUnitSize)
            return;
        // The 4 extra bytes are the size prefix that GetBytesWithSizePrefix puts before the
        // payload.
        total += uint64_t(payload) + 4;
    }
    if (!bufferPool || total > UINT32_MAX)
        return;
    std::shared_ptr<IBuffer> buffer = bufferPool->alloc(unsigned(total));
    if (!buffer || !buffer->data || buffer->size < total)
        return;
    uint8_t* out = buffer->data;
    for (const Unit& u : mBlock) {
        void* bytes = nullptr;
        const long payload = u.packet->GetPayloadSize();
        if (u.packet->GetBytesWithSizePrefix(&bytes) != S_OK || !bytes || payload <= 0)
            return;
        std::memcpy(out, bytes, size_t(payload) + 4);
        out += size_t(payload) + 4;
    }
    // Set to the exact byte count, since the check above also accepts a larger buffer.
    buffer->size = uint32_t(total);
    blockData = buffer;
    blockDisplayTime = int64_t(nalDisplayTime(mBlock.front().packet, uint64_t(timescale > 0 ? timescale : 1)));
    // Set last, as nonzero flags announce a finished block. The plain video flag alone means key
    // frame, and h264NALPacketArrived compares for exactly that value.
    blockFlags = key ? MediaData::video : MediaData::video | MediaData::notKeyFrame;
}

// Diagnostics only: a block that fails a check here is still sent. The tables give the expected
// unit counts per kind of block, for example SPS, PPS, SEI and IDR slice, 4 units, for a
// progressive key block.
void VynStreamingHandler::logBlock(bool interlaced, bool key)
{
    if (!logger())
        return;
    const uint64_t ts = uint64_t(streamFormat.frameDurationScale > 0 ? streamFormat.frameDurationScale : 1);
    if (nalDisplayTime(mBlock.front().packet, ts) != nalDisplayTime(mBlock.back().packet, ts)) {
        DEVLOG_SIGNATURE(this, kProcessNalBlockSignature) << "ERROR: streaming: mismatching timestamps in a block.";
    }
    struct Check {
        int type; // -1: the unit count
        unsigned count;
        const char* message;
    };
    static const Check interlacedKey[] = {
        {7, 1, "ERROR: streaming: missing SPS packet. (Ii)"},     {8, 1, "ERROR: streaming: missing PPS packet. (Ii)"},
        {6, 2, "ERROR: streaming: missing SEI packet. (Ii)"},     {1, 1, "ERROR: streaming: missing SLICE packet. (Ii)"},
        {5, 1, "ERROR: streaming: missing IDR_SLICE packet. (Ii)"}, {9, 1, "ERROR: streaming: missing PD packet. (Ii)"},
        {-1, 7, "ERROR: streaming: wrong packet count. (Ii)"},
    };
    static const Check progressiveKey[] = {
        {7, 1, "ERROR: streaming: missing SPS packet. (I)"},       {8, 1, "ERROR: streaming: missing PPS packet. (I)"},
        {6, 1, "ERROR: streaming: missing SEI packet. (I)"},       {5, 1, "ERROR: streaming: missing IDR_SLICE packet. (I)"},
        {-1, 4, "ERROR: streaming: wrong packet count. (I)"},
    };
    static const Check interlacedOther[] = {
        {6, 2, "ERROR: streaming: missing SEI packet. (i)"}, {1, 2, "ERROR: streaming: missing SLICE packet. (i)"},
        {9, 1, "ERROR: streaming: missing PD packet. (i)"},  {-1, 5, "ERROR: streaming: wrong packet count. (i)"},
    };
    static const Check progressiveOther[] = {
        {6, 1, "ERROR: streaming: missing SEI packet."},
        {1, 1, "ERROR: streaming: missing SLICE packet."},
        {-1, 2, "ERROR: streaming: wrong packet count."},
    };
    const Check* begin;
    const Check* end;
    if (interlaced && key) {
        begin = std::begin(interlacedKey);
        end = std::end(interlacedKey);
    } else if (key) {
        begin = std::begin(progressiveKey);
        end = std::end(progressiveKey);
    } else if (interlaced) {
        begin = std::begin(interlacedOther);
        end = std::end(interlacedOther);
    } else {
        begin = std::begin(progressiveOther);
        end = std::end(progressiveOther);
    }
    // Stops at the first mismatch. The total count stands last in each table, so a missing unit is
    // named before a wrong total is reported.
    for (const Check* c = begin; c != end; ++c) {
        const size_t have = c->type < 0 ? mBlock.size() : mNalTypeCounts[size_t(c->type)];
        if (have != c->count) {
            DEVLOG_SIGNATURE(this, kProcessNalBlockSignature) << c->message;
            break; // NOLINT
        }
    }
}

// Takes the parameter sets from the current block; if a type occurs twice, the later one wins. The
// pointers refer to driver memory that stays valid through the references in mBlock, and
// initCodecParameters copies the bytes.
bool VynStreamingHandler::init()
{
    const uint8_t* sps = nullptr;
    const uint8_t* pps = nullptr;
    uint32_t spsSize = 0, ppsSize = 0;
    for (const Unit& u : mBlock) {
        if (u.type != 7 && u.type != 8)
            continue;
        const long payload = u.packet->GetPayloadSize();
        void* bytes = nullptr;
        if (payload <= 0 || u.packet->GetBytesWithSizePrefix(&bytes) != S_OK || !bytes)
            return false;
        const uint64_t size = uint64_t(payload) + 4;
        if (size < 5 || size > UINT32_MAX)
            return false;
        if (u.type == 7) {
            sps = static_cast<const uint8_t*>(bytes);
            spsSize = uint32_t(size);
        } else {
            pps = static_cast<const uint8_t*>(bytes);
            ppsSize = uint32_t(size);
        }
    }
    if (!sps || !pps || !initCodecParameters(sps, spsSize, pps, ppsSize))
        return false;
    codecReady = true;
    return true;
}

bool VynStreamingHandler::initCodecParameters(const uint8_t* sps, uint32_t spsSize, const uint8_t* pps,
                                              uint32_t ppsSize)
{
    // Payloads: SPS at least header + profile, compatibility, level; PPS at least its header;
    // both must fit the record's 16-bit lengths.
    if (!sps || !pps || spsSize < 4 + 4 || ppsSize < 4 + 1 || spsSize - 4 > 0xFFFF || ppsSize - 4 > 0xFFFF)
        return false;
    // The record has 11 fixed bytes plus both payloads, while the sizes passed in include 4 prefix
    // bytes each: 11 - 8 = 3. With payloads of 20 and 5 bytes, 24 + 9 + 3 = 36 = 11 + 20 + 5.
    const uint64_t total = uint64_t(spsSize) + ppsSize + 3;
    std::shared_ptr<IBuffer> record = MallocBuffer::alloc(total);
    if (!record || !record->data)
        return false;
    uint8_t* o = record->data;
    // Layout of the AVC decoder configuration record: version, then profile, compatibility and
    // level from sps[5] to sps[7] (sps[4] is the NAL header), 0xFF for 4-byte unit lengths as used
    // in blockData, 0xE1 for one SPS, then each set behind its 16-bit big-endian length.
    const uint32_t spsLen = spsSize - 4, ppsLen = ppsSize - 4;
    *o++ = 1;
    *o++ = sps[5];
    *o++ = sps[6];
    *o++ = sps[7];
    *o++ = 0xFF;
    *o++ = 0xE1;
    *o++ = uint8_t(spsLen >> 8);
    *o++ = uint8_t(spsLen);
    std::memcpy(o, sps + 4, spsLen);
    o += spsLen;
    *o++ = 1;
    *o++ = uint8_t(ppsLen >> 8);
    *o++ = uint8_t(ppsLen);
    std::memcpy(o, pps + 4, ppsLen);
    record->size = uint32_t(total);
    codecDescriptor.kind = 1;
    codecDescriptor.data = record;
    return true;
}

HRESULT VynStreamingHandler::h264NALPacketArrived(IVynStreamingH264NALPacket* packet)
{
    const bool wasReady = codecReady;
    nalPacketArrived(packet);
    // The nodes are built as soon as the codec record exists and before the block is sent, so this
    // first key block already reaches the decoder.
    if (!wasReady && codecReady)
        initStreamNodes();
    if (blockFlags == 0 || !delegate)
        return S_OK;
    // A capture that is armed but not yet writing is started by the first finished block. The
    // writing state is asked again below, so the same block can be the first one recorded.
    if (delegate->isCaptureInProgress() && !delegate->isCaptureInProgressWriting())
        delegate->handleStartCapture();
    if (delegate->isCaptureInProgressWriting() && recorderNode) {
        const bool key = blockFlags == MediaData::video;
        // Recording begins with a key frame, because later pictures can't be decoded without it.
        // Its time becomes captureStartTime, which sendAudioToCapture uses to leave out earlier
        // audio.
        if (!waitForKeyFrame || key) {
            if (waitForKeyFrame) {
                waitForKeyFrame = false;
                captureStartTime = uint64_t(videoTime);
            }
            if (auto p = createStreamingMediaPacketVideo())
                recorderNode->newPacket(p);
        }
    }
    if (decoderNode) {
        if (auto p = createStreamingMediaPacketVideo())
            decoderNode->newPacket(p);
    }
    const int header = nalHeaderByte(packet);
    // The mask ignores the reference bits and the lowest type bit, so types 10 and 11 (end of
    // sequence, end of stream) match: 0x0B & 0x9E = 0x0A. The stop comes after the block closed by
    // this unit has been sent.
    if (header >= 0 && (header & 0x9E) == 0x0A && delegate->isCaptureInProgress()
        && delegate->isCaptureInProgressWriting())
        delegate->handleStopCapture(Errors::NoError);
    return S_OK;
}

std::shared_ptr<MediaPacket> VynStreamingHandler::createStreamingMediaPacketVideo()
{
    return createCompressedVideoPacket(*delegate, blockFlags, videoTime, blockDisplayTime, blockData, ImageFormat::H264);
}

// Queues.

uint64_t VynStreamingHandler::frameDurationInQueueScale()
{
    const ClipFormat& f = delegate->getActiveFormat();
    return uint64_t(convert(f.frameDuration, f.frameDurationScale, int64_t(kQueueTimescale)));
}

// Limits the queue by display-time span, not by unit count, and keeps at least the newest unit.
// The comparison before the subtraction prevents unsigned wraparound when times run backwards. One
// error is reported per call, however many units were dropped. Needs a delegate.
void VynStreamingHandler::boundVideoQueue()
{
    if (mVideoQueue.size() < 2)
        return;
    const uint64_t newest = nalDisplayTime(mVideoQueue.back(), kQueueTimescale);
    bool dropped = false;
    while (mVideoQueue.size() > 1) {
        const uint64_t oldest = nalDisplayTime(mVideoQueue.front(), kQueueTimescale);
        if (newest <= oldest || newest - oldest <= kMaxVideoQueueSpan)
            break;
        mVideoQueue.front()->Release();
        mVideoQueue.pop_front();
        dropped = true;
    }
    if (dropped)
        delegate->handleStreamError(Errors::FrameDropped);
}

// Queues a unit and delivers at most one picture per call outside a flush. A null packet queues
// nothing and only asks whether the stream's end can be flushed now.
HRESULT VynStreamingHandler::streamingH264NALPacketArrived(IVynStreamingH264NALPacket* packet)
{
    if (!delegate)
        return S_OK;
    const uint64_t d = frameDurationInQueueScale();
    bool endCheck = packet == nullptr;
    if (packet) {
        const int header = nalHeaderByte(packet);
        if (header < 0 || (header & 0x80))
            return S_OK;
        if (!delegate->isActive())
            return S_OK;
        const int t = header & 0x1F;
        packet->AddRef();
        mVideoQueue.push_back(packet);
        boundVideoQueue();
        if (!queueTimesReady) {
            initializeStreamingPacketQueueTimes();
            if (!queueTimesReady)
                return S_OK;
        } else if (t == 10 || t == 11) {
            endCheck = true;
        }
    }
    // At the end of the stream the remaining units are flushed once the queued audio reaches the
    // end of the frame at playoutTime; until then they stay queued for a later call.
    if (endCheck) {
        // With no audio queued nothing can be waited for: flush.
        if (mAudioQueue.empty()
            || audioPlayTime(mAudioQueue.back(), kQueueTimescale) + kAudioPacketLength >= playoutTime + d)
            flushStreamingQueues(true);
        return S_OK;
    }
    if (mAudioQueue.empty() || mVideoQueue.empty())
        return S_OK;
    const uint64_t f = nalDisplayTime(mVideoQueue.front(), kQueueTimescale);
    // A picture is complete only when a unit with another display time follows it; while first and
    // last times agree, more of its units may still come.
    if (f == nalDisplayTime(mVideoQueue.back(), kQueueTimescale))
        return S_OK;
    // Waits until the audio covers the whole frame period, so picture and sound go out together.
    if (audioPlayTime(mAudioQueue.back(), kQueueTimescale) + kAudioPacketLength < playoutTime + d)
        return S_OK;
    deleteStreamingPacketsAudioBefore(mAudioQueue, playoutTime, kQueueTimescale);
    while (!mVideoQueue.empty() && nalDisplayTime(mVideoQueue.front(), kQueueTimescale) == f) {
        IVynStreamingH264NALPacket* p = mVideoQueue.front();
        mVideoQueue.pop_front();
        // The block takes its own reference if it keeps the unit, so the queue's reference can be
        // released right after.
        h264NALPacketArrived(p);
        p->Release();
    }
    // Takes only packets that end within this frame period. With playoutTime 0, a frame of 40 and
    // packets of 21, the packet at 0 goes out, while the one at 21 ends at 42 and waits for the
    // next frame.
    while (!mAudioQueue.empty()
           && audioPlayTime(mAudioQueue.front(), kQueueTimescale) + kAudioPacketLength <= playoutTime + d) {
        IVynStreamingAudioPacket* a = mAudioQueue.front();
        mAudioQueue.pop_front();
        if (codecReady) {
            h264AudioPacketToDecoder(a);
            // The queue's reference moves to mDecodedAudio, which keeps the packet for the
            // recorder.
            mDecodedAudio.push_back(a);
        } else {
            a->Release();
        }
    }
    // Must follow the video: delivering the picture may start the capture and set
    // captureStartTime, which decide what audio is sent here.
    sendAudioToCapture();
    playoutTime += d;
    return S_OK;
}

// Finds the common start of both queues. It needs enough audio and two IDR units in the video
// queue, because the earliest display time is searched among the units between them; until then it
// returns with queueTimesReady still false.
void VynStreamingHandler::initializeStreamingPacketQueueTimes()
{
    if (mAudioQueue.size() < kStartAudioPackets || mVideoQueue.empty())
        return;
    bool haveIdr = false, secondIdr = false;
    uint64_t firstIdrTime = 0, m = 0, c = 0;
    for (IVynStreamingH264NALPacket* p : mVideoQueue) {
        const int header = nalHeaderByte(p);
        const bool idr = header >= 0 && !(header & 0x80) && (header & 0x1F) == 5;
        const uint64_t t = nalDisplayTime(p, kQueueTimescale);
        if (!haveIdr) {
            if (!idr)
                continue;
            haveIdr = true;
            firstIdrTime = t;
            m = t;
            c = 0;
            continue;
        }
        if (idr) {
            secondIdr = true;
            break;
        }
        // Units arrive in decoding order, so a later one may be displayed before the IDR. m
        // becomes the earliest time and c the number of further units with that time: for 300
        // (IDR), 400, 200, 200, 250, the result is m = 200 and c = 1.
        if (t < m) {
            m = t;
            c = 0;
        } else if (t == m) {
            ++c;
        }
    }
    // Without an IDR the older units are of no use, so only those from the newest display time on
    // are kept, with the audio that goes with them.
    if (!haveIdr) {
        const uint64_t l = nalDisplayTime(mVideoQueue.back(), kQueueTimescale);
        deleteStreamingPacketsAudioBefore(mAudioQueue, l, kQueueTimescale);
        deleteStreamingPacketsVideoBefore(l, kQueueTimescale);
        return;
    }
    if (!secondIdr)
        return;
    // Units in front of the IDR that share its display time, such as its parameter sets, survive
    // this and can form the key block.
    deleteStreamingPacketsVideoBefore(firstIdrTime, kQueueTimescale);
    uint64_t previous = 0;
    for (size_t i = 0; i < mAudioQueue.size(); ++i) {
        const uint64_t t = audioPlayTime(mAudioQueue[i], kQueueTimescale);
        // A time that runs backwards marks a restarted audio clock, and what was queued before it
        // is dropped: for 500, 520, 0, 20 the first two go. Only the first such jump is handled.
        if (t < previous) {
            for (size_t k = 0; k < i; ++k)
                mAudioQueue[k]->Release();
            mAudioQueue.erase(mAudioQueue.begin(), mAudioQueue.begin() + std::ptrdiff_t(i));
            break;
        }
        previous = t;
    }
    deleteStreamingPacketsAudioBefore(mAudioQueue, m, kQueueTimescale);
    queueTimesReady = true;
    playoutTime = m;
    const int64_t base = m == 0 ? 0 : convert(int64_t(m), int64_t(kQueueTimescale), streamFormat.frameDurationScale);
    // The time processNalBlock gives to the first key block: the earliest display time in the
    // stream's scale, less c frame durations.
    videoTimeBase = base - int64_t(c) * streamFormat.frameDuration;
}

size_t VynStreamingHandler::deleteStreamingPacketsAudioBefore(std::deque<IVynStreamingAudioPacket*>& queue,
                                                              uint64_t time, uint64_t timescale)
{
    // Length of one packet of 1024 samples at 48 kHz in the given scale. A packet goes only if it
    // has ended by the given time: at scale 48000 and time 2000, the one at 0 is removed and the
    // one at 1024, ending at 2048, stays.
    const uint64_t n = uint64_t(1024.0 * double(timescale) / 48000.0);
    size_t removed = 0;
    while (!queue.empty() && audioPlayTime(queue.front(), timescale) + n <= time) {
        queue.front()->Release();
        queue.pop_front();
        ++removed;
    }
    return removed;
}

size_t VynStreamingHandler::deleteStreamingPacketsVideoBefore(uint64_t time, uint64_t timescale)
{
    size_t removed = 0;
    // Tests for inequality, not order, because display times aren't sorted in the queue. If no
    // unit has the given time the queue ends up empty, so callers pass a time read from a queued
    // unit.
    while (!mVideoQueue.empty() && nalDisplayTime(mVideoQueue.front(), timescale) != time) {
        mVideoQueue.front()->Release();
        mVideoQueue.pop_front();
        ++removed;
    }
    return removed;
}

// Empties the queues, sending their content on if deliver is set and releasing it otherwise. Audio
// goes first, since an end unit among the video can stop the capture, and sendAudioToCapture sends
// nothing unless the capture is writing.
void VynStreamingHandler::flushStreamingQueues(bool deliver)
{
    while (!mAudioQueue.empty()) {
        IVynStreamingAudioPacket* a = mAudioQueue.front();
        mAudioQueue.pop_front();
        if (deliver && delegate) {
            h264AudioPacketToDecoder(a);
            mDecodedAudio.push_back(a);
        } else {
            a->Release();
        }
    }
    if (delegate)
        sendAudioToCapture();
    for (auto* a : mDecodedAudio)
        a->Release();
    mDecodedAudio.clear();
    while (!mVideoQueue.empty()) {
        IVynStreamingH264NALPacket* p = mVideoQueue.front();
        mVideoQueue.pop_front();
        if (deliver && delegate)
            h264NALPacketArrived(p);
        p->Release();
    }
}

void VynStreamingHandler::h264AudioPacketToDecoder(IVynStreamingAudioPacket* packet)
{
    const uint32_t rate = delegate->getActiveFormat().audio.sampleRate;
    auto media = createStreamingMediaPacketAudio(packet, int64_t(audioPlayTime(packet, rate ? rate : 48000)));
    if (decoderNode && media)
        decoderNode->newPacket(media);
}

// Hands decoded audio to the recorder. While nothing is being recorded, mDecodedAudio serves as a
// short history, so a recording that starts on a key frame also gets sound that was decoded
// earlier.
void VynStreamingHandler::sendAudioToCapture()
{
    if (mDecodedAudio.empty())
        return;
    const ClipFormat& f = delegate->getActiveFormat();
    const uint64_t ts = uint64_t(f.frameDurationScale > 0 ? f.frameDurationScale : 1);
    const uint64_t fd = uint64_t(f.frameDuration > 0 ? f.frameDuration : 0);
    const uint64_t t = audioPlayTime(mDecodedAudio.back(), ts);
    // Trims the history to about ten frames: at frame duration 1000 and newest time 50000, packets
    // that ended by 40000 go. The condition keeps the unsigned subtraction from wrapping near time
    // zero.
    if (t >= 10 * fd)
        deleteStreamingPacketsAudioBefore(mDecodedAudio, t - 10 * fd, ts);
    if (!delegate->isCaptureInProgressWriting() || waitForKeyFrame || captureStartTime == 0)
        return;
    const uint32_t rate = f.audio.sampleRate ? f.audio.sampleRate : 48000;
    // Packets that start before the first recorded key frame are released unsent. Both times are
    // in the frame duration scale, while the media packet itself is timed in samples.
    for (IVynStreamingAudioPacket* a : mDecodedAudio) {
        if (audioPlayTime(a, ts) >= captureStartTime && recorderNode) {
            if (auto media = createStreamingMediaPacketAudio(a, int64_t(audioPlayTime(a, rate))))
                recorderNode->newPacket(media);
        }
        a->Release();
    }
    mDecodedAudio.clear();
}

// Copies the payload into a pool buffer, so the result doesn't depend on the driver packet's
// lifetime. startTime counts samples at the active format's rate. Returns null for an empty or
// unreadable payload or when no buffer is available, and callers then skip the packet.
std::shared_ptr<MediaPacket> VynStreamingHandler::createStreamingMediaPacketAudio(IVynStreamingAudioPacket* packet,
                                                                                 int64_t startTime)
{
    const ClipFormat& f = delegate->getActiveFormat();
    auto media = MediaPacket::create(delegate->getGeneration(), delegate->getScheduleId(), MediaData::audio,
                                     MediaPacket::MetaData());
    if (!media)
        return media;
    MediaData& d = media->insertDataStream(delegate->getCurrentStreamId(), MediaTime(startTime, f.audio.sampleRate));
    d.setProperty(MediaData::audio);
    d.sampleCount = 1024;
    d.sampleLength = 1024;
    d.format.container = f.container;
    d.format.frameDuration = f.frameDuration;
    d.format.frameDurationScale = f.frameDurationScale;
    d.format.audio = f.audio;
    void* bytes = nullptr;
    const long size = packet->GetPayloadSize();
    if (size <= 0 || packet->GetBytes(&bytes) != S_OK || !bytes || !bufferPool)
        return nullptr;
    std::shared_ptr<IBuffer> buffer = bufferPool->alloc(unsigned(size));
    if (!buffer || !buffer->data)
        return nullptr;
    std::memcpy(buffer->data, bytes, size_t(size));
    buffer->size = uint32_t(size);
    d.setData(buffer);
    return media;
}

// Queues a packet only if it begins with an ADTS header: 12 set sync bits and at least 7 bytes.
// Others are ignored with S_OK and no reference is taken.
HRESULT VynStreamingHandler::streamingH264AudioPacketArrived(IVynStreamingAudioPacket* packet, bool& endOfStream)
{
    endOfStream = false;
    if (!packet || !delegate)
        return S_OK;
    const long size = packet->GetPayloadSize();
    void* bytes = nullptr;
    if (size < 7 || packet->GetBytes(&bytes) != S_OK || !bytes)
        return S_OK;
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    if (b[0] != 0xFF || b[1] < 0xF0)
        return S_OK;
    // protection_absent clear: a 2-byte CRC follows the 7-byte header.
    if (!(b[1] & 0x01) && size < 9)
        return S_OK;
    if (!delegate->isActive())
        return S_OK;
    packet->AddRef();
    mAudioQueue.push_back(packet);
    // Reports whether the newest queued video unit is an end unit (type 10 or 11). The audio just
    // added may be what the end check in streamingH264NALPacketArrived was waiting for.
    if (!mVideoQueue.empty()) {
        const int header = nalHeaderByte(mVideoQueue.back());
        if (header >= 0 && (header & 0x9E) == 0x0A)
            endOfStream = true;
    }
    return S_OK;
}

} // namespace MediaLib
