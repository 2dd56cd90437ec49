// The switcher family over scripted devices: the control-program button by model mask, the
// hand-over into a slot under a test key with a stub control program that records its start,
// the launch dialog's states, the record-and-stream check before an update, and no shared
// memory segment left behind.
#include "CardButtons.h"
#include "ExternalApp.h"
#include "IxorKavoDeviceHelper.h"
#include "IxorKavoDialogs.h"
#include "IxorKavoFamily.h"
#include "KavoProductCard.h"
#include "KavoVisibleDevice.h"
#include "ScriptedKavoDevice.h"
#include "Waits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using testsupport::settle;
using testsupport::waitUntil;

namespace {

// A child run of this program shares the parent's key through the environment.
long testKeyUid()
{
    // The variable is used only when it parses as an integer; unset or malformed text leaves ok
    // false and selects the fallback. With process id 1234 that gives 3001234, so two runs at the
    // same time get different keys, while a child given 3501234 uses exactly that value.
    bool ok = false;
    const long uid = qEnvironmentVariableIntValue("IXOR_TEST_HANDOVER_UID", &ok);
    return ok ? uid : 3000000L + long(getpid());
}

// Each test gets a fresh window, family and fake manager. The usual path is add() to register a
// device, a call on the family or visible device that makes the manager connect, then setState()
// on last() to play the device's answer. Nothing connects by itself, so a test decides when each
// state arrives.
class SwitcherFamily : public testing::Test {
protected:
    // The key override comes first because everything after it, including the read that empties
    // the slot, must work on the test key.
    void SetUp() override
    {
        setKeyUserIdOverride(testKeyUid());
        window.resize(900, 700);
        window.show();
        ASSERT_TRUE(stubFolder.isValid());
        stub = stubFolder.filePath(QStringLiteral("ixor-control-stub"));
        marker = stubFolder.filePath(QStringLiteral("started"));
        QFile script(stub);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The path is in single quotes so the shell keeps it as one word even with spaces. Only
        // the existence of the marker is checked later, not how many lines it has.
        script.write(QStringLiteral("#!/bin/sh\necho started >> '%1'\n").arg(marker).toUtf8());
        // Closing flushes the script and drops the write handle; Linux refuses to execute a file
        // that is still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // qgetenv returns a null array for an unset variable and an empty one for a variable set
        // to nothing. TearDown relies on that difference to unset or restore it.
        previousProgram = qgetenv("IXOR_CONTROL_PROGRAM");
        qputenv("IXOR_CONTROL_PROGRAM", stub.toUtf8());

        family = new IxorKavoFamily(QStringLiteral("IxorKavo"), {QStringLiteral("_corvane._tcp")}, &window);
        manager = std::make_shared<FakeManager>(QStringLiteral("fake"), family, IxorKavo::GetSupportedProductMap());
        // The raw pointer is matched against potentials to find the shared pointer the scripted
        // device needs. The prepare hook runs before the device is returned, so its scripted
        // values are in place before the caller sees it. An unregistered pointer yields null.
        manager->connect = [this](KavoVisibleDevice* v, PotentialDevice* d) -> std::shared_ptr<ConnectedDevice> {
            for (const auto& p : potentials) {
                if (p.get() == d) {
                    auto device = std::make_shared<ScriptedKavoDevice>(v, p);
                    if (prepare)
                        prepare(*device);
                    made.push_back(device);
                    return device;
                }
            }
            return nullptr;
        };
        manager->updater = [this](KavoVisibleDevice*, PotentialDevice*) {
            ++updatersMade;
            return QSharedPointer<DeviceFirmwareUpdater>(new FakeUpdater);
        };
        family->addConnectionManager(manager);
        // Reading also clears, so a value left in the slot cannot be mistaken for one written by
        // the test.
        SharedIpAddress::getInstance()->readAndClearIpAddress();
    }
    void TearDown() override
    {
        SharedIpAddress::getInstance()->readAndClearIpAddress();
        // Cards first: they point at the family's visible devices.
        qDeleteAll(window.findChildren<KavoProductCard*>(QString(), Qt::FindDirectChildrenOnly));
        // Deleted while the window, the manager and the scripted devices still exist, as they are
        // fixture members that are destroyed only after TearDown.
        delete family;
        settle(10);
        if (previousProgram.isNull())
            qunsetenv("IXOR_CONTROL_PROGRAM");
        else
            qputenv("IXOR_CONTROL_PROGRAM", previousProgram);
    }

    // The potential goes into potentials before the family hears of it, since the connect hook
    // searches that list. Two calls with the same id end up as two connections of one visible
    // device; loops that need separate devices must pass different ids.
    std::shared_ptr<KavoVisibleDevice> add(uint16_t product, ConnectionType type, bool updateFirst = true,
                                           const QString& id = QStringLiteral("UNIT1"))
    {
        auto potential = std::make_shared<FakePotential>(manager, id, type, product);
        potential->updateFirst = updateFirst;
        potentials.push_back(potential);
        family->addPotentialDevice(potential);
        return family->lookupDevice(potential.get());
    }

