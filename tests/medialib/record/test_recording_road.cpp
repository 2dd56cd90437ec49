// The recording road end to end: synthetic source -> audio meter (direct mode) -> recorder in one
// group, written by the real movie writer (or the fault writer around it), and the files read
// back by ffprobe and ffmpeg: stream parameters, every frame's bytes, every audio sample frame,
// the tone's peak, and the outcomes of stops, write faults, a full disk, a writer that cannot be
// made, a timeline change mid-take and a reordering codec chain.
#include "AvTestWriter.h"
#include "MediaThreads.h"
#include "ProcessNode.h"
#include "Recorder.h"
#include "RecordingHarness.h"
#include "Transcoding.h"
#include "VUMeterNode.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <boost/filesystem.hpp>

#include <random>

using namespace rectest;
namespace fs = boost::filesystem;

namespace {

// A codec chain stand-in: four video workers (one for audio) that hold packets for random
// spans, so that work finishes out of order; the ordered pools must put it back in order.
class ShufflingNode : public ProcessNode {
public:
    // Starting the workers in this constructor's body lets virtual calls made from here reach the
    // overrides below. From the ProcessNode constructor they would not.
    ShufflingNode() : ProcessNode(0) { initThreads(); }
    // The workers must end here: mLock and mRng are destroyed before the base destructor runs, and
    // a worker still inside spin() would then use dead members.
    ~ShufflingNode() override { stopThreads(); }
    Errors::Error processVideo(PacketPtr) override { return spin(); }
    Errors::Error processAudio(PacketPtr) override { return spin(); }
    int getThreadCountVideo() override { return 4; }
    int getThreadCountAudio() override { return 1; }

private:
    // Draws a random loop length and burns it, so a packet taken later can finish earlier. Only
    // the draw is under the lock; the counting runs outside it, or the four video workers would go
    // one at a time and the order would hardly change.
    Errors::Error spin()
    {
        unsigned n;
        {
            // The generator is shared by all workers and std::mt19937 is not thread-safe.
            std::lock_guard<std::mutex> g(mLock);
            n = std::uniform_int_distribution<unsigned>(0, 200000)(mRng);
        }
        // volatile keeps the compiler from dropping a loop whose result nobody reads. The unsigned
        // sum may wrap, which is well defined.
        volatile unsigned x = 0;
        for (unsigned i = 0; i < n; ++i)
            x = x + i;
        return Errors::NoError;
    }
    std::mutex mLock;
    // A fixed seed repeats the sequence of draws, but which packet gets which draw still depends
    // on thread scheduling.
    std::mt19937 mRng{91};
};

class RecordingRoad : public ::testing::Test {
protected:
    // googletest calls this once for each suite built on the fixture, so registerWriters runs
    // several times in one process.
    static void SetUpTestSuite() { FileWriterMov::registerWriters(); }

    void SetUp() override
    {
        // FAIL returns from SetUp at once. The test body is then skipped but TearDown still runs,
        // with the nodes still null.
        if (!haveTool("ffprobe") || !haveTool("ffmpeg"))
            FAIL() << "ffprobe or ffmpeg is not on PATH (scripts/install-deps installs them)";
        // This baseline has to be taken before the nodes are created, because TearDown waits for
        // the count of live media threads to come back to it.
        mThreadsBefore = Vyn::Core::liveMediaThreads();
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString();
        mediatest::installUnconvertedChains();
        source = MediaNode::create<SyntheticSource>(setup);
        // The callback takes levelLock because it may run on another thread than the test body.
        // Empty vectors, which the meter sends when it is cleared, are not stored, so each stored
        // entry holds real levels. The last two arguments are direct mode and the id handed back
        // to the callback.
        meter = MediaNode::create<VUMeterNode>(
            [this](const std::vector<double>& l, int id) {
                std::lock_guard<std::mutex> g(levelLock);
                if (!l.empty() && id == 0)
                    levels.push_back(l);
            },
            true, 0);
        recorder = createRecorder();
        source->setOutputNode(meter);
        meter->setOutputNode(recorder);
    }
    void TearDown() override
    {
        // The source is null when SetUp stopped early. Destroying the hub through the source
        // covers all three nodes, since the output links put them in one group.
        if (source)
            source->destroyHub();
        source.reset();
        meter.reset();
        recorder.reset();
        // The builder is global state. Without this reset, the chain set by the reordering case
        // would be used by later tests too.
        Transcoding::setEncoderBuilder(nullptr);
        // This comes after the references are dropped, so a node that is kept alive or a worker
        // that does not end shows up as a failure of the test that caused it.
        EXPECT_TRUE(Vyn::Core::waitForMediaThreads(mThreadsBefore, kDeadline));
    }

