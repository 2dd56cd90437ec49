// Outputs checked independently by ffmpeg: swscale's RGB to 4:2:2, the uyvy422, v210 and r10k
// decoders, and the colorspace filter.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <vector>

#include "Components.h"
#include "ConvertFrom8BGRA.h"
#include "OutsideTool.h"
#include "Transform.h"

using namespace Vyn::PixelConversion;

namespace {

// Channels are int so that the double arithmetic, the differences and the failure messages treat
// them as numbers; a uint8_t would be printed as a character.
struct Rgb { int r, g, b; };

// Flat colours: primaries, secondaries, greys and a spread of others.
std::vector<Rgb> FlatColours()
{
    std::vector<Rgb> v = {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0},
                          {0, 255, 255}, {255, 0, 255}, {128, 128, 128}, {1, 2, 3}, {16, 16, 16}, {235, 235, 235}};
    // The multipliers are odd, hence coprime to 256, so a channel takes 36 different values here.
    // The first two colours are (13, 200, 77) and (110, 1, 108).
    for (int i = 0; i < 36; ++i) v.push_back({(i * 97 + 13) % 256, (i * 57 + 200) % 256, (i * 31 + 77) % 256});
    return v;
}

// One row of `width` pixels per colour.
std::vector<uint8_t> FlatImage(const std::vector<Rgb>& colours, uint32_t width)
{
    // Bytes go in B, G, R, alpha order with no row padding, so callers use a stride of width * 4.
    // A row has one colour throughout, which keeps chroma subsampling from mixing neighbours.
    std::vector<uint8_t> img;
    for (const Rgb& c : colours)
        for (uint32_t x = 0; x < width; ++x) img.insert(img.end(), {uint8_t(c.b), uint8_t(c.g), uint8_t(c.r), 255});
    return img;
}

// Gives a test its own temporary directory, which QTemporaryDir deletes with the fixture, and
// helpers that pass raw frames to the ffmpeg program through files there.
class Ffmpeg : public ::testing::Test {
protected:
    void SetUp() override
    {
        exe_ = QStandardPaths::findExecutable("ffmpeg");
        // A missing program fails the test instead of skipping it. FAIL is fatal in SetUp, so the
        // test body does not run with an empty exe_.
        if (exe_.isEmpty()) FAIL() << "ffmpeg is not on PATH (scripts/install-deps installs it)";
        ASSERT_TRUE(dir_.isValid());
    }
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    // The assertion returns from this helper only, not from the calling test. The file is flushed
    // and closed when f goes out of scope, before ffmpeg is started.
    void write(const char* name, const std::vector<uint8_t>& data) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(data.data()), qint64(data.size()));
    }
    std::vector<uint8_t> read(const char* name) const
    {
        QFile f(path(name));
        // A file that cannot be opened comes back as an empty vector, so callers compare the size
        // with the expected one before they index into the data.
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray b = f.readAll();
        return std::vector<uint8_t>(b.begin(), b.end());
    }
    bool run(const QStringList& args) const
    {
        // The -y option matters because the cases of a test reuse the same file names; without it
        // ffmpeg would not simply overwrite the output of the case before.
        const outsidetool::Result r =
            outsidetool::run(exe_, QStringList{"-v", "error", "-y"} + args, outsidetool::within(30000));
        // The reason is recorded as a non-fatal failure. Callers wrap the call in ASSERT_TRUE so
        // that they stop there and do not read stale or absent output.
        if (!r)
            ADD_FAILURE() << r.why;
        return r.ok();
    }
    static QString size(uint32_t w, uint32_t h) { return QString("%1x%2").arg(w).arg(h); }

    QString exe_;
    QTemporaryDir dir_;
};

// Binds the unpack, matrix and pack stages into one chain in which Range is the only thing that
// varies, so the three matrices are tested through the same stages.
template <class Range>
using Plain422 = BIND<UNPACK_BGRA_TO_BGRAv8, BGRAv8_TO_UYVYv8<Range, 8, 8, 1, 0>, PACK_UYVYv8_TO_UYVY>;

// Expected studio-range Y'CbCr of a full-range colour, in double precision.
void Expected(const Rgb& c, double kr, double kb, double scale, double* y, double* cb, double* cr)
{
    // Green takes what is left, so the weights add up to 1 and a grey has equal luma and channel
    // values. For 0.2126 and 0.0722 it is 0.7152.
    const double kg = 1 - kr - kb;
    // Luma as a fraction from 0 to 1. White gives 1 and so y = 235, or 940 at scale 4. Pure blue
    // with kb = 0.0722 gives (1 - 0.0722) / (2 * 0.9278) = 0.5, so cb reaches its top value, 128 +
    // 112 = 240.
    const double e = (kr * c.r + kg * c.g + kb * c.b) / 255.0;
    *y = (16 + 219 * e) * scale;
    *cb = (128 + 224 * ((c.b / 255.0 - e) / (2 * (1 - kb)))) * scale;
    *cr = (128 + 224 * ((c.r / 255.0 - e) / (2 * (1 - kr)))) * scale;
}

}  // namespace

