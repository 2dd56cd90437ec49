#include "SingleApplication.h"

#include "ExternalApp.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QMutex>
#include <QSharedMemory>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Segments of live application objects, in creation order.
QList<QSharedMemory*> s_sharedMemoryList;
QMutex s_sharedMemoryMutex;


int s_signalPipe[2] = {-1, -1};
volatile sig_atomic_t s_terminationSignal = 0;

// SIGINT, SIGTERM and SIGHUP: only what is async-signal-safe; the main thread ends the event loop.
// The first of them is the one that ends the program; one during the teardown changes nothing.
void Terminate(int signal)
{
    if (!s_terminationSignal)
        s_terminationSignal = signal;
    const char byte = char(signal);
    if (s_signalPipe[1] >= 0) {
        const ssize_t n = write(s_signalPipe[1], &byte, 1);
        (void)n;
    }
}

// Fatal signals (an abort among them): the process ends at once with the signal number as its
// exit status. Only _exit is safe here; the segment left behind is taken over by the next start.
void TerminateFatal(int signal) { _exit(signal); }

// The termination signals hold each other off while one is noted.
void blockTerminationSignals(sigset_t* set)
{
    sigemptyset(set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(set, sig);
}

void installSignalHandlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    if (pipe2(s_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        s_signalPipe[0] = s_signalPipe[1] = -1;
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGINT, SIGTERM}) {
        struct sigaction action = {};
        const bool termination = sig == SIGINT || sig == SIGTERM;
        action.sa_handler = termination ? Terminate : TerminateFatal;
        if (termination)
            blockTerminationSignals(&action.sa_mask);
        else
            sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(sig, &action, nullptr);
    }
}

// The instance server's name: short, so that its socket's path in the temporary folder stays
// within what a Unix socket address holds (108 bytes) where TMPDIR lies deep (the key alone is 43
// characters); a path past that would let every start listen nowhere and run as the first.
QString serverName(const QString& key)
{
    return QStringLiteral("ixor-") +
           QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

} // namespace

SingleApplication::SingleApplication(int& argc, char** argv, QString key)
    : QApplication(argc, argv), m_key(keyForUser(key))
{
    m_sharedMemory = new QSharedMemory(m_key, this);
    if (!m_sharedMemory->create(1, QSharedMemory::ReadOnly)) {
        if (connectToExistingInstanceServer()) {
            m_secondInstance = true;
            return;
        }
        // The other instance is gone and left its segment behind: this one is the first now.
    }
    crashHandler();
    startServer();
}

SingleApplication::~SingleApplication()
{
    QMutexLocker lock(&s_sharedMemoryMutex);
    s_sharedMemoryList.removeAll(m_sharedMemory);
}

void SingleApplication::setUserIdOverride(long uid) { setKeyUserIdOverride(uid); }

QString SingleApplication::keyForUser(const QString& key)
{
    return QStringLiteral("%1-%2").arg(key).arg(keyUserId());
}

int SingleApplication::terminationSignal() { return s_terminationSignal; }

void SingleApplication::catchHangUp()
{
    struct sigaction previous = {};
    if (sigaction(SIGHUP, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
        return;
    struct sigaction action = {};
    action.sa_handler = Terminate;
    blockTerminationSignals(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &action, nullptr);
}

void SingleApplication::setWindow(QMainWindow* window) { m_window = window; }

bool SingleApplication::startServer()
{
    delete m_socket;
    m_socket = nullptr;
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
    }
    const QString name = serverName(m_key);
    QLocalServer::removeServer(name);
    connect(m_server, &QLocalServer::newConnection, this, &SingleApplication::slotConnectionEstablished,
            Qt::UniqueConnection);
    if (m_server->listen(name))
        return true;
    // A later start cannot find this one: it runs as a first instance too.
    qWarning("The single-instance server cannot listen as %s: %s", qPrintable(name),
             qPrintable(m_server->errorString()));
    return false;
}

bool SingleApplication::connectToExistingInstanceServer()
{
    if (!m_socket)
        m_socket = new QLocalSocket(this);
    m_socket->connectToServer(serverName(m_key), QIODevice::ReadWrite);
    // A live server answers at once and a missing one fails at once; the time only matters on a
    // loaded machine, where a short wait would start a second first instance.
    return m_socket->waitForConnected(3000);
}

void SingleApplication::crashHandler()
{
    {
        QMutexLocker lock(&s_sharedMemoryMutex);
        if (m_sharedMemory->isAttached())
            s_sharedMemoryList.append(m_sharedMemory);
    }
    installSignalHandlers();
    if (s_signalPipe[0] >= 0 && !m_signalNotifier) {
        m_signalNotifier = new QSocketNotifier(s_signalPipe[0], QSocketNotifier::Read, this);
        connect(m_signalNotifier, &QSocketNotifier::activated, this, &SingleApplication::onSignalPipe);
    }
}

void SingleApplication::onSignalPipe()
{
    char buffer[16];
    while (read(s_signalPipe[0], buffer, sizeof buffer) > 0) {
    }
    if (s_terminationSignal)
        QCoreApplication::exit(s_terminationSignal);
}

void SingleApplication::jumpToForeground()
{
    if (!m_window)
        return;
    m_window->setWindowState((m_window->windowState() & ~(Qt::WindowMinimized | Qt::WindowActive)) |
                             Qt::WindowActive);
    m_window->raise();
    m_window->activateWindow();
}

void SingleApplication::slotConnectionEstablished()
{
    while (QLocalSocket* peer = m_server->nextPendingConnection())
        delete peer;
    emit secondInstanceDetected();
    jumpToForeground();
}

