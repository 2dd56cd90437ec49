// Test support for the player: a clip whose answers a test sets (frames, playback threshold,
// stream id, what its offsets say), an output node that records what the player hands it, and a
// fixture with a player linked to that output, a device clock moved by hand and, unless a test
// wants the real file reader, an issuer that keeps the requests for the test to complete.
#pragma once

#include "FileParser.h"
#include "MediaClip.h"
#include "MediaMetaData.h"
#include "MediaStream.h"
#include "MediaTestSupport.h"
#include "MediaTimeLine.h"
#include "NodeTestSupport.h"
#include "Player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace playertest {

using namespace MediaLib;
using namespace MediaLib::Messaging;
using mediatest::kDeadline;

// The defaults make 25 frames a second (1000/25000 s a frame), so frame n starts at time value n *
// 1000 and tests can read times off as frame numbers. The 16 x 8 picture takes only 512 bytes as
// BGRA. A duration of 0 is let through, which is how a test builds a timeline the player must
// refuse.
inline ClipFormat smallFormat(int64_t duration = 1000, int64_t scale = 25000)
{
    ClipFormat f;
    f.image.type = ImageFormat::YUV8Bit;
    f.image.width = 16;
    f.image.height = 8;
    f.image.fieldOrder = 1;
    f.frameDuration = duration;
    f.frameDurationScale = scale;
    return f;
}

// One stream serves for everything: pictures and sound are both reported under streamId. The
// settings are public and read at each call, so a test can change most answers after the clip is
// on a timeline.
class FakeClip : public Clip {
public:
    FakeClip(const std::wstring& name, long long frames, unsigned threshold = 10, ClipFormat format = smallFormat(),
             int streamId = 0)
        : frames(frames), threshold(threshold), format(format), streamId(streamId)
    {
        store = std::make_shared<MetaDataStore>();
        store->setFormat(format);
        store->setValue<std::wstring>(L"MediaLib:clipName", name);
        stream = std::make_shared<MediaStream>(store);
        stream->setFormat(format);
        stream->attachFile(nullptr, std::make_shared<FileParser>(boost::filesystem::path("fake.fake")));
    }

    // Copying and adding streams return 1 and leave their output arguments untouched, so the clip
    // keeps the single stream made in the constructor.
    Errors::Error createCopy(std::shared_ptr<Clip>&) override { return 1; }
    Errors::Error addStream(const std::wstring&, std::shared_ptr<MetaDataStore>, int&) override { return 1; }
    Errors::Error addStream(const boost::filesystem::path&, std::shared_ptr<MetaDataStore>, int&,
                            std::shared_ptr<MediaStream>) override
    {
        return 1;
    }
    Errors::Error addStream(std::shared_ptr<MetaDataStore>, int&) override { return 1; }
    int getMainStreamId() override { return streamId; }
    // The caller must use the id returned, not the index: with streamId 3, index 0 maps to 3 and
    // there is no stream 0. The pointer argument is never written.
    int getMappedVideoStreamId(unsigned index, int*) override { return index == 0 ? streamId : -1; }
    int getMappedAudioStreamId(unsigned, int*) override { return -1; }
    unsigned getStreamCount(unsigned kind) override { return kind == 2 ? 0 : 1; }
    std::shared_ptr<MediaStream> getStream(int id) override { return id == streamId ? stream : nullptr; }
    std::shared_ptr<MediaStream> getMainStream() override { return stream; }
    bool getNextStreamId(int, int&) override { return false; }
    void swapStreams() override {}
    bool isValidStreamId(int id) override { return id == streamId; }
    void getStreamRoleInfo(int&, int&, int&) override {}
    void setIsDropFrame(bool) override {}
    bool getIsDropFrame() override { return false; }
    // Only counted; the counter is atomic so a test can read it while another thread opens the
    // clip.
    void openFiles() override { ++opens; }
    void openFilesAsync() override {}
    void closeFiles(bool) override {}
    void deleteFiles() override {}
    // The frame is not checked against the clip's length; a frame past the end gets the same kind
    // of answer. Unless a test changes videoError, the entry says Offline but still carries a
    // path: frame 7 gives shot_107.dpx.
    void getVideoOffsets(long long frame, ClipOffsetMap& map, bool) override
    {
        ClipOffset& e = map[streamId];
        e.error = videoError;
        e.requestedSample = frame;
        e.isKeyFrame = keyFrames;
        e.count = 1;
        e.path = sequenceFolder / ("shot_" + std::to_string(100 + frame) + ".dpx");
    }
    // The position asked for is ignored. There are three outcomes: withAudio false leaves the map
    // untouched, audioRun 0 adds an entry with BeyondEnd, and audioRun 1920 adds one without error
    // that offers 1920 sample frames wherever the reading starts.
    void getAudioOffsets(MediaTimeBase<long long>, ClipOffsetMap& map) override
    {
        if (!withAudio)
            return;
        ClipOffset& e = map[streamId];
        e.error = audioRun > 0 ? Errors::NoError : Errors::BeyondEnd;
        e.duration = audioRun;
    }
    bool isOnline() override { return online.load(); }
    // Identity is the object itself, so two clips with equal names and lengths still differ, and
    // null matches nothing.
    bool isSameClip(const std::shared_ptr<Clip>& other) override { return other.get() == this; }
    // Follows from frames and format: 40 frames of 1000/25000 last 40000/25000, which is 1.6
    // seconds. No frames or a zero frame duration give a length of 0.
    MediaTimeBase<long long> getLength() override { return {frames * format.frameDuration, format.frameDurationScale}; }
    long long getFrameCount() override { return frames; }
    void changePath(const std::wstring&) override {}
    Vyn::Util::CTimeCode getInTimeCodeAsTc() override { return Vyn::Util::CTimeCode(Vyn::Util::TimeCodeFormat(0)); }
    Vyn::Util::CTimeCode getOutTimeCodeAsTc() override { return Vyn::Util::CTimeCode(Vyn::Util::TimeCodeFormat(0)); }
    Vyn::Util::CTimeCode getDurationTimeCodeAsTc() override
    {
        return Vyn::Util::CTimeCode(Vyn::Util::TimeCodeFormat(0));
    }
    unsigned getPlaybackThreshold(bool) override { return threshold; }
    void setInTimeCodeWithTc(const Vyn::Util::CTimeCode&) override {}
    bool referencesSameFiles(const std::shared_ptr<Clip>&) override { return false; }
    ClipFormat getFormat() override { return format; }
    ClipFormat getStreamFormat(int) override { return format; }
    bool isAsyncOpenInProgress() override { return false; }
    bool isOpened() override { return true; }

