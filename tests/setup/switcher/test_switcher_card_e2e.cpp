// The switcher's card end to end over the network against the simulated switcher: the card opens
// with "Setup" and "Documentation", brightness, panel and connection-priority edits are saved as
// blocks in Save order, the device reports them back, and a card opened again shows them.
#include "BlockProtocolClient.h"
#include "CardButtons.h"
#include "IxorKavoBuildId.h"
#include "IxorKavoConnectedDevice.h"
#include "IxorKavoFactories.h"
#include "IxorKavoSettingsTab.h"
#include "IxorSwitcherBlocks.h"
#include "KavoFamily.h"
#include "KavoProductCard.h"
#include "OwnLoopback.h"
#include "SimSetupDevice.h"
#include "Waits.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QMainWindow>
#include <QTest>

#include <algorithm>

#include <unistd.h>

using testsupport::waitUntil;

namespace {

class SwitcherCardE2E : public testing::Test {
protected:
    void SetUp() override
    {
        sim.enableSwitcher(0x5105, "IXOR Extreme", "Desk <b>A</b>");
        ASSERT_TRUE(testsupport::startOnOwnLoopback(sim, 79, IxorKavoBonjourConnectedDevice::kBlockProtocolPort));
        family = new KavoFamily(QStringLiteral("IxorKavo"), {QStringLiteral("_corvane._tcp")}, &window);
        manager = std::make_shared<IxorKavoLegacyBonjourConnectionManager>(
            family, IxorKavo::GetSupportedProductMap(), IxorKavo::BonjourConnectedDeviceFactory,
            IxorKavo::BonjourFirmwareUpdaterBuilder, IxorKavo::BonjourPotentialDeviceBuilder);
        window.resize(900, 700);
        window.show();
    }

    // A card over a new connection; the Setup tab once the pages are built.
    IxorKavoSettingsTab* openCard()
    {
        BonjourInfo info;
        info.name = "Desk A";
        info.hostName = QHostAddress(sim.address()).toString().toStdString();
        info.port = 9977;
        info.text = {{"product id", "5105"}, {"unique id", "5153494d000000000000000000000001"},
                     {"internal version", txtBuild}};
        device = IxorKavo::BonjourConnectedDeviceFactory(nullptr, IxorKavo::BonjourPotentialDeviceBuilder(manager, info));
        EXPECT_TRUE(device);
        if (!device)
            return nullptr;
        card = new KavoProductCard(device, &window);
        EXPECT_TRUE(waitUntil([&] { return card->pagesBuilt(); }));
        page = card->findChild<IxorKavoSettingsPage*>();
        if (!page)
            return nullptr;
        EXPECT_EQ(page->numTabs(), 2);
        EXPECT_TRUE(page->getTab(QStringLiteral("Documentation")));
        return qobject_cast<IxorKavoSettingsTab*>(page->getTab(QStringLiteral("Setup")));
    }

    // The unit as the family's visible device, for cards that connect again by themselves.
    KavoVisibleDevice* addVisible()
    {
        BonjourInfo info;
        info.name = "Desk A";
        info.hostName = QHostAddress(sim.address()).toString().toStdString();
        info.port = 9977;
        info.text = {{"product id", "5105"}, {"unique id", "5153494d000000000000000000000001"},
                     {"internal version", txtBuild}};
        EXPECT_TRUE(manager->onBonjourDeviceAdded(info));
        return family->devices().empty() ? nullptr : family->devices().front().get();
    }

    // Blocks with keys the device received on connections after the one that first sent a block
    // of that name.
    std::vector<std::string> changesAfterConnectionOf(const std::string& first) const
    {
        int connection = 0;
        std::vector<std::string> names;
        for (const auto& e : sim.transcript()) {
            if (e.direction != SetupSim::TranscriptEntry::Received || e.block.keyValues().empty())
                continue;
            if (!connection && e.block.name() == first)
                connection = e.connection;
            else if (connection && e.connection > connection)
                names.push_back(e.block.name());
        }
        return names;
    }

    std::string txtBuild = "1a2b3c05";
    QMainWindow window;
    KavoFamily* family = nullptr;
    std::shared_ptr<IxorKavoLegacyBonjourConnectionManager> manager;
    SetupSim::SimSetupDevice sim{"1.0"};
    std::shared_ptr<ConnectedDevice> device;
    QPointer<KavoProductCard> card;
    IxorKavoSettingsPage* page = nullptr;
};

} // namespace

TEST_F(SwitcherCardE2E, SavedSettingsReachTheDeviceInOrderAndShowWhenReopened)
{
    IxorKavoSettingsTab* tab = openCard();
    ASSERT_TRUE(tab);
    auto* kavo = static_cast<IxorKavoConnectedDevice*>(device.get());
    ASSERT_TRUE(waitUntil([&] { return kavo->getNetworkInterfacePriority().has_value(); }));
    EXPECT_EQ(tab->labelEdit()->text(), "Desk <b>A</b>") << "shown as typed";
    EXPECT_TRUE(tab->labelEdit()->isReadOnly()) << "the label changes over USB only";
    ASSERT_TRUE(tab->brightnessSlider());
    ASSERT_TRUE(tab->priorityButtons());
    const uint32_t level = kavo->getButtonLedBacklightLevel();
    const int newLevel = level == 73 ? 74 : 73;
    const int mode = int(kavo->getSwitchingMode()) == 0 ? 1 : 0;
    const int priority = *kavo->getNetworkInterfacePriority() == 0 ? 1 : 0;
    sim.clearTranscript();

    tab->switchingModeButtons()->button(mode)->click();
    tab->priorityButtons()->button(priority)->click();
    tab->brightnessSlider()->setRealValue(newLevel);
    // The slider applies at once.
    ASSERT_TRUE(waitUntil([&] { return kavo->getButtonLedBacklightLevel() == uint32_t(newLevel); }));
    sim.clearTranscript();
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return !card || page->isClosing(); }));
    std::vector<std::string> names;
    ASSERT_TRUE(waitUntil([&] {
        names.clear();
        for (const auto& b : sim.received())
            names.push_back(b.name());
        return !names.empty() && names.back() == "IXOR MINI PANEL SETTINGS";
    }));
    ASSERT_GE(names.size(), 2u);
    // Priority (the network interface blocks) before the panel block.
    EXPECT_EQ(names.front().rfind("NETWORK INTERFACE", 0), 0u) << names.front();
    EXPECT_EQ(names.back().find("NETWORK INTERFACE"), std::string::npos) << names.back();
    delete card;
    device.reset();

    // A new card reads the saved values back from the device.
    tab = openCard();
    ASSERT_TRUE(tab);
    kavo = static_cast<IxorKavoConnectedDevice*>(device.get());
    ASSERT_TRUE(waitUntil([&] { return kavo->getNetworkInterfacePriority().has_value(); }));
    EXPECT_EQ(*kavo->getNetworkInterfacePriority(), priority);
    EXPECT_EQ(tab->switchingModeButtons()->checkedId(), mode);
    EXPECT_EQ(tab->brightnessSlider()->realValue(), newLevel);
    ASSERT_TRUE(waitUntil([&] { return tab->priorityButtons()->checkedId() == priority; }));
    delete card;
}

