// Test helper. Two modes:
//   avahi CONFIG   - in a new network and mount namespace: loopback up, a veth pair with
//                    192.0.2.1/24 on ixv0, private /run and an empty static-service folder;
//                    then runs avahi-daemon with CONFIG in the foreground.
//   run PROG ARGS  - runs PROG, ending it when the test process that started this helper dies.
// Every step is an argument list; nothing goes through a shell.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

int fail(const char* what, int code)
{
    std::fprintf(stderr, "ixor-avahi-netns: %s: %s\n", what, std::strerror(errno));
    return code;
}

bool run(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        std::fprintf(stderr, "ixor-avahi-netns: failed: %s\n", line.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "run") == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() == 1)
            return 1;
        execvp(argv[2], argv + 2);
        return fail(argv[2], 127);
    }
    if (argc != 3 || std::strcmp(argv[1], "avahi") != 0) {
        std::fprintf(stderr, "usage: %s avahi CONFIG | run PROG [ARGS...]\n", argv[0]);
        return 64;
    }
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
        return fail("unshare (network and mount namespace)", 2);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return fail("make mounts private", 3);
    if (mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0)
        return fail("private /run", 3);
    mkdir("/run/avahi-daemon", 0755);
    struct stat st{};
    if (stat("/etc/avahi/services", &st) == 0 && S_ISDIR(st.st_mode))
        mount("tmpfs", "/etc/avahi/services", "tmpfs", 0, "mode=0755");
    const bool net = run({"ip", "link", "set", "lo", "up"}) &&
                     run({"ip", "link", "add", "ixv0", "type", "veth", "peer", "name", "ixv1"}) &&
                     run({"ip", "addr", "add", "192.0.2.1/24", "dev", "ixv0"}) &&
                     run({"ip", "link", "set", "ixv1", "up"}) && run({"ip", "link", "set", "ixv0", "up"});
    if (!net)
        return 4;
    execlp("avahi-daemon", "avahi-daemon", "-f", argv[2], "--no-drop-root", "--no-chroot", "--no-rlimits",
           "--no-proc-title", "--debug", static_cast<char*>(nullptr));
    return fail("avahi-daemon", 127);
}
