// JPEG to BGRA: BT.601 output equals djpeg's byte for byte, BT.709 and BT.2020 a double-precision
// conversion of the library's own upsampled YCbCr within one code value; greyscale and RGB JPEGs,
// two-field "AVI1" frames, the refusals (CMYK, YCCK, the colour transform) and broken input.
#include "JpegBGRA.h"
#include "MovieTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <csetjmp>
#include <fstream>
#include <random>

extern "C" {
#include <jpeglib.h>
}

using namespace MediaLib;

namespace {

// An empty bgra marks a failed decode. Otherwise it holds width * height * 4 bytes with no padding
// between rows.
struct Picture {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> bgra;
};

// Colourful content with detail, so chroma upsampling and all three matrices matter.
std::vector<uint8_t> testRgb(unsigned w, unsigned h)
{
    // w and h must be at least 2, because the ramps below divide by w - 1 and h - 1.
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            p[0] = uint8_t((x * 255) / (w - 1));
            p[1] = uint8_t((y * 255) / (h - 1));
            // Blue is a checkerboard of 4x4 blocks: pixel (0,0) gives 0 and so 20, pixel (4,0)
            // gives 1 and so 230. The hard edges make chroma upsampling visible in the result.
            p[2] = uint8_t(((x / 4 + y / 4) % 2) ? 230 : 20);
        }
    return rgb;
}

struct JpegOptions {
    J_COLOR_SPACE in = JCS_RGB; // of the samples given
    J_COLOR_SPACE stored = JCS_YCbCr;
    int hSample = 2, vSample = 2;
    bool jfif = true;
    // Empty means that no extra marker is written.
    std::vector<uint8_t> app0; // an APP0 payload written first after the JFIF one (if any)
    int quality = 90;
};

// samples holds h rows of w * components interleaved bytes. jpeg_std_error's default handler ends
// the process on an error, so the options must form a combination libjpeg accepts.
std::vector<uint8_t> compress(const std::vector<uint8_t>& samples, unsigned w, unsigned h, int components,
                              const JpegOptions& o)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the output itself and grows it as
    // needed. out and size are final only after jpeg_finish_compress, and the caller has to free
    // the buffer.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = components;
    c.in_color_space = o.in;
    // The defaults depend on in_color_space, so that is set first. Everything set below overrides
    // them and would be lost if this call came later.
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, o.stored);
    jpeg_set_quality(&c, o.quality, TRUE);
    // jpeg_set_colorspace picks its own JFIF setting and sampling factors, so both are changed
    // after it.
    c.write_JFIF_header = o.jfif ? TRUE : FALSE;
    if (o.stored == JCS_YCbCr) {
        // Only the luma factors change while both chroma components stay at 1x1: 2x2 stores chroma
        // at half width and height, 2x1 at half width only, 1x1 at full size.
        c.comp_info[0].h_samp_factor = o.hSample;
        c.comp_info[0].v_samp_factor = o.vSample;
    }
    jpeg_start_compress(&c, TRUE);
    // An extra marker is possible only between jpeg_start_compress and the first scanline. The
    // start call has already written SOI and, if enabled, the JFIF marker, so this payload lands
    // behind them.
    if (!o.app0.empty())
        jpeg_write_marker(&c, JPEG_APP0, o.app0.data(), unsigned(o.app0.size()));
    while (c.next_scanline < h) {
        // The cast is needed because libjpeg's row type is not const; the compressor only reads
        // the samples.
        JSAMPROW row = const_cast<JSAMPROW>(&samples[size_t(c.next_scanline) * w * unsigned(components)]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> bytes(out, out + size);
    free(out);
    return bytes;
}

// The library's own upsampled YCbCr samples of a JPEG (no colour conversion).
std::vector<uint8_t> decodeYcc(const std::vector<uint8_t>& jpeg, unsigned& w, unsigned& h)
{
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), jpeg.size());
    jpeg_read_header(&d, TRUE);
    // jpeg_read_header resets the output colour space to a default and jpeg_start_decompress fixes
    // it, so the request has to stand between the two.
    d.out_color_space = JCS_YCbCr;
    jpeg_start_decompress(&d);
    // The output dimensions are read after jpeg_start_decompress, which computes them.
    w = d.output_width;
    h = d.output_height;
    std::vector<uint8_t> ycc(size_t(w) * h * 3);
    while (d.output_scanline < h) {
        JSAMPROW row = &ycc[size_t(d.output_scanline) * w * 3];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return ycc;
}

