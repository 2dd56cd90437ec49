#include "FerryLinkBulkPipeInterface.h"

#include "USBTunnelImpl.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Vyn {
namespace USBTunnel {
namespace V1 {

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
    : BulkPipe(std::move(device), source, std::move(tokensReceived), std::move(transferReceived),
               std::move(connectionOpened), std::move(connectionClosed), std::move(receiveFinished),
               std::move(grantExceeded), Versions::OneOnly)
{
    bounceBuffer_.assign(outMaxPacketSize_, 0);
    start();
}

USBBulkPipeInterface::~USBBulkPipeInterface()
{
    stop(); // before the read state goes: the work thread uses it until joined
}

void USBBulkPipeInterface::scheduleRead()
{
    guarded([this] { scheduleReadImpl(); });
}

void USBBulkPipeInterface::guarded(const std::function<void()>& step)
{
    // A device never ends the process: what it did wrong ends reception.
    try {
        step();
    } catch (const std::exception& e) {
        USB::VynUsbLog("USBBulkPipeInterface", 1, "%s", e.what());
        readPending_ = false;
        finishReception();
    }
}

void USBBulkPipeInterface::scheduleReadImpl()
{
    if (readPending_ || receptionEnded_)
        return;
    readPending_ = true;
    auto done = onWorkThread(*workThread_, std::function<void(USBResult, size_t)>([this](USBResult r, size_t n) {
                                 guarded([this, r, n] { headerReadComplete(r, n); });
                             }));
    if (interface_->readAsync(inPipe_, headerBuffer_.data(), kHeaderSize, std::move(done)) != USBResult::Success) {
        readPending_ = false;
        finishReception();
    }
}

void USBBulkPipeInterface::headerReadComplete(USBResult result, size_t n)
{
    readPending_ = false;
    if (result != USBResult::Success) {
        finishReception();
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
    std::shared_ptr<USBTunnelConnection> c;
    if (!transferDiscard_)
        c = connectionSource_.holdConnection(transferConnection_);
    if (!c)
        transferDiscard_ = true; // dropped meanwhile: the rest is consumed
    readPending_ = true;
    const uint64_t P = outMaxPacketSize_;
    void* target = bounceBuffer_.data();
    size_t size = bounceBuffer_.size();
    bool copy = true;
    if (c) {
        const auto point = c->contiguousRecvPoint();
        const uint64_t S = point.second;
        const uint64_t R = transferRemaining_;
        if (S == 0) {
            // A full ring (only beyond the grant): one packet through the bounce buffer.
        } else if (R <= S || S % P == 0) {
            size = size_t(S);
            copy = false;
        } else if (S - S % P > 0) {
            size = size_t(S - S % P);
            copy = false;
        }
        if (!copy)
            target = point.first;
    }
    readTarget_ = std::move(c); // its ring stays while the read may still fill it
    auto done = onWorkThread(*workThread_, std::function<void(USBResult, size_t)>([this, copy](USBResult r, size_t n) {
                                 guarded([this, r, n, copy] { dataReadComplete(r, n, copy); });
                             }));
    if (interface_->readAsync(inPipe_, target, size, std::move(done)) != USBResult::Success) {
        readPending_ = false;
        readTarget_.reset();
        finishReception();
    }
}

void USBBulkPipeInterface::dataReadComplete(USBResult result, size_t n, bool copy)
{
    // The bytes are stored only while the transfer's connection is still the one read into.
    std::shared_ptr<USBTunnelConnection> target = std::move(readTarget_);
    USBTunnelConnection* c = transferDiscard_ ? nullptr : connectionSource_.connection(transferConnection_);
    if (c != target.get())
        c = nullptr; // dropped, or another connection under the same id
    readPending_ = false;
    if (result != USBResult::Success) {
        finishReception();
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
    if (length % outMaxPacketSize_ != 0)
        return setupAsyncCall(*interface_, outPipe_, *workThread_, data, length, std::move(done));
    if (!setupAsyncCall(*interface_, outPipe_, *workThread_, data, length, nullptr))
        return false;
    return setupAsyncCall(*interface_, outPipe_, *workThread_, nullptr, 0, std::move(done));
}

bool USBBulkPipeInterface::writeData(uint16_t connection, const char* data, uint32_t length)
{
    if (!interface_)
        return false;
    if (!sendMessageSync(TransferMessage{{MessageType::Transfer, connection}, length}))
        return false;
    bool ok = interface_->write(outPipe_, data, length) == USBResult::Success;
    if (ok && length % outMaxPacketSize_ == 0)
        ok = interface_->write(outPipe_, nullptr, 0) == USBResult::Success;
    return ok;
}

void UseInThisModule()
{
    SetBulkPipeMaker(&MakeBulkPipe<USBBulkPipeInterface>);
}

} // namespace V1
} // namespace USBTunnel
} // namespace Vyn
