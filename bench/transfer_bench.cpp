// Coding plus MD5 of a 3840x2160 "yuva" payload, cut into 1392-byte (UDP) and 32752-byte (USB)
// messages as the work queue does it.
#include "Md5.h"
#include "SimpleRLE.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// A picture with flat backgrounds, gradients and a noisy area.
std::vector<uint8_t> Picture()
{
    const size_t w = 3840, h = 2160;
    std::vector<uint8_t> p(w * h * 4);
    // The fixed seed gives the same noise, and so the same coding work, on each run.
    std::mt19937 rng(3);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            uint8_t* px = &p[(y * w + x) * 4];
            // Rows 0 to 719 are flat, 720 to 1439 hold the gradients and 1440 to 2159 the noise.
            if (y < h / 3) {
                px[0] = 0x40, px[1] = 0x80, px[2] = 0x40, px[3] = 0xEB;
            } else if (y < 2 * h / 3) {
                // x >> 4 changes every 16 pixels and y >> 3 every 8 rows, so this band still has
                // short runs of equal pixels.
                px[0] = uint8_t(x >> 4), px[1] = uint8_t(y >> 3), px[2] = 0x80, px[3] = 0xEB;
            } else {
                uint32_t r = rng();
                px[0] = uint8_t(r), px[1] = uint8_t(r >> 8), px[2] = uint8_t(r >> 16), px[3] = 0xEB;
            }
        }
    return p;
}

void BM_CodeAndHash(benchmark::State& state)
{
    // Built once, outside the timed loop, and shared by both message sizes.
    static const std::vector<uint8_t> picture = Picture();
    const uint32_t capacity = uint32_t(state.range(0));
    std::vector<uint8_t> message(capacity);
    uint64_t messages = 0;
    for (auto _ : state) {
        uint32_t pos = 0;
        const uint32_t length = uint32_t(picture.size());
        // Each pass fills one message and moves on by what the coder reports as consumed. A rest
        // of under 8 bytes ends the loop uncoded.
        while (length - pos >= 8) {
            uint32_t consumed = 0, produced = 0;
            Vyn::SimpleRLE::EncodeData(picture.data() + pos, length - pos, message.data(), capacity, consumed,
                                       produced);
            benchmark::DoNotOptimize(message.data());
            pos += consumed;
            ++messages;
        }
        VynSwitcherHash hash;
        // The hash covers the raw payload, not the coded messages.
        Hash_GenerateMD5(hash, picture.data(), length);
        benchmark::DoNotOptimize(hash);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture.size()));
    state.counters["messages"] = benchmark::Counter(double(messages) / double(state.iterations()));
}
BENCHMARK(BM_CodeAndHash)->Arg(1392)->Arg(32752)->Unit(benchmark::kMillisecond);

} // namespace
