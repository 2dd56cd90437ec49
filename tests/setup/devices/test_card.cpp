// The product card over a scripted connected device, the connection-lost dialog, and the firmware
// update dialog and controller with a fake updater; teardown in every order.
#include "CardButtons.h"
#include "DeviceFakes.h"
#include "FirmwareUpdateController.h"
#include "KavoFamily.h"
#include "KavoVisibleDevice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include "Waits.h"

namespace {

// Dialog bodies keep their last two words together with a no-break space.
QString shown(const QLabel* label)
{
    // Lets the expected texts be written with ordinary spaces.
    return label->text().replace(QChar(0x00A0), QLatin1Char(' '));
}

// Waits until a closed widget has been deleted (deferred deletes run outside an event loop too).
template <typename T>
bool waitDeleted(const QPointer<T>& object)
{
    return testsupport::waitUntil([&object] {
        // Processing events does not by itself deliver a deferred delete when no event loop is
        // running, so these are sent by hand on every round. The QPointer turns null once the
        // object is destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return object.isNull();
    });
}

// One family with one unit, whose connections are scripted devices. A case sets nextState, makes a
// card, and then drives the connection through last().
class Cards : public testing::Test {
protected:
    void SetUp() override
    {
        window.resize(800, 700);
        window.show();
        family = new KavoFamily(QStringLiteral("Test family"), {}, &window);
        manager = std::make_shared<FakeManager>(QStringLiteral("Ethernet"), family);
        family->addConnectionManager(manager);
        // Stands in for making a connection. The hook gets a plain pointer, so it looks up the
        // shared pointer with the same address among the visible device's entries; the scripted
        // device needs that one to share ownership. The state is set before returning, so the card
        // first sees the device already in nextState.
        manager->connect = [this](KavoVisibleDevice* v, PotentialDevice* d) {
            std::shared_ptr<PotentialDevice> held;
            for (const auto& entry : v->potentialDevices())
                if (entry.get() == d)
                    held = entry;
            auto device = std::make_shared<ScriptedDevice>(v, held);
            device->setState(nextState);
            // Kept weakly, so the list does not prolong a connection's life and a case can check
            // that the card has let it go.
            made.push_back(device);
            return device;
        };
        potential = std::make_shared<FakePotential>(manager, QStringLiteral("unit"), ConnectionType::Ethernet);
        // Adding the unit makes the visible device that the next line fetches.
        family->addPotentialDevice(potential);
        visible = family->devices().front();
    }

    // Runs events still queued while the window, the family and the other members exist.
    void TearDown() override { QApplication::processEvents(); }

    // The connecting page is recognised by its type and other pages by their object name. A card
    // without a current page gives an empty string.
    QString pageName(KavoProductCard* card) const
    {
        QWidget* page = card->pages()->currentWidget();
        if (!page)
            return QString();
        if (qobject_cast<ConnectingStatusPage*>(page))
            return QStringLiteral("connecting");
        return page->objectName();
    }

    // Null when no connection was made, and also when the latest one has already been released.
    // The result is a strong reference, so holding on to it keeps the connection alive.
    std::shared_ptr<ScriptedDevice> last() const { return made.empty() ? nullptr : made.back().lock(); }

    // Declared first and so destroyed last. The family is its child and goes with it, after the
    // fixture's shared pointers have been released.
    QMainWindow window;
    KavoFamily* family = nullptr;
    std::shared_ptr<FakeManager> manager;
    std::shared_ptr<FakePotential> potential;
    std::shared_ptr<KavoVisibleDevice> visible;
    // Read when a connection is made. Changing it later affects the next connection, not the
    // current one.
    ConnectionState nextState = ConnectionState::Idle;
    std::vector<std::weak_ptr<ScriptedDevice>> made;
};

} // namespace