// w and h describe the destination, not the JPEG, so tests can pass a size that does not match. A
// caller without interest in the details leaves result null and a local one takes its place.
Picture decode(const std::vector<uint8_t>& jpeg, unsigned w, unsigned h, int matrix, JpegBGRA::Result* result = nullptr)
{
    Picture p;
    p.width = w;
    p.height = h;
    // The zero fill means an alpha of 255 found later must have been written by the decoder.
    p.bgra.assign(size_t(w) * h * 4, 0);
    JpegBGRA::Result local;
    JpegBGRA::Result* r = result ? result : &local;
    if (!JpegBGRA::DecodeFrame(jpeg.data(), jpeg.size(), p.bgra.data(), size_t(w) * 4, w, h, matrix, r))
        p.bgra.clear();
    return p;
}

class JpegFiles : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs without its directory.
    void SetUp() override { ASSERT_TRUE(mDir.isValid()); }

    std::string write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = mDir.path().toStdString() + "/" + name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before another process opens the returned path.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        return path;
    }

    // djpeg's PNM output: the raster after the header.
    std::vector<uint8_t> djpeg(const std::string& path, size_t expected)
    {
        const auto r = movietest::runTool("djpeg", {"-pnm", QString::fromStdString(path)});
        EXPECT_EQ(r.exitCode, 0) << r.why;
        if (r.out.size() < expected)
            return {};
        // The raster is counted back from the end, which avoids parsing the text header. Shorter
        // output gives an empty vector, which a size check at the caller catches.
        return std::vector<uint8_t>(r.out.end() - long(expected), r.out.end());
    }

    QTemporaryDir mDir;
};

} // namespace

TEST(JpegTables, CoefficientRowsGiveThePartsValues)
{
    // Red offsets for Cr 255, which is 127 above neutral: 1.402 * 127 = 178, 1.5748 * 127 = 200
    // and 1.4746 * 127 = 187 for matrices 0, 1 and 2.
    const int crAt255[3] = {178, 200, 187};
    const int redOf50[3] = {228, 250, 237};
    for (int m = 0; m < 3; ++m) {
        JpegBGRA::Tables t;
        JpegBGRA::BuildTables(m, &t);
        EXPECT_EQ(t.crR[255], crAt255[m]) << m;
        EXPECT_EQ(std::min(255, 50 + t.crR[255]), redOf50[m]) << m;
        // 128 is neutral chroma, so it must leave red, blue and green unchanged or greys would
        // take on a tint.
        EXPECT_EQ(t.crR[128], 0);
        EXPECT_EQ(t.cbB[128], 0);
        // The green parts are summed before the shift by 16, so a rounding remainder from 0 to
        // 65535 is allowed here, but not a whole step.
        EXPECT_EQ((t.cbG[128] + t.crG[128]) >> 16, 0);
    }
    JpegBGRA::Tables five, zero;
    // A matrix number outside 0 to 2 is expected to give the BT.601 tables.
    JpegBGRA::BuildTables(5, &five);
    JpegBGRA::BuildTables(0, &zero);
    EXPECT_EQ(0, std::memcmp(&five, &zero, sizeof five));
    EXPECT_EQ(JpegBGRA::LibraryColourSpace(JpegBGRA::kBGRA), int(JCS_EXT_BGRA));
    EXPECT_EQ(JpegBGRA::LibraryColourSpace(JpegBGRA::kRGB), int(JCS_RGB));
    EXPECT_EQ(JpegBGRA::LibraryColourSpace(42), -1);
}

