// AVI files from our writer read by ffprobe and ffmpeg: stream formats, frame count equal to
// the header's length (repeats for gaps included), packet data equal to what went in (md5 per
// frame), audio decoded as written, further AVIX segments read whole, and the layout numbers
// of the header and the page-aligned frames.
#include "AVIFile.h"
#include "FileFormats.h"
#include "FileWriterAvi.h"
#include "MediaMetaData.h"
#include "MediaStream.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <cerrno>
#include <cstring>

using MediaLib::ClipFormat;
using MediaLib::FileWriter;
using MediaLib::MediaData;
using MediaLib::MediaStream;
using MediaLib::MetaDataStore;
namespace Errors = MediaLib::Errors;

namespace {

QByteArray run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForStarted(10000)) << program.toStdString();
    EXPECT_TRUE(p.waitForFinished(120000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << p.readAllStandardError().constData();
    return p.readAllStandardOutput();
}

// A page-aligned buffer, as the capture pool hands out.
class PageBuffer : public MediaLib::IBuffer {
public:
    explicit PageBuffer(unsigned n)
    {
        block = std::aligned_alloc(4096, (n + 4095) / 4096 * 4096);
        data = static_cast<uint8_t*>(block);
        size = capacity = n;
    }
    ~PageBuffer() override { std::free(block); }
    std::shared_ptr<IBuffer> create(unsigned n) override { return std::make_shared<PageBuffer>(n); }
    void release() override {}
};

std::shared_ptr<MediaStream> streamIn(const QString& folder, const QString& name)
{
    auto store = std::make_shared<MetaDataStore>();
    store->setValue<std::wstring>(L"MediaLib:clipPath", folder.toStdWString());
    store->setValue<std::wstring>(L"MediaLib:clipName", name.toStdWString());
    store->setValue<unsigned>(L"MediaLib:videoContainer", ClipFormat::AVI);
    store->setValue<std::wstring>(L"xmpDM:tapeName", L"REEL42");
    return std::make_shared<MediaStream>(store);
}

MediaData item(bool video, const QByteArray& bytes, long long value, long long scale, long long length = 0)
{
    MediaData d;
    d.setProperty(video ? MediaData::video : MediaData::audio);
    d.time = MediaLib::MediaTime(value, scale);
    d.sampleLength = length;
    auto b = std::make_shared<PageBuffer>(unsigned(bytes.size()));
    std::memcpy(b->data, bytes.constData(), size_t(bytes.size()));
    d.setData(b);
    return d;
}

QByteArray bytes(int n, int seed)
{
    QByteArray b(n, 0);
    uint32_t x = uint32_t(seed) * 2654435761u + 7;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = char(x >> 16);
    }
    return b;
}

QList<QByteArray> framemd5(const QString& path, const char* map)
{
    QList<QByteArray> out;
    for (const QByteArray& line : run("ffmpeg", {"-v", "error", "-i", path, "-map", map, "-c", "copy", "-f", "framemd5", "-"}).split('\n'))
        if (!line.startsWith('#') && !line.trimmed().isEmpty())
            out << line.split(',').at(1).trimmed() + ":" + line.split(',').last().trimmed();
    return out;
}

struct Recording {
    QString path;
    // Per frame written: its index position and md5. ffmpeg reads a repeat (an index entry on
    // the previous chunk) as a gap in the time stamps, not as a packet.
    QList<QByteArray> videoMd5;
    QByteArray audio;
};

Recording record(const QString& folder, const QString& name, uint32_t type, uint32_t w, uint32_t h, int frames,
                 uint32_t audioType, int channels, uint64_t segment = 0, int gapAt = -1)
{
    MediaLib::registerFileFormats();
    ClipFormat f;
    f.container = ClipFormat::AVI;
    f.frameDuration = 1;
    f.frameDurationScale = 25;
    f.image.type = MediaLib::ImageFormat::Formats(type);
    f.image.width = w;
    f.image.height = h;
    f.audio.type = audioType;
    f.audio.channels = uint32_t(channels);
    f.audio.sampleRate = 48000;
    std::shared_ptr<FileWriter> writer;
    EXPECT_EQ(FileWriter::create(f, writer, nullptr), 0u);
    if (segment)
        static_cast<MediaLib::FileWriterAvi*>(writer.get())->setSegmentSize(segment);
    EXPECT_EQ(writer->open(streamIn(folder, name)), 0u);
    const uint32_t frameSize = MediaLib::ImageFormat::naturalRowSize(type, w) * h;
    const int blockBytes = channels * int(MediaLib::AudioFormat::bytesPerSample(audioType));
    Recording r;
    r.path = folder + "/" + name + ".avi";
    long long t = 0;
    for (int i = 0; i < frames; ++i) {
        if (i == gapAt)
            t += 2; // two frames missing: the last one is repeated twice
        const QByteArray v = bytes(int(frameSize), i);
        MediaData d = item(true, v, t, 25);
        EXPECT_EQ(writer->writePacket(d), 0u);
        r.videoMd5 << QByteArray::number(i + (gapAt >= 0 && i >= gapAt ? 2 : 0)) + ":"
                          + QCryptographicHash::hash(v, QCryptographicHash::Md5).toHex();
        if (channels) {
            const long long samples = (i == gapAt ? 3 : 1) * 1920;
            const QByteArray a = bytes(int(samples) * blockBytes, 1000 + i);
            MediaData ad = item(false, a, 0, 48000, samples);
            EXPECT_EQ(writer->writePacket(ad), 0u);
            r.audio += a;
        }
        ++t;
    }
    EXPECT_EQ(writer->close(), 0u);
    return r;
}

