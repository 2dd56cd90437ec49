/*
 * Turns a timeline of clips into timed audio and video read requests and passes the results to the
 * output node in request order. Control messages run under mScheduleLock and move the scheduler's
 * counters, and scheduleRead fills mVideoQueue and mAudioQueue from those counters. Finished reads
 * come back through readRequestCompleted, may pass through the decoder chain made for their clip,
 * return in newPacket, and leave from the front of their queue. A generation number stamped on
 * each request ties it to the current position: a seek or reset takes a new number, which makes
 * earlier requests stale.
 */
#include "Player.h"

#include "CodecNodes.h"
#include "MediaBuffer.h"
#include "MediaClip.h"
#include "MediaMetaData.h"
#include "MediaStream.h"
#include "MediaTimeLine.h"
#include "Transcoding.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace MediaLib {

using namespace Messaging;

namespace {

// Two Previous commands closer together than this while playing step back one clip further. A
// slower second press restarts the clip it was given.
constexpr int64_t kPrevWindowMicroseconds = 500000;
// Carried by the end markers sent into decoder chains. newPacket tells a marker by its not being a
// ReadRequest, not by this id.
constexpr uint32_t kMarkerScheduleId = 0xFFFFFFFFu;
// Stream ids for the picture added to a stereo request when an eye has no usable stream of its
// own; see postProcessRequest.
constexpr int kLeftEyeSubstitute = 1000;
constexpr int kRightEyeSubstitute = 1001;

// Video requests of these types are issued with the ordered flag set, and scheduleRead does not
// reopen such clips when they come online late.
bool isH26x(uint32_t type) { return type == ImageFormat::H264 || type == ImageFormat::HEVC; }

MessagePtr plain(MessageType t) { return Message::create(t); }

} // namespace

// The reader reports finished packets to readRequestCompleted, which does not take mScheduleLock.
// What that path shares with the scheduler has smaller locks of its own or is atomic.
Player::Player()
    : MediaNode(3), mTimeSource(MediaTimeSource::current()),
      mFileReader([this](std::shared_ptr<MediaPacket> p) { readRequestCompleted(std::move(p)); })
{
    // changeTimeLine expects the schedule lock to be held. Calling it with null gives the fields
    // their idle values, including the audio timescale that toSamples and samplesOf multiply by.
    std::lock_guard<std::recursive_mutex> g(mScheduleLock);
    changeTimeLine(nullptr);
}

Player::~Player() = default;

std::shared_ptr<Player> createPlayer() { return MediaNode::create<Player>(); }

// ---- status --------------------------------------------------------------------------------

bool Player::checkStatus(Status s)
{
    std::lock_guard<std::mutex> g(mStatusLock);
    return mStatus == s;
}

MediaHubElement::Status Player::getStatus()
{
    std::lock_guard<std::mutex> g(mStatusLock);
    return mStatus;
}

void Player::changeStatus(Status s)
{
    {
        std::lock_guard<std::mutex> g(mStatusLock);
        mStatus = s;
    }
    // The seek fields are cleared after the status lock is released: the seek path takes the
    // status lock inside the seek lock.
    if (s == Running)
        clearSeekState();
}

// Forgets both the seek in flight and the one waiting behind it. clearSeekFlags is the gentler
// form, which can start the waiting one.
void Player::clearSeekState()
{
    std::lock_guard<std::recursive_mutex> g(mSeekLock);
    mSeekPending = false;
    mSeekInProgress = false;
    mPendingSeekTarget = 0;
}

// ---- hub side ------------------------------------------------------------------------------

void Player::onConnected()
{
    // The pool belongs to the hub, so it can be handed to the reader once the node is connected.
    mFileReader.setAllocator(getHubBufferPool());
    // While the status is Running, each tick calls scheduleRead(false), which tops the queues up
    // as the clock moves on.
    addTimer(MessageType::ReadTimer, 200);
}

void Player::onDestroy()
{
    {
        // The status is set directly, not through changeStatus, and comes first so that a late
        // ReadTimer finds the player stopped and schedules nothing.
        std::lock_guard<std::mutex> g(mStatusLock);
        mStatus = Stopped;
    }
    for (auto q : {std::make_pair(&mVideoQueue, &mVideoQueueLock), std::make_pair(&mAudioQueue, &mAudioQueueLock),
                   std::make_pair(&mVideoReady, &mVideoReadyLock), std::make_pair(&mAudioReady, &mAudioReadyLock)}) {
        std::lock_guard<std::mutex> g(*q.second);
        q.first->clear();
    }
    try {
        mFileReader.destroy();
    } catch (const std::logic_error&) {
        // Torn down on one of the reader's own workers: its pools go with the player.
    }
    {
        std::lock_guard<std::mutex> g(mIssuerLock);
        mIssuer = nullptr;
    }
    // Declared outside the locked block: the chains are swapped out under mDecoderLock but
    // released when the function returns, so no node is destroyed with that lock held.
    std::deque<std::pair<uint32_t, MediaNodePtr>> chains;
    {
        std::lock_guard<std::mutex> g(mDecoderLock);
        chains.swap(mDecoders);
        mMarkersBack.clear();
    }
}

// Dispatches control messages with mScheduleLock held throughout. The lock is recursive because
// handlers such as seekTo take it again. The result is false whether or not the type was handled.
bool Player::processMessage(std::shared_ptr<Message> message)
{
    if (!message)
        return false;
    const MessagePtr keep = message;
    std::lock_guard<std::recursive_mutex> g(mScheduleLock);
    switch (message->type) {
    case MessageType::Play:
        ctrlPlay();
        break;
    case MessageType::ActivateClip:
        if (auto* m = messageAs<ActivateClipMessage>(message, MessageType::ActivateClip))
            if (mTimeLine && !mTimeLine->empty())
                userActivateClip(m->param1, m->param2, Given);
        break;
    case MessageType::ActivateNext:
        if (auto* m = messageAs<ActivateNextMessage>(message, MessageType::ActivateNext))
            if (mTimeLine && !mTimeLine->empty())
                userActivateClip(m->param1, m->param2, Next);
        break;
    case MessageType::ActivatePrev:
        if (auto* m = messageAs<ActivatePrevMessage>(message, MessageType::ActivatePrev))
            if (mTimeLine && !mTimeLine->empty())
                userActivateClip(m->param1, m->param2, Previous);
        break;
    case MessageType::Stop:
        if (getStatus() == Running) {
            // Set before stopping, because playbackStopped ignores a report that arrives with no
            // stop pending. That report is what moves the scheduler to the frame where playback
            // halted.
            mStopPending = true;
            stopPlay();
        }
        break;
    case MessageType::Seek:
        if (auto* m = messageAs<SeekMessage>(message, MessageType::Seek))
            seekTo(m->param);
        break;
    case MessageType::SetTimeLine:
        if (auto* m = messageAs<SetTimeLineMessage>(message, MessageType::SetTimeLine)) {
            // Playback is halted while the old timeline is still in place; changeTimeLine then
            // drops the current clip and resets the counters.
            if (getStatus() == Running)
                stopPlay();
            changeTimeLine(m->param);
            postMessage(TimeLineChangedMessage::create(m->param));
        }
        break;
    case MessageType::SetLoopMode:
        if (auto* m = messageAs<SetLoopModeMessage>(message, MessageType::SetLoopMode))
            mLoopMode = m->param;
        break;
    case MessageType::FrameNext:
        if (auto* m = messageAs<MessageWithTime>(message, MessageType::FrameNext))
            seekToNextFrameTL(m->time);
        break;
    case MessageType::FramePrev:
        if (auto* m = messageAs<MessageWithTime>(message, MessageType::FramePrev))
            seekToPrevFrameTL(m->time);
        break;
    case MessageType::UpdateTimeLine:
        if (auto* m = messageAs<UpdateTimeLineMessage>(message, MessageType::UpdateTimeLine))
            if (mTimeLine) {
                if (getStatus() == Running)
                    stopPlay();
                // updateTimeLine takes a non-const reference, so it gets a copy and the message's
                // own list stays as it was.
                std::vector<std::shared_ptr<Clip>> clips = m->param;
                updateTimeLine(clips);
            }
        break;
    case MessageType::PlayClip:
        if (auto* m = messageAs<PlayClipMessage>(message, MessageType::PlayClip))
            if (mTimeLine)
                startPlayClip(m->param);
        break;
    case MessageType::SeekFrameShown:
        // The frame of the seek in flight is on screen, so a target that arrived meanwhile can
        // start now.
        clearSeekFlags(true);
        break;
    case MessageType::PlaybackStopped:
        if (auto* m = messageAs<PlaybackStoppedMessage>(message, MessageType::PlaybackStopped))
            playbackStopped(m->param1, m->param2);
        break;
    case MessageType::ClipFrameShown:
        // A late notice for a clip that has since been replaced must not count for the new one,
        // since playbackStopped uses the flag to choose its frame.
        if (auto* m = messageAs<ClipFrameShownMessage>(message, MessageType::ClipFrameShown))
            if (m->param && m->param == mCurrentClip)
                mClipFrameShown = true;
        break;
    case MessageType::EndOfClip:
        handleEndOfClip();
        break;
    case MessageType::ReadTimer:
        if (getStatus() == Running)
            scheduleRead(false);
        break;
    case MessageType::SetPlaceholderGenerator:
        if (auto* m = messageAs<SetPlaceholderGeneratorMessage>(message, MessageType::SetPlaceholderGenerator)) {
            std::lock_guard<std::mutex> f(mFormatLock);
            mPlaceholderGenerator = m->param;
        }
        break;
    case MessageType::Disable:
        if (getStatus() != Stopped) {
            mStopPending = true;
            stopPlay();
        }
        // Retires the newest decoder chain too and flushes the reader. No current clip is left, so
        // the next Play begins by activating the first clip of the timeline.
        resetScheduler(true);
        break;
    default:
        break;
    }
    return false;
}

