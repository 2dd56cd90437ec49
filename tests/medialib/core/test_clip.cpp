// Clips: creation from metadata (stereo right eye), the format check as one table, roles and
// replacement, the next-stream walk, channel map, parenting and the combined format over fake
// parsers, offsets (offline, parser errors), the playback thresholds as one table, the background
// open (one thread, a joining openFiles, a clip dropped meanwhile), deleting a failed recording's
// own files only, timing, and malformed metadata read as defaults.
#include "ClipTestSupport.h"
#include "MediaClip.h"
#include "MediaLog.h"
#include "MediaThreads.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <string>
#include <thread>
#include <vector>

using namespace cliptest;
using MediaLib::Clip;
using MediaLib::ClipImp;
using MediaLib::ClipOffsetMap;
using MediaLib::ImageFormat;

namespace {

// dynamic_pointer_cast shares ownership with the argument and gives a null pointer for a Clip of
// another dynamic type. The cases need it to reach the isOnline overload that takes a stream id or
// a selector.
std::shared_ptr<ClipImp> imp(const std::shared_ptr<Clip>& c) { return std::dynamic_pointer_cast<ClipImp>(c); }

// Each percent sign in the pattern becomes a random hex digit, so runs side by side get folders of
// their own. The folder lives as long as the object, and whatever a case puts in it goes with it.
struct TempDir {
    fs::path path;
    TempDir() : path(fs::temp_directory_path() / fs::unique_path("clip-%%%%-%%%%"))
    {
        fs::create_directories(path);
    }
    ~TempDir()
    {
        boost::system::error_code ec;
        // The overload with an error code does not throw when a removal fails, which matters in a
        // destructor: an exception leaving it would end the process. The error itself is ignored.
        fs::remove_all(path, ec);
    }
};

// captureLog is a plain function without a context argument, so the lines have to land in a
// variable it can reach by itself.
std::vector<std::string> gLog;
void captureLog(const char* text) { gLog.emplace_back(text); }

// Only one of these can be alive at a time: all share gLog, and the first destructor to run
// removes the logger for everyone. The log is cleared before the logger is set, so a case sees
// only lines written during its own capture.
struct LogCapture {
    LogCapture()
    {
        gLog.clear();
        MediaLib::setLogger(&captureLog);
    }
    ~LogCapture() { MediaLib::setLogger(nullptr); }
    // Matches a part of a line, so a case can look for a key or phrase without fixing the whole
    // wording.
    bool saw(const std::string& part) const
    {
        for (const auto& l : gLog)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
};

} // namespace

TEST(ClipCreate, StereoModeAddsTheNamedRightEye)
{
    std::shared_ptr<Clip> mono;
    ASSERT_EQ(Clip::create(metadataFor(videoFormat(1920, 1080), L"take"), mono), 0u);
    // The argument selects the kinds to count. In the companion case below 1 and 2 each count one
    // stream and 3 counts both, while 0 counts none.
    EXPECT_EQ(mono->getStreamCount(3), 1u);
    EXPECT_EQ(mono->getMappedVideoStreamId(1), -1);
    EXPECT_EQ(mono->getFormat().stereoMode, 0);

    ClipFormat f = videoFormat(1920, 1080);
    // Mode 2 in the metadata makes create add a second stream with role 1, named after the first
    // with "_right" appended. The finished clip then reports mode 1, not the 2 it was given.
    f.stereoMode = 2;
    std::shared_ptr<Clip> stereo;
    ASSERT_EQ(Clip::create(metadataFor(f, L"take"), stereo), 0u);
    ASSERT_EQ(stereo->getStreamCount(3), 2u);
    auto right = stereo->getStream(1)->getMetaData();
    EXPECT_EQ(right->getClipName(), L"take_right");
    EXPECT_EQ(right->getStreamRole(), 1u);
    EXPECT_EQ(stereo->getMappedVideoStreamId(0), 0);
    EXPECT_EQ(stereo->getMappedVideoStreamId(1), 1);
    EXPECT_EQ(stereo->getFormat().stereoMode, 1);

    // A second right eye replaces the first at its id.
    int id = -1;
    // The last argument of metadataFor is the role. Role 1 is already taken by stream 1, so the
    // newcomer gets that id and the count stays at 2 instead of growing to 3.
    ASSERT_EQ(stereo->addStream(metadataFor(f, L"other_right", 0, 1), id), 0u);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(stereo->getStreamCount(3), 2u);
    EXPECT_EQ(stereo->getStream(1)->getMetaData()->getClipName(), L"other_right");

    // Out-of-range map indexes, kinds and copies.
    int channel = 77;
    // 77 is a marker: a lookup that finds nothing returns -1 and must leave the channel argument
    // as it was.
    EXPECT_EQ(stereo->getMappedAudioStreamId(16, &channel), -1);
    EXPECT_EQ(channel, 77);
    EXPECT_EQ(stereo->getStreamCount(0), 0u);
    std::shared_ptr<Clip> copy;
    ASSERT_EQ(stereo->createCopy(copy), 0u);
    EXPECT_EQ(copy->getStreamCount(3), 2u);
    EXPECT_TRUE(copy->referencesSameFiles(stereo));
    // A clip without streams cannot be copied; the call answers with error 1.
    EXPECT_EQ(std::make_shared<ClipImp>()->createCopy(copy), 1u);
}

// One row: a clip made from the first format, the stream offered to it, and the result of
// addStream. An expected value of 0 means that the stream joins, 15 that it is refused.
struct FormatCase {
    // Becomes the end of the test's name, so it must be unique within the table and may hold only
    // letters, digits and underscores.
    const char* name;
    ClipFormat clip;
    ClipFormat stream;
    int role;
    Errors::Error expected;
};

class ClipFormatCheck : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ClipFormatCheck, JoinsOrRefuses)
{
    const FormatCase& c = GetParam();
    std::shared_ptr<Clip> clip;
    ASSERT_EQ(Clip::create(metadataFor(c.clip), clip), 0u); // the first stream always joins
    int id = -1;
    // A refused stream must leave nothing behind, so the count below is 1 after an error and 2
    // after success.
    EXPECT_EQ(clip->addStream(metadataFor(c.stream, L"s", 0, c.role), id), c.expected);
    EXPECT_EQ(clip->getStreamCount(3), c.expected == 0 ? 2u : 1u);
}

