// Stream thumbnails: ffmpeg-made ProRes and H.264 movies and a DPX sequence against ffmpeg's own
// Lanczos scaling of the same frame; on a scripted parser the frame choice, the aligned reads, one
// field of interlaced pictures, bottom-up rows, Rec.2020 colours, and bad sizes and answers, which
// give an error and leave the caller's buffer untouched.
#include "FileFormats.h"
#include "FileParser.h"
#include "MediaBuffer.h"
#include "MediaClip.h"
#include "MediaFile.h"
#include "MediaStream.h"
#include "OutsideTool.h"

#include "ConversionLookup.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

using namespace MediaLib;
namespace fs = boost::filesystem;

// Every positioned read of the program, while recording is on (the thumbnail reads with pread).
namespace {
// Guards both gRecording and gReads, because the pread below serves whichever thread happens to
// read, while the test thread starts, stops and copies the log.
std::mutex gReadsLock;
bool gRecording = false;
struct Read {
    long long offset;
    size_t size;
    // The system call's own result: the bytes delivered, 0 at the end of the file, or -1 on
    // failure. ReadLog::reads needs it to tell the rest of a short read from a new request.
    ssize_t got;
};
std::vector<Read> gReads;
} // namespace

// A definition with C linkage in the program is found before the C library's, so calls to pread
// arrive here. It goes straight to the kernel through syscall, as calling pread would recurse into
// itself. The result goes back unchanged, so readers see short reads and failures as usual.
extern "C" ssize_t pread(int fd, void* buf, size_t n, off_t offset)
{
    // The read runs before the lock is taken, so threads can read at the same time. Records are
    // therefore listed in the order the reads ended, not the order they began.
    const ssize_t got = static_cast<ssize_t>(::syscall(SYS_pread64, fd, buf, n, offset));
    std::lock_guard<std::mutex> g(gReadsLock);
    if (gRecording)
        gReads.push_back(Read{static_cast<long long>(offset), n, got});
    return got;
}

