// Side-by-side frame conversion benchmark: our converter (one thread and all threads), swscale on
// the nearest matching formats (one thread) and memcpy of the same frame, at 1920x1080 and
// 3840x2160, in one run; after the runs it prints our time over swscale's and over memcpy's.
#pragma once

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Acceleration.h"
#include "PixelConversion.h"

namespace PixelBench {

using namespace Vyn::PixelConversion;

struct Case {
    std::string name;
    ConversionFunction ours;
    PixelFormat src, dst;
    AVPixelFormat swsSrc, swsDst;  // AV_PIX_FMT_NONE: no swscale counterpart
};

constexpr uint32_t kSizes[2][2] = {{1920, 1080}, {3840, 2160}};

inline unsigned AllThreads() { return std::max(1u, std::min(8u, std::thread::hardware_concurrency())); }

inline std::vector<uint8_t> RandomFrame(size_t n)
{
    std::vector<uint8_t> v(n);
    std::mt19937 rng(1);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

inline std::string SizeName(uint32_t w, uint32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

inline void RunOurs(benchmark::State& state, const Case& c, uint32_t w, uint32_t h, unsigned threads)
{
    const uint32_t srcRow = uint32_t(RowBytesFor(c.src, w)), dstRow = uint32_t(RowBytesFor(c.dst, w));
    auto src = RandomFrame(size_t(srcRow) * h);
    std::vector<uint8_t> dst(size_t(dstRow) * h);
    SetConversionThreads(threads);
    for (auto _ : state) {
        c.ours(w, h, dst.data(), dstRow, src.data(), srcRow);
        benchmark::ClobberMemory();
    }
    SetConversionThreads(0);
}

inline void RunSwscale(benchmark::State& state, const Case& c, uint32_t w, uint32_t h)
{
    SwsContext* ctx = sws_alloc_context();
    av_opt_set_int(ctx, "srcw", w, 0);
    av_opt_set_int(ctx, "srch", h, 0);
    av_opt_set_int(ctx, "dstw", w, 0);
    av_opt_set_int(ctx, "dsth", h, 0);
    av_opt_set_int(ctx, "src_format", c.swsSrc, 0);
    av_opt_set_int(ctx, "dst_format", c.swsDst, 0);
    av_opt_set_int(ctx, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(ctx, "threads", 1, 0);
    if (sws_init_context(ctx, nullptr, nullptr) < 0) {
        state.SkipWithError("swscale has no such conversion");
        sws_freeContext(ctx);
        return;
    }
    uint8_t* sp[4];
    int sl[4];
    uint8_t* dp[4];
    int dl[4];
    av_image_alloc(sp, sl, int(w), int(h), c.swsSrc, 32);
    av_image_alloc(dp, dl, int(w), int(h), c.swsDst, 32);
    const int srcSize = av_image_get_buffer_size(c.swsSrc, int(w), int(h), 32);
    auto noise = RandomFrame(size_t(srcSize));
    std::memcpy(sp[0], noise.data(), size_t(srcSize));
    for (auto _ : state) {
        sws_scale(ctx, sp, sl, 0, int(h), dp, dl);
        benchmark::ClobberMemory();
    }
    av_freep(&sp[0]);
    av_freep(&dp[0]);
    sws_freeContext(ctx);
}

inline void RunMemcpy(benchmark::State& state, size_t bytes)
{
    auto src = RandomFrame(bytes);
    std::vector<uint8_t> dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::ClobberMemory();
    }
}

// Keeps every run's real time per iteration (ms) for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal.
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (!r.error_occurred) {
                std::string name = r.benchmark_name();
                const std::string suffix = "/real_time";
                if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                    name.resize(name.size() - suffix.size());
                times[name] = r.GetAdjustedRealTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// Registers the runs of every case, runs them and prints the ratios.
inline int Main(int argc, char** argv, const std::vector<Case>& cases)
{
    static std::vector<Case> kept = cases;
    const unsigned all = AllThreads();
    for (const auto& s : kSizes) {
        const uint32_t w = s[0], h = s[1];
        const std::string size = SizeName(w, h);
        size_t largest = 0;
        for (const Case& c : kept) {
            largest = std::max<size_t>(largest, std::max(RowBytesFor(c.src, w), RowBytesFor(c.dst, w)) * h);
            for (unsigned t : {1u, all})
                benchmark::RegisterBenchmark((c.name + "/ours/threads:" + std::to_string(t) + "/" + size).c_str(),
                                             [&c, w, h, t](benchmark::State& st) { RunOurs(st, c, w, h, t); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            if (c.swsDst != AV_PIX_FMT_NONE)
                benchmark::RegisterBenchmark((c.name + "/swscale/" + size).c_str(),
                                             [&c, w, h](benchmark::State& st) { RunSwscale(st, c, w, h); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
        }
        benchmark::RegisterBenchmark(("memcpy/" + size).c_str(),
                                     [largest](benchmark::State& st) { RunMemcpy(st, largest); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (our time / other time; below 1 is faster), %u threads for 'all', level %s\n", all,
                SimdLevelName(ActiveSimdLevel()));
    std::printf("%-28s %-10s %12s %12s %12s %12s\n", "converter", "size", "1t/swscale", "all/swscale", "1t/memcpy",
                "all/memcpy");
    auto t = [&](const std::string& k) {
        auto it = reporter.times.find(k);
        return it == reporter.times.end() ? -1.0 : it->second;
    };
    auto ratio = [](double a, double b) { return a > 0 && b > 0 ? a / b : -1.0; };
    auto cell = [](double v) {
        char buf[32];
        if (v < 0)
            std::snprintf(buf, sizeof buf, "%12s", "n/a");
        else
            std::snprintf(buf, sizeof buf, "%12.2f", v);
        return std::string(buf);
    };
    for (const auto& s : kSizes) {
        const std::string size = SizeName(s[0], s[1]);
        const double mem = t("memcpy/" + size);
        for (const Case& c : kept) {
            const double one = t(c.name + "/ours/threads:1/" + size);
            const double many = t(c.name + "/ours/threads:" + std::to_string(all) + "/" + size);
            const double sws = t(c.name + "/swscale/" + size);
            std::printf("%-28s %-10s %s %s %s %s\n", c.name.c_str(), size.c_str(), cell(ratio(one, sws)).c_str(),
                        cell(ratio(many, sws)).c_str(), cell(ratio(one, mem)).c_str(), cell(ratio(many, mem)).c_str());
        }
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace PixelBench
