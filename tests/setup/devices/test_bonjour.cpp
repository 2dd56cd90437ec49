// The network connection manager fed with service records whose host is 127.0.0.1: which
// services it takes, TXT values, resolving with retries, merging per interface, and the family's
// visible devices as units come, change, leave and return.
#include "BonjourConnectionManager.h"
#include "DeviceFakes.h"
#include "KavoFamily.h"
#include "KavoVisibleDevice.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QSignalSpy>

#include "Waits.h"

namespace {

// An info with a host name counts as already located, so the default host makes a unit resolved on
// arrival. Pass an empty host to get one that has to be asked for. The name ends in the two UTF-8
// bytes of one accented letter, which a later case compares after conversion.
BonjourInfo record(std::map<std::string, std::string> txt, uint32_t interfaceIndex = 1, std::string host = "127.0.0.1")
{
    BonjourInfo info;
    info.name = "Studio A \xc3\xa9";
    info.type = "_ixor._tcp";
    info.domain = "local.";
    info.interfaceIndex = interfaceIndex;
    info.text = std::move(txt);
    info.hostName = std::move(host);
    info.port = 9977;
    return info;
}

class Network : public testing::Test {
protected:
    void SetUp() override
    {
        // The window is the parent and owns the family, so the fixture keeps a plain pointer and
        // never deletes it.
        family = new KavoFamily(QStringLiteral("Test family"), {QStringLiteral("_ixor._tcp")}, &window);
        // The first two factories return null because these cases stop at discovery and neither
        // connect nor update. Only the third makes real objects, the potential devices under test.
        manager = std::make_shared<BonjourConnectionManager>(
            family, testProducts(),
            [](KavoVisibleDevice*, std::shared_ptr<BonjourPotentialDevice> const&) { return std::shared_ptr<ConnectedDevice>(); },
            [](std::shared_ptr<BonjourConnectionManager> const&, std::shared_ptr<BonjourPotentialDevice> const&) {
                return QSharedPointer<DeviceFirmwareUpdater>();
            },
            [](std::shared_ptr<BonjourConnectionManager> const& m, BonjourInfo const& info) {
                return std::make_shared<BonjourPotentialDevice>(m, info);
            });
        // Retries come 20 ms apart here, so a case can wait for one, or wait several periods to
        // show that none comes.
        manager->setResolveRetryMsForTesting(20);
        family->addConnectionManager(manager);
        // The test plays the resolving host: each request the family emits lands in asked, and a
        // case answers it by calling handlesBonjourResolved itself.
        QObject::connect(family, &Family::bonjourResolveRequested, [this](BonjourInfo const& info) { asked.push_back(info); });
    }

    QMainWindow window;
    KavoFamily* family = nullptr;
    std::shared_ptr<BonjourConnectionManager> manager;
    // Requests in the order they were made, so the size tells how often the host was asked, first
    // attempts and retries together.
    std::vector<BonjourInfo> asked;
};

} // namespace

TEST_F(Network, WhichServicesAreTaken)
{
    // The product id counts just for rows that are taken; in the others it is a filler 0. The id
    // is read as hexadecimal with leading blanks skipped, and reading ends at the first character
    // that is no hex digit: "  12abzz" gives 0x12ab. The name matters when the id is absent or
    // reads as 0, so "7777" with a known name is still refused.
    struct Case {
        std::map<std::string, std::string> txt;
        bool taken;
        uint16_t productId;
    } cases[] = {
        {{{"product id", "12ab"}, {"name", "Nobody"}}, true, 0x12ab},
        {{{"product id", "0x12AB"}}, true, 0x12ab},
        {{{"product id", "  12abzz"}}, true, 0x12ab},
        {{{"product id", "7777"}, {"name", "Mini Unit"}}, false, 0},  // known name, unknown id
        {{{"name", "Mini Unit"}}, true, 0x0042},                      // first product id listing the name
        {{{"name", "Studio Unit"}}, true, 0x0042},
        {{{"product id", "zz"}, {"name", "Mini Unit"}}, true, 0x0042}, // not hexadecimal: id 0
        {{{"product id", "zz"}}, false, 0},
        {{}, false, 0},
        {{{"product id", std::string(100000, 'f') + "12ab"}}, true, 0x12ab}, // oversized: low digits
        {{{"product id", std::string(100000, 'f')}}, false, 0},
    };
    for (const auto& c : cases) {
        const BonjourInfo info = record(c.txt);
        EXPECT_EQ(manager->supportedDevice(info), c.taken);
        if (c.taken) {
            // The device is built directly and not added to the manager, so the id it reports
            // comes from the TXT values alone and nothing carries over to the next row.
            BonjourPotentialDevice device(manager, info);
            EXPECT_EQ(device.getProductId(), c.productId);
        }
    }
}

