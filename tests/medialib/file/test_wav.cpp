// WAVE files: our writer's files read by ffprobe, soxi and sndfile-info with the right format
// and duration and the decoded samples equal to the input; the parser on sox- and ffmpeg-made
// files (status for other rates and formats, offsets holding the bytes ffmpeg decodes there)
// and on broken files; the writer's path rule, existing targets and the RIFF size limit.
#include "FileParserWav.h"
#include "FileWriterWav.h"
#include "MediaMetaData.h"
#include "MediaStream.h"
#include "WAVFile.h"

#include "FifoRelease.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <vector>

using MediaLib::ClipFormat;
using MediaLib::FileParser;
using MediaLib::FileParserWav;
using MediaLib::FileWriter;
using MediaLib::FileWriterWav;
using MediaLib::MediaData;
using MediaLib::MediaStream;
using MediaLib::MetaDataStore;
namespace Errors = MediaLib::Errors;

namespace {

// The tools' own messages are read among their output.
outsidetool::Options mergedOutput()
{
    // sox prints its statistics on standard error, so the writer test would have nothing to
    // compare without the merging. Runs whose output is sample data pass -v error, since ffmpeg's
    // banner would otherwise land among the samples.
    outsidetool::Options o = outsidetool::within(60000);
    o.mergedOutput = true;
    return o;
}

// What the tool wrote; a run that failed fails the test, saying why.
QByteArray run(const QString& program, const QStringList& args)
{
    return outsidetool::output(program, args, mergedOutput());
}

QByteArray readAll(const QString& path)
{
    // A file that can't be opened fails the test but doesn't end it; the caller gets an empty
    // array.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Reads four bytes, lowest first, with no test of the length, so at + 4 must lie within the array.
// The top byte is widened to unsigned before its shift, because a value of 128 or more shifted by
// 24 would overflow an int.
uint32_t le32(const QByteArray& b, int at)
{
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData() + at);
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

// The name goes in without an extension: for a WAV container, folder and "take0" lead the writer
// to folder/take0.wav, which is where the tests look for the file.
std::shared_ptr<MediaStream> streamIn(const QString& folder, const QString& name, uint32_t container)
{
    auto store = std::make_shared<MetaDataStore>();
    store->setValue<std::wstring>(L"MediaLib:clipPath", folder.toStdWString());
    store->setValue<std::wstring>(L"MediaLib:clipName", name.toStdWString());
    store->setValue<unsigned>(L"MediaLib:videoContainer", container);
    return std::make_shared<MediaStream>(store);
}

// Deterministic non-trivial samples of the given size.
QByteArray samples(int bytes, uint32_t seed)
{
    // A linear congruential generator in unsigned arithmetic, which wraps without harm. The bytes
    // come from the middle of the state, as the lowest bits of such a generator repeat after a few
    // steps. The same seed and size give the same bytes on each run.
    QByteArray b(bytes, 0);
    uint32_t x = seed * 2654435761u + 1;
    for (int i = 0; i < bytes; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = char(x >> 16);
    }
    return b;
}

MediaData audioItem(const QByteArray& bytes)
{
    MediaData d;
    d.setProperty(MediaData::audio);
    // The item gets its own copy of the bytes, so the array may go away before the packet is
    // written. size is set to the number of bytes that are valid, which is what the writer is to
    // store.
    auto buf = std::make_shared<MediaLib::MallocBuffer>(unsigned(bytes.size()));
    std::memcpy(buf->data, bytes.constData(), size_t(bytes.size()));
    buf->size = uint32_t(bytes.size());
    d.setData(buf);
    return d;
}

// The md5 of the samples ffmpeg decodes from a file, as the given raw sample format.
QByteArray decodedMd5(const QString& path, const char* raw)
{
    // raw is an encoder name such as pcm_s16le, unlike the fmt of rawMd5, which is a container
    // name such as s16le. Both functions return ffmpeg's whole output line, and the test compares
    // the lines as text.
    QByteArray out = run("ffmpeg", {"-v", "error", "-i", path, "-map", "0:a", "-c:a", raw, "-f", "md5", "-"});
    return out.trimmed();
}

QByteArray rawMd5(const QByteArray& data, const QString& dir, const char* fmt, int channels, int rate)
{
    // The samples stay behind as in.raw in the folder. The writer test feeds that file to sox
    // afterwards, so this has to run first, and the next case overwrites it.
    const QString raw = dir + "/in.raw";
    QFile f(raw);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
    // Closing writes out what is still buffered; ffmpeg opens the file by name on the next line
    // and would otherwise miss the end of it.
    f.close();
    return run("ffmpeg", {"-v", "error", "-f", fmt, "-ac", QString::number(channels), "-ar", QString::number(rate),
                          "-i", raw, "-c:a", QString(fmt) == "u8" ? "pcm_u8" : QString("pcm_") + fmt, "-f", "md5", "-"})
        .trimmed();
}

} // namespace

TEST(WavWriter, FilesReadByOutsideToolsWithTheSamplesWritten)
{
    struct Case {
        uint32_t type;
        int channels;
        const char* raw; // ffmpeg's raw format of the samples
        int bits;
        // Where the samples start. 46 is 12 bytes of RIFF header, 8 + 18 for the plain format
        // chunk and 8 for the data chunk's header. 68 has the extensible format of 40 bytes
        // instead of 18, expected here for 24 and 32 bits.
        uint32_t dataOffset;
    } const cases[] = {
        {MediaLib::AudioFormat::pcm16bit, 2, "s16le", 16, 46},
        {MediaLib::AudioFormat::pcm16bit, 1, "s16le", 16, 46},
        {MediaLib::AudioFormat::pcm24bit, 2, "s24le", 24, 68},
        {MediaLib::AudioFormat::pcm24bit, 8, "s24le", 24, 68},
        {MediaLib::AudioFormat::pcm32bit, 6, "s32le", 32, 68},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const QString name = QString("take%1").arg(n++);
        ClipFormat f;
        f.container = ClipFormat::WAV;
        f.audio.type = c.type;
        f.audio.channels = uint32_t(c.channels);
        f.audio.sampleRate = 48000;
        std::shared_ptr<FileWriter> w;
        ASSERT_EQ(FileWriterWav::create(f, w), 0u);
        ASSERT_EQ(w->open(streamIn(dir.path(), name, ClipFormat::WAV)), 0u);
        const int frameBytes = c.channels * c.bits / 8;
        // 1.5 s in three items of unequal size.
        QByteArray all;
        // 24000 + 36000 + 12000 are 72000 frames, or 1.5 s at 48000. The unequal parts, each with
        // its own seed, would show a packet that was lost, repeated or put in the wrong place.
        for (int part : {24000, 36000, 12000}) {
            QByteArray b = samples(part * frameBytes, uint32_t(part + n));
            MediaData item = audioItem(b);
            ASSERT_EQ(w->writePacket(item), 0u);
            all += b;
        }
        // A video packet is accepted but must add nothing to the file; the size compared after
        // closing proves it.
        MediaData video;
        video.setProperty(MediaData::video);
        EXPECT_EQ(w->writePacket(video), 0u);
        ASSERT_EQ(w->close(), 0u);
        const QString path = dir.path() + "/" + name + ".wav";
        const QByteArray file = readAll(path);
        ASSERT_EQ(file.size(), int(c.dataOffset) + all.size());
        // The RIFF size counts all that follows its own field, so it is the file's size less 8.
        // The data size stands in the four bytes just before the samples. Both are read after
        // close, when the final length is known.
        EXPECT_EQ(le32(file, 4), uint32_t(file.size() - 8));
        EXPECT_EQ(le32(file, int(c.dataOffset) - 4), uint32_t(all.size()));
        EXPECT_EQ(file.mid(int(c.dataOffset)), all);

        const QByteArray probe = run("ffprobe", {"-v", "error", "-show_streams", "-of", "flat", path});
        EXPECT_TRUE(probe.contains(QByteArray("streams.stream.0.channels=") + QByteArray::number(c.channels))) << probe.constData();
        EXPECT_TRUE(probe.contains("sample_rate=\"48000\"")) << probe.constData();
        EXPECT_TRUE(probe.contains("duration=\"1.500000\"")) << probe.constData();
        EXPECT_TRUE(probe.contains(QByteArray("codec_name=\"pcm_") + c.raw + "\"")) << probe.constData();
        EXPECT_EQ(run("soxi", {"-s", path}).trimmed(), QByteArray("72000"));
        EXPECT_EQ(run("soxi", {"-c", path}).trimmed(), QByteArray::number(c.channels));
        EXPECT_EQ(run("soxi", {"-b", path}).trimmed(), QByteArray::number(c.bits));
        const QByteArray info = run("sndfile-info", {path});
        EXPECT_TRUE(info.contains("Channels    : " + QByteArray::number(c.channels))) << info.constData();
        EXPECT_TRUE(info.contains("Duration    : 00:00:01.500")) << info.constData();
        // Compares what ffmpeg decodes from the finished file with the same samples given to it
        // raw, so the format fields must be right as well as the bytes.
        EXPECT_EQ(decodedMd5(path, (QString("pcm_") + c.raw).toUtf8().constData()),
                  rawMd5(all, dir.path(), c.raw, c.channels, 48000));
        // sox's statistics of our file equal those of the raw input.
        const QString raw = dir.path() + "/in.raw";
        const QByteArray ours = run("sox", {path, "-n", "stats"});
        const QByteArray input = run("sox", {"-t", "raw", "-e", "signed", "-b", QString::number(c.bits), "-c",
                                             QString::number(c.channels), "-r", "48000", raw, "-n", "stats"});
        EXPECT_EQ(ours, input);
    }
}

TEST(WavWriter, PathRuleExistingTargetsAndRiffLimit)
{
    struct Case {
        const char* clip;
        uint32_t container;
        const char* wav;
    } const cases[] = {
        {"/r/A001.WAV", ClipFormat::WAV, "/r/A001.WAV"},
        {"/r/A001.mov", ClipFormat::MOV, "/r/A001.wav"},
        {"/r/Reel 1", ClipFormat::DPX, "/r/Reel 1/Reel 1.wav"},
        {"/r/Reel.1", ClipFormat::CINEON, "/r/Reel.1/Reel.1.wav"},
        {"/r/Reel 1", ClipFormat::TGA, "/r/Reel 1.wav"},
    };
    // A WAV clip keeps its path, and a movie has its extension replaced. DPX and Cineon clips are
    // folders, so the sound goes inside under the folder's name, and the dot in "Reel.1" doesn't
    // start an extension. For TGA the file is expected beside the folder.
    for (const Case& c : cases)
        EXPECT_EQ(FileWriterWav::wavPathFor(c.clip, c.container).string(), c.wav);

    QTemporaryDir dir;
    ClipFormat f;
    f.container = ClipFormat::WAV;
    f.audio.type = MediaLib::AudioFormat::pcm16bit;
    f.audio.channels = 2;
    f.audio.sampleRate = 48000;
    QFile existing(dir.path() + "/kept.wav");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("precious");
    existing.close();
    std::shared_ptr<FileWriter> w;
    FileWriterWav::create(f, w);
    // An existing target is refused with code 5 and keeps its content. The same writer can be
    // opened again once overwriting is allowed.
    EXPECT_EQ(w->open(streamIn(dir.path(), "kept", ClipFormat::WAV)), 5u);
    EXPECT_EQ(readAll(dir.path() + "/kept.wav"), QByteArray("precious"));
    w->setOverwrite(true);
    ASSERT_EQ(w->open(streamIn(dir.path(), "kept", ClipFormat::WAV)), 0u);
    EXPECT_EQ(w->close(), 0u);
    // Closed without a packet, the file is a complete header with no samples: 46 bytes.
    EXPECT_EQ(readAll(dir.path() + "/kept.wav").size(), 46);

    // Data that would pass the 32-bit RIFF size is refused and nothing of it written.
    WAVFile file;
    // The fields must agree with one another: 2 channels x 16 bits are 4 bytes a frame, and 48000
    // x 4 = 192000 bytes a second.
    WAVEFORMATEX fmt{1, 2, 48000, 192000, 4, 16, 0};
    const std::wstring p = (dir.path() + "/limit.wav").toStdWString();
    ASSERT_EQ(file.open(p.c_str(), &fmt), 0);
    char b[16] = {};
    EXPECT_EQ(file.write_sample(b, sizeof b), 0);
    // The header adds 38 bytes to the RIFF size, so this length alone would just fill the 32-bit
    // field; with the 16 bytes already written it is 16 too many. The null pointer shows that the
    // refusal comes before the data is touched.
    EXPECT_EQ(file.write_sample(nullptr, 0xFFFFFFFFu - 38u), -1);
    EXPECT_EQ(file.dataLength(), 16u);
    EXPECT_EQ(file.close(), 0);
    // Once closed, the object refuses further samples, and a second close is an error rather than
    // a repeat of the first.
    EXPECT_EQ(file.write_sample(b, 4), -1);
    EXPECT_EQ(file.close(), -1);
    EXPECT_EQ(readAll(dir.path() + "/limit.wav").size(), 46 + 16);
    EXPECT_EQ(file.open(L"/nonexistent/dir/x.wav", &fmt), -1);
}

namespace {

// Keeps the parser along with its results, since the tests go on to ask it for the length and the
// offsets.
struct Parsed {
    Errors::Error status;
    ClipFormat format;
    std::shared_ptr<FileParser> parser;
};

Parsed parseFile(const QString& path)
{
    Parsed r;
    MediaLib::registerWavParser();
    // Creating the parser is expected to succeed for any file the tests make, broken ones too.
    // What is wrong with the content shows in the status, which has to be read after
    // parseMetaData.
    EXPECT_EQ(FileParser::create(path.toStdString(), r.parser), 0u);
    auto store = std::make_shared<MetaDataStore>();
    r.parser->parseMetaData(store);
    r.status = r.parser->getStatus();
    r.format = r.parser->getCodecFormat();
    return r;
}

} // namespace

TEST(WavParser, FilesMadeBySoxAndFfmpeg)
{
    QTemporaryDir dir;
    struct Case {
        const char* program;
        QStringList args; // output path appended
        Errors::Error status;
        uint32_t type;
        uint32_t channels;
        // Two seconds in frames of the file's own rate: 96000 at 48000, 88200 at 44100. The float
        // case has zeros because nothing after the status is compared for it.
        long long frames;
    } const cases[] = {
        {"sox", {"-n", "-r", "48000", "-b", "16", "-c", "2"}, 0, MediaLib::AudioFormat::pcm16bit, 2, 96000},
        {"sox", {"-n", "-r", "48000", "-b", "24", "-c", "6"}, 0, MediaLib::AudioFormat::pcm24bit, 6, 96000},
        {"sox", {"-n", "-r", "48000", "-b", "8", "-c", "1"}, 0, MediaLib::AudioFormat::pcm8bit, 1, 96000},
        {"sox", {"-n", "-r", "44100", "-b", "16", "-c", "2"}, Errors::SampleRate, MediaLib::AudioFormat::pcm16bit, 2, 88200},
        {"sox", {"-n", "-r", "48000", "-e", "floating-point", "-b", "32", "-c", "2"}, Errors::Unsupported, 0, 0, 0},
        {"ffmpeg", {"-c:a", "pcm_s32le", "-ac", "2"}, 0, MediaLib::AudioFormat::pcm32bit, 2, 96000},
        {"ffmpeg", {"-c:a", "pcm_s16le", "-ac", "4"}, 0, MediaLib::AudioFormat::pcm16bit, 4, 96000},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const QString path = dir.path() + QString("/made%1.wav").arg(n++);
        QStringList args;
        // The tools want different orders: sox takes the output's options, its path and then the
        // effects, while ffmpeg takes the input first and the output's options just before the
        // path.
        if (QString(c.program) == "sox") {
            args = c.args;
            args << path << "synth" << "2" << "sine" << "440";
        } else {
            args << "-v" << "error" << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=48000:duration=2";
            args << c.args << path;
        }
        const outsidetool::Result made = outsidetool::run(c.program, args, mergedOutput());
        ASSERT_TRUE(made) << made.why;
        Parsed p = parseFile(path);
        EXPECT_EQ(p.status, c.status);
        if (c.status == Errors::Unsupported)
            continue;
        EXPECT_EQ(p.format.audio.type, c.type);
        EXPECT_EQ(p.format.audio.channels, c.channels);
        EXPECT_EQ(p.format.container, uint32_t(ClipFormat::WAV));
        MediaLib::MediaTime len;
        EXPECT_EQ(p.parser->getClipLength(len), 0u);
        EXPECT_EQ(len.value, c.frames);
        // A file at 44100 has a format and a length but an error status, so it is checked up to
        // here and its offsets are not asked for.
        if (c.status != 0)
            continue;
        // Each answer holds the bytes ffmpeg decodes at that time.
        const QByteArray file = readAll(path);
        const int frameBytes = int(c.channels) * int(MediaLib::AudioFormat::bytesPerSample(c.type));
        const char* raw = c.type == MediaLib::AudioFormat::pcm8bit    ? "u8"
                          : c.type == MediaLib::AudioFormat::pcm16bit ? "s16le"
                          : c.type == MediaLib::AudioFormat::pcm24bit ? "s24le"
                                                                      : "s32le";
        const QByteArray decoded = run("ffmpeg", {"-v", "error", "-i", path, "-f", raw, "-"});
        ASSERT_EQ(decoded.size(), c.frames * frameBytes);
        // An answer covers at most one second, cut at the clip's end: 48000 frames from 0, the
        // 24000 that are left from 72000, and a single one from 95999.
        for (long long at : {0LL, 72000LL, 95999LL}) {
            MediaLib::ClipOffset o;
            p.parser->getAudioOffset(MediaLib::MediaTime(at, 48000), o);
            ASSERT_EQ(o.error, 0u) << at;
            ASSERT_EQ(o.offsets.size(), 1u);
            const long long count = std::min<long long>(48000, c.frames - at);
            EXPECT_EQ(o.count, uint32_t(count));
            EXPECT_EQ(o.sizes[0], unsigned(count * frameBytes));
            EXPECT_EQ(file.mid(int(o.offsets[0]), int(o.sizes[0])), decoded.mid(int(at * frameBytes), int(o.sizes[0])));
        }
        MediaLib::ClipOffset beyond;
        // Two seconds is frame 96000, one past the last, so the first time outside the clip
        // already gives the error.
        p.parser->getAudioOffset(MediaLib::MediaTime(2, 1), beyond);
        EXPECT_EQ(beyond.error, Errors::BeyondEnd);
        MediaLib::ClipOffset scaled;
        // 60000/120000 is half a second, which is frame 24000. The duration comes back in the
        // asker's scale, so the full second that follows is 120000, while the offsets and sizes
        // must equal those for 24000/48000.
        p.parser->getAudioOffset(MediaLib::MediaTime(60000, 120000), scaled);
        EXPECT_EQ(scaled.error, 0u);
        EXPECT_EQ(scaled.duration, 120000);
        MediaLib::ClipOffset same;
        p.parser->getAudioOffset(MediaLib::MediaTime(24000, 48000), same);
        EXPECT_EQ(scaled.offsets, same.offsets);
        EXPECT_EQ(scaled.sizes, same.sizes);
    }
}

namespace {

QByteArray chunk(const char* id, const QByteArray& body, bool pad = true)
{
    // Taking exactly four bytes lets a test pass a code made of zeros, which would be empty if
    // read as a C string.
    QByteArray b(id, 4);
    const uint32_t n = uint32_t(body.size());
    b.append(reinterpret_cast<const char*>(&n), 4);
    b += body;
    // Chunks start at even positions, so an odd body is followed by one byte that the size doesn't
    // count: a body of 3 bytes takes 4 + 4 + 3 + 1 = 12.
    if (pad && (body.size() & 1))
        b.append('\0');
    return b;
}

QByteArray fmtBody(uint16_t tag, uint16_t ch, uint32_t rate, uint32_t avg, uint16_t align, uint16_t bits)
{
    WAVEFORMATEX f{tag, ch, rate, avg, align, bits, 0};
    // Leaves out the last member, the extra size, which makes the 16-byte form of a PCM format.
    // The 48-byte record below adds its own extra size after it.
    return QByteArray(reinterpret_cast<const char*>(&f), 16);
}

QByteArray riff(const QByteArray& chunks, uint32_t size = 0)
{
    QByteArray b("RIFF");
    // With no size given the header is truthful: the chunks plus 4 for "WAVE". A given size is
    // written as it is, for files whose remaining bytes are added after this call.
    const uint32_t n = size ? size : uint32_t(chunks.size() + 4);
    b.append(reinterpret_cast<const char*>(&n), 4);
    b += "WAVE";
    return b + chunks;
}

} // namespace

TEST(WavParser, BrokenFilesGetAClearStatus)
{
    QTemporaryDir dir;
    const QByteArray goodFmt = fmtBody(1, 2, 48000, 192000, 4, 16);
    // An extensible format with two stray groups of four bytes, one inside the subtype and one at
    // the end. It adds up as 16 + 2 + 6 + 4 + 4 + 12 + 4 = 48, and the extra size is 48 - 18 = 30.
    // The parser has to close the gap to find the PCM subtype.
    QByteArray ext48 = fmtBody(0xFFFE, 2, 48000, 288000, 6, 24);
    ext48 += QByteArray("\x1e\x00", 2); // extra size 30
    ext48 += QByteArray("\x18\x00\x03\x00\x00\x00", 6); // valid bits 24, mask 3
    ext48 += QByteArray(reinterpret_cast<const char*>(kSubtypePcm), 4);
    ext48 += QByteArray(4, 'X'); // dropped
    ext48 += QByteArray(reinterpret_cast<const char*>(kSubtypePcm) + 4, 12);
    ext48 += QByteArray(4, 'Y'); // dropped
    ASSERT_EQ(ext48.size(), 48);
    struct Case {
        const char* name;
        QByteArray bytes;
        Errors::Error status;
        // What the bytes present allow, not what the sizes claim: a data chunk that claims 2 GiB
        // but has 400 bytes gives 100 frames of 4. The 48-byte case has 60 bytes in frames of 6,
        // so 10. The silence chunk with its huge count adds no frames.
        long long frames;
    } const cases[] = {
        {"empty", QByteArray(), Errors::Unsupported, 0},
        {"not riff", QByteArray("RIFX\0\0\0\0WAVE", 12), Errors::Unsupported, 0},
        {"header only", riff(QByteArray()), Errors::Unsupported, 0},
        {"data past the end", riff(chunk("fmt ", goodFmt) + QByteArray("data\xff\xff\xff\x7f", 8) + QByteArray(400, 1)), 0, 100},
        {"truncated fmt", riff(QByteArray("fmt \x10\0\0\0", 8) + goodFmt.left(6)), Errors::Unsupported, 0},
        {"short fmt", riff(chunk("fmt ", goodFmt.left(4)) + chunk("data", QByteArray(40, 2))), Errors::NotRecognised, 0},
        {"odd fmt", riff(chunk("fmt ", goodFmt + QByteArray(1, 0)) + chunk("data", QByteArray(40, 2))), 0, 10},
        {"zero align", riff(chunk("fmt ", fmtBody(1, 2, 48000, 192000, 0, 16)) + chunk("data", QByteArray(40, 2))), Errors::NotRecognised, 0},
        {"zero rate", riff(chunk("fmt ", fmtBody(1, 2, 0, 192000, 4, 16)) + chunk("data", QByteArray(40, 2))), Errors::NotRecognised, 0},
        {"zero avg", riff(chunk("fmt ", fmtBody(1, 2, 48000, 0, 4, 16)) + chunk("data", QByteArray(40, 2))), Errors::NotRecognised, 0},
        {"48-byte ext", riff(chunk("fmt ", ext48) + chunk("data", QByteArray(60, 3))), 0, 10},
        {"huge slnt", riff(chunk("fmt ", goodFmt) + QByteArray("slnt\x04\0\0\0\xff\xff\xff\xff", 12) + chunk("data", QByteArray(40, 2))), 0, 10},
        {"many chunks", riff(chunk("fmt ", goodFmt) + [] { QByteArray b; for (int i = 0; i < 70000; ++i) b += chunk("data", QByteArray()); return b; }()), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The names turn into file names with underscores; the 48-byte case is opened again by
        // that name after the loop.
        const QString path = dir.path() + "/" + QString(c.name).replace(' ', '_') + ".wav";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        Parsed p = parseFile(path);
        EXPECT_EQ(p.status, c.status);
        if (c.status == 0) {
            MediaLib::MediaTime len;
            p.parser->getClipLength(len);
            EXPECT_EQ(len.value, c.frames);
        }
    }
    // The 48-byte extensible record reads as the 40-byte form with extra size 22.
    WAVParser wp((dir.path() + "/48-byte_ext.wav").toStdWString().c_str());
    ASSERT_TRUE(wp.parse());
    const WAVEFORMATEXTENSIBLE e = wp.audio_fmt();
    // 22 is the 40 bytes of the usual extensible record less the 18 of the plain one. All 16 bytes
    // of the subtype must match, which they can't if the four stray bytes were kept.
    EXPECT_EQ(e.Format.cbSize, 22);
    EXPECT_EQ(e.wValidBitsPerSample, 24);
    EXPECT_EQ(e.dwChannelMask, 3u);
    EXPECT_EQ(0, std::memcmp(e.SubFormat, kSubtypePcm, 16));
}

// Zeros after the file or inside its RIFF: the walk ends at the RIFF's end and passes over a zero
// run in one step, so a sparse 4 GiB tail (minutes for a walk over every zero chunk) costs a few
// header reads.
TEST(WavParser, PaddingIsNeverWalked)
{
    QTemporaryDir dir;
    const QString made = dir.path() + "/made.wav";
    const outsidetool::Result sox = outsidetool::run(
        "sox", {"-n", "-r", "48000", "-b", "16", "-c", "2", made, "synth", "2", "sine", "440"}, mergedOutput());
    ASSERT_TRUE(sox) << sox.why;
    const QByteArray original = readAll(made);
    struct Case {
        const char* name;
        qint64 tail;     // zeros appended, as a sparse file
        bool riffCovers; // the RIFF size counts the zeros too
    } const cases[] = {
        {"64 MiB after", 64ll << 20, false},
        {"64 MiB inside", 64ll << 20, true},
        {"4 GiB after", 4ll << 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path() + "/" + QString(c.name).replace(' ', '_') + ".wav";
        QByteArray head = original;
        if (c.riffCovers) {
            // The RIFF size is a 32-bit field, so the sum is capped at its largest value. 64 MiB
            // more than the original stays far below that.
            const uint32_t size = uint32_t(std::min<qint64>(head.size() - 8 + c.tail, 0xFFFFFFFFll));
            std::memcpy(head.data() + 4, &size, 4);
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head);
        // Growing the file adds zeros without writing them, which keeps even the 4 GiB case quick
        // to make.
        ASSERT_TRUE(f.resize(head.size() + c.tail));
        f.close();

        WAVParser wp(path.toStdWString().c_str());
        ASSERT_TRUE(wp.parse());
        // Zeros read as chunks of size 0 take 8 bytes each, so a walk over 64 MiB of them would
        // read more than eight million headers. A limit of 8 leaves room for the real chunks and
        // one step over the zeros.
        EXPECT_LE(wp.headersRead(), 8u);
        EXPECT_EQ(wp.audioLength(), 96000);
        Parsed p = parseFile(path);
        EXPECT_EQ(p.status, 0u);
        MediaLib::MediaTime len;
        EXPECT_EQ(p.parser->getClipLength(len), 0u);
        EXPECT_EQ(len.value, 96000);
        MediaLib::ClipOffset last;
        p.parser->getAudioOffset(MediaLib::MediaTime(95999, 48000), last);
        ASSERT_EQ(last.error, 0u);
        // The last frame must end where the file from sox ended: none of the added zeros count as
        // sound.
        EXPECT_EQ(last.offsets[0] + last.sizes[0], original.size());
        QFile::remove(path);
    }
}

// A zero region or a chunk of an unknown or invalid code between the format and the data is
// passed over by its sizes and the audio after it is found; a file whose walk finds no data
// fails. A gigabyte of zeros (16 MiB written, the rest a hole) costs well under a second, and so
// does a run of millions of empty chunks (the walk reads a bounded number of headers).
TEST(WavParser, ZerosAndUnknownCodesBeforeTheDataArePassedOver)
{
    QTemporaryDir dir;
    const QByteArray fmt = chunk("fmt ", fmtBody(1, 2, 48000, 192000, 4, 16));
    // 192000 bytes in frames of 4 are 48000 frames, the length and the size expected below for all
    // cases that succeed.
    const QByteArray data = chunk("data", samples(192000, 7)); // 1 s
    struct Case {
        const char* name;
        QByteArray before;    // chunks after the format
        qint64 written, hole; // zeros after them
        QByteArray after;
        Errors::Error status;
    } const cases[] = {
        {"1 GiB of zeros", {}, 16ll << 20, 1ll << 30, data, Errors::NoError},
        {"zeros after a padded chunk", chunk("LIST", QByteArray(3, 'x')), 4096, 0, data, Errors::NoError},
        {"invalid code", QByteArray("\x01\x02\xff\0\x10\0\0\0", 8) + QByteArray(16, 'x'), 0, 0, data, Errors::NoError},
        {"unknown code", chunk("junk", QByteArray(1001, 'j')) + chunk("\0\0\0\0", QByteArray(24, 'z')), 0, 0, data,
         Errors::NoError},
        {"zeros to the end", {}, 16ll << 20, 1ll << 30, {}, Errors::Unsupported},
        {"no data chunk", chunk("junk", QByteArray(64, 'j')), 0, 0, {}, Errors::Unsupported},
        // 4 Mi empty chunks: the walk ends at its bound, before the data.
        {"a run of tiny chunks", chunk("junk", {}).repeated(4 << 20), 0, 0, data, Errors::Unsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path() + "/" + QString(c.name).replace(' ', '_') + ".wav";
        // The RIFF size as the finished file will have it, with 4 for "WAVE". It is passed to riff
        // because the zeros and the data come after the part built there, and a computed size
        // would end the walk before the data.
        const qint64 body = 4 + fmt.size() + c.before.size() + c.written + c.hole + c.after.size();
        const QByteArray head = riff(fmt + c.before, uint32_t(body));
        filetest::writeWithZeros(path, head, c.written, c.hole, c.after);
        QElapsedTimer clock;
        clock.start();
        Parsed p = parseFile(path);
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(p.status, c.status);
        MediaLib::MediaTime len;
        EXPECT_EQ(p.parser->getClipLength(len), c.status);
        // The parser object doesn't give the number of headers, so the same file is walked again
        // directly. The result of parse is not looked at because some cases fail, and the bound
        // holds for those too.
        WAVParser walk(path.toStdWString().c_str());
        walk.parse();
        EXPECT_LE(walk.headersRead(), WAVParser::kMaxHeaders);
        if (c.status != Errors::NoError)
            continue;
        EXPECT_EQ(len.value, 48000);
        MediaLib::ClipOffset first;
        p.parser->getAudioOffset(MediaLib::MediaTime(0, 48000), first);
        ASSERT_EQ(first.error, 0u);
        // The samples start 8 bytes after the data chunk does. With a gigabyte of zeros that is 36
        // + 16777216 + 1073741824 + 8 = 1090519084, so a zero run stepped over even slightly wrong
        // would show here.
        EXPECT_EQ(first.offsets[0], head.size() + c.written + c.hole + 8);
        EXPECT_EQ(first.sizes[0], 192000u);
        WAVParser wp(path.toStdWString().c_str());
        ASSERT_TRUE(wp.parse());
        // For the files that succeed the walk must be short as well as bounded: a few headers,
        // however long the zeros are.
        EXPECT_LE(wp.headersRead(), 8u);
        QFile::remove(path);
    }
}

// A FIFO or a device named like a WAV file is refused at once (the parse used to wait in open()
// for a writer for good).
TEST(WavParser, OnlyARegularFileIsParsed)
{
    QTemporaryDir dir;
    const QString fifo = dir.path() + "/fifo.wav";
    // Opening a FIFO for reading blocks until someone opens it for writing, and here nobody does.
    // The link below leads to a device that can be read without end, so it would keep a parser
    // busy in another way.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", dir.path() + "/zero.wav"));
    for (const QString& path : {fifo, dir.path() + "/zero.wav"}) {
        SCOPED_TRACE(path.toStdString());
        // Lets a parser that is stuck in open go on, so that a failure is reported instead of
        // hanging the whole run. A false from release means that nobody had to be freed.
        testsupport::FifoRelease guard(QFile::encodeName(fifo).toStdString());
        QElapsedTimer clock;
        clock.start();
        Parsed p = parseFile(path);
        EXPECT_FALSE(guard.release()) << "the parser waited for a writer";
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(p.status, Errors::Unsupported);
    }
}

// An empty, zero-filled or broken file: the parse's error, from the length query too.
TEST(WavParser, AFailedParseGivesNoLength)
{
    QTemporaryDir dir;
    const QByteArray goodFmt = fmtBody(1, 2, 48000, 192000, 4, 16);
    struct Case {
        const char* name;
        QByteArray bytes;
        Errors::Error status;
    } const cases[] = {
        {"empty", QByteArray(), Errors::Unsupported},
        {"zeros", QByteArray(4096, '\0'), Errors::Unsupported},
        {"float", riff(chunk("fmt ", fmtBody(3, 2, 48000, 384000, 8, 32)) + chunk("data", QByteArray(80, 2))), Errors::Unsupported},
        {"no format", riff(chunk("data", QByteArray(80, 2))), Errors::Unsupported},
        {"zero rate", riff(chunk("fmt ", fmtBody(1, 2, 0, 192000, 4, 16)) + chunk("data", QByteArray(40, 2))), Errors::NotRecognised},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path() + "/" + c.name + ".wav";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        Parsed p = parseFile(path);
        EXPECT_EQ(p.status, c.status);
        MediaLib::MediaTime len;
        EXPECT_EQ(p.parser->getClipLength(len), c.status);
    }
    // Before any parse there is no length either.
    std::shared_ptr<FileParser> unparsed;
    MediaLib::registerWavParser();
    // Uses the empty file left by the loop. Before a parse the test asks for some error without
    // fixing which one.
    ASSERT_EQ(FileParser::create((dir.path() + "/empty.wav").toStdString(), unparsed), 0u);
    MediaLib::MediaTime len;
    EXPECT_NE(unparsed->getClipLength(len), 0u);
    // A rate other than 48 kHz still has its length.
    Parsed other = parseFile([&] {
        const QString path = dir.path() + "/44k.wav";
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // f is destroyed when the lambda returns, which closes the file and writes out its buffer
        // before parseFile opens it.
        f.write(riff(chunk("fmt ", fmtBody(1, 2, 44100, 176400, 4, 16)) + chunk("data", QByteArray(400, 2))));
        return path;
    }());
    EXPECT_EQ(other.status, Errors::SampleRate);
    EXPECT_EQ(other.parser->getClipLength(len), 0u);
    // 400 bytes in frames of 4 are 100 frames, counted in the file's own 44100, so the length is
    // right although the status is an error.
    EXPECT_EQ(len.value, 100);
    EXPECT_EQ(len.timescale, 44100);
}

TEST(WavParser, SecondParseRewritesTheFormatWithoutReading)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/once.wav";
    const outsidetool::Result made =
        outsidetool::run("sox", {"-n", "-r", "48000", "-b", "16", "-c", "2", path, "trim", "0", "0.5"}, mergedOutput());
    ASSERT_TRUE(made) << made.why;
    Parsed p = parseFile(path);
    ASSERT_EQ(p.status, 0u);
    // The file is removed and garbage put under its name, so a second parse that opened the path
    // again would fail. A good status and the two channels in a fresh store prove that the format
    // came from what the first parse kept.
    ASSERT_TRUE(QFile::remove(path));
    auto store = std::make_shared<MetaDataStore>();
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::WriteOnly));
    again.write("garbage");
    again.close();
    p.parser->parseMetaData(store);
    EXPECT_EQ(p.parser->getStatus(), 0u);
    EXPECT_EQ(store->getFormat().audio.channels, 2u);
    MediaLib::ClipOffset v;
    // A WAV file has no picture, so a video offset is answered with an error rather than an empty
    // success.
    p.parser->getVideoOffset(MediaLib::MediaTime(0, 25), v, true);
    EXPECT_EQ(v.error, 1u);
    // KeepFileOpen must be set whatever other flags are, hence the mask before the comparison.
    EXPECT_EQ(p.parser->getFlags() & FileParser::KeepFileOpen, uint32_t(FileParser::KeepFileOpen));
}
