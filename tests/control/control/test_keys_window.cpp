// The control program in this process, connected to the simulated switcher. Under an Xvfb server
// of its own, xdotool presses physical keys: digits put external inputs on preview, with Control
// or the control lock on programme; space cuts; Return runs an auto; the Control of a menu
// shortcut is no tap of the lock; keys typed into a text field reach no shortcut. Offscreen, the window binds the classic mixer to a MIDI surface (fake
// back-end) while MIDI is enabled.
#include "AllAnswers.h"
#include "ControlMain.h"
#include "FakeDNSSD.h"
#include "InitialState.h"
#include "KeyboardShortcuts.h"
#include "Settings.h"
#include "SimSwitcher.h"
#include "SwitcherControlView.h"
#include "SwitcherWindow.h"
#include "VynMidiFake.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "OwnProcess.h"
#include "Waits.h"
#include "XvfbServer.h"

#include <cstdlib>
#include <functional>

namespace {

bool waitUntil(const std::function<bool()>& done, int ms = 15000) { return testsupport::waitUntil(done, ms); }

sim::Topology switcher()
{
    sim::Topology t = sim::Topology::T0(0);
    t.blockState = true;
    auto add = [&](uint16_t id, const std::string& name, uint8_t port) {
        sim::SimInput in;
        in.id = id;
        in.longName = name + " long";
        in.shortName = name;
        in.portType = port;
        t.inputs.push_back(in);
    };
    add(0, "BLK", 1);
    for (int i = 1; i <= 6; ++i)
        add(uint16_t(i), "CAM" + std::to_string(i), sim::kPortExternal);
    return t;
}

// The block 0 selections of one kind the switcher received, in order.
std::vector<int> selections(sim::SimSwitcher& s, const char (&code)[5])
{
    std::vector<int> out;
    for (const sim::RecordedAtom& a : s.atoms(VynFourCC(code)))
        if (a.bytes.size() >= 12 && a.bytes[8] == 0)
            out.push_back((a.bytes[10] << 8) | a.bytes[11]);
    return out;
}

// xdotool on the test's X server, with an argument list.
bool xdotool(const QStringList& args)
{
    QProcess p;
    p.start("xdotool", args);
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

// Keys pressed by xdotool on the program's window.
void driveKeys(SwitcherWindow& window, sim::SimSwitcher& sim)
{
    auto* page = window.findChild<SwitcherControlView*>();
    if (!page || !waitUntil([&] { return window.isConnected() && !page->blocks().isEmpty(); })) {
        ADD_FAILURE() << "not connected";
        return;
    }
    window.activateWindow();
    const QString id = QString::number(window.winId());
    EXPECT_TRUE(xdotool({"windowfocus", "--sync", id}));
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
    auto key = [&](const QString& k) { EXPECT_TRUE(xdotool({"key", "--clearmodifiers", k})) << k.toStdString(); };
    auto sent = [&](const char(&code)[5], std::vector<int> want) {
        if (waitUntil([&] { return selections(sim, code) == want; }))
            return true;
        std::string got;
        for (int v : selections(sim, code))
            got += std::to_string(v) + " ";
        ADD_FAILURE() << code << " got " << got;
        return false;
    };

    key("2");
    EXPECT_TRUE(sent("CPvI", {2}));
    key("ctrl+3");
    EXPECT_TRUE(sent("CPgI", {3}));
    EXPECT_FALSE(KeyboardShortcuts::getInstance()->controlLock());
    key("KP_5"); // the keypad's digit
    EXPECT_TRUE(sent("CPvI", {2, 5}));
    key("4");
    EXPECT_TRUE(sent("CPvI", {2, 5, 4}));

    // A tap of Control alone: the lock swaps the buses.
    key("Control_L");
    EXPECT_TRUE(waitUntil([] { return KeyboardShortcuts::getInstance()->controlLock(); }));
    key("1");
    EXPECT_TRUE(sent("CPgI", {3, 1}));
    key("Control_L");
    EXPECT_TRUE(waitUntil([] { return !KeyboardShortcuts::getInstance()->controlLock(); }));

    // Control as part of a menu shortcut is no tap: Ctrl+R (Restore) and Ctrl+S (Save) open
    // their file dialogs, Esc closes them, and the lock stays off.
    QSignalSpy lockChanges(KeyboardShortcuts::getInstance(), &KeyboardShortcuts::controlLockChanged);
    for (const char* shortcut : {"ctrl+r", "ctrl+s"}) {
        bool dismissed = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            poll.stop();
            EXPECT_TRUE(xdotool({"windowfocus", "--sync", QString::number(modal->winId())}));
            EXPECT_TRUE(xdotool({"key", "Escape"}));
            dismissed = true;
        });
        poll.start();
        key(shortcut);
        EXPECT_TRUE(waitUntil([&] { return dismissed && !QApplication::activeModalWidget(); })) << shortcut;
        EXPECT_TRUE(xdotool({"windowfocus", "--sync", id}));
        EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
    }
    EXPECT_EQ(lockChanges.count(), 0);
    EXPECT_FALSE(KeyboardShortcuts::getInstance()->controlLock());
    key("6"); // preview, not programme
    EXPECT_TRUE(sent("CPvI", {2, 5, 4, 6}));

    key("space");
    EXPECT_TRUE(waitUntil([&] { return !sim.atoms(VynFourCC("DCut")).empty(); }));
    key("Return");
    EXPECT_TRUE(waitUntil([&] { return !sim.atoms(VynFourCC("DAut")).empty(); }));

