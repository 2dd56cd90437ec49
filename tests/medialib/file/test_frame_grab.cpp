// The frame grab to TGA stills (numbering, one file per picture stream, conversion to BGRA and
// from Rec.2020, checked with ImageMagick and against ffmpeg's own conversion) and the stereo
// merge; bad names, short buffers, failed streams and failed writes give an error and no file.
#include "GrabTestSupport.h"
#include "MediaBuffer.h"
#include "MediaPacket.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sys/resource.h>

using namespace MediaLib;
using namespace grabtest;
namespace fs = boost::filesystem;

namespace {

// The bytes come from a linear congruential generator, so the same length and seed give the same
// bytes again. Tests rely on this and call it a second time for the expected content instead of
// keeping a copy. Different seeds keep the streams of one packet apart.
std::vector<uint8_t> pattern(size_t n, unsigned seed)
{
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat quickly; the
        // lowest one merely alternates.
        v[i] = uint8_t(x >> 16);
    }
    return v;
}

// A smooth picture (gradients) so that conversions compare well.
std::vector<uint8_t> gradientBGRA(unsigned w, unsigned h)
{
    std::vector<uint8_t> v(size_t(w) * h * 4);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            uint8_t* p = &v[(size_t(y) * w + x) * 4];
            // The order is blue, green, red, alpha. Dividing by the full width keeps the value in
            // a byte: for w = 1920 the last column gives 1919 * 255 / 1920 = 254.
            p[0] = uint8_t(x * 255 / w);
            p[1] = uint8_t(y * 255 / h);
            p[2] = uint8_t((x + y) * 255 / (w + h));
            p[3] = 255;
        }
    return v;
}

// Size, format and bytes are taken as given and not checked against each other, so a test can
// describe a picture larger than its buffer. The returned reference is the stream inside the
// packet; callers use it to set flags, colour space or an error afterwards.
MediaData& addPicture(const std::shared_ptr<MediaPacket>& p, int id, ImageFormat::Formats type, unsigned w,
                      unsigned h, const std::vector<uint8_t>& bytes)
{
    MediaData& d = p->insertDataStream(id, MediaTime(0, 30000));
    d.streamId = id;
    d.properties = MediaData::video;
    d.format.image.type = type;
    d.format.image.width = w;
    d.format.image.height = h;
    d.format.image.colourspace = ImageFormat::Rec709;
    auto b = MallocBuffer::alloc(uint32_t(bytes.size()));
    // An empty vector may return a null data(), which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(b->data, bytes.data(), bytes.size());
    d.setData(b);
    return d;
}

std::shared_ptr<MediaPacket> videoPacket()
{
    return MediaPacket::create(1, 1, MediaData::video, MediaPacket::MetaData());
}

std::vector<uint8_t> readFile(const fs::path& p)
{
    // A file that cannot be opened yields an empty vector rather than an error, so callers compare
    // the size before they index into the result.
    std::ifstream in(p.string(), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class FrameGrab : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so each starts with an empty folder of its own.
    // That is why the tests can compare the complete listing.
    QTemporaryDir tmp;
    fs::path folder() const { return fs::path(tmp.path().toStdString()); }
    fs::path at(const std::string& n) const { return folder() / n; }
};

} // namespace

