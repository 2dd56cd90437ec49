// The block-protocol client against the simulated setup device on loopback (and against an
// in-memory device where the byte order of one read matters): answers, refusals, time-outs,
// pings, stopping, refusals of start and broken peers.
#include "BlockProtocolClient.h"
#include "Loop.h"
#include "SimSetupDevice.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

#include <memory>
#include <string>
#include <vector>

using BlockProtocol::Block;
using BlockProtocol::BlockDescription;
using testloop::waitUntil;
using Status = AbstractBlockProtocolClient::SendStatus;

namespace {

// Collects warnings of the Qt message log while alive.
class WarningLog {
public:
    // s_lines is set before the handler is installed, so the first message already has somewhere
    // to go. The handler found here is kept for the destructor. Because s_lines is shared by the
    // class, only one log may be alive at a time.
    WarningLog() { s_lines = &m_lines; m_previous = qInstallMessageHandler(&WarningLog::handler); }
    // The earlier handler is put back before s_lines is cleared, the reverse of the constructor.
    ~WarningLog() { qInstallMessageHandler(m_previous); s_lines = nullptr; }
    bool contains(const std::string& text) const
    {
        for (const auto& line : m_lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    // Static because Qt takes a plain function pointer, which is why the lines are reached through
    // s_lines. Messages are not passed on to the previous handler, so while a log is alive other
    // message types vanish and warnings are only stored.
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (s_lines && type == QtWarningMsg)
            s_lines->push_back(message.toStdString());
    }
    static std::vector<std::string>* s_lines;
    std::vector<std::string> m_lines;
    QtMessageHandler m_previous;
};
std::vector<std::string>* WarningLog::s_lines = nullptr;

// Gives each test its own simulated device and its own client. SetUp only starts the device and
// records signals: events keeps started, stopped and preamble in the order they came, sent keeps
// the status of each block reported by blockSent. Connecting is left to startClient(), so a test
// can set faults or bring its own socket first.
class ClientAgainstDevice : public testing::Test {
protected:
    void SetUp() override
    {
        testloop::app();
        // Port 0 lets the system pick a free port, so tests do not collide; the clients ask
        // device.port() for the real one.
        ASSERT_TRUE(device.start(0));
        QObject::connect(&client, &BlockProtocolClient::started, [this] { events.push_back("started"); });
        QObject::connect(&client, &BlockProtocolClient::stopped, [this] { events.push_back("stopped"); });
        QObject::connect(&client, &BlockProtocolClient::receivedPreamble, [this] { events.push_back("preamble"); });
        QObject::connect(&client, &BlockProtocolClient::blockSent, [this](Status s) { sent.push_back(s); });
    }

    void startClient(std::vector<BlockDescription> descriptions = {})
    {
        auto socket = testloop::connectToDevice(device.port());
        ASSERT_TRUE(socket);
        client.start(std::move(socket), std::move(descriptions));
        ASSERT_TRUE(client.isRunning());
        // Returns once the prelude is through, so what a test sends afterwards is not mixed with
        // it. On a second call within one test the count is already 1 and this passes at once, so
        // such a test has to wait for a count of 2 itself.
        ASSERT_TRUE(waitUntil([this] { return count("preamble") == 1; }));
    }

    int count(const std::string& event) const { return static_cast<int>(std::count(events.begin(), events.end(), event)); }

    // Counts the blocks of that name the device has read, as recorded in its transcript. This
    // shows what really went over the wire, whatever the client reported.
    int receivedByDevice(const std::string& name) const
    {
        int n = 0;
        for (const auto& entry : device.transcript())
            if (entry.direction == SetupSim::TranscriptEntry::Received && entry.block.name() == name)
                ++n;
        return n;
    }

    Block identityChange(const std::string& label)
    {
        Block block("IDENTITY");
        block.addKeyValue("Label", label);
        return block;
    }

