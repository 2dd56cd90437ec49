// The bulk-pipe interface the tunnel core works through, and how it looks connections up. Two
// forms derive from BulkPipe: the shared one (USBBulkPipeInterface, version 2 with the fallback to
// 1, a parsed IN stream) and the version-1 form a plug-in may build the core with. The senders,
// lookups and callbacks run on the pipe's work thread; stop() on any other thread.
#pragma once

#include "AbstractUSB.h"
#include "USBTunnelConnection.h"
#include "USBTunnelProtocol.h"
#include "USBTunnelThreads.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace Vyn {
namespace USBTunnel {

class USBTunnelConnectionSource {
public:
    virtual USBTunnelConnection* connection(uint16_t id) = 0;
    // The same connection, kept alive by the holder while a read into its ring is outstanding
    // (a connection dropped meanwhile keeps its ring until the read has ended). This default
    // does not own: sources that never drop a connection under a read need nothing else.
    virtual std::shared_ptr<USBTunnelConnection> holdConnection(uint16_t id)
    {
        return std::shared_ptr<USBTunnelConnection>(std::shared_ptr<USBTunnelConnection>(), connection(id));
    }

protected:
    ~USBTunnelConnectionSource() = default;
};

// Starts an asynchronous write whose `done(bool delivered)` runs on the work thread.
bool setupAsyncCall(AbstractUSB::AbstractUSBInterface& interface, uint8_t pipe, WorkThread& work,
                    const void* data, size_t size, std::function<void(bool)> done);

// The part both forms share: the interface taken with exclusive access, reset, the version
// agreed, the two bulk pipes, the work and heartbeat threads, the host's messages and the
// heartbeat's zero-length packet, and the end of reception (the receive-finished callback runs
// at most once). A form adds its read path and its data writes; its constructor ends with
// start() and its destructor begins with stop().
class BulkPipe {
public:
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

    virtual ~BulkPipe();
    BulkPipe(const BulkPipe&) = delete;
    BulkPipe& operator=(const BulkPipe&) = delete;

    // Not on the work thread.
    void stop();

    bool openTCPConnectionAsync(uint16_t connection, uint16_t port, Done done);
    bool openTestConnectionAsync(uint16_t connection, uint8_t testKind, uint64_t testValue1, uint64_t testValue2,
                                 Done done);
    bool closeConnectionAsync(uint16_t connection, Done done);
    bool grantTokensAsync(uint16_t connection, uint16_t tokens, Done done);
    // Sets tokensToGrant to 0 when the write carries them; a form that never does leaves them.
    virtual bool writeDataAsync(uint16_t connection, const char* data, uint32_t length, uint16_t& tokensToGrant,
                                Done done) = 0;

    bool openTCPConnection(uint16_t connection, uint16_t port);
    bool openTestConnection(uint16_t connection, uint8_t testKind, uint64_t testValue1, uint64_t testValue2);
    bool closeConnection(uint16_t connection);
    bool grantTokens(uint16_t connection, uint16_t tokens);

    // Leaves the task with the caller when it is refused.
    bool queueOnWorkThread(std::function<void()>&& task);
    bool isOnWorkThread() const;
    void sendHeartbeat();

    bool version2() const { return version2_; }
    uint16_t outMaxPacketSize() const { return outMaxPacketSize_; }

protected:
    // Version 2 with the fallback to 1, or version 1 alone (which also needs a packet size).
    enum class Versions { TwoThenOne, OneOnly };

    // Finds the interface and the pipes; raises std::runtime_error (nothing is left running).
    BulkPipe(std::unique_ptr<AbstractUSB::AbstractUSBDevice> device, USBTunnelConnectionSource& source,
             TokensReceived tokensReceived, TransferReceived transferReceived, ConnectionOpened connectionOpened,
             ConnectionClosed connectionClosed, ReceiveFinished receiveFinished, GrantExceeded grantExceeded,
             Versions versions);
    // Queues the first read and starts the heartbeat.
    void start();
    // The first read, on the work thread.
    virtual void scheduleRead() = 0;
    // After stop has ended reception: the form's receive state goes back to its start.
    virtual void receptionStopped() {}
    void finishReception();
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
    bool transferDiscard_ = false; // payload that is consumed and dropped
    bool version2_ = false;
    TokensReceived tokensReceived_;
    TransferReceived transferReceived_;
    ConnectionOpened connectionOpened_;
    ConnectionClosed connectionClosed_;
    GrantExceeded grantExceeded_;
    std::atomic<bool> receptionEnded_{false};
    std::unique_ptr<AbstractUSB::AbstractUSBDevice> device_;
    std::unique_ptr<AbstractUSB::AbstractUSBInterface> interface_;
    std::unique_ptr<WorkThread> workThread_;
    std::unique_ptr<HeartbeatThread> heartbeatThread_;

private:
    void findInterface();
    void findPipes(Versions versions);

    ReceiveFinished receiveFinished_;
    std::mutex finishMutex_; // receiveFinished_ is taken out on the work thread or the stopping one
};

template <class Message>
bool BulkPipe::sendMessage(const Message& m, Done done)
{
    heartbeatThread_->resetHeartbeat();
    auto wire = std::make_shared<Message>(ToConnectionEndian(m));
    const void* data = wire.get();
    return setupAsyncCall(*interface_, outPipe_, *workThread_, data, sizeof(Message),
                          [wire, done = std::move(done)](bool delivered) {
                              if (done)
                                  done(delivered);
                          });
}

template <class Message>
bool BulkPipe::sendMessageSync(const Message& m)
{
    heartbeatThread_->resetHeartbeat();
    const Message wire = ToConnectionEndian(m);
    return interface_ && interface_->write(outPipe_, &wire, sizeof wire) == AbstractUSB::USBResult::Success;
}

// Builds a bulk-pipe interface on the device; raises std::runtime_error when it cannot.
using BulkPipeMaker = std::unique_ptr<BulkPipe> (*)(std::unique_ptr<AbstractUSB::AbstractUSBDevice> device,
                                                    USBTunnelConnectionSource& source,
                                                    BulkPipe::TokensReceived tokensReceived,
                                                    BulkPipe::TransferReceived transferReceived,
                                                    BulkPipe::ConnectionOpened connectionOpened,
                                                    BulkPipe::ConnectionClosed connectionClosed,
                                                    BulkPipe::ReceiveFinished receiveFinished,
                                                    BulkPipe::GrantExceeded grantExceeded);

template <class Pipe>
std::unique_ptr<BulkPipe> MakeBulkPipe(std::unique_ptr<AbstractUSB::AbstractUSBDevice> device,
                                       USBTunnelConnectionSource& source, BulkPipe::TokensReceived tokensReceived,
                                       BulkPipe::TransferReceived transferReceived,
                                       BulkPipe::ConnectionOpened connectionOpened,
                                       BulkPipe::ConnectionClosed connectionClosed,
                                       BulkPipe::ReceiveFinished receiveFinished,
                                       BulkPipe::GrantExceeded grantExceeded)
{
    return std::unique_ptr<BulkPipe>(new Pipe(std::move(device), source, std::move(tokensReceived),
                                              std::move(transferReceived), std::move(connectionOpened),
                                              std::move(connectionClosed), std::move(receiveFinished),
                                              std::move(grantExceeded)));
}

} // namespace USBTunnel
} // namespace Vyn
