// Lanczos resizer: the scalar reference passes and their Highway vector forms (SSE4.1, AVX2, one
// copy per target), run over bands of destination rows on the conversion band pool.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ImageResizer.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "Acceleration.h"
#include "ImageResizer.h"

HWY_BEFORE_NAMESPACE();
namespace Vyn {
namespace PixelConversion {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
#if HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_AVX2

// Every kernel does the scalar passes' arithmetic lane for lane: products and sums rounded one
// by one in single precision, the taps in the same order. Padding taps have weight zero and add
// an exact zero, so the bytes are the scalar ones.

size_t ResizeLanes() { return hn::Lanes(hn::ScalableTag<float>()); }

// count bytes to floats.
void BytesToFloats(const uint8_t* HWY_RESTRICT s, float* HWY_RESTRICT d, size_t count)
{
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const hn::Rebind<uint8_t, decltype(df)> d8;
    const size_t L = hn::Lanes(df);
    size_t i = 0;
    for (; i + L <= count; i += L) hn::StoreU(hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d8, s + i))), df, d + i);
    for (; i < count; ++i) d[i] = float(s[i]);
}

// Horizontal pass over one or two rows of float pixels (src1 and out1 null for one): groups of
// lanes / 4 output pixels, each group reading `taps` pixels from its outputs' window starts,
// with `taps` weight vectors per group (shared by the two rows).
void FilterRows(const float* HWY_RESTRICT src0, const float* HWY_RESTRICT src1, const int32_t* HWY_RESTRICT starts,
                const float* HWY_RESTRICT weights, int taps, size_t groups, float* HWY_RESTRICT out0,
                float* HWY_RESTRICT out1)
{
    const hn::ScalableTag<float> df;
    constexpr size_t L = hn::MaxLanes(df);
    const hn::Half<decltype(df)> dh;
    auto load = [&](const float* row, size_t g, int k) {
        if constexpr (L == 8) {
            return hn::Combine(df, hn::LoadU(dh, row + 4 * (size_t(starts[2 * g + 1]) + size_t(k))),
                               hn::LoadU(dh, row + 4 * (size_t(starts[2 * g]) + size_t(k))));
        } else {
            return hn::LoadU(df, row + 4 * (size_t(starts[g]) + size_t(k)));
        }
    };
    for (size_t g = 0; g < groups; ++g) {
        const float* w = weights + g * size_t(taps) * L;
        if (src1) {
            auto a0 = hn::Zero(df), a1 = hn::Zero(df);
            for (int k = 0; k < taps; ++k) {
                const auto wk = hn::LoadU(df, w + size_t(k) * L);
                a0 = hn::Add(a0, hn::Mul(wk, load(src0, g, k)));
                a1 = hn::Add(a1, hn::Mul(wk, load(src1, g, k)));
            }
            hn::StoreU(a0, df, out0 + g * L);
            hn::StoreU(a1, df, out1 + g * L);
        } else {
            auto a0 = hn::Zero(df);
            for (int k = 0; k < taps; ++k) a0 = hn::Add(a0, hn::Mul(hn::LoadU(df, w + size_t(k) * L), load(src0, g, k)));
            hn::StoreU(a0, df, out0 + g * L);
        }
    }
}

