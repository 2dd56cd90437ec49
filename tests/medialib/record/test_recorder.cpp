// The recorder against a writer that only records what it is given: which packets of which
// generation are taken, audio joined into blocks of at least one second (and flushed at the
// end), AAC written packet by packet, a stereo clip's two writers, the in timecode from the first
// timecoded frame, the end of a take stopped with an error, and the reports on failed streams and
// writer errors.
#include "FileWriter.h"
#include "MediaClip.h"
#include "MediaMetaData.h"
#include "MediaStream.h"
#include "NodeTestSupport.h"
#include "ProcessNode.h"
#include "Recorder.h"
#include "Transcoding.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>

using namespace MediaLib;
using namespace MediaLib::Messaging;
using mediatest::waitUntil;

namespace {

// One entry per writePacket or close call, in call order. The payload is copied into data, so a
// test can compare bytes after the packet and its buffer are gone.
struct Event {
    int writer;
    char kind; // 'v' video, 'a' audio, 'c' close
    uint32_t samples;
    uint32_t bytes;
    std::vector<uint8_t> data;
};

// Shared by the test, the writer factory and every LogWriter. The writers are called from the
// recorder's side, so the lists are guarded by lock.
struct Log {
    std::mutex lock;
    std::vector<Event> events;
    std::vector<ClipFormat> formats; // per writer, as made
    std::vector<CaptureConfig::eSeqNumbering> numbering; // per open
    Errors::Error writeResult = Errors::NoError;
    int made = 0;

