/*
 * Edits a movie header in memory and writes it out through a thin wrapper around a file
 * descriptor. Atom records form one linked list in file order, and insertions and size changes go
 * through adjustAtomTotalSize, which makes room, shifts later atoms and updates the sizes up to
 * the root. flushHeader then walks the same list and passes the pieces to File::writev. Positions
 * count from the start of the root atom, whereas data pointers lead into the shared buffer or an
 * atom's own one, so both must be kept in step.
 */
#include "QTMovieHeader.h"

#include "PlatformFiles.h"

#include <sys/statvfs.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

namespace VynQTMovie {

namespace {

// Guards the two seams below, which are shared by all File objects.
std::mutex gSeamLock;
File::WriteSeam gWriteSeam;
File::ReserveSeam gReserveSeam;
std::function<long long()> gClock;

// An errno of 0 would produce an exception that reads as success, so EIO takes its place.
[[noreturn]] void throwErrno(int e) { throw std::system_error(e ? e : EIO, std::system_category()); }

} // namespace

File::~File() { close(); }

void File::create(const char* path)
{
    close();
    // O_EXCL makes the call fail when the path already exists, so an existing file is never
    // overwritten.
    int f = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
    if (f < 0)
        throwErrno(errno);
    fd = f;
}

// Takes ownership of the descriptor, which close() or the destructor will close. A negative one is
// refused before the current file is closed.
void File::adopt(int f)
{
    if (f < 0)
        throwErrno(EBADF);
    close();
    fd = f;
}

void File::close()
{
    if (fd >= 0)
        ::close(fd);
    // Marks the object as closed, so a later close() or the destructor does not close a descriptor
    // number that may have been reused.
    fd = -1;
}

void File::setFileLength(long long length)
{
    if (::ftruncate(fd, off_t(length)) != 0)
        throwErrno(errno);
}

bool File::reserve(long long offset, long long length)
{
    // fallocate rejects a length of zero, so an empty range counts as reserved without a call.
    if (length <= 0)
        return true;
    // The seam is copied under the lock and called after its release, so a slow seam does not
    // block other threads.
    ReserveSeam seam;
    {
        std::lock_guard<std::mutex> g(gSeamLock);
        seam = gReserveSeam;
    }
    int e = 0;
    if (seam)
        e = seam(fd, off_t(offset), off_t(length));
    else if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, off_t(offset), off_t(length)) != 0)
        e = errno;
    if (e == 0)
        return true;
    // These two codes mean that reservation is unsupported, which callers can live with; other
    // errors, such as a full disk, throw.
    if (e == EOPNOTSUPP || e == ENOSYS)
        return false;
    throwErrno(e);
}

// May write less than requested and returns the short count, so the caller must compare it. A seam
// that reports failure with a negative result should set errno.
ssize_t File::writev(const iovec* entries, int count, long long offset)
{
    WriteSeam seam;
    {
        std::lock_guard<std::mutex> g(gSeamLock);
        seam = gWriteSeam;
    }
    ssize_t n = seam ? seam(fd, entries, count, off_t(offset)) : ::pwritev(fd, entries, count, off_t(offset));
    if (n < 0)
        throwErrno(errno);
    return n;
}

void File::sync()
{
    if (::fdatasync(fd) != 0)
        throwErrno(errno);
}

void File::createReadOnly(const char* path)
{
    close();
    const int f = Platform::openRegularFile(path, O_RDONLY);
    if (f < 0)
        throw std::system_error(errno, std::generic_category(), path);
    fd = f;
}

long long File::getFileLength()
{
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0)
        throw std::system_error(errno, std::generic_category(), "lseek");
    return end;
}

long File::getSectorSize()
{
    if (blockSize == 0) {
        struct statvfs st;
        if (::fstatvfs(fd, &st) != 0)
            throw std::system_error(errno, std::generic_category(), "fstatvfs");
        blockSize = long(st.f_bsize);
    }
    return blockSize;
}

// Moves the descriptor's file offset, unlike the positioned write above, so calls on one
// descriptor must not overlap. A short count at the end of the file is returned as it is.
ssize_t File::readv(const iovec* entries, int count, long long offset)
{
    if (::lseek(fd, off_t(offset), SEEK_SET) != off_t(offset))
        throw std::system_error(EIO, std::generic_category(), "lseek");
    const ssize_t n = ::readv(fd, entries, count);
    if (n < 0)
        throw std::system_error(errno, std::generic_category(), "readv");
    return n;
}

void File::setWriteSeam(WriteSeam seam)
{
    std::lock_guard<std::mutex> g(gSeamLock);
    gWriteSeam = std::move(seam);
}

