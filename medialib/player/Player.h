// The player node: plays a timeline of clips out through its output node (the playback node).
// It reads the current clip ahead of the group clock through a file reader (video one playback
// threshold ahead, audio two seconds), decodes each clip through a decoder chain of its own and
// hands the requests to its output node strictly in schedule order, one order for video and one
// for audio. Control comes as hub messages: Play (1), ActivateClip (3), Stop (4), Seek (6),
// SetTimeLine (7), SetLoopMode (8), FrameNext (9), FramePrev (10), ActivateNext (13),
// ActivatePrev (14), UpdateTimeLine (15), PlayClip (16), SeekFrameShown (21), PlaybackStopped
// (30), ClipFrameShown (33), EndOfClip (34), ReadTimer (40, every 200 ms), the placeholder
// generator (45) and Disable (50). It posts Play, ContinuePlayback (18), StopPlayback (19),
// WaitForStop (20), TimeLineChanged (22), NewGeneration (28), ClipEnded (29) and FrameDropped
// (36) synchronously and HousekeepingTimer (39) asynchronously. It runs no thread of its own.
//
// A seek shows one frame: at most one seek frame is in flight, a newer target waits and only
// the latest waiting target survives. A timeline without frames, or whose format has a frame
// duration of 0, is neither played nor sought. Read requests of an older generation are stale:
// they are failed with 23 by clean-ups, or go out Discarded in their place. Missing pictures
// become black (beyond the media) or a placeholder (offline), missing sound becomes silence.
//
// An old chain gets an end marker for pictures and one for sound (its two pools); it leaves
// when both have come back.
//
// Locks, in the order they may nest: the scheduling lock (recursive; every message handler runs
// under it, so synchronous posts from other threads never run handlers side by side) -> the seek
// lock (recursive) -> the status lock; a queue's lock -> its ready lock. The decoder lock and the
// format lock are leaves; neither is held while another node's newPacket runs. The reader's
// workers and the decoder threads never take the scheduling, seek or status lock.
#pragma once

#include "FileReader.h"
#include "MediaFormats.h"
#include "MediaHubElement.h"
#include "MediaMessages.h"
#include "MediaNode.h"
#include "MediaPacket.h"
#include "MediaTime.h"
#include "MediaTimeSource.h"
#include "ReadRequest.h"

#include <atomic>
#include <set>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace MediaLib {

class Clip;
class TimeLine;

class Player : public MediaNode {
public:
    enum ActivateClipDirection : int32_t { Next = 0, Previous = 1, Given = 2 };
    // The kind recorded on each video request (ReadRequest::setType); audio requests keep 0.
    enum RequestKind : int32_t { NormalFrame = 0, SeekFrame = 1, FirstFrame = 2, LastFrame = 3 };
    // Bits of activateClip's flags.
    enum : uint32_t { ActivateReset = 1, ActivatePosition = 2 };

    using RequestPtr = std::shared_ptr<ReadRequest>;
    using RequestQueue = std::deque<RequestPtr>;
    // Where issued requests go instead of the file reader (tests complete them by hand, calling
    // readRequestCompleted after setting the status Read).
    using RequestIssuer = std::function<void(const RequestPtr& request, bool ordered)>;

    Player();
    ~Player() override;

    bool isHubMaster() override { return true; }
    bool checkStatus(Status s) override;
    bool processMessage(std::shared_ptr<Messaging::Message> message) override;
    void onDestroy() override;
    void onConnected() override;
    void newPacket(std::shared_ptr<MediaPacket> packet) override;

    Status getStatus();

    // Control, as the messages do it (each takes the scheduling lock).
    void seekTo(double pos);
    void seekToNextFrameTL(const MediaTime& t);
    void seekToPrevFrameTL(const MediaTime& t);
    void seekToCompleted(const MediaTime&);
    bool getClipLength(long long& frames, long long& samples);
    Errors::Error getScheduleStartTime(long long& audioStart, long long& videoStart, bool& valid);
    void printScheduleInfo(const char*) {}

    // The file reader's completion callback, on its worker threads.
    void readRequestCompleted(std::shared_ptr<MediaPacket> packet);

    // The frame of a media time in a format's frame rate (0 for a frame duration of 0).
    static long long frameOfTime(const MediaTime& time, long long frameDuration, long long frameScale);

