// How whole frames are converted fast: the vector dispatch level and the band pool.
//
// Dispatch level: the vector converters exist for SSE4.1 and AVX2; the scalar code stays the
// reference path and runs on any other CPU. The level starts at the best one the CPU has, or at
// IXOR_PIXELCONVERSION_SIMD ("scalar", "sse4", "avx2") when set; tests may force a level. Every
// level gives the same bytes.
//
// Bands: a frame of more than a few rows is split into bands of whole rows that run on one
// process-wide pool (the number of cores, at most 8 threads counting the caller), created on
// first use and never per call. The caller works on bands too and returns when all are done, so
// converters stay synchronous; callers on several threads share the pool. A band never starts
// another band split (nested calls run on the calling thread). Rows are independent, so the
// bytes do not depend on the split. IXOR_PIXELCONVERSION_THREADS caps the threads.
#pragma once

#include <cstdint>

namespace Vyn {
namespace PixelConversion {

enum class SimdLevel : int { kScalar = 0, kSSE4 = 1, kAVX2 = 2 };

// The level converters use now.
SimdLevel ActiveSimdLevel();
// True when this CPU (and this build) can run the level.
bool SimdLevelSupported(SimdLevel level);
// Forces a level; false (and no change) when it is not supported.
bool SetSimdLevel(SimdLevel level);
const char* SimdLevelName(SimdLevel level);

// Threads a frame may use (1 = caller only). SetConversionThreads(0) restores the default.
unsigned ConversionThreads();
void SetConversionThreads(unsigned threads);

// Runs band(r0, r1) over rows [0, height) in bands, or once over all rows when the frame is
// small (fewer than 16 rows or under 128 KiB of rows). bytesPerRow is the larger side's row.
using BandFunction = void (*)(void* context, uint32_t firstRow, uint32_t endRow);
void RunInBands(uint32_t height, uint64_t bytesPerRow, BandFunction band, void* context);

template <class F>
inline void ForEachBand(uint32_t height, uint64_t bytesPerRow, F&& f)
{
    RunInBands(height, bytesPerRow,
               [](void* c, uint32_t r0, uint32_t r1) { (*static_cast<F*>(c))(r0, r1); }, &f);
}

}  // namespace PixelConversion
}  // namespace Vyn
