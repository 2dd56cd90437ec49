// The DPX/Cineon sequence parser: header fields of both DPX byte orders and Cineon from built
// headers (range, rate, timecode, channel order), the folder scan with gaps and letter case, the
// frame of each media time, and ffmpeg-made sequences with a deleted frame against ffprobe and
// the packets of ffmpeg's framemd5.
#include "FileFormats.h"
#include "FileParserDpx.h"
#include "MediaMetaData.h"

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include "TestFolder.h"

using MediaLib::ClipOffset;
using MediaLib::FileParser;
using MediaLib::FileParserDpx;
using MediaLib::ImageFormat;
using MediaLib::MediaTimeBase;
using MediaLib::MetaDataStore;
namespace Errors = MediaLib::Errors;

namespace {

using filetest::run;

// A DPX header of size bytes in either byte order.
struct Dpx {
    QByteArray b;
    bool big;
    // Starts from a header the parser accepts: 16 by 8 pixels, descriptor 50, 10 bits, video range
    // 64 to 940. A test then overwrites only the field it is about, so a changed result comes from
    // that field. The size goes into the header's total-size field as well as the buffer, while
    // the image offset stays 8192 for any size.
    Dpx(bool bigEndian, int size = 8192) : b(size, '\0'), big(bigEndian)
    {
        // The magic is the same four letters in either order, and the order alone tells a reader
        // how to decode the numbers that follow.
        std::memcpy(b.data(), big ? "SDPX" : "XPDS", 4);
        u32(4, 8192);
        u32(16, uint32_t(size));
        u16(768, 0);
        u32(772, 16);
        u32(776, 8);
        b[800] = char(50);
        b[803] = char(10);
        // All ones marks a field as undefined in DPX. Padding, frame rate, timecode and the
        // interlace byte start that way, so a test that doesn't set them exercises the parser's
        // fallback.
        u32(812, 0xFFFFFFFF);
        u32(1724, 0xFFFFFFFF);
        u32(1920, 0xFFFFFFFF);
        b[1928] = char(0xFF);
        b[1930] = char(0);
        f32(1952, 64.f);
        f32(1964, 940.f);
    }
    // Stores the value at a fixed offset in the header's own byte order: 0x0102 becomes 01 02 when
    // big is set, 02 01 otherwise. The offset must leave room for both bytes.
    void u16(int at, uint16_t v)
    {
        for (int i = 0; i < 2; ++i)
            b[at + i] = char(big ? v >> (8 - 8 * i) : v >> (8 * i));
    }
    // Same scheme over four bytes: 0x10203040 is stored as 10 20 30 40 big-endian and as 40 30 20
    // 10 little-endian.
    void u32(int at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char(big ? v >> (24 - 8 * i) : v >> (8 * i));
    }
    // Copies the float's bits into an integer, so the byte order is applied to the bit pattern and
    // not to a converted value: 64.f is 0x42800000 and is stored big-endian as 42 80 00 00.
    void f32(int at, float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(at, v);
    }
};

// Keeps the parser and the store next to the error, so a test can look at format, timecode or reel
// name after the call. The parser is set even when parsing failed.
struct Parsed {
    Errors::Error error;
    std::shared_ptr<FileParserDpx> parser;
    std::shared_ptr<MetaDataStore> store;
};

// Parses from memory: the bytes and their count come from the array, and "x.dpx" merely fills the
// constructor's path. Each call makes a new parser and store, so no state passes from one check to
// the next.
Parsed parseHeader(const QByteArray& header)
{
    Parsed p;
    p.parser = std::make_shared<FileParserDpx>("x.dpx");
    p.store = std::make_shared<MetaDataStore>();
    p.error = p.parser->parseHeader(header.constData(), size_t(header.size()), p.store);
    return p;
}

TEST(DpxParserHeader, RangeByteOrderAndBitsGiveTheImageType)
{
    // The range picks the case of the type's last letter and the byte order picks the letter: 64
    // to 940 gives R10b or R10l, 0 to 1023 gives R10B or R10L.
    struct Case {
        bool big;
        float black, white;
        uint32_t expected;
    } cases[] = {
        {true, 64.f, 940.f, ImageFormat::R10b},  {true, 0.f, 1023.f, ImageFormat::R10B},
        {false, 64.f, 940.f, ImageFormat::R10l}, {false, 0.f, 1023.f, ImageFormat::R10L},
    };
    for (const Case& c : cases) {
        Dpx d(c.big);
        d.f32(1952, c.black);
        d.f32(1964, c.white);
        Parsed p = parseHeader(d.b);
        ASSERT_EQ(p.error, Errors::NoError);
        EXPECT_EQ(p.parser->format().image.type, c.expected) << c.big << " " << c.black;
        // With the padding field undefined, a row is just its pixels: 16 pixels of 4 bytes make
        // 64.
        EXPECT_EQ(p.parser->format().image.rowSize, 64u);
        EXPECT_EQ(p.parser->format().container, MediaLib::ClipFormat::DPX);
    }
    // A NaN black level counts as different: full range.
    Dpx nan(true);
    // Written as raw bits so that exactly this NaN is stored. White stays at 940, so the black
    // level alone moves the result from R10b to R10B.
    nan.u32(1952, 0x7FC00000);
    EXPECT_EQ(parseHeader(nan.b).parser->format().image.type, ImageFormat::R10B);
    // An unsupported bit depth and descriptor give 6; an unknown magic 7.
    Dpx bits12(true);
    // Depth and descriptor are broken in separate headers, each otherwise valid, so that one
    // refusal can't hide a missing check for the other.
    bits12.b[803] = char(12);
    EXPECT_EQ(parseHeader(bits12.b).error, Errors::Unsupported);
    Dpx luma(false);
    luma.b[800] = char(6);
    EXPECT_EQ(parseHeader(luma.b).error, Errors::Unsupported);
    // At 4096 bytes the buffer is longer than a full header, so the refusal is due to the magic
    // and not to the length.
    QByteArray junk(4096, 'j');
    EXPECT_EQ(parseHeader(junk).error, Errors::NotRecognised);
    // Shorter than the read size is fine; shorter than the whole header is not.
    EXPECT_EQ(parseHeader(Dpx(true, 2048).b).error, Errors::NoError);
    // The limit is 2048 bytes: one byte less is an access error although the magic and the fields
    // before the cut are intact.
    EXPECT_EQ(parseHeader(Dpx(true, 8192).b.left(2047)).error, Errors::FileAccess);
}

TEST(DpxParserHeader, FrameRateTimecodeInterlaceAndTapeName)
{
    // The header holds a rounded float, so the parser has to map it to an exact ratio: 29.97
    // becomes 1001/30000, whose true rate is 29.97003. Whole rates use a duration of 1000, as in
    // 1000/25000 for 25.
    struct Rate {
        float rate;
        int64_t duration, scale;
    } rates[] = {{29.97f, 1001, 30000}, {23.976f, 1001, 24000}, {59.94f, 1001, 60000}, {25.f, 1000, 25000},
                 {50.f, 1000, 50000}};
    for (const Rate& r : rates) {
        Dpx d(true);
        d.f32(1724, r.rate);
        Parsed p = parseHeader(d.b);
        EXPECT_EQ(p.parser->format().frameDuration, r.duration) << r.rate;
        EXPECT_EQ(p.parser->format().frameDurationScale, r.scale) << r.rate;
    }
    // An undefined rate must leave the caller's rate alone: 1/50 is set before the parse and still
    // stands after it. The null store also shows that a header can be parsed without one.
    Dpx undefined(false);
    auto parser = std::make_shared<FileParserDpx>("x.dpx");
    parser->format().frameDuration = 1;
    parser->format().frameDurationScale = 50;
    ASSERT_EQ(parser->parseHeader(undefined.b.constData(), 8192, nullptr), Errors::NoError);
    EXPECT_EQ(parser->format().frameDurationScale, 50);

    Dpx tc(true);
    // Each hex digit is one decimal digit of the timecode, so 0x10203040 reads as 10:20:30:40.
    tc.u32(1920, 0x10203040);
    EXPECT_EQ(parseHeader(tc.b).parser->timecodeText(), L"10:20:30:40");
    // A is no decimal digit, and one bad digit drops the whole timecode to zero instead of only
    // the hours.
    tc.u32(1920, 0x1A203040);
    EXPECT_EQ(parseHeader(tc.b).parser->timecodeText(), L"00:00:00:00");

    // Flag 1 says only that the frame is interlaced, so the height settles the order: 1080 and 576
    // lines give 2, 486 and 480 give 3, and 720 lines give 0. Flag 0 gives 1 at 1080 lines, and
    // the unknown flag 7 gives 0.
    struct Interlace {
        uint32_t w, h;
        uint8_t flag;
        uint32_t order;
    } laces[] = {{1920, 1080, 1, 2}, {720, 576, 1, 2}, {720, 486, 1, 3}, {720, 480, 1, 3}, {1280, 720, 1, 0},
                 {1920, 1080, 0, 1}, {1920, 1080, 7, 0}};
    for (const Interlace& l : laces) {
        Dpx d(false);
        d.u32(772, l.w);
        d.u32(776, l.h);
        d.b[1928] = char(l.flag);
        EXPECT_EQ(parseHeader(d.b).parser->format().image.fieldOrder, l.order) << l.w << "x" << l.h;
    }
    Dpx name(true);
    // The literal is split because a hex escape takes every hex digit after it, so "\xa901" would
    // be one escape. The eight bytes are TAPE, the two UTF-8 bytes of U+00E9, and 01; the zero
    // bytes after them end the name.
    std::memcpy(name.b.data() + 1556, "TAPE\xc3\xa9" "01", 8);
    EXPECT_EQ(parseHeader(name.b).store->getReelNameSTR(), L"TAPE\u00e901");
}

// Builds a 2048-byte Cineon header for a 4 by 2 image. The channel count is passed separately from
// the designators, and it must be kept equal to their number by the caller.
QByteArray cineon(bool big, uint8_t channels, std::initializer_list<uint8_t> designators, uint8_t packing = 5)
{
    QByteArray b(2048, '\0');
    const uint8_t magic[4] = {0x80, 0x2A, 0x5F, 0xD7};
    // Little-endian headers carry the magic reversed, D7 5F 2A 80, which is how the reader tells
    // the two orders apart.
    for (int i = 0; i < 4; ++i)
        b[i] = char(big ? magic[i] : magic[3 - i]);
    auto put = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char(big ? v >> (24 - 8 * i) : v >> (8 * i));
    };
    put(4, 2048);
    // Total size is the header plus 4 bytes for each of 4 by 2 pixels: 2048 + 32 = 2080.
    put(20, 2048 + 4 * 4 * 2);
    // Width and height are filled in for the first channel only; the later channel records leave
    // theirs at zero.
    put(200, 4);
    put(204, 2);
    put(684, 0xFFFFFFFF);
    b[193] = char(channels);
    b[681] = char(packing);
    // Channel records are 28 bytes apart, so the designators land at 197, 225 and 253, each
    // followed by its bit depth. The same offsets are patched in the ImageMagick test below.
    int at = 197;
    for (uint8_t d : designators) {
        b[at] = char(d);
        b[at + 1] = char(10);
        at += 28;
    }
    return b;
}

