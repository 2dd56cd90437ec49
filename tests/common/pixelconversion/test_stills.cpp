// The still road: TGA decoding (hand-built headers and files written by ImageMagick and ffmpeg),
// the aspect-keeping resizer against ImageMagick's letterbox, and the image buffer's load,
// resize, convert and save with their failures: damaged files of every type, progressive JPEGs
// past the budget or with too many scans, and PNG text chunks.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRgb>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ConversionLookup.h"
#include "Image.h"
#include "ImageResizer.h"
#include "TgaImage.h"
#include "FifoRelease.h"
#include "OwnProcess.h"
#include "OutsideTool.h"

#include <zlib.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>
#include "SavedPicture.h"
#include "TestFolder.h"

using namespace Vyn::PixelConversion;

namespace {

// True when the tool is on PATH; else false and a failure of the test (scripts/install-deps
// installs every tool these checks run, so a missing one is a broken set-up, not a reason to skip).
bool HaveTool(const char* name)
{
    if (!QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty())
        return true;
    ADD_FAILURE() << name << " is not on PATH (scripts/install-deps installs it): its check could not run";
    return false;
}

::testing::AssertionResult RunTool(const QString& program, const QStringList& args)
{
    return outsidetool::ran(outsidetool::run(program, args, outsidetool::within(30000)));
}

std::vector<unsigned char> ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    return std::vector<unsigned char>(b.begin(), b.end());
}

// An 18-byte header followed by ID bytes and pixel bytes.
std::vector<unsigned char> Tga(unsigned type, unsigned w, unsigned h, unsigned depth, unsigned descriptor,
                               unsigned idLength = 0, unsigned colourMap = 0)
{
    std::vector<unsigned char> v(18, 0);
    v[0] = uint8_t(idLength);
    v[1] = uint8_t(colourMap);
    v[2] = uint8_t(type);
    v[12] = uint8_t(w);
    v[13] = uint8_t(w >> 8);
    v[14] = uint8_t(h);
    v[15] = uint8_t(h >> 8);
    v[16] = uint8_t(depth);
    v[17] = uint8_t(descriptor);
    for (unsigned i = 0; i < idLength; ++i) v.push_back(0xEE);
    const unsigned bpp = depth / 8;
    for (unsigned i = 0; i < w * h; ++i)
        for (unsigned c = 0; c < bpp; ++c) v.push_back(uint8_t(i * 16 + c));  // B, G, R(, A) of stored pixel i
    return v;
}

// A picture without black pixels, with smooth gradients and a few edges.
QImage TestPicture(int w, int h, bool alpha)
{
    QImage img(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int r = 40 + (x * 200) / w, g = 40 + (y * 200) / h, b = ((x / 50 + y / 50) % 2) ? 220 : 60;
            const int a = alpha ? ((x < w / 4) ? 100 : 255) : 255;
            img.setPixel(x, y, qRgba(r, g, b, a));
        }
    return img;
}

