// The launch of the control program from a legacy switcher's tile, against the simulated unit on
// loopback and a stub control program behind the platform path variable: the address in the
// hand-over slot, the update offer, the failures and their states, and no shared-memory segment
// left behind.
#include "CardButtons.h"
#include "ExternalApp.h"
#include "FakeLegacyDevices.h"
#include "IxorConnection.h"
#include "IpcLeftovers.h"
#include "IxorFamily.h"
#include "LegacyCardDialogs.h"
#include "LegacyUnitSim.h"
#include "VisibleIxor.h"
#include "Waits.h"

#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>
#include <unistd.h>

using Legacy::LaunchControlAppDialog;
using testsupport::settle;
using testsupport::waitUntil;

namespace {

// The fixture points IXOR_CONTROL_PROGRAM at a shell script that writes a marker file, so a launch
// is proved by that file. Tests mostly feed a network record of the simulated unit to an
// IxorFamily, call showControlApp, and wait while the family's launch dialog, connection and
// device change. The address slot is shared state, and reading it empties it, so it is drained
// before and after a test and read once per expected value. The last test repeats the first in a
// child process and inspects the system's shared memory after the child has exited.
constexpr uint16_t kLive = 0x6311;

// A child run of this program shares the parent's key through the environment.
long testKeyUid()
{
    // ok stays false when the variable is unset or not a number, and the key then comes from the
    // pid: pid 4242 gives 3104242. Two runs at the same time therefore use different keys.
    bool ok = false;
    const long uid = qEnvironmentVariableIntValue("IXOR_TEST_HANDOVER_UID", &ok);
    return ok ? uid : 3100000L + long(getpid());
}

class LegacyLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before anything here touches the slot, so the whole test works under this run's
        // own key.
        setKeyUserIdOverride(testKeyUid());
        window.resize(900, 700);
        window.show();
        ASSERT_TRUE(stubFolder.isValid());
        stub = stubFolder.filePath(QStringLiteral("ixor-control-stub"));
        marker = stubFolder.filePath(QStringLiteral("started"));
        QFile script(stub);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The single quotes keep a temporary path with spaces in one piece, and >> creates the
        // marker on the first start.
        script.write(QStringLiteral("#!/bin/sh\necho started >> '%1'\n").arg(marker).toUtf8());
        // Closing flushes the text and gives up the write handle; Linux can refuse to execute a
        // file that is still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A null array means the variable was not set, which TearDown tells apart from a set but
        // empty value.
        previousProgram = qgetenv("IXOR_CONTROL_PROGRAM");
        qputenv("IXOR_CONTROL_PROGRAM", stub.toUtf8());
        ASSERT_TRUE(unit.start(kLive));
        family = new IxorFamily(&window);
        // Sources and timings have to be in place before init(), which builds the notifiers. The
        // lambda hands out a fixture member, so the fixture keeps ownership of the double.
        UsbNotifierSources sources;
        sources.switcherUsb = [this] { return &switchers; };
        family->usbController()->setNotifierSources(sources);
        UsbDeviceTimings fast;
        fast.waitBeforeAnnouncing = 5;
        family->usbController()->setTimings(fast);
        family->init();
        SharedIpAddress::getInstance()->readAndClearIpAddress();
    }
    void TearDown() override
    {
        // The family goes first, while the variable still names the stub and before the slot is
        // drained. After an ASSERT that ended SetUp early the pointer may be null, which delete
        // accepts.
        delete family;
        settle(10);
        SharedIpAddress::getInstance()->readAndClearIpAddress();
        if (previousProgram.isNull())
            qunsetenv("IXOR_CONTROL_PROGRAM");
        else
            qputenv("IXOR_CONTROL_PROGRAM", previousProgram);
    }

    // Returns null when the family declines the record. An empty version leaves the record's own
    // one in place. The lookup uses the same record, so an id already known over USB gives back
    // that existing device.
    VisibleIxor* addNetworkSwitcher(const std::string& id = "021c7a000001", const std::string& version = "")
    {
        BonjourInfo r = unit.record("Studio", id, "IXOR Live");
        if (!version.empty())
            r.text["device version"] = version;
        if (!family->handlesBonjourArrival(r))
            return nullptr;
        return family->findDevice(r);
    }
    // The marker outlasts a launch; a test that launches again has to remove it first.
    bool started() const { return QFile::exists(marker); }
    // The dialog keeps its last word with a no-break space before it.
    static QString bodyText(QLabel* label) { return label->text().replace(QChar(0x00A0), QLatin1Char(' ')); }
    // The -1 means no dialog, so a wait can call this at any moment without touching a null
    // pointer.
    int dialogStatus() const { return family->launchDialog() ? family->launchDialog()->status() : -1; }

    fakes::DeviceState& newState()
    {
        // Each state has its own allocation, so the returned reference stays valid when the vector
        // grows.
        states.push_back(std::make_unique<fakes::DeviceState>());
        return *states.back();
    }
    std::vector<std::unique_ptr<fakes::DeviceState>> states;
    // Declared after the states and so destroyed before them: a double never outlives the state it
    // was built on.
    std::vector<std::unique_ptr<fakes::FakeSwitcher>> kept;
    QMainWindow window;
    legacyunit::Unit unit;
    fakes::FakeSwitcherNotifier switchers;
    // A child of the window, yet deleted in TearDown; a QObject leaves its parent when destroyed,
    // so the window does not delete it again.
    IxorFamily* family = nullptr;
    QTemporaryDir stubFolder;
    QString stub;
    QString marker;
    QByteArray previousProgram;
};

} // namespace

