// The macro wrappers against test doubles: which reads each event makes, the signals it gives
// (queued to the main thread, change signal before the pool's raw event), replay and unbinding.
#include "APIMacro.h"
#include "FakeInterfaces.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// Notifies from a library-like thread and waits for the queued signals to arrive.
template <class Fake, class... A> void notifyFromThread(Fake& fake, A... args)
{
    // The lambda takes the arguments by reference, which holds because join() ends the thread
    // before they go out of scope. Only the calls are finished at that point: the queued signals
    // are delivered once the caller runs the event loop.
    std::thread t([&] { fake.notify(args...); });
    t.join();
}

class MacroControlWrapper : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        // The outputs are listed in signal order, so these become runStatusChanged(2,true,7) and
        // recordStatusChanged(1,4).
        fake.stub("GetRunStatus", 0, {2u, true, 7u});
        fake.stub("GetRecordStatus", 0, {1u, 4u});
        wrapper = std::make_unique<APIMacroControlCallback>(&fake);
        recorder = std::make_unique<SignalRecorder>(wrapper.get());
    }
    // Declared first, the fake is destroyed last, after the recorder and then the wrapper, whose
    // destruction still calls the fake to unsubscribe. Keep this member order.
    Fake_IVynSwitcherMacroControl fake;
    std::unique_ptr<APIMacroControlCallback> wrapper;
    std::unique_ptr<SignalRecorder> recorder;
};

TEST_F(MacroControlWrapper, EventsReadBackAndArriveQueuedOnTheMainThread)
{
    notifyFromThread(fake, VynFourCC("marn"));
    notifyFromThread(fake, VynFourCC("zzzz")); // not a macro-control event
    notifyFromThread(fake, VynFourCC("marc"));
    ASSERT_TRUE(recorder->waitForCount(2));
    // The wait ends at two entries, so a surplus signal could still be queued. Draining the loop
    // first lets the exact comparison below see it.
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder->entries(), (std::vector<std::string>{"runStatusChanged(2,true,7)", "recordStatusChanged(1,4)"}));
    EXPECT_TRUE(recorder->allOnMainThread());
    // A single read of each status also shows that neither binding in SetUp nor the unknown code
    // reads them.
    EXPECT_EQ(fake.callCount("GetRunStatus"), 1u);
    EXPECT_EQ(fake.callCount("GetRecordStatus"), 1u);
}

TEST_F(MacroControlWrapper, ReadsFollowTheOnSuccessRule)
{
    struct Case {
        HRESULT result;
        bool emitted;
    };
    // With the record status failing throughout, a flush can give one signal at most, and that one
    // depends on the run status alone.
    fake.stub("GetRecordStatus", E_FAIL);
    // Success means a result of zero or more: 1 emits just as 0 does, while E_FAIL and E_POINTER
    // are negative and suppress the signal.
    for (const Case& c : {Case{E_FAIL, false}, Case{E_POINTER, false}, Case{1, true}, Case{0, true}}) {
        SCOPED_TRACE(c.result);
        recorder->clear();
        fake.stub("GetRunStatus", c.result, {0u, false, 1u});
        wrapper->flush(); // direct, on this thread
        EXPECT_EQ(recorder->entries(), c.emitted ? std::vector<std::string>{"runStatusChanged(0,false,1)"}
                                                 : std::vector<std::string>{});
    }
}

TEST_F(MacroControlWrapper, FlushGivesRunThenRecordStatus)
{
    wrapper->flush();
    EXPECT_EQ(recorder->entries(), (std::vector<std::string>{"runStatusChanged(2,true,7)", "recordStatusChanged(1,4)"}));
}

TEST_F(MacroControlWrapper, DestructionUnbinds)
{
    EXPECT_EQ(fake.subscriberCount(), 1u);
    // One reference is the fake's own, the other belongs to the wrapper and has to go together
    // with the subscription.
    EXPECT_EQ(fake.refs(), 2);
    wrapper.reset();
    EXPECT_EQ(fake.subscriberCount(), 0u);
    EXPECT_EQ(fake.refs(), 1);
}

class MacroPoolWrapper : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        fake.stub("IsValid", 0, {true});
        fake.stub("HasUnsupportedOps", 0, {false});
        fake.stub("GetName", 0, {QString("Opener")});
        fake.stub("GetDescription", 0, {QString("<b>Cut</b> to 2")});
        wrapper = std::make_unique<APIMacroPoolCallback>(&fake);
        recorder = std::make_unique<SignalRecorder>(wrapper.get());
        // The recorder prints a transfer as empty text whether or not it is null, so the pointers
        // are collected here as well. They are stored without a reference, which lets a test see
        // the count fall back to 1.
        QObject::connect(wrapper.get(), &APIMacroPoolCallback::notify, wrapper.get(),
                         [this](VynSwitcherMacroPoolEventType, uint32_t, COMPtr<IVynSwitcherTransferMacro> t) {
                             transfers.push_back(t.get());
                         });
    }
    Fake_IVynSwitcherMacroPool fake;
    std::unique_ptr<APIMacroPoolCallback> wrapper;
    std::unique_ptr<SignalRecorder> recorder;
    std::vector<IVynSwitcherTransferMacro*> transfers;
};

