/*
 * Converts PCM audio between sample sizes and channel counts, widens 16-bit sound to 32 bits and
 * gathers several streams into one 16-channel item. In the mixer, processAudio settles the simple
 * cases itself and hands the others to convert with the two sample sizes in bytes. The mask is
 * atomic because processMessage may store it while the audio worker reads it. The merger copies
 * single samples through widen and removes the source items only once the merged buffer is in
 * place.
 */
#include "AudioChannelMixer.h"

#include "MediaClip.h"
#include "MediaMessages.h"

#include <cstring>
#include <vector>

namespace MediaLib {

namespace {

bool isPcm(uint32_t type) { return AudioFormat::bytesPerSample(type) != 0; }

// A sample as 32 bits with the sample in the high bits.
uint32_t widen(const uint8_t* p, uint32_t type, bool bigEndian)
{
    // Filling from the top keeps the level equal for all sample sizes: the little-endian 24-bit
    // bytes 56 34 12 become 0x12345600. An 8-bit sample has no byte order, so bigEndian plays no
    // part there.
    switch (type) {
    case AudioFormat::pcm8bit:
        return uint32_t(p[0]) << 24;
    case AudioFormat::pcm16bit:
        return bigEndian ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16) : (uint32_t(p[1]) << 24 | uint32_t(p[0]) << 16);
    case AudioFormat::pcm24bit:
        return bigEndian ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8)
                         : (uint32_t(p[2]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 8);
    // Any other type is read as four bytes, so the caller must first rule out types without a
    // sample size; the merger does so by skipping items whose bps is 0.
    default:
        return bigEndian ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                         : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    }
}

} // namespace

AudioChannelMixer::AudioChannelMixer(const AudioFormat& target) : mTarget(target) { initThreads(); }

// The threads must stop here: once a base destructor runs, the mask, the target and the
// processAudio override no longer exist.
AudioChannelMixer::~AudioChannelMixer() { stopThreads(); }

bool AudioChannelMixer::supportsConversion(const AudioFormat& source, const AudioFormat& target)
{
    if (source.type == target.type)
        return source.type != AudioFormat::pcm24bit;
    // Narrowing picks bytes at their little-endian offsets in convert, which is why both sides
    // must be little-endian.
    return source.type == AudioFormat::pcm32bit
           && (target.type == AudioFormat::pcm24bit || target.type == AudioFormat::pcm16bit) && !source.bigEndian
           && !target.bigEndian;
}

bool AudioChannelMixer::processMessage(std::shared_ptr<Messaging::Message> message)
{
    ProcessNode::processMessage(message);
    if (message && message->type == Messaging::MessageType::SetAudioChannelMask)
        if (auto* m = dynamic_cast<Messaging::SetAudioChannelMaskMessage*>(message.get()))
            mMask.store(m->param);
    return false;
}

// s and d are the bytes per sample before and after. With equal sizes and channel counts the
// item's own buffer is rewritten; otherwise a new one is allocated and put in the item at the end.
// On an error the item keeps its old format fields.
void AudioChannelMixer::convert(MediaData& item, uint32_t s, uint32_t d)
{
    const uint32_t c = item.format.audio.channels;
    const uint32_t t = mTarget.channels;
    std::shared_ptr<IBuffer> in = item.front();
    if (!c) {
        item.setError(Errors::GeneralFailure, true);
        return;
    }
    // Only whole frames count: 4100 bytes of 32-bit stereo give 512 frames, and the last 4 bytes
    // are ignored. A missing buffer gives 0 frames.
    const uint64_t frames = in && in->data ? in->size / (uint64_t(c) * s) : 0;
    std::shared_ptr<IBuffer> out = in;
    if (s != d || c != t) {
        // The product is formed in 64 bits and checked against UINT32_MAX because buffer sizes are
        // 32-bit; a larger result is treated as a failed allocation.
        const uint64_t bytes = frames * d * t;
        out = bytes <= UINT32_MAX ? item.alloc(unsigned(bytes)) : nullptr;
        if (!out || (bytes && (!out->data || out->size < bytes))) {
            item.setError(Errors::OutOfMemory, true);
            return;
        }
        out->size = uint32_t(bytes);
    }
    for (uint64_t f = 0; f < frames; ++f) {
        const uint8_t* src = in->data + f * c * s;
        uint8_t* dst = out->data + f * t * d;
        for (uint32_t j = 0; j < t; ++j) {
            // Read before write: in place the output sample is the input sample.
            const uint16_t mask = mMask.load(std::memory_order_relaxed);
            uint8_t* o = dst + size_t(j) * d;
            // Silence goes to output channels without an input channel, to those beyond the 16
            // mask bits, and to those whose bit is clear. The j >= 16 test comes before the shift,
            // as the mask has no bit for them.
            if (j >= c || j >= 16 || !(mask & (1u << j))) {
                std::memset(o, 0, d);
                continue;
            }
            const uint8_t* i = src + size_t(j) * s;
            if (s == d) {
                if (o != i)
                    std::memmove(o, i, d);
            } else if (d == 2) {
                // The upper half of a little-endian 32-bit sample: 0x12345678 is stored as 78 56
                // 34 12, and 34 12 is kept, which reads 0x1234.
                o[0] = i[2];
                o[1] = i[3];
            } else {
                o[0] = i[1];
                o[1] = i[2];
                o[2] = i[3];
            }
        }
    }
    item.format.audio.channels = t;
    item.format.audio.type = mTarget.type;
    item.setData(out);
}