    SetupSim::SimSetupDevice device{"1.0"};
    BlockProtocolClient client;
    std::vector<std::string> events;
    std::vector<Status> sent;
};

} // namespace

TEST_F(ClientAgainstDevice, StartsReadsThePreambleAndGetsEveryBlockAnswered)
{
    std::vector<std::string> seen;
    std::vector<BlockDescription> descriptions;
    // The last function claims blocks by name and the middle one handles them, returning no blocks
    // in reply. Only VERSION is claimed, so seen ends up with that one name although the prelude
    // may hold more.
    descriptions.emplace_back(Block::KeyValue,
                              [&seen](Block& b, const BlockProtocol::Captures&, const BlockProtocol::ClientInfo&) {
                                  seen.push_back(b.name());
                                  return std::vector<Block>();
                              },
                              [](const std::string& name, BlockProtocol::Captures*) { return name == "VERSION"; });
    startClient(std::move(descriptions));
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], "started");
    // startClient() has waited for the end of the prelude, so VERSION must have been handled by
    // now, and once only.
    EXPECT_EQ(seen, std::vector<std::string>{"VERSION"});

    std::vector<Status> results;
    EXPECT_TRUE(client.sendBlockReportingResult(Block("PING"), [&results](Status s) { results.push_back(s); }));
    // The second waits for the first answer: queued, not written.
    EXPECT_TRUE(client.sendBlockReportingResult(Block("NO SUCH BLOCK"), [&results](Status s) { results.push_back(s); }));
    // The PING in flight is not part of the pending count; only the unknown block behind it is.
    EXPECT_EQ(client.pendingBlockCount(), 1u);
    ASSERT_TRUE(waitUntil([&results] { return results.size() == 2; }));
    EXPECT_EQ(results, (std::vector<Status>{Status::Ack, Status::Nak}));
    // The signal and the callbacks of the individual blocks must tell the same story in the same
    // order.
    EXPECT_EQ(sent, (std::vector<Status>{Status::Ack, Status::Nak}));
    EXPECT_EQ(client.pendingBlockCount(), 0u);
    EXPECT_TRUE(client.isRunning());
    EXPECT_EQ(count("stopped"), 0);
}

TEST_F(ClientAgainstDevice, DataSentBeforeStartIsDecodedDuringStart)
{
    auto socket = testloop::connectToDevice(device.port());
    ASSERT_TRUE(socket);
    // Waits until the whole prelude sits in the socket's buffer. peek() leaves it there, so the
    // client still finds every byte.
    ASSERT_TRUE(waitUntil([&socket] { return socket->bytesAvailable() > 0 && socket->peek(4096).contains("END PRELUDE"); }));
    client.start(std::move(socket), {});
    // There is no wait between start() and this check. No further readyRead may come for bytes
    // that arrived earlier, so start() has to read them itself and emit both signals before it
    // returns.
    EXPECT_EQ(events, (std::vector<std::string>{"started", "preamble"}));
}

TEST_F(ClientAgainstDevice, ANakIsReportedAndTheNextBlockStillGoesOut)
{
    startClient();
    device.faults().nakEverything = true;
    std::vector<Status> results;
    client.sendBlockReportingResult(identityChange("One"), [&results](Status s) { results.push_back(s); });
    client.sendBlockReportingResult(Block("PING"), [&results](Status s) { results.push_back(s); });
    ASSERT_TRUE(waitUntil([&results] { return results.size() == 2; }));
    // Both refusals arrive, which shows that a Nak releases the queue just as an Ack does.
    EXPECT_EQ(results, (std::vector<Status>{Status::Nak, Status::Nak}));
    EXPECT_EQ(receivedByDevice("IDENTITY"), 1); // the refused block is not sent again
    EXPECT_EQ(receivedByDevice("PING"), 1);
    EXPECT_TRUE(client.isRunning());
}

