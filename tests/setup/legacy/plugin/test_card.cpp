// The legacy card following its unit: opened over USB when the unit is on both halves, back over
// the network in the same card and tab when USB goes, the grace period before the
// connection-lost dialog, the save with its progress and result dialogs, the update offer and the
// failure to connect. USB halves are device doubles, the network half the simulated unit.
#include "CardButtons.h"
#include "FakeLegacyDevices.h"
#include "IxorAboutTab.h"
#include "IxorConfigureTab.h"
#include "IxorConnection.h"
#include "IxorFamily.h"
#include "IxorProductCard.h"
#include "IxorSettingsPage.h"
#include "LegacyFirmwareUpdateDialog.h"
#include "LegacyUnitSim.h"
#include "SettingsWidgets.h"
#include "UnicastResponder.h"
#include "VisibleIxor.h"
#include "Waits.h"

#include <QAbstractButton>
#include <QHostAddress>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QMainWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>
#include <vector>

using Legacy::SaveSettingsDialog;
using testsupport::settle;
using testsupport::waitUntil;

namespace {

constexpr uint16_t kLive = 0x6311;
const std::string kId = "021c7a000077";

class LegacyCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(900, 700);
        window.show();
        ASSERT_TRUE(unit.start(kLive));
        family = new IxorFamily(&window);
        UsbNotifierSources sources;
        sources.switcherUsb = [this] { return &switchers; };
        sources.gpiTally = [this] { return &tallies; };
        family->usbController()->setNotifierSources(sources);
        UsbDeviceTimings fast;
        fast.waitBeforeAnnouncing = 5;
        fast.readyPoll = 20;
        fast.powerPoll = 20;
        family->usbController()->setTimings(fast);
        family->init();
    }
    void TearDown() override
    {
        for (IxorProductCard* c : window.findChildren<IxorProductCard*>())
            delete c;
        delete family;
        settle(10);
    }

    fakes::DeviceState& newState()
    {
        states.push_back(std::make_unique<fakes::DeviceState>());
        states.back()->mac = kId;
        return *states.back();
    }
    fakes::FakeSwitcher& plug(fakes::DeviceState& state)
    {
        kept.push_back(std::make_unique<fakes::FakeSwitcher>(state));
        fakes::FakeSwitcher& s = *kept.back();
        QSignalSpy added(family, &IxorFamily::usbDeviceAdded);
        switchers.delegate->switcherAdded(&s);
        EXPECT_TRUE(waitUntil([&] { return added.count() > 0; }));
        return s;
    }
    VisibleIxor* addNetwork(const std::string& model = "IXOR Live")
    {
        const BonjourInfo r = unit.record("Studio", kId, model);
        return family->handlesBonjourArrival(r) ? family->findDevice(r) : nullptr;
    }
    VisibleIxor* tile() const { return family->devices().isEmpty() ? nullptr : family->devices().first(); }
    QPointer<IxorProductCard> open(VisibleIxor* device)
    {
        QPointer<IxorProductCard> card = new IxorProductCard(device, family, &window, false);
        card->show();
        return card;
    }
    static bool released(const QPointer<IxorProductCard>& card, int ms = 5000)
    {
        return waitUntil(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return card.isNull();
            },
            ms);
    }
    static bool connected(const QPointer<IxorProductCard>& card)
    {
        return waitUntil([&] { return card && card->settingsPage(); }, 10000);
    }

    std::vector<std::unique_ptr<fakes::DeviceState>> states;
    std::vector<std::unique_ptr<fakes::FakeSwitcher>> kept;
    QMainWindow window;
    legacyunit::Unit unit;
    fakes::FakeSwitcherNotifier switchers;
    fakes::FakeTallyNotifier tallies;
    std::vector<std::unique_ptr<fakes::FakeTally>> keptTallies;
    IxorFamily* family = nullptr;
};

} // namespace

