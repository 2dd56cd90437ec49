// The Configure tab of a legacy unit over a scripted connection: which sections are editable by
// product and connection, DHCP and static addressing, the check of a changed static
// configuration with its error dialog, the switcher address, the tally source and the order and
// failures of the writes.
#include "IxorConfigureTab.h"

#include "CardButtons.h"
#include "CardSections.h"
#include "LegacyNetworkSettingsErrorDialog.h"
#include "ScriptedIxorConnection.h"
#include "TabTestHelpers.h"
#include "VynLegacyProducts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QPointer>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace tabtest;

namespace {

namespace LP = Vyn::LegacyProducts;
constexpr int U = IxorConnection::AdjustOverUsb;
constexpr int N = IxorConnection::AdjustOverNetwork;

// The configured and the current addresses lie in different ranges, 192.168.1.x and 10.0.0.x, so a
// test can tell from a field which of the two sets it shows. DHCP is off until a test turns it on.
IxorConnection::NetworkInfo staticSettings()
{
    IxorConnection::NetworkInfo info;
    info.dhcp = false;
    info.staticAddress = QStringLiteral("192.168.1.10");
    info.staticSubnetMask = QStringLiteral("255.255.255.0");
    info.staticGateway = QStringLiteral("192.168.1.1");
    info.currentAddress = QStringLiteral("10.0.0.7");
    info.currentSubnetMask = QStringLiteral("255.0.0.0");
    info.currentGateway = QStringLiteral("10.0.0.1");
    return info;
}

class ConfigureTabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(900, 700);
        window.show();
    }

    // The tab becomes the central widget and belongs to the window. In the loops below each call
    // replaces the tab of the case before, so pointers to its fields must be fetched anew.
    IxorConfigureTab* build(ScriptedIxorConnection& connection)
    {
        auto* tab = new IxorConfigureTab(&connection, &window);
        window.setCentralWidget(tab);
        return tab;
    }

    // Replaces the contents by key events, so the validator sees one character at a time and
    // textEdited is sent, which setText() does not do. Refused characters are dropped, so the
    // field may end up with less than the text passed in.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    QMainWindow window;
};

// Looks the titles up in a fixed order. The result tells which sections are there, not how the tab
// arranges them.
QStringList sectionTitles(const IxorConfigureTab* tab)
{
    QStringList titles;
    for (const char* title : {"Network Settings", "Switcher Address", "Set Outputs"})
        if (labelWithText(tab, QString::fromLatin1(title)))
            titles << QString::fromLatin1(title);
    return titles;
}

} // namespace

