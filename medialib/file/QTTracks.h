// The track kinds of the QuickTime reader: video ('vide'), sound ('soun') and timecode ('tmcd').
// Each reads the first entry of its sample description table and that entry's extension atoms
// (colour, fields, pixel aspect, light levels, mastering display, decoder configuration, sound
// extensions), keeps what the decoders and the QuickTime file parser need, then builds the run
// maps of its base. Create returns null unless the handler matches and Init returns 0; every
// read stays inside the description entry.
#pragma once

#include "QTColourVolumeParams.h"
#include "QTFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vyn {
namespace QT {

class VideoTrack : public Track {
public:
    static VideoTrack* Create(const std::string& path, const Atom& movie, const Atom& track);
    int Init(const std::string& path, const Atom& movie, const Atom& track) override;

    // The avcC/hvcC payload (owned by the track); false when there is none.
    bool GetDecoderDesc(char** data, long* length) const;

    static bool IsDVCProFormat(uint32_t code);
    static bool IsProResFormat(uint32_t code);
    static bool IsSpatiallyCompressed(uint32_t code);
    static bool IsTemporallyCompressed(uint32_t code);

    int16_t width() const { return mWidth; }
    int16_t height() const { return mHeight; }
    uint16_t depth() const { return mDepth; }
    // The whole first description entry, its fixed fields in host order.
    const std::vector<uint8_t>& description() const { return mDescription; }
    bool dpxEndian() const { return mDpxEndian; }
    bool rangeFlag() const { return mRange; }
    uint32_t primaries() const { return mPrimaries; }
    uint32_t transfer() const { return mTransfer; }
    uint32_t matrix() const { return mMatrix; }
    uint32_t fieldOrder() const { return mFieldOrder; }
    uint32_t storedFirstField() const { return mStoredFirst; }
    uint32_t pixelAspectH() const { return mAspectH; }
    uint32_t pixelAspectV() const { return mAspectV; }
    uint16_t maxCLL() const { return mMaxCLL; }
    uint16_t maxFALL() const { return mMaxFALL; }
    const ColourVolumeParams& colourVolume() const { return mColourVolume; }

private:
    int16_t mWidth = 0;
    int16_t mHeight = 0;
    uint16_t mDepth = 0;
    std::vector<uint8_t> mDescription;
    bool mDpxEndian = false;
    bool mRange = false;
    uint32_t mPrimaries = 2;
    uint32_t mTransfer = 2;
    uint32_t mMatrix = 2;
    uint32_t mFieldOrder = 3; // 0 progressive, 1 top first, 2 bottom first, 3 undetermined
    uint32_t mStoredFirst = 3; // 0 one field, 1 top stored first, 2 bottom, 3 undetermined
    std::vector<uint8_t> mDecoderConfig;
    uint32_t mAspectH = 0;
    uint32_t mAspectV = 0;
    uint16_t mMaxCLL = 1000;
    uint16_t mMaxFALL = 50;
    ColourVolumeParams mColourVolume;
};

// The payload of an 'esds' atom.
struct EsdsAtom {
    const uint8_t* data = nullptr;
    uint64_t length = 0;
};

class AudioTrack : public Track {
public:
    enum Flags : uint32_t { Float = 1, BigEndian = 2, SignedInteger = 4 };

    static AudioTrack* Create(const std::string& path, const Atom& movie, const Atom& track);
    int Init(const std::string& path, const Atom& movie, const Atom& track) override;

    bool GetEsdsData(char** data, long* length) const;
    int HandleEsdsAtom(const EsdsAtom* atom);

    double rate() const { return mRate; }
    uint32_t flags() const { return mFlags; }
    uint32_t bytesPerPacket() const { return mBytesPerPacket; }
    uint32_t framesPerPacket() const { return mFramesPerPacket; }
    uint32_t bytesPerFrame() const { return mBytesPerFrame; }
    uint32_t channels() const { return mChannels; }
    uint32_t bitsPerChannel() const { return mBits; }
    // 0 mono, 1 stereo, 2 to 5 the four six-channel layouts, 6 other.
    uint32_t layoutKind() const { return mLayout; }
    uint32_t version() const { return mVersion; }

private:
    double mRate = 0;
    uint32_t mFlags = 0;
    uint32_t mBytesPerPacket = 0;
    uint32_t mFramesPerPacket = 0;
    uint32_t mBytesPerFrame = 0;
    uint32_t mChannels = 0;
    uint32_t mBits = 0;
    uint32_t mLayout = 6;
    uint32_t mVersion = 0;
    std::vector<uint8_t> mEsds;
    bool mHasEsds = false;
};

class TimeCodeTrack : public Track {
public:
    static TimeCodeTrack* Create(const std::string& path, const Atom& movie, const Atom& track);
    int Init(const std::string& path, const Atom& movie, const Atom& track) override;

    // Hours, minutes, seconds and frames of the first timecode sample (read through the track's
    // descriptor); all zero and false when it cannot be read or has no known rate.
    bool GetFirstTimeCode(int& hours, int& minutes, int& seconds, int& frames);

    uint32_t flags() const { return mFlags; }
    uint32_t timeScale() const { return mTimeScale; }
    uint32_t frameDuration() const { return mFrameDuration; }
    uint8_t numberOfFrames() const { return mFrames; }

private:
    uint32_t mFlags = 0;
    uint32_t mTimeScale = 0;
    uint32_t mFrameDuration = 0;
    uint8_t mFrames = 0;
};

} // namespace QT
} // namespace Vyn
