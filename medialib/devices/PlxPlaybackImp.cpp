/*
 * Plays clip packets through a device output by scheduling them ahead of time. newPacket queues
 * them, the queue functions hand them to the output, and doStartPlayout starts its clock once
 * canStartPlayout finds enough in place. Frame callbacks then trim the scheduled queues, and the
 * stop callback finishes a stop and wakes those waiting for it. Functions ending in Locked need
 * mainMutex held by the caller. Where locks nest, mainMutex comes before audioMutex and
 * videoMutex, and audioMutex before videoMutex.
 */
#include "PlxPlaybackImp.h"

#include "MediaBuffer.h"
#include "MediaClip.h"
#include "MediaLog.h"
#include "MediaMetaData.h"
#include "MediaTimeLine.h"
#include "PlexaVideoFrameWrapper.h"
#include "PlexaVideoMode.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace MediaLib {

using namespace Messaging;

namespace {

// These are bits of the packet's flags and are tested one by one, so a packet with both bits set
// enters the video and the audio queue.
constexpr uint32_t kVideoPacket = 2;
constexpr uint32_t kAudioPacket = 1;

AudioFormat pcmFormat(uint32_t type)
{
    AudioFormat f;
    f.type = type;
    f.channels = 16;
    f.sampleRate = 48000;
    f.bigEndian = false;
    return f;
}

// The numbers are those of PlexaVideoMode::fieldDominanceFromDriver, where 2 is upper and 3 is
// lower field first. Progressive (1) and segmented (4) frames do not count as interlaced.
bool interlaced(uint32_t scan) { return scan == 2 || scan == 3; }

// A time in another timescale, in double precision and truncated.
long long convertTime(const MediaTime& t, long long scale)
{
    // Equal timescales return the value untouched, which keeps large times exact where a double
    // would round them.
    if (t.timescale == scale)
        return t.value;
    // A timescale of 0 marks a time that is not set, and it must not reach the division below.
    if (t.timescale == 0)
        return 0;
    // For example, 1001 at 30000 becomes 1601 at 48000, because the exact 1601.6 is cut off.
    return static_cast<long long>(double(scale) * double(t.value) / double(t.timescale));
}

// The packets that stay keep their order, which matters because the front and back of a queue are
// read as its first and last time.
void filterByGeneration(PlxPlaybackImp::PacketQueue& q, uint32_t generation)
{
    q.erase(std::remove_if(q.begin(), q.end(), MediaPacket::FilterByGeneration(int32_t(generation))), q.end());
}

uint32_t imageTypeForPixelFormat(uint32_t code)
{
    switch (code) {
    case 32: return ImageFormat::ARGB8Bit;
    case fourCC("2vuy"): return ImageFormat::YUV8Bit;
    case fourCC("v210"): return ImageFormat::YUV10Bit;
    case fourCC("BGRA"): return ImageFormat::BGRA8Bit;
    case fourCC("r210"): return ImageFormat::RGB10Bit;
    case fourCC("R10l"): return ImageFormat::R10l;
    case fourCC("R10b"): return ImageFormat::R10b;
    default: return ImageFormat::NoImage;
    }
}

} // namespace

PlxPlaybackImp::PlxPlaybackImp() : MediaNode(2), playbackAudioFormat(pcmFormat(AudioFormat::pcm32bit))
{
    // All four sample sizes are accepted as input because mixAudioData widens each of them to the
    // 32-bit playback format.
    for (uint32_t type : {AudioFormat::pcm8bit, AudioFormat::pcm16bit, AudioFormat::pcm24bit, AudioFormat::pcm32bit})
        mAudioFormatsIn.push_back(pcmFormat(type));
    // With all 16 channel bits on, audio that already has the output format passes through
    // mixAudioData without a copy.
    audioChannelMask = 0xFFFF;
}

PlxPlaybackImp::~PlxPlaybackImp()
{
    if (!deviceHandler)
        return;
    // The connected lambdas capture this, so the deck signals are cut before the node goes away.
    disconnectHandler();
    // The output must not call a node that is gone: a running output is stopped while the
    // node can still take the confirmation (no hub lock is held here), then the node withdraws
    // as its delegate, which the output refuses while enabled.
    if (DeviceOutput* out = output()) {
        {
            std::unique_lock<std::mutex> lock(mainMutex);
            if (!stopInProgress && isPlaying() && stopNowLocked())
                waitForStopLocked(lock);
        }
        if (out->setDelegate(nullptr) != Errors::NoError) {
            out->disable();
            out->setDelegate(nullptr);
        }
    }
}

// Both callers check deviceHandler for null first. The signal lock is held until the function
// returns, so the four connections go as one step.
void PlxPlaybackImp::disconnectHandler()
{
    auto lock = deviceHandler->lockSignals();
    prepareExportConnection.disconnect();
    inPointConnection.disconnect();
    deckAbortConnection.disconnect();
    operationCompleteConnection.disconnect();
}

// The status has its own small mutex, so it can be read with or without mainMutex held, as the
// output's callbacks do.
bool PlxPlaybackImp::checkStatus(Status s)
{
    std::lock_guard<std::mutex> g(statusMutex);
    return status == uint32_t(s);
}

void PlxPlaybackImp::changeStatus(Status s)
{
    std::lock_guard<std::mutex> g(statusMutex);
    status = uint32_t(s);
}

// Both queues are counted under one lock, so a packet on its way from pending to scheduled is
// neither missed nor counted twice.
size_t PlxPlaybackImp::queuedVideo()
{
    std::lock_guard<std::mutex> g(videoMutex);
    return videoQueue.size() + videoScheduledQueue.size();
}

size_t PlxPlaybackImp::scheduledVideo()
{
    std::lock_guard<std::mutex> g(videoMutex);
    return videoScheduledQueue.size();
}

size_t PlxPlaybackImp::queuedAudio()
{
    std::lock_guard<std::mutex> g(audioMutex);
    return audioQueue.size() + audioScheduledQueue.size();
}

// ---- device binding

void PlxPlaybackImp::setDevice(const std::shared_ptr<DeviceHandler>& handler)
{
    // A null handler is ignored and does not unbind the present device.
    if (!handler)
        return;
    postMessage(SetDeviceClockMessage::create(handler->getClock()));
    // Setting the same device again only repeats the clock message and leaves connections and
    // attachment as they are.
    if (handler == deviceHandler)
        return;
    if (deviceHandler)
        disconnectHandler();
    deviceHandler = handler;
    {
        // The four connections are made under the signal lock. A completed operation takes the
        // same path as an abort, with NoError, because both simply end the export.
        auto lock = handler->lockSignals();
        prepareExportConnection = handler->prepareExportToTape.connect([this] { onDCPrepareExportToTape(); });
        inPointConnection = handler->inPointReached.connect([this] { onDCInPointReached(); });
        deckAbortConnection = handler->deckAbort.connect([this](Errors::Error e) { onDCAbort(e); });
        operationCompleteConnection = handler->operationComplete.connect([this] { onDCAbort(Errors::NoError); });
    }
    setUpNodeInFormats();
    if (DeviceOutput* out = output())
        out->plexaSetScreenPreviewCallback(static_cast<IPlexaScreenPreviewCallback*>(previewView));
    // A newly bound device starts detached, with its deck signals blocked, until Activate or
    // ContinuePlayback attaches it.
    updateDeviceNotifications(false);
}