void File::setReserveSeam(ReserveSeam seam)
{
    std::lock_guard<std::mutex> g(gSeamLock);
    gReserveSeam = std::move(seam);
}

// Sets up an empty 'moov' of 8 bytes, its size and type. The root has no allocator and sits at
// position 0, and the backward searches in insertAtom rely on it to stop.
QTMovieHeader::QTMovieHeader(QTMovieHeaderDelegate* delegate) : mDelegate(delegate)
{
    size_t actual = 0;
    mBuffer = static_cast<uint8_t*>(mDelegate->allocateHeaderBuffer(8192, &actual));
    if (!mBuffer)
        throw std::bad_alloc();
    mCapacity = actual;
    mRoot = allocateAtom();
    mRoot->type = FCC("moov");
    mRoot->totalSize = mRoot->ownSize = 8;
    mRoot->data = mBuffer;
    putBE32(mBuffer, 8);
    putBE32(mBuffer + 4, mRoot->type);
    mUsed = 8;
    mLast = mRoot;
}

QTMovieHeader::~QTMovieHeader()
{
    // Atom buffers are released first, because this walk needs the records that live inside the
    // blocks. The first block is a member, so only those after it are deleted.
    for (QTAtomRecord* a = mRoot; a; a = a->next)
        if (a->allocator && a->data)
            a->allocator->freeAtomBuffer(a, a->data);
    RecordBlock* b = mFirstBlock.next;
    while (b) {
        RecordBlock* n = b->next;
        delete b;
        b = n;
    }
    mDelegate->freeHeaderBuffer(mBuffer);
}

// Records come from linked blocks of 32 that are never moved, so a QTAtomRecord pointer stays
// valid until the header is destroyed. The new record is not yet in the atom list.
QTAtomRecord* QTMovieHeader::allocateAtom()
{
    RecordBlock* b = &mFirstBlock;
    while (b->count >= 32 && b->next)
        b = b->next;
    if (b->count >= 32) {
        b->next = new RecordBlock();
        b = b->next;
    }
    QTAtomRecord* r = &b->records[b->count++];
    *r = QTAtomRecord();
    return r;
}

QTAtomRecord* QTMovieHeader::findChild(QTAtomRecord* parent, uint32_t type) const
{
    // Descendants directly follow their parent in the list, so the walk ends at the first atom
    // past the parent's total size. The parent test skips grandchildren.
    for (QTAtomRecord* a = parent->next; a && a->position < parent->position + parent->totalSize; a = a->next)
        if (a->parent == parent && a->type == type)
            return a;
    return nullptr;
}

QTAtomRecord* QTMovieHeader::insertAtom(QTAtomRecord* parent, uint32_t type, const void* data, size_t length,
                                        QTAtomAllocator* allocator)
{
    return insertAtom(parent, nullptr, type, data, length, allocator);
}

// Inserts in front of before, or at the end of parent when before is null or belongs elsewhere. A
// first atom with 12 data bytes in an empty 'moov' gets position 8 and size 20, and the root grows
// from 8 to 28.
QTAtomRecord* QTMovieHeader::insertAtom(QTAtomRecord* parent, QTAtomRecord* before, uint32_t type, const void* data,
                                        size_t length, QTAtomAllocator* allocator)
{
    QTAtomRecord* r = allocateAtom();
    r->parent = parent;
    r->type = type;
    r->totalSize = r->ownSize = uint64_t(length) + 8;
    r->allocator = allocator;
    uint64_t pos = (before && before->parent == parent) ? before->position : parent->position + parent->totalSize;
    r->position = pos;
    // Must run before the record is linked: the shift loop inside would otherwise move the new
    // atom too, as it sits exactly at the point of change.
    adjustAtomTotalSize(parent, pos - parent->position, int64_t(length) + 8, r);

    // Later atoms have already moved up, so the last one still below pos is the predecessor.
    QTAtomRecord* p = mLast;
    while (p->position >= pos)
        p = p->previous;
    r->previous = p;
    r->next = p->next;
    if (p->next)
        p->next->previous = r;
    else
        mLast = r;
    p->next = r;

    // Shared atoms lie back to back in the buffer, whatever atoms with their own buffers stand
    // between them in file order. The new bytes thus begin where the nearest earlier shared atom
    // ends.
    if (!allocator) {
        QTAtomRecord* s = p;
        while (s->allocator)
            s = s->previous;
        r->data = s->data + s->ownSize;
    }
    putBE32(r->data, uint32_t(length + 8));
    putBE32(r->data + 4, type);
    // With null data the body is left unwritten for the caller to fill.
    if (data && length)
        std::memcpy(r->data + 8, data, length);
    return r;
}

