// The device settings page over the simulated setup device on loopback: Save applies every tab
// and closes the card once the device is disconnected, Cancel reverts and sends nothing, a
// refused or unanswered change keeps the page open with its error and the edit, and a device
// that never reports its disconnection does not hold the card open.
#include "CardButtons.h"
#include "DeviceFakes.h"
#include "KavoProductCard.h"
#include "KavoTestPage.h"
#include "SettingsPage.h"
#include "SimSetupDevice.h"
#include "Waits.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

using testsupport::settle;
using testsupport::waitUntil;

namespace {

// Cards delete themselves later: deferred deletions run while waiting.
template <typename T>
bool gone(const QPointer<T>& object, int ms = 5000)
{
    // Processing events does not by itself deliver every deleteLater request, so each poll sends
    // the pending deletions explicitly, for all objects. The QPointer turns null once the object
    // is destroyed, which ends the wait early.
    return waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return object.isNull();
    }, ms);
}

// Gives each test a fresh simulator and a device that is connected and has its settings. openCard
// is left to the tests, so one can work with a page that has no card.
class KavoFlow : public testing::Test {
protected:
    void SetUp() override
    {
        sim.enableCommonBlocks();
        // Port 0 leaves the choice of a free port to the system. The simulator has to be started
        // before the record below is built, since the record carries the port it got.
        ASSERT_TRUE(sim.start(0));
        manager = kavoTestManager();
        potential = std::make_shared<BonjourPotentialDevice>(manager, kavoTestRecord(sim.port()));
        device = std::make_shared<KavoTestDevice>(nullptr, potential);
        // Connected before the first wait, so that no disconnection goes uncounted.
        QObject::connect(device.get(), &ConnectedDevice::disconnected, [this] { ++disconnects; });
        ASSERT_TRUE(waitUntil([this] { return device->getConnectionState() == ConnectionState::Connected; }));
        // Being connected does not yet mean that the settings have arrived. The tests compare the
        // controls with the simulator's values, so they wait for the audio meter too.
        ASSERT_TRUE(waitUntil([this] { return device->uiSettings().hasCurrentAudioMeter(); }));
    }

    void openCard()
    {
        window.resize(1000, 800);
        card = new KavoProductCard(device, &window);
        // The page is not relied on to exist when the card's constructor returns, so it is waited
        // for and fetched from the device.
        ASSERT_TRUE(waitUntil([this] { return device->page() != nullptr; }));
        page = device->page();
    }

    // Names of the blocks the device received, pings left out.
    std::vector<std::string> receivedNames() const
    {
        std::vector<std::string> names;
        // Pings come by the clock, not by what the page does, and would make the counts and the
        // emptiness checks vary from run to run.
        for (const auto& b : sim.received()) {
            if (b.name() != "PING")
                names.push_back(b.name());
        }
        return names;
    }

    // Members are destroyed in reverse order: the window goes before the device, and the simulator
    // last, so the device never outlives its peer.
    SetupSim::SimSetupDevice sim{"2.1"};
    std::shared_ptr<BonjourConnectionManager> manager;
    std::shared_ptr<BonjourPotentialDevice> potential;
    std::shared_ptr<KavoTestDevice> device;
    QMainWindow window;
    // Card and page delete themselves during the tests. A QPointer then reads as null where a
    // plain pointer would dangle.
    QPointer<KavoProductCard> card;
    QPointer<KavoTestPage> page;
    int disconnects = 0;
};

} // namespace

