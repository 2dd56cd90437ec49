// The movie header tree, the movie writer's file layout and its sample tables, read back from
// the bytes they produce.
#include "OutsideTool.h"
#include "QTMovieHeader.h"
#include "QTMovieWriter.h"
#include "QTSampleDescriptions.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

using namespace VynQTMovie;

namespace {

// Keeps header buffers on the heap and logs the context of each sample handed back, in call order,
// so a test can look up which samples were released.
class HeapDelegate : public QTMovieWriterDelegate {
public:
    void* allocateHeaderBuffer(size_t size, size_t* actual) override
    {
        *actual = size;
        return std::malloc(size);
    }
    void reallocateHeaderBuffer(size_t n, void*& b, size_t& cap) override
    {
        // realloc may move the block, so b is passed by reference and replaced; the old pointer
        // must not be used afterwards.
        b = std::realloc(b, n);
        cap = n;
    }
    void freeHeaderBuffer(void* b) override { std::free(b); }
    void mediaSampleReleased(unsigned long context, TrackRecord*) override { released.push_back(context); }
    std::vector<unsigned long> released;
};

// Gives an atom a heap buffer of its own. Atoms inserted without an allocator share the header's
// bytes, so passing this one decides which of the two ways a test exercises.
class SmallAllocator : public QTAtomAllocator {
public:
    void* allocateAtomBuffer(QTAtomRecord*, size_t size, size_t* actual) override
    {
        *actual = size;
        return std::malloc(size);
    }
    void reallocateAtomBuffer(QTAtomRecord*, size_t n, void*& b, size_t& cap) override
    {
        b = std::realloc(b, n);
        cap = n;
    }
    void freeAtomBuffer(QTAtomRecord*, void* b) override { std::free(b); }
};

class HeaderDelegate : public QTMovieHeaderDelegate {
public:
    void* allocateHeaderBuffer(size_t size, size_t* actual) override
    {
        *actual = size;
        return std::malloc(size);
    }
    void reallocateHeaderBuffer(size_t n, void*& b, size_t& cap) override
    {
        b = std::realloc(b, n);
        cap = n;
    }
    void freeHeaderBuffer(void* b) override { std::free(b); }
};

// Runs ffprobe whatever the arguments, with a deadline of 60 seconds.
std::string runToolSimple(const QStringList& args)
{
    return outsidetool::output("ffprobe", args, outsidetool::within(60000)).toStdString();
}

// Reads at most limit bytes, 16 MiB by default. The string is allocated at full length first and
// then cut to gcount, so a shorter file gives just its own bytes and one that cannot be opened
// gives an empty string.
std::string readFile(const std::string& path, size_t limit = 1 << 24)
{
    std::ifstream in(path, std::ios::binary);
    std::string s(limit, '\0');
    in.read(&s[0], std::streamsize(limit));
    s.resize(size_t(in.gcount()));
    return s;
}

// Makes no bounds check: the caller must know that at + 4 lies within s.
uint32_t be32(const std::string& s, size_t at) { return getBE32(reinterpret_cast<const uint8_t*>(s.data()) + at); }

// Types of the atoms in file order, parsed from bytes; containers listed are descended into.
void walk(const std::string& s, size_t from, size_t to, std::vector<std::string>& types)
{
    static const char* containers[] = {"moov", "trak", "mdia", "minf", "stbl", "edts", "dinf", "box1", "box2"};
    // Fewer than 8 bytes cannot hold a size and a type, so such a rest ends the walk without an
    // error.
    while (from + 8 <= to) {
        uint32_t size = be32(s, from);
        // A size below 8 would not even cover its own header, and 0 would keep the loop on the
        // same atom for ever. A failed ASSERT leaves only this call, so the outer walk and the
        // test go on with the types collected so far.
        ASSERT_GE(size, 8u);
        ASSERT_LE(from + size, to);
        std::string type = s.substr(from + 4, 4);
        types.push_back(type);
        // box1 carries 4 bytes of its own in front of its children.
        for (const char* c : containers)
            if (type == c)
                walk(s, from + 8 + (type == "box1" ? 4 : 0), from + size, types);
        from += size;
    }
}

TEST(MovieHeader, ANewHeaderIsAnEmptyMoovPaddedToTheAlignment)
{
    QTemporaryDir dir;
    HeaderDelegate d;
    QTMovieHeader h(&d);
    File f;
    const std::string path = dir.path().toStdString() + "/h";
    f.create(path.c_str());
    std::vector<uint8_t> zero(4096, 0);
    // The 8 bytes of moov are followed by 4088 bytes from zero to reach 4096. The atom's own size
    // stays 8, so the padding is not part of it.
    h.flushHeader(f, 0, 4096, zero.data());
    std::string s = readFile(path);
    ASSERT_EQ(s.size(), 4096u);
    EXPECT_EQ(be32(s, 0), 8u);
    EXPECT_EQ(s.substr(4, 4), "moov");
    // Already aligned: no padding.
    File g;
    const std::string p2 = dir.path().toStdString() + "/g";
    g.create(p2.c_str());
    // With an alignment of 8 the same header already ends on a boundary.
    h.flushHeader(g, 0, 8, zero.data());
    EXPECT_EQ(readFile(p2).size(), 8u);
    // An existing file is never taken over.
    File again;
    EXPECT_THROW(again.create(path.c_str()), std::system_error);
}

TEST(MovieHeader, InsertsGrowsAndWritesInFileOrderAcrossManyGatherRuns)
{
    QTemporaryDir dir;
    HeaderDelegate d;
    SmallAllocator a;
    QTMovieHeader h(&d);
    QTAtomRecord* root = h.getRootAtom();
    QTAtomRecord* box1 = h.insertAtom(root, FCC("box1"), nullptr, 0);
    QTAtomRecord* box2 = h.insertAtom(root, FCC("box2"), nullptr, 0);
    // Allocator atoms between shared ones: more than 16 gather entries.
    std::vector<QTAtomRecord*> tables;
    // Twenty pairs, 40 children of box1 in all, each pair one atom in the shared bytes and one in
    // a buffer of its own.
    for (int i = 0; i < 20; ++i) {
        uint8_t v[4] = {uint8_t(i), 0, 0, 0};
        h.insertAtom(box1, FCC("shar"), v, 4);
        tables.push_back(h.insertAtom(box1, FCC("tabl"), v, 4, &a));
    }
    // Grow a table: the shared bytes stay, only ancestor sizes change.
    const uint64_t before = h.getHeaderSize();
    uint8_t more[100] = {};
    h.appendAtomData(tables[3], more, sizeof(more));
    EXPECT_EQ(h.getHeaderSize(), before + 100);
    // 8 bytes of atom header, the 4 bytes given at insertion and the 100 appended.
    EXPECT_EQ(h.getAtomSize(tables[3]), 112u);
    // Data appended to an atom with children goes in front of its first child.
    uint8_t tag[4] = {'D', 'A', 'T', 'A'};
    h.appendAtomData(box1, tag, 4);
    // A child inserted 'before' an atom of another parent goes to the end of its own parent.
    h.insertAtom(box2, tables[0], FCC("last"), nullptr, 0);
    // A null 'before' means the end of the parent, so box2 ends up holding last, end2 and fill in
    // the order of the calls, as the checks on types[43] to types[45] show.
    h.insertAtom(box2, nullptr, FCC("end2"), nullptr, 0);
    // Insert at the front of box2 in front of its first child.
    QTAtomRecord* first = h.insertAtom(box2, nullptr, FCC("fill"), nullptr, 0);
    (void)first;

    File f;
    const std::string path = dir.path().toStdString() + "/h";
    f.create(path.c_str());
    std::vector<uint8_t> zero(16, 0);
    // Alignment 1 adds no padding, so the file is exactly getHeaderSize() long and the walk meets
    // nothing but atoms.
    h.flushHeader(f, 0, 1, zero.data());
    std::string s = readFile(path);
    ASSERT_EQ(s.size(), h.getHeaderSize());
    std::vector<std::string> types;
    walk(s, 0, s.size(), types);
    // moov, box1 and box2, then the 40 children of box1, then the 3 children of box2. box2
    // therefore stands at index 2 + 40 = 42.
    ASSERT_EQ(types.size(), 3u + 40u + 3u);
    EXPECT_EQ(types[0], "moov");
    EXPECT_EQ(types[1], "box1");
    // The moov header takes bytes 0 to 7 and the box1 header 8 to 15, so box1's own data starts at
    // 16, ahead of its first child.
    EXPECT_EQ(s.substr(16, 4), "DATA");
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(types[2 + 2 * i], "shar");
        EXPECT_EQ(types[3 + 2 * i], "tabl");
    }
    EXPECT_EQ(types[42], "box2");
    EXPECT_EQ(types[43], "last");
    EXPECT_EQ(types[44], "end2");
    EXPECT_EQ(types[45], "fill");
}

