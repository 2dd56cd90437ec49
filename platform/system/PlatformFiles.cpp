/*
 * Filesystem helpers that settle what an entry is through an open descriptor rather than its name,
 * since a name can be moved or replaced between two calls. The stdio opener translates its mode
 * into flags and goes through the descriptor opener, while descriptor and path are matched by
 * device and inode. Failures come back as -1, null, false, an empty string or an errno value, and
 * nothing is thrown on purpose.
 */
#include "PlatformFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

int openRegularFile(const char* path, int flags, std::string* error, int mode)
{
    if (!path || !*path) {
        if (error)
            *error = std::strerror(ENOENT);
        errno = ENOENT;
        return -1;
    }
    // O_TRUNC waits until the entry is known to be a regular file.
    const int fd = ::open(path, (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        // ENXIO is what a non-blocking, write-only open of a FIFO without a reader gives, so it is
        // reported like the other irregular entries, as EINVAL.
        const int e = errno;
        if (error)
            *error = e == ENXIO ? "It is not a regular file" : std::strerror(e);
        errno = e == ENXIO ? EINVAL : e;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = "It is not a regular file";
        errno = EINVAL;
        return -1;
    }
    const int now = ::fcntl(fd, F_GETFL);
    // Clears only O_NONBLOCK and keeps the other status flags, such as O_APPEND.
    if (((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) || now == -1 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) {
        const int e = errno;
        ::close(fd);
        if (error)
            *error = std::strerror(e);
        errno = e;
        return -1;
    }
    return fd;
}

FILE* fopenRegular(const char* path, const char* mode)
{
    if (!mode || !*mode) {
        errno = EINVAL;
        return nullptr;
    }
    const bool plus = std::strchr(mode, '+') != nullptr;
    int flags = 0;
    switch (mode[0]) {
    case 'r': flags = plus ? O_RDWR : O_RDONLY; break;
    case 'w': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
    }
    if (std::strchr(mode, 'x'))
        flags |= O_EXCL;
    const int fd = openRegularFile(path, flags);
    if (fd < 0)
        return nullptr;
    FILE* f = ::fdopen(fd, mode);
    if (!f) {
        // close may overwrite errno, so fdopen's reason is saved first.
        const int e = errno;
        ::close(fd);
        errno = e;
    }
    return f;
}

int renameNoReplace(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    const int e = errno;
    // These three can mean that the no-replace flag is unsupported here; any other error, such as
    // EEXIST, is final.
    if (e != EINVAL && e != ENOSYS && e != ENOTSUP)
        return e;
    // A link takes the name only while it is free, as the rename would have.
    if (::link(from, to) != 0)
        return errno == EPERM ? EINVAL : errno;
    if (::unlink(from) != 0) {
        // The new name is taken back so the file keeps only its old one; errno is saved before
        // that second unlink can change it.
        const int u = errno;
        ::unlink(to);
        return u;
    }
    return 0;
}

bool namesDescriptor(const char* path, int fd, struct stat* own)
{
    struct stat held {}, named {};
    if (!own)
        own = &held;
    return ::fstat(fd, own) == 0 && ::stat(path, &named) == 0 && named.st_dev == own->st_dev &&
           named.st_ino == own->st_ino;
}

std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::string pathOfDescriptor(int fd)
{
    struct stat own {};
    if (fd < 0 || ::fstat(fd, &own) != 0 || own.st_nlink == 0)
        return std::string();
    char link[4096];
    const ssize_t n = ::readlink(descriptorPath(fd).c_str(), link, sizeof link);
    // readlink adds no terminator and cuts silently, so a full buffer counts as truncated; targets
    // like "pipe:[123]" have no leading slash.
    if (n <= 0 || n >= ssize_t(sizeof link) || link[0] != '/')
        return std::string();
    const std::string path(link, size_t(n));
    // A name removed reads "... (deleted)", a detached drive a path under another root: only a
    // look that finds the same file counts.
    return namesDescriptor(path.c_str(), fd) ? path : std::string();
}

int lockUnheldFile(const char* path, int flags, struct stat* held)
{
    const int fd = ::open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat named {};
    // The lock comes before the name check: a previous holder may have removed or replaced the
    // file between open and flock, leaving a lock on an inode nobody else will find. `held` may be
    // filled even when -1 is returned.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, held) == 0 && S_ISREG(held->st_mode) &&
        ::lstat(path, &named) == 0 && named.st_dev == held->st_dev && named.st_ino == held->st_ino)
        return fd;
    ::close(fd);
    return -1;
}

} // namespace Platform
