// AAC encoding and decoding through the platform converter: tones through PCM -> AAC -> PCM, the
// files checked with ffprobe and ffmpeg, output timing, channel masks, 16 channels, and bad input.
#include "AacTestSupport.h"
#include "AudioConverterService.h"
#include "CodecNodes.h"
#include "NodeTestSupport.h"
#include "MediaMessages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace aactest;
using MediaLib::AudioToolboxConverter;
using MediaLib::AudioToolboxDecoder;
using MediaLib::AudioToolboxEncoder;
using MediaLib::CodecPtr;

namespace {

// Encodes `seconds` of tones in packets of `chunk` frames, then the end marker.
std::vector<PacketPtr> encodeTones(MediaLib::CodecBase& enc, const AudioFormat& src, const std::vector<double>& freqs,
                                   uint32_t totalFrames, uint32_t chunk = 2400)
{
    std::vector<PacketPtr> out;
    // The last packet is cut to what is left, and `at` is the packet's position in the source, so
    // the packets follow each other without a gap. 96000 frames in chunks of 2400 make 40 packets.
    for (uint32_t at = 0; at < totalFrames; at += chunk) {
        auto o = drain(enc, pcmPacket(src, at, std::min(chunk, totalFrames - at), freqs));
        out.insert(out.end(), o.begin(), o.end());
    }
    // The marker makes the encoder give out the frames it still holds for an unfinished block. The
    // result also contains the spent inputs and the marker itself, so callers filter it with
    // aacPackets.
    auto o = drain(enc, endMarker());
    out.insert(out.end(), o.begin(), o.end());
    return out;
}

// Convert changes the packet it is given, so each one is copied first and the caller can use the
// same AAC packets again, for a file or a second decoder.
std::vector<PacketPtr> decodeAll(MediaLib::CodecBase& dec, const std::vector<PacketPtr>& aac)
{
    std::vector<PacketPtr> out;
    for (const PacketPtr& p : aac) {
        PacketPtr copy = MediaLib::MediaPacket::createCopy(p);
        dec.Convert(copy, &heapAlloc);
        // An item that still has the AAC format was not decoded and is left out, so the result can
        // be shorter than the input.
        if (!copy->dataStore().empty() && item(copy).format.audio.type != AudioFormat::AAC)
            out.push_back(copy);
    }
    return out;
}

// Answers only the request for an AAC record and refuses the others, so a decoder set up with it
// can take its configuration from nothing but these bytes.
class FakeParameters : public MediaLib::ICodecParameters {
public:
    explicit FakeParameters(std::vector<uint8_t> esds) : mEsds(std::move(esds)) {}
    MediaLib::ClipFormat getCodecFormat() override { return {}; }
    bool getCodecParameters(MediaLib::ImageFormat::Formats, MediaLib::GenericCodecDescriptor&) override
    {
        return false;
    }
    bool getCodecParameters(MediaLib::MovDecoderParameters&) override { return false; }
    bool getCodecParameters(MediaLib::Mp4aDecoderParameters& out) override
    {
        // Every call fills a new buffer, so the record handed out does not depend on this object
        // staying alive.
        auto b = MediaLib::MallocBuffer::alloc(mEsds.size());
        std::memcpy(b->data, mEsds.data(), mEsds.size());
        out.esds = b;
        return true;
    }

private:
    std::vector<uint8_t> mEsds;
};

// Returns ffprobe's plain key=value lines. The exit code is not looked at: a failed run gives text
// in which the callers' searches find nothing.
std::string probe(const std::string& path, const char* entries, bool packets = false)
{
    QStringList args = {"-v", "error", "-select_streams", "a:0"};
    if (packets)
        args << "-show_packets";
    args << "-show_entries" << entries << "-of" << "default=noprint_wrappers=1" << QString::fromStdString(path);
    return movietest::runTool("ffprobe", args).out;
}

// Overall RMS level of a file in dB. ffmpeg prints the filter's figures to its log, so they are
// read from stderr, and 13 is the length of the label searched for.
double astatsRms(const std::string& path)
{
    auto r = movietest::runTool("ffmpeg", {"-hide_banner", "-nostats", "-i", QString::fromStdString(path), "-af",
                                           "astats=measure_perchannel=none", "-f", "null", "-"});
    const size_t at = r.err.rfind("RMS level dB:");
    // A missing figure gives 0 dB, which is far from the -23 dB the caller expects and so fails
    // its check.
    return at == std::string::npos ? 0 : std::stod(r.err.substr(at + 13));
}

} // namespace

