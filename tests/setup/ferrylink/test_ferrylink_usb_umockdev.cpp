// The Ferry Link over USB: libusb's real Linux backend in umockdev's emulated usbfs, the plug-in's
// tunnel in its version-1 form against the simulated USB device's version-1 mode, bridged to the
// simulated Ferry Link's block-protocol port. The card opens as over TCP, a second connection
// beside it refreshes the stream statistics, and the wire keeps the version-1 rules: version 1
// alone asked for, header reads of 23 bytes, payload reads that never overflow a packet, data
// without tokens, zero-length packets after whole packets, the heartbeat. Runs under
// umockdev-wrapper.
// umockdev (glib) before Qt: Qt's "signals" keyword would break glib's headers.
#include "UmockdevUSB.h"

#include "BlockProtocolClient.h"
#include "FerryLinkBulkPipeInterface.h"
#include "FerryLinkConnectedDevice.h"
#include "FerryLinkFactories.h"
#include "FerryLinkFamily.h"
#include "FerryLinkProducts.h"
#include "FerryLinkTestSupport.h"
#include "KavoProductCard.h"
#include "KavoVisibleDevice.h"
#include "LibusbUSB.h"
#include "SimSetupDevice.h"
#include "SimUSBDevice.h"
#include "StatsApplet.h"
#include "USBTunnelImpl.h"
#include "UsbConnectionManager.h"
#include "VynProducts.h"
#include "Waits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using ferrylinktest::cards;
using ferrylinktest::closeCards;
using testsupport::waitUntil;
using Status = Protocols::StreamStatusBlock::Status;

namespace {

constexpr int kEmulatedBusAnswerMs = 30000;
// Bounds a hang only: the emulated bus is slow on a loaded machine.
constexpr int kHangMs = 60000;

class FerryLinkUsb : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(umock::PreloadMissing().empty()) << umock::PreloadMissing();
        Vyn::SetUSBDeviceSource(nullptr);
        Vyn::USBTunnel::V1::UseInThisModule();
        // umockdev's bus runs in this process and its transfers are reaped at libusb's event
        // time-out (a round trip takes 150 ms here alone); on a starved machine an answer takes
        // seconds. These cases test the tunnel's wire, the answer limit has cases of its own.
        BlockProtocolClient::setResponseTimeoutMsForTesting(kEmulatedBusAnswerMs);
        testbed = umockdev_testbed_new();
        sim.enableFerryLink();
        loopsBefore = Vyn::USB::LibusbEventLoopsForTesting();
    }
    void TearDown() override
    {
        BlockProtocolClient::setResponseTimeoutMsForTesting(BlockProtocolClient::kResponseTimeoutMs);
        // The device goes first, and its model stays until libusb and the tunnel have let go.
        if (device) {
            device->remove();
            if (family) {
                EXPECT_TRUE(waitUntil([this] { return family->devices().empty(); }, kHangMs));
            }
        }
        closeCards();
        stats.reset();
        delete family;
        family = nullptr;
        manager.reset();
        // The tunnel is let go on a thread of its own once its reception has ended; until then
        // libusb holds the device's node open.
        EXPECT_TRUE(waitUntil([this] { return Vyn::USB::LibusbEventLoopsForTesting() == loopsBefore; }, kHangMs));
        // The forwarder's readers end their streams on the device's tunnel: joined while it is there.
        forward.reset();
        device.reset();
        Vyn::USBTunnel::SetBulkPipeMaker(nullptr);
        if (testbed)
            g_object_unref(testbed);
    }
    // The Ferry Link on the bus in version-1 mode, its port 9977 bridged to the simulated device.
    Vyn::Loopback::LoopbackTunnel& plug(const std::string& software, const std::string& hardware)
    {
        sim.setVersion(software, hardware);
        EXPECT_TRUE(sim.start(0));
        forward = std::make_unique<sim::TcpForwardPeer>(static_cast<uint16_t>(sim.port()));
        sim::TcpForwardPeer* peer = forward.get();
        device = std::make_unique<umock::UsbDevice>(testbed, VynProducts::kUSBVendorId, FerryLink::kProductId, 2,
                                                    [peer](uint16_t port) -> Vyn::Loopback::TunnelPeer* {
                                                        return port == 9977 ? peer : nullptr;
                                                    });
        EXPECT_TRUE(device->attached());
        device->tunnel().setVersion1Mode(true);
        family = new FerryLinkFamily(&window);
        manager = ferrylinktest::addUsbManager(family);
        family->init();
        EXPECT_TRUE(waitUntil([this] { return family->devices().size() == 1; }, kHangMs));
        return device->tunnel();
    }

    UMockdevTestbed* testbed = nullptr;
    int loopsBefore = 0;
    QMainWindow window;
    SetupSim::SimSetupDevice sim{"1.0"};
    std::unique_ptr<sim::TcpForwardPeer> forward;
    std::unique_ptr<umock::UsbDevice> device;
    FerryLinkFamily* family = nullptr;
    std::shared_ptr<UsbConnectionManager> manager;
    std::shared_ptr<FerryLinkConnectedDevice> stats;
};

} // namespace