    // Returns copies, so the caller can walk the result without the lock while writers keep
    // adding. A negative writer matches all of them. The mutex is not recursive: a test that
    // already holds lock must read events directly instead of calling this.
    std::vector<Event> of(char kind, int writer = -1)
    {
        std::lock_guard<std::mutex> g(lock);
        std::vector<Event> out;
        for (auto& e : events)
            if (e.kind == kind && (writer < 0 || e.writer == writer))
                out.push_back(e);
        return out;
    }
};

class LogWriter : public FileWriter {
public:
    // The index is the writer's position in Log::formats, because the factory numbers writers in
    // the order it makes them.
    LogWriter(const ClipFormat& f, std::shared_ptr<Log> log, int index) : FileWriter(f), mLog(log), mIndex(index) {}
    Errors::Error writePacket(MediaData& d) override
    {
        std::lock_guard<std::mutex> g(mLog->lock);
        // Only buffer 0 is logged. Without a buffer the event still goes in, with zero bytes and
        // empty data.
        auto b = d.getData(0);
        Event e{mIndex, d.isVideo() ? 'v' : 'a', d.sampleCount, b ? b->size : 0u, {}};
        if (b && b->data)
            e.data.assign(b->data, b->data + b->size);
        // The event is stored before writeResult is returned, so a write that reports an error
        // still counts in of('v') and of('a').
        mLog->events.push_back(std::move(e));
        return mLog->writeResult;
    }
    std::vector<ImageFormat> getImageFormats() override { return {}; }

protected:
    Errors::Error onOpen() override
    {
        {
            std::lock_guard<std::mutex> g(mLog->lock);
            // Noted at open, so the list shows which numbering was in force when each writer was
            // opened, not what was configured afterwards.
            mLog->numbering.push_back(getSequenceNumbering());
        }
        mOpen = true;
        return Errors::NoError;
    }
    Errors::Error onClose() override
    {
        mOpen = false;
        std::lock_guard<std::mutex> g(mLog->lock);
        // Closing goes into the same list as the writes, which lets a test check that nothing is
        // written after the close and what came just before it.
        mLog->events.push_back(Event{mIndex, 'c', 0, 0, {}});
        return Errors::NoError;
    }
    bool isOpened() override { return mOpen; }

private:
    bool mOpen = false;
    std::shared_ptr<Log> mLog;
    int mIndex;
};

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        mediatest::installUnconvertedChains();
        log = std::make_shared<Log>();
        // The factory captures this copy of the pointer and not the fixture, so the log stays
        // alive for as long as the writer registration holds it.
        auto l = log;
        FileWriter::registerWriter(ClipFormat::MOV, [l](const ClipFormat& f, std::shared_ptr<BufferPool>,
                                                        std::shared_ptr<FileWriter>& out) {
            std::lock_guard<std::mutex> g(l->lock);
            // Numbering and the push to formats happen under one lock, so writer n and formats[n]
            // belong together.
            out = std::make_shared<LogWriter>(f, l, l->made++);
            l->formats.push_back(f);
            return Errors::Error(Errors::NoError);
        });
        recorder = createRecorder();
        sink = MediaNode::create<mediatest::SinkNode>();
        recorder->setOutputNode(sink);
    }
    void TearDown() override
    {
        // The recorder is taken down while the MOV registration still exists; clearing the
        // registration afterwards keeps this test's log from leaking into the next test.
        recorder->destroyHub();
        FileWriter::registerWriter(ClipFormat::MOV, nullptr);
    }

    // 30000/1001 frames per second at 48000 Hz gives 48000 * 1001 / 30000 = 1601.6 samples per
    // frame, hence the packets of 1601 and 1602 samples in the tests. Two 16-bit channels make 4
    // bytes per sample, which audio() relies on.
    ClipFormat format(uint32_t audioType = AudioFormat::pcm16bit, int32_t stereo = 0) const
    {
        ClipFormat f;
        f.container = ClipFormat::MOV;
        f.frameDuration = 1001;
        f.frameDurationScale = 30000;
        f.stereoMode = stereo;
        f.image.type = ImageFormat::YUV8Bit;
        f.image.width = 64;
        f.image.height = 8;
        f.audio.type = audioType;
        f.audio.channels = 2;
        f.audio.sampleRate = 48000;
        return f;
    }
    // Each call makes a new clip, but the folder and the name are the same, so two clips of one
    // test differ only as objects.
    std::shared_ptr<Clip> clip(const ClipFormat& f)
    {
        auto store = std::make_shared<MetaDataStore>();
        store->setFormat(f);
        store->setValue<std::wstring>(L"MediaLib:clipPath", pathWide(dir.path().toStdString()));
        store->setValue<std::wstring>(L"MediaLib:clipName", L"take");
        store->setValue<unsigned>(L"MediaLib:videoContainer", ClipFormat::MOV);
        std::shared_ptr<Clip> c;
        Clip::create(store, c);
        return c;
    }
    // The answer is read as soon as postMessage returns, so this depends on the recorder filling
    // param3 within that call. The preset value is not NoError, so a start that nobody answered
    // cannot pass for a success.
    Errors::Error start(uint32_t id, const std::shared_ptr<Clip>& c)
    {
        auto m = std::make_shared<StartRecordMessage>(id, c, Errors::Error(99));
        recorder->postMessage(m);
        return m->param3;
    }
    // The time follows from the index: i = 3 gives 3003/30000, or 0.1001 s. The tests only count
    // video packets, so the 64 bytes need not be a whole picture and are left unset.
    std::shared_ptr<MediaPacket> video(uint32_t g, uint32_t i, const ClipFormat& f,
                                       Vyn::Util::CTimeCode tc = Vyn::Util::CTimeCode())
    {
        MediaPacket::MetaData meta;
        meta.timeCode = tc;
        auto p = MediaPacket::create(g, i, MediaData::video, meta);
        MediaData& d = p->insertDataStream(0, MediaTime(int64_t(i) * 1001, 30000));
        d.format = f;
        d.setProperty(MediaData::video);
        d.sampleLength = 1001;
        d.setData(MallocBuffer::alloc(64));
        return p;
    }
    // Index and time are the same for every packet, so only the order of sending and the fill byte
    // tell packets apart in the written data.
    std::shared_ptr<MediaPacket> audio(uint32_t g, uint32_t frames, const ClipFormat& f, uint8_t fill)
    {
        auto p = MediaPacket::create(g, 0, MediaData::audio, MediaPacket::MetaData());
        MediaData& d = p->insertDataStream(0, MediaTime(0, 48000));
        d.format = f;
        d.setProperty(MediaData::audio);
        d.sampleCount = frames;
        d.sampleLength = frames;
        auto b = MallocBuffer::alloc(frames * 4);
        std::memset(b->data, fill, b->size);
        d.setData(b);
        return p;
    }
    // Pushes one packet and waits until the recorder has routed it, so packets take effect in the
    // order of the calls. Routed does not mean written: a packet may still be inside an encoder
    // chain. A timeout ends only this helper, and the test carries on.
    void send(const std::shared_ptr<MediaPacket>& p)
    {
        // Must be read before newPacket; read afterwards, it could already include this packet and
        // the wait would never be satisfied.
        uint64_t before = recorder->routedPackets();
        recorder->newPacket(p);
        ASSERT_TRUE(waitUntil([&] { return recorder->routedPackets() > before; }));
    }
    // The message alone does not end a normal take. It ends once a packet of the stop generation
    // has passed on the video side and on the audio side, so one empty packet is sent for each.
    void stop(uint32_t stopId)
    {
        recorder->postMessage(StopRecordMessage::create(stopId, 0));
        send(MediaPacket::create(stopId, 0, MediaData::video, MediaPacket::MetaData()));
        send(MediaPacket::create(stopId, 0, MediaData::audio, MediaPacket::MetaData()));
    }
    // Returns the first finish message, or null after a timeout, so callers must check it. The
    // pointer is borrowed from the message held by the sink and must not be kept beyond it.
    RecordFinishedMessage* finished()
    {
        EXPECT_TRUE(sink->waitForMessages(MessageType::RecordFinished, 1));
        recorder->flushMessageQueue();
        for (auto& m : sink->messages())
            if (m->type == MessageType::RecordFinished)
                return static_cast<RecordFinishedMessage*>(m.get());
        return nullptr;
    }

    // Declared first and therefore destroyed last, so the folder is removed only after the
    // recorder and the sink members are released.
    QTemporaryDir dir;
    std::shared_ptr<Log> log;
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<mediatest::SinkNode> sink;
};