TEST(DpxParserHeader, CineonChannelsAndPacking)
{
    Parsed rgb = parseHeader(cineon(true, 3, {1, 2, 3}));
    ASSERT_EQ(rgb.error, Errors::NoError);
    EXPECT_EQ(rgb.parser->format().container, MediaLib::ClipFormat::CINEON);
    EXPECT_EQ(rgb.parser->format().image.type, ImageFormat::R10B);
    EXPECT_EQ(rgb.parser->format().image.width, 4u);
    // The frame's file size comes from the header's total-size field, here 2080; no file exists to
    // be measured.
    EXPECT_EQ(rgb.parser->frameFileSize(), 2048u + 32u);
    EXPECT_EQ(parseHeader(cineon(false, 3, {1, 2, 3})).parser->format().image.type, ImageFormat::R10L);
    // Each refusal changes one thing against the accepted header: the channel order, then the
    // number of channels, then the packing byte.
    EXPECT_EQ(parseHeader(cineon(true, 3, {3, 2, 1})).error, Errors::Unsupported);
    EXPECT_EQ(parseHeader(cineon(true, 1, {1})).error, Errors::Unsupported);
    EXPECT_EQ(parseHeader(cineon(true, 3, {1, 2, 3}, 0)).error, Errors::Unsupported);
    // Four 10-bit channels have no image type.
    EXPECT_EQ(parseHeader(cineon(true, 4, {1, 2, 3, 0})).error, Errors::Unsupported);
}

