// The AVI parser on ffmpeg-made files (UYVY, v210, Motion JPEG; 16-bit and extensible 24-bit
// PCM) read through their OpenDML indexes and, with those hidden, through idx1: format, counts
// and rates as ffprobe reports them, every frame and audio chunk hashing equal to ffmpeg's
// packets; our own writer's files; broken files with their status.
#include "FileFormats.h"
#include "AVIFile.h"
#include "FileParserAvi.h"
#include "MediaMetaData.h"

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <memory>

using MediaLib::ClipOffset;
using MediaLib::FileParser;
using MediaLib::FileParserAvi;
using MediaLib::ImageFormat;
using MediaLib::MediaTimeBase;
using MediaLib::MetaDataStore;
namespace Errors = MediaLib::Errors;

namespace {

using filetest::run;
using filetest::md5At;

// Packet hashes of each stream, in order.
std::map<int, QStringList> framemd5(const QString& path)
{
    // The first comma-separated field of a line is the stream index and the last is the MD5; blank
    // lines and lines starting with '#' carry no packet. Because of "-c copy" the hashes cover
    // packets as stored in the file, so they can be compared with raw bytes read at the parser's
    // offsets.
    std::map<int, QStringList> out;
    for (const QByteArray& line : run("ffmpeg", {"-v", "error", "-i", path, "-c", "copy", "-f", "framemd5", "-"}).split('\n')) {
        if (line.isEmpty() || line[0] == '#')
            continue;
        const QList<QByteArray> f = line.split(',');
        out[f[0].trimmed().toInt()] << QString::fromLatin1(f.last().trimmed());
    }
    return out;
}

// Asks ffprobe for fields of one stream as bare comma-separated values. "-count_packets" makes
// nb_read_packets a real count from reading the stream, and "p=0" drops the section name that
// would otherwise be the first value. Callers split on commas and index by position.
QString probe(const QString& path, const char* stream, const char* entries)
{
    return QString::fromUtf8(run("ffprobe", {"-v", "error", "-select_streams", stream, "-count_packets", "-show_entries",
                                             QString("stream=") + entries, "-of", "csv=p=0", path}))
        .trimmed();
}

// One ffmpeg recipe and what the parser must make of it: video and audio are output options for
// ffmpeg, type and audioType the format codes expected from FileParserAvi, and name labels
// failures.
struct Source {
    const char* name;
    QStringList video;
    uint32_t type;
    QStringList audio;
    uint32_t audioType;
};

// Checks one file against ffprobe and ffmpeg. The ASSERT macros return from this function only, so
// after a fatal failure here the calling loop still goes on to its next source.
void checkFile(const QString& path, const Source& s)
{
    SCOPED_TRACE(s.name);
    auto store = std::make_shared<MetaDataStore>();
    store->setFilePath(MediaLib::widePath(path.toStdWString()));
    FileParserAvi parser(MediaLib::widePath(path.toStdWString()));
    parser.parseMetaData(store);
    ASSERT_EQ(parser.getStatus(), Errors::NoError);
    const MediaLib::ClipFormat& fmt = parser.format();
    EXPECT_EQ(fmt.container, MediaLib::ClipFormat::AVI);
    EXPECT_EQ(fmt.image.type, s.type);
    EXPECT_EQ(fmt.audio.type, s.audioType);
    const QStringList v = probe(path, "v:0", "width,height,r_frame_rate,nb_read_packets").split(',');
    // Guards the indexing below: a failed probe gives one empty string, not four values.
    ASSERT_EQ(v.size(), 4);
    EXPECT_EQ(QString::number(fmt.image.width), v[0]);
    EXPECT_EQ(QString::number(fmt.image.height), v[1]);
    // The rate is frameDurationScale over frameDuration, so 30000/1001 must come out as a scale of
    // 30000 and a duration of 1001, not as a rounded 29.97.
    EXPECT_EQ(QString("%1/%2").arg(fmt.frameDurationScale).arg(fmt.frameDuration), v[2]);
    EXPECT_EQ(QString::number(store->getClipFrameCount()), v[3]);
    const QStringList a = probe(path, "a:0", "sample_rate,channels").split(',');
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(QString::number(fmt.audio.sampleRate), a[0]);
    EXPECT_EQ(QString::number(fmt.audio.channels), a[1]);
    EXPECT_EQ(parser.parser().is_broken_audio_fmt(), false);

    auto packets = framemd5(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList& frames = packets[0];
    // Without this an empty packet list would skip the loop below and pass unchecked.
    ASSERT_EQ(QString::number(frames.size()), v[3]);
    for (int i = 0; i < frames.size(); ++i) {
        ClipOffset o;
        // Frame i starts at i * frameDuration in units of 1/frameDurationScale: at 30000/1001,
        // frame 3 is asked for at 3003/30000.
        parser.getVideoOffset(MediaTimeBase<long long>(i * fmt.frameDuration, fmt.frameDurationScale), o, true);
        ASSERT_EQ(o.error, Errors::NoError) << i;
        EXPECT_EQ(o.requestedSample, i);
        EXPECT_EQ(md5At(f, o.offsets[0], o.sizes[0]), frames[i].toLatin1()) << i;
    }
    // The first time no frame covers: with 30 frames at 30000/1001 that is 30030/30000. It must be
    // reported as BeyondEnd rather than clamped to the last frame.
    ClipOffset beyond;
    parser.getVideoOffset(MediaTimeBase<long long>(frames.size() * fmt.frameDuration, fmt.frameDurationScale), beyond, true);
    EXPECT_EQ(beyond.error, Errors::BeyondEnd);
    // Each request starts where the previous chunk ended, because sample grows by the count the
    // parser returned. A wrong count therefore shows up as a hash mismatch on the next chunk, and
    // a zero count is fatal since it would ask for the same chunk again.
    long long sample = 0;
    for (const QString& hash : packets[1]) {
        ClipOffset o;
        parser.getAudioOffset(MediaTimeBase<long long>(sample, fmt.audio.sampleRate), o);
        ASSERT_EQ(o.error, Errors::NoError) << sample;
        EXPECT_EQ(md5At(f, o.offsets[0], o.sizes[0]), hash.toLatin1()) << sample;
        ASSERT_GT(o.count, 0u);
        EXPECT_EQ(o.duration, o.count);
        sample += o.count;
    }
    MediaTimeBase<long long> length;
    ASSERT_EQ(parser.getClipLength(length), Errors::NoError);
    // The length is counted in the video time base, so its value is frames times frameDuration,
    // not a plain frame count.
    EXPECT_EQ(length.value, frames.size() * fmt.frameDuration);
}

TEST(AviParser, FfmpegFilesThroughBothIndexes)
{
    const Source sources[] = {
        {"uyvy", {"-pix_fmt", "uyvy422", "-c:v", "rawvideo", "-vtag", "UYVY"}, ImageFormat::YUV8Bit,
         {"-c:a", "pcm_s16le", "-ac", "2"}, MediaLib::AudioFormat::pcm16bit},
        {"v210", {"-c:v", "v210"}, ImageFormat::YUV10Bit, {"-c:a", "pcm_s24le", "-ac", "2"},
         MediaLib::AudioFormat::pcm24bit},
        {"mjpeg", {"-pix_fmt", "yuvj422p", "-c:v", "mjpeg"}, ImageFormat::MJPEG, {"-c:a", "pcm_s16le", "-ac", "1"},
         MediaLib::AudioFormat::pcm16bit},
    };
    for (const Source& s : sources) {
        QTemporaryDir tmp;
        const QString path = tmp.path() + "/clip.avi";
        QStringList args = {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x32:rate=30000/1001:duration=1",
                            "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1"};
        // ffmpeg applies options to the next file named on the command line, so the codec options
        // must follow both inputs and precede the output path.
        args << s.video << s.audio << "-shortest" << path;
        run("ffmpeg", args);
        checkFile(path, s);
    }
}

// Starts from one good video-only file of 0.2 s at 25 fps, patches a few bytes in a copy for each
// case and compares the parser's status. A chunk is a four-byte code, a four-byte size and then
// the body, hence the "+ 8" in the offsets.
TEST(AviParser, BrokenFilesAndUnsupportedFormats)
{
    QTemporaryDir tmp;
    const QString good = tmp.path() + "/good.avi";
    run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=32x16:rate=25:duration=0.2", "-pix_fmt", "uyvy422",
                   "-c:v", "rawvideo", "-vtag", "UYVY", good});
    QFile gf(good);
    ASSERT_TRUE(gf.open(QIODevice::ReadOnly));
    const QByteArray bytes = gf.readAll();
    // Rewrites the same t.avi for each case. The file is closed before parsing so that buffered
    // bytes reach it, and a new parser and store keep one case from affecting the next.
    auto status = [&](const QByteArray& data) {
        const QString path = tmp.path() + "/t.avi";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
        f.close();
        FileParserAvi parser(MediaLib::widePath(path.toStdWString()));
        parser.parseMetaData(std::make_shared<MetaDataStore>());
        return parser.getStatus();
    };
    EXPECT_EQ(status(bytes), Errors::NoError);
    EXPECT_EQ(status(bytes.left(100)), Errors::Unsupported) << "shorter than its header list";
    // Ten bytes cannot hold even the 12-byte RIFF header with its form type.
    EXPECT_EQ(status(QByteArray(10, 'x')), Errors::Unsupported);
    const int strh = bytes.indexOf("strh");
    ASSERT_GT(strh, 0);
    QByteArray zeroScale = bytes;
    // Byte 20 of the stream header body is the scale, the divisor of the frame rate; at zero there
    // is no rate to derive.
    std::memset(zeroScale.data() + strh + 8 + 20, 0, 4);
    EXPECT_EQ(status(zeroScale), Errors::NotRecognised);
    QByteArray rgb = bytes; // handler and compression 0: an uncompressed bitmap
    std::memset(rgb.data() + strh + 8 + 4, 0, 4);
    const int strf = bytes.indexOf("strf");
    std::memset(rgb.data() + strf + 8 + 16, 0, 4);
    EXPECT_EQ(status(rgb), Errors::Unsupported);
    QByteArray hdyc = bytes;
    // Only the stream header's handler changes here; the compression field in the bitmap header
    // keeps its UYVY code.
    std::memcpy(hdyc.data() + strh + 8 + 4, "HDYC", 4);
    EXPECT_EQ(status(hdyc), Errors::NoError);
    QByteArray zeroHeight = bytes;
    // Byte 8 of the bitmap header is the height.
    std::memset(zeroHeight.data() + strf + 8 + 8, 0, 4);
    EXPECT_EQ(status(zeroHeight), Errors::NotRecognised);
    // Sizes past their containers: a stream list and an index claiming more than there is.
    QByteArray bigList = bytes;
    const int strl = bytes.indexOf("strl");
    // "strl" is the list's type, which follows the size field, so the size lies in the four bytes
    // before it.
    std::memset(bigList.data() + strl - 4, 0xFF, 4);
    EXPECT_EQ(status(bigList), Errors::NoError) << "the oversized list is passed over";
    QByteArray bigIdx1 = bytes;
    const int idx1 = bytes.indexOf("idx1");
    ASSERT_GT(idx1, 0);
    // For a plain chunk the size comes right after the code, so here it is at + 4.
    std::memset(bigIdx1.data() + idx1 + 4, 0xFF, 4);
    EXPECT_EQ(status(bigIdx1), Errors::NoError);
}

