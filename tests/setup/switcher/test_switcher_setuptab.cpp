// The switcher's Setup tab and page over a scripted connected device: rows by model group and
// connection, DHCP and static addresses, the brightness slider, device reports, the Save order
// with its checks and the language confirmation, Cancel; the five dialogs and the
// documentation tab's opener.
#include "CardButtons.h"
#include "IpSettingsValidator.h"
#include "IxorKavoDialogs.h"
#include "IxorKavoDocumentationTab.h"
#include "IxorKavoSettingsTab.h"
#include "KavoProductCard.h"
#include "KavoSettingsSlider.h"
#include "ScriptedKavoDevice.h"
#include "SettingsPage.h"
#include "Waits.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTest>

using testsupport::waitUntil;
using Triple = IxorKavoConnectedDevice::NetworkAddressTriple;

namespace {

// The body text as typed: the dialog binds its last two words with a no-break space.
QString body(const CommonDialog* dialog)
{
    return dialog->bodyLabel()->text().replace(QChar(0x00A0), QLatin1Char(' '));
}

// Collects the visible dialogs of a type, derived types included, from the whole application and
// not just from one window. A dialog left open by an earlier round would be counted too, so the
// loops below close theirs before the next round. Closed dialogs still waiting for deletion are
// skipped by the visibility check.
template <typename T>
std::vector<T*> openDialogs()
{
    std::vector<T*> out;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* d = qobject_cast<T*>(w))
            if (d->isVisible())
                out.push_back(d);
    return out;
}

// There are two ways to set up a case. makeTab and customise build a bare tab, on which a test
// calls applyChanges and revertChanges itself. openPage builds a whole product card and fills page
// and setup, so that Save and Cancel run as they do for the operator. In both, the scripted device
// records the setters it receives as text in calls, and the tests compare that list, order
// included.
class SetupTab : public testing::Test {
protected:
    void SetUp() override
    {
        window.resize(900, 700);
        window.show();
    }
    void TearDown() override
    {
        // A test may delete tab or card itself. The plain pointer tab must then be set to null or
        // to a new tab before this point, while card clears itself.
        delete tab;
        delete card;
        // Error and confirmation dialogs are windows of their own and may outlive the card.
        // deleteLater only queues their removal, so events are given time to run afterwards, and
        // the next test then starts without leftovers.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CommonDialog*>(w))
                w->deleteLater();
        testsupport::settle(10);
    }

    // Builds a tab over a device with its scripted defaults. A test that needs other values makes
    // the device itself, changes it and calls customise, because the tab reads the device while it
    // is being built.
    IxorKavoSettingsTab* makeTab(uint16_t product, ConnectionType type)
    {
        device = ScriptedKavoDevice::make(product, type);
        return customise();
    }
    IxorKavoSettingsTab* customise()
    {
        // The previous tab is not deleted here, so a test that calls this twice deletes the first
        // one before.
        tab = new IxorKavoSettingsTab(device, nullptr);
        return tab;
    }

    // The card's settings page over the device, once it reports a connection.
    IxorKavoSettingsPage* openPage(uint16_t product, ConnectionType type, const std::function<void()>& prepare = {})
    {
        // The order matters: prepare changes the device after it is made and before the card sees
        // it, so the pages are built from the changed values. The Connected state then sets off
        // the building of the pages, which is waited for.
        device = ScriptedKavoDevice::make(product, type);
        if (prepare)
            prepare();
        card = new KavoProductCard(device, &window);
        device->setState(ConnectionState::Connected);
        // The checks in this function are EXPECT and not ASSERT, as the ASSERT macros return
        // without a value and so cannot be used in a function that returns a pointer. Tests that
        // go on to use setup can assert it themselves.
        EXPECT_TRUE(waitUntil([&] { return card->pagesBuilt(); }));
        // The page is a child of the card, so once a test deletes the card this pointer must not
        // be used until openPage has run again.
        page = card->findChild<IxorKavoSettingsPage*>();
        EXPECT_TRUE(page);
        if (page)
            setup = qobject_cast<IxorKavoSettingsTab*>(page->getTab(QStringLiteral("Setup")));
        EXPECT_TRUE(setup);
        return page;
    }

    static QString checkedText(QButtonGroup* group)
    {
        // No group and no checked button both give an empty text, so a missing row shows up as a
        // failed comparison and not as a crash.
        return group && group->checkedButton() ? group->checkedButton()->text() : QString();
    }

    QMainWindow window;
    // Both the script and the record. A test sets fields such as dhcp, brightness or priority to
    // decide what the device answers, and reads calls and closes to see what was done to it.
    // Setting a field does not announce it; a report is made by emitting the signal.
    std::shared_ptr<ScriptedKavoDevice> device;
    IxorKavoSettingsTab* tab = nullptr;
    // A QPointer, so deleting the card inside a test leaves null here and the delete in TearDown
    // then does nothing.
    QPointer<KavoProductCard> card;
    IxorKavoSettingsPage* page = nullptr;
    IxorKavoSettingsTab* setup = nullptr;
};

// Apart from labelReadOnly, which is a state of a control that is present in all cases, the flags
// say whether a row exists at all. A row that is not built has a null accessor.
struct RowCase {
    const char* name;
    uint16_t product;
    ConnectionType type;
    bool labelReadOnly;
    QStringList messages;
    bool language;
    bool protocol;
    bool addressEdits;
    bool dns;
    bool currentIp;
    bool priority;
    bool panel;
};

} // namespace

