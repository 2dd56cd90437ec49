/*
 * Splits a device's code into language and country, asks Qt's locale data for the native name,
 * shortens it where it says more than the language, and capitalises the first letter.
 */
#include "NativeLanguageNames.h"

#include <QLocale>
#include <QRegularExpression>

QString Languages::nativeLanguageName(QString code)
{
    static const QRegularExpression kLanguageRegex(QStringLiteral("([a-z]+)([-][a-z]+)?"));
    const QRegularExpressionMatch match = kLanguageRegex.match(code.toLower());
    if (!match.hasMatch())
        return QString();
    // Without a country the second capture is empty: "en" stays "en", while "pt-BR" arrives here
    // as "pt-br".
    const QLocale locale(match.captured(1) + match.captured(2));
    QString name = locale.nativeLanguageName();
    if (locale.language() == QLocale::English && locale.country() == QLocale::UnitedStates) {
        name = QStringLiteral("English");
    } else if (locale.language() == QLocale::Spanish || locale.language() == QLocale::Portuguese) {
        // Keeps the first word, so "español de España" becomes "español".
        const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        name = words.isEmpty() ? QString() : words.first();
    }
    if (!name.isEmpty())
        name[0] = name.at(0).toUpper();
    return name;
}