Errors::Error AudioChannelMixer::processAudio(PacketPtr packet)
{
    if (packet->streamFailedAny())
        return Errors::NoError;
    if (!(packet->flags & MediaData::audio))
        return Errors::GeneralFailure;
    for (auto& entry : packet->dataStore()) {
        MediaData& item = entry.second;
        AudioFormat& f = item.format.audio;
        // A target without type or channels means no audio: the items stay in the packet, but with
        // an empty format and no data.
        if (!mTarget.type || !mTarget.channels) {
            f = AudioFormat();
            item.freeData();
            continue;
        }
        if (f.type == AudioFormat::AAC)
            continue;
        if (f.type != mTarget.type) {
            if (f.type == AudioFormat::pcm32bit && mTarget.type == AudioFormat::pcm16bit)
                convert(item, 4, 2);
            else if (f.type == AudioFormat::pcm32bit && mTarget.type == AudioFormat::pcm24bit)
                convert(item, 4, 3);
            else
                item.setError(Errors::GeneralFailure, true);
            continue;
        }
        // One bit for each channel the item has, so 2 channels give 3. Counts of 16 and more use
        // 0xFFFF directly, which also avoids a shift by 32 or more. If the mask covers these bits
        // and the channel count fits, nothing needs rewriting.
        const uint32_t keep = f.channels >= 16 ? 0xFFFFu : ((1u << f.channels) - 1);
        if (f.channels == mTarget.channels && (mMask.load() & keep) == keep)
            continue;
        if (f.type == AudioFormat::pcm24bit || !isPcm(f.type)) {
            item.setError(Errors::GeneralFailure, true);
            continue;
        }
        const uint32_t w = AudioFormat::bytesPerSample(f.type);
        convert(item, w, w);
    }
    return Errors::NoError;
}

Errors::Error Pcm16To32Codec::Convert(MediaData& data, CodecAllocator allocator)
{
    auto lock = data.lockState();
    AudioFormat& f = data.format.audio;
    if (data.isFailed() || f.type != AudioFormat::pcm16bit || f.bigEndian)
        return Errors::NoError;
    // The new buffers are collected first and replace the old ones only when all have succeeded,
    // so a failed allocation never leaves the item with half of its buffers converted.
    std::vector<std::shared_ptr<IBuffer>> wide;
    for (uint64_t i = 0, n = data.getDataCount(); i < n; ++i) {
        std::shared_ptr<IBuffer> in = data.getData(int(i));
        const uint64_t samples = in && in->data ? in->size / 2 : 0;
        const uint64_t bytes = samples * 4;
        std::shared_ptr<IBuffer> out = bytes <= UINT32_MAX && allocator ? allocator(data, unsigned(bytes)) : nullptr;
        if (!out || (bytes && (!out->data || out->size < bytes))) {
            data.setError(Errors::OutOfMemory, true);
            return Errors::NoError;
        }
        out->size = uint32_t(bytes);
        for (uint64_t s = 0; s < samples; ++s) {
            uint8_t* o = out->data + s * 4;
            // In little-endian order the two zero bytes are the low half: 0x1234, stored as 34 12,
            // becomes 00 00 34 12, which is 0x12340000.
            o[0] = 0;
            o[1] = 0;
            o[2] = in->data[s * 2];
            o[3] = in->data[s * 2 + 1];
        }
        wide.push_back(std::move(out));
    }
    data.setData(wide);
    f.type = AudioFormat::pcm32bit;
    return Errors::NoError;
}

AudioDataMerger::AudioDataMerger() { initThreads(); }

