// Format descriptors: the clip format (picture, rate, container, sound), the image and audio
// formats with their defaults, GOP information, the stereo re-labelling of a picture, the
// QuickTime sample code of a clip format, and one-line text forms for diagnostics (written with
// the classic locale, whatever the process locale). Equality compares the rate within 0.01 and
// lets the right operand's height allowance absorb a height difference.
#pragma once

#include "ColourVolumeParams.h"
#include "MediaTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace MediaLib {

struct ImageFormat {
    enum Formats : uint32_t {
        NoImage = 0,
        Anything = 1,
        RGB8Bit = 11,
        BGR8Bit = 12,
        RGBA8Bit = 13,
        ARGB8Bit = 14,
        ABGR8Bit = 15,
        YUV8Bit = 16,
        YUV10Bit = 17,
        BGRA8Bit = 18,
        RGB10Bit = 19,
        R10l = 20,
        R10L = 21,
        R10b = 22,
        R10B = 23,
        NV12 = 24,
        YV12 = 25,
        YUV420 = 26,
        RAW_End = 27,
        MJPEG = 101,
        DVCPRO = 102,
        PRORES422 = 103,
        PRORES422HQ = 104,
        PRORES422LT = 105,
        PRORES4444 = 106,
        PRORES4444XQ = 107,
        DNxHD = 108,
        H264 = 109,
        HEVC = 110,
        PRORES422PROXY = 111,
    };
    enum Colourspace : uint32_t { Rec601 = 0, Rec709 = 1, Rec2020 = 2, ColourspaceUnset = 3 };
    enum : uint32_t {
        SideBySide = 0x1,
        LineInterleaved = 0x4,
        PackingMask = 0xF,
        LeftEyeOnly = 0x10,
        RightEyeOnly = 0x20,
        ModeHLG = 0x40,
        ModePQ = 0x80,
        ModeRec2020 = 0x100,
    };

    Formats type = NoImage;
    uint32_t width = 0;
    uint32_t height = 0; // both views of a line-interleaved picture
    uint32_t matrix = 3; // YCbCr matrix: 0 BT.601, 1 BT.709, 2 BT.2020, 3 not set
    Colourspace colourspace = ColourspaceUnset;
    uint32_t eotf = 0; // 0 SDR, 2 PQ, 3 HLG
    uint8_t orientation = 0; // bit 0: rows bottom-up
    uint32_t fieldOrder = 0; // 0 unset, 1 progressive, 2 upper first, 3 lower first, 4 PsF
    uint32_t fourCC = 0;
    uint32_t flags = 0;
    std::string encodingParameters;
    uint32_t rowSize = 0; // 0: the natural row size
    int32_t heightAllowance = 0;
    uint16_t maxCLL = 1000;
    uint16_t maxFALL = 50;
    ColourVolumeParams colourVolume;
    bool hasPixelAspect = false;
    uint32_t pixelAspectH = 0;
    uint32_t pixelAspectV = 0;

    // Side by side <-> line interleaved, pixels untouched; false (unchanged) unless exactly one of
    // the two flags is set and the row size is natural.
    bool flipStereoMode();
    static const char* formatToString(Formats type);
    // Bytes per row of an uncompressed type at width; 0 for other types.
    static uint32_t naturalRowSize(uint32_t type, uint32_t width);
    std::string colorspaceStr() const;
    // Encoding-parameter text of a streaming encoder: "1;<first>;<second>" (mode, bit rate).
    static std::string createEncodingParameters(unsigned int first, unsigned int second);
};

struct AudioFormat {
    enum Types : uint32_t { NoAudio = 0, pcm16bit = 11, pcm8bit = 12, pcm32bit = 13, pcm24bit = 14, AAC = 1001 };

    uint32_t type = NoAudio;
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    bool bigEndian = false;
    std::string encodingParameters;

    static const char* typeToString(uint32_t type);
    // 2, 1, 4, 3 for the PCM types; 0 otherwise.
    static uint32_t bytesPerSample(uint32_t type);
    // Encoding-parameter text of an encoded sound: "1;<bit rate>".
    static std::string createEncodingParameters(unsigned int bitrate);
};

struct ClipFormat {
    enum Containers : uint32_t {
        NoContainer = 0,
        DPX = 11,
        CINEON = 12,
        TGA = 13,
        AVI = 101,
        MOV = 102,
        MP4 = 103,
        MXF = 104,
        WAV = 105,
        AIF = 106,
    };

    uint32_t container = NoContainer;
    int64_t frameDuration = 0;
    int64_t frameDurationScale = kDefaultTimescale;
    uint32_t videoFlags = 0;
    int32_t stereoMode = 0;
    ImageFormat image;
    AudioFormat audio;

    bool operator==(const ClipFormat& other) const;
    bool operator!=(const ClipFormat& other) const { return !(*this == other); }

    // Mode matching, this being the mode and other the request. Flag bits:
    //   0x1 capture rules (else playback rules), 0x2 skip the rate, 0x4 equal audio,
    //   0x8 skip the field dominance, 0x10 equal image types, 0x20 equal stereo modes (playback:
    //   also exact sizes), 0x40 equal encoding parameters, 0x80 same colour model,
    //   0x100 skip the stereo test, 0x200 interlaced field orders must be equal,
    //   0x400 this offers the HDR capabilities other needs.
    bool isSameMode(const ClipFormat& other, unsigned flags) const;
    bool isSameCaptureMode(const ClipFormat& other, unsigned flags) const;
    bool isSamePlaybackMode(const ClipFormat& other, unsigned flags) const;
    // Timescale / frame duration in single precision; 0 for a zero duration.
    float frameRateF() const;
    // The field dominance an interlaced-capable mode of this size and rate most likely has:
    // 1 progressive, 2 upper field first, 3 lower field first.
    uint32_t guessFieldDominance() const;
    std::string toString() const;
    static const char* containerToString(uint32_t container);
};

struct GopInfo {
    int64_t start = -1;
    int32_t size = 0;
    std::vector<MediaTime> times;

    std::string toString() const;
};

// The four characters of a code read as a big-endian number.
constexpr uint32_t fourCC(const char (&c)[5])
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8)
           | uint32_t(uint8_t(c[3]));
}

// The QuickTime sample description code of the clip format's picture, 0 when it has none.
uint32_t QTCodecFCCForClipFormat(const ClipFormat& format);

} // namespace MediaLib
