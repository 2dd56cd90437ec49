// AVI files from our writer read by ffprobe and ffmpeg: stream formats, frame count equal to
// the header's length (repeats for gaps included), packet data equal to what went in (md5 per
// frame), audio decoded as written, further AVIX segments read whole, and the layout numbers
// of the header and the page-aligned frames; a segment at the real size, the XMP rewrite
// leaving every index offset in place, and a full volume and a file-size limit seen through the
// writer node.
#include "AVIFile.h"
#include "FileFormats.h"
#include "FileWriterAvi.h"
#include "MediaMetaData.h"
#include "MediaStream.h"

#include "TestFolder.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using MediaLib::ClipFormat;
using MediaLib::FileWriter;
using MediaLib::MediaData;
using MediaLib::MediaStream;
using MediaLib::MetaDataStore;
namespace Errors = MediaLib::Errors;

namespace {

using filetest::run;

// A page-aligned buffer, as the capture pool hands out.
class PageBuffer : public MediaLib::IBuffer {
public:
    // aligned_alloc takes a size that is a multiple of the alignment, so the block is rounded up
    // to whole pages: n = 1 gives 4096 bytes, n = 4097 gives 8192. size and capacity still report
    // n, not the rounded length, so a writer that goes by them sees the exact payload.
    explicit PageBuffer(unsigned n)
    {
        block = std::aligned_alloc(4096, (n + 4095) / 4096 * 4096);
        data = static_cast<uint8_t*>(block);
        size = capacity = n;
    }
    ~PageBuffer() override { std::free(block); }
    std::shared_ptr<IBuffer> create(unsigned n) override { return std::make_shared<PageBuffer>(n); }
    // Releasing does nothing because the memory belongs to the object: it is freed in the
    // destructor, when the last shared_ptr goes.
    void release() override {}
};

// Describes a take to the writer by metadata alone: the folder and name decide the target path,
// here folder/name.avi. The tape name is there to be found again: exiftool must read REEL42 out of
// the finished file.
std::shared_ptr<MediaStream> streamIn(const QString& folder, const QString& name)
{
    auto store = std::make_shared<MetaDataStore>();
    store->setValue<std::wstring>(L"MediaLib:clipPath", folder.toStdWString());
    store->setValue<std::wstring>(L"MediaLib:clipName", name.toStdWString());
    store->setValue<unsigned>(L"MediaLib:videoContainer", ClipFormat::AVI);
    store->setValue<std::wstring>(L"xmpDM:tapeName", L"REEL42");
    return std::make_shared<MediaStream>(store);
}

// Wraps a payload for writePacket. The bytes are copied into a page-aligned buffer of their own,
// so the caller's array may go afterwards. value counts in units of 1/scale second; length is the
// number of samples per channel and stays 0 for video.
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

// Reproducible noise: the same n and seed give the same bytes, and each frame gets its own seed,
// so a swapped, repeated or shifted frame shows up as a different md5.
QByteArray bytes(int n, int seed)
{
    QByteArray b(n, 0);
    uint32_t x = uint32_t(seed) * 2654435761u + 7;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat after very few
        // steps.
        b[i] = char(x >> 16);
    }
    return b;
}

// Reduces ffmpeg's framemd5 listing to one "time:md5" string per packet. A line such as "0, 6, 6,
// 1, 4096, abc" becomes "6:abc": field 1 is the time stamp in frames, the last one the hash. Lines
// starting with # are the listing's header.
QList<QByteArray> framemd5(const QString& path, const char* map)
{
    QList<QByteArray> out;
    // With "-c copy" the packets are hashed as stored. Without it ffmpeg would decode first, and
    // the hashes could not be compared with the bytes handed to the writer.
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
    // The sound of all items joined in the order written, to compare with the whole track as
    // ffmpeg extracts it.
    QByteArray audio;
};