TEST_F(ClientAgainstDevice, AMissingAnswerTimesOutOnceStopsAndFailsWhatWasQueued)
{
    startClient();
    // Answers are given 300 ms, and the ping interval is raised to a minute so that no automatic
    // PING joins the two blocks under test.
    client.setIntervalsForTesting(300, 60000);
    device.faults().dropAnswers = true;
    std::vector<Status> results;
    client.sendBlockReportingResult(Block("PING"), [&results](Status s) { results.push_back(s); });
    client.sendBlockReportingResult(identityChange("Stale"), [&results](Status s) { results.push_back(s); });
    ASSERT_TRUE(waitUntil([this] { return count("stopped") == 1; }));
    // Only the PING was written, so blockSent reports one time-out. The queued IDENTITY shows up
    // in results alone.
    EXPECT_EQ(sent, std::vector<Status>{Status::Timeout});
    // The queued change is dropped and reported, never replayed on a later connection.
    EXPECT_EQ(results, (std::vector<Status>{Status::Timeout, Status::Timeout}));
    EXPECT_EQ(client.pendingBlockCount(), 0u);
    EXPECT_FALSE(client.isRunning());
    // Longer than the 300 ms limit, so a timer left running would fire in this span and add a
    // second time-out or a second stop.
    testloop::settle(400);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(count("stopped"), 1);

    device.faults().dropAnswers = false;
    startClient();
    // The new connection brings the second preamble. The short settle after it gives a wrongly
    // kept change time to reach the device before the transcript is checked.
    ASSERT_TRUE(waitUntil([this] { return device.connectionCount() >= 1 && count("preamble") == 2; }));
    testloop::settle(100);
    EXPECT_EQ(receivedByDevice("IDENTITY"), 0);
}

// A device that answers pings but never ends its prelude is closed after the prelude time-out,
// and the client tells that its conversation ended on a time-out; a conversation stopped by the
// client after a prelude tells otherwise. Each written block is reported under its serial.
TEST(ClientPrelude, ADeviceThatNeverEndsItsPreludeIsClosedAsNotAnswering)
{
    testloop::app();
    // The time-out is a static setting, shortened only while the client is constructed and
    // restored right after, so that other clients keep the default. This client has to work with
    // the value it was built under.
    BlockProtocolClient::setPreludeTimeoutMsForTesting(1000);
    SetupSim::SimSetupDevice device{"1.0"};
    ASSERT_TRUE(device.start(0));
    // Covers one connection: the second start() further down does receive its prelude.
    device.faults().withholdPrelude = 1;
    BlockProtocolClient client;
    BlockProtocolClient::setPreludeTimeoutMsForTesting(BlockProtocolClient::kPreludeTimeoutMs);
    int stopped = 0;
    int preludes = 0;
    std::vector<quint64> queued;
    std::vector<quint64> written;
    QObject::connect(&client, &BlockProtocolClient::stopped, [&] { ++stopped; });
    QObject::connect(&client, &BlockProtocolClient::receivedPreamble, [&] { ++preludes; });
    QObject::connect(&client, &BlockProtocolClient::blockQueued,
                     [&](quint64 serial, const Block&) { queued.push_back(serial); });
    QObject::connect(&client, &BlockProtocolClient::blockWritten, [&](quint64 serial) { written.push_back(serial); });

    client.start(testloop::connectToDevice(device.port()), {});
    ASSERT_TRUE(client.isRunning());
    std::vector<Status> results;
    client.sendBlockReportingResult(Block("PING"), [&results](Status s) { results.push_back(s); });
    Block change("IDENTITY");
    change.addKeyValue("Label", "Answered");
    client.sendBlockReportingResult(std::move(change), [&results](Status s) { results.push_back(s); });
    ASSERT_TRUE(waitUntil([&] { return results.size() == 2; }));
    // Both blocks are acknowledged without a prelude, so the later stop can't come from a missing
    // answer.
    EXPECT_EQ(results, (std::vector<Status>{Status::Ack, Status::Ack})) << "the device answers, the prelude aside";
    EXPECT_EQ(queued.size(), 1u) << "pings have no serial";
    // The one serial queued, that of IDENTITY, is also the one written.
    EXPECT_EQ(written, queued);
    ASSERT_TRUE(waitUntil([&] { return stopped == 1; }));
    EXPECT_EQ(preludes, 0);
    EXPECT_TRUE(client.endedOnTimeout());

    client.start(testloop::connectToDevice(device.port()), {});
    ASSERT_TRUE(waitUntil([&] { return preludes == 1; }));
    EXPECT_TRUE(client.endedOnTimeout()) << "said of the last conversation until the next one ends";
    // Nothing is waiting for an answer, so the stop completes inside the call and the count is
    // checked without waiting.
    client.stop();
    EXPECT_EQ(stopped, 2);
    EXPECT_FALSE(client.endedOnTimeout());
}

