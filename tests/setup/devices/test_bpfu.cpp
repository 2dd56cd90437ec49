// The block-protocol update task against the simulated setup device's firmware act: the whole
// road (FIRMWARE UPDATE, upload port, Complete, restart, return with the package's build) ends
// with one firmwareUpdated(0) and the image cmp-equal to the generator's; Failed, a status that
// never comes, Complete before the upload, a device that never returns and one that returns with
// another build each end with exactly one failure and no later upload.
#include "BpfuUpdateTask.h"
#include "FirmwarePackage.h"
#include "Loop.h"
#include "PackageFixture.h"
#include "SimSetupDevice.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <stdexcept>
#include <vector>

#include <unistd.h>

using testloop::waitUntil;
using SetupSim::SimSetupDevice;

namespace {

// A catalogue with one product. Its id has to match the one in record() and the one the packages
// are generated for, and its build NEW0002 is what the device must report after the restart for
// the update to count as done.
ProductMap products(const QString& package)
{
    ProductMap map;
    map.emplace(0x12ab, ModelInfo(QStringLiteral("IXOR Test Mini"), QStringLiteral("Mini"), QString(), QString(), 0x0200,
                                  QStringLiteral("2.1"), QStringLiteral("NEW0002"), package, std::chrono::seconds(2),
                                  std::chrono::seconds(2), {QStringLiteral("Mini Unit")}));
    return map;
}

// Answers every resolution from the event loop with 127.0.0.1 and the simulated device's port.
class LoopbackManager : public BonjourConnectionManager {
public:
    // There is no family behind this manager, and the connection and updater factories return
    // null, because the cases construct the update task themselves.
    LoopbackManager(const QString& package, uint16_t port)
        : BonjourConnectionManager(
              nullptr, products(package),
              [](KavoVisibleDevice*, std::shared_ptr<BonjourPotentialDevice> const&) { return std::shared_ptr<ConnectedDevice>(); },
              [](std::shared_ptr<BonjourConnectionManager> const&, std::shared_ptr<BonjourPotentialDevice> const&) {
                  return QSharedPointer<DeviceFirmwareUpdater>();
              },
              [](std::shared_ptr<BonjourConnectionManager> const& m, BonjourInfo const& info) {
                  return std::make_shared<BonjourPotentialDevice>(m, info);
              }),
          m_port(port)
    {
    }
    void resolveBonjourDevice(BonjourInfo const& info) override
    {
        // Counted before the early return, so an unanswered question is seen too and a count of 0
        // proves that none was asked.
        ++resolutions;
        if (!answers)
            return; // a device added by its address: nothing answers a DNS-SD question
        // A zero timer delivers the answer after the caller has returned, as a real one would
        // come. With the manager as context object, a pending answer is dropped if the manager
        // goes first; info is copied because the caller's reference may be gone by then.
        QTimer::singleShot(0, this, [this, info] { onBonjourDeviceResolved(info, true, "sim.local", "127.0.0.1", m_port); });
    }
    bool answers = true;
    int resolutions = 0;

private:
    // Fixed at construction, so the simulated device has to be started, and its port known, before
    // the manager is made.
    uint16_t m_port;
};

// The host name is filled in so that the manager lists the unit as resolved at once. The port is
// not set here: it comes with the manager's answer, or makeTask writes it for a unit added by
// address.
BonjourInfo record()
{
    BonjourInfo info;
    info.name = "Mini A";
    info.type = "_ixor._tcp";
    info.domain = "local.";
    info.interfaceIndex = 1;
    info.text = {{"product id", "12ab"}, {"unique id", "5153494d0001"}};
    info.hostName = "sim.local";
    return info;
}

class Bpfu : public testing::Test {
protected:
    void SetUp() override
    {
        testloop::app();
        ASSERT_TRUE(dir.isValid());
        // The packages are generated anew for each case in its own temporary directory, together
        // with the plain image that the received bytes are compared with.
        ASSERT_TRUE(packagefixture::generate(dir.path(), 0x12AB, 200000));
        // This value and the resource location are global to the process. Both have to be set
        // before a task is made, because its constructor already opens and checks the package.
        FirmwareKeys::setPackageSharedValue(packagefixture::testSharedValue());
        VynResourceFinder::ResourceDescription::setResourceLocation(dir.path().toStdString());
        sim.enableCommonBlocks();
        sim.setFirmwareReboot(800, "NEW0002");
    }
    // The task goes before the manager it works with, and the short settle runs events still
    // queued by either. The global settings are put back last, so the next case does not inherit
    // them.
    void TearDown() override
    {
        task.reset();
        manager.reset();
        testloop::settle(10);
        VynResourceFinder::ResourceDescription::setResourceLocation("");
        FirmwareKeys::clear();
    }
    void makeTask(const QString& package = QStringLiteral("good_zlib.pkg"), bool byAddress = false)
    {
        // Added by address, the device listens (its upload port too) on a loopback address of
        // its own, as a unit on the network has one.
        const uint32_t own = (127u << 24) | (79u << 16) | ((uint32_t(getpid()) % 250u + 1u) << 8) | 9u;
        if (byAddress)
            sim.setAddress(own);
        // Port 0 lets the system choose a free one. The address has to be set before this, and
        // sim.port() is read after it.
        ASSERT_TRUE(sim.start(0));
        manager = std::make_shared<LoopbackManager>(package, sim.port());
        BonjourInfo info = record();
        if (byAddress) {
            // With answers off, a task that asked anyway would get no reply, so an update that
            // ends well must have used the address and port in the record.
            manager->answers = false;
            info.hostName = QHostAddress(own).toString().toStdString();
            info.port = sim.port();
        }
        ASSERT_TRUE(manager->onBonjourDeviceAdded(info));
        ASSERT_EQ(manager->resolvedDevices().size(), 1u);
        task = std::make_unique<BpfuUpdateTask>(manager, manager->resolvedDevices().front());
        // Shorter intervals than a real unit gets. They have to be in place before updateFirmware
        // starts the task.
        task->setIntervalsForTesting(3000, 300);
        // Progress and state are stored together in one call, so states[i] is the state in which
        // progress[i] was reported.
        QObject::connect(task.get(), &DeviceFirmwareUpdater::firmwareUpdateProgress, [this](int p) {
            progress.push_back(p);
            states.push_back(task->state());
        });
        // A list and not a flag: a second end of the same update would show as a second entry.
        QObject::connect(task.get(), &DeviceFirmwareUpdater::firmwareUpdated, [this](int s) { updated.push_back(s); });
    }
    // Waits for the first end, notes the request and byte counts, then keeps the event loop
    // running for 1200 ms. A late retry, a further upload or a second report would change one of
    // the values compared afterwards. The reported code is 1 for a failure and 0 for success.
    void expectOneFailure(int timeoutMs = 10000)
    {
        ASSERT_TRUE(waitUntil([this] { return !updated.empty(); }, timeoutMs));
        const int requests = sim.firmwareRequests();
        const uint64_t bytes = sim.firmwareBytesReceived();
        testloop::settle(1200);
        EXPECT_EQ(updated, std::vector<int>{1});
        EXPECT_EQ(task->state(), BpfuUpdateTask::Failed);
        EXPECT_EQ(sim.firmwareRequests(), requests);
        EXPECT_EQ(sim.firmwareBytesReceived(), bytes);
    }

