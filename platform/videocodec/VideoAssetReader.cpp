/*
 * Demuxes a movie with libavformat, decodes one video stream with libavcodec and repacks the
 * pictures into a target layout in memory of their own. Open sets up the demuxer and decoder and,
 * for a start time above zero, seeks backwards; CopyNextFrame then pulls pictures through
 * Impl::decodeNext, skips those before the start and passes the next one to the PixelPacker. Both
 * work on one Impl whose single packet and frame are reused, so a picture has to be packed before
 * the next is decoded.
 */
#include "VideoAssetReader.h"

#include "VideoCodecTable.h"
#include "VideoPixelPacking.h"

#include <climits>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
}

namespace Vyn {
namespace VideoCodec {

namespace {

class OwnedPicture final : public PixelBuffer {
public:
    // The block comes from av_malloc in CopyNextFrame, hence av_free and not delete.
    ~OwnedPicture() override { av_free(baseAddress); }
};

// Returns 0 for a layout without a known row size, which CopyNextFrame refuses as an empty
// picture. A v210 row of 1280 pixels takes 27 groups of 48, so 3456 bytes.
size_t rowBytesOf(uint32_t fourCC, unsigned width)
{
    size_t row = 0;
    if (fourCC == FourCC("v210"))
        row = (size_t(width) + 47) / 48 * 128;
    else if (fourCC == FourCC("r210"))
        row = (size_t(width) + 63) / 64 * 256;
    else if (fourCC == FourCC("R10k"))
        row = size_t(width) * 4;
    else if (SwscaleFormatOf(fourCC) >= 0) {
        const int n = av_image_get_linesize(AVPixelFormat(SwscaleFormatOf(fourCC)), int(width), 0);
        row = n > 0 ? size_t(n) : 0;
    }
    // An R10k row of 1918 pixels is 7672 bytes and becomes 7680.
    return (row + 15) / 16 * 16;
}

Matrix matrixOf(const AVFrame* f)
{
    // Decoders copy the bitstream's byte, which may lie outside the enumeration.
    int space = 0;
    std::memcpy(&space, &f->colorspace, sizeof space);
    switch (space) {
    case AVCOL_SPC_BT709: return Matrix::BT709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return Matrix::BT2020;
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_BT470BG: return Matrix::BT601;
    // Without a usable tag the height decides: 1080 lines count as BT.709, 576 as BT.601.
    default: return f->height >= 720 ? Matrix::BT709 : Matrix::BT601;
    }
}

} // namespace

struct AssetReader::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    // Left unset when reading from the beginning, which turns off the skipping in CopyNextFrame.
    int64_t start = AV_NOPTS_VALUE; // in the stream's time base
    uint32_t target = 0;
    bool cancelled = false;
    bool flushed = false;
    // Zero or negative when the size is not known; decodeNext then leaves out its cut-off check.
    int64_t fileSize = 0;
    PixelPacker packer;

    ~Impl()
    {
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        av_packet_free(&packet);
        av_frame_free(&frame);
    }

