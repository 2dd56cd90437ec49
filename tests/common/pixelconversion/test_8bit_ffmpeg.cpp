// "2vuy", "YUY2" and "v210" outputs of the converters from 8-bit sources, decoded by ffmpeg
// (uyvy422, yuyv422 and v210) into planes and compared with the expected samples.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

#include "Fixtures8Bit.h"
#include "OutsideTool.h"

using namespace Vyn::PixelConversion;
using namespace Vyn::PixelConversion::test8;

namespace {

struct Rgb { int r, g, b; };

std::vector<Rgb> FlatColours()
{
    std::vector<Rgb> v = {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0},
                          {0, 255, 255}, {255, 0, 255}, {128, 128, 128}, {16, 16, 16}, {235, 235, 235}};
    // Adds 21 fixed, scattered colours, starting with (13, 200, 77), to the 11 chosen ones, for 32
    // in total.
    for (int i = 0; i < 21; ++i) v.push_back({(i * 97 + 13) % 256, (i * 57 + 200) % 256, (i * 31 + 77) % 256});
    return v;
}

// Studio-range Y'CbCr of a full-range colour at 8 bits (scale 1) or 10 bits (scale 4).
void Expected(const Rgb& c, double kr, double kb, double scale, double* y, double* cb, double* cr)
{
    // Computed in floating point straight from the luma weights kr and kb, independent of the
    // converters' integer tables. Pure red with Rec.601 weights has ey = 0.299, so cr = 128 + 224
    // * 0.701 / (2 * 0.701) = 240 at scale 1.
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double ey = kr * r + (1 - kr - kb) * g + kb * b;
    *y = scale * (16 + 219 * ey);
    *cb = scale * (128 + 224 * (b - ey) / (2 * (1 - kb)));
    *cr = scale * (128 + 224 * (r - ey) / (2 * (1 - kr)));
}