TEST_F(LegacyLaunch, CurrentSwitcherHandsOverItsAddressAndStartsTheProgram)
{
    VisibleIxor* device = addNetworkSwitcher();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->hasControlApp());
    family->showControlApp(device);
    ASSERT_NE(family->launchDialog(), nullptr);
    EXPECT_EQ(dialogStatus(), LaunchControlAppDialog::Connecting);
    EXPECT_EQ(family->launchDialog()->titleLabel()->text(), "Launching IXOR Software Control");
    EXPECT_EQ(family->launchDialog()->textLabel()->text(), "Connecting...");
    EXPECT_FALSE(family->launchConnection()->isUsbConnection());
    // A second press while the launch runs does nothing.
    IxorConnection* first = family->launchConnection();
    family->showControlApp(device);
    EXPECT_EQ(family->launchConnection(), first);

    // The marker is written by another process. The slot is read right after it appears, so the
    // address must be there by the time the program runs.
    ASSERT_TRUE(waitUntil([&] { return started(); }, 10000));
    EXPECT_EQ(SharedIpAddress::getInstance()->readAndClearIpAddress(), "127.0.0.1");
    EXPECT_EQ(family->launchDialog(), nullptr);
    EXPECT_EQ(family->launchConnection(), nullptr);
    EXPECT_EQ(family->launchDevice(), nullptr);
}

TEST_F(LegacyLaunch, PendingUpdateOffersTheUpdateFirst)
{
    unit.setState(legacyunit::Unit::OlderFirmware);
    // Open App goes first because it ends the launch, while Update leaves an update controller
    // behind. Its pass also empties the slot and removes the marker, so the second pass can expect
    // no start and no address.
    for (bool update : {false, true}) {
        SCOPED_TRACE(update ? "Update" : "Open App");
        VisibleIxor* device = addNetworkSwitcher();
        ASSERT_NE(device, nullptr);
        family->showControlApp(device);
        ASSERT_TRUE(waitUntil([&] { return dialogStatus() == LaunchControlAppDialog::UpdateOffered; }, 10000));
        LaunchControlAppDialog* dialog = family->launchDialog();
        EXPECT_EQ(dialog->titleLabel()->text(), "Software Update");
        EXPECT_EQ(dialog->headingLabel()->text(), "Update Available!");
        EXPECT_EQ(bodyText(dialog->bodyLabel()), "Would you like to update your switcher software now?");
        EXPECT_EQ(dialog->cancelButton()->text(), "Open App");
        EXPECT_EQ(dialog->saveButton()->text(), "Update");
        // The cancel button declines only the update: it carries "Open App" and goes on with the
        // launch.
        QTest::mouseClick(update ? dialog->saveButton() : dialog->cancelButton(), Qt::LeftButton);
        if (update) {
            // The update runs; the program is not started and the slot stays empty.
            EXPECT_NE(family->updateController(), nullptr);
            EXPECT_EQ(family->launchDialog(), nullptr);
            // A start that must not happen cannot be waited for, so a wrong one gets this time to
            // show itself.
            settle(200);
            EXPECT_FALSE(started());
            EXPECT_EQ(SharedIpAddress::getInstance()->readAndClearIpAddress(), "");
        } else {
            ASSERT_TRUE(waitUntil([&] { return started(); }, 10000));
            EXPECT_EQ(SharedIpAddress::getInstance()->readAndClearIpAddress(), "127.0.0.1");
            EXPECT_EQ(family->launchDialog(), nullptr);
            QFile::remove(marker);
        }
    }
}