double Psnr(const std::vector<double>& err)
{
    double mse = 0;
    for (double e : err) mse += e * e;
    mse /= double(err.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// A w x h RGBA PNG of zero pixels, deflated row by row: about a megabyte for 16384 x 16384.
QByteArray ZeroPng(unsigned w, unsigned h)
{
    auto be32 = [](QByteArray& b, uint32_t v) {
        for (int i = 3; i >= 0; --i) b.append(char(v >> (8 * i)));
    };
    auto chunk = [&](QByteArray& out, const char* type, const QByteArray& body) {
        be32(out, uint32_t(body.size()));
        const QByteArray typed = QByteArray(type, 4) + body;
        out += typed;
        be32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
    };
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    ihdr.append("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA
    chunk(png, "IHDR", ihdr);
    z_stream z{};
    deflateInit(&z, 9);
    const std::vector<Bytef> row(size_t(w) * 4 + 1, 0);  // filter 0, zero pixels
    std::vector<Bytef> out(1 << 20);
    QByteArray idat;
    for (unsigned y = 0; y <= h; ++y) {
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = y < h ? uInt(row.size()) : 0;
        const int flush = y < h ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            idat.append(reinterpret_cast<const char*>(out.data()), int(out.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", QByteArray());
    return png;
}

// The process's peak resident size since the last reset, and the reset.
qint64 PeakRssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    return -1;
}
qint64 RssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
    return -1;
}
bool ResetPeakRss()
{
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    return bool(refs);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasuresMemory = false;  // the sanitizer's allocator keeps freed memory resident
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMeasuresMemory = false;
#else
constexpr bool kMeasuresMemory = true;
#endif
#else
constexpr bool kMeasuresMemory = true;
#endif

}  // namespace

// ---- TGA -------------------------------------------------------------------------------------

TEST(TgaImage, RowOrderAndPixelLayout)
{
    TgaImage t;
    // 24-bit, bottom-up: output row 0 is the last stored row; alpha 255.
    std::vector<unsigned char> f = Tga(2, 2, 2, 24, 0);
    ASSERT_TRUE(t.setImageData(f.data(), unsigned(f.size())));
    EXPECT_FALSE(t.hasAlpha());
    const uint32_t stored2 = 0xFF000000u | uint32_t(2 * 16 + 2) << 16 | uint32_t(2 * 16 + 1) << 8 | (2 * 16);
    EXPECT_EQ(stored2, t.pixelDataARGB()[0]);
    // 32-bit, top-down with 8 alpha bits (0x28): stored order, alpha from the file.
    f = Tga(2, 2, 2, 32, 0x28);
    ASSERT_TRUE(t.setImageData(f.data(), unsigned(f.size())));
    EXPECT_TRUE(t.hasAlpha());
    EXPECT_EQ(0x03020100u, t.pixelDataARGB()[0]);
    EXPECT_EQ(0x33323130u, t.pixelDataARGB()[3]);
    // An ID of 5 bytes moves the pixels to offset 23; type 3 decodes as type 2.
    f = Tga(3, 1, 1, 32, 0x20, 5);
    ASSERT_TRUE(t.setImageData(f.data(), unsigned(f.size())));
    EXPECT_EQ(0x03020100u, t.pixelDataARGB()[0]);
}

TEST(TgaImage, RefusedHeadersAndData)
{
    TgaImage t;
    std::vector<unsigned char> rle = Tga(10, 3, 2, 32, 0);
    EXPECT_TRUE(t.setImageDataHeaderOnly(rle.data(), unsigned(rle.size())));
    EXPECT_EQ(3u, t.width());
    EXPECT_EQ(2u, t.height());
    EXPECT_TRUE(t.hasAlpha());
    EXPECT_FALSE(t.setImageData(rle.data(), unsigned(rle.size())));
    EXPECT_EQ(nullptr, t.pixelDataARGB());

    const std::vector<std::vector<unsigned char>> refused = {
        Tga(3, 2, 2, 8, 0),     Tga(1, 2, 2, 24, 0),    Tga(2, 2, 2, 24, 0, 0, 1),
        Tga(2, 2, 2, 16, 0),    Tga(11, 1, 1, 24, 0),
    };
    for (const auto& f : refused) EXPECT_FALSE(t.setImageData(f.data(), unsigned(f.size())));

    std::vector<unsigned char> good = Tga(2, 4, 3, 24, 0, 2);
    EXPECT_FALSE(t.setImageData(good.data(), 17));  // shorter than the header
    for (unsigned cut = 18; cut < good.size(); cut += 5) {
        // Heap copies of exactly `cut` bytes, so reading past them is an error under sanitizers.
        std::vector<unsigned char> part(good.begin(), good.begin() + cut);
        EXPECT_FALSE(t.setImageData(part.data(), cut)) << cut;
    }
    EXPECT_TRUE(t.setImageData(good.data(), unsigned(good.size())));

    // Huge dimensions that the data cannot hold, and dimensions above the cap.
    std::vector<unsigned char> huge = Tga(2, 0, 0, 32, 0);
    huge[12] = huge[13] = huge[14] = huge[15] = 0xFF;
    EXPECT_FALSE(t.setImageData(huge.data(), unsigned(huge.size())));
    // Zero size: accepted with no pixels.
    std::vector<unsigned char> empty = Tga(2, 0, 5, 24, 0);
    EXPECT_TRUE(t.setImageData(empty.data(), unsigned(empty.size())));
    EXPECT_EQ(nullptr, t.pixelDataARGB());
}

TEST(TgaImage, FilesWrittenByImageMagickAndFfmpeg)
{
    if (!HaveTool("convert") || !HaveTool("ffmpeg")) return;
    QTemporaryDir dir;
    const QString png = dir.filePath("src.png");
    const QImage src = TestPicture(13, 7, true);
    ASSERT_TRUE(testsupport::savedPicture(src, png));
    struct Made {
        QString name;
        QString program;
        QStringList args;
        bool alpha;
    };
    const QString d = dir.path() + "/";
    const std::vector<Made> files = {
        {"im32.tga", "convert", {png, "-compress", "None", d + "im32.tga"}, true},
        {"im24.tga", "convert", {png, "-alpha", "off", "-compress", "None", d + "im24.tga"}, false},
        {"im32top.tga", "convert", {png, "-orient", "TopLeft", "-compress", "None", d + "im32top.tga"}, true},
        {"ff32.tga", "ffmpeg", {"-v", "error", "-i", png, "-c:v", "targa", "-rle", "0", "-pix_fmt", "bgra", d + "ff32.tga"}, true},
        {"ff24.tga", "ffmpeg", {"-v", "error", "-i", png, "-c:v", "targa", "-rle", "0", "-pix_fmt", "bgr24", d + "ff24.tga"}, false},
    };
    bool sawTopDown = false, sawBottomUp = false;
    for (const Made& m : files) {
        ASSERT_TRUE(RunTool(m.program, m.args)) << m.name.toStdString();
        const std::vector<unsigned char> bytes = ReadFile(d + m.name);
        ASSERT_GE(bytes.size(), 18u);
        ((bytes[17] & 0x20) ? sawTopDown : sawBottomUp) = true;
        TgaImage t;
        ASSERT_TRUE(t.setImageData(bytes.data(), unsigned(bytes.size()))) << m.name.toStdString();
        ASSERT_EQ(13u, t.width());
        ASSERT_EQ(7u, t.height());
        EXPECT_EQ(m.alpha, t.hasAlpha()) << m.name.toStdString();
        // ffmpeg's own reading of the file is the reference (ImageMagick stores its rows top
        // first while the descriptor says bottom first, so its files read upside down).
        const QString decoded = d + m.name + ".png";
        ASSERT_TRUE(RunTool("ffmpeg", {"-v", "error", "-i", d + m.name, "-pix_fmt", "rgba", decoded}));
        const QImage ref = QImage(decoded).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(QSize(13, 7), ref.size());
        const bool writtenByFfmpeg = m.program == "ffmpeg";
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) {
                const uint32_t got = t.pixelDataARGB()[y * 13 + x];
                const uint32_t want = m.alpha ? uint32_t(ref.pixel(x, y)) : (uint32_t(ref.pixel(x, y)) | 0xFF000000u);
                ASSERT_EQ(want, got) << m.name.toStdString() << " " << x << "," << y;
                if (writtenByFfmpeg) {
                    const uint32_t s = m.alpha ? uint32_t(src.pixel(x, y)) : (uint32_t(src.pixel(x, y)) | 0xFF000000u);
                    ASSERT_EQ(s, got) << m.name.toStdString() << " " << x << "," << y;
                }
            }
        // Through the image buffer too.
        Image img;
        ASSERT_TRUE(img.load(d + m.name));
        EXPECT_EQ(m.alpha ? Image::kFormatARGB : Image::kFormatXRGB, img.format());
        EXPECT_EQ(52u, img.stride());
    }
    EXPECT_TRUE(sawTopDown);
    EXPECT_TRUE(sawBottomUp);
}

// Each corner a file may start in (descriptor bits 4 and 5) loads upright and unmirrored, as
// ffmpeg reads the same file and as the picture was before it was stored.
TEST(TgaImage, EveryCornerLoadsUprightAndUnmirrored)
{
    const bool ffmpeg = HaveTool("ffmpeg");
    QTemporaryDir dir;
    const unsigned w = 5, h = 3;
    for (unsigned depth : {24u, 32u})
        for (unsigned corner : {0x00u, 0x10u, 0x20u, 0x30u}) {
            SCOPED_TRACE(std::to_string(depth) + " bits, descriptor " + std::to_string(corner));
            const bool rightToLeft = corner & 0x10, topDown = corner & 0x20;
            // Picture pixel (x, y), stored from the corner the descriptor names.
            auto pixel = [&](unsigned x, unsigned y) {
                return uint32_t(depth == 32 ? 0x40 + 16 * y + x : 0xFF) << 24 | (10 * x + 1) << 16 | (20 * y + 3) << 8 |
                       (x * y + 7);
            };
            std::vector<unsigned char> f = Tga(2, w, h, depth, corner | (depth == 32 ? 8 : 0));
            f.resize(18);
            for (unsigned row = 0; row < h; ++row)
                for (unsigned i = 0; i < w; ++i) {
                    const uint32_t p = pixel(rightToLeft ? w - 1 - i : i, topDown ? row : h - 1 - row);
                    for (unsigned c = 0; c < depth / 8; ++c) f.push_back(uint8_t(p >> (8 * c)));
                }
            TgaImage t;
            ASSERT_TRUE(t.setImageData(f.data(), unsigned(f.size())));
            const QString file = dir.filePath(QStringLiteral("corner%1_%2.tga").arg(corner).arg(depth));
            {
                QFile out(file);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(reinterpret_cast<const char*>(f.data()), qint64(f.size()));
            }
            Image img;
            ASSERT_TRUE(img.load(file)) << img.error().toStdString();
            QImage reference;
            if (ffmpeg) {
                ASSERT_TRUE(RunTool("ffmpeg", {"-v", "error", "-i", file, "-pix_fmt", "rgba", file + ".png"}));
                reference = QImage(file + ".png").convertToFormat(QImage::Format_ARGB32);
                ASSERT_EQ(reference.size(), QSize(int(w), int(h)));
            }
            for (unsigned y = 0; y < h; ++y)
                for (unsigned x = 0; x < w; ++x) {
                    ASSERT_EQ(t.pixelDataARGB()[y * w + x], pixel(x, y)) << x << "," << y;
                    ASSERT_EQ(reinterpret_cast<const uint32_t*>(img.data() + y * img.stride())[x], pixel(x, y));
                    if (ffmpeg) ASSERT_EQ(uint32_t(reference.pixel(int(x), int(y))), pixel(x, y)) << "ffmpeg " << x << "," << y;
                }
        }
}

// A TGA of a kind the decoder does not read is refused with that reason, before the file is read
// whole; a file with no TGA picture in it says so.
TEST(Image, TgaPicturesNotReadAreRefusedWithTheirReason)
{
    const char* const kNotRead = "only uncompressed 24- and 32-bit TGA pictures without a colour map are read";
    const char* const kNoPicture = "the file holds no picture";
    auto withMap = [](std::vector<unsigned char> f, unsigned entries, unsigned entryBits) {
        f[1] = 1;
        f[5] = uint8_t(entries), f[6] = uint8_t(entries >> 8), f[7] = uint8_t(entryBits);
        f.insert(f.begin() + 18, size_t(entries * entryBits / 8), 0x55);
        return f;
    };
    std::vector<unsigned char> indexed = Tga(1, 4, 2, 8, 0);
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* error;
    } cases[] = {
        {"16 bits", Tga(2, 4, 2, 16, 0), kNotRead},
        {"15 bits", Tga(2, 4, 2, 15, 0), kNotRead},
        {"24 bits with an unused colour map", withMap(Tga(2, 4, 2, 24, 0), 2, 24), kNotRead},
        {"colour-mapped", withMap(indexed, 256, 24), kNotRead},
        {"8-bit grey", Tga(3, 4, 2, 8, 0), kNotRead},
        {"run-length coded", Tga(10, 4, 2, 24, 0), kNotRead},
        {"run-length coded grey", Tga(11, 4, 2, 8, 0), kNotRead},
        {"no image", Tga(0, 4, 2, 24, 0), kNoPicture},
        {"no TGA type", Tga(77, 4, 2, 24, 0), kNoPicture},
        {"shorter than the header", std::vector<unsigned char>(10, 2), kNoPicture},
    };
    QTemporaryDir dir;
    Image img;
    ASSERT_TRUE(img.load(Image::kFormatXRGB, 2, 1, 8, reinterpret_cast<const unsigned char*>("\1\2\3\4\5\6\7\10")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(dir.filePath(QString::fromLatin1(c.name) + ".tga"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(c.bytes.data()), qint64(c.bytes.size()));
        f.close();
        EXPECT_FALSE(img.load(f.fileName()));
        EXPECT_EQ(img.error().toStdString(), c.error);
        EXPECT_EQ(img.width(), 2u) << "the loaded picture stays";
    }
    EXPECT_EQ(Image::loadBudgetHeld(), 0u);
}

// ---- Resizer ---------------------------------------------------------------------------------

TEST(ImageResizer, Placement)
{
    struct Case { int sw, sh, dw, dh; float x, y, w, h; };
    const Case cases[] = {
        {1920, 800, 1920, 1080, 0, 140, 1920, 800},  {1920, 801, 1920, 1080, 0, 139, 1920, 801},
        {1000, 1000, 1920, 1080, 420, 0, 1080, 1080}, {720, 576, 1920, 1080, 285, 0, 1350, 1080},
        {3840, 2160, 1920, 1080, 0, 0, 1920, 1080},  {640, 480, 640, 480, 0, 0, 640, 480},
    };
    for (const Case& c : cases) {
        ImageResizer::Rect r{};
        ImageResizer::calculateImageSizePreservingAspectRatio(c.sw, c.sh, c.dw, c.dh, &r);
        EXPECT_EQ(c.x, r.x) << c.sw << "x" << c.sh;
        EXPECT_EQ(c.y, r.y) << c.sw << "x" << c.sh;
        EXPECT_EQ(c.w, r.width) << c.sw << "x" << c.sh;
        EXPECT_EQ(c.h, r.height) << c.sw << "x" << c.sh;
    }
}

TEST(ImageResizer, BarsAlphaAndRefusals)
{
    // 4 x 2 into 8 x 8: 8 x 4 picture, 2 rows above and below.
    std::vector<unsigned> src(8);
    for (unsigned i = 0; i < 8; ++i) src[i] = (i % 2 ? 0x00u : 0xFFu) << 24 | 0x808080u;
    std::vector<unsigned> dst(64, 0xDEADBEEF);
    ASSERT_TRUE(ImageResizer::resizeImage(src.data(), 4, 2, true, dst.data(), 8, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const unsigned p = dst[y * 8 + x];
            if (y < 2 || y >= 6) {
                EXPECT_EQ(0u, p) << x << "," << y;
            } else {
                EXPECT_NEAR(0x80, int(p & 0xFF), 1) << x << "," << y;
            }
        }
    // Equal sizes copy; without alpha the fourth byte is opaque.
    ASSERT_TRUE(ImageResizer::resizeImage(src.data(), 4, 2, false, dst.data(), 4, 2));
    for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(0xFF808080u, dst[i]);
    ASSERT_TRUE(ImageResizer::resizeImage(src.data(), 4, 2, true, dst.data(), 4, 2));
    for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(src[i], dst[i]);
    EXPECT_FALSE(ImageResizer::resizeImage(src.data(), 0, 2, true, dst.data(), 4, 2));
    EXPECT_FALSE(ImageResizer::resizeImage(src.data(), 4, 2, true, dst.data(), 4, 0));
    EXPECT_FALSE(ImageResizer::resizeImage(nullptr, 4, 2, true, dst.data(), 4, 2));
}

// ---- Image buffer ----------------------------------------------------------------------------

namespace {

// Loads `file`, letterboxes it into 1920 x 1080 and compares with ImageMagick's result: the
// picture covers exactly the same pixels and matches it in colour by PSNR.
void CompareWithImageMagick(const QString& file, bool alpha, double minPsnr)
{
    QTemporaryDir dir;
    const QString ref = dir.filePath("ref.png");
    ASSERT_TRUE(RunTool("convert", {file, "-filter", "Lanczos", "-resize", "1920x1080", "-background", "black",
                                    "-gravity", "center", "-extent", "1920x1080", "-depth", "8", ref}));
    QImage reference(ref);
    ASSERT_FALSE(reference.isNull());
    reference = reference.convertToFormat(QImage::Format_ARGB32);
    Image img;
    ASSERT_TRUE(img.load(file));
    EXPECT_EQ(alpha ? Image::kFormatARGB : Image::kFormatXRGB, img.format());
    ASSERT_TRUE(img.resize(1920, 1080));
    ASSERT_EQ(1920u * 4, img.stride());
    std::vector<double> err;
    for (int y = 0; y < 1080; ++y) {
        const uint32_t* ours = reinterpret_cast<const uint32_t*>(img.data() + size_t(y) * img.stride());
        for (int x = 0; x < 1920; ++x) {
            const QRgb r = reference.pixel(x, y);
            const bool refBar = (r & 0xFFFFFF) == 0;
            const bool ourBar = (ours[x] & 0xFFFFFF) == 0;
            ASSERT_EQ(refBar, ourBar) << x << "," << y;
            if (refBar) {
                if (alpha) {
                    EXPECT_EQ(0u, ours[x] >> 24);
                }
                continue;
            }
            // ImageMagick's extent lays a picture with alpha over the black background.
            const double a = alpha ? double(ours[x] >> 24) / 255.0 : 1.0;
            for (int c = 0; c < 3; ++c)
                err.push_back(double((ours[x] >> (8 * c)) & 0xFF) * a - double((r >> (8 * c)) & 0xFF));
        }
    }
    EXPECT_GT(Psnr(err), minPsnr);

    // To the switcher's format: row bytes, black bars, luma of the picture.
    const std::vector<unsigned char> rgb(img.data(), img.data() + size_t(img.stride()) * 1080);
    ASSERT_TRUE(img.convert(Image::kFormatYUVA, 1));
    EXPECT_EQ(Image::kFormatYUVA, img.format());
    EXPECT_EQ(1920u * 4, img.stride());
    for (int y : {0, 539, 1079})
        for (int x = 0; x < 1920; x += 37) {
            const unsigned char* w = img.data() + size_t(y) * img.stride() + 4 * size_t(x);
            const uint32_t word = uint32_t(w[0]) << 24 | uint32_t(w[1]) << 16 | uint32_t(w[2]) << 8 | w[3];
            const unsigned char* p = rgb.data() + size_t(y) * 1920 * 4 + 4 * size_t(x);
            const double luma = 64 + (0.2126 * p[2] + 0.7152 * p[1] + 0.0722 * p[0]) * 876.0 / 255.0;
            EXPECT_NEAR(luma, double(word & 0x3FF), 3.0) << x << "," << y;
        }
    // And back, where the library has the still reader.
    if (GetConversionFunction(kPixelFormat_ay10, kPixelFormat_BGRA, 1, 1)) {
        ASSERT_TRUE(img.convert(Image::kFormatARGB, 1));
        std::vector<double> back;
        for (size_t i = 0; i < rgb.size(); ++i)
            if (i % 4 != 3) back.push_back(double(int(img.data()[i]) - int(rgb[i])));
        EXPECT_GT(Psnr(back), 35.0);
    }
}

}  // namespace

TEST(Image, PngAndJpegLetterboxLikeImageMagick)
{
    if (!HaveTool("convert")) return;
    QTemporaryDir dir;
    const QString png = dir.filePath("wide.png"), jpg = dir.filePath("tall.jpg");
    ASSERT_TRUE(testsupport::savedPicture(TestPicture(1000, 800, true), png));
    ASSERT_TRUE(testsupport::savedPicture(TestPicture(1200, 1000, false), jpg, "JPEG", 95));
    CompareWithImageMagick(png, true, 30.0);
    CompareWithImageMagick(jpg, false, 30.0);
}

namespace {

// The pixels ImageMagick decodes from the first picture of `file`, as 32-bit ARGB.
QImage ImageMagickPixels(const QString& file)
{
    QTemporaryDir dir;
    const QString decoded = dir.filePath("decoded.png");
    // Without the gamma and chromaticities it takes from some BMP headers, which only tag the pixels.
    const ::testing::AssertionResult ran =
        RunTool("convert", {file + "[0]", "-depth", "8", "-define", "png:exclude-chunk=gAMA,cHRM", "PNG32:" + decoded});
    if (!ran) {
        ADD_FAILURE() << ran.message();
        return QImage();
    }
    return QImage(decoded).convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// TIFF files as ImageMagick writes them load like any other picture: every pixel as ImageMagick
// reads it (and as the source had it where the file keeps it exactly), alpha only where the
// file has it, and the first picture of a file of several.
TEST(Image, TiffFilesWrittenByImageMagickLoadAsImageMagickReadsThem)
{
    if (!HaveTool("convert")) return;
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    const QImage picture = TestPicture(101, 67, true);
    const QString png = d + "src.png", other = d + "other.png";
    ASSERT_TRUE(testsupport::savedPicture(picture, png));
    ASSERT_TRUE(testsupport::savedPicture(TestPicture(50, 30, false), other));
    struct Made {
        const char* name;
        QStringList args;
        bool alpha;
        bool exact;    // the file holds the source's pixels exactly
        int tolerance; // against ImageMagick's reading
    };
    const Made files[] = {
        {"plain.tif", {"-alpha", "off", "-compress", "None"}, false, true, 0},
        {"lzw.tiff", {"-alpha", "off", "-compress", "LZW"}, false, true, 0},
        {"zip.TIF", {"-alpha", "off", "-compress", "Zip"}, false, true, 0},
        {"deep.tif", {"-alpha", "off", "-depth", "16", "-compress", "LZW"}, false, true, 1},
        {"grey.tif", {"-alpha", "off", "-colorspace", "Gray", "-compress", "LZW"}, false, false, 0},
        {"alpha.tif", {"-compress", "LZW"}, true, false, 2},
        {"jpeg.tif", {"-alpha", "off", "-compress", "JPEG", "-quality", "90"}, false, false, 3},
        {"pages.tif", {other, "-alpha", "off", "-compress", "LZW"}, false, true, 0},
    };
    for (const Made& m : files) {
        SCOPED_TRACE(m.name);
        ASSERT_TRUE(RunTool("convert", QStringList{png} + m.args + QStringList{d + m.name}));
        const QImage reference = ImageMagickPixels(d + m.name);
        ASSERT_EQ(reference.size(), picture.size());
        Image img;
        ASSERT_TRUE(img.load(d + m.name)) << img.error().toStdString();
        EXPECT_TRUE(img.error().isEmpty());
        ASSERT_EQ(img.width(), 101u);
        ASSERT_EQ(img.height(), 67u);
        EXPECT_EQ(img.format(), m.alpha ? Image::kFormatARGB : Image::kFormatXRGB);
        int worst = 0;
        for (int y = 0; y < 67; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(img.data() + size_t(y) * img.stride());
            for (int x = 0; x < 101; ++x) {
                const uint32_t got = m.alpha ? row[x] : (row[x] | 0xFF000000u);
                const uint32_t want = uint32_t(reference.pixel(x, y));
                if (m.alpha) ASSERT_EQ(qAlpha(want), qAlpha(got)) << x << "," << y;
                for (int shift : {0, 8, 16})
                    worst = std::max(worst, std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)));
                if (m.exact) ASSERT_EQ(uint32_t(picture.pixel(x, y)) | 0xFF000000u, got) << x << "," << y;
            }
        }
        EXPECT_LE(worst, m.tolerance);
    }
    // Letterboxed into a mode like the other types.
    ASSERT_TRUE(testsupport::savedPicture(TestPicture(1000, 800, false), d + "wide.png"));
    ASSERT_TRUE(RunTool("convert", {d + "wide.png", "-compress", "LZW", d + "wide.tif"}));
    CompareWithImageMagick(d + "wide.tif", false, 30.0);
}

// Without the toolkit's readers of TIFF and JPEG (as on a machine without Qt's image-format
// plug-ins), such a file is refused by the name of its type; a file whose type has a reader but
// which holds no picture, and one of a type that is no picture, say so.
TEST(Image, APictureTypeWithoutAReaderIsNamed)
{
    if (!HaveTool("convert")) return;
    const testsupport::TestFolder dir; // the case's own process, which starts the case again, writes into it too
    const QString d = dir.path() + "/";
    // Made without the toolkit, which would load its readers before they are taken away.
    ASSERT_TRUE(RunTool("convert", {"-size", "32x16", "gradient:red-blue", d + "picture.png"}));
    for (const char* name : {"picture.tif", "picture.TIFF", "photo.jpg"})
        ASSERT_TRUE(RunTool("convert", {d + "picture.png", d + name}));
    for (const char* name : {"text.png", "notes.txt"}) {
        QFile f(d + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no picture here");
    }
    testsupport::inItsOwnProcess([&] {
        QCoreApplication::setLibraryPaths({d}); // a folder without image-format plug-ins
        Image img;
        ASSERT_TRUE(img.load(d + "picture.png")) << img.error().toStdString();
        const struct {
            const char* name;
            const char* error;
        } refused[] = {
            {"picture.tif", "TIFF pictures cannot be read here"},
            {"picture.TIFF", "TIFF pictures cannot be read here"},
            {"photo.jpg", "JPEG pictures cannot be read here"},
            {"text.png", "the file holds no picture"},
            {"notes.txt", "TXT files cannot be read as pictures here"},
        };
        for (const auto& r : refused) {
            EXPECT_FALSE(img.load(d + r.name)) << r.name;
            EXPECT_EQ(img.error().toStdString(), r.error) << r.name;
            EXPECT_EQ(img.width(), 32u) << "the loaded picture stays";
        }
    });
}

TEST(Image, LoadPathsAndFailuresKeepThePixels)
{
    QTemporaryDir dir;
    // A paletted PNG with a transparent entry loads as "argb" with 4 bytes per pixel.
    QImage pal(5, 3, QImage::Format_Indexed8);
    pal.setColorTable({qRgba(0, 0, 0, 0), qRgba(255, 0, 0, 255)});
    pal.fill(1);
    ASSERT_TRUE(testsupport::savedPicture(pal, dir.filePath("pal.png")));
    Image img;
    ASSERT_TRUE(img.load(dir.filePath("pal.png")));
    EXPECT_EQ(Image::kFormatARGB, img.format());
    EXPECT_EQ(20u, img.stride());

    // TGA content under an upper-case suffix takes the TGA path.
    std::vector<unsigned char> tga = Tga(2, 3, 2, 24, 0x20);
    QFile f(dir.filePath("upper.TGA"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(tga.data()), qint64(tga.size()));
    f.close();
    ASSERT_TRUE(img.load(dir.filePath("upper.TGA")));
    EXPECT_EQ(Image::kFormatXRGB, img.format());
    EXPECT_EQ(3u, img.width());
    const std::vector<unsigned char> before(img.data(), img.data() + img.stride() * img.height());

    // Failures: run-length encoded, truncated, missing, zero-sized and unreadable files.
    auto write = [&](const char* name, const std::vector<unsigned char>& bytes) {
        QFile out(dir.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return dir.filePath(name);
    };
    std::vector<unsigned char> cut = Tga(2, 30, 20, 32, 0);
    cut.resize(200);
    const QStringList bad = {write("rle.tga", Tga(10, 3, 2, 24, 0)), write("cut.tga", cut),
                             write("zero.tga", Tga(2, 0, 4, 24, 0)), write("short.tga", {1, 2, 3}),
                             write("junk.png", {'n', 'o', 't', ' ', 'p', 'n', 'g'}), dir.filePath("missing.png")};
    for (const QString& path : bad) {
        EXPECT_FALSE(img.load(path)) << path.toStdString();
        ASSERT_TRUE(img.valid());
        EXPECT_EQ(Image::kFormatXRGB, img.format());
        EXPECT_EQ(0, std::memcmp(before.data(), img.data(), before.size()));
    }
    EXPECT_FALSE(img.load(Image::kFormatARGB, 0, 4, 0, before.data()));
    EXPECT_FALSE(img.load(Image::kFormatARGB, 20000, 1, 80000, before.data()));
    EXPECT_FALSE(img.load(Image::kFormatARGB, 3, 2, 8, before.data()));  // stride below a row
    EXPECT_EQ(3u, img.width());
}

// A FIFO, a device or a folder named like a picture is refused at once, by either reader.
TEST(Image, OnlyRegularFilesAreRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.png"), fifoTga = dir.filePath("fifo.tga");
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(fifo).constData(), 0600));
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(fifoTga).constData(), 0600));
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.tga")));
    ASSERT_TRUE(testsupport::madeNewFolder(dir.path(), "folder.png"));
    for (const QString& path : {fifo, fifoTga, dir.filePath("zero.tga"), dir.filePath("folder.png")}) {
        SCOPED_TRACE(path.toStdString());
        testsupport::FifoRelease guard(QFile::encodeName(path.endsWith("tga") ? fifoTga : fifo).toStdString());
        QElapsedTimer clock;
        clock.start();
        Image img;
        EXPECT_FALSE(img.load(path));
        EXPECT_FALSE(guard.release()) << "the reader waited for a writer";
        EXPECT_LT(clock.elapsed(), 5000);
    }
}

// A picture whose decoded size passes the load budget (a 16384 x 16384 PNG of zeros: a megabyte
// of file, a gigabyte of pixels) is refused from its header, with the reason; pictures within it
// load, and loads running at once share the budget, so four of 5600 x 5600 (359 MiB each at their
// reserved peak, more than half the budget) run one after the other.
namespace {

enum class Coding { Baseline, Progressive, Restarts };

// A JPEG of the test picture; with restart markers every second row of blocks (by libjpeg's own
// cjpeg, as the toolkit writes none), empty when that tool is missing.
QByteArray Jpeg(Coding coding, const QTemporaryDir& dir)
{
    const QImage picture = TestPicture(640, 480, false);
    if (coding == Coding::Restarts) {
        const QString ppm = dir.filePath("picture.ppm"), jpg = dir.filePath("restarts.jpg");
        if (!HaveTool("cjpeg") || !picture.save(ppm, "PPM"))
            return {};
        const ::testing::AssertionResult made = RunTool("cjpeg", {"-quality", "90", "-restart", "2", "-outfile", jpg, ppm});
        if (!made) {
            ADD_FAILURE() << made.message();
            return {};
        }
        QFile f(jpg);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(coding == Coding::Progressive);
    EXPECT_TRUE(writer.write(picture)) << writer.errorString().toStdString();
    return bytes;
}

// Where the first scan's entropy-coded data starts: past the start-of-scan segment.
int ScanData(const QByteArray& jpeg)
{
    const int sos = jpeg.indexOf("\xFF\xDA");
    if (sos < 0) return -1;
    return sos + 2 + ((uint8_t(jpeg[sos + 2]) << 8) | uint8_t(jpeg[sos + 3]));
}

struct DamagedJpeg {
    const char* name;
    Coding coding;
    std::function<QByteArray(const QByteArray&)> damage;
    const char* error;  // empty: the picture loads
};

std::ostream& operator<<(std::ostream& o, const DamagedJpeg& c) { return o << c.name; }

class DamagedJpegs : public ::testing::TestWithParam<DamagedJpeg> {};

}  // namespace

// The toolkit's reader greys out what a cut or corrupt JPEG lacks and calls it read; the load
// refuses it with the decoder's reason, as a cut PNG is refused, and keeps what it held. Bytes
// between segments that leave every pixel as coded are no damage.
TEST_P(DamagedJpegs, AreRefusedWithTheirReasonAndKeepTheLoadedPicture)
{
    const DamagedJpeg& c = GetParam();
    QTemporaryDir dir;
    const QByteArray whole = Jpeg(c.coding, dir);
    ASSERT_FALSE(whole.isEmpty()) << "no picture to damage";
    ASSERT_GT(ScanData(whole), 0);
    const QString path = dir.filePath("damaged.jpg");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.damage(whole));
    }
    Image img;
    ASSERT_TRUE(img.load(Image::kFormatXRGB, 2, 1, 8, reinterpret_cast<const unsigned char*>("\1\2\3\4\5\6\7\10")));
    const uint64_t held = Image::loadBudgetHeld();
    for (unsigned box : {0u, 160u}) {
        SCOPED_TRACE(box);
        if (*c.error) {
            EXPECT_FALSE(img.load(path, box, box * 9 / 16));
            EXPECT_EQ(img.error().toStdString(), c.error);
            ASSERT_EQ(img.width(), 2u) << "the loaded picture stays";
            EXPECT_EQ(0, std::memcmp(img.data(), "\1\2\3\4\5\6\7\10", 8));
        } else {
            Image good;
            EXPECT_TRUE(good.load(path, box, box * 9 / 16)) << good.error().toStdString();
            EXPECT_TRUE(good.error().isEmpty());
        }
        EXPECT_EQ(Image::loadBudgetHeld(), held);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedJpegs,
    ::testing::Values(
        DamagedJpeg{"CutToAThird", Coding::Baseline, [](const QByteArray& j) { return j.left(j.size() / 3); },
                    "the picture could not be read (Premature end of JPEG file)"},
        DamagedJpeg{"CutBeforeTheEndMarker", Coding::Baseline, [](const QByteArray& j) { return j.chopped(2); },
                    "the picture could not be read (Premature end of JPEG file)"},
        DamagedJpeg{"ProgressiveCutBetweenScans", Coding::Progressive,
                    [](const QByteArray& j) { return j.left(j.lastIndexOf("\xFF\xDA")); },
                    "the picture could not be read (Premature end of JPEG file)"},
        DamagedJpeg{"ProgressiveCutInAScan", Coding::Progressive,
                    [](const QByteArray& j) { return j.left(j.size() * 2 / 3); },
                    "the picture could not be read (Premature end of JPEG file)"},
        DamagedJpeg{"MarkerInTheData", Coding::Baseline,
                    [](const QByteArray& j) {
                        QByteArray d = j;
                        const int at = ScanData(j) + (j.size() - ScanData(j)) / 2;
                        d[at] = char(0xFF), d[at + 1] = char(0xD3);
                        return d;
                    },
                    "the picture could not be read (Corrupt JPEG data: premature end of data segment)"},
        DamagedJpeg{"WrongRestartMarker", Coding::Restarts,
                    [](const QByteArray& j) {
                        QByteArray d = j;
                        d[d.indexOf("\xFF\xD3", ScanData(j)) + 1] = char(0xD5);
                        return d;
                    },
                    "the picture could not be read (Corrupt JPEG data: found marker 0xd5 instead of RST3)"},
        DamagedJpeg{"BytesBeforeTheEndMarker", Coding::Baseline,
                    [](const QByteArray& j) { return j.chopped(2) + QByteArray(3, '\0') + j.right(2); }, ""},
        DamagedJpeg{"Whole", Coding::Restarts, [](const QByteArray& j) { return j; }, ""}),
    [](const ::testing::TestParamInfo<DamagedJpeg>& i) { return std::string(i.param.name); });

TEST(Image, PicturesAreDecodedOnlyWithinTheLoadBudget)
{
    QTemporaryDir dir;
    const QString bomb = dir.filePath("bomb.png");
    {
        QFile f(bomb);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ZeroPng(16384, 16384));
    }
    EXPECT_LT(QFileInfo(bomb).size(), 2 << 20);
    const qint64 before = RssKiB();
    ASSERT_TRUE(ResetPeakRss());
    {
        Image img;
        EXPECT_FALSE(img.load(bomb));
        EXPECT_FALSE(img.valid());
        EXPECT_EQ(img.error().toStdString(), "16384x16384 is larger than the 55.9 million pixels a picture may have");
        EXPECT_FALSE(img.load(bomb, 7680, 4320));
    }
    if (kMeasuresMemory) {
        EXPECT_LT(PeakRssKiB() - before, 64 * 1024) << "KiB more at the peak";
    }
    EXPECT_EQ(Image::loadBudgetHeld(), 0u);

    // A TGA header claiming more than the budget is refused before the file is read.
    std::vector<unsigned char> tga = Tga(2, 1, 1, 32, 0x20);
    tga.resize(18);
    tga[12] = tga[14] = 0;
    tga[13] = tga[15] = 0x20;  // 8192 x 8192
    {
        QFile f(dir.filePath("big.tga"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(tga.data()), qint64(tga.size()));
        ASSERT_TRUE(f.resize(18 + 8192ll * 8192 * 4));  // a hole
    }
    Image bigTga;
    EXPECT_FALSE(bigTga.load(dir.filePath("big.tga")));
    EXPECT_EQ(bigTga.error().toStdString(), "8192x8192 is larger than the 55.9 million pixels a picture may have");

    const QString one = dir.filePath("one.png");
    {
        QFile f(one);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ZeroPng(4096, 4096));
    }
    const QString large = dir.filePath("large.png");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ZeroPng(5600, 5600));
    }
    static_assert(5600ull * 5600 * 12 * 2 > Image::kLoadBudgetBytes, "two loads do not fit at once");
    const qint64 base = RssKiB();
    ASSERT_TRUE(ResetPeakRss());
    std::atomic<int> loaded{0};
    auto load = [&] {
        Image img;
        if (img.load(large) && img.width() == 5600 && img.height() == 5600) ++loaded;
    };
    std::vector<std::thread> loads;
    for (int i = 0; i < 4; ++i) loads.emplace_back(load);
    for (std::thread& t : loads) t.join();
    EXPECT_EQ(loaded.load(), 4);
    if (kMeasuresMemory) {
        // One load takes about 240 MiB (the decoded picture and the copy kept); two, 480.
        EXPECT_LT(PeakRssKiB() - base, 360 * 1024) << "KiB more at the peak";
    }
    EXPECT_EQ(Image::loadBudgetHeld(), 0u);

    // A loaded image holds the share of its pixels until it is replaced.
    Image kept;
    ASSERT_TRUE(kept.load(one));
    EXPECT_EQ(Image::loadBudgetHeld(), 4096ull * 4096 * 4);
    ASSERT_TRUE(kept.resize(64, 64));
    EXPECT_EQ(Image::loadBudgetHeld(), 0u);
}

namespace {
// A w x h opaque picture of gradients, filled row by row (quick at 100 million pixels).
QImage BigPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = qRgb(x * 255 / w, y * 255 / h, ((x ^ y) >> 6) & 1 ? 200 : 40);
    }
    return img;
}
}  // namespace