// Writes a take through the writer node and returns what a reader must find in it. audioType and
// channels of 0 give a file without sound, segment 0 keeps the writer's own segment size, and
// gapAt names the frame before which two frames are missing (-1 for none).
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
    // The cast relies on the container set above being AVI, and on create having returned the
    // matching writer.
    if (segment)
        static_cast<MediaLib::FileWriterAvi*>(writer.get())->setSegmentSize(segment);
    EXPECT_EQ(writer->open(streamIn(folder, name)), 0u);
    // Bytes of one picture as stored: 1920x1080 in YUV8Bit is 3840 * 1080 = 4147200.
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
        // The expected position jumps by two from the gap on. With gapAt = 4 the eight frames
        // stand at 0, 1, 2, 3, 6, 7, 8 and 9, so the index covers ten positions for eight packets.
        r.videoMd5 << QByteArray::number(i + (gapAt >= 0 && i >= gapAt ? 2 : 0)) + ":"
                          + QCryptographicHash::hash(v, QCryptographicHash::Md5).toHex();
        if (channels) {
            // One frame lasts 48000 / 25 = 1920 samples. The item at the gap carries three frames
            // of sound, 5760 samples, so that the audio is as long as the picture with its
            // repeats.
            const long long samples = (i == gapAt ? 3 : 1) * 1920;
            const QByteArray a = bytes(int(samples) * blockBytes, 1000 + i);
            // Audio items all carry time 0 here: the track is expected to follow the order of
            // writing, not the time stamps.
            MediaData ad = item(false, a, 0, 48000, samples);
            EXPECT_EQ(writer->writePacket(ad), 0u);
            r.audio += a;
        }
        ++t;
    }
    EXPECT_EQ(writer->close(), 0u);
    return r;
}

// nb_frames comes from the header, while nb_read_packets is counted by reading the file through,
// which needs -count_packets. Asking for both lets a test compare what the header claims with what
// is there. The flat form gives lines like streams.stream.0.nb_frames="10".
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
        // Eight frames with a gap before frame 4: the two repeats make the length ten.
        Recording r = record(dir.path(), "take", c.type, c.w, c.h, 8, c.audio, c.channels, 0, 4);
        const QByteArray v = probe(r.path, "stream=codec_tag_string,width,height,nb_read_packets,nb_frames,channels,codec_name");
        EXPECT_TRUE(v.contains(QByteArray("codec_tag_string=\"") + c.tag + "\"")) << v.constData();
        // The header counts the repeats, 8 + 2 = 10, while only the eight real chunks are read as
        // packets.
        EXPECT_TRUE(v.contains("streams.stream.0.nb_frames=\"10\"")) << v.constData();
        EXPECT_TRUE(v.contains("streams.stream.0.nb_read_packets=\"8\"")) << v.constData();
        EXPECT_TRUE(v.contains(QByteArray("width=") + QByteArray::number(c.w))) << v.constData();
        EXPECT_EQ(framemd5(r.path, "0:v"), r.videoMd5);
        // The case without sound has a null audioCodec, which must not reach the QByteArray
        // concatenation below.
        if (c.channels) {
            EXPECT_TRUE(v.contains(QByteArray("codec_name=\"") + c.audioCodec + "\"")) << v.constData();
            EXPECT_TRUE(v.contains(QByteArray("streams.stream.1.channels=") + QByteArray::number(c.channels))) << v.constData();
            // Copied out as raw data without decoding, so the comparison covers the stored sample
            // bytes themselves, including their byte order.
            const QByteArray decoded = run("ffmpeg", {"-v", "error", "-i", r.path, "-map", "0:a", "-c", "copy", "-f", "data", "-"});
            EXPECT_EQ(decoded, r.audio);
        }
        // exiftool reads the XMP packet put in at close.
        const QByteArray xmp = run("exiftool", {"-XMP:TapeName", "-s3", r.path});
        EXPECT_EQ(xmp.trimmed(), QByteArray("REEL42"));
        // Milliseconds: ten frames of 40 ms, the repeats included.
        const QByteArray mi = run("mediainfo", {"--Inform=General;%Duration%", r.path});
        EXPECT_EQ(mi.trimmed(), QByteArray("400"));
        QFile f(r.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(200);
        uint32_t total;
        // The total frame count of the main header. RIFF takes 12 bytes, the hdrl list header 12
        // and the avih chunk header 8, so the header's fields begin at 32; this is the fifth of
        // them, at 32 + 16 = 48.
        std::memcpy(&total, head.constData() + 48, 4);
        EXPECT_EQ(total, 10u);
    }
}