// Attaching disables an active output before this node becomes its delegate, then lifts the signal
// blocks. Detaching only clears outputAttached and blocks the deck signals, and the delegate stays
// set.
void PlxPlaybackImp::updateDeviceNotifications(bool attach)
{
    DeviceOutput* out = output();
    if (attach) {
        if (out && out->isActive())
            out->disable();
        outputAttached = true;
        if (out)
            out->setDelegate(this);
        // A connection stays blocked as long as one block object for it exists, so clearing the
        // list lifts the blocks of several detach calls at once.
        connectionBlocks.clear();
        return;
    }
    outputAttached = false;
    // A block applies to the connection held at this moment, which is why setDevice connects first
    // and calls this last.
    for (auto* c : {&prepareExportConnection, &inPointConnection, &deckAbortConnection, &operationCompleteConnection})
        connectionBlocks.push_back(std::make_shared<boost::signals2::shared_connection_block>(*c));
}

// Rebuilds the accepted input formats from the output's modes that match the present output
// format, one entry for each pixel format of each such mode. The list is emptied first, so without
// an output or a mode list the node offers no image format.
void PlxPlaybackImp::setUpNodeInFormats()
{
    mImageFormatsIn.clear();
    DeviceOutput* out = output();
    PlexaVideoMode::List modes;
    if (!out || out->plexaGetVideoModes(modes) != Errors::NoError)
        return;
    const ImageFormat templ = outputFormat.image;
    for (const PlexaVideoMode& mode : modes) {
        // Stereo is compared only as on or off, so two different nonzero variants match here.
        if ((mode.format.stereoMode != 0) != (outputFormat.stereoMode != 0))
            continue;
        if (!mode.format.isSamePlaybackMode(outputFormat, 0))
            continue;
        for (uint32_t code : mode.pixelFormats) {
            if (code == fourCC("hev1"))
                continue;
            // Size, field order and the other image values come from the output format, and only
            // the pixel type differs between entries.
            ImageFormat f = templ;
            f.type = ImageFormat::Formats(imageTypeForPixelFormat(code));
            mImageFormatsIn.push_back(f);
        }
    }
}

bool PlxPlaybackImp::setOutputModes()
{
    DeviceOutput* out = output();
    const bool wantVideo = outputFormat.image.type != ImageFormat::NoImage;
    const bool wantAudio = outputFormat.audio.type != AudioFormat::NoAudio;
    // When the enabled streams and the device's mode already fit, the device is left alone and not
    // set up again.
    if (videoEnabled == wantVideo && audioEnabled == wantAudio && out && out->checkMode(outputFormat))
        return true;
    if (deviceHandler && deviceHandler->setOutputMode(outputFormat) == Errors::NoError) {
        videoEnabled = wantVideo;
        audioEnabled = wantAudio;
        setUpNodeInFormats();
        return true;
    }
    // Back to the default format; the timescale and the HDR values stay.
    outputFormat.container = ClipFormat::NoContainer;
    outputFormat.frameDuration = 0;
    outputFormat.stereoMode = 0;
    outputFormat.image.type = ImageFormat::NoImage;
    outputFormat.image.width = outputFormat.image.height = 0;
    outputFormat.image.fieldOrder = 0;
    outputFormat.image.flags = 0;
    outputFormat.image.encodingParameters.clear();
    outputFormat.audio = AudioFormat();
    videoEnabled = false;
    audioEnabled = false;
    return false;
}

// Emptying the remembered picture also makes the next shown frame announce its clip again, because
// plexaScheduledFrameCompleted tests for an empty packet. The image lock is released before the
// output is asked for a black frame.
void PlxPlaybackImp::clearLastDisplayedImage(bool showBlack)
{
    {
        std::lock_guard<std::mutex> g(lastImageMutex);
        lastDisplayedPacket.reset();
        lastDisplayedClip = nullptr;
        lastDisplayedPosition = 0.0;
    }
    if (videoEnabled && showBlack)
        if (DeviceOutput* out = output())
            out->outputBlackFrame();
}

// The queues are not touched here, so a caller that was playing stops first, as the Disable
// message does.
void PlxPlaybackImp::disableOutput(bool disableDevice)
{
    if (disableDevice && deviceHandler)
        deviceHandler->disable();
    videoEnabled = false;
    audioEnabled = false;
    clearLastDisplayedImage(false);
    updateDeviceNotifications(false);
}

void PlxPlaybackImp::onDestroy()
{
    // Leaving Running first keeps newPacket and the audio render callback from handing more to the
    // output while the queues are emptied.
    changeStatus(Stopped);
    resetPlayer(true, true);
    {
        std::lock_guard<std::mutex> g(videoMutex);
        videoQueue.clear();
        videoScheduledQueue.clear();
    }
    std::lock_guard<std::mutex> g(audioMutex);
    audioQueue.clear();
    audioScheduledQueue.clear();
}

// ---- audio

uint32_t PlxPlaybackImp::getAudioQueuesSampleCount()
{
    // The caller holds audioMutex. Packets count with their full length even if the output has
    // taken part of them, and the 64-bit sum is capped rather than wrapped on return.
    uint64_t n = 0;
    for (const PacketQueue* q : {&audioQueue, &audioScheduledQueue})
        for (const auto& p : *q)
            n += p->data(-1).sampleCount;
    return uint32_t(std::min<uint64_t>(n, UINT32_MAX));
}

// Pre-rolls audio before the output starts, with audioMutex held by the caller. Normally it waits
// for half a second, which is 24000 samples at 48000 Hz. With whatIsQueued set it takes any
// amount, as doStartPlayout needs for short clips.
void PlxPlaybackImp::processAudioPacketQueue(bool whatIsQueued)
{
    DeviceOutput* out = output();
    if (!out)
        return;
    bool running = false;
    // Once the output runs, the render callback brings the audio and no pre-roll may begin.
    if (out->plexaIsScheduledPlaybackRunning(&running) == S_OK && running)
        return;
    // Packets in the scheduled queue mean that the pre-roll has already been done.
    if (!audioScheduledQueue.empty())
        return;
    if (audioQueue.empty() || (!whatIsQueued && getAudioQueuesSampleCount() < outputFormat.audio.sampleRate / 2))
        return;
    if (whatIsQueued && audioQueue.front()->data(-1).audioPacketOffset != 0)
        return; // pre-rolled already; the output took part of it

    out->plexaSetAudioCallbackEnabled(false);
    // If the pre-roll cannot begin, audio is switched off and playback goes on with video alone,
    // since canStartPlayout then no longer waits for sound.
    if (out->plexaBeginAudioPreroll() != S_OK) {
        audioEnabled = false;
        outputFormat.audio = AudioFormat();
        return;
    }
    scheduleAudioPackets();
    out->plexaEndAudioPreroll();
    out->plexaSetAudioCallbackEnabled(true);
}

