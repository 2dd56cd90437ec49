/*
 * Builds a loop of encoded video and audio for one picture size and frame rate and keeps it in a
 * cache. encodedLoop looks up the request and encodes on a miss, video first and audio only if
 * that worked. Lookup and encoding run under one lock, so a second caller waits rather than
 * encoding the same loop again.
 */
#include "SimStreamEncoding.h"

#include "SimMediaGenerator.h"
#include "SimVideoEncoding.h"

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

std::string encodeVideo(EncodedLoop& loop, int w, int h, int64_t duration, int64_t scale)
{
    simencoding::VideoEncoder x264;
    x264.name = "libx264";
    x264.gop = kGop;
    x264.keyintMin = kGop;
    x264.threads = 1;
    // With scenecut off, key frames follow the gop length alone: pictures 0, 30 and so on up to
    // 210 of 240. The loop is a whole number of gops, so starting over lands on a key frame.
    x264.options = {{"profile", "main"}, {"preset", "veryfast"}, {"x264-params", "aud=1:repeat-headers=1:scenecut=0"}};
    std::vector<std::vector<uint8_t>> packets;
    std::vector<int64_t> pts;
    const std::string error = simencoding::encodeGeneratorPictures(x264, w, h, duration, scale, kLoopFrames, packets, pts);
    if (!error.empty())
        return error;
    for (size_t i = 0; i < packets.size(); ++i) {
        // pictures is indexed by display time, so packet i must be picture i.
        if (pts[i] != int64_t(i))
            return "libx264 reordered pictures";
        loop.annexB.insert(loop.annexB.end(), packets[i].begin(), packets[i].end());
        loop.pictures.emplace_back();
        simencoding::splitUnits(packets[i].data(), packets[i].size(), loop.pictures.back());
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
    // Runs eight AAC frames past the pictures. At 1001/30000 the pictures last 384384 samples,
    // giving 392576 in all, and the loop sends 384 whole frames.
    const int64_t samples = int64_t(kLoopFrames) * duration * 48000 / scale + 8 * kAacFrame;
    AVFrame* f = av_frame_alloc();
    f->format = c->sample_fmt;
    f->nb_samples = c->frame_size;
    f->sample_rate = 48000;
    av_channel_layout_copy(&f->ch_layout, &c->ch_layout);
    av_frame_get_buffer(f, 0);
    AVPacket* p = av_packet_alloc();
    std::vector<std::vector<uint8_t>> packets;
    // The loop below fills 1024 samples per channel, so any other frame size must skip it; the
    // contexts are still freed.
    bool ok = c->frame_size == kAacFrame;
    for (int64_t s = 0; s < samples && ok; s += kAacFrame) {
        av_frame_make_writable(f);
        for (int ch = 0; ch < 2; ++ch) {
            float* out = reinterpret_cast<float*>(f->data[ch]);
            // s + k counts from the start of the loop, so the tone's phase carries on across frame
            // borders.
            for (int k = 0; k < kAacFrame; ++k)
                out[k] = float(0.5 * std::sin(2 * M_PI * simmedia::toneHz(uint32_t(ch)) * double(s + k) / 48000.0));
        }
        f->pts = s;
        ok = avcodec_send_frame(c, f) >= 0 && simencoding::drainPackets(c, p, packets, nullptr);
    }
    ok = ok && avcodec_send_frame(c, nullptr) >= 0 && simencoding::drainPackets(c, p, packets, nullptr);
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
    // The 13-bit length field counts the header too, so payload can be at most 8184. For 300 bytes
    // it is 307: out[3] gets its top two bits (0), out[4] gets 38, and out[5] carries the low
    // three bits (3), becoming 0x7F.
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
    // Audio does not depend on picture size, so audio-only requests at one rate share an entry.
    if (!video)
        width = height = 0;
    auto key = std::make_tuple(width, height, frameDuration, timeScale);
    auto it = loops->find(key);
    if (it != loops->end())
        return it->second;
    auto loop = std::make_shared<EncodedLoop>();
    // 4:2:0 chroma has half the width and height, hence even sizes only.
    if (frameDuration <= 0 || timeScale <= 0 || (video && (width <= 0 || height <= 0 || width % 2 || height % 2)))
        loop->error = "no picture size or rate";
    else if (video)
        loop->error = encodeVideo(*loop, width, height, frameDuration, timeScale);
    if (loop->error.empty())
        loop->error = encodeAudio(*loop, frameDuration, timeScale);
    (*loops)[key] = loop;
    // Errors are cached as well: the same request gets the same error back with no new attempt.
    // The pointer is never null, so callers check error instead.
    return loop;
}

} // namespace simencoder
