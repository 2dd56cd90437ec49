/*
 * Parses the QuickTime atom tree into track records and turns sample queries into file offsets,
 * sizes, times and reads. Control runs from openFile through the parseAtom methods down to
 * parseSampleEntry; each level hands its children's byte ranges to the next. Only table positions
 * and small headers are kept, so later queries go back through mBuffer, which has to live as long
 * as the tables pointing at it. Time queries map a time through the edit list and time-to-sample
 * table to a sample number; the Directly methods start from that number and use the chunk and size
 * tables. Parsing depends on atom order: the handler sets the track kind before the sample tables
 * are interpreted.
 */
#include "QTMovieReader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace VynQTMovie {

namespace {

// Being noreturn, this lets a value-returning method such as getMediaTimeScale end in a call to it
// without a return statement.
[[noreturn]] void fail(const char* text) { throw std::invalid_argument(text); }

// Marks a field as not read yet. Zero cannot serve, since a constantSize of 0 already means that
// sizes are listed per sample.
constexpr uint32_t kUnset = 0xFFFFFFFFu;

// Calls f(type, dataStart, end) for each child in [start, end); ends at a header of size 0.
template <typename F>
void walk(QTMovieReaderBuffer& b, long long start, long long end, F f)
{
    long long pos = start;
    // A child needs at least its 8-byte header, so up to 7 trailing bytes in the parent are
    // ignored.
    while (pos + 8 <= end) {
        unsigned type = 0;
        long long data = 0, childEnd = 0;
        ReadAtomHeader(b, pos, type, data, childEnd);
        if (childEnd == 0)
            return;
        // The callback gets an end cut to the parent's, so a child claiming to be longer cannot
        // make its parser read past the parent. The step to the next child uses the uncut end,
        // which then finishes the loop.
        f(type, data, std::min(childEnd, end));
        pos = childEnd;
    }
}

// A table of count entries of size bytes from start must lie inside the atom.
int tableCount(uint32_t count, long long start, long long end, unsigned size)
{
    // The count is tested first so that it fits the int the tables take and the 64-bit product
    // stays small. Three 12-byte entries starting at 108 need an end of at least 144; an end of
    // 143 is refused.
    if (count > uint32_t(std::numeric_limits<int>::max()) || start + (long long)count * size > end)
        fail("Incomplete atom, corrupt file?");
    return int(count);
}

} // namespace

// The delegate is kept as a bare pointer and is not deleted here. It has to outlive the reader,
// because the destructor calls it again.
QTMovieReader::QTMovieReader(QTMovieReaderDelegate* delegate) : mDelegate(delegate) {}

QTMovieReader::~QTMovieReader()
{
    // mTracks is still null when no 'trak' was met, and then there is nothing to release. The
    // records go first, since their tables refer to mBuffer, and the buffer goes before the file
    // it reads from.
    if (mTracks && mDelegate)
        mDelegate->releaseTrackArray(mTracks);
    mBuffer.reset();
    mFile.close();
}

// Meant for one call per reader: mHaveMvhd and the track array are not reset here, so a second
// file's 'mvhd' would be taken for a duplicate. A file without a 'moov' atom raises no error and
// leaves zero tracks.
void QTMovieReader::openFile(const char* path)
{
    mFile.createReadOnly(path);
    mFileLength = mFile.getFileLength();
    mBuffer.init(&mFile, 16);
    long long pos = 0;
    while (pos + 8 <= mFileLength) {
        unsigned type = 0;
        long long data = 0, end = 0;
        ReadAtomHeader(mBuffer, pos, type, data, end);
        if (end == 0)
            break;
        // Other top-level atoms, the media data among them, are stepped over by their header
        // alone, so the cost of opening does not grow with the amount of sample data.
        if (type == FCC("moov"))
            parseAtomMoov(data, end);
        pos = end;
    }
}

QTReaderTrack& QTMovieReader::at(int t)
{
    // Testing the sign first keeps a negative index from turning into a large unsigned one. The
    // bound is mTrackCount, not the allocated length, so a slot still being parsed or left by a
    // rejected track cannot be reached. The reference points into the delegate's array.
    if (t < 0 || unsigned(t) >= mTrackCount)
        fail("unsupported track type");
    return mTracks[t];
}

// The const_cast only shares the range check: at() changes nothing, and the result is const again.
const QTReaderTrack& QTMovieReader::track(int t) const { return const_cast<QTMovieReader*>(this)->at(t); }

