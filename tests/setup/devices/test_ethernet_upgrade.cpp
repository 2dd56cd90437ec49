// The network update task against the simulated update-protocol device on loopback: the whole
// road (resolve, connect, upload, verify, commit, restart, return with the new build) with
// progress in its ranges and one firmwareUpdated(0); each failure ends with exactly one
// firmwareUpdated(1) and nothing uploaded or committed after it.
#include "BonjourConnectionManager.h"
#include "EthernetUpgradeTask.h"
#include "FirmwarePackage.h"
#include "Loop.h"
#include "PackageFixture.h"
#include "SimUpdateDevice.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using testloop::waitUntil;
using UpdateSim::SimUpdateDevice;

namespace {

// A made-up pattern, 0x30, 0x33, 0x36 and so on. Its content does not matter as long as the task
// and the simulator are given the same one.
FirmwareKeys::Value uploadConstant()
{
    FirmwareKeys::Value v{};
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<unsigned char>(0x30 + 3 * i);
    return v;
}

// The package name is a parameter so that a test can point the same product at a damaged or absent
// package. The two durations of 2 s add up to the 4 s the task allows for the device's return.
ProductMap products(const QString& package)
{
    ProductMap map;
    map.emplace(0x12ab, ModelInfo(QStringLiteral("IXOR Test Mini"), QStringLiteral("Mini"), QString(), QString(), 0x0200,
                                  QStringLiteral("2.1"), QStringLiteral("NEW0002"), package, std::chrono::seconds(2),
                                  std::chrono::seconds(2), {QStringLiteral("Mini Unit")}));
    return map;
}

// Answers every resolution request at once with 127.0.0.1.
class LoopbackManager : public BonjourConnectionManager {
public:
    // The family is null and both device factories return null pointers, because these tests build
    // the task themselves and need only the manager's resolution.
    explicit LoopbackManager(const QString& package)
        : BonjourConnectionManager(
              nullptr, products(package),
              [](KavoVisibleDevice*, std::shared_ptr<BonjourPotentialDevice> const&) { return std::shared_ptr<ConnectedDevice>(); },
              [](std::shared_ptr<BonjourConnectionManager> const&, std::shared_ptr<BonjourPotentialDevice> const&) {
                  return QSharedPointer<DeviceFirmwareUpdater>();
              },
              [](std::shared_ptr<BonjourConnectionManager> const& m, BonjourInfo const& info) {
                  return std::make_shared<BonjourPotentialDevice>(m, info);
              })
    {
    }
    // Answers inside the call, before it returns, so the requester must cope with a result
    // arriving that early. The port given here is not the simulator's; makeTask sets the real one
    // on the task.
    void resolveBonjourDevice(BonjourInfo const& info) override
    {
        ++requests;
        if (device && answer)
            device->updateBonjourResolution(info, true, "sim.local", "127.0.0.1", 9977);
        else if (device)
            device->updateBonjourResolution(info, false, "", "", 0);
    }
    // Not owned. makeTask points it at the fixture's potential device, and it has to be set again
    // whenever that device is replaced.
    BonjourPotentialDevice* device = nullptr;
    bool answer = true;
    int requests = 0;
};

// The product id is hexadecimal text, "12ab", matching key 0x12ab in products(). The host name is
// left unset, so the task has to ask for a resolution.
BonjourInfo record()
{
    BonjourInfo info;
    info.name = "Mini A";
    info.type = "_ixor._tcp";
    info.domain = "local.";
    info.interfaceIndex = 1;
    info.text = {{"product id", "12ab"}, {"unique id", "5153494d0001"}};
    return info;
}

class EthernetUpgrade : public testing::Test {
protected:
    void SetUp() override
    {
        testloop::app();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(packagefixture::generate(dir.path()));
        FirmwareKeys::setPackageSharedValue(packagefixture::testSharedValue());
        FirmwareKeys::setUploadKeyConstant(uploadConstant());
        VynResourceFinder::ResourceDescription::setResourceLocation(dir.path().toStdString());
        // Process-wide, so TearDown sets it back to 1; otherwise later tests would run with
        // shortened protocol times.
        UpdateProtocolNetworkConnection::setTimeDivisorForTesting(5);
        // The low 16 bits are 0x12AB, the product id in the map and in the record.
        sim.setProductId(0x3A7C12AB);
        sim.setUploadKeyConstant(uploadConstant());
        // Builds are in lower case while the map says NEW0002, so a successful run also shows that
        // case is ignored.
        sim.setBuild(QStringLiteral("old0001"));
        sim.setNewBuild(QStringLiteral("new0002"));
        // 1.5 s fits inside the 4 s allowed for the return, yet is long enough for progress to be
        // reported meanwhile.
        sim.setRebootMs(1500);
    }
    // The task goes before the device it works on, and the device before the manager it was made
    // with. The short settle lets events posted during this run out before the global settings are
    // restored.
    void TearDown() override
    {
        task.reset();
        potential.reset();
        manager.reset();
        testloop::settle(10);
        UpdateProtocolNetworkConnection::setTimeDivisorForTesting(1);
        VynResourceFinder::ResourceDescription::setResourceLocation("");
        FirmwareKeys::clear();
    }
    // The simulator is started here and not in SetUp, so tests can change its build or restart
    // time first. Anything to be changed on the manager, such as answer, has to wait until after
    // this call, which creates it.
    void makeTask(const QString& package = QStringLiteral("good_zlib.pkg"), const std::string& host = std::string())
    {
        ASSERT_TRUE(sim.start(0));
        manager = std::make_shared<LoopbackManager>(package);
        BonjourInfo info = record();
        info.hostName = host;
        potential = std::make_shared<BonjourPotentialDevice>(manager, info);
        manager->device = potential.get();
        task = std::make_unique<EthernetUpgradeTask>(potential);
        // start(0) leaves the choice of port to the system, so it is known only now.
        task->setPortForTesting(sim.port());
        task->setConnectTimeoutMsForTesting(2500);
        QObject::connect(task.get(), &DeviceFirmwareUpdater::firmwareUpdateProgress, [this](int p) { progress.push_back(p); });
        QObject::connect(task.get(), &DeviceFirmwareUpdater::firmwareUpdated, [this](int s) {
            updated.push_back(s);
            endedAt = clock.elapsed();
        });
        QObject::connect(task.get(), &DeviceFirmwareUpdater::firmwareUpdated, [this](int) { prepareAtEnd = sim.prepares(); });
        // Started once the task is ready; endedAt and the commit time in the deadline test are
        // both read from this clock and can be subtracted.
        clock.start();
    }
    // Ends with one report, and nothing more arrives or is uploaded after it.
    void expectOneFailure(int timeoutMs = 10000)
    {
        ASSERT_TRUE(waitUntil([this] { return !updated.empty(); }, timeoutMs));
        // Counts taken at the moment of the report are compared again after 1.5 s, which catches a
        // retry or a late commit as well as a second report.
        const int prepares = sim.prepares(), commits = sim.commits();
        testloop::settle(1500);
        EXPECT_EQ(updated, std::vector<int>{1});
        EXPECT_EQ(task->state(), EthernetUpgradeTask::Failed);
        EXPECT_EQ(sim.prepares(), prepares);
        EXPECT_EQ(sim.commits(), commits);
    }

