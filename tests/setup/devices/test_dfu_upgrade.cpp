// The DFU update task against the DFU face of the simulated USB unit: detach, bootloader,
// download, re-enumeration into the running system with the package's build, one
// firmwareUpdated(0) and the installed image cmp-equal to the generator's; a unit already in its
// bootloader skips the bootloader wait; a DFU error, a unit that never shows up and one that
// comes back with another build each end with one failure; destroying the task mid-wait returns
// at once, with its worker ended (nothing of the run is left holding the device); the update dialog shows the bar advancing while the unit restarts.
#include "DfuUpgradeTask.h"
#include "FirmwarePackage.h"
#include "FirmwareUpdateController.h"
#include "KavoFamily.h"
#include "KavoVisibleDevice.h"
#include "LoopbackUSB.h"
#include "PackageFixture.h"
#include "RpcHandleCleanup.h"
#include "SimUSBUnit.h"
#include "UsbConnectionManager.h"
#include "UsbPotentialDevice.h"
#include "Waits.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProgressBar>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// One product under key 0x12ab, the id addUnit gives each unit. Its package is good_zlib.pkg and
// its carried build NEW0002, so a unit counts as updated only when it returns with that build. The
// two durations, 3 s and 4 s, are kept short so that a run that fails by waiting ends within the
// tests' own limits.
ProductMap products()
{
    ProductMap map;
    map.emplace(0x12ab, ModelInfo(QStringLiteral("IXOR Test Mini"), QStringLiteral("Mini"), QString(), QString(), 0x0100,
                                  QStringLiteral("2.2"), QStringLiteral("NEW0002"), QStringLiteral("good_zlib.pkg"),
                                  std::chrono::seconds(3), std::chrono::seconds(4), {QStringLiteral("Mini Unit")}));
    return map;
}

class DfuUpgrade : public testing::Test {
protected:
    // The package, key and resource location have to be in place before any task opens the
    // package, and the fake bus before the manager starts looking for units.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(packagefixture::generate(dir.path()));
        FirmwareKeys::setPackageSharedValue(packagefixture::testSharedValue());
        VynResourceFinder::ResourceDescription::setResourceLocation(dir.path().toStdString());
        // Process-wide setting: it points at a fixture member, so TearDown has to take it back
        // before bus is destroyed.
        Vyn::SetUSBDeviceSource(&bus);
        family = new KavoFamily(QStringLiteral("Test family"), {}, &window);
        manager = std::make_shared<UsbConnectionManager>(
            family, products(),
            [](KavoVisibleDevice*, std::shared_ptr<UsbPotentialDevice> const&) { return std::shared_ptr<ConnectedDevice>(); },
            [](std::shared_ptr<UsbConnectionManager> const& m, std::shared_ptr<UsbPotentialDevice> const& d) {
                // The deleter is deleteLater, so dropping the last pointer only posts a deletion.
                // The task lives on until a DeferredDelete event is delivered, which TearDown
                // forces.
                return QSharedPointer<DeviceFirmwareUpdater>(new DfuUpgradeTask(m, d), &QObject::deleteLater);
            },
            [](std::shared_ptr<UsbConnectionManager> const& m, Vyn::USB::IUSBDevice* d) {
                return std::make_shared<UsbPotentialDevice>(m, d);
            });
        family->addConnectionManager(manager);
        manager->init();
    }
    // Order matters: tasks go first because their workers use the device and the manager, then the
    // manager, then the family, then the units, which refer to the bus. The remaining calls put
    // process-wide settings back for the next test.
    void TearDown() override
    {
        // Tasks the manager made go with deleteLater: they end (and join their workers) here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        task.reset();
        manager.reset();
        delete family;
        units.clear();
        Vyn::SetUSBDeviceSource(nullptr);
        VeskoOS::RPC::RpcHandleCleanup::getInstance().closeAll();
        VynResourceFinder::ResourceDescription::setResourceLocation("");
        FirmwareKeys::clear();
    }
    // Takes the state by value so it can force the product id known to products(). The unit is
    // plugged in before returning, so everything a test wants to be seen at first enumeration must
    // already be set in s. The returned reference stays good when more units are added, since the
    // vector holds pointers.
    sim::SimUSBUnit& addUnit(sim::SimUnitState s)
    {
        s.productId = 0x12ab;
        s.streamingFace = false;
        units.push_back(std::make_unique<sim::SimUSBUnit>(bus, s));
        units.back()->plug();
        return *units.back();
    }
    // Waits up to 5 s for the manager to discover the unit, then builds the task directly rather
    // than through the manager's factory. The local shared pointer ends with this call and
    // taskDevice is weak, so the fixture itself never keeps the device alive.
    void makeTask(const char* serial)
    {
        std::shared_ptr<UsbPotentialDevice> device;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            device = manager->findFirstExistingDevice(QString::fromLatin1(serial));
            return device != nullptr;
        }, 5000));
        task = std::make_unique<DfuUpgradeTask>(manager, device);
        taskDevice = device;
        QObject::connect(task.get(), &DeviceFirmwareUpdater::firmwareUpdateProgress, [this](int p) { progress.push_back(p); });
        QObject::connect(task.get(), &DeviceFirmwareUpdater::firmwareUpdated, [this](int s) { updated.push_back(s); });
    }
    ::testing::AssertionResult imageMatches(const sim::SimUSBUnit& unit)
    {
        const auto firmware = unit.state().firmware;
        const QString received = dir.path() + "/installed.bin";
        QFile out(received);
        if (!out.open(QIODevice::WriteOnly))
            return ::testing::AssertionFailure() << "could not write " << received.toStdString();
        out.write(reinterpret_cast<const char*>(firmware.data()), static_cast<qint64>(firmware.size()));
        // Closing flushes the buffered bytes to disk; cmp runs as a separate process and would
        // otherwise see a short file.
        out.close();
        return outsidetool::ran(toolrun::run(QStringLiteral("cmp"), {received, dir.path() + "/image.bin"}));
    }

    QTemporaryDir dir;
    // Declared before units so that it outlives them: each unit is built on a reference to it.
    Vyn::Loopback::FakeBus bus;
    QMainWindow window;
    KavoFamily* family = nullptr;
    std::shared_ptr<UsbConnectionManager> manager;
    std::vector<std::unique_ptr<sim::SimUSBUnit>> units;
    std::unique_ptr<DfuUpgradeTask> task;
    // Expires when the last owner lets go, which is how a test can tell that a destroyed task left
    // nothing holding the device.
    std::weak_ptr<UsbPotentialDevice> taskDevice;
    std::vector<int> progress, updated;
};

} // namespace

