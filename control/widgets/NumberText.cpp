/*
 * Reads typed number texts and judges them while they are being typed. Reading rewrites a text to
 * the locale's own form for QLocale to parse; judging peels off a power of ten, settles whole
 * numbers and passes a mantissa with a mark on to a second check. Both use the same test for
 * grouped digits. The default locale is looked up anew in each call.
 */
#include "NumberText.h"

#include <QLocale>
#include <QRegExp>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace NumberText {

namespace {

bool isMark(QChar c) { return c == QLatin1Char(',') || c == QLatin1Char('.'); }

// The text without surrounding spaces and one leading sign.
QString unsignedPart(const QString& text)
{
    QString s = text.trimmed();
    if (s.startsWith(QLatin1Char('+')) || s.startsWith(QLatin1Char('-')))
        s.remove(0, 1);
    return s;
}

QString escaped(QChar c) { return QRegularExpression::escape(QString(c)); }

// A number grouped as the locale writes long numbers, with its decimal point or several groups.
bool writtenAsTheLocaleGroups(const QString& unsignedText, const QLocale& locale)
{
    const QChar point = locale.decimalPoint();
    const QChar group = locale.groupSeparator();
    const QRegularExpression grouped(
        QStringLiteral("^[0-9]{1,3}(%1[0-9]{3})+(%2[0-9]*)?$").arg(escaped(group), escaped(point)));
    // One group without a decimal point is not enough: in English "1,250" matches the pattern but
    // has a single comma, so it is read as 1.25, while "1,250,000" counts as grouped.
    return grouped.match(unsignedText).hasMatch() && (unsignedText.contains(point) || unsignedText.count(group) > 1);
}

} // namespace

double read(const QString& text, bool* ok, int* fractionDigits)
{
    QString plain = text.trimmed();
    if (plain.startsWith(QLatin1Char('+')))
        plain.remove(0, 1);
    // ",5" and "-,5" are 0,5 and -0,5.
    const int first = plain.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (plain.size() > first + 1 && isMark(plain.at(first)) && plain.at(first + 1).isDigit())
        plain.insert(first, QLatin1Char('0'));
    QLocale locale;
    const QChar point = locale.decimalPoint();
    const QChar group = locale.groupSeparator();
    // In English "1,250.5" becomes "1250.5" and "3,5" becomes "3.5"; "1.250,5" is not grouped the
    // English way, so it turns into "1.250.5" and fails to parse.
    if (writtenAsTheLocaleGroups(unsignedPart(plain), locale))
        plain.remove(group);
    else
        plain.replace(point == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(','), point);
    // A group separator that is neither comma nor full stop, such as a space, can survive the step
    // above; the parser has to refuse it, not skip it.
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool read = false;
    const double v = locale.toDouble(plain, &read);
    read = read && !std::isnan(v);
    if (ok)
        *ok = read;
    // Counted in the rewritten text, where the locale's point is the only mark to look for, up to
    // the first non-digit: "2,50e3" gives 2.
    if (fractionDigits) {
        const int at = read ? plain.indexOf(point) : -1;
        int digits = at < 0 ? -1 : 0;
        for (int i = at + 1; at >= 0 && i < plain.size() && plain.at(i).isDigit(); ++i)
            ++digits;
        *fractionDigits = digits;
    }
    return read ? v : 0.0;
}

bool holdsNoNumber(const QString& text)
{
    const QString s = unsignedPart(text);
    return s.isEmpty() || (s.size() == 1 && isMark(s.at(0)));
}

