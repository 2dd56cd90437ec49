// The node base: creation with its own hub, linking and the hub merge, packets along the output
// link, the format walk down the chain, posts into another group, relinking while packets pass.
#include "MediaNode.h"
#include "NodeTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace MediaLib;
using namespace mediatest;

namespace {

// Builds short chains of nodes and checks how linking joins their hubs, how packets and format
// queries follow the output link, and how messages reach another group. PlainNode opens the format
// lists of its base to the tests and counts connections and Play messages. Nodes come from
// MediaNode::create and are chained with setOutputNode, which also merges the two groups. The
// fixture holds none of these nodes, so each test ends its groups itself, once per group that
// remains.
class PlainNode : public MediaNode {
public:
    explicit PlainNode(bool master = false, int kind = 3) : MediaNode(kind), mMaster(master) {}

    // Fixed at construction; the merge test uses it to steer which hub survives a link.
    bool isHubMaster() override { return mMaster; }
    bool checkStatus(Status) override { return true; }
    void onConnected() override
    {
        ++connected;
        // Records what a node can rely on inside onConnected; the creation test checks these two
        // values.
        selfDuringConnect = lockSelf() != nullptr;
        hubDuringConnect = getHub() != nullptr;
    }
    bool processMessage(MessagePtr m) override
    {
        if (m->type == MessageType::Play) {
            ++plays;
            // Lets a test tell whether a message was handled on the poster's thread.
            playThread = std::this_thread::get_id();
        }
        return false;
    }

    TFormatList<ImageFormat>& imageIn() { return mImageFormatsIn; }
    TFormatList<ImageFormat>& imageOut() { return mImageFormatsOut; }
    TFormatList<AudioFormat>& audioIn() { return mAudioFormatsIn; }
    TFormatList<AudioFormat>& audioOut() { return mAudioFormatsOut; }

