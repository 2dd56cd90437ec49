// AAC test helpers: PCM packets of sine tones in any of the PCM layouts, a drain of the encoder's
// packet queue, an ADTS or MP4 file muxed with libavformat from the encoder's packets and its
// AudioSpecificConfig, an esds record around a configuration, and tone measurements.
#pragma once

#include "AudioToolboxCodecs.h"
#include "MediaBuffer.h"
#include "MediaPacket.h"
#include "MovieTestSupport.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace aactest {

using MediaLib::AudioFormat;
using PacketPtr = std::shared_ptr<MediaLib::MediaPacket>;

// The rate is fixed at 48000, the same rate that the packet times, muxAac() and frequency() count
// in, so a different rate here would put them out of step.
inline AudioFormat pcmFormat(uint32_t type, uint32_t channels, bool bigEndian = false)
{
    AudioFormat f;
    f.type = type;
    f.channels = channels;
    f.sampleRate = 48000;
    f.bigEndian = bigEndian;
    return f;
}

// A kbits of 0 leaves encodingParameters empty, so the format then names no bit rate.
inline AudioFormat aacFormat(uint32_t channels, unsigned kbits = 256)
{
    AudioFormat f;
    f.type = AudioFormat::AAC;
    f.channels = channels;
    f.sampleRate = 48000;
    f.encodingParameters = kbits ? AudioFormat::createEncodingParameters(kbits) : std::string();
    return f;
}

// Amplitude 0.1 (-20 dBFS peak); channel c plays freqs[c] (0: silent).
inline void writeSample(uint8_t* p, const AudioFormat& f, double x)
{
    const uint32_t bytes = AudioFormat::bytesPerSample(f.type);
    // Full scale is 2^(bits-1). For two-byte samples it is 32768, so x = 0.1 gives 3276.8, rounds
    // to 3277 (0x0CCD) and is stored as CD 0C, or 0C CD when big-endian.
    const int64_t full = int64_t(1) << (bytes * 8 - 1);
    int64_t v = std::llround(x * double(full));
    // Positive full scale has no code of its own: x = 1.0 gives 32768 in two bytes and must be
    // held at 32767, or it would wrap to the most negative value.
    v = std::max<int64_t>(-full, std::min<int64_t>(full - 1, v));
    const uint64_t u = uint64_t(v);
    for (uint32_t i = 0; i < bytes; ++i)
        p[f.bigEndian ? bytes - 1 - i : i] = uint8_t(u >> (8 * i));
}

// start is a position in sample frames, used both for the packet's time and for the phase of the
// tone. Packets made with start 0, 1024, 2048 and 1024 frames each therefore join without a jump
// in the wave. Channels beyond the end of freqs are silent, and a negative entry gives noise.
inline PacketPtr pcmPacket(const AudioFormat& f, int64_t start, uint32_t frames, const std::vector<double>& freqs,
                           double amplitude = 0.1, uint32_t generation = 7)
{
    PacketPtr p = MediaLib::MediaPacket::create(generation, 1, MediaLib::MediaData::audio, MediaLib::MediaPacket::MetaData());
    MediaLib::MediaData& d = p->insertDataStream(0, MediaLib::MediaTime(start, 48000));
    d.streamId = 0;
    d.properties = MediaLib::MediaData::audio;
    d.format.audio = f;
    d.sampleCount = frames;
    const uint32_t bytes = AudioFormat::bytesPerSample(f.type);
    auto b = MediaLib::MallocBuffer::alloc(uint64_t(frames) * f.channels * bytes);
    uint8_t* o = b->data;
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < f.channels; ++c, o += bytes) {
            const double hz = c < freqs.size() ? freqs[c] : 0;
            if (hz < 0) { // noise
                // The noise is a hash of absolute position and channel, so it repeats from run to
                // run, does not depend on how the signal is cut into packets and differs between
                // channels. Dividing by 2^31 and subtracting 1 maps it to -1 up to just below 1.
                uint32_t x = uint32_t(start + i) * 2654435761u + c * 40503u;
                x ^= x >> 15;
                x *= 2246822519u;
                x ^= x >> 13;
                writeSample(o, f, amplitude * (double(x) / 2147483648.0 - 1.0));
                continue;
            }
            writeSample(o, f, hz ? amplitude * std::sin(2 * M_PI * hz * double(start + i) / 48000.0) : 0.0);
        }
    d.setData(b);
    return p;
}

