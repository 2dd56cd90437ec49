// Opening a file by name only when it is a regular file: a FIFO, socket or device is refused at
// once instead of blocking the caller (a FIFO without a writer) or streaming without end. Moving
// an entry to a name only while that name is free, so nothing is renamed over.
#pragma once

#include <cstdio>
#include <string>

struct stat;

namespace Platform {

// Opens path with flags (O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC, ...) and the close-on-exec flag;
// the open itself does not block. The descriptor, blocking again, or -1 with `error` set
// ("It is not a regular file" for a FIFO, socket, device or folder; the system's text otherwise).
int openRegularFile(const char* path, int flags, std::string* error = nullptr, int mode = 0666);

// fopen's modes ("rb", "wb", "ab", "r+b" ...) over openRegularFile; null with errno set on a
// failure (EINVAL for an entry that is not a regular file).
FILE* fopenRegular(const char* path, const char* mode);

// Renames `from` to `to` only when no entry has the name `to`: 0, or the errno (EEXIST when the
// name is taken). Where the file system cannot rename that way, a file is linked under the new
// name and its old name removed; a folder there is refused (EINVAL).
int renameNoReplace(const char* from, const char* to);

// Opens path with flags (O_RDONLY, O_RDWR) without following a link and takes an exclusive flock
// on it without waiting: the descriptor, with `held` filled from it, only when no one else holds
// the lock, it is a regular file and it is still the entry under that name; -1 otherwise.
int lockUnheldFile(const char* path, int flags, struct stat* held);

// Whether the entry that path names now is the file fd has open (same device and inode); `own`,
// where given, gets the descriptor's status.
bool namesDescriptor(const char* path, int fd, struct stat* own = nullptr);

// Where the file fd has open lies now (moved or renamed since it was opened): a path that names
// that very file, or empty when it has no name left (removed) or none reachable from here (its
// drive detached).
std::string pathOfDescriptor(int fd);
// A path that opens the file fd has open wherever it lies, for calls that take only a path.
std::string descriptorPath(int fd);

} // namespace Platform
