#pragma once

#include "Block.h"
#include "BlockDescription.h"
#include "Transport.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace BlockProtocol {

// The server's side of one accepted connection: sends the preamble, answers every ended block
// with exactly one "ACK" or "NAK" in order, and sends back what the descriptions return.
class IncomingConnection {
public:
    IncomingConnection(std::unique_ptr<TCPConnection>&& connection, const std::vector<BlockDescription>& descriptions,
                       const std::string& version, const std::vector<Block>& preambleBlocks);
    IncomingConnection(IncomingConnection&& other);
    IncomingConnection(const IncomingConnection&) = delete;
    IncomingConnection& operator=(const IncomingConnection&) = delete;
    IncomingConnection& operator=(IncomingConnection&&) = delete;
    ~IncomingConnection();

    // False when the connection refused the bytes or a block holds a line break.
    bool send(const Block& block) const;
    bool send(const std::vector<Block>& blocks) const;
    bool sendAck() const;
    bool sendNack() const;

    const ClientInfo& clientInfo() const { return m_clientInfo; }
    TCPConnection* tcpConnection() const { return m_connection.get(); }
    bool isClosed() const { return m_connection->isClosed(); }
    // True while a block or a line is only partly received.
    bool hasPartialData() const { return m_decoder.hasPartialData(); }

private:
    void sendPreamble(const std::string& version, const std::vector<Block>& preambleBlocks);
    void onData(ByteVector&& data);
    bool validateBlock(const std::string& name, bool colon, Block::Format& format) const;
    void answer(Block* block);

    BlockDecoder m_decoder;
    ClientInfo m_clientInfo;
    std::unique_ptr<TCPConnection> m_connection;
    const std::vector<BlockDescription>& m_descriptions;
};

class ServerBase {
public:
    using PreambleBlocksFunction = std::function<std::vector<Block>(const ClientInfo&)>;

    ServerBase(const std::string& version, PreambleBlocksFunction&& preambleBlocks);
    virtual ~ServerBase();
    ServerBase(const ServerBase&) = delete;
    ServerBase& operator=(const ServerBase&) = delete;

    virtual bool start(Port port) = 0;
    virtual bool start(int interfaceIndex, Port port) = 0;
    virtual void stop() = 0;
    virtual void stop(int interfaceIndex) = 0;

    bool isRunning() const { return !m_sockets.empty(); }
    // The bound port of the socket held under the address, or 0.
    Port listeningPort(uint32_t address) const;

    void addSocket(std::unique_ptr<TCPSocket>&& socket);
    // Closes the connections the socket accepted, then releases the socket.
    void removeSocket(uint32_t address);
    void clearSockets();

    void addBlockDescription(const BlockDescription& description);
    void addBlockDescriptions(std::initializer_list<BlockDescription> descriptions);

    void sendIncomingConnections(const std::function<Block(const ClientInfo&)>& makeBlock) const;
    void sendIncomingConnections(const Block& block) const;
    void sendIncomingConnections(const std::vector<Block>& blocks) const;

    size_t connectionCount() const { return m_connections.size(); }
    std::vector<uint32_t> socketAddresses() const;

private:
    struct Held {
        std::unique_ptr<IncomingConnection> connection;
        uint32_t listenAddress;
    };

    void onConnectionOpened(std::unique_ptr<TCPConnection>&& connection, uint32_t listenAddress);
    void sweepClosed();
    void dropConnectionsOf(uint32_t listenAddress);

    std::unordered_map<uint32_t, std::unique_ptr<TCPSocket>> m_sockets;
    std::vector<BlockDescription> m_descriptions;
    std::unordered_map<TCPConnection*, Held> m_connections;
    std::string m_version;
    PreambleBlocksFunction m_preambleBlocks;
};

// The server on Qt sockets. start(port) listens on all local addresses; listen() binds the
// address it is given (127.0.0.1 for simulated devices).
class BlockProtocolServer : public ServerBase {
public:
    using ServerBase::ServerBase;
    ~BlockProtocolServer() override;

    bool start(Port port) override;
    bool start(int interfaceIndex, Port port) override;
    void stop() override;
    void stop(int interfaceIndex) override;

    bool listen(uint32_t address, Port port);
};

} // namespace BlockProtocol
