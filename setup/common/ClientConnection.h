#pragma once

#include "Block.h"
#include "BlockDescription.h"
#include "Transport.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace BlockProtocol {

// One conversation with a block-protocol server: one block in flight at a time, each answered by
// "ACK" or "NAK" within the response wait, received blocks dispatched to the descriptions.
class ClientConnection {
public:
    enum class SendStatus : int32_t { Ack = 0, Nack = 1, Timeout = 2 };
    using CompletionCallback = std::function<void(SendStatus)>;
    using ClosedCallback = std::function<void()>;

    static constexpr uint32_t kResponseTimeoutMs = 3000;

    ClientConnection(std::unique_ptr<TCPConnection>&& connection, const Platform& platform,
                     std::vector<BlockDescription>&& descriptions);
    ClientConnection(ClientConnection&& other);
    ClientConnection& operator=(ClientConnection&& other);
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;
    ~ClientConnection();

    // False when the connection refused the bytes (the block stays first in the queue) or when
    // the block holds a line break in its name, a key or a value (the block is not queued).
    bool sendData(Block&& block, CompletionCallback&& callback);
    bool sendData(std::vector<Block>&& blocks, CompletionCallback&& callback);

    void setConnectionClosedCallback(const ClosedCallback& callback) { m_closedCallback = callback; }
    const ClientInfo& clientInfo() const { return m_clientInfo; }
    bool isOpen() const { return m_open; }
    void close();
    // Ends the wait for the block in flight; its callback completes with Timeout.
    void clearTimer();

    // The wait for "ACK" or "NAK"; 3000 ms unless changed.
    void setResponseTimeout(uint32_t milliseconds) { m_responseTimeoutMs = milliseconds; }
    bool awaitingResponse() const { return m_responseTimer != nullptr; }
    size_t queuedBlocks() const { return m_sendQueue.size(); }

private:
    void registerCallbacks();
    void onData(ByteVector&& data);
    bool validateBlock(const std::string& name, bool colon, Block::Format& format) const;
    bool sendNextBlock();
    void armTimer(uint32_t milliseconds);
    void onResponseTimeout();
    void onConnectionClosed();
    void dispatch(Block& block);
    void completeDropped(std::deque<std::pair<Block, CompletionCallback>>& queue, CompletionCallback& pending);
    void takeFrom(ClientConnection& other);

    BlockDecoder m_decoder;
    ClientInfo m_clientInfo;
    std::unique_ptr<TCPConnection> m_connection;
    const Platform* m_platform;
    std::vector<BlockDescription> m_descriptions;
    std::unique_ptr<TimedCallback> m_responseTimer;
    std::deque<std::pair<Block, CompletionCallback>> m_sendQueue;
    CompletionCallback m_pendingCallback;
    ClosedCallback m_closedCallback;
    bool m_open = false;
    uint32_t m_responseTimeoutMs = kResponseTimeoutMs;
};

} // namespace BlockProtocol
