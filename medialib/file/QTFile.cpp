/*
 * Loads the structure of a QuickTime movie: Movie::Init walks the top-level atoms to moov, reads
 * that atom whole into memory, then takes metadata and tracks from it through Atom views. A track
 * turns its edit list and sample tables into ordered maps keyed by where each run begins, so a
 * lookup finds the greatest key not above the wanted value. A track sample becomes a track time,
 * then a media time through the edits, then a display position, then a decode sample, and last a
 * file offset through the chunk and size runs. The moov buffer lives only while Movie::Init runs,
 * so nothing that outlives that call may keep a view into it.
 */
#include "QTFile.h"

#include "PlatformFiles.h"
#include "QTTracks.h"
#include "VynPrinter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace Vyn {
namespace QT {

namespace {

// Closes a descriptor when the scope ends.
struct FdGuard {
    // A negative value means there is nothing to close. Copying the guard would close the same
    // descriptor twice.
    int fd;
    ~FdGuard()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Computes value * mul / div in 128 bits so the product does not overflow before the division,
// truncates toward zero and saturates at the 64-bit limits. With a movie scale of 600 and a media
// scale of 24000, scaled(1001, 24000, 600) gives 40040. The divisor must not be zero; Track::Init
// checks both time scales before this is called with them.
int64_t scaled(__int128 value, int64_t mul, int64_t div)
{
    const __int128 r = value * mul / div;
    if (r > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (r < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return int64_t(r);
}

// The greatest key not above v, or end.
template <typename M>
typename M::const_iterator containing(const M& m, int64_t v)
{
    // upper_bound finds the first key above v, so the entry before it is the run that holds v.
    // With keys 0 and 100, v = 99 finds 0, v = 100 finds 100 and v = -1 finds end.
    auto it = m.upper_bound(v);
    if (it == m.begin())
        return m.end();
    return --it;
}

// Only these keys are kept by readMetadata; the others in the movie are skipped.
const char* const kMetadataKeys[] = {"com.apple.proapps.reel",  "com.apple.proapps.scene",
                                     "com.apple.proapps.angle", "com.apple.proapps.shot",
                                     "com.apple.proapps.logNote", "com.apple.proapps.isGood"};

// The name of a version-2 alias record's target (a Pascal string at byte 50), or empty.
std::string aliasTargetName(const uint8_t* record, uint64_t size)
{
    if (size < 51)
        return {};
    // The name must be non-empty, at most 63 bytes and wholly inside the record.
    const unsigned n = record[50];
    if (n == 0 || n > 63 || 51 + uint64_t(n) > size)
        return {};
    std::string name(reinterpret_cast<const char*>(record + 51), n);
    // The name gets appended to the movie's directory, so a separator or dot name could lead
    // elsewhere, and an embedded NUL would cut the path short once it is passed as a C string.
    if (name == "." || name == ".." || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return {};
    return name;
}

} // namespace

// ---- Atom

uint16_t Atom::be16(uint64_t o) const
{
    // A read past the atom's end yields 0, here and in the wider readers. Callers that must tell a
    // missing field from a zero one test has() first.
    if (!has(o, 2))
        return 0;
    return uint16_t((mStart[o] << 8) | mStart[o + 1]);
}

uint32_t Atom::be32(uint64_t o) const
{
    if (!has(o, 4))
        return 0;
    const uint8_t* p = mStart + o;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint64_t Atom::be64(uint64_t o) const
{
    if (!has(o, 8))
        return 0;
    return (uint64_t(be32(o)) << 32) | be32(o + 4);
}

// Builds a view of the atom at p, or an invalid one if it does not fit in avail. A 32-bit size of
// 1 means the real size is in bytes 8-15 and the header is 16 bytes long. The size counts the
// header and may not be smaller than it, so a size of 0 is refused and a valid atom always moves a
// walk forward.
Atom Atom::At(const uint8_t* p, uint64_t avail)
{
    if (!p || avail < 8)
        return Atom();
    const uint32_t size32 = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    uint64_t size = size32;
    unsigned header = 8;
    if (size32 == 1) {
        if (avail < 16)
            return Atom();
        size = 0;
        for (int i = 0; i < 8; ++i)
            size = (size << 8) | p[8 + i];
        header = 16;
    }
    if (size < header || size > avail)
        return Atom();
    return Atom(p, size, header);
}

Atom Atom::FindAtom(uint32_t type, const uint8_t* buffer, uint64_t length) { return FindAtom(type, buffer, 0, length); }

// Walks sibling atoms from pos. Length is the end position measured from buffer, not the bytes
// left after pos. A malformed atom ends the search, since the start of the next one can't be
// known.
Atom Atom::FindAtom(uint32_t type, const uint8_t* buffer, uint64_t pos, uint64_t length)
{
    while (pos < length) {
        Atom a = At(buffer + pos, length - pos);
        if (!a)
            return Atom();
        if (a.type() == type)
            return a;
        pos += a.size();
    }
    return Atom();
}

Atom Atom::FindNextChildOfType(uint32_t type) const { return FindNextChildOfType(type, Atom()); }

Atom Atom::FindNextChildOfType(uint32_t type, const Atom& after) const
{
    // A search in an invalid atom gives an invalid atom, so lookups can be chained and only the
    // last result tested.
    if (!valid())
        return Atom();
    uint64_t pos = mHeader;
    // The search resumes just past the given child, which must begin inside this atom.
    if (after.valid()) {
        if (after.start() < mStart || uint64_t(after.start() - mStart) >= mSize)
            return Atom();
        pos = uint64_t(after.start() - mStart) + after.size();
    }
    return FindAtom(type, mStart, pos, mSize);
}

std::wstring DataAtom::GetValue() const
{
    std::wstring out;
    const uint64_t n = valueSize();
    out.reserve(size_t(n));
    for (uint64_t i = 0; i < n; ++i)
        out.push_back(wchar_t(int8_t(value()[i])));
    return out;
}

// ---- Track

Track::~Track()
{
    // The edit, duration and size maps hold owning raw pointers, so whatever replaces or erases an
    // entry must delete the old value.
    clearEdits();
    for (auto& d : mDurations)
        delete d.second;
    for (auto& s : mSizeRuns)
        delete s.second;
    if (mDescriptor > 0)
        ::close(mDescriptor);
}

void Track::clearEdits()
{
    for (auto& e : mEdits)
        delete e.second;
    mEdits.clear();
}

// Static, so that Movie::readTracks can learn the handler subtype before choosing which track
// class to build. Field offsets count from the atom's start: byte 16 follows the 8-byte header,
// the version and flags, and the component type.
int Track::GetMediaType(const Atom& track, uint32_t& type)
{
    type = 0;
    Atom mdia = track.FindNextChildOfType(Fourcc("mdia"));
    Atom hdlr = mdia.FindNextChildOfType(Fourcc("hdlr"));
    if (!hdlr || !hdlr.has(16, 4))
        return EINVAL;
    type = hdlr.be32(16);
    return 0;
}

// The order matters: the time scales come first because SetEditList divides by the movie scale,
// and the edits must exist before SetSampleLayout, which may shift them. SetFilePath must choose
// the data file before OpenFile runs. Returns 0 or an errno-style code.
int Track::Init(const std::string& path, const Atom& movie, const Atom& track)
{
    Atom mvhd = movie.FindNextChildOfType(Fourcc("mvhd"));
    if (!mvhd || !mvhd.has(20, 8))
        return ENOENT;
    mMovieTimeScale = mvhd.s32(20);
    mMovieDuration = mvhd.be32(24);
    Atom mdia = track.FindNextChildOfType(Fourcc("mdia"));
    if (!mdia)
        return ENOENT;
    Atom mdhd = mdia.FindNextChildOfType(Fourcc("mdhd"));
    if (!mdhd || !mdhd.has(20, 8))
        return ENOENT;
    mMediaTimeScale = mdhd.s32(20);
    mMediaDuration = mdhd.be32(24);
    // Every time conversion divides by these.
    if (mMovieTimeScale <= 0 || mMediaTimeScale <= 0)
        return EINVAL;
    int r = SetEditList(track);
    if (r == 0)
        r = SetFilePath(path, mdia);
    if (r == 0)
        r = SetSampleLayout(mdia);
    if (r != 0)
        return r;
    if (mDescriptor < 0)
        return OpenFile();
    return 0;
}

int Track::OpenFile()
{
    if (mDescriptor >= 0)
        return 0;
    const int fd = Platform::openRegularFile(mDataPath.c_str(), O_RDONLY);
    if (fd < 0) {
        // Any negative descriptor counts as closed, so a later call tries again.
        mDescriptor = -2;
        return EINVAL;
    }
    // A length of 0 covers the whole file; the hint asks the kernel to drop its cached pages.
    // posix_fadvise returns its error code directly instead of setting errno, and an error here
    // fails the open.
    const int r = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    if (r != 0) {
        ::close(fd);
        mDescriptor = -2;
        return r;
    }
    mDescriptor = fd;
    return 0;
}

// Only the descriptor goes; the sample maps stay, so lookups still work and OpenFile can reopen
// the file.
void Track::CloseFile()
{
    if (mDescriptor >= 0)
        ::close(mDescriptor);
    mDescriptor = -2;
}

// Fills mEdits, keyed by track time in media time scale units. Segment lengths arrive in movie
// units and are converted, while the media times are already in media units.
int Track::SetEditList(const Atom& track)
{
    clearEdits();
    Atom elst = track.FindNextChildOfType(Fourcc("edts")).FindNextChildOfType(Fourcc("elst"));
    // Without a usable edit list the track plays straight from media time 0 at rate 1, and its
    // length comes from the track header.
    if (!elst || elst.s32(12) <= 0) {
        mEdits[0] = new MediaTimeRate{0, 1.0};
        Atom tkhd = track.FindNextChildOfType(Fourcc("tkhd"));
        if (!tkhd || !tkhd.has(28, 4))
            return ENOENT;
        mTrackDuration = scaled(tkhd.s32(28), mMediaTimeScale, mMovieTimeScale);
        return 0;
    }
    // The sum stays in movie units and is converted as a whole, so rounding does not build up from
    // edit to edit. With scales 600 and 24000, segments of 300 and 600 give keys 0 and 12000 and a
    // track duration of 36000.
    __int128 sum = 0;
    for (uint64_t off = 16; elst.has(off, 12); off += 12) {
        const int32_t segment = elst.s32(off);
        const int32_t mediaTime = elst.s32(off + 4);
        // The rate is 16.16 fixed point, so 0x00010000 is 1.0.
        const double rate = double(elst.be32(off + 8)) / 65536.0;
        const int64_t key = scaled(sum, mMediaTimeScale, mMovieTimeScale);
        // A segment of zero length, or one that rounds to nothing, leaves the next edit on the
        // same key. The later edit wins, and the earlier one is freed first.
        auto it = mEdits.find(key);
        if (it != mEdits.end()) {
            delete it->second;
            mEdits.erase(it);
        }
        mEdits[key] = new MediaTimeRate{mediaTime, rate};
        sum += segment;
    }
    mTrackDuration = scaled(sum, mMediaTimeScale, mMovieTimeScale);
    return 0;
}

// Chooses the file that holds the samples: the movie itself when there is no data handler, when
// the handler is 'cios', or when a reference is flagged as self-contained; otherwise a file named
// by an alias.
int Track::SetFilePath(const std::string& path, const Atom& media)
{
    Atom minf = media.FindNextChildOfType(Fourcc("minf"));
    if (!minf)
        return ENOENT;
    Atom hdlr = minf.FindNextChildOfType(Fourcc("hdlr"));
    if (!hdlr) {
        mDataPath = path;
        return 0;
    }
    if (!hdlr.has(12, 8) || hdlr.be32(12) != Fourcc("dhlr"))
        return EINVAL;
    const uint32_t subtype = hdlr.be32(16);
    if (subtype == Fourcc("cios")) {
        mDataPath = path;
        return 0;
    }
    // 'url ' is what most muxers other than QuickTime write; its references read the same way.
    if (subtype != Fourcc("alis") && subtype != Fourcc("url "))
        return EINVAL;
    Atom dinf = minf.FindNextChildOfType(Fourcc("dinf"));
    if (!dinf)
        return ENOENT;
    Atom dref = dinf.FindNextChildOfType(Fourcc("dref"));
    if (!dref)
        return ENOENT;
    const int32_t count = dref.s32(12);
    if (count <= 0)
        return 0;
    uint64_t off = 16;
    // The loop does not stop at the first match, so the last usable reference decides the path.
    for (int32_t i = 0; i < count && off < dref.size(); ++i) {
        Atom e = Atom::At(dref.start() + off, dref.size() - off);
        if (!e)
            break;
        off += e.size();
        // The lowest flag bit marks data that lies in the movie file itself.
        const bool self = e.has(11, 1) && (e.u8(11) & 1);
        if (e.type() == Fourcc("url ") || e.type() == Fourcc("alis")) {
            if (self) {
                mDataPath = path;
                continue;
            }
            if (e.type() != Fourcc("alis"))
                continue;
            // No alias service here: only a file of the alias's name beside the movie is taken.
            const std::string name = e.size() > 12 ? aliasTargetName(e.start() + 12, e.size() - 12) : std::string();
            if (name.empty())
                return ENOENT;
            const size_t slash = path.rfind('/');
            // The directory part keeps its slash: "/media/a.mov" with alias "b.mov" gives
            // "/media/b.mov". A movie path without a slash gives the bare name, relative to the
            // working directory.
            const std::string beside = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + name;
            struct stat st;
            if (::stat(beside.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                return ENOENT;
            mDataPath = beside;
        }
    }
    return 0;
}

// Builds the lookup maps in dependent steps. The time table gives the sample total and the
// dominant duration, the chunk table gives the contiguous runs, the size runs take their offsets
// from those, and the composition step divides by the dominant duration. A table that is too short
// for its own count returns EINVAL.
int Track::SetSampleLayout(const Atom& media)
{
    Atom stbl = media.FindNextChildOfType(Fourcc("minf")).FindNextChildOfType(Fourcc("stbl"));
    if (!stbl)
        return ENOENT;
    Atom stts = stbl.FindNextChildOfType(Fourcc("stts"));
    Atom stsc = stbl.FindNextChildOfType(Fourcc("stsc"));
    Atom stsz = stbl.FindNextChildOfType(Fourcc("stsz"));
    if (!stts || !stsc || !stsz || !stsz.has(12, 8))
        return EINVAL;
    const uint32_t sizeField = stsz.be32(12);
    const uint64_t stszCount = stsz.be32(16);
    // Counts the size entries the atom really has room for after its 20 leading bytes, whatever
    // its count field says: a 60-byte atom holds 10. The min keeps the unsigned subtraction from
    // wrapping.
    const uint64_t stszPresent = (stsz.size() - std::min<uint64_t>(stsz.size(), 20)) / 4;
    // A constant size that is already set is kept and overrides the table's sizes below. A table
    // with a single entry is treated as constant too.
    if (mConstantSampleSize == 0) {
        if (sizeField != 0)
            mConstantSampleSize = sizeField;
        else if (stszCount == 1 && stszPresent >= 1)
            mConstantSampleSize = stsz.be32(20);
    }
    Atom chunks = stbl.FindNextChildOfType(Fourcc("stco"));
    unsigned chunkEntry = 4;
    if (!chunks) {
        chunks = stbl.FindNextChildOfType(Fourcc("co64"));
        chunkEntry = 8;
    }
    if (!chunks || !chunks.has(12, 4))
        return EINVAL;
    const int64_t chunkCount = std::max<int32_t>(chunks.s32(12), 0);
    // Checking the whole table here lets chunkOffset read any index below chunkCount without a
    // test of its own.
    if (!chunks.has(16, uint64_t(chunkCount) * chunkEntry))
        return EINVAL;
    auto chunkOffset = [&](int64_t c) -> int64_t {
        const uint64_t o = 16 + uint64_t(c) * chunkEntry;
        return chunkEntry == 4 ? int64_t(chunks.be32(o)) : int64_t(chunks.be64(o));
    };

    // Time to sample.
    const int32_t sttsCount = stts.s32(12);
    if (sttsCount > 0) {
        if (!stts.has(16, uint64_t(sttsCount) * 8))
            return EINVAL;
        // Counts samples per duration, to find the one most samples share.
        std::map<int64_t, int64_t> tally;
        int64_t first = 0, time = 0;
        for (int32_t i = 0; i < sttsCount; ++i) {
            const int32_t count = stts.s32(16 + uint64_t(i) * 8);
            const int32_t duration = stts.s32(20 + uint64_t(i) * 8);
            if (count < 0 || duration < 0)
                return EINVAL;
            // An entry with a zero count or duration does not advance the time, so the next entry
            // lands on the same key and replaces it.
            auto it = mDurations.find(time);
            if (it != mDurations.end()) {
                delete it->second;
                mDurations.erase(it);
            }
            mDurations[time] = new SampleDuration{first, duration};
            tally[duration] += count;
            int64_t span = 0;
            if (__builtin_mul_overflow(int64_t(count), int64_t(duration), &span)
                || __builtin_add_overflow(time, span, &time))
                return EINVAL;
            first += count;
        }
        mTotalSamples = first;
        // The tally runs from short to long and only a greater count replaces the best, so a tie
        // goes to the shorter duration. With 100 samples of 1001 and one of 500, the result is
        // 1001.
        int64_t best = -1;
        for (auto& t : tally)
            if (t.second > best) {
                best = t.second;
                mDominantDuration = t.first;
            }
    }
    // Every conversion between samples and times divides by it.
    if (mDominantDuration <= 0)
        return EINVAL;

    // Chunk runs: one entry wherever the next chunk does not follow the previous one.
    const int32_t stscCount = stsc.s32(12);
    // g is the number of the next sample and h, below, the file position just past the previous
    // chunk. Chunks of ten 100-byte samples at 1000, 2000 and 5000 give two runs: sample 0 at 1000
    // and sample 20 at 5000, because the second chunk starts where the first ends.
    int64_t g = 0;
    if (stscCount > 0) {
        if (!stsc.has(16, uint64_t(stscCount) * 12))
            return EINVAL;
        // No accepted offset equals -1, so the first chunk always opens a run.
        int64_t h = -1;
        int64_t previousFirst = 0;
        for (int32_t k = 0; k < stscCount; ++k) {
            const int64_t firstChunk = stsc.be32(16 + uint64_t(k) * 12);
            const int64_t perChunk = stsc.be32(20 + uint64_t(k) * 12);
            // Chunk numbers count from 1 and must rise strictly, since each entry ends where the
            // next begins.
            if (firstChunk < 1 || firstChunk <= previousFirst)
                return EINVAL;
            previousFirst = firstChunk;
            if (firstChunk > chunkCount)
                continue;
            // An entry holds up to the chunk before the next entry's first, and the last one up to
            // the end of the table. With 10 chunks and entries starting at 1 and 5, they cover
            // indexes 0-3 and 4-9.
            int64_t end = chunkCount;
            if (k + 1 < stscCount)
                end = std::min<int64_t>(end, int64_t(stsc.be32(16 + uint64_t(k + 1) * 12)) - 1);
            for (int64_t c = firstChunk - 1; c < end; ++c) {
                int64_t a = chunkOffset(c);
                // This also refuses 64-bit offsets that turn negative when converted to a signed
                // value.
                if (a <= 0)
                    return EINVAL;
                if (a != h)
                    mChunkRuns[g] = a;
                if (mConstantSampleSize != 0) {
                    a += int64_t(mConstantSampleSize) * perChunk;
                    g += perChunk;
                } else if (perChunk > 0) {
                    if (sizeField != 0) {
                        a += int64_t(sizeField) * perChunk;
                    } else {
                        // The range is checked before the sizes are summed, because a read past
                        // the table would yield 0 and put the chunk's end in the wrong place.
                        if (uint64_t(g + perChunk) > std::min(stszCount, stszPresent))
                            return EINVAL;
                        for (int64_t s = g; s < g + perChunk; ++s)
                            a += stsz.be32(20 + uint64_t(s) * 4);
                    }
                    g += perChunk;
                }
                h = a;
            }
        }
    }
    // The chunks must hold at least as many samples as the time table counts.
    if (g < mTotalSamples)
        return EINVAL;

    // Size runs.
    const uint64_t n = sizeField != 0 ? 1 : stszCount;
    if (sizeField == 0 && (n > stszPresent || (mConstantSampleSize == 0 && n < uint64_t(mTotalSamples))))
        return EINVAL;
    // o follows the file offset of sample l. A new size run is opened only when the size changes,
    // not when a chunk run begins, so MediaSampleToFileOffset has to consult both maps.
    int64_t o = 0;
    uint32_t previous = 0;
    for (uint64_t l = 0; l < n; ++l) {
        const uint32_t size = mConstantSampleSize != 0 ? mConstantSampleSize
                              : sizeField != 0         ? sizeField
                                                       : stsz.be32(20 + l * 4);
        if (size == 0)
            return EINVAL;
        // A chunk run beginning at this sample sets the position afresh; otherwise the sample
        // follows the previous one directly.
        auto run = mChunkRuns.find(int64_t(l));
        if (run != mChunkRuns.end())
            o = run->second;
        if (l == 0 || size != previous)
            mSizeRuns[int64_t(l)] = new SizeOffset{size, o};
        mLargestSampleSize = std::max(mLargestSampleSize, size);
        o += size;
        previous = size;
    }

    // Composition.
    mGreatestDelta = mLeastDelta = mCompositionShift = 0;
    Atom cslg = stbl.FindNextChildOfType(Fourcc("cslg"));
    if (cslg) {
        // A nonzero version byte means the fields are 64 bits wide.
        if (cslg.u8(8) != 0) {
            mCompositionShift = int64_t(cslg.be64(12));
            mLeastDelta = int64_t(cslg.be64(20));
            mGreatestDelta = int64_t(cslg.be64(28));
        } else {
            mCompositionShift = cslg.s32(12);
            mLeastDelta = cslg.s32(16);
            mGreatestDelta = cslg.s32(20);
        }
    }
    Atom ctts = stbl.FindNextChildOfType(Fourcc("ctts"));
    if (ctts && ctts.s32(12) > 0) {
        const int32_t count = ctts.s32(12);
        if (!ctts.has(16, uint64_t(count) * 8))
            return EINVAL;
        int64_t first = 0;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t c = ctts.s32(16 + uint64_t(i) * 8);
            const int32_t offset = ctts.s32(20 + uint64_t(i) * 8);
            if (c < 0)
                return EINVAL;
            mCompositionOffsets[first] = offset;
            // Without a cslg atom the bounds come from the offsets themselves. They start from 0,
            // so the range always includes 0.
            if (!cslg) {
                mGreatestDelta = std::max<int64_t>(mGreatestDelta, offset);
                mLeastDelta = std::min<int64_t>(mLeastDelta, offset);
            }
            first += c;
        }
    }
    // The deltas bound the searches for a display sample; keep them ordered.
    if (mLeastDelta > mGreatestDelta)
        std::swap(mLeastDelta, mGreatestDelta);
    // Finds the earliest display time. Only the first sample of each run is tried, as the offset
    // is constant within a run and later samples show later. Decode times are taken as sample
    // number times dominant duration.
    int64_t earliest = -1;
    for (auto& c : mCompositionOffsets) {
        const int64_t t = scaled(c.first, mDominantDuration, 1) + c.second;
        if (earliest == -1 || t < earliest)
            earliest = t;
    }
    // A lone edit that starts before the earliest displayed sample would point at times with no
    // sample. With a dominant duration of 1000, a first offset of 2000 and media time 0, position
    // 0 would need sample -2. Moving the edit to 2000 and the first duration entry to time 2000,
    // sample 2, makes track sample 0 resolve to decode sample 0.
    if (mEdits.size() == 1 && mEdits.begin()->first == 0 && mEdits.begin()->second->mediaTime < earliest) {
        const int64_t shift = earliest - mEdits.begin()->second->mediaTime;
        mEdits.begin()->second->mediaTime = earliest;
        // Map keys can't be changed in place, so the entries go into a new map. The pointers move
        // with them and are not freed here.
        std::map<int64_t, SampleDuration*> moved;
        for (auto& d : mDurations) {
            d.second->firstSample += shift / mDominantDuration;
            moved[d.first + shift] = d.second;
        }
        mDurations.swap(moved);
    }

    // Key frames.
    Atom stss = stbl.FindNextChildOfType(Fourcc("stss"));
    mKeyFrames.clear();
    if (stss) {
        const int32_t count = stss.s32(12);
        if (count > 0) {
            if (!stss.has(16, uint64_t(count) * 4))
                return EINVAL;
            mKeyFrames.reserve(size_t(count));
            // The table counts from 1, the list from 0. The key frame searches below are binary,
            // so they rely on ascending order.
            for (int32_t i = 0; i < count; ++i)
                mKeyFrames.push_back(int64_t(stss.be32(16 + uint64_t(i) * 4)) - 1);
        }
    } else {
        // No table at all means each sample is a key frame. A table that is present but empty
        // leaves the key list empty and this flag unset.
        mAllSync = true;
    }
    return 0;
}

// Finds the edit covering track time t, its media time and the track time where it ends. An empty
// edit returns true with media time -1; false means that no edit starts at or before t.
bool Track::editAt(int64_t t, int64_t& mediaTime, int64_t& end) const
{
    auto it = containing(mEdits, t);
    if (it == mEdits.end())
        return false;
    auto next = std::next(it);
    end = next == mEdits.end() ? mTrackDuration : next->first;
    if (it->second->mediaTime == -1) {
        mediaTime = -1;
        return true;
    }
    // With an edit at 12000, media time 5000 and rate 1.0, t = 12500 gives 5500. At rate 0 the
    // media time stands still for the whole edit.
    mediaTime = int64_t(double(it->second->mediaTime) + double(t - it->first) * it->second->rate);
    return true;
}

// Returns -1 both for an empty edit and for a time that no edit covers. An empty edit sets
// remaining to 0; an uncovered time leaves it unwritten.
int64_t Track::TrackTimeToMediaTime(int64_t t, int64_t* remaining) const
{
    auto it = containing(mEdits, t);
    if (it == mEdits.end())
        return -1;
    if (it->second->mediaTime == -1) {
        if (remaining)
            *remaining = 0;
        return -1;
    }
    int64_t m = 0, end = 0;
    editAt(t, m, end);
    if (remaining)
        *remaining = end - t;
    return m;
}

// Track samples are counted in steps of the dominant duration, whatever the length of the media
// sample they fall on. An empty edit, an uncovered time or an overflow gives -1.
int64_t Track::TrackSampleToMediaSample(int64_t s) const
{
    int64_t t = 0, m = 0, end = 0;
    if (__builtin_mul_overflow(s, mDominantDuration, &t) || !editAt(t, m, end) || m == -1)
        return -1;
    return MediaTimeToMediaSample(m, true);
}

// Turns a media time into a display position through the duration runs, then into a decode sample.
// A time before the first run gives 0. With clamp set, a result past the end becomes the last
// sample; without it the caller sees the larger number.
int64_t Track::MediaTimeToMediaSample(int64_t m, bool clamp) const
{
    auto it = containing(mDurations, m);
    if (it == mDurations.end())
        return 0;
    const int64_t duration = it->second->duration;
    const int64_t x = it->second->firstSample + (duration > 0 ? (m - it->first) / duration : 0);
    int64_t i = findDisplay(x);
    if (i < 0)
        return -1;
    if (clamp && i >= mTotalSamples)
        i = mTotalSamples - 1;
    return i;
}

// Finds the decode sample i for which i + offset / D equals display position x, or -1 if there is
// none.
int64_t Track::findDisplay(int64_t x) const
{
    const int64_t D = mDominantDuration;
    // As i = x - offset / D, the greatest offset gives the lowest candidate and the least offset
    // the highest. With D = 1000 and offsets 1000, 3000, 0, 0 for samples 0-3, position 4 searches
    // 1 to 4; the run at sample 1 yields 4 - 3 = 1, which lies in that run and is the answer.
    const int64_t lo = std::max<int64_t>(x - mGreatestDelta / D, 0);
    const int64_t hi = x - mLeastDelta / D;
    if (lo > hi)
        return -1;
    if (mCompositionOffsets.empty())
        return x >= lo && x <= hi ? x : -1;
    // Before the first run every sample shows at its own position.
    const int64_t firstRun = mCompositionOffsets.begin()->first;
    if (x >= lo && x <= hi && x < firstRun)
        return x;
    // Within one run the display sample is the sample plus a constant: one candidate per run.
    auto it = containing(mCompositionOffsets, lo);
    // When lo lies before the first run, the scan begins with that run.
    if (it == mCompositionOffsets.end())
        it = mCompositionOffsets.begin();
    for (; it != mCompositionOffsets.end() && it->first <= hi; ++it) {
        auto next = std::next(it);
        const int64_t runEnd = next == mCompositionOffsets.end() ? std::numeric_limits<int64_t>::max() : next->first - 1;
        const int64_t candidate = x - it->second / D;
        // The candidate must lie in the run whose offset produced it; otherwise another offset
        // applies to that sample.
        if (candidate >= std::max(lo, it->first) && candidate <= std::min(hi, runEnd))
            return candidate;
    }
    return -1;
}

// The inverse of findDisplay. Samples before the first composition run show at their own position.
int64_t Track::DecodeSampleToDisplaySample(int64_t i) const
{
    auto it = containing(mCompositionOffsets, i);
    if (it == mCompositionOffsets.end())
        return i;
    return i + it->second / mDominantDuration;
}

int64_t Track::DisplaySampleToDecodeSample(int64_t x) const { return findDisplay(x); }

// Returns 0 when the track sample falls in an empty edit or has no media sample.
uint32_t Track::GetSampleSize(int64_t s) const
{
    const int64_t d = TrackSampleToMediaSample(s);
    if (d < 0)
        return 0;
    auto it = containing(mSizeRuns, d);
    return it == mSizeRuns.end() ? 0 : it->second->size;
}

// Returns the file offset of decode sample d, or -1. If asked, contiguous receives the number of
// samples from d to the end of its chunk run, which lie back to back in the file.
int64_t Track::MediaSampleToFileOffset(int64_t d, int64_t* contiguous) const
{
    auto chunk = containing(mChunkRuns, d);
    auto size = containing(mSizeRuns, d);
    if (d < 0 || chunk == mChunkRuns.end() || size == mSizeRuns.end())
        return -1;
    if (contiguous) {
        auto next = std::next(chunk);
        *contiguous = (next == mChunkRuns.end() ? mTotalSamples : next->first) - d;
    }
    const int64_t l = chunk->first, o = size->first;
    const int64_t unit = size->second->size;
    // Counts from whichever run starts later, as only from there are both size and position
    // regular. With a chunk run at sample 20, offset 5000, and a size run of 200-byte samples from
    // 25, offset 5500, sample 27 is at 5500 + 2 * 200 = 5900.
    if (l < o)
        return size->second->offset + unit * (d - o);
    return chunk->second + unit * (d - l);
}

int64_t Track::GetSampleOffset(int64_t s) const
{
    const int64_t d = TrackSampleToMediaSample(s);
    if (d < 0)
        return -1;
    return MediaSampleToFileOffset(d, nullptr);
}

// Counts how many samples from track sample s can be read in one piece: up to the end of the edit
// or of the chunk run, whichever comes first. With media sample 10, an edit ending at 40 and a
// chunk run ending at 20, the result is 10.
int64_t Track::TrackSampleToContiguousSampleCount(int64_t s) const
{
    int64_t t = 0, m = 0, e = 0;
    if (__builtin_mul_overflow(s, mDominantDuration, &t) || !editAt(t, m, e) || m == -1)
        return 0;
    const int64_t f = MediaTimeToMediaSample(m, true);
    if (f < 0)
        return 0;
    // Not clamped, so an edit that ends with the media gives one past the last sample; clamping
    // would drop that sample from the count.
    int64_t g = MediaTimeToMediaSample(m + e - t, false);
    if (g < 0)
        g = mTotalSamples;
    auto next = mChunkRuns.upper_bound(f);
    const int64_t r = next == mChunkRuns.end() ? mTotalSamples : next->first;
    return std::max<int64_t>(std::min(g, r) - f, 0);
}

// Takes a media sample and returns the first key frame strictly after it, or -1 if there is none.
int64_t Track::GetNextKeyFrame(int64_t d) const
{
    if (mAllSync)
        return d + 1 < mTotalSamples ? std::max<int64_t>(d + 1, 0) : -1;
    auto it = std::upper_bound(mKeyFrames.begin(), mKeyFrames.end(), d);
    return it == mKeyFrames.end() ? -1 : *it;
}

int64_t Track::GetPrecedingKeyFrame(int64_t d) const
{
    if (mAllSync)
        return std::max<int64_t>(d, 0);
    if (mKeyFrames.empty())
        return -1;
    // A sample before the first listed key frame falls back to the start of the media. This test
    // also guarantees that the search below has an entry to step back to.
    if (d < mKeyFrames.front())
        return 0;
    return *(std::upper_bound(mKeyFrames.begin(), mKeyFrames.end(), d) - 1);
}

// ---- Movie

Movie::~Movie()
{
    for (auto it = mAudio.rbegin(); it != mAudio.rend(); ++it)
        delete *it;
    for (auto it = mVideo.rbegin(); it != mVideo.rend(); ++it)
        delete *it;
    for (auto it = mTimeCode.rbegin(); it != mTimeCode.rend(); ++it)
        delete *it;
}

// Returns a movie the caller must delete, or null. If error is given, it receives 0 or an
// errno-style code. Deleting a half-built movie also frees the tracks it had already taken.
Movie* Movie::Create(const std::string& path, int* error)
{
    Movie* m = new (std::nothrow) Movie();
    if (!m) {
        if (error)
            *error = ENOMEM;
        return nullptr;
    }
    const int r = m->Init(path);
    if (error)
        *error = r;
    if (r != 0) {
        delete m;
        return nullptr;
    }
    return m;
}

int Movie::Init(const std::string& path)
{
    FdGuard file{Platform::openRegularFile(path.c_str(), O_RDONLY)};
    if (file.fd < 0)
        return errno;
    // Seeking to the end gives the size, and it fails on something that can't be seeked, such as a
    // pipe.
    const off_t end = ::lseek(file.fd, 0, SEEK_END);
    if (end < 0)
        return errno;
    const off_t start = ::lseek(file.fd, 0, SEEK_SET);
    if (start < 0)
        return errno;
    if (start != 0)
        return EINVAL;
    const uint64_t fileSize = uint64_t(end);
    if (fileSize < 8)
        return ENOENT;

    // Steps from one top-level atom to the next, using only the 8 or 16 header bytes, so large
    // media data is passed over without being read.
    uint64_t pos = 0;
    uint8_t head[512];
    uint64_t moovSize = 0;
    for (;;) {
        const size_t want = size_t(std::min<uint64_t>(sizeof head, fileSize - pos));
        const ssize_t got = ::pread(file.fd, head, want, off_t(pos));
        if (got < 0)
            return errno;
        if (got < 8)
            return EINVAL;
        const uint32_t size32 = (uint32_t(head[0]) << 24) | (uint32_t(head[1]) << 16) | (uint32_t(head[2]) << 8) | head[3];
        uint64_t size = size32;
        if (size32 == 1) {
            if (got < 16)
                return EPERM;
            size = 0;
            for (int i = 0; i < 8; ++i)
                size = (size << 8) | head[8 + i];
        }
        const uint32_t type = (uint32_t(head[4]) << 24) | (uint32_t(head[5]) << 16) | (uint32_t(head[6]) << 8) | head[7];
        // This comes before the size test below, so the size of moov gets its own check after the
        // loop.
        if (type == Fourcc("moov")) {
            moovSize = size;
            break;
        }
        // Comparing with the bytes left avoids an overflow in pos + size, and the minimum of 8
        // keeps the walk moving.
        if (size < 8 || size > fileSize - pos)
            return EPERM;
        pos += size;
        // No room is left for another header, so the file has no moov. The subtraction can't wrap
        // because files under 8 bytes were turned away above.
        if (pos > fileSize - 8)
            return ENOENT;
    }
    // The limit is applied before the allocation, as the size comes straight from the file.
    if (moovSize < 8 || moovSize > kMaxMovieAtom)
        return EINVAL;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size_t(moovSize)]);
    if (!buffer)
        return ENOMEM;
    uint64_t done = 0;
    // pread may return less than asked, so reading goes on until the atom is complete.
    while (done < moovSize) {
        const ssize_t got = ::pread(file.fd, buffer.get() + done, size_t(moovSize - done), off_t(pos + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return EINVAL; // a short movie read is a failed read
        done += uint64_t(got);
    }
    Atom moov = Atom::At(buffer.get(), moovSize);
    if (!moov)
        return EINVAL;
    // Missing metadata does not fail the movie, but a track that can't be built does.
    readMetadata(moov);
    const int r = readTracks(path, moov);
    if (r != 0)
        return r;
    mPath = path;
    return 0;
}

// Pairs the names in 'keys' with the values in 'ilst'. A value's atom type is the 1-based position
// of its name, so the third key has its value in the item of type 3.
void Movie::readMetadata(const Atom& moov)
{
    Atom meta = moov.FindNextChildOfType(Fourcc("meta"));
    Atom keys = meta.FindNextChildOfType(Fourcc("keys"));
    Atom ilst = meta.FindNextChildOfType(Fourcc("ilst"));
    if (!keys || !ilst)
        return;
    const int32_t count = keys.s32(12);
    uint64_t off = 16;
    for (int32_t i = 0; i < count; ++i) {
        // An entry below 8 bytes or past the atom ends the key list.
        if (!keys.has(off, 8))
            break;
        const uint32_t size = keys.be32(off);
        if (size < 8 || !keys.has(off, size))
            break;
        const uint32_t ns = keys.be32(off + 4);
        const std::string key(reinterpret_cast<const char*>(keys.start() + off + 8), size - 8);
        // Advances before any filter, so skipped keys still count toward the position of later
        // ones. An entry's size includes its 8 leading bytes.
        off += size;
        if (ns != Fourcc("mdta"))
            continue;
        bool known = false;
        for (const char* k : kMetadataKeys)
            known = known || key == k;
        if (!known)
            continue;
        Atom item = ilst.FindNextChildOfType(uint32_t(i) + 1);
        DataAtom data(item.FindNextChildOfType(Fourcc("data")));
        if (!data.valid())
            continue;
        // This value is a big-endian number rather than text, and is stored as TRUE for anything
        // but 0.
        if (key == "com.apple.proapps.isGood") {
            if (data.valueSize() < 4)
                continue;
            const uint8_t* v = data.value();
            const uint32_t word = (uint32_t(v[0]) << 24) | (uint32_t(v[1]) << 16) | (uint32_t(v[2]) << 8) | v[3];
            mMetadata[key] = word != 0 ? L"TRUE" : L"FALSE";
        } else {
            mMetadata[key] = data.GetValue();
        }
    }
}

// Builds one track object per known trak and hands it to the movie, which deletes it later. The
// first failure ends the scan and fails the movie; tracks already stored are freed by the
// destructor.
int Movie::readTracks(const std::string& path, const Atom& moov)
{
    for (Atom trak = moov.FindNextChildOfType(Fourcc("trak")); trak;
         trak = moov.FindNextChildOfType(Fourcc("trak"), trak)) {
        uint32_t type = 0;
        const int r = Track::GetMediaType(trak, type);
        if (r != 0)
            return r;
        if (type == Fourcc("vide")) {
            VideoTrack* t = VideoTrack::Create(path, moov, trak);
            if (!t)
                return EINVAL;
            mVideo.push_back(t);
        } else if (type == Fourcc("soun")) {
            AudioTrack* t = AudioTrack::Create(path, moov, trak);
            if (!t)
                return EINVAL;
            mAudio.push_back(t);
        } else if (type == Fourcc("tmcd")) {
            TimeCodeTrack* t = TimeCodeTrack::Create(path, moov, trak);
            if (!t)
                return EINVAL;
            mTimeCode.push_back(t);
        } else {
            // Other handler types are reported and skipped, so they don't keep the movie from
            // opening.
            std::fprintf(stderr, "skipping track type %s\n", Vyn::Util::Printer::Fcc(int(type)));
        }
    }
    return 0;
}

// Tracks that are already open are left as they are. The first failure is returned at once, and
// the tracks opened before it stay open until CloseFile or destruction.
int Movie::OpenFile()
{
    for (Track* t : mAudio)
        if (int r = t->OpenFile())
            return r;
    for (Track* t : mVideo)
        if (int r = t->OpenFile())
            return r;
    for (Track* t : mTimeCode)
        if (int r = t->OpenFile())
            return r;
    return 0;
}

void Movie::CloseFile()
{
    for (Track* t : mAudio)
        t->CloseFile();
    for (Track* t : mVideo)
        t->CloseFile();
    for (Track* t : mTimeCode)
        t->CloseFile();
}

// Ignores its arguments and reports that the operation is not supported.
int Movie::SetTimecode(int, int, int, int, bool, long, long) { return ENOTSUP; }

} // namespace QT
} // namespace Vyn
