/*
 * Computes the mappings in both directions. The linear form stores a slope and an intercept for
 * each direction, and the other curves are built from it: the exponential one chains two lines
 * around a logarithm, the table picks a segment and interpolates, and the VU taper joins an
 * exponential part to a linear one at a break point. Ranges must be set before converting; setX
 * and setY then keep the stored pair in step through the virtual toY and toX.
 */
#include "Conversions.h"

#include <algorithm>
#include <cmath>

void Conversion::setRange(double xLow, double xHigh, double yLow, double yHigh)
{
    m_xLow = xLow;
    m_xHigh = xHigh;
    m_yLow = yLow;
    m_yHigh = yHigh;
}

// The value is stored as given, even where toY clamps, so x may lie outside the range while y does
// not.
void Conversion::setX(double x)
{
    m_x = x;
    m_y = toY(x);
}

void Conversion::setY(double y)
{
    m_y = y;
    m_x = toX(y);
}

// ---- linear -------------------------------------------------------------------------------------

LinearConversion::LinearConversion() = default;

LinearConversion::LinearConversion(double xLow, double xHigh, double yLow, double yHigh)
{
    // Qualified because a constructor does not dispatch to a derived override anyway.
    LinearConversion::setRange(xLow, xHigh, yLow, yHigh);
}

// Solves the line for both directions at once. Both ranges need a width, since each slope divides
// by one of them. For x -20 to 6 and y 43.5 to 100, m_yPerX is 56.5 / 26, about 2.17, so x = 0
// gives about 86.96.
void LinearConversion::setRange(double xLow, double xHigh, double yLow, double yHigh)
{
    Conversion::setRange(xLow, xHigh, yLow, yHigh);
    m_xPerY = (xHigh - xLow) / (yHigh - yLow);
    m_xAtY0 = xLow - m_xPerY * yLow;
    m_yPerX = (yHigh - yLow) / (xHigh - xLow);
    m_yAtX0 = yLow - m_yPerX * xLow;
}

// ---- exponential --------------------------------------------------------------------------------

namespace {
// Keeps v within [lo, hi]; NaN becomes lo.
double clampTo(double v, double lo, double hi)
{
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}
} // namespace

ExponentialConversion::ExponentialConversion(bool reverse) : m_reverse(reverse) {}

double ExponentialConversion::customExp(double v) { return std::exp(v) - 20.0; }
double ExponentialConversion::customLog(double v) { return std::log(v + 20.0); }

// u runs between 1 and the width of the x range, so u + 20 stays positive and the logarithm is
// defined. Reversing swaps the ends of u, which moves the steep part of the curve to xHigh. The
// minima and maxima are kept apart so that clamping also works for descending ranges.
void ExponentialConversion::setRange(double xLow, double xHigh, double yLow, double yHigh)
{
    Conversion::setRange(xLow, xHigh, yLow, yHigh);
    const double span = std::fabs(xHigh - xLow);
    const double u0 = m_reverse ? span : 1.0;
    const double u1 = m_reverse ? 1.0 : span;
    m_xToU.setRange(xLow, xHigh, u0, u1);
    m_logUToY.setRange(customLog(u0), customLog(u1), yLow, yHigh);
    m_minX = std::min(xLow, xHigh);
    m_maxX = std::max(xLow, xHigh);
    m_minY = std::min(yLow, yHigh);
    m_maxY = std::max(yLow, yHigh);
}

double ExponentialConversion::toY(double x) const
{
    const double u = m_xToU.toY(clampTo(x, m_minX, m_maxX));
    return clampTo(m_logUToY.toY(customLog(u)), m_minY, m_maxY);
}

// Undoes toY step by step in reverse order: y to ln(u + 20), to u, to x.
double ExponentialConversion::toX(double y) const
{
    const double u = customExp(m_logUToY.toX(clampTo(y, m_minY, m_maxY)));
    return clampTo(m_xToU.toX(u), m_minX, m_maxX);
}

// ---- piecewise linear ---------------------------------------------------------------------------

double AudioMeterConversion::toY(double x) const
{
    if (!(x >= m_xLow)) // below the range, and NaN
        return m_yLow;
    // Writing i + 1 < size avoids an unsigned wrap on an empty table, which then gives yHigh for
    // any x from xLow up.
    for (size_t i = 0; i + 1 < m_points.size(); ++i) {
        const ReferencePoint& a = m_points[i];
        const ReferencePoint& b = m_points[i + 1];
        // Half-open, so a shared point belongs to the upper segment and a segment without width is
        // never chosen.
        if (a.x <= x && x < b.x)
            return LinearConversion(a.x, b.x, a.y, b.y).toY(x);
    }
    return m_yHigh;
}

double AudioMeterConversion::toX(double y) const
{
    if (!(y >= m_yLow))
        return m_xLow;
    for (size_t i = 0; i + 1 < m_points.size(); ++i) {
        const ReferencePoint& a = m_points[i];
        const ReferencePoint& b = m_points[i + 1];
        if (a.y <= y && y < b.y)
            return LinearConversion(a.x, b.x, a.y, b.y).toX(y);
    }
    return m_xHigh;
}

PeakProgrammeMeterConversion::PeakProgrammeMeterConversion()
{
    // The range must match the first and last points, as the lookups fall back on its ends. With
    // this table -25 lies midway between -30 and -20 and gives 0.4.
    Conversion::setRange(-60, 0, 0, 1);
    m_points = {{-60, 0}, {-40, 0.15}, {-30, 0.3}, {-20, 0.5}, {0, 1}};
}

// ---- VU taper -----------------------------------------------------------------------------------

VULevelConversion::VULevelConversion() = default;

void VULevelConversion::setRange(double, double, double, double) {}

void VULevelConversion::setup(double xLow, double xBreak, double xHigh, double yLow, double yBreak, double yHigh)
{
    // Calls the base directly, because this class's own setRange ignores its arguments.
    Conversion::setRange(xLow, xHigh, yLow, yHigh);
    m_xBreak = xBreak;
    m_yBreak = yBreak;
    m_x = xLow;
    m_y = yLow;
    m_upper.setRange(xBreak, xHigh, yBreak, yHigh);
    // One unit below xLow, so that xLow itself is not the curve's flat end.
    m_lower.setRange(std::trunc(xLow - 1.0), xBreak, yLow, yBreak);
}

// The ends of the lower curve are bypassed: with -60, -20 and 0, 43.5 the curve starts at -61, so
// just above -60 it already gives about 0.67, while -60 itself gives exactly 0. NaN fails both
// comparisons and gives yLow.
double VULevelConversion::toY(double x) const
{
    if (x >= m_xBreak)
        return m_upper.toY(x);
    if (x > m_xLow)
        return m_lower.toY(x);
    return m_yLow;
}

double VULevelConversion::toX(double y) const
{
    if (y >= m_yBreak)
        return m_upper.toX(y);
    if (y > m_yLow)
        return m_lower.toX(y);
    return _PPMLevel_Min;
}

VUFaderConversion::VUFaderConversion() { setup(-60, -20, 6, 0, 43.5, 100); }
VeltrixVUFaderConversion::VeltrixVUFaderConversion() { setup(-100, -20, 10, 0, 33, 100); }
VeltrixInputGainConversion::VeltrixInputGainConversion() { setup(-100, -20, 6, 0, 33, 100); }