TEST(AacCodec, SineKeepsLevelAndFrequencyThroughFilesAndBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const AudioFormat src = pcmFormat(AudioFormat::pcm32bit, 2);
    CodecPtr enc = AudioToolboxEncoder::Create(src, aacFormat(2, 256));
    ASSERT_TRUE(enc);
    const auto all = encodeTones(*enc, src, {1000, 1000}, 96000);
    const auto aac = aacPackets(all);
    // 96000 / 1024 is 93.75, so at least 94 packets are needed to hold the whole tone.
    ASSERT_GE(aac.size(), 94u);
    const auto cookie = static_cast<AudioToolboxEncoder&>(*enc).getMagicCookie();
    ASSERT_GE(cookie.size(), 2u);

    const std::string adts = dir.filePath("tone.aac").toStdString();
    const std::string mp4 = dir.filePath("tone.mp4").toStdString();
    ASSERT_TRUE(muxAac(adts, "adts", cookie, 2, aac));
    ASSERT_TRUE(muxAac(mp4, "mp4", cookie, 2, aac));
    // Both containers are read by outside tools: ADTS repeats the stream's description in front of
    // each packet, MP4 stores it once for the track.
    for (const std::string& path : {adts, mp4}) {
        const std::string s = probe(path, "stream=codec_name,profile,sample_rate,channels");
        EXPECT_NE(s.find("codec_name=aac"), std::string::npos) << s;
        EXPECT_NE(s.find("profile=LC"), std::string::npos) << s;
        EXPECT_NE(s.find("sample_rate=48000"), std::string::npos) << s;
        EXPECT_NE(s.find("channels=2"), std::string::npos) << s;
        // A sine of amplitude 0.1 has an RMS of 0.1 / sqrt(2), about -23.01 dB. Half a dB leaves
        // room for coding loss, but a gain wrong by a factor of two would be 6 dB off.
        EXPECT_NEAR(astatsRms(path), 20 * std::log10(0.1 / std::sqrt(2.0)), 0.5) << path;
    }
    const std::string packets = probe(mp4, "packet=duration", true);
    size_t n = 0, other = 0;
    // Each search starts one character behind the last match, so every packet's duration is
    // counted once; + 9 steps over "duration=".
    for (size_t pos = packets.find("duration="); pos != std::string::npos; pos = packets.find("duration=", pos + 1)) {
        const int d = std::stoi(packets.substr(pos + 9));
        ++n;
        other += d != 1024;
    }
    EXPECT_EQ(n, aac.size());
    EXPECT_LE(other, 1u); // the muxer may trim the last one

    // Our own decoder, from the raw packets with the stream's configuration.
    CodecPtr dec = AudioToolboxDecoder::Create(aacFormat(2, 0), pcmFormat(AudioFormat::pcm16bit, 2));
    ASSERT_TRUE(dec);
    FakeParameters params(esdsAround(cookie));
    ASSERT_TRUE(dec->Init(0, &params, 1));
    const auto pcm = channelsOf(decodeAll(*dec, aac));
    ASSERT_EQ(pcm.size(), 2u);
    // At least as many frames must come back as went in. The count may be higher, because the
    // encoder works in whole blocks: 94 of them are 96256 frames.
    EXPECT_GE(pcm[0].size(), 96000u);
    // Frequency is checked on one channel and level on the other, so both are covered. The window
    // avoids the start, where AAC output carries the codec's delay.
    EXPECT_NEAR(frequency(pcm[0], 4096, 20000), 1000, 3);
    EXPECT_NEAR(rmsDb(pcm[1], 4096, 20000), 20 * std::log10(0.1 / std::sqrt(2.0)), 0.5);
}

