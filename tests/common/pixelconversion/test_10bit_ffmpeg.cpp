// Words written by the converters to "v210", "R10B" (r10k), "R10L" (avrp) and "r210"/"R210"
// (r210) decode bit-exactly through ffmpeg's decoders of those layouts; flat "v210" fields
// convert to 8-bit RGB within one code of swscale.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <array>
#include <cmath>

#include "Fixtures10Bit.h"
#include "OutsideTool.h"

using namespace Vyn::PixelConversion;
using namespace Vyn::PixelConversion::test10;

namespace {

// gtest builds a new fixture object for each test, so in.raw and out.raw land in a fresh temporary
// directory that is removed with the fixture. A test runs a converter, hands its words to decode
// and compares the returned samples with its own reading of the same words.
class TenBitFfmpeg : public ::testing::Test {
protected:
    void SetUp() override
    {
        exe_ = QStandardPaths::findExecutable("ffmpeg");
        // A fatal failure in SetUp keeps gtest from running the test body, so a machine without
        // ffmpeg reports a failed test, not a skipped one.
        if (exe_.isEmpty()) FAIL() << "ffmpeg is not on PATH (scripts/install-deps installs it)";
        ASSERT_TRUE(dir_.isValid());
    }
    // Decodes `data` with `codec` (rawvideo demuxer, `inFormat` sizing the packets) to `outFormat`.
    std::vector<uint8_t> decode(const std::vector<uint8_t>& data, const char* codec, const char* inFormat, const char* outFormat,
                                uint32_t w, uint32_t h, const char* filter = nullptr)
    {
        const QString in = dir_.filePath("in.raw"), out = dir_.filePath("out.raw");
        QFile f(in);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(data.data()), qint64(data.size()));
        // Closing flushes QFile's buffer; ffmpeg could otherwise read a truncated input.
        f.close();
        // ffmpeg applies options to the file named after them: here -c:v picks the decoder of the
        // input, and further down -pix_fmt picks the layout of the output.
        QStringList args = {"-v", "error", "-y", "-f", "rawvideo", "-c:v", codec, "-pix_fmt", inFormat,
                            "-s", QString("%1x%2").arg(w).arg(h), "-i", in};
        if (filter) args << "-vf" << filter;
        args << "-f" << "rawvideo" << "-pix_fmt" << outFormat << out;
        const outsidetool::Result r = outsidetool::run(exe_, args, outsidetool::within(30000));
        if (!r) {
            // gtest's fatal macros cannot be used in a function that returns a value. The failure
            // is recorded here, and the empty vector then stops the caller at its size assertion.
            ADD_FAILURE() << r.why;
            return {};
        }
        QFile o(out);
        if (!o.open(QIODevice::ReadOnly)) return {};
        const QByteArray b = o.readAll();
        return std::vector<uint8_t>(b.begin(), b.end());
    }
    QString exe_;
    QTemporaryDir dir_;
};

// The index counts 16-bit little-endian samples, not bytes: bytes AC 03 give 0x3AC = 940.
int Sample16(const std::vector<uint8_t>& planes, size_t index) { return planes[2 * index] | planes[2 * index + 1] << 8; }

}  // namespace