TEST_F(FrameGrab, NumbersStillsWithTheFirstFreeNumber)
{
    auto p = videoPacket();
    addPicture(p, 0, ImageFormat::BGRA8Bit, 1920, 1080, gradientBGRA(1920, 1080));
    // A copy is handed over because p is needed again for the next grabs.
    ASSERT_EQ(MediaPacket::saveImageAsTGA(MediaPacket::createCopy(p), L"Still", folder()), Errors::NoError);
    ASSERT_EQ(MediaPacket::saveImageAsTGA(MediaPacket::createCopy(p), L"Still", folder()), Errors::NoError);
    EXPECT_EQ(listing(folder()), (std::vector<std::string>{"Still 1.tga", "Still 2.tga"}));
    // Freeing number 1 leaves a gap below "Still 2". The next grab has to fill the gap, not
    // continue with 3.
    fs::remove(at("Still 1.tga"));
    ASSERT_EQ(MediaPacket::saveImageAsTGA(MediaPacket::createCopy(p), L"Still", folder()), Errors::NoError);
    EXPECT_EQ(listing(folder()), (std::vector<std::string>{"Still 1.tga", "Still 2.tga"}));

    const std::vector<uint8_t> file = readFile(at("Still 1.tga"));
    // 32 is the 18-byte TGA header plus the 14-byte image ID whose length stands in byte 0. The
    // pixels follow uncompressed: 1920 * 1080 * 4 = 8294400.
    ASSERT_EQ(file.size(), 32u + 8294400u);
    // Width and height are little-endian 16-bit values: 0x0780 = 1920 and 0x0438 = 1080.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 12, file.begin() + 16), (std::vector<uint8_t>{0x80, 0x07, 0x38, 0x04}));
    EXPECT_EQ(file[0], 14);
    // Image type 2 is uncompressed true colour.
    EXPECT_EQ(file[2], 2);
    EXPECT_EQ(file[16], 32);
    // 0x20 puts the first row at the top, and the low four bits give 8 alpha bits. Without the
    // origin bit readers would show the picture upside down.
    EXPECT_EQ(file[17], 0x28);
    ToolResult id =
        runTool("identify", {"-format", "%w %h %z %[channels]", QString::fromStdString(at("Still 1.tga").string())});
    ASSERT_EQ(id.exitCode, 0) << id.why;
    // The 12 characters cover width, height and depth. The channel list after them is not compared
    // literally, just searched for an alpha channel.
    EXPECT_EQ(id.out.substr(0, 12), "1920 1080 8 ");
    EXPECT_NE(id.out.find("a"), std::string::npos) << id.out; // an alpha channel: 32 bits a pixel
    // The picture reads back as the buffer's bytes (ImageMagick's BGRA of the file).
    ToolResult raw = runTool("convert", {QString::fromStdString(at("Still 1.tga").string()), "-depth", "8",
                                         QString::fromStdString("bgra:" + at("back.bgra").string())});
    ASSERT_EQ(raw.exitCode, 0) << raw.why;
    EXPECT_TRUE(readFile(at("back.bgra")) == gradientBGRA(1920, 1080));

    // A missing packet is an error, whereas a packet without streams simply has nothing to write
    // and succeeds.
    EXPECT_EQ(MediaPacket::saveImageAsTGA(nullptr, L"Still", folder()), Errors::GeneralFailure);
    EXPECT_EQ(MediaPacket::saveImageAsTGA(videoPacket(), L"Empty", folder()), Errors::NoError);
}

TEST_F(FrameGrab, OneFilePerPictureStream)
{
    auto p = videoPacket();
    addPicture(p, 0, ImageFormat::BGRA8Bit, 64, 32, gradientBGRA(64, 32));
    addPicture(p, 1, ImageFormat::BGRA8Bit, 64, 32, pattern(64 * 32 * 4, 2));
    // A stream without an image must be passed over: no file for stream 2 appears in the listing
    // and the call still succeeds.
    addPicture(p, 2, ImageFormat::NoImage, 0, 0, {});
    std::ofstream(at("Still 1 0.tga").string()) << "taken";
    ASSERT_EQ(MediaPacket::saveImageAsTGA(MediaPacket::createCopy(p), L"Still", folder()), Errors::NoError);
    // With several pictures the name is the still number followed by the stream. The free number
    // is sought per stream: stream 0 finds "Still 1 0" taken and moves on to 2, while stream 1
    // still gets 1.
    EXPECT_EQ(listing(folder()), (std::vector<std::string>{"Still 1 0.tga", "Still 1 1.tga", "Still 2 0.tga"}));
    EXPECT_EQ(readFile(at("Still 1 0.tga")).size(), 5u) << "an existing file is never overwritten";
    const std::vector<uint8_t> second = readFile(at("Still 1 1.tga"));
    ASSERT_EQ(second.size(), 32u + 64 * 32 * 4);
    EXPECT_TRUE(std::vector<uint8_t>(second.begin() + 32, second.end()) == pattern(64 * 32 * 4, 2));
}

