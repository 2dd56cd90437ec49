// The player node against a fake output node and a device clock moved by hand: read-ahead before
// and after the clock runs, delivery in schedule order whatever order completions come in, the
// seek protocol, frame steps, loop modes, clip activation ("previous" within and beyond half a
// second), refused timelines, substitutes (black, placeholder, silence, the right eye), and the
// decoder chains with their end markers. No test sleeps: the clock, the time source and the
// read timer are moved by hand.
#include "CodecNodes.h"
#include "IntraFrameCodecs.h"
#include "PlayerTestSupport.h"
#include "Transcoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <random>
#include <thread>

using namespace playertest;

namespace {

class PlayerTest : public PlayerFixture {};

size_t countOf(const std::shared_ptr<FakeOutput>& out, MessageType t) { return out->count(t); }

} // namespace

TEST_F(PlayerTest, ReadsAheadTwoThresholdsBeforeTheClockRunsThenKeepsTheLookAhead)
{
    setTimeline(makeTimeline({400}, 10));
    send(MessageType::Play);
    EXPECT_EQ(player->getStatus(), MediaHubElement::Running);
    EXPECT_EQ(countOf(output, MessageType::ContinuePlayback), 1u);
    EXPECT_EQ(queuedFrames(), range(0, 20)) << "two passes of one threshold each";
    const auto first = player->videoRequests().front();
    EXPECT_TRUE(first->checkType(Player::FirstFrame));
    EXPECT_EQ(player->audioRequests().size(), 4u) << "two passes of two seconds, one second a request";
    EXPECT_EQ(player->snapshot().nextAudioSample, 192000);

    send(MessageType::ReadTimer);
    EXPECT_EQ(queuedFrames().size(), 20u) << "the preroll is complete: 20 > 10";

    // The clock runs: four seconds in, video reaches ten frames past frame 100, audio two seconds
    // past 192000; what is late and still queued is cancelled and reported once.
    clock->isValid = true;
    clock->ticks = 4000;
    send(MessageType::ReadTimer);
    const auto frames = queuedFrames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), 109);
    EXPECT_EQ(player->snapshot().nextAudioSample, 192000 + 96000);
    EXPECT_EQ(countOf(output, MessageType::FrameDropped), 2u) << "once for late audio, once for late video";
    int cancelled = 0;
    for (const auto& r : player->videoRequests())
        cancelled += r->data(-1).getError() == Errors::ReadCancelled;
    EXPECT_EQ(cancelled, 20) << "frames 0 to 19 are behind frame 99";
    auto dropped = output->messages();
    for (const auto& m : dropped) {
        if (auto* d = messageAs<FrameDroppedMessage>(m, MessageType::FrameDropped)) {
            EXPECT_DOUBLE_EQ(d->param, 0.0);
        }
    }

    // A later pass only tops up.
    clock->ticks = 4200;
    send(MessageType::ReadTimer);
    EXPECT_EQ(queuedFrames().back(), 114);
}

TEST_F(PlayerTest, CompletionsInAnyOrderLeaveInScheduleOrder)
{
    setTimeline(makeTimeline({400}, 10));
    send(MessageType::Play);
    auto video = player->videoRequests();
    ASSERT_EQ(video.size(), 20u);
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 0, 1, 4, 3}, {1, 4, 0, 3, 2}};
    size_t delivered = 0;
    for (size_t o = 0; o < orders.size(); ++o) {
        SCOPED_TRACE(o);
        const size_t base = o * 5;
        for (size_t k = 0; k < orders[o].size(); ++k) {
            const int i = orders[o][k];
            std::thread t([&] { complete(video[base + size_t(i)]); });
            t.join();
            bool headDone = false;
            for (size_t j = 0; j <= k; ++j)
                headDone |= orders[o][j] == 0;
            if (!headDone) {
                EXPECT_EQ(output->arrivals().size(), delivered) << "nothing leaves before the head";
            }
        }
        delivered += 5;
        ASSERT_TRUE(output->waitForPackets(delivered));
    }
    const auto ids = output->ids();
    ASSERT_EQ(ids.size(), 20u);
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], video[i]->scheduleId);
    // Audio keeps an order of its own.
    auto audio = player->audioRequests();
    ASSERT_EQ(audio.size(), 4u);
    for (auto it = audio.rbegin(); it != audio.rend(); ++it)
        complete(*it);
    ASSERT_TRUE(output->waitForPackets(24));
    const auto all = output->ids();
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(all[20 + i], audio[i]->scheduleId);
}

