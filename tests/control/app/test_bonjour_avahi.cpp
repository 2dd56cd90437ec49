// The switchers-on-the-network model against a real avahi-daemon in a private network namespace.
#include "AvahiSandbox.h"
#include "BonjourSwitchersModel.h"
#include "QtTestSupport.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

// Qt's event queue and libdbus synchronise in uninstrumented code that ThreadSanitizer cannot see.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libQt5Core.so\ndeadlock:libdbus-1.so\nrace:libdbus-1.so\nrace:libavahi-client.so\nrace:libdns_sd.so\n";
}

namespace {

class ModelOnAvahi : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        std::string why;
        if (!sandbox.start(&why)) {
            if (AvahiSandbox::startableHere())
                FAIL() << "the private avahi-daemon did not come up: " << why;
            GTEST_SKIP() << "no private avahi-daemon here (its network namespace is made only as root): " << why;
        }
    }
    AvahiSandbox sandbox;
};

int countEntries(const char* folder)
{
    return static_cast<int>(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

bool contains(const QSignalSpy& spy, const QStringList& args)
{
    for (const auto& call : spy) {
        QStringList got;
        for (const auto& v : call)
            got << v.toString();
        if (got == args)
            return true;
    }
    return false;
}

} // namespace

TEST_F(ModelOnAvahi, PublishedSwitcherArrivesResolvesAndGoes)
{
    BonjourSwitchersModelTimings timings;
    timings.pollIntervalMs = 100;
    timings.resolveTimeoutMs = 5000;
    timings.lookupTimeoutMs = 5000;
    BonjourSwitchersModel model(timings);
    QSignalSpy arrived(&model, &BonjourSwitchersModel::deviceArrived);
    QSignalSpy removed(&model, &BonjourSwitchersModel::deviceRemoved);
    QSignalSpy active(&model, &BonjourSwitchersModel::ipAddressResolvedForActiveDevice);
    QSignalSpy errors(&model, &BonjourSwitchersModel::ipAddressResolveError);

    std::string why;
    const int desk = sandbox.publish("IXOR E2E Desk", "_corvane._tcp", 9910,
                                     {"class=IxorSwitcher", "unique id=e2e-1"}, &why);
    ASSERT_GE(desk, 0) << why;
    // Another product on the same type stays out of the list.
    ASSERT_GE(sandbox.publish("IXOR E2E Panel", "_corvane._tcp", 9910, {"class=IxorPanel", "unique id=e2e-2"}, &why),
              0)
        << why;
    model.startDiscovery();
    ASSERT_TRUE(runUntil([&] { return arrived.count() >= 1; }, 15000));
    EXPECT_TRUE(contains(arrived, {"e2e-1", "IXOR E2E Desk"}));

    model.setActiveDevice("e2e-1");
    ASSERT_TRUE(runUntil([&] { return active.count() >= 1; }, 15000));
    EXPECT_EQ(active.at(0).at(0).toString(), QString::fromStdString(sandbox.address()));
    EXPECT_EQ(errors.count(), 0);

    // Many polls, each with a TXT query per service: threads and descriptors stay level. A poll
    // in flight holds a few for a moment (more of them overlap on a busy machine), so the level
    // is the one they come back to.
    const int threads = countEntries("/proc/self/task");
    const int fds = countEntries("/proc/self/fd");
    runFor(1500);
    EXPECT_TRUE(runUntil(
        [&] { return countEntries("/proc/self/task") <= threads + 4 && countEntries("/proc/self/fd") <= fds + 8; },
        5000))
        << "threads " << countEntries("/proc/self/task") << " (from " << threads << "), descriptors "
        << countEntries("/proc/self/fd") << " (from " << fds << ")";

    sandbox.withdraw(desk);
    ASSERT_TRUE(runUntil([&] { return removed.count() >= 1; }, 15000));
    EXPECT_TRUE(contains(removed, {"e2e-1", "IXOR E2E Desk"}));
    runFor(200);
    EXPECT_EQ(arrived.count(), 1);
}