TEST_F(KavoFlow, SaveAppliesEveryTabSendsTheBlocksAndClosesTheCardAfterDisconnected)
{
    openCard();
    KavoTestTab* tab = page->tab;
    EXPECT_EQ(tab->name->text(), QStringLiteral("Sim Device"));
    EXPECT_EQ(tab->language->currentData().toString(), QStringLiteral("en_US"));
    EXPECT_EQ(tab->meter->checkedId(), 3);
    // Forgets the blocks exchanged while connecting, so that what is counted below comes from Save
    // alone.
    sim.clearTranscript();

    tab->name->setText(QStringLiteral("Studio B"));
    KavoComboBoxTBase(tab->language).set(QStringLiteral("de_DE"));
    KavoButtonRowTBase(tab->meter).set(1);
    int applied = 0;
    int appliedSecond = 0;
    int closeSignals = 0;
    // The page and its tabs no longer exist once the card is gone, so their counters are copied
    // while closePage is being emitted. This also shows that both tabs were applied before the
    // page asked to close.
    QObject::connect(page, &KavoSettingsPage::closePage, [&] {
        ++closeSignals;
        applied = page->tab->applied;
        appliedSecond = page->second->applied;
    });
    page->footer()->saveButton()->click();
    // Checked straight after the click, before events run: the page is waiting for the device and
    // has not closed yet.
    EXPECT_TRUE(page->isAwaitingAnswers());
    ASSERT_TRUE(gone(card));
    EXPECT_EQ(closeSignals, 1);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(appliedSecond, 1);
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(sim.stateValue("IDENTITY", "Label"), "Studio B");
    EXPECT_EQ(sim.stateValue("UI SETTINGS", "Current Locale"), "de_DE");
    EXPECT_EQ(sim.stateValue("UI SETTINGS", "Current Audio Meter"), "PPM -18dB");
    const auto names = receivedNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "IDENTITY"), 1);
    // Language and meter are two edits of the same block and go out as two messages, while the
    // name makes the single IDENTITY one.
    EXPECT_EQ(std::count(names.begin(), names.end(), "UI SETTINGS"), 2);
}

TEST_F(KavoFlow, SaveWithoutEditsSendsNothingAndCloses)
{
    openCard();
    sim.clearTranscript();
    page->footer()->saveButton()->click();
    ASSERT_TRUE(gone(card));
    EXPECT_TRUE(receivedNames().empty());
}

TEST_F(KavoFlow, CancelRevertsEveryTabAndSendsNothing)
{
    openCard();
    sim.clearTranscript();
    page->tab->name->setText(QStringLiteral("Never sent"));
    // The meter starts at button 3, so 0 is a real edit that would be sent if Cancel applied it.
    KavoButtonRowTBase(page->tab->meter).set(0);
    QString nameAfterRevert;
    int reverted = 0;
    int revertedSecond = 0;
    // Read inside the signal because the page is destroyed soon after. It also fixes the order:
    // tabs are reverted before closePage is emitted.
    QObject::connect(page, &KavoSettingsPage::closePage, [&] {
        nameAfterRevert = page->tab->name->text();
        reverted = page->tab->reverted;
        revertedSecond = page->second->reverted;
    });
    page->footer()->cancelButton()->click();
    ASSERT_TRUE(gone(card));
    EXPECT_EQ(reverted, 1);
    EXPECT_EQ(revertedSecond, 1);
    EXPECT_EQ(nameAfterRevert, QStringLiteral("Sim Device"));
    EXPECT_TRUE(receivedNames().empty());
    EXPECT_EQ(sim.stateValue("IDENTITY", "Label"), "Sim Device");
}

TEST_F(KavoFlow, RefusedChangeKeepsThePageOpenWithTheErrorAndTheEdit)
{
    openCard();
    // Set only after the card is open, so that connecting and loading run undisturbed.
    sim.faults().refuseChanges = true;
    QSignalSpy failed(page.data(), &KavoSettingsPage::saveFailed);
    QSignalSpy closing(page.data(), &KavoSettingsPage::closePage);
    page->tab->name->setText(QStringLiteral("Studio <b>B</b>"));
    page->footer()->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));
    // Nothing can be waited for when the expected outcome is that nothing happens. The pause gives
    // a wrongly started close the time to show up.
    settle(200);
    // These two are assertions, not expectations, because the lines below use the page.
    ASSERT_FALSE(card.isNull());
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(closing.count(), 0);
    EXPECT_EQ(device->getConnectionState(), ConnectionState::Connected);
    EXPECT_EQ(page->tab->name->text(), QStringLiteral("Studio <b>B</b>"));
    EXPECT_FALSE(page->errorLabel()->isHidden());
    // The name contains tags. As plain text the label shows them as typed instead of drawing a
    // bold B.
    EXPECT_EQ(page->errorLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(page->errorLabel()->text(),
              QStringLiteral("The settings were not saved. The device refused the name \"Studio <b>B</b>\"."));
    EXPECT_TRUE(page->footer()->saveButton()->isEnabled());
    EXPECT_EQ(sim.stateValue("IDENTITY", "Label"), "Sim Device");

    // Once the device takes it, the same edit saves.
    sim.faults().refuseChanges = false;
    // No control is touched between the two saves, so the refused edit must still count as
    // unsaved. Otherwise the page would close without sending it.
    page->footer()->saveButton()->click();
    ASSERT_TRUE(gone(card));
    EXPECT_EQ(sim.stateValue("IDENTITY", "Label"), "Studio <b>B</b>");
}