// The format is taken by value, so a row changes its own copy. The parameter is a plain function
// pointer, which means that the lambdas in the table cannot capture anything.
ClipFormat with(ClipFormat f, void (*change)(ClipFormat&))
{
    change(f);
    return f;
}

// At 720 wide, 480 and 486 lines join in either order. Field values 2 and 3 join each other, but 1
// joins neither 2 nor 0. A 3840 wide picture with image flag 1 joins a 1920 wide clip, since each
// half is 1920 wide. Sound joins at 48000 and not at 44100, unless role 2 skips the check, which
// it does for pictures too. A picture offered to a sound clip is still held to a frame rate:
// 1001/30000 joins, 1/25 does not.
INSTANTIATE_TEST_SUITE_P(
    Table, ClipFormatCheck,
    ::testing::Values(
        FormatCase{"ntsc486joins480", videoFormat(720, 480, 1001, 30000, 2), videoFormat(720, 486, 1001, 30000, 2), 0, 0},
        FormatCase{"ntsc480joins486", videoFormat(720, 486, 1001, 30000, 3), videoFormat(720, 480, 1001, 30000, 3), 0, 0},
        FormatCase{"sizeDiffers", videoFormat(1280, 720), videoFormat(1920, 1080), 0, 15},
        FormatCase{"audio44k", videoFormat(1920, 1080), audioFormat(44100), 0, 15},
        FormatCase{"audio48k", videoFormat(1920, 1080), audioFormat(48000), 0, 0},
        FormatCase{"role2Skips", videoFormat(1920, 1080), audioFormat(44100), 2, 0},
        FormatCase{"role2SkipsPicture", videoFormat(1920, 1080), videoFormat(640, 480, 1, 25), 2, 0},
        FormatCase{"pictureToSoundSameRate", audioFormat(48000), videoFormat(1920, 1080), 0, 0},
        FormatCase{"pictureToSoundOtherRate", audioFormat(48000), videoFormat(1920, 1080, 1, 25), 0, 15},
        FormatCase{"stereoAgainstMono", videoFormat(1920, 1080),
                   with(videoFormat(1920, 1080), [](ClipFormat& f) { f.stereoMode = 1; }), 0, 15},
        FormatCase{"interlacedAgainstProgressive", videoFormat(1920, 1080, 1001, 30000, 2), videoFormat(1920, 1080), 0, 15},
        FormatCase{"upperAgainstLower", videoFormat(1920, 1080, 1001, 30000, 2), videoFormat(1920, 1080, 1001, 30000, 3), 0, 0},
        FormatCase{"progressiveAgainstUnset", videoFormat(1920, 1080, 1001, 30000, 1), videoFormat(1920, 1080, 1001, 30000, 0), 0, 15},
        FormatCase{"imageTypeDiffers", videoFormat(1920, 1080),
                   videoFormat(1920, 1080, 1001, 30000, 1, ImageFormat::YUV10Bit), 0, 15},
        FormatCase{"sideBySideHalves", videoFormat(1920, 1080),
                   with(videoFormat(3840, 1080), [](ClipFormat& f) { f.image.flags = 1; }), 0, 0},
        FormatCase{"rateDiffers", videoFormat(1920, 1080), videoFormat(1920, 1080, 1, 25), 0, 15},
        FormatCase{"sequenceWithoutRateTakesTheClips", videoFormat(1920, 1080),
                   with(videoFormat(1920, 1080, 0, 1), [](ClipFormat& f) { f.container = ClipFormat::DPX; }), 0, 0}),
    [](const ::testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

// The table above is registered as Table/ClipFormatCheck, so this plain TEST can use the bare
// suite name with the default fixture without clashing with it.
TEST(ClipFormatCheck, SequenceWithoutRateStoresTheClipRate)
{
    std::shared_ptr<Clip> clip;
    ASSERT_EQ(Clip::create(metadataFor(videoFormat(1920, 1080)), clip), 0u);
    // A duration of 0 over a scale of 1 means no rate. The table only shows that such a sequence
    // joins; this case shows that the stream then holds the clip's 1001/30000 instead of the zero
    // it came with.
    ClipFormat s = videoFormat(1920, 1080, 0, 1);
    s.container = ClipFormat::DPX;
    int id = -1;
    ASSERT_EQ(clip->addStream(metadataFor(s, L"seq", 0, 0), id), 0u);
    EXPECT_EQ(clip->getStream(id)->getFormat().frameDuration, 1001);
    EXPECT_EQ(clip->getStream(id)->getFormat().frameDurationScale, 30000);
}

// Streams over fake parsers: audio files in ".wav", pictures in ".mxf".
class ClipStreams : public ::testing::Test {
protected:
    // A background open is a media thread of the case's: it has ended before the next case.
    void TearDown() override { EXPECT_TRUE(Vyn::Core::waitForMediaThreads(threadsBefore, mediatest::kDeadline)); }

    // Taken while the fixture is built, before the case can open anything. The cases compare
    // against this number and not against zero, as other media threads may already be alive.
    const int threadsBefore = Vyn::Core::liveMediaThreads();
    // TearDown runs before the members are destroyed, so a background open has ended while its
    // folder and fake parsers still exist. Destruction then goes backwards: the parsers first,
    // this folder last.
    TempDir dir;
    FakeParsers sound{L".wav"};
    FakeParsers picture{L".mxf"};

    // Registers the content under the bare file name, without its folder, and creates a 16 byte
    // file so that the clip finds something on disk. The name must carry the extension that the
    // given parsers handle.
    fs::path file(const std::string& name, FakeParsers& parsers, const FakeSpec& spec)
    {
        parsers.catalogue->set(name, spec);
        const fs::path p = dir.path / name;
        touch(p, 16);
        return p;
    }
    // The length of 100 frames only matters to cases that ask past the end; those pass their own.
    static FakeSpec spec(const ClipFormat& f, long long frames = 100)
    {
        FakeSpec s;
        s.format = f;
        s.frames = frames;
        return s;
    }
};

TEST_F(ClipStreams, NextStreamWalksTheMainStreamFirst)
{
    // Both eyes carry stereo mode 1, because a stereo stream and a mono one refuse each other, as
    // the format table shows.
    ClipFormat eye = videoFormat(1920, 1080);
    eye.stereoMode = 1;
    auto clip = std::make_shared<ClipImp>();
    int id = -1;
    // The streams are added as sound, right eye, left eye and get ids 0, 1 and 2. The main stream
    // thus has the highest id, so a walk in plain id order would be caught.
    ASSERT_EQ(clip->addStream(file("a.wav", sound, spec(audioFormat(48000))), metadataFor({}, L"a", 0, 2), id, nullptr), 0u);
    ASSERT_EQ(clip->addStream(file("r.mxf", picture, spec(eye)), metadataFor({}, L"r", 0, 1), id, nullptr), 0u);
    ASSERT_EQ(clip->addStream(file("l.mxf", picture, spec(eye)), metadataFor({}, L"l", 0, 0), id, nullptr), 0u);
    ASSERT_EQ(clip->getMainStreamId(), 2);
    std::vector<int> walk;
    int current = -1, next = -1;
    // -1 asks for the first stream, and each answer is fed back as the current one. The walk gives
    // 2, the main stream, then the others by rising id, 0 and 1; the call that returns false also
    // resets next to -1.
    while (clip->getNextStreamId(current, next))
        walk.push_back(current = next);
    EXPECT_EQ(walk, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(next, -1);

    // The audio map counts channels and not streams: index 1 is the second channel of stream 0.
    int channel = -1;
    EXPECT_EQ(clip->getMappedAudioStreamId(1, &channel), 0);
    EXPECT_EQ(channel, 1);
    // These counts go by role. The sound stream was added with role 2 and does not show up in the
    // third count.
    int mainCount = 0, rightEye = 0, audio = 0;
    clip->getStreamRoleInfo(mainCount, rightEye, audio);
    EXPECT_EQ(mainCount, 1);
    EXPECT_EQ(rightEye, 1);
    EXPECT_EQ(audio, 0);

    // Swapping the eyes: the left stream becomes the right eye, the right one the main stream.
    clip->swapStreams();
    // Before the swap the left eye was id 2 and the right eye id 1. The ids stay with their
    // streams; only the mapping of the eyes changes.
    EXPECT_EQ(clip->getMappedVideoStreamId(0), 1);
    EXPECT_EQ(clip->getMappedVideoStreamId(1), 2);
}

TEST_F(ClipStreams, CompanionSoundFileBecomesAParentedStream)
{
    // The same table the real DPX and WAV parsers meet in the file tests.
    fs::create_directories(dir.path / "take");
    // The sound lies in a folder named after the movie, not beside it. The catalogue knows it by
    // its bare name, so it is registered here by hand instead of through file().
    const fs::path wav = dir.path / "take" / "take.wav";
    touch(wav, 16);
    sound.catalogue->set("take.wav", spec(audioFormat(48000, 2)));
    FakeSpec movie = spec(videoFormat(1920, 1080), 50);
    // The second companion is never created on disk. It must be passed over without an error,
    // which leaves two streams and not three.
    movie.companions = {wav, dir.path / "take" / "missing.wav"};
    const fs::path main = file("take.mxf", picture, movie);

    auto meta = std::make_shared<MetaDataStore>();
    meta->setDummyResourceId();
    // Read before the clip is made, so the checks below compare with the id that the caller gave
    // and not with one the clip might have set.
    const std::wstring mainId = meta->getResourceId();
    std::shared_ptr<Clip> clip;
    ASSERT_EQ(Clip::create(main, meta, clip), 0u);
    ASSERT_EQ(clip->getStreamCount(3), 2u);
    EXPECT_EQ(clip->getStreamCount(1), 1u);
    EXPECT_EQ(clip->getStreamCount(2), 1u);
    EXPECT_EQ(clip->getMappedVideoStreamId(0), 0);
    // Both channels of the companion map to stream 1. Index 2 has no channel behind it and gives
    // -1.
    for (int k = 0; k < 2; ++k) {
        int channel = -1;
        EXPECT_EQ(clip->getMappedAudioStreamId(unsigned(k), &channel), 1);
        EXPECT_EQ(channel, k);
    }
    EXPECT_EQ(clip->getMappedAudioStreamId(2), -1);
    auto companion = clip->getStream(1)->getMetaData();
    // The companion's id is derived from the movie's by a fixed prefix, and the plain movie id is
    // kept as its parent.
    EXPECT_EQ(companion->getResourceId(), L"1CI" + mainId);
    // The sound takes over the frame duration of the movie. The fallback of 0 makes a missing key
    // fail the check.
    EXPECT_EQ(companion->getValue<unsigned long long>(L"MediaLib:videoFrameDuration", 0), 1001u);
    EXPECT_EQ(companion->values().at(L"MediaLib:parentResourceId"), mainId);
    // at() throws for a missing key, so this also proves that the main stream stores the key, with
    // an empty text for no parent.
    EXPECT_EQ(clip->getStream(0)->getMetaData()->values().at(L"MediaLib:parentResourceId"), L"");
    // The combined format takes its picture part from stream 0 and its sound part from stream 1.
    const ClipFormat f = clip->getFormat();
    EXPECT_EQ(f.image.width, 1920u);
    EXPECT_EQ(f.audio.type, uint32_t(MediaLib::AudioFormat::pcm16bit));
    EXPECT_EQ(f.audio.channels, 2u);
    EXPECT_EQ(f.audio.sampleRate, 48000u);

    // Opened, the companions are not looked for again; copies carry them already.
    clip->openFiles();
    EXPECT_TRUE(clip->isOpened());
    EXPECT_EQ(clip->getStreamCount(3), 2u);
    std::shared_ptr<Clip> copy;
    ASSERT_EQ(clip->createCopy(copy), 0u);
    copy->openFiles();
    EXPECT_EQ(copy->getStreamCount(3), 2u);
    EXPECT_TRUE(copy->isOpened());
}

TEST_F(ClipStreams, OffsetsPassParserErrorsAndMarkOfflineStreams)
{
    std::shared_ptr<Clip> two;
    // No metadata is passed, so the format and the length of 10 frames come from the fake parser.
    ASSERT_EQ(Clip::create(file("v.mxf", picture, spec(videoFormat(1920, 1080), 10)), nullptr, two), 0u);
    int id = -1;
    ASSERT_EQ(two->addStream(file("s.wav", sound, spec(audioFormat(48000))), metadataFor({}, L"s", 0, 2), id, nullptr), 0u);

    ClipOffsetMap map;
    // Only the picture stream answers a video question, so the map has one entry, keyed by stream
    // id 0. The fake places frame n at n * 4096, which puts frame 3 at 12288.
    two->getVideoOffsets(3, map, false);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0].error, 0u);
    EXPECT_EQ(map[0].offsets, (std::vector<long long>{3 * 4096}));
    // Ten frames are numbered 0 to 9, so 10 is the first one past the end. The error from the
    // parser arrives in the entry of its stream.
    two->getVideoOffsets(10, map, true);
    EXPECT_EQ(map[0].error, Errors::BeyondEnd);
    // The time is 48000 units at 48000 per second, one second in. The sound stream has id 1, hence
    // the key.
    two->getAudioOffsets(MediaTimeBase<long long>(48000, 48000), map);
    ASSERT_EQ(map.count(1), 1u);
    EXPECT_EQ(map[1].error, 0u);

    fs::remove(dir.path / "v.mxf");
    two->getVideoOffsets(0, map, false);
    // The audio call before left an entry for stream 1 in this same map. A size of 1 shows that
    // old entries are dropped on each call, so a caller can reuse one map.
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0].error, Errors::Offline);
    // The picture file is gone and the sound file is still there. Without an argument one
    // reachable stream is enough; EveryStream and MainStream both fail, as the missing file
    // belongs to main stream 0. An unknown id such as 7 counts as offline.
    EXPECT_TRUE(imp(two)->isOnline());
    EXPECT_FALSE(imp(two)->isOnline(ClipImp::EveryStream));
    EXPECT_FALSE(imp(two)->isOnline(ClipImp::MainStream));
    EXPECT_FALSE(imp(two)->isOnline(7));

    // A stream without a file behind it has no parser to answer.
    std::shared_ptr<Clip> bare;
    // The metadata names a folder, a clip name and a container that together lead to bare.mxf, and
    // that file exists. The stream is therefore not offline, and frame 0 lies within the length of
    // 10, so the missing parser is what is left to report.
    ASSERT_EQ(Clip::create(metadataFor(videoFormat(1920, 1080), L"bare", 10), bare), 0u);
    auto m = bare->getStream(0)->getMetaData();
    m->setValue<std::wstring>(L"MediaLib:clipPath", MediaLib::pathWide(dir.path));
    m->setValue<unsigned>(L"MediaLib:videoContainer", ClipFormat::MXF);
    touch(dir.path / "bare.mxf");
    bare->getVideoOffsets(0, map, false);
    EXPECT_EQ(map[0].error, Errors::GeneralFailure);
}

