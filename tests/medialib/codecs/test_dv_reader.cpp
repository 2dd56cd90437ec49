// The DVCPRO decoder that reads its stream's movie file: ffmpeg-made DV movies decode frame-exact
// (ffmpeg's framemd5 of the same file) at the widths and pixel aspects the items' formats give;
// a restart reopens at its time, the end of the file and broken files fail the items with 13,
// and a file libavformat cannot open fails Init.
#include "AVFoundationCodec.h"
#include "CodecTestSupport.h"
#include "MediaStream.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

using namespace MediaLib;

namespace {

// The allocator handed to GetPacket throughout these tests. It ignores the item and passes on the
// byte count asked for, so the buffer sizes compared below come from the decoder's own request.
std::shared_ptr<IBuffer> heap(MediaData&, unsigned n) { return MallocBuffer::alloc(n); }

// One frame lasts duration/scale seconds, so 1001 and 30000 give 29.97 frames per second. The
// pixel aspect keeps the defaults of ClipFormat; a test that needs another sets it on the result.
ClipFormat dvFormat(unsigned w, unsigned h, int64_t duration, int64_t scale, uint32_t fieldOrder)
{
    ClipFormat f;
    f.container = ClipFormat::MOV;
    f.frameDuration = duration;
    f.frameDurationScale = scale;
    f.image.type = ImageFormat::DVCPRO;
    f.image.width = w;
    f.image.height = h;
    f.image.fieldOrder = fieldOrder;
    return f;
}

// The caller holds the only reference the tests keep. Where the result is used as a temporary with
// .get(), the reference is dropped as soon as the Init statement ends, before any packet is
// requested.
std::shared_ptr<MediaStream> streamOf(const std::string& path, const ClipFormat& f)
{
    auto store = std::make_shared<MetaDataStore>();
    store->setFilePath(boost::filesystem::path(path));
    auto stream = std::make_shared<MediaStream>(store);
    stream->setFormat(f);
    return stream;
}

// The item's time is frame * frameDuration / frameDurationScale: frame 3 at 1001/30000 becomes
// 3003/30000. The restart flag travels in the packet's seekFrame, not in the item, and must be set
// at creation because the metadata is passed to create().
std::shared_ptr<MediaPacket> packet(const ClipFormat& f, int64_t frame, bool restart)
{
    MediaPacket::MetaData meta;
    meta.seekFrame = restart;
    auto p = MediaPacket::create(1, uint32_t(frame), 2, meta);
    MediaData& d = p->insertDataStream(0, MediaTime(frame * f.frameDuration, f.frameDurationScale));
    d.format = f;
    d.setData(MallocBuffer::alloc(16)); // the compressed bytes are not read
    return p;
}

// The stored format may be wider than the picture that comes out: the 1080i50 movie is described
// as 1920 wide but decodes to 1440 pixels, with a 4:3 pixel aspect making up the difference (1440
// * 4 / 3 = 1920).
struct Movie {
    const char* label;
    QStringList ffmpeg;
    unsigned codedWidth, height;
    ClipFormat stored; // the items' format
    unsigned width; // decoded
    uint32_t aspectH, aspectV;
};

// Both 1080-line movies are stored as 1920 wide, and the frame rate alone decides the decoded
// width: 25 frames per second gives 1440 at 4:3, 30000/1001 gives 1280 at 3:2. Keep the ffmpeg
// size, the stored format and the expected width of a row in step when adding a movie.
const Movie kMovies[] = {
    {"dv50_pal", {"-s", "720x576", "-r", "25", "-pix_fmt", "yuv422p"}, 720, 576, dvFormat(720, 576, 1, 25, 3), 720, 59, 54},
    {"dvhd_1080i50", {"-s", "1440x1080", "-r", "25", "-pix_fmt", "yuv422p", "-vf", "setfield=tff"}, 1440, 1080,
     dvFormat(1920, 1080, 1, 25, 2), 1440, 4, 3},
    {"dvhd_720p50", {"-s", "960x720", "-r", "50", "-pix_fmt", "yuv422p"}, 960, 720, dvFormat(1280, 720, 1, 50, 1), 960, 4, 3},
    {"dvhd_1080i60", {"-s", "1280x1080", "-r", "30000/1001", "-pix_fmt", "yuv422p", "-vf", "setfield=tff"}, 1280, 1080,
     dvFormat(1920, 1080, 1001, 30000, 2), 1280, 3, 2},
};

class DvReader : public ::testing::TestWithParam<Movie> {
protected:
    // A fatal failure here keeps the test body from running, so the body may rely on the movie
    // being there. Argument order matters to ffmpeg: the options after the lavfi input, including
    // the parameter's own, apply to the output and must precede its path.
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        mPath = mDir.path().toStdString() + "/dv.mov";
        QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=50", "-frames:v", "6"};
        args << GetParam().ffmpeg << "-c:v" << "dvvideo" << QString::fromStdString(mPath);
        const auto r = movietest::runTool("ffmpeg", args);
        ASSERT_EQ(r.exitCode, 0) << r.why;
    }
    // Deletes the directory with the movie when the fixture is destroyed, so mPath is usable only
    // while its test runs.
    QTemporaryDir mDir;
    std::string mPath;
};

} // namespace

