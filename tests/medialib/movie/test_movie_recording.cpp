// The MOV writer while a recording runs: copies taken after each header rewrite play up to
// that point, a writer killed mid-recording leaves a playable file, write failures are
// reported (22 for a full disk, 31 otherwise, 37 for a movie that cannot be finished) and leave
// the last complete header, a real volume filled at any point of a take leaves every frame the
// writer took readable, bad items
// are refused without harming the file, and the XMP packet is readable after finishing.
#include "FileWriterMov.h"
#include "MediaLog.h"
#include "MediaMetaData.h"
#include "MediaStream.h"
#include "MovieTestSupport.h"
#include "QTMovieHeader.h"
#include "UserNamespace.h"
#include "VynCTimeCode.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <boost/filesystem.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace MediaLib;
using movietest::decodeErrors;
using movietest::frameCount;
using movietest::runTool;

namespace {

struct Source {
    std::string folder;
    std::string path;
    movietest::Demuxed d;
    ClipFormat format;
};

// A small ProRes 422 movie with 16-bit stereo sound, demuxed.
void makeSource(const std::string& folder, Source& s, const char* seconds = "2", const char* size = "320x240")
{
    s.folder = folder;
    s.path = folder + "/source.mov";
    auto made = runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                   QString("testsrc2=size=%2:rate=25:duration=%1").arg(seconds).arg(size), "-f", "lavfi",
                                   "-i", QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds),
                                   "-ac", "2", "-c:v", "prores_ks", "-profile:v", "2", "-c:a", "pcm_s16le",
                                   QString::fromStdString(s.path)});
    ASSERT_EQ(made.exitCode, 0) << made.why;
    s.d = movietest::demux(s.path, ClipFormat());
    ASSERT_TRUE(s.d.ok);
    ClipFormat& f = s.format;
    f.container = ClipFormat::MOV;
    f.frameDuration = s.d.frameDuration;
    f.frameDurationScale = s.d.frameScale;
    f.image.type = ImageFormat::PRORES422;
    f.image.width = uint32_t(s.d.width);
    f.image.height = uint32_t(s.d.height);
    f.image.fieldOrder = 1;
    f.audio.type = AudioFormat::pcm16bit;
    f.audio.channels = 2;
    f.audio.sampleRate = 48000;
    for (auto& m : s.d.video)
        m.format = f;
    for (auto& m : s.d.audio)
        m.format = f;
}

std::shared_ptr<MediaStream> clipStream(const std::string& folder)
{
    auto store = std::make_shared<MetaDataStore>();
    store->setValue<std::wstring>(L"MediaLib:clipPath", pathWide(folder));
    store->setValue<std::wstring>(L"MediaLib:clipName", L"take");
    store->setValue<unsigned>(L"MediaLib:videoContainer", ClipFormat::MOV);
    store->setValue<std::wstring>(L"xmpDM:tapeName", L"Reel9");
    store->setValue<std::wstring>(L"dc:description[1]", L"Second take, fine");
    store->setInTimeCodeWithTc(Vyn::Util::CTimeCode::FromNumbers(Vyn::Util::tcf25, 10, 0, 0, 0));
    store->setValue<std::wstring>(L"MediaLib:videoFrameDuration", L"1");
    store->setValue<std::wstring>(L"MediaLib:videoFrameDurationScale", L"25");
    store->setValue<std::wstring>(L"MediaLib:imageWidth", L"320");
    store->setValue<std::wstring>(L"MediaLib:imageHeight", L"240");
    return std::make_shared<MediaStream>(store);
}

std::string outPath(const std::string& folder) { return folder + "/take.mov"; }

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Items of both tracks in decode order; stops at the first error and returns it.
Errors::Error feed(FileWriter& w, movietest::Demuxed& d, size_t maxVideo = SIZE_MAX)
{
    size_t v = 0, a = 0;
    while ((v < d.video.size() && v < maxVideo) || (a < d.audio.size() && v >= maxVideo ? false : a < d.audio.size())) {
        bool takeVideo = a >= d.audio.size() || (v < d.video.size() && !(d.audio[a].time < d.video[v].time));
        if (takeVideo && v >= maxVideo)
            break;
        MediaData& m = takeVideo ? d.video[v++] : d.audio[a++];
        if (Errors::Error e = w.writePacket(m))
            return e;
    }
    return Errors::NoError;
}

class MovieRecording : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FileWriterMov::registerWriters();
        MediaLib::setLogger([](const char* text) { std::fprintf(stderr, "%s\n", text); });
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dir.setAutoRemove(!std::getenv("MOVIE_TEST_KEEP"));
        folder = dir.path().toStdString();
    }
    void TearDown() override
    {
        VynQTMovie::File::setWriteSeam(nullptr);
        FileWriterISOBaseMedia::setPreallocationSize(0);
        FileWriter::setVolumeQuery(nullptr);
    }
    std::shared_ptr<FileWriter> writer(const ClipFormat& f)
    {
        std::shared_ptr<FileWriter> w;
        EXPECT_EQ(FileWriter::create(f, w, nullptr), 0u);
        return w;
    }
    QTemporaryDir dir;
    std::string folder;
};