// Expects a mark in the text: a plain "12" comes out Invalid here, which is why checkTyped answers
// whole numbers itself.
QValidator::State check(const QString& number, int decimals, bool grouped)
{
    const QString s = unsignedPart(number);
    if (s.isEmpty() || (s.size() == 1 && isMark(s.at(0))))
        return QValidator::Intermediate;
    const QLocale locale;
    const QChar point = locale.decimalPoint();
    const QChar group = locale.groupSeparator();
    const auto fractionState = [decimals](int digits) {
        if (decimals == 0) // a whole-number box keeps "3," as typed and takes no digit after it
            return digits == 0 ? QValidator::Intermediate : QValidator::Invalid;
        return digits > decimals ? QValidator::Invalid : QValidator::Acceptable;
    };
    // Has to precede the one-mark test, which "1,250.5" fails with its two marks.
    if (grouped && writtenAsTheLocaleGroups(s, locale)) {
        const int at = s.indexOf(point);
        return at < 0 ? QValidator::Acceptable : fractionState(s.size() - at - 1);
    }
    static const QRegularExpression oneMark(QStringLiteral("^[0-9]*[.,][0-9]*$"));
    QValidator::State state = QValidator::Invalid;
    if (oneMark.match(s).hasMatch()) {
        const int at = std::max(s.indexOf(QLatin1Char(',')), s.indexOf(QLatin1Char('.')));
        state = fractionState(s.size() - at - 1);
    }
    // With one decimal, English "1,25" is Invalid as a fraction, yet refusing it would block the
    // way to "1,250.5".
    if (state != QValidator::Acceptable && grouped) {
        // On its way to a number grouped the locale's way ("1,25" of "1,250.5" in English).
        const QRegularExpression begun(QStringLiteral("^[0-9]{1,3}(%1[0-9]{3})*(%1[0-9]{0,3})?$").arg(escaped(group)));
        if (s.contains(group) && begun.match(s).hasMatch())
            return QValidator::Intermediate;
    }
    return state;
}

QValidator::State checkTyped(const QString& number, int decimals, bool grouped)
{
    QString mantissa = number.trimmed();
    QValidator::State state = QValidator::Acceptable;
    // Taking the later of the two leaves the other letter in the mantissa, so "1e2E3" is refused
    // by the digit test below.
    const int e = std::max(mantissa.indexOf(QLatin1Char('e')), mantissa.indexOf(QLatin1Char('E')));
    if (e >= 0) {
        static const QRegularExpression power(QStringLiteral("^[-+]?[0-9]*$"));
        const QString exponent = mantissa.mid(e + 1);
        mantissa.truncate(e);
        if (!power.match(exponent).hasMatch() || !mantissa.contains(QRegularExpression(QStringLiteral("[0-9]"))))
            return QValidator::Invalid;
        state = QValidator::Intermediate;
    }
    if (holdsNoNumber(mantissa))
        return QValidator::Intermediate;
    const QString digits = unsignedPart(mantissa);
    if (!digits.contains(QLatin1Char(',')) && !digits.contains(QLatin1Char('.'))) {
        static const QRegularExpression whole(QStringLiteral("^[0-9]+$"));
        return whole.match(digits).hasMatch() ? state : QValidator::Invalid;
    }
    // Relies on QValidator's order Invalid, Intermediate, Acceptable: "1,5e3" with two decimals
    // gives the lesser of Intermediate and Acceptable, and a refused mantissa stays refused.
    return std::min(state, check(mantissa, decimals, grouped));
}

QString unsignedPattern(int fractionDigits)
{
    const QLocale locale;
    const QString point = QRegExp::escape(QString(locale.decimalPoint()));
    const QString group = QRegExp::escape(QString(locale.groupSeparator()));
    const QString fraction = fractionDigits < 0 ? QStringLiteral("[0-9]{1,}")
                                                : QStringLiteral("[0-9]{1,%1}").arg(std::max(fractionDigits, 1));
    // Grouped the locale's way: with the locale's decimal point, or with two groups or more.
    const QString grouped =
        QStringLiteral("[0-9]{1,3}(%1[0-9]{3})+%2%3|[0-9]{1,3}(%1[0-9]{3}){2,}").arg(group, point, fraction);
    // The alternatives are not bracketed as a whole, so a caller that adds a sign or other text
    // beside them must group them first.
    return QStringLiteral("[0-9]{1,}([.,]%1)?([eE][-+]?[0-9]*)?|[.,]%1|%2").arg(fraction, grouped);
}

} // namespace NumberText
