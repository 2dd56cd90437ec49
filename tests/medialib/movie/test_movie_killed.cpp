// Takes whose program died: a writer in a child process is sent SIGKILL after a number of frames
// (before the first, in the middle, after the last one before the stop) for every MOV format the
// capture setup offers and the MP4s of the streaming encoder and the card's encoder input, with the
// writer's own preallocation. The next start's mending leaves a file from which ffprobe counts
// every frame but at most a second's worth (and the pictures a B-frame stream holds for
// reordering) and ffmpeg decodes cleanly, with the clip's XMP packet as a normal finish puts it
// (exiftool), or removes a take that got no frame; mending again changes nothing. A journal cut
// or damaged anywhere never leaves the take playing less than the header on disk did, and a take
// that ends normally leaves no journal. A take whose journal cannot be made goes on and is listed
// as at risk until its journal can be made, and then mends as well (a link at the journal's name
// takes the name and is never followed); a journal that holds none of
// a take's media leaves the take as it is. Another movie in the take's place, a live take, a take
// renamed and a black take without a commit are left as they are; a kill at each write of the
// mend leaves the take no worse, and a journal that cannot be removed is named once. A journal
// kept for a take moved away outlives a take started under its name, another user's take (live
// or not) is never called cut, and a write of the XMP packet a full disk fails is told as the
// file holds it.
#include "FileWriterMov.h"
#include "MediaErrors.h"
#include "MediaLog.h"
#include "MediaMetaData.h"
#include "MediaStream.h"
#include "MovieTestSupport.h"
#include "PipedChild.h"
#include "QTTakeJournal.h"
#include "TakeMender.h"
#include "VynCTimeCode.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <boost/filesystem.hpp>

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

using namespace MediaLib;
using movietest::decodeErrors;
using movietest::frameCount;
using movietest::runTool;