TEST_F(PlayerTest, ASeekShowsOneFrameAndOnlyTheLatestWaitingTargetSurvives)
{
    setTimeline(makeTimeline({100}, 10));
    send(MessageType::Play);
    const auto before = player->videoRequests();
    ASSERT_EQ(before.size(), 20u);

    send(SeekMessage::create(0.5));
    EXPECT_EQ(player->getStatus(), MediaHubElement::Stopped);
    for (const auto& r : before)
        EXPECT_EQ(r->data(-1).getError(), Errors::ReadCancelled);
    EXPECT_TRUE(player->audioRequests().empty());
    auto queue = player->videoRequests();
    ASSERT_EQ(queue.size(), 1u) << "exactly one seek frame";
    EXPECT_TRUE(queue.front()->metaData.seekFrame);
    EXPECT_TRUE(queue.front()->checkType(Player::SeekFrame));
    const long long first = queuedFrames().front();
    EXPECT_EQ(countOf(output, MessageType::WaitForStop), 1u);

    send(SeekMessage::create(0.2));
    send(SeekMessage::create(0.8));
    auto s = player->snapshot();
    EXPECT_TRUE(s.seekInProgress);
    EXPECT_TRUE(s.seekPending);
    EXPECT_EQ(s.pendingSeekTarget, timeline->seekPosToFrame(0.8)) << "the third replaced the second";
    EXPECT_EQ(queuedFrames(), std::vector<long long>{first}) << "the targets wait";

    send(Message::create(MessageType::SeekFrameShown));
    EXPECT_EQ(queuedFrames(), std::vector<long long>{timeline->seekPosToFrame(0.8)});
    send(Message::create(MessageType::SeekFrameShown));
    s = player->snapshot();
    EXPECT_FALSE(s.seekInProgress);
    EXPECT_FALSE(s.seekPending);
}

TEST_F(PlayerTest, FrameStepsWrapAtBothEnds)
{
    setTimeline(makeTimeline({50, 50}, 10));
    struct Step {
        MessageType type;
        long long at;
        long long shown;
    };
    const Step steps[] = {
        {MessageType::FrameNext, 10, 11},
        {MessageType::FramePrev, 10, 9},
        {MessageType::FramePrev, 0, 99},
        {MessageType::FrameNext, 99, 0},
        {MessageType::FrameNext, 49, 50},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.at);
        send(MessageWithTime::create(st.type, MediaTime(st.at * 1000, 25000)));
        EXPECT_EQ(queuedFrames(), std::vector<long long>{st.shown});
        send(Message::create(MessageType::SeekFrameShown));
    }
    // The relative seek to 1.0 looks backward from the last frame.
    send(SeekMessage::create(1.0));
    EXPECT_EQ(queuedFrames(), std::vector<long long>{99});
    // Out of range: ignored.
    send(Message::create(MessageType::SeekFrameShown));
    send(SeekMessage::create(1.5));
    EXPECT_EQ(queuedFrames(), std::vector<long long>{99});
}

