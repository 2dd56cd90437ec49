// The connect thread against a scripted discovery object: the failure table, the order of resolved
// addresses, re-resolution once per pass deadline, lost connections and target changes mid-pass.
#include "BonjourSwitchersModel.h"
#include "ConnectFakes.h"
#include "FakeDNSSD.h"
#include "QtTestSupport.h"
#include "SwitcherConnectThread.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

// Qt's event queue synchronises with its own atomics, which ThreadSanitizer cannot see in an
// uninstrumented QtCore.
extern "C" const char* __tsan_default_suppressions() { return "race:libQt5Core.so\n"; }

namespace {

using Clock = std::chrono::steady_clock;

SwitcherConnectTimings fast()
{
    SwitcherConnectTimings t;
    t.passDeadlineMs = 60000; // cases that need the deadline set their own
    t.retryPauseMs = 1;
    t.firmwarePauseMs = 1;
    t.addressPollMs = 2;
    t.reresolveWaitMs = 50;
    t.disconnectWaitMs = 2000;
    return t;
}

class ConnectThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        FakeDNSSD::install().reset();
        model = std::make_shared<BonjourSwitchersModel>();
    }
    void TearDown() override
    {
        if (thread) {
            thread->setCancel(true);
            ASSERT_TRUE(thread->wait(5000));
            thread.reset();
        }
        if (discovery) {
            EXPECT_FALSE(discovery->overlapping) << "two attempts ran at once";
            EXPECT_EQ(discovery->refs.load(), 1u) << "the thread kept its discovery reference";
            for (FakeSwitcher* s : discovery->made()) {
                s->dropEnded();
                EXPECT_EQ(s->refs.load(), 1u) << "a switcher reference was not released";
            }
            discovery->Release();
        }
    }

    void make(FakeDiscovery::Script script, SwitcherConnectTimings timings = fast())
    {
        discovery = new FakeDiscovery(std::move(script));
        thread = std::make_unique<SwitcherConnectThread>(model, timings);
        discovery->AddRef();
        thread->setDiscovery(discovery);
        spies();
    }
    void spies()
    {
        connectedSpy = std::make_unique<QSignalSpy>(thread.get(), &SwitcherConnectThread::connected);
        disconnectedSpy = std::make_unique<QSignalSpy>(thread.get(), &SwitcherConnectThread::disconnected);
        dialogSpy = std::make_unique<QSignalSpy>(thread.get(), &SwitcherConnectThread::displayConnectionDialog);
        firmwareSpy = std::make_unique<QSignalSpy>(thread.get(), &SwitcherConnectThread::displayOldFirmware);
        deprecatedSpy = std::make_unique<QSignalSpy>(thread.get(), &SwitcherConnectThread::displayDeprecatedSwitcher);
        resolveSpy = std::make_unique<QSignalSpy>(thread.get(), &SwitcherConnectThread::cannotConnectViaBonjourName);
    }
    bool ended() { return runUntil([&] { return thread->isFinished(); }); }
    int dialogs() { return dialogSpy->count() + firmwareSpy->count() + deprecatedSpy->count(); }
    void resolved(const char* ip) { emit model->ipAddressResolvedForActiveDevice(QString::fromLatin1(ip)); }

    std::shared_ptr<BonjourSwitchersModel> model;
    FakeDiscovery* discovery = nullptr;
    std::unique_ptr<SwitcherConnectThread> thread;
    std::unique_ptr<QSignalSpy> connectedSpy, disconnectedSpy, dialogSpy, firmwareSpy, deprecatedSpy, resolveSpy;
};