namespace {

// The writers these cases stop are known stopped (killed, or held by their lock): their mends take
// no look for a writer still writing, but those of the cases that ask for one.
const bool kQuickMends = (MediaLib::SetMendQuietSpan(0), true);

struct Format {
    const char* name;
    QStringList make; // ffmpeg arguments after the lavfi inputs
    const char* sourceExt;
    uint32_t container;
    ImageFormat::Formats image;
    uint32_t audio;
    bool bigEndian;
    const char* input;
    // Pictures held for reordering (B-frames): those the cut leaves without their presentation
    // time inside the movie are not shown.
    int reorder = 0;
    const char* sound = "sine=frequency=440:sample_rate=48000:duration=4";
};

const char* const kSmall = "testsrc2=size=320x240:rate=25:duration=4";

const Format kFormats[] = {
    {"YUV8", {"-c:v", "rawvideo", "-pix_fmt", "uyvy422", "-tag:v", "2vuy", "-c:a", "pcm_s16le"}, "mov", ClipFormat::MOV,
     ImageFormat::YUV8Bit, AudioFormat::pcm16bit, false, kSmall},
    {"YUV10", {"-c:v", "v210", "-c:a", "pcm_s24be"}, "mov", ClipFormat::MOV, ImageFormat::YUV10Bit,
     AudioFormat::pcm24bit, true, kSmall},
    {"RGB10", {"-c:v", "r210", "-c:a", "pcm_s16le"}, "mov", ClipFormat::MOV, ImageFormat::RGB10Bit,
     AudioFormat::pcm16bit, false, kSmall},
    {"DVCPRO50", {"-vf", "setfield=bff", "-c:v", "dvvideo", "-pix_fmt", "yuv422p", "-c:a", "pcm_s16le"}, "mov",
     ClipFormat::MOV, ImageFormat::DVCPRO, AudioFormat::pcm16bit, false, "testsrc2=size=720x576:rate=25:duration=4"},
    {"DVCPROHD", {"-c:v", "dvvideo", "-pix_fmt", "yuv422p", "-c:a", "pcm_s16le"}, "mov", ClipFormat::MOV,
     ImageFormat::DVCPRO, AudioFormat::pcm16bit, false, "testsrc2=size=960x720:rate=50:duration=3"},
    {"ProRes422", {"-c:v", "prores_ks", "-profile:v", "2", "-c:a", "pcm_s16le"}, "mov", ClipFormat::MOV,
     ImageFormat::PRORES422, AudioFormat::pcm16bit, false, kSmall},
    {"ProRes422HQ", {"-c:v", "prores_ks", "-profile:v", "3", "-c:a", "pcm_s24le"}, "mov", ClipFormat::MOV,
     ImageFormat::PRORES422HQ, AudioFormat::pcm24bit, false, kSmall},
    {"ProRes422LT", {"-c:v", "prores_ks", "-profile:v", "1", "-c:a", "pcm_s16be"}, "mov", ClipFormat::MOV,
     ImageFormat::PRORES422LT, AudioFormat::pcm16bit, true, kSmall},
    {"ProRes422Proxy", {"-c:v", "prores_ks", "-profile:v", "0", "-c:a", "pcm_s16le"}, "mov", ClipFormat::MOV,
     ImageFormat::PRORES422PROXY, AudioFormat::pcm16bit, false, kSmall},
    {"ProRes4444", {"-c:v", "prores_ks", "-profile:v", "4", "-c:a", "pcm_s24le"}, "mov", ClipFormat::MOV,
     ImageFormat::PRORES4444, AudioFormat::pcm24bit, false, kSmall},
    {"H264_AAC",
     {"-c:v", "libx264", "-bf", "2", "-g", "12", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k"}, "mp4",
     ClipFormat::MP4, ImageFormat::H264, AudioFormat::AAC, false, kSmall, 2},
    {"HEVC_AAC",
     {"-c:v", "libx265", "-x265-params", "log-level=error", "-tag:v", "hvc1", "-pix_fmt", "yuv420p", "-c:a", "aac"},
     "mp4", ClipFormat::MP4, ImageFormat::HEVC, AudioFormat::AAC, false, kSmall, 4},
};

// Where the child stops: after no frame, in the middle, after the last frame before the stop.
enum class Kill { BeforeFirstFrame, MidTake, AtTheStop };

struct Case {
    const Format* format;
    Kill kill;
};

std::string caseName(const ::testing::TestParamInfo<Case>& i)
{
    const char* k = i.param.kill == Kill::BeforeFirstFrame ? "BeforeFirstFrame"
                    : i.param.kill == Kill::MidTake        ? "MidTake"
                                                           : "AtTheStop";
    return std::string(i.param.format->name) + "_" + k;
}

std::vector<Case> allCases()
{
    std::vector<Case> out;
    for (const Format& f : kFormats)
        for (Kill k : {Kill::BeforeFirstFrame, Kill::MidTake, Kill::AtTheStop})
            out.push_back({&f, k});
    return out;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

class KilledTake : public ::testing::TestWithParam<Case> {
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
        // No child outlives its case.
        if (writer.running())
            writer.kill();
    }

    // The source of the format, demuxed, with the format the writer records.
    void makeSource(const Format& r)
    {
        const std::string src = folder + "/source." + r.sourceExt;
        QStringList args = {"-v", "error", "-y", "-f", "lavfi", "-i", r.input, "-f", "lavfi", "-i",
                            r.sound, "-ac", "2", "-shortest"};
        args << r.make << QString::fromStdString(src);
        auto made = runTool("ffmpeg", args);
        ASSERT_EQ(made.exitCode, 0) << made.why;
        d = movietest::demux(src, ClipFormat());
        ASSERT_TRUE(d.ok);
        ASSERT_GE(d.video.size(), 50u);
        format = movietest::recordFormat(d, r.container, r.image, r.audio, r.bigEndian);
        take = folder + (r.container == ClipFormat::MOV ? "/take.mov" : "/take.mp4");
    }

    std::shared_ptr<MediaStream> clipStream() const
    {
        auto store = std::make_shared<MetaDataStore>();
        store->setValue<std::wstring>(L"MediaLib:clipPath", pathWide(folder));
        store->setValue<std::wstring>(L"MediaLib:clipName", L"take");
        store->setValue<unsigned>(L"MediaLib:videoContainer", format.container);
        store->setValue<std::wstring>(L"xmpDM:tapeName", L"Reel3");
        store->setInTimeCodeWithTc(Vyn::Util::CTimeCode::FromNumbers(Vyn::Util::tcf25, inHour, 0, 0, 0));
        store->setValue<std::wstring>(L"MediaLib:videoFrameDuration", std::to_wstring(d.frameDuration));
        store->setValue<std::wstring>(L"MediaLib:videoFrameDurationScale", std::to_wstring(d.frameScale));
        store->setValue<std::wstring>(L"MediaLib:imageWidth", std::to_wstring(d.width));
        store->setValue<std::wstring>(L"MediaLib:imageHeight", std::to_wstring(d.height));
        auto stream = std::make_shared<MediaStream>(store);
        if (!d.videoConfig.empty()) {
            GenericCodecDescriptor cd;
            cd.data = MallocBuffer::alloc(d.videoConfig.size());
            std::memcpy(cd.data->data, d.videoConfig.data(), d.videoConfig.size());
            stream->setCodecParameters(format.image.type, cd);
        }
        return stream;
    }

    // A writer in this process, opened on the clip.
    void openWriter(std::shared_ptr<FileWriter>& w)
    {
        ASSERT_EQ(FileWriter::create(format, w, nullptr), 0u);
        ASSERT_EQ(w->open(clipStream()), 0u);
    }

    // Feeds it the video frames from v up to `frames` and the sound timed before them (all the
    // sound once every frame is asked for).
    void feed(FileWriter& w, size_t& v, size_t& a, size_t frames)
    {
        while (v < frames || (frames == d.video.size() && a < d.audio.size())) {
            const bool video = a >= d.audio.size() || (v < d.video.size() && !(d.audio[a].time < d.video[v].time));
            ASSERT_EQ(w.writePacket(video ? d.video[v++] : d.audio[a++]), 0u);
        }
    }

    // A child records the first `frames` video frames (and the sound up to them), says so on a
    // pipe and waits to be killed (left running, for the case to kill, unless kill; with the
    // file mode mask given, or the test's).
    void recordAndKill(size_t frames, bool kill = true, int mask = -1)
    {
        testsupport::ChildOptions o;
        o.mask = mask;
        ASSERT_TRUE(writer.start([&](const testsupport::ChildSide& side) {
            std::shared_ptr<FileWriter> w;
            if (FileWriter::create(format, w, nullptr) != 0 || w->open(clipStream()) != 0)
                ::_exit(2);
            size_t v = 0, a = 0;
            while (v < frames || (a < d.audio.size() && v < d.video.size() && d.audio[a].time < d.video[v].time)) {
                const bool video = a >= d.audio.size() || !(d.audio[a].time < d.video[v].time);
                if (video && v >= frames)
                    break;
                if (w->writePacket(video ? d.video[v++] : d.audio[a++]) != 0)
                    ::_exit(3);
            }
            if (!side.say('k'))
                ::_exit(4);
            side.waitToBeKilled();
        }, o));
        char c = 0;
        const bool got = writer.hear(c);
        writer.closePipes();
        ASSERT_TRUE(got) << "the writer ended before its frames were taken";
        if (!kill)
            return;
        ASSERT_TRUE(WIFSIGNALED(writer.kill()));
    }

    // A child records half the video frames (and the sound before them) and says said() on a
    // pipe; once `between` has run here it records the rest, says said() again and is killed.
    // `heard` gets what it said (less where it ended first).
    void recordInHalves(const std::function<char()>& said, const std::function<void()>& between, std::string& heard,
                        const struct passwd* as = nullptr)
    {
        testsupport::ChildOptions o;
        o.as = as;
        ASSERT_TRUE(writer.start([&](const testsupport::ChildSide& side) {
            std::shared_ptr<FileWriter> w;
            if (FileWriter::create(format, w, nullptr) != 0 || w->open(clipStream()) != 0)
                ::_exit(2);
            size_t v = 0, a = 0;
            auto writeTo = [&](size_t frames) {
                while (v < frames) {
                    const bool video = a >= d.audio.size() || !(d.audio[a].time < d.video[v].time);
                    if (w->writePacket(video ? d.video[v++] : d.audio[a++]) != 0)
                        ::_exit(3);
                }
            };
            writeTo(d.video.size() / 2);
            if (!side.sayAndHear(said()))
                ::_exit(4);
            writeTo(d.video.size());
            if (!side.say(said()))
                ::_exit(4);
            side.waitToBeKilled();
        }, o));
        heard.clear();
        char c = 0;
        if (writer.hear(c)) {
            heard += c;
            between();
            if (writer.tellAndHear('g', c))
                heard += c;
        }
        writer.closePipes();
        writer.kill();
    }

    QTemporaryDir dir;
    std::string folder;
    std::string take;
    movietest::Demuxed d;
    ClipFormat format;
    testsupport::PipedChild writer;
    int inHour = 1; // the take's in timecode, whole hours
};

TEST_P(KilledTake, MendsToAllButAtMostItsLastSecond)
{
    const Case& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(makeSource(*c.format));
    const size_t all = d.video.size();
    const size_t frames = c.kill == Kill::BeforeFirstFrame ? 0 : c.kill == Kill::MidTake ? all / 2 + 3 : all;
    ASSERT_NO_FATAL_FAILURE(recordAndKill(frames));
    const size_t second = size_t((d.frameScale + d.frameDuration - 1) / d.frameDuration);

    const std::vector<MendedTake> mended = MendTakesIn(folder);
    ASSERT_EQ(mended.size(), 1u);
    EXPECT_EQ(mended[0].path, take);
    EXPECT_FALSE(exists(VynQTMovie::TakeJournalPath(take)));
    if (frames == 0) {
        // Nothing to keep: no unreadable take is left.
        EXPECT_EQ(mended[0].kind, MendedTake::Removed);
        EXPECT_FALSE(exists(take));
        return;
    }
    ASSERT_EQ(mended[0].kind, MendedTake::Mended) << mended[0].why;
    const int read = frameCount(take);
    std::printf("%s: %zu frames written, %d read after mending, %.2f s said kept\n", caseName({c, 0}).c_str(),
                frames, read, mended[0].seconds);
    EXPECT_GE(read, int(frames) - int(second) - c.format->reorder);
    EXPECT_LE(read, int(frames));
    EXPECT_NEAR(mended[0].seconds, double(read) * d.frameDuration / d.frameScale, 1.0);
    EXPECT_EQ(decodeErrors(take), "");
    // The clip's XMP packet is in, as a normal finish puts it.
    auto tape = runTool("exiftool", {"-s3", "-XMP:TapeName", QString::fromStdString(take)});
    EXPECT_EQ(tape.out, "Reel3\n");

    // Mending again finds nothing to do and leaves the file as it is.
    const std::string once = readAll(take);
    EXPECT_TRUE(MendTakesIn(folder).empty());
    EXPECT_EQ(readAll(take), once);
}

INSTANTIATE_TEST_SUITE_P(Formats, KilledTake, ::testing::ValuesIn(allCases()), caseName);

class KilledTakeJournal : public KilledTake {};

// The journal of a take killed mid-take, cut at many lengths and with a byte changed at many
// places: none leaves the take playing less than the program's end left it (its header on disk),
// each mended take decodes cleanly, a refused one is left byte for byte, and a changed byte with
// whole records behind it is named as damage with the journal kept.
TEST_F(KilledTakeJournal, ACutOrDamagedJournalNeverLeavesTheTakeShorter)
{
    ASSERT_NO_FATAL_FAILURE(makeSource(kFormats[5]));
    // A small preallocation: the header on disk moves ahead (and plays more) many times a take.
    FileWriterISOBaseMedia::setPreallocationSize(256 * 1024);
    struct Restore {
        ~Restore() { FileWriterISOBaseMedia::setPreallocationSize(0); }
    } restore;
    ASSERT_NO_FATAL_FAILURE(recordAndKill(d.video.size() - 5));
    const std::string journal = VynQTMovie::TakeJournalPath(take);
    const std::string bytes = readAll(journal);
    const std::string movie = readAll(take);
    ASSERT_GT(bytes.size(), 100u);
    const int before = frameCount(take);
    const size_t step = std::max<size_t>(1, bytes.size() / 23);
    for (size_t cut = 0; cut < bytes.size(); cut += step) {
        for (bool flip : {false, true}) {
            SCOPED_TRACE((flip ? "byte changed at " : "cut at ") + std::to_string(cut));
            std::string j = flip ? bytes : bytes.substr(0, cut);
            if (flip)
                j[cut] = char(j[cut] ^ 0x5A);
            std::ofstream(take, std::ios::binary | std::ios::trunc) << movie;
            std::ofstream(journal, std::ios::binary | std::ios::trunc) << j;
            const MendedTake m = MendTake(journal);
            ASSERT_NE(m.kind, MendedTake::Removed);
            if (m.kind == MendedTake::Refused) {
                EXPECT_FALSE(m.why.empty());
                EXPECT_TRUE(m.journalKept);
                EXPECT_EQ(readAll(take), movie);
                continue;
            }
            ASSERT_EQ(m.kind, MendedTake::Mended);
            EXPECT_GE(frameCount(take), before);
            EXPECT_EQ(decodeErrors(take), "");
            if (flip && cut > 40 && cut + 40 < bytes.size())
                EXPECT_TRUE(m.journalKept) << "damage is not taken for a cut";
            EXPECT_EQ(exists(journal), m.journalKept);
        }
    }
}

// A take that ends normally leaves no journal, and a folder without journals mends nothing.
TEST_F(KilledTakeJournal, ATakeThatEndsNormallyLeavesNoJournal)
{
    ASSERT_NO_FATAL_FAILURE(makeSource(kFormats[10]));
    std::shared_ptr<FileWriter> w;
    ASSERT_EQ(FileWriter::create(format, w, nullptr), 0u);
    ASSERT_EQ(w->open(clipStream()), 0u);
    EXPECT_TRUE(exists(VynQTMovie::TakeJournalPath(take)));
    for (size_t v = 0, a = 0; v < d.video.size() || a < d.audio.size();) {
        const bool video = a >= d.audio.size() || (v < d.video.size() && !(d.audio[a].time < d.video[v].time));
        ASSERT_EQ(w->writePacket(video ? d.video[v++] : d.audio[a++]), 0u);
    }
    ASSERT_EQ(w->close(), 0u);
    EXPECT_FALSE(exists(VynQTMovie::TakeJournalPath(take)));
    EXPECT_TRUE(MendTakesIn(folder).empty());
    EXPECT_EQ(frameCount(take), int(d.video.size()));
    EXPECT_EQ(runTool("exiftool", {"-s3", "-XMP:TapeName", QString::fromStdString(take)}).out, "Reel3\n");
}

// The journal's path cannot take a file (a folder is there) when the take starts: the take goes
// on and is listed as at risk; once the folder is gone a checkpoint makes the journal whole, the
// listing ends, and the take killed then mends to all but its last second, XMP packet and all.
TEST_F(KilledTakeJournal, AJournalThatCannotBeMadeIsListedAndMadeAtALaterCheckpoint)
{
    ASSERT_NO_FATAL_FAILURE(makeSource(kFormats[5]));
    const std::string journal = VynQTMovie::TakeJournalPath(take);
    ASSERT_EQ(::mkdir(journal.c_str(), 0755), 0);
    const size_t second = size_t((d.frameScale + d.frameDuration - 1) / d.frameDuration);
    auto listed = [&] {
        for (const VynQTMovie::TakeJournalTrouble& t : VynQTMovie::TakeJournalTroubles())
            if (t.takePath == take && t.journalPath == journal && t.error != 0)
                return 'l';
        return 'n';
    };
    std::string heard;
    ASSERT_NO_FATAL_FAILURE(recordInHalves(listed, [&] {
        EXPECT_TRUE(exists(take));
        EXPECT_EQ(::rmdir(journal.c_str()), 0);
    }, heard));
    ASSERT_EQ(heard.size(), 2u) << "the take did not go on without its journal";
    EXPECT_EQ(heard[0], 'l') << "the take at risk is listed";
    EXPECT_EQ(heard[1], 'n') << "the listing ends once the journal is made";

    const std::vector<MendedTake> mended = MendTakesIn(folder);
    ASSERT_EQ(mended.size(), 1u);
    ASSERT_EQ(mended[0].kind, MendedTake::Mended) << mended[0].why;
    const int read = frameCount(take);
    EXPECT_GE(read, int(d.video.size()) - int(second));
    EXPECT_EQ(decodeErrors(take), "");
    EXPECT_EQ(runTool("exiftool", {"-s3", "-XMP:TapeName", QString::fromStdString(take)}).out, "Reel3\n");
}

namespace {

// Set, every write into a take's journal fails with ENOSPC, as where the journal's disk is full
// and the take's is not.
std::atomic<bool> gJournalFull{false};

bool journalFullFor(int fd)
{
    if (!gJournalFull)
        return false;
    char link[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof(link) - 1);
    if (n <= 0)
        return false;
    link[n] = 0;
    const std::string name(link);
    return name.size() > 8 && name.compare(name.size() - 8, 8, ".journal") == 0;
}

} // namespace

extern "C" ssize_t pwrite(int fd, const void* data, size_t n, off_t at)
{
    using Write = ssize_t (*)(int, const void*, size_t, off_t);
    static const Write real = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "pwrite"));
    if (journalFullFor(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, data, n, at);
}

extern "C" ssize_t pwrite64(int fd, const void* data, size_t n, off_t at)
{
    using Write = ssize_t (*)(int, const void*, size_t, off_t);
    static const Write real = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "pwrite64"));
    if (journalFullFor(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, data, n, at);
}