TEST_F(DfuUpgrade, RunningUnitDetachesDownloadsAndComesBackWithTheNewBuild)
{
    sim::SimUnitState s;
    s.serial = "dfu01";
    s.buildAfterUpdate = "NEW0002";
    auto& unit = addUnit(s);
    makeTask("dfu01");
    task->updateFirmware();
    ASSERT_TRUE(testsupport::waitUntil([this] { return !updated.empty(); }, 20000));
    // Gives a second, wrong report time to arrive, so the comparison with {0} checks the number of
    // reports as well as the status.
    testsupport::settle(200);
    EXPECT_EQ(updated, std::vector<int>{0});
    EXPECT_TRUE(task->isFirmwareUpdated());
    EXPECT_TRUE(imageMatches(unit));
    // One re-enumeration into the bootloader and one back into the running system.
    EXPECT_EQ(unit.state().reenumerations, 2);
    ASSERT_FALSE(progress.empty());
    // -1 is what the task reports while it waits for the bootloader. It also sorts below 0, so the
    // non-decreasing check below holds from the first entry.
    EXPECT_EQ(progress.front(), -1);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_NE(std::find(progress.begin(), progress.end(), 0), progress.end());
    EXPECT_NE(std::find(progress.begin(), progress.end(), 50), progress.end());
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i], progress[i - 1]);
}

TEST_F(DfuUpgrade, UnitInItsBootloaderSkipsTheBootloaderWait)
{
    sim::SimUnitState s;
    s.serial = "dfu02";
    // Set before addUnit, which plugs the unit in at once, so the unit is in its bootloader from
    // its first enumeration.
    s.bootMode = 10;
    s.dfuState = 2;
    // Lower case on purpose: the map says NEW0002, and the update must still count as successful,
    // so the build comparison has to ignore case.
    s.buildAfterUpdate = "new0002";
    auto& unit = addUnit(s);
    makeTask("dfu02");
    task->updateFirmware();
    ASSERT_TRUE(testsupport::waitUntil([this] { return !updated.empty(); }, 20000));
    EXPECT_EQ(updated, std::vector<int>{0});
    EXPECT_TRUE(imageMatches(unit));
    EXPECT_EQ(std::find(progress.begin(), progress.end(), -1), progress.end());
}