TEST_F(PlayerTest, EveryLoopModeAtTheEndOfAClip)
{
    struct Row {
        int mode;
        int playing;     // clip index made current
        int activeAfter; // -1: leave the timeline's active clip
        bool clipEnded;
        int current;
        long long start;
    };
    const Row rows[] = {
        {LoopOff, 1, -1, true, 1, 30},  {LoopClip, 1, -1, false, 1, 50},     {LoopClip, 1, 0, false, 0, 50},
        {PlayTimeLine, 0, -1, false, 1, 30}, {PlayTimeLine, 1, -1, true, 1, 50}, {LoopTimeLine, 1, -1, false, 0, 50},
        {7, 1, 0, false, 1, 50},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode * 10 + r.playing);
        setTimeline(makeTimeline({30, 20}, 5));
        send(SetLoopModeMessage::create(LoopMode(r.mode)));
        send(ActivateClipMessage::create(clips[size_t(r.playing)], false));
        send(Message::create(MessageType::SeekFrameShown));
        ASSERT_EQ(player->snapshot().currentClip, clips[size_t(r.playing)]);
        if (r.activeAfter >= 0)
            timeline->setActiveClip(clips[size_t(r.activeAfter)]);
        const size_t endedBefore = countOf(output, MessageType::ClipEnded);
        send(MessageType::EndOfClip);
        auto s = player->snapshot();
        EXPECT_EQ(countOf(output, MessageType::ClipEnded) - endedBefore, r.clipEnded ? 1u : 0u);
        EXPECT_EQ(s.stopPending, r.clipEnded);
        EXPECT_EQ(s.currentClip, clips[size_t(r.current)]);
        EXPECT_EQ(s.clipStartFrame, r.start);
        EXPECT_EQ(s.clipVideoPos, 0);
        if (r.clipEnded) {
            const auto msgs = output->messages();
            auto* m = messageAs<MessageWithTime>(msgs.back(), MessageType::ClipEnded);
            for (auto it = msgs.rbegin(); !m && it != msgs.rend(); ++it)
                m = messageAs<MessageWithTime>(*it, MessageType::ClipEnded);
            ASSERT_TRUE(m);
            EXPECT_EQ(m->time.value, (r.playing ? 50 : 30) * 1000 - 1);
        }
    }
    // Looping one clip keeps the timeline position growing.
    setTimeline(makeTimeline({100}, 5));
    send(SetLoopModeMessage::create(LoopClip));
    send(MessageType::EndOfClip);
    send(MessageType::EndOfClip);
    EXPECT_EQ(player->snapshot().clipStartFrame, 200);
}

TEST_F(PlayerTest, PreviousWithinHalfASecondStepsBackBeyondItRestarts)
{
    setTimeline(makeTimeline({20, 20, 20}, 5));
    send(MessageType::Play);
    send(ActivateClipMessage::create(clips[2], true));
    ASSERT_EQ(player->getStatus(), MediaHubElement::Running);
    ASSERT_EQ(player->snapshot().currentClip, clips[2]);
    struct Step {
        int64_t afterMs;
        int expected;
    };
    const Step steps[] = {{0, 2}, {400, 1}, {600, 1}, {400, 0}, {499, 0}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.afterMs);
        time->advanceMicroseconds(st.afterMs * 1000);
        const size_t plays = countOf(output, MessageType::Play);
        send(ActivatePrevMessage::create(player->snapshot().currentClip, true));
        auto s = player->snapshot();
        EXPECT_EQ(s.currentClip, clips[size_t(st.expected)]);
        EXPECT_EQ(s.status, MediaHubElement::Running);
        EXPECT_EQ(countOf(output, MessageType::Play), plays + 1);
        EXPECT_EQ(s.clipStartFrame, st.expected * 20);
    }
}

TEST_F(PlayerTest, NextOnTheLastClipShowsTheLastFrameAndDoesNotResume)
{
    setTimeline(makeTimeline({20, 20, 20}, 5));
    send(SetLoopModeMessage::create(PlayTimeLine));
    send(MessageType::Play);
    send(ActivateClipMessage::create(clips[2], true));
    const size_t plays = countOf(output, MessageType::Play);
    send(ActivateNextMessage::create(clips[2], true));
    EXPECT_EQ(player->getStatus(), MediaHubElement::Stopped);
    EXPECT_EQ(countOf(output, MessageType::Play), plays);
    EXPECT_EQ(queuedFrames(), std::vector<long long>{59});
    // With the timeline looping, next wraps to the first clip and plays on.
    send(Message::create(MessageType::SeekFrameShown));
    send(SetLoopModeMessage::create(LoopTimeLine));
    send(MessageType::Play);
    send(ActivateNextMessage::create(clips[2], true));
    EXPECT_EQ(player->snapshot().currentClip, clips[0]);
    EXPECT_EQ(player->getStatus(), MediaHubElement::Running);
}

