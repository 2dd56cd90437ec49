/*
 * Converts interleaved integer PCM to AAC and back with libavcodec, pulling input through a
 * callback. Parsers find and read the AAC configuration; the converter opens one codec context and
 * puts a planar float fifo between the caller's buffers and the codec's frames. Fill loops until
 * it has output, asks the callback for input when codec and fifo run short, and drains both once
 * the input ends. Changing the bit rate or decoder configuration reopens the codec, so both must
 * come before the first Fill.
 */
#include "AudioConverterService.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vyn {
namespace VideoCodec {

namespace {

// Samples per channel in one AAC frame. The encoder is fed in this unit, and open() rejects a
// codec that wants another.
constexpr int kFrameSize = 1024;
constexpr uint32_t kMaxChannels = 64;

// The libav free functions for contexts, packets and frames take the address of a pointer and null
// it. Here that is the deleter's own parameter, which is harmless because unique_ptr is giving the
// object up anyway.
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct FifoFree {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using FifoPtr = std::unique_ptr<AVAudioFifo, FifoFree>;

// The order matters: a rate's position is the frequency index in an AAC configuration, so 48000 is
// index 3 and 44100 is index 4.
const int kSampleRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

bool isPcm(const AudioStreamDescription& s)
{
    if (s.formatID != kAudioFormatLinearPCM || !s.channelsPerFrame || s.channelsPerFrame > kMaxChannels)
        return false;
    if (s.bitsPerChannel != 8 && s.bitsPerChannel != 16 && s.bitsPerChannel != 24 && s.bitsPerChannel != 32)
        return false;
    // Accepts tightly packed frames only: 16-bit stereo must have 2 * 2 = 4 bytes per frame. This
    // also ensures bytesPerFrame is not zero when fillEncoder divides by it.
    return s.bytesPerFrame == s.channelsPerFrame * (s.bitsPerChannel / 8) && s.sampleRate >= 1
           && s.sampleRate <= 192000;
}

bool isAac(const AudioStreamDescription& s)
{
    return s.formatID == kAudioFormatAAC && s.channelsPerFrame && s.channelsPerFrame <= kMaxChannels
           && s.sampleRate >= 1 && s.sampleRate <= 192000;
}

// Turns a signed integer sample into a float from -1 up to about 1. For 16 bits, 0x4000 is 16384 /
// 32768 = 0.5.
float readSample(const uint8_t* p, uint32_t bytes, bool bigEndian)
{
    switch (bytes) {
    case 1:
        return float(int8_t(p[0])) / 128.0f;
    case 2: {
        const uint16_t v = bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
        return float(int16_t(v)) / 32768.0f;
    }
    case 3: {
        // The three bytes go to the top of a 32-bit word so that the sample's sign bit lands in
        // bit 31: 0x800000 becomes 0x80000000, which reads as -1.0.
        const uint32_t v = bigEndian ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8)
                                     : (uint32_t(p[2]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 8);
        return float(double(int32_t(v)) / 2147483648.0);
    }
    default: {
        const uint32_t v = bigEndian ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                                     : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        return float(double(int32_t(v)) / 2147483648.0);
    }
    }
}

// The inverse of readSample, with clamping. Positive full scale has no integer of its own, so the
// upper bound is one step lower: 1.0 * 32768 would wrap to -32768 in 16 bits and is held at 32767,
// while -1.0 maps exactly to -32768.
void writeSample(uint8_t* p, uint32_t bytes, bool bigEndian, float x)
{
    const double v = std::max(-1.0, std::min(1.0, double(x)));
    switch (bytes) {
    case 1:
        p[0] = uint8_t(int8_t(std::lrint(std::min(127.0, v * 128.0))));
        return;
    case 2: {
        const uint16_t s = uint16_t(int16_t(std::lrint(std::min(32767.0, v * 32768.0))));
        p[bigEndian ? 0 : 1] = uint8_t(s >> 8);
        p[bigEndian ? 1 : 0] = uint8_t(s);
        return;
    }
    case 3: {
        const uint32_t s = uint32_t(int32_t(std::lrint(std::min(8388607.0, v * 8388608.0))));
        // Takes bytes from the low end upwards; big-endian output places them from the last
        // position back.
        for (int i = 0; i < 3; ++i)
            p[bigEndian ? 2 - i : i] = uint8_t(s >> (8 * i));
        return;
    }
    default: {
        const uint32_t s = uint32_t(int32_t(std::llrint(std::min(2147483647.0, v * 2147483648.0))));
        for (int i = 0; i < 4; ++i)
            p[bigEndian ? 3 - i : i] = uint8_t(s >> (8 * i));
        return;
    }
    }
}

// Descriptor header at p: tag and a length of up to four 7-bit groups. False when it does not fit.
bool readDescriptor(const uint8_t*& p, const uint8_t* end, uint8_t& tag, size_t& length)
{
    if (end - p < 2)
        return false;
    tag = *p++;
    length = 0;
    for (int i = 0; i < 4; ++i) {
        if (p >= end)
            return false;
        const uint8_t b = *p++;
        // The top bit of a length byte says that another follows. The bytes 0x81 0x00 give (1 <<
        // 7) | 0 = 128, and 0x80 0x80 0x80 0x22 give 34. A fourth byte that still has the bit set
        // is rejected.
        length = (length << 7) | (b & 0x7F);
        if (!(b & 0x80))
            return size_t(end - p) >= length;
    }
    return false;
}

// The first descriptor with the wanted tag among those in [p, end).
bool findDescriptor(const uint8_t* p, const uint8_t* end, uint8_t wanted, const uint8_t*& body, size_t& length)
{
    while (p < end) {
        uint8_t tag = 0;
        size_t len = 0;
        if (!readDescriptor(p, end, tag, len))
            return false;
        if (tag == wanted) {
            body = p;
            length = len;
            return true;
        }
        // Skips the body without looking inside it, so nested descriptors are not searched.
        // readDescriptor has checked that the body fits, which keeps p from passing the end.
        p += len;
    }
    return false;
}

// Reads bits from the most significant end. A read past the end returns 0 and sets the over flag,
// which stays set, so a caller can do several reads and check once.
struct BitReader {
    const uint8_t* p;
    size_t size;
    size_t pos = 0;
    bool over = false;
    uint32_t get(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (pos >= size * 8) {
                over = true;
                return 0;
            }
            v = (v << 1) | ((p[pos >> 3] >> (7 - (pos & 7))) & 1);
            ++pos;
        }
        return v;
    }
};

void setDefaultLayout(AVChannelLayout& layout, int channels)
{
    av_channel_layout_uninit(&layout);
    // Sixteen channels get the hexadecagonal layout explicitly; other counts take libavutil's
    // default for the number.
    if (channels == 16) {
        const AVChannelLayout hex = AV_CHANNEL_LAYOUT_HEXADECAGONAL;
        av_channel_layout_copy(&layout, &hex);
        return;
    }
    av_channel_layout_default(&layout, channels);
}

} // namespace

// Finds the AudioSpecificConfig either bare or wrapped in an MPEG-4 ES descriptor. The result
// points into the caller's bytes, so it lives no longer than they do. On failure the outputs stay
// null and zero.
bool FindAudioSpecificConfig(const uint8_t* bytes, size_t size, const uint8_t*& config, size_t& configSize)
{
    config = nullptr;
    configSize = 0;
    if (!bytes || !size)
        return false;
    // Tag 0x03 marks the ES descriptor. A bare configuration starting with that byte would have
    // object type 0, which DescribeAudioConfig refuses, so the two forms do not clash there.
    if (bytes[0] != 0x03) {
        config = bytes;
        configSize = size;
        return true;
    }
    const uint8_t* end = bytes + size;
    const uint8_t* es = nullptr;
    size_t esLen = 0;
    if (!findDescriptor(bytes, end, 0x03, es, esLen) || esLen < 3)
        return false;
    const uint8_t* esEnd = es + esLen;
    const uint8_t flags = es[2];
    const uint8_t* p = es + 3;
    // Optional fields follow the two-byte id and the flags: two bytes for a stream dependency, a
    // length byte with a URL, and two bytes for a clock reference. They must be stepped over
    // before the nested descriptors can be found.
    if (flags & 0x80)
        p += 2;
    if (flags & 0x40) {
        if (p >= esEnd)
            return false;
        p += 1 + *p;
    }
    if (flags & 0x20)
        p += 2;
    // The skips above can run past the descriptor, so the position is checked before it is
    // searched from.
    if (p > esEnd)
        return false;
    const uint8_t* dc = nullptr;
    size_t dcLen = 0;
    if (!findDescriptor(p, esEnd, 0x04, dc, dcLen) || dcLen < 13)
        return false;
    const uint8_t* dsi = nullptr;
    size_t dsiLen = 0;
    // The decoder configuration descriptor has 13 bytes of fixed fields before its nested
    // descriptors, which is why a shorter one was refused above.
    if (!findDescriptor(dc + 13, dc + dcLen, 0x05, dsi, dsiLen) || dsiLen < 2)
        return false;
    config = dsi;
    configSize = dsiLen;
    return true;
}

// Reads object type, rate and channel count from the configuration's leading bits. The bytes 0x12
// 0x10 split into 00010, 0100 and 0010: object type 2, index 4 for 44100 Hz, and 2 channels. The
// output is written only on success.
int32_t DescribeAudioConfig(const uint8_t* bytes, size_t size, AudioStreamDescription& out)
{
    const uint8_t* asc = nullptr;
    size_t ascSize = 0;
    if (!FindAudioSpecificConfig(bytes, size, asc, ascSize) || ascSize < 2)
        return kAudioFormatUnsupported;
    BitReader r{asc, ascSize};
    uint32_t aot = r.get(5);
    // Object type 31 is an escape: six more bits are added to 32.
    if (aot == 31)
        aot = 32 + r.get(6);
    const uint32_t srIndex = r.get(4);
    uint32_t rate = 0;
    // Index 15 means that the rate itself follows in 24 bits. Indexes 13 and 14 are not in the
    // table, leave the rate at zero and are rejected below.
    if (srIndex == 15)
        rate = r.get(24);
    else if (srIndex < sizeof(kSampleRates) / sizeof(kSampleRates[0]))
        rate = uint32_t(kSampleRates[srIndex]);
    const uint32_t chConfig = r.get(4);
    if (r.over || !rate || rate > 192000 || aot == 0)
        return kAudioFormatUnsupported;
    // Values 1 to 6 are the channel count itself and 7 stands for 8 channels. The rest become 0
    // and go to the decoder.
    uint32_t channels = chConfig >= 1 && chConfig <= 6 ? chConfig : chConfig == 7 ? 8 : 0;
    if (!channels) {
        // A program config element: let the decoder count its channels.
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
        CodecContextPtr ctx(codec ? avcodec_alloc_context3(codec) : nullptr);
        if (!ctx)
            return kAudioFormatUnsupported;
        // libavcodec may read beyond the end of extradata, so zeroed padding is required. The
        // context frees the buffer along with itself, on the early returns as well.
        ctx->extradata = static_cast<uint8_t*>(av_mallocz(ascSize + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!ctx->extradata)
            return kAudioFormatUnsupported;
        std::memcpy(ctx->extradata, asc, ascSize);
        ctx->extradata_size = int(ascSize);
        if (avcodec_open2(ctx.get(), codec, nullptr) < 0 || ctx->ch_layout.nb_channels <= 0)
            return kAudioFormatUnsupported;
        channels = uint32_t(ctx->ch_layout.nb_channels);
    }
    out = AudioStreamDescription();
    out.sampleRate = rate;
    out.formatID = kAudioFormatAAC;
    out.framesPerPacket = kFrameSize;
    out.channelsPerFrame = channels;
    return kAudioOK;
}

// Returns the size of the ADTS header at p, or 0 unless a whole frame starts there and fits in
// size. The header is 7 bytes, or 9 when the protection bit is clear and a checksum follows.
size_t AdtsHeaderLength(const uint8_t* p, size_t size)
{
    if (!p || size < 7 || p[0] != 0xFF || (p[1] & 0xF0) != 0xF0)
        return 0;
    const size_t header = (p[1] & 0x01) ? 7 : 9;
    // The 13-bit length is spread over three bytes and includes the header. With 0x80, 0x2E and
    // 0x7F in bytes 3 to 5 it is 0 + 46 * 8 + 3 = 371.
    const size_t frameLength = (size_t(p[3] & 0x03) << 11) | (size_t(p[4]) << 3) | (p[5] >> 5);
    if (size < header || frameLength < header || frameLength > size)
        return 0;
    return header;
}

// Holds the state of one conversion. The flags advance in order as a stream finishes: inputEnded
// when the encoder's callback has no more, flushed once the codec has been told so, and drained
// once the codec has given its last output. Nothing here sets them back, so a finished converter
// stays finished.
struct AudioConverter::Impl {
    AudioStreamDescription source;
    AudioStreamDescription target;
    bool encoder = false;
    uint32_t bitRate = 0;
    std::vector<uint8_t> decoderConfig;
    std::vector<int32_t> channelMap; // per target channel
    CodecContextPtr ctx;
    PacketPtr packet;
    FramePtr frame;
    FifoPtr fifo; // planar float, one plane per target channel
    // A plane of zeros that stands in for target channels with no source when decoding.
    std::vector<float> silence;
    bool started = false;
    bool inputEnded = false;
    bool flushed = false;
    bool drained = false;

    uint32_t codecChannels() const { return encoder ? target.channelsPerFrame : source.channelsPerFrame; }

    // Builds the codec context and fifo from the current settings, and may be called again until
    // the first Fill. The old context goes first and the new one is stored only after it opened,
    // so a codec that will not open leaves ctx null and Fill reports that.
    int32_t open()
    {
        ctx.reset();
        const AVCodec* codec = encoder ? avcodec_find_encoder_by_name("aac") : avcodec_find_decoder(AV_CODEC_ID_AAC);
        if (!codec)
            return kAudioFormatUnsupported;
        CodecContextPtr c(avcodec_alloc_context3(codec));
        if (!c)
            return kAudioCodecFailed;
        const AudioStreamDescription& aac = encoder ? target : source;
        c->sample_rate = int(aac.sampleRate);
        setDefaultLayout(c->ch_layout, int(aac.channelsPerFrame));
        c->thread_count = 1;
        if (encoder) {
            // Planar float matches the fifo, so encoder input needs no further conversion.
            c->sample_fmt = AV_SAMPLE_FMT_FLTP;
            c->profile = FF_PROFILE_AAC_LOW;
            c->time_base = AVRational{1, int(aac.sampleRate)};
            if (bitRate)
                c->bit_rate = bitRate;
            // Asks for the configuration to be put in extradata, where EncoderConfig picks it up.
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        } else {
            std::vector<uint8_t> asc;
            const uint8_t* cfg = nullptr;
            size_t cfgSize = 0;
            if (!decoderConfig.empty() && FindAudioSpecificConfig(decoderConfig.data(), decoderConfig.size(), cfg, cfgSize))
                asc.assign(cfg, cfg + cfgSize);
            if (asc.empty()) {
                // No configuration: LC with the description's rate and channels.
                int index = 15;
                for (int i = 0; i < 13; ++i)
                    if (kSampleRates[i] == int(aac.sampleRate))
                        index = i;
                const uint32_t ch = aac.channelsPerFrame;
                // The reverse of the mapping in DescribeAudioConfig: 8 channels are written as 7.
                // Seven channels, or more than eight, have no value here and cannot be opened
                // without a configuration.
                const int chConfig = ch <= 6 ? int(ch) : ch == 8 ? 7 : -1;
                if (index == 15 || chConfig < 0)
                    return kAudioFormatUnsupported;
                // Packs five bits of object type, four of rate index and four of channels. For
                // 44100 Hz stereo that is 2 << 3 | 4 >> 1 = 0x12, then 0 | 2 << 3 = 0x10.
                asc = {uint8_t(2 << 3 | index >> 1), uint8_t((index & 1) << 7 | chConfig << 3)};
            }
            c->extradata = static_cast<uint8_t*>(av_mallocz(asc.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!c->extradata)
                return kAudioCodecFailed;
            std::memcpy(c->extradata, asc.data(), asc.size());
            c->extradata_size = int(asc.size());
        }
        if (avcodec_open2(c.get(), codec, nullptr) < 0)
            return kAudioFormatUnsupported;
        if (encoder && c->frame_size != kFrameSize)
            return kAudioFormatUnsupported;
        ctx = std::move(c);
        // Sized for two frames to begin with; av_audio_fifo_write enlarges it when more arrives.
        fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, int(target.channelsPerFrame), kFrameSize * 2));
        if (!fifo)
            return kAudioCodecFailed;
        return kAudioOK;
    }

    // Gives the source channel for a target channel, or the same number where no map is set. A map
    // of {1, 0} swaps a stereo pair. A negative or too large result is allowed, and the callers
    // turn it into silence.
    int32_t sourceFor(uint32_t targetChannel) const
    {
        if (targetChannel < channelMap.size())
            return channelMap[targetChannel];
        return targetChannel;
    }

    // Interleaved PCM into the fifo, one plane per codec channel through the channel map.
    int32_t pushPcm(const uint8_t* data, uint32_t frames)
    {
        const uint32_t inCh = source.channelsPerFrame;
        const uint32_t bytes = source.bitsPerChannel / 8;
        const bool be = source.formatFlags & kAudioFlagBigEndian;
        const uint32_t outCh = target.channelsPerFrame;
        std::vector<std::vector<float>> planes(outCh, std::vector<float>(frames, 0.0f));
        for (uint32_t j = 0; j < outCh; ++j) {
            const int32_t src = sourceFor(j);
            // The plane is already zeroed, so skipping it leaves silence. Mono into stereo without
            // a map fills channel 0 only; a map of {0, 0} fills both.
            if (src < 0 || uint32_t(src) >= inCh)
                continue;
            const uint8_t* p = data + size_t(src) * bytes;
            float* o = planes[j].data();
            // Steps over whole frames to stay on one channel: in 16-bit stereo, channel 1 starts
            // at byte 2 and advances by 4.
            for (uint32_t f = 0; f < frames; ++f, p += size_t(inCh) * bytes)
                o[f] = readSample(p, bytes, be);
        }
        std::vector<void*> ptrs(outCh);
        for (uint32_t j = 0; j < outCh; ++j)
            ptrs[j] = planes[j].data();
        if (av_audio_fifo_write(fifo.get(), ptrs.data(), int(frames)) < int(frames))
            return kAudioCodecFailed;
        return kAudioOK;
    }

    // A decoded frame into the fifo as target channels through the channel map.
    int32_t pushDecoded(const AVFrame* f)
    {
        if (f->format != AV_SAMPLE_FMT_FLTP || f->nb_samples <= 0)
            return kAudioBadData;
        // Goes by the channels the decoder actually produced rather than the source description,
        // so the map cannot index a plane that is not there.
        const uint32_t inCh = uint32_t(f->ch_layout.nb_channels);
        const uint32_t outCh = target.channelsPerFrame;
        if (silence.size() < size_t(f->nb_samples))
            silence.assign(size_t(f->nb_samples), 0.0f);
        std::vector<void*> ptrs(outCh);
        for (uint32_t j = 0; j < outCh; ++j) {
            const int32_t src = sourceFor(j);
            ptrs[j] = src >= 0 && uint32_t(src) < inCh ? static_cast<void*>(f->extended_data[src])
                                                         : static_cast<void*>(silence.data());
        }
        if (av_audio_fifo_write(fifo.get(), ptrs.data(), f->nb_samples) < f->nb_samples)
            return kAudioCodecFailed;
        return kAudioOK;
    }

    // Moves samples from the fifo into a new frame and hands it to the encoder. The codec keeps
    // its own reference to what it needs, so the frame is unreferenced straight away and can be
    // used again.
    int32_t sendFrame(int frames)
    {
        frame->nb_samples = frames;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = ctx->sample_rate;
        if (av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout) < 0 || av_frame_get_buffer(frame.get(), 0) < 0)
            return kAudioCodecFailed;
        if (av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(frame->extended_data), frames) < frames)
            return kAudioCodecFailed;
        const int err = avcodec_send_frame(ctx.get(), frame.get());
        av_frame_unref(frame.get());
        return err < 0 ? kAudioCodecFailed : kAudioOK;
    }

    // Produces at most one packet per call, whatever count was passed in. It asks the codec for
    // output first and feeds it only when it wants more. Success with zero packets means that the
    // stream has ended.
    int32_t fillEncoder(const AudioInputProc& input, uint32_t& packets, AudioDataBuffer& out)
    {
        const uint32_t capacity = out.byteSize;
        packets = 0;
        out.byteSize = 0;
        for (;;) {
            int err = avcodec_receive_packet(ctx.get(), packet.get());
            if (err == 0) {
                if (uint32_t(packet->size) > capacity || !out.data) {
                    av_packet_unref(packet.get());
                    return kAudioBufferTooSmall;
                }
                std::memcpy(out.data, packet->data, size_t(packet->size));
                out.byteSize = uint32_t(packet->size);
                packets = 1;
                av_packet_unref(packet.get());
                return kAudioOK;
            }
            if (err == AVERROR_EOF) {
                drained = true;
                return kAudioOK;
            }
            if (err != AVERROR(EAGAIN))
                return kAudioCodecFailed;
            const int level = av_audio_fifo_size(fifo.get());
            if (level >= kFrameSize) {
                if (int32_t s = sendFrame(kFrameSize))
                    return s;
                continue;
            }
            if (inputEnded) {
                // What is left after the input ended goes out as one shorter frame. Only then is
                // the null frame sent, since the encoder accepts nothing after it.
                if (level > 0) {
                    if (int32_t s = sendFrame(level))
                        return s;
                    continue;
                }
                if (!flushed) {
                    flushed = true;
                    if (avcodec_send_frame(ctx.get(), nullptr) < 0)
                        return kAudioCodecFailed;
                    continue;
                }
                // After the flush the encoder should yield packets or end of stream, so a request
                // for more input counts as a failure.
                return kAudioCodecFailed;
            }
            // Asks for just what completes a frame: with 1000 samples waiting, that is 24. The
            // callback changes this number to what it supplied, and zero ends the input.
            uint32_t want = uint32_t(kFrameSize - level);
            AudioDataBuffer in;
            AudioPacketDescription* desc = nullptr;
            const int32_t status = input(want, in, &desc);
            // The callback's own status goes back unchanged. Samples already in the fifo stay
            // there, so a later Fill carries on from them.
            if (status != kAudioOK)
                return status;
            if (want == 0) {
                inputEnded = true;
                continue;
            }
            // Trusts the smaller of the reported count and what the buffer can hold: 4096 bytes at
            // 4 bytes per frame allow 1024. A null buffer counts as empty.
            const uint32_t frames = std::min<uint64_t>(want, in.data ? in.byteSize / source.bytesPerFrame : 0);
            if (frames)
                if (int32_t s = pushPcm(static_cast<const uint8_t*>(in.data), frames))
                    return s;
        }
    }

    // On entry packets is the number of PCM frames wanted, on return the number written. Output
    // waits until the fifo holds that many or the decoder is drained: for 1500 wanted, two decoded
    // frames give 2048, 1500 are returned and 548 stay for the next call. Success with zero frames
    // means the end.
    int32_t fillDecoder(const AudioInputProc& input, uint32_t& packets, AudioDataBuffer& out)
    {
        const uint32_t wanted = packets;
        const uint32_t capacity = out.byteSize;
        packets = 0;
        out.byteSize = 0;
        const uint32_t bytes = target.bitsPerChannel / 8;
        const uint32_t outCh = target.channelsPerFrame;
        for (;;) {
            const int level = av_audio_fifo_size(fifo.get());
            if (level > 0 && (uint32_t(level) >= wanted || drained)) {
                // The buffer size limits the result too: 4096 bytes of 16-bit stereo hold 1024
                // frames, even if more were wanted. The rest remains in the fifo.
                const uint32_t frames = std::min<uint32_t>(std::min<uint32_t>(uint32_t(level), wanted),
                                                           capacity / (bytes * outCh));
                if (!frames || !out.data)
                    return kAudioBufferTooSmall;
                std::vector<std::vector<float>> planes(outCh, std::vector<float>(frames));
                std::vector<void*> ptrs(outCh);
                for (uint32_t j = 0; j < outCh; ++j)
                    ptrs[j] = planes[j].data();
                if (av_audio_fifo_read(fifo.get(), ptrs.data(), int(frames)) < int(frames))
                    return kAudioCodecFailed;
                const bool be = target.formatFlags & kAudioFlagBigEndian;
                uint8_t* o = static_cast<uint8_t*>(out.data);
                for (uint32_t f = 0; f < frames; ++f)
                    for (uint32_t j = 0; j < outCh; ++j, o += bytes)
                        writeSample(o, bytes, be, planes[j][f]);
                packets = frames;
                out.byteSize = frames * bytes * outCh;
                return kAudioOK;
            }
            if (drained)
                return kAudioOK;
            int err = avcodec_receive_frame(ctx.get(), frame.get());
            if (err == 0) {
                const int32_t s = pushDecoded(frame.get());
                av_frame_unref(frame.get());
                if (s)
                    return s;
                continue;
            }
            if (err == AVERROR_EOF) {
                // Goes round once more rather than returning, because the fifo may still hold a
                // remainder smaller than the wanted count.
                drained = true;
                continue;
            }
            if (err != AVERROR(EAGAIN))
                return kAudioBadData;
            uint32_t want = 1;
            AudioDataBuffer in;
            AudioPacketDescription* desc = nullptr;
            const int32_t status = input(want, in, &desc);
            if (status != kAudioOK)
                return status;
            // A zero count, a null buffer or an empty one ends the input here, whereas the encoder
            // side looks at the count alone. The null packet that starts the flush is sent once;
            // the frames still inside the decoder then come out through the loop.
            if (want == 0 || !in.data || !in.byteSize) {
                if (!flushed) {
                    flushed = true;
                    avcodec_send_packet(ctx.get(), nullptr);
                }
                continue;
            }
            uint32_t size = in.byteSize;
            // A packet description narrows the buffer to the packet, for example 371 bytes of
            // 4096. A size that is zero or exceeds the buffer is ignored and the whole buffer is
            // used.
            if (desc && desc->byteSize && desc->byteSize <= in.byteSize)
                size = desc->byteSize;
            // Copying into a packet from av_new_packet provides the padding that decoders need
            // after the data, which the callback's buffer need not have.
            if (av_new_packet(packet.get(), int(size)) < 0)
                return kAudioCodecFailed;
            std::memcpy(packet->data, in.data, size);
            err = avcodec_send_packet(ctx.get(), packet.get());
            av_packet_unref(packet.get());
            if (err < 0 && err != AVERROR(EAGAIN))
                return kAudioBadData;
        }
    }
};

