// The switcher connection over USB through libusb's Linux backend and umockdev to the tunnel device
// model, whose port 4242 reaches the simulated switcher's USB face: connect, a cut round trip, and
// the device's removal ending the connection with one Disconnected. Runs under umockdev-wrapper.
#include "InitialState.h"
#include "SimUSBSwitcher.h"
#include "TyvAtom.h"
#include "TyvClientDelegate.h"
#include "UmockdevUSB.h"
#include "VynProducts.h"
#include "VynSwitcherConnection.h"
#include "VynSwitcherProducts.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

using namespace std::chrono_literals;

namespace {

class Client : public TyvClientDelegate, public VynSwitcherConnectionDelegate {
public:
    void HandleAtomInitialStateComplete(void*, TyvAtomInitialStateComplete*) override { bump(complete_); }
    void HandleAtomProgramInputSelection(void*, TyvAtomProgramInputSelection*) override { bump(program_); }
    void Disconnected() override { bump(disconnects_); }
    bool waitFor(const int& counter, int n)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return counter >= n; });
    }
    int get(const int& counter)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return counter;
    }
    int complete_ = 0, program_ = 0, disconnects_ = 0;

private:
    void bump(int& counter)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++counter;
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
};

bool NoHost(const std::string&, in_addr&)
{
    return false;
}

TEST(UsbOverUmockdev, SwitcherConnectsThroughLibusbAndRemovalDisconnectsOnce)
{
    const char* preload = std::getenv("LD_PRELOAD");
    if (!preload || !std::strstr(preload, "umockdev-preload"))
        GTEST_SKIP() << "needs umockdev-wrapper";
    Vyn::SetUSBDeviceSource(nullptr); // libusb
    VynSwitcherConnection::SetHostLookupForTesting(&NoHost);
    UMockdevTestbed* testbed = umockdev_testbed_new();
    sim::SimUSBSwitcher sw;
    sw.SetHandler(sim::FourCC("DCut"), [](sim::SimUSBSwitcher& s, const sim::Bytes&) {
        s.SendAtom(sim::BuildProgramInput(0, 2));
    });
    {
        umock::UsbDevice device(testbed, VynProducts::kUSBVendorId, kUSBProducts().front(), 2,
                                [&](uint16_t port) -> Vyn::Loopback::TunnelPeer* { return port == 4242 ? &sw : nullptr; });
        ASSERT_TRUE(device.attached());
        Client client;
        {
            VynSwitcherConnection connection(&client, &client, nullptr);
            ASSERT_TRUE(connection.Start("switcher-on-usb"));
            ASSERT_TRUE(client.waitFor(client.complete_, 1));
            EXPECT_EQ(connection.GetState(), 2);
            const int before = client.get(client.program_);
            TyvOutgoingAtom<TyvAtomDoTransitionCut> cut;
            EXPECT_EQ(connection.DoQuickSendAtom(cut.PrepareForNetwork()), 0);
            ASSERT_TRUE(client.waitFor(client.program_, before + 1));
            EXPECT_EQ(sw.atomCount(sim::FourCC("DCut")), 1u);
            EXPECT_EQ(device.claims(), 1);

            device.remove();
            ASSERT_TRUE(client.waitFor(client.disconnects_, 1));
            connection.Stop();
        }
        EXPECT_EQ(client.get(client.disconnects_), 1);
    }
    g_object_unref(testbed);
    VynSwitcherConnection::SetHostLookupForTesting(nullptr);
}

} // namespace
