#include "USBBulkPipeInterface.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Vyn {
namespace USBTunnel {

using AbstractUSB::USBResult;

USBBulkPipeInterface::USBBulkPipeInterface(std::unique_ptr<AbstractUSB::AbstractUSBDevice> device,
                                           USBTunnelConnectionSource& source, TokensReceived tokensReceived,
                                           TransferReceived transferReceived, ConnectionOpened connectionOpened,
                                           ConnectionClosed connectionClosed, ReceiveFinished receiveFinished,
                                           GrantExceeded grantExceeded)
    : BulkPipe(std::move(device), source, std::move(tokensReceived), std::move(transferReceived),
               std::move(connectionOpened), std::move(connectionClosed), std::move(receiveFinished),
               std::move(grantExceeded), Versions::TwoThenOne)
{
    parser_.prime(bytesRemaining_);
    readBuffer_.assign(kReadSize, 0);
    start();
}

USBBulkPipeInterface::~USBBulkPipeInterface()
{
    stop(); // before the read state goes: the work thread uses it until joined
}

void USBBulkPipeInterface::receptionStopped()
{
    parser_.prime(bytesRemaining_);
    messageLength_ = 0;
}

void USBBulkPipeInterface::scheduleReadImpl()
{
    if (readPending_)
        return;
    if (receptionEnded_)
        return; // for good
    readPending_ = true;
    auto done = onWorkThread(*workThread_, std::function<void(USBResult, size_t)>([this](USBResult r, size_t n) {
                                 readPending_ = false;
                                 if (r != USBResult::Success) {
                                     finishReception();
                                     return;
                                 }
                                 if (readComplete(std::min(n, readBuffer_.size())))
                                     workThread_->queue(WorkThread::Task([this] { scheduleReadImpl(); }));
                                 else
                                     finishReception();
                             }));
    if (interface_->readAsync(inPipe_, readBuffer_.data(), kReadSize, std::move(done)) != USBResult::Success) {
        readPending_ = false;
        finishReception();
    }
}

void USBBulkPipeInterface::finishPayload()
{
    if (!transferDiscard_ && transferReceived_)
        transferReceived_(transferConnection_);
    transferDiscard_ = false;
    messageLength_ = 0;
    parser_.setState(Parser::Start);
    parser_.getBytesRemaining(bytesRemaining_);
}

bool USBBulkPipeInterface::readComplete(size_t n)
{
    size_t pos = 0;
    for (;;) {
        if (parser_.state() == Parser::Payload) {
            if (bytesRemaining_ == 0) {
                finishPayload();
                continue;
            }
            if (pos == n)
                return true;
            const uint64_t chunk = std::min<uint64_t>(n - pos, bytesRemaining_);
            if (!transferDiscard_) {
                // Payload for a connection that is gone is consumed all the same.
                if (USBTunnelConnection* c = connectionSource_.connection(transferConnection_))
                    c->writeBytes(reinterpret_cast<const char*>(readBuffer_.data() + pos), chunk);
            }
            transferRemaining_ -= chunk;
            bytesRemaining_ -= chunk;
            pos += size_t(chunk);
            continue;
        }
        if (pos == n)
            return true;
        const uint64_t chunk = std::min<uint64_t>(n - pos, bytesRemaining_);
        if (messageLength_ + chunk > Parser::kBufferSize)
            return false;
        std::memcpy(parser_.buffer() + messageLength_, readBuffer_.data() + pos, size_t(chunk));
        messageLength_ = uint16_t(messageLength_ + chunk);
        bytesRemaining_ -= chunk;
        pos += size_t(chunk);
        if (bytesRemaining_ != 0)
            continue;
        for (;;) {
            if (!parser_.getBytesRemaining(bytesRemaining_))
                return false;
            if (parser_.state() == Parser::Payload || bytesRemaining_ == 0) {
                if (!handleMessage(parser_.buffer(), messageLength_))
                    return false;
                messageLength_ = 0;
                if (parser_.state() == Parser::Start || parser_.state() == Parser::Body) {
                    parser_.setState(Parser::Start);
                    continue; // await the next header
                }
            }
            break;
        }
    }
}

namespace {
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

bool USBBulkPipeInterface::handleMessage(const uint8_t* bytes, size_t length)
{
    if (length < 4) {
        USB::VynUsbLog("handleMessage", 1, "Failed to read message header");
        return false;
    }
    const auto type = MessageType(LE16(bytes));
    const uint16_t connection = LE16(bytes + 2);
    auto startTransfer = [&](uint64_t payload) {
        transferConnection_ = connection;
        transferRemaining_ = payload;
        transferDiscard_ = false;
        USBTunnelConnection* c = connectionSource_.connection(connection);
        if (c && payload > c->grantedRecvBytes()) {
            transferDiscard_ = true;
            if (grantExceeded_)
                grantExceeded_(connection);
        }
    };
    switch (type) {
    case MessageType::ConnectionOpened:
        if (length != sizeof(ConnectionOpenedMessage)) {
            USB::VynUsbLog("handleMessage", 2, "Failed to read connection open message");
            return false;
        }
        if (connectionOpened_)
            connectionOpened_(connection);
        return true;
    case MessageType::Tokens:
        if (length != sizeof(TokensMessage)) {
            USB::VynUsbLog("handleMessage", 3, "Failed to read token message");
            return false;
        }
        if (tokensReceived_)
            tokensReceived_(connection, uint16_t(LE64(bytes + 4)));
        return true;
    case MessageType::Transfer:
        if (length != sizeof(TransferMessage)) {
            USB::VynUsbLog("handleMessage", 4, "Message size != transfer message size");
            return false;
        }
        startTransfer(LE64(bytes + 4));
        return true;
    case MessageType::TransferV2:
        if (length != sizeof(TransferMessageV2)) {
            USB::VynUsbLog("handleMessage", 4, "Message size != transfer message size");
            return false;
        }
        if (tokensReceived_)
            tokensReceived_(connection, uint16_t(LE64(bytes + 12)));
        startTransfer(LE64(bytes + 4));
        return true;
    case MessageType::ConnectionClosed:
        if (length != sizeof(ConnectionClosedMessage)) {
            USB::VynUsbLog("handleMessage", 6, "Message size != transfer message size");
            return false;
        }
        if (connectionClosed_)
            connectionClosed_(connection, LE16(bytes + 4));
        return true;
    default:
        USB::VynUsbLog("handleMessage", 5, "USBBulkPipeInterface received message it shouldn't have been sent");
        return false;
    }
}

bool USBBulkPipeInterface::writeDataAsync(uint16_t connection, const char* data, uint32_t length,
                                          uint16_t& tokensToGrant, Done done)
{
    if (!interface_)
        return false;
    heartbeatThread_->resetHeartbeat();
    auto fillsPackets = [this](uint64_t size) { return outMaxPacketSize_ != 0 && size % outMaxPacketSize_ == 0; };
    if (version2_ && length <= kMaxV2Payload) {
        const TransferMessageV2 m =
            ToConnectionEndian(TransferMessageV2{{MessageType::TransferV2, connection}, length, tokensToGrant});
        auto buffer = std::make_shared<std::vector<char>>(sizeof m + length);
        std::memcpy(buffer->data(), &m, sizeof m);
        if (length)
            std::memcpy(buffer->data() + sizeof m, data, length);
        const size_t size = buffer->size();
        bool started;
        if (!fillsPackets(size)) {
            started = setupAsyncCall(*interface_, outPipe_, *workThread_, buffer->data(), size,
                                     [buffer, done = std::move(done)](bool delivered) {
                                         if (done)
                                             done(delivered);
                                     });
        } else {
            started = setupAsyncCall(*interface_, outPipe_, *workThread_, buffer->data(), size, [buffer](bool) {});
            if (started)
                started = setupAsyncCall(*interface_, outPipe_, *workThread_, nullptr, 0,
                                         [buffer, done = std::move(done)](bool delivered) {
                                             if (done)
                                                 done(delivered);
                                         });
        }
        if (started)
            tokensToGrant = 0;
        return started;
    }
    if (length == 0) // no payload transfer: the header alone carries the write
        return sendMessage(TransferMessage{{MessageType::Transfer, connection}, 0}, std::move(done));
    if (!sendMessage(TransferMessage{{MessageType::Transfer, connection}, length}, nullptr))
        return false;
    if (!fillsPackets(length))
        return setupAsyncCall(*interface_, outPipe_, *workThread_, data, length, std::move(done));
    if (!setupAsyncCall(*interface_, outPipe_, *workThread_, data, length, nullptr))
        return false;
    return setupAsyncCall(*interface_, outPipe_, *workThread_, nullptr, 0, std::move(done));
}

bool USBBulkPipeInterface::writeData(uint16_t connection, const char* data, uint32_t length, uint16_t& tokensToGrant)
{
    if (!interface_)
        return false;
    heartbeatThread_->resetHeartbeat();
    auto fillsPackets = [this](uint64_t size) { return outMaxPacketSize_ != 0 && size % outMaxPacketSize_ == 0; };
    auto put = [this](const void* p, size_t n) { return interface_->write(outPipe_, p, n) == USBResult::Success; };
    if (version2_ && length <= kMaxV2Payload) {
        const TransferMessageV2 m =
            ToConnectionEndian(TransferMessageV2{{MessageType::TransferV2, connection}, length, tokensToGrant});
        std::vector<char> buffer(sizeof m + length);
        std::memcpy(buffer.data(), &m, sizeof m);
        if (length)
            std::memcpy(buffer.data() + sizeof m, data, length);
        bool ok = put(buffer.data(), buffer.size());
        if (ok && fillsPackets(buffer.size()))
            ok = put(nullptr, 0);
        if (ok)
            tokensToGrant = 0;
        return ok;
    }
    if (!sendMessageSync(TransferMessage{{MessageType::Transfer, connection}, length}))
        return false;
    if (length == 0)
        return true;
    bool ok = put(data, length);
    if (ok && fillsPackets(length))
        ok = put(nullptr, 0);
    return ok;
}

} // namespace USBTunnel
} // namespace Vyn