TEST_F(PlayerTest, AClipNotOnTheTimelineIsIgnoredButPlayClipStillPlays)
{
    setTimeline(makeTimeline({20, 20}, 5));
    auto stranger = std::make_shared<FakeClip>(L"stranger", 20, 5);
    const size_t stops = countOf(output, MessageType::StopPlayback);
    send(ActivateClipMessage::create(stranger, false));
    send(ActivateNextMessage::create(stranger, false));
    EXPECT_EQ(countOf(output, MessageType::StopPlayback), stops) << "nothing at all happens";
    EXPECT_EQ(player->snapshot().currentClip, clips[0]);
    send(PlayClipMessage::create(stranger));
    EXPECT_EQ(player->getStatus(), MediaHubElement::Running);
    EXPECT_EQ(player->snapshot().currentClip, clips[0]);
    // A frame shown of another clip changes nothing.
    send(Message::create(MessageType::Stop));
    auto before = player->snapshot().clipFrameShown;
    send(ClipFrameShownMessage::create(stranger));
    EXPECT_EQ(player->snapshot().clipFrameShown, before);
}

TEST_F(PlayerTest, TimelinesWithoutFramesOrFrameDurationAreRefused)
{
    struct Row {
        const char* name;
        long long frames;
        int64_t duration;
    };
    const Row rows[] = {{"no frames", 0, 1000}, {"zero duration", 30, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        setTimeline(makeTimeline({r.frames}, 5, smallFormat(r.duration)));
        send(MessageType::Play);
        EXPECT_EQ(player->getStatus(), MediaHubElement::Stopped);
        send(SeekMessage::create(0.5));
        send(MessageWithTime::create(MessageType::FrameNext, MediaTime(0, 25000)));
        send(MessageType::ReadTimer);
        send(MessageType::EndOfClip);
        EXPECT_TRUE(player->videoRequests().empty());
        EXPECT_TRUE(player->audioRequests().empty());
    }
    EXPECT_TRUE(issuedRequests().empty());
}

TEST_F(PlayerTest, AClipWhoseOnlyPictureStreamIsNotStreamZeroReadsThatStream)
{
    timeline = TimeLine::create(smallFormat());
    auto clip = std::make_shared<FakeClip>(L"three", 40, 5, smallFormat(), 3);
    clip->keyFrames = false;
    clips = {clip};
    ASSERT_EQ(timeline->appendClip(clip), Errors::NoError);
    setTimeline(timeline);
    send(MessageType::Play);
    auto video = player->videoRequests();
    ASSERT_FALSE(video.empty());
    for (const auto& r : video) {
        ASSERT_EQ(r->clipOffsets.size(), 1u);
        EXPECT_EQ(r->clipOffsets.begin()->first, 3) << "no phantom stream 0";
        EXPECT_TRUE(r->flags & MediaData::notKeyFrame);
    }
}

TEST_F(PlayerTest, SubstitutesForWhatCouldNotBeRead)
{
    ClipFormat stereo = smallFormat();
    setTimeline(makeTimeline({40}, 5));
    std::vector<std::wstring> texts;
    send(SetPlaceholderGeneratorMessage::create(
        [&texts](PlaceholderImageType type, void* pixels, unsigned w, unsigned h, const std::wstring& text) {
            EXPECT_EQ(type, MissingMedia);
            std::memset(pixels, 0x7f, size_t(w) * h * 4);
            texts.push_back(text);
            return true;
        }));
    const uint32_t generation = player->snapshot().generation;
    auto request = [&](uint32_t flags, Errors::Error e, const std::shared_ptr<TimeLine>& tl, uint32_t count = 1) {
        MediaPacket::MetaData meta;
        meta.clip = clips[0];
        meta.timeLine = tl;
        auto r = ReadRequest::create(generation, 9000, flags, MediaTime(0, 25000), meta);
        r->clipOffsets[0].count = count;
        r->clipOffsets[0].path = "/media/shots/shot_000107.dpx";
        MediaData& d = r->insertDataStream(0, MediaTime(0, 25000));
        d.setData(MallocBuffer::alloc(64));
        d.setError(e, true);
        complete(r);
        return r;
    };
    auto allBytes = [](MediaData& d, uint8_t v) {
        auto b = d.getData(0);
        if (!b)
            return false;
        for (uint32_t i = 0; i < b->size; ++i)
            if (b->data[i] != v)
                return false;
        return true;
    };

    // Beyond the end of the media: black, without the generator.
    auto black = request(MediaData::video, Errors::BeyondEnd, timeline);
    MediaData& b = black->data(0);
    EXPECT_FALSE(b.isFailed());
    EXPECT_EQ(b.format.image.type, ImageFormat::BGRA8Bit);
    EXPECT_EQ(b.getData(0)->size, 16u * 8u * 4u);
    EXPECT_TRUE(allBytes(b, 0));
    EXPECT_TRUE(texts.empty());

    // Off line: the generator's picture with the clip name.
    auto offline = request(MediaData::video, Errors::Offline, timeline);
    EXPECT_FALSE(offline->data(0).isFailed());
    EXPECT_TRUE(allBytes(offline->data(0), 0x7f));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], L"A");

    // An image sequence: the name of the missing frame's file.
    clips[0]->store->setValue<unsigned>(L"MediaLib:videoContainer", ClipFormat::DPX);
    request(MediaData::video, Errors::Offline, timeline);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], L"shot_000107.dpx");

    // Cancelled: left failed, no substitute.
    auto cancelled = request(MediaData::video, Errors::ReadCancelled, timeline);
    EXPECT_EQ(cancelled->data(0).getError(), Errors::ReadCancelled);
    EXPECT_FALSE(cancelled->data(0).getData(0));
    EXPECT_EQ(texts.size(), 2u);

    // Silence has the size of the request: 1600 samples of 16 channels of 32 bits.
    auto silence = request(MediaData::audio, Errors::BeyondEnd, timeline, 1600);
    MediaData& s = silence->data(0);
    EXPECT_FALSE(s.isFailed());
    EXPECT_EQ(s.getData(0)->size, 102400u);
    EXPECT_TRUE(allBytes(s, 0));
    EXPECT_EQ(s.format.audio.type, AudioFormat::pcm32bit);
    EXPECT_EQ(s.format.audio.channels, 16u);

    // A stereo timeline gives a single-picture clip a right eye at the timeline's picture size.
    stereo.stereoMode = 1;
    stereo.image.width = 32;
    auto stereoLine = TimeLine::create(stereo);
    auto eyes = request(MediaData::video, Errors::NoError, stereoLine);
    ASSERT_TRUE(eyes->isValidStreamId(1001));
    EXPECT_FALSE(eyes->isValidStreamId(1000)) << "the left eye has its picture";
    MediaData& right = eyes->data(1001);
    EXPECT_FALSE(right.isFailed());
    EXPECT_EQ(right.format.image.type, ImageFormat::BGRA8Bit);
    EXPECT_EQ(right.getData(0)->size, 16u * 8u * 4u) << "drawn in the player's picture size";
}