    QTemporaryDir dir;
    SimUpdateDevice sim;
    std::shared_ptr<LoopbackManager> manager;
    std::shared_ptr<BonjourPotentialDevice> potential;
    std::unique_ptr<EthernetUpgradeTask> task;
    std::vector<int> progress;
    std::vector<int> updated;
    QElapsedTimer clock;
    qint64 endedAt = -1;
    int prepareAtEnd = -1;
};

} // namespace

TEST_F(EthernetUpgrade, RunsThroughEveryStateAndEndsOnceWithTheNewBuild)
{
    makeTask();
    // This slot is connected after the one in makeTask and runs for the same signal, so states[i]
    // is the task's state when progress[i] was reported.
    std::vector<int> states;
    QObject::connect(task.get(), &DeviceFirmwareUpdater::firmwareUpdateProgress,
                     [this, &states](int) { states.push_back(task->state()); });
    task->updateFirmware();
    task->updateFirmware(); // ignored while running
    ASSERT_TRUE(waitUntil([this] { return !updated.empty(); }, 20000));
    testloop::settle(300);
    EXPECT_EQ(updated, std::vector<int>{0});
    EXPECT_TRUE(task->isFirmwareUpdated());
    EXPECT_EQ(sim.reboots(), 1);
    // One prepare although updateFirmware was called twice: the second call started no upload of
    // its own.
    EXPECT_EQ(sim.prepares(), 1);
    EXPECT_TRUE(sim.signatureOk());
    EXPECT_EQ(sim.build(), QStringLiteral("new0002"));

    // The image on the device is the generator's image, byte for byte.
    const QString received = dir.path() + "/received.bin";
    QFile out(received);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(sim.receivedImage());
    out.close();
    EXPECT_TRUE(outsidetool::ran(toolrun::run(QStringLiteral("cmp"), {received, dir.path() + "/image.bin"})));

    // Transfer 0..50 while uploading, 50..99 while the device restarts, then 100.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    // Counts reports made between commit and return. Without it the range checks for that state
    // would pass even if no such report came.
    int waiting = 0;
    for (size_t i = 0; i < progress.size(); ++i) {
        EXPECT_GE(progress[i], 0);
        EXPECT_LE(progress[i], 100);
        if (i) {
            EXPECT_GE(progress[i], progress[i - 1]);
        }
        if (states[i] == EthernetUpgradeTask::Uploading) {
            EXPECT_LE(progress[i], 50);
        }
        if (states[i] == EthernetUpgradeTask::Committed) {
            EXPECT_GE(progress[i], 50);
            EXPECT_LT(progress[i], 100);
            ++waiting;
        }
    }
    EXPECT_GE(waiting, 1) << "the bar advances while the device restarts";
    // Exactly 50 has to appear: the upload range ends there and the restart range begins there.
    EXPECT_NE(std::find(progress.begin(), progress.end(), 50), progress.end());
}

