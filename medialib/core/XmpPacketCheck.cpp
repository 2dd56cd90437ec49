/*
 * Measures the XMP packets of a file by size and element depth without building an XML tree.
 * xmpPacketsWithinLimits opens the file, and the caller's kind picks one of three walks: boxesOk,
 * chunksOk or scanOk. The box and chunk walks hand each packet to packetOk, while the scan gathers
 * its packets itself; both ways end in xmlNestingDepth. Reader supplies the bytes and checks each
 * range against the size taken at opening. A packet beyond a limit ends the walk with false.
 */
#include "XmpPacketCheck.h"

#include "PlatformFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace MediaLib {

namespace {

// Boxes, chunks and scan steps looked at before giving up on a file.
constexpr int kMaxSteps = 100000;
constexpr size_t kScanChunk = 1u << 20;

const uint8_t kXmpUuid[16] = {0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8,
                              0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC};

// Owns the descriptor and closes it on destruction, so it is passed by reference; a copy would
// close the same descriptor again.
class Reader {
public:
    explicit Reader(const std::string& path) : mFd(Platform::openRegularFile(path.c_str(), O_RDONLY))
    {
        struct stat st {};
        // Anything but a regular file is closed at once and leaves ok() false. The size is taken
        // once here, and later bounds rest on it.
        if (mFd >= 0 && ::fstat(mFd, &st) == 0 && S_ISREG(st.st_mode))
            mSize = uint64_t(st.st_size);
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
    uint64_t size() const { return mSize; }
    // Exactly n bytes at offset, or false.
    bool read(uint64_t offset, void* out, size_t n) const
    {
        // Written as a subtraction, since offset + n could overflow with sizes taken from the
        // file.
        if (offset > mSize || n > mSize - offset)
            return false;
        uint8_t* p = static_cast<uint8_t*>(out);
        while (n) {
            ssize_t got = ::pread(mFd, p, n, off_t(offset));
            if (got <= 0)
                return false;
            p += got;
            offset += uint64_t(got);
            n -= size_t(got);
        }
        return true;
    }

private:
    int mFd;
    uint64_t mSize = 0;
};

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t le32(const uint8_t* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

struct Limits {
    size_t maxSize;
    int maxDepth;
};

bool packetOk(const Reader& r, uint64_t offset, uint64_t size, const Limits& l)
{
    // The size is checked before the buffer is allocated. The extra byte keeps the buffer from
    // being empty for a packet of size 0, which has depth 0.
    if (size > l.maxSize)
        return false;
    std::vector<char> text(size_t(size) + 1);
    if (!r.read(offset, text.data(), size_t(size)))
        return false;
    return xmlNestingDepth(text.data(), size_t(size), l.maxDepth) <= l.maxDepth;
}

// Boxes from begin to end; descends into moov and udta, checks XMP_ below udta and the XMP
// uuid at the top.
bool boxesOk(const Reader& r, uint64_t begin, uint64_t end, int level, int& steps, const Limits& l)
{
    uint64_t at = begin;
    while (end - at >= 8) {
        // steps is shared by the nested calls, so the limit holds for the file as a whole; beyond
        // it the file is refused.
        if (++steps > kMaxSteps)
            return false;
        uint8_t h[16];
        if (!r.read(at, h, 8))
            return false;
        uint64_t size = be32(h);
        const uint32_t type = be32(h + 4);
        uint64_t header = 8;
        // A size of 1 means that 64 bits of size follow the type, and 0 means that the box runs to
        // the end of its parent.
        if (size == 1) {
            if (end - at < 16 || !r.read(at + 8, h + 8, 8))
                return false;
            size = uint64_t(be32(h + 8)) << 32 | be32(h + 12);
            header = 16;
        } else if (size == 0) {
            size = end - at;
        }
        if (size < header)
            return true; // no box structure from here on: nothing a handler reads either
        if (size > end - at)
            size = end - at; // cut short, as a recording that stopped early is
        // size is at least header here, also after the cut, because end - at covered the header;
        // bodySize cannot wrap below 0.
        const uint64_t body = at + header, bodySize = size - header;
        // level is 0 at the top, 1 inside moov and 2 inside udta, which bounds the recursion.
        if (level == 0 && type == 0x6D6F6F76 /* moov */) {
            if (!boxesOk(r, body, body + bodySize, 1, steps, l))
                return false;
        } else if (level == 1 && type == 0x75647461 /* udta */) {
            if (!boxesOk(r, body, body + bodySize, 2, steps, l))
                return false;
        } else if (level == 2 && type == 0x584D505F /* XMP_ */) {
            if (!packetOk(r, body, bodySize, l))
                return false;
        } else if (level == 0 && type == 0x75756964 /* uuid */ && bodySize >= 16) {
            uint8_t id[16];
            if (!r.read(body, id, 16))
                return false;
            if (std::memcmp(id, kXmpUuid, 16) == 0 && !packetOk(r, body + 16, bodySize - 16, l))
                return false;
        }
        at += size;
    }
    return true;
}

// RIFF lists one after another; the _PMX chunk of each is checked.
bool chunksOk(const Reader& r, const Limits& l)
{
    uint64_t at = 0;
    int steps = 0;
    while (r.size() - at >= 12) {
        uint8_t h[12];
        // Also the way out when an odd list ends with the file: at is then one past the size, the
        // subtraction above wraps, and read refuses the offset.
        if (!r.read(at, h, 12) || std::memcmp(h, "RIFF", 4) != 0)
            return true; // not RIFF (any more): nothing the chunk handler reads
        // The list size counts from after its own field, hence at + 8, and the chunks start behind
        // the 4-byte list type.
        const uint64_t listEnd = std::min<uint64_t>(r.size(), at + 8 + uint64_t(le32(h + 4)));
        uint64_t c = at + 12;
        // The pad byte can put c one past listEnd, so the order is tested before the subtraction.
        while (listEnd >= c && listEnd - c >= 8) {
            if (++steps > kMaxSteps)
                return false;
            uint8_t ch[8];
            if (!r.read(c, ch, 8))
                return false;
            const uint64_t size = std::min<uint64_t>(le32(ch + 4), listEnd - c - 8);
            if (std::memcmp(ch, "_PMX", 4) == 0 && !packetOk(r, c + 8, size, l))
                return false;
            // Chunks are padded to even length: a size of 5 advances by 8 + 5 + 1 = 14.
            c += 8 + size + (size & 1);
        }
        at = listEnd + (listEnd & 1);
    }
    return true;
}

// Wrapped packets anywhere in the file.
bool scanOk(const Reader& r, const Limits& l)
{
    static const char kBegin[] = "<?xpacket begin";
    static const char kEnd[] = "<?xpacket end";
    const size_t beginLen = sizeof kBegin - 1, endLen = sizeof kEnd - 1;
    std::vector<char> buf(kScanChunk + beginLen);
    uint64_t at = 0;
    while (at < r.size()) {
        const size_t n = size_t(std::min<uint64_t>(buf.size(), r.size() - at));
        if (!r.read(at, buf.data(), n))
            return false;
        const char* hit = nullptr;
        for (size_t i = 0; i + beginLen <= n; ++i)
            if (buf[i] == '<' && std::memcmp(&buf[i], kBegin, beginLen) == 0) {
                hit = &buf[i];
                break;
            }
        if (!hit) {
            if (n < buf.size())
                break;
            // The last beginLen bytes are read again, so a marker that lies across two reads is
            // found.
            at += n - beginLen;
            continue;
        }
        // Gather the packet up to its end marker (or the size limit).
        const uint64_t start = at + uint64_t(hit - buf.data());
        std::vector<char> packet;
        uint64_t p = start;
        bool ended = false;
        while (!ended && p < r.size()) {
            const size_t m = size_t(std::min<uint64_t>(kScanChunk, r.size() - p));
            const size_t old = packet.size();
            packet.resize(old + m);
            if (!r.read(p, packet.data() + old, m))
                return false;
            p += m;
            // Starts endLen bytes back, so an end marker split between two pieces is found.
            const size_t from = old > endLen ? old - endLen : 0;
            for (size_t i = from; i + endLen <= packet.size(); ++i)
                if (packet[i] == '<' && std::memcmp(&packet[i], kEnd, endLen) == 0) {
                    packet.resize(i + endLen);
                    ended = true;
                    break;
                }
            // Tested after each piece, so a packet without an end marker is not gathered much
            // beyond maxSize; if the file ends first, the rest of it counts as the packet.
            if (packet.size() > l.maxSize)
                return false;
        }
        if (xmlNestingDepth(packet.data(), packet.size(), l.maxDepth) > l.maxDepth)
            return false;
        at = start + packet.size();
    }
    return true;
}

} // namespace

// Keeps a counter instead of recursing, so deep nesting costs no stack. Self-closing elements are
// not counted: one element that holds just a self-closing one gives 1.
int xmlNestingDepth(const char* p, size_t n, int limit)
{
    int depth = 0, deepest = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (p[i] != '<')
            continue;
        const char c = p[i + 1];
        if (c == '/') {
            if (depth > 0)
                --depth;
        } else if (c != '?' && c != '!') {
            size_t j = i + 1;
            while (j < n && p[j] != '>')
                ++j;
            const bool selfClosing = j < n && p[j - 1] == '/';
            if (!selfClosing && ++depth > deepest) {
                deepest = depth;
                if (deepest > limit)
                    return deepest;
            }
            i = j;
        }
    }
    return deepest;
}

bool xmpPacketsWithinLimits(const std::string& path, XmpPacketKind kind, size_t maxSize, int maxDepth)
{
    Reader r(path);
    if (!r.ok())
        return false;
    const Limits l{maxSize, maxDepth};
    switch (kind) {
    case XmpPacketKind::Boxes: {
        int steps = 0;
        return boxesOk(r, 0, r.size(), 0, steps, l);
    }
    case XmpPacketKind::Chunks:
        return chunksOk(r, l);
    case XmpPacketKind::Scan:
        return scanOk(r, l);
    }
    return false;
}

} // namespace MediaLib
