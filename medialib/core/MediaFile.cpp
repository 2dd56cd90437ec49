#include "MediaFile.h"

#include "PlatformFiles.h"
#include "VynText.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace MediaLib {

namespace {

std::string utf8Path(const boost::filesystem::path& path)
{
    return path.string();
}

} // namespace

bool File::exists(const boost::filesystem::path& path)
{
    struct stat st;
    return ::stat(utf8Path(path).c_str(), &st) == 0;
}

std::shared_ptr<File> File::open(const boost::filesystem::path& path, bool watch)
{
    auto file = std::make_shared<FileImp>(path, watch);
    file->doOpen();
    return file;
}

FileImp::FileImp(const boost::filesystem::path& path, bool watch) : File(path), mWatch(watch) {}

FileImp::~FileImp() { close(); }

Errors::Error FileImp::doOpen()
{
    close();
    const std::string name = utf8Path(mPath);
    int fd = Platform::openRegularFile(name.c_str(), O_RDONLY);
    if (fd < 0)
        return mStatus = Errors::Offline;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return mStatus = Errors::CannotOpen;
    }
    mDescriptor = fd;
    mSize = static_cast<uint64_t>(st.st_size);
    if (mWatch) {
        int q = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (q >= 0) {
            if (::inotify_add_watch(q, name.c_str(), IN_MOVE_SELF | IN_ATTRIB | IN_DELETE_SELF) >= 0)
                mWatchQueue = q;
            else
                ::close(q);
        }
    }
    return mStatus = Errors::NoError;
}

Errors::Error FileImp::reOpen() { return doOpen(); }

void FileImp::close()
{
    if (mWatchQueue >= 0)
        ::close(mWatchQueue);
    mWatchQueue = -1;
    if (mDescriptor >= 0)
        ::close(mDescriptor);
    mDescriptor = -1;
    mStatus = Errors::NoError;
}

unsigned long long FileImp::getAlignedOffset(unsigned long long offset) { return offset & ~0xFFFULL; }

bool FileImp::fileWentAway()
{
    if (mWatchQueue < 0)
        return false;
    bool gone = false;
    bool attrib = false;
    alignas(struct inotify_event) char events[4096];
    for (;;) {
        ssize_t n = ::read(mWatchQueue, events, sizeof events);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= n;) {
            const auto* ev = reinterpret_cast<const struct inotify_event*>(events + at);
            if (ev->mask & (IN_MOVE_SELF | IN_DELETE_SELF))
                gone = true;
            if (ev->mask & IN_ATTRIB)
                attrib = true;
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
        }
    }
    // An unlink while the file is held shows only as an attribute change of its link count.
    if (!gone && attrib) {
        struct stat st;
        if (::fstat(mDescriptor, &st) == 0 && st.st_nlink == 0)
            gone = true;
    }
    return gone;
}

Errors::Error FileImp::read(void* buffer, unsigned size, unsigned long long offset)
{
    if (mDescriptor < 0)
        return mStatus = Errors::FileAccess;
    if (fileWentAway()) {
        close();
        return mStatus = Errors::Offline;
    }
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(mDescriptor, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return mStatus = Errors::FileAccess;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (done < size)
        std::memset(out + done, 0, size - done);
    if (done)
        ::posix_fadvise(mDescriptor, static_cast<off_t>(offset), static_cast<off_t>(done), POSIX_FADV_DONTNEED);
    return mStatus = Errors::NoError;
}

} // namespace MediaLib
