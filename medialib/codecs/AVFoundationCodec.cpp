/*
 * Decoded pictures are pulled in sequence from an asset reader opened on the stream's file path;
 * the compressed bytes of the packets are never handed to it. Init opens the reader at time 0,
 * GetPacket reopens it at the packet's first time when a seek is flagged, and Convert takes the
 * next picture for an item. Packets must therefore arrive in the reader's order, since nothing
 * here matches a picture to an item by time. The reader and its path sit behind one mutex in
 * AVFoundationDecoderImpl, while AVFoundationDecoder handles formats, geometry and per-item
 * errors.
 */
#include "AVFoundationCodec.h"

#include "MediaStream.h"
#include "VideoAssetReader.h"
#include "VynText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace MediaLib {

namespace {

// Zero means the target has no reader format. The constructor then creates no reader, so Init
// returns false and Convert marks the items it handles as failed.
uint32_t pixelFormatOf(uint32_t target)
{
    switch (target) {
    case ImageFormat::YUV8Bit: return 0x32767579; // '2vuy'
    case ImageFormat::YUV10Bit: return 0x76323130; // 'v210'
    case ImageFormat::BGRA8Bit: return 0x42475241; // 'BGRA'
    default: return 0;
    }
}

// Professional decoders need no registration here: FFmpeg has them built in.
const bool gProfessionalDecodersRegistered = true;

} // namespace

AVFoundationDecoderImpl::AVFoundationDecoderImpl(uint32_t pixelFormat) : mPixelFormat(pixelFormat) {}

AVFoundationDecoderImpl::~AVFoundationDecoderImpl()
{
    std::lock_guard<std::mutex> lock(mLock);
    if (mReader)
        mReader->CancelReading();
    mReader.reset();
}

bool AVFoundationDecoderImpl::init(const std::string& path, int64_t startValue, int32_t timescale)
{
    std::lock_guard<std::mutex> lock(mLock);
    // The path is kept even when opening fails, because reset reopens from it.
    mPath = path;
    if (mReader)
        mReader->CancelReading();
    mReader.reset();
    return Vyn::VideoCodec::AssetReader::Open(path, startValue, timescale, mPixelFormat, mReader) == 0;
}

bool AVFoundationDecoderImpl::reset(int64_t startValue, int32_t timescale)
{
    std::string path;
    {
        // Only the copy is made under the lock. init takes the same non-recursive mutex, so
        // calling it from inside this scope would deadlock.
        std::lock_guard<std::mutex> lock(mLock);
        path = mPath;
    }
    return init(path, startValue, timescale);
}

bool AVFoundationDecoderImpl::getNextFrame(const std::shared_ptr<IBuffer>& buffer, uint32_t rowBytes, uint32_t rows)
{
    std::lock_guard<std::mutex> lock(mLock);
    if (!mReader || !buffer || !buffer->data)
        return false;
    std::shared_ptr<Vyn::VideoCodec::PixelBuffer> picture = mReader->CopyNextFrame();
    if (!picture || !picture->baseAddress || !picture->width || !picture->height)
        return false;
    // Row by row within the smaller row length and height of the two pictures.
    const uint64_t destRows = rowBytes ? std::min<uint64_t>(rows, buffer->size / rowBytes) : 0;
    const uint64_t n = std::min<uint64_t>(destRows, picture->height);
    const size_t copy = std::min<size_t>(rowBytes, picture->bytesPerRow);
    for (uint64_t y = 0; y < n; ++y)
        std::memcpy(buffer->data + y * rowBytes, picture->baseAddress + y * picture->bytesPerRow, copy);
    return true;
}

AVFoundationDecoder::AVFoundationDecoder(uint32_t source, uint32_t target) : mSource(source), mTarget(target)
{
    (void)gProfessionalDecodersRegistered;
    if (pixelFormatOf(target))
        mReader.reset(new AVFoundationDecoderImpl(pixelFormatOf(target)));
}

AVFoundationDecoder::~AVFoundationDecoder() = default;

bool AVFoundationDecoder::Init(int32_t /*streamId*/, ICodecParameters* parameters, uint32_t /*threadCount*/)
{
    auto* stream = dynamic_cast<MediaStream*>(parameters);
    if (!mReader || !stream)
        return false;
    std::wstring wide;
    stream->getPath(wide);
    std::string path;
    // A path that is not valid text opens nothing: the reader is closed and items fail.
    bool valid = !wide.empty();
    for (wchar_t c : wide)
        if (uint32_t(c) > 0x10FFFF || (uint32_t(c) >= 0xD800 && uint32_t(c) <= 0xDFFF) || c == 0)
            valid = false;
    if (valid)
        path = Vyn::Util::Text::wide_to_utf8(wide);
    const ClipFormat format = stream->getCodecFormat();
    const int64_t scale = format.frameDurationScale;
    // The reader takes a 32-bit timescale, so a zero, negative or larger value is replaced by the
    // default rather than truncated.
    const int32_t timescale = scale > 0 && scale <= INT32_MAX ? int32_t(scale) : int32_t(kDefaultTimescale);
    if (!valid || path.empty()) {
        // Opening the empty path also overwrites the stored one, so a later seek cannot reopen the
        // previous stream's file.
        mReader->init(std::string(), 0, timescale);
        return false;
    }
    return mReader->init(path, 0, timescale);
}

