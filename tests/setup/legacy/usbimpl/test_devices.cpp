// The device interfaces' shared parts: register helpers, address texts, the notifier entry-point
// rule, and the two adapters that program bridge-controller instances (FPGA and EEPROM images,
// the Atmel controller's flash over JTAG) against the simulated controllers.
#include "IxorUSBImplDevices.h"
#include "IxorUSBInstances.h"
#include "LegacyUSBTestClock.h"
#include "SimPanelDevice.h"
#include "Userland.h"
#include "VynLegacyProducts.h"
#include "VynProducts.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace Vyn::IxorUSBImpl;
using sim::Bytes;

namespace {

// Registers in memory; listed registers fail.
struct MemoryDevice : IDevice {
    bool isDeviceReady() override { return true; }
    bool getMACAddress(std::string&) override { return false; }
    bool firmwareIsCurrent() override { return false; }
    bool getProductId(uint16_t&) override { return false; }
    bool prepareForProgram(bool&) override { return false; }
    bool getCPUFirmwareVersion(uint8_t&) override { return false; }
    bool getCPUFirmwareChecksum(uint32_t&) override { return false; }
    bool program(Vyn::Vovuvazar::ProgramType, uint8_t, uint32_t, const uint8_t*, uint32_t, ProgressFunction, void*) override
    {
        return false;
    }
    bool readRegister8(uint16_t reg, uint8_t& value, uint8_t fallback) override
    {
        ++reads;
        if (failing.count(reg)) {
            value = fallback;
            return false;
        }
        value = regs[reg];
        return true;
    }
    bool writeRegister8(uint16_t reg, uint8_t value, uint8_t* cache) override
    {
        if (cache && *cache == value)
            return true;
        ++writes;
        if (failing.count(reg))
            return false;
        regs[reg] = value;
        if (cache)
            *cache = value;
        return true;
    }
    std::map<uint16_t, uint8_t> regs;
    std::set<uint16_t> failing;
    int reads = 0, writes = 0;
};

struct Progress {
    static void record(void* user, float f) { static_cast<Progress*>(user)->values.push_back(f); }
    std::vector<float> values;
};

Bytes pattern(size_t n, uint32_t seed)
{
    Bytes b(n);
    for (auto& x : b) {
        seed = seed * 22695477 + 1;
        x = uint8_t(seed >> 16);
    }
    return b;
}

struct Notifier {
    ~Notifier() { NotifierSlot<Notifier>::leave(this); }
};

} // namespace

TEST(DeviceRegisters, MultiByteValuesAreBigEndianWithFallbacksAndCaches)
{
    MemoryDevice d;
    d.regs = {{10, 0x12}, {11, 0x34}, {12, 0x56}, {13, 0x78}};
    uint16_t v16 = 0;
    uint32_t v32 = 0;
    EXPECT_TRUE(d.readRegister16(10, v16, 7));
    EXPECT_EQ(v16, 0x1234);
    EXPECT_TRUE(d.readRegister32(10, v32, 7));
    EXPECT_EQ(v32, 0x12345678u);
    d.failing = {12};
    EXPECT_FALSE(d.readRegister32(10, v32, 0xCAFEF00D));
    EXPECT_EQ(v32, 0xCAFEF00Du);
    EXPECT_FALSE(d.readRegister16(11, v16, 0xBEEF));
    EXPECT_EQ(v16, 0xBEEF);

    d.failing.clear();
    d.writes = 0;
    uint32_t cache = 0xA1B2C3D4;
    EXPECT_TRUE(d.writeRegister32(20, 0xA1B2C3D4, &cache));
    EXPECT_EQ(d.writes, 0);
    EXPECT_TRUE(d.writeRegister32(20, 0x01020304, &cache));
    EXPECT_EQ(cache, 0x01020304u);
    EXPECT_EQ(d.regs[20], 1);
    EXPECT_EQ(d.regs[23], 4);
    d.failing = {21};
    d.writes = 0;
    EXPECT_FALSE(d.writeRegister32(20, 0x0A0B0C0D, &cache));
    EXPECT_EQ(cache, 0x01020304u);
    EXPECT_EQ(d.writes, 2); // stopped at the failing second byte
    EXPECT_TRUE(d.writeRegister32(40, 5, nullptr));
}

TEST(DeviceRegisters, AddressAndMacTexts)
{
    MemoryDevice d;
    std::string text;
    d.stdStringFromIPAddress(text, 0x0A000102);
    EXPECT_EQ(text, "10.0.1.2");
    d.stdStringFromIPAddress(text, 0xFFFFFFFF);
    EXPECT_EQ(text, "255.255.255.255");
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    };
    for (const Case& c : {Case{"10.0.0.1", true, 0x0A000001}, Case{"192.168.1.256", false, 0}, Case{"10.0.0", false, 0},
                          Case{"", false, 0}, Case{"a.b.c.d", false, 0}, Case{"-1.0.0.1", false, 0},
                          Case{"255.255.255.255", true, 0xFFFFFFFF}}) {
        uint32_t v = 77;
        EXPECT_EQ(d.addressIPFromStdString(v, c.text), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 77u) << c.text;
    }
    IDevice::stdStringFromMACAddress(text, 0x0000665544332211ull);
    EXPECT_EQ(text, "112233445566");
    IDevice::stdStringFromMACAddress(text, 0xFFFF00000000000Aull);
    EXPECT_EQ(text, "0a0000000000");
}

