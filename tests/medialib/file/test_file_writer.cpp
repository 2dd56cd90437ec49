// The file writer base: the factory's answer for every container code, the free-space check in
// open and before each packet through a replaceable volume query (and the real statvfs), the
// existing-target rule, reopening, and gathered writes checked with sha256sum.
#include "FileWriter.h"
#include "OutsideTool.h"

#include "MediaLog.h"
#include "MediaMetaData.h"
#include "MediaStream.h"
#include "FileParser.h"
#include "MediaFile.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <QDir>

#include <cerrno>
#include <csignal>
#include <unistd.h>
#include <sys/resource.h>
#include "TestFolder.h"

using MediaLib::ClipFormat;
using MediaLib::FileWriter;
using MediaLib::MediaData;
using MediaLib::MediaStream;
using MediaLib::MetaDataStore;
namespace Errors = MediaLib::Errors;

namespace {

// Counts its calls; opens and closes a flag instead of a file.
class FakeWriter : public FileWriter {
public:
    explicit FakeWriter(const ClipFormat& f) : FileWriter(f) {}
    Errors::Error writePacket(MediaData&) override { return 0; }
    std::vector<MediaLib::ImageFormat> getImageFormats() override { return {}; }
    Errors::Error onOpen() override
    {
        ++opens;
        opened = true;
        target = getClipPath();
        return 0;
    }
    Errors::Error onClose() override
    {
        ++closes;
        opened = false;
        return 0;
    }
    bool isOpened() override { return opened; }
    std::weak_ptr<FileWriter> self() const { return mSelf; }
    const boost::filesystem::path& folder() const { return mClipFolder; }