AudioConverter::AudioConverter() : d(new Impl) {}

AudioConverter::~AudioConverter() = default;

// Accepts PCM to AAC or AAC to PCM and refuses other pairs. On failure it returns null, with the
// reason in status if that was given.
std::unique_ptr<AudioConverter> AudioConverter::Create(const AudioStreamDescription& source,
                                                       const AudioStreamDescription& target, int32_t* status,
                                                       const uint8_t* config, size_t configSize)
{
    int32_t s = kAudioFormatUnsupported;
    std::unique_ptr<AudioConverter> c;
    const bool encode = isPcm(source) && isAac(target);
    const bool decode = isAac(source) && isPcm(target);
    if (encode || decode) {
        c.reset(new AudioConverter);
        c->d->source = source;
        c->d->target = target;
        c->d->encoder = encode;
        const uint8_t* asc = nullptr;
        size_t ascSize = 0;
        // A configuration that cannot be located is ignored here, and open() then builds one from
        // the description. SetDecoderConfig reports kAudioBadData in the same case.
        if (decode && config && FindAudioSpecificConfig(config, configSize, asc, ascSize))
            c->d->decoderConfig.assign(config, config + configSize);
        c->d->packet.reset(av_packet_alloc());
        c->d->frame.reset(av_frame_alloc());
        s = c->d->packet && c->d->frame ? c->d->open() : kAudioCodecFailed;
        if (s != kAudioOK)
            c.reset();
    }
    if (status)
        *status = s;
    return c;
}