TEST_F(MacroPoolWrapper, ChangeSignalComesBeforeTheRawEvent)
{
    struct Case {
        char code[5];
        std::string change;
    };
    const Case cases[] = {
        {"mava", "validChanged(3,true)"},
        {"maop", "hasUnsupportedOpsChanged(3,false)"},
        {"mana", "nameChanged(3,Opener)"},
        {"made", "descriptionChanged(3,<b>Cut</b> to 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        recorder->clear();
        // The cast fixes the type in the argument pack, where a bare nullptr would be deduced as
        // std::nullptr_t instead of the interface pointer.
        notifyFromThread(fake, VynFourCC(c.code), 3u, static_cast<IVynSwitcherTransferMacro*>(nullptr));
        ASSERT_TRUE(recorder->waitForCount(2));
        const std::vector<std::string> got = recorder->entries();
        EXPECT_EQ(got[0], c.change);
        EXPECT_EQ(got[1], "notify(" + std::to_string(VynFourCC(c.code)) + ",3,)");
    }
    EXPECT_TRUE(recorder->allOnMainThread());
}

TEST_F(MacroPoolWrapper, TransferOutcomesGiveOnlyTheRawEventWithTheTransfer)
{
    // This stack object is referenced by the queued signals, so the test may not return before
    // they are gone; the wait on refs() at the end sees to that.
    Fake_IVynSwitcherTransferMacro transfer;
    for (uint32_t code : {VynFourCC("mats"), VynFourCC("matf"), VynFourCC("matc")}) {
        SCOPED_TRACE(code);
        recorder->clear();
        transfers.clear();
        notifyFromThread(fake, code, 5u, static_cast<IVynSwitcherTransferMacro*>(&transfer));
        ASSERT_TRUE(recorder->waitForCount(1));
        QCoreApplication::processEvents();
        EXPECT_EQ(recorder->entries(), (std::vector<std::string>{"notify(" + std::to_string(code) + ",5,)"}));
        ASSERT_EQ(transfers.size(), 1u);
        EXPECT_EQ(transfers[0], &transfer);
    }
    // The queued copies of the transfer gave their references back.
    EXPECT_TRUE(waitUntil([&] { return transfer.refs() == 1; }));
    EXPECT_EQ(fake.callCount("IsValid") + fake.callCount("GetName"), 0u);
}

TEST_F(MacroPoolWrapper, FailedReadGivesOnlyTheRawEvent)
{
    // This replaces the stub from SetUp. The raw event needs no read, so it still goes out and
    // only nameChanged is lost.
    fake.stub("GetName", E_INVALIDARG);
    notifyFromThread(fake, VynFourCC("mana"), 1u, static_cast<IVynSwitcherTransferMacro*>(nullptr));
    ASSERT_TRUE(recorder->waitForCount(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder->entries(), (std::vector<std::string>{"notify(" + std::to_string(VynFourCC("mana")) + ",1,)"}));
}

TEST_F(MacroPoolWrapper, FlushReplaysEverySlot)
{
    // Two slots with four properties each, sent as a change signal and then its raw event, make 16
    // entries. They are emitted directly during flush(), so no wait is needed.
    fake.stub("GetMaxCount", 0, {2u});
    wrapper->flush();
    std::vector<std::string> want;
    for (int slot = 0; slot < 2; ++slot) {
        const std::string s = std::to_string(slot);
        want.insert(want.end(), {"validChanged(" + s + ",true)", "notify(" + std::to_string(VynFourCC("mava")) + "," + s + ",)",
                                 "hasUnsupportedOpsChanged(" + s + ",false)",
                                 "notify(" + std::to_string(VynFourCC("maop")) + "," + s + ",)", "nameChanged(" + s + ",Opener)",
                                 "notify(" + std::to_string(VynFourCC("mana")) + "," + s + ",)",
                                 "descriptionChanged(" + s + ",<b>Cut</b> to 2)",
                                 "notify(" + std::to_string(VynFourCC("made")) + "," + s + ",)"});
    }
    EXPECT_EQ(recorder->entries(), want);
    for (IVynSwitcherTransferMacro* t : transfers)
        EXPECT_EQ(t, nullptr);

    recorder->clear();
    // Without a count no slot is known, so even the properties that are still stubbed stay silent.
    fake.stub("GetMaxCount", E_FAIL);
    wrapper->flush();
    EXPECT_TRUE(recorder->entries().empty());
}

TEST_F(MacroPoolWrapper, DestructionUnbinds)
{
    EXPECT_EQ(fake.subscriberCount(), 1u);
    wrapper.reset();
    EXPECT_EQ(fake.subscriberCount(), 0u);
    EXPECT_EQ(fake.refs(), 1);
}

} // namespace