    QTemporaryDir dir;
    SimSetupDevice sim{"2.1"};
    std::shared_ptr<LoopbackManager> manager;
    std::unique_ptr<BpfuUpdateTask> task;
    std::vector<int> progress, states, updated;
};

} // namespace

TEST_F(Bpfu, UploadsWaitsForTheRestartAndEndsOnceWithTheNewBuild)
{
    makeTask();
    task->updateFirmware();
    ASSERT_TRUE(waitUntil([this] { return !updated.empty(); }, 15000));
    // Time for a second, unwanted end to arrive before the list is compared.
    testloop::settle(300);
    EXPECT_EQ(updated, std::vector<int>{0});
    EXPECT_TRUE(task->isFirmwareUpdated());
    EXPECT_EQ(sim.firmwareRequests(), 1);
    const QString received = dir.path() + "/received.bin";
    QFile out(received);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(sim.firmwareImage().data(), static_cast<qint64>(sim.firmwareImage().size()));
    // Closing writes out what is buffered; without it cmp could read a file that is still short.
    out.close();
    EXPECT_TRUE(outsidetool::ran(toolrun::run(QStringLiteral("cmp"), {received, dir.path() + "/image.bin"})));

    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), -1);
    EXPECT_EQ(progress.back(), 100);
    // Starts at 1 because each value is compared with the one before it. The leading -1, reported
    // before any real amount, is below every percentage and so fits the rising order.
    for (size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GE(progress[i], progress[i - 1]);
        if (states[i] == BpfuUpdateTask::Uploading) {
            EXPECT_LE(progress[i], 50);
        }
        // The second half of the scale belongs to the wait for the restart. 100 is kept for the
        // end, so it may not appear while the device is still away or installing.
        if (states[i] == BpfuUpdateTask::Reconnecting || states[i] == BpfuUpdateTask::Installing) {
            EXPECT_GE(progress[i], 50);
            EXPECT_LT(progress[i], 100);
        }
    }
    // 50 itself has to be reported, as the point where the upload is finished.
    EXPECT_NE(std::find(progress.begin(), progress.end(), 50), progress.end());
}

