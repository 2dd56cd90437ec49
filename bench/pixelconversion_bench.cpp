// Frame conversion throughput of the "BGRA" converters.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "ConvertFrom8BGRA.h"

using namespace Vyn::PixelConversion;

namespace {

void ConvertFrame(benchmark::State& state, ConversionFunction f, PixelFormat dst)
{
    const uint32_t width = uint32_t(state.range(0)), height = uint32_t(state.range(1));
    std::vector<uint8_t> src(size_t(width) * 4 * height);
    std::mt19937 rng(1);
    for (auto& b : src) b = uint8_t(rng());
    const uint32_t dstRowBytes = uint32_t(RowBytesFor(dst, width));
    std::vector<uint8_t> out(size_t(dstRowBytes) * height);
    for (auto _ : state) {
        f(width, height, out.data(), dstRowBytes, src.data(), width * 4);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void Sizes(benchmark::internal::Benchmark* b) { b->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond); }

}  // namespace

BENCHMARK_CAPTURE(ConvertFrame, BGRA_to_ay10_HD, Convert_8BGRA_FULL_To_10YUVA422_BE_SMPTE_HD, kPixelFormat_ay10)->Apply(Sizes);
BENCHMARK_CAPTURE(ConvertFrame, BGRA_to_2vuy_HD, Convert_8BGRA_FULL_To_8YUV422_HD, kPixelFormat_2vuy)->Apply(Sizes);
BENCHMARK_CAPTURE(ConvertFrame, BGRA_to_v210_HD, Convert_8BGRA_FULL_To_10YUV422_LE_HD, kPixelFormat_v210)->Apply(Sizes);
BENCHMARK_CAPTURE(ConvertFrame, BGRA_709_to_2vuy_2020, Convert_8BGRA_FULL_709_To_8YUV422_2020, kPixelFormat_2vuy)->Apply(Sizes);
