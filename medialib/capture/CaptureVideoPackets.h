// The compressed picture packet both encoded-stream handlers send on: one sample at its stream
// time with its display time in the GOP information, in the active format as the given type.
#pragma once

#include "MediaBuffer.h"
#include "MediaFormats.h"
#include "MediaPacket.h"

#include <cstdint>
#include <memory>

namespace MediaLib {

class CaptureDeviceHandlerDelegate;

// Null when no packet could be made.
std::shared_ptr<MediaPacket> createCompressedVideoPacket(CaptureDeviceHandlerDelegate& delegate, uint32_t flags,
                                                         int64_t time, int64_t displayTime,
                                                         const std::shared_ptr<IBuffer>& data, ImageFormat::Formats type);

} // namespace MediaLib