    // The marker stays once written, so a test that launches more than once has to remove it in
    // between.
    bool started() const { return QFile::exists(marker); }
    // Null until the first connection is made, and it moves on with each new one. Keep a copy when
    // an earlier connection is still to be checked.
    std::shared_ptr<ScriptedKavoDevice> last() const { return made.empty() ? nullptr : made.back(); }

    QMainWindow window;
    IxorKavoFamily* family = nullptr;
    std::shared_ptr<FakeManager> manager;
    std::vector<std::shared_ptr<FakePotential>> potentials;
    std::vector<std::shared_ptr<ScriptedKavoDevice>> made;
    // Consulted at each connect, so a new value affects only later connections; an empty function
    // is skipped.
    std::function<void(ScriptedKavoDevice&)> prepare;
    int updatersMade = 0;
    QTemporaryDir stubFolder;
    QString stub;
    QString marker;
    QByteArray previousProgram;
};

} // namespace

TEST_F(SwitcherFamily, ControlProgramButtonFollowsTheModelsMask)
{
    struct Case {
        const char* name;
        uint16_t product;
        ConnectionType type;
        bool button;
    };
    // Product 0x5101 appears with both connection types because its answer depends on the type,
    // while 0x5105 has the button on either.
    const Case cases[] = {
        {"mask 3 network", 0x5105, ConnectionType::Ethernet, true},
        {"mask 3 usb", 0x5105, ConnectionType::USB, true},
        {"mask 2 network", 0x5101, ConnectionType::Ethernet, true},
        {"mask 2 usb only", 0x5101, ConnectionType::USB, false},
        {"mask 0 panel", 0x5201, ConnectionType::Ethernet, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ids run from UNIT1 to UNIT5, which keeps the cases from merging into one visible
        // device.
        const auto visible = add(c.product, c.type, true, QStringLiteral("UNIT%1").arg(++n));
        ASSERT_TRUE(visible);
        EXPECT_EQ(visible->hasControlApp(), c.button);
        if (IxorKavoDeviceHelper::ControlAppFlags(c.product) == 0)
            EXPECT_TRUE(visible->controlAppIcon().isNull());
    }
    // A mask-2 model gets the button once a network connection joins.
    const auto visible = add(0x5101, ConnectionType::Ethernet, true, QStringLiteral("UNIT4"));
    // UNIT4 was the fourth case, 0x5101 over USB, which has just reported no button. Adding an
    // Ethernet connection under the same id turns the answer to true.
    EXPECT_TRUE(visible->hasControlApp());
}

TEST_F(SwitcherFamily, NetworkDeviceHandsOverItsAddressAndStartsTheProgram)
{
    prepare = [](ScriptedKavoDevice& d) { d.current = ScriptedKavoDevice::triple("127.0.0.66", "255.0.0.0", "127.0.0.1"); };
    const auto visible = add(0x5105, ConnectionType::Ethernet);
    visible->showControlApp();
    // A QPointer becomes null when the dialog is destroyed, which is how the wait further down
    // notices that it has gone.
    QPointer<LaunchControlAppDialog> dialog = family->launchDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->status(), LaunchControlAppDialog::Launching);
    ASSERT_TRUE(last());
    EXPECT_FALSE(started());
    last()->setState(ConnectionState::Connected);
    // The stub runs as a separate process, so its marker appears some time after the state change
    // and has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return started(); }));
    EXPECT_TRUE(waitUntil([&] { return !dialog && !family->controlAppConnection(); }));
    EXPECT_EQ(last()->closes, 1);
    EXPECT_EQ(SharedIpAddress::getInstance()->readAndClearIpAddress(), "127.0.0.66");
    // The second read shows that the first one emptied the slot: an address can be collected once.
    EXPECT_EQ(SharedIpAddress::getInstance()->readAndClearIpAddress(), "");
}

TEST_F(SwitcherFamily, UsbDeviceHandsOverTheUsbMarker)
{
    const auto visible = add(0x5105, ConnectionType::USB);
    visible->showControlApp();
    ASSERT_TRUE(family->launchDialog());
    EXPECT_FALSE(family->launchDialog()->isVisible()) << "no dialog for USB before an answer";
    last()->setState(ConnectionState::Connected);
    ASSERT_TRUE(waitUntil([&] { return started(); }));
    EXPECT_EQ(SharedIpAddress::getInstance()->readAndClearIpAddress(), "0.0.0.0");
}

