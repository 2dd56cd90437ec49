// The H.265 road on the simulated card's encoder input, bound as the program binds it: the device
// manager finds the card, the capture node enables its encoder input, the card delivers libx265's
// H.265 one unit per packet (with and without delimiters) and 16 channels of 32-bit PCM on its
// notification thread, and answers 'esds' with the hvcC cut from a one-frame MP4 that libavformat
// muxed. ffprobe and ffmpeg read the recording back: hvc1 with that hvcC, a key first picture,
// PCM audio from the recording's first picture on (only the last audio packet before it
// survives), no decode error, and the frames of ffmpeg's own decode of the card's stream.
#include "CaptureRoadSupport.h"

using namespace roadtest;
using namespace MediaLib;
using namespace MediaLib::Messaging;
using mediatest::kDeadline;

namespace {

constexpr uint32_t kW = 320, kH = 240;
constexpr uint32_t kMode = 0x74737431; // 'tst1'
constexpr uint32_t kHp30 = 0x48703330;

ClipFormat encoderFormat()
{
    ClipFormat f = roadFormat(ClipFormat::MP4, ImageFormat::HEVC, kW, kH);
    f.image.encodingParameters = "1;0;8000";
    return f;
}

class EncoderSimRoad : public SimRoadTest<::testing::TestWithParam<bool>> {
protected:
    static void SetUpTestSuite() { FileWriterMov::registerWriters(); }
    void SetUp() override
    {
        if (!haveFfmpeg())
            FAIL() << kNoFfmpeg;
        ASSERT_TRUE(openSim(IXOR_SIM_CAPTURE_LIB, kPlexaSimControlEntry, 5));
        sim->holdNotifications(1);
        card = sim->addDevice("Sim encoder card", "Model");
        sim->setInterfaces(card, simCardDefault | simCardEncoderInput);
        sim->addMode(card, 0, kMode, "320x240p29.97", kW, kH, 1001, 30000, plexaProgressiveFrame, 0);
        sim->setSupport(card, 0, kMode, plexaPixelFormatH265, 1);
        sim->setSupport(card, 0, kHp30, plexaPixelFormatH265, 1);
        sim->holdNotifications(0);
        startManager();
        ASSERT_TRUE(sim->waitIdle(5000));
        std::vector<DeviceInfo> list;
        manager->getDeviceInfoList(list);
        ASSERT_EQ(list.size(), 1u);
        ASSERT_TRUE(list[0].features & DeviceInfo::EncoderInput);
        ASSERT_EQ(manager->getDeviceHandler(long(list[0].id), handler), Errors::NoError);
        bindNode(encoderFormat());
        ASSERT_TRUE(node->isActive());
        ASSERT_TRUE(node->isActiveDevicePlexaEncoder());
    }
    void TearDown() override
    {
        releaseRoad();
        if (sim) {
            sim->waitIdle(5000);
            EXPECT_EQ(sim->liveObjects("IPlexaH265NALPacket"), 0);
            EXPECT_EQ(sim->liveObjects("IPlexaEncoderAudioPacket"), 0);
            sim->reset();
            EXPECT_EQ(sim->liveObjects(nullptr), 0);
        }
        if (threadsBefore >= 0) {
            EXPECT_TRUE(Vyn::Core::waitForMediaThreads(threadsBefore, kDeadline));
        }
    }
    int card = 0;
};

TEST_P(EncoderSimRoad, ARecordingThroughTheEncoderInputReadsBack)
{
    const int delimiters = GetParam() ? 1 : 0;
    ASSERT_EQ(sim->deliverEncoderMedia(card, 0, 35, delimiters, 20000), 35);
    ASSERT_TRUE(node->encoder().codecReady);
    ASSERT_TRUE(canRecord());
    handler->startRecord(makeClip(L"hevc", ClipFormat::MP4), false);
    // Armed: without a deck under VTR control the stream handler starts the writing at the next block.
    ASSERT_TRUE(node->isCaptureInProgress());
    ASSERT_EQ(sim->deliverEncoderMedia(card, 35, 60, delimiters, 20000), 60);
    handler->stopRecord(0);
    ASSERT_TRUE(observer->waitForMessages(MessageType::RecordFinished, 1));

    const QString path = QString::fromStdString(folder + "/hevc.mp4");
    rectest::Tool info = probeStreams(path, "codec_type,codec_name,codec_tag_string,channels,sample_rate");
    ASSERT_EQ(info.exitCode, 0) << info.why;
    const std::string text = info.out.toStdString();
    EXPECT_NE(text.find("codec_name=hevc"), std::string::npos) << text;
    EXPECT_NE(text.find("codec_tag_string=hvc1"), std::string::npos) << text;
    EXPECT_NE(text.find("codec_name=pcm_s32le"), std::string::npos) << text;
    EXPECT_NE(text.find("channels=16"), std::string::npos) << text;
    EXPECT_NE(text.find("sample_rate=48000"), std::string::npos) << text;
    expectKeyFirstAndCleanDecode(path);

    // The file's hvcC is the one the card's 'esds' answer carried: the record libavformat makes
    // of the card's stream.
    std::vector<uint8_t> stream(sim->encoderStreamBytes(card, delimiters, nullptr, 0));
    ASSERT_GT(stream.size(), 0u);
    sim->encoderStreamBytes(card, delimiters, stream.data(), stream.size());
    const QString source = QString::fromStdString(folder + "/source.hevc");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(stream.data()), qint64(stream.size()));
    }
    const QString one = QString::fromStdString(folder + "/one.mp4");
    rectest::Tool m = rectest::runTool("ffmpeg", {"-v", "error", "-i", source, "-frames:v", "1", "-c", "copy", "-tag:v",
                                                  "hvc1", one});
    ASSERT_EQ(m.exitCode, 0) << m.why;
    const std::vector<uint8_t> written = boxPayload(readFile(path), "hvcC");
    ASSERT_GT(written.size(), 23u);
    EXPECT_TRUE(written == boxPayload(readFile(one), "hvcC"));

    const QStringList sourceFrames = frameMd5({"-i", source});
    const QStringList recorded = frameMd5({"-i", path});
    ASSERT_GE(sourceFrames.size(), 95);
    ASSERT_GE(recorded.size(), 20);
    // The recording begins at the first key picture after the start (every 30th).
    const int first = sourceFrames.indexOf(recorded.front());
    ASSERT_EQ(first, 60);
    EXPECT_TRUE(recorded == sourceFrames.mid(first, recorded.size())) << recorded.size() << " frames from " << first;
    EXPECT_EQ(first + recorded.size(), 94) << "the take lost its tail";

    // Audio: the packet that came with the first key picture (the last before it was complete)
    // and every later one, whole.
    const QByteArray audio = rectest::decodedBytes(path.toStdString(), {"-map", "0:a", "-f", "s32le"});
    EXPECT_TRUE(audio == generatorAudio(first, 95)) << audio.size() << " audio bytes";
}

INSTANTIATE_TEST_SUITE_P(Delimiters, EncoderSimRoad, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "WithDelimiters" : "WithoutDelimiters"; });

} // namespace
