/*
 * Drives the legacy USB classes for switchers, panels and the button panel against simulated
 * devices, checking both what they return and which control requests reach the device. The
 * single-device tests build a Switcher, which runs device setup and then clears the recorded
 * requests, so a test sees just its own traffic. The notifier tests use BusTest, whose simulated
 * bus is the global device source while the test lives, and delegates that record the reported
 * objects by pointer. The last test checks the product tables without a device.
 */
#include "IxorUSBInstances.h"

#include "LegacyRunLoop.h"
#include "LegacyUSBProducts.h"
#include "LegacyUSBTestClock.h"
#include "SimBridgeDevice.h"
#include "SimPanelDevice.h"
#include "VynProducts.h"

#include <gtest/gtest.h>

using namespace Vyn::LegacyProducts;
using sim::Bytes;
using sim::SimBridgeDevice;
using sim::SimBridgeState;
using Vyn::ButtonPanel::ButtonPanelInstance;
using Vyn::ButtonPanel::ButtonPanelNotifierInstance;
using Vyn::USB::AbstractDeviceSpec;
using Vyn::Vovuvazar::IxorPanelUSBInstance;
using Vyn::Vovuvazar::IxorPanelUSBNotifierInstance;
using Vyn::Vovuvazar::IxorSwitcherUSBInstance;
using Vyn::Vovuvazar::IxorSwitcherUSBNotifierInstance;

namespace {

// Returns a pointer to the first table row with this product ID, or null when the table has none.
// The Switcher constructor passes the result straight on, so a product used there needs a row.
const AbstractDeviceSpec* SwitcherSpec(uint16_t product)
{
    const AbstractDeviceSpec* rows = nullptr;
    int count = 0;
    Vyn::Vovuvazar::GetIxorSwitcherUSBSpecs(rows, count);
    for (int i = 0; i < count; ++i)
        if (rows[i].productId == product)
            return &rows[i];
    return nullptr;
}

// Builds a device state that agrees with what the role tests expect: kSwitcherC and kSwitcherD get
// 512 sectors and 4 address bytes, other products 256 and 3. The default release 0x0201 means USB
// 2; the USB 3 test passes 0x0301.
SimBridgeState switcherState(uint16_t product, uint16_t release = 0x0201)
{
    SimBridgeState s;
    s.vendorId = VynProducts::kUSBVendorId;
    s.productId = product;
    s.release = release;
    s.switcherRegisters = IxorSwitcherUSBInstance::RoleOf(product) != IxorSwitcherUSBInstance::Role::B;
    const bool big = product == kSwitcherC || product == kSwitcherD;
    s.sectorCount = big ? 512 : 256;
    s.addressSize = big ? 4 : 3;
    return s;
}

// The clock is declared first, so it exists before setup runs and is destroyed after the
// destructor body has released both objects.
struct Switcher {
    explicit Switcher(uint16_t product, uint16_t release = 0x0201)
        : sim(SimBridgeDevice::Create(switcherState(product, release)))
        , dev(new IxorSwitcherUSBInstance(sim, SwitcherSpec(product)))
    {
        // The result is kept for the test to assert, because the gtest ASSERT macros return from
        // the enclosing function and cannot be used in a constructor.
        setUp = dev->DoDeviceSetup();
        // Dropping the setup requests lets tests count from zero, as in the exact sizes of 2 and 3
        // expected below.
        sim->clearRecords();
    }
    ~Switcher()
    {
        // The device object was built on the simulator, so it goes first; the second call drops
        // the reference that Create gave.
        dev->Release();
        sim->Release();
    }
    LegacyUSBTestClock clock;
    SimBridgeDevice* sim;
    IxorSwitcherUSBInstance* dev;
    bool setUp;
};

// Keeps bare pointers and takes no reference, so after a removal they are good for comparison but
// not for calls.
template <typename T>
struct Delegate : Vyn::USB::GenericUSBNotificationDelegate<T> {
    void usbDeviceAdded(T* d) override { added.push_back(d); }
    void usbDeviceRemoved(T* d) override { removed.push_back(d); }
    std::vector<T*> added, removed;
};

struct BusTest : testing::Test {
    BusTest() { Vyn::SetUSBDeviceSource(&bus); }
    // Runs before the members are destroyed, so the global source stops pointing at the bus while
    // the bus still exists.
    ~BusTest() override { Vyn::SetUSBDeviceSource(nullptr); }
    sim::SimControlBus bus;
    LegacyUSBTestClock clock;
};

} // namespace