// ---- control -------------------------------------------------------------------------------

bool Player::playable()
{
    // Guards the divisions that follow: ctrlPlay takes a remainder by the frame count, and the
    // seek path divides by the frame duration.
    return mTimeLine && !mTimeLine->empty() && mTimeLine->getFrameCount() > 0 && mFormat.frameDuration > 0
           && mFormat.frameDurationScale > 0;
}

void Player::postPlay() { postMessage(plain(MessageType::Play)); }

// Converts a time to a frame number, where a frame lasts d ticks of a clock with S ticks a second.
// Divisions truncate, so a time inside a frame gives that frame: with d = 1001 and S = 30000,
// 2001/30000 gives 1 and 2002/30000 gives 2.
long long Player::frameOfTime(const MediaTime& time, long long d, long long S)
{
    if (d <= 0 || S <= 0)
        return 0;
    const long long v = time.value;
    const long long s = time.timescale;
    if (s == S)
        return v / d;
    // Handles times whose own timescale counts 1001 ticks to a frame although the format is
    // written differently. With S = 60000 and d = 2002 the rate is 29.97; a time in 30000ths also
    // gives 30000/1001 = 29.97, so v / 1001 is the frame.
    const float rate = float(S) / float(d);
    const float units = float(s) / 1001.0f;
    if (units > rate - 0.01f && units < rate + 0.01f)
        return v / 1001;
    if (s <= 0)
        return 0;
    // The products are formed in 128 bits, because a long position times a large timescale can
    // exceed 64. With v = 96000, s = 48000, S = 25 and d = 1 the result is 50.
    return static_cast<long long>((__int128(v) * S) / (__int128(d) * s));
}

// Converts ticks of the video timescale to audio samples, dropping the fraction. One frame of 1001
// ticks at 30000 is 1601.6 samples and gives 1601, while five frames converted together give 8008,
// not 5 x 1601 = 8005. Convert totals where possible rather than adding up frames.
long long Player::toSamples(long long ticks) const
{
    if (mFormat.frameDurationScale == mAudioTimescale)
        return ticks;
    if (mFormat.frameDurationScale <= 0)
        return 0;
    return static_cast<long long>(double(ticks) * double(mAudioTimescale) / double(mFormat.frameDurationScale));
}

long long Player::samplesOf(const MediaTime& t) const
{
    if (t.timescale == mAudioTimescale)
        return t.value;
    if (t.timescale <= 0)
        return 0;
    return static_cast<long long>(double(t.value) * double(mAudioTimescale) / double(t.timescale));
}

// Each request carries the clip and timeline it was made for. Completion and error handling read
// them from the request, since the player may have moved to another clip by then.
MediaPacket::MetaData Player::packetMeta(bool seekFrame) const
{
    MediaPacket::MetaData meta;
    meta.seekFrame = seekFrame;
    meta.endOfClip = false;
    meta.timeCode = Vyn::Util::CTimeCode(Vyn::Util::TimeCodeFormat(0));
    meta.clip = mCurrentClip;
    meta.timeLine = mTimeLine;
    meta.live = false;
    return meta;
}

// Starts playback from the stopped state. An unfinished seek decides the starting point; otherwise
// play goes on from the scheduler's counters.
void Player::ctrlPlay()
{
    if (getStatus() != Stopped || !mTimeLine || mTimeLine->empty())
        return;
    if (!playable())
        return; // no frames, or frames of no duration: nothing to schedule
    // Happens after a reset that cleared the current clip, such as Disable.
    if (!mCurrentClip) {
        mTimeLine->activateFirstClip();
        activateClip(mTimeLine->getActiveClip(), ActivateReset | ActivatePosition);
        if (!mCurrentClip)
            return;
    }
    bool reposition = false;
    long long target = 0;
    {
        std::lock_guard<std::recursive_mutex> g(mSeekLock);
        if (mSeekPending || mSeekInProgress) {
            reposition = true;
            // The target stays stored while its frame is in flight, so this value serves for a
            // waiting seek and for one already issued.
            target = mPendingSeekTarget;
        }
    }
    const long long n = mTimeLine->getFrameCount();
    // In PlayTimeLine mode, Play at the end starts over. With n = 250, a seek to the last frame,
    // 249, leaves mNextVideoFrame at 250; 250 % 250 is 0, so the target becomes 0. A seek target
    // at or past n is treated alike.
    if (mLoopMode == PlayTimeLine && (mNextVideoFrame % n == 0 || (reposition && n <= target))) {
        reposition = true;
        target = 0;
    }
    clearSeekState();
    mClipFrameShown = false;
    if (reposition) {
        // The reset clears mCurrentClip, so the positioning call below activates the clip again
        // and builds a new decoder chain for it.
        resetScheduler(false);
        setSchedulerTimeInTimeLine(target, true);
    }
    changeStatus(Running);
    postMessage(plain(MessageType::ContinuePlayback));
    // The first pass marks its opening video request as FirstFrame and then runs a normal pass
    // itself. The reader is released after both have queued their requests.
    scheduleRead(true);
    mFileReader.setPaused(false);
}

// Halts output and reading but leaves queues and counters alone. It does not set mStopPending:
// callers that want the position corrected afterwards set it themselves.
void Player::stopPlay()
{
    postMessage(plain(MessageType::StopPlayback));
    changeStatus(Stopped);
    mFileReader.setPaused(true);
}

// Acts on the report that output has halted, once for each pending stop, and brings the scheduler
// to the matching frame with a seek.
void Player::playbackStopped(bool atEnd, const MediaTime& when)
{
    if (!mStopPending)
        return;
    mStopPending = false;
    if (atEnd) {
        changeStatus(Stopped);
        if (!mCurrentClip || !mTimeLine)
            return;
        // At the end the last frame is shown, and the search runs backwards because no later frame
        // exists to fall back on.
        seekImp(true, mTimeLine->seekPosToFrame(1.0), false);
        return;
    }
    const long long f = frameOfTime(when, mFormat.frameDuration, mFormat.frameDurationScale);
    // Frame 0 stays 0. Otherwise the seek goes one frame back if the clip had already shown a
    // frame: for f = 100 the target is 99 with mClipFrameShown set and 100 without.
    const long long target = f == 0 ? 0 : (mClipFrameShown ? f - 1 : f);
    seekImp(true, target, true);
}

