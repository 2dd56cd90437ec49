// A stream's thumbnail: one frame read straight from its file, converted to BGRA through the codec
// selection, scaled with libswscale (Lanczos) and turned top row first.
#include "CodecSelection.h"
#include "MediaStream.h"

#include "ConversionLookup.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace MediaLib {

namespace {

// 512 MiB, the limit for a single read, its buffer and the caller's output picture.
constexpr uint64_t kLargestRead = 512ull << 20;

// With a step of 8192, 8193 becomes 16384, while 0 and exact multiples stay.
uint64_t roundUp(uint64_t n, uint64_t step) { return (n + step - 1) / step * step; }

// Passed to Convert so that the codec's output buffer comes from the MediaData's own alloc.
std::shared_ptr<IBuffer> ThumbnailBufferAllocator(MediaData& data, unsigned int size) { return data.alloc(size); }

// A view that owns nothing: the buffer behind data must outlive it. rowBytes may exceed width * 4,
// as it does when one field is picked out.
struct Picture {
    const uint8_t* data;
    uint64_t width, height, rowBytes;
};

// Lanczos, BGRA to BGRA; false when swscale refuses the sizes.
bool scaleBGRA(const Picture& from, uint8_t* to, int width, int height)
{
    // These limits let the sizes and strides fit the int parameters of swscale; a row of 16384
    // pixels is 65536 bytes.
    if (from.width > 16384 || from.height > 16384 || from.rowBytes > 0x7FFFFFFF || width > 16384 || height > 16384)
        return false;
    SwsContext* c = sws_getContext(int(from.width), int(from.height), AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_BGRA,
                                   SWS_LANCZOS | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!c)
        return false;
    const uint8_t* src[4] = {from.data, nullptr, nullptr, nullptr};
    const int srcStride[4] = {int(from.rowBytes), 0, 0, 0};
    uint8_t* dst[4] = {to, nullptr, nullptr, nullptr};
    const int dstStride[4] = {width * 4, 0, 0, 0};
    const int rows = sws_scale(c, src, srcStride, 0, int(from.height), dst, dstStride);
    sws_freeContext(c);
    // Fewer rows than asked for would leave part of the target unwritten.
    return rows == height;
}

// Rows copied in reverse order.
void reflectRows(const uint8_t* from, uint8_t* to, size_t rowBytes, size_t rows)
{
    // The two buffers must not overlap, or rows would be overwritten before they are copied.
    for (size_t y = 0; y < rows; ++y)
        std::memcpy(to + y * rowBytes, from + (rows - 1 - y) * rowBytes, rowBytes);
}

} // namespace