TEST_F(Cards, FollowsTheDeviceThroughConnectingConnectedAndInterrupted)
{
    // The constructor asks for the connection, so last() has a device as soon as the card exists.
    QPointer<KavoProductCard> card = new KavoProductCard(visible.get(), &window);
    card->show();
    auto device = last();
    ASSERT_TRUE(device);
    EXPECT_EQ(pageName(card), QStringLiteral("connecting"));
    EXPECT_EQ(card->pages()->count(), 1);

    device->setState(ConnectionState::Connecting);
    // The card follows state changes through the event loop, hence the waits after each one.
    ASSERT_TRUE(testsupport::waitUntil([&] { return card->pages()->count() == 1 && pageName(card) == "connecting"; }));
    device->setState(ConnectionState::Connected);
    ASSERT_TRUE(testsupport::waitUntil([&] { return pageName(card) == QStringLiteral("devicePage"); }));
    // The device's own page is built once. The page count of 1 below shows that it took the place
    // of the connecting page instead of being added to it.
    EXPECT_EQ(device->builds, 1);
    EXPECT_EQ(card->pages()->count(), 1);
    EXPECT_FALSE(card->connectionLostDialog().isVisible());

    // Losing the connection has two effects: the connecting page comes back and the lost dialog
    // opens on top.
    device->setState(ConnectionState::Interrupted);
    ASSERT_TRUE(testsupport::waitUntil([&] { return pageName(card) == QStringLiteral("connecting"); }));
    ConnectionLostDialog& dialog = card->connectionLostDialog();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.headingLabel()->text(), QStringLiteral("Network Disconnected!"));
    EXPECT_EQ(shown(dialog.bodyLabel()),
              QStringLiteral("Please check that your Mini and computer are connected to the network and powered on."));
    EXPECT_EQ(dialog.connectionState(), ConnectionState::Interrupted);
    // Hidden by hand, so that the dialog would be seen again if the next state change reopened it.
    dialog.hide();
    device->setState(ConnectionState::Connecting); // reported once only
    testsupport::settle(50);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(pageName(card), QStringLiteral("connecting"));
    delete card;
}

TEST_F(Cards, ADeviceAlreadyConnectedGetsItsPagesAtOnce)
{
    // Set before the card is made. The device then sends no further change, so the card has to
    // look at the state itself in its constructor; no waiting is done before the page is checked.
    nextState = ConnectionState::Connected;
    auto* card = new KavoProductCard(visible.get(), &window);
    EXPECT_EQ(pageName(card), QStringLiteral("devicePage"));
    EXPECT_TRUE(card->pagesBuilt());
    delete card;
}

TEST_F(Cards, CancelOnTheConnectingPageClosesTheCard)
{
    QPointer<KavoProductCard> card = new KavoProductCard(visible.get(), &window);
    card->show();
    auto* page = qobject_cast<ConnectingStatusPage*>(card->pages()->currentWidget());
    ASSERT_TRUE(page);
    // Held weakly on purpose. A strong reference in the test would keep the device alive and hide
    // whether the card had released it.
    std::weak_ptr<ScriptedDevice> device = last();
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    // Closing deletes the card later and not inside the click, so the test waits for it to go.
    ASSERT_TRUE(waitDeleted(card));
    EXPECT_TRUE(device.expired()); // the card held the last reference
}