    // Typed into a text field of the window, digits and Control are text.
    auto* field = new QLineEdit(window.centralWidget());
    field->move(10, 10);
    field->show();
    field->setFocus();
    EXPECT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    key("6");
    key("ctrl+5");
    key("Control_L");
    key("space");
    EXPECT_TRUE(waitUntil([&] { return field->text() == "6 "; })) << field->text().toStdString();
    EXPECT_FALSE(KeyboardShortcuts::getInstance()->controlLock());
    delete field;
    EXPECT_TRUE(waitUntil([&] { return !QApplication::focusWidget() || !qobject_cast<QLineEdit*>(QApplication::focusWidget()); }));
    key("3"); // a barrier: a shortcut again
    EXPECT_TRUE(sent("CPvI", {2, 5, 4, 6, 3}));
    EXPECT_EQ(selections(sim, "CPgI"), (std::vector<int>{3, 1}));
    EXPECT_EQ(sim.atoms(VynFourCC("DCut")).size(), 1u);
}

using Driver = std::function<void(SwitcherWindow&, sim::SimSwitcher&)>;

void runProgram(const sim::Topology& t, bool midi, const Driver& drive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    for (const char* sub : {"cfg/Corvane Design", "run", "tmp"})
        QDir().mkpath(root + '/' + sub);
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    sim::SimSwitcher sim(t);
    sim::InstallRootAnswers(sim);
    sim::SimAllAnswers answers(sim, t);
    ASSERT_TRUE(sim.Start()) << sim.error();
    const QString address = QStringLiteral("127.0.0.1:%1").arg(sim.port());
    {
        QSettings store(root + "/cfg/Corvane Design/IXOR Software Control.conf", QSettings::IniFormat);
        store.setValue("ipAddress", address);
        store.setValue("translationLanguage", "en");
        store.setValue("midiEnabled", midi);
    }
    setenv("XDG_CONFIG_HOME", (root + "/cfg").toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").toLocal8Bit().constData(), 1);
    setenv("TMPDIR", (root + "/tmp").toLocal8Bit().constData(), 1);
    setenv("IXOR_API_BUNDLE", IXOR_API_MODULE, 1);
    FakeDNSSD::install();

    bool driven = false;
    setControlPassHook([&](SwitcherApplication&, SwitcherWindow& window, int) {
        QTimer::singleShot(0, &window, [&] {
            driven = true;
            auto closeWindow = [&] {
                QTimer::singleShot(0, &window, [&] {
                    window.close();
                    QCoreApplication::exit(0);
                });
            };
            drive(window, sim);
            closeWindow();
        });
    });

    QByteArray arg0("ixor-control"), arg1("--address"), arg2 = address.toLocal8Bit();
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
    const int result = main_internal(3, argv);
    setControlPassHook(nullptr);
    EXPECT_TRUE(driven);
    EXPECT_EQ(result, 0);
    sim.Stop();
}

TEST(ShortcutKeys, PhysicalKeysUnderXvfbDriveTheSimulatedSwitcher)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    testsupport::inItsOwnProcess([] {
        testsupport::XvfbServer xvfb;
        const int display = xvfb.start();
        if (display < 0) {
            ADD_FAILURE() << "Xvfb did not start";
            return;
        }
        setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        runProgram(switcher(), false, driveKeys);
    });
}

// The window binds the classic mixer of the switcher it connects to a MIDI surface (the fake
// back-end) while MIDI is enabled: a fader on the surface moves an input gain at the switcher;
// with MIDI turned off in the settings the surface's controls are ignored.
void driveMidi(SwitcherWindow& window, sim::SimSwitcher& sim, vynmidi::FakeBackend& fake, const std::string& port)
{
    if (!waitUntil([&] { return window.isConnected(); })) {
        ADD_FAILURE() << "not connected";
        return;
    }
    EXPECT_TRUE(waitUntil([&] { return fake.openInputs(port) == 1; }, 5000)) << "no session within the scan period";
    const auto gain = [&](uint16_t id) {
        sim::Bytes probe = sim::MakeAtom("AMIP", 12);
        sim::ByteWriter(probe).u16(8, id);
        return sim::Get16(sim.switcherState().Get(probe), 18);
    };
    // Audio inputs 0-3 follow the first video inputs: strip 1 is input 1.
    fake.deliver(port, {0xE1, 0x7F, 0x7F}); // strip 1's fader to the top: +6 dB
    EXPECT_TRUE(waitUntil([&] { return gain(1) > 60000; }));
    // MIDI off: the binding lets go of the mixer, the surface's controls are ignored.
    Settings::getInstance()->setMidiEnabled(false);
    fake.deliver(port, {0xE2, 0x7F, 0x7F});
    // MIDI on again: a new binding, whose session the next scan opens; its fader moves input 3.
    Settings::getInstance()->setMidiEnabled(true);
    EXPECT_TRUE(waitUntil([&] {
        fake.deliver(port, {0xE3, 0x7F, 0x7F});
        return gain(3) > 60000;
    }));
    EXPECT_EQ(gain(2), 32768) << "a fader moved while MIDI was off";
    EXPECT_EQ(fake.openInputs(port), 1);
}

TEST(MidiSurface, TheWindowBindsTheClassicMixerWhileMidiIsEnabled)
{
    testsupport::inItsOwnProcess([] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        vynmidi::FakeBackend fake;
        const std::string port = "X-Touch:X-Touch MIDI 1 20:0";
        fake.plug(port);
        vynmidi::setBackend(&fake);
        sim::Topology t = switcher();
        t.classicAudio = true;
        t.audioInputs = 4;
        t.audioMonitorOut = true;
        runProgram(t, true, [&](SwitcherWindow& w, sim::SimSwitcher& s) { driveMidi(w, s, fake, port); });
        vynmidi::setBackend(nullptr);
    });
}

} // namespace