void Player::seekTo(double pos)
{
    std::lock_guard<std::recursive_mutex> g(mScheduleLock);
    // Written as a negated range test so that a NaN position is rejected as well.
    if (!mTimeLine || !mCurrentClip || !(pos >= 0.0 && pos <= 1.0))
        return;
    // Position 1.0 searches backwards for a usable frame; other positions search forwards.
    seekImp(true, mTimeLine->seekPosToFrame(pos), pos != 1.0);
}

void Player::seekToNextFrameTL(const MediaTime& t)
{
    std::lock_guard<std::recursive_mutex> g(mScheduleLock);
    if (!mTimeLine || !mCurrentClip)
        return;
    const long long f = frameOfTime(t, mFormat.frameDuration, mFormat.frameDurationScale);
    // The search for usable media follows the direction of the step, so stepping forward does not
    // fall back to an earlier frame.
    seekImp(true, mTimeLine->normalizeFrameNumber(f + 1), true);
}

void Player::seekToPrevFrameTL(const MediaTime& t)
{
    std::lock_guard<std::recursive_mutex> g(mScheduleLock);
    if (!mTimeLine || !mCurrentClip)
        return;
    const long long f = frameOfTime(t, mFormat.frameDuration, mFormat.frameDurationScale);
    seekImp(true, mTimeLine->normalizeFrameNumber(f - 1), false);
}

// Does what a SeekFrameShown message does, but takes the schedule lock itself because it does not
// come through processMessage. The time is not used.
void Player::seekToCompleted(const MediaTime&)
{
    std::lock_guard<std::recursive_mutex> g(mScheduleLock);
    clearSeekFlags(true);
}

// Shows a single frame at a timeline position. One seek is in flight at a time and one target can
// wait, the newest replacing the older: if 20 and then 30 arrive while 10 is being read, 20 is
// dropped and 30 runs when clearSeekFlags calls back with newTarget false. The frame argument then
// gives way to the stored target.
void Player::seekImp(bool newTarget, long long frame, bool forward)
{
    if (!playable()) {
        clearSeekState();
        return;
    }
    bool inProgress;
    {
        std::lock_guard<std::recursive_mutex> g(mSeekLock);
        inProgress = mSeekInProgress;
    }
    // While a seek is in flight and playback is stopped, the generation must stay as it is. A new
    // one would discard the very frame whose display starts the waiting target.
    if (getStatus() == Running || !inProgress) {
        changeStatus(Stopped);
        NewGeneration();
        cleanUpDecoders(false);
    }
    {
        std::lock_guard<std::recursive_mutex> g(mSeekLock);
        if (newTarget) {
            mPendingSeekTarget = frame;
            mSeekPending = true;
        }
        if (mSeekInProgress || !mSeekPending)
            return; // the target waits for the frame in flight
        frame = mPendingSeekTarget;
        mSeekPending = false;
        mSeekInProgress = true;
    }
    // Empties the queues and flushes the reader before the counters move, so the seek frame stands
    // at the front of the video queue and is not held up by earlier requests.
    cleanUpRequests(true);
    setSchedulerTimeInTimeLine(frame, forward);
    if (!mCurrentClip) {
        clearSeekState();
        return;
    }
    postMessage(plain(MessageType::WaitForStop));
    MediaPacket::MetaData meta = packetMeta(true);
    // The clip may have been offline when it was activated. If it has appeared since, it is opened
    // now.
    if (!mClipOnline && mCurrentClip->isOnline()) {
        mCurrentClip->openFiles();
        mClipOnline = mCurrentClip->isOnline();
    }
    // A target one past the position yields exactly one request. It raises mNextVideoFrame but not
    // mClipVideoPos: after a seek to frame 100 the counter is 101, and the first pass of a later
    // Play takes that step back. No audio is requested here.
    scheduleReadVideo(mNextVideoFrame + 1, meta, false, SeekFrame);
    mFileReader.setPaused(false);
}

// Ends the seek in flight. With restart set, a waiting target survives and is started after
// mSeekLock is released; otherwise the target is forgotten.
void Player::clearSeekFlags(bool restart)
{
    bool start = false;
    {
        std::lock_guard<std::recursive_mutex> g(mSeekLock);
        mSeekInProgress = false;
        start = restart && mSeekPending;
        if (!start) {
            mSeekPending = false;
            mPendingSeekTarget = 0;
        }
    }
    if (start)
        seekImp(false, 0, true);
}

// Handles a user's choice of clip, or a step to its neighbour. The given clip becomes active
// first, and Previous and Next count from it; if the timeline refuses it, nothing else changes.
// Playback either resumes through a posted Play or the chosen frame is shown by a seek.
void Player::userActivateClip(const std::shared_ptr<Clip>& clip, bool resume, ActivateClipDirection direction)
{
    if (!mTimeLine || !mTimeLine->setActiveClip(clip))
        return;
    // Must be read before stopPlay, which sets the status to Stopped.
    const bool wasRunning = resume && getStatus() == Running;
    stopPlay();
    const bool wrap = mLoopMode == LoopTimeLine;
    long long target = 0;
    switch (direction) {
    case Previous:
        if (wasRunning) {
            const int64_t now = mTimeSource->nowMicroseconds();
            // Quick presses count from the clip the last press reached, not from the one in the
            // message. If the first press restarted the third clip, a second press 200000
            // microseconds later goes to the second clip, and another such press to the first.
            if (now - mLastPrevTime < kPrevWindowMicroseconds) {
                mTimeLine->setActiveClip(mLastPrevClip);
                mTimeLine->activatePrevClip(wrap);
            }
            mLastPrevTime = now;
            activateClip(mTimeLine->getActiveClip(), ActivateReset | ActivatePosition);
            mLastPrevClip = mCurrentClip;
            // ctrlPlay does nothing unless the status is Stopped, which stopPlay has already
            // arranged by the time the message is handled.
            postPlay();
            return;
        }
        // Showing a clip's first frame leaves mNextVideoFrame one past it. With a clip starting at
        // 100, a value of 100 or 101 means its start is on screen, so Previous goes to the clip
        // before; at 150 it goes back to 100.
        if (mNextVideoFrame <= mClipStartFrame + 1)
            mTimeLine->activatePrevClip(wrap);
        activateClip(mTimeLine->getActiveClip(), ActivateReset | ActivatePosition);
        target = mClipStartFrame;
        break;
    case Next:
        if (mTimeLine->activateNextClip(wrap)) {
            activateClip(mTimeLine->getActiveClip(), ActivateReset | ActivatePosition);
            if (wasRunning) {
                postPlay();
                return;
            }
            target = mNextVideoFrame;
        } else {
            // With no next clip, the last frame of the timeline is shown instead, even if playback
            // was running.
            target = mTimeLine->seekPosToFrame(1.0);
        }
        break;
    case Given:
    default:
        activateClip(mTimeLine->getActiveClip(), ActivateReset | ActivatePosition);
        if (wasRunning) {
            postPlay();
            return;
        }
        target = mNextVideoFrame;
        break;
    }
    // Matters most when no clip was activated above: a seek still marked as in flight would make
    // the new target wait.
    clearSeekState();
    seekImp(true, target, true);
}

// Play is posted even if the timeline does not accept the clip; the overload taking an index posts
// it after success alone.
void Player::startPlayClip(const std::shared_ptr<Clip>& clip)
{
    changeStatus(Stopped);
    if (mTimeLine && mTimeLine->setActiveClip(clip))
        activateClip(clip, ActivateReset | ActivatePosition);
    postPlay();
}

void Player::startPlayClip(unsigned index)
{
    changeStatus(Stopped);
    if (mTimeLine && mTimeLine->setActiveClip(index)) {
        activateClip(mTimeLine->getActiveClip(), ActivateReset | ActivatePosition);
        postPlay();
    }
}

