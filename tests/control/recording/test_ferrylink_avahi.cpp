// Once end to end: avahi-publish in the private avahi sandbox announces a Ferry Link device; its
// service joins the catalogue and goes again when the announcement is withdrawn.
#include "AvahiSandbox.h"
#include "FerryLinkModel.h"
#include "QtTestSupport.h"
#include "StreamingSettings.h"

#include <gtest/gtest.h>

#include <memory>

extern "C" const char* __tsan_default_suppressions()
{
    return "race:libQt5Core.so\ndeadlock:libdbus-1.so\nrace:libdbus-1.so\nrace:libavahi-client.so\nrace:libdns_sd.so\n";
}

TEST(FerryLinkOnAvahi, AnnouncedDeviceServiceAppearsAndGoes)
{
    testApp();
    AvahiSandbox sandbox;
    std::string why;
    if (!sandbox.start(&why)) {
        if (AvahiSandbox::startableHere())
            FAIL() << "the private avahi-daemon did not come up: " << why;
        GTEST_SKIP() << "no private avahi-daemon here (its network namespace is made only as root): " << why;
    }
    auto owned = std::make_unique<Streaming::Settings>(false);
    Streaming::Settings& catalogue = *owned;
    catalogue.ferryLinkModel().startDiscovery(100);
    const int handle = sandbox.publish(
        "Ferry Link E2E", "_vyn_streaming._tcp", 1935,
        {"xml00=<streaming><service><name>Ferry Live</name><servers><server><name>Main</name>",
         "xml01=<url>rtmp://ferry.example/live/</url></server></servers><profiles><profile><name>HD",
         "xml02=</name><config resolution=\"1080p\" fps=\"30\"><bitrate>6000000</bitrate></config>",
         "xml03=</profile></profiles></service></streaming>"},
        &why);
    ASSERT_GE(handle, 0) << why;
    ASSERT_TRUE(runUntil([&] { return catalogue.dynamicServices().size() == 1; }, 20000));
    const Streaming::Settings::Service& s = catalogue.dynamicServices().front();
    EXPECT_EQ(s.name, "Ferry Live");
    EXPECT_EQ(s.servers.front().url, "rtmp://ferry.example/live");
    EXPECT_EQ(s.importDestination, Streaming::Settings::kImportFerryLinkDevice);
    sandbox.withdraw(handle);
    ASSERT_TRUE(runUntil([&] { return catalogue.dynamicServices().empty(); }, 20000));
    // The resolve of the announcement is still running (it ends at its time-out): the catalogue
    // ends it when it goes, before the daemon does (a daemon lost under a running resolve makes
    // the system's DNS-SD library call a stale callback).
    EXPECT_GT(catalogue.ferryLinkModel().pendingRequests(), 0u);
    owned.reset();
}