void QTMovieReader::parseAtomMoov(long long start, long long end)
{
    walk(mBuffer, start, end, [&](unsigned type, long long data, long long childEnd) {
        // 'mvhd' may come before or after the tracks, as nothing in track parsing uses the movie
        // time scale. That is why its absence is tested only after the walk. A second one is an
        // error, while further 'meta' atoms are simply ignored.
        if (type == FCC("mvhd")) {
            if (mHaveMvhd)
                fail("Only support one mvhd atom, corrupt file?");
            parseAtomMvhd(data, childEnd);
        } else if (type == FCC("trak")) {
            parseAtomTrak(data, childEnd);
        } else if (type == FCC("meta") && !mHaveMeta) {
            parseAtomMeta(data, childEnd);
        }
    });
    if (!mHaveMvhd)
        fail("No mvhd atom found, corrupt file?");
}

void QTMovieReader::parseAtomMvhd(long long start, long long end)
{
    uint8_t p[100];
    if (end - start < 100 || mBuffer.read(start, p, 100) != 100)
        fail("Failed reading mvhd atom, corrupt file?");
    // Converts all 25 big-endian words at once. Word 3, bytes 12 to 15, is the movie time scale,
    // which edit list lookups need later.
    for (int i = 0; i < 25; ++i)
        mMvhd[i] = getBE32(p + 4 * i);
    mMovieTimeScale = mMvhd[3];
    mHaveMvhd = true;
}

void QTMovieReader::parseAtomMeta(long long start, long long end)
{
    // -1 means not found. The two children may come in either order, so they are only noted during
    // the walk and checked afterwards.
    long long ilst = -1;
    bool keys = false;
    walk(mBuffer, start, end, [&](unsigned type, long long data, long long childEnd) {
        if (type == FCC("keys")) {
            uint8_t h[8];
            ReadAtomData(mBuffer, data, childEnd, h, 8);
            // The stored count is unsigned, so it is capped to keep mKeyCount from going negative.
            // The entries begin after the 8 bytes of version, flags and count.
            mKeyCount = int(std::min<uint32_t>(getBE32(h + 4), uint32_t(std::numeric_limits<int>::max())));
            mFirstKey = data + 8;
            keys = true;
        } else if (type == FCC("ilst")) {
            ilst = data;
        }
    });
    if (!keys)
        fail("Missing 'keys' child atom, file corrupt?");
    if (ilst < 0)
        fail("Missing 'ilst' child atom, file corrupt?");
    mFirstItem = ilst;
    mMetaEnd = end;
    // Set last: until both children have been found, getMetadataIterator keeps reporting zero
    // keys.
    mHaveMeta = true;
}

// Fills the slot just past the counted tracks and counts it only if the track proves usable. A
// rejected track leaves mTrackCount alone, so the next 'trak' asks for the same array length and
// overwrites the slot.
void QTMovieReader::parseAtomTrak(long long start, long long end)
{
    QTReaderTrack* grown = mDelegate->resizeTrackArray(mTracks, mTrackCount + 1);
    if (!grown)
        fail("QTMovieReaderBuffer: failed to allocate memory");
    // Stored before any parsing, because resizing may have moved the array and a later throw must
    // still let the destructor release the current one.
    mTracks = grown;
    QTReaderTrack& t = mTracks[mTrackCount];
    // The delegate supplies raw memory and no constructor runs, and a reused slot holds a rejected
    // track's data. Zeroing clears the has flags; the fields for which 0 would be a real value get
    // their markers next.
    std::memset(static_cast<void*>(&t), 0, sizeof t);
    t.kind = 5;
    t.entryKind = 5;
    t.duration = kUnset;
    t.width = t.height = t.mediaTimeScale = t.constantSize = t.trackWidth = kUnset;
    walk(mBuffer, start, end, [&](unsigned type, long long data, long long childEnd) {
        if (type == FCC("tkhd")) {
            uint8_t p[84];
            ReadAtomData(mBuffer, data, childEnd, p, 84);
            t.duration = getBE32(p + 20);
            // The width is 16.16 fixed point, so 0x07800000 becomes 1920.
            t.trackWidth = getBE32(p + 76) >> 16;
        } else if (type == FCC("edts")) {
            parseAtomEdts(data, childEnd, t);
        } else if (type == FCC("mdia")) {
            parseAtomMdia(data, childEnd, t);
        } else if (type == FCC("tref")) {
            uint8_t p[12];
            ReadAtomData(mBuffer, data, childEnd, p, 12);
        }
    });
    // Without a 'tkhd' the duration is still kUnset, and without a chunk table no sample can be
    // located. Either one drops the track without an error, so one unusable track does not stop
    // the file from opening.
    bool accepted = t.duration != kUnset && t.hasChunks;
    if (accepted) {
        switch (t.kind) {
        // Each kind also needs its own sample entry understood. An entryKind still at 5 shows that
        // 'stsd' was missing or came before the handler. Sound needs no separate time scale check
        // because its sample rate serves as one. A width that was read is at most 0xFFFF after the
        // shift, so only kUnset fails the width test.
        case 2: accepted = t.trackWidth < 0xFFFF0000u && t.mediaTimeScale != kUnset && t.entryKind == 2; break;
        case 1: accepted = t.entryKind == 1; break;
        case 0: accepted = t.entryKind == 0 && t.mediaTimeScale != kUnset && t.hasStsz; break;
        case 3: break;
        default: accepted = false; break;
        }
    }
    if (accepted)
        ++mTrackCount;
}

