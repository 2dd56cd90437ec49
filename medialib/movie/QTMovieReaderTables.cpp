/*
 * Answers questions about a movie's samples (time, chunk, offset, keyframe, edit) by reading table
 * entries from disk through a small sector cache instead of loading whole tables. A run cursor
 * holds one decoded entry plus the sums of the entries before it, so a lookup walks forwards or
 * backwards from wherever the last one stopped. Lookups therefore change the cursor, and entry,
 * index and sums must move together. init comes before the first lookup. The iterators at the end
 * walk atoms and metadata items by sizes taken from the file, and check these against a bound
 * before stepping on.
 */
#include "QTMovieReaderTables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace VynQTMovie {

namespace {

// The type matters: the extension iterator's load catches invalid_argument to end its walk, and
// another type would pass through it.
[[noreturn]] void fail(const char* text) { throw std::invalid_argument(text); }

uint32_t read32(QTMovieReaderBuffer& b, long long at, const char* text)
{
    uint8_t v[4];
    if (b.read(at, v, 4) != 4)
        fail(text);
    return getBE32(v);
}

constexpr const char* kNotInRange = "Invalid entry, sample not in range";

// Reads want bytes from entry i of a table of entries of stride bytes; fails with text when i is
// outside the table or the file ends first.
void readEntry(QTMovieReaderBuffer& b, long long start, int entries, int i, long long stride, uint8_t* v,
               unsigned long want, const char* text = kNotInRange)
{
    // A walk that steps to index -1 or past the last entry ends here, not in a read of
    // neighbouring bytes.
    if (i < 0 || i >= entries)
        fail(text);
    // stride is 64 bits wide, so the product does not overflow: entry 300,000,000 of 12 bytes lies
    // 3,600,000,000 bytes in.
    if (b.read(start + stride * i, v, want) != want)
        fail(text);
}

// Opens a cursor that counts its run from sample 1 at the table's first entry.
template <typename Table>
void initRun(Table& t, QTMovieReaderBuffer* b, long long tableStart, int entryCount)
{
    t.buffer = b;
    t.start = tableStart;
    t.entries = entryCount;
    // Stays -1 until readIn has fetched an entry and set it.
    t.index = -1;
    t.firstSample = 1;
    if (t.entries > 0)
        t.readIn(0);
}

} // namespace

// The block starts on a 64-byte boundary and goes back through CacheAlignedFree, not delete.
// Failure gives null, not an exception. A size of 0 is asked for as 1, because posix_memalign may
// answer 0 with a null pointer that would look like a failure.
void* CacheAlignedAlloc(size_t size)
{
    void* p = nullptr;
    return ::posix_memalign(&p, 64, size ? size : 1) == 0 ? p : nullptr;
}

void CacheAlignedFree(void* block) { std::free(block); }

// ---- sector cache

QTMovieReaderBuffer::~QTMovieReaderBuffer() { reset(); }

// Returns to the state before init, in which read throws. The pointers are cleared, so a second
// reset (the destructor's after a failed init) frees nothing twice. The file is forgotten here,
// not closed.
void QTMovieReaderBuffer::reset()
{
    delete[] mRecords;
    CacheAlignedFree(mBlock);
    mRecords = nullptr;
    mBlock = nullptr;
    mHead = mTail = nullptr;
    mFile = nullptr;
    mSectorSize = mCount = 0;
}

