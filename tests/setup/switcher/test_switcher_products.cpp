// The product table and IxorKavoDeviceHelper, UserFriendlyBuildId, and the switching-mode
// conversions of the connected device.
#include "IxorKavoBuildId.h"
#include "IxorKavoConnectedDevice.h"
#include "IxorKavoDeviceHelper.h"
#include "VynProducts.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using H = IxorKavoDeviceHelper;

// The expected text is compared whole, so padding, case and the separator all count. The cpu part
// is lower-cased and padded to eight digits and the fpga part to two: "cpu:1A2B fpga:7" gives
// "00001a2b / 07". Text in which no known pair is found comes back as it was.
TEST(SwitcherBuildId, ShortTextOfCpuAndFpgaParts)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // The rows after the first pin the edges. A lone fpga part keeps the separator with nothing
    // before it, a longer one such as "abc" is not cut to two digits, and the second of two cpu
    // parts wins. Nine hex digits do not fit in 32 bits and give zeros. Keys match by case and as
    // whole words, so "CPU:12" and "xcpu:5" are left alone.
    const Case cases[] = {
        {"cpu:1A2B fpga:7", "00001a2b / 07"},
        {"cpu:12ab34cd", "12ab34cd"},
        {"fpga:1f", " / 1f"},
        {"CPU:12", "CPU:12"},
        {"cpu:1 cpu:2", "00000002"},
        {"cpu:123456789", "00000000"},
        {"no pairs here", "no pairs here"},
        {"", ""},
        {"fpga:abc cpu:ff board:12", "000000ff / abc"},
        {"xcpu:5", "xcpu:5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IxorKavo::UserFriendlyBuildId(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(SwitcherBuildId, BuildInformationCarriesARevisionOf40HexDigits)
{
    const KavoFamily::BuildVersionInfo info = IxorKavo::BuildInformation();
    EXPECT_EQ(info.buildTime, "202210200417");
    EXPECT_EQ(info.version, "8.10");
    EXPECT_EQ(info.buildTag, "a4");
    // Only the form of the revision is checked here, while the three fields above must match
    // exactly and have to be changed together with the build information.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$")).match(info.sourceRevision).hasMatch())
        << qPrintable(info.sourceRevision);
}

// Each row against the capabilities of its group, and the bounds every row keeps.
TEST(SwitcherProducts, EveryRowMatchesItsGroup)
{
    // One expected set of capabilities. The member all stands for four of them at once (DHCP, DNS
    // display, tethering, record or stream), so a product with only some of the four fits no
    // group.
    struct Group {
        IxorCategory category;
        int bonjour, network, language, panel, control;
        bool all, modes;
        int rows;
    };
    // The row counts add up to the totals checked at the end: 1 + 2 + 6 + 3 = 12 switchers and 4
    // panels. A new product needs its group's count and the total raised together.
    const Group groups[] = {{IxorCategory::Switcher, 1, 5, 11, 0, 2, false, false, 1},
                            {IxorCategory::Switcher, 1, 1, 0, 3, 3, false, true, 2},
                            {IxorCategory::Switcher, 1, 1, 0, 3, 3, true, true, 6},
                            {IxorCategory::Switcher, 1, 5, 3, 0, 3, false, false, 3},
                            {IxorCategory::Panel, 1, 4, 3, 0, 0, false, false, 4}};
    int counts[5] = {};
    int switchers = 0, panels = 0, ownName = 0;
    for (const auto& p : H::supportedProducts()) {
        const IxorDeviceCapabilities& c = p.second;
        int matched = -1;
        // No two groups have the same values, so at most one can match and the loop needs no early
        // exit.
        for (int g = 0; g < 5; ++g) {
            const Group& x = groups[g];
            if (c.category == x.category && c.bonjourFlags == x.bonjour && c.networkInfoFlags == x.network
                && c.languageFlags == x.language && c.panelSettingsFlags == x.panel && c.controlAppFlags == x.control
                && c.hasDHCP == x.all && c.displayDNSAllowed == x.all && c.hasTethering == x.all
                && c.canRecordOrStream == x.all && c.hasSwitchingModes == x.modes)
                matched = g;
        }
        // This has to stop the test, because matched is the index into counts on the next line and
        // is still -1 when no group fits.
        ASSERT_GE(matched, 0) << std::hex << p.first;
        ++counts[matched];
        (c.category == IxorCategory::Switcher ? switchers : panels)++;
        const ModelInfo& m = c.modelInfo;
        EXPECT_TRUE(m.hardwareRevision == 0x0100 || m.hardwareRevision == 0x0200 || m.hardwareRevision == 0x0300);
        EXPECT_GE(m.updateModeLimit.count(), 10);
        EXPECT_LE(m.updateModeLimit.count(), 30);
        EXPECT_GE(m.operatingSystemLimit.count(), 40);
        EXPECT_LE(m.operatingSystemLimit.count(), 140);
        EXPECT_EQ(m.releaseVersion, "8.10");
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(m.buildIdentifier).hasMatch());
        // The file name carries the product number in hex without a prefix, so 0x5105 expects
        // "data-5105.bin".
        EXPECT_EQ(m.firmwareFile, QStringLiteral("data-%1.bin").arg(p.first, 0, 16));
        EXPECT_EQ(m.thumbnailPath, m.imagePath + "Thumb");
        EXPECT_TRUE(m.imagePath.startsWith(":/"));
        // The size is asserted before begin() is dereferenced on the next line.
        ASSERT_EQ(m.names.size(), 1u);
        EXPECT_EQ(*m.names.begin(), "Corvane " + m.name);
        // A short name is either the full name, which three products have, or the plain word for
        // the category.
        if (m.shortName == m.name)
            ++ownName;
        else
            EXPECT_EQ(m.shortName, c.category == IxorCategory::Panel ? "panel" : "switcher");
        EXPECT_FALSE(c.manualName.isEmpty());
    }
    for (int g = 0; g < 5; ++g)
        EXPECT_EQ(counts[g], groups[g].rows) << "group " << g + 1;
    EXPECT_EQ(switchers, 12);
    EXPECT_EQ(panels, 4);
    EXPECT_EQ(ownName, 3);
}

TEST(SwitcherProducts, HelperAnswers)
{
    const ProductMap map = IxorKavo::GetSupportedProductMap();
    ASSERT_EQ(map.size(), 16u);
    // Both calls must return the same object, so the table is built once and references into it
    // stay usable.
    EXPECT_EQ(&IxorKavo::GetSupportedProductMap(), &IxorKavo::GetSupportedProductMap());
    // Starting from 0 makes the strict comparison also rule out a product numbered 0, which the
    // checks after the loop rely on as an unknown number.
    unsigned short last = 0;
    for (const auto& p : map) {
        EXPECT_GT(p.first, last);
        last = p.first;
        EXPECT_TRUE(H::IsModelSupported(p.first));
        EXPECT_FALSE(H::IsDeprecated(p.first));
        EXPECT_EQ(H::DeprecatedMaxVersion(p.first), QString());
        // Comparing the two answers for inequality means that exactly one category holds for a
        // product.
        EXPECT_NE(H::IsCategorySwitcher(p.first), H::IsCategoryPanel(p.first));
        if (H::IsCategoryPanel(p.first)) {
            EXPECT_EQ(H::CategoryName(p.first, false), "panel");
            EXPECT_EQ(H::CategoryName(p.first, true), "Panel");
        } else {
            EXPECT_EQ(H::CategoryName(p.first, false), "switcher");
            EXPECT_EQ(H::CategoryName(p.first, true), "Switcher");
        }
        const auto modes = H::GetAvailableSwitchingMode(p.first);
        // Products with panel settings offer the two modes in this fixed order, and the others get
        // an empty list rather than an error.
        if (H::PanelSettingsFlags(p.first) != 0) {
            ASSERT_EQ(modes.size(), 2u);
            EXPECT_EQ(modes[0].first, H::ProgramPreview);
            EXPECT_EQ(modes[0].second, "Program Preview");
            EXPECT_EQ(modes[1].first, H::CutBus);
            EXPECT_EQ(modes[1].second, "Cut Bus");
        } else {
            EXPECT_TRUE(modes.empty());
        }
    }
    // An unknown product is answered with false by the yes/no queries, but asking for its flags
    // throws, so callers check IsModelSupported first or handle the exception.
    EXPECT_FALSE(H::IsModelSupported(0));
    EXPECT_FALSE(H::IsDeprecated(0));
    EXPECT_THROW(H::BonjourFlags(0), std::out_of_range);

    EXPECT_EQ(H::ConnectionTypeToConnectionFlags(ConnectionType::Ethernet), 2);
    EXPECT_EQ(H::ConnectionTypeToConnectionFlags(ConnectionType::USB), 1);
    EXPECT_EQ(H::ConnectionTypeToConnectionFlags(static_cast<ConnectionType>(3)), 1);
    EXPECT_EQ(H::ConnectionTypeToConnectionFlags(ConnectionType::None), 0);

    struct Strip {
        const char* in;
        const char* out;
    };
    // The prefix goes only when it leads, matches in case and is followed by more text. The single
    // word "Corvane" therefore stays.
    for (const Strip& s : {Strip{"Corvane IXOR Extreme", "IXOR Extreme"}, Strip{"IXOR Corvane Extreme", "IXOR Corvane Extreme"},
                           Strip{"corvane IXOR", "corvane IXOR"}, Strip{"Corvane", "Corvane"}}) {
        QString name = QString::fromLatin1(s.in);
        // The helper edits its argument in place and returns the result too, so both are checked.
        EXPECT_EQ(H::stripCorvanePrefix(name), s.out);
        EXPECT_EQ(name, s.out);
    }
}

TEST(SwitcherProducts, SwitchingModeConversions)
{
    using D = IxorKavoConnectedDevice;
    // The second argument matters only for CutBus, where 1 gives 1 and other values tried give 0.
    // Any other switching mode, even the unknown 7, gives 2. In the way back 0 and 1 both become
    // CutBus and larger values become ProgramPreview.
    EXPECT_EQ(D::getDeviceMode(H::CutBus, 1), 1u);
    EXPECT_EQ(D::getDeviceMode(H::CutBus, 0), 0u);
    EXPECT_EQ(D::getDeviceMode(H::CutBus, 2), 0u);
    EXPECT_EQ(D::getDeviceMode(H::ProgramPreview, 1), 2u);
    EXPECT_EQ(D::getDeviceMode(7, 0), 2u);
    EXPECT_EQ(D::convertDeviceModeToSwitchingMode(0), H::CutBus);
    EXPECT_EQ(D::convertDeviceModeToSwitchingMode(1), H::CutBus);
    EXPECT_EQ(D::convertDeviceModeToSwitchingMode(2), H::ProgramPreview);
    EXPECT_EQ(D::convertDeviceModeToSwitchingMode(0xffffffffu), H::ProgramPreview);
}
