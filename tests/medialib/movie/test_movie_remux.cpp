// Recordings through the MOV and MP4 writers, fed with ffmpeg-made sources demuxed by
// libavformat, checked against ffmpeg and ffprobe: the payload of every packet, the time
// stamps, the codec tag and stream properties, the timecode and the logging metadata.
#include "FileWriterMov.h"
#include "MediaMetaData.h"
#include "MediaStream.h"
#include "MovieTestSupport.h"
#include "QTMovieHeader.h"
#include "VynCTimeCode.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace MediaLib;
using movietest::runTool;

namespace {

// One codec case: how ffmpeg makes the source, what format the writer is told, and what the tools
// must report about the result. kRows fills it by position, so a new field has to keep that order,
// and input stays last because most rows rely on its default. An audio value of 0 means no sound:
// no sine input, no audio format and no audio checks.
struct Row {
    const char* name;
    QStringList make; // ffmpeg arguments after the lavfi inputs
    const char* sourceExt;
    uint32_t container;
    ImageFormat::Formats image;
    // The rows use 1 for progressive, 2 for top field first and 3 for bottom field first, matching
    // their setfield filters.
    uint32_t fieldOrder;
    uint32_t audio;
    bool bigEndian;
    const char* tag;
    const char* fieldOrderText; // ffprobe's field_order, or null
    bool audioPayloadsEqual;    // packet for packet (compressed audio)
    const char* colour;         // the 'colr' payload in hex
    const char* input = "testsrc2=size=320x240:rate=25:duration=2";
};

// Builds the stream whose metadata the checks look for later: the path and name give take.mov or
// take.mp4, and the reel, scene and 01:00:00:00 start must come back as tags. The caller passes
// tcf50 when the frame scale is 50 times the frame duration, for example 12800 and 256; 12800 and
// 512 make 25 fps and keep tcf25.
std::shared_ptr<MediaStream> clipStream(const std::string& folder, uint32_t container,
                                        Vyn::Util::TimeCodeFormat rate = Vyn::Util::tcf25)
{
    auto store = std::make_shared<MetaDataStore>();
    store->setValue<std::wstring>(L"MediaLib:clipPath", pathWide(folder));
    store->setValue<std::wstring>(L"MediaLib:clipName", L"take");
    store->setValue<unsigned>(L"MediaLib:videoContainer", container);
    store->setValue<std::wstring>(L"xmpDM:tapeName", L"Reel7");
    store->setValue<std::wstring>(L"xmpDM:scene", L"Scene 4");
    store->setInTimeCodeWithTc(Vyn::Util::CTimeCode::FromNumbers(rate, 1, 0, 0, 0));
    return std::make_shared<MediaStream>(store);
}

// Size, channel count, sample rate and timing come from the demuxed source, while codec,
// container, field order and byte order come from the row.
ClipFormat formatOf(const Row& r, const movietest::Demuxed& d)
{
    ClipFormat f;
    f.container = r.container;
    f.frameDuration = d.frameDuration;
    f.frameDurationScale = d.frameScale;
    f.image.type = r.image;
    f.image.width = uint32_t(d.width);
    f.image.height = uint32_t(d.height);
    f.image.fieldOrder = r.fieldOrder;
    if (r.audio) {
        f.audio.type = r.audio;
        f.audio.channels = uint32_t(d.channels);
        f.audio.sampleRate = uint32_t(d.sampleRate);
        f.audio.bigEndian = r.bigEndian;
        f.audio.encodingParameters = "1;128";
    }
    return f;
}

std::string probe(const std::string& path, const QStringList& what)
{
    QStringList args = {"-v", "error"};
    args << what << QString::fromStdString(path);
    return runTool("ffprobe", args).out;
}

// Feeds every item to the writer in decode-time order across both tracks.
Errors::Error record(FileWriter& w, movietest::Demuxed& d)
{
    size_t v = 0, a = 0;
    while (v < d.video.size() || a < d.audio.size()) {
        // Video goes first when both times are equal, because audio is taken only if it is
        // strictly earlier. The size checks come before the indexing, so once one track runs out
        // the other is drained without reading past an end.
        bool takeVideo = a >= d.audio.size()
                         || (v < d.video.size() && !(d.audio[a].time < d.video[v].time));
        MediaData& m = takeVideo ? d.video[v++] : d.audio[a++];
        if (Errors::Error e = w.writePacket(m))
            return e;
    }
    return Errors::NoError;
}

// GoogleTest finds this overload through Row's namespace and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class MovieRemux : public ::testing::TestWithParam<Row> {
protected:
    // Runs once before the first case; FileWriter::create() in the test needs the writers
    // registered.
    static void SetUpTestSuite() { FileWriterMov::registerWriters(); }
};

