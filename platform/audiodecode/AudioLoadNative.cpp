/*
 * Decodes the start of a file's best audio stream with FFmpeg into interleaved 32-bit stereo at
 * the stream's own rate. FFmpeg reads through the callbacks of Source, which also give up on input
 * that yields no audio, while Decoding owns all contexts and the descriptor and releases them
 * however load returns. In load, packets go to the decoder, drain collects the finished frames and
 * append converts and stores them. At the end of the input the decoder is emptied first and the
 * converter after it.
 */
#include "AudioLoadNative.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "PlatformFiles.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vyn {
namespace Platform {

namespace {

constexpr int kReadBlock = 64 * 1024;

// The file as FFmpeg reads it: a regular file's descriptor, and the bound on a file that yields
// no audio (kNoAudioBytes read or kNoAudioSeconds gone before the first decoded frame).
struct Source {
    int fd = -1;
    uint64_t bytesRead = 0;
    bool haveAudio = false;
    bool stopped = false;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    // Both limits apply only until the first converted frame sets haveAudio. Once stopped is set
    // it stays set, so further reads keep failing and load can tell this case from an ordinary
    // FFmpeg error.
    bool overBound()
    {
        if (!haveAudio && (bytesRead >= AudioLoadNative::kNoAudioBytes ||
                           std::chrono::steady_clock::now() - start >= std::chrono::seconds(AudioLoadNative::kNoAudioSeconds)))
            stopped = true;
        return stopped;
    }

    static int read(void* opaque, uint8_t* buffer, int size)
    {
        auto* s = static_cast<Source*>(opaque);
        if (s->overBound())
            return AVERROR_EXIT;
        const ssize_t n = ::read(s->fd, buffer, size_t(size));
        if (n < 0)
            return AVERROR(errno);
        // FFmpeg expects an explicit end-of-file code from a read callback, not 0.
        if (n == 0)
            return AVERROR_EOF;
        // Counts bytes delivered, not the position in the file: data read again after a seek
        // counts again.
        s->bytesRead += uint64_t(n);
        return int(n);
    }

