// RIFF AVI with the OpenDML extensions: headers, one data chunk per call, a two-level index per
// stream (super index in the header, standard index chunks in the data), the legacy idx1 index
// of the first segment, a new AVIX segment after 1,000,000,000 bytes, and uncompressed video
// laid out on 4096-byte pages. All of it goes out with pwrite on one descriptor; write errors
// are latched (error()) and the file keeps what was written. No lock.
#pragma once

#include "WAVFile.h"

#include <cstdint>
#include <memory>
#include <vector>

#pragma pack(push, 1)
struct tagBITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
struct tagVIDEOINFOHEADER {
    int32_t rcSource[4];
    int32_t rcTarget[4];
    uint32_t dwBitRate;
    uint32_t dwBitErrorRate;
    uint64_t AvgTimePerFrame;
    tagBITMAPINFOHEADER bmiHeader;
};
struct AVIINDEXENTRY {
    uint32_t ckid;
    uint32_t dwFlags;
    uint32_t dwChunkOffset;
    uint32_t dwChunkLength;
};
#pragma pack(pop)
static_assert(sizeof(tagVIDEOINFOHEADER) == 88, "packed video info");

// One stream's strh image (64 bytes) and its strf format bytes.
class StreamInfo {
public:
    enum Kind { Other, Video, Audio };
    virtual ~StreamInfo() = default;
    virtual const void* stream_format() const = 0;
    virtual unsigned format_size() const = 0;
    virtual StreamInfo* duplicate() const = 0;
    virtual Kind kind() const { return Other; }

    uint8_t strh[64] = {};
    // Little-endian fields of the 56-byte stream header.
    uint32_t field(unsigned at) const;
    void setField(unsigned at, uint32_t v);
    enum : unsigned { Type = 0, Handler = 4, Scale = 20, Rate = 24, Length = 32, SuggestedBuffer = 36, Quality = 40, SampleSize = 44 };

protected:
    StreamInfo();
};

class VideoStreamInfo : public StreamInfo {
public:
    explicit VideoStreamInfo(const tagVIDEOINFOHEADER* info);
    const void* stream_format() const override { return &mInfo.bmiHeader; }
    unsigned format_size() const override { return 40; }
    StreamInfo* duplicate() const override { return new VideoStreamInfo(*this); }
    Kind kind() const override { return Video; }
    const tagVIDEOINFOHEADER& info() const { return mInfo; }

private:
    tagVIDEOINFOHEADER mInfo;
};

class AudioStreamInfo : public StreamInfo {
public:
    explicit AudioStreamInfo(const WAVEFORMATEX* format);
    const void* stream_format() const override { return mFormat; }
    unsigned format_size() const override { return mSize; }
    StreamInfo* duplicate() const override { return new AudioStreamInfo(*this); }
    Kind kind() const override { return Audio; }
    uint16_t blockAlign() const { return uint16_t(mFormat[12] | mFormat[13] << 8); }

private:
    uint8_t mFormat[40] = {};
    unsigned mSize = 18;
};

class AVIFile {
public:
    static constexpr uint32_t kFail = 0x80004005;
    static constexpr uint64_t kSegmentSize = 1000000000ull;
    static constexpr unsigned kIndexSize = 65536;
    static constexpr unsigned kSuperEntries = 4093;
    static constexpr unsigned kStandardEntries = 8188;

    AVIFile();
    AVIFile(const char* path, std::vector<const StreamInfo*>& streams);
    ~AVIFile();

    // 0, or kFail when the file cannot be created (nothing written).
    uint32_t open(const char* path, std::vector<const StreamInfo*>& streams);
    bool opened() const { return mFd >= 0; }
    // The open file's descriptor, -1 when none.
    int fd() const { return mFd; }
    // With data null: a repeat of the stream's previous chunk.
    uint32_t write_frame(unsigned stream, const void* data, unsigned size, bool key);
    uint32_t drop_frame(unsigned stream);
    uint32_t close();
    const StreamInfo* strm_info(unsigned stream) const;
    // The JUNK payload for a JUNK chunk at position so that `extra` bytes after it end on a
    // page; 0 when position + extra already does.
    static unsigned calc_padding(unsigned long long position, unsigned extra);
    // Latched errno of the first failed write, 0 when none.
    int error() const { return mError; }
    unsigned segmentCount() const { return unsigned(mSegments.size()); }
    // Segment size at which a new AVIX segment starts (tests shorten it).
    void setSegmentSize(uint64_t size) { mSegmentSize = size; }
    // Tests of large files: the whole pages of page-aligned frames are left as holes (the file
    // reads zeros there); headers, indexes and everything else are written as always.
    void setPayloadHoles(bool holes) { mPayloadHoles = holes; }

private:
    struct StreamContext {
        std::unique_ptr<StreamInfo> info;
        std::vector<uint8_t> super;
        std::vector<uint8_t> standard;
        uint64_t superPosition = 0;
        uint64_t lastChunkPosition = 0;
        uint32_t lastChunkSize = 0;
        uint32_t chunkId = 0;
        AVIINDEXENTRY lastLegacy{};
        bool hasLegacy = false;
    };
    struct SegmentInfo {
        uint64_t riff;
        uint64_t movi;
    };

    bool put(const void* data, size_t size);
    bool putAt(uint64_t position, const void* data, size_t size);
    void put32(uint32_t v) { put(&v, 4); }
    void padJunk(unsigned extra);
    void flushStandard(StreamContext& s);
    void writeLegacy();
    void reset();

    int mFd = -1;
    uint64_t mPos = 0;
    int mError = 0;
    std::vector<StreamContext> mStreams;
    std::vector<AVIINDEXENTRY> mLegacy;
    uint64_t mLegacyPosition = 0;
    bool mCollectingLegacy = true;
    bool mAligned = false;
    std::vector<SegmentInfo> mSegments;
    uint64_t mSegmentSize = kSegmentSize;
    bool mPayloadHoles = false;
};