    // 0 with a picture in frame; AVERROR_EOF after the last one.
    int decodeNext()
    {
        // The decoder is asked first and the file read only when it wants input, so queued
        // pictures come out before more packets go in.
        for (;;) {
            av_frame_unref(frame);
            int err = avcodec_receive_frame(codec, frame);
            if (err == 0)
                return 0;
            if (err != AVERROR(EAGAIN))
                return err;
            if (flushed)
                return AVERROR_EOF;
            err = av_read_frame(format, packet);
            if (err == AVERROR_EOF) {
                flushed = true;
                // The null packet starts the drain; the loop goes on to collect what the decoder
                // still holds.
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (err < 0)
                return err;
            if (packet->stream_index == stream) {
                // A frame cut off by the end of the file comes padded, and libavcodec would
                // conceal what is missing.
                if (packet->pos >= 0 && fileSize > 0 && packet->pos + packet->size > fileSize) {
                    // For a file of 1000 bytes, a packet at 900 with 200 bytes would end at 1100
                    // and is refused.
                    av_packet_unref(packet);
                    return AVERROR_INVALIDDATA;
                }
                err = avcodec_send_packet(codec, packet);
            }
            // Comes before the error check, so that a refused packet is released too, as are
            // packets of other streams.
            av_packet_unref(packet);
            if (err < 0)
                return err;
        }
    }
};

AssetReader::AssetReader() : d(new Impl) {}
AssetReader::~AssetReader() = default;

int32_t AssetReader::Open(const std::string& path, int64_t startValue, int64_t timescale, uint32_t targetFourCC,
                          std::unique_ptr<AssetReader>& reader)
{
    reader.reset();
    // The timescale becomes the int denominator of an AVRational, hence the INT_MAX bound.
    if (timescale <= 0 || timescale > INT_MAX || startValue < 0 || !IsKnownPixelLayout(targetFourCC))
        return kParameterError;
    // The half-built reader stays local until everything has succeeded; an early return frees it
    // and leaves the caller's pointer null.
    std::unique_ptr<AssetReader> r(new AssetReader);
    Impl& d = *r->d;
    d.target = targetFourCC;
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.packet || !d.frame)
        return kAllocationFailed;
    if (avformat_open_input(&d.format, path.c_str(), nullptr, nullptr) < 0)
        return kBadData;
    if (avformat_find_stream_info(d.format, nullptr) < 0)
        return kBadData;
    d.stream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (d.stream < 0)
        return kBadData;
    AVStream* st = d.format->streams[d.stream];
    const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
    if (!decoder || st->codecpar->width <= 0 || st->codecpar->height <= 0 || st->codecpar->width > 16384
        || st->codecpar->height > 16384)
        return kDecoderNotFound;
    d.codec = avcodec_alloc_context3(decoder);
    if (!d.codec || avcodec_parameters_to_context(d.codec, st->codecpar) < 0)
        return kAllocationFailed;
    d.codec->thread_type = FF_THREAD_SLICE;
    d.codec->thread_count = 0;
    d.codec->pkt_timebase = st->time_base;
    // Twice the declared area: a 1920x1080 track allows 4147200 pixels, and a bitstream announcing
    // more makes the decoder fail.
    d.codec->max_pixels = int64_t(st->codecpar->width) * st->codecpar->height * 2;
    if (avcodec_open2(d.codec, decoder, nullptr) < 0)
        return kDecoderMalfunction;
    d.fileSize = d.format->pb ? avio_size(d.format->pb) : 0;
    for (unsigned i = 0; i < d.format->nb_streams; ++i)
        if (int(i) != d.stream)
            d.format->streams[i]->discard = AVDISCARD_ALL;
    if (startValue > 0) {
        // 3003 at timescale 30000 becomes 9009 in a 1/90000 time base; the stream's own start time
        // is added because its time stamps count from there.
        d.start = av_rescale_q(startValue, AVRational{1, int(timescale)}, st->time_base);
        if (st->start_time != AV_NOPTS_VALUE)
            d.start += st->start_time;
        // Past the end the reader simply has nothing left.
        av_seek_frame(d.format, d.stream, d.start, AVSEEK_FLAG_BACKWARD);
    }
    reader = std::move(r);
    return kOK;
}

std::shared_ptr<PixelBuffer> AssetReader::CopyNextFrame()
{
    Impl& d = *this->d;
    if (d.cancelled)
        return nullptr;
    for (;;) {
        if (d.decodeNext() != 0)
            return nullptr;
        // In the stream's time base like start, so the two compare directly. A frame without a
        // time stamp is kept.
        const int64_t pts = d.frame->best_effort_timestamp;
        if (d.start == AV_NOPTS_VALUE || pts == AV_NOPTS_VALUE || pts >= d.start)
            break;
    }
    if (d.frame->decode_error_flags || (d.frame->flags & AV_FRAME_FLAG_CORRUPT))
        return nullptr;
    auto picture = std::make_shared<OwnedPicture>();
    picture->fourCC = d.target;
    picture->width = unsigned(d.frame->width);
    picture->height = unsigned(d.frame->height);
    picture->bytesPerRow = rowBytesOf(d.target, picture->width);
    const uint64_t total = uint64_t(picture->bytesPerRow) * picture->height;
    if (!total || total > (uint64_t(1) << 31))
        return nullptr;
    picture->baseAddress = static_cast<uint8_t*>(av_malloc(size_t(total)));
    if (!picture->baseAddress)
        return nullptr;
    picture->dataSize = size_t(total);
    const int err = d.packer.write(d.frame, d.target, picture->width, picture->height, picture->bytesPerRow,
                                   matrixOf(d.frame), picture->baseAddress);
    // The pixels are in the picture's own block by now, so the decoder's buffer can go back. If
    // packing failed, dropping the picture frees that block.
    av_frame_unref(d.frame);
    return err < 0 ? nullptr : picture;
}

// Looked at on entry to CopyNextFrame; the file and decoder stay open until the reader is
// destroyed, so Width and Height still answer.
void AssetReader::CancelReading() { d->cancelled = true; }

unsigned AssetReader::Width() const { return d->codec ? unsigned(d->codec->width) : 0; }
unsigned AssetReader::Height() const { return d->codec ? unsigned(d->codec->height) : 0; }

} // namespace VideoCodec
} // namespace Vyn
