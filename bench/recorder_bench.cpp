// Recording throughput: RECORDER_BENCH_FRAMES (90) frames of 1080p29.97 '2vuy' (frame number over
// moving bars) with 16 channels of 32-bit audio, posted by a master source node through the
// recorder into a MOV file until RecordFinished; beside it `ffmpeg -f rawvideo -pix_fmt uyvy422
// -s 1920x1080 -r 30000/1001 -i frames.raw -c copy out.mov` on the same frames. Counters: frames/s
// and MB/s of each, and the ratio of frame rates (ours / ffmpeg).
#include "FileWriterMov.h"
#include "MediaBuffer.h"
#include "MediaClip.h"
#include "MediaMetaData.h"
#include "MediaNode.h"
#include "MediaTimeLine.h"
#include "RecordBenchSupport.h"
#include "Recorder.h"
#include "SimMediaGenerator.h"

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

using namespace MediaLib;
using namespace MediaLib::Messaging;

namespace {

// Records the same drawn frames once through the recorder graph and once through an ffmpeg stream
// copy, and reports the speed of each. A take sets up a source and a recorder, starts under one
// generation number, posts a video and an audio packet per frame, then stops under a new
// generation and waits for the end. frames() draws the pictures once for both benchmarks.
// BM_FfmpegCopy leaves its frame rate in a global that BM_Recorder divides by, so it is registered
// first.
constexpr uint32_t kW = 1920, kH = 1080, kChannels = 16;
constexpr uint32_t kFcc2vuy = 0x32767579;

unsigned frameCount()
{
    const char* e = std::getenv("RECORDER_BENCH_FRAMES");
    return e ? unsigned(std::atoi(e)) : 90u;
}

// Drawn on the first call and kept: a frame takes 1920 * 2 * 1080 = 4147200 bytes, so 90 of them
// hold about 373 MB. Both benchmarks call this before their timing matters, which keeps the
// drawing out of the recorder's rate.
const std::vector<std::vector<uint8_t>>& frames()
{
    static std::vector<std::vector<uint8_t>> f = [] {
        std::vector<std::vector<uint8_t>> out(frameCount());
        for (unsigned i = 0; i < out.size(); ++i) {
            out[i].resize(size_t(kW) * 2 * kH);
            simmedia::drawFrame(out[i].data(), out[i].size(), kFcc2vuy, kW, kH, kW * 2, i);
        }
        return out;
    }();
    return f;
}

// The hub master that feeds the recorder and sees its take end.
class Source : public RecordEndNode {
public:
    bool isHubMaster() override { return true; }
};

ClipFormat format()
{
    ClipFormat f;
    f.container = ClipFormat::MOV;
    f.frameDuration = 1001;
    f.frameDurationScale = 30000;
    f.image.type = ImageFormat::YUV8Bit;
    f.image.width = kW;
    f.image.height = kH;
    f.image.fieldOrder = 1;
    f.audio.type = AudioFormat::pcm32bit;
    f.audio.channels = kChannels;
    f.audio.sampleRate = 48000;
    return f;
}

// The number is read back from the message that was posted, so this counts on param1 being filled
// in by the time postMessage() returns.
uint32_t newGeneration(Source& s)
{
    auto m = std::make_shared<NewGenerationMessage>(0u, false);
    s.postMessage(m);
    return m->param1;
}

// Stays 0 until BM_FfmpegCopy has finished; the ratio is left out in that case.
double gFfmpegFramesPerSecond = 0;

double secondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void BM_Recorder(benchmark::State& state)
{
    FileWriterMov::registerWriters();
    const auto& f = frames();
    uint64_t bytes = 0;
    int take = 0;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Declared before the nodes and the clip, so it is destroyed after them and the files are
        // removed last.
        QTemporaryDir dir;
        auto source = MediaNode::create<Source>();
        auto recorder = createRecorder();
        source->setOutputNode(recorder);
        source->postMessage(TimeLineChangedMessage::create(TimeLine::create(format())));
        auto store = std::make_shared<MetaDataStore>();
        store->setFormat(format());
        store->setValue<std::wstring>(L"MediaLib:clipPath", pathWide(dir.path().toStdString()));
        store->setValue<std::wstring>(L"MediaLib:clipName", L"take" + std::to_wstring(take++));
        store->setValue<unsigned>(L"MediaLib:videoContainer", ClipFormat::MOV);
        std::shared_ptr<Clip> clip;
        Clip::create(store, clip);
        const int id = clip->getMainStreamId();
        uint32_t g = newGeneration(*source);
        // The result field starts as a non-zero error. Unless the start is answered with success,
        // the check below treats the recording as not started.
        auto start = std::make_shared<StartRecordMessage>(g, clip, Errors::Error(1));
        source->postMessage(start);
        if (start->param3) {
            state.SkipWithError("the recording did not start");
            break;
        }
        uint64_t sample = 0;
        for (unsigned i = 0; i < f.size(); ++i) {
            auto v = MediaPacket::create(g, i, MediaData::video, MediaPacket::MetaData());
            // Times count in units of 1/30000 s: frame 30 lies at 30030 / 30000 = 1.001 s.
            MediaData& d = v->insertDataStream(id, MediaTime(int64_t(i) * 1001, 30000));
            d.format = format();
            d.setProperty(MediaData::video);
            d.sampleLength = 1001;
            // Each picture is copied into a buffer from the hub's pool, and the copy counts
            // towards the recording time.
            auto b = source->getHubBufferPool()->alloc(unsigned(f[i].size()));
            std::memcpy(b->data, f[i].data(), f[i].size());
            d.setData(b);
            source->newPacket(v);
            // A frame lasts 1601.6 samples at 48 kHz, which is not whole. The pattern 1602, 1601,
            // 1602, 1601, 1602 adds up to 8008 samples, exactly five frames, so sound and picture
            // do not drift apart.
            const uint32_t n = (i % 5) % 2 == 0 ? 1602 : 1601;
            auto a = MediaPacket::create(g, i, MediaData::audio, MediaPacket::MetaData());
            // The audio time comes from the running sample total and not from i, because the
            // packets differ in length.
            MediaData& ad = a->insertDataStream(id, MediaTime(int64_t(sample), 48000));
            ad.format = format();
            ad.setProperty(MediaData::audio);
            ad.sampleCount = n;
            ad.sampleLength = n;
            // Four bytes per sample and channel: 1602 * 16 * 4 = 102528 bytes.
            auto ab = source->getHubBufferPool()->alloc(n * kChannels * 4);
            std::memset(ab->data, 0x11, ab->size);
            ad.setData(ab);
            source->newPacket(a);
            sample += n;
            bytes += f[i].size() + ab->size;
        }
        uint32_t stop = newGeneration(*source);
        source->postMessage(StopRecordMessage::create(stop, 0));
        // Two packets without data follow the stop message, one for video and one for audio, so
        // both kinds carry the new generation to the recorder.
        source->newPacket(MediaPacket::create(stop, 0, MediaData::video, MediaPacket::MetaData()));
        source->newPacket(MediaPacket::create(stop, 0, MediaData::audio, MediaPacket::MetaData()));
        // The hub may be torn down only after the take has ended. The wait is inside the loop, so
        // finishing the file is timed too.
        source->waitFinished();
        source->destroyHub();
    }
    // Taken from a clock that spans the whole loop, set-up and teardown of each take included:
    // three takes of 90 frames count as 270 frames.
    const double ours = double(f.size()) * double(state.iterations()) / secondsSince(began);
    if (gFfmpegFramesPerSecond > 0)
        state.counters["ratio"] = ours / gFfmpegFramesPerSecond;
    state.counters["frames/s"] = benchmark::Counter(double(f.size()) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["MB/s"] = benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsRate);
}

void BM_FfmpegCopy(benchmark::State& state)
{
    const auto& f = frames();
    uint64_t bytes = 0;
    const double seconds =
        timeFfmpegCopy(state, f, {"-pix_fmt", "uyvy422", "-s", "1920x1080", "-r", "30000/1001"}, bytes);
    state.counters["frames/s"] = benchmark::Counter(double(f.size()) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["MB/s"] = benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsRate);
    gFfmpegFramesPerSecond = double(f.size()) * double(state.iterations()) / seconds;
}

} // namespace

BENCHMARK(BM_FfmpegCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Recorder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
