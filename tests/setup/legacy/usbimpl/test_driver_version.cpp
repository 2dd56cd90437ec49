// The legacy plug-in's driver bindings with the simulated drivers: the streaming-encoder driver's
// version decides who takes the role-B switcher, and with the capture-card framework missing the
// scope bundle's iterator is used.
#include "LumetraAPIDispatch.h"
#include "PlexaAPIDispatch.h"
#include "SimDriverControl.h"
#include "SwitcherPlexa.h"
#include "SwitcherUSBNotifier.h"

#include "LegacyQtLoop.h"
#include "LegacyUSBTestClock.h"
#include "SimBridgeDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <dlfcn.h>

using namespace Vyn::IxorUSBImpl;
using namespace Vyn::LegacyProducts;

namespace {

const bool kDrivers = [] {
    setenv("IXOR_CAPTURE_DRIVER", "/nonexistent/libPlexaAPI.so", 1);
    setenv("IXOR_SCOPE_BUNDLE", IXOR_SIM_SCOPE_LIB, 1);
    setenv("IXOR_STREAMING_ENCODER_DRIVER", IXOR_SIM_ENCODER_LIB, 1);
    return true;
}();

const SimDriverControl* control(const char* path, const char* entry)
{
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    auto f = reinterpret_cast<SimDriverControlFunc>(dlsym(handle, entry));
    return f ? f() : nullptr;
}

struct Delegate : ISwitcherNotificationDelegate {
    void switcherAdded(ISwitcher* s) override { added.push_back(s); }
    void switcherRemoved(ISwitcher* s) override { removed.push_back(s); }
    void switcherRequiresUpdate(ISwitcher* s) override { updates.push_back(s); }
    std::vector<ISwitcher*> added, removed, updates;
};

} // namespace

TEST(DriverVersion, NewerThanEightFourTakesTheRoleBModel)
{
    const SimDriverControl* sim = control(IXOR_SIM_ENCODER_LIB, kVynStreamingSimControlEntry);
    ASSERT_NE(sim, nullptr);
    ASSERT_GE(sim->version, 4u);
    // A notifier of an earlier case let go of the driver's discovery, whose notification thread may
    // still hold its objects: the objects are counted once that thread is idle.
    ASSERT_TRUE(sim->waitIdle(5000));
    struct Case {
        int64_t version;
        bool present;
        bool driverTakes;
    };
    for (Case c : {Case{0x08040000, true, false}, Case{0x08050000, true, true}, Case{0x09000000, true, true},
                   Case{0x07FF0000, true, false}, Case{0x7FFFFFFF08040000, true, false},
                   Case{0x09000000, false, false}}) {
        sim->setDriverVersion(c.version, c.present);
        EXPECT_EQ(streamingDriverTakesRoleB(), c.driverTakes) << std::hex << c.version;
    }
    EXPECT_EQ(sim->liveObjects(nullptr), 0);
}

TEST(DriverVersion, TheUSBNotifierLeavesOrKeepsTheModel)
{
    const SimDriverControl* sim = control(IXOR_SIM_ENCODER_LIB, kVynStreamingSimControlEntry);
    ASSERT_NE(sim, nullptr);
    LegacyApp();
    sim::SimControlBus bus;
    Vyn::SetUSBDeviceSource(&bus);
    LegacyUSBTestClock clock;
    auto* device = sim::SimBridgeDevice::Create(sim::CurrentBridgeSwitcher(kSwitcherB));
    bus.attach(device);
    for (bool newer : {true, false}) {
        sim->setDriverVersion(newer ? 0x08050000 : 0x08040000, 1);
        Delegate delegate;
        SwitcherUSBNotifier* notifier = getSwitcherUSBNotifier();
        ASSERT_NE(notifier, nullptr);
        ASSERT_TRUE(notifier->setNotificationsAndBegin(&delegate));
        EXPECT_EQ(notifier->leftRoleBToDriver(), newer);
        PumpUntil([&] { return !delegate.added.empty(); }, newer ? 100 : 5000);
        EXPECT_EQ(delegate.added.size(), newer ? 0u : 1u);
        if (!newer) {
            bus.detach(device);
            EXPECT_TRUE(PumpUntil([&] { return delegate.removed.size() == 1; }));
        }
        notifier->release();
    }
    device->Release();
    PumpUntil([] { return false; }, 10);
    Vyn::SetUSBDeviceSource(nullptr);
}

