// Sample-description records handed to the movie writer when a track is added: the media
// parameters in host order, the exact big-endian bytes of the 'stsd' entry, and the extension
// atoms appended behind it. Set-up functions for H.264, H.265, ProRes, uncompressed video,
// DVCPRO, AAC and linear PCM, the 'colr' record, and the AAC 'esds' reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VynQTMovie {

// A reference to an atom's payload. It owns nothing, so whoever fills it decides how long data
// lives: static tables for the fixed atoms, the caller's buffer for avcC and hvcC, a heap block
// for AAC.
struct MediaDescriptorExtension {
    uint32_t type = 0;
    const void* data = nullptr;
    uint64_t size = 0;
};

// Common base of the descriptors. It has no destructor that frees anything, so copying one copies
// the pointers, and both copies then refer to the same extensions.
struct MediaDescriptor {
    uint32_t mediaType = 0; // 0 video, 1 sound, 2 timecode, 4 closed caption
    // Points to the caller's array in the video and PCM set-ups, but to a single heap object after
    // the AAC set-up. Timecode and caption set-ups store null.
    MediaDescriptorExtension* extensions = nullptr;
    // Number of filled slots, not the capacity. addExtension uses it as the index of the next free
    // one.
    uint32_t extensionCount = 0;
};

struct VideoDescriptor : MediaDescriptor {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t timeScale = 0;
    // 0 for the compressed codecs, whose samples vary in size; the uncompressed set-up stores the
    // caller's value.
    uint32_t constantSampleSize = 0;
    // 1 after the H.264 and H.265 set-ups and 0 after the others.
    uint32_t videoFlags = 0;
    // Ready to write as it stands. It repeats width and height in 16 bits, so a change to the
    // host-order fields alone does not reach it.
    uint8_t sampleEntry[86] = {};
};

struct AudioDescriptor : MediaDescriptor {
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    // Set by the PCM set-up only; the AAC set-up leaves the earlier value.
    uint32_t bitsPerSample = 0;
    // Room for the larger layout. A version 1 entry uses the first 52 bytes and a version 2 entry
    // all 72; the size in the first four bytes tells which.
    uint8_t sampleEntry[72] = {};
    uint8_t entryVersion = 1;
    // 0 for AAC, 1 for PCM in a version 1 entry, and bytes per frame for PCM in a version 2 entry.
    uint32_t constantSampleSize = 0;
};

struct TimecodeDescriptor : MediaDescriptor {
    uint32_t trackWidth = 0;
    uint32_t timeScale = 0;
    uint8_t sampleEntry[34] = {};
};

struct CaptionDescriptor : MediaDescriptor {
    uint32_t timeScale = 0;
    uint8_t sampleEntry[16] = {};
};

using VideoCodec = uint32_t;
using AudioCodec = uint32_t;
using CaptionFormat = uint32_t;
// The PCM set-up compares with LittleEndian alone, so other values are treated as big-endian.
enum Endianness : uint32_t { BigEndian = 0, LittleEndian = 1 };

#pragma pack(push, 1)
// Byte arrays instead of integers keep the fields big-endian and free of alignment needs. The
// object can therefore serve directly as an atom payload, and validate can view a payload at any
// address as this type.
struct ColorParameters {
    uint8_t parameterType[4];
    uint8_t primariesBE[2];
    uint8_t transferBE[2];
    uint8_t matrixBE[2];
    // Belongs to 'nclx' only. Being last, it is left out for 'nclc' simply by writing 10 bytes.
    uint8_t flags;

    static ColorParameters create(unsigned flags, unsigned primaries, unsigned transfer, unsigned matrix);
    void init(unsigned parameterType, unsigned primaries, unsigned transfer, unsigned matrix);
    void addExtension(MediaDescriptor* d, MediaDescriptorExtension* array, unsigned capacity) const;
    static const ColorParameters* validate(const void* data, unsigned long size);
    unsigned colorParameterType() const;
    unsigned primaries() const;
    unsigned transferFunction() const;
    unsigned matrix() const;
};
#pragma pack(pop)
// The sizes 10 and 11 used for 'colr' depend on this layout, so a new or reordered member would
// break them.
static_assert(sizeof(ColorParameters) == 11, "colr payload is 11 bytes");

void addExtension(MediaDescriptor* d, MediaDescriptorExtension* array, unsigned capacity, unsigned type,
                  const void* data, unsigned long size);
