// The card road's throughput: CAPTURE_BENCH_FRAMES (120) frames of 1080p59.94 'v210' with 16
// channels of 32-bit audio (800 or 801 sample frames each), handed over by a stand-in card's
// driver thread to the capture node as a card does (no copy), through the audio meter and the
// recorder into a MOV file, from the start of the take to RecordFinished; beside it `ffmpeg -f
// rawvideo -vcodec v210 -s 1920x1080 -r 60000/1001 -i frames.raw -c copy out.mov` on the same
// frames. Counters: frames/s and MB/s of each, and the ratio of frame rates (ours / ffmpeg).
// BM_CaptureRoadOnSimCard runs the same road on the simulated card in step mode, bound through
// the device manager: the card fills each frame in its allocator block (that fill is timed too).
#include "CardFakes.h"
#include "DeviceManagerImp.h"
#include "SimDriverControl.h"
#include "FileWriterMov.h"
#include "MediaMetaData.h"
#include "MediaTimeLine.h"
#include "PlexaDeviceInput.h"
#include "PlxCaptureImp.h"
#include "RecordBenchSupport.h"
#include "Recorder.h"
#include "VUMeterNode.h"

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <dlfcn.h>
#include <condition_variable>
#include <fstream>
#include <thread>

using namespace MediaLib;
using namespace MediaLib::Messaging;
using namespace capturetest;

namespace {

constexpr uint32_t kW = 1920, kH = 1080, kRowBytes = (kW + 47) / 48 * 128;
constexpr uint32_t kV210 = 0x76323130;
double gFfmpegFramesPerSecond = 0;

unsigned frameCount()
{
    const char* e = std::getenv("CAPTURE_BENCH_FRAMES");
    return e ? unsigned(std::atoi(e)) : 120u;
}

const std::vector<std::vector<uint8_t>>& frames()
{
    static std::vector<std::vector<uint8_t>> f = [] {
        std::vector<std::vector<uint8_t>> out(frameCount());
        for (unsigned i = 0; i < out.size(); ++i) {
            out[i].resize(size_t(kRowBytes) * kH);
            for (size_t k = 0; k < out[i].size(); ++k)
                out[i][k] = uint8_t((k * 31 + i * 7) >> 3);
        }
        return out;
    }();
    return f;
}

// A 'v210' frame over memory the benchmark owns.
class V210Frame final : public Fake<IPlexaVideoInputFrame> {
public:
    V210Frame(const std::vector<uint8_t>& bytes, int64_t n) : mBytes(bytes), mN(n) {}
    long GetWidth() override { return kW; }
    long GetHeight() override { return kH; }
    long GetRowBytes() override { return kRowBytes; }
    PlexaPixelFormat GetPixelFormat() override { return PlexaPixelFormat(kV210); }
    uint32_t GetFlags() override { return 0; }
    HRESULT GetBytes(void** b) override
    {
        *b = const_cast<uint8_t*>(mBytes.data());
        return S_OK;
    }
    HRESULT GetTimecode(uint32_t, IPlexaTimecode**) override { return E_FAIL; }
    HRESULT GetAncillaryData(IPlexaVideoFrameAncillary**) override { return E_NOTIMPL; }
    HRESULT GetStreamTime(PlexaTimeValue* t, PlexaTimeValue* d, PlexaTimeScale s) override
    {
        *t = mN * 1001 * s / 60000;
        *d = 1001 * s / 60000;
        return S_OK;
    }

private:
    const std::vector<uint8_t>& mBytes;
    int64_t mN;
};

using Sink = RecordEndNode;

ClipFormat format()
{
    ClipFormat f;
    f.container = ClipFormat::MOV;
    f.frameDuration = 1001;
    f.frameDurationScale = 60000;
    f.image.type = ImageFormat::YUV10Bit;
    f.image.width = kW;
    f.image.height = kH;
    f.image.fieldOrder = 1;
    return f;
}

double secondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The capture node through a meter into the recorder, activated on the handler, and a take's clip.
struct Road {
    std::shared_ptr<PlxCaptureImp> node;
    std::shared_ptr<VUMeterNode> meter;
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<Sink> sink;
    std::shared_ptr<Clip> clip;
};

Road buildRoad(const std::shared_ptr<DeviceHandler>& handler, const QTemporaryDir& dir, const std::wstring& take)
{
    Road r;
    r.node = MediaNode::create<PlxCaptureImp>();
    r.meter = MediaNode::create<VUMeterNode>([](const std::vector<double>&, int) {}, true, 0);
    r.recorder = MediaNode::create<Recorder>();
    r.sink = MediaNode::create<Sink>();
    r.node->setOutputNode(r.meter);
    r.meter->setOutputNode(r.recorder);
    r.recorder->setOutputNode(r.sink);
    r.node->postMessage(SetDevicesMessage::create(handler, nullptr));
    r.node->postMessage(SetTimeLineMessage::create(TimeLine::create(format())));
    r.node->postMessage(MessageType::Activate);
    auto store = std::make_shared<MetaDataStore>();
    store->setFormat(r.node->getActiveFormat());
    store->setValue<std::wstring>(L"MediaLib:clipPath", pathWide(dir.path().toStdString()));
    store->setValue<std::wstring>(L"MediaLib:clipName", take);
    store->setValue<unsigned>(L"MediaLib:videoContainer", ClipFormat::MOV);
    Clip::create(store, r.clip);
    return r;
}

void reportRate(benchmark::State& state, double frames, double seconds, uint64_t bytes)
{
    const double ours = seconds > 0 ? frames * double(state.iterations()) / seconds : 0;
    if (gFfmpegFramesPerSecond > 0)
        state.counters["ratio"] = ours / gFfmpegFramesPerSecond;
    state.counters["frames/s"] = ours;
    state.counters["MB/s"] = seconds > 0 ? double(bytes) / 1e6 / seconds : 0;
}

void BM_CaptureRoad(benchmark::State& state)
{
    FileWriterMov::registerWriters();
    setDeviceSleeper([](int) {});
    const auto& f = frames();
    uint64_t bytes = 0;
    double seconds = 0;
    int take = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        auto device = std::make_shared<FakeCardDevice>();
        auto handler = std::make_shared<DeviceHandler>(device);
        Road road = buildRoad(handler, dir, L"take" + std::to_wstring(take++));
        std::vector<Ref<FakeAudioIn>> audio;
        for (unsigned i = 0; i < f.size(); ++i)
            audio.emplace_back(new FakeAudioIn(uint64_t(i) * 801, i % 5 == 4 ? 800 : 801));
        const auto began = std::chrono::steady_clock::now();
        handler->startRecord(road.clip, false);
        std::thread driver([&] {
            DeviceInputDelegate* d = device->input.currentDelegate();
            for (unsigned i = 0; i < f.size(); ++i) {
                Ref<V210Frame> frame(new V210Frame(f[i], i));
                d->plexaVideoInputFrameArrived(frame.get(), audio[i].get());
                bytes += f[i].size() + audio[i]->bytes().size();
            }
        });
        driver.join();
        handler->stopRecord(0);
        if (!road.sink->waitFinished()) {
            state.SkipWithError("the recording did not finish");
            break;
        }
        seconds += secondsSince(began);
        audio.clear();
        road.node->destroyHub();
    }
    reportRate(state, double(f.size()), seconds, bytes);
    setDeviceSleeper(nullptr);
}

