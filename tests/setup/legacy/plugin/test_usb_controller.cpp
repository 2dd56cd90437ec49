// The USB connection controller over notifier and device doubles, with short waits: one device
// per unit however often it is reported and from whichever thread, the waiting thread always
// released, power and readiness polling, bricked units that keep their tile, notifiers built once.
#include "FakeLegacyDevices.h"
#include "IxorFamily.h"
#include "USBConnectionController.h"
#include "USBIxor.h"
#include "VisibleIxor.h"
#include "Waits.h"

#include <QMainWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <atomic>
#include <thread>

using testsupport::settle;
using testsupport::waitUntil;

namespace {

// Tests play the driver: they call the delegate of a notifier double, from the main thread or
// their own, and watch the controller's devices and the family's tiles. A call from another thread
// blocks until the main thread has handled it, so the main thread must keep processing events
// before it joins. A reported device enters the controller first and gets its tile after a short
// wait; polling then follows its power and readiness. The fixture owns the doubles, and counters
// in them show how often they were polled, referenced or released.
class UsbController : public ::testing::Test {
protected:
    void SetUp() override
    {
        family = new IxorFamily(&window);
        controller = family->usbController();
        timings.waitBeforeAnnouncing = 10;
        // The limit for becoming ready against the step between checks: 400 over 20 leaves room
        // for about 20 polls before a unit counts as bricked.
        timings.checkReady = 400;
        timings.readyPoll = 20;
        timings.powerPoll = 20;
        controller->setTimings(timings);
        UsbNotifierSources sources;
        // The comma operator counts the call and then yields the pointer, so built tells how often
        // sources were asked, including the one that returns null.
        sources.panel = [this] { return ++built, &panels; };
        sources.panelXmega = [this] { return ++built, nullptr; }; // not available
        sources.switcherUsb = [this] { return ++built, &switchers; };
        sources.switcherPlexa = [this] { return ++built, &plexa; };
        sources.gpiTally = [this] { return ++built, &tallies; };
        controller->setNotifierSources(sources);
        family->init();
    }
    // Runs before the fixture's members are destroyed, so the notifiers still exist when the
    // controller releases them.
    void TearDown() override { delete family; }

    // Doubles outlive the family, which releases them when it goes.
    fakes::DeviceState& newState()
    {
        states.push_back(std::make_unique<fakes::DeviceState>());
        return *states.back();
    }
    template <typename Device>
    Device& newDevice(fakes::DeviceState& state)
    {
        auto d = std::make_shared<Device>(state);
        kept.push_back(d);
        return *d;
    }
    std::vector<std::unique_ptr<fakes::DeviceState>> states;
    // Holds doubles of different types in one list; a shared_ptr<void> made from a typed one still
    // runs the right destructor.
    std::vector<std::shared_ptr<void>> kept;
    QMainWindow window;
    IxorFamily* family = nullptr;
    USBConnectionController* controller = nullptr;
    UsbDeviceTimings timings;
    fakes::FakePanelNotifier panels;
    fakes::FakeSwitcherNotifier switchers;
    fakes::FakeSwitcherNotifier plexa;
    fakes::FakeTallyNotifier tallies;
    int built = 0;
};

} // namespace

TEST_F(UsbController, InitTwiceBuildsTheNotifiersOnce)
{
    // Five sources were asked although only four gave a notifier.
    EXPECT_EQ(built, 5);
    // Both ways into initialisation are tried again, directly and through the family.
    controller->init(0);
    family->init();
    EXPECT_EQ(built, 5);
    EXPECT_EQ(panels.begun, 1);
    EXPECT_EQ(switchers.begun, 1);
    EXPECT_EQ(tallies.begun, 1);
    EXPECT_EQ(panels.delegate, controller);
    // The capture-driver notifier is polled, and paused around an update.
    ASSERT_TRUE(waitUntil([&] { return plexa.polls > 0; }, 3000));
    controller->startFirmwareUpdate();
    EXPECT_FALSE(plexa.enabled);
    controller->endFirmwareUpdate();
    EXPECT_TRUE(plexa.enabled);
}

