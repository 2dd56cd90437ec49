// The media hub: synchronous and asynchronous dispatch, result fields, generations, the group
// clock, collection of released members by the Deleter, teardown, status text and the node-control
// operations, on a time source moved by hand.
#include "MediaHub.h"
#include "MediaHubElement.h"
#include "MediaTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace mediatest;
using namespace MediaLib;
using namespace MediaLib::Messaging;

namespace {

// Drives groups of recording members through one shared hub and checks what each member sees, on
// which thread, and when its teardown hooks run. Most tests start with makeGroup, which joins
// three hubs into one; the single-node tests store their node in a instead, so that TearDown finds
// it. Posts then go out through some member, synchronously on the calling thread or through the
// hub's queue thread, and the results are read from the members' logs or hook records. A test that
// drops or destroys members first copies out the hooks or hub pointer it still needs. TearDown
// accepts empty slots and groups already destroyed.
class HubTest : public MediaFixture {
protected:
    // Three non-master members joined in order a, b, c; a's hub survives.
    void makeGroup()
    {
        // Each member starts with a hub of its own, so three hubs exist until the two attach calls
        // below.
        a = makeMember<RecordingMember>("a");
        b = makeMember<RecordingMember>("b");
        c = makeMember<RecordingMember>("c");
        // The attach order fixes the joining order, which the dispatch tests compare against a, b,
        // c.
        a->attachToHub(b);
        a->attachToHub(c);
        // Two absorbed hubs have ended.
        ASSERT_TRUE(Vyn::Core::waitForMediaThreads(mThreadsBefore + 2, kDeadline));
    }
    void TearDown() override
    {
        // Slots are null where a test made one node or released its members. The first destroyHub
        // ends the whole group; the calls on the other members then do nothing.
        for (auto& m : {a, b, c})
            if (m)
                m->destroyHub();
        a.reset();
        b.reset();
        c.reset();
        MediaFixture::TearDown();
    }

    // These are the test's strong references. While one is held its member cannot be collected, so
    // the release tests reset them on purpose.
    std::shared_ptr<RecordingMember> a, b, c;
};

// The order in which members saw messages of one type, as names.
struct OrderLog {
    std::mutex lock;
    std::vector<std::string> names;
    // Replaces the member's onMessage, so a member has one watcher at a time. The handler captures
    // this log by pointer, so the log must outlive further posts of the watched type.
    void watch(RecordingMember& m, MessageType type)
    {
        std::string name = m.name();
        m.onMessage = [this, name, type](const MessagePtr& msg) {
            // Checked before the lock is taken, so messages of other types never touch the log.
            if (msg->type != type)
                return;
            // Needed because an asynchronous post runs this on the queue thread while the test may
            // be calling take.
            std::lock_guard<std::mutex> g(lock);
            names.push_back(name);
        };
    }
    // Returns a copy and leaves the names in place; despite the method's name, a second call gives
    // the same entries again.
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> g(lock);
        return names;
    }
};

} // namespace

TEST_F(HubTest, SyncPostReachesEveryMemberInJoiningOrderOnThePostersThread)
{
    makeGroup();
    EXPECT_EQ(memberNames(a->getHub()), (std::vector<std::string>{"a", "b", "c"}));
    OrderLog order;
    for (auto& m : {a, b, c})
        order.watch(*m, MessageType::Play);
    // Posting from the middle member shows that the order comes from joining and not from who
    // posts: a still comes first.
    b->postMessage(MessageType::Play); // the poster is a member too
    EXPECT_EQ(order.take(), (std::vector<std::string>{"a", "b", "c"}));
    for (auto& m : {a, b, c}) {
        auto log = m->log();
        // Exactly one delivery each, so the poster does not get its own message twice.
        ASSERT_EQ(m->count(MessageType::Play), 1u);
        for (const auto& e : log) {
            if (e.type == MessageType::Play) {
                EXPECT_EQ(e.thread, std::this_thread::get_id());
            }
        }
    }
}

