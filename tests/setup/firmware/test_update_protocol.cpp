// The update protocol connection and controllers on loopback: one request at a time with a
// single slot behind a ping, the commit's longer reply time, the session controller walking two
// firmware items through the simulated update device to a commit.
#include "FirmwareKeys.h"
#include "Loop.h"
#include "SimUpdateDevice.h"
#include "UpdateProtocolConnection.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <string>
#include <vector>

using testloop::waitUntil;

namespace {

// Exercises the update protocol over real TCP connections on the loopback address, given here as
// four bytes in reading order. Two tests use a scripted peer that records each received line and
// replies as the test decides, which lets them hold a reply back and look at the connection in
// between. The third runs a whole session against the simulated device. The scripted peer works
// through Qt signals on the test's own thread, so its side advances only while the test waits. The
// fixture shortens the protocol's times and installs the upload key constant for each test.
const unsigned char kLoopback[4] = {127, 0, 0, 1};

// The same value goes to the code under test and to the simulator; the signature check at the end
// of the session depends on both having it.
FirmwareKeys::Value constant()
{
    FirmwareKeys::Value v{};
    v.fill(0x42);
    return v;
}

// A scripted peer: records the lines it receives and answers what the test says.
class ScriptPeer : public QObject {
public:
    ScriptPeer()
    {
        // Port 0 lets the system choose a free port, which the tests read back with serverPort().
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, this, [this] {
                // TCP keeps no line boundaries, so the bytes are collected and only complete lines
                // are taken out. If "pi" arrives and then "ng\ndev", "ping" is recorded and "dev"
                // stays in the buffer.
                buffer += socket->readAll();
                int lf;
                while ((lf = buffer.indexOf('\n')) >= 0) {
                    // Splitting at the line feed leaves a possible carriage return at the end, and
                    // trimmed() removes it, so tests can compare with plain text such as "ping".
                    lines.push_back(buffer.left(lf).trimmed().toStdString());
                    buffer.remove(0, lf + 1);
                    if (answer)
                        answer(lines.back());
                }
            });
            // The peer speaks first: the version line goes out as soon as a connection is
            // accepted, after the read handler is in place.
            socket->write("Update Protocol Version: 1.0\r\n");
        });
    }
    void say(const char* line)
    {
        // Before a client has connected there is no socket, and the line is dropped, not kept for
        // later.
        if (socket)
            socket->write(QByteArray(line) + "\r\n");
    }
    int count(const std::string& prefix) const
    {
        int n = 0;
        // rfind with position 0 matches only at the start of the line, and the comparison adds 1
        // or 0. "prepare:" thus counts a prepare request whatever its arguments are.
        for (const auto& l : lines)
            n += l.rfind(prefix, 0) == 0;
        return n;
    }
    QTcpServer server;
    QTcpSocket* socket = nullptr;
    QByteArray buffer;
    std::vector<std::string> lines;
    // May stay empty, in which case lines are recorded and nothing is answered.
    std::function<void(const std::string&)> answer;
};

class Delegate : public IUpdateProtocolControllerDelegate {
public:
    void networkDeviceArrived(UpdateProtocolDeviceInfo&) override { ++arrivals; }
    void networkDeviceRemoved() override { ++removals; }
    void uploadFailed(UploadErrorCodeId e) override { failures.push_back(e); }
    void uploadOk() override { ++uploads; }
    int arrivals = 0, removals = 0, uploads = 0;
    std::vector<UploadErrorCodeId> failures;
};

// Supplies two firmware items that differ in chip, address, size and fill byte, so mixing them up
// changes what the simulator receives.
class Items : public UpdateProtocolSessionController {
public:
    int prepareFirmwareItems(const UpdateProtocolDeviceInfo&, unsigned& count) override
    {
        // Has to agree with the index limit in getFirmwareItem and with the size of the images
        // array.
        count = 2;
        return 0;
    }
    bool getFirmwareItem(unsigned index, uint8_t& chip, uint32_t& address, const unsigned char*& image, uint32_t& size) override
    {
        if (index >= 2)
            return false;
        chip = static_cast<uint8_t>(index);
        address = 0x1000 * index;
        // Hands out a pointer into the vector, with no copy made here, so the images must not be
        // resized or destroyed while the session runs.
        image = images[index].data();
        size = static_cast<uint32_t>(images[index].size());
        return true;
    }
    std::vector<unsigned char> images[2] = {std::vector<unsigned char>(5000, 0x11), std::vector<unsigned char>(3000, 0x22)};
};

class UpdateProtocol : public testing::Test {
protected:
    void SetUp() override
    {
        testloop::app();
        // The divisor is a static setting that affects every connection, so TearDown puts it back
        // to 1. With 10, a wait of 1000 ms takes 100 ms.
        UpdateProtocolNetworkConnection::setTimeDivisorForTesting(10);
        FirmwareKeys::setUploadKeyConstant(constant());
    }
    void TearDown() override
    {
        UpdateProtocolNetworkConnection::setTimeDivisorForTesting(1);
        FirmwareKeys::clear();
    }
};

// The reply that makes the controller report the device as ready. Its challenge has 40 hex digits,
// which is 20 bytes.
const char* kInfoLine =
    "ok: protocolVersion=1 productIdType=\"USB\" productId=3A7C12AB uniqueId=\"u\" challenge=00112233445566778899AABBCCDDEEFF01234567";

} // namespace