TEST_P(DvReader, DecodesTheFileFrameExactInFileOrder)
{
    const Movie& m = GetParam();
    struct Target {
        ImageFormat::Formats type;
        QStringList ffmpeg;
    };
    // '2vuy' is the decoder's own layout packed; 'v210' passes swscale's 8-to-10-bit step, whose
    // rounding ffmpeg's command line does not share, so only its size is compared.
    const Target targets[] = {{ImageFormat::YUV8Bit, {"-pix_fmt", "uyvy422"}}, {ImageFormat::YUV10Bit, {}}};
    const auto expected = codectest::decodedMd5(mPath, targets[0].ffmpeg);
    // Fatal on purpose: the loops below index this list with frame numbers 0 to 5.
    ASSERT_EQ(expected.size(), 6u);
    for (const Target& t : targets) {
        const bool exact = t.type == ImageFormat::YUV8Bit;
        AVFoundationDecoder decoder(ImageFormat::DVCPRO, t.type);
        EXPECT_FALSE(decoder.IsIntraFrameCompressed());
        EXPECT_TRUE(decoder.IsMultiThreadedCodec());
        auto stream = streamOf(mPath, m.stored);
        ASSERT_TRUE(decoder.Init(0, stream.get(), 1)) << m.label;
        // Rows may be longer than the picture. The hash takes only the used bytes of each row, for
        // instance 720 * 2 = 1440 for packed 8-bit 4:2:2, so that padding cannot make it differ
        // from ffmpeg's output.
        const uint32_t row = AVFoundationDecoder::targetRowBytes(t.type, m.width);
        const uint32_t used = t.type == ImageFormat::YUV8Bit ? m.width * 2 : row;
        for (int i = 0; i < 6; ++i) {
            std::shared_ptr<MediaPacket> out;
            ASSERT_EQ(decoder.GetPacket(packet(m.stored, i, false), out, heap), Errors::NoError);
            ASSERT_TRUE(out);
            MediaData& d = out->data(0);
            ASSERT_FALSE(d.isFailed()) << m.label << " frame " << i;
            EXPECT_EQ(d.format.image.type, t.type);
            EXPECT_EQ(d.format.image.width, m.width);
            EXPECT_EQ(d.format.image.height, m.height);
            EXPECT_TRUE(d.format.image.hasPixelAspect);
            EXPECT_EQ(d.format.image.pixelAspectH, m.aspectH);
            EXPECT_EQ(d.format.image.pixelAspectV, m.aspectV);
            EXPECT_EQ(d.format.image.rowSize, 0u);
            // The buffer holds whole rows, padding included, although the format reports a rowSize
            // of 0; the row length has to come from targetRowBytes.
            ASSERT_EQ(d.front()->size, uint64_t(row) * m.height);
            if (exact) {
                EXPECT_EQ(codectest::md5Rows(d.front()->data, row, used, m.height), expected[size_t(i)])
                    << m.label << " frame " << i;
            }
        }
        // Past the last frame every item fails; a restart reopens at its time and goes on from there.
        std::shared_ptr<MediaPacket> out;
        // The return value is ignored because the failure is reported in the item. Asking twice
        // shows that the end of the file is lasting: frame 7 fails just as frame 6 did.
        decoder.GetPacket(packet(m.stored, 6, false), out, heap);
        EXPECT_EQ(out->data(0).getError(), Errors::CodecFailed);
        decoder.GetPacket(packet(m.stored, 7, false), out, heap);
        EXPECT_EQ(out->data(0).getError(), Errors::CodecFailed);
        // Only frame 3 carries the restart. Frame 4 without one must match the fifth hash, which
        // shows that reading goes on from the new position, and no second Init is needed after the
        // end was reached.
        for (int i : {3, 4}) {
            decoder.GetPacket(packet(m.stored, i, i == 3), out, heap);
            ASSERT_FALSE(out->data(0).isFailed()) << i;
            if (exact) {
                EXPECT_EQ(codectest::md5Rows(out->data(0).front()->data, row, used, m.height), expected[size_t(i)]) << i;
            }
        }
    }
}