// Hands over pending packets until the queue is empty or the output takes less than it was
// offered. The caller holds audioMutex, which also protects the shared mixBuffer.
void PlxPlaybackImp::scheduleAudioPackets()
{
    DeviceOutput* out = output();
    if (!out)
        return;
    while (!audioQueue.empty()) {
        std::shared_ptr<MediaPacket> p = audioQueue.front();
        MediaData& d = p->data(-1);
        void* data = nullptr;
        unsigned frames = 0;
        long long offset = 0;
        d.getAudioPacketParameters(data, frames, offset);
        const int r = mixAudioData(d.format.audio, data, frames);
        // mixAudioData returns 1 without looking at the pointer, so a packet with no data is
        // caught here. The packet stays at the front of the queue.
        if (r < 0 || (r == 1 && !data)) {
            d.clearAudioPacketOffset();
            return;
        }
        unsigned taken = 0;
        void* block = r == 1 ? data : mixBuffer->data;
        if (out->plexaScheduleAudioSamples(block, frames, d.time.value + offset, d.time.timescale, &taken) != S_OK) {
            d.clearAudioPacketOffset();
            return;
        }
        // The output is full for now. If it took 1000 of 1600 frames, the packet stays in front
        // with its offset moved on by 1000, and the next call offers the other 600.
        if (taken < frames) {
            d.addToAudioPacketOffset(taken);
            return;
        }
        // Only a packet that was taken whole moves on. It stays in the scheduled queue until its
        // time has passed, so that rescheduleAudio can send it again.
        d.clearAudioPacketOffset();
        audioQueue.pop_front();
        audioScheduledQueue.push_back(p);
    }
}

namespace {

// 24-bit samples (little-endian, or big-endian when swapped) into 32-bit slots, the channels
// outside the mask silent.
void processChunk24(unsigned frames, const uint8_t* source, unsigned sourceChannels, int32_t* destination,
                    unsigned destinationChannels, uint16_t mask, bool swapped)
{
    if (frames == 0 || destinationChannels == 0)
        return;
    // Picks the index of the high and low byte, while the middle one stays in place. Little-endian
    // bytes 56 34 12 (hex) become 0x12345600, with the sample in the upper 24 bits.
    const int hi = swapped ? 0 : 2, lo = swapped ? 2 : 0;
    for (unsigned f = 0; f < frames; ++f) {
        for (unsigned j = 0; j < destinationChannels; ++j) {
            // The mask has 16 bits, so a channel past the sixteenth, like one the source lacks,
            // comes out silent.
            if (j < sourceChannels && j < 16 && (mask & (1u << j))) {
                const uint8_t* b = source + 3 * j;
                destination[j] = int32_t((uint32_t(b[hi]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[lo]) << 8));
            } else {
                destination[j] = 0;
            }
        }
        // Each side steps by its own channel count, so source channels beyond the destination's
        // are skipped.
        source += 3 * sourceChannels;
        destination += destinationChannels;
    }
}

} // namespace

void PlxPlaybackImp::process_chunk_24(unsigned frames, const uint8_t* source, unsigned sourceChannels,
                                      int32_t* destination, unsigned destinationChannels, uint16_t mask)
{
    processChunk24(frames, source, sourceChannels, destination, destinationChannels, mask, false);
}

void PlxPlaybackImp::process_chunk_24_swap_bytes(unsigned frames, const uint8_t* source, unsigned sourceChannels,
                                                 int32_t* destination, unsigned destinationChannels, uint16_t mask)
{
    processChunk24(frames, source, sourceChannels, destination, destinationChannels, mask, true);
}

// Returns 1 if the data can go to the output as it is, 0 if a converted copy lies in mixBuffer,
// and -1 if it cannot be converted. The next call overwrites mixBuffer, so the caller uses it at
// once and holds audioMutex meanwhile.
int PlxPlaybackImp::mixAudioData(const AudioFormat& format, void* data, unsigned frames)
{
    const AudioFormat& o = outputFormat.audio;
    const unsigned oc = std::min<unsigned>(o.channels, 16);
    const uint16_t mask = audioChannelMask;
    // One bit for each output channel, so 3 for stereo. If one of these channels is muted the data
    // must be copied, because the original still holds its sound.
    const uint16_t needed = uint16_t(oc >= 16 ? 0xFFFF : ((1u << oc) - 1));
    if (format.type == o.type && format.channels == o.channels && format.sampleRate == o.sampleRate
        && format.bigEndian == o.bigEndian && (mask & needed) == needed)
        return 1;
    const uint32_t bps = AudioFormat::bytesPerSample(format.type);
    if (bps == 0)
        return -1;
    // Each output sample takes 4 bytes whatever the input size, so 1600 frames of 16 channels need
    // 102400 bytes. The product is formed in 64 bits so that the limit check sees its true value.
    const uint64_t bytes = uint64_t(frames) * oc * 4;
    if (bytes > UINT32_MAX)
        return -1;
    // The buffer is kept between calls and replaced only when a larger one is needed.
    if (!mixBuffer || mixBuffer->size < bytes) {
        mixBuffer = bytes ? MallocBuffer::alloc(bytes) : mixBuffer;
        if (!mixBuffer || !mixBuffer->data || mixBuffer->size < bytes)
            mixBuffer = nullptr;
    }
    if (!mixBuffer)
        return -1;
    if (!data && frames)
        return -1;
    const unsigned ic = format.channels;
    // Byte order is judged against the output's, so equal orders need no swap.
    const bool swapped = format.bigEndian != o.bigEndian;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    int32_t* outp = reinterpret_cast<int32_t*>(mixBuffer->data);
    if (format.type == AudioFormat::pcm24bit) {
        if (swapped)
            process_chunk_24_swap_bytes(frames, in, ic, outp, oc, mask);
        else
            process_chunk_24(frames, in, ic, outp, oc, mask);
        return 0;
    }
    for (unsigned f = 0; f < frames; ++f) {
        const uint16_t m = audioChannelMask;
        for (unsigned j = 0; j < oc; ++j) {
            int32_t v = 0;
            if (j < ic && (m & (1u << j))) {
                const uint8_t* b = in + size_t(j) * bps;
                switch (format.type) {
                // Narrow samples go into the top bits so that loudness is kept, for example 0x40
                // becomes 0x40000000.
                case AudioFormat::pcm8bit: v = int32_t(uint32_t(b[0]) << 24); break;
                case AudioFormat::pcm16bit: {
                    uint16_t s;
                    // memcpy is used because the source address need not be aligned for the sample
                    // type. A 16-bit 0x1234 ends up as 0x12340000.
                    std::memcpy(&s, b, 2);
                    if (swapped)
                        s = uint16_t((s >> 8) | (s << 8));
                    v = int32_t(uint32_t(s) << 16);
                    break;
                }
                default: {
                    uint32_t s;
                    std::memcpy(&s, b, 4);
                    if (swapped)
                        s = __builtin_bswap32(s);
                    v = int32_t(s);
                    break;
                }
                }
            }
            outp[j] = v;
        }
        in += size_t(ic) * bps;
        outp += oc;
    }
    return 0;
}

