#include "SimStreamEncoding.h"

#include "SimMediaGenerator.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace simencoder {

namespace {

constexpr uint32_t k2vuy = 0x32767579;

// Splits an Annex B stream at its start codes.
void splitUnits(const uint8_t* p, size_t n, std::vector<std::vector<uint8_t>>& out)
{
    size_t i = 0, start = std::string::npos;
    while (i + 3 <= n) {
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
            if (start != std::string::npos) {
                size_t end = i;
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

// The generator's picture as 4:2:0 planes (chroma of the even rows).
void fillPicture(AVFrame* f, int w, int h, uint64_t n)
{
    std::vector<uint8_t> uyvy(size_t(w) * 2 * size_t(h));
    simmedia::drawFrame(uyvy.data(), uyvy.size(), k2vuy, uint32_t(w), uint32_t(h), size_t(w) * 2, n);
    for (int y = 0; y < h; ++y) {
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

bool drain(AVCodecContext* c, AVPacket* p, std::vector<std::vector<uint8_t>>& packets, std::vector<int64_t>* pts)
{
    for (;;) {
        const int r = avcodec_receive_packet(c, p);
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

std::string encodeVideo(EncodedLoop& loop, int w, int h, int64_t duration, int64_t scale)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return "libx264 is not available";
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = w;
    c->height = h;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{int(duration), int(scale)};
    c->framerate = AVRational{int(scale), int(duration)};
    c->gop_size = kGop;
    c->keyint_min = kGop;
    c->max_b_frames = 0;
    c->thread_count = 1;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "profile", "main", 0);
    av_dict_set(&options, "preset", "veryfast", 0);
    av_dict_set(&options, "x264-params", "aud=1:repeat-headers=1:scenecut=0", 0);
    const int opened = avcodec_open2(c, codec, &options);
    av_dict_free(&options);
    if (opened < 0) {
        avcodec_free_context(&c);
        return "libx264 did not open";
    }
    AVFrame* f = av_frame_alloc();
    f->format = c->pix_fmt;
    f->width = w;
    f->height = h;
    av_frame_get_buffer(f, 0);
    AVPacket* p = av_packet_alloc();
    std::vector<std::vector<uint8_t>> packets;
    std::vector<int64_t> pts;
    bool ok = true;
    for (int i = 0; i < kLoopFrames && ok; ++i) {
        av_frame_make_writable(f);
        fillPicture(f, w, h, uint64_t(i));
        f->pts = i;
        ok = avcodec_send_frame(c, f) >= 0 && drain(c, p, packets, &pts);
    }
    ok = ok && avcodec_send_frame(c, nullptr) >= 0 && drain(c, p, packets, &pts);
    av_packet_free(&p);
    av_frame_free(&f);
    avcodec_free_context(&c);
    if (!ok || packets.size() != size_t(kLoopFrames))
        return "libx264 did not encode the loop";
    for (size_t i = 0; i < packets.size(); ++i) {
        if (pts[i] != int64_t(i))
            return "libx264 reordered pictures";
        loop.annexB.insert(loop.annexB.end(), packets[i].begin(), packets[i].end());
        loop.pictures.emplace_back();
        splitUnits(packets[i].data(), packets[i].size(), loop.pictures.back());
    }
    return std::string();
}

std::string encodeAudio(EncodedLoop& loop, int64_t duration, int64_t scale)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return "the aac encoder is not available";
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = 48000;
    av_channel_layout_default(&c->ch_layout, 2);
    c->bit_rate = 128000;
    c->time_base = AVRational{1, 48000};
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        return "the aac encoder did not open";
    }
    const int64_t samples = int64_t(kLoopFrames) * duration * 48000 / scale + 8 * kAacFrame;
    AVFrame* f = av_frame_alloc();
    f->format = c->sample_fmt;
    f->nb_samples = c->frame_size;
    f->sample_rate = 48000;
    av_channel_layout_copy(&f->ch_layout, &c->ch_layout);
    av_frame_get_buffer(f, 0);
    AVPacket* p = av_packet_alloc();
    std::vector<std::vector<uint8_t>> packets;
    bool ok = c->frame_size == kAacFrame;
    for (int64_t s = 0; s < samples && ok; s += kAacFrame) {
        av_frame_make_writable(f);
        for (int ch = 0; ch < 2; ++ch) {
            float* out = reinterpret_cast<float*>(f->data[ch]);
            for (int k = 0; k < kAacFrame; ++k)
                out[k] = float(0.5 * std::sin(2 * M_PI * simmedia::toneHz(uint32_t(ch)) * double(s + k) / 48000.0));
        }
        f->pts = s;
        ok = avcodec_send_frame(c, f) >= 0 && drain(c, p, packets, nullptr);
    }
    ok = ok && avcodec_send_frame(c, nullptr) >= 0 && drain(c, p, packets, nullptr);
    av_packet_free(&p);
    av_frame_free(&f);
    avcodec_free_context(&c);
    if (!ok || packets.empty())
        return "the aac encoder failed";
    for (auto& payload : packets) {
        std::vector<uint8_t> frame(7 + payload.size());
        adtsHeader(frame.data(), payload.size());
        std::copy(payload.begin(), payload.end(), frame.begin() + 7);
        loop.adtsFrames.push_back(std::move(frame));
    }
    return std::string();
}

} // namespace

void adtsHeader(uint8_t out[7], size_t payload)
{
    const size_t length = payload + 7;
    const unsigned profile = 1; // LC, minus one
    const unsigned rateIndex = 3; // 48 kHz
    const unsigned channels = 2;
    out[0] = 0xFF;
    out[1] = 0xF1; // MPEG-4, no CRC
    out[2] = uint8_t((profile << 6) | (rateIndex << 2) | (channels >> 2));
    out[3] = uint8_t(((channels & 3) << 6) | ((length >> 11) & 3));
    out[4] = uint8_t((length >> 3) & 0xFF);
    out[5] = uint8_t(((length & 7) << 5) | 0x1F);
    out[6] = 0xFC;
}

std::shared_ptr<const EncodedLoop> encodedLoop(int width, int height, int64_t frameDuration, int64_t timeScale,
                                               bool video)
{
    static std::mutex lock;
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)quiet;
    static auto* loops = new std::map<std::tuple<int, int, int64_t, int64_t>, std::shared_ptr<EncodedLoop>>;
    std::lock_guard<std::mutex> g(lock);
    if (!video)
        width = height = 0;
    auto key = std::make_tuple(width, height, frameDuration, timeScale);
    auto it = loops->find(key);
    if (it != loops->end())
        return it->second;
    auto loop = std::make_shared<EncodedLoop>();
    if (frameDuration <= 0 || timeScale <= 0 || (video && (width <= 0 || height <= 0 || width % 2 || height % 2)))
        loop->error = "no picture size or rate";
    else if (video)
        loop->error = encodeVideo(*loop, width, height, frameDuration, timeScale);
    if (loop->error.empty())
        loop->error = encodeAudio(*loop, frameDuration, timeScale);
    (*loops)[key] = loop;
    return loop;
}

} // namespace simencoder
