// The MXF parser on ffmpeg OP-Atom files (VC-3 video at 25 and 29.97 fps, progressive and
// interlaced; mono PCM of 16 and 24 bits; with timecodes): format, counts, rates and start
// timecode as ffprobe reports them, every frame and the whole audio essence hashing equal to
// ffmpeg's packets; on files of the test KLV writer (mxf_writer.py): index and frame-wrapped
// layouts, clip-wrapped Motion JPEG, dynamic local tags, run-in, partitions without RIP, sibling
// files of one clip, and broken files with their status.
#include "FileFormats.h"
#include "FileParserMXF.h"
#include "MediaMetaData.h"
#include "OutsideTool.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using MediaLib::ClipOffset;
using MediaLib::FileParser;
using MediaLib::FileParserMXF;
using MediaLib::ImageFormat;
using MediaLib::MediaTimeBase;
using MediaLib::MetaDataStore;
namespace Errors = MediaLib::Errors;

namespace {

QByteArray run(const QString& program, const QStringList& args) { return outsidetool::output(program, args); }

// Copying the streams leaves the packets as they are in the file, so each hash covers exactly the
// bytes the parser should locate. The hash is the last field of a line; lines starting with # are
// headers.
QStringList framemd5(const QString& path)
{
    QStringList out;
    for (const QByteArray& line : run("ffmpeg", {"-v", "error", "-i", path, "-c", "copy", "-f", "framemd5", "-"}).split('\n'))
        if (!line.isEmpty() && line[0] != '#')
            out << QString::fromLatin1(line.split(',').last().trimmed());
    return out;
}

// The first line of ffprobe's answer for the entries, as comma-separated values.
QString probe(const QString& path, const char* entries)
{
    // nb_read_packets is filled only when -count_packets is given. The csv option p=0 leaves out
    // the section name, so the line holds values alone, in ffprobe's order of fields.
    return QString::fromUtf8(run("ffprobe", {"-v", "error", "-count_packets", "-show_entries", entries, "-of", "csv=p=0",
                                             path}))
        .trimmed()
        .section('\n', 0, 0);
}

// The returned manifest carries the expected hashes: "units" for the single frames and "essence"
// for the whole. Output that is not JSON gives an empty object.
QJsonObject writeMxf(const QString& path, const QStringList& args)
{
    // It writes the file and prints what it wrote as JSON.
    const QByteArray out = outsidetool::output("python3", QStringList{IXOR_MXF_WRITER, path} + args,
                                               outsidetool::making(path, outsidetool::printing()));
    return QJsonDocument::fromJson(out).object();
}

// The result is lower-case hex, the form that ffmpeg and the manifest use, so it can be compared
// as text.
QByteArray md5At(QFile& f, long long offset, long long size)
{
    EXPECT_TRUE(f.seek(offset));
    return QCryptographicHash::hash(f.read(size), QCryptographicHash::Md5).toHex();
}

boost::filesystem::path bpath(const QString& p) { return MediaLib::widePath(p.toStdWString()); }

struct Parsed {
    // Store and parser are kept together because the tests need both: the format and offsets come
    // from the parser, the counts and the timecode from the store.
    std::shared_ptr<MetaDataStore> store = std::make_shared<MetaDataStore>();
    std::unique_ptr<FileParserMXF> parser;
};

// The status is not checked here, so the refusal tests can use the same helper. Callers have to
// look at getStatus before they trust the format.
Parsed parse(const QString& path)
{
    Parsed p;
    p.store->setFilePath(bpath(path));
    p.parser.reset(new FileParserMXF(bpath(path)));
    p.parser->parseMetaData(p.store);
    return p;
}

// Every frame located equals the given packet hashes; the one after them is beyond the end.
void checkFrames(FileParserMXF& parser, const QString& path, const QStringList& hashes)
{
    const MediaLib::ClipFormat& fmt = parser.format();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (int i = 0; i < hashes.size(); ++i) {
        ClipOffset o;
        // Frame i begins at i * frameDuration in units of the scale. At 29.97 fps frame 2 is asked
        // for as 2002/30000.
        parser.getVideoOffset(MediaTimeBase<long long>(i * fmt.frameDuration, fmt.frameDurationScale), o, true);
        // A failing ASSERT leaves this helper but not the calling test, and it guards the offsets
        // that are indexed below.
        ASSERT_EQ(o.error, Errors::NoError) << i;
        EXPECT_EQ(o.requestedSample, i);
        EXPECT_EQ(o.count, 1u);
        EXPECT_EQ(o.duration, fmt.frameDuration);
        // One offset and one size per frame mean that it lies in the file as a single run of
        // bytes.
        ASSERT_EQ(o.offsets.size(), 1u);
        EXPECT_EQ(md5At(f, o.offsets[0], o.sizes[0]), hashes[i].toLatin1()) << i;
    }
    ClipOffset beyond;
    // Frames count from 0, so the number of hashes is the first index past the end: 7 for a clip
    // of 7 frames.
    parser.getVideoOffset(MediaTimeBase<long long>(hashes.size() * fmt.frameDuration, fmt.frameDurationScale), beyond, true);
    EXPECT_EQ(beyond.error, Errors::BeyondEnd);
}

// The audio blocks of consecutive frames, joined, hash equal to the whole essence.
QByteArray audioEssence(FileParserMXF& parser, const QString& path, long long samples)
{
    const MediaLib::ClipFormat& fmt = parser.format();
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QCryptographicHash h(QCryptographicHash::Md5);
    long long got = 0;
    // The bound on frames ends the loop if the parser keeps answering without error but with a
    // count of 0.
    for (long long frame = 0; got < samples && frame < 100000; ++frame) {
        ClipOffset o;
        parser.getAudioOffset(MediaTimeBase<long long>(frame * fmt.frameDuration, fmt.frameDurationScale), o);
        if (o.error != Errors::NoError)
            break;
        // The first sample is rounded down. At 29.97 fps and 48 kHz frame 1 starts at 1601.6, so
        // 1601, and frame 2 at 3203. Blocks therefore differ in length, and the joined hash
        // matches only if they leave no gap and no overlap.
        EXPECT_EQ(o.requestedSample, frame * fmt.frameDuration * fmt.audio.sampleRate / fmt.frameDurationScale);
        EXPECT_GT(o.count, 0u);
        EXPECT_TRUE(f.seek(o.offsets[0]));
        h.addData(f.read(o.sizes[0]));
        got += o.count;
    }
    // An early error ends the loop quietly and shows up here as a short total. The total must also
    // not run over, so the last block has to stop at the end of the essence.
    EXPECT_EQ(got, samples);
    return h.result().toHex();
}

TEST(MxfClipName, TrackSuffixes)
{
    // An empty name means that no track suffix was recognised. A0 and A20 are outside the accepted
    // track numbers, and a bare "V" would leave no clip name at all.
    const struct {
        const char* stem;
        const wchar_t* name;
    } cases[] = {{"InterviewV", L"Interview"}, {"InterviewA1", L"Interview"}, {"InterviewA12", L"Interview"},
                 {"InterviewA9", L"Interview"}, {"InterviewA0", L""},        {"InterviewA20", L""},
                 {"Interview", L""},            {"V", L""}};
    for (const auto& c : cases)
        EXPECT_EQ(MediaLib::getClipNameFromFileName(bpath(QString(c.stem) + ".mxf")), std::wstring(c.name)) << c.stem;
}

TEST(MxfParser, FactoryMakesTheMxfParser)
{
    // The formats have to be registered before create can find a parser for the extension.
    MediaLib::registerFileFormats();
    std::shared_ptr<FileParser> made;
    // The test does not make this file: the choice rests on the extension, and creating a parser
    // does not need readable content.
    EXPECT_EQ(FileParser::create(bpath("/tmp/clipV.mxf"), made), Errors::NoError);
    EXPECT_NE(dynamic_cast<FileParserMXF*>(made.get()), nullptr);
    EXPECT_EQ(made->getFlags() & FileParser::KeepFileOpen, unsigned(FileParser::KeepFileOpen));
}

TEST(MxfParser, FfmpegOpAtomVideo)
{
    // ffmpeg takes the rate as frames per second, while the format holds its inverse as duration
    // over scale: 30000/1001 becomes 1001 and 30000. Field order 1 is expected for progressive
    // files and 2 for the top field first one.
    const struct {
        const char* rate;
        const char* timecode;
        long long duration;
        long long scale;
        QStringList interlace;
        uint32_t fieldOrder;
    } cases[] = {{"30000/1001", "01:00:00;00", 1001, 30000, {}, 1},
                 {"25", "10:11:12:13", 1, 25, {}, 1},
                 {"25", "00:59:59:24", 1, 25, {"-vf", "setfield=tff", "-flags", "+ildct+ilme"}, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " " + c.timecode);
        QTemporaryDir tmp;
        const QString path = tmp.filePath("ShotV.mxf");
        // Seven frames are enough to check every offset. The interlace options go before the codec
        // options and are empty for the progressive cases.
        run("ffmpeg", QStringList{"-v", "error", "-f", "lavfi", "-i", QString("testsrc=size=1920x1080:rate=%1").arg(c.rate), "-frames:v",
                       "7"} + c.interlace + QStringList{"-c:v", "dnxhd", "-b:v", "120M", "-pix_fmt", "yuv422p",
                       "-timecode", c.timecode, "-f", "mxf_opatom", path});
        Parsed p = parse(path);
        ASSERT_EQ(p.parser->getStatus(), Errors::NoError);
        const MediaLib::ClipFormat& fmt = p.parser->format();
        EXPECT_EQ(fmt.container, MediaLib::ClipFormat::MXF);
        EXPECT_EQ(fmt.image.type, ImageFormat::DNxHD);
        EXPECT_EQ(fmt.image.fourCC, 0x6E645641u);
        EXPECT_EQ(fmt.audio.type, MediaLib::AudioFormat::NoAudio);
        EXPECT_EQ(fmt.frameDuration, c.duration);
        EXPECT_EQ(fmt.frameDurationScale, c.scale);
        EXPECT_EQ(fmt.image.fieldOrder, c.fieldOrder);
        // Four values are expected, and the size is asserted because they are indexed below.
        const QStringList v = probe(path, "stream=width,height,r_frame_rate,nb_read_packets").split(',');
        ASSERT_EQ(v.size(), 4);
        EXPECT_EQ(QString::number(fmt.image.width), v[0]);
        EXPECT_EQ(QString::number(fmt.image.height), v[1]);
        // The rate is put together as scale over duration, which gives ffprobe's form, such as
        // 30000/1001 or 25/1.
        EXPECT_EQ(QString("%1/%2").arg(fmt.frameDurationScale).arg(fmt.frameDuration), v[2]);
        EXPECT_EQ(QString::number(p.store->getClipFrameCount()), v[3]);
        EXPECT_EQ(QString::fromStdWString(p.store->getInTimeCodeSTR()), probe(path, "format_tags=timecode"));
        // mediainfo serves as a second opinion that does not share ffmpeg's MXF code.
        EXPECT_EQ(QString::fromUtf8(run("mediainfo", {"--Inform=Video;%FrameCount%,%Width%,%Height%", path})).trimmed(),
                  QString("%1,%2,%3").arg(p.store->getClipFrameCount()).arg(fmt.image.width).arg(fmt.image.height));
        EXPECT_NE(p.parser->wrapper()->compressionId(), 0);
        // ffmpeg stores 1088 lines (544 per field) and displays 1080.
        EXPECT_EQ(p.parser->wrapper()->track(0).storedHeight, c.fieldOrder == 2 ? 544u : 1088u);
        // The hashes come from ffmpeg's own packets, so the parser's offsets are checked without
        // trusting any of its numbers.
        checkFrames(*p.parser, path, framemd5(path));
        ClipOffset audio;
        p.parser->getAudioOffset(MediaTimeBase<long long>(0, 48000), audio);
        // A file without sound answers a request for audio with an error instead of an empty
        // block.
        EXPECT_EQ(audio.error, Errors::GeneralFailure);
        MediaTimeBase<long long> length;
        ASSERT_EQ(p.parser->getClipLength(length), Errors::NoError);
        // The length is counted in the same units as the frame duration: 7 * 1001 = 7007 at a
        // scale of 30000, or 7 at 25.
        EXPECT_EQ(length.value, 7 * c.duration);
        EXPECT_EQ(length.timescale, c.scale);
        // A material package of one track: no siblings, even with the same clip name beside it.
        QFile::copy(path, tmp.filePath("ShotA1.mxf"));
        std::vector<boost::filesystem::path> siblings;
        p.parser->findAdditionalFiles(siblings);
        EXPECT_TRUE(siblings.empty());
    }
}

TEST(MxfParser, FfmpegOpAtomAudio)
{
    const struct {
        const char* codec;
        uint32_t type;
    } cases[] = {{"pcm_s24le", MediaLib::AudioFormat::pcm24bit}, {"pcm_s16le", MediaLib::AudioFormat::pcm16bit}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codec);
        QTemporaryDir tmp;
        const QString path = tmp.filePath("ShotA1.mxf");
        // The edit rate option gives the sound the frame rate of the video it belongs to. This is
        // where the expected 1001/30000 comes from, as there is no picture in the file.
        run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=r=48000:d=0.3", "-c:a", c.codec, "-ac", "1", "-timecode",
                       "01:00:00;00", "-mxf_audio_edit_rate", "30000/1001", "-f", "mxf_opatom", path});
        Parsed p = parse(path);
        ASSERT_EQ(p.parser->getStatus(), Errors::NoError);
        const MediaLib::ClipFormat& fmt = p.parser->format();
        EXPECT_EQ(fmt.image.type, ImageFormat::NoImage);
        EXPECT_EQ(fmt.audio.type, c.type);
        EXPECT_EQ(fmt.frameDuration, 1001);
        EXPECT_EQ(fmt.frameDurationScale, 30000);
        const QStringList a = probe(path, "stream=sample_rate,channels,duration_ts").split(',');
        ASSERT_EQ(a.size(), 3);
        EXPECT_EQ(QString::number(fmt.audio.sampleRate), a[0]);
        EXPECT_EQ(QString::number(fmt.audio.channels), a[1]);
        // The sample count is kept in the store under a name; the default 0 would not match
        // ffprobe's duration, which for this stream counts samples.
        const long long samples = p.store->getValue<unsigned long long>(L"MediaLib:audioSampleCount", 0);
        EXPECT_EQ(QString::number(samples), a[2]);
        EXPECT_EQ(QString::fromStdWString(p.store->getInTimeCodeSTR()), probe(path, "format_tags=timecode"));
        // The md5 output reads "MD5=" followed by the hash, so the first four characters are cut
        // off.
        const QString whole = QString::fromLatin1(
            run("ffmpeg", {"-v", "error", "-i", path, "-c", "copy", "-f", "md5", "-"}).trimmed().mid(4));
        EXPECT_EQ(audioEssence(*p.parser, path, samples), whole.toLatin1());
        ClipOffset video;
        p.parser->getVideoOffset(MediaTimeBase<long long>(0, 30000), video, true);
        // The reverse of the video test: a sound file has no frame to locate.
        EXPECT_EQ(video.error, Errors::GeneralFailure);
        unsigned short mask = 0;
        p.parser->audioMapping(mask);
        EXPECT_EQ(mask, 0x1);
    }
}