// Gives a test its own temporary directory and a decode step that runs ffmpeg on a raw picture.
// The two file names are reused by successive decodes within a test, so the planes must be
// compared or copied before the next call.
class EightBitFfmpeg : public ::testing::Test {
protected:
    void SetUp() override
    {
        exe_ = QStandardPaths::findExecutable("ffmpeg");
        // A missing tool is a failure, not a skip, and a fatal failure in SetUp keeps the test
        // body from running.
        if (exe_.isEmpty()) FAIL() << "ffmpeg is not on PATH (scripts/install-deps installs it)";
        ASSERT_TRUE(dir_.isValid());
    }
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    void write(const char* name, const std::vector<uint8_t>& data) const
    {
        // The file is flushed and closed when f goes out of scope, before ffmpeg opens it.
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(data.data()), qint64(data.size()));
    }
    // Decodes `data` (uyvy422, yuyv422 or v210) to Y, Cb, Cr planes of 8 or 16-bit samples.
    bool decode(const std::vector<uint8_t>& data, const char* format, uint32_t w, uint32_t h, std::vector<int>* planes)
    {
        write("in.raw", data);
        const bool v210 = std::string(format) == "v210";
        // The -y option lets ffmpeg overwrite the planes left by an earlier decode without asking.
        QStringList args = {"-v", "error", "-y", "-f", "rawvideo"};
        // To ffmpeg, v210 is a codec and not a pixel format, so it has to be named as the input
        // decoder; the 8-bit layouts are plain raw pixel formats.
        if (v210) args << "-c:v" << "v210" << "-pix_fmt" << "yuv422p10le";
        else args << "-pix_fmt" << format;
        // Options before -i describe the input, and raw video has no header, so the size must be
        // given there. The options after it choose a planar output that keeps 4:2:2, so chroma is
        // not resampled.
        args << "-s" << QString("%1x%2").arg(w).arg(h) << "-i" << path("in.raw") << "-f" << "rawvideo" << "-pix_fmt"
             << (v210 ? "yuv422p10le" : "yuv422p") << path("planes.raw");
        const outsidetool::Result r = outsidetool::run(exe_, args, outsidetool::within(30000));
        if (!r) {
            ADD_FAILURE() << r.why;
            return false;
        }
        QFile f(path("planes.raw"));
        if (!f.open(QIODevice::ReadOnly)) return false;
        const QByteArray b = f.readAll();
        planes->clear();
        // The 10-bit samples are two bytes, low byte first. The casts to uint8_t stop bytes of 128
        // and above from being sign-extended.
        for (int i = 0; i < b.size(); i += v210 ? 2 : 1)
            planes->push_back(v210 ? (uint8_t(b[i]) | uint8_t(b[i + 1]) << 8) : uint8_t(b[i]));
        // A 4:2:2 picture has w * h luma samples and as many chroma samples in total: 48 x 32
        // gives 3072. Callers index the planes relying on this size.
        return planes->size() == size_t(w) * h * 2;
    }

    QString exe_;
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(EightBitFfmpeg, RGBSourcesDecodeToTheExpectedSamples)
{
    const auto colours = FlatColours();
    // One row per colour, at a width of eight whole v210 blocks. Flat rows make the horizontal
    // chroma filter neutral, so a single expected value serves a whole row.
    const uint32_t w = 48, h = uint32_t(colours.size());
    std::vector<uint8_t> rgb3, rgba;
    for (const Rgb& c : colours)
        for (uint32_t x = 0; x < w; ++x) {
            rgb3.insert(rgb3.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
            // The alpha of 200 has no part in the expected values, so a converter that scaled
            // colour by alpha would fail.
            rgba.insert(rgba.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 200});
        }
    struct Case { const char* name; ConversionFunction f; PixelFormat src, dst; double kr, kb; };
    const Case cases[] = {
        {"RGB3 SD 2vuy", Convert_8RGB_FULL_To_8YUV422_SD, kPixelFormat_RGB3, kPixelFormat_2vuy, 0.299, 0.114},
        {"RGB3 HD 2vuy", Convert_8RGB_FULL_To_8YUV422_HD, kPixelFormat_RGB3, kPixelFormat_2vuy, 0.2126, 0.0722},
        {"RGBA SD 2vuy", Convert_8RGBA_FULL_To_8YUV422_SD, kPixelFormat_RGBA, kPixelFormat_2vuy, 0.299, 0.114},
        {"RGBA HD 2vuy", Convert_8RGBA_FULL_To_8YUV422_HD, kPixelFormat_RGBA, kPixelFormat_2vuy, 0.2126, 0.0722},
        {"RGB3 SD v210", Convert_8RGB_FULL_To_10YUV422_LE_SD, kPixelFormat_RGB3, kPixelFormat_v210, 0.299, 0.114},
        {"RGB3 HD v210", Convert_8RGB_FULL_To_10YUV422_LE_HD, kPixelFormat_RGB3, kPixelFormat_v210, 0.2126, 0.0722},
        {"RGBA SD v210", Convert_8RGBA_FULL_To_10YUV422_LE_SD, kPixelFormat_RGBA, kPixelFormat_v210, 0.299, 0.114},
        {"RGBA HD v210", Convert_8RGBA_FULL_To_10YUV422_LE_HD, kPixelFormat_RGBA, kPixelFormat_v210, 0.2126, 0.0722},
    };
    for (const Case& c : cases) {
        const bool v210 = c.dst == kPixelFormat_v210;
        auto out = Convert(c.f, c.src, c.dst, c.src == kPixelFormat_RGB3 ? rgb3 : rgba, w, h);
        std::vector<int> planes;
        ASSERT_TRUE(decode(out, v210 ? "v210" : "uyvy422", w, h, &planes)) << c.name;
        const double scale = v210 ? 4.0 : 1.0, tolerance = v210 ? 4.0 : 1.0;  // one code at 8 bits
        // The planes follow one another in the order Y, Cb, Cr. At 48 x 32, Cb starts at 1536 and
        // Cr at 2304.
        const size_t cbBase = size_t(w) * h, crBase = cbBase + size_t(w / 2) * h;
        for (uint32_t row = 0; row < h; ++row) {
            double y, cb, cr;
            Expected(colours[row], c.kr, c.kb, scale, &y, &cb, &cr);
            y = std::min(y, 235 * scale);
            for (uint32_t x = 0; x < w; ++x) ASSERT_NEAR(y, planes[row * w + x], tolerance) << c.name << " row " << row;
            for (uint32_t k = 0; k < w / 2; ++k) {
                ASSERT_NEAR(std::min(cb, 240 * scale), planes[cbBase + row * (w / 2) + k], tolerance) << c.name << " row " << row;
                ASSERT_NEAR(std::min(cr, 240 * scale), planes[crBase + row * (w / 2) + k], tolerance) << c.name << " row " << row;
            }
        }
    }
}