// The journal's writes fail for want of room once the take has begun, while the take's own disk
// has room: the take goes on and is listed from the checkpoint that fails; room given back, a later
// checkpoint writes from the last commit on, the listing ends, and the journal mends the take
// killed then to all but its last second.
TEST_F(KilledTakeJournal, AJournalThatCannotBeWrittenIsListedUntilACheckpointTakesIt)
{
    ASSERT_NO_FATAL_FAILURE(makeSource(kFormats[5]));
    const std::string journal = VynQTMovie::TakeJournalPath(take);
    const size_t second = size_t((d.frameScale + d.frameDuration - 1) / d.frameDuration);
    ASSERT_TRUE(writer.start([&](const testsupport::ChildSide& side) {
        std::shared_ptr<FileWriter> w;
        if (FileWriter::create(format, w, nullptr) != 0 || w->open(clipStream()) != 0)
            ::_exit(2);
        gJournalFull = true;
        auto listed = [&] {
            for (const VynQTMovie::TakeJournalTrouble& t : VynQTMovie::TakeJournalTroubles())
                if (t.journalPath == journal && t.error == ENOSPC)
                    return true;
            return false;
        };
        size_t v = 0, a = 0;
        bool said = false;
        while (v < d.video.size()) {
            const bool video = a >= d.audio.size() || !(d.audio[a].time < d.video[v].time);
            if (w->writePacket(video ? d.video[v++] : d.audio[a++]) != 0)
                ::_exit(3);
            if (!said && listed()) {
                // Listed while the take goes on: room is given back, the take runs on.
                said = true;
                if (!side.sayAndHear('l'))
                    ::_exit(4);
                gJournalFull = false;
            }
        }
        if (!side.say(!said ? 'x' : listed() ? 'l' : 'n'))
            ::_exit(4);
        side.waitToBeKilled();
    }));
    char c = 0;
    ASSERT_TRUE(writer.hear(c)) << "the take did not go on";
    ASSERT_EQ(c, 'l') << "the journal that filled is listed";
    ASSERT_TRUE(writer.tell('g'));
    ASSERT_TRUE(writer.hear(c));
    EXPECT_EQ(c, 'n') << "the listing ends once a checkpoint is written";
    writer.closePipes();
    writer.kill();

    const MendedTake m = MendTake(journal);
    ASSERT_EQ(m.kind, MendedTake::Mended) << m.why;
    EXPECT_GE(frameCount(take), int(d.video.size()) - int(second));
    EXPECT_EQ(decodeErrors(take), "");
    EXPECT_EQ(runTool("exiftool", {"-s3", "-XMP:TapeName", QString::fromStdString(take)}).out, "Reel3\n");
}