// Points the cache at a file and marks its sectors empty. The same sector count and size reuse the
// memory, another shape allocates anew, and a failed allocation releases both blocks before the
// throw.
void QTMovieReaderBuffer::init(File* file, unsigned long sectorCount)
{
    if (!file) {
        reset();
        fail("QTMovieReaderBuffer: no file given");
    }
    unsigned long size = (unsigned long)file->getSectorSize();
    // A size of 0 would make getSector divide by zero, and one above 1,048,576 would make the
    // block huge; both become 4096.
    if (size == 0 || size > (1ul << 20))
        size = 4096;
    if (sectorCount == 0)
        sectorCount = 1;
    if (sectorCount != mCount || size != mSectorSize || !mRecords) {
        delete[] mRecords;
        CacheAlignedFree(mBlock);
        mRecords = new (std::nothrow) SectorCache[sectorCount];
        mBlock = static_cast<uint8_t*>(CacheAlignedAlloc(sectorCount * size));
        if (!mRecords || !mBlock) {
            reset();
            fail("QTMovieReaderBuffer: failed to allocate memory");
        }
    }
    mFile = file;
    mCount = sectorCount;
    mSectorSize = size;
    // Offset -1 matches no sector, since read turns negative offsets away. Misses reuse the tail,
    // so the records fill from the last one towards the first.
    for (unsigned long i = 0; i < mCount; ++i) {
        mRecords[i].offset = -1;
        mRecords[i].valid = 0;
        mRecords[i].data = mBlock + i * size;
        mRecords[i].next = i + 1 < mCount ? &mRecords[i + 1] : nullptr;
    }
    mHead = &mRecords[0];
    mTail = &mRecords[mCount - 1];
}

// The record is marked empty before the read, so a failure cannot leave old bytes under a valid
// offset. An exception and a negative count both become false, while a short read succeeds with a
// smaller valid.
bool QTMovieReaderBuffer::readToCache(SectorCache* r, long long offset)
{
    r->offset = -1;
    r->valid = 0;
    iovec v{r->data, mSectorSize};
    ssize_t n = -1;
    try {
        n = mFile->readv(&v, 1, offset);
    } catch (const std::exception&) {
        return false;
    }
    if (n < 0)
        return false;
    r->offset = offset;
    r->valid = (unsigned long)n;
    return true;
}

// Returns the record of the sector that holds offset and moves it to the head, so the list runs
// from most to least recently used. The walk reaches the tail when no earlier record matched; the
// tail is then the hit or the record to overwrite.
QTMovieReaderBuffer::SectorCache* QTMovieReaderBuffer::getSector(long long offset)
{
    // Rounds down to a sector start: with 4096-byte sectors, offset 10000 gives 10000 / 4096 *
    // 4096 = 8192.
    const long long sector = offset / (long long)mSectorSize * (long long)mSectorSize;
    if (mHead->offset == sector)
        return mHead;
    SectorCache* previous = mHead;
    for (SectorCache* r = mHead->next; r; previous = r, r = r->next) {
        if (r == mTail) {
            // A failed load returns before any relinking, so the list stays whole.
            if (r->offset != sector && !readToCache(r, sector))
                return nullptr;
        } else if (r->offset != sector) {
            continue;
        }
        previous->next = r->next; // unlink, then make it the head
        // previous has just taken over the old tail's null link, so it now ends the list. With two
        // sectors it is the old head.
        if (r == mTail)
            mTail = previous;
        r->next = mHead;
        mHead = r;
        return r;
    }
    // A cache of one sector: the head is also the tail.
    if (!readToCache(mHead, sector))
        return nullptr;
    return mHead;
}

// Copies sector by sector: with 4096-byte sectors, 10 bytes at offset 4090 come as 6 from the
// first and 4 from the second. The end of the file gives a short count, a failed disk read an
// exception.
unsigned long QTMovieReaderBuffer::read(long long offset, void* out, unsigned long length)
{
    if (!mFile)
        fail("QTMovieReaderBuffer: no file given");
    if (!out)
        fail("QTMovieReaderBuffer: dataOut array not given");
    // Nothing read, so callers that compare the count with what they wanted fail with their own
    // text.
    if (offset < 0)
        return 0;
    unsigned long copied = 0;
    uint8_t* to = static_cast<uint8_t*>(out);
    while (copied < length) {
        SectorCache* r = getSector(offset + (long long)copied);
        if (!r)
            fail("QTMovieReaderBuffer: failed to read the expected amount of data!");
        const unsigned long at = (unsigned long)(offset + (long long)copied - r->offset);
        // At or beyond the valid bytes of its sector the file has ended.
        if (at >= r->valid)
            return copied;
        const unsigned long n = std::min(r->valid - at, length - copied);
        std::memcpy(to + copied, r->data + at, n);
        copied += n;
    }
    return copied;
}

