// What the movie reader reads through: a 16-sector LRU cache of the file, the atom header and
// data primitives, one cursor per sample table that keeps only its current entry and walks the
// on-disk table entry by entry, and iterators over a sample entry's extension atoms and over
// the movie's keyed metadata. Big-endian file data comes out in host order. Every failure is a
// std::invalid_argument with a fixed text; cursors keep their last good position. The cursors are
// plain records (zero-filled by their owner, then init). One reader, one thread.
#pragma once

#include "QTMovieHeader.h"

#include <cstdint>
#include <vector>

namespace VynQTMovie {

void* CacheAlignedAlloc(size_t size);
void CacheAlignedFree(void* block);

class QTMovieReaderBuffer {
public:
    struct SectorCache {
        long long offset = -1;
        uint8_t* data = nullptr;
        unsigned long valid = 0;
        SectorCache* next = nullptr;
    };

    QTMovieReaderBuffer() = default;
    ~QTMovieReaderBuffer();
    QTMovieReaderBuffer(const QTMovieReaderBuffer&) = delete;
    QTMovieReaderBuffer& operator=(const QTMovieReaderBuffer&) = delete;

    void init(File* file, unsigned long sectorCount);
    // The bytes copied: fewer than length at the end of the file.
    unsigned long read(long long offset, void* out, unsigned long length);
    SectorCache* getSector(long long offset);
    bool readToCache(SectorCache* record, long long offset);
    void reset();

    unsigned long sectorSize() const { return mSectorSize; }
    SectorCache* head() const { return mHead; }
    SectorCache* tail() const { return mTail; }

private:
    File* mFile = nullptr;
    unsigned long mSectorSize = 0;
    unsigned long mCount = 0;
    SectorCache* mRecords = nullptr;
    SectorCache* mHead = nullptr;
    SectorCache* mTail = nullptr;
    uint8_t* mBlock = nullptr;
};

// The type, payload start and end of the atom at offset (all 0 for a size of 0).
void ReadAtomHeader(QTMovieReaderBuffer& buffer, long long offset, unsigned& type, long long& dataStart, long long& end);
void ReadAtomData(QTMovieReaderBuffer& buffer, long long start, long long end, void* out, long length);

struct TimeToSampleTable {
    void init(QTMovieReaderBuffer* buffer, long long tableStart, int entryCount);
    void readIn(int index);
    void getEntry(int index, unsigned& count, unsigned& duration) const;
    int getEntryCount() const { return entries; }
    void stepForward();
    void stepBackward();
    unsigned long long getSampleNumber(unsigned long long time);
    unsigned long long getSampleTime(unsigned long long sample);
    unsigned getSampleDuration(unsigned long long sample);
    unsigned long long getSampleDurationRange(unsigned long long first, unsigned long long count);
    unsigned long long getSampleCount();
    unsigned long long getTotalTime();

    QTMovieReaderBuffer* buffer;
    long long start;
    int entries;
    int index;
    unsigned count, duration;
    unsigned long long startTime, startSample;
};

struct SampleToChunkTable {
    void init(QTMovieReaderBuffer* buffer, long long tableStart, int entryCount);
    void readIn(int index);
    unsigned getChunk(unsigned long long sample, int expectedDescription, unsigned* indexInChunk, unsigned* samplesPerChunk);

    QTMovieReaderBuffer* buffer;
    long long start;
    int entries;
    int index;
    unsigned firstChunk, samplesPerChunk, description;
    long long runChunks; // -1: the last, open-ended run
    unsigned long long firstSample;
};

struct CompositionOffsetTable {
    void init(QTMovieReaderBuffer* buffer, long long tableStart, int entryCount);
    void readIn(int index);
    int getOffset(unsigned long long sample);

    QTMovieReaderBuffer* buffer;
    long long start;
    int entries;
    int index;
    unsigned count;
    int offset;
    unsigned long long firstSample;
};

struct SyncSamplesTable {
    void init(QTMovieReaderBuffer* buffer, long long tableStart, int entryCount);
    void readIn(int index);
    unsigned getKeyframe(unsigned long long sample);

    QTMovieReaderBuffer* buffer;
    long long start;
    int entries;
    int index;
    unsigned sample;
};

struct LinearTable {
    void init(QTMovieReaderBuffer* buffer, long long tableStart, int entryCount, bool wide = false);
    unsigned long long getEntry(unsigned number) const;

    QTMovieReaderBuffer* buffer;
    long long start;
    int entries;
    bool wide;
};

struct EditInfo {
    bool pastEnd = false;
    bool empty = false;
    long long mediaTime = 0;      // the time asked for, mapped into the media
    long long editMediaTime = 0;  // the edit's own media start
    long long mediaTimeAtEnd = 0; // the media time at the edit's end
    long long editStart = 0;      // the edit's start and end on the track, media time scale
    long long editEnd = 0;
};

struct EditListTable {
    void init(QTMovieReaderBuffer* buffer, long long tableStart, int entryCount);
    void readIn(int index);
    // time is in the media time scale.
    EditInfo getInfo(unsigned long long time, unsigned movieScale, unsigned mediaScale);

    QTMovieReaderBuffer* buffer;
    long long start;
    int entries;
    int index;
    unsigned duration;
    int mediaTime;
    unsigned rate;
    unsigned long long startTime; // movie time scale
};

class QTMovieReaderExtensionIterator {
public:
    QTMovieReaderExtensionIterator(QTMovieReaderBuffer* buffer, long long start, unsigned length);
    bool atEnd() const { return mAtEnd; }
    // The new payload size, 0 at the end.
    unsigned next();
    bool find(unsigned type);
    unsigned getType() const { return mType; }
    unsigned getSize() const { return mSize; }
    unsigned getData(void* out) const;
    std::vector<uint8_t> getByteVector() const;
    QTMovieReaderExtensionIterator getChildIterator() const;
    long long getDataFileOffset() const { return mPosition + mHeader; }

private:
    void load();

    QTMovieReaderBuffer* mBuffer;
    unsigned mType = 0;
    unsigned mHeader = 0;
    unsigned mSize = 0;
    long long mPosition = 0;
    long long mRemaining = 0;
    bool mAtEnd = true;
};

class QTMovieReaderMetadataIterator {
public:
    QTMovieReaderMetadataIterator(QTMovieReaderBuffer* buffer, long long bound, long long firstKey, long long firstItem,
                                  int keyCount);
    void next();
    bool atEnd() const { return mAtEnd; }
    unsigned long getKey(char* out, unsigned long size);
    unsigned long getData(void* out, unsigned long size);
    unsigned dataType() const { return mDataType; }
    unsigned long dataLength() const { return mDataLength; }
    void stepKeyBackToStart();
    unsigned stepKeyForward();

private:
    QTMovieReaderBuffer* mBuffer;
    long long mBound;
    long long mFirstKey;
    long long mKeyOffset = 0;   // the current key entry
    long long mKeyName = 0;
    unsigned mKeyLength = 0;
    int mKeyIndex = -1;
    long long mItem;            // the next item
    long long mDataOffset = 0;
    unsigned long mDataLength = 0;
    unsigned mDataType = 0;
    int mItemIndex = -1;
    int mKeyCount;
    bool mAtEnd = false;
};

} // namespace VynQTMovie