namespace {

// Records for as long as the object lives. The constructor empties the list, so earlier reads
// don't count; the destructor stops recording but leaves the records. The state is global, so two
// of these must not overlap: the second would wipe the first one's list, and whichever ended first
// would stop both.
struct ReadLog {
    ReadLog()
    {
        std::lock_guard<std::mutex> g(gReadsLock);
        gReads.clear();
        gRecording = true;
    }
    ~ReadLog()
    {
        std::lock_guard<std::mutex> g(gReadsLock);
        gRecording = false;
    }
    // The reads asked for: a read that goes on where a short one stopped belongs to it.
    std::vector<std::pair<long long, size_t>> reads()
    {
        std::lock_guard<std::mutex> g(gReadsLock);
        std::vector<std::pair<long long, size_t>> out;
        // No real read starts at -1, so the first record always opens a new entry.
        long long next = -1;
        size_t left = 0;
        for (const Read& r : gReads) {
            // A record is joined to the one before when it starts where that one stopped and asks
            // for exactly what was missing. If 24576 bytes are asked at 4096 and 8192 arrive, next
            // is 12288 and left is 16384, so a read of 16384 at 12288 adds no entry.
            if (r.offset != next || r.size != left)
                out.emplace_back(r.offset, r.size);
            // A failed read counts as no bytes, which leaves next and left at the same request, so
            // a retry after an interruption is joined to it too.
            const size_t got = r.got > 0 ? size_t(r.got) : 0;
            next = r.offset + (long long)got;
            left = r.size - std::min(r.size, got);
        }
        return out;
    }
};

QByteArray tool(const QString& program, const QStringList& args) { return outsidetool::output(program, args); }

// PSNR over the colour bytes of two BGRA pictures of the same size.
double psnr(const uint8_t* a, const uint8_t* b, size_t pixels)
{
    // Sums the squared differences of blue, green and red; alpha is left out and has its own test
    // in RealFiles. The result is 10 log10(65025 / mse): a mean squared error of 65 gives about 30
    // dB, one of 163 about 26 dB. pixels must not be 0, or the mean is 0 / 0.
    double se = 0;
    for (size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c) {
            const double d = double(a[i * 4 + c]) - double(b[i * 4 + c]);
            se += d * d;
        }
    const double mse = se / double(pixels * 3);
    // Identical pictures would divide by zero, so they get a finite value far above the limits
    // used here.
    return mse == 0 ? 1000 : 10 * std::log10(255.0 * 255.0 / mse);
}

// ffmpeg's picture at the time, scaled with its Lanczos filter, as BGRA. The movies are tagged
// BT.709, which ffmpeg's scaler takes only when told.
QByteArray ffmpegThumbnail(const fs::path& input, double seconds, int w, int h)
{
    // With -ss before -i ffmpeg seeks in the input, and the first frame it then puts out is the
    // one at that time. Rawvideo has no header or row padding, so the result should be exactly w x
    // h x 4 bytes, which the caller checks before comparing.
    return tool("ffmpeg", {"-v", "error", "-ss", QString::number(seconds, 'f', 6), "-i",
                           QString::fromStdString(input.string()), "-frames:v", "1", "-vf",
                           QString("scale=%1:%2:flags=lanczos:in_color_matrix=bt709").arg(w).arg(h), "-pix_fmt",
                           "bgra", "-f", "rawvideo", "-"});
}

// The same in our order: the frame decoded to BGRA at full size, then BGRA scaled with Lanczos.
QByteArray ffmpegBgraThenScaled(const fs::path& input, double seconds, int w, int h, const fs::path& scratch)
{
    // The scratch picture is a PNG, which loses nothing, so the two runs differ from one run only
    // in the order of the steps. -y is needed because the caller passes the same scratch file for
    // each size. The BT.709 matrix is applied here; the second run starts from RGB and needs none.
    tool("ffmpeg", {"-v", "error", "-y", "-ss", QString::number(seconds, 'f', 6), "-i",
                    QString::fromStdString(input.string()), "-frames:v", "1", "-vf", "scale=in_color_matrix=bt709",
                    "-pix_fmt", "bgra", "-f", "image2", "-c:v", "png", QString::fromStdString(scratch.string())});
    return tool("ffmpeg", {"-v", "error", "-i", QString::fromStdString(scratch.string()), "-vf",
                           QString("scale=%1:%2:flags=lanczos").arg(w).arg(h), "-pix_fmt", "bgra", "-f", "rawvideo",
                           "-"});
}

struct RealCase {
    const char* name;
    // For the DPX case this must be the name that the pattern f%06d.dpx gives for number 1, where
    // ffmpeg starts counting: f000001.dpx.
    const char* file; // a sequence's first image
    QStringList encode; // ffmpeg output options before the output name
    int frames;
    double expectedSeconds; // the frame the thumbnail shows
    ImageFormat::Formats type;
    bool rateFromMetadata = false; // ffmpeg's DPX files carry no frame rate
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of a
// dump of the struct's bytes.
void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name; }

class RealFiles : public ::testing::TestWithParam<RealCase> {
protected:
    static void SetUpTestSuite() { registerFileFormats(); }
    QTemporaryDir tmp;
};

TEST_P(RealFiles, MatchFfmpegScalingTheChosenFrame)
{
    const RealCase& c = GetParam();
    ASSERT_TRUE(tmp.isValid());
    const fs::path folder = fs::path(tmp.path().toStdString());
    fs::path out = folder / c.file;
    fs::path input = out; // as ffmpeg reads it
    // ffmpeg takes a sequence as a numbered pattern, while Clip::create is given its first image,
    // so out and input part ways here. The images get a folder of their own, apart from the
    // frame.png that the comparison writes into the parent.
    if (out.extension() == ".dpx") {
        fs::create_directories(folder / "seq");
        out = folder / "seq" / c.file;
        input = folder / "seq" / "f%06d.dpx";
    }
    const QString target = QString::fromStdString(input.string());
    // testsrc2 moves from frame to frame, which lets the test tell a wrong frame from the right
    // one. The blur softens the hard edges, where two scalers would differ most.
    QStringList args{"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25,gblur=sigma=2", "-frames:v",
                     QString::number(c.frames)};
    args << c.encode << target;
    tool("ffmpeg", args);
    ASSERT_TRUE(fs::exists(out)) << out;

    // Stays null for the movies, which carry their own rate. For the DPX files it gives 1/25 s a
    // frame, so that the middle frame, number 5, lies at the expected 0.2 s.
    std::shared_ptr<MetaDataStore> meta;
    if (c.rateFromMetadata) {
        meta = std::make_shared<MetaDataStore>();
        meta->setValue<unsigned long long>(L"MediaLib:videoFrameDuration", 1);
        meta->setValue<unsigned long long>(L"MediaLib:videoFrameDurationScale", 25);
    }
    std::shared_ptr<Clip> clip;
    ASSERT_EQ(Clip::create(out, meta, clip), Errors::NoError);
    clip->openFiles();
    ASSERT_TRUE(clip->isOpened());
    std::shared_ptr<MediaStream> stream = clip->getStream(0);
    ASSERT_TRUE(stream);
    ASSERT_EQ(stream->getFormat().image.type, c.type);

    // A quarter and a half of 640x360, then an odd size of another shape: 97x61 is about 1.59 to 1
    // against 1.78 to 1. ffmpeg stretches the picture to fill it, so the thumbnail has to do the
    // same to match.
    for (const auto& size : std::vector<std::pair<int, int>>{{160, 90}, {320, 180}, {97, 61}}) {
        const int w = size.first, h = size.second;
        std::vector<uint8_t> mine(size_t(w) * h * 4, 0);
        ASSERT_EQ(stream->getThumbnail(w, h, mine.data()), Errors::NoError) << w << "x" << h;
        const QByteArray theirs = ffmpegThumbnail(input, c.expectedSeconds, w, h);
        const QByteArray ours = ffmpegBgraThenScaled(input, c.expectedSeconds, w, h, folder / "frame.png");
        // Three frames later at 25 frames/s. For the DPX case that is frame 8 of 0 to 9, so there
        // is still a picture to compare with.
        const QByteArray later = ffmpegThumbnail(input, c.expectedSeconds + 0.04 * 3, w, h);
        // psnr reads w x h pixels from both buffers without knowing their lengths, so a run that
        // gave no frame or a short one has to stop the test here.
        ASSERT_EQ(size_t(theirs.size()), mine.size());
        ASSERT_EQ(size_t(ours.size()), mine.size());
        ASSERT_EQ(size_t(later.size()), mine.size());
        auto db = [&](const QByteArray& b) {
            return psnr(mine.data(), reinterpret_cast<const uint8_t*>(b.constData()), size_t(w) * h);
        };
        // Scaling the picture's planes (ffmpeg) or its BGRA (here) differs at colour edges.
        EXPECT_GT(db(theirs), 26.0) << c.name << " at " << w << "x" << h;
        // The limit is higher than the one above because this reference converts and scales in the
        // same order as the thumbnail, which leaves mainly rounding and the filters' details to
        // differ.
        EXPECT_GT(db(ours), 30.0) << c.name << " at " << w << "x" << h;
        // The neighbouring frames differ clearly: the match is the chosen frame.
        EXPECT_LT(db(later), db(theirs) - 6) << c.name;
        for (size_t i = 0; i < size_t(w) * h; ++i)
            ASSERT_EQ(mine[i * 4 + 3], 255u) << "opaque";
    }
    // The stream's own file, parser and cache are untouched: a second call gives the same picture.
    std::vector<uint8_t> a(160 * 90 * 4), b(160 * 90 * 4);
    ASSERT_EQ(stream->getThumbnail(160, 90, a.data()), Errors::NoError);
    ASSERT_EQ(stream->getThumbnail(160, 90, b.data()), Errors::NoError);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(stream->isOpenedAndParsed());
}

// Each case's name becomes the end of its test's name, so names must be unique and made of
// letters, digits or underscores. In the H.264 case 1.6 s x 25 is frame 40: the picture expected
// is the key frame itself, not frame 50.
INSTANTIATE_TEST_SUITE_P(
    Thumbnails, RealFiles,
    ::testing::Values(
        // 75 frames at 25/s: frame 50, two seconds in.
        RealCase{"prores", "prores.mov",
                 {"-c:v", "prores_ks", "-profile:v", "2", "-pix_fmt", "yuv422p10le", "-colorspace", "bt709",
                  "-color_primaries", "bt709", "-color_trc", "bt709"},
                 75, 2.0, ImageFormat::PRORES422},
        // Frame 50 lies in the GOP that starts at frame 40: the decode starts at its key frame.
        RealCase{"h264", "h264.mov",
                 {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "2", "-x264-params",
                  "keyint=20:min-keyint=20:scenecut=0", "-colorspace", "bt709", "-color_primaries", "bt709",
                  "-color_trc", "bt709"},
                 75, 1.6, ImageFormat::H264},
        // 10 frames: the middle one, frame 5.
        RealCase{"dpx", "f000001.dpx", {"-pix_fmt", "gbrp10be"}, 10, 0.2, ImageFormat::R10b, true}),
    [](const ::testing::TestParamInfo<RealCase>& i) { return std::string(i.param.name); });

// ---- A scripted parser over a file of the test's bytes ----

class ScriptedParser : public FileParser {
public:
    // Reports itself as parsed without error from the start, so the stream under test can use it
    // although no parse ever runs on the file.
    explicit ScriptedParser(const fs::path& path) : FileParser(path)
    {
        mStatus = Errors::NoError;
        mFlags = KeepFileOpen;
    }
    // Notes the request before giving the scripted answer, error or not. A test can thus see what
    // was asked even when the thumbnail fails, and an empty list proves that the failure came
    // before the parser was asked.
    void getVideoOffset(MediaTimeBase<long long> time, ClipOffset& out, bool wholeGroup) override
    {
        asked.push_back(time);
        wholeGroups.push_back(wholeGroup);
        out = answer;
    }
    // Writes offset and size whatever the result is. The default result is an error, so a test
    // that wants the payload taken out of a frame file has to set NoError as well as the two
    // numbers.
    Errors::Error getDataOffset(const void*, unsigned& offset, unsigned& size) override
    {
        offset = payloadOffset;
        size = payloadSize;
        return dataOffsetResult;
    }