// A 32-bit size of 1 means that a 64-bit size follows the type: with 24 there, an atom at offset
// 100 has its data at 116 and its end at 124. A size of 0 gives three zeros, which a caller must
// test for before it steps to end, or it would return to the start of the file.
void ReadAtomHeader(QTMovieReaderBuffer& b, long long offset, unsigned& type, long long& dataStart, long long& end)
{
    uint8_t h[8];
    if (b.read(offset, h, 8) != 8)
        fail("Failed reading atom header, corrupt file?");
    uint64_t size = getBE32(h);
    unsigned header = 8;
    if (size == 1) {
        uint8_t s[8];
        if (b.read(offset + 8, s, 8) != 8)
            fail("Failed reading atom header, corrupt file?");
        size = getBE64(s);
        header = 16;
    } else if (size == 0) {
        type = 0;
        dataStart = end = 0;
        return;
    }
    // An atom smaller than its header would make a walk stand still.
    if (size < header || size > uint64_t(INT64_MAX - offset))
        fail("Failed reading atom header, corrupt file?");
    type = getBE32(h + 4);
    dataStart = offset + header;
    // Cannot overflow: size is at most INT64_MAX - offset here.
    end = offset + (long long)size;
}

// Fills out completely or throws. The atom's end is tested first, so a field cut short by its atom
// is not completed from the bytes of the next one.
void ReadAtomData(QTMovieReaderBuffer& b, long long start, long long end, void* out, long length)
{
    if (length < 0 || start + length > end)
        fail("Incomplete atom, corrupt file?");
    if (b.read(start, out, (unsigned long)length) != (unsigned long)length)
        fail("Failed reading atom data, corrupt file?");
}

// ---- time to sample

void TimeToSampleTable::init(QTMovieReaderBuffer* b, long long tableStart, int entryCount)
{
    buffer = b;
    start = tableStart;
    entries = entryCount;
    index = -1;
    count = duration = 0;
    startTime = 0;
    startSample = 1;
    if (entries > 0)
        readIn(0);
}

// Reads an entry without moving the cursor; readIn does the moving.
void TimeToSampleTable::getEntry(int i, unsigned& c, unsigned& d) const
{
    uint8_t v[8];
    readEntry(*buffer, start, entries, i, 8, v, 8);
    c = getBE32(v);
    d = getBE32(v + 4);
}

// Decodes into locals first, so a read that throws leaves the entry, index and sums in agreement.
// startTime and startSample are left to stepForward and stepBackward.
void TimeToSampleTable::readIn(int i)
{
    unsigned c = 0, d = 0;
    getEntry(i, c, d);
    index = i;
    count = c;
    duration = d;
}

// The next run's start needs the current count and duration, so it is computed before readIn
// replaces them and stored after readIn has succeeded. After a run of 10 samples of 100 from time
// 0, the next starts at time 1000 with sample 11.
void TimeToSampleTable::stepForward()
{
    const unsigned long long t = startTime + (unsigned long long)count * duration, s = startSample + count;
    readIn(index + 1);
    startTime = t;
    startSample = s;
}

// The order is the reverse of stepForward's: the sums shrink by the previous run's length, which
// is known once that run has been read.
void TimeToSampleTable::stepBackward()
{
    readIn(index - 1);
    startTime -= (unsigned long long)count * duration;
    startSample -= count;
}

// With runs (10, 100) and (5, 200), time 1400 lies past the first run's end at 1000 and gives 11 +
// 400 / 200 = 13.
unsigned long long TimeToSampleTable::getSampleNumber(unsigned long long time)
{
    if (entries <= 0)
        fail(kNotInRange);
    while (time < startTime && index > 0)
        stepBackward();
    // A time exactly at a run's end does not step on; with those runs, 1000 gives 1 + 1000 / 100 =
    // 11, the number the second run would give too.
    while (time > startTime + (unsigned long long)count * duration && index + 1 < entries)
        stepForward();
    // Past a run's end (or in one of zero duration) the run's last sample answers.
    if (duration == 0)
        return startSample + (count ? count - 1 : 0);
    return startSample + (time - startTime) / duration;
}

