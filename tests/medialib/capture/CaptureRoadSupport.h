#pragma once
// What the capture road tests share: the road's clip format, the ffmpeg and ffprobe read-backs,
// the fixture members and steps of a road through the capture node and, where the simulated
// drivers are built in, their location, the generator's expected media and the device manager.
#include "MediaMetaData.h"
#include "MediaThreads.h"
#include "MediaTimeLine.h"
#include "NodeTestSupport.h"
#include "PlexaDeviceInput.h"
#include "PlxCaptureImp.h"
#include "Recorder.h"
#include "RecordingHarness.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifdef IXOR_SIM_CAPTURE_LIB
#include "DeviceManagerImp.h"
#include "DriverSimSupport.h"
#include "SimMediaGenerator.h"
#endif

namespace roadtest {

using namespace MediaLib;
using namespace MediaLib::Messaging;

// A 29.97 progressive format of a container and picture type.
inline ClipFormat roadFormat(uint32_t container, ImageFormat::Formats type, uint32_t width = 320, uint32_t height = 240)
{
    ClipFormat f;
    f.container = container;
    f.frameDuration = 1001;
    f.frameDurationScale = 30000;
    f.image.type = type;
    f.image.width = width;
    f.image.height = height;
    f.image.fieldOrder = 1;
    return f;
}

// framemd5 lines of a video stream, without the header comments: the hash column.
inline QStringList frameMd5(const QStringList& input)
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

inline std::vector<uint8_t> readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray b = f.readAll();
    return std::vector<uint8_t>(b.begin(), b.end());
}

// The payload of the first box of a type in a file's bytes; empty where there is none whole.
inline std::vector<uint8_t> boxPayload(const std::vector<uint8_t>& file, const char (&type)[5])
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

// ffprobe's compact listing of the streams' entries.
inline rectest::Tool probeStreams(const QString& path, const QString& entries)
{
    return rectest::runTool("ffprobe", {"-v", "error", "-show_entries", "stream=" + entries, "-of", "compact=p=0", path});
}

// The file's first video packet is a key one and ffmpeg decodes the whole file without a word.
inline void expectKeyFirstAndCleanDecode(const QString& path)
{
    rectest::Tool firstKey = rectest::runTool("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                                                          "packet=flags", "-read_intervals", "%+#1", "-of", "csv=p=0", path});
    EXPECT_EQ(firstKey.out.trimmed().left(1).toStdString(), "K");
    rectest::Tool decode = rectest::runTool("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"});
    EXPECT_EQ(decode.exitCode, 0) << decode.why;
    EXPECT_TRUE(decode.err.empty()) << decode.err;
}

inline bool haveFfmpeg() { return rectest::haveTool("ffprobe") && rectest::haveTool("ffmpeg"); }
inline const char* const kNoFfmpeg = "ffprobe or ffmpeg is not on PATH (scripts/install-deps installs them)";