TEST_F(ClientAgainstDevice, PingsGoOutAtTheIntervalAndNeverPileUp)
{
    startClient();
    // The answer limit is 3000 ms and the ping interval 100 ms. The limit has to stay well above
    // the 700 ms answer delay set further down, or the slow device would be taken for a dead one.
    client.setIntervalsForTesting(3000, 100);
    ASSERT_TRUE(waitUntil([this] { return receivedByDevice("PING") >= 3; }));
    EXPECT_TRUE(client.isRunning());

    // A slow device: pings wait behind the block in flight instead of queueing up.
    device.faults().answerDelayMs = 700;
    client.sendBlock(identityChange("Slow"));
    // About five ping intervals pass while the answer is held back for 700 ms. If each interval
    // queued a PING, several would be waiting by now; at most one may.
    testloop::settle(500);
    EXPECT_LE(client.pendingBlockCount(), 1u);
}

TEST_F(ClientAgainstDevice, TheFirstPingGoesOutAfterTheRealInterval)
{
    // Started before connecting, so the measured time includes the connection and the prelude.
    // That can only lengthen it, which is why the upper bound is loose.
    QElapsedTimer clock;
    clock.start();
    startClient();
    ASSERT_TRUE(waitUntil([this] { return receivedByDevice("PING") == 1; }, 5000));
    const qint64 elapsed = clock.elapsed();
    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(elapsed, BlockProtocolClient::kPingIntervalMs * 95 / 100 - 10);
    EXPECT_LT(elapsed, BlockProtocolClient::kPingIntervalMs + 1500);
    EXPECT_EQ(BlockProtocolClient::kPingIntervalMs, 2500);
}

TEST_F(ClientAgainstDevice, StopWaitsForTheAnswersOfWhatWasQueued)
{
    startClient();
    device.faults().answerDelayMs = 50;
    std::vector<Status> results;
    for (int i = 0; i < 4; ++i)
        client.sendBlockReportingResult(Block("PING"), [&results](Status s) { results.push_back(s); });
    // Of the four pings one is in flight and three wait behind it.
    EXPECT_EQ(client.pendingBlockCount(), 3u);
    client.stop();
    // With blocks outstanding stop() only marks the client as stopping. The queue drains first, at
    // 50 ms or more for each answer, and stopped comes after the last one.
    EXPECT_TRUE(client.isStopping());
    EXPECT_EQ(count("stopped"), 0);
    ASSERT_TRUE(waitUntil([this] { return count("stopped") == 1; }));
    // All four are acknowledged; a stop that dropped the queue would leave other statuses here.
    EXPECT_EQ(results, std::vector<Status>(4, Status::Ack));
    EXPECT_EQ(receivedByDevice("PING"), 4);
    EXPECT_FALSE(client.isStopping());
}

