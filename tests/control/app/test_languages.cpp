// Languages in fresh processes: the shipped translations found in the folder, the stored, system,
// base or English choice, the number format and the support-page fragment. The translations are
// one small test file made with lrelease, copied under the names each case needs.
#include "QtTextPrinting.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The tests fill this by position, so the order of the fields matters to every braced initialiser
// below.
struct Probe {
    QStringList files;   // translation files in the folder
    QString system;      // the system locale (LANG)
    QString stored;      // the stored choice, empty for none
    QString set;         // a code to apply with setTranslationLanguage, empty for none
};

// Runs the probe program once on a folder prepared from the case and returns the "key=value" lines
// it prints. Failures are recorded with EXPECT, so a map comes back even then; a key the probe did
// not print reads as an empty string.
QMap<QString, QString> run(const Probe& p, QString* folderOrder = nullptr)
{
    // Both folders are removed when this function returns, after the probe has been waited for.
    // The configuration folder starts empty, so a stored choice comes from this run's arguments.
    QTemporaryDir translations, config;
    // The copies have the same content and differ by name, so the language offered can follow from
    // the file name alone.
    for (const QString& f : p.files)
        EXPECT_TRUE(QFile::copy(QStringLiteral(IXOR_TEST_QM), translations.filePath(f))) << f.toStdString();
    if (folderOrder) {
        // Unsorted order depends on the file system. The caller gets it from the very folder the
        // probe reads, to build its expected list from it.
        QStringList names = QDir(translations.path()).entryList(QStringList{QStringLiteral("*.qm")}, QDir::NoFilter, QDir::Unsorted);
        *folderOrder = names.join(QLatin1Char(','));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These variables take precedence over LANG or add to it; left in from the tester's session
    // they would decide the language instead of the case.
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LANGUAGE"})
        env.remove(QString::fromLatin1(v));
    // An empty system locale becomes "C"; "fr_CH" becomes "fr_CH.UTF-8".
    env.insert(QStringLiteral("LANG"), p.system.isEmpty() ? QStringLiteral("C") : p.system + QStringLiteral(".UTF-8"));
    env.insert(QStringLiteral("IXOR_TRANSLATIONS_DIR"), translations.path());
    // Keeps the probe from reading or changing the settings of the user who runs the tests.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("HOME"), config.path());
    QStringList args;
    if (!p.stored.isEmpty())
        args << QStringLiteral("--store") << p.stored;
    if (!p.set.isEmpty())
        args << QStringLiteral("--set") << p.set;
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(IXOR_LANGUAGE_PROBE), args);
    // Waits up to 30 seconds; the output is read after that, when it is complete.
    EXPECT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    QMap<QString, QString> out;
    for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // Splits at the first equals sign, so a value may contain more of them: "current=fr" gives
        // "current" and "fr". Lines without one, or with nothing before it, are skipped.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            out.insert(line.left(eq), line.mid(eq + 1));
    }
    return out;
}

TEST(Languages, WithoutTranslationsOnlyEnglishWhateverTheSystemLocale)
{
    // The empty entry runs with LANG=C. With no files in the folder, German and French systems
    // must end in English too.
    for (const QString& system : {QStringLiteral("de_DE"), QStringLiteral("fr_CH"), QString()}) {
        const auto r = run({{}, system, {}, {}});
        EXPECT_EQ(r.value("list"), QStringLiteral("en:English")) << system.toStdString();
        EXPECT_EQ(r.value("current"), QStringLiteral("en"));
        EXPECT_EQ(r.value("fragment"), QString());
        // Tells whether a choice was stored, not whether a language was found; nothing is stored
        // here.
        EXPECT_EQ(r.value("configured"), QStringLiteral("0"));
    }
}

