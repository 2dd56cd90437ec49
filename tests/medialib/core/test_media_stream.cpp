// Media streams: status, the parser bound by extension and refreshed by modification time and
// path, open and close for container files and image sequences, the GOP cache and the codec
// parameter slots (asked of the parser once, forgotten on open).
#include "ClipTestSupport.h"
#include "MediaStream.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <ctime>

using namespace cliptest;
using MediaLib::GenericCodecDescriptor;
using MediaLib::GopInfo;
using MediaLib::IBuffer;
using MediaLib::ImageFormat;
using MediaLib::MediaStream;

namespace {

struct StreamDir : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / fs::unique_path("stream-%%%%-%%%%");
    FakeParsers parsers{L".mxf"};
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override
    {
        boost::system::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::shared_ptr<MediaStream> streamOf(const fs::path& file)
    {
        auto s = std::make_shared<MediaStream>();
        s->setError(s->getMetaData()->setFilePath(file));
        return s;
    }
};

std::vector<std::shared_ptr<IBuffer>> buffers(size_t n)
{
    std::vector<std::shared_ptr<IBuffer>> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(MediaLib::MallocBuffer::alloc(16));
    return out;
}

GopInfo gop(int64_t start, int32_t size)
{
    GopInfo g;
    g.start = start;
    g.size = size;
    return g;
}

} // namespace

TEST(MediaStreamBasics, StatusAndTheGopCache)
{
    MediaStream fresh;
    EXPECT_EQ(fresh.Status(), 0u);
    EXPECT_FALSE(fresh.isOpenedAndParsed());
    MediaStream failed(Errors::Unsupported);
    EXPECT_EQ(failed.Status(), Errors::Unsupported);

    std::vector<std::shared_ptr<IBuffer>> out;
    EXPECT_FALSE(fresh.cacheGet(gop(0, 1), out));
    EXPECT_TRUE(fresh.cacheGet(gop(-1, 0), out));
    EXPECT_TRUE(out.empty());

    auto four = buffers(4);
    fresh.cacheAdd(gop(8, 4), four);
    ASSERT_TRUE(fresh.cacheGet(gop(8, 4), out));
    EXPECT_EQ(out, four);
    auto other = buffers(4);
    fresh.cacheAdd(gop(8, 4), other); // the GOP already cached keeps its buffers
    ASSERT_TRUE(fresh.cacheGet(gop(8, 4), out));
    EXPECT_EQ(out, four);
    auto three = buffers(3);
    fresh.cacheAdd(gop(16, 4), three); // a count that does not fit clears the cache
    EXPECT_FALSE(fresh.cacheGet(gop(8, 4), out));
    EXPECT_TRUE(fresh.cacheGet(gop(-1, 0), out));
    fresh.cacheAdd(gop(16, 4), four);
    fresh.closeFile(false);
    EXPECT_FALSE(fresh.cacheGet(gop(16, 4), out));

    // Slots exist for the compressed types 100 to 111 only.
    GenericCodecDescriptor d;
    d.data = MediaLib::MallocBuffer::alloc(4);
    EXPECT_FALSE(fresh.setCodecParameters(ImageFormat::YUV8Bit, d));
    EXPECT_FALSE(fresh.setCodecParameters(ImageFormat::Formats(112), d));
    EXPECT_FALSE(fresh.getCodecParameters(ImageFormat::YUV8Bit, d));
    EXPECT_TRUE(fresh.setCodecParameters(ImageFormat::PRORES422PROXY, d));
    GenericCodecDescriptor back;
    EXPECT_TRUE(fresh.getCodecParameters(ImageFormat::PRORES422PROXY, back));
    EXPECT_EQ(back.data, d.data);
}

