// The simulated USB device bridges tunnel port 9977 onto the simulated setup device over TCP: the
// setup device's preamble arrives through the tunnel. A port with nothing behind it is refused.
#include "AbstractUSB.h"
#include "SimSetupDevice.h"
#include "SimUSBDevice.h"
#include "USBTunnel.h"
#include "Waits.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <mutex>

namespace {

using Vyn::USBTunnel::OperationResult;

TEST(SimUsbDevice, Port9977ReachesTheSimulatedSetupDevice)
{
    int argc = 1;
    char name[] = "test_sim_usb_device";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    SetupSim::SimSetupDevice setup("1.0");
    ASSERT_TRUE(setup.start(0));
    sim::SimUSBDevice device(0x5101, nullptr, setup.port());
    auto tunnel = Vyn::USBTunnel::getTunnel(std::unique_ptr<Vyn::AbstractUSB::AbstractUSBDevice>(
                                                new Vyn::AbstractUSB::VynUSB::VynUSBDevice(device.device())),
                                            nullptr, nullptr);
    std::mutex m;
    std::vector<std::pair<OperationResult, uint16_t>> opens;
    std::string received;
    bool readFailed = false;
    auto record = [&](OperationResult r, uint16_t e) {
        std::lock_guard<std::mutex> l(m);
        opens.emplace_back(r, e);
    };
    ASSERT_TRUE(tunnel->openTCPConnectionAsync(1, sim::SimUSBDevice::kSetupPort, record));
    ASSERT_TRUE(tunnel->openTCPConnectionAsync(2, 4242, record)); // no switcher on this device
    ASSERT_TRUE(testsupport::waitUntil([&] {
        std::lock_guard<std::mutex> l(m);
        return opens.size() == 2;
    }));
    EXPECT_EQ(opens[0].first, OperationResult::Success);
    EXPECT_EQ(opens[0].second, 0);
    EXPECT_NE(opens[1].second, 0) << "port 4242 refused with a code";

    // Reads run back to back on the work thread while the Qt loop serves the setup device.
    std::function<void()> readMore;
    readMore = [&] {
        tunnel->readAsyncCopy(1, 4096, [&](OperationResult r, std::vector<char> bytes) {
            std::lock_guard<std::mutex> l(m);
            if (r != OperationResult::Success) {
                readFailed = true;
                return;
            }
            received.append(bytes.begin(), bytes.end());
            readMore();
        });
    };
    readMore();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        std::lock_guard<std::mutex> l(m);
        return received.find("IXOR Simulated Device") != std::string::npos;
    }));
    EXPECT_FALSE(readFailed);
    tunnel.reset();
}

} // namespace
