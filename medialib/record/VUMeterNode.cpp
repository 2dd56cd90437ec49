/*
 * Turns PCM audio packets into per-channel peak levels and hands them to a callback, either as
 * packets arrive or when the matching video frame is drawn. newPacket measures a packet in meter
 * and then passes it down the chain. In delayed mode the blocks land in a map keyed by time;
 * onDrawFrame works out the time of the frame shown and drawDelayed picks the block for it and
 * drops the older ones. Timeline and stop messages replace that map with a fresh one. The level
 * maps, the window and the process-wide frame probe have a mutex each.
 */
#include "VUMeterNode.h"

#include "PlexaVideoFrameWrapper.h"

#include "MediaFormats.h"
#include "MediaLog.h"
#include "MediaMessages.h"
#include "MediaTimeLine.h"
#include "PlexaAPI.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace MediaLib {

using namespace Messaging;

namespace {

// Guards the one probe that all nodes share. onDrawFrame copies the probe under this lock and
// calls the copy after releasing it, so a probe may take its time without blocking setFrameProbe.
std::mutex gProbeLock;
// By default the library's own frames are the ones presented by PlexaVideoFrameWrapper.
VUMeterNode::FrameProbe& probe()
{
    static VUMeterNode::FrameProbe p = [](IPlexaVideoFrame* frame, bool& seekFrame, MediaTime& time) {
        auto* wrapper = dynamic_cast<PlexaVideoFrameWrapper*>(frame);
        // A wrapper that holds no packet counts as a foreign frame, because the seek flag is read
        // through the packet.
        if (!wrapper || !wrapper->packet())
            return false;
        seekFrame = wrapper->packet()->metaData.seekFrame;
        time = wrapper->GetTime();
        return true;
    };
    return p;
}

// Magnitude of one sample as a fraction of full scale; false for a type without levels.
bool readPeakScale(uint32_t type, uint32_t& bytes, double& scale)
{
    switch (type) {
    case AudioFormat::pcm16bit:
        bytes = 2;
        scale = 1.0 / 32767.0;
        return true;
    case AudioFormat::pcm24bit:
        bytes = 3;
        // Same divisor as for 32 bits: readSample places the three bytes at the top of a 32-bit
        // word.
        scale = 1.0 / 65536.0 / 32767.0;
        return true;
    case AudioFormat::pcm32bit:
        bytes = 4;
        scale = 1.0 / 65536.0 / 32767.0;
        return true;
    default:
        return false;
    }
}

// Assembles the bytes unsigned, then casts to the signed type of that width to bring the sign
// back. 24-bit FF FF FF becomes 0xFFFFFF00, which is -256, or -1 in 24-bit steps. The result is 64
// bits wide so that the magnitude of the lowest 32-bit value, 2147483648, still fits when meter
// takes it.
inline int64_t readSample(const uint8_t* p, uint32_t bytes, bool bigEndian)
{
    switch (bytes) {
    case 2: {
        uint16_t u = bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
        return int16_t(u);
    }
    case 3: {
        uint32_t u = bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8
                               : uint32_t(p[2]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 8;
        return int32_t(u);
    }
    default: {
        uint32_t u = bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                               : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        return int32_t(u);
    }
    }
}

} // namespace

VUMeterNode::VUMeterNode(LevelCallback levelCallback, bool directUpdate, int meterId)
    : MediaNode(3), mLevels(std::make_shared<LevelSet>()), mDirectUpdate(directUpdate), mMeterId(meterId),
      mLevelCallback(std::move(levelCallback))
{
}

VUMeterNode::~VUMeterNode() = default;

// Returns the previous probe so that a caller can put it back later. With an empty probe,
// onDrawFrame goes straight to the driver interface.
VUMeterNode::FrameProbe VUMeterNode::setFrameProbe(FrameProbe p)
{
    std::lock_guard<std::mutex> g(gProbeLock);
    FrameProbe old = std::move(probe());
    probe() = std::move(p);
    return old;
}

// Maps -60..0 dB linearly to 0..100: a peak of 1.0 gives 100, 0.1 is -20 dB and gives about 66.7,
// 0.001 and below give 0. Zero is handled apart because its logarithm is minus infinity. The most
// negative sample lies a hair above full scale, so the result can pass 100 by a tiny fraction.
double VUMeterNode::levelOf(double peak)
{
    double d = peak > 0 ? 20.0 * std::log10(peak) : -60.0;
    if (d < -60.0)
        d = -60.0;
    return (d / 60.0 + 1.0) * 100.0;
}

MediaTime VUMeterNode::window() const
{
    // Value and timescale are copied together under the lock, so a timeline change cannot mix an
    // old one with a new one.
    std::lock_guard<std::mutex> g(mWindowLock);
    return mWindow;
}

size_t VUMeterNode::storedLevels()
{
    std::lock_guard<std::mutex> g(mLock);
    return mLevels->size();
}

size_t VUMeterNode::retiredSets()
{
    std::lock_guard<std::mutex> g(mLock);
    return mRetired.size();
}

// Rescales to the window's timescale, truncating: 24000/48000 becomes 1500 for a window of
// 100/3000. A time with timescale 0 keeps its value, which avoids the division by zero.
long long VUMeterNode::toWindow(const MediaTime& t, const MediaTime& w) const
{
    if (t.timescale == w.timescale || t.timescale == 0)
        return t.value;
    return static_cast<long long>(static_cast<double>(w.timescale) * static_cast<double>(t.value)
                                  / static_cast<double>(t.timescale));
}

void VUMeterNode::newLevelSet()
{
    std::lock_guard<std::mutex> g(mLock);
    // The old set is parked, not destroyed, so no map is torn down here while the lock is held.
    mRetired.push_back(std::move(mLevels));
    mLevels = std::make_shared<LevelSet>();
}

bool VUMeterNode::processMessage(std::shared_ptr<Message> message)
{
    if (!message)
        return false;
    switch (message->type) {
    case MessageType::UpdateTimeLine:
    case MessageType::WaitForStop:
    case MessageType::DeviceModeChanged:
        newLevelSet();
        break;
    case MessageType::TimeLineChanged:
        if (auto* m = dynamic_cast<TimeLineChangedMessage*>(message.get())) {
            if (m->param) {
                const ClipFormat& f = m->param->getFormat();
                // meter divides by the window's value and needs at least one whole window per
                // second; both hold only for durations inside this range. A rejected format leaves
                // the previous window in force.
                if (f.frameDuration > 0 && f.frameDuration <= f.frameDurationScale) {
                    std::lock_guard<std::mutex> g(mWindowLock);
                    mWindow = MediaTime(f.frameDuration, f.frameDurationScale);
                } else {
                    logLine("VUMeterNode: frame duration %lld/%lld kept out of the window",
                            (long long)f.frameDuration, (long long)f.frameDurationScale);
                }
            }
        }
        newLevelSet();
        break;
    case MessageType::PlaybackStopped:
        // An empty vector, with no channel at all, tells the callback that there is nothing to
        // show.
        mLevelCallback(Levels(), mMeterId);
        if (auto* m = dynamic_cast<PlaybackStoppedMessage*>(message.get()))
            if (m->param1)
                newLevelSet();
        break;
    case MessageType::HousekeepingTimer: {
        std::list<std::shared_ptr<LevelSet>> freed;
        {
            std::lock_guard<std::mutex> g(mLock);
            // Only the swap happens under the lock; the sets are destroyed when freed goes out of
            // scope, after the lock is released.
            freed.swap(mRetired);
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void VUMeterNode::meter(MediaPacket& packet)
{
    if (!(packet.flags & MediaData::audio) || packet.dataStore().empty() || packet.streamFailedAny())
        return;
    MediaData& d = packet.dataStore().begin()->second;
    uint32_t bytes = 0;
    double scale = 0;
    if (!readPeakScale(d.format.audio.type, bytes, scale))
        return;
    const uint32_t channels = d.format.audio.channels;
    std::shared_ptr<IBuffer> buffer = d.getData(0);
    if (!channels || !buffer || !buffer->data)
        return;
    const uint64_t frameBytes = uint64_t(channels) * bytes;
    uint64_t remaining = d.sampleCount;
    // The claimed sample count is cut to what the buffer holds: 6400 bytes of 16-bit stereo are at
    // most 1600 frames.
    if (remaining > buffer->size / frameBytes)
        remaining = buffer->size / frameBytes;

    const MediaTime w = window();
    const long long perSecond = w.timescale / w.value;
    // For a window of 100/3000 and 48000 Hz, perSecond is 30 and a block is 1600 frames. A block
    // of 0 has to leave here, since the loop below would then never advance.
    const long long blockFrames = perSecond > 0 ? (long long)d.format.audio.sampleRate / perSecond : 0;
    if (blockFrames <= 0)
        return;
    long long t = toWindow(d.time, w);
    const bool big = d.format.audio.bigEndian;
    const uint8_t* at = buffer->data;
    if (remaining < 65)
        return;
    Levels peaks(channels); // bounded: 65 frames of every channel are in the buffer
    // With blocks of 1600, 4000 frames give 1600, 1600 and 800, stamped t, t+100 and t+200. A tail
    // shorter than 65 frames is not metered.
    while (remaining >= 65) {
        const uint64_t n = remaining < uint64_t(blockFrames) ? remaining : uint64_t(blockFrames);
        std::fill(peaks.begin(), peaks.end(), 0.0);
        for (uint64_t i = 0; i < n; ++i)
            for (uint32_t c = 0; c < channels; ++c, at += bytes) {
                double m = double(std::llabs(readSample(at, bytes, big)));
                if (m > peaks[c])
                    peaks[c] = m;
            }
        Levels levels(channels);
        for (uint32_t c = 0; c < channels; ++c)
            levels[c] = levelOf(peaks[c] * scale);
        if (mDirectUpdate) {
            mLevelCallback(levels, mMeterId);
        } else {
            // A later block with the same time replaces the earlier one.
            std::lock_guard<std::mutex> g(mLock);
            (*mLevels)[t] = std::move(levels);
        }
        remaining -= n;
        t += w.value;
    }
}

void VUMeterNode::newPacket(std::shared_ptr<MediaPacket> packet)
{
    // Metering comes first because the pointer is moved away by the call that passes the packet
    // on.
    if (packet)
        meter(*packet);
    MediaNode::newPacket(std::move(packet));
}

void VUMeterNode::drawDelayed(MediaTime& time)
{
    const MediaTime w = window();
    const long long t = toWindow(time, w);
    std::lock_guard<std::mutex> g(mLock);
    if (mLevels->empty())
        return;
    // Finds the first block later than half a window before t. With a window of 100 and t = 1000,
    // that is the first key above 950, so a block at 1000 is chosen and one at 900 is passed over.
    auto it = mLevels->upper_bound(t - w.value / 2);
    if (it == mLevels->end()) {
        // Every stored block is too old for this frame, so all are dropped and the callback keeps
        // what it last got.
        mLevels->clear();
        return;
    }
    mLevelCallback(it->second, mMeterId);
    // The chosen block itself stays, so drawing the same time again yields the same levels.
    mLevels->erase(mLevels->begin(), it);
}

void VUMeterNode::onDrawFrame(IPlexaVideoFrame* frame)
{
    if (mDirectUpdate)
        return;
    MediaTime time;
    if (!frame) {
        bool valid = false;
        time = MediaTime(0, 120000);
        getHubTime(time, valid);
    } else {
        FrameProbe p;
        {
            std::lock_guard<std::mutex> g(gProbeLock);
            p = probe();
        }
        bool seek = false;
        if (p && p(frame, seek, time)) {
            if (seek) {
                // A seek frame blanks the meter and leaves the stored levels alone.
                mLevelCallback(Levels(), mMeterId);
                return;
            }
        } else {
            IPlexaVideoInputFrame* input = nullptr;
            if (frame->QueryInterface(IID_IPlexaVideoInputFrame, reinterpret_cast<LPVOID*>(&input)) != S_OK
                || !input)
                return;
            const MediaTime w = window();
            PlexaTimeValue value = 0, duration = 0;
            // Asking in the window's timescale normally spares drawDelayed a conversion. The time
            // still carries its timescale, so a window changed in between is handled by toWindow.
            input->GetStreamTime(&value, &duration, w.timescale);
            input->Release();
            time = MediaTime(value, w.timescale);
        }
    }
    drawDelayed(time);
}

} // namespace MediaLib
