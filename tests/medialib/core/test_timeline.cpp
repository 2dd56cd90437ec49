// Timelines: one table over clips of 10, 0 and 5 frames (start cache, frame to clip, normalising,
// seek positions both ways), the 1001 rule across timescales, activation with and without wrap,
// insert and remove keeping the active clip, compatibility, the clip-list reader (blank lines,
// comments, padding, relative and missing paths, NULs, over-long lines, invalid UTF-8) and the
// EDL pass-through to the installed reader and writer.
#include "ClipTestSupport.h"
#include "MediaClip.h"
#include "MediaEdl.h"
#include "MediaLog.h"
#include "MediaTimeLine.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cmath>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

using namespace cliptest;
using MediaLib::Clip;
using MediaLib::TimeLine;
using MediaLib::TimeLineImp;

namespace {

// Default format of these tests: a frame lasts 1001 ticks of a 30000 timescale, so frame n starts
// at n * 1001 / 30000.
ClipFormat ntsc() { return videoFormat(720, 480, 1001, 30000, 2); }

// The frame count and the name go in through fake metadata. The check is an EXPECT because an
// ASSERT cannot be used in a function that returns a value.
std::shared_ptr<Clip> clipOf(long long frames, const std::wstring& name = L"c", ClipFormat f = ntsc())
{
    std::shared_ptr<Clip> c;
    EXPECT_EQ(Clip::create(metadataFor(f, name, frames), c), 0u);
    return c;
}

// Builds a timeline whose clips share its own format, so the compatibility check has no reason to
// refuse one. Clips are named c0, c1 and so on, and a count of 0 is a legal clip.
std::shared_ptr<TimeLine> lineOf(const std::vector<long long>& frames, ClipFormat f = ntsc())
{
    auto t = TimeLine::create(f);
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(t->appendClip(clipOf(frames[i], L"c" + std::to_wstring(i), f)), 0u);
    return t;
}

// One row of the lookup table. clip is an index into the clip list, or -1 when the frame lies
// outside the timeline; start is then not compared, while normalised is compared for each row.
struct FrameCase {
    long long frame;
    bool found;
    int clip;
    long long start;
    long long normalised;
};

} // namespace

// With no frames there is no count to wrap by or divide by, so each conversion has to answer 0
// instead of calculating.
TEST(TimeLineFrames, EmptyTimeline)
{
    auto t = TimeLine::create(ntsc());
    std::shared_ptr<Clip> c;
    long long start = -1;
    EXPECT_TRUE(t->empty());
    EXPECT_EQ(t->getFrameCount(), 0);
    EXPECT_FALSE(t->getActiveClip());
    EXPECT_FALSE(t->getClipForFrame(0, c, start));
    EXPECT_EQ(t->normalizeFrameNumber(7), 0);
    EXPECT_EQ(t->seekPosFromTime(MediaTimeBase<long long>(3003, 30000)), 0.0);
    EXPECT_EQ(t->seekPosToFrame(0.5), 0);
    // Wrapping is allowed here, yet there is no clip to wrap to, so both moves report failure.
    EXPECT_FALSE(t->activateNextClip(true));
    EXPECT_FALSE(t->activatePrevClip(true));

    // Clips without frames: nothing to normalise into.
    auto zero = lineOf({0, 0});
    EXPECT_EQ(zero->normalizeFrameNumber(-3), 0);
    EXPECT_EQ(zero->seekPosFromTime(MediaTimeBase<long long>(0, 30000)), 0.0);
}