void QTMovieReader::parseAtomEdts(long long start, long long end, QTReaderTrack& t)
{
    walk(mBuffer, start, end, [&](unsigned type, long long data, long long childEnd) {
        if (type != FCC("elst"))
            return;
        uint8_t h[8];
        ReadAtomData(mBuffer, data, childEnd, h, 8);
        // Version, flags and count take 8 bytes, then each edit takes 12.
        const int n = tableCount(getBE32(h + 4), data + 8, childEnd, 12);
        t.elst.init(&mBuffer, data + 8, n);
        // An empty list counts as no list, so queries then treat the time as plain media time.
        t.hasElst = n > 0;
    });
}

void QTMovieReader::parseAtomMdia(long long start, long long end, QTReaderTrack& t)
{
    bool mdhd = false;
    walk(mBuffer, start, end, [&](unsigned type, long long data, long long childEnd) {
        if (type == FCC("hdlr")) {
            uint8_t p[25];
            ReadAtomData(mBuffer, data, childEnd, p, 25);
            const unsigned nameLength = p[24];
            std::vector<uint8_t> name(nameLength);
            if (nameLength)
                mBuffer.read(data + 25, name.data(), std::min<unsigned long>(nameLength, (unsigned long)std::max<long long>(childEnd - data - 25, 0)));
            // The handler subtype picks the kind. parseAtomStbl and parseSampleEntry branch on it,
            // so this atom has to precede 'minf'; otherwise the kind is still 5 there and no
            // sample entry is decoded.
            const uint32_t subtype = getBE32(p + 8);
            t.kind = subtype == FCC("vide") ? 0 : subtype == FCC("soun") ? 1 : subtype == FCC("tmcd") ? 2 : subtype == FCC("meta") ? 3 : 5;
        } else if (type == FCC("minf")) {
            parseAtomMinf(data, childEnd, t);
        } else if (type == FCC("mdhd")) {
            uint8_t p[24];
            ReadAtomData(mBuffer, data, childEnd, p, 24);
            // 'mdhd' usually comes before the handler: kept for every kind, sound reads its rate.
            if (t.kind != 1)
                t.mediaTimeScale = getBE32(p + 12);
            mdhd = true;
        }
    });
    if (!mdhd)
        fail("Failed parsing mdia atom, unsupported/corrupt file?");
}

// Goes down only into 'stbl'. QuickTime files can hold a second 'hdlr' inside 'minf' for the data
// handler; ignoring it here keeps the media kind set by parseAtomMdia.
void QTMovieReader::parseAtomMinf(long long start, long long end, QTReaderTrack& t)
{
    walk(mBuffer, start, end, [&](unsigned type, long long data, long long childEnd) {
        if (type == FCC("stbl"))
            parseAtomStbl(data, childEnd, t);
    });
}

// Records where each sample table lies and how many entries it has, after checking that the
// entries fit the atom. No entries are copied; the tables get mBuffer and an offset and look
// entries up on demand.
void QTMovieReader::parseAtomStbl(long long start, long long end, QTReaderTrack& t)
{
    walk(mBuffer, start, end, [&](unsigned type, long long data, long long childEnd) {
        uint8_t h[12];
        if (type == FCC("stco") || type == FCC("co64")) {
            ReadAtomData(mBuffer, data, childEnd, h, 8);
            // Both atoms hold chunk offsets and differ only in entry width, 4 or 8 bytes, so one
            // table type serves both.
            const bool wide = type == FCC("co64");
            const int n = tableCount(getBE32(h + 4), data + 8, childEnd, wide ? 8 : 4);
            t.chunks.init(&mBuffer, data + 8, n, wide);
            t.hasChunks = true;
        } else if (type == FCC("ctts") || type == FCC("stsc") || type == FCC("stts") || type == FCC("stss")) {
            ReadAtomData(mBuffer, data, childEnd, h, 8);
            const unsigned size = type == FCC("stsc") ? 12 : type == FCC("stss") ? 4 : 8;
            const int n = tableCount(getBE32(h + 4), data + 8, childEnd, size);
            if (type == FCC("ctts")) {
                t.ctts.init(&mBuffer, data + 8, n);
                t.hasCtts = n > 0;
            } else if (type == FCC("stsc")) {
                t.stsc.init(&mBuffer, data + 8, n);
                t.hasStsc = n > 0;
            } else if (type == FCC("stts")) {
                t.stts.init(&mBuffer, data + 8, n);
                t.hasStts = n > 0;
            } else if (n > 0) {
                // The flag stays false for an empty list, and getMediaSampleKeyframe then returns
                // the sample it was given.
                t.stss.init(&mBuffer, data + 8, n);
                t.hasStss = true;
            }
        } else if (type == FCC("stsz")) {
            ReadAtomData(mBuffer, data, childEnd, h, 12);
            const uint32_t constant = getBE32(h + 4);
            t.hasStsz = true;
            // The entry table follows only when the common size is 0; otherwise that one size
            // applies to every sample and there is nothing to index. This header is 12 bytes, so
            // the table starts at data + 12.
            if (constant == 0) {
                const int n = tableCount(getBE32(h + 8), data + 12, childEnd, 4);
                t.sizes.init(&mBuffer, data + 12, n);
                t.hasSizes = n > 0;
            }
            // Video keeps the 0, which sends getSampleSizeRange to the table. Other kinds turn it
            // into kUnset.
            if (t.kind == 0)
                t.constantSize = constant;
            else
                t.constantSize = constant ? constant : kUnset;
        } else if (type == FCC("stsd")) {
            ReadAtomData(mBuffer, data, childEnd, h, 8);
            // One sample entry means one format per track, so a track record needs no format per
            // chunk.
            if (getBE32(h + 4) != 1)
                fail("Only support 1 sample entry, file unsupported");
            parseSampleEntry(data + 8, childEnd, t);
        }
    });
}

