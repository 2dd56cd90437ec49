// The block-protocol connected device against the simulated setup device on loopback: reaching
// Connected from a record or a resolution, losing the unit, resolution retries, the firmware
// answers from VERSION and the refusals of construction.
#include "BlockProtocolDevice.h"
#include "DeviceFakes.h"
#include "Loop.h"
#include "SimSetupDevice.h"
#include "SimUSBDevice.h"
#include "USBTunnelTCPSocket.h"
#include "UsbPotentialDevice.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <string>
#include <vector>

using testloop::waitUntil;

namespace {

// Minimal concrete device: it takes the base constructors unchanged, builds no product pages and
// describes VERSION as its one block, which is enough for the connection and firmware checks
// below.
class TestBlockDevice : public BlockProtocolDevice {
public:
    using BlockProtocolDevice::BlockProtocolDevice;
    void buildProductPages(KavoProductCard*) override {}
    std::vector<BlockProtocol::BlockDescription> getBlockDescriptions() override
    {
        return {versionBlockHandler().getBlockDescription()};
    }
};

// Records resolution requests instead of asking a host; the test answers them.
class ScriptedManager : public BonjourConnectionManager {
public:
    ScriptedManager()
        : BonjourConnectionManager(
              nullptr, testProducts(),
              [](KavoVisibleDevice*, std::shared_ptr<BonjourPotentialDevice> const&) { return std::shared_ptr<ConnectedDevice>(); },
              [](std::shared_ptr<BonjourConnectionManager> const&, std::shared_ptr<BonjourPotentialDevice> const&) {
                  return QSharedPointer<DeviceFirmwareUpdater>();
              },
              [](std::shared_ptr<BonjourConnectionManager> const& m, BonjourInfo const& info) {
                  return std::make_shared<BonjourPotentialDevice>(m, info);
              })
    {
    }
    void resolveBonjourDevice(BonjourInfo const& info) override
    {
        // The clock starts with the first request, which is stored as 0; later entries are
        // milliseconds since then. The entry is added before onRequest runs, so a handler already
        // sees its own request counted.
        requests.push_back(clock.isValid() ? clock.elapsed() : (clock.start(), 0));
        // Runs inside the device's own call, so a handler can answer before that call returns.
        // With no handler set, the request stays unanswered.
        if (onRequest)
            onRequest(info);
    }
    std::vector<qint64> requests;
    QElapsedTimer clock;
    std::function<void(BonjourInfo const&)> onRequest;
};

BonjourInfo record(std::string host, uint16_t port, std::string productId = "12ab")
{
    BonjourInfo info;
    info.name = "Studio A";
    info.type = "_ixor._tcp";
    info.domain = "local.";
    info.interfaceIndex = 1;
    info.text = {{"product id", productId}, {"unique id", "5153494d0001"}};
    info.hostName = std::move(host);
    info.port = port;
    return info;
}

// The hardware revision is hex text without a prefix, so "1a3" is read as 0x01a3. The product ID
// is the same for every caller, whatever product id the record carries.
BlockProtocol::Block versionBlock(const std::string& hardware, const std::string& software)
{
    BlockProtocol::Block block("VERSION");
    block.addKeyValue("Product ID", "12AB");
    block.addKeyValue("Hardware Version", hardware);
    block.addKeyValue("Software Version", software);
    block.addKeyValue("Software Release", "2.1");
    return block;
}

class BlockDevice : public testing::Test {
protected:
    void SetUp() override
    {
        testloop::app();
        // At 20 ms, the 14 waits between 15 attempts take roughly 280 ms. The value is static and
        // outlives the fixture, so TearDown has to put the default back for later tests.
        BlockProtocolDevice::setResolveRetryMsForTesting(20);
        manager = std::make_shared<ScriptedManager>();
    }
    void TearDown() override { BlockProtocolDevice::setResolveRetryMsForTesting(BlockProtocolDevice::kResolveRetryMs); }

    // The block is set before the simulator listens, so it is in place for the first client. An
    // ASSERT failing here only leaves this helper, not the calling test.
    void startDevice(const BlockProtocol::Block& version = versionBlock("0100", "abc123"))
    {
        sim.setStateBlock(version);
        ASSERT_TRUE(sim.start(0));
    }