// A symbolic link at the journal's name, dangling (into the folder or into another one) or not,
// takes the name: the take does not start and leaves no file, the link is never followed (no file
// is made where it points, the file it names keeps its bytes) and stays as it was.
TEST_F(KilledTakeJournal, ALinkAtTheJournalsNameIsNeverFollowed)
{
    ASSERT_NO_FATAL_FAILURE(makeSource(kFormats[5]));
    const std::string journal = VynQTMovie::TakeJournalPath(take);
    const std::string elsewhere = folder + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
    const std::string existing = elsewhere + "/existing";
    std::ofstream(existing, std::ios::binary) << "another program's file";
    const struct {
        const char* name;
        std::string target; // as the link holds it
        std::string made;   // where the target lies
    } rows[] = {{"a dangling link into the folder", "made-by-a-link", folder + "/made-by-a-link"},
                {"a dangling link into another folder", elsewhere + "/journal", elsewhere + "/journal"},
                {"a link to a file", existing, existing}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(::symlink(r.target.c_str(), journal.c_str()), 0);
        const bool there = exists(r.made);
        const std::string bytes = there ? readAll(r.made) : std::string();

        VynQTMovie::TakeJournalInfo info;
        info.name = "take.mov";
        VynQTMovie::TakeJournal j;
        int error = 0;
        try {
            j.create(journal, info);
        } catch (const std::system_error& e) {
            error = e.code().value();
        }
        EXPECT_EQ(error, EEXIST) << "a link makes the journal's name taken";
        j.close();

        std::shared_ptr<FileWriter> w;
        ASSERT_EQ(FileWriter::create(format, w, nullptr), 0u);
        const Errors::Error opened = w->open(clipStream());
        EXPECT_EQ(opened, Errors::CannotOpen) << "a take whose journal's name is taken does not start";
        if (opened == Errors::NoError)
            w->close();
        w.reset();
        EXPECT_FALSE(exists(take)) << "the take that did not start leaves no file";
        EXPECT_EQ(exists(r.made), there) << "no file is made where the link points";
        if (there) {
            EXPECT_EQ(readAll(r.made), bytes);
        }
        char link[4096] = {};
        const ssize_t n = ::readlink(journal.c_str(), link, sizeof(link) - 1);
        EXPECT_EQ(std::string(link, n > 0 ? size_t(n) : 0), r.target) << "the link stays as it was";
        ASSERT_EQ(::unlink(journal.c_str()), 0);
        ::unlink(take.c_str());
    }
}

namespace {

// Armed with a size, the next write() of that many bytes fails with ENOSPC, as a full disk fails
// one of the XMP toolkit's writes.
std::atomic<size_t> gFailWriteOf{0};

} // namespace

extern "C" ssize_t write(int fd, const void* data, size_t n)
{
    using Write = ssize_t (*)(int, const void*, size_t);
    static const Write real = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
    size_t armed = n;
    if (n && gFailWriteOf.compare_exchange_strong(armed, 0)) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, data, n);
}

// The clip's XMP packet put in by a mend on a full disk: where the toolkit's last write (four
// bytes the file holds already) fails, the take is byte for byte the one mended with room, and
// the mend says nothing of its XMP and lets the journal go; where the header with the packet
// cannot be written, it says the packet cannot be put in and keeps the journal.
TEST_F(KilledTakeJournal, AMendOnAFullDiskSaysOfTheXmpPacketWhatIsOnDisk)
{
    ASSERT_NO_FATAL_FAILURE(makeSource(kFormats[5]));
    ASSERT_NO_FATAL_FAILURE(recordAndKill(d.video.size() / 2 + 3));
    const std::string journal = VynQTMovie::TakeJournalPath(take);
    const std::string killed = readAll(take), bytes = readAll(journal);
    const MendedTake roomy = MendTake(journal);
    ASSERT_EQ(roomy.kind, MendedTake::Mended) << roomy.why;
    ASSERT_FALSE(roomy.journalKept);
    const std::string withRoom = readAll(take);
    const int frames = frameCount(take);
    // The toolkit writes the whole 'moov', the packet in it, at the file's end in one write.
    const size_t header = withRoom.size() - (withRoom.rfind("moov") - 4);
    const struct {
        const char* name;
        size_t write; // the size of the write that fails
        bool in;      // the packet is in all the same
    } rows[] = {{"the last write, of four bytes", 4, true}, {"the header's write", header, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::ofstream(take, std::ios::binary | std::ios::trunc) << killed;
        std::ofstream(journal, std::ios::binary | std::ios::trunc) << bytes;
        SetMendStepHook([&](const char* step) {
            if (std::strcmp(step, "put xmp") == 0)
                gFailWriteOf = r.write;
            return 0;
        });
        const MendedTake m = MendTake(journal);
        SetMendStepHook(nullptr);
        EXPECT_EQ(gFailWriteOf.exchange(0), 0u) << "the write failed";
        ASSERT_EQ(m.kind, MendedTake::Mended) << m.why;
        const bool xmp = runTool("exiftool", {"-s3", "-XMP:TapeName", QString::fromStdString(take)}).out == "Reel3\n";
        EXPECT_EQ(xmp, r.in) << "the packet is in";
        EXPECT_EQ(readAll(take) == withRoom, r.in) << "byte for byte the take mended with room";
        EXPECT_EQ(m.why, r.in ? "" : "its XMP packet cannot be put in");
        EXPECT_EQ(m.journalKept, !r.in);
        EXPECT_EQ(exists(journal), !r.in);
        EXPECT_EQ(frameCount(take), frames) << "the take plays as mended";
        EXPECT_EQ(decodeErrors(take), "");
    }
}

// A journal whose writes failed from its first commit on holds none of the media the take's
// file holds: the take is refused and left as the program's end left it, not removed as a take
// cut before its first frame.
TEST_F(KilledTakeJournal, AJournalWithoutACommitLeavesATakeHoldingMedia)
{
    ASSERT_NO_FATAL_FAILURE(makeSource(kFormats[5]));
    ASSERT_NO_FATAL_FAILURE(recordAndKill(d.video.size() / 2));
    const std::string journal = VynQTMovie::TakeJournalPath(take);
    const std::string bytes = readAll(journal);
    ASSERT_GT(bytes.size(), 20u);
    // The magic and the take's record: its header, payload and CRC.
    const size_t first = 8 + 8 + ((uint32_t(uint8_t(bytes[12])) << 24) | (uint32_t(uint8_t(bytes[13])) << 16)
                                  | (uint32_t(uint8_t(bytes[14])) << 8) | uint8_t(bytes[15])) + 4;
    ASSERT_LT(first, bytes.size());
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << bytes.substr(0, first);
    const std::string movie = readAll(take);
    const MendedTake m = MendTake(journal);
    EXPECT_EQ(m.kind, MendedTake::Refused);
    EXPECT_EQ(m.why, "its journal holds none of its media");
    EXPECT_EQ(readAll(take), movie);
}

} // namespace

namespace {

// A movie of another program: ffmpeg's 100 ProRes frames.
std::string otherMovie(const std::string& folder)
{
    const std::string path = folder + "/other.mov";
    auto r = runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-frames:v",
                                "100", "-c:v", "prores_ks", QString::fromStdString(path)});
    if (r.exitCode != 0)
        ADD_FAILURE() << r.why;
    return r.exitCode == 0 ? path : std::string();
}

} // namespace

// Another movie renamed or copied over a killed take's name: the mend leaves it byte for byte,
// says it is not the take its journal was written for, and keeps the journal.
TEST_F(KilledTakeJournal, AnotherMovieInTheTakesPlaceIsLeftByteForByte)
{
    ASSERT_NO_FATAL_FAILURE(makeSource(kFormats[5]));
    const std::string other = otherMovie(folder);
    ASSERT_FALSE(other.empty());
    const std::string theirs = readAll(other);
    const std::string journal = VynQTMovie::TakeJournalPath(take);
    for (bool copied : {false, true}) {
        SCOPED_TRACE(copied ? "copied over" : "renamed over");
        ASSERT_NO_FATAL_FAILURE(recordAndKill(d.video.size() / 2));
        if (copied) {
            std::ofstream(take, std::ios::binary | std::ios::trunc) << theirs;
        } else {
            const std::string moved = folder + "/moved.mov";
            std::ofstream(moved, std::ios::binary | std::ios::trunc) << theirs;
            ASSERT_EQ(::rename(moved.c_str(), take.c_str()), 0);
        }
        const std::vector<MendedTake> mended = MendTakesIn(folder);
        ASSERT_EQ(mended.size(), 1u);
        EXPECT_EQ(mended[0].kind, MendedTake::Refused);
        EXPECT_TRUE(mended[0].notTheTake);
        EXPECT_EQ(mended[0].why, "it is not the take its journal was written for");
        EXPECT_EQ(readAll(take), theirs);
        EXPECT_EQ(frameCount(take), 100);
        EXPECT_TRUE(exists(journal));
        ASSERT_EQ(::unlink(take.c_str()), 0);
        ASSERT_EQ(::unlink(journal.c_str()), 0);
    }
}