TEST_F(FerryLinkUsb, TheCardAndAStatisticsConnectionRunOverTheVersionOneTunnel)
{
    Vyn::Loopback::LoopbackTunnel& wire = plug("3C4D5E01", "0100");
    // Long payloads come in several short transfers of their own.
    wire.setSplitPayload(700);
    ASSERT_EQ(family->devices().size(), 1u);
    KavoVisibleDevice* visible = family->devices().front().get();
    family->showDevice(visible, true);
    ASSERT_TRUE(waitUntil([] { return cards().size() == 1 && cards().front()->pagesBuilt(); }, kHangMs));
    auto card = std::dynamic_pointer_cast<FerryLinkConnectedDevice>(family->heldDevice());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->getConnectionState(), ConnectionState::Connected);
    EXPECT_FALSE(card->getFirmwareUpdateAvailable());
    EXPECT_FALSE(family->updateController());
    EXPECT_EQ(card->identity().getFriendlyName(), "Ferry Link Sim");

    // A connection of its own beside the card's, as the applet will make one.
    stats = std::dynamic_pointer_cast<FerryLinkConnectedDevice>(
        FerryLink::BlockProtocolDeviceFactory(visible, visible->currentPotentialDevice()));
    ASSERT_TRUE(stats);
    std::vector<std::pair<Status, int>> reports;
    // Disconnected when the case's body ends, also by a failed assertion: the connection goes
    // only in TearDown.
    QObject scope;
    QObject::connect(stats.get(), &FerryLinkConnectedDevice::streamingStatsChanged, &scope,
                     [&](Status s, Protocols::StreamStatusBlock::VideoMode, int video, int) {
                         reports.push_back({s, video});
                     });
    ASSERT_TRUE(waitUntil([this] { return stats->getConnectionState() == ConnectionState::Connected; }, kHangMs));
    ASSERT_TRUE(waitUntil([this] { return sim.connectionCount() == 2; }, kHangMs));
    sim.setStreamState("Streaming", "1080p30", 6000000, 128000);
    stats->refreshStreamingStats();
    ASSERT_TRUE(waitUntil([&] { return !reports.empty() && reports.back().first == Status::Streaming; }, kHangMs));
    EXPECT_EQ(reports.back().second, 6000000);
    EXPECT_EQ(card->getConnectionState(), ConnectionState::Connected);

    // The wire, as the device saw it.
    EXPECT_EQ(wire.version(), 1);
    EXPECT_EQ(wire.versionRequests(), std::vector<uint16_t>{1}) << "version 1 alone is asked for";
    const auto reads = wire.readSizes();
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.front(), 23u) << "the first read is a header read";
    // Opened and tokens for each connection, and at least one transfer each way of the exchange.
    EXPECT_GE(std::count(reads.begin(), reads.end(), 23u), 6) << "one header read per device message";
    EXPECT_EQ(wire.packetViolations(), 0) << "no payload read smaller than a packet still to come";
    EXPECT_EQ(wire.zlpViolations(), 0);
    EXPECT_EQ(wire.grantViolations(), 0);
    EXPECT_EQ(wire.badHostMessages(), 0);
    int data = 0, grants = 0;
    for (const auto& m : wire.hostMessages()) {
        EXPECT_NE(m.type, 7) << "data never carries tokens";
        data += m.type == 4;
        grants += m.type == 3;
    }
    EXPECT_GT(data, 0);
    EXPECT_GT(grants, 0) << "receive tokens travel in token messages";
    // Half a second without a send: a zero-length packet on its own.
    EXPECT_TRUE(wire.waitUntil([&] { return !wire.heartbeats().empty(); }, std::chrono::milliseconds(kHangMs)));
}

TEST_F(FerryLinkUsb, ADifferentBuildIsOfferedAnUpdateOverUsbToo)
{
    plug("deadbeef", "0100");
    KavoVisibleDevice* visible = family->devices().front().get();
    family->showDevice(visible, true);
    ASSERT_TRUE(waitUntil([this] { return bool(family->updateController()); }, kHangMs));
    EXPECT_TRUE(waitUntil([] { return cards().empty(); }, kHangMs)) << "the connecting card makes way for the update";
}

// The device list's statistics applet over USB: when the device hangs up its connection, the
// applet cannot connect again in place and makes a new connection through the tunnel, then shows
// the device's values again.
TEST_F(FerryLinkUsb, TheStatisticsAppletConnectsAgainThroughTheTunnelAfterAHangUp)
{
    plug("3C4D5E01", "0100");
    KavoVisibleDevice* visible = family->devices().front().get();
    StatsApplet::setReconnectTimesForTesting(20, 160);
    sim.setStreamState("Streaming", "1080p50", 8500000, 128000);
    std::unique_ptr<QWidget> widget(FerryLink::USBAppletBuilder(
        visible, std::dynamic_pointer_cast<UsbPotentialDevice>(visible->currentPotentialDevice())));
    auto* applet = qobject_cast<StatsApplet*>(widget.get());
    ASSERT_TRUE(applet);
    ASSERT_TRUE(waitUntil([&] { return applet->liveValue()->text() == "ON AIR"; }, kHangMs));
    EXPECT_EQ(applet->videoValue()->text(), "1080p50");

    // The next poll's STREAM STATE makes the device hang up.
    sim.faults().closeAfterBlock = "STREAM STATE";
    ASSERT_TRUE(waitUntil([&] { return !applet->pollTimer()->isActive(); }, kHangMs));
    sim.faults().closeAfterBlock.clear();
    sim.setStreamState("Streaming", "1080p25", 4200000, 128000);
    // The values come with the new connection's opening, which then ends: polling again.
    ASSERT_TRUE(waitUntil(
        [&] { return applet->videoValue()->text() == "1080p25" && applet->pollTimer()->isActive(); }, kHangMs));
    EXPECT_EQ(applet->bitrateValue()->text(), "4.20 Mb/s");
    EXPECT_EQ(applet->reconnectAttempts(), 0);
    EXPECT_EQ(sim.connectionCount(), 1u) << "the new connection alone";
    widget.reset();
    StatsApplet::setReconnectTimesForTesting(StatsApplet::kReconnectFirstMs, StatsApplet::kReconnectLongestMs);
}