AudioDataMerger::~AudioDataMerger() { stopThreads(); }

Errors::Error AudioDataMerger::processAudio(PacketPtr packet)
{
    if (packet->streamFailedAny())
        return Errors::NoError;
    auto& store = packet->dataStore();
    if (store.empty())
        return Errors::NoError;
    std::shared_ptr<Clip> clip = packet->metaData.clip;
    // The merged item takes the clip's main stream id, or 0 without a clip, and is inserted if the
    // packet has no such stream yet.
    const int targetId = clip ? clip->getMainStreamId() : 0;
    MediaData& first = store.begin()->second;
    const uint32_t frames = first.sampleCount;
    const uint32_t firstChannels = first.format.audio.channels;
    if (!packet->isValidStreamId(targetId))
        packet->insertDataStream(targetId, first.time).streamId = targetId;
    MediaData& target = packet->data(targetId);
    // The stream that was first before the target was inserted (the target may now be first).
    MediaData& head = first;
    if (&target != &head) {
        target.time = head.time;
        target.sampleCount = head.sampleCount;
        target.sampleLength = head.sampleLength;
        target.properties = head.properties;
        target.frameNumber = head.frameNumber;
    }
    // 16 channels of 4 bytes make 64 bytes a frame, so 1024 frames need 65536 bytes. The buffer is
    // zeroed below because the loop skips channels that have no source.
    const uint64_t bytes = uint64_t(frames) * 64;
    std::shared_ptr<IBuffer> merged = bytes <= UINT32_MAX ? head.alloc(unsigned(bytes)) : nullptr;
    if (!merged || (bytes && (!merged->data || merged->size < bytes)))
        return Errors::OutOfMemory;
    if (bytes)
        std::memset(merged->data, 0, size_t(bytes));
    merged->size = uint32_t(bytes);
    uint32_t* out = reinterpret_cast<uint32_t*>(merged->data);
    for (unsigned b = 0; b < 16; ++b) {
        int streamId = -1;
        int channel = 0;
        // With a clip, its map names the stream and channel behind each output channel, a negative
        // stream meaning none. Without one, the channels of stream 0 go straight across.
        if (clip) {
            streamId = clip->getMappedAudioStreamId(b, &channel);
            if (streamId < 0)
                continue;
        } else {
            if (b >= firstChannels)
                continue;
            streamId = 0;
            channel = int(b);
        }
        if (!packet->isValidStreamId(streamId) || channel < 0)
            continue;
        MediaData& source = packet->data(streamId);
        auto lock = source.lockState();
        if (source.isFailed())
            return Errors::NoError;
        const uint32_t type = source.format.audio.type;
        const uint32_t bps = AudioFormat::bytesPerSample(type);
        const uint32_t own = std::min(frames, source.sampleCount);
        if (!bps || !source.format.audio.channels || !own)
            continue;
        const bool be = source.format.audio.bigEndian;
        // An item may spread its channels over several interleaved buffers, and before counts the
        // channels in those already passed. With two stereo buffers, channel 3 is found in the
        // second: before is 2, so index is 1.
        uint64_t before = 0;
        for (uint64_t i = 0, n = source.getDataCount(); i < n; ++i) {
            std::shared_ptr<IBuffer> buf = source.getData(int(i));
            if (!buf || !buf->data)
                continue;
            const uint64_t chans = buf->size / (uint64_t(own) * bps);
            if (uint64_t(channel) < before + chans) {
                const uint64_t index = uint64_t(channel) - before;
                for (uint32_t f = 0; f < own; ++f) {
                    const uint64_t at = (uint64_t(f) * chans + index) * bps;
                    if (at + bps > buf->size)
                        break;
                    uint32_t v = widen(buf->data + at, type, be);
                    std::memcpy(out + size_t(f) * 16 + b, &v, 4);
                }
                break;
            }
            before += chans;
        }
    }
    // This waits until the loop is done, because the target can itself be one of the sources and
    // its old samples are read there.
    target.setData(merged);
    AudioFormat f;
    f.type = AudioFormat::pcm32bit;
    f.channels = 16;
    // Nothing here resamples, so the sources must already run at 48 kHz.
    f.sampleRate = 48000;
    target.format.audio = f;
    // erase returns the next element, which keeps the walk valid. It has to come last, since first
    // and head refer to an item that may be erased here.
    for (auto it = store.begin(); it != store.end();)
        it = it->first == targetId ? std::next(it) : store.erase(it);
    return Errors::NoError;
}

} // namespace MediaLib
