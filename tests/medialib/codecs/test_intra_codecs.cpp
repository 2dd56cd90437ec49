// The ProRes and DVCPRO codecs on media items: 1080p frames of each raw layout ('2vuy', 'v210',
// 'R10B' made by ffmpeg) encoded to each ProRes type read in ffprobe with the profile, the codec tag,
// the colour tags and the field order, resemble their source (ffmpeg's psnr filter), and decode
// back to what ffmpeg's own decode gives (framemd5). DV at each accepted raster and rate carries
// QTCodecFCCForClipFormat's tag; other rates, broken frames and other codes are handled on the item.
#include "CodecTestSupport.h"
#include "CodecNodes.h"
#include "IntraFrameCodecs.h"
#include "MediaNode.h"
#include "MediaThreads.h"
#include "NodeTestSupport.h"
#include "VideoToolboxCodecs.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <thread>

using namespace MediaLib;
using Vyn::VideoCodec::FourCC;
using Vyn::VideoCodec::FourCCText;

namespace {

// The allocation callback handed to Convert. It ignores the item, so the output comes from the
// plain heap and not from a pool tied to the input.
std::shared_ptr<IBuffer> heap(MediaData&, unsigned n) { return MallocBuffer::alloc(n); }

// The rate is scale divided by duration: 1001 and 30000 mean 29.97 frames a second. A field order
// of 1 is progressive, 2 is top field first and 3 bottom field first, as the ffprobe checks below
// spell out. The row size is not set here.
ClipFormat rawFormat(ImageFormat::Formats type, unsigned w, unsigned h, int64_t duration, int64_t scale,
                     uint32_t fieldOrder)
{
    ClipFormat f;
    f.container = ClipFormat::MOV;
    f.frameDuration = duration;
    f.frameDurationScale = scale;
    f.image.type = type;
    f.image.width = w;
    f.image.height = h;
    f.image.fieldOrder = fieldOrder;
    return f;
}

// The bytes are copied, so a conversion that replaces or alters the item's buffer leaves the
// test's vector intact for later comparison.
std::shared_ptr<IBuffer> bufferOf(const std::vector<uint8_t>& bytes)
{
    auto b = MallocBuffer::alloc(unsigned(bytes.size()));
    std::memcpy(b->data, bytes.data(), bytes.size());
    return b;
}

MediaData item(const ClipFormat& f, const std::vector<uint8_t>& bytes)
{
    MediaData d;
    d.format = f;
    d.properties = MediaData::video;
    d.setData(bufferOf(bytes));
    return d;
}

// A failed item may hold no buffer at all; that gives an empty vector here instead of a null
// access.
std::vector<uint8_t> bytesOf(MediaData& d)
{
    std::shared_ptr<IBuffer> b = d.front();
    return b && b->data ? std::vector<uint8_t>(b->data, b->data + b->size) : std::vector<uint8_t>();
}

// A file that cannot be opened reads as empty without an error. In rawFrames that leads to no
// frames, which the callers catch by asserting the frame count.
std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Layout {
    ImageFormat::Formats type;
    const char* name;
    QStringList ffmpeg; // ffmpeg's codec options for the layout in a movie
};

// The order matters: ProResEncoding computes its layout from the test index, and the
// standard-definition cases pick entries by position.
const Layout kLayouts[] = {
    {ImageFormat::YUV8Bit, "2vuy", {"-c:v", "rawvideo", "-pix_fmt", "uyvy422", "-tag:v", "2vuy"}},
    {ImageFormat::YUV10Bit, "v210", {"-c:v", "v210"}},
    {ImageFormat::R10B, "R10B", {"-c:v", "r10k"}},
};

// Both rawFrames, which writes the movie, and moviePsnr's caller, which needs it as the reference,
// get the path from here. The directory must therefore outlive the comparison.
QString sourceMovie(const QString& dir, const Layout& l, unsigned w, unsigned h)
{
    return dir + "/" + l.name + QString("_%1x%2.mov").arg(w).arg(h);
}

// Raw frames of a smooth moving picture at w x h in a layout (rows of the layout's natural size),
// made by ffmpeg in a movie (sourceMovie) and copied out of it.
std::vector<std::vector<uint8_t>> rawFrames(const QString& dir, const Layout& l, unsigned w, unsigned h, int frames)
{
    const QString movie = sourceMovie(dir, l, w, h);
    const QString raw = movie + ".raw";
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i",
                     QString("testsrc2=size=%1x%2:rate=25,gblur=sigma=1.5").arg(w).arg(h), "-frames:v",
                     QString::number(frames)};
    args << l.ffmpeg << movie;
    auto r = movietest::runTool("ffmpeg", args);
    std::vector<std::vector<uint8_t>> out;
    EXPECT_EQ(r.exitCode, 0) << r.why;
    // An empty result is the failure signal; callers assert the number of frames before they touch
    // one.
    if (r.exitCode != 0)
        return out;
    // The second run copies the stream without recoding it, so the raw file holds exactly the
    // bytes stored in the movie.
    r = movietest::runTool("ffmpeg", {"-v", "error", "-y", "-i", movie, "-c", "copy", "-f", "rawvideo", raw});
    EXPECT_EQ(r.exitCode, 0) << r.why;
    const auto all = readFile(raw.toStdString());
    // ffmpeg's r10k rows are 4 x width; ours are rounded up to 256 bytes.
    const size_t row = ImageFormat::naturalRowSize(l.type, w);
    // Example at width 720 in R10B: ffmpeg writes 2880 bytes a row, while the natural row is 3072.
    // At 1920 both are 7680 and the copy is exact.
    const size_t packed = l.type == ImageFormat::R10B ? size_t(w) * 4 : row;
    // Just complete frames are taken; a partial one at the end of the file is dropped and shows up
    // as a lower count.
    for (size_t at = 0; at + packed * h <= all.size(); at += packed * h) {
        // The frame starts out zeroed, so the bytes between the packed row and the natural row
        // stay zero.
        std::vector<uint8_t> frame(row * h);
        for (unsigned y = 0; y < h; ++y)
            std::memcpy(frame.data() + y * row, all.data() + at + y * packed, packed);
        out.push_back(std::move(frame));
    }
    return out;
}

