/*
 * Reads the structure of an MXF file once, at construction, and afterwards answers where the bytes
 * of a clip frame lie in it. load finds the partitions and walks their KLVs, gathering local sets,
 * index segments and essence positions in an Impl; readClip then follows the references from the
 * preface down and turns them into mTracks, the clip rate and the duration. The Impl and its
 * Reader last no longer than load, so whatever later calls need is copied into members first. The
 * lookups for samples and compression work on the track chosen with selectTrack, which is the
 * first one after a successful load. A malformed file ends in fail, which drops the tracks and
 * keeps a status and a reason.
 */
#include "MXFParser.h"

#include "PlatformFiles.h"
#include "VynText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace MediaLib {

namespace {

using UL = MXFParser::UL;
using UID = std::array<uint8_t, 16>;

// The highest offset at which the header partition pack may start. load reads 16 bytes more than
// this, so that a key starting exactly there can still be tested.
constexpr unsigned long long kRunInLimit = 64 * 1024;
// This limit and the next bound what is read into memory at once, because the lengths come from
// the file and are otherwise checked only against the partition or file size.
constexpr unsigned long long kMaxHeaderMetadata = 64ull << 20;
constexpr unsigned long long kMaxIndexSegment = 64ull << 20;
constexpr size_t kMaxPartitions = 1 << 20;

// The 13 bytes every partition pack key starts with; byte 13 is the kind, byte 14 the status.
const uint8_t kPartitionPrefix[13] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0d, 0x01, 0x02, 0x01, 0x01};
const UL kPrimer = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0d, 0x01, 0x02, 0x01, 0x01, 0x05, 0x01, 0x00};
const UL kRip = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0d, 0x01, 0x02, 0x01, 0x01, 0x11, 0x01, 0x00};
const UL kFill = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x01, 0x03, 0x01, 0x02, 0x10, 0x01, 0x00, 0x00, 0x00};
const UL kIndexSegment = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x53, 0x01, 0x01, 0x0d, 0x01, 0x02, 0x01, 0x01, 0x10, 0x01, 0x00};
// Header metadata sets: this prefix, then the set kind in byte 14.
const uint8_t kSetPrefix[14] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x53, 0x01, 0x01, 0x0d, 0x01, 0x01, 0x01, 0x01, 0x01};

// These values are compared with byte 14 of a set's key, kept in Set::kind. Sets of other kinds
// are stored as well: an essence descriptor, for one, is recognised by being referenced as such,
// not by its kind.
enum SetKind : uint8_t {
    kSourceClip = 0x11,
    kTimecodeComponent = 0x14,
    kSequence = 0x0f,
    kContentStorage = 0x18,
    kEssenceContainerData = 0x23,
    kPreface = 0x2f,
    kMaterialPackage = 0x36,
    kSourcePackage = 0x37,
    kTrack = 0x3b,
    kMultipleDescriptor = 0x44,
};

// readClip sorts the material tracks by these three: picture becomes kind 1, sound kind 2,
// timecode gives the start timecode, and a track with another definition is passed over.
const UL kDefPicture = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01, 0x01, 0x03, 0x02, 0x02, 0x01, 0x00, 0x00, 0x00};
const UL kDefSound = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01, 0x01, 0x03, 0x02, 0x02, 0x02, 0x00, 0x00, 0x00};
const UL kDefTimecode = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01, 0x01, 0x03, 0x02, 0x01, 0x01, 0x00, 0x00, 0x00};

// The items read, by their static local tag and their dictionary UL: a dynamic tag reaches one
// of them through the primer.
struct Item {
    // The tag is also the key under which the value is stored in Set::items, whatever local tag
    // the file used for it.
    uint16_t tag;
    UL ul;
};
#define IXOR_MXF_ITEM(tag, b8, b9, b10, b11, b12, b13, b14)                                                         \
    Item { tag, UL{0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x01, b8, b9, b10, b11, b12, b13, b14, 0x00} }