// Adds delta bytes at relativePosition inside atom, or removes them if delta is negative. A new
// atom with an allocator gets its own buffer, an existing atom with one resizes that buffer, and
// otherwise the shared buffer changes. ownSize is left to the callers.
void QTMovieHeader::adjustAtomTotalSize(QTAtomRecord* atom, uint64_t relativePosition, int64_t delta,
                                        QTAtomRecord* newAtom)
{
    const uint64_t change = atom->position + relativePosition;
    bool shared = false;
    if (newAtom && newAtom->allocator) {
        size_t actual = 0;
        void* b = newAtom->allocator->allocateAtomBuffer(newAtom, size_t(delta), &actual);
        if (!b)
            throw std::bad_alloc();
        newAtom->data = static_cast<uint8_t*>(b);
        newAtom->capacity = actual;
    } else if (!newAtom && atom->allocator) {
        uint64_t need = uint64_t(int64_t(atom->ownSize) + delta);
        if (need > atom->capacity) {
            void* b = atom->data;
            size_t cap = size_t(atom->capacity);
            atom->allocator->reallocateAtomBuffer(atom, size_t(need), b, cap);
            atom->data = static_cast<uint8_t*>(b);
            atom->capacity = cap;
        }
    } else {
        shared = true;
        uint64_t need = uint64_t(int64_t(mUsed) + delta);
        if (need > mCapacity) {
            void* b = mBuffer;
            size_t cap = size_t(mCapacity);
            mDelegate->reallocateHeaderBuffer(size_t(need), b, cap);
            uint8_t* nb = static_cast<uint8_t*>(b);
            // When the buffer has moved, shared data pointers are carried over as offsets from the
            // old start, so mBuffer is replaced only after the loop.
            if (nb != mBuffer)
                for (QTAtomRecord* a = mRoot; a; a = a->next)
                    if (!a->allocator)
                        a->data = nb + (a->data - mBuffer);
            mBuffer = nb;
            mCapacity = cap;
        }
    }

    uint8_t* moveFrom = nullptr;
    // Runs backwards, so moveFrom ends up as the lowest shared data behind the change. Positions
    // move for later atoms of either kind, data pointers only when the shared buffer itself
    // changed.
    for (QTAtomRecord* a = mLast; a && change <= a->position; a = a->previous) {
        a->position = uint64_t(int64_t(a->position) + delta);
        if (shared && !a->allocator) {
            moveFrom = a->data;
            a->data += delta;
        }
    }
    if (moveFrom) {
        uint8_t* end = mBuffer + mUsed;
        // Source and target overlap, hence memmove. end is based on the old mUsed, which is why
        // that is updated last.
        std::memmove(moveFrom + delta, moveFrom, size_t(end - moveFrom));
    }
    // Starts with atom itself and climbs to the root, keeping stored and in-memory sizes equal.
    for (QTAtomRecord* a = atom; a; a = a->parent) {
        a->totalSize = uint64_t(int64_t(a->totalSize) + delta);
        putBE32(a->data, uint32_t(a->totalSize));
    }
    if (shared)
        mUsed = uint64_t(int64_t(mUsed) + delta);
}

// Changes the size at the end of the atom's own data, ahead of its children. Gained bytes are not
// initialised; writeAtomData can fill them.
void QTMovieHeader::adjustAtomDataSize(QTAtomRecord* atom, int64_t delta)
{
    adjustAtomTotalSize(atom, atom->ownSize, delta, nullptr);
    atom->ownSize = uint64_t(int64_t(atom->ownSize) + delta);
}

void QTMovieHeader::readAtomData(const QTAtomRecord* atom, void* destination, size_t length, size_t offset)
{
    std::memcpy(destination, atom->data + 8 + offset, length);
}

void QTMovieHeader::writeAtomData(QTAtomRecord* atom, const void* source, size_t length, size_t offset)
{
    std::memcpy(atom->data + 8 + offset, source, length);
}

void QTMovieHeader::appendAtomData(QTAtomRecord* atom, const void* source, size_t length)
{
    // atom->data is read again after this call because the buffer may have moved. ownSize still
    // has the old value then, which makes it the offset for the new bytes.
    adjustAtomTotalSize(atom, atom->ownSize, int64_t(length), nullptr);
    std::memcpy(atom->data + atom->ownSize, source, length);
    atom->ownSize += length;
}