// Of the packets sent, only indexes 1 and 4 of generation 5 are written. Index 0 comes before the
// start, 2 has another generation, 3 carries the config flag and 5 comes after the stop.
TEST_F(RecorderTest, TakesOnlyTheRecordingGeneration)
{
    ClipFormat f = format();
    auto c = clip(f);
    send(video(5, 0, f)); // stopped: ignored
    ASSERT_EQ(start(5, c), Errors::NoError);
    EXPECT_EQ(start(6, c), Errors::GeneralFailure); // a second start is refused
    send(video(5, 1, f));
    send(video(4, 2, f)); // another generation
    auto config = video(5, 3, f);
    config->flags |= MediaData::config;
    send(config);
    recorder->postMessage(StopRecordMessage::create(5, 0)); // stop id = record id: goes on
    send(video(5, 4, f));
    EXPECT_EQ(log->of('v').size(), 2u);
    stop(7);
    send(video(5, 5, f));
    RecordFinishedMessage* m = finished();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->param2, Errors::NoError);
    EXPECT_EQ(log->of('v').size(), 2u);
    EXPECT_EQ(log->of('c').size(), 1u);
    // StopRecord while stopped: nothing.
    recorder->postMessage(StopRecordMessage::create(8, 35));
    // Without the flush, a wrongly sent second finish could still be queued when the count is
    // read.
    recorder->flushMessageQueue();
    EXPECT_EQ(sink->count(MessageType::RecordFinished), 1u);
}

// The two workers route on their own: a packet of the stop generation on one must not end the
// take while the other still holds packets of the take.
struct StopOrderCase {
    const char* name;
    const char* order; // routed one by one after StopRecord: v/a take packet, V/A stop packet
};