TEST_F(Cards, ClosingTheLostDialogReconnectsOrClosesTheCard)
{
    nextState = ConnectionState::Connected;
    QPointer<KavoProductCard> card = new KavoProductCard(visible.get(), &window);
    card->show();
    // Weak for the same purpose: the reconnection has to free the first device, which is checked
    // after the click.
    std::weak_ptr<ScriptedDevice> first = last();
    first.lock()->setState(ConnectionState::Interrupted);
    ASSERT_TRUE(testsupport::waitUntil([&] { return card->connectionLostDialog().isVisible(); }));

    // Set before the click, because closing the dialog makes the new connection within the click
    // itself. That is why the checks below need no waiting.
    nextState = ConnectionState::Connecting;
    QTest::mouseClick(card->connectionLostDialog().closeButton(), Qt::LeftButton);
    EXPECT_FALSE(card->connectionLostDialog().isVisible());
    ASSERT_EQ(made.size(), 2u);
    EXPECT_TRUE(first.expired()); // the old connection is released
    EXPECT_EQ(card->connectedDevice(), last());
    EXPECT_EQ(pageName(card), QStringLiteral("connecting"));

    last()->setState(ConnectionState::Connected);
    ASSERT_TRUE(testsupport::waitUntil([&] { return pageName(card) == QStringLiteral("devicePage"); }));
    last()->setState(ConnectionState::Interrupted);
    ASSERT_TRUE(testsupport::waitUntil([&] { return card->connectionLostDialog().isVisible(); }));
    // The fixture still holds both the potential and the visible device, so the objects live on.
    // What is missing is the entry to connect through, and the card then closes instead of trying
    // again.
    family->removePotentialDevice(potential); // the unit left discovery meanwhile
    QTest::mouseClick(card->connectionLostDialog().closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitDeleted(card));
    // Still two: the last click made no further connection.
    EXPECT_EQ(made.size(), 2u);
}

TEST_F(Cards, NoConnectionGivesAConnectingPageWithCancel)
{
    // The hook returns null, as when no connection can be made. The card must cope without a
    // device and still offer a way out.
    manager->connect = [](KavoVisibleDevice*, PotentialDevice*) { return std::shared_ptr<ConnectedDevice>(); };
    QPointer<KavoProductCard> card = new KavoProductCard(visible.get(), &window);
    EXPECT_EQ(pageName(card), QStringLiteral("connecting"));
    auto* page = qobject_cast<ConnectingStatusPage*>(card->pages()->currentWidget());
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitDeleted(card));
}

TEST_F(Cards, TeardownInEitherOrder)
{
    {
        // Card first, device after.
        auto* card = new KavoProductCard(visible.get(), &window);
        std::shared_ptr<ScriptedDevice> device = last();
        delete card;
        // The device outlives its card here, and this change must not reach the deleted widget.
        device->setState(ConnectionState::Connected);
        testsupport::settle(20);
    }
    {
        // The device's other holders go first; a state change queued for the card is dropped with it.
        auto* card = new KavoProductCard(visible.get(), &window);
        // The change is still waiting in the event queue when the card is deleted, so it is
        // discarded along with the receiver.
        last()->setState(ConnectionState::Connected);
        delete card;
        testsupport::settle(20);
        EXPECT_TRUE(made.back().expired());
    }
    {
        // The visible device goes before the connection: the answers fall back.
        auto device = std::make_shared<ScriptedDevice>(visible.get(), potential);
        auto* card = new KavoProductCard(device, &window);
        // The family and the fixture hold the visible device; once both have let go it is
        // destroyed, although the connection still refers to it. Answers that need it turn into
        // null, empty or false, while the device's own release version stays known.
        family->removePotentialDevice(potential);
        visible.reset();
        EXPECT_EQ(device->getVisibleDevice(), nullptr);
        EXPECT_EQ(device->getAvailableReleaseVersionString(), QString());
        EXPECT_EQ(device->getAvailableBuildIdentifierString(), QString());
        EXPECT_FALSE(device->isCompatibleHardware());
        EXPECT_FALSE(device->getFirmwareUpdateAvailable());
        EXPECT_EQ(device->getCurrentReleaseVersionString(), QStringLiteral("2.1"));
        // The card is still open and has to handle a state change with its visible device gone.
        device->setState(ConnectionState::Connected);
        testsupport::settle(20);
        delete card;
    }
}

