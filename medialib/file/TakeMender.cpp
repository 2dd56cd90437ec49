#include "TakeMender.h"

#include "FileWriterMov.h"
#include "MediaLog.h"
#include "QTMovieWriter.h"
#include "QTTakeJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace MediaLib {

namespace {

using VynQTMovie::FCC;
using VynQTMovie::getBE32;
using VynQTMovie::getBE64;

// Journals are small beside their takes: hours of a movie's tables.
constexpr off_t kMaxJournal = off_t(1) << 31;
// The zeros behind a header that a mend cuts at most (the writer pads to its disk alignment).
constexpr uint64_t kMaxZeroTail = 16u << 20;

std::function<int(const char*)> gStepHook;

// 0, or the errno a test has the step fail with.
int step(const char* what) { return gStepHook ? gStepHook(what) : 0; }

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

struct Fd {
    int fd = -1;
    Fd() = default;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { close(); }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

uint64_t roundUp(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

MendedTake refused(MendedTake m, const std::string& why)
{
    m.kind = MendedTake::Refused;
    m.why = why;
    m.journalKept = true;
    logLine("TakeMender: %s is not mended: %s", m.path.c_str(), why.c_str());
    return m;
}

MendedTake live(MendedTake m)
{
    m.kind = MendedTake::Live;
    m.journalKept = true;
    return m;
}

// True when the system's lock table lists a lock on the file of st: asked of a file this user
// may not open, whose lock no descriptor can test. Locks held on another host are not listed.
bool lockedOnSystem(const struct stat& st)
{
    if (!VynQTMovie::LocksAreShared())
        return false;
    FILE* f = std::fopen("/proc/locks", "re");
    if (!f)
        return false;
    char line[256];
    bool held = false;
    while (!held && std::fgets(line, sizeof(line), f)) {
        // "1: OFDLCK ADVISORY  WRITE -1 08:02:1234 0 EOF"; a waiter's line has "->".
        if (std::strstr(line, "->"))
            continue;
        unsigned maj = 0, min = 0;
        unsigned long long ino = 0;
        long pid = 0;
        if (std::sscanf(line, "%*u: %*s %*s %*s %ld %x:%x:%llu", &pid, &maj, &min, &ino) == 4)
            held = maj == major(st.st_dev) && min == minor(st.st_dev) && ino == uint64_t(st.st_ino);
    }
    std::fclose(f);
    return held;
}

MendedTake anotherUsers(MendedTake m)
{
    MendedTake r = refused(m, "it belongs to another user");
    r.otherUser = true;
    return r;
}

// A journal or take (at path) the mend may not open: live where a writer's lock on the take, or
// on the journal the mend does not hold itself, is listed; another user's where its owner is not
// us.
MendedTake unreadable(MendedTake m, const std::string& path, const std::string& why, bool journalHeld)
{
    struct stat st {};
    struct stat take {};
    if ((!journalHeld && ::lstat(m.journal.c_str(), &st) == 0 && lockedOnSystem(st))
        || (::lstat(m.path.c_str(), &take) == 0 && lockedOnSystem(take)))
        return live(m);
    if (::lstat(path.c_str(), &st) == 0 && st.st_uid != ::geteuid()) {
        // Another user's file at the journal's name of a take of ours is none its writer made: it
        // went on without one.
        if (path == m.journal && ::lstat(m.path.c_str(), &take) == 0 && take.st_uid == ::geteuid())
            return refused(m, "its journal could not be written");
        return anotherUsers(m);
    }
    return refused(m, why);
}

// A file (at path) the mend could not open with errno e: for want of permission told apart as
// above, otherwise refused for why.
MendedTake cannotOpen(MendedTake m, int e, const std::string& path, const std::string& why, bool journalHeld)
{
    return e == EACCES || e == EPERM ? unreadable(m, path, why, journalHeld) : refused(m, why);
}

// Locks a file the mend works on; false while another open file (a live writer) holds it. A file
// system without locks leaves the other checks.
bool lockFor(int fd, bool write) { return VynQTMovie::LockWholeFile(fd, write) != EBUSY; }

// The journal goes once the take is whole; a journal that stays gets the mark that it is done.
MendedTake removeJournal(MendedTake m, int journalFd, uint64_t wholeEnd)
{
    int e = step("remove journal");
    if (!e && ::unlink(m.journal.c_str()) == 0) {
        VynQTMovie::SyncFolderOf(m.journal);
        m.journalKept = false;
        return m;
    }
    if (!e)
        e = errno;
    m.journalKept = true;
    m.why = std::string("its journal ") + baseName(m.journal) + " cannot be removed: " + std::strerror(e);
    logLine("TakeMender: %s is mended; %s", m.path.c_str(), m.why.c_str());
    step("mark journal");
    if (journalFd >= 0)
        VynQTMovie::MarkTakeJournalMended(journalFd, wholeEnd);
    return m;
}

// A movie header's atoms: each whole inside its parent; the movie's duration from 'mvhd' and the
// furthest chunk offset of its tracks.
struct HeaderFacts {
    bool whole = false;
    uint64_t duration = 0;
    uint32_t timeScale = 0;
    uint64_t lastChunk = 0;
    double seconds() const { return timeScale ? double(duration) / double(timeScale) : 0; }
};

bool walkAtoms(const uint8_t* p, uint64_t n, int depth, HeaderFacts& f)
{
    uint64_t at = 0;
    while (at < n) {
        if (n - at < 8)
            return false;
        const uint64_t size = getBE32(p + at);
        const uint32_t type = getBE32(p + at + 4);
        if (size < 8 || size > n - at)
            return false;
        const uint8_t* a = p + at;
        if (type == FCC("mvhd")) {
            if (size < 32)
                return false;
            if (a[8] == 1) {
                if (size < 40)
                    return false;
                f.timeScale = getBE32(a + 28);
                f.duration = getBE64(a + 32);
            } else {
                f.timeScale = getBE32(a + 20);
                f.duration = getBE32(a + 24);
            }
        } else if (type == FCC("stco") || type == FCC("co64")) {
            if (size < 16)
                return false;
            const uint64_t count = getBE32(a + 12);
            const uint64_t entry = type == FCC("co64") ? 8 : 4;
            if (count > (size - 16) / entry)
                return false;
            for (uint64_t i = 0; i < count; ++i) {
                const uint8_t* e = a + 16 + i * entry;
                f.lastChunk = std::max<uint64_t>(f.lastChunk, entry == 8 ? getBE64(e) : getBE32(e));
            }
        } else if (depth < 6
                   && (type == FCC("trak") || type == FCC("mdia") || type == FCC("minf") || type == FCC("stbl"))) {
            if (!walkAtoms(a + 8, size - 8, depth + 1, f))
                return false;
        }
        at += size;
    }
    return true;
}

HeaderFacts factsOf(const uint8_t* moov, uint64_t n)
{
    HeaderFacts f;
    if (n < 8 || getBE32(moov + 4) != FCC("moov") || getBE32(moov) != n)
        return f;
    f.whole = walkAtoms(moov + 8, n - 8, 0, f) && f.timeScale != 0;
    return f;
}

// The header the file start points at: where the media data ends (the file start's 'mdat'),
// and the 'moov' there when it is whole.
struct DiskHeader {
    bool start = false; // the file start is a movie's
    uint64_t position = 0;
    std::vector<uint8_t> bytes;
    HeaderFacts facts;
};

DiskHeader headerOnDisk(int fd, uint64_t length)
{
    DiskHeader h;
    uint8_t start[48] = {};
    if (length < 48 || !readAll(fd, 0, start, sizeof(start)))
        return h;
    size_t at = 0;
    if (getBE32(start + 4) == FCC("ftyp")) {
        at = getBE32(start);
        if (at < 8 || at > 28)
            return h;
    }
    uint64_t mdatSize = 0;
    if (getBE32(start + at + 4) == FCC("wide")) {
        at += 8;
        mdatSize = getBE32(start + at);
    } else if (getBE32(start + at) == 1) {
        mdatSize = getBE64(start + at + 8);
    }
    if (getBE32(start + at + 4) != FCC("mdat") || mdatSize < 8 || mdatSize > length - at)
        return h;
    h.start = true;
    h.position = at + mdatSize;
    uint8_t head[8];
    if (h.position + 8 > length || !readAll(fd, off_t(h.position), head, 8) || getBE32(head + 4) != FCC("moov"))
        return h;
    const uint64_t size = getBE32(head);
    if (size < 8 || size > length - h.position || size > (uint64_t(1) << 31))
        return h;
    h.bytes.resize(size_t(size));
    if (!readAll(fd, off_t(h.position), h.bytes.data(), h.bytes.size())) {
        h.bytes.clear();
        return h;
    }
    h.facts = factsOf(h.bytes.data(), size);
    // Its media lies before it.
    if (h.facts.lastChunk >= h.position)
        h.facts.whole = false;
    return h;
}

// True when every byte of [from, to) is zero.
bool zerosBetween(int fd, uint64_t from, uint64_t to)
{
    std::vector<uint8_t> b(64 << 10);
    while (from < to) {
        const size_t n = size_t(std::min<uint64_t>(b.size(), to - from));
        if (!readAll(fd, off_t(from), b.data(), n))
            return false;
        if (std::any_of(b.begin(), b.begin() + long(n), [](uint8_t x) { return x != 0; }))
            return false;
        from += n;
    }
    return true;
}

MendedTake mendMovie(const VynQTMovie::TakeJournalContent& c, MendedTake m, int journalFd)
{
    Fd file;
    file.fd = ::open(m.path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (file.fd < 0) {
        const int e = errno;
        if (e == ENOENT)
            return refused(m, "its file is gone");
        if (e == ELOOP)
            return refused(m, "it is no file");
        // Unwritable: still told apart from a live take and from another file.
        const std::string why = std::string("its file cannot be written: ") + std::strerror(e);
        Fd ro;
        ro.fd = ::open(m.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (ro.fd < 0)
            return cannotOpen(m, errno, m.path, why, true);
        if (!lockFor(ro.fd, false))
            return live(m);
        struct stat owner {};
        if ((e == EACCES || e == EPERM) && ::fstat(ro.fd, &owner) == 0 && owner.st_uid != ::geteuid())
            return anotherUsers(m);
        return refused(m, why);
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return refused(m, "it is no file");
    if (!lockFor(file.fd, true))
        return live(m);
    const uint64_t length = uint64_t(st.st_size);
    // The take's id in the file start.
    uint8_t there[VynQTMovie::kTakeIdSize] = {};
    bool media = true;
    if (length < VynQTMovie::kTakeIdAt + sizeof(there)
        || !readAll(file.fd, off_t(VynQTMovie::kTakeIdAt), there, sizeof(there))
        || !VynQTMovie::TakeIdBlockMatches(there, c.info.takeId, media)) {
        MendedTake r = refused(m, "it is not the take its journal was written for");
        r.notTheTake = true;
        return r;
    }
    const DiskHeader disk = headerOnDisk(file.fd, length);
    const uint64_t align = c.info.diskAlignment;

    // The journal's header serves only where the media it describes is in the file.
    const HeaderFacts journal = c.committed ? factsOf(c.header.data(), c.header.size()) : HeaderFacts();
    const bool fits = c.committed && journal.whole && c.dataEnd <= length && journal.lastChunk < c.dataEnd;
    const bool damaged = c.damaged || (c.committed && !fits);
    if (!fits) {
        // The file start says no media byte was ever written: no frame to keep.
        if (!damaged && !c.committed && !media) {
            step("remove take");
            if (::unlink(m.path.c_str()) != 0)
                return refused(m, std::string("it cannot be removed: ") + std::strerror(errno));
            VynQTMovie::SyncFolderOf(m.path);
            m = removeJournal(m, journalFd, c.wholeEnd);
            m.kind = MendedTake::Removed;
            return m;
        }
        if (!disk.facts.whole || disk.facts.duration == 0)
            return refused(m, damaged ? "its journal is damaged" : "its journal holds none of its media");
    }
    const bool useJournal = fits && (!disk.facts.whole || journal.seconds() > disk.facts.seconds()
                                     || (disk.bytes == c.header && journal.seconds() >= disk.facts.seconds()));
    uint64_t at = disk.position;
    uint64_t size = disk.bytes.size();
    if (useJournal) {
        size = c.header.size();
        if (disk.bytes != c.header) {
            // Behind the media; behind the header on disk where it would reach into it.
            at = roundUp(c.dataEnd, align);
            if (!disk.bytes.empty() && at < disk.position + disk.bytes.size() && at + size > disk.position)
                at = roundUp(disk.position + disk.bytes.size(), align);
            uint8_t start[48];
            const size_t n = VynQTMovie::QTMovieWriter::makeFileStart(c.info.containerFlags, at, start);
            step("write header");
            if (!VynQTMovie::WriteWholeAt(file.fd, off_t(at), c.header.data(), c.header.size()) ||
                ::fdatasync(file.fd) != 0)
                return refused(m, std::string("its header cannot be written: ") + std::strerror(errno));
            step("write file start");
            if (!VynQTMovie::WriteWholeAt(file.fd, 0, start, n) || ::fdatasync(file.fd) != 0)
                return refused(m, std::string("its header cannot be written: ") + std::strerror(errno));
        }
        // What lies behind the journal's header is no media either header describes.
        if (length > at + size) {
            step("cut");
            if (::ftruncate(file.fd, off_t(at + size)) != 0 || ::fsync(file.fd) != 0)
                return refused(m, std::string("it cannot be cut behind its header: ") + std::strerror(errno));
        }
        m.seconds = journal.seconds();
    } else {
        // The header on disk plays at least as long: it stays, only the writer's zeros behind it go.
        if (length > at + size && length - (at + size) <= kMaxZeroTail && zerosBetween(file.fd, at + size, length)) {
            step("cut");
            if (::ftruncate(file.fd, off_t(at + size)) != 0 || ::fsync(file.fd) != 0)
                return refused(m, std::string("it cannot be cut behind its header: ") + std::strerror(errno));
        }
        m.seconds = disk.facts.seconds();
    }
    // The XMP handler opens the file its own way; the lock on the journal still holds the take.
    file.close();
    m.kind = MendedTake::Mended;
    // The clip's XMP packet, as a normal finish puts it in, before the journal goes.
    if (!c.xmp.empty() && !FileWriterISOBaseMedia::hasXmpPacket(m.path)) {
        step("put xmp");
        if (!FileWriterISOBaseMedia::putXmpPacket(m.path, c.xmp)) {
            m.journalKept = true;
            m.why = "its XMP packet cannot be put in";
            return m;
        }
    }
    if (damaged) {
        m.journalKept = true;
        m.why = "its journal is damaged; it is kept as " + baseName(m.journal);
        logLine("TakeMender: %s: %s", m.path.c_str(), m.why.c_str());
        return m;
    }
    return removeJournal(m, journalFd, c.wholeEnd);
}

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void putLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// The sound beside a sequence (open and locked at fd) gets the sizes of what it holds, unless its
// sizes already describe the whole file (finished, or another WAV): empty, or what became of it.
std::string mendSound(const Fd& f)
{
    struct stat st {};
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return "is no file, so its sound was left as it is";
    uint8_t head[256] = {};
    const size_t n = size_t(std::min<off_t>(st.st_size, off_t(sizeof(head))));
    WavSizes w;
    if (!readAll(f.fd, 0, head, n) || !WavSizesFor(head, n, uint64_t(st.st_size), w))
        return "is not laid out as its writer lays it out, so its sound was left as it is";
    if (uint64_t(le32(head + 4)) + 8 == uint64_t(st.st_size))
        return std::string();
    uint8_t v[4];
    putLe32(v, w.riff);
    step("write sound sizes");
    bool ok = VynQTMovie::WriteWholeAt(f.fd, 4, v, 4);
    putLe32(v, w.data);
    ok = ok && VynQTMovie::WriteWholeAt(f.fd, off_t(w.dataSizeAt), v, 4);
    step("cut sound");
    if (ok && ::ftruncate(f.fd, off_t(w.end)) == 0 && ::fsync(f.fd) == 0)
        return std::string();
    return std::string("cannot be written: ") + std::strerror(errno);
}

// What the take id file in a sequence's folder (open at folderFd) says: 0 with its bytes (the sound's
// identity block zero where it holds none), or the errno.
int readTakeId(int folderFd, const std::string& name, uint8_t id[VynQTMovie::kTakeIdSize],
               uint8_t sound[VynQTMovie::kSoundIdSize])
{
    std::memset(sound, 0, VynQTMovie::kSoundIdSize);
    Fd f;
    f.fd = ::openat(folderFd, VynQTMovie::SequenceTakeIdName(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0)
        return errno == ELOOP ? ENOENT : errno;
    if (!S_ISREG(st.st_mode) || st.st_size < off_t(VynQTMovie::kTakeIdSize)
        || !readAll(f.fd, 0, id, VynQTMovie::kTakeIdSize))
        return ENOENT;
    if (st.st_size >= off_t(VynQTMovie::kSoundIdAt + VynQTMovie::kSoundIdSize)
        && !readAll(f.fd, off_t(VynQTMovie::kSoundIdAt), sound, VynQTMovie::kSoundIdSize))
        std::memset(sound, 0, VynQTMovie::kSoundIdSize);
    return 0;
}

// The sound (open at f) holds no sample: shorter than the smallest header, or a header of the
// writer's layout and nothing behind it.
bool soundIsEmpty(const Fd& f)
{
    struct stat st {};
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (st.st_size < 44)
        return true;
    uint8_t head[256] = {};
    const size_t n = size_t(std::min<off_t>(st.st_size, off_t(sizeof(head))));
    WavSizes w;
    return readAll(f.fd, 0, head, n) && WavSizesFor(head, n, uint64_t(st.st_size), w) && w.data == 0;
}

// The entry at path is the file or folder open at fd.
bool namesOpen(const std::string& path, int fd)
{
    struct stat own {}, named {};
    return ::fstat(fd, &own) == 0 && ::lstat(path.c_str(), &named) == 0 && own.st_dev == named.st_dev
           && own.st_ino == named.st_ino;
}

// A sequence no frame of which reached its folder goes as its writer made it, as a movie without
// media does: its empty sound (the take's own, held at sound), its take id and its folder, once
// nothing else is in it, then its journal. What is left (`left`, a sound not known as the take's,
// other files in the folder) is named.
MendedTake removeFramelessSequence(MendedTake m, const VynQTMovie::TakeJournalContent& c, int journalFd,
                                   const Fd& held, const Fd& sound, const std::string& soundPath, std::string left)
{
    auto note = [&left](const std::string& what) { left = left.empty() ? what : left + "; " + what; };
    if (sound.fd >= 0) {
        step("remove sound");
        const int e = !namesOpen(soundPath, sound.fd) ? ESTALE : ::unlink(soundPath.c_str()) == 0 ? 0 : errno;
        if (!e)
            VynQTMovie::SyncFolderOf(soundPath);
        else
            note("its sound " + baseName(soundPath) + " cannot be removed: " + std::strerror(e));
    }
    step("remove take id");
    if (::unlinkat(held.fd, VynQTMovie::SequenceTakeIdName(c.info.name).c_str(), 0) == 0)
        ::fsync(held.fd);
    step("remove folder");
    const int e = !namesOpen(m.path, held.fd) ? ESTALE : ::rmdir(m.path.c_str()) == 0 ? 0 : errno;
    if (!e)
        VynQTMovie::SyncFolderOf(m.path);
    else if (e == ENOTEMPTY || e == EEXIST)
        note("its folder holds other files and was left");
    else
        note(std::string("its folder cannot be removed: ") + std::strerror(e));
    m = removeJournal(m, journalFd, c.wholeEnd);
    m.kind = MendedTake::Removed;
    if (!left.empty())
        m.why = m.why.empty() ? left : left + "; " + m.why;
    if (!left.empty())
        logLine("TakeMender: %s got no frame and was removed; %s", m.path.c_str(), left.c_str());
    return m;
}

MendedTake mendSequence(const VynQTMovie::TakeJournalContent& c, MendedTake m, int journalFd)
{
    struct stat folder {};
    if (::lstat(m.path.c_str(), &folder) != 0) {
        if (errno == ENOENT)
            return refused(m, "its folder is gone");
        return refused(m, std::string("its folder cannot be read: ") + std::strerror(errno));
    }
    auto notTheTake = [&] {
        MendedTake r = refused(m, "it is not the take its journal was written for");
        r.notTheTake = true;
        return r;
    };
    // An older writer's journal names its folder by inode alone, which a new folder may be given.
    static const uint8_t kNoId[16] = {};
    const bool named = std::memcmp(c.info.takeId, kNoId, sizeof(kNoId)) != 0;
    if (!S_ISDIR(folder.st_mode) || (!named && c.info.inode && uint64_t(folder.st_ino) != c.info.inode))
        return notTheTake();
    Fd held;
    held.fd = ::open(m.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (held.fd < 0) {
        const int e = errno;
        return cannotOpen(m, e, m.path, std::string("its folder cannot be read: ") + std::strerror(e), true);
    }
    // Only the folder that carries the take's id is the take's.
    uint8_t id[VynQTMovie::kTakeIdSize] = {}, soundId[VynQTMovie::kSoundIdSize] = {};
    if (named) {
        const int e = readTakeId(held.fd, c.info.name, id, soundId);
        bool media = false;
        if (e == ENOENT || (!e && !VynQTMovie::TakeIdBlockMatches(id, c.info.takeId, media)))
            return notTheTake();
        if (e)
            return cannotOpen(m, e, m.path, std::string("its folder cannot be read: ") + std::strerror(e), true);
    }
    // A take its writer still holds (the folder's lock, the sound's) is left to it, whatever
    // became of its journal.
    if (VynQTMovie::LockHeldElsewhere(held.fd))
        return live(m);
    Fd sound;
    int soundError = 0;
    const std::string soundPath =
        c.info.sound.empty() ? std::string() : m.path.substr(0, m.path.size() - c.info.name.size()) + c.info.sound;
    if (!soundPath.empty()) {
        sound.fd = ::open(soundPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        soundError = sound.fd >= 0 ? 0 : errno;
        if (sound.fd >= 0 && !lockFor(sound.fd, true))
            return live(m);
    }
    if (!named)
        return refused(m, "its journal does not tell its folder from another folder of its name");
    // The sound is only the take's where it carries the take's id, or is the very file the writer
    // made (device, inode and birth time, for a file system that holds no such id).
    const std::string soundName = baseName(soundPath);
    std::string soundLeft;
    if (!soundPath.empty() && sound.fd < 0) {
        if (soundError == ENOENT)
            soundLeft = "its sound " + soundName + " is gone";
        else if (soundError == ELOOP)
            soundLeft = "its sound " + soundName + " is no file, so its sound was left as it is";
        else
            soundLeft = "its sound " + soundName + " cannot be written (" + std::strerror(soundError)
                        + "), so its sound was left as it is";
        // One this user may not write: still held by its writer, or another user's.
        struct stat st {};
        if ((soundError == EACCES || soundError == EPERM) && ::lstat(soundPath.c_str(), &st) == 0) {
            if (lockedOnSystem(st))
                return live(m);
            if (st.st_uid != ::geteuid())
                return anotherUsers(m);
        }
    }
    VynQTMovie::FileIdentity heard;
    if (sound.fd >= 0 && !VynQTMovie::SoundCarriesTakeId(sound.fd, c.info.takeId)
        && (!VynQTMovie::FileIdentityOf(sound.fd, heard) || !VynQTMovie::SoundIdBlockMatches(soundId, heard))) {
        logLine("TakeMender: %s is not known as the sound of %s and is left as it is", soundPath.c_str(),
                m.path.c_str());
        sound.close();
        soundLeft = soundName + " is not known as its sound, so its sound was left as it is";
    }
    // The folder whose id was read is the one walked and changed.
    const int walk = ::dup(held.fd);
    DIR* d = walk >= 0 ? ::fdopendir(walk) : nullptr;
    if (!d) {
        const int e = errno;
        if (walk >= 0)
            ::close(walk);
        return refused(m, std::string("its folder cannot be read: ") + std::strerror(e));
    }
    // Only the files the writer names as the take's frames; any other file is left, whatever its size.
    std::vector<std::pair<std::string, uint64_t>> frames;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (!VynQTMovie::IsSequenceFrameName(c.info, name))
            continue;
        struct stat st {};
        if (::fstatat(held.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        frames.emplace_back(name, uint64_t(st.st_size));
    }
    ::closedir(d);
    std::sort(frames.begin(), frames.end());
    // No frame reached the folder and the take's sound, if any, holds nothing: removed.
    if (frames.empty() && (sound.fd < 0 || soundIsEmpty(sound)))
        return removeFramelessSequence(m, c, journalFd, held, sound, soundPath,
                                       soundError == ENOENT ? std::string() : soundLeft);
    const std::vector<uint64_t>& sizes = c.frameBytes;
    auto whole = [&](uint64_t bytes) { return std::find(sizes.begin(), sizes.end(), bytes) != sizes.end(); };
    if (sizes.empty() && !frames.empty())
        return refused(m, "its journal holds no frame's size: its frame files are left as they are");
    // A frame file shorter than a whole frame, of a size the journal does not hold, was cut: its
    // size was noted before the first whole frame of it was written.
    const uint64_t largest = sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
    unsigned kept = 0, odd = 0;
    for (const auto& f : frames) {
        if (whole(f.second)) {
            ++kept;
            continue;
        }
        if (f.second < largest) {
            step("remove cut frame");
            if (::unlinkat(held.fd, f.first.c_str(), 0) == 0) {
                ++m.cutFrames;
                continue;
            }
        }
        ++odd;
    }
    if (m.cutFrames)
        ::fsync(held.fd);
    if (sound.fd >= 0) {
        const std::string why = mendSound(sound);
        if (!why.empty())
            soundLeft = "its sound " + soundName + " " + why;
    }
    m.seconds = c.info.frameScale ? double(kept) * c.info.frameDuration / c.info.frameScale : 0;
    // A take whose sound was left (gone, another file, not to be mended) is not mended: its journal
    // and its take id stay, and it is mended once the sound is back.
    if (!soundLeft.empty() && !(soundError == ENOENT && frames.empty())) {
        if (m.cutFrames)
            soundLeft = std::to_string(m.cutFrames) + (m.cutFrames == 1 ? " cut frame file" : " cut frame files")
                        + " removed; " + soundLeft;
        return refused(m, soundLeft);
    }
    m.kind = MendedTake::Mended;
    if (odd) {
        m.journalKept = true;
        m.why = std::to_string(odd) + " of its frame files have a size its journal does not hold and are left";
        return m;
    }
    m = removeJournal(m, journalFd, c.wholeEnd);
    // The take id goes after its journal, as at a normal close.
    if (!m.journalKept) {
        if (::unlinkat(held.fd, VynQTMovie::SequenceTakeIdName(c.info.name).c_str(), 0) == 0)
            ::fsync(held.fd);
        else if (errno != ENOENT)
            logLine("TakeMender: the take id of %s cannot be removed: %s", m.path.c_str(), std::strerror(errno));
    }
    return m;
}

} // namespace

void SetMendStepHook(std::function<int(const char* step)> hook) { gStepHook = std::move(hook); }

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

namespace {

// What the journal open at fd says; false for a file that is no journal, or none to be read.
bool readJournal(int fd, VynQTMovie::TakeJournalContent& c)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 || st.st_size > kMaxJournal)
        return false;
    std::vector<uint8_t> bytes(size_t(st.st_size));
    std::string why;
    return readAll(fd, 0, bytes.data(), bytes.size()) && VynQTMovie::ReadTakeJournal(bytes.data(), bytes.size(), c, why);
}

// The take at path (a movie, or a sequence's folder) ended whole: its file start, or its folder's
// take id, says so; id gets its take's id.
bool tookWhole(const std::string& path, uint8_t id[16])
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    uint8_t block[VynQTMovie::kTakeIdSize] = {};
    if (S_ISREG(st.st_mode)) {
        Fd f;
        f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (f.fd < 0 || !readAll(f.fd, off_t(VynQTMovie::kTakeIdAt), block, sizeof(block)))
            return false;
    } else if (S_ISDIR(st.st_mode)) {
        Fd folder;
        folder.fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        uint8_t sound[VynQTMovie::kSoundIdSize];
        if (folder.fd < 0 || readTakeId(folder.fd, baseName(path), block, sound) != 0)
            return false;
    } else {
        return false;
    }
    if (!VynQTMovie::TakeIdBlockSaysWhole(block))
        return false;
    std::memcpy(id, block + VynQTMovie::kTakeIdSize - 16, 16);
    return true;
}

// A take that ended whole is left silently and off record: its own journal (or a copy of it) at
// the journal's name goes (with a sequence's take id, kept for it), any other entry stays as it is.
MendedTake wholeTake(MendedTake m, const uint8_t id[16])
{
    m.kind = MendedTake::Whole;
    m.journalKept = false;
    Fd j;
    j.fd = ::open(m.journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st {};
    VynQTMovie::TakeJournalContent c;
    if (j.fd < 0 || ::fstat(j.fd, &st) != 0 || st.st_uid != ::geteuid() || !readJournal(j.fd, c)
        || baseName(m.path) != c.info.name || std::memcmp(c.info.takeId, id, 16) != 0)
        return m;
    // Its own journal, kept by a program that ended after the final header: the clip's XMP packet
    // goes in first, as a normal finish puts it.
    if (c.info.kind == VynQTMovie::TakeJournalInfo::Movie && !c.xmp.empty()
        && !FileWriterISOBaseMedia::hasXmpPacket(m.path)) {
        step("put xmp");
        if (!FileWriterISOBaseMedia::putXmpPacket(m.path, c.xmp))
            return m;
    }
    if (!namesOpen(m.journal, j.fd) || ::unlink(m.journal.c_str()) != 0)
        return m;
    VynQTMovie::SyncFolderOf(m.journal);
    if (c.info.kind == VynQTMovie::TakeJournalInfo::Sequence) {
        const std::string takeId = m.path + "/" + VynQTMovie::SequenceTakeIdName(c.info.name);
        if (::unlink(takeId.c_str()) == 0)
            VynQTMovie::SyncFolderOf(takeId);
    }
    logLine("TakeMender: %s ended whole; its journal %s was removed", m.path.c_str(), m.journal.c_str());
    return m;
}

MendedTake mendOne(const std::string& journalPath)
{
    MendedTake m;
    m.journal = journalPath;
    m.path = VynQTMovie::TakePathOfJournal(journalPath);
    if (m.path.empty())
        m.path = journalPath;
    // A link, a folder or another entry that is no file at the journal's name is not a journal.
    struct stat entry {};
    if (::lstat(journalPath.c_str(), &entry) == 0 && !S_ISREG(entry.st_mode)) {
        m.kind = MendedTake::NotAJournal;
        return m;
    }
    // A take that ended whole: the entry at its journal's name is none of its.
    uint8_t wholeId[16] = {};
    if (tookWhole(m.path, wholeId))
        return wholeTake(m, wholeId);
    Fd j;
    bool writable = true;
    j.fd = ::open(journalPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (j.fd < 0 && (errno == EACCES || errno == EROFS)) {
        writable = false;
        j.fd = ::open(journalPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (j.fd < 0)
        return cannotOpen(m, errno, journalPath, "its journal cannot be read", false);
    struct stat st {};
    if (j.fd < 0 || ::fstat(j.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return refused(m, "its journal cannot be read");
    if (!lockFor(j.fd, writable))
        return live(m);
    if (st.st_size > kMaxJournal)
        return refused(m, "its journal is damaged");
    std::vector<uint8_t> bytes(size_t(st.st_size));
    if (!bytes.empty() && !readAll(j.fd, 0, bytes.data(), bytes.size()))
        return refused(m, "its journal cannot be read");
    VynQTMovie::TakeJournalContent c;
    std::string why;
    if (!VynQTMovie::ReadTakeJournal(bytes.data(), bytes.size(), c, why))
        return refused(m, why);
    if (baseName(m.path) != c.info.name)
        return refused(m, "its journal names another take");
    if (c.mended) {
        m.kind = MendedTake::Done;
        m.journalKept = true;
        return m;
    }
    const int markFd = writable ? j.fd : -1;
    if (c.info.kind == VynQTMovie::TakeJournalInfo::Sequence)
        return mendSequence(c, m, markFd);
    return mendMovie(c, m, markFd);
}


// What a look sees of an entry while it may be written: its identity, size, times and links, and
// a folder's entry count. Read through an open descriptor where it can be opened, so that a
// share's client asks its server rather than its cache.
void look(const std::string& path, std::vector<int64_t>& out)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        out.push_back(-1);
        return;
    }
    int64_t entries = 0;
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd >= 0) {
            ::fstat(fd, &st);
            if (S_ISDIR(st.st_mode)) {
                const int walk = ::dup(fd);
                if (DIR* d = walk >= 0 ? ::fdopendir(walk) : nullptr) {
                    while (::readdir(d))
                        ++entries;
                    ::closedir(d);
                } else if (walk >= 0) {
                    ::close(walk);
                }
            }
            ::close(fd);
        }
    }
    for (int64_t v : {int64_t(st.st_dev), int64_t(st.st_ino), int64_t(st.st_size), int64_t(st.st_nlink),
                      int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec), int64_t(st.st_ctim.tv_sec),
                      int64_t(st.st_ctim.tv_nsec), entries})
        out.push_back(v);
}

std::vector<int64_t> lookAtTake(const std::string& journal)
{
    std::vector<int64_t> seen;
    look(journal, seen);
    const std::string take = VynQTMovie::TakePathOfJournal(journal);
    if (!take.empty())
        look(take, seen);
    return seen;
}

// Settled without a wait: no journal, a take whose writer's lock is seen, a take that ended
// whole, or one mended before.
bool settled(const std::string& journal)
{
    struct stat st {};
    if (::lstat(journal.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    uint8_t id[16];
    const std::string take = VynQTMovie::TakePathOfJournal(journal);
    if (!take.empty() && tookWhole(take, id))
        return true;
    Fd j;
    j.fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (j.fd < 0)
        return false;
    VynQTMovie::TakeJournalContent c;
    return VynQTMovie::LockHeldElsewhere(j.fd) || (readJournal(j.fd, c) && c.mended);
}

int gQuietSpanMs = kQuietSpanMs;

} // namespace

void SetMendQuietSpan(int milliseconds) { gQuietSpanMs = milliseconds; }

bool TakeEndedWhole(const std::string& path)
{
    uint8_t id[16];
    return tookWhole(path, id);
}

std::vector<MendedTake> MendTakes(const std::vector<std::string>& journals)
{
    // A lock that is not seen proves nothing (one that fails, or one not shared between
    // workstations): a take is mended only once neither it nor its journal has changed for longer
    // than its writer's checkpoint interval. One look for all of them.
    std::vector<std::vector<int64_t>> before(journals.size());
    bool wait = false;
    for (size_t i = 0; i < journals.size(); ++i)
        if (!settled(journals[i])) {
            before[i] = lookAtTake(journals[i]);
            wait = true;
        }
    if (wait && gQuietSpanMs > 0) {
        struct timespec t {gQuietSpanMs / 1000, long(gQuietSpanMs % 1000) * 1000000L};
        while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
        }
    }
    std::vector<MendedTake> out;
    for (size_t i = 0; i < journals.size(); ++i) {
        if (!before[i].empty() && lookAtTake(journals[i]) != before[i]) {
            MendedTake m;
            m.journal = journals[i];
            m.path = VynQTMovie::TakePathOfJournal(journals[i]);
            logLine("TakeMender: %s is still written and is left", m.path.c_str());
            out.push_back(live(m));
            continue;
        }
        out.push_back(mendOne(journals[i]));
    }
    return out;
}

MendedTake MendTake(const std::string& journalPath) { return MendTakes({journalPath}).front(); }

std::vector<std::string> TakeJournalsIn(const std::string& folder)
{
    std::vector<std::string> journals;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (VynQTMovie::IsTakeJournalName(e->d_name))
                journals.push_back(folder + "/" + e->d_name);
        ::closedir(d);
    }
    std::sort(journals.begin(), journals.end());
    return journals;
}

std::vector<MendedTake> MendTakesIn(const std::string& folder)
{
    std::vector<MendedTake> out;
    for (MendedTake& m : MendTakes(TakeJournalsIn(folder)))
        if (m.kind != MendedTake::Live && m.kind != MendedTake::Done && m.kind != MendedTake::NotAJournal
            && m.kind != MendedTake::Whole)
            out.push_back(std::move(m));
    return out;
}

} // namespace MediaLib