// Average PSNR of the movie against the source movie, both as `format`.
double moviePsnr(const std::string& movie, const QString& source, const char* format)
{
    // The psnr filter reports its summary at info level, so the "error" level used elsewhere would
    // hide the line that is parsed below.
    QStringList args{"-v", "info", "-nostats", "-i", QString::fromStdString(movie), "-i", source, "-lavfi"};
    // Both inputs get the same time base and are numbered by frame, so the filter pairs frame 0
    // with frame 0 whatever timestamps the movies carry. Both are also brought to one pixel format
    // before they are compared.
    args << QString("[0:v]settb=1/25,setpts=N,format=%1[a];[1:v]settb=1/25,setpts=N,format=%1[b];[a][b]psnr").arg(format)
         << "-f" << "null" << "-";
    const auto r = movietest::runTool("ffmpeg", args);
    const size_t at = r.err.find("average:");
    EXPECT_EQ(r.exitCode, 0) << r.why;
    // Zero lies below the threshold used by the caller, so a failed run cannot pass as a good
    // match.
    if (r.exitCode != 0 || at == std::string::npos)
        return 0;
    // Reads from behind the eight characters of "average:" up to the next space: "average:43.21
    // min:40.02" gives "43.21". Identical pictures are reported as "inf", which becomes 99 and
    // still compares as a number.
    const std::string v = r.err.substr(at + 8, r.err.find(' ', at + 8) - at - 8);
    return v == "inf" ? 99 : std::atof(v.c_str());
}

// The tag serves three purposes: as the movie's codec tag, as part of its file name and as part of
// the test name.
struct ProResType {
    ImageFormat::Formats type;
    const char* tag;
    const char* profile;
    bool is422;
};

// The position in this table is the remainder of the test index by 6, so adding a type means
// changing that arithmetic and the instantiated range as well.
const ProResType kProRes[] = {
    {ImageFormat::PRORES422PROXY, "apco", "Proxy", true}, {ImageFormat::PRORES422LT, "apcs", "LT", true},
    {ImageFormat::PRORES422, "apcn", "Standard", true},   {ImageFormat::PRORES422HQ, "apch", "HQ", true},
    {ImageFormat::PRORES4444, "ap4h", "4444", false},     {ImageFormat::PRORES4444XQ, "ap4x", "XQ", false},
};

