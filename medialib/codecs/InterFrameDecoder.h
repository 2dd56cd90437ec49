// The codec that decodes H.264 and HEVC: one GOP-ordered decoder with its libavcodec back-end
// behind the codec interface, queue-style and multi-threaded, so the decoder node drives it from
// one worker thread through GetPacket and passes it the backlog for rate control. Output is BGRA
// once initialised. Convert decodes one data item on its own (thumbnails): with full GOP
// information it restarts at the GOP and answers exactly the item's picture.
#pragma once

#include "CodecBase.h"
#include "GopDecoderBase.h"

#include <memory>

namespace MediaLib {

class InterFrameDecoder : public CodecBase {
public:
    explicit InterFrameDecoder(ImageFormat::Formats input);
    ~InterFrameDecoder() override;

    static bool SupportsFormat(uint32_t format);

    uint32_t FromImage() override { return mInputFormat; }
    uint32_t ToImage() override { return mOutputFormat; }
    uint32_t FromAudio() override { return 0; }
    uint32_t ToAudio() override { return 0; }
    // Only the first call makes the decoder; every later call returns false.
    bool Init(int32_t streamId, ICodecParameters* parameters, uint32_t threadCount) override;
    void InitVideoThread() override {}
    void ExitVideoThread() override;
    bool processMessage(std::shared_ptr<Messaging::Message>) override { return false; }
    // 1 without a decoder; else 0 with an answer in output, 2 without.
    Errors::Error GetPacket(std::shared_ptr<MediaPacket> input, std::shared_ptr<MediaPacket>& output,
                            CodecAllocator allocator) override;
    Errors::Error Convert(MediaData& data, CodecAllocator allocator) override;
    void RateControl(uint64_t backlog) override;
    bool IsIntraFrameCompressed() override { return false; }
    bool IsMultiThreadedCodec() override { return true; }

    GopDecoderBase* decoder() const { return mDecoder.get(); }

private:
    std::unique_ptr<GopDecoderBase> mDecoder;
    bool mInitialised = false;
    ImageFormat::Formats mInputFormat;
    ImageFormat::Formats mOutputFormat = ImageFormat::NoImage;
};

} // namespace MediaLib