// A device that refuses every block: the live brightness change goes back to the device's level
// and says so, Save keeps the card open naming what was not saved and keeps the edits; once the
// device takes changes again, the same Save goes through.
TEST_F(SwitcherCardE2E, RefusedChangesKeepTheCardOpenWithTheEditsAndSayWhat)
{
    IxorKavoSettingsTab* tab = openCard();
    ASSERT_TRUE(tab);
    auto* kavo = static_cast<IxorKavoConnectedDevice*>(device.get());
    ASSERT_TRUE(waitUntil([&] { return kavo->getNetworkInterfacePriority().has_value(); }));
    const uint32_t level = kavo->getButtonLedBacklightLevel();
    const bool dropDve = kavo->getDropDve();
    const int dveEdit = dropDve ? 1 : 0; // button 0 is "Drop with transition"
    sim.faults().nakEverything = true;
    sim.faults().refuseChanges = true;

    tab->brightnessSlider()->setRealValue(level == 73 ? 74 : 73);
    ASSERT_TRUE(waitUntil([&] { return !page->errorLabel()->isHidden(); }));
    EXPECT_TRUE(page->errorLabel()->text().contains("Button Brightness")) << page->errorLabel()->text().toStdString();
    ASSERT_TRUE(waitUntil([&] { return tab->brightnessSlider()->realValue() == level; }));
    EXPECT_EQ(kavo->getButtonLedBacklightLevel(), level);

    tab->dropDveButtons()->button(dveEdit)->click();
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return !page->isAwaitingAnswers(); }, 15000));
    EXPECT_FALSE(page->isClosing());
    ASSERT_TRUE(card);
    EXPECT_TRUE(!page->errorLabel()->isHidden());
    const QString error = page->errorLabel()->text();
    EXPECT_TRUE(error.contains("not saved") && error.contains("Picture in Picture Keyer")) << error.toStdString();
    EXPECT_EQ(tab->dropDveButtons()->checkedId(), dveEdit) << "the edit stays";
    EXPECT_EQ(kavo->getDropDve(), dropDve);

    sim.faults().nakEverything = false;
    sim.faults().refuseChanges = false;
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return page->isClosing(); }, 15000));
    EXPECT_EQ(sim.stateValue("IXOR MINI PANEL SETTINGS", "Drop Picture In Picture Key"), dveEdit == 0 ? "1" : "0");
    delete card;
}

// Two seconds per answer, inside the answer time-out: Save shows how far it got, waits for every
// answer and the device ends with every change; the device reports its disconnection once.
// The button brightness slider held with the Right key on a unit that answers in 100 ms and in
// 500 ms, each burst of moves followed by the unit's next report: the slider shows the hand's
// level after every move and every report, the unit takes the hand's levels in the hand's order
// (never one the hand had left), and once the hand lets go the unit ends on its level with at most
// the block on its way and the newest behind it still to come.
TEST_F(SwitcherCardE2E, TheBrightnessSliderHeldOnASlowUnitFollowsTheHand)
{
    IxorKavoSettingsTab* tab = openCard();
    ASSERT_TRUE(tab && tab->brightnessSlider());
    auto* kavo = static_cast<IxorKavoConnectedDevice*>(device.get());
    KavoSettingsSliderWithEditableValue* brightness = tab->brightnessSlider();
    QApplication::setActiveWindow(&window);
    brightness->slider()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitUntil([&] { return brightness->slider()->hasFocus(); }));
    auto levels = [&] {
        std::vector<int> taken;
        for (const BlockProtocol::Block& b : sim.received())
            for (const auto& kv : b.keyValues())
                if (kv.first == "Button led backlight level")
                    taken.push_back(std::stoi(kv.second));
        return taken;
    };
    for (const int delay : {100, 500}) {
        SCOPED_TRACE(delay);
        // From the low end, so that every move of the bursts is a step up.
        brightness->setRealValue(10);
        brightness->notifyValueChanged();
        ASSERT_TRUE(waitUntil([&] { return kavo->getButtonLedBacklightLevel() == 10; }));
        sim.faults().answerDelayMs = delay;
        sim.clearTranscript();
        int hand = 10;
        for (int burst = 0; burst < 6; ++burst) {
            const uint32_t before = kavo->getButtonLedBacklightLevel();
            for (int k = 0; k < 3; ++k) {
                QTest::keyClick(brightness->slider(), Qt::Key_Right);
                ++hand;
                ASSERT_EQ(brightness->realValue(), hand) << "the slider shows the hand's move";
            }
            ASSERT_TRUE(waitUntil([&] { return kavo->getButtonLedBacklightLevel() != before; }, 10000));
            ASSERT_EQ(brightness->realValue(), hand) << "a report of an earlier move pulled the slider back";
        }
        const size_t whenLetGo = levels().size();
        ASSERT_TRUE(waitUntil([&] { return sim.stateValue("IXOR MINI PANEL SETTINGS", "Button led backlight level")
                                           == std::to_string(hand); },
                              15000))
            << sim.stateValue("IXOR MINI PANEL SETTINGS", "Button led backlight level");
        ASSERT_TRUE(waitUntil([&] { return kavo->getButtonLedBacklightLevel() == uint32_t(hand); }, 15000));
        EXPECT_EQ(brightness->realValue(), hand);
        const std::vector<int> taken = levels();
        ASSERT_FALSE(taken.empty());
        EXPECT_LE(taken.size() - whenLetGo, 2u) << "blocks still to come when the hand let go";
        EXPECT_TRUE(std::is_sorted(taken.begin(), taken.end()) && std::adjacent_find(taken.begin(), taken.end()) == taken.end())
            << "the unit's level stepped back";
        EXPECT_EQ(taken.back(), hand);
        sim.faults().answerDelayMs = 0;
    }
}

TEST_F(SwitcherCardE2E, SlowAnswersLoseNothingAndTheCardClosesOnce)
{
    IxorKavoSettingsTab* tab = openCard();
    ASSERT_TRUE(tab);
    auto* kavo = static_cast<IxorKavoConnectedDevice*>(device.get());
    ASSERT_TRUE(waitUntil([&] { return kavo->getNetworkInterfacePriority().has_value(); }));
    const int mode = int(kavo->getSwitchingMode()) == 0 ? 1 : 0;
    const int dve = kavo->getDropDve() ? 1 : 0;
    const int chroma = kavo->getDropChroma() ? 1 : 0;
    const int priority = *kavo->getNetworkInterfacePriority() == 0 ? 1 : 0;
    sim.faults().answerDelayMs = 2000;
    int disconnections = 0;
    QObject::connect(device.get(), &ConnectedDevice::disconnected, [&] { ++disconnections; });

    tab->switchingModeButtons()->button(mode)->click();
    tab->dropDveButtons()->button(dve)->click();
    tab->dropChromaButtons()->button(chroma)->click();
    tab->priorityButtons()->button(priority)->click();
    page->onSavePressed();
    ASSERT_TRUE(page->isAwaitingAnswers());
    EXPECT_TRUE(!page->progressLabel()->isHidden());
    EXPECT_TRUE(page->progressLabel()->text().contains("0 of")) << page->progressLabel()->text().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !card || page->isClosing(); }, 30000));
    EXPECT_TRUE(page->errorLabel()->isHidden()) << page->errorLabel()->text().toStdString();
    EXPECT_EQ(sim.stateValue("IXOR MINI PANEL SETTINGS", "Switching Mode"), mode == 0 ? "0" : "2");
    EXPECT_EQ(sim.stateValue("IXOR MINI PANEL SETTINGS", "Drop Picture In Picture Key"), dve == 0 ? "1" : "0");
    EXPECT_EQ(sim.stateValue("IXOR MINI PANEL SETTINGS", "Drop Chroma Key"), chroma == 0 ? "1" : "0");
    EXPECT_EQ(sim.stateValue(priority == 0 ? "NETWORK INTERFACE 0" : "NETWORK INTERFACE 1", "Priority"), "1");
    // Pings still answered late arrive after the close.
    testsupport::settle(2500);
    EXPECT_EQ(disconnections, 1);
    delete card;
}