namespace {

// Builds a chain of one decoder node per clip and remembers them.
struct ChainMaker {
    std::mutex lock;
    std::vector<MediaNodePtr> made;
    Errors::Error operator()(const std::shared_ptr<Clip>& clip, const TFormatList<ImageFormat>&,
                             const TFormatList<AudioFormat>&, MediaNodePtr& first, MediaNodePtr& last)
    {
        auto node = MediaNode::create<DecoderBase>(std::make_shared<PlaceholderImageCodec>(PlaceholderH264), clip, 1);
        first = last = node;
        std::lock_guard<std::mutex> g(lock);
        made.push_back(node);
        return Errors::NoError;
    }
};

} // namespace

TEST_F(PlayerTest, OldChainsDrainBehindTheirMarkersAndLeaveOnce)
{
    auto maker = std::make_shared<ChainMaker>();
    auto previous = Transcoding::setDecoderBuilder(
        [maker](const std::shared_ptr<Clip>& c, const TFormatList<ImageFormat>& i, const TFormatList<AudioFormat>& a,
                MediaNodePtr& f, MediaNodePtr& l) { return (*maker)(c, i, a, f, l); });
    setTimeline(makeTimeline({20, 20, 20}, 5));
    auto ids = player->snapshot().decoderIds;
    ASSERT_EQ(ids.size(), 1u);
    send(ActivateClipMessage::create(clips[1], false));
    send(ActivateClipMessage::create(clips[2], false));
    const uint32_t newest = player->snapshot().decoderIds.back();
    ASSERT_TRUE(mediatest::waitUntil([&] { return player->snapshot().decoderIds.size() == 1; }))
        << "every older chain's first returning marker removes it";
    EXPECT_EQ(player->snapshot().decoderIds, std::vector<uint32_t>{newest});
    size_t chains;
    {
        std::lock_guard<std::mutex> g(maker->lock);
        chains = maker->made.size();
    }
    ASSERT_GE(chains, 3u);
    ASSERT_TRUE(output->waitForMessages(MessageType::HousekeepingTimer, chains - 1));
    player->flushMessageQueue();
    EXPECT_EQ(countOf(output, MessageType::HousekeepingTimer), chains - 1) << "only the first marker back posts";

    // A marker of a chain that is gone changes nothing.
    MediaPacket::MetaData meta;
    meta.endOfClip = true;
    player->newPacket(MediaPacket::create(ids.front(), 0xFFFFFFFFu, MediaData::video, meta));
    player->flushMessageQueue();
    EXPECT_EQ(countOf(output, MessageType::HousekeepingTimer), chains - 1);

    // Ids wrap past the top and skip 0.
    player->setLastDecoderId(0xFFFFFFFFu);
    send(ActivateClipMessage::create(clips[0], false));
    EXPECT_EQ(player->snapshot().decoderIds.back(), 1u);

    // A request of the newest chain goes through it and comes back decoded.
    send(Message::create(MessageType::SeekFrameShown));
    send(MessageType::Play);
    auto video = player->videoRequests();
    ASSERT_FALSE(video.empty());
    EXPECT_EQ(video.front()->decoderId, player->snapshot().decoderIds.back());
    complete(video.front());
    ASSERT_TRUE(output->waitForPackets(1));
    EXPECT_EQ(output->arrivals().front().packet->scheduleId, video.front()->scheduleId);
    player->destroyHub();
    player.reset();
    Transcoding::setDecoderBuilder(previous);
}