TEST_F(EthernetUpgrade, DeviceThatNeverReturnsFailsAtItsDeadline)
{
    // A minute is far beyond the 4 s allowed, so for this test the device never comes back.
    sim.setRebootMs(60000);
    makeTask();
    task->updateFirmware();
    ASSERT_TRUE(waitUntil([this] { return sim.commits() == 1; }, 10000));
    // Read after the poll has noticed the commit, so slightly late; the lower bound below is
    // therefore 3.5 s and not the full 4 s.
    const qint64 committedAt = clock.elapsed();
    expectOneFailure(10000);
    // Limits of 2 s and 2 s: the deadline is 4 s after the commit.
    EXPECT_GE(endedAt - committedAt, 3500);
    EXPECT_LT(endedAt - committedAt, 6000);
    // The bar moved on during the wait but never reached 100, which is kept for success.
    EXPECT_GT(*std::max_element(progress.begin(), progress.end()), 50);
    EXPECT_LT(*std::max_element(progress.begin(), progress.end()), 100);
}

TEST_F(EthernetUpgrade, DeviceThatComesBackWithTheOldBuildFails)
{
    // The device accepts everything and restarts, but reports the build it had before.
    sim.setNewBuild(QStringLiteral("old0001"));
    makeTask();
    task->updateFirmware();
    expectOneFailure(20000);
    // One restart shows that the failure came from checking the returned build and not from an
    // earlier step.
    EXPECT_EQ(sim.reboots(), 1);
}

