// The firmware package reader: the generator's good packages give the image back (stored and
// inflated, cmp-equal to the generator's own image), each broken kind gives its error code, the
// stored digest is sha256sum over the shared value and the content, and the hand-checked golden
// package reads field by field.
#include "FirmwarePackage.h"
#include "Loop.h"
#include "PackageFixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <list>

using namespace VynFirmwarePackage;

namespace {

// Runs FirmwareUnpacker over package files that a generator writes once into a temporary folder
// shared by the fixture's tests. Each of those tests starts with the matching shared value
// installed, points an unpacker at a file with init and then queries it for a device id, which
// fills a list of resources. The tests check the returned code, the header fields and the data.
// Tear-down clears the keys and frees the list, so neither reaches the next test. The last test
// needs no package and checks only how a resource name becomes a path.
constexpr uint32_t kDeviceId = 0x3A7C12ABu;

class Package : public testing::Test {
protected:
    // Runs once for the whole suite. Sharing the folder works because the tests only read the
    // generated packages and write their own output under other names, such as golden.pkg and
    // out_good_zlib.bin.
    static void SetUpTestSuite()
    {
        testloop::app();
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(s_dir->isValid());
        ASSERT_TRUE(packagefixture::generate(s_dir->path()));
    }
    static void TearDownTestSuite()
    {
        // Destroying the QTemporaryDir also removes the folder with everything the tests wrote
        // into it.
        delete s_dir;
        s_dir = nullptr;
    }
    // Set again before each test, because some tests replace it with another value and the setting
    // lives outside the fixture.
    void SetUp() override { FirmwareKeys::setPackageSharedValue(packagefixture::testSharedValue()); }
    void TearDown() override
    {
        FirmwareKeys::clear();
        // The list holds raw pointers. Freeing them here also covers a test that a failed ASSERT
        // left early, since tear-down still runs.
        FreeResourceList(resources);
    }
    // Turns a kind into a file name, so "good_zlib" gives good_zlib.pkg in the shared folder.
    // Existence is not checked here, which lets a kind without a file reach the unpacker.
    static std::string path(const char* kind) { return (s_dir->path() + "/" + kind + ".pkg").toStdString(); }
    static QString dir() { return s_dir->path(); }

    std::list<Resource*> resources;
    static QTemporaryDir* s_dir;
};

QTemporaryDir* Package::s_dir = nullptr;

} // namespace

TEST_F(Package, BrokenKindsGiveTheirErrorCodeAndAnEmptyList)
{
    const struct {
        const char* kind;
        ErrorCode code;
    } cases[] = {
        {"short", InvalidBlobLength},
        {"bad_digest", BlobChecksumFailed},
        {"bad_magic", InvalidResourceHeader},
        {"bad_compressed_flag", InvalidResourceHeader},
        {"bad_header_length", InvalidResourceHeader},
        {"block_past_end", InvalidResourceHeader},
        {"trailing_bytes", InvalidResourceHeader},
        {"stored_length_over_data", InvalidResourceHeader},
        {"bad_device_size", InvalidDeviceHeader},
        {"bad_device_type", InvalidDeviceHeader},
        {"missing_file", FileAccessFailed},
    };
    for (const auto& c : cases) {
        FirmwareUnpacker unpacker;
        unpacker.init(path(c.kind));
        // Without an entry put in first, the check for an empty list would also pass for a query
        // that never touched it.
        resources.push_back(new Resource); // emptied by the query
        EXPECT_EQ(unpacker.queryResources(USB, kDeviceId, resources), c.code) << c.kind;
        EXPECT_TRUE(resources.empty()) << c.kind;
        // Asks the same unpacker a second time after its failure: the error has to come back
        // again, and from the header query as well.
        EXPECT_EQ(unpacker.queryHeaders(USB, kDeviceId, resources), c.code) << c.kind;
    }
    // This unpacker never had init called, so the query has to report that state and not a file
    // error.
    FirmwareUnpacker unset;
    EXPECT_EQ(unset.queryResources(USB, kDeviceId, resources), NotInitialised);
    EXPECT_STREQ(FirmwarePackageErrorString(BlobChecksumFailed), "Binary blob checksum failed");
    EXPECT_STREQ(FirmwarePackageErrorString(InvalidResourceHeader), "Invalid resource header field");
    EXPECT_STREQ(FirmwarePackageErrorString(static_cast<ErrorCode>(42)), "Uknown");
}