// The number just after a run's last sample is accepted and gives the run's end. With runs (10,
// 100) and (5, 200), sample 16 gives 1000 + 200 * 5 = 2000, the end of the table.
unsigned long long TimeToSampleTable::getSampleTime(unsigned long long sample)
{
    if (entries <= 0)
        fail(kNotInRange);
    while (sample < startSample && index > 0)
        stepBackward();
    while (sample > startSample + count && index + 1 < entries)
        stepForward();
    // The min keeps the difference at 0 for sample 0, where the unsigned subtraction would wrap.
    return startTime + (unsigned long long)duration * (sample - std::min(sample, startSample));
}

// Unlike getSampleTime this needs the run that contains the sample, so the number after a run
// steps on, and one outside the table throws. The cursor is left on that run, which
// getSampleDurationRange relies on.
unsigned TimeToSampleTable::getSampleDuration(unsigned long long sample)
{
    if (entries <= 0)
        fail(kNotInRange);
    while (sample < startSample && index > 0)
        stepBackward();
    while (sample >= startSample + count && index + 1 < entries)
        stepForward();
    if (sample < startSample || sample >= startSample + count)
        fail(kNotInRange);
    return duration;
}

// Adds run by run: getSampleDuration is called to place the cursor, and the run's fields are then
// used directly. With runs (10, 100) and (5, 200), 4 samples from number 9 last 2 * 100 + 2 * 200
// = 600. A range that leaves the table throws.
unsigned long long TimeToSampleTable::getSampleDurationRange(unsigned long long first, unsigned long long n)
{
    unsigned long long total = 0;
    while (n > 0) {
        getSampleDuration(first);
        // At least 1, because getSampleDuration has made sure that first lies before the run's
        // end; the loop always advances.
        const unsigned long long inRun = std::min(n, startSample + count - first);
        total += inRun * duration;
        first += inRun;
        n -= inRun;
    }
    return total;
}

// The total follows from the last run, so the cursor walks there and stays: a run of 5 that starts
// at sample 11 gives 15. A later lookup near the start has to walk back.
unsigned long long TimeToSampleTable::getSampleCount()
{
    if (entries <= 0)
        return 0;
    while (index + 1 < entries)
        stepForward();
    return startSample + count - 1;
}

unsigned long long TimeToSampleTable::getTotalTime()
{
    if (entries <= 0)
        return 0;
    while (index + 1 < entries)
        stepForward();
    return startTime + (unsigned long long)count * duration;
}

// ---- sample to chunk

void SampleToChunkTable::init(QTMovieReaderBuffer* b, long long tableStart, int entryCount)
{
    initRun(*this, b, tableStart, entryCount);
}

// An entry names its first chunk but not its run length, which comes from the next entry: first
// chunks 1 and 5 make a run of 4. Equal numbers make a run of 0 chunks, which getChunk steps
// across.
void SampleToChunkTable::readIn(int i)
{
    uint8_t v[24]; // the entry and, where there is one, the next
    const unsigned long want = i + 1 < entries ? 24 : 12;
    readEntry(*buffer, start, entries, i, 12, v, want);
    firstChunk = getBE32(v);
    samplesPerChunk = getBE32(v + 4);
    description = getBE32(v + 8);
    runChunks = -1;
    if (want == 24) {
        const uint32_t next = getBE32(v + 12);
        if (next < firstChunk)
            fail(kNotInRange);
        runChunks = (long long)next - firstChunk;
    }
    index = i;
}

// Finds the sample's run, then divides. After 4 chunks of 10 samples, let chunk 5 start a run of 3
// per chunk at sample 41: sample 45 is 4 further on, so it lies in chunk 5 + 4 / 3 = 6 at index 4
// % 3 = 1.
unsigned SampleToChunkTable::getChunk(unsigned long long sample, int expected, unsigned* indexInChunk,
                                      unsigned* perChunk)
{
    if (entries <= 0)
        fail(kNotInRange);
    while (sample < firstSample && index > 0) {
        readIn(index - 1);
        // The entry just read has a successor, so runChunks is not -1 here.
        firstSample -= (unsigned long long)runChunks * samplesPerChunk;
    }
    // The last run is open-ended and stops the walk, so a sample number beyond the track is not
    // refused here.
    while (runChunks >= 0 && sample >= firstSample + (unsigned long long)runChunks * samplesPerChunk) {
        const unsigned long long next = firstSample + (unsigned long long)runChunks * samplesPerChunk;
        readIn(index + 1);
        firstSample = next;
    }
    // Tested after the walk, because each run carries its own description number.
    if (int(description) != expected)
        fail("Invalid sample description id, corrupt file?");
    // Guards the division, and refuses sample 0, for which the walk back stops at the first run.
    if (samplesPerChunk == 0 || sample < firstSample)
        fail(kNotInRange);
    const unsigned long long chunk = firstChunk + (sample - firstSample) / samplesPerChunk;
    if (chunk > 0xFFFFFFFFull)
        fail(kNotInRange);
    if (indexInChunk)
        *indexInChunk = unsigned((sample - firstSample) % samplesPerChunk);
    if (perChunk)
        *perChunk = samplesPerChunk;
    return unsigned(chunk);
}

