// The codec selection (image table, the two-stage conversion, the audio pairing) and the decoder
// and encoder node chains built from it: node kinds in order for each case, and failed builds
// that leave no chain and no media thread behind. H.264 parameters come from a stream ffmpeg makes.
#include "AVFoundationCodec.h"
#include "AudioChannelMixer.h"
#include "AudioToolboxCodecs.h"
#include "CodecChains.h"
#include "CodecNodes.h"
#include "CodecSelection.h"
#include "H26xTestSupport.h"
#include "InterFrameDecoder.h"
#include "IntraFrameCodecs.h"
#include "MJPGDecoder.h"
#include "MediaClip.h"
#include "MediaStream.h"
#include "MediaTestSupport.h"
#include "NodeTestSupport.h"
#include "StandInClip.h"
#include "Transcoding.h"
#include "OutsideTool.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace MediaLib;
using F = ImageFormat::Formats;

namespace {

// The flags go on the first format only, which is how a test describes a stereo consumer. An empty
// list is left alone, since front() on it would be undefined.
TFormatList<ImageFormat> images(std::initializer_list<uint32_t> codes, uint32_t firstFlags = 0)
{
    TFormatList<ImageFormat> list;
    for (uint32_t c : codes) {
        ImageFormat f;
        f.type = F(c);
        list.push_back(f);
    }
    if (!list.empty())
        list.front().flags = firstFlags;
    return list;
}

AudioFormat audio(uint32_t type, uint32_t channels = 2, uint32_t rate = 48000)
{
    AudioFormat a;
    a.type = type;
    a.channels = channels;
    a.sampleRate = rate;
    return a;
}

std::string name(const CodecPtr& c);

// A codec as text: "conv 19>22", "clamp 19>17", "vtenc 16>102", "vtdec 103>17", "mjpeg >18",
// "avf 102>16", "inter 109", "placeholder", "aacenc 14>1001", "aacdec 1001>14", "widen 11>13",
// "[a + b]".
std::string name(const CodecPtr& c)
{
    // A null pointer must be answered before the casts, which dereference c. A combined codec is
    // written by calling this function on its two halves, so nested pairs come out as nested
    // brackets. The numbers are the codec's own source and target formats, which lets the tables
    // check what was really built.
    std::ostringstream o;
    if (!c)
        return "none";
    if (auto* p = dynamic_cast<CombinedCodec*>(c.get()))
        o << "[" << name(p->first()) << " + " << name(p->second()) << "]";
    else if (auto* p = dynamic_cast<VynPixelConversionCodec*>(c.get()))
        o << (p->clamps() ? "clamp " : "conv ") << p->FromImage() << ">" << p->ToImage();
    else if (dynamic_cast<VideoToolboxEncoder*>(c.get()))
        o << "vtenc " << c->FromImage() << ">" << c->ToImage();
    else if (dynamic_cast<VideoToolboxDecoder*>(c.get()))
        o << "vtdec " << c->FromImage() << ">" << c->ToImage();
    else if (dynamic_cast<MJPGDecoder*>(c.get()))
        o << "mjpeg >" << c->ToImage();
    else if (dynamic_cast<AVFoundationDecoder*>(c.get()))
        o << "avf " << c->FromImage() << ">" << c->ToImage();
    else if (dynamic_cast<InterFrameDecoder*>(c.get()))
        o << "inter " << c->FromImage();
    else if (dynamic_cast<PlaceholderImageCodec*>(c.get()))
        o << "placeholder";
    else if (dynamic_cast<AudioToolboxEncoder*>(c.get()))
        o << "aacenc " << c->FromAudio() << ">" << c->ToAudio();
    else if (dynamic_cast<AudioToolboxDecoder*>(c.get()))
        o << "aacdec " << c->FromAudio() << ">" << c->ToAudio();
    else if (dynamic_cast<Pcm16To32Codec*>(c.get()))
        o << "widen " << c->FromAudio() << ">" << c->ToAudio();
    else
        o << "?";
    return o.str();
}

// The chain first to last: "dec(<codec>)", "enc(<codec>)", "mixer", "merger".
std::string chain(const MediaNodePtr& first, const MediaNodePtr& last)
{
    std::ostringstream o;
    MediaNodePtr n = first;
    MediaNodePtr seen;
    // The limit of 16 nodes ends the walk if the links ever form a loop; the text then fails the
    // comparison instead of hanging the test.
    for (int guard = 0; n && guard < 16; ++guard) {
        if (guard)
            o << " | ";
        if (auto* d = dynamic_cast<DecoderBase*>(n.get()))
            o << "dec(" << name(d->codec()) << ")";
        else if (auto* e = dynamic_cast<NewEncoderBase*>(n.get()))
            o << "enc(" << name(e->codec()) << ")";
        else if (dynamic_cast<AudioChannelMixer*>(n.get()))
            o << "mixer";
        else if (dynamic_cast<AudioDataMerger*>(n.get()))
            o << "merger";
        else
            o << "?";
        seen = n;
        n = n->getOutputNode();
    }
    // The builder hands out both ends of the chain, so the last node reached from the first must
    // be the one it named. Two null ends agree and give an empty string, the text the encoder
    // tests expect when nothing has to be converted.
    if (seen != last)
        o << " (last node differs)";
    return o.str();
}

// A clip of one stream; the stream answers H.26x codec parameters when given a record.
class OneStreamClip : public mediatest::StandInClip {
public:
    // An empty record gives a stream without codec parameters. With withStream false there is no
    // stream at all, yet getFormat() still answers, so a builder sees a format it can't find a
    // main stream for.
    OneStreamClip(const ClipFormat& f, const std::vector<uint8_t>& record, bool withStream = true) : mFormat(f)
    {
        if (!withStream)
            return;
        auto store = std::make_shared<MetaDataStore>();
        store->setFormat(f);
        mStream = std::make_shared<MediaStream>(store);
        mStream->setFormat(f);
        if (!record.empty()) {
            GenericCodecDescriptor d;
            d.data = MallocBuffer::alloc(record.size());
            std::memcpy(d.data->data, record.data(), record.size());
            // The parameters are stored under the format's image type, so f must already carry its
            // final type when the clip is constructed.
            mStream->setCodecParameters(f.image.type, d);
        }
    }
    unsigned getStreamCount(unsigned) override { return mStream ? 1 : 0; }
    std::shared_ptr<MediaStream> getStream(int id) override { return id == 0 ? mStream : nullptr; }
    std::shared_ptr<MediaStream> getMainStream() override { return mStream; }
    bool isValidStreamId(int id) override { return id == 0 && mStream; }
    ClipFormat getFormat() override { return mFormat; }
    ClipFormat getStreamFormat(int) override { return mFormat; }

private:
    ClipFormat mFormat;
    std::shared_ptr<MediaStream> mStream;
};

const h26xtest::Stream& x264()
{
    // The stream is made on the first call and shared by the later ones. Callers check ok before
    // using it, because making it can fail.
    static const h26xtest::Stream s = h26xtest::x264Stream();
    return s;
}

// The duration of 1001 at a scale of 30000 is one frame at about 29.97 frames per second. Without
// an audio argument the clip has no sound.
ClipFormat clipFormat(uint32_t image, uint32_t w = 1920, uint32_t h = 1080, AudioFormat a = {})
{
    ClipFormat f;
    f.frameDuration = 1001;
    f.frameDurationScale = 30000;
    f.image.type = F(image);
    f.image.width = w;
    f.image.height = h;
    f.audio = a;
    return f;
}

class CodecChains : public mediatest::MediaFixture {};

} // namespace

