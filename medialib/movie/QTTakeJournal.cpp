/*
 * Keeps a crash journal beside a take that is being recorded and reads it back so the take can be
 * mended. create starts the file and locks it, checkpoint appends the movie header's changes
 * closed by a commit record, and append writes each batch at the last committed offset and syncs
 * it. ReadTakeJournal replays the records up to the last commit and assembles the header bytes
 * with correct atom sizes. Around this stand helpers for take ids, file identity, whole-file locks
 * and a process-wide list of journals in trouble, which a mutex guards.
 */
#include "QTTakeJournal.h"

#include "PlatformFiles.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <unordered_map>

namespace VynQTMovie {

namespace {

constexpr uint8_t kMagic[8] = {'I', 'X', 'T', 'J', 0, 0, 0, 2};
// These numbers are stored in the files, so existing values must stay. The damage search in
// ReadTakeJournal accepts Take through Mended as possible types, so a type added at the end has to
// widen that range.
enum RecordType : uint32_t { Take = 1, Layout = 2, Delta = 3, Commit = 4, FrameBytes = 5, Xmp = 6, Mended = 7 };
// The last letter is a variant mark: 'D' as it stands, replaced by 'M' or 'W' for the other
// blocks. Comparisons therefore cover the first seven bytes only.
constexpr uint8_t kTakeIdTag[8] = {'I', 'X', 'T', 'A', 'K', 'E', 'I', 'D'};
constexpr uint8_t kSoundIdTag[7] = {'I', 'X', 'S', 'O', 'U', 'N', 'D'};
// How many bytes the search for whole records behind a bad one may check before it calls the
// journal damaged without looking further.
constexpr uint64_t kDamageSearchBudget = 64ull << 20;
// Limits of what a journal may hold; the writer stays far below them.
constexpr uint64_t kMaxRecord = 1ull << 30;
// Limits the number of FrameBytes records as well as the atoms of a layout.
constexpr uint32_t kMaxAtoms = 1u << 16;
constexpr uint32_t kMaxName = 4096;
constexpr uint32_t kMaxXmp = 1u << 20;
constexpr char kSuffix[] = ".journal";

// The common reflected CRC-32 with start value and final inversion 0xFFFFFFFF; the text
// "123456789" gives 0xCBF43926. The static initialiser fills the table once, even when several
// threads call first.
uint32_t crc32(const uint8_t* p, size_t n)
{
    static uint32_t table[256];
    static bool made = [] {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        return true;
    }();
    (void)made;
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i)
        c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put32(std::vector<uint8_t>& v, uint32_t x)
{
    uint8_t b[4];
    putBE32(b, x);
    v.insert(v.end(), b, b + 4);
}

void put64(std::vector<uint8_t>& v, uint64_t x)
{
    put32(v, uint32_t(x >> 32));
    put32(v, uint32_t(x));
}

void putText(std::vector<uint8_t>& v, const std::string& s)
{
    // Length first, then the bytes with no terminator. The reader refuses texts longer than
    // kMaxName.
    put32(v, uint32_t(s.size()));
    v.insert(v.end(), s.begin(), s.end());
}

// Opens a record of a type in v; closeRecord fills its length and appends its CRC.
size_t openRecord(std::vector<uint8_t>& v, uint32_t type)
{
    // An offset rather than a pointer, because the vector may move as the payload grows.
    const size_t at = v.size();
    put32(v, type);
    put32(v, 0);
    return at;
}

void closeRecord(std::vector<uint8_t>& v, size_t at)
{
    // The length counts the payload only, while the CRC covers type, length and payload. A commit
    // has 20 payload bytes, so its CRC runs over 28 and the whole record takes 32. The length must
    // be filled in before the CRC is taken.
    putBE32(&v[at + 4], uint32_t(v.size() - at - 8));
    put32(v, crc32(&v[at], v.size() - at));
}

// Bounds-checked reading of one record's payload.
struct Reader {
    // The first failed read clears ok for good, and later reads return 0 or null. A caller can
    // thus read several fields in a row and test ok once before using them.
    const uint8_t* p;
    size_t left;
    bool ok = true;
    bool take(size_t n)
    {
        if (!ok || n > left) {
            ok = false;
            return false;
        }
        return true;
    }
    uint32_t u32()
    {
        if (!take(4))
            return 0;
        const uint32_t v = getBE32(p);
        p += 4;
        left -= 4;
        return v;
    }
    uint64_t u64()
    {
        // Read in its own statement so the high word comes first; the order in which two calls
        // within one expression run is not fixed.
        const uint64_t hi = u32();
        return (hi << 32) | u32();
    }
    const uint8_t* bytes(size_t n)
    {
        if (!take(n))
            return nullptr;
        const uint8_t* at = p;
        p += n;
        left -= n;
        return at;
    }
    bool text(std::string& out)
    {
        const uint32_t n = u32();
        // Refuses an oversized name even if the record holds that many bytes.
        if (n > kMaxName) {
            ok = false;
            return false;
        }
        const uint8_t* b = bytes(n);
        if (!b)
            return false;
        out.assign(reinterpret_cast<const char*>(b), n);
        return true;
    }
};

// Accepts a plain file name only, so that joining it to a folder cannot lead to another folder.
// The NUL check matters because a C path would end there.
bool singleComponent(const std::string& s)
{
    return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos
           && s.find('\0') == std::string::npos;
}

// Empty, or a relative path of at most two components, none of them "." or "..".
bool inFolder(const std::string& s)
{
    if (s.empty())
        return true;
    // "a/b" passes. "/a" and "a/" fail on an empty part, and "a/b/c" fails because the remainder
    // still has a slash.
    const size_t slash = s.find('/');
    if (slash == std::string::npos)
        return singleComponent(s);
    return singleComponent(s.substr(0, slash)) && singleComponent(s.substr(slash + 1));
}

// The folder part of path with its slash, or empty.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::mutex gTroubleLock;
// Keyed by the journal path that was wanted, so a journal has one entry at most and a later error
// replaces the earlier one.
std::map<std::string, TakeJournalTrouble> gTroubles;

} // namespace

void MakeTakeIdBlock(const uint8_t id[16], bool media, uint8_t out[kTakeIdSize])
{
    // Writes 24 bytes: seven of tag, one variant letter, sixteen of id.
    std::memcpy(out, kTakeIdTag, sizeof(kTakeIdTag));
    if (media)
        out[7] = 'M';
    std::memcpy(out + sizeof(kTakeIdTag), id, 16);
}

void MakeWholeTakeIdBlock(const uint8_t id[16], uint8_t out[kTakeIdSize])
{
    MakeTakeIdBlock(id, true, out);
    out[7] = 'W';
}

bool TakeIdBlockSaysWhole(const uint8_t block[kTakeIdSize])
{
    return std::memcmp(block, kTakeIdTag, 7) == 0 && block[7] == 'W';
}

bool TakeIdBlockMatches(const uint8_t block[kTakeIdSize], const uint8_t id[16], bool& media)
{
    // Set whatever the result is, so it means something only when the function returns true. A 'W'
    // block does not match here; TakeIdBlockSaysWhole recognises that one.
    media = block[7] == 'M';
    return std::memcmp(block, kTakeIdTag, 7) == 0 && (block[7] == 'D' || media)
           && std::memcmp(block + sizeof(kTakeIdTag), id, 16) == 0;
}

void NewTakeId(uint8_t id[16])
{
    size_t done = 0;
    while (done < 16) {
        // getrandom may deliver fewer bytes than asked or be interrupted, so the loop goes on from
        // what is there.
        const ssize_t n = ::getrandom(id + done, 16 - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    if (done < 16) {
        // No entropy source: the time and the process make an id no other take of it has.
        struct timespec t {};
        ::clock_gettime(CLOCK_REALTIME, &t);
        const uint64_t a = uint64_t(t.tv_sec) * 1000000000ull + uint64_t(t.tv_nsec);
        const uint64_t b = (uint64_t(::getpid()) << 32) ^ uint64_t(reinterpret_cast<uintptr_t>(id));
        // Replaces all sixteen bytes, including any random ones already received.
        putBE64(id, a);
        putBE64(id + 8, b);
    }
}

std::string SequenceTakeIdName(const std::string& folderName) { return "." + folderName + ".take"; }

namespace {

bool identityOf(int at, const char* path, int flags, FileIdentity& out, uint64_t* size)
{
    out = FileIdentity();
    struct statx x {};
    // The inode is required, the birth time is not: some file systems do not record it, and born
    // then stays false. out was reset above, so a failure leaves no old identity in it.
    if (::statx(at, path, flags, STATX_INO | STATX_SIZE | STATX_BTIME, &x) != 0 || !(x.stx_mask & STATX_INO))
        return false;
    if (size)
        *size = x.stx_size;
    out.device = (uint64_t(x.stx_dev_major) << 32) | x.stx_dev_minor;
    out.inode = x.stx_ino;
    out.born = (x.stx_mask & STATX_BTIME) != 0;
    if (out.born) {
        out.bornSeconds = x.stx_btime.tv_sec;
        out.bornNanoseconds = x.stx_btime.tv_nsec;
    }
    return true;
}

} // namespace

// An empty path with AT_EMPTY_PATH makes statx describe the open descriptor itself.
bool FileIdentityOf(int fd, FileIdentity& out) { return identityOf(fd, "", AT_EMPTY_PATH, out, nullptr); }

bool FileIdentityAt(const std::string& path, FileIdentity& out, uint64_t& size)
{
    return identityOf(AT_FDCWD, path.c_str(), 0, out, &size);
}

bool FileIdentityIn(int folder, const std::string& name, FileIdentity& out, uint64_t& size)
{
    // A symbolic link is identified as the link, unlike in FileIdentityAt, which follows it.
    return identityOf(folder, name.c_str(), AT_SYMLINK_NOFOLLOW, out, &size);
}

bool SameFile(const FileIdentity& a, const FileIdentity& b)
{
    // An inode number can be given to a new file after the old one is deleted; the birth time
    // tells the two apart. If only one side has a birth time they count as different.
    return a.device == b.device && a.inode == b.inode && a.born == b.born
           && (!a.born || (a.bornSeconds == b.bornSeconds && a.bornNanoseconds == b.bornNanoseconds));
}

void MakeSoundIdBlock(const FileIdentity& sound, uint8_t out[kSoundIdSize])
{
    std::memset(out, 0, kSoundIdSize);
    std::memcpy(out, kSoundIdTag, sizeof(kSoundIdTag));
    // Layout: tag (7), this mark (1), device, inode and seconds (8 each), nanoseconds (4), 36
    // bytes in all. A '-' records that no birth time was known.
    out[7] = sound.born ? 'B' : '-';
    putBE64(out + 8, sound.device);
    putBE64(out + 16, sound.inode);
    putBE64(out + 24, uint64_t(sound.bornSeconds));
    putBE32(out + 32, sound.bornNanoseconds);
}

bool SoundIdBlockMatches(const uint8_t block[kSoundIdSize], const FileIdentity& sound)
{
    // Stricter than SameFile: without a birth time on both sides nothing matches, since device and
    // inode alone could belong to a later file.
    return std::memcmp(block, kSoundIdTag, sizeof(kSoundIdTag)) == 0 && block[7] == 'B' && sound.born
           && getBE64(block + 8) == sound.device && getBE64(block + 16) == sound.inode
           && int64_t(getBE64(block + 24)) == sound.bornSeconds && getBE32(block + 32) == sound.bornNanoseconds;
}

namespace {

constexpr char kSoundAttribute[] = "user.ixor.take";

void makeSoundMark(const uint8_t id[16], uint8_t out[24])
{
    std::memcpy(out, kSoundIdTag, sizeof(kSoundIdTag));
    out[7] = 'T';
    std::memcpy(out + 8, id, 16);
}

} // namespace

int MarkSoundOfTake(int fd, const uint8_t id[16])
{
    uint8_t mark[24];
    makeSoundMark(id, mark);
    // Flags of 0 create the attribute or replace one already there. The result is 0 or an errno
    // value, and the fsync makes success mean that the mark has reached the disk.
    if (::fsetxattr(fd, kSoundAttribute, mark, sizeof(mark), 0) != 0)
        return errno;
    return ::fsync(fd) == 0 ? 0 : errno;
}

bool SoundCarriesTakeId(int fd, const uint8_t id[16])
{
    // One byte more than the mark, so a 25-byte value shows by its length that it is not ours.
    uint8_t mark[24], there[25];
    makeSoundMark(id, mark);
    const ssize_t n = ::fgetxattr(fd, kSoundAttribute, there, sizeof(there));
    return n == ssize_t(sizeof(mark)) && std::memcmp(there, mark, sizeof(mark)) == 0;
}

bool IsSequenceFrameName(const TakeJournalInfo& info, const std::string& fileName)
{
    // Journals without the naming fields use the take's name and a dot as the prefix.
    const std::string prefix = info.named ? info.prefix : info.name + ".";
    const std::string& ext = info.extension;
    // The size test demands at least one character between prefix and extension. It also ensures
    // that the two cannot overlap within the name and that the substring below is well formed.
    if (ext.empty() || fileName.size() <= prefix.size() + ext.size() || fileName.compare(0, prefix.size(), prefix) != 0
        || fileName.compare(fileName.size() - ext.size(), ext.size(), ext) != 0)
        return false;
    const std::string number = fileName.substr(prefix.size(), fileName.size() - prefix.size() - ext.size());
    if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    if (!info.named)
        return true;
    // Printed as the writer prints it: no more leading zeros than the digit count asks for.
    const size_t first = std::min(number.find_first_not_of('0'), number.size() - 1);
    // For a number of zeros only, the min above keeps the last one, so "0000" becomes "0". With
    // four digits asked for, "0042" and "12345" pass, while "042" is too short and "00042" has a
    // zero too many.
    const std::string significant = number.substr(first);
    if (significant.size() > 10 || number.size() < std::max<size_t>(info.digits, 1)
        || (number.size() > info.digits && first != 0))
        return false;
    // At most ten digits remain, so the conversion cannot overflow 64 bits. The 32-bit limit is
    // tested on the result.
    const unsigned long long value = std::stoull(significant);
    return value >= info.firstNumber && value < 0xFFFFFFFFull;
}

bool WriteWholeAt(int fd, off_t at, const uint8_t* bytes, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t put = ::pwrite(fd, bytes + done, n - done, at + off_t(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // pwrite does not set errno when it returns 0, so a reason is supplied for callers
            // that read errno after false.
            if (put == 0)
                errno = ENOSPC;
            return false;
        }
        done += size_t(put);
    }
    return true;
}

namespace {
// Replaces the system's locking by a fixed outcome: Failing reports ENOLCK and NotShared claims
// success without locking.
std::atomic<LockSeam> gLockSeam{LockSeam::System};
} // namespace

void SetLockSeam(LockSeam seam) { gLockSeam = seam; }

bool LocksAreShared() { return gLockSeam == LockSeam::System; }

// Tries once without waiting: 0 when locked, EBUSY when another holder conflicts, otherwise the
// errno value.
int LockWholeFile(int fd, bool write)
{
    if (gLockSeam == LockSeam::Failing)
        return ENOLCK;
    if (gLockSeam == LockSeam::NotShared)
        return 0;
    // The braces matter: open file description locks require l_pid to be 0. Start 0 with length 0
    // covers the whole file, including bytes appended later.
    struct flock l {};
    l.l_type = write ? F_WRLCK : F_RDLCK;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 0;
    // The lock belongs to this open of the file, not to the process. A second open in the same
    // program therefore conflicts, and closing an unrelated descriptor of the file does not drop
    // it.
    if (::fcntl(fd, F_OFD_SETLK, &l) == 0)
        return 0;
    const int e = errno;
    return e == EAGAIN || e == EACCES ? EBUSY : e;
}

void SyncFolderOf(const std::string& path)
{
    const std::string folder = folderOf(path);
    // Syncing the folder makes a created or removed name durable, which syncing the file does not
    // promise. It is a best effort: failures are not reported.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool LockHeldElsewhere(int fd)
{
    if (!LocksAreShared())
        return false;
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 0;
    // Asks whether a write lock would conflict, so a read lock held elsewhere counts too. Locks
    // held through this same open do not, and a failed query answers false.
    return ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
}

bool MarkTakeJournalMended(int fd, uint64_t size)
{
    // Reading stops at the first bad record, so a torn tail must go before the mark is appended.
    // The size should be the end of the whole records, as ReadTakeJournal reports in wholeEnd.
    if (::ftruncate(fd, off_t(size)) != 0)
        return false;
    std::vector<uint8_t> v;
    const size_t at = openRecord(v, Mended);
    closeRecord(v, at);
    size_t done = 0;
    while (done < v.size()) {
        const ssize_t n = ::pwrite(fd, v.data() + done, v.size() - done, off_t(size + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    // True only once the 12-byte record has reached the disk; a caller can then rely on the mark
    // surviving a crash.
    return ::fdatasync(fd) == 0;
}

std::vector<TakeJournalTrouble> TakeJournalTroubles()
{
    std::lock_guard<std::mutex> lock(gTroubleLock);
    std::vector<TakeJournalTrouble> out;
    for (const auto& t : gTroubles)
        out.push_back(t.second);
    return out;
}

void TakeJournal::noteTrouble(int error)
{
    // Does nothing without a wanted path, which is the key. A success with nothing listed returns
    // before taking the lock, which keeps the ordinary append cheap.
    if (mWanted.empty() || (!error && !mListed))
        return;
    std::lock_guard<std::mutex> lock(gTroubleLock);
    if (error) {
        gTroubles[mWanted] = {mWanted, TakePathOfJournal(mWanted), error};
        mListed = true;
    } else {
        gTroubles.erase(mWanted);
        mListed = false;
    }
}

std::string TakeJournalPath(const std::string& takePath)
{
    std::string path = takePath;
    // A sequence's folder may be given with trailing slashes: "/a/b/" becomes "/a/.b.journal". The
    // root "/" keeps its one slash.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + kSuffix;
}

std::string TakePathOfJournal(const std::string& journalPath)
{
    const size_t slash = journalPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : journalPath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? journalPath : journalPath.substr(slash + 1);
    if (!IsTakeJournalName(name))
        return std::string();
    // Drops the leading dot and the suffix; sizeof counts the terminating NUL, hence the inner -
    // 1. ".b.journal" has 10 characters, and 10 - 1 - 8 leaves "b".
    return folder + name.substr(1, name.size() - 1 - (sizeof(kSuffix) - 1));
}

bool IsTakeJournalName(const std::string& fileName)
{
    const size_t n = sizeof(kSuffix) - 1;
    // The name between dot and suffix must have at least one character, so "..journal" is refused.
    return fileName.size() > n + 1 && fileName[0] == '.'
           && fileName.compare(fileName.size() - n, n, kSuffix) == 0;
}

// Closes without unlinking: a journal that was not removed explicitly stays on disk for a later
// mend.
TakeJournal::~TakeJournal() { close(); }

bool TakeJournal::recreate()
{
    // A failed create leaves mWanted and mInfo set, which is what lets this try again. After close
    // there is no wanted path and the answer is false.
    if (mWanted.empty())
        return false;
    if (mFd >= 0)
        return true;
    try {
        // Copies, because create assigns to mWanted and mInfo while it still reads its reference
        // arguments.
        const std::string path = mWanted;
        const TakeJournalInfo info = mInfo;
        create(path, info);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void TakeJournal::create(const std::string& path, const TakeJournalInfo& info)
{
    // Our own journal, still under its name, starts again; any other file there is left alone.
    const bool own = path == mWanted && inPlace();
    if (path != mWanted)
        close();
    else if (mFd >= 0 && !own)
        ::close(mFd);
    // Our own file is reused with its descriptor, so its lock is never given up between the old
    // contents and the new.
    const int kept = own ? mFd : -1;
    mFd = -1;
    mWanted = path;
    mInfo = info;
    // Made only where no file has the name: a journal kept for an unmended take, another
    // program's live one, or a link (which would make a file wherever it points) is never
    // followed or emptied.
    int fd = kept >= 0 ? kept : ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0664);
    int e = fd >= 0 ? 0 : errno;
    struct stat st {};
    // Not a file (a folder in the way): a failure a later try may get past, not a taken name.
    if (e == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        e = EISDIR;
    if (!e && kept < 0)
        e = LockWholeFile(fd, true);
    // A file system without locks keeps the journal going unlocked.
    if (e == EINVAL || e == ENOLCK || e == EOPNOTSUPP || e == ENOSYS)
        e = 0;
    // A reused file is emptied only here, after the checks; a new one is empty already.
    if (!e && kept >= 0 && ::ftruncate(fd, 0) != 0)
        e = errno;
    if (e) {
        // One this call made goes again.
        if (fd >= 0 && kept < 0 && Platform::namesDescriptor(path.c_str(), fd))
            ::unlink(path.c_str());
        if (fd >= 0)
            ::close(fd);
        noteTrouble(e);
        // mWanted and mInfo stay set and the trouble is listed, so the take can go on without a
        // journal while recreate tries again.
        throw std::system_error(e, std::system_category(), path);
    }
    // append needs the descriptor and the offset, so the state is set before the first write.
    // Offset 0 makes the magic and the Take record the start of the file.
    mFd = fd;
    mPath = path;
    mCommitted = 0;
    mWritten = 0;
    // With no remembered atoms the first checkpoint finds a difference and writes a full Layout,
    // which later Delta records build on.
    mParents.clear();
    mAtoms.clear();
    std::vector<uint8_t> v(kMagic, kMagic + sizeof(kMagic));
    const size_t at = openRecord(v, Take);
    put32(v, info.kind);
    put32(v, info.containerFlags);
    put32(v, info.diskAlignment);
    put32(v, info.frameDuration);
    put32(v, info.frameScale);
    putText(v, info.name);
    putText(v, info.extension);
    putText(v, info.sound);
    v.insert(v.end(), info.takeId, info.takeId + 16);
    // ReadTakeJournal takes these fields in exactly this order. New ones may only follow at the
    // end, where older journals simply stop.
    put64(v, info.inode);
    // Behind what an older reader reads: how a sequence names its frame files.
    if (info.kind == TakeJournalInfo::Sequence && info.named) {
        putText(v, info.prefix);
        put32(v, info.digits);
        put32(v, info.firstNumber);
    }
    closeRecord(v, at);
    if (!append(v)) {
        // Saved at once, since close and unlink below may change errno.
        const int e = errno ? errno : EIO;
        ::close(mFd);
        mFd = -1;
        mPath.clear();
        ::unlink(path.c_str());
        noteTrouble(e);
        throw std::system_error(e, std::system_category(), path);
    }
}

bool TakeJournal::append(const std::vector<uint8_t>& bytes)
{
    if (mFd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        // Writes start at mCommitted, which moves only after a successful sync. A failed append is
        // thus overwritten by the next one instead of leaving a gap of bad bytes.
        const ssize_t n = ::pwrite(mFd, bytes.data() + done, bytes.size() - done, off_t(mCommitted + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int e = n == 0 ? ENOSPC : errno;
            noteTrouble(e);
            // Set again because noteTrouble may change errno, and create reads it after a failure.
            errno = e;
            return false;
        }
        done += size_t(n);
        // Highest offset ever written, kept to find leftovers. If 1000 bytes are committed and a
        // failed append reached 1300, a following one of 120 bytes ends at 1120 and the file is
        // cut there.
        mWritten = std::max<uint64_t>(mWritten, mCommitted + done);
    }
    // What a failed append left behind the new end goes: no stray record follows the last one.
    if (mWritten > mCommitted + bytes.size() && ::ftruncate(mFd, off_t(mCommitted + bytes.size())) == 0)
        mWritten = mCommitted + bytes.size();
    if (::fdatasync(mFd) != 0) {
        const int e = errno;
        noteTrouble(e);
        errno = e;
        return false;
    }
    // Only synced bytes count as committed. The call after it takes the journal off the trouble
    // list, so one good append ends an earlier failure.
    mCommitted += bytes.size();
    noteTrouble(0);
    return true;
}

// Compares the header's atoms with the copies from the last successful checkpoint. It writes
// either a full layout or the changed tails, adds a commit, and sends everything in one append.
// False means nothing was committed, and the next call covers the same changes again.
bool TakeJournal::checkpoint(const QTMovieHeader& header, uint64_t dataEnd, uint64_t duration, uint32_t timeScale)
{
    if (mFd < 0)
        return false;
    std::vector<const QTAtomRecord*> atoms;
    std::unordered_map<const QTAtomRecord*, int32_t> index;
    // The position in this walk is the number by which Layout and Delta records name an atom. A
    // parent must come before its children, or the reader refuses the layout.
    for (const QTAtomRecord* a = header.getRootAtom(); a; a = a->next) {
        index[a] = int32_t(atoms.size());
        atoms.push_back(a);
    }
    std::vector<int32_t> parents(atoms.size(), -1);
    for (size_t i = 1; i < atoms.size(); ++i) {
        auto it = index.find(atoms[i]->parent);
        parents[i] = it == index.end() ? -1 : it->second;
    }
    // Deltas are possible only if the tree has the same shape and the same atom types. Equal
    // parent lists also mean equal counts, so mAtoms can be indexed below.
    bool same = parents == mParents;
    for (size_t i = 0; same && i < atoms.size(); ++i)
        same = mAtoms[i].size() >= 8 && getBE32(&mAtoms[i][4]) == atoms[i]->type;

    std::vector<uint8_t> v;
    std::vector<std::pair<size_t, size_t>> changed; // atom, first byte changed
    if (!same) {
        const size_t at = openRecord(v, Layout);
        put32(v, uint32_t(atoms.size()));
        for (size_t i = 0; i < atoms.size(); ++i) {
            put32(v, uint32_t(parents[i]));
            put32(v, uint32_t(atoms[i]->ownSize));
            v.insert(v.end(), atoms[i]->data, atoms[i]->data + atoms[i]->ownSize);
        }
        closeRecord(v, at);
    } else {
        for (size_t i = 0; i < atoms.size(); ++i) {
            const std::vector<uint8_t>& old = mAtoms[i];
            const uint8_t* now = atoms[i]->data;
            const size_t size = size_t(atoms[i]->ownSize);
            const size_t common = std::min(old.size(), size);
            // Finds the first differing byte; everything from there to the atom's end is stored.
            // An atom growing from 100 to 108 bytes with a first change at 60 stores 48 bytes. One
            // that only shrank stores none, just its new size.
            const size_t from = size_t(std::mismatch(old.begin(), old.begin() + long(common), now).first - old.begin());
            if (from == common && old.size() == size)
                continue;
            const size_t at = openRecord(v, Delta);
            put32(v, uint32_t(i));
            put32(v, uint32_t(size));
            put32(v, uint32_t(from));
            v.insert(v.end(), now + from, now + size);
            closeRecord(v, at);
            changed.emplace_back(i, from);
        }
    }
    const size_t at = openRecord(v, Commit);
    // The commit closes the batch: the reader ignores Layout and Delta records that no commit
    // follows, so a half-written checkpoint has no effect.
    put64(v, dataEnd);
    put64(v, duration);
    put32(v, timeScale);
    closeRecord(v, at);
    if (!append(v))
        return false;
    // The copies are updated only after the append succeeded. Otherwise the next deltas would
    // build on bytes the file does not hold.
    if (!same) {
        mParents = parents;
        mAtoms.resize(atoms.size());
        for (size_t i = 0; i < atoms.size(); ++i)
            mAtoms[i].assign(atoms[i]->data, atoms[i]->data + atoms[i]->ownSize);
    } else {
        for (const auto& c : changed) {
            std::vector<uint8_t>& old = mAtoms[c.first];
            const QTAtomRecord* a = atoms[c.first];
            old.resize(size_t(a->ownSize));
            std::copy(a->data + c.second, a->data + a->ownSize, old.begin() + long(c.second));
        }
    }
    return true;
}

bool TakeJournal::noteFrameBytes(uint64_t bytes)
{
    std::vector<uint8_t> v;
    const size_t at = openRecord(v, FrameBytes);
    // One record per call; the reader collects them in order and treats each as a commit point, so
    // no separate commit follows.
    put64(v, bytes);
    closeRecord(v, at);
    return append(v);
}

bool TakeJournal::noteXmp(const std::string& packet)
{
    // The reader calls a longer packet damage, so it is refused before anything is written. The
    // record takes effect only once a commit or frame size follows it, and the last such packet
    // wins.
    if (packet.size() > kMaxXmp)
        return false;
    std::vector<uint8_t> v;
    const size_t at = openRecord(v, Xmp);
    v.insert(v.end(), packet.begin(), packet.end());
    closeRecord(v, at);
    return append(v);
}

bool TakeJournal::inPlace() const
{
    // The entry itself: a link put at its name, even one to the journal, is not the journal.
    struct stat own {}, named {};
    return mFd >= 0 && ::fstat(mFd, &own) == 0 && ::lstat(mPath.c_str(), &named) == 0 && named.st_dev == own.st_dev
           && named.st_ino == own.st_ino;
}

void TakeJournal::letGoIfDisplaced()
{
    // If the file still has its name nothing happens. Otherwise the journal is dropped but mWanted
    // stays, so recreate can start a new one under the original name.
    if (mFd < 0 || inPlace())
        return;
    // Only a name that is still this very file goes.
    const std::string stray = Platform::pathOfDescriptor(mFd);
    // An empty path means the file's present name is unknown, and then nothing is unlinked.
    if (!stray.empty() && ::unlink(stray.c_str()) == 0)
        SyncFolderOf(stray);
    ::close(mFd);
    mFd = -1;
    mPath.clear();
    mParents.clear();
    mAtoms.clear();
}

std::string TakeJournal::whereNow() const
{
    if (mFd < 0)
        return std::string();
    return inPlace() ? mPath : Platform::pathOfDescriptor(mFd);
}

bool TakeJournal::remove()
{
    // Unlinked while the lock is held: no mend takes it between. Another file under its name (a
    // journal put in its place) is left; one whose folder was moved goes where it lies.
    const std::string path = mPath.empty() ? mPath : whereNow();
    // With no journal open there is nothing to remove, which counts as success.
    bool removed = mPath.empty() || (!path.empty() && ::unlink(path.c_str()) == 0);
    if (!path.empty() && removed)
        SyncFolderOf(path);
    close();
    return removed;
}

void TakeJournal::close()
{
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
    mPath.clear();
    mParents.clear();
    mAtoms.clear();
    // Must come before mWanted is cleared, since that path is the key of the entry to erase.
    noteTrouble(0);
    mWanted.clear();
}

// Works in two passes: collect the records whose CRC holds, then replay those up to the last
// commit point. False comes with a reason in why. True does not imply a header: without a commit
// out.committed is false and out.header empty.
bool ReadTakeJournal(const uint8_t* data, size_t size, TakeJournalContent& out, std::string& why)
{
    out = TakeJournalContent();
    if (size < sizeof(kMagic) || std::memcmp(data, kMagic, sizeof(kMagic)) != 0) {
        why = "it is no take journal";
        return false;
    }
    // First the whole records whose CRC holds, up to the last commit.
    struct Span {
        uint32_t type;
        const uint8_t* payload;
        size_t length;
    };
    std::vector<Span> records;
    size_t kept = 0; // records up to the last commit (or frame size) count
    size_t at = sizeof(kMagic);
    // 12 bytes are the smallest record: type, length and CRC around an empty payload. Since at
    // never passes size, the subtractions here cannot wrap.
    while (size - at >= 12) {
        const uint32_t type = getBE32(data + at);
        const uint64_t length = getBE32(data + at + 4);
        if (length > kMaxRecord || length > size - at - 12)
            break;
        const uint32_t crc = getBE32(data + at + 8 + length);
        if (crc != crc32(data + at, size_t(length) + 8))
            break;
        records.push_back(Span{type, data + at + 8, size_t(length)});
        // The first record counts by itself, so a journal cut right after its start still yields
        // the take's information. Layout, Delta and Xmp records wait for a later commit point.
        if (type == Commit || type == FrameBytes || type == Mended || records.size() == 1)
            kept = records.size();
        at += 12 + size_t(length);
    }
    // End of the last whole record, which may lie behind the last commit.
    out.wholeEnd = at;
    // The program's end cuts only the last append: a whole record behind a bad one is damage.
    uint64_t budget = kDamageSearchBudget;
    // Tries each byte offset, because a damaged length hides where the next record begins. Each
    // candidate costs its CRC length; when the budget runs out the journal is called damaged
    // without an answer from the CRC.
    for (size_t p = at + 1; !out.damaged && budget && size >= 12 && p <= size - 12; ++p) {
        const uint32_t type = getBE32(data + p);
        const uint64_t length = getBE32(data + p + 4);
        if (type < Take || type > Mended || length > size - p - 12)
            continue;
        const uint64_t cost = std::min<uint64_t>(budget, length + 8);
        budget -= cost;
        out.damaged = budget == 0 || getBE32(data + p + 8 + length) == crc32(data + p, size_t(length) + 8);
    }
    if (records.empty() || records[0].type != Take) {
        why = "its journal is damaged";
        return false;
    }
    std::vector<int32_t> parents;
    std::vector<std::vector<uint8_t>> atoms;
    for (size_t r = 0; r < kept; ++r) {
        Reader in{records[r].payload, records[r].length};
        switch (records[r].type) {
        case Take: {
            if (r != 0)
                break;
            TakeJournalInfo& i = out.info;
            i.kind = in.u32();
            i.containerFlags = in.u32();
            i.diskAlignment = in.u32();
            i.frameDuration = in.u32();
            i.frameScale = in.u32();
            in.text(i.name);
            in.text(i.extension);
            in.text(i.sound);
            if (const uint8_t* id = in.bytes(16))
                std::memcpy(i.takeId, id, 16);
            i.inode = in.u64();
            // Older journals end at the inode, so bytes left over mean that the naming fields are
            // present.
            if (in.ok && in.left > 0 && i.kind == TakeJournalInfo::Sequence) {
                i.named = true;
                in.text(i.prefix);
                i.digits = in.u32();
                i.firstNumber = in.u32();
            }
            // The reader's ok flag covers all reads above at once. x & (x - 1) is zero only for
            // powers of two, and 0 is excluded separately; the largest alignment accepted is 1
            // MiB.
            if (!in.ok || (i.kind != TakeJournalInfo::Movie && i.kind != TakeJournalInfo::Sequence)
                || !singleComponent(i.name) || i.diskAlignment == 0 || (i.diskAlignment & (i.diskAlignment - 1))
                || i.diskAlignment > (1u << 20) || i.extension.find('/') != std::string::npos
                || !inFolder(i.sound) || i.prefix.find('/') != std::string::npos) {
                why = "its journal is damaged";
                return false;
            }
            break;
        }
        case Layout: {
            const uint32_t count = in.u32();
            if (!in.ok || count == 0 || count > kMaxAtoms)
                in.ok = false;
            std::vector<int32_t> p;
            std::vector<std::vector<uint8_t>> a;
            // Parents come before their children, and each atom lies inside the atoms still open.
            std::vector<int32_t> open;
            for (uint32_t k = 0; in.ok && k < count; ++k) {
                const int32_t parent = int32_t(in.u32());
                const uint32_t own = in.u32();
                // An atom needs at least 8 bytes for its size and type, which later code reads and
                // overwrites without checking again.
                const uint8_t* b = own >= 8 ? in.bytes(own) : nullptr;
                if (!b) {
                    in.ok = false;
                    break;
                }
                if (k == 0 ? parent != -1 : parent < 0) {
                    in.ok = false;
                    break;
                }
                // Closes atoms until the parent is on top. With parents -1, 0, 1, 0 the fourth
                // atom closes atoms 2 and 1, so a later child of 1 is refused. This keeps every
                // atom's descendants contiguous, as the joined header needs.
                while (!open.empty() && open.back() != parent)
                    open.pop_back();
                if (k > 0 && open.empty()) {
                    in.ok = false;
                    break;
                }
                open.push_back(int32_t(k));
                p.push_back(parent);
                a.emplace_back(b, b + own);
            }
            if (!in.ok || getBE32(&a[0][4]) != FCC("moov")) {
                why = "its journal is damaged";
                return false;
            }
            // Replaces the former tree as a whole, and only after the new one was read completely.
            parents.swap(p);
            atoms.swap(a);
            break;
        }
        case Delta: {
            const uint32_t index = in.u32();
            const uint32_t own = in.u32();
            const uint32_t from = in.u32();
            // The unchanged part must exist in the old atom and fit in the new size; otherwise the
            // resize below would leave bytes that no record supplied.
            if (!in.ok || index >= atoms.size() || own < 8 || from > own || from > atoms[index].size()) {
                why = "its journal is damaged";
                return false;
            }
            const uint8_t* b = in.bytes(own - from);
            if (!b) {
                why = "its journal is damaged";
                return false;
            }
            std::vector<uint8_t>& a = atoms[index];
            const uint32_t type = getBE32(&a[4]);
            a.resize(own);
            std::memcpy(a.data() + from, b, own - from);
            // A delta may rewrite contents but not turn the atom into another type, since
            // checkpoint writes a layout for that.
            if (getBE32(&a[4]) != type) {
                why = "its journal is damaged";
                return false;
            }
            break;
        }
        case Commit:
            out.dataEnd = in.u64();
            out.duration = in.u64();
            out.timeScale = in.u32();
            // A commit before the first layout would commit nothing, so it counts as damage.
            if (!in.ok || atoms.empty()) {
                why = "its journal is damaged";
                return false;
            }
            out.committed = true;
            break;
        case FrameBytes:
            out.frameBytes.push_back(in.u64());
            if (!in.ok || out.frameBytes.size() > kMaxAtoms) {
                why = "its journal is damaged";
                return false;
            }
            break;
        case Mended:
            out.mended = true;
            break;
        case Xmp:
            if (records[r].length > kMaxXmp) {
                why = "its journal is damaged";
                return false;
            }
            out.xmp.assign(reinterpret_cast<const char*>(records[r].payload), records[r].length);
            break;
        default:
            // Unknown types with a good CRC are passed over.
            break;
        }
    }
    if (!atoms.empty() && out.committed) {
        // Sizes from the atoms' own bytes and their children, each written into its atom.
        std::vector<uint64_t> total(atoms.size());
        for (size_t i = 0; i < atoms.size(); ++i)
            total[i] = atoms[i].size();
        // Runs backwards because children follow their parents, so each total is complete before
        // it is added. Own sizes of 8, 100 and 20 in a chain become 128, 120 and 20.
        for (size_t i = atoms.size(); i-- > 1;)
            total[size_t(parents[i])] += total[i];
        // Atom sizes are 32-bit fields, and the root's total is the largest, so this one test
        // covers them all.
        if (total[0] > 0xFFFFFFFFull) {
            why = "its journal is damaged";
            return false;
        }
        out.header.reserve(size_t(total[0]));
        for (size_t i = 0; i < atoms.size(); ++i) {
            // The journalled bytes hold each atom without its children, so the size field is
            // rewritten here. Appending in list order then puts every child inside its parent.
            putBE32(atoms[i].data(), uint32_t(total[i]));
            out.header.insert(out.header.end(), atoms[i].begin(), atoms[i].end());
        }
    }
    return true;
}

} // namespace VynQTMovie