TEST_F(FrameGrab, ConvertsToBGRAAsFfmpegDoes)
{
    // 2vuy (UYVY) with the Rec.709 matrix against ffmpeg's conversion of the same bytes.
    const unsigned w = 256, h = 144;
    std::vector<uint8_t> uyvy(size_t(w) * h * 2);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; x += 2) {
            // Two neighbouring pixels share four bytes: Cb, Y of the even pixel, Cr, Y of the odd
            // one. This is why x advances by 2 and the width has to be even. The ramps stay in
            // video range; the largest luma is 16 + 398 * 219 / 400 = 233.
            uint8_t* q = &uyvy[(size_t(y) * w + x) * 2];
            q[0] = uint8_t(16 + x * 224 / w);
            q[1] = uint8_t(16 + (x + y) * 219 / (w + h));
            q[2] = uint8_t(16 + y * 224 / h);
            q[3] = uint8_t(16 + (x + 1 + y) * 219 / (w + h));
        }
    auto p = videoPacket();
    addPicture(p, 0, ImageFormat::YUV8Bit, w, h, uyvy);
    // The buffer is fetched before the grab, so the later comparison looks at the original one and
    // not at a replacement.
    auto before = p->data(0).front();
    ASSERT_EQ(MediaPacket::saveImageAsTGA(MediaPacket::createCopy(p), L"Grab", folder()), Errors::NoError);
    EXPECT_TRUE(std::equal(uyvy.begin(), uyvy.end(), before->data)) << "the caller's buffer is untouched";
    ToolResult f = ffmpegStill(uyvy, w, h, at("in.uyvy"), at("ffmpeg.tga"));
    ASSERT_EQ(f.exitCode, 0) << f.why;
    // The limit is a signal-to-noise ratio and not byte equality, because two correct converters
    // may round differently.
    EXPECT_GT(psnr(at("Grab 1.tga").string(), at("ffmpeg.tga").string()), 35.0);
}

TEST_F(FrameGrab, Rec2020IsConvertedIntoANewBuffer)
{
    auto p = videoPacket();
    const std::vector<uint8_t> src = gradientBGRA(64, 32);
    MediaData& d = addPicture(p, 0, ImageFormat::BGRA8Bit, 64, 32, src);
    // This replaces the Rec.709 that addPicture sets. The pixels are already BGRA, so the colour
    // space is the one reason left to convert.
    d.format.image.colourspace = ImageFormat::Rec2020;
    ASSERT_EQ(MediaPacket::saveImageAsTGA(MediaPacket::createCopy(p), L"Wide", folder()), Errors::NoError);
    EXPECT_TRUE(std::equal(src.begin(), src.end(), p->data(0).front()->data)) << "the shared buffer is untouched";
    const std::vector<uint8_t> file = readFile(at("Wide 1.tga"));
    ASSERT_EQ(file.size(), 32u + src.size());
    // The check shows that the pixels changed, not that they have particular values.
    EXPECT_FALSE(std::equal(src.begin(), src.end(), file.begin() + 32)) << "the picture was converted";
}

