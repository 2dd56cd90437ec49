// The static IPv4 settings rules: the address helpers, the messages of validateIpSettings for a
// table of address, mask and gateway combinations, network and broadcast addresses checked
// against ipcalc, the strict dotted-decimal reading, and the validator on three line edits.
#include "IpSettingsValidator.h"
#include "OutsideTool.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

unsigned int addr(const char* text) { return HostAddress::IPv4Address(text); }

// One row of the table. The three addresses stay text because validateIpSettings takes what was
// typed, including entries that are no address at all. The expected message doubles as the
// expected result: an empty one means the call must return true.
struct Case {
    int field;
    const char* ip;
    const char* mask;
    const char* gateway;
    const char* reason; // "" when usable
};

} // namespace

TEST(HostAddressRules, ReadsOnlyStrictDottedDecimal)
{
    // Byte by byte: 192 is C0, 168 is A8, 1 is 01 and 10 is 0A.
    EXPECT_EQ(addr("192.168.1.10"), 0xC0A8010Au);
    // Zero is a readable address and must not be confused with the failure value.
    EXPECT_EQ(addr("0.0.0.0"), 0u);
    EXPECT_EQ(HostAddress::IPv4AddressToString(0xC0A8010Au), "192.168.1.10");
    // Leading zeros (octal to inet_addr), hexadecimal, shortened forms and junk are not addresses.
    for (const char* bad : {"010.0.0.1", "0x0a.0.0.1", "10.1", "10", "1.2.3.04", "1.2.3.4.5", "256.1.1.1", "", " 1.2.3.4",
                            "1.2.3.4 ", "abc"}) {
        // All the bad texts share one expectation, so the trace is what names the text that
        // failed.
        SCOPED_TRACE(bad);
        EXPECT_EQ(addr(bad), 0xFFFFFFFFu);
    }
    // A null pointer must be answered with the same failure value as unreadable text.
    EXPECT_EQ(addr(nullptr), 0xFFFFFFFFu);
}

TEST(HostAddressRules, MasksRangesAndSpecialAddresses)
{
    EXPECT_TRUE(HostAddress::IsValidSubnetMask(addr("255.255.255.0")));
    // The mask is well formed, ones followed by zeros, even though it leaves no usable host
    // address (see the range checks below).
    EXPECT_TRUE(HostAddress::IsValidSubnetMask(addr("255.255.255.254")));
    // This helper accepts a mask of zero. The validator refuses it on its own, with the "Please
    // check subnet mask" message in the table below.
    EXPECT_TRUE(HostAddress::IsValidSubnetMask(0));
    EXPECT_FALSE(HostAddress::IsValidSubnetMask(0xFFFFFFFFu));
    // The ones must be contiguous from the top bit: this mask has a gap, and the next one starts
    // with zeros.
    EXPECT_FALSE(HostAddress::IsValidSubnetMask(addr("255.255.0.255")));
    EXPECT_FALSE(HostAddress::IsValidSubnetMask(addr("0.255.255.255")));
    EXPECT_TRUE(HostAddress::IsSpecialAddress(addr("127.1.2.3")));
    // The neighbours on both sides of the 127 block pin its edges.
    EXPECT_FALSE(HostAddress::IsSpecialAddress(addr("128.0.0.0")));
    EXPECT_FALSE(HostAddress::IsSpecialAddress(addr("126.255.255.255")));
    // One host bit leaves two values: 0 is the network address and 1 the broadcast address, so no
    // host is left. The all-ones mask on the next line has no host bit at all.
    EXPECT_FALSE(HostAddress::IsAddressInRange(addr("10.0.0.1"), addr("255.255.255.254")));
    EXPECT_FALSE(HostAddress::IsAddressInRange(addr("10.0.0.1"), 0xFFFFFFFFu));
    EXPECT_TRUE(HostAddress::IsAddressInRange(addr("10.0.0.1"), addr("255.255.255.252")));
    // Under this mask both addresses reduce to 10.1.0.0. On the next line the second octet
    // differs, 1 against 2, so the subnets do too.
    EXPECT_TRUE(HostAddress::AddressesInSubnet(addr("10.1.2.3"), addr("10.1.9.9"), addr("255.255.0.0")));
    EXPECT_FALSE(HostAddress::AddressesInSubnet(addr("10.1.2.3"), addr("10.2.9.9"), addr("255.255.0.0")));
}