// The label becomes part of the test's name, so each must be unique and consist of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(DvMovies, DvReader, ::testing::ValuesIn(kMovies),
                         [](const ::testing::TestParamInfo<Movie>& info) { return std::string(info.param.label); });

TEST(DvReaderGeometry, WidthsAndPixelAspectsOfTheStoredFormat)
{
    struct Case {
        unsigned w, h;
        int64_t duration, scale;
        bool known;
        uint32_t kh, kv;
        ImageFormat::Formats type;
        unsigned width;
        uint32_t ah, av;
    };
    // At 1920x1080 both 25 and 50 frames per second lead to 1440, while 30000/1001 leads to 1280.
    // The last row shows that a format which is not DVCPRO keeps its width and gets square pixels.
    const Case cases[] = {
        {720, 576, 1, 25, false, 0, 0, ImageFormat::DVCPRO, 720, 59, 54},
        {720, 486, 1001, 30000, false, 0, 0, ImageFormat::DVCPRO, 720, 10, 11},
        {720, 480, 1001, 30000, false, 0, 0, ImageFormat::DVCPRO, 720, 10, 11},
        {1280, 720, 1001, 60000, false, 0, 0, ImageFormat::DVCPRO, 960, 4, 3},
        {1920, 1080, 1, 25, false, 0, 0, ImageFormat::DVCPRO, 1440, 4, 3},
        {1920, 1080, 1, 50, false, 0, 0, ImageFormat::DVCPRO, 1440, 4, 3},
        {1920, 1080, 1001, 30000, false, 0, 0, ImageFormat::DVCPRO, 1280, 3, 2},
        {1280, 720, 1, 50, true, 4, 3, ImageFormat::DVCPRO, 960, 4, 3},
        // Stored widths that already are coded widths stay.
        {1280, 1080, 1001, 30000, false, 0, 0, ImageFormat::DVCPRO, 1280, 3, 2},
        {1440, 1080, 1, 25, false, 0, 0, ImageFormat::DVCPRO, 1440, 4, 3},
        {960, 720, 1, 50, false, 0, 0, ImageFormat::DVCPRO, 960, 4, 3},
        {640, 480, 1, 25, false, 0, 0, ImageFormat::YUV8Bit, 640, 1, 1},
    };
    for (const Case& c : cases) {
        ClipFormat f = dvFormat(c.w, c.h, c.duration, c.scale, 1);
        f.image.type = c.type;
        f.image.hasPixelAspect = c.known;
        f.image.pixelAspectH = c.kh;
        f.image.pixelAspectV = c.kv;
        // Zero is not an expected result in any row, so an output that decodedGeometry leaves
        // unwritten shows up as a mismatch.
        uint32_t width = 0, h = 0, v = 0;
        AVFoundationDecoder::decodedGeometry(f, &width, &h, &v);
        EXPECT_EQ(width, c.width) << c.w << "x" << c.h << " at " << c.scale;
        EXPECT_EQ(h, c.ah) << c.w << "x" << c.h;
        EXPECT_EQ(v, c.av) << c.w << "x" << c.h;
    }
    // A v210 row is made of 128-byte blocks of 48 pixels: 1280 pixels need 27 blocks, 27 * 128 =
    // 3456. The R10B row takes 4 bytes per pixel, 4000, and is padded to 4096. MJPEG has no row
    // length here and yields 0.
    EXPECT_EQ(AVFoundationDecoder::targetRowBytes(ImageFormat::YUV10Bit, 1280), 3456u);
    EXPECT_EQ(AVFoundationDecoder::targetRowBytes(ImageFormat::R10B, 1000), 4096u);
    EXPECT_EQ(AVFoundationDecoder::targetRowBytes(ImageFormat::MJPEG, 1000), 0u);
}

