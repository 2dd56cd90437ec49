// A capture card's video mode: the driver's display-mode code, the mode as a clip format
// (rate, size, field dominance, the stereo variant; output modes also carry the HDR capability
// flags), the driver's name (" 3D" appended for the stereo variant) and the pixel formats the card
// offers for it. The list finds a mode for a clip format and sorts in display order: smaller
// pictures first, progressive before interlaced, lower integer rates first.
#pragma once

#include "MediaFormats.h"

#include <cstdint>
#include <string>
#include <vector>

class IPlexaDisplayMode;

namespace MediaLib {

struct PlexaVideoMode {
    uint32_t displayMode = 0;
    ClipFormat format;
    std::string name;
    std::vector<uint32_t> pixelFormats;

    class List : public std::vector<PlexaVideoMode> {
    public:
        // From start on, the first entry whose format answers isSameMode(format, flags).
        bool find(const ClipFormat& format, unsigned flags, unsigned& index, unsigned start = 0) const;
    };

    // The driver pixel formats that are probed, in probe order, zero-terminated.
    static const uint32_t VynPixelFormats[];
    static uint32_t MLToVynPixelFormat(ImageFormat::Formats type);
    // The inverse the card input uses; 0 (NoImage) for codes it does not know.
    static ImageFormat::Formats VynToMLPixelFormat(uint32_t pixelFormat);
    // 'prog' 1, 'uppr' 2, 'lowr' 3, 'psf ' 4, anything else 0.
    static uint32_t fieldDominanceFromDriver(uint32_t code);
    // Code, rate, field dominance, size and name of a driver mode; no pixel formats.
    static PlexaVideoMode fromDisplayMode(IPlexaDisplayMode* mode);
};

// Display-order key and ascending comparison.
uint64_t displayOrderKey(const PlexaVideoMode& mode);
struct DisplayModesDisplayOrderSort {
    bool operator()(const PlexaVideoMode& a, const PlexaVideoMode& b) const
    {
        return displayOrderKey(a) < displayOrderKey(b);
    }
};

} // namespace MediaLib
