// The two movie readers agree on ffmpeg-made movies: for every video sample (and a spread of
// audio samples) the paging reader gives the same file offset, size, decode time, composition
// offset and key-frame answer as the run maps of the sample-table reader; the sector cache,
// the cursors and the iterators on their own.
#include "QTFile.h"
#include "QTMovieReader.h"
#include "QTTestSupport.h"
#include "QTWriterMovies.h"
#include "QTTracks.h"
#include "OutsideTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <system_error>

using VynQTMovie::QTMovieReader;
using VynQTMovie::QTReaderTrack;

namespace {

class Delegate final : public VynQTMovie::QTMovieReaderDelegate {
public:
    QTReaderTrack* resizeTrackArray(QTReaderTrack* tracks, unsigned count) override
    {
        return static_cast<QTReaderTrack*>(std::realloc(tracks, sizeof(QTReaderTrack) * count));
    }
    void releaseTrackArray(QTReaderTrack* tracks) override { std::free(tracks); }
};

template <typename M>
typename M::const_iterator runOf(const M& m, int64_t v)
{
    auto it = m.upper_bound(v);
    return it == m.begin() ? m.end() : std::prev(it);
}

// The decode time of a sample from the duration runs; when the only edit was moved to the
// earliest composition time the runs moved with it, so times are compared from sample 0 on.
int64_t decodeTime(const Vyn::QT::Track& t, int64_t d)
{
    auto run = t.durationMap().begin();
    for (auto it = t.durationMap().begin(); it != t.durationMap().end(); ++it)
        if (it->second->firstSample <= d)
            run = it;
    return run->first + (d - run->second->firstSample) * run->second->duration;
}

int firstOfKind(QTMovieReader& r, uint32_t kind)
{
    for (int i = 0; i < r.getTrackCount(); ++i)
        if (r.track(i).kind == kind)
            return i;
    return -1;
}

void compare(QTMovieReader& r, int index, const Vyn::QT::Track& t, int64_t step)
{
    ASSERT_GE(index, 0);
    ASSERT_EQ((long long)r.getMediaSampleCount(index), t.totalSamples());
    for (int64_t d = 0; d < t.totalSamples(); d += step) {
        SCOPED_TRACE(d);
        const unsigned n = unsigned(d + 1);
        unsigned actual = 0;
        long long offset = 0;
        const unsigned long bytes = r.getMediaSamplesDirectly(index, n, 1, &actual, nullptr, 0, &offset);
        EXPECT_EQ(actual, 1u);
        EXPECT_EQ(offset, t.MediaSampleToFileOffset(d, nullptr));
        auto size = runOf(t.sizeRunMap(), d);
        ASSERT_NE(size, t.sizeRunMap().end());
        EXPECT_EQ(bytes, size->second->size);
        EXPECT_EQ((long long)r.getMediaSampleMediaTime(index, n) - (long long)r.getMediaSampleMediaTime(index, 1),
                  decodeTime(t, d) - decodeTime(t, 0));
        auto comp = runOf(t.compositionMap(), d);
        EXPECT_EQ(r.getMediaSamplePresentationOffset(index, n), comp == t.compositionMap().end() ? 0 : comp->second);
        EXPECT_EQ(r.getMediaSampleKeyframe(index, n) == n, t.GetPrecedingKeyFrame(d) == d);
    }
}

class ReadersAgree : public ::testing::TestWithParam<qttest::Source> {};

TEST_P(ReadersAgree, OnEverySamplePositionSizeAndTime)
{
    const qttest::Made made = GetParam().make();
    ASSERT_TRUE(made) << made.why;
    const QString path = made.path;
    std::unique_ptr<Vyn::QT::Movie> movie(Vyn::QT::Movie::Create(path.toStdString()));
    ASSERT_TRUE(movie);
    Delegate delegate;
    QTMovieReader reader(&delegate);
    reader.openFile(path.toUtf8().constData());
    const Vyn::QT::VideoTrack& v = *movie->videoTracks().front();
    const int vi = firstOfKind(reader, 0);
    compare(reader, vi, v, 1);
    VynQTMovie::TrackVideoInfo info{};
    ASSERT_TRUE(reader.getTrackVideoInfo(vi, &info));
    EXPECT_EQ(info.width, uint32_t(v.width()));
    EXPECT_EQ(info.height, uint32_t(v.height()));
    EXPECT_EQ(info.codec, uint32_t(v.format()));
    // It asks the edit at one second: shorter movies answer 0.
    if (reader.track(vi).duration > reader.getMovieTimeScale() && v.durationMap().begin()->first == 0) {
        EXPECT_EQ(reader.getMediaTimeFirstSample(vi), v.TrackTimeToMediaTime(0, nullptr));
    }
    bool interlaced = false;
    unsigned ordering = 0;
    if (VynQTMovie::GetTrackFieldOrder(reader, vi, &interlaced, &ordering)) {
        EXPECT_EQ(interlaced, v.fieldOrder() == 1 || v.fieldOrder() == 2);
    }
    unsigned long small = 1;
    EXPECT_FALSE(reader.getTrackExtension(vi, VynQTMovie::FCC("fiel"), &small, nullptr));
    if (!movie->audioTracks().empty()) {
        const Vyn::QT::AudioTrack& a = *movie->audioTracks().front();
        const int ai = firstOfKind(reader, 1);
        compare(reader, ai, a, a.constantSampleSize() ? 97 : 1);
        VynQTMovie::TrackAudioInfo audio{};
        ASSERT_TRUE(reader.getTrackAudioInfo(ai, &audio));
        EXPECT_EQ(audio.channels, a.channels());
        EXPECT_EQ(audio.sampleRate, uint32_t(a.rate()));
        if (a.format() != Vyn::QT::Fourcc("mp4a")) {
            EXPECT_EQ(audio.bitsPerSample, a.bitsPerChannel());
            EXPECT_EQ(audio.littleEndian != 0, (a.flags() & Vyn::QT::AudioTrack::BigEndian) == 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Movies, ReadersAgree, ::testing::ValuesIn(qttest::allSources()),
                         [](const ::testing::TestParamInfo<qttest::Source>& info) { return qttest::testName(info.param.name); });

// A movie ffmpeg did not make says what ffmpeg was asked, how it ended and what it wrote.
TEST(MadeByFfmpeg, AMovieNotMadeSaysWhy)
{
    outsidetool::FakeTools fakes;
    ASSERT_TRUE(fakes.add("ffmpeg", "echo \"Unknown encoder 'mjpeg'\" >&2\nexit 3")) << "the stand-in was not written";
    const qttest::Movie movie{"never_made.mov", {"-c:v", "mjpeg"}, {"testsrc2=size=64x48:rate=25:duration=0.2"}};
    const qttest::Made made = qttest::moviePath(movie);
    EXPECT_FALSE(made) << made.path.toStdString();
    EXPECT_NE(made.why.find("ffmpeg -v error -y -f lavfi -i testsrc2=size=64x48:rate=25:duration=0.2 -c:v mjpeg "),
              std::string::npos)
        << made.why;
    EXPECT_NE(made.why.find("never_made.mov exited with status 3: Unknown encoder 'mjpeg'"), std::string::npos)
        << made.why;
}

class ReaderTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.filePath("t.bin");
        std::vector<uint8_t> bytes(70000);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 7 + (i >> 8));
        ASSERT_TRUE(qttest::writeFile(path, bytes));
        file.createReadOnly(path.toUtf8().constData());
        buffer.init(&file, 16);
        S = long(buffer.sectorSize());
    }
    QTemporaryDir dir;
    QString path;
    VynQTMovie::File file;
    VynQTMovie::QTMovieReaderBuffer buffer;
    long S = 0;
};

TEST_F(ReaderTables, TheSectorCacheReadsAcrossSectorsAndEvictsTheLeastRecentlyUsed)
{
    uint8_t out[10];
    EXPECT_EQ(buffer.read(S - 5, out, 10), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out[i], uint8_t((S - 5 + i) * 7 + ((S - 5 + i) >> 8)));
    EXPECT_EQ(buffer.head()->offset, S); // the second sector was used last
    EXPECT_EQ(buffer.head()->next->offset, 0);
    EXPECT_EQ(buffer.read(70000, out, 10), 0u);
    EXPECT_EQ(buffer.read(69995, out, 10), 5u);
    uint8_t one;
    buffer.read(0, &one, 1); // touch sector 0 again
    EXPECT_EQ(buffer.head()->offset, 0);
    EXPECT_THROW(buffer.read(0, nullptr, 1), std::invalid_argument);
}

TEST_F(ReaderTables, CursorsWalkTheirTables)
{
    qttest::Bytes t;
    t.u32(3).u32(1001).u32(2).u32(2002);                    // stts at 0
    t.u32(1).u32(4).u32(1).u32(3).u32(2).u32(1);            // stsc at 16
    t.u32(1).u32(31).u32(61);                               // stss at 40
    QString p = dir.filePath("tables.bin");
    ASSERT_TRUE(qttest::writeFile(p, t.b));
    VynQTMovie::File f;
    f.createReadOnly(p.toUtf8().constData());
    VynQTMovie::QTMovieReaderBuffer b;
    b.init(&f, 16);
    VynQTMovie::TimeToSampleTable stts{};
    stts.init(&b, 0, 2);
    EXPECT_EQ(stts.getSampleNumber(3003), 4u);
    EXPECT_EQ(stts.getSampleCount(), 5u);
    EXPECT_EQ(stts.getTotalTime(), 7007u);
    EXPECT_EQ(stts.getSampleTime(5), 5005u);
    EXPECT_EQ(stts.getSampleDurationRange(2, 3), 1001u * 2 + 2002u);
    VynQTMovie::SampleToChunkTable stsc{};
    stsc.init(&b, 16, 2);
    unsigned index = 9, per = 0;
    EXPECT_EQ(stsc.getChunk(9, 1, &index, &per), 3u);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(stsc.getChunk(11, 1, &index, &per), 4u);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(stsc.getChunk(2, 1, &index, &per), 1u);
    EXPECT_THROW(stsc.getChunk(2, 2, &index, &per), std::invalid_argument);
    VynQTMovie::SyncSamplesTable stss{};
    stss.init(&b, 40, 3);
    EXPECT_EQ(stss.getKeyframe(45), 31u);
    EXPECT_EQ(stss.getKeyframe(61), 61u);
    EXPECT_EQ(stss.getKeyframe(2), 1u);
    VynQTMovie::LinearTable lt{};
    lt.init(&b, 40, 3);
    EXPECT_THROW(lt.getEntry(0), std::invalid_argument);
    EXPECT_EQ(lt.getEntry(3), 61u);
    VynQTMovie::SyncSamplesTable none{};
    EXPECT_THROW(none.init(&b, 40, 0), std::invalid_argument);
}

TEST_F(ReaderTables, BrokenMoviesThrowTheirTexts)
{
    struct Case {
        const char* name;
        qttest::Bytes movie;
        const char* text;
    };
    qttest::Bytes mvhd;
    mvhd.u32(0).u32(0).u32(0).u32(600).u32(0).zeros(80);
    std::vector<Case> cases = {
        {"no mvhd", qttest::atom("moov", {qttest::atom("free", qttest::Bytes())}), "No mvhd atom found, corrupt file?"},
        {"two mvhd", qttest::atom("moov", {qttest::atom("mvhd", mvhd), qttest::atom("mvhd", mvhd)}),
         "Only support one mvhd atom, corrupt file?"},
        {"short mvhd", qttest::atom("moov", {qttest::atom("mvhd", qttest::Bytes().zeros(20))}),
         "Failed reading mvhd atom, corrupt file?"},
        {"meta without keys", qttest::atom("moov", {qttest::atom("mvhd", mvhd), qttest::atom("meta", {qttest::atom("ilst", qttest::Bytes())})}),
         "Missing 'keys' child atom, file corrupt?"},
        {"short tref", qttest::atom("moov", {qttest::atom("mvhd", mvhd), qttest::atom("trak", {qttest::atom("tref", qttest::Bytes().zeros(4))})}),
         "Incomplete atom, corrupt file?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = dir.filePath("broken.mov");
        ASSERT_TRUE(qttest::writeFile(p, c.movie.b));
        Delegate delegate;
        QTMovieReader reader(&delegate);
        try {
            reader.openFile(p.toUtf8().constData());
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
    Delegate delegate;
    QTMovieReader reader(&delegate);
    EXPECT_THROW(reader.openFile(dir.filePath("missing.mov").toUtf8().constData()), std::system_error);
}

} // namespace
