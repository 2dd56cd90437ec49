// The encoder node against fake codec chains that reorder completions across several workers:
// delivery in hand-in order per kind, the end of a recording through both chains, chain rebuilds
// on format changes (the height allowance), the channel mask of a new audio chain, a chain
// replaced or released mid-recording, chains that cannot be built, and a stress run for the
// thread checker with chains relinked while packets pass.
#include "Encoder.h"
#include "NodeTestSupport.h"
#include "ProcessNode.h"
#include "Transcoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>

using namespace MediaLib;
using namespace mediatest;

namespace {

// Only the image part is filled in. The parameters with defaults let a test vary one property at a
// time, as the table of height cases does.
ClipFormat videoFormat(uint32_t width = 1920, uint32_t height = 1080, int32_t allowance = 0, uint32_t flags = 0,
                       ImageFormat::Formats type = ImageFormat::YUV8Bit)
{
    ClipFormat f;
    f.image.type = type;
    f.image.width = width;
    f.image.height = height;
    f.image.heightAllowance = allowance;
    f.image.flags = flags;
    return f;
}

// The image part keeps its defaults, which the fake has to read as NoImage for the packet to count
// as audio.
ClipFormat audioFormat(uint32_t rate = 48000, uint32_t channels = 2)
{
    ClipFormat f;
    f.audio.type = AudioFormat::pcm16bit;
    f.audio.channels = channels;
    f.audio.sampleRate = rate;
    return f;
}

// One codec node of a fake chain: converts in place after a seeded random delay (or at a gate),
// marks the stream with its chain's number, fails the ids it is told to, passes the same packet on.
class FakeCodecNode : public ProcessNode {
public:
    // Copied into each node at construction, so changing the fake's settings later does not affect
    // nodes that are already built.
    struct Config {
        int chain = 0;
        int workers = 3;
        unsigned seed = 1;
        unsigned maxDelay = 20000;
        Gates* gates = nullptr;
        std::set<uint32_t> failIds;
        // Set on one node per chain, so a two-node chain marks or fails a packet once, at its end.
        bool lastOfChain = true;
    };

    // By the time the constructor body runs, mConfig is set and virtual calls reach this class's
    // overrides, so the worker counts can be read once initThreads is called.
    explicit FakeCodecNode(Config c) : ProcessNode(0), mConfig(std::move(c)) { initThreads(); }
    // The workers use mConfig, so they are stopped here, before the members are destroyed.
    // onDestroy may have stopped them already, so stopThreads has to bear a second call.
    ~FakeCodecNode() override { stopThreads(); }
    void onDestroy() override { stopThreads(); }

    Errors::Error processVideo(PacketPtr p) override { return convert(p); }
    Errors::Error processAudio(PacketPtr p) override { return convert(p); }
    int getThreadCountVideo() override { return mConfig.workers; }
    int getThreadCountAudio() override { return mConfig.workers; }
    bool processMessage(MessagePtr m) override
    {
        if (auto* mask = Messaging::messageAs<Messaging::SetAudioChannelMaskMessage>(m, MessageType::SetAudioChannelMask))
            masks.push_back(mask->param);
        return false;
    }

    // Masks are appended, not overwritten, so a test can tell one post from two.
    std::vector<uint16_t> masks; // written by synchronous posts on the encoding thread

private:
    // Returns NoError even for an id in failIds: the error is set on the stream inside the packet,
    // so the packet still travels on and it is the encoder that has to drop it.
    Errors::Error convert(const PacketPtr& p)
    {
        if (mConfig.gates)
            mConfig.gates->pass(p->scheduleId);
        thread_local std::mt19937 rng;
        // Reseeding for each packet makes the delay depend on the chain's seed and the packet id,
        // not on which worker took it or what that worker did before. With seed 12, packet 3
        // starts from 12 * 7919 + 3 = 95031.
        rng.seed(mConfig.seed * 7919u + p->scheduleId);
        busyDelay(rng, mConfig.maxDelay);
        // This has to come before data(-1), because a marker carries no stream to refer to.
        if (p->dataStore().empty())
            return Errors::NoError; // an end marker passes as it is
        MediaData& d = p->data(-1);
        if (mConfig.lastOfChain) {
            d.frameNumber = mConfig.chain;
            if (mConfig.failIds.count(p->scheduleId))
                d.setError(Errors::CodecFailed, false);
        }
        return Errors::NoError;
    }