// Sends the audio again after a change of the channel mask, so that the change is heard about a
// quarter of a second later and not only once the buffered sound has run out.
void PlxPlaybackImp::rescheduleAudio()
{
    if (!audioEnabled)
        return;
    std::lock_guard<std::mutex> main(mainMutex);
    std::lock_guard<std::mutex> g(audioMutex);
    DeviceOutput* out = output();
    const long long rate = outputFormat.audio.sampleRate;
    int64_t now = 0;
    if (!out || rate == 0 || out->plexaGetScheduledStreamTime(rate, &now, nullptr) != S_OK)
        return;
    // Pending packets join the end of the scheduled ones, so a single pass covers all the audio in
    // time order.
    while (!audioQueue.empty()) {
        audioScheduledQueue.push_back(audioQueue.front());
        audioQueue.pop_front();
    }
    // The new audio starts a quarter of a second ahead of the output's clock. At 48000 Hz and a
    // clock of 96000 the target is 108000.
    const long long target = static_cast<long long>(0.25 * double(rate) + double(now));
    for (size_t i = 0; i < audioScheduledQueue.size(); ++i) {
        std::shared_ptr<MediaPacket> p = audioScheduledQueue[i];
        MediaData& d = p->data(-1);
        d.clearAudioPacketOffset();
        const long long T = d.time.timescale, S = d.time.value, R = d.format.audio.sampleRate;
        const long long targetT = T == rate ? target : static_cast<long long>(double(T) * double(target) / double(rate));
        if (S < targetT) {
            // A packet that ends before the target is passed over, since its old version plays
            // out.
            if (S + d.getSampleLength(T) < targetT)
                continue;
            const long long targetR =
                R == rate ? target : static_cast<long long>(double(R) * double(target) / double(rate));
            const long long startR = T == R ? S : static_cast<long long>(double(S) * double(R) / double(T));
            // The packet spans the target, so its first part is skipped, counted in its own sample
            // rate. With everything at 48000, a start of 107200 and a target of 108000 skip 800
            // samples.
            d.addToAudioPacketOffset(uint32_t(targetR - startR));
        }
        void* data = nullptr;
        unsigned frames = 0;
        long long offset = 0;
        d.getAudioPacketParameters(data, frames, offset);
        if (offset > d.sampleCount) {
            d.clearAudioPacketOffset();
            continue;
        }
        const int r = mixAudioData(d.format.audio, data, frames);
        if (r < 0)
            break;
        unsigned taken = 0;
        void* block = r == 1 ? data : mixBuffer->data;
        if (out->plexaScheduleAudioSamples(block, frames, S + offset, T, &taken) != S_OK) {
            d.clearAudioPacketOffset();
            break;
        }
        // The packet was taken whole and keeps its place in the scheduled queue.
        if (taken >= frames) {
            d.clearAudioPacketOffset();
            continue;
        }
        d.addToAudioPacketOffset(taken);
        // Everything from p on goes back to the pending queue; p keeps its offset.
        while (!audioScheduledQueue.empty()) {
            std::shared_ptr<MediaPacket> back = audioScheduledQueue.back();
            audioScheduledQueue.pop_back();
            // The packets behind p start again from their beginning, because none of their new
            // data has been handed over.
            if (back->scheduleId != p->scheduleId)
                back->data(-1).clearAudioPacketOffset();
            audioQueue.push_front(back);
            if (back == p)
                break;
        }
        break;
    }
}

HRESULT PlxPlaybackImp::plexaRenderAudioSamples(bool)
{
    // This callback does not take mainMutex. The atomic stop flag is what keeps it from feeding an
    // output that is being stopped.
    if (checkStatus(Running) && !stopInProgress) {
        std::lock_guard<std::mutex> g(audioMutex);
        scheduleAudioPackets();
    }
    return S_OK;
}

// Applies two separate filters. A time with a nonzero timescale drops scheduled packets that have
// ended by then, and a nonzero gen filters both queues by generation. Passing zero switches either
// one off. It locks audioMutex itself, so the caller must not hold it.
void PlxPlaybackImp::cleanUpAudioQueue(MediaTime time, uint32_t gen)
{
    std::lock_guard<std::mutex> g(audioMutex);
    if (time.timescale != 0)
        while (!audioScheduledQueue.empty()) {
            MediaData& d = audioScheduledQueue.front()->data(-1);
            // Audio goes by its end, so a packet that is still sounding at this time stays.
            if (convertTime(time, d.time.timescale) < d.getEndTime().value)
                break;
            audioScheduledQueue.pop_front();
        }
    if (gen != 0) {
        filterByGeneration(audioScheduledQueue, gen);
        filterByGeneration(audioQueue, gen);
    }
}

bool PlxPlaybackImp::activateAudioCallback(bool on)
{
    DeviceOutput* out = output();
    return out && out->plexaSetAudioCallbackEnabled(on) == Errors::NoError;
}

// ---- intake and playout

void PlxPlaybackImp::newPacket(std::shared_ptr<MediaPacket> packet)
{
    if (!packet)
        return;
    std::lock_guard<std::mutex> main(mainMutex);
    // Packets made before the last seek or restart may still arrive, and their lower generation
    // number gives them away.
    if (packet->generation < generation)
        return;
    const bool playing = checkStatus(Running);
    if ((packet->flags & kVideoPacket) && videoEnabled) {
        // A seek frame is shown at once and only while not playing. During playback it is ignored,
        // since showing it would also clear the queues.
        if (packet->metaData.seekFrame) {
            if (!playing)
                processSeekFrame(packet);
        } else {
            std::lock_guard<std::mutex> g(videoMutex);
            videoQueue.push_back(packet);
            // Before playback the packet only waits in the queue, and continuePlayback schedules
            // it later.
            if (playing && !stopInProgress)
                processVideoPacketQueue();
        }
        if (packet->metaData.endOfClip)
            postMessageAsync(MessageType::EndOfClip);
    }
    if (packet->flags & kAudioPacket) {
        if (packet->data(-1).isFailed()) {
            // Failed audio switches the stream off, so canStartPlayout does not wait for sound
            // that will not come.
            audioEnabled = false;
        } else if (audioEnabled) {
            std::lock_guard<std::mutex> g(audioMutex);
            audioQueue.push_back(packet);
            if (playing && !stopInProgress) {
                processAudioPacketQueue();
                // Audio that comes only after a clip's end started playout without any: handed
                // over now, and the render callback (otherwise enabled by the pre-roll) brings the rest.
                if (audioScheduledQueue.empty() && isPlaying()) {
                    scheduleAudioPackets();
                    if (!audioScheduledQueue.empty())
                        activateAudioCallback(true);
                }
            }
        }
    }
    // Any packet can be the one that completes the required amount, so the test runs after each.
    // The queue locks are free again by now, which canStartPlayout needs.
    if (playing && !stopInProgress && !isPlaying() && canStartPlayout())
        doStartPlayout();
}

