/*
 * Turns H.265 units from a hardware encoder into whole pictures and passes them, with PCM audio,
 * to a preview decoder and a recorder. processNALsPerFrame collects units until one shows that the
 * next picture has begun; processFrame then joins the collected ones and leaves the result in
 * frameData, frameFlags and the two frame times. plexaVideoPacketArrived reads these within the
 * same call. codecReady turns true with the first picture, and until then nothing is sent on. The
 * audio path depends on waitForKeyFrame and captureStartTime, which the video path changes, so
 * both must run under the same lock.
 */
#include "PlexaEncoderHandler.h"

#include "CaptureDeviceHandlerDelegate.h"
#include "CaptureVideoPackets.h"
#include "PlxFrameBuffer.h"

#include <cstring>

namespace MediaLib {

namespace {

bool isPicture(unsigned t) { return t <= 21 && !(t >= 10 && t <= 15); }
bool isReserved(unsigned t) { return t >= 10 && t <= 15; }
bool isRandomAccessStart(unsigned t) { return t == 19 || t == 20 || t == 21; }

// Rounds down to a multiple of step, towards minus infinity: with step 1001, 2502 gives 2002 and
// -5 gives -1001, where plain division would give 0. A step of zero or less returns the value
// unchanged.
int64_t floorTo(int64_t value, int64_t step)
{
    if (step <= 0)
        return value;
    int64_t q = value / step;
    if (value < 0 && q * step != value)
        --q;
    return q * step;
}

} // namespace

unsigned getNalPacketType(IPlexaH265NALPacket* packet)
{
    uint8_t t = 0;
    // 64 lies just past the six-bit type range of H.265, so callers test for a value below 64 and
    // need no other error path.
    if (!packet || packet->GetUnitType(&t) != S_OK || t >= 64)
        return 64;
    return t;
}

PlexaEncoderHandler::PlexaEncoderHandler() { clear(ClipFormat()); }

PlexaEncoderHandler::~PlexaEncoderHandler() { releaseUnits(); }

void PlexaEncoderHandler::releaseUnits()
{
    for (IPlexaH265NALPacket* p : mFrameNals)
        p->Release();
    mFrameNals.clear();
}

std::vector<unsigned> PlexaEncoderHandler::collectedTypes() const
{
    std::vector<unsigned> out;
    for (IPlexaH265NALPacket* p : mFrameNals)
        out.push_back(getNalPacketType(p));
    return out;
}

// Puts the handler back to where it was before the first picture and drops both nodes, so the next
// first picture asks the delegate for new ones. delegate, bufferPool, waitForKeyFrame and
// captureStartTime keep their values. A frameTime of -1 marks that no picture has been timed yet.
void PlexaEncoderHandler::clear(const ClipFormat& format)
{
    codecReady = false;
    releaseUnits();
    pendingAudio.reset();
    decoderNode.reset();
    recorderNode.reset();
    frameData.reset();
    frameFlags = 0;
    frameTime = -1;
    frameDisplayTime = -1;
    streamFormat = format;
}

void PlexaEncoderHandler::clearStream() { clear(delegate ? delegate->getActiveFormat() : ClipFormat()); }

void PlexaEncoderHandler::initStreamNodes()
{
    if (delegate)
        delegate->initStreamNodes(this);
}

int64_t PlexaEncoderHandler::unitTime(IPlexaH265NALPacket* nal) const
{
    PlexaTimeValue t = 0;
    const int64_t ts = streamFormat.frameDurationScale > 0 ? streamFormat.frameDurationScale : 1;
    if (!nal || nal->GetPacketTime(&t, ts) != S_OK)
        return 0;
    return floorTo(int64_t(t), streamFormat.frameDuration);
}

HRESULT PlexaEncoderHandler::plexaVideoPacketArrived(IPlexaEncoderVideoPacket* packet)
{
    if (!delegate || !delegate->isActive())
        return S_OK;
    // Remembered before the unit is processed, because that call may set codecReady. The change
    // from false to true is the moment to ask for the nodes, ahead of sending the first picture
    // further down.
    const bool wasReady = codecReady;
    IPlexaH265NALPacket* nal = nullptr;
    bool end = false;
    if (packet) {
        void* p = nullptr;
        if (packet->QueryInterface(IID_IPlexaH265NALPacket, &p) == S_OK && p) {
            nal = static_cast<IPlexaH265NALPacket*>(p);
            end = processNALsPerFrame(nal);
        }
    }
    if (!wasReady) {
        if (!codecReady) {
            if (nal)
                nal->Release();
            return S_OK;
        }
        initStreamNodes();
    }
    if (frameFlags != 0) {
        if (delegate->isCaptureInProgress() && !delegate->isCaptureInProgressWriting())
            delegate->handleStartCapture();
        if (delegate->isCaptureInProgressWriting() && recorderNode) {
            // frameFlags equals plain video for a random-access picture alone, since others also
            // carry notKeyFrame. A recording has to open with such a picture, and its display time
            // becomes the limit below which audio is left out.
            const bool key = frameFlags == MediaData::video;
            if (!waitForKeyFrame || key) {
                if (waitForKeyFrame) {
                    waitForKeyFrame = false;
                    captureStartTime = frameDisplayTime;
                }
                if (auto v = createStreamingMediaPacketVideo())
                    recorderNode->newPacket(v);
            }
        }
        if (decoderNode) {
            if (auto v = createStreamingMediaPacketVideo())
                decoderNode->newPacket(v);
        }
    }
    // Comes after the sends, so the picture completed by the end unit still reaches the recorder.
    if (end && delegate->isCaptureInProgress() && delegate->isCaptureInProgressWriting())
        delegate->handleStopCapture(Errors::NoError);
    if (packet && packet->GetPacketType() == plexaPacketTypeStreamInterrupted)
        delegate->handleStreamError(Errors::FrameDropped);
    if (nal)
        nal->Release();
    return S_OK;
}

bool PlexaEncoderHandler::processNALsPerFrame(IPlexaH265NALPacket* nal)
{
    // The picture finished by the previous unit has been sent by now; with its flags left set, the
    // caller would send it again after this unit.
    if (frameFlags != 0) {
        frameData.reset();
        frameFlags = 0;
        frameDisplayTime = -1;
    }
    const unsigned t = getNalPacketType(nal);
    if (t >= 64)
        return false;
    if (isPicture(t) && !isReserved(t)) {
        // The first-slice flag sits in the byte after the two-byte header.
        if (nal->GetPayloadSize() < 3)
            return false;
    }
    const unsigned newest = mFrameNals.empty() ? 64 : getNalPacketType(mFrameNals.back());
    bool boundaryCheck = true;
    if (!codecReady) {
        if (!(newest < 64 && isReserved(newest))) {
            if (isPicture(t)) {
                if (!isRandomAccessStart(t))
                    return false;
            } else {
                for (auto it = mFrameNals.begin(); it != mFrameNals.end(); ++it) {
                    if (getNalPacketType(*it) == t) {
                        (*it)->Release();
                        mFrameNals.erase(it);
                        return false;
                    }
                }
            }
        }
    }
    // A boundary needs a picture unit already collected, so parameter units gather in front of
    // their picture. Once codecReady is set and a unit of type 1 is collected, a 35 or a 1 with
    // its first-slice bit set closes the picture, while a 1 with the bit clear is one more slice
    // of it.
    if (boundaryCheck && newest < 64 && isPicture(newest)) {
        bool starts;
        if (isRandomAccessStart(t) || isReserved(t) || t >= 22) {
            starts = true;
        } else {
            void* bytes = nullptr;
            if (nal->GetBytesNoPrefix(&bytes) != S_OK || !bytes || nal->GetPayloadSize() < 3)
                return false;
            starts = (static_cast<const uint8_t*>(bytes)[2] & 0x80) != 0;
        }
        if (starts) {
            processFrame();
            releaseUnits();
        }
    }
    if (t == 36 || t == 37)
        return true;
    nal->AddRef();
    mFrameNals.push_back(nal);
    return false;
}

void PlexaEncoderHandler::processFrame()
{
    if (mFrameNals.empty())
        return;
    // Advanced before anything can fail, so a dropped picture still takes up its duration: with
    // 1001 per frame, if the picture after 3003 is dropped, the next one gets 5005.
    if (frameTime != -1)
        frameTime += streamFormat.frameDuration;
    bool key = false;
    for (IPlexaH265NALPacket* p : mFrameNals) {
        const unsigned t = getNalPacketType(p);
        if (t < 64 && isPicture(t)) {
            key = isRandomAccessStart(t);
            break;
        }
    }
    const int64_t newestTime = unitTime(mFrameNals.back());
    if (!codecReady) {
        if (frameTime == -1)
            frameTime = newestTime;
        codecReady = true;
    }
    uint64_t total = 0;
    for (IPlexaH265NALPacket* p : mFrameNals) {
        const long payload = p->GetPayloadSize();
        if (payload < 0 || uint64_t(payload) + 4 > kMaxUnitSize)
            return;
        total += uint64_t(payload) + 4;
    }
    if (!bufferPool || total == 0 || total > UINT32_MAX)
        return;
    std::shared_ptr<IBuffer> buffer = bufferPool->alloc(unsigned(total));
    if (!buffer || !buffer->data || buffer->size == 0 || buffer->size < total)
        return;
    uint8_t* o = buffer->data;
    for (IPlexaH265NALPacket* p : mFrameNals) {
        void* bytes = nullptr;
        const long payload = p->GetPayloadSize();
        if (p->GetBytesNoPrefix(&bytes) != S_OK || !bytes || payload <= 0)
            return;
        // The length goes in front in four bytes, high byte first: 300 bytes are written as 00 00
        // 01 2C.
        const uint32_t n = uint32_t(payload);
        *o++ = uint8_t(n >> 24);
        *o++ = uint8_t(n >> 16);
        *o++ = uint8_t(n >> 8);
        *o++ = uint8_t(n);
        std::memcpy(o, bytes, n);
        o += n;
    }
    buffer->size = uint32_t(total);
    // Published last: an early return above leaves frameFlags at 0, and the caller then sends
    // nothing.
    frameData = buffer;
    frameDisplayTime = newestTime;
    frameFlags = key ? MediaData::video : MediaData::video | MediaData::notKeyFrame;
}

std::shared_ptr<MediaPacket> PlexaEncoderHandler::createStreamingMediaPacketVideo()
{
    return createCompressedVideoPacket(*delegate, frameFlags, frameTime, frameDisplayTime, frameData, ImageFormat::HEVC);
}

HRESULT PlexaEncoderHandler::plexaAudioPacketArrived(IPlexaEncoderAudioPacket* packet)
{
    if (!codecReady || !packet || !delegate)
        return S_OK;
    const ClipFormat f = delegate->getActiveFormat();
    const uint32_t bps = AudioFormat::bytesPerSample(f.audio.type);
    const uint64_t frameBytes = uint64_t(bps) * f.audio.channels;
    const long size = packet->GetSize();
    void* bytes = nullptr;
    if (frameBytes == 0 || f.audio.sampleRate == 0 || size <= 0 || packet->GetBytes(&bytes) != S_OK || !bytes)
        return S_OK;
    PlexaTimeValue t = 0;
    if (packet->GetPacketTime(&t, f.audio.sampleRate) != S_OK)
        t = 0;
    auto media = MediaPacket::create(delegate->getGeneration(), delegate->getScheduleId(), MediaData::audio,
                                     MediaPacket::MetaData());
    MediaData& d = media->insertDataStream(delegate->getCurrentStreamId(), MediaTime(t, f.audio.sampleRate));
    // Whole sample frames only: at 8 bytes per frame, 1003 bytes give 125 frames, and the last 3
    // bytes stay outside the buffer.
    const uint64_t n = uint64_t(size) / frameBytes;
    d.setProperty(MediaData::audio);
    d.sampleCount = uint32_t(n);
    d.sampleLength = int64_t(n);
    d.gopInfo.times.push_back(MediaTime(t, f.audio.sampleRate));
    d.setData(std::make_shared<PlxFrameBuffer<IPlexaEncoderAudioPacket>>(packet, bytes, uint32_t(n * frameBytes),
                                                                          bufferPool));
    d.format.container = f.container;
    d.format.frameDuration = f.frameDuration;
    d.format.frameDurationScale = f.frameDurationScale;
    d.format.audio = f.audio;

    // captureStartTime counts in video units, so audio times are converted before comparing: 96000
    // at 48000 becomes 60000 at 30000.
    auto startInScale = [&](const std::shared_ptr<MediaPacket>& p) {
        const MediaTime& s = p->data(-1).time;
        if (int64_t(s.timescale) == f.frameDurationScale || s.timescale == 0)
            return int64_t(s.value);
        return int64_t(double(s.value) * double(f.frameDurationScale) / double(s.timescale));
    };
    bool heldElsewhere = false;
    // Until the recorder can write, the newest packet replaces the held one. It is sent later if
    // it doesn't start before the first recorded picture.
    if (!recorderNode || !delegate->isCaptureInProgressWriting() || waitForKeyFrame) {
        pendingAudio = media;
        heldElsewhere = true;
    } else {
        if (pendingAudio) {
            if (startInScale(pendingAudio) >= captureStartTime)
                recorderNode->newPacket(pendingAudio);
            pendingAudio.reset();
        }
        if (startInScale(media) >= captureStartTime) {
            recorderNode->newPacket(media);
            heldElsewhere = true;
        }
    }
    if (decoderNode) {
        // A packet that the recorder or pendingAudio also holds goes to the preview as a copy, so
        // the two don't share one packet object.
        if (heldElsewhere) {
            if (auto copy = MediaPacket::createCopy(media))
                decoderNode->newPacket(copy);
        } else {
            decoderNode->newPacket(media);
        }
    }
    return S_OK;
}

} // namespace MediaLib