TEST_F(UpdateProtocol, RequestBehindAPingIsQueuedOnceAndSentAfterItsReply)
{
    ScriptPeer peer;
    // Captured by reference, so the test can change the peer's behaviour while the connection is
    // open.
    bool holdPing = true;
    peer.answer = [&](const std::string& line) {
        if (line == "deviceInfo")
            peer.say(kInfoLine);
        else if (line == "ping" && !holdPing)
            peer.say("ok");
    };
    Delegate delegate;
    UpdateProtocolController controller(&delegate);
    controller.connection().setPort(peer.server.serverPort());
    ASSERT_TRUE(controller.connectDevice(kLoopback));
    ASSERT_TRUE(waitUntil([&] { return controller.isDeviceReady(); }));
    // Idle 400 ms, then a ping that the peer holds.
    ASSERT_TRUE(waitUntil([&] { return peer.count("ping") == 1; }));
    auto& link = controller.connection();
    EXPECT_EQ(link.awaited(), kReqPing);
    const std::vector<unsigned char> image(100, 7);
    // Returns true although the ping is still unanswered: the request is accepted into the slot,
    // and the count below shows that nothing has been sent yet.
    EXPECT_TRUE(controller.uploadStart(image.data(), 100, 0, 0));
    EXPECT_FALSE(link.commitDownload()); // the single slot is taken
    EXPECT_EQ(peer.count("prepare:"), 0);
    // Cleared before the reply so that later pings are answered by the script; the one held back
    // gets its answer from the explicit call.
    holdPing = false;
    peer.say("ok");
    ASSERT_TRUE(waitUntil([&] { return peer.count("prepare:") == 1; }));
    // Compares only the start of the line, since the signature's value follows. The peer has not
    // answered the prepare yet, so it is still the last line received.
    EXPECT_EQ(peer.lines.back().rfind("prepare: chipId=0 address=0 size=100 signature=", 0), 0u);
    // The commit that was refused must not turn up later.
    EXPECT_EQ(peer.count("commit"), 0);
    // The device refuses: the upload fails with its mapped code and the device stays ready.
    peer.say("error: rejected");
    ASSERT_TRUE(waitUntil([&] { return !delegate.failures.empty(); }));
    EXPECT_EQ(delegate.failures, std::vector<UploadErrorCodeId>{kUploadRejected});
    EXPECT_TRUE(controller.isDeviceReady());
}

TEST_F(UpdateProtocol, CommitWaitsLongerAndTheNextRequestIsBackToTheShortTime)
{
    ScriptPeer peer;
    peer.answer = [&](const std::string& line) {
        if (line == "deviceInfo")
            peer.say(kInfoLine);
        else if (line == "ping")
            peer.say("ok");
    };
    Delegate delegate;
    UpdateProtocolController controller(&delegate);
    controller.connection().setPort(peer.server.serverPort());
    ASSERT_TRUE(controller.connectDevice(kLoopback));
    ASSERT_TRUE(waitUntil([&] { return controller.isDeviceReady(); }));
    auto& link = controller.connection();
    // A commit made while another request is outstanding would be queued and the timer would still
    // belong to that request, so the test waits for the idle state first.
    ASSERT_TRUE(waitUntil([&] { return link.connectionState() == UpdateProtocolNetworkConnection::Idle; }));
    ASSERT_TRUE(link.commitDownload());
    EXPECT_EQ(link.timerInterval(), UpdateProtocolNetworkConnection::kCommitTimeoutMs / 10);
    // The script answers only deviceInfo and ping, so the commit stays open until this line and
    // its timer can be read before.
    peer.say("ok");
    // The next request is the ping sent after the idle time, and its timer must not have kept the
    // commit's longer value.
    ASSERT_TRUE(waitUntil([&] { return link.awaited() == kReqPing; }));
    EXPECT_EQ(link.timerInterval(), UpdateProtocolNetworkConnection::kResponseTimeoutMs / 10);
}

TEST_F(UpdateProtocol, SessionWalksTwoItemsToACommit)
{
    UpdateSim::SimUpdateDevice sim;
    sim.setUploadKeyConstant(constant());
    sim.setRebootMs(200);
    ASSERT_TRUE(sim.start(0));
    Items session;
    std::vector<int> progress;
    std::vector<bool> results;
    QObject::connect(&session, &UpdateProtocolSessionController::firmwareProgress, [&](int p) { progress.push_back(p); });
    QObject::connect(&session, &UpdateProtocolSessionController::firmwareUpdated, [&](bool ok) { results.push_back(ok); });
    // A static setting as well, made before startUpdate and changed again once the session has
    // reported its result.
    UpdateProtocolSessionController::setConnectTimeoutMsForTesting(3000);
    // The controller is made by startUpdate: point it at the simulator before it connects.
    ASSERT_TRUE(session.startUpdate(kLoopback));
    // The simulator's port is known only after it has started, and the controller exists only
    // after startUpdate, so the port is set in between and connectDevice is called again to use
    // it.
    session.controller()->connection().setPort(sim.port());
    session.controller()->connectDevice(kLoopback);
    ASSERT_TRUE(waitUntil([&] { return !results.empty(); }, 10000));
    UpdateProtocolSessionController::setConnectTimeoutMsForTesting(2000);
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(session.result(), 0);
    // Each item has its own prepare, but both are covered by a single commit at the end.
    EXPECT_EQ(sim.prepares(), 2);
    EXPECT_EQ(sim.commits(), 1);
    EXPECT_TRUE(sim.signatureOk());
    // The simulator reports the item received last, so this is the second image: 3000 bytes of
    // 0x22.
    EXPECT_EQ(sim.receivedImage(), QByteArray(3000, 0x22));
    // Must stop the test when the list is empty, because back() on an empty vector is undefined.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    // Progress covers both items together: it may repeat a value but must not drop when the second
    // item begins.
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i], progress[i - 1]);
}
