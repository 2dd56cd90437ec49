/*
 * Encodes raw pictures and decodes compressed samples through libavcodec, one session class for
 * each direction, with results handed to the caller's callback. CompressionSession opens its
 * encoder at the first EncodeFrame, so properties have to be set before that; a picture is
 * unpacked into one shared frame, then coded either by parallel ProRes band encoders or by the
 * whole-frame encoder, whose packets drain passes on. DecompressionSession opens its decoder in
 * Create and turns one sample into one picture per call. Both keep a plain pointer to the caller's
 * Allocator, which must outlive the session and any block taken from it.
 */
#include "VideoCodecSession.h"

#include "VideoCodecTable.h"
#include "VideoPixelPacking.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace Vyn {
namespace VideoCodec {

namespace {

// Reverses the four bytes, because codec_tag keeps the first character in its lowest byte:
// 0x61766331 becomes 0x31637661.
uint32_t swapped(uint32_t c) { return (c >> 24) | ((c >> 8) & 0xff00) | ((c << 8) & 0xff0000) | (c << 24); }

// Maps the three FFmpeg errors that have a direct counterpart; for the rest the caller names the
// status, so the same error can read as a malfunction in one place and as bad data in another.
int32_t statusOf(int err, int32_t otherwise)
{
    if (err == AVERROR(ENOMEM))
        return kAllocationFailed;
    if (err == AVERROR_INVALIDDATA)
        return kBadData;
    if (err == AVERROR(EINVAL))
        return kParameterError;
    return otherwise;
}

// Time values end up in int fields of AVRational. Zero is refused as well, since the frame
// duration is used as a divisor.
bool fitsInt(int64_t v) { return v > 0 && v <= INT_MAX; }

// Runs when the last reference to a packet's buffer goes, so the allocator must still exist at
// that moment.
void freeToAllocator(void* opaque, uint8_t* data) { static_cast<Allocator*>(opaque)->Deallocate(data); }

// Compressed output in Allocator memory, padded and aligned as libavcodec asks.
int encodeBuffer(AVCodecContext* ctx, AVPacket* pkt, int /*flags*/)
{
    // open stores the allocator in ctx->opaque together with this callback; the two have to be set
    // as a pair.
    auto* allocator = static_cast<Allocator*>(ctx->opaque);
    if (pkt->size < 0)
        return AVERROR(EINVAL);
    const size_t total = size_t(pkt->size) + AV_INPUT_BUFFER_PADDING_SIZE;
    auto* mem = static_cast<uint8_t*>(allocator->Allocate(total));
    if (!mem)
        return AVERROR(ENOMEM);
    // Bitstream readers may run past the end of the data, so the padding has to be zero and not
    // leftover memory.
    std::memset(mem + pkt->size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    pkt->buf = av_buffer_create(mem, int(total), freeToAllocator, allocator, 0);
    if (!pkt->buf) {
        // A failed av_buffer_create has not taken the block over, so it is handed back here.
        allocator->Deallocate(mem);
        return AVERROR(ENOMEM);
    }
    pkt->data = mem;
    return 0;
}

// The conversion in EncodeFrame needs some matrix, so any value but the two tested means BT.709.
// open is stricter and leaves the stream untagged for a value it does not know.
Matrix matrixOfProperty(int value)
{
    if (value == kMatrixITU_R_601_4)
        return Matrix::BT601;
    if (value == kMatrixITU_R_2020)
        return Matrix::BT2020;
    return Matrix::BT709;
}

uint32_t readBE32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
unsigned readBE16(const uint8_t* p) { return (unsigned(p[0]) << 8) | p[1]; }
void writeBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
void writeBE16(uint8_t* p, unsigned v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// One coded ProRes band of a progressive frame: frame header, one picture of 8-byte header, the
// slice size table and the slices. Zero when the packet has another shape.
struct ProResBand {
    size_t header = 0; // frame atom size, 'icpf' and frame header
    unsigned slices = 0;
    const uint8_t* table = nullptr;
    const uint8_t* data = nullptr;
    size_t dataBytes = 0;
};

// Checks the size fields against the packet and against each other, so that encodeInBands can copy
// by these offsets without further tests. Any mismatch returns the empty band, recognised by
// slices being 0.
ProResBand parseProResBand(const uint8_t* p, size_t n, unsigned width, unsigned rows)
{
    ProResBand b;
    // 28 bytes hold the shortest layout accepted here, a header of 20 and a picture header of 8,
    // so the fixed offsets read below lie inside the packet.
    if (n < 28 || readBE32(p) != n || std::memcmp(p + 4, "icpf", 4) != 0)
        return b;
    // The stored size leaves out the 8 bytes of atom size and tag: a value of 148 puts the picture
    // at offset 156.
    const size_t header = 8 + size_t(readBE16(p + 8));
    if (header < 20 || header + 8 > n || readBE16(p + 16) != width || readBE16(p + 18) != rows)
        return b;
    const uint8_t* picture = p + header;
    // The upper five bits of the first byte are the picture header's own size; the picture size
    // that follows counts that header too.
    if ((picture[0] >> 3) != 8 || readBE32(picture + 1) != n - header)
        return b;
    const unsigned slices = readBE16(picture + 5);
    const size_t table = header + 8;
    // The table is checked to end inside the packet before its 2-byte entries are read.
    if (!slices || table + 2 * size_t(slices) > n)
        return b;
    size_t bytes = 0;
    for (unsigned i = 0; i < slices; ++i)
        bytes += readBE16(p + table + 2 * i);
    // The slices must end exactly where the packet does. With a header of 156 and slices of 100,
    // 120, 90 and 110 bytes, the table starts at 164 and takes 8, the data takes 420, and the
    // packet has to be 592 bytes long.
    if (table + 2 * size_t(slices) + bytes != n)
        return b;
    b.header = header;
    b.slices = slices;
    b.table = p + table;
    b.data = p + table + 2 * size_t(slices);
    b.dataBytes = bytes;
    return b;
}

} // namespace

struct CompressionSession::Impl {
    const CodecEntry* entry = nullptr;
    const AVCodec* codec = nullptr;
    AVCodecContext* ctx = nullptr;
    Allocator* allocator = nullptr;
    CompressionOutputCallback callback = nullptr;
    void* outputRef = nullptr;
    unsigned width = 0, height = 0;
    int64_t frameDuration = 0, timescale = 0;
    // Set by open; from then on SetProperty refuses changes.
    bool opened = false;
    // True when output is written into Allocator memory. It also decides how a sample's bytes are
    // kept alive: by the allocator's block during the callback, or by the sample's own block
    // reference.
    bool dr1 = false;
    bool perFrameTime = false; // DV counts in frames
    int fieldCount = 1, fieldDetail = kFieldFirstLineEarly;
    int primaries = 0, transfer = 0, matrix = 0;
    PixelPacker packer;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // The caller's reference for each frame given to the whole-frame encoder, by codec time stamp,
    // since a packet may come out in a later call than its frame went in. A second frame with the
    // same stamp replaces the first one's entry.
    std::map<int64_t, void*> frameRefs;

    // ProRes codes every macroblock row on its own (slices, quantisers and bit budgets are per
    // row), so a progressive frame is cut into bands of whole macroblock rows coded at the same
    // time by one-thread encoders of their own, and their slices are joined into one picture:
    // the bytes of one encoder coding the whole frame, on every core.
    struct Band {
        // One encoder with its own frame and packet, so that bands share no writable state while
        // they are coded. err is written by the worker and read after the threads have joined.
        AVCodecContext* ctx = nullptr;
        AVFrame* frame = nullptr;
        AVPacket* packet = nullptr;
        int y0 = 0, rows = 0, err = 0;
    };
    std::vector<Band> bands;
    // Counts the calling thread too, so one thread fewer is started.
    int workers = 0;
    std::vector<uint8_t> joined; // output when the session has no allocator

    ~Impl()
    {
        closeBands();
        avcodec_free_context(&ctx);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    // Clearing the vector matters as much as freeing: an empty bands is what makes EncodeFrame use
    // the whole-frame encoder.
    void closeBands()
    {
        for (Band& b : bands) {
            avcodec_free_context(&b.ctx);
            av_frame_free(&b.frame);
            av_packet_free(&b.packet);
        }
        bands.clear();
    }

    // Band encoders for a progressive ProRes session of more than one macroblock row: about eight
    // bands per worker, so that workers that finish early take the rest; as many workers as
    // FFmpeg gives its own threads (one more than the cores). None (the whole-frame encoder
    // alone) when that cannot be had.
    void openBands()
    {
        // An interlaced ProRes frame holds two pictures, while parseProResBand and the joining
        // code handle one.
        if (std::strcmp(entry->encoder, "prores_ks") != 0 || fieldCount != 1)
            return;
        const int mbRows = (ctx->height + 15) / 16;
        const int cores = av_cpu_count();
        if (mbRows < 2 || cores < 2)
            return;
        // On 4 cores, 1080 lines are 68 macroblock rows and 40 bands are wanted. Rounding up gives
        // 2 rows to a band, so 34 bands, shared by 5 workers.
        const int wanted = std::min(mbRows, 8 * (cores + 1));
        const int perBand = (mbRows + wanted - 1) / wanted;
        const int count = (mbRows + perBand - 1) / perBand;
        if (count < 2)
            return;
        workers = std::min(count, cores + 1);
        // The whole frame's bit budget per macroblock, which the encoder picks by frame size.
        int64_t bitsPerMb = 0;
        // Read back from the opened encoder and forced on the bands; left to themselves they would
        // choose by their own small height, and their slices would differ from those of a whole
        // frame.
        if (av_opt_get_int(ctx->priv_data, "bits_per_mb", 0, &bitsPerMb) < 0 || bitsPerMb <= 0)
            return;
        bands.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            Band& b = bands[size_t(i)];
            b.y0 = i * perBand * 16;
            b.rows = std::min(perBand * 16, ctx->height - b.y0);
            b.ctx = avcodec_alloc_context3(codec);
            b.frame = av_frame_alloc();
            b.packet = av_packet_alloc();
            if (!b.ctx || !b.frame || !b.packet) {
                // One band that cannot be set up gives up all of them, because a frame can only be
                // joined from a full set.
                closeBands();
                return;
            }
            // These settings mirror the whole-frame encoder's. A setting added in open that
            // changes the bitstream has to be added here too, or joined frames would differ from
            // those coded whole.
            AVCodecContext* c = b.ctx;
            c->width = ctx->width;
            c->height = b.rows;
            c->pix_fmt = ctx->pix_fmt;
            c->time_base = ctx->time_base;
            c->framerate = ctx->framerate;
            c->codec_tag = ctx->codec_tag;
            c->max_b_frames = 0;
            c->thread_count = 1;
            c->field_order = ctx->field_order;
            c->flags = ctx->flags;
            c->color_primaries = ctx->color_primaries;
            c->color_trc = ctx->color_trc;
            c->colorspace = ctx->colorspace;
            c->color_range = ctx->color_range;
            AVDictionary* options = nullptr;
            if (entry->profile)
                av_dict_set(&options, "profile", entry->profile, 0);
            av_dict_set_int(&options, "bits_per_mb", bitsPerMb, 0);
            const int err = avcodec_open2(c, codec, &options);
            av_dict_free(&options);
            if (err < 0) {
                closeBands();
                return;
            }
        }
    }

    // Runs on several threads at once: it writes to its own band and only reads the whole picture,
    // which must stay unchanged until the workers have joined.
    static void encodeBand(Band& b, const AVFrame* whole)
    {
        av_frame_unref(b.frame);
        b.frame->format = whole->format;
        b.frame->width = whole->width;
        b.frame->height = b.rows;
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(whole->format));
        for (int p = 0; p < AV_NUM_DATA_POINTERS && whole->data[p]; ++p) {
            const int shift = (p == 1 || p == 2) && desc ? desc->log2_chroma_h : 0;
            b.frame->data[p] = whole->data[p] + ptrdiff_t(b.y0 >> shift) * whole->linesize[p];
            b.frame->linesize[p] = whole->linesize[p];
        }
        // The bands reference the unpacked picture; nothing is copied.
        for (int i = 0; i < AV_NUM_DATA_POINTERS && whole->buf[i]; ++i) {
            // Without counted references avcodec_send_frame would have to copy the pixels, as it
            // cannot otherwise tell how long they live.
            b.frame->buf[i] = av_buffer_ref(whole->buf[i]);
            if (!b.frame->buf[i]) {
                b.err = AVERROR(ENOMEM);
                return;
            }
        }
        b.frame->pts = whole->pts;
        b.frame->pkt_duration = whole->pkt_duration;
        b.frame->color_primaries = whole->color_primaries;
        b.frame->color_trc = whole->color_trc;
        b.frame->colorspace = whole->colorspace;
        b.frame->color_range = whole->color_range;
        // Releases a packet left over when the previous frame's joining was given up before its
        // packets were dropped.
        av_packet_unref(b.packet);
        b.err = avcodec_send_frame(b.ctx, b.frame);
        av_frame_unref(b.frame);
        // The packet is expected straight after its frame. An encoder asking for more input gives
        // a negative code here, which encodeInBands treats as a failed band.
        if (b.err >= 0)
            b.err = avcodec_receive_packet(b.ctx, b.packet);
    }

    // Codes the unpacked frame in bands and hands the joined frame to the callback; false (and
    // nothing handed on) when a band failed or came out in another shape, for the whole-frame
    // encoder to take over.
    bool encodeInBands(const AVFrame* whole, void* frameRef, int32_t* status)
    {
        {
            // Workers draw band numbers from this counter, so a band is coded once and a quick
            // worker takes more of them. The lambda refers to it by reference, so the joins have
            // to come before the end of this scope.
            std::atomic<size_t> next{0};
            auto work = [&] {
                for (size_t i; (i = next.fetch_add(1)) < bands.size();)
                    encodeBand(bands[i], whole);
            };
            std::vector<std::thread> helpers;
            helpers.reserve(size_t(workers));
            try {
                for (int i = 1; i < workers; ++i)
                    helpers.emplace_back(work);
            } catch (const std::system_error&) {
                // Fewer helpers; the bands are shared out among those there are.
            }
            // The calling thread works as well, so the bands get coded even when no helper could
            // be started.
            work();
            for (std::thread& t : helpers)
                t.join();
        }
        std::vector<ProResBand> parsed(bands.size());
        size_t slices = 0, dataBytes = 0;
        for (size_t i = 0; i < bands.size(); ++i) {
            const Band& b = bands[i];
            // Nothing has reached the callback yet, so returning false lets EncodeFrame code the
            // same picture whole without the caller seeing it twice.
            if (b.err < 0)
                return false;
            parsed[i] = parseProResBand(b.packet->data, size_t(b.packet->size), unsigned(ctx->width), unsigned(b.rows));
            if (!parsed[i].slices)
                return false;
            slices += parsed[i].slices;
            dataBytes += parsed[i].dataBytes;
        }
        const size_t header = parsed[0].header;
        // One header and one picture header remain, whatever the number of bands. Two bands of 592
        // bytes with a header of 156, 4 slices and 420 data bytes each join to 156 + 8 + 16 + 840
        // = 1020 bytes.
        const size_t total = header + 8 + 2 * slices + dataBytes;
        // The picture header stores the slice count in 16 bits, and the total is kept within a
        // signed 32-bit size.
        if (slices > 0xFFFF || total > 0x7FFFFFFF)
            return false;
        uint8_t* out = nullptr;
        if (dr1) {
            out = static_cast<uint8_t*>(allocator->Allocate(total + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!out) {
                *status = kAllocationFailed;
                callback(outputRef, frameRef, kAllocationFailed, nullptr);
                // True despite the failure: the callback has had its answer for this frame, so the
                // whole-frame encoder must not code it again.
                return true;
            }
            std::memset(out + total, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        } else {
            try {
                joined.resize(total);
            } catch (const std::bad_alloc&) {
                *status = kAllocationFailed;
                callback(outputRef, frameRef, kAllocationFailed, nullptr);
                return true;
            }
            out = joined.data();
        }
        const uint8_t* first = bands[0].packet->data;
        // The first band supplies the frame header and picture header. Of these, the fields that
        // depend on the height or the amount of data are then overwritten, at the offsets
        // parseProResBand reads: total size, height, picture size and slice count.
        std::memcpy(out, first, header + 8);
        writeBE32(out, uint32_t(total));
        writeBE16(out + 18, unsigned(ctx->height));
        writeBE32(out + header + 1, uint32_t(total - header));
        writeBE16(out + header + 5, unsigned(slices));
        // The size tables of all bands come first and the slice data after them, both from top to
        // bottom, so the two write positions advance separately.
        uint8_t* table = out + header + 8;
        uint8_t* data = table + 2 * slices;
        for (const ProResBand& b : parsed) {
            std::memcpy(table, b.table, 2 * size_t(b.slices));
            table += 2 * size_t(b.slices);
            std::memcpy(data, b.data, b.dataBytes);
            data += b.dataBytes;
        }
        const AVPacket* pkt = bands[0].packet;
        EncodedSample sample;
        sample.data = out;
        sample.size = total;
        sample.pts = perFrameTime ? pkt->pts * frameDuration : pkt->pts;
        sample.duration = perFrameTime ? pkt->duration * frameDuration : pkt->duration;
        // A packet without a duration gets the session's nominal frame duration.
        if (!sample.duration)
            sample.duration = frameDuration;
        // ProRes frames are coded without reference to others, so each one is a key frame.
        sample.keyFrame = true;
        sample.fromAllocator = dr1;
        if (!dr1) {
            // The buffer moves into a shared block, so the bytes stay valid for as long as the
            // receiver keeps sample.block. The next frame starts from an empty buffer.
            auto held = std::make_shared<std::vector<uint8_t>>(std::move(joined));
            joined.clear();
            sample.data = held->data();
            sample.block = held;
        }
        for (Band& b : bands)
            av_packet_unref(b.packet);
        callback(outputRef, frameRef, kOK, &sample);
        // The block goes back once the callback returns; the session does not keep the bytes alive
        // beyond that.
        if (dr1)
            allocator->Deallocate(out);
        *status = kOK;
        return true;
    }

    // Called from the first EncodeFrame and not from Create, so that the properties set in between
    // reach the encoder.
    int open()
    {
        // A codec with a fixed raster overrides the size given to Create.
        ctx->width = int(entry->width ? entry->width : width);
        ctx->height = int(entry->height ? entry->height : height);
        ctx->pix_fmt = av_get_pix_fmt(entry->encodeFormat);
        perFrameTime = entry->rateNum != 0;
        if (perFrameTime) {
            // One tick is one frame here: at 30000/1001 the time base is 1001/30000 and time
            // stamps count 0, 1, 2. EncodeFrame and drain convert from and to the caller's scale.
            ctx->time_base = AVRational{entry->rateDen, entry->rateNum};
            ctx->framerate = AVRational{entry->rateNum, entry->rateDen};
        } else {
            ctx->time_base = AVRational{1, int(timescale)};
            // Reduces the fraction to its lowest terms: a timescale of 60000 with a duration of
            // 2002 gives 30000/1001.
            av_reduce(&ctx->framerate.num, &ctx->framerate.den, timescale, frameDuration, INT_MAX);
        }
        ctx->codec_tag = swapped(entry->fourCC);
        ctx->max_b_frames = 0;
        ctx->thread_type = FF_THREAD_SLICE;
        // libx265 holds frames back when it runs frame threads.
        if (std::strcmp(entry->encoder, "libx265") != 0)
            ctx->thread_count = 0;
        // Any detail other than kFieldFirstLineLate means top field first. EncodeFrame sets
        // top_field_first by the same test, and the two have to agree.
        if (fieldCount == 2) {
            ctx->field_order = fieldDetail == kFieldFirstLineLate ? AV_FIELD_BB : AV_FIELD_TT;
            ctx->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
        } else {
            ctx->field_order = AV_FIELD_PROGRESSIVE;
        }
        // A primaries, transfer or matrix value not listed in these tests leaves the context's
        // field unspecified, so the stream carries no tag for it.
        if (primaries == kPrimariesSMPTE_C)
            ctx->color_primaries = AVCOL_PRI_SMPTE170M;
        else if (primaries == kPrimariesITU_R_709_2)
            ctx->color_primaries = AVCOL_PRI_BT709;
        else if (primaries == kPrimariesITU_R_2020)
            ctx->color_primaries = AVCOL_PRI_BT2020;
        if (transfer == kTransferITU_R_709_2)
            ctx->color_trc = AVCOL_TRC_BT709;
        if (matrix == kMatrixITU_R_601_4)
            ctx->colorspace = AVCOL_SPC_SMPTE170M;
        else if (matrix == kMatrixITU_R_709_2)
            ctx->colorspace = AVCOL_SPC_BT709;
        else if (matrix == kMatrixITU_R_2020)
            ctx->colorspace = AVCOL_SPC_BT2020_NCL;
        ctx->color_range = std::strcmp(entry->encodeFormat, "yuvj422p") == 0 ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
        // Needs both an allocator and an encoder able to write into foreign buffers; otherwise the
        // encoder's own packets are passed on by reference.
        dr1 = allocator && (codec->capabilities & AV_CODEC_CAP_DR1);
        if (dr1) {
            ctx->opaque = allocator;
            ctx->get_encode_buffer = encodeBuffer;
        }
        AVDictionary* options = nullptr;
        if (entry->profile)
            av_dict_set(&options, "profile", entry->profile, 0);
        // This tuning turns off lookahead and frame reordering, so that a frame's packet can come
        // out in the same EncodeFrame call.
        if (std::strcmp(entry->encoder, "libx264") == 0 || std::strcmp(entry->encoder, "libx265") == 0)
            av_dict_set(&options, "tune", "zerolatency", 0);
        // The encoders' closing statistics stay out of the log; warnings and errors still come.
        if (std::strcmp(entry->encoder, "libx265") == 0)
            av_dict_set(&options, "x265-params", "log-level=warning", 0);
        if (std::strcmp(entry->encoder, "libx264") == 0)
            av_dict_set(&options, "x264-params", "log=1", 0);
        const int err = avcodec_open2(ctx, codec, &options);
        av_dict_free(&options);
        if (err < 0)
            return err;
        opened = true;
        // Comes after the encoder is open because it copies the context's settings and reads the
        // chosen bit budget. When it makes no bands that is no error: the whole-frame encoder is
        // ready by then.
        openBands();
        return 0;
    }

    // Hands every packet the encoder has ready to the callback.
    int32_t drain(void* frameRef)
    {
        // Ends normally either when the encoder wants more input or, after CompleteFrames, when it
        // is empty.
        for (;;) {
            const int err = avcodec_receive_packet(ctx, packet);
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
                return kOK;
            if (err < 0) {
                const int32_t status = statusOf(err, kEncoderMalfunction);
                // A failure is both reported through the callback and returned.
                callback(outputRef, frameRef, status, nullptr);
                return status;
            }
            EncodedSample sample;
            sample.data = packet->data;
            sample.size = size_t(packet->size);
            sample.pts = perFrameTime ? packet->pts * frameDuration : packet->pts;
            sample.duration = perFrameTime ? packet->duration * frameDuration : packet->duration;
            if (!sample.duration)
                sample.duration = frameDuration;
            sample.keyFrame = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            sample.fromAllocator = dr1;
            if (!dr1) {
                // The clone is a second reference to the packet's data, which outlives the unref
                // below and is freed with the last copy of sample.block.
                AVPacket* held = av_packet_clone(packet);
                if (!held) {
                    av_packet_unref(packet);
                    callback(outputRef, frameRef, kAllocationFailed, nullptr);
                    return kAllocationFailed;
                }
                sample.data = held->data;
                sample.block = std::shared_ptr<void>(held, [](void* p) {
                    auto* pkt = static_cast<AVPacket*>(p);
                    av_packet_free(&pkt);
                });
            }
            void* ref = frameRef;
            // The packet may belong to an earlier frame than the one just sent, so its reference
            // is looked up by time stamp; frameRef serves when there is no entry.
            auto it = frameRefs.find(packet->pts);
            if (it != frameRefs.end()) {
                ref = it->second;
                // Drops older entries along with the match: with 10, 20 and 30 waiting, a packet
                // stamped 20 removes 10 and 20. This relies on packets coming in time stamp order,
                // which is why B-frames stay off in open.
                frameRefs.erase(frameRefs.begin(), std::next(it));
            }
            callback(outputRef, ref, kOK, &sample);
            av_packet_unref(packet);
        }
    }
};

CompressionSession::CompressionSession() : d(new Impl) {}
CompressionSession::~CompressionSession() = default;

// Checks the request and finds the encoder without opening it. Where the codec has a fixed rate,
// the requested one must lie within 0.01 frames per second: against 30000/1001, 2997/100 passes
// and 30/1 is refused.
int32_t CompressionSession::Create(unsigned width, unsigned height, uint32_t codec, int64_t frameDuration,
                                   int64_t timescale, Allocator* allocator, CompressionOutputCallback callback,
                                   void* outputRef, std::unique_ptr<CompressionSession>& session)
{
    session.reset();
    if (!callback || !width || !height || width > 16384 || height > 16384 || !fitsInt(timescale)
        || !fitsInt(frameDuration))
        return kParameterError;
    // An entry may have no encoder, in which case the codec can be decoded at most.
    const CodecEntry* entry = FindCodec(codec);
    if (!entry || !entry->encoder)
        return kEncoderNotFound;
    const AVCodec* c = avcodec_find_encoder_by_name(entry->encoder);
    if (!c)
        return kEncoderNotFound;
    // DV has one rate per raster.
    if (entry->rateNum
        && std::fabs(double(timescale) / double(frameDuration) - double(entry->rateNum) / entry->rateDen) >= 0.01)
        return kUnsupportedDataFormat;
    // Owns the half-built session until the end, so a failed allocation frees the rest and the
    // caller's pointer stays null.
    std::unique_ptr<CompressionSession> s(new CompressionSession);
    Impl& d = *s->d;
    d.entry = entry;
    d.codec = c;
    d.ctx = avcodec_alloc_context3(c);
    d.frame = av_frame_alloc();
    d.packet = av_packet_alloc();
    if (!d.ctx || !d.frame || !d.packet)
        return kAllocationFailed;
    d.allocator = allocator;
    d.callback = callback;
    d.outputRef = outputRef;
    d.width = width;
    d.height = height;
    d.frameDuration = frameDuration;
    d.timescale = timescale;
    session = std::move(s);
    return kOK;
}

// Stores the value for open to apply. The field count is the one value checked, as the code
// distinguishes just one field and two.
int32_t CompressionSession::SetProperty(Property key, int value)
{
    if (!d->ctx)
        return kInvalidSession;
    // The encoder has taken its settings over by now, and a later change would not reach it or the
    // bands.
    if (d->opened)
        return kPropertyNotSupported;
    switch (key) {
    case Property::FieldCount:
        if (value != 1 && value != 2)
            return kParameterError;
        d->fieldCount = value;
        return kOK;
    case Property::FieldDetail: d->fieldDetail = value; return kOK;
    case Property::ColorPrimaries: d->primaries = value; return kOK;
    case Property::TransferFunction: d->transfer = value; return kOK;
    case Property::YCbCrMatrix: d->matrix = value; return kOK;
    }
    return kPropertyNotSupported;
}

// Unpacks, codes and delivers one picture in the calling thread. Errors found before coding, such
// as a bad argument or a layout that cannot be unpacked, are returned without a callback; errors
// met in drain go to both.
int32_t CompressionSession::EncodeFrame(const uint8_t* pixels, uint32_t fourCC, unsigned width, unsigned height,
                                        size_t rowBytes, int64_t pts, int64_t duration, void* frameRef,
                                        bool* asynchronous)
{
    // Callbacks run on the calling thread, inside this call or CompleteFrames, so nothing is left
    // to arrive from another thread.
    if (asynchronous)
        *asynchronous = false;
    if (!d->ctx)
        return kInvalidSession;
    if (!pixels || !width || !height || !rowBytes)
        return kParameterError;
    if (!d->opened) {
        const int err = d->open();
        if (err < 0)
            return statusOf(err, kEncoderMalfunction);
    }
    // 486-line NTSC pictures lose 4 lines above and 2 below the 480 that DV codes (field order kept).
    if (d->entry->height == 480 && height == 486) {
        pixels += 4 * rowBytes;
        height = 480;
    }
    // Releases the previous picture's buffers first; format and size are then set anew because
    // unref resets them.
    av_frame_unref(d->frame);
    d->frame->format = d->ctx->pix_fmt;
    d->frame->width = d->ctx->width;
    d->frame->height = d->ctx->height;
    int err = d->packer.read(pixels, fourCC, width, height, rowBytes, matrixOfProperty(d->matrix), d->frame);
    if (err < 0)
        return err == AVERROR_PATCHWELCOME ? kUnsupportedDataFormat : statusOf(err, kParameterError);
    // With a frame duration of 1001, a pts of 2002 becomes frame 2 and comes out as 2002 again. A
    // pts of 2500 also becomes frame 2 and comes out as 2002, because the division drops the
    // remainder.
    const int64_t codecPts = d->perFrameTime ? pts / d->frameDuration : pts;
    d->frame->pts = codecPts;
    d->frame->pkt_duration = d->perFrameTime ? 1 : duration;
    d->frame->color_primaries = d->ctx->color_primaries;
    d->frame->color_trc = d->ctx->color_trc;
    d->frame->colorspace = d->ctx->colorspace;
    d->frame->color_range = d->ctx->color_range;
    if (d->fieldCount == 2) {
        d->frame->interlaced_frame = 1;
        d->frame->top_field_first = d->fieldDetail == kFieldFirstLineLate ? 0 : 1;
    }
    if (!d->bands.empty()) {
        int32_t status = kOK;
        // False means that nothing was delivered and the unpacked frame is still intact, so the
        // code below sends it to the whole-frame encoder.
        const bool done = d->encodeInBands(d->frame, frameRef, &status);
        if (done) {
            av_frame_unref(d->frame);
            return status;
        }
    }
    // Entered before sending so that drain finds it, and taken out again if the encoder refuses
    // the frame.
    d->frameRefs[codecPts] = frameRef;
    err = avcodec_send_frame(d->ctx, d->frame);
    av_frame_unref(d->frame);
    if (err < 0) {
        d->frameRefs.erase(codecPts);
        return statusOf(err, kEncoderMalfunction);
    }
    return d->drain(frameRef);
}

// Ends the whole-frame encoder's input and delivers what it still holds. The bands need no such
// step, since encodeInBands collects their packets within the same call. A session that was never
// opened has nothing to finish.
int32_t CompressionSession::CompleteFrames()
{
    if (!d->ctx)
        return kInvalidSession;
    if (!d->opened)
        return kOK;
    const int err = avcodec_send_frame(d->ctx, nullptr);
    // AVERROR_EOF means that the end was already signalled, so a repeated call is no error.
    if (err < 0 && err != AVERROR_EOF)
        return statusOf(err, kEncoderMalfunction);
    // There is no current frame, so a packet gets its reference from frameRefs, or null if it has
    // none there.
    return d->drain(nullptr);
}

// From here on a null context makes the other calls return kInvalidSession. References of frames
// still inside the encoder are dropped without a callback. The codec entry stays, so EncoderName
// keeps answering.
void CompressionSession::Invalidate()
{
    d->closeBands();
    avcodec_free_context(&d->ctx);
    d->opened = false;
    d->frameRefs.clear();
}

const char* CompressionSession::EncoderName() const { return d->entry ? d->entry->encoder : ""; }

// Tests the codec's capability and not dr1, so the answer is the same before the first frame has
// opened the encoder.
bool CompressionSession::DirectRendering() const
{
    return d->allocator && d->codec && (d->codec->capabilities & AV_CODEC_CAP_DR1);
}

namespace {

// A decoded picture that gives its block back to where it came from. The allocator is a plain
// pointer, so it has to outlive the last picture that anyone still holds.
class AllocatedPicture final : public PixelBuffer {
public:
    ~AllocatedPicture() override
    {
        if (!baseAddress)
            return;
        if (allocator)
            allocator->Deallocate(baseAddress);
        else
            av_free(baseAddress);
    }
    Allocator* allocator = nullptr;
};

// The layout's own row size before the session's alignment is applied in Create, or 0 when it has
// none. A v210 row of 1280 pixels needs 27 groups of 48 pixels, so 3456 bytes.
size_t naturalRow(uint32_t fourCC, unsigned width)
{
    if (fourCC == FourCC("v210"))
        return (size_t(width) + 47) / 48 * 128;
    if (fourCC == FourCC("r210"))
        return (size_t(width) + 63) / 64 * 256;
    if (fourCC == FourCC("R10k"))
        return size_t(width) * 4;
    const int format = SwscaleFormatOf(fourCC);
    if (format < 0)
        return 0;
    const int row = av_image_get_linesize(AVPixelFormat(format), int(width), 0);
    return row > 0 ? size_t(row) : 0;
}

bool startsWithStartCode(const uint8_t* p, size_t n)
{
    return (n >= 3 && p[0] == 0 && p[1] == 0 && p[2] == 1) || (n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1);
}

// 4-byte length-prefixed units that cover the frame exactly, rewritten with start codes.
bool lengthPrefixedToAnnexB(const uint8_t* p, size_t n, std::vector<uint8_t>& out)
{
    // A unit stored as 00 00 00 05 and five bytes becomes 00 00 00 01 and the same five bytes, so
    // the total size does not change.
    out.clear();
    size_t at = 0;
    while (at < n) {
        if (n - at < 4)
            return false;
        const uint64_t len = (uint64_t(p[at]) << 24) | (uint64_t(p[at + 1]) << 16) | (uint64_t(p[at + 2]) << 8) | p[at + 3];
        at += 4;
        // An empty unit, or one reaching past the end, shows that the sample is not in this form.
        // On false the caller ignores the partly filled output and uses the original bytes.
        if (len == 0 || len > n - at)
            return false;
        static const uint8_t kStart[4] = {0, 0, 0, 1};
        out.insert(out.end(), kStart, kStart + 4);
        out.insert(out.end(), p + at, p + at + len);
        at += size_t(len);
    }
    return !out.empty();
}

} // namespace

struct DecompressionSession::Impl {
    DecompressionSettings settings;
    const CodecEntry* entry = nullptr;
    AVCodecContext* ctx = nullptr;
    Allocator* allocator = nullptr;
    DecompressionOutputCallback callback = nullptr;
    void* outputRef = nullptr;
    // True for avc1 and hvc1 opened without a configuration record; DecodeFrame then looks for
    // length prefixes to turn into start codes. With a record, samples go in as stored.
    bool annexBCodec = false;
    size_t bytesPerRow = 0;
    PixelPacker packer;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Kept between calls so that rewriting a sample can reuse the memory of the last one.
    std::vector<uint8_t> scratch;

    ~Impl()
    {
        avcodec_free_context(&ctx);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    Matrix matrixOf(const AVFrame* f) const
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
        // Untagged pictures go by height: 1080 lines are taken as BT.709, 576 as BT.601.
        default: return f->height >= 720 ? Matrix::BT709 : Matrix::BT601;
        }
    }

    // DecodeFrame calls this and then returns the same status, so a caller hears of a failure
    // twice and should act on one of them.
    void fail(void* frameRef, int32_t status, int64_t pts, int64_t duration)
    {
        callback(outputRef, frameRef, status, nullptr, pts, duration);
    }
};

DecompressionSession::DecompressionSession() : d(new Impl) {}
DecompressionSession::~DecompressionSession() = default;

// Unlike the encoder, the decoder is opened right here, so an unusable record shows up as this
// call's status. The session pointer is filled in at the very end.
int32_t DecompressionSession::Create(const DecompressionSettings& settings, Allocator* pictureAllocator,
                                     DecompressionOutputCallback callback, void* outputRef,
                                     std::unique_ptr<DecompressionSession>& session)
{
    session.reset();
    if (!callback || !settings.width || !settings.height || settings.width > 16384 || settings.height > 16384
        || !settings.targetWidth || !settings.targetHeight || settings.targetWidth > 16384
        || settings.targetHeight > 16384)
        return kParameterError;
    if (!IsKnownPixelLayout(settings.targetFourCC))
        return kUnsupportedDataFormat;
    const CodecEntry* entry = FindCodec(settings.codec);
    if (!entry || !entry->decoder)
        return kDecoderNotFound;
    const AVCodec* codec = avcodec_find_decoder_by_name(entry->decoder);
    if (!codec)
        return kDecoderNotFound;
    std::unique_ptr<DecompressionSession> s(new DecompressionSession);
    Impl& d = *s->d;
    d.settings = settings;
    // The record belongs to the caller and is copied into the decoder below, so the stored
    // settings must not keep a pointer that may dangle.
    d.settings.config = nullptr;
    d.settings.configSize = 0;
    d.entry = entry;
    d.allocator = pictureAllocator;
    d.callback = callback;
    d.outputRef = outputRef;
    d.annexBCodec = entry->fourCC == FourCC("avc1") || entry->fourCC == FourCC("hvc1");
    d.ctx = avcodec_alloc_context3(codec);
    d.frame = av_frame_alloc();
    d.packet = av_packet_alloc();
    if (!d.ctx || !d.frame || !d.packet)
        return kAllocationFailed;
    d.ctx->width = int(settings.width);
    d.ctx->height = int(settings.height);
    d.ctx->codec_tag = swapped(entry->fourCC);
    d.ctx->thread_type = FF_THREAD_SLICE;
    d.ctx->thread_count = 0;
    // Makes the decoder return an error for damage it detects instead of carrying on with the
    // picture.
    d.ctx->err_recognition |= AV_EF_EXPLODE;
    // A frame may not declare a picture much larger than the session's.
    d.ctx->max_pixels = int64_t(settings.width) * settings.height * 2;
    if (entry->fourCC == FourCC("2vuy"))
        d.ctx->pix_fmt = AV_PIX_FMT_UYVY422;
    if (settings.config && settings.configSize) {
        // The limit of 1 MiB also keeps the size well within the int that extradata_size is.
        if (settings.configSize > (1u << 20))
            return kParameterError;
        // Has to come from FFmpeg's allocator, because avcodec_free_context frees it, and needs
        // zeroed padding, because parsers may read past the end.
        d.ctx->extradata = static_cast<uint8_t*>(av_mallocz(settings.configSize + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!d.ctx->extradata)
            return kAllocationFailed;
        std::memcpy(d.ctx->extradata, settings.config, settings.configSize);
        d.ctx->extradata_size = int(settings.configSize);
        d.annexBCodec = false;
    }
    AVDictionary* options = nullptr;
    // Tells the decoder the row size of the incoming samples when the caller states one, as rows
    // may be padded differently from the layout's usual size.
    if (entry->fourCC == FourCC("v210") && settings.rowBytes)
        av_dict_set_int(&options, "custom_stride", int64_t(settings.rowBytes), 0);
    const int err = avcodec_open2(d.ctx, codec, &options);
    av_dict_free(&options);
    if (err < 0)
        return statusOf(err, kDecoderMalfunction);
    const size_t natural = naturalRow(settings.targetFourCC, settings.targetWidth);
    size_t align = settings.rowAlignment ? settings.rowAlignment : 16;
    // Rounds to the caller's alignment and then to 16 bytes, so a small alignment still gives
    // 16-byte rows: an R10k row of 1917 pixels is 7668 bytes, 7672 after an alignment of 8 and
    // 7680 in the end.
    d.bytesPerRow = (natural + align - 1) / align * align;
    d.bytesPerRow = (d.bytesPerRow + 15) / 16 * 16;
    session = std::move(s);
    return kOK;
}

// One sample in, one picture out. On an open session each call makes exactly one callback before
// it returns, with either the picture or a failure status; on an invalidated one there is none.
int32_t DecompressionSession::DecodeFrame(const uint8_t* data, size_t size, int64_t pts, int64_t duration,
                                          void* frameRef)
{
    Impl& d = *this->d;
    if (!d.ctx)
        return kInvalidSession;
    // The upper bound leaves room for the padding within the int size that av_new_packet takes.
    if (!data || !size || size > size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE) {
        d.fail(frameRef, kParameterError, pts, duration);
        return kParameterError;
    }
    const uint8_t* bytes = data;
    size_t length = size;
    // The order of the tests matters: rewriting is tried last, and if it fails the sample goes in
    // unchanged.
    if (d.annexBCodec && !startsWithStartCode(data, size) && lengthPrefixedToAnnexB(data, size, d.scratch)) {
        bytes = d.scratch.data();
        length = d.scratch.size();
    }
    // Decoders read past the end of their input: the packet gets its own padded copy.
    if (av_new_packet(d.packet, int(length)) < 0) {
        d.fail(frameRef, kAllocationFailed, pts, duration);
        return kAllocationFailed;
    }
    std::memcpy(d.packet->data, bytes, length);
    d.packet->pts = pts;
    d.packet->duration = duration;
    // In an intra codec every sample stands alone, so it is flagged as a key frame; for the others
    // no claim is made.
    d.packet->flags = d.entry->intra ? AV_PKT_FLAG_KEY : 0;
    int err = avcodec_send_packet(d.ctx, d.packet);
    if (err == AVERROR(EAGAIN)) {
        // A picture the decoder still holds is dropped first.
        av_frame_unref(d.frame);
        avcodec_receive_frame(d.ctx, d.frame);
        av_frame_unref(d.frame);
        err = avcodec_send_packet(d.ctx, d.packet);
    }
    av_packet_unref(d.packet);
    if (err < 0) {
        const int32_t status = statusOf(err, kBadData);
        d.fail(frameRef, status, pts, duration);
        return status;
    }
    av_frame_unref(d.frame);
    err = avcodec_receive_frame(d.ctx, d.frame);
    if (err < 0) {
        // Wanting more input means that the sample was taken but gave no picture. This call must
        // answer for its own sample, so that counts as bad data.
        const int32_t status = err == AVERROR(EAGAIN) ? kBadData : statusOf(err, kDecoderMalfunction);
        d.fail(frameRef, status, pts, duration);
        return status;
    }
    // A picture in which the decoder patched over damage is refused and not delivered as good.
    if (d.frame->decode_error_flags || (d.frame->flags & AV_FRAME_FLAG_CORRUPT)) {
        av_frame_unref(d.frame);
        d.fail(frameRef, kBadData, pts, duration);
        return kBadData;
    }
    auto picture = std::make_shared<AllocatedPicture>();
    const uint64_t total = uint64_t(d.bytesPerRow) * d.settings.targetHeight;
    if (total > (uint64_t(1) << 31)) {
        d.fail(frameRef, kParameterError, pts, duration);
        return kParameterError;
    }
    // Set before the block is allocated, so that the destructor returns it to the right place if a
    // later step fails.
    picture->allocator = d.allocator;
    picture->baseAddress = static_cast<uint8_t*>(d.allocator ? d.allocator->Allocate(size_t(total))
                                                             : av_malloc(size_t(total)));
    if (!picture->baseAddress) {
        av_frame_unref(d.frame);
        d.fail(frameRef, kAllocationFailed, pts, duration);
        return kAllocationFailed;
    }
    picture->bytesPerRow = d.bytesPerRow;
    picture->dataSize = size_t(total);
    picture->fourCC = d.settings.targetFourCC;
    picture->width = d.settings.targetWidth;
    picture->height = d.settings.targetHeight;
    err = d.packer.write(d.frame, picture->fourCC, picture->width, picture->height, picture->bytesPerRow,
                         d.matrixOf(d.frame), picture->baseAddress);
    // The picture has its own copy of the pixels, so the decoder gets its buffer back before the
    // callback runs.
    av_frame_unref(d.frame);
    if (err < 0) {
        d.fail(frameRef, kDecoderMalfunction, pts, duration);
        return kDecoderMalfunction;
    }
    d.callback(d.outputRef, frameRef, kOK, picture, pts, duration);
    return kOK;
}

// Later calls to DecodeFrame return kInvalidSession. Pictures already delivered own their blocks
// and stay usable as long as the allocator exists.
void DecompressionSession::Invalidate() { avcodec_free_context(&d->ctx); }

} // namespace VideoCodec
} // namespace Vyn