// Blocks withdrawn from the queue never reach the device and are answered NotSent at once, in
// queue order; the block in flight, the others and the queued PING go on. A stop waiting on the
// queue ends when what is left is withdrawn.
TEST_F(ClientAgainstDevice, WithdrawnBlocksNeverLeaveAndAreAnsweredNotSent)
{
    startClient();
    device.faults().answerDelayMs = 100;
    std::vector<std::pair<quint64, std::string>> queued;
    std::vector<std::pair<std::string, Status>> answered;
    // front() needs at least one key/value pair. The IDENTITY blocks have their label, while a
    // PING has none; it does not get here because pings raise no blockQueued.
    QObject::connect(&client, &BlockProtocolClient::blockQueued, [&](quint64 serial, const Block& b) {
        queued.emplace_back(serial, b.keyValues().front().second);
    });
    QObject::connect(&client, &BlockProtocolClient::blockAnswered, [&](quint64, const Block& b, Status status) {
        answered.emplace_back(b.keyValues().front().second, status);
    });
    std::vector<std::pair<std::string, Status>> results;
    for (const char* label : {"A", "B", "C", "D"}) {
        // Copied into a string that the callback captures by value, because the callback may run
        // long after this pass of the loop.
        const std::string l = label;
        client.sendBlockReportingResult(identityChange(l), [&results, l](Status st) { results.emplace_back(l, st); });
    }
    client.sendBlock(Block("PING"));
    ASSERT_EQ(queued.size(), 4u) << "PING has no serial";
    const quint64 b = queued[1].first;
    const quint64 d = queued[3].first;
    const quint64 a = queued[0].first;
    // The condition matches A, B and D, but A has already been written. Only B and D are taken
    // out, hence a result of 2.
    EXPECT_EQ(client.withdrawQueued([&](quint64 serial, const Block&) { return serial == b || serial == d || serial == a; }),
              2)
        << "the block in flight stays";
    using R = std::vector<std::pair<std::string, Status>>;
    // Checked without running the event loop: the callbacks have been called by the time
    // withdrawQueued() returns, B before D as they stood in the queue.
    EXPECT_EQ(results, (R{{"B", Status::NotSent}, {"D", Status::NotSent}}));
    EXPECT_EQ(answered, results);
    ASSERT_TRUE(waitUntil([&] { return results.size() == 4u; }));
    EXPECT_EQ(results, (R{{"B", Status::NotSent}, {"D", Status::NotSent}, {"A", Status::Ack}, {"C", Status::Ack}}));
    ASSERT_TRUE(waitUntil([&] { return receivedByDevice("PING") >= 1 && client.pendingBlockCount() == 0; }));
    std::vector<std::string> labels;
    for (const auto& entry : device.transcript())
        if (entry.direction == SetupSim::TranscriptEntry::Received && entry.block.name() == "IDENTITY")
            labels.push_back(entry.block.keyValues().front().second);
    // The transcript confirms it from the device's side: B and D were not written at all.
    EXPECT_EQ(labels, (std::vector<std::string>{"A", "C"}));

    // Stopping behind a queue that is then withdrawn.
    client.sendBlock(identityChange("E"));
    client.sendBlock(identityChange("F"));
    client.stop();
    ASSERT_TRUE(client.isStopping());
    // The serials are recorded in queue order, so the last one belongs to F. E went out at once
    // because the queue was empty.
    const quint64 f = queued.back().first;
    EXPECT_EQ(client.withdrawQueued([&](quint64 serial, const Block&) { return serial == f; }), 1);
    EXPECT_EQ(count("stopped"), 0) << "E is still in flight";
    // E's answer is now all the stop is waiting for. It ends as Ack and not as NotSent, since E
    // had already left.
    ASSERT_TRUE(waitUntil([this] { return count("stopped") == 1; }));
    EXPECT_EQ(answered.back(), (std::pair<std::string, Status>{"E", Status::Ack}));
}

TEST_F(ClientAgainstDevice, StopWithNothingOutstandingStopsAtOnce)
{
    startClient();
    client.stop();
    // No wait in between: with an empty queue stopped is emitted from within stop().
    EXPECT_EQ(count("stopped"), 1);
    EXPECT_FALSE(client.isRunning());
    client.stop(); // stopped: nothing
    EXPECT_EQ(count("stopped"), 1);
    std::vector<Status> results;
    // A stopped client refuses the block with false and still calls the callback, with Timeout and
    // before returning. A caller that counts answers therefore gets exactly one here as well.
    EXPECT_FALSE(client.sendBlockReportingResult(Block("PING"), [&results](Status s) { results.push_back(s); }));
    EXPECT_EQ(results, std::vector<Status>{Status::Timeout});
    EXPECT_EQ(client.pendingBlockCount(), 0u);
}