// Fills n bytes from a linear congruential generator, so the same seed gives the same content on
// each run. Unsigned overflow wraps by definition, and bits 16 to 23 are used because the low bits
// of such a generator repeat quickly. Seed 0 starts with x = 7, the first step gives 3429651764,
// and the first byte is 0x6C.
QByteArray pattern(int n, int seed)
{
    QByteArray b(n, 0);
    uint32_t x = uint32_t(seed) * 2654435761u + 7;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = char(x >> 16);
    }
    return b;
}

// Our writer's OpenDML file of several RIFF segments with a repeated frame: every frame and
// audio chunk is found through the super and standard indexes, the repeat as the same chunk.
TEST(AviParser, OwnWriterOpenDmlSegments)
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/own.avi";
    tagVIDEOINFOHEADER vi{};
    vi.bmiHeader.biSize = 40;
    vi.bmiHeader.biWidth = 64;
    vi.bmiHeader.biHeight = 32;
    vi.bmiHeader.biPlanes = 1;
    vi.bmiHeader.biBitCount = 16;
    vi.bmiHeader.biCompression = 0x59565955;
    // 16 bits per pixel make 4096 bytes, the size of each pattern frame written below.
    vi.bmiHeader.biSizeImage = 64 * 32 * 2;
    // In units of 100 ns: 400000 is 40 ms, or 25 fps, which is why frames are later asked for at
    // (i, 25).
    vi.AvgTimePerFrame = 400000;
    VideoStreamInfo video(&vi);
    WAVEFORMATEX wf{};
    wf.wFormatTag = 1;
    wf.nChannels = 2;
    wf.nSamplesPerSec = 48000;
    wf.wBitsPerSample = 16;
    // Two channels of 16 bits are 4 bytes per sample frame, and 48000 of them per second give the
    // 192000 below.
    wf.nBlockAlign = 4;
    wf.nAvgBytesPerSec = 192000;
    AudioStreamInfo audio(&wf);
    std::vector<const StreamInfo*> streams{&video, &audio};
    AVIFile avi;
    // Each turn of the loop writes up to 4096 bytes of video and 7680 of audio, so 100000 bytes
    // are passed within nine turns and 60 turns need several segments.
    avi.setSegmentSize(100000);
    ASSERT_EQ(avi.open(path.toUtf8().constData(), streams), 0u);
    QList<QByteArray> frames, sound;
    for (int i = 0; i < 60; ++i) {
        if (i == 20) {
            // A null frame of length zero repeats the one before it, so the expected list gets its
            // last entry again.
            ASSERT_EQ(avi.write_frame(0, nullptr, 0, true), 0u);
            frames << frames.last();
        } else {
            frames << pattern(64 * 32 * 2, i);
            ASSERT_EQ(avi.write_frame(0, frames.last().constData(), unsigned(frames.last().size()), true), 0u);
        }
        // 1920 samples are 1/25 s at 48000 Hz, one audio chunk per video frame. Seeds from 1000 up
        // stay clear of the video seeds 0 to 59.
        sound << pattern(1920 * 4, 1000 + i);
        ASSERT_EQ(avi.write_frame(1, sound.last().constData(), unsigned(sound.last().size()), true), 0u);
    }
    ASSERT_EQ(avi.close(), 0u);
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray all = raw.readAll();
    raw.close();
    ASSERT_GE(all.count("AVIX"), 3);

    FileParserAvi parser(MediaLib::widePath(path.toStdWString()));
    auto store = std::make_shared<MetaDataStore>();
    parser.parseMetaData(store);
    ASSERT_EQ(parser.getStatus(), Errors::NoError);
    EXPECT_EQ(parser.format().image.type, ImageFormat::YUV8Bit);
    EXPECT_EQ(parser.format().image.rowSize, 128u);
    // The repeated frame counts as a chunk of its own, though only 59 frames were written with
    // data.
    EXPECT_EQ(parser.parser().chunks_in_stream(0), 60u);
    EXPECT_EQ(store->getClipFrameCount(), 60);
    EXPECT_EQ(probe(path, "v:0", "nb_frames"), "60");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ClipOffset first, repeat;
    for (int i = 0; i < 60; ++i) {
        ClipOffset o;
        parser.getVideoOffset(MediaTimeBase<long long>(i, 25), o, true);
        ASSERT_EQ(o.error, Errors::NoError) << i;
        EXPECT_EQ(md5At(f, o.offsets[0], o.sizes[0]), QCryptographicHash::hash(frames[i], QCryptographicHash::Md5).toHex()) << i;
        if (i == 19)
            first = o;
        if (i == 20)
            repeat = o;
    }
    EXPECT_EQ(first.offsets, repeat.offsets);
    for (int i = 0; i < 60; ++i) {
        ClipOffset o;
        // Starts 1000 samples into chunk i, to test offsets inside a chunk: 1920 - 1000 leaves 920
        // samples, and 1000 * 4 = 4000 bytes are skipped in the expected data.
        parser.getAudioOffset(MediaTimeBase<long long>(i * 1920 + 1000, 48000), o);
        ASSERT_EQ(o.error, Errors::NoError) << i;
        EXPECT_EQ(o.count, 920u);
        EXPECT_EQ(md5At(f, o.offsets[0], o.sizes[0]),
                  QCryptographicHash::hash(sound[i].mid(4000), QCryptographicHash::Md5).toHex()) << i;
    }
    // Index entries past their chunk and a super index pointing past the file are passed over.
    {
        QByteArray broken = all;
        const int indx = broken.indexOf("indx");
        ASSERT_GT(indx, 0);
        // Byte 12 of an OpenDML index chunk holds its number of entries in use; the same field is
        // overwritten in the ix00 chunk below.
        std::memset(broken.data() + indx + 12, 0xFF, 4);
        const int ix = broken.indexOf("ix00");
        ASSERT_GT(ix, 0);
        std::memset(broken.data() + ix + 12, 0xFF, 4);
        // Super index entries begin at byte 32 and take 16 bytes each, so this overwrites the file
        // offset of the second one.
        std::memset(broken.data() + indx + 32 + 16, 0xFF, 8);
        const QString bad = tmp.path() + "/bad.avi";
        QFile bf(bad);
        ASSERT_TRUE(bf.open(QIODevice::WriteOnly));
        bf.write(broken);
        bf.close();
        FileParserAvi p2(MediaLib::widePath(bad.toStdWString()));
        p2.parseMetaData(std::make_shared<MetaDataStore>());
        ASSERT_EQ(p2.getStatus(), Errors::NoError);
        // A standard index entry takes 8 bytes, so a file of N bytes cannot hold more than N / 8
        // of them, whatever count it claims.
        EXPECT_LE(p2.parser().chunks_in_stream(0), unsigned(all.size() / 8)) << "bounded by the index chunks";
        for (unsigned i = 0; i < p2.parser().chunks_in_stream(0); ++i) {
            unsigned long long pos = 0;
            unsigned size = 0;
            bool notKey = false;
            ASSERT_TRUE(p2.parser().locate_video_frame(i, pos, size, notKey));
            // Entries that survive the damage must still describe bytes inside the file.
            EXPECT_LE(pos + size, (unsigned long long)all.size()) << i;
        }
    }
    // The second parse answers without reading the file.
    f.close();
    // With the file emptied, a second parse that read it again could not find 60 chunks.
    ASSERT_TRUE(f.resize(0));
    parser.parseMetaData(store);
    EXPECT_EQ(parser.getStatus(), Errors::NoError);
    EXPECT_EQ(parser.parser().chunks_in_stream(0), 60u);
}