TEST_F(ConnectThread, SilentAddressRaisesTheConnectionDialogOnceThenRetriesQuietly)
{
    make({});
    thread->startConnect("127.0.0.1:1", "");
    ASSERT_TRUE(ended());
    EXPECT_EQ(discovery->calls(), std::vector<std::string>{"127.0.0.1:1"});
    EXPECT_EQ(dialogSpy->count(), 1);
    EXPECT_FALSE(thread->connectionDialogFlag());

    // The dialog has been shown: the same switcher is now retried until it answers.
    thread->startConnect("127.0.0.1:2", "");
    ASSERT_TRUE(discovery->waitForCalls(4));
    EXPECT_FALSE(thread->isFinished());
    thread->setCancel(true);
    ASSERT_TRUE(ended());
    EXPECT_EQ(dialogSpy->count(), 1);
    EXPECT_EQ(discovery->calls().back(), "127.0.0.1:2");
    EXPECT_EQ(connectedSpy->count(), 0);
    EXPECT_EQ(thread->getSwitcher(), nullptr);
}

TEST_F(ConnectThread, WithoutDiscoveryObjectTheThreadEndsAtOnce)
{
    thread = std::make_unique<SwitcherConnectThread>(model, fast());
    spies();
    EXPECT_FALSE(thread->hasDiscovery());
    thread->startConnect("127.0.0.1:1", "");
    ASSERT_TRUE(ended());
    EXPECT_EQ(dialogs() + connectedSpy->count(), 0);
}

