// The card road end to end: a stand-in card delivers frames and 16 channels of 32-bit audio on a
// driver thread; the capture node, the recorder and the real movie writer write a take started
// and stopped through the device handler as the capture controller does; ffprobe and ffmpeg read
// the file back: codec tag, audio layout, frame count, every frame (framemd5 against the frames
// the card delivered) and every audio byte.
#include "CaptureRoadSupport.h"
#include "CardFakes.h"

using namespace capturetest;
using namespace roadtest;
using namespace MediaLib;
using namespace MediaLib::Messaging;
using mediatest::kDeadline;

namespace {

constexpr uint32_t kWidth = 320, kHeight = 240;

class CaptureRoad : public RoadTest<> {
protected:
    static void SetUpTestSuite() { FileWriterMov::registerWriters(); }
    void SetUp() override
    {
        if (!haveFfmpeg())
            FAIL() << kNoFfmpeg;
        device = std::make_shared<FakeCardDevice>();
        ASSERT_TRUE(openRoad(device));
        node = MediaNode::create<PlxCaptureImp>();
        recorder = MediaNode::create<Recorder>();
        observer = MediaNode::create<mediatest::SinkNode>();
        node->setOutputNode(recorder);
        recorder->setOutputNode(observer);
        activate(roadFormat(ClipFormat::MOV, ImageFormat::YUV8Bit, kWidth, kHeight));
    }
    void TearDown() override
    {
        if (!node)
            return;
        releaseNode();
        recorder.reset();
        device.reset();
        setDeviceSleeper(nullptr);
        EXPECT_EQ(liveFakes().load(), 0) << "driver frames still referenced";
        EXPECT_TRUE(Vyn::Core::waitForMediaThreads(threadsBefore, kDeadline));
    }
    // Frames [from, to) with their audio on a driver thread; what the file should hold is added.
    void deliver(int64_t from, int64_t to, QByteArray* video, QByteArray* audio)
    {
        std::thread driver([&] {
            DeviceInputDelegate* d = device->input.currentDelegate();
            for (int64_t n = from; n < to; ++n) {
                Ref<FakeFrame> frame(new FakeFrame(kWidth, kHeight, n, {}));
                Ref<FakeAudioIn> a(new FakeAudioIn(uint64_t(n) * 1602, 1602));
                if (n % 4 == 1) { // audio ahead of its frame, as a driver sometimes hands it over
                    d->plexaVideoInputFrameArrived(nullptr, a.get());
                    d->plexaVideoInputFrameArrived(frame.get(), nullptr);
                } else {
                    d->plexaVideoInputFrameArrived(frame.get(), a.get());
                }
                if (video)
                    video->append(reinterpret_cast<const char*>(frame->bytes().data()), int(frame->bytes().size()));
                if (audio)
                    audio->append(reinterpret_cast<const char*>(a->bytes().data()), int(a->bytes().size()));
            }
        });
        driver.join();
    }
    bool routed(uint64_t n)
    {
        return mediatest::waitUntil([&] { return recorder->routedPackets() >= n; });
    }

    std::shared_ptr<FakeCardDevice> device;
    std::shared_ptr<Recorder> recorder;
};

TEST_F(CaptureRoad, ATakeThroughTheHandlerReadsBackFrameForFrame)
{
    deliver(0, 5, nullptr, nullptr); // before the take
    ASSERT_TRUE(routed(10));
    auto clip = makeClip(L"take", ClipFormat::MOV);
    ASSERT_TRUE(clip);
    Errors::Error finishedWith = 99;
    bool writingStarted = false;
    handler->clipWritingStarted.connect([&] { writingStarted = true; });
    handler->clipWritingFinished.connect([&](Errors::Error e) { finishedWith = e; });
    handler->startRecord(clip, false);
    ASSERT_TRUE(observer->waitForMessages(MessageType::RecordStarted, 1));
    EXPECT_TRUE(writingStarted);
    QByteArray video, audio;
    deliver(5, 35, &video, &audio);
    handler->stopRecord(0);
    deliver(35, 38, nullptr, nullptr); // after the take
    ASSERT_TRUE(observer->waitForMessages(MessageType::RecordFinished, 1));
    EXPECT_EQ(finishedWith, Errors::NoError);
    EXPECT_FALSE(node->isCapturing());

    const std::string path = folder + "/take.mov";
    rectest::Probe p = rectest::probe(path);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.video.value("codec_tag_string").toString().toStdString(), "2vuy");
    EXPECT_EQ(p.video.value("nb_read_frames").toString().toInt(), 30);
    EXPECT_EQ(p.video.value("width").toInt(), int(kWidth));
    EXPECT_EQ(p.audio.value("channels").toInt(), 16);
    EXPECT_EQ(p.audio.value("sample_rate").toString().toInt(), 48000);
    rectest::Tool codec = rectest::runTool("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries",
                                                       "stream=codec_name", "-of", "csv=p=0",
                                                       QString::fromStdString(path)});
    EXPECT_EQ(codec.out.trimmed().toStdString(), "pcm_s32le");

    // Every frame once, in order: the file's framemd5 against that of the delivered frames.
    const QString raw = QString::fromStdString(folder + "/sent.raw");
    QFile f(raw);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(video);
    f.close();
    const QStringList sent = frameMd5({"-f", "rawvideo", "-pix_fmt", "uyvy422", "-s",
                                       QString("%1x%2").arg(kWidth).arg(kHeight), "-r", "30000/1001", "-i", raw});
    const QStringList written = frameMd5({"-i", QString::fromStdString(path)});
    ASSERT_EQ(sent.size(), 30);
    EXPECT_TRUE(written == sent) << written.size() << " frames written, " << sent.size() << " sent";
    EXPECT_TRUE(rectest::decodedBytes(path, {"-map", "0:a", "-f", "s32le"}) == audio)
        << "decoded audio differs from the samples delivered";
}

} // namespace
