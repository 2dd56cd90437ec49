// Several threads posting synchronously and asynchronously while members join, leave and are
// released mid-dispatch and timers run; meant to be run under ThreadSanitizer as well.
#include "MediaHub.h"
#include "MediaHubElement.h"
#include "MediaTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace mediatest;
using namespace MediaLib;
using namespace MediaLib::Messaging;

class HubStressTest : public MediaFixture {};

TEST_F(HubStressTest, PostingJoiningLeavingAndTimersTogether)
{
    auto root = makeMember<RecordingMember>("root", true);
    std::atomic<bool> stop{false};
    std::atomic<int> generations{0};
    std::atomic<int> zeroGenerations{0};

    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < 600 && !stop; ++i) {
                if (i % 3 == 0) {
                    auto gen = NewGenerationMessage::create(0, false);
                    root->postMessage(gen);
                    ++generations;
                    zeroGenerations += static_cast<NewGenerationMessage*>(gen.get())->param1 == 0;
                } else if (i % 3 == 1) {
                    root->postMessageAsync(MessageType::Seek);
                } else {
                    root->postMessage(SeekMessage::create(t));
                }
                if (i % 50 == 49)
                    root->flushMessageQueue();
            }
        });
    }
    // Members join through merges and are released again, some while a dispatch runs.
    std::thread churn([&] {
        for (int i = 0; i < 30; ++i) {
            auto guest = makeMember<RecordingMember>("guest");
            // Released by its owner while its handler may be running on a poster's thread.
            guest->onMessage = [](const MessagePtr&) { std::this_thread::yield(); };
            guest->attachToHub(root);
            if (i % 2 == 0)
                guest->postMessage(MessageType::Play);
            guest.reset(); // collected at a later dispatch
        }
    });
    // Timers: the time source moves while the others post; a timer is added meanwhile.
    std::thread ticker([&] {
        for (int i = 0; i < 30; ++i) {
            time->advance(100);
            if (i == 10)
                root->addTimer(MessageType::ReadTimer, 300);
        }
    });
    for (auto& t : posters)
        t.join();
    churn.join();
    ticker.join();
    root->flushMessageQueue();
    EXPECT_EQ(zeroGenerations.load(), 0);
    EXPECT_EQ(generations.load(), 600);
    root->postMessage(MessageType::Stop); // collects any guest still listed
    EXPECT_TRUE(waitUntil([&] { return memberNames(root->getHub()).size() == 1; }));
    root->destroyHub();
    EXPECT_EQ(root->destroyed(), 1);
}

TEST_F(HubStressTest, DestroyWhilePostersAndTimersRun)
{
    auto a = makeMember<RecordingMember>("a");
    auto b = makeMember<RecordingMember>("b");
    a->attachToHub(b);
    std::atomic<bool> go{true};
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t)
        posters.emplace_back([&, t] {
            while (go) {
                (t % 2 ? a : b)->postMessage(MessageType::Play);
                (t % 2 ? b : a)->postMessageAsync(MessageType::Stop);
                a->flushMessageQueue();
            }
        });
    std::thread ticker([&] {
        for (int i = 0; i < 20; ++i)
            time->advance(500);
    });
    ASSERT_TRUE(a->waitForCount(MessageType::Play, 50));
    b->destroyHub(); // while the others post
    ticker.join();
    go = false;
    for (auto& t : posters)
        t.join();
    EXPECT_EQ(a->destroyed(), 1);
    EXPECT_EQ(b->destroyed(), 1);
    EXPECT_EQ(a->getHub(), nullptr);
}