// Result of each failure reason on a first pass by address (flags as at construction).
TEST_F(ConnectThread, FailureTable)
{
    struct Row {
        const char* reason;
        int connectionDialogs, oldFirmware, deprecated;
        bool endsFirstPass;
    } rows[] = {
        {"cfnr", 1, 0, 0, true}, {"cfif", 0, 1, 0, true}, {"cfcd", 0, 1, 0, true},
        {"cfd0", 0, 0, 1, true}, {"cfss", 1, 0, 0, true}, {"cfst", 0, 0, 0, false},
        {"xxxx", 0, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        const uint32_t reason = FourCC(*reinterpret_cast<const char(*)[5]>(row.reason));
        // Fails with the reason until the fourth attempt, which connects.
        make([reason](const std::string&, size_t call) { return call < 3 ? Answer{reason, false} : Answer{0, true}; });
        thread->startConnect("127.0.0.1:7", "");
        ASSERT_TRUE(runUntil([&] { return thread->isFinished() && (dialogs() > 0 || connectedSpy->count() > 0); }));
        EXPECT_EQ(dialogSpy->count(), row.connectionDialogs);
        EXPECT_EQ(firmwareSpy->count(), row.oldFirmware);
        EXPECT_EQ(deprecatedSpy->count(), row.deprecated);
        EXPECT_EQ(connectedSpy->count(), row.endsFirstPass ? 0 : 1);
        EXPECT_EQ(discovery->callCount(), row.endsFirstPass ? 1u : 4u);
        if (row.deprecated) {
            EXPECT_EQ(deprecatedSpy->at(0).at(0).toString(), "7.3");
        }
        if (row.oldFirmware) {
            EXPECT_FALSE(thread->oldFirmwareFlag());
            EXPECT_FALSE(thread->connectionDialogFlag());
        }
        TearDown();
        thread.reset();
        discovery = nullptr;
    }
}

TEST_F(ConnectThread, OldFirmwareIsReportedOncePerArming)
{
    make([](const std::string&, size_t) { return Answer{FourCC("cfif"), false}; });
    thread->startConnect("127.0.0.1:7", "");
    ASSERT_TRUE(ended());
    EXPECT_EQ(firmwareSpy->count(), 1);
    // Without the dialog being reopened the thread retries silently.
    thread->startConnect("127.0.0.1:7", "");
    ASSERT_TRUE(discovery->waitForCalls(3));
    thread->setCancel(true);
    ASSERT_TRUE(ended());
    EXPECT_EQ(firmwareSpy->count(), 1);
    // The window re-arms the flag when the user opens the connection dialog.
    thread->setOldFirmwareFlag(true);
    thread->startConnect("127.0.0.1:7", "");
    ASSERT_TRUE(ended());
    EXPECT_EQ(firmwareSpy->count(), 2);
    EXPECT_EQ(dialogSpy->count(), 0);
}

TEST_F(ConnectThread, DeprecatedSwitcherIsReportedOnceUntilAConnectionSucceeds)
{
    std::atomic<bool> answer{false};
    make([&](const std::string&, size_t) { return answer ? Answer{0, true} : Answer{FourCC("cfd0"), false}; });
    thread->startConnect("127.0.0.1:7", "");
    ASSERT_TRUE(ended());
    ASSERT_EQ(deprecatedSpy->count(), 1);
    EXPECT_FALSE(thread->deprecatedFlag());
    thread->startConnect("127.0.0.1:7", "");
    ASSERT_TRUE(discovery->waitForCalls(3));
    answer = true;
    ASSERT_TRUE(runUntil([&] { return connectedSpy->count() == 1; }));
    EXPECT_EQ(deprecatedSpy->count(), 1);
    EXPECT_TRUE(thread->deprecatedFlag());
}

TEST_F(ConnectThread, SynchronisationFailureRaisesTheDialogEveryTime)
{
    make([](const std::string&, size_t) { return Answer{FourCC("cfss"), false}; });
    for (int i = 1; i <= 3; ++i) {
        thread->setConnectionDialogFlag(i == 1);
        thread->startConnect("127.0.0.1:7", "");
        ASSERT_TRUE(ended());
        EXPECT_EQ(dialogSpy->count(), i);
    }
    EXPECT_EQ(discovery->callCount(), 3u);
}

TEST_F(ConnectThread, ResolvedAddressesAreTriedOnceEachInTextOrder)
{
    make({});
    for (const char* ip : {"127.0.0.3", "127.0.0.20", "127.0.0.100"})
        resolved(ip);
    EXPECT_FALSE(thread->hasMoreIpAddressesToTry() == false);
    thread->startConnect("", "switcher-id");
    ASSERT_TRUE(discovery->waitForCalls(3));
    // Every address used: the thread waits for more without trying any again.
    ASSERT_TRUE(runUntil([&] { return !thread->hasMoreIpAddressesToTry(); }));
    runFor(30);
    EXPECT_EQ(discovery->calls(), (std::vector<std::string>{"127.0.0.100", "127.0.0.20", "127.0.0.3"}));
    EXPECT_FALSE(thread->isFinished());
    EXPECT_EQ(dialogs(), 0); // the pass deadline has not passed

    // An address resolved again keeps its mark; a new one is tried once.
    resolved("127.0.0.3");
    resolved("127.0.0.4");
    ASSERT_TRUE(discovery->waitForCalls(4));
    runFor(30);
    EXPECT_EQ(discovery->callCount(), 4u);
    EXPECT_EQ(discovery->calls().back(), "127.0.0.4");

    // Nothing available any more, then the same address again: tried afresh.
    emit model->ipAddressNotAvailableForActiveDevice();
    resolved("127.0.0.3");
    ASSERT_TRUE(discovery->waitForCalls(5));
    EXPECT_EQ(discovery->calls().back(), "127.0.0.3");
    EXPECT_EQ(resolveSpy->count(), 0);
}

TEST_F(ConnectThread, NothingResolvedAsksForOneResolutionPerPassDeadline)
{
    SwitcherConnectTimings t = fast();
    t.passDeadlineMs = 150;
    make({}, t);
    thread->setConnectionDialogFlag(false); // keeps trying: several deadlines in a row
    std::vector<Clock::time_point> requests;
    QObject::connect(thread.get(), &SwitcherConnectThread::cannotConnectViaBonjourName,
                     [&] { requests.push_back(Clock::now()); });
    const Clock::time_point start = Clock::now();
    thread->startConnect("", "switcher-id");
    ASSERT_TRUE(runUntil([&] { return requests.size() >= 3; }));
    thread->setCancel(true);
    ASSERT_TRUE(ended());
    EXPECT_EQ(discovery->callCount(), 0u) << "the waiting attempt reached the library";
    EXPECT_GE(requests[0] - start, std::chrono::milliseconds(150));
    // Each request comes a pass deadline after the one before (measured where they are emitted,
    // a little after the thread noted its time).
    for (size_t i = 1; i < requests.size(); ++i)
        EXPECT_GE(requests[i] - requests[i - 1], std::chrono::milliseconds(135)) << i;
    EXPECT_EQ(resolveSpy->at(0).at(0).toString(), "switcher-id");
    EXPECT_EQ(dialogs(), 0);
}

TEST_F(ConnectThread, NothingResolvedOnTheFirstPassRaisesTheConnectionDialog)
{
    SwitcherConnectTimings t = fast();
    t.passDeadlineMs = 60;
    make({}, t);
    thread->startConnect("", "switcher-id");
    ASSERT_TRUE(ended());
    EXPECT_EQ(resolveSpy->count(), 1);
    EXPECT_EQ(dialogSpy->count(), 1);
    EXPECT_EQ(discovery->callCount(), 0u);
}

TEST_F(ConnectThread, AnAnswerToTheResolutionRequestIsTriedAtOnce)
{
    SwitcherConnectTimings t = fast();
    t.passDeadlineMs = 60;
    t.reresolveWaitMs = 5000; // the answer, not the end of the wait, lets the pass go on
    make([](const std::string& ip, size_t) { return ip == "127.0.0.9" ? Answer{0, true} : Answer(); }, t);
    // The model answers the request with an address, as a resolution does.
    QObject::connect(thread.get(), &SwitcherConnectThread::cannotConnectViaBonjourName, model.get(),
                     [&] { resolved("127.0.0.9"); });
    const Clock::time_point start = Clock::now();
    thread->startConnect("", "switcher-id");
    ASSERT_TRUE(runUntil([&] { return connectedSpy->count() == 1; }));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(4000));
    EXPECT_EQ(discovery->calls(), std::vector<std::string>{"127.0.0.9"});
    EXPECT_EQ(dialogs(), 0);
    IVynSwitcher* s = thread->getSwitcher();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s, discovery->made().at(0));
    s->Release();
}

