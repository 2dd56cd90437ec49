// The user-interface language: the shipped translations, the language in use (stored choice,
// else the system locale, else English), its translators and number format, and the fragment
// that selects the localised support pages.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

class Languages {
public:
    Languages() {}

    // The folder of the shipped translations ("switchers_<code>.qm", "qtbase_<code>.qm").
    static QString getTranslationDir();
    // (code, display name), English first, then the shipped translations in folder order. Built
    // on the first call.
    static QList<QPair<QString, QString>> getAvailableLanguages();
    static QString getCurrentLanguage();
    static bool hasLanguageBeenConfigured();
    // Installs the language's translators and number format; true when the program's own
    // translation was installed (never for English, which needs none).
    static bool setTranslationLanguage(const QString& code);
    static QString getLocalUrlFragment();
};
