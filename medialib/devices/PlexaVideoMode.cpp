/*
 * Translates the driver's mode, pixel format and field codes into the library's own values, and
 * searches and orders the modes built from them. fromDisplayMode is the one place that questions a
 * driver object, while find and displayOrderKey work on the finished mode. Nothing here keeps
 * state between calls.
 */
#include "PlexaVideoMode.h"

#include "ComString.h"
#include "PlexaAPI.h"

#include <cmath>

namespace MediaLib {

// The header declares this array without a size, so code that includes it must walk to the closing
// 0. New codes belong before that 0.
const uint32_t PlexaVideoMode::VynPixelFormats[] = {
    plexaPixelFormat8BitYUV, plexaPixelFormat10BitYUV, plexaPixelFormat8BitARGB, plexaPixelFormat8BitBGRA,
    plexaPixelFormat10BitRGB, plexaPixelFormat10BitRGBXLE, plexaPixelFormat10BitRGBX, plexaPixelFormatH265, 0,
};

// R10l and R10L, like R10b and R10B, differ only in the case of the last letter but map to
// different codes. A result of 0 makes processVideoPacket refuse the packet.
uint32_t PlexaVideoMode::MLToVynPixelFormat(ImageFormat::Formats type)
{
    switch (type) {
    case ImageFormat::ARGB8Bit: return plexaPixelFormat8BitARGB;
    case ImageFormat::YUV8Bit: return plexaPixelFormat8BitYUV;
    case ImageFormat::YUV10Bit: return plexaPixelFormat10BitYUV;
    case ImageFormat::BGRA8Bit: return plexaPixelFormat8BitBGRA;
    case ImageFormat::RGB10Bit: return plexaPixelFormat10BitRGB;
    case ImageFormat::R10l: return plexaPixelFormat10BitRGBXLE;
    case ImageFormat::R10L: return plexaPixelFormat10BitRGBXLEFull;
    case ImageFormat::R10b: return plexaPixelFormat10BitRGBX;
    case ImageFormat::R10B: return plexaPixelFormat10BitRGBXFull;
    case ImageFormat::HEVC: return plexaPixelFormatH265;
    default: return 0;
    }
}

ImageFormat::Formats PlexaVideoMode::VynToMLPixelFormat(uint32_t pixelFormat)
{
    switch (pixelFormat) {
    case plexaPixelFormat8BitARGB: return ImageFormat::ARGB8Bit;
    case plexaPixelFormat8BitYUV: return ImageFormat::YUV8Bit;
    case plexaPixelFormat8BitBGRA: return ImageFormat::BGRA8Bit;
    case plexaPixelFormat10BitRGBX: return ImageFormat::R10b;
    case plexaPixelFormat10BitRGBXLE: return ImageFormat::R10l;
    case plexaPixelFormatH265: return ImageFormat::HEVC;
    case plexaPixelFormat10BitRGB: return ImageFormat::RGB10Bit;
    case plexaPixelFormat10BitYUV: return ImageFormat::YUV10Bit;
    default: return ImageFormat::NoImage;
    }
}

uint32_t PlexaVideoMode::fieldDominanceFromDriver(uint32_t code)
{
    switch (code) {
    case plexaProgressiveFrame: return 1;
    case plexaUpperFieldFirst: return 2;
    case plexaLowerFieldFirst: return 3;
    case plexaProgressiveSegmentedFrame: return 4;
    default: return 0;
    }
}

PlexaVideoMode PlexaVideoMode::fromDisplayMode(IPlexaDisplayMode* mode)
{
    PlexaVideoMode m;
    if (!mode)
        return m;
    m.displayMode = mode->GetDisplayMode();
    PlexaTimeValue duration = 0;
    PlexaTimeScale scale = 0;
    // On failure the duration stays 0, which displayOrderKey takes as "no rate" and so skips its
    // division.
    if (mode->GetFrameRate(&duration, &scale) >= 0) {
        m.format.frameDuration = duration;
        m.format.frameDurationScale = scale;
    } else {
        m.format.frameDuration = 0;
    }
    m.format.image.fieldOrder = fieldDominanceFromDriver(mode->GetFieldDominance());
    const long w = mode->GetWidth(), h = mode->GetHeight();
    // A negative size becomes 0 before the unsigned cast, which would turn -1 into 4294967295.
    m.format.image.width = w > 0 ? uint32_t(w) : 0;
    m.format.image.height = h > 0 ? uint32_t(h) : 0;
    Com::String name;
    if (mode->GetName(name.out()) >= 0)
        m.name = name.toUtf8();
    return m;
}

// index is written only on a match. To walk through further matches, call again with start set to
// index + 1.
bool PlexaVideoMode::List::find(const ClipFormat& format, unsigned flags, unsigned& index, unsigned start) const
{
    for (size_t i = start; i < size(); ++i) {
        if ((*this)[i].format.isSameMode(format, flags)) {
            index = unsigned(i);
            return true;
        }
    }
    return false;
}

// The area fills bits 32 to 63, bit 16 marks interlaced and the rate fills bits 0 to 15. For
// 1920x1080 interlaced at 30000/1001 that is 2073600, 1 and 29.
uint64_t displayOrderKey(const PlexaVideoMode& mode)
{
    const ImageFormat& image = mode.format.image;
    const uint32_t area = image.width * image.height; // 32-bit product, as the key defines it
    uint64_t key = uint64_t(area) << 32;
    if (image.fieldOrder == 2 || image.fieldOrder == 3)
        key |= uint64_t(1) << 16;
    if (mode.format.frameDuration != 0) {
        // The 0.005 lifts a quotient that float rounding left just under a whole number, yet
        // 60000/1001 still gives 59 and sorts before 60.
        const double rate = double(float(mode.format.frameDurationScale) / float(mode.format.frameDuration)) + 0.005;
        // Out-of-range rates (negative or beyond 64 bits) keep their low 16 bits of a clamped value.
        const double clamped = std::isfinite(rate) ? std::fmax(-9.0e18, std::fmin(9.0e18, rate)) : 0.0;
        key |= uint64_t(int64_t(clamped)) & 0xFFFF;
    }
    return key;
}

} // namespace MediaLib