TEST_F(EthernetUpgrade, FaultsEndWithOneFailureAndNoLaterUpload)
{
    // The expected counts show how far each run gets. RejectPrepare is 1 and 0: the request
    // reached the device but no commit followed. FailCommit is 1 and 1. The others stop before the
    // first prepare.
    const struct {
        SimUpdateDevice::Fault fault;
        int prepares;
        int commits;
    } cases[] = {
        {SimUpdateDevice::Fault::RejectPrepare, 1, 0},
        {SimUpdateDevice::Fault::NoChallenge, 0, 0},
        {SimUpdateDevice::Fault::LineOverBuffer, 0, 0},
        {SimUpdateDevice::Fault::NoAnswer, 0, 0},
        {SimUpdateDevice::Fault::FailCommit, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        sim.stop();
        updated.clear();
        progress.clear();
        // The old task must go before the device and manager it uses are replaced below.
        task.reset();
        // A new simulator per case starts its counters at zero, so they can be compared with the
        // table directly.
        SimUpdateDevice fresh;
        fresh.setProductId(0x3A7C12AB);
        fresh.setUploadKeyConstant(uploadConstant());
        fresh.setFault(c.fault);
        ASSERT_TRUE(fresh.start(0));
        manager = std::make_shared<LoopbackManager>(QStringLiteral("good_zlib.pkg"));
        potential = std::make_shared<BonjourPotentialDevice>(manager, record());
        manager->device = potential.get();
        task = std::make_unique<EthernetUpgradeTask>(potential);
        task->setPortForTesting(fresh.port());
        task->setConnectTimeoutMsForTesting(2500);
        QObject::connect(task.get(), &DeviceFirmwareUpdater::firmwareUpdated, [this](int s) { updated.push_back(s); });
        task->updateFirmware();
        ASSERT_TRUE(waitUntil([this] { return !updated.empty(); }, 10000));
        testloop::settle(1200);
        EXPECT_EQ(updated, std::vector<int>{1});
        EXPECT_EQ(fresh.prepares(), c.prepares);
        EXPECT_EQ(fresh.commits(), c.commits);
        // fresh is destroyed at the end of this pass, so the task talking to it has to be gone
        // first.
        task.reset();
    }
}

TEST_F(EthernetUpgrade, PackageProblemsFailBeforeAnyUpload)
{
    for (const char* package : {"bad_digest.pkg", "inflate_mismatch.pkg", "missing.pkg"}) {
        SCOPED_TRACE(package);
        sim.stop();
        updated.clear();
        // makeTask replaces the manager and the device, so the previous task is ended before that.
        task.reset();
        makeTask(QString::fromLatin1(package));
        task->updateFirmware();
        expectOneFailure();
        // No prepare at all: the package is checked in full before the device is asked to take
        // anything.
        EXPECT_EQ(sim.prepares(), 0);
    }
}

TEST_F(EthernetUpgrade, FailedResolutionFailsOnce)
{
    makeTask();
    // Set after makeTask, which creates the manager, and before the update, which asks it.
    manager->answer = false;
    task->updateFirmware();
    expectOneFailure();
    // Without an address the task must not even open a connection.
    EXPECT_EQ(sim.connections(), 0);
}

// A device added by its address (no DNS-SD record answers for it) is updated at that address.
TEST_F(EthernetUpgrade, ADeviceAddedByAddressIsUpdatedAtThatAddress)
{
    makeTask(QStringLiteral("good_zlib.pkg"), "127.0.0.1");
    // Any resolution request would now fail, so success is possible only if the task uses the host
    // name from the record.
    manager->answer = false;
    task->updateFirmware();
    ASSERT_TRUE(waitUntil([this] { return !updated.empty(); }, 20000));
    EXPECT_EQ(updated, std::vector<int>{0});
    EXPECT_EQ(sim.build(), QStringLiteral("new0002"));
    // The known address is used directly, without asking the manager even once.
    EXPECT_EQ(manager->requests, 0);
}