// One row: the stream's format, length and frames per group of pictures, then the thresholds
// expected from getPlaybackThreshold(true) and getPlaybackThreshold(false).
struct ThresholdCase {
    const char* name;
    ClipFormat format;
    long long frames;
    unsigned gop;
    unsigned readAhead;
    unsigned start;
};

class ClipThresholds : public ClipStreams, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(ClipThresholds, FollowRateGopAndLength)
{
    const ThresholdCase& c = GetParam();
    FakeSpec s = spec(c.format, c.frames);
    s.gopSamples = c.gop;
    // No image type means a sound file, which needs the ".wav" parsers. This local hides the
    // fixture member of the same name, hence this->sound below.
    const bool sound = c.format.image.type == ImageFormat::NoImage;
    std::shared_ptr<Clip> clip;
    ASSERT_EQ(Clip::create(sound ? file("t.wav", this->sound, s) : file("t.mxf", picture, s), nullptr, clip), 0u);
    EXPECT_EQ(clip->getPlaybackThreshold(true), c.readAhead);
    EXPECT_EQ(clip->getPlaybackThreshold(false), c.start);
}

// The expected numbers fit one pattern. Read-ahead is the whole frames per second plus one: 25
// gives 26, 29.97 gives 30, and no frame duration gives 30 too. A longer group raises it, as 28
// does at 24 frames per second, but a group of 60 stops at 30. The start value is half of that,
// rounded up, so 25 gives 13. Both are limited by the clip's length, which is why ten frames give
// 10 and 10 and not 10 and 5.
INSTANTIATE_TEST_SUITE_P(
    Table, ClipThresholds,
    ::testing::Values(ThresholdCase{"soundOnly", audioFormat(48000), 1000, 1, 30, 15},
                      ThresholdCase{"ntscIntra", videoFormat(1920, 1080), 1000, 1, 30, 15},
                      ThresholdCase{"pal", videoFormat(1920, 1080, 1, 25), 1000, 1, 26, 13},
                      ThresholdCase{"shortClip", videoFormat(1920, 1080), 10, 1, 10, 10},
                      ThresholdCase{"hevcLongGop", videoFormat(1920, 1080, 1, 25, 1, ImageFormat::HEVC), 1000, 60, 30, 15},
                      ThresholdCase{"h264ShortGop", videoFormat(1920, 1080, 1, 24, 1, ImageFormat::H264), 1000, 12, 25, 13},
                      ThresholdCase{"h264GopAboveRate", videoFormat(1920, 1080, 1, 24, 1, ImageFormat::H264), 1000, 28, 28, 14},
                      ThresholdCase{"noFrameDuration", videoFormat(1920, 1080, 0, 1), 1000, 1, 30, 15}),
    [](const ::testing::TestParamInfo<ThresholdCase>& i) { return std::string(i.param.name); });