    ClipOffset answer;
    Errors::Error dataOffsetResult = Errors::NotRecognised;
    unsigned payloadOffset = 0, payloadSize = 0;
    std::vector<MediaTimeBase<long long>> asked;
    std::vector<bool> wholeGroups;
};

// The fields stand in the byte order of a BGRA pixel in memory and leave no padding, so picture
// can copy the struct over a pixel as it is.
struct Bgra {
    uint8_t b, g, r, a;
};

class Scripted : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    fs::path at(const std::string& name) const { return fs::path(tmp.path().toStdString()) / name; }

    static void writeFile(const fs::path& p, const std::vector<uint8_t>& bytes)
    {
        std::ofstream o(p.string(), std::ios::binary);
        o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // A picture of w x h BGRA pixels with rows of rowBytes (padding 0xEE), colour per row.
    static std::vector<uint8_t> picture(unsigned w, unsigned h, unsigned rowBytes, Bgra (*colour)(unsigned row))
    {
        // rowBytes must be at least w x 4, or the last row would be written past the end. The
        // padding is a light grey that none of the test colours has, so a scaler that took padding
        // for pixels would change the thumbnail's colours.
        std::vector<uint8_t> v(size_t(rowBytes) * h, 0xEE);
        for (unsigned y = 0; y < h; ++y) {
            const Bgra c = colour(y);
            for (unsigned x = 0; x < w; ++x)
                std::memcpy(&v[size_t(y) * rowBytes + x * 4], &c, 4);
        }
        return v;
    }

    // A stream over the file, its picture at byte at (after a header of that many bytes).
    std::shared_ptr<MediaStream> stream(const std::vector<uint8_t>& pixels, ClipFormat format, long long frames = 100,
                                        unsigned at = 5000)
    {
        // Writes the file anew and scripts one read covering exactly the pixels, lasting one frame
        // of 1/25 s. It also replaces the fixture's parser, so a test must change parser->answer
        // after this call, and a parser kept from an earlier call no longer belongs to the newest
        // stream.
        std::vector<uint8_t> bytes(at + pixels.size(), 0x11);
        if (!pixels.empty())
            std::memcpy(bytes.data() + at, pixels.data(), pixels.size());
        // The parameter at hides the method of the same name, hence the this.
        path = this->at("media.mov");
        writeFile(path, bytes);
        parser = std::make_shared<ScriptedParser>(path);
        parser->answer.push_back(at, unsigned(pixels.size()), MediaTimeBase<long long>(0, 25));
        parser->answer.count = 1;
        parser->answer.duration = 1;
        auto s = std::make_shared<MediaStream>();
        s->setFormat(format);
        s->getMetaData()->setValue<long long>(L"MediaLib:clipFrameCount", frames);
        s->attachFile(File::open(path, false), parser);
        return s;
    }

    // A progressive 25 frames/s picture. rowSize is left as ClipFormat sets it, and the tests that
    // use it so pass rows without padding: 64 pixels in 256 bytes.
    static ClipFormat bgra(unsigned w, unsigned h)
    {
        ClipFormat f;
        f.container = ClipFormat::MOV;
        f.frameDuration = 1;
        f.frameDurationScale = 25;
        f.image.type = ImageFormat::BGRA8Bit;
        f.image.width = w;
        f.image.height = h;
        f.image.colourspace = ImageFormat::Rec709;
        f.image.fieldOrder = 1;
        return f;
    }

    // The colours may be off by the tolerance, for the scaler's rounding, but alpha must be exact.
    // The bytes are widened to int before the subtraction, so a difference may be negative. An
    // empty buffer passes.
    static bool allOf(const std::vector<uint8_t>& v, Bgra c, int tolerance = 1)
    {
        for (size_t i = 0; i + 3 < v.size(); i += 4)
            if (std::abs(v[i] - c.b) > tolerance || std::abs(v[i + 1] - c.g) > tolerance
                || std::abs(v[i + 2] - c.r) > tolerance || v[i + 3] != c.a)
                return false;
        return true;
    }

    QTemporaryDir tmp;
    fs::path path;
    std::shared_ptr<ScriptedParser> parser;
};

// Red in rows 0 to 31 and blue below, so it splits in the middle only for pictures of 64 rows. The
// initialisers are in B, G, R, A order.
Bgra halves(unsigned row) { return row < 32 ? Bgra{0, 0, 200, 255} : Bgra{200, 0, 0, 255}; }
Bgra fields(unsigned row) { return row % 2 ? Bgra{255, 255, 255, 255} : Bgra{0, 160, 0, 255}; }
Bgra flat(unsigned) { return Bgra{40, 180, 90, 255}; }

// The expected frame is the one two seconds in, or the middle one when the clip is no longer than
// that. For 30000/1001 it is 58, not 59: the rate is cut to a whole 29 before it is doubled. The
// time asked is frame x duration in the clip's own scale, here 58 x 1001 = 58058 over 30000.
TEST_F(Scripted, FrameChoiceAndOffsetRequest)
{
    struct Row {
        long long scale, duration, frames, frame;
    } rows[] = {
        {30000, 1000, 1000, 60}, // 30 fps
        {25, 1, 40, 20}, // shorter than two seconds: the middle
        {30000, 1001, 1000, 58}, // 29.97
        {25, 1, 50, 25}, // exactly two seconds: the middle
        {120000, 4800, 0, 0},
    };
    for (const Row& r : rows) {
        ClipFormat f = bgra(64, 64);
        f.frameDuration = r.duration;
        f.frameDurationScale = r.scale;
        auto s = stream(picture(64, 64, 256, flat), f, r.frames);
        std::vector<uint8_t> out(8 * 8 * 4);
        ASSERT_EQ(s->getThumbnail(8, 8, out.data()), Errors::NoError);
        ASSERT_EQ(parser->asked.size(), 1u);
        EXPECT_EQ(parser->asked[0].value, r.frame * r.duration) << r.scale << "/" << r.duration;
        EXPECT_EQ(parser->asked[0].timescale, r.scale);
        EXPECT_FALSE(parser->wholeGroups[0]) << "whole GOPs only for H.264 and HEVC";
        EXPECT_TRUE(allOf(out, flat(0)));
    }
    for (ImageFormat::Formats t : {ImageFormat::H264, ImageFormat::HEVC}) {
        ClipFormat f = bgra(64, 64);
        f.image.type = t;
        auto s = stream(picture(64, 64, 256, flat), f);
        // The picture is plain BGRA and no H.264 or HEVC sample, so the scripted error ends the
        // call before a decode. The whole-group flag has been recorded by then.
        parser->answer.error = Errors::BeyondEnd;
        std::vector<uint8_t> out(8 * 8 * 4, 7);
        EXPECT_EQ(s->getThumbnail(8, 8, out.data()), Errors::BeyondEnd) << "the offset's error is the result";
        ASSERT_EQ(parser->wholeGroups.size(), 1u);
        EXPECT_TRUE(parser->wholeGroups[0]);
        EXPECT_EQ(out, std::vector<uint8_t>(8 * 8 * 4, 7));
    }
}

TEST_F(Scripted, OneAlignedReadIntoABufferOfTheSample)
{
    // The sample at 5000 (skew 904 from 4096), 64 rows of 256 bytes plus padding to 320.
    auto pixels = picture(64, 64, 320, halves);
    ClipFormat f = bgra(64, 64);
    f.image.rowSize = 320;
    auto s = stream(pixels, f);
    // Larger than the 24576 bytes to be read: the minimum may enlarge the buffer but must not
    // enlarge the read.
    parser->answer.dataInfo = 100000; // the buffer's minimum
    std::vector<uint8_t> out(16 * 16 * 4);
    ReadLog log;
    ASSERT_EQ(s->getThumbnail(16, 16, out.data()), Errors::NoError);
    const auto reads = log.reads();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].first, 4096);
    // 904 + 20480 is 21384, and three blocks of 8192 hold it. The request reaches past the file's
    // end at 25480, so it comes back short; a further read for the rest would be joined to it by
    // the log and still count as one.
    EXPECT_EQ(reads[0].second, size_t(24576)) << "904 + 20480 rounded up to 8192";
    // Top half red, bottom half blue, top row first.
    std::vector<uint8_t> top(out.begin(), out.begin() + 16 * 4 * 6), bottom(out.end() - 16 * 4 * 6, out.end());
    EXPECT_TRUE(allOf(top, halves(0)));
    EXPECT_TRUE(allOf(bottom, halves(63)));
}