// A second program mends the folder while the take is written (the writer in a child, as another
// program on the same storage): the live take and its journal are left alone and not listed, and
// the take the writer then finishes decodes whole.
TEST_F(KilledTakeJournal, AMendWhileTheWriterIsMidTakeLeavesItAlone)
{
    ASSERT_NO_FATAL_FAILURE(makeSource(kFormats[5]));
    ASSERT_TRUE(writer.start([&](const testsupport::ChildSide& side) {
        std::shared_ptr<FileWriter> w;
        if (FileWriter::create(format, w, nullptr) != 0 || w->open(clipStream()) != 0)
            ::_exit(2);
        size_t v = 0, a = 0;
        auto writeTo = [&](size_t frames) {
            while (v < frames || (frames == d.video.size() && a < d.audio.size())) {
                const bool video = a >= d.audio.size() || (v < d.video.size() && !(d.audio[a].time < d.video[v].time));
                if (w->writePacket(video ? d.video[v++] : d.audio[a++]) != 0)
                    ::_exit(3);
            }
        };
        writeTo(d.video.size() / 2 + 3);
        if (!side.sayAndHear('h'))
            ::_exit(4);
        writeTo(d.video.size());
        ::_exit(w->close() == 0 ? 0 : 5);
    }));
    char c = 0;
    ASSERT_TRUE(writer.hear(c));
    const std::string journal = VynQTMovie::TakeJournalPath(take);
    const std::string liveTake = readAll(take), liveJournal = readAll(journal);
    EXPECT_TRUE(MendTakesIn(folder).empty()) << "a live take is not named";
    EXPECT_EQ(MendTake(journal).kind, MendedTake::Live);
    EXPECT_EQ(readAll(take), liveTake);
    EXPECT_EQ(readAll(journal), liveJournal);
    ASSERT_TRUE(writer.tell('g'));
    int status = 0;
    ASSERT_TRUE(writer.ended(status));
    writer.closePipes();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the writer's close";
    EXPECT_EQ(frameCount(take), int(d.video.size()));
    EXPECT_EQ(decodeErrors(take), "");
    EXPECT_FALSE(exists(journal));
}

// A take changed under its writer (cut and its journal removed, as a mend that does not honour the
// writer's lock would; or another file renamed over its name) is not reported finished.
TEST_F(KilledTakeJournal, AWriterWhoseTakeIsChangedUnderItDoesNotReportSuccess)
{
    ASSERT_NO_FATAL_FAILURE(makeSource(kFormats[5]));
    const std::string journal = VynQTMovie::TakeJournalPath(take);
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how == 0 ? "cut, its journal removed" : "renamed over");
        std::shared_ptr<FileWriter> w;
        ASSERT_EQ(FileWriter::create(format, w, nullptr), 0u);
        ASSERT_EQ(w->open(clipStream()), 0u);
        size_t v = 0, a = 0;
        auto writeTo = [&](size_t frames) {
            while (v < frames) {
                const bool video = a >= d.audio.size() || !(d.audio[a].time < d.video[v].time);
                ASSERT_EQ(w->writePacket(video ? d.video[v++] : d.audio[a++]), 0u);
            }
        };
        ASSERT_NO_FATAL_FAILURE(writeTo(d.video.size() / 2));
        if (how == 0) {
            ASSERT_EQ(::truncate(take.c_str(), 1 << 20), 0);
            ASSERT_EQ(::unlink(journal.c_str()), 0);
        } else {
            const std::string other = folder + "/other.bin";
            std::ofstream(other, std::ios::binary) << "another file";
            ASSERT_EQ(::rename(other.c_str(), take.c_str()), 0);
        }
        ASSERT_NO_FATAL_FAILURE(writeTo(d.video.size()));
        EXPECT_NE(w->close(), 0u);
        ::unlink(take.c_str());
        ::unlink(journal.c_str());
    }
}

// A take moved on its volume while it is written (renamed in its folder, moved into another
// folder, its folder renamed) is finished where it went: ffprobe counts every frame there, its XMP
// packet is in and no journal is left, wherever it lay. A take removed while it is written is not
// reported finished and keeps its journal.
TEST_F(KilledTakeJournal, ATakeMovedOnItsVolumeWhileWrittenIsFinishedWhereItWent)
{
    ASSERT_NO_FATAL_FAILURE(makeSource(kFormats[5]));
    const std::string base = folder;
    enum How { Renamed, MovedToAnotherFolder, FolderRenamed, Removed };
    const char* const names[] = {"renamed", "moved to another folder", "its folder renamed", "removed"};
    for (How how : {Renamed, MovedToAnotherFolder, FolderRenamed, Removed}) {
        SCOPED_TRACE(names[how]);
        folder = base + "/takes" + std::to_string(int(how));
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        take = folder + "/take.mov";
        const std::string journal = VynQTMovie::TakeJournalPath(take);
        std::shared_ptr<FileWriter> w;
        ASSERT_NO_FATAL_FAILURE(openWriter(w));
        size_t v = 0, a = 0;
        auto writeTo = [&](size_t frames) { feed(*w, v, a, frames); };
        ASSERT_NO_FATAL_FAILURE(writeTo(d.video.size() / 2));
        ASSERT_TRUE(exists(journal));
        std::string now = folder + "/moved take.mov";
        std::string journalNow = journal;
        switch (how) {
        case Renamed: ASSERT_EQ(::rename(take.c_str(), now.c_str()), 0); break;
        case MovedToAnotherFolder:
            ASSERT_EQ(::mkdir((base + "/away").c_str(), 0755), 0);
            now = base + "/away/moved.mov";
            ASSERT_EQ(::rename(take.c_str(), now.c_str()), 0);
            break;
        case FolderRenamed:
            ASSERT_EQ(::rename(folder.c_str(), (base + "/renamed folder").c_str()), 0);
            now = base + "/renamed folder/take.mov";
            journalNow = VynQTMovie::TakeJournalPath(now);
            break;
        case Removed: ASSERT_EQ(::unlink(take.c_str()), 0); break;
        }
        // Checkpoints go on after the move.
        ASSERT_NO_FATAL_FAILURE(writeTo(d.video.size()));
        if (how == Removed) {
            EXPECT_EQ(w->close(), Errors::FileNotFinished);
            EXPECT_TRUE(exists(journal)) << "the journal of a take it could not finish stays";
            continue;
        }
        ASSERT_EQ(w->close(), 0u);
        EXPECT_FALSE(exists(journalNow)) << "no journal is left where it lies";
        EXPECT_FALSE(exists(journal));
        EXPECT_FALSE(exists(take));
        EXPECT_EQ(frameCount(now), int(d.video.size()));
        EXPECT_EQ(decodeErrors(now), "");
        EXPECT_EQ(runTool("exiftool", {"-s3", "-XMP:TapeName", QString::fromStdString(now)}).out, "Reel3\n");
        EXPECT_TRUE(MendTakesIn(base + "/renamed folder").empty());
    }
}

