// A private Xvfb server for tests that need real windows: it picks a free display itself and is
// checked to accept connections before its number is handed out. When none comes up, why() says
// how the last attempt ended (its command line, exit status or signal, or the deadline it missed)
// and the tail of the server's standard error: Xvfb is installed with the suite, so a test fails
// with that. The server's lock and socket (/tmp/.X<n>-lock, /tmp/.X11-unix/X<n>: X has no other
// place for them) go with it, also where it was killed before it could remove them. Header-only.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace testsupport {

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts the server (several attempts: servers started at the same moment can race for a
    // display); returns the display number, or -1 when none came up.
    int start(const char* screen = "1920x1200x24")
    {
        for (int attempt = 0; attempt < 3 && m_display < 0; ++attempt)
            m_display = tryStart(screen);
        if (m_display >= 0)
            m_why.clear();
        return m_display;
    }

    // Why start() found no display (empty when it did).
    const std::string& why() const { return m_why; }

    // Starts the server and makes it this process's display, on Qt's xcb platform; false when
    // none came up. Before the application is made.
    bool startAsDisplay(const char* screen = "1920x1200x24")
    {
        if (start(screen) < 0)
            return false;
        setenv("DISPLAY", (":" + std::to_string(m_display)).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return true;
    }

    void stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            removeLeftovers(m_number, m_pid);
        }
        m_pid = -1;
        m_display = -1;
        if (m_err >= 0)
            close(m_err);
        m_err = -1;
    }

    // Empty while the started server runs; else how it ended and what it wrote on its standard
    // error (it is reaped then).
    std::string ended()
    {
        if (m_pid <= 0)
            return {};
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) != m_pid)
            return {};
        m_pid = -1;
        const std::string how = WIFSIGNALED(status) ? "was stopped by signal " + std::to_string(WTERMSIG(status))
                                                    : "exited with status " + std::to_string(WEXITSTATUS(status));
        return "Xvfb :" + std::to_string(m_display) + " " + how + errorTail(m_err);
    }

    int display() const { return m_display; }