// Vertical pass: n rows of floats weighted into outBytes bytes (rounded to nearest, even on
// ties, and clamped as the scalar pass does); alpha lanes 255 unless keepAlpha. The rows hold a
// whole number of vectors covering outBytes.
void BlendRows(const float* const* rows, const float* weights, int n, bool keepAlpha, uint8_t* out, size_t outBytes)
{
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const hn::Rebind<uint8_t, decltype(df)> d8;
    constexpr size_t L = hn::MaxLanes(df);
    const auto alphaLane = hn::Eq(hn::And(hn::Iota(di, 0), hn::Set(di, 3)), hn::Set(di, 3));
    const auto opaque = hn::Set(di, 255);
    const auto lo = hn::Zero(df), hi = hn::Set(df, 255.0f);
    auto toBytes = [&](decltype(lo) acc) {
        auto v = hn::ConvertTo(di, hn::Min(hn::Max(hn::Round(acc), lo), hi));
        if (!keepAlpha) v = hn::IfThenElse(alphaLane, opaque, v);
        return hn::DemoteTo(d8, v);
    };
    size_t i = 0;
    // Four vectors at a time: each weight broadcast once, four independent sums.
    for (; i + 4 * L <= outBytes; i += 4 * L) {
        auto a0 = hn::Zero(df), a1 = hn::Zero(df), a2 = hn::Zero(df), a3 = hn::Zero(df);
        for (int k = 0; k < n; ++k) {
            const auto wk = hn::Set(df, weights[k]);
            const float* r = rows[k] + i;
            a0 = hn::Add(a0, hn::Mul(wk, hn::LoadU(df, r)));
            a1 = hn::Add(a1, hn::Mul(wk, hn::LoadU(df, r + L)));
            a2 = hn::Add(a2, hn::Mul(wk, hn::LoadU(df, r + 2 * L)));
            a3 = hn::Add(a3, hn::Mul(wk, hn::LoadU(df, r + 3 * L)));
        }
        hn::StoreU(toBytes(a0), d8, out + i);
        hn::StoreU(toBytes(a1), d8, out + i + L);
        hn::StoreU(toBytes(a2), d8, out + i + 2 * L);
        hn::StoreU(toBytes(a3), d8, out + i + 3 * L);
    }
    for (; i < outBytes; i += L) {
        auto acc = hn::Zero(df);
        for (int k = 0; k < n; ++k) acc = hn::Add(acc, hn::Mul(hn::Set(df, weights[k]), hn::LoadU(df, rows[k] + i)));
        const auto bytes = toBytes(acc);
        if (i + L <= outBytes) {
            hn::StoreU(bytes, d8, out + i);
        } else {
            uint8_t tail[L];
            hn::StoreU(bytes, d8, tail);
            std::memcpy(out + i, tail, outBytes - i);
        }
    }
}

#endif
}  // namespace HWY_NAMESPACE
}  // namespace PixelConversion
}  // namespace Vyn
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace {

constexpr double kLobes = 3.0;
constexpr double kPi = 3.14159265358979323846;

double Sinc(double x)
{
    if (x == 0.0) return 1.0;
    const double px = kPi * x;
    return std::sin(px) / px;
}
double Lanczos(double x)
{
    x = std::fabs(x);
    return x < kLobes ? Sinc(x) * Sinc(x / kLobes) : 0.0;
}

// For each output position, the first contributing input index and the normalised weights.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights;  // count[i] entries per output, at offset[i]
    std::vector<size_t> offset;
};

Taps MakeTaps(int in, int out)
{
    Taps t;
    const double factor = double(in) / double(out);
    const double blur = std::max(1.0, factor);
    const double support = kLobes * blur;
    t.first.resize(size_t(out));
    t.count.resize(size_t(out));
    t.offset.resize(size_t(out));
    for (int o = 0; o < out; ++o) {
        const double centre = (o + 0.5) * factor;
        const int start = std::max(0, int(std::floor(centre - support + 0.5)));
        const int stop = std::min(in, int(std::floor(centre + support + 0.5)));
        t.first[size_t(o)] = start;
        t.offset[size_t(o)] = t.weights.size();
        double sum = 0.0;
        std::vector<double> w;
        for (int i = start; i < stop; ++i) {
            const double v = Lanczos((i + 0.5 - centre) / blur);
            w.push_back(v);
            sum += v;
        }
        if (w.empty()) {  // cannot happen for positive sizes; keep the nearest pixel
            t.first[size_t(o)] = std::min(in - 1, int(centre));
            w.push_back(1.0);
            sum = 1.0;
        }
        t.count[size_t(o)] = int(w.size());
        for (double v : w) t.weights.push_back(float(v / sum));
    }
    return t;
}

uint8_t ToByte(float v)
{
    const float r = std::nearbyint(v);
    return uint8_t(r < 0.0f ? 0.0f : (r > 255.0f ? 255.0f : r));
}


using Vyn::PixelConversion::SimdLevel;

struct ResizeKernels {
    size_t lanes = 0;
    void (*toFloats)(const uint8_t*, float*, size_t) = nullptr;
    void (*filter)(const float*, const float*, const int32_t*, const float*, int, size_t, float*, float*) = nullptr;
    void (*blend)(const float* const*, const float*, int, bool, uint8_t*, size_t) = nullptr;
};