// ASSERT_TRUE needs a function returning void and leaves only this helper, so the calling test
// runs on after a failed open. WriteOnly truncates, which lets a test replace a frame with a
// shorter one, and the data is flushed when f goes out of scope.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Uses EXPECT_EQ because a function that returns a value can't use ASSERT_EQ. The store is handed
// back even if setting the path failed.
std::shared_ptr<MetaDataStore> storeFor(const QString& firstFile)
{
    auto store = std::make_shared<MetaDataStore>();
    EXPECT_EQ(store->setFilePath(MediaLib::widePath(firstFile.toStdWString())), Errors::NoError);
    return store;
}

TEST(DpxParserSequence, FolderScanWithGapsCaseAndStrayFiles)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/Take1";
    ASSERT_TRUE(testsupport::madeFolder(dir));
    Dpx d(true);
    d.f32(1724, 25.f);
    d.u32(1920, 0x01000000);
    // Frames 2, 3 and 5 are real and 4 is left out as the gap. Number 5 is in capitals, so the
    // count below comes out right only if letter case is ignored.
    writeFile(dir + "/clip_0002.dpx", d.b);
    writeFile(dir + "/CLIP_0005.DPX", d.b);
    writeFile(dir + "/clip_0003.dpx", d.b);
    // Three near misses follow: a letter among the digits, three digits instead of four, and a
    // folder with a frame's name. Counting folder 9 would stretch the sequence from 4 frames to 8.
    writeFile(dir + "/clip_00a1.dpx", d.b);
    writeFile(dir + "/clip_001.dpx", d.b);
    writeFile(dir + "/Take1.wav", QByteArray("RIFF"));
    ASSERT_TRUE(testsupport::madeFolder(dir + "/clip_0009.dpx"));

    auto store = storeFor(dir + "/clip_0002.dpx");
    // The formats must be registered before create is called, since the factory is what picks the
    // DPX parser here.
    MediaLib::registerFileFormats();
    std::shared_ptr<FileParser> base;
    ASSERT_EQ(FileParser::create(MediaLib::widePath((dir + "/clip_0002.dpx").toStdWString()), base), Errors::NoError);
    auto parser = std::dynamic_pointer_cast<FileParserDpx>(base);
    ASSERT_TRUE(parser) << "the factory makes the DPX parser";
    EXPECT_TRUE(parser->getFlags() & FileParser::ImageSequence);
    parser->parseMetaData(store);
    ASSERT_EQ(parser->getStatus(), Errors::NoError);
    EXPECT_EQ(parser->firstNumber(), 2u);
    // The count spans first to last number with the gap included: 5 - 2 + 1 = 4, although only
    // three files exist.
    EXPECT_EQ(parser->frameCount(), 4u);
    EXPECT_EQ(store->getClipFrameCount(), 4);
    EXPECT_EQ(store->getInTimeCode(), L"01:00:00:00");
    EXPECT_EQ(store->getFormat().image.type, ImageFormat::R10b);
    EXPECT_TRUE(parser->isOnline());
    long seconds = 0;
    EXPECT_TRUE(parser->getModifiedTime(seconds));

    ClipOffset first;
    parser->getVideoOffset(MediaTimeBase<long long>(0, 25000), first, true);
    ASSERT_EQ(first.error, Errors::NoError);
    EXPECT_TRUE(first.separateFile);
    EXPECT_EQ(first.count, 1u);
    // The 25.f in the header becomes 1000/25000, so one frame lasts 1000 units.
    EXPECT_EQ(first.duration, 1000);
    EXPECT_EQ(first.path.filename().string(), "clip_0002.dpx");
    ASSERT_EQ(first.sizes.size(), 1u);
    EXPECT_EQ(first.sizes[0], 8192u);
    ClipOffset gap; // index 2 at another timescale names a missing file
    // 2 * 48000 / 25 is 3840, and 3840/48000 s is 0.08 s, or frame index 2 at 25 a second. Added
    // to first number 2 this names file 4. The lookup reports no error for the gap, so a caller
    // finds out when opening the file.
    parser->getVideoOffset(MediaTimeBase<long long>(2 * 48000 / 25, 48000), gap, true);
    EXPECT_EQ(gap.error, Errors::NoError);
    EXPECT_EQ(gap.path.filename().string(), "clip_0004.dpx");
    ClipOffset end;
    // Time 4000 is index 4, the first one past the four frames, so this pins the exact end of the
    // range.
    parser->getVideoOffset(MediaTimeBase<long long>(4000, 25000), end, true);
    EXPECT_EQ(end.error, Errors::BeyondEnd);
    ClipOffset audio;
    parser->getAudioOffset(MediaTimeBase<long long>(0, 48000), audio);
    EXPECT_EQ(audio.error, Errors::GeneralFailure);
    MediaTimeBase<long long> length;
    ASSERT_EQ(parser->getClipLength(length), Errors::NoError);
    // Four frames of 1000 units, gap included.
    EXPECT_EQ(length.value, 4000);
    std::vector<boost::filesystem::path> extra;
    // Only the WAV named after the folder is listed; the stray DPX names and the subfolder are
    // not.
    parser->findAdditionalFiles(extra);
    ASSERT_EQ(extra.size(), 1u);
    EXPECT_EQ(extra[0].filename().string(), "Take1.wav");
}