TEST_F(ClipStreams, BackgroundOpenRunsOnceAndOpenFilesJoinsIt)
{
    std::shared_ptr<Clip> clip;
    ASSERT_EQ(Clip::create(file("o.mxf", picture, spec(videoFormat(1920, 1080))), nullptr, clip), 0u);
    auto& cat = *picture.catalogue;
    // Creating the clip may already have parsed the file, so the opens are counted from here.
    const int created = cat.parseCount();
    // While held, a parse stops inside the fake. That keeps the background open in progress for as
    // long as the checks below need it, with no dependence on timing.
    cat.hold();
    clip->openFilesAsync();
    // Waits until the background thread has reached the held parse. Only then are the thread count
    // and the two state checks certain.
    ASSERT_TRUE(cat.waitHeld(1));
    EXPECT_EQ(Vyn::Core::liveMediaThreads(), threadsBefore + 1);
    EXPECT_TRUE(clip->isAsyncOpenInProgress());
    EXPECT_FALSE(clip->isOpened());
    clip->openFilesAsync(); // no second thread

    // A plain bool is enough: the caller thread writes it, and it is read only after join(), which
    // orders the two accesses.
    bool joined = false;
    // Nothing between here and the join may leave the function early, because destroying a
    // joinable std::thread ends the process. The caller may reach openFiles before or after the
    // release; in both orders it must return with the clip open.
    std::thread caller([&] {
        clip->openFiles();
        joined = clip->isOpened();
    });
    cat.release();
    caller.join();
    EXPECT_TRUE(joined);
    EXPECT_FALSE(clip->isAsyncOpenInProgress());
    // One more parse in total proves that neither the second openFilesAsync nor the joining
    // openFiles opened the file again.
    EXPECT_EQ(cat.parseCount(), created + 1);

    // Once opened, a background open starts nothing.
    clip->openFilesAsync();
    EXPECT_FALSE(clip->isAsyncOpenInProgress());
    // Closing must not be final: the plain open afterwards has to work without a background
    // thread.
    clip->closeFiles(false);
    EXPECT_FALSE(clip->isOpened());
    clip->openFiles();
    EXPECT_TRUE(clip->isOpened());
}

