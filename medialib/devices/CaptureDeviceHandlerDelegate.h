// What the encoded-stream handlers of the capture path reach the capture node through. The
// capture node implements it; the handlers call it on the driver's and the workers' threads.
#pragma once

#include "MediaErrors.h"
#include "MediaFormats.h"

namespace MediaLib {

class PlexaEncoderHandler;
class VynStreamingHandler;

class CaptureDeviceHandlerDelegate {
public:
    virtual ~CaptureDeviceHandlerDelegate() = default;
    // The clip format being captured.
    virtual const ClipFormat& getActiveFormat() = 0;
    // The current packet generation, stamped on each packet.
    virtual unsigned getGeneration() = 0;
    // A fresh schedule id on each call.
    virtual unsigned getScheduleId() = 0;
    // The main stream id of the clip being captured, 0 when there is none.
    virtual int getCurrentStreamId() = 0;
    virtual bool isHardwareReady() = 0;
    virtual bool isActive() = 0;
    virtual bool isCaptureInProgressWriting() = 0;
    virtual bool isCaptureInProgress() = 0;
    virtual Errors::Error handleStartCapture() = 0;
    virtual Errors::Error handleStopCapture(Errors::Error error) = 0;
    // 24 (frame dropped) becomes a dropped-frame message; other errors are ignored.
    virtual void handleStreamError(Errors::Error error) = 0;
    virtual Errors::Error initStreamNodes(PlexaEncoderHandler* handler) = 0;
    virtual Errors::Error initStreamNodes(VynStreamingHandler* handler) = 0;
};

} // namespace MediaLib