TEST_F(SetupTab, RowsFollowTheModelGroupAndTheConnection)
{
    const QString usbName = QStringLiteral("Connect using USB to adjust the switcher name");
    const QString usbNetwork = QStringLiteral("Connect using USB to adjust the network settings");
    const QString panelNetwork = QStringLiteral("Use the panel to adjust the network settings");
    // The same product appears with different rows by connection. 0x5105 over Ethernet shows the
    // current address read-only and two messages asking for USB, while over USB it has the
    // protocol choice, address edits and DNS fields instead. A panel keeps its network message
    // over USB too, since its addresses are set on the panel itself.
    const RowCase cases[] = {
        {"studio network", 0x5101, ConnectionType::Ethernet, true, {usbName, usbNetwork}, true, false, false, false, true, false, false},
        {"studio usb", 0x5101, ConnectionType::USB, false, {}, true, false, true, false, false, false, false},
        {"mini network", 0x5102, ConnectionType::Ethernet, true, {usbName, usbNetwork}, false, false, false, false, true, false, true},
        {"mini usb", 0x5102, ConnectionType::USB, false, {}, false, false, true, false, false, false, true},
        {"extreme network", 0x5105, ConnectionType::Ethernet, true, {usbName, usbNetwork}, false, false, false, false, true, true, true},
        {"extreme usb", 0x5105, ConnectionType::USB, false, {}, false, true, true, true, false, true, true},
        {"constellation network", 0x510A, ConnectionType::Ethernet, true, {usbName, usbNetwork}, true, false, false, false, true, false, false},
        {"panel network", 0x5201, ConnectionType::Ethernet, true,
         {QStringLiteral("Connect using USB to adjust the panel name"), panelNetwork}, true, false, false, false, true, false, false},
        {"panel usb", 0x5201, ConnectionType::USB, false, {panelNetwork}, true, false, false, false, false, false, false},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        makeTab(c.product, c.type);
        ASSERT_TRUE(tab->labelEdit());
        EXPECT_EQ(tab->labelEdit()->text(), "Desk A");
        EXPECT_EQ(tab->labelEdit()->isReadOnly(), c.labelReadOnly);
        EXPECT_FALSE(tab->labelEdit()->isStatusIconEnabled());
        // The lists are compared whole, so a message too many or in another order also fails.
        EXPECT_EQ(tab->adjustmentMessages(), c.messages);
        EXPECT_EQ(tab->languageCombo() != nullptr, c.language);
        EXPECT_TRUE(tab->firmwareRow());
        EXPECT_EQ(tab->protocolButtons() != nullptr, c.protocol);
        EXPECT_EQ(tab->ipEdit() != nullptr, c.addressEdits);
        EXPECT_EQ(tab->gatewayEdit() != nullptr, c.addressEdits);
        EXPECT_EQ(tab->primaryDnsEdit() != nullptr, c.dns);
        EXPECT_EQ(tab->currentIpEdit() != nullptr, c.currentIp);
        EXPECT_EQ(tab->priorityButtons() != nullptr, c.priority);
        EXPECT_EQ(tab->brightnessSlider() != nullptr, c.panel);
        EXPECT_EQ(tab->switchingModeButtons() != nullptr, c.panel);
        if (c.currentIp) {
            EXPECT_TRUE(tab->currentIpEdit()->isReadOnly());
            EXPECT_EQ(tab->currentIpEdit()->text(), "192.168.1.20");
        }
        // The DNS addresses are shown for information: the field carries the device's value but
        // cannot be edited.
        if (c.dns) {
            EXPECT_FALSE(tab->primaryDnsEdit()->isEnabled());
            EXPECT_EQ(tab->primaryDnsEdit()->text(), "8.8.8.8");
            EXPECT_EQ(tab->secondaryDnsEdit()->text(), "1.1.1.1");
        }
        if (c.language) {
            ASSERT_EQ(tab->languageCombo()->count(), 3);
            EXPECT_EQ(tab->languageCombo()->itemText(0), "English");
            EXPECT_EQ(tab->languageCombo()->itemText(1), "Deutsch");
            EXPECT_EQ(tab->languageCombo()->itemData(2).toInt(), 2);
        }
        // The texts follow from the scripted defaults: the device drops the DVE with the
        // transition and keeps the chroma on, so the two drop rows start on opposite choices and a
        // swap between them would be noticed.
        if (c.panel) {
            EXPECT_EQ(checkedText(tab->switchingModeButtons()), "Program Preview");
            EXPECT_EQ(checkedText(tab->dropDveButtons()), "Drop with transition");
            EXPECT_EQ(checkedText(tab->dropChromaButtons()), "Stay on with transition");
            EXPECT_EQ(tab->brightnessSlider()->minimum(), 1);
            EXPECT_EQ(tab->brightnessSlider()->maximum(), 100);
            EXPECT_EQ(tab->brightnessSlider()->realValue(), 40);
        }
        if (c.priority) {
            for (QAbstractButton* b : tab->priorityButtons()->buttons())
                EXPECT_TRUE(b->isEnabled()) << "the device reported a priority";
            EXPECT_EQ(checkedText(tab->priorityButtons()), "Ethernet");
        }
        // Filling the controls while the tab is built must not be taken for an edit. Any setter
        // called here would write the device's own values back to it just by opening the tab.
        EXPECT_TRUE(device->calls.isEmpty()) << device->calls.join(", ").toStdString();
        delete tab;
        // Without this TearDown would delete the last tab a second time.
        tab = nullptr;
    }
}

TEST_F(SetupTab, LanguageIsLockedWhileARestartingModelHasAnUpdate)
{
    // Of the masks in the product table, 11 is 8 + 2 + 1 and holds bit 8, while 3 is 2 + 1 and
    // does not. The second half of the test shows that a waiting update alone does not lock the
    // language.
    device = ScriptedKavoDevice::make(0x5101, ConnectionType::USB); // language mask with bit 8
    device->updateAvailable = true;
    customise();
    EXPECT_FALSE(tab->languageCombo()->isEnabled());
    delete tab;
    device = ScriptedKavoDevice::make(0x510A, ConnectionType::USB); // no bit 8
    device->updateAvailable = true;
    customise();
    EXPECT_TRUE(tab->languageCombo()->isEnabled());
}

TEST_F(SetupTab, ConnectionPriorityStaysDisabledUntilReported)
{
    device = ScriptedKavoDevice::make(0x5105, ConnectionType::Ethernet);
    // With no value at all, as opposed to a value of 0, the row is built but cannot be used, since
    // there is no known choice to show or to compare an edit with.
    device->priority.reset();
    customise();
    for (QAbstractButton* b : tab->priorityButtons()->buttons())
        EXPECT_FALSE(b->isEnabled());
    // The first report both unlocks the buttons and checks the one with that number, here 1 for
    // Mobile. Checking it must not send the priority back.
    emit device->networkInterfacePriorityChanged(1);
    for (QAbstractButton* b : tab->priorityButtons()->buttons())
        EXPECT_TRUE(b->isEnabled());
    EXPECT_EQ(checkedText(tab->priorityButtons()), "Mobile");
    EXPECT_TRUE(device->calls.isEmpty());
}