// Makes a source with ffmpeg, passes its packets unchanged through the writer, then compares the
// two files with outside tools. The ASSERT checks stop a case where later steps would have nothing
// to work on.
TEST_P(MovieRemux, MatchesTheSourceInFfprobeAndFfmpeg)
{
    const Row& r = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Setting MOVIE_TEST_KEEP to any value leaves the source and the written movie on disk for
    // inspection.
    dir.setAutoRemove(!std::getenv("MOVIE_TEST_KEEP"));
    const std::string folder = dir.path().toStdString();
    const std::string src = folder + "/source." + r.sourceExt;
    QStringList args = {"-v", "error", "-y", "-f", "lavfi", "-i", r.input};
    // The sine is a second input, so it has to come before the encoder options in r.make, which
    // apply to the output file.
    if (r.audio)
        args << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=48000:duration=2";
    args << r.make << QString::fromStdString(src);
    auto made = runTool("ffmpeg", args);
    ASSERT_EQ(made.exitCode, 0) << made.why;

    ClipFormat probeFormat;
    movietest::Demuxed d = movietest::demux(src, probeFormat);
    ASSERT_TRUE(d.ok);
    ASSERT_FALSE(d.video.empty());
    ClipFormat f = formatOf(r, d);
    // The format can only be built once demuxing has found the size and timing, so it is put on
    // each packet afterwards.
    for (auto& m : d.video)
        m.format = f;
    for (auto& m : d.audio)
        m.format = f;

    std::shared_ptr<FileWriter> w;
    ASSERT_EQ(FileWriter::create(f, w, nullptr), 0u);
    // The clip's timecode runs at the video's rate.
    auto stream = clipStream(folder, r.container, d.frameScale == 50 * d.frameDuration ? Vyn::Util::tcf50 : Vyn::Util::tcf25);
    // Sources with a configuration record, such as H.264 in MP4, hand it over before open(). The
    // others set no codec parameters.
    if (!d.videoConfig.empty()) {
        GenericCodecDescriptor cd;
        cd.data = MallocBuffer::alloc(d.videoConfig.size());
        std::memcpy(cd.data->data, d.videoConfig.data(), d.videoConfig.size());
        stream->setCodecParameters(r.image, cd);
    }
    ASSERT_EQ(w->open(stream), 0u);
    ASSERT_EQ(record(*w, d), 0u);
    // The movie is read back only after close() has returned without an error.
    ASSERT_EQ(w->close(), 0u);
    const std::string out = boost::filesystem::path(pathWide(folder)).string() + "/take."
                            + (r.container == ClipFormat::MOV ? "mov" : "mp4");

    // Every video packet's bytes, size and key flag; durations and the distance of each
    // presentation time from the first decode time as in the source.
    auto ours = movietest::framemd5(out, "0:v");
    auto theirs = movietest::framemd5(src, "0:v");
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(movietest::payloads(ours), movietest::payloads(theirs));
    const QStringList packets = {"-select_streams", "v:0", "-show_entries", "packet=pts_time,dts_time,duration_time,flags",
                                 "-of", "csv=p=0"};
    // Turns ffprobe's packet lines into text relative to the first decode time, so files that
    // start at different offsets can still match. With a first line of
    // 0.000000,-0.080000,0.040000,K__ the result is 0.0800,0.0000,0.0400,K.
    auto rel = [](const std::string& csv) {
        std::vector<std::string> rows;
        double first = 0;
        bool have = false;
        std::istringstream in(csv);
        std::string line;
        while (std::getline(in, line)) {
            double pts = 0, dts = 0, dur = 0;
            char flags[8] = {};
            // The limit of 7 characters leaves room for the terminator in flags. Lines without
            // four readable fields, such as those with N/A for a time, are skipped.
            if (std::sscanf(line.c_str(), "%lf,%lf,%lf,%7s", &pts, &dts, &dur, flags) != 4)
                continue;
            if (!have) {
                first = dts;
                have = true;
            }
            char b[96];
            // Four decimals hide rounding between different time scales, and the first flag
            // character tells key frames from the rest.
            std::snprintf(b, sizeof(b), "%.4f,%.4f,%.4f,%c", pts - first, dts - first, dur, flags[0]);
            rows.push_back(b);
        }
        return rows;
    };
    auto ourPackets = rel(probe(out, packets));
    auto theirPackets = rel(probe(src, packets));
    // The loop below indexes both lists with one counter, so their lengths must agree first.
    ASSERT_EQ(ourPackets.size(), theirPackets.size());
    // The last frame's duration may be stretched to the movie's end; the others match.
    for (size_t i = 0; i + 1 < ourPackets.size(); ++i)
        EXPECT_EQ(ourPackets[i], theirPackets[i]) << "packet " << i;

    if (r.audio) {
        if (r.audioPayloadsEqual) {
            EXPECT_EQ(movietest::payloads(movietest::framemd5(out, "0:a")),
                      movietest::payloads(movietest::framemd5(src, "0:a")));
        } else {
            // PCM may be cut into packets differently in the two files, so the whole decoded track
            // is hashed instead of comparing packet by packet.
            auto md5 = [](const std::string& p) {
                return runTool("ffmpeg", {"-v", "error", "-i", QString::fromStdString(p), "-map", "0:a", "-f", "md5",
                                          "-"})
                    .out;
            };
            EXPECT_EQ(md5(out), md5(src));
            // Two failed runs would both return empty text and compare equal.
            EXPECT_FALSE(md5(out).empty());
        }
    }

    const std::string streams = probe(out, {"-show_streams", "-show_format"});
    EXPECT_NE(streams.find(std::string("codec_tag_string=") + r.tag), std::string::npos) << streams;
    if (r.fieldOrderText) {
        EXPECT_NE(streams.find(std::string("field_order=") + r.fieldOrderText), std::string::npos) << streams;
    }
    // ffprobe reports the colour of the bitstream where it has one, so the atom is read here.
    {
        std::ifstream in(out, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t at = bytes.find("colr");
        ASSERT_NE(at, std::string::npos);
        // An atom starts with a four-byte big-endian size and its four-byte type, and the size
        // includes both. The low two size bytes are enough for so small an atom: 0x0012 is 18,
        // less 8 leaves 10 payload bytes, or twenty hex digits.
        const size_t size = (uint8_t(bytes[at - 2]) << 8 | uint8_t(bytes[at - 1])) - 8;
        std::string hex;
        for (size_t i = 0; i < size && at + 4 + i < bytes.size(); ++i) {
            char b[3];
            std::snprintf(b, sizeof(b), "%02x", uint8_t(bytes[at + 4 + i]));
            hex += b;
        }
        EXPECT_EQ(hex, r.colour);
    }
    EXPECT_NE(streams.find("TAG:timecode=01:00:00:00"), std::string::npos) << streams;
    EXPECT_NE(streams.find("TAG:com.apple.proapps.reel=Reel7"), std::string::npos) << streams;
    EXPECT_NE(streams.find("TAG:com.apple.proapps.scene=Scene 4"), std::string::npos) << streams;

    // mediainfo agrees on the format, the frame count and the duration.
    auto info = [](const std::string& p) {
        return runTool("mediainfo", {"--Inform=Video;%Format%|%FrameCount%|%Duration%", QString::fromStdString(p)}).out;
    };
    const std::string ourInfo = info(out);
    EXPECT_FALSE(ourInfo.empty());
    // Compares the text before the second bar, so AVC|50|2000 is cut to AVC|50. The duration is
    // left out here because it gets a tolerance below.
    EXPECT_EQ(ourInfo.substr(0, ourInfo.find('|', ourInfo.find('|') + 1)),
              info(src).substr(0, info(src).find('|', info(src).find('|') + 1)));
    const double ourDuration = std::atof(ourInfo.substr(ourInfo.rfind('|') + 1).c_str());
    const std::string theirInfo = info(src);
    const double theirDuration = std::atof(theirInfo.substr(theirInfo.rfind('|') + 1).c_str());
    // The video ends with the movie: longer sound may lengthen its last frame a little.
    EXPECT_GE(ourDuration + 1, theirDuration);
    // mediainfo gives milliseconds: the result may be 1 ms shorter than the source or up to 100 ms
    // longer.
    EXPECT_LE(ourDuration, theirDuration + 100);

    // Every frame decodes.
    auto decoded = runTool("ffmpeg", {"-v", "error", "-i", QString::fromStdString(out), "-map", "0:v", "-f", "null", "-"});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.why;
    // ffmpeg can report a damaged frame and still exit with 0, so its error output has to be empty
    // too.
    EXPECT_TRUE(decoded.err.empty()) << decoded.err;
}

// The H.264 row uses B-frames and open GOPs so that decode and presentation order differ. The
// DVCPRO rows share one image type but expect dv5p, dvh5 and dvhq, so the tag has to follow from
// the size and rate. Rows with a null field order text skip that check, and rows without their own
// input get 50 frames at 320x240.
const Row kRows[] = {
    {"ProResHQ_pcm16le", {"-ac", "2", "-c:v", "prores_ks", "-profile:v", "3", "-c:a", "pcm_s16le"}, "mov",
     ClipFormat::MOV, ImageFormat::PRORES422HQ, 1, AudioFormat::pcm16bit, false, "apch", "progressive", false, "6e636c63000100010001"},
    {"ProRes422_pcm24be", {"-ac", "2", "-c:v", "prores_ks", "-profile:v", "2", "-c:a", "pcm_s24be"}, "mov",
     ClipFormat::MOV, ImageFormat::PRORES422, 1, AudioFormat::pcm24bit, true, "apcn", nullptr, false, "6e636c63000100010001"},
    {"ProResLT_pcm16be", {"-ac", "2", "-c:v", "prores_ks", "-profile:v", "1", "-c:a", "pcm_s16be"}, "mov",
     ClipFormat::MOV, ImageFormat::PRORES422LT, 1, AudioFormat::pcm16bit, true, "apcs", nullptr, false, "6e636c63000100010001"},
    {"ProRes4444_pcm24le_6ch", {"-ac", "6", "-c:v", "prores_ks", "-profile:v", "4", "-c:a", "pcm_s24le"}, "mov",
     ClipFormat::MOV, ImageFormat::PRORES4444, 1, AudioFormat::pcm24bit, false, "ap4h", nullptr, false, "6e636c63000100010001"},
    {"H264_bframes_aac",
     {"-ac", "2", "-c:v", "libx264", "-bf", "2", "-g", "12", "-x264-params", "open-gop=1", "-pix_fmt", "yuv420p",
      "-c:a", "aac", "-b:a", "128k"},
     "mp4", ClipFormat::MP4, ImageFormat::H264, 1, AudioFormat::AAC, false, "avc1", nullptr, true, "6e636c7800010001000100"},
    {"HEVC_hvc1",
     {"-c:v", "libx265", "-x265-params", "log-level=error", "-tag:v", "hvc1", "-pix_fmt", "yuv420p"}, "mp4",
     ClipFormat::MP4, ImageFormat::HEVC, 1, 0, false, "hvc1", nullptr, false, "6e636c7800010001000100"},
    {"V210_interlaced_576", {"-vf", "setfield=tff", "-c:v", "v210"}, "mov", ClipFormat::MOV, ImageFormat::YUV10Bit, 2,
     0, false, "v210", "tb", false, "6e636c63000500010006", "testsrc2=size=720x576:rate=25:duration=0.32"},
    {"DVCPRO50_576", {"-vf", "setfield=bff", "-c:v", "dvvideo", "-pix_fmt", "yuv422p"}, "mov", ClipFormat::MOV,
     ImageFormat::DVCPRO, 3, 0, false, "dv5p", nullptr, false, "6e636c63000500010006", "testsrc2=size=720x576:rate=25:duration=0.4"},
    {"DVCPROHD_1080i50", {"-vf", "setfield=tff", "-c:v", "dvvideo", "-pix_fmt", "yuv422p"}, "mov", ClipFormat::MOV,
     ImageFormat::DVCPRO, 2, 0, false, "dvh5", nullptr, false, "6e636c63000100010001",
     "testsrc2=size=1440x1080:rate=25:duration=0.2"},
    {"DVCPROHD_720p50", {"-c:v", "dvvideo", "-pix_fmt", "yuv422p"}, "mov", ClipFormat::MOV, ImageFormat::DVCPRO, 1, 0,
     false, "dvhq", "progressive", false, "6e636c63000100010001", "testsrc2=size=960x720:rate=50:duration=0.2"},
};

// The row name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Codecs, MovieRemux, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

} // namespace