TEST_F(ClipStreams, ClipDroppedDuringItsBackgroundOpenLivesUntilTheOpenEnds)
{
    std::shared_ptr<Clip> clip;
    ASSERT_EQ(Clip::create(file("d.mxf", picture, spec(videoFormat(1920, 1080))), nullptr, clip), 0u);
    // Weak pointers watch the clip and its stream without keeping either alive.
    std::weak_ptr<Clip> seen = clip;
    std::weak_ptr<MediaLib::MediaStream> stream = clip->getStream(0);
    picture.catalogue->hold();
    clip->openFilesAsync();
    ASSERT_TRUE(picture.catalogue->waitHeld(1));
    EXPECT_EQ(Vyn::Core::liveMediaThreads(), threadsBefore + 1);
    // This drops the only owner the case has. The clip still exists because the running open holds
    // a reference, without which it would be working on a destroyed object.
    clip.reset();
    EXPECT_FALSE(seen.expired());
    picture.catalogue->release();
    // The last reference goes away on the background thread at a time of its own, so the case
    // polls. Waiting for the stream too shows that nothing else keeps it alive.
    EXPECT_TRUE(mediatest::waitUntil([&] { return seen.expired() && stream.expired(); }));
}

TEST(ClipDelete, RemovesOnlyTheClipsOwnMedia)
{
    TempDir dir;
    // A movie file beside another recording.
    touch(dir.path / "take.mov", 10);
    touch(dir.path / "other.mov", 10);
    auto movie = std::make_shared<MetaDataStore>();
    // The folder, name and container are read from the path. No parser is involved, so the files
    // can be a few bytes of anything.
    ASSERT_EQ(movie->setFilePath(dir.path / "take.mov"), 0u);
    std::shared_ptr<Clip> clip;
    ASSERT_EQ(Clip::create(movie, clip), 0u);
    clip->deleteFiles();
    EXPECT_FALSE(fs::exists(dir.path / "take.mov"));
    EXPECT_TRUE(fs::exists(dir.path / "other.mov"));

    // A sequence folder holding other files: only the sequence's numbering and its sound go.
    const fs::path seq = dir.path / "seq";
    fs::create_directories(seq);
    // The first frame sets the pattern: prefix f, six digits, ".dpx". f1000000.dpx belongs to it,
    // because frame one million no longer fits six digits. f00001.dpx has too few digits,
    // g000001.dpx another prefix and f000001.tga another extension. seq.wav is the sequence's
    // sound, named after the folder.
    for (const char* n : {"f000001.dpx", "f000002.dpx", "f1000000.dpx", "seq.wav", "notes.txt", "g000001.dpx",
                          "f00001.dpx", "f000001.tga"})
        touch(seq / n, 4);
    auto frames = std::make_shared<MetaDataStore>();
    ASSERT_EQ(frames->setFilePath(seq / "f000001.dpx"), 0u);
    ASSERT_EQ(Clip::create(frames, clip), 0u);
    clip->deleteFiles();
    for (const char* gone : {"f000001.dpx", "f000002.dpx", "f1000000.dpx", "seq.wav"})
        EXPECT_FALSE(fs::exists(seq / gone)) << gone;
    for (const char* kept : {"notes.txt", "g000001.dpx", "f00001.dpx", "f000001.tga"})
        EXPECT_TRUE(fs::exists(seq / kept)) << kept;

    // An emptied sequence folder goes too.
    const fs::path only = dir.path / "only";
    fs::create_directories(only);
    touch(only / "f000001.dpx");
    // The same metadata object is pointed at the new folder, and a new clip is made from it.
    ASSERT_EQ(frames->setFilePath(only / "f000001.dpx"), 0u);
    ASSERT_EQ(Clip::create(frames, clip), 0u);
    clip->deleteFiles();
    // Unlike seq, which still holds other files, this folder is empty once its only frame is gone.
    // The parent folder stays, as the check on other.mov shows.
    EXPECT_FALSE(fs::exists(only));
    EXPECT_TRUE(fs::exists(dir.path / "other.mov"));
}