// Each sample type and byte order has to give the same frequency and level after a round trip.
// Swapped bytes would turn the tone into noise, and a wrong scale would move the level.
TEST(AacCodec, EverySourceLayoutEncodesTheSameTone)
{
    struct Case {
        uint32_t type;
        bool bigEndian;
    };
    for (const Case& c : {Case{AudioFormat::pcm16bit, false}, Case{AudioFormat::pcm16bit, true},
                          Case{AudioFormat::pcm24bit, false}, Case{AudioFormat::pcm24bit, true},
                          Case{AudioFormat::pcm32bit, true}, Case{AudioFormat::pcm8bit, false}}) {
        SCOPED_TRACE(std::to_string(c.type) + (c.bigEndian ? " BE" : " LE"));
        const AudioFormat src = pcmFormat(c.type, 1, c.bigEndian);
        CodecPtr enc = AudioToolboxEncoder::Create(src, aacFormat(1, 128));
        ASSERT_TRUE(enc);
        // Packets of 1000 frames do not line up with AAC blocks of 1024, so nearly every block is
        // put together from two inputs.
        const auto aac = aacPackets(encodeTones(*enc, src, {1000}, 24000, 1000));
        CodecPtr dec = AudioToolboxDecoder::Create(aacFormat(1, 0), pcmFormat(AudioFormat::pcm32bit, 1));
        FakeParameters params(esdsAround(static_cast<AudioToolboxEncoder&>(*enc).getMagicCookie()));
        ASSERT_TRUE(dec->Init(0, &params, 1));
        const auto pcm = channelsOf(decodeAll(*dec, aac));
        ASSERT_EQ(pcm.size(), 1u);
        EXPECT_NEAR(frequency(pcm[0], 4096, 20000), 1000, 5);
        EXPECT_NEAR(rmsDb(pcm[0], 4096, 20000), 20 * std::log10(0.1 / std::sqrt(2.0)), 0.5);
    }
}

TEST(AacCodec, OutputTimingFollowsTheInputPositions)
{
    struct Case {
        // sizes and starts run in parallel: input i has sizes[i] frames and begins at starts[i].
        std::vector<uint32_t> sizes;
        std::vector<int64_t> starts;
        // Expected start and frame number of the first outputs.
        std::vector<int64_t> outStarts;
    };
    // A block's time is the position of its first frame. In the first case two blocks use 2048 of
    // the 2400 frames, and the third starts at 1000 + 2048 = 3048 with the last 352. It takes 672
    // frames from the second input, so the fourth starts at 50000 + 672 = 50672, past the gap.
    const std::vector<Case> cases = {
        {{2400, 2400}, {1000, 50000}, {1000, 2024, 3048, 50672}},
        {{1024, 1024, 1024}, {0, 1024, 2048}, {0, 1024, 2048}},
        {{400}, {4096}, {4096, 5120}}, // padded with 624 frames of silence, then straight on
    };
    for (const Case& c : cases) {
        const AudioFormat src = pcmFormat(AudioFormat::pcm16bit, 2);
        CodecPtr enc = AudioToolboxEncoder::Create(src, aacFormat(2));
        ASSERT_TRUE(enc);
        std::vector<PacketPtr> all;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            auto o = drain(*enc, pcmPacket(src, c.starts[i], c.sizes[i], {440, 440}));
            all.insert(all.end(), o.begin(), o.end());
        }
        auto o = drain(*enc, endMarker());
        all.insert(all.end(), o.begin(), o.end());
        const auto aac = aacPackets(all);
        // Only the listed outputs are compared; the encoder may deliver more, such as the padded
        // last block of the first case.
        ASSERT_GE(aac.size(), c.outStarts.size());
        for (size_t i = 0; i < c.outStarts.size(); ++i) {
            EXPECT_EQ(item(aac[i]).time.value, c.outStarts[i]) << i;
            EXPECT_EQ(item(aac[i]).time.timescale, 48000);
            EXPECT_EQ(item(aac[i]).sampleCount, 1024u);
            // The frame number counts whole blocks of 1024 from time zero, rounded down: 1000
            // gives 0, 3048 gives 2 and 50672 gives 49.
            EXPECT_EQ(item(aac[i]).frameNumber, c.outStarts[i] / 1024);
            EXPECT_EQ(aac[i]->generation, 7u);
        }
        // This runs over all outputs, also those behind the listed ones: times may jump forward
        // over a gap but may not go back.
        for (size_t i = 1; i < aac.size(); ++i)
            EXPECT_EQ(item(aac[i]).time.value >= item(aac[i - 1]).time.value, true);
        // Every input comes back once, with 13, in order; the end marker leaves last.
        size_t inputs = 0;
        for (const PacketPtr& p : all)
            if (!p->dataStore().empty() && item(p).isFailed()) {
                EXPECT_EQ(item(p).getError(), 13u);
                ++inputs;
            }
        EXPECT_EQ(inputs, c.sizes.size());
        // back() on an empty vector is undefined, so the test has to stop here if nothing came
        // out.
        ASSERT_FALSE(all.empty());
        EXPECT_TRUE(all.back()->dataStore().empty() && all.back()->metaData.endOfClip);
    }
}

