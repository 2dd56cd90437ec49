// The video encoder and decoder nodes' codec contexts over the platform's video codec sessions
// (platform/videocodec, FFmpeg): VideoToolboxCompressor turns one uncompressed frame into one
// compressed frame, VideoToolboxDecompressor one compressed frame into one picture of the target
// layout. A session is reused while the target's code, size, field dominance and timescale (and
// for the compressor the colour flag) stay the same. Output memory is drawn through
// CustomAllocator from the buffer source of the latest prepare, so it lands in pipeline buffers
// without a copy; compressed output of encoders without direct rendering is handed on in a
// CMBlockBufferWrapper (still no copy). Frames are stamped n x frame duration from one duration.
// prepare and encode run on the node's thread; the allocator may be called from codec threads.
#pragma once

#include "MediaBuffer.h"
#include "MediaFormats.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Vyn {
namespace VideoCodec {
class PixelBuffer;
class Allocator;
} // namespace VideoCodec
} // namespace Vyn

// Whether the platform decodes the code (a failure prints one line with the code).
bool HasVideoToolboxDecompressionCodec(uint32_t fourcc);
// Whether there is an encoder for the code; its identifier goes to encoderID when asked.
bool GetVideoToolboxEncoderID(uint32_t fourcc, std::string* encoderID);
bool HasVideoToolboxCompressionCodec(uint32_t fourcc);

namespace MediaLib {

using BufferSource = std::function<std::shared_ptr<IBuffer>(uint32_t size)>;

bool HasVideoToolboxCodec(uint32_t fourcc, bool encoder);

// Row bytes of an uncompressed image: its own, else by type (0 for compressed types).
uint32_t UncompressedRowBytes(const ImageFormat& image);

// Lends pipeline buffers to the codec: every block handed out is kept by its data pointer until
// the codec frees it, so the codec's output can be found again as the very buffer.
class CustomAllocator {
public:
    CustomAllocator();
    ~CustomAllocator();
    CustomAllocator(const CustomAllocator&) = delete;
    CustomAllocator& operator=(const CustomAllocator&) = delete;

    static void* allocateBuffer(long size, unsigned long hint, void* context);
    static void deAllocateBuffer(void* pointer, void* context);
    std::shared_ptr<IBuffer> findBuffer(const void* pointer);
    size_t outstanding();

    void setBufferSource(BufferSource source);
    BufferSource bufferSource();
    // The allocator the platform sessions draw from.
    Vyn::VideoCodec::Allocator* cfAllocator() const { return mBridge.get(); }

private:
    std::mutex mLock; // codec threads allocate and free while callbacks look buffers up
    std::map<const void*, std::shared_ptr<IBuffer>> mBuffers;
    BufferSource mSource;
    std::unique_ptr<Vyn::VideoCodec::Allocator> mBridge;
};

// Compressed memory the allocator did not hand out, kept alive by the codec's block.
class CMBlockBufferWrapper final : public IBuffer {
public:
    explicit CMBlockBufferWrapper(std::shared_ptr<void> block) : mBlock(std::move(block)) {}
    ~CMBlockBufferWrapper() override { release(); }
    std::shared_ptr<IBuffer> create(unsigned int size) override;
    void release() override;

private:
    std::shared_ptr<void> mBlock;
};

// A decoded picture as a media buffer; further buffers of its kind come from the buffer source
// of the prepare before it was decoded.
class CVPixelBufferWrapper final : public IBuffer {
public:
    CVPixelBufferWrapper(std::shared_ptr<Vyn::VideoCodec::PixelBuffer> picture,
                         std::shared_ptr<CustomAllocator> allocator);
    ~CVPixelBufferWrapper() override;
    std::shared_ptr<IBuffer> create(unsigned int size) override;
    void release() override;
    const Vyn::VideoCodec::PixelBuffer* picture() const { return mPicture.get(); }

private:
    std::shared_ptr<Vyn::VideoCodec::PixelBuffer> mPicture;
    std::shared_ptr<CustomAllocator> mAllocator;
    BufferSource mSource;
};

class VideoToolboxCompressor {
public:
    VideoToolboxCompressor();
    ~VideoToolboxCompressor();
    VideoToolboxCompressor(const VideoToolboxCompressor&) = delete;
    VideoToolboxCompressor& operator=(const VideoToolboxCompressor&) = delete;

    bool prepare(const ClipFormat& target, bool rec601, BufferSource bufferSource);
    // One compressed frame, or empty; rowBytes is always set to 0.
    std::shared_ptr<IBuffer> encode(const ClipFormat& source, const void* pixels, int& rowBytes);
    void frameEncodedCallback(int status, const void* sample);

    // For tests: the last status, the session's encoder and whether it renders into pipeline buffers.
    int lastStatus();
    std::string encoderName() const;
    bool directRendering() const;
    int64_t timeStamp() const;

    class Context;

private:
    std::unique_ptr<Context> mContext;
};

class VideoToolboxDecompressor {
public:
    VideoToolboxDecompressor();
    ~VideoToolboxDecompressor();
    VideoToolboxDecompressor(const VideoToolboxDecompressor&) = delete;
    VideoToolboxDecompressor& operator=(const VideoToolboxDecompressor&) = delete;

    bool prepare(const ClipFormat& source, const ClipFormat& target, BufferSource bufferSource);
    // Decodes one frame; the picture, or empty. rowBytes is the picture's on success.
    std::shared_ptr<IBuffer> encode(const void* data, int64_t size, int& rowBytes);
    void frameDecodedCallback(const std::shared_ptr<Vyn::VideoCodec::PixelBuffer>& picture);

    int64_t timeStamp() const;

    class Context;

private:
    std::unique_ptr<Context> mContext;
};

} // namespace MediaLib
