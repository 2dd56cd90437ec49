// A compact reader of QuickTime and MP4 movies: the 'moov' atom is read once into memory (at most
// 128 MiB), the movie-level production metadata is kept, and every video, sound and timecode
// track becomes a set of run maps (edits, durations, back-to-back chunk runs, equal-size runs,
// composition offsets, key frames) that answer where a sample lies and how decode order maps to
// display order. Every atom found lies inside its parent: a child of size 0, below a header or
// past the parent's end ends a search as not found. Results are POSIX error numbers and null
// objects; nothing throws. No lock: the owner (the QuickTime file parser) serialises calls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Vyn {
namespace QT {

constexpr uint32_t Fourcc(const char (&c)[5])
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8)
           | uint32_t(uint8_t(c[3]));
}

// A view of one atom in the movie buffer. Offsets given to the readers count from the atom's
// start (its size field); a read outside the atom gives 0 (check with has first).
class Atom {
public:
    Atom() = default;
    Atom(const uint8_t* start, uint64_t size, unsigned header) : mStart(start), mSize(size), mHeader(header) {}

    // The first atom of the type among the siblings filling the buffer; invalid when none.
    static Atom FindAtom(uint32_t type, const uint8_t* buffer, uint64_t length);
    // Reads the atom header at p with avail bytes left; invalid when it does not fit.
    static Atom At(const uint8_t* p, uint64_t avail);
    // The first child of the type after the child after (invalid: from the first child).
    Atom FindNextChildOfType(uint32_t type) const;
    Atom FindNextChildOfType(uint32_t type, const Atom& after) const;

    bool valid() const { return mStart != nullptr; }
    explicit operator bool() const { return valid(); }
    uint32_t type() const { return be32(4); }
    uint64_t size() const { return mSize; }
    unsigned header() const { return mHeader; }
    const uint8_t* start() const { return mStart; }
    const uint8_t* payload() const { return mStart + mHeader; }
    uint64_t payloadSize() const { return mSize - mHeader; }
    bool has(uint64_t offset, uint64_t count) const { return offset <= mSize && count <= mSize - offset; }

    uint8_t u8(uint64_t offset) const { return has(offset, 1) ? mStart[offset] : 0; }
    uint16_t be16(uint64_t offset) const;
    uint32_t be32(uint64_t offset) const;
    uint64_t be64(uint64_t offset) const;
    int32_t s32(uint64_t offset) const { return int32_t(be32(offset)); }

private:
    // FindAtom from offset pos of the buffer on.
    static Atom FindAtom(uint32_t type, const uint8_t* buffer, uint64_t pos, uint64_t length);

    const uint8_t* mStart = nullptr;
    uint64_t mSize = 0;
    unsigned mHeader = 8;
};

// A 'data' item of an 'ilst' entry: size, 'data', type indicator, locale, then the value.
class DataAtom {
public:
    explicit DataAtom(const Atom& atom) : mAtom(atom) {}
    // False for an item shorter than its 16-byte header.
    bool valid() const { return mAtom.valid() && mAtom.size() >= 16; }
    // One wide character of the same signed 8-bit value per value byte.
    std::wstring GetValue() const;
    const uint8_t* value() const { return mAtom.start() + 16; }
    uint64_t valueSize() const { return valid() ? mAtom.size() - 16 : 0; }

private:
    Atom mAtom;
};

struct MediaTimeRate {
    int64_t mediaTime; // -1: empty edit
    double rate;
};
struct SampleDuration {
    int64_t firstSample;
    int64_t duration;
};
struct SizeOffset {
    uint32_t size;
    int64_t offset;
};

class Track {
public:
    Track() = default;
    virtual ~Track();
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;

    virtual int Init(const std::string& path, const Atom& movie, const Atom& track);

    // The handler's component subtype; 22 without the track, its 'mdia' or 'hdlr'.
    static int GetMediaType(const Atom& track, uint32_t& type);

    int OpenFile();
    void CloseFile();

    int64_t TrackTimeToMediaTime(int64_t trackTime, int64_t* remaining) const;
    int64_t TrackSampleToMediaSample(int64_t trackSample) const;
    int64_t MediaTimeToMediaSample(int64_t mediaTime, bool clamp) const;
    uint32_t GetSampleSize(int64_t trackSample) const;
    int64_t GetSampleOffset(int64_t trackSample) const;
    int64_t MediaSampleToFileOffset(int64_t mediaSample, int64_t* contiguous) const;
    int64_t TrackSampleToContiguousSampleCount(int64_t trackSample) const;
    // Without a sync-sample table every sample is a key frame.
    bool KeyFramesKnown() const { return mAllSync || !mKeyFrames.empty(); }
    bool allSamplesAreKeyFrames() const { return mAllSync; }
    int64_t GetNextKeyFrame(int64_t mediaSample) const;
    int64_t GetPrecedingKeyFrame(int64_t mediaSample) const;
    int64_t DecodeSampleToDisplaySample(int64_t mediaSample) const;
    int64_t DisplaySampleToDecodeSample(int64_t displaySample) const;