    Config mConfig;
};

// Builds fake chains: video when the source has a picture, audio otherwise.
class FakeTranscoder {
public:
    // One entry per build request, including requests that fail or produce no nodes.
    struct Call {
        ClipFormat source;
        ClipFormat target;
        bool video;
    };

    // Both hooks are static and the builder captures this, so one fake can be in use at a time and
    // its destructor has to remove the hooks.
    FakeTranscoder()
    {
        Transcoding::setEncoderBuilder([this](const std::shared_ptr<FileWriter>&, const ClipFormat& s,
                                              const ClipFormat& t, MediaNodePtr& first, MediaNodePtr& last) {
            return build(s, t, first, last);
        });
        // The answer is the same for any writer, which lets the fixture pass nullptr as the
        // writer.
        Transcoding::setWriterFormatQuery([](const std::shared_ptr<FileWriter>&) {
            ClipFormat t = videoFormat(1920, 1080, 0, 0, ImageFormat::PRORES422);
            t.audio.type = AudioFormat::AAC;
            return t;
        });
    }
    ~FakeTranscoder()
    {
        Transcoding::setEncoderBuilder(nullptr);
        Transcoding::setWriterFormatQuery(nullptr);
    }

    // The lock is released before afterBuild runs. A hook may wait for a second build, and that
    // build could not get past the mutex if this one still held it. The hook also runs after a
    // build that failed or made no nodes.
    Errors::Error build(const ClipFormat& s, const ClipFormat& t, MediaNodePtr& first, MediaNodePtr& last)
    {
        Errors::Error e = buildLocked(s, t, first, last);
        if (afterBuild)
            afterBuild();
        return e;
    }

    // There are three outcomes: an error with no nodes, NoError with first and last untouched
    // (nothing to convert), or NoError with both set. The request is logged before any of these is
    // chosen, so a failed build uses up a chain number too: after one good and one failed build,
    // the next chain is number 3.
    Errors::Error buildLocked(const ClipFormat& s, const ClipFormat& t, MediaNodePtr& first, MediaNodePtr& last)
    {
        std::lock_guard<std::mutex> g(lock);
        bool video = s.image.type != ImageFormat::NoImage;
        calls.push_back(Call{s, t, video});
        if (failWidths.count(s.image.width) && video)
            return Errors::GeneralFailure;
        if (failRates.count(s.audio.sampleRate) && !video)
            return Errors::GeneralFailure;
        if (video ? !videoChains : !audioChains)
            return Errors::NoError; // nothing to convert
        // Taken after the push, so numbering starts at 1. The same number is the key of gatesFor
        // and nodes and the mark that the chain leaves in frameNumber.
        int number = int(calls.size());
        FakeCodecNode::Config c;
        c.chain = number;
        c.workers = workers;
        c.seed = seed + unsigned(number);
        c.gates = gatesFor.count(number) ? gatesFor[number] : nullptr;
        c.failIds = failIds;
        c.maxDelay = maxDelay;
        auto lastNode = MediaNode::create<FakeCodecNode>(c);
        if (twoNodes) {
            FakeCodecNode::Config head = c;
            // The head shares the seed and delay of the last node but has no gate, so a packet is
            // held once per chain, in the last node.
            head.lastOfChain = false;
            head.gates = nullptr;
            auto firstNode = MediaNode::create<FakeCodecNode>(head);
            // The two nodes are linked to each other before the chain is handed out, so the caller
            // has only its two ends to connect.
            firstNode->setOutputNode(lastNode);
            first = firstNode;
            nodes[number].push_back(firstNode);
        } else {
            first = lastNode;
        }
        last = lastNode;
        // The last node is stored after the head, if there is one, so front() is the chain's first
        // node in both layouts.
        nodes[number].push_back(lastNode);
        return Errors::NoError;
    }

    size_t videoCalls()
    {
        std::lock_guard<std::mutex> g(lock);
        return size_t(std::count_if(calls.begin(), calls.end(), [](const Call& c) { return c.video; }));
    }
    size_t audioCalls()
    {
        std::lock_guard<std::mutex> g(lock);
        return calls.size() - size_t(std::count_if(calls.begin(), calls.end(), [](const Call& c) { return c.video; }));
    }
    // The first node of a built chain.
    std::shared_ptr<FakeCodecNode> head(int number)
    {
        std::lock_guard<std::mutex> g(lock);
        // Indexing creates an empty list for a number that was never built, and the caller then
        // gets nullptr.
        return nodes[number].empty() ? nullptr : nodes[number].front();
    }
    // Weak references only, so that the test does not keep chains alive.
    std::vector<std::weak_ptr<FakeCodecNode>> chain(int number)
    {
        std::lock_guard<std::mutex> g(lock);
        return std::vector<std::weak_ptr<FakeCodecNode>>(nodes[number].begin(), nodes[number].end());
    }
    // Drops the strong references that would otherwise keep replaced chains alive. The calls list
    // stays, so later chains continue the numbering.
    void forgetNodes()
    {
        std::lock_guard<std::mutex> g(lock);
        nodes.clear();
    }

