// ixor-sim-exporthost: plays the image editor for the export plug-in. Builds a test document,
// loads the plug-in, runs the selectors in the host's order (prepare, start, continue, finish; or
// about alone) while a driver works the dialog, and prints the result cells and counters as
// key=value lines. With --no-app the host makes no Qt application, so the plug-in makes its own
// and the driver posts its steps into it once it exists.
//
// --name is the document's file name as typed (UTF-8). The host hands it in MacRoman, as the
// export record carries it; each character MacRoman lacks is handed as "?" and named on stderr
// and in a name.lacking line (U+XXXX codes).
//
// --address is stored in the plug-in's settings before the plug-in starts, so its first attempt
// goes there; without it an address must be stored already (the plug-in would otherwise try its
// built-in default). The exit code is 0 only when the dialog ran without error boxes or driver
// failures and, with --export, the still was stored; error boxes are dismissed.
//
// An option value the host cannot use (a slot, mode, document or size, an address that is not
// HOST or HOST:PORT) is named on stderr with exit code 2 before anything is stored or sent. A
// slot or mode row past what the switcher offers is known once connected: the dialog is then
// closed before the export, with the same message and exit code.
//
// --silent N opens N switchers that never answer (a UDP socket each, on a free loopback address of
// this process's own at the switcher port, taking every packet and sending none) and stores the
// first as the address: once the plug-in's connect attempt has sent its first packet to one, the
// driver types the next one's address (which replaces the attempt), and once the last has had a
// packet it presses Close, while those attempts are still inside the library. The line
// "ixor-sim-exporthost: the plug-in returned" goes to the standard error stream when the start
// selector returns. --exit ends the process through exit() as soon as the selectors are done,
// running the exit handlers as an editor's own quit does, instead of _Exit.
#include "DialogDriver.h"
#include "ExportHost.h"
#include "SwitcherAddress.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QSettings>
#include <QTextCodec>
#include <QWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace exporthost;

namespace {

void Usage()
{
    std::fprintf(stderr,
                 "usage: ixor-sim-exporthost [--plugin PATH] [--document rgb8|rgb16|alpha8|transparency8|twoalpha|grey|"
                 "depth32|badbounds] [--size WxH] [--name FILE] [--address A] [--slot N] [--mode ROW] [--premultiply] "
                 "[--export] [--no-app] [--about] [--silent N] [--exit]\n");
}

const char* const kDocumentKinds[] = {"rgb8", "rgb16", "alpha8", "transparency8", "twoalpha", "grey", "depth32",
                                      "badbounds"};
// The dialog's mode rows: upload only, then media players 1 to 4.
constexpr int kModeRows = 5;
// A side of a test document; the record's 16-bit fields would hold more, the host's memory not.
constexpr int kMaxSide = 8192;

// Decimal digits only, no sign, at most `max`.
bool ParseCount(const std::string& text, long max, int& out)
{
    if (text.empty() || text.size() > 9)
        return false;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > max)
        return false;
    out = int(value);
    return true;
}

// "WxH" with both sides from 1 to kMaxSide.
bool ParseSize(const std::string& text, int& width, int& height)
{
    const size_t x = text.find('x');
    return x != std::string::npos && ParseCount(text.substr(0, x), kMaxSide, width) &&
           ParseCount(text.substr(x + 1), kMaxSide, height) && width > 0 && height > 0;
}

int Refuse(const std::string& why)
{
    std::fprintf(stderr, "ixor-sim-exporthost: %s\n", why.c_str());
    return 2;
}

DocumentSpec Document(const std::string& kind, int w, int h, const std::string& name)
{
    const bool alpha = kind == "alpha8" || kind == "transparency8" || kind == "twoalpha";
    const Picture p = MakePicture(w, h, alpha);
    DocumentSpec d = MakeRgbDocument(p, kind == "rgb16" ? 16 : 8, kind != "transparency8", kind == "transparency8");
    if (kind == "twoalpha")
        d.alpha.push_back(d.alpha.front());
    if (kind == "grey")
        d.composite.resize(1);
    if (kind == "depth32")
        for (Plane& c : d.composite)
            c.depth = 32;
    if (kind == "badbounds")
        d.composite[1].bounds.right = w - 1;
    d.fileName = name;
    return d;
}

// The record's length-prefixed MacRoman name as UTF-8, for messages.
std::string MacRomanToUtf8(const uint8_t* pascalName)
{
    QTextCodec* codec = QTextCodec::codecForName("Apple Roman");
    const QByteArray bytes(reinterpret_cast<const char*>(pascalName + 1), pascalName[0]);
    return (codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes)).toStdString();
}

constexpr const char* kAddressKey = "VynSwitcherExportAddress";

