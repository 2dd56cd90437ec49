// ixor-control as a real process (the test build with the fake DNS-SD service) against the
// simulated switcher on loopback, offscreen, with its settings in a temporary config folder.
#include "AllAnswers.h"
#include "InitialState.h"
#include "IpcLeftovers.h"
#include "OutsideTool.h"
#include "SimSwitcher.h"
#include "TransferAnswers.h"
#include "XvfbServer.h"
#include "VynSwitcherCodes.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QImage>
#include <QStandardPaths>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <map>
#include <memory>
#include "TestFolder.h"
#include "SavedPicture.h"

namespace {

// Bounds a hang only: a start that ends at once can take seconds to load and exit on a starved
// machine under the sanitizers.
constexpr int kHangMs = 60000;

using State = std::map<QString, QString>;

QString configFile(const QString& root) { return root + QStringLiteral("/cfg/Corvane Design/IXOR Software Control.conf"); }

class Program {
public:
    // `launcher` (a program and its arguments, such as nohup) starts the testbed in its place.
    Program(const QString& root, const QStringList& args, const QStringList& extraEnv = {},
            QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel, const QStringList& launcher = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/cfg"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
        env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("IXOR_API_BUNDLE"), QStringLiteral(IXOR_API_MODULE));
        env.insert(QStringLiteral("IXOR_TRANSLATIONS_DIR"), QStringLiteral(IXOR_TEST_TRANSLATIONS));
        // Tests run side by side: each test process's programs are one stand-in user, so their
        // single-instance and hand-over keys meet no other test's.
        env.insert(QStringLiteral("IXOR_TESTBED_UID"), QString::number(100000 + ::getpid()));
        for (const QString& e : extraEnv)
            env.insert(e.section('=', 0, 0), e.section('=', 1));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(channels);
        if (launcher.isEmpty())
            m_process.start(QStringLiteral(IXOR_CONTROL_TESTBED), args);
        else
            m_process.start(launcher.first(), launcher.mid(1) + QStringList{QStringLiteral(IXOR_CONTROL_TESTBED)} + args);
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    void send(const QString& line)
    {
        m_process.write((line + '\n').toUtf8());
        m_process.waitForBytesWritten(1000);
    }

    // Reads the window's state reports until `pred` holds or the deadline passes.
    bool waitState(const std::function<bool(const State&)>& pred, int timeoutMs = 15000)
    {
        QElapsedTimer clock;
        clock.start();
        send(QStringLiteral("state"));
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = readOneLine();
                if (!line.startsWith(QLatin1String("state\t")))
                    continue;
                State s;
                for (const QString& field : line.split('\t').mid(1))
                    s[field.section('=', 0, 0)] = field.section('=', 1);
                state = s;
                if (pred(state))
                    return true;
            }
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0 || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(int(left));
        }
    }
    bool waitFor(const QString& key, const QString& value, int timeoutMs = 15000)
    {
        return waitState([&](const State& s) { return s.count(key) && s.at(key) == value; }, timeoutMs);
    }

    // The program's settings written out, for reading them from the file.
    bool sync(int timeoutMs = 5000)
    {
        send(QStringLiteral("sync"));
        return waitLine(QStringLiteral("synced"), timeoutMs);
    }

    // Reads up to a line that is `text`.
    bool waitLine(const QString& text, int timeoutMs = 15000)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            while (m_process.canReadLine())
                if (readOneLine() == text)
                    return true;
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0 || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(int(left));
        }
    }

    // Sends a driver command and reads up to its answer: true for "ok".
    bool act(const QString& line, int timeoutMs = 5000)
    {
        send(line);
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            while (m_process.canReadLine()) {
                const QString reply = readOneLine();
                if (reply == QLatin1String("ok"))
                    return true;
                if (reply.startsWith(QLatin1String("missing")) || reply.startsWith(QLatin1String("unknown"))) {
                    lastReply = reply;
                    return false;
                }
            }
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0 || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(int(left));
        }
    }

    // The records a report command ("page", "aux") prints, up to its "<command> end" line.
    std::vector<State> report(const QString& command, int timeoutMs = 5000)
    {
        send(command);
        std::vector<State> out;
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = readOneLine();
                if (line.startsWith(command + QLatin1String(" end")))
                    return out;
                if (!line.startsWith(command + '\t'))
                    continue;
                State s;
                for (const QString& field : line.split('\t').mid(1))
                    s[field.section('=', 0, 0)] = field.section('=', 1);
                out.push_back(s);
            }
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0 || m_process.state() == QProcess::NotRunning)
                return {};
            m_process.waitForReadyRead(int(left));
        }
    }

    // Polls the switching page until block `index` satisfies `pred`; `page` holds its last report.
    bool waitPage(int index, const std::function<bool(const State&)>& pred, int timeoutMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const std::vector<State> blocks = report(QStringLiteral("page"));
            if (size_t(index) < blocks.size()) {
                page = blocks[size_t(index)];
                if (pred(page))
                    return true;
            }
            if (clock.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
                return false;
            // Until the next state report of the window (it ticks every 20 ms when anything changed).
            m_process.waitForReadyRead(50);
        }
    }

    // Polls the Capture Video palette's take until `pred` holds; `capture` holds its last report.
    bool waitCapture(const std::function<bool(const State&)>& pred, int timeoutMs = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const std::vector<State> reports = report(QStringLiteral("capture"));
            if (!reports.empty()) {
                capture = reports.front();
                if (pred(capture))
                    return true;
            }
            if (clock.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(50);
        }
    }

    // Whether the program still runs or how it ended, and the last lines it printed, for a failure.
    std::string account()
    {
        std::string how;
        if (m_process.state() != QProcess::NotRunning)
            how = "it still runs";
        else if (m_process.error() == QProcess::FailedToStart)
            how = "it did not start: " + m_process.errorString().toStdString();
        else if (m_process.exitStatus() == QProcess::CrashExit)
            how = "it was stopped by signal " + std::to_string(m_process.exitCode());
        else
            how = "it exited with status " + std::to_string(m_process.exitCode());
        while (m_process.canReadLine())
            readOneLine();
        return how + (m_said.isEmpty() ? "; it printed nothing on its standard output"
                                       : "; the last it printed: " + m_said.join(QStringLiteral(" | ")).toStdString());
    }

    bool finished(int timeoutMs = 10000) { return m_process.waitForFinished(timeoutMs); }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    qint64 pid() const { return m_process.processId(); }
    QProcess& process() { return m_process; }

    State state;
    State page;
    State capture;
    QString lastReply;

private:
    // A line of the program's standard output; the last few are kept for account().
    QString readOneLine()
    {
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        m_said << line.left(300);
        if (m_said.size() > 8)
            m_said.removeFirst();
        return line;
    }

    QProcess m_process;
    QStringList m_said;
};

class ControlProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        for (const char* sub : {"cfg/Corvane Design", "run", "tmp"})
            QDir().mkpath(root + '/' + sub);
        QFile::setPermissions(root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The program's documents (autosaves) go to the test folder, never the real home.
        QDir().mkpath(root + QStringLiteral("/docs"));
        QFile dirs(root + QStringLiteral("/cfg/user-dirs.dirs"));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write(QStringLiteral("XDG_DOCUMENTS_DIR=\"%1/docs\"\n").arg(root).toUtf8());
        dirs.close();
        sim::InstallRootAnswers(sim);
        ASSERT_TRUE(sim.Start()) << sim.error();
        // The loopback simulator is stored first: nothing may reach the default address.
        QSettings store(configFile(root), QSettings::IniFormat);
        store.setValue(QStringLiteral("ipAddress"), address());
        store.setValue(QStringLiteral("translationLanguage"), QStringLiteral("en"));
    }
    void TearDown() override
    {
        sim.Stop();
        // What the programs killed here left (their single-instance and hand-over segments).
        testsupport::removeIpcLeftovers(root + QStringLiteral("/tmp"));
    }

    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(sim.port()); }
    QStringList args() const { return {QStringLiteral("--address"), address()}; }
    QVariant stored(const QString& key) const { return QSettings(configFile(root), QSettings::IniFormat).value(key); }
    QVariant stored(Program& p, const QString& key) const
    {
        EXPECT_TRUE(p.sync());
        return stored(key);
    }
    void forgetLanguage()
    {
        QSettings(configFile(root), QSettings::IniFormat).remove(QStringLiteral("translationLanguage"));
    }

    QTemporaryDir dir;
    QString root;
    sim::SimSwitcher sim{sim::Topology::T0(2)};
    const QString product = QString::fromStdString(sim::Topology::T0(2).productName);
};

