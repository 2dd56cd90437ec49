#include "BlockServer.h"

#include "Preamble.h"

#include <QtGlobal>

#include <exception>

namespace BlockProtocol {

// ---- IncomingConnection ------------------------------------------------------------------

IncomingConnection::IncomingConnection(std::unique_ptr<TCPConnection>&& connection,
                                       const std::vector<BlockDescription>& descriptions, const std::string& version,
                                       const std::vector<Block>& preambleBlocks)
    : m_connection(std::move(connection))
    , m_descriptions(descriptions)
{
    m_clientInfo.address = m_connection->getIpV4SourceAddress();
    m_clientInfo.connection = m_connection.get();
    m_connection->setDataReceivedCallback([this](ByteVector&& data) { onData(std::move(data)); });
    sendPreamble(version, preambleBlocks);
}

IncomingConnection::IncomingConnection(IncomingConnection&& other)
    : m_decoder(std::move(other.m_decoder))
    , m_clientInfo(other.m_clientInfo)
    , m_connection(std::move(other.m_connection))
    , m_descriptions(other.m_descriptions)
{
    if (m_connection)
        m_connection->setDataReceivedCallback([this](ByteVector&& data) { onData(std::move(data)); });
}

IncomingConnection::~IncomingConnection()
{
    if (m_connection)
        m_connection->setDataReceivedCallback({});
}

bool IncomingConnection::send(const Block& block) const
{
    std::string error;
    if (!BlockEncoder::isEncodable(block, &error)) {
        qWarning("BlockProtocolServer: block %s not sent: %s", block.name().c_str(), error.c_str());
        return false;
    }
    return m_connection->sendData(BlockEncoder::encode(block));
}

bool IncomingConnection::send(const std::vector<Block>& blocks) const
{
    std::vector<Block> good;
    good.reserve(blocks.size());
    for (const auto& b : blocks) {
        std::string error;
        if (BlockEncoder::isEncodable(b, &error))
            good.push_back(b);
        else
            qWarning("BlockProtocolServer: block %s not sent: %s", b.name().c_str(), error.c_str());
    }
    const ByteVector bytes = BlockEncoder::encode(good);
    if (bytes.empty())
        return good.size() == blocks.size();
    return m_connection->sendData(bytes) && good.size() == blocks.size();
}

bool IncomingConnection::sendAck() const
{
    return m_connection->sendData(Response::kAckString + "\n\n");
}

bool IncomingConnection::sendNack() const
{
    return m_connection->sendData(Response::kNakString + "\n\n");
}

void IncomingConnection::sendPreamble(const std::string& version, const std::vector<Block>& preambleBlocks)
{
    Block preamble(Preamble::kBlockName);
    preamble.addKeyValue(Preamble::encode(version));
    send(preamble);
    send(preambleBlocks);
    send(Block(EndPreamble::kBlockName));
}

bool IncomingConnection::validateBlock(const std::string& name, bool colon, Block::Format& format) const
{
    bool matched = false;
    return acceptByDescriptions(m_descriptions, name, colon, format, matched);
}

void IncomingConnection::answer(Block* block)
{
    if (!block) {
        sendNack();
        return;
    }
    Captures captures;
    const BlockDescription* description = findDescription(m_descriptions, block->name(), captures);
    if (!description) {
        BlockProtocol::dprintf("TROV: Unregistered block %s received\n", block->name().c_str());
        sendNack();
        return;
    }
    std::vector<Block> replies;
    try {
        replies = description->decode(*block, captures, m_clientInfo);
    } catch (const std::exception& e) {
        qWarning("BlockProtocolServer: decoding block %s failed: %s", block->name().c_str(), e.what());
        sendNack();
        return;
    } catch (...) {
        qWarning("BlockProtocolServer: decoding block %s failed", block->name().c_str());
        sendNack();
        return;
    }
    sendAck();
    if (!replies.empty())
        send(replies);
}

void IncomingConnection::onData(ByteVector&& data)
{
    if (m_decoder.failed())
        return;
    // Collect first: a decode function may change the description list.
    std::vector<std::pair<bool, Block>> ended;
    m_decoder.decode(
        data.data(), data.size(),
        [this](const std::string& name, bool colon, Block::Format& format) { return validateBlock(name, colon, format); },
        [&ended](Block* block) {
            if (block)
                ended.emplace_back(true, std::move(*block));
            else
                ended.emplace_back(false, Block());
        });
    for (auto& e : ended)
        answer(e.first ? &e.second : nullptr);
    if (m_decoder.failed()) {
        qWarning("BlockProtocolServer: %s from %s, resetting the connection", BlockDecoder::errorText(m_decoder.error()),
                 ipv4ToString(m_clientInfo.address).c_str());
        m_connection->close();
    }
}

// ---- ServerBase --------------------------------------------------------------------------

ServerBase::ServerBase(const std::string& version, PreambleBlocksFunction&& preambleBlocks)
    : m_version(version)
    , m_preambleBlocks(std::move(preambleBlocks))
{
}

ServerBase::~ServerBase()
{
    // Connections go before the sockets that accepted them.
    m_connections.clear();
    m_sockets.clear();
}

Port ServerBase::listeningPort(uint32_t address) const
{
    auto it = m_sockets.find(address);
    return it == m_sockets.end() ? 0 : it->second->port();
}

void ServerBase::addSocket(std::unique_ptr<TCPSocket>&& socket)
{
    const uint32_t address = socket->ipAddress();
    BlockProtocol::dprintf("BlockProtocolServer listening on %s:%hu\n", ipv4ToString(address).c_str(), socket->port());
    socket->setConnectionOpenedCallback([this, address](std::unique_ptr<TCPConnection>&& connection) {
        onConnectionOpened(std::move(connection), address);
    });
    m_sockets.emplace(address, std::move(socket)); // an existing socket under the address stays
}

void ServerBase::dropConnectionsOf(uint32_t listenAddress)
{
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (it->second.listenAddress == listenAddress)
            it = m_connections.erase(it);
        else
            ++it;
    }
}

