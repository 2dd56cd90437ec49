// The setup side's USB roads through libusb's real Linux backend, in umockdev's emulated sysfs
// and usbfs: a block-protocol device over the tunnel bridged to port 9977, and a simulated unit
// whose host interface, RPC service and DFU class are reached with libusb's control and bulk
// transfers; removals racing the end of the manager's notifier. Runs under umockdev-wrapper.
// umockdev (glib) before Qt: Qt's "signals" keyword would break glib's headers.
#include "UmockdevUSB.h"

#include "BlockProtocolDevice.h"
#include "DFUInterface.h"
#include "DeviceFakes.h"
#include "Loop.h"
#include "RpcHandleCleanup.h"
#include "SimSetupDevice.h"
#include "SimUSBDevice.h"
#include "SimUSBUnit.h"
#include "UsbConnectionManager.h"
#include "VynProducts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

class TestBlockDevice : public BlockProtocolDevice {
public:
    using BlockProtocolDevice::BlockProtocolDevice;
    void buildProductPages(KavoProductCard*) override {}
    std::vector<BlockProtocol::BlockDescription> getBlockDescriptions() override
    {
        return {versionBlockHandler().getBlockDescription()};
    }
};

std::shared_ptr<UsbPotentialDevice> AnyDevice(std::shared_ptr<UsbConnectionManager> const& m, Vyn::USB::IUSBDevice* d)
{
    try {
        return std::make_shared<UsbRpcPotentialDevice>(m, d);
    } catch (const std::runtime_error&) {
        return std::make_shared<UsbPotentialDevice>(m, d);
    }
}

class UmockdevSetup : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(umock::PreloadMissing().empty()) << umock::PreloadMissing();
        testloop::app();
        Vyn::SetUSBDeviceSource(nullptr);
        testbed = umockdev_testbed_new();
    }
    void TearDown() override
    {
        device.reset();
        manager.reset();
        devices.clear();
        VeskoOS::RPC::RpcHandleCleanup::getInstance().closeAll();
        if (testbed)
            g_object_unref(testbed);
    }
    void startManager()
    {
        manager = std::make_shared<UsbConnectionManager>(
            nullptr, testProducts(),
            [](KavoVisibleDevice*, std::shared_ptr<UsbPotentialDevice> const&) { return std::shared_ptr<ConnectedDevice>(); },
            [](std::shared_ptr<UsbConnectionManager> const&, std::shared_ptr<UsbPotentialDevice> const&) {
                return QSharedPointer<DeviceFirmwareUpdater>();
            },
            AnyDevice);
        manager->init();
    }
    std::shared_ptr<UsbPotentialDevice> waitForDevice()
    {
        testloop::waitUntil([this] { return !manager->devices().empty(); }, 10000);
        return manager->devices().empty() ? nullptr : manager->devices().front();
    }

    UMockdevTestbed* testbed = nullptr;
    std::vector<std::unique_ptr<umock::UsbDevice>> devices;
    std::shared_ptr<UsbConnectionManager> manager;
    std::shared_ptr<TestBlockDevice> device;
};

} // namespace

TEST_F(UmockdevSetup, BlockProtocolDeviceConnectsThroughTheTunnelAndGoesOnceWithTheDevice)
{
    SetupSim::SimSetupDevice sim{"2.1"};
    BlockProtocol::Block version("VERSION");
    version.addKeyValue("Product ID", "12AB");
    version.addKeyValue("Hardware Version", "1a3");
    version.addKeyValue("Software Version", "abc123");
    version.addKeyValue("Software Release", "2.1");
    sim.setStateBlock(version);
    ASSERT_TRUE(sim.start(0));
    sim::TcpForwardPeer forward(static_cast<uint16_t>(sim.port()));
    devices.emplace_back(new umock::UsbDevice(testbed, VynProducts::kUSBVendorId, 0x12ab, 2,
                                              [&forward](uint16_t port) -> Vyn::Loopback::TunnelPeer* {
                                                  return port == 9977 ? &forward : nullptr;
                                              }));
    ASSERT_TRUE(devices.back()->attached());
    startManager();
    const auto potential = waitForDevice();
    ASSERT_TRUE(potential);
    EXPECT_EQ(potential->getSerialNumber(), QStringLiteral("umock-serial"));
    EXPECT_EQ(potential->getDeviceName(), QStringLiteral("Corvane Device")); // no host interface

    device = std::make_shared<TestBlockDevice>(nullptr, potential);
    int disconnects = 0;
    int interrupted = 0;
    QObject::connect(device.get(), &ConnectedDevice::disconnected, [&] { ++disconnects; });
    QObject::connect(device.get(), &ConnectedDevice::connectionStateChanged, [&](ConnectionState s) {
        interrupted += s == ConnectionState::Interrupted;
    });
    ASSERT_TRUE(testloop::waitUntil([this] { return device->getConnectionState() == ConnectionState::Connected; }, 15000));
    EXPECT_EQ(device->getConnectionInfo(), QStringLiteral("Block Protocol, USB:9977"));
    EXPECT_EQ(device->getCurrentHardwareRevision(), 0x01a3);

    devices.back()->remove();
    ASSERT_TRUE(testloop::waitUntil([&] { return disconnects == 1; }, 15000));
    ASSERT_TRUE(testloop::waitUntil([this] { return manager->devices().empty(); }, 5000));
    testloop::settle(100);
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(interrupted, 1);
}

