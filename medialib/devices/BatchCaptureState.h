// The batch capture of a device handler: a list of clips captured from tape one after another
// under deck control. For each clip it asks for the clip's reel (insertTape, once per reel), works
// out the in and out points (with handles) from the clip's start timecode and length, and asks
// the handler to capture them (captureRequest). The deck's completion and the end of writing may
// come in either order; a deck error of 26, 27 or 30 or a dropped frame waits for the user's answer
// (askUserRequest, answered through handleUserReply: 0 abort, 1 retry the clip, else skip it).
// Deck reactions run on the deck thread, capture-node reactions on the node's thread. mMutex
// guards the fields; no signal is emitted and no other operation called while it is held, since
// the handler's slots call back into the batch. Nothing in the program answers insertTape or
// askUserRequest: without an answer the batch ends with 21.
#pragma once

#include "DeviceHandlerTypes.h"

#include <boost/signals2.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace MediaLib {

class Clip;

class BatchCaptureState {
public:
    enum State : uint32_t {
        Idle = 0,
        Starting = 1,         // the capture of the current clip was requested
        Writing = 2,          // the capture node writes the clip
        CaptureCompleted = 3, // the deck completed first; waiting for the writing to end
        WriteFinished = 4,    // the writing ended first; waiting for the deck
        Aborting = 5,         // the deck aborted during writing; waiting for the writing to end
        AskingUser = 6,
    };

    BatchCaptureState();

    boost::signals2::signal<void(Errors::Error)> finished;
    boost::signals2::signal<void(Errors::Error, bool lastClip)> askUserRequest;
    boost::signals2::signal<bool(std::wstring reel, bool notFirst)> insertTape;
    boost::signals2::signal<void(Vyn::Util::CTimeCode&, Vyn::Util::CTimeCode&, Vyn::Util::CTimeCode&)> clipTimecodes;
    // (parameters, clip, fromBatch, abortOnDroppedFrame): the handler's startCapture.
    boost::signals2::signal<Errors::Error(CaptureParameters, std::shared_ptr<Clip>, bool, bool)> captureRequest;
    boost::signals2::signal<void(Errors::Error)> stopRequest;
    // Progress of the current clip: (clip, index, count, frames left).
    using ProgressSignal = boost::signals2::signal<void(std::shared_ptr<Clip>, int, int, int64_t)>;

    void start(std::vector<std::shared_ptr<Clip>> clips, Vyn::Util::TimeCodeFormat format, int preroll,
               int captureOffset, int handles, bool abortOnDroppedFrame);
    bool isActive() const;
    bool getIndex(int& index, int& count) const;
    Errors::Error getLastError() const;
    State state() const;
    void updateUI(ProgressSignal& signal);

    void onClipWritingStarted();
    void onWriteFinished(Errors::Error error);
    void onCaptureStopping(Errors::Error error = Errors::NoError);
    void onCaptureCompleted();
    void onAbort(Errors::Error error);
    // A deck error (or dropped frame) the user may answer.
    void askUser(Errors::Error error);
    void handleUserReply(int reply);
    // Drops the clips and goes idle without a signal.
    void clear();

private:
    void captureNext(bool first, Errors::Error error);
    bool activateClip(const std::shared_ptr<Clip>& clip, bool notFirst);
    void handleError();
    void finish(Errors::Error error);
    bool isLastLocked() const { return !mClips.empty() && mCursor + 1 >= mClips.size(); }

    mutable std::mutex mMutex;
    State mState = Idle;
    bool mStopping = false; // the capture node already stops the capture
    Errors::Error mLastError = Errors::NoError;
    std::vector<std::shared_ptr<Clip>> mClips;
    Vyn::Util::TimeCodeFormat mTimecodeFormat = Vyn::Util::tcfNone;
    int mPreroll = 0;
    int mCaptureOffset = 0;
    int mHandles = 0;
    size_t mCursor = 0;
    CaptureParameters mParameters;
    std::wstring mCurrentReel;
    uint64_t mRemainingFrames = 0;
    bool mAbortOnDroppedFrame = false;
};

} // namespace MediaLib
