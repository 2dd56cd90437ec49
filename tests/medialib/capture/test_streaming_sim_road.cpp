// The streaming road on the simulated streaming encoder, bound as the program binds it: the
// device manager finds the encoder, its handler goes to the capture node, the encoder delivers
// libx264's H.264 (one unit per packet) and libavcodec's AAC in ADTS frames on its notification
// thread. The H.264 handler paces and groups them, builds the avcC and feeds its recorder; ffprobe
// and ffmpeg read the MP4 back: avc1 with that avcC, a key first sample, an aac stream, no decode
// error, and frames equal to ffmpeg's own decode of the simulator's stream from a key frame on.
#include "CaptureRoadSupport.h"
#include "H264TestSupport.h"

using namespace roadtest;
using namespace MediaLib;
using namespace MediaLib::Messaging;
using mediatest::kDeadline;

namespace {

constexpr uint32_t fcc(const char (&c)[5]) { return MediaLib::fourCC(c); }

ClipFormat streamFormat(bool interlaced = false)
{
    ClipFormat f = roadFormat(ClipFormat::MP4, ImageFormat::H264);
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

class StreamingSimRoad : public SimRoadTest<> {
public:
    bool interlaced = false;

protected:
    static void SetUpTestSuite() { FileWriterMov::registerWriters(); }
    void SetUp() override
    {
        if (!haveFfmpeg())
            FAIL() << kNoFfmpeg;
        ASSERT_TRUE(openSim(IXOR_SIM_ENCODER_LIB, kVynStreamingSimControlEntry, 5));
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
        startManager();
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
        bindNode(streamFormat(interlaced));
        ASSERT_TRUE(node->isActive());
        ASSERT_TRUE(mediatest::waitUntil([&] { return sim->waitIdle(100) && sim->deviceMode(encoder) == fcc("enco"); }));
    }
    void TearDown() override
    {
        releaseRoad();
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

    int encoder = 0;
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
    handler->startRecord(makeClip(L"stream", ClipFormat::MP4), false);
    // Armed: without a deck under VTR control the stream handler starts the writing at the next block.
    ASSERT_TRUE(node->isCaptureInProgress());
    ASSERT_EQ(sim->deliverStreamMedia(encoder, 40, 70, 20000), 70);
    handler->stopRecord(0);
    ASSERT_TRUE(observer->waitForMessages(MessageType::RecordFinished, 1));
    EXPECT_EQ(finishedWith, Errors::NoError);

    const std::string path = folder + "/stream.mp4";
    rectest::Tool info = probeStreams(QString::fromStdString(path), "codec_type,codec_name,codec_tag_string,extradata_size");
    ASSERT_EQ(info.exitCode, 0) << info.why;
    const std::string text = info.out.toStdString();
    EXPECT_NE(text.find("codec_name=h264"), std::string::npos) << text;
    EXPECT_NE(text.find("codec_tag_string=avc1"), std::string::npos) << text;
    EXPECT_NE(text.find("extradata_size=" + std::to_string(avcC.data->size)), std::string::npos) << text;
    EXPECT_NE(text.find("codec_name=aac"), std::string::npos) << text;
    expectKeyFirstAndCleanDecode(QString::fromStdString(path));

    // The file's record is the handler's avcC, byte for byte.
    const std::vector<uint8_t> record = boxPayload(readFile(QString::fromStdString(path)), "avcC");
    EXPECT_TRUE(record == std::vector<uint8_t>(avcC.data->data, avcC.data->data + avcC.data->size));

    // Length-prefixed samples as the record says: the units after the record's SPS are whole.
    const QString extracted = QString::fromStdString(folder + "/copy.h264");
    rectest::Tool copy = rectest::runTool("ffmpeg", {"-v", "error", "-i", QString::fromStdString(path), "-map", "0:v",
                                                     "-c", "copy", "-bsf:v", "h264_mp4toannexb", extracted});
    ASSERT_EQ(copy.exitCode, 0) << copy.why;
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