TEST_F(JpegFiles, Bt601EqualsDjpegByteForByte)
{
    const unsigned w = 161, h = 97; // odd sizes exercise the edge of the chroma upsampling
    const auto rgb = testRgb(w, h);
    struct Case {
        int h, v, matrix;
    };
    // The numbers 3, 5 and -1 name no matrix and must fall back to BT.601, so djpeg's output is
    // the reference for them too.
    for (Case c : {Case{2, 2, 0}, Case{2, 1, 0}, Case{1, 1, 0}, Case{2, 2, 3}, Case{2, 1, 5}, Case{2, 2, -1}}) {
        JpegOptions o;
        o.hSample = c.h;
        o.vSample = c.v;
        const auto jpeg = compress(rgb, w, h, 3, o);
        const auto ref = djpeg(write("in.jpg", jpeg), size_t(w) * h * 3);
        ASSERT_EQ(ref.size(), size_t(w) * h * 3);
        const Picture p = decode(jpeg, w, h, c.matrix);
        ASSERT_EQ(p.bgra.size(), size_t(w) * h * 4);
        size_t differences = 0;
        for (size_t i = 0; i < size_t(w) * h; ++i) {
            // Mismatches are counted and checked once per case, so a broken conversion gives one
            // message instead of thousands. The indices run in opposite directions because the
            // reference is RGB.
            differences += p.bgra[4 * i + 0] != ref[3 * i + 2];
            differences += p.bgra[4 * i + 1] != ref[3 * i + 1];
            differences += p.bgra[4 * i + 2] != ref[3 * i + 0];
            differences += p.bgra[4 * i + 3] != 255;
        }
        EXPECT_EQ(differences, 0u) << c.h << "x" << c.v << " matrix " << c.matrix;
    }
}

TEST(JpegBGRA, Bt709AndBt2020EqualADoublePrecisionConversionWithinOne)
{
    const unsigned w = 128, h = 64;
    const auto jpeg = compress(testRgb(w, h), w, h, 3, JpegOptions());
    unsigned yw = 0, yh = 0;
    const auto ycc = decodeYcc(jpeg, yw, yh);
    ASSERT_EQ(yw, w);
    // Indexed by matrix number; entry 0 is BT.601 and only keeps the indices aligned, as the loop
    // runs over 1 and 2.
    const double kr[3] = {0.299, 0.2126, 0.2627}, kb[3] = {0.114, 0.0722, 0.0593};
    for (int m : {1, 2}) {
        const Picture p = decode(jpeg, w, h, m);
        ASSERT_FALSE(p.bgra.empty());
        const double kg = 1 - kr[m] - kb[m];
        int worst = 0, unequalToBt601 = 0;
        const Picture bt601 = decode(jpeg, w, h, 0);
        for (size_t i = 0; i < size_t(w) * h; ++i) {
            const double y = ycc[3 * i], cb = ycc[3 * i + 1] - 128.0, cr = ycc[3 * i + 2] - 128.0;
            const double crR = 2 * (1 - kr[m]), cbB = 2 * (1 - kb[m]);
            // For matrix 1 with y 50, cb 0 and cr 127, red is 50 + 1.5748 * 127 = 250, while green
            // is 50 - 0.4681 * 127 = -9.5, which the clamp below turns into 0.
            const double rgb[3] = {y + crR * cr, y - (crR * kr[m] / kg) * cr - (cbB * kb[m] / kg) * cb, y + cbB * cb};
            for (int k = 0; k < 3; ++k) {
                const int want = int(std::lround(std::min(255.0, std::max(0.0, rgb[k]))));
                const int got = p.bgra[4 * i + size_t(2 - k)];
                worst = std::max(worst, std::abs(want - got));
            }
            EXPECT_EQ(p.bgra[4 * i + 3], 255);
            unequalToBt601 += p.bgra[4 * i + 2] != bt601.bgra[4 * i + 2];
        }
        EXPECT_LE(worst, 1) << "matrix " << m;
        // Guards against a decoder that ignores the matrix: red must differ in more than 128 * 64
        // / 4 = 2048 pixels.
        EXPECT_GT(unequalToBt601, int(w * h / 4)) << "matrix " << m << " must differ from BT.601";
    }
}

