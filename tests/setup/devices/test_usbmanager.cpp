// The USB connection manager on a fake bus: arrivals listed with what was read from the device,
// merged into the family's visible devices by serial number, forgotten on removal, and a unit
// that comes back on another handle found again by its serial number.
#include "DFUInterface.h"
#include "KavoFamily.h"
#include "KavoVisibleDevice.h"
#include "LoopbackUSB.h"
#include "RpcHandleCleanup.h"
#include "SimUSBUnit.h"
#include "UsbConnectionManager.h"
#include "VynProducts.h"

#include "DeviceFakes.h"
#include "Waits.h"

#include <gtest/gtest.h>

#include <QMainWindow>

#include <thread>

namespace {

class UsbManager : public testing::Test {
protected:
    void SetUp() override
    {
        Vyn::SetUSBDeviceSource(&bus);
        family = new KavoFamily(QStringLiteral("Test family"), {}, &window);
        manager = std::make_shared<UsbConnectionManager>(
            family, testProducts(),
            [](KavoVisibleDevice*, std::shared_ptr<UsbPotentialDevice> const&) { return std::shared_ptr<ConnectedDevice>(); },
            [](std::shared_ptr<UsbConnectionManager> const&, std::shared_ptr<UsbPotentialDevice> const&) {
                return QSharedPointer<DeviceFirmwareUpdater>();
            },
            [](std::shared_ptr<UsbConnectionManager> const& m, Vyn::USB::IUSBDevice* device) {
                return std::make_shared<UsbPotentialDevice>(m, device);
            });
        family->addConnectionManager(manager);
    }
    void TearDown() override
    {
        manager.reset();
        delete family;
        Vyn::SetUSBDeviceSource(nullptr);
        for (auto* d : plugged)
            d->Release();
    }
    Vyn::Loopback::FakeDevice* plug(uint16_t productId, const std::string& serial, uint16_t vendor = VynProducts::kUSBVendorId)
    {
        auto* d = Vyn::Loopback::FakeDevice::Create(vendor, productId, false, nullptr);
        d->setSerialNumber(serial);
        plugged.push_back(d);
        bus.attach(d);
        return d;
    }

    Vyn::Loopback::FakeBus bus;
    QMainWindow window;
    KavoFamily* family = nullptr;
    std::shared_ptr<UsbConnectionManager> manager;
    std::vector<Vyn::Loopback::FakeDevice*> plugged;
};

} // namespace

