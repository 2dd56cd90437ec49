// The compression and decompression contexts over FFmpeg: frames encoded as every ProRes
// profile, every professional DV raster, VC-3, Motion JPEG, H.264 and HEVC decode in ffmpeg with
// the codec, profile, tag, field order and colour tags set; one output per frame stamped n frame
// durations; output in buffer-source memory where the encoder renders directly. Decoding
// ffmpeg-made frames gives ffmpeg's own pixels (framemd5) in the target size and row bytes, and
// corrupt frames fail without blocking the next good one. Session reuse and the probes.
#include "CodecTestSupport.h"
#include "MediaLibEntry.h"
#include "VideoToolboxCodecs.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <random>

using namespace MediaLib;
using Vyn::VideoCodec::FourCC;
using Vyn::VideoCodec::FourCCText;

namespace {

// Describes a picture for the compressor or decompressor. Callers pass a fourCC of 0 where the
// image type alone has to select the layout or codec. The frame duration is duration / scale
// seconds, so 1001 and 30000 mean 29.97 frames a second.
ClipFormat videoFormat(ImageFormat::Formats type, uint32_t fourCC, unsigned w, unsigned h, int64_t duration,
                       int64_t scale, uint32_t fieldOrder)
{
    ClipFormat f;
    f.frameDuration = duration;
    f.frameDurationScale = scale;
    f.image.type = type;
    f.image.fourCC = fourCC;
    f.image.width = w;
    f.image.height = h;
    f.image.fieldOrder = fieldOrder;
    return f;
}

// Signal-to-noise ratio in decibels over luma only. 2vuy keeps chroma in the even bytes and luma
// in the odd ones, hence the start at 1 and the step of 2. A mean squared error of 65 gives about
// 30 dB. Pictures of different size, or empty ones, return 0 and so miss every threshold, and
// identical ones return 99 to avoid a division by zero.
double lumaPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    double err = 0;
    for (size_t i = 1; i < a.size(); i += 2) {
        const double d = double(a[i]) - double(b[i]);
        err += d * d;
    }
    err /= double(a.size() / 2);
    return err == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / err);
}

struct EncodeCase {
    const char* label;
    ImageFormat::Formats type;
    uint32_t fourCC;
    unsigned width, height;
    int64_t duration, scale;
    // 2 means upper field first and 3 lower field first. The test takes the other values used, 1
    // and 4, as progressive.
    uint32_t fieldOrder;
    // Passed to prepare, and decides whether smpte170m or bt709 is expected for the primaries and
    // the matrix.
    bool rec601;
    const char* codec;
    const char* profile; // null: not checked
    // The size held in the bitstream. The HD forms of DVCPRO store fewer columns than the picture
    // has: 1280 become 960, and 1920 become 1440 at 25 frames a second or 1280 at 29.97.
    unsigned codedWidth, codedHeight;
    bool colourTags; // the bitstream carries colour tags
    bool fieldFlags; // the bitstream carries the field order
    // The lowest luma ratio accepted for a frame, in decibels. The narrowed DVCPRO HD pictures get
    // the lowest limit, 24.
    double minPsnr;
    uint32_t movieTag = 0; // the tag the QuickTime muxer gives the track, when not ours
};