TEST_F(ControlProgram, FollowsTheSwitcherThroughConnectionLossAndPresets)
{
    Program p(root, args());
    ASSERT_TRUE(p.waitFor(QStringLiteral("connected"), QStringLiteral("1"))) << p.state[QStringLiteral("title")].toStdString();
    EXPECT_EQ(p.state[QStringLiteral("title")], product);
    EXPECT_EQ(p.state[QStringLiteral("pages")], QStringLiteral("1"));
    EXPECT_EQ(p.state[QStringLiteral("footer")], QStringLiteral("1"));
    EXPECT_EQ(p.state[QStringLiteral("body")], QStringLiteral("0"));
    EXPECT_TRUE(p.state[QStringLiteral("menus")].startsWith(QStringLiteral("File,Macros")));
    EXPECT_EQ(p.state[QStringLiteral("presets")], QStringLiteral("1,1"));

    p.send(QStringLiteral("trigger Save Startup State"));
    EXPECT_TRUE(sim.WaitForAtom(VynFourCC("SRsv"), std::chrono::milliseconds(5000)));
    p.send(QStringLiteral("trigger Clear Startup State"));
    EXPECT_TRUE(sim.WaitForAtom(VynFourCC("SRcl"), std::chrono::milliseconds(5000)));
    EXPECT_EQ(sim.atomCount(VynFourCC("SRsv")), 1u);

    // Preferences with a switcher: Mapping usable; losing the switcher closes them.
    p.send(QStringLiteral("trigger Preferences"));
    ASSERT_TRUE(p.waitState([](const State& s) { return s.at(QStringLiteral("prefs")) == QLatin1String("1"); }));
    EXPECT_EQ(p.state[QStringLiteral("mapping")], QStringLiteral("1"));

    const uint16_t port = sim.port();
    sim.StopHoldingPort();
    ASSERT_TRUE(p.waitFor(QStringLiteral("connected"), QStringLiteral("0"), 20000));
    ASSERT_TRUE(p.waitFor(QStringLiteral("prefs"), QStringLiteral("0")));
    EXPECT_EQ(p.state[QStringLiteral("mapping")], QStringLiteral("0"));
    EXPECT_EQ(p.state[QStringLiteral("title")], QStringLiteral("Not Connected"));
    EXPECT_EQ(p.state[QStringLiteral("body")], QStringLiteral("1"));
    EXPECT_EQ(p.state[QStringLiteral("pages")], QStringLiteral("0"));
    EXPECT_EQ(p.state[QStringLiteral("presets")], QStringLiteral("0,0"));
    EXPECT_FALSE(p.state[QStringLiteral("menus")].contains(QStringLiteral("Macros")));

    ASSERT_TRUE(sim.Start(port)) << sim.error();
    ASSERT_TRUE(p.waitFor(QStringLiteral("connected"), QStringLiteral("1"), 20000));
    EXPECT_EQ(p.state[QStringLiteral("title")], product);
    EXPECT_EQ(p.state[QStringLiteral("modal")], QStringLiteral("-"));

    // Exit from the menu: a normal end with 0.
    p.send(QStringLiteral("trigger Exit"));
    ASSERT_TRUE(p.finished());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

// The File menu's profile entries end to end: autosave's first save, and "Save As" up to the item
// dialog.
TEST_F(ControlProgram, ProfileEntriesAndAutosaveAgainstTheSimulator)
{
    const QString profiles = root + QStringLiteral("/profiles");
    QDir().mkpath(profiles);
    Program p(root, args());
    ASSERT_TRUE(p.waitFor(QStringLiteral("connected"), QStringLiteral("1")));

    auto entries = [](const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); };
    const QString today = root + QStringLiteral("/docs/IXOR Autosave/") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    auto waitFiles = [&](const QString& folder, int count) {
        QElapsedTimer clock;
        clock.start();
        while (entries(folder).size() < count && clock.elapsed() < 15000)
            p.waitState([](const State&) { return true; }, 50);
        return entries(folder).size() == count;
    };
    // Autosave is on unless switched off: its first save is written at once.
    ASSERT_TRUE(waitFiles(today, 1));

    auto modalIs = [](const QString& name) {
        return [name](const State& s) { return s.count(QStringLiteral("modal")) && s.at(QStringLiteral("modal")) == name; };
    };
    auto idle = [](const State& s) { return s.at(QStringLiteral("profileTask")) == QLatin1String("0"); };

    ASSERT_TRUE(p.act(QStringLiteral("trigger Save As")));
    ASSERT_TRUE(p.waitState(modalIs(QStringLiteral("QFileDialog"))));
    ASSERT_TRUE(p.act(QStringLiteral("file ") + profiles + QStringLiteral("/Show.xml")));
    ASSERT_TRUE(p.waitState(modalIs(QStringLiteral("ProfileDialogItems"))));
    // No area takes part in profiles yet, so the dialog offers nothing and only "Cancel" ends it.
    ASSERT_TRUE(p.act(QStringLiteral("click Cancel")));
    ASSERT_TRUE(p.waitState([&](const State& s) { return modalIs(QStringLiteral("-"))(s) && idle(s); }));
    EXPECT_EQ(entries(profiles), QStringList());
    EXPECT_EQ(p.state[QStringLiteral("saving")], QStringLiteral("0"));

    // The start-up splash stays up for its minimum time; an exit before it has gone leaves it as
    // the last window.
    ASSERT_TRUE(p.waitFor(QStringLiteral("splash"), QStringLiteral("0")));
    ASSERT_TRUE(p.act(QStringLiteral("trigger Exit"))) << p.lastReply.toStdString();
    ASSERT_TRUE(p.finished(10000));
    EXPECT_EQ(p.exitCode(), 0);
}

