// Ordered and unordered worker pools, and the processing node over two ordered pools: arrival
// order across any number of workers and completion orders, the last flag, pausing, stopping,
// the queue bound, pass-through kinds, worker names, and a stress run for the thread checker.
#include "MultiProcess.h"
#include "NodeTestSupport.h"
#include "ProcessNode.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <thread>

using namespace MediaLib;
using namespace mediatest;

namespace {

// Fills the owner parameter of the pool template; these pools need nothing from an owner.
struct NoOwner {};
using Item = std::shared_ptr<uint32_t>;
using OrderedPool = MultiProcess<NoOwner, Item, true>;
using UnorderedPool = MultiProcess<NoOwner, Item, false>;

// What a pool handed on.
struct Results {
    // One delivery, with the thread that made it, so a test can tell whether a group was handed on
    // by one worker.
    struct Entry {
        uint32_t id;
        Errors::Error error;
        bool last;
        std::thread::id thread;
    };
    // Guards both containers: workers write to them while the test thread reads.
    std::mutex lock;
    std::condition_variable signal;
    std::vector<Entry> entries;
    std::map<uint32_t, std::thread::id> processedOn;

    // Runs on whichever thread the pool delivers from. The entry is stored before the signal,
    // under the same lock, so a waiter that wakes sees it.
    void add(const Item& item, Errors::Error e, bool last)
    {
        std::lock_guard<std::mutex> g(lock);
        entries.push_back(Entry{*item, e, last, std::this_thread::get_id()});
        signal.notify_all();
    }
    void processed(uint32_t id)
    {
        std::lock_guard<std::mutex> g(lock);
        processedOn[id] = std::this_thread::get_id();
    }
    // Returns at once if n results are already there, and false if the deadline passes first. More
    // than n also counts, so tests that need an exact number check the size separately.
    bool waitFor(size_t n)
    {
        std::unique_lock<std::mutex> g(lock);
        return signal.wait_for(g, kDeadline, [&] { return entries.size() >= n; });
    }
    // Returns a copy, so the caller can go through it without holding the lock.
    std::vector<Entry> snapshot()
    {
        std::lock_guard<std::mutex> g(lock);
        return entries;
    }
    size_t size()
    {
        std::lock_guard<std::mutex> g(lock);
        return entries.size();
    }
};

// Makes a pool whose process step stops at the item's gate until the test opens it, which puts
// completion order in the test's hands. The lambdas refer to gates and results by reference, so
// both must outlive the workers.
template <typename Pool>
std::shared_ptr<Pool> gatedPool(Gates& gates, Results& results)
{
    return Pool::create(
        [&](Item item) {
            results.processed(*item);
            gates.pass(*item);
            // Ids 2, 5, 8 and so on fail, so a table run also shows that each error stays with its
            // item.
            return Errors::Error(*item % 3 == 2 ? Errors::GeneralFailure : Errors::NoError);
        },
        [&](Item item, Errors::Error e, bool last) { results.add(item, e, last); }, nullptr, nullptr, nullptr);
}

class WorkerPoolTest : public MediaFixture {};

// A case can run only if the id at each step is below step + workers, because a later item has not
// been taken by then.
struct OrderCase {
    int workers;
    std::vector<uint32_t> completion; // ids 0..n-1 in the order they finish
};

// GoogleTest calls this to print the parameter, so a failing case shows its worker count and order
// instead of raw bytes.
void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << c.workers << " workers, finishing";
    for (uint32_t id : c.completion)
        *os << ' ' << id;
}

class OrderedPoolTable : public MediaFixture, public testing::WithParamInterface<OrderCase> {};

// Items are queued while all gates are shut and then finished one at a time in the order of the
// case. Since they are all in the pool before the first finishes, it runs dry only at item n - 1,
// the only one that may carry the last flag.
TEST_P(OrderedPoolTable, ResultsLeaveInArrivalOrderWithLastOnlyWhenDry)
{
    const OrderCase& c = GetParam();
    const size_t n = c.completion.size();
    Gates gates;
    Results results;
    auto pool = gatedPool<OrderedPool>(gates, results);
    ASSERT_TRUE(pool->initThreads(c.workers));
    for (uint32_t i = 0; i < n; ++i)
        pool->addData(std::make_shared<uint32_t>(i));

    for (size_t step = 0; step < n; ++step) {
        uint32_t id = c.completion[step];
        // Workers take items in order, so this one has started once enough have finished.
        ASSERT_LT(id, step + size_t(c.workers)) << "case cannot run with this many workers";
        ASSERT_TRUE(gates.waitStarted(id));
        gates.open(id);
        // Finished means handed on or waiting for an earlier one.
        ASSERT_TRUE(waitUntil([&] { return results.size() + pool->finishedWaiting() == step + 1; }));
    }
    ASSERT_TRUE(results.waitFor(n));
    auto got = results.snapshot();
    ASSERT_EQ(got.size(), n);
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(got[i].id, i);
        EXPECT_EQ(got[i].error, i % 3 == 2 ? Errors::GeneralFailure : Errors::NoError);
        EXPECT_EQ(got[i].last, i + 1 == n) << "item " << i;
    }
    // What one completion releases (itself and the finished items behind it) leaves together,
    // handed on by one worker.
    std::set<uint32_t> done;
    // Replays the case to find the groups. For order 2, 1, 0 the first two completions release
    // nothing, and the third moves delivered from 0 to 3, so items 0 to 2 must share one thread.
    size_t delivered = 0;
    for (uint32_t id : c.completion) {
        done.insert(id);
        size_t from = delivered;
        while (done.count(uint32_t(delivered)))
            ++delivered;
        std::set<std::thread::id> threads;
        for (size_t k = from; k < delivered; ++k)
            threads.insert(got[k].thread);
        // At most one, not exactly one: a completion that releases nothing leaves the set empty.
        EXPECT_LE(threads.size(), 1u) << "items " << from << " to " << delivered;
    }
    EXPECT_TRUE(pool->stopAll(true));
}

// The cases run from a single worker, where no reordering is possible, to eight. In the last one
// 7, 6, 5 and 4 finish early and wait, and the completion of 3 then releases items 3 to 7
// together.
INSTANTIATE_TEST_SUITE_P(
    WorkersAndCompletionOrders, OrderedPoolTable,
    testing::Values(OrderCase{1, {0, 1, 2, 3}}, OrderCase{2, {1, 0, 3, 2}}, OrderCase{2, {0, 2, 1, 3, 4}},
                    OrderCase{3, {2, 1, 0}}, OrderCase{3, {1, 2, 0, 4, 3, 5}}, OrderCase{3, {0, 1, 2}},
                    OrderCase{4, {3, 2, 1, 0, 7, 6, 5, 4}}, OrderCase{4, {1, 3, 0, 2, 5, 4}},
                    OrderCase{8, {7, 0, 6, 1, 5, 2, 4, 3}}));

// Each item is delivered before the next is added, so the pool is empty three times and the flag
// has to come back each time. The ids are multiples of 3, so none of them fails.
TEST_F(WorkerPoolTest, LastIsSetEachTimeThePoolRunsDry)
{
    Gates gates;
    gates.openAll();
    Results results;
    auto pool = gatedPool<OrderedPool>(gates, results);
    ASSERT_TRUE(pool->initThreads(2));
    for (uint32_t i = 0; i < 3; ++i) {
        pool->addData(std::make_shared<uint32_t>(i * 3));
        ASSERT_TRUE(results.waitFor(i + 1));
        EXPECT_TRUE(results.snapshot().back().last);
    }
    pool->stopAll(true);
}

// Both items must be in a worker's hands before a gate opens. Item 1 is then finished and
// delivered first, and an unordered pool does not hold it back for item 0.
TEST_F(WorkerPoolTest, UnorderedPoolHandsOnInCompletionOrder)
{
    Gates gates;
    Results results;
    auto pool = gatedPool<UnorderedPool>(gates, results);
    ASSERT_TRUE(pool->initThreads(2));
    pool->addData(std::make_shared<uint32_t>(0));
    pool->addData(std::make_shared<uint32_t>(1));
    ASSERT_TRUE(gates.waitStarted(0));
    ASSERT_TRUE(gates.waitStarted(1));
    gates.open(1);
    // Item 0 stays behind its gate until item 1 has been delivered, so the order does not depend
    // on timing.
    ASSERT_TRUE(results.waitFor(1));
    gates.open(0);
    ASSERT_TRUE(results.waitFor(2));
    auto got = results.snapshot();
    EXPECT_EQ(got[0].id, 1u);
    EXPECT_EQ(got[1].id, 0u);
    // Item 0 leaves nothing behind it in the pool, so the flag goes to it, although it arrived
    // first.
    EXPECT_TRUE(got[1].last);
    pool->stopAll(true);
}

TEST_F(WorkerPoolTest, StartAndStopRefuseTheSecondCall)
{
    Gates gates;
    gates.openAll();
    Results results;
    auto pool = gatedPool<OrderedPool>(gates, results);
    // If this item were kept, it would be the first result once the workers start; the check for
    // id 1 below shows that it was not.
    pool->addData(std::make_shared<uint32_t>(9)); // not running: dropped
    EXPECT_FALSE(pool->stopAll(true));
    EXPECT_TRUE(pool->initThreads(2));
    // The count is compared around the second start, because a refused call must not leave extra
    // threads behind either.
    int before = Vyn::Core::liveMediaThreads();
    EXPECT_FALSE(pool->initThreads(3));
    EXPECT_EQ(Vyn::Core::liveMediaThreads(), before);
    pool->addData(std::make_shared<uint32_t>(1));
    ASSERT_TRUE(results.waitFor(1));
    EXPECT_EQ(results.snapshot()[0].id, 1u);
    EXPECT_TRUE(pool->stopAll(true));
    EXPECT_FALSE(pool->stopAll(true));
    EXPECT_FALSE(pool->isRunning());
}

// Pausing comes before the first item, so no worker can have taken one and the queue length is
// exactly 4. Resuming has to wake the workers without a further addData.
TEST_F(WorkerPoolTest, PausedWorkersTakeNothing)
{
    Gates gates;
    gates.openAll();
    Results results;
    auto pool = gatedPool<OrderedPool>(gates, results);
    ASSERT_TRUE(pool->initThreads(2));
    pool->setPaused(true);
    for (uint32_t i = 0; i < 4; ++i)
        pool->addData(std::make_shared<uint32_t>(i));
    EXPECT_EQ(pool->queueLength(), 4u);
    EXPECT_EQ(results.size(), 0u);
    pool->setPaused(false);
    ASSERT_TRUE(results.waitFor(4));
    EXPECT_EQ(pool->queueLength(), 0u);
    pool->stopAll(true);
}

// A worker that waited for its own end would never return, so stopAll has to refuse when called
// from the process step or from the result step, whichever argument it gets.
TEST_F(WorkerPoolTest, StopOnOwnWorkerIsRefused)
{
    // Declared before it is created because the lambdas refer to this variable; it is filled in
    // before a worker can run them.
    std::shared_ptr<OrderedPool> pool;
    // -1 means not called yet, 0 refused, 1 accepted.
    std::atomic<int> inProcess{-1}, inResult{-1};
    pool = OrderedPool::create(
        [&](Item) {
            inProcess = pool->stopAll(true) ? 1 : 0;
            return Errors::Error(0);
        },
        [&](Item, Errors::Error, bool) { inResult = pool->stopAll(false) ? 1 : 0; }, nullptr, nullptr, nullptr);
    ASSERT_TRUE(pool->initThreads(1));
    pool->addData(std::make_shared<uint32_t>(0));
    // Waiting for the result step alone is enough, since the process step of the same item has run
    // before it.
    ASSERT_TRUE(waitUntil([&] { return inResult.load() != -1; }));
    EXPECT_EQ(inProcess.load(), 0);
    EXPECT_EQ(inResult.load(), 0);
    EXPECT_TRUE(pool->isRunning());
    // From the test thread the same call is accepted, so the refusals did no lasting harm to the
    // pool.
    EXPECT_TRUE(pool->stopAll(true));
}

// Covers a pool whose last reference is dropped inside its own result step, so its destruction
// starts on a worker that cannot wait for itself.
TEST_F(WorkerPoolTest, PoolReleasedOnItsOwnWorkerEndsCleanly)
{
    std::atomic<int> ended{0};
    std::atomic<bool> released{false};
    // An extra level of sharing: the result lambda keeps the outer pointer while its reset empties
    // the inner one. Until that reset the pool and its lambda keep each other alive.
    auto holder = std::make_shared<std::shared_ptr<OrderedPool>>();
    *holder = OrderedPool::create([](Item) { return Errors::Error(0); },
                                  [holder, &released](Item, Errors::Error, bool) {
                                      holder->reset(); // the last reference goes here
                                      released = true;
                                  },
                                  nullptr, [&] { ++ended; }, nullptr);
    ASSERT_TRUE((*holder)->initThreads(2));
    (*holder)->addData(std::make_shared<uint32_t>(0));
    ASSERT_TRUE(waitUntil([&] { return released.load(); }));
    // Every worker ends; none runs the end function of an owner going on one of them.
    EXPECT_TRUE(Vyn::Core::waitForMediaThreads(mThreadsBefore, kDeadline));
    EXPECT_EQ(ended.load(), 0);
}

// --- processing node

class GatedNode : public ProcessNode {
public:
    // Starts the workers in this constructor, not in the base one: a virtual call made while the
    // base is being built would not reach the worker counts overridden here. By this point the
    // gates and counters exist as well.
    GatedNode(int videoWorkers, int audioWorkers, size_t bound = kDefaultQueueBound)
        : ProcessNode(bound), mVideo(videoWorkers), mAudio(audioWorkers)
    {
        initThreads();
    }
    // Workers call overrides of this class and use its gates, so they must have ended before its
    // members are destroyed; the base destructor would be too late.
    ~GatedNode() override { stopThreads(); }

    void onDestroy() override { stopThreads(); }
    Errors::Error processVideo(PacketPtr p) override { return work(p, videoCalls, videoThreads); }
    Errors::Error processAudio(PacketPtr p) override { return work(p, audioCalls, audioThreads); }
    int getThreadCountVideo() override { return mVideo; }
    int getThreadCountAudio() override { return mAudio; }
    // Runs on the new worker itself, so pthread_self names that worker. Linux thread names take at
    // most 16 bytes with the closing zero, which is the size of the buffer.
    void initVideoThread() override
    {
        ++videoStarts;
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard<std::mutex> g(lock);
        workerNames.insert(name);
    }
    void exitVideoThread() override { ++videoEnds; }
    bool videoRunning() const { return videoPool()->isRunning(); }

    Gates gates;
    // Answer by packet id; an id without an entry gives NoError. Workers read this map without a
    // lock, so it has to be filled before the first packet is sent.
    std::map<uint32_t, Errors::Error> answers;
    std::atomic<int> videoCalls{0}, audioCalls{0}, videoStarts{0}, videoEnds{0};
    // Guards the three sets below; the counters are atomic and need no lock.
    std::mutex lock;
    std::set<std::thread::id> videoThreads, audioThreads;
    std::set<std::string> workerNames;

private:
    // The call and its thread are recorded before the gate, so a packet that is still held already
    // counts as called.
    Errors::Error work(const PacketPtr& p, std::atomic<int>& calls, std::set<std::thread::id>& threads)
    {
        ++calls;
        {
            // The lock ends with this block. Held across the gate, it would stop the other workers
            // from recording themselves, and a test that wants two packets in hand would hang.
            std::lock_guard<std::mutex> g(lock);
            threads.insert(std::this_thread::get_id());
        }
        gates.pass(p->scheduleId);
        auto it = answers.find(p->scheduleId);
        return it == answers.end() ? Errors::NoError : it->second;
    }

    int mVideo, mAudio;
};

class ProcessNodeTest : public MediaFixture {
protected:
    // A node linked to a sink; both are torn down at the end.
    std::shared_ptr<GatedNode> makeNode(int video, int audio, size_t bound = ProcessNode::kDefaultQueueBound)
    {
        node = MediaNode::create<GatedNode>(video, audio, bound);
        sink = MediaNode::create<SinkNode>();
        // The sink is linked before a test can send a packet, so no delivery happens without an
        // output.
        node->setOutputNode(sink);
        return node;
    }
    void TearDown() override
    {
        // Tests that build their own nodes leave this pointer empty.
        if (node) {
            // Gates open first: destroying the node joins its workers, and one still held at a
            // gate would never end.
            node->gates.openAll();
            node->destroyHub();
        }
        node.reset();
        sink.reset();
        MediaFixture::TearDown();
    }

    std::shared_ptr<GatedNode> node;
    std::shared_ptr<SinkNode> sink;
};

// Six packets go in and the two answered PacketConsumed stop in the node, so four arrive. Those
// answered with a failure travel on like the good ones, and all keep their order.
TEST_F(ProcessNodeTest, AnswerThirtyThreeConsumesEveryOtherAnswerPassesOn)
{
    makeNode(2, 1);
    node->gates.openAll();
    const std::map<uint32_t, Errors::Error> answers = {
        {0, Errors::NoError}, {1, Errors::PacketConsumed}, {2, Errors::GeneralFailure},
        {3, Errors::CodecFailed}, {4, Errors::PacketConsumed}, {5, Errors::NoError}};
    node->answers = answers;
    for (const auto& kv : answers)
        node->newPacket(makePacket(kv.first, MediaData::video));
    ASSERT_TRUE(sink->waitForPackets(4)); // the last one among them: all are through
    EXPECT_EQ(sink->ids(), (std::vector<uint32_t>{0, 2, 3, 5}));
}

// The only video packet sent is held at its gate. Audio has to flow meanwhile, which it could not
// if the two kinds shared workers or one order.
TEST_F(ProcessNodeTest, AudioAndVideoPoolsAreIndependent)
{
    makeNode(2, 1);
    node->newPacket(makePacket(100, MediaData::video)); // held at its gate
    ASSERT_TRUE(node->gates.waitStarted(100));
    for (uint32_t i = 0; i < 3; ++i) {
        // Opened before the packet is sent, so audio never waits for the test.
        node->gates.open(i);
        node->newPacket(makePacket(i, MediaData::audio));
    }
    ASSERT_TRUE(sink->waitForPackets(3));
    EXPECT_EQ(sink->ids(), (std::vector<uint32_t>{0, 1, 2}));
    node->gates.open(100);
    ASSERT_TRUE(sink->waitForPackets(4));
    EXPECT_EQ(sink->ids().back(), 100u);
    // Workers are still alive here and write to these sets under the same lock.
    std::lock_guard<std::mutex> g(node->lock);
    for (auto id : node->audioThreads)
        EXPECT_EQ(node->videoThreads.count(id), 0u);
}

TEST_F(ProcessNodeTest, KindFlagsChooseThePool)
{
    makeNode(1, 1);
    node->gates.openAll();
    // A packet with both flags must be processed once, not once in each pool; audio wins.
    node->newPacket(makePacket(1, MediaData::audio | MediaData::video)); // audio only
    ASSERT_TRUE(sink->waitForPackets(1));
    EXPECT_EQ(node->audioCalls.load(), 1);
    EXPECT_EQ(node->videoCalls.load(), 0);

    node->newPacket(makePacket(2, MediaData::header)); // neither: straight on, here
    // No wait is needed: the packet is delivered inside newPacket, on the calling thread, before
    // the call returns.
    ASSERT_EQ(sink->arrivals().size(), 2u);
    EXPECT_EQ(sink->arrivals()[1].thread, std::this_thread::get_id());
    EXPECT_EQ(node->videoCalls.load() + node->audioCalls.load(), 1);
}

// The gates stay shut, so a packet that did reach a process step would be stuck and the count of 3
// would fail.
TEST_F(ProcessNodeTest, KindWithoutWorkersPassesStraightThrough)
{
    makeNode(0, 1);
    for (uint32_t i = 0; i < 3; ++i)
        node->newPacket(makePacket(i, MediaData::video));
    ASSERT_EQ(sink->arrivals().size(), 3u);
    for (const auto& a : sink->arrivals())
        EXPECT_EQ(a.thread, std::this_thread::get_id());
    EXPECT_EQ(node->videoCalls.load(), 0);
    EXPECT_EQ(node->videoStarts.load(), 0);
}

TEST_F(ProcessNodeTest, StopThreadsDropsTheQueueAndJoins)
{
    makeNode(1, 1);
    for (uint32_t i = 0; i < 3; ++i)
        node->newPacket(makePacket(i, MediaData::video));
    ASSERT_TRUE(node->gates.waitStarted(0));
    // Packet 0 has left the queue for the worker; 1 and 2 are still in it.
    EXPECT_EQ(node->videoQueueLength(), 2u);
    EXPECT_TRUE(node->checkStatus(MediaHubElement::Running));

    // stopThreads joins a worker that is held at gate 0, so it needs a thread of its own; called
    // here it would block before the gate could be opened.
    std::thread stopper([&] { node->stopThreads(); });
    // The gate must not open until the stop has taken hold. Opened earlier, packet 0 could still
    // be handed on and a queued one could start.
    ASSERT_TRUE(waitUntil([&] { return node->IsTerminated() && !node->videoRunning(); }));
    node->gates.open(0); // the packet in hand finishes but is not handed on
    stopper.join();
    EXPECT_TRUE(node->checkStatus(MediaHubElement::Stopped));
    // Only packet 0 was processed; the two queued ones were dropped without a call.
    EXPECT_EQ(node->videoCalls.load(), 1);
    EXPECT_EQ(node->videoQueueLength(), 0u);
    EXPECT_EQ(node->videoStarts.load(), 1);
    EXPECT_EQ(node->videoEnds.load(), 1);
    EXPECT_TRUE(sink->arrivals().empty());

    // Afterwards packets pass straight on.
    node->newPacket(makePacket(7, MediaData::video));
    // Delivered without a wait and on this thread, like a kind that has no workers.
    ASSERT_EQ(sink->ids(), std::vector<uint32_t>{7});
    EXPECT_EQ(sink->arrivals()[0].thread, std::this_thread::get_id());
}

// The bound of 3 counts waiting packets, not the one in hand. Packets over it are failed but still
// take a place in the queue, so the order at the sink has no gaps.
TEST_F(ProcessNodeTest, PacketsOverTheBoundAreFailedAndKeepTheirPlace)
{
    makeNode(1, 1, 3);
    node->newPacket(makePacket(0, MediaData::video)); // in hand
    // Packet 0 must be in the worker's hands first; still waiting, it would take one of the three
    // places.
    ASSERT_TRUE(node->gates.waitStarted(0));
    for (uint32_t i = 1; i <= 3; ++i) // the three that fit
        node->newPacket(makePacket(i, MediaData::video));
    node->newPacket(makePacket(4, MediaData::video)); // over: failed with 24
    node->newPacket(makeMarker(5, MediaData::video)); // over, but an end marker: processed
    node->newPacket(makePacket(6, MediaData::video)); // over: failed
    // Packets 1 to 6 are all waiting, the failed ones and the marker included.
    EXPECT_EQ(node->videoQueueLength(), 6u);
    // The messages arrive while the worker is still held, so drops are reported on entry and not
    // when the packet comes to the front.
    ASSERT_TRUE(sink->waitForMessages(MessageType::FrameDropped, 2));
    for (const auto& m : sink->messages()) {
        if (auto* d = Messaging::messageAs<Messaging::FrameDroppedMessage>(m, MessageType::FrameDropped)) {
            EXPECT_EQ(d->param, -1.0);
        }
    }

    node->gates.openAll();
    ASSERT_TRUE(sink->waitForPackets(7));
    EXPECT_EQ(sink->ids(), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6}));
    auto got = sink->arrivals();
    for (uint32_t i : {0u, 1u, 2u, 3u})
        EXPECT_FALSE(got[i].packet->streamFailedAny()) << i;
    // A failed packet reaches the sink with its error set and its data emptied, so what follows
    // can see the gap.
    for (uint32_t i : {4u, 6u}) {
        EXPECT_EQ(got[i].packet->data(0).getError(), Errors::FrameDropped);
        EXPECT_EQ(got[i].packet->data(0).getDataCount(), 0u);
    }
    EXPECT_TRUE(got[5].packet->dataStore().empty());
    EXPECT_EQ(node->videoCalls.load(), 5); // 0-3 and the marker
    EXPECT_TRUE(node->gates.started(5));
    // It never got as far as the gate, so it was passed over without being processed.
    EXPECT_FALSE(node->gates.started(4));
    // Still two after the queue has drained, so each drop was reported once.
    EXPECT_EQ(sink->count(MessageType::FrameDropped), 2u);
}

TEST_F(ProcessNodeTest, WorkersCarryThePoolName)
{
    makeNode(3, 0);
    ASSERT_TRUE(waitUntil([&] { return node->videoStarts == 3; }));
    std::lock_guard<std::mutex> g(node->lock);
    // A set of one name means that all three workers carry the same one. Its 15 characters and the
    // closing zero just fill the 16 bytes Linux allows.
    EXPECT_EQ(node->workerNames, std::set<std::string>{"ProcessNode Vid"});
}

// The counts come from plain inputs, so each rule can be checked without starting a thread or
// depending on this machine's processors.
TEST(ProcessNodeCounts, WorkerCountsOfTheCodecNodes)
{
    // The standard library may report 0 processors when it cannot tell; 2 workers are used then.
    EXPECT_EQ(ProcessNode::hardwareWorkers(0u), 2);
    EXPECT_EQ(ProcessNode::hardwareWorkers(12u), 12);
    EXPECT_GE(ProcessNode::hardwareWorkers(), 1);
    struct Case {
        bool image, intra, multi;
        int given;
        unsigned reported;
        int expected;
    };
    // Row by row: no image needs no workers; not intra, or the multi flag, limits it to one.
    // Otherwise the given count is used, then the reported one if given is 0, then 2 if both are
    // 0.
    for (const Case& c : {Case{false, true, false, 4, 8, 0}, Case{true, false, false, 4, 8, 1},
                          Case{true, true, true, 4, 8, 1}, Case{true, true, false, 4, 8, 4},
                          Case{true, true, false, 0, 8, 8}, Case{true, true, false, 0, 0, 2}})
        EXPECT_EQ(ProcessNode::decoderVideoThreads(c.image, c.intra, c.multi, c.given, c.reported), c.expected)
            << c.image << c.intra << c.multi << c.given << c.reported;
    EXPECT_EQ(ProcessNode::decoderAudioThreads(false, 3), 0);
    EXPECT_EQ(ProcessNode::decoderAudioThreads(true, 3), 3);
    // With audio present a given count of 0 is raised to one worker, so audio is still processed.
    EXPECT_EQ(ProcessNode::decoderAudioThreads(true, 0), 1);
    EXPECT_EQ(ProcessNode::encoderVideoThreads(true, 8), 1);
    EXPECT_EQ(ProcessNode::encoderVideoThreads(false, 8), 8);
    EXPECT_EQ(ProcessNode::encoderVideoThreads(false, 0), 2);
    EXPECT_EQ(ProcessNode::encoderAudioThreads(), 1);
}