// Decodes the format description according to the kind the handler set; for kinds 3 and 5 just the
// data reference is taken. Field offsets count from the start of the entry, including its 8-byte
// size and type. entryKind is set last in each branch, telling parseAtomTrak that the entry was
// understood.
void QTMovieReader::parseSampleEntry(long long start, long long end, QTReaderTrack& t)
{
    uint8_t h[16];
    ReadAtomData(mBuffer, start, end, h, 16);
    // The entry's own size is limited to the atom, so an oversized value cannot extend the reads
    // below.
    const long long entryEnd = std::min(end, start + (long long)getBE32(h));
    const uint32_t format = getBE32(h + 4);
    t.dataReference = getBE16(h + 14);
    // Extension atoms begin where the fixed part ends. A video entry at 1000 with 100 bytes gives
    // offset 1086 and length 14; an entry with nothing after its fixed part gives length 0, not a
    // wrapped unsigned number.
    auto extensions = [&](unsigned fixed) {
        t.extensionOffset = start + fixed;
        t.extensionLength = entryEnd > start + fixed ? uint32_t(entryEnd - start - fixed) : 0;
    };
    if (t.kind == 2) {
        ReadAtomData(mBuffer, start, entryEnd, t.timecodeEntry, 34);
        t.format = format;
        t.entryKind = 2;
    } else if (t.kind == 1) {
        uint8_t* e = t.soundEntry;
        // The first 36 bytes are common to all three versions and hold the version number at
        // offset 16. Versions 1 and 2 then read again with their longer fixed size, 52 or 72, the
        // latter filling soundEntry exactly.
        ReadAtomData(mBuffer, start, entryEnd, e, 36);
        const unsigned version = getBE16(e + 16);
        t.soundVersion = version;
        t.littleEndian = 0;
        t.format = format;
        if (version == 2) {
            ReadAtomData(mBuffer, start, entryEnd, e, 72);
            uint64_t bits = getBE64(e + 40);
            double rate = 0;
            // Version 2 stores the rate as a 64-bit float. The bytes are put in host order as an
            // integer and then copied bit for bit, since a numeric conversion would give a
            // different value.
            std::memcpy(&rate, &bits, sizeof rate);
            // Converting an out-of-range double to an integer is undefined in C++, so such rates
            // become 0. A NaN fails the first comparison and takes the same path.
            t.sampleRate = rate >= 0 && rate < 4294967296.0 ? uint32_t(rate) : 0;
            t.channels = getBE32(e + 48);
            t.bitsPerSample = getBE32(e + 56);
            t.bytesPerPacket = getBE32(e + 64);
            const uint32_t flags = getBE32(e + 60);
            if (format == FCC("lpcm")) {
                // Bit 1 of the flags marks big-endian data, bit 0 floating point and bit 2 signed
                // integers. Flags of 12 (8 + 4) therefore give little-endian 'lpcm', and flags of
                // 3 give big-endian 'fl32'.
                t.littleEndian = (flags & 2) == 0;
                t.format = (flags & 1) ? FCC("fl32") : (flags & 4) ? FCC("lpcm") : FCC("raw ");
            }
            extensions(72);
        } else if (version == 1) {
            ReadAtomData(mBuffer, start, entryEnd, e, 52);
            t.channels = getBE16(e + 24);
            // The rate is 16.16 fixed point: 0xAC440000 becomes 44100.
            t.sampleRate = getBE32(e + 32) >> 16;
            t.bytesPerPacket = getBE32(e + 40);
            t.bytesPerFrame = getBE32(e + 44);
            // The frame size is preferred to the stored sample size: 6 bytes per frame over 2
            // channels gives 24 bits. The stored field is used when either number is 0, which also
            // avoids dividing by zero.
            t.bitsPerSample = t.bytesPerFrame && t.channels ? t.bytesPerFrame * 8 / t.channels : getBE16(e + 26);
            extensions(52);
            Endianness en = Endianness::Big;
            // The iterator takes its range from the record, so extensions(52) must have run first.
            // A missing extension counts as big-endian.
            const bool little = findEndiannessExtension(getTrackExtensionIteratorOf(t), en) && en == Endianness::Little;
            if (t.bitsPerSample == 16 && format == FCC("raw ")) {
                t.littleEndian = 1;
            } else if (t.bitsPerSample == 16 && format == FCC("sowt")) {
                t.format = FCC("lpcm");
                t.littleEndian = 1;
            } else if (t.bitsPerSample == 16 && format == FCC("twos")) {
                // littleEndian keeps the 0 set above, as 'twos' is big-endian; 'sowt' is its
                // little-endian counterpart.
                t.format = FCC("lpcm");
            } else if ((t.bitsPerSample == 24 && format == FCC("in24")) || (t.bitsPerSample == 32 && format == FCC("in32"))) {
                t.format = FCC("lpcm");
                t.littleEndian = little;
            } else if (format == FCC("fl32") || format == FCC("fl64")) {
                // 'fl32' stands for floating point of both widths here; bitsPerSample tells 32
                // from 64.
                t.format = FCC("fl32");
                t.littleEndian = little;
            }
        } else if (version == 0) {
            t.channels = getBE16(e + 24);
            t.bitsPerSample = getBE16(e + 26);
            t.sampleRate = getBE32(e + 32) >> 16;
            if (format == FCC("twos"))
                t.format = FCC("lpcm");
            else if (format == FCC("sowt")) {
                t.format = FCC("lpcm");
                t.littleEndian = 1;
            }
            extensions(36);
        } else {
            fail("Unsupported sound desc, file unsupported");
        }
        // From here on, times in a sound track are counted in samples per second, whatever 'mdhd'
        // said.
        t.mediaTimeScale = t.sampleRate;
        t.entryKind = 1;
    } else if (t.kind == 0) {
        ReadAtomData(mBuffer, start, entryEnd, t.videoEntry, 86);
        t.format = format;
        t.width = getBE16(t.videoEntry + 32);
        t.height = getBE16(t.videoEntry + 34);
        extensions(86);
        t.entryKind = 0;
    }
}

