// Reading the decoded pictures of a movie file in file order (the asset reader of the system media
// framework): libavformat opens the file, the first video track's frames from a start time on are
// decoded (slice threads only, so each frame comes out as it goes in) and packed into the target
// FourCC layout at the coded size. Opening at a later time seeks to the key frame before it and
// decodes forward, dropping the frames before the start. One thread at a time per reader.
#pragma once

#include "VideoCodecSession.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyn {
namespace VideoCodec {

class AssetReader {
public:
    ~AssetReader();

    // A reader of path (UTF-8) from startValue / timescale on, packing into targetFourCC (any
    // layout of VideoPixelPacking). kBadData for a file libavformat cannot open or that has no video
    // track it decodes; kParameterError for a bad timescale or layout.
    static int32_t Open(const std::string& path, int64_t startValue, int64_t timescale, uint32_t targetFourCC,
                        std::unique_ptr<AssetReader>& reader);

    // The next picture (natural rows of the layout, 16-byte multiples), or null after the last one
    // or when a frame does not decode.
    std::shared_ptr<PixelBuffer> CopyNextFrame();
    // Later calls of CopyNextFrame give null.
    void CancelReading();

    // The track's coded size.
    unsigned Width() const;
    unsigned Height() const;

private:
    AssetReader();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace VideoCodec
} // namespace Vyn