TEST_F(UsbManager, ListsArrivalsMergesBySerialAndForgetsRemovals)
{
    plug(0x12ab, "ABC001"); // present before the watch starts
    manager->init();
    ASSERT_TRUE(testsupport::waitUntil([this] { return manager->devices().size() == 1; }, 5000));
    auto* second = plug(0x0042, "abc002");
    plug(0x7777, "abc003");                           // not one of the family's products
    plug(0x12ab, "abc004", 0x1234);                   // another maker
    ASSERT_TRUE(testsupport::waitUntil([this] { return manager->devices().size() == 2; }, 5000));
    testsupport::settle(100);
    EXPECT_EQ(manager->devices().size(), 2u);

    const auto first = manager->findFirstExistingDevice(QStringLiteral("abc001"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getProductId(), 0x12ab);
    EXPECT_EQ(first->getConnectionType(), ConnectionType::USB);
    EXPECT_EQ(first->getPriority(), 10);
    EXPECT_EQ(family->devices().size(), 2u);
    ASSERT_TRUE(family->lookupDevice(first.get()));
    EXPECT_EQ(family->lookupDevice(first.get())->uniqueId(), QStringLiteral("abc001"));

    bus.detach(second);
    ASSERT_TRUE(testsupport::waitUntil([this] { return manager->devices().size() == 1; }, 5000));
    EXPECT_FALSE(manager->findFirstExistingDevice(QStringLiteral("abc002")));
    ASSERT_TRUE(testsupport::waitUntil([this] { return family->devices().size() == 1; }, 5000));

    // The same unit again, as after re-enumerating: a new handle, the same serial number.
    plug(0x0042, "ABC002");
    ASSERT_TRUE(testsupport::waitUntil([this] { return manager->findFirstExistingDevice(QStringLiteral("abc002")) != nullptr; }, 5000));
    EXPECT_EQ(family->devices().size(), 2u);
}

TEST_F(UsbManager, ManagerGoneRightAfterInit)
{
    plug(0x12ab, "abc001");
    manager->init();
    manager.reset();
    testsupport::settle(50);
    SUCCEED();
}

namespace {

// The switcher plug-in's potential-device factory, as far as the manager needs it: products of
// the map only; the RPC kind where the unit answers it, else a plain device in a bootloader mode.
std::shared_ptr<UsbPotentialDevice> PluginStyleDevice(std::shared_ptr<UsbConnectionManager> const& m,
                                                      Vyn::USB::IUSBDevice* device)
{
    try {
        auto rpc = std::make_shared<UsbRpcPotentialDevice>(m, device);
        if (!m->getModelInfo(rpc->getProductId()))
            return nullptr;
        return rpc;
    } catch (const std::runtime_error&) {
    }
    auto plain = std::make_shared<UsbPotentialDevice>(m, device);
    const uint8_t mode = plain->getBootMode();
    if (!m->getModelInfo(plain->getProductId()) || (mode != 10 && mode != 11 && mode != 12))
        return nullptr;
    return plain;
}

class UsbUnits : public testing::Test {
protected:
    void SetUp() override
    {
        Vyn::SetUSBDeviceSource(&bus);
        family = new KavoFamily(QStringLiteral("Test family"), {}, &window);
    }
    void makeManager(UsbConnectionManager::PotentialDeviceFactory factory)
    {
        manager = std::make_shared<UsbConnectionManager>(
            family, testProducts(),
            [](KavoVisibleDevice*, std::shared_ptr<UsbPotentialDevice> const&) { return std::shared_ptr<ConnectedDevice>(); },
            [](std::shared_ptr<UsbConnectionManager> const&, std::shared_ptr<UsbPotentialDevice> const&) {
                return QSharedPointer<DeviceFirmwareUpdater>();
            },
            std::move(factory));
        family->addConnectionManager(manager);
        manager->init();
    }
    sim::SimUSBUnit& addUnit(sim::SimUnitState s)
    {
        if (s.productId == 0)
            s.productId = 0x12ab;
        units.push_back(std::make_unique<sim::SimUSBUnit>(bus, s));
        units.back()->plug();
        return *units.back();
    }
    void TearDown() override
    {
        manager.reset();
        delete family;
        units.clear();
        Vyn::SetUSBDeviceSource(nullptr);
        VeskoOS::RPC::RpcHandleCleanup::getInstance().closeAll();
    }
    std::shared_ptr<UsbPotentialDevice> waitForSerial(const char* serial, uint8_t bootMode = 0)
    {
        std::shared_ptr<UsbPotentialDevice> found;
        testsupport::waitUntil([&] {
            found = manager->findFirstExistingDevice(QString::fromLatin1(serial));
            return found && (bootMode == 0 || found->getBootMode() == bootMode);
        }, 5000);
        return found;
    }

    Vyn::Loopback::FakeBus bus;
    QMainWindow window;
    KavoFamily* family = nullptr;
    std::shared_ptr<UsbConnectionManager> manager;
    std::vector<std::unique_ptr<sim::SimUSBUnit>> units;
};

} // namespace

TEST_F(UsbUnits, HostInterfaceValuesAreReadOnceAtArrivalOffTheGuiThread)
{
    sim::SimUnitState s;
    s.serial = "UNIT01";
    s.streamingFace = false;
    auto& unit = addUnit(s);
    makeManager([](std::shared_ptr<UsbConnectionManager> const& m, Vyn::USB::IUSBDevice* d) {
        return std::make_shared<UsbPotentialDevice>(m, d);
    });
    const auto device = waitForSerial("unit01");
    ASSERT_TRUE(device);
    const size_t requests = unit.state().hostRequests.size();
    EXPECT_EQ(device->getDeviceName(), QStringLiteral("Sim Unit"));
    EXPECT_EQ(device->getBuildIdentifier(), QStringLiteral("abc123"));
    EXPECT_EQ(device->getReleaseVersion(), QStringLiteral("2.1"));
    EXPECT_EQ(device->getBootMode(), 1);
    EXPECT_EQ(device->getHardwareVersion(), 0x0100);
    EXPECT_TRUE(device->hardwareVersionKnown());
    // The getters read nothing more, and nothing was read on this (the GUI) thread.
    EXPECT_EQ(unit.state().hostRequests.size(), requests);
    EXPECT_GE(requests, 7u); // boot mode, three properties of three requests each
    for (const auto& r : unit.state().hostRequests)
        EXPECT_NE(r.thread, std::this_thread::get_id());
}

TEST_F(UsbUnits, DeviceWithoutThePropertiesCapabilityGetsTheDefaults)
{
    sim::SimUnitState s;
    s.serial = "unit02";
    s.capabilities = 0;
    s.streamingFace = false;
    auto& unit = addUnit(s);
    makeManager([](std::shared_ptr<UsbConnectionManager> const& m, Vyn::USB::IUSBDevice* d) {
        return std::make_shared<UsbPotentialDevice>(m, d);
    });
    const auto device = waitForSerial("unit02");
    ASSERT_TRUE(device);
    EXPECT_EQ(device->getDeviceName(), QStringLiteral("Corvane Device"));
    EXPECT_EQ(device->getBuildIdentifier(), QString());
    EXPECT_EQ(device->getReleaseVersion(), QString());
    EXPECT_EQ(device->getBootMode(), 255);
    EXPECT_TRUE(unit.state().hostRequests.empty());
}

TEST_F(UsbUnits, RpcDevicesTakeTheirTextsFromTheSystemPropertiesService)
{
    sim::SimUnitState s;
    s.serial = "unit03";
    s.capabilities = 0; // nothing through the host interface: what shows came over RPC
    s.properties["DeviceName"] = "Desk <b>Unit</b>";
    auto& unit = addUnit(s);
    makeManager(PluginStyleDevice);
    const auto device = waitForSerial("unit03");
    ASSERT_TRUE(device);
    ASSERT_TRUE(std::dynamic_pointer_cast<UsbRpcPotentialDevice>(device));
    EXPECT_EQ(device->getDeviceName(), QStringLiteral("Desk <b>Unit</b>"));
    EXPECT_EQ(device->getBuildIdentifier(), QStringLiteral("abc123"));
    EXPECT_EQ(device->getReleaseVersion(), QStringLiteral("2.1"));
    const auto state = unit.state();
    ASSERT_FALSE(state.rpcRequests.empty());
    // The arrival read closed its service handle again.
    EXPECT_EQ(state.closedHandles, std::vector<int>{7});
    EXPECT_EQ(family->devices().size(), 1u);
}

TEST_F(UsbUnits, UnitLeavingForItsBootloaderIsFoundAgainBySerialNumber)
{
    sim::SimUnitState s;
    s.serial = "unit04";
    auto& unit = addUnit(s);
    makeManager(PluginStyleDevice);
    const auto running = waitForSerial("unit04");
    ASSERT_TRUE(running);
    EXPECT_EQ(running->getBootMode(), 1);
    {
        DFUInterface dfu(running->getUSBDevice());
        EXPECT_FALSE(dfu.performDetach());
    }
    const auto boot = waitForSerial("unit04", 10);
    ASSERT_TRUE(boot);
    EXPECT_NE(boot, running);
    EXPECT_FALSE(std::dynamic_pointer_cast<UsbRpcPotentialDevice>(boot)); // no RPC in the bootloader
    EXPECT_EQ(manager->devices().size(), 1u);
    ASSERT_TRUE(testsupport::waitUntil([this] { return family->devices().size() == 1; }, 5000));
    ASSERT_TRUE(family->lookupDevice(boot.get()));
    EXPECT_EQ(family->lookupDevice(boot.get())->uniqueId(), QStringLiteral("unit04"));
    EXPECT_EQ(unit.state().reenumerations, 1);
}

TEST_F(UsbUnits, RunningUnitWithoutRpcIsNotOffered)
{
    sim::SimUnitState s;
    s.serial = "unit05";
    s.streamingFace = false;
    addUnit(s);
    sim::SimUnitState other;
    other.serial = "unit06";
    addUnit(other);
    makeManager(PluginStyleDevice);
    ASSERT_TRUE(waitForSerial("unit06"));
    testsupport::settle(100);
    EXPECT_FALSE(manager->findFirstExistingDevice(QStringLiteral("unit05")));
    EXPECT_EQ(manager->devices().size(), 1u);
}

TEST_F(UsbUnits, QuickInAndOutLeavesNothingListed)
{
    makeManager(PluginStyleDevice);
    sim::SimUnitState s;
    s.serial = "unit07";
    auto& unit = addUnit(s);
    for (int i = 0; i < 5; ++i) {
        unit.unplug();
        unit.plug();
    }
    unit.unplug();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return manager->devices().empty() && family->devices().empty() && !unit.device();
    }, 5000));
    testsupport::settle(200);
    EXPECT_TRUE(manager->devices().empty());
    EXPECT_TRUE(family->devices().empty());
    unit.plug();
    EXPECT_TRUE(waitForSerial("unit07"));
}
