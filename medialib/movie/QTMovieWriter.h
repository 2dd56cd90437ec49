// Writes one QuickTime or MP4 movie while it is recorded. The header ('moov') is written ahead of
// the media into preallocated space and rewritten further ahead before the data reaches it,
// never over the last complete header, so the file on disk always ends its 'mdat' at a whole
// header. The disk blocks of the media, and room behind it for the final header, are taken before
// a sample goes into the tables: a volume that fills refuses the sample (ENOSPC), and finishing
// never needs more of the disk than the file holds. Media goes out in aligned gathered writes straight from the callers' buffers; each
// sample is handed back through the delegate once its bytes are on disk. At the end the header
// follows the data and the file is cut behind it. With a journal (setJournal), the header as it
// stands is taken into the journal beside the take about once every second of media, after the
// media it describes is on disk, so that a take whose program dies can be finished from it; the
// open chunk ends there. A journal that cannot be made or written leaves the take going (listed in
// TakeJournalTroubles) and is tried again at each checkpoint, as is one that leaves its name while
// the take keeps its own (removed, renamed away, another entry put there). The journal stays
// after the final header until the owner removes it (removeJournal, once the clip's XMP is in). A
// journaled take's file start carries the take's id, and the writer holds a lock over the file
// (fcntl F_OFD_SETLK) and its journal for the take's life; a take found changed under it (its
// file without a name, shorter, its start rewritten: the take alone, never its journal, tells)
// gets no more checkpoints and its finish throws (ESTALE). A take moved on its volume (renamed, or its folder moved) is written and
// finished where it went, through the file the writer holds. No locks otherwise: the owner
// serialises every call.
#pragma once

