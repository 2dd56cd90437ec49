// The switcher register map through each switcher kind: the bridge-controller switchers (register
// base 0 and, for the role-B model, 128) and the switchers with the newer controller, against the
// simulated controllers laid out from the product table.
#include "IxorUSBInstances.h"
#include "LegacyPackages.h"
#include "LegacyUSBTestClock.h"
#include "SimBridgeDevice.h"
#include "SimXmegaDevice.h"
#include "SwitcherCommon.h"
#include "SwitcherXmega.h"
#include "VynLegacyProducts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace Vyn::IxorUSBImpl;
using namespace Vyn::LegacyProducts;

namespace {

enum class Kind { BridgeA, BridgeB, Xmega };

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

// One switcher of a kind over its simulated controller.
struct Rig {
    Rig(Kind k, const sim::SimSwitcherFirmware& firmware = {}, uint16_t product = 0)
        : kind(k)
    {
        if (kind == Kind::Xmega) {
            product = product ? product : uint16_t(0x6321);
            xsim = sim::SimXmegaDevice::Create(sim::CurrentXmegaSwitcher(product, firmware));
            notifier = new QtXmegaUSBNotifier<XmegaUSBDevice>;
            auto device = XmegaUSBDevice::createInstance(xsim);
            notifier->onDeviceAdded(device);
            XmegaUSBDevice::UUID uuid;
            std::memcpy(uuid.bytes, xsim->state().uuid, 16);
            sw = new SwitcherXmega(XmegaHandle(notifier, uuid));
            base = 0;
        } else {
            product = product ? product : (kind == Kind::BridgeA ? kSwitcherA1 : kSwitcherB);
            bsim = sim::SimBridgeDevice::Create(sim::CurrentBridgeSwitcher(product, firmware));
            instance = new Vyn::Vovuvazar::IxorSwitcherUSBInstance(bsim, switcherSpec(product));
            instance->DoDeviceSetup();
            sw = new SwitcherUserland(instance);
            base = kind == Kind::BridgeB ? 128 : 0;
        }
        clear();
    }
    ~Rig()
    {
        sw->release();
        if (notifier)
            notifier->release();
        if (instance)
            instance->Release();
        if (bsim)
            bsim->Release();
        if (xsim)
            xsim->Release();
    }
    sim::SimControlDevice* device() const { return xsim ? static_cast<sim::SimControlDevice*>(xsim) : bsim; }
    void clear() { device()->clearRecords(); }
    uint8_t* regs()
    {
        if (xsim) {
            xstate = xsim->state();
            return xstate.registers.data();
        }
        bstate = bsim->state();
        return bstate.registers + base;
    }
    sim::SimSwitcherMemory memory() { return xsim ? xsim->state().switcherMemory : bsim->state().switcherMemory; }
    void edit(const std::function<void(uint8_t*, sim::SimSwitcherMemory&)>& f)
    {
        if (xsim) {
            auto s = xsim->state();
            f(s.registers.data(), s.switcherMemory);
            xsim->setState(s);
        } else {
            auto s = bsim->state();
            f(s.registers + base, s.switcherMemory);
            bsim->setState(s);
        }
    }
    // Map registers written (or read), in order.
    std::vector<uint32_t> accessed(bool writes)
    {
        std::vector<uint32_t> out;
        for (const auto& r : device()->controlRequests()) {
            if (xsim) {
                if (r.request == (writes ? 82 : 83))
                    for (uint32_t i = 0; i < r.length; ++i)
                        out.push_back(r.value + i);
            } else if (r.request == (writes ? 0xD7 : 0xD6) && r.length <= 1) {
                out.push_back((kind == Kind::BridgeB ? r.index >> 8 : r.index) - base);
            }
        }
        return out;
    }
    void failReads(int count) { device()->scriptFault(xsim ? 83 : 0xD6, sim::SimFault::Fail, count); }