    std::mutex lock;
    std::vector<Call> calls;
    // Tests write these settings without the lock, so they have to be in place before the packet
    // whose build should see them, and before other threads start to encode.
    bool videoChains = true;
    bool audioChains = true;
    bool twoNodes = false;
    int workers = 3;
    unsigned seed = 11;
    unsigned maxDelay = 20000;
    std::set<uint32_t> failWidths;
    std::set<uint32_t> failRates;
    std::set<uint32_t> failIds;
    std::map<int, Gates*> gatesFor; // by chain number (build call, from 1)
    std::function<void()> afterBuild; // on the building thread, before the chain is linked
    std::map<int, std::vector<std::shared_ptr<FakeCodecNode>>> nodes;
};

// What the encoder emitted.
struct Emitted {
    // Guards all the lists below, which are filled on whichever thread the encoder emits from and
    // read by the test thread.
    std::mutex lock;
    std::condition_variable signal;
    std::vector<std::shared_ptr<MediaPacket>> packets;
    // Runs parallel to packets: entry i is the thread that delivered packet i.
    std::vector<std::thread::id> threads;
    std::vector<Errors::Error> ends;
    // Runs parallel to ends: how many packets were out when that end was reported, which shows
    // whether the end overtook a packet.
    std::vector<size_t> packetsAtEnd;
    std::vector<uint32_t> dropped;

    // The handlers capture this, so the encoder must not emit after this object is gone. The
    // fixture destroys the encoder in TearDown, while its members still exist.
    void connect(Encoder& e)
    {
        e.packetEncoded.connect([this](std::shared_ptr<MediaPacket> p) {
            std::lock_guard<std::mutex> g(lock);
            packets.push_back(p);
            threads.push_back(std::this_thread::get_id());
            signal.notify_all();
        });
        e.endOfStream.connect([this](Errors::Error error) {
            std::lock_guard<std::mutex> g(lock);
            ends.push_back(error);
            packetsAtEnd.push_back(packets.size());
            signal.notify_all();
        });
        e.frameDropped.connect([this](std::shared_ptr<MediaPacket> p) {
            std::lock_guard<std::mutex> g(lock);
            dropped.push_back(p->scheduleId);
            signal.notify_all();
        });
    }
    // Succeeds at n or more, so tests compare the ids afterwards to catch extra packets. Returns
    // false at the deadline.
    bool waitPackets(size_t n)
    {
        std::unique_lock<std::mutex> g(lock);
        return signal.wait_for(g, kDeadline, [&] { return packets.size() >= n; });
    }
    // Satisfied by the first end ever recorded. A test with a second recording has to wait for the
    // size of ends instead.
    bool waitEnd()
    {
        std::unique_lock<std::mutex> g(lock);
        return signal.wait_for(g, kDeadline, [&] { return !ends.empty(); });
    }
    // Ids of one kind in emission order.
    std::vector<uint32_t> ids(uint32_t kindFlag)
    {
        std::lock_guard<std::mutex> g(lock);
        std::vector<uint32_t> out;
        for (const auto& p : packets)
            if (p->flags & kindFlag)
                out.push_back(p->scheduleId);
        return out;
    }
    size_t count()
    {
        std::lock_guard<std::mutex> g(lock);
        return packets.size();
    }
    // Returns the first match, so ids have to be unique across both kinds; that is why audio ids
    // start well above video ids where many are sent. Callers dereference the result directly and
    // so first make sure the packet is out.
    std::shared_ptr<MediaPacket> byId(uint32_t id)
    {
        std::lock_guard<std::mutex> g(lock);
        for (const auto& p : packets)
            if (p->scheduleId == id)
                return p;
        return nullptr;
    }
};

// The upper bound is excluded: range(3, 6) gives 3, 4, 5.
std::vector<uint32_t> range(uint32_t from, uint32_t to)
{
    std::vector<uint32_t> out;
    for (uint32_t i = from; i < to; ++i)
        out.push_back(i);
    return out;
}

class EncoderTest : public MediaFixture {
protected:
    void SetUp() override
    {
        MediaFixture::SetUp();
        // The fake comes before the first encode so that its builder is in place, and the handlers
        // are connected before any packet can be emitted.
        fake = std::make_unique<FakeTranscoder>();
        encoder = MediaNode::create<Encoder>();
        out.connect(*encoder);
        encoder->initEncoder(ClipFormat(), nullptr, 0x3);
    }
    void TearDown() override
    {
        // Gates open first, because a worker still waiting at one could not finish when its node
        // is stopped.
        for (auto& g : gates)
            g->openAll();
        // The encoder goes before the fake, whose destructor removes the builder that the encoder
        // uses.
        encoder->destroyHub();
        encoder.reset();
        fake->forgetNodes();
        fake.reset();
        MediaFixture::TearDown();
    }
    void encodeVideo(uint32_t id, const ClipFormat& f = videoFormat())
    {
        encoder->encode(makePacket(id, MediaData::video, f), nullptr);
    }
    void encodeAudio(uint32_t id, const ClipFormat& f = audioFormat())
    {
        encoder->encode(makePacket(id, MediaData::audio, f), nullptr);
    }