// Gathers atoms into up to 16 pieces per write. alignment has to be a power of two for the mask,
// and padding must supply up to alignment - 1 bytes.
void QTMovieHeader::flushHeader(File& file, long long offset, size_t alignment, const void* padding)
{
    iovec list[16];
    int count = 0;
    uint64_t listBytes = 0;
    long long at = offset;
    auto write = [&]() {
        ssize_t n = file.writev(list, count, at);
        // A short write counts as failure here and is not continued.
        if (n < 0 || uint64_t(n) != listBytes)
            throw std::system_error(EIO, std::system_category());
        at += n;
        count = 0;
        listBytes = 0;
    };
    for (QTAtomRecord* a = mRoot; a; a = a->next) {
        // Atoms adjacent in memory extend the previous piece, so a run of shared atoms takes a
        // single entry.
        if (count > 0 && static_cast<uint8_t*>(list[count - 1].iov_base) + list[count - 1].iov_len == a->data) {
            list[count - 1].iov_len += a->ownSize;
        } else {
            if (count == 16)
                write();
            list[count].iov_base = a->data;
            list[count].iov_len = a->ownSize;
            ++count;
        }
        listBytes += a->ownSize;
    }
    uint64_t total = mRoot->totalSize;
    if (count < 16 && alignment > 1 && (total & (alignment - 1)) != 0) {
        // For a header of 1000 bytes and alignment 512, the remainder is 488 and 24 bytes of
        // padding bring it to 1024.
        size_t pad = alignment - size_t(total & (alignment - 1));
        list[count].iov_base = const_cast<void*>(padding);
        list[count].iov_len = pad;
        ++count;
        listBytes += pad;
    }
    write();
}

// Subtracts the smaller from the larger, as an unsigned difference would wrap. In 16.16 fixed
// point, 300 is about 0.005 frames per second.
bool FrameRatesNearlyEqual(unsigned a, unsigned b) { return (a > b ? a - b : b - a) <= 300; }

// Returns a rounded 16.16 rate, snapped to a nearby entry of the table. Time scale 2997 with
// duration 100 gives 1964114, which becomes 1964116; exactly 30 gives 1966080, too far from any
// entry, and stays.
unsigned CalculateFrameRate(unsigned timeScale, int duration)
{
    if (duration <= 0)
        return 0;
    uint64_t d = uint64_t(duration);
    unsigned rate = unsigned(((uint64_t(timeScale) << 16) + d / 2) / d);
    static const unsigned known[] = {1571293, 1964116, 3142585, 3928232, 6285171, 7856464};
    for (unsigned k : known)
        if (FrameRatesNearlyEqual(rate, k))
            return k;
    return rate;
}

// Stores a length byte, then the text cut to fieldSize - 1 or 255 bytes, with zeros behind it. A
// 32-byte field holds at most 31 characters; null text leaves it all zero.
void SetPascalString(char* field, unsigned long fieldSize, const char* text)
{
    if (fieldSize == 0)
        return;
    std::memset(field, 0, fieldSize);
    unsigned long n = 0;
    if (text)
        while (n < fieldSize - 1 && n < 255 && text[n])
            ++n;
    field[0] = char(uint8_t(n));
    if (n)
        std::memcpy(field + 1, text, n);
}

int ComparePascalString(const char* prefixed, const char* text)
{
    unsigned n = uint8_t(prefixed[0]);
    // A length byte of 128 or more is treated as an empty string.
    if (n >= 128)
        n = 0;
    for (unsigned i = 0; i < n; ++i) {
        signed char a = static_cast<signed char>(prefixed[1 + i]);
        signed char b = static_cast<signed char>(text[i]);
        if (a != b)
            return a - b;
        // Both strings have a zero here; stopping keeps the loop from reading past the end of
        // text.
        if (!b)
            return a - b;
    }
    // The prefix matched, so the result is 0 only if text ends here too. "ab" against "abc" gives
    // -99, the negated code of c.
    return -static_cast<signed char>(text[n]);
}

void SetTimeSince1904Clock(std::function<long long()> secondsSince1970) { gClock = std::move(secondsSince1970); }

uint64_t GetCurrentTimeSince1904()
{
    long long now = gClock ? gClock() : (long long)std::time(nullptr);
    if (now < 946684800LL)
        return 0;
    // The offset is the 24107 days from 1904 to 1970 in seconds.
    return uint64_t(now) + 2082844800ULL;
}

// Fills the diagonal, values 0, 4 and 8, in big-endian form. The last is 1.0 in 2.30 fixed point
// and the others are 1.0 in 16.16, hence the different constants.
void SetIdentityMatrix(FileFormat::MatrixRecord* m)
{
    std::memset(m, 0, sizeof(*m));
    uint8_t* p = reinterpret_cast<uint8_t*>(m->values);
    putBE32(p + 0, 0x00010000);
    putBE32(p + 16, 0x00010000);
    putBE32(p + 32, 0x40000000);
}

} // namespace VynQTMovie