TEST(MovieHeader, SmallHelpers)
{
    // The rate is 16.16 fixed point: 25 * 65536 = 1638400, and 30000 * 65536 / 1001 = 1964115.88,
    // which comes out as 1964116 rather than being cut off.
    EXPECT_EQ(CalculateFrameRate(30000, 1001), 1964116u);
    EXPECT_EQ(CalculateFrameRate(25, 1), 1638400u);
    EXPECT_EQ(CalculateFrameRate(24000, 1001), 1571293u);
    char field[32];
    SetPascalString(field, sizeof(field), "0123456789012345678901234567890123456789");
    // One of the 32 bytes is the length, which leaves room for 31 of the 40 characters.
    EXPECT_EQ(uint8_t(field[0]), 31);
    EXPECT_EQ(std::string(field + 1, 31), std::string("0123456789012345678901234567890"));
    // The literals are split because a, b and c are hex digits: written as one, the escape would
    // swallow them.
    EXPECT_EQ(ComparePascalString("\x03" "abc", "abc"), 0);
    EXPECT_LT(ComparePascalString("\x02" "ab", "abc"), 0);
    // A length byte of 0x80 compares equal to the empty string, although characters follow it.
    EXPECT_EQ(ComparePascalString("\x80" "ab", ""), 0);
    SetTimeSince1904Clock([] { return 915148800LL; }); // 1999
    EXPECT_EQ(GetCurrentTimeSince1904(), 0u);
    SetTimeSince1904Clock([] { return 1767225600LL; }); // 2026
    // 1904 to 1970 is 66 years with 17 leap days: 24107 days * 86400 = 2082844800 seconds.
    EXPECT_EQ(GetCurrentTimeSince1904(), 1767225600ULL + 2082844800ULL);
    // The clock is shared by the whole process; left set, it would hand the fixed time to later
    // tests.
    SetTimeSince1904Clock(nullptr);
}

class MovieWriterTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.path().toStdString() + "/m.mov";
        w.reset(new QTMovieWriter(&d, 4096, 0));
        w->createFile(path.c_str(), 600, 0);
    }
    TrackRecord* video(uint32_t flags = 1)
    {
        VideoDescriptor v;
        setupVideoTrackDescriptor(&v, FCC("avc1"), 64, 48, 600, 0, ext, 0);
        v.videoFlags = flags;
        return w->insertTrack(&v, &alloc);
    }
    // The atom's payload as big-endian words, skipping its 8-byte header and a further from bytes;
    // the tests pass 4 to step over version and flags. ownSize counts the header too, so it is
    // compared with an offset from the start of the atom.
    static std::vector<uint32_t> words(const QTAtomRecord* a, size_t from)
    {
        std::vector<uint32_t> out;
        for (size_t at = 8 + from; at + 4 <= a->ownSize; at += 4)
            out.push_back(getBE32(a->data + at));
        return out;
    }
    QTemporaryDir dir;
    std::string path;
    HeapDelegate d;
    SmallAllocator alloc;
    MediaDescriptorExtension ext[4];
    // Declared after dir, d and alloc so that it is destroyed before them: it holds pointers to
    // the delegate and the allocator, and its file lies in dir.
    std::unique_ptr<QTMovieWriter> w;
    uint8_t bytes[64] = {};
};