// Takes the record and not an index because parseSampleEntry calls it while the track is still
// uncounted, when at() would refuse it.
QTMovieReaderExtensionIterator QTMovieReader::getTrackExtensionIteratorOf(const QTReaderTrack& t)
{
    return QTMovieReaderExtensionIterator(&mBuffer, t.extensionOffset, t.extensionLength);
}

unsigned QTMovieReader::getMediaTimeScale(int track) const
{
    const QTReaderTrack& t = this->track(track);
    if (t.kind == 0 || t.kind == 2)
        return t.mediaTimeScale;
    if (t.kind == 1)
        return t.sampleRate;
    fail("unsupported track type");
}

// Takes the duration shared by the most samples in one table entry, so a single odd first or last
// sample does not distort the rate. With entries (1, 1001), (240, 1000) and (1, 500) the duration
// is 1000. Ties keep the earlier entry, and maximumEntries limits how much of the table is read.
unsigned QTMovieReader::getEstimatedFrameRate(int track, int maximumEntries)
{
    QTReaderTrack& t = at(track);
    const int n = std::min(maximumEntries, t.stts.getEntryCount());
    unsigned best = 0, duration = 0;
    for (int i = 0; i < n; ++i) {
        unsigned c = 0, d = 0;
        t.stts.getEntry(i, c, d);
        if (c > best) {
            best = c;
            duration = d;
        }
    }
    return CalculateFrameRate(getMediaTimeScale(track), int(duration));
}