TEST_F(Ffmpeg, FlatColoursTo2vuyMatchSwscale)
{
    const auto colours = FlatColours();
    // Width 8 is one block of RunChain<8>, so no tail handling enters the comparison.
    const uint32_t w = 8, h = uint32_t(colours.size());
    const auto img = FlatImage(colours, w);
    write("in.bgra", img);
    // Holds two implementations of the same conversion: policy is the bare chain, compared
    // strictly with swscale, and platform is the public converter, which is allowed one unit of
    // difference.
    struct Case { const char* matrix; void (*policy)(uint32_t, uint32_t, void*, uint32_t, const void*, uint32_t); ConversionFunction platform; };
    const Case cases[] = {
        {"bt601", &RunChain<8, Plain422<ComputerRange601>>, Convert_8BGRA_FULL_To_8YUV422_SD},
        {"bt709", &RunChain<8, Plain422<ComputerRange709>>, Convert_8BGRA_FULL_To_8YUV422_HD},
        {"bt2020", &RunChain<8, Plain422<ComputerRange2020>>, Convert_8BGRA_FULL_To_8YUV422_2020},
    };
    for (const Case& c : cases) {
        // out_range=tv asks for studio levels, and the flags ask swscale for accurate rounding and
        // full chroma processing, without which an exact match could not be expected.
        ASSERT_TRUE(run({"-f", "rawvideo", "-pix_fmt", "bgra", "-s", size(w, h), "-i", path("in.bgra"), "-vf",
                         QString("scale=out_color_matrix=%1:out_range=tv:flags=accurate_rnd+bitexact+full_chroma_int").arg(c.matrix),
                         "-pix_fmt", "uyvy422", "-f", "rawvideo", path("sws.uyvy")}));
        const auto sws = read("sws.uyvy");
        ASSERT_EQ(size_t(w) * 2 * h, sws.size());
        std::vector<uint8_t> ours(sws.size()), platform(sws.size());
        c.policy(w, h, ours.data(), w * 2, img.data(), w * 4);
        c.platform(w, h, platform.data(), w * 2, img.data(), w * 4);
        for (size_t i = 0; i < sws.size(); ++i) {
            // A row is 16 bytes, so i / 16 is the row and with it the index of the colour. The i %
            // 4 in the message is the position within a U, Y, V, Y group.
            const Rgb& col = colours[i / (w * 2)];
            // The Rec.601 table rows differ from swscale's by a unit in a few coefficients, so
            // values that sit on a rounding edge may differ by one there.
            if (std::strcmp(c.matrix, "bt601") == 0)
                EXPECT_NEAR(int(sws[i]), int(ours[i]), 1) << c.matrix;
            else
                EXPECT_EQ(int(sws[i]), int(ours[i])) << c.matrix << " colour " << col.r << "," << col.g << "," << col.b << " byte " << i % 4;
            EXPECT_NEAR(int(sws[i]), int(platform[i]), 1) << c.matrix << " colour " << col.r << "," << col.g << "," << col.b;
        }
    }
}

