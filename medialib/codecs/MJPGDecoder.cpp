#include "MJPGDecoder.h"

namespace MediaLib {

ImageFormat::Colourspace MJPGDecoder::outputColourspace(const ImageFormat& format)
{
    if (format.width == 720)
        return ImageFormat::Rec601;
    if (format.colourspace == ImageFormat::Rec709 || format.colourspace == ImageFormat::Rec2020)
        return format.colourspace;
    return ImageFormat::Rec709;
}

} // namespace MediaLib
