// The read-only media file handle (positioned reads, zeroed tail past the end, deletion and
// renaming noticed through the watch, reopening) and the parser base: the factory by extension,
// the parse sequence's restore of the stream's rate and field order, modification times and
// the channel mask.
#include "FileParser.h"
#include "MediaFile.h"
#include "MediaMetaData.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <vector>

using MediaLib::ClipFormat;
using MediaLib::File;
using MediaLib::FileParser;
using MediaLib::MetaDataStore;
namespace Errors = MediaLib::Errors;

namespace {

// The file is closed before the path is returned, so the data has left Qt's buffer when a test
// opens it. EXPECT is used because gtest's ASSERT cannot stand in a function that returns a value.
std::string writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& data)
{
    const QString p = dir.filePath(QString::fromUtf8(name));
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
    f.close();
    return p.toStdString();
}

// As 7 is odd, 256 consecutive bytes take 256 different values, so a read that is off by less than
// 256 bytes is noticed.
QByteArray pattern(int n)
{
    QByteArray b(n, 0);
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 7 + 3) & 0xFF);
    return b;
}

} // namespace

TEST(MediaFile, ReadsAtOffsetsAndZeroesThePartPastTheEnd)
{
    QTemporaryDir dir;
    const QByteArray data = pattern(10000);
    const std::string path = writeFile(dir, "clip.bin", data);
    auto f = File::open(path, false);
    ASSERT_EQ(f->getStatus(), 0u);
    EXPECT_EQ(f->getSize(), 10000u);

    // The filler is neither zero nor left over from the file, so a byte that the read failed to
    // set stands out.
    std::vector<char> buf(4096, char(0x5A));
    ASSERT_EQ(f->read(buf.data(), 100, 5000), 0u);
    EXPECT_EQ(0, std::memcmp(buf.data(), data.constData() + 5000, 100));

    // Runs past the end: what is there, the rest zeroed (never the buffer's earlier bytes).
    std::fill(buf.begin(), buf.end(), char(0x5A));
    // The arguments are buffer, size and offset. Of the 4096 bytes asked for, 10000 - 8192 = 1808
    // exist and the other 2288 must be zero. A short read still counts as success.
    ASSERT_EQ(f->read(buf.data(), 4096, 8192), 0u);
    EXPECT_EQ(0, std::memcmp(buf.data(), data.constData() + 8192, 10000 - 8192));
    for (size_t i = 10000 - 8192; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], 0) << i;

    std::fill(buf.begin(), buf.end(), char(0x5A));
    // An offset cut to 32 bits would become 0 and return the start of the file. The full offset
    // lies past the end and gives nothing but zeros.
    EXPECT_EQ(f->read(buf.data(), 4096, 1ull << 40), 0u);
    EXPECT_EQ(std::count(buf.begin(), buf.end(), 0), 4096);
}

TEST(MediaFile, OpenFailuresAndClosedReads)
{
    EXPECT_FALSE(File::exists("/nonexistent/ixor/file.mov"));
    // open returns a handle even when it fails, and the error is kept in its status. Callers must
    // ask for the status instead of testing the pointer.
    auto f = File::open("/nonexistent/ixor/file.mov", true);
    EXPECT_EQ(f->getStatus(), Errors::Offline);
    char b[16];
    // Reading a handle that is not open gives FileAccess, whatever the status says about the
    // reason.
    EXPECT_EQ(f->read(b, sizeof b, 0), Errors::FileAccess);

    QTemporaryDir dir;
    auto g = File::open(writeFile(dir, "a.wav", pattern(64)), false);
    ASSERT_EQ(g->getStatus(), 0u);
    g->close();
    // Closing is no error and leaves the status at 0; only a read shows that the handle is closed.
    EXPECT_EQ(g->getStatus(), 0u);
    EXPECT_EQ(g->read(b, sizeof b, 0), Errors::FileAccess);
    // The handle keeps its path, so it can be opened again without the caller naming the file.
    EXPECT_EQ(g->reOpen(), 0u);
    EXPECT_EQ(g->read(b, sizeof b, 0), 0u);
}

TEST(MediaFile, AlignedOffsets)
{
    auto f = File::open("", false);
    EXPECT_EQ(f->getAlignedOffset(0), 0u);
    EXPECT_EQ(f->getAlignedOffset(4095), 0u);
    EXPECT_EQ(f->getAlignedOffset(4096), 4096u);
    // Offsets are rounded down to a multiple of 4096: 10000 becomes 2 * 4096 = 8192.
    EXPECT_EQ(f->getAlignedOffset(10000), 8192u);
    // The rounding has to work on 64 bits; a 32-bit mask would lose the upper part of this offset.
    EXPECT_EQ(f->getAlignedOffset((1ull << 40) + 5), 1ull << 40);
}

