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

// Returns -1 to go on, else the exit code. "--address" is only read here: a first instance stores
// it, a second one hands it to the running instance.
int parseArguments(int argc, char** argv, QString& address)
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help")) {
            std::printf("usage: ixor-control [--address A.B.C.D[:PORT]]\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--address") != 0)
            continue;
        if (i + 1 >= argc) {
            std::fprintf(stderr, "ixor-control: --address needs a value\n");
            return 2;
        }
        address = QString::fromLocal8Bit(argv[++i]);
        if (!parseSwitcherAddress(address)) {
            std::fprintf(stderr, "ixor-control: not an IPv4 address with an optional port: %s\n", argv[i]);
            return 2;
        }
    }
    return -1;
}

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
    const int early = parseArguments(argc, argv, address);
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