TEST_F(SetupTab, DhcpAndStaticAddresses)
{
    device = ScriptedKavoDevice::make(0x5105, ConnectionType::USB);
    // Set before the tab is built, so it starts in DHCP with read-only addresses.
    device->dhcp = true;
    customise();
    EXPECT_EQ(checkedText(tab->protocolButtons()), "DHCP");
    EXPECT_TRUE(tab->ipEdit()->isReadOnly());
    EXPECT_EQ(tab->ipEdit()->text(), "192.168.1.20") << "DHCP shows the current address";
    EXPECT_FALSE(tab->ipEdit()->isStatusIconEnabled());

    // Choosing Static IP applies at once; Cancel afterwards does not call it again.
    tab->protocolButtons()->button(1)->click();
    // Button 1 is Static IP and button 0 is DHCP. The scripted device records the call but its
    // dhcp field stays true, and the later steps depend on that.
    EXPECT_EQ(device->calls, QStringList{"setDhcpEnabled 0"});
    EXPECT_FALSE(tab->ipEdit()->isReadOnly());
    tab->ipEdit()->setText(QStringLiteral("192.168.1.31"));
    EXPECT_TRUE(tab->ipEdit()->isStatusIconEnabled());
    tab->revertChanges();
    // The list still has its single entry, so revertChanges neither repeated the choice nor undid
    // it.
    EXPECT_EQ(device->calls, QStringList{"setDhcpEnabled 0"});

    // The device still reports DHCP: Save sends no static triple even though the edits differ.
    device->calls.clear();
    tab->ipEdit()->setText(QStringLiteral("10.0.0.9"));
    tab->applyChanges();
    EXPECT_TRUE(device->calls.isEmpty()) << device->calls.join(", ").toStdString();

    // Reported static settings: the static triple, editable.
    emit device->networkSettingsChanged(false, device->current, device->staticAddress);
    EXPECT_EQ(checkedText(tab->protocolButtons()), "Static IP");
    EXPECT_FALSE(tab->ipEdit()->isReadOnly());
    EXPECT_EQ(tab->ipEdit()->text(), "192.168.1.30");
    EXPECT_TRUE(device->calls.isEmpty());
}

TEST_F(SetupTab, BrightnessSliderSendsAtOnceAndCancelRestoresIt)
{
    makeTab(0x5105, ConnectionType::Ethernet);
    tab->brightnessSlider()->setRealValue(70);
    EXPECT_EQ(device->calls, QStringList{"setButtonLedBacklightLevel 70"});
    // The device takes the new level and reports it, so 70 is now its own value. Cancel must still
    // go back to 40, which means that the level from when the tab was built is kept apart from
    // later reports.
    device->brightness = 70;
    emit device->buttonLedBacklightLevelChanged(70);
    device->calls.clear();
    tab->revertChanges();
    EXPECT_EQ(device->calls, QStringList{"setButtonLedBacklightLevel 40"});
}

// The device has not reported the level the slider sent when Cancel comes: the level at build
// goes back all the same; a level the device reports meanwhile is shown, not sent back.
TEST_F(SetupTab, BrightnessCancelBeforeTheDeviceReportsStillRestoresIt)
{
    makeTab(0x5105, ConnectionType::Ethernet);
    tab->brightnessSlider()->setRealValue(70);
    // The late report moves the slider back to 40 without a call. The slider then already shows
    // the level to restore, so comparing it with 40 would send nothing and leave the device at 70.
    // Cancel has to send 40 because a level went out.
    emit device->buttonLedBacklightLevelChanged(40); // an older report
    EXPECT_EQ(tab->brightnessSlider()->realValue(), 40);
    EXPECT_EQ(device->calls, QStringList{"setButtonLedBacklightLevel 70"});
    device->calls.clear();
    tab->revertChanges();
    EXPECT_EQ(device->calls, QStringList{"setButtonLedBacklightLevel 40"});
    EXPECT_EQ(tab->brightnessSlider()->realValue(), 40);
}

TEST_F(SetupTab, DeviceReportsUpdateTheControlsAndSendNothing)
{
    device = ScriptedKavoDevice::make(0x5105, ConnectionType::USB);
    customise();
    // The field and the signal are changed together throughout, so the tab sees the same value
    // whether it reads the device or the argument.
    device->name = QStringLiteral("Desk B");
    emit device->deviceNameChanged(QStringLiteral("Desk B"));
    device->mode = 0;
    emit device->switchingModeChanged(0);
    device->dropDve = false;
    emit device->dropDveChanged(false);
    device->dropChroma = true;
    emit device->dropChromaChanged(true);
    device->brightness = 85;
    emit device->buttonLedBacklightLevelChanged(85);
    emit device->networkDnsChanged(QHostAddress(QStringLiteral("9.9.9.9")).toIPv4Address(), 0);
    device->priority = 1;
    emit device->networkInterfacePriorityChanged(1);
    emit device->recordAndStreamChanged(true, true);

    EXPECT_EQ(tab->labelEdit()->text(), "Desk B");
    EXPECT_EQ(checkedText(tab->switchingModeButtons()), "Cut Bus");
    EXPECT_EQ(checkedText(tab->dropDveButtons()), "Stay on with transition");
    EXPECT_EQ(checkedText(tab->dropChromaButtons()), "Drop with transition");
    EXPECT_EQ(tab->brightnessSlider()->realValue(), 85);
    EXPECT_EQ(tab->primaryDnsEdit()->text(), "9.9.9.9");
    EXPECT_EQ(tab->secondaryDnsEdit()->text(), "0.0.0.0");
    EXPECT_EQ(checkedText(tab->priorityButtons()), "Mobile");
    // Setting a control from a report can raise the same change signals as an operator's click. An
    // empty list shows that those are not sent back, which could otherwise make the device and the
    // tab answer each other.
    EXPECT_TRUE(device->calls.isEmpty()) << device->calls.join(", ").toStdString();

    // A language index beyond the list is not followed.
    delete tab;
    device = ScriptedKavoDevice::make(0x5101, ConnectionType::USB);
    customise();
    emit device->languageChanged(2);
    EXPECT_EQ(tab->languageCombo()->currentIndex(), 2);
    // The device has three languages, so 7 selects nothing and the choice made by the report
    // before stays at 2.
    emit device->languageChanged(7);
    EXPECT_EQ(tab->languageCombo()->currentIndex(), 2);
    EXPECT_TRUE(device->calls.isEmpty());
}

