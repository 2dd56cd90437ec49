// Frames per second of the intra-frame codecs in their nodes beside the ffmpeg command doing the
// same work on the same frames in the same run:
// - ProRes 422 and 422 HQ encoding of 1080p v210 frames through an encoder node (one context on its
//   worker, slice threads) against `ffmpeg -i <the v210 frames in a movie> -thread_type slice
//   -c:v prores_ks -profile:v 2|3 -f null -` (libavformat's rawvideo reader cannot size v210
//   frames, so ffmpeg reads them from a movie);
// - 1080 MJPEG decoding to BGRA through a decoder node against `ffmpeg -c:v mjpeg -i <the same
//   file> -f null -`.
// Ours works from memory; ffmpeg's figure includes reading its input. Counters: fps of each and the
// ratio (ours / ffmpeg). INTRA_BENCH_FRAMES sets the frame count (50).
#include "CodecBenchSupport.h"
#include "CodecNodes.h"
#include "IntraFrameCodecs.h"
#include "MJPGDecoder.h"
#include "MediaNode.h"

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace MediaLib;

namespace {

using codecbench::finish;
using codecbench::packets;
using codecbench::run;

constexpr unsigned kWidth = 1920, kHeight = 1080;

int frameCount() { return codecbench::frameCount("INTRA_BENCH_FRAMES", 50); }

struct Material {
    std::string v210Path, mjpegPath;
    std::vector<std::vector<uint8_t>> v210, mjpeg;
};

Material* material()
{
    static QTemporaryDir dir;
    static std::unique_ptr<Material> m;
    if (m)
        return m.get();
    auto made = std::make_unique<Material>();
    made->v210Path = dir.path().toStdString() + "/v210.mov";
    made->mjpegPath = dir.path().toStdString() + "/mjpeg.mov";
    const QStringList source = {"-v", "error", "-y", "-f", "lavfi", "-i",
                                QString("testsrc2=size=%1x%2:rate=25").arg(kWidth).arg(kHeight), "-frames:v",
                                QString::number(frameCount())};
    if (!run(QStringList(source) << "-c:v" << "v210" << QString::fromStdString(made->v210Path))
        || !run(QStringList(source) << "-c:v" << "mjpeg" << "-pix_fmt" << "yuvj422p" << "-q:v" << "3"
                                    << QString::fromStdString(made->mjpegPath)))
        return nullptr;
    made->v210 = packets(made->v210Path);
    made->mjpeg = packets(made->mjpegPath);
    m = std::move(made);
    return m.get();
}

// Counts the packets that leave a node.
class CountingSink : public MediaNode {
public:
    CountingSink() : MediaNode(3) {}
    bool checkStatus(Status) override { return true; }
    void newPacket(std::shared_ptr<MediaPacket> packet) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (packet->data(0).isFailed())
            ++mFailed;
        ++mCount;
        mSignal.notify_all();
    }
    // False when fewer arrive within a minute, or any failed.
    bool waitFor(int n)
    {
        std::unique_lock<std::mutex> lock(mLock);
        const bool all = mSignal.wait_for(lock, std::chrono::minutes(1), [&] { return mCount >= n; });
        mCount = 0;
        const bool ok = all && !mFailed;
        mFailed = 0;
        return ok;
    }

private:
    std::mutex mLock;
    std::condition_variable mSignal;
    int mCount = 0;
    int mFailed = 0;
};

std::shared_ptr<MediaPacket> packetOf(const std::vector<uint8_t>& bytes, const ClipFormat& f, int i)
{
    auto p = MediaPacket::create(1, uint32_t(i), 2, MediaPacket::MetaData());
    MediaData& d = p->insertDataStream(0, MediaTime(i, 25));
    d.format = f;
    auto b = MallocBuffer::alloc(unsigned(bytes.size()));
    std::memcpy(b->data, bytes.data(), bytes.size());
    d.setData(b);
    return p;
}

// Times `frames` through the node `makeNode` answers into a counting sink, then `ffmpeg args`,
// every iteration; `failure` is the error when a frame does not come out.
template <typename MakeNode>
void raceNode(benchmark::State& state, const std::vector<std::vector<uint8_t>>& frames, const ClipFormat& f,
              MakeNode makeNode, const QStringList& args, const char* failure)
{
    double ours = 0, theirs = 0;
    int count = 0;
    for (auto _ : state) {
        std::vector<std::shared_ptr<MediaPacket>> input;
        for (size_t i = 0; i < frames.size(); ++i)
            input.push_back(packetOf(frames[i], f, int(i)));
        auto node = makeNode();
        auto sink = MediaNode::create<CountingSink>();
        node->setOutputNode(sink);
        auto t0 = std::chrono::steady_clock::now();
        for (auto& p : input)
            node->newPacket(p);
        const bool ok = sink->waitFor(int(input.size()));
        auto t1 = std::chrono::steady_clock::now();
        node->destroyHub();
        if (!ok) {
            state.SkipWithError(failure);
            return;
        }
        run(args);
        auto t2 = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
        count += int(input.size());
    }
    finish(state, count, ours, theirs);
}

void encodeProRes(benchmark::State& state, ImageFormat::Formats type, const char* profile)
{
    Material* m = material();
    if (!m || m->v210.empty()) {
        state.SkipWithError("the source could not be made");
        return;
    }
    ClipFormat f;
    f.frameDuration = 1;
    f.frameDurationScale = 25;
    f.image.type = ImageFormat::YUV10Bit;
    f.image.width = kWidth;
    f.image.height = kHeight;
    f.image.fieldOrder = 1;
    raceNode(
        state, m->v210, f,
        [type] {
            return MediaNode::create<NewEncoderBase>(std::make_shared<VideoToolboxEncoder>(ImageFormat::YUV10Bit, type),
                                                     0u, 0u);
        },
        {"-v", "error", "-i", QString::fromStdString(m->v210Path), "-thread_type", "slice", "-c:v", "prores_ks",
         "-profile:v", profile, "-f", "null", "-"},
        "a frame did not encode");
}

void BM_EncodeProRes422_1080v210(benchmark::State& state) { encodeProRes(state, ImageFormat::PRORES422, "2"); }
void BM_EncodeProRes422HQ_1080v210(benchmark::State& state) { encodeProRes(state, ImageFormat::PRORES422HQ, "3"); }

void BM_DecodeMjpeg1080(benchmark::State& state)
{
    Material* m = material();
    if (!m || m->mjpeg.empty()) {
        state.SkipWithError("the source could not be made");
        return;
    }
    ClipFormat f;
    f.frameDuration = 1;
    f.frameDurationScale = 25;
    f.image.type = ImageFormat::MJPEG;
    f.image.width = kWidth;
    f.image.height = kHeight;
    f.image.matrix = 1;
    f.image.colourspace = ImageFormat::Rec709;
    raceNode(
        state, m->mjpeg, f,
        [] {
            return MediaNode::create<DecoderBase>(std::make_shared<MJPGDecoder>(ImageFormat::BGRA8Bit),
                                                  std::shared_ptr<Clip>(), 0u);
        },
        {"-v", "error", "-c:v", "mjpeg", "-i", QString::fromStdString(m->mjpegPath), "-f", "null", "-"},
        "a frame did not decode");
}

} // namespace

BENCHMARK(BM_EncodeProRes422_1080v210)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_EncodeProRes422HQ_1080v210)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DecodeMjpeg1080)->Unit(benchmark::kMillisecond)->Iterations(2);
