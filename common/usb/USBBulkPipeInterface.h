// The lower half of the tunnel: owns the device's tunnel interface, brings the tunnel up
// (exclusive access, reset, version 2 with the fallback to 1, the two bulk pipes), runs the read
// loop that feeds the IN stream through the parser and hands messages up through callbacks,
// writes the host's messages (zero-length packet after a payload transfer that fills whole
// packets) and sends a zero-length heartbeat after 500 ms without a message.
//
// Threads: the constructor and stop run on the caller's thread; USB completions are only queued
// onto the work thread, which runs the read loop, the callbacks, every `done` and the
// heartbeat's writes. The senders are called on the work thread. Construction raises
// std::runtime_error with a fixed text.
#pragma once

#include "AbstractUSB.h"
#include "USBTunnelConnection.h"
#include "USBTunnelProtocol.h"
#include "USBTunnelThreads.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace Vyn {
namespace USBTunnel {

class USBTunnelConnectionSource {
public:
    virtual USBTunnelConnection* connection(uint16_t id) = 0;

protected:
    ~USBTunnelConnectionSource() = default;
};

// Starts an asynchronous write whose `done(bool delivered)` runs on the work thread.
bool setupAsyncCall(AbstractUSB::AbstractUSBInterface& interface, uint8_t pipe, WorkThread& work,
                    const void* data, size_t size, std::function<void(bool)> done);

class USBBulkPipeInterface {
public:
    static constexpr size_t kReadSize = 16384;
    static constexpr int64_t kHeartbeatMs = 500;
    static constexpr uint32_t kHeartbeatWriteTimeoutMs = 1000;

    using TokensReceived = std::function<void(uint16_t connection, uint16_t tokens)>;
    using TransferReceived = std::function<void(uint16_t connection)>;
    using ConnectionOpened = std::function<void(uint16_t connection)>;
    using ConnectionClosed = std::function<void(uint16_t connection, ConnectionError error)>;
    using ReceiveFinished = std::function<void()>;
    // A transfer for `connection` carries more payload than the host granted it.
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
    bool writeDataAsync(uint16_t connection, const char* data, uint32_t length, uint16_t& tokensToGrant, Done done);

    bool openTCPConnection(uint16_t connection, uint16_t port);
    bool openTestConnection(uint16_t connection, uint8_t testKind, uint64_t testValue1, uint64_t testValue2);
    bool closeConnection(uint16_t connection);
    bool writeData(uint16_t connection, const char* data, uint32_t length, uint16_t& tokensToGrant);
    bool grantTokens(uint16_t connection, uint16_t tokens);

    // Leaves the task with the caller when it is refused.
    bool queueOnWorkThread(std::function<void()>&& task);
    bool isOnWorkThread() const;
    void sendHeartbeat();

    bool version2() const { return version2_; }
    uint16_t outMaxPacketSize() const { return outMaxPacketSize_; }

private:
    void findInterface();
    void findPipes();
    void scheduleReadImpl();
    bool readComplete(size_t n);
    bool handleMessage(const uint8_t* bytes, size_t length);
    void finishReception();
    void finishPayload();
    template <class Message>
    bool sendMessage(const Message& m, Done done);
    template <class Message>
    bool sendMessageSync(const Message& m);

    USBTunnelConnectionSource& connectionSource_;
    uint8_t outPipe_ = 0;
    uint16_t outMaxPacketSize_ = 0;
    uint8_t inPipe_ = 0;
    bool readPending_ = false;
    uint16_t transferConnection_ = 0;
    uint64_t transferRemaining_ = 0;
    bool transferDiscard_ = false; // payload of a transfer beyond its grant: consumed, dropped
    std::vector<uint8_t> readBuffer_;
    Parser parser_;
    uint16_t messageLength_ = 0;
    uint64_t bytesRemaining_ = 0;
    bool version2_ = false;
    TokensReceived tokensReceived_;
    TransferReceived transferReceived_;
    ConnectionOpened connectionOpened_;
    ConnectionClosed connectionClosed_;
    ReceiveFinished receiveFinished_;
    GrantExceeded grantExceeded_;
    std::atomic<bool> receptionEnded_{false};
    std::mutex finishMutex_; // receiveFinished_ is taken out on the work thread or the stopping one
    std::unique_ptr<AbstractUSB::AbstractUSBDevice> device_;
    std::unique_ptr<AbstractUSB::AbstractUSBInterface> interface_;
    std::unique_ptr<WorkThread> workThread_;
    std::unique_ptr<HeartbeatThread> heartbeatThread_;
};

} // namespace USBTunnel
} // namespace Vyn
