// The uncompressed pixel formats the media library handles, keyed by FourCC: channel order,
// packing, bits per pixel and component, byte order and each channel's legal code range, with the
// stride and data width of a row. Constant data: every function may be called from any thread.
#pragma once

#include <cstdint>

namespace Vyn {
namespace PixelFormat {

struct Info {
    uint32_t fourCC; // the ARGB format is the number 32
    const char* const* channels; // null-terminated, in memory order of the components
    uint32_t pixelsPerBlock;
    uint32_t bitsPerPixel; // average storage bits
    uint32_t bitsPerComponent;
    bool videoRange; // SMPTE (limited) codes
    bool littleEndian;
    uint32_t colourModel; // 0 YCbCr, 1 RGB
    const char* name;

    // Lowest and highest legal code of the channel at that position; 0 past the last channel.
    uint32_t rangeMin(unsigned channel) const;
    uint32_t rangeMax(unsigned channel) const;
    unsigned channelCount() const;
};

enum : uint32_t { kModelYCbCr = 0, kModelRGB = 1 };

const Info* FourCCInfo(uint32_t fourcc);
unsigned IndexCount();
const Info* IndexInfo(unsigned index);
// Bytes from one row to the next (a multiple of 16); 0 for an unknown code.
uint32_t Stride(uint32_t fourcc, uint32_t width);
// Bytes of pixel data in one row, without padding; 0 for an unknown code.
uint32_t DataWidth(uint32_t fourcc, uint32_t width);

} // namespace PixelFormat
} // namespace Vyn
