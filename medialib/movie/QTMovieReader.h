// The second movie reader: opens a QuickTime or MP4 file, walks its atom tree once and keeps a
// compact record per usable track (media kind, durations, the normalised sample entry, where its
// extension atoms and sample tables lie), then answers sample queries through the table cursors
// and the 16-sector cache without ever loading a sample table. Parsing errors are
// std::invalid_argument with fixed texts, file errors std::system_error; a reader whose openFile
// threw must not be queried. Single-threaded.
#pragma once

#include "QTMovieHeader.h"
#include "QTMovieReaderTables.h"

#include <cstdint>

namespace VynQTMovie {

struct TrackAudioInfo {
    uint32_t channels;
    uint32_t sampleRate;
    uint32_t bitsPerSample;
    uint32_t littleEndian;
    uint32_t format;
};

struct TrackVideoInfo {
    uint32_t codec;
    uint32_t height;
    uint32_t width;
};

enum class Endianness { Big, Little };

// A plain record: the delegate allocates the array as raw memory and the reader zero-fills it.
struct QTReaderTrack {
    uint32_t kind; // 0 video, 1 sound, 2 timecode, 3 metadata, 5 not recognised
    uint32_t duration; // 'tkhd', movie time scale; 0xFFFFFFFF unread
    uint32_t entryKind; // 0, 1, 2 once understood; 5 otherwise
    uint32_t width, height, mediaTimeScale, constantSize;
    uint32_t trackWidth; // integer part of the 'tkhd' width
    uint32_t format, channels, sampleRate, bitsPerSample, soundVersion, littleEndian;
    uint32_t bytesPerPacket, bytesPerFrame, dataReference;
    uint8_t videoEntry[86];
    uint8_t soundEntry[72];
    uint8_t timecodeEntry[34];
    long long extensionOffset;
    uint32_t extensionLength;
    bool hasChunks, hasSizes, hasStts, hasStsc, hasCtts, hasStss, hasElst, hasStsz;
    LinearTable chunks;
    LinearTable sizes;
    TimeToSampleTable stts;
    SampleToChunkTable stsc;
    CompositionOffsetTable ctts;
    SyncSamplesTable stss;
    EditListTable elst;
};

class QTMovieReaderDelegate {
public:
    virtual ~QTMovieReaderDelegate() = default;
    // The (re)allocated array of count records, the existing ones preserved.
    virtual QTReaderTrack* resizeTrackArray(QTReaderTrack* tracks, unsigned count) = 0;
    virtual void releaseTrackArray(QTReaderTrack* tracks) = 0;
};

class QTMovieReader {
public:
    explicit QTMovieReader(QTMovieReaderDelegate* delegate);
    virtual ~QTMovieReader();
    QTMovieReader(const QTMovieReader&) = delete;
    QTMovieReader& operator=(const QTMovieReader&) = delete;

    void openFile(const char* path);
    long getDiskSectorSize() { return mFile.getSectorSize(); }
    int getTrackCount() const { return int(mTrackCount); }
    const QTReaderTrack& track(int t) const;
    unsigned getMovieTimeScale() const { return mMovieTimeScale; }

    unsigned getMediaTimeScale(int track) const;
    unsigned getEstimatedFrameRate(int track, int maximumEntries);
    int getMediaSampleNumberAndCount(int track, unsigned long long time, unsigned maximum, unsigned* count,
                                     unsigned long long* sampleTime, int* duration);
    int getMediaSampleNumber(int track, unsigned long long time, int* duration);
    unsigned long getMediaSamplesDirectly(int track, unsigned first, unsigned count, unsigned* actual, void* buffer,
                                          unsigned long size, long long* offset);
    unsigned long getMediaSamples(int track, unsigned long long time, unsigned maximum, int* sample, unsigned* count,
                                  unsigned long long* sampleTime, int* duration, void* buffer, unsigned long size,
                                  long long* offset, unsigned long* bytes);
    unsigned long getUnalignedMediaSamples(int track, unsigned long long time, unsigned maximum, int* sample,
                                           unsigned* count, unsigned long long* sampleTime, int* duration,
                                           void* buffer, unsigned long size, long long* offset,
                                           unsigned long* bytes, unsigned long* leadIn);
    unsigned long getUnalignedMediaSamplesDirectly(int track, unsigned first, unsigned count, unsigned* actual,
                                                   void* buffer, unsigned long size, unsigned long* bytes,
                                                   unsigned long* leadIn);
    unsigned long readUnalignedSamples(long long offset, unsigned long size, void* buffer, unsigned long bufferSize,
                                       unsigned long* leadIn);
    unsigned getMediaSampleChunkNumber(int track, unsigned sample, unsigned* indexInChunk, unsigned* samplesInChunk);
    unsigned long long getSampleSizeRange(int track, unsigned first, unsigned count);
    int getMediaSamplePresentationOffset(int track, unsigned sample);
    unsigned getMediaSampleDuration(int track, unsigned sample);
    unsigned long long getMediaSampleMediaTime(int track, unsigned sample);
    unsigned long long getMediaSampleCount(int track);
    unsigned long long getMediaSampleNumberDirectly(int track, unsigned long long time);
    unsigned getMediaSampleKeyframe(int track, unsigned sample);
    long long getMediaTimeFirstSample(int track);
    bool getTrackAudioInfo(int track, TrackAudioInfo* info) const;
    bool getTrackVideoInfo(int track, TrackVideoInfo* info) const;
    QTMovieReaderExtensionIterator getTrackExtensionIterator(int track);
    bool getTrackExtension(int track, unsigned type, unsigned long* size, void* data);
    bool findEndiannessExtension(QTMovieReaderExtensionIterator iterator, Endianness& endianness);
    QTMovieReaderMetadataIterator getMetadataIterator();

    void parseAtomMoov(long long start, long long end);
    void parseAtomMvhd(long long start, long long end);
    void parseAtomTrak(long long start, long long end);
    void parseAtomMeta(long long start, long long end);
    void parseAtomMdia(long long start, long long end, QTReaderTrack& t);
    void parseAtomStbl(long long start, long long end, QTReaderTrack& t);
    void parseAtomEdts(long long start, long long end, QTReaderTrack& t);
    void parseAtomMinf(long long start, long long end, QTReaderTrack& t);

private:
    QTReaderTrack& at(int track);
    void parseSampleEntry(long long start, long long end, QTReaderTrack& t);
    QTMovieReaderExtensionIterator getTrackExtensionIteratorOf(const QTReaderTrack& t);

    QTMovieReaderDelegate* mDelegate;
    File mFile;
    long long mFileLength = 0;
    QTMovieReaderBuffer mBuffer;
    uint32_t mMvhd[25] = {}; // the version-0 'mvhd' payload in host order
    bool mHaveMvhd = false;
    unsigned mMovieTimeScale = 0;
    QTReaderTrack* mTracks = nullptr;
    unsigned mTrackCount = 0;
    bool mHaveMeta = false;
    long long mFirstKey = 0, mFirstItem = 0, mMetaEnd = 0;
    int mKeyCount = 0;
};

// The track's 'fiel' extension: two fields or one, and its ordering byte.
bool GetTrackFieldOrder(QTMovieReader& reader, int track, bool* interlaced, unsigned* ordering);

} // namespace VynQTMovie