// An item missing from this table can still be read when the file uses its static tag below
// 0x8000, but not when the primer gives it a dynamic one. A newly read item therefore needs its
// line here.
const Item kItems[] = {
    IXOR_MXF_ITEM(0x3c0a, 0x01, 0x01, 0x15, 0x02, 0x00, 0x00, 0x00), // InstanceUID
    IXOR_MXF_ITEM(0x3b03, 0x06, 0x01, 0x01, 0x04, 0x02, 0x01, 0x00), // ContentStorage
    IXOR_MXF_ITEM(0x1901, 0x06, 0x01, 0x01, 0x04, 0x05, 0x01, 0x00), // Packages
    IXOR_MXF_ITEM(0x1902, 0x06, 0x01, 0x01, 0x04, 0x05, 0x02, 0x00), // EssenceContainerData
    IXOR_MXF_ITEM(0x2701, 0x06, 0x01, 0x01, 0x06, 0x01, 0x00, 0x00), // LinkedPackageUID
    IXOR_MXF_ITEM(0x3f07, 0x01, 0x03, 0x04, 0x04, 0x00, 0x00, 0x00), // BodySID
    IXOR_MXF_ITEM(0x3f06, 0x01, 0x03, 0x04, 0x05, 0x00, 0x00, 0x00), // IndexSID
    IXOR_MXF_ITEM(0x4401, 0x01, 0x01, 0x15, 0x10, 0x00, 0x00, 0x00), // PackageUID
    IXOR_MXF_ITEM(0x4403, 0x06, 0x01, 0x01, 0x04, 0x06, 0x05, 0x00), // Tracks
    IXOR_MXF_ITEM(0x4701, 0x06, 0x01, 0x01, 0x04, 0x02, 0x03, 0x00), // Descriptor
    IXOR_MXF_ITEM(0x4801, 0x01, 0x07, 0x01, 0x01, 0x00, 0x00, 0x00), // TrackID
    IXOR_MXF_ITEM(0x4804, 0x01, 0x04, 0x01, 0x03, 0x00, 0x00, 0x00), // TrackNumber
    IXOR_MXF_ITEM(0x4b01, 0x05, 0x30, 0x04, 0x05, 0x00, 0x00, 0x00), // EditRate
    IXOR_MXF_ITEM(0x4b02, 0x07, 0x02, 0x01, 0x03, 0x01, 0x03, 0x00), // Origin
    IXOR_MXF_ITEM(0x4803, 0x06, 0x01, 0x01, 0x04, 0x02, 0x04, 0x00), // Sequence
    IXOR_MXF_ITEM(0x0201, 0x04, 0x07, 0x01, 0x00, 0x00, 0x00, 0x00), // DataDefinition
    IXOR_MXF_ITEM(0x0202, 0x07, 0x02, 0x02, 0x01, 0x01, 0x03, 0x00), // Duration
    IXOR_MXF_ITEM(0x1001, 0x06, 0x01, 0x01, 0x04, 0x06, 0x09, 0x00), // StructuralComponents
    IXOR_MXF_ITEM(0x1201, 0x07, 0x02, 0x01, 0x03, 0x01, 0x04, 0x00), // StartPosition
    IXOR_MXF_ITEM(0x1101, 0x06, 0x01, 0x01, 0x03, 0x01, 0x00, 0x00), // SourcePackageID
    IXOR_MXF_ITEM(0x1102, 0x06, 0x01, 0x01, 0x03, 0x02, 0x00, 0x00), // SourceTrackID
    IXOR_MXF_ITEM(0x1501, 0x07, 0x02, 0x01, 0x03, 0x01, 0x05, 0x00), // StartTimecode
    IXOR_MXF_ITEM(0x1502, 0x04, 0x04, 0x01, 0x01, 0x02, 0x06, 0x00), // RoundedTimecodeBase
    IXOR_MXF_ITEM(0x1503, 0x04, 0x04, 0x01, 0x01, 0x05, 0x00, 0x00), // DropFrame
    IXOR_MXF_ITEM(0x3f01, 0x06, 0x01, 0x01, 0x04, 0x06, 0x0b, 0x00), // SubDescriptorUIDs
    IXOR_MXF_ITEM(0x3006, 0x06, 0x01, 0x01, 0x03, 0x05, 0x00, 0x00), // LinkedTrackID
    IXOR_MXF_ITEM(0x3001, 0x04, 0x06, 0x01, 0x01, 0x00, 0x00, 0x00), // SampleRate
    IXOR_MXF_ITEM(0x3002, 0x04, 0x06, 0x01, 0x02, 0x00, 0x00, 0x00), // ContainerDuration
    IXOR_MXF_ITEM(0x3004, 0x06, 0x01, 0x01, 0x04, 0x01, 0x02, 0x00), // EssenceContainer
    IXOR_MXF_ITEM(0x320c, 0x04, 0x01, 0x03, 0x01, 0x04, 0x00, 0x00), // FrameLayout
    IXOR_MXF_ITEM(0x3203, 0x04, 0x01, 0x05, 0x02, 0x02, 0x00, 0x00), // StoredWidth
    IXOR_MXF_ITEM(0x3202, 0x04, 0x01, 0x05, 0x02, 0x01, 0x00, 0x00), // StoredHeight
    IXOR_MXF_ITEM(0x3209, 0x04, 0x01, 0x05, 0x01, 0x0c, 0x00, 0x00), // DisplayWidth
    IXOR_MXF_ITEM(0x3208, 0x04, 0x01, 0x05, 0x01, 0x0b, 0x00, 0x00), // DisplayHeight
    IXOR_MXF_ITEM(0x3201, 0x04, 0x01, 0x06, 0x01, 0x00, 0x00, 0x00), // PictureEssenceCoding
    IXOR_MXF_ITEM(0x3d03, 0x04, 0x02, 0x03, 0x01, 0x01, 0x01, 0x00), // AudioSamplingRate
    IXOR_MXF_ITEM(0x3d07, 0x04, 0x02, 0x01, 0x01, 0x04, 0x00, 0x00), // ChannelCount
    IXOR_MXF_ITEM(0x3d01, 0x04, 0x02, 0x03, 0x03, 0x04, 0x00, 0x00), // QuantizationBits
    IXOR_MXF_ITEM(0x3d0a, 0x04, 0x02, 0x03, 0x02, 0x01, 0x00, 0x00), // BlockAlign
};
#undef IXOR_MXF_ITEM

// VC-3 compression labels (04.01.02.02.71.xx) and their ids, and the DNxHD label.
const struct {
    // The code goes into byte 13 of the label that compressionId builds; the id is what it returns
    // for a match.
    uint8_t code;
    int id;
} kVc3[] = {{0x01, 1235}, {0x03, 1237}, {0x04, 1238}, {0x07, 1241}, {0x08, 1242},
            {0x09, 1243}, {0x10, 1250}, {0x11, 1251}, {0x12, 1252}, {0x13, 1253}};
const UL kDnxhdLabel = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01, 0x0e, 0x04, 0x02, 0x01, 0x02, 0x04, 0x01, 0x00};

// The big-endian readers do no bounds check; the caller must have made sure of the 2, 4 or 8
// bytes. The bytes 3c 0a give 0x3c0a.
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint64_t be64(const uint8_t* p) { return uint64_t(be32(p)) << 32 | be32(p + 4); }

// Byte 7 is left out of the comparison because it holds the registry version of a SMPTE label,
// which may differ between files for the same item.
bool sameKey(const uint8_t* a, const UL& b)
{
    for (int i = 0; i < 16; ++i)
        if (i != 7 && a[i] != b[i])
            return false;
    return true;
}

// Accepts two key families, told apart by bytes 8 to 11. Bytes 12 to 15 are left to the caller,
// which takes them as the track number.
bool isEssenceKey(const uint8_t* k)
{
    static const uint8_t mxf[4] = {0x0d, 0x01, 0x03, 0x01};
    static const uint8_t avid[4] = {0x0e, 0x04, 0x03, 0x01};
    return k[0] == 0x06 && k[1] == 0x0e && k[2] == 0x2b && k[3] == 0x34 && k[4] == 0x01 && k[5] == 0x02
           && (std::memcmp(k + 8, mxf, 4) == 0 || std::memcmp(k + 8, avid, 4) == 0);
}

// One open file read with pread; every read is checked against the file's size.
class Reader {
public:
    // Takes regular files only. Anything else is closed at once and mFd set back to -1, so that
    // ok() is false and the destructor does not close it a second time.
    explicit Reader(const std::string& path) : mFd(Platform::openRegularFile(path.c_str(), O_RDONLY))
    {
        struct stat st;
        if (mFd >= 0 && fstat(mFd, &st) == 0 && S_ISREG(st.st_mode))
            mSize = (unsigned long long)st.st_size;
        else if (mFd >= 0) {
            ::close(mFd);
            mFd = -1;
        }
    }
    ~Reader()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    bool ok() const { return mFd >= 0; }
    unsigned long long size() const { return mSize; }
    bool read(unsigned long long at, void* out, unsigned long long n) const
    {
        // Testing `at` first keeps mSize - at from wrapping; comparing at + n with the size could
        // overflow for offsets taken from the file.
        if (at > mSize || n > mSize - at)
            return false;
        uint8_t* p = static_cast<uint8_t*>(out);
        while (n > 0) {
            // pread leaves the file position alone, so reads in any order do not disturb each
            // other. A result of 0 means that the file has become shorter than it was at opening,
            // and the read fails.
            const ssize_t got = ::pread(mFd, p, size_t(std::min<unsigned long long>(n, 1 << 30)), off_t(at));
            if (got <= 0)
                return false;
            p += got;
            at += (unsigned long long)got;
            n -= (unsigned long long)got;
        }
        return true;
    }

private:
    int mFd;
    unsigned long long mSize = 0;
};

