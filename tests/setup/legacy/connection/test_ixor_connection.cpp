// The connection interface's base answers and the per-product adjustment table.
#include "TestConnection.h"

#include "VynLegacyProducts.h"

#include <gtest/gtest.h>

namespace LP = Vyn::LegacyProducts;

TEST(IxorConnection, ProductOutsideTheTableHasOnlyTheFixedOptions)
{
    // The first four answers come from the table and are 0 for an id it does not hold. The device
    // name and firmware answers need no row.
    TestConnection c(0x1234);
    EXPECT_EQ(c.networkAdjustmentOptions(), 0);
    EXPECT_EQ(c.remoteSwitcherIpAddressAdjustmentOptions(), 0);
    EXPECT_EQ(c.tallySourceAdjustmentOptions(), 0);
    EXPECT_EQ(c.languageAdjustmentOptions(), 0);
    EXPECT_EQ(c.deviceNameAdjustmentOptions(), IxorConnection::AdjustOverUsb);
    // Options are bit flags joined with |, so one answer can name both ways.
    EXPECT_EQ(c.firmwareUpdateAdjustmentOptions(), IxorConnection::AdjustOverUsb | IxorConnection::AdjustOverNetwork);
    EXPECT_FALSE(c.supportsOnDeviceFontRendering());
    EXPECT_EQ(c.manualName(), "IXOR Manual.pdf");
    EXPECT_EQ(c.getModel(), 0x1234);
    EXPECT_TRUE(c.getCategoryName().isEmpty());
}

TEST(IxorConnection, BaseAnswersOfTheSettersAndDefaults)
{
    TestConnection c(LP::kButtonPanel);
    EXPECT_EQ(c.switcherIpAddress(), "0.0.0.0");
    // The base setter reports success without storing anything, so the address read back is
    // unchanged and true is no proof of a write.
    EXPECT_TRUE(c.setSwitcherIpAddress("10.0.0.9"));
    EXPECT_EQ(c.switcherIpAddress(), "0.0.0.0");
    EXPECT_EQ(c.tallySource(), 0);
    EXPECT_FALSE(c.setTallySource(8));
    EXPECT_TRUE(c.setNetworkInfo(IxorConnection::NetworkInfo()));
    EXPECT_FALSE(c.setCurrentLanguage("en-us"));
    EXPECT_FALSE(c.canAdjustDhcp());
    EXPECT_TRUE(c.canUpdateDeviceName());
    EXPECT_TRUE(c.isFileSystemCompatible());
    EXPECT_TRUE(c.deviceEasterEggInfo().isEmpty());
    EXPECT_TRUE(c.getCPUFirmwareVersionStr().isEmpty());
    EXPECT_TRUE(c.languageList().isEmpty());
    EXPECT_TRUE(c.currentLanguage().isEmpty());

    const IxorConnection::NetworkInfo info;
    EXPECT_FALSE(info.dhcp);
    for (const QString& s : {info.staticAddress, info.staticGateway, info.staticSubnetMask, info.currentAddress,
                             info.currentGateway, info.currentSubnetMask})
        EXPECT_EQ(s, "0.0.0.0");
}

TEST(IxorConnection, TableClassesHaveTheirSizes)
{
    // Each counter holds the number of table rows with one property, so a product added to kModels
    // or moved to another class changes the sums expected below.
    int networkUsb = 0, networkPanel = 0, addressPanel = 0, addressUsb = 0, tally = 0, language = 0, fonts = 0,
        firstManual = 0;
    for (const auto& model : LP::kModels) {
        TestConnection c(model.productId);
        // The comparison adds 1 or 0. It tests for equality, so a product with a second flag set
        // is not counted here.
        networkUsb += c.networkAdjustmentOptions() == IxorConnection::AdjustOverUsb;
        networkPanel += c.networkAdjustmentOptions() == IxorConnection::AdjustOnPanel;
        addressPanel += c.remoteSwitcherIpAddressAdjustmentOptions() == IxorConnection::AdjustOnPanel;
        addressUsb += c.remoteSwitcherIpAddressAdjustmentOptions() == IxorConnection::AdjustOverUsb;
        tally += c.tallySourceAdjustmentOptions() == IxorConnection::AdjustOverUsb;
        language += c.languageAdjustmentOptions() == (IxorConnection::AdjustOverUsb | IxorConnection::AdjustOverNetwork);
        fonts += c.supportsOnDeviceFontRendering();
        firstManual += c.manualName() != "IXOR Manual.pdf";
        // With both counts at 4 below, this makes the panel-configured network products and the
        // panel-configured address products the same ones.
        if (c.networkAdjustmentOptions() == IxorConnection::AdjustOnPanel) {
            EXPECT_EQ(c.remoteSwitcherIpAddressAdjustmentOptions(), IxorConnection::AdjustOnPanel);
        }
        // The font-rendering unit is one of the panel-configured ones, and the model rules agree.
        if (c.supportsOnDeviceFontRendering()) {
            EXPECT_EQ(c.networkAdjustmentOptions(), IxorConnection::AdjustOnPanel);
        }
        // The same fact is kept in two places, the connection's answers and the model table, and
        // has to be changed in both.
        EXPECT_EQ(c.supportsOnDeviceFontRendering(), model.onDeviceFonts) << model.displayName;
        EXPECT_EQ(c.displayManualName().count('\n'), 1);
    }
    EXPECT_EQ(networkUsb, 11);
    EXPECT_EQ(networkPanel, 4);
    EXPECT_EQ(addressPanel, 4);
    EXPECT_EQ(addressUsb, 1);
    EXPECT_EQ(tally, 1);
    EXPECT_EQ(language, 5);
    EXPECT_EQ(fonts, 1);
    EXPECT_EQ(firstManual, 3);

    // The sum gives the number of products with a tally source; this tells which product has it.
    TestConnection tallyBox(LP::kButtonPanel);
    EXPECT_EQ(tallyBox.tallySourceAdjustmentOptions(), IxorConnection::AdjustOverUsb);
    // Over the network the device name is never editable.
    TestConnection overNetwork(0x6311, IxorConnection::AdjustOverNetwork);
    // The bitwise and is 0 when the flag of the connection in use is absent from the options.
    EXPECT_EQ(overNetwork.deviceNameAdjustmentOptions() & overNetwork.currentConnectionAdjustment(), 0);
}