// The build and release the card goes by are the ones the unit reports in its VERSION block once
// connected, whatever its DNS-SD record says (here it names no release).
TEST_F(SwitcherCardE2E, TheUnitsOwnVersionReportWinsOverItsRecord)
{
    txtBuild = "1a2b3c05";
    BlockProtocol::Block version("VERSION");
    version.addKeyValue("Product ID", "5105");
    version.addKeyValue("Hardware Version", "0200");
    version.addKeyValue("Software Version", "1A2B3B99");
    version.addKeyValue("Software Release", "8.9");
    sim.setStateBlock(version);
    IxorKavoSettingsTab* tab = openCard();
    ASSERT_TRUE(tab);
    ASSERT_TRUE(waitUntil([&] { return device->getPotentialDevice()->getBuildIdentifier() == "1a2b3b99"; }));
    EXPECT_EQ(device->getCurrentBuildIdentifierString(),
              IxorKavo::UserFriendlyBuildId(QStringLiteral("1a2b3b99")));
    EXPECT_EQ(device->getCurrentReleaseVersionString(), "8.9");
    ASSERT_TRUE(tab->firmwareRow());
    EXPECT_EQ(tab->firmwareRow()->currentVersionLabel()->text(), "Version 8.9");
    delete card;
}

// A label with control characters is shown with each replaced, and showing it sends nothing.
TEST_F(SwitcherCardE2E, ControlCharactersOfTheLabelAreShownReplaced)
{
    using namespace Protocols;
    BlockProtocol::Block named = IxorSwitcherDevice::block();
    named.addKeyValue(IxorSwitcherDevice::encode(IxorSwitcherDevice::Tags::ModelName, std::string("IXOR Extreme")));
    named.addKeyValue(IxorSwitcherDevice::encode(IxorSwitcherDevice::Tags::Label, std::string("Desk\tA\x7f")));
    named.addKeyValue(IxorSwitcherDevice::encode(IxorSwitcherDevice::Tags::HostName, std::string("ixor-sim-switcher")));
    named.addKeyValue(IxorSwitcherDevice::encode(IxorSwitcherDevice::Tags::UniqueID,
                                                 std::string("5153494d000000000000000000000001")));
    sim.setStateBlock(named);
    IxorKavoSettingsTab* tab = openCard();
    ASSERT_TRUE(tab);
    const QString shown = QStringLiteral("Desk") + QChar(QChar::ReplacementCharacter) + QStringLiteral("A") +
        QChar(QChar::ReplacementCharacter);
    ASSERT_TRUE(waitUntil([&] { return tab->labelEdit()->text() == shown; })) << tab->labelEdit()->text().toStdString();
    sim.clearTranscript();
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return !card || page->isClosing(); }));
    for (const auto& b : sim.received())
        EXPECT_NE(b.name(), "IXOR SWITCHER DEVICE");
    delete card;
}

