// The switcher connection over USB through libusb's Linux backend and umockdev to the tunnel device
// model, whose port 4242 reaches the simulated switcher's USB face: connect, a cut round trip, and
// the device's removal ending the connection with one Disconnected; removals racing the USB
// connection's stop. Runs under umockdev-wrapper.
#include "InitialState.h"
#include "SimUSBSwitcher.h"
#include "TyvAtom.h"
#include "TyvClientDelegate.h"
#include "USBConnection.h"
#include "UmockdevUSB.h"
#include "VynProducts.h"
#include "VynSwitcherConnection.h"
#include "VynSwitcherProducts.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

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
    ASSERT_TRUE(umock::PreloadMissing().empty()) << umock::PreloadMissing();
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

class QuietClient : public USBConnectionClientDelegate {
public:
    void usbClientChangedState(USBConnection*) override {}
    unsigned long usbClientHasData(unsigned long length, const void*) override { return length; }
};

int ThreadCount()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

bool WaitUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The device leaves while the USB connection stops, both ways round, after a re-plug that the
// running connection saw: the removal reaches the connection once or not at all, never a run
// loop whose thread has ended, and each stop leaves no thread behind.
TEST(UsbOverUmockdev, RemovalRacingTheConnectionsStopLeavesNothingBehind)
{
    ASSERT_TRUE(umock::PreloadMissing().empty()) << umock::PreloadMissing();
    Vyn::SetUSBDeviceSource(nullptr); // libusb
    UMockdevTestbed* testbed = umockdev_testbed_new();
    // A watch that wants no device keeps libusb's device monitor open throughout: umockdev aborts
    // when a uevent meets a monitor socket that is being closed.
    auto monitor = std::make_unique<Vyn::BasicUSBNotifier>();
    monitor->addFilterVendorId(0x0001);
    ASSERT_NE(monitor->startNotifications(), nullptr);
    sim::SimUSBSwitcher sw;
    int devnum = 2;
    auto plug = [&] {
        return std::make_unique<umock::UsbDevice>(
            testbed, VynProducts::kUSBVendorId, kUSBProducts().front(), devnum++,
            [&](uint16_t port) -> Vyn::Loopback::TunnelPeer* { return port == 4242 ? &sw : nullptr; });
    };
    struct Case {
        const char* name;
        bool removeFirst; // else the stop starts first, on a thread of its own
        bool connect;
    };
    const Case cases[] = {
        {"removal, then stop", true, false},
        {"stop, then removal", false, false},
        {"connected: removal, then stop", true, true},
        {"connected: stop, then removal", false, true},
    };
    int baseline = -1;
    for (int round = 0; round < 5; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", round " << round);
            QuietClient client;
            auto connection = std::make_unique<USBConnection>(client);
            auto device = plug();
            ASSERT_TRUE(device->attached());
            ASSERT_TRUE(connection->start(kUSBProducts()));
            ASSERT_TRUE(connection->hasUSBDevice());
            device->remove();
            ASSERT_TRUE(WaitUntil([&] { return !connection->hasUSBDevice(); }));
            // The emulated device stays until the connection is gone: libusb may still reap on
            // the node of a device it has not yet let go of.
            auto unplugged = std::move(device);
            device = plug();
            ASSERT_TRUE(WaitUntil([&] { return connection->hasUSBDevice(); }));
            if (c.connect)
                ASSERT_TRUE(connection->connect());
            if (c.removeFirst) {
                device->remove();
                connection.reset();
            } else {
                std::thread stop([&] { connection.reset(); });
                device->remove();
                stop.join();
            }
            device.reset();
            unplugged.reset();
            // The first round starts umockdev's own threads; after it every stop ends its own.
            if (baseline < 0 && &c == &cases[3])
                baseline = ThreadCount();
            else if (baseline >= 0)
                EXPECT_TRUE(WaitUntil([&] { return ThreadCount() <= baseline; })) << ThreadCount() << " threads";
        }
    }
    monitor.reset();
    g_object_unref(testbed);
}

} // namespace
