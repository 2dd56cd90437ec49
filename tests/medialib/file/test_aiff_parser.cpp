// The AIFF parser on sox- and ffmpeg-made files (rates, bits, channels and sample counts as
// ffprobe and soxi report them, the bytes of every query equal to ffmpeg's copied stream) and
// on built files: the 80-bit rate, AIFC, odd chunks, broken sizes.
#include "FileFormats.h"
#include "FileParserAiff.h"
#include "MediaMetaData.h"

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using MediaLib::ClipOffset;
using MediaLib::FileParser;
using MediaLib::FileParserAiff;
using MediaLib::MediaTimeBase;
using MediaLib::MetaDataStore;
namespace Errors = MediaLib::Errors;

namespace {

using filetest::run;

// Compares the parser with outside tools on real files, across both generators, one to three
// channels and 8 to 32 bits.
TEST(AiffParser, SoxAndFfmpegFiles)
{
    struct Case {
        const char* tool;
        int rate, channels, bits;
        uint32_t type;
    } cases[] = {{"sox", 48000, 2, 16, MediaLib::AudioFormat::pcm16bit}, {"sox", 44100, 1, 24, MediaLib::AudioFormat::pcm24bit},
                 {"ffmpeg", 48000, 2, 24, MediaLib::AudioFormat::pcm24bit}, {"ffmpeg", 96000, 1, 32, MediaLib::AudioFormat::pcm32bit},
                 {"sox", 8000, 3, 8, MediaLib::AudioFormat::pcm8bit}};
    MediaLib::registerFileFormats();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + std::to_string(c.rate) + " " + std::to_string(c.bits));
        QTemporaryDir tmp;
        const QString path = tmp.path() + "/a.aif";
        if (QString(c.tool) == "sox")
            run("sox", {"-n", "-r", QString::number(c.rate), "-c", QString::number(c.channels), "-b", QString::number(c.bits),
                        path, "synth", "2.5", "sine", "440"});
        else
            run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", QString("sine=frequency=440:sample_rate=%1:duration=2.5").arg(c.rate),
                           "-ac", QString::number(c.channels), "-c:a", QString("pcm_s%1be").arg(c.bits), path});
        std::shared_ptr<FileParser> base;
        ASSERT_EQ(FileParser::create(MediaLib::widePath(path.toStdWString()), base), Errors::NoError);
        // Creation goes through the general factory, so the cast also proves that the file was
        // recognised as AIFF and given to this parser.
        auto parser = std::dynamic_pointer_cast<FileParserAiff>(base);
        ASSERT_TRUE(parser);
        auto store = std::make_shared<MetaDataStore>();
        parser->parseMetaData(store);
        ASSERT_EQ(parser->getStatus(), Errors::NoError);
        const auto& a = parser->format().audio;
        EXPECT_EQ(a.type, c.type);
        EXPECT_TRUE(a.bigEndian);
        EXPECT_EQ(parser->format().container, MediaLib::ClipFormat::AIF);
        const QString probe = QString::fromUtf8(run("ffprobe", {"-v", "error", "-show_entries", "stream=sample_rate,channels,duration_ts",
                                                                "-of", "csv=p=0", path}))
                                  .trimmed();
        // Both sides are built as rate,channels,samples. The first file, 2.5 s at 48000 Hz in
        // stereo, gives 48000,2,120000.
        EXPECT_EQ(QString("%1,%2,%3").arg(a.sampleRate).arg(a.channels).arg(parser->parser().audioLength()), probe);
        // The default of 0 makes a missing metadata entry fail against the count from soxi.
        EXPECT_EQ(QString::number(store->getValue<unsigned long long>(L"MediaLib:audioSampleCount", 0)),
                  QString::fromUtf8(run("soxi", {"-s", path})).trimmed());
        // The copied stream is the bare sample data without any chunk headers, which is what the
        // pieces read below must add up to.
        const QByteArray stream = run("ffmpeg", {"-v", "error", "-i", path, "-map", "0:a", "-c", "copy", "-f", "data", "-"});
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray ours;
        long long sample = 0;
        // Walks the file as a player would, moving on by the count each query returns. At 48000 Hz
        // the 2.5 s come as 48000, 48000 and 24000 samples, and the query at 120000 reports
        // BeyondEnd, the normal way out.
        for (;;) {
            ClipOffset o;
            parser->getAudioOffset(MediaTimeBase<long long>(sample, a.sampleRate), o);
            if (o.error == Errors::BeyondEnd)
                break;
            ASSERT_EQ(o.error, Errors::NoError);
            // One query covers at most a second of audio.
            ASSERT_LE(o.count, a.sampleRate);
            f.seek(o.offsets[0]);
            ours += f.read(o.sizes[0]);
            sample += o.count;
        }
        EXPECT_EQ(sample, parser->parser().audioLength());
        EXPECT_EQ(ours, stream);
        ClipOffset last;
        // The last sample is still inside the clip and gives a piece of exactly one.
        parser->getAudioOffset(MediaTimeBase<long long>(sample - 1, a.sampleRate), last);
        EXPECT_EQ(last.count, 1u);
    }
}

