/*
 * Captures a list of clips from tape one after another, as a state machine driven by start and by
 * the events and user replies that come in. captureNext picks the clip, activateClip has the right
 * tape inserted and works out the time codes, and captureRequest starts the capture. A clip is
 * done once both its end events, onWriteFinished and onCaptureCompleted, have come, in either
 * order; the second moves on to the next clip. mMutex guards the shared fields and is released
 * before each outgoing call, so a handler that calls back in does not meet a held lock. finish
 * ends the batch and reports its result.
 */
#include "BatchCaptureState.h"

#include "MediaClip.h"
#include "MediaMetaData.h"
#include "MediaStream.h"

namespace MediaLib {

namespace {
// Equals no reel name, so the first clip always asks for its tape.
const std::wstring kNoReel(1, wchar_t(0x0008));
} // namespace

BatchCaptureState::BatchCaptureState() : mCurrentReel(kNoReel) {}

void BatchCaptureState::start(std::vector<std::shared_ptr<Clip>> clips, Vyn::Util::TimeCodeFormat format,
                              int preroll, int captureOffset, int handles, bool abortOnDroppedFrame)
{
    {
        std::lock_guard<std::mutex> g(mMutex);
        mState = Starting;
        mLastError = Errors::NoError;
        mClips = std::move(clips);
        mTimecodeFormat = format;
        mPreroll = preroll;
        mCaptureOffset = captureOffset;
        mHandles = handles;
        mAbortOnDroppedFrame = abortOnDroppedFrame;
        // Clips that are null or have no frames add nothing; captureNext later takes each clip's
        // frames off again.
        mRemainingFrames = 0;
        for (const auto& clip : mClips)
            if (clip && clip->getFrameCount() > 0)
                mRemainingFrames += uint64_t(clip->getFrameCount());
    }
    captureNext(true, Errors::NoError);
}

bool BatchCaptureState::isActive() const
{
    std::lock_guard<std::mutex> g(mMutex);
    return mState != Idle;
}

bool BatchCaptureState::getIndex(int& index, int& count) const
{
    std::lock_guard<std::mutex> g(mMutex);
    if (mState == Idle)
        return false;
    index = int(mCursor);
    count = int(mClips.size());
    return true;
}

Errors::Error BatchCaptureState::getLastError() const
{
    std::lock_guard<std::mutex> g(mMutex);
    return mLastError;
}

BatchCaptureState::State BatchCaptureState::state() const
{
    std::lock_guard<std::mutex> g(mMutex);
    return mState;
}

void BatchCaptureState::updateUI(ProgressSignal& signal)
{
    std::shared_ptr<Clip> clip;
    int index, count;
    uint64_t remaining;
    {
        // Copies are taken under the lock and sent after it; the remaining frames still include
        // the current clip.
        std::lock_guard<std::mutex> g(mMutex);
        clip = mCursor < mClips.size() ? mClips[mCursor] : nullptr;
        index = int(mCursor);
        count = int(mClips.size());
        remaining = mRemainingFrames;
    }
    signal(clip, index, count, int64_t(remaining));
}

void BatchCaptureState::onClipWritingStarted()
{
    std::lock_guard<std::mutex> g(mMutex);
    // Counts only after Starting, so a late call does not bring an aborted or finished clip back
    // to Writing.
    if (mState == Starting)
        mState = Writing;
}

void BatchCaptureState::onWriteFinished(Errors::Error error)
{
    enum { HandleError, Next, Wait } next;
    Errors::Error last;
    {
        std::lock_guard<std::mutex> g(mMutex);
        if (error != Errors::NoError) {
            mLastError = error;
            next = HandleError;
        } else if (mState == Aborting) {
            // onAbort left its error in mLastError, and the end of the write is the point to
            // handle it.
            next = HandleError;
        } else if (mState == CaptureCompleted) {
            next = Next;
        } else if (mState == Writing) {
            // The write ended first; onCaptureCompleted starts the next clip.
            mState = WriteFinished;
            next = Wait;
        } else {
            // A write that ends in another state, such as before writing was reported, counts as a
            // failure.
            mLastError = Errors::GeneralFailure;
            next = HandleError;
        }
        last = mLastError;
    }
    if (next == HandleError)
        handleError();
    else if (next == Next)
        captureNext(false, last);
}

void BatchCaptureState::onCaptureStopping(Errors::Error)
{
    std::lock_guard<std::mutex> g(mMutex);
    // Tells onCaptureCompleted that the capture is stopping already and needs no stopRequest.
    mStopping = true;
}

void BatchCaptureState::onCaptureCompleted()
{
    enum { Next, Stop, Fail } next;
    Errors::Error last;
    {
        std::lock_guard<std::mutex> g(mMutex);
        if (mState == WriteFinished) {
            next = Next;
        } else if (mState == Writing) {
            // The state is set before the return below, because onWriteFinished needs it to move
            // on.
            mState = CaptureCompleted;
            next = Stop;
            if (mStopping)
                return;
        } else {
            // Completion before any writing, for example in Starting, is taken as a time code
            // error, which handleError puts to the user.
            mLastError = Errors::TimecodeControl;
            next = Fail;
        }
        last = mLastError;
    }
    if (next == Next) {
        captureNext(false, last);
        return;
    }
    stopRequest(Errors::NoError);
    if (next == Fail)
        handleError();
}

void BatchCaptureState::onAbort(Errors::Error error)
{
    if (error == Errors::FrameDropped)
        return;
    bool thenHandle;
    {
        std::lock_guard<std::mutex> g(mMutex);
        mLastError = error;
        if (mState == Writing || mState == CaptureCompleted || mState == WriteFinished) {
            mState = Aborting; // the ending write handles the error
            thenHandle = false;
        } else if (mState == Starting) {
            // No write is under way yet that could handle the error later, so it is handled below.
            thenHandle = true;
        } else {
            mLastError = Errors::GeneralFailure;
            thenHandle = true;
        }
    }
    stopRequest(Errors::NoError);
    if (thenHandle)
        handleError();
}

void BatchCaptureState::askUser(Errors::Error error)
{
    bool last;
    {
        std::lock_guard<std::mutex> g(mMutex);
        mState = AskingUser;
        last = isLastLocked();
    }
    askUserRequest(error, last);
}

void BatchCaptureState::handleError()
{
    Errors::Error error;
    bool last;
    {
        std::lock_guard<std::mutex> g(mMutex);
        error = mLastError;
        last = isLastLocked();
        if (error == Errors::FrameDropped)
            return;
        // These three errors keep the batch alive and let the user choose; the ones that remain
        // end it.
        if (error == Errors::DeckEter || error == Errors::TimecodeControl || error == Errors::DeckNvfc)
            mState = AskingUser;
    }
    if (error == Errors::DeckEter || error == Errors::TimecodeControl || error == Errors::DeckNvfc)
        askUserRequest(error, last);
    else
        finish(error);
}

void BatchCaptureState::handleUserReply(int reply)
{
    {
        std::lock_guard<std::mutex> g(mMutex);
        mLastError = Errors::NoError;
    }
    // 0 ends the batch, 1 captures the same clip again, and another value skips to the next clip.
    if (reply == 0)
        finish(Errors::UserAbort);
    else if (reply == 1)
        captureNext(false, Errors::CaptureAgain);
    else
        captureNext(false, Errors::NoError);
}

void BatchCaptureState::clear()
{
    // Unlike finish, sends no report and keeps mLastError.
    std::lock_guard<std::mutex> g(mMutex);
    mClips.clear();
    mCursor = 0;
    mCurrentReel = kNoReel;
    mState = Idle;
    mStopping = false;
}

void BatchCaptureState::captureNext(bool first, Errors::Error error)
{
    std::shared_ptr<Clip> clip;
    bool sameClip = false;
    {
        std::lock_guard<std::mutex> g(mMutex);
        mState = Starting;
        mStopping = false;
        if (error == Errors::CaptureAgain) {
            // The cursor stays, and activateClip is skipped below, so mParameters from the last
            // activation are used again.
            sameClip = true;
        } else if (error == Errors::FrameDropped) {
            return;
        } else if (error != Errors::NoError) {
            // finished below
        } else if (first) {
            mCursor = 0;
        } else {
            if (mCursor < mClips.size()) {
                const long long frames = mClips[mCursor] ? mClips[mCursor]->getFrameCount() : 0;
                // Limited to what is left, since the counter is unsigned: a clip of 120 frames
                // with 100 left gives 0.
                mRemainingFrames -= std::min<uint64_t>(mRemainingFrames, frames > 0 ? uint64_t(frames) : 0);
            }
            ++mCursor;
        }
        if (error == Errors::NoError || sameClip)
            clip = mCursor < mClips.size() ? mClips[mCursor] : nullptr;
    }
    if (error != Errors::NoError && !sameClip) {
        finish(error);
        return;
    }
    if (!clip) {
        finish(Errors::NoError); // past the last clip
        return;
    }
    // On false, activateClip has already called finish.
    if (!sameClip && !activateClip(clip, !first))
        return;
    CaptureParameters parameters;
    bool abortOnDrop;
    {
        std::lock_guard<std::mutex> g(mMutex);
        parameters = mParameters;
        abortOnDrop = mAbortOnDroppedFrame;
    }
    // A request that returns no value counts as GeneralFailure.
    const Errors::Error result = captureRequest(parameters, clip, true, abortOnDrop).value_or(Errors::GeneralFailure);
    if (result != Errors::NoError)
        finish(result);
}

bool BatchCaptureState::activateClip(const std::shared_ptr<Clip>& clip, bool notFirst)
{
    using Vyn::Util::CTimeCode;
    std::shared_ptr<MediaStream> stream = clip->getMainStream();
    std::shared_ptr<MetaDataStore> metadata = stream ? stream->getMetaData() : nullptr;
    const std::wstring reel = metadata ? metadata->getReelNameSTR() : std::wstring();
    Vyn::Util::TimeCodeFormat format;
    int handles;
    bool changeReel;
    {
        std::lock_guard<std::mutex> g(mMutex);
        changeReel = reel != mCurrentReel;
        format = mTimecodeFormat;
        handles = mHandles;
    }
    if (changeReel) {
        // No answer counts as a refusal. mCurrentReel changes after a yes, so clips from the same
        // reel in a row ask once; an empty reel name is compared like any other.
        if (insertTape(reel, notFirst).value_or(false) != true) {
            finish(Errors::UserAbort);
            return false;
        }
        std::lock_guard<std::mutex> g(mMutex);
        mCurrentReel = reel;
    }
    const CTimeCode start = metadata ? metadata->getInTimeCodeAsTc() : clip->getInTimeCodeAsTc();
    CTimeCode in = CTimeCode::FromTc(format, start, true, false);
    const ClipFormat clipFormat = clip->getFormat();
    // A clip of 30000 / 1001 gives tcf29_97; a zero frame duration gives tcfNone instead of a
    // division by zero.
    const Vyn::Util::TimeCodeFormat clipTcf =
        clipFormat.frameDuration != 0
            ? Vyn::Util::tcfFromFps(double(clipFormat.frameDurationScale) / double(clipFormat.frameDuration), false)
            : Vyn::Util::tcfNone;
    const CTimeCode duration = CTimeCode::FromFrame(format, clip->getFrameCount(), clipTcf);
    CTimeCode out = in.CalculateOutTimeCode(duration, false, true);
    // Handles widen the range at both ends; the length is worked out afterwards and so includes
    // them.
    if (handles != 0) {
        in.Subtract(CTimeCode::FromFrame(in.format, handles), false);
        out.Add(CTimeCode::FromFrame(out.format, handles), false);
    }
    CTimeCode length = in.CalculateDuration(out, true);
    clipTimecodes(in, out, length);
    std::lock_guard<std::mutex> g(mMutex);
    mParameters.inPoint = in;
    mParameters.outPoint = out;
    mParameters.preroll = uint32_t(mPreroll);
    mParameters.captureOffset = mCaptureOffset;
    return true;
}

void BatchCaptureState::finish(Errors::Error error)
{
    {
        // The batch is reset before finished is called, so a handler that starts a new one does
        // not have its state wiped. mLastError stays for getLastError.
        std::lock_guard<std::mutex> g(mMutex);
        mClips.clear();
        mCursor = 0;
        mAbortOnDroppedFrame = false;
        mCurrentReel = kNoReel;
        mState = Idle;
        mStopping = false;
        mLastError = error;
    }
    finished(error);
}

} // namespace MediaLib
