// The USB connection manager on a fake bus: arrivals listed with what was read from the device,
// merged into the family's visible devices by serial number, forgotten on removal, and a unit
// that comes back on another handle found again by its serial number.
#include "KavoFamily.h"
#include "KavoVisibleDevice.h"
#include "LoopbackUSB.h"
#include "UsbConnectionManager.h"
#include "VynProducts.h"

#include "DeviceFakes.h"
#include "Waits.h"

#include <gtest/gtest.h>

#include <QMainWindow>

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