    int opens = 0, closes = 0;
    bool opened = false;
    std::wstring target;
};

// Registers the fake for one container for the life of the object.
struct Registered {
    explicit Registered(uint32_t c, std::shared_ptr<MediaLib::BufferPool>* seen = nullptr) : code(c)
    {
        FileWriter::registerWriter(c, [seen](const ClipFormat& f, std::shared_ptr<MediaLib::BufferPool> pool,
                                             std::shared_ptr<FileWriter>& w) {
            if (seen)
                *seen = pool;
            w = std::make_shared<FakeWriter>(f);
            return Errors::Error(0);
        });
    }
    ~Registered() { FileWriter::registerWriter(code, nullptr); }
    uint32_t code;
};

// Answers the volume query with a set value or errno for the life of the object.
struct Volume {
    explicit Volume(uint64_t bytes, int error = 0)
    {
        FileWriter::setVolumeQuery([this](const std::string& path, uint64_t& available) {
            lastPath = path;
            available = this->bytes;
            return this->error;
        });
        this->bytes = bytes;
        this->error = error;
    }
    ~Volume() { FileWriter::setVolumeQuery(nullptr); }
    uint64_t bytes;
    int error;
    std::string lastPath;
};

class NullPool : public MediaLib::BufferPool {
public:
    std::shared_ptr<MediaLib::IBuffer> alloc(unsigned int) override { return nullptr; }
    void runGC() override {}
    void* block_alloc(unsigned int) override { return nullptr; }
    void block_dealloc(unsigned int, void*) override {}
};

std::shared_ptr<MediaStream> streamIn(const std::string& folder, const char* name = "clip",
                                      uint32_t container = ClipFormat::MOV)
{
    auto store = std::make_shared<MetaDataStore>();
    store->setValue<std::wstring>(L"MediaLib:clipPath", MediaLib::pathWide(folder));
    store->setValue<std::wstring>(L"MediaLib:clipName", MediaLib::pathWide(name));
    store->setValue<unsigned>(L"MediaLib:videoContainer", container);
    return std::make_shared<MediaStream>(store);
}

std::shared_ptr<FakeWriter> makeWriter(uint32_t container = ClipFormat::MOV)
{
    ClipFormat f;
    f.container = container;
    std::shared_ptr<FileWriter> w;
    EXPECT_EQ(FileWriter::create(f, w, nullptr), 0u);
    return std::dynamic_pointer_cast<FakeWriter>(w);
}

std::string sha256(const QString& path)
{
    return outsidetool::sum("sha256sum", path, outsidetool::within(30000)).toStdString();
}

std::string sha256Of(const QByteArray& bytes, const QTemporaryDir& dir)
{
    QFile f(dir.filePath("expected.bin"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    return sha256(f.fileName());
}

MediaData item(const QByteArray& bytes)
{
    MediaData d;
    auto b = MediaLib::MallocBuffer::alloc(unsigned(bytes.size()));
    memcpy(b->data, bytes.constData(), size_t(bytes.size()));
    d.setData(b);
    return d;
}

} // namespace

TEST(FileWriterFactory, AnswersEveryContainerCode)
{
    const struct {
        uint32_t code;
        Errors::Error unregistered;
        bool hasWriter; // a writer exists for the code once its maker is registered
    } rows[] = {
        {0, 1, false},   {11, 6, true},   {12, 6, true},   {13, 6, true},   {101, 6, true},  {102, 6, true},
        {103, 6, true},  {104, 6, false}, {105, 6, false}, {106, 6, false}, {1, 6, false},   {14, 6, false},
        {100, 6, false}, {107, 6, false}, {0xFFFFFFFFu, 6, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        ClipFormat f;
        f.container = r.code;
        auto untouched = std::make_shared<FakeWriter>(f);
        std::shared_ptr<FileWriter> w = untouched;
        EXPECT_EQ(FileWriter::create(f, w, nullptr), r.unregistered);
        EXPECT_EQ(w, untouched);

        Registered reg(r.code);
        const Errors::Error e = FileWriter::create(f, w, nullptr);
        if (!r.hasWriter) {
            EXPECT_EQ(e, r.code == 0 ? 1u : 6u);
            EXPECT_EQ(w, untouched);
            continue;
        }
        ASSERT_EQ(e, 0u);
        ASSERT_NE(w, untouched);
        auto fake = std::dynamic_pointer_cast<FakeWriter>(w);
        ASSERT_TRUE(fake);
        EXPECT_EQ(fake->self().lock(), w);
        EXPECT_EQ(fake->getSequenceNumbering(), MediaLib::CaptureConfig::SeqFromZero);
        unsigned a = 9, b = 9;
        w->getBufferPadding(a, b);
        EXPECT_EQ(a, 0u);
        EXPECT_EQ(b, 0u);
    }

    // Only the movie writers see the buffer pool.
    auto pool = std::make_shared<NullPool>();
    for (uint32_t code : {11u, 13u, 101u, 102u, 103u}) {
        std::shared_ptr<MediaLib::BufferPool> seen = std::make_shared<NullPool>();
        Registered reg(code, &seen);
        ClipFormat f;
        f.container = code;
        std::shared_ptr<FileWriter> w;
        ASSERT_EQ(FileWriter::create(f, w, pool), 0u);
        EXPECT_EQ(seen == pool, code == 102u || code == 103u) << code;
    }
}

TEST(FileWriterSpace, OpenChecksTheVolumeOfAnExistingFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Registered reg(ClipFormat::MOV);
    const std::string folder = dir.path().toStdString();

    const struct {
        uint64_t bytes;
        int error;
        Errors::Error open;
    } rows[] = {
        {90000000, 0, 0}, {89999999, 0, 22}, {0, 0, 22}, {UINT64_MAX, 0, 0}, {1u << 30, EACCES, 5}, {1u << 30, EIO, 5},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.bytes);
        Volume v(r.bytes, r.error);
        auto w = makeWriter();
        EXPECT_EQ(w->open(streamIn(folder)), r.open);
        EXPECT_EQ(w->opens, r.open ? 0 : 1);
        EXPECT_EQ(v.lastPath, folder);
        EXPECT_EQ(w->isEnoughDiskSpaceAvailable(0), r.open == 0);
    }
    // isEnoughDiskSpaceAvailable with a minimum of its own.
    Volume v(1000);
    auto w = makeWriter();
    EXPECT_EQ(w->open(streamIn(folder)), 22u);
    EXPECT_TRUE(w->isEnoughDiskSpaceAvailable(1000));
    EXPECT_FALSE(w->isEnoughDiskSpaceAvailable(1001));
    EXPECT_FALSE(w->isEnoughDiskSpaceAvailable(0));

    // A folder that does not exist, or a file in its place, skips the check.
    v.bytes = 0;
    v.lastPath.clear();
    auto m = makeWriter();
    EXPECT_EQ(m->open(streamIn(folder + "/missing/deeper")), 0u);
    EXPECT_TRUE(m->isEnoughDiskSpaceAvailable(0));
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    auto p = makeWriter();
    EXPECT_EQ(p->open(streamIn(plain.fileName().toStdString())), 0u);
    EXPECT_TRUE(v.lastPath.empty());
}

TEST(FileWriterSpace, RealVolumeQuery)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Registered reg(ClipFormat::MOV);
    auto w = makeWriter();
    const Errors::Error e = w->open(streamIn(dir.path().toStdString()));
    // This volume has room or it has not; either way the answer agrees with the check.
    ASSERT_TRUE(e == 0 || e == 22) << e;
    EXPECT_EQ(w->isEnoughDiskSpaceAvailable(0), e == 0);
    EXPECT_TRUE(w->isEnoughDiskSpaceAvailable(1));

    // A folder that cannot be examined (a search permission missing above it) is an error code,
    // unless the test runs with privileges that ignore permissions.
    const QString locked = dir.filePath("locked");
    ASSERT_TRUE(testsupport::madeFolder(locked + "/inner"));
    QFile::setPermissions(locked, QFileDevice::ReadOwner);
    auto l = makeWriter();
    const bool privileged = geteuid() == 0;
    EXPECT_EQ(l->open(streamIn((locked + "/inner").toStdString())), privileged ? e : 5u);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(FileWriterOpen, StreamTargetsAndReopening)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Registered reg(ClipFormat::MOV);
    Volume v(1ull << 40);
    const std::string folder = dir.path().toStdString();

    // The stream's own file and parser are let go of; the folder and target come from its store.
    auto stream = streamIn(folder, "take \xc3\xa9");
    std::shared_ptr<MediaLib::File> file = MediaLib::File::open(folder, false);
    auto parser = std::make_shared<MediaLib::FileParser>(folder);
    std::weak_ptr<MediaLib::File> fileSeen = file;
    std::weak_ptr<MediaLib::FileParser> parserSeen = parser;
    stream->attachFile(std::move(file), std::move(parser));
    auto w = makeWriter();
    ASSERT_EQ(w->open(stream), 0u);
    EXPECT_TRUE(fileSeen.expired());
    EXPECT_TRUE(parserSeen.expired());
    EXPECT_EQ(w->folder().string(), folder);
    EXPECT_EQ(w->target, MediaLib::pathWide(folder + "/take \xc3\xa9.mov"));
    EXPECT_EQ(w->getClipPath(), w->target);

    // Reopening closes the first file first.
    ASSERT_EQ(w->open(streamIn(folder, "second")), 0u);
    EXPECT_EQ(w->closes, 1);
    EXPECT_EQ(w->opens, 2);
    EXPECT_EQ(w->close(), 0u);
    EXPECT_EQ(w->closes, 2);
    EXPECT_EQ(w->open(nullptr), 1u);

    // An existing recording is refused unless overwrite was asked for; then it is emptied.
    QFile existing(dir.filePath("kept.mov"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("recorded");
    existing.close();
    auto k = makeWriter();
    EXPECT_FALSE(k->getOverwrite());
    EXPECT_EQ(k->open(streamIn(folder, "kept")), 5u);
    EXPECT_EQ(k->opens, 0);
    EXPECT_EQ(QFile(existing.fileName()).size(), 8);
    k->setOverwrite(true);
    EXPECT_EQ(k->open(streamIn(folder, "kept")), 0u);
    EXPECT_EQ(QFile(existing.fileName()).size(), 0);
    // A folder in the place of the target is never emptied.
    ASSERT_TRUE(testsupport::madeFolder(dir.filePath("adir.mov")));
    EXPECT_EQ(k->open(streamIn(folder, "adir")), 5u);
    // Image sequences check their frame files themselves.
    Registered seq(ClipFormat::DPX);
    ASSERT_TRUE(testsupport::madeFolder(dir.filePath("Seq")));
    auto s = makeWriter(ClipFormat::DPX);
    EXPECT_EQ(s->open(streamIn(folder, "Seq", ClipFormat::DPX)), 0u);
    // A malformed container code in the store is an error, not an exception.
    auto badStream = streamIn(folder, "x");
    badStream->getMetaData()->setValue<std::wstring>(L"MediaLib:videoContainer", L"MOV");
    auto b = makeWriter();
    EXPECT_EQ(b->open(badStream), 5u);
}

TEST(FileWriterData, GatheredWrites)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("frame.tga");
    const std::wstring wpath = path.toStdWString();

    // Header and pixels back to back, an item without buffer adds nothing.
    QByteArray header(32, '\x11'), pixels(4096 * 3 + 5, '\0');
    for (int i = 0; i < pixels.size(); ++i)
        pixels[i] = char(i * 7);
    MediaData h = item(header), px = item(pixels), none;
    std::vector<MediaData*> items = {&h, &none, &px};
    ASSERT_EQ(FileWriter::writeDataToFile(wpath.c_str(), items), 0u);
    EXPECT_EQ(sha256(path), sha256Of(header + pixels, dir));
    EXPECT_EQ(QFile(path).permissions() & QFileDevice::WriteOther, 0);

    // Over a longer file the bytes behind the written ones stay.
    QByteArray shorter(10, 'x');
    MediaData s = item(shorter);
    std::vector<MediaData*> one = {&s};
    ASSERT_EQ(FileWriter::writeDataToFile(wpath.c_str(), one), 0u);
    EXPECT_EQ(sha256(path), sha256Of(shorter + (header + pixels).mid(10), dir));

    // At an offset: the bytes before it stay, a gap before a new file's data reads as zeros.
    MediaData at = item(QByteArray("XYZ"));
    std::vector<MediaData*> atItems = {&at};
    ASSERT_EQ(FileWriter::writeDataToFile(wpath.c_str(), atItems, 4), 0u);
    EXPECT_EQ(sha256(path), sha256Of(shorter.left(4) + "XYZ" + (shorter + (header + pixels).mid(10)).mid(7), dir));
    const QString gapPath = dir.filePath("gap.bin");
    ASSERT_EQ(FileWriter::writeDataToFile(gapPath.toStdWString().c_str(), atItems, 5), 0u);
    EXPECT_EQ(sha256(gapPath), sha256Of(QByteArray(5, '\0') + "XYZ", dir));

    // More items than one system call takes.
    std::vector<MediaData> many;
    QByteArray all;
    for (int i = 0; i < 2500; ++i) {
        QByteArray b(3, char(i));
        all += b;
        many.push_back(item(b));
    }
    std::vector<MediaData*> manyItems;
    for (MediaData& m : many)
        manyItems.push_back(&m);
    const QString manyPath = dir.filePath("many.bin");
    ASSERT_EQ(FileWriter::writeDataToFile(manyPath.toStdWString().c_str(), manyItems), 0u);
    EXPECT_EQ(sha256(manyPath), sha256Of(all, dir));

    // An empty list creates the file; a folder that is missing gives 5.
    std::vector<MediaData*> empty;
    const QString emptyPath = dir.filePath("empty.bin");
    EXPECT_EQ(FileWriter::writeDataToFile(emptyPath.toStdWString().c_str(), empty), 0u);
    EXPECT_TRUE(QFile::exists(emptyPath));
    EXPECT_EQ(FileWriter::writeDataToFile(dir.filePath("no/such.bin").toStdWString().c_str(), items), 5u);
    EXPECT_EQ(FileWriter::writeDataToFile(nullptr, items), 5u);
}

TEST(FileWriterData, ShortWriteIsReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("limited.bin");
    // The file-size limit stops the write part way (SIGXFSZ ignored so write reports it).
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    MediaData a = item(QByteArray(3000, 'a')), b = item(QByteArray(3000, 'b'));
    std::vector<MediaData*> items = {&a, &b};
    const Errors::Error e = FileWriter::writeDataToFile(path.toStdWString().c_str(), items);
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(e, 2u);
    EXPECT_EQ(QFile(path).size(), 4096);
}