// The journal removed, renamed away, moved away with a link put at its name, or replaced by a
// dangling link while the take is written: the take is still its writer's and plays whole at the
// stop (ffprobe counts every frame, ffmpeg decodes it cleanly, its XMP packet is in), and no
// journal of its own is left anywhere; a link in its place stays as it was. Where the name is free
// the journal is made again at the next checkpoint: a take killed after its journal was removed
// mends to all but its last second.
TEST_F(KilledTakeJournal, AJournalThatLeavesItsNameIsMadeAgainAndTheTakePlaysWhole)
{
    ASSERT_NO_FATAL_FAILURE(makeSource(kFormats[5]));
    const std::string journal = VynQTMovie::TakeJournalPath(take);
    const std::string away = folder + "/away/journal";
    ASSERT_EQ(::mkdir((folder + "/away").c_str(), 0755), 0);
    enum How { Removed, RenamedAway, MovedAwayAndLinked, DanglingLink };
    const char* const names[] = {"removed", "renamed away", "moved away, a link to it put at its name",
                                 "replaced by a dangling link"};
    for (How how : {Removed, RenamedAway, MovedAwayAndLinked, DanglingLink}) {
        SCOPED_TRACE(names[how]);
        std::shared_ptr<FileWriter> w;
        ASSERT_NO_FATAL_FAILURE(openWriter(w));
        size_t v = 0, a = 0;
        auto writeTo = [&](size_t frames) { feed(*w, v, a, frames); };
        ASSERT_NO_FATAL_FAILURE(writeTo(d.video.size() / 2));
        ASSERT_TRUE(exists(journal));
        std::string target;
        switch (how) {
        case Removed: ASSERT_EQ(::unlink(journal.c_str()), 0); break;
        case RenamedAway: ASSERT_EQ(::rename(journal.c_str(), (folder + "/.take.mov.journal.old").c_str()), 0); break;
        case MovedAwayAndLinked:
            target = away;
            ASSERT_EQ(::rename(journal.c_str(), away.c_str()), 0);
            ASSERT_EQ(::symlink(target.c_str(), journal.c_str()), 0);
            break;
        case DanglingLink:
            target = "/nowhere/at/all";
            ASSERT_EQ(::unlink(journal.c_str()), 0);
            ASSERT_EQ(::symlink(target.c_str(), journal.c_str()), 0);
            break;
        }
        ASSERT_NO_FATAL_FAILURE(writeTo(d.video.size()));
        if (how == Removed || how == RenamedAway) {
            struct stat st {};
            ASSERT_EQ(::lstat(journal.c_str(), &st), 0) << "the journal is made again at a checkpoint";
            EXPECT_TRUE(S_ISREG(st.st_mode));
        }
        ASSERT_EQ(w->close(), 0u) << "the take is finished";
        EXPECT_EQ(frameCount(take), int(d.video.size()));
        EXPECT_EQ(decodeErrors(take), "");
        EXPECT_EQ(runTool("exiftool", {"-s3", "-XMP:TapeName", QString::fromStdString(take)}).out, "Reel3\n");
        EXPECT_FALSE(exists(folder + "/.take.mov.journal.old"));
        EXPECT_FALSE(exists(away)) << "the journal moved away goes";
        char link[4096] = {};
        const ssize_t n = ::readlink(journal.c_str(), link, sizeof(link) - 1);
        EXPECT_EQ(std::string(link, n > 0 ? size_t(n) : 0), target) << "a link in its place stays as it was";
        struct stat st {};
        EXPECT_EQ(::lstat(journal.c_str(), &st) == 0, !target.empty()) << "the journal made again goes";
        ::unlink(journal.c_str());
        ::unlink(take.c_str());
    }

    // Killed after its journal was removed: the journal made again mends it.
    const size_t second = size_t((d.frameScale + d.frameDuration - 1) / d.frameDuration);
    std::string heard;
    ASSERT_NO_FATAL_FAILURE(recordInHalves([] { return 'h'; }, [&] { EXPECT_EQ(::unlink(journal.c_str()), 0); }, heard));
    ASSERT_EQ(heard, "hh") << "the take did not go on once its journal was removed";
    const std::vector<MendedTake> mended = MendTakesIn(folder);
    ASSERT_EQ(mended.size(), 1u) << "the journal is made again";
    ASSERT_EQ(mended[0].kind, MendedTake::Mended) << mended[0].why;
    EXPECT_GE(frameCount(take), int(d.video.size()) - int(second));
    EXPECT_EQ(decodeErrors(take), "");
    EXPECT_EQ(runTool("exiftool", {"-s3", "-XMP:TapeName", QString::fromStdString(take)}).out, "Reel3\n");
    EXPECT_FALSE(exists(journal));
}

// Black pictures (10-bit RGB is all zeros), silence and timecode 00:00:00:00, whose journal failed
// before its first commit: the take's first media bytes are zeros, it holds media all the same
// and is kept as the program's end left it.
TEST_F(KilledTakeJournal, ATakeOpeningOnBlackWithoutACommitIsKept)
{
    Format black = kFormats[2];
    black.input = "color=black:size=320x240:rate=25:duration=4";
    black.sound = "anullsrc=r=48000:cl=stereo,atrim=duration=4";
    // Timecode 00:00:00:00: the timecode sample is zeros too.
    inHour = 0;
    ASSERT_NO_FATAL_FAILURE(makeSource(black));
    ASSERT_NO_FATAL_FAILURE(recordAndKill(d.video.size() / 2));
    const std::string journal = VynQTMovie::TakeJournalPath(take);
    const std::string bytes = readAll(journal);
    const size_t first = 8 + 8 + ((uint32_t(uint8_t(bytes[12])) << 24) | (uint32_t(uint8_t(bytes[13])) << 16)
                                  | (uint32_t(uint8_t(bytes[14])) << 8) | uint8_t(bytes[15])) + 4;
    ASSERT_LT(first, bytes.size());
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << bytes.substr(0, first);
    const int before = frameCount(take);
    const MendedTake m = MendTake(journal);
    EXPECT_NE(m.kind, MendedTake::Removed);
    ASSERT_TRUE(exists(take));
    EXPECT_GE(frameCount(take), before);
}

// A killed take renamed before the next start: its journal stays, named; the take put back under
// its name is mended at the start after.
TEST_F(KilledTakeJournal, ARenamedTakeKeepsItsJournal)
{
    ASSERT_NO_FATAL_FAILURE(makeSource(kFormats[5]));
    ASSERT_NO_FATAL_FAILURE(recordAndKill(d.video.size() / 2 + 3));
    const std::string journal = VynQTMovie::TakeJournalPath(take);
    const std::string renamed = folder + "/Renamed take.mov";
    ASSERT_EQ(::rename(take.c_str(), renamed.c_str()), 0);
    std::vector<MendedTake> mended = MendTakesIn(folder);
    ASSERT_EQ(mended.size(), 1u);
    EXPECT_EQ(mended[0].kind, MendedTake::Refused);
    EXPECT_EQ(mended[0].why, "its file is gone");
    EXPECT_TRUE(mended[0].journalKept);
    EXPECT_TRUE(exists(journal));
    ASSERT_EQ(::rename(renamed.c_str(), take.c_str()), 0);
    mended = MendTakesIn(folder);
    ASSERT_EQ(mended.size(), 1u);
    EXPECT_EQ(mended[0].kind, MendedTake::Mended) << mended[0].why;
    EXPECT_FALSE(exists(journal));
    EXPECT_EQ(decodeErrors(take), "");
}

// A killed take moved away keeps its journal; a take then started under the freed name is not
// started (a file has its journal's name) and leaves the kept journal byte for byte and no file
// of its own; the killed take put back is mended at the next start.
TEST_F(KilledTakeJournal, AKeptJournalOutlivesALaterTakeOfItsName)
{
    ASSERT_NO_FATAL_FAILURE(makeSource(kFormats[5]));
    const size_t frames = d.video.size() / 2 + 3;
    ASSERT_NO_FATAL_FAILURE(recordAndKill(frames));
    const size_t second = size_t((d.frameScale + d.frameDuration - 1) / d.frameDuration);
    const std::string journal = VynQTMovie::TakeJournalPath(take);
    ASSERT_EQ(::mkdir((folder + "/away").c_str(), 0755), 0);
    const std::string moved = folder + "/away/take.mov";
    ASSERT_EQ(::rename(take.c_str(), moved.c_str()), 0);
    std::vector<MendedTake> mended = MendTakesIn(folder);
    ASSERT_EQ(mended.size(), 1u);
    EXPECT_EQ(mended[0].why, "its file is gone");
    const std::string kept = readAll(journal);
    ASSERT_FALSE(kept.empty());

    std::shared_ptr<FileWriter> w;
    ASSERT_EQ(FileWriter::create(format, w, nullptr), 0u);
    const Errors::Error opened = w->open(clipStream());
    EXPECT_EQ(opened, Errors::CannotOpen) << "a take whose journal's name is taken does not start";
    if (opened == Errors::NoError) {
        for (size_t v = 0; v < 10; ++v)
            w->writePacket(d.video[v]);
        w->close();
    }
    w.reset();
    EXPECT_TRUE(readAll(journal) == kept) << "the kept journal is left byte for byte";
    EXPECT_FALSE(exists(take)) << "the take that did not start leaves no file";

    ::unlink(take.c_str());
    ASSERT_EQ(::rename(moved.c_str(), take.c_str()), 0);
    mended = MendTakesIn(folder);
    ASSERT_EQ(mended.size(), 1u) << "the take put back is found by its journal";
    ASSERT_EQ(mended[0].kind, MendedTake::Mended) << mended[0].why;
    EXPECT_FALSE(exists(journal));
    EXPECT_GE(frameCount(take), int(frames) - int(second));
    EXPECT_EQ(decodeErrors(take), "");
}