// Our own reading of the words equals ffmpeg's, sample for sample.
TEST_F(TenBitFfmpeg, RGBWordsDecodeBitExactly)
{
    const uint32_t w = 64, h = 8;  // r210 and avrp rows are 64-pixel aligned
    const auto v210 = RandomBytes(size_t(RowBytes(kPixelFormat_v210, w)) * h, 4);
    struct Case { const char* name; ConversionFunction f; PixelFormat dst; const char* codec; };
    const Case cases[] = {
        {"R10B (r10k)", Convert_10YUV422_LE_SD_To_10RGBX_BE_FULL, kPixelFormat_R10B, "r10k"},
        {"R10b (r10k)", Convert_10YUV422_LE_HD_To_10RGBX_BE_SMPTE, kPixelFormat_R10b, "r10k"},
        {"R10L (avrp)", Convert_10YUV422_LE_SD_To_10RGBX_LE_FULL, kPixelFormat_R10L, "avrp"},
        {"R10l (avrp)", Convert_10YUV422_LE_2020_To_10RGBX_LE_SMPTE, kPixelFormat_R10l, "avrp"},
        {"R210 (r210)", Convert_10YUV422_LE_HD_To_10XRGB_BE_FULL, kPixelFormat_R210, "r210"},
        {"r210 (r210)", Convert_10YUV422_LE_SD_To_10XRGB_BE_SMPTE, kPixelFormat_r210, "r210"},
    };
    for (const Case& c : cases) {
        // Rows are packed without padding, so word i and sample i of each decoded plane are the
        // same pixel.
        std::vector<uint8_t> words(size_t(4) * w * h);
        c.f(w, h, words.data(), 4 * w, v210.data(), RowBytes(kPixelFormat_v210, w));
        // "rgba" only stands for four bytes a pixel, which makes one packet of 64 x 8 x 4 = 2048
        // bytes, the whole image.
        const auto planes = decode(words, c.codec, "rgba", "gbrp10le", w, h);
        // Three full-size planes of two-byte samples make six bytes a pixel. The size must be
        // asserted first because Sample16 does not check its index.
        ASSERT_EQ(size_t(w) * h * 6, planes.size()) << c.name;
        for (size_t i = 0; i < size_t(w) * h; ++i) {
            const uint8_t* p = &words[4 * i];
            const uint32_t be = BE32(p), le = LE32(p);
            int r, g, b;
            if (c.dst == kPixelFormat_R210 || c.dst == kPixelFormat_r210) {
                // The XRGB words keep their two spare bits at the top, so the fields start at bits
                // 20, 10 and 0; the RGBX words keep them at the bottom, which moves each field up
                // by two.
                r = int(be >> 20 & 0x3ff); g = int(be >> 10 & 0x3ff); b = int(be & 0x3ff);
            } else {
                const uint32_t wd = c.dst == kPixelFormat_R10L || c.dst == kPixelFormat_R10l ? le : be;
                r = int(wd >> 22); g = int(wd >> 12 & 0x3ff); b = int(wd >> 2 & 0x3ff);
            }
            // gbrp planes: G, B, R.
            ASSERT_EQ(g, Sample16(planes, i)) << c.name << " pixel " << i;
            ASSERT_EQ(b, Sample16(planes, size_t(w) * h + i)) << c.name << " pixel " << i;
            ASSERT_EQ(r, Sample16(planes, 2 * size_t(w) * h + i)) << c.name << " pixel " << i;
        }
    }
}

