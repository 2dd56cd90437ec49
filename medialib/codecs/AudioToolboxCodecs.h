// AAC encoding and decoding through the platform audio converter (FFmpeg's native AAC, LC).
// AudioToolboxConverter keeps its own packet queues around the converter's pull model: packets
// are queued, a conversion round (getPacket) feeds them to the converter as it asks, and the
// output packets take their time from the sample position within the queued input (no priming
// compensation). The end marker (no data items, end-of-clip set) pads the last PCM block with
// silence, flushes the encoder and leaves after the last output. With keep consumed input set
// (the encoder) every input the converter has read is handed out again, after the round's output,
// with error 13 on its first item. A new channel map (message 11) takes effect between rounds.
// All conversions come from one thread at a time; the lock guards the queues and the map.
#pragma once

#include "CodecBase.h"
#include "MediaFormats.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace Vyn {
namespace VideoCodec {
class AudioConverter;
struct AudioDataBuffer;
struct AudioPacketDescription;
} // namespace VideoCodec
} // namespace Vyn

namespace MediaLib {

class AudioToolboxConverter {
public:
    using PacketPtr = std::shared_ptr<MediaPacket>;

    // The formats are the owning codec's copies and must outlive the converter.
    AudioToolboxConverter(bool keepConsumedInput, const AudioFormat& source, const AudioFormat& target);
    ~AudioToolboxConverter();

    // Builds a new converter; format's encoding parameters give the bit rate ("1;<kbit/s>").
    bool init(const AudioFormat& format, const Mp4aDecoderParameters* parameters);
    // False when the packet is not taken (its first item failed).
    bool enqueuePacket(const PacketPtr& packet);
    // Runs a round when input waits, then hands out the next output packet.
    bool getPacket(PacketPtr& output, const CodecAllocator& allocator);
    // Keeps the channels whose mask bit is set, in order, as the target channels.
    void mapAudioChannels(uint16_t mask);
    // The encoder's AudioSpecificConfig; empty before init or for a decoder.
    std::vector<uint8_t> magicCookie();
    // True when the last round stopped on data the converter could not use.
    bool lastRoundFailed() const { return mLastRoundFailed; }

    static bool parseBitRate(const std::string& parameters, uint32_t& kbits);

private:
    int32_t encodeNextPacket(uint32_t& packets, Vyn::VideoCodec::AudioDataBuffer& data,
                             Vyn::VideoCodec::AudioPacketDescription** description);
    PacketPtr nextPacketToConvert();
    PacketPtr createNewMediaPacket(uint32_t frames, const uint8_t* bytes, uint32_t size, const CodecAllocator& allocator);
    int64_t startFor(int64_t position);
    int64_t framesOf(const PacketPtr& packet) const;

    const bool mKeepConsumed;
    const AudioFormat& mSource;
    const AudioFormat& mTarget;
    std::unique_ptr<Vyn::VideoCodec::AudioConverter> mConverter;
    int32_t mGeneration = -1;
    MediaPacket::MetaData mMeta;
    std::shared_ptr<IBuffer> mBufferKind;
    int64_t mOutputPosition = 0;
    int64_t mLastOutputEnd = -1;
    std::deque<PacketPtr> mTimingQueue;
    std::deque<PacketPtr> mConversionQueue;
    PacketPtr mCurrent;
    std::deque<PacketPtr> mOutputQueue;
    std::deque<PacketPtr> mConsumedQueue;
    uint64_t mFramesHandedOver = 0;
    bool mSilenceGiven = false;
    bool mEndGiven = false;
    bool mLastRoundFailed = false;
    std::unique_ptr<Vyn::VideoCodec::AudioPacketDescription> mDescription;
    uint32_t mInputFramesPerPacket = 1;
    std::vector<uint8_t> mSilence;
    std::vector<int32_t> mPendingMap;
    bool mMapPending = false;
    std::mutex mLock;
};

class AudioToolboxEncoder : public CodecBase {
public:
    AudioToolboxEncoder(const AudioFormat& source, const AudioFormat& target);
    // Null when the converter cannot be made for the pair.
    static CodecPtr Create(const AudioFormat& source, const AudioFormat& target);
    virtual bool init();

    uint32_t FromAudio() override { return mSource.type; }
    uint32_t ToAudio() override { return mTarget.type; }
    bool processMessage(std::shared_ptr<Messaging::Message> message) override;
    Errors::Error GetPacket(std::shared_ptr<MediaPacket> input, std::shared_ptr<MediaPacket>& output,
                            CodecAllocator allocator) override;
    Errors::Error Convert(MediaData& data, CodecAllocator allocator) override;
    bool IsIntraFrameCompressed() override { return false; }

    // The AudioSpecificConfig a writer stores for the stream.
    std::vector<uint8_t> getMagicCookie();

private:
    const AudioFormat mSource;
    const AudioFormat mTarget;
    std::shared_ptr<AudioToolboxConverter> mConverter;
};

class AudioToolboxDecoder : public CodecBase {
public:
    AudioToolboxDecoder(const AudioFormat& source, const AudioFormat& target);
    // Only for an AAC source; the converter is made, not initialised.
    static CodecPtr Create(const AudioFormat& source, const AudioFormat& target);

    uint32_t FromAudio() override { return mSource.type; }
    uint32_t ToAudio() override { return mTarget.type; }
    // The stream's MP4 audio configuration when it has one; the last call decides.
    bool Init(int32_t streamId, ICodecParameters* parameters, uint32_t threadCount) override;
    bool processMessage(std::shared_ptr<Messaging::Message> message) override;
    Errors::Error Convert(MediaData& data, CodecAllocator allocator) override;
    bool IsIntraFrameCompressed() override { return false; }

private:
    const AudioFormat mSource;
    const AudioFormat mTarget;
    std::shared_ptr<AudioToolboxConverter> mConverter;
};

} // namespace MediaLib
