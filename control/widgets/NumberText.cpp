#include "NumberText.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace NumberText {

double read(const QString& text, bool* ok, int* fractionDigits)
{
    QString plain = text.trimmed();
    if (plain.startsWith(QLatin1Char('+')))
        plain.remove(0, 1);
    QLocale locale;
    const QChar point = locale.decimalPoint();
    const QChar group = locale.groupSeparator();
    const QRegularExpression grouped(QStringLiteral("^-?[0-9]{1,3}(%1[0-9]{3})+(%2[0-9]*)?$")
                                         .arg(QRegularExpression::escape(group), QRegularExpression::escape(point)));
    const bool writtenAsTheLocaleGroups =
        grouped.match(plain).hasMatch() && (plain.contains(point) || plain.count(group) > 1);
    if (writtenAsTheLocaleGroups)
        plain.remove(group);
    else
        plain.replace(point == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(','), point);
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool read = false;
    const double v = locale.toDouble(plain, &read);
    read = read && !std::isnan(v);
    if (ok)
        *ok = read;
    if (fractionDigits) {
        const int at = read ? plain.indexOf(point) : -1;
        int digits = at < 0 ? -1 : 0;
        for (int i = at + 1; at >= 0 && i < plain.size() && plain.at(i).isDigit(); ++i)
            ++digits;
        *fractionDigits = digits;
    }
    return read ? v : 0.0;
}

QString unsignedPattern() { return QStringLiteral("[0-9]{1,}([.,][0-9]{1,})?"); }

} // namespace NumberText