TEST_F(MovieWriterTables, RetimesGapsAndOverlapsAndMergesEqualDurations)
{
    TrackRecord* t = video(0);
    // First sample at 5 lasting 10: placed at 0 lasting 15.
    w->appendTrackMediaSample(t, bytes, 4, 5, 10, 0, 1);
    // The words are the entry count, then pairs of sample count and duration.
    EXPECT_EQ(words(t->stts, 4), (std::vector<uint32_t>{1, 1, 15}));
    // Starts 3 after the previous end: the previous sample is lengthened by 3.
    w->appendTrackMediaSample(t, bytes, 4, 18, 10, 0, 2);
    EXPECT_EQ(words(t->stts, 4), (std::vector<uint32_t>{2, 1, 18, 1, 10}));
    // Starts 2 before the previous end: the previous sample is shortened by 2.
    w->appendTrackMediaSample(t, bytes, 4, 26, 10, 0, 3);
    EXPECT_EQ(words(t->stts, 4), (std::vector<uint32_t>{3, 1, 18, 1, 8, 1, 10}));
    // Starting at 26 again would leave the previous sample, which also starts at 26, with no
    // duration.
    EXPECT_THROW(w->appendTrackMediaSample(t, bytes, 4, 26, 10, 0, 4), std::invalid_argument);
    EXPECT_THROW(w->appendTrackMediaSample(t, bytes, 4, 40, 0, 0, 5), std::invalid_argument);
    // Refused samples are handed back too.
    EXPECT_NE(std::find(d.released.begin(), d.released.end(), 4ul), d.released.end());
    EXPECT_NE(std::find(d.released.begin(), d.released.end(), 5ul), d.released.end());
    // The first starts at 36, where the third sample ends (26 + 10), and the rest follow without
    // gaps, so all 100 share one entry, the last pair in the table.
    for (unsigned i = 0; i < 100; ++i)
        w->appendTrackMediaSample(t, bytes, 4, 36 + i * 1001, 1001, 0, 10 + i);
    auto st = words(t->stts, 4);
    EXPECT_EQ(st.back(), 1001u);
    EXPECT_EQ(st[st.size() - 2], 100u);
}

TEST_F(MovieWriterTables, FixedSizeTracksRefuseOtherSizes)
{
    AudioDescriptor a;
    SetupLPCMAudioTrackDescriptor(&a, FCC("lpcm"), LittleEndian, 16, 2, 48000, ext, 4);
    TrackRecord* t = w->insertTrack(&a, &alloc);
    // 16 bits in 2 channels make 4 bytes per sample, so 5 is refused.
    EXPECT_THROW(w->appendTrackMediaSample(t, bytes, 5, 0, 1, 0, 1), std::invalid_argument);
    w->appendTrackMediaSamples(t, bytes, 40, 10, 1, 2);
    w->appendTrackMediaSamples(t, bytes, 40, 10, 1, 3);
    // Two calls of 10 samples, each lasting 1, merge into a single run of 20.
    EXPECT_EQ(words(t->stts, 4), (std::vector<uint32_t>{1, 20, 1}));
    // Uncompressed sound in a version-1 entry: one byte per sample by convention.
    EXPECT_EQ(words(t->stsz, 4), (std::vector<uint32_t>{1, 20}));
}