// Fields are swapped only if both sides are interlaced and differ, such as an upper-first picture
// on a lower-first output. A progressive side on either end means no swap.
bool PlxPlaybackImp::swapFields(const std::shared_ptr<MediaPacket>& packet) const
{
    const uint32_t a = packet->data(-1).format.image.fieldOrder, b = outputFormat.image.fieldOrder;
    return interlaced(a) && interlaced(b) && a != b;
}

// Shows a single picture directly, outside the schedule, and remembers it for redisplay and frame
// grabs. Everything queued belongs to the old position, so the queues are emptied afterwards.
void PlxPlaybackImp::processSeekFrame(const std::shared_ptr<MediaPacket>& packet)
{
    DeviceOutput* out = output();
    auto* wrapper = new PlexaVideoFrameWrapper(packet, swapFields(packet), -1);
    if (out)
        out->plexaDisplayVideoFrameSync(wrapper);
    {
        std::lock_guard<std::mutex> g(lastImageMutex);
        if (!lastDisplayedPacket || packet->metaData.clip)
            postMessageAsync(ClipFrameShownMessage::create(packet->metaData.clip));
        lastDisplayedPacket = MediaPacket::createCopy(packet);
        if (packet->metaData.timeLine)
            lastDisplayedPosition = packet->metaData.timeLine->seekPosFromTime(packet->data(-1).time);
        // The remembered copy lets go of its clip and time line so that it does not keep them
        // alive. The position was worked out before, while the time line was still at hand.
        lastDisplayedPacket->metaData.clip.reset();
        lastDisplayedPacket->metaData.timeLine.reset();
    }
    // Gives up this function's own reference. Under COM counting, an output that still needs the
    // frame holds another.
    wrapper->Release();
    {
        std::lock_guard<std::mutex> a(audioMutex);
        std::lock_guard<std::mutex> v(videoMutex);
        videoQueue.clear();
        videoScheduledQueue.clear();
        audioQueue.clear();
        audioScheduledQueue.clear();
    }
    // The stop time moves to the shown picture, and later clean-ups trim the queues up to it.
    stopTime = packet->data(-1).time;
    postMessageAsync(MessageType::SeekFrameShown, stopTime);
}

// The caller holds videoMutex. The pending queue is emptied in the end, so a packet that
// processVideoPacket refuses is dropped and not tried again.
void PlxPlaybackImp::processVideoPacketQueue()
{
    for (const auto& p : videoQueue)
        if (processVideoPacket(p))
            videoScheduledQueue.push_back(p);
    videoQueue.clear();
}

// Returns false for a failed stream, an image type without a driver code, a missing output or a
// frame the driver rejects.
bool PlxPlaybackImp::processVideoPacket(const std::shared_ptr<MediaPacket>& packet)
{
    if (packet->streamFailedAny())
        return false;
    MediaData& d = packet->data(-1);
    if (PlexaVideoMode::MLToVynPixelFormat(ImageFormat::Formats(d.format.image.type)) == 0)
        return false;
    DeviceOutput* out = output();
    if (!out)
        return false;
    auto* wrapper = new PlexaVideoFrameWrapper(packet, swapFields(packet), -1);
    const HRESULT r = out->plexaScheduleVideoFrame(wrapper, d.time.value, d.sampleLength, d.time.timescale);
    wrapper->Release();
    return r >= 0;
}

// Decides whether enough is scheduled for the output's clock to start without running dry at once.
// It takes the video and audio locks one after the other, so the caller must hold neither.
bool PlxPlaybackImp::canStartPlayout()
{
    std::shared_ptr<MediaPacket> first, last;
    {
        std::lock_guard<std::mutex> g(videoMutex);
        // During an export to tape the deck decides the moment, and onDCInPointReached starts the
        // output.
        if (videoScheduledQueue.empty() || exportToTape)
            return false;
        first = videoScheduledQueue.front();
        last = videoScheduledQueue.back();
    }
    MediaData& fd = first->data(-1);
    // The default asks for about half a second of video. A frame of 1001/30000 lasts 33 ms after
    // truncation, and 500 / 33 gives 15 frames.
    const long long d = fd.format.frameDuration, t = fd.format.frameDurationScale;
    const long long durationMs =
        t == 1000 ? d : (t != 0 ? static_cast<long long>(double(d) * 1000.0 / double(t)) : 0);
    long long required;
    if (durationMs <= 0)
        required = 0; // no usable frame length: start with what is scheduled
    else if (first->metaData.clip)
        required = first->metaData.clip->getPlaybackThreshold(false);
    else
        required = 500 / durationMs;
    // Nothing more will come after the clip's last packet, so waiting for further video or audio
    // would only block short clips.
    if (last->metaData.endOfClip)
        return true;
    if (stopScheduled)
        required = 0;
    if (audioEnabled) {
        uint32_t count;
        {
            std::lock_guard<std::mutex> g(audioMutex);
            count = getAudioQueuesSampleCount();
        }
        // Half a second of audio is needed as well, or just some audio if a stop is already
        // scheduled.
        if (stopScheduled ? count == 0 : count < outputFormat.audio.sampleRate / 2)
            return false;
    }
    if (required == 0)
        return true;
    MediaData& ld = last->data(-1);
    const long long lt = ld.time.timescale;
    // The span runs from the start of the first frame to the start of the last, so 16 scheduled
    // frames count as 15.
    const long long span = ld.time.value - convertTime(fd.time, lt);
    long long frames;
    // Here d cannot be 0, because a frame length of zero has set required to 0 and returned above.
    if (lt == t)
        frames = span / d;
    else if (float(lt) / 1001.0f > float(t) / float(d) - 0.01f && float(lt) / 1001.0f < float(t) / float(d) + 0.01f)
        frames = span / 1001;
    else
        frames = (d * lt) != 0 ? span * t / (d * lt) : 0;
    return frames >= required;
}

// Starts the output's clock at the time of the first scheduled frame, so that this frame is due at
// once. The caller holds mainMutex. With nothing scheduled it returns S_OK without starting.
HRESULT PlxPlaybackImp::doStartPlayout()
{
    MediaTime start;
    {
        std::lock_guard<std::mutex> g(videoMutex);
        if (videoScheduledQueue.empty())
            return S_OK;
        start = videoScheduledQueue.front()->data(-1).time;
    }
    DeviceOutput* out = output();
    if (!out)
        return E_FAIL;
    // Audio short of the pre-roll amount (a clip under half a second) is pre-rolled now: once the
    // output runs, only the render callback that the pre-roll enables brings audio to it.
    if (audioEnabled) {
        std::lock_guard<std::mutex> g(audioMutex);
        processAudioPacketQueue(true);
    }
    const HRESULT r = out->plexaStartScheduledPlayback(start.value, start.timescale, 1.0);
    if (r == S_OK) {
        postMessageAsync(MessageType::PlayoutStarted);
        // A stop still marked as scheduled is put to the output again, because scheduleStopLocked
        // acts only while the output runs.
        if (stopScheduled)
            scheduleStopLocked(scheduledStopTime);
    }
    return r;
}

