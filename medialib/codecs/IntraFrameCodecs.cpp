/*
 * Converts the picture held by one MediaData item from a fixed source type to a fixed target type,
 * by VideoToolbox compression or decompression, by a pixel conversion function, or by drawing a
 * placeholder. Each Convert locks the item, leaves it alone if it has already failed or has
 * another type, and replaces its format and buffer only after the work succeeded. Errors are
 * recorded on the item while the return value stays NoError, so a caller has to look at the item
 * to learn the outcome.
 */
#include "IntraFrameCodecs.h"

#include "Components.h"
#include "ComponentsHighBit.h"
#include "Components10.h"
#include "ConversionLookup.h"
#include "Transform.h"
#include "VideoToolboxCodecs.h"

#include <cstring>

namespace MediaLib {

namespace PC = Vyn::PixelConversion;

namespace {

// The node's allocator bound to one item for the length of a Convert. The contexts keep their
// buffer source after it; once the item is done it falls back to plain heap buffers.
class BoundAllocator {
public:
    BoundAllocator(MediaData& data, CodecAllocator allocator)
        : mBinding(std::make_shared<Binding>(&data, std::move(allocator)))
    {
    }
    ~BoundAllocator()
    {
        // Taking the lock waits for an allocation in progress to finish. Clearing both members
        // then keeps a context that holds on to its source from reaching an item that may be gone.
        std::lock_guard<std::mutex> lock(mBinding->lock);
        mBinding->data = nullptr;
        mBinding->allocator = nullptr;
    }
    BoundAllocator(const BoundAllocator&) = delete;
    BoundAllocator& operator=(const BoundAllocator&) = delete;