QByteArray probe(const QString& path, const char* entries)
{
    return run("ffprobe", {"-v", "error", "-count_packets", "-show_entries", entries, "-of", "flat", path});
}

} // namespace

TEST(AviWriter, FilesReadByFfprobeAndFfmpegWithThePacketsWritten)
{
    struct Case {
        uint32_t type;
        uint32_t w, h;
        const char* tag;
        uint32_t audio;
        int channels;
        const char* audioCodec;
    } const cases[] = {
        {MediaLib::ImageFormat::YUV8Bit, 1920, 1080, "UYVY", MediaLib::AudioFormat::pcm16bit, 2, "pcm_s16le"},
        {MediaLib::ImageFormat::YUV10Bit, 1280, 720, "v210", MediaLib::AudioFormat::pcm24bit, 6, "pcm_s24le"},
        {MediaLib::ImageFormat::RGB10Bit, 640, 360, "r210", 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        QTemporaryDir dir;
        Recording r = record(dir.path(), "take", c.type, c.w, c.h, 8, c.audio, c.channels, 0, 4);
        const QByteArray v = probe(r.path, "stream=codec_tag_string,width,height,nb_read_packets,nb_frames,channels,codec_name");
        EXPECT_TRUE(v.contains(QByteArray("codec_tag_string=\"") + c.tag + "\"")) << v.constData();
        EXPECT_TRUE(v.contains("streams.stream.0.nb_frames=\"10\"")) << v.constData();
        EXPECT_TRUE(v.contains("streams.stream.0.nb_read_packets=\"8\"")) << v.constData();
        EXPECT_TRUE(v.contains(QByteArray("width=") + QByteArray::number(c.w))) << v.constData();
        EXPECT_EQ(framemd5(r.path, "0:v"), r.videoMd5);
        if (c.channels) {
            EXPECT_TRUE(v.contains(QByteArray("codec_name=\"") + c.audioCodec + "\"")) << v.constData();
            EXPECT_TRUE(v.contains(QByteArray("streams.stream.1.channels=") + QByteArray::number(c.channels))) << v.constData();
            const QByteArray decoded = run("ffmpeg", {"-v", "error", "-i", r.path, "-map", "0:a", "-c", "copy", "-f", "data", "-"});
            EXPECT_EQ(decoded, r.audio);
        }
        // exiftool reads the XMP packet put in at close.
        const QByteArray xmp = run("exiftool", {"-XMP:TapeName", "-s3", r.path});
        EXPECT_EQ(xmp.trimmed(), QByteArray("REEL42"));
        const QByteArray mi = run("mediainfo", {"--Inform=General;%Duration%", r.path});
        EXPECT_EQ(mi.trimmed(), QByteArray("400"));
        QFile f(r.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(200);
        uint32_t total;
        std::memcpy(&total, head.constData() + 48, 4);
        EXPECT_EQ(total, 10u);
    }
}

TEST(AviWriter, LayoutNumbers)
{
    EXPECT_EQ(AVIFile::calc_padding(65748, 12), 3864u);
    EXPECT_EQ(AVIFile::calc_padding(4096 - 12, 12), 0u);
    EXPECT_EQ(AVIFile::calc_padding(4096, 0), 0u);
    EXPECT_EQ(AVIFile::calc_padding(4000, 0), 4184u); // 88 is below the 2040-byte minimum
    QTemporaryDir dir;
    Recording one = record(dir.path(), "one", MediaLib::ImageFormat::YUV8Bit, 1920, 1080, 1, 0, 0);
    QFile f(one.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    uint32_t hdrl;
    // exempi moves the JUNK out of hdrl when it adds the XMP; the data stays where it was.
    std::memcpy(&hdrl, all.constData() + 16, 4);
    EXPECT_TRUE(hdrl == 69600u || hdrl == 69600u - 8 - 3864) << hdrl;
    EXPECT_EQ(all.mid(69632 - 4, 4), QByteArray("movi"));
    // The frame's data starts on the page after the movi list's first block.
    EXPECT_EQ(all.mid(69632 + 4088, 4), QByteArray("00db"));
    EXPECT_EQ("0:" + QCryptographicHash::hash(all.mid(69632 + 4096, 4147200), QCryptographicHash::Md5).toHex(), one.videoMd5[0]);
    EXPECT_EQ(all.mid(69632 + 4096 + 4147200 - 2048 + 2048, 4), QByteArray("JUNK"));
    EXPECT_TRUE(all.contains("Vyn AVI Writer v1.0"));

    // One video and 16-bit stereo audio.
    Recording two = record(dir.path(), "two", MediaLib::ImageFormat::YUV8Bit, 64, 32, 1, MediaLib::AudioFormat::pcm16bit, 2);
    QFile g(two.path);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QByteArray b = g.read(135168);
    std::memcpy(&hdrl, b.constData() + 16, 4);
    EXPECT_TRUE(hdrl == 135136u || hdrl == 135136u - 8 - 3762) << hdrl;
    {
        // The plain file, before any XMP: the hdrl list holds the JUNK.
        tagVIDEOINFOHEADER vi{};
        vi.bmiHeader.biSize = 40;
        vi.bmiHeader.biWidth = 1001;
        vi.bmiHeader.biHeight = 10;
        vi.bmiHeader.biCompression = 0x59565955;
        vi.AvgTimePerFrame = 333666;
        VideoStreamInfo video(&vi);
        EXPECT_EQ(video.field(StreamInfo::Rate), 30000u);
        EXPECT_EQ(video.field(StreamInfo::Scale), 1001u);
        EXPECT_EQ(video.field(StreamInfo::Quality), 9800u);
        std::vector<const StreamInfo*> streams{&video};
        AVIFile avi;
        const std::string p = (dir.path() + "/plain.avi").toStdString();
        ASSERT_EQ(avi.open(p.c_str(), streams), 0u);
        EXPECT_EQ(avi.drop_frame(0), AVIFile::kFail);
        char frame[100] = {};
        EXPECT_EQ(avi.write_frame(0, frame, sizeof frame, true), 0u);
        EXPECT_EQ(avi.drop_frame(0), 0u);
        EXPECT_EQ(avi.close(), 0u);
        QFile pf(dir.path() + "/plain.avi");
        ASSERT_TRUE(pf.open(QIODevice::ReadOnly));
        const QByteArray ph = pf.read(200);
        std::memcpy(&hdrl, ph.constData() + 16, 4);
        EXPECT_EQ(hdrl, 69600u);
        uint32_t v;
        std::memcpy(&v, ph.constData() + 32, 4);
        EXPECT_EQ(v, 33366u);
        std::memcpy(&v, ph.constData() + 48, 4);
        EXPECT_EQ(v, 2u);
    }
    EXPECT_EQ(b.mid(135168 - 4, 4), QByteArray("movi"));

    // No file for an image format without mapping; an existing file is kept.
    ClipFormat bad;
    bad.container = ClipFormat::AVI;
    bad.image.type = MediaLib::ImageFormat::NV12;
    std::shared_ptr<FileWriter> w;
    ASSERT_EQ(FileWriter::create(bad, w, nullptr), 0u);
    EXPECT_EQ(w->open(streamIn(dir.path(), "bad")), Errors::Unsupported);
    EXPECT_FALSE(QFile::exists(dir.path() + "/bad.avi"));
    bad.image.type = MediaLib::ImageFormat::YUV8Bit;
    ASSERT_EQ(FileWriter::create(bad, w, nullptr), 0u);
    EXPECT_EQ(w->open(streamIn(dir.path(), "one")), Errors::CannotOpen);
    EXPECT_EQ(QFile(one.path).size(), all.size());
}

TEST(AviWriter, FurtherRiffSegmentsReadWhole)
{
    QTemporaryDir dir;
    // Segments of about 1 MB: 60 frames of 64 KiB and audio make several AVIX segments.
    Recording r = record(dir.path(), "long", MediaLib::ImageFormat::YUV8Bit, 256, 128, 60, MediaLib::AudioFormat::pcm16bit, 2,
                         1000000);
    QFile f(r.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    EXPECT_GE(all.count("AVIX"), 3);
    const QByteArray v = probe(r.path, "stream=nb_read_packets,nb_frames");
    EXPECT_TRUE(v.contains("streams.stream.0.nb_read_packets=\"60\"")) << v.constData();
    EXPECT_TRUE(v.contains("streams.stream.0.nb_frames=\"60\"")) << v.constData();
    EXPECT_EQ(framemd5(r.path, "0:v"), r.videoMd5);
    const QByteArray decoded = run("ffmpeg", {"-v", "error", "-i", r.path, "-map", "0:a", "-c", "copy", "-f", "data", "-"});
    EXPECT_EQ(decoded, r.audio);
    const QByteArray mi = run("mediainfo", {"--Inform=General;%Format_Profile%|%Duration%", r.path});
    EXPECT_EQ(mi.trimmed(), QByteArray("OpenDML|2400"));
}

TEST(AviWriter, WriteErrorsAreLatched)
{
    // A full device: every write fails with ENOSPC and the file reports it (the writer node
    // turns it into 22, other errors into 31).
    tagVIDEOINFOHEADER vi{};
    vi.bmiHeader.biSize = 40;
    vi.bmiHeader.biWidth = 64;
    vi.bmiHeader.biHeight = 32;
    vi.bmiHeader.biCompression = 0x59565955;
    vi.AvgTimePerFrame = 400000;
    VideoStreamInfo video(&vi);
    std::vector<const StreamInfo*> streams{&video};
    AVIFile avi;
    ASSERT_EQ(avi.open("/dev/full", streams), 0u);
    EXPECT_EQ(avi.error(), ENOSPC);
    char frame[64] = {};
    avi.write_frame(0, frame, sizeof frame, true);
    EXPECT_EQ(avi.close(), 0u);
    EXPECT_EQ(avi.error(), ENOSPC);
    EXPECT_NE(avi.open("/nonexistent/dir/x.avi", streams), 0u);
    EXPECT_FALSE(avi.opened());

    // Existing targets are refused unless overwrite was asked for.
    QTemporaryDir dir;
    MediaLib::registerFileFormats();
    ClipFormat f;
    f.container = ClipFormat::AVI;
    f.frameDuration = 1;
    f.frameDurationScale = 25;
    f.image.type = MediaLib::ImageFormat::YUV8Bit;
    f.image.width = 64;
    f.image.height = 32;
    QFile keep(dir.path() + "/kept.avi");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("precious");
    keep.close();
    std::shared_ptr<FileWriter> w;
    ASSERT_EQ(FileWriter::create(f, w, nullptr), 0u);
    EXPECT_EQ(w->open(streamIn(dir.path(), "kept")), Errors::CannotOpen);
    EXPECT_EQ(QFile(dir.path() + "/kept.avi").size(), 8);
    MediaData d = item(true, bytes(64 * 32 * 2, 1), 0, 25);
    EXPECT_EQ(w->writePacket(d), Errors::FileAccess);
}

TEST(AviWriter, MotionJpegFramesAsWritten)
{
    QTemporaryDir dir;
    run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames:v", "4", "-c:v", "mjpeg",
                   "-f", "image2", dir.path() + "/f%d.jpg"});
    MediaLib::registerFileFormats();
    ClipFormat f;
    f.container = ClipFormat::AVI;
    f.frameDuration = 1;
    f.frameDurationScale = 25;
    f.image.type = MediaLib::ImageFormat::MJPEG;
    f.image.width = 320;
    f.image.height = 240;
    std::shared_ptr<FileWriter> w;
    ASSERT_EQ(FileWriter::create(f, w, nullptr), 0u);
    ASSERT_EQ(w->open(streamIn(dir.path(), "mjpeg")), 0u);
    QList<QByteArray> want;
    for (int i = 1; i <= 4; ++i) {
        QFile j(dir.path() + QString("/f%1.jpg").arg(i));
        ASSERT_TRUE(j.open(QIODevice::ReadOnly));
        const QByteArray b = j.readAll();
        MediaData d = item(true, b, i - 1, 25);
        ASSERT_EQ(w->writePacket(d), 0u);
        want << QByteArray::number(i - 1) + ":" + QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex();
    }
    ASSERT_EQ(w->close(), 0u);
    const QString path = dir.path() + "/mjpeg.avi";
    const QByteArray v = probe(path, "stream=codec_name,codec_tag_string,nb_frames");
    EXPECT_TRUE(v.contains("codec_tag_string=\"MJPG\"")) << v.constData();
    EXPECT_TRUE(v.contains("nb_frames=\"4\"")) << v.constData();
    EXPECT_EQ(framemd5(path, "0:v"), want);
}