const EncodeCase kEncodeCases[] = {
    {"prores proxy", ImageFormat::PRORES422PROXY, FourCC("apco"), 320, 240, 1, 25, 1, false, "prores", "Proxy", 320, 240, true, true, 30},
    {"prores lt", ImageFormat::PRORES422LT, FourCC("apcs"), 320, 240, 1, 25, 1, false, "prores", "LT", 320, 240, true, true, 30},
    {"prores", ImageFormat::PRORES422, FourCC("apcn"), 320, 240, 1, 25, 1, false, "prores", "Standard", 320, 240, true, true, 30},
    {"prores hq lower first", ImageFormat::PRORES422HQ, FourCC("apch"), 320, 240, 1, 25, 3, true, "prores", "HQ", 320, 240, true, true, 30},
    {"prores 4444 upper first", ImageFormat::PRORES4444, FourCC("ap4h"), 320, 240, 1001, 30000, 2, false, "prores", "4444", 320, 240, true, true, 30},
    {"prores 4444 xq", ImageFormat::PRORES4444XQ, FourCC("ap4x"), 320, 240, 1, 50, 4, false, "prores", "XQ", 320, 240, true, true, 30},
    {"dvcpro 25 pal", ImageFormat::DVCPRO, FourCC("dvpp"), 720, 576, 1, 25, 3, true, "dvvideo", nullptr, 720, 576, false, false, 26},
    {"dvcpro 50 ntsc", ImageFormat::DVCPRO, FourCC("dv5n"), 720, 480, 1001, 30000, 3, true, "dvvideo", nullptr, 720, 480, false, false, 26},
    {"dvcpro 50 pal", ImageFormat::DVCPRO, FourCC("dv5p"), 720, 576, 1, 25, 3, true, "dvvideo", nullptr, 720, 576, false, false, 26},
    {"dvcpro hd 720p60", ImageFormat::DVCPRO, FourCC("dvhp"), 1280, 720, 1001, 60000, 1, false, "dvvideo", nullptr, 960, 720, false, false, 24},
    {"dvcpro hd 720p50", ImageFormat::DVCPRO, FourCC("dvhq"), 1280, 720, 1, 50, 1, false, "dvvideo", nullptr, 960, 720, false, false, 24},
    {"dvcpro hd 1080i50", ImageFormat::DVCPRO, FourCC("dvh5"), 1920, 1080, 1, 25, 2, false, "dvvideo", nullptr, 1440, 1080, false, false, 24},
    {"dvcpro hd 1080i60", ImageFormat::DVCPRO, FourCC("dvh6"), 1920, 1080, 1001, 30000, 2, false, "dvvideo", nullptr, 1280, 1080, false, false, 24},
    {"dvcpro hd 1080p25", ImageFormat::DVCPRO, FourCC("dvh2"), 1920, 1080, 1, 25, 1, false, "dvvideo", nullptr, 1440, 1080, false, false, 24, FourCC("dvh5")},
    {"dvcpro hd 1080p30", ImageFormat::DVCPRO, FourCC("dvh3"), 1920, 1080, 1001, 30000, 1, false, "dvvideo", nullptr, 1280, 1080, false, false, 24, FourCC("dvh6")},
    {"vc-3", ImageFormat::DNxHD, FourCC("AVdn"), 1280, 720, 1, 50, 1, false, "dnxhd", "DNXHR HQ", 1280, 720, false, false, 30},
    {"motion jpeg", ImageFormat::MJPEG, FourCC("jpeg"), 320, 240, 1, 25, 1, false, "mjpeg", nullptr, 320, 240, false, false, 28},
    {"h.264 upper first sd colour", ImageFormat::H264, FourCC("avc1"), 352, 288, 1, 25, 2, true, "h264", "High", 352, 288, true, true, 28},
    {"h.264 lower first", ImageFormat::H264, FourCC("avc1"), 352, 288, 1, 25, 3, false, "h264", "High", 352, 288, true, true, 28},
    {"hevc", ImageFormat::HEVC, FourCC("hvc1"), 352, 288, 1, 25, 1, false, "hevc", "Main", 352, 288, true, false, 28},
};

class VideoCodecs : public ::testing::TestWithParam<EncodeCase> {
protected:
    // A fatal failure in SetUp keeps the test body from running without a directory to write to.
    void SetUp() override { ASSERT_TRUE(mDir.isValid()); }
    QTemporaryDir mDir;
};

} // namespace