    BufferSource source() const
    {
        // The lambda captures the shared binding and not this object, so a source called after the
        // Convert still finds a valid lock and the cleared members.
        std::shared_ptr<Binding> b = mBinding;
        return [b](uint32_t size) -> std::shared_ptr<IBuffer> {
            std::lock_guard<std::mutex> lock(b->lock);
            if (b->data && b->allocator)
                return b->allocator(*b->data, size);
            return MallocBuffer::alloc(size);
        };
    }

private:
    struct Binding {
        Binding(MediaData* d, CodecAllocator a) : data(d), allocator(std::move(a)) {}
        std::mutex lock;
        MediaData* data;
        CodecAllocator allocator;
    };
    std::shared_ptr<Binding> mBinding;
};

// A copy of the item's format with its codec code filled in when it has none.
ClipFormat withCode(const ClipFormat& format)
{
    ClipFormat f = format;
    if (!f.image.fourCC)
        f.image.fourCC = QTCodecFCCForClipFormat(f);
    return f;
}

// A copy of the format for another type. The code is derived again even when one is set, because
// the old one belongs to the old type, and must follow the type assignment it depends on. The row
// size is zeroed because the old stride does not describe the new layout.
ClipFormat retyped(const ClipFormat& format, uint32_t type)
{
    ClipFormat f = format;
    f.image.type = ImageFormat::Formats(type);
    f.image.fourCC = QTCodecFCCForClipFormat(f);
    f.image.rowSize = 0;
    return f;
}

bool hasStorage(const std::shared_ptr<IBuffer>& b) { return b && b->data; }

} // namespace

VideoToolboxEncoder::VideoToolboxEncoder(uint32_t source, uint32_t target)
    : mSource(source), mTarget(target), mCompressor(std::make_shared<VideoToolboxCompressor>())
{
}

VideoToolboxEncoder::~VideoToolboxEncoder() = default;

Errors::Error VideoToolboxEncoder::Convert(MediaData& data, CodecAllocator allocator)
{
    std::shared_ptr<ExternalLock> lock = data.lockState();
    std::shared_ptr<IBuffer> frame = data.front();
    if (data.isFailed() || !hasStorage(frame) || data.format.image.type != mSource)
        return Errors::NoError;
    const ClipFormat source = withCode(data.format);
    const ClipFormat target = retyped(data.format, mTarget);
    // Only 720-wide YUV input counts as SD: a 720-wide YUV8Bit picture sets the flag, a BGRA one
    // of the same width does not.
    const bool sd = source.image.width == 720
                    && (source.image.type == ImageFormat::YUV8Bit || source.image.type == ImageFormat::YUV10Bit);
    mLastSD = sd;
    // The frame must hold every row the compressor reads.
    const uint64_t needed = uint64_t(UncompressedRowBytes(source.image)) * source.image.height;
    // A zero product, from a missing row size or height, would pass the size comparison, so it is
    // refused by itself.
    if (!needed || frame->size < needed) {
        data.setError(Errors::CodecFailed, true);
        return Errors::NoError;
    }
    // Declared after the lock, so it is destroyed first: the binding is cut while the item is
    // still locked.
    BoundAllocator bound(data, std::move(allocator));
    if (!mCompressor->prepare(target, sd, bound.source())) {
        data.setError(Errors::CodecFailed, true);
        return Errors::NoError;
    }
    int rowBytes = 0;
    std::shared_ptr<IBuffer> encoded = mCompressor->encode(source, frame->data, rowBytes);
    if (!hasStorage(encoded)) {
        data.setError(Errors::CodecFailed, true);
        return Errors::NoError;
    }
    // From here on nothing can fail, so type, code, row size and buffer change together. The row
    // size is the one encode reported.
    data.format.image.type = ImageFormat::Formats(mTarget);
    data.format.image.fourCC = target.image.fourCC;
    data.format.image.rowSize = uint32_t(rowBytes);
    data.setData(encoded);
    return Errors::NoError;
}

VideoToolboxDecoder::VideoToolboxDecoder(uint32_t source, uint32_t target)
    : mSource(source), mTarget(target), mDecompressor(std::make_shared<VideoToolboxDecompressor>())
{
}

VideoToolboxDecoder::~VideoToolboxDecoder() = default;

Errors::Error VideoToolboxDecoder::Convert(MediaData& data, CodecAllocator allocator)
{
    std::shared_ptr<ExternalLock> lock = data.lockState();
    std::shared_ptr<IBuffer> frame = data.front();
    if (data.isFailed() || !hasStorage(frame) || data.format.image.type != mSource)
        return Errors::NoError;
    const ClipFormat source = withCode(data.format);
    const ClipFormat target = retyped(data.format, mTarget);
    BoundAllocator bound(data, std::move(allocator));
    // Both formats are completed beforehand: the source gets a codec code if it lacks one, and the
    // target carries the code that is later written to the item.
    if (!mDecompressor->prepare(source, target, bound.source())) {
        data.setError(Errors::CodecFailed, true);
        return Errors::NoError;
    }
    int rowBytes = 0;
    // The byte count goes along with the data because compressed input has no row size from which
    // its length could be worked out.
    std::shared_ptr<IBuffer> picture = mDecompressor->encode(frame->data, frame->size, rowBytes);
    if (!hasStorage(picture)) {
        data.setError(Errors::CodecFailed, true);
        return Errors::NoError;
    }
    data.format.image.type = ImageFormat::Formats(mTarget);
    data.format.image.fourCC = target.image.fourCC;
    data.format.image.rowSize = uint32_t(rowBytes);
    data.setData(picture);
    return Errors::NoError;
}

namespace {

// Limits the three 10-bit channels of one big-endian r210 word to 64..940, the 10-bit studio
// range. After the swap red sits in bits 20-29, green in 10-19 and blue in 0-9; the top two bits
// come out as zero. A channel of 20 becomes 64, 500 stays and 1023 becomes 940, so a swapped word
// of 0x3FFFFFFF turns into 0x3ACEB3AC before it is swapped back.
inline uint32_t clampWord(uint32_t bigEndian)
{
    const uint32_t w = __builtin_bswap32(bigEndian);
    auto c = [](uint32_t v) { return v < 64 ? 64u : (v > 940 ? 940u : v); };
    const uint32_t r = c((w >> 20) & 0x3ff), g = c((w >> 10) & 0x3ff), b = c(w & 0x3ff);
    return __builtin_bswap32((r << 20) | (g << 10) | b);
}

using ClampChain = PC::BIND<PC::UNPACK_R210_TO_RGBv8, PC::BGRAv8_CLAMP_TO_STUDIO<10>, PC::PACK_RGBv8_TO_R210>;

} // namespace

void Clamp_r210(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes, const void* source,
                uint32_t sourceRowBytes)
{
    if (!width || !height || !destination || !source)
        return;
    // The loop below handles whole blocks of 8 pixels. At width 1918 its last block would start at
    // 1912 and write two pixels too many, so such widths go through the generic chain.
    if (width % 8 != 0) {
        PC::RunChain<8, ClampChain>(width, height, destination, destinationRowBytes, source, sourceRowBytes);
        return;
    }
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = static_cast<const uint8_t*>(source) + uint64_t(y) * sourceRowBytes;
        uint8_t* d = static_cast<uint8_t*>(destination) + uint64_t(y) * destinationRowBytes;
        for (uint32_t x = 0; x < width; x += 8) {
            // Hints at data 64 pixels ahead. A prefetch does not fault, so running beyond the last
            // row is harmless.
            __builtin_prefetch(s + 4 * uint64_t(x) + 256, 0, 0);
            uint32_t block[8];
            // Copying through a local block means neither row has to be aligned for 32-bit access.
            std::memcpy(block, s + 4 * uint64_t(x), sizeof block);
            for (uint32_t& w : block)
                w = clampWord(w);
            std::memcpy(d + 4 * uint64_t(x), block, sizeof block);
        }
    }
}