// Noise is hard to compress and makes the encoder spend the rate it was given, where a pure tone
// could leave bits unused.
TEST(AacCodec, NoiseEncodesAtTheBitRateOfTheParameters)
{
    QTemporaryDir dir;
    for (unsigned kbits : {128u, 256u}) {
        const AudioFormat src = pcmFormat(AudioFormat::pcm16bit, 2);
        CodecPtr enc = AudioToolboxEncoder::Create(src, aacFormat(2, kbits));
        ASSERT_TRUE(enc);
        const auto aac = aacPackets(encodeTones(*enc, src, {-1, -1}, 96000));
        const std::string path = dir.filePath(QString("noise%1.mp4").arg(kbits)).toStdString();
        ASSERT_TRUE(muxAac(path, "mp4", static_cast<AudioToolboxEncoder&>(*enc).getMagicCookie(), 2, aac));
        const std::string rate = probe(path, "stream=bit_rate");
        const size_t eq = rate.find('=');
        // Without this stop, a missing '=' would make eq + 1 wrap to 0, and std::stod would throw
        // on the text.
        ASSERT_NE(eq, std::string::npos) << rate;
        // Five percent either way: 121600 to 134400 bits per second for 128 kbit, 243200 to 268800
        // for 256 kbit.
        EXPECT_NEAR(std::stod(rate.substr(eq + 1)), kbits * 1000.0, kbits * 1000.0 * 0.05) << kbits;
    }
}

TEST(AacCodec, BitRateComesFromTheEncodingParameters)
{
    struct Case {
        const char* text;
        bool set;
        uint32_t kbits;
    };
    // Accepted is a leading 1, one semicolon and a plain number within the limit. Another first
    // field, a letter in the number, a third field or a rate of 600000 is refused.
    for (const Case& c : {Case{"1;256", true, 256}, Case{"1;64", true, 64}, Case{"2;256", false, 0},
                          Case{"1;600000", false, 0}, Case{"1;2a", false, 0}, Case{"", false, 0},
                          Case{"1;256;3", false, 0}}) {
        uint32_t k = 0;
        EXPECT_EQ(AudioToolboxConverter::parseBitRate(c.text, k), c.set) << c.text;
        // The output value is compared only after success; for refused text the test makes no
        // demand on it.
        if (c.set) {
            EXPECT_EQ(k, c.kbits);
        }
        AudioFormat target = aacFormat(2, 0);
        target.encodingParameters = c.text;
        // Text that parseBitRate refuses must not stop the encoder from being created.
        EXPECT_TRUE(AudioToolboxEncoder::Create(pcmFormat(AudioFormat::pcm16bit, 2), target)) << c.text;
    }
}

