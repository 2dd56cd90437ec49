/*
 * Writes an AVI file front to back through one running position, mPos, then goes back at close to
 * fill in what was unknown at the start. open lays down provisional sizes and empty super indexes.
 * write_frame appends a chunk or a repeat, notes it in the stream's in-memory index, and flushes
 * indexes or starts a new segment as limits are reached. close writes the remaining indexes and
 * patches sizes, super indexes and stream headers in place, at offsets that rest on the exact
 * layout open produced. A failed write does not stop this flow.
 */
#include "AVIFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t fcc(const char (&c)[5])
{
    return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 | uint32_t(uint8_t(c[3])) << 24;
}
// memcpy allows unaligned targets, such as the 8-byte base at offset 20 of an index. Bytes land in
// host order, which is the file's order on a little-endian host.
void set32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void set64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }
void set16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
uint32_t get32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint64_t get64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Two ASCII digits with the tens in the low byte, so they come first in the file. Only the last
// two digits count: 100 gives "00".
uint32_t twoDigits(unsigned stream)
{
    return uint32_t('0' + (stream / 10) % 10) | uint32_t('0' + stream % 10) << 8;
}

// Page-aligned scratch memory, freed at scope exit. data is null when the allocation fails, so
// users must test it; n should be a multiple of 4096 for aligned_alloc.
struct AlignedBlock {
    explicit AlignedBlock(size_t n) : size(n) { data = static_cast<uint8_t*>(std::aligned_alloc(4096, n)); }
    ~AlignedBlock() { std::free(data); }
    uint8_t* data;
    size_t size;
};

} // namespace

StreamInfo::StreamInfo()
{
    set32(strh, fcc("strh"));
    set32(strh + 4, 56);
}
// at counts from the end of the 8-byte chunk header, so Length (32) is byte 40 of strh.
uint32_t StreamInfo::field(unsigned at) const { return get32(strh + 8 + at); }
void StreamInfo::setField(unsigned at, uint32_t v) { set32(strh + 8 + at, v); }

VideoStreamInfo::VideoStreamInfo(const tagVIDEOINFOHEADER* info)
{
    std::memcpy(&mInfo, info, sizeof mInfo);
    setField(Type, fcc("vids"));
    setField(Handler, mInfo.bmiHeader.biCompression);
    // AvgTimePerFrame is in 100 ns units, and each band absorbs its rounding to give an exact
    // ratio. 24000/1001 frames per second is 417083.3 units, so 417083 falls in the first band.
    // The bands do not overlap, so at most one matches.
    struct Band {
        uint64_t lo, hi;
        uint32_t rate, scale;
    } const bands[] = {{417082, 417084, 24000, 1001}, {416666, 416668, 24, 1},      {399999, 400001, 25, 1},
                       {333666, 333668, 30000, 1001}, {333332, 333334, 30, 1},      {199999, 200001, 50, 1},
                       {166832, 166834, 60000, 1001}, {166666, 166668, 60, 1}};
    for (const Band& b : bands)
        if (mInfo.AvgTimePerFrame >= b.lo && mInfo.AvgTimePerFrame <= b.hi) {
            setField(Rate, b.rate);
            setField(Scale, b.scale);
        }
    setField(SampleSize, mInfo.bmiHeader.biSizeImage);
    // Rounded up to whole pages: 4097 bytes become 8192.
    setField(SuggestedBuffer, (mInfo.bmiHeader.biSizeImage + 4095) / 4096 * 4096);
    setField(Quality, mInfo.bmiHeader.biWidth > 1000 ? 9800 : 9000);
}

AudioStreamInfo::AudioStreamInfo(const WAVEFORMATEX* format)
{
    // The caller's structure must have 40 readable bytes for the extensible tag and 18 for any
    // other.
    if (format->wFormatTag == kWaveFormatExtensible) {
        std::memcpy(mFormat, format, 40);
        mSize = 40;
    } else {
        std::memcpy(mFormat, format, 18);
        mSize = 18;
    }
    setField(Type, fcc("auds"));
    setField(Scale, 1);
    setField(Rate, format->nSamplesPerSec);
    setField(SampleSize, format->nBlockAlign);
    // One second of audio to start with; write_frame raises it when a larger chunk arrives.
    setField(SuggestedBuffer, format->nAvgBytesPerSec);
}