TEST_F(Network, TxtValuesOfAPotentialDevice)
{
    // Hardware comes from "hw version" as hexadecimal ("201" gives 0x0201) and falls back to
    // "device version"; an overlong number is capped at 0xffff and still counts as known. The
    // build comes from "internal version" before "sw version", in lower case. Missing or
    // unreadable hardware gives 0 and known false.
    struct Case {
        std::map<std::string, std::string> txt;
        uint16_t hardware;
        bool known;
        const char* build;
    } cases[] = {
        {{{"hw version", "201"}, {"device version", "9"}, {"internal version", "ABC"}, {"sw version", "x"}}, 0x0201, true, "abc"},
        {{{"device version", "3"}, {"sw version", "SW9"}}, 3, true, "sw9"},
        {{}, 0, false, ""},
        {{{"hw version", "zz"}}, 0, false, ""},
        {{{"device version", "99999999999999999999"}}, 0xffff, true, ""},
    };
    for (const auto& c : cases) {
        // A copy, since the table is const and the common keys have to be added to each row.
        auto txt = c.txt;
        txt["product id"] = "12ab";
        txt["unique id"] = "AbCd01";
        txt["release version"] = "2.1 RC";
        BonjourPotentialDevice device(manager, record(txt));
        EXPECT_EQ(device.getHardwareVersion(), c.hardware);
        EXPECT_EQ(device.hardwareVersionKnown(), c.known);
        EXPECT_EQ(device.getBuildIdentifier(), QString::fromLatin1(c.build));
        // The serial number is put in lower case, while the release version and the device name
        // below keep their spelling.
        EXPECT_EQ(device.getSerialNumber(), QStringLiteral("abcd01"));
        EXPECT_EQ(device.getReleaseVersion(), QStringLiteral("2.1 RC"));
        EXPECT_EQ(device.getDeviceName(), QString::fromUtf8("Studio A \xc3\xa9"));
        EXPECT_EQ(device.getPriority(), 20);
        EXPECT_EQ(device.getConnectionType(), ConnectionType::Ethernet);
        EXPECT_EQ(device.host(), "127.0.0.1");
        EXPECT_EQ(device.port(), 9977);
    }
    // Unknown hardware is never compatible.
    BonjourPotentialDevice unknown(manager, record({{"product id", "12ab"}}));
    EXPECT_FALSE(unknown.hardwareVersionKnown());
}