    Kind kind;
    LegacyUSBTestClock clock;
    sim::SimXmegaDevice* xsim = nullptr;
    sim::SimBridgeDevice* bsim = nullptr;
    sim::SimXmegaState xstate;
    sim::SimBridgeState bstate;
    QtXmegaUSBNotifier<XmegaUSBDevice>* notifier = nullptr;
    Vyn::Vovuvazar::IxorSwitcherUSBInstance* instance = nullptr;
    ISwitcher* sw = nullptr;
    uint32_t base = 0;
};

struct SwitcherMap : testing::TestWithParam<Kind> {
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(legacypackages::Folder::instance().ok()) << legacypackages::Folder::instance().why();
    }
};

std::string kindName(const testing::TestParamInfo<Kind>& p)
{
    return p.param == Kind::BridgeA ? "BridgeBase0" : p.param == Kind::BridgeB ? "BridgeBase128" : "Xmega";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, SwitcherMap, testing::Values(Kind::BridgeA, Kind::BridgeB, Kind::Xmega), kindName);

TEST_P(SwitcherMap, ReadsEveryValueFromItsRegisters)
{
    Rig rig(GetParam());
    uint16_t id = 0;
    ASSERT_TRUE(rig.sw->getProductId(id));
    const RegisterFirmware& row = *Find(kRegisterFirmware, id);
    uint16_t fpga = 0;
    uint8_t cpu = 9, fs = 0;
    uint32_t checksum = 0;
    EXPECT_TRUE(rig.sw->getFPGAFirmwareVersion(fpga));
    EXPECT_EQ(fpga, row.fpgaVersion);
    EXPECT_TRUE(rig.sw->getCPUFirmwareVersion(cpu));
    EXPECT_EQ(cpu, row.cpuVersion);
    EXPECT_TRUE(rig.sw->getCPUFirmwareChecksum(checksum));
    EXPECT_EQ(checksum, row.cpuChecksum);
    EXPECT_EQ(rig.accessed(false), (std::vector<uint32_t>{0, 1, 2, 4, 5, 6, 7}));
    EXPECT_TRUE(rig.sw->getCPUFirmwareFileSystemCompatibilityID(fs));
    EXPECT_EQ(fs, 3);
    std::string text;
    EXPECT_TRUE(rig.sw->getMACAddress(text));
    EXPECT_EQ(text, "021c7a0a0b0c");
    NetworkMode mode = kNetworkModeStatic;
    EXPECT_TRUE(rig.sw->getNetworkMode(mode));
    EXPECT_EQ(mode, kNetworkModeDhcp);
    EXPECT_TRUE(rig.sw->getCurrentIpAddress(text));
    EXPECT_EQ(text, "192.168.1.10");
    EXPECT_TRUE(rig.sw->getCurrentSubnetMask(text));
    EXPECT_EQ(text, "255.255.255.0");
    EXPECT_TRUE(rig.sw->getStaticGateway(text));
    EXPECT_EQ(text, "192.168.1.1");
    std::string name;
    EXPECT_TRUE(rig.sw->getDeviceName(name));
    EXPECT_EQ(name, Find(kSwitcherNames, id)->name);
    EXPECT_TRUE(rig.sw->isDeviceReady());
    EXPECT_TRUE(rig.sw->firmwareIsCurrent());
    EXPECT_TRUE(rig.sw->isFriendlyNameEnabled());

    // A failed read leaves the fallback, and the mode refuses values other than 0 and 1.
    rig.failReads(1);
    fpga = 7;
    EXPECT_FALSE(rig.sw->getFPGAFirmwareVersion(fpga));
    EXPECT_EQ(fpga, 0); // the fallback
    rig.edit([](uint8_t* r, sim::SimSwitcherMemory&) { r[16] = 2; });
    mode = kNetworkModeStatic;
    EXPECT_FALSE(rig.sw->getNetworkMode(mode));
    EXPECT_EQ(mode, kNetworkModeStatic);
    rig.failReads(3);
    EXPECT_FALSE(rig.sw->getMACAddress(text));
}

