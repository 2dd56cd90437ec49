// The intra-frame image codecs of the encoder and decoder nodes:
// - VideoToolboxEncoder: raw 'YUV8Bit', 'YUV10Bit' or 'R10B' frames to ProRes (103 to 107, 111) or
//   DVCPRO (102) through one compressor context; VideoToolboxDecoder: ProRes to those layouts
//   through one decompressor context. The contexts hold the FFmpeg mechanics; these classes only
//   describe the frame as a source and a target format. Each instance is run by one thread.
// - VynPixelConversionCodec: one raw layout to another through the pixel conversion library,
//   with the studio-range clamp of 'RGB10Bit' sources (Clamp_r210). Stateless: any threads.
// - PlaceholderImageCodec: H.264 or HEVC frames become BGRA pictures of their size drawn by the
//   generator of message 45 (all zero without one); the compressed data is never read.
// Failures go on the item (13, 8, 1; forced) and Convert answers 0.
#pragma once

#include "CodecBase.h"
#include "MediaPayloads.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace MediaLib {

class VideoToolboxCompressor;
class VideoToolboxDecompressor;

class VideoToolboxEncoder : public CodecBase {
public:
    VideoToolboxEncoder(uint32_t source, uint32_t target);
    ~VideoToolboxEncoder() override;

    uint32_t FromImage() override { return mSource; }
    uint32_t ToImage() override { return mTarget; }
    Errors::Error Convert(MediaData& data, CodecAllocator allocator) override;
    bool IsIntraFrameCompressed() override { return true; }
    bool IsMultiThreadedCodec() override { return true; }

    const std::shared_ptr<VideoToolboxCompressor>& compressor() const { return mCompressor; }
    // The standard-definition flag of the latest prepare (tests).
    bool lastStandardDefinition() const { return mLastSD; }

private:
    const uint32_t mSource;
    const uint32_t mTarget;
    const std::shared_ptr<VideoToolboxCompressor> mCompressor;
    bool mLastSD = false;
};

class VideoToolboxDecoder : public CodecBase {
public:
    VideoToolboxDecoder(uint32_t source, uint32_t target);
    ~VideoToolboxDecoder() override;

    uint32_t FromImage() override { return mSource; }
    uint32_t ToImage() override { return mTarget; }
    Errors::Error Convert(MediaData& data, CodecAllocator allocator) override;
    bool IsIntraFrameCompressed() override { return true; }
    bool IsMultiThreadedCodec() override { return true; }

private:
    const uint32_t mSource;
    const uint32_t mTarget;
    const std::shared_ptr<VideoToolboxDecompressor> mDecompressor;
};

// Copies an 'r210' picture with red, green and blue clamped to 64..940 (big-endian words, two top
// bits zero); nothing past a row's width pixels is read or written. Converter argument order.
void Clamp_r210(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes, const void* source,
                uint32_t sourceRowBytes);

class VynPixelConversionCodec : public CodecBase {
public:
    VynPixelConversionCodec(uint32_t source, uint32_t target, bool clamp);

    uint32_t FromImage() override { return mSource; }
    uint32_t ToImage() override { return mTarget; }
    Errors::Error Convert(MediaData& data, CodecAllocator allocator) override;
    bool IsIntraFrameCompressed() override { return true; }
    bool IsMultiThreadedCodec() override { return false; }

    // The library layout code of an image code and the output row bytes at width; false outside
    // the table.
    static bool layoutOf(uint32_t imageCode, uint32_t width, uint32_t* layout, uint32_t* rowBytes);
    // The source row bytes of an image code with no row size given (0 outside 11 to 26).
    static uint32_t sourceRowBytes(uint32_t imageCode, uint32_t width);
    bool clamps() const { return mClamp; }

private:
    const uint32_t mSource;
    const uint32_t mTarget;
    const bool mClamp;
};

class PlaceholderImageCodec : public CodecBase {
public:
    explicit PlaceholderImageCodec(PlaceholderImageType kind);

    uint32_t FromImage() override;
    uint32_t ToImage() override { return ImageFormat::BGRA8Bit; }
    // Message 45 replaces the generator; false for every message.
    bool processMessage(std::shared_ptr<Messaging::Message> message) override;
    Errors::Error Convert(MediaData& data, CodecAllocator allocator) override;
    bool IsIntraFrameCompressed() override { return true; }
    bool IsMultiThreadedCodec() override { return false; }

private:
    const PlaceholderImageType mKind;
    std::mutex mLock; // message 45 may arrive while frames convert
    PlaceholderGenerator mGenerator;
};

} // namespace MediaLib