    // Every packet the source has sent has been routed by the recorder's workers.
    bool drained()
    {
        // Both counts are read again on every poll. Equality means something only while the test
        // thread itself sends nothing, so callers finish sending first.
        return mediatest::waitUntil([&] { return recorder->routedPackets() == sentPackets(); });
    }
    uint64_t sentPackets() const { return source->sentPackets(); }

    // Start, frames [0, frames), and the generation for the stop.
    uint32_t startAndSend(const std::shared_ptr<Clip>& clip, uint64_t frames, Sent& sent, Errors::Error expect = 0)
    {
        // The two packets of the earlier generation (frame 500) are sent before the start and are
        // not added to sent. If the recorder let them into the file, the frame count and the
        // content comparison would both fail. At 48000 Hz a 1001/30000 frame lasts 1601.6 sample
        // frames, hence audio packets of 1602 here and 1601 after the stop.
        source->timelineChanged();
        uint32_t before = source->newGeneration();
        source->newPacket(source->videoPacket(before, 500, clip->getMainStreamId()));
        source->newPacket(source->audioPacket(before, 0, 1602, clip->getMainStreamId(), 500));
        uint32_t g = source->newGeneration();
        EXPECT_EQ(source->startRecord(g, clip), expect);
        // A refused start sends no frames, and the 0 returned is no generation to send with.
        if (expect != 0)
            return 0;
        // Frames go out only after the recorder has reported its start, so none of the range can
        // arrive ahead of it.
        EXPECT_TRUE(source->waitFor(MessageType::RecordStarted));
        source->sendRange(g, 0, frames, clip->getMainStreamId(), sent, before);
        return g;
    }
    // The normal stop: audio drained first, then StopRecord with 0 and the stop generation's
    // empty video and audio packets, then stale packets of the next generation.
    void stopNormally(const std::shared_ptr<Clip>& clip)
    {
        uint32_t stop = source->newGeneration();
        // Waiting here makes sure that everything sent so far is routed before the stop request
        // goes out. A failed ASSERT leaves only this helper; the caller carries on to finished().
        ASSERT_TRUE(drained());
        source->stopRecord(stop, 0);
        source->newPacket(source->emptyVideo(stop));
        source->newPacket(source->emptyAudio(stop));
        uint32_t after = source->newGeneration();
        // Frame 700 belongs to the generation after the stop and is missing from sent, so a
        // recorder that went on writing would be caught by the comparison.
        source->newPacket(source->videoPacket(after, 700, clip->getMainStreamId()));
        source->newPacket(source->audioPacket(after, 0, 1601, clip->getMainStreamId(), 700));
    }
    // Gives the first RecordFinished message, or null when none came before the deadline. Callers
    // therefore assert on the pointer before they read it.
    RecordFinishedMessage* finished()
    {
        EXPECT_TRUE(source->waitFor(MessageType::RecordFinished));
        auto all = source->all<RecordFinishedMessage>(MessageType::RecordFinished);
        return all.empty() ? nullptr : all.front();
    }
    std::string moviePath() const { return folder + "/take.mov"; }