    std::atomic<int> connected{0};
    std::atomic<int> plays{0};
    std::thread::id playThread;
    // Both flags start with the opposite of the expected result, so a hook that never ran would
    // fail the test.
    bool selfDuringConnect = true;
    bool hubDuringConnect = false;

private:
    bool mMaster;
};

// Sets just the type and the width; the tests tell image formats apart by width.
ImageFormat image(uint32_t width)
{
    ImageFormat f;
    f.type = ImageFormat::YUV8Bit;
    f.width = width;
    return f;
}

AudioFormat sound(uint32_t rate)
{
    AudioFormat f;
    f.type = AudioFormat::pcm16bit;
    f.sampleRate = rate;
    return f;
}

class MediaNodeTest : public MediaFixture {};

TEST_F(MediaNodeTest, CreateGivesOwnHubThenSelfReference)
{
    auto a = MediaNode::create<PlainNode>();
    auto b = MediaNode::create<PlainNode>(false, 2);
    ASSERT_TRUE(a->getHub());
    EXPECT_NE(a->getHub(), b->getHub());
    EXPECT_EQ(a->connected.load(), 1);
    // During creation the hub is in place before onConnected runs, but the reference to itself is
    // set afterwards. Code in that hook can use the hub but not lockSelf.
    EXPECT_TRUE(a->hubDuringConnect);
    EXPECT_FALSE(a->selfDuringConnect);
    EXPECT_EQ(a->lockSelf().get(), a.get());
    EXPECT_EQ(a->nodeKind(), 3);
    EXPECT_EQ(b->nodeKind(), 2);
    EXPECT_FALSE(a->getOutputNode());
    a->destroyHub();
    b->destroyHub();
}

TEST_F(MediaNodeTest, LinkingMergesHubsByTheMasterRule)
{
    struct Case {
        bool upstreamMaster;
        bool downstreamMaster;
        // True only where the downstream node is a master and the upstream one is not; in the
        // other two cases the upstream hub survives.
        bool downstreamHubSurvives;
    };
    for (const Case& c : {Case{false, false, false}, Case{false, true, true}, Case{true, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.upstreamMaster << c.downstreamMaster);
        auto up = MediaNode::create<PlainNode>(c.upstreamMaster);
        auto down = MediaNode::create<PlainNode>(c.downstreamMaster);
        // Both hubs are held so that the survivor can be compared by address; a freed hub's
        // address could otherwise be reused.
        auto upHub = up->getHub();
        auto downHub = down->getHub();
        up->setOutputNode(down);
        EXPECT_EQ(up->getOutputNode(), down);
        EXPECT_EQ(up->getHub(), down->getHub());
        EXPECT_EQ(up->getHub(), c.downstreamHubSurvives ? downHub : upHub);
        EXPECT_EQ(up->getHub()->members().size(), 2u);

        // The same link again changes nothing: no second merge, no new onConnected.
        int connectedUp = up->connected, connectedDown = down->connected;
        auto hub = up->getHub();
        up->setOutputNode(down);
        EXPECT_EQ(up->getHub(), hub);
        EXPECT_EQ(hub->members().size(), 2u);
        EXPECT_EQ(up->connected.load(), connectedUp);
        EXPECT_EQ(down->connected.load(), connectedDown);
        // Both nodes share one hub by now, so a single call ends the group.
        hub->destroy(true);
        upHub.reset();
        downHub.reset();
    }
}

TEST_F(MediaNodeTest, PacketsTravelTheLinkAndVanishWithoutOne)
{
    auto a = MediaNode::create<PlainNode>();
    auto sink = MediaNode::create<SinkNode>();
    auto p = makePacket(1, MediaData::video);
    a->newPacket(p);
    // A count of 1 is the test's own reference, so the node neither stored nor queued the packet.
    EXPECT_EQ(p.use_count(), 1); // released by the unlinked node

    a->setOutputNode(sink);
    a->newPacket(p);
    ASSERT_EQ(sink->arrivals().size(), 1u);
    // The sink receives the same packet object, not a copy, and on the sender's thread.
    EXPECT_EQ(sink->arrivals()[0].packet, p);
    EXPECT_EQ(sink->arrivals()[0].thread, std::this_thread::get_id());

    // Unlinking keeps the group; packets are dropped again.
    auto hub = a->getHub();
    // Removing the link does not undo the merge: both nodes stay in one group, and one destroy is
    // still enough.
    a->clearOutputNode();
    EXPECT_FALSE(a->getOutputNode());
    EXPECT_EQ(a->getHub(), hub);
    EXPECT_EQ(sink->getHub(), hub);
    a->newPacket(makePacket(2, MediaData::video));
    EXPECT_EQ(sink->arrivals().size(), 1u);
    hub->destroy(true);
}

TEST_F(MediaNodeTest, FormatQueriesWalkToTheFirstNodeWithAList)
{
    auto a = MediaNode::create<PlainNode>();
    auto b = MediaNode::create<PlainNode>();
    auto c = MediaNode::create<PlainNode>();
    // Unlinked and without lists: empty answers.
    EXPECT_TRUE(a->getImageFormatsIn().empty());
    EXPECT_TRUE(a->getImageFormatsOut().empty());
    EXPECT_TRUE(a->getAudioFormatsIn().empty());
    EXPECT_TRUE(a->getAudioFormatsOut().empty());

    a->setOutputNode(b);
    b->setOutputNode(c);
    // Two entries of different width let the test check that their order survives the walk.
    c->imageIn() = {image(1920), image(1280)};
    c->imageOut() = {image(720)};
    c->audioIn() = {sound(48000)};
    c->audioOut() = {sound(44100)};
    for (const auto& n : {a, b}) {
        ASSERT_EQ(n->getImageFormatsIn().size(), 2u);
        EXPECT_EQ(n->getImageFormatsIn()[1].width, 1280u);
        ASSERT_EQ(n->getImageFormatsOut().size(), 1u);
        EXPECT_EQ(n->getImageFormatsOut()[0].width, 720u);
        ASSERT_EQ(n->getAudioFormatsIn().size(), 1u);
        EXPECT_EQ(n->getAudioFormatsIn()[0].sampleRate, 48000u);
        ASSERT_EQ(n->getAudioFormatsOut().size(), 1u);
        EXPECT_EQ(n->getAudioFormatsOut()[0].sampleRate, 44100u);
    }
    // B's own list answers for A once B has one; the other kinds still come from C.
    b->imageIn() = {image(3840)};
    ASSERT_EQ(a->getImageFormatsIn().size(), 1u);
    EXPECT_EQ(a->getImageFormatsIn()[0].width, 3840u);
    EXPECT_EQ(a->getAudioFormatsIn()[0].sampleRate, 48000u);
    a->destroyHub();
}

TEST_F(MediaNodeTest, PostMessageToReachesTheTargetGroupOnTheCallingThread)
{
    auto a = MediaNode::create<PlainNode>();
    auto b = MediaNode::create<PlainNode>();
    auto c = MediaNode::create<PlainNode>();
    b->setOutputNode(c);
    // a is not linked to b, so it belongs to another group and must not see the message itself.
    a->postMessageTo(b, MessageType::Play);
    EXPECT_EQ(a->plays.load(), 0);
    EXPECT_EQ(b->plays.load(), 1);
    EXPECT_EQ(c->plays.load(), 1);
    EXPECT_EQ(c->playThread, std::this_thread::get_id());
    // The static form needs no sending node. The target is c, yet b counts it too, because the
    // message goes to the whole group of the target.
    MediaNode::postMessageTo(c, Messaging::Message::create(MessageType::Play));
    EXPECT_EQ(b->plays.load(), 2);
    a->destroyHub();
    b->destroyHub();
}

TEST_F(MediaNodeTest, RelinkingWhilePacketsPassLosesNone)
{
    auto a = MediaNode::create<PlainNode>();
    auto s1 = MediaNode::create<SinkNode>();
    auto s2 = MediaNode::create<SinkNode>();
    // Both sinks are linked once before the threads start, so the later relinks find one shared
    // hub and exercise only the change of link.
    a->setOutputNode(s1);
    a->setOutputNode(s2); // all three in one group from here on
    constexpr int kPackets = 4000;
    std::atomic<bool> sending{true};
    std::thread relinker([&] {
        bool first = true;
        while (sending.load()) {
            a->setOutputNode(first ? s1 : s2);
            first = !first;
        }
    });
    std::thread sender([&] {
        for (int i = 0; i < kPackets; ++i)
            a->newPacket(makePacket(uint32_t(i), MediaData::video));
        // Set after the last packet, so the relinking goes on for as long as packets are being
        // sent.
        sending = false;
    });
    sender.join();
    relinker.join();
    // Each packet must reach exactly one sink. A moment without a link during the switch would
    // make the sum smaller than 4000, and a double delivery would make it larger.
    EXPECT_EQ(s1->arrivals().size() + s2->arrivals().size(), size_t(kPackets));
    a->destroyHub();
}

} // namespace
