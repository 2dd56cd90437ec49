// The streaming road on the simulated streaming encoder, bound as the program binds it: the
// device manager finds the encoder, its handler goes to the capture node, the encoder delivers
// libx264's H.264 (one unit per packet) and libavcodec's AAC in ADTS frames on its notification
// thread. The H.264 handler paces and groups them, builds the avcC and feeds its recorder; ffprobe
// and ffmpeg read the MP4 back: avc1 with that avcC, a key first sample, an aac stream, no decode
// error, and frames equal to ffmpeg's own decode of the simulator's stream from a key frame on.
#include "DeviceManagerImp.h"
#include "DriverSimSupport.h"
#include "H264TestSupport.h"
#include "MediaMetaData.h"
#include "MediaThreads.h"
#include "MediaTimeLine.h"
#include "NodeTestSupport.h"
#include "PlexaDeviceInput.h"
#include "PlxCaptureImp.h"
#include "Recorder.h"
#include "RecordingHarness.h"

#include <QFile>
#include <cstring>
#include <QTemporaryDir>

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

constexpr uint32_t fcc(const char (&c)[5]) { return MediaLib::fourCC(c); }

ClipFormat streamFormat(bool interlaced = false)
{
    ClipFormat f;
    f.container = ClipFormat::MP4;
    f.frameDuration = 1001;
    f.frameDurationScale = 30000;
    f.image.type = ImageFormat::H264;
    f.image.width = 320;
    f.image.height = 240;
    f.image.fieldOrder = 1;
    f.image.encodingParameters = "1;3;900";
    if (interlaced) {
        f.image.width = 1920;
        f.image.height = 1080;
        f.image.fieldOrder = 2;
        f.image.encodingParameters = "1;4;5000";
    }
    f.audio.type = AudioFormat::AAC;
    f.audio.channels = 2;
    f.audio.sampleRate = 48000;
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

std::vector<uint8_t> readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray b = f.readAll();
    return std::vector<uint8_t>(b.begin(), b.end());
}

