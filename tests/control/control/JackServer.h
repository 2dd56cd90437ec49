// A private JACK server for MIDI tests: `jackd --no-realtime --name <unique> -d dummy`, the name
// "<prefix>-<process id>-<count>" (the prefix "ixor-test" unless IXOR_TEST_JACK_PREFIX gives one),
// waited for with a deadline until jack_lsp answers for it, named in JACK_DEFAULT_SERVER for the
// test process and stopped by its process id. When it does not come up, why() says how jackd ended
// (or that it runs but jack_lsp does not answer for it, and how jack_lsp ended) with what they
// wrote: JACK is installed with the suite, so a test fails with that. A server that ends while it
// should run (not stopped by the test) fails the case, saying how it ended.
//
// Asynchronous by default: the next cycle starts on time, and a reader whose thread is late by a
// period (a loaded machine, threads without real-time priority) finds the writer's buffer already
// cleared for it, so that cycle's messages are lost in JACK. A synchronous server (--sync, with a
// 10 s client timeout) ends each cycle only once every client has run it: what a client writes in
// a cycle in which its port is connected reaches the reader. It stalls for ten timeouts when a
// client dies inside its own cycle (jack_midi_dump stopped by a signal does), so only cases that
// need every cycle delivered and run no such tool ask for it.
//
// JACK keeps its files in /dev/shm whatever TMPDIR says, and a server that ends under its clients
// leaves theirs there: once the server has ended for good, what is left under its own name goes
// (the clients' semaphores, jack_sem.<uid>_<name>_<client>, and the sockets of a server that was
// killed, jack_<name>_<uid>_<n>), and the user's metadata folder jack_db-<uid> where this process
// saw it made and no other server of the user runs. A file that cannot be removed fails the case.
#pragma once

#include "OutsideTool.h"
#include "Waits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <sys/prctl.h>
#include <unistd.h>

namespace miditest {

// A busy JACK server refuses a new client now and then (when another opens or leaves at the same
// moment and its notifications run late): `open` is tried again a moment later, for up to 10 s.
template <class Open>
auto openRefusedAgain(Open open) -> decltype(open())
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        auto opened = open();
        if (opened || clock.elapsed() > 10000)
            return opened;
        QThread::msleep(50);
    }
}

// jackd ends with the test, however the test ends: a test that crashed left its server running,
// holding one of the few servers JACK keeps at a time.
class ServerProcess : public QProcess {
protected:
    void setupChildProcess() override
    {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != m_parent)
            _exit(127); // the test ended before the line above
    }

private:
    const pid_t m_parent = getpid();
};

class JackServer {
public:
    enum class Cycles { Async, Sync };

    explicit JackServer(Cycles cycles = Cycles::Async) : m_sync(cycles == Cycles::Sync)
    {
        static int counter = 0;
        const QString prefix = qEnvironmentVariable("IXOR_TEST_JACK_PREFIX", QStringLiteral("ixor-test"));
        m_name = QStringLiteral("%1-%2-%3").arg(prefix, QString::number(::getpid()), QString::number(++counter));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("JACK_NO_AUDIO_RESERVATION", "1");
        env.insert("JACK_NO_START_SERVER", "1");
        m_jackd.setProcessEnvironment(env);
        m_jackd.setProcessChannelMode(QProcess::MergedChannels);
        metadataFolderMadeHere();
        QObject::connect(&m_jackd, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                         [this] { sayEnded(); });
        start();
    }
    ~JackServer() { stop(); }
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // Starts the server, again under the same name after kill(). JACK keeps a few servers at a
    // time: while it has no room, the start is tried again as another program's server may end.
    bool start()
    {
        QElapsedTimer clock;
        clock.start();
        while (!startOnce()) {
            if (m_reason.find("Too many servers already active") == std::string::npos || clock.elapsed() > 60000)
                return false;
            QThread::msleep(100);
        }
        return true;
    }