TEST_F(DfuUpgrade, FailuresEndOnce)
{
    struct Case {
        const char* serial;
        int errorAfterBlock;
        const char* buildAfter;
    };
    // The first case stops in the download although its build would match, so only the DFU error
    // can fail it. The second has no block to fail at and differs in the build set for afterwards.
    for (const Case& c : {Case{"dfu03", 3, "NEW0002"}, Case{"dfu04", -1, ""}}) {
        SCOPED_TRACE(c.serial);
        // Without this the 1 left by the first case would satisfy the wait of the second at once.
        updated.clear();
        progress.clear();
        sim::SimUnitState s;
        s.serial = c.serial;
        s.errorAfterBlock = c.errorAfterBlock;
        s.buildAfterUpdate = c.buildAfter;
        addUnit(s);
        // Replaces and so destroys the previous case's task. The earlier unit stays on the bus,
        // which is why each case needs its own serial.
        makeTask(c.serial);
        task->updateFirmware();
        ASSERT_TRUE(testsupport::waitUntil([this] { return !updated.empty(); }, 20000));
        testsupport::settle(300);
        EXPECT_EQ(updated, std::vector<int>{1});
        EXPECT_FALSE(task->isFirmwareUpdated());
    }
}

TEST_F(DfuUpgrade, UnitThatLeavesForGoodFailsAtTheLimitAndDestroyingMidWaitReturnsAtOnce)
{
    sim::SimUnitState s;
    s.serial = "dfu05";
    auto& unit = addUnit(s);
    makeTask("dfu05");
    // Unplugged only after makeTask, which needs to find the device; from here the task holds a
    // device that will not return.
    unit.unplug();
    QElapsedTimer clock;
    clock.start();
    task->updateFirmware();
    ASSERT_TRUE(testsupport::waitUntil([this] { return !updated.empty(); }, 10000));
    EXPECT_EQ(updated, std::vector<int>{1});
    // Just under the 3 s limit in products(): the task must wait its time out, not give up as soon
    // as the unit is missing.
    EXPECT_GE(clock.elapsed(), 2900);

    // Once the task has gone, no worker is left holding the device.
    ASSERT_TRUE(testsupport::waitUntil(
        [this] { return manager->findFirstExistingDevice(QStringLiteral("dfu05")) == nullptr; }, 5000));
    updated.clear();
    // The same task object is started again after its failure, this time to be destroyed while
    // waiting.
    task->updateFirmware();
    // 300 ms is well inside the 3 s limit, so the worker is still waiting when the task is reset.
    testsupport::settle(300);
    clock.restart();
    task.reset();
    // About 2.7 s of the wait remain, so finishing within 500 ms shows the worker is woken instead
    // of waited out.
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_TRUE(taskDevice.expired());
    testsupport::settle(300);
    EXPECT_TRUE(updated.empty());
}

TEST_F(DfuUpgrade, DialogBarAdvancesWhileTheUnitRestartsAndEndsComplete)
{
    // makeTask is not used here, so task stays null; the run is started through the controller, as
    // the dialog needs it.
    sim::SimUnitState s;
    s.serial = "dfu06";
    s.buildAfterUpdate = "NEW0002";
    s.systemRestart = std::chrono::milliseconds(2500); // the bar ticks once a second meanwhile
    addUnit(s);
    std::shared_ptr<KavoVisibleDevice> visible;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const auto device = manager->findFirstExistingDevice(QStringLiteral("dfu06"));
        visible = device ? family->lookupDevice(device.get()) : nullptr;
        return visible != nullptr;
    }, 5000));
    FirmwareUpdateController controller(&window, visible);
    QPointer<FirmwareUpdateDialog> dialog = controller.dialog();
    controller.updateFirmware(false, true);
    ASSERT_EQ(dialog->status(), FirmwareUpdateDialog::Updating);
    std::vector<int> seen;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const int v = dialog->progressBar()->value();
        // Records changes only, so the count below is of values shown, not of polls: 50, 50, 62,
        // 62, 75 is kept as 50, 62, 75 and gives two ticks.
        if (seen.empty() || seen.back() != v)
            seen.push_back(v);
        return dialog->status() != FirmwareUpdateDialog::Updating;
    }, 20000));
    EXPECT_EQ(dialog->status(), FirmwareUpdateDialog::Complete);
    EXPECT_EQ(dialog->progressBar()->value(), 100);
    // Ticks of the operating-system wait: above the download's 50, below the end.
    EXPECT_GE(std::count_if(seen.begin(), seen.end(), [](int v) { return v > 50 && v < 100; }), 2);
}