TEST(AacCodec, ChannelMaskSelectsTheSourceChannels)
{
    struct Case {
        uint16_t mask;
        // Expected tone per target channel (0: silent).
        std::vector<double> out;
    };
    // Channels 0, 2 and 3 carry different tones and the others none, so the decoded frequency
    // tells which source channel was picked.
    const std::vector<double> tones = {500, 0, 1500, 3000, 0, 0, 0, 0};
    // Bit n selects source channel n, and the selected channels fill the target from the lowest
    // up. 0x0005 has bits 0 and 2 set, which gives 500 and 1500 Hz; 0x0001 fills only the first
    // target channel and leaves the second silent.
    for (const Case& c : {Case{0x0005, {500, 1500}}, Case{0x000C, {1500, 3000}}, Case{0x0000, {0, 0}},
                          Case{0x0001, {500, 0}}}) {
        SCOPED_TRACE(c.mask);
        const AudioFormat src = pcmFormat(AudioFormat::pcm32bit, 8);
        CodecPtr enc = AudioToolboxEncoder::Create(src, aacFormat(2));
        ASSERT_TRUE(enc);
        // Sent before the first packet, so that the mask holds for the whole encode and no block
        // mixes two selections.
        enc->processMessage(MediaLib::Messaging::SetAudioChannelMaskMessage::create(c.mask));
        const auto aac = aacPackets(encodeTones(*enc, src, tones, 24000));
        CodecPtr dec = AudioToolboxDecoder::Create(aacFormat(2, 0), pcmFormat(AudioFormat::pcm16bit, 2));
        FakeParameters params(esdsAround(static_cast<AudioToolboxEncoder&>(*enc).getMagicCookie()));
        ASSERT_TRUE(dec->Init(0, &params, 1));
        const auto pcm = channelsOf(decodeAll(*dec, aac));
        ASSERT_EQ(pcm.size(), 2u);
        for (size_t j = 0; j < 2; ++j) {
            // A silent channel has no frequency to measure, so its level is checked instead.
            if (c.out[j])
                EXPECT_NEAR(frequency(pcm[j], 4096, 20000), c.out[j], 10) << j;
            else
                EXPECT_LT(rmsDb(pcm[j], 4096, 20000), -80) << j;
        }
    }
}

TEST(AacCodec, SixteenChannelsDecodeBackToSixteen)
{
    QTemporaryDir dir;
    const AudioFormat src = pcmFormat(AudioFormat::pcm32bit, 16);
    CodecPtr enc = AudioToolboxEncoder::Create(src, aacFormat(16, 1024));
    ASSERT_TRUE(enc);
    std::vector<double> tones;
    // The tones run from 300 to 3300 Hz in steps of 200. With a tolerance of 15 Hz, two exchanged
    // channels cannot pass.
    for (int c = 0; c < 16; ++c)
        tones.push_back(300.0 + 200.0 * c);
    const auto aac = aacPackets(encodeTones(*enc, src, tones, 24000));
    const auto cookie = static_cast<AudioToolboxEncoder&>(*enc).getMagicCookie();
    const std::string path = dir.filePath("sixteen.mp4").toStdString();
    ASSERT_TRUE(muxAac(path, "mp4", cookie, 16, aac));
    EXPECT_NE(probe(path, "stream=channels").find("channels=16"), std::string::npos);

    Vyn::VideoCodec::AudioStreamDescription desc;
    // Zero means success. The channel count has to be readable from the configuration alone,
    // without the file around it.
    ASSERT_EQ(Vyn::VideoCodec::DescribeAudioConfig(cookie.data(), cookie.size(), desc), 0);
    EXPECT_EQ(desc.channelsPerFrame, 16u);
    CodecPtr dec = AudioToolboxDecoder::Create(aacFormat(16, 0), pcmFormat(AudioFormat::pcm16bit, 16));
    FakeParameters params(esdsAround(cookie));
    ASSERT_TRUE(dec->Init(0, &params, 1));
    const auto pcm = channelsOf(decodeAll(*dec, aac));
    ASSERT_EQ(pcm.size(), 16u);
    for (int c = 0; c < 16; ++c)
        EXPECT_NEAR(frequency(pcm[size_t(c)], 4096, 20000), tones[size_t(c)], 15) << c;
}