// ---- composition offsets

void CompositionOffsetTable::init(QTMovieReaderBuffer* b, long long tableStart, int entryCount)
{
    initRun(*this, b, tableStart, entryCount);
}

void CompositionOffsetTable::readIn(int i)
{
    uint8_t v[8];
    readEntry(*buffer, start, entries, i, 8, v, 8);
    count = getBE32(v);
    // The offset is signed: 0xFFFFFF9C becomes -100.
    offset = int(getBE32(v + 4));
    index = i;
}

// The forward loop has no index test: past the last run readIn throws, so a sample outside the
// table is an error and not an offset of 0. firstSample changes after readIn has succeeded.
int CompositionOffsetTable::getOffset(unsigned long long sample)
{
    if (entries <= 0)
        fail(kNotInRange);
    while (sample < firstSample && index > 0) {
        readIn(index - 1);
        firstSample -= count;
    }
    while (sample >= firstSample + count) {
        const unsigned long long next = firstSample + count;
        readIn(index + 1);
        firstSample = next;
    }
    return offset;
}

// ---- sync samples

void SyncSamplesTable::init(QTMovieReaderBuffer* b, long long tableStart, int entryCount)
{
    buffer = b;
    start = tableStart;
    entries = entryCount;
    // This cursor has no empty state, as getKeyframe uses sample untested; an empty table is
    // therefore refused at once.
    if (entries <= 0)
        fail(kNotInRange);
    readIn(0);
}

void SyncSamplesTable::readIn(int i)
{
    if (i < 0 || i >= entries)
        fail(kNotInRange);
    sample = read32(*buffer, start + 4ll * i, kNotInRange);
    index = i;
}

// Gives the last sync sample at or before s: with 1, 31 and 61, sample 45 gives 31. When s lies
// before the first entry, the walk back reaches index -1 and readIn throws.
unsigned SyncSamplesTable::getKeyframe(unsigned long long s)
{
    while (s < sample)
        readIn(index - 1);
    while (index + 1 < entries) {
        // Looks ahead without moving, since the cursor must stay on the last entry that is not
        // above s.
        const unsigned next = read32(*buffer, start + 4ll * (index + 1), kNotInRange);
        if (next > s)
            break;
        readIn(index + 1);
    }
    return sample;
}

// ---- linear tables

void LinearTable::init(QTMovieReaderBuffer* b, long long tableStart, int entryCount, bool w)
{
    buffer = b;
    start = tableStart;
    entries = entryCount;
    wide = w;
}

// n counts from 1 as chunk numbers do: entry 3 of a wide table starts 16 bytes in. There is no
// cursor to move, so lookups in random order cost the same.
unsigned long long LinearTable::getEntry(unsigned n) const
{
    if (n < 1 || (long long)n > entries)
        fail("Invalid chunk index");
    uint8_t v[8];
    const unsigned long size = wide ? 8 : 4;
    if (buffer->read(start + (long long)(n - 1) * (long long)size, v, size) != size)
        fail("Chunk table too small, corrupt file?");
    return wide ? getBE64(v) : getBE32(v);
}

// ---- edit list

void EditListTable::init(QTMovieReaderBuffer* b, long long tableStart, int entryCount)
{
    buffer = b;
    start = tableStart;
    entries = entryCount;
    index = -1;
    startTime = 0;
    if (entries > 0)
        readIn(0);
}

