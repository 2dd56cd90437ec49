/*
 * Runs a block-protocol server whose accepted connections are each wrapped, so that traffic is
 * recorded and faults can be applied on the way. The listening socket hangs up on, parks or serves
 * a new connection; the wrapper decodes incoming bytes for the transcript, passes them to the
 * server's callback, and queues what the server writes until flush() sends it. The device object
 * holds what they share: the faults, the frozen flag, the state blocks, the transcript and the
 * list of live connections. Freezing holds back input, output and new connections until thaw()
 * replays them in order. A callback may destroy its connection, so thaw() checks for that between
 * steps.
 */
#include "SimSetupDevice.h"

#include "FirmwareReceiver.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>

namespace SetupSim {

using namespace BlockProtocol;

namespace {


// Lets the two transcript decoders take a block of any name as key-value pairs, whether or not the
// server has a description for it.
bool acceptEverything(const std::string&, bool, Block::Format& format)
{
    format = Block::KeyValue;
    return true;
}

// True only when the write is exactly one ACK or NAK with its blank line. An answer sharing a
// write with other blocks counts as ordinary data, so the answer faults pass it by.
bool isAnswer(const char* data, size_t length)
{
    const std::string text(data, length);
    return text == Response::kAckString + "\n\n" || text == Response::kNakString + "\n\n";
}

} // namespace

// ---- server and socket -------------------------------------------------------------------

class SimSetupDevice::Socket : public TCPSocket {
public:
    Socket(SimSetupDevice& device, Port port)
        : TCPSocket(device.m_address, port)
        , m_device(device)
        , m_inner(device.m_address, port)
    {
    }

    std::unique_ptr<TCPConnection> openConnection(uint32_t address, Port port) override
    {
        return m_inner.openConnection(address, port);
    }

    bool listen() override
    {
        m_inner.setConnectionOpenedCallback([this](std::unique_ptr<TCPConnection>&& connection) {
            if (!m_connectionOpened)
                return;
            // Tested before the frozen flag: a connection made while the device is away is hung up
            // even when it is also frozen.
            if (m_device.isAway()) {
                connection->close();
                return;
            }
            // Parked without a number or a wrapper; thaw() serves it later, so connection ids
            // follow the order of serving.
            if (m_device.m_frozen) {
                m_device.m_waiting.push_back(std::move(connection));
                return;
            }
            serve(std::move(connection));
        });
        if (!m_inner.listen())
            return false;
        // Port 0 lets the system choose, so the number really bound is taken over from the inner
        // socket.
        m_port = m_inner.port();
        return true;
    }

    // Shared by the accept path and thaw(): numbers the connection, wraps it and hands ownership
    // to the server's callback.
    void serve(std::unique_ptr<TCPConnection>&& connection)
    {
        const int id = m_device.m_nextConnectionId++;
        m_connectionOpened(std::make_unique<FaultyConnection>(std::move(connection), m_device, id));
    }

private:
    SimSetupDevice& m_device;
    QtTCPSocket m_inner;
};

class SimSetupDevice::Server : public ServerBase {
public:
    // The lambda reads the device's state blocks and faults when it is called, not a copy made
    // here, so later changes show in later openings.
    Server(SimSetupDevice& device, const std::string& version)
        : ServerBase(version, [&device](const ClientInfo&) { return device.openingBlocks(); })
        , m_device(device)
    {
    }
    // m_socket is a plain pointer to a socket the base class owns, so it is cleared before
    // clearSockets() destroys the target.
    ~Server() override
    {
        m_device.m_socket = nullptr;
        clearSockets();
    }