    long long frames;
    unsigned threshold;
    ClipFormat format;
    int streamId;
    Errors::Error videoError = Errors::Offline;
    // When false, the player's video requests are expected to carry MediaData::notKeyFrame.
    bool keyFrames = true;
    bool withAudio = true;
    long long audioRun = 0; // sample frames of sound in one piece; 0: the clip has none to read
    std::atomic<bool> online{true};
    std::atomic<int> opens{0};
    boost::filesystem::path sequenceFolder = "/media/shots";
    // Open to tests that change metadata later, such as setting the container to DPX so that the
    // placeholder shows a file name instead of the clip name.
    std::shared_ptr<MetaDataStore> store;
    std::shared_ptr<MediaStream> stream;
};

// The player's output: accepts BGRA pictures and 16-channel 32-bit sound, records the rest.
class FakeOutput : public mediatest::SinkNode {
public:
    // Sixteen channels of 32 bits make 64 bytes a sample frame, so 1600 samples of silence come to
    // 102400 bytes. Both format lists are filled here because the fixture links the node to the
    // player right after creating it.
    FakeOutput()
    {
        ImageFormat i;
        i.type = ImageFormat::BGRA8Bit;
        mImageFormatsIn = {i};
        AudioFormat a;
        a.type = AudioFormat::pcm32bit;
        a.channels = 16;
        a.sampleRate = 48000;
        mAudioFormatsIn = {a};
    }
    bool processMessage(MessagePtr message) override
    {
        // This hook runs before SinkNode handles the message, the reverse of the order in
        // newPacket.
        if (onMessage)
            onMessage(message);
        return SinkNode::processMessage(message);
    }
    // As the playback node does, a packet is taken in before the hook reacts to it (its end of
    // clip, say): whatever the hook sets off finds the packet among the arrivals.
    void newPacket(std::shared_ptr<MediaPacket> packet) override
    {
        SinkNode::newPacket(packet);
        if (onPacket)
            onPacket(packet);
    }
    // Replaces the whole list rather than adding to it; an empty list leaves no accepted format of
    // that kind.
    void acceptImages(const TFormatList<ImageFormat>& formats) { mImageFormatsIn = formats; }
    void acceptAudio(const TFormatList<AudioFormat>& formats) { mAudioFormatsIn = formats; }

    // Both hooks may stay empty. They are not guarded by a lock, so assign them before messages or
    // packets can arrive on another thread.
    std::function<void(const MessagePtr&)> onMessage;
    std::function<void(const std::shared_ptr<MediaPacket>&)> onPacket;
};

