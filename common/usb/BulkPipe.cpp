#include "BulkPipe.h"

#include <stdexcept>

namespace Vyn {
namespace USBTunnel {

using AbstractUSB::USBDirection;
using AbstractUSB::USBResult;

bool setupAsyncCall(AbstractUSB::AbstractUSBInterface& interface, uint8_t pipe, WorkThread& work, const void* data,
                    size_t size, std::function<void(bool)> done)
{
    auto completion = onWorkThread(work, std::function<void(USBResult)>([done = std::move(done)](USBResult r) {
                                       if (done)
                                           done(r == USBResult::Success);
                                   }));
    return interface.writeAsync(pipe, data, size, std::move(completion)) == USBResult::Success;
}

BulkPipe::BulkPipe(std::unique_ptr<AbstractUSB::AbstractUSBDevice> device, USBTunnelConnectionSource& source,
                   TokensReceived tokensReceived, TransferReceived transferReceived,
                   ConnectionOpened connectionOpened, ConnectionClosed connectionClosed,
                   ReceiveFinished receiveFinished, GrantExceeded grantExceeded, Versions versions)
    : connectionSource_(source)
    , tokensReceived_(std::move(tokensReceived))
    , transferReceived_(std::move(transferReceived))
    , connectionOpened_(std::move(connectionOpened))
    , connectionClosed_(std::move(connectionClosed))
    , grantExceeded_(std::move(grantExceeded))
    , device_(std::move(device))
    , receiveFinished_(std::move(receiveFinished))
{
    workThread_.reset(new WorkThread());
    heartbeatThread_.reset(new HeartbeatThread(kHeartbeatMs, [this] { sendHeartbeat(); }));
    bool exclusive = false;
    try {
        if (!device_)
            throw std::runtime_error("Unable to find interface");
        findInterface();
        exclusive = true;
        findPipes(versions);
    } catch (...) {
        workThread_->stop();
        if (exclusive)
            interface_->releaseExclusive();
        interface_.reset();
        device_.reset();
        throw;
    }
}

BulkPipe::~BulkPipe()
{
    stop();
    heartbeatThread_.reset();
    workThread_.reset();
    interface_.reset();
    device_.reset();
}

void BulkPipe::start()
{
    workThread_->queue(WorkThread::Task([this] { scheduleRead(); }));
    heartbeatThread_->start();
}

void BulkPipe::findInterface()
{
    interface_ = device_->getFirstInterface(kTunnelInterfaceClass, kTunnelInterfaceSubClass);
    if (!interface_)
        throw std::runtime_error("Unable to find interface");
    if (!interface_->takeExclusive())
        throw std::runtime_error("Failed to take exclusive access of interface");
}

void BulkPipe::findPipes(Versions versions)
{
    if (interface_->controlRequest(USBDirection::Out, kResetRequest, nullptr, 0) != USBResult::Success)
        throw std::runtime_error("Failed to reset");
    // The version as u16, least significant byte first.
    uint8_t v2[2] = {2, 0};
    if (versions == Versions::TwoThenOne &&
        interface_->controlRequest(USBDirection::Out, kVersionRequest, v2, 2) == USBResult::Success) {
        version2_ = true;
    } else {
        uint8_t v1[2] = {1, 0};
        if (interface_->controlRequest(USBDirection::Out, kVersionRequest, v1, 2) != USBResult::Success)
            throw std::runtime_error("Didn't get the version we wanted");
    }
    for (const AbstractUSB::USBEndpoint& e : interface_->getEndpoints()) {
        if (!e.isBulk)
            continue;
        if (e.direction == USBDirection::In) {
            inPipe_ = e.pipe;
        } else {
            outPipe_ = e.pipe;
            outMaxPacketSize_ = e.maxPacketSize;
        }
    }
    if (outPipe_ == 0)
        throw std::runtime_error("Couldn't find output pipe");
    if (inPipe_ == 0)
        throw std::runtime_error("Couldn't find input pipe");
    if (versions == Versions::OneOnly && outMaxPacketSize_ == 0)
        throw std::runtime_error("Couldn't find output pipe"); // payload reads are sized by it
    interface_->clearPipeStall(outPipe_);
    interface_->clearPipeStall(inPipe_);
}

void BulkPipe::stop()
{
    if (!interface_)
        return;
    interface_->clearPipeStall(outPipe_);
    interface_->clearPipeStall(inPipe_);
    workThread_->stop();
    heartbeatThread_->stop();
    // Transfers in flight are cancelled and given back before anybody hears of the end, so no
    // caller frees a buffer the USB layer still uses.
    interface_->releaseExclusive();
    finishReception();
    interface_.reset();
    receptionStopped();
}

void BulkPipe::finishReception()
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

bool BulkPipe::queueOnWorkThread(std::function<void()>&& task)
{
    return workThread_->queue(std::move(task));
}

bool BulkPipe::isOnWorkThread() const
{
    return workThread_ && std::this_thread::get_id() == workThread_->workThreadId();
}

void BulkPipe::sendHeartbeat()
{
    // A finite time-out: a device that takes no OUT data cannot hold the work thread for ever.
    workThread_->queue(WorkThread::Task([this] {
        if (interface_)
            interface_->write(outPipe_, nullptr, 0, kHeartbeatWriteTimeoutMs);
    }));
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

bool BulkPipe::openTCPConnectionAsync(uint16_t connection, uint16_t port, Done done)
{
    return interface_ && sendMessage(TcpOpen(connection, port), std::move(done));
}

bool BulkPipe::openTestConnectionAsync(uint16_t connection, uint8_t testKind, uint64_t testValue1,
                                       uint64_t testValue2, Done done)
{
    return interface_ && sendMessage(TestOpen(connection, testKind, testValue1, testValue2), std::move(done));
}

bool BulkPipe::closeConnectionAsync(uint16_t connection, Done done)
{
    return interface_ && sendMessage(CloseConnectionMessage{{MessageType::CloseConnection, connection}}, std::move(done));
}

bool BulkPipe::grantTokensAsync(uint16_t connection, uint16_t tokens, Done done)
{
    return interface_ && sendMessage(TokensMessage{{MessageType::Tokens, connection}, tokens}, std::move(done));
}

bool BulkPipe::openTCPConnection(uint16_t connection, uint16_t port)
{
    return sendMessageSync(TcpOpen(connection, port));
}

bool BulkPipe::openTestConnection(uint16_t connection, uint8_t testKind, uint64_t testValue1, uint64_t testValue2)
{
    return sendMessageSync(TestOpen(connection, testKind, testValue1, testValue2));
}

bool BulkPipe::closeConnection(uint16_t connection)
{
    return sendMessageSync(CloseConnectionMessage{{MessageType::CloseConnection, connection}});
}

bool BulkPipe::grantTokens(uint16_t connection, uint16_t tokens)
{
    return sendMessageSync(TokensMessage{{MessageType::Tokens, connection}, tokens});
}

} // namespace USBTunnel
} // namespace Vyn