class StreamingSimRoad : public ::testing::Test {
public:
    bool interlaced = false;

protected:
protected:
    static void SetUpTestSuite() { FileWriterMov::registerWriters(); }
    void SetUp() override
    {
        if (!rectest::haveTool("ffprobe") || !rectest::haveTool("ffmpeg"))
            GTEST_SKIP() << "ffprobe/ffmpeg not installed (scripts/install-deps installs them)";
        threadsBefore = Vyn::Core::liveMediaThreads();
        sim = testsupport::openSimDriver(IXOR_SIM_ENCODER_LIB, kVynStreamingSimControlEntry);
        ASSERT_TRUE(sim);
        ASSERT_GE(sim->version, 5u);
        sim->reset();
        setDeviceSleeper([](int) {});
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString();
        sim->holdNotifications(1);
        encoder = sim->addDevice("IXOR Stream", nullptr);
        sim->setInterfaces(encoder, simCardInput | simCardConfiguration);
        sim->setDetectedMode(encoder, fcc("hp50"));
        sim->addPreset(encoder, fcc("hp50"), 3, "320x240p29.97", 320, 240);
        sim->addPreset(encoder, fcc("hp50"), 4, "1080i59.94", 1920, 1080);
        for (auto [code, value] : std::vector<std::pair<uint32_t, int64_t>>{
                 {vynStreamingEncodingFrameRate, fcc("e29p")},
                 {vynStreamingEncodingVideoBitRate, 900},
                 {vynStreamingEncodingAudioCodec, vynStreamingAudioCodecAAC},
                 {vynStreamingEncodingAudioSampleRate, 48000},
                 {vynStreamingEncodingAudioChannelCount, 2},
                 {vynStreamingEncodingAudioBitRate, 128}})
            for (int64_t preset : {3, 4})
                sim->setPresetInt(encoder, fcc("hp50"), preset, code, value, 1);
        sim->setPresetInt(encoder, fcc("hp50"), 4, vynStreamingEncodingFrameRate, fcc("e59i"), 1);
        sim->setPresetInt(encoder, fcc("hp50"), 4, vynStreamingEncodingVideoBitRate, 5000, 1);
        sim->holdNotifications(0);
        DeviceManagerTiming t;
        t.cardQuiet = std::chrono::milliseconds(150);
        t.streamingQuiet = std::chrono::milliseconds(50);
        t.discoveryCap = std::chrono::milliseconds(3000);
        manager = std::make_shared<DeviceManagerImp>(t);
        ASSERT_TRUE(sim->waitIdle(5000));
        std::vector<DeviceInfo> list;
        manager->getDeviceInfoList(list);
        long id = -1;
        for (const DeviceInfo& d : list)
            if (d.type == DeviceInfo::StreamingEncoder)
                id = long(d.id);
        ASSERT_GE(id, 0);
        ASSERT_EQ(manager->getDeviceHandler(id, handler), Errors::NoError);
        ASSERT_TRUE(handler);
        node = MediaNode::create<PlxCaptureImp>();
        observer = MediaNode::create<mediatest::SinkNode>();
        node->setOutputNode(observer);
        node->postMessage(SetDevicesMessage::create(handler, nullptr));
        node->postMessage(SetTimeLineMessage::create(TimeLine::create(streamFormat(interlaced))));
        node->postMessage(MessageType::Activate);
        ASSERT_TRUE(node->isActive());
        ASSERT_TRUE(mediatest::waitUntil([&] { return sim->waitIdle(100) && sim->deviceMode(encoder) == fcc("enco"); }));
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
            EXPECT_EQ(sim->liveObjects("IVynStreamingH264NALPacket"), 0);
            EXPECT_EQ(sim->liveObjects("IVynStreamingAudioPacket"), 0);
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
        store->setValue<std::wstring>(L"MediaLib:clipName", L"stream");
        store->setValue<unsigned>(L"MediaLib:videoContainer", ClipFormat::MP4);
        std::shared_ptr<Clip> clip;
        Clip::create(store, clip);
        return clip;
    }
    QString writeStream(int kind, const std::string& name)
    {
        std::vector<uint8_t> bytes(sim->streamBytes(encoder, kind, nullptr, 0));
        sim->streamBytes(encoder, kind, bytes.data(), bytes.size());
        const QString path = QString::fromStdString(folder + "/" + name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path;
    }

    int threadsBefore = -1;
    const SimDriverControl* sim = nullptr;
    int encoder = 0;
    QTemporaryDir dir;
    std::string folder;
    std::shared_ptr<DeviceManagerImp> manager;
    std::shared_ptr<DeviceHandler> handler;
    std::shared_ptr<PlxCaptureImp> node;
    std::shared_ptr<mediatest::SinkNode> observer;
};

TEST_F(StreamingSimRoad, ARecordingThroughTheSimulatedEncoderReadsBack)
{
    Errors::Error finishedWith = 99;
    handler->clipWritingFinished.connect([&](Errors::Error e) { finishedWith = e; });
    ASSERT_EQ(sim->deliverStreamMedia(encoder, 0, 40, 20000), 40);
    ASSERT_TRUE(node->streaming().codecReady);
    ASSERT_TRUE(canRecord());
    const GenericCodecDescriptor avcC = node->streaming().codecDescriptor;
    ASSERT_TRUE(avcC.data);
    handler->startRecord(makeClip(), false);
    ASSERT_TRUE(node->isCaptureInProgressWriting());
    ASSERT_EQ(sim->deliverStreamMedia(encoder, 40, 70, 20000), 70);
    handler->stopRecord(0);
    ASSERT_TRUE(observer->waitForMessages(MessageType::RecordFinished, 1));
    EXPECT_EQ(finishedWith, Errors::NoError);

    const std::string path = folder + "/stream.mp4";
    rectest::Tool info = rectest::runTool(
        "ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,codec_name,codec_tag_string,extradata_size",
                    "-of", "compact=p=0", QString::fromStdString(path)});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    const std::string text = info.out.toStdString();
    EXPECT_NE(text.find("codec_name=h264"), std::string::npos) << text;
    EXPECT_NE(text.find("codec_tag_string=avc1"), std::string::npos) << text;
    EXPECT_NE(text.find("extradata_size=" + std::to_string(avcC.data->size)), std::string::npos) << text;
    EXPECT_NE(text.find("codec_name=aac"), std::string::npos) << text;
    rectest::Tool firstKey = rectest::runTool("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                                                          "packet=flags", "-read_intervals", "%+#1", "-of", "csv=p=0",
                                                          QString::fromStdString(path)});
    EXPECT_EQ(firstKey.out.trimmed().left(1).toStdString(), "K");
    rectest::Tool decode = rectest::runTool("ffmpeg", {"-v", "error", "-i", QString::fromStdString(path), "-f", "null", "-"});
    EXPECT_EQ(decode.exitCode, 0);
    EXPECT_TRUE(decode.err.empty()) << decode.err;

    // The file's record is the handler's avcC, byte for byte.
    const std::vector<uint8_t> file = readFile(QString::fromStdString(path));
    std::vector<uint8_t> record;
    for (size_t i = 4; i + 4 <= file.size() && record.empty(); ++i)
        if (std::memcmp(&file[i], "avcC", 4) == 0) {
            const size_t size = (size_t(file[i - 4]) << 24) | (size_t(file[i - 3]) << 16) | (size_t(file[i - 2]) << 8)
                                | file[i - 1];
            if (size >= 8 && i - 4 + size <= file.size())
                record.assign(file.begin() + std::ptrdiff_t(i + 4), file.begin() + std::ptrdiff_t(i - 4 + size));
        }
    EXPECT_TRUE(record == std::vector<uint8_t>(avcC.data->data, avcC.data->data + avcC.data->size));

    // Length-prefixed samples as the record says: the units after the record's SPS are whole.
    const QString extracted = QString::fromStdString(folder + "/copy.h264");
    rectest::Tool copy = rectest::runTool("ffmpeg", {"-v", "error", "-i", QString::fromStdString(path), "-map", "0:v",
                                                     "-c", "copy", "-bsf:v", "h264_mp4toannexb", extracted});
    ASSERT_EQ(copy.exitCode, 0) << copy.err;
    EXPECT_TRUE(copy.err.empty()) << copy.err;

    const QStringList source = frameMd5({"-i", writeStream(0, "source.h264")});
    const QStringList written = frameMd5({"-i", QString::fromStdString(path)});
    ASSERT_GE(source.size(), 110);
    ASSERT_GE(written.size(), 30);
    const int first = source.indexOf(written.front());
    // The first key frame the handler releases after the start (it holds about one group back).
    ASSERT_GE(first, 30);
    EXPECT_EQ(first % 30, 0);
    EXPECT_TRUE(written == source.mid(first, written.size())) << written.size() << " frames from " << first;
    EXPECT_GE(first + written.size(), 100) << "the take lost its tail";
}

class InterlacedStreamingSimRoad : public StreamingSimRoad {
protected:
    void SetUp() override
    {
        interlaced = true;
        StreamingSimRoad::SetUp();
    }
};

// Field pairs come as two unit runs per frame; the handler groups each frame into one block and
// builds its record from the pair's parameter sets.
TEST_F(InterlacedStreamingSimRoad, FieldPairsBecomeOneBlockPerFrame)
{
    ASSERT_EQ(node->getActiveFormat().image.fieldOrder, 2u);
    ASSERT_EQ(sim->deliverStreamMedia(encoder, 0, 45, 20000), 45);
    ASSERT_TRUE(node->streaming().codecReady);
    const std::vector<uint8_t> expected = {0x01, 0x4D, 0x40, 0x1E, 0xFF, 0xE1, 0x00, 0x05, 0x67, 0x4D,
                                           0x40, 0x1E, 0xAB, 0x01, 0x00, 0x03, 0x68, 0xEE, 0x3C};
    const GenericCodecDescriptor& d = node->streaming().codecDescriptor;
    ASSERT_TRUE(d.data);
    EXPECT_TRUE(std::vector<uint8_t>(d.data->data, d.data->data + d.data->size) == expected);
}

} // namespace