TEST_F(StreamDir, OpensOnceAndAsksTheParserForCodecRecordsOnce)
{
    FakeSpec spec;
    spec.format = videoFormat(1920, 1080, 1, 25, 1, ImageFormat::H264);
    spec.frames = 25;
    spec.h264Record = "avcC-record";
    parsers.catalogue->set("take.mxf", spec);
    touch(dir / "take.mxf", 100);
    auto s = streamOf(dir / "take.mxf");
    EXPECT_TRUE(s->isOnline());
    s->openFile();
    ASSERT_TRUE(s->isOpenedAndParsed());
    EXPECT_EQ(s->getFormat().image.type, ImageFormat::H264);
    EXPECT_EQ(s->getMetaData()->getValue<unsigned long long>(L"MediaLib:clipSize", 0), 100u);
    s->openFile();
    EXPECT_EQ(parsers.catalogue->parseCount(), 1);

    GenericCodecDescriptor d;
    ASSERT_TRUE(s->getCodecParameters(ImageFormat::H264, d));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data->data), d.data->size), "avcC-record");
    ASSERT_TRUE(s->getCodecParameters(ImageFormat::H264, d));
    EXPECT_EQ(parsers.catalogue->codecQueries, 1);
    EXPECT_FALSE(s->getCodecParameters(ImageFormat::HEVC, d));

    // Closed without dropping the parser, a container stream is no longer open.
    s->closeFile(false);
    EXPECT_FALSE(s->isOpenedAndParsed());
    s->openFile(); // the slots are forgotten: the parser is asked again
    ASSERT_TRUE(s->getCodecParameters(ImageFormat::H264, d));
    EXPECT_EQ(parsers.catalogue->codecQueries, 3);

    // A stamp not older than the file skips the parse but still reads the format.
    s->getMetaData()->setValue<std::wstring>(L"xmp:ModifyDate", L"2100-01-01T00:00:00+00:00");
    s->getMetaData()->setValue<unsigned>(L"MediaLib:imageWidth", 1280);
    const int parses = parsers.catalogue->parseCount();
    s->updateMetaDataFromFile(false);
    EXPECT_EQ(parsers.catalogue->parseCount(), parses);
    EXPECT_EQ(s->getFormat().image.width, 1280u);
    s->updateMetaDataFromFile(true);
    EXPECT_EQ(parsers.catalogue->parseCount(), parses + 1);
    EXPECT_EQ(s->getFormat().image.width, 1920u);

    // Renaming points the stream at another file: a new parser for it.
    parsers.catalogue->set("new.mxf", spec);
    touch(dir / "new.mxf", 7);
    std::shared_ptr<FileParser> before = s->getParser();
    s->changeName(L"new");
    EXPECT_NE(s->getParser(), before);
    EXPECT_EQ(s->getParser()->getPath(), dir / "new.mxf");
}

TEST_F(StreamDir, ParseFailuresAndOfflineFiles)
{
    FakeSpec bad;
    bad.parseStatus = Errors::NotRecognised;
    parsers.catalogue->set("bad.mxf", bad);
    touch(dir / "bad.mxf");
    auto s = streamOf(dir / "bad.mxf");
    s->openFile();
    EXPECT_EQ(s->Status(), Errors::NotRecognised);
    EXPECT_FALSE(s->isOpenedAndParsed());

    // Off line is no error.
    auto gone = streamOf(dir / "gone.mxf");
    EXPECT_FALSE(gone->isOnline());
    gone->openFile();
    EXPECT_EQ(gone->Status(), 0u);
    EXPECT_FALSE(gone->isOpenedAndParsed());

    // An extension without parser.
    auto odd = streamOf(dir / "x.mov");
    touch(dir / "x.mov");
    odd->openFile();
    EXPECT_EQ(odd->Status(), Errors::Unsupported);
    MediaLib::ClipOffset o;
    MediaStream none;
    none.getVideoOffset(MediaTimeBase<long long>(0, 25), o, false);
    EXPECT_EQ(o.error, Errors::GeneralFailure);
}

TEST_F(StreamDir, ImageSequencesHoldNoFileAndStayOpenWhenClosed)
{
    FakeParsers dpx(L".dpx");
    FakeSpec spec;
    spec.format = videoFormat(320, 240, 1, 25, 1, ImageFormat::RGB10Bit);
    spec.format.container = ClipFormat::DPX;
    spec.frames = 3;
    spec.flags = FileParser::ImageSequence;
    dpx.catalogue->fallback = spec;
    fs::create_directories(dir / "seq");
    for (int i = 0; i < 3; ++i)
        touch(dir / "seq" / ("f00000" + std::to_string(i) + ".dpx"), 10);
    auto s = streamOf(dir / "seq" / "f000000.dpx");
    EXPECT_TRUE(s->isOnline());
    s->openFile();
    ASSERT_TRUE(s->isOpenedAndParsed());
    s->updateMetaDataFromFile(true); // sized once the frame count is known
    EXPECT_EQ(s->getMetaData()->getValue<unsigned long long>(L"MediaLib:clipSize", 0), 30u);
    s->closeFile(false);
    EXPECT_TRUE(s->isOpenedAndParsed());
    // The parser's path is the first image, never the folder: every refresh makes a new one.
    std::shared_ptr<FileParser> first = s->getParser();
    s->refreshFileParser();
    EXPECT_NE(s->getParser(), first);
    EXPECT_EQ(s->getParser()->getPath(), dir / "seq" / "f000000.dpx");
    s->closeFile(true);
    EXPECT_FALSE(s->isOpenedAndParsed());
}

TEST_F(StreamDir, ParserIsReplacedWhenTheFileChangesOnDisk)
{
    FakeSpec spec;
    spec.format = videoFormat(1920, 1080, 1, 25);
    spec.frames = 5;
    parsers.catalogue->set("take.mxf", spec);
    touch(dir / "take.mxf");
    auto s = streamOf(dir / "take.mxf");
    s->openFile();
    std::shared_ptr<FileParser> first = s->getParser();
    ASSERT_TRUE(first);
    s->refreshFileParser();
    EXPECT_EQ(s->getParser(), first); // same file, same time: kept
    fs::last_write_time(dir / "take.mxf", fs::last_write_time(dir / "take.mxf") - 100);
    EXPECT_TRUE(first->isOutdated());
    s->refreshFileParser();
    EXPECT_NE(s->getParser(), first);
}