// Pictures of the largest video mode's size load whole in every format read, with or without a
// fit box of that size, and give the file's pixels.
TEST(Image, PicturesOfTheLargestModeLoadInEveryFormat)
{
    QTemporaryDir dir;
    const int w = 7680, h = 4320;
    std::vector<QString> files;
    {
        const QImage picture = BigPicture(w, h);
        for (const char* suffix : {"png", "bmp", "jpg"}) {
            files.push_back(dir.filePath(QStringLiteral("uhd8k.") + suffix));
            ASSERT_TRUE(testsupport::savedPicture(picture, files.back(), nullptr, 95)) << suffix;
        }
        std::vector<unsigned char> tga = Tga(2, 1, 1, 32, 0x28);
        tga.resize(18);
        tga[12] = uint8_t(w), tga[13] = uint8_t(w >> 8), tga[14] = uint8_t(h), tga[15] = uint8_t(h >> 8);
        for (int y = 0; y < h; ++y) {
            const uchar* row = picture.constScanLine(y);
            tga.insert(tga.end(), row, row + 4 * w);
        }
        for (size_t i = 18 + 3; i < tga.size(); i += 4) tga[i] = 0xFF;
        files.push_back(dir.filePath("uhd8k.tga"));
        QFile f(files.back());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(tga.data()), qint64(tga.size()));
    }
    const QImage reference(files.front());
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        for (unsigned box : {0u, 1u}) {
            Image img;
            ASSERT_TRUE(box ? img.load(file, w, h) : img.load(file)) << img.error().toStdString();
            EXPECT_TRUE(img.error().isEmpty());
            ASSERT_EQ(img.width(), unsigned(w));
            ASSERT_EQ(img.height(), unsigned(h));
            if (file.endsWith("png") || file.endsWith("bmp") || file.endsWith("tga")) {
                for (int y = 0; y < h; y += 997) {
                    const auto* row = reinterpret_cast<const QRgb*>(img.data() + size_t(y) * img.stride());
                    const auto* expected = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
                    for (int x = 0; x < w; x += 13) ASSERT_EQ(row[x] & 0xFFFFFF, expected[x] & 0xFFFFFF) << x << "," << y;
                }
            }
        }
        EXPECT_EQ(Image::loadBudgetHeld(), 0u);
    }
}

