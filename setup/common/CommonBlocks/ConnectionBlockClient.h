#pragma once

// An AbstractBlockProtocolClient over the library's own ClientConnection: lets the handlers
// talk to a device through the library until a device connection supplies its own client.
#include "AbstractBlockProtocolClient.h"
#include "ClientConnection.h"
#include "Transport.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class ConnectionBlockClient : public AbstractBlockProtocolClient {
public:
    ConnectionBlockClient() = default;
    ~ConnectionBlockClient() override;
    ConnectionBlockClient(const ConnectionBlockClient&) = delete;
    ConnectionBlockClient& operator=(const ConnectionBlockClient&) = delete;

    // Takes an open connection and the descriptions of every handler that shares this client.
    void start(std::unique_ptr<BlockProtocol::TCPConnection>&& connection,
               std::vector<BlockProtocol::BlockDescription>&& descriptions);
    // Closes the connection; blocks still unanswered are reported as Timeout.
    void stop();
    bool isRunning() const;
    BlockProtocol::ClientConnection* connection() const { return m_connection.get(); }

    bool sendBlock(BlockProtocol::Block&& block) override;
    bool sendBlocks(std::vector<BlockProtocol::Block>&& blocks) override;
    bool sendBlockReportingResult(BlockProtocol::Block&& block, SendResultFunction&& onResult) override;

private:
    void complete(uint64_t id, SendStatus status);
    void failOutstanding();

    BlockProtocol::Platform m_platform;
    std::unique_ptr<BlockProtocol::ClientConnection> m_connection;
    std::map<uint64_t, SendResultFunction> m_outstanding;
    uint64_t m_nextId = 0;
    std::shared_ptr<ConnectionBlockClient*> m_self = std::make_shared<ConnectionBlockClient*>(this);
};