// The clips start at 0, 10 and 10. A clip covers its start up to, but not including, start plus
// length, so the empty one covers nothing and frame 10 belongs to the third clip.
TEST(TimeLineFrames, TenZeroAndFiveFrames)
{
    auto t = lineOf({10, 0, 5});
    std::vector<std::shared_ptr<Clip>> clips;
    t->getClipList(clips);
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(t->getFrameCount(), 15);
    const long long starts[] = {0, 10, 10};
    for (size_t i = 0; i < 3; ++i) {
        long long start = -1;
        ASSERT_TRUE(t->getOffsetForClip(clips[i], start));
        EXPECT_EQ(start, starts[i]);
    }
    // Lookup and normalising differ outside 0 to 14: lookup fails, normalising wraps by the 15
    // frames. So -1 gives 14, 15 and -15 give 0, and 31 gives 31 - 30 = 1.
    const FrameCase cases[] = {
        {0, true, 0, 0, 0},     {9, true, 0, 0, 9},       {10, true, 2, 10, 10},  {14, true, 2, 10, 14},
        {15, false, -1, 0, 0},  {-1, false, -1, 0, 14},   {-15, false, -1, 0, 0}, {31, false, -1, 0, 1},
    };
    for (const FrameCase& c : cases) {
        std::shared_ptr<Clip> found;
        long long start = -1;
        EXPECT_EQ(t->getClipForFrame(c.frame, found, start), c.found) << c.frame;
        if (c.found) {
            EXPECT_EQ(found, clips[size_t(c.clip)]) << c.frame;
            EXPECT_EQ(start, c.start) << c.frame;
        }
        EXPECT_EQ(t->normalizeFrameNumber(c.frame), c.normalised) << c.frame;
        // Round trip through the seek position, at the timeline's own timescale.
        const double p = t->seekPosFromTime(MediaTimeBase<long long>(c.frame * 1001, 30000));
        EXPECT_GE(p, 0.0);
        EXPECT_LE(p, 1.0);
        // The expected frame is the wrapped one, since times before the start or past the end wrap
        // too: frame 15 comes back as 0.
        EXPECT_EQ(t->seekPosToFrame(p), c.normalised) << c.frame;
    }
    // Same format as the members but never added, so it has no offset to report.
    std::shared_ptr<Clip> stranger = clipOf(3);
    long long start = -1;
    EXPECT_FALSE(t->getOffsetForClip(stranger, start));
}

TEST(TimeLineFrames, SeekPositionsAndTheThousandOneRule)
{
    auto t = lineOf({100});
    EXPECT_DOUBLE_EQ(t->seekPosFromTime(MediaTimeBase<long long>(0, 30000)), 0.0);
    // The expected values fit (frame + 1) / count: frame 1 of 100 gives 2 / 100 = 0.02 and frame
    // 99 gives 100 / 100 = 1.0. Frame 0 is the exception, at 0.0 and not 0.01.
    EXPECT_DOUBLE_EQ(t->seekPosFromTime(MediaTimeBase<long long>(1001, 30000)), 0.02);
    EXPECT_DOUBLE_EQ(t->seekPosFromTime(MediaTimeBase<long long>(99 * 1001, 30000)), 1.0);
    EXPECT_EQ(t->seekPosToFrame(0.02), 1);
    // Positions outside 0 to 1 are clamped to the first or last frame, not wrapped as frame
    // numbers are.
    EXPECT_EQ(t->seekPosToFrame(1.7), 99);
    EXPECT_EQ(t->seekPosToFrame(-2.0), 0);
    // NaN compares false with everything, so a plain range check would let it through; it has to
    // end at frame 0.
    EXPECT_EQ(t->seekPosToFrame(std::nan("")), 0);
    // A timescale of 0 would be a division by zero; the answer is the start of the timeline.
    EXPECT_EQ(t->seekPosFromTime(MediaTimeBase<long long>(5, 0)), 0.0);

    // Times given in a scale other than the line's own. The first row is 3003 / 1001 = 3 frames.
    // The third is 2 seconds, or 2 * 30000 / 1001 = 59.94 frames, cut to 59. The last is 3 seconds
    // at 25 frames, 75.
    struct {
        ClipFormat line;
        MediaTimeBase<long long> time;
        long long frame;
    } rules[] = {
        {videoFormat(720, 480, 2002, 60000, 2), {3003, 30000}, 3}, // 1001 ticks a frame
        {videoFormat(720, 480, 2002, 60000, 2), {10010, 60000}, 5}, // the timeline's own scale
        {videoFormat(720, 480, 1001, 30000, 2), {120000 * 2, 120000}, 59}, // rescaled, truncated
        {videoFormat(1920, 1080, 1, 25), {48000 * 3, 48000}, 75},
    };
    for (const auto& r : rules) {
        // 100 frames are more than any expected result, so no row depends on wrapping.
        auto line = lineOf({100}, r.line);
        EXPECT_EQ(line->seekPosToFrame(line->seekPosFromTime(r.time)), r.frame) << r.time.value << "/" << r.time.timescale;
    }
}