// A KLV at an offset: key, where its value starts and how long it is.
struct Klv {
    // The offsets are absolute in the file, and end() is where the next KLV starts.
    uint8_t key[16];
    unsigned long long offset = 0;
    unsigned long long value = 0;
    unsigned long long length = 0;
    unsigned long long end() const { return value + length; }
};

// Reads the key and BER length at `at`; false when they, or the value, pass `limit`.
bool readKlv(const Reader& r, unsigned long long at, unsigned long long limit, Klv& out)
{
    // 25 bytes are the longest head: 16 of key, one length byte and up to eight more. Close to the
    // limit fewer are read, and 17 are the least that can form a KLV.
    uint8_t head[25] = {};
    if (at > limit || limit - at < 17 || !r.read(at, head, std::min<unsigned long long>(25, limit - at)))
        return false;
    std::memcpy(out.key, head, 16);
    out.offset = at;
    unsigned long long length = head[16];
    unsigned n = 1;
    // In the long form the low seven bits count the length bytes that follow. For 83 00 10 00
    // there are 3 of them, the length is 4096, n becomes 4 and the value starts 20 bytes after the
    // key's start. A count of zero, the indefinite form, is refused.
    if (length & 0x80) {
        const unsigned bytes = unsigned(length & 0x7f);
        if (bytes == 0 || bytes > 8 || limit - at < 17 + bytes)
            return false;
        length = 0;
        for (unsigned i = 0; i < bytes; ++i)
            length = length << 8 | head[17 + i];
        n += bytes;
    }
    out.value = at + 16 + n;
    // The checks above have made sure that out.value is not past the limit, so the subtraction
    // cannot wrap.
    if (length > limit - out.value)
        return false;
    out.length = length;
    return true;
}

// offset and packEnd are absolute, while previous and footer are kept as the file states them,
// counted from the header partition; findPartitions adds the base to those.
struct Partition {
    unsigned long long offset = 0; // in the file
    uint8_t kind = 0; // 2 header, 3 body, 4 footer
    uint8_t state = 0; // 1 open incomplete, 2 closed incomplete, 3 open complete, 4 closed complete
    unsigned long long previous = 0;
    unsigned long long footer = 0;
    unsigned long long headerBytes = 0;
    unsigned long long indexBytes = 0;
    uint32_t indexSID = 0;
    unsigned long long bodyOffset = 0;
    uint32_t bodySID = 0;
    unsigned long long packEnd = 0;
    bool closed() const { return state == 2 || state == 4; }
};

// A count from a ratio of file values, kept inside the 64-bit range.
long long clampCount(long double v)
{
    // A NaN fails this comparison as well and becomes 0. The limits matter because converting a
    // floating value outside the range of the integer type is undefined. Values inside it are
    // truncated: 1601.6 gives 1601.
    if (!(v > -9.0e18L))
        return v != v ? 0 : -9000000000000000000LL;
    return v < 9.0e18L ? (long long)v : 9000000000000000000LL;
}

bool isPartitionKey(const uint8_t* k)
{
    // Byte 7 is not compared. The ranges for kind and status keep out the primer and the Random
    // Index Pack, whose keys share the same 13 leading bytes.
    return std::memcmp(k, kPartitionPrefix, 7) == 0 && std::memcmp(k + 8, kPartitionPrefix + 8, 5) == 0
           && k[13] >= 2 && k[13] <= 4 && k[14] >= 1 && k[14] <= 4;
}

// A local set: its kind and its items by static tag (values point into the metadata buffer).
struct Set {
    uint8_t kind = 0;
    std::map<uint16_t, std::pair<const uint8_t*, uint16_t>> items;

    const uint8_t* get(uint16_t tag, uint16_t size) const
    {
        // An item shorter than asked for counts as absent and a longer one is accepted, so a
        // caller may read `size` bytes from the result without another check.
        auto it = items.find(tag);
        return it != items.end() && it->second.second >= size ? it->second.first : nullptr;
    }
    // This and the readers below leave v as it was when the item is missing, so a default set
    // before the call survives.
    bool u32(uint16_t tag, uint32_t& v) const
    {
        const uint8_t* p = get(tag, 4);
        if (p)
            v = be32(p);
        return p;
    }
    bool i64(uint16_t tag, long long& v) const
    {
        const uint8_t* p = get(tag, 8);
        if (p)
            v = (long long)be64(p);
        return p;
    }
    bool uid(uint16_t tag, UID& v) const
    {
        const uint8_t* p = get(tag, 16);
        if (p)
            std::memcpy(v.data(), p, 16);
        return p;
    }
    bool rational(uint16_t tag, MXFParser::Rational& v) const
    {
        const uint8_t* p = get(tag, 8);
        if (p) {
            // The two halves are signed and passed on unchecked; a zero or negative denominator
            // has to be caught by the caller before it divides.
            v.num = int32_t(be32(p));
            v.den = int32_t(be32(p + 4));
        }
        return p;
    }
    // A batch or array of 16-byte references; entries past the item are not read.
    std::vector<UID> refs(uint16_t tag) const
    {
        std::vector<UID> out;
        const uint8_t* p = get(tag, 8);
        if (!p)
            return out;
        // The value starts with a count and an entry size of four bytes each. An item of 40 bytes
        // has room for 32 more, which is two references; a count of 3 there gives an empty list,
        // not a partial one.
        const unsigned long long count = be32(p), size = be32(p + 4);
        const unsigned long long room = items.at(tag).second - 8;
        if (size != 16 || count > room / 16)
            return out;
        for (unsigned long long i = 0; i < count; ++i) {
            UID u;
            std::memcpy(u.data(), p + 8 + i * 16, 16);
            out.push_back(u);
        }
        return out;
    }
};

// One index table segment. A nonzero editUnitByteCount describes units of one constant size;
// otherwise the entries' offsets tell where the units start.
struct IndexSegment {
    uint32_t indexSID = 0;
    uint32_t bodySID = 0;
    long long start = 0;
    long long duration = 0;
    uint32_t editUnitByteCount = 0;
    std::vector<unsigned long long> offsets; // stream offsets of the entries
};

struct EssenceKlv {
    uint32_t bodySID;
    // Compared in readClip with the TrackNumber item of the file package's track.
    uint32_t trackNumber; // key bytes 12-15
    unsigned long long value;
    unsigned long long length;
};

} // namespace

// The working state of one load. It refers to the Reader without owning it, so the Reader has to
// outlive it, and the items in sets point into metadata.
struct MXFParser::Impl {
    const Reader& file;
    std::vector<uint8_t> metadata;
    std::map<UID, Set> sets;
    std::vector<IndexSegment> indexes;
    std::vector<EssenceKlv> essence;
    std::string error;

    explicit Impl(const Reader& r) : file(r) {}