namespace {

// What the mend of the folder says when run as another user (nobody, in a child process): one
// line per take it names, "kind otherUser why", then whether the journal is left Live.
std::string mendAsAnotherUser(const std::string& folder, const std::string& journal)
{
    const struct passwd* nobody = ::getpwnam("nobody");
    if (!nobody)
        return "no user nobody";
    testsupport::PipedChild mender;
    testsupport::ChildOptions o;
    o.as = nobody;
    if (!mender.start(
            [&](const testsupport::ChildSide& side) {
                std::string said;
                for (const MendedTake& m : MendTakesIn(folder))
                    said += std::to_string(int(m.kind)) + " " + (m.otherUser ? "other" : "ours") + " " + m.why + "\n";
                said += MendTake(journal).kind == MendedTake::Live ? "live" : "not live";
                ::_exit(side.say(said) ? 0 : 3);
            },
            o))
        return "no child";
    const std::string said = mender.hearToEnd();
    mender.closePipes();
    int status = 0;
    mender.ended(status);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : "the child failed";
}

} // namespace

// Another user records into a shared folder, with umask 077 (its take and journal 0600, not ours
// to read) or 022 (ours to read, not to write): a start of ours (as nobody) leaves the live take
// alone and says nothing of it; once its program is gone the take is named as another user's,
// never as cut, and nothing on disk changes; its own user (root here) mends it.
TEST_F(KilledTakeJournal, AnotherUsersTakeIsNotCalledCut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user is played by root dropping to nobody";
    ASSERT_NO_FATAL_FAILURE(makeSource(kFormats[5]));
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    const std::string journal = VynQTMovie::TakeJournalPath(take);
    for (const int mask : {077, 022}) {
        SCOPED_TRACE(mask == 077 ? "umask 077" : "umask 022");
        ::unlink(take.c_str());
        ASSERT_NO_FATAL_FAILURE(recordAndKill(d.video.size() / 2 + 3, false, mask));
        struct stat st {};
        ASSERT_EQ(::stat(journal.c_str(), &st), 0);
        ASSERT_EQ(st.st_mode & 0777, 0666u & ~unsigned(mask) & 0777);
        EXPECT_EQ(mendAsAnotherUser(folder, journal), "live") << "a live take of another user is not named";

        writer.kill();
        const std::string movie = readAll(take), bytes = readAll(journal);
        EXPECT_EQ(mendAsAnotherUser(folder, journal),
                  std::to_string(int(MendedTake::Refused)) + " other it belongs to another user\nnot live");
        EXPECT_TRUE(readAll(take) == movie) << "another user's take is left byte for byte";
        EXPECT_TRUE(readAll(journal) == bytes) << "another user's journal is left byte for byte";
        const std::vector<MendedTake> mended = MendTakesIn(folder);
        ASSERT_EQ(mended.size(), 1u);
        EXPECT_EQ(mended[0].kind, MendedTake::Mended) << mended[0].why;
    }
}

// The mend's look for a writer still writing, and the share's locks as the case has them, for the
// case alone.
struct ShareAsIn {
    explicit ShareAsIn(VynQTMovie::LockSeam seam)
    {
        VynQTMovie::SetLockSeam(seam);
        SetMendQuietSpan(kQuietSpanMs);
    }
    ~ShareAsIn()
    {
        VynQTMovie::SetLockSeam(VynQTMovie::LockSeam::System);
        SetMendQuietSpan(0);
    }
};

// Another program records a take, its frames coming as a card's do, on a share whose lock calls
// fail (an NFS mount without its lock service) or whose locks are not shared between workstations
// (a nolock mount): a start here, or another user's, leaves the take and its journal as they are
// and names nothing, and the take ends whole; once its writer is gone a start mends it.
TEST_F(KilledTakeJournal, ATakeAnotherProgramWritesIsLeftWhateverTheSharesLocksDo)
{
    Format longer = kFormats[8];
    longer.input = "testsrc2=size=320x240:rate=25:duration=12";
    longer.sound = "sine=frequency=440:sample_rate=48000:duration=12";
    ASSERT_NO_FATAL_FAILURE(makeSource(longer));
    const std::string journal = VynQTMovie::TakeJournalPath(take);
    for (const VynQTMovie::LockSeam seam : {VynQTMovie::LockSeam::Failing, VynQTMovie::LockSeam::NotShared}) {
        SCOPED_TRACE(seam == VynQTMovie::LockSeam::Failing ? "lock calls fail" : "locks not shared");
        ShareAsIn share(seam);
        ::unlink(take.c_str());
        testsupport::ChildOptions o;
        o.downDoesNotBlock = true;
        ASSERT_TRUE(writer.start([&](const testsupport::ChildSide& side) {
            std::shared_ptr<FileWriter> w;
            if (FileWriter::create(format, w, nullptr) != 0 || w->open(clipStream()) != 0)
                ::_exit(2);
            size_t v = 0, a = 0;
            char c = 0;
            // A frame each 40 ms, as a card gives them, until told to stop.
            while (!side.hear(c)) {
                if (v >= d.video.size())
                    ::_exit(6);
                const bool video = a >= d.audio.size() || !(d.audio[a].time < d.video[v].time);
                if (w->writePacket(video ? d.video[v++] : d.audio[a++]) != 0)
                    ::_exit(3);
                if (video && v == 30 && !side.say('r'))
                    ::_exit(4);
                if (video) {
                    struct timespec t {0, 40000000L};
                    ::nanosleep(&t, nullptr);
                }
            }
            ::_exit(w->close() == 0 && side.say(std::to_string(v) + "\n") ? 0 : 5);
        }, o));
        char c = 0;
        ASSERT_TRUE(writer.hear(c)) << "the writer did not start";
        // A start's look: the take is left as still written, which names nothing.
        const std::vector<MendedTake> looked = MendTakes(TakeJournalsIn(folder));
        struct stat during {};
        const bool journalThere = ::stat(journal.c_str(), &during) == 0;
        ASSERT_EQ(looked.size(), 1u);
        EXPECT_EQ(looked[0].kind, MendedTake::Live) << "a take still written is not named: " << looked[0].why;
        EXPECT_TRUE(journalThere) << "its journal is left";
        // Nor does another user's start (which may read the take but not write it) name it.
        if (seam == VynQTMovie::LockSeam::Failing) {
            EXPECT_EQ(::geteuid(), 0u) << "another user is played by root dropping to nobody";
            EXPECT_EQ(::chmod(folder.c_str(), 0755), 0);
            EXPECT_EQ(mendAsAnotherUser(folder, journal), "live");
        }
        ASSERT_TRUE(writer.tell('s'));
        const std::string said = writer.hearToEnd();
        writer.closePipes();
        int status = 0;
        ASSERT_TRUE(writer.ended(status));
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0) << "the writer ran out of frames (6) or did not finish the take (5)";
        EXPECT_EQ(frameCount(take), std::atoi(said.c_str())) << "the take ends whole";
        EXPECT_EQ(decodeErrors(take), "");
        EXPECT_FALSE(exists(journal));
        EXPECT_TRUE(MendTakesIn(folder).empty());
    }
    // Killed on such a share: once nothing writes it, a start mends it.
    ShareAsIn share(VynQTMovie::LockSeam::Failing);
    ::unlink(take.c_str());
    ASSERT_NO_FATAL_FAILURE(recordAndKill(60));
    const std::vector<MendedTake> mended = MendTakesIn(folder);
    ASSERT_EQ(mended.size(), 1u);
    EXPECT_EQ(mended[0].kind, MendedTake::Mended) << mended[0].why;
    EXPECT_FALSE(exists(journal));
}