    std::unique_ptr<FakeTranscoder> fake;
    std::shared_ptr<Encoder> encoder;
    Emitted out;
    // Gates outlive the chains that wait at them.
    Gates& newGates()
    {
        // The vector holds pointers, so a reference returned earlier stays valid when a later call
        // makes the vector grow.
        gates.push_back(std::make_unique<Gates>());
        return *gates.back();
    }
    std::vector<std::unique_ptr<Gates>> gates;
};

TEST_F(EncoderTest, ReorderingChainsDeliverInHandInOrderAndEndOnce)
{
    fake->twoNodes = true;
    fake->workers = 4;
    constexpr uint32_t kEach = 120;
    for (uint32_t i = 0; i < kEach; ++i) {
        encodeVideo(i);
        encodeAudio(1000 + i);
    }
    // The packet given here is not emitted itself: the count below stays at 2 * 120 = 240.
    encoder->sendEndOfStream(makePacket(9999, MediaData::video), 7);
    ASSERT_TRUE(out.waitEnd());
    ASSERT_EQ(out.count(), 2 * kEach);
    EXPECT_EQ(out.ids(MediaData::video), range(0, kEach));
    EXPECT_EQ(out.ids(MediaData::audio), range(1000, 1000 + kEach));
    // Taken only now, since count() and ids() lock the same non-recursive mutex. The fake's
    // methods further down use a lock of their own.
    std::lock_guard<std::mutex> g(out.lock);
    ASSERT_EQ(out.ends.size(), 1u);
    EXPECT_EQ(out.ends[0], Errors::NoError);
    EXPECT_EQ(out.packetsAtEnd[0], 2 * kEach); // everything was out before the end
    for (const auto& p : out.packets) {
        EXPECT_EQ(p->flags & MediaPacket::InEncoderCopy, 0u);
        EXPECT_EQ(p->data(-1).frameNumber, (p->flags & MediaData::video) ? 1 : 2); // converted by its chain
    }
    EXPECT_EQ(fake->videoCalls(), 1u);
    EXPECT_EQ(fake->audioCalls(), 1u);
    // The chains joined the encoder's group.
    EXPECT_EQ(fake->head(1)->getHub(), encoder->getHub());
    EXPECT_EQ(fake->head(2)->getHub(), encoder->getHub());
}

TEST_F(EncoderTest, KindWithoutAChainIsDeliveredOnTheCallingThread)
{
    // The builder then reports success without nodes, which the encoder has to treat as passing
    // packets through, not as a failed build.
    fake->videoChains = false;
    fake->audioChains = false;
    for (uint32_t i = 0; i < 3; ++i) {
        encodeVideo(i);
        ASSERT_EQ(out.count(), i + 1); // before encode returned
    }
    encodeAudio(10);
    encoder->encode(makePacket(20, MediaData::header), nullptr); // neither kind
    EXPECT_EQ(out.ids(MediaData::video), range(0, 3));
    EXPECT_EQ(out.byId(20)->flags, uint32_t(MediaData::header));
    {
        // The inner scope matters: sendEndOfStream below runs the end handler on this same thread,
        // and that handler takes out.lock.
        std::lock_guard<std::mutex> g(out.lock);
        for (auto t : out.threads)
            EXPECT_EQ(t, std::this_thread::get_id());
    }
    // Both markers are counted during the call.
    encoder->sendEndOfStream(makePacket(30, MediaData::video), 1);
    std::lock_guard<std::mutex> g(out.lock);
    ASSERT_EQ(out.ends.size(), 1u);
    EXPECT_EQ(out.ends[0], Errors::NoError);
}

TEST_F(EncoderTest, PacketsAChainMakesItselfPassAtOnce)
{
    // Neither this packet nor the failed one went through encode, so no hand-in order exists for
    // them to wait on.
    auto own = makePacket(5, MediaData::video);
    encoder->newPacket(own);
    EXPECT_EQ(out.count(), 1u);
    auto failed = makePacket(6, MediaData::video);
    failed->data(0).setError(Errors::CodecFailed, false);
    encoder->newPacket(failed);
    EXPECT_EQ(out.count(), 1u);
    // Markers a chain makes count towards the end; a third marker fires nothing more.
    for (int i = 0; i < 3; ++i)
        encoder->newPacket(makeMarker(uint32_t(40 + i), MediaData::video));
    std::lock_guard<std::mutex> g(out.lock);
    EXPECT_EQ(out.ends.size(), 1u);
}

TEST_F(EncoderTest, FailedFirstStreamIsDroppedAndThoseBehindStillFlow)
{
    // Covers two failures in a row and a single one. If a failed packet kept its place in the
    // order, everything after id 2 would be stuck.
    fake->failIds = {3, 4, 9};
    for (uint32_t i = 0; i < 12; ++i)
        encodeVideo(i);
    encoder->sendEndOfStream(nullptr, 1);
    ASSERT_TRUE(out.waitEnd());
    EXPECT_EQ(out.ids(MediaData::video), (std::vector<uint32_t>{0, 1, 2, 5, 6, 7, 8, 10, 11}));
    EXPECT_EQ(encoder->pendingPackets(), 0u);
}

// The rule in numbers, for a chain built at height 1080 with allowance 8: 1080, 1088 and 1072 keep
// it, while 1084 and 1089 do not. The difference has to be zero or exactly the allowance, not
// merely below it.
TEST_F(EncoderTest, HeightWithinTheAllowanceKeepsTheVideoChain)
{
    struct Case {
        ClipFormat next;
        bool rebuild;
        const char* what;
    };
    const ClipFormat start = videoFormat(1920, 1080, 8);
    const Case cases[] = {
        {videoFormat(1920, 1080, 8), false, "same"},
        {videoFormat(1920, 1088, 8), false, "taller by the allowance"},
        {videoFormat(1920, 1072, 8), false, "shorter by the allowance"},
        {videoFormat(1920, 1089, 8), true, "one line beyond the allowance"},
        {videoFormat(1920, 1084, 8), true, "within but not exactly the allowance"},
        {videoFormat(1920, 1081, 0), true, "no allowance"},
        {videoFormat(1280, 1080, 8), true, "width"},
        {videoFormat(1920, 1080, 8, 0x1), true, "packing bits"},
        {videoFormat(1920, 1080, 8, 0x10), false, "flags above the packing bits"},
        {videoFormat(1920, 1080, 8, 0, ImageFormat::YUV10Bit), true, "image type"},
    };
    uint32_t id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Forces a fresh chain for the start format, so a case is not affected by the format the
        // previous case ended with.
        encoder->initEncoder(ClipFormat(), nullptr, 0);
        encodeVideo(id++, start);
        // Read after the start packet, so that its own build is not counted. Builds happen inside
        // encode, so no wait is needed before comparing.
        size_t before = fake->videoCalls();
        encodeVideo(id++, c.next);
        EXPECT_EQ(fake->videoCalls() - before, c.rebuild ? 1u : 0u);
    }
}