// The settings and autosave failures are shown in the window, not only on stderr: a FIFO in place
// of the settings file (which kept the window from ever appearing) is kept aside and said; a
// settings folder that cannot be made (its place held by a file, which stops root too) and an
// autosave folder held by a file are said once they fail. Nothing of the user's goes, and the
// footer's note blocks nothing of the window, no box opens: the show goes on without the store.
TEST_F(ControlProgram, StoreProblemsAreShownInTheWindow)
{
    const QString conf = configFile(root);
    const QString folder = QFileInfo(conf).path();
    const QString autosave = root + QStringLiteral("/docs/IXOR Autosave");
    auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    QByteArray settings;
    {
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        settings = f.readAll();
    }
    const struct {
        const char* name;
        std::function<bool()> make;
        std::function<bool()> kept; // the user's entry is still there, as it was
        std::function<void()> undo;
        QString note; // the footer's note that says it
        bool connected;
    } cases[] = {
        {"settings file is a FIFO", [&] { return QFile::remove(conf) && ::mkfifo(QFile::encodeName(conf).constData(), 0600) == 0; },
         [&] {
             struct stat st {};
             return ::lstat(QFile::encodeName(conf + QStringLiteral(".damaged")).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
         },
         [&] { QFile::remove(conf + QStringLiteral(".damaged")); writeFile(conf, settings); },
         QStringLiteral("The settings could not be read"), false},
        {"settings folder is a file", [&] { return QDir(folder).removeRecursively() && writeFile(folder, "mine\n"); },
         [&] { return QFileInfo(folder).isFile(); },
         [&] { QFile::remove(folder); QDir().mkpath(folder); writeFile(conf, settings); },
         QStringLiteral("The settings cannot be saved"), false},
        {"autosave folder is a file", [&] { return writeFile(autosave, "mine too\n"); },
         [&] { return QFileInfo(autosave).isFile(); }, [&] { QFile::remove(autosave); },
         QStringLiteral("Autosave cannot write"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        {
            Program p(root, args());
            // A state report comes only from the window: it is up.
            ASSERT_TRUE(p.waitState([&](const State& s) { return s.count("note") && s.at("note") == c.note; }, 30000))
                << "note " << p.state[QStringLiteral("note")].toStdString() << ", modal "
                << p.state[QStringLiteral("modal")].toStdString();
            EXPECT_EQ(p.state[QStringLiteral("passive")], QStringLiteral("-"));
            // Without a switcher (the settings lost its address) the footer is hidden: the body
            // shows the note.
            EXPECT_EQ(p.state[QStringLiteral("body")], c.connected ? QStringLiteral("0") : QStringLiteral("1"));
            if (!c.connected)
                EXPECT_EQ(p.state[QStringLiteral("bodyNote")], c.note);
            EXPECT_TRUE(c.kept());
        }
        c.undo();
    }
}

// Each wait bounds a hang only; a failure says what became of the program and what it printed.
TEST_F(ControlProgram, OneInstancePerUserAndStaleSegmentsDoNotBlock)
{
    Program first(root, args());
    ASSERT_TRUE(first.waitFor(QStringLiteral("connected"), QStringLiteral("1"), kHangMs)) << first.account();

    Program second(root, args());
    ASSERT_TRUE(second.finished(kHangMs)) << second.account();
    EXPECT_EQ(second.exitCode(), 0) << second.account();
    EXPECT_TRUE(first.waitFor(QStringLiteral("raised"), QStringLiteral("1"), kHangMs)) << first.account();

    // Another user id starts its own instance.
    Program other(root, args(), {QStringLiteral("IXOR_TESTBED_UID=%1").arg(getuid() + 4242)});
    ASSERT_TRUE(other.waitFor(QStringLiteral("pass"), QStringLiteral("1"), kHangMs)) << other.account();
    ::kill(pid_t(other.pid()), SIGTERM);
    ASSERT_TRUE(other.finished(kHangMs)) << other.account();

    // A killed instance leaves its segment; the next start runs all the same.
    ::kill(pid_t(first.pid()), SIGKILL);
    ASSERT_TRUE(first.finished(kHangMs)) << first.account();
    Program next(root, args());
    ASSERT_TRUE(next.waitFor(QStringLiteral("connected"), QStringLiteral("1"), kHangMs)) << next.account();
}

// Where the temporary folder lies deep (a Unix socket's path holds 107 bytes), a second start still
// finds the running instance and hands over to it, rather than running as a first one.
TEST_F(ControlProgram, ASecondStartFindsTheFirstWhereTheTemporaryFolderLiesDeep)
{
    // The deepest folder whose socket path of the instance fits with room for a short name.
    const int depth = 84;
    QString deep = root + QStringLiteral("/tmp/");
    ASSERT_LT(deep.toUtf8().size(), depth) << "the test folder " << root.toStdString()
                                           << " lies too deep already for a deeper one below it";
    deep += QString(depth - deep.toUtf8().size(), QLatin1Char('d'));
    ASSERT_TRUE(testsupport::madeFolder(deep));
    const QStringList env{QStringLiteral("TMPDIR=") + deep};

    Program first(root, args(), env);
    ASSERT_TRUE(first.waitFor(QStringLiteral("connected"), QStringLiteral("1"), kHangMs)) << first.account();
    Program second(root, args(), env);
    ASSERT_TRUE(second.finished(kHangMs)) << second.account();
    EXPECT_EQ(second.exitCode(), 0) << second.account();
    EXPECT_TRUE(first.waitFor(QStringLiteral("raised"), QStringLiteral("1"), kHangMs)) << first.account();
    ::kill(pid_t(first.pid()), SIGTERM);
    EXPECT_TRUE(first.finished(kHangMs)) << first.account();
    testsupport::removeIpcLeftovers(deep);
}

// A second start with --address only hands the address to the running instance, which then
// connects to it; the second start stores nothing and ends at once. An address too long for the
// hand-over slot is refused with an error, and again nothing is stored.
TEST_F(ControlProgram, ASecondStartHandsItsAddressOverAndStoresNothing)
{
    sim::SimSwitcher other{sim::Topology::T0(2)};
    sim::InstallRootAnswers(other);
    ASSERT_TRUE(other.Start()) << other.error();
    const QString otherAddress = QStringLiteral("127.0.0.1:%1").arg(other.port());

    Program first(root, args());
    ASSERT_TRUE(first.waitFor(QStringLiteral("connected"), QStringLiteral("1")));
    ASSERT_TRUE(first.sync());

    // Too long for the slot: an error, the running instance untouched.
    QElapsedTimer clock;
    clock.start();
    Program tooLong(root, {QStringLiteral("--address"), QStringLiteral("127.100.100.100:9910")});
    ASSERT_TRUE(tooLong.finished(kHangMs));
    const qint64 refusedMs = clock.elapsed();
    EXPECT_EQ(tooLong.exitCode(), 2);
    EXPECT_EQ(stored(QStringLiteral("ipAddress")).toString(), address());
    EXPECT_EQ(stored(first, QStringLiteral("ipAddress")).toString(), address());

    // The hand-over ends as soon as the refused start did (within what the machine's load
    // varies), with no wait of its own.
    clock.restart();
    Program second(root, {QStringLiteral("--address"), otherAddress});
    ASSERT_TRUE(second.finished(kHangMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_LT(clock.elapsed(), 2 * refusedMs + 3000);

    // The running instance takes the address over and connects to the other switcher.
    EXPECT_TRUE(first.waitFor(QStringLiteral("raised"), QStringLiteral("2")));
    QElapsedTimer wait;
    wait.start();
    while (other.datagrams().empty() && wait.elapsed() < 20000)
        first.waitFor(QStringLiteral("never"), QStringLiteral("-"), 50);
    EXPECT_FALSE(other.datagrams().empty()) << "the running instance did not take the address over";
    EXPECT_TRUE(first.waitFor(QStringLiteral("connected"), QStringLiteral("1")));
    EXPECT_EQ(stored(first, QStringLiteral("ipAddress")).toString(), otherAddress);
    other.Stop();
}

// The command line: "--address=A" is read as "--address A"; an option that is neither the
// program's nor one of Qt's own, or a stray argument, ends the start at once with the usage on
// stderr and exit code 2, before any window or settings; "-h" is "--help". Qt's own options still
// reach Qt.
TEST_F(ControlProgram, TheCommandLineRefusesWhatItDoesNotKnow)
{
    struct Refused {
        QStringList args;
        QString named; // what the error names
    };
    const Refused refused[] = {
        {{QStringLiteral("--bogus")}, QStringLiteral("--bogus")},
        {{QStringLiteral("-x")}, QStringLiteral("-x")},
        {{QStringLiteral("--address"), address(), QStringLiteral("--verbose")}, QStringLiteral("--verbose")},
        {{QStringLiteral("stray")}, QStringLiteral("stray")},
        {{QStringLiteral("-platform=offscreen")}, QStringLiteral("-platform=offscreen")}, // Qt reads no such form
        {{QStringLiteral("--address=")}, QStringLiteral("--address needs a value")},
        {{QStringLiteral("--address=127.0.0.256")}, QStringLiteral("127.0.0.256")},
        {{QStringLiteral("--addresses=127.0.0.69")}, QStringLiteral("--addresses=127.0.0.69")},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.args.join(' ').toStdString());
        Program p(root, r.args, {}, QProcess::SeparateChannels);
        ASSERT_TRUE(p.finished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(p.process().readAllStandardError());
        EXPECT_TRUE(err.contains(r.named)) << err.toStdString();
        if (!r.named.contains(QLatin1String("127.0.0.256"))) {
            EXPECT_TRUE(err.contains(QLatin1String("usage: ixor-control"))) << err.toStdString();
        }
        EXPECT_TRUE(p.process().readAllStandardOutput().isEmpty());
        EXPECT_EQ(stored(QStringLiteral("ipAddress")).toString(), address()) << "nothing is stored";
    }

    for (const QString& help : {QStringLiteral("-h"), QStringLiteral("--help")}) {
        Program p(root, {help, QStringLiteral("--bogus")}, {}, QProcess::SeparateChannels);
        ASSERT_TRUE(p.finished(10000));
        EXPECT_EQ(p.exitCode(), 0) << help.toStdString();
        EXPECT_TRUE(p.process().readAllStandardOutput().startsWith("usage: ixor-control")) << help.toStdString();
    }

    // "--address=A" connects to A and stores it, as "--address A" does.
    QSettings(configFile(root), QSettings::IniFormat).setValue(QStringLiteral("ipAddress"), QStringLiteral("127.0.0.1:1"));
    {
        Program p(root, {QStringLiteral("--address=") + address()});
        ASSERT_TRUE(p.waitFor(QStringLiteral("connected"), QStringLiteral("1")));
        EXPECT_EQ(stored(p, QStringLiteral("ipAddress")).toString(), address());
        ::kill(pid_t(p.pid()), SIGTERM);
        ASSERT_TRUE(p.finished());
    }

    // Qt's own options, in the forms Qt reads, start the program as before.
    QFile sheet(root + QStringLiteral("/plain.qss"));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.close();
    const QStringList qtOptions[] = {
        {QStringLiteral("-platform"), QStringLiteral("offscreen")},
        {QStringLiteral("--platform"), QStringLiteral("offscreen"), QStringLiteral("-reverse")},
        {QStringLiteral("-style"), QStringLiteral("fusion")},
        {QStringLiteral("-style=fusion"), QStringLiteral("--widgetcount")},
        {QStringLiteral("-stylesheet=") + sheet.fileName()},
    };
    for (const QStringList& options : qtOptions) {
        SCOPED_TRACE(options.join(' ').toStdString());
        Program p(root, QStringList(args()) << options);
        ASSERT_TRUE(p.waitFor(QStringLiteral("connected"), QStringLiteral("1")));
        ::kill(pid_t(p.pid()), SIGTERM);
        ASSERT_TRUE(p.finished());
    }
}

TEST_F(ControlProgram, TerminationSignalEndsAfterTeardownWithItsNumber)
{
    Program p(root, args());
    ASSERT_TRUE(p.waitFor(QStringLiteral("connected"), QStringLiteral("1")));
    ::kill(pid_t(p.pid()), SIGTERM);
    ASSERT_TRUE(p.finished());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), SIGTERM);
    // The teardown ran: the window saved its geometry.
    EXPECT_TRUE(stored(QStringLiteral("windowGeometry")).isValid());
}

namespace {

// ffprobe's count of the take's video frames and its duration in seconds; -1 when it cannot read
// it (a failed run also fails the test, saying why).
struct Probed {
    int frames = -1;
    double seconds = -1;
};
Probed probeTake(const QString& path)
{
    const QByteArray out = outsidetool::output(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"), QStringLiteral("-select_streams"),
         QStringLiteral("v"), QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames:format=duration"),
         QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), path},
        outsidetool::within(60000));
    Probed probed;
    for (const QString& line : QString::fromUtf8(out).split('\n')) {
        const QString key = line.section('=', 0, 0), value = line.section('=', 1).trimmed();
        if (key == QLatin1String("nb_read_frames"))
            probed.frames = value.toInt();
        else if (key == QLatin1String("duration"))
            probed.seconds = value.toDouble();
    }
    return probed;
}

} // namespace

// A take running when the program is told to end (SIGHUP of a closed terminal or the session's
// end, SIGTERM, SIGINT; one of them followed by another once the event loop has ended) is
// finished through the teardown: the program ends with the first signal's number, ffprobe reads
// at least every frame the take had counted, it plays at least as long, and its journal is gone.
// Started with SIGHUP ignored (nohup), the program records on through a hang-up.
TEST_F(ControlProgram, ATakeIsFinishedWholeWhicheverTerminationSignalEndsTheProgram)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("nohup")).isEmpty())
        FAIL() << "ffprobe or nohup is not on PATH (scripts/install-deps installs ffmpeg and coreutils)";
    const QString takes = root + QStringLiteral("/takes");
    ASSERT_TRUE(testsupport::madeFolder(takes));
    {
        QSettings store(configFile(root), QSettings::IniFormat);
        store.setValue(QStringLiteral("SidebarSettings_PaletteName_Capture Video"), true);
        store.setValue(QStringLiteral("captureDeviceName"), QStringLiteral("Sim Card A"));
        store.setValue(QStringLiteral("captureIxorVideoMode"), 0x31306930u); // '10i0', 1080i50
        store.setValue(QStringLiteral("captureQuality"), -1);
        store.setValue(QStringLiteral("captureFolder"), takes);
        store.setValue(QStringLiteral("captureFormatIndex"), 0);
        store.setValue(QStringLiteral("captureVideo"), true);
        store.setValue(QStringLiteral("captureTimeLine"), false);
    }
    const QStringList env{QStringLiteral("HOME=%1").arg(root),
                          QStringLiteral("IXOR_CAPTURE_DRIVER=" IXOR_SIM_CAPTURE_LIB),
                          QStringLiteral("IXOR_STREAMING_ENCODER_DRIVER=" IXOR_SIM_ENCODER_LIB),
                          QStringLiteral("IXOR_SIM_CAPTURE_CARDS=Sim Card A:Hi50")};
    const struct {
        const char* name;
        int first;
        int second; // sent once the event loop has ended
        bool hangUpIgnored;
    } rows[] = {
        {"HangUp", SIGHUP, 0, false},
        {"Term", SIGTERM, 0, false},
        {"Interrupt", SIGINT, 0, false},
        {"HangUpThenTerm", SIGHUP, SIGTERM, false},
        {"TermThenHangUp", SIGTERM, SIGHUP, false},
        {"HangUpIgnored", SIGHUP, 0, true},
    };
    // A row that fails stops there; the next row runs all the same.
    const auto takeEndedBy = [&](const auto& row) {
        QSettings(configFile(root), QSettings::IniFormat).setValue(QStringLiteral("captureProjectName"), QLatin1String(row.name));
        const QString take = takes + '/' + QLatin1String(row.name) + QStringLiteral(".mov");
        Program p(root, args(), env, QProcess::ForwardedErrorChannel,
                  row.hangUpIgnored ? QStringList{QStringLiteral("nohup")} : QStringList());
        ASSERT_TRUE(p.waitFor(QStringLiteral("connected"), QStringLiteral("1"), 30000));
        ASSERT_TRUE(p.waitCapture([](const State& s) { return s.at(QStringLiteral("lock")) == QLatin1String("1"); }))
            << "the simulated card cannot capture";
        ASSERT_TRUE(p.act(QStringLiteral("arm"))) << p.lastReply.toStdString();
        ASSERT_TRUE(p.waitCapture([](const State& s) {
            return s.at(QStringLiteral("state")) == QLatin1String("2") && s.at(QStringLiteral("record")) == QLatin1String("1");
        })) << "not armed: state " << p.capture[QStringLiteral("state")].toStdString();
        ASSERT_TRUE(p.act(QStringLiteral("rec"))) << p.lastReply.toStdString();
        ASSERT_TRUE(p.waitCapture([](const State& s) {
            return s.at(QStringLiteral("state")) == QLatin1String("5") && s.at(QStringLiteral("frames")).toInt() >= 10;
        })) << "the take does not record: state " << p.capture[QStringLiteral("state")].toStdString();
        ASSERT_TRUE(QFileInfo::exists(takes + QStringLiteral("/.%1.mov.journal").arg(QLatin1String(row.name))))
            << "no journal beside the running take";
        EXPECT_TRUE(stored(p, QStringLiteral("captureTakeInProgress")).isValid()) << "the running take is not recorded";

        int expectedCode = row.first;
        ::kill(pid_t(p.pid()), row.first);
        if (row.hangUpIgnored) {
            // The hang-up changed nothing: the take goes on, until SIGTERM ends it.
            const int counted = p.capture[QStringLiteral("frames")].toInt();
            ASSERT_TRUE(p.waitCapture([counted](const State& s) {
                return s.at(QStringLiteral("state")) == QLatin1String("5") && s.at(QStringLiteral("frames")).toInt() >= counted + 10;
            })) << "the ignored hang-up stopped the take or the program";
            expectedCode = SIGTERM;
            ::kill(pid_t(p.pid()), SIGTERM);
        }
        if (row.second) {
            ASSERT_TRUE(p.waitLine(QStringLiteral("quitting"))) << "the event loop did not end at " << strsignal(row.first);
            if (p.process().state() == QProcess::Running)
                ::kill(pid_t(p.pid()), row.second);
        }
        const int counted = p.capture[QStringLiteral("frames")].toInt();
        ASSERT_TRUE(p.finished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "killed by the signal instead of ending through the teardown";
        EXPECT_EQ(p.exitCode(), expectedCode);

        const Probed probed = probeTake(take);
        EXPECT_GE(probed.frames, counted) << "the take lacks frames it had counted, or cannot be read";
        // 25 frames a second in 1080i50; a frame the card dropped under load leaves its time in the take.
        EXPECT_GE(probed.seconds, (counted - 1) / 25.0) << "it plays shorter than the frames it had counted";
        const QStringList journals = QDir(takes).entryList({QStringLiteral("*.journal")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(journals.isEmpty()) << journals.join(' ').toStdString();
        EXPECT_FALSE(stored(QStringLiteral("captureTakeInProgress")).isValid()) << "the take is still recorded as being written";
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        takeEndedBy(row);
    }
}

// An abort (as Qt's on a fatal error) ends the process with the signal number as exit status,
// and the next start runs all the same.
TEST_F(ControlProgram, AnAbortEndsWithTheSignalNumber)
{
    {
        Program p(root, args());
        ASSERT_TRUE(p.waitFor(QStringLiteral("connected"), QStringLiteral("1")));
        p.send(QStringLiteral("abort"));
        ASSERT_TRUE(p.finished());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), SIGABRT);
    }
    Program next(root, args());
    EXPECT_TRUE(next.waitFor(QStringLiteral("connected"), QStringLiteral("1")));
}

