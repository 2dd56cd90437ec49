// APIFrame: image files into "yuva" frames, frames into QImages and still image files, and the
// checks on still files. Still files are checked with pngcheck and read back with ImageMagick.
#include "APIFrame.h"
#include "FakeInterfaces.h"
#include "OutsideTool.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

#include <zlib.h>
#include "SavedPicture.h"

namespace {

// Takes literals only: the array of five is four characters and the closing zero, so a code of
// another length does not compile.
constexpr uint32_t FCC(const char (&s)[5]) { return VynFourCC(s); }
// The run-time counterpart of FCC for codes kept in tables as strings; s must have at least four
// characters. The first one lands in the top byte, so "10p5" gives 0x31307035. Going through
// uint8_t keeps a character above 0x7f from spreading its sign over the higher bytes.
uint32_t fcc(const char* s)
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

// A library frame over its own bytes, rows packed.
class TestFrame : public IVynSwitcherFrame {
public:
    // A rowBytes of 0 means packed rows: a "2vuy" frame 4 pixels wide gets 8 bytes a row, the
    // other formats 16. Another value makes padded rows, which some tests need. The bytes start as
    // zero.
    TestFrame(uint32_t format, uint32_t width, uint32_t height, uint32_t rowBytes = 0)
        : mFormat(format), mWidth(width), mHeight(height)
    {
        mRowBytes = rowBytes ? rowBytes : width * bytesPerPixel(format);
        mBytes.assign(size_t(mRowBytes) * height, 0);
    }
    static uint32_t bytesPerPixel(uint32_t format) { return format == FCC("2vuy") ? 2 : 4; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++mRefs); }
    // The count is kept in a local because the member is gone once the frame has deleted itself.
    ULONG STDMETHODCALLTYPE Release() override
    {
        const int r = --mRefs;
        if (r == 0)
            delete this;
        return ULONG(r);
    }
    uint32_t STDMETHODCALLTYPE GetWidth() override { return mWidth; }
    uint32_t STDMETHODCALLTYPE GetHeight() override { return mHeight; }
    uint32_t STDMETHODCALLTYPE GetRowBytes() override { return mRowBytes; }
    uint32_t STDMETHODCALLTYPE GetPixelFormat() override { return mFormat; }
    // Hands out a pointer into the frame's own storage, without a copy. It stays valid only as
    // long as somebody holds a reference.
    HRESULT STDMETHODCALLTYPE GetBytes(void** buffer) override
    {
        if (!buffer)
            return E_POINTER;
        *buffer = mBytes.data();
        return S_OK;
    }
    uint8_t* bytes() { return mBytes.data(); }
    int refs() const { return mRefs.load(); }

private:
    // Private, so a frame can only be made with new and ended by its last Release; one on the
    // stack would not compile.
    ~TestFrame() override = default;
    uint32_t mFormat, mWidth, mHeight, mRowBytes;
    std::vector<uint8_t> mBytes;
    // Starts at 1 for whoever created the frame. That reference must be given back with Release or
    // handed to a COMPtr through adopt.
    std::atomic<int> mRefs{1};
};

// The media pool makes real frames; everything else is the generated double.
class TestPool : public Fake_IVynSwitcherMediaPool {
public:
    HRESULT STDMETHODCALLTYPE CreateFrame(uint32_t format, uint32_t width, uint32_t height,
                                          IVynSwitcherFrame** out) override
    {
        // Recorded ahead of both failure exits, so a refused request counts as a call too. A count
        // of 0 therefore means that no frame was asked for.
        call("CreateFrame", format, width, height);
        if (!out)
            return E_POINTER;
        if (failCreate)
            return E_OUTOFMEMORY;
        *out = new TestFrame(format, width, height);
        return S_OK;
    }
    // When set, CreateFrame fails as if memory had run out and leaves the out pointer untouched.
    bool failCreate = false;
};

// A switcher in `mode` that gives its media pool.
struct TestSwitcher {
    // With withPool false the switcher is given no answer for the media pool interface, which is
    // how the tests get a switcher that works but cannot make frames.
    explicit TestSwitcher(uint32_t mode = FCC("10p5"), bool withPool = true)
    {
        setMode(mode);
        if (withPool)
            switcher.answerQuery(IID_IVynSwitcherMediaPool, &pool);
    }
    void setMode(uint32_t mode) { switcher.stub("GetVideoMode", S_OK, {QVariant::fromValue(mode)}); }
    IVynSwitcher* get() { return &switcher; }
    // Declared before the switcher, which keeps a pointer to it, so the pool is destroyed after
    // its user.
    TestPool pool;
    Fake_IVynSwitcher switcher;
};