TEST(AacCodec, AdtsFramesDecodeWithAndWithoutCrc)
{
    const AudioFormat src = pcmFormat(AudioFormat::pcm16bit, 2);
    CodecPtr enc = AudioToolboxEncoder::Create(src, aacFormat(2));
    const auto aac = aacPackets(encodeTones(*enc, src, {1000, 1000}, 24000));
    ASSERT_FALSE(aac.empty());
    // ADTS header (LC, 48 kHz index 3, 2 channels) in front of each raw packet; with CRC two more bytes.
    for (bool crc : {false, true}) {
        SCOPED_TRACE(crc ? "crc" : "no crc");
        std::vector<PacketPtr> framed;
        for (const PacketPtr& p : aac) {
            auto b = item(p).front();
            const size_t header = crc ? 9 : 7;
            // The ADTS length counts the header too. It has 13 bits, spread over three bytes: the
            // top two, the middle eight and the low three. A length of 400 gives 0, 0x32 and 0 in
            // those places.
            const size_t len = header + b->size;
            std::vector<uint8_t> f = {0xFF, uint8_t(crc ? 0xF0 : 0xF1), uint8_t(1 << 6 | 3 << 2 | 0),
                                      uint8_t(2 << 6 | (len >> 11)), uint8_t(len >> 3), uint8_t((len & 7) << 5 | 0x1F),
                                      0xFC};
            // These two bytes are fixed, not a checksum worked out from the frame, so the test
            // passes only if the decoder steps over them without comparing.
            if (crc)
                f.insert(f.end(), {0xAB, 0xCD});
            f.insert(f.end(), b->data, b->data + b->size);
            // The header goes in front of a copy's data, because the next round needs the raw
            // packets again.
            PacketPtr q = MediaLib::MediaPacket::createCopy(p);
            auto nb = MediaLib::MallocBuffer::alloc(f.size());
            std::memcpy(nb->data, f.data(), f.size());
            item(q).setData(nb);
            framed.push_back(q);
        }
        CodecPtr dec = AudioToolboxDecoder::Create(aacFormat(2, 0), pcmFormat(AudioFormat::pcm16bit, 2));
        // Without parameters the decoder has only the formats given to Create and the ADTS headers
        // to go by.
        ASSERT_TRUE(dec->Init(0, nullptr, 1));
        const auto decoded = decodeAll(*dec, framed);
        EXPECT_EQ(decoded.size(), framed.size());
        const auto pcm = channelsOf(decoded);
        ASSERT_EQ(pcm.size(), 2u);
        EXPECT_NEAR(frequency(pcm[0], 4096, 20000), 1000, 5);
    }
}