TEST_F(MovieRecording, CopiesTakenAfterEachHeaderRewritePlayUpToIt)
{
    Source s;
    ASSERT_NO_FATAL_FAILURE(makeSource(folder, s, "2", "640x480"));
    FileWriterISOBaseMedia::setPreallocationSize(300 * 1024);
    const std::string out = outPath(folder);
    int copies = 0;
    // The file start is rewritten last after each header: copy the file right then. (The start
    // the take is created with, its id and no header yet, is no movie to copy.)
    VynQTMovie::File::setWriteSeam([&](int fd, const iovec* v, int n, off_t off) -> ssize_t {
        ssize_t r = ::pwritev(fd, v, n, off);
        if (off == 0 && r > 0 && boost::filesystem::file_size(out) > 4096) {
            boost::filesystem::copy_file(out, folder + "/copy" + std::to_string(copies++) + ".mov");
        }
        return r;
    });
    auto w = writer(s.format);
    ASSERT_EQ(w->open(clipStream(folder)), 0u);
    ASSERT_EQ(feed(*w, s.d), 0u);
    ASSERT_EQ(w->close(), 0u);
    VynQTMovie::File::setWriteSeam(nullptr);
    ASSERT_GE(copies, 4);
    int previous = 0;
    // A sample of the copies, the last one always.
    for (int i = 0; i < copies; i += (i + 8 < copies ? 8 : std::max(1, copies - 1 - i))) {
        const std::string c = folder + "/copy" + std::to_string(i) + ".mov";
        auto opened = runTool("ffprobe", {"-v", "error", "-show_streams", QString::fromStdString(c)});
        EXPECT_EQ(opened.exitCode, 0) << c << opened.why;
        // The first two headers come with the first chunks of the timecode and video tracks,
        // before the first video sample.
        int frames = frameCount(c);
        EXPECT_GE(frames, previous) << c;
        if (i > 1) {
            EXPECT_GT(frames, 0) << c;
            EXPECT_EQ(decodeErrors(c), "") << c;
        }
        previous = frames;
    }
    EXPECT_GT(previous, 0);
    EXPECT_EQ(frameCount(out), int(s.d.video.size()));
    EXPECT_EQ(decodeErrors(out), "");
    // The finished file ends with its header.
    auto tail = runTool("ffprobe", {"-v", "trace", QString::fromStdString(out)});
    EXPECT_NE(tail.err.find("type:'moov'"), std::string::npos);
}

TEST_F(MovieRecording, AWriterKilledMidRecordingLeavesAPlayableFile)
{
    Source s;
    ASSERT_NO_FATAL_FAILURE(makeSource(folder, s, "1"));
    const std::string out = outPath(folder);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileWriterISOBaseMedia::setPreallocationSize(256 * 1024);
        auto w = writer(s.format);
        if (w->open(clipStream(folder)) != 0)
            ::_exit(2);
        // Frames again and again with growing times until the parent kills the process.
        const int64_t step = s.d.frameDuration;
        for (int64_t round = 0;; ++round)
            for (auto& m : s.d.video) {
                MediaData copy = m;
                const int64_t shift = round * int64_t(s.d.video.size()) * step * (m.time.timescale / s.d.frameScale);
                copy.time.value += shift;
                copy.gopInfo.times[0].value += shift;
                copy.format.audio = s.format.audio;
                if (w->writePacket(copy) != 0)
                    ::_exit(3);
            }
    }
    // Kill once the file has grown well past several header rewrites.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    struct stat st {};
    while (std::chrono::steady_clock::now() < deadline) {
        if (::stat(out.c_str(), &st) == 0 && st.st_size > 8 * 1024 * 1024)
            break;
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0) << "writer ended early";
        std::this_thread::yield();
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_GT(frameCount(out), 0);
    EXPECT_EQ(decodeErrors(out), "");
}

struct FailureRow {
    const char* name;
    int error;
    Errors::Error reported;
};

class MovieWriteFailure : public MovieRecording, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(MovieWriteFailure, IsReportedAndLeavesTheLastCompleteHeader)
{
    Source s;
    ASSERT_NO_FATAL_FAILURE(makeSource(folder, s, "2", "640x480"));
    FileWriterISOBaseMedia::setPreallocationSize(300 * 1024);
    const std::string out = outPath(folder);
    // Once some headers with samples are complete, writes fail.
    int starts = 0;
    VynQTMovie::File::setWriteSeam([&](int fd, const iovec* v, int n, off_t off) -> ssize_t {
        if (starts >= 6) {
            errno = GetParam().error;
            return -1;
        }
        ssize_t r = ::pwritev(fd, v, n, off);
        if (off == 0)
            ++starts;
        return r;
    });
    auto w = writer(s.format);
    ASSERT_EQ(w->open(clipStream(folder)), 0u);
    EXPECT_EQ(feed(*w, s.d), GetParam().reported);
    // Every later packet reports it too; the close, which cannot write the final header either,
    // says the movie is not finished.
    EXPECT_EQ(w->writePacket(s.d.video.back()), GetParam().reported);
    EXPECT_EQ(w->close(), Errors::FileNotFinished);
    VynQTMovie::File::setWriteSeam(nullptr);
    int frames = frameCount(out);
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, int(s.d.video.size()));
    EXPECT_EQ(decodeErrors(out), "");
}

