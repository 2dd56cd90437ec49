// Client, server and transport over loopback against the simulated setup device.
#include "BlockProtocol.h"
#include "Loop.h"
#include "SimSetupDevice.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpSocket>

#include <memory>
#include <stdexcept>

using namespace BlockProtocol;
using testloop::waitUntil;
using Status = ClientConnection::SendStatus;

namespace {

const uint32_t kLoopback = 0x7F000001;

// Collects Qt warnings while alive.
class WarningLog {
public:
    // The target is set before the handler goes in, so a message that arrives right after the
    // install already has a log to land in.
    WarningLog()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&WarningLog::handler);
    }
    // Restores the saved handler first, then clears the pointer. Only one log may live at a time:
    // an inner one would clear s_current as it died and leave the outer one collecting nothing.
    ~WarningLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    bool contains(const std::string& text) const
    {
        for (const auto& m : m_messages) {
            if (m.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    // Qt takes a plain function pointer, so the handler is static and finds its object through
    // s_current. Nothing is passed on to m_previous, so Qt messages stay off the console while a
    // log is alive.
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& msg)
    {
        if (s_current && type == QtWarningMsg)
            s_current->m_messages.push_back(msg.toStdString());
    }
    static WarningLog* s_current;
    QtMessageHandler m_previous = nullptr;
    std::vector<std::string> m_messages;
};
WarningLog* WarningLog::s_current = nullptr;

// What a client saw of the device.
struct Received {
    std::string version;
    bool prelude = false;
    std::vector<Block> identities;
};

// The handlers keep a reference to r, so r must outlive the connection that gets this list. In
// DeviceSession it is a fixture member, and the clients are locals of the test bodies, which go
// first.
std::vector<BlockDescription> clientDescriptions(Received& r)
{
    enum class Id : uint32_t { Model, Label };
    std::vector<BlockDescription> list;
    list.push_back(Preamble::getBlockDescription([&r](std::vector<Tag<Preamble::Keys>>&& tags, const std::string&) {
        for (const auto& t : tags)
            r.version = t.value;
        return std::vector<Block>();
    }));
    // The handler returns a block on purpose. The first test compares the device's whole
    // transcript, where a reply sent from here would show up as an extra entry.
    list.push_back(EndPreamble::getBlockDescription([&r](const std::string&) {
        r.prelude = true;
        return std::vector<Block>{Block("NEVER SENT")};
    }));
    // This description matches by a function instead of a fixed name and gets the whole block, not
    // tags. It collects the IDENTITY from the prelude as well as later ones, so tests count from 1
    // after connect().
    list.push_back(BlockDescription(Block::KeyValue,
                                    [&r](Block& b, const Captures&, const ClientInfo&) {
                                        r.identities.push_back(b);
                                        return std::vector<Block>();
                                    },
                                    [](const std::string& name, Captures*) {
                                        return StringUtils::stringCompareCaseInsensitive(name, "IDENTITY");
                                    }));
    return list;
}

class DeviceSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        testloop::app();
        // Port 0 lets the system pick a free port; the real number is read back through
        // device.port().
        ASSERT_TRUE(device.start(0));
        ASSERT_NE(device.port(), 0);
    }

    // Hands back a client that is already past the prelude, unless told not to wait. The
    // QtTCPSocket that opened the connection dies on return, while the connection lives on in the
    // client. The handlers write to got and closed, which the tests then poll.
    std::unique_ptr<ClientConnection> connect(bool waitForPrelude = true)
    {
        QtTCPSocket socket(0, 0);
        auto client = std::make_unique<ClientConnection>(socket.openConnection(kLoopback, device.port()), platform,
                                                         clientDescriptions(got));
        client->setConnectionClosedCallback([this] { ++closed; });
        if (waitForPrelude) {
            // EXPECT, since gtest's ASSERT macros need a function that returns void. When the
            // prelude fails to come, the failure is recorded and the client is still returned.
            EXPECT_TRUE(waitUntil([this] { return got.prelude; }));
        }
        return client;
    }

    // The pair is the sole one, so Label sits at index 0 here. In the device's own IDENTITY block
    // it sits at index 1, after Model.
    static Block label(const std::string& text)
    {
        Block b("IDENTITY");
        b.addKeyValue("Label", text);
        return b;
    }

    SetupSim::SimSetupDevice device{"2.7"};
    Platform platform;
    Received got;
    int closed = 0;
};

} // namespace