TEST_F(Scripted, BottomUpRowsComeOutTopRowFirst)
{
    ClipFormat f = bgra(64, 64);
    // The file's first row is now the bottom of the picture, so the blue rows stored last have to
    // come out on top.
    f.image.orientation = 1;
    auto s = stream(picture(64, 64, 256, halves), f);
    std::vector<uint8_t> out(16 * 16 * 4);
    ASSERT_EQ(s->getThumbnail(16, 16, out.data()), Errors::NoError);
    std::vector<uint8_t> top(out.begin(), out.begin() + 16 * 4 * 6), bottom(out.end() - 16 * 4 * 6, out.end());
    EXPECT_TRUE(allOf(top, halves(63)));
    EXPECT_TRUE(allOf(bottom, halves(0)));
}

// Even rows are green and odd rows white, so a thumbnail of one pure colour proves that a single
// field was scaled. Order 2 is expected to give the odd rows and order 3 the even ones; a trace of
// the other field would exceed the tolerance of 1.
TEST_F(Scripted, InterlacedPicturesScaleOneField)
{
    struct Row {
        uint32_t fieldOrder;
        Bgra expected;
    } rows[] = {{2, fields(1)}, {3, fields(0)}};
    for (const Row& r : rows) {
        ClipFormat f = bgra(64, 64);
        f.image.fieldOrder = r.fieldOrder;
        auto s = stream(picture(64, 64, 256, fields), f);
        std::vector<uint8_t> out(16 * 16 * 4);
        ASSERT_EQ(s->getThumbnail(16, 16, out.data()), Errors::NoError);
        EXPECT_TRUE(allOf(out, r.expected)) << r.fieldOrder;
    }
    // Progressive: both fields mix.
    auto s = stream(picture(64, 64, 256, fields), bgra(64, 64));
    std::vector<uint8_t> out(16 * 16 * 4);
    ASSERT_EQ(s->getThumbnail(16, 16, out.data()), Errors::NoError);
    // An even mix is near blue 127, green 207, red 127, which is more than 20 away from both
    // fields.
    EXPECT_FALSE(allOf(out, fields(0), 20));
    EXPECT_FALSE(allOf(out, fields(1), 20));
}