// A switcher address where nothing answers: packets to it are taken and counted, none is sent.
class SilentSwitcher {
public:
    SilentSwitcher() = default;
    SilentSwitcher(const SilentSwitcher&) = delete;
    SilentSwitcher& operator=(const SilentSwitcher&) = delete;
    ~SilentSwitcher()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }

    // Binds 127.B.P.L at the switcher port, B and P from the process id, the first L free from
    // `last` on; `last` moves past it.
    bool open(unsigned& last)
    {
        const unsigned pid = unsigned(getpid());
        for (; last < 255 && m_socket < 0; ++last) {
            const std::string address = "127." + std::to_string(1 + (pid >> 8) % 254) + "." +
                                        std::to_string(pid & 0xFF) + "." + std::to_string(last);
            const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (s < 0)
                return false;
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(kSwitcherPort);
            if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) == 1 &&
                ::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
                m_socket = s;
                m_address = address;
            } else {
                ::close(s);
            }
        }
        return m_socket >= 0;
    }

    const std::string& address() const { return m_address; }

    // Whether a packet has come in by now.
    bool heard()
    {
        char packet[2048];
        while (::recv(m_socket, packet, sizeof packet, 0) >= 0)
            ++m_packets;
        return m_packets > 0;
    }

private:
    static constexpr uint16_t kSwitcherPort = 9910;
    int m_socket = -1;
    std::string m_address;
    int m_packets = 0;
};

// The plug-in's settings: those of the host's application, or of the one the plug-in makes
// (named after the plug-in, no organisation).
std::unique_ptr<QSettings> PluginSettings(bool pluginMakesApp)
{
    if (pluginMakesApp)
        return std::make_unique<QSettings>(QString(), QStringLiteral("IXOR Switcher Media Pool"));
    return std::make_unique<QSettings>();
}

} // namespace

