// The USB tunnel's programming interface: several byte-stream connections to one device, opened
// to a TCP port of the device (or as test connections), with token flow control and a 4 MiB
// receive window per connection.
//
// Every call may come from any thread. An asynchronous request returns true when queued; its
// completion then runs exactly once, on the tunnel's work thread. False means it was not queued
// (the tunnel has stopped) and the completion never runs. The synchronous forms wait for the
// completion, at most kSynchronousTimeLimit, and raise std::logic_error on the work thread.
#pragma once

#include "AbstractUSB.h"
#include "USBTunnelProtocol.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Vyn {
namespace USBTunnel {

enum class OperationResult : uint32_t { Success = 0, Closed = 1, Failed = 2, Rejected = 3 };

constexpr const char* kWorkThreadError = "Synchronous USBTunnel functions cannot be called on the USBTunnel work thread";
constexpr std::chrono::milliseconds kSynchronousTimeLimit{10000};

using OpenCloseCompletion = std::function<void(OperationResult, ConnectionError)>;
using WriteCompletion = std::function<void(OperationResult)>;
using ReadCompletion = std::function<void(OperationResult, uint64_t bytesRead)>;
using ReadCopyCompletion = std::function<void(OperationResult, std::vector<char>)>;

class USBTunnel {
public:
    virtual ~USBTunnel() = default;
    // Not on the work thread. Pending requests complete with Failed.
    virtual void stop() = 0;
    virtual bool stopped() const = 0;
    virtual bool openTCPConnectionAsync(uint16_t id, uint16_t port, OpenCloseCompletion completion) = 0;
    virtual bool openTestConnectionAsync(uint16_t id, uint8_t testKind, uint64_t testValue1, uint64_t testValue2,
                                         OpenCloseCompletion completion) = 0;
    virtual bool closeConnectionAsync(uint16_t id, OpenCloseCompletion completion) = 0;
    // `data` stays valid until the completion has run.
    virtual bool writeAsync(uint16_t id, const char* data, uint64_t length, WriteCompletion completion) = 0;
    virtual bool writeAsyncCopy(uint16_t id, std::vector<char> data, WriteCompletion completion) = 0;
    // Completes with what is buffered (1 to length bytes), waiting for the first byte.
    virtual bool readAsync(uint16_t id, char* buffer, uint64_t length, ReadCompletion completion) = 0;
    virtual bool readAsyncCopy(uint16_t id, uint64_t length, ReadCopyCompletion completion) = 0;
    virtual bool callOnWorkThread(std::function<void()> task) = 0;
    virtual std::pair<OperationResult, ConnectionError> openTCPConnection(uint16_t id, uint16_t port) = 0;
    virtual std::pair<OperationResult, ConnectionError> openTestConnection(uint16_t id, uint8_t testKind,
                                                                           uint64_t testValue1,
                                                                           uint64_t testValue2) = 0;
    virtual std::pair<OperationResult, ConnectionError> closeConnection(uint16_t id) = 0;
    virtual OperationResult write(uint16_t id, const char* data, uint64_t length) = 0;
    virtual std::pair<OperationResult, uint64_t> read(uint16_t id, char* buffer, uint64_t length) = 0;
};

// The maker's vendor id and an interface of class 255, subclass 5. Errors of getVendor pass on.
bool hasPipeInterface(AbstractUSB::AbstractUSBDevice& device);

// Brings the tunnel up; raises std::runtime_error when it cannot (nothing is left behind).
std::unique_ptr<USBTunnel> getTunnel(std::unique_ptr<AbstractUSB::AbstractUSBDevice> device,
                                     std::function<void(uint16_t)> connectionClosedHandler,
                                     std::function<void()> tunnelClosedHandler);

} // namespace USBTunnel
} // namespace Vyn