TEST_F(LegacyCard, BothHalvesOpenOverUsbAndPullingUsbReconnectsOverTheNetworkOnTheSameTab)
{
    ASSERT_NE(addNetwork(), nullptr);
    fakes::DeviceState& state = newState();
    fakes::FakeSwitcher& usb = plug(state);
    ASSERT_EQ(family->devices().size(), 1);
    ASSERT_TRUE(tile()->hasUsb() && tile()->hasNetwork());
    QPointer<IxorProductCard> card = open(tile());
    EXPECT_TRUE(card->followsFamily());
    ASSERT_TRUE(connected(card));
    EXPECT_TRUE(card->connection()->isUsbConnection());
    IxorSettingsPage* page = card->settingsPage();
    // Everything current: the Configure tab first.
    EXPECT_EQ(page->currentTab(), page->getTabIndexFromID(IxorSettingsPage::ConfigureTab));
    const int about = page->getTabIndexFromID(IxorSettingsPage::AboutTab);
    EXPECT_EQ(page->getTabIndexFromID(IxorSettingsPage::TabID(7)), about);
    page->selectTab(about);

    // The network half leaving does not touch a card over USB.
    const BonjourInfo net = unit.record("Studio", kId, "IXOR Live");
    ASSERT_TRUE(family->handlesBonjourRemoval(net));
    EXPECT_EQ(card->settingsPage(), page);
    ASSERT_TRUE(family->handlesBonjourArrival(net));
    EXPECT_TRUE(card->connection()->isUsbConnection());

    switchers.delegate->switcherRemoved(&usb);
    ASSERT_TRUE(waitUntil([&] { return card && card->settingsPage() && !card->connection()->isUsbConnection(); },
                          10000));
    EXPECT_EQ(card->settingsPage()->currentTab(), about);
    EXPECT_TRUE(card->isVisible());
    EXPECT_FALSE(card->lossTimer().isActive());
    EXPECT_FALSE(card->connectionLostDialog()->isVisible());
    EXPECT_EQ(card->connection()->networkInfo().staticAddress, "127.0.0.1");
}

// A name typed over USB and not saved goes with the page when USB goes; the page built over the
// network names it, as the switcher's card names edits dropped with a lost connection.
TEST_F(LegacyCard, AnEditDroppedWithTheUsbConnectionIsNamedOnTheNextPage)
{
    ASSERT_NE(addNetwork(), nullptr);
    fakes::DeviceState& state = newState();
    fakes::FakeSwitcher& usb = plug(state);
    QPointer<IxorProductCard> card = open(tile());
    ASSERT_TRUE(connected(card));
    ASSERT_TRUE(card->connection()->isUsbConnection());
    IxorSettingsPage* page = card->settingsPage();
    ASSERT_TRUE(page->aboutTab()->nameEdit()->isEnabled());
    page->aboutTab()->nameEdit()->setText(QStringLiteral("Typed Name"));
    ASSERT_TRUE(page->hasChanges());
    EXPECT_TRUE(page->noticeLabel()->isHidden());

    switchers.delegate->switcherRemoved(&usb);
    ASSERT_TRUE(waitUntil([&] { return card && card->settingsPage() && !card->connection()->isUsbConnection(); },
                          10000));
    QLabel* notice = card->settingsPage()->noticeLabel();
    EXPECT_FALSE(notice->isHidden());
    EXPECT_EQ(notice->text(),
              "The connection was lost before these edits were saved, and they were dropped: Device Name.");
}

TEST_F(LegacyCard, AUnitGoneLongerThanTheGracePeriodShowsTheConnectionLostDialog)
{
    fakes::DeviceState& state = newState();
    fakes::FakeSwitcher& usb = plug(state);
    QPointer<IxorProductCard> card = open(tile());
    ASSERT_TRUE(connected(card));
    card->setLossGrace(150);
    switchers.delegate->switcherRemoved(&usb);
    EXPECT_TRUE(family->devices().isEmpty());
    EXPECT_TRUE(card->lossTimer().isActive());
    EXPECT_FALSE(card->connectionLostDialog()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return card->connectionLostDialog()->isVisible(); }, 3000));
    Legacy::ConnectionLostDialog* dialog = card->connectionLostDialog();
    EXPECT_EQ(dialog->headingLabel()->text(), "Connection lost.");
    EXPECT_FALSE(card->isVisible());
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(released(card));
}

TEST_F(LegacyCard, AUnitBackWithinTheGracePeriodReconnectsSilently)
{
    fakes::DeviceState& state = newState();
    fakes::FakeSwitcher& usb = plug(state);
    QPointer<IxorProductCard> card = open(tile());
    ASSERT_TRUE(connected(card));
    card->settingsPage()->selectTab(card->settingsPage()->getTabIndexFromID(IxorSettingsPage::AboutTab));
    const int about = card->settingsPage()->currentTab();
    card->setLossGrace(3000);
    switchers.delegate->switcherRemoved(&usb);
    EXPECT_EQ(card->settingsPage(), nullptr);
    plug(state);
    ASSERT_TRUE(connected(card));
    EXPECT_FALSE(card->lossTimer().isActive());
    EXPECT_FALSE(card->connectionLostDialog()->isVisible());
    EXPECT_TRUE(card->connection()->isUsbConnection());
    EXPECT_EQ(card->settingsPage()->currentTab(), about);
    EXPECT_EQ(card->device(), tile());
}