// Starts or resumes playback from what the queues still hold. Scheduled packets of the present
// generation become pending again, and then audio and video are scheduled anew.
void PlxPlaybackImp::continuePlayback()
{
    std::lock_guard<std::mutex> main(mainMutex);
    MediaTime first(0, 0);
    {
        std::lock_guard<std::mutex> g(videoMutex);
        // Walking backwards and pushing to the front keeps the order. Scheduled A, B and pending C
        // become A, B, C.
        for (auto it = videoScheduledQueue.rbegin(); it != videoScheduledQueue.rend(); ++it)
            if ((*it)->generation == generation)
                videoQueue.push_front(*it);
        videoScheduledQueue.clear();
        if (!videoQueue.empty())
            first = videoQueue.front()->data(-1).time;
    }
    {
        std::lock_guard<std::mutex> g(audioMutex);
        for (auto it = audioScheduledQueue.rbegin(); it != audioScheduledQueue.rend(); ++it)
            if ((*it)->generation == generation)
                audioQueue.push_front(*it);
        audioScheduledQueue.clear();
        // The output gets this audio from the beginning again, so earlier part-taken offsets no
        // longer apply.
        for (auto& p : audioQueue)
            p->data(-1).clearAudioPacketOffset();
        // Audio that ends before the first picture is dropped. Without any video the time stays
        // unset and all audio is kept.
        if (first.timescale != 0)
            while (!audioQueue.empty()) {
                MediaData& d = audioQueue.front()->data(-1);
                if (d.getEndTime().value > convertTime(first, d.time.timescale))
                    break;
                audioQueue.pop_front();
            }
    }
    // Running must be set before the pre-roll switches the render callback on, since that callback
    // does nothing in another state.
    changeStatus(Running);
    {
        std::lock_guard<std::mutex> g(audioMutex);
        processAudioPacketQueue();
    }
    {
        std::lock_guard<std::mutex> g(videoMutex);
        processVideoPacketQueue();
    }
    // If there is too little to start with, newPacket makes the same test as more packets arrive.
    if (!isPlaying() && canStartPlayout())
        doStartPlayout();
}

// Asks the output itself. The Running status can be set earlier, while packets are still being
// gathered and the output's clock stands.
bool PlxPlaybackImp::isPlaying()
{
    DeviceOutput* out = output();
    bool running = false;
    return out && out->plexaIsScheduledPlaybackRunning(&running) == S_OK && running;
}

// ---- stopping

bool PlxPlaybackImp::isStopping(bool scheduledOnly) const
{
    return scheduledOnly ? stopInProgress && stopScheduled : bool(stopInProgress);
}

void PlxPlaybackImp::setStopInProgressLocked(bool on)
{
    // Waiters are woken only when the flag really falls, so clearing it twice has no effect.
    const bool was = stopInProgress.exchange(on);
    if (was && !on)
        stopCondition.notify_all();
}

// The wait releases mainMutex, which plexaScheduledPlaybackHasStopped needs to report the stop.
// The deadline is fixed once, so early wake-ups do not extend it.
void PlxPlaybackImp::waitForStopLocked(std::unique_lock<std::mutex>& lock)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitLimitMs);
    while (stopInProgress) {
        // The flag is tested again after a timeout because the confirmation may have come in just
        // as the time ran out. If not, the stop is completed here.
        if (stopCondition.wait_until(lock, deadline) == std::cv_status::timeout && stopInProgress) {
            logLine("playback: the output did not confirm the stop within %d ms; taken as stopped", kStopWaitLimitMs);
            completeStopLocked();
        }
    }
}

// Asks the output to stop at once and notes the time it reports. True means only that the stop is
// under way, and completeStopLocked finishes it once it is confirmed.
bool PlxPlaybackImp::stopNowLocked()
{
    DeviceOutput* out = output();
    // The flag goes up before the call so that the render callback, which runs without mainMutex,
    // hands over no more audio.
    setStopInProgressLocked(true);
    int64_t actual = 0;
    if (!out || out->plexaStopScheduledPlayback(0, &actual, outputFormat.frameDurationScale) != S_OK) {
        setStopInProgressLocked(false);
        return false;
    }
    stopTime = MediaTime(actual, outputFormat.frameDurationScale);
    return true;
}

void PlxPlaybackImp::stopPlayback()
{
    std::unique_lock<std::mutex> lock(mainMutex);
    if (!checkStatus(Running))
        return;
    // Another caller has already asked for the stop, so this one only waits for its end.
    if (stopInProgress) {
        waitForStopLocked(lock);
        return;
    }
    // The node is Running but the output's clock is not, so no confirmation will come. The
    // clean-up and the stop message are done here instead.
    if (!isPlaying()) {
        changeStatus(Stopped);
        bool scheduled = false;
        if (!stopInProgress && stopScheduled) {
            stopScheduled = false;
            scheduledStopTime = MediaTime(0, 0);
            scheduled = true;
        }
        cleanUpAudioQueue(stopTime, generation);
        cleanUpVideoQueue(stopTime, generation);
        postMessageAsync(PlaybackStoppedMessage::create(scheduled, stopTime));
        return;
    }
    if (stopNowLocked())
        waitForStopLocked(lock);
}

void PlxPlaybackImp::waitForStop()
{
    std::unique_lock<std::mutex> lock(mainMutex);
    waitForStopLocked(lock);
}

// Lets the output stop at a given time, and does nothing if it is not running. A time value of 0
// does not count as a scheduled stop and sets no mark.
void PlxPlaybackImp::scheduleStopLocked(MediaTime time)
{
    if (!isPlaying())
        return;
    if (time.value != 0) {
        stopScheduled = true;
        scheduledStopTime = time;
    }
    int64_t actual = 0;
    DeviceOutput* out = output();
    // If the output refuses, the mark is taken back, so the end of playback is not reported as
    // scheduled.
    if (out->plexaStopScheduledPlayback(time.value, &actual, time.timescale) != S_OK)
        stopScheduled = false;
    else
        stopTime = MediaTime(actual, time.timescale);
}

void PlxPlaybackImp::completeStopLocked()
{
    changeStatus(Stopped);
    bool scheduled = false;
    // Must be read before the flag is cleared below. An immediate stop in progress is reported as
    // not scheduled, even if a scheduled one was pending too.
    if (!stopInProgress && stopScheduled) {
        stopScheduled = false;
        scheduledStopTime = MediaTime(0, 0);
        scheduled = true;
    }
    cleanUpAudioQueue(stopTime, generation);
    cleanUpVideoQueue(stopTime, generation);
    // Waiters are released only after the status and the queues are settled, so they find the stop
    // complete.
    setStopInProgressLocked(false);
    stopScheduled = false;
    postMessageAsync(PlaybackStoppedMessage::create(scheduled, stopTime));
}