TEST(SwitcherInstance, RolesDecideGeometryTargetsAndRequests)
{
    struct Case {
        uint16_t product;
        uint32_t sectors;
        uint8_t addressSize;
        int targets[3]; // FX2 target of EEPROM targets 0, 1, 2 (-1: refused)
        uint32_t registerBase;
        int loadType;
    };
    const Case cases[] = {
        {kSwitcherA1, 256, 3, {1, 2, -1}, 0, 1},
        {kSwitcherB, 256, 3, {1, 1, 1}, 128, 0},
        {kSwitcherC, 512, 4, {1, 1, 1}, 0, 0},
        {kSwitcherD, 512, 4, {1, 1, -1}, 0, 0},
    };
    for (const Case& c : cases) {
        Switcher sw(c.product);
        ASSERT_TRUE(sw.setUp) << std::hex << c.product;
        EXPECT_EQ(sw.dev->GetSPIEepromSectorCount(), c.sectors);
        EXPECT_EQ(sw.dev->GetSPIEepromAddressSize(), c.addressSize);
        EXPECT_EQ(sw.dev->GetSwitcherRegisterBase(), c.registerBase);
        EXPECT_EQ(sw.dev->GetFX2EepromLoadType(), c.loadType);
        for (int t = 0; t < 3; ++t) {
            // Selects a logical EEPROM target, then asks which controller target it maps to. For
            // kSwitcherA1, 0 gives 1, 1 gives 2, and 2 is refused, which the -1 in the table turns
            // into an expected false.
            sw.dev->SetEepromTarget(uint8_t(t));
            uint8_t fx2 = 0;
            const bool ok = sw.dev->GetFx2EepromTarget(&fx2);
            EXPECT_EQ(ok, c.targets[t] >= 0) << std::hex << c.product << " target " << t;
            if (ok) {
                EXPECT_EQ(fx2, c.targets[t]);
            }
        }
        // The loop above leaves target 2 selected, which two of the roles refuse, so the register
        // checks start from target 0 again.
        sw.dev->SetEepromTarget(0);
        sw.sim->clearRecords();
        ASSERT_TRUE(sw.dev->WriteRegister8(9, 0x5C));
        uint8_t v = 0;
        ASSERT_TRUE(sw.dev->ReadRegister8(9, &v));
        EXPECT_EQ(v, 0x5C);
        auto r = sw.sim->controlRequests();
        ASSERT_EQ(r.size(), 2u);
        // Role B packs the register into the high index byte and the data into the low one: 9 and
        // 0x5C give 0x095C, and the read leaves the low byte zero. The others put the data in
        // value and the register in index. The base of 128 is not added here, since the request
        // still carries 9.
        if (c.product == kSwitcherB) {
            EXPECT_EQ(r[0].index, 0x095C);
            EXPECT_EQ(r[1].index, 0x0900);
        } else {
            EXPECT_EQ(r[0].value, 0x5C);
            EXPECT_EQ(r[0].index, 9);
            EXPECT_EQ(r[1].index, 9);
        }
        ASSERT_TRUE(sw.dev->BeginStagedProgramming());
        ASSERT_TRUE(sw.dev->EndStagedProgramming());
        // Both staged calls succeed for every role in the table, but only role B starts a staged
        // write on the device.
        EXPECT_EQ(sw.sim->state().stagedBegins, c.product == kSwitcherB ? 1 : 0);
    }
}

TEST(SwitcherInstance, RoleAAsksFpgaRunningItsOwnWayAndProgramsItsBuiltInImage)
{
    Switcher sw(kSwitcherA1);
    // Starts at 9 so that a call which leaves the output untouched cannot pass as "not running".
    uint8_t running = 9;
    ASSERT_TRUE(sw.dev->IsFPGARunning(&running));
    EXPECT_EQ(running, 0);
    EXPECT_EQ(sw.sim->controlRequests().back().request, 0xC0);
    EXPECT_EQ(BuiltInBootImage(0).size(), 7454u);
    EXPECT_NE(BuiltInBootImage(0), BuiltInBootImage(1));
    sw.dev->SetEepromTarget(0);
    ASSERT_TRUE(sw.dev->ProgramFX2EepromFirmware());
    const Bytes e = sw.sim->state().fx2Eeprom;
    EXPECT_EQ(e[0], 0xC2);
    EXPECT_EQ(e[7], 0x41) << "loads with USB disconnected";
    const Bytes& image = BuiltInBootImage(0);
    // In the FX2 boot layout an 8-byte header comes first, then a record with a two-byte length
    // and a two-byte address. Byte 9 is therefore the low length byte and byte 12 the first data
    // byte. The image's own records have a 4-byte head, so their data starts at index 4.
    EXPECT_EQ(e[9], image[0]);
    EXPECT_EQ(e[12], image[4]);
}