    // SetUp builds the source from this, so a derived fixture has to change it before calling the
    // base SetUp.
    SourceSetup setup;
    QTemporaryDir dir;
    std::string folder;
    std::shared_ptr<SyntheticSource> source;
    std::shared_ptr<VUMeterNode> meter;
    std::shared_ptr<Recorder> recorder;
    std::mutex levelLock;
    std::vector<std::vector<double>> levels;
    int mThreadsBefore = 0;
};

// Video is compared by hash of the decoded frames and audio byte by byte in memory. audioType must
// match what the source sent: decoding a 16-bit take as s24le would give half as many bytes again
// and fail on size.
void expectContent(const std::string& path, const Sent& sent, const std::string& folder,
                   uint32_t audioType = AudioFormat::pcm24bit)
{
    EXPECT_EQ(decodedSha256(path, {"-map", "0:v", "-f", "rawvideo", "-pix_fmt", "uyvy422"}, folder + "/v.raw"),
              sha256Hex(sent.video));
    const char* raw = audioType == AudioFormat::pcm16bit ? "s16le" : audioType == AudioFormat::pcm32bit ? "s32le" : "s24le";
    QByteArray audio = decodedBytes(path, {"-map", "0:a", "-f", raw});
    EXPECT_EQ(audio.size(), sent.audio.size());
    // EXPECT_TRUE on the comparison keeps a mismatch from printing both sample buffers in full.
    EXPECT_TRUE(audio == sent.audio) << "decoded audio differs from the samples sent";
}

// The same road on the real movie writer and on the libavformat test writer, for each PCM size.
struct WriterCase {
    const char* name;
    bool lavf;
    uint32_t audioType;
};

class RecordingRoadOnWriter : public RecordingRoad, public ::testing::WithParamInterface<WriterCase> {
protected:
    void SetUp() override
    {
        // The order matters: the base SetUp creates the source from setup, so a later change would
        // not reach it.
        setup.audioType = GetParam().audioType;
        RecordingRoad::SetUp();
    }
};

TEST_P(RecordingRoadOnWriter, NinetyFramesWithStereoAudioReadBackWhole)
{
    // The pointer makes the install conditional while keeping it alive to the end of the body,
    // beyond the start that creates the writer.
    std::unique_ptr<AvTestWriter::Install> lavf;
    if (GetParam().lavf)
        lavf.reset(new AvTestWriter::Install());
    EXPECT_EQ(source->getHub(), meter->getHub());
    EXPECT_EQ(source->getHub(), recorder->getHub());
    auto clip = source->makeClip(folder);
    ASSERT_TRUE(clip);
    Sent sent;
    startAndSend(clip, 90, sent);
    stopNormally(clip);
    RecordFinishedMessage* m = finished();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->param2, Errors::NoError);
    ASSERT_EQ(m->param1.size(), 1u);
    EXPECT_EQ(m->param1.front(), clip);
    EXPECT_EQ(source->count(MessageType::StartRecord), 1u);
    EXPECT_EQ(source->count(MessageType::RecordStarted), 1u);
    EXPECT_EQ(source->count(MessageType::FrameDropped), 0u);

    Probe p = probe(moviePath());
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.video.value("codec_tag_string").toString().toStdString(), "2vuy");
    EXPECT_EQ(p.video.value("pix_fmt").toString().toStdString(), "uyvy422");
    EXPECT_EQ(p.video.value("width").toInt(), 320);
    EXPECT_EQ(p.video.value("height").toInt(), 240);
    EXPECT_EQ(p.video.value("r_frame_rate").toString().toStdString(), "30000/1001");
    EXPECT_EQ(p.video.value("nb_read_frames").toString().toInt(), 90);
    EXPECT_EQ(p.audio.value("sample_rate").toString().toInt(), 48000);
    EXPECT_EQ(p.audio.value("channels").toInt(), 2);
    // 90 frames last 90 * 1001 / 30000 = 3.003 s, and one frame (0.033 s) either way is allowed.
    EXPECT_NEAR(p.duration, 90 * 1001.0 / 30000.0, 1001.0 / 30000.0);
    // Only hours, minutes and seconds are compared; the separator and the frame field that follow
    // are left out.
    EXPECT_EQ(p.timecode.substr(0, 8), "01:00:00");

    expectContent(moviePath(), sent, folder, GetParam().audioType);
    std::vector<double> peaks = astatsPeaks(moviePath());
    ASSERT_FALSE(peaks.empty());
    for (double d : peaks)
        EXPECT_NEAR(d, -20.0, 0.1);

    // The meter saw the tone in blocks of one 1001/30000 frame on both channels.
    std::lock_guard<std::mutex> g(levelLock);
    // The bound sits below the 90 frames recorded, so the test does not depend on the exact number
    // of blocks.
    ASSERT_GT(levels.size(), 80u);
    for (const auto& l : levels) {
        ASSERT_EQ(l.size(), 2u);
        // The tone peaks at -20 dB, a fraction of 0.1 of full scale. On the meter's scale that is
        // (-20 / 60 + 1) * 100 = 66.67.
        for (double v : l)
            EXPECT_NEAR(v, VUMeterNode::levelOf(std::pow(10.0, -20.0 / 20.0)), 0.1);
    }
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Writers, RecordingRoadOnWriter,
                         ::testing::Values(WriterCase{"Movie24", false, AudioFormat::pcm24bit},
                                           WriterCase{"LibAvTest24", true, AudioFormat::pcm24bit},
                                           WriterCase{"Movie16", false, AudioFormat::pcm16bit},
                                           WriterCase{"LibAvTest16", true, AudioFormat::pcm16bit},
                                           WriterCase{"Movie32", false, AudioFormat::pcm32bit},
                                           WriterCase{"LibAvTest32", true, AudioFormat::pcm32bit}),
                         [](const ::testing::TestParamInfo<WriterCase>& i) { return std::string(i.param.name); });