TEST_F(Cards, DeviceInformationText)
{
    // A small value, to show that the revision is padded to four hex digits: 0x00ff.
    potential->hardware = 0x00ff;
    nextState = ConnectionState::Connecting;
    auto* card = new KavoProductCard(visible.get(), &window);
    const QString expected = QStringLiteral(
        "** Device Information:\n\n"
        "\tModel Name:          IXOR Test Mini\n"
        "\tDevice Name:         Desk unit\n"
        "\tUnique ID:           unit\n"
        "\tProduct Id:          0x12ab\n"
        "\tHardware Revision:   0x00ff\n"
        "\tFirmware Build:      abc123\n"
        "\tRelease Version:     2.1\n"
        "\n"
        "\tConnection Type:     Ethernet\n"
        "\tConnection State:    Connecting\n"
        "\tConnection Info:     127.0.0.1:9977\n"
        "\n"
        "** Available Firmware:\n\n"
        "\tFirmware Build:      abc123\n"
        "\tRelease Version:     2.1\n"
        "\n");
    // Compared as standard strings so that a mismatch is printed as readable text.
    EXPECT_EQ(card->getDeviceInfo().toStdString(), expected.toStdString());
    delete card;
    // Values outside the enumeration give a question mark.
    EXPECT_EQ(connectionTypeText(static_cast<ConnectionType>(9)), QStringLiteral("?"));
    EXPECT_EQ(connectionStateText(static_cast<ConnectionState>(9)), QStringLiteral("?"));
}

TEST_F(Cards, ConnectionLostTexts)
{
    // A heading of its own needs both a known connection type and the state Interrupted. Any other
    // pair, such as USB while still connecting, falls back to the general text with the product's
    // name.
    struct Case {
        ConnectionType type;
        ConnectionState state;
        const char* heading;
        const char* body;
    } cases[] = {
        {ConnectionType::Ethernet, ConnectionState::Interrupted, "Network Disconnected!",
         "Please check that your Mini and computer are connected to the network and powered on."},
        {ConnectionType::USB, ConnectionState::Interrupted, "USB Disconnected!",
         "Please check that your Mini is connected via USB and powered on."},
        {ConnectionType::USB, ConnectionState::Connecting, "Mini Disconnected!",
         "Please check that your Mini is connected and powered on."},
        {ConnectionType::None, ConnectionState::Interrupted, "Mini Disconnected!",
         "Please check that your Mini is connected and powered on."},
    };
    for (const auto& c : cases) {
        ConnectionLostDialog dialog(&window, QStringLiteral("Mini"));
        // The dialog has no text until it has been given the type and the state.
        EXPECT_TRUE(dialog.headingLabel()->text().isEmpty());
        dialog.setConnectionType(c.type);
        dialog.setConnectionState(c.state);
        EXPECT_EQ(dialog.headingLabel()->text(), QString::fromLatin1(c.heading));
        EXPECT_EQ(shown(dialog.bodyLabel()), QString::fromLatin1(c.body));
        EXPECT_EQ(dialog.closeButton()->text(), QStringLiteral("Close"));
        EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("Connection Lost"));
    }
}

TEST_F(Cards, ConnectionStateChangesOnlyWhenItDiffers)
{
    ScriptedDevice device(visible.get(), potential);
    QSignalSpy spy(&device, &ConnectedDevice::connectionStateChanged);
    device.setState(ConnectionState::Connecting);
    // Setting the same state again is no change and must send no signal. The card reacts to each
    // signal, so a repeat would reach it as a new event.
    device.setState(ConnectionState::Connecting);
    EXPECT_EQ(spy.count(), 1);
    QSignalSpy gone(&device, &ConnectedDevice::disconnected);
    device.close();
    EXPECT_EQ(gone.count(), 1);
    EXPECT_EQ(device.getConnectionType(), ConnectionType::Ethernet);
}

// ---- firmware update -----------------------------------------------------------------------