VynPixelConversionCodec::VynPixelConversionCodec(uint32_t source, uint32_t target, bool clamp)
    : mSource(source), mTarget(target), mClamp(clamp)
{
}

// Gives the converter's layout code and the output row size for an image type, or false for a type
// it does not know, leaving both outputs untouched. 10-bit RGB rows are rounded up to 256 bytes:
// 1918 pixels need 7672 and get 7680. YUV10Bit rows take 128 bytes for each started group of 48
// pixels: 1280 pixels make 27 groups, 3456 bytes.
bool VynPixelConversionCodec::layoutOf(uint32_t code, uint32_t w, uint32_t* layout, uint32_t* rowBytes)
{
    uint32_t l = 0;
    uint64_t row = 0;
    const uint64_t rgb10 = (uint64_t(w) * 4 + 255) / 256 * 256;
    switch (code) {
    case ImageFormat::RGB8Bit: l = PC::kPixelFormat_RGB3; row = uint64_t(w) * 3; break;
    case ImageFormat::RGBA8Bit: l = PC::kPixelFormat_RGBA; row = uint64_t(w) * 4; break;
    case ImageFormat::ARGB8Bit: l = PC::kPixelFormat_ARGB; row = uint64_t(w) * 4; break;
    case ImageFormat::YUV8Bit: l = PC::kPixelFormat_2vuy; row = uint64_t(w) * 2; break;
    case ImageFormat::YUV10Bit: l = PC::kPixelFormat_v210; row = (uint64_t(w) + 47) / 48 * 128; break;
    case ImageFormat::BGRA8Bit: l = PC::kPixelFormat_BGRA; row = uint64_t(w) * 4; break;
    case ImageFormat::RGB10Bit: l = PC::kPixelFormat_r210; row = rgb10; break;
    case ImageFormat::R10l: l = PC::kPixelFormat_R10l; row = rgb10; break;
    case ImageFormat::R10L: l = PC::kPixelFormat_R10L; row = rgb10; break;
    case ImageFormat::R10b: l = PC::kPixelFormat_R10b; row = rgb10; break;
    case ImageFormat::R10B: l = PC::kPixelFormat_R10B; row = rgb10; break;
    default: return false;
    }
    // The sizes are computed in 64 bits so that a huge width is refused here and does not wrap
    // into a small row.
    if (row > UINT32_MAX)
        return false;
    *layout = l;
    *rowBytes = uint32_t(row);
    return true;
}

// Row size assumed for an item that states none. Codes outside 11 to 26 yield 0, which Convert
// then compares with the minimum row of the layout.
uint32_t VynPixelConversionCodec::sourceRowBytes(uint32_t code, uint32_t w)
{
    return code >= 11 && code <= 26 ? ImageFormat::naturalRowSize(code, w) : 0;
}