TEST_F(ControlProgram, WithoutTheApiLibraryPopupFourThenExitOne)
{
    Program p(root, args(), {QStringLiteral("IXOR_API_BUNDLE=%1/missing.so").arg(root)});
    ASSERT_TRUE(p.waitFor(QStringLiteral("modal"), QStringLiteral("popup4")));
    p.send(QStringLiteral("click OK"));
    ASSERT_TRUE(p.finished());
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(sim.datagrams().size(), 0u);
}

TEST_F(ControlProgram, FirstRunLanguageChoiceRestartsInTheNewLanguage)
{
    forgetLanguage();
    Program p(root, args());
    ASSERT_TRUE(p.waitFor(QStringLiteral("modal"), QStringLiteral("languageDialog")));
    EXPECT_EQ(sim.datagrams().size(), 0u) << "connected before the language was chosen";
    p.send(QStringLiteral("lang de"));
    p.send(QStringLiteral("click Continue"));
    ASSERT_TRUE(p.waitState([](const State& s) {
        return s.at(QStringLiteral("pass")) == QLatin1String("2") && s.at(QStringLiteral("connected")) == QLatin1String("1");
    }));
    EXPECT_TRUE(p.state[QStringLiteral("menus")].startsWith(QStringLiteral("Datei,")));
    EXPECT_EQ(stored(p, QStringLiteral("translationLanguage")).toString(), QStringLiteral("de"));
}

