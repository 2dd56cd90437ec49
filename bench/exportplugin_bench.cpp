// The export plug-in's still road for 1920x1080 and 3840x2160 documents into a 1920x1080 mode:
// each step alone (channel copy at 8 and 16 bits, scaling, conversion, premultiply), the whole
// road, and swscale scaling and converting the same image to 10-bit 4:2:2 (Lanczos, limited range,
// Rec.709) in the same run, both on one thread and both on the same number of threads (our band
// pool's, swscale's slice threads); the "ratio" counter is our time over swscale's. Run the
// one-thread rows pinned to one core (taskset) so both share it.
#include <benchmark/benchmark.h>

#include "Acceleration.h"
#include "ExportHost.h"
#include "SwitcherTransfer.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <sys/mman.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace exporthost;

namespace {

const HostChannelPortsSuite* Ports()
{
    const void* s = nullptr;
    BasicSuite()->AcquireSuite(kHostChannelPortsSuite, kHostChannelPortsSuiteVersion, &s);
    return static_cast<const HostChannelPortsSuite*>(s);
}

std::vector<uint8_t> Bgra(const Picture& p)
{
    std::vector<uint8_t> v(size_t(p.width) * size_t(p.height) * 4);
    for (size_t i = 0; i < v.size() / 4; ++i) {
        v[4 * i] = p.b[i];
        v[4 * i + 1] = p.g[i];
        v[4 * i + 2] = p.r[i];
        v[4 * i + 3] = p.a.empty() ? 255 : p.a[i];
    }
    return v;
}

// The document's buffer as the plug-in's reader allocates it (frame-sized buffers on huge
// pages), so that freeing it inside the road costs what it costs there.
uint8_t* Copy(const std::vector<uint8_t>& v)
{
    constexpr size_t kHugePage = size_t(2) << 20;
    void* p = nullptr;
    if (v.size() < kHugePage) {
        p = std::malloc(v.size());
    } else if (posix_memalign(&p, kHugePage, v.size()) == 0) {
        madvise(p, v.size() & ~(kHugePage - 1), MADV_HUGEPAGE);
    } else {
        p = nullptr;
    }
    if (!p)
        std::abort();
    std::memcpy(p, v.data(), v.size());
    return static_cast<uint8_t*>(p);
}

// Our road from the document's BGRA buffer (made before the clock starts, as swscale's input is):
// scale, convert, premultiply.
void OurRoad(uint8_t* buffer, int w, int h, bool alpha)
{
    int width = w, height = h;
    uint32_t format = 0;
    SwitcherTransfer::resizeTo(&buffer, &width, &height, alpha, 1920, 1080);
    SwitcherTransfer::convertTo(&buffer, width, height, alpha, 1, &format);
    SwitcherTransfer::premultiplyPixels(buffer, width, height, format);
    benchmark::DoNotOptimize(buffer[0]);
    std::free(buffer);
}

struct Sws {
    SwsContext* context = nullptr;
    AVFrame* in = av_frame_alloc();
    AVFrame* out = av_frame_alloc();
    Sws(const std::vector<uint8_t>& bgra, int w, int h, unsigned threads)
    {
        context = sws_alloc_context();
        av_opt_set_int(context, "srcw", w, 0);
        av_opt_set_int(context, "srch", h, 0);
        av_opt_set_int(context, "src_format", AV_PIX_FMT_BGRA, 0);
        av_opt_set_int(context, "dstw", 1920, 0);
        av_opt_set_int(context, "dsth", 1080, 0);
        av_opt_set_int(context, "dst_format", AV_PIX_FMT_YUV422P10LE, 0);
        av_opt_set_int(context, "sws_flags", SWS_LANCZOS | SWS_ACCURATE_RND, 0);
        av_opt_set_int(context, "threads", threads, 0);
        if (sws_init_context(context, nullptr, nullptr) < 0) {
            sws_freeContext(context);
            context = nullptr;
            return;
        }
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(context, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
        // The input is the caller's buffer, referenced and never copied.
        in->format = AV_PIX_FMT_BGRA;
        in->width = w;
        in->height = h;
        in->buf[0] = av_buffer_create(const_cast<uint8_t*>(bgra.data()), bgra.size(), [](void*, uint8_t*) {}, nullptr,
                                      AV_BUFFER_FLAG_READONLY);
        in->data[0] = const_cast<uint8_t*>(bgra.data());
        in->linesize[0] = w * 4;
        out->format = AV_PIX_FMT_YUV422P10LE;
        out->width = 1920;
        out->height = 1080;
        av_frame_get_buffer(out, 0);
    }
    ~Sws()
    {
        sws_freeContext(context);
        av_frame_free(&in);
        av_frame_free(&out);
    }
    bool run()
    {
        const bool ok = sws_scale_frame(context, out, in) >= 0;
        benchmark::DoNotOptimize(out->data[0][0]);
        return ok;
    }
};

void BM_ChannelCopy(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1)), depth = int(state.range(2));
    HostDocument doc(MakeRgbDocument(MakePicture(w, h, false), depth, false, false));
    std::vector<uint8_t> buffer(size_t(w) * size_t(h) * 4);
    const HostChannelDesc* channel = doc.record()->documentInfo->mergedCompositeChannels;
    for (auto _ : state) {
        SwitcherTransfer::readChannelIn(Ports(), channel, 2, buffer.data(), w, h);
        benchmark::DoNotOptimize(buffer[2]);
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChannelCopy)->Args({1920, 1080, 8})->Args({1920, 1080, 16})->Args({3840, 2160, 8})->Args({3840, 2160, 16})
    ->Unit(benchmark::kMillisecond);

void BM_Scaling(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const std::vector<uint8_t> bgra = Bgra(MakePicture(w, h, true));
    for (auto _ : state) {
        uint8_t* buffer = Copy(bgra);
        int width = w, height = h;
        SwitcherTransfer::resizeTo(&buffer, &width, &height, true, 1920, 1080);
        std::free(buffer);
    }
}
BENCHMARK(BM_Scaling)->Args({1280, 1024})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

void BM_Conversion(benchmark::State& state)
{
    const std::vector<uint8_t> bgra = Bgra(MakePicture(1920, 1080, true));
    for (auto _ : state) {
        uint8_t* buffer = Copy(bgra);
        uint32_t format = 0;
        SwitcherTransfer::convertTo(&buffer, 1920, 1080, true, 1, &format);
        std::free(buffer);
    }
}
BENCHMARK(BM_Conversion)->Unit(benchmark::kMillisecond);

void BM_Premultiply(benchmark::State& state)
{
    uint8_t* buffer = Copy(Bgra(MakePicture(1920, 1080, true)));
    uint32_t format = 0;
    SwitcherTransfer::convertTo(&buffer, 1920, 1080, true, 1, &format);
    const std::vector<uint8_t> frame(buffer, buffer + size_t(1920) * 1080 * 4);
    for (auto _ : state) {
        std::memcpy(buffer, frame.data(), frame.size());
        SwitcherTransfer::premultiplyPixels(buffer, 1920, 1080, format);
        benchmark::DoNotOptimize(buffer[0]);
    }
    std::free(buffer);
}
BENCHMARK(BM_Premultiply)->Unit(benchmark::kMillisecond);

// The whole road and swscale on the same document, timed in turn on the same threads (1, or the
// band pool's count); ratio = ours / swscale.
void BM_StillRoadBesideSwscale(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    Vyn::PixelConversion::SetConversionThreads(unsigned(state.range(2)));
    const unsigned threads = Vyn::PixelConversion::ConversionThreads();
    const std::vector<uint8_t> bgra = Bgra(MakePicture(w, h, true));
    Sws sws(bgra, w, h, threads);
    if (!sws.context) {
        state.SkipWithError("swscale refused the context");
        return;
    }
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        uint8_t* buffer = Copy(bgra);
        const auto t0 = std::chrono::steady_clock::now();
        OurRoad(buffer, w, h, true);
        const auto t1 = std::chrono::steady_clock::now();
        if (!sws.run()) {
            state.SkipWithError("swscale failed");
            break;
        }
        const auto t2 = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    Vyn::PixelConversion::SetConversionThreads(0);
    state.counters["threads"] = threads;
    state.counters["ours_ms"] = 1000 * ours / double(state.iterations());
    state.counters["swscale_ms"] = 1000 * theirs / double(state.iterations());
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
// Third argument: threads, 0 for all the band pool has.
BENCHMARK(BM_StillRoadBesideSwscale)
    ->ArgNames({"w", "h", "threads"})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 1})
    ->Args({1920, 1080, 0})
    ->Args({3840, 2160, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace
