// Read requests and the threaded file reader on ffmpeg-made movies opened as clips: frames read
// end to end through the ordered pool hash equal to ffmpeg's packets in queue order; the
// unordered pool completes every request; a GOP read fills the stream's GOP cache and the next
// frame of that GOP comes from it; aligned reads with their views; chunking; cancellation (23,
// every buffer back in the pool); flush with requests queued, pause and resume; a flush from the
// read callback refused; allocation failures carried to later streams.
#include "FileFormats.h"
#include "FileReader.h"
#include "MediaClip.h"
#include "MediaStream.h"
#include "QTTestSupport.h"
#include "ReadRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

using MediaLib::ClipOffset;
using MediaLib::FileReader;
using MediaLib::MediaPacket;
using MediaLib::MediaTime;
using MediaLib::ReadRequest;
namespace Errors = MediaLib::Errors;

namespace {

using namespace std::chrono_literals;

// Packets reaching the read callback, in arrival order.
struct Collector {
    // The mutex guards packets only. The hook is not guarded, so a test sets it before it sends
    // its first request.
    std::mutex lock;
    std::condition_variable signal;
    std::vector<std::shared_ptr<MediaPacket>> packets;
    std::function<void(const std::shared_ptr<MediaPacket>&)> hook;

    // The hook runs before the lock is taken and before the packet is counted. A hook may
    // therefore take its time or call into the reader without blocking count(), and once
    // waitFor(n) returns true the hooks of the counted packets have finished.
    void operator()(std::shared_ptr<MediaPacket> p)
    {
        if (hook)
            hook(p);
        std::lock_guard<std::mutex> g(lock);
        packets.push_back(std::move(p));
        signal.notify_all();
    }
    // Returns false if fewer than n packets have arrived after 20 seconds, so a lost request fails
    // the test instead of hanging it. Tests read packets without the lock afterwards, which holds
    // only because they wait for as many packets as they expect.
    bool waitFor(size_t n)
    {
        std::unique_lock<std::mutex> g(lock);
        return signal.wait_for(g, 20s, [&] { return packets.size() >= n; });
    }
    size_t count()
    {
        std::lock_guard<std::mutex> g(lock);
        return packets.size();
    }
};

const qttest::Movie& movie(const char* name)
{
    for (const qttest::Movie& m : qttest::movies())
        if (QString(m.name) == name)
            return m;
    throw std::invalid_argument(name);
}

// Copies the bytes, so the result stays valid after the buffer has gone back to its pool. A null
// buffer gives an empty array, whose hash matches no real frame.
QByteArray bytesOf(const std::shared_ptr<MediaLib::IBuffer>& b)
{
    return b ? QByteArray(reinterpret_cast<const char*>(b->data), int(b->size)) : QByteArray();
}

// A buffer pool whose allocations fail from the n-th on.
class FailingPool final : public MediaLib::BufferPool {
public:
    explicit FailingPool(int good) : mGood(good) {}
    std::shared_ptr<MediaLib::IBuffer> alloc(unsigned size) override
    {
        // The count is tested before it is lowered: with good = 1 the first call sees 1 and
        // succeeds, and the second sees 0 and fails. A failure is a default-constructed buffer
        // object, not a null pointer.
        if (mGood-- > 0)
            return MediaLib::MallocBuffer::alloc(size);
        return std::make_shared<MediaLib::MallocBuffer>();
    }
    void runGC() override {}
    void* block_alloc(unsigned) override { return nullptr; }
    void block_dealloc(unsigned, void*) override {}

private:
    int mGood;
};

class FileReaderTest : public ::testing::Test {
protected:
    // The ASSERT macros need a function returning void, so the results are handed over in path,
    // clip and hashes.
    void open(const char* name)
    {
        MediaLib::registerFileFormats();
        const qttest::Made made = qttest::moviePath(movie(name));
        ASSERT_TRUE(made) << made.why;
        path = made.path;
        ASSERT_EQ(MediaLib::Clip::create(path.toStdWString(), nullptr, clip), Errors::NoError);
        clip->openFiles();
        ASSERT_TRUE(clip->getMainStream()->getFile());
        // One hash per packet of the video stream. Tests use the frame number as the index, so
        // hashes[n] belongs to frame(n).
        hashes = qttest::framemd5(path, "0:v");
        ASSERT_FALSE(hashes.isEmpty());
    }
    // Builds a request for frame n and lets the clip fill in where its bytes lie. Nothing is read
    // or allocated until setUpReads(), which a test calls itself or leaves to the reader. With
    // wholeGop the entry covers all samples of the GOP that holds frame n.
    std::shared_ptr<ReadRequest> frame(long long n, bool wholeGop = false)
    {
        MediaPacket::MetaData meta;
        meta.clip = clip;
        auto r = ReadRequest::create(1, unsigned(n), MediaLib::MediaData::video, MediaTime(n, 25), meta);
        clip->getVideoOffsets(n, r->clipOffsets, wholeGop);
        return r;
    }
    // The key -1 reaches the main stream, the one whose offsets are stored under the clip's
    // getMainStreamId().
    static QByteArray md5Of(const std::shared_ptr<MediaPacket>& p, int buffer = 0)
    {
        return qttest::md5(bytesOf(p->data(-1).getData(buffer)));
    }

    QString path;
    std::shared_ptr<MediaLib::Clip> clip;
    QList<QByteArray> hashes;
    // Members are destroyed in reverse order, so the packets held by got are released while this
    // pointer still keeps the pool alive.
    std::shared_ptr<MediaLib::BufferPoolImp> pool = MediaLib::BufferPoolImp::create();
    Collector got;
};

TEST_F(FileReaderTest, TheOrderedPoolReturnsEveryFrameInQueueOrder)
{
    open("prores_hq.mov");
    // The collector owns a mutex and cannot be copied, so the reader gets a reference to it. The
    // reader is a local of the test and ends before the fixture's members do.
    FileReader reader(std::ref(got));
    reader.setAllocator(pool);
    std::vector<std::shared_ptr<ReadRequest>> sent;
    for (int i = 0; i < hashes.size(); ++i) {
        sent.push_back(frame(i));
        reader.request(sent.back(), true);
    }
    ASSERT_TRUE(got.waitFor(sent.size()));
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        // Compares pointers: the callback receives the request object itself, and its place in the
        // vector shows the order of completion.
        EXPECT_EQ(got.packets[i], sent[i]);
        MediaLib::MediaData& d = got.packets[i]->data(-1);
        EXPECT_FALSE(d.isFailed());
        EXPECT_EQ(md5Of(got.packets[i]), hashes[int(i)]);
        EXPECT_EQ(d.format.image.type, MediaLib::ImageFormat::PRORES422HQ);
        EXPECT_TRUE(sent[i]->checkStatus(ReadRequest::Read));
    }
    // Both vectors share ownership of the requests and thus of their buffers. Both must be
    // emptied, and the reader destroyed, before the pool can count zero buffers outstanding.
    got.packets.clear();
    sent.clear();
    reader.destroy();
    EXPECT_EQ(pool->outstanding(), 0);
}

TEST_F(FileReaderTest, TheUnorderedPoolCompletesEveryRequest)
{
    open("x264_bf2.mp4");
    FileReader reader(std::ref(got));
    reader.setAllocator(pool);
    for (int i = 0; i < hashes.size(); ++i)
        reader.request(frame(i), false);
    ASSERT_TRUE(got.waitFor(size_t(hashes.size())));
    std::set<unsigned> seen;
    for (auto& p : got.packets) {
        // Arrival order is open here, so each packet is matched to its hash by its own frame
        // number.
        EXPECT_EQ(md5Of(p), hashes[int(p->data(-1).frameNumber)]);
        seen.insert(p->scheduleId);
    }
    // The set finds repeats: if 50 requests gave 50 callbacks but one request came twice and
    // another not at all, it would hold 49 ids.
    EXPECT_EQ(seen.size(), size_t(hashes.size()));
}

TEST_F(FileReaderTest, AGopReadFillsTheCacheAndTheNextFrameComesFromIt)
{
    open("x264_bf2.mp4");
    FileReader reader(std::ref(got));
    reader.setAllocator(pool);
    auto gop = frame(14, true);
    const ClipOffset entry = gop->clipOffsets.begin()->second;
    ASSERT_GT(entry.sampleCount, 1u);
    reader.request(gop, true);
    ASSERT_TRUE(got.waitFor(1));
    MediaLib::MediaData& d = gop->data(-1);
    // A GOP read yields one buffer per sample, and buffer j holds sample firstSample + j.
    ASSERT_EQ(d.getDataCount(), entry.sampleCount);
    for (uint32_t j = 0; j < entry.sampleCount; ++j)
        EXPECT_EQ(qttest::md5(bytesOf(d.getData(int(j)))), hashes[int(entry.firstSample + j)]) << j;

    auto next = frame(entry.firstSample + 2);
    // Confirms that the single-frame request falls into the GOP just read; otherwise the zero
    // reads expected below would prove nothing about the cache.
    ASSERT_EQ(next->clipOffsets.begin()->second.firstSample, entry.firstSample);
    EXPECT_EQ(next->setUpReads(pool), 0u); // nothing to read: the cached GOP has it
    EXPECT_EQ(md5Of(next), hashes[int(entry.firstSample + 2)]);
}

TEST_F(FileReaderTest, ReadsAreAlignedAndTheViewHoldsTheWantedBytes)
{
    open("prores_hq.mov");
    MediaPacket::MetaData meta;
    meta.clip = clip;
    auto r = ReadRequest::create(1, 1, MediaLib::MediaData::video, MediaTime(0, 25), meta);
    ClipOffset& e = r->clipOffsets[clip->getMainStreamId()];
    e.push_back(5000, 3000, MediaTime(0, 25));
    e.count = 1;
    ASSERT_EQ(r->setUpReads(pool), 1u);
    uint64_t offset = 0;
    uint32_t size = 0;
    auto readlet = r->getNext(offset, size);
    ASSERT_TRUE(readlet);
    // The wanted bytes run from 5000 to 8000. The read starts at the 4096 boundary below and spans
    // 8192 bytes, up to 12288. The view therefore begins 5000 - 4096 = 904 bytes into the base
    // buffer and keeps the wanted size of 3000.
    EXPECT_EQ(offset, 4096u);
    EXPECT_EQ(size, 8192u);
    EXPECT_EQ(readlet->buffers[0]->data - readlet->bases[0], 904);
    EXPECT_EQ(readlet->buffers[0]->size, 3000u);

    // The first request has already handed out its only read through getNext(), so a second one
    // with the same offsets does the real reading, on the test's own thread.
    auto again = ReadRequest::create(1, 1, MediaLib::MediaData::video, MediaTime(0, 25), meta);
    again->clipOffsets = r->clipOffsets;
    again->setUpReads(pool);
    again->doRead();
    ASSERT_TRUE(again->finalizeRequest());
    // Only the first call reports completion, so a request cannot be finished twice.
    EXPECT_FALSE(again->finalizeRequest());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(bytesOf(again->data(-1).getData(0)), qttest::readAt(f, 5000, 3000));
}

TEST_F(FileReaderTest, ALargeReadIsCutIntoChunksOfOneBuffer)
{
    auto r = ReadRequest::create(1, 1, MediaLib::MediaData::video, MediaTime(0, 25), MediaPacket::MetaData());
    auto readlet = std::make_shared<ReadRequest::readlet_t>();
    readlet->fileOffsets = {8192};
    readlet->readSizes = {250003456};
    readlet->totalSize = 250003456;
    readlet->startOffset = 8192;
    // No file is opened and no buffer is allocated; only the arithmetic is tested. 250003456 = 2 *
    // 104857600 + 40288256 gives three chunks, at offsets 8192, 104865792 and 209723392.
    EXPECT_EQ(r->addRequests({readlet}), 3u);
    const uint32_t expected[] = {104857600, 104857600, 40288256};
    uint64_t at = 8192;
    for (uint32_t want : expected) {
        uint64_t offset = 0;
        uint32_t size = 0;
        ASSERT_EQ(r->getNext(offset, size), readlet);
        EXPECT_EQ(offset, at);
        EXPECT_EQ(size, want);
        at += want;
    }
    uint64_t offset = 0;
    uint32_t size = 0;
    EXPECT_FALSE(r->getNext(offset, size));
    // Handing out a chunk does not complete it: all three are still counted after the last
    // getNext().
    EXPECT_EQ(readlet->remainingTasks.load(), 3);
}

TEST_F(FileReaderTest, CancelledRequestsReport23AndGiveTheirBuffersBack)
{
    open("x264_bf2.mp4"); // frames after a GOP start can be cancelled
    {
        FileReader reader(std::ref(got));
        reader.setAllocator(pool);
        reader.init();
        // Pausing before the first request keeps the workers from taking any, so the cancellation
        // below cannot race with a read.
        reader.setPaused(true);
        std::vector<std::shared_ptr<ReadRequest>> sent;
        for (int i = 0; i < 3; ++i) {
            // The index is one behind the frame number: sent[0] is frame 1 and sent[2] is frame 3,
            // hence hashes[3] below.
            sent.push_back(frame(i + 1));
            reader.request(sent.back(), true);
        }
        EXPECT_GT(pool->outstanding(), 0);
        EXPECT_TRUE(sent[1]->checkStatus(ReadRequest::Pending));
        EXPECT_TRUE(sent[1]->tryCancelRequest(Errors::ReadCancelled));
        EXPECT_FALSE(sent[1]->tryCancelRequest(Errors::ReadCancelled)); // its streams have failed
        reader.setPaused(false);
        // The cancelled request still reaches the callback, so three packets are awaited, not two.
        ASSERT_TRUE(got.waitFor(3));
        EXPECT_EQ(sent[1]->data(-1).getError(), Errors::ReadCancelled);
        EXPECT_EQ(sent[1]->data(-1).getDataCount(), 0u);
        EXPECT_EQ(md5Of(sent[2]), hashes[3]);
        EXPECT_FALSE(sent[0]->tryCancelRequest(Errors::ReadCancelled)); // already read
        auto start = frame(0);
        start->setUpReads(pool);
        EXPECT_FALSE(start->tryCancelRequest(Errors::ReadCancelled)); // a GOP start is always read
        auto never = ReadRequest::create(1, 9, MediaLib::MediaData::video, MediaTime(0, 25), MediaPacket::MetaData());
        EXPECT_FALSE(never->tryCancelRequest(Errors::ReadCancelled)); // not set up
        // got outlives this block, so its packets are dropped by hand. The requests and the reader
        // go at the closing brace, after which the pool must have everything back.
        got.packets.clear();
    }
    EXPECT_EQ(pool->outstanding(), 0);
}

