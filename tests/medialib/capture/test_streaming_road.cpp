// The streaming road end to end: H.264 made by libx264 (delimiters and repeated headers, one NAL
// unit per packet with its picture's display time) and AAC in ADTS frames, both made by ffmpeg,
// come from a stand-in streaming encoder on a driver thread; the capture node's H.264 handler
// paces and groups them, builds the avcC and feeds the recorder it builds; ffprobe and ffmpeg
// read the MP4 back: avc1 with that avcC, a key first sample, an aac stream, no decode error,
// and frames that equal ffmpeg's own decode of the x264 stream from the first recorded key frame.
#include "CaptureFakes.h"
#include "H264TestSupport.h"
#include "MediaThreads.h"
#include "PlexaDeviceInput.h"
#include "PlxCaptureImp.h"
#include "Recorder.h"
#include "RecordingHarness.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace capturetest;
using namespace MediaLib;
using namespace MediaLib::Messaging;
using mediatest::kDeadline;

namespace {

ClipFormat streamFormat()
{
    ClipFormat f;
    f.container = ClipFormat::MP4;
    f.frameDuration = 1001;
    f.frameDurationScale = 30000;
    f.image.type = ImageFormat::H264;
    f.image.width = 320;
    f.image.height = 240;
    f.image.fieldOrder = 1;
    f.audio.type = AudioFormat::AAC;
    f.audio.channels = 2;
    f.audio.sampleRate = 48000;
    return f;
}

class FakeStreamingInput final : public DeviceInput {
public:
    Errors::Error setDelegate(DeviceInputDelegate* d) override
    {
        std::lock_guard<std::mutex> g(lock);
        delegate = d;
        return 0;
    }
    bool isActive() override { return enabled; }
    void disable() override { enabled = false; }
    Errors::Error enable(const ClipFormat& f) override
    {
        format = f;
        enabled = true;
        return 0;
    }
    bool checkMode(const ClipFormat& f) override { return enabled && f == format; }
    Errors::Error startStreams() override { return 0; }
    Errors::Error stopStreams() override { return 0; }
    Errors::Error flushStreams() override { return 0; }
    Errors::Error prepareForCapture() override { return 0; }
    bool isStreaming() override { return enabled; }
    void setCaptureConfig(CaptureConfig&) override {}
    Errors::Error streamingGetCurrentMode(ClipFormat& f) override
    {
        f.audio.type = AudioFormat::AAC;
        f.audio.channels = 2;
        f.audio.sampleRate = 48000;
        f.audio.encodingParameters = "1;128";
        return 0;
    }
    DeviceInputDelegate* currentDelegate()
    {
        std::lock_guard<std::mutex> g(lock);
        return delegate;
    }
    std::mutex lock;
    DeviceInputDelegate* delegate = nullptr;
    std::atomic<bool> enabled{false};
    ClipFormat format;
};

class FakeStreamingDevice final : public Device {
public:
    FakeStreamingDevice()
    {
        mDeviceInfo.id = 77;
        mDeviceInfo.type = DeviceInfo::StreamingEncoder;
        mDeviceInfo.features = DeviceInfo::Capture;
    }
    DeviceInput* getInput() override { return &input; }
    DeviceOutput* getOutput() override { return nullptr; }
    DeckControl* getDeckControl() override { return nullptr; }
    uint32_t getState(DeviceInfo::DeviceFeatures) override { return 0; }
    bool checkMode(const ClipFormat& f, bool) override { return input.checkMode(f); }
    Errors::Error enable(const ClipFormat& f, bool) override { return input.enable(f); }
    bool isActive() override { return input.isActive(); }
    bool disable() override
    {
        input.disable();
        return true;
    }
    bool isSameDevice(void*) override { return false; }
    FakeStreamingInput input;
};

std::vector<uint8_t> readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray b = f.readAll();
    return std::vector<uint8_t>(b.begin(), b.end());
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

class StreamingRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FileWriterMov::registerWriters(); }
    void SetUp() override
    {
        if (!rectest::haveTool("ffprobe") || !rectest::haveTool("ffmpeg"))
            GTEST_SKIP() << "ffprobe/ffmpeg not installed (scripts/install-deps installs them)";
        threadsBefore = Vyn::Core::liveMediaThreads();
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString();
        setDeviceSleeper([](int) {});
        device = std::make_shared<FakeStreamingDevice>();
        handler = std::make_shared<DeviceHandler>(device);
        node = MediaNode::create<PlxCaptureImp>();
        observer = MediaNode::create<mediatest::SinkNode>();
        node->setOutputNode(observer);
        node->postMessage(SetDevicesMessage::create(handler, nullptr));
        node->postMessage(SetTimeLineMessage::create(TimeLine::create(streamFormat())));
        node->postMessage(MessageType::Activate);
    }
    void TearDown() override
    {
        if (!node)
            return;
        node->destroyHub();
        node.reset();
        observer.reset();
        handler.reset();
        device.reset();
        setDeviceSleeper(nullptr);
        EXPECT_EQ(liveFakes().load(), 0) << "driver packets still referenced";
        EXPECT_TRUE(Vyn::Core::waitForMediaThreads(threadsBefore, kDeadline));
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

    int threadsBefore = 0;
    QTemporaryDir dir;
    std::string folder;
    std::shared_ptr<FakeStreamingDevice> device;
    std::shared_ptr<DeviceHandler> handler;
    std::shared_ptr<PlxCaptureImp> node;
    std::shared_ptr<mediatest::SinkNode> observer;
};

TEST_F(StreamingRoad, ARecordingThroughTheStreamingEncoderReadsBack)
{
    const QString h264 = QString::fromStdString(folder + "/source.h264");
    const QString aac = QString::fromStdString(folder + "/source.aac");
    rectest::Tool v = rectest::runTool(
        "ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30000/1001", "-frames:v", "120",
                   "-c:v", "libx264", "-profile:v", "main", "-bf", "0", "-g", "30", "-pix_fmt", "yuv420p",
                   "-x264-params", "aud=1:repeat-headers=1", "-f", "h264", h264});
    ASSERT_EQ(v.exitCode, 0) << v.err;
    rectest::Tool a = rectest::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000",
                                                  "-t", "4.2", "-ac", "2", "-c:a", "aac", "-f", "adts", aac});
    ASSERT_EQ(a.exitCode, 0) << a.err;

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
    handler->startRecord(makeClip(), false);
    ASSERT_TRUE(node->isCaptureInProgressWriting());
    deliver(40, 110);
    handler->stopRecord(0);
    ASSERT_TRUE(observer->waitForMessages(MessageType::RecordFinished, 1));
    EXPECT_EQ(finishedWith, Errors::NoError);

    const std::string path = folder + "/stream.mp4";
    rectest::Tool info = rectest::runTool(
        "ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,codec_name,codec_tag_string,extradata_size,profile",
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

    // The record the file carries is the handler's avcC.
    const QString extracted = QString::fromStdString(folder + "/copy.h264");
    rectest::Tool copy = rectest::runTool("ffmpeg", {"-v", "error", "-i", QString::fromStdString(path), "-map", "0:v",
                                                     "-c", "copy", "-bsf:v", "h264_mp4toannexb", extracted});
    ASSERT_EQ(copy.exitCode, 0) << copy.err;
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