enum class Variant { Stop35, WriteFails, DiskFull, CreateFails, TimeLineChanged, ReorderingChain, CloseFails };

// One row of the table. A startResult other than 0 ends the test right after the start, with
// finishError still checked; the other rows go on to the stop and to the file.
struct VariantCase {
    const char* name;
    Variant variant;
    Errors::Error startResult;
    int finishError; // -1: no RecordFinished
    int framesInFile;          // -1: no file
};

class RecordingVariants : public RecordingRoad, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(RecordingVariants, EndAsTheCaseSays)
{
    const VariantCase& c = GetParam();
    auto switches = std::make_shared<FaultSwitches>();
    FaultWriter::Install install(switches);
    // With 2^40 bytes reported as free, no case but DiskFull can run short. The value is atomic
    // and shared because the test lowers it while a recording is running.
    auto bytes = std::make_shared<std::atomic<uint64_t>>(uint64_t(1) << 40);
    FreeSpace space(bytes);
    if (c.variant == Variant::CreateFails)
        switches->failCreate = true;
    if (c.variant == Variant::WriteFails)
        switches->failWriteAt = 12;
    if (c.variant == Variant::CloseFails)
        switches->failClose = true;
    // Two shuffling nodes in a row form the chain; first and last hand its two ends to the caller.
    // The explicit Errors::Error fixes the lambda's return type.
    if (c.variant == Variant::ReorderingChain)
        Transcoding::setEncoderBuilder([](const std::shared_ptr<FileWriter>&, const ClipFormat&, const ClipFormat&,
                                          MediaNodePtr& first, MediaNodePtr& last) {
            auto a = MediaNode::create<ShufflingNode>();
            auto b = MediaNode::create<ShufflingNode>();
            a->setOutputNode(b);
            first = a;
            last = b;
            return Errors::Error(Errors::NoError);
        });