// The connection priority goes out as one block per interface. Whatever the device does with the
// pair, it ends with the priorities it had (one preferred interface), and a refusal is named on
// the card: every change refused, the second block alone refused (the first is put back), and
// the connection closed after the first block (the next connection to the unit puts it back).
TEST_F(SwitcherCardE2E, AFailedPriorityChangeLeavesThePreviousPriorities)
{
    struct Case {
        const char* what;
        bool refuseAll;
        const char* refuseBlock;
        const char* closeAfter;
    };
    const Case cases[] = {
        {"every change refused", true, "", ""},
        {"the second block refused", false, "NETWORK INTERFACE 1", ""},
        {"closed after the first block", false, "", "NETWORK INTERFACE 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sim.stateValue("NETWORK INTERFACE 0", "Priority"), "1");
        ASSERT_EQ(sim.stateValue("NETWORK INTERFACE 1", "Priority"), "0");
        IxorKavoSettingsTab* tab = openCard();
        ASSERT_TRUE(tab);
        auto* kavo = static_cast<IxorKavoConnectedDevice*>(device.get());
        ASSERT_TRUE(waitUntil([&] { return kavo->getNetworkInterfacePriority() == 0; }));
        sim.faults().refuseChanges = c.refuseAll;
        sim.faults().refuseBlock = c.refuseBlock;
        sim.faults().closeAfterBlock = c.closeAfter;
        sim.clearTranscript();
        QPointer<KavoSettingsPage> watched = page;

        tab->priorityButtons()->button(1)->click();
        page->onSavePressed();
        if (*c.closeAfter) {
            ASSERT_TRUE(waitUntil([&] { return device->getConnectionState() == ConnectionState::Interrupted; }, 15000));
            for (const auto& b : sim.received())
                EXPECT_NE(b.name(), "NETWORK INTERFACE 1") << "the second block waits for the first's answer";
            EXPECT_EQ(sim.stateValue("NETWORK INTERFACE 0", "Priority"), "0") << "half changed by the device";
            sim.faults().closeAfterBlock.clear();
            delete card;
            device.reset();
            // A new connection to the unit reads the half change and puts the previous back.
            tab = openCard();
            ASSERT_TRUE(tab);
            ASSERT_TRUE(waitUntil([&] { return sim.stateValue("NETWORK INTERFACE 0", "Priority") == "1"; }, 15000));
        } else {
            ASSERT_TRUE(waitUntil([&] { return !watched || (!page->isAwaitingAnswers() && !page->isClosing()
                                                            && !page->errorLabel()->isHidden()); }, 15000));
            ASSERT_TRUE(watched) << "the card stays open";
            const QString error = page->errorLabel()->text();
            EXPECT_TRUE(error.contains("not saved") && error.contains("Connection Priority")) << error.toStdString();
            EXPECT_FALSE(error.contains("reached the device")) << "half a pair is not a change taken";
            EXPECT_EQ(error.count(QStringLiteral("Connection Priority")), 1) << "named once: " << error.toStdString();
            ASSERT_TRUE(waitUntil([&] { return page->watchedChangesInFlight() == 0; }, 15000));
        }
        EXPECT_EQ(sim.stateValue("NETWORK INTERFACE 0", "Priority"), "1");
        EXPECT_EQ(sim.stateValue("NETWORK INTERFACE 1", "Priority"), "0");
        sim.faults().refuseChanges = false;
        sim.faults().refuseBlock.clear();
        delete card;
        device.reset();
    }
}

// A card that cannot connect tries again with growing pauses, says the device is not answering
// after a bounded time, and shows the pages once the device answers: a device that accepts the
// connection and stays silent, and one that reboots while its card is open (Close on "Connection
// Lost" while the port refuses).
TEST_F(SwitcherCardE2E, ACardThatCannotConnectKeepsTryingAndSaysTheDeviceIsNotAnswering)
{
    KavoProductCard::setRetryTimesForTesting(100, 400, 1500);
    BonjourInfo info;
    info.name = "Desk A";
    info.hostName = QHostAddress(sim.address()).toString().toStdString();
    info.port = 9977;
    info.text = {{"product id", "5105"}, {"unique id", "5153494d000000000000000000000001"},
                 {"internal version", txtBuild}};
    ASSERT_TRUE(manager->onBonjourDeviceAdded(info));
    ASSERT_EQ(family->devices().size(), 1u);
    KavoVisibleDevice* visible = family->devices().front().get();
    auto message = [&] {
        auto* connecting = card ? card->findChild<ConnectingStatusPage*>() : nullptr;
        return connecting ? connecting->messageLabel()->text() : QString();
    };

    // Silent: the connection is taken and nothing comes back.
    sim.faults().mute = true;
    card = new KavoProductCard(visible, &window);
    card->show();
    ASSERT_TRUE(waitUntil([&] { return card->isNotAnswering(); }, 15000));
    EXPECT_TRUE(message().contains("not answering")) << message().toStdString();
    EXPECT_FALSE(card->pagesBuilt());
    ASSERT_TRUE(waitUntil([&] { return card->connectionAttempts() >= 2; }, 20000)) << "a silent connection is dropped";
    sim.faults().mute = false;
    ASSERT_TRUE(waitUntil([&] { return card && card->pagesBuilt(); }, 30000));
    EXPECT_FALSE(card->isNotAnswering());

    // A reboot: the connection drops, the port refuses for a while, then the device is back.
    sim.faults().closeAfterBlocks = 0;
    sim.stop();
    ASSERT_TRUE(waitUntil([&] { return card->connectionLostDialog().isVisible(); }, 15000));
    sim.faults().closeAfterBlocks = -1;
    const int before = card->connectionAttempts();
    emit card->connectionLostDialog().closeClicked();
    ASSERT_TRUE(waitUntil([&] { return card && card->connectionAttempts() >= before + 3; }, 15000))
        << "refused attempts are tried again";
    ASSERT_TRUE(waitUntil([&] { return card && card->isNotAnswering(); }, 15000));
    EXPECT_FALSE(card->pagesBuilt());
    ASSERT_TRUE(sim.start(IxorKavoBonjourConnectedDevice::kBlockProtocolPort));
    ASSERT_TRUE(waitUntil([&] { return card && card->pagesBuilt(); }, 15000));
    EXPECT_TRUE(card->findChild<IxorKavoSettingsPage*>());
    delete card;
    KavoProductCard::setRetryTimesForTesting(KavoProductCard::kRetryFirstMs, KavoProductCard::kRetryLongestMs,
                                             KavoProductCard::kNotAnsweringMs);
}

// The device closes the connection after the first of three changes of a Save: the card keeps
// the page with the edits, says which change reached the device and which did not, connects
// again by itself, and the next Save sends what the device does not have yet.
TEST_F(SwitcherCardE2E, AConnectionLostDuringSaveKeepsTheEditsNotTakenForTheNextSave)
{
    KavoProductCard::setRetryTimesForTesting(100, 400, 10000);
    IxorKavoSettingsTab* tab = openCard();
    ASSERT_TRUE(tab);
    auto* kavo = static_cast<IxorKavoConnectedDevice*>(device.get());
    ASSERT_TRUE(waitUntil([&] { return kavo->getNetworkInterfacePriority().has_value(); }));
    const int mode = int(kavo->getSwitchingMode()) == 0 ? 1 : 0;
    const int dve = kavo->getDropDve() ? 1 : 0;
    const int chroma = kavo->getDropChroma() ? 1 : 0;
    const std::string dveBefore = sim.stateValue("IXOR MINI PANEL SETTINGS", "Drop Picture In Picture Key");
    QPointer<KavoSettingsPage> kept = page;
    sim.faults().closeAfterBlock = "IXOR MINI PANEL SETTINGS";

    tab->switchingModeButtons()->button(mode)->click();
    tab->dropDveButtons()->button(dve)->click();
    tab->dropChromaButtons()->button(chroma)->click();
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return kept && kept->keepsEditsForRetry() && !kept->isAwaitingAnswers(); }, 15000));
    sim.faults().closeAfterBlock.clear();
    const QString error = page->errorLabel()->text();
    EXPECT_TRUE(error.contains("reached the device: Switching Mode.")) << error.toStdString();
    EXPECT_TRUE(error.contains("did not answer the change of Picture in Picture Keyer")) << error.toStdString();
    EXPECT_EQ(sim.stateValue("IXOR MINI PANEL SETTINGS", "Switching Mode"), mode == 0 ? "0" : "2");
    EXPECT_EQ(sim.stateValue("IXOR MINI PANEL SETTINGS", "Drop Picture In Picture Key"), dveBefore);

    // Connected again under the same page; the edits are still on show.
    ASSERT_TRUE(waitUntil([&] { return kept && device->getConnectionState() == ConnectionState::Connected
                                       && kept->footer()->saveButton()->isEnabled(); }, 15000));
    EXPECT_TRUE(card->pagesBuilt());
    EXPECT_TRUE(page->errorLabel()->text().contains("connected again")) << page->errorLabel()->text().toStdString();
    EXPECT_EQ(tab->dropDveButtons()->checkedId(), dve);
    EXPECT_EQ(tab->dropChromaButtons()->checkedId(), chroma);
    EXPECT_EQ(tab->switchingModeButtons()->checkedId(), mode);
    sim.clearTranscript();
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return !card || page->isClosing(); }, 15000));
    EXPECT_EQ(sim.stateValue("IXOR MINI PANEL SETTINGS", "Drop Picture In Picture Key"), dve == 0 ? "1" : "0");
    EXPECT_EQ(sim.stateValue("IXOR MINI PANEL SETTINGS", "Drop Chroma Key"), chroma == 0 ? "1" : "0");
    int modeBlocks = 0;
    for (const auto& b : sim.received()) {
        for (const auto& kv : b.keyValues())
            modeBlocks += kv.first == "Switching Mode";
    }
    EXPECT_EQ(modeBlocks, 0) << "what the device took is not sent again";
    delete card;
    KavoProductCard::setRetryTimesForTesting(KavoProductCard::kRetryFirstMs, KavoProductCard::kRetryLongestMs,
                                             KavoProductCard::kNotAnsweringMs);
}