    static int64_t seek(void* opaque, int64_t offset, int whence)
    {
        auto* s = static_cast<Source*>(opaque);
        // FFmpeg asks for the file size through the seek callback; this must not move the
        // position.
        if (whence == AVSEEK_SIZE) {
            struct stat st {};
            return ::fstat(s->fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
        }
        // AVSEEK_FORCE is a flag of FFmpeg's own that lseek does not know, so it is masked out.
        const off_t at = ::lseek(s->fd, off_t(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : int64_t(at);
    }

    // FFmpeg polls this during its own work, so the time limit also takes effect between reads.
    static int interrupted(void* opaque) { return static_cast<Source*>(opaque)->overBound() ? 1 : 0; }
};

// Every context of one decoding, freed on every path.
struct Decoding {
    // The I/O and interrupt callbacks hold the address of this member, so a Decoding must stay
    // where it is while the contexts live.
    Source source;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    // The order matters: the demuxer is closed while its I/O context still exists, and the
    // descriptor goes last because the I/O callbacks use it. The FFmpeg calls accept pointers that
    // are still null, so this works after a failure at any step.
    ~Decoding()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (io) {
            // Freed through the context, as FFmpeg may have replaced the buffer allocated in load.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (source.fd >= 0)
            ::close(source.fd);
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
        // The level is global to the process, so it also applies to other users of the same FFmpeg
        // library.
        av_log_set_level(AV_LOG_QUIET);
        // Never deleted, so the instance stays usable while other statics are destroyed at exit.
        return new AudioLoadNative;
    }();
    return *decoder;
}

// On success samples holds frames * 2 values, left and right in turn, and frames is at least 1. On
// failure frames is 0, samples is empty, error has the reason and rate is untouched. If reading or
// decoding breaks off after some frames, those frames are still returned as a success.
bool AudioLoadNative::load(const std::string& path, double maxSeconds, double ceilingSeconds, uint64_t& frames,
                           double& rate, std::vector<int32_t>& samples, std::string& error) const
{
    frames = 0;
    samples.clear();
    Decoding d;
    // Only a regular file, read through its descriptor: a FIFO or device is refused at once.
    d.source.fd = ::Platform::openRegularFile(path.c_str(), O_RDONLY, &error);
    // The comma expression stores the text first and then yields false; the other early returns
    // work the same way.
    if (d.source.fd < 0)
        return error = "cannot open: " + error, false;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBlock));
    if (!buffer)
        return error = "out of memory", false;
    d.io = avio_alloc_context(buffer, kReadBlock, 0, &d.source, &Source::read, nullptr, &Source::seek);
    d.format = avformat_alloc_context();
    if (!d.io || !d.format) {
        // Without an I/O context nobody owns the buffer yet; with one, the destructor frees it.
        if (!d.io)
            av_free(buffer);
        return error = "out of memory", false;
    }
    // Has to be set before the open call, so that FFmpeg reads through Source and does not open
    // the path itself. The custom I/O flag keeps it from closing the context, which Decoding
    // frees.
    d.format->pb = d.io;
    d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    d.format->interrupt_callback = {&Source::interrupted, &d.source};
    const std::string noAudio = "no audio in the first " + std::to_string(kNoAudioBytes >> 20) + " MiB or " +
                                std::to_string(kNoAudioSeconds) + " s";
    // On failure FFmpeg frees the format context and sets the pointer to null, so the destructor
    // does not free it twice.
    int rc = avformat_open_input(&d.format, path.c_str(), nullptr, nullptr);
    if (rc < 0)
        return error = d.source.stopped ? noAudio : averror("cannot open", rc), false;
    rc = avformat_find_stream_info(d.format, nullptr);
    if (rc < 0)
        return error = d.source.stopped ? noAudio : averror("no stream information", rc), false;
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
    // Catches zero, negative and NaN lengths as well as less than one frame: 0.00001 s at 48000 Hz
    // is 0.48 and truncates to 0.
    if (wantedD < 1)
        return error = "no frames asked for", false;
    // Converting a double beyond the range of uint64_t is undefined, so huge or infinite lengths
    // become UINT64_MAX, in effect the whole stream.
    const uint64_t wanted = wantedD >= 1.8e19 ? UINT64_MAX : uint64_t(wantedD);
    const double ceilingD = std::floor(ceilingSeconds * sourceRate);
    // Never more than 64 Mi frames (512 MiB of samples), whatever the rate.
    constexpr uint64_t kMaxFrames = 64ull << 20;
    // 600 s at 48000 Hz allow 28,800,000 frames; at 192000 Hz the same 600 s would be 115,200,000
    // and are capped at 67,108,864.
    const uint64_t maxFrames = ceilingD <= 0 ? 0 : ceilingD >= double(kMaxFrames) ? kMaxFrames : uint64_t(ceilingD);

    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout in{}; // copy() frees what dst holds first
    // Some streams give only a channel count; the converter needs a real layout, so the usual one
    // for that count is used.
    if (d.codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, d.codec->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&in, &d.codec->ch_layout) < 0)
        return error = "out of memory", false;
    // Input and output rates are equal: only the sample format and the channel layout are
    // converted.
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
        // An upper bound that includes samples the converter still holds; swr_convert reports how
        // many it really made.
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
        // With 48000 wanted and 47500 stored, a frame of 1024 adds only 500. The cut comes before
        // the ceiling test, so a long file is fine as long as the wanted part fits.
        if (frames + take > wanted)
            take = wanted - frames;
        if (frames + take > maxFrames) {
            tooLong = true;
            return false;
        }
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(take * 2));
        frames += take;
        // The converter may hold back its first samples, so the limits in Source are lifted only
        // once something has been stored.
        if (frames > 0)
            d.source.haveAudio = true;
        return true;
    };
    // Takes every frame the decoder has ready; false ends the decoding.
    auto drain = [&]() -> bool {
        for (;;) {
            const int got = avcodec_receive_frame(d.codec, d.frame);
            // EAGAIN means the decoder needs another packet, and end of file that it is empty;
            // neither ends the decoding.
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
        // Runs for packets of other streams too, since each packet read holds its own reference.
        av_packet_unref(d.packet);
    }
    // going is false when enough frames were collected or an error occurred; nothing is flushed
    // then.
    if (going) {
        avcodec_send_packet(d.codec, nullptr); // end of stream: drain the decoder
        going = drain();
        if (going && !tooLong && frames < wanted)
            append(nullptr);
    }
    // Audio over the ceiling is refused outright, not returned cut short.
    if (tooLong) {
        samples.clear();
        frames = 0;
        return error = "longer than the largest clip audio", false;
    }
    if (frames == 0) {
        samples.clear();
        return error = d.source.stopped ? noAudio : "no audio frames decoded", false;
    }
    samples.resize(size_t(frames) * 2);
    rate = sourceRate;
    return true;
}

} // namespace Platform
} // namespace Vyn
