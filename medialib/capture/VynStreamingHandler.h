// The H.264 path of the capture node for the USB streaming encoder: NAL packets and ADTS audio
// packets wait in two queues until a whole group of pictures with at least ten audio packets
// gives a common start; then one frame interval of video is released per later NAL packet,
// together with the audio that ends inside it. Released NAL units are grouped into one block per
// frame (delimiters, end of sequence and end of stream are boundaries; an interlaced frame keeps
// its middle delimiter), the avcC is built from the first key block's SPS and PPS, and each block
// becomes a video packet of image type 109 for the preview decoder and, from the first key block
// of a recording on, for the recorder. Audio goes to the decoder at once and to the recorder from
// the recording's first frame on.
//
// Limits: an SPS is used with 4 to 65535 payload bytes, a PPS with 1 to 65535 (otherwise the
// codec stays not ready); a unit above 1 MiB drops its block; a block holds at most 4096 units
// and the video queue at most 10 s of pictures: the oldest are dropped and reported as a dropped
// frame (24). Audio shorter than its ADTS header (7 bytes, 9 with CRC) or without sync is not
// taken. An end of stream with no audio queued flushes at once.
//
// The capture node owns it by value and calls it under its capture lock only; it keeps no lock.
#pragma once

#include "ClipOffset.h"
#include "MediaBuffer.h"
#include "MediaFormats.h"
#include "MediaNode.h"
#include "MediaPacket.h"
#include "VynStreamingAPI.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace MediaLib {

class CaptureDeviceHandlerDelegate;

class VynStreamingHandler {
public:
    static constexpr uint64_t kQueueTimescale = 720000;
    static constexpr uint64_t kAudioPacketLength = 15360; // 1024 samples at 48 kHz
    static constexpr size_t kStartAudioPackets = 10;
    static constexpr uint32_t kMaxUnitSize = 0x100000;
    static constexpr size_t kMaxBlockUnits = 4096;
    static constexpr uint64_t kMaxVideoQueueSpan = 10 * kQueueTimescale;

    VynStreamingHandler();
    ~VynStreamingHandler();
    VynStreamingHandler(const VynStreamingHandler&) = delete;
    VynStreamingHandler& operator=(const VynStreamingHandler&) = delete;

    void clear(const ClipFormat& format);
    void clearStream();
    void clearPackets();
    void initStreamNodes();

    // Queue side: each returns 0; a null packet asks only for the end-of-stream check.
    HRESULT streamingH264NALPacketArrived(IVynStreamingH264NALPacket* packet);
    HRESULT streamingH264AudioPacketArrived(IVynStreamingAudioPacket* packet, bool& endOfStream);
    void flushStreamingQueues(bool deliver);

    // Block side: one released NAL packet; the caller keeps its reference.
    HRESULT h264NALPacketArrived(IVynStreamingH264NALPacket* packet);

    // The avcC of one SPS and one PPS, both given with their 4-byte length prefix; false (and the
    // descriptor untouched) when either is outside its limits.
    bool initCodecParameters(const uint8_t* sps, uint32_t spsSize, const uint8_t* pps, uint32_t ppsSize);

    CaptureDeviceHandlerDelegate* delegate = nullptr;
    bool codecReady = false;
    GenericCodecDescriptor codecDescriptor;
    uint32_t blockFlags = 0;
    std::shared_ptr<IBuffer> blockData;
    int64_t blockDisplayTime = -1;
    int64_t videoTime = -1;
    int64_t videoTimeBase = 0;
    ClipFormat streamFormat;
    std::shared_ptr<MediaNode> decoderNode; // first node of the preview chain
    std::shared_ptr<MediaNode> recorderNode;
    bool waitForKeyFrame = false;
    uint64_t captureStartTime = 0;
    std::shared_ptr<BufferPool> bufferPool;
    bool queueTimesReady = false;
    uint64_t playoutTime = 0;

    size_t blockUnitCount() const { return mBlock.size(); }
    size_t videoQueueLength() const { return mVideoQueue.size(); }
    size_t audioQueueLength() const { return mAudioQueue.size(); }
    size_t decodedAudioLength() const { return mDecodedAudio.size(); }
    unsigned nalTypeCount(unsigned type) const { return type < 32 ? mNalTypeCounts[type] : 0; }

private:
    struct Unit {
        uint8_t type;
        IVynStreamingH264NALPacket* packet; // one reference
    };

    void nalPacketArrived(IVynStreamingH264NALPacket* packet);
    void processNalBlock();
    void logBlock(bool interlaced, bool key);
    bool init();
    std::shared_ptr<MediaPacket> createStreamingMediaPacketVideo();
    void initializeStreamingPacketQueueTimes();
    size_t deleteStreamingPacketsAudioBefore(std::deque<IVynStreamingAudioPacket*>& queue, uint64_t time,
                                             uint64_t timescale);
    size_t deleteStreamingPacketsVideoBefore(uint64_t time, uint64_t timescale);
    void h264AudioPacketToDecoder(IVynStreamingAudioPacket* packet);
    void sendAudioToCapture();
    std::shared_ptr<MediaPacket> createStreamingMediaPacketAudio(IVynStreamingAudioPacket* packet, int64_t startTime);
    void boundVideoQueue();
    uint64_t frameDurationInQueueScale();

    std::array<unsigned, 32> mNalTypeCounts{};
    std::vector<Unit> mBlock;
    std::deque<IVynStreamingH264NALPacket*> mVideoQueue;
    std::deque<IVynStreamingAudioPacket*> mAudioQueue;
    std::deque<IVynStreamingAudioPacket*> mDecodedAudio;
};

// The header byte of a NAL packet with its payload, or -1 for an empty or unreadable one.
int nalHeaderByte(IVynStreamingH264NALPacket* packet);
// Display time of a NAL packet (0 when the driver refuses) and play time of an audio packet.
uint64_t nalDisplayTime(IVynStreamingH264NALPacket* packet, uint64_t timescale);
uint64_t audioPlayTime(IVynStreamingAudioPacket* packet, uint64_t timescale);

} // namespace MediaLib