TEST_P(SwitcherMap, WritesOnlyWhatChangedAndCommitsNetworkSettings)
{
    Rig rig(GetParam());
    std::string text;
    ASSERT_TRUE(rig.sw->getStaticIpAddress(text));
    ASSERT_TRUE(rig.sw->getStaticSubnetMask(text));
    ASSERT_TRUE(rig.sw->getStaticGateway(text));
    rig.clear();
    EXPECT_TRUE(rig.sw->setStaticIpAddress("192.168.1.10"));
    EXPECT_TRUE(rig.sw->setStaticSubnetMask("255.255.255.0"));
    EXPECT_TRUE(rig.accessed(true).empty());
    EXPECT_TRUE(rig.sw->setStaticGateway("192.168.1.1"));
    EXPECT_EQ(rig.accessed(true), (std::vector<uint32_t>{40, 41, 42, 43}));
    rig.clear();
    EXPECT_TRUE(rig.sw->setStaticIpAddress("10.1.2.3"));
    EXPECT_EQ(rig.accessed(true), (std::vector<uint32_t>{32, 33, 34, 35}));
    uint8_t* r = rig.regs();
    EXPECT_EQ((std::vector<uint8_t>(r + 32, r + 36)), (std::vector<uint8_t>{10, 1, 2, 3}));
    rig.clear();
    EXPECT_TRUE(rig.sw->setStaticIpAddress("10.1.2.3"));
    EXPECT_TRUE(rig.accessed(true).empty());
    EXPECT_FALSE(rig.sw->setStaticSubnetMask("255.255.255.256"));
    EXPECT_FALSE(rig.sw->setStaticGateway("gateway"));
    EXPECT_TRUE(rig.accessed(true).empty());

    EXPECT_TRUE(rig.sw->setNetworkMode(kNetworkModeStatic));
    EXPECT_TRUE(rig.sw->startNetworkSettingsUpdate());
    EXPECT_TRUE(rig.sw->endNetworkSettingsUpdate());
    EXPECT_EQ(rig.memory().commits, 1);
    EXPECT_TRUE(rig.sw->networkSettingsSaved());
    EXPECT_TRUE(rig.sw->getCurrentIpAddress(text));
    EXPECT_EQ(text, "10.1.2.3");
    rig.failReads(1);
    EXPECT_FALSE(rig.sw->networkSettingsSaved());
    rig.edit([](uint8_t*, sim::SimSwitcherMemory& m) { m.commitNeverClears = true; });
    EXPECT_TRUE(rig.sw->endNetworkSettingsUpdate());
    EXPECT_FALSE(rig.sw->networkSettingsSaved());
}