// The steps of 17 wrap at 256 and give sixteen different bytes for any seed: seed 1 runs 1, 18, 35
// and ends with 1 + 255, which is 0. Seed 0 is therefore not the zero hash either.
VynSwitcherHash makeHash(uint8_t seed)
{
    VynSwitcherHash h;
    for (int i = 0; i < 16; ++i)
        h.data[i] = uint8_t(seed + i * 17);
    return h;
}

// A 320 x 180 picture: left half opaque orange, right half half-transparent teal.
QImage testPicture(bool withAlpha)
{
    // The size is 16:9, so the picture fills the HD modes and leaves bars in the 4:3 ones. Each
    // half is one flat colour, so scaling can change pixels only near the borders.
    QImage image(320, 180, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, x < 160 ? qRgba(230, 120, 20, 255) : qRgba(20, 160, 150, withAlpha ? 128 : 255));
    return image;
}

// An uncompressed, top-left-origin 32-bit TGA.
QByteArray tgaBytes(const QImage& picture)
{
    // Starting from zeros leaves the id field and the colour map empty, so the pixels follow
    // directly after the 18 header bytes.
    QByteArray out(18, 0);
    // Type 2 is true colour without compression.
    out[2] = 2;
    // Width and height are stored low byte first: 320 is 0x140 and becomes 0x40, 0x01.
    out[12] = char(picture.width() & 0xff);
    out[13] = char(picture.width() >> 8);
    out[14] = char(picture.height() & 0xff);
    out[15] = char(picture.height() >> 8);
    out[16] = 32;
    out[17] = char(0x28); // 8 alpha bits, top-left origin
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            // TGA keeps its pixels as blue, green, red, alpha.
            out.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p))).append(char(qAlpha(p)));
        }
    return out;
}

// True only when the file opened and took every byte. Truncating matters because some tests write
// one path again and again, and the tail of a longer file would otherwise remain. Folders are not
// created.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as an empty array, so a comparison with expected content
// fails instead of crashing.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a program with arguments; its standard output, or a null array and a failure of the test
// saying how the run ended when it failed.
QByteArray run(const QString& program, const QStringList& args, QString* errors = nullptr)
{
    const outsidetool::Result r = outsidetool::run(program, args, outsidetool::within(20000));
    if (!r) {
        ADD_FAILURE() << r.why;
        if (errors)
            *errors = QString::fromStdString(r.why);
        return QByteArray();
    }
    const QByteArray out = r.out;
    // A successful run that printed nothing gives an empty array that is not null, so callers can
    // take isNull as failure and nothing else.
    return out.isNull() ? QByteArray("") : out;
}

// ---- PNG chunk surgery ----------------------------------------------------------------------

struct Chunk {
    QByteArray type;
    QByteArray data;
};

// Needs four readable bytes at p. They are read as unsigned, since a plain char above 0x7f could
// be negative and spoil the higher bytes of the sum.
uint32_t be32(const char* p)
{
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    return uint32_t(u[0]) << 24 | uint32_t(u[1]) << 16 | uint32_t(u[2]) << 8 | u[3];
}
void putBe32(QByteArray& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out.append(char(v >> (8 * i)));
}

// Splits a PNG into its chunks, starting behind the 8 signature bytes without looking at them.
// Every chunk is 4 bytes of length, 4 of type, the data and 4 of CRC, so 12 more than its data.
// The CRC is neither checked nor kept, and a chunk cut off by the end of the file is left out.
std::vector<Chunk> chunksOf(const QByteArray& png)
{
    std::vector<Chunk> chunks;
    int at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length = be32(png.constData() + at);
        // Added up in 64 bits, because a length near the 32-bit limit would wrap round and pass.
        // Once the test holds, the length also fits the int used below.
        if (uint64_t(at) + 12 + length > uint64_t(png.size()))
            break;
        chunks.push_back({png.mid(at + 4, 4), png.mid(at + 8, int(length))});
        at += 12 + int(length);
    }
    return chunks;
}