// Camera photos larger than the fit box are decoded at a reduced size that still covers the
// box (the decoder's DCT scaling), so their load takes a small part of a full decode; one that
// the budget would refuse at full size loads reduced as far as the budget needs.
TEST(Image, LargeJpegsAreDecodedReduced)
{
    QTemporaryDir dir;
    struct Case {
        int w, h;
        unsigned boxW, boxH;
        unsigned wantW, wantH;  // the size loaded
        qint64 peakMiB;        // at most, above the RSS before the load
    };
    const Case cases[] = {
        {6000, 4000, 1920, 1080, 3000, 2000, 60},    // 24 Mpx: half
        {8256, 5504, 1920, 1080, 2064, 1376, 40},    // 45 Mpx: a quarter
        {12288, 8192, 1920, 1080, 3072, 2048, 80},   // 100 Mpx: a quarter (an eighth is short of 1620x1080)
        {12288, 8192, 3840, 2160, 6144, 4096, 300},  // a half
        {12288, 8192, 7680, 4320, 6144, 4096, 300},  // a half, though short of the box: whole is over the budget
        {6000, 4000, 7680, 4320, 6000, 4000, 300},   // smaller than the box: whole
    };
    auto photo = [&](int w, int h) { return dir.filePath(QStringLiteral("photo%1x%2.jpg").arg(w).arg(h)); };
    for (const Case& c : cases) {
        if (!QFileInfo::exists(photo(c.w, c.h))) {
            ASSERT_TRUE(testsupport::savedPicture(BigPicture(c.w, c.h), photo(c.w, c.h), nullptr, 90));
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " in " + std::to_string(c.boxW) + "x" +
                     std::to_string(c.boxH));
        const QString file = photo(c.w, c.h);
        const qint64 base = RssKiB();
        ASSERT_TRUE(ResetPeakRss());
        QElapsedTimer clock;
        clock.start();
        {
            Image img;
            ASSERT_TRUE(img.load(file, c.boxW, c.boxH)) << img.error().toStdString();
            EXPECT_EQ(img.width(), c.wantW);
            EXPECT_EQ(img.height(), c.wantH);
            EXPECT_TRUE(img.resize(c.boxW, c.boxH));
        }
        const qint64 peak = PeakRssKiB() - base;
        std::printf("%dx%d JPEG in a %ux%u box: %lld ms, %lld KiB more at the peak\n", c.w, c.h, c.boxW, c.boxH,
                    static_cast<long long>(clock.elapsed()), static_cast<long long>(peak));
        if (kMeasuresMemory) {
            EXPECT_LT(peak, c.peakMiB * 1024) << "KiB more at the peak";
        }
        EXPECT_EQ(Image::loadBudgetHeld(), 0u);
    }
    // Without a box only what the budget holds is decoded whole.
    Image img;
    ASSERT_TRUE(img.load(dir.filePath("photo8256x5504.jpg")));
    EXPECT_EQ(img.width(), 8256u);
    ASSERT_TRUE(img.load(dir.filePath("photo12288x8192.jpg")));
    EXPECT_EQ(img.width(), 6144u);

    // Refusals say why.
    const QString notPicture = dir.filePath("text.png");
    {
        QFile f(notPicture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no picture here");
    }
    EXPECT_FALSE(img.load(notPicture));
    EXPECT_EQ(img.error().toStdString(), "the file holds no picture");
    EXPECT_EQ(img.width(), 6144u) << "the loaded picture stays";
    EXPECT_FALSE(img.load(dir.filePath("missing.png")));
    EXPECT_FALSE(img.error().isEmpty());
}

TEST(Image, ConvertResizeAndSave)
{
    QTemporaryDir dir;
    std::vector<unsigned char> px(7 * 4 * 3);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(40 + i * 3);
    Image img;
    EXPECT_FALSE(img.convert(Image::kFormatYUVA, 0));  // nothing loaded
    ASSERT_TRUE(img.load(Image::kFormatARGB, 7, 3, 28, px.data()));
    const unsigned char* original = img.data();
    EXPECT_FALSE(img.convert(Image::kFormatYUVA, 2));  // no Rec.2020 still conversion
    EXPECT_TRUE(img.convert(Image::kFormatARGB, 0));
    EXPECT_EQ(original, img.data());
    EXPECT_TRUE(img.resize(7, 3));
    EXPECT_EQ(original, img.data());

    // Odd widths: whole pixel pairs per row.
    ASSERT_TRUE(img.convert(Image::kFormat2vuy, 0));
    EXPECT_EQ(16u, img.stride());
    EXPECT_FALSE(img.resize(14, 6));
    EXPECT_FALSE(img.save(dir.filePath("x.png")));
    ASSERT_TRUE(img.convert(Image::kFormatARGB, 0));
    EXPECT_EQ(28u, img.stride());
    ASSERT_TRUE(img.convert(Image::kFormatYUVA, 0));
    EXPECT_EQ(32u, img.stride());
    EXPECT_FALSE(img.save(dir.filePath("y.png")));
    EXPECT_FALSE(img.convert(FourCC("abcd"), 0));
    EXPECT_EQ(Image::kFormatYUVA, img.format());

    // Save and load back an "xrgb" image.
    Image opaque;
    ASSERT_TRUE(opaque.load(Image::kFormatXRGB, 7, 3, 28, px.data()));
    ASSERT_TRUE(opaque.resize(14, 6));
    ASSERT_TRUE(opaque.save(dir.filePath("out.png")));
    Image again;
    ASSERT_TRUE(again.load(dir.filePath("out.png")));
    EXPECT_EQ(14u, again.width());
    EXPECT_EQ(6u, again.height());
    for (size_t i = 0; i < size_t(14 * 6 * 4); ++i)
        if (i % 4 != 3) {
            ASSERT_EQ(opaque.data()[i], again.data()[i]) << i;
        }

    PixelFormat lib = 0;
    EXPECT_TRUE(Image::toVynFormat(Image::kFormatYUVA, lib));
    EXPECT_EQ(kPixelFormat_ay10, lib);
    EXPECT_FALSE(Image::toVynFormat(FourCC("BGRA"), lib));
    EXPECT_EQ(kPixelFormat_ay10, lib);
}

// ---- Damaged and bloated files -------------------------------------------------------------------

namespace {

const char* const kEndsEarly = "the picture could not be read (the file ends before its picture does)";
const char* const kFewerPixels = "the picture could not be read (the file holds fewer pixels than its header says)";

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return QString();
    return f.fileName();
}

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void PutLE(QByteArray& b, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) b.append(char(v >> (8 * i)));
}
void PutBE(QByteArray& b, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) b.append(char(v >> (8 * i)));
}