class ProResEncoding : public ::testing::TestWithParam<int> {
protected:
    // The source frames are made once and shared by the tests of the suite, since they take
    // several ffmpeg runs at full size. The movies stay in sDir as references for the PSNR check.
    static void SetUpTestSuite()
    {
        sDir = new QTemporaryDir;
        for (const Layout& l : kLayouts)
            sFrames[l.type] = rawFrames(sDir->path(), l, 1920, 1080, 2);
    }
    static void TearDownTestSuite()
    {
        // Deleting the object removes the directory and the movies in it, so this has to wait
        // until the last test of the suite is done.
        delete sDir;
        sDir = nullptr;
        sFrames.clear();
    }
    static QTemporaryDir* sDir;
    // Keyed by layout type. Looking up a missing type creates an empty entry, which the size
    // assertion at the start of the test turns into a clear failure.
    static std::map<uint32_t, std::vector<std::vector<uint8_t>>> sFrames;
};

QTemporaryDir* ProResEncoding::sDir = nullptr;
std::map<uint32_t, std::vector<std::vector<uint8_t>>> ProResEncoding::sFrames;

} // namespace

// Parameter: layout index x 6 + ProRes index; interlaced material for the 'v210' source.
TEST_P(ProResEncoding, FramesReadInFfprobeResembleTheSourceAndDecodeAsFfmpegDoes)
{
    // Index 13 gives 13 / 6 = 2, the R10B layout, and 13 % 6 = 1, the LT type.
    const Layout& l = kLayouts[GetParam() / 6];
    const ProResType& p = kProRes[GetParam() % 6];
    const auto& frames = sFrames[l.type];
    ASSERT_EQ(frames.size(), 2u) << l.name;
    // Only the v210 source is interlaced: bottom field first for the 4:2:2 types and top field
    // first for the 4444 types, so both orders are covered without more test cases.
    const uint32_t fieldOrder = l.type == ImageFormat::YUV10Bit ? (p.is422 ? 3 : 2) : 1;
    VideoToolboxEncoder encoder(l.type, p.type);
    EXPECT_EQ(encoder.FromImage(), uint32_t(l.type));
    EXPECT_EQ(encoder.ToImage(), uint32_t(p.type));
    std::vector<std::vector<uint8_t>> encoded;
    for (const auto& f : frames) {
        MediaData d = item(rawFormat(l.type, 1920, 1080, 1, 25, fieldOrder), f);
        // Convert returns NoError even when the conversion fails; the outcome is recorded on the
        // item. That is why both are checked. On success the item itself now holds the compressed
        // frame.
        ASSERT_EQ(encoder.Convert(d, heap), Errors::NoError);
        ASSERT_FALSE(d.isFailed()) << l.name << " to " << p.tag << ": " << d.getError();
        EXPECT_EQ(d.format.image.type, p.type);
        // A compressed frame has no rows, so a row size left over from the source would mislead
        // the next stage.
        EXPECT_EQ(d.format.image.rowSize, 0u);
        EXPECT_FALSE(encoder.lastStandardDefinition());
        encoded.push_back(bytesOf(d));
    }
    const std::string dir = sDir->path().toStdString();
    const std::string movie = dir + "/" + l.name + "_" + p.tag + ".mov";
    // FourCC is given a five-character array here, the four letters and a terminating zero, just
    // as a string literal would supply.
    ASSERT_TRUE(codectest::writeMovie(movie, FourCC({p.tag[0], p.tag[1], p.tag[2], p.tag[3], 0}), 1920, 1080, 1, 25,
                                      encoded));
    auto probe = codectest::probeStream(movie);
    EXPECT_EQ(probe["codec_name"], "prores");
    EXPECT_EQ(probe["profile"], p.profile);
    EXPECT_EQ(probe["codec_tag_string"], p.tag);
    EXPECT_EQ(probe["color_primaries"], "bt709");
    EXPECT_EQ(probe["color_space"], "bt709");
    EXPECT_EQ(probe["color_transfer"], "bt709");
    auto fields = codectest::probeFirstFrame(movie);
    EXPECT_EQ(fields["interlaced_frame"], fieldOrder == 1 ? "0" : "1");
    // Which field comes first means nothing for a progressive frame, so it is checked for
    // interlaced material alone.
    if (fieldOrder != 1) {
        EXPECT_EQ(fields["top_field_first"], fieldOrder == 2 ? "1" : "0");
    }

    // The comparison stays close to the source: RGB for the R10B layout, 10-bit 4:2:2 for the two
    // YUV layouts. The threshold of 40 dB applies to the 4:2:2 types; the 4444 types are covered
    // by the decode check below.
    if (p.is422) {
        const char* space = l.type == ImageFormat::R10B ? "gbrp10le" : "yuv422p10le";
        EXPECT_GT(moviePsnr(movie, sourceMovie(sDir->path(), l, 1920, 1080), space), 40.0) << l.name << " to " << p.tag;
    }

    // Back to v210 and 2vuy: ffmpeg's own decode of the same frames.
    struct Back {
        ImageFormat::Formats type;
        QStringList ffmpeg;
    };
    const Back backs[] = {{ImageFormat::YUV10Bit, {"-c:v", "v210"}}, {ImageFormat::YUV8Bit, {"-pix_fmt", "uyvy422"}}};
    for (const Back& b : backs) {
        const auto expected = codectest::decodedMd5(movie, b.ffmpeg);
        ASSERT_EQ(expected.size(), encoded.size());
        // A new decoder for each output layout, but the same one for both frames, so the second
        // frame also tests reuse.
        VideoToolboxDecoder decoder(p.type, b.type);
        for (size_t i = 0; i < encoded.size(); ++i) {
            ClipFormat f = rawFormat(p.type, 1920, 1080, 1, 25, fieldOrder);
            MediaData d = item(f, encoded[i]);
            ASSERT_EQ(decoder.Convert(d, heap), Errors::NoError);
            ASSERT_FALSE(d.isFailed()) << p.tag;
            EXPECT_EQ(d.format.image.type, b.type);
            const uint32_t row = ImageFormat::naturalRowSize(b.type, 1920);
            EXPECT_EQ(d.format.image.rowSize, row);
            std::shared_ptr<IBuffer> out = d.front();
            // The buffer may be larger than the picture, so the hash covers exactly 1080 rows. The
            // assertion comes first because hashing a shorter buffer would read past its end.
            ASSERT_GE(out->size, uint64_t(row) * 1080);
            EXPECT_EQ(codectest::md5Rows(out->data, row, row, 1080), expected[i])
                << p.tag << " to " << ImageFormat::formatToString(b.type) << " frame " << i;
        }
    }
}

