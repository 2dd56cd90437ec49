// The batch capture of a device handler, here without its run: a batch is never active, its
// reactions do nothing, and nothing emits its signals yet. The handler connects captureRequest
// and stopRequest when it is built. The deck-controlled batch replaces this class whole.
#pragma once

#include "DeviceHandlerTypes.h"

#include <boost/signals2.hpp>

#include <memory>
#include <string>

namespace MediaLib {

class Clip;

class BatchCaptureState {
public:
    boost::signals2::signal<void(Errors::Error)> finished;
    boost::signals2::signal<void(Errors::Error, bool lastClip)> askUserRequest;
    boost::signals2::signal<bool(std::wstring reel, bool notFirst)> insertTape;
    boost::signals2::signal<void(Vyn::Util::CTimeCode&, Vyn::Util::CTimeCode&, Vyn::Util::CTimeCode&)> clipTimecodes;
    boost::signals2::signal<Errors::Error(CaptureParameters, std::shared_ptr<Clip>, bool, bool)> captureRequest;
    boost::signals2::signal<void(Errors::Error)> stopRequest;

    bool isActive() const { return false; }
    void onClipWritingStarted() {}
    void onWriteFinished(Errors::Error) {}
    void onCaptureStopping() {}
    // A deck error the user may answer: ask, when a batch runs.
    void askUser(Errors::Error) {}
};

} // namespace MediaLib