// A FORM file of the given chunks.
QByteArray form(const char* type, const QByteArray& chunks)
{
    QByteArray b("FORM");
    // The size counts the four bytes of the form type and the chunks, but not the eight bytes of
    // FORM and the size itself.
    const uint32_t size = uint32_t(4 + chunks.size());
    for (int i = 3; i >= 0; --i)
        b += char(size >> (8 * i));
    return b + type + chunks;
}

// The size field holds the length without padding, and an odd body is followed by one zero byte.
// "abc" is stored with size 3 and takes 8 + 3 + 1 = 12 bytes, so a reader that skips by the size
// alone lands one byte early on the next chunk.
QByteArray chunk(const char* code, const QByteArray& body)
{
    QByteArray b(code);
    for (int i = 3; i >= 0; --i)
        b += char(uint32_t(body.size()) >> (8 * i));
    b += body;
    if (body.size() & 1)
        b += '\0';
    return b;
}

// The rate is an 80-bit float: sign and exponent in 16 bits with a bias of 16383, then a 64-bit
// mantissa whose top bit is the integer one. 0x400E is 16398, an exponent of 15, so 0xBB800000 is
// shifted right by 31 - 15 = 16 to 0xBB80 = 48000. The body is 18 bytes, 26 with the chunk header.
QByteArray comm(int channels, uint32_t frames, int bits, uint16_t exponent, uint32_t mantissa)
{
    QByteArray b;
    b += char(channels >> 8);
    b += char(channels);
    for (int i = 3; i >= 0; --i)
        b += char(frames >> (8 * i));
    b += char(bits >> 8);
    b += char(bits);
    b += char(exponent >> 8);
    b += char(exponent);
    for (int i = 3; i >= 0; --i)
        b += char(mantissa >> (8 * i));
    // The lower half of the mantissa stays zero; 32 bits are enough for these rates.
    b += QByteArray(4, '\0');
    return chunk("COMM", b);
}

// The body starts with the offset and the block size, then has offset filler bytes before the
// first sample. The audio therefore begins 16 + offset bytes after the start of the chunk. The
// filler is 'o' and the samples are other bytes, so the two can be told apart in a dump.
QByteArray ssnd(uint32_t offset, const QByteArray& data, uint32_t block = 0)
{
    QByteArray b;
    for (int i = 3; i >= 0; --i)
        b += char(offset >> (8 * i));
    for (int i = 3; i >= 0; --i)
        b += char(block >> (8 * i));
    return chunk("SSND", b + QByteArray(int(offset), 'o') + data);
}

// What the parser knows after the parse, failed or not; length is -1 when the parse stopped
// without a sample count.
struct Result {
    Errors::Error status;
    uint32_t rate;
    long long length;
};

// Writes the bytes to a file and parses that, since the parser takes a path. The parser is
// declared after the folder, so it is destroyed before the folder is removed.
Result parseBytes(const QByteArray& bytes)
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/t.aif";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closed first, so that buffered bytes are on disk when the parser opens the file.
    f.close();
    FileParserAiff parser(MediaLib::widePath(path.toStdWString()));
    parser.parseMetaData(std::make_shared<MetaDataStore>());
    return {parser.getStatus(), parser.format().audio.sampleRate, parser.parser().audioLength()};
}

