// Moving pictures between the FourCC pixel layouts of the media pipeline and FFmpeg frames:
// '2vuy', 'yuvs'/'YUY2', 'BGRA', 'RGBA', 'ARGB' (32) and 'BGRX' go through libswscale; 'v210',
// 'r210' and 'R10k' (big-endian R 31..22, G 21..12, B 11..2) through libavcodec's own packers. Scaling happens on the way when the sizes differ.
// One object per session, used by one thread at a time; it keeps its converters between frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct AVFrame;

namespace Vyn {
namespace VideoCodec {

enum class Matrix { BT601, BT709, BT2020 };

// The FFmpeg pixel format (AVPixelFormat number) of a swscale layout; -1 for other codes.
int SwscaleFormatOf(uint32_t fourCC);
bool IsKnownPixelLayout(uint32_t fourCC);

class PixelPacker {
public:
    PixelPacker();
    ~PixelPacker();
    PixelPacker(const PixelPacker&) = delete;
    PixelPacker& operator=(const PixelPacker&) = delete;

    // Fills `out` (format, width and height set by the caller; buffers allocated here) from the
    // pixels. When the layout already is out's format at out's size, out only refers to the
    // pixels. 0 or a negative AVERROR.
    int read(const uint8_t* pixels, uint32_t fourCC, unsigned width, unsigned height, size_t rowBytes, Matrix matrix,
             AVFrame* out);
    // Writes the frame into dst as fourCC at width x height with rowBytes per row.
    int write(const AVFrame* in, uint32_t fourCC, unsigned width, unsigned height, size_t rowBytes, Matrix matrix,
              uint8_t* dst);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace VideoCodec
} // namespace Vyn