    // Reads the pack at an absolute offset. The 88 bytes are its fixed part; a longer value is
    // accepted, with packEnd taken from the KLV length so that the walk starts after the whole
    // pack. On false p is left unfilled.
    bool readPartition(unsigned long long at, Partition& p) const
    {
        Klv k;
        uint8_t v[88];
        if (!readKlv(file, at, file.size(), k) || !isPartitionKey(k.key) || k.length < 88 || !file.read(k.value, v, 88))
            return false;
        p.offset = at;
        p.kind = k.key[13];
        p.state = k.key[14];
        p.previous = be64(v + 16);
        p.footer = be64(v + 24);
        p.headerBytes = be64(v + 32);
        p.indexBytes = be64(v + 40);
        p.indexSID = be32(v + 48);
        p.bodyOffset = be64(v + 52);
        p.bodySID = be32(v + 60);
        p.packEnd = k.end();
        return true;
    }

    // The partitions in file order: from the Random Index Pack, else the footer's chain of
    // previous partitions, else a forward walk of the KLVs.
    bool findPartitions(const Partition& header, unsigned long long base, std::vector<Partition>& out)
    {
        const unsigned long long size = file.size();
        // Keyed by offset, the map puts the partitions in file order and drops repeats. The header
        // partition is in it from the start, so it is part of the result by whichever way the
        // others are found.
        std::map<unsigned long long, Partition> found;
        found[header.offset] = header;
        uint8_t tail[4];
        // The Random Index Pack ends the file, and its last four bytes give its own total length,
        // so it can be found from the end.
        if (size >= 4 && file.read(size - 4, tail, 4)) {
            const unsigned long long ripLength = be32(tail);
            Klv rip;
            // 21 bytes are the least it can have: key, one length byte and the trailing length. An
            // entry takes 12 bytes, a body SID and then an offset, so three entries make a value
            // of 40 bytes, and 40 - 4 divides by 12.
            if (ripLength >= 21 && ripLength <= size - header.offset && readKlv(file, size - ripLength, size, rip)
                && sameKey(rip.key, kRip) && rip.end() == size && rip.length >= 4 && (rip.length - 4) % 12 == 0
                && (rip.length - 4) / 12 <= kMaxPartitions) {
                std::vector<uint8_t> entries(size_t(rip.length - 4));
                bool good = file.read(rip.value, entries.data(), entries.size());
                // Collected in a copy: one entry that does not lead to a partition pack discards
                // the whole list, and the next way starts again from the header alone.
                std::map<unsigned long long, Partition> listed = found;
                for (size_t e = 0; good && e + 12 <= entries.size(); e += 12) {
                    const unsigned long long rel = be64(entries.data() + e + 4);
                    Partition p;
                    // Comparing with size - base first keeps base + rel inside the file and free
                    // of overflow.
                    good = rel < size - base && readPartition(base + rel, p);
                    if (good)
                        listed[p.offset] = p;
                }
                if (good) {
                    for (auto& kv : listed)
                        out.push_back(kv.second);
                    return true;
                }
            }
        }
        // A footer offset of zero means that the header does not say where the footer is.
        if (header.footer != 0 && header.footer < size - base) {
            std::set<unsigned long long> seen;
            unsigned long long at = base + header.footer;
            std::map<unsigned long long, Partition> chain = found;
            bool good = true;
            while (at != header.offset) {
                Partition p;
                // An offset met twice would make the chain endless; it is given up as bad, as it
                // is when a pack cannot be read.
                if (!seen.insert(at).second || seen.size() > kMaxPartitions || !readPartition(at, p)) {
                    good = false;
                    break;
                }
                chain[at] = p;
                // Offsets here count from the base. A footer at 9000 with previous 5000 goes on to
                // 5000, and a previous of 0 leads to the header and ends the loop. This break
                // leaves `good` set, so the partitions gathered so far are used.
                if (p.previous >= at - base)
                    break; // the chain must go backwards; stop where it does not
                at = base + p.previous;
            }
            if (good && chain.size() > 1) {
                for (auto& kv : chain)
                    out.push_back(kv.second);
                return true;
            }
        }
        // The last way steps over each KLV by its length. The first one that cannot be read ends
        // the walk, and the partitions found up to there are returned.
        unsigned long long at = header.packEnd;
        Klv k;
        while (at < size && readKlv(file, at, size, k)) {
            Partition p;
            if (isPartitionKey(k.key)) {
                if (found.size() >= kMaxPartitions || !readPartition(at, p))
                    break;
                found[at] = p;
            }
            at = k.end();
        }
        for (auto& kv : found)
            out.push_back(kv.second);
        return true;
    }

    // Reads the primer and the local sets of [from, from + length).
    bool readHeaderMetadata(unsigned long long from, unsigned long long length)
    {
        if (length > kMaxHeaderMetadata) {
            error = "header metadata larger than 64 MiB";
            return false;
        }
        // The stored items point into this buffer, so assigning it again would leave them
        // dangling; load calls this for one partition only, and once.
        metadata.assign(size_t(length), 0);
        if (!file.read(from, metadata.data(), length)) {
            error = "header metadata past the end of the file";
            return false;
        }
        const uint8_t* d = metadata.data();
        const size_t n = metadata.size();
        // Filled from the primer, which therefore has to be met before the first local set.
        std::map<uint16_t, uint16_t> tags; // local tag to static tag
        bool primer = false;
        size_t pos = 0;
        while (pos < n) {
            if (n - pos < 17)
                break; // trailing bytes of a KAG
            // The same length decoding as in readKlv, here on the bytes already in memory.
            unsigned long long len = d[pos + 16];
            size_t head = 17;
            if (len & 0x80) {
                const unsigned bytes = unsigned(len & 0x7f);
                if (bytes == 0 || bytes > 8 || n - pos < 17 + bytes) {
                    error = "bad BER length in header metadata";
                    return false;
                }
                len = 0;
                for (unsigned i = 0; i < bytes; ++i)
                    len = len << 8 | d[pos + 17 + i];
                head += bytes;
            }
            // head is at most n - pos after the checks above, so neither subtraction wraps.
            if (len > n - pos - head) {
                error = "header metadata KLV past its partition";
                return false;
            }
            const uint8_t* key = d + pos;
            const uint8_t* value = d + pos + head;
            if (sameKey(key, kPrimer)) {
                // A primer entry is 18 bytes, a two-byte local tag and a 16-byte label. Three
                // entries need a length of at least 8 + 54 = 62. Dividing the room keeps a large
                // count from overflowing a product.
                if (len < 8 || be32(value + 4) != 18 || be32(value) > (len - 8) / 18) {
                    error = "bad primer pack";
                    return false;
                }
                for (uint32_t i = 0; i < be32(value); ++i) {
                    const uint8_t* e = value + 8 + i * 18;
                    // Labels that are not in kItems get no mapping; their items are then kept
                    // under a static tag or dropped below.
                    for (const Item& item : kItems)
                        if (sameKey(e + 2, item.ul))
                            tags[be16(e)] = item.tag;
                }
                primer = true;
            } else if (std::memcmp(key, kSetPrefix, 7) == 0 && std::memcmp(key + 8, kSetPrefix + 8, 6) == 0) {
                if (!primer) {
                    error = "local set before the primer";
                    return false;
                }
                Set set;
                set.kind = key[14];
                size_t at = 0;
                while (at + 4 <= len) {
                    const uint16_t tag = be16(value + at), size = be16(value + at + 2);
                    if (size > len - at - 4) {
                        error = "local item past its set";
                        return false;
                    }
                    // A tag the primer maps overwrites what is there, while an unmapped one is
                    // added only to a free place, so the primer's meaning wins in either order.
                    // Unmapped tags from 0x8000 up are dynamic and have no meaning without the
                    // primer, so they are dropped.
                    auto mapped = tags.find(tag);
                    if (mapped != tags.end())
                        set.items[mapped->second] = {value + at + 4, size};
                    else if (tag < 0x8000)
                        set.items.emplace(tag, std::make_pair(value + at + 4, size));
                    at += 4 + size_t(size);
                }
                // References name sets by this id, so a set without one could not be reached and
                // is left out. When two sets share an id, the first is kept.
                UID id;
                if (set.uid(0x3c0a, id))
                    sets.emplace(id, std::move(set));
            }
            pos += head + size_t(len);
        }
        if (!primer) {
            error = "no primer pack";
            return false;
        }
        return true;
    }