    auto clip = source->makeClip(folder);
    Sent sent;
    uint32_t g = startAndSend(clip, c.variant == Variant::ReorderingChain ? 60 : 20, sent, c.startResult);
    // A writer that cannot be made still yields a RecordFinished carrying the start's error, but
    // no RecordStarted and no file.
    if (c.startResult != 0) {
        RecordFinishedMessage* m = finished();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->param2, c.finishError);
        EXPECT_EQ(source->count(MessageType::RecordStarted), 0u);
        EXPECT_FALSE(fs::exists(moviePath()));
        return;
    }
    switch (c.variant) {
    // Stopping with an error code does not discard the take: the code comes back in RecordFinished
    // and all 20 frames must be readable.
    case Variant::Stop35:
        ASSERT_TRUE(drained());
        source->stopRecord(source->newGeneration(), Errors::InputModeChanged);
        break;
    case Variant::WriteFails:
        // The test sends no stop here. The failed write itself must lead to the message, the stop
        // and the RecordFinished awaited below.
        ASSERT_TRUE(source->waitFor(MessageType::WriteFailed));
        EXPECT_EQ(source->all<WriteFailedMessage>(MessageType::WriteFailed).front()->param, L"take.mov");
        EXPECT_EQ(source->stoppedWith(), Errors::FileWriteFailed);
        break;
    case Variant::DiskFull:
        // The first 20 frames are routed while space is plentiful, so the recording is well under
        // way when it runs out.
        ASSERT_TRUE(drained());
        // One byte under the minimum tests the limit at its edge. Frames 20 and 21 then give the
        // recorder new work during which the shortage can be noticed.
        bytes->store(FileWriter::kMinimumFreeSpace - 1);
        source->sendRange(g, 20, 22, clip->getMainStreamId(), sent, 0);
        ASSERT_TRUE(source->waitFor(MessageType::DiskFull));
        EXPECT_EQ(source->all<DiskFullMessage>(MessageType::DiskFull).front()->param, L"take.mov");
        EXPECT_EQ(source->stoppedWith(), Errors::DiskFull);
        break;
    // No stop is sent and no RecordFinished may follow, yet the file must be finished well enough
    // to read back with 20 frames.
    case Variant::TimeLineChanged:
        ASSERT_TRUE(drained());
        source->timelineChanged();
        source->flushMessageQueue();
        break;
    // ReorderingChain and CloseFails arrive here; CreateFails has already returned.
    default:
        stopNormally(clip);
        break;
    }
    if (c.finishError >= 0) {
        RecordFinishedMessage* m = finished();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->param2, Errors::Error(c.finishError));
    } else {
        // Pending messages are delivered first, otherwise a count of 0 could just mean that the
        // message had not arrived yet.
        source->flushMessageQueue();
        EXPECT_EQ(source->count(MessageType::RecordFinished), 0u);
    }
    ASSERT_TRUE(fs::exists(moviePath()));
    Probe p = probe(moviePath());
    ASSERT_TRUE(p.ok) << p.error;
    // After a successful start, -1 means that the number of frames is not fixed: the file must
    // exist and hold at least one.
    if (c.framesInFile >= 0)
        EXPECT_EQ(p.video.value("nb_read_frames").toString().toInt(), c.framesInFile);
    else
        EXPECT_GT(p.video.value("nb_read_frames").toString().toInt(), 0);
    // Swapped frames would leave the count at 60, so only the content shows whether the order was
    // restored.
    if (c.variant == Variant::ReorderingChain)
        expectContent(moviePath(), sent, folder);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordingVariants,
                         ::testing::Values(VariantCase{"Stop35", Variant::Stop35, 0, 35, 20},
                                           VariantCase{"WriteFails", Variant::WriteFails, 0, 31, -1},
                                           VariantCase{"DiskFull", Variant::DiskFull, 0, 22, -1},
                                           VariantCase{"CreateFails", Variant::CreateFails, 6, 6, -1},
                                           VariantCase{"TimeLineChanged", Variant::TimeLineChanged, 0, -1, 20},
                                           VariantCase{"ReorderingChain", Variant::ReorderingChain, 0, 0, 60},
                                           VariantCase{"CloseFails", Variant::CloseFails, 0, 2, 20}),
                         [](const ::testing::TestParamInfo<VariantCase>& i) { return std::string(i.param.name); });

TEST_F(RecordingRoad, SecondStartIsRefusedAndTheRunningTakeGoesOn)
{
    auto clip = source->makeClip(folder);
    Sent sent;
    uint32_t g = startAndSend(clip, 10, sent);
    auto other = source->makeClip(folder, L"other");
    // The refused start uses up a generation of its own. The running take keeps g, and the next
    // ten frames are sent under it.
    EXPECT_EQ(source->startRecord(source->newGeneration(), other), Errors::GeneralFailure);
    source->sendRange(g, 10, 20, clip->getMainStreamId(), sent, 0);
    stopNormally(clip);
    RecordFinishedMessage* m = finished();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->param2, Errors::NoError);
    EXPECT_FALSE(fs::exists(folder + "/other.mov"));
    // sent has gathered both ranges, so this checks 20 frames without a gap or an extra one at the
    // point of the refused start.
    expectContent(moviePath(), sent, folder);
}

TEST_F(RecordingRoad, ATakeWithoutFramesLeavesNoFile)
{
    auto clip = source->makeClip(folder);
    Sent sent;
    // With an empty range, only the packets before the start and after the stop carry pictures or
    // sound, and neither may count as recorded.
    startAndSend(clip, 0, sent);
    stopNormally(clip);
    RecordFinishedMessage* m = finished();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->param2, Errors::NothingRecorded);
    EXPECT_FALSE(fs::exists(moviePath()));
}

TEST_F(RecordingRoad, AnExistingFileIsNeitherReplacedNorDeleted)
{
    {
        // The inner scope closes the stream, so the bytes are in the file before the recorder
        // tries to open it.
        std::ofstream keep(moviePath(), std::ios::binary);
        keep << "someone else's take";
    }
    auto clip = source->makeClip(folder);
    Sent sent;
    startAndSend(clip, 0, sent, Errors::CannotOpen);
    RecordFinishedMessage* m = finished();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->param2, Errors::CannotOpen);
    ASSERT_TRUE(fs::exists(moviePath()));
    // The text written above is 19 bytes long, so truncating or appending would both show.
    EXPECT_EQ(fs::file_size(moviePath()), 19u);
}

} // namespace
