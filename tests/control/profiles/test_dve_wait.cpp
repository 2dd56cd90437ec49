// The DVE wait against test doubles: a key is ready only when it says so within the deadline; a
// can-be-DVE report alone does not make it ready, and the wait object leaves the key either way.
#include "FakeInterfaces.h"
#include "ProfileMixEffectBlocks.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct OneKeySwitcher {
    OneKeySwitcher()
    {
        root.stub("CreateIterator", 0, {QVariant::fromValue(quintptr(static_cast<IUnknown*>(&blocks)))});
        block.stub("CreateIterator", 0, {QVariant::fromValue(quintptr(static_cast<IUnknown*>(&keys)))});
    }
    Fake_IVynSwitcher root;
    Fake_IVynSwitcherMixEffectBlock block;
    Fake_IVynSwitcherKey key;
    FakeIterator<IVynSwitcherMixEffectBlockIterator, IVynSwitcherMixEffectBlock> blocks{{&block}};
    FakeIterator<IVynSwitcherKeyIterator, IVynSwitcherKey> keys{{&key}};
};

struct WaitRow {
    const char* what;
    bool readyAtFirst;
    bool readyAfterReport;
    bool expected;
};

TEST(DveWait, AKeyIsReadyOnlyWhenItSaysSoWithinTheDeadline)
{
    const WaitRow rows[] = {
        {"ready when asked", true, true, true},
        {"becomes ready and reports it", false, true, true},
        {"reports a change but stays unready", false, false, false},
    };
    for (const WaitRow& row : rows) {
        OneKeySwitcher s;
        s.key.stub("CanBeDVEKey", 0, {row.readyAtFirst});
        ProfileNodeMixEffectBlocks node(&s.root);
        std::atomic<bool> stop{false};
        std::thread reporter([&] {
            // Once the key was asked, the waiter holds the lock Notify takes until it waits.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!stop && s.key.callCount("CanBeDVEKey") == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            s.key.stub("CanBeDVEKey", 0, {row.readyAfterReport});
            s.key.notify(VynFourCC("cbdC"));
        });
        QElapsedTimer timer;
        timer.start();
        const bool ready = node.waitForDVE();
        stop = true;
        reporter.join();
        EXPECT_EQ(ready, row.expected) << row.what;
        if (!row.expected)
            EXPECT_GE(timer.elapsed(), ProfileNodeMixEffectBlocks::kDveWaitMs) << row.what;
        EXPECT_EQ(s.key.subscriberCount(), 0u) << row.what;
    }
}

} // namespace
