// The Qt notifier that follows newer controllers by UUID across reboots, its handles, and the
// switcher notifier built on it, against simulated controllers that leave and come back.
#include "SwitcherXmega.h"
#include "XmegaRig.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

using namespace Vyn::IxorUSBImpl;

namespace {

sim::SimXmegaState switcherState() { return sim::CurrentXmegaSwitcher(0x6321); }

// Counts the recorded control requests with this number. A negative value matches whatever value
// was sent, while 0 or more must match exactly. Each comparison adds 1 or 0 to the sum.
int requests(sim::SimControlDevice* d, uint8_t request, int value = -1)
{
    int n = 0;
    for (const auto& r : d->controlRequests())
        n += r.request == request && (value < 0 || r.value == value);
    return n;
}

} // namespace

TEST(QtXmegaNotifier, RebootsAreToldApartFromRemovalsAndHandlesFollow)
{
    XmegaRig rig;
    ASSERT_TRUE(rig.start());
    const auto state = switcherState();
    const auto uuid = XmegaRig::uuidOf(state);
    auto* first = rig.plug(state);
    ASSERT_EQ(rig.delegate.added.size(), 1u);
    // The handle is made from the notifier and a UUID, not from a device object, so it can be
    // asked again after the reboot and then yields the new object.
    QtXmegaUSBDevice<XmegaUSBDevice> handle(rig.notifier, uuid);
    const auto before = handle.currentDevice();
    ASSERT_TRUE(before);
    EXPECT_EQ(before->usbDevice(), first);

    ASSERT_TRUE(rig.notifier->rebootAsync(uuid, false, 5000));
    // A second reboot before the first ends sends nothing.
    EXPECT_FALSE(rig.notifier->rebootAsync(uuid, true, 5000));
    // One request, not two: the second call was turned down before anything reached the
    // controller.
    EXPECT_EQ(requests(first, 18), 1);
    ASSERT_TRUE(PumpUntil([&] { return rig.delegate.rebooted.size() == 1; }));
    // The reboot shows up in `rebooted` alone. The departure and the return in between must not be
    // seen as a removal and a new arrival.
    EXPECT_EQ(rig.delegate.added.size(), 1u);
    EXPECT_TRUE(rig.delegate.removed.empty());
    const auto after = handle.currentDevice();
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->usbDevice(), rig.bus.latestSuccessor());
    // Looking up by the new device object and by UUID must lead to the same record, so the record
    // was carried over to the successor.
    EXPECT_EQ(rig.notifier->deviceInfoByDevice(after), rig.notifier->deviceInfoByUUID(uuid));

    // Unplugged with no reboot awaited: reported once, record dropped.
    rig.bus.detach(rig.current(first));
    ASSERT_TRUE(PumpUntil([&] { return rig.delegate.removed.size() == 1; }));
    EXPECT_FALSE(rig.notifier->deviceInfoByUUID(uuid));
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(rig.delegate.removed.size(), 1u);
}

// Also the case of a device unplugged while its reboot is awaited: it leaves and nothing returns.
TEST(QtXmegaNotifier, ADeviceThatDoesNotComeBackIsRemovedAtTheTimeOut)
{
    XmegaRig rig;
    ASSERT_TRUE(rig.start());
    auto state = switcherState();
    state.rebootVanishes = true;
    const auto uuid = XmegaRig::uuidOf(state);
    rig.plug(state);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(rig.notifier->rebootAsync(uuid, true, 150));
    // 60 is well below the time-out of 150, so the controller has time to leave while its return
    // is still awaited.
    PumpUntil([] { return false; }, 60);
    EXPECT_TRUE(rig.delegate.removed.empty()); // the departure itself reports nothing
    ASSERT_TRUE(PumpUntil([&] { return rig.delegate.removed.size() == 1; }));
    // The clock was started before the request, so the removal should come no earlier than about
    // 150. The limit of 140 leaves some room for timer precision.
    EXPECT_GE(clock.elapsed(), 140);
    EXPECT_TRUE(rig.notifier->deviceInfoByUUID(uuid)); // the record stays
    // Coming back later is an arrival.
    state.rebootVanishes = false;
    rig.plug(state);
    // The record was still there, yet the return counts as a second arrival and not as a late end
    // of the reboot, which the time-out had already closed.
    EXPECT_EQ(rig.delegate.added.size(), 2u);
    EXPECT_TRUE(rig.delegate.rebooted.empty());
}