    // A segment that is too large, unreadable or malformed is dropped as a whole and does not fail
    // the load: it joins indexes only after its last item has been read. Its tags are taken as
    // they stand, without the primer.
    void readIndexSegment(const Klv& k)
    {
        if (k.length > kMaxIndexSegment)
            return;
        std::vector<uint8_t> v(size_t(k.length));
        if (!file.read(k.value, v.data(), k.length))
            return;
        IndexSegment s;
        std::vector<unsigned long long> offsets;
        size_t at = 0;
        while (at + 4 <= v.size()) {
            const uint16_t tag = be16(&v[at]), size = be16(&v[at + 2]);
            if (size > v.size() - at - 4)
                return;
            const uint8_t* p = &v[at + 4];
            switch (tag) {
            case 0x3f06: if (size >= 4) s.indexSID = be32(p); break;
            case 0x3f07: if (size >= 4) s.bodySID = be32(p); break;
            case 0x3f0c: if (size >= 8) s.start = (long long)be64(p); break;
            case 0x3f0d: if (size >= 8) s.duration = (long long)be64(p); break;
            case 0x3f05: if (size >= 4) s.editUnitByteCount = be32(p); break;
            case 0x3f0a:
                if (size >= 8) {
                    const unsigned long long count = be32(p), length = be32(p + 4);
                    // The stream offset sits behind the first three bytes of an entry, so an entry
                    // needs at least 11 bytes. With a length of 11, entry 2 starts 22 bytes into
                    // the array and its offset is read at 25. Longer entries are stepped over by
                    // their stated length.
                    if (length >= 11 && count <= (size - 8ull) / length)
                        for (unsigned long long e = 0; e < count; ++e)
                            s.offsets.push_back(be64(p + 8 + e * length + 3));
                }
                break;
            default: break;
            }
            at += 4 + size_t(size);
        }
        indexes.push_back(std::move(s));
    }

    const Set* find(const UID& id, std::vector<UID>& path, bool& cycle) const
    {
        // path holds the ids of the sets being opened around this one. Meeting one of them again
        // sets cycle, which is not cleared here; an id that is merely unknown gives null and
        // leaves cycle alone. With an empty path this is a plain lookup.
        if (std::find(path.begin(), path.end(), id) != path.end()) {
            cycle = true;
            return nullptr;
        }
        auto it = sets.find(id);
        return it == sets.end() ? nullptr : &it->second;
    }
};

MXFParser::MXFParser(const wchar_t* path) { load(Vyn::Util::Text::wide_to_utf8(std::wstring(path ? path : L""))); }

MXFParser::MXFParser(const std::string& utf8Path) { load(utf8Path); }

MXFParser::~MXFParser() = default;

bool MXFParser::fail(Errors::Error status, const std::string& reason)
{
    // fail can come after readClip has set mReader and added tracks, so both are taken back. The
    // false it returns serves callers that pass the result on.
    mReader = false;
    mTracks.clear();
    mStatus = status;
    mReason = reason;
    return false;
}

bool MXFParser::sameUL(const UL& a, const UL& b) { return sameKey(a.data(), b); }

void MXFParser::load(const std::string& filePath)
{
    mPath = filePath;
    Reader file(filePath);
    if (!file.ok()) {
        fail(Errors::Unsupported, "cannot open the file");
        return;
    }
    Impl impl(file);
    // The header partition pack within the first 64 KiB (a run-in may precede it).
    std::vector<uint8_t> head(size_t(std::min<unsigned long long>(file.size(), kRunInLimit + 16)));
    if (!file.read(0, head.data(), head.size())) {
        fail(Errors::Unsupported, "cannot read the file");
        return;
    }
    Partition header;
    bool found = false;
    // The header pack is searched byte by byte. A matching key is not enough: the pack behind it
    // must be readable too, or the search goes on.
    for (size_t at = 0; at + 16 <= head.size() && at <= kRunInLimit && !found; ++at)
        if (isPartitionKey(&head[at]) && head[at + 13] == 2)
            found = impl.readPartition(at, header);
    if (!found) {
        fail(Errors::Unsupported, "no header partition pack");
        return;
    }
    // Partition offsets stored in the file count from the header pack, not from the start of the
    // file. With a run-in of 512 bytes, a stated offset of 9000 lies at 9512.
    const unsigned long long base = header.offset;
    std::vector<Partition> partitions;
    impl.findPartitions(header, base, partitions);

    // Header metadata from a closed partition: the footer first, then the header, then a body.
    const Partition* meta = nullptr;
    // The first closed partition with metadata is taken, then replaced by a footer, or by the
    // header if it was a body. With an open header, a closed body and a closed footer the choice
    // goes from the body to the footer.
    for (const Partition& p : partitions)
        if (p.closed() && p.headerBytes > 0 && (!meta || p.kind == 4 || (meta->kind == 3 && p.kind == 2)))
            meta = &p;
    if (!meta) {
        fail(Errors::Unsupported, "no closed partition with header metadata");
        return;
    }

    // Walk each partition: header metadata, index segments, essence KLVs.
    for (size_t i = 0; i < partitions.size(); ++i) {
        const Partition& p = partitions[i];
        // A KLV may not reach into the next partition; the last partition extends to the end of
        // the file.
        const unsigned long long limit = i + 1 < partitions.size() ? partitions[i + 1].offset : file.size();
        unsigned long long at = p.packEnd;
        Klv k;
        bool metadataDone = p.headerBytes == 0;
        while (at < limit) {
            if (!readKlv(file, at, limit, k)) {
                // A Random Index Pack that cannot be read as a KLV ends the walk of this partition
                // instead of failing the file.
                uint8_t key[16];
                if (limit - at >= 16 && file.read(at, key, 16) && sameKey(key, kRip))
                    break;
                if (limit - at < 17 && i + 1 == partitions.size())
                    break; // a few stray bytes at the very end
                fail(Errors::Unsupported, "KLV length past its partition or the file");
                return;
            }
            // The primer is the first pack of the header metadata, and headerBytes is counted from
            // it. The whole block is then stepped over at once, whether or not this partition is
            // the chosen one.
            if (!metadataDone && sameKey(k.key, kPrimer)) {
                if (p.headerBytes > limit - at) {
                    fail(Errors::Unsupported, "header metadata past its partition");
                    return;
                }
                // meta points into the partitions vector, so that vector must not grow once the
                // choice has been made.
                if (&p == meta && !impl.readHeaderMetadata(at, p.headerBytes)) {
                    fail(Errors::Unsupported, impl.error);
                    return;
                }
                at += p.headerBytes;
                metadataDone = true;
                continue;
            }
            if (sameKey(k.key, kIndexSegment))
                impl.readIndexSegment(k);
            else if (isEssenceKey(k.key) && p.bodySID != 0)
                impl.essence.push_back({p.bodySID, be32(k.key + 12), k.value, k.length});
            else if (sameKey(k.key, kRip))
                break;
            at = k.end();
        }
    }
    // Reached, for instance, when the chosen partition turned out to hold no primer, so that its
    // metadata was not read.
    if (impl.sets.empty()) {
        fail(Errors::Unsupported, "no header metadata sets");
        return;
    }

    readClip(impl);
}