TEST_F(EightBitFfmpeg, RepackedSamplesDecodeUnchanged)
{
    // The width is six whole v210 blocks, so no partial block enters the comparison.
    const uint32_t w = 36, h = 5;
    auto src = RandomBytes(size_t(w) * 2 * h, 3);
    // Samples of the "2vuy" source in plane order.
    std::vector<int> y, cb, cr;
    // Three separate passes build the lists plane by plane, matching the order of the decoded
    // file. In a group of four bytes, Cb is byte 0, luma bytes 1 and 3, and Cr byte 2.
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t k = 0; k < w / 2; ++k) {
            const uint8_t* p = &src[(r * w + 2 * k) * 2];
            y.insert(y.end(), {p[1], p[3]});
        }
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t k = 0; k < w / 2; ++k) cb.push_back(src[(r * w + 2 * k) * 2]);
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t k = 0; k < w / 2; ++k) cr.push_back(src[(r * w + 2 * k) * 2 + 2]);
    std::vector<int> expect = y;
    expect.insert(expect.end(), cb.begin(), cb.end());
    expect.insert(expect.end(), cr.begin(), cr.end());

    std::vector<int> planes;
    auto yuy2 = Convert(Convert_8YUV422_To_8YUY422, kPixelFormat_2vuy, kPixelFormat_YUY2, src, w, h);
    ASSERT_TRUE(decode(yuy2, "yuyv422", w, h, &planes));
    EXPECT_EQ(expect, planes);
    // Takes the YUY2 output as its input, so this also checks that the two swaps undo each other.
    auto back = Convert(Convert_8YUY422_To_8YUV422, kPixelFormat_YUY2, kPixelFormat_2vuy, yuy2, w, h);
    ASSERT_TRUE(decode(back, "uyvy422", w, h, &planes));
    EXPECT_EQ(expect, planes);
    auto v210 = Convert(Convert_8YUV422_To_10YUV422_LE, kPixelFormat_2vuy, kPixelFormat_v210, src, w, h);
    ASSERT_TRUE(decode(v210, "v210", w, h, &planes));
    // Scaled in place after both 8-bit comparisons, which need the original values; the 10-bit
    // samples are exactly four times as large.
    for (int& v : expect) v *= 4;
    EXPECT_EQ(expect, planes);
}

TEST_F(EightBitFfmpeg, ColourspaceOutputsDecodeToTheReencodedColour)
{
    // Flat Rec.709 colours to Rec.601 (NTSC primaries, 480 rows) in both byte orders: what ffmpeg
    // decodes matches the expected 601 encoding of the converted RGB within two codes.
    const uint32_t w = 16, h = 480;
    const Rgb grey = {128, 128, 128}, white = {235, 235, 235};
    for (const Rgb& c : {grey, white}) {
        double y, cb, cr;
        Expected(c, 0.2126, 0.0722, 1.0, &y, &cb, &cr);
        std::vector<uint8_t> src;
        // One step per pixel pair. The rounded inputs are luma 126 for grey 128 and luma 218 for
        // grey 235, both with chroma 128.
        for (uint32_t i = 0; i < w * h / 2; ++i)
            src.insert(src.end(), {uint8_t(std::lround(cb)), uint8_t(std::lround(y)), uint8_t(std::lround(cr)), uint8_t(std::lround(y))});
        double ey, ecb, ecr;
        // The luma weights of either standard sum to 1, so a grey has the same luma in both and no
        // colour difference.
        Expected(c, 0.299, 0.114, 1.0, &ey, &ecb, &ecr);  // greys keep their level across primaries
        for (int yuy2 = 0; yuy2 < 2; ++yuy2) {
            auto out = Convert(yuy2 ? Convert_8YUV422_HD_To_8YUY422_SD : Convert_8YUV422_709_To_8YUV422_601, kPixelFormat_2vuy,
                               yuy2 ? kPixelFormat_YUY2 : kPixelFormat_2vuy, src, w, h);
            std::vector<int> planes;
            ASSERT_TRUE(decode(out, yuy2 ? "yuyv422" : "uyvy422", w, h, &planes));
            for (size_t i = 0; i < size_t(w) * h; ++i) ASSERT_NEAR(ey, planes[i], 2.0);
            // Everything after the luma plane is Cb and then Cr, and both must stay neutral.
            for (size_t i = size_t(w) * h; i < planes.size(); ++i) ASSERT_NEAR(128, planes[i], 2.0);
        }
    }
}