// One timeline is carried through all the steps, so each check relies on the list and active clip
// left by the steps before it.
TEST(TimeLineClips, ActivationInsertAndRemove)
{
    auto t = lineOf({1, 2, 3});
    std::vector<std::shared_ptr<Clip>> c;
    t->getClipList(c);
    EXPECT_EQ(t->getActiveClip(), c[0]);
    EXPECT_FALSE(t->isThePreviousClip(c[2], false));
    // The first clip is active, so the last one counts as the previous clip only when wrapping is
    // allowed.
    EXPECT_TRUE(t->isThePreviousClip(c[2], true));
    EXPECT_FALSE(t->isThePreviousClip(c[1], true));
    EXPECT_FALSE(t->activatePrevClip(false));
    EXPECT_TRUE(t->activatePrevClip(true));
    EXPECT_EQ(t->getActiveClip(), c[2]);
    // A refused move has to leave the active clip where it was, which the next check confirms.
    EXPECT_FALSE(t->activateNextClip(false));
    EXPECT_EQ(t->getActiveClip(), c[2]);
    EXPECT_TRUE(t->activateNextClip(true));
    EXPECT_EQ(t->getActiveClip(), c[0]);
    // Valid indexes are 0 to 2, so 3 is the first one past the end.
    EXPECT_FALSE(t->setActiveClip(3u));
    EXPECT_FALSE(t->setActiveClip(clipOf(1)));

    // Inserting in front and after the active clip keeps it active.
    ASSERT_TRUE(t->setActiveClip(2u));
    auto front = clipOf(4, L"front");
    // A null predecessor means the front of the list. The active clip moves from index 2 to 3, so
    // its index has to be adjusted. The frame count becomes 4 + 1 + 2 + 3 = 10.
    ASSERT_EQ(t->insertClip(nullptr, front), 0u);
    EXPECT_EQ(t->getActiveClip(), c[2]);
    EXPECT_EQ(t->getFrameCount(), 10);
    auto middle = clipOf(5, L"middle");
    ASSERT_EQ(t->insertClip(c[0], middle), 0u); // front, c0, middle, c1, c2
    EXPECT_EQ(t->getActiveClip(), c[2]);
    // The predecessor is not in the list, so the call answers 1 and the list stays at five clips.
    EXPECT_EQ(t->insertClip(clipOf(1), clipOf(1)), 1u);
    EXPECT_EQ(t->getClipListSize(), 5u);

    // Removing the active last clip makes the one before active; removing the first while it is
    // active leaves index 0 active.
    ASSERT_EQ(t->removeClip(c[2]), 0u);
    EXPECT_EQ(t->getActiveClip(), c[1]);
    // The clip has already gone, so a second removal answers 1.
    EXPECT_EQ(t->removeClip(c[2]), 1u);
    ASSERT_TRUE(t->activateFirstClip());
    ASSERT_EQ(t->removeClip(front), 0u);
    EXPECT_EQ(t->getActiveClip(), c[0]);
    EXPECT_EQ(t->getFrameCount(), 1 + 5 + 2);

    // update keeps the active clip when it stays, else the first becomes active.
    ASSERT_TRUE(t->setActiveClip(middle));
    // The third clip differs in size from the timeline and is left out, yet update still answers
    // 0. The caller's vector keeps its three entries.
    std::vector<std::shared_ptr<Clip>> fresh = {c[1], middle, clipOf(3, L"hd", videoFormat(1920, 1080))};
    ASSERT_EQ(t->update(fresh), 0u);
    EXPECT_EQ(t->getClipListSize(), 2u);
    EXPECT_EQ(fresh.size(), 3u);
    EXPECT_EQ(t->getActiveClip(), middle);
    // The active clip is not in this list, so the choice falls back to the first one.
    std::vector<std::shared_ptr<Clip>> others = {c[0]};
    t->update(others);
    EXPECT_EQ(t->getActiveClip(), c[0]);
    // clear is called through the implementation type. Casting to a reference throws if the object
    // is of another type, so a wrong type cannot pass unnoticed.
    dynamic_cast<TimeLineImp&>(*t).clear();
    EXPECT_TRUE(t->empty());
    EXPECT_EQ(t->getFrameCount(), 0);
}