TEST_F(Package, WrongSharedValueFailsTheDigestAndTheFileIsReadAgainLater)
{
    FirmwareKeys::Value other = packagefixture::testSharedValue();
    // Flips the lowest bit of the first byte, the smallest possible difference between two shared
    // values.
    other[0] ^= 1;
    FirmwareKeys::setPackageSharedValue(other);
    FirmwareUnpacker unpacker;
    unpacker.init(path("good_stored"));
    EXPECT_EQ(unpacker.queryResources(USB, kDeviceId, resources), BlobChecksumFailed);
    FirmwareKeys::setPackageSharedValue(packagefixture::testSharedValue());
    // No second init is made. The query succeeds only if the unpacker neither kept the earlier
    // failure nor fixed the shared value at the time of init.
    EXPECT_EQ(unpacker.queryResources(USB, kDeviceId, resources), OK);
    EXPECT_EQ(resources.size(), 1u);
}

TEST_F(Package, StoredDigestIsSha256sumOfSharedValueAndContent)
{
    const QByteArray file = packagefixture::readFile(QString::fromStdString(path("good_zlib")));
    const auto shared = packagefixture::testSharedValue();
    // The first 32 bytes of the file are the raw digest, and the content starts at offset 32. For
    // a file of 85 bytes the hash input is the 20-byte shared value followed by 53 bytes of
    // content, 73 in all.
    const QByteArray digested = QByteArray(reinterpret_cast<const char*>(shared.data()), 20) + file.mid(32);
    EXPECT_EQ(toolrun::digest(QStringLiteral("sha256sum"), {}, digested), file.left(32).toHex());
}

TEST_F(Package, GoodPackagesGiveTheImageStoredAndInflated)
{
    const QByteArray image = packagefixture::readFile(dir() + "/image.bin");
    // The literal 70000 is used again below for the length and the write, so a change of the
    // generator's image size has to be made in each of these places.
    ASSERT_EQ(image.size(), 70000);
    for (const char* kind : {"good_stored", "good_zlib"}) {
        FirmwareUnpacker unpacker;
        unpacker.init(path(kind));
        ASSERT_EQ(unpacker.queryResources(USB, kDeviceId, resources), OK) << kind;
        ASSERT_EQ(resources.size(), 1u) << kind;
        Resource* r = resources.front();
        const unsigned char* data = r->getResourceData();
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(r->getResourceDataLength(), 70000u);
        const QString out = dir() + "/out_" + kind + ".bin";
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(data), 70000);
        // Closing flushes the buffered bytes, so that cmp, a separate process, sees the whole
        // file.
        f.close();
        EXPECT_TRUE(outsidetool::ran(toolrun::run(QStringLiteral("cmp"), {out, dir() + "/image.bin"}))) << kind;
        // The data pointer came from the resource, so the list is freed only after the bytes have
        // been written out and compared.
        FreeResourceList(resources);
    }
    // The zlib block's device header carries the long fields; the stored one's are defaults.
    FirmwareUnpacker zlib;
    zlib.init(path("good_zlib"));
    ASSERT_EQ(zlib.queryHeaders(USB, kDeviceId, resources), OK);
    ASSERT_EQ(resources.size(), 1u);
    // The header query fills in the fields but leaves the data pointer null.
    EXPECT_EQ(resources.front()->data, nullptr);
    EXPECT_EQ(resources.front()->targetSubId, 5);
    EXPECT_EQ(resources.front()->hardwareRevision, 0x0203);
    EXPECT_EQ(resources.front()->format, XMEGA);
    EXPECT_EQ(resources.front()->compressed, 1);
    FirmwareUnpacker stored;
    stored.init(path("good_stored"));
    // The list still holds the zlib package's resource at this point. The query empties it first,
    // and front() below relies on that to be the stored package's entry.
    ASSERT_EQ(stored.queryHeaders(USB, kDeviceId, resources), OK);
    EXPECT_EQ(resources.front()->targetSubId, -1);
    EXPECT_EQ(resources.front()->hardwareRevision, 0xFFFF);
    EXPECT_EQ(resources.front()->format, BINARY);
    // An id that matches no block is not an error: the query returns OK with an empty list, so a
    // caller has to look at the list as well as the code.
    EXPECT_EQ(stored.queryResources(USB, kDeviceId + 7, resources), OK);
    EXPECT_TRUE(resources.empty());
    // A negative index and one past the end both give null; in an empty list 0 is already past the
    // end.
    EXPECT_EQ(GetResourceByIndex(resources, -1), nullptr);
    EXPECT_EQ(GetResourceByIndex(resources, 0), nullptr);
}

