// The MJPEG decoder on items: progressive frames of ffmpeg's mjpeg encoder and "AVI1" two-field
// frames put together from two ffmpeg JPEG fields decode as the JPEG layer decodes the same data
// (per field, the first field on the even lines); other colour spaces and the YUV target are one
// in-place conversion after decoding; refusals and broken JPEGs end as errors on the item.
#include "ConversionLookup.h"
#include "JpegBGRA.h"
#include "MJPGDecoder.h"
#include "MovieTestSupport.h"
#include "PixelFormat.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <fstream>

using namespace MediaLib;
namespace PC = Vyn::PixelConversion;

namespace {

std::shared_ptr<IBuffer> heap(MediaData&, unsigned n) { return MallocBuffer::alloc(n); }
std::shared_ptr<IBuffer> noMemory(MediaData&, unsigned) { return MallocBuffer::alloc(0); }

std::vector<uint8_t> readFile(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// JPEG files of ffmpeg's mjpeg encoder: frames of testsrc2 through the filter, one file each.
std::vector<std::vector<uint8_t>> ffmpegJpegs(const QString& dir, const QString& name, unsigned w, unsigned h,
                                              const QString& filter, int frames)
{
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", QString("testsrc2=size=%1x%2:rate=25").arg(w).arg(h)};
    if (!filter.isEmpty())
        args << "-vf" << filter;
    args << "-frames:v" << QString::number(frames) << "-c:v" << "mjpeg" << "-pix_fmt" << "yuvj422p" << "-q:v" << "3"
         << dir + "/" + name + "%d.jpg";
    const auto r = movietest::runTool("ffmpeg", args);
    EXPECT_EQ(r.exitCode, 0) << r.why;
    std::vector<std::vector<uint8_t>> out;
    for (int i = 1; i <= frames; ++i)
        out.push_back(readFile(dir + "/" + name + QString::number(i) + ".jpg"));
    return out;
}

// The test tool for two-field frames: each field gets an "AVI1" APP0 marker with its polarity
// right after SOI (before ffmpeg's JFIF marker), and the second field follows the first.
std::vector<uint8_t> avi1Frame(const std::vector<uint8_t>& first, uint8_t p1, const std::vector<uint8_t>& second,
                               uint8_t p2)
{
    auto marked = [](const std::vector<uint8_t>& jpeg, uint8_t polarity) {
        std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
        const uint8_t app0[] = {0xFF, 0xE0, 0x00, 0x10, 'A', 'V', 'I', '1', polarity, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        out.insert(out.end(), app0, app0 + sizeof app0);
        out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
        return out;
    };
    std::vector<uint8_t> frame = marked(first, p1);
    if (second.size() > 2) {
        const auto b = marked(second, p2);
        frame.insert(frame.end(), b.begin(), b.end());
    }
    return frame;
}

MediaData item(const std::vector<uint8_t>& jpeg, unsigned w, unsigned h, uint32_t matrix, ImageFormat::Colourspace cs)
{
    MediaData d;
    d.properties = MediaData::video;
    d.format.image.type = ImageFormat::MJPEG;
    d.format.image.width = w;
    d.format.image.height = h;
    d.format.image.matrix = matrix;
    d.format.image.colourspace = cs;
    auto b = MallocBuffer::alloc(unsigned(jpeg.size()));
    std::memcpy(b->data, jpeg.data(), jpeg.size());
    d.setData(b);
    return d;
}

// The JPEG layer's own BGRA decode of the data into w x h.
std::vector<uint8_t> layerDecode(const std::vector<uint8_t>& jpeg, unsigned w, unsigned h, int matrix)
{
    std::vector<uint8_t> out(size_t(w) * 4 * h);
    JpegBGRA::Result r;
    EXPECT_TRUE(JpegBGRA::DecodeFrame(jpeg.data(), jpeg.size(), out.data(), size_t(w) * 4, w, h, matrix, &r)) << r.message;
    return out;
}

class MjpegDecoder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mDir.isValid()); }
    QTemporaryDir mDir;
};

} // namespace

