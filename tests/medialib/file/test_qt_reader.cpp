// The QuickTime sample-table reader on hand-built movies: run maps (durations, chunk and size
// runs, composition offsets and the edit shift, key frames), movie metadata, data references,
// and broken files (short, looping, zero-sized and oversized atoms, huge counts, tables that
// disagree, zero durations, short movie reads), each with its error number.
#include "QTFile.h"
#include "QTTestSupport.h"
#include "QTTracks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <array>
#include <functional>
#include <memory>

using qttest::atom;
using qttest::Bytes;
using Vyn::QT::Movie;

namespace {

// Describes one track's tables, with defaults that form a valid movie: four samples of 10 bytes
// and duration 1, all in one chunk. The sample count appears in stts, stszCount, sizes and stsc,
// so a test that changes it for a valid movie must change all four. The broken cases change fewer
// on purpose.
struct Spec {
    // Pairs of sample count and duration in media time units.
    std::vector<std::pair<int32_t, int32_t>> stts{{4, 1}};
    // Pairs of sample count and composition offset. When empty, no ctts atom is written.
    std::vector<std::pair<int32_t, int32_t>> ctts;
    // Sample numbers count from 1, as in the file, while the reader's methods count from 0.
    std::vector<uint32_t> stss;
    // Kept apart from the list because a missing table makes every sample a key frame, which is
    // not the same as a table without entries.
    bool withStss = false;
    std::vector<uint32_t> sizes{10, 10, 10, 10}; // empty: constant size
    uint32_t constantSize = 0;
    // Written as it stands and not derived from sizes, so a test can make the count disagree with
    // the list.
    uint32_t stszCount = 4;
    // First chunk, samples per chunk and sample description number. Chunks and descriptions count
    // from 1.
    std::vector<std::array<uint32_t, 3>> stsc{{{1, 4, 1}}};
    std::vector<uint32_t> chunks{64};
    std::vector<std::array<int32_t, 3>> edits; // segment, media time, rate
    const char* handler = "vide";
    const char* format = "avc1";
    uint32_t mediaScale = 25;
    // Edit segments are in this scale and media times in mediaScale. At 600 and 25, one frame is
    // 24 movie units.
    uint32_t movieScale = 600;
    Bytes meta;
    Bytes extensions; // behind the 86-byte video sample entry
    std::function<void(Bytes&)> editStbl;
};

// Starts an atom body with the zero word that holds version and flags, then appends the given
// words.
Bytes full(std::initializer_list<uint32_t> words)
{
    Bytes b;
    b.u32(0);
    for (uint32_t w : words)
        b.u32(w);
    return b;
}

// Builds the trak atom from the inside out, since an atom's size is known only once its body is
// complete.
Bytes track(const Spec& s)
{
    Bytes entry;
    // The fields written here add up to 86 bytes, and the declared size must cover them and the
    // extensions. If a field is added or removed, the 86 has to change too, or the reader would
    // look for the extensions in the wrong place.
    entry.u32(uint32_t(86 + s.extensions.b.size())).fcc(s.format).zeros(6).u16(1).zeros(16).u16(320).u16(240).zeros(12).u16(1).zeros(32).u16(24).u16(0xFFFF);
    entry.add(s.extensions);
    Bytes stsd = full({1});
    stsd.add(entry);
    Bytes stts = full({uint32_t(s.stts.size())});
    for (auto& e : s.stts)
        stts.u32(uint32_t(e.first)).u32(uint32_t(e.second));
    Bytes stsc = full({uint32_t(s.stsc.size())});
    for (auto& e : s.stsc)
        stsc.u32(e[0]).u32(e[1]).u32(e[2]);
    Bytes stsz = full({s.constantSize, s.stszCount});
    for (uint32_t v : s.sizes)
        stsz.u32(v);
    Bytes stco = full({uint32_t(s.chunks.size())});
    for (uint32_t c : s.chunks)
        stco.u32(c);
    Bytes stbl = atom("stsd", stsd).add(atom("stts", stts)).add(atom("stsc", stsc)).add(atom("stsz", stsz)).add(atom("stco", stco));
    if (!s.ctts.empty()) {
        Bytes c = full({uint32_t(s.ctts.size())});
        for (auto& e : s.ctts)
            c.u32(uint32_t(e.first)).u32(uint32_t(e.second));
        stbl.add(atom("ctts", c));
    }
    if (s.withStss) {
        Bytes k = full({uint32_t(s.stss.size())});
        for (uint32_t v : s.stss)
            k.u32(v);
        stbl.add(atom("stss", k));
    }
    if (s.editStbl)
        s.editStbl(stbl);
    Bytes hdlr;
    hdlr.u32(0).fcc("mhlr").fcc(s.handler).zeros(13);
    Bytes mdhd = full({0, 0, s.mediaScale, 100});
    mdhd.u32(0);
    Bytes mdia = atom("mdhd", mdhd).add(atom("hdlr", hdlr)).add(atom("minf", {atom("stbl", stbl)}));
    // Six words and 60 zero bytes make the 84-byte body of a version 0 track header. The third
    // word after the flags is the track ID, 1.
    Bytes tkhd = full({0, 0, 1, 0, 2400});
    tkhd.zeros(60);
    Bytes trak = atom("tkhd", tkhd);
    // Without edits no edts atom is written at all, which is the case where the reader has to
    // provide an edit itself.
    if (!s.edits.empty()) {
        Bytes elst = full({uint32_t(s.edits.size())});
        for (auto& e : s.edits)
            elst.u32(uint32_t(e[0])).u32(uint32_t(e[1])).u32(uint32_t(e[2]));
        trak.add(atom("edts", {atom("elst", elst)}));
    }
    trak.add(atom("mdia", mdia));
    return atom("trak", trak);
}

Bytes moov(const Spec& s, bool withTrack = true)
{
    // Five words and 80 zero bytes make the 100-byte body of a version 0 movie header.
    Bytes mvhd = full({0, 0, s.movieScale, 2400});
    mvhd.zeros(80);
    Bytes m = atom("mvhd", mvhd);
    if (withTrack)
        m.add(track(s));
    m.add(s.meta);
    return atom("moov", m);
}

// mdat of 64 bytes (data from offset 8..) then the movie.
std::vector<uint8_t> file(const Bytes& movie)
{
    Bytes f;
    // 8 header bytes and 56 zeros give the declared 64, so the movie atom starts at offset 64 and
    // the reader has to step over mdat to reach it.
    f.u32(64).fcc("mdat").zeros(56).add(movie);
    return f.b;
}

class QTReader : public ::testing::Test {
protected:
    // Writes the bytes to a file in the test's own temporary directory and opens it. A null result
    // is not a failure here, since some tests want it.
    std::unique_ptr<Movie> open(const std::vector<uint8_t>& bytes, int& error, const char* name = "m.mov")
    {
        path = dir.filePath(name);
        EXPECT_TRUE(qttest::writeFile(path, bytes));
        // Preset so that a number left from an earlier call can't be taken for the result of this
        // one.
        error = -1;
        return std::unique_ptr<Movie>(Movie::Create(path.toStdString(), &error));
    }
    // Callers must have asserted that the movie opened, because the EXPECT calls do not stop the
    // function before the dereference. An ASSERT can't be used in a function that returns a value.
    // The reference is good for as long as the movie lives.
    const Vyn::QT::VideoTrack& video(const std::unique_ptr<Movie>& m)
    {
        EXPECT_TRUE(m);
        EXPECT_EQ(m->videoTracks().size(), 1u);
        return *m->videoTracks().front();
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(QTReader, BrokenFilesGiveTheirErrorNumbers)
{
    Spec good;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int error;
    };
    std::vector<Case> cases;
    // Seven bytes can't hold an 8-byte atom header, so the search ends as if there were no movie.
    cases.push_back({"seven bytes", {0, 0, 0, 7, 'm', 'o', 'o'}, ENOENT});
    // A size below the 8 bytes of the header would not carry the search past the atom. This has
    // its own error number, unlike a missing movie.
    cases.push_back({"top atom of size 4", {0, 0, 0, 4, 'f', 'r', 'e', 'e', 0, 0, 0, 0, 0, 0, 0, 0}, EPERM});
    {
        Bytes b;
        // Two sound atoms fill the file exactly, so the search reaches the end without an error in
        // the structure.
        b.u32(16).fcc("free").zeros(8).u32(16).fcc("skip").zeros(8);
        cases.push_back({"no moov before the end", b.b, ENOENT});
    }
    {
        Bytes b;
        b.u32(uint32_t(Movie::kMaxMovieAtom + 1)).fcc("moov").zeros(8);
        cases.push_back({"moov one byte over the cap", b.b, EINVAL});
        Bytes c;
        // Declares 4000 bytes where the file has 108.
        c.u32(4000).fcc("moov").zeros(100);
        cases.push_back({"moov read comes up short", c.b, EINVAL});
    }
    {
        std::vector<uint8_t> f = file(moov(good));
        f.resize(f.size() - 10);
        cases.push_back({"truncated file", f, EINVAL});
    }
    // Applies one change to a fresh default Spec, so each case differs from a valid movie just by
    // what its lambda sets.
    auto variant = [&](const char* name, std::function<void(Spec&)> change, int error) {
        Spec s;
        change(s);
        cases.push_back({name, file(moov(s)), error});
    };
    variant("zero durations", [](Spec& s) { s.stts = {{4, 0}}; }, EINVAL);
    variant("no time-to-sample entries", [](Spec& s) { s.stts = {}; }, EINVAL);
    variant("huge time-to-sample count", [](Spec& s) { s.stts = {{0x7FFFFFFF, 1}}; }, EINVAL);
    // At 4 bytes an entry, 0x40000000 entries take 2^32 bytes, which is 0 in 32-bit arithmetic, so
    // a size check done in 32 bits would let this through. The stts count is raised as well so
    // that the two tables agree.
    variant("stsz count past its atom", [](Spec& s) { s.stszCount = 0x40000000; s.stts = {{0x40000000, 1}}; }, EINVAL);
    variant("chunks claim more samples than stsz lists", [](Spec& s) { s.stsc = {{{1, 9, 1}}}; }, EINVAL);
    // stts and stsz agree on 8 samples here, but the single chunk holds 4, so the clash shows up
    // just against the chunk table.
    variant("stts counts more samples than the chunks hold", [](Spec& s) { s.stts = {{8, 1}}; s.sizes = {10, 10, 10, 10, 10, 10, 10, 10}; s.stszCount = 8; }, EINVAL);
    variant("chunk offset of 0", [](Spec& s) { s.chunks = {0}; }, EINVAL);
    variant("sample size of 0", [](Spec& s) { s.sizes = {10, 0, 10, 10}; }, EINVAL);
    // Chunks are numbered from 1, so a run that starts at chunk 0 is not valid.
    variant("first chunk 0 in stsc", [](Spec& s) { s.stsc = {{{0, 4, 1}}}; }, EINVAL);
    variant("media time scale 0", [](Spec& s) { s.mediaScale = 0; }, EINVAL);
    {
        // A track whose only child has size 0: the search ends, the track has no media.
        Bytes mvhd = full({0, 0, 600, 2400});
        mvhd.zeros(80);
        Bytes trak;
        trak.u32(16).fcc("trak").u32(0).fcc("mdia");
        cases.push_back({"child atom of size 0", file(atom("moov", {atom("mvhd", mvhd), trak})), EINVAL});
        Bytes over;
        // The trak is 24 bytes, 8 of header and 16 of child, yet the child claims 4000.
        over.u32(24).fcc("trak").u32(4000).fcc("mdia").zeros(8);
        cases.push_back({"child atom past its parent", file(atom("moov", {atom("mvhd", mvhd), over})), EINVAL});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int error = 0;
        auto m = open(c.bytes, error);
        EXPECT_FALSE(m);
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(QTReader, MoovBehindALargeMdatWith64BitSizeIsFound)
{
    Spec s;
    s.chunks = {24};
    Bytes f;
    // A 32-bit size of 1 says that the real size follows the type as 64 bits. The header is then
    // 16 bytes, and with 48 zeros the atom has the declared 64.
    f.u32(1).fcc("mdat").u64(64).zeros(48).add(moov(s));
    int error = 0;
    auto m = open(f.b, error);
    ASSERT_TRUE(m) << error;
    // The chunk starts at 24 and two samples of 10 bytes come first, so sample 2 is at 24 + 20 =
    // 44.
    EXPECT_EQ(video(m).GetSampleOffset(2), 44);
    EXPECT_EQ(video(m).GetSampleSize(3), 10u);
}

TEST_F(QTReader, DominantDurationAndItsTies)
{
    // In the first list 1001 covers 200 of 201 samples, in two separate runs. In the second, 1000
    // and 1001 cover ten each, and the tie must go to 1000, which is both the first and the
    // shorter.
    for (auto [stts, expected] : std::vector<std::pair<std::vector<std::pair<int32_t, int32_t>>, int64_t>>{
             {{{100, 1001}, {1, 2002}, {100, 1001}}, 1001}, {{{10, 1000}, {10, 1001}}, 1000}}) {
        Spec s;
        int64_t total = 0;
        for (auto& e : stts)
            total += e.first;
        s.stts = stts;
        // The sizes, the stsz count and the chunk all follow the total, or the reader would reject
        // the movie.
        s.sizes.assign(size_t(total), 8);
        s.stszCount = uint32_t(total);
        s.stsc = {{{1, uint32_t(total), 1}}};
        int error = 0;
        auto m = open(file(moov(s)), error);
        ASSERT_TRUE(m) << error;
        EXPECT_EQ(video(m).dominantDuration(), expected);
        EXPECT_EQ(video(m).totalSamples(), total);
        // All samples are 8 bytes, so they must collapse into one size run however many duration
        // runs there are.
        EXPECT_EQ(video(m).sizeRunMap().size(), 1u);
    }
}

TEST_F(QTReader, CompositionOffsetsShiftTheOnlyEdit)
{
    Spec s;
    // With durations of 1, the decode times 0, 1, 2, 3 plus the offsets 1, 3, 0, 0 give the
    // display times 1, 4, 2, 3.
    s.ctts = {{1, 1}, {1, 3}, {2, 0}};
    int error = 0;
    auto m = open(file(moov(s)), error);
    ASSERT_TRUE(m) << error;
    const auto& v = video(m);
    // No edit list was written, so this is the edit the reader supplies. It must begin at 1, where
    // the first picture is shown, or the track would open with a gap.
    EXPECT_EQ(v.editMap().at(0)->mediaTime, 1);
    // Samples in display order: times 1, 2, 3 and 4 belong to samples 0, 2, 3 and 1.
    const int64_t expected[] = {0, 2, 3, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(v.TrackSampleToMediaSample(i), expected[i]) << i;
    EXPECT_EQ(v.DecodeSampleToDisplaySample(1), 4);
    EXPECT_EQ(v.DisplaySampleToDecodeSample(4), 1);
    // No sample is displayed at time 0, which gives -1.
    EXPECT_EQ(v.DisplaySampleToDecodeSample(0), -1);
}

TEST_F(QTReader, ChunkRunsAndContiguousCounts)
{
    Spec s;
    s.sizes = {10, 10, 20, 20, 20, 10};
    s.stszCount = 6;
    s.stts = {{6, 1}};
    s.stsc = {{{1, 2, 1}}};
    // Chunk one holds 10 + 10 bytes from 8 and ends at 28, where chunk two begins. Chunk two ends
    // at 68, so the third, at 100, starts a new run. That makes two runs from three chunks.
    s.chunks = {8, 28, 100}; // the first two chunks follow each other
    int error = 0;
    auto m = open(file(moov(s)), error);
    ASSERT_TRUE(m) << error;
    const auto& v = video(m);
    EXPECT_EQ(v.chunkRunMap().size(), 2u);
    const int64_t offsets[] = {8, 18, 28, 48, 100, 120};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(v.GetSampleOffset(i), offsets[i]) << i;
    // Counts the samples that can be read in one go, the given one included: 1, 2 and 3 lie
    // together up to byte 68, and 4 and 5 form the last chunk.
    EXPECT_EQ(v.TrackSampleToContiguousSampleCount(1), 3);
    EXPECT_EQ(v.TrackSampleToContiguousSampleCount(4), 2);
    EXPECT_EQ(v.largestSampleSize(), 20u);
}

TEST_F(QTReader, KeyFramesAndEmptyEdits)
{
    Spec s;
    s.stts = {{90, 1}};
    s.sizes.assign(90, 4);
    s.stszCount = 90;
    s.stsc = {{{1, 90, 1}}};
    s.withStss = true;
    // These are samples 0, 30 and 60 when counted from 0, as the expectations below do.
    s.stss = {1, 31, 61};
    s.edits = {{240, -1, 0x10000}, {3600, 0, 0x10000}}; // 10 frames empty, then the media
    int error = 0;
    auto m = open(file(moov(s)), error);
    ASSERT_TRUE(m) << error;
    const auto& v = video(m);
    EXPECT_EQ(v.GetPrecedingKeyFrame(45), 30);
    EXPECT_EQ(v.GetNextKeyFrame(45), 60);
    EXPECT_EQ(v.GetNextKeyFrame(60), -1);
    // Starts at a value no answer here uses, so the check for 0 shows that the method writes it
    // inside an empty edit too.
    int64_t remaining = 7;
    EXPECT_EQ(v.TrackTimeToMediaTime(5, &remaining), -1);
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(v.TrackTimeToMediaTime(10, &remaining), 0);
    // The second edit lasts 3600 / 600 = 6 seconds, or 150 frames at 25. The remaining time
    // follows the edit and is not cut to the 90 samples of the media.
    EXPECT_EQ(remaining, 150);
    EXPECT_EQ(v.TrackSampleToMediaSample(3), -1);
    // Ten empty frames come first, so track sample 12 is media sample 2.
    EXPECT_EQ(v.TrackSampleToMediaSample(12), 2);
    EXPECT_EQ(v.trackDuration(), 160);

    Spec intra; // without a sync-sample table every sample is a key frame
    // Needs a file name of its own because the first movie is still open.
    auto n = open(file(moov(intra)), error, "intra.mov");
    ASSERT_TRUE(n) << error;
    EXPECT_TRUE(video(n).KeyFramesKnown());
    // The preceding key frame may be the sample itself, while the next one must lie after it, so
    // the last sample has none.
    EXPECT_EQ(video(n).GetPrecedingKeyFrame(2), 2);
    EXPECT_EQ(video(n).GetNextKeyFrame(2), 3);
    EXPECT_EQ(video(n).GetNextKeyFrame(3), -1);
}

TEST_F(QTReader, MovieMetadataKeepsTheProductionKeys)
{
    // One entry of the keys atom: its size including the 8 bytes of header, the namespace, then
    // the name without a terminator.
    auto key = [](const char* ns, const std::string& name) {
        Bytes k;
        k.u32(uint32_t(8 + name.size())).fcc(ns);
        for (char c : name)
            k.u8(uint8_t(c));
        return k;
    };
    Bytes keys = full({4});
    keys.add(key("mdta", "com.apple.proapps.reel")).add(key("mdta", "com.apple.proapps.isGood"));
    keys.add(key("udta", "com.apple.proapps.scene")).add(key("mdta", "com.apple.proapps.shot"));
    // One ilst item. Where an atom has its type, an item has the number of its key, counted from 1
    // in the order of the keys atom.
    auto item = [](uint32_t index, const Bytes& value) {
        Bytes data;
        data.u32(1).u32(0).add(value);
        Bytes i;
        i.add(atom("data", data));
        Bytes out;
        out.u32(uint32_t(8 + i.b.size())).u32(index).add(i);
        return out;
    };
    Bytes reel;
    reel.u8('R').u8(0xE9).u8('1');
    Bytes good;
    good.u32(0);
    // Item 3 has a valid value, but its key is in the "udta" namespace, so it must not show up in
    // the metadata.
    Bytes ilst = item(1, reel).add(item(2, good)).add(item(3, reel));
    Bytes shortItem;
    shortItem.u32(8 + 12).u32(4).u32(12).fcc("data").u32(1); // 'data' below its 16-byte header
    ilst.add(shortItem);
    Spec s;
    s.meta = atom("meta", {atom("hdlr", full({0})), atom("keys", keys), atom("ilst", ilst)});
    int error = 0;
    auto m = open(file(moov(s)), error);
    ASSERT_TRUE(m) << error;
    const auto& md = m->metadata();
    // Two of the four items remain: the one with the foreign namespace and the one with the short
    // 'data' atom are dropped, and neither makes the movie fail to open.
    EXPECT_EQ(md.size(), 2u);
    // Each byte becomes one wide character by way of int8_t, so 0xE9 is expected sign-extended, as
    // -23.
    EXPECT_EQ(md.at("com.apple.proapps.reel"), std::wstring({L'R', wchar_t(int8_t(0xE9)), L'1'}));
    // isGood is stored as a number, and its four zero bytes come out as the word FALSE.
    EXPECT_EQ(md.at("com.apple.proapps.isGood"), L"FALSE");
}

TEST_F(QTReader, VideoExtensionsGiveColourFieldsAspectAndHdr)
{
    struct Case {
        const char* name;
        Bytes ext;
        const char* format;
        std::array<uint32_t, 3> colour;
        uint32_t fieldOrder, storedFirst;
    };
    auto colr = [](const char* kind, uint16_t p, uint16_t t, uint16_t m) {
        Bytes b;
        b.fcc(kind).u16(p).u16(t).u16(m);
        return atom("colr", b);
    };
    auto fiel = [](uint8_t count, uint8_t detail) {
        Bytes b;
        b.u8(count).u8(detail);
        return atom("fiel", b);
    };
    // The expected colour is primaries, transfer and matrix. Without a colr atom all three are 2,
    // and without a fiel atom both field values are 3, except for v210, which gets 0. In the
    // clamped case just the primaries, 22, are replaced, and the two valid values stay.
    std::vector<Case> cases = {
        {"nclx kept", colr("nclx", 9, 16, 9), "hvc1", {9, 16, 9}, 3, 3},
        {"prof unknown", colr("prof", 9, 16, 9), "hvc1", {13, 19, 11}, 3, 3},
        {"nclc clamped", colr("nclc", 22, 1, 1), "apch", {13, 1, 1}, 3, 3},
        {"bottom first, top stored", fiel(2, 9), "apch", {2, 2, 2}, 2, 1},
        {"top first, bottom stored", fiel(2, 14), "apch", {2, 2, 2}, 1, 2},
        {"one field", fiel(1, 0), "apch", {2, 2, 2}, 0, 0},
        {"v210 at 25 defaults", Bytes(), "v210", {2, 2, 2}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spec s;
        s.format = c.format;
        s.extensions = c.ext;
        int error = 0;
        auto m = open(file(moov(s)), error);
        ASSERT_TRUE(m) << error;
        const auto& v = video(m);
        EXPECT_EQ(v.primaries(), c.colour[0]);
        EXPECT_EQ(v.transfer(), c.colour[1]);
        EXPECT_EQ(v.matrix(), c.colour[2]);
        EXPECT_EQ(v.fieldOrder(), c.fieldOrder);
        EXPECT_EQ(v.storedFirstField(), c.storedFirst);
    }
    Spec hdr;
    hdr.format = "hvc1";
    Bytes clli, mdcv, pasp, hvcc, avcc;
    clli.u16(1200).u16(300);
    // Chromaticities in the order the atom stores them, green, blue, red and white point, each as
    // x then y.
    for (uint16_t x : {13250, 34500, 7500, 3000, 34000, 16000, 15635, 16450})
        mdcv.u16(x);
    // Luminances are in units of 0.0001 cd/m2, so these are 4000 and 0.005.
    mdcv.u32(40000000).u32(50);
    pasp.u32(4).u32(3);
    hvcc.u8(1).u8(2).u8(3);
    avcc.u8(9);
    // avcC stands before hvcC so that a reader which took the first decoder record it met would
    // return the wrong one.
    hdr.extensions.add(atom("clli", clli)).add(atom("mdcv", mdcv)).add(atom("pasp", pasp)).add(atom("avcC", avcc)).add(atom("hvcC", hvcc));
    hdr.extensions.u32(0).fcc("free"); // the walk ends at a size of 0
    int error = 0;
    auto m = open(file(moov(hdr)), error);
    ASSERT_TRUE(m) << error;
    const auto& v = video(m);
    EXPECT_EQ(v.maxCLL(), 1200);
    EXPECT_EQ(v.maxFALL(), 300);
    EXPECT_EQ(v.colourVolume().greenX, 13250);
    EXPECT_EQ(v.colourVolume().whitePointY, 16450);
    EXPECT_EQ(v.colourVolume().maxLuminance, 40000000u);
    EXPECT_EQ(v.colourVolume().minLuminance, 50u);
    EXPECT_EQ(v.pixelAspectH(), 4u);
    EXPECT_EQ(v.pixelAspectV(), 3u);
    char* config = nullptr;
    long length = 0;
    ASSERT_TRUE(v.GetDecoderDesc(&config, &length)); // the avcC of an hvc1 entry is ignored
    // The record is the atom's body alone, without its 8 bytes of size and type.
    EXPECT_EQ(std::string(config, size_t(length)), std::string("\x01\x02\x03"));
    uint32_t code = 0;
    std::memcpy(&code, v.description().data() + 4, 4);
    EXPECT_EQ(code, Vyn::QT::Fourcc("hvc1")); // host order
}

TEST_F(QTReader, OtherTrackTypesAreSkipped)
{
    Spec text;
    // Only the handler differs from a video track. The sample entry keeps its video layout, so the
    // handler type has to be what makes the reader skip this track.
    text.handler = "text";
    Spec s;
    Bytes mvhd = full({0, 0, 600, 2400});
    mvhd.zeros(80);
    int error = 0;
    // The text track comes first, so the reader must go on past a track it doesn't want.
    auto m = open(file(atom("moov", {atom("mvhd", mvhd), track(text), track(s)})), error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->videoTracks().size(), 1u);
    // This movie was opened for reading, and setting a timecode on it must be refused with an
    // error number.
    EXPECT_EQ(m->SetTimecode(0, 0, 0, 0, false, 0, 0), ENOTSUP);
}

} // namespace