ResizeKernels KernelsFor(SimdLevel level)
{
    ResizeKernels k;
    switch (level) {
    case SimdLevel::kScalar: break;
    case SimdLevel::kSSE4:
#if HWY_TARGETS & HWY_SSE4
        k = {Vyn::PixelConversion::N_SSE4::ResizeLanes(), &Vyn::PixelConversion::N_SSE4::BytesToFloats,
             &Vyn::PixelConversion::N_SSE4::FilterRows, &Vyn::PixelConversion::N_SSE4::BlendRows};
#endif
        break;
    case SimdLevel::kAVX2:
#if HWY_TARGETS & HWY_AVX2
        k = {Vyn::PixelConversion::N_AVX2::ResizeLanes(), &Vyn::PixelConversion::N_AVX2::BytesToFloats,
             &Vyn::PixelConversion::N_AVX2::FilterRows, &Vyn::PixelConversion::N_AVX2::BlendRows};
#endif
        break;
    }
    return k;
}

// The horizontal taps with one count for every output: each window moved left where it would
// pass the row's end, zero weights where it reaches beyond the output's own taps, the outputs
// padded to whole vector groups (repeating the last window, all weights zero). Weights are laid
// out per group and tap as one vector: each output's weight in its four channel lanes.
struct RowFilter {
    int taps = 0;
    size_t groups = 0;
    std::vector<int32_t> starts;
    std::vector<float> weights;
};

RowFilter MakeRowFilter(const Taps& t, int in, int out, size_t lanes)
{
    RowFilter f;
    const size_t perGroup = lanes / 4;
    int n = 1;
    for (int c : t.count) n = std::max(n, c);
    f.taps = std::min(n, in);
    f.groups = (size_t(out) + perGroup - 1) / perGroup;
    const size_t padded = f.groups * perGroup;
    f.starts.resize(padded);
    f.weights.assign(f.groups * size_t(f.taps) * lanes, 0.0f);
    for (size_t x = 0; x < padded; ++x) {
        const size_t o = std::min(x, size_t(out) - 1);
        const int start = std::max(0, std::min(t.first[o], in - f.taps));
        f.starts[x] = start;
        if (x != o) continue;
        const size_t g = x / perGroup, j = x % perGroup;
        for (int k = 0; k < t.count[o]; ++k) {
            const int tap = t.first[o] + k - start;
            float* w = f.weights.data() + (g * size_t(f.taps) + size_t(tap)) * lanes + 4 * j;
            for (int c = 0; c < 4; ++c) w[c] = t.weights[t.offset[o] + size_t(k)];
        }
    }
    return f;
}

// Both passes' filters for one pair of sizes. The last few pairs are kept: stills of one size
// into one mode repeat, and the taps cost tens of thousands of sines.
struct Filters {
    int sourceWidth, width, sourceHeight, height;
    size_t lanes;
    RowFilter tx;
    Taps ty;
};

std::shared_ptr<const Filters> FiltersFor(int sourceWidth, int width, int sourceHeight, int height, size_t lanes)
{
    static std::mutex mutex;
    static std::vector<std::shared_ptr<const Filters>> recent;  // newest first
    constexpr size_t kKept = 4;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (size_t i = 0; i < recent.size(); ++i) {
            const Filters& f = *recent[i];
            if (f.sourceWidth == sourceWidth && f.width == width && f.sourceHeight == sourceHeight &&
                f.height == height && f.lanes == lanes) {
                std::rotate(recent.begin(), recent.begin() + ptrdiff_t(i), recent.begin() + ptrdiff_t(i) + 1);
                return recent.front();
            }
        }
    }
    auto made = std::make_shared<const Filters>(Filters{sourceWidth, width, sourceHeight, height, lanes,
                                                        MakeRowFilter(MakeTaps(sourceWidth, width), sourceWidth, width, lanes),
                                                        MakeTaps(sourceHeight, height)});
    std::lock_guard<std::mutex> lock(mutex);
    recent.insert(recent.begin(), made);
    if (recent.size() > kKept) recent.pop_back();
    return made;
}