TEST_F(Bpfu, DeviceThatNeverReturnsFailsByItsDeadline)
{
    // With -1 the simulated device stays away after taking the image.
    sim.setFirmwareReboot(-1, "");
    makeTask();
    QElapsedTimer clock;
    clock.start();
    task->updateFirmware();
    expectOneFailure(15000);
    // The helper's 1200 ms of settling is included, so the failure itself has to come within about
    // 8.8 seconds.
    EXPECT_LT(clock.elapsed(), 10000);
    // Above 50 means that the upload had finished and the task was already waiting for the device
    // when it gave up.
    EXPECT_GT(*std::max_element(progress.begin(), progress.end()), 50);
}

TEST_F(Bpfu, DeviceActsEndWithOneFailure)
{
    // In the last row the device's act itself succeeds, and the failure comes from the build it
    // reports on its return, OLD0001 instead of NEW0002. Just the third row ends before any image
    // data is sent.
    const struct {
        SimSetupDevice::FirmwareAct act;
        std::string rebootVersion;
        bool imageArrives;
    } cases[] = {
        {SimSetupDevice::FirmwareAct::Failed, "NEW0002", true},
        {SimSetupDevice::FirmwareAct::NeverComplete, "NEW0002", true},
        {SimSetupDevice::FirmwareAct::CompleteBeforeUpload, "NEW0002", false},
        {SimSetupDevice::FirmwareAct::Complete, "OLD0001", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.act));
        // The old task has to go first, because makeTask replaces the manager before it replaces
        // the task. The simulator is stopped so that makeTask can start it again.
        task.reset();
        sim.stop();
        updated.clear();
        progress.clear();
        states.clear();
        sim.setFirmwareAct(c.act);
        sim.setFirmwareReboot(300, c.rebootVersion);
        // The simulator counts requests over all rows, so each row is measured from here.
        const int before = sim.firmwareRequests();
        makeTask();
        task->updateFirmware();
        expectOneFailure(15000);
        EXPECT_EQ(sim.firmwareRequests(), before + 1);
        if (!c.imageArrives) {
            // Earlier rows did deliver an image, so this also relies on the simulator dropping the
            // old one.
            EXPECT_TRUE(sim.firmwareImage().empty());
        }
    }
}

TEST_F(Bpfu, PackageErrorsRefuseConstruction)
{
    // Started just to have a port for the manager; no update runs here.
    ASSERT_TRUE(sim.start(0));
    for (const char* package : {"bad_digest.pkg", "missing.pkg"}) {
        manager = std::make_shared<LoopbackManager>(QString::fromLatin1(package), sim.port());
        ASSERT_TRUE(manager->onBonjourDeviceAdded(record()));
        // The package is checked in the constructor, so a bad one is refused before the device
        // hears anything.
        EXPECT_THROW(BpfuUpdateTask(manager, manager->resolvedDevices().front()), std::runtime_error) << package;
    }
}

// A device added by its address is updated at that address, with no DNS-SD question asked.
TEST_F(Bpfu, ADeviceAddedByAddressIsUpdatedAtThatAddress)
{
    makeTask(QStringLiteral("good_zlib.pkg"), true);
    task->updateFirmware();
    ASSERT_TRUE(waitUntil([this] { return !updated.empty(); }, 15000));
    EXPECT_EQ(updated, std::vector<int>{0});
    EXPECT_EQ(sim.firmwareRequests(), 1);
    // A question would have been counted even though this manager leaves it unanswered.
    EXPECT_EQ(manager->resolutions, 0);
}