TEST_F(LegacyCard, SavingWithNothingChangedReleasesTheCardWithoutAResult)
{
    fakes::DeviceState& state = newState();
    plug(state);
    QPointer<IxorProductCard> card = open(tile());
    ASSERT_TRUE(connected(card));
    QTest::mouseClick(card->settingsPage()->footer()->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(released(card));
    for (auto* d : window.findChildren<SaveSettingsDialog*>())
        EXPECT_FALSE(d->isVisible());
}

TEST_F(LegacyCard, ASaveShowsItsProgressAndResultAndReleasesTheCard)
{
    struct Case {
        const char* what;
        bool failWrites;
        int result;
        const char* heading;
    };
    const Case cases[] = {
        {"saved", false, SaveSettingsDialog::Saved, "Succesfully saved configuration to device."},
        {"failed", true, SaveSettingsDialog::SaveFailed, "Failed to apply configuration to device."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakes::DeviceState& state = newState();
        state.productId = 0x6004; // restarts to take network settings
        state.failWrites = c.failWrites;
        fakes::FakeSwitcher& usb = plug(state);
        QPointer<IxorProductCard> card = open(tile());
        ASSERT_TRUE(connected(card));
        IxorConfigureTab* configure = card->settingsPage()->configureTab();
        ASSERT_NE(configure->addressEdit(), nullptr);
        configure->addressEdit()->setText("10.0.0.6");
        configure->onIpAddressChanged("10.0.0.6");
        ASSERT_NE(configure->changeFlags(), 0);
        SaveSettingsDialog* dialog = card->saveDialog();
        QSignalSpy statuses(card->settingsPage(), &IxorSettingsPage::saveSettingsStarted);
        QTest::mouseClick(card->settingsPage()->footer()->saveButton(), Qt::LeftButton);
        EXPECT_EQ(statuses.count(), 1);
        EXPECT_FALSE(card->isVisible());
        ASSERT_TRUE(waitUntil([&] { return dialog->status() == c.result; }, 10000));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->headingLabel()->text(), c.heading);
        EXPECT_TRUE(card->isSaved());
        EXPECT_EQ(state.address, c.failWrites ? "10.0.0.5" : "10.0.0.6");
        // A saved card does not come back with its unit.
        switchers.delegate->switcherRemoved(&usb);
        plug(state);
        settle(100);
        EXPECT_EQ(card->settingsPage(), nullptr);
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        EXPECT_TRUE(released(card));
        switchers.delegate->switcherRemoved(kept.back().get());
    }
}

TEST_F(LegacyCard, TheUpdateOfferFollowsTheUnitsCurrency)
{
    struct Case {
        const char* what;
        legacyunit::Unit::State state;
        bool answerUpdate;
        bool languageOnly;
    };
    const Case cases[] = {
        {"older firmware, continue", legacyunit::Unit::OlderFirmware, false, false},
        {"older firmware, update", legacyunit::Unit::OlderFirmware, true, false},
        {"other language data, update", legacyunit::Unit::OtherLanguage, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unit.setState(c.state);
        VisibleIxor* device = addNetwork();
        ASSERT_NE(device, nullptr);
        QPointer<IxorProductCard> card = open(device);
        QSignalSpy firmware(card.data(), &IxorProductCard::firmwareUpdateRequested);
        QSignalSpy language(card.data(), &IxorProductCard::languageUpdateRequested);
        ASSERT_TRUE(waitUntil([&] { return card->updateDialog()->isVisible(); }, 10000));
        Legacy::FirmwareUpdateDialog* offer = card->updateDialog();
        EXPECT_EQ(offer->status(), Legacy::FirmwareUpdateDialog::UpdateAvailable);
        EXPECT_EQ(offer->category(), "switcher");
        EXPECT_FALSE(card->isVisible());
        EXPECT_EQ(card->languageOnly(), c.languageOnly);
        EXPECT_EQ(card->settingsPage()->currentTab(),
                  card->settingsPage()->getTabIndexFromID(IxorSettingsPage::AboutTab));
        if (!c.answerUpdate) {
            EXPECT_EQ(offer->cancelButton()->text(), "Continue");
            QTest::mouseClick(offer->cancelButton(), Qt::LeftButton);
            EXPECT_TRUE(card->isVisible());
            EXPECT_FALSE(offer->isVisible());
            EXPECT_EQ(firmware.count() + language.count(), 0);
            delete card.data();
        } else {
            QTest::mouseClick(offer->saveButton(), Qt::LeftButton);
            if (c.languageOnly) {
                ASSERT_EQ(language.count(), 1);
                EXPECT_EQ(language.at(0).at(0).value<VisibleIxor*>(), device);
                EXPECT_EQ(language.at(0).at(2).toString(), "en-us");
                EXPECT_EQ(firmware.count(), 0);
            } else {
                ASSERT_EQ(firmware.count(), 1);
                EXPECT_EQ(firmware.at(0).at(0).value<VisibleIxor*>(), device);
                EXPECT_EQ(firmware.at(0).at(1).value<QMainWindow*>(), &window);
                EXPECT_EQ(firmware.at(0).at(2).value<Legacy::FirmwareUpdateController::UpdateFlags>(), 0);
            }
            EXPECT_NE(family->updateController(), nullptr);
            EXPECT_TRUE(released(card));
        }
        ASSERT_TRUE(family->handlesBonjourRemoval(unit.record("Studio", kId, "IXOR Live")));
    }
}

TEST_F(LegacyCard, AUsbUnitThatIsNotCurrentOpensOnTheAboutTabWithoutAnOffer)
{
    fakes::DeviceState& state = newState();
    state.firmwareCurrent = false;
    plug(state);
    QPointer<IxorProductCard> card = open(tile());
    ASSERT_TRUE(connected(card));
    EXPECT_TRUE(card->isVisible());
    EXPECT_FALSE(card->updateDialog()->isVisible());
    EXPECT_EQ(card->settingsPage()->currentTab(),
              card->settingsPage()->getTabIndexFromID(IxorSettingsPage::AboutTab));
}

TEST_F(LegacyCard, ANetworkUnitThatFailsToConnectShowsFailedToConnect)
{
    unit.sim.stop();
    VisibleIxor* device = addNetwork();
    family->showDevice(device); // network only: the card at once
    auto cards = window.findChildren<IxorProductCard*>();
    ASSERT_EQ(cards.size(), 1);
    QPointer<IxorProductCard> card = cards.first();
    EXPECT_TRUE(released(card, 10000));
    auto failed = window.findChildren<Legacy::FailedToConnectDialog*>();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0]->isVisible());
    EXPECT_EQ(failed[0]->headingLabel()->text(), "Failed to connect.");
    QPointer<Legacy::FailedToConnectDialog> dialog = failed[0];
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.isNull();
    }));
}