TEST_F(DeviceSession, ClientReceivesPreambleStateAndEndPrelude)
{
    auto client = connect();
    EXPECT_EQ(got.version, "2.7");
    ASSERT_EQ(got.identities.size(), 1u);
    // Index 1 because the device sends Model, Label and Unique ID in that order.
    EXPECT_EQ(got.identities[0].keyValues()[1], KeyValuePair("Label", "Sim Device"));
    EXPECT_EQ(client->clientInfo().address, kLoopback);
    EXPECT_TRUE(client->isOpen());
    // The device's side: preamble, state blocks, END PRELUDE, in that order.
    std::vector<std::string> sent;
    for (const auto& e : device.transcript())
        sent.push_back(e.block.name());
    // VERSION goes out although the client has no description for it, which is why got.identities
    // holds just one block above. An exact match also means that nothing had come in from the
    // client by then.
    EXPECT_EQ(sent, (std::vector<std::string>{"PROTOCOL PREAMBLE", "IDENTITY", "VERSION", "END PRELUDE"}));
}

TEST_F(DeviceSession, AckNackAndTimeoutAsTheDeviceChooses)
{
    auto client = connect();
    // Kept short so that the dropped answer further down runs out of time within the test.
    client->setResponseTimeout(300);
    std::vector<Status> results;
    // One callback serves all the sends, so results[n] belongs to the send number n, counted from
    // 0. The waits on results.size() keep that numbering true.
    auto record = [&results](Status s) { results.push_back(s); };

    ASSERT_TRUE(client->sendData(label("Studio 1"), record));
    ASSERT_TRUE(waitUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(results[0], Status::Ack);
    EXPECT_EQ(device.stateValue("IDENTITY", "Label"), "Studio 1");

    ASSERT_TRUE(client->sendData(Block("BOGUS"), record)); // no description on the device
    ASSERT_TRUE(waitUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results[1], Status::Nack);

    // The label would be accepted otherwise, as "Studio 1" was, so this Nack comes from the fault
    // switch and not from the block.
    device.faults().nakEverything = true;
    ASSERT_TRUE(client->sendData(label("Studio 2"), record));
    ASSERT_TRUE(waitUntil([&] { return results.size() == 3; }));
    EXPECT_EQ(results[2], Status::Nack);

    device.faults().nakEverything = false;
    device.faults().dropAnswers = true;
    // Capture starts before the send because the message is printed when the wait runs out,
    // somewhere inside waitUntil.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(client->sendData(label("Studio 3"), record));
    ASSERT_TRUE(client->sendData(label("queued"), record));
    // "Studio 3" is on its way and unanswered, so the second label has to wait in the queue.
    EXPECT_EQ(client->queuedBlocks(), 1u);
    // The result is kept in a variable so that the capture ends before an ASSERT can leave the
    // test. Returning early would leave stdout redirected for the tests that follow.
    const bool timedOut = waitUntil([&] { return results.size() == 4; });
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(timedOut);
    EXPECT_EQ(results[3], Status::Timeout);
    EXPECT_NE(out.find("Didn't receive ACK\\NACK response\n"), std::string::npos);
    // A time-out does more than report: it also closes the connection, and the closed callback
    // runs once the loop gets to it.
    EXPECT_TRUE(waitUntil([&] { return closed == 1; }));
    EXPECT_FALSE(client->isOpen());
    EXPECT_EQ(client->queuedBlocks(), 1u); // a time-out leaves the queue alone
}

TEST_F(DeviceSession, BlocksGoOutOneAtATimeAndOnlyTheLastOfABatchReports)
{
    // The delay keeps the first block unanswered long enough for the checks after sendData to see
    // it in flight.
    device.faults().answerDelayMs = 50;
    auto client = connect();
    std::vector<Status> results;
    std::vector<Block> batch{label("A"), Block("BOGUS"), label("C")};
    ASSERT_TRUE(client->sendData(std::move(batch), [&](Status s) { results.push_back(s); }));
    EXPECT_TRUE(client->awaitingResponse());
    // Three blocks in the batch: "A" is out, BOGUS and "C" are queued.
    EXPECT_EQ(client->queuedBlocks(), 2u);
    ASSERT_TRUE(waitUntil([&] { return !results.empty(); }));
    // A single result for three blocks. The NAK for BOGUS in the middle is neither reported nor
    // does it stop the batch, since "C" still arrives and its Ack is what the callback gets.
    EXPECT_EQ(results, (std::vector<Status>{Status::Ack}));
    EXPECT_EQ(device.stateValue("IDENTITY", "Label"), "C");
    // Each block reached the device only after the previous answer.
    std::vector<std::string> order;
    for (const auto& e : device.transcript())
        order.push_back(std::string(e.direction == SetupSim::TranscriptEntry::Received ? "<" : ">") + e.block.name());
    // The transcript starts with the four prelude blocks. The last six entries are the three
    // blocks of the batch, each followed by its answer.
    const std::vector<std::string> tail(order.end() - 6, order.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"<IDENTITY", ">ACK", "<BOGUS", ">NAK", "<IDENTITY", ">ACK"}));
}