TEST(IpSettingsValidation, MessagesForATableOfCombinations)
{
    const Case cases[] = {
        {3, "192.168.1.10", "255.255.255.0", "192.168.1.1", ""},
        {3, "192.168.1.10", "255.255.0.255", "192.168.1.1", "The subnet mask 255.255.0.255 is invalid, and can't be used."},
        {3, "192.168.1.10", "255.255.255.255", "192.168.1.1",
         "The subnet mask 255.255.255.255 is invalid, and can't be used."},
        {3, "192.168.1.10", "0.0.0.0", "192.168.1.1", "Please check subnet mask: 0.0.0.0 can't be used."},
        {3, "127.0.0.1", "255.255.255.0", "127.0.0.2", "Please check IP address: 127.0.0.1 can't be used."},
        {3, "", "255.255.255.0", "192.168.1.1", "Please check IP address:  can't be used."},
        {3, "letters", "255.255.255.0", "192.168.1.1", "Please check IP address: letters can't be used."},
        {3, "010.0.0.1", "255.0.0.0", "10.0.0.2", "Please check IP address: 010.0.0.1 can't be used."},
        {3, "192.168.1.255", "255.255.255.0", "192.168.1.1",
         "Please check IP address: 192.168.1.255 is a broadcast address (subnet 255.255.255.0), and can't be used."},
        {3, "192.168.1.0", "255.255.255.0", "192.168.1.1",
         "Please check IP address: 192.168.1.0 is the network address for the subnet, and can't be used."},
        {3, "192.168.1.10", "255.255.255.0", "192.168.1.255",
         "Please check gateway address: 192.168.1.255 is a broadcast address (subnet 255.255.255.0), and can't be used."},
        {3, "192.168.1.10", "255.255.255.0", "192.168.1.10",
         "The IP and gateway are the same address, please correct one of them."},
        {3, "192.168.1.10", "255.255.255.0", "192.168.2.1",
         "The IP address 192.168.1.10 and gateway 192.168.2.1 are not in the same subnet."},
        // Multicast and reserved addresses name no host, as address or as gateway.
        {3, "224.0.0.1", "255.255.255.0", "224.0.0.2", "Please check IP address: 224.0.0.1 can't be used."},
        {3, "239.1.2.3", "255.0.0.0", "239.1.2.4", "Please check IP address: 239.1.2.3 can't be used."},
        {3, "240.0.0.1", "255.255.255.0", "240.0.0.2", "Please check IP address: 240.0.0.1 can't be used."},
        {2, "192.168.1.10", "255.255.255.0", "224.0.0.1", "Please check gateway address: 224.0.0.1 can't be used."},
        {3, "223.255.255.1", "255.255.255.0", "223.255.255.2", ""},
        {3, "10.0.0.1", "255.255.255.254", "10.0.0.0",
         "Please check IP address: 10.0.0.1 is a broadcast address (subnet 255.255.255.254), and can't be used."},
        // Each field checks only its own entry.
        {2, "192.168.1.10", "255.255.0.255", "192.168.7.10", ""},
        {1, "192.168.1.10", "255.255.255.0", "192.168.2.255", ""},
        {1, "192.168.1.10", "255.255.0.255", "192.168.1.1", "The subnet mask 255.255.0.255 is invalid, and can't be used."},
        {0, "192.168.1.10", "255.255.255.0", "", "The IP address 192.168.1.10 and gateway  are not in the same subnet."},
        {2, "192.168.1.10", "255.255.255.0", "", "Please check gateway address:  can't be used."},
        {0, "127.0.0.1", "255.255.255.0", "192.168.1.1", "Please check IP address: 127.0.0.1 can't be used."},
        // A text with placeholders stays as typed.
        {3, "%1", "255.255.255.0", "192.168.1.1", "Please check IP address: %1 can't be used."},
        // Outside 0 to 3 nothing is checked.
        {4, "", "", "", ""},
        {-1, "127.0.0.1", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.ip + " " + c.mask + " " + c.gateway);
        // Starts with a leftover text, so a usable row passes only if the call clears the reason
        // itself.
        QString reason = QStringLiteral("stale");
        const bool ok = IpSettingsValidator::validateIpSettings(c.field, QString::fromLatin1(c.ip), QString::fromLatin1(c.mask),
                                                                QString::fromLatin1(c.gateway), reason);
        EXPECT_EQ(ok, *c.reason == '\0');
        EXPECT_EQ(reason.toStdString(), c.reason);
    }
}