// A 24-bit bottom-up BMP whose header says w x h and which holds `rows` rows of grey.
QByteArray Bmp(unsigned w, unsigned h, unsigned rows)
{
    const unsigned rowBytes = (w * 24 + 31) / 32 * 4;
    QByteArray b("BM");
    PutLE(b, 54 + uint64_t(rowBytes) * h, 4);
    PutLE(b, 0, 4);
    PutLE(b, 54, 4);
    for (uint64_t v : {40u, w, h}) PutLE(b, v, 4);
    PutLE(b, 1, 2);
    PutLE(b, 24, 2);
    for (int i = 0; i < 6; ++i) PutLE(b, i == 2 || i == 3 ? 2835 : 0, 4);
    b.append(QByteArray(int(rowBytes * rows), char(0x80)));
    return b;
}

// A GIF of w x h pixels of the given palette indices (0-255) with a grey palette, coded as LZW
// literals with a clear code before the table grows past 9-bit codes; its header may say more rows.
QByteArray Gif(unsigned w, unsigned h, const std::vector<uint8_t>& indices, unsigned claimedHeight = 0)
{
    const unsigned said = claimedHeight ? claimedHeight : h;
    QByteArray b("GIF89a");
    PutLE(b, w, 2);
    PutLE(b, said, 2);
    b.append(char(0xF7)).append(char(0)).append(char(0));
    for (int i = 0; i < 256; ++i) b.append(char(i)).append(char(i)).append(char(i));
    b.append(char(0x2C));
    for (unsigned v : {0u, 0u, w, said}) PutLE(b, v, 2);
    b.append(char(0)).append(char(8));
    QByteArray data;
    uint32_t bits = 0;
    int held = 0;
    auto put = [&](unsigned code) {
        bits |= code << held;
        for (held += 9; held >= 8; held -= 8, bits >>= 8) data.append(char(bits & 0xFF));
    };
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i % 250 == 0) put(256);
        put(indices[i]);
    }
    put(257);
    if (held) data.append(char(bits & 0xFF));
    for (int at = 0; at < data.size(); at += 255) {
        const int n = std::min(255, int(data.size()) - at);
        b.append(char(n)).append(data.mid(at, n));
    }
    return b.append(char(0)).append(char(0x3B));
}

// An uncompressed RGB TIFF, its directory first and its one strip after: the header says w x h,
// the strip holds `rows` rows of the given bytes and its length says so.
QByteArray Tiff(unsigned w, unsigned h, unsigned rows, char value)
{
    const struct {
        unsigned tag, type, count, value;
    } entries[] = {{256, 4, 1, w}, {257, 4, 1, h}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 2},
                   {273, 4, 1, 0}, {277, 3, 1, 3}, {278, 4, 1, h}, {279, 4, 1, 3 * w * rows}};
    const unsigned n = sizeof entries / sizeof entries[0];
    const unsigned strip = 8 + 2 + 12 * n + 4;
    QByteArray b("II*\0", 4);
    PutLE(b, 8, 4);
    PutLE(b, n, 2);
    for (const auto& e : entries) {
        PutLE(b, e.tag, 2);
        PutLE(b, e.type, 2);
        PutLE(b, e.count, 4);
        PutLE(b, e.tag == 273 ? strip : e.value, e.type == 3 ? 2 : 4);
        if (e.type == 3) PutLE(b, 0, 2);
    }
    PutLE(b, 0, 4);
    return b.append(QByteArray(int(3 * w * rows), value));
}

// A PNG of w x h zero grey pixels holding `rows` rows, with a text chunk of `textBytes` and
// `palettes` suggested palettes of a MiB each before its data, written piece by piece.
bool WritePng(const QString& path, unsigned w, unsigned h, unsigned rows, qint64 textBytes, int palettes = 0)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    auto chunk = [&](const char* type, const QByteArray& body) {
        QByteArray out;
        PutBE(out, uint64_t(body.size()), 4);
        const QByteArray typed = QByteArray(type, 4) + body;
        out += typed;
        PutBE(out, crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())), 4);
        f.write(out);
    };
    f.write("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    PutBE(ihdr, w, 4);
    PutBE(ihdr, h, 4);
    ihdr.append("\x08\x00\x00\x00\x00", 5);
    chunk("IHDR", ihdr);
    if (textBytes) {
        QByteArray head;
        PutBE(head, uint64_t(textBytes), 4);
        head.append("tEXt", 4);
        f.write(head);
        const QByteArray piece(1 << 20, 'x');
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>("tEXtComment"), 11);
        f.write("Comment");
        f.putChar('\0');
        crc = crc32(crc, reinterpret_cast<const Bytef*>(""), 1);
        for (qint64 left = textBytes - 8; left > 0;) {
            const int n = int(std::min<qint64>(left, piece.size()));
            f.write(piece.constData(), n);
            crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.constData()), uInt(n));
            left -= n;
        }
        QByteArray tail;
        PutBE(tail, crc, 4);
        f.write(tail);
    }
    for (int i = 0; i < palettes; ++i) {
        QByteArray splt = QByteArray("p") + QByteArray::number(i) + QByteArray(1, '\0') + QByteArray(1, char(8));
        splt += QByteArray(6 * 174762, char(i));  // r, g, b, a and a 16-bit frequency per entry
        chunk("sPLT", splt);
    }
    const QByteArray raw(int((w + 1) * rows), '\0');
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray deflated(int(size), '\0');
    compress(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
             uLong(raw.size()));
    deflated.resize(int(size));
    chunk("IDAT", deflated);
    chunk("IEND", QByteArray());
    return f.error() == QFile::NoError;
}

// A JPEG of one flat grey or colour picture (every coefficient zero, 1x1 sampling) with the
// given scans, each coding its blocks in the fewest codes: one bit a block for DC, end-of-band
// runs for AC. So a progressive picture of any size and scan script is small and quick to make.
struct Scan {
    std::vector<int> components;
    int ss, se, ah, al;
};
QByteArray FlatJpeg(unsigned w, unsigned h, int components, const std::vector<Scan>& scans, bool progressive)
{
    QByteArray b("\xFF\xD8", 2);
    auto segment = [&](int marker, const QByteArray& body) {
        b.append(char(0xFF)).append(char(marker));
        PutBE(b, uint64_t(body.size()) + 2, 2);
        b += body;
    };
    segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\1'));
    QByteArray frame;
    frame.append(char(8));
    PutBE(frame, h, 2);
    PutBE(frame, w, 2);
    frame.append(char(components));
    for (int c = 0; c < components; ++c) frame.append(char(c + 1)).append(char(0x11)).append(char(0));
    segment(progressive ? 0xC2 : 0xC0, frame);
    // DC: one code of one bit (category 0); AC: the end-of-band runs 0x00 to 0xE0, four bits each.
    QByteArray tables;
    tables.append(char(0x00)).append(char(1)).append(QByteArray(15, '\0')).append(char(0));
    tables.append(char(0x10)).append(QByteArray(3, '\0')).append(char(15)).append(QByteArray(12, '\0'));
    for (int r = 0; r < 15; ++r) tables.append(char(r << 4));
    segment(0xC4, tables);
    const uint64_t blocks = uint64_t((w + 7) / 8) * ((h + 7) / 8);
    for (const Scan& s : scans) {
        QByteArray head;
        head.append(char(s.components.size()));
        for (int c : s.components) head.append(char(c + 1)).append(char(0));
        head.append(char(s.ss)).append(char(s.se)).append(char(s.ah << 4 | s.al));
        segment(0xDA, head);
        QByteArray data;
        uint32_t bits = 0;
        int held = 0;
        auto put = [&](uint32_t value, int count) {
            bits = bits << count | value;
            for (held += count; held >= 8; held -= 8) {
                const char byte = char(bits >> (held - 8));
                data.append(byte);
                if (byte == char(0xFF)) data.append('\0');
            }
            bits &= (1u << held) - 1;
        };
        if (s.ss == 0) {
            data = QByteArray(int(blocks * s.components.size() / 8), '\0');
            held = int(blocks * s.components.size() % 8);
        } else {
            for (uint64_t left = blocks; left;) {
                const uint32_t run = uint32_t(std::min<uint64_t>(left, 32767));
                int r = 0;
                while ((run >> (r + 1)) != 0) ++r;
                put(uint32_t(r), 4);
                if (r) put(run - (1u << r), r);
                left -= run;
            }
        }
        if (held) put((1u << (8 - held)) - 1, 8 - held);
        b += data;
    }
    return b.append("\xFF\xD9", 2);
}

// Progressive scripts: DC, then each AC coefficient alone in 11 steps of successive
// approximation (694 scans); or DC of all components at once and each component's AC in one.
std::vector<Scan> ManyScans()
{
    std::vector<Scan> scans{{{0}, 0, 0, 0, 0}};
    for (int k = 1; k < 64; ++k) {
        scans.push_back({{0}, k, k, 0, 10});
        for (int al = 9; al >= 0; --al) scans.push_back({{0}, k, k, al + 1, al});
    }
    return scans;
}
std::vector<Scan> FewScans(int components)
{
    std::vector<Scan> scans{{{}, 0, 0, 0, 0}};
    for (int c = 0; c < components; ++c) {
        scans[0].components.push_back(c);
        scans.push_back({{c}, 1, 63, 0, 0});
    }
    return scans;
}

// CPU seconds of the process so far.
double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