TEST(QtXmegaNotifier, AFailedRebootRequestEndsNothingLater)
{
    XmegaRig rig;
    ASSERT_TRUE(rig.start());
    auto state = switcherState();
    state.rebootVanishes = true;
    const auto uuid = XmegaRig::uuidOf(state);
    auto* device = rig.plug(state);
    // Request 18 is made to fail once, so the first reboot below is refused and the one after it
    // goes through.
    device->scriptFault(18, sim::SimFault::Fail, 1);
    EXPECT_FALSE(rig.notifier->rebootAsync(uuid, false, 40));
    // Five times the 40 given to the failed reboot: a timer left running by it would have reported
    // a removal by now.
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(rig.delegate.removed.empty());
    // The next reboot (the device vanishes) must not be ended by the first one's short time-out.
    ASSERT_TRUE(rig.notifier->rebootAsync(uuid, false, 600));
    // 300 lies past the first time-out of 40 and short of the second of 600. A removal seen here
    // could not come from the second reboot's own time-out, while the one awaited next does.
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(rig.delegate.removed.empty());
    ASSERT_TRUE(PumpUntil([&] { return rig.delegate.removed.size() == 1; }));
    // Unknown UUIDs are refused.
    XmegaUSBDevice::UUID other;
    EXPECT_FALSE(rig.notifier->rebootAsync(other, false, 100));
    EXPECT_FALSE(rig.notifier->rebootBlocking(other, false, 100));
}

TEST(QtXmegaNotifier, BlockingRebootsReturnWhenTheDeviceIsBackOrFailAtTheTimeOut)
{
    XmegaRig rig;
    ASSERT_TRUE(rig.start());
    auto state = switcherState();
    const auto uuid = XmegaRig::uuidOf(state);
    auto* device = rig.plug(state);
    // Refused on the notification thread, which has to deliver the re-arrival; nothing is sent.
    device->clearRecords();
    EXPECT_FALSE(rig.notifier->rebootBlocking(uuid, true, 5000));
    EXPECT_EQ(requests(device, 18), 0);
    bool answer = false;
    // The blocking call runs on a worker so that this thread stays free to deliver the return it
    // waits for. `answer` is read after onWorker has come back.
    ASSERT_TRUE(rig.onWorker([&] { answer = rig.notifier->rebootBlocking(uuid, true, 5000); }));
    EXPECT_TRUE(answer);
    EXPECT_EQ(rig.delegate.rebooted.size(), 1u);
    bool inBootloader = false;
    // The second argument of the reboot asked for the bootloader, and the record's current device
    // must confirm it.
    ASSERT_TRUE(rig.notifier->deviceInfoByUUID(uuid)->device->isInBootloader(inBootloader));
    EXPECT_TRUE(inBootloader);
    ASSERT_TRUE(rig.onWorker([&] { answer = rig.notifier->rebootBlocking(uuid, false, 5000); }));
    EXPECT_TRUE(answer);

    // Back, but not running what was asked for.
    auto* now = rig.current(nullptr);
    auto s = now->state();
    s.rebootLandsInBootloader = true;
    now->setState(s);
    // The device does return, but in its bootloader although false was asked for, so coming back
    // is not enough for a true answer.
    ASSERT_TRUE(rig.onWorker([&] { answer = rig.notifier->rebootBlocking(uuid, false, 5000); }));
    EXPECT_FALSE(answer);

    // Gone for good: the wait ends at the time-out.
    now = rig.current(nullptr);
    s = now->state();
    s.rebootVanishes = true;
    now->setState(s);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(rig.onWorker([&] { answer = rig.notifier->rebootBlocking(uuid, false, 200); }));
    EXPECT_FALSE(answer);
    EXPECT_GE(clock.elapsed(), 150);
    // With a time-out of 200 the call may take up to the margin longer, but not wait without end.
    // The lower limit of 150 shows that it did wait.
    EXPECT_LT(clock.elapsed(), 200 + qint64(QtXmegaUSBNotifier<XmegaUSBDevice>::kBlockingMarginMs));
    // One removal for the whole test: the earlier reboots, including the one that landed in the
    // wrong mode, did not count as departures.
    EXPECT_EQ(rig.delegate.removed.size(), 1u);
}

