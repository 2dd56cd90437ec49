/*
 * Produces test pictures, tones and time codes as pure functions of their arguments, so the same
 * frame number gives the same bytes. drawFrame checks its arguments, then writes the moving bars
 * from the second row down and the frame number into the first; readFrameNumber undoes that first
 * row. The two share cellWidth, the bit order and the pixel layouts in putPixel and level, which
 * have to change together.
 */
#include "SimMediaGenerator.h"

#include <cmath>
#include <cstring>

namespace simmedia {

namespace {

constexpr uint32_t k2vuy = 0x32767579;
constexpr uint32_t kARGB = 32;
constexpr uint32_t kBGRA = 0x42475241;

struct RGB {
    uint8_t r, g, b;
};

// White, yellow, cyan, green, magenta, red, blue, black at 75 %.
const RGB kBars[8] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                      {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {16, 16, 16}};

void toYCbCr(RGB c, uint8_t& y, uint8_t& cb, uint8_t& cr)
{
    // BT.709, video range.
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double yy = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    y = uint8_t(std::lround(16 + 219 * yy));
    cb = uint8_t(std::lround(128 + 224 * (b - yy) / 1.8556));
    cr = uint8_t(std::lround(128 + 224 * (r - yy) / 1.5748));
}

// The division rounds down: 1920 gives 30 and 64 whole cells, while 100 gives 1 and leaves columns
// 64 to 99 without a bit.
uint32_t cellWidth(uint32_t width) { return width >= 64 ? width / 64 : 1; }

void putPixel(uint8_t* row, uint32_t format, uint32_t x, RGB c)
{
    if (format == kARGB) {
        uint8_t* p = row + size_t(x) * 4;
        p[0] = 255, p[1] = c.r, p[2] = c.g, p[3] = c.b;
    } else if (format == kBGRA) {
        uint8_t* p = row + size_t(x) * 4;
        p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 255;
    } else {
        uint8_t y, cb, cr;
        toYCbCr(c, y, cb, cr);
        // Two neighbouring pixels share one four-byte group; each writes the chroma, so drawn left
        // to right the odd pixel's chroma stays.
        uint8_t* p = row + size_t(x / 2) * 4;
        p[0] = cb, p[2] = cr;
        p[(x & 1) ? 3 : 1] = y;
    }
}

// The light level of pixel x in the first row, 0 to 255 whatever the format.
int level(const uint8_t* row, uint32_t format, uint32_t x)
{
    if (format == kARGB)
        return row[size_t(x) * 4 + 2];
    if (format == kBGRA)
        return row[size_t(x) * 4 + 1];
    const int y = row[size_t(x / 2) * 4 + ((x & 1) ? 3 : 1)];
    return (y - 16) * 255 / 219;
}

bool drawn(uint32_t format) { return format == k2vuy || format == kARGB || format == kBGRA; }

} // namespace

size_t rowBytes(uint32_t pixelFormat, uint32_t width)
{
    if (pixelFormat == kARGB || pixelFormat == kBGRA)
        return size_t(width) * 4;
    if (pixelFormat == k2vuy)
        return (size_t(width) + 1) / 2 * 4;
    return 0;
}

int barAt(uint32_t width, uint32_t x, uint64_t frame)
{
    if (width == 0)
        return 0;
    // Adding width first keeps the unsigned subtraction from wrapping. At width 1920, column 0 of
    // frame 1 becomes 1916, and 1916 * 8 / 1920 is 7: the last bar comes back in at the left.
    const uint64_t shifted = (uint64_t(x) + width - (frame * kBarStep) % width) % width;
    return int(shifted * 8 / width);
}

bool drawFrame(void* buffer, size_t size, uint32_t pixelFormat, uint32_t width, uint32_t height, size_t rb,
               uint64_t frame)
{
    // The rb test comes before the division, as it rules out a zero rb; dividing size avoids the
    // overflow that height * rb could have.
    if (!drawn(pixelFormat) || !buffer || width == 0 || height == 0 || rb < rowBytes(pixelFormat, width)
        || size / rb < height)
        return false;
    auto* base = static_cast<uint8_t*>(buffer);
    for (uint32_t y = 1; y < height; ++y) {
        uint8_t* row = base + size_t(y) * rb;
        for (uint32_t x = 0; x < width; ++x)
            putPixel(row, pixelFormat, x, kBars[barAt(width, x, frame)]);
    }
    const uint32_t cell = cellWidth(width);
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t bit = x / cell;
        // Columns past the 64th cell stay black, and the test on bit keeps the shift count within
        // 0 to 63.
        const bool one = bit < 64 && ((frame >> (63 - bit)) & 1);
        putPixel(base, pixelFormat, x, one ? RGB{255, 255, 255} : RGB{0, 0, 0});
    }
    return true;
}