TEST(DriverVersion, WithOnlyTheScopeBundleItsIteratorIsUsed)
{
    EXPECT_EQ(CreatePlexaIteratorInstance(), nullptr);
    IPlexaIterator* scope = CreateLumetraIteratorInstance();
    ASSERT_NE(scope, nullptr);
    scope->Release();
    IPlexaIterator* it = createSwitcherDeviceIterator();
    ASSERT_NE(it, nullptr);
    it->Release();
    // The notifier begins over it and, with no switcher listed, reports nothing.
    SwitcherPlexaAPINotifier* notifier = getSwitcherPlexaAPINotifier();
    Delegate delegate;
    ASSERT_TRUE(notifier->setNotificationsAndBegin(&delegate));
    notifier->pollForDevices();
    EXPECT_TRUE(delegate.added.empty());
    notifier->release();
}

TEST(DriverVersion, PolledSwitchersComeAndGoThroughTheDriver)
{
    const SimDriverControl* sim = control(IXOR_SIM_SCOPE_LIB, kPlexaSimControlEntry);
    ASSERT_NE(sim, nullptr);
    ASSERT_GE(sim->version, 4u);
    sim->reset();
    LegacyUSBTestClock clock;
    auto card = [&](uint16_t product, uint8_t macTail, uint32_t interfaces) {
        const int id = sim->addDevice("Switcher", "Switcher");
        sim->setInterfaces(id, interfaces);
        sim->setIntAttribute(id, plexaAttributeUSBProductId, product);
        const uint8_t mac[6] = {0x02, 0x1C, 0x7A, 0x00, 0x00, macTail};
        for (int i = 0; i < 6; ++i)
            sim->setRegister(id, uint16_t(8 + i), mac[i]);
        return id;
    };
    const int a = card(kPlexaPolledProducts[0], 1, simCardSwitcher);
    const int b = card(kPlexaPolledProducts[1], 2, simCardSwitcher);
    card(kPlexaStreamingProduct, 3, simCardSwitcher);     // the streaming notifications' model
    const int again = card(kPlexaPolledProducts[0], 1, simCardSwitcher); // the first unit listed a second time
    card(0x7777, 4, simCardSwitcher);                     // a product of no list
    for (int i = 0; i < 4; ++i)
        sim->setRegister(b, uint16_t(32 + i), uint8_t(10 + i));

    SwitcherPlexaAPINotifier* notifier = getSwitcherPlexaAPINotifier();
    ASSERT_NE(notifier, nullptr);
    Delegate delegate;
    ASSERT_TRUE(notifier->setNotificationsAndBegin(&delegate));
    notifier->pollForDevices();
    ASSERT_EQ(delegate.added.size(), 2u);
    notifier->pollForDevices();
    EXPECT_EQ(delegate.added.size(), 2u);
    EXPECT_EQ(notifier->polledCount(), 2u);

    ISwitcher* second = nullptr;
    for (ISwitcher* s : delegate.added) {
        uint16_t id = 0;
        ASSERT_TRUE(s->getProductId(id));
        if (id == kPlexaPolledProducts[1])
            second = s;
    }
    ASSERT_NE(second, nullptr);
    std::string text;
    EXPECT_TRUE(second->getStaticIpAddress(text));
    EXPECT_EQ(text, "10.11.12.13");
    EXPECT_TRUE(second->getMACAddress(text));
    EXPECT_EQ(text, "021c7a000002");
    const uint8_t image[64] = {};
    sim->setProgramming(b, 40, 1);
    EXPECT_TRUE(second->program(Vyn::Vovuvazar::ProgramType(0), 1, 0x200, image, 64, nullptr, nullptr));
    uint32_t address = 0, length = 0;
    uint8_t eeprom = 0;
    EXPECT_EQ(sim->imagesWritten(b, &address, &length, &eeprom), 1);
    EXPECT_EQ(address, 0x200u);
    EXPECT_EQ(length, 64u);
    EXPECT_EQ(eeprom, 2);
    sim->setProgramming(b, 100, 0);
    EXPECT_FALSE(second->program(Vyn::Vovuvazar::ProgramType(0), 0, 0, image, 64, nullptr, nullptr));

    // Removal is seen by the next enabled poll, once.
    notifier->setEnabled(false);
    ASSERT_TRUE(sim->removeDevice(a));
    notifier->pollForDevices();
    EXPECT_TRUE(delegate.removed.empty());
    notifier->setEnabled(true);
    notifier->pollForDevices();
    ASSERT_EQ(delegate.removed.size(), 1u);
    EXPECT_NE(delegate.removed[0], second);
    // The second listing of the first unit is now a switcher of its own.
    EXPECT_EQ(delegate.added.size(), 3u);
    notifier->pollForDevices();
    EXPECT_EQ(delegate.removed.size(), 1u);
    EXPECT_EQ(delegate.added.size(), 3u);
    // Units that leave are all reported before the notifier goes.
    sim->removeDevice(b);
    sim->removeDevice(again);
    notifier->pollForDevices();
    EXPECT_EQ(delegate.removed.size(), 3u);
    EXPECT_EQ(notifier->polledCount(), 0u);
    notifier->release();
    sim->reset();
}

