// A media time or duration with its timescale (ticks per second). Plain value type; the library's
// default timescale is 120000. Ordered so that it can key a map: equal timescales compare values,
// otherwise the right side is brought into the left side's timescale (double, truncated).
#pragma once

#include <cstdint>

namespace MediaLib {

constexpr long long kDefaultTimescale = 120000;

template <typename T>
struct MediaTimeBase {
    T value = 0;
    T timescale = static_cast<T>(kDefaultTimescale);

    MediaTimeBase() = default;
    MediaTimeBase(T v, T scale) : value(v), timescale(scale) {}

    // The value in another timescale, in double precision and truncated toward zero.
    T in(T otherScale) const
    {
        if (otherScale == timescale || timescale == 0)
            return otherScale == timescale ? value : 0;
        return static_cast<T>(static_cast<double>(value) * static_cast<double>(otherScale)
                              / static_cast<double>(timescale));
    }
    MediaTimeBase rescaled(T otherScale) const { return MediaTimeBase(in(otherScale), otherScale); }

    friend bool operator<(const MediaTimeBase& a, const MediaTimeBase& b)
    {
        if (a.timescale == b.timescale)
            return a.value < b.value;
        return a.value < b.in(a.timescale);
    }
    friend bool operator>(const MediaTimeBase& a, const MediaTimeBase& b) { return b < a; }
    friend bool operator<=(const MediaTimeBase& a, const MediaTimeBase& b) { return !(b < a); }
    friend bool operator>=(const MediaTimeBase& a, const MediaTimeBase& b) { return !(a < b); }
    // Same time and same timescale.
    friend bool operator==(const MediaTimeBase& a, const MediaTimeBase& b)
    {
        return a.value == b.value && a.timescale == b.timescale;
    }
    friend bool operator!=(const MediaTimeBase& a, const MediaTimeBase& b) { return !(a == b); }
};

using MediaTime = MediaTimeBase<long long>;

} // namespace MediaLib
