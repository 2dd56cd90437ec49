// Two clients of one simulated switcher, each through the built module: both are served at once,
// each hears what the other changes and what the switcher changes by itself, one going leaves the
// other connected, and a store's lock is the one client's until it gives the lock up or goes.
#include "AllAnswers.h"
#include "InitialState.h"
#include "ModuleTestSupport.h"
#include "VynSwitcherMediaAPI.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

using switchertest::WaitFor;

constexpr uint32_t kLocked = VynFourCC("lbsy");
constexpr uint32_t kDisconnected = VynFourCC("sedi");

class Recorder : public switchertest::TestCallback<IVynSwitcherCallback>, public switchertest::EventCodes {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event, uint32_t) override { return Record(event); }
};

class StillsRecorder : public switchertest::TestCallback<IVynSwitcherStillsCallback>,
                       public switchertest::EventCodes {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event, IVynSwitcherFrame*, int) override { return Record(event); }
};

class LockWaiter : public switchertest::TestCallback<IVynSwitcherLockCallback> {
public:
    HRESULT STDMETHODCALLTYPE Obtained() override
    {
        ++obtained;
        return S_OK;
    }
    std::atomic<int> obtained{0};
};

// A client: its root, subscribed to root and stills events.
struct Client {
    IVynSwitcher* root = nullptr;
    IVynSwitcherStills* stills = nullptr;
    Recorder events;
    StillsRecorder stillsEvents;

    bool Connect(const sim::SimSwitcher& s)
    {
        uint32_t reason = 0;
        if (switchertest::ConnectToSim(s, &root, &reason) != S_OK || !root)
            return false;
        root->AddCallback(&events);
        IVynSwitcherMediaPool* pool = nullptr;
        if (root->QueryInterface(IID_IVynSwitcherMediaPool, reinterpret_cast<LPVOID*>(&pool)) != S_OK)
            return false;
        pool->GetStills(&stills);
        pool->Release();
        return stills && stills->AddCallback(&stillsEvents) == S_OK;
    }
    // Lets the library go without giving anything back; true once it let go of the subscribers.
    bool Leave()
    {
        if (stills) {
            stills->RemoveCallback(&stillsEvents);
            stills->Release();
            stills = nullptr;
        }
        if (root) {
            root->RemoveCallback(&events);
            root->Release();
            root = nullptr;
        }
        return WaitFor([&] { return events.refs == 1 && stillsEvents.refs == 1; });
    }
    ~Client() { Leave(); }
};

class SimClients : public ::testing::Test {
protected:
    void SetUp() override
    {
        answers = std::make_unique<sim::SimAllAnswers>(s, topology);
        ASSERT_TRUE(s.Start()) << s.error();
    }
    void TearDown() override
    {
        first.reset();
        second.reset();
        answers.reset();
        s.Stop();
    }
    void ConnectBoth()
    {
        first = std::make_unique<Client>();
        ASSERT_TRUE(first->Connect(s));
        second = std::make_unique<Client>();
        ASSERT_TRUE(second->Connect(s));
    }
    // The client releases of the stills lock the switcher has recorded.
    size_t LockReleases()
    {
        size_t n = 0;
        for (const sim::RecordedAtom& a : s.atoms(sim::FourCC("LOCK")))
            n += sim::Get8(a.bytes, 10) == 0;
        return n;
    }

    const sim::Topology topology = sim::Topology::Large();
    sim::SimSwitcher s{topology};
    std::unique_ptr<sim::SimAllAnswers> answers;
    std::unique_ptr<Client> first, second;
};