// The device's name reported while the label is typed in leaves what is typed; typed back to what
// it showed, the end of the edit shows the reported name. Not typed in, a report is shown at once.
TEST_F(SetupTab, ANameReportedWhileTheLabelIsTypedInLeavesTheTypedText)
{
    openPage(0x5105, ConnectionType::USB);
    ASSERT_TRUE(setup);
    // A line edit has focus only in an active window, and the rule tested here depends on focus,
    // so activation is awaited before anything is typed.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QLineEdit* label = setup->labelEdit();
    const QString shown = label->text();
    label->setFocus();
    ASSERT_TRUE(waitUntil([&] { return label->hasFocus(); }));
    label->selectAll();
    // Key events are used in place of setText so that the text counts as typed by the operator.
    QTest::keyClicks(label, QStringLiteral("Desk Typed"));
    device->name = QStringLiteral("Desk Other");
    emit device->deviceNameChanged(device->name);
    EXPECT_EQ(label->text(), "Desk Typed") << "the typing stays";
    label->selectAll();
    QTest::keyClicks(label, shown);
    // The text is back to what it was, so nothing is left to protect when the edit ends. The
    // report held back during typing can then be shown: "Desk Other" and not the old name.
    label->clearFocus(); // the operator moves on
    ASSERT_FALSE(label->hasFocus());
    EXPECT_EQ(label->text(), "Desk Other") << "the device's name once the edit ends unchanged";
    device->name = QStringLiteral("Desk Third");
    emit device->deviceNameChanged(device->name);
    EXPECT_EQ(label->text(), "Desk Third");
    EXPECT_TRUE(device->calls.isEmpty()) << device->calls.join(", ").toStdString();
}

TEST_F(SetupTab, SaveSendsInOrderAfterTheChecksAndCloses)
{
    openPage(0x5105, ConnectionType::USB);
    ASSERT_TRUE(setup);
    setup->ipEdit()->setText(QStringLiteral("192.168.1.40"));
    // The edits are made in another order than they are sent, so the list below shows the order of
    // Save and not the order of the clicks.
    setup->priorityButtons()->button(1)->click();
    setup->switchingModeButtons()->button(0)->click();
    setup->dropDveButtons()->button(1)->click();
    setup->dropChromaButtons()->button(0)->click();
    setup->brightnessSlider()->setRealValue(55);
    // With the device's level equal to the slider's, Save has no brightness left to send.
    // SaveGoesOnWithoutLanguagesOrAReportedPriority leaves this out and expects the level to be
    // sent again.
    device->brightness = 55; // the device took the slider's value
    // The slider's own call is dropped here, so what the list holds later comes from Save alone.
    device->calls.clear();
    // The label is still being typed when Save is pressed.
    setup->labelEdit()->setFocus();
    setup->labelEdit()->selectAll();
    // The two spaces inside the name must reach the device unchanged. The focus stays in the
    // field, so Save has to take a text whose editing has not ended.
    QTest::keyClicks(setup->labelEdit(), QStringLiteral("Desk  B"));
    EXPECT_TRUE(device->calls.isEmpty()) << "nothing before Save";

    page->onSavePressed();
    // The address goes first and the panel settings last. For the two drop settings the button
    // number is the reverse of the value: button 1 of the DVE row means stay on and sends 0,
    // button 0 of the chroma row means drop and sends 1.
    EXPECT_EQ(device->calls, (QStringList{"setStaticIpAddress 192.168.1.40 255.255.255.0 192.168.1.1",
                                          "setNetworkInterfacePriority 1", "setDeviceName Desk  B",
                                          "setSwitchingMode 0", "setDropDve 0", "setDropChroma 1"}));
    EXPECT_TRUE(openDialogs<CommonDialog>().empty());
    EXPECT_TRUE(page->isClosing());
    EXPECT_EQ(device->closes, 1);
}

// Over USB a setting is written and answered at once: one the unit does not take keeps the page
// open with its name and the edits, and the next Save sends it again.
TEST_F(SetupTab, AWriteTheUnitDoesNotTakeKeepsThePageAndItsEdits)
{
    openPage(0x5105, ConnectionType::USB);
    ASSERT_TRUE(setup);
    // The scripted device still records the call when it refuses, so the test can tell a setting
    // that was refused from one that was not sent.
    device->refuseSwitchingMode = true;
    setup->switchingModeButtons()->button(0)->click();
    page->onSavePressed();
    EXPECT_TRUE(device->calls.contains(QStringLiteral("setSwitchingMode 0")));
    EXPECT_FALSE(page->isClosing());
    EXPECT_EQ(device->closes, 0);
    EXPECT_TRUE(page->errorLabel()->isVisibleTo(page));
    EXPECT_TRUE(page->errorLabel()->text().contains(QStringLiteral("The settings were not saved.")));
    EXPECT_TRUE(page->errorLabel()->text().contains(QStringLiteral("The device did not take the change of Switching Mode.")))
        << page->errorLabel()->text().toStdString();
    EXPECT_EQ(setup->switchingModeButtons()->checkedId(), 0) << "the edit is kept";

    device->refuseSwitchingMode = false;
    // Cleared so that the call found next can only come from the second Save, which proves that
    // the refused setting still counts as an edit.
    device->calls.clear();
    page->onSavePressed();
    EXPECT_TRUE(device->calls.contains(QStringLiteral("setSwitchingMode 0")));
    EXPECT_TRUE(page->isClosing());
}

TEST_F(SetupTab, CancelSendsNothingNew)
{
    openPage(0x5105, ConnectionType::USB);
    // Only settings that wait for Save are changed here. Brightness and the DHCP choice reach the
    // device at once and have their own Cancel tests.
    setup->labelEdit()->setText(QStringLiteral("Other"));
    setup->ipEdit()->setText(QStringLiteral("192.168.1.41"));
    setup->switchingModeButtons()->button(0)->click();
    page->onCancelPressed();
    EXPECT_TRUE(device->calls.isEmpty()) << device->calls.join(", ").toStdString();
    EXPECT_EQ(setup->labelEdit()->text(), "Desk A");
    EXPECT_EQ(checkedText(setup->switchingModeButtons()), "Program Preview");
    // Cancel closes the device as Save does, and just once.
    EXPECT_EQ(device->closes, 1);
}