TEST_F(DeviceSession, ByteByByteWritesAndCrLfLineEnds)
{
    // Both switches are set before connect(), so the preamble itself arrives in single bytes with
    // CR LF ends. A carriage return left on the line would give "2.7\r" as the version.
    device.faults().byteByByte = true;
    device.faults().crlf = true;
    auto client = connect();
    EXPECT_EQ(got.version, "2.7");
    ASSERT_EQ(got.identities.size(), 1u);
    // Starts as Timeout, so an Ack can have come only from the callback.
    Status status = Status::Timeout;
    bool done = false;
    ASSERT_TRUE(client->sendData(label("Slow"), [&](Status s) {
        status = s;
        done = true;
    }));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(status, Status::Ack);
}

TEST_F(DeviceSession, UnknownBlockFromDeviceIsSkippedSilently)
{
    auto client = connect();
    testing::internal::CaptureStdout();
    device.sendUnknownBlock();
    // Acts as a marker. Bytes on one connection stay in order, so once this label has arrived the
    // unknown block before it has been dealt with. The count of 2 is the prelude's IDENTITY plus
    // this one.
    device.sendToClients(label("After"));
    const bool arrived = waitUntil([&] { return got.identities.size() == 2; });
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(arrived);
    // Refused at its name line, so it never reaches dispatch and prints nothing.
    EXPECT_EQ(out.find("SIM UNKNOWN"), std::string::npos);
    EXPECT_EQ(got.identities.back().keyValues()[0].second, "After");
}

TEST_F(DeviceSession, OversizeLineFromDeviceResetsTheConnection)
{
    auto client = connect();
    // Created after connect(), so it holds warnings from the reset and not from the handshake.
    WarningLog log;
    device.sendOversizeLine();
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
    EXPECT_FALSE(client->isOpen());
    EXPECT_TRUE(log.contains("line longer than 64 KiB"));
}

TEST_F(DeviceSession, DeviceClosingAfterNBlocks)
{
    // The device takes "one" and "two" and then closes, so "three" never becomes its label.
    device.faults().closeAfterBlocks = 2;
    auto client = connect();
    std::vector<Status> results;
    client->sendData(std::vector<Block>{label("one"), label("two"), label("three")},
                     [&](Status s) { results.push_back(s); });
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
    EXPECT_EQ(device.stateValue("IDENTITY", "Label"), "two");
    // The device drops its record of the connection in its own time, which may be after the client
    // has noticed the close, so this is polled too.
    EXPECT_TRUE(waitUntil([&] { return device.connectionCount() == 0; }));
}

