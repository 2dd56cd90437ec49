// The Motion JPEG decoder's answer to which colour space it produces for an image format: the
// QuickTime file parser asks it so that a clip describes what its decoder will give. The decoder
// node itself joins this class later.
#pragma once

#include "MediaFormats.h"

namespace MediaLib {

class MJPGDecoder {
public:
    // Rec. 601 for 720-wide pictures; else the format's colour space when it is Rec. 709 or
    // Rec. 2020; else Rec. 709.
    static ImageFormat::Colourspace outputColourspace(const ImageFormat& format);
};

} // namespace MediaLib