void EditListTable::readIn(int i)
{
    uint8_t v[12];
    readEntry(*buffer, start, entries, i, 12, v, 12, "Invalid entry, not in range");
    duration = getBE32(v);
    // Signed, because a negative media time marks an empty edit.
    mediaTime = int(getBE32(v + 4));
    rate = getBE32(v + 8);
    index = i;
}

// Edits are measured in the movie's time scale, so time is converted first and the edit's bounds
// are converted back for the answer. With scales 600 and 24000, media time 48000 is searched as
// 1200.
EditInfo EditListTable::getInfo(unsigned long long time, unsigned movieScale, unsigned mediaScale)
{
    EditInfo info;
    if (entries <= 0 || movieScale == 0 || mediaScale == 0)
        fail("Invalid entry, not in range");
    const unsigned long long t = (unsigned long long)((__int128)time * movieScale / mediaScale);
    while (t < startTime && index > 0) {
        readIn(index - 1);
        startTime -= duration;
    }
    // The last edit is kept even when t lies beyond it; the test below then reports pastEnd.
    while (t >= startTime + duration && index + 1 < entries) {
        const unsigned long long next = startTime + duration;
        readIn(index + 1);
        startTime = next;
    }
    const auto toMedia = [&](unsigned long long v) { return (long long)((__int128)v * mediaScale / movieScale); };
    if (t < startTime || t >= startTime + duration) {
        info.pastEnd = true;
        info.editStart = info.editEnd = toMedia(startTime + duration);
        return info;
    }
    info.editStart = toMedia(startTime);
    info.editEnd = toMedia(startTime + duration);
    info.editMediaTime = mediaTime;
    info.empty = mediaTime < 0;
    // rate is 16.16 fixed point, so 0x00010000 leaves the distance as it is. With editStart 24000
    // and a media start of 1000, time 36000 maps to 12000 + 1000 = 13000. For an empty edit the
    // sum starts from a negative media time, so empty has to be looked at first.
    info.mediaTime = (long long)(((__int128)((long long)time - info.editStart) * rate) >> 16) + mediaTime;
    info.mediaTimeAtEnd = info.editEnd - info.editStart + mediaTime;
    return info;
}

// ---- extension iterator

QTMovieReaderExtensionIterator::QTMovieReaderExtensionIterator(QTMovieReaderBuffer* buffer, long long start,
                                                               unsigned length)
    : mBuffer(buffer), mPosition(start), mRemaining(length), mAtEnd(length == 0)
{
    if (!mAtEnd)
        load();
}

// Publishes the atom at mPosition once it is known to fit. mAtEnd is set first, so that each early
// return (too few bytes, a bad header, a size of 0, an atom longer than the rest) ends the walk
// without an exception.
void QTMovieReaderExtensionIterator::load()
{
    mAtEnd = true;
    if (mRemaining < 8)
        return;
    unsigned type = 0;
    long long data = 0, end = 0;
    try {
        ReadAtomHeader(*mBuffer, mPosition, type, data, end);
    } catch (const std::invalid_argument&) {
        return;
    }
    if (end == 0 || end - mPosition > mRemaining)
        return;
    mType = type;
    mHeader = unsigned(data - mPosition);
    mSize = unsigned(end - data);
    mAtEnd = false;
}

// A step is at least 8 bytes, so the walk moves on with each call. A result of 0 can also be an
// atom without payload; atEnd tells the two apart.
unsigned QTMovieReaderExtensionIterator::next()
{
    if (mAtEnd)
        return 0;
    const long long step = (long long)mHeader + mSize;
    mPosition += step;
    mRemaining -= step;
    load();
    return mAtEnd ? 0 : mSize;
}

// Starts with the current atom, so after a hit next must be called before searching for another of
// the same type.
bool QTMovieReaderExtensionIterator::find(unsigned type)
{
    while (!mAtEnd) {
        if (mType == type)
            return true;
        next();
    }
    return false;
}

// out must have room for getSize bytes, as no capacity is passed.
unsigned QTMovieReaderExtensionIterator::getData(void* out) const
{
    if (mAtEnd)
        return 0;
    const long long avail = std::min<long long>(mSize, mRemaining - mHeader);
    return unsigned(mBuffer->read(getDataFileOffset(), out, (unsigned long)std::max<long long>(avail, 0)));
}