// The reverse of chunksOf. Lengths and CRCs are computed anew, so an edited chunk is still well
// formed and a reader can object only to its content.
QByteArray pngOf(const std::vector<Chunk>& chunks)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    for (const Chunk& c : chunks) {
        // The length counts the data alone, while the CRC covers type and data.
        putBe32(out, uint32_t(c.data.size()));
        const QByteArray body = c.type + c.data;
        out += body;
        putBe32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    }
    return out;
}

QStringList typesOf(const std::vector<Chunk>& chunks)
{
    QStringList types;
    for (const Chunk& c : chunks)
        types << QString::fromLatin1(c.type);
    return types;
}

// Gives the first match or -1. The comparison is exact in case, so "ixOr" does not match "ixOR".
// Callers check the result before using it as a subscript.
int indexOf(const std::vector<Chunk>& chunks, const char* type)
{
    for (size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].type == type)
            return int(i);
    return -1;
}

// 2021-03-04 12:00:00.999 UTC.
constexpr int64_t kNoonSeconds = 1614859200;
// The clock counts in milliseconds. The extra 999 tell dropping from rounding: a save that rounded
// would be stamped 12:00:01.
int64_t noonClock() { return kNoonSeconds * 1000 + 999; }

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(dir.isValid());
        // The save clock belongs to the class and not to one frame, so it reaches every frame of
        // the test and has to be taken back in TearDown, or later tests would save with it.
        APIFrame::setSaveClock(noonClock);
    }
    void TearDown() override { APIFrame::setSaveClock(nullptr); }
    QString path(const QString& name) const { return dir.filePath(name); }

    // A 1920 x 1080 still made from the test picture.
    APIFrame stillFrame(TestSwitcher& sw, VynSwitcherHash hash)
    {
        // Loading through fromFile is what yields a "yuva" frame in the size of the video mode. It
        // leaves the hash at zero, so the result wraps the same library frame once more, this time
        // with the wanted hash.
        APIFrame loaded(sw.get());
        const QString file = path("source.png");
        testPicture(true).save(file);
        EXPECT_TRUE(loaded.fromFile(file));
        return APIFrame(sw.get(), loaded.frame().get(), hash);
    }

    // Lives as long as one test and removes its files at the end, so tests may use the same file
    // names.
    QTemporaryDir dir;
};

// ---- fromFile and toImage -------------------------------------------------------------------

TEST_F(FrameTest, FromFileFillsTheVideoModeInTheStillFormat)
{
    struct Case {
        const char* mode;
        uint32_t width, height;
        bool letterboxed; // 16:9 picture in a 4:3 raster: bars above and below
    };
    // The codes are strings because they also label the trace; fcc turns them into the switcher's
    // mode.
    const Case modes[] = {
        {"ntsc", 720, 486, true},
        {"pall", 720, 576, true},
        {"72p0", 1280, 720, false},
        {"10i0", 1920, 1080, false},
        {"4H25", 3840, 2160, false},
    };
    struct File {
        const char* name;
        bool alpha;     // the right half keeps its alpha of 128
        int tolerance;  // per colour component, after the round trip through 10-bit YUV
    };
    // JPEG has no alpha and is lossy, hence the opaque picture and the wider tolerance for it.
    const File files[] = {{"png", true, 3}, {"jpg", false, 12}, {"tga", true, 3}};

    for (const File& f : files) {
        const QString file = path(QString("picture.") + f.name);
        const QImage picture = testPicture(f.alpha);
        if (QString(f.name) == "tga")
            ASSERT_TRUE(writeFile(file, tgaBytes(picture)));
        else
            ASSERT_TRUE(testsupport::savedPicture(picture, file, nullptr, 95));
        for (const Case& c : modes) {
            SCOPED_TRACE(std::string(f.name) + " at " + c.mode);
            TestSwitcher sw(fcc(c.mode));
            // Starts with a hash other than zero, so the zero hash expected after loading shows
            // that fromFile cleared it.
            APIFrame frame(sw.get(), nullptr, makeHash(1));
            ASSERT_TRUE(frame.fromFile(file));
            COMPtr<IVynSwitcherFrame> made = frame.frame();
            ASSERT_TRUE(made);
            EXPECT_EQ(made->GetPixelFormat(), FCC("yuva"));
            EXPECT_EQ(made->GetWidth(), c.width);
            EXPECT_EQ(made->GetHeight(), c.height);
            EXPECT_EQ(made->GetRowBytes(), c.width * 4);
            EXPECT_TRUE(frame.hash().isZero()) << "the old hash would be stamped on new pixels";

            const QImage image = frame.toImage();
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), QSize(int(c.width), int(c.height)));
            // The samples sit at a quarter and three quarters of the width, halfway down: (480,
            // 540) and (1440, 540) in 1920 x 1080. That is far from the colour border in the
            // middle and from any bars.
            const int cy = int(c.height) / 2;
            const QRgb left = image.pixel(int(c.width) / 4, cy);
            const QRgb right = image.pixel(int(c.width) * 3 / 4, cy);
            EXPECT_NEAR(qRed(left), 230, f.tolerance);
            EXPECT_NEAR(qGreen(left), 120, f.tolerance);
            EXPECT_NEAR(qBlue(left), 20, f.tolerance);
            EXPECT_GE(qAlpha(left), 254); // the still format's opaque level
            EXPECT_NEAR(qRed(right), 20, f.tolerance);
            EXPECT_NEAR(qGreen(right), 160, f.tolerance);
            EXPECT_NEAR(qBlue(right), 150, f.tolerance);
            EXPECT_NEAR(qAlpha(right), f.alpha ? 128 : 255, 2);
            if (c.letterboxed) {
                const QRgb bar = image.pixel(int(c.width) / 4, 2);
                EXPECT_LE(qRed(bar) + qGreen(bar) + qBlue(bar), 3);
            }
        }
    }
}

