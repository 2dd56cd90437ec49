// The H.265 road end to end: a stand-in card with a hardware encoder input delivers H.265 made by
// libx265 (one unit per packet, with and without delimiters) and 16 channels of 32-bit PCM on a
// driver thread; its codec description is the hvcC cut from a one-frame MP4 that ffmpeg muxed.
// The capture node's H.265 handler groups pictures and feeds the recorder it builds; ffprobe and
// ffmpeg read the MP4 back: hvc1 with that hvcC, a key first picture, PCM audio that starts at the
// recording's first picture, no decode error, and the source's frames from a key frame on.
#include "CaptureRoadSupport.h"
#include "CardFakes.h"
#include "H264TestSupport.h"

using namespace capturetest;
using namespace roadtest;
using namespace MediaLib;
using namespace MediaLib::Messaging;
using mediatest::kDeadline;

namespace {

// A card whose hardware encoder input answers its codec description with an hvcC.
class EncoderInput final : public StubInput {
public:
    Errors::Error getCodecDescriptor(GenericCodecDescriptor& d) override
    {
        if (hvcC.empty())
            return Errors::GeneralFailure;
        d.kind = 0;
        d.data = MallocBuffer::alloc(hvcC.size());
        std::memcpy(d.data->data, hvcC.data(), hvcC.size());
        return 0;
    }
    std::vector<uint8_t> hvcC;
};
using EncoderCardDevice = StubDevice<EncoderInput>;

class EncoderRoad : public RoadTest<::testing::TestWithParam<bool>> {
protected:
    static void SetUpTestSuite() { FileWriterMov::registerWriters(); }
    void SetUp() override
    {
        if (!haveFfmpeg())
            FAIL() << kNoFfmpeg;
        device = std::make_shared<EncoderCardDevice>(88, DeviceInfo::PlexaCard, DeviceInfo::Capture | DeviceInfo::EncoderInput);
        ASSERT_TRUE(openRoad(device));
        node = MediaNode::create<PlxCaptureImp>();
        observer = MediaNode::create<mediatest::SinkNode>();
        node->setOutputNode(observer);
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
    std::shared_ptr<EncoderCardDevice> device;
};

TEST_P(EncoderRoad, ARecordingThroughTheEncoderInputReadsBack)
{
    const bool delimiters = GetParam();
    const QString hevc = QString::fromStdString(folder + "/source.hevc");
    const QString one = QString::fromStdString(folder + "/one.mp4");
    rectest::Tool v = rectest::runTool(
        "ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30000/1001", "-frames:v", "100",
                   "-c:v", "libx265", "-pix_fmt", "yuv420p", "-x265-params",
                   QString("log-level=error:keyint=30:min-keyint=30:scenecut=0:bframes=0:repeat-headers=1:aud=%1")
                       .arg(delimiters ? 1 : 0),
                   "-f", "hevc", hevc});
    ASSERT_EQ(v.exitCode, 0) << v.why;
    rectest::Tool m = rectest::runTool("ffmpeg", {"-v", "error", "-i", hevc, "-frames:v", "1", "-c", "copy", "-tag:v",
                                                  "hvc1", one});
    ASSERT_EQ(m.exitCode, 0) << m.why;
    device->input.hvcC = boxPayload(readFile(one), "hvcC");
    ASSERT_GT(device->input.hvcC.size(), 23u);

    // Units per picture, split where a picture's first slice or a delimiter begins.
    std::vector<std::vector<std::vector<uint8_t>>> pictures;
    bool pictureOpen = false;
    for (auto& u : h264test::splitAnnexB(readFile(hevc))) {
        if (u.size() < 2)
            continue;
        const unsigned t = (u[0] >> 1) & 0x3F;
        const bool vcl = t < 32;
        const bool starts = (t == 35) || (!vcl && pictureOpen) || (vcl && u.size() > 2 && (u[2] & 0x80) && pictureOpen);
        if (pictures.empty() || starts) {
            pictures.emplace_back();
            pictureOpen = false;
        }
        pictures.back().push_back(u);
        pictureOpen = pictureOpen || vcl;
    }
    ASSERT_EQ(pictures.size(), 100u);

