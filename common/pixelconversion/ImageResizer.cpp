#include "ImageResizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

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

    const int channels = keepAlpha ? 4 : 3;
    std::vector<float> tmp;
    Taps tx, ty;
    const bool scaled = w != sourceWidth || h != sourceHeight;
    if (scaled && w > 0 && h > 0) {
        try {
            tx = MakeTaps(sourceWidth, w);
            ty = MakeTaps(sourceHeight, h);
            tmp.resize(size_t(w) * size_t(sourceHeight) * size_t(channels));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    std::memset(destination, 0, size_t(dstPixels) * 4);
    if (w <= 0 || h <= 0) return true;
    const uint8_t* src = reinterpret_cast<const uint8_t*>(source);
    uint8_t* dst = reinterpret_cast<uint8_t*>(destination);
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
