/*
 * Turns gains into text and back, and holds the limits and roundings that go with them. Minus
 * infinity and NaN are sorted out before any arithmetic, so the number paths see ordinary values.
 */
#include "AudioGainText.h"

#include "NumberText.h"

#include <QLocale>
#include <QtGlobal>

#include <cmath>
#include <limits>

namespace AudioGain {

namespace {
constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
}

QString text(double gain)
{
    if (gain == kMinusInfinity)
        return QStringLiteral("-inf");
    const QString number = QLocale().toString(gain, 'f', 2);
    return gain >= 0 ? QLatin1Char('+') + number : number;
}

bool holdsNoNumber(const QString& text) { return NumberText::holdsNoNumber(text); }

double read(const QString& text, bool* ok)
{
    if (ok)
        *ok = true;
    if (text.trimmed() == QLatin1String("-inf"))
        return kMinusInfinity;
    return NumberText::read(text, ok);
}

double clampClassic(double gain)
{
    // Exactly -60 stays a number; -60.01 becomes minus infinity.
    if (std::isnan(gain) || gain < -60)
        return kMinusInfinity;
    return gain > 6 ? 6.0 : gain;
}

double roundToFifth(double gain)
{
    if (gain == kMinusInfinity || std::isnan(gain))
        return gain;
    // Adding half a step away from zero before truncating rounds both signs alike: 1.13 gives
    // 6.15, so 6 and 1.2; -0.3 gives -2, so -0.4.
    return std::trunc(gain * 5 + (gain >= 0 ? 0.5 : -0.5)) / 5;
}

QString numberPattern(bool withMinusInfinity, int fractionDigits)
{
    // A text without a number (empty, a sign, a lone mark) is taken too: its field shows its value
    // again and sends nothing.
    QString p = QStringLiteral("([-+]?((") + NumberText::unsignedPattern(fractionDigits) + QStringLiteral(")|[.,])?)");
    if (withMinusInfinity)
        p += QStringLiteral("|(-inf)");
    return p;
}

int positionFor(double value, int low, int high)
{
    // Testing the bounds first keeps huge or infinite values away from qRound, whose int result
    // could not hold them.
    if (std::isnan(value) || value <= low)
        return low;
    if (value >= high)
        return high;
    return qRound(value);
}

bool sameHundredths(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return false;
    // Beyond 1e12 the values are compared directly, since scaling by 100 could leave the range of
    // llround; infinities match by sign here. Below it, 0.996 and 1.004 both become 100 and count
    // as the same.
    if (std::isinf(a) || std::isinf(b) || std::abs(a) > 1e12 || std::abs(b) > 1e12)
        return a == b;
    return std::llround(a * 100) == std::llround(b * 100);
}

} // namespace AudioGain
