// The GPI/tally interface and the older panels over their Atmel controller's byte registers, and
// their notifiers, against the simulated panel controller behind the bridge controller.
#include "AtmelDevices.h"

#include "LegacyQtLoop.h"
#include "LegacyUSBTestClock.h"
#include "SimPanelDevice.h"
#include "VynLegacyProducts.h"
#include "VynProducts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace Vyn::IxorUSBImpl;
using namespace Vyn::LegacyProducts;

namespace {


// Records the pointers in order of arrival, so tests can wait on the vector sizes and then compare
// identities.
struct GpiDelegate : IGPITallyNotificationDelegate {
    void gpiTallyAdded(IGPITally* d) override { added.push_back(d); }
    void gpiTallyRemoved(IGPITally* d) override { removed.push_back(d); }
    std::vector<IGPITally*> added, removed;
};

struct PanelDelegate : IPanelNotificationDelegate {
    void panelAdded(IPanel* d) override { added.push_back(d); }
    void panelRemoved(IPanel* d) override { removed.push_back(d); }
    std::vector<IPanel*> added, removed;
};

// Fills the controller's register block with the values the tests expect back: versions at 0 and
// 1, the MAC address at 2, the name at 72, the network mode at 135, addresses from 136, the
// switcher address at 176, tally sources from 182 and the client connection at 192. The blocks are
// close together, so moving or lengthening one can overwrite its neighbour.
sim::SimPanelState panelState(uint16_t product)
{
    sim::SimPanelState p;
    p.bridge.vendorId = VynProducts::kUSBVendorId;
    p.bridge.productId = product;
    uint8_t* r = p.atmelRegisters;
    r[0] = 0x07;
    r[1] = product == kButtonPanel ? 0x20 : 0x05;
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::memcpy(r + 2, mac, 6);
    std::strcpy(reinterpret_cast<char*>(r + 72), "Gallery");
    r[135] = 1;
    // Six groups of four bytes: static address, mask and gateway at 136, 140 and 144, then the
    // current ones at 148, 152 and 156. The two sets differ, so a getter that reads the wrong set
    // is caught.
    const uint8_t addresses[24] = {192, 168, 1, 20, 255, 255, 255, 0, 192, 168, 1, 1,
                                   10, 0, 0, 20, 255, 0, 0, 0, 10, 0, 0, 1};
    std::memcpy(r + 136, addresses, 24);
    const uint8_t gpiSum[4] = {0x9C, 0x3A, 0x02, 0x01};
    const uint8_t panelSum[4] = {0x9C, 0x3A, 0x01, 0x01};
    // The checksum's place depends on the product: 172 to 175 for the button panel, 169 to 172 for
    // the others.
    if (product == kButtonPanel)
        std::memcpy(r + 172, gpiSum, 4);
    else
        std::memcpy(r + 169, panelSum, 4);
    const uint8_t sw[4] = {192, 168, 1, 240};
    std::memcpy(r + 176, sw, 4);
    for (int i = 0; i < 8; ++i)
        r[182 + i] = uint8_t(i + 1);
    r[192] = 1;
    return p;
}

struct AtmelBus : testing::Test {
    AtmelBus()
    {
        LegacyApp();
        Vyn::SetUSBDeviceSource(&bus);
    }
    ~AtmelBus() override
    {
        // The condition stays false, so this serves the loop for its full time and lets pending
        // work finish while the bus is still installed.
        PumpUntil([] { return false; }, 10);
        Vyn::SetUSBDeviceSource(nullptr);
    }
    // Attaches without waiting for a report. The caller keeps the reference from Create and has to
    // release it at the end of the test.
    sim::SimPanelDevice* plug(const sim::SimPanelState& state)
    {
        auto* d = sim::SimPanelDevice::Create(state);
        bus.attach(d);
        return d;
    }
    // Looks at the simulated register directly, so a write is checked without relying on the
    // matching getter.
    uint8_t reg(sim::SimPanelDevice* d, int r) const { return d->panel().atmelRegisters[r]; }

    sim::SimControlBus bus;
    LegacyUSBTestClock clock;
};

} // namespace