int main(int argc, char** argv)
{
    std::string plugin = DefaultPluginPath(), kind = "rgb8", name = "test.psd", address;
    int width = 1920, height = 1080, slot = 0, mode = 0;
    int silentCount = 0;
    bool premultiply = false, doExport = false, noApp = false, about = false, exitHandlers = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        // Every value is checked here, before anything is stored or sent.
        if (a == "--plugin")
            plugin = value();
        else if (a == "--document") {
            kind = value();
            if (std::find(std::begin(kDocumentKinds), std::end(kDocumentKinds), kind) == std::end(kDocumentKinds))
                return Refuse("document " + kind +
                              " is not one the host builds: rgb8, rgb16, alpha8, transparency8, twoalpha, grey, "
                              "depth32 or badbounds");
        } else if (a == "--size") {
            const std::string text = value();
            if (!ParseSize(text, width, height))
                return Refuse("size " + text + " is not WxH with sides from 1 to " + std::to_string(kMaxSide));
        } else if (a == "--name")
            name = value();
        else if (a == "--address") {
            address = value();
            const std::string problem = SwitcherAddressProblem(address);
            if (!problem.empty())
                return Refuse(address + " is not a valid address: " + problem);
        } else if (a == "--slot") {
            // The switcher's slot count is known once connected: the driver refuses a slot past it.
            const std::string text = value();
            if (!ParseCount(text, 99999999, slot))
                return Refuse("slot " + text + " is not a slot number: slots count from 0");
        } else if (a == "--mode") {
            const std::string text = value();
            if (!ParseCount(text, kModeRows - 1, mode))
                return Refuse("mode " + text + " is not a row of the dialog: 0 (upload only) or 1 to " +
                              std::to_string(kModeRows - 1) + " (also load that media player)");
        } else if (a == "--premultiply")
            premultiply = true;
        else if (a == "--export")
            doExport = true;
        else if (a == "--no-app")
            noApp = true;
        else if (a == "--about")
            about = true;
        else if (a == "--silent") {
            silentCount = std::atoi(value().c_str());
            if (silentCount < 1 || silentCount > 8) {
                Usage();
                return 2;
            }
        } else if (a == "--exit")
            exitHandlers = true;
        else {
            Usage();
            return 2;
        }
    }

    static int qtArgc = 1;
    static char qtName[] = "ixor-sim-exporthost";
    static char* qtArgv[] = {qtName, nullptr};
    if (!noApp)
        new QApplication(qtArgc, qtArgv);

    std::vector<std::unique_ptr<SilentSwitcher>> silent;
    unsigned nextHost = 200;
    for (int i = 0; i < silentCount; ++i) {
        silent.push_back(std::make_unique<SilentSwitcher>());
        if (!silent.back()->open(nextHost)) {
            std::fprintf(stderr, "ixor-sim-exporthost: no loopback address free for a silent switcher\n");
            return 2;
        }
    }
    if (!silent.empty())
        address = silent.front()->address();

    if (!about) {
        std::unique_ptr<QSettings> settings = PluginSettings(noApp);
        if (!address.empty()) {
            settings->setValue(kAddressKey, QString::fromStdString(address));
            settings->sync();
        } else if (!settings->contains(kAddressKey)) {
            std::fprintf(stderr, "ixor-sim-exporthost: no switcher address stored yet: give --address\n");
            return 2;
        }
    }

    PluginModule module(plugin);
    if (!module.ok()) {
        std::printf("load=failed\nerror=%s\n", module.error().c_str());
        return 1;
    }

    DialogDriver* driver = nullptr;
    auto makeDriver = [&] {
        driver = new DialogDriver;
        if (about) {
            driver->add("about", [](DialogDriver&) {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == QLatin1String("aboutPanel") && w->isVisible()) {
                        QMetaObject::invokeMethod(w, "accept", Qt::QueuedConnection);
                        return true;
                    }
                return false;
            });
        } else if (!silent.empty()) {
            for (size_t i = 0; i < silent.size(); ++i) {
                SilentSwitcher* s = silent[i].get();
                if (i > 0)
                    driver->setAddress(QString::fromStdString(s->address()));
                driver->add(QString::fromStdString("an attempt at " + s->address()),
                            [s](DialogDriver&) { return s->heard(); });
            }
            driver->pressClose();
        } else {
            driver->waitForConnected();
            if (doExport) {
                driver->chooseSlot(slot);
                if (mode > 0)
                    driver->chooseMode(mode);
                driver->setPremultiply(premultiply);
                driver->pressExport();
                driver->waitForExportEnd();
                driver->pressCloseIfOpen();
            } else {
                driver->pressClose();
            }
        }
        driver->start();
    };
    std::thread waiter;
    std::atomic<bool> stop{false};
    if (noApp) {
        // The plug-in makes the application; post the driver into it once it exists.
        waiter = std::thread([&] {
            while (!stop && !QCoreApplication::instance())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (QCoreApplication::instance())
                QMetaObject::invokeMethod(QCoreApplication::instance(), makeDriver, Qt::QueuedConnection);
        });
    } else {
        makeDriver();
    }

    resetCounters();
    int16_t start = 0;
    if (about) {
        intptr_t data = 0x1234;
        const int16_t r = module.call(kExportSelectorAbout, AboutRecord(), &data, 0x5555);
        std::printf("about.result=%d\nabout.data=%s\n", r, data == 0x1234 ? "untouched" : "changed");
    } else {
        HostDocument doc(Document(kind, width, height, name));
        if (!doc.nameLacking().empty()) {
            std::string list;
            for (char32_t c : doc.nameLacking())
                list += (list.empty() ? "" : " ") + CodePointName(c);
            std::printf("name.lacking=%s\n", list.c_str());
            std::fprintf(stderr, "ixor-sim-exporthost: MacRoman has no code for %s in the document name: handed as \"%s\"\n",
                         list.c_str(), MacRomanToUtf8(doc.record()->filename).c_str());
        }
        intptr_t data = 0;
        std::printf("prepare.result=%d\n", module.call(kExportSelectorPrepare, doc.record(), &data));
        std::printf("prepare.maxData=%d\n", doc.record()->maxData);
        start = module.call(kExportSelectorStart, doc.record(), &data);
        std::fprintf(stderr, "ixor-sim-exporthost: the plug-in returned\n");
        std::printf("start.result=%d\n", start);
        if (start == 0)
            std::printf("continue.result=%d\n", module.call(kExportSelectorContinue, doc.record(), &data));
        if (data)
            std::printf("finish.result=%d\n", module.call(kExportSelectorFinish, doc.record(), &data));
        std::printf("data=%s\n", data ? "set" : "null");
    }
    stop = true;
    if (waiter.joinable())
        waiter.join();
    // A still stored closes the dialog before the driver's last steps: they run now.
    if (driver && start == 0 && QCoreApplication::instance()) {
        const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + 30000;
        while (!driver->finished() && QDateTime::currentMSecsSinceEpoch() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
    }
    bool ok = start == 0;
    bool refused = false;
    if (driver) {
        if (!about)
            std::printf("address.atOpen=%s\n", driver->addressAtOpen().toUtf8().constData());
        refused = !driver->refusals().isEmpty();
        if (doExport)
            std::printf("export=%s\n", driver->exportStored() ? "stored" : refused ? "refused" : "failed");
        for (const QString& r : driver->refusals()) {
            std::printf("refused=%s\n", r.toUtf8().constData());
            std::fprintf(stderr, "ixor-sim-exporthost: %s\n", r.toUtf8().constData());
        }
        ok = ok && driver->finished() && driver->failures().isEmpty() && driver->errorBoxes().empty() &&
             (!doExport || driver->exportStored());
        for (const auto& box : driver->errorBoxes())
            std::printf("errorbox=%s|%s\n", box.first.toUtf8().constData(), box.second.toUtf8().constData());
        for (const QString& f : driver->failures())
            std::printf("failure=%s\n", f.toUtf8().constData());
        std::printf("driver.finished=%d\n", driver->finished() ? 1 : 0);
    }
    const Counters c = counters();
    std::printf("suites.acquired=%d\nsuites.released=%d\nsuites.refused=%d\nreads=%d\nbadreads=%d\nunlocks=%d\n",
                c.acquires, c.releases, c.refusedAcquires, c.reads, c.badReads, c.unlocks);
    std::printf("app.createdByPlugin=%d\n", noApp && QCoreApplication::instance() ? 1 : 0);
    std::fflush(stdout);
    if (exitHandlers)
        std::exit(refused ? 2 : ok ? 0 : 1);
    // The plug-in keeps its application (and library threads) to the end of the process.
    std::_Exit(refused ? 2 : ok ? 0 : 1);
}
