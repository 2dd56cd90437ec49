// Our own per-pixel form of the still road for the checks: 8-bit BGRA to big-endian "ay10" words
// (studio levels, chroma of each pixel pair from the even pixel filtered with its neighbours,
// Cb in the even word and Cr in the odd one) and the premultiply rule. Header-only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace stillref {

// Published full-range-RGB to studio-YUV matrices (rows Y, Cb, Cr; columns R, G, B).
struct Matrix {
    float m[3][3];
};
inline const Matrix& Rec709()
{
    static const Matrix m = {{{0.18258588f, 0.614230573f, 0.0620070584f},
                              {-0.100654118f, -0.338548243f, 0.439202338f},
                              {0.43921569f, -0.398942173f, -0.0402735211f}}};
    return m;
}
inline const Matrix& Rec601()
{
    static const Matrix m = {{{0.256788224f, 0.50412941f, 0.0979058817f},
                              {-0.148232937f, -0.290969431f, 0.439202338f},
                              {0.439202338f, -0.367748231f, -0.0714541152f}}};
    return m;
}

inline uint32_t BE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// BGRA bytes (w x h) to the frame bytes the switcher keeps.
inline std::vector<uint8_t> ToAy10(const std::vector<uint8_t>& bgra, int w, int h, const Matrix& m)
{
    int32_t q[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            q[i][j] = int32_t(std::trunc(m.m[i][j] * 32768.0f + 0.5f));
    auto at = [&](int x, int y, int c) { return int(bgra[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)]); };
    auto avg = [](int a, int b) { return (a + b + 1) >> 1; };
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int b = at(x, y, 0), g = at(x, y, 1), r = at(x, y, 2), a = at(x, y, 3);
            const int e = x & ~1;
            const int l = e == 0 ? 0 : e - 1;
            int f[3]; // filtered R, G, B of the pair
            for (int c = 0; c < 3; ++c) {
                const int lane = 2 - c;
                f[c] = avg(at(e, y, lane), avg(at(l, y, lane), at(e + 1, y, lane)));
            }
            const int64_t yy = 64 + ((int64_t(q[0][0]) * 4 * r + int64_t(q[0][1]) * 4 * g + int64_t(q[0][2]) * 4 * b) >> 15);
            const int* row = q[(x & 1) ? 2 : 1];
            const int64_t cc = 512 + ((int64_t(row[0]) * 4 * f[0] + int64_t(row[1]) * 4 * f[1] + int64_t(row[2]) * 4 * f[2]) >> 15);
            const uint32_t aa = uint32_t(64 + ((int64_t(4) * a * 56119) >> 16));
            const uint32_t word = aa << 20 | uint32_t(std::clamp<int64_t>(cc, 0, 1023)) << 10 |
                                  uint32_t(std::clamp<int64_t>(yy, 0, 1023));
            uint8_t* p = &out[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(word >> 24);
            p[1] = uint8_t(word >> 16);
            p[2] = uint8_t(word >> 8);
            p[3] = uint8_t(word);
        }
    return out;
}

// Colour times alpha in place; both chroma samples of a pair use the even pixel's alpha. Alpha
// runs from 64 (transparent) to 937, the conversion's alpha for 255 (opaque; above it as well).
inline void Premultiply(std::vector<uint8_t>& frame)
{
    auto scale = [](uint32_t w) { return std::min(1.0, (double(w >> 20) - 64) / 873); };
    for (size_t i = 0; i + 8 <= frame.size(); i += 8) {
        uint32_t w[2] = {BE32(&frame[i]), BE32(&frame[i + 4])};
        const double a0 = scale(w[0]);
        for (int k = 0; k < 2; ++k) {
            const double a = scale(w[k]);
            int y = int((double(w[k] & 0x3FF) - 64) / 876 * a * 876 + 64 + 0.5);
            int c = int(((((double((w[k] >> 10) & 0x3FF) - 64) / 896) - 0.5) * a0 + 0.5) * 896 + 64 + 0.5);
            y = std::clamp(y, 64, 940);
            c = std::clamp(c, 64, 960);
            w[k] = (w[k] & 0xFFF00000u) | uint32_t(c) << 10 | uint32_t(y);
            for (int b = 0; b < 4; ++b)
                frame[i + 4 * size_t(k) + size_t(b)] = uint8_t(w[k] >> (24 - 8 * b));
        }
    }
}

} // namespace stillref