TEST_P(VideoCodecs, EncodedFramesDecodeInFfmpegWithTheTagsSet)
{
    const EncodeCase& c = GetParam();
    ASSERT_TRUE(HasVideoToolboxCodec(c.fourCC, true)) << c.label;
    const ClipFormat target = videoFormat(c.type, c.fourCC, c.width, c.height, c.duration, c.scale, c.fieldOrder);
    // The source is the same picture as uncompressed 2vuy, so size, rate and field order match the
    // target.
    ClipFormat source = videoFormat(ImageFormat::YUV8Bit, 0, c.width, c.height, c.duration, c.scale, c.fieldOrder);
    const size_t rowBytes = ImageFormat::naturalRowSize(ImageFormat::YUV8Bit, c.width);
    codectest::RecordingSource recorder;
    VideoToolboxCompressor compressor;
    const int frames = 5;
    std::vector<std::vector<uint8_t>> sources, encoded;
    for (int i = 0; i < frames; ++i) {
        // Called before each frame, as a pipeline would. With an unchanged target the session has
        // to stay, or the time stamps checked below would start again at each frame.
        ASSERT_TRUE(compressor.prepare(target, c.rec601, [&](uint32_t n) { return recorder(n); })) << c.label;
        sources.push_back(codectest::picture2vuy(c.width, c.height, unsigned(i), rowBytes));
        // Starts at -1 so that the expected 0, meaning that compressed data has no rows, must have
        // been written by encode.
        int outRowBytes = -1;
        auto out = compressor.encode(source, sources.back().data(), outRowBytes);
        ASSERT_TRUE(out) << c.label << " frame " << i << " status " << compressor.lastStatus();
        EXPECT_EQ(outRowBytes, 0);
        // The stamp is that of the frame's end, counted in units of the scale: after the third
        // frame at 1001/30000 it is 3003.
        EXPECT_EQ(compressor.timeStamp(), (i + 1) * c.duration);
        ASSERT_GT(out->size, 0u);
        // An encoder that renders directly must return memory the recorder handed out. The others
        // return a wrapper around the session's own block.
        if (compressor.directRendering())
            EXPECT_TRUE(recorder.handedOut(out->data)) << c.label;
        else
            EXPECT_NE(dynamic_cast<CMBlockBufferWrapper*>(out.get()), nullptr) << c.label;
        // Copied at once, because the buffer is let go at the end of this pass and the movie is
        // written only after the last frame.
        encoded.emplace_back(out->data, out->data + out->size);
    }
    // The fields are C strings, so they are turned into std::string to compare the text and not
    // the addresses.
    const bool expectDirect = std::string(c.codec) != "prores" && std::string(c.codec) != "mjpeg";
    EXPECT_EQ(compressor.directRendering(), expectDirect) << compressor.encoderName();

    const std::string path = mDir.path().toStdString() + "/out.mov";
    // The track is given the coded size, not the picture size, because that is what the bitstream
    // holds.
    ASSERT_TRUE(codectest::writeMovie(path, c.fourCC, c.codedWidth, c.codedHeight, c.duration, c.scale, encoded));
    auto probe = codectest::probeStream(path);
    EXPECT_EQ(probe["codec_name"], c.codec) << c.label;
    if (c.profile)
        EXPECT_EQ(probe["profile"], c.profile) << c.label;
    // libavformat's QuickTime muxer tags 1080-line DV by its rate only.
    EXPECT_EQ("'" + probe["codec_tag_string"] + "'", FourCCText(c.movieTag ? c.movieTag : c.fourCC)) << c.label;
    EXPECT_EQ(probe["width"], std::to_string(c.codedWidth)) << c.label;
    EXPECT_EQ(probe["height"], std::to_string(c.codedHeight)) << c.label;
    // One packet for each frame put in: none dropped, none held back by the encoder.
    EXPECT_EQ(probe["nb_read_packets"], std::to_string(frames)) << c.label;
    if (c.colourTags) {
        EXPECT_EQ(probe["color_primaries"], c.rec601 ? "smpte170m" : "bt709") << c.label;
        // The transfer function stays bt709 whichever way the BT.601 flag is set. Only primaries
        // and matrix follow it.
        EXPECT_EQ(probe["color_transfer"], "bt709") << c.label;
        EXPECT_EQ(probe["color_space"], c.rec601 ? "smpte170m" : "bt709") << c.label;
    }
    if (c.fieldFlags) {
        auto frame = codectest::probeFirstFrame(path);
        const bool interlaced = c.fieldOrder == 2 || c.fieldOrder == 3;
        EXPECT_EQ(frame["interlaced_frame"], interlaced ? "1" : "0") << c.label;
        // The first field has a meaning only in an interlaced frame, so progressive cases leave it
        // unchecked.
        if (interlaced)
            EXPECT_EQ(frame["top_field_first"], c.fieldOrder == 2 ? "1" : "0") << c.label;
    }
    // Whole decode without a complaint, and the pictures resemble their sources.
    const auto decode = movietest::runTool("ffmpeg", {"-v", "error", "-i", QString::fromStdString(path), "-f", "rawvideo",
                                                      "-pix_fmt", "uyvy422", "-s",
                                                      QString("%1x%2").arg(c.width).arg(c.height), "-"});
    EXPECT_EQ(decode.exitCode, 0) << decode.why;
    // At this log level ffmpeg prints errors alone and can still exit with 0 after one, so the
    // text has to be empty too.
    EXPECT_EQ(decode.err, "") << c.label;
    // ffmpeg scales each picture back to the full size, which makes all frames equally long. This
    // check also keeps the slices below inside the output.
    ASSERT_EQ(decode.out.size(), rowBytes * c.height * frames) << c.label;
    for (int i = 0; i < frames; ++i) {
        std::vector<uint8_t> got(decode.out.begin() + long(rowBytes * c.height * size_t(i)),
                                 decode.out.begin() + long(rowBytes * c.height * size_t(i + 1)));
        EXPECT_GT(lumaPsnr(got, sources[size_t(i)]), c.minPsnr) << c.label << " frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCodec, VideoCodecs, ::testing::ValuesIn(kEncodeCases),
                         [](const ::testing::TestParamInfo<EncodeCase>& info) {
                             // GoogleTest takes only letters, digits and underscores in a case
                             // name, so "h.264 lower first" becomes "h_264_lower_first". The cast
                             // to uint8_t matters because isalnum is undefined for a negative
                             // char.
                             std::string n = info.param.label;
                             for (char& ch : n)
                                 if (!isalnum(uint8_t(ch)))
                                     ch = '_';
                             return n;
                         });

TEST(VideoCompressor, SessionsFollowTheTargetAndStampsRestartWithANewOne)
{
    VideoToolboxCompressor compressor;
    ClipFormat target = videoFormat(ImageFormat::PRORES422, FourCC("apcn"), 64, 32, 2, 50, 1);
    const ClipFormat source = videoFormat(ImageFormat::YUV8Bit, 0, 64, 32, 2, 50, 1);
    const auto pixels = codectest::picture2vuy(64, 32, 0, 128);
    int rowBytes = 0;
    // A null buffer source is allowed: the output then lies in memory of the codec's own choosing.
    ASSERT_TRUE(compressor.prepare(target, false, nullptr));
    ASSERT_TRUE(compressor.encode(source, pixels.data(), rowBytes));
    ASSERT_TRUE(compressor.encode(source, pixels.data(), rowBytes));
    // Two frames of duration 2 make 4.
    EXPECT_EQ(compressor.timeStamp(), 4);
    // A new frame duration alone keeps the session (and its count).
    target.frameDuration = 3;
    ASSERT_TRUE(compressor.prepare(target, false, nullptr));
    EXPECT_EQ(compressor.timeStamp(), 4);
    // A new timescale, colour flag or field dominance makes a new one.
    target.frameDurationScale = 75;
    ASSERT_TRUE(compressor.prepare(target, false, nullptr));
    EXPECT_EQ(compressor.timeStamp(), 0);
    ASSERT_TRUE(compressor.encode(source, pixels.data(), rowBytes));
    // The new session counts from zero in steps of the current frame duration, which was changed
    // to 3 above.
    EXPECT_EQ(compressor.timeStamp(), 3);
    ASSERT_TRUE(compressor.prepare(target, true, nullptr));
    EXPECT_EQ(compressor.timeStamp(), 0);
    // The code in the other byte order finds the same codec.
    target.image.fourCC = 0x6e637061; // "ncpa"
    ASSERT_TRUE(compressor.prepare(target, true, nullptr));
    EXPECT_EQ(compressor.encoderName(), "prores_ks");

    // Refusals: an unknown codec, a zero frame duration, a source layout the layer cannot read.
    ClipFormat unknown = target;
    unknown.image.fourCC = FourCC("zzzz");
    // The type is cleared along with the code, because a type by itself is enough to find a codec.
    unknown.image.type = ImageFormat::NoImage;
    EXPECT_FALSE(compressor.prepare(unknown, false, nullptr));
    ClipFormat noRate = target;
    noRate.frameDuration = 0;
    EXPECT_FALSE(compressor.prepare(noRate, false, nullptr));
    // The good target is prepared again after the two refusals, so that the failure below comes
    // from the source layout alone.
    ASSERT_TRUE(compressor.prepare(target, false, nullptr));
    ClipFormat oddSource = source;
    oddSource.image.type = ImageFormat::NV12;
    oddSource.image.fourCC = FourCC("420v");
    EXPECT_FALSE(compressor.encode(oddSource, pixels.data(), rowBytes));
    EXPECT_NE(compressor.lastStatus(), 0);
    // The failure does not stick: the next frame encodes.
    EXPECT_TRUE(compressor.encode(source, pixels.data(), rowBytes));
    EXPECT_EQ(compressor.lastStatus(), 0);
}

TEST(VideoCompressor, ReadsEveryUncompressedSourceLayout)
{
    // 2vuy frames in other layouts, made by ffmpeg; each encodes and decodes back close to the source.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const unsigned w = 96, h = 64;
    const auto original = codectest::picture2vuy(w, h, 0, w * 2);
    const std::string rawPath = dir.path().toStdString() + "/src.yuv";
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before ffmpeg opens it.
    std::ofstream(rawPath, std::ios::binary).write(reinterpret_cast<const char*>(original.data()), long(original.size()));
    struct Layout {
        ImageFormat::Formats type;
        QStringList args;
        size_t rowBytes;
    };
    // At 96 pixels v210 needs two blocks, 256 bytes, and BGRA 384. r210 also has 384 bytes of
    // pixels but rounds its rows up to 512.
    const Layout layouts[] = {
        {ImageFormat::YUV10Bit, {"-c:v", "v210"}, (w + 47) / 48 * 128},
        {ImageFormat::BGRA8Bit, {"-pix_fmt", "bgra"}, size_t(w) * 4},
        {ImageFormat::RGB10Bit, {"-c:v", "r210"}, (size_t(w) * 4 + 255) / 256 * 256},
    };
    for (const Layout& l : layouts) {
        const std::string converted = dir.path().toStdString() + "/converted.raw";
        // The same output path serves every layout, so ffmpeg needs -y to overwrite the file of
        // the pass before.
        QStringList args{"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "uyvy422", "-s",
                         QString("%1x%2").arg(w).arg(h), "-i", QString::fromStdString(rawPath)};
        args << l.args << "-f" << "rawvideo" << QString::fromStdString(converted);
        ASSERT_EQ(movietest::runTool("ffmpeg", args).why, "");
        std::ifstream in(converted, std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being read as a
        // function declaration.
        std::vector<uint8_t> pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Proves that ffmpeg pads its rows as the table above says. With other row sizes the
        // encoder would read shifted pixels.
        ASSERT_EQ(pixels.size(), l.rowBytes * h) << ImageFormat::formatToString(l.type);
        VideoToolboxCompressor compressor;
        // No code is given, so ProRes HQ has to be found from the image type, both here and when
        // the frame is decoded.
        const ClipFormat target = videoFormat(ImageFormat::PRORES422HQ, 0, w, h, 1, 25, 1);
        ClipFormat source = videoFormat(l.type, 0, w, h, 1, 25, 1);
        // BT.601 throughout, as ffmpeg made the RGB pictures.
        ASSERT_TRUE(compressor.prepare(target, true, nullptr));
        int rowBytes = 0;
        auto frame = compressor.encode(source, pixels.data(), rowBytes);
        ASSERT_TRUE(frame) << ImageFormat::formatToString(l.type);
        VideoToolboxDecompressor decompressor;
        ASSERT_TRUE(decompressor.prepare(target, videoFormat(ImageFormat::YUV8Bit, 0, w, h, 1, 25, 1), nullptr));
        // The decompressor uses the name encode too: compressed bytes go in and a picture comes
        // out.
        auto picture = decompressor.encode(frame->data, frame->size, rowBytes);
        ASSERT_TRUE(picture);
        std::vector<uint8_t> back(picture->data, picture->data + size_t(w) * 2 * h);
        // Against ffmpeg's own way back to 2vuy (RGB clips colours outside its gamut).
        const char* between = l.type == ImageFormat::BGRA8Bit ? "bgra" : l.type == ImageFormat::YUV10Bit ? "yuv422p10le" : "gbrp10le";
        // The reference takes the same detour through the intermediate format as the encoder's
        // input did. Losses from that step appear on both sides, and the 40 dB limit, a mean
        // squared error of about 6.5, measures what the codec adds.
        QStringList again{"-v", "error", "-f", "rawvideo", "-pix_fmt", "uyvy422", "-s", QString("%1x%2").arg(w).arg(h),
                          "-i", QString::fromStdString(rawPath), "-vf", QString("format=%1,format=uyvy422").arg(between),
                          "-f", "rawvideo", "-"};
        const auto reference = movietest::runTool("ffmpeg", again);
        ASSERT_EQ(reference.out.size(), back.size());
        EXPECT_GT(lumaPsnr(back, std::vector<uint8_t>(reference.out.begin(), reference.out.end())), 40)
            << ImageFormat::formatToString(l.type);
    }
}

TEST(VideoCodecProbes, AnswerFromTheCodecTable)
{
    EXPECT_TRUE(HasVideoToolboxCodec(FourCC("dvhp"), true));
    EXPECT_TRUE(HasVideoToolboxCodec(FourCC("apch"), false));
    EXPECT_TRUE(HasVideoToolboxCodec(FourCC("avc1"), false));
    std::string id;
    EXPECT_TRUE(GetVideoToolboxEncoderID(FourCC("hvc1"), &id));
    EXPECT_EQ(id, "libx265");
    EXPECT_FALSE(HasVideoToolboxCompressionCodec(FourCC("zzzz")));
    // The message goes to standard error, so the stream is captured around this one call and
    // checked word for word, with its line end.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(HasVideoToolboxDecompressionCodec(FourCC("zzzz")));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Codec not supported: zzzz err: -12906\n");
    // Start-up learns of the DVCPRO HD encoder through the installed query.
    MediaLib::initialize(nullptr, nullptr);
    EXPECT_TRUE(MediaLib::checkFeature(MediaLib::FeatureDvcProHdEncoder));
    // The entry state belongs to the process and not to this test, so it is put back for the tests
    // that run after it.
    MediaLib::detail::resetEntryState();
}

TEST(CustomAllocators, HandBackTheVeryBufferAndForgetFreedOnes)
{
    CustomAllocator allocator;
    codectest::RecordingSource recorder;
    // Every request now goes to the recorder, which remembers the addresses it gave out and can
    // later tell whether a pointer is one of them.
    allocator.setBufferSource([&](uint32_t n) { return recorder(n); });
    // The functions are static and receive the allocator as their last argument, the form of a C
    // callback with a context pointer.
    void* p = CustomAllocator::allocateBuffer(1000, 0, &allocator);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(recorder.handedOut(p));
    auto found = allocator.findBuffer(p);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->data, p);
    // Lookup needs the exact start address. A pointer into the middle of a buffer finds nothing.
    EXPECT_FALSE(allocator.findBuffer(static_cast<uint8_t*>(p) + 1));
    // Freeing an address that was never given out is ignored, so the one real buffer stays
    // registered.
    CustomAllocator::deAllocateBuffer(static_cast<uint8_t*>(p) + 1, &allocator);
    EXPECT_EQ(allocator.outstanding(), 1u);
    CustomAllocator::deAllocateBuffer(p, &allocator);
    EXPECT_EQ(allocator.outstanding(), 0u);
    EXPECT_EQ(found->data, p); // the holder keeps it
    allocator.setBufferSource(nullptr);
    // Without a source the allocator still delivers memory, but from elsewhere than the recorder.
    void* plain = CustomAllocator::allocateBuffer(64, 0, &allocator);
    EXPECT_NE(plain, nullptr);
    EXPECT_FALSE(recorder.handedOut(plain));
    // A size of zero or below yields null and no buffer.
    EXPECT_EQ(CustomAllocator::allocateBuffer(0, 0, &allocator), nullptr);
    EXPECT_EQ(CustomAllocator::allocateBuffer(-5, 0, &allocator), nullptr);
}

namespace {

struct DecodeSource {
    const char* label;
    QStringList ffmpegArgs; // codec arguments
    // H.264 and HEVC are written as bare streams, the rest into a QuickTime movie.
    const char* file;
    ImageFormat::Formats type;
    unsigned width, height;
    bool tenBit; // v210 target compared too
    // False for DV and v210, where random bytes may still give a picture, so nothing is asserted
    // about the result.
    bool rejectsGarbage; // a frame of random bytes fails
    const char* bgraMatrix = nullptr; // ffmpeg's matrix for BGRA when the bitstream carries none
};

// The H.264 and HEVC rows switch B-frames off. Decoding order is then display order, so each
// packet yields its own picture and can be compared by index.
const DecodeSource kDecodeSources[] = {
    {"prores hq", {"-c:v", "prores_ks", "-profile:v", "3"}, "src.mov", ImageFormat::PRORES422HQ, 320, 240, true, true},
    {"prores 4444", {"-c:v", "prores_ks", "-profile:v", "4", "-pix_fmt", "yuv444p10le"}, "src.mov", ImageFormat::PRORES4444, 320, 240, true, true},
    {"vc-3", {"-c:v", "dnxhd", "-profile:v", "dnxhr_hq", "-pix_fmt", "yuv422p"}, "src.mov", ImageFormat::DNxHD, 1280, 720, false, true},
    {"dvcpro 50", {"-c:v", "dvvideo", "-pix_fmt", "yuv422p", "-r", "25"}, "src.mov", ImageFormat::DVCPRO, 720, 576, false, false},
    {"dvcpro hd", {"-c:v", "dvvideo", "-pix_fmt", "yuv422p", "-r", "25", "-s", "1440x1080"}, "src.mov", ImageFormat::DVCPRO, 1440, 1080, false, false, "bt709"},
    {"motion jpeg", {"-c:v", "mjpeg", "-pix_fmt", "yuvj422p"}, "src.mov", ImageFormat::MJPEG, 320, 240, false, true},
    {"h.264", {"-c:v", "libx264", "-bf", "0", "-g", "4", "-pix_fmt", "yuv420p"}, "src.h264", ImageFormat::H264, 320, 240, false, true},
    {"hevc", {"-c:v", "libx265", "-x265-params", "bframes=0:keyint=4:log-level=error", "-pix_fmt", "yuv420p"}, "src.hevc", ImageFormat::HEVC, 320, 240, false, true},
    {"v210", {"-c:v", "v210"}, "src.mov", ImageFormat::YUV10Bit, 320, 240, true, false},
};

// Makes one short movie for each source with ffmpeg and splits it into packets. The tests feed
// those packets to the decompressor and let ffmpeg decode the file for comparison.
class VideoDecompression : public ::testing::TestWithParam<DecodeSource> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        const DecodeSource& s = GetParam();
        mPath = mDir.path().toStdString() + "/" + s.file;
        // 0.24 seconds at 25 frames a second are six frames, the number of packets expected after
        // demuxing.
        QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i",
                         QString("testsrc2=size=%1x%2:rate=25:duration=0.24").arg(s.width).arg(s.height)};
        args << s.ffmpegArgs << "-colorspace" << "bt709" << QString::fromStdString(mPath);
        const auto r = movietest::runTool("ffmpeg", args);
        ASSERT_EQ(r.exitCode, 0) << r.why;
        ClipFormat f;
        mDemuxed = movietest::demux(mPath, f);
        ASSERT_TRUE(mDemuxed.ok);
        ASSERT_EQ(mDemuxed.video.size(), 6u);
        const auto probe = codectest::probeStream(mPath);
        const std::string tag = probe.count("codec_tag_string") ? probe.at("codec_tag_string") : "";
        // A four-character tag becomes the code, and the trailing 0 fills the terminator's place
        // in the array FourCC expects. Any other text gives 0, which leaves the choice to the
        // image type.
        mFourCC = tag.size() == 4 ? FourCC({tag[0], tag[1], tag[2], tag[3], 0}) : 0;
        // Bare streams have no container tag to read, so H.264 and HEVC get fixed codes.
        if (s.type == ImageFormat::H264)
            mFourCC = FourCC("avc1");
        if (s.type == ImageFormat::HEVC)
            mFourCC = FourCC("hvc1");
    }

    ClipFormat sourceFormat() const
    {
        const DecodeSource& s = GetParam();
        return videoFormat(s.type, mFourCC, s.width, s.height, 1, 25, 1);
    }

    QTemporaryDir mDir;
    std::string mPath;
    movietest::Demuxed mDemuxed;
    uint32_t mFourCC = 0;
};

} // namespace