TEST_F(Cards, FirmwareDialogStates)
{
    // A null button text means that the button must be hidden. Each status offers a pair of
    // buttons, a single one, or, while updating, none at all but a progress bar.
    struct Case {
        FirmwareUpdateDialog::UpdateStatus status;
        const char* heading;
        const char* body;
        const char* no;
        const char* yes;
        const char* one;
        bool progress;
    } cases[] = {
        {FirmwareUpdateDialog::Available, "Update Available!",
         "You can still use the Mini if you don't update, but it may be missing the latest features.", "Continue",
         "Update", nullptr, false},
        {FirmwareUpdateDialog::Required, "Update Required!", "Would you like to update your Mini software now?", "Cancel",
         "Update", nullptr, false},
        {FirmwareUpdateDialog::Updating, "Updating Software...", "Please don't unplug the Mini while updating!", nullptr,
         nullptr, nullptr, true},
        {FirmwareUpdateDialog::Complete, "Update Complete!", "Your Mini has been updated and is ready to use.", nullptr,
         nullptr, "Done", false},
        {FirmwareUpdateDialog::Failed, "Update Failed!", "Please check your connections and try again.", nullptr, nullptr,
         "Close", false},
        {FirmwareUpdateDialog::Incompatible, "Software Incompatible!",
         "Please download the latest version of your Mini software.", nullptr, nullptr, "Close", false},
    };
    for (const auto& c : cases) {
        FirmwareUpdateDialog dialog(&window);
        dialog.setDeviceName(QStringLiteral("Mini"));
        // Shown before the checks, because a child of a hidden window counts as not visible and
        // every visibility test would then give false.
        dialog.show();
        dialog.setStatus(c.status);
        EXPECT_EQ(dialog.headingLabel()->text(), QString::fromLatin1(c.heading));
        EXPECT_EQ(shown(dialog.bodyLabel()), QString::fromLatin1(c.body));
        // The heading is added to the message because all rows share these lines.
        EXPECT_EQ(dialog.cancelButton()->isVisible(), c.no != nullptr) << c.heading;
        EXPECT_EQ(dialog.saveButton()->isVisible(), c.yes != nullptr) << c.heading;
        EXPECT_EQ(dialog.closeButton()->isVisible(), c.one != nullptr) << c.heading;
        EXPECT_EQ(dialog.progressBar()->isVisible(), c.progress) << c.heading;
        if (c.no) {
            EXPECT_EQ(dialog.cancelButton()->text(), QString::fromLatin1(c.no));
        }
        if (c.yes) {
            EXPECT_EQ(dialog.saveButton()->text(), QString::fromLatin1(c.yes));
        }
        if (c.one) {
            EXPECT_EQ(dialog.closeButton()->text(), QString::fromLatin1(c.one));
        }
        EXPECT_EQ(dialog.titleLabel()->text(), c.status == FirmwareUpdateDialog::Incompatible
                                                   ? QStringLiteral("Incompatible Software")
                                                   : QStringLiteral("Software Update"));
    }
}