// 18 is 3 layouts times 6 types, and Range leaves out its upper end. Index 13 is named R10B_apcs.
INSTANTIATE_TEST_SUITE_P(EveryLayoutAndType, ProResEncoding, ::testing::Range(0, 18),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(kLayouts[info.param / 6].name) + "_" + kProRes[info.param % 6].tag;
                         });

TEST(ProResCodecs, StandardDefinitionColourTagsFollowWidthAndLayout)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        // A reference into kLayouts, which lives as long as the program.
        const Layout& layout;
        unsigned w, h;
        bool sd;
    };
    // Width 720 counts as standard definition for the two YUV layouts, at 486 and at 576 lines.
    // The R10B source of the same size does not, and neither does a width of 1280.
    const Case cases[] = {{kLayouts[0], 720, 486, true}, {kLayouts[1], 720, 576, true}, {kLayouts[2], 720, 486, false},
                          {kLayouts[0], 1280, 720, false}};
    for (const Case& c : cases) {
        const auto frames = rawFrames(dir.path(), c.layout, c.w, c.h, 1);
        ASSERT_EQ(frames.size(), 1u) << c.layout.name << " " << c.w;
        VideoToolboxEncoder encoder(c.layout.type, ImageFormat::PRORES422);
        // The rate is 30000/1001 for all the cases, even the 576-line one, so size and layout are
        // what varies.
        MediaData d = item(rawFormat(c.layout.type, c.w, c.h, 1001, 30000, 1), frames[0]);
        encoder.Convert(d, heap);
        ASSERT_FALSE(d.isFailed());
        EXPECT_EQ(encoder.lastStandardDefinition(), c.sd) << c.layout.name << " " << c.w;
        const std::string movie = dir.path().toStdString() + "/sd.mov";
        ASSERT_TRUE(codectest::writeMovie(movie, FourCC("apcn"), c.w, c.h, 1001, 30000, {bytesOf(d)}));
        auto probe = codectest::probeStream(movie);
        // The same smpte170m tags are expected for 576 lines as for 486. The movie is overwritten
        // on each pass, so it has to be probed before the next case.
        const char* expected = c.sd ? "smpte170m" : "bt709";
        EXPECT_EQ(probe["color_primaries"], expected) << c.layout.name << " " << c.w;
        EXPECT_EQ(probe["color_space"], expected) << c.layout.name << " " << c.w;
    }
}

