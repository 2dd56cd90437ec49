// The back-end of the GOP-ordered decoder for H.264 (109) and HEVC (110) over the platform's
// long-GOP decoder session (libavcodec): the avcC/hvcC record of the codec descriptor opens the
// session, samples go in as stored (length-prefixed) with the presentation and decode times the
// GOP decoder gives, and every picture that comes out of a call is reported at once, BGRA in an
// IBuffer that keeps the decoder's frame referenced (no copy). A refused sample is reported once
// as error 13. Pictures held back for reordering come out through a drain. The slice-type query
// reads the first slice of an H.264 sample. Used by the decoder node's worker thread only.
#pragma once

#include "GopDecoderBase.h"

#include <memory>

namespace Vyn {
namespace VideoCodec {
class DecodedPicture;
}
} // namespace Vyn

namespace MediaLib {

// A decoded picture as a media buffer: data and size are the BGRA rows of the picture it holds.
class DecodedPictureBuffer final : public IBuffer {
public:
    DecodedPictureBuffer() = default;
    explicit DecodedPictureBuffer(std::shared_ptr<Vyn::VideoCodec::DecodedPicture> picture);
    ~DecodedPictureBuffer() override;

    // A new buffer holding nothing (the size is not used).
    std::shared_ptr<IBuffer> create(unsigned int size) override;
    void release() override;
    const std::shared_ptr<Vyn::VideoCodec::DecodedPicture>& picture() const { return mPicture; }

private:
    std::shared_ptr<Vyn::VideoCodec::DecodedPicture> mPicture;
};

struct MacH26xDecoderImpl;

class MacH26xDecoder : public GopDecoderBase, public H264Decoder {
public:
    explicit MacH26xDecoder(uint32_t format);
    ~MacH26xDecoder() override;

    static bool SupportsFormat(uint32_t format);

    uint32_t DecoderGetOutputFormat() override { return ImageFormat::BGRA8Bit; }
    void DecoderFinish() override;
    void DecoderClearData() override;
    void DecoderCleanupData() override {}
    bool DecoderReadyForMoreData() override { return true; }
    void DecoderSetInputData(std::shared_ptr<IBuffer> buffer, const MediaTime& pts, const MediaTime& dts,
                             const MediaTime& duration) override;
    bool DecoderInit() override;
    bool DecoderSetCodecDescriptor() override { return false; }
    bool DecoderInitOutputBuffer() override { return true; }
    void DecoderReset() override;
    int DecoderDecode(const CodecAllocator& allocator) override;
    bool DecoderStartDraining() override;
    void DecoderGetFrame(const CodecAllocator& allocator, MediaData& data) override;
    bool H264SliceType(std::shared_ptr<IBuffer> sample, Vyn::H264::Slice::SliceType* type) override;

    // Diagnostics: whether a session is open.
    bool hasSession() const;

private:
    void report(const CodecAllocator& allocator, std::vector<std::shared_ptr<Vyn::VideoCodec::DecodedPicture>>& pictures);

    std::unique_ptr<MacH26xDecoderImpl> d;
};

} // namespace MediaLib