TEST_F(FrameTest, FromFileFailuresLeaveNoFrame)
{
    const QString png = path("ok.png");
    ASSERT_TRUE(testsupport::savedPicture(testPicture(false), png));
    // Half of a valid file keeps the signature and the header but loses the end of the image data,
    // so the reader fails after a good start. The text file fails at once, whatever its name says.
    QByteArray truncated = readFile(png);
    truncated.truncate(truncated.size() / 2);
    ASSERT_TRUE(writeFile(path("truncated.png"), truncated));
    ASSERT_TRUE(writeFile(path("text.png"), "not a picture at all"));

    {
        APIFrame noSwitcher(nullptr);
        EXPECT_FALSE(noSwitcher.fromFile(png));
    }
    {
        TestSwitcher sw;
        // Without a video mode there is no size to scale the picture to.
        sw.switcher.stub("GetVideoMode", E_FAIL);
        APIFrame f(sw.get());
        EXPECT_FALSE(f.fromFile(png));
    }
    {
        TestSwitcher sw(FCC("10p5"), false);
        APIFrame f(sw.get());
        EXPECT_FALSE(f.fromFile(png)) << "no media pool to make the frame";
        EXPECT_FALSE(f.frame());
    }
    {
        TestSwitcher sw;
        sw.pool.failCreate = true;
        APIFrame f(sw.get());
        EXPECT_FALSE(f.fromFile(png));
    }
    for (const char* name : {"missing.png", "truncated.png", "text.png"}) {
        SCOPED_TRACE(name);
        TestSwitcher sw;
        APIFrame f(sw.get());
        EXPECT_FALSE(f.fromFile(path(name)));
        EXPECT_FALSE(f.frame());
        // The picture is read before the pool is asked for a frame, so a bad file costs no library
        // frame.
        EXPECT_EQ(sw.pool.callCount("CreateFrame"), 0u);
    }
}