TEST(ClipDelete, RefusesNamesThatLeaveTheClipFolder)
{
    TempDir dir;
    const fs::path inner = dir.path / "rec";
    fs::create_directories(inner / "sub");
    touch(inner / "keep.mov");
    touch(inner / "sub" / "x.mov");
    touch(dir.path / "outside.mov");
    LogCapture log;
    // Joined to the folder with ".mov" appended, the last two names would reach sub/x.mov and
    // outside.mov, which both exist. The first three name no file of their own, but the folder
    // itself or its parent.
    for (const wchar_t* name : {L"", L".", L"..", L"sub/x", L"../outside"}) {
        // A movie is deleted as one file and a sequence by its folder, so each name is tried on
        // both paths, ten clips in all.
        for (unsigned container : {unsigned(ClipFormat::MOV), unsigned(ClipFormat::DPX)}) {
            auto m = std::make_shared<MetaDataStore>();
            m->setValue<std::wstring>(L"MediaLib:clipPath", MediaLib::pathWide(inner));
            m->setValue<std::wstring>(L"MediaLib:clipName", name);
            m->setValue<unsigned>(L"MediaLib:videoContainer", container);
            std::shared_ptr<Clip> clip;
            ASSERT_EQ(Clip::create(m, clip), 0u);
            clip->deleteFiles();
        }
    }
    EXPECT_TRUE(fs::exists(inner / "keep.mov"));
    EXPECT_TRUE(fs::exists(inner / "sub" / "x.mov"));
    EXPECT_TRUE(fs::exists(dir.path / "outside.mov"));
    // One matching line among the ten attempts is enough here.
    EXPECT_TRUE(log.saw("not deleted"));
}