TEST_F(HubTest, AsyncPostReachesEveryMemberOnTheQueueThread)
{
    makeGroup();
    OrderLog order;
    for (auto& m : {a, b, c})
        order.watch(*m, MessageType::Stop);
    // Two posts in a row also check that the queue keeps their order.
    c->postMessageAsync(MessageType::Stop);
    c->postMessageAsync(MessageType::FrameNext, MediaTime(3, 25));
    // Waiting on c is enough for the group: c joined last, so when it has the second message, a
    // and b have already had both.
    ASSERT_TRUE(c->waitForCount(MessageType::FrameNext, 1));
    EXPECT_EQ(order.take(), (std::vector<std::string>{"a", "b", "c"}));
    std::thread::id queueThread;
    for (auto& m : {a, b, c}) {
        EXPECT_EQ(m->typesExceptHousekeeping(), (std::vector<MessageType>{MessageType::Stop, MessageType::FrameNext}));
        for (const auto& e : m->log()) {
            // A default-constructed id equals no running thread, so it serves as "not set yet".
            // The first entry read sets the expected thread, and the later entries of all three
            // members must match it.
            if (queueThread == std::thread::id())
                queueThread = e.thread;
            EXPECT_EQ(e.thread, queueThread);
        }
    }
    EXPECT_NE(queueThread, std::this_thread::get_id());
    // The exact type list checked above makes FrameNext the last entry, since no tick falls due
    // while the clock stands still. The cast on the next line depends on that.
    auto timed = a->log().back().message;
    EXPECT_EQ(static_cast<MessageWithTime*>(timed.get())->time, MediaTime(3, 25));
}

TEST_F(HubTest, ResultFieldsAreReadBackAfterASyncPost)
{
    makeGroup();
    uint32_t seenGeneration = 0;
    // Dispatch hands over the message object itself, so a field written here is visible to the
    // poster once postMessage returns. That is how a member answers.
    b->onMessage = [&](const MessagePtr& m) {
        if (auto* r = messageAs<StartRecordMessage>(m, MessageType::StartRecord))
            r->param3 = Errors::DiskFull;
        if (auto* q = messageAs<CanRecordMessage>(m, MessageType::CanRecord))
            q->param = true;
        if (auto* g = messageAs<NewGenerationMessage>(m, MessageType::NewGeneration))
            seenGeneration = g->param1; // already stamped before any member sees it
    };
    // Created with NoError, so a DiskFull read back can only have come from b's handler.
    auto start = StartRecordMessage::create(5, opaqueRef<Clip>(), Errors::NoError);
    a->postMessage(start);
    EXPECT_EQ(static_cast<StartRecordMessage*>(start.get())->param3, Errors::DiskFull);
    // canRecord asks the group with a CanRecord message and returns its field, so b's answer
    // reaches c as well.
    EXPECT_TRUE(c->canRecord());

    // Created with 0, a value the hub never stamps, so a non-zero field proves the stamping.
    auto gen = NewGenerationMessage::create(0, false);
    a->postMessage(gen);
    uint32_t first = static_cast<NewGenerationMessage*>(gen.get())->param1;
    EXPECT_NE(first, 0u);
    EXPECT_EQ(seenGeneration, first);
    // Posted through another member: the counter belongs to the shared hub, so the value goes on
    // from the first stamp.
    auto gen2 = NewGenerationMessage::create(0, false);
    c->postMessage(gen2);
    EXPECT_EQ(static_cast<NewGenerationMessage*>(gen2.get())->param1, first + 1);

    // Without anyone answering, the creation values stay.
    b->onMessage = nullptr;
    auto quiet = StartRecordMessage::create(6, nullptr, Errors::NoError);
    a->postMessage(quiet);
    EXPECT_EQ(static_cast<StartRecordMessage*>(quiet.get())->param3, Errors::NoError);
    // With no handler setting the field, canRecord falls back to false.
    EXPECT_FALSE(a->canRecord());
}

TEST_F(HubTest, GenerationIsNeverZeroAcrossTheWrap)
{
    auto node = makeMember<RecordingMember>("n");
    a = node;
    // Starts two steps before the 32-bit counter overflows, so four posts cross the wrap.
    node->getHub()->setNextGeneration(0xFFFFFFFEu);
    std::vector<uint32_t> stamps;
    for (int i = 0; i < 4; ++i) {
        auto gen = NewGenerationMessage::create(0, true);
        node->postMessage(gen);
        stamps.push_back(static_cast<NewGenerationMessage*>(gen.get())->param1);
    }
    // After 0xFFFFFFFF the counter would become 0; that value is skipped, so the third stamp is 1
    // and the fourth 2.
    EXPECT_EQ(stamps, (std::vector<uint32_t>{0xFFFFFFFEu, 0xFFFFFFFFu, 1u, 2u}));
    // Through the queue thread as well.
    auto gen = NewGenerationMessage::create(0, true);
    node->postMessageAsync(gen);
    // The count is five because the four synchronous posts above were logged as well.
    ASSERT_TRUE(node->waitForCount(MessageType::NewGeneration, 5));
    EXPECT_EQ(static_cast<NewGenerationMessage*>(gen.get())->param1, 3u);
}