TEST_F(LegacyLaunch, AFailedStartShowsItsStateAndLeavesTheSlotEmpty)
{
    // This file exists but gets no execute permission, while "missing" does not exist at all: two
    // different reasons for a start to fail, with one expected state.
    const QString notExecutable = stubFolder.filePath(QStringLiteral("not-executable"));
    QFile plain(notExecutable);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\n");
    plain.close();
    for (const QString& program : {stubFolder.filePath(QStringLiteral("missing")), notExecutable}) {
        SCOPED_TRACE(program.toStdString());
        // The family was built while the variable named the stub, so this relies on the path being
        // read at launch time.
        qputenv("IXOR_CONTROL_PROGRAM", program.toUtf8());
        VisibleIxor* device = addNetworkSwitcher();
        family->showControlApp(device);
        ASSERT_TRUE(waitUntil([&] { return dialogStatus() == LaunchControlAppDialog::InstallationFailure; }, 10000));
        LaunchControlAppDialog* dialog = family->launchDialog();
        EXPECT_EQ(dialog->headingLabel()->text(), "Unable to launch the IXOR Software Control.");
        EXPECT_EQ(bodyText(dialog->bodyLabel()), "Please make sure your software is properly installed.");
        EXPECT_EQ(dialog->closeButton()->text(), "Close");
        EXPECT_EQ(SharedIpAddress::getInstance()->readAndClearIpAddress(), "");
        // Closing has to release the connection, or the next pass would count as a second press
        // during a running launch and do nothing.
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        EXPECT_EQ(family->launchDialog(), nullptr);
        EXPECT_EQ(family->launchConnection(), nullptr);
    }
}

TEST_F(LegacyLaunch, AnUnreachableOrDepartingUnitShowsTheNetworkFailure)
{
    // Nobody answers on the update port.
    unit.sim.stop();
    VisibleIxor* device = addNetworkSwitcher();
    family->showControlApp(device);
    ASSERT_TRUE(waitUntil([&] { return dialogStatus() == LaunchControlAppDialog::NetworkFailure; }, 10000));
    EXPECT_EQ(family->launchDialog()->headingLabel()->text(), "Unable to launch IXOR Software Control.");
    // The connection stays until the dialog closes.
    EXPECT_NE(family->launchConnection(), nullptr);
    QTest::mouseClick(family->launchDialog()->closeButton(), Qt::LeftButton);
    EXPECT_EQ(family->launchConnection(), nullptr);

    // The unit leaves the network while connecting.
    family->showControlApp(device);
    // Checked without a wait in between, so the new attempt has had no chance to fail by itself
    // before the unit is removed.
    ASSERT_EQ(dialogStatus(), LaunchControlAppDialog::Connecting);
    // The record repeats the values used by addNetworkSwitcher, so that it matches the same
    // device. The device pointer is not used after this.
    ASSERT_TRUE(family->handlesBonjourRemoval(unit.record("Studio", "021c7a000001", "IXOR Live")));
    EXPECT_EQ(dialogStatus(), LaunchControlAppDialog::NetworkFailure);
    // Unlike after the failed connection above, the connection goes at once while the dialog stays
    // to show the failure.
    EXPECT_EQ(family->launchConnection(), nullptr);
    EXPECT_EQ(family->launchDevice(), nullptr);
    EXPECT_FALSE(started());
}