TEST_F(DeviceSession, LineBreaksInTextNeverReachTheWire)
{
    auto client = connect();
    // The device may have a history already, so the check at the end compares against this count.
    const size_t before = device.received().size();
    WarningLog log;
    bool called = false;
    // Sent as it stands, the empty line would end the IDENTITY block after "Studio", and the rest
    // would read as a separate SHUTDOWN block. sendData refuses the text instead and returns
    // false.
    EXPECT_FALSE(client->sendData(label("Studio\n\nSHUTDOWN:\nAction: Factory Reset"), [&](Status) { called = true; }));
    // One bad block refuses the whole batch: "fine" is not sent or queued either, as the two
    // checks below show. A lone carriage return counts as a line break.
    EXPECT_FALSE(client->sendData(std::vector<Block>{label("fine"), label("bad\r")}, [&](Status) { called = true; }));
    EXPECT_FALSE(client->awaitingResponse());
    EXPECT_EQ(client->queuedBlocks(), 0u);
    EXPECT_TRUE(log.contains("line break"));
    // The next good block is the first thing the device hears.
    ASSERT_TRUE(client->sendData(label("ok"), [&](Status) { called = true; }));
    ASSERT_TRUE(waitUntil([&] { return called; }));
    const auto received = device.received();
    ASSERT_EQ(received.size(), before + 1);
    EXPECT_EQ(received.back().keyValues()[0].second, "ok");
}

TEST_F(DeviceSession, ClearTimerAndMoveCompleteDroppedCallbacksWithTimeout)
{
    device.faults().dropAnswers = true;
    auto client = connect();
    std::vector<std::string> log;
    client->sendData(label("a"), [&](Status s) { log.push_back("a" + std::to_string(int(s))); });
    // Runs the pending callback before it returns; the log is checked with no turn of the event
    // loop in between. "a2" is the letter plus the status as a number, 2 for Timeout.
    client->clearTimer();
    EXPECT_EQ(log, (std::vector<std::string>{"a2"}));
    EXPECT_FALSE(client->awaitingResponse());

    client->sendData(label("b"), [&](Status s) { log.push_back("b" + std::to_string(int(s))); });
    client->sendData(label("c"), [&](Status s) { log.push_back("c" + std::to_string(int(s))); });
    // "b" is in flight and "c" is queued at this point. The move completes both callbacks, in
    // sending order, during construction, so neither is left to fire later from the new object.
    ClientConnection moved(std::move(*client));
    EXPECT_EQ(log, (std::vector<std::string>{"a2", "b2", "c2"}));
    EXPECT_FALSE(client->isOpen());
    EXPECT_TRUE(moved.isOpen());
    EXPECT_TRUE(moved.awaitingResponse()); // the wait for "b" carries over, without its callback

    device.faults().dropAnswers = false;
    bool acked = false;
    // Without this the wait taken over for "b" would still be open, and "d" would sit in the queue
    // instead of going out.
    moved.clearTimer();
    ASSERT_TRUE(moved.sendData(label("d"), [&](Status s) { acked = s == Status::Ack; }));
    ASSERT_TRUE(waitUntil([&] { return acked; }));
    EXPECT_EQ(device.stateValue("IDENTITY", "Label"), "d");
}

TEST_F(DeviceSession, StopClosesAcceptedConnectionsFirst)
{
    auto client = connect();
    EXPECT_EQ(device.connectionCount(), 1u);
    device.stop();
    // Both counts are checked straight after stop(), with no wait: the device lets go of its
    // connections and port before the call returns. The client learns of it through the event
    // loop, hence the wait below.
    EXPECT_EQ(device.connectionCount(), 0u);
    EXPECT_EQ(device.port(), 0);
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
}

// ---- the library server against a raw socket ---------------------------------------------