void BM_CaptureRoadOnSimCard(benchmark::State& state)
{
    setenv("IXOR_CAPTURE_DRIVER", IXOR_SIM_CAPTURE_LIB, 1);
    setenv("IXOR_STREAMING_ENCODER_DRIVER", IXOR_SIM_ENCODER_LIB, 1);
    void* library = dlopen(IXOR_SIM_CAPTURE_LIB, RTLD_NOW | RTLD_LOCAL);
    auto entry = library ? reinterpret_cast<SimDriverControlFunc>(dlsym(library, kPlexaSimControlEntry)) : nullptr;
    const SimDriverControl* sim = entry ? entry() : nullptr;
    if (!sim || sim->version < 3) {
        state.SkipWithError("no simulated card");
        return;
    }
    FileWriterMov::registerWriters();
    setDeviceSleeper([](int) {});
    constexpr uint32_t kMode = 0x48703539; // 'Hp59'
    const int n = int(frameCount());
    uint64_t bytes = 0;
    double seconds = 0;
    int take = 0;
    for (auto _ : state) {
        sim->reset();
        sim->setClockMode(0, 1001, 60000);
        sim->holdNotifications(1);
        const int card = sim->addDevice("Bench card", "Model");
        sim->addMode(card, 0, kMode, "1080p59.94", kW, kH, 1001, 60000, plexaProgressiveFrame, 0);
        sim->setSupport(card, 0, kMode, kV210, 1);
        sim->holdNotifications(0);
        DeviceManagerTiming t;
        t.cardQuiet = std::chrono::milliseconds(150);
        t.streamingQuiet = std::chrono::milliseconds(50);
        auto manager = std::make_shared<DeviceManagerImp>(t);
        sim->waitIdle(5000);
        std::vector<DeviceInfo> list;
        manager->getDeviceInfoList(list);
        std::shared_ptr<DeviceHandler> handler;
        if (list.size() != 1 || manager->getDeviceHandler(long(list[0].id), handler) != Errors::NoError) {
            state.SkipWithError("the simulated card was not found");
            break;
        }
        QTemporaryDir dir;
        Road road = buildRoad(handler, dir, L"sim" + std::to_wstring(take++));
        const auto began = std::chrono::steady_clock::now();
        handler->startRecord(road.clip, false);
        const int delivered = sim->deliverCardMedia(card, 0, n, 0, 0, int64_t(1) << 40, 0, 120000);
        handler->stopRecord(0);
        if (delivered != n || !road.sink->waitFinished()) {
            state.SkipWithError("the recording did not finish");
            break;
        }
        seconds += secondsSince(began);
        uint64_t audio = 0;
        for (int64_t k = 0; k < n; ++k)
            audio += simCardAudioFrames(k, 1001, 60000) * 16 * 4;
        bytes += uint64_t(n) * kRowBytes * kH + audio;
        road.node->destroyHub();
        handler.reset();
        manager->disableDevices();
        manager.reset();
        sim->reset();
    }
    reportRate(state, double(n), seconds, bytes);
    setDeviceSleeper(nullptr);
}

void BM_FfmpegCopy(benchmark::State& state)
{
    const auto& f = frames();
    uint64_t bytes = 0;
    const double seconds =
        timeFfmpegCopy(state, f, {"-vcodec", "v210", "-s", "1920x1080", "-r", "60000/1001"}, bytes);
    gFfmpegFramesPerSecond = double(f.size()) * double(state.iterations()) / seconds;
    state.counters["frames/s"] = gFfmpegFramesPerSecond;
    state.counters["MB/s"] = double(bytes) / 1e6 / seconds;
}

} // namespace

BENCHMARK(BM_FfmpegCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CaptureRoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CaptureRoadOnSimCard)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