// Many workers, random work lengths, both kinds at once: each kind leaves in its own order.
TEST_F(ProcessNodeTest, StressKeepsOrderPerKind)
{
    // Local node with 8 video and 3 audio workers. It starts and stops them in its own constructor
    // and destructor because they call its overrides.
    class RandomNode : public ProcessNode {
    public:
        // A bound of 0 has to act as no limit here: 1500 packets of each kind are pushed without
        // waiting, and each arrival must show that a worker has handled it.
        RandomNode() : ProcessNode(0) { initThreads(); }
        ~RandomNode() override { stopThreads(); }
        void onDestroy() override { stopThreads(); }
        Errors::Error processVideo(PacketPtr p) override { return work(p); }
        Errors::Error processAudio(PacketPtr p) override { return work(p); }
        int getThreadCountVideo() override { return 8; }
        int getThreadCountAudio() override { return 3; }

    private:
        Errors::Error work(const PacketPtr& p)
        {
            // One generator for each worker thread, seeded by the first packet it gets, so the
            // workers share no state and need no lock.
            thread_local std::mt19937 rng(p->scheduleId);
            busyDelay(rng, 20000);
            p->data(0).sampleCount = p->scheduleId; // touched by the worker, read by the sink
            // Ids divisible by 11 vanish in the node, so the order also has to hold across gaps.
            return p->scheduleId % 11 == 0 ? Errors::PacketConsumed : Errors::NoError;
        }
    };
    auto n = MediaNode::create<RandomNode>();
    auto s = MediaNode::create<SinkNode>();
    n->setOutputNode(s);
    constexpr uint32_t kEach = 1500;
    // One producer for each kind sends rising ids, which makes "in arrival order" the same as
    // "sorted" at the sink.
    auto produce = [&](uint32_t flags, uint32_t base) {
        for (uint32_t i = 0; i < kEach; ++i)
            n->newPacket(makePacket(base + i, flags));
    };
    std::thread v(produce, MediaData::video, 0);
    // The base of 100000 keeps audio ids clear of the video ids 0 to 1499, so the sink's list can
    // be split by id alone.
    std::thread a(produce, MediaData::audio, 100000);
    v.join();
    a.join();
    // Counted with the same rule the workers use. Each kind loses 137 of its 1500 packets, 274
    // together, which leaves 2726 to arrive.
    uint32_t consumed = 0;
    for (uint32_t i = 0; i < kEach; ++i)
        consumed += (i % 11 == 0) + ((100000 + i) % 11 == 0);
    ASSERT_TRUE(s->waitForPackets(2 * kEach - consumed));
    std::vector<uint32_t> video, audio;
    for (const auto& arrival : s->arrivals()) {
        uint32_t id = arrival.packet->scheduleId;
        // The value was written on a worker and is read here, so it also checks that the hand-over
        // makes the write visible.
        EXPECT_EQ(arrival.packet->data(0).sampleCount, id);
        (id >= 100000 ? audio : video).push_back(id);
    }
    // Sorting alone would not show a lost packet, so the total is checked as well.
    EXPECT_TRUE(std::is_sorted(video.begin(), video.end()));
    EXPECT_TRUE(std::is_sorted(audio.begin(), audio.end()));
    EXPECT_EQ(video.size() + audio.size(), size_t(2 * kEach - consumed));
    n->destroyHub();
}

} // namespace