// From the Preface down to the material package's tracks and their file-package descriptors.
void MXFParser::readClip(const Impl& impl)
{
    // Preface, content storage, packages.
    const Set* preface = nullptr;
    for (const auto& kv : impl.sets)
        if (kv.second.kind == kPreface)
            preface = &kv.second;
    UID storageId;
    // Nothing is added to this path, so the lookups that pass it are plain ones; cycles are looked
    // for with the separate trails below.
    std::vector<UID> path;
    bool cycle = false;
    if (!preface || !preface->uid(0x3b03, storageId)) {
        fail(Errors::Unsupported, "no preface");
        return;
    }
    const Set* storage = impl.find(storageId, path, cycle);
    if (!storage || storage->kind != kContentStorage) {
        fail(Errors::Unsupported, "no content storage");
        return;
    }
    const Set* material = nullptr;
    std::vector<const Set*> sources;
    // The first material package listed is taken as the clip. Source packages are all kept, since
    // the tracks may play from different ones.
    for (const UID& id : storage->refs(0x1901)) {
        const Set* s = impl.find(id, path, cycle);
        if (s && s->kind == kMaterialPackage && !material)
            material = s;
        else if (s && s->kind == kSourcePackage)
            sources.push_back(s);
    }
    std::vector<const Set*> containers;
    for (const UID& id : storage->refs(0x1902)) {
        const Set* s = impl.find(id, path, cycle);
        if (s && s->kind == kEssenceContainerData)
            containers.push_back(s);
    }
    const uint8_t* umid = material ? material->get(0x4401, 32) : nullptr;
    if (!umid) {
        fail(Errors::Unsupported, "no material package");
        return;
    }
    // Copied, because umid points into the metadata buffer, which is gone once load returns.
    std::memcpy(mMaterialUID.data(), umid, 32);
    // From here on a file without usable tracks still counts as read: findDefaultTracks then
    // returns true with two empty lists, unless fail is called.
    mReader = true;

    // The components of a sequence, nested sequences flattened; a set met again on the path is a cycle.
    std::vector<const Set*> components;
    // The trail names the sequences around the current one and is popped on the way out, so a
    // component used twice side by side is fine and only one nested in itself is a cycle. Nesting
    // deeper than 64 is cut off.
    std::function<void(const UID&, std::vector<UID>&)> collect = [&](const UID& id, std::vector<UID>& trail) {
        const Set* s = impl.find(id, trail, cycle);
        if (!s || cycle || trail.size() > 64)
            return;
        if (s->kind == kSequence) {
            trail.push_back(id);
            for (const UID& c : s->refs(0x1001))
                collect(c, trail);
            trail.pop_back();
        } else
            components.push_back(s);
    };
    // What one track's segment yields: its data definition and duration, and the first source clip
    // and first timecode component in it.
    struct Walked {
        UL def{};
        long long duration = 0;
        const Set* clip = nullptr;
        const Set* timecode = nullptr;
    };
    auto walkTrack = [&](const Set* track, Walked& w) {
        UID seqId;
        // components is shared between calls, so it has to be emptied before an early return could
        // leave the previous track's entries in it.
        components.clear();
        if (!track->uid(0x4803, seqId))
            return;
        std::vector<UID> trail;
        const Set* seq = impl.find(seqId, trail, cycle);
        if (!seq)
            return;
        seq->uid(0x0201, w.def);
        seq->i64(0x0202, w.duration);
        // collect pushes seqId itself, so the trail must still be empty here; with the id already
        // on it the sequence would look like a cycle. A track may also refer straight to a single
        // component.
        if (seq->kind == kSequence)
            collect(seqId, trail);
        else
            components.push_back(seq);
        for (const Set* c : components) {
            if (c->kind == kSourceClip && !w.clip)
                w.clip = c;
            else if (c->kind == kTimecodeComponent && !w.timecode)
                w.timecode = c;
        }
    };

    Rational timecodeRate;
    for (const UID& trackId : material->refs(0x4403)) {
        const Set* t = impl.find(trackId, path, cycle);
        if (!t || t->kind != kTrack)
            continue;
        Walked w;
        walkTrack(t, w);
        if (cycle) {
            fail(Errors::Unsupported, "reference cycle in the header metadata");
            return;
        }
        Track track;
        t->u32(0x4801, track.trackId);
        t->rational(0x4b01, track.editRate);
        if (sameUL(w.def, kDefTimecode) && w.timecode) {
            long long start = 0;
            const uint8_t* base = w.timecode->get(0x1502, 2);
            const uint8_t* drop = w.timecode->get(0x1503, 1);
            // The first timecode track with a start and a base wins; later ones are passed over. A
            // missing drop item means non-drop. Timecode tracks do not enter mTracks.
            if (w.timecode->i64(0x1501, start) && base && !mHasTimecode) {
                mHasTimecode = true;
                mTimecodeStart = start;
                mTimecodeBase = be16(base);
                mTimecodeDrop = drop && *drop;
                timecodeRate = track.editRate;
            }
            continue;
        }
        track.kind = sameUL(w.def, kDefPicture) ? 1 : sameUL(w.def, kDefSound) ? 2 : 0;
        if (track.kind == 0)
            continue;
        // Counted before the descriptor and the essence are looked up, so this number can be
        // higher than the size of mTracks.
        ++mMaterialTracks;
        // The rate is a divisor in the duration below and in sampleOffsetInFile, so both parts
        // must be positive.
        if (track.editRate.den <= 0 || track.editRate.num <= 0)
            return void(fail(Errors::NotRecognised, "edit rate with a zero denominator"));
        track.duration = w.duration;
        UID filePackage{};
        uint32_t sourceTrack = 0;
        if (w.clip) {
            w.clip->i64(0x1201, track.startPosition);
            const uint8_t* id = w.clip->get(0x1101, 32);
            if (id)
                std::memcpy(filePackage.data(), id + 16, 16);
            w.clip->u32(0x1102, sourceTrack);
            // A segment without a duration of its own falls back to that of its first clip.
            if (w.duration == 0)
                w.clip->i64(0x0202, track.duration);
        }
        // The file package this track plays, its track and its descriptor.
        const Set* package = nullptr;
        // The clip names its package by the full 32 bytes. Without a match package stays null, no
        // descriptor is found and the track is left out further down.
        for (const Set* s : sources) {
            const uint8_t* id = s->get(0x4401, 32);
            const uint8_t* wanted = w.clip ? w.clip->get(0x1101, 32) : nullptr;
            if (id && wanted && std::memcmp(id, wanted, 32) == 0)
                package = s;
        }
        const Set* descriptor = nullptr;
        if (package) {
            for (const UID& fid : package->refs(0x4403)) {
                const Set* ft = impl.find(fid, path, cycle);
                uint32_t id = 0;
                // The clip's source track id selects the track within the file package, and that
                // track's number later selects the essence KLVs.
                if (ft && ft->kind == kTrack && ft->u32(0x4801, id) && id == sourceTrack) {
                    ft->u32(0x4804, track.trackNumber);
                    Walked fw;
                    walkTrack(ft, fw);
                }
            }
            UID did;
            std::vector<UID> trail;
            // A multiple descriptor is opened up: the first usable sub-descriptor is the fallback,
            // and one linked to the source track replaces it. With subs linked to tracks 2 and 3
            // and a source track of 3, the first is taken and then gives way to the second.
            // Nesting past 16 levels yields nothing.
            std::function<const Set*(const UID&)> pick = [&](const UID& id) -> const Set* {
                const Set* d = impl.find(id, trail, cycle);
                if (!d || cycle || trail.size() > 16)
                    return nullptr;
                if (d->kind != kMultipleDescriptor)
                    return d;
                trail.push_back(id);
                const Set* chosen = nullptr;
                for (const UID& sub : d->refs(0x3f01)) {
                    const Set* s = pick(sub);
                    uint32_t linked = 0;
                    if (s && (!chosen || (s->u32(0x3006, linked) && linked == sourceTrack)))
                        chosen = s;
                }
                trail.pop_back();
                return chosen;
            };
            if (package->uid(0x4701, did))
                descriptor = pick(did);
            // The container data set ties a package to the body SID of the partitions with its
            // essence and to the index SID of its index segments. The package id is known to be
            // present, as it was matched above.
            for (const Set* ecd : containers) {
                const uint8_t* linked = ecd->get(0x2701, 32);
                if (linked && std::memcmp(linked, package->get(0x4401, 32), 32) == 0) {
                    ecd->u32(0x3f07, track.bodySID);
                    ecd->u32(0x3f06, track.indexSID);
                }
            }
        }
        if (cycle) {
            fail(Errors::Unsupported, "reference cycle in the header metadata");
            return;
        }
        if (!descriptor || track.bodySID == 0)
            continue; // essence in another file of the clip
        {
            // Items missing from the descriptor leave the Track's own defaults in place.
            descriptor->uid(0x3004, track.containerLabel);
            descriptor->uid(0x3201, track.codingLabel);
            // The displayed size where the file gives one, else the stored size.
            descriptor->u32(0x3203, track.storedWidth);
            descriptor->u32(0x3202, track.storedHeight);
            if (!descriptor->u32(0x3209, track.width) || track.width == 0)
                track.width = track.storedWidth;
            if (!descriptor->u32(0x3208, track.height) || track.height == 0)
                track.height = track.storedHeight;
            const uint8_t* layout = descriptor->get(0x320c, 1);
            track.frameLayout = layout ? *layout : -1;
            // For these layouts the height is doubled, so 540 becomes 1080; storedHeight keeps the
            // file's own value.
            if (track.frameLayout == 1 || track.frameLayout == 3 || track.frameLayout == 4)
                track.height *= 2;
            descriptor->rational(0x3d03, track.samplingRate);
            descriptor->u32(0x3d07, track.channels);
            descriptor->u32(0x3d01, track.bits);
            const uint8_t* align = descriptor->get(0x3d0a, 2);
            track.blockAlign = align ? be16(align) : 0;
            // Checked for sound only, as a picture descriptor need not carry a sampling rate. A
            // numerator of zero passes here and is refused in sampleOffsetInFile.
            if (track.kind == 2 && (track.samplingRate.den <= 0 || track.samplingRate.num < 0))
                return void(fail(Errors::NotRecognised, "sampling rate with a zero denominator"));
        }
        // The essence of this track's body: one clip-wrapped KLV, or one KLV per edit unit.
        std::vector<const EssenceKlv*> klvs;
        // A track number of zero says nothing about the key, so every essence KLV of the body is
        // then taken. The order is that of the file.
        for (const EssenceKlv& e : impl.essence)
            if (track.bodySID != 0 && e.bodySID == track.bodySID && (track.trackNumber == 0 || e.trackNumber == track.trackNumber))
                klvs.push_back(&e);
        // A single KLV is taken as clip-wrapped unless the track lasts just one edit unit; then it
        // is that unit, and goes into units like frame-wrapped essence.
        if (klvs.size() == 1 && track.duration != 1) {
            track.essenceStart = (long long)klvs[0]->value;
            track.essenceLength = (long long)klvs[0]->length;
            std::vector<const IndexSegment*> segments;
            for (const IndexSegment& s : impl.indexes)
                if (track.indexSID != 0 && s.indexSID == track.indexSID && (s.bodySID == 0 || s.bodySID == track.bodySID))
                    segments.push_back(&s);
            // Segments may stand in the file in another order; sorted by their start, their
            // entries follow the edit units.
            std::sort(segments.begin(), segments.end(),
                      [](const IndexSegment* a, const IndexSegment* b) { return a->start < b->start; });
            for (const IndexSegment* s : segments) {
                if (s->editUnitByteCount != 0 && track.editUnitByteCount == 0)
                    track.editUnitByteCount = s->editUnitByteCount;
                // Stream offsets become file positions by adding the start of the essence. Those
                // at or past its end are left out.
                for (unsigned long long off : s->offsets)
                    if (off < (unsigned long long)track.essenceLength)
                        track.units.push_back({track.essenceStart + (long long)off, 0});
            }
            // The index gives starts only, so a unit ends where the next begins and the last one
            // at the end of the essence. Starts of 0, 1000 and 2500 in 4000 bytes give sizes of
            // 1000, 1500 and 1500. A start lower than the one before it gives 0 instead of a
            // negative size.
            for (size_t u = 0; u < track.units.size(); ++u) {
                const long long next = u + 1 < track.units.size() ? track.units[u + 1].offset
                                                                 : track.essenceStart + track.essenceLength;
                track.units[u].size = std::max(0LL, next - track.units[u].offset);
            }
        } else
            for (const EssenceKlv* e : klvs)
                track.units.push_back({(long long)e->value, (long long)e->length});
        mTracks.push_back(track);
    }
    if (mTracks.empty()) {
        // Set directly and not through fail, so mReader stays true.
        mStatus = Errors::Unsupported;
        mReason = "no picture or sound track";
        return;
    }
    // The clip rate: the first picture track's, else the timecode track's, else the first track's.
    mClipRate = mTracks[0].editRate;
    auto picture = std::find_if(mTracks.begin(), mTracks.end(), [](const Track& t) { return t.kind == 1; });
    if (picture != mTracks.end())
        mClipRate = picture->editRate;
    else if (mHasTimecode && timecodeRate.den > 0 && timecodeRate.num > 0)
        mClipRate = timecodeRate;
    const Track& first = mTracks[0];
    // Equal rates need no conversion and keep the exact value. Otherwise the first track's length
    // is rescaled: 480000 units at 48000/1 with a clip rate of 25/1 make 250 frames.
    if (first.editRate.num == mClipRate.num && first.editRate.den == mClipRate.den)
        mClipDuration = first.duration;
    else
        mClipDuration = clampCount((long double)first.duration * first.editRate.den * mClipRate.num
                                   / ((long double)first.editRate.num * mClipRate.den));
    mStatus = Errors::NoError;
    mCurrent = 0;
}