TEST(ProResCodecs, R10BWordsHaveTheBitOrderByHand)
{
    // One grey-free pixel: R 1000, G 200, B 64 as a big-endian word R 31..22, G 21..12, B 11..2,
    // through ProRes 4444 XQ and back.
    const unsigned w = 64, h = 16;
    const uint32_t row = ImageFormat::naturalRowSize(ImageFormat::R10B, w);
    std::vector<uint8_t> pixels(size_t(row) * h);
    // The three values give 0xFA0C8100: 1000 << 22 is 0xFA000000, 200 << 12 is 0xC8000 and 64 << 2
    // is 0x100.
    const uint32_t word = (1000u << 22) | (200u << 12) | (64u << 2);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            // Writing the bytes one at a time, highest first, gives FA 0C 81 00 in memory whatever
            // the byte order of the machine.
            uint8_t* p = pixels.data() + size_t(y) * row + 4 * x;
            p[0] = uint8_t(word >> 24);
            p[1] = uint8_t(word >> 16);
            p[2] = uint8_t(word >> 8);
            p[3] = uint8_t(word);
        }
    VideoToolboxEncoder encoder(ImageFormat::R10B, ImageFormat::PRORES4444XQ);
    MediaData d = item(rawFormat(ImageFormat::R10B, w, h, 1, 25, 1), pixels);
    encoder.Convert(d, heap);
    ASSERT_FALSE(d.isFailed());
    VideoToolboxDecoder decoder(ImageFormat::PRORES4444XQ, ImageFormat::R10B);
    // The item that was just encoded goes straight into the decoder, which relies on the encoder
    // having set its type to ProRes.
    decoder.Convert(d, heap);
    ASSERT_FALSE(d.isFailed());
    EXPECT_EQ(d.format.image.type, ImageFormat::R10B);
    EXPECT_EQ(d.format.image.rowSize, row);
    // The pixel is taken from the middle, row 8 and column 32, away from the borders. The bytes
    // are put together by hand again, so a swapped order in the codec cannot cancel out in the
    // test.
    const uint8_t* p = d.front()->data + size_t(h / 2) * row + 4 * (w / 2);
    const uint32_t back = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    // ProRes is lossy, so each component may be off by 4 of its 1024 steps. Mixed-up components
    // would miss by far more, as the three values lie well apart.
    EXPECT_NEAR(int(back >> 22), 1000, 4);
    EXPECT_NEAR(int((back >> 12) & 0x3ff), 200, 4);
    EXPECT_NEAR(int((back >> 2) & 0x3ff), 64, 4);
    // The two lowest bits belong to no component and must come out as zero.
    EXPECT_EQ(back & 3u, 0u);
}

