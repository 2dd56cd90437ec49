// The setup utility's requests against a real avahi-daemon in a private network namespace.
#include "AvahiSandbox.h"
#include "BonjourHelperRequests.h"
#include "QtTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

// Publishes one service in a sandboxed daemon, resolves it to a host and port, then looks that
// host up and compares the address with the sandbox's own. The lookup takes its host name from the
// resolve answer, so the steps have to run in this order. Both callbacks append to vectors, which
// lets the end of the test count the answers.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libQt5Core.so\ndeadlock:libdbus-1.so\nrace:libdbus-1.so\nrace:libavahi-client.so\nrace:libdns_sd.so\n";
}

TEST(SetupRequestsOnAvahi, PublishedServiceResolvesAndItsHostLooksUpOnce)
{
    testApp();
    AvahiSandbox sandbox;
    std::string why;
    if (!sandbox.start(&why)) {
        // Where the sandbox could have started, a daemon that stays down is a failure; elsewhere
        // the test is only skipped.
        if (AvahiSandbox::startableHere())
            FAIL() << "the private avahi-daemon did not come up: " << why;
        GTEST_SKIP() << "no private avahi-daemon here (its network namespace is made only as root): " << why;
    }
    ASSERT_GE(sandbox.publish("IXOR Setup E2E", "_corvane._tcp", 9910, {"class=IxorSwitcher"}, &why), 0) << why;

    struct Resolved {
        int error;
        std::string host;
        unsigned short port;
    };
    std::vector<Resolved> resolved;
    BonjourHelperResolver::resolve(
        BonjourInfo(BonjourDevice{"IXOR Setup E2E", "_corvane._tcp", "local", 0}),
        [&](int error, const std::string& host, unsigned short port) { resolved.push_back({error, host, port}); },
        10000);
    ASSERT_TRUE(runUntil([&] { return !resolved.empty(); }, 15000));
    ASSERT_EQ(resolved[0].error, 0);
    EXPECT_EQ(resolved[0].port, 9910);
    // rfind with position 0 is a prefix test, so a domain after the host name is accepted.
    EXPECT_EQ(resolved[0].host.rfind(sandbox.hostName(), 0), 0u) << resolved[0].host;

    // Port 0: no probe (the namespace's address is not reachable from here, and must not be tried).
    std::vector<std::pair<int, std::string>> addresses;
    BonjourHelperLookup::lookup(
        resolved[0].host, [&](int error, const std::string& address) { addresses.emplace_back(error, address); }, 0,
        10000);
    ASSERT_TRUE(runUntil([&] { return !addresses.empty(); }, 15000));
    EXPECT_EQ(addresses[0].first, 0);
    EXPECT_EQ(addresses[0].second, sandbox.address());
    // Keeps serving events so that a second, unwanted callback would show in the counts below.
    runFor(300);
    EXPECT_EQ(resolved.size(), 1u);
    EXPECT_EQ(addresses.size(), 1u);
}