bool MXFParser::selectTrack(size_t index)
{
    // A bad index leaves the earlier choice in place.
    if (index >= mTracks.size())
        return false;
    mCurrent = index;
    return true;
}

bool MXFParser::findDefaultTracks(std::vector<int>& video, std::vector<int>& audio) const
{
    video.clear();
    audio.clear();
    if (!mReader)
        return false;
    // The values are indexes for selectTrack. readClip keeps only kinds 1 and 2, so whatever is
    // not picture is sound.
    for (size_t i = 0; i < mTracks.size(); ++i)
        (mTracks[i].kind == 1 ? video : audio).push_back(int(i));
    return true;
}

// Tries the kVc3 codes one after another in byte 13 of a template label. Returns 0 when there is
// no clip or the current track's coding label matches none of them.
int MXFParser::compressionId() const
{
    if (!hasClip())
        return 0;
    const UL& label = mTracks[mCurrent].codingLabel;
    UL vc3 = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x0a, 0x04, 0x01, 0x02, 0x02, 0x71, 0x00, 0x00, 0x00};
    for (const auto& c : kVc3) {
        vc3[13] = c.code;
        if (sameUL(label, vc3))
            return c.id;
    }
    return 0;
}

// Takes the id from the first frame's own header, independently of the label that compressionId
// reads. The file is opened anew because load's Reader is gone; if that fails the Reader's size is
// 0 and the read is refused. Every failure gives 0.
int MXFParser::frameCompressionId() const
{
    long long offset = 0, size = 0;
    uint8_t h[44];
    // 44 bytes just cover the four-byte id at offset 40.
    if (!sampleOffsetInFile(0, offset, size) || size < 44)
        return 0;
    Reader file(mPath);
    if (!file.read((unsigned long long)offset, h, 44))
        return 0;
    static const uint8_t prefix[4] = {0x00, 0x00, 0x02, 0x80};
    if (std::memcmp(h, prefix, 4) != 0 || h[4] < 1 || h[4] > 3)
        return 0;
    return int(be32(h + 40));
}