TEST(CodecSelection, ImageTable)
{
    struct Case {
        uint32_t source;
        TFormatList<ImageFormat> accepted;
        const char* made;
    };
    // The order of the accepted list doesn't settle the choice: YUV10Bit offered YUV8Bit and then
    // RGB10Bit goes to 19, the second entry. Where no single codec fits, two are joined: RGB10Bit
    // reaches PRORES4444 by "conv 19>23" and then "vtenc 23>106". YUV10Bit to DVCPRO gives
    // nothing, although BGRA8Bit gets there through 16. H.264 and HEVC get the inter-frame decoder
    // whatever the list holds, even when it is empty.
    const std::vector<Case> cases = {
        {F::RGB10Bit, images({F::YUV8Bit, F::R10b}), "conv 19>22"},
        {F::RGB10Bit, images({F::YUV10Bit}), "clamp 19>17"},
        {F::RGB10Bit, images({F::PRORES4444XQ, F::PRORES4444}), "[conv 19>23 + vtenc 23>106]"},
        {F::YUV10Bit, images({F::DVCPRO}), "none"},
        {F::BGRA8Bit, images({F::DVCPRO}), "[conv 18>16 + vtenc 16>102]"},
        {F::YUV8Bit, images({F::PRORES4444, F::PRORES422PROXY}), "vtenc 16>111"},
        {F::YUV8Bit, images({F::R10B, F::PRORES422, F::YUV10Bit}), "conv 16>17"},
        {F::YUV10Bit, images({F::YUV8Bit, F::RGB10Bit}), "conv 17>19"},
        {F::YUV10Bit, images({F::PRORES422HQ}), "vtenc 17>104"},
        {F::BGRA8Bit, images({F::R10L, F::RGB10Bit}), "conv 18>19"},
        {F::R10l, images({F::YUV8Bit, F::BGRA8Bit}), "conv 20>18"},
        {F::R10B, images({F::YUV8Bit}), "conv 23>16"},
        {F::MJPEG, images({F::YUV8Bit, F::BGRA8Bit}), "mjpeg >18"},
        {F::MJPEG, images({F::YUV10Bit}), "none"},
        {F::DVCPRO, images({F::BGRA8Bit, F::YUV8Bit}), "avf 102>16"},
        {F::PRORES422LT, images({F::YUV8Bit, F::YUV10Bit}), "vtdec 105>17"},
        {F::PRORES422PROXY, images({F::YUV8Bit}), "vtdec 111>16"},
        {F::PRORES4444, images({F::YUV8Bit, F::RGB10Bit}), "[vtdec 106>23 + conv 23>19]"},
        {F::PRORES4444XQ, images({F::YUV8Bit}), "vtdec 107>16"},
        {F::H264, images({}), "inter 109"},
        {F::HEVC, images({F::MJPEG}), "inter 110"},
        {F::YUV8Bit, images({}), "none"},
        {F::NV12, images({F::BGRA8Bit, F::YUV8Bit}), "none"},
        {F::RGB8Bit, images({F::BGRA8Bit, F::YUV8Bit}), "none"},
        {F::DNxHD, images({F::YUV8Bit}), "none"},
    };
    for (const Case& c : cases) {
        // A fresh null pointer for each row, because one that still held a codec would turn a
        // "none" row into a success, as the check after the loop shows.
        CodecPtr codec;
        const bool made = Transcoding::getImageCodec(c.source, c.accepted, codec);
        EXPECT_EQ(name(codec), c.made) << "source " << c.source;
        EXPECT_EQ(made, std::string(c.made) != "none") << "source " << c.source;
    }
    // A pointer that holds a codec is kept when nothing is made.
    CodecPtr kept = std::make_shared<VynPixelConversionCodec>(16, 18, false);
    // The result says whether the pointer holds a codec afterwards, not whether this call made
    // one: NV12 has no conversion here, yet the answer is true and the old "conv 16>18" stays.
    EXPECT_TRUE(Transcoding::getImageCodec(F::NV12, F::BGRA8Bit, kept));
    EXPECT_EQ(name(kept), "conv 16>18");
}