INSTANTIATE_TEST_SUITE_P(Errors, MovieWriteFailure,
                         ::testing::Values(FailureRow{"DiskFull", ENOSPC, Errors::DiskFull},
                                           FailureRow{"OtherError", EIO, Errors::FileWriteFailed}),
                         [](const ::testing::TestParamInfo<FailureRow>& i) { return std::string(i.param.name); });

// A small volume of its own under the test's folder, unmounted when done; empty without the
// right to mount one.
struct SmallVolume {
    std::string path;
    explicit SmallVolume(const std::string& folder, const char* size)
    {
        const std::string p = folder + "/volume";
        if (::mkdir(p.c_str(), 0700) == 0 && ::mount("tmpfs", p.c_str(), "tmpfs", 0, size) == 0)
            path = p;
    }
    ~SmallVolume()
    {
        if (!path.empty())
            ::umount2(path.c_str(), MNT_DETACH);
    }
    // Writes a filler file until the volume refuses more.
    bool fill() const
    {
        const int fd = ::open((path + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        std::vector<char> block(65536, 'f');
        size_t chunk = block.size();
        while (chunk) {
            if (::write(fd, block.data(), chunk) < 0) {
                if (errno != ENOSPC) {
                    ::close(fd);
                    return false;
                }
                chunk /= 2;
            }
        }
        ::close(fd);
        return true;
    }
};

// A real small volume filled to the last byte at several points of a take, the stop among them:
// the movie takes its disk ahead, so every frame the writer took reads back and the close
// finishes the file in the room it holds.
TEST_F(MovieRecording, ADiskFilledDuringATakeLeavesEveryFrameTakenReadable)
{
    Source s;
    ASSERT_NO_FATAL_FAILURE(makeSource(folder, s, "2", "640x480"));
    SmallVolume volume(folder, "size=24m");
    if (volume.path.empty()) {
        testsupport::withoutTmpfsHere(errno);
        return;
    }
    // The writers' free-space check at open is told there is room.
    FileWriter::setVolumeQuery([](const std::string&, uint64_t& bytes) {
        bytes = 1ull << 40;
        return 0;
    });
    // Headers move ahead every 2 MB: fills land before, between and after their moves.
    FileWriterISOBaseMedia::setPreallocationSize(2 * 1024 * 1024);
    const std::string out = outPath(volume.path);
    const size_t all = s.d.video.size();
    for (const size_t point : {all + 1, size_t(0), size_t(3), size_t(11), size_t(20), size_t(33), all}) {
        SCOPED_TRACE(point > all ? std::string("room to the end") : "full after frame " + std::to_string(point));
        size_t fillAt = point;
        ::unlink(out.c_str());
        ::unlink((volume.path + "/filler").c_str());
        auto w = writer(s.format);
        ASSERT_EQ(w->open(clipStream(volume.path)), 0u);
        // Items of both tracks in decode order until the writer refuses one.
        size_t v = 0, a = 0, taken = 0;
        Errors::Error refused = Errors::NoError;
        while (!refused && (v < all || a < s.d.audio.size())) {
            if (v == fillAt) {
                ASSERT_TRUE(volume.fill());
                fillAt = SIZE_MAX;
            }
            const bool takeVideo = a >= s.d.audio.size() || (v < all && !(s.d.audio[a].time < s.d.video[v].time));
            refused = w->writePacket(takeVideo ? s.d.video[v++] : s.d.audio[a++]);
            if (!refused && takeVideo)
                ++taken;
        }
        if (fillAt == all) {
            ASSERT_TRUE(volume.fill());
        }
        EXPECT_TRUE(refused == Errors::NoError || refused == Errors::DiskFull) << refused;
        EXPECT_EQ(w->close(), refused);
        std::printf("%s: %zu of %zu frames taken\n",
                    point > all ? "room to the end" : ("full after frame " + std::to_string(point)).c_str(), taken,
                    all);
        EXPECT_EQ(frameCount(out), int(taken)) << taken << " of " << all << " frames taken";
        if (taken) {
            EXPECT_EQ(decodeErrors(out), "");
        }
    }
}

TEST_F(MovieRecording, AnExistingTargetIsKeptUnlessOverwriteIsAsked)
{
    Source s;
    ASSERT_NO_FATAL_FAILURE(makeSource(folder, s, "0.2"));
    const std::string out = outPath(folder);
    { std::ofstream(out) << "keep me"; }
    auto w = writer(s.format);
    EXPECT_EQ(w->open(clipStream(folder)), Errors::CannotOpen);
    std::ifstream in(out);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "keep me");
    w->setOverwrite(true);
    ASSERT_EQ(w->open(clipStream(folder)), 0u);
    ASSERT_EQ(feed(*w, s.d), 0u);
    EXPECT_EQ(w->close(), 0u);
    EXPECT_EQ(frameCount(out), int(s.d.video.size()));
}

TEST_F(MovieRecording, OpeningAndClosingWithoutPacketsReportsNothingRecorded)
{
    Source s;
    ASSERT_NO_FATAL_FAILURE(makeSource(folder, s, "0.2"));
    auto w = writer(s.format);
    ASSERT_EQ(w->open(clipStream(folder)), 0u);
    EXPECT_EQ(w->close(), Errors::NothingRecorded);
    auto r = runTool("ffprobe", {"-v", "error", "-show_streams", QString::fromStdString(outPath(folder))});
    EXPECT_EQ(r.exitCode, 0) << r.why;
}

TEST_F(MovieRecording, BadItemsAreRefusedAndTheFileStaysWhole)
{
    Source s;
    ASSERT_NO_FATAL_FAILURE(makeSource(folder, s, "0.4"));
    auto w = writer(s.format);
    ASSERT_EQ(w->open(clipStream(folder)), 0u);
    ASSERT_EQ(feed(*w, s.d), 0u);
    // Decode time going backwards.
    MediaData back = s.d.video[2];
    EXPECT_EQ(w->writePacket(back), Errors::NotRecognised);
    // No bytes.
    MediaData empty = s.d.video.back();
    empty.setData(MallocBuffer::alloc(0));
    empty.time.value += 10 * s.d.frameDuration * (empty.time.timescale / s.d.frameScale);
    EXPECT_EQ(w->writePacket(empty), Errors::NotRecognised);
    // A duration of zero.
    MediaData still = s.d.video.back();
    still.time.value += 20 * s.d.frameDuration * (still.time.timescale / s.d.frameScale);
    still.gopInfo.times[0] = still.time;
    still.sampleLength = 0;
    EXPECT_EQ(w->writePacket(still), Errors::NotRecognised);
    // Audio that is not a whole number of sample frames.
    MediaData odd = s.d.audio.back();
    auto b = MallocBuffer::alloc(7);
    std::memset(b->data, 0, 7);
    odd.setData(b);
    EXPECT_EQ(w->writePacket(odd), Errors::NotRecognised);
    EXPECT_EQ(w->close(), 0u);
    EXPECT_EQ(frameCount(outPath(folder)), int(s.d.video.size()));
    EXPECT_EQ(decodeErrors(outPath(folder)), "");
}

TEST_F(MovieRecording, FormatsWithoutTheirSetUpAreRefusedAtOpen)
{
    Source s;
    ASSERT_NO_FATAL_FAILURE(makeSource(folder, s, "0.2"));
    struct Case {
        const char* name;
        ClipFormat format;
        Errors::Error expected;
    };
    std::vector<Case> cases;
    ClipFormat f = s.format;
    f.audio.type = 99;
    cases.push_back({"unlisted audio code", f, Errors::NotRecognised});
    f = s.format;
    f.image.type = ImageFormat::BGRA8Bit;
    cases.push_back({"BGRA has no description", f, Errors::NotRecognised});
    f = s.format;
    f.image.type = ImageFormat::H264;
    f.audio = AudioFormat();
    cases.push_back({"H.264 without its avcC", f, Errors::GeneralFailure});
    f = s.format;
    f.audio.type = AudioFormat::AAC;
    cases.push_back({"stereo AAC into MOV is described", f, Errors::NoError});
    f.audio.channels = 6;
    cases.push_back({"AAC in six channels has no configuration", f, Errors::GeneralFailure});
    for (const Case& c : cases) {
        auto w = writer(c.format);
        w->setOverwrite(true);
        EXPECT_EQ(w->open(clipStream(folder)), c.expected) << c.name;
        w->close();
    }
    // A clip path that is not a movie file is refused before anything is created.
    auto store = clipStream(folder)->getMetaData();
    ClipFormat mxf = s.format;
    mxf.container = ClipFormat::MXF;
    store->setValue<unsigned>(L"MediaLib:videoContainer", ClipFormat::MXF);
    std::shared_ptr<FileWriter> w = std::make_shared<FileWriterMovImp>(mxf);
    w->init(w);
    EXPECT_EQ(w->open(std::make_shared<MediaStream>(store)), Errors::NotRecognised);
}

TEST_F(MovieRecording, TheXmpPacketIsReadableAndLeavesTheMediaAlone)
{
    Source s;
    ASSERT_NO_FATAL_FAILURE(makeSource(folder, s, "0.4"));
    auto w = writer(s.format);
    ASSERT_EQ(w->open(clipStream(folder)), 0u);
    ASSERT_EQ(feed(*w, s.d), 0u);
    ASSERT_EQ(w->close(), 0u);
    const std::string out = outPath(folder);
    auto exif = runTool("exiftool", {"-XMP:all", "-s", QString::fromStdString(out)});
    EXPECT_EQ(exif.exitCode, 0) << exif.why;
    EXPECT_NE(exif.out.find("Reel9"), std::string::npos) << exif.out;
    EXPECT_NE(exif.out.find("Second take, fine"), std::string::npos) << exif.out;
    auto probe = runTool("ffprobe", {"-v", "error", "-export_xmp", "1", "-show_format", QString::fromStdString(out)});
    EXPECT_NE(probe.out.find("Reel9"), std::string::npos) << probe.out;
    EXPECT_EQ(movietest::payloads(movietest::framemd5(out, "0:v")),
              movietest::payloads(movietest::framemd5(s.path, "0:v")));
    EXPECT_EQ(decodeErrors(out), "");
}

} // namespace