TEST_P(VideoDecompression, PicturesEqualFfmpegsOwnDecode)
{
    const DecodeSource& s = GetParam();
    struct Target {
        ImageFormat::Formats type;
        uint32_t fourCC;
        QStringList ffmpegArgs;
        size_t rowBytes;
    };
    std::vector<Target> targets{
        {ImageFormat::YUV8Bit, FourCC("2vuy"), {"-pix_fmt", "uyvy422"}, size_t(s.width) * 2},
        {ImageFormat::BGRA8Bit, FourCC("BGRA"), {"-pix_fmt", "bgra"}, size_t(s.width) * 4},
    };
    // Untagged HD pictures are taken as BT.709.
    if (s.bgraMatrix)
        targets[1].ffmpegArgs << "-vf" << QString("scale=in_color_matrix=%1").arg(s.bgraMatrix);
    // The ten-bit target has padded rows: at 320 pixels seven blocks of 128 bytes, 896 in all.
    if (s.tenBit)
        targets.push_back({ImageFormat::YUV10Bit, FourCC("v210"), {"-c:v", "v210"}, (size_t(s.width) + 47) / 48 * 128});
    for (const Target& t : targets) {
        // One checksum for each frame, in the target's own layout. The size check that follows
        // makes it valid to index them by packet.
        const auto expected = codectest::decodedMd5(mPath, t.ffmpegArgs);
        ASSERT_EQ(expected.size(), mDemuxed.video.size()) << s.label;
        // A new decompressor for each target, so that the stamps count from 1 each time.
        VideoToolboxDecompressor decompressor;
        codectest::RecordingSource recorder;
        const ClipFormat target = videoFormat(t.type, 0, s.width, s.height, 1, 25, 1);
        for (size_t i = 0; i < mDemuxed.video.size(); ++i) {
            // Repeated for each packet with equal formats. The session has to survive this, since
            // predicted H.264 and HEVC frames need the pictures decoded before them.
            ASSERT_TRUE(decompressor.prepare(sourceFormat(), target, [&](uint32_t n) { return recorder(n); }));
            auto packet = mDemuxed.video[i].front();
            int rowBytes = -1;
            auto picture = decompressor.encode(packet->data, packet->size, rowBytes);
            ASSERT_TRUE(picture) << s.label << " " << FourCCText(t.fourCC) << " frame " << i;
            EXPECT_EQ(size_t(rowBytes), t.rowBytes);
            EXPECT_EQ(decompressor.timeStamp(), int64_t(i + 1));
            // The buffer may be longer than the picture. The checksum covers only the rows of the
            // picture.
            ASSERT_GE(picture->size, t.rowBytes * s.height);
            EXPECT_TRUE(recorder.handedOut(picture->data)) << "the picture lies in a pipeline buffer";
            EXPECT_EQ(codectest::md5Rows(picture->data, size_t(rowBytes), t.rowBytes, s.height), expected[i])
                << s.label << " " << FourCCText(t.fourCC) << " frame " << i;
            // Further buffers of its kind come from the buffer source.
            auto more = picture->create(100);
            ASSERT_TRUE(more);
            EXPECT_TRUE(recorder.handedOut(more->data));
        }
    }
}