class StopOrder : public RecorderTest, public ::testing::WithParamInterface<StopOrderCase> {};

TEST_P(StopOrder, ATakeEndsOnlyWhenBothWorkersHavePassedIt)
{
    ClipFormat f = format();
    ASSERT_EQ(start(5, clip(f)), Errors::NoError);
    send(video(5, 0, f));
    send(audio(5, 1601, f, 1));
    recorder->postMessage(StopRecordMessage::create(7, 0));
    // Video frame 0 is already sent, so numbering goes on from 1; it also serves as the fill byte
    // for audio.
    uint32_t i = 1;
    for (const char* c = GetParam().order; *c; ++c) {
        // Checked before every step, the last one included, so only the final packet of the order
        // may end the take.
        EXPECT_EQ(sink->count(MessageType::RecordFinished), 0u) << "ended before " << *c;
        switch (*c) {
        case 'v': send(video(5, i++, f)); break;
        case 'a': send(audio(5, 1601, f, uint8_t(i++))); break;
        case 'V': send(video(7, 100, f)); break;
        // This packet carries real samples of the stop generation. If they were written, the total
        // below would be 1601 too high.
        case 'A': send(audio(7, 1601, f, 0x77)); break;
        }
    }
    RecordFinishedMessage* m = finished();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->param2, Errors::NoError);
    // Both start at 1 for the frame and the audio packet sent before the stop. "VaaA" then expects
    // 1 frame and 3 * 1601 = 4803 samples.
    size_t takeVideo = 1, takeAudio = 1;
    for (const char* c = GetParam().order; *c; ++c) {
        takeVideo += *c == 'v';
        takeAudio += *c == 'a';
    }
    EXPECT_EQ(log->of('v').size(), takeVideo);
    // Samples are summed instead of counting events, because joining makes the number of audio
    // writes differ from the number of packets.
    uint64_t samples = 0;
    for (auto& e : log->of('a'))
        samples += e.samples;
    EXPECT_EQ(samples, takeAudio * 1601);
}

INSTANTIATE_TEST_SUITE_P(
    Recorder, StopOrder,
    ::testing::Values(StopOrderCase{"NextAudioBeforeTheLastFrames", "AvvV"},
                      StopOrderCase{"MarkerBeforeTheLastAudio", "VaaA"},
                      StopOrderCase{"InterleavedTails", "vAvV"},
                      StopOrderCase{"MarkersOnly", "VA"}),
    [](const ::testing::TestParamInfo<StopOrderCase>& i) { return std::string(i.param.name); });

struct JoinCase {
    const char* name;
    std::vector<uint32_t> lengths; // repeated
    // For "Forty", 25 packets of 1920 samples make 48000, exactly one second at 48000 Hz, so the
    // 25th writes the block.
    size_t triggerAt;              // 1-based packet whose arrival writes the block
};

class AudioJoining : public RecorderTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(AudioJoining, WritesBlocksOfAtLeastOneSecond)
{
    const JoinCase& jc = GetParam();
    ClipFormat f = format();
    auto c = clip(f);
    ASSERT_EQ(start(9, c), Errors::NoError);
    std::vector<uint8_t> expected;
    uint32_t frames = 0;
    for (size_t i = 1; i <= jc.triggerAt; ++i) {
        uint32_t n = jc.lengths[(i - 1) % jc.lengths.size()];
        send(audio(9, n, f, uint8_t(i)));
        // Each packet has its own fill byte, so comparing the bytes shows that the packets were
        // joined complete and in order.
        expected.insert(expected.end(), size_t(n) * 4, uint8_t(i));
        frames += n;
        // No write may happen before the trigger packet, and exactly one when it arrives.
        EXPECT_EQ(log->of('a').size(), i == jc.triggerAt ? 1u : 0u) << i;
    }
    auto a = log->of('a');
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].samples, frames);
    EXPECT_TRUE(a[0].data == expected);
    // A short tail is written as one block before the writer closes.
    send(audio(9, 9600, f, 0xEE));
    stop(10);
    ASSERT_TRUE(finished());
    // The events are read by position here, so the lock is held directly; calling of() inside this
    // scope would deadlock.
    std::lock_guard<std::mutex> g(log->lock);
    ASSERT_GE(log->events.size(), 2u);
    const Event& tail = log->events[log->events.size() - 2];
    EXPECT_EQ(tail.kind, 'a');
    EXPECT_EQ(tail.samples, 9600u);
    EXPECT_EQ(log->events.back().kind, 'c');
}