TEST(AiffParser, BuiltFilesRatesAndRefusals)
{
    const QByteArray data(4 * 100, 'd');
    // 0xAC448000 stands for 44100.5 Hz and must round up to 44101. A header claiming 1000000
    // frames is cut to the 400 bytes present, 100 frames of 4 bytes. The file cut at 300 bytes
    // keeps 300 - 12 - 26 - 16 = 246 bytes of sound, 61 whole frames. Exponent 0x401F means 2 to
    // the 32nd, and 0xC00E has the sign bit set; both are NotRecognised, not Unsupported.
    struct Case {
        const char* what;
        QByteArray bytes;
        Errors::Error status;
        uint32_t rate;
        long long length;
    } cases[] = {
        {"48 kHz", form("AIFF", comm(2, 100, 16, 0x400E, 0xBB800000) + ssnd(0, data)), Errors::NoError, 48000, 100},
        {"44.1 kHz", form("AIFF", comm(2, 100, 16, 0x400E, 0xAC440000) + ssnd(0, data)), Errors::NoError, 44100, 100},
        {"rounded", form("AIFF", comm(2, 100, 16, 0x400E, 0xAC448000) + ssnd(0, data)), Errors::NoError, 44101, 100},
        {"odd NAME and an offset", form("AIFF", chunk("NAME", "abc") + comm(2, 100, 16, 0x400E, 0xBB800000) + ssnd(6, data)),
         Errors::NoError, 48000, 100},
        {"AIFC", form("AIFC", comm(2, 100, 16, 0x400E, 0xBB800000) + ssnd(0, data)), Errors::Unsupported, 0, -1},
        {"20 bits", form("AIFF", comm(2, 100, 20, 0x400E, 0xBB800000) + ssnd(0, data)), Errors::Unsupported, 0, -1},
        {"12 bits", form("AIFF", comm(2, 100, 12, 0x400E, 0xBB800000) + ssnd(0, data)), Errors::Unsupported, 0, -1},
        {"block size", form("AIFF", comm(2, 100, 16, 0x400E, 0xBB800000) + ssnd(0, data, 4)), Errors::Unsupported, 0, 100},
        {"exponent past 30", form("AIFF", comm(2, 100, 16, 0x401F, 0xBB800000) + ssnd(0, data)), Errors::NotRecognised, 0, 100},
        {"negative rate", form("AIFF", comm(2, 100, 16, 0xC00E, 0xBB800000) + ssnd(0, data)), Errors::NotRecognised, 0, 100},
        {"no channels", form("AIFF", comm(0, 100, 16, 0x400E, 0xBB800000) + ssnd(0, data)), Errors::NotRecognised, 0, 100},
        {"count past the data", form("AIFF", comm(2, 1000000, 16, 0x400E, 0xBB800000) + ssnd(0, data)), Errors::NoError, 48000,
         100},
        {"truncated", form("AIFF", comm(2, 100, 16, 0x400E, 0xBB800000) + ssnd(0, data)).left(300), Errors::NoError, 48000,
         (300 - 12 - 26 - 16) / 4},
        {"short COMM", form("AIFF", chunk("COMM", "abcd") + ssnd(0, data)), Errors::Unsupported, 0, -1},
        {"no COMM", form("AIFF", ssnd(0, data)), Errors::Unsupported, 0, -1},
        {"empty", QByteArray(), Errors::Unsupported, 0, -1},
    };
    for (const Case& c : cases) {
        const Result r = parseBytes(c.bytes);
        EXPECT_EQ(r.status, c.status) << c.what;
        // The rate column of a refused file is a filler 0 and is not compared.
        if (c.status == Errors::NoError)
            EXPECT_EQ(r.rate, c.rate) << c.what;
        // The length is compared for refused files too: 100 where the sound data had been measured
        // before the refusal, otherwise -1.
        EXPECT_EQ(r.length, c.length) << c.what;
    }
}

