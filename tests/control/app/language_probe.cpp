// Answers what Languages decides in a fresh process: the list of languages is built once per
// process, so every folder layout and locale of the language tests runs in its own probe.
//
//   language_probe [--store CODE] [--set CODE]
//
// Prints key=value lines: list, current, fragment, configured, and after --set: set, locale,
// number, integer, translated, footer.
#include "Languages.h"
#include "Settings.h"

#include <QApplication>
#include <QLocale>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--store")) {
            Settings::getInstance()->setTranslationLanguage(args[i + 1]);
            Settings::getInstance()->sync();
        }
    QStringList list;
    for (const auto& entry : Languages::getAvailableLanguages())
        list << entry.first + QLatin1Char(':') + entry.second;
    out << "list=" << list.join(QLatin1Char('|')) << '\n';
    out << "current=" << Languages::getCurrentLanguage() << '\n';
    out << "fragment=" << Languages::getLocalUrlFragment() << '\n';
    out << "configured=" << (Languages::hasLanguageBeenConfigured() ? 1 : 0) << '\n';
    const int set = args.indexOf(QStringLiteral("--set"));
    if (set > 0 && set + 1 < args.size()) {
        out << "set=" << (Languages::setTranslationLanguage(args[set + 1]) ? 1 : 0) << '\n';
        out << "locale=" << QLocale().name() << '\n';
        out << "number=" << QLocale().toString(1234567.5, 'f', 1) << '\n';
        out << "integer=" << QLocale().toString(1234567) << '\n';
        out << "translated=" << QCoreApplication::translate("PopupDialog", "Restore failed", "warning dialog text") << '\n';
        out << "footer=" << QCoreApplication::translate("MainFooter", "Media") << '\n';
    }
    out.flush();
    return 0;
}
