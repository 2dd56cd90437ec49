#include "ClientConnection.h"

#include "Preamble.h"

#include <QtGlobal>

#include <exception>

namespace BlockProtocol {

namespace {

const std::set<Block>& protocolBlocks()
{
    static const std::set<Block> kProtocolBlocks{Block(Response::kAckString), Block(Response::kNakString),
                                                 Block(EndPreamble::kBlockName), Block(Preamble::kBlockName)};
    return kProtocolBlocks;
}

} // namespace

ClientConnection::ClientConnection(std::unique_ptr<TCPConnection>&& connection, const Platform& platform,
                                   std::vector<BlockDescription>&& descriptions)
    : m_connection(std::move(connection))
    , m_platform(&platform)
    , m_descriptions(std::move(descriptions))
    , m_open(true)
{
    m_clientInfo.address = m_connection->getIpV4SourceAddress();
    m_clientInfo.connection = m_connection.get();
    registerCallbacks();
}

ClientConnection::ClientConnection(ClientConnection&& other)
    : m_platform(other.m_platform)
{
    takeFrom(other);
}

ClientConnection& ClientConnection::operator=(ClientConnection&& other)
{
    if (this != &other) {
        m_responseTimer.reset();
        if (m_connection) {
            m_connection->setDataReceivedCallback({});
            m_connection->setConnectionClosedCallback({});
        }
        completeDropped(m_sendQueue, m_pendingCallback);
        m_connection.reset();
        m_closedCallback = {};
        takeFrom(other);
    }
    return *this;
}

void ClientConnection::takeFrom(ClientConnection& other)
{
    m_decoder = std::move(other.m_decoder);
    m_clientInfo = other.m_clientInfo;
    m_connection = std::move(other.m_connection);
    m_platform = other.m_platform;
    m_descriptions = std::move(other.m_descriptions);
    m_open = other.m_open;
    m_responseTimeoutMs = other.m_responseTimeoutMs;
    other.m_open = false;
    other.m_clientInfo = ClientInfo();
    other.m_decoder.reset();

    int remaining = 0;
    if (other.m_responseTimer) {
        remaining = other.m_responseTimer->timeToFire();
        other.m_responseTimer->cancel();
        other.m_responseTimer.reset();
    }
    if (m_connection)
        registerCallbacks();
    if (remaining > 0)
        armTimer(static_cast<uint32_t>(remaining));

    // The queue and the pending callback stay behind; their callbacks complete with Timeout.
    other.completeDropped(other.m_sendQueue, other.m_pendingCallback);
}

ClientConnection::~ClientConnection()
{
    if (m_responseTimer) {
        m_responseTimer->cancel();
        m_responseTimer.reset();
    }
    if (m_connection) {
        m_connection->setDataReceivedCallback({});
        m_connection->setConnectionClosedCallback({});
    }
}

void ClientConnection::completeDropped(std::deque<std::pair<Block, CompletionCallback>>& queue,
                                       CompletionCallback& pending)
{
    std::vector<CompletionCallback> callbacks;
    if (pending)
        callbacks.push_back(std::move(pending));
    pending = {};
    for (auto& entry : queue) {
        if (entry.second)
            callbacks.push_back(std::move(entry.second));
    }
    queue.clear();
    for (auto& cb : callbacks)
        cb(SendStatus::Timeout);
}

void ClientConnection::registerCallbacks()
{
    m_connection->setConnectionClosedCallback([this] { onConnectionClosed(); });
    m_connection->setDataReceivedCallback([this](ByteVector&& data) { onData(std::move(data)); });
}

bool ClientConnection::sendData(Block&& block, CompletionCallback&& callback)
{
    std::string error;
    if (!BlockEncoder::isEncodable(block, &error)) {
        qWarning("ClientConnection: block %s refused: %s", block.name().c_str(), error.c_str());
        return false;
    }
    m_sendQueue.emplace_back(std::move(block), std::move(callback));
    if (m_responseTimer)
        return true;
    return sendNextBlock();
}

bool ClientConnection::sendData(std::vector<Block>&& blocks, CompletionCallback&& callback)
{
    for (const auto& b : blocks) {
        std::string error;
        if (!BlockEncoder::isEncodable(b, &error)) {
            qWarning("ClientConnection: block %s refused: %s", b.name().c_str(), error.c_str());
            return false;
        }
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        CompletionCallback cb;
        if (i + 1 == blocks.size())
            cb = std::move(callback);
        m_sendQueue.emplace_back(std::move(blocks[i]), std::move(cb));
        if (!m_responseTimer && !sendNextBlock())
            return false;
    }
    return true;
}

void ClientConnection::close()
{
    if (m_open && m_connection)
        m_connection->close();
}

void ClientConnection::clearTimer()
{
    if (m_responseTimer) {
        m_responseTimer->cancel();
        m_responseTimer.reset();
    }
    if (m_pendingCallback) {
        CompletionCallback cb = std::move(m_pendingCallback);
        m_pendingCallback = {};
        cb(SendStatus::Timeout);
    }
}

void ClientConnection::armTimer(uint32_t milliseconds)
{
    m_responseTimer = m_platform->scheduleCallback(milliseconds, [this] { onResponseTimeout(); });
}

bool ClientConnection::sendNextBlock()
{
    if (m_responseTimer) {
        m_responseTimer->cancel();
        m_responseTimer.reset();
    }
    if (m_sendQueue.empty() || !m_connection)
        return m_sendQueue.empty();
    const ByteVector bytes = BlockEncoder::encode(m_sendQueue.front().first);
    if (!m_connection->sendData(bytes))
        return false;
    CompletionCallback cb = std::move(m_sendQueue.front().second);
    m_sendQueue.pop_front();
    if (m_pendingCallback) {
        // Not reachable through the public calls; complete rather than lose it.
        CompletionCallback old = std::move(m_pendingCallback);
        m_pendingCallback = {};
        old(SendStatus::Timeout);
    }
    m_pendingCallback = std::move(cb);
    armTimer(m_responseTimeoutMs);
    return true;
}

void ClientConnection::onResponseTimeout()
{
    BlockProtocol::dprintf("Didn't receive ACK\\NACK response\n");
    if (m_pendingCallback) {
        CompletionCallback cb = std::move(m_pendingCallback);
        m_pendingCallback = {};
        cb(SendStatus::Timeout);
    }
    if (m_connection)
        m_connection->close();
    m_responseTimer.reset();
}

void ClientConnection::onConnectionClosed()
{
    m_open = false;
    if (m_decoder.hasPartialData()) {
        qWarning("ClientConnection: connection closed inside a block; %llu buffered bytes dropped",
                 static_cast<unsigned long long>(m_decoder.bufferedBytes()));
        m_decoder.reset();
    }
    if (m_closedCallback) {
        ClosedCallback cb = m_closedCallback;
        cb();
    }
}

bool ClientConnection::validateBlock(const std::string& name, bool colon, Block::Format& format) const
{
    bool matched = false;
    const bool accepted = acceptByDescriptions(m_descriptions, name, colon, format, matched);
    if (matched)
        return accepted;
    return protocolBlocks().count(Block(name)) > 0;
}

void ClientConnection::dispatch(Block& block)
{
    Captures captures;
    const BlockDescription* description = findDescription(m_descriptions, block.name(), captures);
    if (!description) {
        if (block.name() != EndPreamble::kBlockName && block.name() != Preamble::kBlockName)
            BlockProtocol::dprintf("TROV: Unregistered block %s received\n", block.name().c_str());
        return;
    }
    try {
        description->decode(block, captures, m_clientInfo); // replies are not sent by a client
    } catch (const std::exception& e) {
        qWarning("ClientConnection: decoding block %s failed: %s", block.name().c_str(), e.what());
    }
}

void ClientConnection::onData(ByteVector&& data)
{
    if (m_decoder.failed())
        return;
    std::vector<Block> blocks;
    m_decoder.decode(std::move(data),
                     [this](const std::string& name, bool colon, Block::Format& format) {
                         return validateBlock(name, colon, format);
                     },
                     blocks);
    for (auto& block : blocks) {
        const std::string& name = block.name();
        if (name == Response::kAckString || name == Response::kNakString) {
            if (m_pendingCallback) {
                CompletionCallback cb = std::move(m_pendingCallback);
                m_pendingCallback = {};
                cb(name == Response::kAckString ? SendStatus::Ack : SendStatus::Nack);
            }
            sendNextBlock();
        } else {
            dispatch(block);
        }
    }
    if (m_decoder.failed()) {
        qWarning("ClientConnection: %s received, resetting the connection",
                 BlockDecoder::errorText(m_decoder.error()));
        if (m_connection)
            m_connection->close();
    }
}

} // namespace BlockProtocol