Errors::Error AVFoundationDecoder::GetPacket(std::shared_ptr<MediaPacket> input, std::shared_ptr<MediaPacket>& output,
                                             CodecAllocator allocator)
{
    if (!input)
        return Errors::FileAccess;
    // Input and output are the same packet, converted in place. Decode failures are recorded on
    // the items, and the call still returns NoError.
    output = input;
    if (input->metaData.seekFrame && mReader && !input->dataStore().empty()) {
        // The reader has to be repositioned before the conversion below, or the first item would
        // receive the picture following the old position.
        const MediaTime start = input->dataStore().begin()->second.time;
        if (start.timescale > 0 && start.timescale <= INT32_MAX)
            mReader->reset(start.value, int32_t(start.timescale));
    }
    CodecBase::Convert(input, allocator);
    return Errors::NoError;
}

// Yields the pixel aspect as h:v and the width to store. An aspect carried by the format wins over
// the guesses from size and type. Height is never changed.
void AVFoundationDecoder::decodedGeometry(const ClipFormat& f, uint32_t* width, uint32_t* h, uint32_t* v)
{
    const uint32_t W = f.image.width, H = f.image.height;
    *width = W;
    bool scale = false;
    if (f.image.hasPixelAspect) {
        *h = f.image.pixelAspectH;
        *v = f.image.pixelAspectV;
        scale = W != 720;
    } else if (W == 720 && (H == 480 || H == 486)) {
        *h = 10;
        *v = 11;
    } else if (W == 720 && H == 576) {
        *h = 59;
        *v = 54;
    } else if (f.image.type != ImageFormat::DVCPRO) {
        *h = 1;
        *v = 1;
    } else {
        if (H != 1080) {
            *h = 4;
            *v = 3;
        } else if (W == 1280) {
            *h = 3;
            *v = 2;
        } else {
            // A zero frame duration counts as rate 0 and takes the 3:2 branch. For 1920x1080, 25
            // fps gives 4:3 and a width of 1920 * 3 / 4 = 1440, while 30000/1001 gives 3:2 and
            // 1280.
            const double rate = f.frameDuration ? double(f.frameDurationScale) / double(f.frameDuration) : 0;
            const bool pal = std::fabs(rate - 25) < 0.01 || std::fabs(rate - 50) < 0.01;
            *h = pal ? 4 : 3;
            *v = pal ? 3 : 2;
        }
        scale = W != 720;
    }
    // A width that already is a DV coded width of its height is not scaled again.
    const bool coded = (H == 1080 && (W == 1440 || W == 1280)) || (H == 720 && W == 960);
    if (scale && *h && !coded)
        *width = uint32_t(uint64_t(W) * *v / *h);
}

uint32_t AVFoundationDecoder::targetRowBytes(uint32_t target, uint32_t w)
{
    switch (target) {
    case ImageFormat::RGB8Bit:
    case ImageFormat::BGR8Bit: return w * 3;
    case ImageFormat::RGBA8Bit:
    case ImageFormat::ARGB8Bit:
    case ImageFormat::ABGR8Bit:
    case ImageFormat::BGRA8Bit: return w * 4;
    case ImageFormat::YUV8Bit:
    case ImageFormat::NV12:
    case ImageFormat::YV12:
    case ImageFormat::YUV420: return w * 2;
    // Rows are padded to whole groups of 48 pixels, 128 bytes each: width 1280 needs 27 groups, or
    // 3456 bytes.
    case ImageFormat::YUV10Bit: return (w + 47) / 48 * 128;
    case ImageFormat::RGB10Bit:
    case ImageFormat::R10l:
    case ImageFormat::R10L:
    case ImageFormat::R10b:
    // Four bytes per pixel, rounded up to a multiple of 256: width 720 gives 2880, padded to 3072.
    case ImageFormat::R10B: return (w * 4 + 255) / 256 * 256;
    default: return 0;
    }
}

Errors::Error AVFoundationDecoder::Convert(MediaData& data, CodecAllocator allocator)
{
    std::shared_ptr<ExternalLock> lock = data.lockState();
    // Items skipped here keep their data and format and do not advance the reader.
    if (data.isFailed() || !data.front() || data.format.image.type != mSource)
        return Errors::NoError;
    uint32_t width = 0, h = 0, v = 0;
    decodedGeometry(data.format, &width, &h, &v);
    const uint32_t rowBytes = data.format.image.rowSize ? data.format.image.rowSize : targetRowBytes(mTarget, width);
    const uint64_t size = uint64_t(rowBytes) * data.format.image.height;
    // The size is computed in 64 bits so that a product too large for the allocator is refused
    // instead of wrapping. An unknown target without a row size gives 0 and ends in the same
    // error.
    std::shared_ptr<IBuffer> out = size && size <= UINT32_MAX ? allocator(data, uint32_t(size)) : nullptr;
    if (!out || !out->data) {
        data.setError(Errors::OutOfMemory, true);
        return Errors::NoError;
    }
    if (!mReader || !mReader->getNextFrame(out, rowBytes, data.format.image.height)) {
        data.setError(Errors::CodecFailed, true);
        return Errors::NoError;
    }
    // The format is rewritten only after the picture has been copied, so an item that fails above
    // keeps its source description.
    data.format.image.type = ImageFormat::Formats(mTarget);
    data.format.image.width = width;
    data.format.image.hasPixelAspect = true;
    data.format.image.pixelAspectH = h;
    data.format.image.pixelAspectV = v;
    data.format.image.rowSize = 0;
    data.format.image.fourCC = 0;
    data.setData(out);
    return Errors::NoError;
}

} // namespace MediaLib
