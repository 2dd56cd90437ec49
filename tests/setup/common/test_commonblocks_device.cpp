// The handlers against the simulated setup device on loopback: the preamble fills them, changes
// are applied and reported back, refusals and lost answers reach them as failures.
#include "CommonBlocks.h"
#include "BlockProtocolClient.h"
#include "Loop.h"
#include "SimSetupDevice.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpSocket>

#include <memory>

using namespace BlockProtocol;
using namespace Protocols;
using testloop::waitUntil;
using Status = AbstractBlockProtocolClient::SendStatus;

namespace {


class DeviceHandlers : public testing::Test {
protected:
    void SetUp() override
    {
        testloop::app();
        device.enableCommonBlocks(2);
        ASSERT_TRUE(device.start(0));
        prelude.setNotification([this] { ++preludes; });
        identity.setNotification([this](ChangeSet<IdentityBlockHandler::Change> c) { identityNotes.push_back(c); });
        interfaces.setNotification([this](int i, ChangeSet<NetworkInterfaceBlock::Tags> c) {
            interfaceNotes.emplace_back(i, c);
        });
        std::vector<BlockDescription> descriptions{prelude.getBlockDescription(), identity.getBlockDescription(),
                                                   version.getBlockDescription(),  network.getBlockDescription(),
                                                   ui.getBlockDescription(),       shutdown.getBlockDescription(),
                                                   firmware.getBlockDescription()};
        for (int i = 0; i < 2; ++i)
            descriptions.push_back(interfaces.getBlockDescription(i));
        client->start(testloop::connectToDevice(device.port()), std::move(descriptions));
        ASSERT_TRUE(client->isRunning());
        ASSERT_TRUE(waitUntil([this] { return preludes == 1; }));
    }

    SetupSim::SimSetupDevice device{"1.0"};
    std::shared_ptr<BlockProtocolClient> client = std::make_shared<BlockProtocolClient>();
    EndPreambleBlockHandler prelude;
    IdentityBlockHandler identity{client};
    VersionBlockHandler version;
    NetworkBlockHandler network{client};
    NetworkInterfaceBlockHandler interfaces{2, client};
    UISettingsBlockHandler ui{client};
    ShutdownBlockHandler shutdown{client};
    FirmwareUpdateClientBlockHandler firmware{client};
    int preludes = 0;
    std::vector<ChangeSet<IdentityBlockHandler::Change>> identityNotes;
    std::vector<std::pair<int, ChangeSet<NetworkInterfaceBlock::Tags>>> interfaceNotes;
};

} // namespace

TEST_F(DeviceHandlers, PreambleFillsEveryHandler)
{
    EXPECT_EQ(identity.getFriendlyName(), "Sim Device");
    EXPECT_EQ(version.getProductID(), "SIM-1");
    EXPECT_EQ(version.getReleaseVersion(), "1.0");
    EXPECT_EQ(network.getInterfaceCount(), 2);
    EXPECT_EQ(network.getDefaultInterface(), 0);
    EXPECT_EQ(interfaces.getName(0), "eth0");
    EXPECT_EQ(interfaces.getName(1), "eth1");
    EXPECT_EQ(interfaces.getPriority(0), 1u);
    EXPECT_FALSE(interfaces.getDynamicIP(1));
    EXPECT_TRUE(interfaces.hasStaticDnsServers(1));
    EXPECT_TRUE(interfaces.getStaticDnsServers(1).empty());
    ASSERT_EQ(interfaces.getCurrentAddresses(0).size(), 1u);
    EXPECT_EQ(Network::addressToString(interfaces.getCurrentAddresses(0)[0].address), "192.168.10.77");
    EXPECT_EQ(ui.getCurrentLocale(), "en_US");
    EXPECT_EQ(ui.getCurrentAudioMeter(), UISettingsBlock::AudioMeterType::VuMinus18dB);
    EXPECT_EQ(ui.getAvailableLocales().size(), 3u);
    ASSERT_EQ(identityNotes.size(), 1u);
    ASSERT_EQ(interfaceNotes.size(), 2u);
}

TEST_F(DeviceHandlers, RenameIsAppliedAndConfirmedByTheNextReport)
{
    identityNotes.clear();
    identity.setFriendlyName("Booth 2");
    EXPECT_EQ(identity.getFriendlyName(), "Sim Device");
    ASSERT_TRUE(waitUntil([this] { return !identityNotes.empty(); }));
    EXPECT_FALSE(identityNotes[0].failed());
    EXPECT_EQ(identity.getFriendlyName(), "Booth 2");
    EXPECT_EQ(device.stateValue("IDENTITY", "Label"), "Booth 2");
    EXPECT_EQ(device.stateValue("IDENTITY", "Model"), "IXOR Simulated Device");
}

TEST_F(DeviceHandlers, NetworkSettingIsAppliedAndConfirmed)
{
    using T = NetworkInterfaceBlock::Tags;
    interfaceNotes.clear();
    in_addr gateway{};
    ASSERT_TRUE(Network::stringToAddress("10.0.1.254", gateway));
    interfaces.setPriority(1, 1);
    interfaces.setStaticGateway(1, gateway);
    interfaces.apply(1);
    interfaces.setPriority(0, 0);
    interfaces.apply(0);
    ASSERT_TRUE(waitUntil([this] { return !interfaces.hasPendingEdits(0) && !interfaces.hasPendingEdits(1); }));
    EXPECT_EQ(interfaces.getPriority(1), 1u);
    EXPECT_EQ(interfaces.getPriority(0), 0u);
    EXPECT_EQ(Network::addressToString(interfaces.getStaticGateway(1)), "10.0.1.254");
    // A static interface runs on its static gateway.
    EXPECT_EQ(Network::addressToString(interfaces.getCurrentGateway(1)), "10.0.1.254");
    EXPECT_EQ(device.stateValue("NETWORK INTERFACE 1", "Static Gateway"), "10.0.1.254");
    bool sawGateway = false;
    for (const auto& n : interfaceNotes) {
        EXPECT_FALSE(n.second.failed());
        sawGateway = sawGateway || (n.first == 1 && n.second.contains(T::CurrentGateway));
    }
    EXPECT_TRUE(sawGateway);
}