TEST(CodecSelection, ConversionWithGuaranteedOutput)
{
    struct Case {
        uint32_t source, target;
        bool ok;
        const char* made;
    };
    // Unlike the table lookup, this must end exactly in the target format, so a second stage is
    // added when the decoder can't deliver it. The MJPEG decoder gives 18, and "conv 18>17" then
    // carries it to YUV10Bit. An encoded target such as DVCPRO from PRORES422 is refused.
    const std::vector<Case> cases = {
        {F::YUV10Bit, F::BGRA8Bit, true, "conv 17>18"},
        {F::PRORES4444, F::BGRA8Bit, true, "[vtdec 106>17 + conv 17>18]"},
        {F::MJPEG, F::YUV10Bit, true, "[mjpeg >18 + conv 18>17]"},
        // The DV decoder reads its movie file: without a stream it cannot start.
        {F::DVCPRO, F::BGRA8Bit, false, ""},
        {F::NV12, F::BGRA8Bit, false, ""},
        {F::PRORES422, F::DVCPRO, false, ""},
    };
    for (const Case& c : cases) {
        CodecPtr codec;
        const bool ok = Transcoding::getImageCodecForConvert(c.source, c.target, codec, 0, nullptr);
        EXPECT_EQ(ok, c.ok) << c.source << " to " << c.target;
        // When the call fails against expectation the codec may be null, so it is looked at only
        // if both the result and the expectation are true.
        if (ok && c.ok) {
            EXPECT_EQ(name(codec), c.made);
            EXPECT_EQ(codec->ToImage(), c.target);
        }
    }
}

