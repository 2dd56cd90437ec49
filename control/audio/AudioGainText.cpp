#include "AudioGainText.h"

#include <QLocale>
#include <QRegularExpression>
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

double read(const QString& text)
{
    const QString t = text.trimmed();
    if (t == QLatin1String("-inf"))
        return kMinusInfinity;
    QString plain = t;
    if (plain.startsWith(QLatin1Char('+')))
        plain.remove(0, 1);
    QLocale locale;
    const QChar point = locale.decimalPoint();
    const QChar group = locale.groupSeparator();
    // The locale's group separators count only where they group digits in threes ("4,000" and
    // the locale's own "4,000.00" in English); otherwise a comma or a full stop is the decimal
    // point, so "3,5" is 3.5 and never 35.
    const QRegularExpression grouped(QStringLiteral("^-?[0-9]{1,3}(%1[0-9]{3})+(%2[0-9]*)?$")
                                         .arg(QRegularExpression::escape(group), QRegularExpression::escape(point)));
    if (grouped.match(plain).hasMatch())
        plain.remove(group);
    else
        plain.replace(point == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(','), point);
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = locale.toDouble(plain, &ok);
    return ok && !std::isnan(v) ? v : 0.0;
}

double clampClassic(double gain)
{
    if (std::isnan(gain) || gain < -60)
        return kMinusInfinity;
    return gain > 6 ? 6.0 : gain;
}

double roundToFifth(double gain)
{
    if (gain == kMinusInfinity || std::isnan(gain))
        return gain;
    return std::trunc(gain * 5 + (gain >= 0 ? 0.5 : -0.5)) / 5;
}

QString unsignedNumberPattern()
{
    // A comma and a full stop both stand for the decimal point (read() takes either).
    return QStringLiteral("[0-9]{1,}([.,][0-9]{1,})?");
}

QString numberPattern(bool withMinusInfinity)
{
    QString p = QStringLiteral("([-+]?") + unsignedNumberPattern() + QStringLiteral(")");
    if (withMinusInfinity)
        p += QStringLiteral("|(-inf)");
    return p;
}

int positionFor(double value, int low, int high)
{
    if (std::isnan(value) || value <= low)
        return low;
    if (value >= high)
        return high;
    return qRound(value);
}

} // namespace AudioGain