void addFielExtension(VideoDescriptor* d, MediaDescriptorExtension* array, unsigned capacity, unsigned width,
                      unsigned height, bool interlaced);
void addColrExtension(VideoDescriptor* d, MediaDescriptorExtension* array, unsigned capacity, unsigned variant,
                      unsigned width, unsigned height);
void addPaspExtension(VideoDescriptor* d, MediaDescriptorExtension* array, unsigned capacity, unsigned width,
                      unsigned height);
void addClapExtension(VideoDescriptor* d, MediaDescriptorExtension* array, unsigned capacity, unsigned width,
                      unsigned height);
void addProVideoExtensions(VideoDescriptor* d, MediaDescriptorExtension* array, unsigned capacity, unsigned width,
                           unsigned height, bool interlaced, unsigned colrVariant, bool addColr);

void setupVideoTrackDescriptor(VideoDescriptor* d, VideoCodec codec, unsigned width, unsigned height,
                               unsigned timeScale, unsigned constantSampleSize,
                               MediaDescriptorExtension* extensions, unsigned count);
void setupTimecodeTrackDescriptor(TimecodeDescriptor* d, unsigned trackWidth, unsigned timeScale,
                                  unsigned frameDuration, bool dropFrame);
void setupCaptionTrackDescriptor(CaptionDescriptor* d, CaptionFormat format, unsigned timeScale);

void SetupH264VideoTrackDescriptor(VideoDescriptor* d, unsigned width, unsigned height, unsigned timeScale,
                                   bool interlaced, const void* avcC, unsigned long avcCSize,
                                   MediaDescriptorExtension* array, unsigned capacity, bool addColr);
void SetupH265VideoTrackDescriptor(VideoDescriptor* d, VideoCodec codec, unsigned width, unsigned height,
                                   unsigned timeScale, bool interlaced, const void* hvcC, unsigned long hvcCSize,
                                   MediaDescriptorExtension* array, unsigned capacity, bool addColr);
void SetupProResVideoTrackDescriptor(VideoDescriptor* d, VideoCodec codec, unsigned width, unsigned height,
                                     bool interlaced, unsigned timeScale, MediaDescriptorExtension* array,
                                     unsigned capacity, bool addColr);
void SetupUncompressedVideoTrackDescriptor(VideoDescriptor* d, VideoCodec codec, unsigned width, unsigned height,
                                           bool interlaced, unsigned timeScale, unsigned constantSampleSize,
                                           const char* compressorName, MediaDescriptorExtension* array,
                                           unsigned capacity, bool addColr);
void SetupDVCProVideoTrackDescriptor(VideoDescriptor* d, VideoCodec codec, unsigned timeScale,
                                     MediaDescriptorExtension* array, unsigned capacity);

void SetupAACAudioTrackDescriptor(AudioDescriptor* d, unsigned channels, unsigned sampleRate, unsigned bitRateKbps,
                                  const unsigned char* config, unsigned long configSize);
void SetupAACAudioTrackDescriptor(AudioDescriptor* d, unsigned channels, unsigned sampleRate, unsigned bitRateKbps,
                                  const unsigned short* config);
void ReleaseAACAudioTrackDescriptor(AudioDescriptor* d);
void SetupLPCMAudioTrackDescriptor(AudioDescriptor* d, AudioCodec codec, Endianness endianness,
                                   unsigned bitsPerSample, unsigned channels, unsigned sampleRate,
                                   MediaDescriptorExtension* array, unsigned capacity);

// A forward-only cursor over a byte vector. Its reads and skips throw out_of_range instead of
// passing the end, and a failed call leaves the position where it was.
class ByteStreamReader {
public:
    explicit ByteStreamReader(const std::vector<unsigned char>& bytes) : mBytes(bytes) {}
    unsigned char readByte();
    void skipBytes(size_t n);
    std::vector<unsigned char> readBytes(size_t n);
    size_t getPosition() const { return mPos; }
    bool empty() const { return mPos >= mBytes.size(); }

private:
    // A reference, not a copy: the vector must outlive the reader, so do not construct one from a
    // temporary.
    const std::vector<unsigned char>& mBytes;
    // Never exceeds the vector's size as long as the vector does not shrink; the remaining-bytes
    // checks subtract on that ground.
    size_t mPos = 0;
};

std::vector<unsigned char> GetAACDecoderSpecificData(const std::vector<unsigned char>& esds);

} // namespace VynQTMovie