// A stand-in driver input that takes any format and lends its delegate to the test's driver thread.
class StubInput : public DeviceInput {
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

// A stand-in device around one such input.
template <class Input>
class StubDevice final : public Device {
public:
    StubDevice(uint32_t id, uint32_t type, uint32_t features)
    {
        mDeviceInfo.id = id;
        mDeviceInfo.type = type;
        mDeviceInfo.features = features;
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

// The members and steps of a road through the capture node into an observer.
template <class Base = ::testing::Test>
class RoadTest : public Base {
protected:
    // The test folder and the handler of a stand-in device, with the device wait cut short.
    ::testing::AssertionResult openRoad(const std::shared_ptr<Device>& device)
    {
        threadsBefore = Vyn::Core::liveMediaThreads();
        if (!dir.isValid())
            return ::testing::AssertionFailure() << "no test folder";
        folder = dir.path().toStdString();
        setDeviceSleeper([](int) {});
        mediatest::installUnconvertedChains();
        handler = std::make_shared<DeviceHandler>(device);
        return ::testing::AssertionSuccess();
    }
    void releaseNode()
    {
        if (node) {
            node->destroyHub();
            node.reset();
            observer.reset();
        }
        handler.reset();
    }
    // The node feeding the observer, bound to the handler and activated on a format.
    void bindNode(const ClipFormat& format)
    {
        node = MediaNode::create<PlxCaptureImp>();
        observer = MediaNode::create<mediatest::SinkNode>();
        node->setOutputNode(observer);
        activate(format);
    }
    void activate(const ClipFormat& format)
    {
        node->postMessage(SetDevicesMessage::create(handler, nullptr));
        node->postMessage(SetTimeLineMessage::create(TimeLine::create(format)));
        node->postMessage(MessageType::Activate);
    }
    bool canRecord()
    {
        auto m = std::make_shared<CanRecordMessage>(false);
        node->postMessage(m);
        return m->param;
    }
    std::shared_ptr<Clip> makeClip(const std::wstring& name, uint32_t container)
    {
        auto store = std::make_shared<MetaDataStore>();
        store->setFormat(node->getActiveFormat());
        store->setValue<std::wstring>(L"MediaLib:clipPath", pathWide(folder));
        store->setValue<std::wstring>(L"MediaLib:clipName", name);
        store->setValue<unsigned>(L"MediaLib:videoContainer", container);
        std::shared_ptr<Clip> clip;
        Clip::create(store, clip);
        return clip;
    }

    int threadsBefore = -1;
    QTemporaryDir dir;
    std::string folder;
    std::shared_ptr<DeviceHandler> handler;
    std::shared_ptr<PlxCaptureImp> node;
    std::shared_ptr<mediatest::SinkNode> observer;
};

#ifdef IXOR_SIM_CAPTURE_LIB

// The device manager finds the simulated drivers where the build put them.
inline const bool kSimLocated = [] {
    setenv("IXOR_CAPTURE_DRIVER", IXOR_SIM_CAPTURE_LIB, 1);
    setenv("IXOR_STREAMING_ENCODER_DRIVER", IXOR_SIM_ENCODER_LIB, 1);
    return true;
}();

constexpr uint32_t k2vuy = 0x32767579;

// The simulated card's generator frames [from, to) in 2vuy.
inline QByteArray generatorFrames(int64_t from, int64_t to, uint32_t width = 320, uint32_t height = 240)
{
    QByteArray out;
    std::vector<uint8_t> f(size_t(width) * 2 * height);
    for (int64_t n = from; n < to; ++n) {
        simmedia::drawFrame(f.data(), f.size(), k2vuy, width, height, width * 2, uint64_t(n));
        out.append(reinterpret_cast<const char*>(f.data()), int(f.size()));
    }
    return out;
}

// The simulated card's 16 channels of 32-bit audio with frames [from, to) at 29.97.
inline QByteArray generatorAudio(int64_t from, int64_t to)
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

// A road on a simulated driver, bound through the device manager as the program binds it.
template <class Base = ::testing::Test>
class SimRoadTest : public RoadTest<Base> {
protected:
    // Opens the simulator (at least of a version), resets it and makes the test folder.
    ::testing::AssertionResult openSim(const char* library, const char* entry, uint32_t version)
    {
        this->threadsBefore = Vyn::Core::liveMediaThreads();
        sim = testsupport::openSimDriver(library, entry);
        if (!sim)
            return ::testing::AssertionFailure() << "the simulator did not open";
        if (sim->version < version)
            return ::testing::AssertionFailure() << "simulator version " << sim->version;
        sim->reset();
        setDeviceSleeper([](int) {});
        mediatest::installUnconvertedChains();
        if (!this->dir.isValid())
            return ::testing::AssertionFailure() << "no test folder";
        this->folder = this->dir.path().toStdString();
        return ::testing::AssertionSuccess();
    }
    void startManager()
    {
        DeviceManagerTiming t;
        t.cardQuiet = std::chrono::milliseconds(150);
        t.streamingQuiet = std::chrono::milliseconds(50);
        t.discoveryCap = std::chrono::milliseconds(3000);
        manager = std::make_shared<DeviceManagerImp>(t);
    }
    // Lets go of the node, the handler and the manager; the simulator's checks follow.
    void releaseRoad()
    {
        this->releaseNode();
        if (manager)
            manager->disableDevices();
        manager.reset();
        setDeviceSleeper(nullptr);
    }

    const SimDriverControl* sim = nullptr;
    std::shared_ptr<DeviceManagerImp> manager;
};

#endif

} // namespace roadtest