TEST_F(ControlProgram, PreferencesLanguageChoiceAsksThenRestartsInTheNewLanguage)
{
    Program p(root, args());
    ASSERT_TRUE(p.waitFor(QStringLiteral("connected"), QStringLiteral("1"), 20000));
    p.send(QStringLiteral("trigger Preferences"));
    ASSERT_TRUE(p.waitFor(QStringLiteral("prefs"), QStringLiteral("1")));

    // Refusing keeps the old language and stores nothing.
    p.send(QStringLiteral("preflang de"));
    ASSERT_TRUE(p.waitFor(QStringLiteral("modal"), QStringLiteral("popup7")));
    p.send(QStringLiteral("click Cancel"));
    ASSERT_TRUE(p.waitFor(QStringLiteral("modal"), QStringLiteral("preferencesDialog")));
    EXPECT_EQ(stored(p, QStringLiteral("translationLanguage")).toString(), QStringLiteral("en"));

    // Accepting restarts at once, without OK, in the chosen language.
    p.send(QStringLiteral("preflang de"));
    ASSERT_TRUE(p.waitFor(QStringLiteral("modal"), QStringLiteral("popup7")));
    p.send(QStringLiteral("click Change"));
    ASSERT_TRUE(p.waitState([](const State& s) {
        return s.at(QStringLiteral("pass")) == QLatin1String("2") && s.at(QStringLiteral("connected")) == QLatin1String("1");
    }));
    EXPECT_TRUE(p.state[QStringLiteral("menus")].startsWith(QStringLiteral("Datei,")));
    EXPECT_EQ(stored(p, QStringLiteral("translationLanguage")).toString(), QStringLiteral("de"));
}

// A hang-up ends the program through its teardown, with SIGHUP's number, in the interface built
// again in the chosen language as in the first, and while the first-run language dialog is up
// (without connecting).
TEST_F(ControlProgram, AHangUpEndsEveryPassAsSigtermDoes)
{
    for (const bool restarted : {true, false}) {
        SCOPED_TRACE(restarted ? "after the restart in a new language" : "in the language dialog");
        QFile::remove(configFile(root));
        QSettings(configFile(root), QSettings::IniFormat).setValue(QStringLiteral("ipAddress"), address());
        const size_t sent = sim.datagrams().size();
        Program p(root, args());
        ASSERT_TRUE(p.waitFor(QStringLiteral("modal"), QStringLiteral("languageDialog")));
        if (restarted) {
            p.send(QStringLiteral("lang de"));
            p.send(QStringLiteral("click Continue"));
            ASSERT_TRUE(p.waitState([](const State& s) {
                return s.at(QStringLiteral("pass")) == QLatin1String("2") && s.at(QStringLiteral("connected")) == QLatin1String("1");
            }));
        }
        ::kill(pid_t(p.pid()), SIGHUP);
        ASSERT_TRUE(p.finished());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "killed by the hang-up instead of ending through the teardown";
        EXPECT_EQ(p.exitCode(), SIGHUP);
        if (restarted) {
            EXPECT_TRUE(stored(QStringLiteral("windowGeometry")).isValid()) << "the window's teardown did not run";
        } else {
            EXPECT_EQ(sim.datagrams().size(), sent) << "connected after the hang-up";
        }
    }
}

TEST_F(ControlProgram, FirstRunContinueWithTheSameLanguageConnects)
{
    forgetLanguage();
    Program p(root, args());
    ASSERT_TRUE(p.waitFor(QStringLiteral("modal"), QStringLiteral("languageDialog")));
    p.send(QStringLiteral("lang en"));
    p.send(QStringLiteral("click Continue"));
    ASSERT_TRUE(p.waitFor(QStringLiteral("connected"), QStringLiteral("1")));
    EXPECT_EQ(p.state[QStringLiteral("pass")], QStringLiteral("1"));
    EXPECT_TRUE(p.state[QStringLiteral("menus")].startsWith(QStringLiteral("File,")));
}