// Answer 15 means refused. Heights 480 and 486 are accepted together, while another picture size
// or frame duration is not. Sound has no picture, so its frame duration decides.
TEST(TimeLineClips, CompatibilityByPlaybackMode)
{
    auto t = TimeLine::create(ntsc());
    EXPECT_EQ(t->appendClip(clipOf(2, L"486", videoFormat(720, 486, 1001, 30000, 2))), 0u);
    EXPECT_EQ(t->appendClip(clipOf(2, L"hd", videoFormat(1920, 1080, 1001, 30000, 2))), 15u);
    EXPECT_EQ(t->insertClip(nullptr, clipOf(2, L"pal", videoFormat(720, 480, 1, 25, 2))), 15u);
    EXPECT_EQ(t->appendClip(clipOf(2, L"sound", audioFormat(48000, 2, 1001, 30000))), 0u);
    // A 1001 / 30000 frame holds 1601.6 samples at 48000, so 1601 / 48000 has to count as the same
    // duration, although the fractions are not equal.
    EXPECT_EQ(t->appendClip(clipOf(2, L"sound48k", audioFormat(48000, 2, 1601, 48000))), 0u); // same frame, its own scale
    EXPECT_EQ(t->appendClip(clipOf(2, L"sound25", audioFormat(48000, 2, 1, 25))), 15u);
    EXPECT_EQ(t->appendClip(clipOf(2, L"nothing", ClipFormat())), 15u);
    EXPECT_EQ(t->appendClip(nullptr), 15u);
    // The refused clips left no trace: only the 486-line clip and the two matching sound clips are
    // in the list.
    EXPECT_EQ(t->getClipListSize(), 3u);
}

namespace {

// An EDL reader and writer standing in for the real ones.
struct FakeEdl : MediaLib::EDL::EdlParser, MediaLib::EDL::EDLWriter {
    // Keeps its arguments for the test to inspect, then adds two clips of 5 frames directly to the
    // calling timeline. A missing file adds nothing.
    Errors::Error readEDL(const fs::path& path, Vyn::Util::TimeCodeFormat format, TimeLine* timeline) override
    {
        readPath = path;
        readFormat = format;
        if (!fs::exists(path))
            return Errors::Offline;
        for (int i = 0; i < 2; ++i)
            timeline->appendClip(clipOf(5, L"edl" + std::to_wstring(i)));
        return Errors::NoError;
    }
    bool isDropFrame() const override { return true; }
    // Only records the call; no file is written.
    Errors::Error createEDL(const std::vector<std::shared_ptr<Clip>>& clips, const fs::path& path, bool drop) override
    {
        written = clips.size();
        writePath = path;
        writeDrop = drop;
        return Errors::NoError;
    }
    fs::path readPath, writePath;
    Vyn::Util::TimeCodeFormat readFormat = Vyn::Util::tcfNone;
    size_t written = 0;
    bool writeDrop = false;
};

// Installs one fake as both reader and writer for the life of this object. The makers are static,
// so the destructor has to clear them, even when an ASSERT leaves the test early, or later tests
// would still find the fake.
struct EdlInstalled {
    std::shared_ptr<FakeEdl> edl = std::make_shared<FakeEdl>();
    EdlInstalled()
    {
        // The makers capture a copy of the shared pointer, not this object, so each holds its own
        // share of the fake.
        auto e = edl;
        MediaLib::EDL::EdlParser::setMaker([e] { return e; });
        MediaLib::EDL::EDLWriter::setMaker([e] { return e; });
    }
    ~EdlInstalled()
    {
        MediaLib::EDL::EdlParser::setMaker(nullptr);
        MediaLib::EDL::EDLWriter::setMaker(nullptr);
    }
};

} // namespace