// Finds the sample at a time and how many samples follow it within the same edit, up to maximum.
// With an edit list, time is a position on the edited track timeline; without one it is media
// time. A time past the end or in an empty edit returns -1 with a count of 0, so callers must
// check before using the number.
int QTMovieReader::getMediaSampleNumberAndCount(int track, unsigned long long time, unsigned maximum, unsigned* count,
                                                unsigned long long* sampleTime, int* duration)
{
    QTReaderTrack& t = at(track);
    if (t.kind > 2)
        fail("unsupported track type");
    const unsigned scale = getMediaTimeScale(track);
    // Without an edit list, end starts at the largest value and the clamp to the table's total
    // time below supplies the real limit.
    unsigned long long mediaTime = time, end = std::numeric_limits<unsigned long long>::max();
    long long editStart = 0, editMedia = 0;
    if (t.hasElst) {
        const EditInfo e = t.elst.getInfo(time, mMovieTimeScale, scale);
        if (e.pastEnd || e.empty) {
            if (count)
                *count = 0;
            if (sampleTime)
                *sampleTime = (unsigned long long)(e.pastEnd ? e.editEnd : e.editStart);
            if (duration)
                *duration = e.pastEnd ? 0 : int(e.editEnd);
            return -1;
        }
        mediaTime = (unsigned long long)std::max<long long>(e.mediaTime, 0);
        end = (unsigned long long)std::max<long long>(e.mediaTimeAtEnd, 0);
        editStart = e.editStart;
        editMedia = e.editMediaTime;
    }
    if (!t.hasStts)
        fail("Invalid entry, sample not in range");
    const unsigned long long total = t.stts.getTotalTime();
    // Both limits are cut to the time the table covers, because an edit may extend beyond the
    // media.
    mediaTime = std::min(mediaTime, total);
    end = std::min(end, total);
    const unsigned long long samples = t.stts.getSampleCount();
    const unsigned long long first = std::min(samples, t.stts.getSampleNumber(mediaTime));
    // end is exclusive, so the last sample is the one holding end - 1. With first 4 and last 9
    // there are 6 samples, and a maximum of 3 reduces that to 3. If first lies beyond last, the
    // count is 0.
    const unsigned long long last = end > 0 ? t.stts.getSampleNumber(end - 1) : first;
    const unsigned long long n = std::min<unsigned long long>(last >= first ? last - first + 1 : 0, maximum);
    if (count)
        *count = unsigned(n);
    if (sampleTime)
        *sampleTime = (unsigned long long)(editStart + ((long long)t.stts.getSampleTime(first) - editMedia));
    if (duration)
        *duration = int(t.stts.getSampleDurationRange(first, n));
    return int(first);
}

int QTMovieReader::getMediaSampleNumber(int track, unsigned long long time, int* duration)
{
    return getMediaSampleNumberAndCount(track, time, 1, nullptr, nullptr, duration);
}

// Adds up the bytes of a run of samples, choosing the source by kind: timecode samples take 4
// bytes, video uses the constant size or the table, and sound prefers the table and otherwise
// computes from the entry version.
unsigned long long QTMovieReader::getSampleSizeRange(int track, unsigned first, unsigned count)
{
    QTReaderTrack& t = at(track);
    unsigned long long total = 0;
    if (t.kind == 2) {
        total = 4ull * count;
    } else if (t.kind == 1) {
        if (t.hasSizes) {
            for (unsigned i = 0; i < count; ++i)
                total += t.sizes.getEntry(first + i);
        } else if (t.soundVersion == 2) {
            total = (unsigned long long)count * t.bytesPerPacket;
        } else if (t.soundVersion == 1) {
            total = (unsigned long long)count * t.bytesPerFrame;
        } else {
            // Version 0 has no frame size, so it is computed: 1024 samples of 16-bit stereo take
            // 1024 * 2 * 2 = 4096 bytes.
            total = (unsigned long long)count * t.channels * (t.bitsPerSample / 8);
        }
    } else if (t.kind == 0) {
        if (t.constantSize != 0 && t.constantSize != kUnset)
            total = (unsigned long long)count * t.constantSize;
        else
            for (unsigned i = 0; i < count; ++i)
                total += t.sizes.getEntry(first + i);
    }
    // A total of 0 is treated as an unknown layout, so calling with a count of 0 throws too.
    // getMediaSamplesDirectly therefore skips the call when no samples precede the wanted one.
    if (total == 0)
        fail("unknown sample size, unsupported");
    return total;
}

// Locates samples by number and reads them if a buffer is given; with a null buffer it just
// reports the offset and size. One call stays within one chunk, since the next chunk may lie
// elsewhere in the file, so callers continue from first + actual to get the rest.
unsigned long QTMovieReader::getMediaSamplesDirectly(int track, unsigned first, unsigned count, unsigned* actual,
                                                     void* buffer, unsigned long size, long long* offset)
{
    QTReaderTrack& t = at(track);
    if (t.kind > 2)
        fail("Unknown track type, file unsupported");
    unsigned index = 0, perChunk = 0;
    const unsigned chunk = t.stsc.getChunk(first, int(t.dataReference), &index, &perChunk);
    // The table gives only the chunk's start, so the bytes of the earlier samples in it are added.
    // For a chunk at 5000 with 10 samples of 4 bytes and index 3, the data starts at 5012; a
    // request for 20 samples yields the remaining 7, or 28 bytes.
    const long long before = index ? (long long)getSampleSizeRange(track, first - index, index) : 0;
    const long long at = (long long)t.chunks.getEntry(chunk) + before;
    const unsigned n = std::min(perChunk - index, count);
    const unsigned long long bytes = getSampleSizeRange(track, first, n);
    if (actual)
        *actual = n;
    if (offset)
        *offset = at;
    if (buffer) {
        if (size < bytes)
            fail("dataOut array is too small");
        iovec v{buffer, size_t(bytes)};
        // A short read counts as failure, so the caller never gets a partly filled buffer reported
        // as complete.
        if (mFile.readv(&v, 1, at) != ssize_t(bytes))
            fail("Failed reading sample data, corrupt file?");
    }
    return (unsigned long)bytes;
}