TEST_F(ConfigureTabTest, SectionsAreEditableOnlyWhereProductAndConnectionAllow)
{
    // The flags networkEditable and switcherEditable say whether the edit fields are to exist. A
    // section can be listed and still be read-only, in which case a message tells where to change
    // it.
    struct Case {
        const char* what;
        unsigned short product;
        int kind;
        QStringList sections;
        QStringList messages;
        int icons; // pictures of the first message
        bool networkEditable;
        bool switcherEditable;
    };
    // The button panel has its three sections over USB, but over the network it loses "Set
    // Outputs" and shows the other two read-only. The last product has no section at all, and the
    // tab must cope with being empty.
    const Case cases[] = {
        {"switcher over the network", LP::kSwitcherA1, N, {QStringLiteral("Network Settings")},
         {QStringLiteral("Connect using USB to adjust the network settings")}, 1, false, false},
        {"switcher over USB", LP::kSwitcherA1, U, {QStringLiteral("Network Settings")}, {}, 0, true, false},
        {"panel over the network", LP::kPanel1, N,
         {QStringLiteral("Network Settings"), QStringLiteral("Switcher Address")},
         {QStringLiteral("Use the panel to adjust the network settings"),
          QStringLiteral("Use the panel to adjust the switcher address")},
         1, false, false},
        {"tally box over USB", LP::kButtonPanel, U,
         {QStringLiteral("Network Settings"), QStringLiteral("Switcher Address"), QStringLiteral("Set Outputs")}, {}, 0,
         true, true},
        {"tally box over the network", LP::kButtonPanel, N,
         {QStringLiteral("Network Settings"), QStringLiteral("Switcher Address")},
         {QStringLiteral("Connect using USB to adjust the network settings"),
          QStringLiteral("Connect using USB to adjust the switcher address")},
         1, false, false},
        {"product without options", 0x1234, U, {}, {}, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedIxorConnection connection(c.product, c.kind);
        connection.network = staticSettings();
        connection.network.staticGateway = QStringLiteral("0.0.0.0");
        IxorConfigureTab* tab = build(connection);
        EXPECT_EQ(sectionTitles(tab), c.sections);
        EXPECT_EQ(tab->sections().size(), c.sections.size());
        for (const QString& message : c.messages)
            EXPECT_NE(labelWithText(tab, message), nullptr) << message.toStdString();
        if (!c.messages.isEmpty())
            EXPECT_EQ(messageIconCount(labelWithText(tab, c.messages.front())), c.icons);
        // Editable means that the edit field was built: in a read-only section the accessor
        // returns null and not a disabled field. Code that uses these accessors has to allow for
        // null.
        EXPECT_EQ(tab->addressEdit() != nullptr, c.networkEditable);
        EXPECT_EQ(tab->switcherAddressEdit() != nullptr, c.switcherEditable);
        EXPECT_EQ(tab->tallyGroup() != nullptr, c.sections.contains(QStringLiteral("Set Outputs")));
        if (c.sections.contains(QStringLiteral("Network Settings")) && !c.networkEditable) {
            // Read-only rows of the static settings, leaving out the unset gateway.
            EXPECT_EQ(rowValue(tab, QStringLiteral("IP Address:")), QStringLiteral("192.168.1.10"));
            // The row around the label is disabled, not just the label, so the parent widget is
            // the one to ask.
            EXPECT_FALSE(labelWithText(tab, QStringLiteral("IP Address:"))->parentWidget()->isEnabled());
            EXPECT_EQ(rowValue(tab, QStringLiteral("Subnet Mask:")), QStringLiteral("255.255.255.0"));
            EXPECT_EQ(labelWithText(tab, QStringLiteral("Gateway:")), nullptr);
        }
        EXPECT_EQ(tab->settingsStatus(), SettingsPage::SettingsUnchanged);
        EXPECT_EQ(tab->changeFlags(), 0);
        // Building the tab must not count as a change. Otherwise a save right after opening would
        // write settings back that nobody touched.
        EXPECT_FALSE(tab->applyChanges());
        EXPECT_TRUE(connection.writes.isEmpty());
    }
}

TEST_F(ConfigureTabTest, DhcpShowsTheAddressesInUseAndStaticTheConfiguredOnes)
{
    ScriptedIxorConnection connection(LP::kButtonPanel, U);
    // The choice between DHCP and static has to be in place before the tab is built, as the
    // buttons are expected straight afterwards. Without them, as with the plain switcher in a
    // later test, dhcpGroup() is null.
    connection.dhcpChoice = true;
    connection.network = staticSettings();
    connection.network.dhcp = true;
    IxorConfigureTab* tab = build(connection);
    ASSERT_NE(tab->dhcpGroup(), nullptr);
    EXPECT_EQ(tab->dhcpGroup()->checkedId(), IxorConfigureTab::DhcpButton);
    EXPECT_EQ(tab->dhcpGroup()->button(IxorConfigureTab::DhcpButton)->text(), QStringLiteral("DHCP"));
    EXPECT_EQ(tab->dhcpGroup()->button(IxorConfigureTab::StaticButton)->text(), QStringLiteral("Static IP"));
    EXPECT_EQ(tab->addressEdit()->text(), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(tab->subnetMaskEdit()->text(), QStringLiteral("255.0.0.0"));
    EXPECT_EQ(tab->gatewayEdit()->text(), QStringLiteral("10.0.0.1"));
    EXPECT_FALSE(tab->addressEdit()->isEnabled());
    EXPECT_EQ(tab->changeFlags(), 0);

    // In DHCP mode a new lease is shown as it arrives.
    connection.network.currentAddress = QStringLiteral("10.0.0.8");
    // Setting the value on the scripted connection tells nobody. The signal is what makes the tab
    // read the address again.
    emit connection.currentNetworkAddressChanged();
    EXPECT_EQ(tab->addressEdit()->text(), QStringLiteral("10.0.0.8"));

    // Switching to static brings the configured addresses back and unlocks the fields. The
    // addresses themselves are unedited, so the change flagged is the switch of mode alone.
    QTest::mouseClick(tab->dhcpGroup()->button(IxorConfigureTab::StaticButton), Qt::LeftButton);
    EXPECT_EQ(tab->addressEdit()->text(), QStringLiteral("192.168.1.10"));
    EXPECT_EQ(tab->subnetMaskEdit()->text(), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(tab->gatewayEdit()->text(), QStringLiteral("192.168.1.1"));
    EXPECT_TRUE(tab->addressEdit()->isEnabled());
    EXPECT_EQ(tab->changeFlags(), IxorConfigureTab::NetworkChanged);
    EXPECT_EQ(tab->settingsStatus(), SettingsPage::SettingsChanged);

    // Not in DHCP mode: the configured addresses stay.
    connection.network.currentAddress = QStringLiteral("10.0.0.9");
    // The new lease must not overwrite the static fields, but it is not lost either: it turns up
    // in the written record and again when DHCP is chosen at the end.
    emit connection.currentNetworkAddressChanged();
    EXPECT_EQ(tab->addressEdit()->text(), QStringLiteral("192.168.1.10"));

    ASSERT_TRUE(tab->validateNetworkChanges());
    ASSERT_TRUE(tab->applyChanges());
    EXPECT_EQ(connection.writes, QStringList{QStringLiteral("network")});
    EXPECT_FALSE(connection.written.dhcp);
    EXPECT_EQ(connection.written.staticAddress, QStringLiteral("192.168.1.10"));
    EXPECT_EQ(connection.written.currentAddress, QStringLiteral("10.0.0.9"));

    QTest::mouseClick(tab->dhcpGroup()->button(IxorConfigureTab::DhcpButton), Qt::LeftButton);
    EXPECT_FALSE(tab->addressEdit()->isEnabled());
    EXPECT_EQ(tab->addressEdit()->text(), QStringLiteral("10.0.0.9"));
}

TEST_F(ConfigureTabTest, ChangedStaticSettingsAreCheckedTogetherBeforeSaving)
{
    struct Case {
        QString address;
        QString mask;
        QString gateway;
        QString reason; // empty: accepted
    };
    const Case cases[] = {
        {QStringLiteral("192.168.1.20"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.1"), QString()},
        {QStringLiteral("192.168.1.20"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.2.1"),
         QStringLiteral("The IP address 192.168.1.20 and gateway 192.168.2.1 are not in the same subnet.")},
        {QStringLiteral("192.168.1.20"), QStringLiteral("255.0.255.0"), QStringLiteral("192.168.1.1"),
         QStringLiteral("The subnet mask 255.0.255.0 is invalid, and can't be used.")},
        {QStringLiteral("192.168.1.255"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.1"),
         QStringLiteral("Please check IP address: 192.168.1.255 is a broadcast address, and can't be used.")},
        {QStringLiteral("192.168.1.0"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.1"),
         QStringLiteral("Please check IP address: 192.168.1.0 is the network address for the subnet, and can't be used.")},
        {QStringLiteral("192.168.1.1"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.1"),
         QStringLiteral("The IP and gateway are the same address, please correct one of them.")},
        {QStringLiteral("switcher.local"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.1"),
         QStringLiteral("Please check IP address: switcher.local can't be used.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString() + " " + c.mask.toStdString() + " " + c.gateway.toStdString());
        ScriptedIxorConnection connection(LP::kSwitcherA1, U);
        connection.network = staticSettings();
        IxorConfigureTab* tab = build(connection);
        ASSERT_NE(tab->addressEdit(), nullptr);
        // The connection is given no DHCP choice here, so there are no mode buttons and the fields
        // are open for editing from the start.
        EXPECT_EQ(tab->dhcpGroup(), nullptr);
        EXPECT_TRUE(tab->addressEdit()->isEnabled());
        // setText() does not send textEdited, so the signal is sent by hand for the tab to notice
        // the edit. This route also puts in values such as "switcher.local" as a whole, without
        // passing them through key by key.
        tab->addressEdit()->setText(c.address);
        emit tab->addressEdit()->textEdited(c.address);
        tab->subnetMaskEdit()->setText(c.mask);
        emit tab->subnetMaskEdit()->textEdited(c.mask);
        tab->gatewayEdit()->setText(c.gateway);
        emit tab->gatewayEdit()->textEdited(c.gateway);
        ASSERT_EQ(tab->changeFlags(), IxorConfigureTab::NetworkChanged);
        EXPECT_EQ(tab->settingsStatus(), SettingsPage::SettingsChanged);

        // The check returns true just for the case without a reason. In the others it returns
        // false and has opened one dialog, so a caller can stop the save on the result alone.
        EXPECT_EQ(tab->validateNetworkChanges(), c.reason.isEmpty());
        const auto dialogs = openDialogs<Legacy::NetworkSettingsErrorDialog>(window);
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(dialogs.isEmpty());
            // An accepted configuration opens no dialog, so there is none to read or close.
            continue;
        }
        ASSERT_EQ(dialogs.size(), 1);
        EXPECT_EQ(dialogs.front()->headingLabel()->text(), QStringLiteral("Wrong network settings."));
        EXPECT_EQ(bodyText(dialogs.front()), c.reason.toHtmlEscaped());
        QPointer<QWidget> guard = dialogs.front();
        dialogs.front()->closeButton()->click();
        // The dialog has to be gone before the next case, which counts the open dialogs of the
        // same window and expects exactly one.
        EXPECT_TRUE(waitDeleted(guard));
    }
}

// A paste or keystroke an address field refused outright leaves it showing what was read: Save is
// stopped with the field named, in place of going on as if nothing had been typed.
TEST_F(ConfigureTabTest, ARefusedPasteOrKeystrokeInAnAddressFieldIsNamedBeforeSaving)
{
    // The member pointer picks the field under test, so one loop covers the three network fields
    // and the switcher address.
    struct Case {
        const char* what;
        unsigned short product;
        SettingsLineEdit* (IxorConfigureTab::*edit)() const;
        QString pasted; // empty: a letter typed into the emptied field
        QString reason;
    };
    const Case cases[] = {
        {"an address pasted with a line break", LP::kSwitcherA1, &IxorConfigureTab::addressEdit,
         QStringLiteral("192.168.1.30\n"),
         QStringLiteral("Part of what was typed into the IP Address was refused; check the address 192.168.1.10.")},
        {"a mask pasted with CR LF", LP::kSwitcherA1, &IxorConfigureTab::subnetMaskEdit,
         QStringLiteral("255.255.0.0\r\n"),
         QStringLiteral("Part of what was typed into the Subnet Mask was refused; check the address 255.255.255.0.")},
        {"a letter in an emptied gateway", LP::kSwitcherA1, &IxorConfigureTab::gatewayEdit, QString(),
         QStringLiteral("Part of what was typed into the Gateway was refused; the field is empty.")},
        {"a switcher address pasted with a line break", LP::kButtonPanel, &IxorConfigureTab::switcherAddressEdit,
         QStringLiteral("192.168.10.241\n"),
         QStringLiteral("Part of what was typed into the Switcher Address was refused; check the address "
                        "192.168.10.240.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedIxorConnection connection(c.product, U);
        connection.network = staticSettings();
        IxorConfigureTab* tab = build(connection);
        SettingsLineEdit* edit = (tab->*c.edit)();
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // The whole text is selected, so an accepted paste would replace it. If the paste is
        // refused, the old address stays in full, and nothing in the text tells that something was
        // attempted.
        edit->selectAll();
        if (c.pasted.isEmpty()) {
            // Backspace deletes the selected address and the letter is then refused. The field
            // stays empty, which gives the second form of the message.
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClick(edit, Qt::Key_X);
            ASSERT_TRUE(edit->text().isEmpty());
        } else {
            QApplication::clipboard()->setText(c.pasted);
            edit->paste();
        }
        // The field itself remembers the refusal. That is the one trace of a refused paste, as the
        // text still equals what was read, and the check below depends on it.
        ASSERT_TRUE(edit->inputRefused());
        // The save is stopped even where the contents are unchanged, whereas an unchanged
        // configuration without a refusal passes unchecked. The switcher address goes through the
        // same check and the same dialog as the network fields.
        EXPECT_FALSE(tab->validateNetworkChanges());
        const auto dialogs = openDialogs<Legacy::NetworkSettingsErrorDialog>(window);
        ASSERT_EQ(dialogs.size(), 1);
        EXPECT_EQ(dialogs.front()->headingLabel()->text(), QStringLiteral("Wrong network settings."));
        EXPECT_EQ(bodyText(dialogs.front()), c.reason.toHtmlEscaped());
        EXPECT_TRUE(connection.writes.isEmpty());
        QPointer<QWidget> guard = dialogs.front();
        dialogs.front()->closeButton()->click();
        EXPECT_TRUE(waitDeleted(guard));
    }
}

TEST_F(ConfigureTabTest, TypedAddressesMarkTheChangeUntilTheyMatchAgainAndRefreshRereads)
{
    ScriptedIxorConnection connection(LP::kSwitcherA1, U);
    connection.network = staticSettings();
    IxorConfigureTab* tab = build(connection);
    type(tab->gatewayEdit(), QStringLiteral("192.168.1.2"));
    EXPECT_EQ(tab->changeFlags(), IxorConfigureTab::NetworkChanged);
    // Typing the original gateway again clears the flag: the comparison is with the values read,
    // so what the field held in between does not matter.
    type(tab->gatewayEdit(), QStringLiteral("192.168.1.1"));
    EXPECT_EQ(tab->changeFlags(), 0);
    EXPECT_EQ(tab->settingsStatus(), SettingsPage::SettingsUnchanged);

    type(tab->addressEdit(), QStringLiteral("192.168.1.11"));
    // The field holds the typed .11 while the connection now has .12. The refresh must show .12
    // and drop the typed address along with its flag.
    connection.network.staticAddress = QStringLiteral("192.168.1.12");
    auto* refresh = tab->findChild<FlatImageButton*>(QStringLiteral("networkRefreshButton"));
    ASSERT_NE(refresh, nullptr);
    refresh->click();
    EXPECT_EQ(tab->addressEdit()->text(), QStringLiteral("192.168.1.12"));
    EXPECT_EQ(tab->changeFlags(), 0);
    // An unchanged configuration is not checked, whatever it holds.
    EXPECT_TRUE(tab->validateNetworkChanges());
}

TEST_F(ConfigureTabTest, SwitcherAddressAndTallySourceAreWrittenInOrder)
{
    ScriptedIxorConnection connection(LP::kButtonPanel, U);
    connection.network = staticSettings();
    // The buttons are numbered from 4 in steps of eight inputs, so source 16 selects button 4 + 16
    // / 8 = 6, which covers inputs 17 to 24.
    connection.tally = 16;
    IxorConfigureTab* tab = build(connection);
    ASSERT_NE(tab->tallyGroup(), nullptr);
    EXPECT_EQ(tab->tallyGroup()->checkedId(), 6);
    EXPECT_EQ(tab->tallyGroup()->checkedButton()->text(), QStringLiteral("Switcher Inputs 17-24"));
    EXPECT_EQ(tab->switcherAddressEdit()->text(), QStringLiteral("192.168.10.240"));

    type(tab->switcherAddressEdit(), QStringLiteral("192.168.10.241"));
    EXPECT_EQ(tab->changeFlags(), IxorConfigureTab::SwitcherAddressChanged);
    QTest::mouseClick(tab->tallyGroup()->button(4), Qt::LeftButton);
    // The flags are bits that add up. Choosing a tally source must not erase the pending change of
    // the switcher address, as applyChanges() goes by both.
    EXPECT_EQ(tab->changeFlags(), IxorConfigureTab::SwitcherAddressChanged | IxorConfigureTab::TallySourceChanged);
    type(tab->addressEdit(), QStringLiteral("192.168.1.30"));
    EXPECT_EQ(tab->settingsStatus(), SettingsPage::SettingsChanged);

    ASSERT_TRUE(tab->validateNetworkChanges());
    ASSERT_TRUE(tab->applyChanges());
    // The log fixes the order: switcher address, then tally source, then network. Button 4 stands
    // for source 0, hence "tally:0". A change to this order also changes what has been written
    // already when a later write fails.
    EXPECT_EQ(connection.writes, (QStringList{QStringLiteral("switcher:192.168.10.241"), QStringLiteral("tally:0"),
                                              QStringLiteral("network")}));
    EXPECT_EQ(connection.written.staticAddress, QStringLiteral("192.168.1.30"));

    // A failing write stops the later ones.
    connection.writes.clear();
    // The three changes are still pending after the save above, so this call starts over with the
    // same writes. The failed attempt is logged too, and the log ends there: tally and network
    // must not follow.
    connection.switcherWriteFails = true;
    EXPECT_FALSE(tab->applyChanges());
    EXPECT_EQ(connection.writes, QStringList{QStringLiteral("switcher:192.168.10.241")});
}

TEST_F(ConfigureTabTest, TallyRowsMapToSourcesAndUnknownSourcesSelectNothing)
{
    // Buttons 4 to 8 stand for sources 0 to 32 in steps of 8. Button 9 is past the last row and
    // gives 0, the same as button 4, so a result of 0 does not prove that the id was valid.
    const int sources[] = {0, 8, 16, 24, 32};
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(IxorConfigureTab::tallySourceOfButton(4 + row), sources[row]);
    EXPECT_EQ(IxorConfigureTab::tallySourceOfButton(9), 0);

    ScriptedIxorConnection connection(LP::kButtonPanel, U);
    // Source 5 is no multiple of 8 and matches no row. Nothing is then selected, for which
    // QButtonGroup reports -1, and no nearby row is guessed.
    connection.tally = 5;
    IxorConfigureTab* tab = build(connection);
    EXPECT_EQ(tab->tallyGroup()->checkedId(), -1);
    // Choosing a row still works from the state without a selection: button 8 gives source 8 × (8
    // - 4) = 32.
    QTest::mouseClick(tab->tallyGroup()->button(8), Qt::LeftButton);
    ASSERT_TRUE(tab->applyChanges());
    EXPECT_EQ(connection.writes, QStringList{QStringLiteral("tally:32")});

    // The refresh button reads the source again and drops the choice.
    connection.tally = 8;
    // The connection now reports 8, so the refresh moves the selection from button 8 to 4 + 8 / 8
    // = 5 and clears the flag.
    tab->findChild<FlatImageButton*>(QStringLiteral("tallyRefreshButton"))->click();
    EXPECT_EQ(tab->tallyGroup()->checkedId(), 5);
    EXPECT_EQ(tab->changeFlags(), 0);
}

TEST_F(ConfigureTabTest, SwitcherAddressMustBeADottedQuad)
{
    ScriptedIxorConnection connection(LP::kButtonPanel, U);
    IxorConfigureTab* tab = build(connection);
    // The letters are refused as they are typed, so the host name cannot end up in the field
    // through the keyboard.
    type(tab->switcherAddressEdit(), QStringLiteral("switcher.local"));
    EXPECT_NE(tab->switcherAddressEdit()->text(), QStringLiteral("switcher.local"));
    // An unfinished address has to be allowed while typing. It is flagged as a change, but the
    // status is invalid and not merely changed until all four parts are there.
    type(tab->switcherAddressEdit(), QStringLiteral("192.168"));
    EXPECT_EQ(tab->changeFlags(), IxorConfigureTab::SwitcherAddressChanged);
    EXPECT_EQ(tab->settingsStatus(), SettingsPage::SettingsInvalid);
    type(tab->switcherAddressEdit(), QStringLiteral("192.168.0.2"));
    EXPECT_EQ(tab->settingsStatus(), SettingsPage::SettingsChanged);
}