TEST(TimeLineFiles, EdlPassesThroughToTheInstalledReaderAndWriter)
{
    auto t = lineOf({3});
    bool drop = false;
    // Even with no reader installed the old list is emptied, as the next check shows.
    EXPECT_EQ(t->readEDL("/nonexistent/list.edl", true, drop), 6u); // none installed
    EXPECT_TRUE(t->empty());

    EdlInstalled installed;
    const fs::path list = fs::temp_directory_path() / fs::unique_path("edl-%%%%.edl");
    // The fake reader tests for the file's existence, so an empty file is enough.
    touch(list);
    t = lineOf({3});
    ASSERT_EQ(t->readEDL(list, true, drop), 0u);
    EXPECT_TRUE(drop);
    EXPECT_EQ(installed.edl->readFormat, Vyn::Util::tcfFromFps(30000.0 / 1001.0, true));
    EXPECT_EQ(t->getClipListSize(), 2u); // the old list emptied first
    EXPECT_EQ(t->getFrameCount(), 10);
    EXPECT_TRUE(t->getActiveClip());
    EXPECT_EQ(t->readEDL(list.string() + ".missing", false, drop), 4u);
    // The fake always reports drop frame, so false here shows that a failed read does not take
    // over its answer.
    EXPECT_FALSE(drop);
    EXPECT_EQ(t->writeEDL(list, true), 0u);
    // The failed read left the timeline empty, so the writer was given no clips.
    EXPECT_EQ(installed.edl->written, 0u);
    // Fills the list with the fake's two clips again, so the next write has something to pass on.
    t->readEDL(list, false, drop);
    EXPECT_EQ(t->writeEDL("/tmp/out.edl", false), 0u);
    EXPECT_EQ(installed.edl->written, 2u);
    EXPECT_EQ(installed.edl->writePath, fs::path("/tmp/out.edl"));
    fs::remove(list);
}

class TimeLineClipList : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / fs::unique_path("bdl-%%%%-%%%%");
    FakeParsers parsers{L".mxf"};
    void SetUp() override
    {
        fs::create_directories(dir / "media");
        FakeSpec s;
        s.format = ntsc();
        // Four frames for each clip let the total frame count confirm how many clips were loaded.
        s.frames = 4;
        parsers.catalogue->fallback = s;
    }
    void TearDown() override
    {
        boost::system::error_code ec;
        // The error_code form does not throw, so a failed clean-up cannot break the teardown.
        fs::remove_all(dir, ec);
    }
    fs::path write(const std::string& text)
    {
        const fs::path p = dir / "list.bdl";
        // Binary mode keeps line breaks and NULs exactly as given. The temporary stream closes at
        // the end of the statement, so the file is complete before it is read.
        std::ofstream(p.string(), std::ios::binary) << text;
        return p;
    }
    std::vector<std::wstring> names(const std::shared_ptr<TimeLine>& t)
    {
        std::vector<std::shared_ptr<Clip>> clips;
        t->getClipList(clips);
        std::vector<std::wstring> out;
        for (const auto& c : clips)
            out.push_back(c->getMainStream()->getMetaData()->getClipName());
        return out;
    }
};

