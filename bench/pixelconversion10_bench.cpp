// Frame conversion throughput of the "ay10" and "v210" to "BGRA" converters.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "ConvertFrom10Bit.h"

using namespace Vyn::PixelConversion;

namespace {

void ConvertFrame(benchmark::State& state, ConversionFunction f, PixelFormat src)
{
    const uint32_t width = uint32_t(state.range(0)), height = uint32_t(state.range(1));
    const uint32_t srcRowBytes = uint32_t(RowBytesFor(src, width));
    std::vector<uint8_t> in(size_t(srcRowBytes) * height);
    std::mt19937 rng(1);
    for (auto& b : in) b = uint8_t(rng());
    const uint32_t dstRowBytes = width * 4;
    std::vector<uint8_t> out(size_t(dstRowBytes) * height);
    for (auto _ : state) {
        f(width, height, out.data(), dstRowBytes, in.data(), srcRowBytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void HD(benchmark::internal::Benchmark* b) { b->Args({1920, 1080})->Unit(benchmark::kMillisecond); }

}  // namespace

BENCHMARK_CAPTURE(ConvertFrame, ay10_to_BGRA_HD, Convert_10YUVA422_BE_SMPTE_HD_To_8BGRA_FULL, kPixelFormat_ay10)->Apply(HD);
BENCHMARK_CAPTURE(ConvertFrame, v210_to_BGRA_HD, Convert_10YUV422_LE_HD_To_8BGRA_FULL, kPixelFormat_v210)->Apply(HD);