TEST_F(JpegFiles, GreyAndRgbJpegsConvertDirectly)
{
    const unsigned w = 40, h = 30;
    std::vector<uint8_t> grey(size_t(w) * h);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = uint8_t(i * 7);
    JpegOptions g;
    g.in = JCS_GRAYSCALE;
    g.stored = JCS_GRAYSCALE;
    const auto greyJpeg = compress(grey, w, h, 1, g);
    const auto ref = djpeg(write("grey.jpg", greyJpeg), size_t(w) * h);
    // Grey has no chroma for a matrix to act on, so one reference serves all three.
    for (int m : {0, 1, 2}) {
        const Picture p = decode(greyJpeg, w, h, m);
        ASSERT_FALSE(p.bgra.empty());
        for (size_t i = 0; i < size_t(w) * h; ++i) {
            ASSERT_EQ(p.bgra[4 * i], ref[i]);
            ASSERT_EQ(p.bgra[4 * i + 1], ref[i]);
            ASSERT_EQ(p.bgra[4 * i + 2], ref[i]);
            ASSERT_EQ(p.bgra[4 * i + 3], 255);
        }
    }
    JpegOptions r;
    r.stored = JCS_RGB;
    r.jfif = false; // a JFIF marker would declare YCbCr
    const auto rgbJpeg = compress(testRgb(w, h), w, h, 3, r);
    const auto rgbRef = djpeg(write("rgb.jpg", rgbJpeg), size_t(w) * h * 3);
    // Matrix 2 is passed on purpose: stored RGB needs no YCbCr conversion, so the result must
    // still equal djpeg's.
    const Picture p = decode(rgbJpeg, w, h, 2);
    ASSERT_FALSE(p.bgra.empty());
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        ASSERT_EQ(p.bgra[4 * i], rgbRef[3 * i + 2]);
        ASSERT_EQ(p.bgra[4 * i + 2], rgbRef[3 * i]);
    }
}

TEST(JpegBGRA, TwoFieldFramesFillTheirRows)
{
    const unsigned w = 64, fieldH = 24;
    const auto rgb = testRgb(w, fieldH);
    // The second field is the negative of the first, so swapped or repeated rows cannot go
    // unnoticed.
    std::vector<uint8_t> inverted(rgb.size());
    for (size_t i = 0; i < rgb.size(); ++i)
        inverted[i] = uint8_t(255 - rgb[i]);
    auto field = [&](const std::vector<uint8_t>& pixels, uint8_t polarity, bool jfif) {
        JpegOptions o;
        o.jfif = jfif;
        // The polarity is the byte directly after the "AVI1" tag.
        o.app0 = {'A', 'V', 'I', '1', polarity, 0, 0, 0};
        return compress(pixels, w, fieldH, 3, o);
    };
    // Each field decoded alone as a progressive picture is the reference for its rows in the woven
    // frame.
    const Picture upper = decode(compress(rgb, w, fieldH, 3, JpegOptions()), w, fieldH, 1);
    const Picture lower = decode(compress(inverted, w, fieldH, 3, JpegOptions()), w, fieldH, 1);
    for (auto order : {std::pair<uint8_t, uint8_t>{1, 2}, std::pair<uint8_t, uint8_t>{2, 1}}) {
        auto frame = field(rgb, order.first, false);
        const auto second = field(inverted, order.second, false);
        // The second field is a complete JPEG with its own SOI, appended directly to the end of
        // the first.
        frame.insert(frame.end(), second.begin(), second.end());
        JpegBGRA::Result result;
        const Picture p = decode(frame, w, fieldH * 2, 1, &result);
        ASSERT_FALSE(p.bgra.empty()) << result.message;
        EXPECT_EQ(result.polarity, order.first);
        EXPECT_EQ(result.height, fieldH * 2);
        // Polarity 1 fills the even rows, 2 the odd ones.
        const Picture& even = order.first == 1 ? upper : lower;
        // With order {2, 1} the first field goes to the odd rows: frame row 0 is row 0 of the
        // inverted field and frame row 1 is row 0 of the upright one.
        const Picture& odd = order.first == 1 ? lower : upper;
        for (unsigned y = 0; y < fieldH; ++y) {
            EXPECT_EQ(0, std::memcmp(&p.bgra[size_t(2 * y) * w * 4], &even.bgra[size_t(y) * w * 4], w * 4)) << y;
            EXPECT_EQ(0, std::memcmp(&p.bgra[size_t(2 * y + 1) * w * 4], &odd.bgra[size_t(y) * w * 4], w * 4)) << y;
        }
    }
    // The second field missing, a frame too short for two fields, JFIF before AVI1 (progressive).
    JpegBGRA::Result result;
    EXPECT_TRUE(decode(field(rgb, 1, false), w, fieldH * 2, 0, &result).bgra.empty());
    EXPECT_NE(result.code, 0);
    // Two fields of 24 rows need 48, and the destination has 47.
    EXPECT_TRUE(decode(field(rgb, 1, false), w, fieldH * 2 - 1, 0, &result).bgra.empty());
    EXPECT_EQ(result.code, JpegBGRA::kDoesNotFit);
    // With JFIF in front the AVI1 marker does not count, so the polarity stays 0 and the 24 rows
    // fill a frame of their own.
    const Picture progressive = decode(field(rgb, 1, true), w, fieldH, 1, &result);
    ASSERT_FALSE(progressive.bgra.empty());
    EXPECT_EQ(result.polarity, 0);
    EXPECT_EQ(progressive.bgra, upper.bgra);
}