TEST(IpSettingsValidation, NetworkAndBroadcastAddressesAgreeWithIpcalc)
{
    // findExecutable returns an empty string when the tool is not found. The test then fails
    // instead of being skipped, so a missing tool can't pass unnoticed.
    const QString ipcalc = QStandardPaths::findExecutable(QStringLiteral("ipcalc"));
    if (ipcalc.isEmpty())
        FAIL() << "ipcalc is not on PATH (scripts/install-deps installs it)";
    const char* const pairs[][2] = {
        {"192.168.1.10", "255.255.255.0"}, {"10.20.30.40", "255.0.0.0"},     {"172.16.5.77", "255.255.240.0"},
        {"192.168.7.129", "255.255.255.128"}, {"10.0.0.6", "255.255.255.252"}, {"100.64.3.2", "255.192.0.0"},
    };
    // The slash must follow, so the capture is the address without its prefix length.
    const QRegularExpression network(QStringLiteral("Network:\\s+([0-9.]+)/"));
    const QRegularExpression broadcast(QStringLiteral("Broadcast:\\s+([0-9.]+)"));
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::string(p[0]) + "/" + p[1]);
        const outsidetool::Result run =
            outsidetool::run(ipcalc,
                             {QStringLiteral("-n"), QStringLiteral("-b"),
                              QString::fromLatin1(p[0]) + QLatin1Char('/') + QString::fromLatin1(p[1])},
                             outsidetool::within(10000));
        // Ends the whole test, not just this pair, because the checks below need the tool's
        // output.
        ASSERT_TRUE(run) << run.why;
        const QString out = QString::fromLatin1(run.out);
        const QString net = network.match(out).captured(1);
        const QString bcast = broadcast.match(out).captured(1);
        // captured(1) is empty when the pattern did not match. Stopping here shows the raw output
        // instead of letting an empty address be parsed into the failure value.
        ASSERT_FALSE(net.isEmpty()) << out.toStdString();
        ASSERT_FALSE(bcast.isEmpty()) << out.toStdString();
        const unsigned int mask = addr(p[1]);
        // The byte array from toLatin1 is a temporary that lives until the end of this statement,
        // which is long enough for addr to read its pointer.
        EXPECT_TRUE(HostAddress::IsNetworkAddress(addr(net.toLatin1().constData()), mask));
        EXPECT_TRUE(HostAddress::IsLocalBroadcastAddress(addr(bcast.toLatin1().constData()), mask));
        EXPECT_TRUE(HostAddress::IsAddressInRange(addr(p[0]), mask));
        const QString maskText = QString::fromLatin1(p[1]);
        const QString gateway = QString::fromStdString(HostAddress::IPv4AddressToString(addr(net.toLatin1().constData()) + 1));
        QString reason;
        EXPECT_FALSE(IpSettingsValidator::validateIpSettings(3, net, maskText, gateway, reason));
        EXPECT_EQ(reason, QStringLiteral("Please check IP address: %1 is the network address for the subnet, and can't be used.").arg(net));
        // The reason still holds the message of the call before, so the comparison below also
        // shows that it is replaced.
        EXPECT_FALSE(IpSettingsValidator::validateIpSettings(3, bcast, maskText, gateway, reason));
        EXPECT_EQ(reason, QStringLiteral("Please check IP address: %1 is a broadcast address (subnet %2), and can't be used.")
                              .arg(bcast, maskText));
        if (addr(p[0]) != addr(gateway.toLatin1().constData()))
            EXPECT_TRUE(IpSettingsValidator::validateIpSettings(3, QString::fromLatin1(p[0]), maskText, gateway, reason))
                << reason.toStdString();
    }
}