struct ResizeJob {
    ResizeKernels k;
    const uint8_t* src;
    size_t srcRow;
    int sourceWidth;
    uint8_t* dst;
    size_t dstRow;
    int left, top, w, h;
    bool keepAlpha;
    bool scaled;
    const Taps* ty;
    const RowFilter* tx;
    int ringRows;
    size_t ringPitch;  // floats per filtered row: whole vector groups
    std::atomic<bool> failed{false};
};

// Scratch of one thread, kept from band to band and call to call: a band's ring and rows would
// otherwise be mapped and unmapped each time, and every unmapping stops all the pool's threads.
struct Scratch {
    std::unique_ptr<float[]> floats;
    size_t floatCount = 0;
    std::unique_ptr<const float*[]> rows;
    size_t rowCount = 0;
};

// Every thread's scratch is held in one list for as long as the thread runs: the pool's threads
// run until the process ends, and their scratch stays reachable (and is freed) from here; a thread
// that ends gives its own back.
std::mutex& ScratchLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}
std::vector<std::unique_ptr<Scratch>>& AllScratch()
{
    static auto* all = new std::vector<std::unique_ptr<Scratch>>;
    return *all;
}
struct ThreadScratch {
    Scratch* mine = nullptr;
    ~ThreadScratch()
    {
        if (!mine)
            return;
        std::lock_guard<std::mutex> g(ScratchLock());
        auto& all = AllScratch();
        all.erase(std::remove_if(all.begin(), all.end(), [this](const auto& s) { return s.get() == mine; }),
                  all.end());
    }
    Scratch& get()
    {
        if (!mine) {
            auto made = std::make_unique<Scratch>();
            mine = made.get();
            std::lock_guard<std::mutex> g(ScratchLock());
            AllScratch().push_back(std::move(made));
        }
        return *mine;
    }
};
thread_local ThreadScratch tScratch;

// The ring, the unfiltered row pair and the ring's row pointers; false when there is no memory.
bool ScratchFor(size_t floats, size_t rows)
{
    Scratch& s = tScratch.get();
    if (s.floatCount < floats) {
        s.floats.reset(new (std::nothrow) float[floats]);
        s.floatCount = s.floats ? floats : 0;
    }
    if (s.rowCount < rows) {
        s.rows.reset(new (std::nothrow) const float*[rows]);
        s.rowCount = s.rows ? rows : 0;
    }
    return s.floatCount >= floats && s.rowCount >= rows;
}

size_t ScratchFloats(const ResizeJob& j) { return size_t(j.ringRows) * j.ringPitch + size_t(j.sourceWidth) * 8; }

// Destination rows [r0, r1): bars zero, picture rows copied or filtered. A band keeps the
// horizontally filtered source rows its outputs need in a ring of its own.
void ResizeRows(void* context, uint32_t r0, uint32_t r1)
{
    ResizeJob& j = *static_cast<ResizeJob*>(context);
    float* ring = nullptr;
    float* row = nullptr;
    const float** rows = nullptr;
    if (j.scaled) {
        if (!ScratchFor(ScratchFloats(j), size_t(j.ringRows))) {
            j.failed.store(true);
            return;
        }
        ring = tScratch.get().floats.get();
        row = ring + size_t(j.ringRows) * j.ringPitch;
        rows = tScratch.get().rows.get();
    }
    int next = -1;  // the next source row to filter
    for (uint32_t Y = r0; Y < r1; ++Y) {
        uint8_t* d = j.dst + size_t(Y) * j.dstRow;
        const int y = int(Y) - j.top;
        if (y < 0 || y >= j.h) {
            std::memset(d, 0, j.dstRow);
            continue;
        }
        std::memset(d, 0, size_t(j.left) * 4);
        const size_t right = size_t(j.left + j.w) * 4;
        std::memset(d + right, 0, j.dstRow - right);
        uint8_t* out = d + size_t(j.left) * 4;
        if (!j.scaled) {
            const uint8_t* s = j.src + size_t(y) * j.srcRow;
            std::memcpy(out, s, size_t(j.w) * 4);
            if (!j.keepAlpha)
                for (int x = 0; x < j.w; ++x) out[4 * x + 3] = 255;
            continue;
        }
        const int f = j.ty->first[size_t(y)], n = j.ty->count[size_t(y)];
        next = std::max(next, f);
        while (next < f + n) {
            // Two rows at a time where two are due: one pass over the weights.
            const bool two = next + 1 < f + n;
            float* const o0 = ring + size_t(next % j.ringRows) * j.ringPitch;
            float* const o1 = two ? ring + size_t((next + 1) % j.ringRows) * j.ringPitch : nullptr;
            const size_t values = size_t(j.sourceWidth) * 4;
            j.k.toFloats(j.src + size_t(next) * j.srcRow, row, values);
            if (two) j.k.toFloats(j.src + size_t(next + 1) * j.srcRow, row + values, values);
            j.k.filter(row, two ? row + values : nullptr, j.tx->starts.data(), j.tx->weights.data(),
                       j.tx->taps, j.tx->groups, o0, o1);
            next += two ? 2 : 1;
        }
        for (int k = 0; k < n; ++k) rows[k] = ring + size_t((f + k) % j.ringRows) * j.ringPitch;
        j.k.blend(rows, j.ty->weights.data() + j.ty->offset[size_t(y)], n, j.keepAlpha, out, size_t(j.w) * 4);
    }
}