namespace {

// H.264 into MP4 with AAC that arrives in ADTS frames, with and without a CRC.
class MovieAdts : public MovieRecording, public ::testing::WithParamInterface<bool> {};

TEST_P(MovieAdts, AacIsStoredWithoutItsAdtsHeaders)
{
    const bool crc = GetParam();
    const std::string video = folder + "/v.mp4";
    const std::string audio = folder + "/a.aac";
    ASSERT_EQ(runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-c:v",
                                 "libx264", "-bf", "2", "-pix_fmt", "yuv420p", QString::fromStdString(video)})
                  .why,
              "");
    ASSERT_EQ(runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=1",
                                 "-ac", "2", "-c:a", "aac", "-f", "adts", QString::fromStdString(audio)})
                  .why,
              "");
    ClipFormat f;
    f.container = ClipFormat::MP4;
    f.image.type = ImageFormat::H264;
    f.audio.type = AudioFormat::AAC;
    f.audio.channels = 2;
    f.audio.sampleRate = 48000;
    movietest::Demuxed v = movietest::demux(video, f);
    movietest::Demuxed a = movietest::demux(audio, f);
    ASSERT_TRUE(v.ok && a.ok);
    f.frameDuration = v.frameDuration;
    f.frameDurationScale = v.frameScale;
    f.image.width = uint32_t(v.width);
    f.image.height = uint32_t(v.height);
    for (auto& m : v.video)
        m.format = f;
    for (auto& m : a.audio) {
        m.format = f;
        auto b = m.getData(0);
        ASSERT_GE(b->size, 7u);
        ASSERT_EQ(b->data[0], 0xFF);
        if (crc) {
            // protection_absent 0: two CRC bytes behind the 7-byte header.
            auto n = MallocBuffer::alloc(b->size + 2);
            std::memcpy(n->data, b->data, 7);
            n->data[1] &= 0xFE;
            n->data[7] = 0x12;
            n->data[8] = 0x34;
            std::memcpy(n->data + 9, b->data + 7, b->size - 7);
            m.setData(n);
        }
    }
    v.audio = a.audio;
    auto stream = std::make_shared<MediaStream>(clipStream(folder)->getMetaData());
    stream->getMetaData()->setValue<unsigned>(L"MediaLib:videoContainer", ClipFormat::MP4);
    GenericCodecDescriptor cd;
    cd.data = MallocBuffer::alloc(v.videoConfig.size());
    std::memcpy(cd.data->data, v.videoConfig.data(), v.videoConfig.size());
    stream->setCodecParameters(ImageFormat::H264, cd);
    auto w = writer(f);
    ASSERT_EQ(w->open(stream), 0u);
    ASSERT_EQ(feed(*w, v), 0u);
    ASSERT_EQ(w->close(), 0u);
    const std::string out = folder + "/take.mp4";
    // The raw AAC frames of the ADTS stream, as ffmpeg's own header removal gives them.
    auto raw = runTool("ffmpeg", {"-v", "error", "-i", QString::fromStdString(audio), "-c", "copy", "-bsf:a",
                                  "aac_adtstoasc", "-f", "framemd5", "-"});
    std::vector<std::string> lines;
    std::istringstream in(raw.out);
    for (std::string l; std::getline(in, l);)
        if (!l.empty() && l[0] != '#')
            lines.push_back(l);
    ASSERT_FALSE(lines.empty());
    auto ours = movietest::payloads(movietest::framemd5(out, "0:a"));
    auto theirs = movietest::payloads(lines);
    // Every frame is in the file; the edit ends with the movie, counted in whole video frames,
    // so a player leaves out the sound of the last part-frame.
    auto count = runTool("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries", "stream=nb_frames", "-of",
                                     "csv=p=0", QString::fromStdString(out)});
    EXPECT_EQ(std::atoi(count.out.c_str()), int(theirs.size()));
    EXPECT_GE(ours.size() + 1, theirs.size());
    for (size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i)
        EXPECT_EQ(ours[i], theirs[i]) << i;
    std::string bytes = readAll(out);
    // ISO brands for H.264 and the AAC LC stereo 48 kHz configuration 11 90.
    EXPECT_EQ(bytes.substr(4, 24), std::string("ftypisom\0\0\0\1iso4avc1isom", 24));
    EXPECT_NE(bytes.find(std::string("\x05\x80\x80\x80\x02\x11\x90", 7)), std::string::npos);
    auto exif = runTool("exiftool", {"-XMP:all", "-s", QString::fromStdString(out)});
    EXPECT_NE(exif.out.find("Reel9"), std::string::npos) << exif.out;
}

