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
// grant-exceeded callback, which closes it as failed. Nothing is stored past the allowance.
//
// Threads as the shared form: receive and send state only on the work thread; stop() on the
// caller's thread, never on the work thread. Construction raises std::runtime_error.
#include "AbstractUSB.h"
#include "USBBulkPipeInterface.h"
#include "USBTunnelConnection.h"
#include "USBTunnelProtocol.h"
#include "USBTunnelThreads.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Vyn {
namespace USBTunnel {
namespace V1 {

class USBBulkPipeInterface {
public:
    static constexpr size_t kHeaderSize = 23; // OpenConnectionTestMessage, the largest message
    static constexpr int64_t kHeartbeatMs = 500;
    static constexpr uint32_t kHeartbeatWriteTimeoutMs = 1000;

    using TokensReceived = std::function<void(uint16_t connection, uint16_t tokens)>;
    using TransferReceived = std::function<void(uint16_t connection)>;
    using ConnectionOpened = std::function<void(uint16_t connection)>;
    using ConnectionClosed = std::function<void(uint16_t connection, ConnectionError error)>;
    using ReceiveFinished = std::function<void()>;
    using GrantExceeded = std::function<void(uint16_t connection)>;
    using Done = std::function<void(bool)>;

    USBBulkPipeInterface(std::unique_ptr<AbstractUSB::AbstractUSBDevice> device, USBTunnelConnectionSource& source,
                         TokensReceived tokensReceived, TransferReceived transferReceived,
                         ConnectionOpened connectionOpened, ConnectionClosed connectionClosed,
                         ReceiveFinished receiveFinished, GrantExceeded grantExceeded = nullptr);
    ~USBBulkPipeInterface();
    USBBulkPipeInterface(const USBBulkPipeInterface&) = delete;
    USBBulkPipeInterface& operator=(const USBBulkPipeInterface&) = delete;

    void stop();

    bool openTCPConnectionAsync(uint16_t connection, uint16_t port, Done done);
    bool openTestConnectionAsync(uint16_t connection, uint8_t testKind, uint64_t testValue1, uint64_t testValue2,
                                 Done done);
    bool closeConnectionAsync(uint16_t connection, Done done);
    bool grantTokensAsync(uint16_t connection, uint16_t tokens, Done done);
    bool writeDataAsync(uint16_t connection, const char* data, uint32_t length, Done done);
    // The shared form's signature: the tokens are left untouched (the core gives them back).
    bool writeDataAsync(uint16_t connection, const char* data, uint32_t length, uint16_t& tokensToGrant, Done done);

    bool openTCPConnection(uint16_t connection, uint16_t port);
    bool openTestConnection(uint16_t connection, uint8_t testKind, uint64_t testValue1, uint64_t testValue2);
    bool closeConnection(uint16_t connection);
    bool writeData(uint16_t connection, const char* data, uint32_t length);
    bool grantTokens(uint16_t connection, uint16_t tokens);

    bool queueOnWorkThread(std::function<void()>&& task);
    bool isOnWorkThread() const;
    void sendHeartbeat();

    bool version2() const { return false; }
    uint16_t outMaxPacketSize() const { return maxPacketSize_; }

private:
    void findInterface();
    void findPipes();
    void scheduleReadImpl();
    void headerReadComplete(AbstractUSB::USBResult result, size_t n);
    // True: the next header read may start; false: a payload read runs.
    bool handleMessage(size_t n);
    void handleTransfer(uint16_t connection, uint64_t length);
    void scheduleDataRead();
    void dataReadComplete(AbstractUSB::USBResult result, size_t n, bool copy);
    void endReception();
    void guarded(const std::function<void()>& step);
    template <class Message>
    bool sendMessage(const Message& m, Done done);
    template <class Message>
    bool sendMessageSync(const Message& m);

    USBTunnelConnectionSource& connectionSource_;
    uint8_t writePipe_ = 0;
    uint16_t maxPacketSize_ = 0;
    uint8_t readPipe_ = 0;
    bool readPending_ = false;
    uint16_t transferConnection_ = 0;
    uint64_t transferRemaining_ = 0;
    bool transferDiscard_ = false;
    std::array<uint8_t, kHeaderSize> headerBuffer_{};
    std::vector<uint8_t> bounceBuffer_;
    TokensReceived tokensReceived_;
    TransferReceived transferReceived_;
    ConnectionOpened connectionOpened_;
    ConnectionClosed connectionClosed_;
    ReceiveFinished receiveFinished_;
    GrantExceeded grantExceeded_;
    std::atomic<bool> receptionEnded_{false};
    std::mutex finishMutex_;
    std::unique_ptr<AbstractUSB::AbstractUSBDevice> device_;
    std::unique_ptr<AbstractUSB::AbstractUSBInterface> interface_;
    std::unique_ptr<WorkThread> workThread_;
    std::unique_ptr<HeartbeatThread> heartbeatThread_;
};

} // namespace V1
} // namespace USBTunnel
} // namespace Vyn