// The scalar passes: the reference every vector level matches byte for byte.
bool ResizeScalar(const uint8_t* src, int sourceWidth, int sourceHeight, bool keepAlpha, uint8_t* dst,
                  int destinationWidth, int destinationHeight, int left, int top, int w, int h)
{
    const int channels = keepAlpha ? 4 : 3;
    std::vector<float> tmp;
    Taps tx, ty;
    const bool scaled = w != sourceWidth || h != sourceHeight;
    if (scaled) {
        try {
            tx = MakeTaps(sourceWidth, w);
            ty = MakeTaps(sourceHeight, h);
            tmp.resize(size_t(w) * size_t(sourceHeight) * size_t(channels));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    std::memset(dst, 0, size_t(destinationWidth) * size_t(destinationHeight) * 4);
    const size_t dstRow = size_t(destinationWidth) * 4, srcRow = size_t(sourceWidth) * 4;

    if (!scaled) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = src + size_t(y) * srcRow;
            uint8_t* d = dst + size_t(top + y) * dstRow + size_t(left) * 4;
            for (int x = 0; x < w; ++x) {
                d[4 * x] = s[4 * x];
                d[4 * x + 1] = s[4 * x + 1];
                d[4 * x + 2] = s[4 * x + 2];
                d[4 * x + 3] = keepAlpha ? s[4 * x + 3] : 255;
            }
        }
        return true;
    }
    // Horizontal pass: every source row to w columns.
    for (int y = 0; y < sourceHeight; ++y) {
        const uint8_t* s = src + size_t(y) * srcRow;
        float* t = tmp.data() + size_t(y) * size_t(w) * size_t(channels);
        for (int x = 0; x < w; ++x) {
            const float* wt = tx.weights.data() + tx.offset[size_t(x)];
            const int f = tx.first[size_t(x)], n = tx.count[size_t(x)];
            float acc[4] = {0, 0, 0, 0};
            for (int k = 0; k < n; ++k) {
                const uint8_t* p = s + size_t(f + k) * 4;
                for (int c = 0; c < channels; ++c) acc[c] += wt[k] * float(p[c]);
            }
            for (int c = 0; c < channels; ++c) t[size_t(x) * size_t(channels) + size_t(c)] = acc[c];
        }
    }
    // Vertical pass into the placement rectangle.
    const size_t tmpRow = size_t(w) * size_t(channels);
    for (int y = 0; y < h; ++y) {
        const float* wt = ty.weights.data() + ty.offset[size_t(y)];
        const int f = ty.first[size_t(y)], n = ty.count[size_t(y)];
        uint8_t* d = dst + size_t(top + y) * dstRow + size_t(left) * 4;
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int k = 0; k < n; ++k) {
                const float* p = tmp.data() + size_t(f + k) * tmpRow + size_t(x) * size_t(channels);
                for (int c = 0; c < channels; ++c) acc[c] += wt[k] * p[c];
            }
            d[4 * x] = ToByte(acc[0]);
            d[4 * x + 1] = ToByte(acc[1]);
            d[4 * x + 2] = ToByte(acc[2]);
            d[4 * x + 3] = keepAlpha ? ToByte(acc[3]) : 255;
        }
    }
    return true;
}

}  // namespace