// Moves the scheduler past the clip that just ended. In the looping modes frame and sample numbers
// keep rising: a clip of 50 frames starting at 100 makes the next start 150, even when the same
// clip repeats. With nothing left to play, it announces the end and lets the stop follow.
void Player::handleEndOfClip()
{
    const long long n = mCurrentClip ? mCurrentClip->getFrameCount() : 0;
    const long long samples = toSamples(n * mFormat.frameDuration);
    const long long end = mClipStartFrame + n;
    mClipVideoPos = 0;
    mClipAudioPos = 0;
    if (mLoopMode != LoopOff) {
        mClipStartFrame = end;
        mClipStartSample += samples;
        if (mLoopMode == PlayTimeLine || mLoopMode == LoopTimeLine) {
            if (mTimeLine && mTimeLine->activateNextClip(mLoopMode == LoopTimeLine)) {
                // No flags: the counters and the generation carry on, so requests already queued
                // for the old clip still play out before those of the new one.
                activateClip(mTimeLine->getActiveClip(), 0);
                return;
            }
        } else if (mLoopMode == LoopClip) {
            // Normally the same clip repeats from its zeroed positions. If another clip has been
            // made active in the timeline meanwhile, the loop moves to that one.
            std::shared_ptr<Clip> active = mTimeLine ? mTimeLine->getActiveClip() : nullptr;
            if (active && active != mCurrentClip)
                activateClip(active, 0);
            return;
        } else {
            return;
        }
    }
    // The time of the last tick inside the clip, not the first one after it: with end = 150 and
    // 1001 ticks a frame it is 150149, which frameOfTime maps to frame 149.
    long long t = end * mFormat.frameDuration;
    if (t != 0)
        t -= 1;
    postMessage(MessageWithTime::create(MessageType::ClipEnded, MediaTime(t, mFormat.frameDurationScale)));
    // Stops scheduleRead from queueing more and lets the coming PlaybackStopped report take
    // effect.
    mStopPending = true;
}

// Replaces the timeline and starts from clean counters. A null timeline leaves the player idle
// with a default picture format.
void Player::changeTimeLine(const std::shared_ptr<TimeLine>& timeline)
{
    changeStatus(Stopped);
    mTimeLine = timeline;
    ClipFormat format;
    mCurrentClip.reset();
    if (timeline)
        format = timeline->getFormat();
    // Output audio has this fixed form whatever the timeline says. The sample rate must match
    // mAudioTimescale below, since sample counts double as audio times.
    format.audio.sampleRate = 48000;
    format.audio.type = AudioFormat::pcm32bit;
    format.audio.channels = 16;
    {
        // The error handlers read mFormat and the placeholder generator on the completion path
        // under this lock. Scheduling code reads mFormat under mScheduleLock instead, so a writer
        // needs both.
        std::lock_guard<std::mutex> g(mFormatLock);
        mFormat = format;
    }
    mAudioTimescale = 48000;
    resetScheduler(false);
    if (timeline)
        activateClip(timeline->empty() ? nullptr : timeline->getActiveClip(), ActivateReset | ActivatePosition);
}

// The caller has checked that a timeline exists and has stopped playback. The first clip becomes
// active whatever was playing before.
void Player::updateTimeLine(std::vector<std::shared_ptr<Clip>>& clips)
{
    mCurrentClip.reset();
    mTimeLine->update(clips);
    mTimeLine->asyncOpenFiles();
    clearSeekState();
    mTimeLine->activateFirstClip();
    activateClip(mTimeLine->getActiveClip(), ActivateReset | ActivatePosition);
}

// Without a current clip the result is false and the outputs are left untouched.
bool Player::getClipLength(long long& frames, long long& samples)
{
    std::lock_guard<std::recursive_mutex> g(mScheduleLock);
    if (!mCurrentClip)
        return false;
    frames = mCurrentClip->getFrameCount();
    samples = toSamples(frames * mFormat.frameDuration);
    return true;
}

// Gives the hub's running time when it has one, and otherwise the scheduler's position. audioStart
// is in samples and videoStart in ticks, not frames: frame 100 at 1001 ticks each gives 100100. On
// success valid holds the answer of the second, video, query.
Errors::Error Player::getScheduleStartTime(long long& audioStart, long long& videoStart, bool& valid)
{
    std::lock_guard<std::recursive_mutex> g(mScheduleLock);
    int64_t t = 0;
    Errors::Error e = getHubTime(mAudioTimescale, t, valid);
    if (e != Errors::NoError)
        return e;
    audioStart = valid ? t : mNextAudioSample;
    e = getHubTime(mFormat.frameDurationScale, t, valid);
    if (e != Errors::NoError)
        return e;
    videoStart = valid ? t : mFormat.frameDuration * mNextVideoFrame;
    return Errors::NoError;
}

// ---- scheduling ----------------------------------------------------------------------------

void Player::NewGeneration()
{
    auto message = std::make_shared<NewGenerationMessage>(0u, false);
    postMessage(message);
    // The message goes out with 0, and the number is whatever param1 holds once postMessage has
    // returned. Reading it before posting would store the 0.
    mGeneration.store(message->param1);
}

// Returns the counters to the start of the timeline and drops the current clip. With all set, the
// newest decoder chain and the reader's own requests go as well.
void Player::resetScheduler(bool all)
{
    // Comes first for two reasons: cleanUpRequests keeps what matches the current generation, and
    // a retiring chain does not wait for requests of an older one.
    NewGeneration();
    cleanUpDecoders(all);
    mCurrentClip.reset();
    mClipVideoPos = mClipAudioPos = 0;
    mClipStartFrame = mClipStartSample = 0;
    mNextVideoFrame = mNextAudioSample = 0;
    mPrerollCount = 0;
    mStopPending = false;
    mClipFrameShown = false;
    mClipOnline = false;
    clearSeekState();
    cleanUpRequests(all);
}

// Places the counters at a timeline frame, which may lie beyond the timeline's length because
// numbers keep rising through loops. The clip is activated if it is not the current one.
void Player::setSchedulerTimeInTimeLine(long long frame, bool forward)
{
    if (!mTimeLine || mFormat.frameDuration <= 0)
        return;
    const long long n = mTimeLine->getFrameCount();
    if (n <= 0)
        return;
    const long long r = frame % n;
    std::shared_ptr<Clip> clip;
    long long clipStart = 0;
    if (!mTimeLine->getClipForFrame(r, clip, clipStart))
        return;
    // Adds back the whole passes through the timeline. With n = 250 and frame = 620, r is 120; if
    // its clip starts at 100, start is 100 + 500 = 600 and k below is 20.
    const long long start = clipStart + (frame - r);
    if (clip != mCurrentClip) {
        mTimeLine->setActiveClip(clip);
        // ActivatePosition makes activateClip call back into this method for the clip's start.
        // That inner call finds the clip already current, and its counters are overwritten below.
        activateClip(clip, ActivatePosition);
    }
    if (!mCurrentClip)
        return;
    const long long d = mFormat.frameDuration;
    mClipStartFrame = start;
    mClipStartSample = toSamples(start * d);
    const long long k = std::max(0LL, frame - start);
    const long long clipFrames = mCurrentClip->getFrameCount();
    long long t = k * d;
    // Looks for a frame of the clip whose time maps to media at zero or later, stepping a frame at
    // a time. The search ends at the clip's length going forward and at its first frame going
    // back.
    for (;;) {
        std::shared_ptr<MediaStream> stream = mCurrentClip->getMainStream();
        MediaTime media(0, kDefaultTimescale);
        const Errors::Error e = stream ? stream->clipTimeToMediaTime(MediaTime(t, mFormat.frameDurationScale), media)
                                       : Errors::GeneralFailure;
        if (e == Errors::NoError) {
            mClipAudioPos = samplesOf(media);
            if (mClipAudioPos >= 0)
                break;
        }
        if (forward) {
            t += d;
            if (t / d >= clipFrames)
                break;
        } else {
            if (t == 0)
                break;
            t -= d;
        }
    }
    mClipVideoPos = t / d;
    // Keeps the frame that was asked for, while mClipVideoPos holds the one the search found. The
    // two can differ, so the picture may come from a neighbouring frame yet be due at the
    // requested time.
    mNextVideoFrame = start + k;
    mNextAudioSample = mClipStartSample + mClipAudioPos;
    mClipFrameShown = true;
    mStopPending = false;
    mPrerollCount = 0;
}

