// Tests without Qt: an outside program run with an argument list (found on PATH where the name
// holds no slash), never through a shell, its standard output read back. A run that did not
// start, was stopped by a signal or exited non-zero carries a failure text with its command line,
// what became of it and the tail of its standard error, as OutsideTool.h gives it for the tests
// with Qt. A run that overruns its deadline (by default well inside CTest's time-out of 120 s) is
// killed and says so. Nothing is retried. Header-only.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace spawnedtool {

struct Result {
    std::string out;
    std::string why; // empty when the program exited 0
    bool ok() const { return why.empty(); }
    explicit operator bool() const { return ok(); }
};

inline std::string commandLine(const std::vector<std::string>& args)
{
    std::string line;
    for (const std::string& a : args) {
        const bool plain = !a.empty() && a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                             "0123456789_@%+=:,./-") == std::string::npos;
        std::string word = a;
        if (!plain) {
            word = "'";
            for (char c : a)
                word += c == '\'' ? std::string("'\\''") : std::string(1, c);
            word += "'";
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return line;
}

inline std::string seconds(int ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", ms / 1000.0);
    return text;
}

inline Result run(const std::vector<std::string>& args, int timeoutMs = 60000)
{
    Result r;
    const std::string command = commandLine(args);
    int out[2];
    if (args.empty() || ::pipe2(out, O_CLOEXEC) != 0) {
        r.why = command + " did not start: no pipe for its output";
        return r;
    }
    // Its standard error goes to a file of its own: read after the end, it cannot block the run.
    std::string errPath = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/tool-err-XXXXXX";
    const int err = ::mkostemp(&errPath[0], O_CLOEXEC);
    if (err >= 0)
        ::unlink(errPath.c_str());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (err >= 0)
        posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    std::vector<std::string> words = args;
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = args[0].find('/') == std::string::npos
                            ? ::posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ)
                            : ::posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char buf[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool overran = false;
    while (spawned == 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{out[0], POLLIN, 0};
        const int ready = left > 0 ? ::poll(&p, 1, int(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            overran = ready == 0;
            break;
        }
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        r.out.append(buf, size_t(n));
    }
    ::close(out[0]);
    int status = 0;
    if (spawned != 0) {
        r.why = command + " did not start: " + std::strerror(spawned);
    } else {
        // Its output closed, it may still run (or have closed it and hung): the deadline holds. At
        // the deadline a tool that has ended (a child of its own holding the output) did not overrun.
        for (bool reaped = false; !reaped;) {
            const pid_t ended = ::waitpid(pid, &status, WNOHANG);
            reaped = ended == pid || (ended < 0 && errno != EINTR);
            if (reaped)
                overran = false;
            else if (overran || std::chrono::steady_clock::now() >= deadline) {
                overran = true;
                break;
            } else
                ::poll(nullptr, 0, 10);
        }
        if (overran) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        if (overran)
            r.why = command + " did not finish within " + seconds(timeoutMs) + " s and was killed";
        else if (WIFSIGNALED(status))
            r.why = command + " was stopped by signal " + std::to_string(WTERMSIG(status));
        else if (WEXITSTATUS(status) != 0)
            r.why = command + " exited with status " + std::to_string(WEXITSTATUS(status));
    }
    if (!r.why.empty() && spawned == 0) {
        std::string said;
        const off_t size = err >= 0 ? ::lseek(err, 0, SEEK_END) : 0;
        const off_t from = size > 4096 ? size - 4096 : 0;
        said.resize(size_t(size - from));
        if (size > 0 && ::pread(err, &said[0], said.size(), from) != ssize_t(said.size()))
            said.clear();
        while (!said.empty() && (said.back() == '\n' || said.back() == ' '))
            said.pop_back();
        r.why += said.empty() ? " and wrote nothing on its standard error" : ": " + std::string(from ? "…" : "") + said;
    }
    if (err >= 0)
        ::close(err);
    return r;
}

} // namespace spawnedtool