TEST_F(ControlProgram, ConnectionDialogStoresTheChoice)
{
    Program p(root, args(), {QStringLiteral("IXOR_TESTBED_SWITCHERS=Desk|u1")});
    ASSERT_TRUE(p.waitFor(QStringLiteral("connected"), QStringLiteral("1")));
    ASSERT_TRUE(p.waitFor(QStringLiteral("rows"), QStringLiteral("1")));

    // An incomplete address stores nothing and leaves the dialog open.
    p.send(QStringLiteral("trigger Connection..."));
    ASSERT_TRUE(p.waitFor(QStringLiteral("modal"), QStringLiteral("connectionDialog")));
    p.send(QStringLiteral("type 127.0.0"));
    p.send(QStringLiteral("click Connect"));
    p.send(QStringLiteral("state"));
    ASSERT_TRUE(p.waitFor(QStringLiteral("conn"), QStringLiteral("1")));
    EXPECT_EQ(stored(p, QStringLiteral("ipAddress")).toString(), address());

    // A switcher from the list: its resolved address and its unique id.
    p.send(QStringLiteral("select u1"));
    p.send(QStringLiteral("click Connect"));
    ASSERT_TRUE(p.waitFor(QStringLiteral("conn"), QStringLiteral("0")));
    EXPECT_EQ(stored(p, QStringLiteral("ipAddress")).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(stored(p, QStringLiteral("DeviceUniqueId")).toString(), QStringLiteral("u1"));

    // A typed complete address, in plain decimal, and no unique id.
    p.send(QStringLiteral("trigger Connection..."));
    ASSERT_TRUE(p.waitFor(QStringLiteral("modal"), QStringLiteral("connectionDialog")));
    p.send(QStringLiteral("type 127.000.0.010"));
    p.send(QStringLiteral("click Connect"));
    ASSERT_TRUE(p.waitFor(QStringLiteral("conn"), QStringLiteral("0")));
    EXPECT_EQ(stored(p, QStringLiteral("ipAddress")).toString(), QStringLiteral("127.0.0.10"));
    EXPECT_EQ(stored(p, QStringLiteral("DeviceUniqueId")).toString(), QString());
}

// The dialog takes what --address takes: the stored loopback address with its port shows as
// valid, typing it keeps the ':' and the port, and a port outside 1-65535 or a text that does
// not parse leaves the field invalid and stores nothing.
TEST_F(ControlProgram, ConnectionDialogTakesAnAddressWithAPortAsTheCommandLineDoes)
{
    Program p(root, args());
    ASSERT_TRUE(p.waitFor(QStringLiteral("connected"), QStringLiteral("1")));
    p.send(QStringLiteral("trigger Connection..."));
    ASSERT_TRUE(p.waitFor(QStringLiteral("modal"), QStringLiteral("connectionDialog")));
    EXPECT_EQ(p.state[QStringLiteral("typed")], address());
    EXPECT_EQ(p.state[QStringLiteral("typedOk")], QStringLiteral("1"));

    const struct {
        const char* keys;
        const char* shown;
    } refused[] = {{"127.0.0.1:0", "127.0.0.1:0"},
                   {"127.0.0.1:70000", "127.0.0.1:70000"},
                   {"127.0.0.1:", "127.0.0.1:"},
                   {"127.0.0:99", "127.0.0:99"},
                   {"1.2.3.4:0:0", "1.2.3.4:0:0"}};
    for (const auto& r : refused) {
        p.send(QStringLiteral("keys %1").arg(QLatin1String(r.keys)));
        ASSERT_TRUE(p.waitFor(QStringLiteral("typed"), QLatin1String(r.shown))) << r.keys << ": " << p.state[QStringLiteral("typed")].toStdString();
        EXPECT_EQ(p.state[QStringLiteral("typedOk")], QStringLiteral("0")) << r.keys;
        p.send(QStringLiteral("click Connect"));
        p.send(QStringLiteral("state"));
        ASSERT_TRUE(p.waitFor(QStringLiteral("conn"), QStringLiteral("1"))) << r.keys;
        EXPECT_EQ(stored(p, QStringLiteral("ipAddress")).toString(), address()) << r.keys;
    }

    p.send(QStringLiteral("keys 127.0.0.1:19910"));
    ASSERT_TRUE(p.waitFor(QStringLiteral("typed"), QStringLiteral("127.0.0.1:19910")));
    EXPECT_EQ(p.state[QStringLiteral("typedOk")], QStringLiteral("1"));
    p.send(QStringLiteral("click Connect"));
    ASSERT_TRUE(p.waitFor(QStringLiteral("conn"), QStringLiteral("0")));
    EXPECT_EQ(stored(p, QStringLiteral("ipAddress")).toString(), QStringLiteral("127.0.0.1:19910"));
}

// Every palette of every tab opens against each topology of the simulator with its full answer
// set, and the program keeps running and connected.
class ControlProgramTopology : public ::testing::TestWithParam<const char*> {
protected:
    static sim::Topology topologyFor(const std::string& name)
    {
        if (name == "small")
            return sim::Topology::Small(4);
        if (name == "uneven-keys")
            return sim::Topology::UnevenKeyers();
        return sim::Topology::Large(name == "recording");
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        for (const char* sub : {"cfg/Corvane Design", "run", "tmp"})
            QDir().mkpath(root + '/' + sub);
        QFile::setPermissions(root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The program's documents (autosaves) go to the test folder, never the real home.
        QDir().mkpath(root + QStringLiteral("/docs"));
        QFile dirs(root + QStringLiteral("/cfg/user-dirs.dirs"));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write(QStringLiteral("XDG_DOCUMENTS_DIR=\"%1/docs\"\n").arg(root).toUtf8());
        dirs.close();
        answers = std::make_unique<sim::SimAllAnswers>(sim, topology);
        ASSERT_TRUE(sim.Start()) << sim.error();
        QSettings store(configFile(root), QSettings::IniFormat);
        store.setValue(QStringLiteral("ipAddress"), address());
        store.setValue(QStringLiteral("translationLanguage"), QStringLiteral("en"));
    }
    void TearDown() override
    {
        sim.Stop();
        answers.reset();
        testsupport::removeIpcLeftovers(root + QStringLiteral("/tmp"));
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(sim.port()); }

    QTemporaryDir dir;
    QString root;
    const sim::Topology topology = topologyFor(GetParam());
    sim::SimSwitcher sim{topology};
    std::unique_ptr<sim::SimAllAnswers> answers;
};

TEST_P(ControlProgramTopology, EveryPaletteOpensAndTheProgramStaysUp)
{
    Program p(root, {QStringLiteral("--address"), address()});
    ASSERT_TRUE(p.waitFor(QStringLiteral("connected"), QStringLiteral("1"), 20000));
    const QString total = p.state[QStringLiteral("palettes")].section('/', 1);
    ASSERT_GT(total.toInt(), 0);
    p.send(QStringLiteral("palettes"));
    ASSERT_TRUE(p.waitFor(QStringLiteral("palettes"), total + '/' + total, 20000))
        << "open: " << p.state[QStringLiteral("palettes")].toStdString()
        << (p.process().state() == QProcess::NotRunning ? " (the program ended)" : "");
    // Still answering, still connected, after the opened palettes had their reports.
    p.send(QStringLiteral("trigger Connection..."));
    ASSERT_TRUE(p.waitFor(QStringLiteral("modal"), QStringLiteral("connectionDialog")));
    EXPECT_EQ(p.state[QStringLiteral("connected")], QStringLiteral("1"));
    EXPECT_EQ(p.process().state(), QProcess::Running);
}

bool has(const QString& list, const QString& entry) { return list.split(',').contains(entry); }

// The switching page against the switcher's own answers: programme and preview from the rows, a
// typed rate that stays, a next style and a key taken by an auto transition with no button left
// flashing after it, and, after the switcher went away and came back on the same port with the
// same state, and again after it dropped the session, the page shows the switcher's state, not
// the one it started with.
TEST_P(ControlProgramTopology, SwitchingFollowsTheSwitcherAndAReconnectShowsItsCurrentState)
{
    Program p(root, {QStringLiteral("--address"), address()});
    ASSERT_TRUE(p.waitFor(QStringLiteral("connected"), QStringLiteral("1"), 20000));
    auto key = [](const char* k) { return QString::fromLatin1(k); };
    ASSERT_TRUE(p.waitPage(0, [&](const State& s) { return !s.at(key("pgm")).isEmpty() && !s.at(key("rate")).isEmpty(); }))
        << p.page[key("prog")].toStdString();
    const State startup = p.page;
    EXPECT_EQ(startup.at(key("flashing")), QString()) << "at start-up";

    ASSERT_TRUE(p.act(QStringLiteral("bus 0 prog CAM3"))) << p.lastReply.toStdString();
    ASSERT_TRUE(p.waitPage(0, [&](const State& s) { return s.at(key("pgm")) == key("CAM3"); })) << p.page[key("pgm")].toStdString();
    ASSERT_TRUE(p.act(QStringLiteral("bus 0 prev CAM4"))) << p.lastReply.toStdString();
    ASSERT_TRUE(p.waitPage(0, [&](const State& s) { return s.at(key("pvw")) == key("CAM4"); })) << p.page[key("pvw")].toStdString();

    // WIPE as the next style (and KEY 1 with the background where there are keys): between
    // transitions the switcher makes them the current ones at once, so nothing flashes.
    const bool keys = p.page.at(key("lit")).contains(key("BKGD")) &&
                      std::any_of(topology.keyersPerBlock.begin(), topology.keyersPerBlock.begin() + std::min<size_t>(1, topology.keyersPerBlock.size()),
                                  [](uint8_t k) { return k > 0; });
    ASSERT_TRUE(p.act(QStringLiteral("press 0 WIPE"))) << p.lastReply.toStdString();
    ASSERT_TRUE(p.waitPage(0, [&](const State& s) {
        return has(s.at(key("lit")), key("WIPE*Y")) && !has(s.at(key("lit")), key("MIX*Y")) && s.at(key("flashing")).isEmpty();
    })) << p.page[key("lit")].toStdString() << " flashing " << p.page[key("flashing")].toStdString();
    if (keys) {
        ASSERT_TRUE(p.act(QStringLiteral("press 0 KEY1"))) << p.lastReply.toStdString();
        ASSERT_TRUE(p.waitPage(0, [&](const State& s) {
            return has(s.at(key("lit")), key("KEY1*Y")) && has(s.at(key("lit")), key("BKGD*Y")) && s.at(key("flashing")).isEmpty();
        })) << p.page[key("lit")].toStdString() << " flashing " << p.page[key("flashing")].toStdString();
    }
    // The rate typed now goes to the next style's settings and stays shown.
    ASSERT_TRUE(p.act(QStringLiteral("rate 0 2:00")));
    ASSERT_TRUE(sim.WaitForAtom(VynFourCC("CTWp"), std::chrono::milliseconds(5000)));
    ASSERT_TRUE(p.waitPage(0, [&](const State& s) { return s.at(key("rate")) == key("2:00"); })) << p.page[key("rate")].toStdString();

    ASSERT_TRUE(p.act(QStringLiteral("press 0 AUTO")));
    ASSERT_TRUE(p.waitPage(0, [&](const State& s) {
        return s.at(key("pgm")) == key("CAM4") && s.at(key("pvw")) == key("CAM3") && s.at(key("flashing")).isEmpty() &&
               has(s.at(key("lit")), key("WIPE*Y")) && !has(s.at(key("lit")), key("MIX*Y")) && s.at(key("rate")) == key("2:00") &&
               (!keys || has(s.at(key("lit")), key("ONAIR1*R")));
    }, 15000)) << "lit " << p.page[key("lit")].toStdString() << " flashing " << p.page[key("flashing")].toStdString()
               << " pgm " << p.page[key("pgm")].toStdString() << " rate " << p.page[key("rate")].toStdString();
    EXPECT_EQ(sim.atomCount(VynFourCC("CTWp")), 1u) << "the rate was sent again";
    const State before = p.page;
    auto sameAsBefore = [&](const State& s) {
        for (const char* k : {"pgm", "pvw", "rate", "lit", "flashing", "prog", "prev"})
            if (s.at(key(k)) != before.at(key(k)))
                return false;
        return true;
    };
    auto describe = [&](const State& s) {
        std::string out;
        for (const char* k : {"pgm", "pvw", "rate", "lit", "flashing"})
            out += std::string(k) + "=" + s.at(key(k)).toStdString() + " (was " + before.at(key(k)).toStdString() + ") ";
        return out;
    };
    ASSERT_NE(before.at(key("pgm")).toStdString(), startup.at(key("pgm")).toStdString());

    // The switcher goes away and returns on the same port with the same state.
    const uint16_t port = sim.port();
    sim.StopHoldingPort();
    ASSERT_TRUE(p.waitFor(QStringLiteral("connected"), QStringLiteral("0"), 20000));
    ASSERT_TRUE(sim.Start(port)) << sim.error();
    ASSERT_TRUE(p.waitFor(QStringLiteral("connected"), QStringLiteral("1"), 20000));
    EXPECT_TRUE(p.waitPage(0, sameAsBefore)) << describe(p.page);

    // The switcher drops the session; the program connects again and shows the same state.
    const int sessions = sim.stats().acceptsSent;
    sim.Disconnect();
    QElapsedTimer wait;
    wait.start();
    while (sim.stats().acceptsSent == sessions && wait.elapsed() < 20000)
        p.waitFor(QStringLiteral("never"), QStringLiteral("-"), 50);
    ASSERT_GT(sim.stats().acceptsSent, sessions) << "no new session after the drop";
    ASSERT_TRUE(p.waitFor(QStringLiteral("connected"), QStringLiteral("1"), 20000));
    EXPECT_TRUE(p.waitPage(0, sameAsBefore)) << describe(p.page);
}

// With more than two blocks, the blocks beyond the second switch as the first does; M/E 1 shows
// black, and on the large switcher the upper fixed row of M/E 1 holds the other blocks'
// programme outputs; every aux output lists the sources it can take.
TEST_P(ControlProgramTopology, EveryBlockSwitchesAndAuxMenusListTheirSources)
{
    Program p(root, {QStringLiteral("--address"), address()});
    ASSERT_TRUE(p.waitFor(QStringLiteral("connected"), QStringLiteral("1"), 20000));
    auto key = [](const char* k) { return QString::fromLatin1(k); };
    for (int b = 0; b < topology.meBlocks; ++b) {
        SCOPED_TRACE(b);
        ASSERT_TRUE(p.act(QStringLiteral("show %1").arg(b))) << p.lastReply.toStdString();
        ASSERT_TRUE(p.waitPage(b, [&](const State& s) { return !s.at(key("pgm")).isEmpty(); })) << p.page[key("prog")].toStdString();
        const QString cam = QStringLiteral("CAM%1").arg(2 + b);
        ASSERT_TRUE(p.act(QStringLiteral("bus %1 prog %2").arg(b).arg(cam))) << p.lastReply.toStdString() << " in " << p.page[key("prog")].toStdString();
        EXPECT_TRUE(p.waitPage(b, [&](const State& s) { return s.at(key("pgm")) == cam; })) << p.page[key("pgm")].toStdString();
        ASSERT_TRUE(p.act(QStringLiteral("bus %1 prev CAM1").arg(b))) << p.lastReply.toStdString();
        EXPECT_TRUE(p.waitPage(b, [&](const State& s) { return s.at(key("pvw")) == key("CAM1"); })) << p.page[key("pvw")].toStdString();
    }
    // Every switcher has black: M/E 1's programme row shows it among its fixed sources.
    ASSERT_TRUE(p.act(QStringLiteral("show 0")));
    ASSERT_TRUE(p.waitPage(0, [&](const State& s) { return !s.at(key("pgm")).isEmpty(); }));
    EXPECT_TRUE(p.page[key("prog")].contains(key("BLK"))) << p.page[key("prog")].toStdString();
    if (topology.meBlocks == 4) {
        ASSERT_TRUE(p.waitPage(0, [&](const State& s) { return s.at(key("prog")).contains(key("BLK")); }));
        // The fixed columns of the upper line: black and the other blocks' programme outputs.
        const QStringList upper = p.page[key("prog")].section('/', 0, 0).split(',');
        ASSERT_GE(upper.size(), 4);
        QStringList fixed = upper.mid(upper.size() - 4);
        for (QString& f : fixed)
            f = f.section('*', 0, 0).remove('~');
        EXPECT_EQ(fixed.join(',').toStdString(), "BLK,M2PG,M3PG,M4PG") << p.page[key("prog")].toStdString();
    }
    const std::vector<State> aux = p.report(QStringLiteral("aux"));
    ASSERT_EQ(aux.size(), size_t(topology.auxOutputs));
    for (const State& a : aux) {
        EXPECT_TRUE(has(a.at(key("sources")), key("Camera 1"))) << a.at(key("title")).toStdString() << ": " << a.at(key("sources")).toStdString();
        EXPECT_FALSE(a.at(key("checked")).isEmpty()) << a.at(key("title")).toStdString();
    }
}

// The media page of the real program on a switcher with a pool and players: the library lists
// the favourite folder's pictures, and one dragged from the list onto an empty still slot is
// uploaded, stored by the simulator and named in the pool.
class ControlProgramMedia : public ControlProgramTopology {};

TEST_P(ControlProgramMedia, TheMediaPageBrowsesLocalFilesAndADroppedPictureIsUploaded)
{
    const QString media = root + QStringLiteral("/media");
    QDir().mkpath(media + QStringLiteral("/Stills"));
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(QColor(20, 160, 60));
    ASSERT_TRUE(testsupport::savedPicture(picture, media + QStringLiteral("/Stills/Green.png")));
    QFile(media + QStringLiteral("/Stills/notes.txt")).open(QIODevice::WriteOnly);
    QSettings(configFile(root), QSettings::IniFormat).setValue(QStringLiteral("mediaFavourites"), QStringList{media});

    Program p(root, {QStringLiteral("--address"), address()});
    ASSERT_TRUE(p.waitFor(QStringLiteral("connected"), QStringLiteral("1"), 20000));
    ASSERT_TRUE(p.act(QStringLiteral("tab Media")));
    auto media1 = [&](const std::function<bool(const State&)>& pred) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 15000) {
            const std::vector<State> r = p.report(QStringLiteral("media"), 5000);
            if (!r.empty() && pred(r.front())) {
                p.page = r.front();
                return true;
            }
            if (!r.empty())
                p.page = r.front();
            p.process().waitForReadyRead(50);
        }
        return false;
    };
    auto key = [](const char* k) { return QString::fromLatin1(k); };
    ASSERT_TRUE(media1([&](const State& s) { return s.at(key("shown")) == "1" && s.at(key("library")).contains("Favourites"); }))
        << p.page[key("library")].toStdString();
    EXPECT_EQ(p.page[key("players")], QStringLiteral("2"));
    EXPECT_GT(p.page[key("playerwidth")].toInt(), 0);
    EXPECT_EQ(p.page[key("stills")].split(',').size(), 20);
    EXPECT_EQ(p.page[key("stills")].section(',', 1, 1), QStringLiteral("-"));

    ASSERT_TRUE(media1([&](const State&) { return p.act(QStringLiteral("mediaopen Favourites/media/Stills")); }));
    ASSERT_TRUE(media1([&](const State& s) { return s.at(key("files")) == "Green.png"; })) << p.page[key("files")].toStdString();
    ASSERT_TRUE(p.act(QStringLiteral("mediadrop Green.png 1")));
    ASSERT_TRUE(media1([&](const State& s) { return s.at(key("stills")).section(',', 1, 1) == "Green"; }))
        << p.page[key("stills")].toStdString();
    EXPECT_EQ(p.page[key("preview")], media + QStringLiteral("/Stills/Green.png"));
    sim::StoredItem item;
    EXPECT_TRUE(sim::FindSimStoredItem(sim, sim::ItemKey(0, 0, 1), item));
    EXPECT_EQ(p.process().state(), QProcess::Running);
}