std::vector<uint32_t> ServerBase::socketAddresses() const
{
    std::vector<uint32_t> addresses;
    for (const auto& s : m_sockets)
        addresses.push_back(s.first);
    return addresses;
}

void ServerBase::removeSocket(uint32_t address)
{
    auto it = m_sockets.find(address);
    if (it == m_sockets.end())
        return;
    BlockProtocol::dprintf("BlockProtocolServer stop listening on %s:%hu\n", ipv4ToString(address).c_str(),
                           it->second->port());
    dropConnectionsOf(address);
    m_sockets.erase(it);
}

void ServerBase::clearSockets()
{
    m_connections.clear();
    m_sockets.clear();
}

void ServerBase::addBlockDescription(const BlockDescription& description)
{
    m_descriptions.push_back(description);
}

void ServerBase::addBlockDescriptions(std::initializer_list<BlockDescription> descriptions)
{
    for (const auto& d : descriptions)
        m_descriptions.push_back(d);
}

void ServerBase::sendIncomingConnections(const std::function<Block(const ClientInfo&)>& makeBlock) const
{
    for (const auto& entry : m_connections)
        entry.second.connection->send(makeBlock(entry.second.connection->clientInfo()));
}

void ServerBase::sendIncomingConnections(const Block& block) const
{
    for (const auto& entry : m_connections)
        entry.second.connection->send(block);
}

void ServerBase::sendIncomingConnections(const std::vector<Block>& blocks) const
{
    for (const auto& entry : m_connections)
        entry.second.connection->send(blocks);
}

void ServerBase::onConnectionOpened(std::unique_ptr<TCPConnection>&& connection, uint32_t listenAddress)
{
    TCPConnection* key = connection.get();
    if (m_connections.count(key))
        return;
    connection->setConnectionClosedCallback([this] { sweepClosed(); });
    ClientInfo info;
    info.address = connection->getIpV4SourceAddress();
    const std::vector<Block> blocks = m_preambleBlocks(info);
    auto incoming = std::make_unique<IncomingConnection>(std::move(connection), m_descriptions, m_version, blocks);
    m_connections.emplace(key, Held{std::move(incoming), listenAddress});
}

void ServerBase::sweepClosed()
{
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        const IncomingConnection& c = *it->second.connection;
        if (c.isClosed()) {
            if (c.hasPartialData())
                qWarning("BlockProtocolServer: %s closed inside a block; partial block dropped",
                         ipv4ToString(c.clientInfo().address).c_str());
            it = m_connections.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- BlockProtocolServer -----------------------------------------------------------------

BlockProtocolServer::~BlockProtocolServer()
{
    clearSockets();
}

bool BlockProtocolServer::listen(uint32_t address, Port port)
{
    auto socket = std::make_unique<QtTCPSocket>(address, port);
    if (!socket->listen())
        return false;
    addSocket(std::move(socket));
    return true;
}

bool BlockProtocolServer::start(Port port)
{
    return listen(0, port);
}

bool BlockProtocolServer::start(int, Port)
{
    return false;
}

void BlockProtocolServer::stop()
{
    // Every socket this server listens on, whatever its address.
    for (uint32_t a : socketAddresses())
        removeSocket(a);
}

void BlockProtocolServer::stop(int)
{
}

} // namespace BlockProtocol
