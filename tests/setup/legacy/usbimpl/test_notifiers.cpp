/*
 * Checks the product lists that the USB notifiers watch for, and what those notifiers tell their
 * delegates, against a simulated bus. The fixture makes its bus the USB source, so a controller
 * attached before a notifier starts is announced by the start itself, while a departure is
 * delivered once the run loop is served. The delegate collects the shared device objects it is
 * given, and the tests compare their identity and type.
 */
#include "XmegaUSBNotifiers.h"

#include "LegacyRunLoop.h"
#include "LegacyUSBProducts.h"
#include "LegacyUSBTestClock.h"
#include "SimXmegaDevice.h"
#include "VynProducts.h"

#include <gtest/gtest.h>

using namespace Vyn::LegacyProducts;

namespace {

struct Delegate : XmegaUSBNotifierTemplate<XmegaUSBDevice>::Delegate {
    void onDeviceAdded(const std::shared_ptr<XmegaUSBDevice>& d) override { added.push_back(d); }
    void onDeviceRemoved(const std::shared_ptr<XmegaUSBDevice>& d) override { removed.push_back(d); }
    std::vector<std::shared_ptr<XmegaUSBDevice>> added, removed;
};

// A delegate of no notifier's kind.
struct Stranger : XmegaUSBNotifierBase::Delegate {
};

// The bus is installed after it has been constructed and taken out in the destructor body, which
// runs before the members are destroyed, so the source never points at a dead bus.
struct XmegaLists : testing::Test {
    XmegaLists() { Vyn::SetUSBDeviceSource(&bus); }
    ~XmegaLists() override { Vyn::SetUSBDeviceSource(nullptr); }
    sim::SimControlBus bus;
    LegacyUSBTestClock clock;
};

sim::SimXmegaState state(uint16_t product)
{
    sim::SimXmegaState s;
    s.vendorId = VynProducts::kUSBVendorId;
    s.productId = product;
    return s;
}

} // namespace

TEST_F(XmegaLists, ProductListsAndTheUnprogrammedController)
{
    const XmegaDeviceSpec* rows = nullptr;
    int count = 0;
    IxorPanelXmegaUSBNotifier::GetIxorPanelSpecs(rows, count);
    EXPECT_EQ(count, 3);
    IxorSwitcherStreamingXmegaUSBNotifier::GetIxorSwitcherSpecs(rows, count);
    EXPECT_EQ(count, 4);
    IxorSwitcherXmegaUSBNotifier::GetIxorSwitcherSpecs(rows, count);
    EXPECT_EQ(count, 9);
    IxorSwitcherXmegaUSBNotifier watch;
    EXPECT_EQ(watch.specs().size(), 9u);
    watch.detectUnprogrammedDevice();
    ASSERT_EQ(watch.specs().size(), 10u);
    // The extra row goes to the end, which takes the list from nine rows to ten.
    EXPECT_EQ(watch.specs().back().productId, kUnprogrammedXmega);
    for (auto& s : watch.specs())
        EXPECT_EQ(s.vendorId, VynProducts::kUSBVendorId);
}

TEST_F(XmegaLists, PanelsAreMadeAsStreamingDevicesSwitchersAsPlainOnes)
{
    auto* panel = sim::SimStreamingXmegaDevice::Create(state(kXmegaPanels[1]));
    auto* switcher = sim::SimXmegaDevice::Create(state(kXmegaSwitchers[4]));
    bus.attach(panel);
    bus.attach(switcher);
    Delegate panels, switchers;
    {
        IxorPanelXmegaUSBNotifier pw;
        IxorSwitcherXmegaUSBNotifier sw;
        ASSERT_TRUE(pw.startWithDelegate(&panels, true));
        ASSERT_TRUE(sw.startWithDelegate(&switchers, true));
        ASSERT_EQ(panels.added.size(), 1u);
        ASSERT_EQ(switchers.added.size(), 1u);
        EXPECT_NE(std::dynamic_pointer_cast<StreamingXmegaUSBDevice>(panels.added[0]), nullptr);
        EXPECT_EQ(std::dynamic_pointer_cast<StreamingXmegaUSBDevice>(switchers.added[0]), nullptr);
        bus.detach(panel);
        ServeRunLoop();
        ASSERT_EQ(panels.removed.size(), 1u);
        EXPECT_EQ(panels.removed[0], panels.added[0]);
        // The collected shared pointers are dropped while both notifiers and the simulated devices
        // still exist.
        panels.added.clear();
        panels.removed.clear();
        switchers.added.clear();
    }
    {
        Stranger stranger;
        // The switcher is still attached, so a fresh notifier finds it again at its start.
        IxorSwitcherXmegaUSBNotifier sw;
        ASSERT_TRUE(sw.startWithDelegate(&stranger, true));
        EXPECT_EQ(sw.deviceCount(), 1u) << "made and kept, but reported to no one";
    }
    panel->Release();
    switcher->Release();
}