// frame counts in the clip's rate, whatever the track's own rate is. False means that there is no
// such sample, and offset and size are then left unset.
bool MXFParser::sampleOffsetInFile(long long frame, long long& offset, long long& size) const
{
    if (!hasClip() || frame < 0 || frame > (1LL << 40) || mClipRate.num <= 0 || mClipRate.den <= 0)
        return false;
    const Track& t = mTracks[mCurrent];
    // essenceStart is filled in only for a clip-wrapped track, so a negative value marks one KLV
    // per unit.
    if (t.kind == 2 && t.essenceStart < 0) {
        // Frame-wrapped sound: one KLV per clip frame.
        if (frame >= (long long)t.units.size())
            return false;
        offset = t.units[size_t(frame)].offset;
        size = t.units[size_t(frame)].size;
        return true;
    }
    if (t.kind == 2) {
        // Clip-wrapped PCM: the samples of clip frame F.
        if (t.blockAlign == 0 || t.samplingRate.num <= 0 || t.samplingRate.den <= 0)
            return false;
        // This need not be a whole number: 48000 Hz at 30000/1001 gives 1601.6. Both ends are
        // worked out from the frame number, so frames 0, 1 and 2 cover samples 0, 1601 and 3203 up
        // to 4804. They join without gaps, and the rounding does not add up over time.
        const long double perFrame = (long double)t.samplingRate.num * mClipRate.den / ((long double)t.samplingRate.den * mClipRate.num);
        const long long first = clampCount(frame * perFrame), next = clampCount((frame + 1) * perFrame);
        const long long total = t.essenceLength / t.blockAlign;
        if (first >= total)
            return false;
        offset = t.essenceStart + first * t.blockAlign;
        // The last frame can be shorter than the others, as its end is cut to the samples present.
        size = (std::min(next, total) - first) * (long long)t.blockAlign;
        return true;
    }
    // Edit units of the track's own rate; a picture track runs at the clip rate.
    long long unit = frame;
    // Rescales the frame to the track's units: at 50/1 in a clip of 25/1, frame 10 is unit 20.
    // Rates are compared as written, so 50/2 and 25/1 take this way too and come out equal.
    if (t.editRate.num != mClipRate.num || t.editRate.den != mClipRate.den)
        unit = clampCount((long double)frame * t.editRate.num * mClipRate.den / ((long double)t.editRate.den * mClipRate.num));
    // A constant unit size needs no table, and it is preferred when entries exist as well. The
    // division rounds down, so a partial unit at the end is not served.
    if (t.essenceStart >= 0 && t.editUnitByteCount != 0) {
        const long long eubc = t.editUnitByteCount;
        if (unit >= t.essenceLength / eubc)
            return false;
        offset = t.essenceStart + unit * eubc;
        size = eubc;
        return true;
    }
    // Serves frame-wrapped pictures and clip-wrapped ones with index entries. A clip-wrapped track
    // without index data has no units and ends here for every frame.
    if (unit >= (long long)t.units.size())
        return false;
    offset = t.units[size_t(unit)].offset;
    size = t.units[size_t(unit)].size;
    return true;
}

bool MXFParser::playoutStartTimecode(long long& frames, unsigned& roundedBase, bool& drop) const
{
    // Without a timecode the three outputs are left as they were.
    if (!mHasTimecode)
        return false;
    frames = mTimecodeStart;
    roundedBase = mTimecodeBase;
    drop = mTimecodeDrop;
    return true;
}

} // namespace MediaLib