TEST(AviWriter, LayoutNumbers)
{
    // The padding is the payload of a JUNK chunk, whose own 8-byte header comes on top, followed
    // by as many bytes as the second argument says. Here 65748 + 8 + 3864 + 12 = 69632, which is
    // 17 pages of 4096.
    EXPECT_EQ(AVIFile::calc_padding(65748, 12), 3864u);
    // The 12 bytes that follow already end on a page, so no JUNK is needed.
    EXPECT_EQ(AVIFile::calc_padding(4096 - 12, 12), 0u);
    EXPECT_EQ(AVIFile::calc_padding(4096, 0), 0u);
    // 4000 + 8 + 88 would reach 4096; as 88 is too small, another page is added: 4000 + 8 + 4184 =
    // 8192.
    EXPECT_EQ(AVIFile::calc_padding(4000, 0), 4184u); // 88 is below the 2040-byte minimum
    QTemporaryDir dir;
    Recording one = record(dir.path(), "one", MediaLib::ImageFormat::YUV8Bit, 1920, 1080, 1, 0, 0);
    QFile f(one.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    // Size field of the hdrl list, at 12 (RIFF header) + 4 (LIST) = 16. It counts from byte 20.
    uint32_t hdrl;
    // exempi moves the JUNK out of hdrl when it adds the XMP; the data stays where it was.
    std::memcpy(&hdrl, all.constData() + 16, 4);
    // 20 + 69600 = 69620, and the 12-byte header of the movi list fills up to 69632. The second
    // value is the same list without its JUNK chunk, 8 + 3864 bytes shorter; either one leaves
    // movi in the same place, as the next check confirms.
    EXPECT_TRUE(hdrl == 69600u || hdrl == 69600u - 8 - 3864) << hdrl;
    EXPECT_EQ(all.mid(69632 - 4, 4), QByteArray("movi"));
    // The frame's data starts on the page after the movi list's first block.
    EXPECT_EQ(all.mid(69632 + 4088, 4), QByteArray("00db"));
    // The hash covers exactly one picture, 1920 * 1080 * 2 = 4147200 bytes, taken straight from
    // the file at the page boundary. This checks the layout without relying on a reader to find
    // the frame.
    EXPECT_EQ("0:" + QCryptographicHash::hash(all.mid(69632 + 4096, 4147200), QCryptographicHash::Md5).toHex(), one.videoMd5[0]);
    // The picture is 1012.5 pages long and so ends in the middle of a page. A JUNK chunk follows
    // directly after its last byte.
    EXPECT_EQ(all.mid(69632 + 4096 + 4147200 - 2048 + 2048, 4), QByteArray("JUNK"));
    EXPECT_TRUE(all.contains("Vyn AVI Writer v1.0"));

    // One video and 16-bit stereo audio.
    Recording two = record(dir.path(), "two", MediaLib::ImageFormat::YUV8Bit, 64, 32, 1, MediaLib::AudioFormat::pcm16bit, 2);
    QFile g(two.path);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QByteArray b = g.read(135168);
    std::memcpy(&hdrl, b.constData() + 16, 4);
    // The audio stream's headers and index add 65638 bytes, and the padding shrinks by 102 from
    // 3864 to 3762. The start of the data therefore moves by exactly 65536 bytes, 16 pages, to
    // 135168.
    EXPECT_TRUE(hdrl == 135136u || hdrl == 135136u - 8 - 3762) << hdrl;
    {
        // The plain file, before any XMP: the hdrl list holds the JUNK.
        tagVIDEOINFOHEADER vi{};
        vi.bmiHeader.biSize = 40;
        vi.bmiHeader.biWidth = 1001;
        vi.bmiHeader.biHeight = 10;
        vi.bmiHeader.biCompression = 0x59565955;
        // Frame duration in units of 100 ns. It is not a whole number of frames per second:
        // 10000000 / 333666 is about 29.97, which the stream header must express as 30000/1001.
        vi.AvgTimePerFrame = 333666;
        VideoStreamInfo video(&vi);
        EXPECT_EQ(video.field(StreamInfo::Rate), 30000u);
        EXPECT_EQ(video.field(StreamInfo::Scale), 1001u);
        EXPECT_EQ(video.field(StreamInfo::Quality), 9800u);
        std::vector<const StreamInfo*> streams{&video};
        AVIFile avi;
        const std::string p = (dir.path() + "/plain.avi").toStdString();
        ASSERT_EQ(avi.open(p.c_str(), streams), 0u);
        // A dropped frame is a repeat of the one before it, so dropping is refused while the
        // stream has no frame yet.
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
        // The first field of the main header is the frame duration in microseconds, rounded down:
        // 333666 / 10 = 33366.
        EXPECT_EQ(v, 33366u);
        std::memcpy(&v, ph.constData() + 48, 4);
        // One written frame plus one repeat; the refused drop before them is not counted.
        EXPECT_EQ(v, 2u);
    }
    EXPECT_EQ(b.mid(135168 - 4, 4), QByteArray("movi"));

    // No file for an image format without mapping; an existing file is kept.
    ClipFormat bad;
    bad.container = ClipFormat::AVI;
    bad.image.type = MediaLib::ImageFormat::NV12;
    std::shared_ptr<FileWriter> w;
    // Creating the writer succeeds even for an image format it cannot store. The refusal comes
    // from open, and it must come before a file is made, as the next checks show.
    ASSERT_EQ(FileWriter::create(bad, w, nullptr), 0u);
    EXPECT_EQ(w->open(streamIn(dir.path(), "bad")), Errors::Unsupported);
    EXPECT_FALSE(QFile::exists(dir.path() + "/bad.avi"));
    bad.image.type = MediaLib::ImageFormat::YUV8Bit;
    ASSERT_EQ(FileWriter::create(bad, w, nullptr), 0u);
    // The image format is fine now, so it is the existing one.avi that makes open fail. Its size
    // is compared with the earlier reading to show that it was not truncated on the way.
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
    // 60 frames of 65536 bytes and 60 sound items of 7680 bytes come to 4392960 bytes. At about 1
    // MB per segment that is the first RIFF and at least three AVIX segments.
    EXPECT_GE(all.count("AVIX"), 3);
    const QByteArray v = probe(r.path, "stream=nb_read_packets,nb_frames");
    // A reader that stopped at the end of the first segment would count fewer packets than the
    // header's 60.
    EXPECT_TRUE(v.contains("streams.stream.0.nb_read_packets=\"60\"")) << v.constData();
    EXPECT_TRUE(v.contains("streams.stream.0.nb_frames=\"60\"")) << v.constData();
    EXPECT_EQ(framemd5(r.path, "0:v"), r.videoMd5);
    const QByteArray decoded = run("ffmpeg", {"-v", "error", "-i", r.path, "-map", "0:a", "-c", "copy", "-f", "data", "-"});
    EXPECT_EQ(decoded, r.audio);
    const QByteArray mi = run("mediainfo", {"--Inform=General;%Format_Profile%|%Duration%", r.path});
    // 60 frames of 40 ms; the OpenDML profile shows that the further segments are recognised.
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
    // Opening the device itself works, and open returns 0 although writing the headers has failed
    // already. The failure is visible only through error(), so a caller has to ask for it.
    ASSERT_EQ(avi.open("/dev/full", streams), 0u);
    EXPECT_EQ(avi.error(), ENOSPC);
    char frame[64] = {};
    avi.write_frame(0, frame, sizeof frame, true);
    // close returns 0 as well and does not clear the error: the check after it still finds ENOSPC.
    EXPECT_EQ(avi.close(), 0u);
    EXPECT_EQ(avi.error(), ENOSPC);
    // The same object is used again after close; a failed open must leave it in the closed state.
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
    // A packet given to a writer whose open failed is answered with an error of its own,
    // FileAccess, rather than written anywhere.
    EXPECT_EQ(w->writePacket(d), Errors::FileAccess);
}

TEST(AviWriter, MotionJpegFramesAsWritten)
{
    QTemporaryDir dir;
    // ffmpeg numbers the pictures from 1, so file f1.jpg is the frame at time 0.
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
        // Compressed frames differ in length, so the chunk size has to come from each buffer and
        // not from the picture's width and height.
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

namespace {

VideoStreamInfo uyvy(uint32_t w, uint32_t h)
{
    tagVIDEOINFOHEADER vi{};
    vi.bmiHeader.biSize = 40;
    vi.bmiHeader.biWidth = int32_t(w);
    vi.bmiHeader.biHeight = int32_t(h);
    vi.bmiHeader.biPlanes = 1;
    vi.bmiHeader.biBitCount = 16;
    vi.bmiHeader.biCompression = 0x59565955;
    vi.bmiHeader.biSizeImage = w * h * 2;
    // 400000 units of 100 ns are 40 ms, 25 frames per second. The tests below count 1920 samples
    // of 48000 Hz sound for each such frame.
    vi.AvgTimePerFrame = 400000;
    return VideoStreamInfo(&vi);
}

AudioStreamInfo stereo16()
{
    WAVEFORMATEX f{};
    f.wFormatTag = 1;
    f.nChannels = 2;
    f.nSamplesPerSec = 48000;
    f.wBitsPerSample = 16;
    // The derived fields must agree with the others: 2 channels * 2 bytes = 4 per sample, and
    // 48000 * 4 = 192000 bytes per second.
    f.nBlockAlign = 4;
    f.nAvgBytesPerSec = 192000;
    return AudioStreamInfo(&f);
}

// Copies the bytes instead of casting the pointer, as the offsets need not be aligned. The host
// must be little-endian like the file, and at + 4 must not pass the end of b, since nothing is
// checked here.
uint32_t le32(const QByteArray& b, qint64 at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

// Reads a small piece of a file too large to load whole. It moves the file's position, and the
// result is shorter than n at the end of the file.
QByteArray readAt(QFile& f, qint64 at, qint64 n)
{
    f.seek(at);
    return f.read(n);
}

// Every absolute offset of the OpenDML indexes and every idx1 offset lands on the chunk it
// names, with the size the index gives; the number of index entries checked.
int checkIndexes(const QByteArray& all)
{
    int checked = 0;
    // Walks the top-level index of each stream. The limit keeps the search near the headers, which
    // end at 135168 with one video and one audio stream, instead of running on through the whole
    // payload.
    for (qint64 at = all.indexOf("indx"); at >= 0 && at < 200000; at = all.indexOf("indx", at + 4)) {
        // Counted from the chunk's start, the number of entries in use stands at 12 and the id of
        // the indexed chunks at 16. The entries begin at 32 and are 16 bytes each, opening with a
        // 64-bit absolute file offset.
        const uint32_t used = le32(all, at + 12);
        const uint32_t chunk = le32(all, at + 16);
        for (uint32_t e = 0; e < used; ++e) {
            uint64_t ix = 0;
            std::memcpy(&ix, all.constData() + at + 32 + 16 * e, 8);
            // Each entry must lead to an index chunk, and that chunk must name the same stream as
            // the top-level index that points to it.
            EXPECT_EQ(all.mid(qint64(ix), 2), QByteArray("ix")) << ix;
            EXPECT_EQ(le32(all, qint64(ix) + 16), chunk);
            uint64_t base = 0;
            std::memcpy(&base, all.constData() + ix + 20, 8);
            for (uint32_t k = 0, n = le32(all, qint64(ix) + 12); k < n; ++k) {
                // Entries hold a 32-bit offset relative to the 64-bit base, and they point at the
                // data, not at the chunk header. The id is therefore found 8 bytes before the data
                // and the size 4 bytes before it.
                const uint64_t data = base + le32(all, qint64(ix) + 32 + 8 * k);
                EXPECT_EQ(le32(all, qint64(data) - 8), chunk) << data;
                // The top bit of the size field marks a frame that is not a key frame, so it is
                // masked off before the comparison.
                EXPECT_EQ(le32(all, qint64(data) - 4), le32(all, qint64(ix) + 36 + 8 * k) & 0x7FFFFFFF);
                ++checked;
            }
        }
    }
    // The old-style index counts from the movi tag and points at the chunk header instead of the
    // data: the id is at the offset itself and the size 4 bytes later. An entry has 16 bytes: id,
    // flags, offset, size.
    const qint64 movi = all.indexOf("movi");
    const qint64 idx1 = all.indexOf("idx1", movi);
    for (uint32_t k = 0, n = le32(all, idx1 + 4) / 16; k < n; ++k) {
        const qint64 e = idx1 + 8 + 16 * k;
        EXPECT_EQ(le32(all, movi + le32(all, e + 8)), le32(all, e)) << k;
        EXPECT_EQ(le32(all, movi + le32(all, e + 8) + 4), le32(all, e + 12)) << k;
        ++checked;
    }
    // A chunk listed in both kinds of index counts twice, so the result can exceed the number of
    // chunks.
    return checked;
}

} // namespace

TEST(AviWriter, RealSegmentSizeStartsAnAvixSegment)
{
    // 3840x2160 UYVY frames past 1,000,000,000 bytes; their pages are left as holes, so the file
    // costs no disk, while the audio and every header and index are real.
    QTemporaryDir dir;
    VideoStreamInfo video = uyvy(3840, 2160);
    AudioStreamInfo audio = stereo16();
    std::vector<const StreamInfo*> streams{&video, &audio};
    AVIFile avi;
    avi.setPayloadHoles(true);
    const QString path = dir.path() + "/big.avi";
    ASSERT_EQ(avi.open(path.toUtf8().constData(), streams), 0u);
    const unsigned frameSize = 3840 * 2160 * 2;
    PageBuffer frame(frameSize); // never touched: no memory behind it
    // Enough frames to cross the limit and leave a few beyond it. With 1000000000 bytes and frames
    // of 16588800 this is 60 + 3 = 63 frames, 1045094400 bytes of picture.
    const int frames = int(AVIFile::kSegmentSize / frameSize) + 3;
    QByteArray sound;
    for (int i = 0; i < frames; ++i) {
        ASSERT_EQ(avi.write_frame(0, frame.data, frameSize, true), 0u);
        const QByteArray a = bytes(1920 * 4, 500 + i);
        ASSERT_EQ(avi.write_frame(1, a.constData(), unsigned(a.size()), true), 0u);
        sound += a;
    }
    // Asked before close: the second segment must have been started while frames were still being
    // written.
    EXPECT_EQ(avi.segmentCount(), 2u);
    ASSERT_EQ(avi.close(), 0u);
    ASSERT_EQ(avi.error(), 0);

    struct stat st;
    ASSERT_EQ(::stat(path.toUtf8().constData(), &st), 0);
    // st_blocks counts units of 512 bytes whatever the block size of the file system. The file's
    // length says nothing here, as holes are included in it.
    EXPECT_LT(uint64_t(st.st_blocks) * 512, 32u << 20); // the frames' pages take no disk
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const qint64 size = f.size();
    EXPECT_GT(size, qint64(AVIFile::kSegmentSize));
    const QByteArray head = readAt(f, 0, 12);
    EXPECT_EQ(head.mid(8, 4), QByteArray("AVI "));
    // A RIFF size leaves out its own 8-byte header, so the next segment starts at size + 8.
    const qint64 second = qint64(le32(head, 4)) + 8;
    EXPECT_GT(second, qint64(AVIFile::kSegmentSize));
    const QByteArray avix = readAt(f, second, 12);
    EXPECT_EQ(avix.left(4), QByteArray("RIFF"));
    EXPECT_EQ(avix.mid(8, 4), QByteArray("AVIX"));
    // The second segment ends exactly at the end of the file, with nothing missing and nothing
    // after it.
    EXPECT_EQ(second + qint64(le32(avix, 4)) + 8, size);

    const QByteArray v = probe(path, "stream=nb_read_packets,nb_frames");
    EXPECT_TRUE(v.contains("streams.stream.0.nb_read_packets=\"" + QByteArray::number(frames) + "\"")) << v.constData();
    EXPECT_TRUE(v.contains("streams.stream.0.nb_frames=\"" + QByteArray::number(frames) + "\"")) << v.constData();
    // For the audio stream this number counts samples per channel, 1920 for each video frame.
    EXPECT_TRUE(v.contains("streams.stream.1.nb_frames=\"" + QByteArray::number(frames * 1920) + "\"")) << v.constData();
    const QByteArray packets = run("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries", "packet=pos,size",
                                               "-of", "compact=p=0", path});
    qint64 last = 0;
    int listed = 0;
    for (const QByteArray& line : packets.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        // Stays -1 if the line has no position, which then fails the page check below, as -1 %
        // 4096 is not 0.
        qint64 pos = -1;
        unsigned bytes = 0;
        for (const QByteArray& field : line.trimmed().split('|')) {
            if (field.startsWith("pos="))
                pos = field.mid(4).toLongLong();
            else if (field.startsWith("size="))
                bytes = field.mid(5).toUInt();
        }
        EXPECT_EQ(pos % 4096, 0) << pos;
        EXPECT_EQ(bytes, frameSize);
        // Strictly rising positions also rule out two packets read from the same chunk.
        EXPECT_GT(pos, last);
        EXPECT_EQ(readAt(f, pos - 8, 4), QByteArray("00db")) << pos;
        last = pos;
        ++listed;
    }
    EXPECT_EQ(listed, frames);
    EXPECT_GT(last, second); // the last frames sit in the AVIX segment
    const QByteArray decoded = run("ffmpeg", {"-v", "error", "-i", path, "-map", "0:a", "-c", "copy", "-f", "data", "-"});
    EXPECT_EQ(decoded, sound);
    const QByteArray mi = run("mediainfo", {"--Inform=General;%Format_Profile%|%Duration%", path});
    EXPECT_EQ(mi.trimmed(), "OpenDML|" + QByteArray::number(frames * 40));
}

TEST(AviWriter, XmpRewriteMovesNoIndexOffset)
{
    QTemporaryDir dir;
    VideoStreamInfo video = uyvy(256, 128);
    AudioStreamInfo audio = stereo16();
    std::vector<const StreamInfo*> streams{&video, &audio};
    AVIFile avi;
    avi.setSegmentSize(400000); // two AVIX segments as well
    const QString path = dir.path() + "/take.avi";
    ASSERT_EQ(avi.open(path.toUtf8().constData(), streams), 0u);
    for (int i = 0; i < 12; ++i) {
        PageBuffer frame(256 * 128 * 2);
        const QByteArray v = bytes(256 * 128 * 2, i);
        std::memcpy(frame.data, v.constData(), size_t(v.size()));
        ASSERT_EQ(avi.write_frame(0, frame.data, frame.size, true), 0u);
        const QByteArray a = bytes(1920 * 4, 100 + i);
        ASSERT_EQ(avi.write_frame(1, a.constData(), unsigned(a.size()), true), 0u);
    }
    ASSERT_EQ(avi.close(), 0u);
    // Lists stream, file position and size of every packet. Comparing the listing before and after
    // the rewrite shows a chunk that moved even if its content is intact.
    const auto packets = [&] {
        return run("ffprobe", {"-v", "error", "-show_entries", "packet=stream_index,pos,size", "-of", "csv=p=0", path});
    };
    const QByteArray before = packets();
    const QList<QByteArray> videoMd5 = framemd5(path, "0:v"), audioMd5 = framemd5(path, "0:a");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const int entries = checkIndexes(f.readAll());
    // Closed before the file is rewritten by path, and opened anew afterwards to read the result.
    f.close();
    // 12 frames in each of two streams give 24 entries in the OpenDML indexes alone; the old-style
    // index adds its own.
    EXPECT_GE(entries, 24);

    MetaDataStore store;
    store.setValue<std::wstring>(L"xmpDM:tapeName", L"REEL42");
    MediaLib::FileWriterAvi::putXmp(path.toStdString(), store);
    EXPECT_EQ(run("exiftool", {"-XMP:TapeName", "-s3", path}).trimmed(), QByteArray("REEL42"));
    EXPECT_EQ(packets(), before);
    EXPECT_EQ(framemd5(path, "0:v"), videoMd5);
    EXPECT_EQ(framemd5(path, "0:a"), audioMd5);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // An equal count shows that no entry was lost, and each offset was followed to its chunk again
    // on the way.
    EXPECT_EQ(checkIndexes(f.readAll()), entries);
}

namespace {

// Shares the buffer instead of copying it, so one frame of memory serves for the whole run of
// packets.
MediaData uyvyFrame(const std::shared_ptr<PageBuffer>& b, long long t)
{
    MediaData d;
    d.setProperty(MediaData::video);
    d.time = MediaLib::MediaTime(t, 25);
    d.setData(b);
    return d;
}

// Reports failure as a null pointer instead of a test assertion, because it runs in a child
// process that answers through its exit code. open is tried only if create succeeded.
std::shared_ptr<FileWriter> hdWriter(const std::string& folder, const char* name)
{
    MediaLib::registerFileFormats();
    ClipFormat f;
    f.container = ClipFormat::AVI;
    f.frameDuration = 1;
    f.frameDurationScale = 25;
    f.image.type = MediaLib::ImageFormat::YUV8Bit;
    f.image.width = 1920;
    f.image.height = 1080;
    std::shared_ptr<FileWriter> w;
    if (FileWriter::create(f, w, nullptr) != 0 || w->open(streamIn(QString::fromStdString(folder), name)) != 0)
        return nullptr;
    return w;
}

// Frames until the writer reports an error; exits with a code naming the first check that failed.
void writeUntilRefused(const std::string& folder, Errors::Error expected)
{
    // Ends the process on every path and does not return. Codes 20 to 25 belong to the checks
    // here, 10 to 12 to the set-up in the callers. _Exit skips destructors and exit handlers, so
    // nothing changes the result once it is decided.
    std::shared_ptr<FileWriter> w = hdWriter(folder, "take");
    if (!w)
        std::_Exit(20);
    auto frame = std::make_shared<PageBuffer>(1920 * 1080 * 2);
    std::memset(frame->data, 0x80, frame->size);
    Errors::Error e = 0;
    int written = 0;
    // 100 frames of 4147200 bytes are about 415 MB, well past both the 100 MB volume and the 16 MB
    // limit. If no write is refused by then, e is still 0 and the run ends with code 21.
    for (; written < 100; ++written) {
        MediaData d = uyvyFrame(frame, written);
        if ((e = w->writePacket(d)) != 0)
            break;
    }
    if (e != expected) {
        std::fprintf(stderr, "writePacket gave %u after %d frames\n", e, written);
        std::_Exit(21);
    }
    // The error must come from running out of room in the middle of a take, not from the headers
    // or the first frame.
    if (written < 2)
        std::_Exit(22);
    MediaData more = uyvyFrame(frame, written + 1);
    if (w->writePacket(more) != expected) // latched
        std::_Exit(23);
    // Unlike AVIFile::close, the writer node's close hands back the latched error, so a caller
    // that looks only at close still learns of it.
    if (w->close() != expected)
        std::_Exit(24);
    // Two frames of 1920 * 1080 * 2 bytes: what was written before the failure is kept, not
    // removed.
    if (QFile(QString::fromStdString(folder + "/take.avi")).size() < 4 * 1920 * 1080)
        std::_Exit(25);
    std::_Exit(0);
}

// Needs the right to mount, otherwise it ends with code 10. Making the whole mount tree private
// matters as much as the new namespace: with shared propagation the small volume would also appear
// outside this process.
void fullVolume(const std::string& folder)
{
    // A private mount namespace: the small volume exists for this process alone.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        std::_Exit(10);
    const std::string volume = folder + "/volume";
    if (::mkdir(volume.c_str(), 0700) != 0 || ::mount("tmpfs", volume.c_str(), "tmpfs", 0, "size=100m") != 0)
        std::_Exit(11);
    writeUntilRefused(volume, Errors::DiskFull);
}

void fileSizeLimit(const std::string& folder)
{
    // By default this signal kills the process when a write passes the limit. Ignored, the write
    // fails with EFBIG instead, which the writer has to report as a general write error and not as
    // a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    // 16 MiB as both the soft and the hard limit, room for about four frames of 4147200 bytes, so
    // the two frames asked for above fit.
    struct rlimit small = {16u << 20, 16u << 20};
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
        std::_Exit(12);
    writeUntilRefused(folder, Errors::FileWriteFailed);
}

} // namespace

TEST(AviWriterDeathTest, FullDiskGives22AndOtherWriteErrors31)
{
    // Each in a child process of its own: the volume's mount and the file-size limit stay there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The children run the case again from its start: they write into this folder, not one of their own.
    const testsupport::TestFolder dir;
    ASSERT_FALSE(dir.path().isEmpty());
    const std::string folder = dir.path().toStdString();
    // Mounting is left to root; for other users only the file-size case runs. The two cases do not
    // meet: one writes into the volume folder, the other directly into the shared folder, so
    // neither finds an existing take.avi.
    if (::geteuid() == 0) {
        EXPECT_EXIT(fullVolume(folder), ::testing::ExitedWithCode(0), "");
    }
    EXPECT_EXIT(fileSizeLimit(folder), ::testing::ExitedWithCode(0), "");
}