TEST_F(AtmelBus, GpiTallyReadsAndWritesItsRegisters)
{
    auto* sim = plug(panelState(kButtonPanel));
    GpiDelegate delegate;
    GPITallyNotifier* notifier = getGPITallyNotifier();
    ASSERT_NE(notifier, nullptr);
    // One notifier can be out at a time: a second request gets null until the first is released,
    // as the end of this test shows.
    EXPECT_EQ(getGPITallyNotifier(), nullptr);
    ASSERT_TRUE(notifier->setNotificationsAndBegin(&delegate));
    EXPECT_FALSE(notifier->setNotificationsAndBegin(&delegate));
    ASSERT_TRUE(PumpUntil([&] { return delegate.added.size() == 1; }));
    IGPITally* gpi = delegate.added[0];
    ASSERT_NE(gpi, nullptr);

    std::string text;
    EXPECT_TRUE(gpi->getDeviceName(text));
    EXPECT_EQ(text, kGPITallyProduct.name);
    EXPECT_TRUE(gpi->getMACAddress(text));
    EXPECT_EQ(text, "001122334455");
    char name[kFriendlyNameBufferSize];
    EXPECT_TRUE(gpi->getFriendlyName(name));
    EXPECT_STREQ(name, "Gallery");
    // Starts with the opposite mode, so a getter that reports success without storing anything
    // fails the next check.
    NetworkMode mode = kNetworkModeStatic;
    EXPECT_TRUE(gpi->getNetworkMode(mode));
    EXPECT_EQ(mode, kNetworkModeDhcp);
    // Member function pointers let one loop check the seven address getters, which share a
    // signature.
    struct Getter {
        bool (IGPITally::*get)(std::string&);
        const char* expected;
    };
    for (Getter g : {Getter{&IGPITally::getStaticIpAddress, "192.168.1.20"},
                     Getter{&IGPITally::getStaticSubnetMask, "255.255.255.0"},
                     Getter{&IGPITally::getStaticGateway, "192.168.1.1"},
                     Getter{&IGPITally::getCurrentIpAddress, "10.0.0.20"},
                     Getter{&IGPITally::getCurrentSubnetMask, "255.0.0.0"},
                     Getter{&IGPITally::getCurrentGateway, "10.0.0.1"},
                     Getter{&IGPITally::getSwitcherIpAddress, "192.168.1.240"}}) {
        EXPECT_TRUE((gpi->*g.get)(text));
        EXPECT_EQ(text, g.expected);
    }
    bool client = false;
    EXPECT_TRUE(gpi->getSwitcherClientConnection(client));
    EXPECT_TRUE(client);
    EXPECT_TRUE(gpi->firmwareIsCurrent());
    EXPECT_TRUE(gpi->isDevicePowered());

    // Writes, and their round trips.
    EXPECT_TRUE(gpi->setFriendlyName("Stage Left"));
    EXPECT_TRUE(gpi->getFriendlyName(name));
    EXPECT_STREQ(name, "Stage Left");
    EXPECT_TRUE(gpi->setNetworkMode(kNetworkModeStatic));
    EXPECT_EQ(reg(sim, 135), 0);
    EXPECT_TRUE(gpi->setSwitcherIpAddress("10.1.2.3"));
    EXPECT_EQ(reg(sim, 176), 10);
    EXPECT_EQ(reg(sim, 179), 3);
    EXPECT_TRUE(gpi->getSwitcherIpAddress(text));
    EXPECT_EQ(text, "10.1.2.3");
    EXPECT_TRUE(gpi->setSwitcherClientConnection(false));
    EXPECT_EQ(reg(sim, 192), 0);
    EXPECT_TRUE(gpi->resetNetwork());
    EXPECT_EQ(reg(sim, 170), 2);
    for (uint8_t i = 0; i < 8; ++i) {
        // Writes 40 to 47 over the initial 1 to 8, so reading a value back proves that the write
        // arrived in the right register.
        EXPECT_TRUE(gpi->setTallySource(i, uint8_t(40 + i)));
        uint8_t source = 0;
        EXPECT_TRUE(gpi->getTallySource(i, source));
        EXPECT_EQ(source, 40 + i);
        EXPECT_EQ(reg(sim, 182 + i), 40 + i);
    }
    // 999 does not fit in a byte, so the whole text is refused. Register 136 still holds 192,
    // which shows that the valid first part was not written either.
    EXPECT_FALSE(gpi->setStaticIpAddress("1.2.3.999"));
    EXPECT_EQ(reg(sim, 136), 192);

    sim->clearRecords();
    bus.detach(sim);
    ASSERT_TRUE(PumpUntil([&] { return delegate.removed.size() == 1; }));
    EXPECT_EQ(delegate.removed[0], gpi);
    // Serves the loop a little longer to catch a late second report before the counts are checked.
    PumpUntil([] { return false; }, 20);
    EXPECT_EQ(delegate.added.size(), 1u);
    EXPECT_EQ(notifier->deviceCount(), 0u);
    notifier->release();
    GPITallyNotifier* again = getGPITallyNotifier();
    ASSERT_NE(again, nullptr);
    again->release();
    sim->Release();
}