HRESULT PlxPlaybackImp::plexaScheduledPlaybackHasStopped()
{
    std::lock_guard<std::mutex> main(mainMutex);
    completeStopLocked();
    return S_OK;
}

// Called by the output for each frame it is done with. Results 0 and 1 make the picture the last
// displayed one, 1 and 2 can start the drop handling, and 3 trims the queues by the stop time
// rather than the frame's own.
HRESULT PlxPlaybackImp::plexaScheduledFrameCompleted(IPlexaVideoFrame* frame, unsigned result)
{
    auto* wrapper = dynamic_cast<PlexaVideoFrameWrapper*>(frame);
    if (!wrapper || !wrapper->packet())
        return S_OK;
    const std::shared_ptr<MediaPacket> p = wrapper->packet();
    const MediaTime start = p->data(-1).time;
    if (result == 0 || result == 1) {
        // The picture is remembered before the generation test, so a frame of an older generation
        // that reached the screen is still the one redisplayed or grabbed.
        std::lock_guard<std::mutex> g(lastImageMutex);
        // Asynchronously: a member answering synchronously (a frame grab) would need this lock.
        if (!lastDisplayedPacket || lastDisplayedClip != p->metaData.clip.get())
            postMessageAsync(ClipFrameShownMessage::create(p->metaData.clip));
        lastDisplayedPacket = MediaPacket::createCopy(p);
        if (p->metaData.timeLine)
            lastDisplayedPosition = p->metaData.timeLine->seekPosFromTime(start);
        lastDisplayedClip = p->metaData.clip.get();
        lastDisplayedPacket->metaData.clip.reset();
        lastDisplayedPacket->metaData.timeLine.reset();
    }
    std::lock_guard<std::mutex> main(mainMutex);
    if (p->generation < generation)
        return S_OK;
    if (result == 3) {
        cleanUpVideoQueue(stopTime, 0);
        cleanUpAudioQueue(stopTime, 0);
        return S_OK;
    }
    cleanUpVideoQueue(start, 0);
    cleanUpAudioQueue(start, 0);
    if ((result == 1 || result == 2) && dropFramePolicy && !exportToTape && checkStatus(Running) && !stopInProgress
        && p->metaData.timeLine) {
        int64_t now = 0;
        bool valid = false;
        // Without a valid hub time the position is -1, and handleFrameDropped then skips its stop
        // and seek.
        const double position =
            getHubTime(kDefaultTimescale, now, valid) != Errors::NoError ? -1.0
                                                                         : p->metaData.timeLine->seekPosFromTime(start);
        // The stop is only asked for here. Its confirmation needs mainMutex, which this callback
        // holds, so the waiting is left to handleFrameDropped.
        stopNowLocked();
        postMessageAsync(FrameDroppedMessage::create(position));
    }
    return S_OK;
}

// Second half of the drop handling, run from the message. It waits for the stop, then stops the
// hub and seeks back to the dropped position. The device handler is told in every case, even when
// no resync takes place.
void PlxPlaybackImp::handleFrameDropped(double position)
{
    if (dropFramePolicy && !exportToTape && position >= 0) {
        {
            // The lock ends with this block because the Stop message below can lead back to
            // stopPlayback, which takes mainMutex itself.
            std::unique_lock<std::mutex> lock(mainMutex);
            if (checkStatus(Running))
                waitForStopLocked(lock);
        }
        postMessage(MessageType::Stop);
        postMessage(SeekMessage::create(position));
        bool frames;
        {
            std::lock_guard<std::mutex> g(videoMutex);
            frames = !videoScheduledQueue.empty();
        }
        postMessageAsync(frames ? MessageType::ResyncFlagged : MessageType::ResyncUnflagged);
    }
    if (deviceHandler)
        deviceHandler->onFrameDropped();
}

// Works like cleanUpAudioQueue but goes by a frame's start, so a completed frame removes itself.
// With frames at 0, 1001 and 2002, a time of 1001 leaves only 2002.
void PlxPlaybackImp::cleanUpVideoQueue(MediaTime time, uint32_t gen)
{
    std::lock_guard<std::mutex> g(videoMutex);
    if (time.timescale != 0)
        while (!videoScheduledQueue.empty()) {
            const MediaTime& front = videoScheduledQueue.front()->data(-1).time;
            if (convertTime(time, front.timescale) < front.value)
                break;
            videoScheduledQueue.pop_front();
        }
    if (gen != 0) {
        filterByGeneration(videoScheduledQueue, gen);
        filterByGeneration(videoQueue, gen);
    }
}

void PlxPlaybackImp::newGeneration(uint32_t sequence)
{
    if (checkStatus(Running)) {
        // Called without mainMutex, because stopPlayback locks it and may have to wait for the
        // output.
        stopPlayback();
        {
            std::lock_guard<std::mutex> main(mainMutex);
            stopScheduled = false;
            scheduledStopTime = MediaTime(0, 0);
        }
        cleanUpAudioQueue(stopTime, generation);
        cleanUpVideoQueue(stopTime, generation);
    }
    std::lock_guard<std::mutex> main(mainMutex);
    // The number changes under mainMutex, so newPacket either sees the new value or has its packet
    // filtered out just below.
    generation = sequence;
    cleanUpVideoQueue(MediaTime(0, 0), sequence);
    cleanUpAudioQueue(MediaTime(0, 0), sequence);
}

// Either empties all four queues or only trims them by stop time and generation. The trimming
// functions lock for themselves, so no queue lock is held when they are called.
void PlxPlaybackImp::resetPlayer(bool clearScheduledStop, bool clearQueues)
{
    if (clearScheduledStop) {
        stopScheduled = false;
        scheduledStopTime = MediaTime(0, 0);
    }
    if (clearQueues) {
        std::lock_guard<std::mutex> a(audioMutex);
        std::lock_guard<std::mutex> v(videoMutex);
        audioScheduledQueue.clear();
        audioQueue.clear();
        videoScheduledQueue.clear();
        videoQueue.clear();
        return;
    }
    cleanUpAudioQueue(stopTime, generation);
    cleanUpVideoQueue(stopTime, generation);
}

// ---- messages