TEST_F(DeviceHandlers, RefusalReachesTheHandlersAndNothingLooksSaved)
{
    device.faults().refuseChanges = true;
    identityNotes.clear();
    interfaceNotes.clear();
    identity.setFriendlyName("Refused");
    interfaces.setPriority(0, 7);
    interfaces.apply(0);
    ASSERT_TRUE(waitUntil([this] { return !identityNotes.empty() && !interfaceNotes.empty(); }));
    EXPECT_EQ(identityNotes[0].failure(), Status::Nak);
    EXPECT_EQ(interfaceNotes[0].second.failure(), Status::Nak);
    EXPECT_EQ(identity.getFriendlyName(), "Sim Device");
    EXPECT_EQ(interfaces.getPriority(0), 1u);
    EXPECT_FALSE(interfaces.hasPendingEdits(0));
    EXPECT_EQ(device.stateValue("IDENTITY", "Label"), "Sim Device");

    // A value the device cannot take is refused the same way.
    device.faults().refuseChanges = false;
    std::vector<ChangeSet<UISettingsBlockHandler::Change>> uiNotes;
    ui.setNotification([&](ChangeSet<UISettingsBlockHandler::Change> c) { uiNotes.push_back(c); });
    ui.setCurrentLocale("xx_XX");
    ASSERT_TRUE(waitUntil([&] { return !uiNotes.empty(); }));
    EXPECT_EQ(uiNotes[0].failure(), Status::Nak);
    EXPECT_EQ(ui.getCurrentLocale(), "en_US");
    EXPECT_TRUE(client->isRunning());
}

TEST_F(DeviceHandlers, LostAnswerIsATimeoutFailure)
{
    client->setIntervalsForTesting(200, BlockProtocolClient::kPingIntervalMs);
    device.faults().refuseChanges = true;
    device.faults().dropAnswers = true;
    interfaceNotes.clear();
    testing::internal::CaptureStdout();
    interfaces.setDynamicIP(0, false);
    interfaces.apply(0);
    const bool failed = waitUntil([this] { return !interfaceNotes.empty(); });
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(failed);
    EXPECT_EQ(interfaceNotes[0].second.failure(), Status::Timeout);
    EXPECT_TRUE(interfaces.getDynamicIP(0));
    EXPECT_FALSE(interfaces.hasPendingEdits(0));
    // Sending on a closed connection fails at once.
    ASSERT_TRUE(waitUntil([this] { return !client->isRunning(); }));
    identityNotes.clear();
    identity.setFriendlyName("Nobody hears");
    ASSERT_EQ(identityNotes.size(), 1u);
    EXPECT_EQ(identityNotes[0].failure(), Status::Timeout);
}

TEST_F(DeviceHandlers, LocaleMeterFactoryResetAndFirmwareUpload)
{
    using M = UISettingsBlock::AudioMeterType;
    ui.setCurrentAudioMeter(M::PpmMinus18dB);
    ui.setCurrentLocale("de_DE");
    ASSERT_TRUE(waitUntil([this] { return ui.getCurrentLocale() == "de_DE"; }));
    EXPECT_EQ(ui.getCurrentAudioMeter(), M::PpmMinus18dB);

    identity.setFriendlyName("Before reset");
    ASSERT_TRUE(waitUntil([this] { return identity.getFriendlyName() == "Before reset"; }));
    std::vector<Status> results;
    shutdown.factoryReset([&](Status s) { results.push_back(s); });
    ASSERT_TRUE(waitUntil([this] { return identity.getFriendlyName() == "Sim Device" && ui.getCurrentLocale() == "en_US"; }));
    EXPECT_EQ(results, (std::vector<Status>{Status::Ack}));
    EXPECT_EQ(device.lastShutdownAction(), "Factory Reset");

    std::vector<unsigned short> ports;
    std::vector<FirmwareUpdate::Status> statuses;
    firmware.registerCallbacks([&](unsigned short p) { ports.push_back(p); },
                               [&](FirmwareUpdate::Status s) { statuses.push_back(s); });
    const QByteArray image(4096, 'x');
    firmware.requestFirmwareUpdate(static_cast<unsigned int>(image.size()));
    ASSERT_TRUE(waitUntil([&] { return !ports.empty(); }));
    ASSERT_NE(ports[0], 0);
    QTcpSocket upload;
    upload.connectToHost(QHostAddress::LocalHost, ports[0]);
    ASSERT_TRUE(waitUntil([&] { return upload.state() == QAbstractSocket::ConnectedState; }));
    upload.write(image);
    ASSERT_TRUE(waitUntil([&] { return statuses.size() == 2; }));
    EXPECT_EQ(statuses, (std::vector<FirmwareUpdate::Status>{FirmwareUpdate::Status::UpdateInProgress,
                                                              FirmwareUpdate::Status::Complete}));
    EXPECT_EQ(device.firmwareBytesReceived(), 4096u);
}