TEST_F(ConnectThread, PassDeadlineWithAddressesLeftKeepsTrying)
{
    SwitcherConnectTimings t = fast();
    t.passDeadlineMs = 40;
    // The first address holds the pass past its deadline.
    make([](const std::string& ip, size_t) {
        if (ip == "127.0.0.1")
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return ip == "127.0.0.2" ? Answer{0, true} : Answer();
    }, t);
    resolved("127.0.0.1");
    resolved("127.0.0.2");
    thread->startConnect("", "switcher-id");
    ASSERT_TRUE(runUntil([&] { return connectedSpy->count() == 1; }));
    EXPECT_EQ(discovery->calls(), (std::vector<std::string>{"127.0.0.1", "127.0.0.2"}));
    EXPECT_EQ(dialogs(), 0);
}

TEST_F(ConnectThread, LostConnectionIsReportedAndReconnectedWithoutDialog)
{
    make([](const std::string&, size_t) { return Answer{0, true}; });
    thread->startConnect("127.0.0.1:7", "");
    ASSERT_TRUE(runUntil([&] { return connectedSpy->count() == 1 && thread->isFinished(); }));
    FakeSwitcher* first = discovery->made().at(0);
    EXPECT_TRUE(first->hasCallback());

    first->dropConnection();
    ASSERT_TRUE(runUntil([&] { return connectedSpy->count() == 2; }));
    first->dropEnded();
    EXPECT_EQ(disconnectedSpy->count(), 1);
    EXPECT_EQ(dialogs(), 0);
    EXPECT_FALSE(thread->connectionDialogFlag());
    EXPECT_FALSE(first->hasCallback());
    EXPECT_EQ(first->refs.load(), 1u); // only the test's own reference is left
    EXPECT_EQ(discovery->calls(), (std::vector<std::string>{"127.0.0.1:7", "127.0.0.1:7"}));
    IVynSwitcher* s = thread->getSwitcher();
    EXPECT_EQ(s, discovery->made().at(1));
    if (s)
        s->Release();
}