TEST_F(Ffmpeg, PlatformYUVDecodesThroughUyvyAndV210)
{
    const auto colours = FlatColours();
    // 18 pixels fill three v210 groups of six pixels exactly, and give nine chroma pairs.
    const uint32_t w = 18, h = uint32_t(colours.size());
    const auto img = FlatImage(colours, w);
    struct Case { ConversionFunction f; double kr, kb; bool v210; };
    const Case cases[] = {
        {Convert_8BGRA_FULL_To_8YUV422_SD, 0.299, 0.114, false}, {Convert_8BGRA_FULL_To_8YUV422_HD, 0.2126, 0.0722, false},
        {Convert_8BGRA_FULL_To_8YUV422_2020, 0.2627, 0.0593, false}, {Convert_8BGRA_FULL_To_10YUV422_LE_SD, 0.299, 0.114, true},
        {Convert_8BGRA_FULL_To_10YUV422_LE_HD, 0.2126, 0.0722, true}, {Convert_8BGRA_FULL_To_10YUV422_LE_2020, 0.2627, 0.0593, true},
    };
    for (const Case& c : cases) {
        const uint32_t stride = c.v210 ? uint32_t(RowBytesFor(kPixelFormat_v210, w)) : w * 2;
        std::vector<uint8_t> out(size_t(stride) * h);
        c.f(w, h, out.data(), stride, img.data(), w * 4);
        write("ours.yuv", out);
        // The v210 case needs ffmpeg's own decoder to unpack the words, while uyvy422 is read as
        // raw frames. Both end as planar 16-bit samples, so one set of checks serves both.
        ASSERT_TRUE(run({"-f", "rawvideo", "-c:v", c.v210 ? "v210" : "rawvideo", "-pix_fmt", c.v210 ? "yuv422p10le" : "uyvy422",
                         "-s", size(w, h), "-i", path("ours.yuv"), "-f", "rawvideo", "-pix_fmt", "yuv422p16le", path("planes.yuv")}));
        const auto planes = read("planes.yuv");
        ASSERT_EQ(size_t(w) * h * 2 * 2, planes.size());
        // Joins two little-endian bytes and scales back to the units of the converter's output: a
        // 10-bit value was widened by 64 and an 8-bit value by 256, hence the further division by
        // 4.
        auto sample = [&](size_t index) { return (planes[2 * index] | (planes[2 * index + 1] << 8)) / 64.0 / (c.v210 ? 1.0 : 4.0); };
        // Ten-bit studio levels are four times the 8-bit ones, so 16 becomes 64 and 235 becomes
        // 940.
        const double scale = c.v210 ? 4.0 : 1.0;
        for (uint32_t row = 0; row < h; ++row) {
            double y, cb, cr;
            Expected(colours[row], c.kr, c.kb, scale, &y, &cb, &cr);
            for (uint32_t x = 0; x < w; ++x) ASSERT_NEAR(y, sample(row * w + x), 1.0) << row << " " << x;
            for (uint32_t x = 0; x < w / 2; ++x) {
                // The planes follow one another: w * h luma samples, then Cb and Cr with half as
                // many each. With 18 by 48 pixels Cb starts at sample 864 and Cr at 1296.
                ASSERT_NEAR(cb, sample(size_t(w) * h + row * (w / 2) + x), 1.0) << row;
                ASSERT_NEAR(cr, sample(size_t(w) * h * 3 / 2 + row * (w / 2) + x), 1.0) << row;
            }
        }
    }
}

TEST_F(Ffmpeg, PlatformTenBitRGBDecodesThroughR10k)
{
    const auto colours = FlatColours();
    const uint32_t w = 8, h = uint32_t(colours.size());
    const auto img = FlatImage(colours, w);
    // lo and hi are the output codes for 0 and 255: the whole 10-bit range for one converter,
    // studio levels for the other.
    struct Case { ConversionFunction f; double lo, hi; };
    for (const Case& c : {Case{Convert_8BGRA_FULL_To_10RGBX_BE_FULL, 0, 1023}, Case{Convert_8BGRA_FULL_To_10RGBX_BE_SMPTE, 64, 940}}) {
        std::vector<uint8_t> out(size_t(w) * 4 * h);
        c.f(w, h, out.data(), w * 4, img.data(), w * 4);
        // The words are big-endian, so the fourth byte holds the lowest bits, and its two lowest
        // are padding that must be zero.
        for (size_t i = 3; i < out.size(); i += 4) ASSERT_EQ(0, out[i] & 3) << "padding bits";
        write("ours.r10k", out);
        ASSERT_TRUE(run({"-f", "rawvideo", "-c:v", "r10k", "-pix_fmt", "rgba", "-s", size(w, h), "-i", path("ours.r10k"), "-f", "rawvideo",
                         "-pix_fmt", "gbrp10le", path("planes.rgb")}));
        const auto planes = read("planes.rgb");
        ASSERT_EQ(size_t(w) * h * 3 * 2, planes.size());
        // Reads a 16-bit little-endian sample from one of three full-size planes stored back to
        // back.
        auto sample = [&](int plane, size_t index) {
            const size_t o = (size_t(plane) * w * h + index) * 2;
            return double(planes[o] | (planes[o + 1] << 8));
        };
        for (uint32_t row = 0; row < h; ++row) {
            const Rgb& col = colours[row];
            // A straight line from lo to hi. In studio range 128 maps to 64 + 128 * 876 / 255,
            // about 503.7, so either neighbouring code lies within the tolerance.
            auto expect = [&](int v) { return c.lo + v * (c.hi - c.lo) / 255.0; };
            // gbrp planes: G, B, R.
            ASSERT_NEAR(expect(col.g), sample(0, row * w), 1.0) << row;
            ASSERT_NEAR(expect(col.b), sample(1, row * w), 1.0) << row;
            ASSERT_NEAR(expect(col.r), sample(2, row * w), 1.0) << row;
        }
    }
}

