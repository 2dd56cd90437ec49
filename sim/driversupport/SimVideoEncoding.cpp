/*
 * Draws the media generator's pictures, runs them through a libavcodec video encoder and collects
 * the packets in memory. encodeGeneratorPictures alternates between sending one picture and
 * draining what is ready, then flushes the encoder and drains the rest. splitUnits stands apart
 * from that path and cuts a finished Annex B buffer into units.
 */
#include "SimVideoEncoding.h"

#include "SimMediaGenerator.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace simencoding {

namespace {

constexpr uint32_t k2vuy = 0x32767579;

// The generator's picture as 4:2:0 planes (chroma of the even rows).
void fillPicture(AVFrame* f, int w, int h, uint64_t n)
{
    std::vector<uint8_t> uyvy(size_t(w) * 2 * size_t(h));
    simmedia::drawFrame(uyvy.data(), uyvy.size(), k2vuy, uint32_t(w), uint32_t(h), size_t(w) * 2, n);
    for (int y = 0; y < h; ++y) {
        // Four bytes carry two pixels as U, Y, V, Y: pixels 2 and 3 take luma from bytes 5 and 7
        // and share chroma bytes 4 and 6. linesize can exceed the plane's width, so target rows
        // are addressed through it.
        const uint8_t* row = &uyvy[size_t(y) * size_t(w) * 2];
        for (int x = 0; x < w; ++x)
            f->data[0][y * f->linesize[0] + x] = row[x * 2 + 1];
        if (y % 2 == 0)
            for (int x = 0; x < w / 2; ++x) {
                f->data[1][y / 2 * f->linesize[1] + x] = row[x * 4];
                f->data[2][y / 2 * f->linesize[2] + x] = row[x * 4 + 2];
            }
    }
}

} // namespace

bool drainPackets(AVCodecContext* c, AVPacket* p, std::vector<std::vector<uint8_t>>& packets, std::vector<int64_t>* pts)
{
    for (;;) {
        const int r = avcodec_receive_packet(c, p);
        // Needing more input and being fully flushed both end a drain normally.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return false;
        packets.emplace_back(p->data, p->data + p->size);
        if (pts)
            pts->push_back(p->pts);
        av_packet_unref(p);
    }
}

void splitUnits(const uint8_t* p, size_t n, std::vector<std::vector<uint8_t>>& out)
{
    size_t i = 0, start = std::string::npos;
    while (i + 3 <= n) {
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
            if (start != std::string::npos) {
                size_t end = i;
                // A four-byte start code leaves its first zero at the end of the unit before it.
                // In 00 00 00 01 09 F0 00 00 00 01 67 the second match is at index 7, and trimming
                // back to 6 yields 09 F0.
                while (end > start && p[end - 1] == 0)
                    --end;
                out.emplace_back(p + start, p + end);
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    if (start != std::string::npos && start < n)
        out.emplace_back(p + start, p + n);
}

std::string encodeGeneratorPictures(const VideoEncoder& encoder, int w, int h, int64_t duration, int64_t scale,
                                    int frames, std::vector<std::vector<uint8_t>>& packets, std::vector<int64_t>& pts)
{
    const std::string name = encoder.name ? encoder.name : "";
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec)
        return name + " is not available";
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = w;
    c->height = h;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so the picture index serves as pts.
    c->time_base = AVRational{int(duration), int(scale)};
    c->framerate = AVRational{int(scale), int(duration)};
    c->gop_size = encoder.gop;
    if (encoder.keyintMin > 0)
        c->keyint_min = encoder.keyintMin;
    c->max_b_frames = 0;
    if (encoder.threads > 0)
        c->thread_count = encoder.threads;
    AVDictionary* options = nullptr;
    for (const auto& [key, value] : encoder.options)
        av_dict_set(&options, key, value.c_str(), 0);
    const int opened = avcodec_open2(c, codec, &options);
    av_dict_free(&options);
    if (opened < 0) {
        avcodec_free_context(&c);
        return name + " did not open";
    }
    AVFrame* f = av_frame_alloc();
    f->format = c->pix_fmt;
    f->width = w;
    f->height = h;
    av_frame_get_buffer(f, 0);
    AVPacket* p = av_packet_alloc();
    bool ok = true;
    for (int i = 0; i < frames && ok; ++i) {
        // The encoder may still hold a reference to the last picture's buffer, which must not be
        // drawn over.
        av_frame_make_writable(f);
        fillPicture(f, w, h, uint64_t(i));
        f->pts = i;
        ok = avcodec_send_frame(c, f) >= 0 && drainPackets(c, p, packets, &pts);
    }
    // A null frame starts the flush, without which delayed packets would be lost.
    ok = ok && avcodec_send_frame(c, nullptr) >= 0 && drainPackets(c, p, packets, &pts);
    av_packet_free(&p);
    av_frame_free(&f);
    avcodec_free_context(&c);
    // One packet per picture is required. The test covers the whole vector, so packets must be
    // empty on entry.
    if (!ok || packets.size() != size_t(frames))
        return name + " did not encode the loop";
    return std::string();
}

} // namespace simencoding
