// Ordered worker pools on a real per-frame job: a processing node converts 1920x1080 UYVY frames
// to BGRA with libswscale on 1 to N video workers, batches of 32 frames, and the same 32
// conversions done one after another on the calling thread in the same run ("ratio" = pool time
// over plain swscale time; below 1 is the gain of the workers). Then the encoder's cost per packet:
// handed straight back (no chain), and through a chain of four workers that do nothing, beside a
// bare packet copy.
#include "Encoder.h"
#include "MediaBuffer.h"
#include "MediaNode.h"
#include "MediaPacket.h"
#include "ProcessNode.h"
#include "Transcoding.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

using namespace MediaLib;

namespace {

// Measures what worker threads gain on a frame conversion and what the encoder costs per packet.
// For the first, packets numbered 0 to 31 enter a node whose workers convert one shared source
// into a target picked by packet number; a sink counts the packets and checks their order while
// the benchmark thread waits for the last. The same conversions then run on that thread alone. For
// the second, a handler counts what the encoder emits, and the benchmark waits for that count
// before tearing down.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kBatch = 32;

SwsContext* makeContext()
{
    // Source and target have the same size, so this is a pure format conversion. The workers and
    // the plain loop both get their context here, which keeps the two times comparable.
    return sws_getContext(kWidth, kHeight, AV_PIX_FMT_UYVY422, kWidth, kHeight, AV_PIX_FMT_BGRA, SWS_POINT, nullptr,
                          nullptr, nullptr);
}

// The frame every packet converts, and one destination per packet of a batch.
struct Frames {
    Frames()
    {
        source = MallocBuffer::alloc(kWidth * kHeight * 2);
        // The product is cut to a byte, so the pattern wraps: i = 36 gives 252 and i = 37 gives
        // 259 - 256 = 3.
        for (int i = 0; i < kWidth * kHeight * 2; ++i)
            source->data[i] = uint8_t(i * 7);
        for (int i = 0; i < kBatch; ++i)
            targets.push_back(MallocBuffer::alloc(kWidth * kHeight * 4));
    }
    // Calls with different indexes may run at once: the source is only read and each index has its
    // own target. Each thread must bring its own context.
    void convert(SwsContext* c, int index)
    {
        const uint8_t* src[1] = {source->data};
        // Strides are in bytes: 3840 for UYVY at two bytes a pixel, 7680 for BGRA at four.
        int srcStride[1] = {kWidth * 2};
        uint8_t* dst[1] = {targets[size_t(index)]->data};
        int dstStride[1] = {kWidth * 4};
        sws_scale(c, src, srcStride, 0, kHeight, dst, dstStride);
    }
    std::shared_ptr<IBuffer> source;
    std::vector<std::shared_ptr<IBuffer>> targets;
};

class ScaleNode : public ProcessNode {
public:
    // initThreads() is called here because a call from the base constructor would not reach the
    // overrides below, and mWorkers, which getThreadCountVideo() returns, would not be set yet.
    ScaleNode(Frames& frames, int workers) : ProcessNode(0), mFrames(frames), mWorkers(workers) { initThreads(); }
    // The workers must end while the overrides and members of this class still exist; in the base
    // destructor it would be too late.
    ~ScaleNode() override { stopThreads(); }
    void onDestroy() override { stopThreads(); }
    void initVideoThread() override { context() = makeContext(); }
    void exitVideoThread() override
    {
        sws_freeContext(context());
        context() = nullptr;
    }
    Errors::Error processVideo(PacketPtr p) override
    {
        // The packet number doubles as the target index, so it must stay below kBatch.
        mFrames.convert(context(), int(p->scheduleId));
        return Errors::NoError;
    }
    Errors::Error processAudio(PacketPtr) override { return Errors::NoError; }
    int getThreadCountVideo() override { return mWorkers; }
    int getThreadCountAudio() override { return 0; }

private:
    // One context per thread, since swscale contexts must not be used by two threads at once. The
    // returned reference lets the init and exit hooks fill and clear the slot of the thread they
    // run on.
    static SwsContext*& context()
    {
        thread_local SwsContext* c = nullptr;
        return c;
    }
    Frames& mFrames;
    int mWorkers;
};

class CountingSink : public MediaNode {
public:
    CountingSink() : MediaNode(3) {}
    bool checkStatus(Status) override { return true; }
    void newPacket(std::shared_ptr<MediaPacket> p) override
    {
        std::lock_guard<std::mutex> g(lock);
        // Once false it stays false. If the numbers arrive as 0, 2, 1, the check fails at 2
        // because next is 1.
        inOrder = inOrder && p->scheduleId == next;
        ++next;
        ++count;
        signal.notify_all();
    }
    void waitFor(int n)
    {
        std::unique_lock<std::mutex> g(lock);
        signal.wait(g, [&] { return count >= n; });
    }
    // Call it only between batches, when no packet is on its way. inOrder is kept, so one badly
    // ordered batch marks the whole run.
    void reset()
    {
        std::lock_guard<std::mutex> g(lock);
        count = 0;
        next = 0;
    }
    std::mutex lock;
    std::condition_variable signal;
    int count = 0;
    uint32_t next = 0;
    bool inOrder = true;
};

std::shared_ptr<MediaPacket> videoPacket(uint32_t id)
{
    auto p = MediaPacket::create(1, id, MediaData::video, MediaPacket::MetaData());
    // A token payload is enough: the scaling node converts the shared source frame and never reads
    // the packet's own data.
    p->insertDataStream(0, MediaTime(id, 120000)).setData(MallocBuffer::alloc(64));
    return p;
}

void BM_OrderedPoolSwscale(benchmark::State& state)
{
    Frames frames;
    // frames is declared before the node and so outlives it, as the node keeps only a reference.
    auto node = MediaNode::create<ScaleNode>(frames, int(state.range(0)));
    auto sink = MediaNode::create<CountingSink>();
    node->setOutputNode(sink);
    SwsContext* direct = makeContext();
    for (int i = 0; i < kBatch; ++i) // first touch of every destination, outside the timing
        frames.convert(direct, i);
    std::vector<std::shared_ptr<MediaPacket>> batch;
    double pool = 0, plain = 0;
    for (auto _ : state) {
        state.PauseTiming();
        batch.clear();
        for (uint32_t i = 0; i < kBatch; ++i)
            batch.push_back(videoPacket(i));
        sink->reset();
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        for (auto& p : batch)
            node->newPacket(p);
        sink->waitFor(kBatch);
        auto t1 = std::chrono::steady_clock::now();
        // The sink has seen the whole batch by now, so no worker is still writing to the targets
        // that this loop fills again.
        for (int i = 0; i < kBatch; ++i)
            frames.convert(direct, i);
        auto t2 = std::chrono::steady_clock::now();
        pool += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
    }
    sws_freeContext(direct);
    // Divides by the pool's share alone, because the benchmark's own time covers both the pool and
    // the plain loop.
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * kBatch / pool);
    state.counters["pool_ms"] = 1000 * pool / double(state.iterations());
    state.counters["swscale_ms"] = 1000 * plain / double(state.iterations());
    // With 40 ms in the pool and 100 ms plain, the ratio is 0.4.
    state.counters["ratio"] = plain > 0 ? pool / plain : 0;
    if (!sink->inOrder)
        state.SkipWithError("frames left out of order");
    node->destroyHub();
}
// Runs with 1, 2, 3 and 4 workers, then with one per hardware thread but at least 8, which also
// covers hardware_concurrency() returning 0. Real time is used because the conversions run on
// other threads.
BENCHMARK(BM_OrderedPoolSwscale)
    ->DenseRange(1, 4)
    ->Arg(int(std::max(8u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Does nothing to the packets; several workers, so completions reorder.
class IdleChainNode : public ProcessNode {
public:
    IdleChainNode() : ProcessNode(0) { initThreads(); }
    ~IdleChainNode() override { stopThreads(); }
    void onDestroy() override { stopThreads(); }
    Errors::Error processVideo(PacketPtr) override { return Errors::NoError; }
    Errors::Error processAudio(PacketPtr) override { return Errors::NoError; }
    int getThreadCountVideo() override { return 4; }
    int getThreadCountAudio() override { return 1; }
};

void BM_EncoderPerPacket(benchmark::State& state)
{
    const bool chained = state.range(0) != 0;
    if (chained)
        Transcoding::setEncoderBuilder([](const std::shared_ptr<FileWriter>&, const ClipFormat&, const ClipFormat&,
                                          MediaNodePtr& first, MediaNodePtr& last) {
            // The chain is a single node, so it is both the entry and the exit.
            first = last = MediaNode::create<IdleChainNode>();
            return Errors::Error(Errors::NoError);
        });
    auto encoder = MediaNode::create<Encoder>();
    std::mutex lock;
    std::condition_variable signal;
    int64_t emitted = 0;
    encoder->packetEncoded.connect([&](std::shared_ptr<MediaPacket>) {
        std::lock_guard<std::mutex> g(lock);
        ++emitted;
        signal.notify_all();
    });
    encoder->initEncoder(ClipFormat(), nullptr, 0);
    auto packet = videoPacket(0);
    packet->data(0).format.image.type = ImageFormat::YUV8Bit;
    int64_t handed = 0;
    for (auto _ : state) {
        encoder->encode(packet, nullptr);
        ++handed;
    }
    {
        std::unique_lock<std::mutex> g(lock);
        // Lies outside the timed loop, so the result is the cost of the encode() calls. The
        // handler refers to lock, signal and emitted, which are destroyed before encoder, so every
        // packet has to be out by then.
        signal.wait(g, [&] { return emitted >= handed; });
    }
    state.SetItemsProcessed(handed);
    encoder->destroyHub();
    // The builder was set through a static call, so it is taken back for the next run, which may
    // be the one without a chain.
    Transcoding::setEncoderBuilder(nullptr);
}
BENCHMARK(BM_EncoderPerPacket)->Arg(0)->Arg(1)->UseRealTime();

// The floor: the copy the encoder makes of each packet on the way in.
void BM_PacketCopy(benchmark::State& state)
{
    auto packet = videoPacket(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(MediaPacket::createCopy(packet));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PacketCopy);

} // namespace