TEST_P(VideoDecompression, CorruptFramesFailAndTheNextGoodFrameDecodes)
{
    const DecodeSource& s = GetParam();
    const auto expected = codectest::decodedMd5(mPath, {"-pix_fmt", "uyvy422"});
    ASSERT_FALSE(expected.empty());
    VideoToolboxDecompressor decompressor;
    const ClipFormat target = videoFormat(ImageFormat::YUV8Bit, 0, s.width, s.height, 1, 25, 1);
    // Prepared once and not again after a bad frame, so the session itself has to recover.
    ASSERT_TRUE(decompressor.prepare(sourceFormat(), target, nullptr));
    // The first frame of the stream needs no other picture, so it must decode correctly whatever
    // came before it.
    const auto first = mDemuxed.video[0].front();
    // A fixed seed, so each run damages the data in the same way.
    std::mt19937 rng(82);
    std::vector<std::vector<uint8_t>> bad;
    bad.emplace_back(first->data, first->data + first->size / 3); // truncated
    std::vector<uint8_t> garbage(first->size);
    for (auto& b : garbage)
        b = uint8_t(rng());
    bad.push_back(garbage);
    std::vector<uint8_t> flipped(first->data, first->data + first->size);
    // The first 16 bytes stay intact, and from there every seventh byte is changed, which spreads
    // the damage over the whole frame.
    for (size_t i = 16; i < flipped.size(); i += 7)
        flipped[i] ^= 0x5a;
    bad.push_back(flipped);
    int rowBytes = 0;
    for (size_t k = 0; k < bad.size(); ++k) {
        auto picture = decompressor.encode(bad[k].data(), int64_t(bad[k].size()), rowBytes);
        // Only the random bytes, at index 1, must be refused. A truncated or altered frame may
        // still give a picture, and either result is accepted.
        if (k == 1 && s.rejectsGarbage)
            EXPECT_FALSE(picture) << s.label;
        // The good frame right after decodes to ffmpeg's picture.
        auto good = decompressor.encode(first->data, first->size, rowBytes);
        ASSERT_TRUE(good) << s.label << " after bad frame " << k;
        EXPECT_EQ(codectest::md5Rows(good->data, size_t(rowBytes), size_t(s.width) * 2, s.height), expected[0])
            << s.label << " after bad frame " << k;
    }
    // An empty frame and a null pointer both give no picture, even though the session is in
    // working order.
    EXPECT_FALSE(decompressor.encode(first->data, 0, rowBytes));
    EXPECT_FALSE(decompressor.encode(nullptr, 10, rowBytes));
}