namespace {

// Drives the server with a plain QTcpSocket, so tests can compare the exact bytes. Both ends live
// in this process, so a test has to keep the loop turning through waitUntil for either side to
// move.
class RawServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        testloop::app();
        // Runs while a connection is being greeted. The peer address is known by then, but
        // info.connection is still null. No state blocks are returned, so the greeting is just the
        // preamble and END PRELUDE.
        server = std::make_unique<BlockProtocolServer>("1.0", [this](const ClientInfo& info) {
            preambleAddress = info.address;
            EXPECT_EQ(info.connection, nullptr);
            return std::vector<Block>();
        });
        server->addBlockDescription(BlockDescription::createEmpty(
            "PING", BlockDescription::EmptyFunction([this](const std::string&, const ClientInfo& info) {
                pingAddress = info.address;
                return std::vector<Block>();
            })));
        enum class K : uint32_t { Value };
        // A keyed description, so its name line needs the colon. The returned block follows the
        // ACK on the wire, with the received values repeated in order.
        server->addBlockDescription(BlockDescription(
            "ECHO", KeyTable<K>{{"Value", K::Value}},
            BlockDescription::TagFunction<K>([](std::vector<Tag<K>>&& tags, const std::string&, const ClientInfo&) {
                Block reply("ECHOED");
                for (const auto& t : tags)
                    reply.addKeyValue("Value", t.value);
                return std::vector<Block>{reply};
            })));
        // The return type is spelled out because a lambda that only throws would otherwise be
        // deduced as returning void.
        server->addBlockDescription(BlockDescription::createEmpty(
            "THROW", BlockDescription::EmptyFunctionNoInfo(
                         [](const std::string&) -> std::vector<Block> { throw std::runtime_error("boom"); })));
        ASSERT_TRUE(server->listen(kLoopback, 0));
        port = server->listeningPort(kLoopback);
        ASSERT_NE(port, 0);
    }

    // Reads past the greeting and empties wire, so that a later comparison sees answers alone.
    void open()
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; }));
        ASSERT_TRUE(readUntil("END PRELUDE:\n\n"));
        wire.clear();
    }

    // Adds to wire and searches all of it. Text from an earlier read can satisfy the search, so a
    // test that expects the same answer again must clear wire first.
    bool readUntil(const std::string& expected)
    {
        return waitUntil([&] {
            wire += socket.readAll().toStdString();
            return wire.find(expected) != std::string::npos;
        });
    }

    // The length is passed explicitly, so zero bytes are sent too. flush() pushes the data out at
    // once instead of letting several writes gather in Qt's buffer.
    void write(const std::string& bytes)
    {
        socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
        socket.flush();
    }

    std::unique_ptr<BlockProtocolServer> server;
    Port port = 0;
    QTcpSocket socket;
    std::string wire;
    // Starts at a value that differs from kLoopback, so a callback that was not run shows up as a
    // wrong address.
    uint32_t preambleAddress = 1;
    uint32_t pingAddress = 1;
};

} // namespace

TEST_F(RawServer, PreambleBytesAndRealPeerAddress)
{
    // Connects by hand because open() would throw away the greeting that this test compares.
    socket.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(readUntil("END PRELUDE:\n\n"));
    EXPECT_EQ(wire, "PROTOCOL PREAMBLE:\nVersion: 1.0\n\nEND PRELUDE:\n\n");
    EXPECT_EQ(preambleAddress, kLoopback);
    wire.clear();
    write("PING\n\n");
    ASSERT_TRUE(readUntil("ACK\n\n"));
    EXPECT_EQ(pingAddress, kLoopback);
}

