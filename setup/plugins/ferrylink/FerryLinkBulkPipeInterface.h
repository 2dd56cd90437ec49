#pragma once

// The version-1 form of the tunnel's bulk-pipe interface, as the Ferry Link speaks it: asks for
// protocol version 1 only, reads every device message as a USB transfer of its own into a
// 23-byte header buffer (types 2, 3, 4 and 6 only), reads transfer payload straight into the
// connection's receive ring (whole packets, or the contiguous space when the rest fits; one
// packet through a bounce buffer when less than a packet is free before the ring's end), and
// writes data as a TransferMessage, the payload and a zero-length packet after whole packets,
// never with tokens. Zero-length heartbeat after 500 ms without a send.
//
// Bad input ends reception through the receive-finished callback (at most once): a transfer
// shorter than a header, a wrong size or a type this form does not take. Payload above the
// connection's receive allowance, for an unknown connection, or for a connection dropped during
// the read is read and discarded; the first of these reports the connection through the
// grant-exceeded callback, which closes it as failed. Nothing is stored past the allowance. A
// payload read holds its connection (holdConnection), so a connection dropped under it keeps its
// ring until the read ends; the bytes are then dropped, not stored.
//
// Set-up, messages, threads and heartbeat are BulkPipe's, as in the shared form: receive and send
// state only on the work thread; stop() on the caller's thread, never on the work thread.
// Construction raises std::runtime_error.
#include "BulkPipe.h"

#include <array>
#include <memory>
#include <vector>

namespace Vyn {
namespace USBTunnel {
namespace V1 {

class USBBulkPipeInterface final : public BulkPipe {
public:
    static constexpr size_t kHeaderSize = 23; // OpenConnectionTestMessage, the largest message

    USBBulkPipeInterface(std::unique_ptr<AbstractUSB::AbstractUSBDevice> device, USBTunnelConnectionSource& source,
                         TokensReceived tokensReceived, TransferReceived transferReceived,
                         ConnectionOpened connectionOpened, ConnectionClosed connectionClosed,
                         ReceiveFinished receiveFinished, GrantExceeded grantExceeded = nullptr);
    ~USBBulkPipeInterface() override;

    bool writeDataAsync(uint16_t connection, const char* data, uint32_t length, Done done);
    // The shared form's signature: the tokens are left untouched (the core gives them back).
    bool writeDataAsync(uint16_t connection, const char* data, uint32_t length, uint16_t& tokensToGrant,
                        Done done) override;
    bool writeData(uint16_t connection, const char* data, uint32_t length);

private:
    void scheduleRead() override;
    void scheduleReadImpl();
    void headerReadComplete(AbstractUSB::USBResult result, size_t n);
    // True: the next header read may start; false: a payload read runs.
    bool handleMessage(size_t n);
    void handleTransfer(uint16_t connection, uint64_t length);
    void scheduleDataRead();
    void dataReadComplete(AbstractUSB::USBResult result, size_t n, bool copy);
    void guarded(const std::function<void()>& step);

    std::array<uint8_t, kHeaderSize> headerBuffer_{};
    std::vector<uint8_t> bounceBuffer_;
    // The connection whose ring the outstanding payload read fills, held until it ends.
    std::shared_ptr<USBTunnelConnection> readTarget_;
};

// Tunnels this module builds from now on (getTunnel, the Qt side's USBTunnel) use this form.
void UseInThisModule();

} // namespace V1
} // namespace USBTunnel
} // namespace Vyn