// One unit goes through its whole life by family calls alone, with no event loop run, so every
// effect checked here has to happen inside the call before it.
TEST_F(Network, AUnitComesChangesLeavesAndReturns)
{
    QSignalSpy arrived(family, &Family::deviceArrived);
    QSignalSpy changed(family, &Family::deviceInfoChanged);
    QSignalSpy removed(family, &Family::deviceRemoved);
    const std::map<std::string, std::string> txt{{"product id", "12ab"}, {"unique id", "UNIT-1"}, {"hw version", "100"}};
    // The return value tells the caller whether this family took the record, which is why a
    // foreign product further down gives false for both arrival and removal.
    EXPECT_TRUE(family->handlesBonjourArrival(record(txt)));
    EXPECT_EQ(static_cast<int>(asked.size()), 0); // the record names its host already
    ASSERT_EQ(arrived.count(), 1);
    auto visible = family->devices().front();
    EXPECT_EQ(visible->uniqueId(), QStringLiteral("unit-1"));

    auto updated = txt;
    // The id now differs in case from the first record. Ids are compared in lower case, so this
    // has to update the existing unit instead of adding a second one.
    updated["unique id"] = "unit-1";
    updated["release version"] = "2.2";
    EXPECT_TRUE(family->handlesBonjourUpdate(record(updated)));
    EXPECT_EQ(manager->resolvedDevices().front()->getReleaseVersion(), QStringLiteral("2.2"));
    EXPECT_EQ(manager->resolvedDevices().size(), 1u);

    // Not ours: the family passes.
    EXPECT_FALSE(family->handlesBonjourArrival(record({{"product id", "7777"}})));
    EXPECT_FALSE(family->handlesBonjourRemoval(record({{"product id", "7777"}})));

    // The unit came on interface 1 and the removal names interface 5, yet it still goes: a
    // differing interface index does not keep the unit's single record alive.
    EXPECT_TRUE(family->handlesBonjourRemoval(record(txt, 5)));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_TRUE(family->devices().empty());

    // Nothing of the removed unit may linger. If it did, the return would be treated as a change,
    // and the arrival count would stay at 1.
    EXPECT_TRUE(family->handlesBonjourArrival(record(txt)));
    EXPECT_EQ(arrived.count(), 2);
    EXPECT_EQ(family->devices().size(), 1u);
    (void)changed;
}

TEST_F(Network, UnresolvedServicesAreResolvedThroughTheHostWithRetries)
{
    QSignalSpy arrived(family, &Family::deviceArrived);
    // The empty host puts the unit on the unresolved list. The family asks for it at once but does
    // not announce it yet.
    const auto info = record({{"product id", "12ab"}, {"unique id", "u2"}}, 1, "");
    EXPECT_TRUE(family->handlesBonjourArrival(info));
    ASSERT_EQ(static_cast<int>(asked.size()), 1);
    EXPECT_EQ(manager->unresolvedDevices().size(), 1u);
    EXPECT_EQ(arrived.count(), 0);

    // A failed answer is still handled, so it returns true. It leaves the unit waiting and starts
    // the retry timer, whose request shows up as the second entry in asked.
    EXPECT_TRUE(family->handlesBonjourResolved(info, false, QString(), QString(), 0));
    ASSERT_TRUE(testsupport::waitUntil([&] { return static_cast<int>(asked.size()) == 2; }));
    EXPECT_EQ(asked.at(1).name, info.name);

    // Success moves the unit from the unresolved to the resolved list, and this is the moment the
    // arrival is announced.
    EXPECT_TRUE(family->handlesBonjourResolved(info, true, QStringLiteral("sim.local"), QStringLiteral("127.0.0.1"), 9977));
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_TRUE(manager->unresolvedDevices().empty());
    ASSERT_EQ(manager->resolvedDevices().size(), 1u);
    EXPECT_EQ(manager->findFirstExistingDevice(QStringLiteral("u2")), manager->resolvedDevices().front());

    // A unit that leaves while waiting is not asked for again.
    const auto other = record({{"product id", "12ab"}, {"unique id", "u3"}}, 1, "");
    family->handlesBonjourArrival(other);
    // Taken after the arrival's own request, so any growth beyond this count could come from a
    // retry alone.
    const int before = static_cast<int>(asked.size());
    family->handlesBonjourResolved(other, false, QString(), QString(), 0);
    // The order matters: the failure has set up a retry, and the removal has to cancel it.
    family->handlesBonjourRemoval(other);
    // 80 ms is four retry periods of 20 ms, enough for a retry left running to show.
    testsupport::settle(80);
    EXPECT_EQ(static_cast<int>(asked.size()), before);
}