TEST(DpxParserSequence, MissingFilesAndBrokenFirstFrame)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/Empty";
    ASSERT_TRUE(testsupport::madeFolder(dir));
    auto none = storeFor(dir + "/clip_0001.dpx");
    const auto firstPath = MediaLib::widePath((dir + "/clip_0001.dpx").toStdWString());
    FileParserDpx p1(firstPath);
    p1.parseMetaData(none);
    EXPECT_EQ(p1.getStatus(), Errors::Offline);
    // A frame count already held in the store must not make an absent sequence look present, so
    // the status stays Offline.
    none->setValue<long long>(L"MediaLib:clipFrameCount", 10);
    FileParserDpx p2(firstPath);
    p2.parseMetaData(none);
    EXPECT_EQ(p2.getStatus(), Errors::Offline);

    // Both files are shorter than a header, but the results differ: without a known magic the file
    // is not recognised, while 1000 bytes that start with a valid magic give an access error.
    writeFile(dir + "/clip_0001.dpx", QByteArray(100, 'x'));
    FileParserDpx p3(firstPath);
    p3.parseMetaData(storeFor(dir + "/clip_0001.dpx"));
    EXPECT_EQ(p3.getStatus(), Errors::NotRecognised);
    writeFile(dir + "/clip_0001.dpx", Dpx(false).b.left(1000));
    FileParserDpx p4(firstPath);
    p4.parseMetaData(storeFor(dir + "/clip_0001.dpx"));
    EXPECT_EQ(p4.getStatus(), Errors::FileAccess);
}