INSTANTIATE_TEST_SUITE_P(Crc, MovieAdts, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "WithCrc" : "WithoutCrc"; });

} // namespace

namespace {

TEST_F(MovieRecording, PqRecordingsCarryTheirLightLevelsAndMasteringDisplay)
{
    Source s;
    ASSERT_NO_FATAL_FAILURE(makeSource(folder, s, "0.4"));
    ClipFormat f = s.format;
    f.image.colourspace = ImageFormat::Rec2020;
    f.image.eotf = 2;
    f.image.maxCLL = 1000;
    f.image.maxFALL = 400;
    for (auto& m : s.d.video)
        m.format = f;
    for (auto& m : s.d.audio)
        m.format = f;
    auto w = writer(f);
    ASSERT_EQ(w->open(clipStream(folder)), 0u);
    ASSERT_EQ(feed(*w, s.d), 0u);
    ASSERT_EQ(w->close(), 0u);
    const std::string out = outPath(folder);
    auto r = runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_streams", QString::fromStdString(out)});
    EXPECT_NE(r.out.find("side_data_type=Mastering display metadata"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("side_data_type=Content light level metadata"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("max_content=1000"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("max_average=400"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("max_luminance=10000000/10000"), std::string::npos) << r.out;
    // BT.2020 primaries and matrix with the PQ transfer in the QuickTime colour atom.
    std::string bytes = readAll(out);
    EXPECT_NE(bytes.find(std::string("colrnclc\0\x09\0\x10\0\x09", 14)), std::string::npos);
}

} // namespace

namespace {

// ffprobe's two numbers of every packet of one stream ("packet=pts,duration" and the like).
std::vector<std::pair<double, double>> packetTimes(const std::string& path, const char* stream, const char* entries)
{
    auto r = runTool("ffprobe", {"-v", "error", "-select_streams", stream, "-show_entries", entries, "-of", "csv=p=0",
                                 QString::fromStdString(path)});
    std::vector<std::pair<double, double>> out;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) {
        double a = 0, b = 0;
        if (std::sscanf(l.c_str(), "%lf,%lf", &a, &b) == 2)
            out.emplace_back(a, b);
    }
    return out;
}

// An ffmpeg-made H.264 (B-frames) + AAC MP4 rewritten packet by packet: each AAC packet keeps
// its 1024 samples and the priming and the B-frame delay become edits, as in ffmpeg's file.
TEST_F(MovieRecording, PrimedAacAndDelayedVideoKeepTheirPacketTimes)
{
    const std::string source = folder + "/source.mp4";
    ASSERT_EQ(runTool("ffmpeg", {"-v",
                                 "error",
                                 "-f",
                                 "lavfi",
                                 "-i",
                                 "testsrc2=size=160x120:rate=25:duration=1",
                                 "-f",
                                 "lavfi",
                                 "-i",
                                 "sine=r=48000:d=1",
                                 "-ac",
                                 "2",
                                 "-c:v",
                                 "libx264",
                                 "-bf",
                                 "2",
                                 "-pix_fmt",
                                 "yuv420p",
                                 "-c:a",
                                 "aac",
                                 QString::fromStdString(source)})
                  .why,
              "");
    ClipFormat f;
    f.container = ClipFormat::MP4;
    f.image.type = ImageFormat::H264;
    f.audio.type = AudioFormat::AAC;
    f.audio.channels = 2;
    f.audio.sampleRate = 48000;
    f.audio.encodingParameters = "1;128";
    movietest::Demuxed d = movietest::demux(source, f);
    ASSERT_TRUE(d.ok && !d.video.empty() && !d.audio.empty());
    f.frameDuration = d.frameDuration;
    f.frameDurationScale = d.frameScale;
    f.image.width = uint32_t(d.width);
    f.image.height = uint32_t(d.height);
    for (auto& m : d.video)
        m.format = f;
    for (auto& m : d.audio)
        m.format = f;
    auto stream = std::make_shared<MediaStream>(clipStream(folder)->getMetaData());
    stream->getMetaData()->setValue<unsigned>(L"MediaLib:videoContainer", ClipFormat::MP4);
    GenericCodecDescriptor cd;
    cd.data = MallocBuffer::alloc(d.videoConfig.size());
    std::memcpy(cd.data->data, d.videoConfig.data(), d.videoConfig.size());
    stream->setCodecParameters(ImageFormat::H264, cd);
    auto w = writer(f);
    ASSERT_EQ(w->open(stream), 0u);
    ASSERT_EQ(feed(*w, d), 0u);
    ASSERT_EQ(w->close(), 0u);
    const std::string out = folder + "/take.mp4";

    // Every packet at ffmpeg's presentation time (the priming before zero) with its duration;
    // the last one's duration may reach to the movie's end.
    for (const char* s : {"a:0", "v:0"}) {
        SCOPED_TRACE(s);
        const auto theirs = packetTimes(source, s, "packet=pts_time,duration_time");
        const auto ours = packetTimes(out, s, "packet=pts_time,duration_time");
        ASSERT_FALSE(theirs.empty());
        ASSERT_EQ(ours.size(), theirs.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_NEAR(ours[i].first, theirs[i].first, 1e-6) << i;
            if (i + 1 < ours.size()) {
                EXPECT_NEAR(ours[i].second, theirs[i].second, 1e-6) << i;
            }
        }
    }
    const auto audio = packetTimes(out, "a:0", "packet=pts,duration");
    ASSERT_GE(audio.size(), 2u);
    EXPECT_EQ(audio[0], std::make_pair(-1024.0, 1024.0));
    EXPECT_EQ(audio[1], std::make_pair(0.0, 1024.0));
    // The video starts at zero and the movie lasts as long as ffmpeg's: the frames' length, not
    // the B-frame delay more or less.
    const auto start = packetTimes(out, "v:0", "stream=start_time,duration");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_NEAR(start[0].first, 0.0, 1e-6);
    auto length = [](const std::string& path) {
        return std::atof(runTool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                             QString::fromStdString(path)})
                             .out.c_str());
    };
    EXPECT_NEAR(length(out), length(source), 1e-3);
    EXPECT_NEAR(length(out), double(d.video.size()) * double(d.frameDuration) / double(d.frameScale), 1e-3);
}

} // namespace

namespace {

// A streaming take as the recorder hands it over: H.264 without B-frames at 29.97 and AAC, both
// on the capture's clock (the key picture at 30030/30000, the first sound after it at
// 48128/48000, 50 ticks later). The recorder writes video and sound from two workers, so a
// second of sound may reach the writer before the key picture; the movie still starts with it.
TEST_F(MovieRecording, SoundBeforeTheFirstPictureDoesNotMoveTheMovieStart)
{
    const std::string video = folder + "/v.mp4";
    const std::string audio = folder + "/a.aac";
    ASSERT_EQ(runTool("ffmpeg",
                      {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30000/1001:duration=2", "-c:v",
                       "libx264", "-bf", "0", "-g", "30", "-pix_fmt", "yuv420p", QString::fromStdString(video)})
                  .why,
              "");
    ASSERT_EQ(runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=2",
                                 "-ac", "2", "-c:a", "aac", "-f", "adts", QString::fromStdString(audio)})
                  .why,
              "");
    ClipFormat f;
    f.container = ClipFormat::MP4;
    f.frameDuration = 1001;
    f.frameDurationScale = 30000;
    f.image.type = ImageFormat::H264;
    f.audio.type = AudioFormat::AAC;
    f.audio.channels = 2;
    f.audio.sampleRate = 48000;
    movietest::Demuxed v = movietest::demux(video, f);
    movietest::Demuxed a = movietest::demux(audio, f);
    ASSERT_TRUE(v.ok && a.ok);
    ASSERT_GE(v.video.size(), 60u);
    ASSERT_GE(a.audio.size(), 80u);
    f.image.width = uint32_t(v.width);
    f.image.height = uint32_t(v.height);
    for (size_t i = 0; i < v.video.size(); ++i) {
        MediaData& m = v.video[i];
        m.format = f;
        m.time = MediaTime(30030 + 1001 * int64_t(i), 30000);
        m.gopInfo.times.assign(1, m.time);
        m.sampleLength = 1001;
    }
    for (size_t k = 0; k < a.audio.size(); ++k) {
        MediaData& m = a.audio[k];
        m.format = f;
        m.time = MediaTime(48128 + 1024 * int64_t(k), 48000);
        m.sampleLength = 1024;
        m.sampleCount = 1024;
    }
    auto stream = std::make_shared<MediaStream>(clipStream(folder)->getMetaData());
    stream->getMetaData()->setValue<unsigned>(L"MediaLib:videoContainer", ClipFormat::MP4);
    GenericCodecDescriptor cd;
    cd.data = MallocBuffer::alloc(v.videoConfig.size());
    std::memcpy(cd.data->data, v.videoConfig.data(), v.videoConfig.size());
    stream->setCodecParameters(ImageFormat::H264, cd);
    auto w = writer(f);
    ASSERT_EQ(w->open(stream), 0u);
    // The sound worker's first second, then both in time order.
    const size_t early = 47;
    for (size_t k = 0; k < early; ++k)
        ASSERT_EQ(w->writePacket(a.audio[k]), 0u) << k;
    v.audio.assign(a.audio.begin() + std::ptrdiff_t(early), a.audio.end());
    ASSERT_EQ(feed(*w, v), 0u);
    ASSERT_EQ(w->close(), 0u);
    const std::string out = folder + "/take.mp4";