TEST(MediaFile, WatchedFileRenamedOrDeleted)
{
    QTemporaryDir dir;
    char b[16];
    {
        const std::string path = writeFile(dir, "moved.avi", pattern(64));
        auto f = File::open(path, true);
        ASSERT_EQ(f->getStatus(), 0u);
        ASSERT_EQ(f->read(b, sizeof b, 0), 0u);
        ASSERT_EQ(::rename(path.c_str(), (path + ".old").c_str()), 0);
        // On POSIX the open descriptor would still read the renamed file, so the error comes from
        // the watch. It is reported once as Offline; the handle is then closed and further reads
        // give FileAccess.
        EXPECT_EQ(f->read(b, sizeof b, 0), Errors::Offline);
        EXPECT_EQ(f->read(b, sizeof b, 0), Errors::FileAccess);
        // Reopening goes by the original path, where there is no longer a file.
        EXPECT_EQ(f->reOpen(), Errors::Offline);
    }
    {
        const std::string path = writeFile(dir, "deleted.avi", pattern(64));
        auto f = File::open(path, true);
        ASSERT_EQ(::unlink(path.c_str()), 0);
        EXPECT_EQ(f->read(b, sizeof b, 0), Errors::Offline);
        EXPECT_EQ(f->read(b, sizeof b, 0), Errors::FileAccess);
    }
    {
        // A change of mode or times is no deletion; unwatched files read on after an unlink.
        const std::string path = writeFile(dir, "touched.avi", pattern(64));
        auto f = File::open(path, true);
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(f->read(b, sizeof b, 0), 0u);
        // This handle is opened before the unlink, and the data stays readable as long as the
        // descriptor is open.
        auto g = File::open(path, false);
        ASSERT_EQ(::unlink(path.c_str()), 0);
        EXPECT_EQ(g->read(b, sizeof b, 0), 0u);
    }
}

TEST(FileParserFactory, PicksByExtension)
{
    // Nothing registered: every recognised extension answers 6 too, and out always holds a parser.
    struct Case {
        const char* path;
        // The expected code is checked twice, as the return value of create and as the status of
        // the parser it hands out.
        Errors::Error result;
    } const cases[] = {
        {"/x/a.MOV", 0}, {"/x/a.Mov", 0}, {"/x/a.mov", 0}, {"/x/a.wav", 0}, {"/x/a.aiff", 6},
        {"/x/noext", 6}, {"", 4},         {"/x/a.tga", 6}, {"/x/a.CIN", 0},
    };
    // Being static, the counter can be used by the lambda below without a capture.
    static int made = 0;
    std::shared_ptr<FileParser> out;
    for (const wchar_t* ext : {L".mov", L".wav", L".cin"})
        ASSERT_TRUE(FileParser::registerParser(ext, [](const boost::filesystem::path& p, std::shared_ptr<FileParser>& o) {
            ++made;
            o = std::make_shared<FileParser>(p);
            return Errors::Error(0);
        }));
    // A null function registers nothing, so "/x/a.tga" keeps answering 6 in the loop.
    EXPECT_FALSE(FileParser::registerParser(L".tga", nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Clearing out first proves that create fills it in this round, even when it returns an
        // error.
        out.reset();
        EXPECT_EQ(FileParser::create(c.path, out), c.result);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->getStatus(), c.result);
        EXPECT_EQ(out->getPath().string(), c.path);
    }
    // Three spellings of .mov, one .wav and one .CIN reach the function, so case does not matter.
    // The failing paths must not call it.
    EXPECT_EQ(made, 5);
    // Registering null takes the entry away again. The registrations outlast this test, so others
    // would otherwise be given its parsers.
    for (const wchar_t* ext : {L".mov", L".wav", L".cin"})
        FileParser::registerParser(ext, nullptr);
    EXPECT_EQ(FileParser::create("/x/a.mov", out), 6u);
}

namespace {

// Sets what the test asks for, as a concrete parser would.
class SetParser : public FileParser {
public:
    using FileParser::FileParser;
    int64_t duration = 0, scale = 0;
    uint32_t fieldOrder = 0;
    Errors::Error fail = 0;

protected:
    // The values are written without a condition, zeros included. This wipes what the test had put
    // into the format and makes the restoring by parseMetaData visible.
    void parseMetaDataImp(std::shared_ptr<MetaDataStore>) override
    {
        mFormat.frameDuration = duration;
        mFormat.frameDurationScale = scale;
        mFormat.image.fieldOrder = fieldOrder;
        mFormat.audio.channels = 2;
        mStatus = fail;
    }
};

} // namespace