TEST_F(Cards, ControllerOffersRunsAndReports)
{
    QPointer<FakeUpdater> updater;
    // The hook refers to a local variable of this test, and it is cleared below while that
    // variable still exists.
    manager->updater = [&updater](KavoVisibleDevice*, PotentialDevice*) {
        auto* made = new FakeUpdater;
        updater = made;
        // Releasing the updater may happen while it is still sending its own signal, so it is
        // deleted later from the event loop and not on the spot.
        return QSharedPointer<DeviceFirmwareUpdater>(made, &QObject::deleteLater);
    };
    // In each row openAfter is the opposite of required: after an optional update the device may
    // be opened, whether it was declined, completed or failed, and after a required one it is not.
    struct Case {
        bool required;
        bool accept;
        int outcome; // -1: not run
        bool openAfter;
    } cases[] = {
        {false, false, -1, true}, // "Continue"
        {true, false, -1, false}, // "Cancel"
        {false, true, 0, true},
        {true, true, 0, false}, // a completed required update: "Done" opens nothing
        {false, true, 3, true},
    };
    for (const auto& c : cases) {
        FirmwareUpdateController controller(&window, visible);
        QPointer<FirmwareUpdateDialog> dialog = controller.dialog();
        QSignalSpy done(&controller, &FirmwareUpdateController::firmwareUpdated);
        // The first argument asks the user before starting, the second says whether the update is
        // required.
        controller.updateFirmware(true, c.required);
        EXPECT_EQ(dialog->status(), c.required ? FirmwareUpdateDialog::Required : FirmwareUpdateDialog::Available);
        EXPECT_EQ(dialog->deviceName(), QStringLiteral("Mini"));
        if (!c.accept) {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
            // The updater is made by accepting and not before. The run count of 1 below shows that
            // this is a fresh one and not the one from an earlier row.
            ASSERT_TRUE(updater);
            EXPECT_EQ(updater->runs, 1);
            EXPECT_EQ(dialog->status(), FirmwareUpdateDialog::Updating);
            updater->progress(40);
            EXPECT_EQ(dialog->progressBar()->value(), 40);
            // A negative value means that the amount is unknown. A progress bar whose maximum is 0
            // shows a busy indicator.
            updater->progress(-1);
            EXPECT_EQ(dialog->progressBar()->maximum(), 0);
            // 0 is success and any other code, such as 3, is shown as a failure.
            updater->finish(c.outcome);
            EXPECT_EQ(dialog->status(), c.outcome == 0 ? FirmwareUpdateDialog::Complete : FirmwareUpdateDialog::Failed);
            // The result stays on screen first; the report is sent when the user closes the
            // dialog.
            EXPECT_EQ(done.count(), 0);
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        }
        ASSERT_EQ(done.count(), 1);
        EXPECT_EQ(done.at(0).at(0).toBool(), c.openAfter);
        ASSERT_TRUE(waitDeleted(dialog)); // closed and gone
    }

    // Without questions the update runs at once; with no updater it fails at once.
    {
        FirmwareUpdateController controller(&window, visible);
        controller.updateFirmware(false, true);
        EXPECT_EQ(controller.dialog()->status(), FirmwareUpdateDialog::Updating);
        updater->finish(0);
    }
    // An empty hook makes the manager offer no updater.
    manager->updater = nullptr;
    FirmwareUpdateController controller(&window, visible);
    QSignalSpy done(&controller, &FirmwareUpdateController::firmwareUpdated);
    controller.updateFirmware(false, false);
    EXPECT_EQ(controller.dialog()->status(), FirmwareUpdateDialog::Failed);
    // Unlike the rows above, the report comes here without a click on Close, and it says false
    // although the update was optional.
    ASSERT_EQ(done.count(), 1);
    EXPECT_FALSE(done.at(0).at(0).toBool());
}

TEST_F(Cards, FamilyOffersAnUpdateFirstAndOpensTheCardOnlyAfterAnOptionalOne)
{
    // Differs from the available build abc123, which is what makes an update available.
    potential->build = QStringLiteral("old-build");
    ASSERT_TRUE(visible->firmwareUpdateAvailable());
    // With an update on offer, the family starts the controller in place of the card.
    family->showDevice(visible.get());
    auto controller = family->updateController();
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->dialog()->status(), FirmwareUpdateDialog::Available);
    EXPECT_TRUE(window.findChildren<KavoProductCard*>().isEmpty());
    QTest::mouseClick(controller->dialog()->cancelButton(), Qt::LeftButton); // "Continue"
    // The family has let its controller go; the local reference still keeps the object alive for
    // now.
    EXPECT_FALSE(family->updateController());
    auto cards = window.findChildren<KavoProductCard*>();
    ASSERT_EQ(cards.size(), 1);
    QPointer<KavoProductCard> card = cards.front();

    // A request from the card closes it and starts a required update; declining opens nothing.
    emit card->firmwareUpdateRequested(true);
    ASSERT_TRUE(waitDeleted(card));
    controller = family->updateController();
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->dialog()->status(), FirmwareUpdateDialog::Required);
    QTest::mouseClick(controller->dialog()->cancelButton(), Qt::LeftButton);
    // The local reference has to go too, or the controller would still be alive when the windows
    // are counted.
    controller.reset();
    testsupport::settle(20);
    EXPECT_TRUE(window.findChildren<KavoProductCard*>().isEmpty());
}