TEST_F(SwitcherFamily, PendingUpdateIsOfferedFirst)
{
    for (bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "recording" : "idle");
        // busy is captured by value because the function is stored in the fixture and outlives
        // this pass of the loop.
        prepare = [busy](ScriptedKavoDevice& d) {
            d.updateAvailable = true;
            d.recording = busy;
            d.current = ScriptedKavoDevice::triple("127.0.0.67", "255.0.0.0", "127.0.0.1");
        };
        const auto visible = add(0x5105, ConnectionType::Ethernet, true, busy ? "B" : "A");
        visible->showControlApp();
        last()->setState(ConnectionState::Connected);
        QPointer<LaunchControlAppDialog> dialog = family->launchDialog();
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->status(), busy ? LaunchControlAppDialog::UpdateAvailableWhileBusy : LaunchControlAppDialog::UpdateAvailable);
        EXPECT_EQ(dialog->cancelButton()->text(), "Open App");
        // With an update pending, neither the program nor the slot is touched until a button is
        // pressed.
        EXPECT_FALSE(started());
        EXPECT_EQ(SharedIpAddress::getInstance()->readAndClearIpAddress(), "");
        if (!busy) {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return started(); }));
            EXPECT_EQ(SharedIpAddress::getInstance()->readAndClearIpAddress(), "127.0.0.67");
            EXPECT_TRUE(waitUntil([&] { return !dialog; }));
            // Without this the second pass would find the first pass's marker and fail its check
            // that nothing has started.
            QFile::remove(marker);
        } else {
            QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
            // The count covers both passes. The idle pass chose "Open App" and made no updater, so
            // the total is 1.
            EXPECT_EQ(updatersMade, 1) << "Update starts the update path";
            EXPECT_EQ(SharedIpAddress::getInstance()->readAndClearIpAddress(), "");
        }
    }
}

TEST_F(SwitcherFamily, FailedLaunchShowsNotFoundAndLeavesTheSlotEmpty)
{
    // Nothing creates this file in the temporary folder, so the start fails. TearDown puts the
    // variable back.
    qputenv("IXOR_CONTROL_PROGRAM", stubFolder.filePath(QStringLiteral("missing")).toUtf8());
    for (ConnectionType type : {ConnectionType::Ethernet, ConnectionType::USB}) {
        SCOPED_TRACE(connectionTypeText(type).toStdString());
        const auto visible = add(0x5105, type, true, type == ConnectionType::USB ? "U" : "N");
        visible->showControlApp();
        last()->setState(ConnectionState::Connected);
        QPointer<LaunchControlAppDialog> dialog = family->launchDialog();
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->status(), LaunchControlAppDialog::ControlAppNotFound);
        EXPECT_EQ(SharedIpAddress::getInstance()->readAndClearIpAddress(), "");
        settle(20);
        EXPECT_TRUE(dialog) << "stays until closed";
        // The connection stays open as long as the failure is on show; closing the dialog is what
        // closes it, exactly once.
        EXPECT_EQ(last()->closes, 0);
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        EXPECT_FALSE(family->launchDialog());
        // The family lets go of the dialog at the click, but the object itself waits for a
        // deferred delete. Delivering those events here makes the next check independent of event
        // loop timing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(dialog);
        EXPECT_EQ(last()->closes, 1);
    }
}

TEST_F(SwitcherFamily, LostConnectionShowsTheNetworkFailure)
{
    for (ConnectionType type : {ConnectionType::Ethernet, ConnectionType::USB}) {
        const auto visible = add(0x5105, type, true, type == ConnectionType::USB ? "U" : "N");
        visible->showControlApp();
        // The loss arrives before any Connected state, so nothing has been handed over. The dialog
        // must be visible for USB too, where it stays hidden while connecting.
        last()->setState(ConnectionState::Interrupted);
        ASSERT_TRUE(family->launchDialog());
        EXPECT_TRUE(family->launchDialog()->isVisible());
        EXPECT_EQ(family->launchDialog()->status(), LaunchControlAppDialog::ConnectionFailed);
        EXPECT_FALSE(started());
        EXPECT_EQ(SharedIpAddress::getInstance()->readAndClearIpAddress(), "");
    }
}