TEST(ClipTiming, LengthsTimecodesAndNames)
{
    ClipFormat f = videoFormat(1920, 1080, 1, 25);
    // The third argument is the length in frames.
    auto m = metadataFor(f, L"take", 50);
    m->setValue<std::wstring>(L"MediaLib:clipPath", L"/a");
    std::shared_ptr<Clip> clip;
    ASSERT_EQ(Clip::create(m, clip), 0u);
    EXPECT_EQ(clip->getFrameCount(), 50);
    EXPECT_EQ(clip->getLength().value, 50);
    EXPECT_EQ(clip->getLength().timescale, 25);
    // 50 frames at 25 per second are two seconds.
    EXPECT_EQ(clip->getDurationTimeCodeAsTc().ToString(false), "00:00:02:00");
    clip->setInTimeCodeWithTc(Vyn::Util::CTimeCode::FromStr(Vyn::Util::tcfFromFps(25.0, false), "01:00:00:00"));
    EXPECT_EQ(clip->getInTimeCodeAsTc().ToString(false), "01:00:00:00");
    // The out point is the last frame itself, not the one after it: 01:00:00:00 plus 50 frames
    // minus one.
    EXPECT_EQ(clip->getOutTimeCodeAsTc().ToString(false), "01:00:01:24");
    clip->setIsDropFrame(true);
    EXPECT_TRUE(clip->getIsDropFrame());

    // Same name in another folder: the same clip, not the same files.
    auto elsewhere = metadataFor(f, L"take", 50);
    elsewhere->setValue<std::wstring>(L"MediaLib:clipPath", L"/b");
    std::shared_ptr<Clip> other;
    ASSERT_EQ(Clip::create(elsewhere, other), 0u);
    // isSameClip goes by the name, while referencesSameFiles also takes the folder into account.
    EXPECT_TRUE(clip->isSameClip(other));
    EXPECT_FALSE(clip->referencesSameFiles(other));

    // Without a rate or time format the duration has no timecode format.
    std::shared_ptr<Clip> rateless;
    ASSERT_EQ(Clip::create(metadataFor(videoFormat(1920, 1080, 0, 1), L"r", 5), rateless), 0u);
    EXPECT_EQ(rateless->getDurationTimeCodeAsTc().format, Vyn::Util::tcfNone);

    // A clip without streams: default format, zero lengths.
    auto empty = std::make_shared<ClipImp>();
    EXPECT_EQ(empty->getFrameCount(), 0);
    EXPECT_EQ(empty->getLength().value, 0);
    EXPECT_EQ(empty->getMainStreamId(), -1);
    EXPECT_FALSE(empty->getMainStream());
    // An id that does not exist gives a default format instead of an error.
    EXPECT_EQ(empty->getStreamFormat(3).image.type, ImageFormat::NoImage);
    // With no stream left to open, the clip counts as opened.
    EXPECT_TRUE(empty->isOpened());
}