TEST_F(LegacyLaunch, OnlyANetworkHalfLaunchesAndANewerUnitGetsTheNotice)
{
    // USB only: nothing starts.
    fakes::DeviceState& state = newState();
    // The same id is used for the network record below; that is what joins the two halves into one
    // device.
    state.mac = "021c7a0000cc";
    kept.push_back(std::make_unique<fakes::FakeSwitcher>(state));
    fakes::FakeSwitcher& usb = *kept.back();
    switchers.delegate->switcherAdded(&usb);
    ASSERT_TRUE(waitUntil([&] { return family->devices().size() == 1; }));
    VisibleIxor* usbOnly = family->devices().first();
    family->showControlApp(usbOnly);
    EXPECT_EQ(family->launchDialog(), nullptr);
    EXPECT_EQ(family->launchConnection(), nullptr);
    // With its network half too it launches, over the network.
    VisibleIxor* both = addNetworkSwitcher("021c7a0000cc");
    ASSERT_EQ(both, usbOnly);
    family->showControlApp(both);
    ASSERT_NE(family->launchConnection(), nullptr);
    EXPECT_FALSE(family->launchConnection()->isUsbConnection());
    ASSERT_TRUE(waitUntil([&] { return started(); }, 10000));
    switchers.delegate->switcherRemoved(&usb);

    // A device version above the supported one: the notice, no connection.
    unsigned short supported = 0;
    ASSERT_TRUE(GetDeviceVersion(kLive, &supported));
    // The sum is an int, so it cannot wrap: a supported version of 7 gives "8", and 65535 would
    // give "65536".
    VisibleIxor* newer = addNetworkSwitcher("021c7a0000dd", std::to_string(supported + 1));
    ASSERT_NE(newer, nullptr);
    family->showControlApp(newer);
    EXPECT_EQ(family->launchConnection(), nullptr);
    EXPECT_EQ(family->launchDialog(), nullptr);
    auto notices = window.findChildren<Legacy::IncompatibleDeviceVersionDialog*>();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0]->headingLabel()->text(), "Software Incompatible!");
    EXPECT_TRUE(bodyText(notices[0]->bodyLabel()).startsWith("This software is not compatible with your switcher.<br>"));
    EXPECT_TRUE(notices[0]->bodyLabel()->text().contains("href=\"https://support.example.com/"));
    // The guarded pointer becomes null if the dialog deletes itself on closing, so both a deleted
    // and a merely hidden notice pass.
    QPointer<Legacy::IncompatibleDeviceVersionDialog> notice = notices[0];
    QTest::mouseClick(notice->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(notice && notice->isVisible());
}

namespace {

// The segments that process `pid` made since `since`: a segment a process of the same number made
// before (the numbers wrap) and left behind is not the child's.
std::set<long> segmentsCreatedBy(qint64 pid, std::time_t since)
{
    // Times are in whole seconds, so the comparison includes the second in which the child was
    // started.
    std::set<long> ids;
    for (const testsupport::SharedMemorySegment& s : testsupport::sharedMemorySegments())
        if (s.creatorPid == pid && s.created >= since)
            ids.insert(s.id);
    return ids;
}

} // namespace

// Runs a launch in a child process under its own key, then checks that no segment of the child
// is left: neither under the key nor any that the child created.
TEST(LegacyHandOver, NoSegmentIsLeftBehind)
{
    // The filter below already keeps the child away from this test; the skip covers a full run
    // started with the variable set.
    if (qEnvironmentVariableIsSet("IXOR_TEST_HANDOVER_UID"))
        GTEST_SKIP() << "inside the child run";
    bool readable = false;
    testsupport::sharedMemorySegments(&readable);
    // An unreadable table proves nothing about leftovers, so the test is skipped and does not
    // pass.
    if (!readable)
        GTEST_SKIP() << "no /proc/sysvipc/shm";
    // Built from the parent's pid and passed on, so both sides know the key: pid 4242 gives
    // 3604242.
    const long uid = 3600000L + long(getpid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("IXOR_TEST_HANDOVER_UID"), QString::number(uid));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // Taken before the start, so no segment of the child can be older than this.
    const std::time_t started = std::time(nullptr);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LegacyLaunch.CurrentSwitcherHandsOverItsAddressAndStartsTheProgram")});
    ASSERT_TRUE(child.waitForStarted(10000));
    // Read before waitForFinished, because QProcess reports 0 once the process has ended.
    const qint64 pid = child.processId();
    ASSERT_TRUE(child.waitForFinished(60000));
    // The streamed output is read only if this check fails; otherwise it is still there for the
    // next one.
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    // The exit code is also 0 when a filter matches no test, so the count shows that the launch
    // really ran.
    EXPECT_TRUE(child.readAllStandardOutput().contains("[  PASSED  ] 1 test"));
    EXPECT_TRUE(segmentsCreatedBy(pid, started).empty());
    // Switches this process to the child's key, so that handOverKey() names the child's segment;
    // the last line ends the override for later tests.
    setKeyUserIdOverride(uid);
    QSharedMemory probe(SharedIpAddress::handOverKey());
    EXPECT_FALSE(probe.attach());
    EXPECT_EQ(probe.error(), QSharedMemory::NotFound);
    setKeyUserIdOverride(-1);
}