TEST_F(SwitcherFamily, AConnectionThatNeverAnswersEndsInTheNetworkFailure)
{
    // No state is ever set on the device in this test, so only this shortened timeout can end the
    // launch.
    family->setLaunchConnectTimeoutForTesting(50);
    const auto visible = add(0x5105, ConnectionType::Ethernet);
    visible->showControlApp();
    QPointer<LaunchControlAppDialog> dialog = family->launchDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->status(), LaunchControlAppDialog::Launching);
    ASSERT_TRUE(waitUntil([&] { return dialog && dialog->status() == LaunchControlAppDialog::ConnectionFailed; }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(started());
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(family->launchDialog());
    EXPECT_EQ(last()->closes, 1);
}

TEST_F(SwitcherFamily, RecordingDeviceConfirmsBeforeAnUpdate)
{
    prepare = [](ScriptedKavoDevice& d) { d.recording = true; };
    // From opening: "Continue" opens the card without the update check.
    auto visible = add(0x5105, ConnectionType::Ethernet);
    int updates = 0;
    family->checkConnectionAndUpdate(visible, true, [&] { ++updates; });
    // Held separately because last() would point elsewhere if opening the card makes another
    // connection, and the close count below is about this one.
    const auto check = last();
    check->setState(ConnectionState::Connected);
    QPointer<ConfirmRecordAndStreamFirmwareUpdateDialog> dialog = family->updateDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->cancelButton()->text(), "Continue");
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // The callback stands for running the update, so "Continue" must leave it uncalled.
    EXPECT_EQ(updates, 0);
    EXPECT_TRUE(window.findChild<KavoProductCard*>()) << "the card opened";
    EXPECT_TRUE(waitUntil([&] { return !dialog && !family->updateCheckConnection(); }));
    EXPECT_EQ(check->closes, 1);
    EXPECT_EQ(updatersMade, 0);

    // From the card: "Update" runs the update.
    prepare = [](ScriptedKavoDevice& d) { d.streaming = true; };
    // Passing false marks the call as coming from the card: the same dialog now offers "Cancel",
    // and "Update" invokes the callback, taking updates from 0 to 1.
    family->checkConnectionAndUpdate(visible, false, [&] { ++updates; });
    last()->setState(ConnectionState::Connected);
    dialog = family->updateDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->headingLabel()->text(), "Do you want to update the software?");
    EXPECT_EQ(dialog->cancelButton()->text(), "Cancel");
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(waitUntil([&] { return !dialog && !family->updateCheckConnection(); }));

    // Neither recording nor streaming: straight to the update, no confirmation.
    prepare = {};
    family->checkConnectionAndUpdate(visible, false, [&] { ++updates; });
    last()->setState(ConnectionState::Connected);
    EXPECT_FALSE(family->updateDialog());
    EXPECT_TRUE(family->updateController()) << "the update asks first";
    EXPECT_TRUE(waitUntil([&] { return !family->updateCheckConnection(); }));
}

TEST_F(SwitcherFamily, OpeningABusyDeviceWithAnUpdateAsksFirst)
{
    prepare = [](ScriptedKavoDevice& d) { d.recording = true; };
    add(0x5105, ConnectionType::USB, true);
    // Both calls use the default id, so the family sees one device with a USB and an Ethernet
    // connection. Only the first was added with updateFirst set.
    const auto visible = add(0x5105, ConnectionType::Ethernet, false);
    ASSERT_EQ(visible->potentialDevices().size(), 2u);
    ASSERT_TRUE(visible->firmwareUpdateAvailable());
    family->showDevice(visible.get());
    // Showing the device makes at least two connections: made[0] is the probe, and last() is the
    // one that answers below.
    ASSERT_GE(made.size(), 2u);
    EXPECT_EQ(made[0]->closes, 1) << "the type probe is closed at once";
    last()->setState(ConnectionState::Connected);
    QPointer<ConfirmRecordAndStreamFirmwareUpdateDialog> dialog = family->updateDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->cancelButton()->text(), "Continue");
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(family->updateController());
}

// Runs the network hand-over in a child process under the same key, then checks that the
// child's segment is gone.
TEST(SwitcherHandOver, NoSegmentIsLeftBehind)
{
    // The child inherits this variable, so the check stops a child run from starting further
    // children.
    if (qEnvironmentVariableIsSet("IXOR_TEST_HANDOVER_UID"))
        GTEST_SKIP() << "inside the child run";
    // The base differs from the fixture's: process id 1234 gives 3501234 here and 3001234 there,
    // so the child's segment is not the one this process uses in its own tests.
    const long uid = 3500000L + long(getpid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("IXOR_TEST_HANDOVER_UID"), QString::number(uid));
    // Lets the child create its windows without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SwitcherFamily.NetworkDeviceHandsOverItsAddressAndStartsTheProgram")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    // Only now does this process take the child's uid, so that handOverKey() yields the key the
    // child used.
    setKeyUserIdOverride(uid);
    QSharedMemory probe(SharedIpAddress::handOverKey());
    EXPECT_FALSE(probe.attach());
    // The error is checked as well because attach() can fail for other reasons, such as missing
    // permission, while the segment still exists.
    EXPECT_EQ(probe.error(), QSharedMemory::NotFound);
    // There is no fixture here to reset the override, so it is replaced by hand to keep the
    // child's uid from carrying over into later code.
    setKeyUserIdOverride(-1);
}