Errors::Error MediaStream::getThumbnail(int width, int height, void* buffer)
{
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    if (!mParser || !(mFile || mSequenceOpened))
        return Errors::GeneralFailure;
    // The signs are tested before the casts, and the product is formed in 64 bits: 16384 by 8192
    // is exactly the limit and passes.
    if (width <= 0 || height <= 0 || !buffer || uint64_t(width) * uint64_t(height) * 4 > kLargestRead)
        return Errors::CodecFailed;

    ClipFormat format = mFormat;
    const long long scale = format.frameDurationScale, duration = format.frameDuration;
    if (duration <= 0 || scale <= 0)
        return Errors::CodecFailed;
    // Two seconds in, at whole frames per second, or the middle of a shorter clip.
    long long n = 0, frameTime = 0;
    // 30000/1001 is cut to 29, so n is 58 and the time 58058/30000, just under two seconds. A clip
    // of 40 frames gives 20.
    if (__builtin_mul_overflow(scale / duration, 2LL, &n))
        return Errors::CodecFailed;
    const long long frames = mMetaData->getClipFrameCount();
    if (n >= frames)
        n = frames / 2;
    if (__builtin_mul_overflow(n, duration, &frameTime))
        return Errors::CodecFailed;
    MediaTimeBase<long long> time(frameTime, scale);

    const uint32_t type = format.image.type;
    const bool longGop = type == ImageFormat::H264 || type == ImageFormat::HEVC;
    ClipOffset offset;
    getVideoOffset(time, offset, longGop);
    if (offset.error != Errors::NoError)
        return offset.error;
    if (offset.offsets.size() != offset.sizes.size())
        return Errors::CodecFailed;
    if (longGop) {
        if (offset.times.empty())
            return Errors::CodecFailed;
        // Time and sample number move together to the start of the group, because a later picture
        // there may depend on others.
        time = offset.times.front();
        offset.requestedSample = offset.firstSample;
    }

    std::shared_ptr<File> file;
    if (offset.separateFile) {
        file = File::open(offset.path, false);
        if (file->getStatus() != Errors::NoError)
            return file->getStatus();
        // Without a listed size the whole file is the frame. Its length must fit the unsigned
        // entry pushed below.
        if (offset.sizes.empty()) {
            const uint64_t size = file->getSize();
            if (size == 0 || size > 0xFFFFFFFFull)
                return Errors::FileAccess;
            offset.sizes.push_back(unsigned(size));
            offset.offsets.push_back(0);
        }
    } else {
        file = File::open(mParser->getPath(), false);
    }
    if (offset.sizes.empty())
        return Errors::CodecFailed;

    std::vector<std::shared_ptr<IBuffer>> reads;
    reads.reserve(offset.sizes.size());
    for (size_t i = 0; i < offset.sizes.size(); ++i) {
        if (offset.offsets[i] < 0)
            return Errors::FileAccess;
        const uint64_t at = uint64_t(offset.offsets[i]), size = offset.sizes[i];
        // The read starts at an aligned offset at or before the frame, and skew is the distance
        // between them. If 10000 aligns to 8192, skew is 1808, and a 5000-byte frame needs 6808
        // bytes, rounded up to 8192.
        const uint64_t aligned = file->getAlignedOffset(at);
        const uint64_t skew = at - aligned;
        const uint64_t readLength = roundUp(skew + size, 8192);
        const uint64_t bufferLength = roundUp(std::max<uint64_t>(readLength, offset.dataInfo), 8192);
        // An aligned offset beyond the frame would have made skew wrap around.
        if (aligned > at || readLength > kLargestRead || bufferLength > kLargestRead)
            return Errors::FileAccess;
        std::shared_ptr<IBuffer> b = MallocBuffer::alloc(bufferLength);
        if (!b || !b->data || b->size < readLength)
            return Errors::OutOfMemory;
        // data is narrowed to the frame itself, while the read below fills block from its start,
        // so the skew bytes land in front of data.
        if (b->size >= skew && b->size - skew >= size) {
            b->data = static_cast<uint8_t*>(b->block) + skew;
            b->size = uint32_t(size);
        }
        const Errors::Error e = file->read(b->block, unsigned(readLength), aligned);
        if (e != Errors::NoError)
            return e;
        if (offset.separateFile) {
            unsigned payload = 0, payloadSize = 0;
            const Errors::Error d = getDataOffset(b->data, payload, payloadSize);
            if (d != Errors::NoError)
                return d;
            // In a file of its own the picture may follow a header. The buffer is narrowed to the
            // payload when that fits, otherwise it stays whole.
            if (uint64_t(payload) + payloadSize <= b->size) {
                b->data += payload;
                b->size = payloadSize;
            }
        }
        reads.push_back(std::move(b));
    }

    MediaData data;
    // The codec takes its time, frame number and group from here, so they are filled in before
    // Convert.
    data.streamId = 0;
    data.format = format;
    data.time = MediaTime(time.value, time.timescale);
    data.setProperty(MediaData::video);
    data.sampleCount = offset.count;
    data.sampleLength = offset.duration;
    data.frameNumber = offset.requestedSample;
    data.gopInfo.start = offset.firstSample;
    data.gopInfo.size = int32_t(offset.sampleCount);
    for (const auto& t : offset.times)
        data.gopInfo.times.emplace_back(t.value, t.timescale);
    if (reads.size() == 1)
        data.setData(reads.front());
    else
        data.setData(reads);

    if (format.image.type != ImageFormat::BGRA8Bit) {
        CodecPtr codec;
        if (!Transcoding::getImageCodecForConvert(data.format.image.type, ImageFormat::BGRA8Bit, codec, data.streamId,
                                                  this)
            || !codec)
            return Errors::FormatMismatch;
        if (codec->Convert(data, ThumbnailBufferAllocator) != Errors::NoError)
            return Errors::CodecFailed;
        if (data.isFailed())
            return data.getError();
        if (data.format.image.flags & 4)
            data.format.image.flipStereoMode();
        // Convert works in place on data, so size, row length and orientation must be taken again
        // from its result.
        format = data.format;
    }
    if (format.image.type != ImageFormat::BGRA8Bit)
        return Errors::CodecFailed;

    // The picture must lie inside its buffer.
    std::shared_ptr<IBuffer> source = data.front();
    Picture from{nullptr, format.image.width, format.image.height, format.image.rowSize};
    // A row size of 0 means none was given; the natural one for the type and width is used.
    if (from.rowBytes == 0)
        from.rowBytes = uint64_t(ImageFormat::naturalRowSize(format.image.type, format.image.width));
    if (!source || !source->data || from.width == 0 || from.height == 0 || from.rowBytes < from.width * 4
        || from.rowBytes * from.height > source->size)
        return Errors::CodecFailed;
    from.data = source->data;
    // One field of an interlaced picture is used, which avoids combing: doubling the row step
    // skips the other field, so 1080 rows become 540. Order 2 starts on the second row.
    if (format.image.fieldOrder == 2 || format.image.fieldOrder == 3) {
        if (format.image.fieldOrder == 2)
            from.data += from.rowBytes;
        from.rowBytes *= 2;
        from.height /= 2;
        if (from.height == 0)
            return Errors::CodecFailed;
    }

    const bool bottomUp = format.image.orientation & 1;
    const size_t outRow = size_t(width) * 4, outSize = outRow * size_t(height);
    std::shared_ptr<IBuffer> flipped;
    uint8_t* target = static_cast<uint8_t*>(buffer);
    // reflectRows cannot work in place, so a bottom-up picture is scaled into a buffer of its own
    // first.
    if (bottomUp) {
        flipped = MallocBuffer::alloc(outSize);
        if (!flipped || !flipped->data)
            return Errors::OutOfMemory;
        target = flipped->data;
    }
    if (!scaleBGRA(from, target, width, height))
        return Errors::CodecFailed;
    if (bottomUp)
        reflectRows(flipped->data, static_cast<uint8_t*>(buffer), outRow, size_t(height));

    // Done after scaling, so just the thumbnail's pixels are converted, in place. With no
    // conversion function the colours stay as they are and the call still succeeds.
    if (format.image.colourspace == ImageFormat::Rec2020) {
        using namespace Vyn::PixelConversion;
        if (ConversionFunction convert = GetConversionFunction(kPixelFormat_BGRA, kPixelFormat_BGRA,
                                                               kColorspace_Rec2020, kColorspace_Rec709))
            convert(uint32_t(width), uint32_t(height), buffer, uint32_t(outRow), buffer, uint32_t(outRow));
    }
    return Errors::NoError;
}

} // namespace MediaLib