// A picture of every type that is cut short, or whose header claims more pixels than its data
// holds, is refused with the reason before it is decoded, and the image keeps what it held; the
// whole files (written by ImageMagick, or by hand and read back by ImageMagick) load. The
// toolkit's BMP and GIF readers would fill the missing rows with black and call them read.
TEST(Image, PicturesCutShortOrClaimingMorePixelsThanTheyHoldAreRefusedInEveryType)
{
    if (!HaveTool("convert")) return;
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    ASSERT_TRUE(RunTool("convert", {"-size", "240x160", "xc:", "+noise", "Random", d + "noise.png"}));
    ASSERT_TRUE(RunTool("convert", {d + "noise.png", "-colors", "16", d + "few.png"}));
    struct Made {
        const char* name;
        QStringList args;  // ImageMagick's, from the noise picture (or the 16-colour one)
        const char* endsEarly;  // the refusal of the file cut short (null: not tried)
    };
    const char* const kJpegEnds = "the picture could not be read (Premature end of JPEG file)";
    const Made made[] = {
        {"whole.png", {"-define", "png:compression-level=1"}, kEndsEarly},
        {"baseline.jpg", {"-quality", "90"}, kJpegEnds},
        {"progressive.jpg", {"-quality", "90", "-interlace", "JPEG"}, kJpegEnds},
        {"v5.bmp", {}, kEndsEarly},
        {"bmp3.bmp", {"BMP3:"}, kEndsEarly},
        {"os2.bmp", {"BMP2:"}, kEndsEarly},
        {"palette.bmp", {"few", "-type", "Palette", "BMP3:"}, kEndsEarly},
        {"rle.bmp", {"few", "-type", "Palette", "-compress", "RLE", "BMP3:"}, kEndsEarly},
        {"alpha.bmp", {"-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel"}, kEndsEarly},
        {"rgb565.bmp", {"-define", "bmp:subtype=RGB565"}, kEndsEarly},
        {"mono.bmp", {"-monochrome", "BMP3:"}, kEndsEarly},
        {"picture.gif", {}, kEndsEarly},
        {"few.gif", {"few"}, kEndsEarly},
        {"interlaced.gif", {"few", "-interlace", "GIF"}, kEndsEarly},
        {"interlaced.png", {"-interlace", "PNG"}, kEndsEarly},
        {"plain.tif", {"-compress", "None"}, kEndsEarly},
        {"lzw.tif", {"-compress", "LZW"}, kEndsEarly},
        {"tiles.tif", {"-compress", "Zip", "-define", "tiff:tile-geometry=64x64"}, kEndsEarly},
        {"planes.tif", {"-compress", "None", "-interlace", "Plane"}, kEndsEarly},
        {"deep.tif", {"-depth", "16", "-compress", "None"}, kEndsEarly},
        {"big.tif", {"-compress", "None", "TIFF64:"}, kEndsEarly},
        {"picture.tga", {"-compress", "None"}, kEndsEarly},
        {"frames.gif", {"few", "-delay", "10", "few.png"}, nullptr},  // a whole first frame loads
    };
    std::vector<std::pair<QString, const char*>> refused;  // file, reason
    for (const Made& m : made) {
        SCOPED_TRACE(m.name);
        QStringList args = m.args;
        const QString source = !args.isEmpty() && args.front() == "few" ? d + "few.png" : d + "noise.png";
        if (!args.isEmpty() && args.front() == "few") args.pop_front();
        QString out = d + m.name;
        if (!args.isEmpty() && args.back().endsWith(':')) out = args.takeLast() + out;
        if (!args.isEmpty() && args.back().endsWith(".png")) args.back() = d + args.back();
        ASSERT_TRUE(RunTool("convert", QStringList{source} + args + QStringList{out}));
        Image whole;
        ASSERT_TRUE(whole.load(d + m.name)) << whole.error().toStdString();
        EXPECT_EQ(whole.width(), 240u);
        if (!m.endsEarly) continue;
        const QByteArray bytes = ReadBytes(d + m.name);
        for (int part : {2, 3, 5, 9}) {
            const QString name = QStringLiteral("cut%1_").arg(part) + m.name;
            refused.emplace_back(WriteFile(dir, name, bytes.left(bytes.size() * (part - 1) / part)), m.endsEarly);
        }
    }
    // The ones of the report: a 1920 x 1080 noise BMP cut in the middle; a 21 KB BMP that claims
    // 7000 x 7000 and holds one row.
    ASSERT_TRUE(RunTool("convert", {"-size", "1920x1080", "xc:", "+noise", "Random", d + "v.bmp"}));
    refused.emplace_back(WriteFile(dir, "cut.bmp", ReadBytes(d + "v.bmp").left(3110469)), kEndsEarly);
    refused.emplace_back(WriteFile(dir, "claims.bmp", Bmp(7000, 7000, 1)), kEndsEarly);
    // Headers claiming rows their (otherwise whole) data lacks.
    std::vector<uint8_t> indices(60 * 40);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t(i * 7);
    const QString gif = WriteFile(dir, "hand.gif", Gif(60, 40, indices));
    const QString tiff = WriteFile(dir, "hand.tif", Tiff(60, 40, 40, char(0x50)));
    ASSERT_TRUE(WritePng(d + "hand.png", 60, 40, 40, 0));
    for (const QString& hand : {gif, tiff, d + "hand.png"}) {
        SCOPED_TRACE(hand.toStdString());
        const QImage reference = ImageMagickPixels(hand);
        ASSERT_EQ(reference.size(), QSize(60, 40));
        Image img;
        ASSERT_TRUE(img.load(hand)) << img.error().toStdString();
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                ASSERT_EQ(reinterpret_cast<const QRgb*>(img.data() + y * img.stride())[x] | 0xFF000000u,
                          reference.pixel(x, y))
                    << x << "," << y;
    }
    refused.emplace_back(WriteFile(dir, "claims.gif", Gif(60, 40, indices, 80)), kFewerPixels);
    refused.emplace_back(WriteFile(dir, "claims.tif", Tiff(60, 80, 40, char(0x50))), kFewerPixels);
    refused.emplace_back(WriteFile(dir, "cut.tif", Tiff(60, 80, 80, char(0x50)).chopped(500)), kEndsEarly);
    ASSERT_TRUE(WritePng(d + "claims.png", 60, 80, 40, 0));
    refused.emplace_back(d + "claims.png", kFewerPixels);
    std::vector<unsigned char> tga = Tga(2, 30, 20, 24, 0);
    tga[14] = 40;
    refused.emplace_back(WriteFile(dir, "claims.tga", QByteArray(reinterpret_cast<const char*>(tga.data()),
                                                                 int(tga.size()))),
                         kEndsEarly);

    Image img;
    ASSERT_TRUE(img.load(Image::kFormatXRGB, 2, 1, 8, reinterpret_cast<const unsigned char*>("\1\2\3\4\5\6\7\10")));
    for (const auto& r : refused) {
        SCOPED_TRACE(r.first.toStdString());
        ASSERT_FALSE(r.first.isEmpty());
        const qint64 base = RssKiB();
        ASSERT_TRUE(ResetPeakRss());
        for (unsigned box : {0u, 1920u}) {
            EXPECT_FALSE(img.load(r.first, box, box * 9 / 16));
            EXPECT_EQ(img.error().toStdString(), r.second);
            ASSERT_EQ(img.width(), 2u) << "the loaded picture stays";
            EXPECT_EQ(0, std::memcmp(img.data(), "\1\2\3\4\5\6\7\10", 8));
        }
        if (kMeasuresMemory) EXPECT_LT(PeakRssKiB() - base, 24 * 1024) << "KiB more at the peak";
        EXPECT_EQ(Image::loadBudgetHeld(), 0u);
    }
}

namespace {

// The top-down twin of an uncompressed bottom-up BMP: the rows in the other order under a
// negative height. Empty if the file is no such BMP.
QByteArray TopDown(const QByteArray& bmp)
{
    auto le = [&](int at, int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint32_t(uint8_t(bmp[at + i])) << (8 * i);
        return v;
    };
    if (bmp.size() < 54 || !bmp.startsWith("BM") || le(14, 4) < 40) return {};
    const uint32_t offset = le(10, 4), width = le(18, 4), height = le(22, 4), bits = le(28, 2);
    const uint32_t compression = le(30, 4);
    if (int32_t(height) <= 0 || (compression != 0 && compression != 3)) return {};
    const int rowBytes = int((width * bits + 31) / 32 * 4);
    if (offset + qint64(rowBytes) * height > bmp.size()) return {};
    QByteArray out = bmp.left(int(offset));
    const int32_t up = -int32_t(height);
    for (int i = 0; i < 4; ++i) out[22 + i] = char(uint32_t(up) >> (8 * i));
    for (uint32_t y = height; y-- > 0;) out.append(bmp.mid(int(offset + uint64_t(y) * rowBytes), rowBytes));
    return out + bmp.mid(int(offset + uint64_t(height) * rowBytes));
}

}  // namespace

// A BMP whose rows are stored top first (a negative height) loads the right way up at its true
// size, every bit depth and header as its bottom-up twin does and as ImageMagick reads it; cut
// short, or claiming more rows than it holds, it is refused like the bottom-up one.
TEST(Image, TopDownBmpsLoadAsTheirBottomUpTwins)
{
    if (!HaveTool("convert")) return;
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    // An odd width, so that every depth pads its rows.
    ASSERT_TRUE(RunTool("convert", {"-size", "237x160", "xc:", "+noise", "Random", d + "noise.png"}));
    const QStringList half{"-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel"};
    const struct {
        const char* name;
        QStringList args;  // ImageMagick's, from the noise picture
        unsigned bits, compression, headerBytes;
    } made[] = {
        {"mono.bmp", {"-monochrome", "BMP3:"}, 1, 0, 40},
        {"sixteen.bmp", {"-colors", "16", "-type", "Palette", "-compress", "None", "BMP3:"}, 4, 0, 40},
        {"palette.bmp", {"-colors", "200", "-type", "Palette", "-compress", "None", "BMP3:"}, 8, 0, 40},
        {"rgb565.bmp", {"-define", "bmp:subtype=RGB565"}, 16, 3, 124},
        {"rgb.bmp", {"BMP3:"}, 24, 0, 40},
        {"v5.bmp", {}, 24, 0, 124},
        {"rgba.bmp", half + QStringList{"-define", "bmp3:alpha=true", "BMP3:"}, 32, 0, 40},
        {"fields.bmp", half, 32, 3, 124},
        {"opaque.bmp", {"-alpha", "opaque", "-define", "bmp:subtype=ARGB8888"}, 32, 3, 124},
    };
    for (const auto& m : made) {
        SCOPED_TRACE(m.name);
        QStringList args = m.args;
        QString out = d + m.name;
        if (!args.isEmpty() && args.back().endsWith(':')) out = args.takeLast() + out;
        ASSERT_TRUE(RunTool("convert", QStringList{d + "noise.png"} + args + QStringList{out}));
        const QByteArray up = ReadBytes(d + m.name);
        ASSERT_GE(up.size(), 54);
        ASSERT_EQ(uint8_t(up[28]), m.bits);
        ASSERT_EQ(uint8_t(up[30]), m.compression);
        ASSERT_EQ(uint8_t(up[14]), m.headerBytes);
        const QByteArray down = TopDown(up);
        ASSERT_FALSE(down.isEmpty());
        const QString topDown = WriteFile(dir, QStringLiteral("top_") + m.name, down);

        Image twin, img;
        ASSERT_TRUE(twin.load(d + m.name)) << twin.error().toStdString();
        ASSERT_TRUE(img.load(topDown)) << img.error().toStdString();
        ASSERT_EQ(img.width(), 237u);
        ASSERT_EQ(img.height(), 160u);
        EXPECT_EQ(img.format(), twin.format());
        ASSERT_EQ(img.stride(), twin.stride());
        const QImage reference = ImageMagickPixels(topDown);
        ASSERT_EQ(reference.size(), QSize(237, 160));
        for (int y = 0; y < 160; ++y) {
            ASSERT_EQ(0, std::memcmp(img.data() + y * img.stride(), twin.data() + y * twin.stride(), 4 * 237))
                << "row " << y;
            for (int x = 0; x < 237; ++x) {
                const QRgb got = reinterpret_cast<const QRgb*>(img.data() + y * img.stride())[x];
                const QRgb want = reference.pixel(x, y);
                ASSERT_EQ(got | 0xFF000000u, want | 0xFF000000u) << x << "," << y << ": " << std::hex << got << " " << want;
            }
        }
        EXPECT_EQ(Image::loadBudgetHeld(), uint64_t(img.stride()) * 160 + uint64_t(twin.stride()) * 160);

        // Damaged the same ways as a bottom-up one, it is refused the same way.
        QByteArray claims = down;
        const int32_t more = -320;
        for (int i = 0; i < 4; ++i) claims[22 + i] = char(uint32_t(more) >> (8 * i));
        for (const QString& bad : {WriteFile(dir, QStringLiteral("cut_") + m.name, down.left(down.size() * 2 / 3)),
                                   WriteFile(dir, QStringLiteral("claims_") + m.name, claims)}) {
            SCOPED_TRACE(bad.toStdString());
            EXPECT_FALSE(img.load(bad));
            EXPECT_EQ(img.error().toStdString(), kEndsEarly);
            EXPECT_EQ(img.height(), 160u) << "the loaded picture stays";
        }
    }
    EXPECT_EQ(Image::loadBudgetHeld(), 0u);
}

