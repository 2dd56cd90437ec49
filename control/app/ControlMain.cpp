#include "ControlMain.h"

#include "COMPtr.h"
#include "ColourPalette.h"
#include "ProfileTree.h"
#include "Settings.h"
#include "SwitcherApplication.h"
#include "SwitcherFont.h"
#include "SwitcherWindow.h"
#include "VynSwitcherAPI.h"

#include <QFile>
#include <QMetaType>
#include <QPersistentModelIndex>
#include <QSharedPointer>
#include <QPointer>
#include <QRegularExpression>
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

void registerMetaTypes()
{
    qRegisterMetaType<uint32_t>("VynSwitcherMediaPlayerSourceType");
    qRegisterMetaType<uint32_t>("VynSwitcherConnectToFailure");
    qRegisterMetaType<int64_t>("VynSwitcherInputId");
    qRegisterMetaType<uint32_t>("uint32_t");
    qRegisterMetaType<int32_t>("int32_t");
    qRegisterMetaType<COMPtr<IVynSwitcher>>("COMPtr<IVynSwitcher>");
    qRegisterMetaType<COMPtr<IVynSwitcherFrame>>("COMPtr<IVynSwitcherFrame>");
    qRegisterMetaType<COMPtr<IVynSwitcherAudio>>("COMPtr<IVynSwitcherAudio>");
    // "QSharedPointer<ClipTransfer>" and "QSharedPointer<StillTransfer>" join this list with the media
    // transfers.
    qRegisterMetaType<QSharedPointer<ProfileTree>>("QSharedPointer<ProfileTree>");
    qRegisterMetaType<uint32_t>("VynSwitcherMediaPoolEventType");
    qRegisterMetaType<QByteArray>("VynSwitcherHash");
    qRegisterMetaType<QPersistentModelIndex>("QPersistentModelIndex");
    qRegisterMetaType<QVector<double>>("QVector<double>");
    for (const char* name : {"VynSwitcherBorderBevelOption", "VynSwitcherRecordAVState", "VynSwitcherStreamRTMPState",
                             "VynSwitcherRecordAVError", "VynSwitcherStreamRTMPError", "VynSwitcherRecordDiskId",
                             "VynSwitcherRecordDiskStatus"})
        qRegisterMetaType<uint32_t>(name);
}

// "--address HOST[:PORT]": a dotted IPv4 address, stored before any window connects.
bool validAddress(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})(:(\\d{1,5}))?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).toInt() > 255)
            return false;
    return !m.capturedLength(6) || (m.captured(6).toInt() >= 1 && m.captured(6).toInt() <= 65535);
}

// Returns -1 to go on, else the exit code.
int parseArguments(int argc, char** argv)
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
        const QString address = QString::fromLocal8Bit(argv[++i]);
        if (!validAddress(address)) {
            std::fprintf(stderr, "ixor-control: not an IPv4 address with an optional port: %s\n", argv[i]);
            return 2;
        }
        Settings* store = Settings::getInstance();
        store->setAddress(address);
        store->setDeviceUniqueId(QString());
        store->sync();
    }
    return -1;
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
    registerMetaTypes();

    const int early = parseArguments(argc, argv);
    if (early >= 0)
        return early;

    bool firstPass = true;
    int pass = 0;
    for (;;) {
        ++pass;
        int result = 0;
        bool failed = false;
        {
            SwitcherApplication app(argc, argv);
            if (app.isSecondInstance())
                return 0;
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
