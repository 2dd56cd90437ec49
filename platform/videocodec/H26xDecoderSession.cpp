/*
 * Decodes length-prefixed H.264 and HEVC samples with libavcodec and hands out pictures converted
 * to packed BGRA. Create opens the decoder from a configuration record; after that Decode sends
 * one sample and collects whatever pictures are ready, while Drain ends the stream and collects
 * the rest. Both go through Impl::receive, which loops over finished frames and converts them. The
 * draining and drained flags carry the stream's state between calls, and Flush resets them. Planes
 * and BGRA output can live in caller-supplied memory, which the reference counts of FFmpeg buffers
 * keep alive.
 */
#include "H26xDecoderSession.h"

#include "VideoCodecSession.h"
#include "VideoCodecTable.h"
#include "VideoPixelPacking.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/md5.h>
#include <libavutil/pixdesc.h>
}

namespace Vyn {
namespace VideoCodec {

namespace {

// Both limits also keep the later casts of these sizes to int from overflowing.
constexpr size_t kMaxConfigSize = size_t(1) << 20;
constexpr size_t kMaxSampleSize = size_t(256) << 20;

// A stream that names no known matrix is judged by height: 1280x720 gets BT709, 640x480 gets
// BT601.
Matrix matrixOf(const AVFrame* f)
{
    switch (f->colorspace) {
    case AVCOL_SPC_BT709: return Matrix::BT709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return Matrix::BT2020;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return Matrix::BT601;
    default: return f->height >= 720 ? Matrix::BT709 : Matrix::BT601;
    }
}

constexpr size_t kPlaneAlign = 64; // at least libavcodec's stride alignment on every machine
constexpr size_t kPlanePadding = 16 + kPlaneAlign; // what its default buffers leave behind each plane

// Rounds up to the next multiple of 64, by at most 63 bytes: 0x1010 becomes 0x1040, and 0x1040
// stays.
uint8_t* alignUp(uint8_t* p) { return reinterpret_cast<uint8_t*>((uintptr_t(p) + kPlaneAlign - 1) & ~uintptr_t(kPlaneAlign - 1)); }

// Runs when the last reference to the AVBuffer goes. It drops one share of the owner and leaves
// the block itself to that owner.
void releaseOwner(void* opaque, uint8_t*) { delete static_cast<std::shared_ptr<void>*>(opaque); }

// A reference-counted FFmpeg buffer over a block of picture memory; null when there is none.
AVBufferRef* bufferFrom(const H26xDecoderSession::PictureMemory& memory, size_t size, uint8_t** data)
{
    if (!memory)
        return nullptr;
    uint8_t* block = nullptr;
    std::shared_ptr<void> owner = memory(size, &block);
    if (!owner || !block)
        return nullptr;
    // The C buffer can only carry a raw pointer, so a shared_ptr on the heap holds the share until
    // releaseOwner deletes it.
    auto* holder = new std::shared_ptr<void>(std::move(owner));
    AVBufferRef* ref = av_buffer_create(block, size, releaseOwner, holder, 0);
    // A failed av_buffer_create does not call the release callback, so the holder has to be
    // deleted here.
    if (!ref) {
        delete holder;
        return nullptr;
    }
    *data = block;
    return ref;
}

} // namespace

DecodedPicture::DecodedPicture() = default;

DecodedPicture::~DecodedPicture()
{
    av_frame_free(&bgra);
    av_frame_free(&source);
}

// Hashes the decoded planes before BGRA conversion, packed with alignment 1 so that stride padding
// cannot change the digest. A 4x2 picture in yuv420p hashes 8 + 2 + 2 = 12 bytes. Empty when there
// is no source or it cannot be packed.
std::string DecodedPicture::SourceMd5() const
{
    if (!source || source->width <= 0 || source->height <= 0)
        return {};
    const AVPixelFormat fmt = AVPixelFormat(source->format);
    const int size = av_image_get_buffer_size(fmt, source->width, source->height, 1);
    if (size <= 0)
        return {};
    std::vector<uint8_t> packed(static_cast<size_t>(size));
    if (av_image_copy_to_buffer(packed.data(), size, source->data, source->linesize, fmt, source->width,
                                source->height, 1)
        < 0)
        return {};
    uint8_t digest[16];
    av_md5_sum(digest, packed.data(), size);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

std::string DecodedPicture::SourcePixelFormat() const
{
    const char* name = source ? av_get_pix_fmt_name(AVPixelFormat(source->format)) : nullptr;
    return name ? name : "";
}

struct H26xDecoderSession::Impl {
    AVCodecContext* ctx = nullptr;
    PictureMemory memory;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    PixelPacker packer;
    // Output size; a zero dimension is taken from the decoded frame instead.
    unsigned width = 0, height = 0;
    bool draining = false; // the end of the stream has been sent
    bool drained = false; // the decoder answered AVERROR_EOF

    ~Impl()
    {
        avcodec_free_context(&ctx);
        av_packet_free(&packet);
        av_frame_free(&frame);
    }

    // Moves every picture the decoder has ready to out; the last receive result.
    int receive(DecodedPictures& out)
    {
        // Ends only on a negative result: AVERROR(EAGAIN) when the decoder wants more input,
        // AVERROR_EOF once it is drained, or a real error. A picture that convert gives up on is
        // left out and the loop goes on.
        for (;;) {
            int err = avcodec_receive_frame(ctx, frame);
            if (err < 0)
                return err;
            auto picture = convert();
            av_frame_unref(frame);
            if (picture)
                out.push_back(std::move(picture));
        }
    }

    std::shared_ptr<DecodedPicture> convert()
    {
        const unsigned w = width ? width : unsigned(frame->width);
        const unsigned h = height ? height : unsigned(frame->height);
        // Computed in 64 bits so the 2 GiB check sees the true size: 3840x2160 gives rows of 15360
        // bytes and 33177600 in total.
        const uint64_t rowBytes = uint64_t(w) * 4;
        const uint64_t total = rowBytes * h;
        if (!w || !h || total > (uint64_t(1) << 31))
            return nullptr;
        auto picture = std::make_shared<DecodedPicture>();
        // The clone shares the decoder's planes instead of copying them. The decoder may still
        // predict from them, so they must be treated as read-only.
        picture->source = av_frame_clone(frame);
        picture->bgra = av_frame_alloc();
        if (!picture->source || !picture->bgra)
            return nullptr;
        AVFrame* out = picture->bgra;
        uint8_t* block = nullptr;
        out->buf[0] = bufferFrom(memory, size_t(total) + 64, &block);
        if (!out->buf[0]) {
            // Without caller memory, or when it yields no block, FFmpeg's allocator is used. The
            // 64 extra bytes are not counted in dataSize.
            out->buf[0] = av_buffer_alloc(size_t(total) + 64);
            if (!out->buf[0])
                return nullptr;
            block = out->buf[0]->data;
        }
        out->data[0] = block;
        out->linesize[0] = int(rowBytes);
        out->format = AV_PIX_FMT_BGRA;
        out->width = int(w);
        out->height = int(h);
        if (packer.write(frame, FourCC("BGRA"), w, h, size_t(rowBytes), matrixOf(frame), out->data[0]) < 0)
            return nullptr;
        // Points into the buffer that bgra references, so it is valid only while that buffer is
        // held.
        picture->baseAddress = out->data[0];
        picture->bytesPerRow = size_t(rowBytes);
        picture->dataSize = size_t(total);
        picture->width = w;
        picture->height = h;
        picture->pts = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
        return picture;
    }

    // The decoder's get_buffer2: every plane of one picture in one block of picture memory, each
    // plane's start and rows aligned and each followed by the padding libavcodec may touch.
    static int pictureBuffer(AVCodecContext* ctx, AVFrame* frame, int flags)
    {
        Impl& d = *static_cast<Impl*>(ctx->opaque);
        const AVPixelFormat format = AVPixelFormat(frame->format);
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
        // Palette and hardware formats do not fit the plain plane layout below, so the default
        // allocator takes them.
        if (!d.memory || !desc || (desc->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL)))
            return avcodec_default_get_buffer2(ctx, frame, flags);
        int w = frame->width, h = frame->height;
        int strideAlign[AV_NUM_DATA_POINTERS];
        // Raises w and h to what the codec really writes, which can exceed the visible picture.
        avcodec_align_dimensions2(ctx, &w, &h, strideAlign);
        int linesize[4] = {};
        for (;;) {
            if (av_image_fill_linesizes(linesize, format, w) < 0)
                return AVERROR(EINVAL);
            bool unaligned = false;
            for (int i = 0; i < 4; ++i)
                unaligned |= strideAlign[i] > 0 && linesize[i] % strideAlign[i] != 0;
            if (!unaligned)
                break;
            // Adds the lowest set bit of w until all line sizes are aligned. For 8-bit 4:2:0 with
            // 64-byte alignment, 1936 goes to 1952, 1984 and 2048; 1984 suits luma, but its chroma
            // rows of 992 do not divide by 64.
            w += w & ~(w - 1);
        }
        size_t planes[4] = {};
        const ptrdiff_t strides[4] = {linesize[0], linesize[1], linesize[2], linesize[3]};
        if (av_image_fill_plane_sizes(planes, format, h, strides) < 0)
            return AVERROR(EINVAL);
        size_t offsets[4] = {};
        size_t total = 0;
        for (int i = 0; i < 4 && planes[i]; ++i) {
            // Each offset is rounded up relative to the aligned base: after a first plane of 100
            // bytes total is 180, so the second starts at 192.
            total = (total + kPlaneAlign - 1) / kPlaneAlign * kPlaneAlign;
            offsets[i] = total;
            total += planes[i] + kPlanePadding;
        }
        total += kPlaneAlign; // room to align the block's start
        uint8_t* block = nullptr;
        // One reference in buf[0] covers all planes, so the block is released as a whole.
        frame->buf[0] = bufferFrom(d.memory, total, &block);
        if (!frame->buf[0])
            return avcodec_default_get_buffer2(ctx, frame, flags);
        uint8_t* base = alignUp(block);
        for (int i = 0; i < 4; ++i) {
            frame->data[i] = planes[i] ? base + offsets[i] : nullptr;
            frame->linesize[i] = planes[i] ? linesize[i] : 0;
        }
        frame->extended_data = frame->data;
        return 0;
    }
};

H26xDecoderSession::H26xDecoderSession() : d(new Impl) {}
H26xDecoderSession::~H26xDecoderSession() = default;

int32_t H26xDecoderSession::Create(Codec codec, const uint8_t* config, size_t configSize, unsigned width,
                                   unsigned height, unsigned threads, std::unique_ptr<H26xDecoderSession>& session)
{
    if (!config || !configSize || configSize > kMaxConfigSize || width > 16384 || height > 16384)
        return kParameterError;
    // Only a configuration record (version 1) tells the decoder that units are length-prefixed.
    if (config[0] != 1 || configSize < (codec == HEVC ? 23u : 7u))
        return kUnsupportedDataFormat;
    const AVCodec* decoder = avcodec_find_decoder(codec == HEVC ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    if (!decoder)
        return kDecoderNotFound;
    // Early returns below free everything through ~Impl, and session is assigned only on success.
    std::unique_ptr<H26xDecoderSession> s(new H26xDecoderSession);
    Impl& d = *s->d;
    d.ctx = avcodec_alloc_context3(decoder);
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.ctx || !d.packet || !d.frame)
        return kAllocationFailed;
    d.width = width;
    d.height = height;
    // Frame threads would hold pictures back by a delay of their own.
    d.ctx->thread_type = FF_THREAD_SLICE;
    // Zero lets libavcodec choose the number of threads.
    d.ctx->thread_count = int(threads);
    // Without reorder information in the stream the decoder takes the largest delay the level
    // allows instead of growing it on the way (and dropping a picture when it does).
    d.ctx->strict_std_compliance = FF_COMPLIANCE_STRICT;
    // Allows the stream up to four times the announced area, 8294400 pixels for 1920x1080. If
    // either dimension is zero, the library's own limit stays.
    if (width && height)
        d.ctx->max_pixels = int64_t(width) * height * 4;
    // Must come from FFmpeg's allocator because avcodec_free_context frees it. The zeroed padding
    // is there for bit readers that run past the end.
    d.ctx->extradata = static_cast<uint8_t*>(av_mallocz(configSize + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!d.ctx->extradata)
        return kAllocationFailed;
    std::memcpy(d.ctx->extradata, config, configSize);
    d.ctx->extradata_size = int(configSize);
    if (decoder->capabilities & AV_CODEC_CAP_DR1) {
        // Impl sits on the heap behind the session's pointer, so this address survives moving the
        // unique_ptr that owns the session.
        d.ctx->opaque = &d;
        d.ctx->get_buffer2 = &Impl::pictureBuffer;
    }
    if (avcodec_open2(d.ctx, decoder, nullptr) < 0)
        return kUnsupportedDataFormat;
    session = std::move(s);
    return kOK;
}

int32_t H26xDecoderSession::Decode(const uint8_t* data, size_t size, int64_t pts, int64_t dts, int64_t duration,
                                   DecodedPictures& out)
{
    Impl& d = *this->d;
    if (!data || !size || size > kMaxSampleSize)
        return kParameterError;
    if (d.draining) {
        // The rest of a drain comes first; then the decoder starts afresh.
        if (!d.drained)
            d.receive(out);
        // After the end of stream libavcodec refuses packets until it is flushed. Pictures
        // collected just above belong to the old stream and come first in out.
        Flush();
    }
    // Copies the sample into a padded packet, so the caller's bytes are not needed after the call.
    if (av_new_packet(d.packet, int(size)) < 0)
        return kAllocationFailed;
    std::memcpy(d.packet->data, data, size);
    d.packet->pts = pts;
    d.packet->dts = dts;
    d.packet->duration = duration;
    int err = avcodec_send_packet(d.ctx, d.packet);
    // EAGAIN means finished pictures must be taken out before the packet is accepted, hence one
    // retry after receiving.
    if (err == AVERROR(EAGAIN)) {
        d.receive(out);
        err = avcodec_send_packet(d.ctx, d.packet);
    }
    av_packet_unref(d.packet);
    // Runs even when the sample was refused, so out may have grown although kBadData is returned.
    d.receive(out);
    return err < 0 ? kBadData : kOK;
}

// With three pictures held back, the first call returns kOK with all three and the next returns
// kDrained. That answer repeats until Decode or Flush resets the state.
int32_t H26xDecoderSession::Drain(DecodedPictures& out)
{
    Impl& d = *this->d;
    if (d.drained)
        return kDrained;
    if (!d.draining) {
        d.draining = true;
        // A null packet signals the end of the stream; the draining flag makes sure it is sent
        // once.
        const int err = avcodec_send_packet(d.ctx, nullptr);
        if (err < 0 && err != AVERROR_EOF) {
            d.drained = true;
            return kDecoderMalfunction;
        }
    }
    // The caller's list may already hold pictures, so only growth counts as a result.
    const size_t before = out.size();
    const int err = d.receive(out);
    if (err == AVERROR_EOF)
        d.drained = true;
    if (out.size() != before)
        return kOK;
    return d.drained ? int32_t(kDrained) : int32_t(kDecoderMalfunction);
}

bool H26xDecoderSession::Draining() const { return d->draining; }

// The memory is looked up for each new picture, so a change affects later allocations while
// existing pictures keep their own blocks.
void H26xDecoderSession::SetPictureMemory(PictureMemory memory) { d->memory = std::move(memory); }

// Discards pictures not yet received along with the reference frames, so decoding should resume at
// a sample that needs no earlier ones. The configuration stays in place.
void H26xDecoderSession::Flush()
{
    avcodec_flush_buffers(d->ctx);
    d->draining = false;
    d->drained = false;
}

} // namespace VideoCodec
} // namespace Vyn