TEST_F(UmockdevSetup, UnitReadAtArrivalOverHostInterfaceAndRpcThenUpdatedByDfu)
{
    Vyn::Loopback::FakeBus unused;
    sim::SimUnitState s;
    s.productId = 0x12ab;
    s.capabilities = 1;
    s.properties["DeviceName"] = "Desk Unit";
    sim::SimUSBUnit unit(unused, s);
    devices.emplace_back(new umock::UsbDevice(testbed, unit.makeDevice(), 3));
    ASSERT_TRUE(devices.back()->attached());
    startManager();
    const auto potential = waitForDevice();
    ASSERT_TRUE(potential);
    ASSERT_TRUE(std::dynamic_pointer_cast<UsbRpcPotentialDevice>(potential));
    EXPECT_EQ(potential->getDeviceName(), QStringLiteral("Desk Unit"));
    EXPECT_EQ(potential->getBuildIdentifier(), QStringLiteral("abc123"));
    EXPECT_EQ(potential->getBootMode(), 1);
    const auto state = unit.state();
    EXPECT_FALSE(state.hostRequests.empty());
    EXPECT_FALSE(state.rpcRequests.empty());

    // The same unit in its bootloader takes an image block by block.
    devices.back()->remove();
    ASSERT_TRUE(testloop::waitUntil([this] { return manager->devices().empty(); }, 5000));
    unit.change([](sim::SimUnitState& st) {
        st.bootMode = 10;
        st.dfuState = 2;
    });
    devices.emplace_back(new umock::UsbDevice(testbed, unit.makeDevice(), 4));
    const auto boot = waitForDevice();
    ASSERT_TRUE(boot);
    EXPECT_EQ(boot->getBootMode(), 10);
    std::vector<uint8_t> image(2500);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 13);
    std::vector<size_t> progress;
    {
        DFUInterface dfu(boot->getUSBDevice());
        EXPECT_TRUE(dfu.performDetach());
        dfu.performDownload(image, [&](size_t done, size_t) { progress.push_back(done); });
    }
    EXPECT_EQ(progress, (std::vector<size_t>{1024, 2048, 2500}));
    ASSERT_TRUE(unit.waitUntil([](const sim::SimUnitState& st) { return st.manifestations == 1; }, std::chrono::seconds(5)));
    EXPECT_EQ(unit.state().firmware, image);
}

TEST_F(UmockdevSetup, RemovalRacingTheNotifiersEndIsReportedAtMostOnce)
{
    // Both ways round, repeated: the device leaves as the notifier (its watch, thread and run
    // loop) ends. The removal is reported once or not at all, never to a run loop whose thread
    // has ended, and every reported device's reference comes back.
    struct Case {
        const char* name;
        bool removeFirst; // else the notifier's end starts first and the device leaves meanwhile
    };
    const Case cases[] = {{"removal, then the end", true}, {"the end, then removal", false}};
    // A watch that wants no device keeps libusb's device monitor open throughout: umockdev aborts
    // when a uevent meets a monitor socket that is being closed.
    auto monitor = std::make_unique<Vyn::BasicUSBNotifier>();
    monitor->addFilterVendorId(0x0001);
    ASSERT_NE(monitor->startNotifications(), nullptr);
    int devnum = 10;
    for (int round = 0; round < 5; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", round " << round);
            std::atomic<int> added{0}, removed{0};
            auto notifier = std::make_unique<UsbNotifier>(testProducts());
            QObject::connect(notifier.get(), &UsbNotifier::deviceAdded, notifier.get(), [&](Vyn::USB::IUSBDevice* d) {
                ++added;
                d->Release();
            }, Qt::DirectConnection);
            QObject::connect(notifier.get(), &UsbNotifier::deviceRemoved, notifier.get(), [&](Vyn::USB::IUSBDevice* d) {
                ++removed;
                d->Release();
            }, Qt::DirectConnection);
            devices.emplace_back(new umock::UsbDevice(testbed, VynProducts::kUSBVendorId, 0x12ab, devnum++,
                                                      [](uint16_t) -> Vyn::Loopback::TunnelPeer* { return nullptr; }));
            ASSERT_TRUE(devices.back()->attached());
            ASSERT_TRUE(notifier->init());
            ASSERT_TRUE(testloop::waitUntil([&] { return added == 1; }, 10000));
            if (c.removeFirst) {
                devices.back()->remove();
                notifier.reset();
            } else {
                std::thread pull([this] { devices.back()->remove(); });
                notifier.reset();
                pull.join();
            }
            EXPECT_LE(removed, 1);
            devices.clear();
        }
    }
    monitor.reset();
}
