// A GPI/tally interface's model and connection against the simulated panel controller behind the
// bridge controller: what the connection reads, and that writes land in the device's registers.
#include "AtmelDevices.h"
#include "IxorUSBConnection.h"
#include "LegacyQtLoop.h"
#include "LegacyUSBTestClock.h"
#include "SimPanelDevice.h"
#include "USBIxor.h"
#include "VynLegacyProducts.h"
#include "VynProducts.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace Vyn::IxorUSBImpl;
using namespace Vyn::LegacyProducts;

namespace {

// The raw pointers are kept in order of arrival; the test waits on the size of the list and then
// builds its model from the first entry. A removal leaves the list unchanged.
struct GpiDelegate : IGPITallyNotificationDelegate {
    void gpiTallyAdded(IGPITally* d) override { added.push_back(d); }
    void gpiTallyRemoved(IGPITally*) override {}
    std::vector<IGPITally*> added;
};

// Builds the register image that the reads below are checked against, so a changed byte or offset
// here needs the matching expectation changed too.
sim::SimPanelState tallyState()
{
    sim::SimPanelState p;
    p.bridge.vendorId = VynProducts::kUSBVendorId;
    p.bridge.productId = kButtonPanel;
    uint8_t* r = p.atmelRegisters;
    r[0] = 0x07;
    r[1] = 0x20;
    // These six bytes come back from macAddress() as "001122334455": two hex digits each, no
    // separators.
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::memcpy(r + 2, mac, 6);
    std::strcpy(reinterpret_cast<char*>(r + 72), "Gallery");
    r[135] = 0;
    // The first four bytes are expected as staticAddress and the last four as currentGateway. The
    // two address sets differ, so a read from the wrong set shows.
    const uint8_t addresses[24] = {192, 168, 1, 20, 255, 255, 255, 0, 192, 168, 1, 1,
                                   10, 0, 0, 20, 255, 0, 0, 0, 10, 0, 0, 1};
    std::memcpy(r + 136, addresses, 24);
    const uint8_t sum[4] = {0x9C, 0x3A, 0x02, 0x01};
    std::memcpy(r + 172, sum, 4);
    const uint8_t sw[4] = {192, 168, 1, 240};
    std::memcpy(r + 176, sw, 4);
    // Registers 182 to 189 receive 16 to 23; tallySource() is expected to give the first of them,
    // 16.
    for (int i = 0; i < 8; ++i)
        r[182 + i] = uint8_t(16 + i);
    r[192] = 1;
    return p;
}

} // namespace

TEST(USBConnectionOnSimulatedTally, ReadsTheDeviceAndWritesItsRegisters)
{
    LegacyApp();
    sim::SimControlBus bus;
    LegacyUSBTestClock clock;
    // The source is set before the notifier is fetched and begun, so the search for devices meets
    // the simulated bus. It is set back to null at the end because the bus is a local object.
    Vyn::SetUSBDeviceSource(&bus);
    auto* device = sim::SimPanelDevice::Create(tallyState());
    bus.attach(device);
    GpiDelegate delegate;
    GPITallyNotifier* notifier = getGPITallyNotifier();
    ASSERT_NE(notifier, nullptr);
    ASSERT_TRUE(notifier->setNotificationsAndBegin(&delegate));
    ASSERT_TRUE(PumpUntil([&] { return delegate.added.size() == 1; }));
    {
        auto model = std::make_unique<USBGpiTally>(delegate.added[0]);
        // makeReady() is called again on each pass until it returns true, and name and address are
        // read only after that.
        ASSERT_TRUE(PumpUntil([&] { return model->makeReady(); }));
        EXPECT_EQ(model->name(), "Gallery");
        EXPECT_EQ(model->macAddress(), "001122334455");
        std::unique_ptr<IxorUSBConnection> c(model->createConnection());
        IxorUSBConnection::Intervals fast;
        fast.readyCheck = 10;
        fast.addressRefresh = 20;
        c->setIntervals(fast);
        // The spy is attached before the launch, so an early signal is counted too.
        QSignalSpy opened(c.get(), &IxorConnection::connectionOpened);
        c->launchConnection();
        ASSERT_TRUE(PumpUntil([&] { return opened.count() == 1; }));
        EXPECT_EQ(c->deviceName(), "Gallery");
        EXPECT_EQ(c->switcherIpAddress(), "192.168.1.240");
        EXPECT_EQ(c->tallySource(), 16);
        EXPECT_EQ(c->networkInfo().staticAddress, "192.168.1.20");
        EXPECT_EQ(c->networkInfo().currentGateway, "10.0.0.1");

        ASSERT_TRUE(c->setTallySource(8));
        // One source number fills eight consecutive registers: 8 lands in 182 and 15 in 189. They
        // are checked before saveSettings() is called.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(device->panel().atmelRegisters[182 + i], 8 + i) << i;
        ASSERT_TRUE(c->setSwitcherIpAddress("10.1.2.3"));
        ASSERT_TRUE(c->setDeviceName(QString::fromUtf8("Bühne")));
        QSignalSpy saved(c.get(), &IxorConnection::saveSettingsComplete);
        c->saveSettings();
        // Nothing is pumped in between, so the signal has to arrive during saveSettings() itself.
        ASSERT_EQ(saved.count(), 1);
        EXPECT_EQ(saved.at(0).at(0).toInt(), 0);
        EXPECT_EQ(c->tallySource(), 8);
        EXPECT_EQ(c->switcherIpAddress(), "10.1.2.3");
        // UTF-8 both ways: the name comes back unchanged.
        EXPECT_EQ(c->deviceName(), QString::fromUtf8("Bühne"));
        // The connection goes before the model that created it, and both before the notifier is
        // released.
        c.reset();
        model.reset();
    }
    notifier->release();
    // The condition is never true, so this just runs the event loop for the whole period before
    // the bus is taken away.
    PumpUntil([] { return false; }, 20);
    Vyn::SetUSBDeviceSource(nullptr);
}