    // The device starts work in its constructor, before these signals are connected, so states
    // holds only changes made after construction. The potential device is assigned first because a
    // request handler may use it while the device is still being constructed.
    void makeDevice(BonjourInfo const& info)
    {
        potential = std::make_shared<BonjourPotentialDevice>(manager, info);
        device = std::make_shared<TestBlockDevice>(nullptr, potential);
        QObject::connect(device.get(), &ConnectedDevice::connectionStateChanged,
                         [this](ConnectionState s) { states.push_back(s); });
        QObject::connect(device.get(), &ConnectedDevice::disconnected, [this] { ++disconnects; });
    }

    // Counts how often a state was announced rather than what the state is now, which is how the
    // tests catch a repeated Interrupted.
    int count(ConnectionState s) const { return static_cast<int>(std::count(states.begin(), states.end(), s)); }

    SetupSim::SimSetupDevice sim{"2.1"};
    std::shared_ptr<ScriptedManager> manager;
    std::shared_ptr<BonjourPotentialDevice> potential;
    std::shared_ptr<TestBlockDevice> device;
    std::vector<ConnectionState> states;
    int disconnects = 0;
};

} // namespace

TEST_F(BlockDevice, RecordWithAddressConnectsWithoutResolvingAndGoesOnceWhenTheUnitLeaves)
{
    startDevice(versionBlock("1a3", "ABC123"));
    makeDevice(record("127.0.0.1", sim.port()));
    // Connecting needs the event loop, which has not run since construction, so Connected cannot
    // have been reached yet.
    EXPECT_EQ(device->getConnectionState(), ConnectionState::Connecting);
    ASSERT_TRUE(waitUntil([this] { return device->getConnectionState() == ConnectionState::Connected; }));
    EXPECT_TRUE(manager->requests.empty());
    // The address comes straight from the record's host text, as no resolution was requested.
    EXPECT_EQ(device->getResolvedAddress(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(device->getConnectionInfo(), QStringLiteral("Block Protocol, 127.0.0.1:%1").arg(sim.port()));
    EXPECT_EQ(device->getCurrentHardwareRevision(), 0x01a3);
    EXPECT_EQ(device->getCurrentBuildIdentifierString(), QStringLiteral("ABC123"));
    EXPECT_EQ(device->getCurrentReleaseVersionString(), QStringLiteral("2.1"));
    EXPECT_TRUE(device->isCompatibleHardware());
    EXPECT_FALSE(device->getFirmwareUpdateAvailable()); // model build "abc123", letter case aside

    sim.stop();
    ASSERT_TRUE(waitUntil([this] { return disconnects == 1; }));
    // waitUntil returns at the first disconnect. The extra loop time lets a second signal arrive,
    // so that the count below means something.
    testloop::settle(50);
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(count(ConnectionState::Interrupted), 1);
    EXPECT_EQ(device->getConnectionState(), ConnectionState::Interrupted);
}

TEST_F(BlockDevice, FirmwareAnswersFromVersion)
{
    // One row: the two VERSION values and the record's product id go in, and the parsed revision
    // and both answers come out.
    struct Case {
        const char* hardware;
        const char* software;
        const char* productId; // 12ab allows up to 0x2ff, 0042 up to 0x1ff
        uint16_t revision;
        bool compatible;
        bool update;
    };
    // An update is offered only when the hardware is compatible and the build differs from the
    // model's "abc123". Row four: 0x0210 is above 0x01ff, so product 0042 is incompatible and gets
    // no update although "abc124" differs. The last two rows fall back to revision 0x0100, which
    // is within the range of 12ab, yet stay incompatible: the fallback is for display and does not
    // count as a reading.
    const Case cases[] = {
        {"1a3", "abc123", "12ab", 0x01a3, true, false},
        {"1a3", "abc124", "12ab", 0x01a3, true, true},
        {"1a3", "abc124", "0042", 0x01a3, true, true},
        {"0210", "abc124", "0042", 0x0210, false, false},
        {"02ff", "DEF456", "0042", 0x02ff, false, false},
        {"0300", "abc124", "12ab", 0x0300, false, false},
        {"zz", "abc124", "12ab", 0x0100, false, false},   // unreadable: never compatible
        {"12345", "abc124", "12ab", 0x0100, false, false}, // past 16 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.hardware) + " " + c.software + " " + c.productId);
        SetupSim::SimSetupDevice unit{"2.1"};
        unit.setStateBlock(versionBlock(c.hardware, c.software));
        ASSERT_TRUE(unit.start(0));
        // The record's product id picks the hardware limit. VERSION says 12AB in each row, and
        // 0x0210 would pass under that product's limit, so the 0042 rows show which of the two
        // counts.
        auto p = std::make_shared<BonjourPotentialDevice>(manager, record("127.0.0.1", unit.port(), c.productId));
        TestBlockDevice d(nullptr, p);
        ASSERT_TRUE(waitUntil([&d] { return d.getConnectionState() == ConnectionState::Connected; }));
        EXPECT_EQ(d.getCurrentHardwareRevision(), c.revision);
        EXPECT_EQ(d.isCompatibleHardware(), c.compatible);
        EXPECT_EQ(d.getFirmwareUpdateAvailable(), c.update);
    }
}

TEST_F(BlockDevice, BeforeVersionNothingIsKnown)
{
    // No handler is set, so the request made during construction gets no answer and the device
    // never receives a VERSION block.
    makeDevice(record("unit.local.", 9977));
    EXPECT_EQ(manager->requests.size(), 1u);
    // Zero means no VERSION yet, as opposed to the 0x0100 reported for a revision that could not
    // be read.
    EXPECT_EQ(device->getCurrentHardwareRevision(), 0);
    EXPECT_EQ(device->getCurrentBuildIdentifierString(), QStringLiteral("0000"));
    EXPECT_EQ(device->getCurrentReleaseVersionString(), QStringLiteral("0.0"));
    EXPECT_FALSE(device->isCompatibleHardware());
    EXPECT_FALSE(device->getFirmwareUpdateAvailable());
}

TEST_F(BlockDevice, ResolutionIsUsedOnceAndNamesThePortInUse)
{
    startDevice();
    makeDevice(record("unit.local.", 9977));
    ASSERT_EQ(manager->requests.size(), 1u);
    // Both results are delivered before the event loop runs, so the second arrives while the first
    // connection is still being made. It must not open another.
    emit potential->resolved({{"127.0.0.1", sim.port()}});
    emit potential->resolved({{"127.0.0.1", sim.port()}});
    ASSERT_TRUE(waitUntil([this] { return device->getConnectionState() == ConnectionState::Connected; }));
    testloop::settle(50);
    EXPECT_EQ(sim.connectionCount(), 1u);
    // The record said 9977, but the text must show the port from the resolution, which is the one
    // connected to.
    EXPECT_EQ(device->getConnectionInfo(), QStringLiteral("Block Protocol, 127.0.0.1:%1").arg(sim.port()));
}

TEST_F(BlockDevice, FailedResolutionsAreRetriedFifteenTimesInAllThenInterrupted)
{
    // Each request fails on the spot, the first one while the device constructor is still running.
    // Only potential may be used here, since device is not assigned yet at that point.
    manager->onRequest = [this](BonjourInfo const& info) {
        potential->updateBonjourResolution(info, false, std::string(), std::string(), 0);
    };
    makeDevice(record("unit.local.", 9977));
    ASSERT_TRUE(waitUntil([this] { return device->getConnectionState() == ConnectionState::Interrupted; }));
    // Covers about five retry intervals, enough for a sixteenth request to show up if the device
    // did not stop.
    testloop::settle(100);
    // The first request counts too: 1 plus 14 retries.
    ASSERT_EQ(manager->requests.size(), 15u);
    for (size_t i = 1; i < manager->requests.size(); ++i)
        EXPECT_GE(manager->requests[i] - manager->requests[i - 1], 10) << i; // coarse timers fire early
    EXPECT_EQ(count(ConnectionState::Interrupted), 1);
    // The device was never connected, so giving up changes the state without a disconnected
    // signal.
    EXPECT_EQ(disconnects, 0);
}

TEST_F(BlockDevice, EmptyResolutionIsRetriedAndALaterResultIsUsed)
{
    startDevice();
    int answered = 0;
    manager->onRequest = [&](BonjourInfo const&) {
        // Counted before the timer lambda copies the value, so each answer keeps its own number: 1
        // and 2 give an empty list, 3 gives the address.
        ++answered;
        // Answered from the loop, as a host would.
        QTimer::singleShot(0, potential.get(), [this, answered] {
            if (answered < 3)
                emit potential->resolved({});
            else
                emit potential->resolved({{"127.0.0.1", sim.port()}});
        });
    };
    makeDevice(record("unit.local.", 9977));
    ASSERT_TRUE(waitUntil([this] { return device->getConnectionState() == ConnectionState::Connected; }));
    // Exactly three: an empty result leads to another request, and a usable one ends them.
    EXPECT_EQ(answered, 3);
}

TEST_F(BlockDevice, RefusedConnectionEndsInterrupted)
{
    startDevice();
    // Starting and stopping the simulator yields a port that was just free and now has no
    // listener, so the connection is refused.
    const uint16_t port = sim.port();
    sim.stop();
    makeDevice(record("127.0.0.1", port));
    ASSERT_TRUE(waitUntil([this] { return device->getConnectionState() == ConnectionState::Interrupted; }));
    EXPECT_EQ(count(ConnectionState::Interrupted), 1);
}

TEST_F(BlockDevice, CloseStopsTheClient)
{
    startDevice();
    makeDevice(record("127.0.0.1", sim.port()));
    ASSERT_TRUE(waitUntil([this] { return device->getConnectionState() == ConnectionState::Connected; }));
    device->close();
    ASSERT_TRUE(waitUntil([this] { return disconnects == 1; }));
    // A close from this side ends in the same state as losing the unit.
    EXPECT_EQ(device->getConnectionState(), ConnectionState::Interrupted);
    // The client object still exists after close; it has only stopped running.
    EXPECT_FALSE(device->getBlockProtocolClient()->isRunning());
}

TEST_F(BlockDevice, ConstructionRefusals)
{
    auto unknownProduct = std::make_shared<BonjourPotentialDevice>(manager, record("127.0.0.1", 9977, "7777"));
    // Caught by hand instead of with EXPECT_THROW, because both refusals are runtime_error and
    // only the text tells them apart.
    try {
        TestBlockDevice d(nullptr, unknownProduct);
        FAIL() << "constructed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "PotentialDevice has no ModelInfo");
    }
    // Reporting ConnectionType::USB is not enough: this fake is refused, while a
    // UsbPotentialDevice is accepted by the tests below.
    auto other = std::make_shared<FakePotential>(manager, QStringLiteral("x"), ConnectionType::USB);
    try {
        TestBlockDevice d(nullptr, other);
        FAIL() << "constructed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Device not supported");
    }
}

// ---- over the USB tunnel ------------------------------------------------------------------

namespace {

// Same checks with a simulated USB device between the two ends: the device asks for port 9977 on
// the unit, and the simulator forwards that to the setup device's loopback port. usb is declared
// before potential and device, so it is destroyed after them and the handle they use stays valid.
class UsbBlockDevice : public testing::Test {
protected:
    void SetUp() override
    {
        testloop::app();
        sim.setStateBlock(versionBlock("0201", "abc123"));
        // Must come before the USB device is created, since the port passed to it is known only
        // once the simulator listens.
        ASSERT_TRUE(sim.start(0));
        usb = std::make_unique<sim::SimUSBDevice>(0x12ab, nullptr, sim.port());
        manager = std::make_shared<FakeManager>(QStringLiteral("USB"), nullptr);
    }

    void makeDevice(Vyn::USB::IUSBDevice* handle)
    {
        potential = std::make_shared<UsbPotentialDevice>(manager, handle);
        device = std::make_shared<TestBlockDevice>(nullptr, potential);
        QObject::connect(device.get(), &ConnectedDevice::connectionStateChanged,
                         [this](ConnectionState s) { states.push_back(s); });
        QObject::connect(device.get(), &ConnectedDevice::disconnected, [this] { ++disconnects; });
    }

    int count(ConnectionState s) const { return static_cast<int>(std::count(states.begin(), states.end(), s)); }

    SetupSim::SimSetupDevice sim{"2.1"};
    std::unique_ptr<sim::SimUSBDevice> usb;
    std::shared_ptr<FakeManager> manager;
    std::shared_ptr<UsbPotentialDevice> potential;
    std::shared_ptr<TestBlockDevice> device;
    std::vector<ConnectionState> states;
    int disconnects = 0;
};

} // namespace

TEST_F(UsbBlockDevice, ConnectsThroughTheTunnelAndGoesOnceWhenTheCableIsPulled)
{
    makeDevice(usb->device());
    EXPECT_EQ(potential->getProductId(), 0x12ab);
    ASSERT_TRUE(waitUntil([this] { return device->getConnectionState() == ConnectionState::Connected; }));
    // Shows the port on the unit's side of the tunnel, not the loopback port behind it.
    EXPECT_EQ(device->getConnectionInfo(), QStringLiteral("Block Protocol, USB:9977"));
    EXPECT_EQ(device->getCurrentHardwareRevision(), 0x0201);
    EXPECT_TRUE(device->isCompatibleHardware());
    EXPECT_FALSE(device->getFirmwareUpdateAvailable());

    usb->device()->pullCable();
    ASSERT_TRUE(waitUntil([this] { return disconnects == 1; }, 15000));
    testloop::settle(100);
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(count(ConnectionState::Interrupted), 1);
}

TEST_F(UsbBlockDevice, GoesOnceWhenTheUnitClosesTheConnection)
{
    makeDevice(usb->device());
    ASSERT_TRUE(waitUntil([this] { return device->getConnectionState() == ConnectionState::Connected; }));
    // The cable stays in and only the TCP connection behind the tunnel closes, which must end the
    // device just as a pulled cable does.
    sim.stop();
    ASSERT_TRUE(waitUntil([this] { return disconnects == 1; }, 15000));
    testloop::settle(100);
    EXPECT_EQ(count(ConnectionState::Interrupted), 1);
}

TEST_F(UsbBlockDevice, DeviceWithoutTunnelStaysIdle)
{
    auto* plain = Vyn::Loopback::FakeDevice::Create(0x12ab, false, nullptr);
    makeDevice(plain);
    // Construction succeeds without a tunnel, and the device stays Idle instead of throwing or
    // reporting Interrupted.
    EXPECT_EQ(device->getConnectionState(), ConnectionState::Idle);
    // Both were built on the raw handle, so they go before the test releases it.
    device.reset();
    potential.reset();
    plain->Release();
}

TEST_F(UsbBlockDevice, SocketsShareOneTunnelAndDrawIdsSkippingZero)
{
    // Sets up the wrap of the 16-bit counter: the next id is 65535, then 0 is skipped and 1
    // follows.
    USBTunnelTCPSocket::setLastConnectionIdForTesting(65534);
    USBTunnelTCPSocket a;
    USBTunnelTCPSocket b;
    char byte = 0;
    EXPECT_EQ(a.read(&byte, 1), -1); // closed
    ASSERT_TRUE(a.connectToHost(USBTunnel::Create(usb->device()), 9977, QIODevice::ReadWrite));
    // A socket already in use refuses a second connect and draws no id for it; otherwise b would
    // get 2 instead of 1.
    EXPECT_FALSE(a.connectToHost(USBTunnel::Create(usb->device()), 9977, QIODevice::ReadWrite));
    ASSERT_TRUE(b.connectToHost(USBTunnel::Create(usb->device()), 9977, QIODevice::ReadWrite));
    EXPECT_EQ(a.connectionId(), 65535);
    EXPECT_EQ(b.connectionId(), 1);
    ASSERT_TRUE(waitUntil([&] { return a.socketState() == USBTunnelTCPSocket::Connected && b.socketState() == USBTunnelTCPSocket::Connected; }));
    // Create was called three times for this device, yet only one tunnel was opened.
    EXPECT_EQ(usb->device()->tunnelsOpened(), 1);
    // Both get the device's preamble on their own stream.
    ASSERT_TRUE(waitUntil([&] { return a.bytesAvailable() > 0 && b.bytesAvailable() > 0; }));
    // Reads split at any size.
    char one[1];
    EXPECT_EQ(a.read(one, 1), 1);
    // A read of zero bytes on an open socket gives 0, unlike the -1 from the closed socket above.
    EXPECT_EQ(a.read(one, 0), 0);

    int disconnectedA = 0;
    QObject::connect(&a, &USBTunnelTCPSocket::disconnected, [&] { ++disconnectedA; });
    a.close();
    // Checked without running the loop: close emits the signal before it returns.
    EXPECT_EQ(disconnectedA, 1);
    // Zero is skipped when ids are drawn, so it can stand for no connection.
    EXPECT_EQ(a.connectionId(), 0);
    // Closing one socket must leave the shared tunnel up for the other.
    EXPECT_EQ(b.socketState(), USBTunnelTCPSocket::Connected);
    b.close();
}

TEST_F(UsbBlockDevice, SocketOnDeviceWithoutTunnelStaysClosed)
{
    auto* plain = Vyn::Loopback::FakeDevice::Create(0x12ab, false, nullptr);
    {
        USBTunnelTCPSocket socket;
        try {
            socket.connectToHost(USBTunnel::Create(plain), 9977, QIODevice::ReadWrite);
            // ADD_FAILURE lets the test go on, whereas FAIL would return here and skip the Release
            // at the end.
            ADD_FAILURE() << "opened";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Device does not have the pipe interface.");
        }
        EXPECT_FALSE(socket.isOpen());
    }
    plain->Release();
}

TEST_F(UsbBlockDevice, ReaderPausesWhileTheOwnerDoesNotReadAndLosesNothing)
{
    // A unit that sends 6 MiB at once on its port.
    constexpr int kTotal = 6 * 1024 * 1024;
    QTcpServer flood;
    ASSERT_TRUE(flood.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&flood, &QTcpServer::newConnection, [&] {
        QTcpSocket* peer = flood.nextPendingConnection();
        QByteArray bytes(kTotal, '\0');
        // The pattern repeats every 256 bytes, so a gap or swap that is not a multiple of 256
        // shows up as a mismatch. Lost bytes of any number also show in the total.
        for (int i = 0; i < kTotal; ++i)
            bytes[i] = static_cast<char>(i * 7);
        peer->write(bytes);
    });
    sim::SimUSBDevice floodUsb(0x12ab, nullptr, static_cast<uint16_t>(flood.serverPort()));
    USBTunnelTCPSocket socket;
    ASSERT_TRUE(socket.connectToHost(USBTunnel::Create(floodUsb.device()), 9977, QIODevice::ReadWrite));
    // Nothing is read from the socket yet, so the unread data has to grow past the limit before
    // the pause can be tested.
    ASSERT_TRUE(waitUntil([&] { return socket.bytesAvailable() > qint64(USBTunnel::kMaxUnreadBytes); }, 60000));
    testloop::settle(300);
    // The limit is not exact: the reader may overshoot it by up to two reads before it pauses.
    EXPECT_LE(socket.bytesAvailable(), qint64(USBTunnel::kMaxUnreadBytes + 2 * USBTunnel::kReadSize));

    QByteArray got;
    // Each poll also takes up to 100000 bytes, which makes room again. If the reader did not
    // resume after its pause, the total would not be reached and the wait would time out.
    ASSERT_TRUE(waitUntil([&] {
        got += socket.read(100000);
        return got.size() >= kTotal;
    }, 60000));
    // The wait accepts kTotal or more, so this is what catches duplicated bytes.
    ASSERT_EQ(got.size(), kTotal);
    bool same = true;
    for (int i = 0; i < kTotal && same; ++i)
        same = got[i] == static_cast<char>(i * 7);
    EXPECT_TRUE(same);
    socket.close();
}

TEST_F(UsbBlockDevice, PortRefusedByTheUnitEndsInterrupted)
{
    // Port 0 gives the simulator nothing to forward to, so the unit turns down the connection to
    // 9977.
    sim::SimUSBDevice refusing(0x12ab, nullptr, 0);
    makeDevice(refusing.device());
    ASSERT_TRUE(waitUntil([this] { return device->getConnectionState() == ConnectionState::Interrupted; }, 15000));
    testloop::settle(50);
    EXPECT_EQ(count(ConnectionState::Interrupted), 1);
    EXPECT_EQ(count(ConnectionState::Connected), 0);
    // refusing is local to the test and would be destroyed before the fixture's members, so the
    // objects using its handle are dropped first.
    device.reset();
    potential.reset();
}
