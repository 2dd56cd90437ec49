// The movie header of a QuickTime or MP4 file being written: the 'moov' tree kept as atom records
// whose bytes are already in their big-endian on-disk form. Inserting or growing an atom moves
// only the bytes behind it and patches the size fields of its ancestors. Most atoms share one
// buffer in file order; atoms with an allocator (the growing sample tables) keep their own buffer.
// Also the movie file handle and the small helpers of the container (rates, length-prefixed
// strings, the 1904 clock, the identity matrix). Failures throw standard exceptions.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace VynQTMovie {

class QTAtomAllocator;

struct QTAtomRecord {
    QTAtomRecord* parent = nullptr;
    QTAtomRecord* next = nullptr;
    QTAtomRecord* previous = nullptr;
    uint32_t type = 0;
    uint64_t totalSize = 0;
    uint64_t position = 0;
    uint8_t* data = nullptr;
    uint64_t ownSize = 0;
    QTAtomAllocator* allocator = nullptr;
    uint64_t capacity = 0;
};

class QTMovieHeaderDelegate {
public:
    virtual ~QTMovieHeaderDelegate() = default;
    virtual void* allocateHeaderBuffer(size_t size, size_t* actualSize) = 0;
    virtual void reallocateHeaderBuffer(size_t newSize, void*& buffer, size_t& capacity) = 0;
    virtual void freeHeaderBuffer(void* buffer) = 0;
};

class QTAtomAllocator {
public:
    virtual ~QTAtomAllocator() = default;
    virtual void* allocateAtomBuffer(QTAtomRecord* atom, size_t size, size_t* actualSize) = 0;
    virtual void reallocateAtomBuffer(QTAtomRecord* atom, size_t newSize, void*& buffer, size_t& capacity) = 0;
    virtual void freeAtomBuffer(QTAtomRecord* atom, void* buffer) = 0;
};

// Descriptor of the movie file; closed in the destructor.
class File {
public:
    // Replaces the vectored write (tests inject failures); an empty function restores pwritev.
    using WriteSeam = std::function<ssize_t(int fd, const iovec* entries, int count, off_t offset)>;
    // Replaces the block reservation (tests that leave holes); returns 0 or an errno, as fallocate
    // would. An empty function restores fallocate.
    using ReserveSeam = std::function<int(int fd, off_t offset, off_t length)>;

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Exclusive creation, mode 0664; std::system_error with errno.
    void create(const char* path);
    void adopt(int fd);
    void close();
    void setFileLength(long long length);
    // Takes the disk blocks of [offset, offset + length) without changing the file's length;
    // false where the file system cannot (the range then stays as it was); std::system_error
    // with errno otherwise (ENOSPC when the volume has no room).
    bool reserve(long long offset, long long length);
    // One vectored write at offset; returns the bytes written, throws with errno on failure.
    ssize_t writev(const iovec* entries, int count, long long offset);
    // fdatasync; throws with errno.
    void sync();

    static void setWriteSeam(WriteSeam seam);
    static void setReserveSeam(ReserveSeam seam);

    // Reading (the movie reader): open read-only, the length, the file system's block size
    // (asked once, kept in blockSize) and a vectored read at an offset; std::system_error on
    // failure (EIO when the seek lands elsewhere).
    void createReadOnly(const char* path);
    long long getFileLength();
    long getSectorSize();
    ssize_t readv(const iovec* entries, int count, long long offset);

    int fd = -1;
    long blockSize = 0;
};

namespace FileFormat {
struct MatrixRecord {
    uint32_t values[9];
};
} // namespace FileFormat

class QTMovieHeader {
public:
    explicit QTMovieHeader(QTMovieHeaderDelegate* delegate);
    ~QTMovieHeader();
    QTMovieHeader(const QTMovieHeader&) = delete;
    QTMovieHeader& operator=(const QTMovieHeader&) = delete;

    QTAtomRecord* getRootAtom() const { return mRoot; }
    uint64_t getHeaderSize() const { return mRoot->totalSize; }
    static uint64_t getAtomSize(const QTAtomRecord* a) { return a->totalSize; }
    static uint64_t getAtomDataSize(const QTAtomRecord* a) { return a->ownSize; }
    static uint32_t getAtomType(const QTAtomRecord* a) { return a->type; }

    QTAtomRecord* insertAtom(QTAtomRecord* parent, uint32_t type, const void* data, size_t length,
                             QTAtomAllocator* allocator = nullptr);
    QTAtomRecord* insertAtom(QTAtomRecord* parent, QTAtomRecord* before, uint32_t type, const void* data,
                             size_t length, QTAtomAllocator* allocator = nullptr);
    void adjustAtomTotalSize(QTAtomRecord* atom, uint64_t relativePosition, int64_t delta, QTAtomRecord* newAtom);
    void adjustAtomDataSize(QTAtomRecord* atom, int64_t delta);
    static void readAtomData(const QTAtomRecord* atom, void* destination, size_t length, size_t offset);
    static void writeAtomData(QTAtomRecord* atom, const void* source, size_t length, size_t offset);
    void appendAtomData(QTAtomRecord* atom, const void* source, size_t length);
    void flushHeader(File& file, long long offset, size_t alignment, const void* padding);
    QTAtomRecord* allocateAtom();

    // First child of parent with the type, or null.
    QTAtomRecord* findChild(QTAtomRecord* parent, uint32_t type) const;
    QTAtomRecord* lastAtom() const { return mLast; }

private:
    struct RecordBlock {
        RecordBlock* next = nullptr;
        QTAtomRecord records[32];
        unsigned count = 0;
    };

    QTMovieHeaderDelegate* mDelegate;
    uint8_t* mBuffer = nullptr;
    uint64_t mUsed = 0;
    uint64_t mCapacity = 0;
    QTAtomRecord* mRoot = nullptr;
    QTAtomRecord* mLast = nullptr;
    RecordBlock mFirstBlock;
};

bool FrameRatesNearlyEqual(unsigned a, unsigned b);
unsigned CalculateFrameRate(unsigned timeScale, int duration);
void SetPascalString(char* field, unsigned long fieldSize, const char* text);
int ComparePascalString(const char* prefixed, const char* text);
// Seconds since 1904 as 64 bits; 0 before the year 2000. The clock can be replaced for tests.
uint64_t GetCurrentTimeSince1904();
void SetTimeSince1904Clock(std::function<long long()> secondsSince1970);
void SetIdentityMatrix(FileFormat::MatrixRecord* matrix);

inline void putBE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void putBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline void putBE64(uint8_t* p, uint64_t v)
{
    putBE32(p, uint32_t(v >> 32));
    putBE32(p + 4, uint32_t(v));
}
inline uint16_t getBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t getBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint64_t getBE64(const uint8_t* p) { return (uint64_t(getBE32(p)) << 32) | getBE32(p + 4); }

constexpr uint32_t FCC(const char (&c)[5])
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8)
           | uint32_t(uint8_t(c[3]));
}

} // namespace VynQTMovie