TEST_F(LegacyCard, TheHiddenViewForcesAnUpdateOnlyForCompatibleHardware)
{
    unsigned short supported = 0;
    ASSERT_TRUE(GetDeviceVersion(kLive, &supported));
    for (bool compatible : {true, false}) {
        SCOPED_TRACE(compatible ? "compatible" : "newer hardware");
        BonjourInfo r = unit.record("Studio", kId, "IXOR Live");
        r.text["device version"] = std::to_string(compatible ? supported : supported + 1);
        ASSERT_TRUE(family->handlesBonjourArrival(r));
        QPointer<IxorProductCard> card = open(family->findDevice(r));
        ASSERT_TRUE(connected(card));
        QSignalSpy firmware(card.data(), &IxorProductCard::firmwareUpdateRequested);
        bool sawBox = false;
        bool forceEnabled = false;
        QString info;
        // The box runs modally: look at it from a timer and press a button.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            sawBox = true;
            EXPECT_EQ(box->text(), "IXOR Switcher Information");
            for (QAbstractButton* b : box->buttons())
                if (b->text() == "Force Update!")
                    forceEnabled = b->isEnabled();
            if (auto* edit = box->findChild<QPlainTextEdit*>())
                info = edit->toPlainText();
            for (QAbstractButton* b : box->buttons())
                if ((forceEnabled && b->text() == "Force Update!") || (!forceEnabled && box->buttonRole(b) == QMessageBox::RejectRole))
                    b->click();
        });
        poll.start(20);
        emit card->header()->showEasterEgg();
        EXPECT_TRUE(sawBox);
        EXPECT_EQ(forceEnabled, compatible);
        EXPECT_TRUE(info.contains("\t Product Id:\t\t0x6311\n"));
        if (compatible) {
            ASSERT_EQ(firmware.count(), 1);
            EXPECT_EQ(firmware.at(0).at(2).value<Legacy::FirmwareUpdateController::UpdateFlags>(),
                      Legacy::FirmwareUpdateController::ForceAll);
            EXPECT_TRUE(released(card));
        } else {
            EXPECT_EQ(firmware.count(), 0);
            EXPECT_FALSE(card.isNull());
            delete card.data();
        }
        ASSERT_TRUE(family->handlesBonjourRemoval(r));
    }
}