TEST(CodecSelection, InterFrameStagesFollowTheDecodersOutput)
{
    ASSERT_TRUE(x264().ok);
    // The record must belong to the format beside it, so both come from the same generated stream.
    goptest::Parameters p(x264().format, x264().record);
    CodecPtr codec;
    ASSERT_TRUE(Transcoding::getImageCodecForConvert(F::H264, F::BGRA8Bit, codec, 0, &p));
    EXPECT_EQ(name(codec), "inter 109");
    EXPECT_EQ(codec->ToImage(), F::BGRA8Bit);
    CodecPtr yuv;
    goptest::Parameters q(x264().format, x264().record);
    ASSERT_TRUE(Transcoding::getImageCodecForConvert(F::H264, F::YUV8Bit, yuv, 0, &q));
    // The decoder's own output is BGRA8Bit (18), so a request for that needs no second stage,
    // while YUV8Bit gets a conversion from 18 to 16 behind it.
    EXPECT_EQ(name(yuv), "[inter 109 + conv 18>16]");
    // Without parameters the decoder cannot start: no codec.
    CodecPtr none;
    EXPECT_FALSE(Transcoding::getImageCodecForConvert(F::H264, F::BGRA8Bit, none, 0, nullptr));
}

TEST(CodecSelection, AudioPairing)
{
    struct Case {
        AudioFormat source;
        TFormatList<AudioFormat> accepted;
        const char* made;
    };
    // AAC decodes to the deepest accepted PCM type and not the first one listed: 24-bit wins over
    // 16-bit, and 32-bit over 8-bit. PCM to AAC is encoded, but PCM to another PCM type is not
    // this function's work and gives no codec, just as AAC to AAC needs none.
    const std::vector<Case> cases = {
        {audio(AudioFormat::AAC), {audio(AudioFormat::pcm16bit), audio(AudioFormat::pcm24bit)}, "aacdec 1001>14"},
        {audio(AudioFormat::AAC), {audio(AudioFormat::pcm8bit), audio(AudioFormat::pcm32bit)}, "aacdec 1001>13"},
        {audio(AudioFormat::pcm24bit), {audio(AudioFormat::pcm16bit)}, "none"},
        {audio(AudioFormat::pcm16bit), {audio(AudioFormat::pcm24bit), audio(AudioFormat::AAC)}, "aacenc 11>1001"},
        {audio(AudioFormat::AAC), {audio(AudioFormat::AAC)}, "none"},
        {audio(AudioFormat::NoAudio), {audio(AudioFormat::AAC)}, "none"},
        {audio(AudioFormat::pcm16bit), {}, "none"},
    };
    for (const Case& c : cases) {
        CodecPtr codec;
        EXPECT_EQ(Transcoding::getAudioCodec(c.source, c.accepted, codec), std::string(c.made) != "none");
        EXPECT_EQ(name(codec), c.made) << "source " << c.source.type;
    }
}