TEST(Languages, SystemLocaleFallsBackToItsBaseLanguageAndNamesAreNative)
{
    QString order;
    const auto r = run({{QStringLiteral("switchers_de.qm"), QStringLiteral("switchers_fr.qm"), QStringLiteral("qtbase_de.qm")},
                        QStringLiteral("fr_CH"), {}, {}},
                       &order);
    // There is no file for fr_CH, so its base language fr is taken, and German, also on offer, is
    // not.
    EXPECT_EQ(r.value("current"), QStringLiteral("fr"));
    EXPECT_EQ(r.value("fragment"), QStringLiteral("fr/"));
    // English first, then the program's translations in folder order; Qt's own file is not one.
    QStringList expected{QStringLiteral("en:English")};
    // Where the folder yields fr before de, the list is "en:English|fr:Français|de:Deutsch". The
    // name qtbase_de.qm matches neither branch and adds nothing.
    for (const QString& f : order.split(QLatin1Char(',')))
        if (f == QLatin1String("switchers_de.qm"))
            expected << QStringLiteral("de:Deutsch");
        else if (f == QLatin1String("switchers_fr.qm"))
            expected << QString::fromUtf8("fr:Fran\u00e7ais");
    EXPECT_EQ(r.value("list"), expected.join(QLatin1Char('|')));
}

TEST(Languages, DisplayNamesOfTheAdjustedLanguages)
{
    const auto r = run({{QStringLiteral("switchers_es.qm"), QStringLiteral("switchers_pt.qm"), QStringLiteral("switchers_it.qm"),
                         QStringLiteral("switchers_ru.qm"), QStringLiteral("switchers_pl.qm"), QStringLiteral("switchers_uk.qm"),
                         QStringLiteral("switchers_ja.qm"), QStringLiteral("switchers_zh_CN.qm")},
                        {}, {}, {}});
    // The list is "code:name" entries joined by bars. They go into a map by code, so folder order
    // does not matter here.
    const QStringList entries = r.value("list").split(QLatin1Char('|'));
    QMap<QString, QString> names;
    for (const QString& e : entries)
        names.insert(e.section(QLatin1Char(':'), 0, 0), e.section(QLatin1Char(':'), 1));
    EXPECT_EQ(names.value("es"), QString::fromUtf8("Espa\u00f1ol"));
    EXPECT_EQ(names.value("pt"), QString::fromUtf8("Portugu\u00eas"));
    EXPECT_EQ(names.value("it"), QStringLiteral("Italiano"));
    EXPECT_EQ(names.value("ru"), QString::fromUtf8("\u0420\u0443\u0441\u0441\u043a\u0438\u0439"));
    EXPECT_EQ(names.value("pl"), QStringLiteral("Polski"));
    EXPECT_EQ(names.value("uk"), QString::fromUtf8("\u0423\u043a\u0440\u0430\u0457\u043d\u0441\u044c\u043a\u0430"));
    EXPECT_EQ(names.value("ja"), QString::fromUtf8("\u65e5\u672c\u8a9e"));
    // Compared with what QLocale itself answers in this process, so the expectation follows the Qt
    // in use; the names above are fixed texts.
    EXPECT_EQ(names.value("zh_CN"), QLocale(QStringLiteral("zh_CN")).nativeLanguageName());
    // The eight files and English, which has no file.
    EXPECT_EQ(entries.size(), 9);
}

TEST(Languages, EnglishVariantsAndUnknownCodesAreNotOffered)
{
    // Of the five files German alone is offered: en_GB is a variant of English, xx is no known
    // language, the upper-case DE adds no second German entry, and notes.qm lacks the program's
    // prefix.
    const auto r = run({{QStringLiteral("switchers_en_GB.qm"), QStringLiteral("switchers_xx.qm"), QStringLiteral("switchers_de.qm"),
                         QStringLiteral("switchers_DE.qm"), QStringLiteral("notes.qm")},
                        {}, {}, {}});
    EXPECT_EQ(r.value("list"), QStringLiteral("en:English|de:Deutsch"));
}