    // Test hooks.
    void setRequestIssuer(RequestIssuer issuer);
    struct Snapshot {
        Status status = Stopped;
        long long nextVideoFrame = 0, nextAudioSample = 0;
        long long clipVideoPos = 0, clipAudioPos = 0;
        long long clipStartFrame = 0, clipStartSample = 0;
        long long prerollCount = 0;
        bool stopPending = false, clipFrameShown = false, clipOnline = false;
        bool seekPending = false, seekInProgress = false;
        long long pendingSeekTarget = 0;
        uint32_t generation = 0;
        LoopMode loopMode = LoopOff;
        std::shared_ptr<Clip> currentClip;
        ClipFormat format;
        std::vector<uint32_t> decoderIds; // oldest first
    };
    Snapshot snapshot();
    RequestQueue videoRequests();
    RequestQueue audioRequests();
    // The decoder chain of an id (empty when gone).
    MediaNodePtr decoderNode(uint32_t id);
    void setLastDecoderId(uint32_t id);

private:
    // Control (under the scheduling lock).
    void changeStatus(Status s);
    void ctrlPlay();
    void stopPlay();
    void stopFromMessage();
    void playbackStopped(bool atEnd, const MediaTime& when);
    void seekImp(bool newTarget, long long frame, bool forward);
    void clearSeekFlags(bool restart);
    void clearSeekState();
    void userActivateClip(const std::shared_ptr<Clip>& clip, bool resume, ActivateClipDirection direction);
    void startPlayClip(const std::shared_ptr<Clip>& clip);
    void startPlayClip(unsigned index);
    void handleEndOfClip();
    void changeTimeLine(const std::shared_ptr<TimeLine>& timeline);
    void updateTimeLine(std::vector<std::shared_ptr<Clip>>& clips);
    bool playable();
    void postPlay();

    // Scheduling.
    void NewGeneration();
    void resetScheduler(bool all);
    void setSchedulerTimeInTimeLine(long long frame, bool forward);
    void scheduleRead(bool advance);
    void scheduleReadAudio(long long target, MediaPacket::MetaData& meta);
    int scheduleReadVideo(long long target, MediaPacket::MetaData& meta, bool endOfClip, RequestKind type);
    RequestPtr createVideoRequest(long long clipFrame, MediaPacket::MetaData& meta, RequestKind type);
    void issueReadRequests(RequestQueue& list, bool ordered);
    void issue(const RequestPtr& request, bool ordered);
    void cancelOldRequests(RequestQueue& queue, std::mutex& lock, const MediaTime& now);
    void cleanUpRequests(bool all);
    void processReadyRequests(RequestQueue& queue, std::mutex& lock, RequestQueue& ready, std::mutex& readyLock);
    uint32_t generateScheduleId() { return ++mScheduleId; }
    long long toSamples(long long ticks) const;
    long long samplesOf(const MediaTime& t) const;
    MediaPacket::MetaData packetMeta(bool seekFrame) const;
    void stampDecoder(ReadRequest& request);

    // Decoder chains and substitutes.
    void activateClip(const std::shared_ptr<Clip>& clip, uint32_t flags);
    void cleanUpDecoders(bool all);
    bool eraseDecoder(uint32_t id);
    void sendDrainedMarkers();
    void postProcessRequest(ReadRequest& request);
    void onErrorImage(ReadRequest& request, MediaData& data);
    void onErrorAudio(ReadRequest& request, MediaData& data);

    std::recursive_mutex mScheduleLock;

    Status mStatus = Stopped;
    std::mutex mStatusLock;
    int64_t mLastPrevTime = 0; // microseconds on mTimeSource; 0 before the first
    std::shared_ptr<Clip> mLastPrevClip;
    std::shared_ptr<TimeLine> mTimeLine;
    LoopMode mLoopMode = LoopOff;
    std::shared_ptr<Clip> mCurrentClip;

    std::deque<std::pair<uint32_t, MediaNodePtr>> mDecoders; // oldest first
    uint32_t mLastDecoderId = 0;
    std::map<uint32_t, uint32_t> mMarkersBack; // kinds of end marker returned, by chain id
    std::mutex mDecoderLock;
    // Chains that take no new requests; their end markers go in once nothing of theirs is still
    // being read, so no packet reaches a chain behind its markers.
    std::set<uint32_t> mRetiring;
    std::mutex mHandOverLock; // taken before mDecoderLock and the queue locks

    long long mAudioTimescale = 48000;
    long long mClipVideoPos = 0;
    long long mClipAudioPos = 0;
    long long mClipStartFrame = 0;
    long long mClipStartSample = 0;
    long long mNextVideoFrame = 0;
    long long mNextAudioSample = 0;
    bool mStopPending = false;
    bool mClipFrameShown = false;
    bool mClipOnline = false;
    long long mPrerollCount = 0;

    RequestQueue mVideoQueue, mAudioQueue, mVideoReady, mAudioReady;
    std::mutex mVideoQueueLock, mAudioQueueLock, mVideoReadyLock, mAudioReadyLock;

    uint32_t mScheduleId = 0;
    std::atomic<uint32_t> mGeneration{0}; // written under the scheduling lock, read by the workers

    std::recursive_mutex mSeekLock;
    bool mSeekPending = false;
    bool mSeekInProgress = false;
    long long mPendingSeekTarget = 0;

    // What the workers read: the format and the generator (under mFormatLock).
    std::mutex mFormatLock;
    PlaceholderGenerator mPlaceholderGenerator;
    ClipFormat mFormat;

    std::shared_ptr<MediaTimeSource> mTimeSource;
    std::mutex mIssuerLock;
    RequestIssuer mIssuer;
    FileReader mFileReader;
};

// A player with a hub of its own.
std::shared_ptr<Player> createPlayer();

} // namespace MediaLib
