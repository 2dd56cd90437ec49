/*
 * Does the component arithmetic, the Rec.709 conversions and the mapping between a category's
 * working range and 0..1. Both conversions share the luma weights, and the three category methods
 * take their bounds from categoryRange. Only toYCbCr and getClampedForCategory limit their
 * results, so a round trip through Y'CbCr can lose out-of-range colour.
 */
#include "ColourRGBY.h"

#include <algorithm>
#include <tuple>

namespace {

// The weights add up to 1, so a grey with r = g = b has that value as its luma.
constexpr double kKr = 0.2126;
constexpr double kKg = 0.7152;
constexpr double kKb = 0.0722;

// NaN fails both comparisons and is returned unchanged.
double clampTo(double v, double lo, double hi) { return v > hi ? hi : v < lo ? lo : v; }

} // namespace

void ColourRGBY::set(double r_, double g_, double b_, double y_)
{
    r = r_;
    g = g_;
    b = b_;
    y = y_;
}

void ColourRGBY::set(const ColourYCbCr& c)
{
    const double l = (c.y - 16) / 219;
    // The factors 0.7874 and 0.9278 are 1 - kKr and 1 - kKb.
    r = l + (c.cr - 128) / 224 * 2 * 0.7874;
    b = l + (c.cb - 128) / 224 * 2 * 0.9278;
    // Solved from the luma equation, so r and b must be set first.
    g = (l - kKr * r - kKb * b) / kKg;
}

void ColourRGBY::setRGB(const ColourRGBY& o)
{
    r = o.r;
    g = o.g;
    b = o.b;
}

ColourRGBY& ColourRGBY::operator+=(double v)
{
    r += v;
    g += v;
    b += v;
    y += v;
    return *this;
}

ColourRGBY& ColourRGBY::operator+=(const ColourRGBY& o)
{
    r += o.r;
    g += o.g;
    b += o.b;
    y += o.y;
    return *this;
}

ColourRGBY& ColourRGBY::operator-=(const ColourRGBY& o)
{
    r -= o.r;
    g -= o.g;
    b -= o.b;
    y -= o.y;
    return *this;
}

ColourRGBY& ColourRGBY::operator/=(double v)
{
    r /= v;
    g /= v;
    b /= v;
    y /= v;
    return *this;
}

bool ColourRGBY::operator<(const ColourRGBY& o) const
{
    return std::tie(r, g, b, y) < std::tie(o.r, o.g, o.b, o.y);
}

ColourYCbCr ColourRGBY::toYCbCr() const
{
    const double l = kKr * r + kKg * g + kKb * b;
    return ColourYCbCr(clampTo(l * 219 + 16, 16, 235), clampTo((b - l) / 0.9278 * 0.5 * 224 + 128, 16, 240),
                       clampTo((r - l) / 0.7874 * 0.5 * 224 + 128, 16, 240));
}

void ColourRGBY::categoryRange(int category, double& lo, double& hi)
{
    static const double kRanges[4][2] = {{-2, 2}, {-4, 4}, {0, 16}, {-175, 225}};
    if (category < 0 || category > 3) {
        lo = 0;
        hi = 1;
        return;
    }
    lo = kRanges[category][0];
    hi = kRanges[category][1];
}

ColourRGBY ColourRGBY::getNormalisedForCategory(int category) const
{
    double lo, hi;
    categoryRange(category, lo, hi);
    // For lift, -2 gives 0, 0 gives 0.5 and 2 gives 1; values outside the range land outside 0..1.
    auto f = [&](double v) { return (v - lo) / (hi - lo); };
    return ColourRGBY(f(r), f(g), f(b), f(y));
}

ColourRGBY ColourRGBY::getScaledForCategory(int category) const
{
    double lo, hi;
    categoryRange(category, lo, hi);
    auto f = [&](double v) { return v * (hi - lo) + lo; };
    return ColourRGBY(f(r), f(g), f(b), f(y));
}

ColourRGBY ColourRGBY::getClampedForCategory(int category) const
{
    double lo, hi;
    categoryRange(category, lo, hi);
    return ColourRGBY(clampTo(r, lo, hi), clampTo(g, lo, hi), clampTo(b, lo, hi), clampTo(y, lo, hi));
}

void registerColourMetaTypes()
{
    qRegisterMetaType<ColourRGBY>("ColourRGBY");
    qRegisterMetaType<ColourYCbCr>("ColourYCbCr");
}
