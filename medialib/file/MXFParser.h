// The MXF probe behind FileParserMXF: finds the header partition pack in the first 64 KiB, the
// partitions through the Random Index Pack, else the footer and previous-partition chain, else a
// forward walk; reads every KLV with its BER length checked against its partition and the file;
// takes header metadata (at most 64 MiB) from a closed partition, maps local tags through that
// partition's primer, resolves strong references by InstanceUID from the Preface down (a
// reference cycle refuses the file) and collects the material package's picture and sound
// tracks with their file-package descriptors. Edit units are located through the index segments
// of the track's IndexSID against the clip-wrapped essence of its BodySID, or by the
// frame-wrapped essence KLVs themselves. No frame data is read except the VC-3 frame header.
// Plain value object, no lock.
#pragma once

#include "MediaErrors.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace MediaLib {

class MXFParser {
public:
    using UL = std::array<uint8_t, 16>;
    using UMID = std::array<uint8_t, 32>;
    struct Rational {
        int32_t num = 0;
        int32_t den = 0;
    };
    struct Unit {
        long long offset;
        long long size;
    };
    struct Track {
        int kind = 0; // 1 picture, 2 sound
        uint32_t trackId = 0;
        Rational editRate;
        long long duration = 0; // in edit units of editRate
        long long startPosition = 0; // of the material source clip
        UL codingLabel{}; // picture essence coding
        UL containerLabel{};
        uint32_t width = 0; // displayed, else stored
        uint32_t height = 0; // frame height (both fields)
        uint32_t storedWidth = 0;
        uint32_t storedHeight = 0; // per field for field layouts
        int frameLayout = -1;
        Rational samplingRate;
        uint32_t channels = 0;
        uint32_t bits = 0;
        uint32_t blockAlign = 0;
        uint32_t bodySID = 0;
        uint32_t indexSID = 0;
        uint32_t trackNumber = 0; // of the file-package track: bytes 12-15 of its essence keys
        // Where the essence lies: a clip-wrapped value (with CBR or VBR index) or one KLV per unit.
        long long essenceStart = -1;
        long long essenceLength = 0;
        uint32_t editUnitByteCount = 0;
        std::vector<Unit> units;
    };

    explicit MXFParser(const wchar_t* path);
    explicit MXFParser(const std::string& utf8Path);
    virtual ~MXFParser();

    // The file read as MXF (partitions and header metadata); a clip: a material package with at
    // least one picture or sound track whose essence lies in this file.
    bool hasReader() const { return mReader; }
    bool hasClip() const { return mReader && !mTracks.empty(); }
    // 6 for a file that is not readable MXF, 7 for a zero rate denominator; 0 otherwise.
    Errors::Error status() const { return mStatus; }
    const std::string& reason() const { return mReason; }

    bool findDefaultTracks(std::vector<int>& video, std::vector<int>& audio) const;
    int compressionId() const;
    // The compression id in the first frame's VC-3 header of the current track, 0 without one.
    int frameCompressionId() const;
    // Frame F of the clip's frame rate in the current track: its file offset and size.
    bool sampleOffsetInFile(long long frame, long long& offset, long long& size) const;

    size_t trackCount() const { return mTracks.size(); }
    bool selectTrack(size_t index);
    size_t currentTrackIndex() const { return mCurrent; }
    const Track& currentTrack() const { return mTracks[mCurrent]; }
    const Track& track(size_t index) const { return mTracks[index]; }

    Rational clipRate() const { return mClipRate; }
    // In frames of the clip rate.
    long long clipDuration() const { return mClipDuration; }
    const UMID& materialPackageUID() const { return mMaterialUID; }
    // Picture and sound tracks of the material package, with or without essence in this file.
    size_t materialTrackCount() const { return mMaterialTracks; }
    // The playout start timecode as a frame count at its rounded base; false without timecode.
    bool playoutStartTimecode(long long& frames, unsigned& roundedBase, bool& drop) const;

    static bool sameUL(const UL& a, const UL& b); // ignoring the version byte

private:
    struct Impl;
    void load(const std::string& path);
    void readClip(const Impl& impl);
    bool fail(Errors::Error status, const std::string& reason);

    bool mReader = false;
    Errors::Error mStatus = Errors::Unsupported;
    std::string mReason;
    std::string mPath;
    std::vector<Track> mTracks;
    size_t mCurrent = 0;
    Rational mClipRate;
    long long mClipDuration = 0;
    UMID mMaterialUID{};
    size_t mMaterialTracks = 0;
    bool mHasTimecode = false;
    long long mTimecodeStart = 0;
    unsigned mTimecodeBase = 0;
    bool mTimecodeDrop = false;
};

} // namespace MediaLib