INSTANTIATE_TEST_SUITE_P(Lengths, AudioJoining,
                         ::testing::Values(JoinCase{"Forty", {1920}, 25}, JoinCase{"NtscFrames", {1602, 1601}, 31}),
                         [](const ::testing::TestParamInfo<JoinCase>& i) { return std::string(i.param.name); });

// The stereo clip gets two writers. The second is made with a format without audio, yet it too
// receives the AAC packets. Three packets of 1024 samples are far below one second, so three
// separate writes show that AAC skips the joining.
TEST_F(RecorderTest, AacIsWrittenPacketByPacketToEveryWriter)
{
    ClipFormat f = format(AudioFormat::AAC, 1);
    auto c = clip(f);
    ASSERT_EQ(start(3, c), Errors::NoError);
    ASSERT_EQ(log->made, 2);
    EXPECT_EQ(log->formats[0].audio.type, AudioFormat::AAC);
    EXPECT_EQ(log->formats[1].audio.type, AudioFormat::NoAudio);
    EXPECT_EQ(log->formats[1].audio.channels, 0u);
    for (uint8_t i = 0; i < 3; ++i)
        send(audio(3, 1024, f, i));
    stop(4);
    ASSERT_TRUE(finished());
    for (int w = 0; w < 2; ++w) {
        auto a = log->of('a', w);
        ASSERT_EQ(a.size(), 3u) << w;
        for (uint8_t i = 0; i < 3; ++i)
            EXPECT_EQ(a[i].data.front(), i);
    }
}

TEST_F(RecorderTest, FirstTimecodedFrameSetsTheInTimecode)
{
    ClipFormat f = format();
    auto c = clip(f);
    ASSERT_EQ(start(2, c), Errors::NoError);
    send(video(2, 0, f)); // no timecode format
    send(video(2, 1, f, Vyn::Util::CTimeCode::FromNumbers(Vyn::Util::tcf25, 10, 0, 0, 5)));
    send(video(2, 2, f, Vyn::Util::CTimeCode::FromNumbers(Vyn::Util::tcf25, 11, 0, 0, 0)));
    // Read while the take is still running. 10:00:00:05 at 25 fps is frame 10 * 3600 * 25 + 5 =
    // 900005; had the third frame replaced it, the result would be 990000.
    auto tc = c->getInTimeCodeAsTc();
    EXPECT_EQ(tc.ToFrame(Vyn::Util::tcf25, false), Vyn::Util::CTimeCode::FromNumbers(Vyn::Util::tcf25, 10, 0, 0, 5)
                                                        .ToFrame(Vyn::Util::tcf25, false));
}

TEST_F(RecorderTest, FailedStreamsAndOtherWriteErrorsDropFrames)
{
    ClipFormat f = format();
    auto c = clip(f);
    ASSERT_EQ(start(2, c), Errors::NoError);
    // The encoder drops a packet whose first stream failed; one with a later failed stream
    // reaches the recorder.
    auto bad = video(2, 0, f);
    // Stream 0 stays good; the error sits on an additional stream, and that is enough to keep the
    // whole packet from being written.
    bad->insertDataStream(5, MediaTime(0, 30000)).setError(Errors::CodecFailed, false);
    send(bad);
    EXPECT_TRUE(log->of('v').empty());
    log->writeResult = Errors::NotRecognised;
    send(video(2, 1, f));
    // One report is for the failed stream, the other for the write error. Waiting for both also
    // makes sure the failing write is over before writeResult is set back.
    EXPECT_TRUE(sink->waitForMessages(MessageType::FrameDropped, 2));
    log->writeResult = Errors::NoError;
    send(video(2, 2, f));
    // The frame whose write failed is logged as well, so it counts together with the good one.
    EXPECT_EQ(log->of('v').size(), 2u);
    EXPECT_EQ(sink->count(MessageType::RecordFinished), 0u);
}

