// Value types of the device handler's recording protocol: the capture parameters a recording
// starts with (all zero for a live recording; a deck-controlled capture fills them), and the
// parameters of an export of the playback output to tape.
#pragma once

#include "CaptureConfig.h"
#include "MediaErrors.h"
#include "VynCTimeCode.h"

#include <cstdint>

namespace MediaLib {

struct CaptureParameters {
    Vyn::Util::CTimeCode inPoint;
    Vyn::Util::CTimeCode outPoint;
    uint32_t preroll = 0;
    int32_t captureOffset = 0;
};

struct ExportToTapeParameters {
    Vyn::Util::CTimeCode inPoint;
    Vyn::Util::CTimeCode outPoint;
    int16_t preroll = 0;
    uint32_t exportMode = 0; // passed to the deck's StartExport
    int32_t exportOffset = 0;
};

} // namespace MediaLib