AVIFile::AVIFile() { mStreams.reserve(2); }

AVIFile::AVIFile(const char* path, std::vector<const StreamInfo*>& streams) : AVIFile() { open(path, streams); }

AVIFile::~AVIFile()
{
    // Sizes and final indexes reach the file only through close, so an open file is finished here.
    if (opened())
        close();
}

// pwrite may accept only part of the data, so the loop continues from where it stopped. EINTR is
// retried, a return of 0 is recorded as ENOSPC, and a later error never replaces the first. mPos
// is untouched, which lets close patch earlier bytes.
bool AVIFile::putAt(uint64_t position, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size) {
        ssize_t n = ::pwrite(mFd, p, size, off_t(position));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (!mError)
                mError = n < 0 ? errno : ENOSPC;
            return false;
        }
        p += n;
        size -= size_t(n);
        position += uint64_t(n);
    }
    return true;
}

bool AVIFile::put(const void* data, size_t size)
{
    const bool ok = putAt(mPos, data, size);
    // The position advances even after a failed write, so offsets computed from it keep to the
    // planned layout.
    mPos += size;
    return ok;
}

unsigned AVIFile::calc_padding(unsigned long long position, unsigned extra)
{
    if ((position + extra) % 4096 == 0)
        return 0;
    // The payload is at least 2040 bytes; a smaller gap gets one more page. At position 4000 with
    // extra 12 the gap is 76, so p becomes 4172, and 4000 + 8 + 4172 + 12 = 8192.
    unsigned p = unsigned((4096 - (position + 8 + extra) % 4096) % 4096);
    while (p < 2040)
        p += 4096;
    return p;
}

void AVIFile::padJunk(unsigned extra)
{
    const unsigned p = calc_padding(mPos, extra);
    if (!p)
        return;
    std::vector<uint8_t> junk(8 + p, 0);
    set32(junk.data(), fcc("JUNK"));
    set32(junk.data() + 4, p);
    put(junk.data(), junk.size());
}

