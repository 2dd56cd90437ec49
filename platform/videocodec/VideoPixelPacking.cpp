/*
 * Sorts each FourCC into one of two routes. Codes that SwscaleFormatOf maps are described by an
 * AVFrame laid over the caller's memory and converted by Impl::scale; codes in kPacked pass
 * through a libavcodec decoder or encoder whose other side is a planar 10-bit frame. Reading
 * unpacks first and scales last, writing scales first and packs last. Impl keeps the swscale and
 * codec contexts between calls and renews them when their parameters change.
 */
#include "VideoPixelPacking.h"

#include "VideoCodecTable.h"

#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace Vyn {
namespace VideoCodec {

namespace {
// Declared ahead for IsKnownPixelLayout, which only tests the pointer for null; both unnamed
// namespaces are the same one.
struct PackedLayout;
const PackedLayout* packedLayout(uint32_t f);
} // namespace

int SwscaleFormatOf(uint32_t f)
{
    if (f == FourCC("2vuy"))
        return AV_PIX_FMT_UYVY422;
    if (f == FourCC("yuvs") || f == FourCC("YUY2"))
        return AV_PIX_FMT_YUYV422;
    if (f == FourCC("BGRA"))
        return AV_PIX_FMT_BGRA;
    if (f == FourCC("RGBA"))
        return AV_PIX_FMT_RGBA;
    if (f == 32)
        return AV_PIX_FMT_ARGB;
    if (f == FourCC("BGRX"))
        return AV_PIX_FMT_BGR0;
    return -1;
}

bool IsKnownPixelLayout(uint32_t f) { return SwscaleFormatOf(f) >= 0 || packedLayout(f); }

namespace {

// The layouts libavcodec packs: its codec name, the planar format and the bytes of a packed row.
struct PackedLayout {
    uint32_t fourCC;
    const char* codec;
    AVPixelFormat planar;
};

const PackedLayout kPacked[] = {
    {FourCC("v210"), "v210", AV_PIX_FMT_YUV422P10LE},
    {FourCC("r210"), "r210", AV_PIX_FMT_GBRP10LE},
    // Big-endian words R 31..22, G 21..12, B 11..2.
    {FourCC("R10k"), "r10k", AV_PIX_FMT_GBRP10LE},
};

const PackedLayout* packedLayout(uint32_t f)
{
    for (const PackedLayout& p : kPacked)
        if (p.fourCC == f)
            return &p;
    return nullptr;
}

// One row as the libavcodec coder lays it out, padding included: v210 rounds up to 48 pixels in
// 128 bytes, r210 to 64 pixels in 256 bytes. Width 1000 gives 21 * 128 = 2688 for v210, 16 * 256 =
// 4096 for r210 and 4000 for R10k.
size_t packedRowBytes(uint32_t f, unsigned width)
{
    if (f == FourCC("v210"))
        return (size_t(width) + 47) / 48 * 128;
    if (f == FourCC("r210"))
        return (size_t(width) + 63) / 64 * 256;
    return size_t(width) * 4;
}

int swsMatrix(Matrix m)
{
    switch (m) {
    case Matrix::BT709: return SWS_CS_ITU709;
    case Matrix::BT2020: return SWS_CS_BT2020;
    default: return SWS_CS_ITU601;
    }
}

// Judged from the pixel format alone: RGB and YUVJ formats count as full range, anything else,
// unknown formats included, as limited.
bool fullRange(int format)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(format));
    if (!desc)
        return false;
    if (desc->flags & AV_PIX_FMT_FLAG_RGB)
        return true;
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
}

struct Packer {
    AVCodecContext* ctx = nullptr;
    uint32_t fourCC = 0;
    unsigned width = 0, height = 0;
    size_t rowBytes = 0;
    ~Packer() { avcodec_free_context(&ctx); }
};

} // namespace

struct PixelPacker::Impl {
    SwsContext* sws = nullptr;
    Packer unpack; // decoder of the packed source layout
    Packer pack; // encoder of the packed target layout
    AVFrame* temp = nullptr;
    // Shared by read() and write(); both leave it blank for the next use.
    AVPacket* packet = nullptr;
    std::vector<uint8_t> rows; // packed rows gathered to the unpacker's own stride

    ~Impl()
    {
        sws_freeContext(sws);
        av_frame_free(&temp);
        av_packet_free(&packet);
    }