TEST(ProResCodecs, OtherCodesBrokenFramesAndShortBuffersStayOnTheItem)
{
    const unsigned w = 128, h = 64;
    const auto pixels = codectest::picture2vuy(w, h, 0, w * 2);
    // Another code passes untouched without an error.
    VideoToolboxEncoder encoder(ImageFormat::YUV8Bit, ImageFormat::PRORES422);
    // Half the width at four bytes a pixel gives the same 256-byte row as 2vuy at full width, so
    // the buffer is a valid BGRA picture and nothing but its type sets it apart.
    MediaData other = item(rawFormat(ImageFormat::BGRA8Bit, w / 2, h, 1, 25, 1), pixels);
    encoder.Convert(other, heap);
    EXPECT_FALSE(other.isFailed());
    EXPECT_EQ(other.format.image.type, ImageFormat::BGRA8Bit);
    EXPECT_EQ(bytesOf(other), pixels);
    // A frame shorter than its rows fails with 13 and keeps its code.
    MediaData shortFrame = item(rawFormat(ImageFormat::YUV8Bit, w, h, 1, 25, 1),
                                std::vector<uint8_t>(pixels.begin(), pixels.begin() + 100));
    // The item has 100 bytes where 64 rows of 256 need 16384. After the failure the short buffer
    // is gone, but the type still names the input.
    encoder.Convert(shortFrame, heap);
    EXPECT_EQ(shortFrame.getError(), Errors::CodecFailed);
    EXPECT_EQ(shortFrame.format.image.type, ImageFormat::YUV8Bit);
    EXPECT_EQ(shortFrame.getDataCount(), 0u);

    MediaData good = item(rawFormat(ImageFormat::YUV8Bit, w, h, 1, 25, 1), pixels);
    encoder.Convert(good, heap);
    ASSERT_FALSE(good.isFailed());
    const auto frame = bytesOf(good);
    // Truncated and corrupted ProRes frames give 13; a good one after them still decodes.
    VideoToolboxDecoder decoder(ImageFormat::PRORES422, ImageFormat::YUV10Bit);
    std::vector<uint8_t> corrupt = frame;
    // A ProRes frame opens with its size and the letters "icpf", eight bytes in all. They stay
    // intact, and the bytes at 8, 15, 22 and so on are changed, so the frame still looks genuine
    // at its start.
    for (size_t i = 8; i < corrupt.size(); i += 7)
        corrupt[i] ^= 0x5a;
    const std::vector<std::vector<uint8_t>> broken{std::vector<uint8_t>(frame.begin(), frame.begin() + long(frame.size() / 2)),
                                                   std::vector<uint8_t>(frame.begin(), frame.begin() + 20), corrupt};
    // One decoder sees the broken frames one after another, so any state a failure leaves behind
    // would also spoil the good frame that follows.
    for (const auto& b : broken) {
        MediaData d = item(rawFormat(ImageFormat::PRORES422, w, h, 1, 25, 1), b);
        decoder.Convert(d, heap);
        EXPECT_EQ(d.getError(), Errors::CodecFailed) << b.size();
        EXPECT_EQ(d.format.image.type, ImageFormat::PRORES422);
    }
    MediaData again = item(rawFormat(ImageFormat::PRORES422, w, h, 1, 25, 1), frame);
    decoder.Convert(again, heap);
    EXPECT_FALSE(again.isFailed());
    EXPECT_EQ(again.format.image.type, ImageFormat::YUV10Bit);
    // A failed item is left as it is.
    MediaData failed = item(rawFormat(ImageFormat::PRORES422, w, h, 1, 25, 1), frame);
    // The data is a good frame, so a decoder that ignored the earlier error would succeed here and
    // lose it.
    failed.setError(Errors::FrameDropped, true);
    decoder.Convert(failed, heap);
    EXPECT_EQ(failed.getError(), Errors::FrameDropped);
}

