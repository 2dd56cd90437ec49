// The stand-alone simulator's console (--commands) as a process: lines typed while it is told to
// stop are handled before the teardown or not at all, and it ends cleanly.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Simulator {
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
};

Simulator Spawn()
{
    int in[2], out[2], err[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    const char* argv[] = {IXOR_SIM_SWITCHER, "--port", "0", "--commands", nullptr};
    Simulator s;
    EXPECT_EQ(posix_spawn(&s.pid, IXOR_SIM_SWITCHER, &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    s.in = in[1];
    s.out = out[0];
    s.err = err[0];
    fcntl(s.in, F_SETFL, O_NONBLOCK);
    fcntl(s.out, F_SETFL, O_NONBLOCK);
    fcntl(s.err, F_SETFL, O_NONBLOCK);
    return s;
}

// Reads what is there of both outputs into the strings, waiting up to ms for more.
void Drain(const Simulator& s, std::string& out, std::string& err, int ms)
{
    pollfd fds[2] = {{s.out, POLLIN, 0}, {s.err, POLLIN, 0}};
    if (::poll(fds, 2, ms) <= 0)
        return;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
        ssize_t n;
        while ((n = ::read(fds[i].fd, buffer, sizeof buffer)) > 0)
            (i == 0 ? out : err).append(buffer, size_t(n));
    }
}

// Capture changes typed without pause, and the stop in the middle of them: every round ends
// with status 0 and nothing on the error output.
TEST(SimulatorConsole, LinesTypedWhileItStopsAreHandledBeforeTheTeardownOrNotAtAll)
{
    std::signal(SIGPIPE, SIG_IGN);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        Simulator s = Spawn();
        ASSERT_GT(s.pid, 0);
        std::string out, err;
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (out.find("listening on") == std::string::npos && Clock::now() < deadline)
            Drain(s, out, err, 50);
        ASSERT_NE(out.find("listening on"), std::string::npos) << err;
        std::atomic<bool> typing{true};
        std::thread typist([&] {
            const std::string lines[] = {"capture on\n", "capture off\n", "videomode 2\n"};
            for (unsigned i = 0; typing;) {
                const std::string& line = lines[i % 3];
                const ssize_t n = ::write(s.in, line.data(), line.size()); // whole lines: below PIPE_BUF
                if (n < 0 && errno != EAGAIN)
                    return; // the simulator has gone
                if (n < 0) {
                    pollfd ready{s.in, POLLOUT, 0};
                    ::poll(&ready, 1, 20);
                    continue;
                }
                ++i;
            }
        });
        while (out.find("ixor-sim-switcher: capture") == std::string::npos && Clock::now() < deadline)
            Drain(s, out, err, 50);
        ::kill(s.pid, SIGTERM);
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(s.pid, &status, WNOHANG)) == 0 && Clock::now() < deadline)
            Drain(s, out, err, 20);
        typing = false;
        ::close(s.in);
        typist.join();
        if (ended == 0) {
            ::kill(s.pid, SIGKILL);
            ::waitpid(s.pid, &status, 0);
            ADD_FAILURE() << "the simulator did not end";
        }
        Drain(s, out, err, 0);
        ::close(s.out);
        ::close(s.err);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << err;
        EXPECT_EQ(err, "");
        if (HasFailure())
            break;
    }
}

} // namespace