// ffmpeg's sequences in each DPX byte order and at 8 bits, a frame deleted for a gap: format and
// frame count as ffprobe reports them, the file of each frame hashing equal to ffmpeg's packet.
TEST(DpxParserSequence, FfmpegSequencesMatchFfprobeAndFramemd5)
{
    struct Case {
        const char* pixFmt;
        const char* magic;
        uint32_t type;
    } cases[] = {{"gbrp10le", "XPDS", ImageFormat::R10L}, {"gbrp10be", "SDPX", ImageFormat::R10B},
                 {"rgb24", "XPDS", ImageFormat::RGB8Bit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixFmt);
        QTemporaryDir tmp;
        const QString dir = tmp.path() + "/Seq";
        ASSERT_TRUE(testsupport::madeFolder(dir));
        // 0.4 s at 25 frames a second gives ten files, numbered 7 to 16.
        run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x36:rate=25:duration=0.4", "-pix_fmt",
                       c.pixFmt, "-c:v", "dpx", "-start_number", "7", dir + "/shot_%04d.dpx"});
        QFile first(dir + "/shot_0007.dpx");
        ASSERT_TRUE(first.open(QIODevice::ReadOnly));
        // Confirms the byte order ffmpeg chose for this pixel format; otherwise the expected type
        // could be compared with the wrong kind of file.
        ASSERT_EQ(first.read(4), QByteArray(c.magic));
        const QString probe =
            QString::fromUtf8(run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                              "stream=width,height,codec_name", "-of", "csv=p=0", first.fileName()}))
                .trimmed();
        // With stream copy a packet is one whole file, header included, so its MD5 can be compared
        // with the file's bytes. This has to run before the deletion below, as all ten hashes are
        // needed.
        const QByteArray md5 = run("ffmpeg", {"-v", "error", "-start_number", "7", "-i", dir + "/shot_%04d.dpx", "-c",
                                              "copy", "-f", "framemd5", "-"});
        QStringList packets;
        // Lines starting with # are framemd5's own header; in the others the hash is the last
        // comma-separated field.
        for (const QByteArray& line : md5.split('\n'))
            if (!line.isEmpty() && line[0] != '#')
                packets << QString::fromLatin1(line.split(',').last().trimmed());
        ASSERT_EQ(packets.size(), 10);
        // File 10 is index 3, since numbering starts at 7. The loop below expects exactly that
        // index to have no file.
        ASSERT_TRUE(QFile::remove(dir + "/shot_0010.dpx"));

        auto store = storeFor(first.fileName());
        MediaLib::ClipFormat rate = store->getFormat();
        // With the rate given as 1/25 before the parse, time i at scale 25 in the loop below is
        // frame i.
        rate.frameDuration = 1;
        rate.frameDurationScale = 25;
        store->setFormat(rate);
        FileParserDpx parser(MediaLib::widePath(first.fileName().toStdWString()));
        parser.parseMetaData(store);
        ASSERT_EQ(parser.getStatus(), Errors::NoError);
        EXPECT_EQ(parser.frameCount(), 10u);
        EXPECT_EQ(parser.format().image.type, c.type);
        EXPECT_EQ(QString("dpx,%1,%2").arg(parser.format().image.width).arg(parser.format().image.height), probe);
        for (int i = 0; i < 10; ++i) {
            ClipOffset o;
            parser.getVideoOffset(MediaTimeBase<long long>(i, 25), o, true);
            ASSERT_EQ(o.error, Errors::NoError);
            QFile f(QString::fromStdWString(MediaLib::pathWide(o.path)));
            if (i == 3) {
                EXPECT_FALSE(f.exists());
                continue;
            }
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << i;
            const QByteArray bytes = f.read(o.sizes[0]);
            // The read is capped at the stated size, so equality proves it isn't too small. A
            // stated size beyond the end would still pass here.
            EXPECT_EQ(bytes.size(), f.size()) << "the stated size covers the file";
            EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex(), packets[i].toLatin1()) << i;
            unsigned offset = 0, size = 0;
            ASSERT_EQ(parser.getDataOffset(bytes.constData(), offset, size), Errors::NoError);
            // Widened to 64 bits before adding, because two unsigned values could wrap round and
            // pass the check by accident.
            EXPECT_LE(qint64(offset) + size, bytes.size());
        }
    }
}