uint32_t AVIFile::open(const char* path, std::vector<const StreamInfo*>& streams)
{
    if (opened())
        close();
    reset();
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
    if (fd < 0)
        return kFail;
    mFd = fd;
    mPos = 0;
    mError = 0;
    put32(fcc("RIFF"));
    // A provisional size that covers just the form type; close writes the real one.
    put32(4);
    put32(fcc("AVI "));
    const StreamInfo* video = nullptr;
    uint32_t suggested = 0;
    uint64_t S = 0;
    for (const StreamInfo* s : streams) {
        if (!video && s->kind() == StreamInfo::Video)
            video = s;
        suggested = std::max(suggested, s->field(StreamInfo::SuggestedBuffer));
        // 65620 is 12 bytes of LIST strl header, 64 of strh, 8 of strf header and 65536 of index.
        // The list's own size field leaves out its first 8 bytes, hence 65612 below.
        S += s->format_size() + 65620;
    }
    // The header list's size goes out before its streams, so its end is computed ahead: RIFF 12,
    // LIST hdrl 12, avih 64, then S. The padding found here must match what padJunk(12) writes
    // after the loop, because that JUNK chunk is counted in the list.
    const uint64_t contentEnd = 12 + 12 + 64 + S;
    const unsigned junk = calc_padding(contentEnd, 12);
    const uint64_t hdrlSize = 4 + 64 + S + (junk ? 8 + junk : 0);
    put32(fcc("LIST"));
    put32(uint32_t(hdrlSize));
    put32(fcc("hdrl"));
    const auto* vinfo = video ? &static_cast<const VideoStreamInfo*>(video)->info() : nullptr;
    // Entry 6, the total frame count, stays 0 until close patches it at file offset 12 + 12 + 6 *
    // 4 = 48.
    uint32_t avih[16] = {fcc("avih"), 56};
    avih[2] = vinfo ? uint32_t(vinfo->AvgTimePerFrame / 10) : 0;
    avih[3] = vinfo ? vinfo->dwBitRate : 0;
    avih[4] = 4096;
    avih[5] = 0x10;
    avih[8] = uint32_t(streams.size());
    avih[9] = suggested;
    avih[10] = vinfo ? uint32_t(vinfo->bmiHeader.biWidth) : 0;
    avih[11] = vinfo ? uint32_t(std::abs(vinfo->bmiHeader.biHeight)) : 0;
    put(avih, sizeof avih);
    // Decided once by the first video stream, but it governs the chunks of every stream in the
    // file.
    mAligned = video && video->field(StreamInfo::Handler) != fcc("MJPG");
    for (unsigned i = 0; i < streams.size(); ++i) {
        const StreamInfo* s = streams[i];
        put32(fcc("LIST"));
        put32(s->format_size() + 65612);
        put32(fcc("strl"));
        put(s->strh, 64);
        put32(fcc("strf"));
        put32(s->format_size());
        put(s->stream_format(), s->format_size());
        StreamContext c;
        // A private copy, because write_frame updates Length and SuggestedBuffer in it while the
        // caller's object stays const.
        c.info.reset(s->duplicate());
        const uint32_t kindCode = s->kind() == StreamInfo::Video ? (uint32_t('d') << 16 | uint32_t('b') << 24)
                                  : s->kind() == StreamInfo::Audio ? (uint32_t('w') << 16 | uint32_t('b') << 24)
                                                                   : (uint32_t('u') << 16 | uint32_t('n') << 24);
        // Stream 0 as video gives "00db", stream 1 as audio "01wb".
        c.chunkId = twoDigits(i) | kindCode;
        // Both index images are complete chunks: entry size in 32-bit words at byte 8, used count
        // at 12, chunk id at 16, entries from 32. Super entries take 16 bytes; standard ones take
        // 8 and are relative to the 64-bit base at 20.
        c.super.assign(kIndexSize, 0);
        set32(c.super.data(), fcc("indx"));
        set32(c.super.data() + 4, kIndexSize - 8);
        set16(c.super.data() + 8, 4);
        set32(c.super.data() + 16, c.chunkId);
        c.standard.assign(kIndexSize, 0);
        set32(c.standard.data(), uint32_t('i') | uint32_t('x') << 8 | twoDigits(i) << 16);
        set32(c.standard.data() + 4, kIndexSize - 8);
        set16(c.standard.data() + 8, 2);
        c.standard[11] = 1;
        set32(c.standard.data() + 16, c.chunkId);
        c.superPosition = mPos;
        put(c.super.data(), kIndexSize);
        mStreams.push_back(std::move(c));
    }
    // Leaves room for the 12-byte LIST movi header, so the first chunk starts on a page. The
    // segment's movi value is the position just past that header.
    padJunk(12);
    mSegments.push_back({0, mPos + 12});
    put32(fcc("LIST"));
    put32(4);
    put32(fcc("movi"));
    return 0;
}

// Clears per-file state only. Segment size, the hole setting and the latched error survive, so
// error() can still be read after close.
void AVIFile::reset()
{
    mStreams.clear();
    mLegacy.clear();
    mSegments.clear();
    mLegacyPosition = 0;
    mCollectingLegacy = true;
    mAligned = false;
}

const StreamInfo* AVIFile::strm_info(unsigned stream) const
{
    // The object belongs to this file and is destroyed by close or a new open.
    return stream < mStreams.size() ? mStreams[stream].info.get() : nullptr;
}

uint32_t AVIFile::drop_frame(unsigned stream)
{
    if (stream >= mStreams.size() || mStreams[stream].info->kind() != StreamInfo::Video)
        return kFail;
    const StreamContext& s = mStreams[stream];
    // Both counts at zero mean the stream has no earlier chunk to repeat.
    if (get32(s.super.data() + 12) == 0 && get32(s.standard.data() + 12) == 0)
        return kFail;
    return write_frame(stream, nullptr, 0, true);
}

void AVIFile::flushStandard(StreamContext& s)
{
    const uint64_t Q = mPos;
    put(s.standard.data(), kIndexSize);
    padJunk(0);
    // The slot's duration at byte 12 is not set here, because write_frame has already summed it
    // there.
    const uint32_t used = get32(s.super.data() + 12);
    uint8_t* e = s.super.data() + 32 + 16 * used;
    set64(e, Q);
    set32(e + 8, kIndexSize);
    set32(s.super.data() + 12, used + 1);
    set32(s.standard.data() + 12, 0);
    // The next entry may repeat the last chunk, so the new base must not lie beyond it; such a
    // repeat gets offset 8.
    set64(s.standard.data() + 20, s.lastChunkPosition);
}