TEST(MjpegDecoderBasics, LayoutCodesAndOutputColourspace)
{
    EXPECT_EQ(MJPGDecoder(ImageFormat::BGRA8Bit).outputFourCC, PC::kPixelFormat_BGRA);
    EXPECT_EQ(MJPGDecoder(ImageFormat::YUV8Bit).outputFourCC, PC::kPixelFormat_2vuy);
    EXPECT_EQ(MJPGDecoder(ImageFormat::YUV10Bit).outputFourCC, PC::FourCC("unkn"));
    EXPECT_EQ(MJPGDecoder(ImageFormat::BGRA8Bit).FromImage(), uint32_t(ImageFormat::MJPEG));
    EXPECT_EQ(MJPGDecoder(ImageFormat::YUV8Bit).ToImage(), uint32_t(ImageFormat::YUV8Bit));
    struct Case {
        unsigned width;
        uint32_t cs, expected;
    };
    const Case cases[] = {{720, 2, 0}, {1920, 0, 1}, {1920, 1, 1}, {1920, 2, 2}, {1920, 3, 1}, {1920, 5, 5}};
    for (const Case& c : cases) {
        ImageFormat f;
        f.width = c.width;
        f.colourspace = ImageFormat::Colourspace(c.cs);
        EXPECT_EQ(uint32_t(MJPGDecoder::outputColourspace(f)), c.expected) << c.width << " " << c.cs;
    }
}

TEST_F(MjpegDecoder, ProgressiveFramesEqualTheLayersDecode)
{
    const auto jpegs = ffmpegJpegs(mDir.path(), "p", 1920, 1080, QString(), 2);
    MJPGDecoder decoder(ImageFormat::BGRA8Bit);
    for (const auto& jpeg : jpegs) {
        ASSERT_FALSE(jpeg.empty());
        // BT.709 data shown as Rec. 709: no conversion after decoding.
        MediaData d = item(jpeg, 1920, 1080, 1, ImageFormat::Rec709);
        EXPECT_EQ(decoder.Convert(d, heap), Errors::NoError);
        ASSERT_FALSE(d.isFailed());
        EXPECT_EQ(d.format.image.type, ImageFormat::BGRA8Bit);
        EXPECT_EQ(d.format.image.rowSize, 1920u * 4);
        ASSERT_EQ(d.getDataCount(), 1u);
        const auto expected = layerDecode(jpeg, 1920, 1080, 1);
        ASSERT_EQ(d.front()->size, expected.size());
        EXPECT_EQ(std::memcmp(d.front()->data, expected.data(), expected.size()), 0);
    }
}