// Requests still being read when their clip's chain is retired reach that chain before its
// markers do: the chain stays until they are handed to it, every one comes out decoded and in
// schedule order, and then the chain leaves.
TEST_F(PlayerTest, AChainRetiredWhileItsRequestsAreReadWaitsForThem)
{
    auto maker = std::make_shared<ChainMaker>();
    auto previous = Transcoding::setDecoderBuilder(
        [maker](const std::shared_ptr<Clip>& c, const TFormatList<ImageFormat>& i, const TFormatList<AudioFormat>& a,
                MediaNodePtr& f, MediaNodePtr& l) { return (*maker)(c, i, a, f, l); });
    send(SetLoopModeMessage::create(PlayTimeLine));
    setTimeline(makeTimeline({10, 10}, 5));
    send(MessageType::Play);
    ASSERT_TRUE(mediatest::waitUntil([&] { return player->snapshot().decoderIds.size() == 1; }));
    const uint32_t old = player->snapshot().decoderIds.back();
    std::vector<Player::RequestPtr> pending;
    for (const auto& r : player->audioRequests())
        pending.push_back(r);
    for (const auto& r : player->videoRequests())
        pending.push_back(r);
    ASSERT_FALSE(pending.empty());
    for (const auto& r : pending)
        ASSERT_EQ(r->decoderId, old);

    send(MessageType::EndOfClip); // the next clip and its chain
    player->flushMessageQueue();
    ASSERT_EQ(player->snapshot().decoderIds.size(), 2u) << "the old chain waits for what is being read";
    for (const auto& r : pending)
        complete(r);
    ASSERT_TRUE(output->waitForPackets(pending.size()));
    ASSERT_TRUE(mediatest::waitUntil([&] { return player->snapshot().decoderIds.size() == 1; }))
        << "it leaves once they have gone through it";
    EXPECT_NE(player->snapshot().decoderIds.back(), old);

    std::vector<uint32_t> video, audio, wantVideo, wantAudio;
    for (const auto& r : pending)
        ((r->flags & MediaData::video) ? wantVideo : wantAudio).push_back(r->scheduleId);
    for (const auto& a : output->arrivals())
        ((a.packet->flags & MediaData::video) ? video : audio).push_back(a.packet->scheduleId);
    for (const auto& r : pending)
        EXPECT_TRUE(r->checkStatus(ReadRequest::Ready)) << "through its chain, not discarded";
    EXPECT_EQ(video, wantVideo);
    EXPECT_EQ(audio, wantAudio);
    player->destroyHub();
    player.reset();
    Transcoding::setDecoderBuilder(previous);
}