TEST_F(HubTest, DeviceClockMessageChangesTheGroupClockUnseen)
{
    makeGroup();
    int64_t t = 0;
    bool valid = true;
    // 2,500,000 microseconds are 2.5 seconds, which at 1000 units per second reads as 2500.
    // Without a device clock the time is still returned, but valid becomes false.
    time->advanceMicroseconds(2500000);
    EXPECT_EQ(b->getHubTime(1000, t, valid), Errors::NoError);
    EXPECT_EQ(t, 2500);
    EXPECT_FALSE(valid);

    auto device = std::make_shared<FakeDeviceClock>();
    // 40 ticks read as 1 at a scale of 25, which fits 1000 ticks per second: 40 * 25 / 1000 = 1.
    device->ticks = 40;
    // Set through a but read through c and a: the clock belongs to the group, not to the member
    // that posted it.
    a->postMessage(SetDeviceClockMessage::create(device));
    MediaTime when(0, 25);
    EXPECT_EQ(c->getHubTime(when, valid), Errors::NoError);
    EXPECT_EQ(when.value, 1);
    EXPECT_TRUE(valid);
    // A failing device call is passed on to the caller as an error; it does not fall back to the
    // time source.
    device->result = Errors::DeviceCallFailed;
    EXPECT_EQ(a->getHubTime(1000, t, valid), Errors::DeviceCallFailed);
    // Asynchronously too; no member ever sees message 26.
    auto second = std::make_shared<FakeDeviceClock>();
    second->ticks = 1000;
    b->postMessageAsync(SetDeviceClockMessage::create(second));
    // The new clock takes effect on the queue thread, so the test waits for the queue before
    // asking for the time.
    b->flushMessageQueue();
    EXPECT_EQ(a->getHubTime(1000, t, valid), Errors::NoError);
    EXPECT_EQ(t, 1000);
    for (auto& m : {a, b, c})
        EXPECT_EQ(m->count(MessageType::SetDeviceClock), 0u);
}

TEST_F(HubTest, ReleasedNodeIsCollectedOnTheDeleterThreadAtTheNextMessage)
{
    makeGroup();
    // Taken while b still exists. The shared log outlives the member, so its end can be examined
    // afterwards.
    auto hooks = b->hooks;
    auto hub = a->getHub();
    // Drops the test's last reference. Nothing is collected at this point; the next message
    // through the hub starts it.
    b.reset();
    a->postMessage(MessageType::Play);
    ASSERT_TRUE(hooks->waitDeleted());
    EXPECT_EQ(memberNames(hub), (std::vector<std::string>{"a", "c"}));
    hooks->read([&] {
        EXPECT_EQ(hooks->destroyed, 1);
        EXPECT_EQ(hooks->destroyCalls, 1);
        // The two hooks run on either side of the detaching: the first still finds a hub, the
        // second no longer does.
        EXPECT_TRUE(hooks->hubInOnDestroy);
        EXPECT_FALSE(hooks->hubInDestroy);
        // Collection must not run on the poster's thread, and both hooks and the deletion share
        // one thread.
        EXPECT_NE(hooks->onDestroyThread, std::this_thread::get_id());
        EXPECT_EQ(hooks->destroyThread, hooks->onDestroyThread);
        EXPECT_EQ(hooks->deleteThread, hooks->onDestroyThread);
        return 0;
    });
    // The message that triggers the collection is still delivered once to the members that remain.
    EXPECT_EQ(a->count(MessageType::Play), 1u);
    EXPECT_EQ(c->count(MessageType::Play), 1u);
    hub.reset();
}