TEST(ClipMetadata, MalformedNumbersAndRolesReadAsDefaults)
{
    LogCapture log;
    auto m = metadataFor(videoFormat(1920, 1080), L"take", 10);
    // These keys normally hold numbers or flags. Writing them as text puts values in the store
    // that cannot be converted.
    m->setValue<std::wstring>(L"MediaLib:streamRole", L"right");
    m->setValue<std::wstring>(L"MediaLib:imageHeight", L"10 80");
    m->setValue<std::wstring>(L"MediaLib:isDropFrame", L"maybe");
    std::shared_ptr<Clip> clip;
    ASSERT_EQ(Clip::create(m, clip), 0u);
    // The unreadable role becomes 0, so the stream still joins and serves as the main stream.
    EXPECT_EQ(clip->getStreamCount(3), 1u);
    EXPECT_EQ(clip->getMainStreamId(), 0);
    EXPECT_EQ(clip->getFormat().image.width, 1920u);
    // The whole text has to be a number: "10 80" gives 0, not 10. The width beside it is read
    // normally, so one bad key does not spoil the rest.
    EXPECT_EQ(clip->getFormat().image.height, 0u);
    EXPECT_FALSE(clip->getIsDropFrame());
    EXPECT_EQ(ClipImp::roleOf(*m), 0);
    EXPECT_TRUE(log.saw("MediaLib:streamRole"));
    EXPECT_TRUE(log.saw("MediaLib:imageHeight"));
}

TEST_F(ClipStreams, MovedFilesAreFoundThroughTheNewFolder)
{
    std::shared_ptr<Clip> clip;
    ASSERT_EQ(Clip::create(file("m.mxf", picture, spec(videoFormat(1920, 1080), 7)), nullptr, clip), 0u);
    clip->openFiles();
    ASSERT_TRUE(clip->isOpened());
    // The files are closed before the rename, so no parser is still reading the old path.
    clip->closeFiles(true);
    fs::create_directories(dir.path / "moved");
    fs::rename(dir.path / "m.mxf", dir.path / "moved" / "m.mxf");
    // The metadata still points at the old folder, and the clip does not search for the file by
    // itself.
    EXPECT_FALSE(clip->isOnline());
    clip->changePath(MediaLib::pathWide(dir.path / "moved"));
    // Online again before any new open: the check follows the changed path.
    EXPECT_TRUE(clip->isOnline());
    EXPECT_EQ(clip->getStream(0)->getParser()->getPath(), dir.path / "moved" / "m.mxf");
    clip->openFiles();
    EXPECT_TRUE(clip->isOpened());
    EXPECT_EQ(clip->getFrameCount(), 7);
}
