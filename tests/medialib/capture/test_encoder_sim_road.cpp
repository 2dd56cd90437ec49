// The H.265 road on the simulated card's encoder input, bound as the program binds it: the device
// manager finds the card, the capture node enables its encoder input, the card delivers libx265's
// H.265 one unit per packet (with and without delimiters) and 16 channels of 32-bit PCM on its
// notification thread, and answers 'esds' with the hvcC cut from a one-frame MP4 that libavformat
// muxed. ffprobe and ffmpeg read the recording back: hvc1 with that hvcC, a key first picture,
// PCM audio from the recording's first picture on (only the last audio packet before it
// survives), no decode error, and the frames of ffmpeg's own decode of the card's stream.
#include "DeviceManagerImp.h"
#include "DriverSimSupport.h"
#include "MediaMetaData.h"
#include "MediaThreads.h"
#include "MediaTimeLine.h"
#include "NodeTestSupport.h"
#include "PlexaDeviceInput.h"
#include "PlxCaptureImp.h"
#include "Recorder.h"
#include "RecordingHarness.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

using namespace MediaLib;
using namespace MediaLib::Messaging;
using mediatest::kDeadline;

namespace {

const bool kLocated = [] {
    setenv("IXOR_CAPTURE_DRIVER", IXOR_SIM_CAPTURE_LIB, 1);
    setenv("IXOR_STREAMING_ENCODER_DRIVER", IXOR_SIM_ENCODER_LIB, 1);
    return true;
}();

constexpr uint32_t kW = 320, kH = 240;
constexpr uint32_t kMode = 0x74737431; // 'tst1'
constexpr uint32_t kHp30 = 0x48703330;

ClipFormat encoderFormat()
{
    ClipFormat f;
    f.container = ClipFormat::MP4;
    f.frameDuration = 1001;
    f.frameDurationScale = 30000;
    f.image.type = ImageFormat::HEVC;
    f.image.encodingParameters = "1;0;8000";
    f.image.width = kW;
    f.image.height = kH;
    f.image.fieldOrder = 1;
    return f;
}

QStringList frameMd5(const QStringList& input)
{
    QStringList args{"-v", "error"};
    args << input << QStringList{"-map", "0:v", "-f", "framemd5", "-"};
    rectest::Tool t = rectest::runTool("ffmpeg", args);
    QStringList out;
    for (const QString& line : QString::fromUtf8(t.out).split('\n'))
        if (!line.startsWith('#') && !line.trimmed().isEmpty())
            out << line.section(',', -1).trimmed();
    return out;
}

QByteArray generatorAudio(int64_t from, int64_t to)
{
    uint64_t start = 0;
    for (int64_t k = 0; k < from; ++k)
        start += simCardAudioFrames(k, 1001, 30000);
    QByteArray out;
    for (int64_t n = from; n < to; ++n) {
        const uint32_t frames = simCardAudioFrames(n, 1001, 30000);
        for (uint32_t s = 0; s < frames; ++s)
            for (uint32_t c = 0; c < 16; ++c) {
                const int32_t v = simCardAudioSample(start + s, c);
                out.append(reinterpret_cast<const char*>(&v), 4);
            }
        start += frames;
    }
    return out;
}

std::vector<uint8_t> boxPayload(const QString& path, const char (&type)[5])
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData());
    const size_t n = size_t(b.size());
    for (size_t i = 4; i + 4 <= n; ++i)
        if (std::memcmp(p + i, type, 4) == 0) {
            const size_t size = (size_t(p[i - 4]) << 24) | (size_t(p[i - 3]) << 16) | (size_t(p[i - 2]) << 8) | p[i - 1];
            if (size >= 8 && i - 4 + size <= n)
                return std::vector<uint8_t>(p + i + 4, p + i - 4 + size);
        }
    return {};
}