// Queues what will be needed soon, measured from the hub clock or, before it runs, from the
// scheduler's own position. It is called at the start of playback with advance set and afterwards
// on each ReadTimer. Repeated calls are harmless, since nothing below the counters is requested
// twice.
void Player::scheduleRead(bool advance)
{
    if (!mCurrentClip || mFormat.frameDuration <= 0)
        return;
    // Undoes the step taken by the seek request, so the frame shown while stopped is read again as
    // the first frame of playback.
    if (advance && mNextVideoFrame != 0)
        --mNextVideoFrame;
    auto stopOnClock = [this] {
        postMessage(plain(MessageType::StopPlayback));
        changeStatus(Stopped);
        mFileReader.setPaused(true);
    };
    int64_t audioTime = 0;
    bool audioValid = false;
    if (getHubTime(mAudioTimescale, audioTime, audioValid) != Errors::NoError) {
        stopOnClock();
        return;
    }
    long long audioNow = audioValid ? audioTime : mNextAudioSample;
    int64_t videoTime = 0;
    bool videoValid = false;
    if (getHubTime(mFormat.frameDurationScale, videoTime, videoValid) != Errors::NoError) {
        stopOnClock();
        return;
    }
    const long long d = mFormat.frameDuration;
    const unsigned threshold = mCurrentClip->getPlaybackThreshold(true);
    long long videoNow;
    if (!videoValid) {
        videoNow = mNextVideoFrame;
        // Before the clock runs, videoNow follows mNextVideoFrame, so without this limit each
        // timer tick would queue another batch. With a threshold of 25 and a long clip, the two
        // passes of Play queue 25 each, and later ticks return because 50 > 25.
        if (mPrerollCount > (long long)threshold)
            return; // enough is queued for the start
    } else {
        videoNow = videoTime / d;
        mPrerollCount = 0;
        // Requests whose time has already passed are cancelled before new ones are planned, even
        // when a stop is pending.
        cancelOldRequests(mAudioQueue, mAudioQueueLock, MediaTime(audioNow, mAudioTimescale));
        cancelOldRequests(mVideoQueue, mVideoQueueLock, MediaTime(videoNow * d, mFormat.frameDurationScale));
    }
    if (mStopPending)
        return;
    // Play from the last frame of the timeline goes straight on to the next clip, wrapping to the
    // first, instead of showing that one frame.
    if (advance && mTimeLine && videoNow == mTimeLine->getFrameCount() - 1 && mTimeLine->activateNextClip(true)) {
        activateClip(mTimeLine->getActiveClip(), ActivatePosition);
        videoNow = mClipStartFrame;
        audioNow = mClipStartSample;
        if (!mCurrentClip)
            return;
    }
    const unsigned ahead = mCurrentClip->getPlaybackThreshold(true); // the clip may have changed
    const long long clipFrames = mCurrentClip->getFrameCount();
    const long long clipSamples = toSamples(clipFrames * d);
    long long videoTarget, audioTarget;
    bool endOfClip;
    // Checks whether the look-ahead stays inside the clip. With a start of 100, 50 frames and 25
    // ahead, videoNow = 110 gives 35 < 50 and a target of 135. At 130 the sum is 55, so the target
    // is the clip's end, 150, and frame 149 is requested as its last. Later passes then find
    // nothing to do until EndOfClip moves the start.
    if (videoNow + (long long)ahead - mClipStartFrame < clipFrames) {
        videoTarget = videoNow + ahead;
        // Audio is read two seconds ahead, cut off at the end of the clip.
        audioTarget = audioNow + 2 * mAudioTimescale;
        if (audioNow + 2 * mAudioTimescale - mClipStartSample >= clipSamples)
            audioTarget = mClipStartSample + clipSamples;
        endOfClip = false;
    } else {
        videoTarget = mClipStartFrame + clipFrames;
        audioTarget = mClipStartSample + clipSamples;
        endOfClip = true;
    }
    if (!mClipOnline && mCurrentClip->isOnline() && !isH26x(mCurrentClip->getFormat().image.type)) {
        mCurrentClip->openFiles();
        mClipOnline = mCurrentClip->isOnline();
    }
    MediaPacket::MetaData meta = packetMeta(false);
    scheduleReadAudio(audioTarget, meta);
    const int m = scheduleReadVideo(videoTarget, meta, endOfClip, advance ? FirstFrame : NormalFrame);
    if (!videoValid)
        mPrerollCount += m;
    // The nested call has advance false, so it goes no deeper.
    if (advance)
        scheduleRead(false);
}

// Binds the request to the newest chain at the time it is made. If a clip change adds another
// chain before the read finishes, the request still goes to the one it was made for.
void Player::stampDecoder(ReadRequest& request)
{
    std::lock_guard<std::mutex> g(mDecoderLock);
    if (!mDecoders.empty())
        request.decoderId = mDecoders.back().first;
}

// Splits the audio up to target into requests within which the sources do not change. A request is
// not trimmed to target, so the counter may pass it; the next call carries on from there.
void Player::scheduleReadAudio(long long target, MediaPacket::MetaData& meta)
{
    RequestQueue list;
    while (mNextAudioSample < target) {
        ClipOffsetMap offsets;
        mCurrentClip->getAudioOffsets(MediaTime(mClipAudioPos, mAudioTimescale), offsets);
        long long count = 0;
        // The shortest usable stretch sets the length for all streams. If one stream has 48000
        // samples left in its piece and another 30000, this request covers 30000 and the next
        // looks the offsets up again.
        for (const auto& kv : offsets)
            if (kv.second.error == Errors::NoError && kv.second.duration > 0
                && (count == 0 || kv.second.duration < count))
                count = kv.second.duration;
        // No stream has audio here, so a gap of at most one second is requested. Its entries are
        // marked BeyondEnd, which onErrorAudio turns into silence; an empty map gets an entry for
        // the main stream so that there is something to fill.
        if (count == 0) {
            count = std::min(target - mNextAudioSample, mAudioTimescale);
            if (offsets.empty()) {
                ClipOffset& e = offsets[mCurrentClip->getMainStreamId()];
                e.error = Errors::BeyondEnd;
            }
        }
        // The sample count is stored in 32 bits below.
        count = std::min<long long>(count, 0xFFFFFFFFll);
        for (auto& kv : offsets) {
            kv.second.duration = count;
            kv.second.count = uint32_t(count);
            if (kv.second.error != Errors::NoError)
                kv.second.error = Errors::BeyondEnd;
        }
        meta.timeLine = mTimeLine;
        RequestPtr r = ReadRequest::create(mGeneration.load(), generateScheduleId(), MediaData::audio,
                                           MediaTime(mNextAudioSample, mAudioTimescale), meta);
        r->clipOffsets = offsets;
        stampDecoder(*r);
        list.push_back(r);
        mNextAudioSample += count;
        mClipAudioPos += count;
    }
    issueReadRequests(list, true);
}

// Makes video requests up to target and returns how many, which scheduleRead adds to the preroll
// count. A FirstFrame type applies to the first request alone, and LastFrame to the one just
// before target.
int Player::scheduleReadVideo(long long target, MediaPacket::MetaData& meta, bool endOfClip, RequestKind type)
{
    const ClipFormat f = mCurrentClip->getFormat();
    RequestQueue list;
    int made = 0;
    while (mNextVideoFrame < target) {
        if (endOfClip && type == NormalFrame)
            type = mNextVideoFrame + 1 == target ? LastFrame : NormalFrame;
        list.push_back(createVideoRequest(mClipVideoPos, meta, type));
        ++mNextVideoFrame;
        ++made;
        // Leaves before mClipVideoPos moves. After a seek, Play must read the same clip frame
        // again; after a last frame, handleEndOfClip sets the position to 0 itself.
        if (type == SeekFrame || type == LastFrame)
            break;
        if (type == FirstFrame)
            type = NormalFrame;
        ++mClipVideoPos;
    }
    issueReadRequests(list, isH26x(f.image.type));
    return made;
}