TEST(IpSettingsValidation, ValidatorOnThreeLineEdits)
{
    // The validator gets pointers to these edits, so they are declared before it and destroyed
    // after it.
    QLineEdit ip;
    QLineEdit mask(QStringLiteral("255.255.255.0"));
    QLineEdit gateway;
    IpSettingsValidator validator(&ip, &mask, &gateway, IpSettingsValidator::IpAddressField, nullptr);
    struct Typed {
        const char* text;
        QValidator::State state;
    };
    // QLineEdit refuses a keystroke that makes the text Invalid, so anything that could still grow
    // into an address must be Intermediate. Only text that no further typing can mend is Invalid,
    // such as an octet of 256 or a leading zero.
    const Typed typed[] = {
        {"192.168.", QValidator::Intermediate},
        {"10..", QValidator::Intermediate},
        {"", QValidator::Intermediate},
        {"192.168.1.x", QValidator::Invalid},
        {"010.0.0.1", QValidator::Invalid},
        {"0x0a", QValidator::Invalid},
        {"192.168.1.256", QValidator::Invalid},
        {"192.168.1.10", QValidator::Intermediate}, // the empty gateway is outside the subnet
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.text);
        QString text = QString::fromLatin1(t.text);
        int pos = text.size();
        EXPECT_EQ(validator.validate(text, pos), t.state);
    }
    // With a gateway inside the subnet, the text that was Intermediate in the last row becomes
    // Acceptable. The ip edit is still empty, so the verdict rests on the text passed in.
    gateway.setText(QStringLiteral("192.168.1.1"));
    QString usable = QStringLiteral("192.168.1.10");
    int pos = 3;
    EXPECT_EQ(validator.validate(usable, pos), QValidator::Acceptable);
    QString partial = QStringLiteral("192.168.");
    pos = 4;
    EXPECT_EQ(validator.validate(partial, pos), QValidator::Intermediate);
    // The position is passed by reference and must come back unchanged, or the cursor would jump
    // while typing.
    EXPECT_EQ(pos, 4);

    // A disabled validator accepts everything, even text that is no address.
    validator.setEnabled(false);
    QString junk = QStringLiteral("junk");
    EXPECT_EQ(validator.validate(junk, pos), QValidator::Acceptable);

    // Field 3 reads all three edits.
    IpSettingsValidator all(&ip, &mask, &gateway, IpSettingsValidator::AllFields, nullptr);
    ip.setText(QStringLiteral("192.168.1.10"));
    // This text lies outside the gateway's subnet and is accepted all the same, because the
    // address is taken from the ip edit.
    QString any = QStringLiteral("1.1.1.1");
    EXPECT_EQ(all.validate(any, pos), QValidator::Acceptable);
    // Now the address equals the gateway. That is Intermediate, not Invalid, so the user can go on
    // and correct it.
    ip.setText(QStringLiteral("192.168.1.1"));
    EXPECT_EQ(all.validate(any, pos), QValidator::Intermediate);
}