// Only metadata is set and no data stream is inserted, so item() must not be called on this
// packet.
inline PacketPtr endMarker(uint32_t generation = 7)
{
    MediaLib::MediaPacket::MetaData meta;
    meta.endOfClip = true;
    return MediaLib::MediaPacket::create(generation, 1, MediaLib::MediaData::audio, meta);
}

inline std::shared_ptr<MediaLib::IBuffer> heapAlloc(MediaLib::MediaData&, unsigned n)
{
    return MediaLib::MallocBuffer::alloc(n);
}

// The store must hold at least one item, since begin() of an empty one cannot be dereferenced.
inline MediaLib::MediaData& item(const PacketPtr& p) { return p->dataStore().begin()->second; }

// Everything the codec hands out for the input (empty input: what it still holds).
inline std::vector<PacketPtr> drain(MediaLib::CodecBase& codec, PacketPtr input)
{
    // The input is offered until a call returns 0, then cleared so that later calls only fetch
    // what the codec holds. A 0 without a packet keeps the loop going; any other result ends it,
    // and its value is not passed on to the caller.
    std::vector<PacketPtr> out;
    for (;;) {
        PacketPtr o;
        if (codec.GetPacket(input, o, &heapAlloc) != 0)
            return out;
        input.reset();
        if (o)
            out.push_back(o);
    }
}

// AAC packets (items without error) among the outputs.
inline std::vector<PacketPtr> aacPackets(const std::vector<PacketPtr>& all)
{
    std::vector<PacketPtr> out;
    // The check for an empty store has to come first because item() relies on it.
    for (const PacketPtr& p : all)
        if (!p->dataStore().empty() && !item(p).isFailed() && item(p).format.audio.type == AudioFormat::AAC)
            out.push_back(p);
    return out;
}