// The clip frame selects what is read, while the request's time comes from mNextVideoFrame. The
// caller's meta is reused for a whole batch, so the fields that vary are set anew on every call.
Player::RequestPtr Player::createVideoRequest(long long clipFrame, MediaPacket::MetaData& meta, RequestKind type)
{
    ClipOffsetMap offsets;
    if (meta.clip)
        meta.clip->getVideoOffsets(clipFrame, offsets, type != NormalFrame);
    uint32_t flags = MediaData::video;
    // A clip of one picture stream: its single entry tells the key frame, whatever its id.
    if (offsets.size() == 1 && meta.clip && meta.clip->getStreamCount(1) == 1 && !offsets.begin()->second.isKeyFrame)
        flags |= MediaData::notKeyFrame;
    meta.timeLine = mTimeLine;
    meta.endOfClip = type == LastFrame;
    RequestPtr r = ReadRequest::create(mGeneration.load(), generateScheduleId(), flags,
                                       MediaTime(mNextVideoFrame * mFormat.frameDuration, mFormat.frameDurationScale),
                                       meta);
    // A clip with nothing at this frame still yields a request, with an entry that ends as a blank
    // picture in onErrorImage, so the sequence of frames has no hole.
    if (offsets.empty() && meta.clip)
        offsets[meta.clip->getMainStreamId()].error = Errors::BeyondEnd;
    for (auto& kv : offsets) {
        kv.second.duration = mFormat.frameDuration;
        kv.second.count = 1;
    }
    r->clipOffsets = offsets;
    r->setType(type);
    stampDecoder(*r);
    return r;
}

// Takes a list of one kind, since the first entry's flag chooses the queue.
void Player::issueReadRequests(RequestQueue& list, bool ordered)
{
    if (list.empty())
        return;
    if (list.front()->flags & MediaData::video) {
        std::lock_guard<std::mutex> g(mVideoQueueLock);
        mVideoQueue.insert(mVideoQueue.end(), list.begin(), list.end());
    } else {
        std::lock_guard<std::mutex> g(mAudioQueueLock);
        mAudioQueue.insert(mAudioQueue.end(), list.begin(), list.end());
    }
    // Issued after all are queued: a read may finish at once, and processReadyRequests can deliver
    // only what it finds in the queue.
    for (const RequestPtr& r : list)
        issue(r, ordered);
}

// The issuer is copied out so that mIssuerLock is not held during the call.
void Player::issue(const RequestPtr& request, bool ordered)
{
    RequestIssuer issuer;
    {
        std::lock_guard<std::mutex> g(mIssuerLock);
        issuer = mIssuer;
    }
    if (issuer)
        issuer(request, ordered);
    else
        mFileReader.request(request, ordered);
}

// Cancels requests at the front of a queue that are wholly in the past. They stay queued, and a
// single FrameDropped message reports the whole batch.
void Player::cancelOldRequests(RequestQueue& queue, std::mutex& lock, const MediaTime& now)
{
    int cancelled = 0;
    double pos = 0.0;
    {
        std::lock_guard<std::mutex> g(lock);
        for (const RequestPtr& r : queue) {
            if (!r)
                break;
            const MediaTime& at = r->getRequestTime();
            const long long t = now.in(at.timescale);
            const long long covered = r->clipOffsets.empty() ? 0 : r->clipOffsets.begin()->second.duration;
            // A request stays as long as part of its span is still to come. One at 2002 covering
            // 1001 ticks is kept up to now = 3003 and cancelled from 3004.
            if (t <= at.value + covered)
                break; // the rest is later still
            if (!r->tryCancelRequest(Errors::ReadCancelled))
                continue;
            if (cancelled++ == 0) {
                const std::shared_ptr<TimeLine>& tl = r->metaData.timeLine;
                const long long n = tl ? tl->getFrameCount() : 0;
                if (n > 0) {
                    const ClipFormat& tf = tl->getFormat();
                    const long long f = frameOfTime(at, tf.frameDuration, tf.frameDurationScale);
                    // The first dropped request gives the position as a fraction of the timeline:
                    // frame 620 with n = 250 is 120 / 250 = 0.48.
                    pos = double(f % n) / double(n);
                }
            }
        }
    }
    if (cancelled)
        postMessage(FrameDroppedMessage::create(pos));
}

void Player::cleanUpRequests(bool all)
{
    // With all set, the number to keep lies half the 32-bit range away from the current one, so
    // requests of the current generation do not match it either.
    const uint32_t keep = all ? mGeneration.load() + 2147483647u : mGeneration.load();
    for (auto q : {std::make_pair(&mVideoQueue, &mVideoQueueLock), std::make_pair(&mAudioQueue, &mAudioQueueLock),
                   std::make_pair(&mVideoReady, &mVideoReadyLock), std::make_pair(&mAudioReady, &mAudioReadyLock)}) {
        std::lock_guard<std::mutex> g(*q.second);
        RequestQueue& queue = *q.first;
        RequestQueue kept;
        for (RequestPtr& r : queue) {
            if (r && r->generation == keep)
                kept.push_back(std::move(r));
            else if (r)
                r->setError(Errors::ReadCancelled);
        }
        queue.swap(kept);
    }
    if (all)
        mFileReader.flush();
}

// Receives packets from the reader. A good read is patched where streams failed, then goes to its
// decoder chain or, without one, straight to newPacket. Stale and failed requests also go on to
// newPacket, because the queue cannot move past them until they are settled.
void Player::readRequestCompleted(std::shared_ptr<MediaPacket> packet)
{
    if (!packet)
        return;
    auto* r = dynamic_cast<ReadRequest*>(packet.get());
    if (!r)
        return;
    if (r->generation != mGeneration.load())
        r->setStatus(ReadRequest::Discarded);
    if (r->checkStatus(ReadRequest::Read)) {
        postProcessRequest(*r);
        // Id 0 stands for no chain; activateClip never gives it to one.
        if (r->decoderId == 0) {
            r->setStatus(ReadRequest::Ready);
        } else {
            bool handed = false;
            {
                // Held from the lookup until the packet is in the chain, so sendDrainedMarkers
                // cannot slip an end marker in ahead of it. newPacket must not take this lock: a
                // chain that answers on the same thread would deadlock.
                std::lock_guard<std::mutex> h(mHandOverLock);
                MediaNodePtr chain;
                {
                    std::lock_guard<std::mutex> g(mDecoderLock);
                    for (const auto& d : mDecoders)
                        if (d.first == r->decoderId) {
                            chain = d.second;
                            break;
                        }
                    // The status changes before the hand-over, because the chain may return the
                    // packet at once and newPacket turns only Decoding into Ready. If the chain is
                    // gone, the request is discarded.
                    r->setStatus(chain ? ReadRequest::Decoding : ReadRequest::Discarded);
                }
                if (chain) {
                    chain->newPacket(packet);
                    handed = true;
                }
            }
            if (handed) {
                // This packet may have been the last one a retiring chain was waiting for.
                sendDrainedMarkers();
                return;
            }
        }
    }
    newPacket(packet);
    sendDrainedMarkers();
}

// Entry point for packets that need no further decoding: those passed on by readRequestCompleted,
// and those a chain sends back, since the player is its output node.
void Player::newPacket(std::shared_ptr<MediaPacket> packet)
{
    if (!packet)
        return;
    std::shared_ptr<ReadRequest> r = std::dynamic_pointer_cast<ReadRequest>(packet);
    if (!r) {
        // A decoder chain's end marker (its generation is the chain's id), one for each of the
        // chain's two pools: it came out behind every packet of its kind, so a request of that
        // kind still decoding will not come back. The chain leaves once both have returned.
        if (!packet->metaData.endOfClip)
            return;
        const uint32_t id = packet->generation;
        const uint32_t kind = packet->flags & (MediaData::audio | MediaData::video);
        bool erased = false;
        {
            std::lock_guard<std::mutex> g(mDecoderLock);
            auto it = std::find_if(mDecoders.begin(), mDecoders.end(),
                                   [id](const std::pair<uint32_t, MediaNodePtr>& d) { return d.first == id; });
            if (it == mDecoders.end())
                return;
            // Collects the kinds that have returned. The chain stays listed after the first
            // marker, so packets of the other kind can still come out of it.
            uint32_t& back = mMarkersBack[id];
            back |= kind;
            if (back == (MediaData::audio | MediaData::video)) {
                mMarkersBack.erase(id);
                mDecoders.erase(it);
                erased = true;
            }
        }
        const bool video = kind == MediaData::video;
        RequestQueue& queue = video ? mVideoQueue : mAudioQueue;
        std::mutex& lock = video ? mVideoQueueLock : mAudioQueueLock;
        {
            std::lock_guard<std::mutex> g(lock);
            // Requests the chain never gave back would block the front of their queue for good, so
            // they are removed here.
            queue.erase(std::remove_if(queue.begin(), queue.end(),
                                       [id](const RequestPtr& x) {
                                           return x && x->decoderId == id && x->checkStatus(ReadRequest::Decoding);
                                       }),
                        queue.end());
        }
        if (erased)
            postMessageAsync(MessageType::HousekeepingTimer);
        // With those gone, finished requests behind them may now be at the front.
        if (video)
            processReadyRequests(mVideoQueue, mVideoQueueLock, mVideoReady, mVideoReadyLock);
        else
            processReadyRequests(mAudioQueue, mAudioQueueLock, mAudioReady, mAudioReadyLock);
        return;
    }
    // For a current request, other states than Decoding are left alone: one that was ready or
    // cancelled before stays so.
    if (r->generation == mGeneration.load()) {
        if (r->checkStatus(ReadRequest::Decoding))
            r->setStatus(ReadRequest::Ready);
    } else {
        r->setStatus(ReadRequest::Discarded);
        // A stale last frame of a clip also ends its chain, without waiting for the markers.
        if (r->metaData.endOfClip && r->decoderId != 0 && eraseDecoder(r->decoderId))
            postMessageAsync(MessageType::HousekeepingTimer);
    }
    if (r->flags & MediaData::video)
        processReadyRequests(mVideoQueue, mVideoQueueLock, mVideoReady, mVideoReadyLock);
    else if (r->flags & MediaData::audio)
        processReadyRequests(mAudioQueue, mAudioQueueLock, mAudioReady, mAudioReadyLock);
}