TEST(MxfParser, FfmpegOp1aWithTwoSoundTracksIsRefused)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("op1a.mxf");
    // The same sine input is mapped twice, which gives one picture track and two sound tracks in
    // one file.
    run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25", "-f", "lavfi", "-i",
                   "sine=r=48000:d=0.2", "-frames:v", "5", "-map", "0:v", "-map", "1:a", "-map", "1:a", "-c:v", "dnxhd",
                   "-b:v", "120M", "-pix_fmt", "yuv422p", "-c:a", "pcm_s16le", "-f", "mxf", path});
    Parsed p = parse(path);
    EXPECT_EQ(p.parser->getStatus(), Errors::Unsupported);
    ASSERT_NE(p.parser->wrapper(), nullptr);
    // The structure was read without trouble, so the refusal comes from the rule on the number of
    // tracks and not from a parse error. The wrapper stays available after the refusal and still
    // lists the tracks.
    ASSERT_TRUE(p.parser->wrapper()->hasClip()) << p.parser->wrapper()->reason();
    std::vector<int> video, audio;
    p.parser->wrapper()->findDefaultTracks(video, audio);
    EXPECT_EQ(video.size(), 1u);
    EXPECT_EQ(audio.size(), 2u);
}

// Files of the KLV writer that read: what each gives.
TEST(MxfParser, WriterLayouts)
{
    // Zero for image or audio means none of that kind. The 20-bit PCM case is special: the file is
    // accepted, but its sample format is reported as NoAudio.
    const struct {
        const char* name;
        QStringList args;
        uint32_t image;
        uint32_t audio;
        uint32_t height;
        uint32_t fieldOrder;
    } cases[] = {
        {"vc3 with constant-size index", {"--timecode", "90000"}, ImageFormat::DNxHD, 0, 1080, 1},
        {"vc3 frame-wrapped", {"--frame-wrapped"}, ImageFormat::DNxHD, 0, 1080, 1},
        {"vc3 1080i", {"--layout", "1", "--cid", "1242"}, ImageFormat::DNxHD, 0, 1080, 2},
        {"mjpeg clip-wrapped", {"--essence", "mjpeg", "--frames", "9"}, ImageFormat::MJPEG, 0, 1080, 1},
        {"dynamic local tags", {"--dynamic-tags"}, ImageFormat::DNxHD, 0, 1080, 1},
        {"run-in", {"--run-in", "3000"}, ImageFormat::DNxHD, 0, 1080, 1},
        {"no random index pack", {"--no-rip"}, ImageFormat::DNxHD, 0, 1080, 1},
        {"open header, closed footer metadata", {"--header", "open", "--footer-metadata"}, ImageFormat::DNxHD, 0, 1080, 1},
        {"pcm 24-bit stereo", {"--essence", "pcm", "--channels", "2", "--timecode", "25"}, 0, MediaLib::AudioFormat::pcm24bit, 0, 0},
        {"pcm 20-bit", {"--essence", "pcm", "--bits", "20", "--channels", "1"}, 0, MediaLib::AudioFormat::NoAudio, 0, 0},
        {"pcm 16-bit frame-wrapped", {"--essence", "pcm", "--bits", "16", "--frame-wrapped", "--timecode", "25"}, 0,
         MediaLib::AudioFormat::pcm16bit, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString path = tmp.filePath("clipV.mxf");
        const QJsonObject manifest = writeMxf(path, c.args);
        // An empty manifest means that the writer failed; stopping here keeps that apart from a
        // parser error.
        ASSERT_FALSE(manifest.isEmpty());
        Parsed p = parse(path);
        ASSERT_EQ(p.parser->getStatus(), Errors::NoError);
        const MediaLib::ClipFormat& fmt = p.parser->format();
        EXPECT_EQ(fmt.image.type, c.image);
        EXPECT_EQ(fmt.audio.type, c.audio);
        EXPECT_EQ(fmt.frameDuration, 1);
        // Pictures run at 25 fps. Sound takes that rate from its timecode track if there is one;
        // without it a frame is a single sample, so the scale is 48000.
        EXPECT_EQ(fmt.frameDurationScale, c.image ? 25 : c.args.contains("--timecode") ? 25 : 48000);
        QStringList units;
        for (const QJsonValue& u : manifest["units"].toArray())
            units << u.toString();
        if (c.image) {
            EXPECT_EQ(fmt.image.width, 1920u);
            EXPECT_EQ(fmt.image.height, c.height);
            EXPECT_EQ(fmt.image.fieldOrder, c.fieldOrder);
            // The writer lists one hash per frame, so the length of the list is the expected frame
            // count.
            EXPECT_EQ(p.store->getClipFrameCount(), units.size());
            checkFrames(*p.parser, path, units);
        } else {
            EXPECT_EQ(fmt.audio.sampleRate, 48000u);
            // contains compares whole entries, so the "20" and "25" in other arguments are not
            // mistaken for two channels.
            const uint32_t channels = c.args.contains("2") ? 2 : 1;
            EXPECT_EQ(fmt.audio.channels, channels);
            unsigned short mask = 0;
            p.parser->audioMapping(mask);
            // One bit per channel from the lowest up: stereo gives (1 << 2) - 1 = 3.
            EXPECT_EQ(mask, (1u << channels) - 1);
            const long long samples = p.store->getValue<unsigned long long>(L"MediaLib:audioSampleCount", 0);
            // Only the files with a timecode have real frames to step through; in the others a
            // frame is one sample long.
            if (fmt.frameDurationScale == 25) {
                // At 25 fps a frame holds 48000 / 25 = 1920 samples, and the file has five frames.
                EXPECT_EQ(samples, 5 * 1920);
                EXPECT_EQ(audioEssence(*p.parser, path, samples), manifest["essence"].toString().toLatin1());
                // The start is given to the writer in frames: 25 frames at 25 fps are one second.
                EXPECT_EQ(QString::fromStdWString(p.store->getInTimeCodeSTR()), "00:00:01:00");
            }
        }
    }
}

// The writer's files cross-read by ffprobe: the same size, rate, frame count and essence.
TEST(MxfParser, WriterFilesReadByFfprobe)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("clipV.mxf");
    // 90000 frames at 25 fps are 3600 seconds, which is the 01:00:00:00 expected from both ffprobe
    // and the parser.
    const QJsonObject manifest = writeMxf(path, {"--timecode", "90000", "--frames", "6"});
    EXPECT_EQ(probe(path, "stream=codec_name,width,height,r_frame_rate,duration_ts"), "dnxhd,1920,1080,25/1,6");
    EXPECT_EQ(probe(path, "format_tags=timecode"), "01:00:00:00");
    const QString whole = QString::fromLatin1(run("ffmpeg", {"-v", "error", "-i", path, "-c", "copy", "-f", "md5", "-"}).trimmed().mid(4));
    // ffmpeg finds the same essence hash as the writer reports, which backs up the manifest that
    // the layout test compares with.
    EXPECT_EQ(whole, manifest["essence"].toString());
    Parsed p = parse(path);
    ASSERT_EQ(p.parser->getStatus(), Errors::NoError);
    EXPECT_EQ(QString::fromStdWString(p.store->getInTimeCodeSTR()), "01:00:00:00");

    // Clip-wrapped Motion JPEG under its container label: ffprobe knows the picture size and length.
    const QString mjpeg = tmp.filePath("jpegV.mxf");
    writeMxf(mjpeg, {"--essence", "mjpeg", "--frames", "4"});
    // The codec name is left out of the query; just the size and the four frames are compared.
    EXPECT_EQ(probe(mjpeg, "stream=width,height,duration_ts"), "1920,1080,4");
}