TEST_F(KavoFlow, UnansweredChangeKeepsThePageOpenWithTheError)
{
    device->getBlockProtocolClient()->setIntervalsForTesting(300, 2500);
    // The answer (and the report after it) comes long after the client's time-out.
    sim.faults().answerDelayMs = 3000;
    // Without a card: after a time-out the client drops the connection, and a card would then
    // show its connection-lost dialog instead of the page.
    KavoTestPage lone(nullptr, device);
    QSignalSpy failed(&lone, &KavoSettingsPage::saveFailed);
    QSignalSpy closing(&lone, &KavoSettingsPage::closePage);
    lone.tab->name->setText(QStringLiteral("Lost"));
    lone.onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));
    settle(100);
    EXPECT_EQ(closing.count(), 0);
    EXPECT_FALSE(lone.isClosing());
    EXPECT_EQ(lone.tab->name->text(), QStringLiteral("Lost"));
    EXPECT_FALSE(lone.errorLabel()->isHidden());
    // The signal carries only the device's part of the message. The lead-in "The settings were not
    // saved." appears in the error label, as the refused change above shows.
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("The device did not answer the change of the name \"Lost\"."));
}

namespace {

// A connected device whose close() may or may not lead to disconnected().
class QuietDevice : public ConnectedDevice {
public:
    QuietDevice(std::shared_ptr<PotentialDevice> const& p, bool reportsDisconnect)
        : ConnectedDevice(nullptr, p), reportsDisconnect(reportsDisconnect)
    {
        // Declares itself connected at once, without any network traffic.
        updateConnectionState(ConnectionState::Connected);
    }
    void close() override
    {
        ++closes;
        // The signal is emitted from the event loop, after close() has returned, and not in the
        // middle of the caller's work. With this as context, the timer is dropped if the device is
        // destroyed first.
        if (reportsDisconnect)
            QTimer::singleShot(0, this, [this] { emit disconnected(); });
    }
    void buildProductPages(KavoProductCard* card) override
    {
        // shared_from_this needs a device that is already owned by a shared_ptr, so the test
        // creates it with make_shared.
        auto* page = new KavoSettingsPage(card, shared_from_this());
        // The second value limits the wait for disconnected(). It is short so that the silent
        // cases finish quickly.
        page->setWaitTimesForTesting(5000, waitMs);
        QObject::connect(page, &KavoSettingsPage::closePage, card, &QWidget::close);
        card->addPage(page);
        // The local variable hides the member of the same name, hence the explicit this.
        this->page = page;
    }
    bool reportsDisconnect;
    int closes = 0;
    int waitMs = 300;
    QPointer<KavoSettingsPage> page;
};

} // namespace

TEST(KavoPageClosing, SaveWithNoTabsClosesOnDisconnectedOrAfterABoundedWait)
{
    struct Case {
        bool reportsDisconnect;
        bool save;
    };
    // Save and Cancel are each tried with a device that reports its disconnection and with one
    // that stays silent.
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(std::to_string(c.reportsDisconnect) + " " + std::to_string(c.save));
        auto manager = std::make_shared<FakeManager>(QStringLiteral("Net"), nullptr);
        auto potential = std::make_shared<FakePotential>(manager, QStringLiteral("U1"), ConnectionType::Ethernet);
        auto device = std::make_shared<QuietDevice>(potential, c.reportsDisconnect);
        QMainWindow window;
        QPointer<KavoProductCard> card = new KavoProductCard(device, &window);
        ASSERT_TRUE(waitUntil([&] { return !device->page.isNull(); }));
        EXPECT_EQ(device->page->numTabs(), 0);
        QElapsedTimer clock;
        clock.start();
        if (c.save)
            device->page->footer()->saveButton()->click();
        else
            device->page->footer()->cancelButton()->click();
        // The limit lies below the page's other wait time of 5000 ms, so a card that closed only
        // after that one would fail here.
        ASSERT_TRUE(gone(card, 3000));
        // Both buttons must close the device, and exactly once.
        EXPECT_EQ(device->closes, 1);
        // The 250 ms mark separates the two paths: a reported disconnection closes the card almost
        // at once, a silent device after about 300 ms. The 50 ms in between allow for coarse
        // timers that fire a little early.
        if (c.reportsDisconnect)
            EXPECT_LT(clock.elapsed(), 250);
        else
            EXPECT_GE(clock.elapsed(), 250);
    }
}
