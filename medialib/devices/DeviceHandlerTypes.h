// Value types of the device handler's recording protocol: the capture parameters a recording
// starts with (all zero for a live recording; a deck-controlled capture fills them).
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

} // namespace MediaLib