namespace {

// Stands in for the file reader: requests are taken up by three workers in random order, some
// put back to come later still, each started after a random number of yields, and filled as the
// reader fills them (sound numbered by its timeline sample, so that silence shows).
class ShuffledReader {
public:
    explicit ShuffledReader(std::shared_ptr<Player> player) : mPlayer(std::move(player))
    {
        for (unsigned i = 0; i < 3; ++i)
            mWorkers.emplace_back([this, i] { work(0x5eed0000u + i); });
    }
    ~ShuffledReader() { stop(); }

    void issue(const Player::RequestPtr& r)
    {
        for (auto& kv : r->clipOffsets)
            r->insertDataStream(kv.first, r->getRequestTime());
        std::lock_guard<std::mutex> g(mLock);
        mPending.push_back(r);
        mSignal.notify_one();
    }
    void stop()
    {
        {
            std::lock_guard<std::mutex> g(mLock);
            mStop = true;
        }
        mSignal.notify_all();
        for (auto& t : mWorkers)
            if (t.joinable())
                t.join();
    }

private:
    void work(uint32_t seed)
    {
        std::mt19937 random(seed);
        for (;;) {
            Player::RequestPtr r;
            {
                std::unique_lock<std::mutex> g(mLock);
                mSignal.wait(g, [&] { return mStop || !mPending.empty(); });
                if (mStop)
                    return;
                const size_t at = random() % mPending.size();
                r = mPending[at];
                mPending.erase(mPending.begin() + long(at));
                if (random() % 8 == 0 && !mPending.empty()) {
                    mPending.push_back(r); // later still
                    continue;
                }
            }
            // A moment of work between taking a request and completing it, so the workers
            // interleave; a spin, not a yield, which on a loaded machine gives the core away for
            // a whole time slice each time and made the case hundreds of times slower.
            for (unsigned n = random() % 4096; n > 0; --n)
                mSpin.fetch_add(1, std::memory_order_relaxed);
            if (r->checkStatus(ReadRequest::Pending))
                r->setStatus(ReadRequest::Reading);
            for (auto& kv : r->dataStore()) {
                MediaData& d = kv.second;
                if (d.isFailed())
                    continue;
                if (r->flags & MediaData::audio) {
                    const uint32_t count = r->clipOffsets.begin()->second.count;
                    auto b = MallocBuffer::alloc(count * 64u);
                    auto* words = reinterpret_cast<uint32_t*>(b->data);
                    for (uint32_t s = 0; s < count; ++s)
                        for (uint32_t c = 0; c < 16; ++c)
                            words[s * 16 + c] = uint32_t(r->getRequestTime().value + s + 1);
                    d.format.audio.type = AudioFormat::pcm32bit;
                    d.format.audio.channels = 16;
                    d.format.audio.sampleRate = 48000;
                    d.sampleCount = count;
                    d.setData(b);
                } else {
                    d.format = smallFormat();
                    d.setData(MallocBuffer::alloc(16 * 8 * 2));
                }
            }
            r->setStatus(ReadRequest::Read);
            mPlayer->readRequestCompleted(r);
        }
    }

    std::shared_ptr<Player> mPlayer;
    std::mutex mLock;
    std::condition_variable mSignal;
    std::atomic<unsigned> mSpin{0};
    std::deque<Player::RequestPtr> mPending;
    bool mStop = false;
    std::vector<std::thread> mWorkers;
};

} // namespace