TEST_F(ConnectThread, LostConnectionWhileAPassRunsFinishesWhenThePassEnds)
{
    SwitcherConnectTimings t = fast();
    t.disconnectWaitMs = 20;
    make([](const std::string& ip, size_t) { return ip == "127.0.0.1:7" ? Answer{0, true} : Answer(); }, t);
    thread->startConnect("127.0.0.1:7", "");
    ASSERT_TRUE(runUntil([&] { return connectedSpy->count() == 1 && thread->isFinished(); }));
    // The window starts a new connection elsewhere; the old switcher's drop was already on its way.
    discovery->hold();
    thread->setConnectionDialogFlag(false);
    thread->startConnect("127.0.0.1:8", "");
    ASSERT_TRUE(discovery->waitForCalls(2));
    thread->onDisconnect(); // returns after the bounded wait, the pass still inside the library
    EXPECT_EQ(disconnectedSpy->count(), 0);
    discovery->release();
    ASSERT_TRUE(runUntil([&] { return disconnectedSpy->count() == 1; }));
    ASSERT_TRUE(discovery->waitForCalls(3)); // restarted with the latest target
    EXPECT_EQ(discovery->calls().back(), "127.0.0.1:8");
}

TEST_F(ConnectThread, NewTargetMidAttemptAppliesFromTheNextAttempt)
{
    make({});
    thread->setConnectionDialogFlag(false);
    resolved("127.0.0.1");
    resolved("127.0.0.5");
    discovery->hold();
    thread->startConnect("", "switcher-id");
    ASSERT_TRUE(discovery->waitForCalls(1));
    // Same switcher asked for again: the tried marks are cleared under the running attempt.
    thread->startConnect("", "switcher-id");
    discovery->release();
    ASSERT_TRUE(discovery->waitForCalls(3));
    EXPECT_EQ(discovery->calls(), (std::vector<std::string>{"127.0.0.1", "127.0.0.1", "127.0.0.5"}));

    // A pass by address picks up a new address at its next attempt.
    thread->setCancel(true);
    ASSERT_TRUE(ended());
    discovery->hold();
    thread->startConnect("127.0.0.1:1", "");
    ASSERT_TRUE(discovery->waitForCalls(4));
    thread->startConnect("127.0.0.1:2", "");
    discovery->release();
    ASSERT_TRUE(discovery->waitForCalls(6));
    const auto calls = discovery->calls();
    EXPECT_EQ(calls[3], "127.0.0.1:1");
    EXPECT_EQ(calls[4], "127.0.0.1:2");
}

TEST_F(ConnectThread, TargetArrivingAsAPassEndsGetsItsOwnPass)
{
    make({});
    discovery->hold();
    thread->startConnect("127.0.0.1:1", "");
    ASSERT_TRUE(discovery->waitForCalls(1));
    // The attempt will fail with no response and the pass will end with the dialog; the window's
    // next target lands before that.
    thread->setConnectionDialogFlag(true);
    discovery->release();
    thread->startConnect("127.0.0.1:2", "");
    ASSERT_TRUE(runUntil([&] { return dialogSpy->count() == 1; }));
    // Either the running pass took the new target or a new pass does.
    thread->setConnectionDialogFlag(false);
    ASSERT_TRUE(runUntil([&] {
        const auto c = discovery->calls();
        return std::find(c.begin(), c.end(), "127.0.0.1:2") != c.end();
    }));
}

TEST_F(ConnectThread, ModelIsAskedToResolveAgain)
{
    SwitcherConnectTimings t = fast();
    t.passDeadlineMs = 20;
    make({}, t);
    model->startDiscovery();
    model->setActiveDevice("switcher-id");
    runFor(20);
    QSignalSpy errors(model.get(), &BonjourSwitchersModel::ipAddressResolveError);
    thread->startConnect("", "switcher-id");
    ASSERT_TRUE(ended());
    // The model knows no such switcher: its new resolution fails at once.
    ASSERT_TRUE(runUntil([&] { return errors.count() >= 1; }));
    EXPECT_EQ(errors.at(0).at(0).toString(), "switcher-id");
}

} // namespace
