/*
 * Decodes H.264 and HEVC samples through an H26xDecoderSession and hands the pictures out without
 * copying them. DecoderInit creates the session from the codec record, DecoderSetInputData stages
 * one sample, and DecoderDecode feeds it in or, when draining with none staged, asks for the
 * pictures still held. Each resulting picture is parked in frame while OnFrameDecoded runs, and
 * DecoderGetFrame moves it into a media item. The private struct carries this state between the
 * calls.
 */
#include "MacH26xDecoder.h"

#include "H26xDecoderSession.h"
#include "VideoCodecSession.h"

namespace MediaLib {

using Vyn::VideoCodec::DecodedPicture;
using Vyn::VideoCodec::DecodedPictures;
using Vyn::VideoCodec::H26xDecoderSession;

// sample and kind start as the same buffer but live differently: sample goes once decoded or
// cleared, while kind stays so that pictures emerging later, during a drain for instance, can
// still get memory.
struct MacH26xDecoderImpl {
    explicit MacH26xDecoderImpl(uint32_t f) : format(f) {}

    std::unique_ptr<H26xDecoderSession> session;
    std::shared_ptr<IBuffer> sample; // staged, kept alive until decoded or cleared
    std::shared_ptr<IBuffer> kind; // the latest sample: pictures are decoded into buffers of its kind
    int64_t pts = 0, dts = 0, duration = 0;
    int64_t timescale = kDefaultTimescale; // of the staged sample and the pictures
    std::shared_ptr<DecodedPicture> frame; // the picture being reported
    uint64_t resets = 0;
    uint32_t format;
};

// Borrows the picture's memory and keeps the picture alive as long as the buffer needs it. A
// picture without a base address is dropped, leaving an empty buffer.
DecodedPictureBuffer::DecodedPictureBuffer(std::shared_ptr<DecodedPicture> picture) : mPicture(std::move(picture))
{
    if (mPicture && mPicture->baseAddress) {
        data = mPicture->baseAddress;
        block = mPicture->baseAddress;
        size = uint32_t(mPicture->dataSize);
        capacity = size;
    } else {
        mPicture.reset();
    }
}

DecodedPictureBuffer::~DecodedPictureBuffer() { release(); }

// The requested size is ignored: the new buffer is empty, because this class only wraps memory of
// decoded pictures.
std::shared_ptr<IBuffer> DecodedPictureBuffer::create(unsigned int) { return std::make_shared<DecodedPictureBuffer>(); }

void DecodedPictureBuffer::release()
{
    data = nullptr;
    block = nullptr;
    size = 0;
    capacity = 0;
    // The picture goes last, after the pointers into its memory have been cleared.
    mPicture.reset();
}

MacH26xDecoder::MacH26xDecoder(uint32_t format) : d(new MacH26xDecoderImpl(format)) {}

MacH26xDecoder::~MacH26xDecoder() { DecoderFinish(); }

bool MacH26xDecoder::SupportsFormat(uint32_t format)
{
    return format == ImageFormat::H264 || format == ImageFormat::HEVC;
}

bool MacH26xDecoder::hasSession() const { return d->session != nullptr; }

void MacH26xDecoder::DecoderFinish()
{
    // The session goes first because its memory callback reads kind through a raw pointer to this
    // struct.
    d->session.reset();
    d->sample.reset();
    d->kind.reset();
    d->frame.reset();
}

void MacH26xDecoder::DecoderClearData() { d->sample.reset(); }

void MacH26xDecoder::DecoderSetInputData(std::shared_ptr<IBuffer> buffer, const MediaTime& pts, const MediaTime& dts,
                                         const MediaTime& duration)
{
    // An empty buffer changes nothing: a sample staged earlier and its times stay in place.
    if (!buffer || !buffer->data || !buffer->size)
        return;
    d->kind = buffer;
    d->sample = std::move(buffer);
    // The presentation time sets the scale, and the other two times are brought to it. With a pts
    // in 600ths, a duration of 1/25 second is stored as 24.
    d->timescale = pts.timescale > 0 ? pts.timescale : kDefaultTimescale;
    d->pts = pts.value;
    d->dts = dts.in(d->timescale);
    d->duration = duration.in(d->timescale);
}

bool MacH26xDecoder::DecoderInit()
{
    H26xDecoderSession::Codec codec;
    if (d->format == ImageFormat::H264)
        codec = H26xDecoderSession::H264;
    else if (d->format == ImageFormat::HEVC)
        codec = H26xDecoderSession::HEVC;
    else
        return false;
    // The codec record is required here, so a stream that has not supplied one cannot start a
    // session.
    const auto& record = mCodecDescriptor.data;
    if (!record || !record->data || !record->size)
        return false;
    if (H26xDecoderSession::Create(codec, record->data, record->size, mFormat.image.width, mFormat.image.height,
                                   mThreadCount, d->session)
        != Vyn::VideoCodec::kOK)
        return false;
    // Decoded pictures land in buffers of the samples' own kind (the pipeline's pool for what the
    // reader read): no copy of the picture after decoding.
    MacH26xDecoderImpl* impl = d.get();
    // The raw pointer is captured because the session is itself owned by the struct it points to.
    // The returned pointer shares ownership of the buffer, which keeps the memory alive while the
    // picture uses it.
    d->session->SetPictureMemory([impl](size_t size, uint8_t** data) -> std::shared_ptr<void> {
        if (!impl->kind || size > UINT32_MAX)
            return nullptr;
        std::shared_ptr<IBuffer> b = impl->kind->create(unsigned(size));
        if (!b || !b->data || b->size < size)
            return nullptr;
        *data = b->data;
        return b;
    });
    // A new session holds no reference pictures, so decoding has to begin at an intra frame;
    // DecoderReset sets this for the same reason.
    mWaitForIFrame = true;
    return true;
}

void MacH26xDecoder::DecoderReset()
{
    if (d->session)
        d->session->Flush();
    mWaitForIFrame = true;
    mDraining = false;
    d->frame.reset();
    // Tells a report loop further up the call stack that its remaining pictures are out of date.
    ++d->resets;
}

void MacH26xDecoder::report(const CodecAllocator& allocator, DecodedPictures& pictures)
{
    // A reset while pictures are reported (a restart that got its picture) ends the report.
    const uint64_t resets = d->resets;
    for (auto& picture : pictures) {
        if (d->resets != resets)
            break;
        // Parked before the callback because DecoderGetFrame takes the picture from here.
        d->frame = std::move(picture);
        OnFrameDecoded(allocator, Errors::NoError);
    }
    // Drops the last picture if nobody collected it, so its memory is not held until the next
    // decode.
    d->frame.reset();
}

// Answers 0 when the step succeeded, 1 on failure and 2 when there is nothing to do or the drain
// is complete.
int MacH26xDecoder::DecoderDecode(const CodecAllocator& allocator)
{
    DecodedPictures pictures;
    if (d->sample) {
        // Taken out of the shared state first, so a sample staged during the callbacks is not
        // lost, while this one stays alive for the decode.
        const auto sample = std::move(d->sample);
        d->sample.reset();
        const int32_t status = d->session
                                   ? d->session->Decode(sample->data, sample->size, d->pts, d->dts, d->duration, pictures)
                                   : int32_t(Vyn::VideoCodec::kInvalidSession);
        // Pictures completed before a failure are still delivered, ahead of the error.
        report(allocator, pictures);
        if (status != Vyn::VideoCodec::kOK) {
            OnFrameDecoded(allocator, Errors::CodecFailed);
            return 1;
        }
        return 0;
    }
    if (!mDraining || !d->session)
        return 2;
    // One call may not empty the session: 0 means drain again, and 2 follows once it reports
    // kDrained. Pictures from that last call are reported too.
    const int32_t status = d->session->Drain(pictures);
    report(allocator, pictures);
    if (status == H26xDecoderSession::kDrained)
        return 2;
    return status == Vyn::VideoCodec::kOK ? 0 : 1;
}

bool MacH26xDecoder::DecoderStartDraining() { return d->session != nullptr; }

// Each picture can be fetched once; a second call finds frame empty and fails the item with
// CodecFailed.
void MacH26xDecoder::DecoderGetFrame(const CodecAllocator& allocator, MediaData& data)
{
    if (!d->frame || !d->frame->baseAddress) {
        data.setError(Errors::CodecFailed, true);
        return;
    }
    auto picture = std::move(d->frame);
    d->frame.reset();
    data.format.image.type = ImageFormat::Formats(DecoderGetOutputFormat());
    // The picture's size is used only when the item lacks a width or height; otherwise the item's
    // own size stands.
    if (!data.format.image.width || !data.format.image.height) {
        data.format.image.width = picture->width;
        data.format.image.height = picture->height;
    }
    data.format.image.rowSize = 0;
    // Picture times count in the scale of the latest staged sample, the one its pts was given in.
    data.decodedTime = MediaTime(picture->pts, d->timescale);
    std::vector<std::shared_ptr<IBuffer>> buffers{std::make_shared<DecodedPictureBuffer>(picture)};
    // The allocator is asked for zero bytes since the picture already has memory; whatever it
    // returns follows the picture as a second buffer.
    if (allocator) {
        if (auto extra = allocator(data, 0))
            buffers.push_back(extra);
    }
    data.setData(buffers);
    data.setError(Errors::NoError, true);
}

// HEVC answers false and leaves type unset; H.264 samples go to the parser of H264Decoder.
bool MacH26xDecoder::H264SliceType(std::shared_ptr<IBuffer> sample, Vyn::H264::Slice::SliceType* type)
{
    if (d->format != ImageFormat::H264)
        return false;
    return H264Decoder::H264SliceType(std::move(sample), type);
}

} // namespace MediaLib