TEST_F(AtmelBus, GpiTallyEdgeCases)
{
    auto* sim = plug(panelState(kButtonPanel));
    GpiDelegate delegate;
    GPITallyNotifier* notifier = getGPITallyNotifier();
    ASSERT_TRUE(notifier->setNotificationsAndBegin(&delegate));
    ASSERT_TRUE(PumpUntil([&] { return delegate.added.size() == 1; }));
    IGPITally* gpi = delegate.added[0];
    // Edits a copy of the registers and puts it back, changing the device without going through
    // the object under test.
    auto edit = [&](const std::function<void(uint8_t*)>& f) {
        auto p = sim->panel();
        f(p.atmelRegisters);
        sim->setPanel(p);
    };

    // Readiness word.
    edit([](uint8_t* r) { std::memset(r + 2, 0xFF, 4); });
    // The word is registers 2 to 5, the first four bytes of the MAC address. All ones and all
    // zeros both mean not ready, while the value 1 is enough for ready.
    EXPECT_FALSE(gpi->isDeviceReady());
    edit([](uint8_t* r) { const uint8_t one[4] = {0, 0, 0, 1}; std::memcpy(r + 2, one, 4); });
    EXPECT_TRUE(gpi->isDeviceReady());
    edit([](uint8_t* r) { std::memset(r + 2, 0, 4); });
    EXPECT_FALSE(gpi->isDeviceReady());

    // A 70-character name keeps its first 63 characters, without a terminator.
    const std::string longName(70, 'z');
    // The name field runs from 72 for 63 characters, so 134 is its last register and 135 already
    // holds the network mode. The marker 0x77 shows whether a long name spills over.
    edit([](uint8_t* r) { r[135] = 0x77; });
    EXPECT_TRUE(gpi->setFriendlyName(longName.c_str()));
    EXPECT_EQ(reg(sim, 134), 'z');
    EXPECT_EQ(reg(sim, 135), 0x77);
    char name[kFriendlyNameBufferSize];
    EXPECT_TRUE(gpi->getFriendlyName(name));
    // Nothing in the registers ends this name, so the getter has to terminate the buffer itself
    // after 63 characters.
    EXPECT_EQ(std::string(name), longName.substr(0, 63));

    // Tally indices outside 0-7 touch nothing.
    sim->clearRecords();
    uint8_t source = 0;
    EXPECT_FALSE(gpi->getTallySource(8, source));
    EXPECT_FALSE(gpi->getTallySource(200, source));
    EXPECT_FALSE(gpi->setTallySource(8, 1));
    EXPECT_TRUE(sim->controlRequests().empty());

    // A network mode above 1 is refused.
    edit([](uint8_t* r) { r[135] = 2; });
    NetworkMode mode = kNetworkModeStatic;
    EXPECT_FALSE(gpi->getNetworkMode(mode));

    // The static address and mask are not written again unchanged; the gateway always is.
    std::string text;
    EXPECT_TRUE(gpi->getStaticIpAddress(text));
    sim->clearRecords();
    EXPECT_TRUE(gpi->setStaticIpAddress(text));
    // Not even a read is sent, so the comparison is made without asking the device. The getter
    // call above supplies the exact text it already holds.
    EXPECT_TRUE(sim->controlRequests().empty());
    EXPECT_TRUE(gpi->getStaticGateway(text));
    sim->clearRecords();
    EXPECT_TRUE(gpi->setStaticGateway(text));
    EXPECT_FALSE(sim->controlRequests().empty());

    // JTAG programming starts at address 0 only.
    const uint8_t image[16] = {};
    EXPECT_FALSE(gpi->program(Vyn::Vovuvazar::ProgramType(2), 0, 0x100, image, 16, nullptr, nullptr));

    // An unchanged checksum byte makes the firmware out of date.
    edit([](uint8_t* r) { r[175] = 0x02; });
    // Register 175 is the last of the four checksum bytes; changing it from 1 to 2 is enough to
    // fail the comparison.
    EXPECT_FALSE(gpi->firmwareIsCurrent());

    bus.detach(sim);
    ASSERT_TRUE(PumpUntil([&] { return delegate.removed.size() == 1; }));
    notifier->release();
    sim->Release();
}