namespace {

// A BMP of the given header size (12 core, 16 and 64 OS/2, 40, 52, 56, 108 V4, 124 V5), bit
// depth and compression (0, 3 colour masks, 6 with alpha), its masks written where that header
// keeps them, holding `stored` (raw pixel values or palette indices, top row first).
struct BmpLayout {
    unsigned header, bits, compression;
    uint32_t masks[4];             // red, green, blue, alpha
    std::vector<uint32_t> palette; // 0xRRGGBB
};
QByteArray LayoutBmp(const BmpLayout& l, unsigned w, unsigned h, const std::vector<uint32_t>& stored, bool topDown)
{
    const unsigned rowBytes = (w * l.bits + 31) / 32 * 4;
    QByteArray rows;
    for (unsigned r = 0; r < h; ++r) {
        const unsigned y = topDown ? r : h - 1 - r;
        QByteArray row(int(rowBytes), '\0');
        for (unsigned x = 0; x < w; ++x) {
            const uint32_t v = stored[y * w + x];
            if (l.bits < 8) {
                row[int(x * l.bits / 8)] = char(uint8_t(row[int(x * l.bits / 8)]) | v << (8 - l.bits - x * l.bits % 8));
            } else {
                for (unsigned c = 0; c < l.bits / 8; ++c) row[int(x * l.bits / 8 + c)] = char(c < 4 ? v >> (8 * c) : 0);
            }
        }
        rows += row;
    }
    QByteArray info;
    PutLE(info, l.header, 4);
    if (l.header == 12) {
        PutLE(info, w, 2), PutLE(info, h, 2);
    } else {
        PutLE(info, w, 4), PutLE(info, topDown ? uint32_t(-int32_t(h)) : h, 4);
    }
    PutLE(info, 1, 2), PutLE(info, l.bits, 2);
    if (l.header >= 40) {
        for (uint64_t v : {uint64_t(l.compression), uint64_t(rows.size()), uint64_t(2835), uint64_t(2835),
                           uint64_t(l.palette.size()), uint64_t(0)})
            PutLE(info, v, 4);
        for (unsigned i = 0; l.header != 64 && i < 4 && info.size() < int(l.header); ++i) PutLE(info, l.masks[i], 4);
        if (l.header >= 108) PutLE(info, 0x73524742, 4);  // sRGB
        info.append(QByteArray(int(l.header) - info.size(), '\0'));
    }
    if (l.header == 40 && l.compression == 3)
        for (int i = 0; i < 3; ++i) PutLE(info, l.masks[i], 4);
    if (l.header == 40 && l.compression == 6)
        for (int i = 0; i < 4; ++i) PutLE(info, l.masks[i], 4);
    for (uint32_t c : l.palette) PutLE(info, c, l.header == 12 ? 3 : 4);
    QByteArray b("BM");
    PutLE(b, 14 + uint64_t(info.size()) + rows.size(), 4);
    PutLE(b, 0, 4);
    PutLE(b, 14 + uint64_t(info.size()), 4);
    return b + info + rows;
}

// A channel of `bits` bits on 0..255: up to 8 bits with its bits repeated below it (as
// ImageMagick and ffmpeg widen 5 and 6 bits), wider ones rounded.
uint32_t FullRange(uint32_t v, unsigned bits)
{
    if (bits > 8) return uint32_t(std::lround(v * 255.0 / double((uint64_t(1) << bits) - 1)));
    uint32_t out = 0;
    for (unsigned filled = 0; filled < 8; filled += bits) out = out << bits | v;
    return out >> ((8 / bits + (8 % bits != 0)) * bits - 8);
}
uint32_t Widened(uint32_t pixel, uint32_t mask, uint32_t absent)
{
    if (!mask) return absent;
    return FullRange((pixel & mask) >> __builtin_ctz(mask), unsigned(__builtin_popcount(mask)));
}

}  // namespace

// BMPs of 16 and 32 bits through colour masks load with every channel widened to its full range
// (a full channel is 255, in colour and alpha alike), whatever the masks and the header that
// carries them, stored bottom-up or top-down, and equal to ImageMagick's reading of the same file
// where ImageMagick reads it exactly (it widens 4 and 10 bits short of the range, reads a 52-byte
// header's alpha mask from past the header and refuses alpha bit fields after a 40-byte header;
// the colours only where the file has no alpha mask).
TEST(Image, MaskedBmpsLoadWithEveryChannelAtItsFullRange)
{
    const bool magick = HaveTool("convert");
    const uint32_t k555[] = {0x7C00, 0x03E0, 0x001F, 0}, k565[] = {0xF800, 0x07E0, 0x001F, 0};
    const uint32_t k4444[] = {0x0F00, 0x00F0, 0x000F, 0xF000}, k1555[] = {0x7C00, 0x03E0, 0x001F, 0x8000};
    const uint32_t k8888[] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, kBgr[] = {0xFF, 0xFF00, 0xFF0000, 0};
    const uint32_t k2101010[] = {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000u};
    const struct {
        const char* name;
        unsigned header, bits, compression;
        const uint32_t* masks;
        bool magickExact;
    } cases[] = {
        {"5-5-5, 40 bytes", 40, 16, 0, k555, true},
        {"5-5-5 fields, 40 bytes", 40, 16, 3, k555, true},
        {"5-5-5, V5 without fields", 124, 16, 0, k555, true},
        {"5-6-5, 40 bytes", 40, 16, 3, k565, true},
        {"5-6-5, 52 bytes", 52, 16, 3, k565, false},
        {"5-6-5, 56 bytes", 56, 16, 3, k565, true},
        {"5-6-5, V4", 108, 16, 3, k565, true},
        {"5-6-5, V5", 124, 16, 3, k565, true},
        {"4-4-4-4, 40 bytes and alpha fields", 40, 16, 6, k4444, false},
        {"4-4-4-4, 56 bytes", 56, 16, 3, k4444, false},
        {"4-4-4-4, V4", 108, 16, 3, k4444, false},
        {"4-4-4-4, V5", 124, 16, 3, k4444, false},
        {"1-5-5-5, V5", 124, 16, 3, k1555, false},
        {"8-8-8-8, 56 bytes", 56, 32, 3, k8888, true},
        {"8-8-8-8, 40 bytes and alpha fields", 40, 32, 6, k8888, false},
        {"8-8-8-8, V5", 124, 32, 3, k8888, true},
        {"B-G-R, 52 bytes", 52, 32, 3, kBgr, false},
        {"B-G-R, V4", 108, 32, 3, kBgr, true},
        {"2-10-10-10, V5", 124, 32, 3, k2101010, false},
    };
    QTemporaryDir dir;
    const unsigned w = 33, h = 6;  // rows of 66 bytes padded to 68 at 16 bits
    for (const auto& c : cases)
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (topDown ? ", top-down" : ", bottom-up"));
            // Row 0 white (every mask's bits set), the others every value of each channel.
            std::vector<uint32_t> stored(w * h);
            const uint32_t all = c.masks[0] | c.masks[1] | c.masks[2] | c.masks[3];
            for (unsigned i = 0; i < w * h; ++i) {
                uint32_t v = i < w ? all : 0;
                for (int m = 0; m < 4 && i >= w; ++m)
                    if (c.masks[m]) {
                        const unsigned shift = unsigned(__builtin_ctz(c.masks[m]));
                        v |= ((i * (2 * m + 3) + i / 7) << shift) & c.masks[m];
                    }
                stored[i] = v;
            }
            BmpLayout layout{c.header, c.bits, c.compression, {c.masks[0], c.masks[1], c.masks[2], c.masks[3]}, {}};
            const QString file =
                WriteFile(dir, QStringLiteral("%1_%2.bmp").arg(&c - cases).arg(topDown), LayoutBmp(layout, w, h, stored, topDown));
            ASSERT_FALSE(file.isEmpty());
            Image img;
            ASSERT_TRUE(img.load(file)) << img.error().toStdString();
            ASSERT_EQ(img.width(), w);
            ASSERT_EQ(img.height(), h);
            EXPECT_EQ(img.format(), c.masks[3] ? Image::kFormatARGB : Image::kFormatXRGB);
            const QImage reference = magick && c.magickExact ? ImageMagickPixels(file) : QImage();
            if (magick && c.magickExact) ASSERT_EQ(reference.size(), QSize(int(w), int(h)));
            for (unsigned y = 0; y < h; ++y)
                for (unsigned x = 0; x < w; ++x) {
                    const uint32_t p = stored[y * w + x];
                    const uint32_t want = Widened(p, c.masks[3], 255) << 24 | Widened(p, c.masks[0], 0) << 16 |
                                          Widened(p, c.masks[1], 0) << 8 | Widened(p, c.masks[2], 0);
                    const uint32_t got = reinterpret_cast<const uint32_t*>(img.data() + y * img.stride())[x];
                    ASSERT_EQ(got, want) << x << "," << y << std::hex << " of " << p;
                    if (y == 0) ASSERT_EQ(got, 0xFFFFFFFFu) << "white";
                    // ImageMagick makes a 32-bit V4 picture without an alpha mask transparent.
                    const uint32_t opaque = c.masks[3] ? 0 : 0xFF000000u;
                    if (!reference.isNull()) ASSERT_EQ(got, uint32_t(reference.pixel(int(x), int(y))) | opaque) << "ImageMagick";
                }
        }
    EXPECT_EQ(Image::loadBudgetHeld(), 0u);
}

// BMPs as ffmpeg writes them (every pixel format its encoder takes: 5-6-5 and 4-4-4 through bit
// fields, 5-5-5 without, 24 and 32 bits, palette, grey and one bit) load as ffmpeg reads them,
// but for 4-bit channels, which ffmpeg widens by a shift (15 is 240) and the loader to the full
// range (15 is 255).
TEST(Image, BmpsWrittenByFfmpegLoadAsFfmpegReadsThem)
{
    if (!HaveTool("ffmpeg") || !HaveTool("convert")) return;
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    ASSERT_TRUE(RunTool("convert", {"-size", "97x61", "xc:", "+noise", "Random", d + "noise.png"}));
    for (const char* format : {"bgra", "bgr24", "rgb565le", "rgb555le", "rgb444le", "pal8", "gray", "monob"}) {
        SCOPED_TRACE(format);
        const QString bmp = d + format + ".bmp", decoded = d + format + ".png";
        ASSERT_TRUE(RunTool("ffmpeg", {"-v", "error", "-i", d + "noise.png", "-pix_fmt", format, bmp}));
        ASSERT_TRUE(RunTool("ffmpeg", {"-v", "error", "-i", bmp, "-pix_fmt", "rgba", decoded}));
        const QImage reference = QImage(decoded).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(reference.size(), QSize(97, 61));
        Image img;
        ASSERT_TRUE(img.load(bmp)) << img.error().toStdString();
        ASSERT_EQ(img.width(), 97u);
        ASSERT_EQ(img.height(), 61u);
        EXPECT_EQ(img.format(), Image::kFormatXRGB);
        const bool nibbles = std::strcmp(format, "rgb444le") == 0;
        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 97; ++x) {
                uint32_t want = uint32_t(reference.pixel(x, y)) | 0xFF000000u;
                if (nibbles) want |= (want >> 4) & 0x0F0F0F;
                ASSERT_EQ(reinterpret_cast<const uint32_t*>(img.data() + y * img.stride())[x], want) << x << "," << y;
            }
    }
}