TEST(DvReaderFailures, FilesThatDoNotOpenOrEndEarlyAndOtherItems)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ClipFormat f = dvFormat(720, 576, 1, 25, 3);
    // Not a movie: Init fails and every item gets 13.
    const std::string junk = dir.path().toStdString() + "/junk.mov";
    // The temporary stream closes the file at the end of the statement, so the text is on disk
    // before Init opens it.
    std::ofstream(junk) << "not a movie at all";
    AVFoundationDecoder decoder(ImageFormat::DVCPRO, ImageFormat::YUV8Bit);
    EXPECT_FALSE(decoder.Init(0, streamOf(junk, f).get(), 1));
    EXPECT_FALSE(decoder.Init(0, streamOf(dir.path().toStdString() + "/missing.mov", f).get(), 1));
    std::shared_ptr<MediaPacket> out;
    // Even after a failed Init the call has to deliver a packet, since the error is read from its
    // item.
    decoder.GetPacket(packet(f, 0, false), out, heap);
    EXPECT_EQ(out->data(0).getError(), Errors::CodecFailed);
    // Parameters that are no clip stream; a target without a reader; a path that is not text.
    EXPECT_FALSE(decoder.Init(0, nullptr, 1));
    AVFoundationDecoder rgb(ImageFormat::DVCPRO, ImageFormat::R10B);
    EXPECT_FALSE(rgb.Init(0, streamOf(junk, f).get(), 1));
    auto store = std::make_shared<MetaDataStore>();
    store->setValue<std::wstring>(L"MediaLib:clipPath", dir.path().toStdWString());
    // 0xD800 is a lone surrogate, which has no valid UTF-8 form. The name is written through the
    // raw metadata keys instead of setFilePath to get it into the store as it is.
    store->setValue<std::wstring>(L"MediaLib:clipName", std::wstring(L"bad") + wchar_t(0xD800));
    auto badText = std::make_shared<MediaStream>(store);
    EXPECT_FALSE(decoder.Init(0, badText.get(), 1));

    // A raw DV file cut inside its fourth frame (within its first DIF channel): three frames, then 13.
    const std::string dv = dir.path().toStdString() + "/cut.dv";
    const auto r = movietest::runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25",
                                                 "-frames:v", "6", "-pix_fmt", "yuv422p", "-c:v", "dvvideo", "-f", "dv",
                                                 QString::fromStdString(dv)});
    ASSERT_EQ(r.exitCode, 0) << r.why;
    std::ifstream in(dv, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // DV frames of one format all have the same size, so a sixth of the file is exactly one frame.
    ASSERT_EQ(bytes.size() % 6, 0u);
    const size_t frame = bytes.size() / 6;
    // Named as a movie: the stream's path takes the extension of its container; libavformat reads
    // the contents.
    const std::string cut = dir.path().toStdString() + "/cut.mov";
    // With the 288000-byte frames of 50 Mbit/s PAL this keeps 864000 + 72000 - 2000 = 934000
    // bytes: three whole frames and 70000 bytes of the fourth.
    std::ofstream(cut, std::ios::binary).write(bytes.data(), long(frame * 3 + frame / 4 - 2000));
    AVFoundationDecoder reader(ImageFormat::DVCPRO, ImageFormat::BGRA8Bit);
    ASSERT_TRUE(reader.Init(0, streamOf(cut, f).get(), 1));
    for (int i = 0; i < 5; ++i) {
        reader.GetPacket(packet(f, i, false), out, heap);
        EXPECT_EQ(out->data(0).isFailed(), i >= 3) << i;
    }

    // An empty input answers 2 and leaves the output; other items pass untouched.
    std::shared_ptr<MediaPacket> kept = packet(f, 9, false);
    std::shared_ptr<MediaPacket> output = kept;
    EXPECT_EQ(reader.GetPacket(nullptr, output, heap), Errors::FileAccess);
    EXPECT_EQ(output, kept);
    // The reader has already run into the end of its file, so a DVCPRO item would fail now. That
    // this one does not fail shows it was passed on without reading.
    ClipFormat other = f;
    other.image.type = ImageFormat::PRORES422;
    reader.GetPacket(packet(other, 0, false), out, heap);
    EXPECT_FALSE(out->data(0).isFailed());
    EXPECT_EQ(out->data(0).format.image.type, ImageFormat::PRORES422);
}