TEST_F(UsbController, NotifiersAreReleasedWithTheController)
{
    delete family;
    // Keeps TearDown from deleting the family a second time.
    family = nullptr;
    EXPECT_EQ(panels.released, 1);
    EXPECT_EQ(switchers.released, 1);
    EXPECT_EQ(plexa.released, 1);
    EXPECT_EQ(tallies.released, 1);
}

TEST_F(UsbController, SameSwitcherTwiceFromAnotherThreadIsOneDeviceAndTheThreadIsReleased)
{
    fakes::DeviceState& state = newState();
    auto& s = newDevice<fakes::FakeSwitcher>(state);
    std::atomic<int> returned{0};
    std::thread driver([&] {
        switchers.delegate->switcherAdded(&s);
        ++returned;
        // A second report of the same switcher by another route; it too must find the existing
        // device.
        switchers.delegate->switcherRequiresUpdate(&s);
        ++returned;
    });
    // The driver's thread waits for the main thread each time.
    EXPECT_TRUE(waitUntil([&] { return returned == 2; }));
    // Joined only after the wait: a main thread blocked in join could not serve the driver's
    // calls, and both would wait forever.
    driver.join();
    EXPECT_EQ(controller->devices().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return family->devices().size() == 1; }));
    // Two reports leave one reference, and the removal below brings it back to 0.
    EXPECT_EQ(state.refs, 1);

    // On the main thread the slot runs at once and the acquire does not block.
    switchers.delegate->switcherAdded(&s);
    EXPECT_EQ(controller->devices().size(), 1);

    std::thread leaving([&] {
        // The counter rises only after both removals, so reaching 3 shows that neither call left
        // the thread waiting.
        switchers.delegate->switcherRemoved(&s);
        switchers.delegate->switcherRemoved(&s); // nothing left: still released
        ++returned;
    });
    EXPECT_TRUE(waitUntil([&] { return returned == 3; }));
    leaving.join();
    EXPECT_TRUE(controller->devices().isEmpty());
    EXPECT_TRUE(family->devices().isEmpty());
    EXPECT_EQ(state.refs, 0);
}

TEST_F(UsbController, NullDevicesFromANotifierAreIgnored)
{
    switchers.delegate->switcherAdded(nullptr);
    switchers.delegate->switcherRemoved(nullptr);
    panels.delegate->panelAdded(nullptr);
    panels.delegate->panelRemoved(nullptr);
    tallies.delegate->gpiTallyAdded(nullptr);
    tallies.delegate->gpiTallyRemoved(nullptr);
    // Well beyond the announcing wait of 10, so a null taken for a device would have shown up by
    // now.
    settle(50);
    EXPECT_TRUE(controller->devices().isEmpty());
    EXPECT_TRUE(family->devices().isEmpty());
}

TEST_F(UsbController, AReadyDeviceIsAnnouncedWithoutPolling)
{
    fakes::DeviceState& state = newState();
    state.productId = 0x6301;
    auto& p = newDevice<fakes::FakePanel>(state);
    QSignalSpy added(family, &IxorFamily::usbDeviceAdded);
    panels.delegate->panelAdded(&p);
    panels.delegate->panelAdded(&p);
    EXPECT_EQ(controller->devices().size(), 1);
    EXPECT_EQ(added.count(), 0); // the short wait first
    ASSERT_TRUE(waitUntil([&] { return added.count() == 1; }));
    UsbDevice* d = controller->devices().first();
    EXPECT_FALSE(d->readyPollTimer().isActive());
    EXPECT_TRUE(family->devices().first()->isReady());
    const int checks = state.readyChecks;
    // Five polling steps of 20; an unchanged count shows that no timer is still asking.
    settle(100);
    EXPECT_EQ(state.readyChecks, checks);
}