// Writes raw AAC packets as "adts" or "mp4" with the configuration as extradata.
inline bool muxAac(const std::string& path, const char* muxer, const std::vector<uint8_t>& config, uint32_t channels,
                   const std::vector<PacketPtr>& packets)
{
    AVFormatContext* ctx = nullptr;
    if (avformat_alloc_output_context2(&ctx, nullptr, muxer, path.c_str()) < 0 || !ctx)
        return false;
    AVStream* st = avformat_new_stream(ctx, nullptr);
    AVCodecParameters* par = st->codecpar;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = AV_CODEC_ID_AAC;
    par->sample_rate = 48000;
    av_channel_layout_default(&par->ch_layout, int(channels));
    par->frame_size = 1024;
    // The extradata comes from libav's allocator because avformat_free_context() frees it together
    // with the stream. The zeroed padding is there for libav's readers, which may read past the
    // end.
    par->extradata = static_cast<uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(par->extradata, config.data(), config.size());
    par->extradata_size = int(config.size());
    st->time_base = AVRational{1, 48000};
    bool ok = avio_open(&ctx->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(ctx, nullptr) >= 0;
    int64_t pts = 0;
    for (const PacketPtr& p : packets) {
        if (!ok)
            break;
        auto b = item(p).front();
        AVPacket* pkt = av_packet_alloc();
        ok = av_new_packet(pkt, int(b->size)) >= 0;
        if (ok) {
            std::memcpy(pkt->data, b->data, b->size);
            // Time stamps count samples: packets of 1024 samples get 0, 1024, 2048. AAC packets
            // are not reordered, so decode and display times are equal.
            pkt->pts = pkt->dts = pts;
            pkt->duration = item(p).sampleCount;
            pts += item(p).sampleCount;
            ok = av_write_frame(ctx, pkt) >= 0;
        }
        // av_write_frame() leaves the packet with the caller, so it is freed here whether or not
        // the write succeeded.
        av_packet_free(&pkt);
    }
    // An MP4 gets its index with the trailer, so the file cannot be read back without this step.
    ok = ok && av_write_trailer(ctx) >= 0;
    // Freeing the context does not close the file, so this comes first.
    if (ctx->pb)
        avio_closep(&ctx->pb);
    avformat_free_context(ctx);
    return ok;
}

// An esds payload (behind the 4 version and flags bytes) holding the configuration.
inline std::vector<uint8_t> esdsAround(const std::vector<uint8_t>& config, bool withVersion = true)
{
    // Built from the inside out, as each length byte counts all that follows it in its descriptor.
    // A 2-byte configuration gives lengths 2, 17 and 22, and 28 bytes in all with the version. The
    // configuration may have at most 107 bytes, because a length of 128 or more needs more than
    // one byte.
    std::vector<uint8_t> dsi = {0x05, uint8_t(config.size())};
    dsi.insert(dsi.end(), config.begin(), config.end());
    std::vector<uint8_t> dc = {0x04, uint8_t(13 + dsi.size()), 0x40, 0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    dc.insert(dc.end(), dsi.begin(), dsi.end());
    std::vector<uint8_t> es = {0x03, uint8_t(3 + dc.size()), 0, 1, 0};
    es.insert(es.end(), dc.begin(), dc.end());
    if (withVersion)
        es.insert(es.begin(), {0, 0, 0, 0});
    return es;
}

// Interleaved PCM of decoded packets, one vector per channel, as doubles in -1..1.
inline std::vector<std::vector<double>> channelsOf(const std::vector<PacketPtr>& packets)
{
    std::vector<std::vector<double>> out;
    for (const PacketPtr& p : packets) {
        MediaLib::MediaData& d = item(p);
        auto b = d.front();
        if (d.isFailed() || !b)
            continue;
        const AudioFormat& f = d.format.audio;
        const uint32_t bytes = AudioFormat::bytesPerSample(f.type);
        out.resize(f.channels);
        const uint8_t* s = b->data;
        // The division drops an incomplete frame at the end of a buffer.
        for (uint32_t i = 0; i < b->size / (bytes * f.channels); ++i)
            for (uint32_t c = 0; c < f.channels; ++c, s += bytes) {
                uint64_t u = 0;
                for (uint32_t k = 0; k < bytes; ++k)
                    u |= uint64_t(s[f.bigEndian ? bytes - 1 - k : k]) << (8 * k);
                // Shifting the sample to the top of 64 bits and back extends its sign: two-byte
                // 0x8000 becomes -32768 and then -1.0.
                const int shift = 64 - int(bytes * 8);
                out[c].push_back(double(int64_t(u << shift) >> shift) / double(int64_t(1) << (bytes * 8 - 1)));
            }
    }
    return out;
}

// Rising zero crossings per second over samples [from, to).
inline double frequency(const std::vector<double>& s, size_t from, size_t to)
{
    // One crossing more or less moves the result by 48000 / (to - from). A 1000 Hz sine starting
    // at zero has 99 crossings inside samples 0 to 4800 and reads as 990 Hz, so comparisons need a
    // tolerance.
    to = std::min(to, s.size());
    size_t n = 0;
    for (size_t i = from + 1; i < to; ++i)
        n += s[i - 1] < 0 && s[i] >= 0;
    return to > from ? double(n) * 48000.0 / double(to - from) : 0;
}

inline double rmsDb(const std::vector<double>& s, size_t from, size_t to)
{
    to = std::min(to, s.size());
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += s[i] * s[i];
    // The tiny term keeps the logarithm finite, so pure silence reads -300 dB, while -999 marks an
    // empty range. A sine of amplitude 0.1 has a mean square of 0.005 and reads about -23 dB.
    return to > from ? 10 * std::log10(sum / double(to - from) + 1e-30) : -999;
}

} // namespace aactest