    // The base takes the socket only once it listens; after a failure the socket is destroyed and
    // m_socket stays as it was.
    bool start(Port port) override
    {
        auto socket = std::make_unique<Socket>(m_device, port);
        if (!socket->listen())
            return false;
        m_device.m_socket = socket.get();
        addSocket(std::move(socket));
        return true;
    }
    bool start(int, Port) override { return false; }
    // Parked connections are dropped unserved. The socket is found by m_address, so the address
    // must not change between start() and stop().
    void stop() override
    {
        m_device.m_socket = nullptr;
        m_device.m_waiting.clear();
        removeSocket(m_device.m_address);
    }
    void stop(int) override {}

private:
    SimSetupDevice& m_device;
};

// ---- FaultyConnection --------------------------------------------------------------------

FaultyConnection::FaultyConnection(std::unique_ptr<TCPConnection>&& inner, SimSetupDevice& device, int id)
    : m_inner(std::move(inner))
    , m_device(device)
    , m_id(id)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    // The timer is its own context object, so no timeout can reach flush() once this object and
    // its timer are gone.
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { flush(); });
    // Paired with the erase in the destructor; without it thaw() and sendRaw() would follow a
    // dangling pointer.
    m_device.m_live.push_back(this);
    Faults& f = m_device.m_faults;
    // Used up as connections are served: with 2, the next two lose their prelude and the third
    // opens normally.
    if (f.withholdPrelude > 0) {
        --f.withholdPrelude;
        m_withholding = true;
    }
}

