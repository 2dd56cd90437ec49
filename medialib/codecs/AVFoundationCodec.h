// The DVCPRO decoder: DVCPRO items are not decoded from their own bytes. Init opens the stream's
// movie file with the platform asset reader, and every DVCPRO item takes the reader's next picture
// in file order ('2vuy', 'v210' or 'BGRA' by the target 16, 17 or 18), at the DV coded width the
// item's size and rate give, with its pixel aspect; the item only paces the reader. A packet with
// the restart flag reopens the reader at its first item's time. After the last frame every item
// gets 13. Driven through GetPacket by one worker; the reader's lock serialises the rest.
#pragma once

#include "CodecBase.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Vyn {
namespace VideoCodec {
class AssetReader;
}
} // namespace Vyn

namespace MediaLib {

class AVFoundationDecoderImpl {
public:
    explicit AVFoundationDecoderImpl(uint32_t pixelFormat);
    ~AVFoundationDecoderImpl();

    // Opens path (UTF-8) at startValue / timescale; false when the file does not open or start.
    bool init(const std::string& path, int64_t startValue, int32_t timescale);
    // init with the kept path.
    bool reset(int64_t startValue, int32_t timescale);
    // Copies the next picture into the buffer, row by row within both sizes; false at the end.
    bool getNextFrame(const std::shared_ptr<IBuffer>& buffer, uint32_t rowBytes, uint32_t rows);

private:
    std::mutex mLock;
    std::unique_ptr<Vyn::VideoCodec::AssetReader> mReader;
    std::string mPath;
    const uint32_t mPixelFormat;
};

class AVFoundationDecoder : public CodecBase {
public:
    AVFoundationDecoder(uint32_t source, uint32_t target);
    ~AVFoundationDecoder() override;

    uint32_t FromImage() override { return mSource; }
    uint32_t ToImage() override { return mTarget; }
    bool Init(int32_t streamId, ICodecParameters* parameters, uint32_t threadCount) override;
    Errors::Error GetPacket(std::shared_ptr<MediaPacket> input, std::shared_ptr<MediaPacket>& output,
                            CodecAllocator allocator) override;
    Errors::Error Convert(MediaData& data, CodecAllocator allocator) override;
    bool IsIntraFrameCompressed() override { return false; }
    bool IsMultiThreadedCodec() override { return true; }

    // Decoded width and pixel aspect of a DVCPRO item (stored width, height, rate and aspect).
    static void decodedGeometry(const ClipFormat& format, uint32_t* width, uint32_t* aspectH, uint32_t* aspectV);
    // Row bytes of a target code at a width (0 outside the table).
    static uint32_t targetRowBytes(uint32_t target, uint32_t width);

private:
    const uint32_t mSource;
    const uint32_t mTarget;
    std::unique_ptr<AVFoundationDecoderImpl> mReader;
};

} // namespace MediaLib