// A Save cut short just after a block the device applied, its answer lost on the cut line: the
// next connection's report is the truth. Both halves of the priority pair on the device: the
// change counts as taken and nothing is sent back. One half alone: the card completes it and says
// so. Either way the panel edit the device never got stays for the next Save, which sends it
// alone.
TEST_F(SwitcherCardE2E, ASaveCutShortIsSettledByWhatTheDeviceReportsOnTheNextConnection)
{
    struct Case {
        const char* cutAfter;
        const char* says;
    };
    const Case cases[] = {
        {"NETWORK INTERFACE 1", "The device has these changes: Connection Priority."},
        {"NETWORK INTERFACE 0", "the other half was sent to complete it"},
    };
    KavoProductCard::setRetryTimesForTesting(100, 400, 10000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cutAfter);
        ASSERT_EQ(sim.stateValue("NETWORK INTERFACE 0", "Priority"), "1");
        ASSERT_EQ(sim.stateValue("NETWORK INTERFACE 1", "Priority"), "0");
        IxorKavoSettingsTab* tab = openCard();
        ASSERT_TRUE(tab);
        auto* kavo = static_cast<IxorKavoConnectedDevice*>(device.get());
        ASSERT_TRUE(waitUntil([&] { return kavo->getNetworkInterfacePriority() == 0; }));
        const int mode = int(kavo->getSwitchingMode()) == 0 ? 1 : 0;
        const std::string modeBefore = sim.stateValue("IXOR MINI PANEL SETTINGS", "Switching Mode");
        QPointer<KavoSettingsPage> kept = page;
        sim.faults().closeOnSaveBlock = c.cutAfter;
        sim.faults().loseAnswerAtClose = true;
        sim.clearTranscript();

        tab->priorityButtons()->button(1)->click();
        tab->switchingModeButtons()->button(mode)->click();
        page->onSavePressed();
        ASSERT_TRUE(waitUntil([&] { return kept && kept->keepsEditsForRetry() && !kept->isAwaitingAnswers(); }, 15000));
        EXPECT_TRUE(sim.faults().closeOnSaveBlock.empty()) << "the cut happened";
        EXPECT_TRUE(page->errorLabel()->text().contains("Not known yet whether the device took: Connection Priority"))
            << page->errorLabel()->text().toStdString();
        ASSERT_TRUE(waitUntil([&] { return kept && device->getConnectionState() == ConnectionState::Connected
                                           && kept->footer()->saveButton()->isEnabled()
                                           && kept->watchedChangesInFlight() == 0
                                           && kept->errorLabel()->text().contains("connected again"); }, 15000));
        const QString report = page->errorLabel()->text();
        EXPECT_TRUE(report.contains(c.says)) << report.toStdString();
        EXPECT_TRUE(report.contains("Save sends the edits the device does not have: Switching Mode."))
            << report.toStdString();
        EXPECT_EQ(sim.stateValue("NETWORK INTERFACE 0", "Priority"), "0") << "nothing the device took is undone";
        EXPECT_EQ(sim.stateValue("NETWORK INTERFACE 1", "Priority"), "1");
        EXPECT_EQ(sim.stateValue("IXOR MINI PANEL SETTINGS", "Switching Mode"), modeBefore);
        EXPECT_EQ(tab->priorityButtons()->checkedId(), 1);
        EXPECT_EQ(tab->switchingModeButtons()->checkedId(), mode) << "the edit not taken stays";
        for (const std::string& name : changesAfterConnectionOf("NETWORK INTERFACE 0"))
            EXPECT_NE(name, "NETWORK INTERFACE 0") << "the half the device took is not sent again";

        sim.clearTranscript();
        page->onSavePressed();
        ASSERT_TRUE(waitUntil([&] { return !card || page->isClosing(); }, 15000));
        std::vector<std::string> sent;
        for (const auto& b : sim.received()) {
            if (!b.keyValues().empty())
                sent.push_back(b.name());
        }
        EXPECT_EQ(sent, std::vector<std::string>{"IXOR MINI PANEL SETTINGS"});
        EXPECT_EQ(sim.stateValue("IXOR MINI PANEL SETTINGS", "Switching Mode"), mode == 0 ? "0" : "2");
        delete card;
        device.reset();

        // Back to Ethernet for the next case.
        sim.faults().loseAnswerAtClose = false;
        tab = openCard();
        ASSERT_TRUE(tab);
        kavo = static_cast<IxorKavoConnectedDevice*>(device.get());
        ASSERT_TRUE(waitUntil([&] { return kavo->getNetworkInterfacePriority() == 1; }));
        tab->priorityButtons()->button(0)->click();
        page->onSavePressed();
        ASSERT_TRUE(waitUntil([&] { return sim.stateValue("NETWORK INTERFACE 1", "Priority") == "0"
                                           && sim.stateValue("NETWORK INTERFACE 0", "Priority") == "1"; }, 15000));
        delete card;
        device.reset();
    }
    KavoProductCard::setRetryTimesForTesting(KavoProductCard::kRetryFirstMs, KavoProductCard::kRetryLongestMs,
                                             KavoProductCard::kNotAnsweringMs);
}