TEST(DriverVersion, StreamingNotificationsAnnounceTheStreamingModel)
{
    const SimDriverControl* enc = control(IXOR_SIM_ENCODER_LIB, kVynStreamingSimControlEntry);
    ASSERT_NE(enc, nullptr);
    enc->reset();
    const int live = enc->addDevice("Switcher", nullptr);
    enc->setInterfaces(live, simCardSwitcher | simCardInput);
    enc->setIntAttribute(live, plexaAttributeUSBProductId, kPlexaStreamingProduct);
    const int encoder = enc->addDevice("Encoder", nullptr); // an encoder without the switcher face
    (void)encoder;
    struct Locked : Delegate {
        void switcherAdded(ISwitcher* s) override
        {
            std::lock_guard<std::mutex> g(m);
            Delegate::switcherAdded(s);
        }
        void switcherRemoved(ISwitcher* s) override
        {
            std::lock_guard<std::mutex> g(m);
            Delegate::switcherRemoved(s);
        }
        void switcherRequiresUpdate(ISwitcher* s) override
        {
            std::lock_guard<std::mutex> g(m);
            updates.push_back(s);
        }
        std::mutex m;
    } delegate;
    SwitcherPlexaAPINotifier* notifier = getSwitcherPlexaAPINotifier();
    ASSERT_NE(notifier, nullptr);
    ASSERT_TRUE(notifier->setNotificationsAndBegin(&delegate));
    ASSERT_TRUE(enc->waitIdle(5000));
    {
        std::lock_guard<std::mutex> g(delegate.m);
        ASSERT_EQ(delegate.added.size(), 1u);
    }
    uint16_t id = 0;
    EXPECT_TRUE(delegate.added[0]->getProductId(id));
    EXPECT_EQ(id, kPlexaStreamingProduct);
    EXPECT_TRUE(enc->reportDeviceMode(live, 0x6669726D /* 'firm' */));
    ASSERT_TRUE(enc->waitIdle(5000));
    {
        std::lock_guard<std::mutex> g(delegate.m);
        ASSERT_EQ(delegate.updates.size(), 1u);
        EXPECT_EQ(delegate.updates[0], delegate.added[0]);
    }
    EXPECT_TRUE(enc->removeDevice(live));
    ASSERT_TRUE(enc->waitIdle(5000));
    {
        std::lock_guard<std::mutex> g(delegate.m);
        ASSERT_EQ(delegate.removed.size(), 1u);
        EXPECT_EQ(delegate.removed[0], delegate.added[0]);
        EXPECT_EQ(delegate.added.size(), 1u);
    }
    EXPECT_EQ(notifier->streamingCount(), 0u);
    notifier->release();
    enc->reset();
    EXPECT_EQ(enc->liveObjects("IPlexa"), 0);
}

TEST(DriverVersion, FailingDriverCallsEndInNothingFound)
{
    const SimDriverControl* sim = control(IXOR_SIM_SCOPE_LIB, kPlexaSimControlEntry);
    ASSERT_NE(sim, nullptr);
    sim->reset();
    const int a = sim->addDevice("Switcher", nullptr);
    sim->setInterfaces(a, simCardSwitcher);
    sim->setIntAttribute(a, plexaAttributeUSBProductId, kPlexaPolledProducts[0]);
    const int bare = sim->addDevice("Card", nullptr); // no switcher face: no product id
    (void)bare;
    SwitcherPlexaAPINotifier* notifier = getSwitcherPlexaAPINotifier();
    Delegate delegate;
    ASSERT_TRUE(notifier->setNotificationsAndBegin(&delegate));
    struct Case {
        const char* call;
    };
    for (Case c : {Case{"CreatePlexaIteratorInstance"}, Case{"IPlexaIterator::Next"},
                   Case{"IPlexaDeviceControl::GetProductId"}}) {
        sim->failNext(c.call, 1);
        notifier->pollForDevices();
        EXPECT_TRUE(delegate.added.empty()) << c.call;
    }
    notifier->pollForDevices();
    ASSERT_EQ(delegate.added.size(), 1u);
    // A failing register read removes the switcher; the next poll finds it again as a new object.
    sim->failNext("IPlexaRegisterPort::ReadRegister", 1);
    notifier->pollForDevices();
    EXPECT_EQ(delegate.removed.size(), 1u);
    EXPECT_EQ(delegate.added.size(), 2u);
    sim->removeDevice(a);
    notifier->pollForDevices();
    EXPECT_EQ(delegate.removed.size(), 2u);
    notifier->release();
    sim->reset();
}
