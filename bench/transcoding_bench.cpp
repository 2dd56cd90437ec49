// The transcoded recording road's encoder chain: 1080p v210 frames through the chain that
// createEncoder builds for a ProRes 422 target (frames/s), beside
// `ffmpeg -f v210 -s 1920x1080 -i <the same frames> -c:v prores_ks -profile:v 2 <out>.mov`
// on the same frames in the same run ("ratio" = chain time / ffmpeg time).
#include "CodecChains.h"
#include "MediaBuffer.h"
#include "MediaNode.h"
#include "MediaPacket.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

using namespace MediaLib;

namespace {

constexpr unsigned kW = 1920, kH = 1080, kFrames = 30;
// v210 packs 48 pixels into 128 bytes, so a row is rounded up to whole groups: (1920 + 47) / 48 =
// 40 groups, or 5120 bytes.
constexpr unsigned kRow = (kW + 47) / 48 * 128;

// Stands at the end of the chain and counts the packets that come out. The mutex and condition
// variable let newPacket run on another thread than the one blocked in waitFor.
class CountingSink : public MediaNode {
public:
    CountingSink() : MediaNode(2) {}
    bool checkStatus(Status) override { return true; }
    void newPacket(std::shared_ptr<MediaPacket> p) override
    {
        std::lock_guard<std::mutex> g(mLock);
        // Null, empty and failed packets are left out of the count, so a frame that did not encode
        // makes waitFor time out instead of raising the figure. data(-1) is reached only once the
        // store is known to hold something.
        if (p && !p->dataStore().empty() && !p->data(-1).isFailed())
            ++mCount;
        mChanged.notify_all();
    }
    bool waitFor(unsigned n)
    {
        std::unique_lock<std::mutex> g(mLock);
        // Returns at once if n packets are already in, and false if two minutes pass first.
        return mChanged.wait_for(g, std::chrono::minutes(2), [&] { return mCount >= n; });
    }
    // Call it with no packet still in the chain: a late one from the previous round would count
    // towards the next.
    void reset()
    {
        std::lock_guard<std::mutex> g(mLock);
        mCount = 0;
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    unsigned mCount = 0;
};

ClipFormat v210Format(ImageFormat::Formats type)
{
    ClipFormat f;
    f.container = ClipFormat::MOV;
    f.frameDuration = 1001;
    f.frameDurationScale = 30000;
    f.image.type = type;
    f.image.width = kW;
    f.image.height = kH;
    f.image.fieldOrder = 1;
    f.image.colourspace = ImageFormat::Rec709;
    return f;
}

// The bytes depend on n alone, so each run feeds both encoders the same pictures.
std::vector<uint8_t> frameBytes(unsigned n)
{
    std::vector<uint8_t> v(size_t(kRow) * kH);
    uint32_t x = n * 2654435761u + 7;
    for (size_t i = 0; i < v.size(); i += 4) {
        // Unsigned overflow wraps, which the generator relies on. For n = 0, x starts at 7 and
        // becomes 3429651764, giving a = 485, b = 508 and c = 400 for the first word.
        x = x * 1103515245u + 12345u;
        // Three 10-bit samples per word around mid-range keep the picture plausible.
        const uint32_t a = 400 + ((x >> 8) & 0xFF), b = 400 + ((x >> 16) & 0xFF), c = 400 + (i / 4 % 256);
        // Samples run from 400 to 655, which fits in 10 bits, so none spills into its neighbour;
        // the top two bits stay zero.
        const uint32_t w = a | (b << 10) | (c << 20);
        std::memcpy(&v[i], &w, 4);
    }
    return v;
}

// Returns wall-clock seconds, process start and file writing included, or -1 on failure.
double runFfmpeg(const QString& input, const QString& output)
{
    QProcess p;
    const auto t0 = std::chrono::steady_clock::now();
    // The v210 demuxer is rawvideo with the v210 codec and its 128-byte row groups.
    p.start("ffmpeg", {"-v", "error", "-y", "-f", "v210", "-s", "1920x1080", "-r", "30000/1001",
                       "-i", input, "-c:v", "prores_ks", "-profile:v", "2", output});
    // -1 means no time limit. A program that could not be started also ends here, as
    // waitForFinished then returns false.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_V210ToProRes422(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> frames;
    for (unsigned i = 0; i < kFrames; ++i)
        frames.push_back(frameBytes(i));
    QTemporaryDir dir;
    const QString input = dir.filePath("frames.v210");
    FILE* f = std::fopen(input.toLocal8Bit().constData(), "wb");
    for (auto& fr : frames)
        if (!f || std::fwrite(fr.data(), 1, fr.size(), f) != fr.size()) {
            state.SkipWithError("cannot write the frames");
            if (f)
                std::fclose(f);
            return;
        }
    // Closing flushes the buffered bytes; ffmpeg opens this file by name later and needs all of
    // it.
    std::fclose(f);

    MediaNodePtr first, last;
    if (Transcoding::buildEncoderChain(nullptr, v210Format(ImageFormat::YUV10Bit), v210Format(ImageFormat::PRORES422),
                                       first, last)
            != Errors::NoError
        || !first) {
        state.SkipWithError("no encoder chain");
        return;
    }
    auto sink = MediaNode::create<CountingSink>();
    last->setOutputNode(sink);
    double chain = 0, ffmpeg = 0;
    for (auto _ : state) {
        sink->reset();
        const auto t0 = std::chrono::steady_clock::now();
        for (unsigned i = 0; i < kFrames; ++i) {
            auto p = MediaPacket::create(1, 1, MediaData::video, MediaPacket::MetaData());
            // Frame 2 is stamped 2002/30000 s, in step with the frame duration that v210Format
            // sets.
            MediaData& d = p->insertDataStream(0, MediaTime(int64_t(i) * 1001, 30000));
            d.streamId = 0;
            d.properties = MediaData::video;
            d.format = v210Format(ImageFormat::YUV10Bit);
            auto b = MallocBuffer::alloc(uint32_t(frames[i].size()));
            // This copy is inside the timed part, so the chain's figure includes filling its input
            // buffers.
            std::memcpy(b->data, frames[i].data(), frames[i].size());
            d.setData(b);
            first->newPacket(p);
        }
        // The clock stops when the last frame has left the chain, not when it was handed in.
        if (!sink->waitFor(kFrames)) {
            state.SkipWithError("frames did not arrive");
            break;
        }
        chain += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double t = runFfmpeg(input, dir.filePath("out.mov"));
        if (t < 0) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
        ffmpeg += t;
    }
    first->destroyHub();
    // Three rounds make 90 frames; if the chain took 1.5 s in total, this shows 60. The tests
    // against zero cover a loop that broke off before anything was timed.
    state.counters["frames/s"] = chain > 0 ? double(state.iterations()) * kFrames / chain : 0;
    state.counters["ffmpeg_frames/s"] = ffmpeg > 0 ? double(state.iterations()) * kFrames / ffmpeg : 0;
    state.counters["ratio"] = ffmpeg > 0 ? chain / ffmpeg : 0;
}
// The benchmark's own time spans the chain and ffmpeg together; the counters tell them apart.
BENCHMARK(BM_V210ToProRes422)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