FaultyConnection::~FaultyConnection()
{
    m_timer.stop();
    auto& live = m_device.m_live;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void FaultyConnection::setConnectionClosedCallback(const ConnectionClosedCallback& callback)
{
    m_closed = callback;
    if (!callback) {
        m_inner->setConnectionClosedCallback({});
        return;
    }
    m_inner->setConnectionClosedCallback([this] {
        // The close is only noted while frozen, so that thaw() can deliver the bytes that came
        // before it first.
        if (m_device.m_frozen) {
            m_closedFrozen = true;
            return;
        }
        // A local copy, because the call may destroy this object and m_closed with it.
        const ConnectionClosedCallback closed = m_closed;
        closed(); // may delete this connection
    });
}

// The device must clear its frozen flag first, or flush() would return at once. The order is held
// input, then queued output, then the held close.
void FaultyConnection::thaw()
{
    // Taking a block may end the connection (and this object with it).
    const std::weak_ptr<bool> alive = m_alive;
    // Moved into a local so that the loop does not depend on a member that may vanish during a
    // callback. The weak pointer expires with this object and tells when to stop.
    std::vector<ByteVector> arrived;
    arrived.swap(m_frozenIn);
    for (ByteVector& data : arrived) {
        if (alive.expired())
            return;
        if (const DataReceivedCallback received = m_received)
            received(std::move(data));
    }
    if (alive.expired())
        return;
    flush();
    if (m_closedFrozen && m_closed) {
        m_closedFrozen = false;
        const ConnectionClosedCallback closed = m_closed;
        closed(); // may delete this connection
    }
}

// Wraps the callback: each arrival is logged and matched against the close faults, then given to
// the server, and only then may the connection be closed.
void FaultyConnection::setDataReceivedCallback(const DataReceivedCallback& callback)
{
    if (!callback) {
        m_received = {};
        m_inner->setDataReceivedCallback({});
        return;
    }
    m_received = [this, callback](ByteVector&& data) {
        int ended = 0;
        bool named = false;
        m_inLog.decode(data.data(), data.size(), acceptEverything, [this, &ended, &named](Block* block) {
            // A null block still counts towards closeAfterBlocks but is not recorded.
            ++ended;
            if (!block)
                return;
            Faults& f = m_device.m_faults;
            const std::string& last = f.closeAfterBlock;
            // The name is compared first, so only matching blocks raise the counter. With
            // closeAtArrival 2, the first match gives 1 and passes, the second gives 2 and
            // triggers the close.
            if (!last.empty() && StringUtils::stringCompareCaseInsensitive(block->name(), last)
                && ++m_namedArrivals >= f.closeAtArrival)
                named = true;
            if (!f.closeOnSaveBlock.empty() && !block->keyValues().empty()
                && StringUtils::stringCompareCaseInsensitive(block->name(), f.closeOnSaveBlock)
                && ++m_namedArrivals >= f.closeAtArrival) {
                f.closeOnSaveBlock.clear();
                named = true;
            }
            // Moves the block away, so it has to follow the tests that read its name and keys.
            m_device.record(TranscriptEntry::Received, m_id, std::move(*block));
        });
        m_inLog.reset(); // never let the transcript's own caps hide what the peer sent next
        // Set before the callback, because an answer written inside it must already find the
        // connection silenced.
        if (named && m_device.m_faults.loseAnswerAtClose)
            m_silenced = true;
        callback(std::move(data));
        m_blocksReceived += ended;
        // Checked once per arrival, not per block: with a limit of 2 and three blocks in one piece
        // of data, all three are handled before the close.
        const int limit = m_device.m_faults.closeAfterBlocks;
        // The away time starts before the close, so a peer that reconnects as soon as it notices
        // is already hung up on.
        if (named)
            m_device.goAway();
        if ((limit >= 0 && m_blocksReceived >= limit) || named)
            m_inner->close();
    };
    // Set last: a connection served after a thaw may hand over what it holds at once.
    m_inner->setDataReceivedCallback([this](ByteVector&& data) {
        if (m_device.m_frozen) {
            m_frozenIn.push_back(std::move(data));
            return;
        }
        m_received(std::move(data));
    });
}

// Passes a write through the faults in a fixed order. It returns true even when nothing is sent,
// so the server takes a swallowed write for a successful one.
bool FaultyConnection::sendData(const char* data, size_t length)
{
    if (m_closing || m_silenced)
        return true;
    std::vector<Block> blocks;
    m_outLog.decode(data, length, acceptEverything, [&blocks](Block* block) {
        if (block)
            blocks.push_back(std::move(*block));
    });
    Faults& f = m_device.m_faults;
    // Looks at the last block of the write. That write itself is neither queued nor recorded;
    // earlier ones still leave the queue before the close.
    if (f.closeInOpening > 0 && !blocks.empty() && blocks.back().name() == EndPreamble::kBlockName) {
        // What went before the end of the prelude goes out; then the device hangs up.
        --f.closeInOpening;
        closeWhenFlushed();
        return true;
    }
    // Answers are exempt, so the peer's blocks are still acknowledged. The write that holds the
    // end of the prelude is dropped too; sending resumes with the next one.
    if (m_withholding && !isAnswer(data, length)) {
        // The prelude and the state blocks before its end are dropped, unrecorded.
        for (const Block& block : blocks) {
            if (block.name() == EndPreamble::kBlockName)
                m_withholding = false;
        }
        return true;
    }
    // Recorded before the mute fault is applied, so the transcript lists what the device meant to
    // send even if no byte leaves.
    for (Block& block : blocks)
        m_device.record(TranscriptEntry::Sent, m_id, std::move(block));
    if (f.mute)
        return true;
    std::string bytes(data, length);
    int delay = 0;
    if (isAnswer(data, length)) {
        if (f.dropAnswers)
            return true;
        if (f.nakEverything)
            bytes = Response::kNakString + "\n\n";
        delay = f.answerDelayMs;
    }
    // Turns "A\n\n" into "A\r\n\r\n". The reserve covers the worst case, in which every byte is a
    // line end.
    if (f.crlf) {
        std::string converted;
        converted.reserve(bytes.size() * 2);
        for (char c : bytes) {
            if (c == '\n')
                converted.push_back('\r');
            converted.push_back(c);
        }
        bytes.swap(converted);
    }
    enqueue(std::move(bytes), delay);
    return true;
}

// Only a pending close stops these bytes. They keep their place in the queue and still follow
// byteByByte, because enqueue() sees to both.
void FaultyConnection::sendRaw(const std::string& bytes)
{
    if (m_closing)
        return;
    enqueue(bytes, 0);
}

void FaultyConnection::enqueue(std::string bytes, int delayMs)
{
    // Due times do not reorder the queue. An answer queued at 100 with a delay of 50 is due at
    // 150; a block queued at 110 is due at once but waits behind it, and both leave at 150.
    const qint64 due = m_clock.elapsed() + delayMs;
    if (m_device.m_faults.byteByByte) {
        for (char c : bytes)
            m_outgoing.emplace_back(std::string(1, c), due);
    } else {
        m_outgoing.emplace_back(std::move(bytes), due);
    }
    flush();
}

// The flag makes later writes vanish. With an empty queue the close happens here, otherwise
// flush() does it after the last entry.
void FaultyConnection::closeWhenFlushed()
{
    m_closing = true;
    if (m_outgoing.empty())
        m_inner->close();
}

// Runs from enqueue(), the timer and thaw(). It sends from the head until the queue is empty or
// the head is not yet due, then sets the timer for the remaining time.
void FaultyConnection::flush()
{
    if (m_device.m_frozen)
        return; // thaw() sends what waits
    const bool oneAtATime = m_device.m_faults.byteByByte;
    while (!m_outgoing.empty()) {
        const qint64 now = m_clock.elapsed();
        auto& head = m_outgoing.front();
        if (head.second > now) {
            m_timer.start(static_cast<int>(head.second - now));
            return;
        }
        m_inner->sendData(head.first);
        m_outgoing.pop_front();
        if (oneAtATime) {
            // Qt buffers writes and could merge them, so the byte is pushed out now. The pause of
            // 1 ms then returns to the event loop before the next byte.
            auto* qt = dynamic_cast<QtTCPConnection*>(m_inner.get());
            if (qt)
                qt->socket()->flush();
            if (!m_outgoing.empty()) {
                m_timer.start(1);
                return;
            }
        }
    }
    if (m_closing)
        m_inner->close();
}

// ---- SimSetupDevice ----------------------------------------------------------------------

SimSetupDevice::SimSetupDevice(const std::string& version)
    : m_server(std::make_unique<Server>(*this, version))
{
    Block identity("IDENTITY");
    identity.addKeyValue("Model", "IXOR Simulated Device");
    identity.addKeyValue("Label", "Sim Device");
    identity.addKeyValue("Unique ID", "5153494d0001");
    m_state.push_back(identity);
    Block versionBlock("VERSION");
    versionBlock.addKeyValue("Product ID", "SIM-1");
    versionBlock.addKeyValue("Hardware Version", "0100");
    versionBlock.addKeyValue("Software Version", "1.0.0");
    versionBlock.addKeyValue("Software Release", "1.0");
    m_state.push_back(versionBlock);

    m_server->addBlockDescription(BlockDescription::createEmpty(
        "PING", BlockDescription::EmptyFunctionNoInfo([](const std::string&) { return std::vector<Block>(); })));
    // Takes a block only if the state holds one of that name and no specialised set claims it. The
    // test runs for each name, so state blocks added later are covered as well.
    m_server->addBlockDescription(BlockDescription(
        Block::KeyValue, [this](Block& block, const Captures&, const ClientInfo&) { return onStateBlock(block); },
        [this](const std::string& name, Captures*) { return stateBlock(name) != nullptr && !isCommonBlockName(name) && !isFerryLinkBlockName(name) && !isSwitcherBlockName(name); }));
}

SimSetupDevice::~SimSetupDevice()
{
    // Qt drops calls whose context object is gone, so that goes first. The server follows while
    // m_live still exists, since each wrapper removes itself from that list.
    m_context.reset();
    m_server.reset();
    m_firmware.reset();
}

bool SimSetupDevice::start(Port port)
{
    return m_server->start(port);
}

void SimSetupDevice::stop()
{
    m_server->stop();
}

Port SimSetupDevice::port() const
{
    return m_server->listeningPort(m_address);
}

size_t SimSetupDevice::connectionCount() const
{
    return m_server->connectionCount();
}

// A replaced block keeps its position, and with it its place in the opening sequence; a new one
// goes to the end.
void SimSetupDevice::setStateBlock(const Block& block)
{
    for (auto& b : m_state) {
        if (StringUtils::stringCompareCaseInsensitive(b.name(), block.name())) {
            b = block;
            return;
        }
    }
    m_state.push_back(block);
}

// Points into m_state and may dangle once another block is added, so don't keep it across
// setStateBlock().
const Block* SimSetupDevice::stateBlock(const std::string& name) const
{
    for (const auto& b : m_state) {
        if (StringUtils::stringCompareCaseInsensitive(b.name(), name))
            return &b;
    }
    return nullptr;
}

// An empty result can mean no such block, no such key or an empty value. The first matching key
// wins.
std::string SimSetupDevice::stateValue(const std::string& block, const std::string& key) const
{
    const Block* b = stateBlock(block);
    if (!b)
        return {};
    for (const auto& kv : b->keyValues()) {
        if (StringUtils::stringCompareCaseInsensitive(kv.first, key))
            return kv.second;
    }
    return {};
}

void SimSetupDevice::addBlockDescription(const BlockDescription& description)
{
    m_server->addBlockDescription(description);
}

// Merges the received keys into the stored block: "label: Cam 2" changes the value under the
// stored key "Label", unknown keys are appended, and keys not mentioned stay.
std::vector<Block> SimSetupDevice::onStateBlock(Block& received)
{
    for (auto& b : m_state) {
        if (!StringUtils::stringCompareCaseInsensitive(b.name(), received.name()))
            continue;
        std::vector<KeyValuePair> pairs = b.keyValues();
        for (const auto& kv : received.keyValues()) {
            auto it = std::find_if(pairs.begin(), pairs.end(), [&kv](const KeyValuePair& p) {
                return StringUtils::stringCompareCaseInsensitive(p.first, kv.first);
            });
            if (it != pairs.end())
                it->second = kv.second;
            else
                pairs.push_back(kv);
        }
        Block updated(b.name());
        updated.addKeyValues(std::move(pairs));
        b = std::move(updated);
        break;
    }
    return {};
}

void SimSetupDevice::thaw()
{
    if (!m_frozen)
        return;
    // Cleared before any connection is thawed, because their callbacks and flush() test it.
    m_frozen = false;
    // A connection may close (and go from the list) as it takes what waited.
    std::vector<FaultyConnection*> live = m_live;
    // Walks a copy, since connections remove themselves from m_live; the search skips those
    // destroyed by an earlier one's thaw.
    for (FaultyConnection* connection : live)
        if (std::find(m_live.begin(), m_live.end(), connection) != m_live.end())
            connection->thaw();
    std::vector<std::unique_ptr<TCPConnection>> waiting;
    waiting.swap(m_waiting);
    // Comes after the live connections, whose input is older. If a callback has stopped the
    // server, the rest are destroyed unserved.
    for (auto& connection : waiting)
        if (m_socket)
            m_socket->serve(std::move(connection));
}

// Restarts the clock that isAway() compares with the current fault value: with 500, connections
// are hung up while less than 500 ms have passed.
void SimSetupDevice::goAway()
{
    if (m_faults.awayAfterCloseMs > 0)
        m_away.start();
}

// Filters a copy, so stateBlock() still finds STREAM STATE when the fault hides it from the
// opening.
std::vector<Block> SimSetupDevice::openingBlocks() const
{
    std::vector<Block> blocks;
    for (const Block& b : m_state) {
        if (!(m_faults.refuseStreamState && StringUtils::stringCompareCaseInsensitive(b.name(), "STREAM STATE")))
            blocks.push_back(b);
    }
    return blocks;
}

void SimSetupDevice::record(TranscriptEntry::Direction direction, int connection, Block&& block)
{
    m_transcript.push_back(TranscriptEntry{direction, connection, std::move(block)});
}

std::vector<Block> SimSetupDevice::received() const
{
    std::vector<Block> blocks;
    for (const auto& e : m_transcript) {
        if (e.direction == TranscriptEntry::Received)
            blocks.push_back(e.block);
    }
    return blocks;
}

void SimSetupDevice::sendToClients(const Block& block)
{
    m_server->sendIncomingConnections(block);
}

void SimSetupDevice::sendUnknownBlock()
{
    Block unknown("SIM UNKNOWN");
    unknown.addKeyValue("Reason", "not described");
    m_server->sendIncomingConnections(unknown);
}

// A well-formed block except for its length: the key adds 7 characters, so the default of 71680
// gives a line of 71687.
void SimSetupDevice::sendOversizeLine(size_t length)
{
    sendRaw("OVERSIZE:\nValue: " + std::string(length, 'x') + "\n\n");
}

// While frozen, the bytes wait in each connection's queue and leave at thaw().
void SimSetupDevice::sendRaw(const std::string& bytes)
{
    for (FaultyConnection* c : m_live)
        c->sendRaw(bytes);
}

} // namespace SetupSim
