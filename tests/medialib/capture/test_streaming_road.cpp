// The streaming road end to end: H.264 made by libx264 (delimiters and repeated headers, one NAL
// unit per packet with its picture's display time) and AAC in ADTS frames, both made by ffmpeg,
// come from a stand-in streaming encoder on a driver thread; the capture node's H.264 handler
// paces and groups them, builds the avcC and feeds the recorder it builds; ffprobe and ffmpeg
// read the MP4 back: avc1 with that avcC, a key first sample, an aac stream, no decode error,
// and frames that equal ffmpeg's own decode of the x264 stream from the first recorded key frame.
#include "CaptureFakes.h"
#include "CaptureRoadSupport.h"
#include "H264TestSupport.h"

using namespace capturetest;
using namespace roadtest;
using namespace MediaLib;
using namespace MediaLib::Messaging;
using mediatest::kDeadline;

namespace {

ClipFormat streamFormat()
{
    ClipFormat f = roadFormat(ClipFormat::MP4, ImageFormat::H264);
    f.audio.type = AudioFormat::AAC;
    f.audio.channels = 2;
    f.audio.sampleRate = 48000;
    return f;
}

// A streaming encoder's input that reports AAC stereo at 48 kHz.
class FakeStreamingInput final : public StubInput {
public:
    Errors::Error streamingGetCurrentMode(ClipFormat& f) override
    {
        f.audio.type = AudioFormat::AAC;
        f.audio.channels = 2;
        f.audio.sampleRate = 48000;
        f.audio.encodingParameters = "1;128";
        return 0;
    }
};
using FakeStreamingDevice = StubDevice<FakeStreamingInput>;

class StreamingRoad : public RoadTest<> {
protected:
    static void SetUpTestSuite() { FileWriterMov::registerWriters(); }
    void SetUp() override
    {
        if (!haveFfmpeg())
            FAIL() << kNoFfmpeg;
        device = std::make_shared<FakeStreamingDevice>(77, DeviceInfo::StreamingEncoder, DeviceInfo::Capture);
        ASSERT_TRUE(openRoad(device));
        bindNode(streamFormat());
    }
    void TearDown() override
    {
        if (!node)
            return;
        releaseNode();
        device.reset();
        setDeviceSleeper(nullptr);
        EXPECT_EQ(liveFakes().load(), 0) << "driver packets still referenced";
        EXPECT_TRUE(Vyn::Core::waitForMediaThreads(threadsBefore, kDeadline));
    }
    std::shared_ptr<FakeStreamingDevice> device;
};

TEST_F(StreamingRoad, ARecordingThroughTheStreamingEncoderReadsBack)
{
    const QString h264 = QString::fromStdString(folder + "/source.h264");
    const QString aac = QString::fromStdString(folder + "/source.aac");
    rectest::Tool v = rectest::runTool(
        "ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30000/1001", "-frames:v", "120",
                   "-c:v", "libx264", "-profile:v", "main", "-bf", "0", "-g", "30", "-pix_fmt", "yuv420p",
                   "-x264-params", "aud=1:repeat-headers=1", "-f", "h264", h264});
    ASSERT_EQ(v.exitCode, 0) << v.why;
    rectest::Tool a = rectest::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000",
                                                  "-t", "4.2", "-ac", "2", "-c:a", "aac", "-f", "adts", aac});
    ASSERT_EQ(a.exitCode, 0) << a.why;

    // Units per frame: a new frame begins at each delimiter.
    std::vector<std::vector<std::vector<uint8_t>>> frames;
    for (auto& u : h264test::splitAnnexB(readFile(h264))) {
        if (u.empty())
            continue;
        if ((u[0] & 0x1F) == 9 || frames.empty())
            frames.emplace_back();
        frames.back().push_back(u);
    }
    ASSERT_EQ(frames.size(), 120u);
    std::vector<std::vector<uint8_t>> audio;
    const std::vector<uint8_t> adtsBytes = readFile(aac);
    for (size_t at = 0; at + 7 <= adtsBytes.size();) {
        const size_t len = (size_t(adtsBytes[at + 3] & 3) << 11) | (size_t(adtsBytes[at + 4]) << 3) | (adtsBytes[at + 5] >> 5);
        ASSERT_GE(len, 7u);
        audio.emplace_back(adtsBytes.begin() + std::ptrdiff_t(at), adtsBytes.begin() + std::ptrdiff_t(std::min(at + len, adtsBytes.size())));
        at += len;
    }
    ASSERT_GT(audio.size(), 180u);

    Errors::Error finishedWith = 99;
    handler->clipWritingFinished.connect([&](Errors::Error e) { finishedWith = e; });
    size_t nextAudio = 0;
    auto deliver = [&](size_t from, size_t to) {
        std::thread driver([&] {
            DeviceInputDelegate* d = device->input.currentDelegate();
            for (size_t i = from; i < to; ++i) {
                for (auto& u : frames[i]) {
                    Ref<FakeNal> n(new FakeNal(u, uint64_t(i) * 24024));
                    d->streamingH264NALPacketArrived(n.get());
                }
                while (nextAudio < audio.size() && nextAudio * 15360 < (i + 1) * 24024) {
                    Ref<FakeAudio> p(new FakeAudio(audio[nextAudio], nextAudio * 15360));
                    d->streamingH264AudioPacketArrived(p.get());
                    ++nextAudio;
                }
            }
        });
        driver.join();
    };
    deliver(0, 40);
    ASSERT_TRUE(node->streaming().codecReady);
    ASSERT_TRUE(canRecord());
    const GenericCodecDescriptor avcC = node->streaming().codecDescriptor;
    handler->startRecord(makeClip(L"stream", ClipFormat::MP4), false);
    // Armed: without a deck under VTR control the stream handler starts the writing at the next block.
    ASSERT_TRUE(node->isCaptureInProgress());
    deliver(40, 110);
    handler->stopRecord(0);
    ASSERT_TRUE(observer->waitForMessages(MessageType::RecordFinished, 1));
    EXPECT_EQ(finishedWith, Errors::NoError);

    const std::string path = folder + "/stream.mp4";
    rectest::Tool info =
        probeStreams(QString::fromStdString(path), "codec_type,codec_name,codec_tag_string,extradata_size,profile");
    ASSERT_EQ(info.exitCode, 0) << info.why;
    const std::string text = info.out.toStdString();
    EXPECT_NE(text.find("codec_name=h264"), std::string::npos) << text;
    EXPECT_NE(text.find("codec_tag_string=avc1"), std::string::npos) << text;
    EXPECT_NE(text.find("extradata_size=" + std::to_string(avcC.data->size)), std::string::npos) << text;
    EXPECT_NE(text.find("codec_name=aac"), std::string::npos) << text;
    expectKeyFirstAndCleanDecode(QString::fromStdString(path));

    // The record the file carries is the handler's avcC.
    const QString extracted = QString::fromStdString(folder + "/copy.h264");
    rectest::Tool copy = rectest::runTool("ffmpeg", {"-v", "error", "-i", QString::fromStdString(path), "-map", "0:v",
                                                     "-c", "copy", "-bsf:v", "h264_mp4toannexb", extracted});
    ASSERT_EQ(copy.exitCode, 0) << copy.why;
    const std::vector<uint8_t> record(avcC.data->data, avcC.data->data + avcC.data->size);
    const size_t spsLen = (size_t(record[6]) << 8) | record[7];
    const std::vector<uint8_t> spsInRecord(record.begin() + 8, record.begin() + 8 + std::ptrdiff_t(spsLen));
    bool spsFound = false;
    for (auto& u : h264test::splitAnnexB(readFile(extracted)))
        spsFound = spsFound || u == spsInRecord;
    EXPECT_TRUE(spsFound);

    const QStringList source = frameMd5({"-i", h264});
    const QStringList written = frameMd5({"-i", QString::fromStdString(path)});
    ASSERT_EQ(source.size(), 120);
    ASSERT_GE(written.size(), 30);
    // The recording begins at a key frame (every 30th) and holds the frames after it in order.
    const int first = source.indexOf(written.front());
    ASSERT_GE(first, 0);
    EXPECT_EQ(first % 30, 0);
    EXPECT_TRUE(written == source.mid(first, written.size())) << written.size() << " frames from " << first;
}

} // namespace