    int scale(const AVFrame* in, AVFrame* out, Matrix matrix)
    {
        // Returns the same context while sizes and formats match, otherwise frees it and makes a
        // new one, so the member must take the result even when null.
        sws = sws_getCachedContext(sws, in->width, in->height, AVPixelFormat(in->format), out->width, out->height,
                                   AVPixelFormat(out->format), SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!sws)
            return AVERROR(EINVAL);
        const int* table = sws_getCoefficients(swsMatrix(matrix));
        // The matrix is no part of the cache lookup above, so it is set on each call. Zero and 1
        // << 16 are neutral brightness, contrast and saturation in 16.16 fixed point.
        sws_setColorspaceDetails(sws, table, fullRange(in->format), table, fullRange(out->format), 0, 1 << 16,
                                 1 << 16);
        const int rows = sws_scale(sws, in->data, in->linesize, 0, in->height, out->data, out->linesize);
        return rows > 0 ? 0 : AVERROR(EINVAL);
    }

    // Makes p ready for this layout and size, reusing an open context when all parameters match.
    // Only v210 reading passes a real rowBytes; the other callers pass 0, so a changed stride does
    // not reopen their coder.
    int openPacker(Packer& p, bool encoder, uint32_t fourCC, unsigned w, unsigned h, size_t rowBytes)
    {
        const PackedLayout* layout = packedLayout(fourCC);
        if (!layout)
            return AVERROR_PATCHWELCOME;
        if (p.ctx && p.fourCC == fourCC && p.width == w && p.height == h && p.rowBytes == rowBytes)
            return 0;
        avcodec_free_context(&p.ctx);
        const char* name = layout->codec;
        const AVCodec* codec = encoder ? avcodec_find_encoder_by_name(name) : avcodec_find_decoder_by_name(name);
        if (!codec)
            return AVERROR_ENCODER_NOT_FOUND;
        p.ctx = avcodec_alloc_context3(codec);
        if (!p.ctx)
            return AVERROR(ENOMEM);
        p.ctx->width = int(w);
        p.ctx->height = int(h);
        p.ctx->time_base = AVRational{1, 25};
        // The v210 decoder would derive its stride from the width, so the caller's stride is
        // handed over as a private option before opening.
        if (encoder)
            p.ctx->pix_fmt = layout->planar;
        else if (fourCC == FourCC("v210") && rowBytes)
            av_opt_set_int(p.ctx->priv_data, "custom_stride", int64_t(rowBytes), 0);
        // The unpacking of a whole picture is split over rows on every core, as FFmpeg allows.
        p.ctx->thread_type = FF_THREAD_SLICE;
        // Zero lets libavcodec choose the number of threads. Slice threading adds no frame delay,
        // which read() and write() need to get their result right after sending.
        p.ctx->thread_count = 0;
        const int err = avcodec_open2(p.ctx, codec, nullptr);
        if (err < 0) {
            // Leaves ctx null, so the next call cannot match the old parameters.
            avcodec_free_context(&p.ctx);
            return err;
        }
        p.fourCC = fourCC;
        p.width = w;
        p.height = h;
        p.rowBytes = rowBytes;
        return 0;
    }
};

PixelPacker::PixelPacker() : d(new Impl) {}
PixelPacker::~PixelPacker() = default;