TEST_F(Ffmpeg, ColourSpaceChangesAgreeWithTheColorspaceFilter)
{
    // In-gamut colours for each direction; Rec.2020 sources stay inside Rec.709.
    std::vector<Rgb> colours;
    for (int i = 0; i < 40; ++i) colours.push_back({(i * 97 + 13) % 256, (i * 57 + 200) % 256, (i * 31 + 77) % 256});
    colours.insert(colours.end(), {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}, {128, 128, 128}});
    std::vector<Rgb> muted;
    // Channels stay between 60 and 179, which keeps these colours away from the saturated corners
    // where a conversion could leave the destination gamut and clip.
    for (int i = 0; i < 40; ++i) muted.push_back({60 + (i * 37) % 120, 60 + (i * 53) % 120, 60 + (i * 71) % 120});
    // height selects the line variant of a Rec.601 converter: 576 goes with ffmpeg's 625-line name
    // and 480 with the 525-line one. Zero means one row per colour.
    struct Case { ConversionFunction f; const char* in; const char* out; bool mutedOnly; uint32_t height; };
    const Case cases[] = {
        {Convert_8BGRA_FULL_709_To_8BGRA_FULL_2020, "bt709", "bt2020", false, 0},
        {Convert_8BGRA_FULL_2020_To_8BGRA_FULL_709, "bt2020", "bt709", true, 0},
        {Convert_8BGRA_FULL_601_To_8BGRA_FULL_709, "bt601-6-625", "bt709", true, 576},
        {Convert_8BGRA_FULL_601_To_8BGRA_FULL_709, "bt601-6-525", "bt709", true, 480},
        {Convert_8BGRA_FULL_709_To_8BGRA_FULL_601, "bt709", "bt601-6-525", true, 480},
        {Convert_8BGRA_FULL_601_To_8BGRA_FULL_2020, "bt601-6-525", "bt2020", false, 480},
    };
    for (const Case& c : cases) {
        const auto& set = c.mutedOnly ? muted : colours;
        const uint32_t w = 4, h = c.height ? c.height : uint32_t(set.size());
        std::vector<Rgb> rows(h);
        // The colours repeat downwards until the frame has the required height; with 40 muted
        // colours, row 40 is colour 0 again.
        for (uint32_t r = 0; r < h; ++r) rows[r] = set[r % set.size()];
        const auto img = FlatImage(rows, w);
        write("in.bgra", img);
        // Through 12-bit full-range 4:4:4 so the filter's own quantisation stays small.
        const QString matrixIn = QString(c.in) == "bt2020" ? "bt2020" : (QString(c.in) == "bt709" ? "bt709" : "bt601");
        const QString matrixOut = QString(c.out) == "bt2020" ? "bt2020" : (QString(c.out) == "bt709" ? "bt709" : "bt601");
        // The markers are not filled in reading order of the case: all=%2 is the output space and
        // iall=%3 the input. The last scale uses the output matrix to return to RGB.
        const QString graph = QString("scale=out_color_matrix=%1:out_range=pc:flags=accurate_rnd+bitexact+full_chroma_int,"
                                      "format=yuv444p12le,colorspace=all=%2:iall=%3:range=pc:irange=pc:fast=0:format=yuv444p12,"
                                      "scale=in_color_matrix=%4:in_range=pc:flags=accurate_rnd+bitexact+full_chroma_int,format=bgra")
                                  .arg(matrixIn, c.out, c.in, matrixOut);
        ASSERT_TRUE(run({"-f", "rawvideo", "-pix_fmt", "bgra", "-s", size(w, h), "-i", path("in.bgra"), "-vf", graph, "-f",
                         "rawvideo", path("ref.bgra")}));
        const auto ref = read("ref.bgra");
        ASSERT_EQ(img.size(), ref.size());
        std::vector<uint8_t> ours(img.size());
        c.f(w, h, ours.data(), w * 4, img.data(), w * 4);
        for (size_t i = 0; i < ours.size(); ++i) {
            // Byte 3 of a pixel is alpha, which takes no part in the colour conversion being
            // compared.
            if (i % 4 == 3) continue;
            const Rgb& col = rows[i / (w * 4)];
            ASSERT_NEAR(int(ref[i]), int(ours[i]), 1) << c.in << "->" << c.out << " colour " << col.r << "," << col.g << "," << col.b;
        }
    }
}
