#include "TakeMender.h"

#include "FileWriterMov.h"
#include "MediaLog.h"
#include "QTMovieWriter.h"
#include "QTTakeJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace MediaLib {

namespace {

using VynQTMovie::getBE32;
using VynQTMovie::getBE64;

// Journals are small beside their takes: hours of a movie's tables.
constexpr off_t kMaxJournal = off_t(1) << 31;

bool readAll(int fd, off_t at, uint8_t* out, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, out + done, n - done, at + off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

bool writeAll(int fd, off_t at, const uint8_t* in, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t put = ::pwrite(fd, in + done, n - done, at + off_t(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += size_t(put);
    }
    return true;
}

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

uint64_t roundUp(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

MendedTake refused(MendedTake m, const std::string& why)
{
    m.kind = MendedTake::Refused;
    m.why = why;
    logLine("TakeMender: %s is not mended: %s", m.path.c_str(), why.c_str());
    return m;
}

// Where the file's 'mdat' ends (the header the file start points at), and that header's size
// when a whole 'moov' is there; false when the file start is not the writer's.
bool headerOnDisk(int fd, uint64_t length, uint64_t& position, uint64_t& size)
{
    uint8_t start[48] = {};
    if (length < 48 || !readAll(fd, 0, start, sizeof(start)))
        return false;
    size_t at = 0;
    if (getBE32(start + 4) == VynQTMovie::FCC("ftyp")) {
        at = getBE32(start);
        if (at < 8 || at > 28)
            return false;
    }
    uint64_t mdatSize = 0;
    if (getBE32(start + at + 4) == VynQTMovie::FCC("wide")) {
        at += 8;
        mdatSize = getBE32(start + at);
    } else if (getBE32(start + at) == 1) {
        mdatSize = getBE64(start + at + 8);
    }
    if (getBE32(start + at + 4) != VynQTMovie::FCC("mdat") || mdatSize < 8 || mdatSize > length - at)
        return false;
    position = at + mdatSize;
    size = 0;
    uint8_t head[8];
    if (position + 8 <= length && readAll(fd, off_t(position), head, 8) && getBE32(head + 4) == VynQTMovie::FCC("moov")
        && getBE32(head) >= 8 && position + getBE32(head) <= length)
        size = getBE32(head);
    return true;
}

// A byte other than zero in the file's first media (the file start and its padding left out).
bool holdsMedia(int fd, uint64_t length)
{
    uint64_t at = 0, size = 0;
    if (!headerOnDisk(fd, length, at, size))
        return length > 48;
    const uint64_t end = std::min<uint64_t>(at, 48 + (64u << 10));
    std::vector<uint8_t> bytes(size_t(end > 48 ? end - 48 : 0));
    if (bytes.empty() || !readAll(fd, 48, bytes.data(), bytes.size()))
        return false;
    return std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; });
}

MendedTake mendMovie(const std::string& journal, const VynQTMovie::TakeJournalContent& c, MendedTake m)
{
    Fd file;
    file.fd = ::open(m.path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (file.fd < 0) {
        if (errno == ENOENT) {
            ::unlink(journal.c_str());
            return refused(m, "its file is gone");
        }
        return refused(m, std::string("its file cannot be opened: ") + std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return refused(m, "it is no file");
    if (!c.committed) {
        // A take whose journal failed before its first commit may hold media all the same.
        if (holdsMedia(file.fd, uint64_t(st.st_size)))
            return refused(m, "its journal holds none of its media");
        // Nothing of it reached the journal: no frame to keep.
        ::unlink(m.path.c_str());
        ::unlink(journal.c_str());
        m.kind = MendedTake::Removed;
        return m;
    }
    const uint64_t length = uint64_t(st.st_size);
    if (length < c.dataEnd)
        return refused(m, "its media is shorter than its journal says");
    uint64_t oldAt = 0, oldSize = 0;
    if (!headerOnDisk(file.fd, length, oldAt, oldSize))
        oldAt = oldSize = 0;
    const std::vector<uint8_t>& header = c.header;
    m.seconds = c.timeScale ? double(c.duration) / double(c.timeScale) : 0;
    // Mended before (the new header in place, the cut or the journal's removal not done).
    if (oldSize == header.size() && oldAt >= c.dataEnd) {
        std::vector<uint8_t> there(header.size());
        if (readAll(file.fd, off_t(oldAt), there.data(), there.size()) && there == header) {
            if (::ftruncate(file.fd, off_t(oldAt + oldSize)) != 0 || ::fsync(file.fd) != 0)
                return refused(m, std::string("it cannot be cut behind its header: ") + std::strerror(errno));
            ::unlink(journal.c_str());
            m.kind = MendedTake::Mended;
            return m;
        }
    }
    // Behind the media; behind the header on disk where it would reach into it.
    uint64_t at = roundUp(c.dataEnd, c.info.diskAlignment);
    if (oldSize && at < oldAt + oldSize && at + header.size() > oldAt)
        at = roundUp(oldAt + oldSize, c.info.diskAlignment);
    uint8_t start[48];
    const size_t n = VynQTMovie::QTMovieWriter::makeFileStart(c.info.containerFlags, at, start);
    if (!writeAll(file.fd, off_t(at), header.data(), header.size()) || ::fdatasync(file.fd) != 0
        || !writeAll(file.fd, 0, start, n) || ::fdatasync(file.fd) != 0
        || ::ftruncate(file.fd, off_t(at + header.size())) != 0 || ::fsync(file.fd) != 0)
        return refused(m, std::string("its header cannot be written: ") + std::strerror(errno));
    ::unlink(journal.c_str());
    m.kind = MendedTake::Mended;
    return m;
}

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void putLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// The sound beside a sequence gets the sizes of what it holds; false when it is not the writer's.
bool mendSound(const std::string& path)
{
    Fd f;
    f.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    uint8_t head[256] = {};
    const size_t n = size_t(std::min<off_t>(st.st_size, off_t(sizeof(head))));
    WavSizes w;
    if (!readAll(f.fd, 0, head, n) || !WavSizesFor(head, n, uint64_t(st.st_size), w))
        return false;
    uint8_t v[4];
    putLe32(v, w.riff);
    bool ok = writeAll(f.fd, 4, v, 4);
    putLe32(v, w.data);
    ok = ok && writeAll(f.fd, off_t(w.dataSizeAt), v, 4);
    return ok && ::ftruncate(f.fd, off_t(w.end)) == 0 && ::fsync(f.fd) == 0;
}

MendedTake mendSequence(const std::string& journal, const VynQTMovie::TakeJournalContent& c, MendedTake m)
{
    DIR* d = ::opendir(m.path.c_str());
    if (!d) {
        if (errno == ENOENT) {
            ::unlink(journal.c_str());
            return refused(m, "its folder is gone");
        }
        return refused(m, std::string("its folder cannot be read: ") + std::strerror(errno));
    }
    const std::string& ext = c.info.extension;
    unsigned kept = 0;
    std::vector<std::string> cut;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.empty() || name[0] == '.' || name.size() <= ext.size()
            || name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
            continue;
        struct stat st {};
        const std::string path = m.path + "/" + name;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (std::find(c.frameBytes.begin(), c.frameBytes.end(), uint64_t(st.st_size)) != c.frameBytes.end())
            ++kept;
        else
            cut.push_back(path);
    }
    ::closedir(d);
    for (const std::string& path : cut)
        if (::unlink(path.c_str()) == 0)
            ++m.cutFrames;
    if (!c.info.sound.empty()) {
        const std::string sound = m.path.substr(0, m.path.size() - c.info.name.size()) + c.info.sound;
        if (!mendSound(sound))
            logLine("TakeMender: the sound of %s is left as it is", m.path.c_str());
    }
    ::unlink(journal.c_str());
    m.seconds = c.info.frameScale ? double(kept) * c.info.frameDuration / c.info.frameScale : 0;
    m.kind = MendedTake::Mended;
    return m;
}

} // namespace

bool WavSizesFor(const uint8_t* head, size_t n, uint64_t fileSize, WavSizes& out)
{
    if (n < 20 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVEfmt ", 8) != 0)
        return false;
    const uint32_t format = le32(head + 16);
    if (format < 16 || format > 200 || 28 + uint64_t(format) > n)
        return false;
    if (std::memcmp(head + 20 + format, "data", 4) != 0)
        return false;
    const uint32_t block = uint32_t(head[32]) | uint32_t(head[33]) << 8;
    const uint64_t start = 28 + uint64_t(format);
    if (block == 0 || fileSize < start)
        return false;
    uint64_t data = (fileSize - start) / block * block;
    const uint64_t most = (0xFFFFFFFFull - (start - 8)) / block * block;
    data = std::min(data, most);
    out.riff = uint32_t(start - 8 + data);
    out.data = uint32_t(data);
    out.dataSizeAt = 24 + uint64_t(format);
    out.end = start + data;
    return true;
}

MendedTake MendTake(const std::string& journalPath)
{
    MendedTake m;
    m.path = VynQTMovie::TakePathOfJournal(journalPath);
    if (m.path.empty())
        m.path = journalPath;
    Fd j;
    j.fd = ::open(journalPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    if (j.fd < 0 || ::fstat(j.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return refused(m, "its journal cannot be read");
    if (st.st_size > kMaxJournal)
        return refused(m, "its journal is damaged");
    std::vector<uint8_t> bytes(size_t(st.st_size));
    if (!bytes.empty() && !readAll(j.fd, 0, bytes.data(), bytes.size()))
        return refused(m, "its journal cannot be read");
    VynQTMovie::TakeJournalContent c;
    std::string why;
    if (!VynQTMovie::ReadTakeJournal(bytes.data(), bytes.size(), c, why))
        return refused(m, why);
    if (m.path.substr(m.path.rfind('/') + 1) != c.info.name)
        return refused(m, "its journal names another take");
    if (c.info.kind == VynQTMovie::TakeJournalInfo::Sequence)
        return mendSequence(journalPath, c, m);
    m = mendMovie(journalPath, c, m);
    // The journal is gone by now: the packet is the last and least of what a normal finish adds.
    if (m.kind == MendedTake::Mended && !c.xmp.empty())
        FileWriterISOBaseMedia::putXmpPacket(m.path, c.xmp);
    return m;
}

std::vector<MendedTake> MendTakesIn(const std::string& folder)
{
    std::vector<std::string> journals;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (VynQTMovie::IsTakeJournalName(e->d_name))
                journals.push_back(folder + "/" + e->d_name);
        ::closedir(d);
    }
    std::sort(journals.begin(), journals.end());
    std::vector<MendedTake> out;
    for (const std::string& j : journals)
        out.push_back(MendTake(j));
    return out;
}

} // namespace MediaLib