Errors::Error VynPixelConversionCodec::Convert(MediaData& data, CodecAllocator allocator)
{
    std::shared_ptr<ExternalLock> lock = data.lockState();
    std::shared_ptr<IBuffer> in = data.front();
    if (data.isFailed() || !hasStorage(in) || data.format.image.type != mSource)
        return Errors::NoError;
    const uint32_t w = data.format.image.width;
    const uint32_t h = data.format.image.height;
    uint32_t targetLayout = 0, outRow = 0, sourceLayout = 0, ignored = 0;
    // The source is looked up only for its layout. Its computed row size is dropped because the
    // item may carry a different stride.
    if (!layoutOf(mTarget, w, &targetLayout, &outRow) || !layoutOf(mSource, w, &sourceLayout, &ignored)) {
        data.setError(Errors::CodecFailed, true);
        return Errors::NoError;
    }
    // An unset colourspace is chosen by width: 720 means Rec601, 1920 means Rec709. Values above
    // Rec2020 fall back to Rec601, and the rest pass through unchanged, so the ImageFormat and PC
    // numbering must agree.
    uint32_t cs = data.format.image.colourspace;
    if (cs == ImageFormat::ColourspaceUnset)
        cs = w == 720 ? PC::kColorspace_Rec601 : PC::kColorspace_Rec709;
    else if (cs > ImageFormat::Rec2020)
        cs = PC::kColorspace_Rec601;
    const PC::ConversionFunction convert =
        PC::GetConversionFunction(sourceLayout, targetLayout, cs, PC::kColorspace_Unspecified);
    // Clamping reads r210 words, so it is accepted for an RGB10Bit source only.
    if (!convert || (mClamp && mSource != ImageFormat::RGB10Bit)) {
        data.setError(Errors::CodecFailed, true);
        return Errors::NoError;
    }
    const uint32_t inRow = data.format.image.rowSize ? data.format.image.rowSize : sourceRowBytes(mSource, w);
    // The source must hold every row the converter reads.
    if (!w || !h || uint64_t(inRow) * h > in->size || inRow < PC::RowBytesFor(sourceLayout, w)) {
        data.setError(Errors::CodecFailed, true);
        return Errors::NoError;
    }
    const uint64_t outSize = uint64_t(outRow) * h;
    // The allocator takes a 32-bit size. A larger picture gets no buffer and ends in the same
    // error as a failed allocation.
    std::shared_ptr<IBuffer> out = outSize <= UINT32_MAX ? allocator(data, uint32_t(outSize)) : nullptr;
    if (!hasStorage(out) || out->size < outSize) {
        data.setError(Errors::OutOfMemory, true);
        return Errors::NoError;
    }
    const void* from = in->data;
    // Clamping writes to a second buffer, so the input frame, which others may share, stays
    // unchanged. It is declared outside the block because convert still reads from it.
    std::shared_ptr<IBuffer> scratch;
    if (mClamp) {
        scratch = allocator(data, uint32_t(uint64_t(inRow) * h));
        if (!hasStorage(scratch) || scratch->size < uint64_t(inRow) * h) {
            data.setError(Errors::OutOfMemory, true);
            return Errors::NoError;
        }
        Clamp_r210(w, h, scratch->data, inRow, in->data, inRow);
        from = scratch->data;
    }
    convert(w, h, out->data, outRow, from, inRow);
    data.format.image.type = ImageFormat::Formats(mTarget);
    data.format.image.rowSize = outRow;
    // With the code cleared, withCode derives a new one if the item later reaches a VideoToolbox
    // codec.
    data.format.image.fourCC = 0;
    data.setData(out);
    return Errors::NoError;
}

PlaceholderImageCodec::PlaceholderImageCodec(PlaceholderImageType kind) : mKind(kind) {}

// A kind other than these two gives 0, and Convert then leaves every item as it is.
uint32_t PlaceholderImageCodec::FromImage()
{
    if (mKind == PlaceholderH264)
        return ImageFormat::H264;
    if (mKind == PlaceholderHEVC)
        return ImageFormat::HEVC;
    return 0;
}

// Stores the generator used by later Convert calls. The result is false whether or not the message
// was the expected one.
bool PlaceholderImageCodec::processMessage(std::shared_ptr<Messaging::Message> message)
{
    auto* m = Messaging::messageAs<Messaging::SetPlaceholderGeneratorMessage>(
        message, Messaging::MessageType::SetPlaceholderGenerator);
    if (m) {
        std::lock_guard<std::mutex> lock(mLock);
        mGenerator = m->param;
    }
    return false;
}

Errors::Error PlaceholderImageCodec::Convert(MediaData& data, CodecAllocator allocator)
{
    std::shared_ptr<ExternalLock> lock = data.lockState();
    const uint32_t from = FromImage();
    if (data.isFailed() || !from || data.format.image.type != from)
        return Errors::NoError;
    const uint32_t w = data.format.image.width;
    const uint32_t h = data.format.image.height;
    const uint64_t size = uint64_t(w) * 4 * h;
    // The compressed input is not read; only its dimensions matter. A 1920x1080 picture asks for
    // 8294400 bytes, and a zero dimension gets no buffer and is reported as OutOfMemory.
    std::shared_ptr<IBuffer> out = size && size <= UINT32_MAX ? allocator(data, uint32_t(size)) : nullptr;
    if (!hasStorage(out) || out->size < size) {
        data.setError(Errors::OutOfMemory, true);
        return Errors::NoError;
    }
    PlaceholderGenerator generator;
    {
        // The generator is copied under the lock and called outside it, so a long drawing does not
        // hold up processMessage, and replacing the generator meanwhile does not affect the
        // running call.
        std::lock_guard<std::mutex> g(mLock);
        generator = mGenerator;
    }
    if (generator) {
        if (!generator(mKind, out->data, w, h, std::wstring())) {
            data.setError(Errors::GeneralFailure, true);
            return Errors::NoError;
        }
    } else {
        // Without a generator the picture is all zero bytes, which in BGRA is fully transparent
        // black.
        std::memset(out->data, 0, size_t(size));
    }
    data.format.image.type = ImageFormat::BGRA8Bit;
    data.format.image.fourCC = 0;
    data.format.image.rowSize = w * 4;
    data.setData(out);
    return Errors::NoError;
}

} // namespace MediaLib