    // Every picture is shown, the key one first, from the movie's start.
    EXPECT_EQ(frameCount(out), int(v.video.size()));
    EXPECT_EQ(decodeErrors(out), "");
    auto decoded = [](const std::string& path) {
        auto r = runTool("ffmpeg", {"-v", "error", "-i", QString::fromStdString(path), "-map", "0:v", "-f", "framemd5", "-"});
        std::vector<std::string> hashes;
        std::istringstream in(r.out);
        for (std::string l; std::getline(in, l);)
            if (!l.empty() && l[0] != '#')
                hashes.push_back(l.substr(l.rfind(',') + 1));
        return hashes;
    };
    const auto ours = decoded(out);
    const auto theirs = decoded(video);
    ASSERT_FALSE(ours.empty());
    ASSERT_EQ(ours.size(), theirs.size());
    EXPECT_TRUE(ours == theirs);
    const auto start = packetTimes(out, "v:0", "stream=start_time,duration");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_NEAR(start[0].first, 0.0, 1e-6);
    // The sound keeps all its frames.
    auto count = runTool("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries", "stream=nb_frames", "-of",
                                     "csv=p=0", QString::fromStdString(out)});
    EXPECT_EQ(std::atoi(count.out.c_str()), int(a.audio.size()));

    // A take whose pictures never come keeps its sound: held past 10 s, or until closing.
    for (size_t total : {a.audio.size(), size_t(600)}) {
        SCOPED_TRACE(total);
        boost::filesystem::remove(out);
        auto soundOnly = writer(f);
        ASSERT_EQ(soundOnly->open(stream), 0u);
        for (size_t k = 0; k < total; ++k) {
            MediaData m = a.audio[k % a.audio.size()];
            m.time = MediaTime(48128 + 1024 * int64_t(k), 48000);
            ASSERT_EQ(soundOnly->writePacket(m), 0u) << k;
        }
        ASSERT_EQ(soundOnly->close(), 0u);
        count = runTool("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries", "stream=nb_frames", "-of",
                                    "csv=p=0", QString::fromStdString(out)});
        EXPECT_EQ(std::atoi(count.out.c_str()), int(total));
    }
}