namespace {

// Width and height describe the source, the coded pair the raster stored in the DV frame. A null
// movieTag means that the tag from QTCodecFCCForClipFormat is expected in the movie as well.
struct DvCase {
    const char* label;
    unsigned width, height;
    int64_t duration, scale;
    uint32_t fieldOrder;
    unsigned codedWidth, codedHeight;
    const char* movieTag; // the QuickTime muxer tags 1080-line DV by its rate only
};

// The coded raster depends on the rate as well as on the size: 1920 x 1080 is stored 1440 wide at
// 25 and 1280 wide at 29.97. A source of 486 lines is stored with 480.
const DvCase kDvCases[] = {
    {"ntsc_480", 720, 480, 1001, 30000, 3, 720, 480, nullptr},
    {"ntsc_486", 720, 486, 1001, 30000, 3, 720, 480, nullptr},
    {"pal", 720, 576, 1, 25, 3, 720, 576, nullptr},
    {"hd_720p60", 1280, 720, 1001, 60000, 1, 960, 720, nullptr},
    {"hd_720p50", 1280, 720, 1, 50, 1, 960, 720, nullptr},
    {"hd_1080i50", 1920, 1080, 1, 25, 2, 1440, 1080, nullptr},
    {"hd_1080i60", 1920, 1080, 1001, 30000, 2, 1280, 1080, nullptr},
    {"hd_1080p25", 1920, 1080, 1, 25, 1, 1440, 1080, "dvh5"},
    {"hd_1080p30", 1920, 1080, 1001, 30000, 1, 1280, 1080, "dvh6"},
    {"hd_1440_1080i50", 1440, 1080, 1, 25, 2, 1440, 1080, nullptr},
};

class DvEncoding : public ::testing::TestWithParam<DvCase> {};

} // namespace

TEST_P(DvEncoding, EncodesAtTheCodedRasterWithTheQuickTimeTag)
{
    const DvCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ClipFormat source = rawFormat(ImageFormat::YUV8Bit, c.width, c.height, c.duration, c.scale, c.fieldOrder);
    ClipFormat dv = source;
    dv.image.type = ImageFormat::DVCPRO;
    // The tag is worked out from the format before anything is encoded, so it is an expectation
    // independent of what the encoder writes into fourCC.
    const uint32_t tag = QTCodecFCCForClipFormat(dv);
    ASSERT_NE(tag, 0u);
    VideoToolboxEncoder encoder(ImageFormat::YUV8Bit, ImageFormat::DVCPRO);
    std::vector<std::vector<uint8_t>> encoded;
    for (unsigned i = 0; i < 3; ++i) {
        // The index varies the picture, so three different frames go through one encoder.
        MediaData d = item(source, codectest::picture2vuy(c.width, c.height, i, size_t(c.width) * 2));
        encoder.Convert(d, heap);
        ASSERT_FALSE(d.isFailed()) << c.label;
        EXPECT_EQ(d.format.image.type, ImageFormat::DVCPRO);
        EXPECT_EQ(d.format.image.fourCC, tag);
        encoded.push_back(bytesOf(d));
    }
    const std::string movie = dir.path().toStdString() + "/dv.mov";
    // The movie is declared at the coded raster and not at the source size: a 1280 x 720 source is
    // written as 960 x 720.
    ASSERT_TRUE(codectest::writeMovie(movie, tag, c.codedWidth, c.codedHeight, c.duration, c.scale, encoded));
    auto probe = codectest::probeStream(movie);
    EXPECT_EQ(probe["codec_name"], "dvvideo");
    // FourCCText gives the code in quotes, so the probed tag and movieTag are quoted too before
    // they are compared.
    EXPECT_EQ("'" + probe["codec_tag_string"] + "'", c.movieTag ? "'" + std::string(c.movieTag) + "'" : FourCCText(tag));
    EXPECT_EQ(probe["width"], std::to_string(c.codedWidth));
    EXPECT_EQ(probe["height"], std::to_string(c.codedHeight));
    const auto decode = movietest::runTool("ffmpeg", {"-v", "error", "-i", QString::fromStdString(movie), "-f", "null", "-"});
    EXPECT_EQ(decode.exitCode, 0) << decode.why;
    // An exit code of 0 is not enough, because ffmpeg can report a damaged frame and carry on. At
    // this log level an empty error output means that no frame drew a complaint.
    EXPECT_EQ(decode.err, "") << c.label;
}

INSTANTIATE_TEST_SUITE_P(EveryRasterAndRate, DvEncoding, ::testing::ValuesIn(kDvCases),
                         [](const ::testing::TestParamInfo<DvCase>& info) { return std::string(info.param.label); });

