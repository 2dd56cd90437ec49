/*
 * Finds the translations by scanning a folder, picks the language from the stored setting or the
 * system locale, and installs it. One code string runs through all of this: it is captured from a
 * file name, matched against the setting, and used to build the names of the files to load. The
 * list, the map and the two translators are function statics that last as long as the program.
 */
#include "Languages.h"

#include "PlatformPaths.h"
#include "Settings.h"
#include "SwitcherFont.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QTranslator>

namespace {

QString capitaliseFirst(QString s)
{
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

// The fragment does not always use the letters of the code: "ja" gives "jp/" and "ko" gives "kr/".
// Repeated keys in the table carry equal values, so insert() replacing them changes nothing.
const QMap<QString, QString>& languageCodeMap()
{
    static const QMap<QString, QString> map = [] {
        static const char* const pairs[][2] = {
            {"en", ""},     {"ja", "jp/"},  {"zh_CN", "cn/"}, {"fr", "fr/"}, {"de", "de/"},
            {"es", "es/"},  {"it", "it/"},  {"ko", "kr/"},    {"ru", "ru/"}, {"pt", "pt/"},
            {"tr", "tr/"},  {"uk", "uk/"},  {"pl", "pl/"},    {"en", ""},    {"ja", "jp/"},
        };
        QMap<QString, QString> m;
        for (const auto& p : pairs)
            m.insert(QString::fromLatin1(p[0]), QString::fromLatin1(p[1]));
        return m;
    }();
    return map;
}

} // namespace

QString Languages::getTranslationDir()
{
    return QString::fromStdString(Vyn::Platform::path(Vyn::Platform::Location::Translations));
}

QList<QPair<QString, QString>> Languages::getAvailableLanguages()
{
    static const QList<QPair<QString, QString>> list = [] {
        // For "switchers_zh_CN.qm" group 1 is "zh_CN"; "qtbase_de.qm" does not match and is
        // skipped.
        static const QRegularExpression kTranslationFileRegex(QStringLiteral("switchers_([a-z]+(_[A-Z]+)?)\\.qm"));
        QList<QPair<QString, QString>> l;
        l.append(qMakePair(QStringLiteral("en"), QStringLiteral("English")));
        const QStringList files =
            QDir(getTranslationDir()).entryList(QStringList{QStringLiteral("*.qm")}, QDir::NoFilter, QDir::Unsorted);
        for (const QString& file : files) {
            const QRegularExpressionMatch match = kTranslationFileRegex.match(file);
            if (!match.hasMatch())
                continue;
            const QString code = match.captured(1);
            const QLocale locale(code);
            // QLocale turns a code it does not know into "C". English already heads the list, so
            // its variants are left out too.
            if (locale.name() == QLatin1String("C") || locale.name().startsWith(QLatin1String("en")))
                continue;
            QString name = locale.nativeLanguageName();
            switch (locale.language()) {
            case QLocale::French:
            case QLocale::Italian:
            case QLocale::Polish:
            case QLocale::Russian:
            case QLocale::Ukrainian:
                name = capitaliseFirst(name);
                break;
            case QLocale::Spanish:
            case QLocale::Portuguese:
                // Keeps the first word only: "español de España" becomes "Español".
                name = capitaliseFirst(name.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0));
                break;
            default:
                break;
            }
            l.append(qMakePair(code, name));
        }
        return l;
    }();
    return list;
}

QString Languages::getCurrentLanguage()
{
    QString code = Settings::getInstance()->getTranslationLanguage();
    if (code.isEmpty())
        code = QLocale::system().name();
    const auto list = getAvailableLanguages();
    auto known = [&list](const QString& c) {
        for (const auto& entry : list)
            if (entry.first == c)
                return true;
        return false;
    };
    if (known(code))
        return code;
    // A regional code falls back on its base: "de_AT" is cut at 2 to give "de". Without an
    // underscore the cut is -1 and the answer is English.
    const int cut = code.lastIndexOf(QLatin1Char('_'));
    if (cut >= 2) {
        const QString base = code.left(cut);
        if (known(base))
            return base;
    }
    return QStringLiteral("en");
}

// Asks the setting itself, since getCurrentLanguage() yields a code even when nothing is stored.
bool Languages::hasLanguageBeenConfigured() { return !Settings::getInstance()->getTranslationLanguage().isEmpty(); }

bool Languages::setTranslationLanguage(const QString& code)
{
    // Static, because installTranslator() keeps the pointer without taking ownership.
    static QTranslator qtTranslatorObject;
    static QTranslator translatorObject;
    QTranslator* qtTranslator = &qtTranslatorObject;
    QTranslator* translator = &translatorObject;
    const QString dir = getTranslationDir();

    QLocale locale(code);
    // Spanish of any region gets the Mexican locale, whose decimal separator is a point where
    // Spain's is a comma.
    if (locale.language() == QLocale::Spanish)
        locale = QLocale(QLocale::Spanish, QLocale::Mexico);
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    QLocale::setDefault(locale);

    SwitcherFont::setLanguage(code);

    // A translator of an earlier pass may still be installed: take both out before loading.
    QCoreApplication::removeTranslator(translator);
    QCoreApplication::removeTranslator(qtTranslator);
    qtTranslator->load(QStringLiteral("qtbase_%1").arg(code), dir);
    // Only this load decides the result. On failure both translators are already out, so the
    // program's texts appear untranslated, while the locale and font set above stay in force.
    if (!translator->load(QStringLiteral("switchers_%1").arg(code), dir))
        return false;
    // The translator installed last is searched first, so the program's own texts win over Qt's.
    QCoreApplication::installTranslator(qtTranslator);
    QCoreApplication::installTranslator(translator);
    return true;
}

QString Languages::getLocalUrlFragment() { return languageCodeMap().value(getCurrentLanguage(), QString()); }