void ImageResizer::calculateImageSizePreservingAspectRatio(int sourceWidth, int sourceHeight, int destinationWidth,
                                                           int destinationHeight, Rect* out)
{
    const float sx = float(destinationWidth) / float(sourceWidth);
    const float sy = float(destinationHeight) / float(sourceHeight);
    const float scale = std::min(sx, sy);
    const float w = float(sourceWidth) * scale;
    const float h = float(sourceHeight) * scale;
    out->width = std::ceil(w);
    out->height = std::ceil(h);
    out->x = std::floor((float(destinationWidth) - w) * 0.5f);
    out->y = std::floor((float(destinationHeight) - h) * 0.5f);
}

bool ImageResizer::resizeImage(const unsigned* source, int sourceWidth, int sourceHeight, bool keepAlpha,
                               unsigned* destination, int destinationWidth, int destinationHeight)
{
    if (!source || !destination || sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 ||
        destinationHeight <= 0)
        return false;
    const uint64_t dstPixels = uint64_t(destinationWidth) * uint64_t(destinationHeight);
    if (dstPixels > (uint64_t(1) << 40) || uint64_t(sourceWidth) * uint64_t(sourceHeight) > (uint64_t(1) << 40))
        return false;

    Rect r;
    calculateImageSizePreservingAspectRatio(sourceWidth, sourceHeight, destinationWidth, destinationHeight, &r);
    // Picture rectangle in destination rows counted from the top, clipped to the destination.
    const int w = std::min(int(r.width), destinationWidth);
    const int h = std::min(int(r.height), destinationHeight);
    const int left = std::max(0, std::min(int(r.x), destinationWidth - w));
    const int top = std::max(0, std::min(destinationHeight - int(r.y) - h, destinationHeight - h));
    const uint8_t* src = reinterpret_cast<const uint8_t*>(source);
    uint8_t* dst = reinterpret_cast<uint8_t*>(destination);
    if (w <= 0 || h <= 0) {
        std::memset(dst, 0, size_t(dstPixels) * 4);
        return true;
    }

    const ResizeKernels k = KernelsFor(Vyn::PixelConversion::ActiveSimdLevel());
    if (!k.filter)
        return ResizeScalar(src, sourceWidth, sourceHeight, keepAlpha, dst, destinationWidth, destinationHeight, left,
                            top, w, h);

    const bool scaled = w != sourceWidth || h != sourceHeight;
    std::shared_ptr<const Filters> filters;
    int ringRows = 0;
    size_t ringPitch = 0;
    if (scaled) {
        try {
            filters = FiltersFor(sourceWidth, w, sourceHeight, h, k.lanes);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (int c : filters->ty.count) ringRows = std::max(ringRows, c);
        ringPitch = filters->tx.groups * k.lanes;
    }
    ResizeJob job{k, src, size_t(sourceWidth) * 4, sourceWidth, dst, size_t(destinationWidth) * 4, left, top, w, h,
                  keepAlpha, scaled, scaled ? &filters->ty : nullptr, scaled ? &filters->tx : nullptr, ringRows,
                  ringPitch};
    // The caller's own scratch proves it can exist before any byte is written; a band whose
    // scratch could not be had elsewhere is done again here.
    if (scaled && !ScratchFor(ScratchFloats(job), size_t(ringRows))) return false;
    const uint64_t work = uint64_t(destinationWidth) * 4 +
                          (scaled ? uint64_t(sourceWidth) * 4 * uint64_t(sourceHeight / uint32_t(h) + 1) : 0);
    Vyn::PixelConversion::RunInBands(uint32_t(destinationHeight), work, &ResizeRows, &job);
    if (job.failed.load()) {
        job.failed.store(false);
        ResizeRows(&job, 0, uint32_t(destinationHeight));
        if (job.failed.load()) return false;
    }
    return true;
}

#endif  // HWY_ONCE