// The same under an Xvfb server of the test's own: the operator's mouse, driven by xdotool,
// drags the file row onto the slot and the picture is stored.
TEST_P(ControlProgramMedia, UnderXvfbAPictureDraggedWithTheMouseIsUploaded)
{
#ifdef IXOR_SANITIZED_BUILD
    GTEST_SKIP() << "not in the sanitizer build";
#endif
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        FAIL() << "Xvfb or xdotool is not on PATH (scripts/install-deps installs them)";
    testsupport::XvfbServer xvfb;
    ASSERT_GE(xvfb.start(), 0) << xvfb.why();
    const QString display = QStringLiteral(":%1").arg(xvfb.display());
    const QString media = root + QStringLiteral("/media");
    QDir().mkpath(media + QStringLiteral("/Stills"));
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(QColor(160, 20, 160));
    ASSERT_TRUE(testsupport::savedPicture(picture, media + QStringLiteral("/Stills/Violet.png")));
    QSettings(configFile(root), QSettings::IniFormat).setValue(QStringLiteral("mediaFavourites"), QStringList{media});

    Program p(root, {QStringLiteral("--address"), address()},
              {QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY=") + display});
    ASSERT_TRUE(p.waitFor(QStringLiteral("connected"), QStringLiteral("1"), 20000));
    ASSERT_TRUE(p.act(QStringLiteral("tab Media")));
    auto key = [](const char* k) { return QString::fromLatin1(k); };
    auto until = [&](const QString& command, const std::function<bool(const State&)>& pred) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 15000) {
            const std::vector<State> r = p.report(command, 5000);
            if (!r.empty()) {
                p.page = r.front();
                if (pred(r.front()))
                    return true;
            }
            p.process().waitForReadyRead(50);
        }
        return false;
    };
    ASSERT_TRUE(until(QStringLiteral("media"), [&](const State& s) { return s.at(key("shown")) == "1"; }));
    ASSERT_TRUE(until(QStringLiteral("media"), [&](const State&) { return p.act(QStringLiteral("mediaopen Favourites/media/Stills")); }));
    ASSERT_TRUE(until(QStringLiteral("media"), [&](const State& s) { return s.at(key("files")) == "Violet.png"; }));
    ASSERT_TRUE(p.act(QStringLiteral("mediapos Violet.png 2")));
    ASSERT_TRUE(until(QStringLiteral("mediapos"), [](const State& s) { return s.count(QStringLiteral("slot")) > 0; }));
    const QStringList from = p.page[key("file")].split(','), to = p.page[key("slot")].split(',');
    ASSERT_EQ(from.size(), 2);
    ASSERT_EQ(to.size(), 2);

    auto xdotool = [&](const QStringList& args) {
        return outsidetool::ran(outsidetool::run(QStringLiteral("xdotool"), args,
                                                 outsidetool::onDisplay(display, outsidetool::within(10000))));
    };
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), from[0], from[1], QStringLiteral("mousedown"), QStringLiteral("1")}));
    // Small steps first (past the drag distance), then towards the slot, giving the drag time.
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        const int x = from[0].toInt() + (to[0].toInt() - from[0].toInt()) * i / steps;
        const int y = from[1].toInt() + (to[1].toInt() - from[1].toInt()) * i / steps;
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y), QStringLiteral("sleep"),
                             QStringLiteral("0.08")}));
    }
    ASSERT_TRUE(xdotool({QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mouseup"), QStringLiteral("1")}));
    ASSERT_TRUE(until(QStringLiteral("media"), [&](const State& s) { return s.at(key("stills")).section(',', 2, 2) == "Violet"; }))
        << p.page[key("stills")].toStdString();
    sim::StoredItem item;
    EXPECT_TRUE(sim::FindSimStoredItem(sim, sim::ItemKey(0, 0, 2), item));
}

INSTANTIATE_TEST_SUITE_P(Large, ControlProgramMedia, ::testing::Values("large"));

INSTANTIATE_TEST_SUITE_P(Topologies, ControlProgramTopology, ::testing::Values("small", "large", "recording", "uneven-keys"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