TEST_F(FrameTest, ToImageConvertsStillAndEightBitFramesOnly)
{
    TestSwitcher sw(FCC("pall")); // Rec.601

    // 2vuy: Cb Y0 Cr Y1; studio white and black give opaque white and black.
    TestFrame* yuv = new TestFrame(FCC("2vuy"), 4, 2);
    // Chroma 128 is neutral, and 235 and 16 are the studio levels of white and black. Each group
    // of four bytes covers two pixels, so pixels 0 and 1 are white, 2 and 3 black, and a row takes
    // 8 bytes.
    const uint8_t pairs[] = {128, 235, 128, 235, 128, 16, 128, 16};
    for (int row = 0; row < 2; ++row)
        std::memcpy(yuv->bytes() + row * 8, pairs, 8);
    APIFrame fromYuv(sw.get(), yuv);
    // The wrapper holds a reference of its own, so giving back the creator's leaves it the sole
    // owner. The tests below hand over their frames the same way.
    yuv->Release();
    const QImage image = fromYuv.toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(0, 1), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(3, 0), qRgb(0, 0, 0));

    struct Null {
        const char* why;
        uint32_t format;
        uint32_t rowBytes;
        bool switcher;
        bool modeFails;
    };
    // The first two formats can be saved to a file but not shown as an image. The padded rows are
    // 24 bytes instead of 16 and 12 instead of 8; such frames are refused, since reading them as
    // packed would shift every row after the first.
    const Null nulls[] = {
        {"argb frame", FCC("argb"), 0, true, false},
        {"xrgb frame", FCC("xrgb"), 0, true, false},
        {"yuva rows padded", FCC("yuva"), 4 * 4 + 8, true, false},
        {"2vuy rows padded", FCC("2vuy"), 4 * 2 + 4, true, false},
        {"no switcher", FCC("yuva"), 0, false, false},
        {"video mode unknown", FCC("yuva"), 0, true, true},
    };
    for (const Null& n : nulls) {
        SCOPED_TRACE(n.why);
        TestSwitcher s;
        if (n.modeFails)
            s.switcher.stub("GetVideoMode", E_FAIL);
        TestFrame* raw = new TestFrame(n.format, 4, 2, n.rowBytes);
        APIFrame f(n.switcher ? s.get() : nullptr, raw);
        raw->Release();
        EXPECT_TRUE(f.toImage().isNull());
    }
    APIFrame empty(sw.get());
    EXPECT_TRUE(empty.toImage().isNull());
}

TEST_F(FrameTest, CopiesShareTheFrameAndReleaseIt)
{
    TestSwitcher sw;
    // The count follows the owners: 1 for the test, 2 with a, 3 with its copy b, then back to 1 as
    // the two go out of scope. A copy shares the library frame and takes the hash along.
    TestFrame* raw = new TestFrame(FCC("yuva"), 2, 2);
    {
        APIFrame a(sw.get(), raw, makeHash(3));
        EXPECT_EQ(raw->refs(), 2);
        {
            APIFrame b(a);
            EXPECT_EQ(raw->refs(), 3);
            EXPECT_EQ(b.hash(), makeHash(3));
            EXPECT_EQ(b.frame().get(), raw);
        }
        EXPECT_EQ(raw->refs(), 2);
    }
    EXPECT_EQ(raw->refs(), 1);
    raw->Release();
}

// ---- toFile ---------------------------------------------------------------------------------