TEST(SwitcherInstance, OneCountedSessionAtATimeAndTheHoldAroundIt)
{
    Switcher sw(kSwitcherC);
    ASSERT_TRUE(sw.dev->BeginEepromSession(0));
    sw.sim->clearRecords();
    // A second begin is refused before anything is sent, which the empty request list proves;
    // likewise an end needs an open session.
    EXPECT_FALSE(sw.dev->BeginEepromSession(0));
    EXPECT_TRUE(sw.sim->controlRequests().empty());
    ASSERT_TRUE(sw.dev->EndEepromSession());
    EXPECT_FALSE(sw.dev->EndEepromSession());

    sw.sim->clearRecords();
    ASSERT_TRUE(sw.dev->PreventFPGAFromRunning(true));
    ASSERT_TRUE(sw.dev->BeginEepromSession(0x100));
    ASSERT_TRUE(sw.dev->EndEepromSession());
    ASSERT_TRUE(sw.dev->PreventFPGAFromRunning(false));
    std::vector<uint8_t> seq;
    for (auto& r : sw.sim->controlRequests())
        seq.push_back(r.request);
    // The four calls give three pairs in strict alternation, so the hold and the session inside it
    // do not overlap on the device.
    EXPECT_EQ(seq, (std::vector<uint8_t>{0xDB, 0xDC, 0xDB, 0xDC, 0xDB, 0xDC}));
    EXPECT_FALSE(sw.sim->state().sessionOpen);
}

TEST(SwitcherInstance, Read64BytesCarriesTheAddressInValueAndIndex)
{
    Switcher sw(kSwitcherA1);
    uint8_t buf[64];
    sw.dev->ReadEEPROM64Bytes(0, 0x12345, buf);
    SimBridgeState s = sw.sim->state();
    auto r = sw.sim->controlRequests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].type, 0xC0);
    EXPECT_EQ(r[1].request, 0xC6);
    // The setup packet sends value and index low byte first, so 0x0100 and 0x4523 travel as 00 01
    // 23 45, the address 0x12345 with its most significant byte first.
    EXPECT_EQ(r[1].value, 0x0100);
    EXPECT_EQ(r[1].index, 0x4523);
    EXPECT_EQ(r[1].length, 64);
    EXPECT_EQ(Bytes(buf, buf + 64), Bytes(s.flash.begin() + 0x12345, s.flash.begin() + 0x12345 + 64));
}

TEST_F(BusTest, RoleAAtUsb3IsSwitchedToUsb2AndMakesNoInstance)
{
    SimBridgeDevice* usb3 = SimBridgeDevice::Create(switcherState(kSwitcherA1, 0x0301));
    SimBridgeDevice* usb2 = SimBridgeDevice::Create(switcherState(kSwitcherA2, 0x0201));
    bus.attach(usb3);
    bus.attach(usb2);
    Delegate<IxorSwitcherUSBInstance> delegate;
    {
        IxorSwitcherUSBNotifierInstance watch(&delegate, false);
        // Devices attached beforehand are reported by the constructor itself, as no loop has been
        // served yet.
        ASSERT_EQ(delegate.added.size(), 1u);
        uint16_t product = 0;
        delegate.added[0]->GetProductId(&product);
        EXPECT_EQ(product, kSwitcherA2);
        auto r = usb3->controlRequests();
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0].type, 0xC0);
        EXPECT_EQ(r[0].request, 0xD6);
        EXPECT_EQ(r[0].length, 4);
        EXPECT_EQ(r[1].type, 0x40);
        EXPECT_EQ(r[1].request, 0xD7);
        // The four bytes asked for with 0xD6 are followed by a four-byte write with 0xD7, and the
        // device is left closed.
        EXPECT_EQ(r[1].data, (Bytes{0x01, 0x82, 0x03, 0x04}));
        EXPECT_FALSE(usb3->isOpen());
        bus.detach(usb2);
        ServeRunLoop();
        ASSERT_EQ(delegate.removed.size(), 1u);
        EXPECT_EQ(delegate.removed[0], delegate.added[0]);
    }
    usb3->Release();
    usb2->Release();
}