// The device refuses NETWORK INTERFACE 1 and the connection is cut short, the answer of the block
// it arrived on lost: cut at the card's undo of the first half (the device holds its old
// priorities), or at the refused half itself (the device holds half the pair; once connected again
// the card sends the other half again, the device refuses it again, and the card undoes the first
// half as it does without a cut). Either way the device ends with its old priorities and the card
// goes by what it reports: the priority is never named as on the device, the refusal is said and
// the row shows the device's value, also on a card opened afterwards. A panel edit of the same
// Save is named as taken when it went out before the cut, and kept for the next Save when not.
TEST_F(SwitcherCardE2E, ARefusedHalfOfAPriorityPairInASaveCutShortIsUndoneAndNeverReportedAsOnTheDevice)
{
    struct Case {
        const char* what;
        const char* cutAt;
        int arrival;
        bool alsoMode;
        bool modeSentBeforeCut;
    };
    const Case cases[] = {
        {"cut at the undo, the priority alone", "NETWORK INTERFACE 0", 2, false, false},
        {"cut at the undo, with the switching mode", "NETWORK INTERFACE 0", 2, true, true},
        {"cut at the refused half, the priority alone", "NETWORK INTERFACE 1", 1, false, false},
        {"cut at the refused half, with the switching mode", "NETWORK INTERFACE 1", 1, true, false},
    };
    KavoProductCard::setRetryTimesForTesting(100, 400, 10000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sim.stateValue("NETWORK INTERFACE 0", "Priority"), "1");
        ASSERT_EQ(sim.stateValue("NETWORK INTERFACE 1", "Priority"), "0");
        const BlockProtocol::Block panel = *sim.stateBlock("IXOR MINI PANEL SETTINGS");
        IxorKavoSettingsTab* tab = openCard();
        ASSERT_TRUE(tab);
        auto* kavo = static_cast<IxorKavoConnectedDevice*>(device.get());
        ASSERT_TRUE(waitUntil([&] { return kavo->getNetworkInterfacePriority() == 0; }));
        const int mode = int(kavo->getSwitchingMode()) == 0 ? 1 : 0;
        const std::string modeWanted = mode == 0 ? "0" : "2";
        const std::string modeBefore = sim.stateValue("IXOR MINI PANEL SETTINGS", "Switching Mode");
        QPointer<KavoSettingsPage> kept = page;
        sim.faults().refuseBlock = "NETWORK INTERFACE 1";
        sim.faults().closeOnSaveBlock = c.cutAt;
        sim.faults().closeAtArrival = c.arrival;
        sim.faults().loseAnswerAtClose = true;
        sim.clearTranscript();

        tab->priorityButtons()->button(1)->click();
        if (c.alsoMode)
            tab->switchingModeButtons()->button(mode)->click();
        page->onSavePressed();
        ASSERT_TRUE(waitUntil([&] { return kept && kept->keepsEditsForRetry() && !kept->isAwaitingAnswers(); }, 15000));
        EXPECT_TRUE(sim.faults().closeOnSaveBlock.empty()) << "the cut happened";
        ASSERT_TRUE(waitUntil([&] { return kept && device->getConnectionState() == ConnectionState::Connected
                                           && kept->footer()->saveButton()->isEnabled()
                                           && kept->watchedChangesInFlight() == 0
                                           && kept->errorLabel()->text().contains("connected again"); }, 15000));
        EXPECT_EQ(sim.stateValue("NETWORK INTERFACE 0", "Priority"), "1");
        EXPECT_EQ(sim.stateValue("NETWORK INTERFACE 1", "Priority"), "0");
        std::vector<std::string> changes;
        for (const auto& b : sim.received()) {
            if (!b.keyValues().empty())
                changes.push_back(b.name() + " " + b.keyValues().front().second);
        }
        std::vector<std::string> expected{"NETWORK INTERFACE 0 0", "NETWORK INTERFACE 1 1"};
        if (c.modeSentBeforeCut)
            expected.push_back("IXOR MINI PANEL SETTINGS " + modeWanted);
        if (c.arrival == 1)
            expected.push_back("NETWORK INTERFACE 1 1"); // the other half again, on the new connection
        expected.push_back("NETWORK INTERFACE 0 1");
        EXPECT_EQ(changes, expected);
        const QString report = page->errorLabel()->text();
        EXPECT_FALSE(report.contains("Every change of the Save is on the device")) << report.toStdString();
        EXPECT_TRUE(report.contains("The device refused these changes: Connection Priority.")) << report.toStdString();
        EXPECT_TRUE(report.contains("The device does not have these changes; their controls show its values: "
                                    "Connection Priority."))
            << report.toStdString();
        EXPECT_FALSE(report.contains("The device has these changes: Connection Priority")) << report.toStdString();
        if (c.arrival == 1) {
            EXPECT_TRUE(report.contains("refused the other half; the half it had taken was put back."))
                << report.toStdString();
            EXPECT_FALSE(report.contains("sent to complete it")) << report.toStdString();
        }
        if (c.modeSentBeforeCut) {
            EXPECT_TRUE(report.contains("The device has these changes: Switching Mode.")) << report.toStdString();
        } else {
            EXPECT_FALSE(report.contains("has these changes")) << report.toStdString();
        }
        if (c.alsoMode && !c.modeSentBeforeCut) {
            EXPECT_TRUE(report.contains("Save sends the edits the device does not have: Switching Mode."))
                << report.toStdString();
            EXPECT_EQ(sim.stateValue("IXOR MINI PANEL SETTINGS", "Switching Mode"), modeBefore);
        }
        EXPECT_TRUE(tab->priorityButtons()->button(0)->isEnabled());
        EXPECT_EQ(tab->priorityButtons()->checkedId(), 0) << "the device's priority";
        EXPECT_EQ(tab->switchingModeButtons()->checkedId(), c.alsoMode ? mode : 1 - mode);
        const QStringList edits = page->unsavedEdits();
        EXPECT_EQ(edits, c.alsoMode && !c.modeSentBeforeCut ? QStringList{QStringLiteral("Switching Mode")} : QStringList())
            << edits.join(", ").toStdString();
        sim.faults().refuseBlock.clear();
        sim.faults().closeAtArrival = 1;
        sim.faults().loseAnswerAtClose = false;
        delete card;
        device.reset();

        // Opened again: the row shows the device's priority.
        tab = openCard();
        ASSERT_TRUE(tab);
        ASSERT_TRUE(waitUntil([&] { return tab->priorityButtons()->checkedId() == 0; }));
        EXPECT_TRUE(tab->priorityButtons()->button(0)->isEnabled());
        delete card;
        device.reset();
        sim.setStateBlock(panel);
    }
    KavoProductCard::setRetryTimesForTesting(KavoProductCard::kRetryFirstMs, KavoProductCard::kRetryLongestMs,
                                             KavoProductCard::kNotAnsweringMs);
}

