// The H.265 path of the capture node for a card's hardware encoder input: one NAL unit per video
// packet, grouped into one length-prefixed buffer per picture (a random-access unit, a
// non-picture unit or a first slice starts the next picture; end of sequence and end of
// bitstream are not kept and stop a recording after the picture they complete), timed from the
// first random-access picture on. Before that picture, parameter units are kept once each (a
// repeat removes the one kept) and other pictures are discarded. PCM audio packets become audio
// packets over the driver's memory; only the last one before the recording can write survives.
//
// Limits: a unit above 10 MiB (length included) drops its picture; a picture unit shorter than
// 3 bytes (no room for the first-slice flag) is discarded; audio is dropped while the active
// audio format gives 0 bytes per sample or 0 channels.
//
// The capture node owns it by value and calls it under its capture lock only; it keeps no lock.
#pragma once

#include "MediaBuffer.h"
#include "MediaFormats.h"
#include "MediaNode.h"
#include "MediaPacket.h"
#include "PlexaAPI.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace MediaLib {

class CaptureDeviceHandlerDelegate;

// The unit type of a packet; 64 for none, a failed query or a value of 64 and above.
unsigned getNalPacketType(IPlexaH265NALPacket* packet);

class PlexaEncoderHandler {
public:
    static constexpr uint32_t kMaxUnitSize = 0xA00000;

    PlexaEncoderHandler();
    ~PlexaEncoderHandler();
    PlexaEncoderHandler(const PlexaEncoderHandler&) = delete;
    PlexaEncoderHandler& operator=(const PlexaEncoderHandler&) = delete;

    void clear(const ClipFormat& format);
    void clearStream();
    void initStreamNodes();

    HRESULT plexaVideoPacketArrived(IPlexaEncoderVideoPacket* packet);
    HRESULT plexaAudioPacketArrived(IPlexaEncoderAudioPacket* packet);
    // One unit; true for an end of sequence or end of bitstream.
    bool processNALsPerFrame(IPlexaH265NALPacket* nal);

    CaptureDeviceHandlerDelegate* delegate = nullptr;
    bool codecReady = false;
    uint32_t frameFlags = 0;
    std::shared_ptr<IBuffer> frameData;
    int64_t frameTime = -1;
    int64_t frameDisplayTime = -1;
    ClipFormat streamFormat;
    std::shared_ptr<MediaNode> decoderNode; // first node of the preview chain
    std::shared_ptr<MediaNode> recorderNode;
    bool waitForKeyFrame = false;
    int64_t captureStartTime = 0;
    std::shared_ptr<BufferPool> bufferPool;
    std::shared_ptr<MediaPacket> pendingAudio;

    // The unit types of the picture being collected, oldest first.
    std::vector<unsigned> collectedTypes() const;

private:
    void releaseUnits();
    void processFrame();
    int64_t unitTime(IPlexaH265NALPacket* nal) const;
    std::shared_ptr<MediaPacket> createStreamingMediaPacketVideo();

    std::vector<IPlexaH265NALPacket*> mFrameNals; // one reference each
};

} // namespace MediaLib