TEST_F(ClientAgainstDevice, StartIsRefusedWhileRunningAndForAClosedDevice)
{
    startClient();
    WarningLog log;
    auto second = testloop::connectToDevice(device.port());
    ASSERT_TRUE(second);
    // Kept to check below that the caller's pointer still holds the very same socket.
    QIODevice* raw = second.get();
    // start() takes the pointer by rvalue reference, so std::move alone transfers nothing.
    // Ownership passes only if start() accepts the device, and a refusal leaves it in second.
    client.start(std::move(second), {});
    EXPECT_TRUE(log.contains("void BlockProtocolClient::start(std::unique_ptr<QIODevice> &&, "
                             "std::vector<BlockDescription> &&) already started"));
    ASSERT_TRUE(second); // left with the caller
    EXPECT_EQ(second.get(), raw);
    EXPECT_EQ(count("started"), 1);

    BlockProtocolClient idle;
    bool started = false;
    QObject::connect(&idle, &BlockProtocolClient::started, [&started] { started = true; });
    // A QBuffer is closed until open() is called, which makes it a device that start() has to turn
    // down. The separate idle client keeps the "already started" refusal from answering first.
    std::unique_ptr<QIODevice> closed = std::make_unique<QBuffer>();
    idle.start(std::move(closed), {});
    EXPECT_TRUE(log.contains("void BlockProtocolClient::start(std::unique_ptr<QIODevice> &&, "
                             "std::vector<BlockDescription> &&) device not open"));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(started);
    EXPECT_FALSE(idle.isRunning());
}

TEST_F(ClientAgainstDevice, UnknownBlocksAreSkippedAndTheConversationGoesOn)
{
    startClient();
    // Sent ahead of the PING, so the client has to get past the unknown block before it can read
    // the PING's answer. The Ack shows that it did.
    device.sendUnknownBlock();
    std::vector<Status> results;
    client.sendBlockReportingResult(Block("PING"), [&results](Status s) { results.push_back(s); });
    ASSERT_TRUE(waitUntil([&results] { return results.size() == 1; }));
    EXPECT_EQ(results, std::vector<Status>{Status::Ack});
    EXPECT_TRUE(client.isRunning());
}

TEST_F(ClientAgainstDevice, GarbageFromTheDeviceEndsTheConversation)
{
    startClient();
    // Created after the prelude, so only warnings from here on are collected.
    WarningLog log;
    device.sendOversizeLine();
    ASSERT_TRUE(waitUntil([this] { return count("stopped") == 1; }));
    EXPECT_TRUE(log.contains("unreadable data"));
}

TEST_F(ClientAgainstDevice, ADeviceThatClosesMidBlockFailsTheBlockAndStops)
{
    startClient();
    // The device closes after reading one block, and with answers dropped no Ack can slip out
    // before the close.
    device.faults().closeAfterBlocks = 1;
    device.faults().dropAnswers = true;
    std::vector<Status> results;
    client.sendBlockReportingResult(identityChange("Gone"), [&results](Status s) { results.push_back(s); });
    ASSERT_TRUE(waitUntil([this] { return count("stopped") == 1; }));
    // A lost connection is reported to the waiting block with the same status as an answer that
    // never came.
    EXPECT_EQ(results, std::vector<Status>{Status::Timeout});
    EXPECT_FALSE(client.isRunning());
}

TEST_F(ClientAgainstDevice, DestroyingARunningClientClosesQuietly)
{
    // A client of its own instead of the fixture's, so that the test can choose the moment of its
    // destruction.
    auto owned = std::make_unique<BlockProtocolClient>();
    bool stopped = false;
    QObject::connect(owned.get(), &BlockProtocolClient::stopped, [&stopped] { stopped = true; });
    owned->start(testloop::connectToDevice(device.port()), {});
    ASSERT_TRUE(owned->isRunning());
    std::vector<Status> results;
    device.faults().dropAnswers = true;
    owned->sendBlockReportingResult(Block("PING"), [&results](Status s) { results.push_back(s); });
    // The block in flight still gets its callback, from within the destructor. Whatever such a
    // callback captures has to outlive the client, as results does here. The stopped signal is not
    // emitted on this path.
    owned.reset();
    EXPECT_FALSE(stopped);
    EXPECT_EQ(results, std::vector<Status>{Status::Timeout});
    // The device has to see the connection go, so the client must have closed the socket it was
    // given.
    ASSERT_TRUE(waitUntil([this] { return device.connectionCount() == 0; }));
}