#include "QTMovieHeader.h"
#include "QTSampleDescriptions.h"
#include "QTTakeJournal.h"

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VynQTMovie {

struct TrackRecord {
    uint32_t kind = 0; // 0 video, 1 sound, 2 timecode, 4 closed caption
    QTAtomAllocator* allocator = nullptr;
    QTAtomRecord* trak = nullptr;
    QTAtomRecord* tkhd = nullptr;
    QTAtomRecord* elst = nullptr;
    QTAtomRecord* tref = nullptr;
    QTAtomRecord* mdia = nullptr;
    QTAtomRecord* stbl = nullptr;
    QTAtomRecord* mdhd = nullptr;
    QTAtomRecord* stts = nullptr;
    QTAtomRecord* stss = nullptr;
    QTAtomRecord* ctts = nullptr;
    QTAtomRecord* cslg = nullptr;
    QTAtomRecord* stsc = nullptr;
    QTAtomRecord* stsz = nullptr;
    QTAtomRecord* co64 = nullptr;
    uint32_t trackId = 0;
    uint32_t editEntryCount = 0;
    uint64_t editMediaStart = 0;
    uint64_t pendingMediaDuration = 0;
    uint64_t mediaSkip = 0; // media before the edit's start (priming, B-frame delay) still to come
    bool lastEditIsEmpty = false;
    uint64_t trackDuration = 0;
    uint64_t nextDecodeTime = 0;
    uint32_t mediaTimeScale = 0;
    uint32_t fixedSampleSize = 0;
    int64_t lastDecodeTime = -1;
    uint32_t chunkCount = 0;
    uint32_t sampleCount = 0;
    uint32_t lastSamplesPerChunk = 0;
    uint32_t stscEntryCount = 0;
    uint32_t sttsEntryCount = 0;
    uint32_t syncSampleCount = 0;
    int64_t cttsEntryCount = -1;
    int32_t currentOffset = 0;
    uint32_t currentRun = 0;
    int32_t lastCommittedOffset = 0;
    uint32_t lastCommittedCount = 0;
    int32_t greatestOffset = 0;
    int32_t leastOffset = 0;
    int32_t firstOffset = 0;
    bool offsetSeen = false;
    uint64_t leastComposition = 0;
    uint64_t greatestCompositionEnd = 0;
    size_t preferredChunkSize = 0;
    uint32_t trackFlags = 0;
    size_t nextSampleSizeOverride = 0;
    uint64_t checkpointTime = 0; // the track's media (decode time) at the journal's last checkpoint
};

class QTMovieWriterDelegate {
public:
    virtual ~QTMovieWriterDelegate() = default;
    virtual void* allocateHeaderBuffer(size_t size, size_t* actualSize) = 0;
    virtual void reallocateHeaderBuffer(size_t newSize, void*& buffer, size_t& capacity) = 0;
    virtual void freeHeaderBuffer(void* buffer) = 0;
    // Exactly once per appended sample: written, or dropped.
    virtual void mediaSampleReleased(unsigned long context, TrackRecord* track) = 0;
};

enum ContainerFlags : unsigned { ISOFileType = 1, ISOWithAVC = 2, NoFileType = 4 };
enum MetadataDataType : uint32_t { MetadataUTF8 = 1 };

class QTMovieWriter : public QTMovieHeaderDelegate {
public:
    struct MediaSampleContext {
        unsigned long context = 0;
        TrackRecord* track = nullptr;
        bool present = false;
    };

    QTMovieWriter(QTMovieWriterDelegate* delegate, size_t diskAlignment, size_t chunkAlignment);
    ~QTMovieWriter() override;

    void* allocateHeaderBuffer(size_t size, size_t* actualSize) override;
    void reallocateHeaderBuffer(size_t newSize, void*& buffer, size_t& capacity) override;
    void freeHeaderBuffer(void* buffer) override;

    void setPreferredFileIoSize(size_t size);
    void setFilePreallocationSize(unsigned long long size) { mPreallocation = size; }
    void setBufferedSampleCount(size_t n);
    void setPreferredChunkSize(TrackRecord* track, size_t size) { track->preferredChunkSize = size; }
    void setTrackNextMediaSampleSize(TrackRecord* track, size_t size) { track->nextSampleSizeOverride = size; }

    // Before createFile: the journal to keep beside the take, and the take's file name in it.
    void setJournal(const std::string& journalPath, const std::string& takeName);
    // After createFile: the clip's XMP packet, for a take finished from its journal.
    void setJournalXmp(const std::string& packet);
    QTAtomRecord* createFile(const char* path, unsigned timeScale, unsigned containerFlags);
    QTAtomRecord* createFile(int fd, unsigned timeScale, unsigned containerFlags);
    bool reopenFile(const char* path, int openFlags);
    void appendFile(const char*) {}

    TrackRecord* insertTrack(const MediaDescriptor* descriptor, QTAtomAllocator* allocator);
    void addSampleDescriptionExtensions(QTAtomRecord* stsd, const MediaDescriptorExtension* extensions,
                                        unsigned count);

    void appendTrackMediaSampleV(TrackRecord* track, const iovec* parts, unsigned count, unsigned decodeTime,
                                 unsigned displayTime, unsigned duration, unsigned flags, unsigned long context);
    void appendTrackMediaSample(TrackRecord* track, const void* data, size_t length, unsigned time,
                                unsigned duration, unsigned flags, unsigned long context);
    void appendTrackMediaSample(TrackRecord* track, const void* data, size_t length, unsigned decodeTime,
                                unsigned displayTime, unsigned duration, unsigned flags, unsigned long context);
    void appendTrackMediaSamplesV(TrackRecord* track, const iovec* parts, unsigned count, unsigned sampleCount,
                                  unsigned duration, unsigned long context);
    void appendTrackMediaSamples(TrackRecord* track, const void* data, size_t length, unsigned sampleCount,
                                 unsigned duration, unsigned long context);
    void appendSyncSample(TrackRecord* track);
    void appendCompositionOffset(TrackRecord* track, int offset);
    void commitCompositionOffset(TrackRecord* track);

    unsigned appendTrackEmptyEdit(TrackRecord* track, unsigned mediaDuration);
    // Before the first sample: the track's edit starts this far into its media (AAC priming,
    // the decode delay of B-frames).
    void skipTrackMediaStart(TrackRecord* track, unsigned mediaDuration);
    void commitMediaEdit(TrackRecord* track, unsigned largestSegment);
    void commitEdit(TrackRecord* track, int64_t mediaTime, uint64_t mediaDuration, uint64_t largestSegment);

    void openChunk(TrackRecord* track, size_t bytes);
    void closeCurrentChunk();
    void flushMediaData(bool all);
    bool padFileOffsetToAlignment(size_t alignment);
    bool willCreateNewChunkForSample(TrackRecord* track, size_t bytes) const;

    void preallocateFile(unsigned long long bytes);
    void writeHeader(unsigned long long position);
    void flush();
    // The last flush of the take: queued data, the final header and the cut. The file is done
    // with whether it succeeds or throws; the destructor does not try again.
    void finish();
    // After a finish: removes the take's journal and syncs its folder; false when it stays.
    bool removeJournal();

    void addMetadata(const char* key, MetadataDataType type, const void* value, size_t length);
    int findMetadataKeyIndex(const char* key) const;
    void updateMetadataValue(int keyIndex, const void* value, size_t length);

    unsigned getContainerFlags() const { return mContainerFlags; }
    unsigned long long getDataSize() const { return mDataOffset + mQueueBytes; }
    unsigned long long getUnusedFilePreallocationSize() const;
    int getPlatformFileHandle() const { return mFile.fd; }
    unsigned long long getHeaderPosition() const { return mHeaderPosition; }
    QTMovieHeader& header() { return *mHeader; }

    static void updateAtomField32(QTAtomRecord* atom, unsigned value, size_t offset);
    // The file start for a header at position: 'ftyp' as the flags ask and the 16-byte media-data
    // header reaching to it; its length.
    static size_t makeFileStart(unsigned containerFlags, unsigned long long position, uint8_t out[48]);
    QTAtomRecord* insertHandlerAtom(QTAtomRecord* parent, unsigned componentType, unsigned subtype,
                                    unsigned manufacturer, unsigned flags, unsigned flagsMask, const char* name);
    QTAtomRecord* insertTimecodeInfoAtom(QTAtomRecord* parent, const char* fontName, unsigned short textSize);

private:
    struct TrackBlock {
        TrackBlock* next = nullptr;
        TrackRecord tracks[4];
        unsigned count = 0;
    };

    TrackRecord* allocateTrack();
    bool longTimes() const { return mCreationTime > 0xFFFFFFFFull; }
    void setDuration(QTAtomRecord* atom, uint64_t value, size_t shortOffset, size_t longOffset);
    QTAtomRecord* createFileInternal(unsigned timeScale, unsigned containerFlags);
    void queueEntry(const void* base, size_t length, const MediaSampleContext* ctx, bool* inserted);
    void placeHeaderAhead(unsigned long long position);
    // The file start for a header at position, with the take's id when journaled, synced.
    void writeFileStart(unsigned long long position);
    // False once the take was changed under the writer (latched).
    bool takeIsIntact();
    void finaliseDurations();
    void addTrackReference(TrackRecord* track, uint32_t type, uint32_t id);
    void sttsAdd(TrackRecord* t, uint32_t count, uint32_t duration);
    void sttsTakeBackOne(TrackRecord* t);
    uint32_t sttsLastDelta(TrackRecord* t) const;
    uint32_t sttsLastCount(TrackRecord* t) const;
    void releaseQueued();
    // A second of the track's media past the last checkpoint (or its second sample before the
    // first): the open chunk ends and the header goes into the journal.
    void checkpointIfDue(TrackRecord* track);
    void checkpoint();
    // The end of the room the final header needs with `coming` more bytes of media.
    unsigned long long finishRoomEnd(unsigned long long coming) const;
    // Takes the disk up to `end` (ENOSPC when the volume has no room for it).
    void holdRoom(unsigned long long end);
    // Before a sample of `bytes` goes into the tables: a full queue is written out, the room held.
    void makeRoomFor(size_t bytes);
    size_t dataStart() const;
    uint64_t roundUp(uint64_t v, uint64_t a) const { return (v + a - 1) & ~(a - 1); }

    bool mFileOpen = false;
    QTMovieWriterDelegate* mDelegate;
    QTMovieHeader* mHeader = nullptr;
    unsigned long long mHeaderPosition = 0;
    unsigned long long mHeaderSizeOnDisk = 0;
    QTAtomRecord* mMvhd = nullptr;
    uint32_t mTimecodeTrackId = 0;
    uint32_t mCaptionTrackId = 0;
    QTAtomRecord* mMeta = nullptr;
    QTAtomRecord* mKeys = nullptr;
    QTAtomRecord* mIlst = nullptr;
    QTAtomRecord* mMetaSkip = nullptr;
    uint32_t mKeyCount = 0;
    uint32_t mTrackCount = 0;
    TrackBlock mFirstTracks;
    File mFile;
    unsigned mContainerFlags = 0;
    uint64_t mCreationTime = 0;
    unsigned mTimeScale = 0;
    size_t mDiskAlignment = 1;
    size_t mChunkAlignment = 1;
    size_t mIoSize = 1;
    unsigned long long mPreallocation = 0;
    unsigned long long mHeld = 0; // the file's disk blocks are taken up to here
    bool mHoldsRoom = true;       // false on a file system that cannot take blocks ahead
    std::vector<uint8_t> mZeroStore;
    uint8_t* mZero = nullptr;
    unsigned long long mDataOffset = 0;
    TrackRecord* mChunkTrack = nullptr;
    uint32_t mChunkSamples = 0;
    size_t mChunkBytes = 0;
    size_t mChunkLimit = 0;
    std::vector<iovec> mQueue;
    std::vector<MediaSampleContext> mContexts;
    size_t mQueued = 0;
    unsigned long long mQueueBytes = 0;
    size_t mPageSize = 4096;
    std::string mJournalPath;
    std::string mTakeName;
    std::string mPath;              // the take's file, when createFile named it
    uint8_t mTakeId[16] = {};
    std::vector<uint8_t> mStart;    // the file start as last written
    unsigned long long mLength = 0; // the file's length as the writer last set it
    bool mChanged = false;
    bool mMediaMarked = false; // the file start says media may follow
    TakeJournal mJournal;
    std::string mJournalXmp;
    bool mXmpNoted = false; // the journal holds mJournalXmp
    bool mCheckpointed = false;
};

} // namespace VynQTMovie