std::vector<uint8_t> QTMovieReaderExtensionIterator::getByteVector() const
{
    std::vector<uint8_t> v(mAtEnd ? 0 : mSize);
    // Shrinks to what was read when the file ends inside the payload.
    if (!v.empty())
        v.resize(getData(v.data()));
    return v;
}

QTMovieReaderExtensionIterator QTMovieReaderExtensionIterator::getChildIterator() const
{
    return QTMovieReaderExtensionIterator(mBuffer, getDataFileOffset(), mAtEnd ? 0 : mSize);
}

// ---- metadata iterator

QTMovieReaderMetadataIterator::QTMovieReaderMetadataIterator(QTMovieReaderBuffer* buffer, long long bound,
                                                             long long firstKey, long long firstItem, int keyCount)
    : mBuffer(buffer), mBound(bound), mFirstKey(firstKey), mItem(firstItem), mKeyCount(keyCount)
{
    // The keys are rewound first, because next walks them to the key of the first item.
    stepKeyBackToStart();
    next();
}

void QTMovieReaderMetadataIterator::stepKeyBackToStart()
{
    mKeyIndex = -1;
    mKeyOffset = mFirstKey;
    mKeyName = 0;
    mKeyLength = 0;
}

// An entry is a size, 4 more bytes and the name, so a size of 20 means a name of 12 bytes and the
// next entry starts 20 bytes on. The members change after the size has passed the checks.
unsigned QTMovieReaderMetadataIterator::stepKeyForward()
{
    const long long at = mKeyIndex < 0 ? mFirstKey : mKeyOffset + 8 + mKeyLength;
    uint8_t h[8];
    if (at + 8 > mBound || mBuffer->read(at, h, 8) != 8)
        fail("Incomplete atom, corrupt file?");
    const uint32_t size = getBE32(h);
    if (size < 8 || at + size > mBound)
        fail("Incomplete atom, corrupt file?");
    mKeyOffset = at;
    mKeyName = at + 8;
    mKeyLength = size - 8;
    ++mKeyIndex;
    return mKeyLength;
}

// The key count also bounds the items. Each call reads one item header, moves the key cursor to
// the key it names and leaves mItem at the item after it.
void QTMovieReaderMetadataIterator::next()
{
    ++mItemIndex;
    if (mItemIndex >= mKeyCount) {
        mAtEnd = true;
        return;
    }
    uint8_t h[24];
    if (mItem + 24 > mBound || mBuffer->read(mItem, h, 24) != 24)
        fail("Incomplete atom, corrupt file?");
    const uint32_t size = getBE32(h);
    const uint32_t keyIndex = getBE32(h + 4);
    // An item must name a key (1-based) that exists and must hold its 24-byte header.
    if (size < 24 || mItem + size > mBound || keyIndex < 1 || int64_t(keyIndex) > mKeyCount)
        fail("Incomplete atom, corrupt file?");
    mDataType = getBE32(h + 16);
    // Key entries vary in length and can be walked forwards alone, so a key at or before the
    // current one needs a restart. Items number keys from 1, mKeyIndex from 0: item key 3 is index
    // 2.
    if (mKeyIndex >= int(keyIndex) - 1)
        stepKeyBackToStart();
    while (mKeyIndex < int(keyIndex) - 1)
        stepKeyForward();
    mDataOffset = mItem + 24;
    mDataLength = size - 24;
    mItem = mDataOffset + (long long)mDataLength;
}

// Cuts the name to size - 1 bytes, ends it with a zero and counts that zero: a 10-byte name with
// size 4 gives 3 bytes and returns 4.
unsigned long QTMovieReaderMetadataIterator::getKey(char* out, unsigned long size)
{
    if (size == 0 || !out)
        return 0;
    const unsigned long n = std::min<unsigned long>(mKeyLength, size - 1);
    const unsigned long got = mKeyIndex >= 0 ? mBuffer->read(mKeyName, out, n) : 0;
    out[got] = 0;
    return got + 1;
}

unsigned long QTMovieReaderMetadataIterator::getData(void* out, unsigned long size)
{
    if (!out)
        return 0;
    return mBuffer->read(mDataOffset, out, std::min(size, mDataLength));
}

} // namespace VynQTMovie
