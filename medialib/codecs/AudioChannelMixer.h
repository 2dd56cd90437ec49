// Two audio nodes without a codec, one audio worker each (video passes untouched).
// AudioChannelMixer brings PCM items to the target type and channel count in place and silences
// the channels whose mask bit is clear (message 11); channels never move: output channel j comes
// from input channel j. Supported: equal types (not 24-bit with a channel change), and 32-bit to
// 16 or 24 bits little-endian (the upper bytes, no rounding). Other pairs get error 1; AAC items
// pass. AudioDataMerger gathers the channels of every audio item, as the packet's clip maps them,
// into one item of 16 little-endian 32-bit channels at 48 kHz; the other items are removed. Each
// source item is read only for its own frame count and under its lock; missing channels are silent.
#pragma once

#include "CodecBase.h"
#include "MediaFormats.h"
#include "ProcessNode.h"

#include <atomic>
#include <cstdint>

namespace MediaLib {

class AudioChannelMixer : public ProcessNode {
public:
    explicit AudioChannelMixer(const AudioFormat& target);
    ~AudioChannelMixer() override;

    static bool supportsConversion(const AudioFormat& source, const AudioFormat& target);

    bool processMessage(std::shared_ptr<Messaging::Message> message) override;
    Errors::Error processVideo(PacketPtr) override { return Errors::NoError; }
    Errors::Error processAudio(PacketPtr packet) override;
    int getThreadCountVideo() override { return 0; }
    int getThreadCountAudio() override { return 1; }

    uint16_t channelMask() const { return mMask.load(); }

private:
    void convert(MediaData& item, uint32_t inBytes, uint32_t outBytes);

    const AudioFormat mTarget;
    std::atomic<uint16_t> mMask{0xFFFF};
};

// 16-bit little-endian PCM items become 32-bit little-endian PCM, each sample in the upper two
// bytes and the lower two zero, channels and rate as they are; other items pass untouched. The
// decoding chain's converter for a consumer that takes 32-bit sound only.
class Pcm16To32Codec : public CodecBase {
public:
    uint32_t FromAudio() override { return AudioFormat::pcm16bit; }
    uint32_t ToAudio() override { return AudioFormat::pcm32bit; }
    Errors::Error Convert(MediaData& data, CodecAllocator allocator) override;
    bool IsIntraFrameCompressed() override { return true; }

    static bool converts(const AudioFormat& source, const AudioFormat& target)
    {
        return source.type == AudioFormat::pcm16bit && target.type == AudioFormat::pcm32bit && !source.bigEndian
               && !target.bigEndian;
    }
};

class AudioDataMerger : public ProcessNode {
public:
    AudioDataMerger();
    ~AudioDataMerger() override;

    Errors::Error processVideo(PacketPtr) override { return Errors::NoError; }
    Errors::Error processAudio(PacketPtr packet) override;
    int getThreadCountVideo() override { return 0; }
    int getThreadCountAudio() override { return 1; }
};

} // namespace MediaLib
