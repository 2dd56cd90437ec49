// The QuickTime file parser on ffmpeg-made MOV and MP4 files (ProRes, x264 with B-frames, an
// edit list and open GOPs, x265 tagged hvc1, v210 with field order, Motion JPEG; twos, sowt,
// in24, lpcm and AAC sound; a timecode track; colour and HDR tags) and on our own writer's:
// format, counts, durations, colour, field order and start timecode as ffprobe reports them;
// every frame, GOP and audio block hashing equal to ffmpeg's packets; key frames and
// presentation times as -show_packets gives.
#include "FileFormats.h"
#include "FileParserQT.h"
#include "MediaMetaData.h"
#include "QTTracks.h"
#include "QTTestSupport.h"
#include "QTWriterMovies.h"

#include <gtest/gtest.h>

#include <QMap>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstring>
#include <memory>

using MediaLib::ClipOffset;
using MediaLib::FileParserQT;
using MediaLib::ImageFormat;
using MediaLib::MediaTimeBase;
using MediaLib::MetaDataStore;
namespace Errors = MediaLib::Errors;

namespace {

// Holds the two halves of one parse, since the tests read some results from the parser and others
// from the store. The store exists as soon as a Parsed is constructed, so parse() can fill it
// straight away.
struct Parsed {
    std::shared_ptr<MetaDataStore> store = std::make_shared<MetaDataStore>();
    std::unique_ptr<FileParserQT> parser;
};

// Gives the store and the parser the same path, then lets parseMetaData fill the store. The
// outcome is not checked here, so a caller has to look at getStatus() before it uses format() or
// movie().
Parsed parse(const QString& path)
{
    Parsed p;
    const auto fs = MediaLib::widePath(path.toStdWString());
    p.store->setFilePath(fs);
    p.parser.reset(new FileParserQT(fs));
    p.parser->parseMetaData(p.store);
    return p;
}

// Turns ffprobe's key=value lines for one stream selector into a map. A selector that matches no
// stream yields an empty map, which the tests use to tell that a file has no audio or no timecode
// track.
QMap<QByteArray, QByteArray> probeMap(const QString& path, const char* stream, const char* entries)
{
    QMap<QByteArray, QByteArray> m;
    for (const QByteArray& line : qttest::run("ffprobe", {"-v", "error", "-select_streams", stream, "-count_packets",
                                                          "-show_entries", entries, "-of", "default=nw=1", path})
                                      .split('\n')) {
        // Cuts at the first '=', so a value that contains '=' stays whole. Lines without a key are
        // dropped. The "TAG:" prefix goes too, so a timecode tag is found under plain "timecode".
        const int eq = line.indexOf('=');
        if (eq > 0)
            m[line.left(eq).replace("TAG:", "")] = line.mid(eq + 1).trimmed();
    }
    return m;
}

// The first video stream's codec set-up bytes as libavformat reads them.
QByteArray extradata(const QString& path)
{
    // Must start as null so that avformat_open_input allocates the context itself. When opening
    // fails libavformat has already released it, hence the early return without a close.
    AVFormatContext* ctx = nullptr;
    QByteArray out;
    if (avformat_open_input(&ctx, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return out;
    if (avformat_find_stream_info(ctx, nullptr) >= 0) {
        // A negative result means there is no video stream, and the returned array then stays
        // empty.
        const int v = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (v >= 0)
            out = QByteArray(reinterpret_cast<const char*>(ctx->streams[v]->codecpar->extradata),
                             ctx->streams[v]->codecpar->extradata_size);
    }
    // Closing frees the streams and their extradata. The QByteArray made above is a deep copy, so
    // it outlives this call.
    avformat_close_input(&ctx);
    return out;
}

// Runs each test body once per source movie, on a file that SetUp has made and parsed.
class QTMovies : public ::testing::TestWithParam<qttest::Source> {
protected:
    // A failed ASSERT here is fatal, so GoogleTest skips the test body. The bodies can therefore
    // use the parser without checking its status again.
    void SetUp() override
    {
        const qttest::Made made = GetParam().make();
        ASSERT_TRUE(made) << "could not make " << GetParam().name << ": " << made.why;
        path = made.path;
        p = parse(path);
        ASSERT_EQ(p.parser->getStatus(), Errors::NoError);
    }
    QString path;
    Parsed p;
};

TEST_P(QTMovies, DescribesTheClipAsFfprobeDoes)
{
    const MediaLib::ClipFormat& f = p.parser->format();
    EXPECT_EQ(f.container, QString::fromStdString(GetParam().name).endsWith(".mp4") ? MediaLib::ClipFormat::MP4 : MediaLib::ClipFormat::MOV);
    // The map is const, so looking up a key that ffprobe did not print gives an empty value and
    // adds nothing.
    const auto v = probeMap(path, "v:0", "stream=width,height,nb_read_packets,duration,field_order,color_space,color_transfer,r_frame_rate");
    EXPECT_EQ(QByteArray::number(f.image.width), v["width"]);
    EXPECT_EQ(QByteArray::number(f.image.height), v["height"]);
    EXPECT_EQ(QByteArray::number(p.store->getClipFrameCount()), v["nb_read_packets"]);
    const QList<QByteArray> rate = v["r_frame_rate"].split('/');
    ASSERT_EQ(rate.size(), 2);
    // Scale over duration is the frame rate: 30000 over 1001 is about 29.97. Comparing quotients
    // lets the two sides use different but equal fractions.
    EXPECT_DOUBLE_EQ(double(f.frameDurationScale) / double(f.frameDuration), rate[0].toDouble() / rate[1].toDouble());
    MediaTimeBase<long long> length;
    ASSERT_EQ(p.parser->getClipLength(length), Errors::NoError);
    // Both lengths are compared in seconds, with a millisecond of slack because ffprobe prints a
    // rounded decimal.
    EXPECT_NEAR(double(length.value) / double(length.timescale), v["duration"].toDouble(), 1e-3);

    // Maps ffprobe's names to the numbers in ImageFormat. The two standard-definition matrices
    // share the value 0.
    const QMap<QByteArray, uint32_t> spaces{{"bt709", 1}, {"bt2020nc", 2}, {"smpte170m", 0}, {"bt470bg", 0}};
    const Vyn::QT::VideoTrack& track = *p.parser->movie()->videoTracks().front();
    // Matrix 2 is what the track reports when the sample entry has no colour atom. ffprobe may
    // then still name a matrix it got from elsewhere, so the comparison is left out.
    if (track.matrix() != 2 && spaces.contains(v["color_space"])) {
        EXPECT_EQ(f.image.colourspace, spaces[v["color_space"]]);
    }
    EXPECT_EQ(p.store->getValue<unsigned>(L"MediaLib:EOTF", 0), v["color_transfer"] == "smpte2084" ? 2u : 0u);
    const QMap<QByteArray, uint32_t> fields{{"progressive", 1}, {"tt", 2}, {"bb", 3}};
    // A stored first field of 3 is the reader's value for an entry that says nothing about fields,
    // so there is nothing to compare. Names outside the map are skipped as well.
    if (track.storedFirstField() != 3 && fields.contains(v["field_order"])) {
        EXPECT_EQ(f.image.fieldOrder, fields[v["field_order"]]);
    }
    // A natural row size of 0 means the format has none to compare with.
    if (MediaLib::ImageFormat::naturalRowSize(f.image.type, f.image.width) != 0) {
        EXPECT_EQ(f.image.rowSize, MediaLib::ImageFormat::naturalRowSize(f.image.type, f.image.width));
    }

    const auto tc = probeMap(path, "d:0", "stream_tags=timecode");
    const std::wstring in = p.store->getInTimeCodeSTR();
    // With a timecode track the whole string must match. Without one the clip has to start at
    // zero, and just the first eight characters, hours to seconds, are compared, which leaves the
    // frame part open.
    if (tc.contains("timecode"))
        EXPECT_EQ(QString::fromStdWString(in), QString::fromLatin1(tc["timecode"]));
    else
        EXPECT_EQ(in.substr(0, 8), L"00:00:00");

    const auto a = probeMap(path, "a:0", "stream=sample_rate,channels,duration_ts,codec_name");
    // An empty map means the movie has no audio stream, and the parser has to say so too.
    if (a.isEmpty()) {
        EXPECT_EQ(f.audio.type, MediaLib::AudioFormat::NoAudio);
        return;
    }
    EXPECT_EQ(QByteArray::number(f.audio.sampleRate), a["sample_rate"]);
    if (a["codec_name"].startsWith("pcm_")) {
        EXPECT_EQ(QByteArray::number(f.audio.channels), a["channels"]);
        // Sets a count of samples against a duration in time-base ticks, which agree when the
        // track's time scale is its sample rate.
        EXPECT_EQ(QByteArray::number(p.store->getValue<unsigned long long>(L"MediaLib:audioSampleCount", 0)), a["duration_ts"]);
        EXPECT_EQ(f.audio.bigEndian, a["codec_name"].endsWith("be"));
        // Reads the bit depth out of the codec name: in "pcm_s16le" the two characters from index
        // 5 are "16", which must equal 2 bytes times 8.
        EXPECT_EQ(MediaLib::AudioFormat::bytesPerSample(f.audio.type) * 8, a["codec_name"].mid(5, 2).toUInt());
    } else {
        // Every codec that is not PCM is expected to be AAC here, so a new source with another
        // compressed sound format needs its own branch.
        EXPECT_EQ(f.audio.type, MediaLib::AudioFormat::AAC);
        MediaLib::Mp4aDecoderParameters esds;
        EXPECT_TRUE(p.parser->getCodecParameters(esds));
        EXPECT_GT(esds.esds->size, 4u);
    }
}

// Walks the frames in stored order, which is the order of ffmpeg's packets, so index i means the
// same frame in the hashes, in the packet list and in the parser's time i * D.
TEST_P(QTMovies, EveryFrameHashesAsFfmpegsPacketWithItsKeyFlagAndTime)
{
    const MediaLib::ClipFormat& f = p.parser->format();
    const QList<QByteArray> hashes = qttest::framemd5(path, "0:v");
    const QList<QByteArray> packets = qttest::probe(path, "v:0", "packet=pts,flags", true);
    ASSERT_EQ(hashes.size(), packets.size());
    ASSERT_EQ(p.parser->frameCount(), hashes.size());
    const Vyn::QT::VideoTrack& track = *p.parser->movie()->videoTracks().front();
    const long long D = f.frameDuration, T = f.frameDurationScale;
    // The media time at which the track starts, in whole frames. ffprobe's times already have this
    // edit start taken off, while getVideoDisplayTime counts from the start of the media. With D
    // 512 and an edit from media time 1024, s is 2, and a packet with pts 0 has to be shown at
    // 1024.
    const long long s = track.TrackTimeToMediaTime(0, nullptr) / D;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    for (int i = 0; i < hashes.size(); ++i) {
        SCOPED_TRACE(i);
        const MediaTimeBase<long long> at(i * D, T);
        ClipOffset one;
        // The last argument chooses between the one frame at this time (false) and the whole GOP
        // around it (true).
        p.parser->getVideoOffset(at, one, false);
        ASSERT_EQ(one.error, Errors::NoError);
        ASSERT_EQ(one.offsets.size(), 1u);
        EXPECT_EQ(qttest::md5(qttest::readAt(file, one.offsets[0], one.sizes[0])), hashes[i]);
        const QList<QByteArray> pf = packets[i].split(',');
        EXPECT_EQ(one.isKeyFrame, pf[1].contains('K'));
        MediaTimeBase<long long> shown;
        ASSERT_EQ(p.parser->getVideoDisplayTime(at, shown), Errors::NoError);
        EXPECT_EQ(shown.value - s * D, pf[0].toLongLong());
        EXPECT_LE(one.dataInfo, track.largestSampleSize());

        // The GOP is checked from each of its frames in turn. It must begin on a key frame, and
        // its entry j must be stored frame firstSample + j.
        ClipOffset gop;
        p.parser->getVideoOffset(at, gop, true);
        ASSERT_EQ(gop.error, Errors::NoError);
        ASSERT_GE(gop.firstSample, 0);
        EXPECT_EQ(gop.count, gop.offsets.size());
        EXPECT_EQ(gop.sampleCount, gop.count);
        EXPECT_TRUE(packets[int(gop.firstSample)].split(',')[1].contains('K'));
        for (size_t j = 0; j < gop.offsets.size(); ++j)
            EXPECT_EQ(qttest::md5(qttest::readAt(file, gop.offsets[j], gop.sizes[j])), hashes[int(gop.firstSample + j)]) << j;
    }
    // Frames 0 to n - 1 exist, so time n * D is the first one past the end and has to give
    // BeyondEnd rather than the last frame.
    ClipOffset beyond;
    p.parser->getVideoOffset(MediaTimeBase<long long>(hashes.size() * D, T), beyond, false);
    EXPECT_EQ(beyond.error, Errors::BeyondEnd);
}

TEST_P(QTMovies, AudioBlocksHashAsFfmpegsStream)
{
    const MediaLib::ClipFormat& f = p.parser->format();
    if (f.audio.type == MediaLib::AudioFormat::NoAudio)
        return;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Vyn::QT::AudioTrack& track = *p.parser->movie()->audioTracks().front();
    if (f.audio.type == MediaLib::AudioFormat::AAC) {
        // Each packet asked for at its presentation time as ffprobe gives it (in the track's
        // time scale); the packets before the edit's start (priming) have negative times.
        const QList<QByteArray> hashes = qttest::framemd5(path, "0:a");
        QList<QByteArray> times;
        for (const QByteArray& line : qttest::probe(path, "a:0", "packet=pts", true))
            if (!line.trimmed().isEmpty())
                times << line.split(',')[0]; // side data leaves blank lines and a trailing comma
        ASSERT_EQ(hashes.size(), times.size());
        int checked = 0;
        for (int k = 0; k < times.size(); ++k) {
            const long long pts = times[k].toLongLong();
            if (pts < 0)
                continue;
            ClipOffset o;
            // The time is passed in the track's own scale because that is the unit of ffprobe's
            // pts.
            p.parser->getAudioOffset(MediaTimeBase<long long>(pts, track.mediaTimeScale()), o);
            ASSERT_EQ(o.error, Errors::NoError) << k;
            EXPECT_EQ(o.count, 1024u);
            EXPECT_EQ(qttest::md5(qttest::readAt(file, o.offsets[0], o.sizes[0])), hashes[k]) << k;
            ++checked;
        }
        // Lets at most two packets go unchecked for negative times. Without this bound the loop
        // could skip everything and still pass.
        EXPECT_GE(checked + 2, hashes.size());
        return;
    }
    // PCM blocks need not match ffmpeg's packet boundaries, so the blocks are joined and the whole
    // stream is hashed once. The position counts samples, since the time scale passed is the
    // sample rate.
    QByteArray all;
    long long at = 0;
    for (;;) {
        ClipOffset o;
        p.parser->getAudioOffset(MediaTimeBase<long long>(at, f.audio.sampleRate), o);
        if (o.error == Errors::BeyondEnd)
            break;
        ASSERT_EQ(o.error, Errors::NoError) << at;
        // A block of no samples would leave the position where it is and the loop would never end.
        ASSERT_GT(o.count, 0u);
        ASSERT_LE(o.count, f.audio.sampleRate);
        // A block is at most one second long and tightly packed: 48000 samples of 16-bit stereo
        // take 48000 * 2 * 2 = 192000 bytes.
        ASSERT_EQ(o.sizes[0], o.count * f.audio.channels * MediaLib::AudioFormat::bytesPerSample(f.audio.type));
        all += qttest::readAt(file, o.offsets[0], o.sizes[0]);
        at += o.count;
    }
    EXPECT_EQ((unsigned long long)at, p.store->getValue<unsigned long long>(L"MediaLib:audioSampleCount", 0));
    EXPECT_EQ(qttest::md5(all), qttest::streamMd5(path, "0:a"));
}

// GoogleTest does not accept dots in test names, so movie names such as "x264_bf2.mp4" pass
// through testName first.
INSTANTIATE_TEST_SUITE_P(Movies, QTMovies, ::testing::ValuesIn(qttest::allSources()),
                         [](const ::testing::TestParamInfo<qttest::Source>& info) { return qttest::testName(info.param.name); });

TEST(QTParser, CodecParametersCarryTheDecoderRecordsOfTheFile)
{
    for (const char* name : {"x264_bf2.mp4", "x265_hvc1.mp4"}) {
        SCOPED_TRACE(name);
        // Both names have to be present in qttest::movies(), because the search result is
        // dereferenced directly.
        const qttest::Made made =
            qttest::moviePath(*std::find_if(qttest::movies().begin(), qttest::movies().end(),
                                            [&](const qttest::Movie& m) { return QString(m.name) == name; }));
        ASSERT_TRUE(made) << made.why;
        const QString path = made.path;
        Parsed p = parse(path);
        ASSERT_EQ(p.parser->getStatus(), Errors::NoError);
        const ImageFormat::Formats type = p.parser->format().image.type;
        EXPECT_EQ(type, QString(name).contains("264") ? ImageFormat::H264 : ImageFormat::HEVC);
        MediaLib::GenericCodecDescriptor d;
        ASSERT_TRUE(p.parser->getCodecParameters(type, d));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(d.data->data), int(d.data->size)), extradata(path));
        // Asks for the wrong format with the descriptor still filled from the call above. The
        // parser has to refuse and also clear the old data, so that a caller can't go on with a
        // stale record.
        EXPECT_FALSE(p.parser->getCodecParameters(ImageFormat::PRORES422, d));
        EXPECT_FALSE(d.data);
        MediaLib::MovDecoderParameters mov;
        ASSERT_TRUE(p.parser->getCodecParameters(mov));
        uint32_t code = 0;
        // A sample description starts with its 32-bit size, so the format code sits at byte 4.
        // memcpy reads it without relying on alignment.
        std::memcpy(&code, mov.description->data + 4, 4);
        EXPECT_EQ(code, QString(name).contains("264") ? Vyn::QT::Fourcc("avc1") : Vyn::QT::Fourcc("hvc1"));
        // The image format holds the same code with its bytes in the opposite order.
        EXPECT_EQ(p.parser->format().image.fourCC, __builtin_bswap32(code));
    }
}

TEST(QTParser, TheFactoryMakesItForMovAndMp4)
{
    // The formats have to be registered before create() can find a parser for a name.
    MediaLib::registerFileFormats();
    // The test writes none of these files, so the choice has to come from the name, and the
    // upper-case extension shows that case doesn't matter.
    for (const char* name : {"a.mov", "b.MP4", "c.mp4"}) {
        std::shared_ptr<MediaLib::FileParser> p;
        EXPECT_EQ(MediaLib::FileParser::create(name, p), Errors::NoError) << name;
        EXPECT_NE(dynamic_cast<FileParserQT*>(p.get()), nullptr) << name;
    }
}

} // namespace