TEST(JpegBGRA, RefusesWhatHasNoBgraConverterAndBrokenInput)
{
    const unsigned w = 32, h = 16;
    std::vector<uint8_t> cmyk(size_t(w) * h * 4, 100);
    JpegOptions c;
    c.in = JCS_CMYK;
    c.stored = JCS_CMYK;
    c.jfif = false;
    JpegBGRA::Result result;
    EXPECT_TRUE(decode(compress(cmyk, w, h, 4, c), w, h, 0, &result).bgra.empty());
    EXPECT_EQ(result.code, JpegBGRA::kConversionNotImplemented);
    EXPECT_EQ(result.message, "Unsupported color conversion request");
    // The input stays CMYK; libjpeg converts it to YCCK while compressing.
    c.stored = JCS_YCCK;
    EXPECT_TRUE(decode(compress(cmyk, w, h, 4, c), w, h, 0, &result).bgra.empty());
    EXPECT_EQ(result.code, JpegBGRA::kConversionNotImplemented);

    // An RGB JPEG that asks for the subtract-green colour transform.
    JpegOptions r;
    r.stored = JCS_RGB;
    r.jfif = false;
    auto rgbJpeg = compress(testRgb(w, h), w, h, 3, r);
    // The length 0x0003 counts its own two bytes and the single payload byte 0x0D.
    const uint8_t lse[] = {0xFF, 0xF8, 0x00, 0x03, 0x0D};
    // Offset 2 is directly behind SOI, ahead of all other markers.
    rgbJpeg.insert(rgbJpeg.begin() + 2, lse, lse + sizeof lse);
    EXPECT_TRUE(decode(rgbJpeg, w, h, 0, &result).bgra.empty());
    EXPECT_EQ(result.code, JpegBGRA::kConversionNotImplemented);

    // Larger than the destination, random bytes, every cut of the header.
    const auto good = compress(testRgb(w, h), w, h, 3, JpegOptions());
    EXPECT_TRUE(decode(good, w - 1, h, 0, &result).bgra.empty());
    EXPECT_EQ(result.code, JpegBGRA::kDoesNotFit);
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 rng(82);
    std::vector<uint8_t> noise(4000);
    for (auto& b : noise)
        b = uint8_t(rng());
    EXPECT_TRUE(decode(noise, w, h, 1, &result).bgra.empty());
    EXPECT_NE(result.code, 0);
    // Cuts after 1, 4, 7 and so on up to 199 bytes, all ending before the picture is complete.
    for (size_t n = 1; n < 200 && n < good.size(); n += 3) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        EXPECT_TRUE(decode(cut, w, h, 2, &result).bgra.empty()) << n;
    }
    // The next good JPEG decodes.
    EXPECT_FALSE(decode(good, w, h, 1).bgra.empty());
}