class EncoderSimRoad : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() { FileWriterMov::registerWriters(); }
    void SetUp() override
    {
        if (!rectest::haveTool("ffprobe") || !rectest::haveTool("ffmpeg"))
            GTEST_SKIP() << "ffprobe/ffmpeg not installed (scripts/install-deps installs them)";
        threadsBefore = Vyn::Core::liveMediaThreads();
        sim = testsupport::openSimDriver(IXOR_SIM_CAPTURE_LIB, kPlexaSimControlEntry);
        ASSERT_TRUE(sim);
        ASSERT_GE(sim->version, 5u);
        sim->reset();
        setDeviceSleeper([](int) {});
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString();
        sim->holdNotifications(1);
        card = sim->addDevice("Sim encoder card", "Model");
        sim->setInterfaces(card, simCardDefault | simCardEncoderInput);
        sim->addMode(card, 0, kMode, "320x240p29.97", kW, kH, 1001, 30000, plexaProgressiveFrame, 0);
        sim->setSupport(card, 0, kMode, plexaPixelFormatH265, 1);
        sim->setSupport(card, 0, kHp30, plexaPixelFormatH265, 1);
        sim->holdNotifications(0);
        DeviceManagerTiming t;
        t.cardQuiet = std::chrono::milliseconds(150);
        t.streamingQuiet = std::chrono::milliseconds(50);
        t.discoveryCap = std::chrono::milliseconds(3000);
        manager = std::make_shared<DeviceManagerImp>(t);
        ASSERT_TRUE(sim->waitIdle(5000));
        std::vector<DeviceInfo> list;
        manager->getDeviceInfoList(list);
        ASSERT_EQ(list.size(), 1u);
        ASSERT_TRUE(list[0].features & DeviceInfo::EncoderInput);
        ASSERT_EQ(manager->getDeviceHandler(long(list[0].id), handler), Errors::NoError);
        node = MediaNode::create<PlxCaptureImp>();
        observer = MediaNode::create<mediatest::SinkNode>();
        node->setOutputNode(observer);
        node->postMessage(SetDevicesMessage::create(handler, nullptr));
        node->postMessage(SetTimeLineMessage::create(TimeLine::create(encoderFormat())));
        node->postMessage(MessageType::Activate);
        ASSERT_TRUE(node->isActive());
        ASSERT_TRUE(node->isActiveDevicePlexaEncoder());
    }
    void TearDown() override
    {
        if (node) {
            node->destroyHub();
            node.reset();
            observer.reset();
        }
        handler.reset();
        if (manager)
            manager->disableDevices();
        manager.reset();
        setDeviceSleeper(nullptr);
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
    bool canRecord()
    {
        auto m = std::make_shared<CanRecordMessage>(false);
        node->postMessage(m);
        return m->param;
    }
    std::shared_ptr<Clip> makeClip()
    {
        auto store = std::make_shared<MetaDataStore>();
        store->setFormat(node->getActiveFormat());
        store->setValue<std::wstring>(L"MediaLib:clipPath", pathWide(folder));
        store->setValue<std::wstring>(L"MediaLib:clipName", L"hevc");
        store->setValue<unsigned>(L"MediaLib:videoContainer", ClipFormat::MP4);
        std::shared_ptr<Clip> clip;
        Clip::create(store, clip);
        return clip;
    }

    int threadsBefore = -1;
    const SimDriverControl* sim = nullptr;
    int card = 0;
    QTemporaryDir dir;
    std::string folder;
    std::shared_ptr<DeviceManagerImp> manager;
    std::shared_ptr<DeviceHandler> handler;
    std::shared_ptr<PlxCaptureImp> node;
    std::shared_ptr<mediatest::SinkNode> observer;
};

TEST_P(EncoderSimRoad, ARecordingThroughTheEncoderInputReadsBack)
{
    const int delimiters = GetParam() ? 1 : 0;
    ASSERT_EQ(sim->deliverEncoderMedia(card, 0, 35, delimiters, 20000), 35);
    ASSERT_TRUE(node->encoder().codecReady);
    ASSERT_TRUE(canRecord());
    handler->startRecord(makeClip(), false);
    ASSERT_TRUE(node->isCaptureInProgressWriting());
    ASSERT_EQ(sim->deliverEncoderMedia(card, 35, 60, delimiters, 20000), 60);
    handler->stopRecord(0);
    ASSERT_TRUE(observer->waitForMessages(MessageType::RecordFinished, 1));

    const QString path = QString::fromStdString(folder + "/hevc.mp4");
    rectest::Tool info = rectest::runTool(
        "ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,codec_name,codec_tag_string,channels,sample_rate",
                    "-of", "compact=p=0", path});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    const std::string text = info.out.toStdString();
    EXPECT_NE(text.find("codec_name=hevc"), std::string::npos) << text;
    EXPECT_NE(text.find("codec_tag_string=hvc1"), std::string::npos) << text;
    EXPECT_NE(text.find("codec_name=pcm_s32le"), std::string::npos) << text;
    EXPECT_NE(text.find("channels=16"), std::string::npos) << text;
    EXPECT_NE(text.find("sample_rate=48000"), std::string::npos) << text;
    rectest::Tool firstKey = rectest::runTool("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                                                          "packet=flags", "-read_intervals", "%+#1", "-of", "csv=p=0", path});
    EXPECT_EQ(firstKey.out.trimmed().left(1).toStdString(), "K");
    rectest::Tool decode = rectest::runTool("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"});
    EXPECT_EQ(decode.exitCode, 0);
    EXPECT_TRUE(decode.err.empty()) << decode.err;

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
    ASSERT_EQ(m.exitCode, 0) << m.err;
    const std::vector<uint8_t> written = boxPayload(path, "hvcC");
    ASSERT_GT(written.size(), 23u);
    EXPECT_TRUE(written == boxPayload(one, "hvcC"));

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