TEST_F(RecorderTest, CaptureConfigNumbersTheNextStartsWriters)
{
    ClipFormat f = format();
    ASSERT_EQ(start(2, clip(f)), Errors::NoError);
    CaptureConfig config;
    config.seqNumbering = CaptureConfig::SeqFromInTimecode;
    // Sent during a take whose writer is already open, so it can only show in the writer opened by
    // the next start.
    recorder->postMessage(SetCaptureConfigMessage::create(config));
    stop(3);
    // A start during a take is refused, so the first take has to be finished before the second
    // begins.
    ASSERT_TRUE(finished());
    ASSERT_EQ(start(4, clip(f)), Errors::NoError);
    std::lock_guard<std::mutex> g(log->lock);
    EXPECT_EQ(log->numbering, (std::vector<CaptureConfig::eSeqNumbering>{CaptureConfig::SeqFromZero,
                                                                         CaptureConfig::SeqFromInTimecode}));
}

// A one-node video chain whose worker holds each packet (by schedule id) until its gate opens.
class GateNode : public ProcessNode {
public:
    explicit GateNode(mediatest::Gates& gates) : ProcessNode(0), mGates(gates) { initThreads(); }
    // The threads are stopped here, while this class is still whole; otherwise a worker could call
    // processVideo on a part already destroyed.
    ~GateNode() override { stopThreads(); }
    Errors::Error processVideo(PacketPtr p) override
    {
        // Packets without data, such as the stop packets, do not wait at a gate, so only real
        // frames are held back.
        if (!p->dataStore().empty())
            mGates.pass(p->scheduleId);
        return Errors::NoError;
    }
    Errors::Error processAudio(PacketPtr) override { return Errors::NoError; }
    int getThreadCountVideo() override { return 1; }
    int getThreadCountAudio() override { return 0; }

private:
    // Held by reference: the Gates object must outlive every packet in this node.
    mediatest::Gates& mGates;
};

TEST_F(RecorderTest, AStopWithAnErrorWhileTheChainsDrainEndsTheTakeOnce)
{
    mediatest::Gates gates;
    Transcoding::setEncoderBuilder([&](const std::shared_ptr<FileWriter>&, const ClipFormat& s, const ClipFormat&,
                                       MediaNodePtr& first, MediaNodePtr& last) {
        // A node is supplied only for a format with a picture; otherwise first and last stay as
        // they were passed in.
        if (s.image.type != ImageFormat::NoImage) {
            first = last = MediaNode::create<GateNode>(gates);
        }
        return Errors::Error(Errors::NoError);
    });
    ClipFormat f = format();
    ASSERT_EQ(start(2, clip(f)), Errors::NoError);
    send(video(2, 1, f));
    // The frame must be inside the node before the stop is sent, or the test would not cover a
    // take that is still draining.
    ASSERT_TRUE(gates.waitStarted(1));
    stop(3); // the stop packet is routed; the frame is still in the chain
    recorder->postMessage(StopRecordMessage::create(4, Errors::DiskFull));
    gates.openAll();
    RecordFinishedMessage* m = finished();
    ASSERT_TRUE(m);
    // The first stop carried no error, so the error of the second one becomes the result of the
    // take.
    EXPECT_EQ(m->param2, Errors::DiskFull);
    // Once the frame has left the chain and the queue is flushed, a second finish caused by it
    // would have reached the sink.
    ASSERT_TRUE(waitUntil([&] { return recorder->encoder()->pendingPackets() == 0; }));
    recorder->flushMessageQueue();
    EXPECT_EQ(sink->count(MessageType::RecordFinished), 1u);
    // The builder captures the local gates by reference and is set globally, so it must be gone
    // before this function returns.
    Transcoding::setEncoderBuilder(nullptr);
}