TEST_F(HubTest, ReleasingEveryNodeEndsTheHubAtTheHousekeepingTick)
{
    makeGroup();
    std::vector<std::shared_ptr<HookLog>> hooks{a->hooks, b->hooks, c->hooks};
    // Held weakly, so that the test itself does not keep the hub alive and spoil the expiry check
    // at the end.
    std::weak_ptr<MediaHub> hub = a->getHub();
    a.reset();
    b.reset();
    c.reset();
    // Waits until a thread is blocked on the hand-moved clock, so that the advance below has a
    // waiter to wake.
    ASSERT_TRUE(time->waitForWaiters(1));
    time->advance(1000); // the housekeeping tick is the next message
    for (auto& h : hooks) {
        ASSERT_TRUE(h->waitDeleted());
        h->read([&] {
            EXPECT_EQ(h->destroyed, 1);
            EXPECT_EQ(h->destroyCalls, 1);
            // Compared with the first member's thread: one thread tears down the whole group, and
            // it is not the test's.
            EXPECT_EQ(h->onDestroyThread, hooks[0]->onDestroyThread);
            EXPECT_NE(h->onDestroyThread, std::this_thread::get_id());
            return 0;
        });
    }
    // Both threads of the hub end, and the hub itself goes.
    ASSERT_TRUE(Vyn::Core::waitForMediaThreads(mThreadsBefore, kDeadline));
    EXPECT_TRUE(hub.expired());
}

TEST_F(HubTest, MembersHandedOverDuringATeardownGoBeforeTheHub)
{
    makeGroup();
    std::mutex lock;
    std::condition_variable signal;
    bool entered = false, open = false;
    // Holds the Deleter inside a's teardown until the test opens the gate. The wait has a
    // deadline, so a failed assertion elsewhere cannot block that thread for ever.
    a->onDestroyHook = [&] {
        std::unique_lock<std::mutex> g(lock);
        entered = true;
        // One condition variable serves both directions; the separate flags entered and open tell
        // each waiter whether the wake-up was meant for it.
        signal.notify_all();
        // Waiting releases the mutex, which lets the test take it to read entered and later to set
        // open.
        signal.wait_for(g, kDeadline, [&] { return open; });
    };
    std::vector<std::shared_ptr<HookLog>> hooks{a->hooks, b->hooks, c->hooks};
    std::weak_ptr<MediaHub> hub = a->getHub();
    a.reset();
    b.reset();
    c.reset();
    ASSERT_TRUE(time->waitForWaiters(1));
    time->advance(1000);
    {
        std::unique_lock<std::mutex> g(lock);
        // Without this the check below could pass before any teardown had begun, and the overlap
        // would go untested.
        ASSERT_TRUE(signal.wait_for(g, kDeadline, [&] { return entered; }));
    }
    // The Deleter is inside the first teardown while the tick hands over the rest and the hub.
    ASSERT_TRUE(waitUntil([&] {
        auto h = hub.lock();
        return !h || h->members().empty();
    }));
    {
        std::lock_guard<std::mutex> g(lock);
        // Changed under the mutex, so the waiting hook cannot miss the change between testing its
        // condition and going to sleep.
        open = true;
        signal.notify_all();
    }
    for (auto& h : hooks)
        ASSERT_TRUE(h->waitDeleted());
    // The threads may end only after the handed-over members are gone, so the deletions are
    // awaited first.
    ASSERT_TRUE(Vyn::Core::waitForMediaThreads(mThreadsBefore, kDeadline));
    EXPECT_TRUE(hub.expired());
}

TEST_F(HubTest, DestroyHubDetachesTheWholeGroupOnce)
{
    makeGroup();
    std::weak_ptr<MediaHub> hub = a->getHub();
    // Called on one member, it takes the whole group apart before it returns, so the checks below
    // need no waiting.
    b->destroyHub();
    for (auto& m : {a, b, c}) {
        EXPECT_EQ(m->getHub(), nullptr);
        EXPECT_EQ(m->destroyed(), 1);
        EXPECT_EQ(m->destroyCalls(), 1);
        m->hooks->read([&] {
            EXPECT_TRUE(m->hooks->hubInOnDestroy);
            EXPECT_FALSE(m->hooks->hubInDestroy);
            // Unlike collection by the Deleter, an explicit destroy runs the hooks on the calling
            // thread.
            EXPECT_EQ(m->hooks->onDestroyThread, std::this_thread::get_id());
            return 0;
        });
    }
    EXPECT_TRUE(Vyn::Core::waitForMediaThreads(mThreadsBefore, kDeadline));
    // The members are still alive here, so expiry shows that detached members keep no reference to
    // the hub.
    EXPECT_TRUE(hub.expired());
    // Repeated calls on detached members must not run the hooks again; the counts stay at 1.
    a->destroyHub();
    c->destroyHub();
    for (auto& m : {a, b, c})
        EXPECT_EQ(m->destroyed(), 1);
}