bool PlxPlaybackImp::processMessage(std::shared_ptr<Message> message)
{
    if (!message)
        return false;
    // Read once for the whole message, so a stop within a case does not change this value.
    const bool playing = checkStatus(Running);
    switch (message->type) {
    case MessageType::Activate:
        clearLastDisplayedImage(true);
        // An output that is already playing for this node is left alone, since attaching again
        // would disable it.
        if (!(playing && outputAttached) && deviceHandler) {
            updateDeviceNotifications(true);
            setOutputModes();
        }
        break;
    case MessageType::SetAudioChannelMask: {
        const uint16_t mask = static_cast<SetAudioChannelMaskMessage*>(message.get())->param;
        // The mask is written under audioMutex because the mixing reads it there. That lock must
        // be free again before rescheduleAudio, which takes mainMutex and then audioMutex.
        if (mask != audioChannelMask) {
            {
                std::lock_guard<std::mutex> g(audioMutex);
                audioChannelMask = mask;
            }
            if (playing)
                rescheduleAudio();
        }
        break;
    }
    case MessageType::GrabFrame: {
        auto* m = static_cast<GrabFrameMessage*>(message.get());
        std::shared_ptr<MediaPacket> copy;
        {
            // Only the copy is made under the lock. Writing the image file afterwards does not
            // hold up the frame callback, which needs the same lock.
            std::lock_guard<std::mutex> g(lastImageMutex);
            if (lastDisplayedPacket)
                copy = MediaPacket::createCopy(lastDisplayedPacket);
        }
        if (copy)
            MediaPacket::saveImageAsTGA(copy, m->param1.c_str(), widePath(m->param2));
        break;
    }
    case MessageType::UpdateTimeLine:
        clearLastDisplayedImage(static_cast<UpdateTimeLineMessage*>(message.get())->param.empty());
        break;
    case MessageType::ContinuePlayback:
        if (outputAttached) {
            continuePlayback();
        } else if (deviceHandler) {
            updateDeviceNotifications(true);
            // Playback goes on only if the device accepts the output format.
            if (setOutputModes())
                continuePlayback();
        }
        break;
    case MessageType::StopPlayback: stopPlayback(); break;
    case MessageType::WaitForStop: waitForStop(); break;
    case MessageType::TimeLineChanged:
        onTimeLineChanged(static_cast<TimeLineChangedMessage*>(message.get())->param);
        break;
    case MessageType::DeviceModeChanged: {
        auto* m = static_cast<DeviceModeChangedMessage*>(message.get());
        onDeviceModeChanged(m->param1, m->param2);
        break;
    }
    case MessageType::SetPreview:
        previewView = static_cast<SetPreviewMessage*>(message.get())->param;
        if (DeviceOutput* out = output())
            out->plexaSetScreenPreviewCallback(static_cast<IPlexaScreenPreviewCallback*>(previewView));
        break;
    case MessageType::NewGeneration: {
        auto* m = static_cast<NewGenerationMessage*>(message.get());
        if (!m->param2)
            newGeneration(m->param1);
        break;
    }
    case MessageType::ClipEnded: {
        // scheduleStopLocked expects mainMutex to be held.
        std::lock_guard<std::mutex> main(mainMutex);
        scheduleStopLocked(static_cast<ClipEndedMessage*>(message.get())->time);
        break;
    }
    case MessageType::FrameDropped:
        handleFrameDropped(static_cast<FrameDroppedMessage*>(message.get())->param);
        break;
    case MessageType::SetDropFramePolicy:
        dropFramePolicy = static_cast<SetDropFramePolicyMessage*>(message.get())->param;
        break;
    case MessageType::FrameRedisplay:
        // The picture comes back through a seek to its remembered position, not from the kept
        // copy. This is done only while stopped, as a seek would disturb playback.
        if (checkStatus(Stopped) && videoEnabled) {
            std::lock_guard<std::mutex> g(lastImageMutex);
            if (lastDisplayedPacket)
                postMessageAsync(SeekMessage::create(lastDisplayedPosition));
        }
        break;
    case MessageType::SetDevices:
        // The old device is stopped before the switch, while output() still leads to it.
        if (playing)
            stopPlayback();
        setDevice(static_cast<SetDevicesMessage*>(message.get())->param2);
        break;
    case MessageType::Disable:
        if (playing || outputAttached) {
            stopPlayback();
            disableOutput(true);
        } else {
            clearLastDisplayedImage(false);
        }
        break;
    default: break;
    }
    return false;
}

// Takes over the format of a changed time line. If playback runs and the new format fits the
// present one, the output and the queues stay untouched and playback continues.
void PlxPlaybackImp::onTimeLineChanged(const std::shared_ptr<TimeLine>& timeline)
{
    if (!timeline)
        return;
    clearLastDisplayedImage(timeline->empty());
    ClipFormat f = timeline->getFormat();
    f.image.type = ImageFormat::Anything;
    // Audio leaves the node in one fixed format whatever the time line has, because mixAudioData
    // converts each packet to it.
    if (f.audio.type != AudioFormat::NoAudio)
        f.audio = playbackAudioFormat;
    const AudioFormat& a = outputFormat.audio;
    if (checkStatus(Running) && f.audio.type == a.type && f.audio.channels == a.channels
        && f.audio.sampleRate == a.sampleRate && f.audio.bigEndian == a.bigEndian
        && (f.stereoMode != 0) == (outputFormat.stereoMode != 0) && f.isSamePlaybackMode(outputFormat, 0x34))
        return;
    outputFormat = f;
    // What is queued was prepared for the old format, so it is dropped. If the node is detached,
    // the mode is set later by Activate or ContinuePlayback.
    resetPlayer(true, true);
    if (outputAttached)
        setOutputModes();
}

void PlxPlaybackImp::onDeviceModeChanged(int64_t deviceId, uint32_t kind)
{
    // Changes on other devices, or while not playing, are of no concern here.
    if (!checkStatus(Running) || !deviceHandler || deviceHandler->getDeviceInfo().id != deviceId)
        return;
    stopPlayback();
    // For these two kinds the node turns both streams off, detaches and empties its queues. For
    // other kinds it only stops, and keeps its packets if the device can still play the format.
    if (kind == 0 || kind == 2) {
        videoEnabled = false;
        audioEnabled = false;
        clearLastDisplayedImage(false);
        updateDeviceNotifications(false);
        resetPlayer(true, true);
        return;
    }
    DeviceOutput* out = output();
    if (!out || !out->checkMode(outputFormat))
        resetPlayer(true, true);
}

// ---- export to tape

void PlxPlaybackImp::onDCPrepareExportToTape()
{
    // The flag is set before Play is posted, so that frames are scheduled but canStartPlayout
    // holds the output back until the in point.
    exportToTape = true;
    postMessageAsync(MessageType::Play);
}

void PlxPlaybackImp::onDCInPointReached()
{
    // A late in point after an abort must not start the output.
    if (!exportToTape)
        return;
    std::lock_guard<std::mutex> main(mainMutex);
    doStartPlayout();
}

void PlxPlaybackImp::onDCAbort(Errors::Error)
{
    // exchange lets only the first abort or completion post Stop, and a signal outside an export
    // does nothing.
    if (exportToTape.exchange(false))
        postMessageAsync(MessageType::Stop);
}

std::shared_ptr<MediaNode> createPlxPlayback() { return MediaNode::create<PlxPlaybackImp>(); }

} // namespace MediaLib