namespace {

// Presses a button of the next modal message box once it is up; reports whether the force
// button was enabled.
void answerNextBox(bool pressForce, bool* forceEnabled)
{
    // The message box runs its own event loop and blocks the caller, so it has to be answered from
    // a timer that is started beforehand. The timer looks every 10 ms and deletes itself after the
    // first box. The flag pointed to must outlive that moment.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, pressForce, forceEnabled] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before any button is pressed, so the box is answered once.
        poll->stop();
        poll->deleteLater();
        auto* force = box->findChild<QPushButton*>(QStringLiteral("forceUpdateButton"));
        *forceEnabled = force && force->isEnabled();
        // If the force button is missing or disabled, Close is pressed instead, so that the box
        // ends either way and the test does not hang.
        if (pressForce && force && force->isEnabled())
            force->click();
        else
            box->button(QMessageBox::Close)->click();
    });
    poll->start(10);
}

} // namespace

TEST_F(Cards, TheDeviceInformationBoxOffersAForcedUpdateForCompatibleHardwareOnly)
{
    potential->hardware = 0x0300; // beyond what the carried firmware supports
    QPointer<KavoProductCard> card = new KavoProductCard(visible.get(), &window);
    QSignalSpy requests(card.data(), &KavoProductCard::firmwareUpdateRequested);
    // Starts as true, so a false afterwards shows that the box really appeared and was read.
    bool enabled = true;
    answerNextBox(true, &enabled);
    // Calls the slot by name and returns when the box has been closed. The answer therefore has to
    // be arranged on the line before.
    QMetaObject::invokeMethod(card, "onShowProductEasterEgg");
    EXPECT_FALSE(enabled);
    EXPECT_EQ(requests.count(), 0); // a disabled button cannot be pressed; Close emits nothing
    delete card;

    // Compatible hardware from here on, so the unit's reported id decides whether the button is
    // enabled.
    potential->hardware = 0x0201;
    card = new KavoProductCard(visible.get(), &window);
    QSignalSpy forced(card.data(), &KavoProductCard::firmwareUpdateRequested);
    // A unit that answers with another id (or none yet) is not offered the update.
    for (const char* id : {"", "other-unit"}) {
        last()->reportedId = QString::fromLatin1(id);
        answerNextBox(true, &enabled);
        QMetaObject::invokeMethod(card, "onShowProductEasterEgg");
        EXPECT_FALSE(enabled) << id;
    }
    EXPECT_EQ(forced.count(), 0);
    // Differs from the known id "unit" in case alone, and that still counts as the same unit.
    last()->reportedId = QStringLiteral("Unit");
    answerNextBox(true, &enabled);
    QMetaObject::invokeMethod(card, "onShowProductEasterEgg");
    EXPECT_TRUE(enabled);
    ASSERT_EQ(forced.count(), 1);
    // The argument is false: a forced update is requested without asking again.
    EXPECT_FALSE(forced.at(0).at(0).toBool());
    EXPECT_TRUE(waitDeleted(card)); // any update request closes the card
}

TEST_F(Cards, ACardLeftOpenGoesWithTheMainWindow)
{
    nextState = ConnectionState::Connected;
    auto* card = new KavoProductCard(visible.get(), &window);
    // The card is deliberately not deleted. The case ends with the card and its dialog both open,
    // so that the window has to take them down.
    card->show();
    last()->setState(ConnectionState::Interrupted);
    ASSERT_TRUE(testsupport::waitUntil([&] { return card->connectionLostDialog().isVisible(); }));
    // Still valid at the end because the open card holds the connection.
    std::weak_ptr<ScriptedDevice> device = last();
    visible.reset(); // the family holds the last reference to the visible device
    // The window (and with it family, visible device, card and dialog) goes at the end of the case.
    EXPECT_FALSE(device.expired());
}