TEST_F(MovieWriterTables, CompositionOffsetsAreRunLengthCodedWithTheirShift)
{
    TrackRecord* t = video(1);
    const int offsets[] = {2, 2, 0, 1, 1};
    // This overload takes the decode time and then the display time; their difference is the
    // composition offset. Only the first sample is flagged as a key frame, which gives stss its
    // one entry, sample 1.
    for (unsigned i = 0; i < 5; ++i)
        w->appendTrackMediaSample(t, bytes, 4, i * 10, i * 10 + offsets[i], 10, i == 0 ? 1 : 0, i + 1);
    w->commitCompositionOffset(t);
    ASSERT_NE(t->ctts, nullptr);
    // Three runs of count and offset: 2 samples at 2, 1 at 0, 2 at 1.
    EXPECT_EQ(words(t->ctts, 4), (std::vector<uint32_t>{3, 2, 2, 1, 0, 2, 1}));
    // Shift max(0, -least) = 0, least 0, greatest 2.
    auto cs = words(t->cslg, 4);
    EXPECT_EQ(cs[0], 0u);
    EXPECT_EQ(cs[1], 0u);
    EXPECT_EQ(cs[2], 2u);
    EXPECT_EQ(words(t->stss, 4), (std::vector<uint32_t>{1, 1}));
    // A negative offset sets the shift.
    w->appendTrackMediaSample(t, bytes, 4, 50, 47, 10, 0, 9);
    // Committing again after more samples brings the tables up to date: 47 - 50 = -3 is now the
    // least offset, so the shift becomes 3.
    w->commitCompositionOffset(t);
    cs = words(t->cslg, 4);
    EXPECT_EQ(cs[0], 3u);
    EXPECT_EQ(int32_t(cs[1]), -3);
}

TEST_F(MovieWriterTables, ATimecodeTrackIsReferencedFromVideoAndSoundInFrontOfTheirMedia)
{
    TrackRecord* v = video();
    AudioDescriptor a;
    SetupLPCMAudioTrackDescriptor(&a, FCC("lpcm"), LittleEndian, 16, 2, 48000, ext, 4);
    TrackRecord* s = w->insertTrack(&a, &alloc);
    TimecodeDescriptor tc;
    setupTimecodeTrackDescriptor(&tc, 64, 25, 1, false);
    // The timecode track comes last, so the references have to be put into tracks that already
    // have their mdia.
    TrackRecord* t = w->insertTrack(&tc, nullptr);
    for (TrackRecord* r : {v, s}) {
        ASSERT_NE(r->tref, nullptr);
        // tref must end exactly where mdia begins.
        EXPECT_EQ(r->tref->position + r->tref->totalSize, r->mdia->position);
        // Behind the 8-byte tref header lies the child atom: its size at 8, its type at 12 and the
        // referenced track id at 16.
        EXPECT_EQ(getBE32(r->tref->data + 12), FCC("tmcd"));
        EXPECT_EQ(getBE32(r->tref->data + 16), t->trackId);
    }
}

TEST_F(MovieWriterTables, MetadataKeysAreUpdatedInPlaceAndMetaStaysWordAligned)
{
    w->addMetadata("com.apple.proapps.reel", MetadataUTF8, "A", 1);
    w->addMetadata("com.apple.proapps.scene", MetadataUTF8, "xy", 2);
    w->addMetadata("com.apple.proapps.reel", MetadataUTF8, "Longer", 6);
    // Indices count from 1 in order of first insertion; setting reel again keeps its place.
    EXPECT_EQ(w->findMetadataKeyIndex("com.apple.proapps.reel"), 1);
    EXPECT_EQ(w->findMetadataKeyIndex("com.apple.proapps.scene"), 2);
    EXPECT_EQ(w->findMetadataKeyIndex("nope"), -1);
    // Destroying the writer completes the file, so it must happen before the file is read.
    w.reset();
    std::string s = readFile(path);
    EXPECT_NE(s.find("Longer"), std::string::npos);
    // The length 9 is needed because the literal starts with NUL bytes and would otherwise give an
    // empty string.
    EXPECT_EQ(s.find(std::string("\0\0\0\0\0\0\0\0A", 9)), std::string::npos);
    size_t meta = s.find("meta");
    ASSERT_NE(meta, std::string::npos);
    // An atom's size stands in the 4 bytes in front of its type.
    EXPECT_EQ(be32(s, meta - 4) % 4, 0u);
}