TEST(AacCodec, BadInputMarksTheItemAndReadsNothingPast)
{
    // The fixed seed gives the same bytes on every run, so a failing index can be reproduced.
    // Sizes run from 8 to 707 bytes.
    std::mt19937 rng(93);
    std::vector<std::vector<uint8_t>> inputs;
    for (int i = 0; i < 8; ++i) {
        std::vector<uint8_t> r(size_t(rng() % 700 + 8));
        for (auto& b : r)
            b = uint8_t(rng());
        inputs.push_back(r);
    }
    // A truncated ADTS frame: the header claims 400 bytes, 20 follow.
    inputs.push_back({0xFF, 0xF1, 0x4C, 0x80, 0x32, 0x1F, 0xFC, 0x21, 0x00, 0x49, 0x90, 0x02, 0x19, 0x00, 0x23,
                      0x80, 0x01, 0x02, 0x03, 0x04});
    inputs.push_back({0xFF, 0xF1, 0x4C}); // a header that does not fit
    size_t marks = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        // A new decoder for each input, so that what one broken packet leaves behind cannot change
        // the result of the next.
        CodecPtr dec = AudioToolboxDecoder::Create(aacFormat(2, 0), pcmFormat(AudioFormat::pcm16bit, 2));
        ASSERT_TRUE(dec->Init(0, nullptr, 1));
        PacketPtr p = MediaLib::MediaPacket::create(1, 1, MediaLib::MediaData::audio, MediaLib::MediaPacket::MetaData());
        MediaLib::MediaData& d = p->insertDataStream(0, MediaLib::MediaTime(0, 48000));
        d.format.audio = aacFormat(2, 0);
        d.sampleCount = 1024;
        auto b = MediaLib::MallocBuffer::alloc(inputs[i].size());
        std::memcpy(b->data, inputs[i].data(), inputs[i].size());
        d.setData(b);
        // Called directly and not through decodeAll, which would drop the undecoded items that
        // this test has to look at.
        dec->Convert(p, &heapAlloc);
        MediaLib::MediaData& out = item(p);
        // Either marked, or a whole block of PCM; never an AAC item passed on unmarked.
        const bool marked = out.getError() == 13u;
        const bool decoded = !out.isFailed() && out.format.audio.type == AudioFormat::pcm16bit && out.sampleCount == 1024;
        EXPECT_TRUE(marked || decoded) << i;
        marks += marked;
    }
    // Of the ten inputs at least eight must be marked; up to two may happen to decode, which the
    // check above allows as long as a whole block comes out.
    EXPECT_GE(marks, inputs.size() - 2);
}

TEST(AacCodec, DecoderConfigurationReaderFollowsTheTags)
{
    const std::vector<uint8_t> asc = {0x11, 0x90};
    const std::vector<uint8_t> good = esdsAround(asc, false);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool found;
    };
    // A configuration without any descriptor around it is accepted as well and comes back
    // unchanged.
    std::vector<Case> cases = {{"whole", good, true}, {"bare config", asc, true}};
    auto lying = good;
    // Byte 1 is the length of the outer descriptor; it now claims 127 bytes, more than the record
    // holds.
    lying[1] = 0x7F;
    cases.push_back({"ES length past the end", lying, false});
    auto noDsi = good;
    // The record ends with a tag, a length byte and the two configuration bytes, so the tag sits
    // four from the end. With another value there, no configuration may be found.
    noDsi[noDsi.size() - 4] = 0x06;
    cases.push_back({"no decoder specific info", noDsi, false});
    auto noDc = good;
    // Behind the outer tag and length come a two-byte ID and a flags byte, so index 5 is the tag
    // of the decoder configuration.
    noDc[5] = 0x07;
    cases.push_back({"no decoder config", noDc, false});
    cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + 10), false});
    // A set top bit says that another length byte follows. Four in a row ask for a fifth, more
    // than a descriptor length may have.
    cases.push_back({"long length", {0x03, 0x80, 0x80, 0x80, 0x80, 0x05}, false});
    for (const Case& c : cases) {
        const uint8_t* cfg = nullptr;
        size_t size = 0;
        // An exact copy, so that ASan sees any read past its end.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[c.bytes.size()]);
        std::memcpy(copy.get(), c.bytes.data(), c.bytes.size());
        EXPECT_EQ(Vyn::VideoCodec::FindAudioSpecificConfig(copy.get(), c.bytes.size(), cfg, size), c.found) << c.name;
        if (c.found) {
            // Compared while copy is still alive, as cfg may point into it.
            EXPECT_EQ(std::vector<uint8_t>(cfg, cfg + size), asc) << c.name;
        }
    }
    // A decoder with a broken record falls back to the stream's format.
    CodecPtr dec = AudioToolboxDecoder::Create(aacFormat(2, 0), pcmFormat(AudioFormat::pcm16bit, 2));
    auto broken = lying;
    // An esds box starts with four bytes of version and flags, so they go in front of the
    // descriptors here.
    broken.insert(broken.begin(), {0, 0, 0, 0});
    FakeParameters params(broken);
    EXPECT_TRUE(dec->Init(0, &params, 1));
}

