// DPX and Cineon sequences: header fields compared bit for bit, ffmpeg's dpx decoder giving back
// the source pixels, ImageMagick reading the header fields of both layouts, rejected formats and
// the WAV file inside a DPX folder.
#include "FileFormats.h"
#include "FileWriterDpx.h"
#include "MediaMetaData.h"
#include "MediaStream.h"

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>

using MediaLib::ClipFormat;
using MediaLib::FileWriter;
using MediaLib::FileWriterDpx;
using MediaLib::MediaData;
using MediaLib::MediaStream;
using MediaLib::MetaDataStore;
namespace Errors = MediaLib::Errors;

namespace {

using filetest::run;

// Header numbers are compared as big-endian words whatever the host's order. Reading through
// uint8_t avoids sign extension, and the top byte is widened first because shifting it by 24 as a
// signed int could overflow. At least four bytes must follow the offset.
uint32_t be32(const QByteArray& b, int at)
{
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData() + at);
    return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// The writer takes its names from these entries: frames go to a folder "Reel 1" under the clip
// path, each called "Reel 1." plus eight digits. Tape name and start timecode turn up again in the
// header checks.
std::shared_ptr<MediaStream> sequenceStream(const QString& folder, uint32_t container)
{
    auto store = std::make_shared<MetaDataStore>();
    store->setValue<std::wstring>(L"MediaLib:clipPath", folder.toStdWString());
    store->setValue<std::wstring>(L"MediaLib:clipName", L"Reel 1");
    store->setValue<std::wstring>(L"MediaLib:sequencePrefix", L"Reel 1.");
    store->setValue<unsigned>(L"MediaLib:videoContainer", container);
    store->setValue<std::wstring>(L"xmpDM:tapeName", L"TAPE7");
    store->setValue<std::wstring>(L"xmpDM:startTimecode/xmpDM:timeValue", L"01:02:03:04");
    return std::make_shared<MediaStream>(store);
}

// Field order 1 is the progressive case, which the header shows as interlace 0. Row size is not
// set here, so a test that wants padded rows sets it itself.
ClipFormat format(uint32_t container, uint32_t type, uint32_t w, uint32_t h)
{
    ClipFormat f;
    f.container = container;
    f.frameDuration = 1001;
    f.frameDurationScale = 30000;
    f.image.type = MediaLib::ImageFormat::Formats(type);
    f.image.width = w;
    f.image.height = h;
    f.image.fieldOrder = 1;
    return f;
}

// 10-bit RGB words, big-endian, R in the top bits; the ten-bit values for checking.
QByteArray words(const ClipFormat& f, int seed, std::vector<uint16_t>& rgb)
{
    const uint32_t n = f.image.width * f.image.height;
    QByteArray b(int(n * 4), 0);
    rgb.assign(n * 3, 0);
    for (uint32_t i = 0; i < n; ++i) {
        // The channels climb in different steps, so swapped or shifted channels show up as wrong
        // values. With seed 0, pixel 1 is 7, 11, 18 and packs to 0x01C0B048; the two lowest bits
        // stay zero. The mask keeps each value within 0 to 1023.
        const uint32_t r = (i * 7 + seed) & 0x3FF, g = (i * 11 + 3 * seed) & 0x3FF, bl = (i * 13 + 5) & 0x3FF;
        rgb[i * 3] = uint16_t(r);
        rgb[i * 3 + 1] = uint16_t(g);
        rgb[i * 3 + 2] = uint16_t(bl);
        const uint32_t w = r << 22 | g << 12 | bl << 2;
        b[int(i * 4)] = char(w >> 24);
        b[int(i * 4 + 1)] = char(w >> 16);
        b[int(i * 4 + 2)] = char(w >> 8);
        b[int(i * 4 + 3)] = char(w);
    }
    return b;
}

// The time is t frames of 1001/30000 s, and the writer numbers files from it. The pixels are
// copied into a buffer the packet holds, so the source array may go away after the call.
MediaData frame(const ClipFormat& f, long long t, const QByteArray& px)
{
    MediaData d;
    d.setProperty(MediaData::video);
    d.format = f;
    d.time = MediaLib::MediaTime(t * 1001, 30000);
    auto buf = std::make_shared<MediaLib::MallocBuffer>(unsigned(px.size()));
    std::memcpy(buf->data, px.constData(), size_t(px.size()));
    // The used size is set explicitly, next to the capacity given to the constructor.
    buf->size = uint32_t(px.size());
    d.setData(buf);
    return d;
}

// Goes through the factory as a program would, so the formats are registered first. If creation
// fails the test is marked failed and whatever w then holds is returned.
std::shared_ptr<FileWriter> makeWriter(const ClipFormat& f)
{
    MediaLib::registerFileFormats();
    std::shared_ptr<FileWriter> w;
    EXPECT_EQ(FileWriter::create(f, w, nullptr), 0u);
    return w;
}

QByteArray readAll(const QString& p)
{
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

} // namespace

TEST(DpxSequence, FramesDecodeToTheSourcePixelsAndCarryTheHeaderFields)
{
    // Both types hold the same pixel layout and differ in range, so only the black and white
    // levels at 1952 and 1964 change between the runs.
    for (uint32_t type : {uint32_t(MediaLib::ImageFormat::R10B), uint32_t(MediaLib::ImageFormat::R10b)}) {
        SCOPED_TRACE(type);
        QTemporaryDir dir;
        ClipFormat f = format(ClipFormat::DPX, type, 64, 32);
        // The stream has an audio format but no audio packet is ever written; the WAV file is
        // still expected to exist after close.
        f.audio.type = MediaLib::AudioFormat::pcm24bit;
        f.audio.channels = 2;
        f.audio.sampleRate = 48000;
        auto w = makeWriter(f);
        ASSERT_EQ(w->open(sequenceStream(dir.path(), ClipFormat::DPX)), 0u);
        std::vector<std::vector<uint16_t>> sources(3);
        // Frame 2 is skipped on purpose: the third packet must become file 00000003, which shows
        // that numbers follow the media time and not the count of packets.
        for (int t : {0, 1, 3}) {
            std::vector<uint16_t> rgb;
            MediaData d = frame(f, t, words(f, t, rgb));
            // The sources are stored without the gap, so time 3 goes to slot 2, in step with the
            // table of file numbers used for decoding.
            sources[size_t(t == 3 ? 2 : t)] = rgb;
            ASSERT_EQ(w->writePacket(d), 0u);
        }
        ASSERT_EQ(w->close(), 0u);
        EXPECT_EQ(QDir(dir.path() + "/Reel 1").entryList({"*.dpx"}, QDir::Files, QDir::Name),
                  QStringList({"Reel 1.00000000.dpx", "Reel 1.00000001.dpx", "Reel 1.00000003.dpx"}));
        EXPECT_TRUE(QFile::exists(dir.path() + "/Reel 1/Reel 1.wav"));

        const QString first = dir.path() + "/Reel 1/Reel 1.00000000.dpx";
        const QByteArray h = readAll(first);
        // A 2048-byte header and 64 * 32 pixels of 4 bytes: 10240 bytes, with no padding after the
        // rows.
        ASSERT_EQ(h.size(), 2048 + 64 * 32 * 4);
        EXPECT_EQ(h.left(4), QByteArray("SDPX"));
        EXPECT_EQ(be32(h, 4), 2048u);
        EXPECT_EQ(h.mid(8, 8), QByteArray("V2.0\xff\xff\xff\xff", 8));
        EXPECT_EQ(be32(h, 16), uint32_t(h.size()));
        EXPECT_EQ(h.mid(36, 19), QByteArray("Reel 1.00000000.dpx"));
        // The name field is 100 bytes from offset 36: 19 for the name and 81 of 0xFF fill up to
        // 136.
        EXPECT_EQ(h.mid(55, 81), QByteArray(81, '\xff'));
        EXPECT_EQ(h.mid(160, 24), QByteArray("Corvane Design - Tarnell"));
        EXPECT_EQ(be32(h, 772), 64u);
        EXPECT_EQ(be32(h, 796), 0x4002F1AAu);
        EXPECT_EQ(uint8_t(h[800]), 50);
        EXPECT_EQ(uint8_t(h[803]), 10);
        EXPECT_EQ(be32(h, 1628), 1u);
        EXPECT_EQ(h.mid(1556, 5), QByteArray("TAPE7"));
        float rate;
        const uint32_t rateBits = be32(h, 1724);
        std::memcpy(&rate, &rateBits, 4);
        // Exact equality is intended: the header must hold the float nearest to 30000/1001, not a
        // rounded 29.97.
        EXPECT_EQ(rate, 30000.0f / 1001.0f);
        EXPECT_EQ(be32(h, 1940), rateBits);
        // One hex digit for each timecode digit, so 01:02:03:04 is the word 0x01020304.
        EXPECT_EQ(be32(h, 1920), 0x01020304u);
        EXPECT_EQ(uint8_t(h[1928]), 0);
        EXPECT_EQ(be32(h, 1948), 0x400E38E4u);
        // Levels are compared as float bits: 0x42800000 is 64, and in the white level below
        // 0x446B0000 is 940 and 0x447FC000 is 1023.
        EXPECT_EQ(be32(h, 1952), type == MediaLib::ImageFormat::R10b ? 0x42800000u : 0u);
        EXPECT_EQ(be32(h, 1956), 0x40900000u);
        EXPECT_EQ(be32(h, 1960), 0x3C9374BCu);
        EXPECT_EQ(be32(h, 1964), type == MediaLib::ImageFormat::R10b ? 0x446B0000u : 0x447FC000u);
        EXPECT_EQ(h.mid(1968, 80), QByteArray(80, '\xff'));

        const int at[] = {0, 1, 3};
        for (int i = 0; i < 3; ++i) {
            const QString p = dir.path() + QString("/Reel 1/Reel 1.%1.dpx").arg(at[i], 8, 10, QChar('0'));
            const QByteArray out = run("ffmpeg", {"-v", "error", "-i", p, "-f", "rawvideo", "-pix_fmt", "rgb48le", "-"});
            // Three 16-bit samples a pixel: 64 * 32 * 6 = 12288 bytes. The size has to be right
            // before the loop indexes into the output.
            ASSERT_EQ(out.size(), 64 * 32 * 6);
            const auto* v = reinterpret_cast<const uint16_t*>(out.constData());
            int wrong = 0;
            // ffmpeg's 16-bit samples carry the 10-bit value in their top bits, so a shift by 6
            // brings it back: a source of 7 comes out as 448 or a little more, and 448 >> 6 is 7.
            // Mismatches are counted, giving one failure a frame instead of thousands.
            for (size_t k = 0; k < sources[size_t(i)].size(); ++k)
                wrong += (v[k] >> 6) != sources[size_t(i)][k];
            EXPECT_EQ(wrong, 0) << i;
        }
        const QByteArray info = run("identify-im6.q16", {"-verbose", first});
        EXPECT_TRUE(info.contains("dpx:file.creator: Corvane Design - Tarnell")) << info.constData();
        EXPECT_TRUE(info.contains("dpx:television.time.code: 01:02:03:04")) << info.constData();
        // RGB, unspecified video transfer, 10 bits a channel, top-left; texts end in 0xFF fill.
        EXPECT_TRUE(info.contains("Colorspace: RGB")) << info.constData();
        EXPECT_TRUE(info.contains("dpx:image.element[0].transfer-characteristic: UnspecifiedVideo")) << info.constData();
        EXPECT_TRUE(info.contains("red: 10-bit")) << info.constData();
        EXPECT_TRUE(info.contains("Orientation: TopLeft")) << info.constData();
        EXPECT_TRUE(info.contains("dpx:file.filename: Reel 1.00000000.dpx")) << info.constData();
        EXPECT_TRUE(info.contains("dpx:television.gamma: 2.22222")) << info.constData();
        EXPECT_TRUE(info.contains(type == MediaLib::ImageFormat::R10b ? "dpx:television.white_level: 940"
                                                                       : "dpx:television.white_level: 1023"));
    }
}

namespace {

// Calls the writer's header functions directly, so fields can be checked without opening a stream
// or writing files.
class Header : public FileWriterDpx {
public:
    explicit Header(const ClipFormat& f) : FileWriterDpx(f) {}
    // Fills a header for the format in f, which may differ from the one the writer was built with.
    // The container selects the layout, and the bytes are returned even when an error was wanted,
    // so a test can see what was written before the refusal.
    QByteArray dpx(const ClipFormat& f, const std::wstring& name, Errors::Error want = 0)
    {
        MediaData d;
        d.format = f;
        auto b = std::make_shared<MediaLib::MallocBuffer>(2048);
        b->size = 2048;
        d.setData(b);
        EXPECT_EQ(f.container == ClipFormat::DPX ? fillHeaderDPX(d, name, 0) : fillHeaderCIN(d, name, 0), want);
        // Copies all 2048 bytes, so the result outlives the buffer, which goes away with the
        // packet.
        return QByteArray(reinterpret_cast<char*>(b->data), 2048);
    }
};

} // namespace

TEST(DpxSequence, HeaderFieldsByFrameFormat)
{
    // Padding is the bytes added to each row. 1918 pixels take 7672 bytes and 8 more make 7680;
    // 720 take 2880 and 192 more make 3072. An explicit row size is used as given: 5200 - 1280 * 4
    // = 80. Field orders 2 and 3 count as interlaced, 1 and 4 don't.
    struct Case {
        uint32_t w, h, rowSize, fieldOrder;
        uint32_t padding, aspectH, aspectV, interlace;
    } const cases[] = {
        {1920, 1080, 0, 1, 0, 1, 1, 0}, {1918, 1080, 0, 2, 8, 1, 1, 1}, {720, 486, 0, 3, 192, 10, 11, 1},
        {720, 480, 0, 1, 192, 10, 11, 0}, {720, 576, 0, 4, 192, 59, 54, 0}, {1280, 720, 5200, 1, 80, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w * 10000 + c.h);
        ClipFormat f = format(ClipFormat::DPX, MediaLib::ImageFormat::R10B, c.w, c.h);
        f.image.rowSize = c.rowSize;
        f.image.fieldOrder = c.fieldOrder;
        Header hw(f);
        const QByteArray h = hw.dpx(f, L"x.dpx");
        EXPECT_EQ(be32(h, 772), c.w);
        EXPECT_EQ(be32(h, 776), c.h);
        EXPECT_EQ(be32(h, 812), c.padding);
        EXPECT_EQ(be32(h, 1628), c.aspectH);
        EXPECT_EQ(be32(h, 1632), c.aspectV);
        EXPECT_EQ(uint8_t(h[1928]), c.interlace);
    }
    ClipFormat f = format(ClipFormat::DPX, MediaLib::ImageFormat::R10B, 720, 576);
    // An aspect given with the format wins over the one derived from the size, which for 720 by
    // 576 would be 59:54.
    f.image.hasPixelAspect = true;
    f.image.pixelAspectH = 16;
    f.image.pixelAspectV = 15;
    Header hw(f);
    // A name longer than its 100-byte field is cut. Byte 136 starts the next field, and the '2'
    // there shows that the name didn't run over it.
    QByteArray h = hw.dpx(f, std::wstring(150, L'n'));
    EXPECT_EQ(be32(h, 1628), 16u);
    EXPECT_EQ(h.mid(36, 100), QByteArray(100, 'n'));
    EXPECT_EQ(uint8_t(h[136]), uint8_t('2'));
    ClipFormat bgra = format(ClipFormat::DPX, MediaLib::ImageFormat::BGRA8Bit, 64, 32);
    // The writer was built for R10B, so the refusal follows the frame's own format. The magic is
    // already in place by then, so an error doesn't mean an untouched buffer.
    h = hw.dpx(bgra, L"b.dpx", Errors::Unsupported);
    EXPECT_EQ(h.left(4), QByteArray("SDPX"));

    ClipFormat cin = format(ClipFormat::CINEON, MediaLib::ImageFormat::R10b, 2048, 1556);
    Header cw(cin);
    h = cw.dpx(cin, L"c.cin");
    EXPECT_EQ(be32(h, 0), 0x802A5FD7u);
    // Cineon texts are padded with zeros, where the DPX version field above is filled with 0xFF.
    EXPECT_EQ(h.mid(24, 8), QByteArray("V4.5\0\0\0\0", 8));
    EXPECT_EQ(uint8_t(h[193]), 3);
    EXPECT_EQ(uint8_t(h[197]), 1);
    EXPECT_EQ(uint8_t(h[225]), 2);
    EXPECT_EQ(uint8_t(h[253]), 3);
    EXPECT_EQ(uint8_t(h[681]), 5);
    // Size is kept for each channel, 28 bytes apart: 200 is the first channel's width and 260, or
    // 204 + 2 * 28, the third channel's height.
    EXPECT_EQ(be32(h, 200), 2048u);
    EXPECT_EQ(be32(h, 260), 1556u);
    EXPECT_EQ(h.mid(908), QByteArray(2048 - 908, 0));
    EXPECT_EQ(h[152], ':');
    EXPECT_EQ(h.mid(153, 3), QByteArray("+00"));
    // Changing the type after the writer was made is enough to be refused. The returned bytes are
    // ignored, as the error is checked inside the call.
    cin.image.type = MediaLib::ImageFormat::YUV10Bit;
    cw.dpx(cin, L"c.cin", Errors::Unsupported);
}

TEST(CineonSequence, ImageMagickReadsTheFrames)
{
    QTemporaryDir dir;
    const ClipFormat f = format(ClipFormat::CINEON, MediaLib::ImageFormat::R10B, 64, 32);
    auto w = makeWriter(f);
    ASSERT_EQ(w->open(sequenceStream(dir.path(), ClipFormat::CINEON)), 0u);
    std::vector<uint16_t> rgb;
    // Seed 5 makes the first red value 0 * 7 + 5 = 5, so an image read as black would fail the
    // last check.
    MediaData d = frame(f, 0, words(f, 5, rgb));
    ASSERT_EQ(w->writePacket(d), 0u);
    ASSERT_EQ(w->close(), 0u);
    const QString p = dir.path() + "/Reel 1/Reel 1.00000000.cin";
    const QByteArray info = run("identify-im6.q16", {"-verbose", p});
    EXPECT_TRUE(info.contains("Geometry: 64x32+0+0")) << info.constData();
    EXPECT_TRUE(info.contains("red: 10-bit")) << info.constData();
    EXPECT_TRUE(info.contains("dpx:file.filename: Reel 1.00000000.cin")) << info.constData();
    EXPECT_TRUE(info.contains("dpx:file.version: V4.5")) << info.constData();
    EXPECT_TRUE(info.contains("dpx:origination.device: TAPE7")) << info.constData();
    // The first pixel's red, 10 bits scaled to 16.
    const QByteArray px = run("identify-im6.q16", {"-format", "%[fx:int(p{0,0}.r*1023+0.5)]", p});
    EXPECT_EQ(px.trimmed().toInt(), rgb[0]);
}