TEST_F(BusTest, SwitcherNotifierWithItsFlagNeverReportsRoleB)
{
    SimBridgeDevice* b = SimBridgeDevice::Create(switcherState(kSwitcherB));
    bus.attach(b);
    Delegate<IxorSwitcherUSBInstance> with, without;
    {
        IxorSwitcherUSBNotifierInstance all(&with, false);
        IxorSwitcherUSBNotifierInstance some(&without, true);
        EXPECT_EQ(all.GetKnownProductIds().size(), 4u);
        // The table has five rows. Role D is not watched, which leaves four, and the flag takes
        // away role B, which leaves three.
        EXPECT_EQ(some.GetKnownProductIds().size(), 3u);
        EXPECT_EQ(some.GetDeviceSpec(kSwitcherB), nullptr);
        EXPECT_EQ(some.GetDeviceSpec(kSwitcherD), nullptr) << "role D is in no list";
        EXPECT_EQ(with.added.size(), 1u);
        EXPECT_TRUE(without.added.empty());
    }
    b->Release();
}

TEST_F(BusTest, PanelAndGpiNotifiersReportTheirOwnKindOnly)
{
    sim::SimPanelState p;
    p.bridge.vendorId = VynProducts::kUSBVendorId;
    p.bridge.productId = kPanel2;
    sim::SimPanelDevice* panel = sim::SimPanelDevice::Create(p);
    p.bridge.productId = kButtonPanel;
    sim::SimPanelDevice* gpi = sim::SimPanelDevice::Create(p);
    bus.attach(panel);
    bus.attach(gpi);
    Delegate<IxorPanelUSBInstance> panels;
    Delegate<ButtonPanelInstance> buttons;
    {
        IxorPanelUSBNotifierInstance pw(&panels);
        ButtonPanelNotifierInstance bw(&buttons);
        ASSERT_EQ(panels.added.size(), 1u);
        ASSERT_EQ(buttons.added.size(), 1u);
        EXPECT_EQ(panels.added[0]->UsbDevice(), panel);
        EXPECT_EQ(buttons.added[0]->UsbDevice(), gpi);
        // An object of another kind reaching a notifier is ignored.
        pw.OnDeviceAdded(buttons.added[0]);
        pw.OnDeviceAdded(nullptr);
        EXPECT_EQ(panels.added.size(), 1u);
        // The panel maps EEPROM target 0 to the controller's target 1.
        panel->clearRecords();
        ASSERT_TRUE(panels.added[0]->BeginEepromSession(0));
        EXPECT_EQ(panel->controlRequests().back().index, 1);
    }
    panel->Release();
    gpi->Release();
}

TEST(ProductTables, RowsAndCounts)
{
    const AbstractDeviceSpec* rows = nullptr;
    int count = 0;
    Vyn::Vovuvazar::GetIxorSwitcherUSBSpecs(rows, count);
    EXPECT_EQ(count, 5);
    Vyn::Vovuvazar::GetIxorPanelUSBSpecs(rows, count);
    EXPECT_EQ(count, 2);
    Vyn::ButtonPanel::GetButtonPanelSpecs(rows, count);
    EXPECT_EQ(count, 1);
    for (uint16_t p : {kSwitcherA1, kSwitcherB, kSwitcherD}) {
        const AbstractDeviceSpec* s = SwitcherSpec(p);
        ASSERT_NE(s, nullptr);
        EXPECT_NE(s->firmware, nullptr);
        EXPECT_EQ(s->reserved, 0u);
        // Each table image is a chain of records that ends in an end record at its last byte.
        uint64_t at = 0;
        // A record is a length byte, two address bytes, a type byte, the data and one closing
        // byte, so 16 data bytes take 21. The bound keeps the type byte inside the image.
        while (at + 4 <= s->firmwareLength && s->firmware[at + 3] == 0)
            at += s->firmware[at] + 5u;
        // The walk stops on the end record, which has no data and takes 5 bytes. With one 21-byte
        // record before it, the walk stops at 21 and the length must be 26.
        EXPECT_EQ(at + 5, s->firmwareLength);
    }
}