// The warnings the page writes on standard error while a case runs.
QStringList& warnings()
{
    // A message handler is a plain function pointer, so its lambda cannot capture anything. The
    // lines therefore go into a static list that both the handler and the test can reach.
    static QStringList lines;
    return lines;
}

// Static IP chosen (sent at once) and Cancel: the choice stays on the device, as Cancel does not
// send it back, and standard error says so; choosing DHCP again before Cancel leaves nothing to say.
TEST_F(SetupTab, CancelNamesTheDhcpChoiceItLeavesOnTheDevice)
{
    for (const bool backAgain : {false, true}) {
        SCOPED_TRACE(backAgain ? "DHCP chosen again" : "Static IP chosen");
        openPage(0x5105, ConnectionType::USB, [this] { device->dhcp = true; });
        ASSERT_TRUE(setup->protocolButtons());
        setup->protocolButtons()->button(1)->click();
        if (backAgain) {
            // The device reports the static choice; DHCP is chosen again.
            device->dhcp = false;
            emit device->networkSettingsChanged(false, device->current, device->staticAddress);
            setup->protocolButtons()->button(0)->click();
        }
        // The handler is in place only around Cancel and is taken out before the check, so
        // warnings from building the page do not count and later tests get the usual output again.
        warnings().clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings() << text; });
        page->onCancelPressed();
        qInstallMessageHandler(previous);
        const QString line = QStringLiteral(
            "KavoSettingsPage: These changes stay on the device: Cancel does not put them back: Network.");
        // The line must be there in the first round and absent in the second. The whole text is
        // matched, so it also shows that Network is the only setting named.
        EXPECT_EQ(warnings().contains(line), !backAgain) << warnings().join('\n').toStdString();
        delete card.data();
    }
}

TEST_F(SetupTab, RefusedAddressShowsTheValidatorsReasonAndKeepsThePage)
{
    struct Case {
        const char *ip, *mask, *gateway;
    };
    for (const Case& c : {Case{"192.168.1.255", "255.255.255.0", "192.168.1.1"},
                          Case{"192.168.1.40", "255.0.255.0", "192.168.1.1"},
                          Case{"192.168.1.40", "255.255.255.0", "10.0.0.1"}}) {
        SCOPED_TRACE(c.ip + std::string(" ") + c.mask + " " + c.gateway);
        openPage(0x5105, ConnectionType::USB);
        setup->ipEdit()->setText(QLatin1String(c.ip));
        setup->maskEdit()->setText(QLatin1String(c.mask));
        setup->gatewayEdit()->setText(QLatin1String(c.gateway));
        // A valid edit goes with the refused address. It must be held back too, so Save checks
        // everything before it sends anything.
        setup->labelEdit()->setText(QStringLiteral("Desk C"));
        QString reason;
        // The validator is asked directly for its reason, so the dialog is compared with the
        // validator's own words and a change of wording there does not break this test.
        ASSERT_FALSE(IpSettingsValidator::validateIpSettings(3, QLatin1String(c.ip), QLatin1String(c.mask),
                                                             QLatin1String(c.gateway), reason));
        page->onSavePressed();
        const auto dialogs = openDialogs<NetworkSettingsErrorDialog>();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0]->headingLabel()->text(), "Wrong network settings.");
        // The dialog shows rich text, so the reason appears in it escaped.
        EXPECT_EQ(body(dialogs[0]), reason.toHtmlEscaped());
        EXPECT_TRUE(device->calls.isEmpty()) << "nothing is applied: " << device->calls.join(", ").toStdString();
        EXPECT_FALSE(page->isClosing());
        EXPECT_EQ(device->closes, 0);
        QTest::mouseClick(dialogs[0]->closeButton(), Qt::LeftButton);
        // The wait keeps the dialog of this round out of the count made in the next.
        EXPECT_TRUE(waitUntil([] { return openDialogs<NetworkSettingsErrorDialog>().empty(); }));
        // Corrected, the same page saves.
        setup->ipEdit()->setText(QStringLiteral("192.168.1.40"));
        setup->maskEdit()->setText(QStringLiteral("255.255.255.0"));
        setup->gatewayEdit()->setText(QStringLiteral("192.168.1.1"));
        page->onSavePressed();
        // The label edit made before the refusal is still there and goes out after the address.
        EXPECT_EQ(device->calls,
                  (QStringList{"setStaticIpAddress 192.168.1.40 255.255.255.0 192.168.1.1", "setDeviceName Desk C"}));
        EXPECT_TRUE(page->isClosing());
        delete card;
    }
}

// A paste or keystroke an address field refused outright leaves it showing the device's address:
// Save names the field with the dialog and sends nothing, in place of closing as saved.
TEST_F(SetupTab, ARefusedPasteOrKeystrokeInAnAddressFieldIsNamedAtSave)
{
    struct Case {
        const char* what;
        // A pointer to the accessor, so one loop can drive the three address fields. It is called
        // on setup, which is a new object in each round.
        KavoSettingsLineEdit* (IxorKavoSettingsTab::*edit)() const;
        QString pasted;
        QString reason;
    };
    const Case cases[] = {
        {"a pasted address with a line break", &IxorKavoSettingsTab::ipEdit, QStringLiteral("192.168.1.40\n"),
         QStringLiteral("Part of what was typed into the IP Address was refused; check the address %1.")},
        {"a pasted mask with CR LF", &IxorKavoSettingsTab::maskEdit, QStringLiteral("255.255.0.0\r\n"),
         QStringLiteral("Part of what was typed into the Subnet Mask was refused; check the address %1.")},
        {"a letter in an emptied gateway", &IxorKavoSettingsTab::gatewayEdit, QString(),
         QStringLiteral("Part of what was typed into the Gateway was refused; the field is empty.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openPage(0x5105, ConnectionType::USB);
        KavoSettingsLineEdit* edit = (setup->*c.edit)();
        const QString shown = edit->text();
        edit->setFocus();
        edit->selectAll();
        if (c.pasted.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClick(edit, Qt::Key_X);
        } else {
            QApplication::clipboard()->setText(c.pasted);
            edit->paste();
            // The field looks the same as before the paste, so its text gives no sign that
            // something was lost. Only inputRefused tells, and that is what Save has to ask.
            ASSERT_EQ(edit->text(), shown) << "the paste is refused whole";
        }
        ASSERT_TRUE(edit->inputRefused());
        page->onSavePressed();
        const auto dialogs = openDialogs<NetworkSettingsErrorDialog>();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0]->headingLabel()->text(), "Wrong network settings.");
        // The third reason has no place for an address, and QString::arg warns when there is
        // nothing to replace.
        EXPECT_EQ(body(dialogs[0]), c.reason.contains(QLatin1String("%1")) ? c.reason.arg(edit->text()) : c.reason);
        EXPECT_TRUE(device->calls.isEmpty()) << device->calls.join(", ").toStdString();
        EXPECT_FALSE(page->isClosing());
        dialogs[0]->close();
        delete card;
        EXPECT_TRUE(waitUntil([] { return openDialogs<NetworkSettingsErrorDialog>().empty(); }));
    }
}

