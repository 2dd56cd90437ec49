#include "ConnectionBlockClient.h"

#include <QtGlobal>

AbstractBlockProtocolClient::~AbstractBlockProtocolClient() = default;

ConnectionBlockClient::~ConnectionBlockClient()
{
    m_self.reset();
    m_connection.reset();
    failOutstanding();
}

void ConnectionBlockClient::start(std::unique_ptr<BlockProtocol::TCPConnection>&& connection,
                                  std::vector<BlockProtocol::BlockDescription>&& descriptions)
{
    if (m_connection && m_connection->isOpen()) {
        qWarning("ConnectionBlockClient already started");
        return;
    }
    if (!connection || connection->isClosed()) {
        qWarning("ConnectionBlockClient: device not open");
        return;
    }
    failOutstanding();
    m_connection = std::make_unique<BlockProtocol::ClientConnection>(std::move(connection), m_platform,
                                                                     std::move(descriptions));
    std::weak_ptr<ConnectionBlockClient*> self = m_self;
    m_connection->setConnectionClosedCallback([self] {
        if (const auto alive = self.lock())
            (*alive)->failOutstanding();
    });
}

void ConnectionBlockClient::stop()
{
    if (m_connection)
        m_connection->close();
    failOutstanding();
}

bool ConnectionBlockClient::isRunning() const
{
    return m_connection && m_connection->isOpen();
}

bool ConnectionBlockClient::sendBlock(BlockProtocol::Block&& block)
{
    return sendBlockReportingResult(std::move(block), SendResultFunction());
}

bool ConnectionBlockClient::sendBlocks(std::vector<BlockProtocol::Block>&& blocks)
{
    for (auto& b : blocks) {
        if (!sendBlock(std::move(b)))
            return false;
    }
    return true;
}

bool ConnectionBlockClient::sendBlockReportingResult(BlockProtocol::Block&& block, SendResultFunction&& onResult)
{
    if (!isRunning()) {
        if (onResult)
            onResult(Timeout);
        return false;
    }
    std::string error;
    if (!BlockProtocol::BlockEncoder::isEncodable(block, &error)) {
        // Refused here, before anything reached the device.
        qWarning("ConnectionBlockClient: block %s refused: %s", block.name().c_str(), error.c_str());
        if (onResult)
            onResult(Nak);
        return false;
    }
    const uint64_t id = ++m_nextId;
    if (onResult)
        m_outstanding.emplace(id, std::move(onResult));
    std::weak_ptr<ConnectionBlockClient*> self = m_self;
    const bool ok = m_connection->sendData(std::move(block), [self, id](BlockProtocol::ClientConnection::SendStatus s) {
        const auto alive = self.lock();
        if (!alive)
            return;
        using S = BlockProtocol::ClientConnection::SendStatus;
        (*alive)->complete(id, s == S::Ack ? Ack : s == S::Nack ? Nak : Timeout);
    });
    if (!ok) {
        // The write failed; no answer will come for this block.
        complete(id, Timeout);
        if (m_connection)
            m_connection->close();
    }
    return ok;
}

void ConnectionBlockClient::complete(uint64_t id, SendStatus status)
{
    const auto it = m_outstanding.find(id);
    if (it == m_outstanding.end())
        return;
    SendResultFunction fn = std::move(it->second);
    m_outstanding.erase(it);
    if (fn)
        fn(status);
}

void ConnectionBlockClient::failOutstanding()
{
    std::map<uint64_t, SendResultFunction> outstanding;
    outstanding.swap(m_outstanding);
    for (auto& entry : outstanding) {
        if (entry.second)
            entry.second(Timeout);
    }
}