// Delivers from the front of the queue and stops at the first unfinished request, which keeps the
// output in order. If 11 is ready while 10 is decoding, nothing leaves; once 10 is done, both go.
// Discarded requests are passed on as well.
void Player::processReadyRequests(RequestQueue& queue, std::mutex& lock, RequestQueue& ready, std::mutex& readyLock)
{
    {
        std::lock_guard<std::mutex> g(lock);
        RequestQueue done;
        while (!queue.empty() && queue.front()
               && (queue.front()->checkStatus(ReadRequest::Ready) || queue.front()->checkStatus(ReadRequest::Discarded))) {
            done.push_back(std::move(queue.front()));
            queue.pop_front();
        }
        // Taken while the queue lock is still held, so that two threads append their batches in
        // queue order.
        std::lock_guard<std::mutex> r(readyLock);
        ready.insert(ready.end(), done.begin(), done.end());
    }
    // Taken again after the queue lock is released, so a slow output does not block scheduling.
    // Sending under this lock keeps deliveries from overlapping. Without an output node the batch
    // is dropped.
    std::lock_guard<std::mutex> r(readyLock);
    MediaNodePtr out = getOutputNode();
    for (const RequestPtr& p : ready)
        if (out)
            out->newPacket(MediaPacket::createCopy(p));
    ready.clear();
}

// ---- decoder chains and substitutes --------------------------------------------------------

void Player::activateClip(const std::shared_ptr<Clip>& clip, uint32_t flags)
{
    if (!(flags & ActivateReset) && clip)
        cleanUpDecoders(false);
    else
        resetScheduler(false);
    mCurrentClip = clip;
    mClipFrameShown = false;
    mClipVideoPos = mClipAudioPos = 0;
    if (!clip)
        return;
    clip->openFiles();
    mClipOnline = clip->isOnline();
    if ((flags & ActivatePosition) && mTimeLine) {
        std::shared_ptr<Clip> c = clip;
        long long start = 0;
        // mCurrentClip is already set, so the call does not come back here to activate the same
        // clip again.
        if (mTimeLine->getOffsetForClip(c, start))
            setSchedulerTimeInTimeLine(start, true);
    }
    MediaNodePtr out = getOutputNode();
    if (!out)
        return;
    MediaNodePtr first, last;
    const Errors::Error e =
        Transcoding::createDecoder(clip, out->getImageFormatsIn(), out->getAudioFormatsIn(), first, last);
    auto* decoder = e == Errors::NoError ? dynamic_cast<DecoderBase*>(first.get()) : nullptr;
    if (!decoder) {
        // No chain of its own: requests go to the newest older chain, or undecoded.
        if (first)
            first->destroyHub();
        return;
    }
    PlaceholderGenerator generator;
    {
        std::lock_guard<std::mutex> g(mFormatLock);
        generator = mPlaceholderGenerator;
    }
    decoder->setPlaceholderImageGenerator(generator);
    {
        std::lock_guard<std::mutex> g(mDecoderLock);
        // After 0xFFFFFFFF the counter wraps to 0, which means undecoded, so 1 is used instead.
        if (++mLastDecoderId == 0)
            ++mLastDecoderId;
        mDecoders.emplace_back(mLastDecoderId, first);
    }
    // The new chain is now the newest and is spared; the one it replaces starts to retire.
    cleanUpDecoders(false);
    // Closes the loop: decoded packets and returning markers arrive in newPacket.
    if (last)
        last->setOutputNode(lockSelf());
}

// Marks chains for retirement, sparing the newest unless all is set: with ids 3, 4 and 5, false
// retires 3 and 4. They stay in mDecoders so that requests stamped with their ids can still reach
// them, and leave when their markers return.
void Player::cleanUpDecoders(bool all)
{
    std::vector<std::pair<uint32_t, MediaNodePtr>> chains;
    {
        std::lock_guard<std::mutex> g(mDecoderLock);
        for (auto it = mDecoders.rbegin(); it != mDecoders.rend(); ++it) {
            if (!all && it == mDecoders.rbegin())
                continue;
            chains.push_back(*it);
        }
    }
    {
        std::lock_guard<std::mutex> h(mHandOverLock);
        std::lock_guard<std::mutex> g(mDecoderLock);
        for (const auto& c : chains)
            mRetiring.insert(c.first);
    }
    sendDrainedMarkers();
}

// Sends the end markers to each retiring chain that has no more reads to come. It runs when chains
// are marked and again after each completed read, so a busy chain gets another chance.
void Player::sendDrainedMarkers()
{
    // Locks out readRequestCompleted's hand-over for the whole check. Otherwise a request could
    // turn from Read to Decoding, look settled here, and enter the chain behind the marker.
    std::lock_guard<std::mutex> h(mHandOverLock);
    std::vector<std::pair<uint32_t, MediaNodePtr>> chains;
    {
        std::lock_guard<std::mutex> g(mDecoderLock);
        if (mRetiring.empty())
            return;
        for (const auto& d : mDecoders)
            if (mRetiring.count(d.first))
                chains.push_back(d);
        mRetiring.clear();
    }
    // A chain with requests still being read (to be handed to it) waits for them.
    const uint32_t generation = mGeneration.load();
    auto waiting = [generation](const RequestQueue& queue, uint32_t id) {
        for (const RequestPtr& r : queue)
            if (r && r->decoderId == id && r->generation == generation
                && (r->checkStatus(ReadRequest::Pending) || r->checkStatus(ReadRequest::Reading)
                    || r->checkStatus(ReadRequest::Read)))
                return true;
        return false;
    };
    std::vector<std::pair<uint32_t, MediaNodePtr>> drained;
    for (const auto& c : chains) {
        bool busy;
        {
            std::lock_guard<std::mutex> v(mVideoQueueLock);
            busy = waiting(mVideoQueue, c.first);
        }
        if (!busy) {
            std::lock_guard<std::mutex> a(mAudioQueueLock);
            busy = waiting(mAudioQueue, c.first);
        }
        if (busy) {
            std::lock_guard<std::mutex> g(mDecoderLock);
            // Back on the list for the next call.
            mRetiring.insert(c.first);
        } else {
            drained.push_back(c);
        }
    }
    MediaPacket::MetaData meta;
    meta.endOfClip = true;
    meta.seekFrame = false;
    meta.timeCode = Vyn::Util::CTimeCode(Vyn::Util::TimeCodeFormat(0));
    meta.live = false;
    for (const auto& c : drained) {
        // The generation field carries the chain's id, by which newPacket finds it. Both kinds are
        // sent because the chain is dropped after both have come back.
        c.second->newPacket(MediaPacket::create(c.first, kMarkerScheduleId, MediaData::video, meta));
        c.second->newPacket(MediaPacket::create(c.first, kMarkerScheduleId, MediaData::audio, meta));
    }
}