TEST_F(SetupTab, LabelEdgeCasesFollowTheValidator)
{
    // The limit is in bytes of UTF-8 and not in characters. This sign takes three bytes, so 21 of
    // them make 63 and pass, while one more "x" makes 64 and is refused.
    const QString longest = QString(21, QChar(0x20AC)); // 63 bytes of UTF-8
    struct Case {
        QString text;
        bool refused;
        QString sent;
        QString reason; // said below the request to check the name
    };
    // A pasted line break shows as a space: it is named, never sent; an emptied label is no
    // label the device takes.
    const QString breakReason = QStringLiteral("The Label holds a control character or a line break, which a label "
                                               "cannot hold; remove it to save the label.");
    const Case cases[] = {
        {QStringLiteral("   "), true, {}, {}},
        {QStringLiteral("Desk "), true, {}, {}},
        {QStringLiteral(" Desk"), true, {}, {}},
        {QString(), true, {}, QStringLiteral("The Label is empty; type a label to save it.")},
        {longest, false, longest, {}},
        {longest + QLatin1Char('x'), true, {}, {}},
        {QStringLiteral("<b>Desk</b>"), false, QStringLiteral("<b>Desk</b>"), {}},
        {QStringLiteral("Desk\nB"), true, {}, breakReason},
        {QStringLiteral("Desk\rB"), true, {}, breakReason},
        {QStringLiteral("Desk\tB"), true, {}, breakReason},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        openPage(0x5105, ConnectionType::USB);
        // setText puts the text in without typing, so even the one that is too long reaches the
        // check made at Save.
        setup->labelEdit()->setText(c.text);
        page->onSavePressed();
        const auto dialogs = openDialogs<DeviceNameErrorDialog>();
        EXPECT_EQ(dialogs.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            // The dialog has two forms. Without a reason the request to check the name is its only
            // text; with one, the request becomes the heading and the reason the body.
            if (c.reason.isEmpty()) {
                EXPECT_EQ(dialogs[0]->textLabel()->text(), "Please check the switcher name.");
            } else {
                EXPECT_EQ(dialogs[0]->headingLabel()->text(), "Please check the switcher name.");
                EXPECT_EQ(body(dialogs[0]), c.reason);
            }
            EXPECT_TRUE(device->calls.isEmpty());
            EXPECT_FALSE(page->isClosing());
            dialogs[0]->close();
        } else {
            // An accepted label is sent exactly as it was entered, so the markup in "<b>Desk</b>"
            // is neither escaped nor removed on its way to the device.
            EXPECT_EQ(device->calls, c.sent.isEmpty() ? QStringList() : QStringList{"setDeviceName " + c.sent});
            EXPECT_TRUE(page->isClosing());
        }
        delete card;
        testsupport::settle(5);
    }

    // Typing stops at 63 bytes.
    openPage(0x5105, ConnectionType::USB);
    setup->labelEdit()->clear();
    setup->labelEdit()->setFocus();
    // The letter takes two bytes in UTF-8, so 40 of them would need 80. After 31 the field holds
    // 62 bytes and the next would make 64, so it is refused whole and not cut in half.
    for (int i = 0; i < 40; ++i) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0xE9)));
        QApplication::sendEvent(setup->labelEdit(), &press);
    }
    EXPECT_EQ(setup->labelEdit()->text().toUtf8().size(), 62);
}

// The label the device reports, shown untouched, is no edit whatever its white space: Save neither
// refuses it nor sends it trimmed.
TEST_F(SetupTab, TheDevicesOwnLabelIsNoEditWhateverItsWhiteSpace)
{
    for (const QString& name : {QStringLiteral("Desk A "), QStringLiteral(" Desk A")}) {
        SCOPED_TRACE(name.toStdString());
        // The name is set before the page is built, so it is what the field starts from. The same
        // trailing or leading space is refused when it comes from an edit, as the test above
        // shows.
        openPage(0x5105, ConnectionType::USB, [&] { device->name = name; });
        ASSERT_EQ(setup->labelEdit()->text(), name);
        EXPECT_TRUE(setup->editedSettings().isEmpty()) << setup->editedSettings().join(", ").toStdString();
        page->onSavePressed();
        EXPECT_TRUE(openDialogs<DeviceNameErrorDialog>().empty());
        EXPECT_TRUE(device->calls.isEmpty()) << device->calls.join(", ").toStdString();
        EXPECT_TRUE(page->isClosing());
        delete card;
    }
}