TEST_F(Network, ASecondInterfaceJoinsTheResolvedUnit)
{
    const std::map<std::string, std::string> txt{{"product id", "12ab"}, {"unique id", "u4"}};
    family->handlesBonjourArrival(record(txt, 1));
    // The first appearance is resolved by now, so the same id on another interface becomes a
    // second record of that device and not a second device.
    family->handlesBonjourArrival(record(txt, 2));
    ASSERT_EQ(manager->resolvedDevices().size(), 1u);
    auto device = manager->resolvedDevices().front();
    EXPECT_EQ(device->records().size(), 2u);
    // Both arrivals named their host and asked nothing, so the two requests come from this call,
    // one for each record.
    device->resolve();
    EXPECT_EQ(static_cast<int>(asked.size()), 2);

    QSignalSpy resolved(device.get(), &BonjourPotentialDevice::resolved);
    QSignalSpy failed(device.get(), &BonjourPotentialDevice::failedToResolve);
    // One answer, for interface 1, completes the resolution. The signal still carries two address
    // pairs, and both show the answered port 4000, not the 9977 the records came with.
    family->handlesBonjourResolved(record(txt, 1), true, QStringLiteral("h"), QStringLiteral("127.0.0.1"), 4000);
    ASSERT_EQ(resolved.count(), 1);
    const auto pairs = resolved.at(0).at(0).value<AddressAndPortPairs>();
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs.front(), (std::pair<std::string, unsigned short>("127.0.0.1", 4000)));
    EXPECT_EQ(pairs.back(), pairs.front());
    // A failure after a success is reported by the other signal, and the spy on resolved has
    // already been read by then.
    family->handlesBonjourResolved(record(txt, 1), false, QString(), QString(), 0);
    EXPECT_EQ(failed.count(), 1);
}

TEST_F(Network, TwoNetworkAppearancesWithOneIdAreMergedByTheFamily)
{
    QSignalSpy arrived(family, &Family::deviceArrived);
    QSignalSpy changed(family, &Family::deviceInfoChanged);
    const std::map<std::string, std::string> txt{{"product id", "12ab"}, {"unique id", "twin"}};
    // With no host, the first appearance cannot yet be joined by the second, so the manager keeps
    // two potential devices and the merging is left to the family.
    family->handlesBonjourArrival(record(txt, 1, ""));
    family->handlesBonjourArrival(record(txt, 2, "")); // first still unresolved: a second potential device
    EXPECT_EQ(manager->unresolvedDevices().size(), 2u);
    // The first answer makes the unit visible and the second finds the same id already there. That
    // is why one arrival and one change are expected, with both potential devices under a single
    // visible one.
    family->handlesBonjourResolved(record(txt, 1, ""), true, QStringLiteral("h"), QStringLiteral("127.0.0.1"), 9977);
    family->handlesBonjourResolved(record(txt, 2, ""), true, QStringLiteral("h"), QStringLiteral("127.0.0.1"), 9977);
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(family->devices().size(), 1u);
    EXPECT_EQ(family->devices().front()->potentialDevices().size(), 2u);
}

TEST_F(Network, AUsbAppearanceMergesWithTheNetworkOne)
{
    QSignalSpy arrived(family, &Family::deviceArrived);
    QSignalSpy changed(family, &Family::deviceInfoChanged);
    // The ids differ in case, "Both-1" here and "both-1" on the cable, so the merge also depends
    // on the network id having been put in lower case.
    family->handlesBonjourArrival(record({{"product id", "12ab"}, {"unique id", "Both-1"}}));
    auto usbManager = std::make_shared<FakeManager>(QStringLiteral("USB"), family);
    auto cable = std::make_shared<FakePotential>(usbManager, QStringLiteral("both-1"), ConnectionType::USB);
    family->addPotentialDevice(cable);
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(family->devices().size(), 1u);
    // The cable came second and still becomes the current way to the unit: USB is preferred to the
    // network whatever the order of arrival.
    EXPECT_EQ(family->devices().front()->currentPotentialDevice(), cable);
}