class PlayerFixture : public mediatest::MediaFixture {
protected:
    void SetUp() override
    {
        MediaFixture::SetUp();
        player = createPlayer();
        output = MediaNode::create<FakeOutput>();
        player->setOutputNode(output);
        clock = std::make_shared<mediatest::FakeDeviceClock>();
        // An invalid clock keeps the player in its read-ahead phase; a test starts time by setting
        // isValid and then moving ticks.
        clock->isValid = false;
        player->postMessage(SetDeviceClockMessage::create(clock));
        // The issuer captures the fixture, so the player must be shut down before the fixture's
        // members go away.
        if (keepRequests)
            player->setRequestIssuer([this](const Player::RequestPtr& r, bool) {
                // As the reader sets a request up: one readable stream per entry.
                for (auto& kv : r->clipOffsets)
                    r->insertDataStream(kv.first, r->getRequestTime());
                // The streams are inserted before the request is published under the lock, so a
                // test that finds it in issued can complete it at once, even from another thread.
                std::lock_guard<std::mutex> g(issuedLock);
                issued.push_back(r);
            });
    }
    void TearDown() override
    {
        // Tests that shut the player down themselves leave it null here. Otherwise the hub is
        // destroyed first, while the output, timeline and clips it may still use exist.
        if (player)
            player->destroyHub();
        player.reset();
        output.reset();
        timeline.reset();
        clips.clear();
        issued.clear();
        MediaFixture::TearDown();
    }

    // Builds clips named A, B, C and so on, replacing the previous timeline and clips; the player
    // knows nothing of them until setTimeline. With {30, 20} the second clip starts at frame 30.
    // The append is checked with EXPECT because a fatal gtest assertion cannot be used in a
    // function that returns a value.
    std::shared_ptr<TimeLine> makeTimeline(const std::vector<long long>& frames, unsigned threshold = 10,
                                           ClipFormat format = smallFormat())
    {
        timeline = TimeLine::create(format);
        clips.clear();
        for (size_t i = 0; i < frames.size(); ++i) {
            auto c = std::make_shared<FakeClip>(std::wstring(1, wchar_t(L'A' + i)), frames[i], threshold, format);
            clips.push_back(c);
            EXPECT_EQ(timeline->appendClip(c), Errors::NoError);
        }
        return timeline;
    }
    void setTimeline(const std::shared_ptr<TimeLine>& tl) { send(SetTimeLineMessage::create(tl)); }
    // Tests look at the player's state straight after a send, so they rely on postMessage having
    // handled the message by then, unlike postMessageAsync.
    void send(const MessagePtr& m) { player->postMessage(m); }
    void send(MessageType t) { player->postMessage(Message::create(t)); }

    // Video requests in the player's queue as timeline frames.
    std::vector<long long> queuedFrames()
    {
        std::vector<long long> out;
        // Request times become frames by integer division, 5000 / 1000 giving 5. With a zero frame
        // duration this works only while the queue is empty, as nothing is divided then.
        const long long d = player->snapshot().format.frameDuration;
        for (const auto& r : player->videoRequests())
            out.push_back(r->getRequestTime().value / d);
        return out;
    }
    std::vector<Player::RequestPtr> issuedRequests()
    {
        // Returns a copy, so a test can walk through it while the player issues more requests.
        std::lock_guard<std::mutex> g(issuedLock);
        return issued;
    }
    // Completes a request as the reader does.
    void complete(const Player::RequestPtr& r)
    {
        // The status must be Read before the request is handed back. The data is left alone, so an
        // error or buffer the test has put there reaches the player as it is.
        r->setStatus(ReadRequest::Read);
        player->readRequestCompleted(r);
    }
    // The end is excluded: range(0, 20) holds 0 to 19, and an end not above the start gives an
    // empty list.
    static std::vector<long long> range(long long from, long long to)
    {
        std::vector<long long> v;
        for (long long i = from; i < to; ++i)
            v.push_back(i);
        return v;
    }

    // Read once, in SetUp. A derived fixture must clear it earlier, for instance in its
    // constructor; in a test body it is too late.
    bool keepRequests = true;
    std::shared_ptr<Player> player;
    std::shared_ptr<FakeOutput> output;
    std::shared_ptr<mediatest::FakeDeviceClock> clock;
    std::shared_ptr<TimeLine> timeline;
    // In timeline order, so clips[i] is the i-th clip, and typed as FakeClip so tests can reach
    // its settings.
    std::vector<std::shared_ptr<FakeClip>> clips;
    // Guards issued, which the issuer may fill from a thread other than the test's.
    std::mutex issuedLock;
    std::vector<Player::RequestPtr> issued;
};

} // namespace playertest