TEST_F(SetupTab, RestartingLanguageChangeAsksFirst)
{
    openPage(0x5101, ConnectionType::USB);
    // A second edit beside the language shows what happens to the rest of the tab while the
    // question is open and after it is answered.
    setup->labelEdit()->setText(QStringLiteral("Desk D"));
    setup->languageCombo()->setCurrentIndex(1);
    page->onSavePressed();
    auto dialogs = openDialogs<ConfirmLanguageUpdateDialog>();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]->headingLabel()->text(), "Update Switcher Language?");
    EXPECT_EQ(body(dialogs[0]), "Updating the language will reboot your switcher.");
    EXPECT_EQ(dialogs[0]->cancelButton()->text(), "Cancel");
    EXPECT_EQ(dialogs[0]->saveButton()->text(), "Update");
    EXPECT_TRUE(device->calls.isEmpty());
    QTest::mouseClick(dialogs[0]->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(device->calls.isEmpty()) << "declined: nothing of the tab is sent";
    // Declining is an answer and not an error: the page closes, but the label edit is dropped
    // together with the language.
    EXPECT_TRUE(page->isClosing());
    EXPECT_TRUE(waitUntil([] { return openDialogs<ConfirmLanguageUpdateDialog>().empty(); }));
    delete card;

    openPage(0x5101, ConnectionType::USB);
    setup->labelEdit()->setText(QStringLiteral("Desk D"));
    setup->languageCombo()->setCurrentIndex(2);
    page->onSavePressed();
    dialogs = openDialogs<ConfirmLanguageUpdateDialog>();
    ASSERT_EQ(dialogs.size(), 1u);
    QTest::mouseClick(dialogs[0]->saveButton(), Qt::LeftButton);
    // The language comes last because changing it restarts the switcher, and the name has to be
    // written before that.
    EXPECT_EQ(device->calls, (QStringList{"setDeviceName Desk D", "setCurrentLanguageIndex 2"}));
    delete card;

    // Without bit 8 nothing is asked.
    openPage(0x510A, ConnectionType::USB);
    setup->languageCombo()->setCurrentIndex(1);
    page->onSavePressed();
    EXPECT_TRUE(openDialogs<ConfirmLanguageUpdateDialog>().empty());
    EXPECT_EQ(device->calls, QStringList{"setCurrentLanguageIndex 1"});
}

TEST_F(SetupTab, SaveGoesOnWithoutLanguagesOrAReportedPriority)
{
    // The language row still exists for this model, but it is empty and has no current entry. Save
    // must not take that for a choice and send an index.
    openPage(0x5101, ConnectionType::USB, [this] { device->languages.clear(); });
    EXPECT_EQ(setup->languageCombo()->count(), 0);
    setup->labelEdit()->setText(QStringLiteral("Desk E"));
    page->onSavePressed();
    EXPECT_EQ(device->calls, QStringList{"setDeviceName Desk E"});
    EXPECT_TRUE(page->isClosing());
    delete card;

    // Without a reported priority there is nothing to compare with, so the expected list has no
    // call for it while the other edits go through.
    openPage(0x5105, ConnectionType::USB, [this] { device->priority.reset(); });
    setup->labelEdit()->setText(QStringLiteral("Desk F"));
    // The slider sends 60 at once and that call is cleared, but the device's brightness field is
    // left as it was. Save finds the two different and sends 60 again, after the other settings.
    setup->brightnessSlider()->setRealValue(60);
    device->calls.clear();
    setup->switchingModeButtons()->button(0)->click();
    page->onSavePressed();
    EXPECT_EQ(device->calls, (QStringList{"setDeviceName Desk F", "setSwitchingMode 0", "setButtonLedBacklightLevel 60"}));
}

TEST(SwitcherDialogs, TextsButtonsAndEscapedNames)
{
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    // This dialog deletes itself when closed, as checked below, so it lives on the heap. It is
    // never closed here and is deleted by hand at the end. The name holds markup to show that it
    // is escaped in the body.
    auto* launch = new LaunchControlAppDialog(&window, QStringLiteral("<i>switcher</i>"));
    // One dialog is taken through its states in turn, so each step also shows that the texts and
    // buttons of the state before are replaced.
    launch->setStatus(LaunchControlAppDialog::Launching);
    EXPECT_EQ(launch->titleLabel()->text(), "Launching IXOR Software Control");
    EXPECT_EQ(launch->textLabel()->text(), "Connecting...");
    EXPECT_FALSE(launch->busyButton()->isHidden());
    launch->setStatus(LaunchControlAppDialog::UpdateAvailable);
    EXPECT_EQ(launch->titleLabel()->text(), "Software Update");
    EXPECT_TRUE(launch->busyButton()->isHidden());
    EXPECT_EQ(launch->headingLabel()->text(), "Update Available!");
    EXPECT_TRUE(body(launch).contains("&lt;i&gt;switcher&lt;/i&gt;"));
    EXPECT_EQ(launch->cancelButton()->text(), "Open App");
    EXPECT_EQ(launch->saveButton()->text(), "Update");
    launch->setStatus(LaunchControlAppDialog::UpdateAvailableWhileBusy);
    EXPECT_TRUE(body(launch).contains("Make sure streaming and recording is stopped"));
    launch->setStatus(LaunchControlAppDialog::ControlAppNotFound);
    EXPECT_EQ(launch->titleLabel()->text(), "Warning");
    EXPECT_EQ(launch->headingLabel()->text(), "Unable to launch the IXOR Software Control.");
    EXPECT_EQ(body(launch), "Please make sure your software is properly installed.");
    EXPECT_EQ(launch->closeButton()->text(), "Close");
    launch->setStatus(LaunchControlAppDialog::ConnectionFailed);
    EXPECT_EQ(launch->headingLabel()->text(), "Unable to launch IXOR Software Control.");
    // An unknown status sets only the title. The heading is still the one from ConnectionFailed,
    // so the order of these two steps matters.
    launch->setStatus(17);
    EXPECT_EQ(launch->titleLabel()->text(), "Warning");
    EXPECT_EQ(launch->headingLabel()->text(), "Unable to launch IXOR Software Control.") << "only the title changes";
    EXPECT_TRUE(launch->testAttribute(Qt::WA_DeleteOnClose));

    DeviceNameErrorDialog name(&window, QStringLiteral("panel"));
    EXPECT_EQ(name.titleLabel()->text(), "Error");
    EXPECT_EQ(name.textLabel()->text(), "Please check the panel name.");
    DeviceNameErrorDialog marked(&window, QStringLiteral("<b>x</b>"));
    EXPECT_EQ(marked.textLabel()->text(), "Please check the &lt;b&gt;x&lt;/b&gt; name.");

    // The flag chooses the wording for where the question comes from. With true the other button
    // reads "Continue", as the operator can go on without updating; with false it reads "Cancel".
    ConfirmRecordAndStreamFirmwareUpdateDialog fromOpen(&window, true);
    EXPECT_EQ(fromOpen.titleLabel()->text(), "Software Update");
    EXPECT_EQ(fromOpen.headingLabel()->text(), "Update Available!");
    EXPECT_EQ(fromOpen.cancelButton()->text(), "Continue");
    EXPECT_EQ(fromOpen.saveButton()->text(), "Update");
    ConfirmRecordAndStreamFirmwareUpdateDialog fromCard(&window, false);
    EXPECT_EQ(fromCard.headingLabel()->text(), "Do you want to update the software?");
    EXPECT_EQ(body(&fromCard), "Make sure streaming and recording is stopped before updating!");
    EXPECT_EQ(fromCard.cancelButton()->text(), "Cancel");

    ConfirmLanguageUpdateDialog language(&window, QStringLiteral("<Panel>"), QStringLiteral("<panel>"));
    EXPECT_EQ(language.headingLabel()->text(), "Update &lt;Panel&gt; Language?");

    NetworkSettingsErrorDialog network(&window);
    network.setMessage(QStringLiteral("Gateway <outside>"));
    EXPECT_EQ(body(&network), "Gateway &lt;outside&gt;");
    delete launch;
}

