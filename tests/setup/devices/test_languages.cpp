// Native language names from device language codes: the special cases, the capitalised names
// from Qt's locale data, and codes without letters.
#include "NativeLanguageNames.h"

#include <gtest/gtest.h>

#include <QLocale>

TEST(NativeLanguageNames, SpecialCasesAndTheCapitalRule)
{
    for (const char* code : {"en", "en-us", "EN-US", "en_US", "En-Us"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Languages::nativeLanguageName(QString::fromLatin1(code)), QStringLiteral("English"));
    }
    // Spanish and Portuguese with a country: one word, capitalised.
    for (const char* code : {"es-mx", "pt-br", "ES-ES", "pt-PT", "es"}) {
        SCOPED_TRACE(code);
        const QString name = Languages::nativeLanguageName(QString::fromLatin1(code));
        ASSERT_FALSE(name.isEmpty());
        EXPECT_FALSE(name.contains(QLatin1Char(' ')));
        EXPECT_EQ(name.at(0), name.at(0).toUpper());
        const QString native = QLocale(QString::fromLatin1(code).toLower()).nativeLanguageName();
        EXPECT_TRUE(native.startsWith(name, Qt::CaseInsensitive)) << native.toStdString();
    }
    // The rest: Qt's native name with its first letter in upper case.
    for (const char* code : {"de", "fr", "it", "ja", "zh-cn", "zh-tw", "ru", "ko", "pl", "en-gb", "nl", "sv"}) {
        SCOPED_TRACE(code);
        QString expected = QLocale(QString::fromLatin1(code)).nativeLanguageName();
        ASSERT_FALSE(expected.isEmpty());
        expected[0] = expected.at(0).toUpper();
        EXPECT_EQ(Languages::nativeLanguageName(QString::fromLatin1(code)), expected);
    }
    // Names Qt spells in lower case come back capitalised.
    EXPECT_EQ(Languages::nativeLanguageName(QStringLiteral("fr")).at(0), QLatin1Char('F'));
    EXPECT_EQ(Languages::nativeLanguageName(QStringLiteral("it")).at(0), QLatin1Char('I'));
}

TEST(NativeLanguageNames, ReadsTheFirstLettersOnly)
{
    // en_US reads as en, de_AT as de: a separator other than a dash ends the match.
    EXPECT_EQ(Languages::nativeLanguageName(QStringLiteral("de_AT")), Languages::nativeLanguageName(QStringLiteral("de")));
    EXPECT_EQ(Languages::nativeLanguageName(QStringLiteral("  ja ")), Languages::nativeLanguageName(QStringLiteral("ja")));
    for (const char* code : {"", "123", "-", "_", "12-34", "..."}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Languages::nativeLanguageName(QString::fromLatin1(code)), QString());
    }
}