TEST(MxfParser, BrokenFilesAreRefused)
{
    // reason: what the probe reports; null where the probe reads the clip and the essence rules refuse it.
    const struct {
        const char* name;
        QStringList args;
        // The zero denominator is the one case here with its own status, NotRecognised; the other
        // faults give Unsupported.
        Errors::Error status;
        const char* reason;
    } cases[] = {
        {"open header only", {"--header", "open"}, Errors::Unsupported, "no closed partition"},
        {"sequence referring to itself", {"--break", "seq-cycle"}, Errors::Unsupported, "reference cycle"},
        {"descriptor referring to itself", {"--break", "desc-cycle"}, Errors::Unsupported, "reference cycle"},
        {"essence length past the end", {"--break", "past-end"}, Errors::Unsupported, "past its partition or the file"},
        {"truncated in the essence", {"--break", "truncate"}, Errors::Unsupported, "past its partition or the file"},
        {"local item past its set", {"--break", "item-past-set"}, Errors::Unsupported, "local item past its set"},
        {"primer count past its pack", {"--break", "primer-count"}, Errors::Unsupported, "bad primer"},
        {"no preface", {"--break", "no-preface"}, Errors::Unsupported, "no preface"},
        {"edit rate 25/0", {"--break", "zero-den"}, Errors::NotRecognised, "zero denominator"},
        {"MPEG container label", {"--essence", "mjpeg", "--container", "mpeg"}, Errors::Unsupported, nullptr},
        {"VC-3 label 1238 on 1237 frames", {"--label-cid", "1238"}, Errors::Unsupported, nullptr},
        {"unknown VC-3 label", {"--cid", "0"}, Errors::Unsupported, nullptr},
        {"two sound tracks", {"--essence", "pcm", "--second-sound"}, Errors::Unsupported, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString path = tmp.filePath("clipV.mxf");
        writeMxf(path, c.args);
        Parsed p = parse(path);
        EXPECT_EQ(p.parser->getStatus(), c.status);
        // The wrapper must survive a refused parse, since it holds the reason.
        ASSERT_NE(p.parser->wrapper(), nullptr);
        // The reason is searched for a fragment, so the message may say more. The rows without a
        // reason must still have a clip, which shows that they were refused after the structure
        // had been read.
        if (c.reason)
            EXPECT_NE(p.parser->wrapper()->reason().find(c.reason), std::string::npos) << p.parser->wrapper()->reason();
        else
            EXPECT_TRUE(p.parser->wrapper()->hasClip());
        ClipOffset o;
        // Once the parse has failed, asking for a frame must give an error and never an offset
        // into a broken file.
        p.parser->getVideoOffset(MediaTimeBase<long long>(0, 25), o, true);
        EXPECT_NE(o.error, Errors::NoError);
    }
    // Not MXF at all, and a file that is gone.
    QTemporaryDir tmp;
    const QString text = tmp.filePath("notV.mxf");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 70000 bytes are more than the 64 KiB that may precede the header, so the search for it has
    // to give up and not merely reach the end of a small file.
    f.write(QByteArray(70000, 'x'));
    f.close();
    EXPECT_EQ(parse(text).parser->getStatus(), Errors::Unsupported);
    // A file that is not there is told apart from one that cannot be used.
    EXPECT_EQ(parse(tmp.filePath("goneV.mxf")).parser->getStatus(), Errors::Offline);
}

TEST(MxfParser, SiblingFilesOfOneClip)
{
    QTemporaryDir tmp;
    // All three arguments are shared by the files of the clip. The track count matters: a material
    // package of one track has no siblings to look for.
    const QStringList three{"--clip", "take", "--material-tracks", "3"};
    writeMxf(tmp.filePath("TakeV.mxf"), three);
    writeMxf(tmp.filePath("TakeA1.mxf"), QStringList{"--essence", "pcm"} + three);
    writeMxf(tmp.filePath("TakeA2.mxf"), QStringList{"--essence", "pcm"} + three);
    // The layout is the same but the clip is another one, so it must not be found.
    writeMxf(tmp.filePath("OtherA1.mxf"), {"--essence", "pcm", "--clip", "other", "--material-tracks", "3"});
    // The name fits the pattern of a third sound track, but it is a folder and has to be left out.
    QDir(tmp.path()).mkdir("TakeA3.mxf");
    Parsed p = parse(tmp.filePath("TakeV.mxf"));
    ASSERT_EQ(p.parser->getStatus(), Errors::NoError);
    std::vector<boost::filesystem::path> found;
    p.parser->findAdditionalFiles(found);
    std::vector<std::string> names;
    for (const auto& f : found)
        names.push_back(f.filename().string());
    // The order in which a folder lists its files is not defined, so the names are sorted before
    // they are compared.
    std::sort(names.begin(), names.end());
    // The file that asks is not part of its own result.
    EXPECT_EQ(names, (std::vector<std::string>{"TakeA1.mxf", "TakeA2.mxf"}));

    // Without a track suffix the files are matched by material package.
    QTemporaryDir plain;
    writeMxf(plain.filePath("shot.mxf"), {"--clip", "shot", "--material-tracks", "2"});
    // The file name has no track suffix to go by, so the shared clip is what ties it to shot.mxf.
    writeMxf(plain.filePath("shot audio.mxf"), {"--essence", "pcm", "--clip", "shot", "--material-tracks", "2"});
    writeMxf(plain.filePath("else.mxf"), {"--essence", "pcm", "--clip", "else", "--material-tracks", "2"});
    QFile junk(plain.filePath("junk.mxf"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The search has to open each candidate here. One that cannot be parsed must be passed over
    // without ending the search.
    junk.write("not mxf");
    junk.close();
    Parsed q = parse(plain.filePath("shot.mxf"));
    ASSERT_EQ(q.parser->getStatus(), Errors::NoError);
    // The vector still holds the files of the first clip, which would spoil the count below if the
    // search adds to it.
    found.clear();
    q.parser->findAdditionalFiles(found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].filename().string(), "shot audio.mxf");
}

} // namespace