TEST_F(RawServer, OneAnswerPerBlockInOrderWhateverTheSegmentation)
{
    open();
    // Answers in turn: BOGUS is unknown, NAK; ECHO gives ACK and its reply; "echo" lacks the
    // colon, NAK, and its value line earns no answer of its own; PING, ACK; THROW has its
    // exception turned into a NAK and the connection carries on; "nak" is an unknown name here,
    // NAK; "PING:" is taken with the colon as well, ACK.
    const std::string input = "BOGUS:\nA: b\n\nECHO:\nValue: 7\n\necho\nValue: no colon on the name\n\nPING\n\n"
                              "THROW\n\nnak\n\nPING:\n\n";
    const std::string expected = "NAK\n\nACK\n\nECHOED:\nValue: 7\n\nNAK\n\nACK\n\nNAK\n\nNAK\n\nACK\n\n";
    write(input);
    ASSERT_TRUE(readUntil(expected));
    EXPECT_EQ(wire, expected);
    // The same bytes a few at a time give the same answers.
    wire.clear();
    // Steps of three bytes cut through names, values and block ends.
    for (size_t i = 0; i < input.size(); i += 3) {
        write(input.substr(i, 3));
        // Lets the piece leave the socket before the next is written. The result is ignored
        // because readUntil below decides.
        waitUntil([&] { return socket.bytesToWrite() == 0; });
    }
    ASSERT_TRUE(readUntil(expected));
    EXPECT_EQ(wire, expected);
}

TEST_F(RawServer, HalfBlockGetsNoAnswerUntilItEnds)
{
    open();
    write("ECHO:\nValue: 1\n");
    // The leading newline is the empty line that ends ECHO; "PI" already belongs to the next name.
    write("\nPI");
    // The half block is held; its end releases the answers in order.
    write("NG\n\n");
    ASSERT_TRUE(readUntil("ACK\n\nECHOED:\nValue: 1\n\nACK\n\n"));
    // The first ACK is at position 0, so nothing was sent ahead of it.
    EXPECT_EQ(wire.find("ACK"), 0u);
}

TEST_F(RawServer, BadInputResetsTheConnection)
{
    // Each input is meant to break one limit and stay under the others. The long line has 70 KiB
    // of text against 64 KiB, far below the 1 MiB for a block.
    struct {
        const char* label;
        std::string bytes;
        const char* warning;
    } cases[] = {
        {"long line", "ECHO:\nValue: " + std::string(70 * 1024, 'x'), "line longer than 64 KiB"},
        {"big block", "ECHO:\n", "block larger than 1 MiB"},
        {"many pairs", "ECHO:\n", "block with more than 4096 pairs"},
    };
    // A line is 7 + 1000 + 1 = 1008 bytes, so 1100 of them make 1,108,800 bytes, above 1,048,576.
    // No line is near 64 KiB, and 1100 pairs are below 4096.
    for (int i = 0; i < 1100; ++i)
        cases[1].bytes += "Value: " + std::string(1000, 'y') + "\n";
    // 4100 pairs are just over 4096, yet at 9 bytes a line they add up to only 36,900 bytes.
    for (int i = 0; i < 4100; ++i)
        cases[2].bytes += "Value: v\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new log per case, so a warning from the case before cannot satisfy the check.
        WarningLog log;
        open();
        write(c.bytes);
        ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
        EXPECT_TRUE(log.contains(c.warning));
        EXPECT_TRUE(waitUntil([&] { return server->connectionCount() == 0; }));
        // Leaves the socket unconnected with its buffers dropped, ready for open() in the next
        // round.
        socket.abort();
    }
}

TEST_F(RawServer, HalfBlockAtCloseIsLoggedAndDropped)
{
    open();
    WarningLog log;
    write("ECHO:\nValue: 1\n");
    // Makes sure the unfinished block has left the socket before the close follows it.
    ASSERT_TRUE(waitUntil([&] { return socket.bytesToWrite() == 0; }));
    socket.disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return server->connectionCount() == 0; }));
    EXPECT_TRUE(log.contains("closed inside a block"));
}

