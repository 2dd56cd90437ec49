// The USB firmware update task against a simulated newer-controller switcher: the controller
// image goes through the controller path (with its reboots, which the test thread serves) or is
// left out when the device is current.
#include "LegacyPackages.h"
#include "SwitcherXmega.h"
#include "USBFirmwareUpdater.h"
#include "XmegaRig.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Vyn::IxorUSBImpl;

namespace {

struct SimSwitcher {
    explicit SimSwitcher(const sim::SimXmegaState& s)
    {
        EXPECT_TRUE(rig.start(s.productId));
        first = rig.plug(s);
        sw = new SwitcherXmega(XmegaHandle(rig.notifier, XmegaRig::uuidOf(s)));
    }
    ~SimSwitcher() { sw->release(); }
    XmegaRig rig;
    sim::SimXmegaDevice* first = nullptr;
    SwitcherXmega* sw = nullptr;
};

// Runs one update through the card's task, serving the bus until it reports.
int runUpdate(SimSwitcher& dev, bool force)
{
    VisibleUSBFirmwareUpdater task(dev.sw);
    task.force = force;
    QSignalSpy done(&task, &DeviceFirmwareUpdater::firmwareUpdated);
    task.updateFirmware();
    EXPECT_TRUE(PumpUntil([&] { return done.count() == 1; }, 30000));
    return done.count() == 1 ? done.at(0).at(0).toInt() : -1;
}

} // namespace

TEST(USBUpdaterOnSimulatedSwitcher, ForcedUpdateProgramsTheControllerImage)
{
    ASSERT_TRUE(legacypackages::Folder::instance().ok()) << legacypackages::Folder::instance().why();
    SimSwitcher dev(sim::CurrentXmegaSwitcher(0x6321));
    EXPECT_EQ(runUpdate(dev, true), 0);
    // Into the boot loader and back: two reboots; the application flash holds the package's image.
    EXPECT_EQ(dev.rig.delegate.rebooted.size(), 2u);
    const auto s = dev.rig.current(dev.first)->state();
    const auto& image = legacypackages::Folder::instance().image(0x6321, "xmega");
    ASSERT_GE(s.appFlash.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), s.appFlash.begin()));
}

TEST(USBUpdaterOnSimulatedSwitcher, CurrentDeviceIsLeftAloneUnlessForced)
{
    ASSERT_TRUE(legacypackages::Folder::instance().ok()) << legacypackages::Folder::instance().why();
    SimSwitcher dev(sim::CurrentXmegaSwitcher(0x6321));
    EXPECT_EQ(runUpdate(dev, false), 0);
    EXPECT_TRUE(dev.rig.delegate.rebooted.empty());
}
