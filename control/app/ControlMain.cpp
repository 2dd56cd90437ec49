#include "ControlMain.h"

#include "APIMetaTypes.h"
#include "ColourPalette.h"
#include "ExternalApp.h"
#include "ProfileTree.h"
#include "Settings.h"
#include "SwitcherApplication.h"
#include "SwitcherFont.h"
#include "SwitcherWindow.h"
#include "Transfer.h"
#include "Validators.h"
#include "VynSwitcherAPI.h"

#include <QFile>
#include <QMetaType>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QToolTip>
#include <QVector>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

class IVynSwitcherFrame;
class IVynSwitcherAudio;

namespace {

std::function<void(SwitcherApplication&, SwitcherWindow&, int)>& passHook()
{
    static std::function<void(SwitcherApplication&, SwitcherWindow&, int)> hook;
    return hook;
}

const char kUsage[] = "usage: ixor-control [--address A.B.C.D[:PORT]] [--help]\n"
                      "  --address A.B.C.D[:PORT], --address=A.B.C.D[:PORT]\n"
                      "                 connect to the switcher at this address (stored in the settings)\n"
                      "  -h, --help     print this text and exit\n"
                      "Qt's own options (-platform, -style, -stylesheet, -reverse, -display, ...) are passed on.\n";

// The options QApplication takes out of the arguments itself (with one dash or two); those that
// take a value take the next argument, or "=value" where Qt reads that form. The X11 ones are
// read on the xcb platform only.
struct QtOption {
    const char* name;
    bool takesValue;
    bool joinedValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true, false},         {"platformpluginpath", true, false}, {"platformtheme", true, false},
    {"plugin", true, false},           {"session", true, false},            {"style", true, true},
    {"stylesheet", true, true},        {"qmljsdebugger", true, true},       {"qwindowgeometry", true, false},
    {"qwindowtitle", true, false},     {"qwindowicon", true, false},        {"reverse", false, false},
    {"widgetcount", false, false},     {"testability", false, false},       {"qdevel", false, false},
    {"qdebug", false, false},          {"display", true, false},            {"geometry", true, false},
    {"title", true, false},            {"icon", true, false},               {"name", true, false},
    {"visual", true, false},           {"nograb", false, false},            {"dograb", false, false},
};

// How many arguments a Qt option at argv[i] spans (1 or 2); 0 when it is not one of Qt's.
int qtOptionSpan(int argc, char** argv, int i)
{
    const char* arg = argv[i];
    if (arg[0] != '-')
        return 0;
    arg += arg[1] == '-' ? 2 : 1;
    const char* equals = std::strchr(arg, '=');
    const size_t length = equals ? size_t(equals - arg) : std::strlen(arg);
    for (const QtOption& option : kQtOptions) {
        if (std::strlen(option.name) != length || std::strncmp(option.name, arg, length) != 0)
            continue;
        if (equals)
            return option.joinedValue ? 1 : 0;
        return option.takesValue && i + 1 < argc ? 2 : 1;
    }
    return 0;
}

int refuse(const char* what, const char* argument)
{
    std::fprintf(stderr, "ixor-control: %s: %s\n%s", what, argument, kUsage);
    return 2;
}

} // namespace

// "--address" is only read here: a first instance stores it, a second one hands it to the running
// instance. Anything neither ours nor Qt's is refused before a window or an instance check.
int parseControlArguments(int argc, char** argv, QString& address)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        const char* value = nullptr;
        if (!std::strcmp(arg, "--address")) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "ixor-control: --address needs a value\n%s", kUsage);
                return 2;
            }
            value = argv[++i];
        } else if (!std::strncmp(arg, "--address=", 10)) {
            value = arg + 10;
            if (!*value) {
                std::fprintf(stderr, "ixor-control: --address needs a value\n%s", kUsage);
                return 2;
            }
        }
        if (value) {
            address = QString::fromLocal8Bit(value);
            if (!parseSwitcherAddress(address)) {
                std::fprintf(stderr, "ixor-control: not an IPv4 address with an optional port: %s\n", value);
                return 2;
            }
            continue;
        }
        if (const int span = qtOptionSpan(argc, argv, i)) {
            i += span - 1;
            continue;
        }
        return refuse(arg[0] == '-' ? "unknown option" : "unexpected argument", arg);
    }
    return -1;
}