    uint64_t format() const { return mFormat; }
    int64_t mediaTimeScale() const { return mMediaTimeScale; }
    int64_t dominantDuration() const { return mDominantDuration; }
    uint32_t constantSampleSize() const { return mConstantSampleSize; }
    const std::string& dataPath() const { return mDataPath; }
    int descriptor() const { return mDescriptor; }
    uint32_t movieDuration() const { return mMovieDuration; }
    int64_t movieTimeScale() const { return mMovieTimeScale; }
    int64_t trackDuration() const { return mTrackDuration; }
    uint32_t mediaDuration() const { return mMediaDuration; }
    int64_t totalSamples() const { return mTotalSamples; }
    uint32_t largestSampleSize() const { return mLargestSampleSize; }
    int64_t greatestDelta() const { return mGreatestDelta; }
    int64_t leastDelta() const { return mLeastDelta; }
    int64_t compositionShift() const { return mCompositionShift; }
    const std::map<int64_t, MediaTimeRate*>& editMap() const { return mEdits; }
    const std::map<int64_t, SampleDuration*>& durationMap() const { return mDurations; }
    const std::map<int64_t, int64_t>& chunkRunMap() const { return mChunkRuns; }
    const std::map<int64_t, SizeOffset*>& sizeRunMap() const { return mSizeRuns; }
    const std::map<int64_t, int64_t>& compositionMap() const { return mCompositionOffsets; }
    const std::vector<int64_t>& keyFrames() const { return mKeyFrames; }

protected:
    uint64_t mFormat = 0;
    int64_t mMediaTimeScale = 0;
    int64_t mDominantDuration = 0;
    uint32_t mConstantSampleSize = 0;
    std::string mDataPath;
    int mDescriptor = -1;
    uint32_t mMovieDuration = 0;
    int64_t mMovieTimeScale = 0;
    int64_t mTrackDuration = 0;
    uint32_t mMediaDuration = 0;
    int64_t mTotalSamples = 0;
    uint32_t mLargestSampleSize = 0;
    int64_t mGreatestDelta = 0;
    int64_t mLeastDelta = 0;
    int64_t mCompositionShift = 0;
    std::map<int64_t, MediaTimeRate*> mEdits;
    std::map<int64_t, SampleDuration*> mDurations;
    std::map<int64_t, int64_t> mChunkRuns;
    std::map<int64_t, SizeOffset*> mSizeRuns;
    std::map<int64_t, int64_t> mCompositionOffsets;
    std::vector<int64_t> mKeyFrames;
    bool mAllSync = false;

private:
    int SetEditList(const Atom& track);
    int SetFilePath(const std::string& path, const Atom& media);
    int SetSampleLayout(const Atom& media);
    void clearEdits();
    // The media time of a track time through its edit (-1 empty or none), and the edit's end.
    bool editAt(int64_t trackTime, int64_t& mediaTime, int64_t& end) const;
    // The first media sample in [lo, hi] whose display sample is x; -1 when none.
    int64_t findDisplay(int64_t x) const;
};

class VideoTrack;
class AudioTrack;
class TimeCodeTrack;

class Movie {
public:
    ~Movie();
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    // A fully read movie, or null (the reason in error when given).
    static Movie* Create(const std::string& path, int* error = nullptr);
    int Init(const std::string& path);
    int OpenFile();
    void CloseFile();
    int SetTimecode(int, int, int, int, bool, long, long);

    const std::string& path() const { return mPath; }
    const std::vector<AudioTrack*>& audioTracks() const { return mAudio; }
    const std::vector<VideoTrack*>& videoTracks() const { return mVideo; }
    const std::vector<TimeCodeTrack*>& timeCodeTracks() const { return mTimeCode; }
    const std::map<std::string, std::wstring>& metadata() const { return mMetadata; }

    static constexpr uint64_t kMaxMovieAtom = 134217728;

private:
    Movie() = default;
    void readMetadata(const Atom& moov);
    int readTracks(const std::string& path, const Atom& moov);

    std::string mPath;
    std::vector<AudioTrack*> mAudio;
    std::vector<VideoTrack*> mVideo;
    std::vector<TimeCodeTrack*> mTimeCode;
    std::map<std::string, std::wstring> mMetadata;
};

} // namespace QT
} // namespace Vyn