// Combines the time lookup with the read. When neither buffer nor offset is given, only the lookup
// runs and bytes is reported as 0.
unsigned long QTMovieReader::getMediaSamples(int track, unsigned long long time, unsigned maximum, int* sample,
                                             unsigned* count, unsigned long long* sampleTime, int* duration,
                                             void* buffer, unsigned long size, long long* offset, unsigned long* bytes)
{
    unsigned n = 0;
    int d = 0;
    const int first = getMediaSampleNumberAndCount(track, time, maximum, &n, sampleTime, &d);
    unsigned long got = 0;
    if (first > 0 && n > 0 && (buffer || offset)) {
        unsigned actual = 0;
        got = getMediaSamplesDirectly(track, unsigned(first), n, &actual, buffer, size, offset);
        // The chunk may end before the edit or the maximum does. Count and duration are then
        // reduced together so that they describe the samples actually delivered.
        if (actual < n) {
            n = actual;
            d = int(at(track).stts.getSampleDurationRange(unsigned(first), actual));
        }
    }
    if (sample)
        *sample = first;
    if (count)
        *count = n;
    if (duration)
        *duration = d;
    if (bytes)
        *bytes = got;
    return got;
}

// Reads whole sectors around a byte range. The wanted data starts leadIn bytes into the buffer,
// not at its beginning. With a null buffer nothing is read and the sector size is returned, while
// leadIn is still set.
unsigned long QTMovieReader::readUnalignedSamples(long long offset, unsigned long size, void* buffer,
                                                  unsigned long bufferSize, unsigned long* leadIn)
{
    const long long S = getDiskSectorSize();
    const long long aligned = offset / S * S;
    const unsigned long lead = (unsigned long)(offset - aligned);
    if (leadIn)
        *leadIn = lead;
    if (!buffer)
        return (unsigned long)S;
    // Rounds up to full sectors. With 512-byte sectors, offset 1300 and size 1000, the read starts
    // at 1024 with a lead of 276 and covers 1536 bytes. A buffer of size plus two sectors is large
    // enough for any offset.
    const unsigned long length = (unsigned long)((lead + size + S - 1) / S * S);
    if (bufferSize < length)
        fail("dataOut array is too small");
    iovec v{buffer, length};
    // The number of bytes read is returned unchecked, as the rounded range can run past the end of
    // the file.
    return (unsigned long)mFile.readv(&v, 1, aligned);
}

unsigned long QTMovieReader::getUnalignedMediaSamplesDirectly(int track, unsigned first, unsigned count,
                                                              unsigned* actual, void* buffer, unsigned long size,
                                                              unsigned long* bytes, unsigned long* leadIn)
{
    long long offset = 0;
    // The null buffer makes this a pure lookup of offset and size; the aligned read then fetches
    // the data. bytes reports the sample data alone, while the return value comes from
    // readUnalignedSamples and includes the padding.
    const unsigned long n = getMediaSamplesDirectly(track, first, count, actual, nullptr, 0, &offset);
    if (bytes)
        *bytes = n;
    return readUnalignedSamples(offset, n, buffer, size, leadIn);
}

unsigned long QTMovieReader::getUnalignedMediaSamples(int track, unsigned long long time, unsigned maximum,
                                                      int* sample, unsigned* count, unsigned long long* sampleTime,
                                                      int* duration, void* buffer, unsigned long size,
                                                      long long* offset, unsigned long* bytes, unsigned long* leadIn)
{
    // Passing &at makes getMediaSamples locate the data even without a buffer. If it locates
    // nothing, at and n stay 0 and the length to read rounds to 0.
    long long at = 0;
    unsigned long n = 0;
    getMediaSamples(track, time, maximum, sample, count, sampleTime, duration, nullptr, 0, &at, &n);
    if (offset)
        *offset = at;
    if (bytes)
        *bytes = n;
    return readUnalignedSamples(at, n, buffer, size, leadIn);
}

unsigned QTMovieReader::getMediaSampleChunkNumber(int track, unsigned sample, unsigned* indexInChunk,
                                                  unsigned* samplesInChunk)
{
    QTReaderTrack& t = at(track);
    return t.stsc.getChunk(sample, int(t.dataReference), indexInChunk, samplesInChunk);
}

