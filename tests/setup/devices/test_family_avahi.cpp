// End to end through a private avahi-daemon: the simulated device's service is published with
// avahi-publish-service, browsed by the discovery library, taken by the family's network
// manager, resolved through the setup utility's requests, and shown as one visible device.
#include "AvahiSandbox.h"
#include "BonjourConnectionManager.h"
#include "BonjourDiscovery.h"
#include "BonjourHelperRequests.h"
#include "DeviceFakes.h"
#include "KavoFamily.h"
#include "KavoVisibleDevice.h"
#include "SimSetupDevice.h"

#include <gtest/gtest.h>

#include <QMainWindow>

#include <mutex>
#include <vector>

#include "Waits.h"

// ThreadSanitizer's runtime looks this function up by its C name and reads one "kind:pattern"
// entry per line. Reports that involve the named libraries are dropped, while races purely in the
// test's own code still show. In a build without the sanitizer nothing calls it.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libQt5Core.so\ndeadlock:libdbus-1.so\nrace:libdbus-1.so\nrace:libavahi-client.so\nrace:libdns_sd.so\n";
}

namespace {

// Browse events arrive on the discovery library's thread; the family takes them on this one.
struct Inbox {
    // Guards events, which the discovery thread fills and the test's thread empties.
    std::mutex m;
    std::vector<std::pair<bool, BonjourInfo>> events; // true: arrived, false: removed
    void push(bool arrived, BonjourInfo const& info)
    {
        std::lock_guard<std::mutex> l(m);
        events.emplace_back(arrived, info);
    }
    // Moves the whole list out under the lock and leaves an empty one behind. The caller then
    // handles the events without the lock, so the discovery thread is not held up, and the order
    // of arrival and removal is kept.
    std::vector<std::pair<bool, BonjourInfo>> take()
    {
        std::lock_guard<std::mutex> l(m);
        return std::move(events);
    }
};

} // namespace

TEST(FamilyOnAvahi, APublishedDeviceBecomesOneVisibleDeviceAndGoesAgain)
{
    AvahiSandbox sandbox;
    std::string why;
    if (!sandbox.start(&why)) {
        // Where the daemon could have been started, failing to start is an error; only elsewhere
        // is the test skipped. This keeps a broken setup from passing as a skip.
        if (AvahiSandbox::startableHere())
            FAIL() << "the private avahi-daemon did not come up: " << why;
        GTEST_SKIP() << "no private avahi-daemon here (its network namespace is made only as root): " << why;
    }
    registerBonjourMetaTypes();

    SetupSim::SimSetupDevice device{"2.1"};
    ASSERT_TRUE(device.start(0));
    // The unique id is published with an upper-case D, while the visible device is expected to
    // show it in lower case.
    const int handle = sandbox.publish("IXOR Sim Unit", "_ixorsetup._tcp", device.port(),
                                       {"product id=12ab", "unique id=5153494D0001", "hw version=100",
                                        "internal version=ABC123", "release version=2.1", "name=Mini Unit"},
                                       &why);
    ASSERT_GE(handle, 0) << why;

    QMainWindow window;
    // Owned by window through Qt's parent relation, so there is no delete here.
    auto* family = new KavoFamily(QStringLiteral("Test family"), {QStringLiteral("_ixorsetup._tcp")}, &window);
    auto manager = std::make_shared<BonjourConnectionManager>(
        family, testProducts(),
        [](KavoVisibleDevice*, std::shared_ptr<BonjourPotentialDevice> const&) { return std::shared_ptr<ConnectedDevice>(); },
        [](std::shared_ptr<BonjourConnectionManager> const&, std::shared_ptr<BonjourPotentialDevice> const&) {
            return QSharedPointer<DeviceFirmwareUpdater>();
        },
        [](std::shared_ptr<BonjourConnectionManager> const& m, BonjourInfo const& info) {
            return std::make_shared<BonjourPotentialDevice>(m, info);
        });
    family->addConnectionManager(manager);
    int arrived = 0;
    int removed = 0;
    QObject::connect(family, &Family::deviceArrived, [&arrived] { ++arrived; });
    QObject::connect(family, &Family::deviceRemoved, [&removed] { ++removed; });
    // The host's part: resolve the service, look its host up, answer the family.
    QObject::connect(family, &Family::bonjourResolveRequested, [family](BonjourInfo const& info) {
        BonjourHelperResolver::resolve(
            info,
            [family, info](int error, const std::string& host, unsigned short port) {
                if (error != 0) {
                    // A failure is answered too, with false and no address, so that the family
                    // learns its request has ended.
                    family->handlesBonjourResolved(info, false, QString(), QString(), 0);
                    return;
                }
                BonjourHelperLookup::lookup(
                    host,
                    [family, info, host, port](int lookupError, const std::string& address) {
                        // When the lookup fails the port is passed as 0 along with the false
                        // result, even though the resolve step had found one.
                        family->handlesBonjourResolved(info, lookupError == 0, QString::fromStdString(host),
                                                       QString::fromStdString(address), lookupError == 0 ? port : 0);
                    },
                    0, 10000);
            },
            10000);
    });

    // Declared before discovery and so destroyed after it: the handlers below hold a reference to
    // it.
    Inbox inbox;
    auto discovery = std::make_unique<BonjourDiscovery>();
    // Runs on the discovery library's thread, so it only stores the event and leaves the family
    // alone.
    discovery->arrived.add([&inbox](BonjourInfo const& i) { inbox.push(true, i); });
    discovery->removed.add([&inbox](BonjourInfo const& i) { inbox.push(false, i); });
    discovery->start("_ixorsetup._tcp", 200);

    // Has to run on the test's thread, where the family lives. It is called from the wait
    // conditions, so each poll moves the waiting events on.
    auto pump = [&] {
        // The host's requests release themselves with deleteLater.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (auto& e : inbox.take()) {
            if (e.first)
                EXPECT_TRUE(family->handlesBonjourArrival(e.second));
            else
                EXPECT_TRUE(family->handlesBonjourRemoval(e.second));
        }
    };
    // Needs the full chain to finish: browse event, resolve, lookup and the family's answer.
    ASSERT_TRUE(testsupport::waitUntil([&] { pump(); return arrived == 1; }, 20000));
    ASSERT_EQ(family->devices().size(), 1u);
    const auto visible = family->devices().front();
    EXPECT_EQ(visible->uniqueId(), QStringLiteral("5153494d0001"));
    EXPECT_EQ(visible->deviceName(), QStringLiteral("IXOR Sim Unit"));
    EXPECT_EQ(visible->modelName(), QStringLiteral("IXOR Test Mini"));
    EXPECT_TRUE(visible->isCompatibleHardware());
    EXPECT_FALSE(visible->firmwareUpdateAvailable()); // runs the carried build
    ASSERT_EQ(manager->resolvedDevices().size(), 1u);
    // The text "12ab" was read as hexadecimal; read as decimal it would not give this value.
    EXPECT_EQ(manager->resolvedDevices().front()->getProductId(), 0x12ab);

    sandbox.withdraw(handle);
    ASSERT_TRUE(testsupport::waitUntil([&] { pump(); return removed == 1; }, 20000));
    EXPECT_TRUE(family->devices().empty());
    // Still one arrival after the removal, so the device was never announced twice on the way.
    EXPECT_EQ(arrived, 1);
    // Every request ends while the daemon still runs.
    discovery.reset();
    // The condition is never true, so this simply pumps for the full 300 ms and the result is of
    // no interest. Requests that release themselves late are deleted here, before the sandbox
    // goes.
    testsupport::waitUntil([&] { pump(); return false; }, 300);
}