TEST_F(TimeLineClipList, OneClipPerUsablePath)
{
    // gone.mxf is left out on purpose: the list names it, but the file does not exist.
    for (const char* n : {"a.mxf", "b.mxf", "rel.mxf", "tab.mxf"})
        touch(dir / "media" / n);
    // Mixes blank lines, a plain and an indented comment, padding with spaces and tabs, a CR LF
    // ending, a missing file, a path relative to the list's own folder, and a last line without a
    // break.
    const std::string text = "\n# a comment\n" + (dir / "media" / "a.mxf").string() + "\n   "
                             + (dir / "media" / "b.mxf").string() + "  \r\n\t\n" + (dir / "media" / "gone.mxf").string()
                             + "\nmedia/rel.mxf\n   # indented comment\n\t" + (dir / "media" / "tab.mxf").string();
    auto t = TimeLine::create(ntsc());
    ASSERT_EQ(t->readBDL(MediaLib::pathWide(write(text)).c_str()), 0u);
    EXPECT_EQ(names(t), (std::vector<std::wstring>{L"a", L"b", L"rel", L"tab"}));
    EXPECT_EQ(t->getFrameCount(), 16);

    // Missing and unreadable lists; every load starts from an empty list.
    EXPECT_EQ(t->readBDL(MediaLib::pathWide(dir / "none.bdl").c_str()), 4u);
    EXPECT_TRUE(t->empty());
    EXPECT_EQ(t->getFrameCount(), 0);
    // A directory exists but cannot be read as a list, so it gives 5, where a missing, empty or
    // null path gives 4.
    EXPECT_EQ(t->readBDL(MediaLib::pathWide(dir).c_str()), 5u);
    EXPECT_EQ(t->readBDL(L""), 4u);
    EXPECT_EQ(t->readBDL(nullptr), 4u);
    // Root may read the file whatever its permissions, so this check would fail for that user.
    if (::geteuid() != 0) {
        const fs::path locked = write("x\n");
        fs::permissions(locked, fs::no_perms);
        EXPECT_EQ(t->readBDL(MediaLib::pathWide(locked).c_str()), 5u);
    }
}

TEST_F(TimeLineClipList, BadLinesAreSkippedWithALogLine)
{
    // Static, so the logger lambda can reach it without a capture. It is cleared first because the
    // test may run more than once in one process.
    static std::vector<std::string> log;
    log.clear();
    MediaLib::setLogger([](const char* text) { log.emplace_back(text); });
    touch(dir / "media" / "ok.mxf");
    touch(dir / "media" / "after.mxf");
    const std::string ok = (dir / "media" / "ok.mxf").string();
    std::string text = ok + "\n";
    // The explicit length keeps the NUL inside the string. A reader that stopped at the NUL would
    // see media/ok.mxf, which exists, and a second "ok" would appear in the names.
    text += std::string("media/ok.mxf\0garbage", 21) + "\n";
    // The line ends in a valid absolute path, so a reader that cut it into pieces could load that
    // tail as a clip.
    text += std::string(3000, 'x') + "/" + ok + "\n"; // over-long: skipped whole, not split
    // The bytes FF and FE never occur in valid UTF-8.
    text += "media/\xff\xfe.mxf\n";
    text += "media/after.mxf"; // no final line break
    auto t = TimeLine::create(ntsc());
    ASSERT_EQ(t->readBDL(MediaLib::pathWide(write(text)).c_str()), 0u);
    // Back to no logger, so later tests do not write into this list.
    MediaLib::setLogger(nullptr);
    EXPECT_EQ(names(t), (std::vector<std::wstring>{L"ok", L"after"}));
    // Looks for a fragment in any line, so the rest of the wording may change freely.
    auto saw = [](const char* part) {
        for (const auto& l : log)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(saw("NUL"));
    EXPECT_TRUE(saw("longer than"));
    EXPECT_TRUE(saw("not UTF-8"));
}