    activate(roadFormat(ClipFormat::MP4, ImageFormat::HEVC));
    ASSERT_TRUE(node->isActiveDevicePlexaEncoder());

    QByteArray allAudio;
    int firstAudioIndex = -1;
    auto deliver = [&](size_t from, size_t to) {
        std::thread driver([&] {
            DeviceInputDelegate* d = device->input.currentDelegate();
            for (size_t i = from; i < to; ++i) {
                for (auto& u : pictures[i]) {
                    Ref<FakeH265> n(new FakeH265(u, int64_t(i) * 4004));
                    d->plexaVideoPacketArrived(n.get());
                }
                std::vector<uint8_t> pcm(1600 * 16 * 4);
                for (size_t k = 0; k < pcm.size(); ++k)
                    pcm[k] = uint8_t((i * 131 + k * 7) >> 2);
                if (node->encoder().codecReady && firstAudioIndex < 0)
                    firstAudioIndex = int(i);
                if (node->encoder().codecReady)
                    allAudio.append(reinterpret_cast<const char*>(pcm.data()), int(pcm.size()));
                Ref<FakeEncoderAudio> a(new FakeEncoderAudio(pcm, int64_t(i) * 1600));
                d->plexaAudioPacketArrived(a.get());
            }
        });
        driver.join();
    };
    deliver(0, 35);
    ASSERT_TRUE(node->encoder().codecReady);
    ASSERT_TRUE(canRecord());
    handler->startRecord(makeClip(L"hevc", ClipFormat::MP4), false);
    // Armed: without a deck under VTR control the stream handler starts the writing at the next block.
    ASSERT_TRUE(node->isCaptureInProgress());
    deliver(35, 95);
    handler->stopRecord(0);
    ASSERT_TRUE(observer->waitForMessages(MessageType::RecordFinished, 1));

    const std::string path = folder + "/hevc.mp4";
    rectest::Tool info =
        probeStreams(QString::fromStdString(path), "codec_type,codec_name,codec_tag_string,extradata_size,channels");
    ASSERT_EQ(info.exitCode, 0) << info.why;
    const std::string text = info.out.toStdString();
    EXPECT_NE(text.find("codec_name=hevc"), std::string::npos) << text;
    EXPECT_NE(text.find("codec_tag_string=hvc1"), std::string::npos) << text;
    EXPECT_NE(text.find("extradata_size=" + std::to_string(device->input.hvcC.size())), std::string::npos) << text;
    EXPECT_NE(text.find("codec_name=pcm_s32le"), std::string::npos) << text;
    EXPECT_NE(text.find("channels=16"), std::string::npos) << text;
    expectKeyFirstAndCleanDecode(QString::fromStdString(path));

    const QStringList source = frameMd5({"-i", hevc});
    const QStringList written = frameMd5({"-i", QString::fromStdString(path)});
    ASSERT_EQ(source.size(), 100);
    ASSERT_GE(written.size(), 20);
    const int first = source.indexOf(written.front());
    ASSERT_GE(first, 0);
    EXPECT_EQ(first % 30, 0);
    EXPECT_TRUE(written == source.mid(first, written.size())) << written.size() << " frames from " << first;

    // The audio is a run of whole packets that begins at the recording's first picture.
    const QByteArray audio = rectest::decodedBytes(path, {"-map", "0:a", "-f", "s32le"});
    ASSERT_GT(audio.size(), 0);
    const int at = allAudio.indexOf(audio);
    ASSERT_GE(at, 0) << "decoded audio is not a run of the delivered packets";
    EXPECT_EQ(at % (1600 * 16 * 4), 0);
    // Packet i starts at i * 1600 samples, picture i at i * 1001 / 30000 s: the packet that came
    // with the first recorded picture starts before it and is left out; the next one is the first.
    const int firstPacket = firstAudioIndex + at / (1600 * 16 * 4);
    EXPECT_EQ(firstPacket, first + 1);
}

INSTANTIATE_TEST_SUITE_P(Delimiters, EncoderRoad, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "WithDelimiters" : "WithoutDelimiters"; });

} // namespace