TEST_F(MjpegDecoder, TwoFieldFramesPutTheFirstFieldOnTheEvenLines)
{
    const unsigned w = 720, fieldH = 243;
    const auto top = ffmpegJpegs(mDir.path(), "top", w, fieldH * 2, "field=top", 1)[0];
    const auto bottom = ffmpegJpegs(mDir.path(), "bottom", w, fieldH * 2, "field=bottom", 1)[0];
    const auto a = layerDecode(top, w, fieldH, 0);
    const auto b = layerDecode(bottom, w, fieldH, 0);
    MJPGDecoder decoder(ImageFormat::BGRA8Bit);
    for (auto order : {std::pair<uint8_t, uint8_t>{1, 2}, std::pair<uint8_t, uint8_t>{2, 1}}) {
        MediaData d = item(avi1Frame(top, order.first, bottom, order.second), w, fieldH * 2, 0, ImageFormat::Rec601);
        decoder.Convert(d, heap);
        ASSERT_FALSE(d.isFailed()) << int(order.first);
        const uint8_t* p = d.front()->data;
        const auto& even = order.first == 1 ? a : b;
        const auto& odd = order.first == 1 ? b : a;
        for (unsigned y = 0; y < fieldH; ++y) {
            ASSERT_EQ(std::memcmp(p + size_t(2 * y) * w * 4, even.data() + size_t(y) * w * 4, w * 4), 0) << y;
            ASSERT_EQ(std::memcmp(p + size_t(2 * y + 1) * w * 4, odd.data() + size_t(y) * w * 4, w * 4), 0) << y;
        }
    }
    // A JFIF marker first: progressive, so a frame of one field's height.
    std::vector<uint8_t> jfifFirst(top.begin(), top.begin() + 20);
    const uint8_t app0[] = {0xFF, 0xE0, 0x00, 0x10, 'A', 'V', 'I', '1', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    jfifFirst.insert(jfifFirst.end(), app0, app0 + sizeof app0);
    jfifFirst.insert(jfifFirst.end(), top.begin() + 20, top.end());
    ASSERT_EQ(top[2], 0xFF);
    ASSERT_EQ(top[3], 0xE0); // ffmpeg's JFIF segment of 16 bytes + 2 of SOI
    MediaData progressive = item(jfifFirst, w, fieldH, 0, ImageFormat::Rec601);
    decoder.Convert(progressive, heap);
    ASSERT_FALSE(progressive.isFailed());
    EXPECT_EQ(std::memcmp(progressive.front()->data, a.data(), a.size()), 0);
    // The second field missing after an "AVI1" first field.
    MediaData missing = item(avi1Frame(top, 1, {}, 2), w, fieldH * 2, 0, ImageFormat::Rec601);
    decoder.Convert(missing, heap);
    EXPECT_EQ(missing.getError(), Errors::CodecFailed);
}

TEST_F(MjpegDecoder, OtherColourSpacesAndTheYuvTargetConvertInPlace)
{
    const unsigned w = 1920, h = 1080;
    const auto jpeg = ffmpegJpegs(mDir.path(), "c", w, h, QString(), 1)[0];
    const auto bgra709 = layerDecode(jpeg, w, h, 1);
    // BT.709 data in a Rec. 2020 clip: the layer's picture through the library's converter, when it has one.
    {
        MJPGDecoder decoder(ImageFormat::BGRA8Bit);
        MediaData d = item(jpeg, w, h, 1, ImageFormat::Rec2020);
        decoder.Convert(d, heap);
        ASSERT_FALSE(d.isFailed());
        std::vector<uint8_t> expected = bgra709;
        const auto convert = PC::GetConversionFunction(PC::kPixelFormat_BGRA, PC::kPixelFormat_BGRA, 1, 2);
        if (convert)
            convert(w, h, expected.data(), w * 4, expected.data(), w * 4);
        EXPECT_EQ(std::memcmp(d.front()->data, expected.data(), expected.size()), 0);
    }
    // The YUV target: format 16, rows of 2 x width at the buffer's start, the buffer of BGRA size.
    for (uint32_t cs : {1u, 3u, 2u}) {
        MJPGDecoder decoder(ImageFormat::YUV8Bit);
        MediaData d = item(jpeg, w, h, 1, ImageFormat::Colourspace(cs));
        decoder.Convert(d, heap);
        ASSERT_FALSE(d.isFailed());
        EXPECT_EQ(d.format.image.type, ImageFormat::YUV8Bit);
        EXPECT_EQ(d.format.image.rowSize, w * 2);
        EXPECT_EQ(d.front()->size, uint64_t(w) * 4 * h);
        const auto convert = PC::GetConversionFunction(PC::kPixelFormat_BGRA, PC::kPixelFormat_2vuy, 1, cs == 2 ? 2 : 1);
        ASSERT_NE(convert, nullptr) << cs;
        std::vector<uint8_t> expected(size_t(w) * 2 * h);
        convert(w, h, expected.data(), w * 2, bgra709.data(), w * 4);
        EXPECT_EQ(std::memcmp(d.front()->data, expected.data(), expected.size()), 0) << cs;
    }
}

TEST_F(MjpegDecoder, BrokenDataRefusalsAndPassThrough)
{
    const unsigned w = 320, h = 240;
    const auto jpeg = ffmpegJpegs(mDir.path(), "b", w, h, QString(), 1)[0];
    std::vector<uint8_t> corrupt = jpeg;
    for (size_t i = jpeg.size() / 2; i < jpeg.size() - 2; i += 5)
        corrupt[i] = 0xFF;
    const std::vector<std::vector<uint8_t>> broken{std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2)),
                                                   std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 30), corrupt,
                                                   std::vector<uint8_t>(64, 0x42)};
    MJPGDecoder decoder(ImageFormat::BGRA8Bit);
    for (const auto& b : broken) {
        MediaData d = item(b, w, h, 0, ImageFormat::Rec601);
        EXPECT_EQ(decoder.Convert(d, heap), Errors::NoError);
        EXPECT_EQ(d.getError(), Errors::CodecFailed) << b.size();
        EXPECT_EQ(d.getDataCount(), 0u);
        EXPECT_EQ(d.format.image.type, ImageFormat::MJPEG);
    }
    // A picture larger than the item; a target it cannot make; no memory.
    MediaData large = item(jpeg, w - 2, h, 0, ImageFormat::Rec601);
    decoder.Convert(large, heap);
    EXPECT_EQ(large.getError(), Errors::CodecFailed);
    MediaData tenBit = item(jpeg, w, h, 0, ImageFormat::Rec601);
    MJPGDecoder(ImageFormat::YUV10Bit).Convert(tenBit, heap);
    EXPECT_EQ(tenBit.getError(), Errors::CodecFailed);
    MediaData starved = item(jpeg, w, h, 0, ImageFormat::Rec601);
    decoder.Convert(starved, noMemory);
    EXPECT_EQ(starved.getError(), Errors::OutOfMemory);
    // Items of another code and failed items pass untouched.
    MediaData other = item(jpeg, w, h, 0, ImageFormat::Rec601);
    other.format.image.type = ImageFormat::H264;
    decoder.Convert(other, heap);
    EXPECT_FALSE(other.isFailed());
    EXPECT_EQ(other.front()->size, jpeg.size());
    MediaData failed = item(jpeg, w, h, 0, ImageFormat::Rec601);
    failed.setError(Errors::FrameDropped, true);
    decoder.Convert(failed, heap);
    EXPECT_EQ(failed.getError(), Errors::FrameDropped);
}