TEST_F(FrameTest, StillFilePassesPngcheckAndReadsBackAsToImage)
{
    TestSwitcher sw;
    const VynSwitcherHash hash = makeHash(7);
    const APIFrame still = stillFrame(sw, hash);
    // None of these folders exists yet, so toFile has to create the whole chain.
    const QString file = path("deep/new/folder/still.png");
    ASSERT_TRUE(still.toFile(file));

    QString errors;
    const QByteArray report = run("pngcheck", {"-v", file}, &errors);
    ASSERT_FALSE(report.isNull()) << errors.toStdString();
    EXPECT_TRUE(report.contains("1920 x 1080 image, 32-bit RGB+alpha, non-interlaced")) << report.toStdString();
    EXPECT_TRUE(report.contains("No errors detected")) << report.toStdString();

    const std::vector<Chunk> chunks = chunksOf(readFile(file));
    QStringList types = typesOf(chunks);
    // The least a still can have is IHDR, ixOR, tIME, one IDAT and IEND.
    ASSERT_GE(types.size(), 5);
    EXPECT_EQ(types.mid(0, 3), (QStringList{"IHDR", "ixOR", "tIME"}));
    EXPECT_EQ(types.last(), "IEND");
    // Cuts off the three leading chunks and the closing IEND: of 6 types the 2 from index 3 on are
    // left. Comparing the IDAT count with that size shows that nothing else is among them.
    types = types.mid(3, types.size() - 4);
    EXPECT_EQ(types.count("IDAT"), types.size()) << "only image data between tIME and IEND";

    const Chunk& ihdr = chunks[0];
    // The first 8 bytes of IHDR are width and height; the five after them are bit depth, colour
    // type, compression, filter and interlace.
    EXPECT_EQ(ihdr.data.mid(8, 5), QByteArray("\x08\x06\x00\x00\x00", 5)); // 8 bits, RGBA, no interlace
    const Chunk& ixor = chunks[1];
    // The private chunk is 4 bytes of version, 16 of hash, 8 of save time in seconds and 4
    // reserved bytes, numbers high byte first. The time is read as two halves, and the upper one
    // is 0 for this date.
    ASSERT_EQ(ixor.data.size(), 32);
    EXPECT_EQ(be32(ixor.data.constData()), 1u);
    EXPECT_EQ(std::memcmp(ixor.data.constData() + 4, hash.data, 16), 0);
    EXPECT_EQ(be32(ixor.data.constData() + 20), 0u);
    EXPECT_EQ(be32(ixor.data.constData() + 24), uint32_t(kNoonSeconds));
    EXPECT_EQ(be32(ixor.data.constData() + 28), 0u);
    // tIME: 2021-03-04 12:00:00, the milliseconds dropped.
    EXPECT_EQ(chunks[2].data, QByteArray("\x07\xe5\x03\x04\x0c\x00\x00", 7));

    // Another program decodes the file, so a mistake shared by the project's own writer and reader
    // would still show. The bytes come as red, green, blue, alpha.
    const QByteArray rgba = run("convert", {file, "-depth", "8", "rgba:-"});
    const QImage shown = still.toImage();
    ASSERT_EQ(rgba.size(), 1920 * 1080 * 4);
    // Mismatches are counted, as an expectation per pixel could print two million failures. No
    // tolerance is given: the file must hold exactly the pixels toImage shows.
    int differing = 0;
    for (int y = 0; y < 1080; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        const uint8_t* px = reinterpret_cast<const uint8_t*>(rgba.constData()) + size_t(y) * 1920 * 4;
        for (int x = 0; x < 1920; ++x, px += 4)
            if (px[0] != qRed(row[x]) || px[1] != qGreen(row[x]) || px[2] != qBlue(row[x]) || px[3] != qAlpha(row[x]))
                ++differing;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(APIFrame::validateFile(file, hash));
}

TEST_F(FrameTest, EightBitFramesAreSavedWithoutConversion)
{
    TestSwitcher sw;
    struct Case {
        const char* format;
        uint8_t alpha;      // the frame's fourth byte
        uint8_t savedAlpha; // what the file carries
    };
    // The fourth byte of "argb" is real alpha and is kept. In "xrgb" it means nothing, so the file
    // gets 255; copying the 0 would make the picture fully transparent.
    for (const Case& c : {Case{"argb", 77, 77}, Case{"xrgb", 0, 255}}) {
        SCOPED_TRACE(c.format);
        TestFrame* raw = new TestFrame(fcc(c.format), 3, 2);
        for (int i = 0; i < 6; ++i) {
            uint8_t* p = raw->bytes() + 4 * i;
            // The three colours start at 10, 100 and 200 and grow with the pixel number, so
            // swapped channels or swapped pixels both show up in the comparison.
            p[0] = uint8_t(10 + i); // blue
            p[1] = uint8_t(100 + i);
            p[2] = uint8_t(200 + i); // red
            p[3] = c.alpha;
        }
        APIFrame f(sw.get(), raw, makeHash(9));
        raw->Release();
        const QString file = path(QString("plain-%1.png").arg(c.format));
        ASSERT_TRUE(f.toFile(file));
        const QByteArray rgba = run("convert", {file, "-depth", "8", "rgba:-"});
        ASSERT_EQ(rgba.size(), 24);
        for (int i = 0; i < 6; ++i) {
            const auto* p = reinterpret_cast<const uint8_t*>(rgba.constData()) + 4 * i;
            EXPECT_EQ(p[0], 200 + i);
            EXPECT_EQ(p[1], 100 + i);
            EXPECT_EQ(p[2], 10 + i);
            EXPECT_EQ(p[3], c.savedAlpha);
        }
        EXPECT_TRUE(APIFrame::validateFile(file, makeHash(9)));
    }
}

TEST_F(FrameTest, SavingRefusesWhatItCannotWrite)
{
    TestSwitcher sw;
    const QString target = path("untouched.png");
    // Gives the file known content, so a refused save that had already opened or emptied it would
    // be noticed.
    ASSERT_TRUE(writeFile(target, "keep me"));

    TestFrame* yuva = new TestFrame(FCC("yuva"), 4, 2);
    // Adopt takes over the creator's reference, which is why no Release follows here, unlike for
    // the frames below.
    COMPtr<IVynSwitcherFrame> notArgb = COMPtr<IVynSwitcherFrame>::adopt(yuva);
    EXPECT_FALSE(APIFrame::saveARGBFrameToFile(notArgb, target, SwitcherHash()));
    EXPECT_EQ(readFile(target), QByteArray("keep me"));

    TestFrame* odd = new TestFrame(FCC("RGBA"), 4, 2);
    APIFrame unknownFormat(sw.get(), odd);
    odd->Release();
    EXPECT_FALSE(unknownFormat.toFile(path("unknown.png")));

    APIFrame empty(sw.get());
    EXPECT_FALSE(empty.toFile(path("empty.png")));

    TestSwitcher noPool(FCC("10p5"), false);
    TestFrame* argb = new TestFrame(FCC("argb"), 2, 2);
    APIFrame withoutPool(noPool.get(), argb);
    argb->Release();
    // An "argb" frame is already in the format that gets saved, yet toFile still fails when the
    // switcher gives no media pool.
    EXPECT_FALSE(withoutPool.toFile(path("nopool.png")));

    // A folder cannot be created below a file.
    TestFrame* argb2 = new TestFrame(FCC("argb"), 2, 2);
    APIFrame f(sw.get(), argb2);
    argb2->Release();
    EXPECT_FALSE(f.toFile(target + "/below/still.png"));
    // The same frame saves to another path, so the refusal before it was due to the folder alone.
    EXPECT_TRUE(f.toFile(path("fine.png")));
}

// ---- validateFile ---------------------------------------------------------------------------

TEST_F(FrameTest, ValidateFileAcceptsOnlyAnIntactStillForItsHash)
{
    TestSwitcher sw;
    const VynSwitcherHash hash = makeHash(5);
    TestFrame* raw = new TestFrame(FCC("argb"), 8, 4);
    APIFrame still(sw.get(), raw, hash);
    raw->Release();
    const QString good = path("good.png");
    ASSERT_TRUE(still.toFile(good));
    ASSERT_TRUE(APIFrame::validateFile(good, hash)) << "saved at 12:00:00.999, both chunks carry 12:00:00";

    VynSwitcherHash other = hash;
    // Flips the lowest bit of the last byte, so a comparison that stopped short of all 16 bytes
    // would accept it.
    other.data[15] ^= 1;
    EXPECT_FALSE(APIFrame::validateFile(good, other));
    EXPECT_FALSE(APIFrame::validateFile(good, makeHash(0)));

    const QByteArray bytes = readFile(good);
    const std::vector<Chunk> chunks = chunksOf(bytes);
    const int ixor = indexOf(chunks, "ixOR");
    const int time = indexOf(chunks, "tIME");
    const int idat = indexOf(chunks, "IDAT");
    // The edits below use these positions as subscripts, and -1 would reach outside the list, so
    // they are asserted first.
    ASSERT_EQ(ixor, 1);
    ASSERT_EQ(time, 2);
    ASSERT_GT(idat, time);

    struct Variant {
        const char* why;
        std::function<void(std::vector<Chunk>&)> edit;
    };
    // Each edit spoils one property. Numbers are stored high byte first, so byte 3 is the low end
    // of the version, byte 27 the low end of the save time and byte 20 its top; 0x7f there gives a
    // time that no calendar conversion can hold. In tIME byte 6 is the seconds, and byte 1 ends
    // the year, 0xe5 for 2021 and 0xe6 for 2022.
    const std::vector<Variant> variants = {
        {"no tIME", [&](auto& c) { c.erase(c.begin() + time); }},
        {"no private chunk", [&](auto& c) { c.erase(c.begin() + ixor); }},
        {"private chunk of 31 bytes", [&](auto& c) { c[ixor].data.chop(1); }},
        {"private chunk of 33 bytes", [&](auto& c) { c[ixor].data.append('\0'); }},
        {"another chunk type", [&](auto& c) { c[ixor].type = "ixOr"; }},
        {"private chunk after the first IDAT",
         [&](auto& c) {
             // Copied before the erase, which moves the later chunks down over it.
             const Chunk moved = c[ixor];
             c.erase(c.begin() + ixor);
             // The search runs after the erase and so sees the new positions: with IHDR, tIME,
             // IDAT it finds 2 and inserts at 3.
             c.insert(c.begin() + indexOf(c, "IDAT") + 1, moved);
         }},
        {"tIME after the first IDAT",
         [&](auto& c) {
             const Chunk moved = c[time];
             c.erase(c.begin() + time);
             c.insert(c.begin() + indexOf(c, "IDAT") + 1, moved);
         }},
        {"version 0", [&](auto& c) { c[ixor].data[3] = 0; }},
        {"version 2", [&](auto& c) { c[ixor].data[3] = 2; }},
        {"hash differs in one byte", [&](auto& c) { c[ixor].data[4 + 7] = char(c[ixor].data[4 + 7] ^ 0x40); }},
        {"tIME one second later", [&](auto& c) { c[time].data[6] = 1; }},
        {"save time one second earlier", [&](auto& c) { c[ixor].data[27] = char(c[ixor].data[27] - 1); }},
        {"tIME one year later", [&](auto& c) { c[time].data[1] = char(0xe6); }},
        {"save time beyond any calendar", [&](auto& c) { c[ixor].data[20] = char(0x7f); }},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.why);
        // Every variant starts from a fresh copy, so edits do not add up.
        std::vector<Chunk> edited = chunks;
        v.edit(edited);
        const QString file = path("variant.png");
        ASSERT_TRUE(writeFile(file, pngOf(edited)));
        EXPECT_FALSE(APIFrame::validateFile(file, hash));
    }
    // The rebuilt original still passes, so the variants fail for their edit alone.
    ASSERT_TRUE(writeFile(path("rebuilt.png"), pngOf(chunks)));
    EXPECT_TRUE(APIFrame::validateFile(path("rebuilt.png"), hash));

    // The reserved bytes are ignored.
    std::vector<Chunk> reserved = chunks;
    // Byte 31 is the last of the four reserved ones. pngOf renews the CRC, so the change itself is
    // all a reader could object to.
    reserved[ixor].data[31] = 9;
    ASSERT_TRUE(writeFile(path("reserved.png"), pngOf(reserved)));
    EXPECT_TRUE(APIFrame::validateFile(path("reserved.png"), hash));

    // Broken files.
    QByteArray badCrc = bytes;
    // Past the 8 signature bytes and the 25 of the IHDR chunk come 8 bytes of length and type; 10
    // further on is a byte of the hash. The file is patched directly, so the stored CRC no longer
    // fits.
    badCrc[8 + 25 + 8 + 10] = char(badCrc[8 + 25 + 8 + 10] ^ 1); // inside the private chunk's data
    QByteArray signature = bytes;
    // Only the signature changes; all chunks behind it stay valid, so a check that went straight
    // to the chunks would miss it.
    signature[1] = 'Q';
    // The private chunk takes 12 + 32 = 44 bytes. A cut at 8 + 25 + 20 ends inside it, and one at
    // 8 + 25 + 44 right behind it, which leaves a complete private chunk with no tIME to compare
    // it with.
    const std::vector<std::pair<const char*, QByteArray>> broken = {
        {"empty", QByteArray()},
        {"text", QByteArray("hello, this is not a PNG file")},
        {"signature only", bytes.left(8)},
        {"cut inside the private chunk", bytes.left(8 + 25 + 20)},
        {"cut before tIME", bytes.left(8 + 25 + 44)},
        {"private chunk with a bad CRC", badCrc},
        {"wrong signature", signature},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.first);
        ASSERT_TRUE(writeFile(path("broken.png"), b.second));
        EXPECT_FALSE(APIFrame::validateFile(path("broken.png"), hash));
    }
    EXPECT_FALSE(APIFrame::validateFile(path("does-not-exist.png"), hash));
    EXPECT_FALSE(APIFrame::validateFile(dir.path(), hash)) << "a folder";
}

} // namespace
