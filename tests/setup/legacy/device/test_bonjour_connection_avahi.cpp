// The network connection of a legacy unit whose record carries a host name (or no host at all)
// against a real avahi-daemon in a private network namespace: the name is looked up through
// DNS-SD and only the dotted quad it stands for reaches the updater; a name nobody answers for
// fails without an address.
#include "AvahiSandbox.h"
#include "IxorBonjourConnection.h"
#include "NetworkFirmwareUpdater.h"
#include "VisibleIxor.h"

#include "Waits.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

extern "C" const char* __tsan_default_suppressions()
{
    return "race:libQt5Core.so\ndeadlock:libdbus-1.so\nrace:libdbus-1.so\nrace:libavahi-client.so\nrace:libdns_sd.so\n";
}

using testsupport::waitUntil;

namespace {

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "test_legacy_bonjourconnection_avahi";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *instance;
}

// The program's sandbox, started by the first case that needs it: the process's D-Bus system bus
// is taken once, at its first DNS-SD request, so a second sandbox would never be reached (a case
// after the first would have failed for want of a bus). Null, with the reason, when none can run.
AvahiSandbox* sharedSandbox(std::string* why)
{
    static std::string whyNot;
    static AvahiSandbox sandbox;
    static const bool started = sandbox.start(&whyNot);
    *why = whyNot;
    return started ? &sandbox : nullptr;
}

BonjourInfo panelRecord(const std::string& service, const std::string& host)
{
    BonjourInfo r;
    r.name = service;
    r.type = "_ixor-legacy._tcp";
    r.domain = "local.";
    r.text["unique id"] = "p1";
    r.text["name"] = "IXOR Live Panel";
    r.hostName = host;
    return r;
}

std::unique_ptr<IxorBonjourConnection> connectionFor(VisibleIxor& device, bool retry = false)
{
    auto* updater = new VisibleNetworkFirmwareUpdater(device.productId(), device.deviceVersion(), nullptr);
    updater->updater().setConnectAttemptMs(100);
    std::unique_ptr<IxorBonjourConnection> c(
        static_cast<IxorBonjourConnection*>(device.createNetworkConnection(retry, updater)));
    updater->setParent(c.get());
    c->setIntervals(50, 2000);
    return c;
}

} // namespace

TEST(BonjourConnectionOnAvahi, HostNamesAndServicesBecomeTheirDottedQuad)
{
    app();
    std::string why;
    AvahiSandbox* s = sharedSandbox(&why);
    if (!s) {
        if (AvahiSandbox::startableHere())
            FAIL() << "the private avahi-daemon did not come up: " << why;
        GTEST_SKIP() << "no private avahi-daemon here (its network namespace is made only as root): " << why;
    }
    AvahiSandbox& sandbox = *s;
    const int published =
        sandbox.publish("Legacy Panel E2E", "_ixor-legacy._tcp", 9977, {"name=IXOR Live Panel"}, &why);
    ASSERT_GE(published, 0) << why;
    struct Withdraw {
        AvahiSandbox& sandbox;
        int handle;
        ~Withdraw() { sandbox.withdraw(handle); }
    } withdraw{sandbox, published};

    struct Case {
        const char* what;
        std::string host; // empty: the service is resolved first
    };
    const Case cases[] = {{"a host name", sandbox.hostName() + ".local."}, {"a service without a host", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VisibleIxor device(panelRecord("Legacy Panel E2E", c.host), nullptr);
        auto connection = connectionFor(device);
        QSignalSpy address(connection.get(), &IxorBonjourConnection::openIpAddress);
        QSignalSpy failed(connection.get(), &IxorConnection::failedToConnect);
        connection->launchConnection();
        ASSERT_TRUE(waitUntil([&] { return address.count() > 0 || failed.count() > 0; }, 15000));
        ASSERT_EQ(address.count(), 1);
        EXPECT_EQ(address.at(0).at(0).toString().toStdString(), sandbox.address());
        EXPECT_EQ(connection->networkInfo().staticAddress.toStdString(), sandbox.address());
        // The namespace's address cannot be reached from here: the probe fails, once.
        ASSERT_TRUE(waitUntil([&] { return failed.count() > 0; }, 15000));
        testsupport::settle(200);
        EXPECT_EQ(failed.count(), 1);
        EXPECT_EQ(address.count(), 1);
    }
}

TEST(BonjourConnectionOnAvahi, AnUnansweredHostNameFailsWithoutAnAddress)
{
    app();
    std::string why;
    AvahiSandbox* sandbox = sharedSandbox(&why);
    if (!sandbox) {
        if (AvahiSandbox::startableHere())
            FAIL() << "the private avahi-daemon did not come up: " << why;
        GTEST_SKIP() << "no private avahi-daemon here (its network namespace is made only as root): " << why;
    }
    VisibleIxor device(panelRecord("Nobody", "nobody-" + sandbox->hostName() + ".local."), nullptr);
    // Nobody answers: the look-up stays open, and the retrying connection's time limit ends it.
    auto connection = connectionFor(device, true);
    QSignalSpy address(connection.get(), &IxorBonjourConnection::openIpAddress);
    QSignalSpy failed(connection.get(), &IxorConnection::failedToConnect);
    connection->launchConnection();
    ASSERT_TRUE(waitUntil([&] { return failed.count() > 0; }, 10000));
    EXPECT_EQ(address.count(), 0);
    EXPECT_TRUE(connection->networkInfo().staticAddress.isEmpty());
}
