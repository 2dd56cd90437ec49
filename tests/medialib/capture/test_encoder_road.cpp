// The H.265 road end to end: a stand-in card with a hardware encoder input delivers H.265 made by
// libx265 (one unit per packet, with and without delimiters) and 16 channels of 32-bit PCM on a
// driver thread; its codec description is the hvcC cut from a one-frame MP4 that ffmpeg muxed.
// The capture node's H.265 handler groups pictures and feeds the recorder it builds; ffprobe and
// ffmpeg read the MP4 back: hvc1 with that hvcC, a key first picture, PCM audio that starts at the
// recording's first picture, no decode error, and the source's frames from a key frame on.
#include "CardFakes.h"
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

ClipFormat encoderFormat()
{
    ClipFormat f;
    f.container = ClipFormat::MP4;
    f.frameDuration = 1001;
    f.frameDurationScale = 30000;
    f.image.type = ImageFormat::HEVC;
    f.image.width = 320;
    f.image.height = 240;
    f.image.fieldOrder = 1;
    return f;
}

class EncoderCardDevice final : public Device {
public:
    class Input final : public DeviceInput {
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
        Errors::Error getCodecDescriptor(GenericCodecDescriptor& d) override
        {
            if (hvcC.empty())
                return Errors::GeneralFailure;
            d.kind = 0;
            d.data = MallocBuffer::alloc(hvcC.size());
            std::memcpy(d.data->data, hvcC.data(), hvcC.size());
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
        std::vector<uint8_t> hvcC;
    };

    EncoderCardDevice()
    {
        mDeviceInfo.id = 88;
        mDeviceInfo.type = DeviceInfo::PlexaCard;
        mDeviceInfo.features = DeviceInfo::Capture | DeviceInfo::EncoderInput;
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
    Input input;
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

// The payload of the first box of a type in a file.
std::vector<uint8_t> boxPayload(const std::vector<uint8_t>& file, const char (&type)[5])
{
    for (size_t i = 4; i + 4 <= file.size(); ++i)
        if (std::memcmp(&file[i], type, 4) == 0) {
            const size_t size = (size_t(file[i - 4]) << 24) | (size_t(file[i - 3]) << 16) | (size_t(file[i - 2]) << 8)
                                | file[i - 1];
            if (size >= 8 && i - 4 + size <= file.size())
                return std::vector<uint8_t>(file.begin() + std::ptrdiff_t(i + 4), file.begin() + std::ptrdiff_t(i - 4 + size));
        }
    return {};
}

class EncoderRoad : public ::testing::TestWithParam<bool> {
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
        device = std::make_shared<EncoderCardDevice>();
        handler = std::make_shared<DeviceHandler>(device);
        node = MediaNode::create<PlxCaptureImp>();
        observer = MediaNode::create<mediatest::SinkNode>();
        node->setOutputNode(observer);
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

    int threadsBefore = 0;
    QTemporaryDir dir;
    std::string folder;
    std::shared_ptr<EncoderCardDevice> device;
    std::shared_ptr<DeviceHandler> handler;
    std::shared_ptr<PlxCaptureImp> node;
    std::shared_ptr<mediatest::SinkNode> observer;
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
    ASSERT_EQ(v.exitCode, 0) << v.err;
    rectest::Tool m = rectest::runTool("ffmpeg", {"-v", "error", "-i", hevc, "-frames:v", "1", "-c", "copy", "-tag:v",
                                                  "hvc1", one});
    ASSERT_EQ(m.exitCode, 0) << m.err;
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

    node->postMessage(SetDevicesMessage::create(handler, nullptr));
    node->postMessage(SetTimeLineMessage::create(TimeLine::create(encoderFormat())));
    node->postMessage(MessageType::Activate);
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
    auto store = std::make_shared<MetaDataStore>();
    store->setFormat(node->getActiveFormat());
    store->setValue<std::wstring>(L"MediaLib:clipPath", pathWide(folder));
    store->setValue<std::wstring>(L"MediaLib:clipName", L"hevc");
    store->setValue<unsigned>(L"MediaLib:videoContainer", ClipFormat::MP4);
    std::shared_ptr<Clip> clip;
    Clip::create(store, clip);
    handler->startRecord(clip, false);
    ASSERT_TRUE(node->isCaptureInProgressWriting());
    deliver(35, 95);
    handler->stopRecord(0);
    ASSERT_TRUE(observer->waitForMessages(MessageType::RecordFinished, 1));

    const std::string path = folder + "/hevc.mp4";
    rectest::Tool info = rectest::runTool(
        "ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,codec_name,codec_tag_string,extradata_size,channels",
                    "-of", "compact=p=0", QString::fromStdString(path)});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    const std::string text = info.out.toStdString();
    EXPECT_NE(text.find("codec_name=hevc"), std::string::npos) << text;
    EXPECT_NE(text.find("codec_tag_string=hvc1"), std::string::npos) << text;
    EXPECT_NE(text.find("extradata_size=" + std::to_string(device->input.hvcC.size())), std::string::npos) << text;
    EXPECT_NE(text.find("codec_name=pcm_s32le"), std::string::npos) << text;
    EXPECT_NE(text.find("channels=16"), std::string::npos) << text;
    rectest::Tool firstKey = rectest::runTool("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                                                          "packet=flags", "-read_intervals", "%+#1", "-of", "csv=p=0",
                                                          QString::fromStdString(path)});
    EXPECT_EQ(firstKey.out.trimmed().left(1).toStdString(), "K");
    rectest::Tool decode = rectest::runTool("ffmpeg", {"-v", "error", "-i", QString::fromStdString(path), "-f", "null", "-"});
    EXPECT_EQ(decode.exitCode, 0);
    EXPECT_TRUE(decode.err.empty()) << decode.err;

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
