// The upper half of the tunnel: the connection table by id, opening and closing, the token
// accounts in both directions, and the callers' requests. Table, entries and accounts are touched
// only on the work thread (or on the stopping thread once the work thread has been joined).
//
// Payload beyond what the host granted a connection closes that connection with Failed. A request
// that runs after reception has ended completes with Failed.
#pragma once

#include "BulkPipe.h"
#include "USBTunnel.h"
#include "USBTunnelConnection.h"

#include <atomic>
#include <map>
#include <memory>

namespace Vyn {
namespace USBTunnel {

class USBTunnelImpl final : public USBTunnel, public USBTunnelConnectionSource {
public:
    // Over the bulk-pipe interface `makePipe` builds (null: this module's, see SetBulkPipeMaker).
    USBTunnelImpl(std::unique_ptr<AbstractUSB::AbstractUSBDevice> device,
                  std::function<void(uint16_t)> connectionClosedHandler, std::function<void()> tunnelClosedHandler,
                  BulkPipeMaker makePipe = nullptr);
    ~USBTunnelImpl() override;
    USBTunnelImpl(const USBTunnelImpl&) = delete;
    USBTunnelImpl& operator=(const USBTunnelImpl&) = delete;

    void stop() override;
    bool stopped() const override { return isStopped_; }
    bool openTCPConnectionAsync(uint16_t id, uint16_t port, OpenCloseCompletion completion) override;
    bool openTestConnectionAsync(uint16_t id, uint8_t testKind, uint64_t testValue1, uint64_t testValue2,
                                 OpenCloseCompletion completion) override;
    bool closeConnectionAsync(uint16_t id, OpenCloseCompletion completion) override;
    bool writeAsync(uint16_t id, const char* data, uint64_t length, WriteCompletion completion) override;
    bool writeAsyncCopy(uint16_t id, std::vector<char> data, WriteCompletion completion) override;
    bool readAsync(uint16_t id, char* buffer, uint64_t length, ReadCompletion completion) override;
    bool readAsyncCopy(uint16_t id, uint64_t length, ReadCopyCompletion completion) override;
    bool callOnWorkThread(std::function<void()> task) override;
    std::pair<OperationResult, ConnectionError> openTCPConnection(uint16_t id, uint16_t port) override;
    std::pair<OperationResult, ConnectionError> openTestConnection(uint16_t id, uint8_t testKind, uint64_t testValue1,
                                                                   uint64_t testValue2) override;
    std::pair<OperationResult, ConnectionError> closeConnection(uint16_t id) override;
    OperationResult write(uint16_t id, const char* data, uint64_t length) override;
    std::pair<OperationResult, uint64_t> read(uint16_t id, char* buffer, uint64_t length) override;

    USBTunnelConnection* connection(uint16_t id) override;
    std::shared_ptr<USBTunnelConnection> holdConnection(uint16_t id) override;

    bool version2() const { return bulkPipe_->version2(); }

private:
    struct Connection {
        OpenCloseCompletion openCloseCompletion;
        ReadCompletion readCompletion;
        char* readTarget = nullptr;
        uint64_t readLength = 0;
        bool writeInFlight = false;
        WriteCompletion writeCompletion;
        const char* writeSource = nullptr;
        uint64_t writeRemaining = 0;
        bool grantInFlight = false;
        int32_t state = 0; // 0 Opening, 1 Open, 2 Closing
        USBTunnelConnection tunnelConnection;
    };
    enum : int32_t { Opening = 0, Open = 1, Closing = 2 };

    bool handleAsyncEntry(std::function<void()>&& body);
    // Queues body(completion); a queued request that is dropped unrun (the tunnel stopped under
    // it) completes with the failure values.
    template <class C, class... Fail>
    bool entry(C completion, std::function<void(C)> body, Fail... fail);
    Connection* find(uint16_t id);
    void openImpl(uint16_t id, const std::function<bool(BulkPipe::Done)>& send,
                  OpenCloseCompletion completion);
    void closeConnectionAsyncImpl(uint16_t id, OpenCloseCompletion completion);
    void writeAsyncImpl(uint16_t id, const char* data, uint64_t length, WriteCompletion completion);
    void readAsyncImpl(uint16_t id, char* buffer, uint64_t length, ReadCompletion completion);
    bool scheduleWriteFor(uint16_t id);
    void chunkDone(uint16_t id, uint64_t chunk, bool delivered);
    void checkForReadCompletion(uint16_t id);
    void sendTokens(uint16_t id);
    void tokenGrantCallback(uint16_t id, uint16_t tokens);
    void connectionOpenedReceivedCallback(uint16_t id);
    void connectionClosedReceivedCallback(uint16_t id, ConnectionError error);
    void grantExceededCallback(uint16_t id);
    void receiveFinishedCallback();
    void callConnectionCompletionForConnectionStart(uint16_t id, bool sent);
    template <class R, class Start>
    R makeSynchronous(R failure, Start start);

    std::function<void(uint16_t)> connectionClosedHandler_;
    std::function<void()> tunnelClosedHandler_;
    std::map<uint16_t, std::shared_ptr<Connection>> connections_; // shared: see holdConnection
    std::atomic<bool> isStopped_{false};
    std::unique_ptr<BulkPipe> bulkPipe_;
};

// The bulk-pipe interface getTunnel builds its tunnels with in this module: the shared form until
// a plug-in that speaks another form sets its maker, once, before its first tunnel (null goes back
// to the shared form).
void SetBulkPipeMaker(BulkPipeMaker maker);
BulkPipeMaker GetBulkPipeMaker();

} // namespace USBTunnel
} // namespace Vyn