TEST_F(EncoderTest, InitEncoderForcesNewChains)
{
    encodeVideo(0);
    encodeAudio(1);
    // Both packets have to be out first, because initEncoder drops whatever the released chains
    // still hold.
    ASSERT_TRUE(out.waitPackets(2));
    EXPECT_EQ(fake->videoCalls(), 1u);
    EXPECT_EQ(fake->audioCalls(), 1u);
    encoder->initEncoder(ClipFormat(), nullptr, 0x3);
    encodeVideo(2);
    encodeAudio(3);
    EXPECT_EQ(fake->videoCalls(), 2u);
    EXPECT_EQ(fake->audioCalls(), 2u);
    ASSERT_TRUE(out.waitPackets(4));
    // The formats are unchanged, yet the packet carries mark 3: the first pair of chains was 1 and
    // 2, and video was encoded first again.
    EXPECT_EQ(out.byId(2)->data(-1).frameNumber, 3);
}

TEST_F(EncoderTest, NewAudioChainGetsTheChannelMask)
{
    // Replaces the 0x3 given in SetUp, so the value recorded below can only come from this call.
    encoder->initEncoder(ClipFormat(), nullptr, 0x00F0);
    encodeVideo(0);
    encodeAudio(1, audioFormat(48000));
    encodeAudio(2, audioFormat(48000));
    ASSERT_EQ(fake->audioCalls(), 1u);
    // Two audio packets but a single entry: the mask is sent once per new chain, not per packet.
    // Chain 2 is the audio chain because video was encoded first.
    EXPECT_EQ(fake->head(2)->masks, std::vector<uint16_t>{0x00F0});
    EXPECT_TRUE(fake->head(1)->masks.empty());

    // A sample-rate change rebuilds only the audio chain, which gets the mask again.
    encodeAudio(3, audioFormat(44100));
    EXPECT_EQ(fake->audioCalls(), 2u);
    EXPECT_EQ(fake->videoCalls(), 1u);
    EXPECT_EQ(fake->head(3)->masks, std::vector<uint16_t>{0x00F0});
    ASSERT_TRUE(out.waitPackets(4));
    EXPECT_EQ(out.ids(MediaData::audio), (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(EncoderTest, ReplacedChainStillDeliversWhatItWasGiven)
{
    Gates& first = newGates();
    Gates& second = newGates();
    // An open gate holds nothing back, but it still records which packets have come through.
    second.openAll();
    fake->gatesFor[1] = &first;
    fake->gatesFor[2] = &second;
    for (uint32_t i = 0; i < 3; ++i)
        encodeVideo(i, videoFormat(1920, 1080));
    for (uint32_t i = 3; i < 6; ++i)
        encodeVideo(i, videoFormat(1280, 720)); // a new chain, not held
    ASSERT_EQ(fake->videoCalls(), 2u);
    // From here on the test no longer keeps the replaced chain alive, so its three held packets
    // depend on the encoder's own handling.
    fake->forgetNodes();
    // The new chain's packets are through it and wait behind the old chain's.
    for (uint32_t i = 3; i < 6; ++i)
        ASSERT_TRUE(second.waitPassed(i));
    EXPECT_EQ(out.count(), 0u);
    first.openAll();
    ASSERT_TRUE(out.waitPackets(6));
    EXPECT_EQ(out.ids(MediaData::video), range(0, 6));
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(out.byId(i)->data(-1).frameNumber, i < 3 ? 1 : 2);
}

TEST_F(EncoderTest, InitEncoderDropsWhatReleasedChainsStillHold)
{
    Gates& held = newGates();
    fake->gatesFor[1] = &held;
    encodeVideo(0);
    // Makes sure that a worker already has the packet when the chain is released, rather than the
    // packet still sitting in a queue.
    ASSERT_TRUE(held.waitStarted(0));
    EXPECT_EQ(encoder->pendingPackets(), 1u);
    // Has to return while the worker is still at the gate, since the gate opens only further down.
    encoder->initEncoder(ClipFormat(), nullptr, 0);
    EXPECT_EQ(encoder->pendingPackets(), 0u);
    encodeVideo(1);
    encodeVideo(2);
    ASSERT_TRUE(out.waitPackets(2)); // not held back by the dropped entry
    held.openAll();
    // Lets the released chain finish packet 0 late. Packet 3 then follows, and the list without 0
    // shows that the late result was discarded.
    ASSERT_TRUE(held.waitPassed(0));
    encodeVideo(3);
    ASSERT_TRUE(out.waitPackets(3));
    EXPECT_EQ(out.ids(MediaData::video), (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(EncoderTest, ChainThatCannotBeBuiltDropsItsPacketsAndEndsWithAnError)
{
    // Builds run in this order: 1 is the 1920 chain, 2 fails for packet 1, 3 is audio, 4 fails for
    // packet 4. Packets 3 and 5 cause no build, because a failure leaves chain 1 and its format in
    // place.
    fake->failWidths = {640};
    encodeVideo(0, videoFormat(1920, 1080));
    encodeVideo(1, videoFormat(640, 480)); // no chain: dropped, reported
    encodeAudio(2);
    encodeVideo(3, videoFormat(1920, 1080)); // the chain built before still serves its format
    encodeVideo(4, videoFormat(640, 480));  // tried again, dropped again
    encodeVideo(5, videoFormat(1920, 1080));
    encoder->sendEndOfStream(nullptr, 3);
    ASSERT_TRUE(out.waitEnd());
    EXPECT_EQ(out.ids(MediaData::video), (std::vector<uint32_t>{0, 3, 5}));
    EXPECT_EQ(out.ids(MediaData::audio), std::vector<uint32_t>{2});
    EXPECT_EQ(out.byId(3)->data(-1).frameNumber, 1);
    std::lock_guard<std::mutex> g(out.lock);
    EXPECT_EQ(out.dropped, (std::vector<uint32_t>{1, 4}));
    ASSERT_EQ(out.ends.size(), 1u);
    // The builder returned GeneralFailure twice; the recording reports it as one end with
    // CodecFailed.
    EXPECT_EQ(out.ends[0], Errors::CodecFailed);
}

TEST_F(EncoderTest, FailureIsForgottenAtTheNextRecording)
{
    fake->failRates = {32000};
    encodeAudio(0, audioFormat(32000));
    encoder->sendEndOfStream(nullptr, 1);
    ASSERT_TRUE(out.waitEnd());
    // Starts the next recording and has to clear the stored failure, or the second end would carry
    // CodecFailed as well.
    encoder->initEncoder(ClipFormat(), nullptr, 0);
    encodeAudio(1);
    encoder->sendEndOfStream(nullptr, 2);
    // waitEnd() would return at once here, because the first recording's end is still in the list.
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> g(out.lock);
        return out.ends.size() == 2;
    }));
    std::lock_guard<std::mutex> g(out.lock);
    EXPECT_EQ(out.ends, (std::vector<Errors::Error>{Errors::CodecFailed, Errors::NoError}));
}

// Two recorder threads, formats changing so that chains are rebuilt and relinked while the
// chains of both kinds deliver.
TEST_F(EncoderTest, StressWithChainsRelinkedWhilePacketsPass)
{
    fake->twoNodes = true;
    fake->workers = 3;
    fake->maxDelay = 5000;
    constexpr uint32_t kEach = 400;
    std::thread video([&] {
        // The width changes every 40 packets: ids 0 to 39 use 1920, 40 to 79 use 1280, 80 to 119
        // use 1920 again. Returning to an earlier width builds anew, so 400 / 40 = 10 video
        // builds. Audio changes every 50 packets, giving 400 / 50 = 8.
        for (uint32_t i = 0; i < kEach; ++i)
            encodeVideo(i, videoFormat((i / 40) % 2 ? 1280 : 1920, 720));
    });
    std::thread audio([&] {
        for (uint32_t i = 0; i < kEach; ++i)
            encodeAudio(10000 + i, audioFormat((i / 50) % 2 ? 44100 : 48000));
    });
    // Both threads have to be done before the end is sent, so that no packet is handed in behind
    // the end markers.
    video.join();
    audio.join();
    encoder->sendEndOfStream(nullptr, 9);
    ASSERT_TRUE(out.waitEnd());
    EXPECT_EQ(out.ids(MediaData::video), range(0, kEach));
    EXPECT_EQ(out.ids(MediaData::audio), range(10000, 10000 + kEach));
    EXPECT_EQ(fake->videoCalls(), 10u);
    EXPECT_EQ(fake->audioCalls(), 8u);
    std::lock_guard<std::mutex> g(out.lock);
    EXPECT_EQ(out.ends.size(), 1u);
    EXPECT_EQ(out.packetsAtEnd[0], 2 * kEach);
}

// The first video and the first audio packet of a recording on two threads at once: both chains
// are linked to the encoder at the same moment (each build waits for the other) and both join the
// encoder's group, so that destroyHub ends every worker.
TEST_F(EncoderTest, ChainsLinkedAtTheSameMomentJoinTheEncodersGroup)
{
    fake->twoNodes = true;
    fake->workers = 1;
    std::mutex m;
    std::condition_variable cv;
    int built = 0, target = 0;
    // The hook captures locals of this test by reference, so nothing may be encoded after the body
    // has ended. The second build to arrive meets the condition itself and wakes the first; the
    // deadline keeps a missing build from blocking forever.
    fake->afterBuild = [&] {
        std::unique_lock<std::mutex> g(m);
        ++built;
        cv.notify_all();
        cv.wait_for(g, kDeadline, [&] { return built >= target; });
    };
    constexpr uint32_t kRounds = 20;
    for (uint32_t round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        encoder->initEncoder(ClipFormat(), nullptr, 0x3);
        {
            std::lock_guard<std::mutex> g(m);
            // built is never reset, so the target moves with it: in round 5 it goes from 10 to 12.
            // It is set before the threads start, so both builds of the round wait for the same
            // number.
            target = built + 2;
        }
        std::thread video([&] { encodeVideo(round); });
        std::thread audio([&] { encodeAudio(1000 + round); });
        video.join();
        audio.join();
        // The count runs over all rounds. Waiting for it also means that the next initEncoder
        // finds no packet left to drop.
        ASSERT_TRUE(out.waitPackets(2 * (round + 1)));
        auto hub = encoder->getHub();
        int outside = 0;
        // Two builds per round, so round 3 made chains 7 and 8. Which of them is video depends on
        // the threads, so both are checked alike.
        for (int chain = int(2 * round + 1); chain <= int(2 * round + 2); ++chain)
            for (auto& weak : fake->chain(chain))
                if (auto node = weak.lock()) {
                    if (node->getHub() != hub) {
                        ++outside;
                        node->destroyHub(); // so that a failed round leaves no thread behind
                    }
                }
        ASSERT_EQ(outside, 0) << "chain nodes left in a group of their own";
    }
}

TEST(TranscodingSeam, WithoutBuildersNothingIsBuiltAndFailuresLeaveNoChain)
{
    class Dummy : public MediaNode {
    public:
        Dummy() : MediaNode(3) {}
        bool checkStatus(Status) override { return true; }
    };
    // Both references start out filled, so finding them empty afterwards proves that the call
    // cleared them.
    auto stale = std::make_shared<Dummy>();
    MediaNodePtr first = stale, last = stale;
    // Before the codec layer installs its builders no chain can be built: an error, never a
    // success that would let packets through unconverted.
    EXPECT_EQ(Transcoding::createEncoder(nullptr, videoFormat(), videoFormat(), first, last), Errors::GeneralFailure);
    EXPECT_FALSE(first);
    EXPECT_FALSE(last);
    // Filled again, since the encoder call above emptied them.
    first = last = stale;
    EXPECT_EQ(Transcoding::createDecoder(nullptr, {}, {}, first, last), Errors::GeneralFailure);
    EXPECT_FALSE(first || last);
    EXPECT_EQ(Transcoding::writerFormat(nullptr).image.type, ImageFormat::NoImage);

    // A builder that fails after filling in a node leaves both references empty.
    Transcoding::setEncoderBuilder([&](const std::shared_ptr<FileWriter>&, const ClipFormat&, const ClipFormat&,
                                       MediaNodePtr& f, MediaNodePtr&) {
        f = stale;
        return Errors::Error(Errors::GeneralFailure);
    });
    Transcoding::setDecoderBuilder([&](const std::shared_ptr<Clip>&, const TFormatList<ImageFormat>&,
                                       const TFormatList<AudioFormat>&, MediaNodePtr&, MediaNodePtr& l) {
        // This builder fills the other end and returns a different error, which has to reach the
        // caller unchanged.
        l = stale;
        return Errors::Error(Errors::CodecFailed);
    });
    EXPECT_EQ(Transcoding::createEncoder(nullptr, videoFormat(), videoFormat(), first, last), Errors::GeneralFailure);
    EXPECT_FALSE(first || last);
    EXPECT_EQ(Transcoding::createDecoder(nullptr, {}, {}, first, last), Errors::CodecFailed);
    EXPECT_FALSE(first || last);
    // Removes the builders, which capture the local stale by reference and so must not outlive
    // this test. The call after them shows that creation fails again as it did at the start.
    EXPECT_TRUE(Transcoding::setEncoderBuilder(nullptr));
    EXPECT_TRUE(Transcoding::setDecoderBuilder(nullptr));
    EXPECT_EQ(Transcoding::createEncoder(nullptr, videoFormat(), videoFormat(), first, last), Errors::GeneralFailure);
}

} // namespace