TEST_F(RawServer, GarbageIsRefusedWithoutHarm)
{
    open();
    std::string garbage;
    // 7919 is odd, so the low byte runs through all 256 values before repeating: 0, 239, 222 and
    // so on. That includes zero bytes and newlines. A newline comes once in 256 bytes, so no line
    // gets near the length limit, and the input is the same on each run.
    for (int i = 0; i < 4000; ++i)
        garbage.push_back(static_cast<char>((i * 7919) & 0xFF));
    write(garbage + "\n\nPING\n\n");
    // The garbage matches no description, so this ACK can only be the one for PING. How often the
    // garbage itself is refused is left open.
    ASSERT_TRUE(readUntil("ACK\n\n"));
    EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(RawServer, DescriptionAddedLaterAppliesToNextBlocks)
{
    open();
    write("LATE\n\n");
    ASSERT_TRUE(readUntil("NAK\n\n"));
    // Added while the client is connected: the next block on the same connection is checked
    // against the new list, without a reconnect.
    server->addBlockDescription(BlockDescription::createEmpty(
        "LATE", BlockDescription::EmptyFunctionNoInfo([](const std::string&) { return std::vector<Block>(); })));
    wire.clear();
    write("LATE\n\n");
    ASSERT_TRUE(readUntil("ACK\n\n"));
}

TEST_F(RawServer, StopReleasesSocketsAndConnections)
{
    open();
    EXPECT_TRUE(server->isRunning());
    // A running server refuses a second start.
    EXPECT_FALSE(server->start(1, 0));
    testing::internal::CaptureStdout();
    server->stop();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(server->isRunning());
    EXPECT_EQ(server->connectionCount(), 0u);
    EXPECT_NE(out.find("BlockProtocolServer stop listening on 127.0.0.1:" + std::to_string(port)), std::string::npos);
    // The server side is released inside stop(), but the client socket sees the close only once
    // the loop runs.
    ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
}

// ---- transport ---------------------------------------------------------------------------

TEST(Transport, TimedCallbackRepeatsCancelsAndMayDeleteItself)
{
    testloop::app();
    Platform platform;
    int fired = 0;
    auto timer = platform.scheduleCallback(5, [&] { ++fired; });
    ASSERT_TRUE(waitUntil([&] { return fired >= 3; }));
    // After cancel() the timer has no next firing, which timeToFire() reports as -1.
    timer->cancel();
    EXPECT_EQ(timer->timeToFire(), -1);

    std::unique_ptr<TimedCallback> self;
    bool ran = false;
    // The callback cannot run before the assignment to self is done, because the loop turns only
    // in waitUntil below. reset() comes last in the body: it may destroy the closure that is
    // running, so nothing may use its captures afterwards.
    self = platform.scheduleCallback(1, [&] {
        ran = true;
        self.reset();
    });
    ASSERT_TRUE(waitUntil([&] { return ran && !self; }));
}

TEST(Transport, ListenTwiceFailsAndTakenPortFails)
{
    testloop::app();
    QtTCPSocket a(kLoopback, 0);
    ASSERT_TRUE(a.listen());
    EXPECT_NE(a.port(), 0);
    EXPECT_FALSE(a.listen());
    // Uses the port that a already holds, so listen() has to fail.
    QtTCPSocket b(kLoopback, a.port());
    EXPECT_FALSE(b.listen());
    BlockProtocolServer server("1", [](const ClientInfo&) { return std::vector<Block>(); });
    // The server reports the taken port the same way and is not left running.
    EXPECT_FALSE(server.listen(kLoopback, a.port()));
    EXPECT_FALSE(server.isRunning());
}

TEST(Transport, EarlyBytesAreDeliveredWhenTheCallbackIsSet)
{
    testloop::app();
    QtTCPSocket listener(kLoopback, 0);
    std::unique_ptr<TCPConnection> accepted;
    listener.setConnectionOpenedCallback([&](std::unique_ptr<TCPConnection>&& c) { accepted = std::move(c); });
    ASSERT_TRUE(listener.listen());
    auto out = listener.openConnection(kLoopback, listener.port());
    EXPECT_EQ(out->getIpV4SourceAddress(), kLoopback);
    ASSERT_TRUE(waitUntil([&] { return accepted != nullptr; }));
    EXPECT_EQ(accepted->getIpV4SourceAddress(), kLoopback);
    ASSERT_TRUE(out->sendData(std::string("early")));
    auto* qt = dynamic_cast<QtTCPConnection*>(accepted.get());
    ASSERT_NE(qt, nullptr);
    // Waits on the Qt socket itself until the 5 bytes of "early" are in, so that they are known to
    // have arrived before a data callback exists.
    ASSERT_TRUE(waitUntil([&] { return qt->socket()->bytesAvailable() >= 5; }));
    std::string got;
    // Setting the callback hands over the waiting bytes at once; got is checked on the next line
    // without turning the loop.
    accepted->setDataReceivedCallback([&](ByteVector&& d) { got.append(d.begin(), d.end()); });
    EXPECT_EQ(got, "early");

    bool closedCalled = false;
    accepted->setConnectionClosedCallback([&] { closedCalled = true; });
    accepted->close();
    EXPECT_FALSE(closedCalled); // never from inside close()
    ASSERT_TRUE(waitUntil([&] { return closedCalled; }));
    EXPECT_TRUE(accepted->isClosed());
    // Released by hand because accepted is declared before got and closedCalled and would outlive
    // them, while its callbacks refer to both.
    accepted.reset();
}

TEST(Transport, RefusedConnectReportsClosed)
{
    testloop::app();
    Port freePort = 0;
    {
        // Finds a port number by listening on it. The probe is destroyed at the end of this scope,
        // so nobody answers there when the client connects.
        QtTCPSocket probe(kLoopback, 0);
        ASSERT_TRUE(probe.listen());
        freePort = probe.port();
    }
    QtTCPSocket socket(0, 0);
    Platform platform;
    ClientConnection client(socket.openConnection(kLoopback, freePort), platform, {});
    bool closed = false;
    // Set before the loop turns, so the refusal cannot slip by unnoticed.
    client.setConnectionClosedCallback([&] { closed = true; });
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_FALSE(client.isOpen());
}

// ---- the wire as an outside tool sees it -------------------------------------------------

#include <QProcess>

#include "OutsideTool.h"

TEST_F(DeviceSession, RawSocatSessionShowsTheSameBytes)
{
    // "-" ties socat's stdin and stdout to the TCP connection. "-t 2" gives the other direction up
    // to two seconds to finish after one side has ended.
    const QStringList args = {"-t", "2", "-", QString("TCP:127.0.0.1:%1").arg(device.port())};
    QProcess process;
    process.start("socat", args);
    ASSERT_TRUE(process.waitForStarted(10000)) << outsidetool::describe(process, "socat", args);
    // Written without waiting for the greeting. The device still sends its whole prelude first, so
    // ACK for IDENTITY and NAK for BOGUS come at the end of the expected text.
    process.write("IDENTITY:\nLabel: From socat\n\nBOGUS:\n\n");
    std::string wire;
    const std::string expected = "PROTOCOL PREAMBLE:\nVersion: 2.7\n\n"
                                 "IDENTITY:\nModel: IXOR Simulated Device\nLabel: Sim Device\nUnique ID: 5153494d0001\n\n"
                                 "VERSION:\nProduct ID: SIM-1\nHardware Version: 0100\nSoftware Version: 1.0.0\n"
                                 "Software Release: 1.0\n\n"
                                 "END PRELUDE:\n\nACK\n\nNAK\n\n";
    // Stops when enough bytes are in, or when socat has ended with nothing left to read; the
    // second size check tells the two apart. Size is compared instead of content, so wrong bytes
    // reach the EXPECT_EQ below and show up as a readable difference.
    ASSERT_TRUE(waitUntil([&] {
        wire += process.readAllStandardOutput().toStdString();
        return wire.size() >= expected.size() || (process.state() == QProcess::NotRunning && !process.bytesAvailable());
    }) && wire.size() >= expected.size())
        << outsidetool::describe(process, "socat", args) << "\nread: " << wire;
    EXPECT_EQ(wire, expected);
    EXPECT_EQ(device.stateValue("IDENTITY", "Label"), "From socat");
    // End of input lets socat finish by itself, so its exit status and code can be checked.
    process.closeWriteChannel();
    EXPECT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; })) << outsidetool::describe(process, "socat", args);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << outsidetool::describe(process, "socat", args);
    EXPECT_EQ(process.exitCode(), 0) << outsidetool::describe(process, "socat", args);
}