// The output has the picture's own size and the picture is one flat colour, so scaling changes
// nothing and the bytes can be compared exactly with the converter's, whichever of the two steps
// comes first.
TEST_F(Scripted, Rec2020ComesOutInRec709Colours)
{
    using namespace Vyn::PixelConversion;
    ConversionFunction convert = GetConversionFunction(kPixelFormat_BGRA, kPixelFormat_BGRA, kColorspace_Rec2020,
                                                       kColorspace_Rec709);
    ASSERT_TRUE(convert);
    ClipFormat f = bgra(32, 32);
    f.image.colourspace = ImageFormat::Rec2020;
    auto s = stream(picture(32, 32, 128, flat), f);
    std::vector<uint8_t> out(32 * 32 * 4);
    ASSERT_EQ(s->getThumbnail(32, 32, out.data()), Errors::NoError);
    std::vector<uint8_t> expected = picture(32, 32, 128, flat);
    convert(32, 32, expected.data(), 128, expected.data(), 128);
    EXPECT_FALSE(allOf(expected, flat(0), 2)) << "the conversion changes this colour";
    EXPECT_EQ(out, expected);
}

TEST_F(Scripted, ImageSequenceFramesAreWholeFilesNarrowedToThePayload)
{
    // A separate file: 2000 bytes of header, then the picture.
    auto pixels = picture(32, 16, 128, flat);
    std::vector<uint8_t> file(2000 + pixels.size(), 0x55);
    std::memcpy(file.data() + 2000, pixels.data(), pixels.size());
    const fs::path frame = at("frame0001.dpx");
    writeFile(frame, file);
    // The stream's own file holds no picture here, just the filler bytes, so a right thumbnail can
    // only come from the separate frame file.
    auto s = stream({}, bgra(32, 16));
    parser->answer = ClipOffset();
    parser->answer.separateFile = true;
    parser->answer.path = frame;
    parser->dataOffsetResult = Errors::NoError;
    parser->payloadOffset = 2000;
    parser->payloadSize = unsigned(pixels.size());
    std::vector<uint8_t> out(8 * 8 * 4);
    ReadLog log;
    ASSERT_EQ(s->getThumbnail(8, 8, out.data()), Errors::NoError);
    EXPECT_TRUE(allOf(out, flat(0)));
    const auto reads = log.reads();
    ASSERT_EQ(reads.size(), 1u);
    // The frame file is 2000 + 2048 = 4048 bytes and is read from its start, the length rounded up
    // to 8192.
    EXPECT_EQ(reads[0], std::make_pair(0LL, size_t(8192)));

    // The payload's answer is the result when it fails; an empty or missing frame file fails.
    parser->dataOffsetResult = Errors::NotRecognised;
    EXPECT_EQ(s->getThumbnail(8, 8, out.data()), Errors::NotRecognised);
    // The script still answers NotRecognised, so the different error shows that an empty file is
    // refused before the payload is asked for.
    writeFile(frame, {});
    EXPECT_EQ(s->getThumbnail(8, 8, out.data()), Errors::FileAccess);
    parser->answer.path = at("missing.dpx");
    EXPECT_EQ(s->getThumbnail(8, 8, out.data()), Errors::Offline);
}