    // One start, its failure text in why().
    bool startOnce()
    {
        m_reason.clear();
        m_endExpected = false;
        QStringList args = {"--no-realtime", "--name", m_name, "-d", "dummy"};
        if (m_sync)
            args = QStringList{"--sync", "--timeout", "10000"} + args;
        m_args = args;
        m_jackd.start("jackd", args);
        if (!m_jackd.waitForStarted(5000)) {
            m_reason = outsidetool::describe(m_jackd, "jackd", args);
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const outsidetool::Result lsp = answers();
            if (lsp)
                break;
            if (m_jackd.state() != QProcess::Running) {
                m_reason = outsidetool::describe(m_jackd, "jackd", args);
                stop();
                return false;
            }
            if (clock.elapsed() > 10000) {
                m_reason = "no client reached the server within 10 s: " + lsp.why + "\n" +
                           outsidetool::describe(m_jackd, "jackd", args);
                stop();
                return false;
            }
            m_jackd.waitForReadyRead(50);
        }
        setenv("JACK_DEFAULT_SERVER", m_name.toLocal8Bit().constData(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        m_running = true;
        return true;
    }
    // Stops the server under its clients, as an operator killing jackd does (SIGTERM); the
    // clients' processes keep the server's name.
    bool kill()
    {
        m_jackd.waitForFinished(0); // an end not yet seen on the event loop is the server's own
        const qint64 pid = m_jackd.processId();
        if (!m_running || pid <= 0)
            return false;
        m_endExpected = true;
        ::kill(pid_t(pid), SIGTERM);
        m_running = false;
        return m_jackd.waitForFinished(30000);
    }

    bool running() const { return m_running; }
    // Why the server did not come up (empty when it did).
    const std::string& why() const { return m_reason; }
    const QString& name() const { return m_name; }

    // The environment of a JACK tool started for this server.
    QProcessEnvironment toolEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("JACK_DEFAULT_SERVER", m_name);
        env.insert("JACK_NO_START_SERVER", "1");
        return env;
    }
    // The ports jack_lsp lists (empty when it fails).
    QStringList ports() const
    {
        const outsidetool::Result lsp = answers();
        if (!lsp)
            return {};
        return QString::fromLocal8Bit(lsp.out).split('\n', Qt::SkipEmptyParts);
    }
    // The connections jack_lsp -c lists, as "from -> to" for each port pair in either order it
    // names them; a listing that could not be made fails with its failure text, never an empty list.
    ::testing::AssertionResult connections(QStringList& out) const
    {
        out.clear();
        const outsidetool::Result lsp = runClient("jack_lsp", {"-c", "-s", m_name});
        if (!lsp)
            return outsidetool::ran(lsp) << " (jack_lsp -c, listing the connections)";
        QString port;
        for (const QString& line : QString::fromLocal8Bit(lsp.out).split('\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(' ') || line.startsWith('\t'))
                out << port + " -> " + line.trimmed();
            else
                port = line;
        }
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult connect(const QString& from, const QString& to) const
    {
        return outsidetool::ran(runClient("jack_connect", {from, to}));
    }

private:
    // A JACK tool is a client too, which a busy server (or one beside it starting) may refuse: a
    // few attempts are made, and a failure carries the last attempt's failure text.
    outsidetool::Result runClient(const QString& tool, const QStringList& args) const
    {
        outsidetool::Options o = outsidetool::within(5000);
        o.environment = toolEnvironment();
        outsidetool::Result r;
        for (int attempt = 0; attempt < 5 && !r; ++attempt)
            r = outsidetool::run(tool, args, o);
        return r;
    }
    outsidetool::Result answers() const
    {
        outsidetool::Options o = outsidetool::within(5000);
        o.environment = toolEnvironment();
        return outsidetool::run("jack_lsp", {"-s", m_name}, o);
    }
    // A server that ends while it should run fails the case running, saying how it ended.
    void sayEnded()
    {
        if (!m_running || m_endExpected)
            return;
        m_running = false;
        m_reason = "the JACK server ended while the case ran: " + outsidetool::describe(m_jackd, "jackd", m_args);
        ADD_FAILURE() << m_reason;
    }
    void stop()
    {
        if (m_jackd.state() == QProcess::NotRunning) {
            sayEnded();
            removeLeftovers();
            return;
        }
        m_endExpected = true;
        // jackd stopped while a client is still leaving waits seconds for it; stopped with SIGKILL
        // it keeps its entry in JACK's registry of eight servers for good, and after a few such
        // runs no test server can start. So the clients' ports are let go first (a bound on a hang).
        if (m_running)
            testsupport::waitOffTheLoop([this] {
                const QStringList left = ports();
                return std::all_of(left.begin(), left.end(), [](const QString& p) { return p.startsWith("system:"); });
            }, 30000);
        const qint64 pid = m_jackd.processId();
        if (pid > 0)
            ::kill(pid_t(pid), SIGTERM);
        if (!m_jackd.waitForFinished(60000) && pid > 0) {
            ::kill(pid_t(pid), SIGKILL);
            m_jackd.waitForFinished(5000);
        }
        unsetenv("JACK_DEFAULT_SERVER");
        m_running = false;
        if (m_jackd.state() == QProcess::NotRunning)
            removeLeftovers();
    }

    static std::string shmFolder() { return "/dev/shm"; }
    static std::string metadataFolder() { return shmFolder() + "/jack_db-" + std::to_string(::getuid()); }
    // Whether the user's metadata folder was not there before this process's first server.
    static bool metadataFolderMadeHere()
    {
        static const bool made = !std::filesystem::exists(metadataFolder());
        return made;
    }

    // What JACK left in /dev/shm under this server's name, and the metadata folder this process
    // made where no server of the user is left to use it.
    void removeLeftovers() const
    {
        const std::string uid = std::to_string(::getuid());
        const std::string semaphores = "jack_sem." + uid + "_" + m_name.toStdString() + "_";
        const std::string sockets = "jack_" + m_name.toStdString() + "_" + uid + "_";
        const std::string anyServer = "_" + uid + "_0";
        bool otherServers = false;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(shmFolder(), ec)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(semaphores, 0) == 0 || name.rfind(sockets, 0) == 0) {
                if (::unlink(e.path().c_str()) != 0 && errno != ENOENT)
                    ADD_FAILURE() << "JACK's " << e.path().string() << " could not be removed: " << std::strerror(errno);
            } else if (name.rfind("jack_", 0) == 0 && name.rfind("jack_sem.", 0) != 0 && name.size() > anyServer.size() &&
                       name.compare(name.size() - anyServer.size(), anyServer.size(), anyServer) == 0) {
                otherServers = true;
            }
        }
        if (metadataFolderMadeHere() && !otherServers && std::filesystem::exists(metadataFolder())) {
            std::filesystem::remove_all(metadataFolder(), ec);
            if (ec)
                ADD_FAILURE() << "JACK's " << metadataFolder() << " could not be removed: " << ec.message();
        }
    }

    const bool m_sync;
    QString m_name;
    ServerProcess m_jackd;
    QStringList m_args;
    bool m_running = false;
    bool m_endExpected = false; // stopped by the test
    std::string m_reason;
};

} // namespace miditest