void AVIFile::writeLegacy()
{
    // close needs this position to end the first segment's movi list before idx1.
    mLegacyPosition = mPos;
    put32(fcc("idx1"));
    put32(uint32_t(16 * mLegacy.size()));
    if (!mLegacy.empty())
        put(mLegacy.data(), 16 * mLegacy.size());
    uint8_t tag[28] = {};
    set32(tag, fcc("Vyn "));
    set32(tag + 4, 20);
    std::memcpy(tag + 8, "Vyn AVI Writer v1.0", 20);
    put(tag, sizeof tag);
    padJunk(0);
    mCollectingLegacy = false;
    mLegacy.clear();
    mLegacy.shrink_to_fit();
}

uint32_t AVIFile::write_frame(unsigned stream, const void* data, unsigned n, bool key)
{
    if (!opened() || stream >= mStreams.size())
        return kFail;
    StreamContext& s = mStreams[stream];
    const uint32_t superUsed = get32(s.super.data() + 12);
    if (superUsed >= kSuperEntries)
        return kFail;
    // Length in stream units: samples for audio, one frame for video, 0 otherwise. 4096 bytes with
    // a block size of 4 count as 1024.
    uint32_t u = 0;
    if (s.info->kind() == StreamInfo::Audio) {
        const uint16_t b = static_cast<AudioStreamInfo*>(s.info.get())->blockAlign();
        u = b ? n / b : 0;
    } else if (s.info->kind() == StreamInfo::Video)
        u = 1;
    const uint64_t base = get64(s.standard.data() + 20);
    const uint32_t stdUsed = get32(s.standard.data() + 12);
    uint8_t* entry = s.standard.data() + 32 + 8 * stdUsed;
    if (!data) {
        if (s.info->kind() == StreamInfo::Video && stdUsed == 0 && superUsed == 0)
            return kFail;
        s.info->setField(StreamInfo::Length, s.info->field(StreamInfo::Length) + u);
        // A repeat writes no payload; its entry points at the previous chunk again.
        set32(entry, uint32_t(s.lastChunkPosition - base + 8));
        set32(entry + 4, s.lastChunkSize);
    } else {
        s.info->setField(StreamInfo::Length, s.info->field(StreamInfo::Length) + u);
        uint64_t header = 0;
        const uint32_t hdr[2] = {s.chunkId, n};
        if (mAligned && (reinterpret_cast<uintptr_t>(data) % 4096) == 0) {
            padJunk(0);
            const uint64_t P = mPos;
            AlignedBlock block(8192);
            if (!block.data)
                return kFail;
            // Page P holds a JUNK chunk of 8 + 4080 bytes and, in its last 8 bytes, the frame's
            // chunk header, so the payload begins exactly at P + 4096.
            std::memset(block.data, 0, 4096);
            set32(block.data, fcc("JUNK"));
            set32(block.data + 4, 4080);
            std::memcpy(block.data + 4088, hdr, 8);
            putAt(P, block.data, 4096);
            const uint64_t whole = uint64_t(n) / 4096 * 4096;
            if (whole && !mPayloadHoles)
                putAt(P + 4096, data, whole);
            uint64_t tail = 0;
            const unsigned rest = unsigned(n - whole);
            if (rest) {
                // The remainder is padded to even length and followed by JUNK up to a page end.
                // For n = 10000, whole is 8192, rest 1808, and the JUNK payload 4096 - 1808 - 8 =
                // 2280. Above 4088 the JUNK header no longer fits the page, so a second one is
                // used.
                const unsigned t = (rest + 1) & ~1u;
                std::memset(block.data, 0, 8192);
                std::memcpy(block.data, static_cast<const uint8_t*>(data) + whole, rest);
                set32(block.data + t, fcc("JUNK"));
                tail = t <= 4088 ? 4096 : 8192;
                set32(block.data + t + 4, uint32_t(tail - t - 8));
                putAt(P + 4096 + whole, block.data, tail);
            }
            mPos = P + 4096 + whole + tail;
            header = P + 4088;
        } else {
            header = mPos;
            put(hdr, 8);
            put(data, n);
            if (n & 1) {
                const uint8_t z = 0;
                put(&z, 1);
            }
            if (mAligned)
                padJunk(0);
        }
        s.info->setField(StreamInfo::SuggestedBuffer, std::max(s.info->field(StreamInfo::SuggestedBuffer), n));
        // In a standard index the high bit of the size marks a chunk that is not a key frame.
        const uint32_t sizeValue = key ? n : (n | 0x80000000u);
        set32(entry, uint32_t(header - base + 8));
        set32(entry + 4, sizeValue);
        s.lastChunkPosition = header;
        s.lastChunkSize = sizeValue;
    }
    set32(s.standard.data() + 12, stdUsed + 1);
    uint8_t* superEntry = s.super.data() + 32 + 16 * superUsed;
    set32(superEntry + 12, get32(superEntry + 12) + u);
    if (mCollectingLegacy) {
        if (data) {
            // Offsets from the 'movi' list type, as readers take them.
            const uint64_t movi = mSegments.front().movi - 4;
            s.lastLegacy = {s.chunkId, key ? 0x10u : 0u, uint32_t(s.lastChunkPosition - movi), n};
            s.hasLegacy = true;
        }
        if (s.hasLegacy)
            mLegacy.push_back(s.lastLegacy);
    }
    // The limit is tested after the chunk is written, so a segment runs past it by that chunk and
    // the closing indexes.
    const uint64_t L = mPos - mSegments.back().riff;
    if (L <= mSegmentSize) {
        for (StreamContext& c : mStreams)
            if (get32(c.standard.data() + 12) >= kStandardEntries)
                flushStandard(c);
    } else {
        // All streams are flushed, full or not, so that each standard index lies in the same
        // segment as the chunks it lists.
        for (StreamContext& c : mStreams)
            flushStandard(c);
        if (mCollectingLegacy)
            writeLegacy();
        const uint64_t R = mPos;
        put32(fcc("RIFF"));
        put32(4);
        put32(fcc("AVIX"));
        padJunk(12);
        mSegments.push_back({R, mPos + 12});
        put32(fcc("LIST"));
        put32(4);
        put32(fcc("movi"));
    }
    return 0;
}