private:
    using Clock = std::chrono::steady_clock;

    int tryStart(const char* screen)
    {
        // A display number of its own from a wide range: the lowest free number, which Xvfb takes
        // by itself, is the one a server of another test has just left, and that server's
        // clean-up can remove the new server's socket.
        const unsigned seed = unsigned(getpid()) * 2654435761u ^ unsigned(Clock::now().time_since_epoch().count());
        const int number = int(100 + seed % 30000);
        const std::string name = ":" + std::to_string(number);
        const std::string command = "Xvfb " + name + " -displayfd <pipe> -screen 0 " + screen + " -nolisten tcp -noreset";
        // Its standard error goes to a file of its own, read when it fails.
        std::string errPath = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/xvfb-err-XXXXXX";
        const int err = mkostemp(&errPath[0], O_CLOEXEC);
        if (err >= 0)
            unlink(errPath.c_str());
        int fds[2];
        if (pipe(fds) != 0) {
            m_why = command + " did not start: no pipe for its display number";
            if (err >= 0)
                close(err);
            return -1;
        }
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid < 0) {
            m_why = command + " did not start: " + std::strerror(errno);
            close(fds[0]);
            close(fds[1]);
            if (err >= 0)
                close(err);
            return -1;
        }
        if (pid == 0) {
            // The server ends with the test, however the test ends (a killed test left it running).
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
            close(fds[0]);
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0)
                dup2(devnull, 1);
            if (err >= 0)
                dup2(err, 2);
            else if (devnull >= 0)
                dup2(devnull, 2);
            // The server keeps no descriptor of the test's (a test's pipe held open by a server
            // that outlives it would keep whoever reads that pipe waiting).
            if (fds[1] > 3)
                close_range(3, unsigned(fds[1]) - 1, 0);
            close_range(unsigned(fds[1]) + 1, ~0u, 0);
            const std::string fd = std::to_string(fds[1]);
            // No reset when the last client leaves: the readiness probe below is such a client, and
            // a program connecting while the server resets is turned away.
            execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            dprintf(2, "Xvfb: %s\n", std::strerror(errno));
            _exit(127);
        }
        close(fds[1]);
        m_pid = pid;
        m_number = number;
        m_status = -1;
        // The server writes its display number and a newline once it listens; keep the pipe open
        // until the whole line is in (closing it early makes the server's write fail fatally).
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        std::string text;
        while (Clock::now() < deadline && text.find('\n') == std::string::npos) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buf[32];
                const ssize_t n = read(fds[0], buf, sizeof buf);
                if (n <= 0)
                    break;
                text.append(buf, size_t(n));
            }
        }
        close(fds[0]);
        const int display = text.find('\n') != std::string::npos ? std::atoi(text.c_str()) : -1;
        bool up = display >= 0 && accepts(display, deadline);
        if (!up) {
            // A server that closed its pipe is ending: a moment is given for it to be reaped.
            const auto reaped = Clock::now() + std::chrono::seconds(2);
            bool ended = m_pid < 0;
            while (!ended && !(ended = waitpid(m_pid, &m_status, WNOHANG) == m_pid) && Clock::now() < reaped &&
                   Clock::now() < deadline)
                poll(nullptr, 0, 10);
            if (ended) {
                removeLeftovers(number, pid);
                m_pid = -1;
            }
            if (!ended)
                m_why = command + (display < 0 ? " did not write its display number" : " did not take a connection") +
                        " within 10 s and was killed";
            else if (WIFSIGNALED(m_status))
                m_why = command + " was stopped by signal " + std::to_string(WTERMSIG(m_status));
            else
                m_why = command + " exited with status " + std::to_string(WEXITSTATUS(m_status));
            if (!ended) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, nullptr, 0);
                removeLeftovers(number, pid);
                m_pid = -1;
            }
            m_why += errorTail(err);
            stop();
        }
        if (up)
            m_err = err;
        else if (err >= 0)
            close(err);
        return up ? display : -1;
    }

    // ": " and the last lines the server wrote on its standard error, or that it wrote nothing.
    static std::string errorTail(int err)
    {
        std::string said;
        const off_t size = err >= 0 ? lseek(err, 0, SEEK_END) : 0;
        const off_t from = size > 2048 ? size - 2048 : 0;
        said.resize(size_t(size - from));
        if (size > 0 && pread(err, &said[0], said.size(), from) != ssize_t(said.size()))
            said.clear();
        while (!said.empty() && (said.back() == '\n' || said.back() == ' '))
            said.pop_back();
        return said.empty() ? " and wrote nothing on its standard error" : ": " + std::string(from ? "…" : "") + said;
    }

    // The lock and the socket of display `number` where its lock names the ended server `pid`: one
    // killed or crashed leaves them.
    static void removeLeftovers(int number, pid_t pid)
    {
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        char text[32] = {};
        const int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return;
        const ssize_t n = read(fd, text, sizeof text - 1);
        close(fd);
        if (n <= 0 || std::atoi(text) != pid)
            return;
        unlink(("/tmp/.X11-unix/X" + std::to_string(number)).c_str());
        unlink(lock.c_str());
    }

    // True once the display's socket takes a connection while the server still runs.
    bool accepts(int display, Clock::time_point deadline)
    {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
        while (Clock::now() < deadline) {
            if (waitpid(m_pid, &m_status, WNOHANG) != 0) {
                m_pid = -1;
                return false;
            }
            const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (s >= 0) {
                sockaddr_un a{};
                a.sun_family = AF_UNIX;
                std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
                const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
                close(s);
                if (ok)
                    return true;
            }
            poll(nullptr, 0, 20);
        }
        return false;
    }

    pid_t m_pid = -1;
    int m_number = -1; // the display asked for
    int m_display = -1;
    int m_status = -1;
    int m_err = -1; // the running server's standard error
    std::string m_why;
};

} // namespace testsupport