TEST_F(CodecChains, DecoderChains)
{
    ASSERT_TRUE(x264().ok);
    const AudioFormat pcm = audio(AudioFormat::pcm16bit, 2, 48000);
    struct Case {
        const char* what;
        uint32_t image;
        bool record;
        bool stream;
        AudioFormat clipAudio;
        TFormatList<ImageFormat> accepted;
        TFormatList<AudioFormat> audios;
        const char* nodes;
    };
    // Each chain ends in the merger, even when nothing has to be decoded. Image and audio nodes
    // are decided apart: H.264 without parameters gets no image decoder, but its AAC sound is
    // still decoded. With parameters and no way to the accepted format, a placeholder codec stands
    // in. Where a clip with a main stream meets a consumer that takes YUV8Bit or YUV10Bit but not
    // BGRA8Bit, an extra conversion from 18 follows the image decoder, or stands alone if the
    // clip's format is accepted as it is.
    const std::vector<Case> cases = {
        {"H.264 to BGRA", F::H264, true, true, pcm, images({F::BGRA8Bit}), {pcm}, "dec(inter 109) | merger"},
        {"H.264 to YUV8Bit", F::H264, true, true, pcm, images({F::YUV8Bit}), {pcm},
         "dec(inter 109) | dec(conv 18>16) | dec(conv 18>16) | merger"},
        {"H.264 without parameters", F::H264, false, true, audio(AudioFormat::AAC),
         images({F::BGRA8Bit}), {pcm}, "dec(aacdec 1001>11) | merger"},
        {"H.264 without a main stream", F::H264, false, false, {}, images({F::YUV8Bit}), {pcm}, "merger"},
        {"H.264 with no conversion to the accepted list", F::H264, true, true, {}, images({F::MJPEG}), {},
         "dec(placeholder) | merger"},
        {"YUV8Bit accepted as it is", F::YUV8Bit, false, true, {}, images({F::YUV8Bit}), {},
         "dec(conv 18>16) | merger"},
        {"MJPEG accepted as it is", F::MJPEG, false, true, {}, images({F::MJPEG}), {}, "merger"},
        {"YUV10Bit to BGRA", F::YUV10Bit, false, true, pcm, images({F::BGRA8Bit}), {pcm}, "dec(conv 17>18) | merger"},
        {"ProRes to YUV10Bit", F::PRORES422, false, true, {}, images({F::YUV10Bit}), {},
         "dec(vtdec 103>17) | dec(conv 18>17) | merger"},
        {"no accepted images", F::PRORES422, false, true, {}, {}, {}, "merger"},
        {"8-bit RGB to BGRA", F::RGB8Bit, false, true, {}, images({F::YUV8Bit, F::BGRA8Bit}), {},
         "dec(conv 11>18) | merger"},
        {"8-bit RGB to YUV10Bit", F::RGB8Bit, false, true, {}, images({F::YUV10Bit}), {},
         "dec(conv 11>17) | dec(conv 18>17) | merger"},
        {"8-bit RGBA to YUV8Bit", F::RGBA8Bit, false, true, {}, images({F::YUV8Bit}), {},
         "dec(conv 13>16) | dec(conv 18>16) | merger"},
        {"16-bit sound for a consumer of 32-bit sound", F::YUV10Bit, false, true, pcm, images({F::YUV10Bit}),
         {audio(AudioFormat::pcm32bit, 16, 48000)}, "dec(conv 18>17) | dec(widen 11>13) | merger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows with a record start from the generated stream's format, so that the picture size
        // agrees with the parameters; the others use the plain 1920 by 1080 one. Image type and
        // sound are then set from the row.
        ClipFormat f = c.record ? x264().format : clipFormat(c.image);
        f.image.type = F(c.image);
        f.audio = c.clipAudio;
        auto clip = std::make_shared<OneStreamClip>(f, c.record ? x264().record : std::vector<uint8_t>(), c.stream);
        MediaNodePtr first, last;
        ASSERT_EQ(Transcoding::buildDecoderChain(clip, c.accepted, c.audios, first, last), Errors::NoError);
        EXPECT_EQ(chain(first, last), c.nodes);
        // Safe to call without a null check here, since even the shortest of these chains holds a
        // merger. Each chain is taken down before the next one is built.
        first->destroyHub();
    }
}

TEST_F(CodecChains, EncoderChains)
{
    const AudioFormat pcm = audio(AudioFormat::pcm16bit, 2, 48000);
    struct Case {
        const char* what;
        ClipFormat source, target;
        const char* nodes;
    };
    ClipFormat ntsc = clipFormat(F::YUV8Bit, 720, 486, pcm);
    // 486 lines against 480 differ by exactly the 6 allowed, so the pair counts as equal and no
    // node is made.
    ntsc.image.heightAllowance = 6;
    ClipFormat ntsc480 = clipFormat(F::YUV8Bit, 720, 480, pcm);
    ClipFormat stereo = clipFormat(F::YUV8Bit, 1920, 1080, pcm);
    // Only the packing flag differs from the source. Image type and size are equal, so the
    // expected nodes come from the flag alone.
    stereo.image.flags = ImageFormat::SideBySide;
    // An empty string means that source and target already match and no chain is built. RGB10Bit
    // and BGRA8Bit reach ProRes 422 through YUV10Bit, with one node for the conversion and one for
    // the encoder. A stereo packing change goes from 16 to 17 and back, although the type is the
    // same at both ends. For sound, a higher channel count alone adds nothing, 32 to 16-bit takes
    // the mixer, and AAC takes an encoder. A target without sound drops the source's sound without
    // failing.
    const std::vector<Case> cases = {
        {"identical", clipFormat(F::YUV10Bit, 1920, 1080, pcm), clipFormat(F::YUV10Bit, 1920, 1080, pcm), ""},
        {"height within the allowance", ntsc, ntsc480, ""},
        {"v210 to ProRes 422", clipFormat(F::YUV10Bit), clipFormat(F::PRORES422), "enc(vtenc 17>103)"},
        {"RGB10Bit to ProRes 422 through YUV10Bit", clipFormat(F::RGB10Bit), clipFormat(F::PRORES422),
         "enc(clamp 19>17) | enc(vtenc 17>103)"},
        {"BGRA to ProRes 422 through YUV10Bit", clipFormat(F::BGRA8Bit), clipFormat(F::PRORES422HQ),
         "enc(conv 18>17) | enc(vtenc 17>104)"},
        {"stereo packing differs", clipFormat(F::YUV8Bit, 1920, 1080, pcm), stereo,
         "enc(conv 16>17) | enc(conv 17>16)"},
        {"more channels of the same PCM", clipFormat(F::NoImage, 0, 0, pcm),
         clipFormat(F::NoImage, 0, 0, audio(AudioFormat::pcm16bit, 8)), ""},
        {"PCM type changes in the mixer", clipFormat(F::NoImage, 0, 0, audio(AudioFormat::pcm32bit, 2)),
         clipFormat(F::NoImage, 0, 0, audio(AudioFormat::pcm16bit, 2)), "mixer"},
        {"PCM to AAC", clipFormat(F::NoImage, 0, 0, audio(AudioFormat::pcm24bit, 2)),
         clipFormat(F::NoImage, 0, 0, audio(AudioFormat::AAC, 2)), "enc(aacenc 14>1001)"},
        {"target without sound", clipFormat(F::YUV10Bit, 1920, 1080, pcm), clipFormat(F::PRORES422),
         "enc(vtenc 17>103)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MediaNodePtr first, last;
        ASSERT_EQ(Transcoding::buildEncoderChain(nullptr, c.source, c.target, first, last), Errors::NoError);
        EXPECT_EQ(chain(first, last), c.nodes);
        // The rows that need no conversion succeed with a null first node, so there is nothing to
        // take down.
        if (first)
            first->destroyHub();
    }
}

TEST_F(CodecChains, FailedBuildsLeaveNoChainAndNoThread)
{
    const AudioFormat pcm = audio(AudioFormat::pcm16bit, 2, 48000);
    // Taken before anything is built, so threads that were already running are not counted against
    // the failed builds.
    const int before = Vyn::Core::liveMediaThreads();
    MediaNodePtr first, last;
    // Image nodes made, then the sample rates disagree.
    EXPECT_EQ(Transcoding::buildEncoderChain(nullptr, clipFormat(F::RGB10Bit, 1920, 1080, pcm),
                                             clipFormat(F::PRORES422, 1920, 1080, audio(AudioFormat::pcm16bit, 2, 44100)),
                                             first, last),
              Errors::GeneralFailure);
    // The image nodes could be made in this case, so null ends here show that a half-built chain
    // isn't handed to the caller.
    EXPECT_FALSE(first);
    EXPECT_FALSE(last);
    // 16-bit to 24-bit PCM: neither the mixer nor a codec, directly or through 16-bit.
    EXPECT_EQ(Transcoding::buildEncoderChain(nullptr, clipFormat(F::NoImage, 0, 0, pcm),
                                             clipFormat(F::NoImage, 0, 0, audio(AudioFormat::pcm24bit)), first, last),
              Errors::GeneralFailure);
    // No image encoder at all.
    EXPECT_EQ(Transcoding::buildEncoderChain(nullptr, clipFormat(F::NV12), clipFormat(F::PRORES422), first, last),
              Errors::GeneralFailure);
    struct Case {
        const char* what;
        ClipFormat format;
        TFormatList<ImageFormat> accepted;
        TFormatList<AudioFormat> audios;
    };
    // Each row breaks one condition. The flag on the first accepted format asks for stereo from a
    // 2D clip. The audio rows have a valid image path and fail on sound alone: 48000 against 44100
    // Hz, or 16-bit to 24-bit, for which there is no codec. The last row shows that widening to
    // 32-bit doesn't excuse a different sample rate.
    const std::vector<Case> cases = {
        {"2D clip, stereo consumer", clipFormat(F::YUV10Bit), images({F::BGRA8Bit}, ImageFormat::SideBySide), {}},
        {"no conversion to the accepted list", clipFormat(F::NV12), images({F::BGRA8Bit}), {}},
        {"sample rate differs", clipFormat(F::YUV10Bit, 1920, 1080, pcm), images({F::BGRA8Bit}),
         {audio(AudioFormat::pcm16bit, 2, 44100)}},
        {"no audio decoder", clipFormat(F::YUV10Bit, 1920, 1080, pcm), images({F::BGRA8Bit}),
         {audio(AudioFormat::pcm24bit)}},
        {"8-bit RGB, nothing it converts to", clipFormat(F::RGB8Bit), images({F::MJPEG}), {}},
        {"16-bit sound widened, sample rate differs", clipFormat(F::YUV10Bit, 1920, 1080, pcm), images({F::BGRA8Bit}),
         {audio(AudioFormat::pcm32bit, 16, 44100)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both ends are cleared for each row, so a pointer left by an earlier failure can't be
        // blamed on this one.
        first = last = nullptr;
        auto clip = std::make_shared<OneStreamClip>(c.format, std::vector<uint8_t>());
        EXPECT_EQ(Transcoding::buildDecoderChain(clip, c.accepted, c.audios, first, last), Errors::GeneralFailure);
        EXPECT_FALSE(first);
        EXPECT_FALSE(last);
    }
    // A node's thread may still be on its way out when the build returns, so the count is awaited
    // up to the deadline instead of being compared at once.
    EXPECT_TRUE(Vyn::Core::waitForMediaThreads(before, mediatest::kDeadline));
}

TEST_F(CodecChains, PipelineSeamBuildsTheseChains)
{
    // The start-up step installs the builders; installing again is harmless.
    Transcoding::installCodecChains();
    MediaNodePtr first, last;
    // This goes through the installed builders and not straight to buildEncoderChain(), and must
    // give the same chain as the direct call does for this pair of formats.
    ASSERT_EQ(Transcoding::createEncoder(nullptr, clipFormat(F::YUV10Bit), clipFormat(F::PRORES422), first, last),
              Errors::NoError);
    EXPECT_EQ(chain(first, last), "enc(vtenc 17>103)");
    first->destroyHub();
}

TEST_F(CodecChains, ThePreviewChainDeliversFfmpegsPictures)
{
    const h26xtest::Stream& s = x264();
    ASSERT_TRUE(s.ok);
    ClipFormat f = s.format;
    f.audio = audio(AudioFormat::pcm16bit);
    // The clip's format keeps the generated stream's size and image type, which the record was
    // made for; only the sound is added.
    auto clip = std::make_shared<OneStreamClip>(f, s.record);
    MediaNodePtr first, last;
    ASSERT_EQ(Transcoding::buildDecoderChain(clip, images({F::BGRA8Bit}), {audio(AudioFormat::pcm16bit)}, first, last),
              Errors::NoError);
    // Checked before any packet is sent: with the inter-frame decoder as the only decoder, the
    // pictures compared below are its own BGRA output with no later conversion.
    ASSERT_EQ(chain(first, last), "dec(inter 109) | merger");
    auto sink = MediaNode::create<mediatest::SinkNode>();
    last->setOutputNode(sink);
    for (size_t i = 0; i < s.samples.size(); ++i)
        first->newPacket(h26xtest::requestFor(s, i));
    // The end-of-stream item follows the last sample, so pictures the decoder is still holding
    // back are delivered too.
    first->newPacket(goptest::endOfStreamItem(s.format));
    // One packet more than there are samples, because the end-of-stream item also travels down to
    // the sink. The assertion guards the indexing of arrivals below.
    ASSERT_TRUE(sink->waitForPackets(s.samples.size() + 1));
    const auto arrivals = sink->arrivals();
    for (size_t i = 0; i < s.samples.size(); ++i) {
        SCOPED_TRACE(i);
        MediaData& d = arrivals[i].packet->data(0);
        ASSERT_FALSE(d.isFailed());
        EXPECT_EQ(d.format.image.type, F::BGRA8Bit);
        auto picture = h26xtest::pictureOf(arrivals[i].packet);
        ASSERT_TRUE(picture);
        // Two hashes separate two kinds of failure: this one covers the decoded YUV picture, the
        // next one the BGRA bytes made from it. If only the second differs, the decoding was right
        // and the colour conversion wasn't.
        EXPECT_EQ(picture->SourceMd5(), s.md5[i]) << "the decoded YUV picture is ffmpeg's";
        EXPECT_EQ(h26xtest::md5Of(d.getData(0)->data, d.getData(0)->size), s.bgraMd5[i]);
    }
    first->destroyHub();
}

// 10-bit DPX sequences from ffmpeg, each frame read from its own file into a pooled buffer as the
// reader does and sent down the clip's chain on its two workers: every picture is ffmpeg's BGRA of
// the same file. The sources are 8-bit ones that change every frame: ffmpeg dithers other 10-bit
// values on the way to 8 bits, so its pictures of them are no exact reference.
TEST_F(CodecChains, DpxSequencesDecodeFrameByFrameAsFfmpeg)
{
    struct Case {
        const char* source;
        uint32_t width, height;
    };
    const Case cases[] = {{"testsrc=size=320x240:rate=25", 320, 240}, {"testsrc=size=64x48:rate=25", 64, 48}};
    auto ffmpeg = [](const QStringList& args) { return outsidetool::output("ffmpeg", args); };
    const int frames = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // The one pattern serves ffmpeg for writing and reading and QString::asprintf for opening,
        // so the numbering must start at 0 in all of them: i = 3 opens f003.dpx.
        const QString pattern = dir.path() + "/f%03d.dpx";
        ffmpeg({"-v", "error", "-f", "lavfi", "-i", c.source, "-frames:v", QString::number(frames), "-pix_fmt",
                "gbrp10le", "-c:v", "dpx", "-start_number", "0", pattern});
        QStringList want;
        // ffmpeg reads its own files back and prints one line per frame. Lines that begin with #
        // are headers, and the hash is the last field between commas, so want[i] is the hash of
        // frame i in BGRA.
        for (const QByteArray& line : ffmpeg({"-v", "error", "-start_number", "0", "-i", pattern, "-sws_flags",
                                              "bicubic", "-pix_fmt", "bgra", "-f", "framemd5", "-"})
                                          .split('\n'))
            if (!line.isEmpty() && line[0] != '#')
                want << QString::fromLatin1(line.split(',').last().trimmed());
        ASSERT_EQ(want.size(), frames);
        // With ten different hashes, a frame that arrives twice or in the wrong place can't match
        // by chance.
        ASSERT_EQ(QSet<QString>(want.begin(), want.end()).size(), frames) << "the source changes every frame";

        ClipFormat f = clipFormat(F::R10L, c.width, c.height); // ffmpeg writes these little-endian
        // A pixel's three 10-bit values share one 32-bit word, so a row of 320 pixels takes 1280
        // bytes and the whole 320 by 240 image 307200.
        f.image.rowSize = c.width * 4;
        auto clip = std::make_shared<OneStreamClip>(f, std::vector<uint8_t>());
        MediaNodePtr first, last;
        ASSERT_EQ(Transcoding::buildDecoderChain(clip, images({F::BGRA8Bit, F::YUV10Bit}), {}, first, last),
                  Errors::NoError);
        ASSERT_EQ(chain(first, last), "dec(conv 21>18) | merger");
        auto sink = MediaNode::create<mediatest::SinkNode>();
        last->setOutputNode(sink);
        std::shared_ptr<BufferPool> pool = Buffer::createPool();
        const uint32_t imageBytes = f.image.rowSize * f.image.height;
        for (int i = 0; i < frames; ++i) {
            QFile file(QString::asprintf(pattern.toUtf8().constData(), i));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // The next two reads need the first 8 bytes: the 4-byte magic and the 4-byte offset
            // after it.
            ASSERT_GE(bytes.size(), 8);
            // A DPX file starts with SDPX in big-endian order; the reversed letters mark a
            // little-endian file, which is why the offset below is read as little-endian.
            ASSERT_EQ(bytes.left(4), QByteArray("XPDS"));
            const uint32_t offset = qFromLittleEndian<quint32>(bytes.constData() + 4);
            // The pixels must run from the offset exactly to the end of the file. Row padding or
            // trailing data would break this sum, and with it the rowSize given to the clip.
            ASSERT_EQ(uint64_t(offset) + imageBytes, uint64_t(bytes.size()));
            std::shared_ptr<IBuffer> b = pool->alloc(unsigned(bytes.size()));
            ASSERT_TRUE(b && b->data);
            std::memcpy(b->data, bytes.constData(), size_t(bytes.size()));
            // The header is skipped by moving the data pointer, not by copying the pixels. The
            // size must shrink along with it, or a reader of the buffer would run past its end by
            // the length of the header.
            b->data += offset;
            b->size = imageBytes;
            auto p = MediaPacket::create(0, 1, MediaData::video, MediaPacket::MetaData());
            // The packet already holds an item when it is created, so this one is filled in place
            // and none is inserted.
            MediaData& d = p->dataStore()[0];
            d.properties = MediaData::video;
            d.format = f;
            d.frameNumber = i;
            d.time = MediaTime(i * 1001, 30000);
            d.sampleCount = 1;
            d.setData(b);
            first->newPacket(p);
        }
        // An assertion, because the loop below indexes arrivals up to the frame count.
        ASSERT_TRUE(sink->waitForPackets(size_t(frames)));
        const auto arrivals = sink->arrivals();
        for (int i = 0; i < frames; ++i) {
            SCOPED_TRACE(i);
            MediaData& d = arrivals[size_t(i)].packet->data(0);
            ASSERT_FALSE(d.isFailed()) << d.getError();
            // The frames are decoded on more than one worker but must reach the sink in the order
            // they were sent, so arrival i carries frame number i.
            EXPECT_EQ(d.frameNumber, i);
            EXPECT_EQ(d.format.image.type, F::BGRA8Bit);
            auto b = d.getData(0);
            ASSERT_TRUE(b && b->data);
            // The hash covers the whole buffer, so it matches only if the size is exactly that of
            // the picture, with no padding after the rows.
            EXPECT_EQ(h26xtest::md5Of(b->data, b->size), want[i].toStdString()) << "ffmpeg's picture of the file";
        }
        first->destroyHub();
    }
}