// A take whose first picture stayed out while its sound came in (the recorder's two workers
// route them apart): the sound from before the first picture is not played, so the sound starts
// with the pictures and the movie lasts as long as they do, each picture one frame long.
TEST_F(MovieRecording, PcmSoundFromBeforeTheFirstPictureIsNotPlayed)
{
    Source s;
    ASSERT_NO_FATAL_FAILURE(makeSource(folder, s));
    ASSERT_EQ(s.format.frameDurationScale / s.format.frameDuration, 25);
    const int lead = 48000 / 25; // the sound of the first frame, in sample frames
    s.d.video.erase(s.d.video.begin());
    auto w = writer(s.format);
    ASSERT_EQ(w->open(clipStream(folder)), 0u);
    ASSERT_EQ(feed(*w, s.d), 0u);
    ASSERT_EQ(w->close(), 0u);
    const std::string out = outPath(folder);
    const int frames = int(s.d.video.size());
    EXPECT_EQ(frameCount(out), frames);

    // Every picture lasts one frame, and the movie as long as they do.
    const auto pictures = packetTimes(out, "v:0", "packet=pts,duration");
    ASSERT_EQ(int(pictures.size()), frames);
    const double frame = pictures[0].second;
    EXPECT_GT(frame, 0.0);
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i].first, double(i) * frame) << i;
        EXPECT_EQ(pictures[i].second, frame) << i;
    }
    for (const char* entries : {"format=duration", "stream=duration"}) {
        SCOPED_TRACE(entries);
        for (const char* stream : {"v:0", "a:0"}) {
            const auto r = runTool("ffprobe", {"-v", "error", "-select_streams", stream, "-show_entries", entries,
                                               "-of", "csv=p=0", QString::fromStdString(out)});
            EXPECT_NEAR(std::atof(r.out.c_str()), frames / 25.0, 1e-4) << stream;
        }
    }
    // The sound played is the source's from the first picture's time on, sample for sample.
    auto pcm = [](const std::string& path) {
        return runTool("ffmpeg", {"-v", "error", "-i", QString::fromStdString(path), "-map", "0:a", "-f", "s16le", "-"});
    };
    const movietest::ToolResult ours = pcm(out), theirs = pcm(s.path);
    ASSERT_EQ(ours.why, "");
    ASSERT_EQ(theirs.why, "");
    const size_t bytes = size_t(frames) * size_t(lead) * 4;
    ASSERT_EQ(ours.out.size(), bytes);
    ASSERT_GE(theirs.out.size(), size_t(lead) * 4 + bytes);
    EXPECT_TRUE(ours.out == theirs.out.substr(size_t(lead) * 4, bytes)) << "the sound is not the pictures'";
}

} // namespace
