// The system audio converter over FFmpeg's native AAC encoder and decoder (LC, planar float,
// 1024-sample frames): PCM to AAC or AAC to PCM, driven in the pull style of the system service.
// Fill asks the input procedure for more input whenever FFmpeg wants it; an input procedure that
// answers a non-zero status (kAudioNoInputNow) ends the round, one that answers 0 with no packets
// ends the stream, which flushes the codec with a null frame. PCM is signed (8-bit too), packed
// little- or big-endian, interleaved; the channel map (one source channel per target channel, -1
// silent) is applied while splitting into planes. A converter is used by one thread at a time.
// Also: the AudioSpecificConfig inside an esds record, the description of a configuration, and
// the length of an ADTS header. Nothing here reads past the lengths it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Vyn {
namespace VideoCodec {

enum AudioStatus : int32_t {
    kAudioOK = 0,
    kAudioNoInputNow = 0x6D6F7265, // 'more'
    kAudioFormatUnsupported = 0x666D743F, // 'fmt?'
    kAudioBadProperty = 0x70726F70, // 'prop'
    kAudioBadData = 0x21646174, // '!dat'
    kAudioBufferTooSmall = 0x21736964, // '!siz'
    kAudioCodecFailed = 0x21636F64, // '!cod'
};

enum : uint32_t {
    kAudioFormatLinearPCM = 0x6C70636D, // 'lpcm'
    kAudioFormatAAC = 0x61616320, // 'aac '
    kAudioFlagBigEndian = 2,
    kAudioFlagSignedInteger = 4,
    kAudioFlagPacked = 8,
};

struct AudioStreamDescription {
    double sampleRate = 0;
    uint32_t formatID = 0;
    uint32_t formatFlags = 0;
    uint32_t bytesPerPacket = 0;
    uint32_t framesPerPacket = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 0;
};

struct AudioDataBuffer {
    uint32_t channels = 0;
    uint32_t byteSize = 0;
    void* data = nullptr;
};

struct AudioPacketDescription {
    int64_t startOffset = 0;
    uint32_t variableFrames = 0;
    uint32_t byteSize = 0;
};

// packets: in, what the converter asks for (PCM frames, or AAC packets); out, what is given.
// The buffer must stay valid until the next call of the procedure or the end of the Fill.
using AudioInputProc = std::function<int32_t(uint32_t& packets, AudioDataBuffer& data, AudioPacketDescription** desc)>;

class AudioConverter {
public:
    ~AudioConverter();
    AudioConverter(const AudioConverter&) = delete;
    AudioConverter& operator=(const AudioConverter&) = delete;

    // PCM to AAC or AAC to PCM; null with the status set otherwise. A decoder may be given its
    // configuration (as SetDecoderConfig takes it) right away.
    static std::unique_ptr<AudioConverter> Create(const AudioStreamDescription& source,
                                                  const AudioStreamDescription& target, int32_t* status,
                                                  const uint8_t* config = nullptr, size_t configSize = 0);

    // Encoder bit rate in bit/s; before the first Fill.
    int32_t SetBitRate(uint32_t bitsPerSecond);
    // Decoder configuration: an esds descriptor chain or a bare AudioSpecificConfig; before the first Fill.
    int32_t SetDecoderConfig(const uint8_t* bytes, size_t size);
    // One entry per target channel; any other length is refused. Applies from the next block.
    int32_t SetChannelMap(const std::vector<int32_t>& map);
    // The encoder's AudioSpecificConfig (empty for a decoder).
    std::vector<uint8_t> EncoderConfig();
    // Samples of priming the encoder puts in front.
    int EncoderDelay();

    // packets: in, AAC packets (encoder) or PCM frames (decoder) wanted; out, what was produced.
    // The output goes into out.data (out.byteSize is its capacity in, the bytes produced out).
    int32_t Fill(const AudioInputProc& input, uint32_t& packets, AudioDataBuffer& out);

private:
    AudioConverter();
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The AudioSpecificConfig within an esds payload (ES_Descriptor 0x03, DecoderConfigDescriptor
// 0x04, DecoderSpecificInfo 0x05); bytes not starting with tag 0x03 count as the config itself.
// False when a tag is missing or a length points past the end.
bool FindAudioSpecificConfig(const uint8_t* bytes, size_t size, const uint8_t*& config, size_t& configSize);
// Sample rate, channels and 1024 frames per packet from a configuration (esds or bare); 0 or
// kAudioFormatUnsupported.
int32_t DescribeAudioConfig(const uint8_t* bytes, size_t size, AudioStreamDescription& out);
// 7 or 9 when bytes start with an ADTS header that fits and whose frame length lies within size;
// 0 otherwise.
size_t AdtsHeaderLength(const uint8_t* bytes, size_t size);

} // namespace VideoCodec
} // namespace Vyn
