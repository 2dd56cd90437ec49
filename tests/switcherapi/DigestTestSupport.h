// Bytes as hex text and a file's digest as the md5sum tool gives it, for checks of what the
// simulated switcher keeps.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace switchertest {

// Lower-case hex, two digits a byte, no separators.
inline std::string Hex(const uint8_t* b, size_t n)
{
    std::string s;
    char t[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(t, sizeof t, "%02x", b[i]);
        s += t;
    }
    return s;
}

// md5sum's digest of a file (32 hex digits), or "" when the tool cannot be run. The path goes
// to the tool as one argument, never through a shell.
inline std::string Md5sum(const std::string& path)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string tool = "md5sum", dashes = "--", file = path;
    char* argv[] = {&tool[0], &dashes[0], &file[0], nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "md5sum", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buf[64];
    ssize_t n;
    while (out.size() < 32 && (n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    close(fds[0]);
    if (spawned != 0)
        return "";
    int status = 0;
    waitpid(pid, &status, 0);
    return out.substr(0, 32);
}

} // namespace switchertest