int PixelPacker::read(const uint8_t* pixels, uint32_t fourCC, unsigned width, unsigned height, size_t rowBytes,
                      Matrix matrix, AVFrame* out)
{
    if (!pixels || !width || !height || rowBytes > size_t(INT32_MAX))
        return AVERROR(EINVAL);
    AVFrame* src = av_frame_alloc();
    if (!src)
        return AVERROR(ENOMEM);
    int err = 0;
    const int swsFormat = SwscaleFormatOf(fourCC);
    if (swsFormat >= 0) {
        src->format = swsFormat;
        src->width = int(width);
        src->height = int(height);
        src->data[0] = const_cast<uint8_t*>(pixels);
        src->linesize[0] = int(rowBytes);
    } else if (packedLayout(fourCC)) {
        // v210 takes any stride; r210 and r10k read rows of their own packed size.
        const size_t packedRow = packedRowBytes(fourCC, width);
        // Padded r210 and R10k rows are copied together; rows too short for a packed one are
        // refused. For r210 at width 1000 a stride of 4352 is gathered, 4096 is used in place and
        // 4000 gives EINVAL.
        const bool gather = fourCC != FourCC("v210") && rowBytes != packedRow;
        if (gather && rowBytes < packedRow)
            err = AVERROR(EINVAL);
        if (!err)
            err = d->openPacker(d->unpack, false, fourCC, width, height, fourCC == FourCC("v210") ? rowBytes : 0);
        if (!err && !d->packet && !(d->packet = av_packet_alloc()))
            err = AVERROR(ENOMEM);
        if (!err) {
            // Multiplied in 64 bits because AVPacket::size is an int: a stride of 1048576 at 4096
            // rows gives 4294967296 and is refused instead of wrapping to 0.
            const uint64_t size = uint64_t(gather ? packedRow : rowBytes) * height;
            if (size > uint64_t(INT32_MAX)) {
                err = AVERROR(EINVAL);
            } else {
                const uint8_t* data = pixels;
                if (gather) {
                    d->rows.resize(size_t(size));
                    for (unsigned y = 0; y < height; ++y)
                        std::memcpy(d->rows.data() + size_t(y) * packedRow, pixels + size_t(y) * rowBytes, packedRow);
                    data = d->rows.data();
                }
                // Without an owning buffer, the packet's unref frees neither the caller's pixels
                // nor d->rows.
                d->packet->data = const_cast<uint8_t*>(data);
                d->packet->size = int(size);
                err = avcodec_send_packet(d->unpack.ctx, d->packet);
                av_packet_unref(d->packet);
                if (!err)
                    err = avcodec_receive_frame(d->unpack.ctx, src);
            }
        }
    } else {
        err = AVERROR_PATCHWELCOME;
    }
    if (!err) {
        if (src->format == out->format && src->width == out->width && src->height == out->height) {
            // A decoded picture owns buffers, so out takes a reference before src is freed.
            // Borrowed pixels have none: out gets bare pointers, and the caller must keep the
            // pixels alive while out is used.
            if (src->buf[0]) {
                av_frame_unref(out);
                err = av_frame_ref(out, src);
            } else {
                for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
                    out->data[i] = src->data[i];
                    out->linesize[i] = src->linesize[i];
                }
            }
        } else {
            err = av_frame_get_buffer(out, 0);
            if (!err)
                err = d->scale(src, out, matrix);
        }
    }
    av_frame_free(&src);
    return err;
}

int PixelPacker::write(const AVFrame* in, uint32_t fourCC, unsigned width, unsigned height, size_t rowBytes,
                       Matrix matrix, uint8_t* dst)
{
    if (!in || !dst || !width || !height || rowBytes > size_t(INT32_MAX))
        return AVERROR(EINVAL);
    const int swsFormat = SwscaleFormatOf(fourCC);
    if (swsFormat >= 0) {
        AVFrame target{};
        target.format = swsFormat;
        target.width = int(width);
        target.height = int(height);
        target.data[0] = dst;
        target.linesize[0] = int(rowBytes);
        return d->scale(in, &target, matrix);
    }
    if (!packedLayout(fourCC))
        return AVERROR_PATCHWELCOME;
    int err = d->openPacker(d->pack, true, fourCC, width, height, 0);
    if (err)
        return err;
    const AVFrame* planar = in;
    if (in->format != d->pack.ctx->pix_fmt || in->width != int(width) || in->height != int(height)) {
        if (!d->temp && !(d->temp = av_frame_alloc()))
            return AVERROR(ENOMEM);
        // av_frame_get_buffer would leak buffers still attached. The unref also clears format and
        // size, so these are set after it.
        av_frame_unref(d->temp);
        d->temp->format = d->pack.ctx->pix_fmt;
        d->temp->width = int(width);
        d->temp->height = int(height);
        if ((err = av_frame_get_buffer(d->temp, 0)) || (err = d->scale(in, d->temp, matrix)))
            return err;
        planar = d->temp;
    }
    if (!d->packet && !(d->packet = av_packet_alloc()))
        return AVERROR(ENOMEM);
    if ((err = avcodec_send_frame(d->pack.ctx, planar)) || (err = avcodec_receive_packet(d->pack.ctx, d->packet)))
        return err;
    const size_t packedRow = packedRowBytes(fourCC, width);
    // The encoder's row padding may differ from the caller's stride, so the shorter length is
    // copied. For v210 at width 1280 the encoder's row is 3456 bytes; with rowBytes 3424 the last
    // 32, padding only, are dropped.
    const size_t copy = packedRow < rowBytes ? packedRow : rowBytes;
    if (uint64_t(packedRow) * height > uint64_t(d->packet->size)) {
        av_packet_unref(d->packet);
        return AVERROR(EINVAL);
    }
    for (unsigned y = 0; y < height; ++y)
        std::memcpy(dst + size_t(y) * rowBytes, d->packet->data + size_t(y) * packedRow, copy);
    av_packet_unref(d->packet);
    return 0;
}

} // namespace VideoCodec
} // namespace Vyn