TEST_F(LegacyCard, AnUnpoweredTallyBoxEndsItsCard)
{
    fakes::DeviceState& state = newState();
    state.productId = 0x6201;
    keptTallies.push_back(std::make_unique<fakes::FakeTally>(state));
    QSignalSpy added(family, &IxorFamily::usbDeviceAdded);
    tallies.delegate->gpiTallyAdded(keptTallies.back().get());
    ASSERT_TRUE(waitUntil([&] { return added.count() == 1; }));
    QPointer<IxorProductCard> card = open(tile());
    ASSERT_TRUE(connected(card));
    state.powered = false;
    EXPECT_TRUE(released(card));
    tallies.delegate->gpiTallyRemoved(keptTallies.back().get());
}

namespace {

// A loopback address of this test process's own, so parallel tests never share port 5353.
QString ownLoopbackAddress()
{
    const unsigned pid = static_cast<unsigned>(getpid());
    return QStringLiteral("127.%1.%2.%3").arg(130 + ((pid >> 16) & 0x3F)).arg((pid >> 8) & 0xFF).arg(pid & 0xFF);
}

QStringList txtOf(const legacyunit::Unit& unit)
{
    return QStringList{QStringLiteral("txtvers=1"), QStringLiteral("class=IxorSwitcher"), QStringLiteral("name=IXOR Live"),
                       QStringLiteral("unique id=") + QString::fromStdString(kId),
                       QStringLiteral("release version=") + QString::fromLatin1(unit.sim.releaseVersion())};
}

// What the open card's About tab shows, every label's text.
QStringList aboutTexts(IxorProductCard* card)
{
    QStringList texts;
    if (card && card->settingsPage() && card->settingsPage()->aboutTab())
        for (QLabel* label : card->settingsPage()->aboutTab()->findChildren<QLabel*>())
            texts << label->text();
    return texts;
}

} // namespace

// A unit on the network that is back with another name and release (a rename and an update made
// elsewhere) shows both on its tile and in its open card within seconds, as the unit answers for
// its address.
TEST_F(LegacyCard, AUnitBackWithAnotherNameAndReleaseShowsThemOnItsTileAndCard)
{
    const QString address = ownLoopbackAddress();
    unit.sim.stop();
    unit.setState(legacyunit::Unit::OlderFirmware);
    unit.sim.setListenAddress(QHostAddress(address).toIPv4Address());
    ASSERT_TRUE(unit.sim.start(0));
    VisibleIxor::setNetworkUpdatePortForTesting(unit.sim.port());
    SetupSim::ServiceProfile profile;
    profile.instance = QStringLiteral("Legacy Sim");
    profile.types = QStringList{QStringLiteral("_corvane._tcp")};
    profile.port = unit.sim.port();
    profile.txt = txtOf(unit);
    SetupSim::UnicastResponder responder(QHostAddress(address).toIPv4Address(), profile);
    if (!responder.start())
        GTEST_SKIP() << "cannot bind " << address.toStdString() << ":5353 here";

    BonjourInfo record = unit.record("Legacy Sim", kId, "IXOR Live");
    record.hostName = address.toStdString();
    record.text["release version"] = unit.sim.releaseVersion().toStdString();
    ASSERT_TRUE(family->handlesBonjourArrival(record));
    QPointer<IxorProductCard> card = open(tile());
    card->setFollowInterval(300);
    ASSERT_TRUE(connected(card));
    const QStringList before = aboutTexts(card);
    EXPECT_EQ(tile()->deviceName(), "Legacy Sim");

    unit.setState(legacyunit::Unit::Current);
    responder.setTxt(txtOf(unit));
    responder.setInstanceSource([] { return QStringLiteral("Legacy Renamed"); });
    ASSERT_TRUE(waitUntil([&] { return tile() && tile()->deviceName() == "Legacy Renamed"; }, 10000))
        << "the tile shows the new name";
    ASSERT_TRUE(waitUntil([&] { return aboutTexts(card).contains(QStringLiteral("5.0.1 (build 48)")); }, 10000))
        << aboutTexts(card).join(" | ").toStdString() << " before: " << before.join(" | ").toStdString();
    EXPECT_FALSE(before.contains(QStringLiteral("5.0.1 (build 48)")));
    QStringList shown;
    for (QLineEdit* edit : card->findChildren<QLineEdit*>())
        shown << edit->text();
    for (QLabel* label : card->findChildren<QLabel*>())
        shown << label->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("Legacy Renamed"))) << "the card's name: " << shown.join(" | ").toStdString();
    delete card.data();
}