bool Player::eraseDecoder(uint32_t id)
{
    // Declared before the guard and so destroyed after it: the chain is released once mDecoderLock
    // is free.
    MediaNodePtr gone;
    std::lock_guard<std::mutex> g(mDecoderLock);
    for (auto it = mDecoders.begin(); it != mDecoders.end(); ++it)
        if (it->first == id) {
            gone = std::move(it->second);
            mDecoders.erase(it);
            mMarkersBack.erase(id);
            return true;
        }
    return false;
}

// Replaces failed streams with silence or a placeholder before decoding, so one missing file does
// not leave a gap in the output.
void Player::postProcessRequest(ReadRequest& request)
{
    if (request.flags & MediaData::audio) {
        for (auto& kv : request.dataStore())
            if (kv.second.isFailed())
                onErrorAudio(request, kv.second);
        return;
    }
    if (!(request.flags & MediaData::video))
        return;
    const std::shared_ptr<TimeLine>& tl = request.metaData.timeLine;
    const std::shared_ptr<Clip>& clip = request.metaData.clip;
    if (tl && tl->getFormat().stereoMode != 0) {
        // A stereo timeline needs a picture for both eyes. An eye without a usable stream gets an
        // extra entry marked BeyondEnd, which the loop below turns into a blank picture.
        for (unsigned eye = 0; eye < 2; ++eye) {
            const int id = clip ? clip->getMappedVideoStreamId(eye) : -1;
            std::shared_ptr<MediaStream> stream = id >= 0 && clip ? clip->getStream(id) : nullptr;
            if (id >= 0 && stream && stream->getFormat().image.type != ImageFormat::NoImage)
                continue;
            MediaData& d = request.insertDataStream(eye == 0 ? kLeftEyeSubstitute : kRightEyeSubstitute,
                                                    request.getRequestTime());
            d.setError(Errors::BeyondEnd, true);
            d.format.image = tl->getFormat().image;
        }
    }
    for (auto& kv : request.dataStore())
        if (kv.second.isFailed())
            onErrorImage(request, kv.second);
}

// Puts a picture in place of a failed one. Where none can be made, the error stays and the format
// says NoImage; cancelled and generally failed reads are left untouched.
void Player::onErrorImage(ReadRequest& request, MediaData& data)
{
    const Errors::Error e = data.getError();
    if (e == Errors::ReadCancelled || e == Errors::GeneralFailure)
        return;
    ImageFormat image;
    PlaceholderGenerator generator;
    {
        std::lock_guard<std::mutex> g(mFormatLock);
        image = mFormat.image;
        generator = mPlaceholderGenerator;
    }
    data.format.image = image;
    data.format.image.type = ImageFormat::NoImage;
    data.format.image.rowSize = 0;
    data.freeData();
    // The picture would need another allocation, so this error is passed on, with the data freed.
    if (e == Errors::OutOfMemory)
        return;
    // Four bytes a pixel, matching the BGRA type set at the end: 1920 x 1080 gives 8294400. The
    // 64-bit product lets sizes too large for the allocator's unsigned argument be refused below.
    const uint64_t size = uint64_t(image.width) * uint64_t(image.height) * 4u;
    std::shared_ptr<BufferPool> pool = getHubBufferPool();
    if (!pool || size == 0 || size > 0xFFFFFFFFull)
        return;
    std::shared_ptr<IBuffer> buffer = pool->alloc(unsigned(size));
    if (!buffer || !buffer->data)
        return;
    // Beyond the end of the media, or with no generator, the picture is zero bytes. Other errors
    // get a drawn one labelled with the file name for an image sequence and the clip name
    // otherwise.
    if (e == Errors::BeyondEnd || !generator) {
        std::memset(buffer->data, 0, buffer->size);
        data.setError(Errors::NoError, true);
    } else {
        std::wstring text;
        const int id = data.streamId;
        std::shared_ptr<MediaStream> stream = request.metaData.clip ? request.metaData.clip->getStream(id) : nullptr;
        std::shared_ptr<MetaDataStore> store = stream ? stream->getMetaData() : nullptr;
        if (store && store->isImageSequence()) {
            auto it = request.clipOffsets.find(id);
            if (it != request.clipOffsets.end())
                text = it->second.path.filename().wstring();
        } else if (store) {
            text = store->getClipName();
        }
        if (generator(MissingMedia, buffer->data, image.width, image.height, text))
            data.setError(Errors::NoError, true);
    }
    if (data.getError() == Errors::NoError) {
        data.format.image.type = ImageFormat::BGRA8Bit;
        data.setData(buffer);
    }
}

// Fills a failed stream with silence as long as its request, whatever the error was. The length is
// the count set by scheduleReadAudio; a stream without an offset entry has length 0 and keeps its
// error.
void Player::onErrorAudio(ReadRequest& request, MediaData& data)
{
    auto it = request.clipOffsets.find(data.streamId);
    const uint64_t n = it != request.clipOffsets.end() ? it->second.count : 0;
    AudioFormat audio;
    {
        std::lock_guard<std::mutex> g(mFormatLock);
        audio = mFormat.audio;
    }
    const uint64_t size = uint64_t(AudioFormat::bytesPerSample(audio.type)) * n * audio.channels;
    std::shared_ptr<BufferPool> pool = getHubBufferPool();
    if (!pool || size == 0 || size > 0xFFFFFFFFull)
        return;
    std::shared_ptr<IBuffer> buffer = pool->alloc(unsigned(size));
    if (!buffer || !buffer->data)
        return;
    std::memset(buffer->data, 0, buffer->size);
    data.setError(Errors::NoError, true);
    data.format.audio = audio;
    data.setData(buffer);
}

// ---- test hooks ----------------------------------------------------------------------------

void Player::setRequestIssuer(RequestIssuer issuer)
{
    std::lock_guard<std::mutex> g(mIssuerLock);
    mIssuer = std::move(issuer);
}

// Copies the state with the schedule lock held, so the counters belong together. The seek lock is
// released before the decoder lock is taken.
Player::Snapshot Player::snapshot()
{
    std::lock_guard<std::recursive_mutex> g(mScheduleLock);
    Snapshot s;
    s.status = getStatus();
    s.nextVideoFrame = mNextVideoFrame;
    s.nextAudioSample = mNextAudioSample;
    s.clipVideoPos = mClipVideoPos;
    s.clipAudioPos = mClipAudioPos;
    s.clipStartFrame = mClipStartFrame;
    s.clipStartSample = mClipStartSample;
    s.prerollCount = mPrerollCount;
    s.stopPending = mStopPending;
    s.clipFrameShown = mClipFrameShown;
    s.clipOnline = mClipOnline;
    {
        std::lock_guard<std::recursive_mutex> k(mSeekLock);
        s.seekPending = mSeekPending;
        s.seekInProgress = mSeekInProgress;
        s.pendingSeekTarget = mPendingSeekTarget;
    }
    s.generation = mGeneration.load();
    s.loopMode = mLoopMode;
    s.currentClip = mCurrentClip;
    s.format = mFormat;
    std::lock_guard<std::mutex> d(mDecoderLock);
    for (const auto& c : mDecoders)
        s.decoderIds.push_back(c.first);
    return s;
}

// The list is a copy but the requests are shared, so their status can still change while the
// caller looks at them.
Player::RequestQueue Player::videoRequests()
{
    std::lock_guard<std::mutex> g(mVideoQueueLock);
    return mVideoQueue;
}

Player::RequestQueue Player::audioRequests()
{
    std::lock_guard<std::mutex> g(mAudioQueueLock);
    return mAudioQueue;
}

MediaNodePtr Player::decoderNode(uint32_t id)
{
    std::lock_guard<std::mutex> g(mDecoderLock);
    for (const auto& c : mDecoders)
        if (c.first == id)
            return c.second;
    return nullptr;
}

// The next chain gets the following number, which lets the wrap past 0 be reached directly: after
// 0xFFFFFFFF comes 1.
void Player::setLastDecoderId(uint32_t id)
{
    std::lock_guard<std::mutex> g(mDecoderLock);
    mLastDecoderId = id;
}

} // namespace MediaLib