TEST(SwitcherDocumentation, OpensEachDocumentFromTheRightPlace)
{
    QMainWindow window;
    window.show();
    // These stand in for the two places searched. The first is tried before the second, which the
    // steps below show one at a time.
    QTemporaryDir beside, installed;
    // Creates the folders in the name as well as the file. An ASSERT in a lambda leaves only the
    // lambda, so a failure here is reported but the test runs on.
    auto put = [](const QTemporaryDir& dir, const QString& name) {
        QDir(dir.path()).mkpath(QFileInfo(name).path());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("stand-in");
    };
    put(beside, QStringLiteral("Documents/License.rtf"));
    put(installed, QStringLiteral("Documents/License.rtf"));
    std::vector<QUrl> opened;
    // Replaces the real opening of a document, so no outside program starts. It refers to the
    // local list opened, which is why it is removed again at the end.
    IxorKavoDocumentationTab::setOpenerForTesting([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    IxorKavoDocumentationTab::setFoldersForTesting(beside.path() + "/", installed.path() + "/");
    auto device = ScriptedKavoDevice::make(0x5105, ConnectionType::Ethernet);
    IxorKavoDocumentationTab tab(device, nullptr);
    EXPECT_EQ(tab.relativeName(0), "Manuals/" + IxorKavoDeviceHelper::ManualName(0x5105));

    // A press without a release is enough for these buttons. The licence is present in both
    // folders, and the one beside the program is opened.
    QTest::mousePress(tab.findChild<QAbstractButton*>(QStringLiteral("licenceButton")), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(beside.filePath("Documents/License.rtf")));

    // The manual is added after the tab was built and only to the second folder. Finding it shows
    // that files are looked up at the press and that the second folder is used when the first has
    // none.
    put(installed, "Manuals/" + IxorKavoDeviceHelper::ManualName(0x5105));
    QTest::mousePress(tab.findChild<QAbstractButton*>(QStringLiteral("manualButton")), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(installed.filePath("Manuals/" + IxorKavoDeviceHelper::ManualName(0x5105))));

    // In neither place: a message naming it, nothing opened.
    QTest::mousePress(tab.findChild<QAbstractButton*>(QStringLiteral("readmeButton")), Qt::LeftButton);
    EXPECT_EQ(opened.size(), 2u);
    // The tab has no parent, yet the message is found as a child of the main window.
    auto* missing = window.findChild<CommonDialog*>(QStringLiteral("documentMissingDialog"));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->textLabel()->text().contains("ReadMe.rtf"));
    // Both settings are static and outlive the test. Without the reset a later test could call a
    // lambda whose list no longer exists.
    IxorKavoDocumentationTab::setOpenerForTesting({});
    IxorKavoDocumentationTab::setFoldersForTesting({}, {});
}

// A paste the Button Brightness box refuses (a line break), over its value or into the emptied
// box: Save stops and says so, nothing is sent; once the box takes a value the note goes.
TEST_F(SetupTab, AValueBoxThatRefusedAPasteStopsSaveWithItsReason)
{
    struct Case {
        const char* what;
        bool emptiedFirst;
        QString pasted;
        QString reason;
    };
    // Both reasons name 40, the level the device has: neither the emptied box nor the refused 70
    // is to be taken as a new value.
    const Case cases[] = {
        {"a line break pasted into the emptied box", true, QStringLiteral("\n"),
         QStringLiteral("Part of what was typed into the Button Brightness box was refused; check the value 40.")},
        {"a number with a line break pasted over the value", false, QStringLiteral("70\n"),
         QStringLiteral("Part of what was typed into the Button Brightness box was refused; check the value 40.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openPage(0x5105, ConnectionType::USB);
        KavoSettingsSliderLineEdit* box = setup->brightnessSlider()->valueEdit();
        ASSERT_EQ(box->text(), "40");
        box->setFocus();
        box->selectAll();
        if (c.emptiedFirst) {
            QTest::keyClick(box, Qt::Key_Backspace);
            ASSERT_TRUE(box->text().isEmpty());
        }
        QApplication::clipboard()->setText(c.pasted);
        box->paste();
        // As with the address fields, the refusal is remembered by the box itself, since after the
        // second kind of paste its text alone would not show it.
        ASSERT_TRUE(box->inputRefused());
        device->calls.clear();
        page->onSavePressed();
        EXPECT_TRUE(device->calls.isEmpty()) << device->calls.join(", ").toStdString();
        EXPECT_FALSE(page->isClosing());
        EXPECT_EQ(device->closes, 0);
        EXPECT_TRUE(page->errorLabel()->isVisibleTo(page));
        EXPECT_EQ(page->errorLabel()->text(), "The settings were not saved. " + c.reason);

        box->setFocus();
        box->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("55"));
        box->paste();
        EXPECT_FALSE(box->inputRefused());
        // An accepted paste clears both the flag and the note, before Return is pressed and
        // without another Save.
        EXPECT_FALSE(page->errorLabel()->isVisibleTo(page)) << page->errorLabel()->text().toStdString();
        QTest::keyClick(box, Qt::Key_Return);
        // The list has been empty since before Save, so this is the only call of the round: the
        // refused pastes sent nothing and 55 goes out once.
        EXPECT_EQ(device->calls, QStringList{"setButtonLedBacklightLevel 55"});
        delete card;
    }
}
