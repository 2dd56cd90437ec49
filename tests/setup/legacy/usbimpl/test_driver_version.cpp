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
    void switcherRequiresUpdate(ISwitcher*) override {}
    std::vector<ISwitcher*> added, removed;
};

} // namespace

TEST(DriverVersion, NewerThanEightFourTakesTheRoleBModel)
{
    const SimDriverControl* sim = control(IXOR_SIM_ENCODER_LIB, kVynStreamingSimControlEntry);
    ASSERT_NE(sim, nullptr);
    ASSERT_GE(sim->version, 3u);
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
        notifier->release();
    }
    bus.detach(device);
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