uint32_t AVIFile::close()
{
    if (!opened())
        return kFail;
    for (StreamContext& c : mStreams) {
        const uint64_t Q = mPos;
        put(c.standard.data(), kIndexSize);
        padJunk(0);
        const uint32_t used = get32(c.super.data() + 12);
        // (65536 - 32) / 16 = 4094 entries fit in a super index.
        if (used < 4094) {
            uint8_t* e = c.super.data() + 32 + 16 * used;
            set64(e, Q);
            set32(e + 8, kIndexSize);
            set32(c.super.data() + 12, used + 1);
        }
    }
    if (mCollectingLegacy)
        writeLegacy();
    const uint64_t E = mPos;
    for (size_t k = 0; k < mSegments.size(); ++k) {
        const uint64_t N = k + 1 < mSegments.size() ? mSegments[k + 1].riff : E;
        const uint32_t riffSize = uint32_t(N - mSegments[k].riff - 8);
        putAt(mSegments[k].riff + 4, &riffSize, 4);
        // Only the first segment holds idx1, and its movi list stops there; later lists run to the
        // segment's end.
        const uint64_t end = mLegacyPosition > mSegments[k].movi && mLegacyPosition < N ? mLegacyPosition : N;
        const uint32_t moviSize = uint32_t(end - mSegments[k].movi + 4);
        putAt(mSegments[k].movi - 8, &moviSize, 4);
    }
    for (StreamContext& c : mStreams)
        putAt(c.superPosition, c.super.data(), kIndexSize);
    for (StreamContext& c : mStreams)
        if (c.info->kind() == StreamInfo::Video) {
            const uint32_t length = c.info->field(StreamInfo::Length);
            putAt(48, &length, 4);
            break;
        }
    // The first strh is at 12 + 12 + 64 + 12 = 100. Each step passes strh, the strf header and
    // format, then 65548 bytes: the index and the next LIST strl header.
    uint64_t at = 100;
    for (StreamContext& c : mStreams) {
        putAt(at, c.info->strh, 64);
        at += 64 + c.info->format_size() + 8 + 65548;
    }
    if (::close(mFd) != 0 && !mError)
        mError = errno;
    mFd = -1;
    reset();
    return 0;
}