// Cancel while Save waits for a slow device, three edits (priority, switching mode, a key drop)
// sent as NETWORK INTERFACE 0 and 1 and two panel blocks, with Cancel at each point of the Save:
// what was not handed to the device never leaves the host, what was is answered and named (taken
// or refused), the priority pair half handed over is completed and said so, and the controls show
// the device's values. The card stays open with that said; Cancel again closes it.
TEST_F(SwitcherCardE2E, CancelDuringSaveStopsWhatWasNotSentAndSaysWhatTheDeviceTook)
{
    struct Case {
        const char* what;
        const char* cancelAt; // Cancel once a block of this name arrived ("PING": before the Save's first)
        int arrivals;         // ... this many of them
        const char* refuseBlock;
        std::vector<std::string> sentAfterCancel; // changes that leave the host after the Cancel
        bool priorityTaken, modeTaken, dveTaken;
        std::vector<const char*> says;
    };
    const Case cases[] = {
        {"nothing of the Save handed over (a ping in flight)", "PING", 1, "", {}, false, false, false,
         {"Cancel came before Save had handed any change to the device: it has none of them.",
          "These changes were not sent: Connection Priority, Switching Mode, Picture in Picture Keyer."}},
        {"half of the priority pair handed over", "NETWORK INTERFACE 0", 1, "", {"NETWORK INTERFACE 1"}, true, false,
         false,
         {"Connection Priority had been partly handed to the device when Cancel came; the rest was sent to complete it.",
          "The device took these changes: Connection Priority.",
          "These changes were not sent: Switching Mode, Picture in Picture Keyer."}},
        {"the switching mode handed over and refused", "IXOR MINI PANEL SETTINGS", 1, "IXOR MINI PANEL SETTINGS", {},
         true, false, false,
         {"Save was cancelled.", "The device took these changes: Connection Priority.",
          "The device refused these changes: Switching Mode.",
          "These changes were not sent: Picture in Picture Keyer."}},
        {"every change handed over", "IXOR MINI PANEL SETTINGS", 2, "", {}, true, true, true,
         {"Save was cancelled.",
          "The device took these changes: Connection Priority, Switching Mode, Picture in Picture Keyer."}},
    };
    const BlockProtocol::Block panel = *sim.stateBlock("IXOR MINI PANEL SETTINGS");
    const BlockProtocol::Block interface0 = *sim.stateBlock("NETWORK INTERFACE 0");
    const BlockProtocol::Block interface1 = *sim.stateBlock("NETWORK INTERFACE 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.setStateBlock(panel);
        sim.setStateBlock(interface0);
        sim.setStateBlock(interface1);
        sim.faults().answerDelayMs = 0;
        sim.faults().refuseBlock = c.refuseBlock;
        IxorKavoSettingsTab* tab = openCard();
        ASSERT_TRUE(tab);
        auto* kavo = static_cast<IxorKavoBonjourConnectedDevice*>(device.get());
        ASSERT_TRUE(waitUntil([&] { return kavo->getNetworkInterfacePriority() == 0; }));
        // Pings more often: the case waits for one after the last answer.
        kavo->getBlockProtocolClient()->setIntervalsForTesting(BlockProtocolClient::kResponseTimeoutMs, 1000);
        const int mode = int(kavo->getSwitchingMode()) == 0 ? 1 : 0;
        const int dve = kavo->getDropDve() ? 1 : 0;
        const std::string modeBefore = sim.stateValue("IXOR MINI PANEL SETTINGS", "Switching Mode");
        const std::string dveBefore = sim.stateValue("IXOR MINI PANEL SETTINGS", "Drop Picture In Picture Key");
        tab->priorityButtons()->button(1)->click();
        tab->switchingModeButtons()->button(mode)->click();
        tab->dropDveButtons()->button(dve)->click();
        // Answers slower than the Cancel, inside the answer time-out.
        sim.faults().answerDelayMs = 1500;
        sim.clearTranscript();
        auto arrived = [&](const std::string& name) {
            int count = 0;
            for (const auto& b : sim.received())
                count += b.name() == name;
            return count;
        };
        const bool beforeSave = std::string(c.cancelAt) == "PING";
        if (beforeSave) {
            ASSERT_TRUE(waitUntil([&] { return arrived("PING") >= 1; }, 15000));
        }
        page->onSavePressed();
        ASSERT_TRUE(page->isAwaitingAnswers());
        // The priority's two blocks count as one change.
        EXPECT_TRUE(page->progressLabel()->text().contains("0 of 3 changes"))
            << page->progressLabel()->text().toStdString();
        if (!beforeSave) {
            ASSERT_TRUE(waitUntil([&] { return arrived(c.cancelAt) >= c.arrivals; }, 15000));
        }
        const size_t atCancel = sim.transcript().size();
        page->onCancelPressed();
        EXPECT_FALSE(page->isClosing());
        if (page->isAwaitingAnswers()) {
            EXPECT_TRUE(page->progressLabel()->text().contains("Cancelling"))
                << page->progressLabel()->text().toStdString();
        }
        ASSERT_TRUE(waitUntil([&] { return !page->isAwaitingAnswers(); }, 15000));
        ASSERT_TRUE(card);
        EXPECT_FALSE(page->isClosing()) << "the card says what happened";
        const QString text = page->errorLabel()->text();
        EXPECT_FALSE(page->errorLabel()->isHidden());
        for (const char* line : c.says)
            EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains("took them all")) << text.toStdString();

        // What left the host after the Cancel, once the device has answered everything (the next
        // ping goes out only when nothing is in flight).
        const size_t pings = size_t(arrived("PING"));
        ASSERT_TRUE(waitUntil([&] { return size_t(arrived("PING")) > pings; }, 15000));
        std::vector<std::string> after;
        for (size_t i = atCancel; i < sim.transcript().size(); ++i) {
            const auto& e = sim.transcript()[i];
            if (e.direction == SetupSim::TranscriptEntry::Received && !e.block.keyValues().empty())
                after.push_back(e.block.name());
        }
        EXPECT_EQ(after, c.sentAfterCancel);
        EXPECT_EQ(sim.stateValue("NETWORK INTERFACE 0", "Priority"), c.priorityTaken ? "0" : "1");
        EXPECT_EQ(sim.stateValue("NETWORK INTERFACE 1", "Priority"), c.priorityTaken ? "1" : "0");
        EXPECT_EQ(sim.stateValue("IXOR MINI PANEL SETTINGS", "Switching Mode") == modeBefore, !c.modeTaken);
        EXPECT_EQ(sim.stateValue("IXOR MINI PANEL SETTINGS", "Drop Picture In Picture Key") == dveBefore, !c.dveTaken);
        // The controls show what the device holds.
        const int modeShown = c.modeTaken ? mode : 1 - mode;
        const int dveShown = c.dveTaken ? dve : 1 - dve;
        const int priorityShown = c.priorityTaken ? 1 : 0;
        EXPECT_TRUE(waitUntil([&] { return tab->switchingModeButtons()->checkedId() == modeShown
                                           && tab->dropDveButtons()->checkedId() == dveShown
                                           && tab->priorityButtons()->checkedId() == priorityShown; }, 15000))
            << tab->switchingModeButtons()->checkedId() << tab->dropDveButtons()->checkedId()
            << tab->priorityButtons()->checkedId();
        EXPECT_TRUE(page->unsavedEdits().isEmpty()) << page->unsavedEdits().join(", ").toStdString();

        page->onCancelPressed();
        ASSERT_TRUE(waitUntil([&] { return !card || page->isClosing(); }, 15000));
        delete card;
        device.reset();
    }
    sim.faults().answerDelayMs = 0;
    sim.faults().refuseBlock.clear();
}

// Cancel while the first half of the priority pair is in flight, then the device applies the
// second half and hangs up before answering it: the card says the switching mode was not sent and
// that it does not know about the priority; once connected again the device's report decides:
// the priority is on it, the switching mode shows the device's value.
TEST_F(SwitcherCardE2E, ACancelledSaveThatLosesItsConnectionIsSettledByTheDevicesReport)
{
    KavoProductCard::setRetryTimesForTesting(100, 400, 10000);
    IxorKavoSettingsTab* tab = openCard();
    ASSERT_TRUE(tab);
    auto* kavo = static_cast<IxorKavoConnectedDevice*>(device.get());
    ASSERT_TRUE(waitUntil([&] { return kavo->getNetworkInterfacePriority() == 0; }));
    const int mode = int(kavo->getSwitchingMode()) == 0 ? 1 : 0;
    const std::string modeBefore = sim.stateValue("IXOR MINI PANEL SETTINGS", "Switching Mode");
    QPointer<KavoSettingsPage> kept = page;
    tab->priorityButtons()->button(1)->click();
    tab->switchingModeButtons()->button(mode)->click();
    sim.faults().answerDelayMs = 1000;
    sim.faults().closeOnSaveBlock = "NETWORK INTERFACE 1";
    sim.faults().loseAnswerAtClose = true;
    sim.clearTranscript();
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& b : sim.received())
            if (b.name() == "NETWORK INTERFACE 0")
                return true;
        return false;
    }, 15000));
    page->onCancelPressed();
    // The device stays away after the cut until the card has said what it knows.
    ASSERT_TRUE(waitUntil([&] { return sim.faults().closeOnSaveBlock.empty(); }, 15000));
    sim.stop();
    ASSERT_TRUE(waitUntil([&] { return kept && kept->keepsEditsForRetry() && !kept->isAwaitingAnswers()
                                       && kept->errorLabel()->text().contains("Connecting again"); }, 15000));
    const QString text = page->errorLabel()->text();
    for (const char* line : {"Save was cancelled.", "These changes were not sent: Switching Mode.",
                             "Not known yet whether the device took: Connection Priority."})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("The device took these changes: Connection Priority")) << text.toStdString();
    EXPECT_FALSE(text.contains("edits that were not saved are kept")) << "Cancel left none: " << text.toStdString();
    // The priority's row still shows the change sent, which the device has not confirmed: the
    // text never says that every control shows the device's values.
    EXPECT_EQ(tab->priorityButtons()->checkedId(), 1);
    EXPECT_EQ(tab->switchingModeButtons()->checkedId(), 1 - mode);
    EXPECT_FALSE(text.contains("The controls show the device's values;")) << text.toStdString();
    EXPECT_TRUE(text.contains("The controls show the device's values except these, which show changes the device "
                              "has not confirmed: Connection Priority."))
        << text.toStdString();
    sim.faults().answerDelayMs = 0;
    sim.faults().loseAnswerAtClose = false;
    ASSERT_TRUE(sim.start(IxorKavoBonjourConnectedDevice::kBlockProtocolPort));
    ASSERT_TRUE(waitUntil([&] { return kept && device->getConnectionState() == ConnectionState::Connected
                                       && kept->watchedChangesInFlight() == 0
                                       && kept->errorLabel()->text().contains("connected again"); }, 15000));
    const QString report = page->errorLabel()->text();
    EXPECT_TRUE(report.contains("The device has these changes: Connection Priority.")) << report.toStdString();
    EXPECT_TRUE(report.contains("Save was cancelled: these show the device's values again: Switching Mode."))
        << report.toStdString();
    EXPECT_EQ(sim.stateValue("NETWORK INTERFACE 1", "Priority"), "1");
    EXPECT_EQ(sim.stateValue("IXOR MINI PANEL SETTINGS", "Switching Mode"), modeBefore);
    EXPECT_EQ(tab->priorityButtons()->checkedId(), 1);
    EXPECT_EQ(tab->switchingModeButtons()->checkedId(), 1 - mode);
    EXPECT_TRUE(page->unsavedEdits().isEmpty()) << page->unsavedEdits().join(", ").toStdString();
    delete card;
    device.reset();
    // Back to Ethernet.
    tab = openCard();
    ASSERT_TRUE(tab);
    ASSERT_TRUE(waitUntil([&] { return tab->priorityButtons()->checkedId() == 1; }));
    tab->priorityButtons()->button(0)->click();
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return sim.stateValue("NETWORK INTERFACE 0", "Priority") == "1"
                                       && sim.stateValue("NETWORK INTERFACE 1", "Priority") == "0"; }, 15000));
    delete card;
    KavoProductCard::setRetryTimesForTesting(KavoProductCard::kRetryFirstMs, KavoProductCard::kRetryLongestMs,
                                             KavoProductCard::kNotAnsweringMs);
}

