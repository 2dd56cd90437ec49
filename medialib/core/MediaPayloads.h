// Value types that hub messages carry and that are settled before the nodes that use them: the
// player's loop mode, placeholder kinds and their generator, and the capture options record.
// Classes of later areas are only declared here; messages hold them through shared pointers.
#pragma once

#include "CaptureConfig.h"

#include <cstdint>
#include <functional>
#include <string>

namespace MediaLib {

class Clip;
class TimeLine;
class DeviceHandler;
class IDeviceClock;
struct ClipFormat;

// What the player does at the end of a clip. Other values act like LoopClip.
enum LoopMode : int32_t {
    LoopOff = 0,
    LoopClip = 1,
    PlayTimeLine = 2,
    LoopTimeLine = 3,
};

// First argument of the placeholder generator.
enum PlaceholderImageType : int32_t {
    MissingMedia = 0,
    PlaceholderHEVC = 1,
    PlaceholderH264 = 2,
};

// Draws a placeholder picture into pixel memory of width x height; false when it did not.
using PlaceholderGenerator =
    std::function<bool(PlaceholderImageType, void* pixels, unsigned width, unsigned height,
                       const std::wstring& text)>;

namespace Messaging {
struct PlexaVideoInputFormatChangedInfo;
}

} // namespace MediaLib