TEST(FileParserBase, ParseSequenceRestoresTheStreamsRateAndFieldOrder)
{
    QTemporaryDir dir;
    const std::string path = writeFile(dir, "c.wav", pattern(16));
    // Duration and scale count as one rate. With 1000 and 0 the scale is missing, so both are
    // taken back from the stream as 1001 and 60000. With 1 and 25 the parser's own values stay.
    struct Case {
        int64_t duration, scale;
        uint32_t field;
        int64_t wantDuration, wantScale;
        uint32_t wantField;
    } const cases[] = {
        {0, 0, 0, 1001, 60000, 2},
        {1000, 0, 0, 1001, 60000, 2},
        {1, 25, 1, 1, 25, 1},
    };
    for (const Case& c : cases) {
        SetParser p(path);
        // These stand for the values known from the stream and must be set before the parse, which
        // saves them.
        p.format().frameDuration = 1001;
        p.format().frameDurationScale = 60000;
        p.format().image.fieldOrder = 2;
        p.duration = c.duration;
        p.scale = c.scale;
        p.fieldOrder = c.field;
        auto store = std::make_shared<MetaDataStore>();
        p.parseMetaData(store);
        ASSERT_EQ(p.getStatus(), 0u);
        ClipFormat f = store->getFormat();
        EXPECT_EQ(f.frameDuration, c.wantDuration);
        EXPECT_EQ(f.frameDurationScale, c.wantScale);
        EXPECT_EQ(f.image.fieldOrder, c.wantField);
        // The channel count comes from the parser alone, which shows that the rest of its format
        // reaches the store as well.
        EXPECT_EQ(f.audio.channels, 2u);
    }
    // A failing parser leaves the format out of the store; the base parses nothing (6); a
    // missing file gives 4.
    SetParser failing(path);
    failing.fail = Errors::NotRecognised;
    auto store = std::make_shared<MetaDataStore>();
    failing.parseMetaData(store);
    EXPECT_EQ(failing.getStatus(), Errors::NotRecognised);
    // The parser had already set 2 channels when it failed, yet the new store still has 0.
    EXPECT_EQ(store->getFormat().audio.channels, 0u);
    FileParser base(path);
    base.parseMetaData(store);
    EXPECT_EQ(base.getStatus(), Errors::Unsupported);
    FileParser gone(path + ".missing");
    gone.parseMetaData(store);
    EXPECT_EQ(gone.getStatus(), Errors::Offline);
}

TEST(FileParserBase, OutdatedOnTouchOrRemoval)
{
    QTemporaryDir dir;
    const std::string path = writeFile(dir, "t.wav", pattern(16));
    SetParser p(path);
    // Parsing works without a store, and it records the modification time that isOutdated compares
    // with.
    p.parseMetaData(nullptr);
    EXPECT_FALSE(p.isOutdated());
    // Moving the time 10 seconds ahead makes the change visible even in whole seconds, without
    // waiting.
    struct timeval tv[2] = {{p.getRecordedModifiedTime() + 10, 0}, {p.getRecordedModifiedTime() + 10, 0}};
    ASSERT_EQ(::utimes(path.c_str(), tv), 0);
    EXPECT_TRUE(p.isOutdated());
    // A second parser records the changed time afresh, so what it notices next is the removal.
    SetParser q(path);
    q.parseMetaData(nullptr);
    EXPECT_FALSE(q.isOutdated());
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_TRUE(q.isOutdated());
    EXPECT_FALSE(q.isOnline());
}

TEST(FileParserBase, DefaultAnswersAndChannelMask)
{
    FileParser p("/x/a.avi");
    MediaLib::ClipOffset o;
    p.getVideoOffset(MediaLib::MediaTime(1, 25), o, true);
    EXPECT_EQ(o.error, 1u);
    // The error is cleared so that the audio call has to set it again by itself.
    o.error = 0;
    p.getAudioOffset(MediaLib::MediaTime(1, 25), o);
    EXPECT_EQ(o.error, 1u);
    unsigned off = 0, size = 0;
    EXPECT_EQ(p.getDataOffset(nullptr, off, size), 1u);
    MediaLib::MediaTime len(7, 9), out;
    EXPECT_EQ(p.getClipLength(len), 1u);
    // On failure the caller's length is left as it was.
    EXPECT_EQ(len.value, 7);
    EXPECT_EQ(p.clipTimeToMediaTime(len, out), 0u);
    EXPECT_TRUE(out == len);
    struct {
        uint32_t channels;
        unsigned short mask;
    } const masks[] = {{0, 0}, {1, 1}, {2, 3}, {8, 0xFF}, {15, 0x7FFF}, {16, 0xFFFF}, {63, 0xFFFF}};
    for (const auto& m : masks) {
        p.format().audio.channels = m.channels;
        // The start value matches none of the expected masks, so zero channels must really write
        // 0.
        unsigned short got = 0x1234;
        p.audioMapping(got);
        EXPECT_EQ(got, m.mask) << m.channels;
    }
}