namespace {

// An in-memory device: reads come from `input`, writes land in `output`.
class MemoryDevice : public QIODevice {
public:
    // Opened on construction because start() refuses a device that is not open.
    MemoryDevice() { open(QIODevice::ReadWrite); }
    // The bytes are stored before readyRead is emitted, so a directly connected reader finds them
    // and handles them before feed() returns.
    void feed(const QByteArray& bytes)
    {
        input += bytes;
        emit readyRead();
    }
    QByteArray input;
    QByteArray output;

protected:
    // Hands out at most max bytes and removes them from the front, so each byte is delivered once.
    // With 10 bytes stored and max 4 it returns 4 and keeps 6; with nothing stored it returns 0,
    // meaning no data at present.
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, input.size());
        memcpy(data, input.constData(), static_cast<size_t>(n));
        input.remove(0, static_cast<int>(n));
        return n;
    }
    qint64 writeData(const char* data, qint64 size) override
    {
        output.append(data, static_cast<int>(size));
        return size;
    }
    // QIODevice reads ahead into a buffer of its own. Bytes already moved there are gone from
    // input, so both amounts are added; without the second, a reader could be told that nothing is
    // left while data still waits.
    qint64 bytesAvailable() const override { return input.size() + QIODevice::bytesAvailable(); }
    // Like a socket, this device has no position or fixed size, and data that has been read can't
    // be read again.
    bool isSequential() const override { return true; }
};

} // namespace

TEST(ClientInMemory, AnAckWritesTheNextBlockBeforeTheBlocksBehindItAreHandled)
{
    testloop::app();
    BlockProtocolClient client;
    auto memory = std::make_unique<MemoryDevice>();
    // The client takes over the device in start(). The raw pointer lets the test go on feeding it
    // and looking at its output while the client holds it.
    MemoryDevice* device = memory.get();
    bool secondWrittenFirst = false;
    int prelude = 0;
    QObject::connect(&client, &BlockProtocolClient::receivedPreamble, [&prelude] { ++prelude; });
    std::vector<BlockDescription> descriptions;
    descriptions.emplace_back(Block::KeyValue,
                              [device, &secondWrittenFirst](Block&, const BlockProtocol::Captures&,
                                                            const BlockProtocol::ClientInfo&) {
                                  // Records what had been written at the moment STATUS is handled.
                                  // Looking at the output after feed() could not tell whether
                                  // SECOND went out before or after.
                                  secondWrittenFirst = device->output.contains("SECOND:");
                                  return std::vector<Block>();
                              },
                              [](const std::string& name, BlockProtocol::Captures*) { return name == "STATUS"; });
    client.start(std::move(memory), std::move(descriptions));
    client.sendBlock(Block("FIRST"));
    client.sendBlock(Block("SECOND"));
    // FIRST is in flight without an answer, so SECOND must still be in the queue.
    EXPECT_FALSE(device->output.contains("SECOND:"));
    // The Ack, a STATUS block and the end of the prelude arrive in one piece, which a socket would
    // not guarantee. The client has to write SECOND on reading the Ack, before it goes on to the
    // STATUS block in the same data.
    device->feed("ACK\n\nSTATUS:\nState: on\n\nEND PRELUDE\n\n");
    EXPECT_TRUE(secondWrittenFirst);
    EXPECT_EQ(prelude, 1); // no description handles it, no warning either

    // A key/value block without its colon, and a name nobody registered, are skipped whole.
    WarningLog log;
    device->feed("STATUS\nState: off\n\n");
    EXPECT_FALSE(log.contains("Unregistered"));
}
