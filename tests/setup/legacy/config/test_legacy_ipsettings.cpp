// The legacy check of typed IPv4 settings: each bad combination with its message, and the
// network and broadcast addresses cross-checked with Debian's ipcalc.
#include "LegacyIpSettings.h"
#include "OutsideTool.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Checks the validator in two ways: against a fixed table of inputs with their exact messages, and
// against network and broadcast addresses worked out by the external ipcalc tool. The table pins
// the wording and which field triggers which check, while the second test guards the mask
// arithmetic with an independent answer.
struct Case {
    // Selects what is checked. Rows with 3 expect complaints about address, mask and gateway; 1
    // accepts a gateway from another subnet, and 2 accepts a network address as the IP address.
    int field;
    const char* address;
    const char* mask;
    const char* gateway;
    const char* reason; // empty: accepted
};

const Case kCases[] = {
    {3, "192.168.1.10", "255.255.255.0", "192.168.1.1", ""},
    {3, "192.168.1.10", "255.255.255.0", "192.168.2.1",
     "The IP address 192.168.1.10 and gateway 192.168.2.1 are not in the same subnet."},
    {3, "192.168.1.10", "255.0.255.0", "192.168.1.1", "The subnet mask 255.0.255.0 is invalid, and can't be used."},
    {3, "192.168.1.255", "255.255.255.0", "192.168.1.1",
     "Please check IP address: 192.168.1.255 is a broadcast address, and can't be used."},
    {3, "192.168.1.0", "255.255.255.0", "192.168.1.1",
     "Please check IP address: 192.168.1.0 is the network address for the subnet, and can't be used."},
    {3, "192.168.1.10", "255.255.255.0", "192.168.1.10",
     "The IP and gateway are the same address, please correct one of them."},
    {3, "0.0.0.0", "255.255.255.0", "192.168.1.1", "Please check IP address: 0.0.0.0 can't be used."},
    {3, "127.0.0.5", "255.0.0.0", "127.0.0.1", "Please check IP address: 127.0.0.5 can't be used."},
    {3, "192.168.1.10", "255.255.255.0", "192.168.1.255",
     "Please check gateway address: 192.168.1.255 is a broadcast address, and can't be used."},
    {3, "10.0.0.5", "255.255.255.0", "not.an.address",
     "Please check gateway address: not.an.address can't be used."},
    // A host name is no address.
    {0, "studio.local", "255.255.255.0", "192.168.1.1", "Please check IP address: studio.local can't be used."},
    {1, "192.168.1.10", "255.255.255.0", "10.0.0.1", ""},           // the mask field ignores the gateway
    {2, "192.168.1.10", "255.255.255.0", "10.0.0.1",
     "The IP address 192.168.1.10 and gateway 10.0.0.1 are not in the same subnet."},
    {2, "192.168.1.0", "255.255.255.0", "192.168.1.1", ""}, // the gateway field leaves the address alone
    {3, "10.1.2.3", "255.255.0.0", "10.1.255.254", ""},
};

} // namespace

TEST(LegacyIpSettings, EachBadCombinationHasItsMessage)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.mask + " " + c.gateway + " field " + std::to_string(c.field));
        // Starts with text in it, so an accepted row passes only if the validator clears the
        // reason itself.
        QString reason = QStringLiteral("stale");
        const bool ok = Legacy::IpSettingsValidator::validateIpSettings(c.field, c.address, c.mask, c.gateway, reason);
        // An empty expected reason stands for acceptance, so the return value and the message must
        // agree.
        EXPECT_EQ(ok, *c.reason == 0);
        EXPECT_EQ(reason.toStdString(), std::string(c.reason));
    }
}

TEST(LegacyIpSettings, NetworkAndBroadcastAgreeWithIpcalc)
{
    const QString ipcalc = QStandardPaths::findExecutable(QStringLiteral("ipcalc"));
    // A missing tool fails the test instead of skipping it, so the cross-check cannot drop out
    // unnoticed.
    if (ipcalc.isEmpty())
        FAIL() << "ipcalc is not on PATH (scripts/install-deps installs it)";
    const char* networks[][2] = {{"192.168.1.77", "255.255.255.0"}, {"10.20.30.40", "255.255.240.0"},
                                 {"172.16.5.9", "255.255.255.252"}, {"10.9.8.7", "255.0.0.0"}};
    for (const auto& n : networks) {
        const outsidetool::Result p = outsidetool::run(
            ipcalc, {QStringLiteral("-n"), QStringLiteral("-b"), QString::fromLatin1(n[0]) + "/" + n[1]},
            outsidetool::within(10000));
        ASSERT_TRUE(p) << p.why;
        const QString out = QString::fromLatin1(p.out);
        // The pattern takes only digits and dots, so a prefix length after a slash is left out.
        // Without a match captured(1) is empty, which the assertions below report along with the
        // tool's output.
        const QString network = QRegularExpression(QStringLiteral("Network:\\s+([0-9.]+)")).match(out).captured(1);
        const QString broadcast = QRegularExpression(QStringLiteral("Broadcast:\\s+([0-9.]+)")).match(out).captured(1);
        ASSERT_FALSE(network.isEmpty()) << out.toStdString();
        ASSERT_FALSE(broadcast.isEmpty()) << out.toStdString();
        QString reason;
        // The original host serves as the gateway: it lies in the same subnet and differs from the
        // address under test, so the only thing wrong is the address itself.
        EXPECT_FALSE(Legacy::IpSettingsValidator::validateIpSettings(0, network, n[1], n[0], reason));
        EXPECT_TRUE(reason.contains(QStringLiteral("is the network address"))) << reason.toStdString();
        EXPECT_FALSE(Legacy::IpSettingsValidator::validateIpSettings(0, broadcast, n[1], n[0], reason));
        EXPECT_TRUE(reason.contains(QStringLiteral("is a broadcast address"))) << reason.toStdString();
        // The address itself is inside the range.
        EXPECT_TRUE(Legacy::IpSettingsValidator::validateIpSettings(1, n[0], n[1], n[0], reason)) << reason.toStdString();
    }
}
