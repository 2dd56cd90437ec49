// The discovery library against a real avahi-daemon in a private network namespace.
#include "AvahiSandbox.h"
#include "BonjourDiscovery.h"
#include "BonjourHostnameLookup.h"
#include "BonjourResolver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// libdbus (uninstrumented, used by avahi's client library) takes its own locks in an order that
// ThreadSanitizer reports; they are not ours.
extern "C" const char* __tsan_default_suppressions()
{
    // Each line of the string is one suppression: the kind of report, a colon and a pattern
    // matched against the library name. The newlines separate the four entries.
    return "deadlock:libdbus-1.so\nrace:libdbus-1.so\nrace:libavahi-client.so\nrace:libdns_sd.so\n";
}

namespace {

// The callbacks append here and the test's thread searches. Entries are never taken out, so an
// event that came before the wait began is still found, and the whole history can be checked at
// the end.
struct Events {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<std::string, BonjourInfo>> list;

    void push(const char* what, const BonjourInfo& info)
    {
        {
            std::lock_guard<std::mutex> l(m);
            list.emplace_back(what, info);
        }
        cv.notify_all();
    }
    // The first event of kind `what` for service `name`.
    bool waitFor(const std::string& what, const std::string& name, BonjourInfo* out = nullptr,
                 std::chrono::milliseconds limit = 10s)
    {
        std::unique_lock<std::mutex> l(m);
        // The predicate runs before the first sleep, so an event already listed returns at once.
        // On a time-out the result is the predicate's last value, false.
        return cv.wait_for(l, limit, [&] {
            for (const auto& e : list) {
                if (e.first == what && e.second.name == name) {
                    // The copy is made while wait_for holds the lock, so a concurrent push cannot
                    // move the vector's elements under it.
                    if (out)
                        *out = e.second;
                    return true;
                }
            }
            return false;
        });
    }
};

class Avahi : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        // A failed start is an error where the sandbox ought to work and a skip elsewhere. In both
        // cases SetUp returns early and gtest does not run the test body.
        if (!sandbox.start(&why)) {
            if (AvahiSandbox::startableHere())
                FAIL() << "the private avahi-daemon did not come up: " << why;
            GTEST_SKIP() << "no private avahi-daemon here (its network namespace is made only as root): " << why;
        }
    }
    AvahiSandbox sandbox;
};

} // namespace

TEST_F(Avahi, ServiceArrivesWithItsTxtRecordResolvesAndGoes)
{
    // Declared before the discovery object and so destroyed after it: the callbacks hold a
    // reference to this.
    Events events;
    BonjourDiscovery discovery;
    discovery.arrived.add([&](BonjourInfo const& i) { events.push("arrived", i); });
    discovery.removed.add([&](BonjourInfo const& i) { events.push("removed", i); });
    discovery.updated.add([&](BonjourInfo const& i) { events.push("updated", i); });
    std::string why;
    const int handle =
        sandbox.publish("IXOR Lib Test", "_corvane._tcp", 9910, {"class=IxorSwitcher", "unique id=lib-1"}, &why);
    ASSERT_GE(handle, 0) << why;
    // The service is published and the three listeners are attached before the start, so the
    // arrival is recorded even if it is reported immediately.
    discovery.start("_corvane._tcp", 200);

    BonjourInfo info;
    ASSERT_TRUE(events.waitFor("arrived", "IXOR Lib Test", &info));
    EXPECT_EQ(info.textValue("class"), "IxorSwitcher");
    EXPECT_EQ(info.textValue("unique id"), "lib-1");
    EXPECT_NE(info.interfaceIndex, 0u);

    // Resolve, then look the host name up.
    std::mutex m;
    // These outlive the resolver and the lookup declared below, whose callbacks write to them by
    // reference.
    std::condition_variable cv;
    std::string host, address;
    unsigned short port = 0;
    BonjourResolver resolver;
    resolver.resolved.add([&](BonjourDevice const&, std::string h, unsigned short p) {
        std::lock_guard<std::mutex> l(m);
        host = h;
        port = p;
        cv.notify_all();
    });
    ASSERT_TRUE(resolver.resolve(info.device()));
    {
        std::unique_lock<std::mutex> l(m);
        // The callback sets host and port under one lock, so a non-empty host means that the port
        // has been set too.
        ASSERT_TRUE(cv.wait_for(l, 10s, [&] { return !host.empty(); }));
    }
    EXPECT_EQ(port, 9910);
    // The resolver gives the fully qualified name, with its final stop. The same string then goes
    // into the address lookup.
    EXPECT_EQ(host, sandbox.hostName() + ".local.");
    BonjourHostnameLookup lookup;
    lookup.lookedUp.add([&](std::string const&, std::string const& a) {
        std::lock_guard<std::mutex> l(m);
        address = a;
        cv.notify_all();
    });
    ASSERT_TRUE(lookup.lookupIPAddress("", host));
    {
        std::unique_lock<std::mutex> l(m);
        ASSERT_TRUE(cv.wait_for(l, 10s, [&] { return !address.empty(); }));
    }
    EXPECT_EQ(address, sandbox.address());

    // The handle from publish selects the service to take down, which must lead to a removed event
    // under the same name.
    sandbox.withdraw(handle);
    EXPECT_TRUE(events.waitFor("removed", "IXOR Lib Test"));
    // The discovery object is still alive and may push further events, so the list is read under
    // its lock.
    std::lock_guard<std::mutex> l(events.m);
    for (const auto& e : events.list)
        EXPECT_NE(e.first, "updated"); // the TXT record never changed
}
