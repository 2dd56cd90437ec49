#include "AudioLoadNative.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cmath>

namespace Vyn {
namespace Platform {

namespace {

// Every context of one decoding, freed on every path.
struct Decoding {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    ~Decoding()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

std::string averror(const char* what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

} // namespace

AudioLoadNative& AudioLoadNative::instance()
{
    // The caller reports failures itself; FFmpeg's own log stays quiet.
    static AudioLoadNative* decoder = [] {
        av_log_set_level(AV_LOG_QUIET);
        return new AudioLoadNative;
    }();
    return *decoder;
}

bool AudioLoadNative::load(const std::string& path, double maxSeconds, double ceilingSeconds, uint64_t& frames,
                           double& rate, std::vector<int32_t>& samples, std::string& error) const
{
    frames = 0;
    samples.clear();
    Decoding d;
    int rc = avformat_open_input(&d.format, path.c_str(), nullptr, nullptr);
    if (rc < 0)
        return error = averror("cannot open", rc), false;
    rc = avformat_find_stream_info(d.format, nullptr);
    if (rc < 0)
        return error = averror("no stream information", rc), false;
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder)
        return error = "no decodable audio stream", false;
    d.codec = avcodec_alloc_context3(decoder);
    if (!d.codec)
        return error = "out of memory", false;
    rc = avcodec_parameters_to_context(d.codec, d.format->streams[stream]->codecpar);
    if (rc < 0)
        return error = averror("bad codec parameters", rc), false;
    rc = avcodec_open2(d.codec, decoder, nullptr);
    if (rc < 0)
        return error = averror("cannot open the decoder", rc), false;
    const int sourceRate = d.codec->sample_rate;
    if (sourceRate <= 0 || d.codec->ch_layout.nb_channels <= 0)
        return error = "no sample rate or channels", false;

    // Frames wanted: maxSeconds x rate, truncated.
    const double wantedD = maxSeconds > 0 ? std::floor(maxSeconds * sourceRate) : 0.0;
    if (wantedD < 1)
        return error = "no frames asked for", false;
    const uint64_t wanted = wantedD >= 1.8e19 ? UINT64_MAX : uint64_t(wantedD);
    const double ceilingD = std::floor(ceilingSeconds * sourceRate);
    // Never more than 64 Mi frames (512 MiB of samples), whatever the rate.
    constexpr uint64_t kMaxFrames = 64ull << 20;
    const uint64_t maxFrames = ceilingD <= 0 ? 0 : ceilingD >= double(kMaxFrames) ? kMaxFrames : uint64_t(ceilingD);

    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout in{}; // copy() frees what dst holds first
    if (d.codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, d.codec->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&in, &d.codec->ch_layout) < 0)
        return error = "out of memory", false;
    rc = swr_alloc_set_opts2(&d.swr, &stereo, AV_SAMPLE_FMT_S32, sourceRate, &in, d.codec->sample_fmt, sourceRate,
                             0, nullptr);
    av_channel_layout_uninit(&in);
    if (rc < 0 || swr_init(d.swr) < 0)
        return error = "cannot convert the samples", false;
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.packet || !d.frame)
        return error = "out of memory", false;

    bool tooLong = false;
    std::vector<int32_t> chunk;
    // The converter reads frames of the stream's header: a frame of another sample format,
    // channel count or rate (a broken file's frame header) would be read past its planes.
    const int inFormat = d.codec->sample_fmt;
    const int inChannels = d.codec->ch_layout.nb_channels;
    // Converts one decoded frame (or flushes the converter with null) and appends it.
    auto append = [&](const AVFrame* f) -> bool {
        if (f && (f->format != inFormat || f->ch_layout.nb_channels != inChannels || f->sample_rate != sourceRate))
            return true; // skipped, as a packet the decoder refuses is
        const int inCount = f ? f->nb_samples : 0;
        const int outCapacity = swr_get_out_samples(d.swr, inCount);
        if (outCapacity < 0)
            return false;
        if (outCapacity == 0)
            return true;
        chunk.resize(size_t(outCapacity) * 2);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(chunk.data())};
        const int made = swr_convert(d.swr, out, outCapacity, f ? const_cast<const uint8_t**>(f->extended_data) : nullptr,
                                     inCount);
        if (made < 0)
            return false;
        uint64_t take = uint64_t(made);
        if (frames + take > wanted)
            take = wanted - frames;
        if (frames + take > maxFrames) {
            tooLong = true;
            return false;
        }
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(take * 2));
        frames += take;
        return true;
    };
    // Takes every frame the decoder has ready; false ends the decoding.
    auto drain = [&]() -> bool {
        for (;;) {
            const int got = avcodec_receive_frame(d.codec, d.frame);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return false;
            const bool ok = append(d.frame);
            av_frame_unref(d.frame);
            if (!ok || frames >= wanted)
                return false;
        }
    };

    bool going = true;
    while (going && av_read_frame(d.format, d.packet) >= 0) {
        if (d.packet->stream_index == stream) {
            // A packet the decoder refuses is skipped; the stream may go on.
            avcodec_send_packet(d.codec, d.packet);
            going = drain();
        }
        av_packet_unref(d.packet);
    }
    if (going) {
        avcodec_send_packet(d.codec, nullptr); // end of stream: drain the decoder
        going = drain();
        if (going && !tooLong && frames < wanted)
            append(nullptr);
    }
    if (tooLong) {
        samples.clear();
        frames = 0;
        return error = "longer than the largest clip audio", false;
    }
    if (frames == 0) {
        samples.clear();
        return error = "no audio frames decoded", false;
    }
    samples.resize(size_t(frames) * 2);
    rate = sourceRate;
    return true;
}

} // namespace Platform
} // namespace Vyn
