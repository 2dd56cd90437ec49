/*
 * Wraps one compressed video sample in a new media packet, taking the ids and the active format
 * from the capture delegate and the times, flags, payload and image type from the caller.
 */
#include "CaptureVideoPackets.h"

#include "CaptureDeviceHandlerDelegate.h"

namespace MediaLib {

std::shared_ptr<MediaPacket> createCompressedVideoPacket(CaptureDeviceHandlerDelegate& delegate, uint32_t flags,
                                                         int64_t time, int64_t displayTime,
                                                         const std::shared_ptr<IBuffer>& data, ImageFormat::Formats type)
{
    const ClipFormat& active = delegate.getActiveFormat();
    auto packet = MediaPacket::create(delegate.getGeneration(), delegate.getScheduleId(), flags, MediaPacket::MetaData());
    // A failed creation is handed on as an empty pointer, so callers must check.
    if (!packet)
        return packet;
    MediaData& d = packet->insertDataStream(delegate.getCurrentStreamId(), MediaTime(time, active.frameDurationScale));
    d.setProperty(flags);
    d.sampleCount = 1;
    d.sampleLength = active.frameDuration;
    d.gopInfo.times.push_back(MediaTime(displayTime, active.frameDurationScale));
    d.setData(data);
    d.format.container = active.container;
    d.format.frameDuration = active.frameDuration;
    d.format.frameDurationScale = active.frameDurationScale;
    d.format.image = active.image;
    // Must follow the image copy, which would otherwise overwrite the compressed type with the
    // active format's own.
    d.format.image.type = type;
    return packet;
}

} // namespace MediaLib