TEST(SwitcherXmegaNotifier, AnnouncesSwitchersAndKeepsThemAcrossReboots)
{
    LegacyApp();
    sim::SimControlBus bus;
    Vyn::SetUSBDeviceSource(&bus);
    LegacyUSBTestClock clock;
    struct Delegate : ISwitcherNotificationDelegate {
        void switcherAdded(ISwitcher* s) override { added.push_back(s); }
        void switcherRemoved(ISwitcher* s) override { removed.push_back(s); }
        void switcherRequiresUpdate(ISwitcher*) override {}
        std::vector<ISwitcher*> added, removed;
    } delegate;
    {
        SwitcherXmegaUSBNotifier* notifier = SwitcherXmegaUSBNotifier::getInstance();
        ASSERT_NE(notifier, nullptr);
        // Both ways of asking yield the one live instance, so neither call makes a second
        // notifier.
        EXPECT_EQ(getSwitcherXmegaUSBNotifier(), notifier);
        ASSERT_TRUE(notifier->setNotificationsAndBegin(&delegate));
        EXPECT_FALSE(notifier->setNotificationsAndBegin(&delegate));

        auto state = sim::CurrentXmegaSwitcher(0x6322);
        auto* device = sim::SimXmegaDevice::Create(state);
        bus.attach(device);
        // The test gives up its own reference at once, so `device` must not be used from here on;
        // later steps reach the controller through the bus.
        device->Release();
        ASSERT_TRUE(PumpUntil([&] { return delegate.added.size() == 1; }));
        ASSERT_NE(delegate.added[0], nullptr);
        EXPECT_NE(dynamic_cast<SwitcherXmega*>(delegate.added[0]), nullptr);
        EXPECT_TRUE(delegate.added[0]->isDeviceReady());

        XmegaUSBDevice::UUID uuid;
        // The 16 bytes come from the state the device was created with, so the reboot below
        // addresses this very controller.
        std::memcpy(uuid.bytes, state.uuid, 16);
        ASSERT_TRUE(notifier->qtNotifier()->rebootAsync(uuid, false, 5000));
        ASSERT_TRUE(PumpUntil([&] { return bus.latestSuccessor() != nullptr; }));
        // The successor exists on the bus before the notifier need have dealt with it, so some
        // more pumping precedes the checks.
        PumpUntil([] { return false; }, 50);
        EXPECT_EQ(delegate.added.size(), 1u);
        EXPECT_TRUE(delegate.removed.empty());
        EXPECT_TRUE(delegate.added[0]->isDeviceReady()); // the same object reaches the rebooted controller

        // The rebooted controller is a new object on the bus, so it is the successor that has to
        // be unplugged.
        bus.detach(bus.latestSuccessor());
        ASSERT_TRUE(PumpUntil([&] { return delegate.removed.size() == 1; }));
        EXPECT_EQ(delegate.removed[0], delegate.added[0]);
        EXPECT_EQ(notifier->deviceCount(), 0u);
        EXPECT_TRUE(notifier->release());
    }
    // A new notifier after the release.
    SwitcherXmegaUSBNotifier* again = SwitcherXmegaUSBNotifier::getInstance();
    ASSERT_NE(again, nullptr);
    // The new instance starts empty and carries over no devices from the released one.
    EXPECT_EQ(again->deviceCount(), 0u);
    again->release();
    PumpUntil([] { return false; }, 20);
    Vyn::SetUSBDeviceSource(nullptr);
}