// Each row spoils one thing in a stream that otherwise works, so the error belongs to that one.
// The good sample is 64 rows of 256 bytes, 16384 in all: a 65th row would need 16640, and a row of
// 200 bytes cannot hold 64 pixels of four bytes.
TEST_F(Scripted, BadSizesAndAnswersGiveAnErrorAndLeaveTheBufferAlone)
{
    struct Row {
        const char* what;
        void (*change)(ClipFormat& f, ClipOffset& o);
        int w, h;
        Errors::Error expected;
    } rows[] = {
        {"output width 0", [](ClipFormat&, ClipOffset&) {}, 0, 8, Errors::CodecFailed},
        {"output height negative", [](ClipFormat&, ClipOffset&) {}, 8, -8, Errors::CodecFailed},
        {"frame duration 0", [](ClipFormat& f, ClipOffset&) { f.frameDuration = 0; }, 8, 8, Errors::CodecFailed},
        {"no reads", [](ClipFormat&, ClipOffset& o) { o = ClipOffset(); }, 8, 8, Errors::CodecFailed},
        {"lists of different length", [](ClipFormat&, ClipOffset& o) { o.sizes.push_back(10); }, 8, 8,
         Errors::CodecFailed},
        {"picture taller than the sample", [](ClipFormat& f, ClipOffset&) { f.image.height = 65; }, 8, 8,
         Errors::CodecFailed},
        {"rows shorter than the width", [](ClipFormat& f, ClipOffset&) { f.image.rowSize = 200; }, 8, 8,
         Errors::CodecFailed},
        {"rows that wrap 32 bits",
         [](ClipFormat& f, ClipOffset&) {
             // Two rows of 2 GiB are 2^32 bytes, which is 0 in 32-bit arithmetic and would seem to
             // fit the sample. The size has to be computed in 64 bits to be refused.
             f.image.rowSize = 0x80000000u;
             f.image.height = 2;
         },
         8, 8, Errors::CodecFailed},
        {"width 0", [](ClipFormat& f, ClipOffset&) { f.image.width = 0; }, 8, 8, Errors::CodecFailed},
        {"negative offset", [](ClipFormat&, ClipOffset& o) { o.offsets[0] = -1; }, 8, 8, Errors::FileAccess},
        {"sample of 4 GiB", [](ClipFormat&, ClipOffset& o) { o.sizes[0] = 0xFFFFFFFFu; }, 8, 8, Errors::FileAccess},
        {"buffer minimum of 4 GiB", [](ClipFormat&, ClipOffset& o) { o.dataInfo = 0xFFFFFFFFu; }, 8, 8,
         Errors::FileAccess},
        {"offset error", [](ClipFormat&, ClipOffset& o) { o.error = Errors::BeyondEnd; }, 8, 8, Errors::BeyondEnd},
        {"no converter to BGRA", [](ClipFormat& f, ClipOffset&) { f.image.type = ImageFormat::NV12; }, 8, 8,
         Errors::FormatMismatch},
    };
    for (const Row& r : rows) {
        ClipFormat f = bgra(64, 64);
        ClipOffset o;
        // The stream is built from the good format first, because building it writes the parser's
        // answer. The row then changes copies of both, and they are put back in place of the good
        // ones.
        auto s = stream(picture(64, 64, 256, flat), f);
        o = parser->answer;
        r.change(f, o);
        s->setFormat(f);
        parser->answer = o;
        // A size of 0 or -8 counts as 1, since a negative number turned into size_t would ask for
        // an enormous buffer. The buffer is thus never empty and its marker bytes can be compared
        // after every row.
        const size_t bytes = size_t(std::max(r.w, 1)) * size_t(std::max(r.h, 1)) * 4;
        std::vector<uint8_t> out(bytes, 0x5A);
        EXPECT_EQ(s->getThumbnail(r.w, r.h, out.data()), r.expected) << r.what;
        EXPECT_EQ(out, std::vector<uint8_t>(bytes, 0x5A)) << r.what;
    }
    // A frame count whose middle frame's time does not fit 64 bits.
    {
        ClipFormat f = bgra(64, 64);
        f.frameDuration = 4;
        f.frameDurationScale = 100;
        // The smallest 64-bit count is below two seconds' worth of frames, so the middle is taken:
        // -2^62. Times the duration of 4 that is -2^64, which doesn't fit; a duration of 1 would.
        // The parser must not be asked with a wrapped time.
        auto s = stream(picture(64, 64, 256, flat), f, std::numeric_limits<long long>::min());
        std::vector<uint8_t> out(64, 0x5A);
        EXPECT_EQ(s->getThumbnail(4, 4, out.data()), Errors::CodecFailed);
        EXPECT_TRUE(parser->asked.empty());
    }
    // Not opened: no parser, or a parser without file.
    std::vector<uint8_t> out(64, 0x5A);
    MediaStream closed;
    EXPECT_EQ(closed.getThumbnail(4, 4, out.data()), Errors::GeneralFailure);
    auto s = stream(picture(64, 64, 256, flat), bgra(64, 64));
    s->attachFile(nullptr, parser);
    EXPECT_EQ(s->getThumbnail(4, 4, out.data()), Errors::GeneralFailure);
    EXPECT_EQ(out, std::vector<uint8_t>(64, 0x5A));
}

} // namespace