TEST(DvEncoding, OtherRatesAndRastersGive13)
{
    struct Case {
        unsigned w, h;
        int64_t duration, scale;
    };
    // PAL size at 30, 720p at 25, 1080 at 24, NTSC size at 25, a height DV has no raster for.
    const Case cases[] = {{720, 576, 1, 30}, {1280, 720, 1, 25}, {1920, 1080, 1, 24}, {720, 486, 1, 25}, {640, 360, 1, 25}};
    for (const Case& c : cases) {
        VideoToolboxEncoder encoder(ImageFormat::YUV8Bit, ImageFormat::DVCPRO);
        MediaData d = item(rawFormat(ImageFormat::YUV8Bit, c.w, c.h, c.duration, c.scale, 1),
                           codectest::picture2vuy(c.w, c.h, 0, size_t(c.w) * 2));
        // The refusal is reported on the item while the call itself returns NoError, and the item
        // keeps its uncompressed type. A caller that looks at the return value alone would miss
        // it.
        EXPECT_EQ(encoder.Convert(d, heap), Errors::NoError);
        EXPECT_EQ(d.getError(), Errors::CodecFailed) << c.w << "x" << c.h << " at " << c.scale;
        EXPECT_EQ(d.format.image.type, ImageFormat::YUV8Bit);
    }
}

TEST(ProResCodecs, EncoderNodeWorkersEachWithTheirOwnContext)
{
    // Two encoder nodes (one context each) on their own workers, fed from two threads at once.
    const int threadsBefore = Vyn::Core::liveMediaThreads();
    const unsigned w = 256, h = 144;
    auto a = MediaNode::create<NewEncoderBase>(std::make_shared<VideoToolboxEncoder>(ImageFormat::YUV8Bit, ImageFormat::PRORES422HQ), 0u, 0u);
    auto b = MediaNode::create<NewEncoderBase>(std::make_shared<VideoToolboxEncoder>(ImageFormat::YUV10Bit, ImageFormat::PRORES422), 0u, 0u);
    auto sinkA = MediaNode::create<mediatest::SinkNode>();
    auto sinkB = MediaNode::create<mediatest::SinkNode>();
    a->setOutputNode(sinkA);
    b->setOutputNode(sinkB);
    const int frames = 8;
    // The lambda captures by reference and runs on two threads. That works because it reads just
    // the sizes and the frame count, and both threads are joined before those go out of scope.
    auto feed = [&](const std::shared_ptr<NewEncoderBase>& node, ImageFormat::Formats type) {
        for (int i = 0; i < frames; ++i) {
            auto packet = MediaPacket::create(1, 0, 2, MediaPacket::MetaData());
            MediaData& d = packet->insertDataStream(0, MediaTime(i, 25));
            d.format = rawFormat(type, w, h, 1, 25, 1);
            // A flat frame filled with the value i + 16, from 16 to 23, at the layout's natural
            // row size.
            d.setData(bufferOf(std::vector<uint8_t>(size_t(ImageFormat::naturalRowSize(type, w)) * h, uint8_t(i + 16))));
            node->newPacket(packet);
        }
    };
    std::thread ta(feed, a, ImageFormat::YUV8Bit);
    std::thread tb(feed, b, ImageFormat::YUV10Bit);
    // Joining the feeders shows just that the packets were handed over. The encoding goes on in
    // the nodes' workers, so the sinks are waited for separately.
    ta.join();
    tb.join();
    ASSERT_TRUE(sinkA->waitForPackets(frames));
    ASSERT_TRUE(sinkB->waitForPackets(frames));
    for (auto* sink : {sinkA.get(), sinkB.get()})
        for (const auto& arrival : sink->arrivals()) {
            MediaData& d = arrival.packet->data(0);
            EXPECT_FALSE(d.isFailed());
            EXPECT_TRUE(d.format.image.type == ImageFormat::PRORES422HQ || d.format.image.type == ImageFormat::PRORES422);
        }
    // Both nodes have to be shut down before the thread count is checked, or their workers would
    // still be counted.
    a->destroyHub();
    b->destroyHub();
    // Every node thread has ended (and been joined).
    EXPECT_TRUE(Vyn::Core::waitForMediaThreads(threadsBefore, mediatest::kDeadline));
}