TEST(Languages, StoredChoiceFirstThenItsBaseThenEnglish)
{
    // A stored pt_BR falls back to pt. A stored code that leads to no file ends in English, not in
    // the system's language: with "x_Y" stored, German is not taken although both the system and
    // the folder have it. The last three rows show that the fragment is not simply the code: ko
    // gives "kr/", zh_CN gives "cn/" and sv gives none.
    struct Case {
        QStringList files;
        QString system, stored, current, fragment;
    } cases[] = {
        {{QStringLiteral("switchers_pt.qm")}, QStringLiteral("de_DE"), QStringLiteral("pt_BR"), QStringLiteral("pt"), QStringLiteral("pt/")},
        {{QStringLiteral("switchers_de.qm")}, QStringLiteral("de_DE"), QStringLiteral("x_Y"), QStringLiteral("en"), QString()},
        {{QStringLiteral("switchers_fr.qm")}, QStringLiteral("fr_FR"), QStringLiteral("de"), QStringLiteral("en"), QString()},
        {{QStringLiteral("switchers_ko.qm")}, {}, QStringLiteral("ko"), QStringLiteral("ko"), QStringLiteral("kr/")},
        {{QStringLiteral("switchers_zh_CN.qm")}, {}, QStringLiteral("zh_CN"), QStringLiteral("zh_CN"), QStringLiteral("cn/")},
        {{QStringLiteral("switchers_sv.qm")}, {}, QStringLiteral("sv"), QStringLiteral("sv"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        const auto r = run({c.files, c.system, c.stored, {}});
        EXPECT_EQ(r.value("current"), c.current);
        EXPECT_EQ(r.value("fragment"), c.fragment);
        // Stays 1 even where the stored language has no file and English is used.
        EXPECT_EQ(r.value("configured"), QStringLiteral("1"));
    }
}

TEST(Languages, SettingALanguageInstallsItsTranslationAndNumberFormat)
{
    const auto es = run({{QStringLiteral("switchers_es.qm")}, {}, {}, QStringLiteral("es")});
    EXPECT_EQ(es.value("set"), QStringLiteral("1"));
    // Setting plain es selects the Mexican locale, whose decimal sign is a point, as the number
    // below shows.
    EXPECT_EQ(es.value("locale"), QStringLiteral("es_MX"));
    EXPECT_EQ(es.value("number"), QStringLiteral("1234567.5"));
    EXPECT_EQ(es.value("integer"), QStringLiteral("1234567"));
    // The test file's text is German whatever language its name claims; seeing it shows that the
    // file was installed.
    EXPECT_EQ(es.value("translated"), QStringLiteral("Wiederherstellung fehlgeschlagen"));
    EXPECT_EQ(es.value("footer"), QStringLiteral("Medien"));

    const auto de = run({{QStringLiteral("switchers_de.qm")}, {}, {}, QStringLiteral("de")});
    EXPECT_EQ(de.value("set"), QStringLiteral("1"));
    // The decimal comma comes from the German locale; the thousands are not grouped, here or in
    // the integer.
    EXPECT_EQ(de.value("number"), QStringLiteral("1234567,5"));
    EXPECT_EQ(de.value("integer"), QStringLiteral("1234567"));

    // pt_BR without its own file takes pt's.
    const auto br = run({{QStringLiteral("switchers_pt.qm")}, {}, {}, QStringLiteral("pt_BR")});
    EXPECT_EQ(br.value("set"), QStringLiteral("1"));
    EXPECT_EQ(br.value("translated"), QStringLiteral("Wiederherstellung fehlgeschlagen"));

    // English, or a language without its file, runs untranslated; the number format still applies.
    const auto en = run({{QStringLiteral("switchers_de.qm")}, {}, {}, QStringLiteral("en")});
    // 0 means that no translation was installed, not that the call had no effect.
    EXPECT_EQ(en.value("set"), QStringLiteral("0"));
    EXPECT_EQ(en.value("translated"), QStringLiteral("Restore failed"));
    EXPECT_EQ(en.value("integer"), QStringLiteral("1234567"));
    const auto fr = run({{QStringLiteral("switchers_de.qm")}, {}, {}, QStringLiteral("fr")});
    // The German file in the folder does not stand in for the French one: the footer stays in the
    // source language.
    EXPECT_EQ(fr.value("set"), QStringLiteral("0"));
    EXPECT_EQ(fr.value("footer"), QStringLiteral("Media"));
}

} // namespace