TEST(MovieWriterLayout, DatesPast2040TakeTheLongHeaderForms)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/late.mov";
    // Counted from 1904 this is 2524608000 + 2082844800 = 4607452800, more than the 4294967295
    // that 32 bits can hold.
    SetTimeSince1904Clock([] { return 2524608000LL; }); // 2050-01-01
    {
        // The scope destroys the writer while the 2050 clock is still set and before ffprobe opens
        // the file.
        HeapDelegate d;
        SmallAllocator a;
        QTMovieWriter w(&d, 4096, 0);
        w.createFile(path.c_str(), 25, 0);
        MediaDescriptorExtension ext[4];
        VideoDescriptor v;
        SetupProResVideoTrackDescriptor(&v, FCC("apcn"), 64, 48, false, 25, ext, 4, true);
        TrackRecord* t = w.insertTrack(&v, &a);
        uint8_t frame[16] = {};
        for (unsigned i = 0; i < 3; ++i)
            w.appendTrackMediaSample(t, frame, sizeof(frame), i, 1, 1, i + 1);
    }
    SetTimeSince1904Clock(nullptr);
    auto r = runToolSimple({"-v", "error", "-show_entries", "format=duration:format_tags=creation_time", "-of",
                            "default=nw=1", QString::fromStdString(path)});
    EXPECT_NE(r.find("creation_time=2050-01-01"), std::string::npos) << r;
    // 3 frames of one unit each at 25 units per second.
    EXPECT_NE(r.find("duration=0.120000"), std::string::npos) << r;
}

TEST(MovieWriterLayout, AlignmentsAndTheMediaDataHeaderForms)
{
    HeapDelegate d;
    EXPECT_THROW(QTMovieWriter(&d, 3, 0), std::invalid_argument);
    EXPECT_NO_THROW(QTMovieWriter(&d, 0, 0));
    QTemporaryDir dir;
    struct Case {
        unsigned long long distance;
        // The two sides of the 32-bit limit. Behind an 8-byte wide atom, mdat has distance - 8
        // bytes: 0xFFFFFFFF in the first case, which just fits, and 0x100000000 in the second,
        // which needs the 64-bit size.
        const char* form;
    } cases[] = {{0x100000007ULL, "wide"}, {0x100000008ULL, "mdat"}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir.path().toStdString() + "/big" + std::to_string(n++) + ".mov";
        {
            QTMovieWriter w(&d, 1, 1);
            w.createFile(path.c_str(), 600, 0);
            // The header far out in a sparse file: only the file start is examined.
            w.writeHeader(24 + c.distance);
            // 40 bytes reach the end of either form; the file itself is over 4 GiB long.
            std::string s = readFile(path, 40);
            // The media data header starts at 24, so its first type is at 28. In the wide form the
            // size of the mdat behind it is at 32; in the long form the 64-bit size is there and
            // covers the whole distance.
            EXPECT_EQ(s.substr(28, 4), c.form);
            if (std::string(c.form) == "wide")
                EXPECT_EQ(be32(s, 32), uint32_t(c.distance - 8));
            else
                EXPECT_EQ(getBE64(reinterpret_cast<const uint8_t*>(s.data()) + 32), c.distance);
            ::truncate(path.c_str(), 0);
        }
        ::unlink(path.c_str());
    }
}

} // namespace