TEST_F(FileReaderTest, FlushDropsQueuedRequestsAndTheNextRequestStartsAfresh)
{
    open("prores_hq.mov");
    FileReader reader(std::ref(got));
    reader.setAllocator(pool);
    reader.init();
    reader.setPaused(true);
    auto queued = frame(0);
    reader.request(queued, false);
    reader.request(frame(1), true);
    EXPECT_TRUE(queued->checkStatus(ReadRequest::Pending)); // paused: no worker took it
    reader.flush();
    EXPECT_FALSE(reader.hasPools());
    EXPECT_EQ(got.count(), 0u);
    auto later = frame(2);
    // The reader was never unpaused, yet this request completes: the pause does not carry over to
    // the pools made after a flush.
    reader.request(later, true);
    ASSERT_TRUE(got.waitFor(1));
    EXPECT_EQ(got.packets[0], later);
    EXPECT_EQ(md5Of(later), hashes[2]);
}

TEST_F(FileReaderTest, FlushFromTheReadCallbackIsRefused)
{
    open("prores_hq.mov");
    FileReader reader(std::ref(got));
    reader.setAllocator(pool);
    // Atomic because the hook sets it on a reader thread while the test thread reads it.
    std::atomic<bool> refused{false};
    got.hook = [&](const std::shared_ptr<MediaPacket>&) {
        try {
            reader.flush();
        } catch (const std::logic_error&) {
            refused = true;
        }
    };
    reader.request(frame(0), true);
    ASSERT_TRUE(got.waitFor(1));
    EXPECT_TRUE(refused);
    EXPECT_TRUE(reader.hasPools());
}

TEST_F(FileReaderTest, EmptyAndFailedEntriesStillComplete)
{
    open("prores_hq.mov");
    FileReader reader(std::ref(got));
    reader.setAllocator(pool);
    auto empty = ReadRequest::create(1, 1, MediaLib::MediaData::video, MediaTime(0, 25), MediaPacket::MetaData());
    reader.request(empty, false);
    auto failed = frame(0);
    // The index operator adds a second stream, 7, that carries an error from the start. The main
    // stream's entry in the same request must still be read.
    failed->clipOffsets[7].error = Errors::BeyondEnd;
    reader.request(failed, false);
    ASSERT_TRUE(got.waitFor(2));
    EXPECT_TRUE(empty->dataStore().empty());
    EXPECT_EQ(failed->data(7).getError(), Errors::BeyondEnd);
    EXPECT_EQ(md5Of(failed), hashes[0]);
}

TEST_F(FileReaderTest, AnAllocationFailureFailsThatStreamAndTheLaterOnes)
{
    open("prores_hq.mov");
    MediaPacket::MetaData meta;
    auto r = ReadRequest::create(1, 1, MediaLib::MediaData::video, MediaTime(0, 25), meta);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (int id : {1, 2, 3}) {
        ClipOffset& e = r->clipOffsets[id];
        // Each stream names its own file here, so the request needs no clip in its metadata.
        e.separateFile = true;
        e.path = path.toStdString();
        e.push_back(100 * id, 500, MediaTime(0, 25));
    }
    auto failing = std::make_shared<FailingPool>(1);
    // The pool serves one allocation: stream 1 gets a buffer, stream 2 fails and stream 3 fails
    // after it, which leaves one read to do. The data of stream 1 must survive the failures behind
    // it.
    ASSERT_EQ(r->setUpReads(failing), 1u);
    r->doRead();
    ASSERT_TRUE(r->finalizeRequest());
    EXPECT_EQ(bytesOf(r->data(1).getData(0)), qttest::readAt(f, 100, 500));
    EXPECT_EQ(r->data(2).getError(), Errors::OutOfMemory);
    EXPECT_EQ(r->data(3).getError(), Errors::OutOfMemory);
}

} // namespace
