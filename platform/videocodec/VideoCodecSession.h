// The system video codec service over FFmpeg: a session is one AVCodecContext driven by
// send/receive, one frame in and (encoders without lookahead or B-frames, decoders on slice
// threads only) one frame out, delivered through the session's output callback before the
// submitting call returns. Time stamps are in units of the session's timescale. Compressed output
// of encoders with direct rendering lands in memory drawn from the session's Allocator; other
// encoders' output stays in FFmpeg's packet, kept alive by the sample's block. Decoded pictures
// are packed into the target FourCC layout in memory drawn from the picture allocator (or
// FFmpeg's when none is given). A session is used by one thread at a time; the allocator may be
// called from FFmpeg's codec threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Vyn {
namespace VideoCodec {

enum Status : int32_t {
    kOK = 0,
    kPropertyNotSupported = -12900,
    kParameterError = -12902,
    kInvalidSession = -12903,
    kAllocationFailed = -12904,
    kDecoderNotFound = -12906,
    kEncoderNotFound = -12908,
    kBadData = -12909,
    kUnsupportedDataFormat = -12910,
    kDecoderMalfunction = -12911,
    kEncoderMalfunction = -12912,
};

// Where a session's output memory comes from (the CFAllocator of the system service).
class Allocator {
public:
    virtual ~Allocator() = default;
    // Null when there is no memory.
    virtual void* Allocate(size_t size) = 0;
    virtual void Deallocate(void* pointer) = 0;
};

enum class Property {
    FieldCount, // 1 or 2
    FieldDetail, // kFieldFirstLineEarly / kFieldFirstLineLate
    ColorPrimaries, // kPrimaries...
    TransferFunction, // kTransfer...
    YCbCrMatrix, // kMatrix...
};

enum : int {
    kFieldFirstLineEarly = 1,
    kFieldFirstLineLate = 2,
    kPrimariesSMPTE_C = 1,
    kPrimariesITU_R_709_2 = 2,
    kPrimariesITU_R_2020 = 3,
    kTransferITU_R_709_2 = 1,
    kMatrixITU_R_601_4 = 1,
    kMatrixITU_R_709_2 = 2,
    kMatrixITU_R_2020 = 3,
};

struct EncodedSample {
    const uint8_t* data = nullptr;
    size_t size = 0;
    int64_t pts = 0;
    int64_t duration = 0;
    bool keyFrame = false;
    bool fromAllocator = false; // data was handed out by the session's Allocator
    std::shared_ptr<void> block; // keeps data alive
};

using CompressionOutputCallback = void (*)(void* outputRef, void* frameRef, int32_t status,
                                           const EncodedSample* sample);

class CompressionSession {
public:
    ~CompressionSession();

    // A session for codec (any byte order) at width x height; frameDuration / timescale is the
    // rate (DV encodes only at its exact rasters, other sizes scaled to the raster and 486 lines
    // cropped to 480, and only at the raster's rate: another gives kUnsupportedDataFormat).
    static int32_t Create(unsigned width, unsigned height, uint32_t codec, int64_t frameDuration, int64_t timescale,
                          Allocator* allocator, CompressionOutputCallback callback, void* outputRef,
                          std::unique_ptr<CompressionSession>& session);

    // Before the first frame only; afterwards kPropertyNotSupported.
    int32_t SetProperty(Property key, int value);
    // Encodes one picture of the FourCC layout (wrapped, not copied); the output callback has run
    // when this returns. *asynchronous (when given) is always false.
    int32_t EncodeFrame(const uint8_t* pixels, uint32_t fourCC, unsigned width, unsigned height, size_t rowBytes,
                        int64_t pts, int64_t duration, void* frameRef, bool* asynchronous);
    // Delivers every frame still inside the encoder.
    int32_t CompleteFrames();
    void Invalidate();

    // The FFmpeg encoder's name, and whether its output is drawn from the Allocator.
    const char* EncoderName() const;
    bool DirectRendering() const;

private:
    CompressionSession();
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A decoded picture: one contiguous block of height x bytesPerRow in the target layout.
class PixelBuffer {
public:
    virtual ~PixelBuffer() = default;
    uint8_t* baseAddress = nullptr;
    size_t bytesPerRow = 0;
    size_t dataSize = 0;
    uint32_t fourCC = 0;
    unsigned width = 0;
    unsigned height = 0;
};

using DecompressionOutputCallback = void (*)(void* outputRef, void* frameRef, int32_t status,
                                             const std::shared_ptr<PixelBuffer>& picture, int64_t pts,
                                             int64_t duration);

struct DecompressionSettings {
    uint32_t codec = 0; // compressed FourCC (any byte order) or an uncompressed layout
    unsigned width = 0, height = 0;
    size_t rowBytes = 0; // uncompressed sources
    const uint8_t* config = nullptr; // codec set-up bytes (avcC, hvcC), optional
    size_t configSize = 0;
    uint32_t targetFourCC = 0;
    unsigned targetWidth = 0, targetHeight = 0;
    size_t rowAlignment = 0; // target rows are a multiple of it (rounded to 16); 0: 16
};

class DecompressionSession {
public:
    ~DecompressionSession();

    static int32_t Create(const DecompressionSettings& settings, Allocator* pictureAllocator,
                          DecompressionOutputCallback callback, void* outputRef,
                          std::unique_ptr<DecompressionSession>& session);

    // Decodes one compressed frame (read in place); the callback has run when this returns,
    // with a picture or with the failure. Length-prefixed H.264/HEVC units are accepted.
    int32_t DecodeFrame(const uint8_t* data, size_t size, int64_t pts, int64_t duration, void* frameRef);
    void Invalidate();

private:
    DecompressionSession();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace VideoCodec
} // namespace Vyn