// The first connection gets no prelude though the device answers its pings: it is closed after
// the prelude bound and tried again, and the card opens on the next connection.
TEST_F(SwitcherCardE2E, AConnectionWithoutPreludeIsClosedAndTriedAgain)
{
    KavoProductCard::setRetryTimesForTesting(100, 400, 1500);
    BlockProtocolClient::setPreludeTimeoutMsForTesting(1500);
    KavoVisibleDevice* visible = addVisible();
    ASSERT_TRUE(visible);
    sim.faults().withholdPrelude = 1;
    card = new KavoProductCard(visible, &window);
    card->show();
    ASSERT_TRUE(waitUntil([&] { return card && card->pagesBuilt(); }, 20000));
    EXPECT_EQ(sim.faults().withholdPrelude, 0);
    EXPECT_GE(card->connectionAttempts(), 2);
    EXPECT_TRUE(card->findChild<IxorKavoSettingsPage*>());
    delete card;
    BlockProtocolClient::setPreludeTimeoutMsForTesting(BlockProtocolClient::kPreludeTimeoutMs);
    KavoProductCard::setRetryTimesForTesting(KavoProductCard::kRetryFirstMs, KavoProductCard::kRetryLongestMs,
                                             KavoProductCard::kNotAnsweringMs);
}

// A device slower than the answer limit (here the client's limit is made short): without a Save
// the connection-lost dialog says that the device answers too slowly; after a Save cut by the
// limit the kept page says what is unknown and that the device answers slowly, and once
// connected again names what the device took.
TEST_F(SwitcherCardE2E, ADeviceSlowerThanTheAnswerLimitIsShownAsSuch)
{
    KavoProductCard::setRetryTimesForTesting(100, 400, 10000);
    IxorKavoSettingsTab* tab = openCard();
    ASSERT_TRUE(tab);
    auto* kavo = static_cast<IxorKavoBonjourConnectedDevice*>(device.get());
    ASSERT_TRUE(waitUntil([&] { return kavo->getNetworkInterfacePriority().has_value(); }));
    kavo->getBlockProtocolClient()->setIntervalsForTesting(300, 200);
    const int mode = int(kavo->getSwitchingMode()) == 0 ? 1 : 0;
    QPointer<KavoSettingsPage> kept = page;

    // Save: the answer to the first change comes too late.
    sim.faults().answerDelayMs = 700;
    tab->switchingModeButtons()->button(mode)->click();
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return kept && kept->keepsEditsForRetry() && !kept->isAwaitingAnswers(); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return kept && kept->errorLabel()->text().contains("answers slowly"); }, 15000))
        << kept->errorLabel()->text().toStdString();
    EXPECT_TRUE(page->errorLabel()->text().contains("Not known yet whether the device took: Switching Mode"))
        << page->errorLabel()->text().toStdString();
    // Answers in time from now on: the page connected again stays so.
    sim.faults().answerDelayMs = 0;
    ASSERT_TRUE(waitUntil([&] { return kept && kept->errorLabel()->text().contains("connected again"); }, 15000));
    const QString report = page->errorLabel()->text();
    EXPECT_TRUE(report.contains("The device has these changes: Switching Mode.")) << report.toStdString();
    EXPECT_TRUE(report.contains("answers slowly")) << report.toStdString();
    EXPECT_EQ(tab->switchingModeButtons()->checkedId(), mode);
    delete card;
    device.reset();

    // No Save: the first ping's late answer ends the connection; the dialog tells why.
    sim.faults().answerDelayMs = 700;
    tab = openCard();
    ASSERT_TRUE(tab);
    static_cast<IxorKavoBonjourConnectedDevice*>(device.get())->getBlockProtocolClient()->setIntervalsForTesting(300, 200);
    ASSERT_TRUE(waitUntil([&] { return card->connectionLostDialog().isVisible(); }, 15000));
    EXPECT_TRUE(card->connectionLostDialog().headingLabel()->text().contains("Answers Too Slowly"))
        << card->connectionLostDialog().headingLabel()->text().toStdString();
    sim.faults().answerDelayMs = 0;
    delete card;
    KavoProductCard::setRetryTimesForTesting(KavoProductCard::kRetryFirstMs, KavoProductCard::kRetryLongestMs,
                                             KavoProductCard::kNotAnsweringMs);
}

// Edits made before the connection was lost go with the page; the page built on the next
// connection says which.
TEST_F(SwitcherCardE2E, EditsDroppedWithALostConnectionAreNamedOnTheNewPage)
{
    KavoVisibleDevice* visible = addVisible();
    ASSERT_TRUE(visible);
    card = new KavoProductCard(visible, &window);
    card->show();
    ASSERT_TRUE(waitUntil([&] { return card->pagesBuilt(); }));
    page = card->findChild<IxorKavoSettingsPage*>();
    ASSERT_TRUE(page);
    auto* tab = qobject_cast<IxorKavoSettingsTab*>(page->getTab(QStringLiteral("Setup")));
    ASSERT_TRUE(tab);
    auto* kavo = static_cast<IxorKavoConnectedDevice*>(card->connectedDevice().get());
    const int mode = int(kavo->getSwitchingMode()) == 0 ? 1 : 0;
    tab->switchingModeButtons()->button(mode)->click();
    sim.faults().closeAfterBlocks = 0; // the next ping ends the connection
    ASSERT_TRUE(waitUntil([&] { return card->connectionLostDialog().isVisible(); }, 15000));
    sim.faults().closeAfterBlocks = -1;
    emit card->connectionLostDialog().closeClicked();
    ASSERT_TRUE(waitUntil([&] { return card && card->pagesBuilt(); }, 15000));
    page = card->findChild<IxorKavoSettingsPage*>();
    ASSERT_TRUE(page);
    EXPECT_TRUE(!page->errorLabel()->isHidden() && page->errorLabel()->text().contains("dropped: Switching Mode."))
        << page->errorLabel()->text().toStdString();
    delete card;
}