TEST(DeviceRegisters, NotifierEntryPointRules)
{
    Notifier* first = NotifierSlot<Notifier>::createOnce();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(NotifierSlot<Notifier>::createOnce(), nullptr);
    EXPECT_EQ(NotifierSlot<Notifier>::sharedInstance(), first);
    delete first;
    Notifier* second = NotifierSlot<Notifier>::createOnce();
    ASSERT_NE(second, nullptr);
    delete second;
    EXPECT_EQ(NotifierSlot<Notifier>::current(), nullptr);
}

namespace {

const Vyn::USB::AbstractDeviceSpec* switcherSpec(uint16_t product)
{
    const Vyn::USB::AbstractDeviceSpec* rows = nullptr;
    int count = 0;
    Vyn::Vovuvazar::GetIxorSwitcherUSBSpecs(rows, count);
    for (int i = 0; i < count; ++i)
        if (rows[i].productId == product)
            return &rows[i];
    return nullptr;
}

} // namespace

TEST(Userland, WritesImagesThroughTheFpgaUpdateAndAlwaysEndsIt)
{
    LegacyUSBTestClock clock;
    sim::SimBridgeState s = sim::CurrentBridgeSwitcher(Vyn::LegacyProducts::kSwitcherC);
    auto* bus = sim::SimBridgeDevice::Create(s);
    auto* instance = new Vyn::Vovuvazar::IxorSwitcherUSBInstance(bus, switcherSpec(Vyn::LegacyProducts::kSwitcherC));
    ASSERT_TRUE(instance->DoDeviceSetup());
    {
        Userland userland(instance);
        uint16_t id = 0;
        EXPECT_TRUE(userland.getProductId(id));
        EXPECT_EQ(id, Vyn::LegacyProducts::kSwitcherC);
        bool reconnect = true;
        EXPECT_TRUE(userland.prepareForProgram(reconnect));
        EXPECT_FALSE(reconnect);

        const Bytes image = pattern(150000, 3);
        Progress progress;
        ASSERT_TRUE(userland.program(Vyn::Vovuvazar::kProgramFpgaConfig, 0, 0x20000, image.data(), uint32_t(image.size()),
                                     &Progress::record, &progress));
        const sim::SimBridgeState after = bus->state();
        EXPECT_TRUE(std::equal(image.begin(), image.end(), after.flash.begin() + 0x20000));
        ASSERT_EQ(progress.values.size(), 4u);
        EXPECT_EQ(progress.values[0], -1.0f);
        EXPECT_FLOAT_EQ(progress.values[1], 65536.0f / 150000);
        EXPECT_EQ(progress.values.back(), 1.0f);
        EXPECT_FALSE(after.sessionOpen);

        for (auto type : {Vyn::Vovuvazar::kProgramCpuFlash, Vyn::Vovuvazar::kProgramXmega}) {
            bus->clearRecords();
            Progress none;
            EXPECT_FALSE(userland.program(type, 0, 0, image.data(), 100, &Progress::record, &none));
            EXPECT_TRUE(none.values.empty());
            EXPECT_FALSE(bus->state().sessionOpen);
        }
        // A failed segment still ends the update (the session is closed).
        bus->scriptBulkFault(0, sim::SimFault::Fail, 1);
        EXPECT_FALSE(userland.program(Vyn::Vovuvazar::kProgramUix, 0, 0, image.data(), 1000, nullptr, nullptr));
        EXPECT_FALSE(bus->state().sessionOpen);
    }
    instance->Release();
    bus->Release();
}

TEST(AtmelUserland, ProgramsTheControllerFlashPageByPage)
{
    LegacyUSBTestClock clock;
    sim::SimPanelState s;
    s.bridge.vendorId = VynProducts::kUSBVendorId;
    s.bridge.productId = Vyn::LegacyProducts::kButtonPanel;
    static const Vyn::USB::AbstractDeviceSpec spec = {Vyn::LegacyProducts::kButtonPanel,
                                                     &Vyn::Atmel::AtmelInstance::CreateInstance, nullptr, 0, 0};
    auto* panel = sim::SimPanelDevice::Create(s);
    auto* instance = new Vyn::Atmel::AtmelInstance(panel, &spec);
    ASSERT_TRUE(instance->DoDeviceSetup());
    {
        AtmelUserland userland(instance);
        const Bytes image = pattern(3 * 512, 9);
        Progress progress;
        ASSERT_TRUE(userland.programJTAG(0, image.data(), uint32_t(image.size()), &Progress::record, &progress));
        const sim::SimPanelState after = panel->panel();
        EXPECT_TRUE(std::equal(image.begin(), image.end(), after.flash.begin()));
        int writes = 0;
        for (uint32_t c : panel->commands())
            writes += (c & 0xFF) == 1;
        EXPECT_EQ(writes, 3);
        EXPECT_EQ(progress.values, (std::vector<float>{-1.0f, 1.0f / 3, 2.0f / 3, 1.0f}));
        EXPECT_FALSE(panel->jtagActive());
        EXPECT_FALSE(panel->halted());

        const size_t commands = panel->commands().size();
        EXPECT_FALSE(userland.programJTAG(512, image.data(), 512, nullptr, nullptr));
        EXPECT_EQ(panel->commands().size(), commands);
        EXPECT_FALSE(panel->jtagActive());

        // A flash that reports a programming error fails the update instead of passing it.
        sim::SimPanelState broken = panel->panel();
        broken.writePageFails = true;
        panel->setPanel(broken);
        EXPECT_FALSE(userland.programJTAG(0, image.data(), uint32_t(image.size()), nullptr, nullptr));
        EXPECT_FALSE(panel->jtagActive());
    }
    instance->Release();
    panel->Release();
}