TEST_F(UsbController, ADeviceNeverReadyIsDeclaredBrickedAndKeepsItsTile)
{
    fakes::DeviceState& state = newState();
    state.ready = false;
    auto& s = newDevice<fakes::FakeSwitcher>(state);
    switchers.delegate->switcherAdded(&s);
    ASSERT_TRUE(waitUntil([&] { return family->devices().size() == 1; }));
    VisibleIxor* tile = family->devices().first();
    EXPECT_EQ(tile->deviceName(), "Connecting, please wait...");
    EXPECT_FALSE(tile->isReady());
    ASSERT_TRUE(waitUntil([&] { return tile->isBricked(); }, 3000));
    EXPECT_GT(state.readyChecks, 3); // polled meanwhile
    EXPECT_EQ(tile->deviceName(), "Unknown Switcher");
    // Ready here means that the waiting is over, not that the unit answered: a bricked tile
    // reports both.
    EXPECT_TRUE(tile->isReady());
    EXPECT_EQ(family->devices().size(), 1);
    EXPECT_EQ(controller->devices().size(), 1);
    EXPECT_FALSE(controller->devices().first()->readyPollTimer().isActive());

    // A device that becomes ready during the polling stops it.
    fakes::DeviceState& late = newState();
    late.ready = false;
    // A mac of its own keeps this device from being joined to the bricked one.
    late.mac = "021c7a000099";
    auto& l = newDevice<fakes::FakeSwitcher>(late);
    switchers.delegate->switcherAdded(&l);
    ASSERT_TRUE(waitUntil([&] { return family->devices().size() == 2; }));
    // Changed only after the tile appeared, so the device is first met as not ready and the change
    // has to be found by a poll.
    late.ready = true;
    ASSERT_TRUE(waitUntil([&] { return !controller->devices().last()->readyPollTimer().isActive(); }));
    // The limit timer must stop together with the polling, or it would later declare a working
    // device bricked.
    EXPECT_FALSE(controller->devices().last()->checkReadyTimer().isActive());
    EXPECT_FALSE(family->devices().last()->isBricked());
}

TEST_F(UsbController, AnUnpoweredTallyBoxReportsOnceAndReturnsWhenPowered)
{
    fakes::DeviceState& state = newState();
    state.productId = 0x6201;
    state.powered = false;
    auto& t = newDevice<fakes::FakeTally>(state);
    QSignalSpy unpowered(family, &IxorFamily::deviceUnpowered);
    tallies.delegate->gpiTallyAdded(&t);
    ASSERT_TRUE(waitUntil([&] { return unpowered.count() == 1; }));
    ASSERT_EQ(family->devices().size(), 1);
    VisibleIxor* tile = family->devices().first();
    EXPECT_EQ(tile->deviceName(), "Please Connect Power");
    EXPECT_FALSE(tile->isPowered());
    // About six power polls of 20, none of which may repeat the signal.
    settle(120); // several more polls
    EXPECT_EQ(unpowered.count(), 1);

    state.powered = true;
    ASSERT_TRUE(waitUntil([&] { return tile->isPowered(); }));
    ASSERT_TRUE(waitUntil([&] { return tile->deviceName() == "Desk"; }));
    EXPECT_TRUE(tile->isReady());
    EXPECT_EQ(unpowered.count(), 1);

    // Powered and ready stays so at later polls.
    const int checks = state.readyChecks;
    // Once power and readiness are known, further power polls must not start new readiness checks.
    settle(100);
    EXPECT_EQ(tile->deviceName(), "Desk");
    EXPECT_EQ(state.readyChecks, checks);
}

TEST_F(UsbController, ReadyTimerRestartsAfterAnUpdate)
{
    fakes::DeviceState& state = newState();
    auto& s = newDevice<fakes::FakeSwitcher>(state);
    switchers.delegate->switcherAdded(&s);
    ASSERT_TRUE(waitUntil([&] { return family->devices().size() == 1; }));
    UsbDevice* d = controller->devices().first();
    EXPECT_FALSE(d->readyPollTimer().isActive());
    controller->startReadyTimer(family->devices().first());
    // Checked before events run again, so a poll that finds the device ready cannot have stopped
    // the timers yet.
    EXPECT_TRUE(d->readyPollTimer().isActive());
    EXPECT_TRUE(d->checkReadyTimer().isActive());
}