// Works on an encoder before its first Fill, since it replaces the codec context. Zero leaves the
// rate to the codec's default.
int32_t AudioConverter::SetBitRate(uint32_t bitsPerSecond)
{
    if (!d->encoder || d->started)
        return kAudioBadProperty;
    const uint32_t old = d->bitRate;
    d->bitRate = bitsPerSecond;
    if (int32_t s = d->open()) {
        // The failed open left no usable context, so the old rate is restored and the codec opened
        // again with it.
        d->bitRate = old;
        d->open();
        return s;
    }
    return kAudioOK;
}

int32_t AudioConverter::SetDecoderConfig(const uint8_t* bytes, size_t size)
{
    if (d->encoder || d->started)
        return kAudioBadProperty;
    const uint8_t* asc = nullptr;
    size_t ascSize = 0;
    if (!FindAudioSpecificConfig(bytes, size, asc, ascSize))
        return kAudioBadData;
    std::vector<uint8_t> old = std::move(d->decoderConfig);
    // The bytes are kept as given, wrapper included; open() unwraps them each time.
    d->decoderConfig.assign(bytes, bytes + size);
    if (int32_t s = d->open()) {
        d->decoderConfig = std::move(old);
        d->open();
        return s;
    }
    return kAudioOK;
}

// Needs one entry per target channel. It may be called between Fills, but samples already in the
// fifo were mapped on the way in and keep the earlier map.
int32_t AudioConverter::SetChannelMap(const std::vector<int32_t>& map)
{
    if (map.size() != d->target.channelsPerFrame)
        return kAudioBadProperty;
    d->channelMap = map;
    return kAudioOK;
}

std::vector<uint8_t> AudioConverter::EncoderConfig()
{
    if (!d->encoder || !d->ctx || !d->ctx->extradata || d->ctx->extradata_size <= 0)
        return {};
    return std::vector<uint8_t>(d->ctx->extradata, d->ctx->extradata + d->ctx->extradata_size);
}

// The number of priming samples that the encoder puts before the real audio; zero for a decoder.
int AudioConverter::EncoderDelay() { return d->encoder && d->ctx ? d->ctx->initial_padding : 0; }

int32_t AudioConverter::Fill(const AudioInputProc& input, uint32_t& packets, AudioDataBuffer& out)
{
    if (!d->ctx) {
        packets = 0;
        return kAudioCodecFailed;
    }
    // From here on the bit rate and decoder configuration are fixed, even if this call fails,
    // because reopening would lose what the codec and the fifo hold.
    d->started = true;
    return d->encoder ? d->fillEncoder(input, packets, out) : d->fillDecoder(input, packets, out);
}

} // namespace VideoCodec
} // namespace Vyn