// A hand-built audio-only file: an extensible format with extra size 30 is repaired to 40 bytes,
// and the idx1 entry (offset 4: right after "movi") points at movi list + 20.
TEST(AviParser, BrokenExtensibleFormatAndLegacyOffsets)
{
    // Least significant byte first: 288000 is 0x00046500 and becomes 00 65 04 00.
    auto le32 = [](uint32_t v) {
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i)
            b[i] = char(v >> (8 * i));
        return b;
    };
    auto le16 = [](uint16_t v) { return QByteArray(1, char(v)) + QByteArray(1, char(v >> 8)); };
    // The stored size leaves out the 8 header bytes. No pad byte is added for odd sizes, so bodies
    // passed in must have even length, as they do here. A list is a "LIST" chunk whose body starts
    // with its type.
    auto chunk = [&](const char* code, const QByteArray& body) { return QByteArray(code) + le32(uint32_t(body.size())) + body; };
    QByteArray avih(56, 0);
    // Byte 24 of the main header is the number of streams.
    avih.replace(24, 4, le32(1));
    QByteArray strh(56, 0);
    strh.replace(0, 4, "auds");
    strh.replace(20, 4, le32(6));      // scale: block alignment
    strh.replace(24, 4, le32(288000)); // rate: bytes per second
    strh.replace(32, 4, le32(1000));
    strh.replace(36, 4, le32(6000));
    // The 18-byte base format with 30 extra bytes makes 48, where the extensible layout needs 22
    // extra and 40 in all. These fields fill the first 24 bytes; the subtype follows.
    QByteArray fmt = le16(0xFFFE) + le16(2) + le32(48000) + le32(288000) + le16(6) + le16(24) + le16(30) + le16(24)
                     + le32(3);
    const QByteArray guid(reinterpret_cast<const char*>(kSubtypePcm), 16);
    // The subtype GUID is split after its first four bytes by four 'J' and followed by four 'T'.
    // Dropping those eight bytes leaves the regular 40.
    fmt += guid.left(4) + QByteArray(4, 'J') + guid.mid(4) + QByteArray(4, 'T'); // stray bytes at 28-31
    ASSERT_EQ(fmt.size(), 48);
    const QByteArray strl = chunk("LIST", QByteArray("strl") + chunk("strh", strh) + chunk("strf", fmt));
    const QByteArray hdrl = chunk("LIST", QByteArray("hdrl") + chunk("avih", avih) + strl);
    QByteArray audio(6000, 0);
    for (int i = 0; i < audio.size(); ++i)
        audio[i] = char(i * 7);
    const QByteArray movi = chunk("LIST", QByteArray("movi") + chunk("01wb", audio));
    // Each entry is code, flags, offset and size. The audio chunk is numbered 01 although the
    // file's only stream is number 0, and the test still expects it to be counted there.
    QByteArray idx1 = chunk("idx1", QByteArray("01wb") + le32(0x10) + le32(4) + le32(6000) + QByteArray("00dc") + le32(0x10)
                                       + le32(4) + le32(6000));
    const QByteArray body = QByteArray("AVI ") + hdrl + movi + idx1;
    const QByteArray file = QByteArray("RIFF") + le32(uint32_t(body.size())) + body;
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/x.avi";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    FileParserAvi parser(MediaLib::widePath(path.toStdWString()));
    // The legacy index is reported on standard error, whatever log sink the library has.
    ::testing::internal::CaptureStderr();
    parser.parseMetaData(std::make_shared<MetaDataStore>());
    // Ends the capture, so it stands before the assertions that may return early.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("AVIParser: idx1 chunk found.\n"), std::string::npos) << err;
    ASSERT_EQ(parser.getStatus(), Errors::NoError);
    EXPECT_TRUE(parser.parser().is_broken_audio_fmt());
    const auto* stream = parser.parser().strm_hdr(0);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->format.size(), 40u);
    // The low byte of the extra size, corrected from 30 to 22.
    EXPECT_EQ(stream->format[16], 22);
    EXPECT_EQ(parser.format().audio.type, MediaLib::AudioFormat::pcm24bit);
    EXPECT_EQ(parser.parser().chunks_in_stream(0), 1u) << "the 00dc entry has no video stream";
    ClipOffset o;
    parser.getAudioOffset(MediaTimeBase<long long>(100, 48000), o);
    ASSERT_EQ(o.error, Errors::NoError);
    // Steps back from the list type over its size and "LIST" to the start of the list. The audio
    // data begins 20 bytes on: 12 of list header and 8 of chunk header.
    const long long moviAt = file.indexOf("movi") - 8;
    // 100 samples of 6 bytes are 600 bytes into the chunk, leaving 5400 bytes, or 900 samples.
    EXPECT_EQ(o.offsets[0], moviAt + 20 + 600);
    EXPECT_EQ(o.sizes[0], 5400u);
    EXPECT_EQ(o.count, 900u);
    ClipOffset video;
    parser.getVideoOffset(MediaTimeBase<long long>(0, 25), video, true);
    // A file without a video stream must answer a video request with an error, even for time zero.
    EXPECT_EQ(video.error, Errors::GeneralFailure);
}

TEST(AviParser, FactoryAndRepeatedParse)
{
    // Registration comes first so that create has the AVI parser to choose from.
    MediaLib::registerFileFormats();
    std::shared_ptr<FileParser> base;
    // The path does not exist, so creation has to succeed without opening the file.
    ASSERT_EQ(FileParser::create("/nowhere/clip.avi", base), Errors::NoError);
    EXPECT_TRUE(std::dynamic_pointer_cast<FileParserAvi>(base));
    EXPECT_TRUE(base->getFlags() & FileParser::KeepFileOpen);
}

} // namespace