TEST_F(HubTest, PostsToADestroyedHubDoNothing)
{
    makeGroup();
    // Keeps the hub object alive past its teardown, so that it can be posted to directly as well
    // as through the detached member.
    auto hub = a->getHub();
    a->destroyHub();
    size_t before = a->log().size();
    a->postMessage(MessageType::Play);
    a->postMessageAsync(MessageType::Play);
    a->play();
    a->flushMessageQueue();
    // With nobody to ask, the answer is false, the same as when no member answers.
    EXPECT_FALSE(a->canRecord());
    EXPECT_FALSE(a->addTimer(MessageType::ReadTimer, 100));
    hub->postMessage(Message::create(MessageType::Play));
    hub->postMessageAsync(MessageType::Stop);
    hub->flushMessageQueue(); // returns at once
    // Shows that asynchronous posts are dropped and not stored: with the hub destroyed, nothing
    // would ever take them out.
    EXPECT_EQ(hub->mqQueuedCount(), 0u);
    EXPECT_EQ(a->log().size(), before);
    // The generation is still stamped.
    auto gen = NewGenerationMessage::create(0, false);
    // Stamping comes before the check for a destroyed hub, so a caller gets a usable generation
    // even when no member receives the message.
    hub->postMessage(gen);
    EXPECT_NE(static_cast<NewGenerationMessage*>(gen.get())->param1, 0u);
}

TEST_F(HubTest, HousekeepingCollectsThePoolBeforeMembersSeeIt)
{
    auto node = makeMember<RecordingMember>("n");
    a = node;
    // The hub hands out the pool by its general type; the cast gives access to entries, which the
    // test counts.
    auto pool = std::static_pointer_cast<BufferPoolImp>(node->getHubBufferPool());
    ASSERT_TRUE(pool);
    pool->alloc(4000); // dropped at once: its size idles
    std::vector<size_t> entriesSeen;
    std::mutex lock;
    node->onMessage = [&](const MessagePtr& m) {
        if (m->type == MessageType::HousekeepingTimer) {
            // The handler runs on the queue thread, while the test reads the vector on its own.
            std::lock_guard<std::mutex> g(lock);
            // Read inside the member's handler, so the number is the pool's state at the moment
            // the member sees the tick.
            entriesSeen.push_back(pool->entries().size());
        }
    };
    // One tick at a time: wait for a waiter, move the clock, then wait for the delivery. Advancing
    // three times at once could merge ticks.
    for (size_t tick = 1; tick <= 3; ++tick) {
        ASSERT_TRUE(time->waitForWaiters(1));
        time->advance(1000);
        ASSERT_TRUE(node->waitForCount(MessageType::HousekeepingTimer, tick));
    }
    std::lock_guard<std::mutex> g(lock);
    // The idle entry outlasts two ticks and is gone at the third. If the pool were collected after
    // the members ran, the third reading would still be 1.
    EXPECT_EQ(entriesSeen, (std::vector<size_t>{1, 1, 0}));
}

TEST_F(HubTest, StatusTextInKeyOrder)
{
    auto node = makeMember<RecordingMember>("n");
    a = node;
    std::vector<std::wstring> texts;
    // The function captures a local vector, which is harmless here because the teardown below
    // clears it before the test ends.
    node->setHubStatusUpdateFunc([&](const std::wstring& t) { texts.push_back(t); });
    // The last argument decides whether the text is published now; false only stores the value,
    // which appears with the next published update.
    node->updateHubStatus(L"b", L"1", false);
    EXPECT_TRUE(texts.empty());
    node->updateHubStatus(L"a", L"2", true);
    node->updateHubStatus(L"c", L"x y", true);
    // An empty value removes the key, so the text returns to its earlier form and no bare "c:"
    // remains.
    node->updateHubStatus(L"c", L"", true);
    node->updateHubStatus(L"a", L"", false);
    // a was removed silently just before, so removing b leaves nothing and an empty text is
    // published.
    node->updateHubStatus(L"b", L"", true);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"a: 2 b: 1", L"a: 2 b: 1 c: x y", L"a: 2 b: 1", L""}));
    // Teardown clears the function.
    auto hub = node->getHub();
    node->destroyHub();
    hub->updateStatus(L"a", L"1", true);
    EXPECT_EQ(texts.size(), 4u);
}