TEST_F(SimClients, TheFirstClientStaysConnectedAndHearsEveryChangeWhileASecondComesAndGoes)
{
    ConnectBoth();
    IVynSwitcher* a = first->root;
    IVynSwitcher* b = second->root;
    bool cascade = false;
    ASSERT_EQ(a->GetTessaraCascade(&cascade), S_OK);

    // A change through the second reaches the first, and the second itself.
    ASSERT_EQ(b->SetTessaraCascade(!cascade), S_OK);
    ASSERT_TRUE(first->events.WaitCount(VynFourCC("sscc"), 1)) << "the first client heard nothing of the change";
    ASSERT_TRUE(second->events.WaitCount(VynFourCC("sscc"), 1));
    bool seen = cascade;
    EXPECT_EQ(a->GetTessaraCascade(&seen), S_OK);
    EXPECT_EQ(seen, !cascade);

    // A change the switcher makes by itself reaches both.
    s.SendAtom(sim::BuildPowerStatus(2));
    ASSERT_TRUE(first->events.WaitCount(VynFourCC("sepw"), 1));
    ASSERT_TRUE(second->events.WaitCount(VynFourCC("sepw"), 1));
    uint32_t power = 0;
    EXPECT_EQ(a->GetPowerStatus(&power), S_OK);
    EXPECT_EQ(power, 2u);

    // The second goes; the first is still served, its own change and the switcher's come back.
    ASSERT_TRUE(second->Leave());
    ASSERT_TRUE(WaitFor([&] { return s.stats().clientDisconnects == 1; }));
    ASSERT_EQ(a->SetTessaraCascade(cascade), S_OK);
    ASSERT_TRUE(first->events.WaitCount(VynFourCC("sscc"), 2));
    EXPECT_EQ(a->GetTessaraCascade(&seen), S_OK);
    EXPECT_EQ(seen, cascade);
    s.SendAtom(sim::BuildPowerStatus(1));
    ASSERT_TRUE(first->events.WaitCount(VynFourCC("sepw"), 2));
    EXPECT_EQ(first->events.Count(kDisconnected), 0u);
    EXPECT_EQ(second->events.Count(kDisconnected), 0u);

    // A third client comes after the change: its dump holds the switcher's current state.
    Client third;
    ASSERT_TRUE(third.Connect(s));
    EXPECT_EQ(third.root->GetPowerStatus(&power), S_OK);
    EXPECT_EQ(power, 1u);
    EXPECT_EQ(third.root->GetTessaraCascade(&seen), S_OK);
    EXPECT_EQ(seen, cascade);
    EXPECT_EQ(first->events.Count(kDisconnected), 0u);
}

TEST_F(SimClients, AStoreLockHeldByOneClientIsGrantedToTheOtherOnlyOnceGivenUpOrItsClientGone)
{
    ConnectBoth();
    LockWaiter a, b;
    const size_t secondBusy = second->stillsEvents.Count(kLocked);

    // The first takes the stills lock; the second is told the store is locked.
    ASSERT_EQ(first->stills->Lock(&a), S_OK);
    ASSERT_TRUE(WaitFor([&] { return a.obtained == 1; }));
    ASSERT_TRUE(second->stillsEvents.WaitCount(kLocked, secondBusy + 1));

    // The second asks: the switcher answers that the store is locked, and grants it nothing (a
    // grant would have come before that answer).
    ASSERT_EQ(second->stills->Lock(&b), S_OK);
    ASSERT_TRUE(second->stillsEvents.WaitCount(kLocked, secondBusy + 2));
    EXPECT_EQ(b.obtained, 0) << "the switcher granted the second client a lock the first holds";

    // The first gives the lock up: it passes to the second.
    ASSERT_EQ(first->stills->Unlock(&a), S_OK);
    ASSERT_TRUE(WaitFor([&] { return b.obtained == 1; }));
    EXPECT_EQ(a.obtained, 1);

    // The first asks again and waits; the second goes without giving the lock back, and the lock
    // passes to the first with the second's session.
    const size_t firstBusy = first->stillsEvents.Count(kLocked);
    ASSERT_EQ(first->stills->Lock(&a), S_OK);
    ASSERT_TRUE(first->stillsEvents.WaitCount(kLocked, firstBusy + 1));
    EXPECT_EQ(a.obtained, 1);
    const size_t releases = LockReleases();
    ASSERT_TRUE(second->Leave());
    ASSERT_TRUE(WaitFor([&] { return a.obtained == 2; })) << "the lock stayed with the client that went";
    EXPECT_EQ(LockReleases(), releases) << "the lock was given back by a release, not by the session's end";
    EXPECT_EQ(first->stills->Unlock(&a), S_OK);
    EXPECT_EQ(first->events.Count(kDisconnected), 0u);
    // The library lets go of both requests before they go.
    EXPECT_TRUE(WaitFor([&] { return a.refs == 1 && b.refs == 1; }));
}

} // namespace