TEST_F(Package, StreamThatInflatesToAnotherLengthGivesNoData)
{
    FirmwareUnpacker unpacker;
    unpacker.init(path("inflate_mismatch"));
    // The query itself succeeds, so the wrong length shows only when the data is asked for.
    // Callers must therefore check getResourceData for null even after OK.
    ASSERT_EQ(unpacker.queryResources(USB, kDeviceId, resources), OK);
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(resources.front()->getResourceData(), nullptr);
    EXPECT_EQ(resources.front()->getResourceDataLength(), 0u);
    EXPECT_FALSE(resources.front()->inflated);
}

TEST_F(Package, GoldenPackageReadsFieldByField)
{
    QByteArray hex;
    for (const QByteArray& line : packagefixture::readFile(IXOR_TEST_DATA_DIR "/firmware/golden_package.hex").split('\n')) {
        // Cuts the line at the first '#', or keeps all of it when there is none. fromHex skips
        // characters that are not hex digits but would take letters such as a to f in a remark as
        // data.
        const QByteArray content = line.left(line.indexOf('#') < 0 ? line.size() : line.indexOf('#'));
        hex += content.simplified().replace(' ', "");
    }
    const QByteArray file = QByteArray::fromHex(hex);
    // Stops here if the text was parsed wrongly, before a damaged package can show up as a
    // confusing reader error.
    ASSERT_EQ(file.size(), 85);
    const QString goldenPath = dir() + "/golden.pkg";
    QFile f(goldenPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    FirmwareKeys::Value shared{};
    // Fills the value with 1, 2, 3 and so on, replacing the one from SetUp; the golden file's
    // digest matches only with these bytes.
    for (size_t i = 0; i < shared.size(); ++i)
        shared[i] = static_cast<unsigned char>(i + 1);
    FirmwareKeys::setPackageSharedValue(shared);
    FirmwareUnpacker unpacker;
    unpacker.init(goldenPath.toStdString());
    ASSERT_EQ(unpacker.queryResources(USB, kDeviceId, resources), OK);
    ASSERT_EQ(resources.size(), 1u);
    Resource* r = resources.front();
    EXPECT_EQ(r->version, 3u);
    EXPECT_EQ(r->hash, 0xCAFEBABEu);
    EXPECT_EQ(r->format, HASHED_BINARY);
    EXPECT_EQ(r->compressed, 0);
    EXPECT_EQ(r->deviceIdType, USB);
    EXPECT_EQ(r->deviceId, kDeviceId);
    // A negative number other than the default of -1 shows that the field is read from the package
    // and as a signed value.
    EXPECT_EQ(r->targetSubId, -2);
    EXPECT_EQ(r->targetId, 7);
    EXPECT_EQ(r->resourceId, 9);
    // The two bytes differ, so reading them in the wrong order would give 0x0201 and fail.
    EXPECT_EQ(r->hardwareRevision, 0x0102);
    EXPECT_EQ(r->addressOffset, 4096u);
    ASSERT_EQ(r->getResourceDataLength(), 5u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(r->getResourceData()), 5), QByteArray("HELLO"));
}

TEST(ResourceFinder, FolderAndNameWhenAFolderIsSet)
{
    // The location is set by a static call and outlives the ResourceDescription objects, so it is
    // set again before the second lookup.
    VynResourceFinder::ResourceDescription::setResourceLocation("/opt/ixor/resources");
    EXPECT_EQ(VynResourceFinder::ResourceDescription("mini.fw").getResourceFile(), "/opt/ixor/resources/mini.fw");
    VynResourceFinder::ResourceDescription::setResourceLocation("");
    EXPECT_EQ(VynResourceFinder::ResourceDescription("no-such-package.fw").getResourceFile(), "");
}
