// The Motion JPEG decoder: every MJPEG item (one JPEG, or two JPEG fields after an "AVI1" marker
// with polarity 1 or 2) becomes 'BGRA8Bit' (18) or 'YUV8Bit' (16). The JPEG is decoded to BGRA
// with the item's YCbCr matrix straight into the output buffer (sized for BGRA whatever the
// target); when the target is YUV or another colour space the picture is converted in place.
// 720-wide pictures come out as Rec. 601. Keeps no state: several threads may convert at once.
// The QuickTime file parser asks outputColourspace so that a clip describes what it decodes to.
#pragma once

#include "CodecBase.h"
#include "MediaFormats.h"

#include <cstdint>

namespace MediaLib {

class MJPGDecoder : public CodecBase {
public:
    explicit MJPGDecoder(ImageFormat::Formats output);

    uint32_t FromImage() override { return ImageFormat::MJPEG; }
    uint32_t ToImage() override { return outputFormat; }
    Errors::Error Convert(MediaData& item, CodecAllocator allocator) override;
    bool IsIntraFrameCompressed() override { return true; }
    bool IsMultiThreadedCodec() override { return false; }

    // Decodes into destination (Stride('BGRA', format width) x format height bytes); false when
    // the data does not decode into the format's size.
    bool decodeMJPEG(const char* data, unsigned size, unsigned char* destination, const ImageFormat& format);

    // Rec. 601 for 720-wide pictures; else the format's colour space, with 0 and 3 read as Rec. 709.
    static ImageFormat::Colourspace outputColourspace(const ImageFormat& format);

    const ImageFormat::Formats outputFormat;
    const uint32_t outputFourCC; // 'BGRA', '2vuy' or 'unkn'
};

} // namespace MediaLib