// ImageMagick's Cineon frames name every channel 0 (taken as alpha), which is refused; with the
// designators set to red, green, blue the frames read at the size identify reports.
TEST(DpxParserSequence, ImageMagickCineonSequence)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/Cin";
    ASSERT_TRUE(testsupport::madeFolder(dir));
    // Numbers run from 100 to 102, so the first number differs from both 0 and 1.
    for (int i = 0; i < 3; ++i)
        run("convert", {"-size", "40x20", QString("xc:rgb(%1,20,30)").arg(i * 50), "-depth", "10",
                        dir + QString("/cin%1.cin").arg(i + 100)});
    const QString first = dir + "/cin100.cin";
    const QString size = QString::fromUtf8(run("identify", {"-format", "%w,%h", first})).trimmed();
    {
        FileParserDpx parser(MediaLib::widePath(first.toStdWString()));
        parser.parseMetaData(storeFor(first));
        EXPECT_EQ(parser.getStatus(), Errors::Unsupported);
    }
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // Makes sure there are three channel records before the designators at 197, 225 and 253 are
    // overwritten.
    ASSERT_EQ(bytes.at(193), 3);
    bytes[197] = 1;
    bytes[225] = 2;
    bytes[253] = 3;
    // readAll left the position at the end, so without the seek the patched bytes would be
    // appended and the old header kept.
    f.seek(0);
    f.write(bytes);
    // Closing flushes the patched header to disk before the next parser opens the file.
    f.close();
    auto store = storeFor(first);
    FileParserDpx parser(MediaLib::widePath(first.toStdWString()));
    parser.parseMetaData(store);
    ASSERT_EQ(parser.getStatus(), Errors::NoError);
    EXPECT_EQ(parser.format().container, MediaLib::ClipFormat::CINEON);
    EXPECT_EQ(parser.format().image.type, ImageFormat::R10B);
    EXPECT_EQ(QString("%1,%2").arg(parser.format().image.width).arg(parser.format().image.height), size);
    EXPECT_EQ(parser.firstNumber(), 100u);
    EXPECT_EQ(parser.frameCount(), 3u);
    // ImageMagick's total-size field is not the file's size; the header's value is reported.
    const uint32_t stated = uint32_t(uint8_t(bytes[20])) << 24 | uint32_t(uint8_t(bytes[21])) << 16
                            | uint32_t(uint8_t(bytes[22])) << 8 | uint8_t(bytes[23]);
    // Only the first file was patched, and its total-size bytes were left as ImageMagick wrote
    // them. They are put together by hand as big-endian, matching the R10B type found above.
    EXPECT_EQ(parser.frameFileSize(), stated);
}

} // namespace