INSTANTIATE_TEST_SUITE_P(EveryDecoder, VideoDecompression, ::testing::ValuesIn(kDecodeSources),
                         [](const ::testing::TestParamInfo<DecodeSource>& info) {
                             std::string n = info.param.label;
                             for (char& ch : n)
                                 if (!isalnum(uint8_t(ch)))
                                     ch = '_';
                             return n;
                         });

TEST(VideoDecompressor, SessionKeptForTheSameTargetAndRowsAlignedToTheTable)
{
    VideoToolboxDecompressor decompressor;
    ClipFormat source = videoFormat(ImageFormat::PRORES422HQ, FourCC("apch"), 1920, 1080, 1, 25, 1);
    ClipFormat target = videoFormat(ImageFormat::YUV10Bit, 0, 1920, 1080, 1, 25, 1);
    ASSERT_TRUE(decompressor.prepare(source, target, nullptr));
    // Another source codec with the same target keeps the session (and its running count).
    VideoToolboxCompressor compressor;
    const auto pixels = codectest::picture2vuy(1920, 1080, 0, 3840);
    const ClipFormat raw = videoFormat(ImageFormat::YUV8Bit, 0, 1920, 1080, 1, 25, 1);
    ASSERT_TRUE(compressor.prepare(source, false, nullptr));
    int rowBytes = 0;
    auto frame = compressor.encode(raw, pixels.data(), rowBytes);
    ASSERT_TRUE(frame);
    auto picture = decompressor.encode(frame->data, frame->size, rowBytes);
    ASSERT_TRUE(picture);
    // 1920 pixels are 40 blocks of v210, 40 * 128 = 5120 bytes.
    EXPECT_EQ(rowBytes, 5120);
    source.image.type = ImageFormat::PRORES422;
    source.image.fourCC = FourCC("apcn");
    ASSERT_TRUE(decompressor.prepare(source, target, nullptr));
    // The one picture decoded so far is still counted, which shows that the session was not
    // replaced.
    EXPECT_EQ(decompressor.timeStamp(), 1);
    // A failed frame still advances the stamp.
    const uint8_t junk[64] = {1, 2, 3};
    EXPECT_FALSE(decompressor.encode(junk, sizeof junk, rowBytes));
    EXPECT_EQ(decompressor.timeStamp(), 2);
    // A new target size makes a new session; an unknown codec none.
    target.image.width = 1280;
    target.image.height = 720;
    ASSERT_TRUE(decompressor.prepare(source, target, nullptr));
    // The count is back at zero, the sign of a new session.
    EXPECT_EQ(decompressor.timeStamp(), 0);
    source.image.fourCC = FourCC("zzzz");
    source.image.type = ImageFormat::NoImage;
    // The target has to change as well. With the old size the running session would be kept
    // whatever the source codec, and the unknown code would never be looked up.
    target.image.width = 640;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(decompressor.prepare(source, target, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "VTDecompressionSessionCreate() failed (-12906)\n");
}