namespace {

// The plain form of an address from the command line, as the hand-over slot carries it; empty
// when it does not fit the slot.
QString handOverForm(const QString& address)
{
    quint32 value = 0;
    int port = 0;
    parseSwitcherAddress(address, &value, &port);
    const QString plain = switcherAddressText(value, port);
    return plain.size() < SharedIpAddress::kSize ? plain : QString();
}

QString styleSheetText()
{
    QFile file(QStringLiteral(":/StyleSheet"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    file.close();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

} // namespace

void setControlPassHook(std::function<void(SwitcherApplication&, SwitcherWindow&, int)> hook)
{
    passHook() = std::move(hook);
}

extern "C" int main_internal(int argc, char** argv)
{
    unsetenv("LANG");
    unsetenv("LC_MESSAGES");
    [[maybe_unused]] DisableAppNapInScope appNap;
    APIMetaTypes::registerAll();
    TransferMetaTypes::registerAll();
    ProfileMetaTypes::registerAll();

    QString address;
    const int early = parseControlArguments(argc, argv, address);
    if (early >= 0)
        return early;
    // Attached for the whole run, so that what a later start writes outlives that process. A
    // start with an address writes it before it learns whether another instance runs: the
    // running one reads it when it is told of this start.
    SharedIpAddress* handOver = SharedIpAddress::getInstance();
    const QString handOverText = address.isEmpty() ? QString() : handOverForm(address);
    if (!handOverText.isEmpty())
        handOver->writeIpAddress(handOverText);

    bool firstPass = true;
    int pass = 0;
    for (;;) {
        ++pass;
        int result = 0;
        bool failed = false;
        {
            SwitcherApplication app(argc, argv);
            if (app.isSecondInstance()) {
                // The running instance keeps its settings; this start stores nothing.
                if (!address.isEmpty() && handOverText.isEmpty()) {
                    std::fprintf(stderr, "ixor-control: another instance is running; %s is too long to hand over\n",
                                 address.toLocal8Bit().constData());
                    return 2;
                }
                return 0;
            }
            // A closed terminal or the end of the session hangs up: in every pass it ends the
            // program as SIGTERM does, a take or a save finished first.
            app.catchHangUp();
            if (firstPass && !address.isEmpty()) {
                // Our own address, not a hand-over for this instance.
                if (!handOverText.isEmpty())
                    handOver->readAndClearIpAddress();
                Settings* store = Settings::getInstance();
                store->setAddress(address);
                store->setDeviceUniqueId(QString());
                store->sync();
            }
            SwitcherFont::loadBaseFonts();
            Languages::setTranslationLanguage(Languages::getCurrentLanguage());

            // The splash deletes itself once closed after its minimum time; one still up at the
            // end of the pass goes with it.
            QPointer<SwitcherSplashScreen> splash;
            if (firstPass) {
                splash = new SwitcherSplashScreen(SwitcherImage(QStringLiteral(":/Common_Splash.png")));
                splash->setYear(QStringLiteral("2022"));
                splash->setVersion(QStringLiteral("8.10"));
                splash->show();
            }

            app.setStyleSheet(styleSheetText());

            QPalette tips = QToolTip::palette();
            tips.setBrush(QPalette::All, QPalette::ToolTipText, QBrush(ColourPalette::kThunderstormGrey));
            tips.setBrush(QPalette::All, QPalette::ToolTipBase, QBrush(ColourPalette::kWolfGrey));
            QToolTip::setPalette(tips);
            QToolTip::setFont(SwitcherFont(13, 1, true));

            {
                SwitcherWindow window;
                QObject::connect(&app, &SwitcherApplication::jumpedToForeground, &window,
                                 &SwitcherWindow::onJumpedToForeground);
                app.setWindow(&window);
                if (passHook())
                    passHook()(app, window, pass);

                window.show();
                if (splash)
                    splash->close();

                if (SingleApplication::terminationSignal()) {
                    result = SingleApplication::terminationSignal();
                } else if (window.didInitSwitcherAPI()) {
                    if (!Languages::hasLanguageBeenConfigured() && window.displayLanguageDialog()) {
                        result = 1337;
                    } else if (!SingleApplication::terminationSignal()) {
                        window.connectToSwitcher();
                        result = QApplication::exec();
                    }
                    QObject::disconnect(&app, &SwitcherApplication::jumpedToForeground, &window,
                                        &SwitcherWindow::onJumpedToForeground);
                    firstPass = false;
                    app.setWindow(nullptr);
                } else {
                    PopupDialog* popup = PopupDialog::createDialog(4, nullptr);
                    popup->exec();
                    delete popup;
                    failed = true;
                    app.setWindow(nullptr);
                }
            }
            delete splash.data();
        }
        if (const int sig = SingleApplication::terminationSignal())
            return sig;
        if (failed)
            return 1;
        if (result != 1337)
            return result;
    }
}