// The result is 7, or 9 with a CRC, but only if the bytes hold the whole frame that the header
// announces; otherwise it is 0.
TEST(AacCodec, AdtsHeaderLengthNeedsTheWholeFrame)
{
    struct Case {
        std::vector<uint8_t> bytes;
        size_t length;
    };
    // `frame` is the full length including the header, split over three bytes: 10 gives 0x80, 0x01
    // and 0x5F.
    auto header = [](bool crc, size_t frame) {
        return std::vector<uint8_t>{0xFF, uint8_t(crc ? 0xF0 : 0xF1), 0x4C, uint8_t(0x80 | (frame >> 11)),
                                    uint8_t(frame >> 3), uint8_t((frame & 7) << 5 | 0x1F), 0xFC};
    };
    std::vector<Case> cases;
    auto a = header(false, 10);
    a.resize(10);
    cases.push_back({a, 7});
    auto b = header(true, 12);
    b.resize(12);
    cases.push_back({b, 9});
    // The header is well formed but announces 400 bytes where 20 are present, so the length must
    // be 0.
    auto c = header(false, 400);
    c.resize(20);
    cases.push_back({c, 0});
    // The sync pattern needs twelve set bits and this has eleven; the entry after it ends before
    // the length field.
    cases.push_back({{0xFF, 0xE0, 0, 0, 0, 0, 0, 0}, 0});
    cases.push_back({{0xFF, 0xF1}, 0});
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(Vyn::VideoCodec::AdtsHeaderLength(cases[i].bytes.data(), cases[i].bytes.size()), cases[i].length)
            << i;
}

// The tones are not checked, because it depends on thread timing which mask a block is encoded
// with. What counts is that every input returns, enough AAC comes out and the end marker arrives
// last.
TEST(AacCodec, EncoderNodeDrivesTheConverterOnItsWorker)
{
    const AudioFormat src = pcmFormat(AudioFormat::pcm32bit, 8);
    CodecPtr enc = AudioToolboxEncoder::Create(src, aacFormat(2));
    ASSERT_TRUE(enc);
    auto node = MediaLib::MediaNode::create<MediaLib::NewEncoderBase>(enc, 0u, 0u, 2);
    auto sink = MediaLib::MediaNode::create<mediatest::SinkNode>();
    node->setOutputNode(sink);
    const uint32_t inputs = 40;
    for (uint32_t i = 0; i < inputs; ++i) {
        node->newPacket(pcmPacket(src, int64_t(i) * 1200, 1200, {1000, 0, 2000}));
        // Masks arrive on another thread than the worker's.
        node->processMessage(MediaLib::Messaging::SetAudioChannelMaskMessage::create(i % 2 ? 0x0005 : 0x0003));
    }
    node->newPacket(endMarker());
    ASSERT_TRUE(sink->waitForPackets(1));
    // The end marker leaves the encoder last, so once it has arrived the list is complete and can
    // be counted.
    ASSERT_TRUE(mediatest::waitUntil([&] {
        auto a = sink->arrivals();
        return !a.empty() && a.back().packet->dataStore().empty() && a.back().packet->metaData.endOfClip;
    }));
    size_t aac = 0, consumed = 0;
    for (const auto& a : sink->arrivals()) {
        // The end marker carries no item, so it has to be skipped before item() is called.
        if (a.packet->dataStore().empty())
            continue;
        // A spent input comes back marked as failed; this is how the encoder reports it as used
        // up, not an encoding error.
        if (item(a.packet).isFailed())
            ++consumed;
        else
            aac += item(a.packet).format.audio.type == AudioFormat::AAC;
    }
    EXPECT_EQ(consumed, inputs);
    // 40 inputs of 1200 frames are 48000 frames, which fill 46 whole blocks of 1024.
    EXPECT_GE(aac, size_t(inputs * 1200 / 1024));
    node->destroyHub();
    sink->destroyHub();
}