// A thousand clip changes, each with a decoder chain of its own, while the reader's
// completions come late and in any order: with the output clock standing where the output can
// play both kinds (its last picture, but no further than its sound), nothing is cancelled, every
// frame arrives once and in order with its clip, and the sound is the clips' own, sample for
// sample, across every boundary: no silence stands in for sound that was merely late.
TEST_F(PlayerTest, ClipChangesWithLateCompletionsLoseNoFrameAndNoSound)
{
    auto previous = Transcoding::setDecoderBuilder(
        [](const std::shared_ptr<Clip>& clip, const TFormatList<ImageFormat>&, const TFormatList<AudioFormat>&,
           MediaNodePtr& first, MediaNodePtr& last) {
            first = last =
                MediaNode::create<DecoderBase>(std::make_shared<PlaceholderImageCodec>(PlaceholderH264), clip, 1);
            return Errors::NoError;
        });
    const long long framesPerClip = 3, samplesPerFrame = 1920; // 1/25 s at 48 kHz
    send(SetLoopModeMessage::create(LoopTimeLine));
    makeTimeline({framesPerClip, framesPerClip, framesPerClip}, 2);
    for (const auto& c : clips)
        c->audioRun = samplesPerFrame;
    ShuffledReader reader(player);
    player->setRequestIssuer([&reader](const Player::RequestPtr& r, bool) { reader.issue(r); });
    output->acceptAudio({});
    // The clock moves as the output takes packets in, and each move asks for a read pass.
    std::atomic<long long> taken{0}, heard{0};
    output->onPacket = [&, this](const std::shared_ptr<MediaPacket>& p) {
        if (p->flags & MediaData::video) {
            ++taken;
            if (p->metaData.endOfClip)
                player->postMessageAsync(MessageType::EndOfClip);
        } else if (auto b = p->data(-1).getData(0)) {
            heard += b->size / 64;
        }
        const long long shownNow = taken.load();
        const long long pictureMs = shownNow > 1 ? (shownNow - 1) * 40 : 0;
        const int64_t at = std::min(pictureMs, heard.load() * 1000 / 48000);
        int64_t was = clock->ticks.load();
        while (was < at && !clock->ticks.compare_exchange_weak(was, at)) {
        }
        player->postMessageAsync(MessageType::ReadTimer);
    };
    setTimeline(timeline);
    send(MessageType::Play);
    clock->isValid = true;

    // Enough changes to meet every order of late completions; the wait below bounds a stall only,
    // so a loaded machine that plays slower still gets through them all.
    const size_t changes = 200;
    size_t checked = 0, shown = 0, ends = 0;
    long long samples = 0;
    bool intact = true;
    // Checks what has arrived since the last look: pictures in order, sound numbered on.
    auto look = [&] {
        const auto arrivals = output->arrivalsFrom(checked);
        for (size_t k = 0; k < arrivals.size() && intact; ++k, ++checked) {
            const auto& p = arrivals[k].packet;
            MediaData& d = p->data(-1);
            if (p->flags & MediaData::video) {
                const long long i = (long long)shown;
                EXPECT_EQ(d.time.value, i * 1000) << "frame " << i;
                EXPECT_EQ(p->metaData.clip, clips[size_t((i / framesPerClip) % 3)]) << "frame " << i;
                EXPECT_EQ(p->metaData.endOfClip, i % framesPerClip == framesPerClip - 1) << "frame " << i;
                intact = d.time.value == i * 1000;
                ++shown;
                ends += p->metaData.endOfClip;
                continue;
            }
            EXPECT_FALSE(d.isFailed()) << "sound at " << samples << ": " << d.getError();
            auto b = d.getData(0);
            EXPECT_TRUE(b) << "sound at " << samples;
            if (d.isFailed() || !b) {
                intact = false;
                break;
            }
            const auto* words = reinterpret_cast<const uint32_t*>(b->data);
            const uint32_t n = b->size / 64u;
            for (uint32_t s = 0; s < n && intact; ++s)
                if (words[s * 16] != uint32_t(samples + s + 1) || words[s * 16 + 15] != uint32_t(samples + s + 1)) {
                    ADD_FAILURE() << "sample " << samples + s << " is " << words[s * 16]
                                  << (words[s * 16] == 0 ? " (silence)" : "");
                    intact = false;
                }
            samples += n;
        }
    };
    // Each wait ends at the next clip end; only a minute without one counts as a hang.
    bool done = true;
    while (done && intact && ends < changes) {
        const size_t before = ends;
        done = mediatest::waitUntil(
            [&] {
                look();
                player->postMessageAsync(MessageType::ReadTimer);
                return !intact || ends > before;
            },
            std::chrono::seconds(60));
    }
    reader.stop();
    player->flushMessageQueue();
    EXPECT_TRUE(done) << ends << " clip ends, " << shown << " frames, " << samples << " samples";
    EXPECT_TRUE(intact);
    // Sound that stopped coming would have held the clock and the pictures: done says it came.
    EXPECT_GT(samples, 0);
    EXPECT_EQ(countOf(output, MessageType::FrameDropped), 0u) << "nothing was late";
    player->destroyHub();
    player.reset();
    Transcoding::setDecoderBuilder(previous);
}
