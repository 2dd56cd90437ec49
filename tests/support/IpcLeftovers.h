// System V shared memory and semaphores as tests see them: the segments the system holds, and the
// removal of what a test's programs left behind. Qt's shared memory and system semaphores remove
// their objects only in a clean exit, so a program a test kills or aborts leaves them, under keys
// made from key files in the program's TMPDIR. Header-only; Linux.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <vector>

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>

namespace testsupport {

struct SharedMemorySegment {
    long id = 0;
    long creatorPid = 0;
    std::time_t created = 0;
};

// Every segment the system holds, from /proc/sysvipc/shm; `ok` tells whether it could be read.
inline std::vector<SharedMemorySegment> sharedMemorySegments(bool* ok = nullptr)
{
    std::vector<SharedMemorySegment> out;
    std::FILE* f = std::fopen("/proc/sysvipc/shm", "r");
    if (ok)
        *ok = f != nullptr;
    if (!f)
        return out;
    char line[512];
    // key shmid perms size cpid lpid nattch uid gid cuid cgid atime dtime ctime ...
    if (std::fgets(line, sizeof line, f)) {
        while (std::fgets(line, sizeof line, f)) {
            long id, cpid, ctime;
            if (std::sscanf(line, "%*ld %ld %*ld %*ld %ld %*ld %*ld %*ld %*ld %*ld %*ld %*ld %*ld %ld", &id, &cpid,
                            &ctime) == 3)
                out.push_back({id, cpid, std::time_t(ctime)});
        }
    }
    std::fclose(f);
    return out;
}

inline bool processIsGone(long pid) { return pid > 0 && ::kill(pid_t(pid), 0) == -1 && errno == ESRCH; }

// Removes the segments and semaphores under the Qt key files in `tmpDir` that no live process
// holds: a segment nothing is attached to whose creator has ended, a semaphore whose last user has
// ended. A key file's key can name another program's object (keys come from the file's inode), so
// anything a live process may still use is left alone.
inline void removeIpcLeftovers(const QString& tmpDir)
{
    const QFileInfoList files = QDir(tmpDir).entryInfoList({QStringLiteral("qipc_*")}, QDir::Files);
    for (const QFileInfo& file : files) {
        const key_t key = ::ftok(QFile::encodeName(file.absoluteFilePath()).constData(), 'Q');
        if (key == -1)
            continue;
        const int segment = ::shmget(key, 0, 0);
        shmid_ds state{};
        if (segment != -1 && ::shmctl(segment, IPC_STAT, &state) == 0 && state.shm_nattch == 0 &&
            processIsGone(state.shm_cpid))
            ::shmctl(segment, IPC_RMID, nullptr);
        const int semaphore = ::semget(key, 0, 0);
        if (semaphore != -1 && processIsGone(::semctl(semaphore, 0, GETPID)))
            ::semctl(semaphore, 0, IPC_RMID);
    }
}

} // namespace testsupport