TEST_F(HubTest, NodeControlOperationsPostOneMessageEach)
{
    makeGroup();
    // These references are compared by identity only; the test never looks inside the objects.
    auto clip = opaqueRef<Clip>();
    auto timeline = opaqueRef<TimeLine>();
    auto input = opaqueRef<DeviceHandler>();
    auto output = opaqueRef<DeviceHandler>();
    int view = 0;
    // One operation per row: the call, the exact message types it must produce in order, and an
    // optional check of the fields. A null payload means there are no fields to check.
    struct Row {
        const char* name;
        std::function<void(MediaHubElement&)> call;
        std::vector<MessageType> types;
        std::function<bool(const MessagePtr&)> payload;
    };
    // setTimeLine is the one row with two messages: Stop goes out before SetTimeLine.
    const std::vector<Row> rows = {
        {"play", [](MediaHubElement& n) { n.play(); }, {MessageType::Play}, nullptr},
        {"record", [&](MediaHubElement& n) { n.record(clip); }, {MessageType::Record},
         [&](const MessagePtr& m) { return static_cast<RecordMessage*>(m.get())->param == clip; }},
        {"stop", [](MediaHubElement& n) { n.stop(); }, {MessageType::Stop}, nullptr},
        {"seek", [](MediaHubElement& n) { n.seek(0.25); }, {MessageType::Seek},
         [](const MessagePtr& m) { return static_cast<SeekMessage*>(m.get())->param == 0.25; }},
        {"setTimeLine", [&](MediaHubElement& n) { n.setTimeLine(timeline); },
         {MessageType::Stop, MessageType::SetTimeLine},
         [&](const MessagePtr& m) { return static_cast<SetTimeLineMessage*>(m.get())->param == timeline; }},
        {"setLoopMode", [](MediaHubElement& n) { n.setLoopMode(LoopTimeLine); }, {MessageType::SetLoopMode},
         [](const MessagePtr& m) { return static_cast<SetLoopModeMessage*>(m.get())->param == LoopTimeLine; }},
        {"frameNext", [](MediaHubElement& n) { n.frameNext(MediaTime(7, 30)); }, {MessageType::FrameNext},
         [](const MessagePtr& m) { return static_cast<MessageWithTime*>(m.get())->time == MediaTime(7, 30); }},
        {"framePrev", [](MediaHubElement& n) { n.framePrev(MediaTime(8, 30)); }, {MessageType::FramePrev},
         [](const MessagePtr& m) { return static_cast<MessageWithTime*>(m.get())->time == MediaTime(8, 30); }},
        {"activate", [](MediaHubElement& n) { n.activate(); }, {MessageType::Activate}, nullptr},
        {"disable", [](MediaHubElement& n) { n.disable(); }, {MessageType::Disable}, nullptr},
        {"setAudioChannelMask", [](MediaHubElement& n) { n.setAudioChannelMask(0x8001); },
         {MessageType::SetAudioChannelMask},
         [](const MessagePtr& m) { return static_cast<SetAudioChannelMaskMessage*>(m.get())->param == 0x8001; }},
        {"grabFrame", [](MediaHubElement& n) { n.grabFrame(L"still", L"/tmp/grabs"); }, {MessageType::GrabFrame},
         [](const MessagePtr& m) {
             // The cast relies on the loop below, which calls a payload check only for a message
             // whose type is the row's last one.
             auto* g = static_cast<GrabFrameMessage*>(m.get());
             return g->param1 == L"still" && g->param2 == L"/tmp/grabs";
         }},
        {"activateClip", [&](MediaHubElement& n) { n.activateClip(clip, true); }, {MessageType::ActivateClip},
         [&](const MessagePtr& m) {
             auto* a = static_cast<ActivateClipMessage*>(m.get());
             return a->param1 == clip && a->param2;
         }},
        {"activateNext", [&](MediaHubElement& n) { n.activateNext(clip, false); }, {MessageType::ActivateNext},
         [&](const MessagePtr& m) {
             auto* a = static_cast<ActivateNextMessage*>(m.get());
             return a->param1 == clip && !a->param2;
         }},
        {"activatePrev", [&](MediaHubElement& n) { n.activatePrev(clip, true); }, {MessageType::ActivatePrev},
         [&](const MessagePtr& m) { return static_cast<ActivatePrevMessage*>(m.get())->param1 == clip; }},
        {"updateTimeLine", [&](MediaHubElement& n) { n.updateTimeLine({clip, clip}); }, {MessageType::UpdateTimeLine},
         [&](const MessagePtr& m) { return static_cast<UpdateTimeLineMessage*>(m.get())->param.size() == 2; }},
        {"playClip", [&](MediaHubElement& n) { n.playClip(clip); }, {MessageType::PlayClip},
         [&](const MessagePtr& m) { return static_cast<PlayClipMessage*>(m.get())->param == clip; }},
        {"setDropFramePolicy", [](MediaHubElement& n) { n.setDropFramePolicy(true); },
         {MessageType::SetDropFramePolicy},
         [](const MessagePtr& m) { return static_cast<SetDropFramePolicyMessage*>(m.get())->param; }},
        {"setCaptureConfig",
         [](MediaHubElement& n) {
             CaptureConfig config;
             config.seqNumbering = CaptureConfig::SeqFromInTimecode;
             config.config3dds = 9;
             n.setCaptureConfig(config);
         },
         {MessageType::SetCaptureConfig},
         [](const MessagePtr& m) {
             auto& c = static_cast<SetCaptureConfigMessage*>(m.get())->param;
             return c.seqNumbering == CaptureConfig::SeqFromInTimecode && c.config3dds == 9;
         }},
        {"setPlaceholderImageGenerator",
         [](MediaHubElement& n) {
             // Functions cannot be compared, so this one answers true for one known pair of
             // arguments and the check calls it with exactly those.
             n.setPlaceholderImageGenerator([](PlaceholderImageType t, void*, unsigned w, unsigned, const std::wstring&) {
                 return t == PlaceholderH264 && w == 16;
             });
         },
         {MessageType::SetPlaceholderGenerator},
         [](const MessagePtr& m) {
             auto& g = static_cast<SetPlaceholderGeneratorMessage*>(m.get())->param;
             return g && g(PlaceholderH264, nullptr, 16, 9, L"");
         }},
        {"frameRedisplay", [](MediaHubElement& n) { n.frameRedisplay(); }, {MessageType::FrameRedisplay}, nullptr},
        {"setPreview", [&](MediaHubElement& n) { n.setPreview(&view); }, {MessageType::SetPreview},
         [&](const MessagePtr& m) { return static_cast<SetPreviewMessage*>(m.get())->param == &view; }},
        {"setDevices", [&](MediaHubElement& n) { n.setDevices(input, output); }, {MessageType::SetDevices},
         [&](const MessagePtr& m) {
             auto* d = static_cast<SetDevicesMessage*>(m.get());
             return d->param1 == input && d->param2 == output;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The logs keep growing over all rows, so each row remembers the old sizes and looks only
        // at what came after.
        std::vector<size_t> before;
        for (auto& m : {a, b, c})
            before.push_back(m->log().size());
        row.call(*b); // any node of the group
        // The operations post asynchronously; without this barrier the logs could be read before
        // the delivery.
        b->flushMessageQueue();
        size_t index = 0;
        for (auto& m : {a, b, c}) {
            auto log = m->log();
            size_t from = before[index++];
            std::vector<MessageType> got;
            for (size_t i = from; i < log.size(); ++i)
                if (log[i].type != MessageType::HousekeepingTimer) {
                    got.push_back(log[i].type);
                    // Confirms that control operations go through the queue and never run on the
                    // caller's thread.
                    EXPECT_NE(log[i].thread, std::this_thread::get_id());
                    // For setTimeLine this skips Stop, which does not have the field that the
                    // payload check reads.
                    if (row.payload && log[i].type == row.types.back()) {
                        EXPECT_TRUE(row.payload(log[i].message));
                    }
                }
            EXPECT_EQ(got, row.types) << m->name();
        }
    }
}

TEST_F(HubTest, BarrierOnTheQueueThreadReturnsAtOnce)
{
    auto node = makeMember<RecordingMember>("n");
    a = node;
    bool returned = false;
    node->onMessage = [&](const MessagePtr& m) {
        if (m->type == MessageType::Play) {
            // The barrier normally waits for the queue to drain, but here it is called by the
            // thread that drains it. Waiting would block that thread on itself, so it has to
            // return at once.
            node->flushMessageQueue();
            returned = true;
        }
    };
    node->play();
    ASSERT_TRUE(node->waitForCount(MessageType::Play, 1));
    EXPECT_TRUE(returned);
}
