// The video-mode table: geometry, aspect, colour space and rate of every video mode, keyed by the
// four-character video-mode code.
#pragma once

#include <cstdint>

class IVynSwitcher;

struct VideoMode {
    uint32_t mode;              // four-character video-mode code
    uint32_t width;             // pixels
    uint32_t height;            // lines
    uint32_t aspectNumerator;
    uint32_t aspectDenominator;
    uint32_t colourSpace;       // 0 Rec.601, 1 Rec.709
    uint32_t rateFamily;        // 25 or 30: frames per second for showing durations
    uint32_t frameRate;         // whole frames per second
    uint32_t interlaced;        // 1 interlaced; fields per second = frameRate << interlaced
};

// The function VideoMode below hides the type's plain name; use this alias for the type.
typedef struct VideoMode VideoModeRow;

extern const VideoModeRow kVideoModes[30];
extern const uint32_t kVideoModeCount;
// Not part of the table: mode 0, 1920 x 1080, 16:9, Rec.709, 25 frames, progressive.
extern const VideoModeRow kDefaultMode;

// The row of the code; kDefaultMode for a code not in the table. Never null.
const VideoModeRow* VideoMode(uint32_t mode);
// The row of the switcher's current video mode; false (out unchanged) when the switcher is null
// or its GetVideoMode fails.
bool VideoMode(IVynSwitcher* switcher, const VideoModeRow*& out);
