// The shared form of the tunnel's bulk-pipe interface: brings the tunnel up with version 2 and
// the fallback to 1 (BulkPipe), runs the read loop that feeds the IN stream through the parser
// and hands messages up through callbacks, and writes data as a TransferMessageV2 carrying the
// tokens (version 2, up to 4095 bytes) or a TransferMessage and the payload, with a zero-length
// packet after a transfer that fills whole packets.
//
// Threads: the constructor and stop run on the caller's thread; USB completions are only queued
// onto the work thread, which runs the read loop, the callbacks, every `done` and the
// heartbeat's writes. The senders are called on the work thread. Construction raises
// std::runtime_error with a fixed text.
#pragma once

#include "BulkPipe.h"

#include <memory>
#include <vector>

namespace Vyn {
namespace USBTunnel {

class USBBulkPipeInterface final : public BulkPipe {
public:
    static constexpr size_t kReadSize = 16384;

    USBBulkPipeInterface(std::unique_ptr<AbstractUSB::AbstractUSBDevice> device, USBTunnelConnectionSource& source,
                         TokensReceived tokensReceived, TransferReceived transferReceived,
                         ConnectionOpened connectionOpened, ConnectionClosed connectionClosed,
                         ReceiveFinished receiveFinished, GrantExceeded grantExceeded = nullptr);
    ~USBBulkPipeInterface() override;

    bool writeDataAsync(uint16_t connection, const char* data, uint32_t length, uint16_t& tokensToGrant,
                        Done done) override;
    bool writeData(uint16_t connection, const char* data, uint32_t length, uint16_t& tokensToGrant);

private:
    void scheduleRead() override { scheduleReadImpl(); }
    void receptionStopped() override;
    void scheduleReadImpl();
    bool readComplete(size_t n);
    bool handleMessage(const uint8_t* bytes, size_t length);
    void finishPayload();

    std::vector<uint8_t> readBuffer_;
    Parser parser_;
    uint16_t messageLength_ = 0;
    uint64_t bytesRemaining_ = 0;
};

} // namespace USBTunnel
} // namespace Vyn