TEST_F(FrameGrab, BadInputWritesNothing)
{
    struct Case {
        const char* what;
        const wchar_t* name;
        ImageFormat::Formats type;
        unsigned w, h;
        size_t bytes;
        Errors::Error error;
    };
    // Each row has a single fault. 8 x 8 BGRA needs exactly 256 bytes, so the name cases have a
    // good picture. 8 x 9 would need 288 bytes and 64 x 8 in 2vuy 1024. NV12 at 8 x 8 needs 64 +
    // 32 = 96, so that buffer is complete and the format is what gets refused.
    const std::vector<Case> cases = {
        {"separator in the name", L"../escape", ImageFormat::BGRA8Bit, 8, 8, 256, Errors::CodecFailed},
        {"name ..", L"..", ImageFormat::BGRA8Bit, 8, 8, 256, Errors::CodecFailed},
        {"name .", L".", ImageFormat::BGRA8Bit, 8, 8, 256, Errors::CodecFailed},
        {"empty name", L"", ImageFormat::BGRA8Bit, 8, 8, 256, Errors::CodecFailed},
        {"height beyond the buffer", L"Short", ImageFormat::BGRA8Bit, 8, 9, 256, Errors::CodecFailed},
        {"width beyond the buffer", L"Short", ImageFormat::YUV8Bit, 64, 8, 256, Errors::CodecFailed},
        {"no converter", L"NV", ImageFormat::NV12, 8, 8, 96, Errors::CodecFailed},
        {"no buffer", L"Empty", ImageFormat::BGRA8Bit, 8, 8, 0, Errors::CodecFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = videoPacket();
        addPicture(p, 0, c.type, c.w, c.h, pattern(c.bytes, 1));
        // addPicture sets a buffer even for zero bytes, so this case has to drop it to get a
        // stream with a format and no buffer.
        if (c.bytes == 0)
            p->data(0).freeData();
        EXPECT_EQ(MediaPacket::saveImageAsTGA(p, c.name, folder()), c.error);
        EXPECT_TRUE(listing(folder()).empty());
        // Had the separator been honoured, the still would be in the parent folder, where the
        // listing does not look.
        EXPECT_FALSE(fs::exists(folder().parent_path() / "escape 1.tga"));
    }
    // A failed stream gives its error.
    auto failed = videoPacket();
    // The picture itself is valid, so the result can come only from the stream's error, which is
    // passed on unchanged.
    addPicture(failed, 0, ImageFormat::BGRA8Bit, 8, 8, pattern(256, 1)).setError(Errors::OutOfMemory, true);
    EXPECT_EQ(MediaPacket::saveImageAsTGA(failed, L"Failed", folder()), Errors::OutOfMemory);
    // A folder that cannot take the file.
    auto p = videoPacket();
    addPicture(p, 0, ImageFormat::BGRA8Bit, 8, 8, pattern(256, 1));
    // A missing folder is not created; the grab reports that the file could not be opened.
    EXPECT_EQ(MediaPacket::saveImageAsTGA(MediaPacket::createCopy(p), L"Still", folder() / "missing"), Errors::CannotOpen);
    // Earlier streams stay written when a later one cannot be converted.
    addPicture(p, 1, ImageFormat::NV12, 8, 8, pattern(96, 1));
    EXPECT_EQ(MediaPacket::saveImageAsTGA(MediaPacket::createCopy(p), L"Pair", folder()), Errors::CodecFailed);
    // Stream 0 was written before stream 1 was refused. Its name already carries the stream
    // because the packet now holds two pictures.
    EXPECT_EQ(listing(folder()), (std::vector<std::string>{"Pair 1 0.tga"}));
}

TEST_F(FrameGrab, AFailedWriteRemovesThePartialFile)
{
    // The file size limit stands in for a full disk: the write stops short (EFBIG).
    struct sigaction ignore {}, old {};
    // By default SIGXFSZ ends the process. With the signal ignored, the write returns an error
    // that the code under test can handle.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // The still needs 32 + 16384 bytes, so the write fails part of the way. Lowering just the soft
    // limit lets the process raise it again without privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    auto p = videoPacket();
    addPicture(p, 0, ImageFormat::BGRA8Bit, 64, 64, pattern(64 * 64 * 4, 3));
    const Errors::Error e = MediaPacket::saveImageAsTGA(p, L"Full", folder());
    // The limit applies to the whole process, so it is lifted before any check can report or leave
    // the test.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_EQ(e, Errors::FileWriteFailed);
    EXPECT_TRUE(listing(folder()).empty());
}

TEST(StereoMerge, LeftOnEvenRowsRightOnOdd)
{
    auto p = videoPacket();
    const std::vector<uint8_t> left = pattern(1920 * 1080 * 4, 1), right = pattern(1920 * 1080 * 4, 2);
    addPicture(p, 0, ImageFormat::BGRA8Bit, 1920, 1080, left);
    // The flag marks stream 1 as the right eye, whose rows go to the odd lines.
    addPicture(p, 1, ImageFormat::BGRA8Bit, 1920, 1080, right).format.image.flags = ImageFormat::RightEyeOnly;
    ASSERT_EQ(MediaPacket::mergeStereoImage(p), Errors::NoError);
    // Both streams must describe the same merged picture: twice the height and 1920 * 2160 * 4 =
    // 16588800 bytes.
    for (int id : {0, 1}) {
        MediaData& d = p->data(id);
        EXPECT_EQ(d.format.image.height, 2160u);
        EXPECT_EQ(d.format.image.flags, uint32_t(ImageFormat::LineInterleaved));
        EXPECT_EQ(d.format.image.rowSize, 0u);
        EXPECT_EQ(d.front()->size, 16588800u);
    }
    // The pointers are compared, so the streams have to share one buffer and not hold two equal
    // ones.
    EXPECT_EQ(p->data(0).front(), p->data(1).front());
    const uint8_t* m = p->data(0).front()->data;
    const size_t row = 1920 * 4;
    EXPECT_EQ(std::memcmp(m, left.data(), row), 0);
    EXPECT_EQ(std::memcmp(m + row, right.data(), row), 0);
    // Row k of the left eye lands on 2k and row k of the right on 2k + 1, so the last line, 2159,
    // is the right eye's row 1079.
    EXPECT_EQ(std::memcmp(m + 2159 * row, right.data() + 1079 * row, row), 0);
}

TEST(StereoMerge, RefusalsChangeNothing)
{
    struct Case {
        const char* what;
        unsigned secondHeight;
        uint32_t firstFlags;
        unsigned packetFlags;
        size_t secondBytes;
        bool failSecond;
        Errors::Error result;
    };
    // Each row breaks one condition. The 16-line picture has its full 2048 bytes, so the height
    // alone is at fault, and the short buffer lacks a single byte of 1024. A failed stream is
    // different: the call returns NoError but still merges nothing.
    const std::vector<Case> cases = {
        {"sizes differ", 16, 0, MediaData::video, 32 * 16 * 4, false, Errors::GeneralFailure},
        {"not video", 8, 0, MediaData::audio, 32 * 8 * 4, false, Errors::GeneralFailure},
        {"already side by side", 8, ImageFormat::SideBySide, MediaData::video, 32 * 8 * 4, false, Errors::GeneralFailure},
        {"buffer shorter than its rows", 8, 0, MediaData::video, 32 * 8 * 4 - 1, false, Errors::GeneralFailure},
        {"a stream has failed", 8, 0, MediaData::video, 32 * 8 * 4, true, Errors::NoError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = MediaPacket::create(1, 1, c.packetFlags, MediaPacket::MetaData());
        addPicture(p, 0, ImageFormat::BGRA8Bit, 32, 8, pattern(32 * 8 * 4, 1)).format.image.flags = c.firstFlags;
        MediaData& second = addPicture(p, 1, ImageFormat::BGRA8Bit, 32, c.secondHeight, pattern(c.secondBytes, 2));
        if (c.failSecond)
            second.setError(Errors::CodecFailed, true);
        auto firstBuffer = p->data(0).front();
        EXPECT_EQ(MediaPacket::mergeStereoImage(p), c.result);
        EXPECT_EQ(p->data(0).format.image.height, 8u);
        // The same buffer must still be in place; an equal copy would not pass.
        EXPECT_EQ(p->data(0).front(), firstBuffer);
    }
}

TEST(StereoMerge, OneStreamLeavesTheOtherViewBlack)
{
    auto p = videoPacket();
    const std::vector<uint8_t> left = pattern(16 * 4 * 4, 5);
    addPicture(p, 0, ImageFormat::BGRA8Bit, 16, 4, left);
    ASSERT_EQ(MediaPacket::mergeStereoImage(p), Errors::NoError);
    const uint8_t* m = p->data(0).front()->data;
    // A row is 16 * 4 = 64 bytes and the merged picture has 8 rows. For k = 3 the left row starts
    // at byte 384 and the black one fills 448 to 511.
    for (unsigned k = 0; k < 4; ++k) {
        EXPECT_EQ(std::memcmp(m + 2 * k * 64, left.data() + k * 64, 64), 0);
        // Black here means zero in all four bytes, alpha included.
        EXPECT_TRUE(std::all_of(m + (2 * k + 1) * 64, m + (2 * k + 2) * 64, [](uint8_t b) { return b == 0; }));
    }
}