TEST_F(AtmelBus, OlderPanelsReadTheirVersionsAndNames)
{
    auto* one = plug(panelState(kPanel1));
    auto unknownState = panelState(kPanel2);
    unknownState.atmelRegisters[0] = 0x06; // an older FPGA image
    auto* two = plug(unknownState);
    PanelDelegate delegate;
    PanelNotifier* notifier = getPanelNotifier();
    ASSERT_NE(notifier, nullptr);
    EXPECT_EQ(getPanelNotifier(), nullptr);
    ASSERT_TRUE(notifier->setNotificationsAndBegin(&delegate));
    ASSERT_TRUE(PumpUntil([&] { return delegate.added.size() == 2; }));
    // The two panels may arrive in either order, so the expected values are chosen by product ID
    // and not by position.
    for (IPanel* panel : delegate.added) {
        uint16_t id = 0;
        ASSERT_TRUE(panel->getProductId(id));
        std::string model;
        EXPECT_TRUE(panel->getDeviceName(model));
        EXPECT_EQ(model, id == kPanel1 ? "Corvane IXOR Broadcast Panel 1 M/E" : "Corvane IXOR Broadcast Panel 2 M/E");
        uint16_t fpga = 0;
        EXPECT_TRUE(panel->getFPGAFirmwareVersion(fpga));
        EXPECT_EQ(fpga, id == kPanel1 ? 0x07 : 0x06);
        uint8_t cpu = 0;
        EXPECT_TRUE(panel->getCPUFirmwareVersion(cpu));
        EXPECT_EQ(cpu, 0x05);
        uint32_t checksum = 0;
        EXPECT_TRUE(panel->getCPUFirmwareChecksum(checksum));
        // The checksum is read with the most significant byte first: 9C 3A 01 01 becomes
        // 0x9C3A0101.
        EXPECT_EQ(checksum, 0x9C3A0101u);
        // Both panels have the same checksum and CPU version, so it is the FPGA version 0x06 that
        // makes the second one out of date.
        EXPECT_EQ(panel->firmwareIsCurrent(), id == kPanel1);
        std::string mac;
        EXPECT_TRUE(panel->getMACAddress(mac));
        EXPECT_EQ(mac, "001122334455");
        EXPECT_TRUE(panel->setFriendlyName("Desk B"));
        char name[kFriendlyNameBufferSize];
        EXPECT_TRUE(panel->getFriendlyName(name));
        EXPECT_STREQ(name, "Desk B");
        uint32_t count = 0;
        EXPECT_FALSE(panel->getUixLanguageCount(count));
    }
    // A failing read leaves the fallback.
    one->scriptFault(-1, sim::SimFault::Fail, -1);
    IPanel* first = nullptr;
    // Finds the interface that belongs to the faulty simulator by comparing the underlying USB
    // devices; the cast relies on the notifier having created Panel objects.
    for (IPanel* p : delegate.added)
        if (static_cast<Panel*>(p)->instance()->UsbDevice() == one)
            first = p;
    ASSERT_NE(first, nullptr);
    // Starts at 9 so that the 0 expected below shows the failed getter storing its fallback.
    uint16_t fpga = 9;
    EXPECT_FALSE(first->getFPGAFirmwareVersion(fpga));
    EXPECT_EQ(fpga, 0);
    EXPECT_FALSE(first->isDeviceReady());
    // Faults are lifted before the detach, so the removal checks are not mixed with failing
    // requests.
    one->clearFaults();

    bus.detach(one);
    bus.detach(two);
    ASSERT_TRUE(PumpUntil([&] { return delegate.removed.size() == 2; }));
    // Gives a duplicate removal time to show up before the count is checked again.
    PumpUntil([] { return false; }, 20);
    EXPECT_EQ(delegate.removed.size(), 2u);
    EXPECT_EQ(notifier->deviceCount(), 0u);
    notifier->release();
    one->Release();
    two->Release();
}