// A track without a 'ctts' table presents its samples at their decode times, hence 0.
int QTMovieReader::getMediaSamplePresentationOffset(int track, unsigned sample)
{
    QTReaderTrack& t = at(track);
    return t.hasCtts ? t.ctts.getOffset(sample) : 0;
}

unsigned QTMovieReader::getMediaSampleDuration(int track, unsigned sample) { return at(track).stts.getSampleDuration(sample); }

unsigned long long QTMovieReader::getMediaSampleMediaTime(int track, unsigned sample)
{
    return at(track).stts.getSampleTime(sample);
}

unsigned long long QTMovieReader::getMediaSampleCount(int track) { return at(track).stts.getSampleCount(); }

// Takes media time and ignores the edit list, unlike getMediaSampleNumber. The result is capped at
// the sample count.
unsigned long long QTMovieReader::getMediaSampleNumberDirectly(int track, unsigned long long time)
{
    QTReaderTrack& t = at(track);
    return std::min(t.stts.getSampleCount(), t.stts.getSampleNumber(time));
}

unsigned QTMovieReader::getMediaSampleKeyframe(int track, unsigned sample)
{
    QTReaderTrack& t = at(track);
    // Without a sync table every sample can be decoded on its own, so each is its own keyframe.
    return t.hasStss ? t.stss.getKeyframe(sample) : sample;
}

long long QTMovieReader::getMediaTimeFirstSample(int track)
{
    QTReaderTrack& t = at(track);
    // Without edits the media starts at 0; the same answer is given when the lookup lands in an
    // empty edit or past the end.
    if (!t.hasElst)
        return 0;
    const EditInfo e = t.elst.getInfo(1, mMovieTimeScale, 1);
    if (e.pastEnd || e.empty)
        return 0;
    return e.editMediaTime;
}

bool QTMovieReader::getTrackAudioInfo(int track, TrackAudioInfo* info) const
{
    const QTReaderTrack& t = this->track(track);
    // On false the caller's structure is left untouched. The values handed out are the normalised
    // ones, so 'sowt' sound is reported as 'lpcm' with littleEndian set to 1.
    if (t.kind != 1 || !info)
        return false;
    *info = {t.channels, t.sampleRate, t.bitsPerSample, t.littleEndian ? 1u : 0u, t.format};
    return true;
}

bool QTMovieReader::getTrackVideoInfo(int track, TrackVideoInfo* info) const
{
    const QTReaderTrack& t = this->track(track);
    if (t.kind != 0 || !info)
        return false;
    *info = {t.format, t.height, t.width};
    return true;
}

QTMovieReaderExtensionIterator QTMovieReader::getTrackExtensionIterator(int track)
{
    return getTrackExtensionIteratorOf(at(track));
}

// size carries the buffer's capacity in and the extension's real size out. A capacity that is too
// small returns false and leaves size unchanged. With null data only the size is reported, but the
// capacity test still applies.
bool QTMovieReader::getTrackExtension(int track, unsigned type, unsigned long* size, void* data)
{
    QTMovieReaderExtensionIterator it = getTrackExtensionIterator(track);
    if (!it.find(type) || !size || *size < it.getSize())
        return false;
    *size = it.getSize();
    if (data)
        it.getData(data);
    return true;
}

// Looks for 'enda' inside 'wave'. The iterator is passed by value, so searching does not move the
// caller's. On false, endianness keeps its earlier value.
bool QTMovieReader::findEndiannessExtension(QTMovieReaderExtensionIterator it, Endianness& endianness)
{
    if (!it.find(FCC("wave")))
        return false;
    QTMovieReaderExtensionIterator child = it.getChildIterator();
    if (!child.find(FCC("enda")) || child.getSize() != 2)
        return false;
    uint8_t v[2] = {};
    child.getData(v);
    // The two bytes are one big-endian number: 00 01 means little-endian samples, 00 00
    // big-endian.
    endianness = getBE16(v) != 0 ? Endianness::Little : Endianness::Big;
    return true;
}

QTMovieReaderMetadataIterator QTMovieReader::getMetadataIterator()
{
    // A file without usable metadata gives an iterator over zero keys, so callers need no separate
    // test.
    return QTMovieReaderMetadataIterator(&mBuffer, mMetaEnd, mFirstKey, mFirstItem, mHaveMeta ? mKeyCount : 0);
}

bool GetTrackFieldOrder(QTMovieReader& reader, int track, bool* interlaced, unsigned* ordering)
{
    uint8_t v[2] = {};
    unsigned long size = 2;
    // getTrackExtension already refuses anything longer than 2 bytes; the second test catches a
    // shorter one, because size then holds the real length.
    if (!reader.getTrackExtension(track, FCC("fiel"), &size, v) || size != 2)
        return false;
    if (interlaced)
        *interlaced = v[0] == 2;
    if (ordering)
        *ordering = v[1];
    return true;
}

} // namespace VynQTMovie
