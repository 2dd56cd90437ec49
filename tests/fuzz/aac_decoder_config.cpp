// The AAC decoder's configuration reader and ADTS header strip on arbitrary bytes: the first byte
// is the length of an esds record (behind its version and flags), the rest one AAC packet that
// the decoder takes as it would from a file or the USB encoder.
#include "AudioConverterService.h"
#include "AudioToolboxCodecs.h"
#include "MediaBuffer.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Splits one input into an esds record and an audio packet, runs two parsing helpers on them
// directly, then sends the same bytes through a decoder. Parameters hands the record to the
// decoder as its MP4 audio configuration and answers false to the other parameter queries. Init
// has to come before Convert, because the record reaches the decoder there.
class Parameters : public MediaLib::ICodecParameters {
public:
    Parameters(const uint8_t* p, size_t n) : mBytes(MediaLib::MallocBuffer::alloc(n))
    {
        // Without a buffer the copy is skipped, and the MP4 query below then reports failure for a
        // null mBytes.
        if (mBytes && mBytes->data)
            std::memcpy(mBytes->data, p, n);
    }
    MediaLib::ClipFormat getCodecFormat() override { return {}; }
    bool getCodecParameters(MediaLib::ImageFormat::Formats, MediaLib::GenericCodecDescriptor&) override
    {
        return false;
    }
    bool getCodecParameters(MediaLib::MovDecoderParameters&) override { return false; }
    bool getCodecParameters(MediaLib::Mp4aDecoderParameters& out) override
    {
        out.esds = mBytes;
        return mBytes != nullptr;
    }

private:
    std::shared_ptr<MediaLib::IBuffer> mBytes;
};

std::shared_ptr<MediaLib::IBuffer> alloc(MediaLib::MediaData&, unsigned n) { return MediaLib::MallocBuffer::alloc(n); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!size)
        return 0;
    // The record is capped at what follows the first byte: with 51 bytes and data[0] = 200 it
    // takes 50 and the packet is empty, while data[0] = 10 leaves 40 for the packet.
    const size_t configSize = std::min<size_t>(data[0], size - 1);
    const uint8_t* config = data + 1;
    const uint8_t* payload = config + configSize;
    const size_t payloadSize = size - 1 - configSize;

    const uint8_t* asc = nullptr;
    size_t ascSize = 0;
    Vyn::VideoCodec::FindAudioSpecificConfig(config, configSize, asc, ascSize);
    Vyn::VideoCodec::AdtsHeaderLength(payload, payloadSize);

    MediaLib::AudioFormat source;
    source.type = MediaLib::AudioFormat::AAC;
    source.channels = 2;
    source.sampleRate = 48000;
    MediaLib::AudioFormat target = source;
    target.type = MediaLib::AudioFormat::pcm16bit;
    MediaLib::CodecPtr decoder = MediaLib::AudioToolboxDecoder::Create(source, target);
    Parameters parameters(config, configSize);
    decoder->Init(0, &parameters, 1);
    auto packet = MediaLib::MediaPacket::create(1, 1, MediaLib::MediaData::audio, MediaLib::MediaPacket::MetaData());
    MediaLib::MediaData& item = packet->insertDataStream(0, MediaLib::MediaTime(0, 48000));
    item.format.audio = source;
    item.sampleCount = 1024;
    // With no payload the item keeps its 1024 samples but gets no data buffer, so Convert meets
    // that case too.
    if (payloadSize) {
        auto b = MediaLib::MallocBuffer::alloc(payloadSize);
        std::memcpy(b->data, payload, payloadSize);
        item.setData(b);
    }
    decoder->Convert(packet, &alloc);
    return 0;
}