// Zeros after the form or inside it: the walk ends at the form's end and passes over a zero run
// in one step, so a sparse 4 GiB tail costs a few header reads.
TEST(AiffParser, PaddingIsNeverWalked)
{
    QTemporaryDir tmp;
    const QByteArray data(4 * 1000, 'd');
    const QByteArray file = form("AIFF", comm(2, 1000, 16, 0x400E, 0xBB800000) + ssnd(0, data));
    // formCovers decides whether the FORM size is raised to take in the zeros or ends before them.
    // The first tests stepping over zeros, the second stopping at the end of the form.
    struct Case {
        const char* name;
        qint64 tail;
        bool formCovers;
    } const cases[] = {
        {"64 MiB after", 64ll << 20, false},
        {"64 MiB inside", 64ll << 20, true},
        {"4 GiB after", 4ll << 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray head = file;
        if (c.formCovers) {
            // The size field at bytes 4 to 7 leaves out the first 8 bytes of the file. The limit
            // keeps a larger sum from wrapping round in 32 bits. For 64 MiB the value is 4054 - 8
            // + 67108864 = 67112910.
            const uint32_t size = uint32_t(std::min<qint64>(head.size() - 8 + c.tail, 0xFFFFFFFFll));
            for (int i = 0; i < 4; ++i)
                head[4 + i] = char(size >> (8 * (3 - i)));
        }
        const QString path = tmp.path() + "/padded.aif";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(head);
        // Extending the file by resize gives zeros without writing them, so the 4 GiB case stays
        // cheap where the file system keeps holes.
        ASSERT_TRUE(f.resize(head.size() + c.tail));
        f.close();
        FileParserAiff parser(MediaLib::widePath(path.toStdWString()));
        parser.parseMetaData(std::make_shared<MetaDataStore>());
        EXPECT_EQ(parser.getStatus(), Errors::NoError);
        // Read as empty chunks of 8 bytes, 64 MiB of zeros would take 8388608 header reads. A
        // bound of 4 shows that the padding is not stepped through.
        EXPECT_LE(parser.parser().headersRead(), 4u);
        EXPECT_EQ(parser.parser().audioLength(), 1000);
        // The cases share one name, and removing the file gives back its space before the next one
        // is made.
        QFile::remove(path);
    }
}

// A zero region or a chunk of an unknown or invalid code between the common chunk and the sound
// data is passed over by its sizes and the audio after it is found; a form without sound data
// fails. A gigabyte of zeros (16 MiB written, the rest a hole) costs well under a second, and so
// does a run of millions of empty chunks (the walk reads a bounded number of headers).
TEST(AiffParser, ZerosAndUnknownCodesBeforeTheDataArePassedOver)
{
    QTemporaryDir tmp;
    const QByteArray common = comm(2, 48000, 16, 0x400E, 0xBB800000);
    const QByteArray data = ssnd(0, QByteArray(4 * 48000, 's'));
    // The file is laid out as COMM, before, written zero bytes, a hole, then after. Where before
    // holds a chunk with a bad code its size is still right, 0x10 for 16 bytes and 0x18 for 24, so
    // skipping by size reaches the sound data.
    struct Case {
        const char* name;
        QByteArray before;
        qint64 written, hole;
        QByteArray after;
        Errors::Error status;
    } const cases[] = {
        {"1 GiB of zeros", {}, 16ll << 20, 1ll << 30, data, Errors::NoError},
        {"zeros after a padded chunk", chunk("NAME", "abc"), 4096, 0, data, Errors::NoError},
        {"invalid code", QByteArray("\x01\x02\xff\0\0\0\0\x10", 8) + QByteArray(16, 'x'), 0, 0, data, Errors::NoError},
        {"zero code", QByteArray("\0\0\0\0\0\0\0\x18", 8) + QByteArray(24, 'z'), 0, 0, data, Errors::NoError},
        {"zeros to the end", {}, 16ll << 20, 1ll << 30, {}, Errors::Unsupported},
        {"no sound data", chunk("NAME", "abcd"), 0, 0, {}, Errors::Unsupported},
        // 4 Mi empty chunks: the walk ends at its bound, before the sound data.
        {"a run of tiny chunks", chunk("junk", {}).repeated(4 << 20), 0, 0, data, Errors::Unsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.path() + "/zeros.aif";
        // form() can count just the bytes it is given, so the true size, with the zeros and the
        // chunks after them, is worked out here and written over the one in head.
        const qint64 body = 4 + common.size() + c.before.size() + c.written + c.hole + c.after.size();
        QByteArray head = form("AIFF", common + c.before);
        for (int i = 0; i < 4; ++i)
            head[4 + i] = char(uint32_t(body) >> (8 * (3 - i)));
        filetest::writeWithZeros(path, head, c.written, c.hole, c.after);
        QElapsedTimer clock;
        clock.start();
        FileParserAiff parser(MediaLib::widePath(path.toStdWString()));
        parser.parseMetaData(std::make_shared<MetaDataStore>());
        // A wide limit: it catches a walk that goes through the zeros piece by piece without
        // failing on a slow machine.
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(parser.getStatus(), c.status);
        MediaTimeBase<long long> length;
        // The length query must repeat the parse's own error, not report success with an empty
        // length.
        EXPECT_EQ(parser.getClipLength(length), c.status);
        // The bound on header reads holds for refused files as well, which is what ends the run of
        // 4 Mi empty chunks early.
        EXPECT_LE(parser.parser().headersRead(), AiffParser::kMaxHeaders);
        if (c.status == Errors::NoError) {
            EXPECT_EQ(length.value, 48000);
            ClipOffset first;
            parser.getAudioOffset(MediaTimeBase<long long>(0, 48000), first);
            ASSERT_EQ(first.error, Errors::NoError);
            // The sound data starts 16 bytes into SSND: 8 of chunk header, 4 of offset and 4 of
            // block size. This shows that the chunk after the zeros was found at its exact place.
            EXPECT_EQ(first.offsets[0], head.size() + c.written + c.hole + 16);
            EXPECT_LE(parser.parser().headersRead(), 6u);
        }
        QFile::remove(path);
    }
}

// An empty, zero-filled or refused file: the parse's error, from the length query too.
TEST(AiffParser, AFailedParseGivesNoLength)
{
    const QByteArray data(4 * 100, 'd');
    struct Case {
        const char* what;
        QByteArray bytes;
        Errors::Error status;
    } cases[] = {
        {"empty", QByteArray(), Errors::Unsupported},
        {"zeros", QByteArray(4096, '\0'), Errors::Unsupported},
        {"AIFC", form("AIFC", comm(2, 100, 16, 0x400E, 0xBB800000) + ssnd(0, data)), Errors::Unsupported},
        {"no COMM", form("AIFF", ssnd(0, data)), Errors::Unsupported},
        {"no channels", form("AIFF", comm(0, 100, 16, 0x400E, 0xBB800000) + ssnd(0, data)), Errors::NotRecognised},
    };
    QTemporaryDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = tmp.path() + "/t.aif";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        FileParserAiff parser(MediaLib::widePath(path.toStdWString()));
        MediaTimeBase<long long> length;
        // Asking too early must give an error as well; which one is left open.
        EXPECT_NE(parser.getClipLength(length), Errors::NoError) << "before a parse";
        parser.parseMetaData(std::make_shared<MetaDataStore>());
        EXPECT_EQ(parser.getStatus(), c.status);
        // The query passes on the error of the parse, so a caller that checks the length alone
        // still learns why.
        EXPECT_EQ(parser.getClipLength(length), c.status);
    }
}

// Two seconds of 16-bit stereo at 48000 Hz, 4 bytes to a frame, so the expected positions can be
// worked out by hand.
TEST(AiffParser, OffsetsOfBuiltFile)
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/t.aif";
    QByteArray data(4 * 96000, '\0');
    const QByteArray file = form("AIFF", comm(2, 96000, 16, 0x400E, 0xBB800000) + ssnd(0, data));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    FileParserAiff parser(MediaLib::widePath(path.toStdWString()));
    ClipOffset early;
    // Without a parse there is no position to give, and the query says so in its error field.
    parser.getAudioOffset(MediaTimeBase<long long>(0, 48000), early);
    EXPECT_EQ(early.error, Errors::GeneralFailure) << "before a parse";
    parser.parseMetaData(std::make_shared<MetaDataStore>());
    ASSERT_EQ(parser.getStatus(), Errors::NoError);
    const long long dataPos = file.indexOf("SSND") + 16;
    ClipOffset o;
    // Frame 1000 lies 4000 bytes into the data. More than a second remains, so the piece is cut to
    // 48000 frames, or 192000 bytes.
    parser.getAudioOffset(MediaTimeBase<long long>(1000, 48000), o);
    ASSERT_EQ(o.error, Errors::NoError);
    EXPECT_EQ(o.offsets[0], dataPos + 4000);
    EXPECT_EQ(o.count, 48000u);
    EXPECT_EQ(o.sizes[0], 192000u);
    ClipOffset half; // 1.5 s at another timescale
    // 1500 / 1000 s is frame 72000, which leaves 96000 - 72000 = 24000 frames. The duration comes
    // back in the timescale of the query: 24000 / 48000 s is 500 thousandths.
    parser.getAudioOffset(MediaTimeBase<long long>(1500, 1000), half);
    EXPECT_EQ(half.offsets[0], dataPos + 72000 * 4);
    EXPECT_EQ(half.count, 24000u);
    EXPECT_EQ(half.duration, 500);
    ClipOffset end;
    // Frames run from 0 to 95999, so 96000 is the first position past the end.
    parser.getAudioOffset(MediaTimeBase<long long>(96000, 48000), end);
    EXPECT_EQ(end.error, Errors::BeyondEnd);
    ClipOffset video;
    // An audio file has no video at any time, so this is a general failure and not BeyondEnd,
    // which a caller could take for the normal end of a clip.
    parser.getVideoOffset(MediaTimeBase<long long>(0, 25), video, true);
    EXPECT_EQ(video.error, Errors::GeneralFailure);
    MediaTimeBase<long long> length;
    ASSERT_EQ(parser.getClipLength(length), Errors::NoError);
    EXPECT_EQ(length.value, 96000);
    EXPECT_EQ(length.timescale, 48000);
}

} // namespace