TEST_P(SwitcherMap, FriendlyNamesTravelInTwoChunks)
{
    struct Case {
        size_t length;
        bool ok;
        std::vector<uint32_t> commands;
    };
    const Case cases[] = {
        {31, true, {0x81}}, {32, true, {0x81, 0x83}}, {63, true, {0x81, 0x83}}, {64, false, {}}, {0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Rig rig(GetParam());
        std::string name;
        for (size_t i = 0; i < c.length; ++i)
            name += char('A' + i % 26);
        EXPECT_EQ(rig.sw->setFriendlyName(name.c_str()), c.ok);
        std::vector<uint32_t> commands;
        const auto writes = rig.accessed(true);
        for (uint32_t reg : writes)
            if (reg == 104)
                commands.push_back(0);
        EXPECT_EQ(commands.size(), c.commands.size());
        EXPECT_EQ(writes.size(), c.ok ? c.length + 1 + c.commands.size() : 0u);
        if (!c.ok)
            continue;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rig.memory().name)), name);
        rig.clear();
        char buffer[64];
        std::memset(buffer, 'x', sizeof buffer);
        ASSERT_TRUE(rig.sw->getFriendlyName(buffer));
        EXPECT_EQ(std::string(buffer), name);
    }
    // A 20-character name: only the first load command and 21 window reads.
    Rig rig(GetParam());
    rig.edit([](uint8_t*, sim::SimSwitcherMemory& m) { std::strcpy(reinterpret_cast<char*>(m.name), "Studio A main switch"); });
    rig.clear();
    char buffer[64];
    ASSERT_TRUE(rig.sw->getFriendlyName(buffer));
    EXPECT_STREQ(buffer, "Studio A main switch");
    int windowReads = 0;
    for (uint32_t reg : rig.accessed(false))
        windowReads += reg >= 72 && reg < 104;
    EXPECT_EQ(windowReads, 21);
    EXPECT_EQ(rig.accessed(true), (std::vector<uint32_t>{104}));
    // 64 bytes without a zero still end in one.
    rig.edit([](uint8_t*, sim::SimSwitcherMemory& m) { std::memset(m.name, 'n', 64); });
    ASSERT_TRUE(rig.sw->getFriendlyName(buffer));
    EXPECT_EQ(std::strlen(buffer), 63u);
    // A command that never finishes fails after 20 polls of 100 ms.
    rig.edit([](uint8_t*, sim::SimSwitcherMemory& m) { m.nameBusyForever = true; });
    rig.clear();
    const uint64_t before = rig.clock.slept;
    EXPECT_FALSE(rig.sw->setFriendlyName("Busy"));
    EXPECT_GE(rig.clock.slept - before, 2000u);
    int polls = 0;
    for (uint32_t reg : rig.accessed(false))
        polls += reg == 104;
    EXPECT_EQ(polls, 20);
}

TEST_P(SwitcherMap, ReadinessAndFirmwareCurrency)
{
    struct Case {
        const char* what;
        sim::SimSwitcherFirmware firmware;
        bool ready, current;
    };
    const Case cases[] = {
        {"current", {}, true, true},
        {"fpga", {1, 0, 0, true}, true, false},
        {"cpu", {0, 1, 0, true}, true, false},
        {"checksum", {0, 0, 0x10, true}, true, false},
        {"not started", {0, 0, 0, false}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(GetParam(), c.firmware);
        EXPECT_EQ(rig.sw->isDeviceReady(), GetParam() == Kind::Xmega || c.ready);
        EXPECT_EQ(rig.sw->firmwareIsCurrent(), c.current);
    }
    // Readiness needs only the prefix in registers 8-10.
    if (GetParam() != Kind::Xmega) {
        Rig rig(GetParam(), {0, 0, 0, false});
        EXPECT_FALSE(rig.sw->isDeviceReady());
        rig.edit([](uint8_t* r, sim::SimSwitcherMemory&) { std::memcpy(r + 8, kMacPrefix, 3); r[11] = 0xEE; });
        EXPECT_TRUE(rig.sw->isDeviceReady());
    } else {
        Rig rig(GetParam());
        rig.edit([](uint8_t* r, sim::SimSwitcherMemory&) {
            const uint8_t reversed[4] = {0x67, 0x45, 0x23, 0x01};
            std::memcpy(r + 60, reversed, 4);
        });
        EXPECT_FALSE(rig.sw->isDeviceReady());
    }
}

TEST(SwitcherRegistersTable, ProductsOutsideTheTablesAreNeverCurrent)
{
    // The role-D model has a row; a switcher whose id has none fails the name and currency checks.
    Rig d(Kind::BridgeA, {}, kSwitcherD);
    EXPECT_TRUE(d.sw->firmwareIsCurrent());
    Rig rig(Kind::Xmega, {}, 0x6327);
    std::string name = "unchanged";
    EXPECT_FALSE(rig.sw->getDeviceName(name));
    EXPECT_EQ(name, "unchanged");
    EXPECT_FALSE(rig.sw->firmwareIsCurrent());
}
