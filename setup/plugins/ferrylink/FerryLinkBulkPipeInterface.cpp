#include "FerryLinkBulkPipeInterface.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Vyn {
namespace USBTunnel {
namespace V1 {

using AbstractUSB::USBDirection;
using AbstractUSB::USBResult;

namespace {

constexpr size_t kOpenedSize = 4;
constexpr size_t kTokensSize = 12;
constexpr size_t kTransferSize = 12;
constexpr size_t kClosedSize = 6;

// Fields from the device are taken as they arrive: least significant byte first.
uint16_t LE16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
uint64_t LE64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

USBBulkPipeInterface::USBBulkPipeInterface(std::unique_ptr<AbstractUSB::AbstractUSBDevice> device,
                                           USBTunnelConnectionSource& source, TokensReceived tokensReceived,
                                           TransferReceived transferReceived, ConnectionOpened connectionOpened,
                                           ConnectionClosed connectionClosed, ReceiveFinished receiveFinished,
                                           GrantExceeded grantExceeded)
    : connectionSource_(source)
    , tokensReceived_(std::move(tokensReceived))
    , transferReceived_(std::move(transferReceived))
    , connectionOpened_(std::move(connectionOpened))
    , connectionClosed_(std::move(connectionClosed))
    , receiveFinished_(std::move(receiveFinished))
    , grantExceeded_(std::move(grantExceeded))
    , device_(std::move(device))
{
    workThread_.reset(new WorkThread());
    heartbeatThread_.reset(new HeartbeatThread(kHeartbeatMs, [this] { sendHeartbeat(); }));
    bool exclusive = false;
    try {
        if (!device_)
            throw std::runtime_error("Unable to find interface");
        findInterface();
        exclusive = true;
        findPipes();
    } catch (...) {
        workThread_->stop();
        if (exclusive)
            interface_->releaseExclusive();
        interface_.reset();
        device_.reset();
        throw;
    }
    workThread_->queue(WorkThread::Task([this] { guarded([this] { scheduleReadImpl(); }); }));
    heartbeatThread_->start();
}

USBBulkPipeInterface::~USBBulkPipeInterface()
{
    stop();
    heartbeatThread_.reset();
    workThread_.reset();
    interface_.reset();
    device_.reset();
}

void USBBulkPipeInterface::findInterface()
{
    interface_ = device_->getFirstInterface(kTunnelInterfaceClass, kTunnelInterfaceSubClass);
    if (!interface_)
        throw std::runtime_error("Unable to find interface");
    if (!interface_->takeExclusive())
        throw std::runtime_error("Failed to take exclusive access of interface");
}

void USBBulkPipeInterface::findPipes()
{
    if (interface_->controlRequest(USBDirection::Out, kResetRequest, nullptr, 0) != USBResult::Success)
        throw std::runtime_error("Failed to reset");
    uint8_t v1[2] = {1, 0}; // version 1, least significant byte first; no other is asked for
    if (interface_->controlRequest(USBDirection::Out, kVersionRequest, v1, 2) != USBResult::Success)
        throw std::runtime_error("Didn't get the version we wanted");
    for (const AbstractUSB::USBEndpoint& e : interface_->getEndpoints()) {
        if (!e.isBulk)
            continue;
        if (e.direction == USBDirection::In) {
            readPipe_ = e.pipe;
        } else {
            writePipe_ = e.pipe;
            maxPacketSize_ = e.maxPacketSize;
        }
    }
    if (writePipe_ == 0)
        throw std::runtime_error("Couldn't find output pipe");
    if (readPipe_ == 0)
        throw std::runtime_error("Couldn't find input pipe");
    if (maxPacketSize_ == 0)
        throw std::runtime_error("Couldn't find output pipe");
    bounceBuffer_.assign(maxPacketSize_, 0);
    interface_->clearPipeStall(writePipe_);
    interface_->clearPipeStall(readPipe_);
}

void USBBulkPipeInterface::stop()
{
    if (!interface_)
        return;
    interface_->clearPipeStall(writePipe_);
    interface_->clearPipeStall(readPipe_);
    workThread_->stop();
    heartbeatThread_->stop();
    // Transfers in flight are given back before anybody hears of the end.
    interface_->releaseExclusive();
    endReception();
    interface_.reset();
}

void USBBulkPipeInterface::endReception()
{
    ReceiveFinished finished;
    receptionEnded_ = true;
    {
        std::lock_guard<std::mutex> lock(finishMutex_);
        finished = std::move(receiveFinished_);
        receiveFinished_ = nullptr;
    }
    if (finished)
        finished();
}

void USBBulkPipeInterface::guarded(const std::function<void()>& step)
{
    // A device never ends the process: what it did wrong ends reception.
    try {
        step();
    } catch (const std::exception& e) {
        USB::VynUsbLog("USBBulkPipeInterface", 1, "%s", e.what());
        readPending_ = false;
        endReception();
    }
}

bool USBBulkPipeInterface::queueOnWorkThread(std::function<void()>&& task)
{
    return workThread_->queue(std::move(task));
}

bool USBBulkPipeInterface::isOnWorkThread() const
{
    return workThread_ && std::this_thread::get_id() == workThread_->workThreadId();
}

void USBBulkPipeInterface::sendHeartbeat()
{
    workThread_->queue(WorkThread::Task([this] {
        if (interface_)
            interface_->write(writePipe_, nullptr, 0, kHeartbeatWriteTimeoutMs);
    }));
}

void USBBulkPipeInterface::scheduleReadImpl()
{
    if (readPending_ || receptionEnded_)
        return;
    readPending_ = true;
    auto done = onWorkThread(*workThread_, std::function<void(USBResult, size_t)>([this](USBResult r, size_t n) {
                                 guarded([this, r, n] { headerReadComplete(r, n); });
                             }));
    if (interface_->readAsync(readPipe_, headerBuffer_.data(), kHeaderSize, std::move(done)) != USBResult::Success) {
        readPending_ = false;
        endReception();
    }
}

void USBBulkPipeInterface::headerReadComplete(USBResult result, size_t n)
{
    readPending_ = false;
    if (result != USBResult::Success) {
        endReception();
        return;
    }
    if (handleMessage(std::min(n, kHeaderSize)))
        workThread_->queue(WorkThread::Task([this] { guarded([this] { scheduleReadImpl(); }); }));
}

bool USBBulkPipeInterface::handleMessage(size_t n)
{
    if (n == 0)
        return true;
    if (n < 4)
        throw std::runtime_error("Failed to read message header");
    const uint8_t* b = headerBuffer_.data();
    const uint16_t connection = LE16(b + 2);
    switch (MessageType(LE16(b))) {
    case MessageType::ConnectionOpened:
        if (n != kOpenedSize)
            throw std::runtime_error("Failed to read connection open message");
        if (connectionOpened_)
            connectionOpened_(connection);
        return true;
    case MessageType::Tokens:
        if (n != kTokensSize)
            throw std::runtime_error("Failed to read token message");
        if (tokensReceived_)
            tokensReceived_(connection, LE16(b + 4));
        return true;
    case MessageType::Transfer:
        if (n != kTransferSize)
            throw std::runtime_error("Message size != transfer message size");
        handleTransfer(connection, LE64(b + 4));
        return false;
    case MessageType::ConnectionClosed:
        if (n != kClosedSize)
            throw std::runtime_error("Failed to read connection open message");
        if (connectionClosed_)
            connectionClosed_(connection, LE16(b + 4));
        return true;
    default:
        throw std::runtime_error("USBBulkPipeInterface received message it shouldn't have been sent");
    }
}

void USBBulkPipeInterface::handleTransfer(uint16_t connection, uint64_t length)
{
    transferConnection_ = connection;
    transferRemaining_ = length;
    transferDiscard_ = false;
    USBTunnelConnection* c = connectionSource_.connection(connection);
    if (!c) {
        // Consumed without being stored.
        USB::VynUsbLog("USBBulkPipeInterface", 2, "received data for connection that doesn't exist");
        transferDiscard_ = true;
    } else if (length > c->grantedRecvBytes()) {
        transferDiscard_ = true;
        if (grantExceeded_)
            grantExceeded_(connection);
    }
    if (transferRemaining_ == 0) {
        if (!transferDiscard_ && transferReceived_)
            transferReceived_(connection);
        workThread_->queue(WorkThread::Task([this] { guarded([this] { scheduleReadImpl(); }); }));
        return;
    }
    scheduleDataRead();
}

void USBBulkPipeInterface::scheduleDataRead()
{
    USBTunnelConnection* c = transferDiscard_ ? nullptr : connectionSource_.connection(transferConnection_);
    if (!c)
        transferDiscard_ = true; // dropped meanwhile: the rest is consumed
    readPending_ = true;
    const uint64_t P = maxPacketSize_;
    void* target = bounceBuffer_.data();
    size_t size = bounceBuffer_.size();
    bool copy = true;
    if (c) {
        const auto point = c->contiguousRecvPoint();
        const uint64_t S = point.second;
        const uint64_t R = transferRemaining_;
        if (R <= S || S % P == 0) {
            size = size_t(S);
            copy = false;
        } else if (S - S % P > 0) {
            size = size_t(S - S % P);
            copy = false;
        }
        if (!copy)
            target = point.first;
    }
    auto done = onWorkThread(*workThread_, std::function<void(USBResult, size_t)>([this, copy](USBResult r, size_t n) {
                                 guarded([this, r, n, copy] { dataReadComplete(r, n, copy); });
                             }));
    if (interface_->readAsync(readPipe_, target, size, std::move(done)) != USBResult::Success) {
        readPending_ = false;
        endReception();
    }
}

void USBBulkPipeInterface::dataReadComplete(USBResult result, size_t n, bool copy)
{
    USBTunnelConnection* c = transferDiscard_ ? nullptr : connectionSource_.connection(transferConnection_);
    readPending_ = false;
    if (result != USBResult::Success) {
        endReception();
        return;
    }
    if (n > transferRemaining_)
        throw std::runtime_error("USBBulkPipeInterface received more payload than announced");
    if (!c) {
        transferDiscard_ = true;
    } else if (copy) {
        c->writeBytes(reinterpret_cast<const char*>(bounceBuffer_.data()), n);
    } else {
        c->updateRecvPoint(n);
    }
    transferRemaining_ -= n;
    if (transferRemaining_ != 0) {
        scheduleDataRead();
        return;
    }
    if (!transferDiscard_ && transferReceived_)
        transferReceived_(transferConnection_);
    transferDiscard_ = false;
    workThread_->queue(WorkThread::Task([this] { guarded([this] { scheduleReadImpl(); }); }));
}

template <class Message>
bool USBBulkPipeInterface::sendMessage(const Message& m, Done done)
{
    heartbeatThread_->resetHeartbeat();
    auto wire = std::make_shared<Message>(ToConnectionEndian(m));
    const void* data = wire.get();
    return setupAsyncCall(*interface_, writePipe_, *workThread_, data, sizeof(Message),
                          [wire, done = std::move(done)](bool delivered) {
                              if (done)
                                  done(delivered);
                          });
}

template <class Message>
bool USBBulkPipeInterface::sendMessageSync(const Message& m)
{
    heartbeatThread_->resetHeartbeat();
    const Message wire = ToConnectionEndian(m);
    return interface_ && interface_->write(writePipe_, &wire, sizeof wire) == USBResult::Success;
}

namespace {
OpenConnectionTCPMessage TcpOpen(uint16_t connection, uint16_t port)
{
    return {{{MessageType::OpenConnection, connection}, ConnectionType::TCP}, port};
}
OpenConnectionTestMessage TestOpen(uint16_t connection, uint8_t kind, uint64_t v1, uint64_t v2)
{
    return {{{MessageType::OpenConnection, connection}, ConnectionType::Test}, kind, v1, v2};
}
} // namespace

bool USBBulkPipeInterface::openTCPConnectionAsync(uint16_t connection, uint16_t port, Done done)
{
    return interface_ && sendMessage(TcpOpen(connection, port), std::move(done));
}

bool USBBulkPipeInterface::openTestConnectionAsync(uint16_t connection, uint8_t testKind, uint64_t testValue1,
                                                   uint64_t testValue2, Done done)
{
    return interface_ && sendMessage(TestOpen(connection, testKind, testValue1, testValue2), std::move(done));
}

bool USBBulkPipeInterface::closeConnectionAsync(uint16_t connection, Done done)
{
    return interface_ && sendMessage(CloseConnectionMessage{{MessageType::CloseConnection, connection}}, std::move(done));
}

bool USBBulkPipeInterface::grantTokensAsync(uint16_t connection, uint16_t tokens, Done done)
{
    return interface_ && sendMessage(TokensMessage{{MessageType::Tokens, connection}, tokens}, std::move(done));
}

bool USBBulkPipeInterface::writeDataAsync(uint16_t connection, const char* data, uint32_t length, uint16_t&, Done done)
{
    return writeDataAsync(connection, data, length, std::move(done));
}

bool USBBulkPipeInterface::writeDataAsync(uint16_t connection, const char* data, uint32_t length, Done done)
{
    if (!interface_)
        return false;
    heartbeatThread_->resetHeartbeat();
    if (!sendMessage(TransferMessage{{MessageType::Transfer, connection}, length}, nullptr))
        return false;
    if (length % maxPacketSize_ != 0)
        return setupAsyncCall(*interface_, writePipe_, *workThread_, data, length, std::move(done));
    if (!setupAsyncCall(*interface_, writePipe_, *workThread_, data, length, nullptr))
        return false;
    return setupAsyncCall(*interface_, writePipe_, *workThread_, nullptr, 0, std::move(done));
}

bool USBBulkPipeInterface::openTCPConnection(uint16_t connection, uint16_t port)
{
    return sendMessageSync(TcpOpen(connection, port));
}

bool USBBulkPipeInterface::openTestConnection(uint16_t connection, uint8_t testKind, uint64_t testValue1,
                                              uint64_t testValue2)
{
    return sendMessageSync(TestOpen(connection, testKind, testValue1, testValue2));
}

bool USBBulkPipeInterface::closeConnection(uint16_t connection)
{
    return sendMessageSync(CloseConnectionMessage{{MessageType::CloseConnection, connection}});
}

bool USBBulkPipeInterface::grantTokens(uint16_t connection, uint16_t tokens)
{
    return sendMessageSync(TokensMessage{{MessageType::Tokens, connection}, tokens});
}

bool USBBulkPipeInterface::writeData(uint16_t connection, const char* data, uint32_t length)
{
    if (!interface_)
        return false;
    if (!sendMessageSync(TransferMessage{{MessageType::Transfer, connection}, length}))
        return false;
    bool ok = interface_->write(writePipe_, data, length) == USBResult::Success;
    if (ok && length % maxPacketSize_ == 0)
        ok = interface_->write(writePipe_, nullptr, 0) == USBResult::Success;
    return ok;
}

} // namespace V1
} // namespace USBTunnel
} // namespace Vyn