bool readFrameNumber(const void* buffer, size_t size, uint32_t pixelFormat, uint32_t width, uint64_t& frame)
{
    if (!drawn(pixelFormat) || !buffer || width < 64 || size < rowBytes(pixelFormat, width))
        return false;
    const auto* row = static_cast<const uint8_t*>(buffer);
    const uint32_t cell = cellWidth(width);
    uint64_t n = 0;
    for (uint32_t bit = 0; bit < 64; ++bit) {
        const int l = level(row, pixelFormat, bit * cell + cell / 2);
        // A level from 65 to 191 is taken as no bit at all, and frame keeps its old value.
        if (l > 64 && l < 192)
            return false;
        n = (n << 1) | (l >= 192 ? 1 : 0);
    }
    frame = n;
    return true;
}

double toneHz(uint32_t channel) { return (channel + 1) * kBaseToneHz; }

namespace {
template <typename T>
void fill(T* out, size_t frames, uint32_t channels, uint32_t rate, uint64_t start, double fullScale)
{
    if (!out || rate == 0)
        return;
    const double twoPi = 6.283185307179586;
    for (size_t i = 0; i < frames; ++i) {
        // The phase comes from the absolute sample position, not a running sum, so packets join
        // without a step when start goes on where the last one ended.
        const double s = double(start + i);
        for (uint32_t c = 0; c < channels; ++c)
            out[i * channels + c] = T(std::lround(0.5 * fullScale * std::sin(twoPi * toneHz(c) * s / rate)));
    }
}
} // namespace

void fillAudio16(int16_t* out, size_t frames, uint32_t channels, uint32_t rate, uint64_t start)
{
    fill(out, frames, channels, rate, start, 32767.0);
}

void fillAudio32(int32_t* out, size_t frames, uint32_t channels, uint32_t rate, uint64_t start)
{
    fill(out, frames, channels, rate, start, 2147483647.0);
}

uint32_t timecodeBCD(int hours, int minutes, int seconds, int frames, uint64_t n, int fps, bool drop)
{
    if (fps <= 0)
        return 0;
    drop = drop && (fps == 30 || fps == 60);
    const int64_t dropPerMinute = drop ? fps / 15 : 0; // 2 at 30, 4 at 60
    const int64_t perMinute = int64_t(fps) * 60 - dropPerMinute;
    // Every tenth minute skips no numbers, so its share is added back: at 30 that is 1798 a minute
    // but 17982 in ten.
    const int64_t perTenMinutes = perMinute * 10 + dropPerMinute;
    const int64_t perDay = perTenMinutes * 6 * 24;
    // Start as a frame count in the same numbering.
    const int64_t totalMinutes = int64_t(hours) * 60 + minutes;
    int64_t startCount = (int64_t(totalMinutes) * 60 + seconds) * fps + frames;
    if (drop)
        startCount -= dropPerMinute * (totalMinutes - totalMinutes / 10);
    // n is reduced to one day first, which keeps the sum small; the count wraps at midnight.
    int64_t count = (startCount + int64_t(n % uint64_t(perDay))) % perDay;
    // Puts the skipped numbers back in. At 30, count 1799 stays 00:00:59:29, while 1800 gains 2
    // and becomes 00:01:00:02.
    if (drop) {
        const int64_t tens = count / perTenMinutes;
        int64_t rest = count % perTenMinutes;
        count += dropPerMinute * 9 * tens;
        if (rest > dropPerMinute)
            count += dropPerMinute * ((rest - dropPerMinute) / perMinute);
    }
    const int ff = int(count % fps);
    const int64_t secs = count / fps;
    const int ss = int(secs % 60), mm = int(secs / 60 % 60), hh = int(secs / 3600 % 24);
    const auto bcd = [](int v) { return uint32_t((v / 10) << 4 | (v % 10)); };
    return bcd(hh) << 24 | bcd(mm) << 16 | bcd(ss) << 8 | bcd(ff);
}

} // namespace simmedia