// A stop with an error: a device that stopped under the take (removed, disabled for a profile
// change) still has the take's packets on their way, which are written up to the stop packets;
// the finish carries its error, which a later stop without one keeps. An error of the writing
// finishes at once.
struct ErrorStopCase {
    const char* name;
    Errors::Error error;
    bool drains;
};

// GoogleTest finds this by its name and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const ErrorStopCase& c, std::ostream* os) { *os << c.name; }

class ErrorStop : public RecorderTest, public ::testing::WithParamInterface<ErrorStopCase> {};

TEST_P(ErrorStop, WritesTheTakeUpToTheStopOnlyWhenTheDeviceStopped)
{
    const ErrorStopCase& c = GetParam();
    ClipFormat f = format();
    ASSERT_EQ(start(5, clip(f)), Errors::NoError);
    send(video(5, 0, f));
    recorder->postMessage(StopRecordMessage::create(7, c.error));
    recorder->flushMessageQueue();
    // An error that does not drain finishes the take with no stop packet at all; the others must
    // still be waiting here.
    EXPECT_EQ(sink->count(MessageType::RecordFinished), c.drains ? 0u : 1u);
    // Still on their way at the stop: a frame and the sound of two.
    send(video(5, 1, f));
    send(audio(5, 1601, f, 1));
    send(audio(5, 1602, f, 2));
    recorder->postMessage(StopRecordMessage::create(8, 0)); // the controller's own stop follows
    // These carry id 7, from the first stop, although a stop with id 8 has been posted since.
    send(MediaPacket::create(7, 0, MediaData::video, MediaPacket::MetaData()));
    send(MediaPacket::create(7, 0, MediaData::audio, MediaPacket::MetaData()));
    RecordFinishedMessage* m = finished();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->param2, c.error);
    EXPECT_EQ(log->of('v').size(), c.drains ? 2u : 1u);
    uint64_t samples = 0;
    for (auto& e : log->of('a'))
        samples += e.samples;
    // 1601 + 1602 = 3203 samples, which stay below one second and so are written only by the flush
    // at the end.
    EXPECT_EQ(samples, c.drains ? 3203u : 0u);
    EXPECT_EQ(log->of('c').size(), 1u);
    // The stop packets of the second stop arrive after the take is over and must not report
    // another finish.
    send(MediaPacket::create(8, 0, MediaData::video, MediaPacket::MetaData()));
    send(MediaPacket::create(8, 0, MediaData::audio, MediaPacket::MetaData()));
    recorder->flushMessageQueue();
    EXPECT_EQ(sink->count(MessageType::RecordFinished), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Recorder, ErrorStop,
    ::testing::Values(ErrorStopCase{"DeviceRemoved", Errors::DeviceRemoved, true},
                      ErrorStopCase{"ProfileChange", Errors::ProfileChange, true},
                      ErrorStopCase{"DiskFull", Errors::DiskFull, false},
                      ErrorStopCase{"InputModeChanged", Errors::InputModeChanged, false}),
    [](const ::testing::TestParamInfo<ErrorStopCase>& i) { return std::string(i.param.name); });

TEST_F(RecorderTest, AudioWithoutFormatIsDiscarded)
{
    ClipFormat f = format();
    auto c = clip(f);
    ASSERT_EQ(start(2, c), Errors::NoError);
    ClipFormat silent = f;
    // Only the packets lose their channels; the clip was started with two. 30 * 1920 = 57600
    // samples is more than a second, so neither a full block nor the final flush may write
    // anything.
    silent.audio.channels = 0;
    for (int i = 0; i < 30; ++i)
        send(audio(2, 1920, silent, 1));
    stop(3);
    ASSERT_TRUE(finished());
    EXPECT_TRUE(log->of('a').empty());
}

} // namespace