// A take that ends whole leaves nothing a start reads as its journal, whatever lies at the
// journal's name: a copy of its own journal put back by a sync tool (which goes), another user's
// file or a file of one's own (which stay as they are). No start names it.
TEST_F(KilledTakeJournal, WhateverLiesAtTheJournalsNameOfAWholeTakeNoStartNamesIt)
{
    if (::geteuid() != 0)
        FAIL() << "another user is played by root (its file) and by nobody (the take's own user)";
    const struct passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_NO_FATAL_FAILURE(makeSource(kFormats[5]));
    const std::string journal = VynQTMovie::TakeJournalPath(take);
    enum What { CopyPutBack, AnotherUsersFile, OwnFile };
    const char* const names[] = {"a copy of it put back", "another user's file", "a file of one's own"};
    for (What what : {CopyPutBack, AnotherUsersFile, OwnFile}) {
        SCOPED_TRACE(names[what]);
        ::unlink(take.c_str());
        ::unlink(journal.c_str());
        std::shared_ptr<FileWriter> w;
        ASSERT_NO_FATAL_FAILURE(openWriter(w));
        size_t v = 0, a = 0;
        auto writeTo = [&](size_t frames) { feed(*w, v, a, frames); };
        ASSERT_NO_FATAL_FAILURE(writeTo(d.video.size() / 2));
        const std::string copy = readAll(journal);
        ASSERT_FALSE(copy.empty());
        ASSERT_EQ(::unlink(journal.c_str()), 0);
        const std::string placed = what == CopyPutBack ? copy : std::string("notes\n");
        {
            std::ofstream out(journal, std::ios::binary);
            out << placed;
        }
        if (what == AnotherUsersFile) {
            ASSERT_EQ(::chown(journal.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            ASSERT_EQ(::chmod(journal.c_str(), 0600), 0);
        }
        ASSERT_NO_FATAL_FAILURE(writeTo(d.video.size()));
        ASSERT_EQ(w->close(), 0u) << "the take is finished";
        w.reset();
        const std::string movie = readAll(take);
        EXPECT_EQ(frameCount(take), int(d.video.size()));
        const std::vector<MendedTake> mended = MendTakesIn(folder);
        EXPECT_TRUE(mended.empty()) << (mended.empty() ? "" : mended[0].why);
        EXPECT_EQ(MendTake(journal).kind, MendedTake::Whole);
        EXPECT_TRUE(readAll(take) == movie) << "the take is left byte for byte";
        if (what == CopyPutBack)
            EXPECT_FALSE(exists(journal)) << "the copy of its own journal goes";
        else
            EXPECT_EQ(readAll(journal), placed) << "another file stays as it is";
        if (what != CopyPutBack) {
            ASSERT_EQ(::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            ASSERT_EQ(::chown(take.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            if (what == OwnFile)
                ASSERT_EQ(::chown(journal.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            else
                ASSERT_EQ(::chown(journal.c_str(), 0, 0), 0);
            EXPECT_EQ(mendAsAnotherUser(folder, journal), "not live") << "as the take's own user";
            ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
        }
    }
}

// Another user's file put at the journal's name while the take is written (the name then taken,
// the take goes on without one), then the program killed: the start of the take's own user says
// its journal could not be written, never that the take is another user's.
TEST_F(KilledTakeJournal, AKilledTakeWhoseJournalsNameAnotherUserTookSaysItsJournalCouldNotBeWritten)
{
    if (::geteuid() != 0)
        FAIL() << "the take's own user is played by root dropping to nobody, another user by root";
    const struct passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_NO_FATAL_FAILURE(makeSource(kFormats[5]));
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    const std::string journal = VynQTMovie::TakeJournalPath(take);
    std::string heard;
    ASSERT_NO_FATAL_FAILURE(recordInHalves([] { return 'h'; },
                                           [&] {
                                               EXPECT_EQ(::unlink(journal.c_str()), 0);
                                               std::ofstream(journal) << "another user's notes\n";
                                               EXPECT_EQ(::chmod(journal.c_str(), 0600), 0);
                                           },
                                           heard, nobody));
    ASSERT_EQ(heard, "hh");
    EXPECT_EQ(mendAsAnotherUser(folder, journal),
              std::to_string(int(MendedTake::Refused)) + " ours its journal could not be written\nnot live");
    EXPECT_EQ(readAll(journal), "another user's notes\n") << "the file is left as it is";
}

// A movie whose file cannot be set up (its size cannot be set: a FAT volume through FUSE refuses
// it, as a file-size limit does here) leaves no file: REC after REC makes nothing.
TEST_F(KilledTakeJournal, AWriterWhoseOpenFailsLeavesNoFile)
{
    ASSERT_NO_FATAL_FAILURE(makeSource(kFormats[5]));
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit {16, 16};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(2);
        for (int i = 0; i < 2; ++i) {
            std::shared_ptr<FileWriter> w;
            if (FileWriter::create(format, w, nullptr) != 0)
                ::_exit(3);
            if (w->open(clipStream()) == 0)
                ::_exit(4);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the open did not fail (4) or the limit could not be set (2)";
    EXPECT_FALSE(exists(take)) << "the file it made goes";
    EXPECT_FALSE(exists(VynQTMovie::TakeJournalPath(take)));
}

// The mend stopped at each of its writes, as a kill there would: the take plays no less than
// before the mend, the journal is still there, and the next mend finishes it whole, its XMP in.
// A journal that cannot be removed is named once; the take is not mended again.
TEST_F(KilledTakeJournal, AKillAtEachWriteOfTheMendLeavesTheTakeNoWorse)
{
    ASSERT_NO_FATAL_FAILURE(makeSource(kFormats[6]));
    ASSERT_NO_FATAL_FAILURE(recordAndKill(d.video.size() - 3));
    const std::string journal = VynQTMovie::TakeJournalPath(take);
    const std::string movie = readAll(take), bytes = readAll(journal);
    const int before = frameCount(take);
    struct Stop {};
    std::vector<std::string> steps;
    SetMendStepHook([&](const char* s) {
        steps.push_back(s);
        return 0;
    });
    ASSERT_EQ(MendTake(journal).kind, MendedTake::Mended);
    const int whole = frameCount(take);
    ASSERT_GE(whole, before);
    ASSERT_GE(steps.size(), 3u);
    for (size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE("stopped before " + steps[k]);
        std::ofstream(take, std::ios::binary | std::ios::trunc) << movie;
        std::ofstream(journal, std::ios::binary | std::ios::trunc) << bytes;
        size_t n = 0;
        SetMendStepHook([&](const char*) -> int {
            if (n++ == k)
                throw Stop();
            return 0;
        });
        EXPECT_THROW(MendTake(journal), Stop);
        SetMendStepHook(nullptr);
        EXPECT_TRUE(exists(journal));
        EXPECT_GE(frameCount(take), before);
        const MendedTake again = MendTake(journal);
        EXPECT_EQ(again.kind, MendedTake::Mended) << again.why;
        EXPECT_EQ(frameCount(take), whole);
        EXPECT_EQ(decodeErrors(take), "");
        EXPECT_EQ(runTool("exiftool", {"-s3", "-XMP:TapeName", QString::fromStdString(take)}).out, "Reel3\n");
        EXPECT_FALSE(exists(journal));
    }
    // The journal's removal fails (a read-only folder): named once, with why; the take is not
    // touched again.
    std::ofstream(take, std::ios::binary | std::ios::trunc) << movie;
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << bytes;
    SetMendStepHook([](const char* s) { return std::strcmp(s, "remove journal") == 0 ? EACCES : 0; });
    std::vector<MendedTake> mended = MendTakesIn(folder);
    ASSERT_EQ(mended.size(), 1u);
    EXPECT_EQ(mended[0].kind, MendedTake::Mended);
    EXPECT_TRUE(mended[0].journalKept);
    EXPECT_EQ(mended[0].why, "its journal .take.mov.journal cannot be removed: " + std::string(std::strerror(EACCES)));
    const std::string once = readAll(take);
    EXPECT_TRUE(MendTakesIn(folder).empty());
    EXPECT_EQ(MendTake(journal).kind, MendedTake::Done);
    EXPECT_EQ(readAll(take), once);
    SetMendStepHook(nullptr);
}