TEST_F(TenBitFfmpeg, V210WordsDecodeBitExactly)
{
    // "v210" packs 6 pixels into 16 bytes, so 48 pixels fill 8 groups, 128 bytes, with no padding
    // inside the row.
    const uint32_t w = 48, h = 6;
    struct Case { const char* name; ConversionFunction f; PixelFormat src; };
    const Case cases[] = {
        {"R10B", Convert_10RGBX_BE_FULL_To_10YUV422_LE_HD, kPixelFormat_R10B},
        {"R10l", Convert_10RGBX_LE_SMPTE_To_10YUV422_LE_SD, kPixelFormat_R10l},
        {"R210", Convert_10XRGB_BE_FULL_To_10YUV422_LE_SD, kPixelFormat_R210},
        {"v216", Convert_16YUV422_LE_To_10YUV422_LE, kPixelFormat_v216},
        {"v210 601 to 709", Convert_10YUV422_LE_601_To_10YUV422_LE_709, kPixelFormat_v210},
    };
    for (const Case& c : cases) {
        const auto src = RandomBytes(size_t(RowBytes(c.src, w)) * h, 11);
        const uint32_t d = RowBytes(kPixelFormat_v210, w);
        std::vector<uint8_t> out(size_t(d) * h);
        c.f(w, h, out.data(), d, src.data(), RowBytes(c.src, w));
        // Input and output formats are the same, so no scaling or colour conversion can alter the
        // decoded samples.
        const auto planes = decode(out, "v210", "yuv422p10le", "yuv422p10le", w, h);
        ASSERT_EQ(size_t(w) * h * 4, planes.size()) << c.name;
        for (uint32_t r = 0; r < h; ++r) {
            const V210Samples s = UnpackV210(&out[size_t(r) * d], w);
            for (uint32_t x = 0; x < w; ++x) ASSERT_EQ(s.y[x], Sample16(planes, r * w + x)) << c.name;
            for (uint32_t k = 0; k < w / 2; ++k) {
                ASSERT_EQ(s.cb[k], Sample16(planes, size_t(w) * h + r * (w / 2) + k)) << c.name;
                // The planes follow each other: 288 luma samples, then 144 Cb from 288, then 144
                // Cr from 288 x 3 / 2 = 432.
                ASSERT_EQ(s.cr[k], Sample16(planes, size_t(w) * h * 3 / 2 + r * (w / 2) + k)) << c.name;
            }
        }
    }
}

// Flat fields (one colour per row) of "v210" to "BGRA": within one code of swscale's
// limited-range decode with the same matrix.
TEST_F(TenBitFfmpeg, FlatV210FieldsMatchSwscale)
{
    const uint32_t w = 48;
    std::vector<std::array<int, 3>> colours = {{940, 512, 512}, {64, 512, 512}, {502, 512, 512}, {300, 800, 300}, {700, 200, 900}};
    // The remainders keep luma in 64..940 and chroma in 64..960. For i = 10 the colour is 157,
    // 934, 874.
    for (int i = 0; i < 20; ++i) colours.push_back({64 + (i * 97) % 877, 64 + (i * 57 + 300) % 897, 64 + (i * 31 + 500) % 897});
    const uint32_t h = uint32_t(colours.size());
    std::vector<uint8_t> src;
    for (const auto& c : colours) {
        // A row of one colour gives the same chroma under any horizontal interpolation, and 4:2:2
        // has no vertical subsampling, so the comparison does not depend on how either side
        // upsamples.
        const auto row = PackV210(std::vector<int>(w, c[0]), std::vector<int>(w / 2, c[1]), std::vector<int>(w / 2, c[2]));
        src.insert(src.end(), row.begin(), row.end());
    }
    struct Case { const char* name; ConversionFunction f; const char* matrix; };
    for (const Case& c : {Case{"SD", Convert_10YUV422_LE_SD_To_8BGRA_FULL, "bt601"}, Case{"HD", Convert_10YUV422_LE_HD_To_8BGRA_FULL, "bt709"}}) {
        std::vector<uint8_t> ours(size_t(4) * w * h);
        c.f(w, h, ours.data(), 4 * w, src.data(), RowBytes(kPixelFormat_v210, w));
        // Raw input carries no colour tags, so the matrix and both ranges are named explicitly.
        const std::string filter = std::string("scale=in_color_matrix=") + c.matrix + ":in_range=tv:out_range=pc:flags=accurate_rnd+full_chroma_int";
        const auto ref = decode(src, "v210", "yuv422p10le", "bgra", w, h, filter.c_str());
        ASSERT_EQ(ours.size(), ref.size()) << c.name;
        for (size_t i = 0; i < ours.size(); ++i) {
            // Byte 3 is alpha and must be exactly 255; the one-code tolerance covers only blue,
            // green and red.
            if (i % 4 == 3) ASSERT_EQ(255, ours[i]);
            else ASSERT_NEAR(int(ref[i]), int(ours[i]), 1) << c.name << " row " << i / (4 * w) << " byte " << i % 4;
        }
    }
}
