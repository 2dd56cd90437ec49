// Linking nodes merges their hubs by the master rule: the surviving hub and its member order,
// onConnected of moved members, the absorbed hub's threads ending.
#include "MediaHub.h"
#include "MediaHubElement.h"
#include "MediaTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace mediatest;
using namespace MediaLib;
using namespace MediaLib::Messaging;

namespace {

struct MergeCase {
    const char* name;
    bool linkingMaster; // L, alone in its group
    bool outputMaster;  // O, first of a two-member group O, P
    bool outputSurvives;
    std::vector<std::string> order;
};

class HubMergeTest : public MediaFixture, public ::testing::WithParamInterface<MergeCase> {};

} // namespace

TEST_P(HubMergeTest, SurvivorAndMemberOrderFollowTheMasterRule)
{
    const MergeCase& row = GetParam();
    auto l = makeMember<RecordingMember>("L", row.linkingMaster);
    auto o = makeMember<RecordingMember>("O", row.outputMaster);
    auto p = makeMember<RecordingMember>("P");
    o->attachToHub(p);
    ASSERT_TRUE(Vyn::Core::waitForMediaThreads(mThreadsBefore + 4, kDeadline));
    auto lHub = l->getHub();
    auto oHub = o->getHub();
    ASSERT_EQ(p->getHub(), oHub);
    EXPECT_EQ(oHub->isMaster(), row.outputMaster);

    l->attachToHub(o);
    auto survivor = row.outputSurvives ? oHub : lHub;
    auto absorbed = row.outputSurvives ? lHub : oHub;
    EXPECT_EQ(memberNames(survivor), row.order);
    EXPECT_TRUE(absorbed->isDestroyed());
    EXPECT_TRUE(absorbed->members().empty());
    EXPECT_TRUE(Vyn::Core::waitForMediaThreads(mThreadsBefore + 2, kDeadline));
    for (auto& m : {l, o, p})
        EXPECT_EQ(m->getHub(), survivor) << m->name();
    // onConnected: once at creation, once more for each move (P moved twice when O's group moved).
    EXPECT_EQ(l->connected(), row.outputSurvives ? 2 : 1);
    EXPECT_EQ(o->connected(), row.outputSurvives ? 1 : 2);
    EXPECT_EQ(p->connected(), row.outputSurvives ? 2 : 3);
    for (auto& m : {l, o, p})
        EXPECT_EQ(m->destroyed(), 0);

    // The merged group works as one: a post from any node reaches all three, in order.
    p->postMessageAsync(MessageType::Activate);
    p->flushMessageQueue();
    for (auto& m : {l, o, p})
        EXPECT_EQ(m->count(MessageType::Activate), 1u);
    // Linking nodes that already share a hub changes nothing.
    o->attachToHub(l);
    EXPECT_EQ(memberNames(survivor), row.order);
    EXPECT_FALSE(survivor->isDestroyed());

    absorbed.reset();
    l->destroyHub();
    for (auto& m : {l, o, p}) {
        EXPECT_EQ(m->destroyed(), 1);
        EXPECT_EQ(m->getHub(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HubMergeTest,
    ::testing::Values(MergeCase{"NeitherMaster", false, false, false, {"L", "O", "P"}},
                      MergeCase{"LinkingMaster", true, false, false, {"L", "O", "P"}},
                      MergeCase{"OutputMaster", false, true, true, {"O", "P", "L"}},
                      MergeCase{"BothMaster", true, true, true, {"O", "P", "L"}}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

class HubMergeHooks : public MediaFixture {};

TEST_F(HubMergeHooks, OnConnectedMayAddATimerToTheSurvivingHub)
{
    auto capture = makeMember<RecordingMember>("capture", true);
    auto player = makeMember<RecordingMember>("player");
    player->onConnectedHook = [](RecordingMember& self) { self.addTimer(MessageType::ReadTimer, 200); };
    player->attachToHub(capture); // the player's own hub (and its first timer) ends
    ASSERT_EQ(player->getHub(), capture->getHub());
    EXPECT_EQ(player->getHub()->mqTimers().size(), 2u); // housekeeping and the re-added read timer
    ASSERT_TRUE(Vyn::Core::waitForMediaThreads(mThreadsBefore + 2, kDeadline));
    ASSERT_TRUE(time->waitForWaiters(1));
    time->advance(200);
    EXPECT_TRUE(capture->waitForCount(MessageType::ReadTimer, 1));
    EXPECT_TRUE(player->waitForCount(MessageType::ReadTimer, 1));
    capture->destroyHub();
}

TEST_F(HubMergeHooks, EveryNodeStartsWithTwoThreads)
{
    std::vector<std::shared_ptr<RecordingMember>> nodes;
    for (int i = 0; i < 4; ++i) {
        nodes.push_back(makeMember<RecordingMember>("n" + std::to_string(i)));
        EXPECT_EQ(Vyn::Core::liveMediaThreads(), mThreadsBefore + 2 * (i + 1));
    }
    for (int i = 1; i < 4; ++i)
        nodes[0]->attachToHub(nodes[i]);
    EXPECT_TRUE(Vyn::Core::waitForMediaThreads(mThreadsBefore + 2, kDeadline));
    EXPECT_EQ(memberNames(nodes[0]->getHub()), (std::vector<std::string>{"n0", "n1", "n2", "n3"}));
    nodes[2]->destroyHub();
}

// Several threads link their own node to one node at once (as two recorder threads relink their
// codec chains to one encoder): every node ends in one group, which destroyHub ends with all of
// its threads. A group split off by a lost merge would keep itself and its threads alive.
TEST_F(HubMergeHooks, LinksToOneNodeFromSeveralThreadsAtOnceEndInOneGroup)
{
    constexpr int kLinkers = 4;
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto target = makeMember<RecordingMember>("target");
        std::vector<std::shared_ptr<RecordingMember>> nodes;
        for (int i = 0; i < kLinkers; ++i)
            nodes.push_back(makeMember<RecordingMember>("n" + std::to_string(i)));
        std::atomic<int> ready{0};
        std::vector<std::thread> linkers;
        for (const auto& n : nodes)
            linkers.emplace_back([&, n] {
                ++ready;
                while (ready.load() < kLinkers)
                    std::this_thread::yield();
                n->attachToHub(target);
            });
        for (auto& t : linkers)
            t.join();

        auto hub = target->getHub();
        ASSERT_TRUE(hub);
        int outside = 0;
        for (const auto& n : nodes)
            outside += n->getHub() != hub;
        size_t listed = hub->members().size();
        hub.reset();
        // Ends whatever groups there are, so that a failed round leaves no thread behind.
        for (const auto& n : nodes)
            n->destroyHub();
        target->destroyHub();
        ASSERT_EQ(outside, 0) << "nodes left in a group of their own";
        ASSERT_EQ(listed, size_t(kLinkers + 1));
        for (const auto& n : nodes)
            EXPECT_EQ(n->destroyed(), 1) << n->name();
        ASSERT_TRUE(Vyn::Core::waitForMediaThreads(mThreadsBefore, kDeadline));
    }
}
