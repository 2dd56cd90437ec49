// A child process that stands for another program (a writer recording a take), talking with the
// case over a pipe each way: the child says a byte up when it has reached a point and hears the
// case's answer down before it goes on. The child is forked, so it holds what the case set before
// the start (a lock seam, a mend's span). It runs as another user or with another file mode mask
// where asked, and with a down pipe that does not block where it must go on while nothing is
// said. A child still running when its owner goes is killed and reaped. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// The child's ends of the pipes.
class ChildSide {
public:
    ChildSide(int up, int down) : m_up(up), m_down(down) {}
    bool say(char c) const { return ::write(m_up, &c, 1) == 1; }
    bool say(const std::string& s) const { return ::write(m_up, s.data(), s.size()) == ssize_t(s.size()); }
    // One byte from the case; on a down pipe that does not block, false while none has come.
    bool hear(char& c) const { return ::read(m_down, &c, 1) == 1; }
    // Says `c` and waits for the case's answer.
    bool sayAndHear(char c) const { return say(c) && hear(c); }
    // Keeps all the child holds as it is (a writer mid-take) until the case kills it.
    [[noreturn]] void waitToBeKilled() const
    {
        for (;;)
            ::pause();
    }

private:
    int m_up, m_down;
};

struct ChildOptions {
    bool downDoesNotBlock = false;
    const struct passwd* as = nullptr; // the user the child runs as (it exits 5 where it cannot switch)
    int mask = -1;                     // the child's file mode mask, or the case's
};

class PipedChild {
public:
    PipedChild() = default;
    ~PipedChild()
    {
        closePipes();
        if (m_pid > 0)
            kill();
    }
    PipedChild(const PipedChild&) = delete;
    PipedChild& operator=(const PipedChild&) = delete;

    // Forks the child, which runs `body`; the body ends the child itself (::_exit, so that nothing
    // it holds is cleaned up, or waitToBeKilled); one that returns ends it with status 0.
    ::testing::AssertionResult start(const std::function<void(const ChildSide&)>& body, const ChildOptions& o = {})
    {
        closePipes();
        if (m_pid > 0)
            kill();
        if (::pipe(m_up) != 0 || ::pipe(m_down) != 0)
            return ::testing::AssertionFailure() << "no pipe for the child: " << std::strerror(errno);
        m_pid = ::fork();
        if (m_pid < 0)
            return ::testing::AssertionFailure() << "the child could not be started: " << std::strerror(errno);
        if (m_pid == 0) {
            ::close(m_up[0]);
            ::close(m_down[1]);
            if (o.downDoesNotBlock)
                ::fcntl(m_down[0], F_SETFL, O_NONBLOCK);
            if (o.mask >= 0)
                ::umask(mode_t(o.mask));
            if (o.as && (::setgroups(0, nullptr) != 0 || ::setgid(o.as->pw_gid) != 0 || ::setuid(o.as->pw_uid) != 0))
                ::_exit(5);
            body(ChildSide(m_up[1], m_down[0]));
            ::_exit(0);
        }
        ::close(m_up[1]);
        ::close(m_down[0]);
        m_up[1] = m_down[0] = -1;
        return ::testing::AssertionSuccess();
    }

    // One byte the child said; false where it ended first.
    bool hear(char& c) { return ::read(m_up[0], &c, 1) == 1; }
    // All the child says until it ends.
    std::string hearToEnd()
    {
        std::string said;
        char b[64];
        for (ssize_t n; (n = ::read(m_up[0], b, sizeof(b))) > 0;)
            said.append(b, size_t(n));
        return said;
    }
    bool tell(char c) { return ::write(m_down[1], &c, 1) == 1; }
    // Tells the child `c` and hears its next byte.
    bool tellAndHear(char c, char& heard) { return tell(c) && hear(heard); }

    void closePipes()
    {
        for (int* fd : {&m_up[0], &m_up[1], &m_down[0], &m_down[1]})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }

    // Kills the child and reaps it; its wait status.
    int kill()
    {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }
    // Reaps the child once it ends; false where it was none of ours.
    bool ended(int& status)
    {
        const bool reaped = ::waitpid(m_pid, &status, 0) == m_pid;
        m_pid = -1;
        return reaped;
    }
    bool running() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
    int m_up[2] = {-1, -1};
    int m_down[2] = {-1, -1};
};

} // namespace testsupport