// Palette and 24-bit BMPs load under every header that may carry them (the core header's
// 3-byte palette entries, OS/2's short header, the 52- and 56-byte ones), 2-bit ones too, and
// as ImageMagick reads the headers it reads.
TEST(Image, BmpsLoadUnderEveryHeader)
{
    const bool magick = HaveTool("convert");
    const std::vector<uint32_t> palette = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080,
                                           0x123456, 0xABCDEF};
    const struct {
        unsigned header, bits;
        bool magickReads;
    } cases[] = {
        {12, 1, true}, {12, 4, true},  {12, 8, true},  {12, 24, true}, {16, 8, false}, {16, 24, false},
        {40, 2, false}, {40, 4, true}, {52, 8, true}, {52, 24, true}, {56, 1, true},  {56, 4, true},
        {56, 8, true}, {56, 24, true}, {64, 8, false}, {64, 24, true}, {108, 2, false},
    };
    QTemporaryDir dir;
    const unsigned w = 13, h = 4;
    for (const auto& c : cases)
        for (bool topDown : {false, true}) {
            if (topDown && c.header <= 16) continue;  // no top-down rows in these headers
            SCOPED_TRACE(std::to_string(c.header) + "-byte header, " + std::to_string(c.bits) + " bits" +
                         (topDown ? ", top-down" : ""));
            BmpLayout layout{c.header, c.bits, 0, {}, {}};
            std::vector<uint32_t> stored(w * h), want(w * h);
            const unsigned entries = c.bits <= 8 ? (c.header <= 16 ? 1u << c.bits : std::min(8u, 1u << c.bits)) : 0;
            for (unsigned i = 0; i < entries; ++i) layout.palette.push_back(palette[i % palette.size()] ^ (i << 8));
            for (unsigned i = 0; i < w * h; ++i) {
                stored[i] = c.bits == 24 ? (i * 0x010307 + 0x405060) & 0xFFFFFF : (i * 5 + i / 3) % entries;
                want[i] = 0xFF000000u | (c.bits == 24 ? stored[i] : layout.palette[stored[i]]);
            }
            const QString file = WriteFile(dir, QStringLiteral("h%1_%2_%3.bmp").arg(c.header).arg(c.bits).arg(topDown),
                                           LayoutBmp(layout, w, h, stored, topDown));
            Image img;
            ASSERT_TRUE(img.load(file)) << img.error().toStdString();
            ASSERT_EQ(img.width(), w);
            ASSERT_EQ(img.height(), h);
            EXPECT_EQ(img.format(), Image::kFormatXRGB);
            const QImage reference = magick && c.magickReads ? ImageMagickPixels(file) : QImage();
            if (magick && c.magickReads) ASSERT_EQ(reference.size(), QSize(int(w), int(h)));
            for (unsigned y = 0; y < h; ++y)
                for (unsigned x = 0; x < w; ++x) {
                    const uint32_t got = reinterpret_cast<const uint32_t*>(img.data() + y * img.stride())[x];
                    ASSERT_EQ(got, want[y * w + x]) << x << "," << y;
                    if (!reference.isNull()) ASSERT_EQ(got, uint32_t(reference.pixel(int(x), int(y)))) << "ImageMagick";
                }
        }
}

// Run-length coded BMPs load with every pixel their runs give: ImageMagick's as ImageMagick and
// the toolkit's reader read it, hand-made ones with literal groups of odd lengths, moves, runs
// past a row's end and an early end code as their codes say (the pixels skipped take palette
// entry 0, where the toolkit leaves them unset).
TEST(Image, RunLengthBmpsLoadAsTheirRunsSay)
{
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    if (HaveTool("convert")) {
        ASSERT_TRUE(RunTool("convert", {"-size", "97x61", "xc:", "+noise", "Random", "-colors", "40", "-type",
                                        "Palette", "-compress", "RLE", "BMP3:" + d + "im_rle8.bmp"}));
        ASSERT_EQ(uint8_t(ReadBytes(d + "im_rle8.bmp")[30]), 1u);
        Image img;
        ASSERT_TRUE(img.load(d + "im_rle8.bmp")) << img.error().toStdString();
        const QImage toolkit = QImage(d + "im_rle8.bmp").convertToFormat(QImage::Format_RGB32);
        const QImage reference = ImageMagickPixels(d + "im_rle8.bmp");
        ASSERT_EQ(reference.size(), QSize(97, 61));
        ASSERT_EQ(toolkit.size(), QSize(97, 61));
        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 97; ++x) {
                const uint32_t got = reinterpret_cast<const uint32_t*>(img.data() + y * img.stride())[x];
                ASSERT_EQ(got, uint32_t(reference.pixel(x, y))) << x << "," << y;
                ASSERT_EQ(got, uint32_t(toolkit.pixel(x, y))) << x << "," << y;
            }
    }
    BmpLayout layout{40, 8, 1, {}, {}};
    for (unsigned i = 0; i < 16; ++i) layout.palette.push_back(0x0F1E2Du * (i + 1));
    const struct {
        unsigned bits, w, h;
        std::vector<uint8_t> codes;  // rows bottom first
        std::vector<const char*> indices;  // rows top first
    } cases[] = {
        // A run, a literal group of 3 and a row end; a move up and along; a run past the row's end
        // and a row end; the end code before the last row.
        {8, 6, 4, {2, 5, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 1, 9, 7, 0, 0, 0, 1}, {"000000", "007777", "000000", "551230"}},
        {4, 7, 3, {5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 2, 1, 1, 3, 0xAB, 0, 1}, {"0ABA000", "0000000", "1212134"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + "-bit runs");
        layout.bits = c.bits;
        layout.compression = c.bits == 8 ? 1 : 2;
        QByteArray b = LayoutBmp(layout, c.w, c.h, std::vector<uint32_t>(c.w * c.h), false).left(14 + 40 + 64);
        b.append(reinterpret_cast<const char*>(c.codes.data()), int(c.codes.size()));
        Image img;
        ASSERT_TRUE(img.load(WriteFile(dir, QStringLiteral("rle%1.bmp").arg(c.bits), b))) << img.error().toStdString();
        for (unsigned y = 0; y < c.h; ++y)
            for (unsigned x = 0; x < c.w; ++x) {
                const unsigned index = unsigned(std::stoul(std::string(1, c.indices[y][x]), nullptr, 16));
                ASSERT_EQ(reinterpret_cast<const uint32_t*>(img.data() + y * img.stride())[x],
                          0xFF000000u | layout.palette[index])
                    << x << "," << y;
            }
    }
}

// A BMP of a kind the decoder does not read is refused with a reason that names it; a damaged
// header or colour masks say so.
TEST(Image, BmpsNotReadAreRefusedWithTheirReason)
{
    const std::vector<uint32_t> four(4, 0);
    auto made = [&](unsigned header, unsigned bits, unsigned compression, std::vector<uint32_t> masks = {0, 0, 0, 0}) {
        return LayoutBmp({header, bits, compression, {masks[0], masks[1], masks[2], masks[3]}, {}}, 2, 2, four, false);
    };
    QByteArray twenty = made(40, 24, 0);
    twenty[14] = 20;
    QByteArray planes = made(40, 24, 0);
    planes[26] = 3;
    const struct {
        const char* name;
        QByteArray bytes;
        const char* error;
    } cases[] = {
        {"64 bits", made(40, 64, 0), "BMP pictures of 64 bits a pixel are not read"},
        {"JPEG", made(40, 24, 4), "BMP pictures holding a JPEG are not read"},
        {"PNG", made(124, 32, 5), "BMP pictures holding a PNG are not read"},
        {"CMYK", made(40, 32, 11), "CMYK BMP pictures are not read"},
        {"method 9", made(108, 24, 9), "BMP pictures compressed by method 9 are not read"},
        {"OS/2 Huffman", made(64, 1, 3), "OS/2 BMP pictures compressed with Huffman coding are not read"},
        {"OS/2 24-bit runs", made(64, 24, 4), "OS/2 BMP pictures compressed as 24-bit runs are not read"},
        {"a 20-byte header", twenty, "BMP pictures with a header of 20 bytes are not read"},
        {"scattered mask", made(40, 16, 3, {0x7C00, 0x0505, 0x001F, 0}),
         "the picture could not be read (its colour masks are damaged)"},
        {"no masks", made(124, 32, 3), "the picture could not be read (its colour masks are damaged)"},
        {"3 planes", planes, "the picture could not be read (its header is damaged)"},
        {"8-bit runs of 24 bits", made(40, 24, 1), "the picture could not be read (its header is damaged)"},
    };
    QTemporaryDir dir;
    Image img;
    ASSERT_TRUE(img.load(Image::kFormatXRGB, 2, 1, 8, reinterpret_cast<const unsigned char*>("\1\2\3\4\5\6\7\10")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(img.load(WriteFile(dir, QString::fromLatin1(c.name).replace('/', '_') + ".bmp", c.bytes)));
        EXPECT_EQ(img.error().toStdString(), c.error);
        EXPECT_EQ(img.width(), 2u) << "the loaded picture stays";
    }
    EXPECT_EQ(Image::loadBudgetHeld(), 0u);
}

// A progressive JPEG's coefficients, held whole at any scaled size, count toward the load
// budget before it is decoded; one with more scans than any encoder writes is refused at once.
// Each case takes a fraction of a second of CPU (the report's files took seconds to minutes).
TEST(Image, ProgressiveJpegsCountTheirWorkingMemoryAndScans)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        unsigned w, h;
        int components;
        std::vector<Scan> scans;
        const char* error;   // empty: loads, at the size below
        unsigned loadedWidth;
        qint64 peakMiB;      // at most, above the RSS before the load
    };
    const Case cases[] = {
        {"manyScans.jpg", 4096, 4096, 1, ManyScans(),
         "the JPEG has more than 256 scans, more than any encoder writes", 0, 16},
        {"largeManyScans.jpg", 16384, 16384, 1, ManyScans(),
         "the JPEG has more than 256 scans, more than any encoder writes", 0, 16},
        {"colour16k.jpg", 16384, 16384, 3, FewScans(3),
         "decoding the 16384x16384 JPEG takes 1584 MiB, more than the 640 MiB a picture may take", 0, 16},
        // 128 MiB of coefficients: decoded at a quarter (an eighth is short of 1080 rows).
        {"grey8k.jpg", 8192, 8192, 1, FewScans(1), "", 2048, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteFile(dir, c.name, FlatJpeg(c.w, c.h, c.components, c.scans, true));
        ASSERT_FALSE(path.isEmpty());
        const qint64 base = RssKiB();
        ASSERT_TRUE(ResetPeakRss());
        const double cpu = CpuSeconds();
        Image img;
        const bool loaded = img.load(path, 1920, 1080);
        const double used = CpuSeconds() - cpu;
        std::printf("%s (%lld KB): %.3f s of CPU, %lld KiB more at the peak\n", c.name,
                    static_cast<long long>(QFileInfo(path).size() / 1000), used,
                    static_cast<long long>(PeakRssKiB() - base));
        if (*c.error) {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(img.error().toStdString(), c.error);
            EXPECT_LT(used, 1.0);
        } else {
            ASSERT_TRUE(loaded) << img.error().toStdString();
            EXPECT_EQ(img.width(), c.loadedWidth);
            EXPECT_EQ(img.data()[0], 128) << "flat grey";
        }
        if (kMeasuresMemory) EXPECT_LT(PeakRssKiB() - base, c.peakMiB * 1024) << "KiB more at the peak";
    }
    // The writer's small pictures read whole by libjpeg's own decoder.
    if (HaveTool("djpeg")) {
        for (int components : {1, 3}) {
            const QString small = WriteFile(dir, "small.jpg",
                                            FlatJpeg(100, 60, components, components == 1 ? ManyScans() : FewScans(3), true));
            EXPECT_TRUE(RunTool("djpeg", {"-outfile", dir.filePath("small.pnm"), small})) << components;
        }
    }
}

// A PNG's text chunks never reach the toolkit's reader, which would hold each whole several
// times over (a 64 x 64 picture with 100 MB of text peaked at +600 MB), nor do ancillary chunks
// past a few megabytes (the reader keeps suggested palettes): the picture loads within a few
// megabytes.
TEST(Image, PngTextChunksAreSkippedUnread)
{
    QTemporaryDir dir;
    for (const bool palettes : {false, true}) {
        SCOPED_TRACE(palettes ? "palettes" : "text");
        const QString path = dir.filePath("text.png");
        ASSERT_TRUE(WritePng(path, 64, 64, 64, palettes ? 0 : 100 * 1000 * 1000, palettes ? 60 : 0));
        const qint64 base = RssKiB();
        ASSERT_TRUE(ResetPeakRss());
        const double cpu = CpuSeconds();
        Image img;
        ASSERT_TRUE(img.load(path)) << img.error().toStdString();
        const double used = CpuSeconds() - cpu;
        const qint64 peak = PeakRssKiB() - base;
        std::printf("64x64 PNG with %s: %.3f s of CPU, %lld KiB more at the peak\n",
                    palettes ? "60 MiB of palettes" : "100 MB of text", used, static_cast<long long>(peak));
        EXPECT_EQ(img.width(), 64u);
        EXPECT_EQ(img.data()[0], 0);
        if (kMeasuresMemory) EXPECT_LT(peak, 12 * 1024) << "KiB more at the peak";
        EXPECT_LT(used, 1.0);
    }
}
